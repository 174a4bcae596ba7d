/*
 * Turns blits, stretches, turns, triangles, lines and fills into vertex lists for the render
 * device. Each member drawing call first has PrepareScene succeed, then sets blend and texture,
 * and hands its vertices to the device. Image calls get their texture set and filter through
 * BeginImageDraw; a picture held in several textures is walked piece by piece, and the untextured
 * calls select texture 0 instead. Geometry that crosses a clip rectangle or a piece's edge goes
 * through the polygon clipper, which alternates between two vertex lists. Device errors are passed
 * to CheckD3DError and do not stop the drawing.
 */
#include "graphics/D3DInterface.h"

#include "graphics/Image.h"
#include "graphics/MemoryImage.h"

#include <algorithm>
#include <cmath>

namespace Lume {

using Platform::DeviceHandle;
using Platform::PrimitiveType;

// ---- Vertex lists and clipping -------------------------------------------------

VertexList::VertexList(const VertexList& other)
{
    *this = other;
}

// Rebuilds the list through Append, so a copy's capacity grows from 100 again and need not match a
// capacity the source grew to earlier.
VertexList& VertexList::operator=(const VertexList& other)
{
    // Without this check a self-assignment would set mSize to 0 first and then copy nothing.
    if (this == &other)
        return *this;
    mSize = 0;
    // An empty mHeap makes Data() answer the inline array again, which is why the capacity goes
    // back to 100 with it.
    mHeap.clear();
    mCapacity = 100;
    for (int i = 0; i < other.mSize; ++i)
        Append(other[i]);
    return *this;
}

void VertexList::Append(const D3DVertex& vertex)
{
    // The capacity doubles, from 100 to 200 to 400. The vertices must be copied before the swap:
    // from then on mHeap is not empty and Data() no longer points at the old storage.
    if (mSize == mCapacity) {
        const int capacity = mCapacity * 2;
        std::vector<D3DVertex> grown(static_cast<size_t>(capacity));
        std::copy(Data(), Data() + mSize, grown.begin());
        mHeap.swap(grown);
        mCapacity = capacity;
    }
    Data()[mSize++] = vertex;
}

namespace {

// Any coord outside the first four cases reads v, so Coord_V has no case of its own.
float CoordOf(const D3DVertex& vertex, int coord)
{
    switch (coord) {
    case Coord_X:
        return vertex.x;
    case Coord_Y:
        return vertex.y;
    case Coord_Z:
        return vertex.z;
    case Coord_U:
        return vertex.u;
    default:
        return vertex.v;
    }
}

// Walks the polygon's edges in order and writes what lies inside to out. The two lists must be
// different objects, since out is emptied before in is read. The vertices have to follow the
// outline, because each neighbouring pair is taken as an edge.
template <typename Inside>
void ClipPass(const VertexList& in, VertexList& out, int coord, float bound, Inside inside)
{
    out.Clear();
    const int count = in.Size();
    if (count < 2)
        return;
    // Starting from the last vertex makes the closing edge, from last to first, the first one
    // tested.
    const D3DVertex* previous = &in[count - 1];
    for (int i = 0; i < count; ++i) {
        const D3DVertex& current = in[i];
        const float p = CoordOf(*previous, coord);
        const float c = CoordOf(current, coord);
        const bool previousInside = inside(p);
        const bool currentInside = inside(c);
        // The two ends lie on different sides of the bound, so c - p is not zero. With p = 2, c =
        // 10 and bound = 4, t is 2 / 8 = 0.25. The crossing point goes in before the current
        // vertex, which keeps the outline's order.
        if (previousInside != currentInside)
            out.Append(LerpVertex(*previous, current, (bound - p) / (c - p)));
        if (currentInside)
            out.Append(current);
        previous = &current;
    }
}

} // namespace

void ClipPolygonLow(const VertexList& in, VertexList& out, int coord, float bound)
{
    ClipPass(in, out, coord, bound, [bound](float value) { return value >= bound; });
}

// A vertex exactly on the bound counts as outside here, yet the shape keeps its edge: the crossing
// to an inside neighbour is computed at that same spot. A polygon lying wholly on the bound comes
// out empty.
void ClipPolygonHigh(const VertexList& in, VertexList& out, int coord, float bound)
{
    ClipPass(in, out, coord, bound, [bound](float value) { return value < bound; });
}

// Only x, y, u, v and diffuse are interpolated; z, rhw and specular are taken from p unchanged.
D3DVertex LerpVertex(const D3DVertex& p, const D3DVertex& c, float t)
{
    D3DVertex result = p;
    result.x = p.x + t * (c.x - p.x);
    result.y = p.y + t * (c.y - p.y);
    result.u = p.u + t * (c.u - p.u);
    result.v = p.v + t * (c.v - p.v);
    // Equal colours skip the channel arithmetic and stay exact. Otherwise each byte moves by
    // itself: from 255 to 0 at t = 0.25 gives 191.25, stored as 191.
    if (p.diffuse != c.diffuse) {
        uint32_t color = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const int from = int((p.diffuse >> shift) & 0xFF);
            const int to = int((c.diffuse >> shift) & 0xFF);
            const int channel = int(float(from) + t * float(to - from));
            color |= uint32_t(channel & 0xFF) << shift;
        }
        result.diffuse = color;
    }
    return result;
}

