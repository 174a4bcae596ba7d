/*
 * Checks the clipping of a triangle against a rectangle, both as a whole and one bound at a time.
 * The clipper takes and returns null-terminated lists of vertex pointers: corners that survive are
 * passed on by reference, while new vertices on a bound are stored in the shared gClipVertexPool.
 * Tests that call the one-bound step directly therefore set the pool's count to zero first.
 * Expected cuts are computed with the clipper's own edge functions and compared bit for bit,
 * because triangles sharing an edge must get identical vertices there.
 */
#include "raster/ClipTriangle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace Lume {
namespace {

// Clip rectangle 0..9 in both axes.
constexpr float kLeft = 0, kRight = 9, kTop = 0, kBottom = 9;

// Copies the pointers up to the null terminator, not the vertices; a cut among them still lives in
// the pool and may be overwritten once the count is set back.
std::vector<const StripVertex*> List(const StripVertex* const* list)
{
    std::vector<const StripVertex*> result;
    while (*list != nullptr)
        result.push_back(*list++);
    return result;
}

// Stricter than comparing the fields with ==, as it also tells 0.0 from -0.0.
bool SameBits(const StripVertex& a, const StripVertex& b)
{
    return std::memcmp(&a, &b, sizeof(StripVertex)) == 0;
}

// The vertex outside the bound must come first: interpolating from the other end may round
// differently and break the bit comparisons.
StripVertex Cut(const StripVertex& outside, const StripVertex& inside, float bound)
{
    StripVertex result;
    CutEdgeAtX(outside, inside, &result, bound);
    return result;
}

TEST(ClipTriangle, TriangleInsideKeepsItsReferences)
{
    const StripVertex a{1, 1, 0, 0, 1}, b{9, 2, 0, 0, 2}, c{0, 9, 0, 0, 3}; // on bounds counts as inside
    const StripVertex* const triangle[3] = {&a, &b, &c};
    const StripVertex* out[kClipListSize];
    // The returned count leaves out the terminating null.
    ASSERT_EQ(ClipTriangle(triangle, out, kLeft, kRight, kTop, kBottom), 3);
    EXPECT_EQ(List(out), (std::vector<const StripVertex*>{&a, &b, &c}));
    // No cut was needed, so nothing was taken from the pool.
    EXPECT_EQ(gClipVertexPool.count, 0);
}

TEST(ClipTriangle, OneBoundCutsFromTheOutsideVertex)
{
    const StripVertex a{-2, 4, 0, 0, 0}, b{4, 0, 0, 0, 0}, c{4, 8, 0, 0, 0};
    struct Case {
        const char* what;
        StripVertex a, b, c;
        std::vector<int> expected; // -1 cut of (a toward b), -2 (a toward c), -3 (b toward c), -4 (b toward
                                   // a), -5 (c toward a); 0-2 corners
    };
    // With one corner out the triangle becomes a quad; with two out it stays a triangle. In the
    // last case A lies on the bound and counts as inside, so it is kept and both cuts run toward
    // it.
    const Case cases[] = {
        {"A out", a, b, c, {-1, 1, 2, -2}},
        {"A and B out", a, StripVertex{-1, 0, 0, 0, 0}, c, {-3, 2, -2}},
        {"A on the bound, B and C out",
         StripVertex{0, 4, 0, 0, 0},
         StripVertex{-3, 0, 0, 0, 0},
         StripVertex{-3, 8, 0, 0, 0},
         {0, -4, -5}},
    };
    for (const Case& test : cases) {
        gClipVertexPool.count = 0;
        const StripVertex* in[4] = {&test.a, &test.b, &test.c, nullptr};
        const StripVertex* out[kClipListSize];
        const std::vector<const StripVertex*> result = [&] {
            ClipPolygonLeft(out, in, 0);
            return List(out);
        }();
        ASSERT_EQ(result.size(), test.expected.size()) << test.what;
        const StripVertex* corners[3] = {&test.a, &test.b, &test.c};
        for (size_t i = 0; i < result.size(); ++i) {
            const int e = test.expected[i];
            if (e >= 0) {
                // Compares addresses, not values: an inside corner must be passed on, not copied.
                EXPECT_EQ(result[i], corners[e]) << test.what << " vertex " << i;
                continue;
            }
            const StripVertex expected = e == -1   ? Cut(test.a, test.b, 0)
                                         : e == -2 ? Cut(test.a, test.c, 0)
                                         : e == -3 ? Cut(test.b, test.c, 0)
                                         : e == -4 ? Cut(test.b, test.a, 0)
                                                   : Cut(test.c, test.a, 0);
            EXPECT_TRUE(SameBits(*result[i], expected)) << test.what << " vertex " << i;
            EXPECT_NEAR(result[i]->x, 0, 1e-6) << test.what << " vertex " << i;
        }
    }
}

// B and C are 3 outside and A is on the bound, so both cuts go the whole way (3 / 3 = 1) and must
// give A's position, texture coordinates and colour without rounding.
TEST(ClipTriangle, OnABoundEveryCutLandsOnTheVertex)
{
    const StripVertex a{0, 4, 0.25f, 0.5f, 0x11223344}, b{-3, 0, 0, 0, 0}, c{-3, 8, 0, 0, 0};
    const StripVertex* in[4] = {&a, &b, &c, nullptr};
    const StripVertex* out[kClipListSize];
    gClipVertexPool.count = 0;
    ASSERT_EQ(ClipPolygonLeft(out, in, 0), 3);
    for (const StripVertex* v : List(out))
        EXPECT_TRUE(SameBits(*v, a));
}

TEST(ClipTriangle, EnclosingTriangleGivesTheCorners)
{
    // The long side runs along x + y = 50 and the far corner of the rectangle has 9 + 9 = 18, so
    // the rectangle lies wholly inside.
    const StripVertex a{-50, -50, 0, 0, 0}, b{100, -50, 0, 0, 0}, c{-50, 100, 0, 0, 0};
    const StripVertex* const triangle[3] = {&a, &b, &c};
    const StripVertex* out[kClipListSize];
    ASSERT_EQ(ClipTriangle(triangle, out, kLeft, kRight, kTop, kBottom), 4);
    int corners = 0;
    for (const StripVertex* v : List(out)) {
        for (const float x : {kLeft, kRight}) {
            for (const float y : {kTop, kBottom}) {
                // A tolerance is used because a corner can come from cuts made one after another,
                // each of which rounds.
                if (std::fabs(v->x - x) < 1e-4f && std::fabs(v->y - y) < 1e-4f)
                    ++corners;
            }
        }
    }
    EXPECT_EQ(corners, 4);
}

// Neighbouring triangles walk their common edge in opposite directions; cuts differing by even one
// bit could open a gap or overlap between them.
TEST(ClipTriangle, SharedEdgesCutBitIdenticallyInEitherDirection)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> outside(-40, -0.001f), inside(0, 9), any(-40, 40);
    for (int trial = 0; trial < 500; ++trial) {
        const StripVertex a{outside(random), any(random), any(random), any(random), uint32_t(random())};
        const StripVertex b{inside(random), any(random), any(random), any(random), uint32_t(random())};
        const StripVertex c{inside(random), inside(random), 0, 0, 0};
        // (A, B, C) meets the edge as A then B; (B, A, C) as B then A.
        const StripVertex* forward[4] = {&a, &b, &c, nullptr};
        const StripVertex* backward[4] = {&b, &a, &c, nullptr};
        const StripVertex* out[kClipListSize];
        gClipVertexPool.count = 0;
        ClipPolygonLeft(out, forward, 0);
        // Copied by value, because the second clipping reuses the pool slot this pointer refers
        // to.
        const StripVertex first = *out[0];
        gClipVertexPool.count = 0;
        ClipPolygonLeft(out, backward, 0);
        // Starting at A the cut opens the list; starting at B, B itself comes first and the same
        // cut is second.
        ASSERT_TRUE(SameBits(first, *out[1])) << "trial " << trial;
    }
}

