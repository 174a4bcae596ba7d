/*
 * Runs a headless application, sends it the debug keys and checks what they leave behind: PNG and
 * HTML files under the application data folder, message boxes in the backend's log and pixels in
 * the screen image. The fixture builds a fresh environment and application for each test. Press
 * hands a key straight to DebugKeyDown, while one test goes through WindowProc and the message
 * queue to cover the whole path. Screenshots are also how the overlay tests read pixels back, so
 * those tests need F11 to work. The tests that need a key to act skip themselves when the tools
 * are not built.
 */
#include "app/DebugOverlays.h"
#include "common/DeveloperTools.h"
#include "common/PathUtils.h"
#include "graphics/DDInterface.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/NativeSurface.h"
#include "platform/Folders.h"
#include "platform/HeadlessPresenter.h"
#include "platform/HeadlessWindow.h"
#include "platform/KeyCodes.h"
#include "platform/Message.h"
#include "platform/ReadPng.h"

#include "support/AppTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace Lume {
namespace {

namespace fs = std::filesystem;

// The virtual key codes of the function keys follow one another from VK_F1, so the offset is the
// key's number less one.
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
    // The switch is set through a free function, not through the application, so it would outlast
    // mApp. Switching it on here keeps a test that turned it off from disabling the keys for the
    // tests after it.
    void TearDown() override { SetDeveloperToolsOn(true); }

    // A key pressed with the modifiers held.
    bool Press(uint32_t key, std::initializer_list<uint32_t> modifiers = {})
    {
        // DebugKeyDown is given only the key, so the modifiers are set in the widget manager's key
        // table. They are cleared again afterwards, so that the next Press starts with none of
        // them held.
        for (const uint32_t modifier : modifiers)
            mApp.mpWidgetManager->mKeyDown[modifier] = true;
        // The result says whether the key was reported as taken, not whether it had an effect: F3
        // switches the overlay and Alt+R reparses, yet both return false.
        const bool taken = mApp.DebugKeyDown(key);
        for (const uint32_t modifier : modifiers)
            mApp.mpWidgetManager->mKeyDown[modifier] = false;
        return taken;
    }

    Platform::HeadlessPresenter& Headless()
    {
        // The cast to a reference throws std::bad_cast if the window is of another kind, so the
        // test fails here and not at a null pointer later.
        return dynamic_cast<Platform::HeadlessWindow&>(*mApp.mpWindow).Headless();
    }

    // Fills the top-left pixel, presses F11 and reads back the numbered file.
    std::vector<uint32_t> Screenshot(const Color& color, int number)
    {
        // A colour with alpha 0 asks for no drawing. The overlay tests pass Color(0, 0, 0, 0) to
        // capture the screen as DrawFrame left it.
        if (color.GetAlpha() != 0) {
            Graphics graphics(mApp.mpDisplay->GetScreenImage());
            graphics.SetColor(color);
            graphics.FillRect(0, 0, 1, 1);
        }
        EXPECT_TRUE(Press(kF11));
        // The key handler picks the number, so the caller states the one it expects: 1 for the
        // first screenshot in an empty folder.
        const fs::path file = AppData() / "_screenshots" / ("image" + std::to_string(number) + ".png");
        return Testing::ReadPng(file.string()).pixels;
    }

    fs::path AppData() const
    {
        // A backslash is an ordinary file name character on POSIX systems, so the separators are
        // turned into slashes before std::filesystem has to split the path.
        std::string folder = GetAppDataFolder();
        for (char& c : folder) {
            if (c == '\\')
                c = '/';
        }
        return fs::path(folder);
    }

    // Declared before mApp, so that it is built first and destroyed last and surrounds the whole
    // life of the application.
    Testing::AppTestEnvironment mEnvironment{"diagnostics"};
    Testing::TestApp mApp;
};

