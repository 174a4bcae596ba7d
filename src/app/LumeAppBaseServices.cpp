// Message boxes, system windows, volumes and muting, sound shortcuts, the
// browser, the clipboard, files and images.
#include "app/LumeAppBase.h"

#include "app/AppGlobals.h"
#include "common/HostPath.h"
#include "common/PathUtils.h"
#include "common/StringUtils.h"
#include "common/TextEncoding.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/Backend.h"
#include "platform/CalendarTime.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/WebAddress.h"
#include "platform/Window.h"
#include "resources/ImageLib.h"
#include "resources/ResourceManager.h"
#include "sound/AudiereMusicInterface.h"
#include "sound/Mixer.h"
#include "sound/MusicInterface.h"
#include "sound/SoundInstance.h"
#include "sound/SoundManager.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

namespace Lume {

namespace {
// The first screen-saver error of the process starts the file anew.
bool sFirstScreenSaverError = true;
} // namespace

// Created on first use, so a message box can be shown before Init has run. Init keeps a backend
// that already exists.
Platform::Backend& LumeAppBase::GetBackend()
{
    if (!mpBackend)
        mpBackend = Platform::CreateBackend();
    return *mpBackend;
}

// Pairs with LeaveSystemModal; the message box methods call the two around the backend's blocking
// call. In full screen it also sets mbGdiSurfaceShown, while a windowed application needs only the
// system cursor.
void LumeAppBase::EnterSystemModal()
{
    // Nothing presents while a system window is up, so no software cursor can follow the mouse.
    if (mpWindow)
        ShowSystemCursor(SystemCursorFor(0));
    if (mbWindowIsWindowed)
        return;
    mbGdiSurfaceShown = true;
}

// Undoes EnterSystemModal and puts the input state in order again.
void LumeAppBase::LeaveSystemModal()
{
    if (!mbWindowIsWindowed)
        mbGdiSurfaceShown = false;
    ClearUpdateBacklog(false);
    // Keys and buttons let go while the box had the focus may never be reported to this window.
    // Without these releases they would count as still held down.
    ReleaseAllKeys();
    if (mpWidgetManager->mDownButtons != 0) {
        mpWidgetManager->ReleaseMouseButtons();
        if (mpWindow)
            mpWindow->CaptureMouse(false);
    }
    // Goes back from the system cursor that EnterSystemModal forced to the one the application
    // wants.
    ApplyCursor();
}

// Blocks until the user answers and returns the button's id. A screen saver shows no box: the text
// goes to the error file and the answer is IDOK, whatever buttons the type asks for.
int LumeAppBase::ShowMessageBoxUtf8(const std::string& text, const std::string& caption, uint32_t type)
{
    if (mbScreenSaver) {
        WriteScreenSaverError(text);
        return IDOK;
    }
    EnterSystemModal();
    const int answer = GetBackend().ShowMessageBox(text, caption, type);
    LeaveSystemModal();
    return answer;
}

int LumeAppBase::MessageBoxWide(const std::wstring& text, const std::wstring& caption, uint32_t type)
{
    return ShowMessageBoxUtf8(WideToUtf8(text), WideToUtf8(caption), type);
}

int LumeAppBase::MessageBoxNarrow(const std::string& text, const std::string& caption, uint32_t type)
{
    return ShowMessageBoxUtf8(text, caption, type);
}

void LumeAppBase::FatalMessageWide(const std::wstring& text)
{
    FatalMessageNarrow(WideToUtf8(text));
}

// May be called from any thread. Only the main thread shows boxes, so another thread puts its text
// in the queue and returns at once, before anyone has seen it. Such a thread calls
// WaitUntilErrorsShown if it must not go on earlier.
void LumeAppBase::FatalMessageNarrow(const std::string& text)
{
    if (std::this_thread::get_id() != muMainThreadId) {
        std::lock_guard lock(mQueuedErrorLock);
        mQueuedErrors.push_back(text);
        // The running total serves as a ticket: WaitUntilErrorsShown compares it with
        // muErrorsShown. It changes under the same lock as the queue, so the two agree.
        ++muErrorsQueued;
        mbErrorsQueued = true;
        return;
    }
    // What other threads reported earlier comes first.
    ShowQueuedErrors();
    ShowFatalMessage(text);
}

// Empties the queue in the order of arrival. Does nothing on other threads, so they can reach it
// without harm.
void LumeAppBase::ShowQueuedErrors()
{
    if (!mbErrorsQueued || std::this_thread::get_id() != muMainThreadId)
        return;
    for (;;) {
        std::string text;
        {
            // The lock is held just long enough to take one text. Holding it during the box would
            // block every thread that wants to report an error until the user answers.
            std::lock_guard lock(mQueuedErrorLock);
            if (mQueuedErrors.empty()) {
                // Cleared under the lock that guards adding, so a text queued at this moment
                // either is seen by this loop or sets the flag again afterwards.
                mbErrorsQueued = false;
                break;
            }
            text = std::move(mQueuedErrors.front());
            mQueuedErrors.pop_front();
        }
        ShowFatalMessage(text);
        std::lock_guard lock(mQueuedErrorLock);
        // Counted after the box has closed, so a waiting thread wakes only once its message has
        // been dealt with.
        ++muErrorsShown;
        mQueuedErrorsShown.notify_all();
    }
}

void LumeAppBase::WaitUntilErrorsShown()
{
    // The main thread is the one that shows the boxes; waiting here would make it wait for itself
    // forever.
    if (std::this_thread::get_id() == muMainThreadId)
        return;
    std::unique_lock lock(mQueuedErrorLock);
    // Waits for the errors queued up to now and not for later ones. With 3 queued and 1 shown the
    // ticket is 3, and a fourth error that arrives meanwhile does not lengthen the wait.
    const uint64_t ticket = muErrorsQueued;
    mQueuedErrorsShown.wait(lock, [&] { return muErrorsShown >= ticket; });
}

void LumeAppBase::ShowFatalMessage(const std::string& text)
{
    if (mbScreenSaver) {
        WriteScreenSaverError(text);
        return;
    }
    EnterSystemModal();
    // Once BeginShutdown has set mbShutdown, no box appears. ShowQueuedErrors still counts the
    // text as shown, so threads waiting for it are let go.
    if (!mbShutdown)
        GetBackend().ShowMessageBox(text, "FATAL ERROR", MB_OK | MB_ICONERROR);
    LeaveSystemModal();
}

void LumeAppBase::WriteScreenSaverError(const std::string& text)
{
    // The first successful open empties the file and later ones append. The flag is cleared after
    // the open, so a failed first attempt leaves the next one to start the file anew.
    std::FILE* file = std::fopen("ScrError.txt", sFirstScreenSaverError ? "w" : "a+");
    if (file == nullptr)
        return;
    sFirstScreenSaverError = false;
    std::tm local{};
    Platform::LocalCalendarTime(Platform::CurrentUnixTime(), local);
    std::fprintf(file, "%s %02d:%02d:%02d %u\n", text.c_str(), local.tm_hour, local.tm_min, local.tm_sec,
                 Platform::GetClock().Ticks());
    std::fclose(file);
}

double LumeAppBase::GetMasterVolume()
{
    return mpSoundManager ? mpSoundManager->GetSystemMixerVolume() : 0.0;
}

void LumeAppBase::SetMasterSfxVolume(double volume)
{
    mdSfxVolume = volume;
    if (mpSoundManager)
        mpSoundManager->SetSystemMixerVolume(volume);
}

// The wanted volume is stored even while muted and only the player is given 0. Mute and Unmute
// rely on this: they call the setter again with the stored value, and it picks silence or the real
// volume.
void LumeAppBase::SetMusicVolume(double volume)
{
    mdMusicVolume = volume;
    if (mpMusic)
        mpMusic->SetVolume(IsMuted() ? 0.0 : volume);
}

void LumeAppBase::SetSfxVolume(double volume)
{
    mdSfxVolume = volume;
    if (mpSoundManager)
        mpSoundManager->SetOverallVolume(IsMuted() ? 0.0 : volume);
}

// Mutes nest, so each call needs its own Unmute. Automatic ones are counted a second time, which
// lets SaveSettingsToRegistry leave them out: with 2 mutes of which 1 is automatic, 2 - 1 = 1 is
// saved as muted; with 1 and 1 it is not.
void LumeAppBase::Mute(bool automatic)
{
    ++miMuteCount;
    if (automatic)
        ++miAutoMuteCount;
    SetMusicVolume(mdMusicVolume);
    SetSfxVolume(mdSfxVolume);
}

void LumeAppBase::Unmute(bool automatic)
{
    // An Unmute without a matching Mute leaves the counts at their values and just applies the
    // volumes again.
    if (miMuteCount > 0) {
        --miMuteCount;
        if (automatic)
            --miAutoMuteCount;
    }
    SetMusicVolume(mdMusicVolume);
    SetSfxVolume(mdSfxVolume);
}

// Sound off gives the silent player; otherwise songs share the process's
// mixer with the effects (without one, every song load fails).
std::unique_ptr<MusicInterface> LumeAppBase::CreateMusicInterface()
{
    if (mbNoSound)
        return std::make_unique<MusicInterface>();
    return std::make_unique<AudiereMusicInterface>(GetAudioDevice(GetBackend()), mpResourceManager.get());
}

namespace {
// A new instance of the sound with what is given set, playing and released when it ends.
std::shared_ptr<SoundInstance> PlayNewInstance(SoundManager* manager, int id, std::optional<int> pan,
                                               std::optional<double> volume, bool looping)
{
    // No manager or no instance gives a null pointer, which callers must expect.
    // ReleaseSoundInstance accepts it.
    if (manager == nullptr)
        return nullptr;
    std::shared_ptr<SoundInstance> instance = manager->CreateInstance(unsigned(id));
    if (instance == nullptr)
        return nullptr;
    // Pan and volume are set before Play so that the sound does not start with other values. One
    // that was not given leaves the instance's own setting untouched.
    if (pan)
        instance->SetPan(*pan);
    if (volume)
        instance->SetVolume(*volume);
    instance->Play(looping, true);
    return instance;
}
} // namespace

std::shared_ptr<SoundInstance> LumeAppBase::PlaySoundByIdFull(int id, int pan, double volume, bool looping)
{
    return PlayNewInstance(mpSoundManager.get(), id, pan, volume, looping);
}

std::shared_ptr<SoundInstance> LumeAppBase::PlaySoundByIdPanned(int id, int pan, bool looping)
{
    return PlayNewInstance(mpSoundManager.get(), id, pan, std::nullopt, looping);
}

std::shared_ptr<SoundInstance> LumeAppBase::PlaySoundById(int id, bool looping)
{
    return PlayNewInstance(mpSoundManager.get(), id, std::nullopt, std::nullopt, looping);
}

std::shared_ptr<SoundInstance> LumeAppBase::PlaySoundByNameFull(const std::string& name, int pan,
                                                                double volume, bool looping)
{
    // Without a resource manager the id is -1, which PlayNewInstance hands to the sound manager as
    // the unsigned number 4294967295.
    const int id = mpResourceManager ? mpResourceManager->GetSound(name) : -1;
    return PlaySoundByIdFull(id, pan, volume, looping);
}

std::shared_ptr<SoundInstance> LumeAppBase::PlaySoundByName(const std::string& name)
{
    const int id = mpResourceManager ? mpResourceManager->GetSound(name) : -1;
    return PlaySoundById(id, false);
}

void LumeAppBase::ReleaseSoundInstance(const std::shared_ptr<SoundInstance>& instance)
{
    if (instance != nullptr)
        instance->Release();
}

bool LumeAppBase::OpenInBrowser(const std::string& address, bool quitAfter)
{
    // A repeated request for an address that is still being opened reports success without opening
    // it twice. The quitAfter of the first call stays in force.
    if (mbOpeningUrl && address == msLastUrl)
        return true;
    // This state is set before the backend is asked, because OnBrowserOpened and
    // OnBrowserOpenFailed work on it. Either of them ends the request by clearing mbOpeningUrl.
    mbQuitAfterUrl = quitAfter;
    mbOpeningUrl = true;
    msLastUrl = address;
    muUrlTick = Platform::GetClock().Ticks();
    // Only web pages are opened: any other address could start a local program.
    if (Platform::IsOpenableWebAddress(address) && GetBackend().OpenWebAddress(address))
        return true;
    OnBrowserOpenFailed(address);
    return false;
}

void LumeAppBase::OnBrowserOpenFailed(const std::string&)
{
    mbOpeningUrl = false;
}

void LumeAppBase::OnBrowserOpened(const std::string&)
{
    mbOpeningUrl = false;
    // The wish to quit is acted on only after the browser has opened, so a failed open leaves the
    // application running.
    if (mbQuitAfterUrl)
        BeginShutdown();
}

void LumeAppBase::HideApplication()
{
    SetMusicVolume(0.0);
    if (mpWindow)
        mpWindow->Hide();
    mbHidden = true;
    ApplyCursor();
}

void LumeAppBase::CopyToClipboard(const std::string& text)
{
    // Playback of a demo must not touch the user's clipboard. For the same reason EraseFile
    // deletes nothing during playback and reports success.
    if (mbPlayingDemo)
        return;
    // Narrow text is Latin-1: each byte is the character of the same value.
    GetBackend().SetClipboardText(WideToUtf8(WidenString(text)));
}

void LumeAppBase::CopyToClipboard(const std::wstring& text)
{
    if (mbPlayingDemo)
        return;
    GetBackend().SetClipboardText(WideToUtf8(text));
}

bool LumeAppBase::EraseFile(const std::string& path)
{
    if (mbPlayingDemo)
        return true;
    // With an error code, remove does not throw. The result is false both for a failure and for a
    // file that was not there.
    std::error_code error;
    return std::filesystem::remove(ToHostPath(path), error);
}

void LumeAppBase::ShowResourceError(bool exit)
{
    FatalMessageNarrow(mpResourceManager ? mpResourceManager->GetErrorText() : std::string());
    if (exit) {
        // The box must be seen before the process goes.
        WaitUntilErrorsShown();
        // A start-up that could not load its resources must not report success.
        ExitProcess(1);
    }
}

// The copy has the full size of rect even where rect reaches past the image. Memory images are
// copied pixel by pixel, other kinds are drawn.
MemoryImage* LumeAppBase::CopyImage(Image* image, const TRect<int>& rect)
{
    MemoryImage* copy = CreateEmptySurfaceImage();
    copy->Create(rect.mWidth, rect.mHeight);
    auto* source = dynamic_cast<MemoryImage*>(image);
    if (source != nullptr) {
        // Drawing onto the empty copy would blend every pixel with its transparent
        // black; the copy takes the pixels as they are.
        const TRect<int> part = rect.Intersection(TRect<int>(0, 0, source->GetWidth(), source->GetHeight()));
        const uint32_t* from = source->GetBits();
        uint32_t* to = copy->GetBits();
        // Rows and columns are shifted by the corner of rect. For a source 8 wide and a rect from
        // x = -2 with width 10, part covers source columns 0 to 7, and they land in columns 2 to 9
        // of the copy.
        for (int y = part.mY; y < part.mY + part.mHeight; ++y)
            std::copy_n(from + size_t(y) * size_t(source->GetWidth()) + size_t(part.mX), size_t(part.mWidth),
                        to + size_t(y - rect.mY) * size_t(rect.mWidth) + size_t(part.mX - rect.mX));
        // The pixels were written directly through GetBits, so the image has to be told that they
        // changed.
        copy->BitsChanged();
    } else {
        Graphics graphics(copy);
        // The negative offset moves the corner of rect to 0, 0 of the copy.
        graphics.DrawImage(image, -rect.mX, -rect.mY);
    }
    copy->CopyAttributes(image);
    return copy;
}

MemoryImage* LumeAppBase::CopyImage(Image* image)
{
    return CopyImage(image, TRect<int>(0, 0, image->GetWidth(), image->GetHeight()));
}

void LumeAppBase::SetVideoOnlyDraw(bool on)
{
    if (on == mbVideoOnlyDraw)
        return;
    mbVideoOnlyDraw = on;
    // The display is switched before ApplyScreenImage, which asks it for the screen image anew.
    if (mpDisplay)
        mpDisplay->SetVideoOnlyDraw(on);
    ApplyScreenImage();
    mpWidgetManager->MarkAllDirty();
}

} // namespace Lume
