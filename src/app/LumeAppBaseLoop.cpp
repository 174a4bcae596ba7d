// The main loop: message pumping, fixed 10 ms steps with catch-up, partial
// steps, drawing and presenting, screen blanking, deferred deletion, the
// loading thread and the debug keys.
#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "app/DebugOverlays.h"
#include "common/DeveloperTools.h"
#include "common/Format.h"
#include "common/Log.h"
#include "common/ModValReparse.h"
#include "graphics/D3DInterface.h"
#include "graphics/DDInterface.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/KeyCodes.h"
#include "platform/Message.h"
#include "platform/MessageBox.h"
#include "platform/SingleInstance.h"
#include "platform/Window.h"
#include "resources/Profiler.h"
#include "resources/ResourceManager.h"
#include "sound/MusicInterface.h"
#include "sound/SoundManager.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <cmath>

namespace Lume {

namespace {
uint32_t Now()
{
    return Platform::GetClock().Ticks();
}

void SleepMs(uint32_t ms)
{
    Platform::GetClock().Sleep(ms);
}

constexpr double kMaxElapsedBacklog = 200.0;

#if LUME_DEVELOPER_TOOLS
// The developer keys.
constexpr uint32_t kKeyR = VK_A + ('R' - 'A');
constexpr uint32_t kKeyF2 = VK_F1 + 1;
constexpr uint32_t kKeyF3 = VK_F1 + 2;
constexpr uint32_t kKeyF8 = VK_F1 + 7;
constexpr uint32_t kKeyF11 = VK_F1 + 10;
#endif
} // namespace

void LumeAppBase::Start()
{
    if (mbShutdown)
        return;
    if (mbStartLoadingThread)
        StartLoadingThread();
    if (!mbNoCursorThread)
        StartCursorThread();
    if (mpWindow)
        mpWindow->Raise();

    const uint32_t startTime = Now();
    mbRunning = true;
    miLastDisplayChange = startTime;
    muLastUserInputTick = startTime;
    muLastTimerTick = startTime;

    RunMainLoop();
    ProcessDeferredDeletes();
    mbRunning = false;
    WaitForLoadingThread();

    DebugOutputW(L"Seconds       = %g\r\n", (Now() - startTime) / 1000.0);
    DebugOutputW(L"Sleep Count   = %d\r\n", miSleepCount);
    DebugOutputW(L"Update Count  = %d\r\n", miUpdateCount);
    DebugOutputW(L"Draw Count    = %d\r\n", miDrawCount.load());
    DebugOutputW(L"Draw Time     = %d\r\n", miDrawTime);
    DebugOutputW(L"Screen Blt    = %d\r\n", miLastBltTime);
    if (miDrawTime + miLastBltTime > 0)
        DebugOutputW(L"Avg FPS       = %d\r\n", (miDrawCount.load() * 1000) / (miDrawTime + miLastBltTime));

    RunEndedHook();
    SaveSettingsToRegistry();
    FlushSettings();
}

void LumeAppBase::RunMainLoop()
{
    while (!mbShutdown) {
        mbExitToTop = false;
        Tick();
        // What the pass changed in the settings reaches the file together.
        FlushSettings();
    }
}

bool LumeAppBase::Tick()
{
    for (;;) {
        bool updated = false;
        if (!TickStep(&updated))
            return false;
        if (updated)
            return true;
        if (mbMinimized || mbSizeMinimized)
            SleepMs(1);
    }
}

void LumeAppBase::FinishPass()
{
    mbPassOwed = false;
    if (mbHasFocus)
        PassEnded();
}

void LumeAppBase::FinishOwedPass()
{
    if (!mbPassOwed)
        return;
    FinishPass();
    mbPassEndedInTick = true;
}

void LumeAppBase::FinishTickPass()
{
    // A pass that ran steps has been ended once already when no step has run
    // since; it is not ended twice.
    const bool endedAlready = mbPassEndedInTick && !mbPassOwed;
    mbPassEndedInTick = false;
    if (!endedAlready)
        FinishPass();
}

bool LumeAppBase::TickStep(bool* updatedOut)
{
    bool ignored = false;
    bool* updated = updatedOut != nullptr ? updatedOut : &ignored;
    *updated = false;
    if (mbExitToTop)
        return false;
    if (miLoopState == 3 || !mbHasFocus)
        miLoopState = 0;

    ++miTickDepth;
    ShowQueuedErrors();
    if (!mbCursorThreadRunning)
        UpdateSoftwareCursor();
    // What the cursor thread drew between frames reaches the screen from here.
    if (mpDisplay)
        mpDisplay->PresentCursorMove();
    if (mbCloseDeferred && !mbGroupLoadInProgress)
        DispatchClose(Message{WM_CLOSE, 0, 0});
    if (miLoopState == 0) {
        PumpWindowMessages();
        PlayDemoInput();
        if (!DispatchQueuedMessages(true))
            miLoopState = 1;
    } else if (miFrameStepMode == 2) {
        SleepMs(uint32_t(miFrameTime));
        miLoopState = 3;
    } else if (miFrameStepMode == 1) {
        miFrameStepMode = 2;
        UpdateOneStep();
        UpdatePartialStep(1.0f);
        DrawFrame();
    } else {
        const int updatesBefore = miUpdateCount;
        RunTimedUpdates(true);
        *updated = miUpdateCount != updatesBefore;
    }
    --miTickDepth;
    return true;
}

bool LumeAppBase::RunTimedUpdates(bool allowSleep)
{
    if (mbShutdownRequested)
        BeginShutdown();

    const bool vsyncTiming = !mbPlayingDemo && mbSmoothUpdates && !mbLastDrawSkipped && !mbVSyncBroken &&
                             (!mbWindowIsWindowed || (mbWaitForVSync && !mbEmulateVSync));
    double step = 0.0;
    float stepsPerFrame = 1.0f;
    if (mbSmoothUpdates) {
        step = 1000.0 / miRefreshRate / mdUpdateMultiplier;
        stepsPerFrame = float(1000.0 / (double(miFrameTime) * miRefreshRate));
    } else {
        step = miFrameTime / mdUpdateMultiplier;
    }

    SetGameClock(step, stepsPerFrame);

    // A replay runs many steps in one pass here. Each takes its turn as it did
    // in the recorded run, where a pass ran one: the pass of the step before
    // ends, the input recorded for it is played, and it runs on its own clock.
    // Every return ends the frame, so that the next pass reads messages again.
    bool caughtUp = false;
    if (mbPlayingDemo && (miUpdateCount < miFastForwardTo || mbFastForwardToMarker)) {
        if (!mbDemoFastForwardMuted && !mbSingleStep) {
            Mute(true);
            mbDemoFastForwardMuted = true;
        }
        if (!mbDemoDrawReferenceTaken) {
            muDemoDrawReference = Now();
            mbDemoDrawReferenceTaken = true;
        }
        // The step before still owes what follows it in the next pass (the
        // refresh rate's further steps, the partial step); it runs first.
        if (miLoopState == 2)
            RunExtraSteps(step, stepsPerFrame);
        while (!mbShutdown && (miUpdateCount < miFastForwardTo || mbFastForwardToMarker)) {
            ClearUpdateBacklog(false);
            FinishOwedPass();
            PlayDemoInput();
            SetGameClock(step, stepsPerFrame);
            if (mbExitToTop || !UpdateOneStep()) {
                miLoopState = 3;
                return true;
            }
            // A recorded pass ended after its first step; the next one began on
            // the clock of the step to come, which its further steps, its
            // partial step and the input read after it saw.
            FinishOwedPass();
            SetGameClock(step, stepsPerFrame);
            RunExtraSteps(step, stepsPerFrame);
            if (Now() - muDemoDrawReference >= 1000 || mbSingleStep) {
                mbSingleStep = false;
                muDemoDrawReference = Now();
                DrawFrame();
                miLoopState = 3;
                return true;
            }
        }
        caughtUp = true;
    }
    if (mbDemoFastForwardMuted) {
        mbDemoFastForwardMuted = false;
        if (mpSoundManager)
            mpSoundManager->StopAll();
        Unmute(true);
    }
    if (caughtUp) {
        // The last step's pass ends before the next step's input.
        miLoopState = 3;
        ProcessDeferredDeletes();
        return true;
    }

    if (!mbPaused && mdUpdateMultiplier > 0.0) {
        const uint32_t now = Now();
        uint32_t slept = 0;
        if (!vsyncTiming)
            AccumulateElapsedTime(now);

        bool frameDone = miLoopState != 1 && miLoopState != 2;
        bool demoHeld = false;
        if (miLoopState == 1) {
            ++miUpdatesThisFrame;
            if (miUpdatesThisFrame >= int(std::ceil(mdUpdateMultiplier * 10.0)) && mbLoaded) {
                frameDone = true;
            } else {
                double threshold = step;
                if (vsyncTiming)
                    threshold = mbUpdatedSinceDraw ? double(int(step * 0.75)) : -1.0;
                if (threshold > mdElapsedAccumulator) {
                    frameDone = true;
                } else {
                    if (!mbPlayingDemo && mdUpdateMultiplier == 1.0)
                        CountStutter(now);
                    if (UpdateOneStep()) {
                        miLoopState = 2;
                    } else if (mbPlayingDemo && !gScreenBlank) {
                        // Playback holds the game until the stream lets the next step
                        // run; the frame ends so that the window keeps answering.
                        frameDone = true;
                        demoHeld = true;
                    } else if (gScreenBlank) {
                        frameDone = true;
                    }
                    if (!demoHeld)
                        mbUpdatedSinceDraw = true;
                }
            }
        } else if (miLoopState == 2) {
            miLoopState = 3;
            RunExtraSteps(step, stepsPerFrame);
            mdElapsedAccumulator -= step;
            if (vsyncTiming)
                mdElapsedAccumulator = std::max(mdElapsedAccumulator - double(0.2f), 0.0);
            if (miBacklogRelaxMs > 0)
                mdElapsedAccumulator = 0.0;
        }

        if (frameDone) {
            miLoopState = 3;
            miUpdatesThisFrame = 0;
            int wait = 0;
            if (mbUpdatedSinceDraw) {
                // While the screen is blank no step runs and nothing is drawn, but
                // the frame still comes here so that the blank is checked; the
                // pause keeps the loop from spinning until input comes.
                if (!DrawFrame() && gScreenBlank)
                    wait = miFrameTime;
            } else {
                // The accumulator grows by whole milliseconds: a step under one away
                // comes with the next tick, which is waited for asleep rather than by
                // passing through the loop until the clock moves.
                const double untilStep = step - mdElapsedAccumulator;
                wait = untilStep > 0.0 ? std::max(int(untilStep), 1) : 0;
            }
            if (demoHeld)
                wait = std::max(wait, 1);
            if (wait > 0) {
                if (!allowSleep)
                    return false;
                ++miSleepCount;
                SleepMs(uint32_t(wait));
                slept = uint32_t(wait);
            }
        }

        if (mbLoadingYield) {
            int yieldMs = 2 * int(Now() - slept - now) - int(slept);
            yieldMs = std::min(yieldMs, 250);
            if (yieldMs >= 0) {
                if (!allowSleep)
                    return false;
                SleepMs(uint32_t(yieldMs));
            }
        }
    } else {
        // Paused (or slowed to a standstill): no step runs, but as with a blank
        // screen the frame ends and the loop rests for a step, so the next pass
        // reads messages again and P, N, closing and SIGTERM are heard.
        miLoopState = 3;
        miUpdatesThisFrame = 0;
        if (!allowSleep)
            return false;
        ++miSleepCount;
        SleepMs(uint32_t(std::max(miFrameTime, 1)));
    }

    ProcessDeferredDeletes();
    return true;
}

// After a whole step: the further whole steps that refresh-rate timing owes,
// each after the pass of the step before and the input recorded for it, then
// the partial step.
void LumeAppBase::RunExtraSteps(double step, float stepsPerFrame)
{
    mdPartialAccumulator += stepsPerFrame - 1.0;
    ProcessDeferredDeletes();
    while (mdPartialAccumulator >= 1.0) {
        FinishOwedPass();
        PlayDemoInput();
        ++miUpdatesThisFrame;
        SetGameClock(step, stepsPerFrame);
        if (!UpdateOneStep())
            break;
        ProcessDeferredDeletes();
        mdPartialAccumulator -= 1.0;
    }
    UpdatePartialStep(stepsPerFrame);
    ProcessDeferredDeletes();
}

void LumeAppBase::SetGameClock(double step, float stepsPerFrame)
{
    gStepMs = float(step);
    gGameTimeMs = int((miUpdateCount / stepsPerFrame) * int(step));
    gGameTimeMsF = float(step * miUpdateCount / stepsPerFrame);
    gGameTimeSeconds = gGameTimeMsF * 0.001f;
}

void LumeAppBase::AccumulateElapsedTime(uint32_t now)
{
    if (miLastAccumulatorTime == 0) {
        miLastAccumulatorTime = now;
        return;
    }
    const uint32_t elapsed = now - miLastAccumulatorTime;
    miLastAccumulatorTime = now;
    mdElapsedAccumulator = std::min(mdElapsedAccumulator + elapsed, kMaxElapsedBacklog);
    miBacklogRelaxMs = std::max(0, miBacklogRelaxMs - int(elapsed));
}

// A game that keeps running ahead of the wall clock means the display's
// refresh does not pace it; refresh-rate timing is then given up for good.
void LumeAppBase::CountStutter(uint32_t now)
{
    if (++miStutterUpdates < uint32_t((miFrameTime + 999) / miFrameTime))
        return;
    if (now - miStutterSpanStart > 800)
        miStutterCount = 0;
    else if (++miStutterCount >= 3)
        mbVSyncBroken = true;
    miStutterSpanStart = now;
    miStutterUpdates = 0;
}

bool LumeAppBase::UpdateOneStep()
{
    if (gScreenBlank)
        return false;
    if (mbPlayingDemo) {
        // The finish of loading is seen at the step the recording saw it, however
        // fast the thread is this time.
        if (mbLoadingDone && !mbLoaded && mbDemoLoadingComplete) {
            mbLoaded = true;
            mbLoadingYield = false;
            LoadingThreadCompleted();
        }
        if (mbDemoStopped || mbLoaded != mbDemoLoadingComplete || miUpdateCount >= miLastDemoUpdate)
            return false;
    } else if (mbLoadingDone && !mbLoaded) {
        mbLoaded = true;
        mbLoadingYield = false;
        LoadingThreadCompleted();
        RecordDemoLoadingComplete();
    }
    UpdateApp();
    mbPassOwed = true;
    // A crash report finishes the recording at the step the crash came in.
    if (RecordsDemoResults())
        PublishDemoForCrash();
    return true;
}

void LumeAppBase::UpdateApp()
{
    ++miUpdateCount;
    if (!mbMinimized)
        mpWidgetManager->UpdateFrame();
    if (mpMusic)
        mpMusic->Update();
    if (mpSoundManager)
        mpSoundManager->Update();
    mSharedImages->CleanUp();
}

void LumeAppBase::UpdatePartialStep(float fraction)
{
    if (mbSmoothUpdates && !mbMinimized)
        mpWidgetManager->UpdateFrameFraction(fraction);
}

void LumeAppBase::ClearUpdateBacklog(bool relax)
{
    mdElapsedAccumulator = 0.0;
    miLastAccumulatorTime = Now();
    if (relax)
        miBacklogRelaxMs = 1000;
}

bool LumeAppBase::DrawFrame()
{
    const uint32_t callStart = Now();
    bool presented = false;
    if (gDisplayLost) {
        PresentFrame(nullptr);
    } else {
        if (mbShowFps)
            UpdateDebugOverlays();
        const uint32_t now = Now();
        if (now - muLastBlankCheck > 1000) {
            muLastBlankCheck = now;
            CheckScreenBlank(now);
        }
        if (!gScreenBlank) {
            miUpdatesPerDraw = miUpdateCount - miUpdateCountAtDraw;
            gFrameElapsedMs = miUpdatesPerDraw * miFrameTime;
            mbDrawing = true;
            const bool drew = mpWidgetManager->DrawScreen();
            mbDrawing = false;
            miUpdateCountAtDraw = miUpdateCount;
            presented = (drew || now - miLastPresentTime >= 1000 || mbCursorChanged) &&
                        int32_t(now - miNextDrawTime) >= 0;
        }
    }
    if (!presented) {
        mbUpdatedSinceDraw = false;
        mbLastDrawSkipped = true;
        return false;
    }

    ++miDrawCount;
    mbLastDrawSkipped = false;
    miDrawTime += int(Now() - callStart);
    if (mbShowFps)
        DrawDebugOverlays();
    if (mbWaitForVSync && mbWindowIsWindowed && mbEmulateVSync && miRefreshRate > 0) {
        const uint32_t period = uint32_t(1000 / miRefreshRate);
        const uint32_t sinceLast = Now() - miLastPresentTime;
        if (sinceLast < period)
            SleepMs(period - sinceLast);
    }
    const uint32_t presentStart = Now();
    miLastPresentTime = presentStart;
    PresentFrame(nullptr);
    AccumulateElapsedTime(Now());
    const uint32_t presentEnd = Now();
    miLastBltTime = int(presentEnd - presentStart);
    if (!mbLoadingStarted || mbLoadingDone) {
        miNextDrawTime = presentEnd;
    } else {
        miNextDrawTime += std::max(presentEnd - callStart, uint32_t(15)) + 35;
        if (int32_t(miNextDrawTime - presentEnd) < 0)
            miNextDrawTime = presentEnd;
    }
    mbUpdatedSinceDraw = false;
    mbCursorChanged = false;
    return true;
}

void LumeAppBase::PresentFrame(const TRect<int>* changedRect)
{
    if (mbDrawing || mbShutdown || gScreenBlank || !mpDisplay)
        return;
    if (mpDisplay->Redraw(changedRect)) {
        if (gDisplayLost) {
            gDisplayLost = false;
            muLastDisplayRepair = 0;
        }
        return;
    }

    if (mpDisplay->mD3DInterface)
        mpDisplay->mD3DInterface->mRenderTargetFailed = false;
    gDisplayLost = true;
    const uint32_t now = Now();
    const bool mayRepair = mbActive || (now - muLastDisplayRepair > 1000 && mbWindowIsWindowed);
    if (!mayRepair || mbMinimized)
        return;
    muLastDisplayRepair = now;
    mpWidgetManager->mImage = nullptr;

    int fullScreenWidth = 0;
    int fullScreenHeight = 0;
    GetFullScreenClientSize(fullScreenWidth, fullScreenHeight);
    if (mbWindowIsWindowed && (miWidth >= fullScreenWidth || miHeight >= fullScreenHeight)) {
        if (!mbForceWindowed) {
            mbForceFullscreen = true;
            SetWindowedMode(false);
        } else {
            FatalMessageWide(GetStringDefault("PLEASE_SET_COLOR_DEPTH",
                                              L"Please set your desktop color depth to 16 bit."));
            BeginShutdown();
        }
        return;
    }

    const int result = InitDisplay();
    if (result == DDInterface::RESULT_INVALID_COLORDEPTH && mbWindowed) {
        if (mbActive) {
            SetWindowedMode(false);
            mbForceFullscreen = true;
        }
    } else if (result == DDInterface::RESULT_3D_FAIL) {
        Set3DAcceleration(false, true);
    } else if (result == DDInterface::RESULT_OK) {
        ReInitImages();
        ApplyScreenImage();
        miLastDisplayChange = now;
    }
}

void LumeAppBase::CheckScreenBlank(uint32_t now)
{
    if (!mbWindowIsWindowed || mbScreenSaver)
        return;
    if (now - muScreenSaverReadTick > 10000) {
        const Platform::ScreenSaverSettings saver = mpDesktop->ScreenSaver();
        miScreenBlankLimit = std::max((saver.timeoutSeconds - 2) * 1000, 1000);
        mbScreenSaverActive = saver.active;
        if (!saver.active)
            gScreenBlank = false;
        muScreenSaverReadTick = now;
    }
    uint32_t lastInput = 0;
    if (mpDesktop->LastInputTicks(lastInput))
        muLastUserInputTick = int32_t(lastInput - now) > 0 ? now : lastInput;
    if (!mbScreenSaverActive)
        return;
    const uint32_t idle = now - muLastUserInputTick;
    if (gScreenBlank) {
        if (!mpDesktop->ScreenSaverRunning() && idle < uint32_t(miScreenBlankLimit)) {
            gScreenBlank = false;
            mpWidgetManager->MarkAllDirty();
        }
    } else if (idle > uint32_t(miScreenBlankLimit)) {
        gScreenBlank = true;
    }
}

void LumeAppBase::DeferWidgetDeletion(Widget* widget)
{
    mDeferredDeletes.emplace_back(miTickDepth, widget);
}

void LumeAppBase::ProcessDeferredDeletes()
{
    for (auto entry = mDeferredDeletes.begin(); entry != mDeferredDeletes.end();) {
        // A request made at a shallower depth waits: the widget may still be on
        // the call stack of that outer pass.
        if (entry->first < miTickDepth) {
            ++entry;
            continue;
        }
        Widget* widget = entry->second;
        entry = mDeferredDeletes.erase(entry);
        delete widget;
    }
}

void LumeAppBase::StartLoadingThread()
{
    if (mbLoadingStarted)
        return;
    mbLoadingYield = true;
    mbLoadingStarted = true;
    mLoadingThread = std::thread([this] {
        LoadingThreadBody();
        DebugOutputW(L"Resource Loading Time: %d\r\n", int(Now() - muStartTick));
        mbLoadingDone = true;
    });
}

void LumeAppBase::WaitForLoadingThread()
{
    // The loading thread may be waiting for its error box to be shown. Loading
    // marked as started without a thread has nothing to wait for.
    while (mbLoadingStarted && !mbLoadingDone && mLoadingThread.joinable()) {
        ShowQueuedErrors();
        SleepMs(20);
    }
    if (mLoadingThread.joinable())
        mLoadingThread.join();
    ShowQueuedErrors();
}

double LumeAppBase::GetLoadingProgress() const
{
    if (!mbLoadingStarted || miLoadingTotal == 0)
        return 0.0;
    return std::min(double(miLoadingDone) / miLoadingTotal, 1.0);
}

bool LumeAppBase::LoadGroupWithProgress(const std::string& group, GroupExtractor extract)
{
    if (mbShutdownRequested)
        return false;
    mbGroupLoadInProgress = true;
    mpResourceManager->StartLoadResources(group);
    while (mpResourceManager->LoadNextResource()) {
        ++miLoadingDone;
        if (mbShutdown) {
            mbGroupLoadInProgress = false;
            return false;
        }
        ResourceLoaded();
    }
    mbGroupLoadInProgress = false;
    // The group's own failure, or the extractor's on this thread: a look-up
    // that missed on another thread meanwhile is that thread's affair.
    const bool loadFailed = mpResourceManager->HadLoadError();
    if (!loadFailed && (!extract || extract(mpResourceManager.get())))
        return true;
    FatalMessageNarrow(loadFailed ? mpResourceManager->GetLoadErrorText() : mpResourceManager->GetErrorText());
    mbShutdownRequested = true;
    return false;
}

bool LumeAppBase::ModifierDown(uint32_t key) const
{
    return mpWidgetManager->mKeyDown[key];
}

bool LumeAppBase::DebugKeyDown(uint32_t key)
{
#if LUME_DEVELOPER_TOOLS
    if (!DeveloperToolsOn())
        return false;
    const bool shift = ModifierDown(VK_SHIFT);
    const bool control = ModifierDown(VK_CONTROL);
    const bool alt = ModifierDown(VK_MENU);
    switch (key) {
    case kKeyR:
        if (!alt)
            return false;
        // The system sound that confirmed a reparse does not exist here.
        if (!ReparseModVals())
            mpWidgetManager->ClearKeysDown();
        return false;
    case kKeyF2:
        if (shift || control || alt)
            return false;
        if (Profiler::IsActive()) {
            Profiler::Stop();
            MessageBoxNarrow(Profiler::ResultsText(), "Perf Results", MB_OK);
            ClearUpdateBacklog(false);
        } else {
            ClearUpdateBacklog(false);
            Profiler::Start(false);
        }
        return false;
    case kKeyF3:
        if (shift) {
            mbShowFps = true;
            miFpsMode = miFpsMode == 0 ? 1 : 0;
        } else {
            mbShowFps = !mbShowFps;
        }
        mpWidgetManager->MarkAllDirty();
        if (mbShowFps)
            GetDebugOverlays().RestartFrameRate();
        return false;
    case kKeyF8:
        if (shift) {
            Set3DAcceleration(!Is3DAccelerated(), true);
            MessageBoxNarrow(FormatString("3D-Mode: %s", Is3DAccelerated() ? "ON" : "OFF"), "Mode Switch", MB_OK);
            miLastDisplayChange = Now();
        } else {
            ShowVideoStats();
        }
        return true;
    case VK_F10:
        if (control)
            mdUpdateMultiplier = mdUpdateMultiplier == 1.0 ? 0.11 : 1.0;
        else if (shift) {
            miFrameStepMode = 0;
            ClearUpdateBacklog(false);
        } else
            miFrameStepMode = 1;
        return true;
    case kKeyF11:
        if (shift)
            WriteImageReport();
        else
            TakeScreenshot();
        return true;
    default:
        return false;
    }
#else
    (void)key;
    return false;
#endif
}

} // namespace Lume
