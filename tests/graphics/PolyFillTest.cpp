// Polygon fills of the drawing context: the spans of the even-odd sweep, the
// coverage grid of the anti-aliased fill and the limits that keep both bounded.
#include "graphics/Graphics.h"
#include "support/RecordingImage.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace Lume {
namespace {

using Points = std::vector<TPoint<int>>;

// Spans as (y, x, width) triples, for readable comparisons.
std::vector<std::vector<int>> SpansOf(const TestSupport::RecordingImage& image)
{
    std::vector<std::vector<int>> spans;
    // The order of recording is kept, so comparing with Rows also fixes that spans come from top
    // to bottom.
    for (const Span& span : image.mSpans)
        spans.push_back({span.y, span.x, span.width});
    return spans;
}

// Expected spans of a solid rectangle, one for each row. Both first and last are included, so a
// square ten rows high from the top is Rows(0, 9, 0, 10).
std::vector<std::vector<int>> Rows(int first, int last, int x, int width)
{
    std::vector<std::vector<int>> spans;
    for (int y = first; y <= last; ++y)
        spans.push_back({y, x, width});
    return spans;
}

const Points kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

// The edges at 10 are left out: corners at 0 and 10 give rows 0 to 9 and columns 0 to 9, so two
// shapes sharing an edge would not both draw it.
TEST(PolyFill, SquareTakesLeftAndTopEdgesOnly)
{
    TestSupport::RecordingImage dest(20, 20);
    Graphics graphics(&dest);
    graphics.PolyFill(kSquare.data(), 4, false);
    EXPECT_EQ(SpansOf(dest), Rows(0, 9, 0, 10));
    EXPECT_EQ(dest.mCalls, std::vector<std::string>{"FillScanLines(10 0,0,0,255 0)"});

    // The recorded spans are those of the latest fill only, so each comparison here stands alone.
    // The clip cuts both the number of rows and the width of each span to 5.
    graphics.SetClipRect(0, 0, 5, 5);
    graphics.PolyFill(kSquare.data(), 4, false);
    EXPECT_EQ(SpansOf(dest), Rows(0, 4, 0, 5));

    // The clip has to go first, or it would still cut the moved square. Rows 0 to 9 then become 3
    // to 12, starting at column 2.
    graphics.ClearClipRect();
    graphics.Translate(2, 3);
    graphics.PolyFill(kSquare.data(), 4, false);
    EXPECT_EQ(SpansOf(dest), Rows(3, 12, 2, 10));
}

TEST(PolyFill, BowTieFillsBothLobes)
{
    TestSupport::RecordingImage dest(20, 20);
    Graphics graphics(&dest);
    // The two diagonals cross at (5, 5). Through the middle of row 2, at height 2.5, the outline
    // is met at x = 0, 2.5, 7.5 and 10; taken in pairs, these fill columns 0 to 2 and 7 to 9 and
    // leave the gap between them empty.
    const Points bowTie = {{0, 0}, {10, 10}, {10, 0}, {0, 10}};
    graphics.PolyFill(bowTie.data(), 4, false);
    std::vector<std::vector<int>> row2;
    for (const std::vector<int>& span : SpansOf(dest))
        if (span[0] == 2)
            row2.push_back(span);
    EXPECT_EQ(row2, (std::vector<std::vector<int>>{{2, 0, 3}, {2, 7, 3}}));
}

TEST(PolyFill, ConvexPolygonGoesToADestinationThatTakesIt)
{
    TestSupport::RecordingImage dest(20, 20);
    Graphics graphics(&dest);
    graphics.Translate(2, 3);
    dest.mAcceptPolygons = true;
    graphics.PolyFillAA(kSquare.data(), 4, true);
    EXPECT_EQ(dest.mCalls, std::vector<std::string>{"PolyFill(4 0,0,20,20 0,0,0,255 0 2 3 1)"});
    EXPECT_TRUE(dest.mSpans.empty());

    // A destination that refuses still gets the offer recorded, so the fill makes two calls: the
    // offer, then the spans it falls back to.
    dest.mAcceptPolygons = false;
    dest.mCalls.clear();
    graphics.PolyFill(kSquare.data(), 4, true);
    // Must stop the test on failure, since the next line indexes the second call.
    ASSERT_EQ(dest.mCalls.size(), 2u);
    EXPECT_EQ(dest.mCalls[1], "FillScanLines(10 0,0,0,255 0)");
}

TEST(PolyFill, SpanCountIsCapped)
{
    TestSupport::RecordingImage dest(4, 10000);
    Graphics graphics(&dest);
    // One span per row would make 9000, and the image is tall enough that the clip removes none of
    // them. Only the cap brings the count to 8192.
    const Points tall = {{0, 0}, {1, 0}, {1, 9000}, {0, 9000}};
    graphics.PolyFill(tall.data(), 4, false);
    EXPECT_EQ(dest.mSpans.size(), 8192u);
    graphics.PolyFillAA(tall.data(), 4, false);
    EXPECT_EQ(dest.mSpans.size(), 8192u);
}

// Zero and negative counts both return early. A refused polygon would still be recorded, so the
// empty call list shows that the convex fill was not even offered.
TEST(PolyFill, NoVerticesDrawNothing)
{
    TestSupport::RecordingImage dest(20, 20);
    Graphics graphics(&dest);
    graphics.PolyFill(kSquare.data(), 0, true);
    graphics.PolyFillAA(kSquare.data(), -3, false);
    EXPECT_TRUE(dest.mCalls.empty());
}

// Only the left and right columns are halved, 255 / 2 rounded down to 127; the top and bottom rows
// keep full coverage between them.
TEST(PolyFillAA, SquareEdgesHaveHalfCoverage)
{
    TestSupport::RecordingImage dest(20, 20);
    Graphics graphics(&dest);
    graphics.PolyFillAA(kSquare.data(), 4, false);
    EXPECT_EQ(SpansOf(dest), Rows(0, 9, 0, 10));
    EXPECT_EQ(dest.mCalls, std::vector<std::string>{"FillScanLinesWithCoverage(10 0,0,0,255 0 0 0 256 256)"});
    for (int y = 0; y < 10; ++y) {
        EXPECT_EQ(dest.CoverageAt(0, y), 127);
        EXPECT_EQ(dest.CoverageAt(9, y), 127);
        for (int x = 1; x < 9; ++x)
            EXPECT_EQ(dest.CoverageAt(x, y), 255) << x << "," << y;
    }
}

// Every span pixel must have a grid cell; CoverageAt throws when one has none.
void ExpectGridHoldsEverySpan(const TestSupport::RecordingImage& dest)
{
    for (const Span& span : dest.mSpans)
        for (int x = span.x; x < span.x + span.width; ++x)
            EXPECT_NO_THROW(dest.CoverageAt(x, span.y)) << x << "," << span.y;
}

TEST(PolyFillAA, GridHoldsEverySpanWithFractionalTranslationAndShallowEdges)
{
    // The edge from (3, 0) to (300, 7) moves about 42 pixels sideways per row, so one row's
    // partial coverage spreads over many cells. That shape also reaches past the bottom and, once
    // shifted, the right of the image; the last one crosses itself.
    const Points shapes[] = {
        kSquare,
        {{0, 0}, {40, 10}, {0, 10}},
        {{3, 0}, {300, 7}, {290, 290}, {0, 280}},
        {{0, 0}, {10, 10}, {10, 0}, {0, 10}},
    };
    for (const Points& shape : shapes) {
        for (const float shift : {0.0f, 0.25f, 0.5f, 0.75f}) {
            TestSupport::RecordingImage dest(300, 300);
            Graphics graphics(&dest);
            graphics.TranslateF(shift, shift * 2);
            graphics.PolyFillAA(shape.data(), int(shape.size()), false);
            // Without any spans the grid check below would pass without testing anything.
            ASSERT_FALSE(dest.mSpans.empty());
            ExpectGridHoldsEverySpan(dest);
        }
    }
}

TEST(PolyFillAA, HugeVerticesNeedNoMoreThanTheClip)
{
    TestSupport::RecordingImage dest(300, 280);
    Graphics graphics(&dest);
    const Points huge = {{-1000000, -1000000}, {1000000, -1000000}, {1000000, 1000000}, {-1000000, 1000000}};
    graphics.PolyFillAA(huge.data(), 4, false);
    EXPECT_EQ(dest.mCoverWidth, 300);
    EXPECT_EQ(dest.mCoverHeight, 280);
    EXPECT_EQ(SpansOf(dest), Rows(0, 279, 0, 300));
    // The polygon's own edges lie far outside, so cutting it at the clip must not leave
    // half-covered pixels along the border.
    EXPECT_EQ(dest.CoverageAt(0, 0), 255);
    EXPECT_EQ(dest.CoverageAt(299, 279), 255);

    graphics.PolyFill(huge.data(), 4, false);
    EXPECT_EQ(SpansOf(dest), Rows(0, 279, 0, 300));

    // Edges spanning the whole int range: their slopes must not overflow.
    constexpr int kLow = std::numeric_limits<int>::min();
    constexpr int kHigh = std::numeric_limits<int>::max();
    // Opposite corners differ by 4294967295, which does not fit in an int, so the differences need
    // a wider type.
    const Points extreme = {{kLow, kLow}, {kHigh, kLow}, {kHigh, kHigh}, {kLow, kHigh}};
    graphics.PolyFillAA(extreme.data(), 4, false);
    EXPECT_EQ(SpansOf(dest), Rows(0, 279, 0, 300));
    ExpectGridHoldsEverySpan(dest);
    graphics.PolyFill(extreme.data(), 4, false);
    EXPECT_EQ(SpansOf(dest), Rows(0, 279, 0, 300));
}

} // namespace
} // namespace Lume
