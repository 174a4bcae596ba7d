// The application's choice of hardware drawing: the stored "Is3D" choice, the
// display's capability test at start-up, the questions at exit and the debug keys.
#include "common/DeveloperTools.h"
#include "graphics/D3DInterface.h"
#include "graphics/D3DTester.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "platform/KeyCodes.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"

#include "support/AppTestSupport.h"
#include "DemoTestSupport.h"
#include "graphics/BlendingDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Lume {
namespace {

constexpr uint32_t kF8 = VK_F1 + 7;

// What the device the capability test draws on does.
enum class Device {
    Passes,
    Fails,  // adds where it should blend: "Alpha blend Not Supported"
    Warns,  // one pixel off: "AlphaModulated blend test not uniform."
    Window, // the window's own, SDL's software renderer
};

// A blending device that adds its draws to a count that outlives it.
class CountedDevice : public Testing::BlendingDevice {
public:
    explicit CountedDevice(int& total) : mTotal(total) {}
    ~CountedDevice() override { mTotal += draws; }

private:
    int& mTotal;
};

class Hardware3DTest : public ::testing::Test {
protected:
    // "Is3D" before the run: -1 none, else 0 or 1.
    std::unique_ptr<Testing::TestApp> Start(Device device, bool auto3D, int stored)
    {
        auto app = std::make_unique<Testing::TestApp>();
        app->msRegistryKey = mKey;
        if (stored >= 0)
            app->RegistryWriteBoolean("Is3D", stored == 1);
        Testing::ScriptedDisplay& display = app->UseScriptedDisplay();
        if (device != Device::Window)
            display.mTestDevice = [this, device]() {
                auto made = std::make_unique<CountedDevice>(mDraws);
                made->addOnly = device == Device::Fails;
                made->nudgePixel = device == Device::Warns;
                return made;
            };
        app->mbAuto3D = auto3D;
        app->Init();
        return app;
    }

    // "Is3D" as stored now: -1 none.
    int StoredIs3D() const
    {
        Platform::FileSettingsStore store(mKey);
        int32_t value = -1;
        store.ReadInteger("Is3D", value);
        return value;
    }

    const D3DTester* Tester(Testing::TestApp& app) { return app.mpDisplay->mD3DTester.get(); }

    // Each case of a table gets a key of its own.
    void NextKey() { mKey = "LumeTests\\Hardware3D" + std::to_string(++mKeyCount); }

