/*
 * Checks the base image's drawing fallbacks, its grid of cels and the timing of cel animations.
 * Outlines and spans are expected to arrive as plain rectangle fills, which a small subclass
 * records. An animation needs its type and frame delay set before Compute, which works out the
 * frame map, the delay of each frame and the cycle's length. GetCel then turns a time into a cel,
 * and the image turns that cel into a rectangle of its grid.
 */
#include "graphics/Image.h"

#include <gtest/gtest.h>

#include <climits>

#include <vector>

namespace Lume {
namespace {

// Records each rectangle and checks the colour and mode on the spot, so callers have to draw with
// Color(1, 2, 3, 4) and additive mode.
class RecordingImage : public Image {
public:
    void FillRect(const TRect<float>& rect, const Color& color, int drawMode) override
    {
        mFills.push_back(rect);
        EXPECT_EQ(color, Color(1, 2, 3, 4));
        EXPECT_EQ(drawMode, DrawMode_Additive);
    }
    std::vector<TRect<float>> mFills;
};

TEST(Image, BaseOutlineAndSpansFillRectangles)
{
    RecordingImage image;
    image.DrawRect(TRect<float>(2, 3, 10, 5), Color(1, 2, 3, 4), DrawMode_Additive);
    // The outline covers one pixel more than the size each way: x from 2 to 12, y from 3 to 8. The
    // sides run from 4 to 7 and leave out the corners, so additive drawing doesn't brighten a
    // pixel twice.
    const std::vector<TRect<float>> outline = {{2, 3, 11, 1}, {2, 8, 11, 1}, {2, 4, 1, 4}, {12, 4, 1, 4}};
    EXPECT_EQ(image.mFills, outline);

    image.mFills.clear();
    // A span is its row, its first column and its width: {5, 1, 3} fills x 1 to 3 in row 5.
    const Span spans[] = {{5, 1, 3}, {6, 0, 7}};
    image.FillScanLines(spans, 2, Color(1, 2, 3, 4), DrawMode_Additive);
    const std::vector<TRect<float>> rows = {{1, 5, 3, 1}, {0, 6, 7, 1}};
    EXPECT_EQ(image.mFills, rows);

    EXPECT_FALSE(image.PolyFill(nullptr, 0, TRect<float>(), Color(), 0, 0, 0, true));
}

TEST(Image, CelGrid)
{
    Image image;
    image.mWidth = 10;
    image.mNumCols = 3;
    // 10 / 3 rounds down; the odd column is left over.
    EXPECT_EQ(image.GetCelWidth(), 3);

    image.mWidth = 128;
    image.mHeight = 32;
    image.mNumCols = 4;
    image.mNumRows = 2;
    // A single index runs along the rows: 5 is column 1 of row 1, at (128 / 4, 32 / 2).
    EXPECT_EQ(image.GetCelRect(5), TRect<float>(32, 16, 32, 16));
    EXPECT_EQ(image.GetCelRect(3, 1), TRect<float>(96, 16, 32, 16));
}

TEST(Image, AnimatedCelsRunAlongTheGrid)
{
    Image column;
    column.mWidth = 20;
    column.mHeight = 40;
    column.mNumRows = 4;
    column.mAnimInfo = std::make_unique<ImageAnimInfo>();
    column.mAnimInfo->mAnimType = ImageAnimInfo::AnimType_Loop;
    column.mAnimInfo->mFrameDelay = 10;
    column.mAnimInfo->Compute(4, 0, 0, 0);
    // Time 25 at 10 per frame is cel 2, and with a single column the cels run downwards: y = 2 *
    // 40 / 4.
    EXPECT_EQ(column.GetAnimCelRect(25), TRect<float>(0, 20, 20, 10));

    Image row;
    row.mWidth = 40;
    row.mHeight = 20;
    row.mNumCols = 4;
    // Takes over the grid and the animation but not the size, so the grid has to be set again for
    // the row.
    row.CopyAttributes(&column);
    EXPECT_EQ(row.mNumRows, 4);
    EXPECT_EQ(row.mNumCols, 1);
    row.mNumRows = 1;
    row.mNumCols = 4;
    EXPECT_EQ(row.GetAnimCelRect(35), TRect<float>(30, 0, 10, 20));

    const Image copy(row);
    ASSERT_NE(copy.mAnimInfo, nullptr);
    // The copy has its own animation data, so neither image depends on the other's lifetime.
    EXPECT_NE(copy.mAnimInfo.get(), row.mAnimInfo.get());
    EXPECT_EQ(copy.GetAnimCel(35), 3);
    EXPECT_EQ(Image().GetAnimCel(35), 0);
}

TEST(Image, CopyStartsWithoutPathAndDrawnFlag)
{
    Image image;
    image.mFilePath = "images\\a.png";
    image.mDrawn = true;
    image.mWidth = 7;
    const Image copy(image);
    EXPECT_TRUE(copy.mFilePath.empty());
    EXPECT_FALSE(copy.mDrawn);
    EXPECT_EQ(copy.mWidth, 7);
}

// Sets type and delay before Compute, which reads both. A special delay of 0 means the frame delay
// applies.
ImageAnimInfo MakeAnim(int type, int frameDelay, int cels, int beginDelay = 0, int endDelay = 0,
                       int pongDelay = 0)
{
    ImageAnimInfo info;
    info.mAnimType = type;
    info.mFrameDelay = frameDelay;
    info.Compute(cels, beginDelay, endDelay, pongDelay);
    return info;
}

TEST(ImageAnimInfo, PingPongMapsOutAndBack)
{
    const ImageAnimInfo info = MakeAnim(ImageAnimInfo::AnimType_PingPong, 100, 4);
    // The end cels aren't repeated when turning, so 4 cels give 6 frames and a cycle of 600.
    EXPECT_EQ(info.mFrameMap, (std::vector<int>{0, 1, 2, 3, 2, 1}));
    EXPECT_EQ(info.mNumCels, 6);
    EXPECT_EQ(info.mTotalAnimTime, 600);
    EXPECT_EQ(info.GetCel(350), 3);
    EXPECT_EQ(info.GetCel(450), 2);
    EXPECT_EQ(info.GetCel(650), 0);
    // -150 + 600 = 450, the fifth frame, which shows cel 2.
    EXPECT_EQ(info.GetCel(-150), 2) << "a time before the start counts back from the cycle's end";
    EXPECT_EQ(info.GetCel(-600), 0);
}

TEST(ImageAnimInfo, OnceStopsOnTheLastCelAndLoopWraps)
{
    const ImageAnimInfo once = MakeAnim(ImageAnimInfo::AnimType_Once, 10, 5);
    EXPECT_EQ(once.GetCel(49), 4);
    EXPECT_EQ(once.GetCel(1000), 4);
    const ImageAnimInfo loop = MakeAnim(ImageAnimInfo::AnimType_Loop, 10, 5);
    // The cycle is 50: 1000 falls on its start, and 1015 is 15 into it, on cel 1.
    EXPECT_EQ(loop.GetCel(1000), 0);
    EXPECT_EQ(loop.GetCel(1015), 1);
}

TEST(ImageAnimInfo, SpecialDelays)
{
    const ImageAnimInfo begin = MakeAnim(ImageAnimInfo::AnimType_Loop, 100, 3, 500);
    EXPECT_EQ(begin.mPerFrameDelay, (std::vector<int>{500, 100, 100}));
    EXPECT_EQ(begin.mTotalAnimTime, 700);
    EXPECT_EQ(begin.GetCel(550), 1);
    EXPECT_EQ(begin.GetCel(499), 0);
    EXPECT_EQ(begin.GetCel(699), 2);

    const ImageAnimInfo end = MakeAnim(ImageAnimInfo::AnimType_Loop, 100, 3, 0, 250);
    EXPECT_EQ(end.mPerFrameDelay, (std::vector<int>{100, 100, 250}));

    const ImageAnimInfo pong = MakeAnim(ImageAnimInfo::AnimType_PingPong, 100, 3, 0, 0, 300);
    // The pong delay goes to the turning frame. Cel 2 therefore shows from 200 up to 500, and cel
    // 1 returns for the last 100.
    EXPECT_EQ(pong.mPerFrameDelay, (std::vector<int>{100, 100, 300, 100}));
    EXPECT_EQ(pong.mTotalAnimTime, 600);
    EXPECT_EQ(pong.GetCel(450), 2);
    EXPECT_EQ(pong.GetCel(550), 1);

    // Delays summing past the range of an int end the cycle at the longest time.
    const ImageAnimInfo longest = MakeAnim(ImageAnimInfo::AnimType_PingPong, 2, 3, INT_MAX, 4, 5);
    EXPECT_EQ(longest.mTotalAnimTime, INT_MAX);
    // The first frame alone lasts INT_MAX, so the later ones are never reached.
    EXPECT_EQ(longest.GetCel(INT_MAX - 1), 0);
    const ImageAnimInfo many = MakeAnim(ImageAnimInfo::AnimType_Loop, INT_MAX, 2);
    EXPECT_EQ(many.mTotalAnimTime, INT_MAX);
    EXPECT_EQ(many.GetCel(INT_MAX - 1), 0);
}

TEST(ImageAnimInfo, FrameMapAndDefaults)
{
    ImageAnimInfo mapped;
    mapped.mAnimType = ImageAnimInfo::AnimType_Loop;
    mapped.mFrameDelay = 0;
    // A frame map given beforehand is kept, and its size replaces the cel count of 0. The frame
    // delay of 0 is raised to 1, so time 1 is the second entry, cel 1.
    mapped.mFrameMap = {3, 1};
    mapped.Compute(0, 0, 0, 0);
    EXPECT_EQ(mapped.mFrameDelay, 1);
    EXPECT_EQ(mapped.mNumCels, 2);
    EXPECT_EQ(mapped.GetCel(1), 1);

    const ImageAnimInfo uncomputed;
    EXPECT_EQ(uncomputed.GetCel(12345), 0) << "no cycle yet must not divide by zero";
}

} // namespace
} // namespace Lume
