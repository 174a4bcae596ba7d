/*
 * Checks how ReadJ2K turns JPEG 2000 bytes into opaque 32-bit pixels, and when it gives no image.
 * Samples are built in memory, coded by EncodeJ2k as a bare stream or a JP2 container, and read
 * back through the fixture's Read; the pixels in mBits are then compared with values worked out
 * from the same samples. The refusal tests cut or overwrite encoded bytes instead. Whether the
 * codec is loaded is state outside the fixture, so the test that frees it loads it again before
 * ending.
 */
#include "common/Format.h"
#include "common/Log.h"
#include "resources/ImageTestSupport.h"

#include <algorithm>

namespace LumeTest {
namespace {

using ImageLib::ReadJ2K;

class J2kImage : public CodecImageFilesTest {
protected:
    ImagePtr Read(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        return ReadWith(ReadJ2K, name, bytes);
    }
};

TEST_F(J2kImage, LosslessFilesDecodeExactly)
{
    constexpr int kWidth = 37, kHeight = 21;
    const size_t plane = size_t(kWidth) * kHeight;
    // One full plane follows another: with 37 × 21 = 777 samples each, red starts at 0, green at
    // 777 and blue at 1554. A grey case uses the red plane alone.
    std::vector<uint8_t> planes(plane * 3);
    const std::vector<uint32_t> noise = PatternPixels(kWidth, kHeight, 3);
    for (size_t i = 0; i < plane; ++i) {
        planes[i] = uint8_t(noise[i] >> 16);
        planes[plane + i] = uint8_t(noise[i] >> 8);
        planes[2 * plane + i] = uint8_t(noise[i]);
    }
    struct Case {
        const char* name;
        int components;
        bool jp2;
    };
    const Case cases[] = {
        {"rgb.j2k", 3, false},
        {"grey.j2k", 1, false},
        {"rgb.jp2", 3, true},
        {"grey.jp2", 1, true},
        // The content decides the format, not the name.
        {"stream-named.jp2", 3, false},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> source(planes.begin(),
                                          planes.begin() + long(plane * size_t(c.components)));
        const ImagePtr image = Read(c.name, EncodeJ2k(kWidth, kHeight, c.components, source, c.jp2));
        ASSERT_TRUE(image) << c.name;
        ASSERT_EQ(image->mWidth, kWidth);
        ASSERT_EQ(image->mHeight, kHeight);
        for (size_t i = 0; i < plane; ++i) {
            const uint32_t r = planes[i];
            const uint32_t g = c.components == 3 ? planes[plane + i] : r;
            const uint32_t b = c.components == 3 ? planes[2 * plane + i] : r;
            ASSERT_EQ(image->mBits[i], 0xFF000000u | r << 16 | g << 8 | b) << c.name << " pixel " << i;
        }
    }
}

TEST_F(J2kImage, ComponentsOfOtherKindsBecomeEightBitRgb)
{
    constexpr int kSide = 8;
    constexpr size_t kCount = size_t(kSide) * kSide;
    // Builds one square component in row order. The side is rounded up, so step 2 gives 4 × 4
    // samples, and sampleAt receives coordinates in that smaller grid, not pixel positions.
    auto plane = [](int precision, bool isSigned, int step, auto sampleAt) {
        J2kPlane result{precision, isSigned, step, {}};
        const int side = (kSide + step - 1) / step;
        for (int i = 0; i < side * side; ++i)
            result.samples.push_back(sampleAt(i % side, i / side));
        return result;
    };
    // Multiplying by 0x010101 copies the level into red, green and blue. Levels must stay within
    // 0..255, or they would carry into the next channel.
    auto grey = [](auto levelAt) {
        std::vector<uint32_t> pixels;
        for (size_t i = 0; i < kCount; ++i)
            pixels.push_back(0xFF000000u + uint32_t(levelAt(int(i % kSide), int(i / kSide))) * 0x010101u);
        return pixels;
    };
    struct Case {
        const char* what;
        J2kLayout layout;
        std::vector<uint32_t> expected;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"12-bit grey keeps the top 8 bits",
         {kSide, kSide, {plane(12, false, 1, [](int x, int y) { return x * 500 + y * 3; })}, false, false},
         grey([](int x, int y) { return (x * 500 + y * 3) >> 4; })});
    // Scaling by 255 / 15 multiplies by 17, so the largest sample here, 14, becomes 238. A plain
    // shift left by 4 would give 224 and fail.
    cases.push_back(
        {"4-bit grey spreads to 0..255",
         {kSide, kSide, {plane(4, false, 1, [](int x, int y) { return (x + y) % 16; })}, false, false},
         grey([](int x, int y) { return (x + y) % 16 * 255 / 15; })});
    // Samples run from -128 to 89; adding 128 brings them to the expected 0..217.
    cases.push_back(
        {"signed samples are offset",
         {kSide, kSide, {plane(8, true, 1, [](int x, int y) { return x * 30 - 128 + y; })}, false, false},
         grey([](int x, int y) { return x * 30 + y; })});
    cases.push_back({"two components read as grey",
                     {kSide,
                      kSide,
                      {plane(8, false, 1, [](int x, int) { return x * 9; }),
                       plane(8, false, 1, [](int, int) { return 1; })},
                      false,
                      false},
                     grey([](int x, int) { return x * 9; })});
    // Chroma planes at half resolution: each sample covers 2 × 2 pixels.
    std::vector<uint32_t> subsampled;
    // Integer division finds the half-size sample that covers a pixel. Pixel x = 5 falls in column
    // 2, so its green is 2 × 40 = 80, with no blending between neighbours.
    for (size_t i = 0; i < kCount; ++i) {
        const int x = int(i % kSide), y = int(i / kSide);
        subsampled.push_back(0xFF000000u | uint32_t(x * 20) << 16 | uint32_t(x / 2 * 40) << 8 |
                             uint32_t(y / 2 * 50));
    }
    cases.push_back({"subsampled components are repeated",
                     {kSide,
                      kSide,
                      {plane(8, false, 1, [](int x, int) { return x * 20; }),
                       plane(8, false, 2, [](int x, int) { return x * 40; }),
                       plane(8, false, 2, [](int, int y) { return y * 50; })},
                      true,
                      false},
                     subsampled});
    // Y 100, Cb 128, Cr 200: R = 100 + 1.402 × 72, G = 100 − 0.714136 × 72, B = 100.
    cases.push_back(
        {"sYCC becomes RGB",
         {kSide,
          kSide,
          {plane(8, false, 1, [](int, int) { return 100; }), plane(8, false, 1, [](int, int) { return 128; }),
           plane(8, false, 1, [](int, int) { return 200; })},
          true,
          true},
         std::vector<uint32_t>(kCount, 0xFFC93164u)});
    // In the sYCC case the sums round to 201, 49 and 100, the bytes C9, 31 and 64 of its expected
    // pixel.
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = EncodeJ2k(c.layout);
        ASSERT_FALSE(bytes.empty()) << c.what;
        const ImagePtr image = Read(c.layout.jp2Container ? "kind.jp2" : "kind.j2k", bytes);
        ASSERT_TRUE(image) << c.what;
        EXPECT_EQ(std::vector<uint32_t>(image->mBits, image->mBits + kCount), c.expected) << c.what;
    }
}

