// The game application on the headless backend, stepped one whole update
// step per pass, for the tests of the game application.
#pragma once

#include "app/game/GameApp.h"
#include "game/GameTestSupport.h"
#include "scene/ParticleSystem.h"
#include "support/AppTestSupport.h"

#include <memory>
#include <string>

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
    // The stack and the screens' updates are under test, not the pictures.
    bool DrawFrame() override { return true; }

    // One whole update step per pass, as the game harness runs the loop: the
    // clock set for the step, queued messages, the step, the elapsed frame.
    // Without the focus a pass does nothing but counts, so the tick goes on.
    bool TickStep(bool* updated) override
    {
        if (mbExitToTop)
            return false;
        if (mbHasFocus) {
            ++mSteps;
            gStepMs = 10.0f;
            gGameTimeMs = int(mSteps * 10);
            gGameTimeMsF = float(mSteps * 10);
            gGameTimeSeconds = gGameTimeMsF * 0.001f;
            PumpWindowMessages();
            DispatchQueuedMessages(false);
            UpdateOneStep();
            UpdatePartialStep(1.0f);
            ProcessDeferredDeletes();
        }
        if (updated != nullptr)
            *updated = true;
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
};

} // namespace Lume::Testing