void ClipTexCoords(VertexList& list)
{
    // Four passes, an even number, so the result ends up back in list. It may have fewer than
    // three vertices or none, which the caller has to check before drawing.
    VertexList other;
    ClipPolygonLow(list, other, Coord_U, 0.0f);
    ClipPolygonLow(other, list, Coord_V, 0.0f);
    ClipPolygonHigh(list, other, Coord_U, 1.0f);
    ClipPolygonHigh(other, list, Coord_V, 1.0f);
}

// ---- Common steps ------------------------------------------------------------------

uint32_t D3DInterface::PackColor(const Color& color)
{
    // The layout is 0xAARRGGBB: alpha 128, red 255, green 0, blue 16 gives 0x80FF0010. The
    // channels are not masked, so each must be within 0..255 or it spills into its neighbours.
    return (uint32_t(color.mAlpha) << 24) | (uint32_t(color.mRed) << 16) | (uint32_t(color.mGreen) << 8) |
           uint32_t(color.mBlue);
}

// In both modes the source is scaled by its alpha; only the share of the target that remains
// differs. Every mode other than 0 adds to the target in full.
void D3DInterface::SetBlendMode(int drawMode)
{
    mDevice->SetBlend(Platform::BlendFactor::SrcAlpha,
                      drawMode == 0 ? Platform::BlendFactor::InvSrcAlpha : Platform::BlendFactor::One);
}

void D3DInterface::SetLinearFilter(bool linear)
{
    // mLinearFilter stands for the device's present setting, so the device is told only of
    // changes. Code that sets the filter on the device directly has to keep this field in step.
    if (mLinearFilter == linear)
        return;
    CheckD3DError(mDevice->SetLinearFilter(linear),
                  linear ? "SetTextureStageState LINEAR" : "SetTextureStageState Point");
    mLinearFilter = linear;
}

void D3DInterface::SetTextureChecked(DeviceHandle texture, const char* text)
{
    CheckD3DError(mDevice->SetTexture(texture), text);
}

// Converts to the device's smaller vertex, which takes position, diffuse colour and texture
// coordinates; z, rhw and specular are dropped. count is in vertices, not primitives. Up to 64
// vertices are converted on the stack, and longer lists use a heap buffer.
void D3DInterface::DrawPrimitive(PrimitiveType type, const D3DVertex* vertices, int count, const char* text)
{
    Platform::DeviceVertex converted[64];
    std::vector<Platform::DeviceVertex> large;
    Platform::DeviceVertex* out = converted;
    if (count > 64) {
        large.resize(size_t(count));
        out = large.data();
    }
    for (int i = 0; i < count; ++i)
        out[i] = Platform::DeviceVertex{vertices[i].x, vertices[i].y, vertices[i].diffuse, vertices[i].u,
                                        vertices[i].v};
    CheckD3DError(mDevice->Draw(type, out, count), text);
}

// The scene comes first, then the image's textures, and only then the blend and filter state, so a
// failed step leaves that state untouched. The set returned still belongs to the image's
// mTextureData; callers must not delete it.
ImageTextureSet* D3DInterface::BeginImageDraw(Image* image, int drawMode, bool linearFilter)
{
    if (!PrepareScene())
        return nullptr;
    // A null image, or one that is not a MemoryImage, gives null here and nothing is drawn.
    auto* memoryImage = dynamic_cast<MemoryImage*>(image);
    if (!memoryImage || !CreateImageTexture(memoryImage))
        return nullptr;
    SetBlendMode(drawMode);
    SetLinearFilter(linearFilter);
    return memoryImage->mTextureData.get();
}

namespace {

D3DVertex MakeVertex(float x, float y, uint32_t color, float u = 0.0f, float v = 0.0f)
{
    D3DVertex vertex;
    vertex.x = x;
    vertex.y = y;
    vertex.diffuse = color;
    vertex.u = u;
    vertex.v = v;
    return vertex;
}

} // namespace

// ---- Image blits ----------------------------------------------------------------------

