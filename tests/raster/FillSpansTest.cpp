// The vector span routines against the scalar routines, byte for byte, for every instruction set
// this processor runs: every table entry of every format, on random triangles, textures and
// colours, and on axis-aligned rectangles whose spans take every length from 1 to 67 (their
// texture rows level or leaning).
#include <gtest/gtest.h>

#include <hwy/targets.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "raster/FillSpans.h"
#include "raster/PixelFormat.h"
#include "raster/TexturedPixel.h"
#include "raster/TriangleFillTable.h"

namespace Lume {
namespace {

constexpr int kFormats[] = {kPixelFormat8888, kPixelFormat888, kPixelFormat565, kPixelFormat555};
constexpr int kWidth = 80;
constexpr int kHeight = 24;
constexpr int kLongestSpan = 67;

class Random {
public:
    explicit Random(uint32_t seed) : mEngine(seed) {}
    uint32_t Next() { return static_cast<uint32_t>(mEngine()); }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
    bool Chance(int percent) { return Below(100) < percent; }
    // A byte often on a threshold of the alpha tests.
    uint32_t Alpha()
    {
        static constexpr uint32_t kClusters[] = {0, 1, 8, 9, 128, 239, 240, 241, 255};
        return Chance(60) ? kClusters[Below(9)] : Next() & 0xFF;
    }
    // A 16.16 colour channel: in range, exactly 255, or stepped past either end.
    int32_t Channel()
    {
        switch (Below(5)) {
        case 0:
            return 0xFF0000;
        case 1:
            return -1 - Below(0x10000);
        case 2:
            return static_cast<int32_t>(Alpha() << 16);
        default:
            return static_cast<int32_t>(Next() % 0xFF0001);
        }
    }

private:
    std::mt19937 mEngine;
};

struct Texture {
    std::vector<uint32_t> texels;
    FillTexture record;
};

// A texture of random texels, a twentieth of them white.
Texture RandomTexture(Random& random, int width, int height)
{
    Texture t;
    t.texels.resize(size_t(width) * size_t(height));
    for (uint32_t& texel : t.texels)
        texel = random.Alpha() << 24 | (random.Chance(20) ? 0xFFFFFF : random.Next() & 0xFFFFFF);
    t.record.texels = t.texels.empty() ? nullptr : t.texels.data();
    t.record.width = uint32_t(width);
    t.record.height = uint32_t(height);
    t.record.pixelCount = uint32_t(t.texels.size());
    return t;
}

Texture MakeTexture(Random& random)
{
    static constexpr int kSizes[][2] = {{0, 0}, {1, 1}, {3, 5}, {16, 16}, {40, 9}, {64, 64}};
    const auto& size = kSizes[random.Below(6)];
    return RandomTexture(random, size[0], size[1]);
}

// A texture coordinate: inside, half a texel either side of an edge, or anywhere at all.
int32_t TextureCoordinate(Random& random, uint32_t size)
{
    switch (random.Below(6)) {
    case 0:
        return static_cast<int32_t>(random.Next());
    case 1:
        return -random.Below(0x10000);
    default:
        return static_cast<int32_t>(random.Next() % ((size + 1) << 16));
    }
}

FillVertex RandomVertex(Random& random, const Texture& t)
{
    return {static_cast<int32_t>(random.Next() % (uint32_t(kWidth - 1) << 16)),
            static_cast<int32_t>(random.Next() % (uint32_t(kHeight - 1) << 16)),
            random.Channel(),
            random.Channel(),
            random.Channel(),
            random.Channel(),
            TextureCoordinate(random, t.record.width),
            TextureCoordinate(random, t.record.height)};
}

using Triangle = std::array<FillVertex, 3>;

// Two triangles covering length x 3 pixels from a whole column, texture u stepping by a fixed
// amount per pixel (as drawn at, above and below the texture's size, a hair to twice below it, or
// mirrored) and v mostly
// changing down the rows only, so that most spans read one texture row; the others lean v
// across the span by a hair (which rounding gives a blit of no slant), a little or a whole
// row or more, so that spans whose ends share a row and spans that cross rows both come.
std::vector<Triangle> MakeRectangle(Random& random, const Texture& t, int length)
{
    static constexpr int32_t kLeans[] = {1, -1, 0x40, -0x40, 0x100, -0x100, 0x8000, -0x8000, 0x18000};
    const int32_t lean = random.Chance(60) ? 0 : kLeans[random.Below(int(std::size(kLeans)))];
    static constexpr int32_t kSteps[] = {0x10000, 0x8000, 0x5555, 0x18000, -0x8000, 0, 0x10001, 0x1FFFF, 0x20000};
    const int32_t step = random.Chance(80) ? kSteps[random.Below(int(std::size(kSteps)))]
                                           : static_cast<int32_t>(random.Next() >> 12);
    const int32_t left = random.Below(kWidth - length + 1) << 16;
    const int32_t right = left + (length << 16);
    const int32_t top = random.Below(kHeight - 3) << 16;
    const int32_t bottom = top + (3 << 16);
    const int32_t u0 = TextureCoordinate(random, t.record.width);
    const int32_t u1 = static_cast<int32_t>(static_cast<uint32_t>(u0) + static_cast<uint32_t>(step) * uint32_t(length));
    // Often on a texel row's centre or a hair past it, as a picture placed on whole pixels samples
    // (a lean then takes the span across the row's edge anywhere along it).
    const auto centred = [&](int32_t v) {
        return random.Chance(40) ? int32_t((v & ~0xFFFF) | (0x8000 + (random.Chance(50) ? 0 : random.Below(0x80))))
                                 : v;
    };
    const int32_t v0 = centred(TextureCoordinate(random, t.record.height));
    const int32_t v1 = random.Chance(50) ? v0 : centred(TextureCoordinate(random, t.record.height));
    const auto leaned = [&](int32_t v) {
        return static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(lean));
    };
    FillVertex corners[4] = {{left, top, 0, 0, 0, 0, u0, v0},
                             {right, top, 0, 0, 0, 0, u1, leaned(v0)},
                             {left, bottom, 0, 0, 0, 0, u0, v1},
                             {right, bottom, 0, 0, 0, 0, u1, leaned(v1)}};
    // One flat colour (the common case, and flat opaque Gouraud spans fill) or four.
    const bool flat = random.Chance(50);
    for (FillVertex& c : corners) {
        if (!flat || &c == corners) {
            c.a = random.Channel();
            c.r = random.Channel();
            c.g = random.Channel();
            c.b = random.Channel();
        } else {
            c.a = corners[0].a, c.r = corners[0].r, c.g = corners[0].g, c.b = corners[0].b;
        }
    }
    return {Triangle{corners[0], corners[1], corners[2]}, Triangle{corners[1], corners[3], corners[2]}};
}

using Routines = std::array<TriangleFillFunc, kTriangleFillTableSize>;

Routines Installed(FillPath path)
{
    InitSoftwareTriangleTable(path);
    Routines routines{};
    for (int i = 0; i < kTriangleFillTableSize; ++i)
        routines[size_t(i)] = gTriangleFillTable[i].load();
    return routines;
}

// Draws the triangles with both routines into copies of one random destination; true when
// every byte agrees. A 0x8888 destination is given destAlpha throughout where that is 0..255.
bool SameDrawing(Random& random, TriangleFillFunc vector, TriangleFillFunc scalar, int format,
                 const std::vector<Triangle>& triangles, const Texture& texture, const FillColor& color,
                 int destAlpha = -1)
{
    const int size = format == kPixelFormat565 || format == kPixelFormat555 ? 2 : 4;
    const int pitch = kWidth * size + 2 * size;
    std::vector<uint8_t> vectorPixels(size_t(pitch) * kHeight);
    for (uint8_t& b : vectorPixels)
        b = static_cast<uint8_t>(random.Next());
    // An opaque 0x8888 destination takes the blend's path without division.
    if (format == kPixelFormat8888 && destAlpha < 0 && random.Chance(30))
        destAlpha = 0xFF;
    if (format == kPixelFormat8888 && destAlpha >= 0) {
        for (size_t i = 3; i < vectorPixels.size(); i += 4)
            vectorPixels[i] = static_cast<uint8_t>(destAlpha);
    }
    std::vector<uint8_t> scalarPixels = vectorPixels;
    for (const Triangle& triangle : triangles) {
        Triangle a = triangle, b = triangle; // the routines may scale their records in place
        FillColor colorA = color, colorB = color;
        vector(a.data(), vectorPixels.data(), pitch, &texture.record, &colorA);
        scalar(b.data(), scalarPixels.data(), pitch, &texture.record, &colorB);
    }
    return vectorPixels == scalarPixels;
}

class FillSpansTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        hwy::SetSupportedTargetsForTest(0);
        InitSoftwareTriangleTable();
    }
};