TEST(ClipTriangle, CutsInterpolateEveryValueAndTruncateColours)
{
    const StripVertex a{-1, 2, 0.0f, 1.0f, 0x00000000}, b{1, 4, 1.0f, 0.0f, 0xFF0A0B64};
    // The bound lies halfway between x = -1 and x = 1, so the expected values are exact in
    // floating point and can be compared with equality.
    const StripVertex cut = Cut(a, b, 0);
    EXPECT_EQ(cut.x, 0.0f);
    EXPECT_EQ(cut.y, 3.0f);
    EXPECT_EQ(cut.u, 0.5f);
    EXPECT_EQ(cut.v, 0.5f);
    EXPECT_EQ(cut.color, 0x7F050532u); // 127.5, 5, 5.5 and 50 truncated
    StripVertex vertical;
    // From y = -3 to 1 the bound at 0 is three quarters along: x = 2 + 4 * 0.75 = 5, and alpha
    // falls from 255 to a quarter of that.
    CutEdgeAtY(StripVertex{2, -3, 0, 0, 0xFF000000}, StripVertex{6, 1, 0, 0, 0x00000000}, &vertical, 0);
    EXPECT_EQ(vertical.x, 5.0f);
    EXPECT_EQ(vertical.color, 0x3F000000u); // 63.75 truncated
}

TEST(ClipTriangle, TriangleOutsideAnyBoundGivesNothing)
{
    // All three corners lie beyond the right bound of 9, so the count must be zero.
    const StripVertex a{10, 1, 0, 0, 0}, b{20, 1, 0, 0, 0}, c{15, 5, 0, 0, 0};
    const StripVertex* const triangle[3] = {&a, &b, &c};
    const StripVertex* out[kClipListSize];
    EXPECT_EQ(ClipTriangle(triangle, out, kLeft, kRight, kTop, kBottom), 0);
}

} // namespace
} // namespace Lume
