/*
 * Checks which cursor the application shows and where the software-drawn one lands. A cursor id
 * selects a system shape, a built-in picture, no cursor or an image; an accepted image goes to the
 * display, which draws it into the frame while the system cursor is normally hidden. The movement
 * tests set the draw count, the next draw time and the fake clock before UpdateSoftwareCursor,
 * because these decide whether the cursor moves at once or waits for the next frame. Pixels are
 * then read back from the headless presenter.
 */
#include "platform/Cursor.h"
#include "graphics/DDInterface.h"
#include "graphics/MemoryImage.h"
#include "resources/ResourceManager.h"

#include "InputTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace Lume {
namespace {

using Platform::HeadlessCursor;
using Platform::SystemCursor;

// Starts each test with the mouse inside the window at (100, 100), because an image cursor reaches
// the display only while the mouse is in the window.
class CursorTest : public Testing::InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        mApp.mbMouseInWindow = true;
        mApp.Window().PlaceMouse(100, 100, true);
    }

    // The image becomes the resource of a "!program" record.
    void AddProgramImage(const std::string& id, std::unique_ptr<Image> image)
    {
        // The record is parsed only the first time an id is used; a later call with the same id
        // just replaces the image. The ASSERT leaves this helper only, not the calling test.
        ResourceManager& resources = *mApp.mpResourceManager;
        if (resources.GetImageXMLAttributes(id).empty()) {
            ASSERT_TRUE(resources.ParseResourcesText("<ResourceManifest><Resources id=\"Test\"><Image id=\"" + id +
                                                         "\" path=\"!program\"/></Resources></ResourceManifest>",
                                                     "cursors.xml"));
        }
        resources.ReplaceImage(id, image.release());
    }

    // An image the resource manager holds, so that the display takes it.
    Image* ResourceImage(const std::string& id)
    {
        auto image = std::make_unique<MemoryImage>();
        image->Create(16, 16);
        // The raw pointer is taken before the move, which empties the unique_ptr. AddProgramImage
        // then gives up ownership through release(), so callers must not delete the returned
        // image.
        Image* held = image.get();
        AddProgramImage(id, std::move(image));
        return held;
    }

    // Null means either that no cursor is shown or that the current one is not a HeadlessCursor.
    const HeadlessCursor* Shown()
    {
        if (!mApp.Window().CursorShown())
            return nullptr;
        return dynamic_cast<const HeadlessCursor*>(mApp.Window().CurrentCursor());
    }

    bool ShowsSystem(SystemCursor shape)
    {
        const HeadlessCursor* cursor = Shown();
        return cursor != nullptr && cursor->IsSystem() && cursor->Shape() == shape;
    }
};

// Ids 11 and 12 show nothing, 1 and 2 use the hand and drag cursors the application owns, and ids
// without a shape of their own, including -1 and 16 outside the range, fall back to the arrow.
TEST_F(CursorTest, IdsChooseSystemCursors)
{
    const std::pair<int, SystemCursor> table[] = {
        {0, SystemCursor::Arrow},    {3, SystemCursor::IBeam},    {4, SystemCursor::No},
        {5, SystemCursor::SizeAll},  {6, SystemCursor::SizeNESW}, {7, SystemCursor::SizeNS},
        {8, SystemCursor::SizeNWSE}, {9, SystemCursor::SizeWE},   {10, SystemCursor::Wait},
        {13, SystemCursor::Arrow},   {15, SystemCursor::Arrow},   {-1, SystemCursor::Arrow},
        {16, SystemCursor::Arrow},
    };
    for (const auto& [id, shape] : table) {
        mApp.SetCursor(id);
        EXPECT_TRUE(ShowsSystem(shape)) << id;
    }
    for (const int id : {11, 12}) {
        mApp.SetCursor(id);
        EXPECT_FALSE(mApp.Window().CursorShown()) << id;
    }
    mApp.SetCursor(1);
    ASSERT_NE(Shown(), nullptr);
    EXPECT_EQ(Shown(), mApp.mhHandCursor.get());
    mApp.SetCursor(2);
    EXPECT_EQ(Shown(), mApp.mhDragCursor.get());
}

