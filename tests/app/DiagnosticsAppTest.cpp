#include "app/DebugOverlays.h"
#include "app/common/DeveloperTools.h"
#include "app/common/PathUtils.h"
#include "graphics/MemoryImage.h"
#include "platform/Folders.h"
#include "platform/KeyCodes.h"
#include "platform/Message.h"
#include "support/ReadPng.h"

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace Lume {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kF3 = VK_F1 + 2;
constexpr uint32_t kF8 = VK_F1 + 7;
constexpr uint32_t kF11 = VK_F1 + 10;

class DiagnosticsAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mApp.UseScriptedDisplay();
        mApp.Init();
    }
    void TearDown() override { SetDeveloperToolsOn(true); }

    // A key pressed with the modifiers held.
    bool Press(uint32_t key, std::initializer_list<uint32_t> modifiers = {})
    {
        for (const uint32_t modifier : modifiers)
            mApp.mpWidgetManager->mKeyDown[modifier] = true;
        const bool taken = mApp.DebugKeyDown(key);
        for (const uint32_t modifier : modifiers)
            mApp.mpWidgetManager->mKeyDown[modifier] = false;
        return taken;
    }

    fs::path AppData() const
    {
        std::string folder = GetAppDataFolder();
        for (char& c : folder) {
            if (c == '\\')
                c = '/';
        }
        return fs::path(folder);
    }

    Testing::AppTestEnvironment mEnvironment{"diagnostics"};
    Testing::TestApp mApp;
};

TEST_F(DiagnosticsAppTest, F11WritesNumberedScreenshotsOfTheScreenImage)
{
    if (!kDeveloperToolsBuilt)
        GTEST_SKIP() << "the debug keys are not built";
    MemoryImage* screen = mApp.mpDisplay->GetScreenImage();
    ASSERT_NE(screen, nullptr);
    screen->GetBits()[0] = 0xFF123456;
    screen->BitsChanged();
    EXPECT_TRUE(Press(kF11));
    EXPECT_TRUE(Press(kF11));
    const fs::path folder = AppData() / "_screenshots";
    const Testing::PngPixels first = Testing::ReadPng((folder / "image1.png").string());
    EXPECT_EQ(first.width, screen->mWidth);
    EXPECT_EQ(first.height, screen->mHeight);
    ASSERT_FALSE(first.pixels.empty());
    EXPECT_EQ(first.pixels[0], 0xFF123456u);
    EXPECT_TRUE(fs::exists(folder / "image2.png"));
}

TEST_F(DiagnosticsAppTest, ShiftF11RebuildsTheImageReportFolder)
{
    if (!kDeveloperToolsBuilt)
        GTEST_SKIP() << "the debug keys are not built";
    const fs::path dump = AppData() / "_dump";
    fs::create_directories(dump);
    std::ofstream(dump / "stale.txt") << "old";
    auto image = std::make_unique<MemoryImage>(&mApp);
    image->Create(8, 8);
    image->GetBits();
    EXPECT_TRUE(Press(kF11, {VK_SHIFT}));
    EXPECT_FALSE(fs::exists(dump / "stale.txt"));
    ASSERT_TRUE(fs::exists(dump / "imagelist.html"));
    EXPECT_TRUE(fs::exists(dump / "img0000.png"));

    // A link in the folder's place is left alone, and nothing is written through it.
    fs::remove_all(dump);
    Testing::TempFolder elsewhere("dumptarget");
    std::ofstream(elsewhere.Path() / "keep.txt") << "keep";
    fs::create_directory_symlink(elsewhere.Path(), dump);
    EXPECT_TRUE(Press(kF11, {VK_SHIFT}));
    EXPECT_TRUE(fs::exists(elsewhere.Path() / "keep.txt"));
    EXPECT_FALSE(fs::exists(elsewhere.Path() / "imagelist.html"));
}

TEST_F(DiagnosticsAppTest, F8ShowsTheVideoStatistics)
{
    if (!kDeveloperToolsBuilt)
        GTEST_SKIP() << "the debug keys are not built";
    EXPECT_TRUE(Press(kF8));
    ASSERT_EQ(mApp.mBackend->MessageBoxLog().size(), 1u);
    EXPECT_EQ(mApp.mBackend->MessageBoxLog()[0].caption, "Video Stats");
    const std::string& text = mApp.mBackend->MessageBoxLog()[0].text;
    EXPECT_EQ(text.rfind("3D-Mode is Off (3D is Unsupported on this system)\r\n\r\nNum Images: ", 0), 0u) << text;
    EXPECT_NE(text.find("Video Memory: 0/0 KB\r\n"), std::string::npos);
}

