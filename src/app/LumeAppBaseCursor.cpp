// Cursor ids, the two built-in cursors, image cursors drawn by the display as
// a software cursor, and the thread that keeps that cursor on the mouse
// between frames.
#include "app/LumeAppBase.h"

#include "graphics/DDInterface.h"
#include "platform/Backend.h"
#include "platform/Clock.h"
#include "platform/Cursor.h"
#include "platform/Presenter.h"
#include "platform/Window.h"
#include "resources/ResourceManager.h"

#include <array>
#include <string_view>

namespace Lume {

namespace {
using Platform::SystemCursor;

// ApplyCursor uses this id in place of miCursorId while mbCursorShown is false. It has no shape of
// its own, so SystemCursorFor gives null for it and the window's pointer is hidden.
constexpr int kNoCursorId = 11;
// An image set for this id is shown even while custom cursors are disabled. Without an image the
// id has no system shape to fall back on, so the pointer is hidden.
constexpr int kAlwaysImageCursorId = 12;

// Rows 4 to 25 of the 32 x 32 built-in cursors; the other rows are transparent.
// '.' transparent, '#' black, 'o' white.
constexpr int kFirstPictureRow = 4;
// clang-format off
constexpr std::array<std::string_view, 22> kHandPicture = {
    "...........##...................",
    "..........#oo#..................",
    "..........#oo#..................",
    "..........#oo#..................",
    "..........#oo#..................",
    "..........#oo###................",
    "..........#oo#oo###.............",
    "..........#oo#oo#oo##...........",
    "..........#oo#oo#oo#o#..........",
    "......###.#oo#oo#oo#oo#.........",
    "......#oo##oooooooo#oo#.........",
    "......#ooo#ooooooooooo#.........",
    "......##oo#ooooooooooo#.........",
    "........#o#ooooooooooo#.........",
    "........#ooooooooooooo#.........",
    ".........#oooooooooooo#.........",
    ".........#ooooooooooo#..........",
    "..........#oooooooooo#..........",
    "..........#oooooooooo#..........",
    "...........#oooooooo#...........",
    "...........#oooooooo#...........",
    "...........##########...........",
};
constexpr std::array<std::string_view, 22> kDragPicture = {
    "...............##...............",
    "..............#oo###............",
    "............###oo#oo#...........",
    "...........#oo#oo#oo###.........",
    "...........#oo#oo#oo#oo#........",
    "...........#oo#oo#oo#oo#........",
    "...........#oo#oo#oo#oo#........",
    "...........#oo#oo#oo#oo#........",
    ".......##..#oo#oo#oo#oo#........",
    "......#oo#.#oo#oo#oo#oo#........",
    "......#ooo##ooooooooooo#........",
    ".......#ooo#ooooooooooo#........",
    ".......#ooooooooooooooo#........",
    "........#oooooooooooooo#........",
    ".........#ooooooooooooo#........",
    ".........#oooooooooooo#.........",
    "..........#ooooooooooo#.........",
    "...........#oooooooooo#.........",
    "............#oooooooo#..........",
    ".............#ooooooo#..........",
    ".............#ooooooo#..........",
    ".............#########..........",
};
// clang-format on

Platform::MonochromeCursorShape ShapeFromPicture(const std::array<std::string_view, 22>& picture, int hotX,
                                                 int hotY)
{
    Platform::MonochromeCursorShape shape;
    shape.hotX = hotX;
    shape.hotY = hotY;
    const size_t maskBytes = size_t(shape.RowBytes() * shape.height);
    // Start fully transparent: an AND bit of 1 with an XOR bit of 0 keeps the screen pixel.
    // Clearing the AND bit makes the pixel black, and setting the XOR bit as well makes it white.
    shape.andMask.assign(maskBytes, 0xFF);
    shape.xorMask.assign(maskBytes, 0x00);
    for (size_t row = 0; row < picture.size(); ++row) {
        for (size_t column = 0; column < picture[row].size(); ++column) {
            const char pixel = picture[row][column];
            if (pixel == '.')
                continue;
            // One bit per pixel, leftmost pixel in the highest bit. With 4 bytes to a row, the
            // first '#' of the hand (row 0, column 11) lands in byte (0 + 4) * 4 + 1 = 17, and its
            // bit is 0x80 >> 3 = 0x10.
            const size_t byte = (row + kFirstPictureRow) * size_t(shape.RowBytes()) + column / 8;
            const uint8_t bit = uint8_t(0x80 >> (column % 8));
            shape.andMask[byte] &= uint8_t(~bit);
            if (pixel == 'o')
                shape.xorMask[byte] |= bit;
        }
    }
    return shape;
}
} // namespace

Platform::MonochromeCursorShape LumeAppBase::HandCursorShape()
{
    // Hot spots count from the top of the full shape, not of the picture: y 4 is picture row 0, so
    // the point is the tip of the finger.
    return ShapeFromPicture(kHandPicture, 11, 4);
}

Platform::MonochromeCursorShape LumeAppBase::DragCursorShape()
{
    // Row 10 of the shape is picture row 6, so this hot spot lies inside the raised fingers and
    // not on an outline tip.
    return ShapeFromPicture(kDragPicture, 15, 10);
}

void LumeAppBase::CreateBuiltInCursors()
{
    mhHandCursor = GetBackend().CreateMonochromeCursor(HandCursorShape());
    mhDragCursor = GetBackend().CreateMonochromeCursor(DragCursorShape());
}

bool LumeAppBase::IsResourceImage(const Image* image) const
{
    return mpResourceManager && mpResourceManager->ContainsImage(image);
}

// The id is stored unchecked: one outside the table gets no image from GetCursorImage and the
// arrow from SystemCursorFor.
void LumeAppBase::SetCursor(int id)
{
    miCursorId = id;
    ApplyCursor();
}

// An index out of range is ignored. A null image clears the slot, after which the id falls back to
// its system cursor.
void LumeAppBase::SetCursorImage(int index, Image* image)
{
    if (index < 0 || index >= kCursorCount)
        return;
    mCursorImages[size_t(index)] = image;
    ApplyCursor();
}

Image* LumeAppBase::GetCursorImage(int index) const
{
    if (index < 0 || index >= kCursorCount)
        return nullptr;
    return mCursorImages[size_t(index)];
}

void LumeAppBase::SetCustomCursorsEnabled(bool on)
{
    mbCustomCursorsEnabled = on;
    ApplyCursor();
}

// A custom system cursor takes precedence over the whole table. A null result means "no pointer",
// which ShowSystemCursor turns into hiding it.
const Platform::Cursor* LumeAppBase::SystemCursorFor(int id)
{
    if (mhCustomSystemCursor != nullptr)
        return mhCustomSystemCursor;
    SystemCursor shape = SystemCursor::Arrow;
    switch (id) {
    case 1:
        return mhHandCursor.get();
    case 2:
        return mhDragCursor.get();
    case 3:
        shape = SystemCursor::IBeam;
        break;
    case 4:
        shape = SystemCursor::No;
        break;
    case 5:
        shape = SystemCursor::SizeAll;
        break;
    case 6:
        shape = SystemCursor::SizeNESW;
        break;
    case 7:
        shape = SystemCursor::SizeNS;
        break;
    case 8:
        shape = SystemCursor::SizeNWSE;
        break;
    case 9:
        shape = SystemCursor::SizeWE;
        break;
    case 10:
        shape = SystemCursor::Wait;
        break;
    case kNoCursorId:
    case kAlwaysImageCursorId:
        return nullptr;
    default:
        break; // the arrow, also for ids outside the table
    }
    // System shapes are created on first use and kept, so callers get a borrowed pointer and must
    // not free it.
    auto& cursor = mSystemCursors[size_t(shape)];
    if (!cursor)
        cursor = GetBackend().CreateSystemCursor(shape);
    return cursor.get();
}

void LumeAppBase::ShowSystemCursor(const Platform::Cursor* cursor)
{
    if (!mpWindow)
        return;
    if (cursor == nullptr) {
        mpWindow->ShowCursor(false);
        return;
    }
    // The shape is set before the pointer is shown, so a hidden pointer does not come back with
    // its former shape.
    mpWindow->SetCursor(cursor);
    mpWindow->ShowCursor(true);
}

Platform::Placement LumeAppBase::CursorPlacement() const
{
    // Until the display has a size there is nothing to scale by, so the fallback maps the
    // application's own area onto itself.
    if (mpDisplay && mpDisplay->mWidth > 0 && mpDisplay->mHeight > 0)
        return mpDisplay->MakePlacement();
    Platform::Placement placement;
    placement.source = placement.dest = {0, 0, miWidth, miHeight};
    placement.targetWidth = miWidth;
    placement.targetHeight = miHeight;
    return placement;
}

// Takes a point in frame coordinates and warps the mouse there. With lock set the mouse is also
// confined to that single point until ReleaseSystemCursor is called.
void LumeAppBase::PlaceSystemCursor(float x, float y, bool lock)
{
    if (!mpWindow)
        return;
    // Through the placement the presenter shows frames with, into the client area.
    double windowX = x;
    // These starting values stand if the client size cannot be read: the point is then used
    // unscaled.
    double windowY = y;
    int width = 0;
    int height = 0;
    if (mpWindow->ClientSize(width, height))
        Platform::FrameToOutput(CursorPlacement(), width, height, x, y, windowX, windowY);
    const Platform::WindowPoint windowPoint{int(windowX), int(windowY)};
    mpWindow->WarpMouse(windowPoint.x, windowPoint.y);
    if (lock)
        mpWindow->ConfineMouse(&windowPoint);
}

void LumeAppBase::ReleaseSystemCursor()
{
    if (mpWindow)
        mpWindow->ConfineMouse(nullptr);
}

void LumeAppBase::ClearDisplayCursorImage()
{
    if (mpDisplay->SetCursorImage(nullptr))
        mbCursorChanged = true;
}

// Chooses between a system cursor and an image drawn by the display. It runs again whenever the
// id, an image, the custom cursor setting or the mouse's presence in the window changes, because
// it works from the current state alone.
void LumeAppBase::ApplyCursor()
{
    if (!mpDisplay)
        return;
    const int id = mbCursorShown ? miCursorId : kNoCursorId;
    if (mbHidden || !mbMouseInWindow) {
        // Id 0 is not in the table, so this is the plain arrow.
        ShowSystemCursor(SystemCursorFor(0));
        ClearDisplayCursorImage();
        return;
    }
    Image* image = GetCursorImage(id);
    if (image != nullptr && (mbPlayingDemo || mbCustomCursorsEnabled || id == kAlwaysImageCursorId)) {
        if (mpDisplay->SetCursorImage(image))
            mbCursorChanged = true;
        // In live play the display draws the image at the mouse, so the system pointer must go or
        // two cursors would show.
        if (!mbPlayingDemo) {
            ShowSystemCursor(nullptr);
            return;
        }
        // During playback the live mouse steers nothing, and the cursor says so.
        int x = 0;
        int y = 0;
        // The right and bottom limits are exclusive: at a width of 800, x = 799 is inside and x =
        // 800 is not.
        const bool overClient = ClientMousePosition(x, y) && x >= 0 && y >= 0 && x < miWidth && y < miHeight;
        ShowSystemCursor(SystemCursorFor(overClient ? 4 : 0));
        return;
    }
    ShowSystemCursor(SystemCursorFor(id));
    ClearDisplayCursorImage();
}

void LumeAppBase::StartCursorThread()
{
    // The exchange makes a second call while the thread runs do nothing. An ended thread must be
    // joined by StopCursorThread before another start, since assigning to a joinable std::thread
    // terminates the program.
    if (mbCursorThreadRunning.exchange(true))
        return;
    mCursorThread = std::thread([this] { RunCursorThread(); });
}

void LumeAppBase::RunCursorThread()
{
    while (!mbShutdown) {
        UpdateSoftwareCursor();
        Platform::GetClock().Sleep(10);
    }
    mbCursorThreadRunning = false;
}

// This waits but does not ask the thread to end: mbShutdown must already be set, or the join never
// returns. A call from the cursor thread itself skips the join, as a thread cannot join itself.
void LumeAppBase::StopCursorThread()
{
    if (mCursorThread.joinable() && mCursorThread.get_id() != std::this_thread::get_id())
        mCursorThread.join();
}

void LumeAppBase::UpdateSoftwareCursor()
{
    if (!mpDisplay)
        return;
    // The window's published position: this may run on the cursor thread,
    // which must not ask the host itself. A mouse away from the window leaves
    // the cursor where it was.
    int x = miLastMouseX;
    // During playback these values are used as they are, since the replayed records set them. The
    // live mouse is not asked then.
    int y = miLastMouseY;
    if (!mbPlayingDemo && !ClientMousePosition(x, y))
        return;

    // A frame being presented moves the display's cursor on the main thread.
    const ScopedLock lock(mpDisplay->mCritSect);
    // Before the first frame the display's cursor position means nothing yet, so the last position
    // set here is compared instead.
    int referenceX = miSoftCursorX;
    int referenceY = miSoftCursorY;
    if (miDrawCount > 0) {
        referenceX = mpDisplay->mCursorX;
        referenceY = mpDisplay->mCursorY;
    }
    if (x == referenceX && y == referenceY)
        return;

    // Between frames the cursor moves on the screen at once; while frames come
    // it waits for the next one, which draws it where it should be.
    const int32_t sinceLastPresent = int32_t(Platform::GetClock().Ticks() - miNextDrawTime);
    if (sinceLastPresent > int32_t(mpDisplay->mMillisecondsPerFrame) + 5) {
        mpDisplay->MoveCursor(x, y);
        miSoftCursorX = x;
        miSoftCursorY = y;
        return;
    }
    mpDisplay->mNextCursorX = x;
    mpDisplay->mNextCursorY = y;
}

} // namespace Lume
