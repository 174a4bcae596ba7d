// What the application and game tests share: a private set of user folders,
// a fake clock, fatal exits turned into exceptions, a headless backend and
// desktop, and a display whose results and presents a test scripts.
#pragma once

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "common/PathUtils.h"
#include "common/TempFolder.h"
#include "graphics/DDInterface.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/HeadlessBackend.h"
#include "platform/RenderDevice.h"
#include "widgets/WidgetManager.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Lume::Testing {

// Thrown by the exit handler in place of ending the process.
struct ProcessExit {
    int code;
};

class ScriptedDisplay : public DDInterface {
public:
    explicit ScriptedDisplay(DisplayHost* host, bool* final3D = nullptr) : DDInterface(host), mFinal3D(final3D)
    {
    }
    ~ScriptedDisplay() override
    {
        if (mFinal3D != nullptr)
            *mFinal3D = Is3D();
    }

    int Init(Platform::Window* window, bool windowed) override
    {
        ++mInitCount;
        const int result = DDInterface::Init(window, windowed);
        if (mResults.empty())
            return result;
        const int scripted = mResults.front();
        mResults.pop_front();
        mErrorString = mScriptedErrorText;
        return scripted;
    }

    bool Redraw(const TRect<int>* changedRect = nullptr) override
    {
        ++mPresentCount;
        return !mFailPresents && DDInterface::Redraw(changedRect);
    }

    std::unique_ptr<Platform::RenderDevice> CreateTestDevice() override
    {
        return mTestDevice ? mTestDevice() : DDInterface::CreateTestDevice();
    }

    std::deque<int> mResults;
    std::string mScriptedErrorText;
    // Makes the device the 3-D capability test draws on; unset: the window's.
    std::function<std::unique_ptr<Platform::RenderDevice>()> mTestDevice;
    bool mFailPresents = false;
    int mInitCount = 0;
    int mPresentCount = 0;
    bool* mFinal3D;
};

// A run's user folders in a temporary folder, a fake clock, and exits that throw.
class AppTestEnvironment {
public:
    explicit AppTestEnvironment(const std::string& tag);
    ~AppTestEnvironment();

    const std::filesystem::path& Path() const { return mFolder.Path(); }

    // Far enough from 0 that "never" and "long ago" are told apart.
    Platform::FakeClock mClock{100000};

private:
    // The user-folder variables as they were, put back when the environment
    // goes: left pointing into the removed folder, a later case that writes
    // settings or a profile would make the folder again.
    struct SavedVariable {
        const char* name;
        std::optional<std::string> value;
    };
    std::vector<SavedVariable> mSavedVariables;
    TempFolder mFolder;
    Platform::ScopedClock mClockScope;
};

// An application on the headless backend that counts what the loop does.
class TestApp : public LumeAppBase {
public:
    TestApp();

    // Installs a scripted display before the window is made.
    ScriptedDisplay& UseScriptedDisplay(bool* final3D = nullptr);

    bool KeepsWorkingFolder() override { return true; }
    void UpdateApp() override;
    void UpdatePartialStep(float fraction) override;
    bool DrawFrame() override;
    void ResourceLoaded() override { ++mResourcesLoaded; }
    void Test3DChangedHook() override { ++mTest3DChangedCalls; }
    void CloseRequest() override { BeginShutdown(); }

    struct ClockReading {
        int updateCount;
        int gameTimeMs;
        float gameTimeMsF;
        float gameTimeSeconds;
    };

    Platform::HeadlessBackend* mBackend;
    Platform::HeadlessDesktop* mDesktop;
    ScriptedDisplay* mDisplay = nullptr;
    int mUpdateAppCalls = 0;
    int mResourcesLoaded = 0;
    int mTest3DChangedCalls = 0;
    std::vector<ClockReading> mClockAtUpdate;
    std::vector<float> mPartialSteps;
    std::vector<int> mUpdatesAtDraw;
};

} // namespace Lume::Testing