// Takes one screenshot at 32 bits and one at 16 in the same folder, so the second must find the
// first and become image2.png.
TEST_F(DiagnosticsAppTest, F11WritesNumberedScreenshotsOfTheDrawSurface)
{
    if (!kDeveloperToolsBuilt)
        GTEST_SKIP() << "the debug keys are not built";
    struct Case {
        Platform::PixelFormat format;
        int bits;
        uint32_t droppedBits; // the read-back rule leaves them at 0
    };
    // Rgb565 keeps 5, 6 and 5 bits of the channels, so the low 3 bits of red, 2 of green and 3 of
    // blue are lost: 0x07, 0x03 and 0x07 make the mask 0x070307.
    const Case cases[] = {
        {Platform::PixelFormat::Argb8888, 32, 0},
        {Platform::PixelFormat::Rgb565, 16, 0x070307},
    };
    const fs::path folder = AppData() / "_screenshots";
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        Headless().ScriptDesktop({1920, 1080, c.format, c.bits});
        // The display is initialised again after each change of desktop, so that the draw surface
        // is made in the format under test.
        ASSERT_EQ(mApp.InitDisplay(), DDInterface::RESULT_OK);
        const std::vector<uint32_t> pixels = Screenshot(Color(0x12, 0x34, 0x56), ++number);
        ASSERT_EQ(pixels.size(), size_t(mApp.mpDisplay->mWidth) * size_t(mApp.mpDisplay->mHeight));
        const NativeSurface& surface = *mApp.mpDisplay->mDrawSurface;
        uint32_t raw = 0;
        // Copies one pixel only, 4 bytes at 32 bits and 2 at 16. raw starts at 0, so the bytes
        // that a 16-bit pixel does not fill stay clear.
        std::memcpy(&raw, surface.Pixels(), size_t(surface.Format().bitCount / 8));
        EXPECT_EQ(pixels[0], DDImage::FromSurfaceValue(raw, *mApp.mpDisplay));
        // The mask keeps the top four bits of each channel, which survive at both depths: 0x12,
        // 0x34 and 0x56 become 0x10, 0x30 and 0x50.
        EXPECT_EQ(pixels[0] & 0xFFF0F0F0, 0xFF103050u) << "about the colour drawn";
        EXPECT_EQ(pixels[0] & c.droppedBits, 0u);
        EXPECT_NE(mApp.mpDisplay->mDrawSurface, nullptr) << "the surface went back to the display";
    }
    EXPECT_TRUE(fs::exists(folder / "image1.png"));
    EXPECT_TRUE(fs::exists(folder / "image2.png"));
}

