/*
 * Checks PNG reading and writing through real files: pixels are written with WritePNGImage, or a
 * file is put together byte by byte, and ReadPNG's result is compared as 0xAARRGGBB values in row
 * order. Well-formed files of several colour layouts must all arrive in that one form, and damaged
 * ones must give a null image. The last test also reads a broken JPEG and replaces the log
 * handler, which is shared by the whole program, to see what both decoders report.
 */
#include "common/Log.h"
#include "resources/ImageTestSupport.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace LumeTest {
namespace {

using ImageLib::ReadPNG;
using ImageLib::WritePNGImage;

class PngImage : public ImageFilesTest {
protected:
    ImagePtr Read(const std::vector<uint8_t>& bytes) const { return ReadWith(ReadPNG, "image.png", bytes); }
};

TEST_F(PngImage, WrittenFileReadsBackEveryPixel)
{
    for (auto [width, height] : {std::pair{1, 1}, std::pair{7, 5}, std::pair{64, 33}}) {
        // The last argument differs for each size (101, 705 and 6433), and round.png is
        // overwritten on each pass.
        const std::vector<uint32_t> pixels = PatternPixels(width, height, uint32_t(width * 100 + height));
        const ImagePtr source = MakeImage(width, height, pixels);
        ASSERT_TRUE(WritePNGImage(PathOf("round.png"), source.get()));
        const ImagePtr image(ReadPNG(PathOf("round.png")));
        ASSERT_TRUE(image);
        // The sizes need their own checks, because a flat list of 35 pixels cannot tell 7 by 5
        // from 5 by 7.
        EXPECT_EQ(image->mWidth, width);
        EXPECT_EQ(image->mHeight, height);
        EXPECT_EQ(PixelsOf(*image), pixels) << width << "x" << height;
    }
}

TEST_F(PngImage, WriterStoresRgbaWithSignificantBits)
{
    const ImagePtr source = MakeImage(1, 1, {0x80112233});
    ASSERT_TRUE(WritePNGImage(PathOf("one.png"), source.get()));
    const std::vector<uint8_t> bytes = ReadFile("one.png");
    // The signature takes 8 bytes and the IHDR chunk 25, which makes 33. Inside it, 8 bytes of
    // length and type and 8 of width and height come before the bit depth, hence offset 24. The
    // assertion also guards the indexing below.
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(bytes[24], 8); // bit depth
    EXPECT_EQ(bytes[25], 6); // colour type RGBA
    // The literal ends in a zero byte that is not part of the chunk name, so the search stops one
    // short of its end.
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), std::begin("sBIT"), std::end("sBIT") - 1), bytes.end());
}

TEST_F(PngImage, WriterFailsWhereNoFileCanBeMade)
{
    const ImagePtr source = MakeImage(2, 2, {1, 2, 3, 4});
    EXPECT_FALSE(WritePNGImage(PathOf("no-such-folder/out.png"), source.get()));
    EXPECT_FALSE(WritePNGImage(PathOf("empty.png"), nullptr));
}

TEST_F(PngImage, OtherLayoutsReadAsEightBitArgb)
{
    struct Case {
        const char* what;
        PngLayout layout;
        std::vector<uint32_t> expected;
    };
    // Palette entries without a tRNS value are opaque: index 2 has none and gets 0xFF. A
    // transparent pixel keeps its colour, as in 0x00102030. Small samples are packed from the high
    // bits down, so 0b00011011 means indices 0, 1, 2, 3, and 4-bit grey 0x1 widens to 0x11. Of
    // 16-bit samples the top byte remains, 0x1234 giving 0x12.
    const Case cases[] = {
        {"palette with tRNS",
         {2, 2, 8, PNG_COLOR_TYPE_PALETTE, false, {0, 1, 2, 1}, {0x102030, 0x405060, 0x708090}, {0x00, 0x80}},
         {0x00102030, 0x80405060, 0xFF708090, 0x80405060}},
        {"palette of 2 bits",
         {4, 1, 2, PNG_COLOR_TYPE_PALETTE, false, {0b00011011}, {0x010101, 0x020202, 0x030303, 0x040404}, {}},
         {0xFF010101, 0xFF020202, 0xFF030303, 0xFF040404}},
        {"grey",
         {3, 1, 8, PNG_COLOR_TYPE_GRAY, false, {0x00, 0x80, 0xFF}, {}, {}},
         {0xFF000000, 0xFF808080, 0xFFFFFFFF}},
        {"grey of 4 bits", {2, 1, 4, PNG_COLOR_TYPE_GRAY, false, {0xF1}, {}, {}}, {0xFFFFFFFF, 0xFF111111}},
        {"grey with alpha",
         {2, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA, false, {0x40, 0x10, 0xC0, 0xFF}, {}, {}},
         {0x10404040, 0xFFC0C0C0}},
        {"rgb", {2, 1, 8, PNG_COLOR_TYPE_RGB, false, {1, 2, 3, 4, 5, 6}, {}, {}}, {0xFF010203, 0xFF040506}},
        {"rgb of 16 bits",
         {2,
          1,
          16,
          PNG_COLOR_TYPE_RGB,
          false,
          {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xFF, 0, 0, 0x80, 0x01},
          {},
          {}},
         {0xFF12569A, 0xFFFF0080}},
        {"rgba of 16 bits",
         {1, 1, 16, PNG_COLOR_TYPE_RGB_ALPHA, false, {0xAA, 0, 0xBB, 0, 0xCC, 0, 0x7F, 0xFF}, {}, {}},
         {0x7FAABBCC}},
    };
    for (const Case& c : cases) {
        const ImagePtr image = Read(EncodePng(c.layout));
        ASSERT_TRUE(image) << c.what;
        EXPECT_EQ(PixelsOf(*image), c.expected) << c.what;
    }
}