TEST_F(DiagnosticsAppTest, F3SwitchesTheOverlayAndTheFrameDrawingPlacesIt)
{
    if (!kDeveloperToolsBuilt)
        GTEST_SKIP() << "the debug keys are not built";
    EXPECT_FALSE(Press(kF3));
    EXPECT_TRUE(mApp.mbShowFps);
    EXPECT_EQ(mApp.miFpsMode, 0);
    MemoryImage* screen = mApp.mpDisplay->GetScreenImage();
    std::fill_n(screen->GetBits(), screen->mWidth * screen->mHeight, 0xFF808080u);
    screen->BitsChanged();
    mApp.mbCursorChanged = true; // a frame is presented even with nothing new drawn
    EXPECT_TRUE(mApp.DrawFrame());
    MemoryImage* overlay = mApp.GetDebugOverlays().GetOverlayImage();
    ASSERT_NE(overlay, nullptr);
    const int x = mApp.miWidth - overlay->mWidth - 10;
    const int y = mApp.miHeight - overlay->mHeight - 10;
    const uint32_t* pixels = screen->GetBits();
    EXPECT_EQ(pixels[y * screen->mWidth + x], 0xFF000000u);
    EXPECT_EQ(pixels[y * screen->mWidth + x - 1], 0xFF808080u);
    EXPECT_EQ(pixels[(y + overlay->mHeight - 1) * screen->mWidth + x + overlay->mWidth - 1], 0xFF000000u);
    EXPECT_EQ(pixels[(y + overlay->mHeight) * screen->mWidth + x], 0xFF808080u);

    EXPECT_FALSE(Press(kF3, {VK_SHIFT}));
    EXPECT_TRUE(mApp.mbShowFps);
    EXPECT_EQ(mApp.miFpsMode, 1);
    EXPECT_FALSE(Press(kF3));
    EXPECT_FALSE(mApp.mbShowFps);
}

TEST_F(DiagnosticsAppTest, AltRReparsesTheTweakableValues)
{
    if (!kDeveloperToolsBuilt)
        GTEST_SKIP() << "the debug keys are not built";
    EXPECT_FALSE(Press('R'));
    EXPECT_TRUE(mApp.mBackend->MessageBoxLog().empty());
    mApp.mpWidgetManager->mKeyDown['Q'] = true;
    EXPECT_FALSE(Press('R', {VK_MENU}));
    ASSERT_EQ(mApp.mBackend->MessageBoxLog().size(), 1u);
    EXPECT_EQ(mApp.mBackend->MessageBoxLog()[0].caption, "MODVAL WARNING!");
    EXPECT_FALSE(mApp.mpWidgetManager->mKeyDown['Q']) << "a failed reparse releases the keys";
}

TEST_F(DiagnosticsAppTest, ToolsSwitchedOffTakeNoKeys)
{
    SetDeveloperToolsOn(false);
    EXPECT_FALSE(DeveloperToolsOn());
    for (const uint32_t key : {kF3, kF8, kF11, uint32_t(VK_F10)})
        EXPECT_FALSE(Press(key)) << key;
    EXPECT_FALSE(Press(kF11, {VK_SHIFT}));
    EXPECT_FALSE(mApp.mbShowFps);
    EXPECT_FALSE(fs::exists(AppData() / "_screenshots"));
    EXPECT_TRUE(mApp.mBackend->MessageBoxLog().empty());
    SetDeveloperToolsOn(true);
    EXPECT_EQ(DeveloperToolsOn(), kDeveloperToolsBuilt);
}

TEST_F(DiagnosticsAppTest, ProductVersionIsTheBuildsOwn)
{
    EXPECT_FALSE(mApp.msProductVersion.empty());
    EXPECT_EQ(mApp.GetFileProductVersion(Platform::ExecutablePath()), mApp.msProductVersion);
    EXPECT_EQ(mApp.GetFileProductVersion("/nonexistent/ddraw.dll"), "");
}

TEST_F(DiagnosticsAppTest, ScreenSaverCloseReachesTheWindowProcedureAtTheNextPump)
{
    int32_t result = 0;
    for (int move = 1; move <= 4; ++move) {
        const bool handled =
            mApp.ScreenSaverFilter(WM_MOUSEMOVE, 0, MakeLParam(move * 10, 5), result, mApp.mpWindow.get());
        EXPECT_EQ(handled, move < 4);
    }
    EXPECT_EQ(mApp.mPostedMessages.size(), 1u);
    EXPECT_TRUE(mApp.mDeferredMessages.empty());
    bool updated = false;
    mApp.TickStep(&updated);
    EXPECT_TRUE(mApp.mbShutdown) << "the posted close reached the close handling";
}

} // namespace
} // namespace Lume