TEST_F(CursorTest, HiddenFlagMeansNoCursor)
{
    // The override wins over whatever id is chosen, including those outside the table.
    mApp.SetCursorOverride(false);
    for (int id = -1; id <= 16; ++id) {
        mApp.SetCursor(id);
        EXPECT_FALSE(mApp.Window().CursorShown()) << id;
    }
    mApp.SetCursorOverride(true);
    // The last id set in the loop was 16, which stands for the arrow, so that is what returns once
    // the override is lifted.
    mApp.ApplyCursor();
    EXPECT_TRUE(ShowsSystem(SystemCursor::Arrow));
}

TEST_F(CursorTest, CursorImageIndexOutsideTheTableIsIgnored)
{
    Image* image = ResourceImage("CURSOR");
    // Zeroed so that the count covers only the calls below. A rejected index must not even cause
    // the cursor to be applied again.
    mApp.mApplyCursorCalls = 0;
    mApp.SetCursorImage(16, image);
    mApp.SetCursorImage(-1, image);
    EXPECT_EQ(mApp.mApplyCursorCalls, 0);
    EXPECT_EQ(mApp.GetCursorImage(16), nullptr);
    mApp.SetCursorImage(3, image);
    EXPECT_EQ(mApp.mApplyCursorCalls, 1);
    EXPECT_EQ(mApp.GetCursorImage(3), image);
}

TEST_F(CursorTest, ImageCursorLeavesAndComesBack)
{
    Image* image = ResourceImage("CURSOR");
    mApp.SetCustomCursorsEnabled(true);
    mApp.SetCursorImage(0, image);
    EXPECT_EQ(mApp.mpDisplay->mCursorImage, image);
    EXPECT_FALSE(mApp.Window().CursorShown()) << "the display draws the cursor";

    // Cleared before each step so that a true value afterwards must come from ApplyCursor. The
    // mouse state is set directly, without a window event.
    mApp.mbCursorChanged = false;
    mApp.mbMouseInWindow = false;
    mApp.ApplyCursor();
    EXPECT_TRUE(ShowsSystem(SystemCursor::Arrow));
    // The display has to let go of its image when the mouse leaves, or the drawn cursor would stay
    // in the frame next to the system arrow.
    EXPECT_EQ(mApp.mpDisplay->mCursorImage, nullptr);
    EXPECT_TRUE(mApp.mbCursorChanged);

    mApp.mbCursorChanged = false;
    mApp.mbMouseInWindow = true;
    mApp.ApplyCursor();
    EXPECT_EQ(mApp.mpDisplay->mCursorImage, image);
    EXPECT_FALSE(mApp.Window().CursorShown());
    EXPECT_TRUE(mApp.mbCursorChanged);
}

// Custom cursors are never enabled here. The image at index 0 is therefore passed over for the
// arrow, while the one at index 12 is used regardless.
TEST_F(CursorTest, ImagesNeedCustomCursorsExceptTwelve)
{
    Image* image = ResourceImage("CURSOR");
    mApp.SetCursorImage(0, image);
    mApp.SetCursorImage(12, image);
    mApp.SetCursor(0);
    EXPECT_EQ(mApp.mpDisplay->mCursorImage, nullptr);
    EXPECT_TRUE(ShowsSystem(SystemCursor::Arrow));
    mApp.SetCursor(12);
    EXPECT_EQ(mApp.mpDisplay->mCursorImage, image);
}

TEST_F(CursorTest, ImagesNotHeldByResourcesAreRefused)
{
    // This image lives on the stack and was never given to the resource manager. Index 12 needs no
    // custom cursor setting, so the refusal can only be due to that.
    MemoryImage stray;
    stray.Create(8, 8);
    mApp.SetCursorImage(12, &stray);
    mApp.SetCursor(12);
    EXPECT_EQ(mApp.mpDisplay->mCursorImage, nullptr);
}

