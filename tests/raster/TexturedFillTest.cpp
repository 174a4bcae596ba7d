/*
 * Holds the fast fill routines and the reference rasterizer to the same expected constants, so an
 * error common to both still shows. A drawing case builds a small texture and a 4x4 destination,
 * fills one triangle whose vertices carry equal attributes, and reads back a single pixel. The
 * other tests cover the in-place scaling of vertex colours, the cell and weight arithmetic behind
 * filtering, the filtered fetch at the texture's edges, and which table slots share a routine. The
 * dispatch table is the only global state, and it is set up before each test.
 */
#include "raster/TexturedFill.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "ReferenceRasterizer.h"
#include "raster/TextureFetch.h"
#include "raster/TriangleFillTable.h"

namespace Lume {
namespace {

constexpr int32_t kOne = 0x10000;
constexpr int32_t kCentre = 0x18000; // u or v on the centre of texel 1
constexpr int32_t kFull = 0xFF0000;  // a vertex channel of 255.0

// Each kind makes one property visible. kCentre leaves a filtered sample a single contributing
// texel, so the effect of its alpha can be read off directly; kIndexed and kLarge put the index in
// the low bits, so the result shows which texel was read.
enum class Texture {
    kUniform, // 4x4, every texel the given one
    kCentre,  // 4x4, texel (1, 1) the given one, every other 0
    kIndexed, // 4x4, texel i is 0x00A0B000 + i
    kLarge,   // 256x256, texel i is i
    kEmpty,   // 0x0
};

// record points into the texels vector, so the two belong together. Moving the struct carries the
// buffer along, while the record of a copy would still point at the original's buffer. Texels
// edited later are seen through the record as long as the vector does not reallocate.
struct TextureData {
    std::vector<uint32_t> texels;
    FillTexture record;
};

TextureData MakeTexture(Texture kind, uint32_t texel)
{
    const uint32_t side = kind == Texture::kLarge ? 256 : kind == Texture::kEmpty ? 0 : 4;
    TextureData data;
    data.texels.resize(side * side);
    for (uint32_t i = 0; i < side * side; ++i) {
        switch (kind) {
        case Texture::kUniform:
            data.texels[i] = texel;
            break;
        case Texture::kCentre:
            // Index 5 is 1 * 4 + 1, column 1 of row 1, whose centre lies at u = v = 0x18000.
            data.texels[i] = i == 5 ? texel : 0;
            break;
        case Texture::kIndexed:
            // The alpha byte is 0, so the index shows only through entries that ignore texel
            // alpha; the others leave the pixel as it was.
            data.texels[i] = 0x00A0B000 + i;
            break;
        default:
            data.texels[i] = i;
            break;
        }
    }
    data.record.texels = data.texels.data();
    data.record.width = side;
    data.record.height = side;
    data.record.pixelCount = side * side;
    return data;
}

// One case of the table. entry is a sum of flag bits: 18 is 16 for texture plus 2 for draw colour,
// and 31 is all five. Vertex colours are 16.16, so kFull is 255.0. For a 16-bit format, under is
// cut to its low 16 bits, and expected is compared with the zero-extended pixel.
struct Example {
    const char* what;
    int entry;
    int format;
    Texture texture;
    uint32_t texel;
    int32_t u, v;       // at every vertex
    FillColor color;    // the draw colour
    int32_t a, r, g, b; // the vertex colour, at every vertex
    uint32_t under;
    uint32_t expected;
};

bool IsSixteenBit(int format)
{
    return format == 0x565 || format == 0x555;
}

// Fills the triangle (0,0), (4,0), (0,4) over a 4x4 destination of `under` and returns pixel
// (0, 0); u, v and the colours are the same at every vertex, so every pixel samples alike.
uint32_t Fill(const Example& e, bool reference, FillVertex* records = nullptr)
{
    // Texture, vertices and destination are all local, so one fill cannot affect the next, and the
    // fast and reference runs start from the same state.
    TextureData texture = MakeTexture(e.texture, e.texel);
    FillVertex vertices[3];
    const int32_t corners[3][2] = {{0, 0}, {4 * kOne, 0}, {0, 4 * kOne}};
    for (int i = 0; i < 3; ++i)
        vertices[i] = {corners[i][0], corners[i][1], e.a, e.r, e.g, e.b, e.u, e.v};
    // Both buffers are made, but only the one with the format's pixel size is drawn into and read
    // back. Four pixels per row give a pitch of 8 or 16 bytes.
    std::vector<uint32_t> wide(16, e.under);
    std::vector<uint16_t> narrow(16, static_cast<uint16_t>(e.under));
    const bool sixteen = IsSixteenBit(e.format);
    void* pixels = sixteen ? static_cast<void*>(narrow.data()) : static_cast<void*>(wide.data());
    const int pitch = sixteen ? 8 : 16;
    // The reference takes the entry number whole, while the fast path gets each bit as a separate
    // argument, so the two sets of flag constants must mean the same bits.
    if (reference) {
        Reference::DrawTriangle(e.entry, e.format, vertices, pixels, pitch, texture.record, e.color);
    } else {
        SoftwareDrawTriangle(e.entry & kFillTextured, e.entry & kFillAlpha, e.entry & kFillVertexColor,
                             e.entry & kFillGlobalColor, vertices, pixels, pitch, &texture.record, &e.color,
                             e.format, e.entry & kFillBilinear);
    }
    // Copied after the fill, so the caller sees what the routine left in the vertices and not what
    // was passed in.
    if (records != nullptr)
        std::copy(vertices, vertices + 3, records);
    return sixteen ? narrow[0] : wide[0];
}

// Fills the table before each test, so no test depends on another having run first.
class TexturedFillTest : public ::testing::Test {
protected:
    void SetUp() override { InitSoftwareTriangleTable(); }
};

// White is not the same as no draw colour: entries with that flag still multiply, and 255 * 255 >>
// 8 leaves 254. Cases whose entry lacks the flag pass {} instead.
constexpr FillColor kWhite{255, 255, 255, 255};
constexpr FillColor Alpha(int32_t alpha)
{
    return {alpha, 255, 255, 255};
}

// Many cases sit on the two sides of a limit. Entry 18 at draw alpha 241 gives 241 * 255 >> 8 =
// 240 and is opaque, while 240 gives 239 and blends. Entry 28 with texel alpha 64 blends at vertex
// alpha 36, since 64 * 36 >> 8 = 9, and leaves the pixel alone at 35, where the result is 8.
// Filtering costs a level of alpha, so a lone texel needs 0x0A to reach 9 and 0xF1 to reach 240.
TEST_F(TexturedFillTest, WorkedExamplesOnBothPaths)
{
    const uint32_t kTexel = 0x12345678;
    // clang-format off
    const Example examples[] = {
        // Point-sampled opaque texels.
        {"entry 16 copies the colour", 16, 0x8888, Texture::kUniform, kTexel, kOne, kOne, {}, 0, 0, 0, 0, 0x9ABCDEF0, 0xFF345678},
        {"entry 16, 888", 16, 0x888, Texture::kUniform, kTexel, kOne, kOne, {}, 0, 0, 0, 0, 0x00ABCDEF, 0xFF345678},
        {"entry 16, 565", 16, 0x565, Texture::kUniform, kTexel, kOne, kOne, {}, 0, 0, 0, 0, 0xABCD, 0x32AF},
        {"entry 16, 555", 16, 0x555, Texture::kUniform, kTexel, kOne, kOne, {}, 0, 0, 0, 0, 0xFFFF, 0x194F},
        {"an index past the texels reads 0", 16, 0x8888, Texture::kIndexed, 0, 0, 4 * kOne, {}, 0, 0, 0, 0, 0x12345678, 0xFF000000},
        {"an index past the texels, 565", 16, 0x565, Texture::kIndexed, 0, 0, 4 * kOne, {}, 0, 0, 0, 0, 0xFFFF, 0},
        {"u = width reads the next row", 16, 0x8888, Texture::kIndexed, 0, 4 * kOne, kOne, {}, 0, 0, 0, 0, 0, 0xFFA0B008},
        {"u = width on the last row reads 0", 16, 0x8888, Texture::kIndexed, 0, 4 * kOne, 3 * kOne, {}, 0, 0, 0, 0, 0, 0xFF000000},
        {"u just below 0 reads index 65535", 16, 0x8888, Texture::kLarge, 0, -1, 0, {}, 0, 0, 0, 0, 0, 0xFF00FFFF},
        {"v just below 0 reads 0", 16, 0x8888, Texture::kLarge, 0, kOne, -1, {}, 0, 0, 0, 0, 0x12345678, 0xFF000000},
        {"a texture of no texels reads 0", 16, 0x8888, Texture::kEmpty, 0, 0, 0, {}, 0, 0, 0, 0, 0x12345678, 0xFF000000},
        {"texel alpha 0 plays no part", 18, 0x8888, Texture::kUniform, 0x00336699, kOne, kOne, {255, 128, 255, 255}, 0, 0, 0, 0, 0, 0xFF196598},
        {"texel alpha 255 plays no part", 18, 0x8888, Texture::kUniform, 0xFF336699, kOne, kOne, {255, 128, 255, 255}, 0, 0, 0, 0, 0, 0xFF196598},
        {"global alpha 241 is opaque", 18, 0x8888, Texture::kUniform, 0x00FFFFFF, kOne, kOne, Alpha(241), 0, 0, 0, 0, 0x12345678, 0xFFFEFEFE},
        {"global alpha 240 blends", 18, 0x8888, Texture::kUniform, 0x00FFFFFF, kOne, kOne, Alpha(240), 0, 0, 0, 0, 0xFF000000, 0xFFEDEDED},
        {"white alpha 128 over 0", 18, 0x8888, Texture::kUniform, 0x00FFFFFF, kOne, kOne, Alpha(128), 0, 0, 0, 0, 0, 0x7EFDFDFD},
        {"global alpha 0 still rewrites", 18, 0x8888, Texture::kUniform, 0x00FFFFFF, kOne, kOne, Alpha(0), 0, 0, 0, 0, 0xFFFFFFFF, 0xFEFEFEFE},
        {"global alpha 0, half alpha", 18, 0x8888, Texture::kUniform, 0x00FFFFFF, kOne, kOne, Alpha(0), 0, 0, 0, 0, 0x80FFFFFF, 0x7FFEFEFE},
        {"global alpha 0, 888", 18, 0x888, Texture::kUniform, 0x00FFFFFF, kOne, kOne, Alpha(0), 0, 0, 0, 0, 0xFFFFFFFF, 0xFFFEFEFE},
        {"global alpha 0, 565", 18, 0x565, Texture::kUniform, 0x00FFFFFF, kOne, kOne, Alpha(0), 0, 0, 0, 0, 0xFFFF, 0xF7BE},
        {"global alpha 0, 555", 18, 0x555, Texture::kUniform, 0x00FFFFFF, kOne, kOne, Alpha(0), 0, 0, 0, 0, 0x7FFF, 0x7BDE},
        {"guard: alpha 0 over alpha 0 keeps the pixel", 18, 0x8888, Texture::kUniform, 0x00FFFFFF, kOne, kOne, Alpha(0), 0, 0, 0, 0, 0, 0},
        {"guard: alpha 0 over alpha 0 keeps its colour", 18, 0x8888, Texture::kUniform, 0x00FFFFFF, kOne, kOne, Alpha(0), 0, 0, 0, 0, 0x00FFFFFF, 0x00FFFFFF},
        {"entry 22 scales the vertices, Sa 126", 22, 0x8888, Texture::kUniform, 0x00FFFFFF, kOne, kOne, Alpha(128), kFull, kFull, kFull, kFull, 0xFF000000, 0xFF7C7C7C},
        // Point-sampled texels with alpha.
        {"texel alpha 8 skips", 24, 0x8888, Texture::kUniform, 0x08FFFFFF, kOne, kOne, {}, 0, 0, 0, 0, 0x12345678, 0x12345678},
        {"texel alpha 9 blends", 24, 0x8888, Texture::kUniform, 0x09FF8040, kOne, kOne, {}, 0, 0, 0, 0, 0, 0x08E37138},
        {"texel alpha 240 is opaque", 24, 0x8888, Texture::kUniform, 0xF0102030, kOne, kOne, {}, 0, 0, 0, 0, 0x12345678, 0xFF102030},
        {"texel alpha 240 is opaque, 888", 24, 0x888, Texture::kUniform, 0xF0102030, kOne, kOne, {}, 0, 0, 0, 0, 0x12345678, 0xFF102030},
        {"an index past the texels leaves the pixel", 24, 0x8888, Texture::kIndexed, 0, 0, 4 * kOne, {}, 0, 0, 0, 0, 0x12345678, 0x12345678},
        {"an index past the texels leaves the pixel, 565", 26, 0x565, Texture::kIndexed, 0, 0, 4 * kOne, kWhite, 0, 0, 0, 0, 0x1234, 0x1234},
        {"half white over white", 24, 0x8888, Texture::kUniform, 0x80FFFFFF, kOne, kOne, {}, 0, 0, 0, 0, 0xFFFFFFFF, 0xFFFEFEFE},
        {"half white over white, 888", 24, 0x888, Texture::kUniform, 0x80FFFFFF, kOne, kOne, {}, 0, 0, 0, 0, 0xFFFFFFFF, 0xFFFDFDFD},
        {"half white over white, 565", 24, 0x565, Texture::kUniform, 0x80FFFFFF, kOne, kOne, {}, 0, 0, 0, 0, 0xFFFF, 0xEF9D},
        {"half white over white, 555", 24, 0x555, Texture::kUniform, 0x80FFFFFF, kOne, kOne, {}, 0, 0, 0, 0, 0x7FFF, 0x77BD},
        {"opaque texel, 565", 24, 0x565, Texture::kUniform, 0xF0123456, kOne, kOne, {}, 0, 0, 0, 0, 0xFFFF, 0x11AA},
        {"opaque texel, 555", 24, 0x555, Texture::kUniform, 0xF0123456, kOne, kOne, {}, 0, 0, 0, 0, 0xFFFF, 0x08CA},
        {"entry 26 white", 26, 0x8888, Texture::kUniform, 0xFFFFFFFF, kOne, kOne, kWhite, 0, 0, 0, 0, 0, 0xFFFEFEFE},
        {"entry 26, Sa 8 skips", 26, 0x8888, Texture::kUniform, 0x09FFFFFF, kOne, kOne, kWhite, 0, 0, 0, 0, 0x12345678, 0x12345678},
        {"entry 28, Sa 9 blends", 28, 0x8888, Texture::kUniform, 0x40FFFFFF, kOne, kOne, {}, 36 * kOne, kFull, kFull, kFull, 0, 0x08E3E3E3},
        {"entry 28, Sa 8 skips", 28, 0x8888, Texture::kUniform, 0x40FFFFFF, kOne, kOne, {}, 35 * kOne, kFull, kFull, kFull, 0x12345678, 0x12345678},
        {"entry 30 white", 30, 0x8888, Texture::kUniform, 0xFFFFFFFF, kOne, kOne, kWhite, kFull, kFull, kFull, kFull, 0, 0xFFFDFDFD},
        {"entry 30 global alpha 128", 30, 0x8888, Texture::kUniform, 0xFFFFFFFF, kOne, kOne, Alpha(128), kFull, kFull, kFull, kFull, 0xFF000000, 0xFF7C7C7C},
        {"a skipped 888 pixel keeps its top byte", 24, 0x888, Texture::kUniform, 0x08FFFFFF, kOne, kOne, {}, 0, 0, 0, 0, 0x12345678, 0x12345678},
        {"a blended 888 pixel gets FF", 24, 0x888, Texture::kUniform, 0x80FFFFFF, kOne, kOne, {}, 0, 0, 0, 0, 0, 0xFF7F7F7F},
        // Bilinear, opaque routines.
        {"white at a texel centre", 17, 0x8888, Texture::kUniform, 0xFFFFFFFF, kCentre, kCentre, {}, 0, 0, 0, 0, 0, 0xFFFDFDFD},
        {"white at a texel centre, 888", 17, 0x888, Texture::kUniform, 0xFFFFFFFF, kCentre, kCentre, {}, 0, 0, 0, 0, 0, 0xFFFDFDFD},
        {"white at a texel centre, 565", 17, 0x565, Texture::kUniform, 0xFFFFFFFF, kCentre, kCentre, {}, 0, 0, 0, 0, 0, 0xFFFF},
        {"white midway between texels", 17, 0x8888, Texture::kUniform, 0xFFFFFFFF, 2 * kOne, 2 * kOne, {}, 0, 0, 0, 0, 0, 0xFFFBFBFB},
        {"half-transparent red", 17, 0x8888, Texture::kUniform, 0x80FF0000, kCentre, kCentre, {}, 0, 0, 0, 0, 0, 0xFF7E0000},
        {"entry 19 white", 19, 0x8888, Texture::kUniform, 0xFFFFFFFF, kCentre, kCentre, kWhite, 0, 0, 0, 0, 0, 0xFFFBFBFB},
        {"entry 19 alpha 128", 19, 0x8888, Texture::kUniform, 0xFFFFFFFF, kCentre, kCentre, Alpha(128), 0, 0, 0, 0, 0xFF000000, 0xFF7E7E7E},
        {"entry 19 alpha 128 over 0", 19, 0x8888, Texture::kUniform, 0xFFFFFFFF, kCentre, kCentre, Alpha(128), 0, 0, 0, 0, 0, 0x7EFDFDFD},
        {"entry 19 alpha 128, 565", 19, 0x565, Texture::kUniform, 0xFFFFFFFF, kCentre, kCentre, Alpha(128), 0, 0, 0, 0, 0, 0x7BEF},
        {"entry 19 alpha 128, 555", 19, 0x555, Texture::kUniform, 0xFFFFFFFF, kCentre, kCentre, Alpha(128), 0, 0, 0, 0, 0, 0x3DEF},
        {"top edge reads one row", 17, 0x8888, Texture::kUniform, 0xFFFFFFFF, kCentre, 0, {}, 0, 0, 0, 0, 0, 0xFF7E7E7E},
        // Bilinear with alpha.
        {"filtered alpha 8 skips", 25, 0x8888, Texture::kCentre, 0x09FFFFFF, kCentre, kCentre, {}, 0, 0, 0, 0, 0x12345678, 0x12345678},
        {"filtered alpha 9 blends, 565", 25, 0x565, Texture::kCentre, 0x0AFFFFFF, kCentre, kCentre, {}, 0, 0, 0, 0, 0xFFFF, 0xF7BE},
        {"filtered alpha 9 blends, 565 over 0", 25, 0x565, Texture::kCentre, 0x0AFFFFFF, kCentre, kCentre, {}, 0, 0, 0, 0, 0, 0x0841},
        {"filtered alpha 239 blends, 565", 25, 0x565, Texture::kCentre, 0xF0FFFFFF, kCentre, kCentre, {}, 0, 0, 0, 0, 0xFFFF, 0xF7DE},
        {"filtered alpha 239 blends, 565 over 0", 25, 0x565, Texture::kCentre, 0xF0FFFFFF, kCentre, kCentre, {}, 0, 0, 0, 0, 0, 0xEF7D},
        {"filtered alpha 240 is opaque, 565", 25, 0x565, Texture::kCentre, 0xF1FFFFFF, kCentre, kCentre, {}, 0, 0, 0, 0, 0x1234, 0xEF7D},
        {"filtered alpha 240 is opaque, 555", 25, 0x555, Texture::kCentre, 0xF1FFFFFF, kCentre, kCentre, {}, 0, 0, 0, 0, 0x1234, 0x77BD},
        {"white alpha 128 over black", 25, 0x8888, Texture::kCentre, 0x80FFFFFF, kCentre, kCentre, {}, 0, 0, 0, 0, 0xFF000000, 0xFF7E7E7E},
        {"white alpha 128 over nothing", 25, 0x8888, Texture::kCentre, 0x80FFFFFF, kCentre, kCentre, {}, 0, 0, 0, 0, 0, 0x7EFDFDFD},
        {"white alpha 128, 888 over white", 25, 0x888, Texture::kCentre, 0x80FFFFFF, kCentre, kCentre, {}, 0, 0, 0, 0, 0x00FFFFFF, 0xFFFDFDFD},
        {"white alpha 128, 565 over 0", 25, 0x565, Texture::kCentre, 0x80FFFFFF, kCentre, kCentre, {}, 0, 0, 0, 0, 0, 0x7BEF},
        {"white alpha 128, 565 over white", 25, 0x565, Texture::kCentre, 0x80FFFFFF, kCentre, kCentre, {}, 0, 0, 0, 0, 0xFFFF, 0xF7DE},
        {"white alpha 128, 555 over 0", 25, 0x555, Texture::kCentre, 0x80FFFFFF, kCentre, kCentre, {}, 0, 0, 0, 0, 0, 0x3DEF},
        {"white alpha 128, 555 over white", 25, 0x555, Texture::kCentre, 0x80FFFFFF, kCentre, kCentre, {}, 0, 0, 0, 0, 0x7FFF, 0x7BDE},
        {"entry 29 over blue, 565", 29, 0x565, Texture::kCentre, 0x80FFFFFF, kCentre, kCentre, {}, kFull, kFull, kFull, kFull, 0x001F, 0x7BFE},
        {"entry 29 over blue, 555", 29, 0x555, Texture::kCentre, 0x80FFFFFF, kCentre, kCentre, {}, kFull, kFull, kFull, kFull, 0x001F, 0x3DFE},
        {"white at a corner", 25, 0x8888, Texture::kUniform, 0xFFFFFFFF, 2 * kOne, 2 * kOne, {}, 0, 0, 0, 0, 0, 0xFFFBFBFB},
        {"white at a corner, 565", 25, 0x565, Texture::kUniform, 0xFFFFFFFF, 2 * kOne, 2 * kOne, {}, 0, 0, 0, 0, 0, 0xFFDF},
        {"white at a corner, 555", 25, 0x555, Texture::kUniform, 0xFFFFFFFF, 2 * kOne, 2 * kOne, {}, 0, 0, 0, 0, 0, 0x7FFF},
        {"entry 27 white", 27, 0x8888, Texture::kUniform, 0xFFFFFFFF, kCentre, kCentre, kWhite, 0, 0, 0, 0, 0, 0xFFFBFBFB},
        {"entry 29 white", 29, 0x8888, Texture::kUniform, 0xFFFFFFFF, kCentre, kCentre, {}, kFull, kFull, kFull, kFull, 0, 0xFFFBFBFB},
        {"entry 31 white", 31, 0x8888, Texture::kUniform, 0xFFFFFFFF, kCentre, kCentre, kWhite, kFull, kFull, kFull, kFull, 0, 0xFFF9F9F9},
        {"entry 31 white, 565", 31, 0x565, Texture::kUniform, 0xFFFFFFFF, kCentre, kCentre, kWhite, kFull, kFull, kFull, kFull, 0, 0xFFDF},
        {"entry 31 white, 555", 31, 0x555, Texture::kUniform, 0xFFFFFFFF, kCentre, kCentre, kWhite, kFull, kFull, kFull, kFull, 0, 0x7FFF},
        {"entry 27 alpha 10, 888", 27, 0x888, Texture::kUniform, 0xFFFFFFFF, kCentre, kCentre, Alpha(10), 0, 0, 0, 0, 0, 0xFF090909},
        {"entry 27 alpha 10, 565", 27, 0x565, Texture::kUniform, 0xFFFFFFFF, kCentre, kCentre, Alpha(10), 0, 0, 0, 0, 0xFFFF, 0xF7BE},
        {"entry 27 alpha 10, 565 over 0", 27, 0x565, Texture::kUniform, 0xFFFFFFFF, kCentre, kCentre, Alpha(10), 0, 0, 0, 0, 0, 0x0841},
        {"entry 27 alpha 9 skips", 27, 0x565, Texture::kUniform, 0xFFFFFFFF, kCentre, kCentre, Alpha(9), 0, 0, 0, 0, 0x1234, 0x1234},
        {"guard: entry 27 alpha 10 over nothing", 27, 0x8888, Texture::kUniform, 0xFFFFFFFF, kCentre, kCentre, Alpha(10), 0, 0, 0, 0, 0, 0x08FFFFFF},
        {"entry 29 vertex alpha 241 blends, 565", 29, 0x565, Texture::kUniform, 0xFFFFFFFF, kCentre, kCentre, {}, 241 * kOne, kFull, kFull, kFull, 0xFFFF, 0xF7DE},
        {"entry 29 vertex alpha 241 blends, 555", 29, 0x555, Texture::kUniform, 0xFFFFFFFF, kCentre, kCentre, {}, 241 * kOne, kFull, kFull, kFull, 0x7FFF, 0x7BDE},
        {"entry 29 vertex alpha 242 is opaque, 565", 29, 0x565, Texture::kUniform, 0xFFFFFFFF, kCentre, kCentre, {}, 242 * kOne, kFull, kFull, kFull, 0x1234, 0xEF7D},
        {"entry 29 vertex alpha 242 is opaque, 555", 29, 0x555, Texture::kUniform, 0xFFFFFFFF, kCentre, kCentre, {}, 242 * kOne, kFull, kFull, kFull, 0x1234, 0x77BD},
        {"red just below 0 carries, 565", 29, 0x565, Texture::kCentre, 0x65FFFFFF, kCentre, kCentre, {}, kFull, -1, 0, 0, 0xFFFF, 0x8CB2},
        {"red just below 0 carries, 555", 29, 0x555, Texture::kCentre, 0x65FFFFFF, kCentre, kCentre, {}, kFull, -1, 0, 0, 0x7FFF, 0xC652},
        {"green just below 0 is ORed in, 888", 29, 0x888, Texture::kCentre, 0x65FFFFFF, kCentre, kCentre, {}, kFull, 0, -1, 0, 0xFFFFFFFF, 0xFF9B999B},
    };
    // clang-format on
    for (const Example& e : examples) {
        // One case traced: texel 0x09FF8040 with entry 24 over an empty 8888 pixel. The source
        // terms are 255, 128 and 64 times 9 >> 8, that is 8, 4 and 2. The coverage is 9 of 256, so
        // the channels become 8 * 256 / 9 = 227, then 113 and 56, and the stored alpha is 8, which
        // makes 0x08E37138.
        EXPECT_EQ(Fill(e, false), e.expected) << e.what << " (fast)";
        EXPECT_EQ(Fill(e, true), e.expected) << e.what << " (reference)";
    }
}

// The four entries are those with texture, vertex colour and draw colour together, with and
// without texel alpha and filtering. The draw colour is multiplied into the vertices in place, so
// a caller that draws the same records twice gets it twice; the reference strip drawer hands over
// copies for that reason.
TEST_F(TexturedFillTest, VertexAndDrawColourRoutinesScaleTheirRecordsOnEveryCall)
{
    for (const int entry : {22, 23, 30, 31}) {
        for (const bool reference : {false, true}) {
            Example e{"",         entry, 0x8888, Texture::kUniform,
                      0xFFFFFFFF, kOne,  kOne,   Alpha(128),
                      kFull,      kFull, kFull,  kFull,
                      0,          0};
            FillVertex records[3];
            Fill(e, reference, records);
            for (const FillVertex& v : records) {
                // Alpha is 0xFF0000 * 128 >> 8 = 0x7F8000. The colours meet a factor of 255 and
                // not 256, so 0xFF0000 * 255 >> 8 = 0xFE0100, a little over 254.0.
                EXPECT_EQ(v.a, 0x7F8000) << entry;
                EXPECT_EQ(v.r, 0xFE0100) << entry;
                EXPECT_EQ(v.b, 0xFE0100) << entry;
            }
            // Scaled again from what the first call left.
            e.a = records[0].a;
            // Only alpha and green go round again, as red and blue are not checked after the
            // second fill. Fill gives all three vertices the same values, so record 2 can be
            // checked against what record 0 held.
            e.g = records[0].g;
            Fill(e, reference, records);
            EXPECT_EQ(records[0].a, 0x3FC000) << entry;
            EXPECT_EQ(records[2].g, 0xFD02FF) << entry;
        }
    }
}

TEST_F(TexturedFillTest, BilinearCellAndWeights)
{
    EXPECT_EQ(BilinearCellStart(0), 0);
    // A cell starts at the texel at or below the sample, for negative samples too: -0x4000 belongs
    // to the cell at -0x10000 and not to the one at 0, while an exact multiple stays where it is.
    EXPECT_EQ(BilinearCellStart(-0x4000), -0x10000);
    EXPECT_EQ(BilinearCellStart(-0x10000), -0x10000);
    EXPECT_EQ(BilinearCellStart(0x2FFFF), 0x20000);

    // A fraction of 1 stands for a sample on a texel centre: 0xFFFF * 0xFFFF >> 16 = 0xFFFE, and
    // the other three products shift down to 0.
    const BilinearWeights centre = WeighBilinear(1, 1);
    EXPECT_EQ(centre.w00, 0xFFFEu);
    EXPECT_EQ(centre.w10 + centre.w01 + centre.w11, 0u);
    const BilinearWeights midway = WeighBilinear(0x8001, 0x8001);
    EXPECT_EQ(midway.w00, 0x3FFFu);
    EXPECT_EQ(midway.w10, 0x3FFFu);
    EXPECT_EQ(midway.w01, 0x3FFFu);
    // 0x8001 * 0x8001 >> 16 is 0x4001, while the products with 0x7FFF are cut to 0x3FFF, so the
    // four weights differ slightly even midway.
    EXPECT_EQ(midway.w11, 0x4001u);
    std::mt19937 random(17);
    for (int i = 0; i < 10000; ++i) {
        const BilinearWeights w = WeighBilinear((random() & 0xFFFF) | 1, (random() & 0xFFFF) | 1);
        // With odd fractions the sum does not depend on the sample. The four products add up to
        // 2^32; their low halves are never 0 and add up to exactly 0x20000, so cutting them off
        // costs 2, and 0x10000 - 2 = 0xFFFE. An even fraction could break this, hence the | 1
        // above.
        ASSERT_EQ(w.w00 + w.w10 + w.w01 + w.w11, 0xFFFEu);
    }
}

TEST_F(TexturedFillTest, BilinearFetchAtTheEdges)
{
    TextureData leftColumn = MakeTexture(Texture::kUniform, 0);
    // With only this texel lit, the left-edge case shows a single tap. Column -1 of row 1 is index
    // 3, the end of row 0, which is 0 here. The tap at index 4 weighs 0xC000, giving alpha 0xC000
    // * 255 >> 16 = 191 and colour 255 * 191 >> 8 = 190.
    leftColumn.texels[4] = 0xFFFFFFFF; // column 0 of row 1
    TextureData white = MakeTexture(Texture::kUniform, 0xFFFFFFFF);
    TextureData halfRed = MakeTexture(Texture::kUniform, 0x80FF0000);
    const struct {
        const char* what;
        const TextureData& texture;
        // These points are already half a texel less than u and v, so a texel centre falls on a
        // whole number: kOne is the centre of texel 1, and adding 0x8000 lands midway to the next.
        int32_t sampleU, sampleV;
        uint32_t color, alpha;
    } cases[] = {
        {"a texel centre", white, kOne, kOne, 0xFDFDFD, 254},
        {"midway", white, kOne + 0x8000, kOne + 0x8000, 0xFBFBFB, 252},
        {"premultiplied", halfRed, kOne, kOne, 0x7E0000, 127},
        {"left edge: cell -1, three quarters on column 0", leftColumn, -0x4000, kOne, 0xBEBEBE, 191},
        {"top edge: only row 0", white, kOne, -0x8000, 0x7E7E7E, 127},
        {"bottom right: taps past the texels read 0", white, 3 * kOne, 3 * kOne, 0xFDFDFD, 254},
        {"far outside", white, 0x7FFF0000, -0x7FFF0000, 0, 0},
    };
    for (const auto& c : cases) {
        const BilinearSample fast = BilinearFetch(c.texture.record, c.sampleU, c.sampleV);
        const Reference::Filtered slow = Reference::BilinearFetch(c.texture.record, c.sampleU, c.sampleV);
        EXPECT_EQ(fast.color, c.color) << c.what;
        EXPECT_EQ(fast.weightSum, c.alpha) << c.what;
        EXPECT_EQ(slow.color, c.color) << c.what;
        EXPECT_EQ(slow.alpha, c.alpha) << c.what;
    }
}

TEST_F(TexturedFillTest, TableHoldsSeventyOneDistinctRoutines)
{
    // A set collapses equal pointers, so the count falls when two slots come to share a routine
    // and rises when a shared one is split.
    std::set<TriangleFillFunc> distinct;
    for (const auto& entry : gTriangleFillTable)
        distinct.insert(entry.load());
    EXPECT_EQ(distinct.size(), 71u);
    // Slot 48 is entry 16 of the second block of 32. Entries 16 and 17 write opaque pixels without
    // blending, so formats that store those alike can share a routine, as 8888 and 888 could going
    // by the reference's arithmetic. Entry 18 can blend, where formats differ, so its slots must
    // not match.
    EXPECT_EQ(gTriangleFillTable[48].load(), gTriangleFillTable[16].load());
    EXPECT_EQ(gTriangleFillTable[49].load(), gTriangleFillTable[17].load());
    EXPECT_NE(gTriangleFillTable[50].load(), gTriangleFillTable[18].load());
}

} // namespace
} // namespace Lume
