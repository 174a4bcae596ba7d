/*
 * Draws, moves and erases the software cursor on the display's primary surface and compares every
 * pixel with an expected picture. The fixture paints a pattern, keeps a copy of it as the
 * background, and only then registers and sets the cursor image. Each expected picture is that
 * copy with an opaque square painted in, so a badly saved or restored area shows up as a
 * difference. The tests set the display's cursor position and flags directly, and lock surfaces to
 * make single steps fail.
 */
#include "DisplayFixture.h"

#include "graphics/ImageAnimInfo.h"

#include <gtest/gtest.h>

namespace Lume::Test {
namespace {

constexpr int kScreenWidth = 256;
constexpr int kScreenHeight = 192;
constexpr int kCel = 16;
constexpr uint32_t kCursorColor = 0xFFFF00FF;

// A 256 x 192 windowed 8888 display whose primary surface shows a pattern, and
// an opaque 16 x 16 cursor image held as a resource; the save areas are 64 x 64.
class SoftwareCursorTest : public ::testing::Test {
protected:
    SoftwareCursorTest() : mFixture(kScreenWidth, kScreenHeight)
    {
        EXPECT_EQ(mFixture.InitWindowed(Format::F8888), DDInterface::RESULT_OK);
        mPrimary = mFixture.display->mPrimarySurface.get();
        // Neighbouring pixels differ by 7 across and 131 down, so an area put back one pixel off
        // is noticed. The largest value is 255 x 7 + 191 x 131 = 26806, far below the cursor's
        // colour.
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                SetPixel(*mPrimary, x, y, uint32_t(x * 7 + y * 131) & 0xFFFFFF);
        mBackground = Pixels(*mPrimary);
        mCursor = mFixture.MakeFilledImage(kCel, kCel, kCursorColor);
        // Registered before it is set, since SetCursorImage refuses an image that the host does
        // not hold as a resource.
        mFixture.host.mResourceImages.insert(mCursor.get());
        EXPECT_TRUE(mFixture.display->SetCursorImage(mCursor.get()));
    }

    static void SetPixel(NativeSurface& surface, int x, int y, uint32_t value)
    {
        std::memcpy(surface.Pixels() + size_t(y) * size_t(surface.Pitch()) + size_t(x) * 4, &value, 4);
    }

    // The colour of every pixel; surfaces have no use for the top byte.
    static std::vector<uint32_t> Pixels(const NativeSurface& surface)
    {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < surface.Height(); ++y)
            for (int x = 0; x < surface.Width(); ++x)
                pixels.push_back(DisplayFixture::SurfacePixel(surface, x, y) & 0xFFFFFF);
        return pixels;
    }

    // The background with the cursor's cel centred on (x, y).
    std::vector<uint32_t> BackgroundWithCursorAt(int x, int y) const
    {
        std::vector<uint32_t> pixels = mBackground;
        // For x = 100 the columns run from 92 to 107. For x = 2 they run from -6 to 9, and the
        // test below drops the negative ones before they can index into a neighbouring row.
        for (int row = y - kCel / 2; row < y + kCel / 2; ++row)
            for (int column = x - kCel / 2; column < x + kCel / 2; ++column)
                if (row >= 0 && column >= 0 && row < kScreenHeight && column < kScreenWidth)
                    pixels[size_t(row * kScreenWidth + column)] = kCursorColor & 0xFFFFFF;
        return pixels;
    }

    DDInterface& Display() { return *mFixture.display; }

