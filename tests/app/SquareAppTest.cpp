#include "app/SquareApp.h"
#include "common/Log.h"
#include "platform/HeadlessBackend.h"
#include "platform/HeadlessWindow.h"
#include "platform/SettingsStore.h"
#include "resources/ResourceManager.h"
#include "scene/ParticleSystem.h"

#include "support/AppTestSupport.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace Lume {
namespace {

// The small program, run headless: the square moves one pixel per
// step, and closing the window ends the run with the statistics and a clean
// "InProgress".
class ClosingSquareApp : public SquareApp {
public:
    ClosingSquareApp()
    {
        mpBackend = std::make_unique<Platform::HeadlessBackend>();
        // A cursor thread sleeping on the fake clock would move it under the loop.
        mbNoCursorThread = true;
    }
    bool KeepsWorkingFolder() override { return true; }
    void UpdateApp() override
    {
        SquareApp::UpdateApp();
        if (miUpdateCount == mCloseAtStep) {
            mPositionAtClose = mSquare->mSquareX;
            dynamic_cast<Platform::HeadlessWindow&>(*mpWindow).InjectMessage(Message{WM_CLOSE, 0, 0});
        }
    }
    int mCloseAtStep = 100;
    int mPositionAtClose = -1;
};

TEST(SquareApp, RunsUntilTheWindowIsClosed)
{
    Testing::AppTestEnvironment environment("square");
    std::string statistics;
    SetDebugOutputSink([&](const std::string& text) { statistics += text; });
    int presents = 0;
    {
        ClosingSquareApp app;
        app.Init();
        // Frames come more slowly while loading runs; the loading thread is done
        // before the run, so that how soon it is scheduled cannot change the count.
        app.StartLoadingThread();
        app.WaitForLoadingThread();
        auto& window = dynamic_cast<Platform::HeadlessWindow&>(*app.mpWindow);
        const uint32_t start = environment.mClock.Ticks();
        app.Start();
        EXPECT_TRUE(app.mbShutdown);
        EXPECT_EQ(app.mPositionAtClose, 100) << "one pixel per 10 ms step";
        EXPECT_GE(environment.mClock.Ticks() - start, 1000u);
        EXPECT_LE(environment.mClock.Ticks() - start, 1030u);
        presents = int(window.Headless().FrameCount());
        // The last frame shows the square where the 100th step left it.
        const std::vector<uint32_t>& frame = window.Headless().Frame();
        ASSERT_EQ(frame.size(), size_t(640 * 480));
        const uint32_t* row = frame.data() + 240 * 640;
        // Fills on the display's 32-bit surface scale each channel by 255/256: 0xF0C83C becomes 0xEFC73B.
        const auto squareStart = std::find(row, row + 640, 0xFFEFC73Bu) - row;
        EXPECT_NEAR(double(squareStart), 100.0 - MovingSquare::kSize, 1.0);
        EXPECT_EQ(row[200], 0xFF171B27u);
    }
    SetDebugOutputSink(nullptr);
    EXPECT_GT(presents, 50);

    for (const char* line : {"Seconds       = ", "Sleep Count   = ", "Update Count  = ", "Draw Count    = ",
                             "Draw Time     = ", "Screen Blt    = "})
        EXPECT_NE(statistics.find(line), std::string::npos) << line;
    EXPECT_EQ(statistics.find("Avg FPS"), std::string::npos) << "the fake clock spends no time drawing";

    Platform::FileSettingsStore store("Lume\\SquareDemo");
    int32_t inProgress = -1;
    EXPECT_TRUE(store.ReadInteger("InProgress", inProgress));
    EXPECT_EQ(inProgress, 0);
}

TEST(SquareApp, PadHotAreaAndImageCursor)
{
    Testing::AppTestEnvironment environment("square-input");
    ClosingSquareApp app;
    app.Init();
    auto& window = dynamic_cast<Platform::HeadlessWindow&>(*app.mpWindow);
    const auto send = [&](uint32_t id, int x, int y) {
        app.WindowProc(Message{id, 0, MakeLParam(x, y)});
        app.DispatchQueuedMessages(false);
    };
    const std::pair<uint32_t, uint32_t> presses[] = {
        {WM_LBUTTONDOWN, 0xFFD03030}, {WM_RBUTTONDOWN, 0xFF30B040}, {WM_MBUTTONDOWN, 0xFF3060E0}};
    for (const auto& [press, colour] : presses) {
        send(press, 50, 50);
        send(press + 1, 50, 50);
        EXPECT_EQ(app.mPad->mColor, colour) << MessageName(press);
    }

    // Inside the window the image cursor is drawn by the display; over the hot
    // area the built-in hand takes over.
    EXPECT_EQ(app.mpDisplay->mCursorImage, app.GetCursorImage(0));
    EXPECT_FALSE(window.CursorShown());
    send(WM_MOUSEMOVE, app.miWidth - 100, app.miHeight - 60);
    EXPECT_EQ(app.GetCursor(), 1);
    EXPECT_EQ(window.CurrentCursor(), app.mhHandCursor.get());
    EXPECT_TRUE(window.CursorShown());
    send(WM_MOUSEMOVE, 300, 200);
    EXPECT_EQ(app.GetCursor(), 0);
    EXPECT_FALSE(window.CursorShown());
}

TEST(SquareApp, ParticleRecordsBecomeParticleSystems)
{
    Testing::AppTestEnvironment environment("square-particles");
    ClosingSquareApp app;
    app.Init();
    ASSERT_TRUE(app.mpResourceManager->ParseResourcesText(
        "<ResourceManifest><Resources id=\"Fx\"><Particle id=\"FX_SPARKS\" path=\"none.psi\"/></Resources>"
        "</ResourceManifest>",
        "test"));
    EXPECT_NE(Pfx::AsParticleSystem(app.mpResourceManager->GetParticleThrow("FX_SPARKS")), nullptr);
}

} // namespace
} // namespace Lume
