// Every fill routine and the strip drawer against the reference rasterizer, bit for bit, on
// seeded random input; the outputs end in one pinned checksum, so every build must agree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ReferenceRasterizer.h"
#include "graphics/MemoryImage.h"
#include "raster/TriangleFillTable.h"
#include "raster/TriangleStrip.h"

namespace Lume {
namespace {

// The order is part of the table layout: entries come in runs of 32 per format, so index / 32
// picks from this array.
constexpr int kFormats[] = {0x8888, 0x888, 0x565, 0x555};
constexpr int kGuardRows = 2;

bool IsSixteenBit(int format)
{
    return format == 0x565 || format == 0x555;
}

// FNV-1a over everything the runs produce.
struct Checksum {
    // Each step multiplies the running value, so the result depends on the order of the bytes as
    // well as on their values. Swapping two Add calls changes the pinned sums.
    uint64_t value = 0xCBF29CE484222325ull;
    void Add(const void* data, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            value = (value ^ static_cast<const uint8_t*>(data)[i]) * 0x100000001B3ull;
    }
};

// Uses the raw mt19937 output with a plain remainder. The standard fixes that engine's sequence
// but not the results of its distribution classes, which could differ between libraries and break
// the pinned checksums.
class Random {
public:
    explicit Random(uint32_t seed) : mEngine(seed) {}
    uint32_t Next() { return static_cast<uint32_t>(mEngine()); }
    // n must be above zero, since the remainder by zero is undefined. Callers guard ranges that
    // can be empty.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
    bool Chance(int percent) { return Below(100) < percent; }
    template <typename T, size_t N> T Pick(const T (&values)[N]) { return values[Below(int(N))]; }
    // A byte that often sits on a threshold of the alpha tests.
    uint32_t Alpha()
    {
        static constexpr uint32_t kClusters[] = {0, 1, 8, 9, 10, 128, 239, 240, 241, 242, 255};
        return Chance(60) ? Pick(kClusters) : Next() & 0xFF;
    }
    uint32_t Texel() { return Alpha() << 24 | (Chance(20) ? 0xFFFFFF : Next() & 0xFFFFFF); }

private:
    std::mt19937 mEngine;
};

// A destination with an odd pitch, guard rows above and below and padding right of each row, all
// filled with random bytes; only the pixels of the clip may change.
struct Destination {
    int format;
    int width, height, pitch, stride;
    std::vector<uint8_t> bytes;

    Destination(Random& random, int format) : format(format)
    {
        const int size = IsSixteenBit(format) ? 2 : 4;
        width = 1 + random.Below(64);
        height = 1 + random.Below(48);
        // The pitch may end in the middle of a pixel, and the stride rounds it down to whole
        // pixels. A 16-bit row of 5 pixels with 7 extra bytes has pitch 17 and stride 16. The
        // stride never falls below the row's own pixels, because the extra is at least 0.
        pitch = width * size + random.Below(10);
        stride = pitch / size * size;
        // The 16 bytes after the last guard row are checked like the guards, so an overrun at the
        // very end shows up too.
        bytes.resize(size_t(height + 2 * kGuardRows) * size_t(stride) + 16);
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(random.Next());
    }
    void* Pixels() { return bytes.data() + size_t(kGuardRows) * size_t(stride); }
    // y may run from -kGuardRows to height + kGuardRows - 1, which reaches the guard rows.
    int Offset(int x, int y) const { return (y + kGuardRows) * stride + x * (IsSixteenBit(format) ? 2 : 4); }