TEST_F(PngImage, InterlacedFileReadsInRowOrder)
{
    // Neither side is a multiple of 8, so the interlace pattern is cut off at the right and bottom
    // edges.
    constexpr int kWidth = 13, kHeight = 11;
    PngLayout layout{kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB_ALPHA, true, {}, {}, {}};
    std::vector<uint32_t> expected;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // No product wraps at this size, so red alone gives the column and green the row, and
            // a misplaced pixel cannot go unnoticed. Pixel (2, 1) is stored as 26 17 03 FD and
            // expected as 0xFD261703.
            const uint8_t r = uint8_t(x * 19), g = uint8_t(y * 23), b = uint8_t(x + y),
                          a = uint8_t(255 - x * y);
            layout.rows.insert(layout.rows.end(), {r, g, b, a});
            expected.push_back(uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b);
        }
    }
    const ImagePtr image = Read(EncodePng(layout));
    ASSERT_TRUE(image);
    EXPECT_EQ(PixelsOf(*image), expected);
}

// Appends one chunk with big-endian numbers. The length counts the data alone, while the checksum
// covers type and data but not the length. The start of the type is kept as an index because the
// inserts may move the vector's memory.
void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    const uint32_t length = uint32_t(data.size());
    out.insert(out.end(),
               {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)});
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uint32_t crc = uint32_t(crc32(0, out.data() + typeAt, uInt(out.size() - typeAt)));
    out.insert(out.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
}

TEST_F(PngImage, DamagedFilesGiveNone)
{
    const std::vector<uint32_t> pixels = PatternPixels(40, 30, 5);
    const ImagePtr source = MakeImage(40, 30, pixels);
    ASSERT_TRUE(WritePNGImage(PathOf("good.png"), source.get()));
    const std::vector<uint8_t> good = ReadFile("good.png");

    std::vector<uint8_t> badCrc = good;
    // The exclusive-or with a nonzero value is certain to change the byte.
    badCrc[good.size() / 2] ^= 0x55;
    // The signature and a header with a correct checksum, so that only the size is left to object
    // to.
    std::vector<uint8_t> huge = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // 100000 × 100000 RGBA: refused from the header, before any pixel memory is taken.
    PutChunk(huge, "IHDR", {0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0, 8, 6, 0, 0, 0});

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The 20-byte cut ends just after the width: 8 bytes of signature, 8 of length and type, 4 of
    // width.
    const Case cases[] = {
        {"cut in the pixel data", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2))},
        {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"corrupt byte", badCrc},
        {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0}},
        {"empty", {}},
        {"header over the size cap", huge},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(Read(c.bytes)) << c.what;
    EXPECT_FALSE(ReadPNG(PathOf("missing.png")));
}

TEST_F(PngImage, DecoderMessagesGoToTheLogWithTheFileName)
{
    std::vector<std::string> lines;
    Lume::SetLogHandler([&lines](const char* format, va_list args) {
        char text[512];
        // Longer messages are cut to 511 characters and still end in a zero.
        std::vsnprintf(text, sizeof(text), format, args);
        lines.emplace_back(text);
    });
    const ImagePtr source = MakeImage(8, 8, PatternPixels(8, 8, 1));
    ASSERT_TRUE(WritePNGImage(PathOf("whole.png"), source.get()));
    const std::vector<uint8_t> whole = ReadFile("whole.png");
    // Forty bytes keep the header whole and break off 7 bytes into the next chunk.
    WriteFile("cut.png", std::vector<uint8_t>(whole.begin(), whole.begin() + 40));
    WriteFile("cut.jpg", {0xFF, 0xD8, 0xFF, 0xE0});
    EXPECT_FALSE(ReadPNG(PathOf("cut.png")));
    EXPECT_FALSE(ImageLib::ReadJPEG(PathOf("cut.jpg")));
    Lume::SetLogHandler(nullptr);

    // libjpeg warns about the early end before it gives up: every line names its file.
    const std::string png = PathOf("cut.png"), jpeg = PathOf("cut.jpg");
    ASSERT_GE(lines.size(), 2u);
    // The PNG is read first, so its message must be the first line. This also means that writing
    // whole.png may not log anything.
    EXPECT_NE(lines[0].find(png + ": Read Error"), std::string::npos) << lines[0];
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find(jpeg), std::string::npos) << lines[i];
}

} // namespace
} // namespace LumeTest