void D3DInterface::Blt(Image* image, float x, float y, const TRect<float>& srcRect, const Color& color,
                       int drawMode, bool linearFilter)
{
    ImageTextureSet* set = BeginImageDraw(image, drawMode, linearFilter);
    if (!set)
        return;
    // The source is cut to whole texels, and the right edge is counted from the cut left edge: mX
    // = 3.7 with mWidth = 10.5 gives left 3 and right 13.
    const int left = int(srcRect.mX);
    const int top = int(srcRect.mY);
    const int right = int(float(left) + srcRect.mWidth);
    const int bottom = int(float(top) + srcRect.mHeight);
    if (left >= right || top >= bottom)
        return;
    const uint32_t packed = PackColor(color);
    float destY = y;
    for (int sourceY = top; sourceY < bottom;) {
        float destX = x;
        int lastHeight = 0;
        for (int sourceX = left; sourceX < right;) {
            // w and h go in as what is left of the source and come back as what this piece
            // supplies. If 64 of 100 texels come back, the next round starts at 64 and asks for
            // 36.
            int w = right - sourceX;
            int h = bottom - sourceY;
            PieceCoords coords;
            const DeviceHandle texture = set->GetPieceAt(sourceX, sourceY, w, h, coords);
            // A piece without extent would leave sourceX or sourceY where it is and the loops
            // would not end, so the whole blit stops here.
            if (texture == 0 || w <= 0 || h <= 0)
                return;
            // The half pixel puts the quad's edges between pixel centres, so that at whole
            // positions a pixel reads the middle of its texel and not the border between two.
            const auto quad = Platform::UprightQuad(destX - 0.5f, destY - 0.5f, float(w), float(h), packed,
                                                    coords.left, coords.top, coords.right, coords.bottom);
            SetTextureChecked(texture, "SetTexture gTexture");
            CheckD3DError(mDevice->Draw(PrimitiveType::TriangleStrip, quad.data(), 4), "DrawPrimitive (Tri) 1");
            sourceX += w;
            destX += float(w);
            lastHeight = h;
        }
        // The row advances by the height of its last piece, which relies on the pieces of one row
        // all giving the same height.
        sourceY += lastHeight;
        destY += float(lastHeight);
    }
}

// Cuts the source into texture pieces, lays each out in unscaled local coordinates, sends its
// corners through the matrix and then moves them by (x, y). With center the local origin is the
// middle of the source, otherwise its top left corner. The caller must already have set blend and
// filter.
void D3DInterface::TransformedPieces(ImageTextureSet& set, const TRect<float>* clipRect, uint32_t color,
                                     const TRect<float>& srcRect, const LumeMatrix3& matrix, float x, float y,
                                     bool center, const DeviceSampleMap& sampling)
{
    // Written as a negated test so that a NaN extent is turned away along with zero and negative
    // ones.
    if (!(srcRect.mWidth > 0 && srcRect.mHeight > 0))
        return;
    const float startX = center ? -srcRect.mWidth / 2 : 0.0f;
    const float startY = center ? -srcRect.mHeight / 2 : 0.0f;
    // Placement by the top left corner needs the same half-pixel shift as Blt; centred placement
    // is used as given.
    const float shift = center ? 0.0f : 0.5f;
    LumeTransform2D transform(false);
    transform = matrix;
    const float right = srcRect.mX + srcRect.mWidth;
    const float bottom = srcRect.mY + srcRect.mHeight;
    float destY = startY;
    for (float sourceY = srcRect.mY; sourceY < bottom;) {
        float destX = startX;
        float lastHeight = 0.0f;
        for (float sourceX = srcRect.mX; sourceX < right;) {
            float w = right - sourceX;
            float h = bottom - sourceY;
            PieceCoords coords;
            const DeviceHandle texture = set.GetPieceAtF(sourceX, sourceY, w, h, coords);
            if (texture == 0 || !(w > 0) || !(h > 0))
                return;
            // The corners are in strip order: top left, bottom left, top right, bottom right. The
            // texture coordinates in us and vs follow the same order.
            const LumeVector2 corners[4] = {
                transform.TransformPoint(LumeVector2(destX, destY)),
                transform.TransformPoint(LumeVector2(destX, destY + h)),
                transform.TransformPoint(LumeVector2(destX + w, destY)),
                transform.TransformPoint(LumeVector2(destX + w, destY + h)),
            };
            D3DVertex quad[4];
            // The texture coordinates of the piece's edges where the source is read there.
            const auto sampled = [](const DeviceSampleAxis& axis, float origin, float from, float extent, float near,
                                    float far, float at) {
                // read is the source position to be sampled at this edge, and the next line turns
                // it into the piece's own texture range. With the identity map it equals at, so
                // the edges get exactly near and far; another map may reach slightly beyond them.
                const float read = origin + axis.offset + (at - origin) * axis.scale;
                return near + (read - from) / extent * (far - near);
            };
            // The inner right and bottom are texture coordinates and hide the source bounds of the
            // same names; the loop conditions still use the outer ones.
            const float left = sampled(sampling.x, srcRect.mX, sourceX, w, coords.left, coords.right, sourceX);
            const float right =
                sampled(sampling.x, srcRect.mX, sourceX, w, coords.left, coords.right, sourceX + w);
            const float top = sampled(sampling.y, srcRect.mY, sourceY, h, coords.top, coords.bottom, sourceY);
            const float bottom =
                sampled(sampling.y, srcRect.mY, sourceY, h, coords.top, coords.bottom, sourceY + h);
            const float us[4] = {left, left, right, right};
            const float vs[4] = {top, bottom, top, bottom};
            bool outside = false;
            for (int i = 0; i < 4; ++i) {
                quad[i] = MakeVertex(corners[i].x + x - shift, corners[i].y + y - shift, color, us[i], vs[i]);
                // A corner exactly on the clip edge still counts as inside, so a piece that fits
                // the rectangle exactly avoids the clipper. Without a clip rectangle outside stays
                // false, which keeps the dereference of clipRect below valid.
                if (clipRect && (quad[i].x < clipRect->mX || quad[i].x > clipRect->mX + clipRect->mWidth ||
                                 quad[i].y < clipRect->mY || quad[i].y > clipRect->mY + clipRect->mHeight))
                    outside = true;
            }
            SetTextureChecked(texture, "SetTexture gTexture");
            if (outside) {
                VertexList polygon;
                // The clipper needs the corners around the outline, so the last two of the strip
                // change places. In strip order the edges would cross in the middle.
                polygon.Append(quad[0]);
                polygon.Append(quad[1]);
                polygon.Append(quad[3]);
                polygon.Append(quad[2]);
                D3DDrawPolyClipped(*clipRect, polygon);
            } else {
                DrawPrimitive(PrimitiveType::TriangleStrip, quad, 4, "DrawPrimitive (Tri) 3");
            }
            // The local position moves by the source width, not by the width on screen, because
            // any scaling is in the matrix.
            sourceX += w;
            destX += w;
            lastHeight = h;
        }
        sourceY += lastHeight;
        destY += lastHeight;
    }
}

