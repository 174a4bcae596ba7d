// Cuts a triangle to an inclusive clip rectangle (Sutherland-Hodgman on four axis-aligned
// bounds), interpolating position, texture coordinates and colour at every cut.
#pragma once

#include "graphics/TriVertex.h"

namespace Lume {

// One vertex of a strip: x, y, u, v and a packed 0xAARRGGBB colour.
using StripVertex = TriVertex;

constexpr int kClipListSize = 64;

// Cut vertices of the current ClipTriangle call; they stay valid until the next call on the same
// thread. Sixty-four records always suffice: no bound makes more cuts than it is given vertices.
struct ClipVertexPool {
    StripVertex vertices[kClipListSize];
    int count = 0;
};
extern thread_local ClipVertexPool gClipVertexPool;

// Writes the clipped polygon into out (room for kClipListSize references, ended by null) and
// returns its vertex count, 0 or 3 to 7. A coordinate equal to a bound is inside.
int ClipTriangle(const StripVertex* const triangle[3], const StripVertex** out, float left, float right,
                 float top, float bottom);

// One bound: copies the null-terminated input polygon's part on the inner side into out,
// null-terminated, and returns the number of vertices written.
int ClipPolygonLeft(const StripVertex** out, const StripVertex* const* in, float bound);
int ClipPolygonRight(const StripVertex** out, const StripVertex* const* in, float bound);
int ClipPolygonTop(const StripVertex** out, const StripVertex* const* in, float bound);
int ClipPolygonBottom(const StripVertex** out, const StripVertex* const* in, float bound);

// Fills result with the point where the edge from the outside vertex toward the inside one
// crosses the bound. Always cut from the outside end, so a shared edge cuts identically in
// both triangles.
void CutEdgeAtX(const StripVertex& outside, const StripVertex& inside, StripVertex* result, float bound);
void CutEdgeAtY(const StripVertex& outside, const StripVertex& inside, StripVertex* result, float bound);

} // namespace Lume
