// Message boxes, volumes and muting.
#include "app/LumeAppBase.h"

#include "app/common/StringUtils.h"
#include "platform/Backend.h"
#include "platform/CalendarTime.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "sound/MusicInterface.h"
#include "sound/SoundManager.h"
#include "widgets/WidgetManager.h"

#include <cstdio>
#include <ctime>

namespace Lume {

namespace {
std::string WideToUtf8(const std::wstring& text)
{
    std::string utf8;
    for (const wchar_t wide : text) {
        const uint32_t c = uint32_t(wide);
        if (c < 0x80) {
            utf8 += char(c);
        } else if (c < 0x800) {
            utf8 += char(0xC0 | (c >> 6));
            utf8 += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += char(0xE0 | (c >> 12));
            utf8 += char(0x80 | ((c >> 6) & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        } else {
            utf8 += char(0xF0 | (c >> 18));
            utf8 += char(0x80 | ((c >> 12) & 0x3F));
            utf8 += char(0x80 | ((c >> 6) & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

// The first screen-saver error of the process starts the file anew.
bool sFirstScreenSaverError = true;
} // namespace

Platform::Backend& LumeAppBase::GetBackend()
{
    if (!mpBackend)
        mpBackend = Platform::CreateBackend();
    return *mpBackend;
}

void LumeAppBase::LeaveSystemModal()
{
    ClearUpdateBacklog(false);
    mpWidgetManager->ClearKeysDown();
    mbCtrlDown = false;
    mbAltDown = false;
    mpWidgetManager->mDownButtons = 0;
}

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

void LumeAppBase::FatalMessageNarrow(const std::string& text)
{
    if (mbScreenSaver) {
        WriteScreenSaverError(text);
        return;
    }
    EnterSystemModal();
    if (!mbShutdown)
        GetBackend().ShowMessageBox(text, "FATAL ERROR", MB_OK | MB_ICONERROR);
    LeaveSystemModal();
}

void LumeAppBase::WriteScreenSaverError(const std::string& text)
{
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
    if (miMuteCount > 0) {
        --miMuteCount;
        if (automatic)
            --miAutoMuteCount;
    }
    SetMusicVolume(mdMusicVolume);
    SetSfxVolume(mdSfxVolume);
}

// There is no music player yet, so music is always the silent one.
std::unique_ptr<MusicInterface> LumeAppBase::CreateMusicInterface()
{
    return std::make_unique<MusicInterface>();
}

} // namespace Lume