void D3DInterface::BltTransformed(Image* image, const TRect<float>* clipRect, const Color& color, int drawMode,
                                  const TRect<float>& srcRect, const LumeMatrix3& matrix, bool linearFilter,
                                  float x, float y, bool center, const DeviceSampleMap& sampling)
{
    ImageTextureSet* set = BeginImageDraw(image, drawMode, linearFilter);
    if (!set)
        return;
    TransformedPieces(*set, clipRect, PackColor(color), srcRect, matrix, x, y, center, sampling);
}

void D3DInterface::BltTransformed(Image* image, float x, float y, const LumeMatrix3& matrix,
                                  const TRect<float>& clipRect, const Color& color, int drawMode,
                                  const TRect<float>& srcRect, bool blend)
{
    BltTransformed(image, &clipRect, color, drawMode, srcRect, matrix, blend, x, y, true);
}

void D3DInterface::BltClipF(Image* image, float x, float y, const TRect<float>& srcRect,
                            const TRect<float>& clipRect, const Color& color, int drawMode)
{
    // The position is carried by the matrix, so the x and y passed on are zero. The filter is on,
    // which lets fractional positions blend neighbouring texels.
    LumeTransform2D matrix;
    matrix.Translate(x, y);
    BltTransformed(image, &clipRect, color, drawMode, srcRect, matrix, true, 0.0f, 0.0f, false);
}

void D3DInterface::BltMirror(Image* image, float x, float y, const TRect<float>& srcRect, const Color& color,
                             int drawMode, bool linearFilter)
{
    LumeTransform2D matrix;
    // Moving left by the width before the flip keeps the mirrored picture in the same rectangle.
    // With a width of 10, local 0 goes to -10, then 10, and local 10 goes to 0.
    matrix.Translate(-srcRect.mWidth, 0.0f);
    matrix.Scale(-1.0f, 1.0f);
    matrix.Translate(x, y);
    BltTransformed(image, nullptr, color, drawMode, srcRect, matrix, linearFilter, 0.0f, 0.0f, false);
}

void D3DInterface::StretchBlt(Image* image, const TRect<float>& destRect, const TRect<float>& srcRect,
                              const TRect<float>& clipRect, const Color& color, int drawMode, bool fastStretch,
                              bool mirror, bool wholeSteps)
{
    // A source without extent makes these scales infinite or NaN, but TransformedPieces returns
    // before it uses the matrix.
    const float sx = destRect.mWidth / srcRect.mWidth;
    const float sy = destRect.mHeight / srcRect.mHeight;
    LumeTransform2D matrix;
    // The shift is in source units, so it has to come before the scale. With width 10 and sx = 2,
    // local 0 goes to -10 and then 20, while local 10 goes to 0.
    if (mirror) {
        matrix.Translate(-srcRect.mWidth, 0.0f);
        matrix.Scale(-sx, sy);
    } else {
        matrix.Scale(sx, sy);
    }
    matrix.Translate(destRect.mX, destRect.mY);
    // wholeSteps has an effect only together with fastStretch; a filtered stretch ignores it.
    const auto axis = [&](float source, float dest) {
        return fastStretch && wholeSteps ? WholeStepSampleAxis(source, dest)
                                         : StretchSampleAxis(source, dest, fastStretch);
    };
    const DeviceSampleMap sampling{axis(srcRect.mWidth, destRect.mWidth), axis(srcRect.mHeight, destRect.mHeight)};
    BltTransformed(image, &clipRect, color, drawMode, srcRect, matrix, !fastStretch, 0.0f, 0.0f, false,
                   sampling);
}

