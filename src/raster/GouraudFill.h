// Untextured fills with a colour and alpha interpolated between the vertices, optionally
// combined with the draw colour, for all four destination formats.
#pragma once

#include <cstdint>

#include "raster/FillSpans.h"
#include "raster/FillTypes.h"
#include "raster/TriangleFillTable.h"

namespace Lume {

// Scales a, r, g, b of the three records in place by the draw colour: c * k / 256 in 16.16,
// truncated. The routines with vertex and draw colour do this once, before they walk.
void ScaleVertexColors(FillVertex* vertices, const FillColor& color);

// Puts the two Gouraud routines of the format into entries 4-7 and 12-15 of its block; with spans
// set, routines that hand whole spans to the span routines of gSpanTable.
void PlaceGouraudFills(FillBlock& block, int formatCode, bool spans);

// Gathers the triangles (a strip's, in order) that the untextured vertex-colour entry of the
// format and flags would fill with one opaque pixel value, and fills them together through the
// span table's flatFillTriangles: the same pixels, but each row of a quad filled once. It takes
// nothing unless that entry holds the span routine the start-up fill put there: a replaced entry
// draws for itself, and the scalar routines stay the reference.
class FlatTriangleBatch {
public:
    FlatTriangleBatch(int formatCode, bool globalColor, bool bilinear, const FillColor& color, void* pixels,
                      int pitch);
    FlatTriangleBatch(const FlatTriangleBatch&) = delete;
    FlatTriangleBatch& operator=(const FlatTriangleBatch&) = delete;
    ~FlatTriangleBatch() { Flush(); }

    // Takes a copy of the triangle when the entry would fill it with one opaque pixel value,
    // filling what it holds first when that is another value or it is full. False, after
    // filling what it holds, leaves the triangle to the caller, to draw after those.
    bool Take(const FillVertex* corners);
    void Flush();

private:
    FlatFillTrianglesFunc mFill = nullptr; // null: takes nothing
    bool (*mOpaquePixel)(const FillVertex* corners, uint32_t& pixel) = nullptr;
    bool mScale = false;
    FillColor mColor;
    void* mPixels = nullptr;
    int mPitch = 0;
    uint32_t mPixel = 0;
    int mCount = 0;
    // Left unset until taken: a batch is made for every strip, most of which it takes nothing of.
    union {
        FillVertex mVertices[3 * kFlatFillTriangles];
    };
};

} // namespace Lume
