/*
 * Clips a triangle in four passes, left, right, top and bottom, each reading the null-terminated
 * list the pass before it wrote. The lists hold pointers: a kept vertex is still the caller's own,
 * a cut one is a record in the thread's pool. ClipTriangle empties that pool as it starts, while
 * the single-bound functions go on taking records from it.
 */
#include "raster/ClipTriangle.h"

#include <cstdint>

#include "raster/FixedPoint.h"

namespace Lume {

thread_local ClipVertexPool gClipVertexPool;

namespace {

// Cut arithmetic: t rounded to float, then every value interpolated in double with that t.
void Cut(const StripVertex& a, const StripVertex& b, StripVertex* result, double aw, double bw, float bound)
{
    // ClipPolygon cuts only edges whose ends lie on different sides, so the divisor is not zero:
    // from -10 to 30 with the bound at 0, t is 10 / 40 = 0.25.
    const float t = static_cast<float>((double{bound} - aw) / (bw - aw));
    const auto lerp = [t](float from, float to) {
        return static_cast<float>((double{to} - double{from}) * double{t} + double{from});
    };
    // Neither coordinate is set to the bound itself, so the rounding of t may leave the cut a hair
    // off it.
    result->x = lerp(a.x, b.x);
    result->y = lerp(a.y, b.y);
    result->u = lerp(a.u, b.u);
    result->v = lerp(a.v, b.v);
    uint32_t color = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        // Signed, since a channel may fall along the edge: 200 to 100 at t = 0.25 gives 175.
        const int from = static_cast<int>((a.color >> shift) & 0xFF);
        const int to = static_cast<int>((b.color >> shift) & 0xFF);
        const int32_t channel = Fixed::ToInt32(double(to - from) * double{t} + double(from));
        color |= (static_cast<uint32_t>(channel) & 0xFF) << shift;
    }
    result->color = color;
}

enum class Side { kLeft, kRight, kTop, kBottom };

template <Side kSide> bool IsOutside(const StripVertex& v, float bound)
{
    // NaN fails every test and so counts as inside.
    if constexpr (kSide == Side::kLeft)
        return v.x < bound;
    if constexpr (kSide == Side::kRight)
        return v.x > bound;
    if constexpr (kSide == Side::kTop)
        return v.y < bound;
    return v.y > bound;
}

template <Side kSide>
const StripVertex* CutToward(const StripVertex& outside, const StripVertex& inside, float bound)
{
    StripVertex* cut = &gClipVertexPool.vertices[gClipVertexPool.count++];
    if constexpr (kSide == Side::kLeft || kSide == Side::kRight) {
        CutEdgeAtX(outside, inside, cut, bound);
    } else {
        CutEdgeAtY(outside, inside, cut, bound);
    }
    return cut;
}

template <Side kSide> int ClipPolygon(const StripVertex** out, const StripVertex* const* in, float bound)
{
    int inCount = 0;
    while (in[inCount] != nullptr)
        ++inCount;
    int outCount = 0;
    // Each turn emits its edge's start and any cut, leaving the end to the next turn. With A
    // outside and B and C inside, the list becomes cut, B, C, cut.
    for (int i = 0; i < inCount; ++i) {
        const StripVertex& s = *in[i];
        const StripVertex& p = *in[i + 1 < inCount ? i + 1 : 0];
        const bool sOutside = IsOutside<kSide>(s, bound);
        const bool pOutside = IsOutside<kSide>(p, bound);
        if (!sOutside)
            out[outCount++] = &s;
        if (sOutside && !pOutside)
            out[outCount++] = CutToward<kSide>(s, p, bound);
        if (!sOutside && pOutside)
            out[outCount++] = CutToward<kSide>(p, s, bound);
    }
    out[outCount] = nullptr;
    return outCount;
}

} // namespace

void CutEdgeAtX(const StripVertex& outside, const StripVertex& inside, StripVertex* result, float bound)
{
    Cut(outside, inside, result, outside.x, inside.x, bound);
}

void CutEdgeAtY(const StripVertex& outside, const StripVertex& inside, StripVertex* result, float bound)
{
    Cut(outside, inside, result, outside.y, inside.y, bound);
}

int ClipPolygonLeft(const StripVertex** out, const StripVertex* const* in, float bound)
{
    return ClipPolygon<Side::kLeft>(out, in, bound);
}
int ClipPolygonRight(const StripVertex** out, const StripVertex* const* in, float bound)
{
    return ClipPolygon<Side::kRight>(out, in, bound);
}
int ClipPolygonTop(const StripVertex** out, const StripVertex* const* in, float bound)
{
    return ClipPolygon<Side::kTop>(out, in, bound);
}
int ClipPolygonBottom(const StripVertex** out, const StripVertex* const* in, float bound)
{
    return ClipPolygon<Side::kBottom>(out, in, bound);
}

int ClipTriangle(const StripVertex* const triangle[3], const StripVertex** out, float left, float right,
                 float top, float bottom)
{
    gClipVertexPool.count = 0;
    const StripVertex* input[4] = {triangle[0], triangle[1], triangle[2], nullptr};
    // The passes alternate between this list and out, as none may overwrite the list it reads; the
    // fourth ends in out.
    const StripVertex* between[kClipListSize];
    // After an early 0, out may be unwritten or hold an intermediate list, so only the count
    // tells.
    if (ClipPolygonLeft(between, input, left) < 3)
        return 0;
    if (ClipPolygonRight(out, between, right) < 3)
        return 0;
    if (ClipPolygonTop(between, out, top) < 3)
        return 0;
    // This needs no test for fewer than three: even a lone inside vertex gains a cut on either
    // side.
    return ClipPolygonBottom(out, between, bottom);
}

} // namespace Lume