DeviceSampleAxis D3DInterface::StretchSampleAxis(float source, float dest, bool fastStretch)
{
    if (!(source > 0.0f) || !(dest > 0.0f))
        return {};
    // The device reads at each pixel's centre, half a pixel past its leading edge; the
    // software stretch steps from edge to edge by a 16.16 step cut short, which decides
    // the texel where a step lands on a texel's edge.
    if (fastStretch) {
        // The two values make pixel k read at k * step exactly. From 100 to 300 texels the step is
        // 21845 / 65536, so pixel 3 reads at 65535 / 65536 and still shows texel 0, where an exact
        // third would give texel 1.
        const double step = std::floor(double(source) * 65536.0 / double(dest)) / 65536.0;
        return {float(-0.5 * step), float(step * double(dest) / double(source))};
    }
    // Besides reductions, this turns away extents below 2, for which dest - 1 could be zero or
    // very small.
    if (dest <= source || dest < 2.0f)
        return {};
    // Pixel k reads source position k * step between texel centres (a texel's centre lies
    // half a texel into it).
    const float step = (source - 1.0f) / (dest - 1.0f);
    // For source 2 and dest 3 the step is 0.5, the offset 0.25 and the scale 0.75. The three
    // pixels then read at 0.5, 1.0 and 1.5: the first and last texel centres, with an even blend
    // between them.
    return {0.5f - 0.5f * step, dest * step / source};
}

// colorAlpha must be within 0..255, as it is converted to unsigned; BltRotated clamps it first. It
// is not used when scaledByColor is false.
int D3DInterface::TurnCoverage(int colorAlpha, bool scaledByColor)
{
    // The mean over a grid of sample fractions of the software turn's coverage sum: each
    // texel's 16-bit weight times its alpha, cut to 8 bits, and where the colour's alpha
    // scales the coverage (tinted normal drawing) cut again.
    constexpr int kSteps = 16;
    int64_t sum = 0;
    for (int i = 0; i < kSteps; ++i)
        for (int j = 0; j < kSteps; ++j) {
            // The fraction is the middle of one of 16 equal steps, made odd. It stays between 2049
            // and 63489, so the products of two such factors fit in 32 bits.
            const uint32_t fu = (uint32_t((2 * i + 1) * 0x10000 / (2 * kSteps)) & 0xFFFE) + 1;
            const uint32_t fv = (uint32_t((2 * j + 1) * 0x10000 / (2 * kSteps)) & 0xFFFE) + 1;
            const uint32_t weights[4] = {((0x10000 - fu) * (0x10000 - fv)) >> 16, (fu * (0x10000 - fv)) >> 16,
                                         ((0x10000 - fu) * fv) >> 16, (fu * fv) >> 16};
            for (const uint32_t weight : weights) {
                // The cuts are where the coverage gets lost: four equal weights of 16384 give 63
                // each, 252 in all instead of 255. With a colour alpha of 255 the second cut
                // lowers each to 62, for a sum of 248.
                uint32_t covered = (weight * 255) >> 16;
                if (scaledByColor)
                    covered = (covered * uint32_t(colorAlpha)) >> 8;
                sum += covered;
            }
        }
    // Adding half the number of samples rounds the mean to nearest.
    return int((sum + kSteps * kSteps / 2) / (kSteps * kSteps));
}

D3DInterface::TurnSpan D3DInterface::TurnSpanAlong(int64_t step, float extent, bool isV)
{
    // The software turn walks each row with this 16.16 step along the axis and draws the
    // pixels whose 2 x 2 footprint it takes to lie inside the source; it cuts the row
    // short by where the walk enters and leaves (RotatedSampling's LimitAxis).
    // A bound the walk stops short of lies a little inside, one it reaches a little outside,
    // so that pixels whose centres fall on it go as the software decides.
    constexpr float kMargin = 1.0f / 4096;
    const float taken = float(step < 0 ? -step : step) / 65536.0f;
    // An unturned picture has step 65536 across, so taken is 1 and an extent of 64 gives a span
    // from just above 0 to just above 62.5. For very small extents last can fall below first.
    if (step >= 1)
        return {1.0f - taken + kMargin, extent - 1.5f + kMargin};
    // Walking backwards is the one case in which the two axes differ: v may start half a texel
    // earlier than u.
    if (step <= -1)
        return {(isV ? 0.0f : 0.5f) - kMargin, extent - 2.5f + taken - kMargin};
    return {-kMargin, extent - 1.0f - kMargin};
}

// With source 3 and dest 6, pixel 1 reads at 3.5 / 6, in texel 0, and pixel 2 at 6.5 / 6, in texel
// 1. The scale stays 1, since only the starting point has to move.
DeviceSampleAxis D3DInterface::WholeStepSampleAxis(float source, float dest)
{
    if (!(source > 0.0f) || !(dest > 0.0f))
        return {};
    // Pixel k reads texel floor(k * source / dest): the device reads (k * source + 1/2) / dest,
    // half a dest pixel's share past that texel's start, where no rounding moves it out.
    return {(0.5f - 0.5f * source) / dest, 1.0f};
}