// During playback both cursors appear together: the display draws the recorded image and the
// system cursor shows the No sign for the live mouse. Image 0 is accepted without custom cursors
// being enabled.
TEST_F(CursorTest, PlaybackShowsTheNoSignOverTheClientArea)
{
    Image* image = ResourceImage("CURSOR");
    mApp.SetCursorImage(0, image);
    mApp.mbPlayingDemo = true;
    mApp.ApplyCursor();
    EXPECT_EQ(mApp.mpDisplay->mCursorImage, image) << "playback shows the recorded cursor image";
    EXPECT_TRUE(ShowsSystem(SystemCursor::No));
    // The frame is 640 pixels wide, so x = 700 lies outside the client area and the arrow comes
    // back.
    mApp.Window().PlaceMouse(700, 100, false);
    mApp.ApplyCursor();
    EXPECT_TRUE(ShowsSystem(SystemCursor::Arrow));
}

// Turns one row of the data and mask planes into text: '.' for both bits clear, 'o' for mask only,
// '#' for both set and '?' for data without mask. The last never occurs in the expected rows, so a
// stray data bit shows up in the comparison.
std::string PictureRow(const Platform::MonochromeCursorShape& shape, int row)
{
    std::vector<uint8_t> data;
    std::vector<uint8_t> mask;
    ToDataAndMask(shape, data, mask);
    std::string text;
    for (int x = 0; x < shape.width; ++x) {
        const size_t byte = size_t(row * shape.RowBytes() + x / 8);
        // The leftmost pixel is the highest bit: x = 11 is in byte 1 of its row, under 0x80 >> 3 =
        // 0x10.
        const uint8_t bit = uint8_t(0x80 >> (x % 8));
        const bool dataBit = (data[byte] & bit) != 0;
        const bool maskBit = (mask[byte] & bit) != 0;
        text += !maskBit ? (dataBit ? '?' : '.') : (dataBit ? '#' : 'o');
    }
    return text;
}

TEST(BuiltInCursors, PicturesAndHotSpots)
{
    const Platform::MonochromeCursorShape hand = LumeAppBase::HandCursorShape();
    const Platform::MonochromeCursorShape drag = LumeAppBase::DragCursorShape();
    EXPECT_EQ(std::pair(hand.hotX, hand.hotY), std::pair(11, 4));
    EXPECT_EQ(std::pair(drag.hotX, drag.hotY), std::pair(15, 10));
    for (const auto* shape : {&hand, &drag}) {
        // Validity is asserted first because PictureRow indexes the planes without checking
        // bounds.
        ASSERT_TRUE(shape->IsValid());
        for (const int row : {0, 1, 2, 3, 26, 27, 28, 29, 30, 31})
            EXPECT_EQ(PictureRow(*shape, row), std::string(32, '.')) << row;
    }
    EXPECT_EQ(PictureRow(hand, 4), "...........##...................");
    EXPECT_EQ(PictureRow(hand, 14), "......#oo##oooooooo#oo#.........");
    EXPECT_EQ(PictureRow(drag, 4), "...............##...............");
    EXPECT_EQ(PictureRow(drag, 14), "......#ooo##ooooooooooo#........");
}

// With 16 ms frames, 21 ms after the last present is still too early to move the drawn cursor, so
// the position is only stored as the next one. One millisecond later, at 22 ms, it moves at once.
TEST_F(CursorTest, SoftwareCursorMovesAtOnceOnlyBetweenFrames)
{
    auto& display = *mApp.mpDisplay;
    display.mMillisecondsPerFrame = 16;
    mApp.miDrawCount = 1;
    display.mCursorX = 0;
    display.mCursorY = 0;
    const uint32_t lastPresent = mEnvironment.mClock.Ticks();
    mApp.miNextDrawTime = lastPresent;

    mEnvironment.mClock.Advance(21);
    mApp.Window().PlaceMouse(50, 60, true);
    mApp.UpdateSoftwareCursor();
    EXPECT_EQ(std::pair(display.mCursorX, display.mCursorY), std::pair(0, 0));
    EXPECT_EQ(std::pair(display.mNextCursorX, display.mNextCursorY), std::pair(50, 60))
        << "left for the next frame";

    mEnvironment.mClock.Advance(1);
    mApp.UpdateSoftwareCursor();
    EXPECT_EQ(std::pair(display.mCursorX, display.mCursorY), std::pair(50, 60));
}

