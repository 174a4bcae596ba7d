// The settled main menu drawn whole on the application's display through its 3-D
// device (headless: SDL's software renderer) and presented, frame after frame while
// the game runs: once the first frame has made the pictures' textures, a frame moves
// nothing between the device and memory but the headless presenter's own copy of the
// frame it shows.
#include "locations/support/Playthrough.h"

#include "graphics/D3DInterface.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "platform/HeadlessPresenter.h"
#include "platform/HeadlessWindow.h"
#include "platform/SdlRenderDevice.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

using Platform::DeviceCall;

// A second of the game, a frame every tenth: the glows pulse, the particles drift
// and the name entry's caret blinks meanwhile.
constexpr int kSteadyFrames = 10;
constexpr int kMsBetweenFrames = 100;

TEST(MainMenuOnTheDevice, ASteadyFrameReadsNothingBackAndUploadsNothing)
{
    Playthrough run("menu-device", LUME_SAMPLE_DATA_DIR, LUME_PLAYTHROUGH_OUTPUT_DIR);
    try {
        run.Start();
        run.Wait(Playthrough::kMenuSettleMs, true);
    } catch (const PlaythroughError& error) {
        FAIL() << error.what() << "\nlast log lines:" << run.LogTail(20);
    }
    std::string why;
    ASSERT_TRUE(run.SwitchToDevicePath(why)) << why;
    DDInterface& display = *run.App().mpDisplay;
    auto& device = dynamic_cast<Platform::SdlRenderDevice&>(*display.mRenderDevice);
    const Platform::HeadlessPresenter& presenter = run.App().Window().Headless();
    WidgetManager& widgets = *run.App().mpWidgetManager;
    const auto drawFrame = [&] {
        {
            Graphics g(display.GetScreenImage());
            widgets.DrawWidgetsTo(&g);
        }
        return display.Redraw();
    };
    // The first frame makes the textures of the menu's pictures.
    ASSERT_TRUE(drawFrame()) << display.mErrorString;

    struct Traffic {
        DeviceCall kind;
        const char* name;
    };
    const Traffic forbidden[] = {
        {DeviceCall::ReadTarget, "target reads"},
        {DeviceCall::WriteTarget, "target writes"},
        {DeviceCall::UploadTexture, "texture uploads"},
        {DeviceCall::ReadTexture, "texture reads"},
    };
    const int* calls = device.Script().calls;
    int draws = 0;
    for (int frame = 1; frame <= kSteadyFrames; ++frame) {
        SCOPED_TRACE("steady frame " + std::to_string(frame));
        try {
            run.Wait(kMsBetweenFrames);
        } catch (const PlaythroughError& error) {
            FAIL() << error.what();
        }
        const std::vector<int> before(calls, calls + int(DeviceCall::Count));
        const uint64_t shownBefore = presenter.FrameCount();
        ASSERT_TRUE(drawFrame()) << display.mErrorString;
        ASSERT_TRUE(display.Is3D() && display.mD3DInterface->mLastError.empty())
            << "the device failed: " << display.mD3DInterface->mLastError;
        const auto made = [&](DeviceCall kind) { return calls[int(kind)] - before[std::size_t(kind)]; };
        for (const Traffic& traffic : forbidden)
            EXPECT_EQ(made(traffic.kind), 0) << traffic.name;
        EXPECT_EQ(presenter.FrameCount() - shownBefore, 1u);
        EXPECT_EQ(made(DeviceCall::ReadFrame), 1) << "the headless presenter's copy of the frame it shows";
        EXPECT_GT(made(DeviceCall::Draw), 0);
        draws += made(DeviceCall::Draw);
        // What one frame does, the next does again.
        if (HasFailure())
            return;
    }
    std::printf("%d steady frames of the main menu drawn whole on the device (%s), %d draws a frame\n",
                kSteadyFrames, device.Identity().description.c_str(), draws / kSteadyFrames);
}

} // namespace
} // namespace Lume::Testing