void D3DInterface::BltRotated(Image* image, float x, float y, const TRect<float>& srcRect,
                              const TRect<float>& clipRect, const Color& color, int drawMode, double angle,
                              float centerX, float centerY)
{
    // The turn is about the centre of the pivot's texel, where the software turn puts it.
    // It covers the part of the picture whose pixels the software turn draws.
    const float pivotX = centerX + 0.5f;
    const float pivotY = centerY + 0.5f;
    // The conversion cuts toward zero, so the tiny cosine left over at a quarter turn becomes step
    // 0 and takes the branch for an axis the walk does not move along.
    const TurnSpan across = TurnSpanAlong(int64_t(std::cos(angle) * 65536.0), srcRect.mWidth, false);
    const TurnSpan down = TurnSpanAlong(int64_t(std::sin(angle) * 65536.0), srcRect.mHeight, true);
    // The spans count from texel centres while rectangles count from texel edges, hence the added
    // half. A source too small for the span gives an extent of zero or less, and TransformedPieces
    // then draws nothing.
    const TRect<float> inner(srcRect.mX + across.first + 0.5f, srcRect.mY + down.first + 0.5f,
                             across.last - across.first, down.last - down.first);
    LumeTransform2D matrix;
    // Local coordinates start at the corner of inner, not of srcRect, so the difference is added
    // to bring the pivot to the origin. The rotation must come between the two moves, or the
    // picture would turn about another point.
    matrix.Translate(inner.mX - srcRect.mX - pivotX, inner.mY - srcRect.mY - pivotY);
    matrix.RotateRadians(float(angle));
    matrix.Translate(x + pivotX, y + pivotY);
    // The software turn covers an opaque footprint a little short of whole (TurnCoverage):
    // it takes that share of the texels' colour and leaves the rest of the pixel's own,
    // and so does the device, by the colour's alpha.
    const int alpha = std::clamp(color.mAlpha, 0, 255);
    const bool tinted = drawMode != DrawMode_Additive && !(color == Color::White);
    // A tinted turn has the alpha worked into its coverage already; otherwise it is applied
    // afterwards, so 253 at alpha 128 gives 126.
    const int coverage = tinted ? TurnCoverage(alpha, true) : TurnCoverage(255, false) * alpha / 255;
    // Coverage is counted of 256 and alpha of 255: a coverage of 253 becomes alpha 252.
    const Color shaded(color.mRed, color.mGreen, color.mBlue, coverage * 255 / 256);
    BltTransformed(image, &clipRect, shaded, drawMode, inner, matrix, true, 0.0f, 0.0f, false);
}

// ---- Triangles ------------------------------------------------------------------------

void D3DInterface::DrawTrianglesTex(const TriVertex (*triangles)[3], int numTriangles, const Color& color,
                                    int drawMode, Image* image, float offsetX, float offsetY, bool linearFilter)
{
    ImageTextureSet* set = BeginImageDraw(image, drawMode, linearFilter);
    if (!set || numTriangles <= 0)
        return;
    const uint32_t packed = PackColor(color);
    // A vertex colour of 0 stands for the draw colour, so a vertex cannot ask for transparent
    // black. The coverage factors turn picture coordinates into texture coordinates, or into a
    // count of pieces when the set has several.
    auto vertexOf = [&](const TriVertex& t, float coverageU, float coverageV) {
        return MakeVertex(t.x + offsetX, t.y + offsetY, t.color != 0 ? t.color : packed, t.u * coverageU,
                          t.v * coverageV);
    };

    if (set->mCoverageU <= 1.0f && set->mCoverageV <= 1.0f) {
        SetTextureChecked(set->GetPiece(0), "SetTexture gTexture");
        std::vector<D3DVertex> batch;
        batch.reserve(300);
        for (int i = 0; i < numTriangles; ++i) {
            for (int corner = 0; corner < 3; ++corner)
                batch.push_back(vertexOf(triangles[i][corner], set->mCoverageU, set->mCoverageV));
            // 300 is a multiple of 3, so the size hits it exactly at the end of a triangle. The
            // second condition sends out the shorter last batch.
            if (batch.size() == 300 || i == numTriangles - 1) {
                DrawPrimitive(PrimitiveType::TriangleList, batch.data(), int(batch.size()),
                              "DrawPrimitive (TriList)");
                batch.clear();
            }
        }
        return;
    }

    // With several pieces each triangle is cut along the piece borders. At a coverage of 2.5, u =
    // 0.5 becomes 1.25, which lies a quarter into column 1. Parts outside the picture are dropped,
    // not repeated.
    for (int i = 0; i < numTriangles; ++i) {
        D3DVertex corners[3];
        float minU = 1e30f, maxU = -1e30f, minV = 1e30f, maxV = -1e30f;
        for (int corner = 0; corner < 3; ++corner) {
            corners[corner] = vertexOf(triangles[i][corner], set->mCoverageU, set->mCoverageV);
            minU = std::min(minU, corners[corner].u);
            maxU = std::max(maxU, corners[corner].u);
            minV = std::min(minV, corners[corner].v);
            maxV = std::max(maxV, corners[corner].v);
        }
        const int firstColumn = std::max(int(std::floor(minU)), 0);
        // A triangle that ends exactly on a border does not touch the next piece: maxU = 2.0 gives
        // column 1 as the last.
        const int lastColumn = std::min(int(std::ceil(maxU)) - 1, set->mColumns - 1);
        const int firstRow = std::max(int(std::floor(minV)), 0);
        const int lastRow = std::min(int(std::ceil(maxV)) - 1, set->mRows - 1);
        for (int row = firstRow; row <= lastRow; ++row) {
            for (int column = firstColumn; column <= lastColumn; ++column) {
                const TexturePiece& piece = set->mPieces[size_t(row * set->mColumns + column)];
                VertexList list;
                // The loop variable is a copy, so corners keeps its set-wide coordinates for the
                // other pieces.
                for (D3DVertex vertex : corners) {
                    vertex.u -= float(column);
                    vertex.v -= float(row);
                    // Coordinates are counted in full-size pieces, but the last row and column may
                    // have textures of another size. With mPieceHeight 256 and a last piece 64
                    // high, v = 0.125 is 32 texels down and becomes 0.5.
                    if (row == set->mRows - 1)
                        vertex.v *= float(set->mPieceHeight) / float(piece.height);
                    if (column == set->mColumns - 1)
                        vertex.u *= float(set->mPieceWidth) / float(piece.width);
                    list.Append(vertex);
                }
                ClipTexCoords(list);
                // The range of rows and columns comes from the triangle's bounding box, so the
                // triangle may miss a piece in it altogether and leave nothing to draw.
                if (list.Size() >= 3) {
                    SetTextureChecked(piece.texture, "SetTexture gTexture");
                    DrawPrimitive(PrimitiveType::TriangleFan, list.Data(), list.Size(), "DrawPrimitive (Tri) 4");
                }
            }
        }
    }
}

