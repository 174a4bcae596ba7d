/*
 * Sets up the process-wide state an application test runs in, and an application that records what
 * its loop does. The environment has to exist before the code that reads the user folders or the
 * clock, and its destructor puts back the variables and the exit handler, but not the globals it
 * reset. The overrides of TestApp note their data first and then run the base class, so behaviour
 * stays the same.
 */
#include "support/AppTestSupport.h"

#include <cstdlib>

namespace Lume::Testing {

AppTestEnvironment::AppTestEnvironment(const std::string& tag) : mFolder(tag), mClockScope(mClock)
{
    for (const auto& [name, sub] : {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_DATA_HOME", "data"},
                                    std::pair{"XDG_RUNTIME_DIR", "runtime"}}) {
        const char* old = std::getenv(name);
        // The old value is copied before setenv can invalidate the pointer, and an unset variable
        // stays distinct from an empty one.
        mSavedVariables.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        setenv(name, (mFolder.Path() / sub).c_str(), 1);
    }
    SetExitHandler([](int code) { throw ProcessExit{code}; });
    SetAppDataFolder("");
    gScreenBlank = false;
    gDisplayLost = false;
    gCutsceneName.clear();
    gStartCutscene = false;
    gHiddenObjectName.clear();
    gHiddenObjectTest = false;
}

AppTestEnvironment::~AppTestEnvironment()
{
    SetExitHandler(nullptr);
    for (const SavedVariable& saved : mSavedVariables) {
        if (saved.value)
            setenv(saved.name, saved.value->c_str(), 1);
        else
            unsetenv(saved.name);
    }
}

TestApp::TestApp()
{
    msCompanyName = "LumeTests";
    msProductName = "AppTest";
    mbWindowed = true;
    mbStartLoadingThread = false;
    // A cursor thread sleeping on the fake clock would move it under the loop.
    mbNoCursorThread = true;
    auto backend = std::make_unique<Platform::HeadlessBackend>();
    // The raw pointer is taken before the move: mpBackend owns the object, and mBackend only gives
    // tests its concrete type.
    mBackend = backend.get();
    mpBackend = std::move(backend);
    auto desktop = std::make_unique<Platform::HeadlessDesktop>();
    mDesktop = desktop.get();
    mpDesktop = std::move(desktop);
}

ScriptedDisplay& TestApp::UseScriptedDisplay(bool* final3D)
{
    auto display = std::make_unique<ScriptedDisplay>(this, final3D);
    mDisplay = display.get();
    mpDisplay = std::move(display);
    return *mDisplay;
}

void TestApp::UpdateApp()
{
    ++mUpdateAppCalls;
    // Read before the base call, so the entry holds the clock values this update starts with.
    mClockAtUpdate.push_back({miUpdateCount, gGameTimeMs, gGameTimeMsF, gGameTimeSeconds});
    LumeAppBase::UpdateApp();
}
void TestApp::UpdatePartialStep(float fraction)
{
    mPartialSteps.push_back(fraction);
    LumeAppBase::UpdatePartialStep(fraction);
}
bool TestApp::DrawFrame()
{
    // Stores how many updates had run by this draw, which shows the order of the two.
    mUpdatesAtDraw.push_back(mUpdateAppCalls);
    return LumeAppBase::DrawFrame();
}

} // namespace Lume::Testing