TEST_F(CursorTest, ImageCursorFollowsTheMouseInThePresentedFrame)
{
    constexpr uint32_t kCursorColor = 0xFF20E0A0;
    auto cursor = std::make_unique<MemoryImage>();
    cursor->Create(12, 12);
    // 144 is the full 12 x 12 image. The pixels are written directly, so BitsChanged has to follow
    // to announce the new contents.
    std::fill_n(cursor->GetBits(), 144, kCursorColor);
    cursor->BitsChanged();
    Image* image = cursor.get();
    AddProgramImage("CURSOR", std::move(cursor));
    mApp.SetCursorImage(0, image);
    mApp.SetCustomCursorsEnabled(true);

    auto& display = *mApp.mpDisplay;
    // Redraw takes the cursor position from these two fields, so they are set before the frame is
    // drawn.
    display.mNextCursorX = 100;
    display.mNextCursorY = 100;
    ASSERT_TRUE(display.Redraw());
    const auto& presenter = mApp.Window().Headless();
    // Frame() is called anew on each use, so later checks see the newest picture. Pixels are
    // stored row by row.
    const auto pixel = [&](int x, int y) { return presenter.Frame()[size_t(y * presenter.Width() + x)]; };
    EXPECT_EQ(pixel(100, 100), kCursorColor);
    const uint32_t background = pixel(300, 300);

    // No frame for a while: the cursor moves on the screen by itself.
    mApp.miDrawCount = 1;
    mApp.miNextDrawTime = mEnvironment.mClock.Ticks();
    mEnvironment.mClock.Advance(100);
    mApp.Window().PlaceMouse(150, 120, true);
    mApp.UpdateSoftwareCursor();
    bool updated = false;
    mApp.TickStep(&updated);
    // The 12 pixel image is centred on the mouse, so points 5 pixels away on either side are still
    // covered. The same three points around the old position must show the background again.
    for (const auto& [x, y] : {std::pair{150, 120}, {145, 115}, {155, 125}})
        EXPECT_EQ(pixel(x, y), kCursorColor) << x << "," << y;
    for (const auto& [x, y] : {std::pair{100, 100}, {95, 95}, {105, 105}})
        EXPECT_EQ(pixel(x, y), background) << x << "," << y;
}

