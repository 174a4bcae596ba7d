// The game application on the headless backend, stepped one whole update
// step per pass, for the tests of the game application.
#pragma once

#include "app/game/GameApp.h"
#include "game/GameTestSupport.h"
#include "graphics/MemoryImage.h"
#include "platform/Clock.h"
#include "platform/Message.h"
#include "platform/PngWriter.h"
#include "scene/ParticleSystem.h"
#include "support/AppTestSupport.h"
#include "widgets/WidgetManager.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Lume::Testing {

// The process-wide game values reset before the application is made and
// after it is gone.
struct GameAppProcessReset {
    GameAppProcessReset() { ResetGameProcessState(); }
    ~GameAppProcessReset() { ResetGameProcessState(); }
};

// The game application on the headless backend; it keeps what its
// constructor set before the test's own values replace them.
class TestGameApp : public GameApp {
public:
    TestGameApp()
    {
        mConstructed = {msCompanyName,
                        msProductName,
                        msTitle,
                        msRegistryKey,
                        miWidth,
                        miHeight,
                        mbAuto3D,
                        mbStartLoadingThread,
                        miCursorBufferWidth,
                        miCursorBufferHeight,
                        mbNoCursorThread};
        msCompanyName = "LumeTests";
        msProductName = "GameAppTest";
        mbWindowed = true;
        // A cursor thread sleeping on the fake clock would move it under the loop.
        mbNoCursorThread = true;
        mpBackend = std::make_unique<Platform::HeadlessBackend>();
        mpDesktop = std::make_unique<Platform::HeadlessDesktop>();
        mpDisplay = std::make_unique<ScriptedDisplay>(this);
    }

    bool KeepsWorkingFolder() override { return true; }
    // The stack and the screens' updates are under test, not the pictures. In
    // the game's own loop a frame counts as drawn, so that the loop rests for
    // the next step on the fake clock.
    bool DrawFrame() override
    {
        if (mbOwnLoop)
            mbUpdatedSinceDraw = false;
        return true;
    }

    // One whole update step per pass, as the game harness runs the loop: the
    // clock set for the step, queued messages, the recorded input of a demo
    // being played, the step, the elapsed frame. Without the focus a pass does
    // nothing but counts, so the tick goes on.
    // A demo being played holds the step until the loading thread has ended
    // where the recording saw it end: such a pass reports no update (the game's
    // own per-tick work waits too) after a short real-time rest. A demo used
    // up holds for good; those passes end the tick so that a caller can stop.
    // With mbOwnLoop the game's own loop runs instead, timed by the fake clock;
    // a pass that runs no step takes a millisecond, as a real one takes time,
    // so that the loop's wait for a step of a fractional length comes to an end.
    bool TickStep(bool* updated) override
    {
        if (mbOwnLoop) {
            bool stepped = false;
            const bool answer = GameApp::TickStep(&stepped);
            if (!stepped)
                Platform::GetClock().Sleep(1);
            // A loop that holds for good fails the test instead of hanging it.
            mIdlePasses = stepped ? 0 : mIdlePasses + 1;
            if (mIdlePasses > kMostIdlePasses)
                throw std::runtime_error("the game's own loop ran no step in " + std::to_string(kMostIdlePasses) +
                                         " passes, at update " + std::to_string(miUpdateCount));
            if (updated != nullptr)
                *updated = stepped;
            return answer;
        }
        if (mbExitToTop)
            return false;
        bool stepped = true;
        if (mbHasFocus) {
            const long step = mSteps + 1;
            gStepMs = 10.0f;
            gGameTimeMs = int(step * 10);
            gGameTimeMsF = float(step * 10);
            gGameTimeSeconds = gGameTimeMsF * 0.001f;
            // A close held while a group loaded is acted on once the load has
            // ended, as the game's loop does.
            if (mbCloseDeferred && !mbGroupLoadInProgress)
                DispatchClose(Message{WM_CLOSE, 0, 0});
            PumpWindowMessages();
            PlayDemoInput();
            DispatchQueuedMessages(false);
            stepped = UpdateOneStep();
            if (stepped) {
                mSteps = step;
                UpdatePartialStep(1.0f);
            }
            ProcessDeferredDeletes();
        }
        const bool loadingHeld =
            !stepped && mbPlayingDemo && !mbDemoStopped && mbLoaded != mbDemoLoadingComplete;
        if (loadingHeld)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (updated != nullptr)
            *updated = !loadingHeld;
        return true;
    }

    void TickTimes(int n)
    {
        for (int i = 0; i < n; ++i)
            Tick();
    }

    struct Identity {
        std::string company, product;
        std::wstring title;
        std::string registryKey;
        int width, height;
        bool auto3D, startLoadingThread;
        int cursorWidth, cursorHeight;
        bool noCursorThread;
    } mConstructed;

    long mSteps = 0;
    bool mbOwnLoop = false;
    static constexpr int kMostIdlePasses = 100000;
    int mIdlePasses = 0;
};

// The game application with its log lines kept (the loading thread logs too).
class LoggingGameApp : public TestGameApp {
public:
    void LogLine(const char* format, va_list args) override
    {
        va_list copy;
        va_copy(copy, args);
        char line[kLogBufferSize];
        std::vsnprintf(line, sizeof line, format, copy);
        va_end(copy);
        {
            std::lock_guard<std::mutex> lock(mLinesMutex);
            mLines.push_back(line);
        }
        GameApp::LogLine(format, args);
    }
    bool Logged(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(mLinesMutex);
        for (const std::string& line : mLines)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(mLinesMutex);
        return mLines;
    }

    // Ticks while the loading thread works, at most a minute of wall time.
    bool TickUntilLoaded()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!mbLoaded && std::chrono::steady_clock::now() < deadline) {
            Tick();
            if (!mbLoadingDone)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return mbLoaded;
    }

    // The visible widgets drawn in order onto a 1024 x 768 picture.
    void DrawScreens(MemoryImage& image)
    {
        image.Create(1024, 768);
        DrawVisibleWidgets(*mpWidgetManager, image);
    }
    void WritePicture(const std::string& path)
    {
        MemoryImage image;
        DrawScreens(image);
        Platform::WritePng(path, image.GetBits(), 1024, 768);
    }

    std::mutex mLinesMutex;
    std::vector<std::string> mLines;
};

// The archives and the loose files at the top of the built sample data copied
// into target; the loose copies of the archives' files stay behind, so that
// what is found was found in the archives.
inline void CopySampleArchives(const std::filesystem::path& source, const std::filesystem::path& target)
{
    namespace fs = std::filesystem;
    fs::create_directories(target / "2dGame" / "data");
    fs::copy_file(source / "2dGame" / "data" / "Game.pak", target / "2dGame" / "data" / "Game.pak");
    for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
        const bool executable = (entry.status().permissions() & fs::perms::owner_exec) != fs::perms::none;
        if (entry.is_regular_file() && !executable)
            fs::copy_file(entry.path(), target / entry.path().filename());
    }
}

} // namespace Lume::Testing
