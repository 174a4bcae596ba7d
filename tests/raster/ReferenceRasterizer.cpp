/*
 * Clips strips of triangles to a rectangle and fills them pixel by pixel in 16.16 fixed point,
 * with optional texture, filtering and colour modulation. Float corners are cut against the four
 * bounds, converted to fixed-point records, fanned into triangles and walked row by row; each
 * visited pixel is then fetched, scaled and blended into the destination. Format and flags are
 * tested again at each pixel instead of choosing a routine beforehand. Sums are wrapped to 32 bits
 * at fixed points, and the exact results depend on where.
 */
#include "ReferenceRasterizer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "graphics/MemoryImage.h"

namespace Lume::Reference {

namespace {

// --- Arithmetic as the drawing rules define it: 32-bit wrap, logical shifts on unsigned values.

int32_t Wrap(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// Gives the first whole pixel at or after a 16.16 position: 0x10000 gives 1, 0x10001 gives 2,
// -0x8000 gives 0. Used for both ends of a range it includes the start and excludes the end, so
// neighbours do not both draw a shared edge.
int32_t RoundUpToPixel(int32_t value)
{
    return Wrap(int64_t{value} + 0xFFFF) >> 16;
}

// Returns 2^48 / d, cut toward zero; d must not be 0, which Walk's early returns and its row tests
// ensure. A height of 4.0 gives 0x40000000, and a difference of 4.0 times that, shifted by 32, is
// 0x10000, a step of 1.0.
int64_t Reciprocal(int32_t d)
{
    return (int64_t{1} << 48) / int64_t{d};
}

// Multiplies unsigned so that the product wraps at 64 bits without signed overflow; the shift is
// then arithmetic and rounds down, not toward zero.
int64_t ProductShifted(int64_t p, int64_t q, int k)
{
    return static_cast<int64_t>(static_cast<uint64_t>(p) * static_cast<uint64_t>(q)) >> k;
}

int32_t Gradient(int32_t difference, int64_t reciprocal)
{
    return Wrap(ProductShifted(difference, reciprocal, 32));
}

uint32_t Byte(uint32_t value, int shift)
{
    return (value >> shift) & 0xFF;
}

uint32_t Pack(uint32_t r, uint32_t g, uint32_t b)
{
    return (r << 16) | (g << 8) | b;
}

bool IsWide(int format)
{
    return format != 0x565 && format != 0x555;
}

// --- Pixels.

uint32_t Opaque(int format, uint32_t color)
{
    const uint32_t r = Byte(color, 16), g = Byte(color, 8), b = Byte(color, 0);
    if (format == 0x565)
        return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    if (format == 0x555)
        return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    return 0xFF000000 | Pack(r, g, b);
}

// Lays a premultiplied term over a pixel whose stored colour is not premultiplied. Alpha 128 with
// term 127 over opaque white gives outA 256, and each channel is (254 * 128 + 127 * 256) / 256 =
// 254.
uint32_t Blend8888(uint32_t pixel, uint32_t alpha, uint32_t p)
{
    const uint32_t da = Byte(pixel, 24);
    const uint32_t k = 256 - alpha;
    // Coverage is counted out of 256 and stored less one, so opaque is 256 here and 255 in the
    // pixel. It is 0 only when the pixel's alpha and the source alpha are both 0, which would
    // divide by zero below.
    const uint32_t outA = 256 - (((256 - da) * k) >> 8);
    if (outA == 0)
        return pixel; // guard: nothing laid over nothing keeps the pixel
    uint32_t channels[3];
    for (int i = 0; i < 3; ++i) {
        const int shift = 16 - 8 * i;
        const uint32_t quotient = (((Byte(pixel, shift) * da) >> 8) * k + Byte(p, shift) * 256) / outA;
        channels[i] = std::min(quotient, 255u); // guard: 256 does not fit a channel
    }
    return ((outA - 1) << 24) | Pack(channels[0], channels[1], channels[2]);
}

uint32_t Blend888(uint32_t pixel, uint32_t alpha, uint32_t p)
{
    uint32_t sum = 0;
    for (const int shift : {16, 8, 0})
        sum |= (Byte(p, shift) + ((Byte(pixel, shift) * (255 - alpha)) >> 8)) << shift;
    return 0xFF000000 | sum;
}

uint32_t Blend16(int format, uint32_t pixel, uint32_t alpha, uint32_t p)
{
    // The old pixel's weight has five bits, 0 to 31. Alpha 128 with term 127 over white in 565:
    // the weight is 15, red is 14 + 15 = 29, green 29 + 31 = 60, blue 29, so 0xFFFF becomes
    // 0xEF9D.
    const uint32_t k = (255 - alpha) >> 3;
    const bool is565 = format == 0x565;
    const uint32_t red = is565 ? (pixel >> 11) & 31 : (pixel >> 10) & 31;
    const uint32_t green = is565 ? (pixel >> 5) & 63 : (pixel >> 5) & 31;
    const uint32_t blue = pixel & 31;
    const uint32_t newRed = ((red * k) >> 5) + (Byte(p, 16) >> 3);
    const uint32_t newGreen = ((green * k) >> 5) + (Byte(p, 8) >> (is565 ? 2 : 3));
    const uint32_t newBlue = ((blue * k) >> 5) + (Byte(p, 0) >> 3);
    // Fields are added, not ORed, so one that overflows carries into its neighbour. A red of 49
    // loses its top bit to the mask in 565 but sets bit 15 in 555.
    return ((newRed << (is565 ? 11 : 10)) + (newGreen << 5) + newBlue) & 0xFFFF;
}

uint32_t Load(int format, const uint8_t* address)
{
    if (IsWide(format))
        return *reinterpret_cast<const uint32_t*>(address);
    return *reinterpret_cast<const uint16_t*>(address);
}

void Store(int format, uint8_t* address, uint32_t value)
{
    if (IsWide(format)) {
        *reinterpret_cast<uint32_t*>(address) = value;
    } else {
        *reinterpret_cast<uint16_t*>(address) = static_cast<uint16_t>(value);
    }
}

// --- Textures.

uint32_t Texel(const FillTexture& texture, uint32_t index)
{
    // The one bounds check on texture reads. Coordinates are not clamped: a column past the width
    // reads from the next row, and row -1 wraps to an index near 2^32, past the end of a texture
    // of ordinary size, and reads as 0.
    return index < texture.pixelCount ? texture.texels[index] : 0;
}

// Full intensity still costs a level: 255 * 255 >> 8 = 254. Factors can exceed 255, since a vertex
// channel just below 0 arrives as 0xFFFF; the masks keep such a product within its own channel.
uint32_t Scale(uint32_t color, uint32_t r, uint32_t g, uint32_t b)
{
    return Pack(((Byte(color, 16) * r) >> 8) & 0xFF, ((Byte(color, 8) * g) >> 8) & 0xFF,
                ((Byte(color, 0) * b) >> 8) & 0xFF);
}

// --- One pixel of a routine. Values are the interpolated a, r, g, b, u, v (u, v already
// moved by half a texel for the bilinear routines).

struct Values {
    uint32_t a, r, g, b, u, v;
};

void Gouraud(int format, uint8_t* address, const Values& x)
{
    // Alpha is compared with its fraction: above 240.0 the pixel is overwritten, above 8.0 it is
    // blended, and at 8.0 or less it stays as it was.
    if (x.a > 0xF00000) {
        Store(format, address, Opaque(format, Pack(Byte(x.r, 16), Byte(x.g, 16), Byte(x.b, 16))));
    } else if (x.a > 0x80000) {
        const uint32_t sa = x.a >> 16;
        uint32_t p;
        if (format == 0x8888) {
            // Red keeps its 16 fraction bits, green 8 of them, blue none.
            p = Pack((x.r * sa) >> 24, (((x.g >> 8) * sa) >> 16) & 0xFF, (((x.b >> 16) * sa) >> 8) & 0xFF);
        } else {
            p = Pack((Byte(x.r, 16) * sa) >> 8, (Byte(x.g, 16) * sa) >> 8, (Byte(x.b, 16) * sa) >> 8);
        }
        Store(format, address, Blend(format, Load(format, address), sa, p));
    }
}

void Textured(int flags, int format, uint8_t* address, const Values& x, const FillTexture& texture,
              const FillColor& color)
{
    const bool modulated = (flags & (kVertexColor | kGlobalColor)) != 0;
    uint32_t ma = 0, mr = 0, mg = 0, mb = 0;
    // With both colour flags set the vertex values suffice, because DrawTriangle has already
    // multiplied the draw colour into them.
    if (flags & kVertexColor) {
        ma = x.a >> 16, mr = x.r >> 16, mg = x.g >> 16, mb = x.b >> 16;
    } else if (flags & kGlobalColor) {
        ma = uint32_t(color.alpha), mr = uint32_t(color.red), mg = uint32_t(color.green),
        mb = uint32_t(color.blue);
    }
    const auto write = [&](uint32_t source) { Store(format, address, Opaque(format, source)); };
    const auto blend = [&](uint32_t alpha, uint32_t term) {
        Store(format, address, Blend(format, Load(format, address), alpha, term));
    };
    const auto straightTerm = [](uint32_t s, uint32_t alpha) {
        return Pack((Byte(s, 16) * alpha) >> 8, (Byte(s, 8) * alpha) >> 8, (Byte(s, 0) * alpha) >> 8);
    };

    if (!(flags & kBilinear)) {
        const uint32_t texel = Texel(texture, (x.v >> 16) * texture.width + (x.u >> 16));
        const uint32_t texelAlpha = texel >> 24;
        const uint32_t s = modulated ? Scale(texel, mr, mg, mb) : texel & 0xFFFFFF;
        // Without kAlpha the texel's own alpha is ignored and there is no lower cut-off, so a draw
        // alpha of 0 still rewrites the pixel through the blend. Draw alpha 240 gives sa 239 and
        // blends; 241 gives 240 and is opaque.
        if (!(flags & kAlpha)) {
            if (!modulated)
                return write(s);
            const uint32_t sa = (ma * 255) >> 8;
            return sa >= 240 ? write(s) : blend(sa, straightTerm(s, sa));
        }
        const uint32_t sa = modulated ? (texelAlpha * ma) >> 8 : texelAlpha;
        // The texel's own alpha needs its test for modulating alphas above 255: with ma 0xFFFF,
        // texel alpha 8 gives sa 2047, which would be written as opaque.
        if (texelAlpha <= 8 || sa <= 8)
            return;
        return sa >= 240 ? write(s) : blend(sa, straightTerm(s, sa));
    }

    const Filtered f = BilinearFetch(texture, int32_t(x.u), int32_t(x.v));
    uint32_t s = f.color;
    // The filtered colour already carries its own alpha, so ma is applied as well to reach the
    // final source term: 253 becomes 252 under a white factor, then 126 with ma 128.
    if (modulated)
        s = Scale(Scale(f.color, mr, mg, mb), ma, ma, ma);
    if (!(flags & kAlpha)) {
        if (!modulated)
            return write(s);
        const uint32_t sa = (ma * 255) >> 8;
        return sa >= 240 ? write(s) : blend(sa, s);
    }
    const uint32_t as = modulated ? (f.alpha * ma) >> 8 : f.alpha;
    if (f.alpha <= 8 || as <= 8)
        return;
    return as >= 240 ? write(s) : blend(as, s);
}

// --- The walk: vertex order, early outs, gradients, rows and spans, with the span guard.

constexpr int kFields = 6;
int32_t Field(const FillVertex& v, int f)
{
    const int32_t values[kFields] = {v.a, v.r, v.g, v.b, v.u, v.v};
    return values[f];
}

// Calls visit for each covered pixel, from the top row down and left to right. The long edge joins
// the top and bottom vertices and spans all the rows; the two short edges serve the upper and
// lower halves in turn. Field values are tracked on the long edge and stepped across from there.
template <typename Visit> void Walk(const FillVertex* records, Visit&& visit)
{
    int order[3] = {0, 1, 2};
    if (records[order[0]].y > records[order[1]].y)
        std::swap(order[0], order[1]);
    if (records[order[1]].y > records[order[2]].y)
        std::swap(order[1], order[2]);
    if (records[order[0]].y > records[order[1]].y)
        std::swap(order[0], order[1]);
    const FillVertex& top = records[order[0]];
    const FillVertex& middle = records[order[1]];
    const FillVertex& bottom = records[order[2]];

    const int32_t firstRow = RoundUpToPixel(top.y);
    const int32_t endRow = RoundUpToPixel(bottom.y);
    if (firstRow == endRow)
        return;
    const int32_t middleRow = RoundUpToPixel(middle.y);
    const int64_t longReciprocal = Reciprocal(Wrap(int64_t{bottom.y} - top.y));
    const int32_t longStep = Gradient(Wrap(int64_t{bottom.x} - top.x), longReciprocal);
    const int32_t middleHeight = Wrap(int64_t{middle.y} - top.y);
    const int32_t longAtMiddle = Wrap(int64_t{top.x} + Wrap(ProductShifted(longStep, middleHeight, 16)));
    // A middle vertex on the long edge means zero width: nothing to fill, and no divisor for the
    // gradients across.
    if (middle.x == longAtMiddle)
        return;

    // Distance from the top vertex down to the first row, 0 to 0xFFFF. Edge and field values move
    // by it, so they hold at the row and not at the vertex.
    const int32_t preStep = Wrap(int64_t{Wrap(int64_t{firstRow} * 65536)} - top.y);
    int32_t longX = Wrap(int64_t{top.x} + Wrap(ProductShifted(longStep, preStep, 16)));
    const int64_t widthReciprocal = Reciprocal(Wrap(int64_t{middle.x} - longAtMiddle));
    int32_t onLong[kFields], down[kFields], across[kFields];
    for (int f = 0; f < kFields; ++f) {
        down[f] = Gradient(Wrap(int64_t{Field(bottom, f)} - Field(top, f)), longReciprocal);
        onLong[f] = Wrap(int64_t{Field(top, f)} + Wrap(ProductShifted(down[f], preStep, 16)));
        const int64_t distance =
            int64_t{Field(middle, f)} - ProductShifted(down[f], middleHeight, 16) - Field(top, f);
        // The width is signed, so this is the step for one column to the right whether the middle
        // vertex lies left or right of the long edge.
        across[f] = Wrap(ProductShifted(distance, widthReciprocal, 32));
    }
    const bool longOnLeft = longAtMiddle < middle.x;

    // Guard: no span reaches past half a pixel beyond the vertices.
    const int64_t lowestX = std::min({top.x, middle.x, bottom.x});
    const int64_t highestX = std::max({top.x, middle.x, bottom.x});
    // Worked out in 64 bits, so the limits cannot wrap. For x from 0 to 4.0 they allow columns 0
    // to 4, one more than the exact span uses.
    const int64_t guardStart = (lowestX - 0x8000 + 0xFFFF) >> 16;
    const int64_t guardEnd = (highestX + 0x8000 + 0xFFFF) >> 16;

    int32_t row = firstRow;
    // longX and onLong live outside this lambda, so the lower half goes on along the long edge
    // where the upper half stopped; only the short edge starts anew.
    const auto rows = [&](int32_t count, int32_t shortX, int32_t shortStep) {
        for (int32_t n = 0; n < count; ++n, ++row) {
            const int32_t left = longOnLeft ? longX : shortX;
            const int32_t right = longOnLeft ? shortX : longX;
            const int64_t first = std::max<int64_t>(RoundUpToPixel(left), guardStart);
            const int64_t end = std::min<int64_t>(RoundUpToPixel(right), guardEnd);
            if (end > first) {
                // Measured from the long edge even when that is the right-hand one; the distance
                // is then negative and steps the values back to the first column.
                const int32_t columnPreStep = Wrap(int64_t{Wrap(first * 65536)} - longX);
                int32_t value[kFields];
                for (int f = 0; f < kFields; ++f)
                    value[f] = Wrap(int64_t{onLong[f]} + Wrap(ProductShifted(across[f], columnPreStep, 16)));
                for (int64_t column = first; column < end; ++column) {
                    visit(row, column, value, column == first, across);
                    for (int f = 0; f < kFields; ++f)
                        value[f] = Wrap(int64_t{value[f]} + across[f]);
                }
            }
            longX = Wrap(int64_t{longX} + longStep);
            shortX = Wrap(int64_t{shortX} + shortStep);
            for (int f = 0; f < kFields; ++f)
                onLong[f] = Wrap(int64_t{onLong[f]} + down[f]);
        }
    };
    if (middleRow != firstRow) {
        const int32_t step = Gradient(Wrap(int64_t{middle.x} - top.x), Reciprocal(middleHeight));
        rows(Wrap(int64_t{middleRow} - firstRow),
             Wrap(int64_t{top.x} + Wrap(ProductShifted(step, preStep, 16))), step);
    }
    if (endRow != middleRow) {
        const int32_t step =
            Gradient(Wrap(int64_t{bottom.x} - middle.x), Reciprocal(Wrap(int64_t{bottom.y} - middle.y)));
        const int32_t middlePreStep = Wrap(int64_t{Wrap(int64_t{middleRow} * 65536)} - middle.y);
        row = middleRow;
        rows(Wrap(int64_t{endRow} - middleRow),
             Wrap(int64_t{middle.x} + Wrap(ProductShifted(step, middlePreStep, 16))), step);
    }
}

// --- Clipping (Sutherland-Hodgman, left, right, top, bottom) and conversion.

int32_t Truncate(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

// Measures t from the outside corner, and ClipBound passes that corner first whichever way it
// walks the edge, so two triangles that share an edge get the same cut point. The divisor is not
// 0, as one corner lies beyond the bound and the other does not.
TriVertex Cut(const TriVertex& outside, const TriVertex& inside, bool onX, float bound)
{
    const double from = onX ? outside.x : outside.y;
    const double to = onX ? inside.x : inside.y;
    const float t = static_cast<float>((double{bound} - from) / (to - from));
    const auto mix = [t](float a, float b) {
        return static_cast<float>((double{b} - double{a}) * double{t} + double{a});
    };
    TriVertex cut{mix(outside.x, inside.x), mix(outside.y, inside.y), mix(outside.u, inside.u),
                  mix(outside.v, inside.v), 0};
    for (const int shift : {24, 16, 8, 0}) {
        const double a = Byte(outside.color, shift), b = Byte(inside.color, shift);
        cut.color |= (uint32_t(Truncate((b - a) * double{t} + a)) & 0xFF) << shift;
    }
    return cut;
}

// A corner exactly on the bound counts as inside. A cut is added after each corner whose successor
// lies on the other side, so one corner outside turns a triangle into a quad, and all outside
// leaves an empty list.
std::vector<TriVertex> ClipBound(const std::vector<TriVertex>& in, int side, float bound)
{
    const auto outside = [&](const TriVertex& v) {
        switch (side) {
        case 0:
            return v.x < bound;
        case 1:
            return v.x > bound;
        case 2:
            return v.y < bound;
        default:
            return v.y > bound;
        }
    };
    std::vector<TriVertex> out;
    for (size_t i = 0; i < in.size(); ++i) {
        const TriVertex& s = in[i];
        const TriVertex& p = in[(i + 1) % in.size()];
        if (!outside(s))
            out.push_back(s);
        if (outside(s) != outside(p))
            out.push_back(outside(s) ? Cut(s, p, side < 2, bound) : Cut(p, s, side < 2, bound));
    }
    return out;
}

} // namespace

Filtered BilinearFetch(const FillTexture& texture, int32_t sampleU, int32_t sampleV)
{
    const auto floorDiv = [](int64_t value) {
        // Rounds down for negative values too: -0x4000 gives -1, where plain division would give 0
        // and pick the wrong cell.
        return value >= 0 ? value / 65536 : -((-value + 65535) / 65536);
    };
    const int64_t column = floorDiv(sampleU), row = floorDiv(sampleV);
    // Setting the lowest bit keeps a fraction from being 0. With both at 0, 0x10000 * 0x10000
    // would wrap to 0 in 32 bits and lose the whole weight; with both at 1 the main weight is
    // 0xFFFE.
    const uint32_t fx = (uint32_t(sampleU) & 0xFFFF) | 1, fy = (uint32_t(sampleV) & 0xFFFF) | 1;
    const uint32_t first = uint32_t(Wrap(row * int64_t{texture.width} + column));
    const uint32_t taps[4] = {first, first + 1, first + texture.width, first + texture.width + 1};
    const uint32_t weights[4] = {((0x10000 - fx) * (0x10000 - fy)) >> 16, (fx * (0x10000 - fy)) >> 16,
                                 ((0x10000 - fx) * fy) >> 16, (fx * fy) >> 16};
    uint32_t sums[3] = {}, alpha = 0;
    for (int t = 0; t < 4; ++t) {
        const uint32_t texel = Texel(texture, taps[t]);
        // Each tap counts by its own alpha, so transparent texels add no colour and the result is
        // premultiplied. White on a texel centre: w is 254 and the colour 255 * 254 >> 8 = 253.
        const uint32_t w = (weights[t] * Byte(texel, 24)) >> 16;
        for (int c = 0; c < 3; ++c)
            sums[c] += Byte(texel, 16 - 8 * c) * w;
        alpha += w;
    }
    return {Pack(sums[0] >> 8, sums[1] >> 8, sums[2] >> 8), alpha};
}

uint32_t Blend(int format, uint32_t pixel, uint32_t alpha, uint32_t p)
{
    if (format == 0x565 || format == 0x555)
        return Blend16(format, pixel, alpha, p);
    if (format == 0x888)
        return Blend888(pixel, alpha, p);
    return Blend8888(pixel, alpha, p);
}

void DrawTriangle(int flags, int format, FillVertex* vertices, void* pixels, int pitch,
                  const FillTexture& texture, const FillColor& color)
{
    if (format != 0x888 && format != 0x565 && format != 0x555)
        format = 0x8888;
    const bool textured = flags & kTextured;
    if (!textured && !(flags & kVertexColor))
        return;
    // The scaled colours are written back to the caller's records, so drawing the same records
    // again scales them again.
    if ((flags & kVertexColor) && (flags & kGlobalColor)) {
        for (int i = 0; i < 3; ++i) {
            FillVertex& v = vertices[i];
            v.a = int32_t((uint32_t(v.a) * uint32_t(color.alpha)) >> 8);
            v.r = int32_t((uint32_t(v.r) * uint32_t(color.red)) >> 8);
            v.g = int32_t((uint32_t(v.g) * uint32_t(color.green)) >> 8);
            v.b = int32_t((uint32_t(v.b) * uint32_t(color.blue)) >> 8);
        }
    }
    const int size = IsWide(format) ? 4 : 2;
    const int64_t stride = int64_t{uint32_t(pitch) / uint32_t(size)} * size;
    uint32_t sampleU = 0, sampleV = 0;
    Walk(vertices,
         [&](int64_t row, int64_t column, const int32_t* value, bool spanStart, const int32_t* step) {
             uint8_t* address = static_cast<uint8_t*>(pixels) + row * stride + column * size;
             Values x{uint32_t(value[0]), uint32_t(value[1]), uint32_t(value[2]),
                      uint32_t(value[3]), uint32_t(value[4]), uint32_t(value[5])};
             if (flags & kBilinear) {
                 // The half-texel offset is taken once per span; the sample point then steps with u and v.
                 if (spanStart) {
                     sampleU = x.u - 0x8000;
                     sampleV = x.v - 0x8000;
                 }
                 x.u = sampleU;
                 x.v = sampleV;
                 sampleU += uint32_t(step[4]);
                 sampleV += uint32_t(step[5]);
             }
             if (textured) {
                 Textured(flags, format, address, x, texture, color);
             } else {
                 Gouraud(format, address, x);
             }
         });
}

void DrawTriangleStrip(const TriVertex* vertices, int count, MemoryImage* texture, const Color& color,
                       const TRect<int>& clip, void* pixels, int pitch, int format, bool bilinear,
                       bool vertexColors)
{
    // The bounds are inclusive for corners, but a span leaves out its right end. With x 0 and
    // width 4, right is 3.0, and a span cut there ends after column 2.
    const float left = float(clip.mX), right = float(int64_t{clip.mX} + clip.mWidth - 1);
    const float top = float(clip.mY), bottom = float(int64_t{clip.mY} + clip.mHeight - 1);
    const FillColor fillColor{color.mAlpha, color.mRed, color.mGreen, color.mBlue};
    const bool global = color.mAlpha != 255 || color.mRed != 255 || color.mGreen != 255 || color.mBlue != 255;
    int flags = (vertexColors ? kVertexColor : 0) | (global ? kGlobalColor : 0) | (bilinear ? kBilinear : 0);
    FillTexture fillTexture;
    if (texture != nullptr) {
        texture->CommitBits();
        flags |= kTextured;
        // Filtering turns kAlpha on even for an opaque texture, so edge taps that read 0 let the
        // destination show through instead of darkening the pixel.
        if (texture->mHasAlpha || texture->mHasTrans || bilinear)
            flags |= kAlpha;
        const int64_t width = texture->GetWidth(), height = texture->GetHeight();
        // Guard: a texture too large to address draws nothing.
        if (width < 0 || height < 0 || width * height > int64_t{UINT32_MAX})
            return;
        fillTexture.width = uint32_t(width);
        fillTexture.height = uint32_t(height);
        fillTexture.pixelCount = uint32_t(width * height);
    }
    for (int j = 0; j + 2 < count; ++j) {
        const bool odd = j % 2 == 1;
        std::vector<TriVertex> polygon = {vertices[j], vertices[odd ? j + 2 : j + 1],
                                          vertices[odd ? j + 1 : j + 2]};
        // Guard: a corner without a finite position drops the triangle.
        if (std::any_of(polygon.begin(), polygon.end(),
                        [](const TriVertex& v) { return !std::isfinite(v.x) || !std::isfinite(v.y); })) {
            continue;
        }
        const float bounds[4] = {left, right, top, bottom};
        for (int side = 0; side < 4 && polygon.size() >= 3; ++side)
            polygon = ClipBound(polygon, side, bounds[side]);
        if (polygon.size() < 3)
            continue;
        // Guard: rounding of huge input may leave a cut far off its bound; such a polygon is dropped.
        const bool near = std::all_of(polygon.begin(), polygon.end(), [&](const TriVertex& v) {
            // Half a pixel of slack still keeps the rows inside the clip: with bottom 3 a corner
            // at 3.5 ends before row 4, and with top 0 a corner at -0.5 starts at row 0.
            return v.x >= left - 0.5f && v.x <= right + 0.5f && v.y >= top - 0.5f && v.y <= bottom + 0.5f;
        });
        if (!near)
            continue;
        std::vector<FillVertex> records(polygon.size());
        for (size_t i = 0; i < polygon.size(); ++i) {
            const TriVertex& v = polygon[i];
            records[i].x = Truncate(double{v.x} * 65536.0);
            records[i].y = Truncate(double{v.y} * 65536.0);
            if (texture != nullptr) {
                records[i].u = Truncate(double{v.u} * double{float(fillTexture.width)} * 65536.0);
                records[i].v = Truncate(double{v.v} * double{float(fillTexture.height)} * 65536.0);
            }
            if (vertexColors) {
                records[i].a = int32_t(Byte(v.color, 24) << 16);
                records[i].r = int32_t(Byte(v.color, 16) << 16);
                records[i].g = int32_t(Byte(v.color, 8) << 16);
                records[i].b = int32_t(Byte(v.color, 0) << 16);
            }
        }
        if (texture != nullptr)
            fillTexture.texels = texture->GetBits();
        for (size_t k = 2; k < records.size(); ++k) {
            // Copied for each triangle because DrawTriangle may scale the records in place;
            // records[0] belongs to the whole fan and would otherwise be dimmed again by each
            // triangle.
            FillVertex fan[3] = {records[0], records[k - 1], records[k]};
            DrawTriangle(flags, format, fan, pixels, pitch, fillTexture, fillColor);
        }
    }
}

} // namespace Lume::Reference