// The host reports window pixels; in full screen those are desktop pixels
// around the letterboxed frame. The drawn cursor lands on the frame pixel
// under the mouse in both modes, and a mouse away from the window leaves it be.
TEST_F(CursorTest, ImageCursorIsDrawnAtTheMappedPositionWindowedAndInFullScreen)
{
    constexpr uint32_t kCursorColor = 0xFF20E0A0;
    auto cursor = std::make_unique<MemoryImage>();
    cursor->Create(12, 12);
    std::fill_n(cursor->GetBits(), 144, kCursorColor);
    cursor->BitsChanged();
    Image* image = cursor.get();
    AddProgramImage("CURSOR", std::move(cursor));
    mApp.SetCursorImage(0, image);
    mApp.SetCustomCursorsEnabled(true);
    // The position table below holds only for these frame and desktop sizes, so the test stops if
    // they differ.
    ASSERT_EQ(std::pair(mApp.miWidth, mApp.miHeight), std::pair(640, 480));
    ASSERT_EQ(mApp.Window().Headless().Desktop().width, 1920);
    ASSERT_EQ(mApp.Window().Headless().Desktop().height, 1080);

    struct Position {
        int hostX, hostY; // as the host reports it
        int frameX, frameY;
    };
    // A 640 x 480 frame on a 1920 x 1080 desktop: 1440 x 1080 from x = 240, 2.25 times.
    const Position fullScreen[] = {
        {240, 0, 0, 0},         {960, 540, 320, 240},    {1679, 1079, 639, 479}, {600, 300, 160, 133},
        {1200, 900, 426, 400},  {300, 1000, 26, 444},    {1500, 100, 560, 44},   {500, 700, 115, 311},
        {1000, 200, 337, 88},   {1650, 1050, 626, 466},
    };
    // In a window no scaling applies, so host and frame coordinates are equal. In full screen,
    // host (600, 300) gives (600 - 240) / 2.25 = 160 and 300 / 2.25 = 133.3, rounded down to 133.
    std::vector<Position> windowed;
    for (const Position& p : fullScreen)
        windowed.push_back({p.frameX, p.frameY, p.frameX, p.frameY});

    const auto& presenter = mApp.Window().Headless();
    // Moves the mouse between frames, as the cursor thread sees it, and shows the result.
    const auto moveAndShow = [&](int x, int y, bool overWindow) {
        mApp.miDrawCount = 1;
        mApp.miNextDrawTime = mEnvironment.mClock.Ticks();
        mEnvironment.mClock.Advance(100);
        mApp.Window().PlaceMouse(x, y, overWindow);
        mApp.UpdateSoftwareCursor();
        bool updated = false;
        mApp.TickStep(&updated);
    };
    // Demands the cursor colour at the given point and none more than 6 pixels away in either
    // direction, so a copy left at the old place fails too. An index turns back into a point by
    // division: 76960 is column 160, row 120.
    const auto cursorAt = [&](int x, int y) -> testing::AssertionResult {
        const std::vector<uint32_t>& frame = presenter.Frame();
        if (presenter.Width() != 640 || frame[size_t(y * 640 + x)] != kCursorColor)
            return testing::AssertionFailure() << "no cursor at " << x << "," << y;
        for (int i = 0; i < int(frame.size()); ++i)
            if (frame[size_t(i)] == kCursorColor && (std::abs(i % 640 - x) > 6 || std::abs(i / 640 - y) > 6))
                return testing::AssertionFailure() << "cursor pixel at " << i % 640 << "," << i / 640;
        return testing::AssertionSuccess();
    };

    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full screen" : "windowed");
        if (full) {
            mApp.SwitchScreenMode(false, false, false);
            ASSERT_TRUE(mApp.Window().IsFullscreen());
        }
        ASSERT_TRUE(mApp.mpDisplay->Redraw());
        // Both branches must have the same type, so the array is copied into a vector.
        for (const Position& p : full ? std::vector<Position>(std::begin(fullScreen), std::end(fullScreen))
                                      : windowed) {
            moveAndShow(p.hostX, p.hostY, true);
            EXPECT_TRUE(cursorAt(p.frameX, p.frameY)) << "host " << p.hostX << "," << p.hostY;
        }
        // Both tables end at the same frame point, (626, 466). The position passed with overWindow
        // false would map to (320, 240) in either mode, so a cursor that wrongly followed it would
        // be noticed.
        const Position& last = fullScreen[9];
        moveAndShow(full ? 960 : 320, full ? 540 : 240, false);
        EXPECT_TRUE(cursorAt(last.frameX, last.frameY)) << "the mouse left the window";
    }
}

TEST_F(CursorTest, CursorThreadEndsWithTheShutdown)
{
    mApp.mpDisplay->mMillisecondsPerFrame = 16;
    mApp.Window().PlaceMouse(70, 80, true);
    mApp.StartCursorThread();
    EXPECT_TRUE(mApp.mbCursorThreadRunning);
    // The thread sleeps on the fake clock, so it runs as fast as it can.
    for (int wait = 0; wait < 5000 && mApp.mpDisplay->mCursorX != 70; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The wait above gives up after 5000 rounds, so this check separates a cursor that moved from
    // a timeout.
    EXPECT_EQ(mApp.mpDisplay->mCursorX, 70);
    mApp.BeginShutdown();
    // Read right after BeginShutdown, so the thread must be marked as ended by the time that call
    // returns.
    EXPECT_FALSE(mApp.mbCursorThreadRunning);
}

} // namespace
} // namespace Lume
