#include "raster/TriangleWalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace Lume {
namespace {

constexpr int kSize = 12;

FillVertex At(double x, double y)
{
    FillVertex v;
    v.x = static_cast<int32_t>(x * 65536);
    v.y = static_cast<int32_t>(y * 65536);
    return v;
}

// Counts the visits of every pixel of a kSize x kSize grid.
void Cover(std::vector<uint32_t>& grid, std::array<FillVertex, 3> corners)
{
    WalkTriangle<uint32_t, kFieldA, 0>(corners.data(), grid.data(), kSize * 4,
                                       [](uint32_t* pixel, const uint32_t*) { ++*pixel; });
}

// One string per row, '#' for a visited pixel; rows after the last visited one are dropped.
std::vector<std::string> Mask(const std::array<FillVertex, 3>& corners)
{
    std::vector<uint32_t> grid(kSize * kSize);
    Cover(grid, corners);
    std::vector<std::string> rows;
    for (int y = 0; y < kSize; ++y) {
        std::string row;
        for (int x = 0; x < kSize; ++x) {
            EXPECT_LE(grid[y * kSize + x], 1u) << "pixel visited twice";
            row += grid[y * kSize + x] ? '#' : '.';
        }
        rows.push_back(row.substr(0, 6));
    }
    while (!rows.empty() && rows.back() == "......")
        rows.pop_back();
    return rows;
}

TEST(TriangleWalk, FillRuleInEveryVertexOrder)
{
    struct Case {
        std::array<FillVertex, 3> corners;
        std::vector<std::string> mask;
    };
    const Case cases[] = {
        {{At(0, 0), At(4, 0), At(0, 4)}, {"####..", "###...", "##....", "#....."}},
        {{At(0.5, 0.5), At(4.5, 0.5), At(0.5, 4.5)}, {"......", ".###..", ".##...", ".#...."}},
        // Row 1 is an empty span and the rightmost vertex's own column is never filled.
        {{At(1, 1), At(5, 3), At(1, 5)}, {"......", "......", ".##...", ".####.", ".##..."}},
        {{At(0, 2.2), At(9, 2.4), At(3, 2.9)}, {}}, // every y rounds up to row 3
        {{At(0, 0), At(2, 2), At(4, 4)}, {}},       // collinear
        {{At(1, 0), At(1, 3), At(1, 6)}, {}},       // no width
    };
    for (const Case& c : cases) {
        std::array<int, 3> order = {0, 1, 2};
        do {
            const std::array<FillVertex, 3> corners = {c.corners[order[0]], c.corners[order[1]],
                                                       c.corners[order[2]]};
            EXPECT_EQ(Mask(corners), c.mask) << "order " << order[0] << order[1] << order[2];
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

TEST(TriangleWalk, SharedEdgesNeitherOverlapNorLeaveGaps)
{
    std::mt19937 random(20261213);
    std::uniform_real_distribution<double> radius(2.0, 5.5);
    std::uniform_real_distribution<double> jitter(0.0, 1.5);
    for (int trial = 0; trial < 300; ++trial) {
        // A convex quad around the grid's centre, split along one diagonal.
        std::array<FillVertex, 4> quad;
        for (int i = 0; i < 4; ++i) {
            const double angle = (i + jitter(random) * 0.5) * 1.5707963;
            const double r = radius(random);
            quad[i] = At(6 + r * std::cos(angle), 6 + r * std::sin(angle));
        }
        std::vector<uint32_t> grid(kSize * kSize);
        Cover(grid, {quad[0], quad[1], quad[2]});
        Cover(grid, {quad[2], quad[0], quad[3]});
        for (int y = 0; y < kSize; ++y) {
            int first = kSize, last = -1, count = 0;
            for (int x = 0; x < kSize; ++x) {
                const uint32_t visits = grid[y * kSize + x];
                ASSERT_LE(visits, 1u) << "trial " << trial << " overlap at " << x << "," << y;
                if (visits) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                    ++count;
                }
            }
            if (count) {
                ASSERT_EQ(count, last - first + 1) << "trial " << trial << " gap in row " << y;
            }
        }
    }
}

// Byte offsets of the first pixel of every span the walk visits.
template <typename Pixel> std::vector<long> RowStarts(uint8_t* buffer, int pitch)
{
    const std::array<FillVertex, 3> corners = {At(0, 0), At(2, 0), At(0, 3)};
    std::vector<long> starts;
    const Pixel* previous = nullptr;
    WalkTriangle<Pixel, kFieldA, 0>(corners.data(), buffer, pitch, [&](Pixel* pixel, const uint32_t*) {
        if (previous == nullptr || pixel != previous + 1)
            starts.push_back(reinterpret_cast<uint8_t*>(pixel) - buffer);
        previous = pixel;
    });
    return starts;
}

TEST(TriangleWalk, RowStrideRoundsPitchDownToWholePixels)
{
    std::vector<uint8_t> buffer(87 * 4);
    EXPECT_EQ(RowStarts<uint32_t>(buffer.data(), 87), (std::vector<long>{0, 84, 168}));
    EXPECT_EQ(RowStarts<uint16_t>(buffer.data(), 87), (std::vector<long>{0, 86, 172}));
}

TEST(TriangleWalk, FieldsStepAcrossEveryPixelOfASpan)
{
    // a rises by 1.0 per column and 2.0 per row from the top-left corner.
    std::array<FillVertex, 3> corners = {At(0, 0), At(8, 0), At(0, 8)};
    corners[0].a = 0;
    corners[1].a = 8 << 16;
    corners[2].a = 16 << 16;
    std::vector<uint32_t> grid(kSize * kSize, 0xDEADBEEF);
    WalkTriangle<uint32_t, kFieldA, 1>(corners.data(), grid.data(), kSize * 4,
                                       [](uint32_t* pixel, const uint32_t* fields) { *pixel = fields[0]; });
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8 - y; ++x)
            EXPECT_EQ(grid[y * kSize + x], uint32_t(x + 2 * y) << 16) << x << "," << y;
    }
}

} // namespace
} // namespace Lume

namespace Lume {
namespace {

TEST(TriangleWalk, SliversWithWrappedGradientsStayWithinTheirColumns)
{
    // Less than 1/32768 px high per pixel of width, yet crossing row 5: the gradients wrap. Nothing
    // may land outside the columns from the smallest x rounded down to the largest rounded up.
    std::mt19937 random(5);
    std::uniform_int_distribution<int32_t> x(0, (kSize - 1) << 16), dy(-3, 3);
    for (int trial = 0; trial < 2000; ++trial) {
        std::array<FillVertex, 3> corners;
        for (FillVertex& v : corners)
            v = FillVertex{x(random), (5 << 16) + dy(random)};
        std::vector<uint32_t> grid(kSize * kSize);
        Cover(grid, corners);
        const int32_t minX = std::min({corners[0].x, corners[1].x, corners[2].x}) >> 16;
        const int32_t maxX = (std::max({corners[0].x, corners[1].x, corners[2].x}) + 0xFFFF) >> 16;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                if (grid[y * kSize + x] != 0) {
                    ASSERT_TRUE(y == 5 && x >= minX && x <= maxX)
                        << "trial " << trial << " at " << x << "," << y;
                }
            }
        }
    }
}

} // namespace
} // namespace Lume