TEST_F(J2kImage, NothingIsDecodedWithoutTheCodec)
{
    WriteFile("grey.j2k", EncodeJ2k(4, 4, 1, std::vector<uint8_t>(16, 7), false));
    // The first call releases the codec and returns 1; the second finds nothing to release and
    // returns 0. Reading the same file again after the reload shows that the file was not the
    // reason for the refusal.
    EXPECT_EQ(ImageLib::FreeJ2KCodec(), 1);
    EXPECT_EQ(ImageLib::FreeJ2KCodec(), 0);
    EXPECT_FALSE(ReadJ2K(PathOf("grey.j2k")));
    ImageLib::LoadJ2KCodec();
    EXPECT_TRUE(ImagePtr(ReadJ2K(PathOf("grey.j2k"))));
}

TEST_F(J2kImage, UnreadableFilesGiveNone)
{
    const std::vector<uint8_t> good = EncodeJ2k(16, 16, 1, std::vector<uint8_t>(256, 9), false);
    // SIZ follows the SOC marker: FF51, length (2), capabilities (2), Xsiz, Ysiz,
    // XOsiz, YOsiz, XTsiz, YTsiz (4 each). One tile of 100000 × 100000.
    std::vector<uint8_t> huge = good;
    // The two markers, the length and the capabilities take 8 bytes, so Xsiz is at 8, Ysiz at 12,
    // XTsiz at 24 and YTsiz at 28. The value is big-endian: 000186A0 is 100000. The image offsets
    // at 16 and 20 stay as encoded.
    for (size_t at : {8u, 12u, 24u, 28u}) {
        huge[at] = 0x00;
        huge[at + 1] = 0x01;
        huge[at + 2] = 0x86;
        huge[at + 3] = 0xA0;
    }
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The cut at 30 bytes falls inside YTsiz, bytes 28 to 31, so the size segment itself is
    // incomplete.
    const Case cases[] = {
        {"empty", {}},
        {"not JPEG 2000", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0}},
        {"codestream cut short", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
        {"header over the size cap", huge},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(Read("bad.j2k", c.bytes)) << c.what;
    EXPECT_FALSE(ReadJ2K(PathOf("missing.j2k")));
}

// The main header's image and tile grid are checked from the file's bytes before
// the codec reads them: a file of a hundred bytes may state a tall image in
// thousands of tiles, which the codec spends seconds setting up.
TEST_F(J2kImage, StatedImageAndTileGridAreCheckedBeforeTheCodec)
{
    // Levels step by 7 and wrap at 256 (sample 36 is 252, sample 37 is 3), so a misplaced tile
    // shows up in the comparison.
    auto grey = [](int width, int height, int tileSide, bool jp2) {
        J2kLayout layout{width, height, {J2kPlane{}}, jp2, false, tileSide};
        for (int i = 0; i < width * height; ++i)
            layout.planes[0].samples.push_back(i * 7 % 256);
        return layout;
    };
    // Tiled files within the limits still decode, bare and in a JP2 container.
    for (const bool jp2 : {false, true}) {
        const J2kLayout layout = grey(40, 24, 8, jp2);
        const ImagePtr image = Read(jp2 ? "tiled.jp2" : "tiled.j2k", EncodeJ2k(layout));
        ASSERT_TRUE(image) << jp2;
        for (size_t i = 0; i < layout.planes[0].samples.size(); ++i)
            ASSERT_EQ(image->mBits[i], 0xFF000000u + uint32_t(layout.planes[0].samples[i]) * 0x010101u) << i;
    }

    // SIZ after the SOC marker: length (2), capabilities (2), then Xsiz, Ysiz,
    // XOsiz, YOsiz, XTsiz, YTsiz, XTOsiz, YTOsiz (4 bytes each) and Csiz (2).
    enum Field { kXsiz = 6, kYsiz = 10, kXOsiz = 14, kXTsiz = 22, kYTsiz = 26, kXTOsiz = 30, kCsiz = 38 };
    struct Case {
        const char* what;
        bool jp2;
        std::vector<std::pair<Field, uint32_t>> fields;
        const char* logged;
    };
    // Fields not listed keep the values of a 16 × 16 grey image. XOsiz 16 therefore leaves a width
    // of 16 - 16 = 0, tiles of 1 × 1 make 16 × 16 = 256, and tiles of 2 × 1 make 8 × 16 = 128.
    // Csiz 2 contradicts a segment that describes one component.
    const Case cases[] = {
        {"a tall image in 8 x 6 tiles", false, {{kYsiz, 65424}, {kXTsiz, 8}, {kYTsiz, 6}},
         "states an image of 16 x 65424 pixels"},
        {"a wide one in a JP2 container", true, {{kXsiz, 16385}}, "states an image of 16385 x 16 pixels"},
        {"no pixels", false, {{kXOsiz, 16}}, "states an image of 0 x 16 pixels"},
        {"more tiles than the file holds", false, {{kXTsiz, 1}, {kYTsiz, 1}}, "states 256 tiles of 1 x 1"},
        {"the same in a JP2 container", true, {{kXTsiz, 2}, {kYTsiz, 1}}, "states 128 tiles of 2 x 1"},
        {"tiles of no width", false, {{kXTsiz, 0}}, "bad tile grid"},
        {"a tile grid after the image origin", false, {{kXTOsiz, 1}}, "bad tile grid"},
        {"more components than the segment has", false, {{kCsiz, 2}}, "bad image header"},
    };
    constexpr uint8_t kSocSiz[] = {0xFF, 0x4F, 0xFF, 0x51};
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = EncodeJ2k(grey(16, 16, 0, c.jp2));
        // A JP2 container puts boxes before the codestream, so the markers are searched for
        // instead of being assumed at byte 0.
        const auto soc = std::search(bytes.begin(), bytes.end(), std::begin(kSocSiz), std::end(kSocSiz));
        ASSERT_NE(soc, bytes.end()) << c.what;
        const size_t siz = size_t(soc - bytes.begin()) + 2;
        for (const auto& [field, value] : c.fields) {
            const int size = field == kCsiz ? 2 : 4;
            // The highest byte goes first: 65424 is written as 00 00 FF 90.
            for (int i = 0; i < size; ++i)
                bytes[siz + field + i] = uint8_t(value >> (8 * (size - 1 - i)));
        }
        std::vector<std::string> lines;
        Lume::SetLogHandler(
            [&lines](const char* format, va_list args) { lines.push_back(Lume::VFormatString(format, args)); });
        const std::string name = c.jp2 ? "bad.jp2" : "bad.j2k";
        const ImagePtr image = Read(name, bytes);
        // The handler holds a reference to lines, which lives for one pass of the loop. It is
        // removed before the assertions, because a failing ASSERT returns at once and would leave
        // it installed.
        Lume::SetLogHandler(nullptr);
        EXPECT_FALSE(image) << c.what;
        // One line, the check's: the codec never read the file.
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_NE(lines[0].find(c.logged), std::string::npos) << c.what << ": " << lines[0];
        EXPECT_NE(lines[0].find(name), std::string::npos) << lines[0];
    }
}

} // namespace
} // namespace LumeTest
