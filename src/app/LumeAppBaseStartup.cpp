// Start-up, the main window and the display, mode switches and shutdown.
#include "app/AppGlobals.h"
#include "app/CommandLine.h"
#include "app/LumeAppBase.h"
#include "app/WindowPlacement.h"
#include "common/HostPath.h"
#include "common/Log.h"
#include "common/MersenneTwister.h"
#include "common/PathUtils.h"
#include "common/RuntimeRand.h"
#include "common/StringUtils.h"
#include "graphics/D3DTester.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "platform/AtomicFile.h"
#include "platform/Backend.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/Folders.h"
#include "platform/Message.h"
#include "platform/MessageBox.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignal.h"
#include "platform/Window.h"
#include "sound/DSoundManager.h"
#include "sound/Mixer.h"
#include "sound/MusicInterface.h"
#include "widgets/WidgetManager.h"

#include <stdexcept>

namespace Lume {

// Brings the application up in a fixed order: backend and desktop, settings, data folder, command
// line, single-instance check, random seed, window and display, sound, then InitHook. Later steps
// use what earlier ones set. Does nothing but note the thread if shutdown has already begun.
void LumeAppBase::Init()
{
    // Comes first because FatalMessageNarrow and BeginShutdown compare against it to decide
    // whether they may act directly.
    muMainThreadId = std::this_thread::get_id();
    if (mbShutdown)
        return;
    // From here on no log line is lost: standard error until a log file is opened.
    LogToPlatformLog();

    // A backend or desktop that was put in place beforehand is kept.
    if (!mpBackend)
        mpBackend = Platform::CreateBackend();
    if (!mpDesktop)
        mpDesktop = Platform::CreateDesktop(*mpBackend);

    BeforeInitHook();
    LoadSettingsFromRegistry();

    // A missing data folder does not stop the start: the reason is logged, and msDemoFile stays as
    // it was given.
    try {
        SetAppDataFolder(Platform::ApplicationDataFolder(msCompanyName, msProductName));
        msDemoFile = MakeAbsoluteFileName(msDemoFile, GetAppDataFolder());
    } catch (const std::runtime_error& error) {
        LogFormat("%s\n", error.what());
    }
    // Early, so that "-crash" and faults during start-up report to the right folder.
    PublishCrashFacts();

    // Read after the stored settings, so what the command line sets is not overwritten by them,
    // and before the screen saver and single-instance checks that follow.
    if (!mbCommandLineParsed)
        ReadCommandLine(msCommandLine);
    if (mbScreenSaver)
        mbSingleInstance = false;
    if (!KeepsWorkingFolder())
        Platform::ChangeFolder(msWorkingFolder);

    if (!mpSingleInstance)
        mpSingleInstance = std::make_unique<Platform::SingleInstance>(msProductName);
    // OnAlreadyRunning ends the process when only one copy is allowed. Otherwise it returns, and
    // this copy starts as well but leaves the temporary files alone, since the first copy may be
    // writing them.
    if (!mpSingleInstance->IsFirst())
        OnAlreadyRunning();
    else
        RemoveStaleSaveLeftovers();
    // The message another copy of the program sends when it finds this one running.
    muNotifyMessage = WM_FIRST_REGISTERED;
    Platform::WatchTerminationSignal();
    CreateBuiltInCursors();

    muRandomSeed = Platform::GetClock().Ticks();
    SeedRandom(muRandomSeed);
    if (mbPlayingDemo) {
        std::string error;
        if (!ReadDemoFile(error)) {
            mbPlayingDemo = false;
            FatalMessageNarrow(error);
            ExitProcess(1);
        }
    }
    // From the demo's seed during playback, so that shuffles replay too.
    RuntimeSrand(muRandomSeed);

    PreDisplayHook();
    const TRect<int> logicalScreen(0, 0, miWidth, miHeight);
    mpWidgetManager->Resize(logicalScreen, logicalScreen);

    int fullScreenWidth = 0;
    int fullScreenHeight = 0;
    GetFullScreenClientSize(fullScreenWidth, fullScreenHeight);
    // A logical screen that does not fit the usable desktop forces full screen for good. With a
    // work area of 1024 x 600 and a top border of 30, the limit is 1024 x 570, so a game of 800 x
    // 600 runs full screen.
    if (miWidth >= fullScreenWidth || miHeight >= fullScreenHeight) {
        mbWindowed = false;
        mbForceFullscreen = true;
    }

    CreateMainWindow();
    if (mbPlayingDemo)
        ReadDemoVideoData();

    // Sound off runs the manager silent; so does an audio device that cannot open.
    if (!mpSoundManager)
        mpSoundManager =
            std::make_unique<DSoundManager>(mbNoSound ? nullptr : GetAudioDevice(GetBackend()), mbSoundFlag);
    // The setters are called again with the stored values because the volumes were loaded before
    // the sound manager and the music player existed.
    SetSfxVolume(mdSfxVolume);
    mpMusic = CreateMusicInterface();
    SetMusicVolume(mdMusicVolume);
    // A screen saver shows no mouse pointer.
    if (mbScreenSaver)
        SetCursor(11);

    InitHook();
    // Set after InitHook. From here on SwitchScreenMode publishes the crash facts itself; before,
    // the calls in this method do it.
    mbInitialized = true;
    PublishCrashFacts();
}

void LumeAppBase::RemoveStaleSaveLeftovers()
{
    // Only the first copy runs this: no other one can be writing into the folder.
    const std::string folder = GetAppDataFolder();
    if (folder.empty())
        return;
    const std::string hostFolder = ToHostPath(folder);
    if (const int removed = Platform::RemoveStaleTemporaryFiles(hostFolder))
        LogFormat("Removed %d unfinished temporary file(s) from %s\n", removed, hostFolder.c_str());
}

// Asks the running copy to come to the front and ends this one with exit code 0. Returns only when
// several copies are allowed.
void LumeAppBase::OnAlreadyRunning()
{
    if (!mbSingleInstance)
        return;
    mpSingleInstance->RequestRaise();
    ExitProcess(0);
}

void LumeAppBase::GetFullScreenClientSize(int& width, int& height)
{
    const Platform::DesktopArea workArea = mpDesktop->WorkArea();
    width = workArea.width;
    height = workArea.height - mpDesktop->WindowBorders().top;
}

// Serves both the first start and every later mode switch: an existing window is kept and the
// display is initialized again. If that fails it tries other modes, by calling itself directly or
// through SetWindowedMode, or 2D drawing, before it gives up.
void LumeAppBase::CreateMainWindow()
{
    // Initializing the display may replace the screen image, so the widgets must not keep the old
    // one. ApplyScreenImage gives them the new one at the end.
    if (mpWindow)
        mpWidgetManager->mImage = nullptr;

    // A demo is played in a window whatever the settings say. mbWindowed is left as it is, so the
    // user's choice is what gets saved.
    const bool windowed = mbPlayingDemo || mbWindowed;
    if (!mpWindow) {
        Platform::WindowOptions options;
        options.title = WStringToString(msTitle);
        options.width = miWidth;
        options.height = miHeight;
        options.fullscreen = !windowed;
        // Without a window there is nothing to fall back on, so the user is told why and the
        // process ends with code 1.
        try {
            mpWindow = mpBackend->OpenWindow(options);
        } catch (const std::runtime_error& error) {
            MessageBoxWide(GetStringDefault("APP_REQUIRES_DIRECTX",
                                            L"This application needs a graphical display to run: ") +
                               WidenString(error.what()),
                           GetStringDefault("YOU_NEED_DIRECTX", L"Cannot start"), MB_ICONERROR);
            ExitProcess(1);
        }
    }
    if (mbScreenSaver) {
        // The window's creation: the screen saver notes where the cursor starts.
        int32_t result = 0;
        ScreenSaverFilter(WM_CREATE, 0, 0, result, mpWindow.get());
    }
    mbWindowIsWindowed = windowed;

    // Runs once per display: the stored choice between 2D and 3D is read at the first preparation,
    // and later mode switches keep the current one.
    if (!mpDisplay || !mbDisplayPrepared) {
        if (!mpDisplay)
            mpDisplay = std::make_unique<DDInterface>(this);
        mbDisplayPrepared = true;
        bool is3D = false;
        if (RegistryReadBoolean("Is3D", is3D)) {
            if (mbAuto3D) {
                // A stored choice takes the place of the automatic one.
                mbAuto3D = false;
                mb3DTestWanted = true;
            }
            if (is3D)
                mb3DTestWanted = true;
            mpDisplay->Set3D(is3D);
        }
    }

    const int result = InitDisplay();
    // A capability test whose outcome was not cached voids the stored choice.
    if (mpDisplay->mD3DTester && mpDisplay->mD3DTester->resultIsNew)
        RegistryEraseValue("Is3D");
    if (mbWindowIsWindowed && result == DDInterface::RESULT_INVALID_COLORDEPTH) {
        // mbForceWindowed is also set further down, when full screen has failed. With neither mode
        // usable the process ends here, where it would otherwise switch back and forth without
        // end.
        if (mbForceWindowed) {
            FatalMessageWide(GetStringDefault("PLEASE_SET_COLOR_DEPTH",
                                              L"Please set your desktop color depth to 16 bit."));
            ExitProcess(1);
        }
        mbForceFullscreen = true;
        SetWindowedMode(false);
        return;
    }
    if (!mbWindowIsWindowed &&
        (result == DDInterface::RESULT_EXCLUSIVE_FAIL || result == DDInterface::RESULT_DISPCHANGE_FAIL)) {
        // Straight back to a window: a colour-depth failure may have latched
        // full screen, which would keep SetWindowedMode from leaving it.
        mbForceWindowed = true;
        mbWindowed = true;
        CreateMainWindow();
    } else if (result == DDInterface::RESULT_3D_FAIL) {
        Set3DAcceleration(false, true);
        return;
    } else if (result != DDInterface::RESULT_OK) {
        // Failing in 2D is final and DisplayInitFailed does not return. A failure in 3D is
        // followed by another attempt in 2D.
        if (!mpDisplay->Is3D())
            DisplayInitFailed(result);
        Set3DAcceleration(false, true);
        return;
    }

    mbSizeMinimized = false;
    if (mbMinimized) {
        // Releases the automatic mute of the minimized state. The argument true lowers the
        // automatic count too, which keeps it in step with miMuteCount.
        if (mbMuteOnLostFocus)
            Unmute(true);
        mbMinimized = false;
    }
    UpdateFocus();
    // Placed once the display has settled the mode: leaving full screen recentres the window.
    if (mbWindowIsWindowed)
        PlaceMainWindow();
    ReInitImages();
    ApplyScreenImage();
    muLastTimerMessage = Platform::GetClock().Ticks();
}

// PlaceWindow reckons with the outer frame, MoveTo with the area inside it. With borders of 8
// left, right and below and 31 above, 800 x 600 becomes 816 x 639; an outer corner at 100, 50 then
// puts the inside at 108, 81.
void LumeAppBase::PlaceMainWindow()
{
    const Platform::FrameBorders borders = mpDesktop->WindowBorders();
    const WindowPosition outer =
        PlaceWindow(miPreferredX, miPreferredY, miWidth + borders.left + borders.right,
                    miHeight + borders.top + borders.bottom, mpDesktop->WorkArea());
    mpWindow->MoveTo(outer.x + borders.left, outer.y + borders.top);
}

// Returns the display's result code and leaves the reaction to the caller. On failure the screen
// rectangle and the widget sizes stay as they were.
int LumeAppBase::InitDisplay()
{
    BeforeDisplayInit();
    DropNativeImageData();
    const int result = mpDisplay->Init(mpWindow.get(), mbWindowIsWindowed);
    RecordDemoVideoData();
    if (result != DDInterface::RESULT_OK)
        return result;
    // Centres the display on the logical screen. For 800 x 600 logical, a display of 640 x 480
    // gives the corner 80, 60, and one of 1024 x 768 gives -112, -84, so the corner may be
    // negative.
    mScreenRect = TRect<int>((miWidth - mpDisplay->mWidth) / 2, (miHeight - mpDisplay->mHeight) / 2,
                             mpDisplay->mWidth, mpDisplay->mHeight);
    mpWidgetManager->Resize(mScreenRect, TRect<int>(0, 0, mpDisplay->mWidth, mpDisplay->mHeight));
    AfterDisplayInit();
    return DDInterface::RESULT_OK;
}

void LumeAppBase::DisplayInitFailed(int result)
{
    FatalMessageWide(GetStringDefault("FAILED_INIT_DIRECTDRAW", L"Failed to initialize DirectDraw: ") +
                     WidenString(DDInterface::ResultToString(result)) + L" " +
                     WidenString(mpDisplay->mErrorString));
    ExitProcess(1);
}

void LumeAppBase::ApplyScreenImage()
{
    mpWidgetManager->mImage = mpDisplay->GetScreenImage();
    mpWidgetManager->MarkAllDirty();
}

// With reinitialize false only the choice is changed, and the caller must initialize the display
// afterwards, as SwitchScreenMode does through CreateMainWindow. Does nothing when the display
// already has the wanted mode.
void LumeAppBase::Set3DAcceleration(bool is3D, bool reinitialize)
{
    if (mpDisplay->Is3D() == is3D)
        return;
    mb3DChanged = true;
    mpDisplay->Set3D(is3D);
    if (!reinitialize)
        return;
    const int result = InitDisplay();
    if (result != DDInterface::RESULT_OK) {
        // A failure in 3D goes on to 2D by one recursive call. A failure in 2D ends the process.
        if (is3D) {
            Set3DAcceleration(false, reinitialize);
            return;
        }
        DisplayInitFailed(result);
    }
    ReInitImages();
    ApplyScreenImage();
}

void LumeAppBase::SwitchScreenMode(bool windowed, bool is3D, bool force)
{
    // Once full screen is forced, a request for a window is turned into one for full screen.
    if (mbForceFullscreen)
        windowed = false;
    // With the window mode unchanged only the 3D choice can differ, so the window is left alone.
    // RecreateDisplay passes force to have everything rebuilt in the same mode.
    if (windowed == mbWindowed && !force) {
        Set3DAcceleration(is3D, true);
        return;
    }
    Set3DAcceleration(is3D, false);
    mbWindowed = windowed;
    if (mbInitialized)
        PublishCrashFacts();
    CreateMainWindow();
    if (mpWindow)
        mpWindow->Raise();
    if (mpSoundManager)
        mpSoundManager->SetOwnerWindow(mpWindow.get(), windowed);
    miLastDisplayChange = Platform::GetClock().Ticks();
}

void LumeAppBase::SetWindowedMode(bool windowed)
{
    SwitchScreenMode(windowed, Is3DAccelerated(), false);
}

void LumeAppBase::RecreateDisplay()
{
    SwitchScreenMode(mbWindowed, Is3DAccelerated(), true);
}

// Another thread only leaves a request behind, since the steps below belong to the main thread. On
// the main thread a second call does no more than show queued errors.
void LumeAppBase::BeginShutdown()
{
    if (std::this_thread::get_id() != muMainThreadId) {
        mbShutdownRequested = true;
        return;
    }
    // Boxes queued by other threads are shown while the application still shows boxes.
    ShowQueuedErrors();
    if (mbShutdown)
        return;
    mbExitToTop = true;
    mbShutdown = true;
    StopCursorThread();
    ShutdownHook();
    // Puts back the volumes saved for the user before the settings are written, so that those of
    // the demo are not stored in their place.
    if (mbPlayingDemo) {
        SetMusicVolume(mdSavedMusicVolume);
        SetSfxVolume(mdSavedSfxVolume);
    }
    if (mpMusic)
        mpMusic->StopAllSongs();
    // If the settings were never read, the members still hold their starting values, and saving
    // them would overwrite what the user had stored.
    if (mbSettingsRead)
        SaveSettingsToRegistry();
}

} // namespace Lume