TEST_F(FillSpansTest, EveryVectorRoutineDrawsLikeItsScalarRoutine)
{
    const Routines scalar = Installed(FillPath::kScalar);
    int targetsTested = 0;
    for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        if (FastestSpanTable() == nullptr)
            continue; // a scalar target draws with the scalar routines
        ++targetsTested;
        const Routines vector = Installed(FillPath::kFastest);
        const std::string where = std::string(" on ") + hwy::TargetName(target);
        Random random(0x5EED0000u + uint32_t(targetsTested));
        for (int index = 0; index < kTriangleFillTableSize; ++index) {
            const int format = kFormats[index / kFillBlockSize];
            if (scalar[size_t(index)] != &EmptyTriangleFill)
                ASSERT_NE(vector[size_t(index)], scalar[size_t(index)]) << "entry " << index << where;
            for (int length = 1; length <= kLongestSpan; ++length) {
                const Texture texture = MakeTexture(random);
                const FillColor color{int32_t(random.Alpha()), int32_t(random.Alpha()), int32_t(random.Alpha()),
                                      int32_t(random.Alpha())};
                ASSERT_TRUE(SameDrawing(random, vector[size_t(index)], scalar[size_t(index)], format,
                                        MakeRectangle(random, texture, length), texture, color))
                    << "entry " << index << ", spans of " << length << where;
            }
            for (int run = 0; run < 40; ++run) {
                const Texture texture = MakeTexture(random);
                const FillColor color{int32_t(random.Alpha()), int32_t(random.Alpha()), int32_t(random.Alpha()),
                                      int32_t(random.Alpha())};
                const std::vector<Triangle> triangles = {
                    {RandomVertex(random, texture), RandomVertex(random, texture), RandomVertex(random, texture)}};
                ASSERT_TRUE(SameDrawing(random, vector[size_t(index)], scalar[size_t(index)], format, triangles,
                                        texture, color))
                    << "entry " << index << ", random triangle " << run << where;
            }
        }
    }
    if (targetsTested == 0)
        GTEST_SKIP() << "this processor runs no vector instruction set the spans are built for";
}

// Over a 0x8888 destination of one alpha the lanes of a vector that blend with one alpha all
// divide by one value, in 16-bit lanes (a vector whose alphas differ divides in float): every
// 0x8888 entry against its scalar routine on such destinations (nothing under the picture, a
// trace, half, one short of opaque) under draw colour alphas that lay nothing, next to nothing,
// half and just below opaque, on rectangles whose spans are narrower than a vector, whole
// vectors or a vector and a tail.
TEST_F(FillSpansTest, BlendsOverADestinationOfOneAlphaDrawLikeTheScalarRoutines)
{
    static constexpr int kDestAlphas[] = {0x00, 0x01, 0x80, 0xFE};
    static constexpr int32_t kDrawAlphas[] = {0, 1, 9, 128, 239};
    static constexpr int kLengths[] = {1, 3, 8, 9, 15, 16, 17, 33, 67};
    const Routines scalar = Installed(FillPath::kScalar);
    int targetsTested = 0;
    for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        if (FastestSpanTable() == nullptr)
            continue;
        ++targetsTested;
        const Routines vector = Installed(FillPath::kFastest);
        Random random(0x0A1F0000u + uint32_t(targetsTested));
        const int block = TriangleFillBlock(kPixelFormat8888);
        for (int index = block; index < block + kFillBlockSize; ++index) {
            for (const int destAlpha : kDestAlphas) {
                for (const int32_t drawAlpha : kDrawAlphas) {
                    for (const int length : kLengths) {
                        const Texture texture = RandomTexture(random, 16, 16);
                        const FillColor color{drawAlpha, int32_t(random.Alpha()), int32_t(random.Alpha()),
                                              int32_t(random.Alpha())};
                        ASSERT_TRUE(SameDrawing(random, vector[size_t(index)], scalar[size_t(index)],
                                                kPixelFormat8888, MakeRectangle(random, texture, length),
                                                texture, color, destAlpha))
                            << "entry " << index << ", destination alpha " << destAlpha << ", draw alpha "
                            << drawAlpha << ", spans of " << length << " on " << hwy::TargetName(target);
                    }
                }
            }
        }
    }
    if (targetsTested == 0)
        GTEST_SKIP() << "this processor runs no vector instruction set the spans are built for";
}