    Testing::AppTestEnvironment mEnvironment{"hardware3d"};
    std::string mKey = "LumeTests\\Hardware3D";
    int mKeyCount = 0;
    int mDraws = 0;
};

TEST_F(Hardware3DTest, StoredChoiceAutomaticChoiceAndTheTestDecideTogether)
{
    struct Case {
        const char* what;
        int stored;
        bool auto3D;
        Device device;
        bool testWanted;
        bool autoAfter;
        bool is3D;
        int storedAfter;
        bool tested;
        bool supported;
        bool recommended;
    };
    const Case cases[] = {
        {"stored on, passes", 1, false, Device::Passes, true, false, true, -1, true, true, true},
        {"stored on, fails", 1, false, Device::Fails, true, false, false, -1, true, false, false},
        {"stored on, warns", 1, false, Device::Warns, true, false, false, -1, true, true, false},
        {"stored off, automatic", 0, true, Device::Passes, true, false, false, -1, true, true, true},
        {"stored off", 0, false, Device::Passes, false, false, false, 0, false, false, false},
        {"automatic, passes", -1, true, Device::Passes, false, true, true, -1, true, true, true},
        {"automatic, fails", -1, true, Device::Fails, false, true, false, -1, true, false, false},
        {"automatic, warns", -1, true, Device::Warns, false, true, false, -1, true, true, false},
        {"nothing asked", -1, false, Device::Passes, false, false, false, -1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NextKey();
        mDraws = 0;
        auto app = Start(c.device, c.auto3D, c.stored);
        EXPECT_EQ(app->mb3DTestWanted, c.testWanted);
        EXPECT_EQ(app->mbAuto3D, c.autoAfter);
        EXPECT_EQ(app->Is3DAccelerated(), c.is3D);
        EXPECT_EQ(app->mpDisplay->GetScreenImage()->IsDirect3DTarget(), c.is3D);
        EXPECT_EQ(Tester(*app) != nullptr, c.tested);
        EXPECT_EQ(app->mTest3DChangedCalls, c.tested ? 1 : 0) << "every outcome here is new";
        EXPECT_EQ(mDraws, c.tested ? (c.device == Device::Fails ? 2 : 9) : 0);
        EXPECT_EQ(app->Is3DSupported(), c.supported);
        EXPECT_EQ(app->Is3DRecommended(), c.recommended);
        EXPECT_FALSE(app->mb3DChanged) << "the test sets the display's flag, not a change of the run";
        app->FlushSettings();
        EXPECT_EQ(StoredIs3D(), c.storedAfter);
    }
}

TEST_F(Hardware3DTest, ACachedOutcomeKeepsTheStoredChoice)
{
    // The first run finds a reservation: new, so 3-D goes off and the choice is erased.
    Start(Device::Warns, false, 1).reset();
    EXPECT_EQ(StoredIs3D(), -1);
    ASSERT_EQ(mDraws, 9);

    // The player switches it on again; the cached warning no longer overrides that.
    mDraws = 0;
    auto app = Start(Device::Warns, false, 1);
    EXPECT_EQ(mDraws, 0);
    ASSERT_NE(Tester(*app), nullptr);
    EXPECT_FALSE(Tester(*app)->resultIsNew);
    EXPECT_EQ(Tester(*app)->warning, "AlphaModulated blend test not uniform.");
    EXPECT_TRUE(app->Is3DAccelerated());
    EXPECT_EQ(app->mTest3DChangedCalls, 0);
    app->FlushSettings();
    EXPECT_EQ(StoredIs3D(), 1);
}

TEST_F(Hardware3DTest, TheSoftwareRendererIsUnsupported)
{
    auto app = Start(Device::Window, true, -1);
    ASSERT_NE(Tester(*app), nullptr);
    EXPECT_EQ(Tester(*app)->failureReason, "DXError - DrawPrimitive: DDERR_UNSUPPORTED");
    EXPECT_FALSE(app->Is3DAccelerated());
    EXPECT_FALSE(app->Is3DSupported());
    std::string cached;
    EXPECT_TRUE(app->RegistryReadString("Test3D\\FailureReason", cached));
    EXPECT_EQ(cached, Tester(*app)->failureReason);
}

// "-force3d" (developer builds) starts the display on the device where the test
// refuses it, on the window's own software renderer, and where the player chose
// software; the test's verdict and the stored choice go as in any run (the new
// outcome voids the choice), nothing is written for the switch, and the
// player's Shift+F8 still takes the display back to software.
TEST_F(Hardware3DTest, TheForceSwitchStartsOnTheDeviceWhereTheTestRefusesIt)
{
    if (!kDeveloperToolsBuilt)
        GTEST_SKIP() << "the developer switches are not built";
    for (const int stored : {-1, 0, 1}) {
        SCOPED_TRACE(stored);
        NextKey();
        auto app = std::make_unique<Testing::TestApp>();
        app->msRegistryKey = mKey;
        if (stored >= 0)
            app->RegistryWriteBoolean("Is3D", stored == 1);
        app->UseScriptedDisplay();
        app->mbAuto3D = true;
        app->ParseCommandLine("-force3d");
        app->Init();
        ASSERT_NE(Tester(*app), nullptr);
        EXPECT_EQ(Tester(*app)->failureReason, "DXError - DrawPrimitive: DDERR_UNSUPPORTED");
        EXPECT_FALSE(app->Is3DSupported());
        EXPECT_TRUE(app->Is3DAccelerated());
        EXPECT_TRUE(app->mpDisplay->GetScreenImage()->IsDirect3DTarget());
        EXPECT_NE(app->mpDisplay->mRenderDevice, nullptr);
        EXPECT_FALSE(app->mb3DChanged);
        app->FlushSettings();
        EXPECT_EQ(StoredIs3D(), -1);

        app->Set3DAcceleration(false, true);
        EXPECT_FALSE(app->Is3DAccelerated());
        EXPECT_FALSE(app->mpDisplay->GetScreenImage()->IsDirect3DTarget());
    }
}

// What "Is3D" holds after the run, by what happened and what the player answers.
TEST_F(Hardware3DTest, QuestionsAtExit)
{
    struct Case {
        const char* what;
        int stored;
        bool recommended; // the test ran and passed
        bool switchedOn;  // 3-D switched on during the run
        bool sceneFailed; // the device could not begin its last scene
        bool screenSaver;
        int answer; // to the first question asked; any second one is answered no
        int storedAfter;
        bool final3D;
    };
    const Case cases[] = {
        {"stored: written", 0, false, true, false, false, IDNO, 1, true},
        {"recommended: written", -1, true, true, false, false, IDNO, 1, true},
        {"asked, yes", -1, false, true, false, false, IDYES, 1, true},
        {"asked, no", -1, false, true, false, false, IDNO, -1, false},
        {"not working, no", -1, false, false, true, false, IDNO, 0, false},
        {"not working, yes", -1, false, false, true, false, IDYES, -1, false},
        {"not working, screen saver", -1, false, false, true, true, IDNO, -1, false},
        {"not working after the first question", -1, false, true, true, false, IDYES, 1, true},
        {"not working, stored choice written first", 1, false, true, true, false, IDNO, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NextKey();
        bool final3D = !c.final3D;
        {
            auto app = Start(Device::Passes, c.recommended, c.stored);
            app->mDisplay->mFinal3D = &final3D;
            if (c.switchedOn)
                app->Set3DAcceleration(true, true);
            ASSERT_EQ(app->Is3DAccelerated(), c.switchedOn || c.recommended || c.stored == 1);
            app->mb3DChanged = c.switchedOn;
            app->mpDisplay->mD3DInterface->mRenderTargetFailed = c.sceneFailed;
            app->mbScreenSaver = c.screenSaver;
            app->mBackend->ScriptAnswers({c.answer, IDNO});
        }
        EXPECT_EQ(StoredIs3D(), c.storedAfter);
        EXPECT_EQ(final3D, c.final3D);
    }
}

TEST_F(Hardware3DTest, ShiftF8SwitchesAndF8TellsTheVerdict)
{
    if (!kDeveloperToolsBuilt)
        GTEST_SKIP() << "the debug keys are not built";
    auto app = Start(Device::Window, true, -1);
    const auto press = [&](bool shift) {
        app->mpWidgetManager->mKeyDown[VK_SHIFT] = shift;
        const bool taken = app->DebugKeyDown(kF8);
        app->mpWidgetManager->mKeyDown[VK_SHIFT] = false;
        EXPECT_TRUE(taken);
        return app->mBackend->MessageBoxLog().back();
    };
    EXPECT_EQ(press(false).text.rfind("3D-Mode is Off (3D is Unsupported on this system)\r\n\r\n", 0), 0u);

    const Platform::LoggedMessageBox on = press(true);
    EXPECT_EQ(on.caption, "Mode Switch");
    EXPECT_EQ(on.text, "3D-Mode: ON");
    EXPECT_TRUE(app->Is3DAccelerated());
    EXPECT_TRUE(app->mb3DChanged);
    EXPECT_EQ(app->mpWidgetManager->mImage, app->mpDisplay->GetScreenImage());
    EXPECT_TRUE(app->mpDisplay->GetScreenImage()->IsDirect3DTarget());
    EXPECT_EQ(press(false).text.rfind("3D-Mode is On (3D is Unsupported on this system)\r\n\r\n", 0), 0u);

    const Platform::LoggedMessageBox off = press(true);
    EXPECT_EQ(off.caption, "Mode Switch");
    EXPECT_EQ(off.text, "3D-Mode: OFF");
    EXPECT_FALSE(app->Is3DAccelerated());
    EXPECT_FALSE(app->mpDisplay->GetScreenImage()->IsDirect3DTarget());
    app->mb3DChanged = false; // no question at exit
}

TEST_F(Hardware3DTest, F8VerdictFollowsTheTest)
{
    if (!kDeveloperToolsBuilt)
        GTEST_SKIP() << "the debug keys are not built";
    const std::pair<Device, const char*> cases[] = {
        {Device::Passes, "3D-Mode is On (3D is Recommended on this system)"},
        {Device::Warns, "3D-Mode is Off (3D is Supported on this system)"},
        {Device::Fails, "3D-Mode is Off (3D is Unsupported on this system)"},
    };
    for (const auto& [device, line] : cases) {
        SCOPED_TRACE(line);
        NextKey();
        auto app = Start(device, true, -1);
        EXPECT_TRUE(app->DebugKeyDown(kF8));
        EXPECT_EQ(app->mBackend->MessageBoxLog().back().text.rfind(line, 0), 0u);
    }
}

// The outcome goes through the demo recorder: playback draws nothing and takes it.
TEST(Hardware3DDemo, PlaybackTakesTheRecordedOutcome)
{
    Testing::AppTestEnvironment environment("hardware3d-demo");
    int draws = 0;
    const auto device = [&draws](bool warns) {
        return [&draws, warns]() -> std::unique_ptr<Platform::RenderDevice> {
            auto made = std::make_unique<CountedDevice>(draws);
            made->nudgePixel = warns;
            return made;
        };
    };

    Testing::DemoTestApp recorder;
    recorder.mbRecordingDemo = true;
    recorder.mbAuto3D = true;
    recorder.UseScriptedDisplay().mTestDevice = device(true);
    ASSERT_TRUE(recorder.mpDisplay->RunD3DTest());
    EXPECT_EQ(draws, 9);
    EXPECT_FALSE(recorder.mpDisplay->RunD3DTest()) << "once per display";

    draws = 0;
    Testing::DemoTestApp player;
    player.mbAuto3D = true;
    player.UseScriptedDisplay().mTestDevice = device(false);
    player.PlayStream(recorder.mDemoBuffer);
    ASSERT_TRUE(player.mpDisplay->RunD3DTest());
    EXPECT_EQ(draws, 0);
    const D3DTester& played = *player.mpDisplay->mD3DTester;
    EXPECT_EQ(played.failureReason, "");
    EXPECT_EQ(played.warning, "AlphaModulated blend test not uniform.");
    EXPECT_TRUE(played.resultIsNew);
    EXPECT_FALSE(player.Is3DAccelerated()) << "a new outcome with a reservation";
    EXPECT_TRUE(player.Is3DSupported());
    EXPECT_FALSE(player.mbDemoStopped);
}

} // namespace
} // namespace Lume