    // Declared first and so destroyed last: the cursor image goes while the display still exists.
    // mPrimary borrows the display's surface.
    DisplayFixture mFixture;
    NativeSurface* mPrimary = nullptr;
    std::vector<uint32_t> mBackground;
    std::unique_ptr<DDImage> mCursor;
};

TEST_F(SoftwareCursorTest, DrawMoveAndRestore)
{
    Display().mCursorX = 100;
    Display().mCursorY = 90;
    Display().DrawCursorTo(*mPrimary);
    EXPECT_TRUE(Display().mHaveSavedArea);
    EXPECT_EQ(Pixels(*mPrimary), BackgroundWithCursorAt(100, 90));

    // Moves shorter than the area overlap the old box; longer ones do not.
    for (const auto& [x, y] : {std::pair{110, 97}, {95, 80}, {96, 80}, {200, 150}, {100, 90}}) {
        // The steps are (10, 7), (-15, -17), (1, 0), (104, 70) and (-100, -60). With 64 x 64 areas
        // the last two clear the old box sideways.
        Display().MoveCursorTo(*mPrimary, x, y);
        EXPECT_EQ(Pixels(*mPrimary), BackgroundWithCursorAt(x, y)) << x << "," << y;
        EXPECT_EQ(std::pair(Display().mCursorX, Display().mCursorY), std::pair(x, y));
        EXPECT_TRUE(Display().mHaveSavedArea);
    }
    Display().RestoreCursorArea(*mPrimary);
    EXPECT_EQ(Pixels(*mPrimary), mBackground);
    EXPECT_FALSE(Display().mHaveSavedArea);
}

TEST_F(SoftwareCursorTest, ErasingTheOldBoxAlreadyShowsTheNewCursor)
{
    Display().mCursorX = 100;
    Display().mCursorY = 90;
    Display().DrawCursorTo(*mPrimary);
    // With the new area busy, every step that touches it fails, and the surface
    // is left as the blit of the old area onto the old box made it.
    SurfaceDesc desc;
    // Holding this lock is what makes the area busy; it is released before the pixels are
    // compared.
    ASSERT_FALSE(Failed(Display().mNewCursorArea->Lock(desc)));
    Display().MoveCursorTo(*mPrimary, 110, 97);
    Display().mNewCursorArea->Unlock();
    EXPECT_EQ(Pixels(*mPrimary), BackgroundWithCursorAt(110, 97));
    // The background under the new position could not be saved, so there is nothing valid to
    // restore from.
    EXPECT_FALSE(Display().mHaveSavedArea);
}

TEST_F(SoftwareCursorTest, CursorHalfOutsideDrawsItsVisiblePart)
{
    // At (2, 3) the left and top are cut. At (253, 191) columns 245 to 255 of 245 to 260 remain.
    // At (-20, 50) the cel lies wholly outside, also after the move by 5, and the plain background
    // is expected.
    for (const auto& [x, y] : {std::pair{2, 3}, {kScreenWidth - 3, kScreenHeight - 1}, {-20, 50}}) {
        Display().mCursorX = x;
        Display().mCursorY = y;
        Display().DrawCursorTo(*mPrimary);
        EXPECT_EQ(Pixels(*mPrimary), BackgroundWithCursorAt(x, y)) << x << "," << y;
        Display().MoveCursorTo(*mPrimary, x + 5, y - 4);
        EXPECT_EQ(Pixels(*mPrimary), BackgroundWithCursorAt(x + 5, y - 4)) << x << "," << y;
        // Brings back the bare pattern, which the next position's comparison starts from.
        Display().RestoreCursorArea(*mPrimary);
        EXPECT_EQ(Pixels(*mPrimary), mBackground) << x << "," << y;
    }
}

TEST_F(SoftwareCursorTest, FailedSaveLeavesTheFlagClear)
{
    Display().mCursorX = 60;
    Display().mCursorY = 60;
    SurfaceDesc desc;
    // The test's own lock keeps the surface busy, so the cursor's background cannot be saved.
    ASSERT_FALSE(Failed(mPrimary->Lock(desc)));
    Display().DrawCursorTo(*mPrimary);
    mPrimary->Unlock();
    EXPECT_FALSE(Display().mHaveSavedArea) << "both tries found the surface busy";

    // The failure does not stick: the same call succeeds once the surface is free.
    Display().DrawCursorTo(*mPrimary);
    EXPECT_TRUE(Display().mHaveSavedArea);
}

TEST_F(SoftwareCursorTest, NoImageDrawsNothing)
{
    EXPECT_TRUE(Display().SetCursorImage(nullptr));
    // The result tells whether the image changed, not whether the call was valid.
    EXPECT_FALSE(Display().SetCursorImage(nullptr)) << "no change";
    // Set by hand so that the false checked below must come from DrawCursorTo and not from the
    // initial value.
    Display().mHaveSavedArea = true;
    Display().DrawCursorTo(*mPrimary);
    EXPECT_FALSE(Display().mHaveSavedArea);
    EXPECT_EQ(Pixels(*mPrimary), mBackground);
}

TEST_F(SoftwareCursorTest, OnlyResourceImagesBecomeTheCursor)
{
    auto stray = mFixture.MakeFilledImage(8, 8, 0xFF00FF00);
    EXPECT_FALSE(Display().SetCursorImage(stray.get()));
    EXPECT_EQ(Display().mCursorImage, mCursor.get());
    EXPECT_FALSE(Display().SetCursorImage(mCursor.get())) << "the same image again";
}

TEST_F(SoftwareCursorTest, CelOfAnAnimatedCursor)
{
    // Four columns and two rows make cels of 128 / 4 = 32 by 32 / 2 = 16 pixels.
    auto sheet = mFixture.MakeFilledImage(128, 32, 0xFF000000);
    sheet->mNumCols = 4;
    sheet->mNumRows = 2;
    sheet->mAnimInfo = std::make_unique<ImageAnimInfo>();
    sheet->mAnimInfo->mAnimType = ImageAnimInfo::AnimType_Loop;
    sheet->mAnimInfo->Compute(8, 0, 0, 0);
    mFixture.host.mResourceImages.insert(sheet.get());
    ASSERT_TRUE(Display().SetCursorImage(sheet.get()));
    mFixture.host.miUpdateCount = 5;
    TRect<float> cel;
    Display().GetCursorCelRect(cel);
    // Update 5 shows cel 5: column 5 % 4 = 1 and row 5 / 4 = 1, hence the corner (32, 16).
    EXPECT_EQ(cel, TRect<float>(32, 16, 32, 16));
    mFixture.host.miUpdateCount = 8;
    Display().GetCursorCelRect(cel);
    // Eight cels loop, so update 8 is back at cel 0.
    EXPECT_EQ(cel, TRect<float>(0, 0, 32, 16));
}

TEST_F(SoftwareCursorTest, MovesBetweenFramesReachThePresenter)
{
    EXPECT_FALSE(Display().PresentCursorMove()) << "nothing moved yet";
    Display().MoveCursor(40, 50);
    EXPECT_EQ(Pixels(*mPrimary), BackgroundWithCursorAt(40, 50));
    // Read after the move has drawn into the primary surface, so the one extra placement belongs
    // to PresentCursorMove. That call uses up the pending move, and the next one returns false.
    const uint64_t placed = mFixture.Presenter().PlacedCount();
    EXPECT_TRUE(Display().PresentCursorMove());
    EXPECT_EQ(mFixture.Presenter().PlacedCount(), placed + 1);
    EXPECT_FALSE(Display().PresentCursorMove());

    // During a redraw MoveCursor just notes the position in mNextCursorX and mNextCursorY and
    // leaves the primary surface untouched.
    Display().mInRedraw = true;
    Display().MoveCursor(60, 70);
    EXPECT_EQ(std::pair(Display().mNextCursorX, Display().mNextCursorY), std::pair(60, 70));
    EXPECT_EQ(Pixels(*mPrimary), BackgroundWithCursorAt(40, 50)) << "a presentation under way draws it";
}

} // namespace
} // namespace Lume::Test