    // Every byte outside the pixels of clip is as it was in `before`.
    bool OnlyInsideChanged(const Destination& before, const TRect<int>& clip) const
    {
        const int size = IsSixteenBit(format) ? 2 : 4;
        std::vector<bool> inside(bytes.size(), false);
        for (int y = clip.mY; y < clip.mY + clip.mHeight; ++y) {
            for (int x = clip.mX; x < clip.mX + clip.mWidth; ++x) {
                for (int i = 0; i < size; ++i)
                    inside[size_t(Offset(x, y) + i)] = true;
            }
        }
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (!inside[i] && bytes[i] != before.bytes[i])
                return false;
        }
        return true;
    }
};

// Where two destinations first differ, for the failure message.
std::string FirstDifference(const Destination& a, const Destination& b)
{
    for (size_t i = 0; i < a.bytes.size(); ++i) {
        if (a.bytes[i] != b.bytes[i]) {
            // Rows -2 and -1 are the upper guard, and a column at or past the width is padding, so
            // the message also shows in which direction a write strayed.
            const long row = long(i) / a.stride - kGuardRows;
            const long column = long(i) % a.stride / (IsSixteenBit(a.format) ? 2 : 4);
            return "pixel (" + std::to_string(column) + ", " + std::to_string(row) + ") byte " +
                   std::to_string(i) + ": " + std::to_string(a.bytes[i]) + " against " +
                   std::to_string(b.bytes[i]);
        }
    }
    return "none";
}

struct TextureData {
    int width = 0, height = 0;
    std::vector<uint32_t> texels;
    // record.texels points into the vector above. A move keeps that buffer, but a copy of the
    // struct would still point at the original's texels and must not outlive it.
    FillTexture record;
};

TextureData MakeTexture(Random& random)
{
    // The sizes include an empty texture, a single texel and one whose sides are not powers of
    // two.
    static constexpr int kSizes[][2] = {{0, 0}, {1, 1}, {3, 5}, {4, 4}, {16, 16}, {256, 256}};
    const auto& size = kSizes[random.Below(6)];
    TextureData t;
    t.width = size[0];
    t.height = size[1];
    t.texels.resize(size_t(t.width) * size_t(t.height));
    for (uint32_t& texel : t.texels)
        texel = random.Texel();
    // Must follow the resize, which may allocate a new buffer.
    t.record.texels = t.texels.data();
    t.record.width = uint32_t(t.width);
    t.record.height = uint32_t(t.height);
    t.record.pixelCount = uint32_t(t.width * t.height);
    return t;
}

FillColor MakeColor(Random& random)
{
    // A braced list evaluates its elements from left to right, so the four draws happen in a fixed
    // order. Plain call arguments would not guarantee that.
    return {int32_t(random.Alpha()), int32_t(random.Alpha()), int32_t(random.Alpha()),
            int32_t(random.Alpha())};
}

// A 16.16 coordinate inside 0 .. limit: sub-pixel, whole or exactly on the bound.
int32_t Coordinate(Random& random, int limit)
{
    // The + 1 in both ranges makes the bound itself reachable. A limit of 0, from an image one
    // pixel wide or high, yields 0 in all branches. Callers pass width - 1 or height - 1, as the
    // triangle call takes no clip rectangle.
    switch (random.Below(4)) {
    case 0:
        return random.Below(limit + 1) << 16;
    case 1:
        return random.Chance(50) ? 0 : limit << 16;
    default:
        return int32_t(random.Next() % (uint32_t(limit) * 0x10000 + 1));
    }
}

int32_t TextureCoordinate(Random& random, int size)
{
    switch (random.Below(8)) {
    case 0:
        return int32_t(random.Next()); // huge, either sign
    case 1:
        return -1 - random.Below(0x20000);
    default:
        // Runs from half a texel below zero to almost 1.5 texels past the far side, so sampling is
        // tried on both sides of each texture edge. The case above goes as far as 2.0 below zero.
        return int32_t(random.Next() % (uint32_t(size + 2) << 16)) - 0x8000;
    }
}

int32_t ColorChannel(Random& random)
{
    switch (random.Below(6)) {
    case 0:
        return 0xFF0000;
    case 1:
        // One step below 0.0, the sort of value that interpolation can leave behind.
        return -1;
    case 2:
        return int32_t(random.Alpha() << 16);
    default:
        return int32_t(random.Next() % 0xFF0001);
    }
}

void MakeTriangle(Random& random, const Destination& d, const TextureData& t, FillVertex* v)
{
    for (int i = 0; i < 3; ++i) {
        v[i] = {Coordinate(random, d.width - 1),
                Coordinate(random, d.height - 1),
                ColorChannel(random),
                ColorChannel(random),
                ColorChannel(random),
                ColorChannel(random),
                TextureCoordinate(random, t.width),
                TextureCoordinate(random, t.height)};
    }
    // The two reshapings exclude each other, and the second needs more than one row: with height
    // 1, Below(d.height - 1) would take a remainder by zero.
    if (random.Chance(15)) {
        // A sliver: the third corner a hair off the line through the other two.
        v[2].x = int32_t((int64_t{v[0].x} + v[1].x) / 2 + random.Below(3) - 1);
        v[2].y = int32_t((int64_t{v[0].y} + v[1].y) / 2 + random.Below(3) - 1);
    } else if (random.Chance(10) && d.height > 1) {
        // Far wider than high, straddling a row: its gradients wrap in 32 bits.
        const int32_t row = (1 + random.Below(d.height - 1)) << 16;
        // The corners end up at most three steps of 1/65536 apart in y. An edge 10 pixels wide
        // over two such steps has a slope of 327,680 pixels per row, while 16.16 holds less than
        // 32,768.
        v[0].y = row - 1 - random.Below(2);
        v[1].y = row + random.Below(2);
        v[2].y = row - random.Below(3);
    }
}

class RasterConformanceTest : public ::testing::Test {
protected:
    void SetUp() override { InitSoftwareTriangleTable(); }
};

TEST_F(RasterConformanceTest, EveryEntryMatchesTheReference)
{
    Random random(20261213);
    Checksum checksum;
    for (int index = 0; index < kTriangleFillTableSize; ++index) {
        // The index packs the format above five flag bits, so entry 37 is format 0x888 with flags
        // 5. The table may hold no more than 128 entries, or this reads past kFormats.
        const int format = kFormats[index / 32];
        const int flags = index % 32;
        for (int round = 0; round < 24; ++round) {
            Destination fast(random, format);
            const Destination before = fast;
            // Both sides start from the same random bytes, so blending reads equal destinations
            // and any difference comes from the drawing.
            Destination slow = fast;
            const TextureData texture = MakeTexture(random);
            const FillColor color = MakeColor(random);
            // Two triangles that share the edge from corner 0 to corner 1.
            FillVertex first[3], second[3];
            MakeTriangle(random, fast, texture, first);
            MakeTriangle(random, fast, texture, second);
            // Whole records are copied, so colour and texture coordinates match along the edge
            // too. Its direction is reversed, and because both triangles go into one image, a gap
            // or a doubly drawn pixel there shows as a difference.
            second[0] = first[1];
            second[1] = first[0];
            for (FillVertex* triangle : {first, second}) {
                // Drawing can scale the vertex colours in place, so each side gets its own copy
                // and the originals stay as generated.
                FillVertex fastRecords[3] = {triangle[0], triangle[1], triangle[2]};
                FillVertex slowRecords[3] = {triangle[0], triangle[1], triangle[2]};
                SoftwareDrawTriangle(flags & kFillTextured, flags & kFillAlpha, flags & kFillVertexColor,
                                     flags & kFillGlobalColor, fastRecords, fast.Pixels(), fast.pitch,
                                     &texture.record, &color, format, flags & kFillBilinear);
                Reference::DrawTriangle(flags, format, slowRecords, slow.Pixels(), slow.pitch, texture.record,
                                        color);
                // The scaled records are part of the contract: they must match bit for bit, not
                // just the pixels.
                ASSERT_EQ(std::memcmp(fastRecords, slowRecords, sizeof fastRecords), 0)
                    << "records of entry " << index;
                checksum.Add(fastRecords, sizeof fastRecords);
            }
            // Comparing inside ASSERT_TRUE keeps the message to the first differing byte instead
            // of printing both images.
            ASSERT_TRUE(fast.bytes == slow.bytes)
                << "entry " << index << " round " << round << ", " << FirstDifference(fast, slow);
            ASSERT_TRUE(fast.OnlyInsideChanged(before, {0, 0, fast.width, fast.height})) << "entry " << index;
            checksum.Add(fast.bytes.data(), fast.bytes.size());
        }
    }
    // The sum depends on the seed, the number of rounds and each random draw in order. Adding or
    // moving a single draw shifts all later input and changes it, even if the fills are unchanged.
    EXPECT_EQ(checksum.value, 0xAA7EE8ACFC9DC4C8ull);
}

float StripCoordinate(Random& random, int size)
{
    switch (random.Below(100)) {
    case 0:
        return std::numeric_limits<float>::quiet_NaN();
    case 1:
        return std::numeric_limits<float>::infinity();
    case 2:
        // 3e9 is finite but beyond the 32-bit integer range, so a plain cast to int would be
        // undefined.
        return random.Chance(50) ? 3e9f : -3e9f;
    case 3:
    case 4:
    case 5:
    case 6:
        return float(random.Below(size));
    default:
        // Thousandths of a pixel from half the size before the image to half the size after it, so
        // many triangles cross the clip edges.
        return float(int(random.Next() % uint32_t(size * 2000)) - size * 500) / 1000.0f;
    }
}

float StripTextureCoordinate(Random& random)
{
    switch (random.Below(20)) {
    case 0:
        return std::numeric_limits<float>::quiet_NaN();
    case 1:
        return random.Chance(50) ? 1e12f : -1e12f;
    default:
        // From -1.0 to 1.999, which covers coordinates below, inside and above the 0 to 1 range.
        return float(int(random.Next() % 3000) - 1000) / 1000.0f;
    }
}

TEST_F(RasterConformanceTest, StripDrawerMatchesTheReference)
{
    Random random(1365);
    Checksum checksum;
    for (int round = 0; round < 1500; ++round) {
        // Now and then the format is 0, a code outside the list. IsSixteenBit treats it as four
        // bytes per pixel, so the buffer is sized for the larger case.
        const int format = random.Chance(5) ? 0 : random.Pick(kFormats);
        Destination fast(random, format);
        const Destination before = fast;
        Destination slow = fast;
        const TRect<int> clip = [&] {
            if (random.Chance(50))
                return TRect<int>{0, 0, fast.width, fast.height};
            const int x = random.Below(fast.width), y = random.Below(fast.height);
            // The width is at least 1 and ends at the image edge at most: with width 10 and x = 7
            // it is 1, 2 or 3.
            return TRect<int>{x, y, 1 + random.Below(fast.width - x), 1 + random.Below(fast.height - y)};
        }();
        std::unique_ptr<MemoryImage> texture;
        // In the other 20 percent the pointer stays null and both drawers get no texture.
        if (random.Chance(80)) {
            const TextureData data = MakeTexture(random);
            texture = std::make_unique<MemoryImage>(nullptr);
            texture->Create(data.width, data.height);
            // An empty texture has no bytes to copy, and memcpy must not be given null pointers
            // even for a size of 0.
            if (!data.texels.empty())
                std::memcpy(texture->GetBits(), data.texels.data(), data.texels.size() * 4);
            texture->BitsChanged();
        }
        // One draw per statement: a call's arguments are evaluated in the compiler's order.
        const Color color = [&] {
            if (random.Chance(30))
                return Color::White;
            // Declarators in one statement are initialised in order, so alpha is drawn first and
            // red last. The checksum depends on this order.
            const int32_t alpha = int32_t(random.Alpha()), blue = int32_t(random.Alpha());
            const int32_t green = int32_t(random.Alpha()), red = int32_t(random.Alpha());
            return Color(red, green, blue, alpha);
        }();
        // One strip in ten has 0 to 2 vertices, too few for a triangle. The others have 3 to 7,
        // which makes 1 to 5 triangles.
        std::vector<TriVertex> strip(size_t(random.Chance(10) ? random.Below(3) : 3 + random.Below(5)));
        for (TriVertex& v : strip) {
            v = {StripCoordinate(random, fast.width), StripCoordinate(random, fast.height),
                 StripTextureCoordinate(random), StripTextureCoordinate(random), random.Texel()};
        }
        const bool bilinear = random.Chance(50), vertexColors = random.Chance(50);
        SoftwareDrawTriangleStrip(strip.data(), int(strip.size()), texture.get(), &color, 0, &clip,
                                  fast.Pixels(), fast.pitch, format, bilinear, vertexColors);
        Reference::DrawTriangleStrip(strip.data(), int(strip.size()), texture.get(), color, clip,
                                     slow.Pixels(), slow.pitch, format, bilinear, vertexColors);
        ASSERT_TRUE(fast.bytes == slow.bytes) << "round " << round << ", " << FirstDifference(fast, slow);
        // Stricter than in the triangle test: image pixels outside the clip must stay untouched as
        // well.
        ASSERT_TRUE(fast.OnlyInsideChanged(before, clip)) << "round " << round;
        checksum.Add(fast.bytes.data(), fast.bytes.size());
    }
    EXPECT_EQ(checksum.value, 0x56771050CDB2F6A6ull);
}

} // namespace
} // namespace Lume