TEST_F(DiagnosticsAppTest, ShiftF11RebuildsTheImageReportFolder)
{
    if (!kDeveloperToolsBuilt)
        GTEST_SKIP() << "the debug keys are not built";
    const fs::path dump = AppData() / "_dump";
    fs::create_directories(dump);
    // A leftover file shows whether the folder is rebuilt from nothing or merely added to.
    std::ofstream(dump / "stale.txt") << "old";
    auto surfaceImage = std::make_unique<DDImage>(mApp.mpDisplay.get());
    const std::vector<uint32_t> opaque(8 * 8, 0xFF204060);
    surfaceImage->SetBits(opaque.data(), 8, 8, true);
    ASSERT_TRUE(surfaceImage->EnsureSurface());
    // A surface that may not be locked has no pixels to show.
    auto unreadable = std::make_unique<DDImage>(mApp.mpDisplay.get());
    const std::vector<uint32_t> other(4 * 4, 0xFF102030);
    unreadable->SetBits(other.data(), 4, 4, true);
    ASSERT_TRUE(unreadable->EnsureSurface());
    // The order matters: the surface has to exist before the memory copies go, and once mNoLock is
    // set the pixels left in it can no longer be read.
    unreadable->DropMemoryCopies();
    unreadable->mNoLock = true;
    EXPECT_TRUE(Press(kF11, {VK_SHIFT}));
    EXPECT_FALSE(fs::exists(dump / "stale.txt"));
    ASSERT_TRUE(fs::exists(dump / "imagelist.html"));
    EXPECT_TRUE(fs::exists(dump / "img0000.png"));
    std::ifstream page(dump / "imagelist.html");
    const std::string html((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
    // The 8 x 8 image is held twice, in mBits and in its surface, at 4 bytes a pixel: 8 * 8 * 4 =
    // 256 for each and 512 together.
    EXPECT_NE(html.find("<TD ALIGN=RIGHT>8 x 8<BR>512 bytes</TD>\n<TD>mBits<BR>256</TD>\n<TD>&nbsp;</TD>\n"
                        "<TD>DDSurface<BR>256</TD>"),
              std::string::npos)
        << html;
    const std::string unreadableRow = "<TD ALIGN=RIGHT>4 x 4<BR>64 bytes</TD>";
    const size_t row = html.find(unreadableRow);
    ASSERT_NE(row, std::string::npos) << html;
    // Searching backwards from the size cell finds the nearest link before it, which is the one in
    // the same row.
    const size_t link = html.rfind("<A HREF=img", row);
    ASSERT_NE(link, std::string::npos);
    // Skips the 8 characters that open the link and takes the 11 of a name such as img0001.png.
    // Characters 3 to 6 of that name are the number, which gives thumb0001.jpg for the thumbnail
    // below.
    const std::string imageName = html.substr(link + 8, 11);
    EXPECT_FALSE(fs::exists(dump / imageName)) << imageName;
    EXPECT_FALSE(fs::exists(dump / ("thumb" + imageName.substr(3, 4) + ".jpg")));

    // A link in the folder's place is left alone, and nothing is written through it.
    fs::remove_all(dump);
    Testing::TempFolder elsewhere("dumptarget");
    std::ofstream(elsewhere.Path() / "keep.txt") << "keep";
    // The surviving keep.txt shows that clearing the folder did not follow the link, and the
    // absent page shows that writing did not either. The key still counts as taken.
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
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test that leaves the number of images open.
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
    Graphics graphics(mApp.mpDisplay->GetScreenImage());
    // A grey screen lets the black corners of the overlay be told from what surrounds it.
    graphics.SetColor(Color(0x80, 0x80, 0x80));
    graphics.FillRect(0, 0, mApp.mpDisplay->mWidth, mApp.mpDisplay->mHeight);
    mApp.mbCursorChanged = true; // a frame is presented even with nothing new drawn
    EXPECT_TRUE(mApp.DrawFrame());
    MemoryImage* overlay = mApp.GetDebugOverlays().GetOverlayImage();
    ASSERT_NE(overlay, nullptr);
    const int width = mApp.mpDisplay->mWidth;
    // The overlay keeps 10 pixels clear of the right and bottom edges, so its corner depends on
    // the size of the image just drawn.
    const int x = mApp.miWidth - overlay->mWidth - 10;
    const int y = mApp.miHeight - overlay->mHeight - 10;
    const std::vector<uint32_t> pixels = Screenshot(Color(0, 0, 0, 0), 1);
    ASSERT_EQ(pixels.size(), size_t(width) * size_t(mApp.mpDisplay->mHeight));
    EXPECT_EQ(pixels[y * width + x], 0xFF000000u);
    // The fill of 0x80 reads back with 7 as its top digit, so the exact grey is taken from a far
    // corner and the overlay's neighbours are compared with that.
    const uint32_t gray = pixels[0];
    EXPECT_EQ(gray & 0xFFF0F0F0, 0xFF707070u);
    EXPECT_EQ(pixels[y * width + x - 1], gray);
    EXPECT_EQ(pixels[(y + overlay->mHeight - 1) * width + x + overlay->mWidth - 1], 0xFF000000u);
    // The four probes pin the edges: the first and last overlay pixels are black, while the pixels
    // just left of the top-left corner and just below the bottom-left one are still background.
    EXPECT_EQ(pixels[(y + overlay->mHeight) * width + x], gray);

    // With the overlay already shown, Shift+F3 moves on to mode 1 and leaves it shown; the plain
    // F3 after it hides it.
    EXPECT_FALSE(Press(kF3, {VK_SHIFT}));
    EXPECT_TRUE(mApp.mbShowFps);
    EXPECT_EQ(mApp.miFpsMode, 1);
    EXPECT_FALSE(Press(kF3));
    EXPECT_FALSE(mApp.mbShowFps);
}

TEST_F(DiagnosticsAppTest, DuringPlaybackTheDemoTimeSitsAboveTheOverlay)
{
    if (!kDeveloperToolsBuilt)
        GTEST_SKIP() << "the debug keys are not built";
    Press(kF3, {VK_SHIFT}); // the mouse position
    mApp.mbPlayingDemo = true;
    // The length is counted from the current update, so the time left does not depend on how many
    // updates have already run.
    mApp.miDemoLength = mApp.miUpdateCount + 372300;
    Graphics graphics(mApp.mpDisplay->GetScreenImage());
    graphics.SetColor(Color(0x80, 0x80, 0x80));
    graphics.FillRect(0, 0, mApp.mpDisplay->mWidth, mApp.mpDisplay->mHeight);
    mApp.mbCursorChanged = true;
    EXPECT_TRUE(mApp.DrawFrame());
    // Playback is switched on for the drawn frame only, so the screenshot below is taken outside
    // it.
    mApp.mbPlayingDemo = false;
    const DebugOverlays& overlays = mApp.GetDebugOverlays();
    ASSERT_NE(overlays.GetOverlayImage(), nullptr);
    ASSERT_NE(overlays.GetDemoTimeImage(), nullptr);
    int x = 0;
    int y = 0;
    overlays.DemoTimePosition(mApp.miWidth, mApp.miHeight, x, y);
    // The 15 is the overlay's margin of 10 from the bottom edge plus a gap of 5 between the two
    // images.
    EXPECT_EQ(y, mApp.miHeight - overlays.GetOverlayImage()->mHeight - overlays.GetDemoTimeImage()->mHeight - 15);
    const std::vector<uint32_t> pixels = Screenshot(Color(0, 0, 0, 0), 1);
    ASSERT_FALSE(pixels.empty());
    const size_t width = size_t(mApp.mpDisplay->mWidth);
    EXPECT_EQ(pixels[size_t(y) * width + size_t(x)], 0xFF000000u);
    EXPECT_EQ(pixels[size_t(y - 1) * width + size_t(x)], pixels[0]) << "the gap above the demo time";
}

TEST_F(DiagnosticsAppTest, KeysReachTheToolsThroughTheWindowOnceControlAltDSwitchedThemOn)
{
    if (!kDeveloperToolsBuilt)
        GTEST_SKIP() << "the debug keys are not built";
    const auto press = [this](uint32_t key) {
        mApp.WindowProc(Message{WM_KEYDOWN, key, 0});
        mApp.WindowProc(Message{WM_KEYUP, key, 0});
    };
    // The same key is sent before and after the tools are switched on, so the later screenshot
    // must be due to the key combination and not to the key alone.
    press(kF11);
    mApp.DispatchQueuedMessages(false);
    EXPECT_FALSE(fs::exists(AppData() / "_screenshots" / "image1.png")) << "the debug keys start off";

    mApp.WindowProc(Message{WM_KEYDOWN, VK_CONTROL, 0});
    mApp.WindowProc(Message{WM_KEYDOWN, VK_MENU, 0});
    press('D');
    mApp.WindowProc(Message{WM_KEYUP, VK_MENU, 0});
    mApp.WindowProc(Message{WM_KEYUP, VK_CONTROL, 0});
    press(kF11);
    press(kF8);
    // One dispatch handles the whole sequence in order: the combination has to take effect before
    // the F11 and F8 queued behind it are looked at.
    mApp.DispatchQueuedMessages(false);
    EXPECT_TRUE(fs::exists(AppData() / "_screenshots" / "image1.png"));
    ASSERT_EQ(mApp.mBackend->MessageBoxLog().size(), 1u);
    EXPECT_EQ(mApp.mBackend->MessageBoxLog()[0].caption, "Video Stats");

    // Windows delivers keys pressed while Alt is down as system key messages, so this covers a
    // second way into the debug keys.
    mApp.WindowProc(Message{WM_SYSKEYDOWN, VK_MENU, 0});
    mApp.WindowProc(Message{WM_SYSKEYDOWN, 'R', 0});
    mApp.WindowProc(Message{WM_SYSKEYUP, 'R', 0});
    mApp.WindowProc(Message{WM_KEYUP, VK_MENU, 0});
    mApp.DispatchQueuedMessages(false);
    ASSERT_EQ(mApp.mBackend->MessageBoxLog().size(), 2u);
    EXPECT_EQ(mApp.mBackend->MessageBoxLog()[1].caption, "MODVAL WARNING!");
}

TEST_F(DiagnosticsAppTest, AltRReparsesTheTweakableValues)
{
    if (!kDeveloperToolsBuilt)
        GTEST_SKIP() << "the debug keys are not built";
    EXPECT_FALSE(Press('R'));
    EXPECT_TRUE(mApp.mBackend->MessageBoxLog().empty());
    // Press does not touch Q, so its release below can come only from the handling of Alt+R.
    mApp.mpWidgetManager->mKeyDown['Q'] = true;
    EXPECT_FALSE(Press('R', {VK_MENU}));
    ASSERT_EQ(mApp.mBackend->MessageBoxLog().size(), 1u);
    EXPECT_EQ(mApp.mBackend->MessageBoxLog()[0].caption, "MODVAL WARNING!");
    EXPECT_FALSE(mApp.mpWidgetManager->mKeyDown['Q']) << "a failed reparse releases the keys";
}

// Does not skip when the tools are not built, since the keys must be refused in that case too.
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
    // Switching on cannot bring back tools that were left out of the build.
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
        // The filter handles the first three moves, at x = 10, 20 and 30. The fourth comes back
        // unhandled and leaves the close posted, to be acted on when TickStep pumps messages.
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

namespace Lume {
namespace {

TEST_F(DiagnosticsAppTest, OverlayFontIsTheEightPointSystemFont)
{
    std::unique_ptr<Font> font = mApp.CreateOverlayFont();
    ASSERT_NE(font, nullptr);
    // The height is pinned to exact pixels, 10 above the baseline and 3 below, while the text
    // width only has to be positive.
    EXPECT_EQ(font->GetAscent(), 10);
    EXPECT_EQ(font->GetHeight(), 13);
    EXPECT_GT(font->StringWidth(L"X: 12 Y: 34"), 0);
}

} // namespace
} // namespace Lume