void D3DInterface::DrawTrianglesTexBatched(const TriVertex (*triangles)[3], int numTriangles, const Color& color,
                                           int drawMode, Image* image, float offsetX, float offsetY,
                                           bool linearFilter)
{
    // 100 triangles make one full batch of 300 vertices in DrawTrianglesTex. The image and scene
    // steps are repeated for each group.
    for (int first = 0; first < numTriangles; first += 100)
        DrawTrianglesTex(triangles + first, std::min(100, numTriangles - first), color, drawMode, image, offsetX,
                         offsetY, linearFilter);
}

void D3DInterface::DrawTrianglesTex(Image* texture, const TriVertex (*triangles)[3], int numTriangles,
                                    const TRect<float>& clipRect, const Color& color, int drawMode, float tx,
                                    float ty, bool blend)
{
    (void)clipRect; // the device draws only inside its target
    // blend chooses the filter here, not the blend mode, which still comes from drawMode.
    DrawTrianglesTex(triangles, numTriangles, color, drawMode, texture, tx, ty, blend);
}

// ---- Untextured primitives ----------------------------------------------------------

void D3DInterface::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode)
{
    if (!PrepareScene())
        return;
    SetBlendMode(drawMode);
    const uint32_t packed = PackColor(color);
    // Direct3D leaves out the last pixel of a line, so a third point half a pixel further on
    // carries the strip past (x2, y2).
    const D3DVertex line[3] = {
        MakeVertex(float(x1), float(y1), packed),
        MakeVertex(float(x2), float(y2), packed),
        MakeVertex(float(x2 + 0.5), float(y2 + 0.5), packed),
    };
    SetTextureChecked(0, "SetTexture NULL");
    DrawPrimitive(PrimitiveType::LineStrip, line, 3, "DrawPrimitive (Line)");
}

void D3DInterface::FillRect(const TRect<float>& rect, const Color& color, int drawMode)
{
    if (!PrepareScene())
        return;
    SetBlendMode(drawMode);
    const uint32_t packed = PackColor(color);
    // A rectangle at 10 with width 5 runs from 9.5 to 14.5 and so covers the pixel centres 10 to
    // 14.
    const float x0 = rect.mX - 0.5f;
    const float y0 = rect.mY - 0.5f;
    const float x1 = rect.mX + rect.mWidth - 0.5f;
    const float y1 = rect.mY + rect.mHeight - 0.5f;
    const D3DVertex quad[4] = {MakeVertex(x0, y0, packed), MakeVertex(x0, y1, packed), MakeVertex(x1, y0, packed),
                               MakeVertex(x1, y1, packed)};
    SetTextureChecked(0, "SetTexture NULL");
    DrawPrimitive(PrimitiveType::TriangleStrip, quad, 4, "DrawPrimitive (fRect)");
}

void D3DInterface::DrawTriangle(const ColoredVertex vertices[3], const Color& color, int drawMode)
{
    if (!PrepareScene())
        return;
    SetBlendMode(drawMode);
    const uint32_t packed = PackColor(color);
    D3DVertex triangle[3];
    // As with textured triangles, the positions get no half-pixel shift and colour 0 takes the
    // draw colour. Three strip vertices make a single triangle.
    for (int i = 0; i < 3; ++i)
        triangle[i] = MakeVertex(vertices[i].x, vertices[i].y, vertices[i].color != 0 ? vertices[i].color : packed);
    SetTextureChecked(0, "SetTexture NULL");
    DrawPrimitive(PrimitiveType::TriangleStrip, triangle, 3, "DrawPrimitive (Tri) 5");
}

