/*
 * Checks the TGA reader on byte arrays built in each test: a header from TgaHeader, usually
 * followed by raw pixels, goes through Read to ReadTGA and comes back as an image or as null. The
 * tests run from exact pixel values and truncated data to refused layouts and the limit on how far
 * a header may outrun its file.
 */
#include "resources/ImageTestSupport.h"

namespace LumeTest {
namespace {

using ImageLib::ReadTGA;

class TgaImage : public ImageFilesTest {
protected:
    ImagePtr Read(const std::vector<uint8_t>& bytes) const { return ReadWith(ReadTGA, "image.tga", bytes); }
};

TEST_F(TgaImage, PixelsAreBlueGreenRedAlpha)
{
    // In the descriptor 0x28, bit 0x20 sets a top-left origin and the low bits give 8 alpha bits.
    std::vector<uint8_t> bytes = TgaHeader(2, 2, 32, 0x28);
    bytes.insert(bytes.end(),
                 {0x01, 0x02, 0x03, 0x04, 0x10, 0x20, 0x30, 0x40, 0xAA, 0xBB, 0xCC, 0xDD, 0, 0, 0, 0xFF});
    const ImagePtr image = Read(bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->mWidth, 2);
    EXPECT_EQ(image->mHeight, 2);
    // The first byte lands in the lowest bits, so 01 02 03 04 reads as 0x04030201 with alpha on
    // top.
    EXPECT_EQ(std::vector<uint32_t>(image->mBits, image->mBits + 4),
              (std::vector<uint32_t>{0x04030201, 0x40302010, 0xDDCCBBAA, 0xFF000000}));
}

TEST_F(TgaImage, ShortPixelDataLeavesTheRestZero)
{
    std::vector<uint8_t> bytes = TgaHeader(3, 2, 32, 0x28);
    // Fourteen bytes hold the first row of three pixels; the two left over make no whole pixel, so
    // the fourth stays zero.
    bytes.insert(bytes.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
    const ImagePtr image = Read(bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(std::vector<uint32_t>(image->mBits, image->mBits + 6),
              (std::vector<uint32_t>{0x04030201, 0x08070605, 0x0C0B0A09, 0, 0, 0}));
}

TEST_F(TgaImage, OtherLayoutsGiveNone)
{
    const std::vector<uint8_t> pixels(16, 0x7F);
    // Sixteen bytes fill a 2 x 2 image at 32 bits, so missing pixels cannot be why those cases are
    // refused.
    auto withPixels = [&](std::vector<uint8_t> header) {
        header.insert(header.end(), pixels.begin(), pixels.end());
        return header;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const std::vector<uint8_t> valid = TgaHeader(2, 2, 32, 0x28);
    const Case cases[] = {
        {"depth 24", withPixels(TgaHeader(2, 2, 24, 0x28))},
        {"origin at the bottom left", withPixels(TgaHeader(2, 2, 32, 0x08))},
        {"short header", std::vector<uint8_t>(valid.begin(), valid.end() - 1)},
        {"empty", {}},
        {"zero width", withPixels(TgaHeader(0, 2, 32, 0x28))},
        {"over the size cap", withPixels(TgaHeader(65535, 65535, 32, 0x28))},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(Read(c.bytes)) << c.what;
    EXPECT_FALSE(ReadTGA(PathOf("missing.tga")));
}

// A header may promise more than the file holds. A file that cannot hold even
// its first row, or that holds fewer than one of every 64 of its rows, is
// refused before anything is allocated (43 bytes claiming 0x3000 x 0x4000 would
// otherwise clear 805 MB); one within that bound keeps the rows it has.
TEST_F(TgaImage, AHeaderClaimingFarMoreThanTheFileHoldsIsRefused)
{
    struct Case {
        const char* what;
        int width;
        int height;
        size_t pixelBytes;
        bool read;
    };
    // A row of 4 pixels takes 16 bytes: 64 rows need one row present, 65 already need two.
    const Case cases[] = {
        {"43 bytes for 0x3000 x 0x4000", 0x3000, 0x4000, 25, false},
        {"one byte short of the first row", 4, 1000, 15, false},
        {"one row of 64", 4, 64, 16, true},
        {"one row of 65", 4, 65, 16, false},
        {"two rows of 128", 4, 128, 32, true},
        {"one row of 16384 x 16384", 16384, 16384, 16384 * 4, false},
        {"no pixel data", 1, 1, 0, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = TgaHeader(c.width, c.height, 32, 0x28);
        bytes.resize(bytes.size() + c.pixelBytes, 0x7F);
        const ImagePtr image = Read(bytes);
        EXPECT_EQ(bool(image), c.read) << c.what;
        // Index 3 ends the first row of the 4-wide accepted cases; a narrower one would need
        // another index.
        if (image)
            EXPECT_EQ(image->mBits[3], 0x7F7F7F7Fu) << c.what;
    }
}

} // namespace
} // namespace LumeTest