// Spans whose pixels all take one colour are filled or blended against that one colour, and the
// blend over an opaque 0x8888 destination runs in 16-bit halves: both against the scalar
// routines on a table of alphas (each side of the skip and opaque thresholds, and one stepped
// past zero), colours, lengths, starting columns (every alignment of the vector stores) and
// destinations (random, opaque, one alpha throughout), Gouraud and draw-colour modulated; a
// few rectangles are tall enough that their spans go in more than one batch.
TEST_F(FillSpansTest, FlatSpansDrawLikeTheScalarRoutines)
{
    constexpr int kWide = 160;
    // Mostly three rows; some rectangles are taller than a batch of spans.
    static constexpr int kRowCounts[] = {3, 70};
    static constexpr int32_t kAlphas[] = {0x80000,  0x80001,  0x90000,  0x7F0000, 0x800000,
                                          0xEFFFFF, 0xF00000, 0xF00001, 0xFF0000, -1};
    struct Colour {
        int32_t r, g, b;
    };
    static constexpr Colour kColours[] = {
        {0xFF0000, 0x800000, 0x400000}, {0, 0, 0}, {0xFFFFFF, 0x12345, 0xFF0000}, {-1, 0x7FFFFF, 0x10000}};
    static constexpr int kLengths[] = {1, 5, 8, 9, 15, 16, 17, 31, 32, 33, 47, 64, 65, 100, 129};
    enum class Under { kRandom, kOpaque, kOneAlpha };
    const Routines scalar = Installed(FillPath::kScalar);
    int targetsTested = 0;
    for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        if (FastestSpanTable() == nullptr)
            continue;
        ++targetsTested;
        const Routines vector = Installed(FillPath::kFastest);
        Random random(0xF1A70000u + uint32_t(targetsTested));
        for (const int format : kFormats) {
            const int size = format == kPixelFormat565 || format == kPixelFormat555 ? 2 : 4;
            const int pitch = kWide * size;
            for (const int entry : {int{kFillVertexColor}, kFillVertexColor + kFillGlobalColor}) {
                const auto index = size_t(TriangleFillBlock(format) + entry);
                for (const int32_t alpha : kAlphas) {
                    for (const Colour& colour : kColours) {
                        for (const int length : kLengths) {
                            for (int left = 0; left < 17; ++left) {
                                const int rows =
                                    kRowCounts[(length == 1 || length == 17) && left == 0 ? 1 : 0];
                                for (const Under under : {Under::kRandom, Under::kOpaque, Under::kOneAlpha}) {
                                    if (under != Under::kRandom && format != kPixelFormat8888)
                                        continue;
                                    std::vector<uint8_t> pixels(size_t(pitch) * size_t(rows));
                                    for (size_t i = 0; i < pixels.size(); i += 4) {
                                        const uint32_t word = random.Next();
                                        std::memcpy(&pixels[i], &word, 4);
                                        if (size == 4 && under != Under::kRandom)
                                            pixels[i + 3] = under == Under::kOpaque ? 0xFF : 0xFE;
                                    }
                                    std::vector<uint8_t> expected = pixels;
                                    const int32_t x0 = left << 16, x1 = (left + length) << 16;
                                    const FillVertex corners[4] = {
                                        {x0, 0, alpha, colour.r, colour.g, colour.b},
                                        {x1, 0, alpha, colour.r, colour.g, colour.b},
                                        {x0, rows << 16, alpha, colour.r, colour.g, colour.b},
                                        {x1, rows << 16, alpha, colour.r, colour.g, colour.b}};
                                    const FillColor color{128, 255, 200, 7};
                                    for (const auto& t : {Triangle{corners[0], corners[1], corners[2]},
                                                          Triangle{corners[1], corners[3], corners[2]}}) {
                                        Triangle a = t, b = t;
                                        FillColor colorA = color, colorB = color;
                                        vector[index](a.data(), pixels.data(), pitch, nullptr, &colorA);
                                        scalar[index](b.data(), expected.data(), pitch, nullptr, &colorB);
                                    }
                                    ASSERT_EQ(pixels, expected)
                                        << "entry " << index << ", alpha " << alpha << ", colour " << colour.r
                                        << ", length " << length << ", from column " << left << " on "
                                        << hwy::TargetName(target);
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    if (targetsTested == 0)
        GTEST_SKIP() << "this processor runs no vector instruction set the spans are built for";
}

// An opaque triangle of one colour is filled with one pixel value by vector stores that differ
// with the span's length and its start's place in a vector (masked or whole, aligned or not,
// four to a turn or by the count's bits): against the scalar routines on one-row triangles of
// every length up to eight widest vectors of 16-bit pixels and beyond, from every start column
// of a vector (the picture's rows on vector boundaries), flush with the left or the right edge
// of the picture's rows, opaque alphas on and past the threshold, Gouraud and draw-colour modulated.
// The bytes around the picture are compared too, so that a store past either end shows.
TEST_F(FillSpansTest, OpaqueFlatFillsWriteEveryLengthFromEveryColumn)
{
    constexpr int kLongest = 264;
    constexpr int kStarts = 32;
    constexpr int kWide = kLongest + kStarts;
    constexpr size_t kSlack = 128;
    static constexpr int32_t kOpaqueAlphas[] = {0xF00001, 0xFF0000, -1};
    const Routines scalar = Installed(FillPath::kScalar);
    int targetsTested = 0;
    for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        if (FastestSpanTable() == nullptr)
            continue;
        ++targetsTested;
        const Routines vector = Installed(FillPath::kFastest);
        Random random(0x0FA10000u + uint32_t(targetsTested));
        for (const int format : kFormats) {
            const int size = format == kPixelFormat565 || format == kPixelFormat555 ? 2 : 4;
            // Rows a whole number of the widest vectors long, so that start columns map to fixed
            // places in a vector.
            const int pitch = (kWide * size + 63) / 64 * 64;
            std::vector<uint32_t> before((size_t(pitch) * kLongest + 2 * kSlack + 64) / 4);
            for (auto& word : before)
                word = random.Next();
            std::vector<uint8_t> buffer(before.size() * 4);
            std::vector<uint8_t> expected(buffer.size());
            const size_t offset =
                kSlack + (64 - reinterpret_cast<uintptr_t>(buffer.data() + kSlack) % 64) % 64;
            for (const bool flushRight : {false, true}) {
                for (int start = 0; start < kStarts; ++start) {
                    std::memcpy(buffer.data(), before.data(), buffer.size());
                    std::memcpy(expected.data(), before.data(), expected.size());
                    for (int length = 1; length <= kLongest; ++length) {
                        const int row = length - 1;
                        const int x0 = flushRight ? pitch / size - start - length : start;
                        const int32_t alpha = kOpaqueAlphas[size_t(length) % std::size(kOpaqueAlphas)];
                        const int32_t red = random.Channel();
                        const int32_t green = random.Channel();
                        const int32_t blue = random.Channel();
                        const Triangle triangle = {
                            FillVertex{x0 << 16, row << 16, alpha, red, green, blue},
                            FillVertex{(x0 + length) << 16, row << 16, alpha, red, green, blue},
                            FillVertex{x0 << 16, (row + 1) << 16, alpha, red, green, blue}};
                        const int entry =
                            length % 2 == 0 ? int{kFillVertexColor} : kFillVertexColor + kFillGlobalColor;
                        const auto index = size_t(TriangleFillBlock(format) + entry);
                        const FillColor color{255, 200, 255, 7};
                        Triangle a = triangle, b = triangle;
                        FillColor colorA = color, colorB = color;
                        vector[index](a.data(), buffer.data() + offset, pitch, nullptr, &colorA);
                        scalar[index](b.data(), expected.data() + offset, pitch, nullptr, &colorB);
                    }
                    if (buffer == expected)
                        continue;
                    for (size_t i = 0; i < buffer.size(); ++i) {
                        if (buffer[i] == expected[i])
                            continue;
                        const auto at = int64_t(i) - int64_t(offset);
                        FAIL() << "byte " << at << " (row " << at / pitch << ", column "
                               << (at % pitch) / size << ") differs: spans from column " << start
                               << (flushRight ? " short of the right edge" : "") << ", format " << std::hex
                               << format << std::dec << " on " << hwy::TargetName(target);
                    }
                }
            }
        }
    }
    if (targetsTested == 0)
        GTEST_SKIP() << "this processor runs no vector instruction set the spans are built for";
}

// The vector blend divides in 16-bit lanes where a vector has one divisor, else in float: every
// numerator a blend can make (below 2^17) by every divisor (1..256) gives the truncated quotient,
// clamped to 255, on every instruction set, with one divisor across each vector (the 16-bit
// multiplier from the table); and a spread of numerators by divisors that differ from lane to
// lane (the reciprocal divided out in float) gives the same.
TEST_F(FillSpansTest, BlendQuotientsAreExactForEveryNumeratorAndDivisor)
{
    constexpr uint32_t kNumerators = 1u << 17;
    constexpr uint32_t kSpreadStep = 61;
    std::vector<uint32_t> numerators(kNumerators);
    std::vector<uint32_t> divisors(kNumerators);
    std::vector<uint32_t> quotients(kNumerators);
    int targetsTested = 0;
    for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        const SpanTable* table = FastestSpanTable();
        if (table == nullptr)
            continue;
        ++targetsTested;
        ASSERT_NE(table->blendQuotients, nullptr);
        for (uint32_t divisor = 1; divisor <= 256; ++divisor) {
            std::iota(numerators.begin(), numerators.end(), 0u);
            std::fill(divisors.begin(), divisors.end(), divisor);
            table->blendQuotients(numerators.data(), divisors.data(), quotients.data(), kNumerators);
            uint32_t expected = 0, remainder = 0;
            for (uint32_t n = 0; n < kNumerators; ++n, ++remainder) {
                if (remainder == divisor)
                    ++expected, remainder = 0;
                if (quotients[n] != std::min(expected, 255u))
                    FAIL() << n << " / " << divisor << " gave " << quotients[n] << " on " << hwy::TargetName(target);
            }
            // Neighbouring lanes take neighbouring divisors.
            const uint32_t count = kNumerators / kSpreadStep;
            for (uint32_t i = 0; i < count; ++i) {
                numerators[i] = i * kSpreadStep + divisor % kSpreadStep;
                divisors[i] = (divisor + i) % 256 + 1;
            }
            table->blendQuotients(numerators.data(), divisors.data(), quotients.data(), count);
            for (uint32_t i = 0; i < count; ++i) {
                if (quotients[i] != std::min(numerators[i] / divisors[i], 255u))
                    FAIL() << numerators[i] << " / " << divisors[i] << " gave " << quotients[i]
                           << " (divisors differing by lane) on " << hwy::TargetName(target);
            }
        }
    }
    if (targetsTested == 0)
        GTEST_SKIP() << "this processor runs no vector instruction set the spans are built for";
}

// Whole-pixel spans with alpha pass over the vectors and tails whose texels are all at or below
// the skip alpha: against the scalar routines on a texture clear but for one texel (at or just
// above the skip alpha), placed at the last lane of a narrow or a wide vector, the first of the
// next, in a tail or not at all, on spans that read one row, read every other texel, or start off
// the texture, plain and modulated.
TEST_F(FillSpansTest, ClearTexelRunsDrawLikeTheScalarRoutines)
{
    constexpr int kTextureWidth = 96;
    static constexpr int kInks[] = {-1, 3, 7, 15, 16, 33};
    static constexpr uint32_t kInkAlphas[] = {8, 9};
    static constexpr int kLengths[] = {5, 17, 40};
    static constexpr int32_t kSteps[] = {0x10000, 0x20000};
    const Routines scalar = Installed(FillPath::kScalar);
    int targetsTested = 0;
    for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        if (FastestSpanTable() == nullptr)
            continue;
        ++targetsTested;
        const Routines vector = Installed(FillPath::kFastest);
        Random random(0xC1EA0000u + uint32_t(targetsTested));
        for (const int ink : kInks) {
            for (const uint32_t inkAlpha : kInkAlphas) {
                Texture texture;
                texture.texels.resize(size_t(kTextureWidth) * 2);
                for (size_t i = 0; i < texture.texels.size(); ++i)
                    texture.texels[i] = (i % 2 == 0 ? 0u : 8u) << 24 | (random.Next() & 0xFFFFFF);
                if (ink >= 0)
                    texture.texels[size_t(ink)] = texture.texels[size_t(kTextureWidth + ink)] =
                        inkAlpha << 24 | 0x3080C0;
                texture.record.texels = texture.texels.data();
                texture.record.width = kTextureWidth;
                texture.record.height = 2;
                texture.record.pixelCount = uint32_t(texture.texels.size());
                for (const int format : kFormats) {
                    for (const int modulation :
                         {0, int{kFillGlobalColor}, int{kFillVertexColor}}) {
                        const auto index = size_t(TriangleFillBlock(format) + kFillTextured + kFillAlpha + modulation);
                        for (const int length : kLengths) {
                            for (const int32_t step : kSteps) {
                                for (const int32_t u0 : {0x8000, -0x28000}) {
                                    const int32_t x0 = 3 << 16, x1 = (3 + length) << 16;
                                    const int32_t u1 = u0 + step * length;
                                    const int32_t a = 0xF00000, r = 0xFF0000, g = 0x800000, b = 0x400000;
                                    const FillVertex corners[4] = {{x0, 0, a, r, g, b, u0, 0x8000},
                                                                   {x1, 0, a, r, g, b, u1, 0x8000},
                                                                   {x0, 2 << 16, a, r, g, b, u0, 0x18000},
                                                                   {x1, 2 << 16, a, r, g, b, u1, 0x18000}};
                                    const std::vector<Triangle> triangles = {
                                        Triangle{corners[0], corners[1], corners[2]},
                                        Triangle{corners[1], corners[3], corners[2]}};
                                    ASSERT_TRUE(SameDrawing(random, vector[index], scalar[index], format, triangles,
                                                            texture, FillColor{200, 255, 128, 64}))
                                        << "entry " << index << ", ink at " << ink << " of alpha " << inkAlpha
                                        << ", span of " << length << " stepping " << step << " from u " << u0
                                        << " on " << hwy::TargetName(target);
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    if (targetsTested == 0)
        GTEST_SKIP() << "this processor runs no vector instruction set the spans are built for";
}

// The scalar pixel operation over a span, as the vector span routines are checked against it.
template <class Format, int kEntry>
void ScalarSpan(void* pixels, int64_t count, const uint32_t* value, const uint32_t* step, const SpanContext& context)
{
    using Op = TexturedPixel<Format, kEntry>;
    constexpr int kFields = Op::kVertexColor ? 6 : 2;
    const Op op{*context.texture, context.drawColor};
    uint32_t fields[kFields];
    std::copy(value, value + kFields, fields);
    auto* pixel = static_cast<typename Format::Pixel*>(pixels);
    for (int64_t i = 0; i < count; ++i, ++pixel) {
        op(pixel, fields);
        for (int f = 0; f < kFields; ++f)
            fields[f] += step[f];
    }
}

// Filtered spans whose v crosses one texel row's edge (as the slanted side of a blit's triangle
// leans v by a hair a pixel) are read in one row before the crossing and the next after it:
// against the scalar operation on a table of formats, entries (plain, draw colour, vertex
// colour), span lengths, the pixel that crosses first (the second, in a middle vector, on a
// vector's first lane, the last), v steps either way, column steps from none to two a pixel
// with the fractions each brings, texels of every alpha class, destinations random and opaque,
// and edges in the middle of the texture, where the lower taps reach its last row, above its last
// row and above its first (the last two read outside it, and must be checked).
TEST_F(FillSpansTest, FilteredSpansCrossingARowDrawLikeTheScalarPixel)
{
    using Span = void (*)(void*, int64_t, const uint32_t*, const uint32_t*, const SpanContext&);
    struct Entry {
        int format;
        int entry;
        Span scalar;
    };
    static constexpr Entry kEntries[] = {
        {kPixelFormat8888, 25, &ScalarSpan<Format8888, 25>}, {kPixelFormat8888, 27, &ScalarSpan<Format8888, 27>},
        {kPixelFormat8888, 31, &ScalarSpan<Format8888, 31>}, {kPixelFormat888, 25, &ScalarSpan<Format888, 25>},
        {kPixelFormat888, 27, &ScalarSpan<Format888, 27>},   {kPixelFormat888, 17, &ScalarSpan<Format888, 17>},
        {kPixelFormat565, 25, &ScalarSpan<Format565, 25>},   {kPixelFormat565, 31, &ScalarSpan<Format565, 31>},
        {kPixelFormat555, 27, &ScalarSpan<Format555, 27>},   {kPixelFormat555, 19, &ScalarSpan<Format555, 19>}};
    static constexpr int64_t kLengths[] = {8, 16, 37, 67};
    static constexpr int32_t kRowSteps[] = {-1, 1, -0x2A0, 0x1C0};
    static constexpr int32_t kColumnSteps[] = {0x10000, 0xC001, 0x18000, 0x20000, 0};
    enum class Where { kMiddle, kLowerTapsOnLastRow, kLastRow, kAboveFirst };
    constexpr int kTextureWidth = 150;
    constexpr int kTextureHeight = 6;
    Random random(0xC2055000u);
    const Texture picture = RandomTexture(random, kTextureWidth, kTextureHeight);
    const FillTexture& texture = picture.record;
    int targetsTested = 0;
    for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        const SpanTable* table = FastestSpanTable();
        if (table == nullptr)
            continue;
        ++targetsTested;
        for (const Entry& e : kEntries) {
            const Span vector = (*table)[size_t(TriangleFillBlock(e.format) + e.entry)];
            const int size = e.format == kPixelFormat565 || e.format == kPixelFormat555 ? 2 : 4;
            const bool vertexColour = (e.entry & kFillVertexColor) != 0;
            for (const int64_t length : kLengths) {
                const int64_t crossings[] = {1, length / 2 + 1, std::max<int64_t>(1, (length - 1) / 8 * 8), length - 1};
                for (const int64_t crossing : crossings) {
                    for (const int32_t rowStep : kRowSteps) {
                        for (const int32_t columnStep : kColumnSteps) {
                            for (const Where where : {Where::kMiddle, Where::kLowerTapsOnLastRow, Where::kLastRow,
                                                      Where::kAboveFirst}) {
                                // The edge between rows row - 1 and row of the sample (v less half
                                // a texel), crossed first by pixel crossing.
                                static constexpr int64_t kRows[] = {2, kTextureHeight - 2, kTextureHeight - 1, 0};
                                const int64_t row = kRows[int(where)];
                                const int64_t edge = row << 16;
                                const int64_t slack = random.Below(std::abs(rowStep));
                                const int64_t sample = rowStep < 0 ? edge - crossing * rowStep - 1 - slack
                                                                   : edge - crossing * rowStep + slack;
                                const uint32_t column = uint32_t(random.Below(8) << 16 | random.Below(0x10000));
                                const uint32_t u = column + 0x8000;
                                const uint32_t v = uint32_t(sample + 0x8000);
                                std::vector<uint32_t> value = {u, v};
                                std::vector<uint32_t> step = {uint32_t(columnStep), uint32_t(rowStep)};
                                if (vertexColour) {
                                    value.insert(value.begin(), {random.Alpha() << 16, 0xFF0000, 0x804000, 0x3F0000});
                                    step.insert(step.begin(), {random.Chance(50) ? 0u : 0x100u, 0, 0, 0});
                                }
                                SpanContext context;
                                context.texture = &texture;
                                context.drawColor = {random.Alpha(), 255, random.Alpha(), 200};
                                std::vector<uint8_t> pixels(size_t(length + 2) * size_t(size));
                                for (uint8_t& b : pixels)
                                    b = static_cast<uint8_t>(random.Next());
                                if (size == 4 && random.Chance(50)) {
                                    for (size_t i = 3; i < pixels.size(); i += 4)
                                        pixels[i] = 0xFF;
                                }
                                std::vector<uint8_t> expected = pixels;
                                vector(pixels.data() + size, length, value.data(), step.data(), context);
                                e.scalar(expected.data() + size, length, value.data(), step.data(), context);
                                ASSERT_EQ(pixels, expected)
                                    << "entry " << e.entry << " of format " << std::hex << e.format << std::dec
                                    << ", " << length << " pixels crossing at " << crossing << ", v step "
                                    << rowStep << ", u step " << columnStep << ", edge at row " << row << " on "
                                    << hwy::TargetName(target);
                            }
                        }
                    }
                }
            }
        }
    }
    if (targetsTested == 0)
        GTEST_SKIP() << "this processor runs no vector instruction set the spans are built for";
}

// Nearest spans whose pixels all read one texel (a one-texel picture stretched over the screen)
// lay that texel's one colour: against the scalar operation on a table of formats, entries
// (plain, draw colour, alpha, both), texel and draw alphas on each side of the skip and opaque
// thresholds, lengths with and without a tail, and spans that stay in one texel (either way, v
// stepping too, past the texture's last texel, at a column below zero) or leave it by their last
// pixel, wrap u past zero or start one texel over.
TEST_F(FillSpansTest, OneTexelSpansDrawLikeTheScalarPixel)
{
    using Span = void (*)(void*, int64_t, const uint32_t*, const uint32_t*, const SpanContext&);
    struct Entry {
        int format;
        int entry;
        Span scalar;
    };
    static constexpr Entry kEntries[] = {{kPixelFormat8888, 16, &ScalarSpan<Format8888, 16>},
                                         {kPixelFormat8888, 18, &ScalarSpan<Format8888, 18>},
                                         {kPixelFormat8888, 24, &ScalarSpan<Format8888, 24>},
                                         {kPixelFormat8888, 26, &ScalarSpan<Format8888, 26>},
                                         {kPixelFormat888, 16, &ScalarSpan<Format888, 16>},
                                         {kPixelFormat888, 18, &ScalarSpan<Format888, 18>},
                                         {kPixelFormat888, 24, &ScalarSpan<Format888, 24>},
                                         {kPixelFormat888, 26, &ScalarSpan<Format888, 26>},
                                         {kPixelFormat565, 16, &ScalarSpan<Format565, 16>},
                                         {kPixelFormat565, 18, &ScalarSpan<Format565, 18>},
                                         {kPixelFormat565, 24, &ScalarSpan<Format565, 24>},
                                         {kPixelFormat565, 26, &ScalarSpan<Format565, 26>},
                                         {kPixelFormat555, 16, &ScalarSpan<Format555, 16>},
                                         {kPixelFormat555, 18, &ScalarSpan<Format555, 18>},
                                         {kPixelFormat555, 24, &ScalarSpan<Format555, 24>},
                                         {kPixelFormat555, 26, &ScalarSpan<Format555, 26>}};
    // Texel alpha and draw alpha.
    static constexpr uint32_t kAlphas[][2] = {{0, 255},   {8, 255},   {9, 255}, {128, 255}, {239, 255},
                                              {240, 255}, {255, 0},   {255, 1}, {255, 240}, {255, 241},
                                              {128, 128}, {255, 255}, {60, 200}};
    static constexpr int64_t kLengths[] = {1, 5, 8, 9, 16, 17, 33, 67};
    enum class Place {
        kInside,
        kBackwards,
        kLeaning,
        kPastTheEnd,
        kBelowZero,
        kLeavesByOne,
        kWraps,
        kNextTexel
    };
    constexpr int kTextureWidth = 3;
    constexpr int kTextureHeight = 2;
    Random random(0x0E7E0000u);
    int targetsTested = 0;
    for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        const SpanTable* table = FastestSpanTable();
        if (table == nullptr)
            continue;
        ++targetsTested;
        for (const Entry& e : kEntries) {
            const Span vector = (*table)[size_t(TriangleFillBlock(e.format) + e.entry)];
            const int size = e.format == kPixelFormat565 || e.format == kPixelFormat555 ? 2 : 4;
            for (const auto& alphas : kAlphas) {
                std::vector<uint32_t> texels(size_t(kTextureWidth) * kTextureHeight);
                for (uint32_t& texel : texels)
                    texel = random.Alpha() << 24 | (random.Next() & 0xFFFFFF);
                // The texel the spans read, in the middle of the last row.
                texels[kTextureWidth + 1] = alphas[0] << 24 | (random.Next() & 0xFFFFFF);
                FillTexture texture;
                texture.texels = texels.data();
                texture.width = kTextureWidth;
                texture.height = kTextureHeight;
                texture.pixelCount = uint32_t(texels.size());
                SpanContext context;
                context.texture = &texture;
                context.drawColor = {alphas[1], 255, 200, 7};
                for (const int64_t length : kLengths) {
                    for (const Place place :
                         {Place::kInside, Place::kBackwards, Place::kLeaning, Place::kPastTheEnd,
                          Place::kBelowZero, Place::kLeavesByOne, Place::kWraps, Place::kNextTexel}) {
                        // Inside: u crosses at most the whole of column 1, first to last pixel.
                        const uint32_t reach = 0xFFFF - uint32_t(random.Below(0x100));
                        const uint32_t spread = length > 1 ? reach / uint32_t(length - 1) : 0;
                        const uint32_t start =
                            uint32_t(random.Below(int(reach - spread * uint32_t(length - 1)) + 1));
                        uint32_t u = 0x10000 + start;
                        int32_t uStep = int32_t(spread);
                        uint32_t v = 0x18000;
                        int32_t vStep = 0;
                        switch (place) {
                        case Place::kInside:
                            break;
                        case Place::kBackwards:
                            u = 0x1FFFF - start;
                            uStep = -uStep;
                            break;
                        case Place::kLeaning:
                            v = 0x10000 + start;
                            vStep = int32_t(spread);
                            break;
                        case Place::kPastTheEnd:
                            u += 0x20000; // column 3 of row 1: past the last texel
                            break;
                        case Place::kBelowZero:
                            u -= 0x20000; // column 65535
                            break;
                        case Place::kLeavesByOne:
                            if (length == 1)
                                continue;
                            u = 0x20000 - uint32_t(length - 1) * spread; // the last pixel reads column 2
                            break;
                        case Place::kWraps:
                            if (length == 1)
                                continue;
                            u = uint32_t(0) - uint32_t(uStep) * uint32_t(length / 2);
                            break;
                        case Place::kNextTexel:
                            u += 0x10000; // column 2
                            break;
                        }
                        const uint32_t value[2] = {u, v};
                        const uint32_t step[2] = {uint32_t(uStep), uint32_t(vStep)};
                        const int64_t lead = 1 + random.Below(3);
                        std::vector<uint8_t> pixels(size_t(length + lead + 1) * size_t(size));
                        for (uint8_t& b : pixels)
                            b = static_cast<uint8_t>(random.Next());
                        if (size == 4 && random.Chance(50)) {
                            for (size_t i = 3; i < pixels.size(); i += 4)
                                pixels[i] = 0xFF;
                        }
                        std::vector<uint8_t> expected = pixels;
                        vector(pixels.data() + lead * size, length, value, step, context);
                        e.scalar(expected.data() + lead * size, length, value, step, context);
                        ASSERT_EQ(pixels, expected)
                            << "entry " << e.entry << " of format " << std::hex << e.format << std::dec
                            << ", " << length << " pixels placed " << int(place) << " (u " << std::hex << u
                            << " step " << uStep << std::dec << "), texel alpha " << alphas[0]
                            << ", draw alpha " << alphas[1] << " on " << hwy::TargetName(target);
                    }
                }
            }
        }
    }
    if (targetsTested == 0)
        GTEST_SKIP() << "this processor runs no vector instruction set the spans are built for";
}

// A filtered span's last pixels, fewer than a vector, read their one texture row with whole-vector
// loads where every read lies inside the texture, and are checked texel by texel where not; a span
// sampling texel corners one texel a pixel (a picture on whole pixels at its size) reads one texel
// a pixel. Against the scalar operation on a table of formats, entries, every span length up to 33
// (every tail length of the narrow and the wide vectors), column steps of at most one a pixel (and
// just past it), v level or leaning by a hair, fractions anywhere in the texel or none, and spans
// in the middle of the texture, ending in its last rows, or on its last row ending one texel
// before its last, on it, or one past it.
TEST_F(FillSpansTest, FilteredSpansDrawTheirLastPixelsLikeTheScalarPixel)
{
    using Span = void (*)(void*, int64_t, const uint32_t*, const uint32_t*, const SpanContext&);
    struct Entry {
        int format;
        int entry;
        Span scalar;
    };
    static constexpr Entry kEntries[] = {{kPixelFormat8888, 25, &ScalarSpan<Format8888, 25>},
                                         {kPixelFormat8888, 27, &ScalarSpan<Format8888, 27>},
                                         {kPixelFormat8888, 31, &ScalarSpan<Format8888, 31>},
                                         {kPixelFormat888, 25, &ScalarSpan<Format888, 25>},
                                         {kPixelFormat888, 17, &ScalarSpan<Format888, 17>},
                                         {kPixelFormat565, 25, &ScalarSpan<Format565, 25>},
                                         {kPixelFormat555, 27, &ScalarSpan<Format555, 27>}};
    static constexpr int32_t kColumnSteps[] = {0x10000, 0xC001, 0x8000, 0, 0x10001};
    static constexpr int32_t kRowSteps[] = {0, 1, -1};
    constexpr int64_t kLongest = 33;
    constexpr int kTextureWidth = 64;
    constexpr int kTextureHeight = 5;
    Random random(0x7A115000u);
    const Texture picture = RandomTexture(random, kTextureWidth, kTextureHeight);
    const FillTexture& texture = picture.record;
    int targetsTested = 0;
    for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        const SpanTable* table = FastestSpanTable();
        if (table == nullptr)
            continue;
        ++targetsTested;
        for (const Entry& e : kEntries) {
            const Span vector = (*table)[size_t(TriangleFillBlock(e.format) + e.entry)];
            const int size = e.format == kPixelFormat565 || e.format == kPixelFormat555 ? 2 : 4;
            const bool vertexColour = (e.entry & kFillVertexColor) != 0;
            for (int64_t length = 1; length <= kLongest; ++length) {
                for (const int32_t columnStep : kColumnSteps) {
                    for (const int32_t rowStep : kRowSteps) {
                        for (int place = 0; place < 6; ++place) {
                            const int where = place / 2;
                            const bool corner = place % 2 != 0;
                            // The sample (u and v less half a texel) stays in one texel row. Near
                            // the end (1), the last pixel's lower right tap is the texture's last
                            // texel or one of the few before it; on the last row (2), the last
                            // pixel's sample lies one texel before the last, on it or past it.
                            const int64_t fraction = corner ? 0 : random.Below(0x10000);
                            const int64_t reach = (int64_t{columnStep} * (length - 1) + fraction) >> 16;
                            const int64_t column = where == 1   ? kTextureWidth - 2 - reach - random.Below(3)
                                                   : where == 2 ? kTextureWidth - 2 - reach + random.Below(3)
                                                                : random.Below(8);
                            const int64_t row = where == 1   ? kTextureHeight - 2
                                                : where == 2 ? kTextureHeight - 1
                                                             : random.Below(kTextureHeight - 1);
                            const int64_t rowFraction =
                                corner ? 0 : kLongest + random.Below(0x10000 - 2 * kLongest);
                            const uint32_t u = uint32_t((column << 16) + fraction + 0x8000);
                            const uint32_t v = uint32_t((row << 16) + rowFraction + 0x8000);
                            std::vector<uint32_t> value = {u, v};
                            std::vector<uint32_t> step = {uint32_t(columnStep), uint32_t(rowStep)};
                            if (vertexColour) {
                                value.insert(value.begin(),
                                             {random.Alpha() << 16, 0xFF0000, 0x804000, 0x3F0000});
                                step.insert(step.begin(), {random.Chance(50) ? 0u : 0x100u, 0, 0, 0});
                            }
                            SpanContext context;
                            context.texture = &texture;
                            context.drawColor = {random.Alpha(), 255, random.Alpha(), 200};
                            std::vector<uint8_t> pixels(size_t(length + 2) * size_t(size));
                            for (uint8_t& b : pixels)
                                b = static_cast<uint8_t>(random.Next());
                            if (size == 4 && random.Chance(50)) {
                                for (size_t i = 3; i < pixels.size(); i += 4)
                                    pixels[i] = 0xFF;
                            }
                            std::vector<uint8_t> expected = pixels;
                            vector(pixels.data() + size, length, value.data(), step.data(), context);
                            e.scalar(expected.data() + size, length, value.data(), step.data(), context);
                            ASSERT_EQ(pixels, expected)
                                << "entry " << e.entry << " of format " << std::hex << e.format << std::dec
                                << ", " << length << " pixels from column " << column << " + " << fraction
                                << "/65536 of row " << row << ", u step " << columnStep << ", v step "
                                << rowStep << (corner ? ", on texel corners" : "") << " on "
                                << hwy::TargetName(target);
                        }
                    }
                }
            }
        }
    }
    if (targetsTested == 0)
        GTEST_SKIP() << "this processor runs no vector instruction set the spans are built for";
}

// The last pixels of a whole-pixel span with alpha that lie in one texture row (fewer than a
// vector, after whole vectors or alone) are read from that row with one load, where the vector
// that load reads lies inside the texture, else texel by texel. Against the scalar operation on a
// table of formats and entries (plain, draw colour, vertex colour), lengths from one pixel to two
// vectors and a tail, column steps from a whole texel to a picture drawn many times its size and
// none (and, read texel by texel, more than a texel and backwards), v level, leaning a hair or
// crossing rows, and spans in the middle of the texture, ending on or just
// before its last texel (where the load would reach past it), on its last row, and starting off
// its left edge.
TEST_F(FillSpansTest, WholePixelSpansDrawTheirLastPixelsLikeTheScalarPixel)
{
    using Span = void (*)(void*, int64_t, const uint32_t*, const uint32_t*, const SpanContext&);
    struct Entry {
        int format;
        int entry;
        Span scalar;
    };
    static constexpr Entry kEntries[] = {{kPixelFormat8888, 24, &ScalarSpan<Format8888, 24>},
                                         {kPixelFormat8888, 26, &ScalarSpan<Format8888, 26>},
                                         {kPixelFormat888, 24, &ScalarSpan<Format888, 24>},
                                         {kPixelFormat888, 26, &ScalarSpan<Format888, 26>},
                                         {kPixelFormat888, 28, &ScalarSpan<Format888, 28>},
                                         {kPixelFormat565, 26, &ScalarSpan<Format565, 26>},
                                         {kPixelFormat555, 30, &ScalarSpan<Format555, 30>}};
    static constexpr int32_t kColumnSteps[] = {0x10000, 0xFFFF, 0x8000, 0x1C00, 0, 0x18000, -0x8000};
    static constexpr int32_t kRowSteps[] = {0, 1, -1, 0x2000};
    enum Place { kMiddle, kEndsOnLastTexel, kEndsBeforeLastTexel, kLastRow, kOffLeftEdge, kPlaces };
    constexpr int64_t kLongest = 40;
    constexpr int kTextureWidth = 24;
    constexpr int kTextureHeight = 4;
    Random random(0x7A11E000u);
    const Texture picture = RandomTexture(random, kTextureWidth, kTextureHeight);
    const FillTexture& texture = picture.record;
    int targetsTested = 0;
    for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        const SpanTable* table = FastestSpanTable();
        if (table == nullptr)
            continue;
        ++targetsTested;
        for (const Entry& e : kEntries) {
            const Span vector = (*table)[size_t(TriangleFillBlock(e.format) + e.entry)];
            const int size = e.format == kPixelFormat565 || e.format == kPixelFormat555 ? 2 : 4;
            const bool vertexColour = (e.entry & kFillVertexColor) != 0;
            for (int64_t length = 1; length <= kLongest; ++length) {
                for (const int32_t columnStep : kColumnSteps) {
                    for (const int32_t rowStep : kRowSteps) {
                        for (int place = 0; place < kPlaces; ++place) {
                            const int64_t fraction = random.Below(0x10000);
                            const int64_t reach = (int64_t{columnStep} * (length - 1) + fraction) >> 16;
                            const int64_t last = kTextureWidth - 1;
                            const int64_t row = place == kMiddle ? random.Below(kTextureHeight - 1) : kTextureHeight - 1;
                            int64_t column = random.Below(4);
                            if (place == kEndsOnLastTexel)
                                column = last - reach;
                            else if (place == kEndsBeforeLastTexel)
                                column = last - reach - 1 - random.Below(3);
                            else if (place == kOffLeftEdge)
                                column = -1;
                            const int64_t rowFraction = kLongest + random.Below(0x10000 - 2 * kLongest);
                            const uint32_t u = uint32_t((column << 16) + fraction);
                            const uint32_t v = uint32_t((row << 16) + rowFraction);
                            std::vector<uint32_t> value = {u, v};
                            std::vector<uint32_t> step = {uint32_t(columnStep), uint32_t(rowStep)};
                            if (vertexColour) {
                                value.insert(value.begin(),
                                             {random.Alpha() << 16, 0xFF0000, 0x804000, 0x3F0000});
                                step.insert(step.begin(), {random.Chance(50) ? 0u : 0x100u, 0, 0, 0});
                            }
                            SpanContext context;
                            context.texture = &texture;
                            context.drawColor = {random.Alpha(), 255, random.Alpha(), 200};
                            std::vector<uint8_t> pixels(size_t(length + 2) * size_t(size));
                            for (uint8_t& b : pixels)
                                b = static_cast<uint8_t>(random.Next());
                            std::vector<uint8_t> expected = pixels;
                            vector(pixels.data() + size, length, value.data(), step.data(), context);
                            e.scalar(expected.data() + size, length, value.data(), step.data(), context);
                            ASSERT_EQ(pixels, expected)
                                << "entry " << e.entry << " of format " << std::hex << e.format << std::dec
                                << ", " << length << " pixels from column " << column << " + " << fraction
                                << "/65536 of row " << row << ", u step " << columnStep << ", v step "
                                << rowStep << " on " << hwy::TargetName(target);
                        }
                    }
                }
            }
        }
    }
    if (targetsTested == 0)
        GTEST_SKIP() << "this processor runs no vector instruction set the spans are built for";
}

// A point-sampled fill with alpha and a draw colour that covers several pixels for each texel (a
// small sprite drawn large) draws from a copy of the texture tinted once: against the scalar
// routine on a table of formats, textures (one texel to 8 x 8, with clear and skip-edge texels),
// draw colours (alphas that lay nothing, at and past the skip edge, half, at and past the opaque
// edge, full, and past a byte, where no copy is made), and triangles drawn large, unturned or
// turned, the texture reaching past their edges or not.
TEST_F(FillSpansTest, SpritesDrawnLargeWithADrawColourDrawLikeTheScalarRoutine)
{
    static constexpr int kSizes[][2] = {{1, 1}, {2, 2}, {5, 3}, {8, 8}};
    static constexpr int32_t kAlphas[] = {0, 8, 9, 128, 240, 241, 255, 256, 300};
    enum Shape { kUnturned, kTurned, kReachingPast, kShapes };
    const Routines scalar = Installed(FillPath::kScalar);
    int targetsTested = 0;
    for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        if (FastestSpanTable() == nullptr)
            continue;
        ++targetsTested;
        const Routines vector = Installed(FillPath::kFastest);
        Random random(0x5B1E0000u + uint32_t(targetsTested));
        for (const int format : kFormats) {
            const auto index = size_t(TriangleFillBlock(format) + kFillTextured + kFillAlpha + kFillGlobalColor);
            for (const auto& size : kSizes) {
                const Texture texture = RandomTexture(random, size[0], size[1]);
                const int32_t width = size[0] << 16;
                const int32_t height = size[1] << 16;
                for (const int32_t alpha : kAlphas) {
                    for (int shape = 0; shape < kShapes; ++shape) {
                        const int32_t left = (1 << 16) + random.Below(0x10000);
                        const int32_t top = random.Below(0x10000);
                        const int32_t right = (kWidth - 2) << 16;
                        const int32_t bottom = (kHeight - 2) << 16;
                        const int32_t over = shape == kReachingPast ? 0x8000 : 0;
                        FillVertex corners[4] = {{left, top, 0, 0, 0, 0, -over, -over},
                                                 {right, top, 0, 0, 0, 0, width + over, -over},
                                                 {left, bottom, 0, 0, 0, 0, -over, height + over},
                                                 {right, bottom, 0, 0, 0, 0, width + over, height + over}};
                        if (shape == kTurned) {
                            corners[0].x += 9 << 16;
                            corners[1].y += 7 << 16;
                            corners[2].y -= 6 << 16;
                            corners[3].x -= 8 << 16;
                        }
                        const std::vector<Triangle> triangles = {Triangle{corners[0], corners[1], corners[2]},
                                                                 Triangle{corners[1], corners[3], corners[2]}};
                        const FillColor color{alpha, int32_t(random.Alpha()), int32_t(random.Alpha()),
                                              int32_t(random.Alpha())};
                        ASSERT_TRUE(
                            SameDrawing(random, vector[index], scalar[index], format, triangles, texture, color))
                            << "format " << std::hex << format << std::dec << ", " << size[0] << " x " << size[1]
                            << " texels, draw alpha " << alpha << ", shape " << shape << " on "
                            << hwy::TargetName(target);
                    }
                }
            }
        }
    }
    if (targetsTested == 0)
        GTEST_SKIP() << "this processor runs no vector instruction set the spans are built for";
}

// A filtered span whose samples all lie within a hair of texel corners (a picture drawn at its
// size through a transform that rounds its steps a hair off a texel: u a hair under or over one a
// pixel, v drifting) reads the one texel at each corner, weighted as the filter weighs it. Against
// the scalar operation on a table of formats and entries, u steps, offsets of the first sample
// from its corner on either axis (on it, a little either side, at the reach of that read and one
// past it, where an opaque neighbour starts to count), v drifts either way, lengths (narrow spans,
// every kind of tail, and spans whose drift carries them out of reach before their end), and
// spans in the middle of a mostly opaque texture, from its first texel (the sample before its
// left edge), on its last row, ending on its last texel, or one past it.
TEST_F(FillSpansTest, FilteredSpansNearTexelCornersDrawLikeTheScalarPixel)
{
    using Span = void (*)(void*, int64_t, const uint32_t*, const uint32_t*, const SpanContext&);
    struct Entry {
        int format;
        int entry;
        Span scalar;
    };
    static constexpr Entry kEntries[] = {{kPixelFormat888, 25, &ScalarSpan<Format888, 25>},
                                         {kPixelFormat888, 17, &ScalarSpan<Format888, 17>},
                                         {kPixelFormat888, 19, &ScalarSpan<Format888, 19>},
                                         {kPixelFormat8888, 25, &ScalarSpan<Format8888, 25>},
                                         {kPixelFormat8888, 27, &ScalarSpan<Format8888, 27>},
                                         {kPixelFormat565, 25, &ScalarSpan<Format565, 25>},
                                         {kPixelFormat555, 27, &ScalarSpan<Format555, 27>}};
    static constexpr int32_t kColumnSteps[] = {0x10000, 0xFFFF, 0x10001, 0xFFF0};
    static constexpr int32_t kOffsets[] = {0, 1, -1, 40, -40, 257, -257, 258, -258};
    static constexpr int32_t kRowDrifts[] = {0, 1, -1};
    static constexpr int64_t kLengths[] = {1, 3, 8, 9, 16, 23, 33, 80};
    enum class Where { kMiddle, kFirstTexel, kLastRow, kEndingOnLastTexel, kEndingPastLastTexel };
    constexpr int kTextureWidth = 90;
    constexpr int kTextureHeight = 4;
    Random random(0xC0A2E000u);
    Texture picture = RandomTexture(random, kTextureWidth, kTextureHeight);
    // Opaque neighbours show a tap that counts by as little as one.
    for (uint32_t& texel : picture.texels) {
        if (random.Chance(75))
            texel |= 0xFF000000u;
    }
    const FillTexture& texture = picture.record;
    int targetsTested = 0;
    for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        const SpanTable* table = FastestSpanTable();
        if (table == nullptr)
            continue;
        ++targetsTested;
        for (const Entry& e : kEntries) {
            const Span vector = (*table)[size_t(TriangleFillBlock(e.format) + e.entry)];
            const int size = e.format == kPixelFormat565 || e.format == kPixelFormat555 ? 2 : 4;
            for (const int32_t columnStep : kColumnSteps) {
                for (const int32_t columnOffset : kOffsets) {
                    for (const int32_t rowOffset : kOffsets) {
                        for (const int32_t rowDrift : kRowDrifts) {
                            for (const int64_t length : kLengths) {
                                for (const Where where : {Where::kMiddle, Where::kFirstTexel, Where::kLastRow,
                                                          Where::kEndingOnLastTexel, Where::kEndingPastLastTexel}) {
                                    const int64_t lastRow = kTextureHeight - 1;
                                    const int64_t endColumn = kTextureWidth - length;
                                    int64_t column = 1 + random.Below(int(kTextureWidth - length - 1));
                                    int64_t row = random.Below(kTextureHeight);
                                    if (where == Where::kFirstTexel)
                                        column = row = 0;
                                    else if (where == Where::kLastRow)
                                        row = lastRow;
                                    else if (where == Where::kEndingOnLastTexel)
                                        column = endColumn, row = lastRow;
                                    else if (where == Where::kEndingPastLastTexel)
                                        column = endColumn + 1, row = lastRow;
                                    const uint32_t u = uint32_t((column << 16) + kHalfTexel + columnOffset);
                                    const uint32_t v = uint32_t((row << 16) + kHalfTexel + rowOffset);
                                    const std::vector<uint32_t> value = {u, v};
                                    const std::vector<uint32_t> step = {uint32_t(columnStep), uint32_t(rowDrift)};
                                    SpanContext context;
                                    context.texture = &texture;
                                    context.drawColor = {random.Alpha(), 255, random.Alpha(), 200};
                                    std::vector<uint8_t> pixels(size_t(length + 2) * size_t(size));
                                    for (uint8_t& b : pixels)
                                        b = static_cast<uint8_t>(random.Next());
                                    if (size == 4 && random.Chance(50)) {
                                        for (size_t i = 3; i < pixels.size(); i += 4)
                                            pixels[i] = 0xFF;
                                    }
                                    std::vector<uint8_t> expected = pixels;
                                    vector(pixels.data() + size, length, value.data(), step.data(), context);
                                    e.scalar(expected.data() + size, length, value.data(), step.data(), context);
                                    ASSERT_EQ(pixels, expected)
                                        << "entry " << e.entry << " of format " << std::hex << e.format << std::dec
                                        << ", " << length << " pixels from column " << column << " "
                                        << columnOffset << "/65536 off its corner, row " << row << " "
                                        << rowOffset << "/65536 off, u step " << columnStep << ", v step "
                                        << rowDrift << " on " << hwy::TargetName(target);
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    if (targetsTested == 0)
        GTEST_SKIP() << "this processor runs no vector instruction set the spans are built for";
}

// Opaque triangles of one pixel value filled together cover exactly the pixels each covers on
// its own: sets of one to the most a call takes, drawn from quads split on either diagonal (their
// spans meet), fans around a point, overlapping and disjoint triangles, slivers and ones with
// sub-pixel corners, so that rows take every number of spans, in order or crossing, meeting,
// overlapping or apart, and some triangles begin or change edges part way down another.
TEST_F(FillSpansTest, FlatTrianglesFillWhatEachFillsAlone)
{
    constexpr int kWide = 70;
    constexpr int kTall = 40;
    int targetsTested = 0;
    for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        const SpanTable* table = FastestSpanTable();
        if (table == nullptr)
            continue;
        ++targetsTested;
        Random random(0xFA7F0000u + uint32_t(targetsTested));
        // A corner on whole pixels, on a half or anywhere in the picture (and half a pixel past it).
        const auto coordinate = [&](int size) {
            const int32_t whole = random.Below(size) << 16;
            switch (random.Below(3)) {
            case 0:
                return whole;
            case 1:
                return whole + 0x8000;
            default:
                return static_cast<int32_t>(random.Next() % (uint32_t(size) << 16));
            }
        };
        const auto point = [&] { return FillVertex{coordinate(kWide), coordinate(kTall)}; };
        for (int run = 0; run < 600; ++run) {
            std::vector<FillVertex> vertices;
            const int count = 1 + random.Below(kFlatFillTriangles);
            while (int(vertices.size()) < 3 * count) {
                const int room = count - int(vertices.size()) / 3;
                const int shape = random.Below(4);
                if (shape == 0 && room >= 2) {
                    // A quad, either diagonal, its corners anywhere (convex or not).
                    const FillVertex q[4] = {point(), point(), point(), point()};
                    const bool other = random.Chance(50);
                    for (const int i : other ? std::array{0, 1, 3, 0, 3, 2} : std::array{0, 1, 2, 1, 3, 2})
                        vertices.push_back(q[i]);
                } else if (shape == 1 && room >= 2) {
                    // A fan around a point: several triangles sharing edges.
                    const FillVertex centre = point();
                    const int blades = 2 + random.Below(std::min(room, 5) - 1);
                    FillVertex previous = point();
                    for (int b = 0; b < blades; ++b) {
                        const FillVertex next = point();
                        vertices.insert(vertices.end(), {centre, previous, next});
                        previous = next;
                    }
                } else if (shape == 2) {
                    // A sliver, three corners within a pixel or two of a line, or two of them
                    // sharing an edge (a thin quad split on its long diagonal).
                    const FillVertex a = point();
                    const FillVertex b = point();
                    const auto near = [&](int32_t eighths) {
                        FillVertex c{int32_t((int64_t{a.x} * eighths + int64_t{b.x} * (8 - eighths)) / 8) +
                                         int32_t(random.Below(0x20000)) - 0x10000,
                                     int32_t((int64_t{a.y} * eighths + int64_t{b.y} * (8 - eighths)) / 8) +
                                         int32_t(random.Below(0x20000)) - 0x10000};
                        c.x = std::clamp(c.x, 0, (kWide - 1) << 16);
                        c.y = std::clamp(c.y, 0, (kTall - 1) << 16);
                        return c;
                    };
                    if (room >= 2 && random.Chance(50))
                        vertices.insert(vertices.end(), {a, near(3), b, a, b, near(5)});
                    else
                        vertices.insert(vertices.end(), {a, b, near(4)});
                } else {
                    vertices.insert(vertices.end(), {point(), point(), point()});
                }
            }
            vertices.resize(size_t(3 * count));
            for (const int format : kFormats) {
                const int size = format == kPixelFormat565 || format == kPixelFormat555 ? 2 : 4;
                const int pitch = (kWide + 3) * size;
                std::vector<uint8_t> pixels(size_t(pitch) * (kTall + 1));
                for (uint8_t& b : pixels)
                    b = static_cast<uint8_t>(random.Next());
                std::vector<uint8_t> expected = pixels;
                const uint32_t value = random.Next() >> (size == 2 ? 16 : 0);
                const auto block = size_t(TriangleFillBlock(format) / kFillBlockSize);
                for (int t = 0; t < count; ++t)
                    table->flatFill[block](vertices.data() + 3 * t, expected.data(), pitch, value);
                table->flatFillTriangles[block](vertices.data(), count, pixels.data(), pitch, value);
                ASSERT_EQ(pixels, expected) << count << " triangles of run " << run << ", format " << std::hex
                                            << format << std::dec << " on " << hwy::TargetName(target);
            }
        }
    }
    if (targetsTested == 0)
        GTEST_SKIP() << "this processor runs no vector instruction set the spans are built for";
}

TEST_F(FillSpansTest, ScalarPathCanBeForced)
{
    const Routines scalar = Installed(FillPath::kScalar);
    const Routines fastest = Installed(FillPath::kFastest);
    EXPECT_EQ(scalar == fastest, FastestSpanTable() == nullptr);
    // The shared entries stay shared on either path.
    for (const Routines* routines : {&scalar, &fastest}) {
        EXPECT_EQ((*routines)[48], (*routines)[16]);
        EXPECT_EQ((*routines)[49], (*routines)[17]);
    }
}

} // namespace
} // namespace Lume