void D3DInterface::FillPoly(const TPoint<int>* points, int numPoints, const TRect<float>* clipRect,
                            const Color& color, int drawMode, int offsetX, int offsetY)
{
    // The point count is tested first, so a polygon with too few points does not prepare a scene.
    if (numPoints < 3 || !PrepareScene())
        return;
    SetBlendMode(drawMode);
    const uint32_t packed = PackColor(color);
    VertexList list;
    // Both paths below draw a fan from the first point, which fills the outline correctly when it
    // is convex.
    for (int i = 0; i < numPoints; ++i)
        list.Append(MakeVertex(float(points[i].mX + offsetX), float(points[i].mY + offsetY), packed));
    SetTextureChecked(0, "SetTexture NULL");
    if (clipRect)
        D3DDrawPolyClipped(*clipRect, list);
    else
        DrawPrimitive(PrimitiveType::TriangleFan, list.Data(), list.Size(), "DrawPrimitive (FillPoly)");
}

// Blend mode and texture must be set beforehand; the clipper carries texture coordinates and
// colours along to the new corners.
void D3DInterface::D3DDrawPolyClipped(const TRect<float>& clipRect, const VertexList& list)
{
    // The passes write into both lists, so the caller's list is copied. After four of them the
    // result is back in a.
    VertexList a = list;
    VertexList b;
    ClipPolygonLow(a, b, Coord_X, clipRect.mX);
    ClipPolygonLow(b, a, Coord_Y, clipRect.mY);
    ClipPolygonHigh(a, b, Coord_X, clipRect.mX + clipRect.mWidth);
    ClipPolygonHigh(b, a, Coord_Y, clipRect.mY + clipRect.mHeight);
    if (a.Size() > 2)
        DrawPrimitive(PrimitiveType::TriangleFan, a.Data(), a.Size(), "DrawPrimitive (Tri) 2");
}

void D3DInterface::DrawSprites(Image* image, int drawMode, bool linearFilter, const SpriteRecord* sprites,
                               int count)
{
    ImageTextureSet* set = BeginImageDraw(image, drawMode, linearFilter);
    // The sprites are drawn from a single texture, so a picture spread over several pieces is not
    // drawn at all.
    if (!set || count <= 0 || set->mCoverageU > 1.0f || set->mCoverageV > 1.0f)
        return;
    float w = float(set->mImageWidth);
    float h = float(set->mImageHeight);
    // The half sizes are taken before GetPieceAtF, which may change w and h.
    const float halfWidth = w / 2;
    const float halfHeight = h / 2;
    PieceCoords coords;
    const DeviceHandle texture = set->GetPieceAtF(0.0f, 0.0f, w, h, coords);
    SetTextureChecked(texture, "SetTexture gTexture");
    std::vector<D3DVertex> buffer;
    buffer.reserve(3072);
    for (int i = 0; i < count; ++i) {
        const SpriteRecord& sprite = sprites[i];
        LumeTransform2D transform(false);
        transform = sprite.matrix;
        const uint32_t packed = PackColor(sprite.color);
        const LumeVector2 local[4] = {{-halfWidth, -halfHeight}, {-halfWidth, halfHeight}, {halfWidth, -halfHeight},
                                      {halfWidth, halfHeight}};
        const float us[4] = {coords.left, coords.left, coords.right, coords.right};
        const float vs[4] = {coords.top, coords.bottom, coords.top, coords.bottom};
        D3DVertex quad[4];
        for (int corner = 0; corner < 4; ++corner) {
            const LumeVector2 p = transform.TransformPoint(local[corner]);
            // The matrix works about the sprite's centre and the position is added afterwards, so
            // turning or scaling a sprite does not move it.
            quad[corner] = MakeVertex(p.x + sprite.x, p.y + sprite.y, packed, us[corner], vs[corner]);
        }
        // The two triangles share the edge between corners 1 and 2 and have the same winding.
        buffer.insert(buffer.end(), {quad[0], quad[1], quad[2], quad[2], quad[1], quad[3]});
        // 3072 vertices are 512 sprites of 6. The test is for equality, so a new batch size must
        // stay a multiple of 6 or it would never match.
        if (buffer.size() == 3072 || i == count - 1) {
            DrawPrimitive(PrimitiveType::TriangleList, buffer.data(), int(buffer.size()), "DrawPrimitive (Tri) 3");
            buffer.clear();
        }
    }
}

// Opens no scene and sets neither blend nor filter, so the quad is drawn with whatever state the
// device has at the time. The result of SetTexture is not looked at; only the draw's result
// reaches the caller.
HResult D3DDrawTexturedQuad(Platform::RenderDevice* device, DeviceHandle texture, float x, float y, float width,
                            float height, uint32_t color)
{
    device->SetTexture(texture);
    const auto quad = Platform::UprightQuad(x - 0.5f, y - 0.5f, width, height, color);
    return DeviceResultToHResult(device->Draw(PrimitiveType::TriangleStrip, quad.data(), 4));
}

} // namespace Lume
