#include "resources/GifWriter.h"
#include "resources/ImageTestSupport.h"

#include <random>

namespace LumeTest {
namespace {

using ImageLib::ReadGIF;

const std::vector<uint32_t> kPalette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00,
                                        0x00FFFF, 0xFF00FF, 0x808080, 0x123456, 0xABCDEF};

uint32_t Opaque(uint32_t rgb)
{
    return 0xFF000000u | rgb;
}

std::vector<uint32_t> ExpectedPixels(const std::vector<uint8_t>& indices,
                                     const std::vector<uint32_t>& palette, int transparentIndex = -1)
{
    std::vector<uint32_t> pixels;
    for (uint8_t index : indices)
        pixels.push_back(index == transparentIndex ? 0 : Opaque(palette[index]));
    return pixels;
}

GifFile SingleFrame(int width, int height, std::vector<uint8_t> indices, int minCodeSize = 4)
{
    GifFile file;
    file.screenWidth = width;
    file.screenHeight = height;
    file.globalPalette = kPalette;
    file.minCodeSize = minCodeSize;
    file.frames.push_back(GifFrame{width, height, std::move(indices), false, {}});
    return file;
}

// Header, a 4-entry global table, and an image descriptor of width × 1 followed by the given data.
std::vector<uint8_t> RawGif(int width, int minCodeSize, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '7', 'a', uint8_t(width), 0, 1, 0, 0x81, 0, 0};
    for (int i = 0; i < 4; ++i)
        out.insert(out.end(), {uint8_t(kPalette[i] >> 16), uint8_t(kPalette[i] >> 8), uint8_t(kPalette[i])});
    out.insert(out.end(), {0x2C, 0, 0, 0, 0, uint8_t(width), 0, 1, 0, 0, uint8_t(minCodeSize)});
    out.insert(out.end(), data.begin(), data.end());
    out.push_back(0x3B);
    return out;
}

class GifImage : public ImageFilesTest {
protected:
    ImagePtr Read(const std::vector<uint8_t>& bytes) const { return ReadWith(ReadGIF, "image.gif", bytes); }
};

TEST_F(GifImage, TransparentIndexFromGraphicControlIsTransparentBlack)
{
    GifFile file = SingleFrame(4, 2, {5, 1, 5, 2, 0, 5, 9, 5});
    file.transparentIndex = 5;
    const ImagePtr image = Read(BuildGif(file));
    ASSERT_TRUE(image);
    EXPECT_EQ(PixelsOf(*image), ExpectedPixels(file.frames[0].indices, kPalette, 5));
    EXPECT_EQ(image->mBits[0], 0x00000000u);
    EXPECT_EQ(image->mBits[1], 0xFFFF0000u);
}

TEST_F(GifImage, OtherBlocksBeforeTheImageAreSkipped)
{
    GifFile file = SingleFrame(3, 1, {5, 1, 2});
    std::vector<uint8_t> bytes = BuildGif(file);
    const size_t imageAt = 13 + 16 * 3;
    const std::vector<uint8_t> blocks = {
        0x21, 0xFE, 5,  'h', 'e', 'l', 'l', 'o', 0,                                           // comment
        0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0, // looping
        0x21, 0xF9, 4,  0,   0,   0,   5,   0, // no transparency flag
        0x00, 0x42,                            // stray bytes
    };
    bytes.insert(bytes.begin() + long(imageAt), blocks.begin(), blocks.end());
    const ImagePtr image = Read(bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(PixelsOf(*image), ExpectedPixels({5, 1, 2}, kPalette));
}

TEST_F(GifImage, InterlacedRowsLandInPassOrder)
{
    for (int height : {1, 3, 10, 17}) {
        // Row y holds index y % 10 in every column, so a row in the wrong place shows.
        std::vector<uint8_t> indices;
        for (int y = 0; y < height; ++y)
            indices.insert(indices.end(), 3, uint8_t(y % 10));
        GifFile file = SingleFrame(3, height, indices);
        file.frames[0].interlaced = true;
        const ImagePtr image = Read(BuildGif(file));
        ASSERT_TRUE(image) << "height " << height;
        EXPECT_EQ(PixelsOf(*image), ExpectedPixels(indices, kPalette)) << "height " << height;
    }
}

TEST_F(GifImage, InterlacedStreamRowsGoToTheirImageRows)
{
    // The rows as they come in the stream, by image row; each row holds its own row number.
    struct Case {
        int height;
        std::vector<uint8_t> streamOrder;
    };
    const Case cases[] = {{3, {0, 2, 1}}, {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}}};
    for (const Case& c : cases) {
        std::vector<uint8_t> stream;
        for (const uint8_t row : c.streamOrder)
            stream.insert(stream.end(), 2, row);
        std::vector<uint8_t> bytes = BuildGif(SingleFrame(2, c.height, stream));
        // The descriptor's packed byte, after the 16-entry global table: set the interlace bit.
        bytes[13 + 16 * 3 + 9] |= 0x40;
        const ImagePtr image = Read(bytes);
        ASSERT_TRUE(image) << "height " << c.height;
        std::vector<uint8_t> byRow;
        for (int y = 0; y < c.height; ++y)
            byRow.insert(byRow.end(), 2, uint8_t(y));
        EXPECT_EQ(PixelsOf(*image), ExpectedPixels(byRow, kPalette)) << "height " << c.height;
    }
}

TEST_F(GifImage, CodeEqualToNextFreeCodeRepeatsFirstCharacter)
{
    // Clear, 1, then 6 before it is defined: 6 must decode as "1 1".
    const ImagePtr image = Read(RawGif(3, 2, PackCodes({{4, 3}, {1, 3}, {6, 3}, {5, 3}})));
    ASSERT_TRUE(image);
    EXPECT_EQ(PixelsOf(*image), ExpectedPixels({1, 1, 1}, kPalette));
}

TEST_F(GifImage, DecodingThatStopsEarlyLeavesTheRestZero)
{
    struct Case {
        const char* what;
        int minCodeSize;
        std::vector<std::pair<int, int>> codes;
        std::vector<uint32_t> expected;
    };
    const uint32_t red = Opaque(kPalette[1]);
    const uint32_t green = Opaque(kPalette[2]);
    const uint32_t black = Opaque(kPalette[0]);
    const Case cases[] = {
        {"end code", 2, {{4, 3}, {1, 3}, {5, 3}, {2, 3}}, {red, 0, 0, 0}},
        {"code beyond the table", 2, {{4, 3}, {1, 3}, {7, 3}, {2, 3}}, {red, 0, 0, 0}},
        // 8-bit codes end on a byte boundary, so no padding bits follow the last one.
        {"data runs out", 7, {{128, 8}, {1, 8}, {2, 8}}, {red, green, 0, 0}},
        {"no codes at all", 2, {}, {0, 0, 0, 0}},
        // 6 straight after the clear, then 6 stored with itself as prefix: following it
        // would never end, so decoding stops there.
        {"entry chained to itself", 2, {{4, 3}, {6, 3}, {6, 3}, {6, 3}},
         {black, black, black, black, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const ImagePtr image = Read(RawGif(int(c.expected.size()), c.minCodeSize, PackCodes(c.codes)));
        ASSERT_TRUE(image) << c.what;
        EXPECT_EQ(PixelsOf(*image), c.expected) << c.what;
    }
}

// Code data too short to make the whole image, even at the best LZW can do,
// means the header's size is not to be believed: nothing is allocated.
TEST_F(GifImage, AHeaderClaimingFarMoreThanTheDataEncodesIsRefused)
{
    // Header with no table and a 0x3000 x 0x4000 image of a few code bytes: 43 bytes.
    std::vector<uint8_t> huge = {'G', 'I', 'F', '8', '9', 'a', 0, 0x30, 0, 0x40, 0, 0, 0};
    huge.insert(huge.end(), {0x2C, 0, 0, 0, 0, 0, 0x30, 0, 0x40, 0, 2});
    const std::vector<uint8_t> data = PackCodes({{4, 3}, {1, 3}, {6, 3}, {7, 3}, {8, 4}, {9, 4}, {5, 4}});
    huge.insert(huge.end(), data.begin(), data.end());
    huge.resize(42, 0);
    huge.push_back(0x3B);
    ASSERT_EQ(huge.size(), 43u);
    EXPECT_FALSE(Read(huge));

    // Ten pixels from six 3- and 4-bit codes: a 10-pixel row is believed, a wider one is not.
    const std::vector<uint8_t> codes = PackCodes({{4, 3}, {1, 3}, {6, 3}, {7, 3}, {8, 4}, {5, 4}});
    EXPECT_TRUE(Read(RawGif(10, 2, codes)));
    EXPECT_FALSE(Read(RawGif(255, 2, codes)));

    // 110 bytes: a 16384 x 16384 image whose data makes its first row, once
    // allocated and cleared (1 GiB) before anything was decoded.
    std::vector<uint8_t> screen = {'G', 'I', 'F', '8', '9', 'a', 0, 0x40, 0, 0x40, 0, 0, 0};
    screen.insert(screen.end(), {0x2C, 0, 0, 0, 0, 0, 0x40, 0, 0x40, 0, 2});
    for (int block = 0; block < 3; ++block) {
        screen.push_back(27);
        screen.insert(screen.end(), 27, 0x92);
    }
    screen.insert(screen.end(), {0, 0x3B});
    ASSERT_EQ(screen.size(), 110u);
    EXPECT_FALSE(Read(screen));
}

// A file cut short within what its data could encode is still read, the
// missing pixels 0.
TEST_F(GifImage, AFileCutShortKeepsWhatItHas)
{
    std::mt19937 random(7);
    std::vector<uint8_t> indices(64 * 64);
    for (uint8_t& index : indices)
        index = uint8_t(random() % kPalette.size());
    std::vector<uint8_t> bytes = BuildGif(SingleFrame(64, 64, indices));
    // Cut inside the last sub-blocks: the ones before it are whole.
    ASSERT_GT(bytes.size(), 1000u);
    bytes.resize(bytes.size() * 3 / 4);
    const ImagePtr image = Read(bytes);
    ASSERT_TRUE(image);
    const std::vector<uint32_t> pixels = PixelsOf(*image);
    const std::vector<uint32_t> expected = ExpectedPixels(indices, kPalette);
    EXPECT_EQ(pixels.front(), expected.front());
    EXPECT_EQ(pixels.back(), 0u);
}

TEST_F(GifImage, RandomCodeStreamsStopCleanly)
{
    // Any code size the descriptor can name, over random bits: an image always comes back.
    std::mt19937 random(5);
    for (int round = 0; round < 400; ++round) {
        const int minCodeSize = int(random() % 12);
        std::vector<std::pair<int, int>> bytes(random() % 2000);
        for (auto& byte : bytes)
            byte = {int(random() & 0xFF), 8};
        const ImagePtr image = Read(RawGif(1 + int(random() % 255), minCodeSize, PackCodes(bytes)));
        ASSERT_TRUE(image) << "round " << round;
    }
}

TEST_F(GifImage, IndexBeyondTheColourTableIsTransparentBlack)
{
    GifFile file = SingleFrame(4, 1, {0, 1, 2, 3}, 2);
    file.globalPalette = {0x112233, 0x445566};
    const ImagePtr image = Read(BuildGif(file));
    ASSERT_TRUE(image);
    EXPECT_EQ(PixelsOf(*image), (std::vector<uint32_t>{0xFF112233u, 0xFF445566u, 0, 0}));
}

TEST_F(GifImage, FilesWithoutAnImageGiveNone)
{
    GifFile valid = SingleFrame(2, 2, {1, 2, 3, 4});
    std::vector<uint8_t> trailerFirst = BuildGif(valid);
    const size_t headerEnd = 13 + 16 * 3;
    trailerFirst.insert(trailerFirst.begin() + long(headerEnd), 0x3B);
    std::vector<uint8_t> badSignature = BuildGif(valid);
    badSignature[3] = '9';
    badSignature[4] = '0';

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"trailer before the image", trailerFirst},
        {"zero width", BuildGif(SingleFrame(0, 2, {}))},
        {"zero height", BuildGif(SingleFrame(2, 0, {}))},
        {"over the size cap", BuildGif(SingleFrame(20000, 1, {}))},
        {"signature GIF90", badSignature},
        {"header only", std::vector<uint8_t>(trailerFirst.begin(), trailerFirst.begin() + 8)},
        {"ends before an image",
         std::vector<uint8_t>(trailerFirst.begin(), trailerFirst.begin() + long(headerEnd))},
        {"empty file", {}},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(Read(c.bytes)) << c.what;
    EXPECT_FALSE(ReadGIF(PathOf("missing.gif")));
}

TEST_F(GifImage, SecondImageIsIgnored)
{
    GifFile file = SingleFrame(3, 2, {1, 2, 3, 4, 5, 6});
    file.screenWidth = 10;
    file.screenHeight = 10;
    file.frames.push_back(GifFrame{5, 5, std::vector<uint8_t>(25, 7), false, {}});
    const ImagePtr image = Read(BuildGif(file));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->mWidth, 3);
    EXPECT_EQ(image->mHeight, 2);
    EXPECT_EQ(PixelsOf(*image), ExpectedPixels(file.frames[0].indices, kPalette));
}

TEST_F(GifImage, LocalTableOverridesTheGlobalOne)
{
    const std::vector<uint32_t> local = {0x010203, 0x040506, 0x070809, 0x0A0B0C};
    for (bool withGlobal : {false, true}) {
        GifFile file = SingleFrame(2, 2, {3, 2, 1, 0}, 2);
        if (!withGlobal)
            file.globalPalette.clear();
        file.frames[0].localPalette = local;
        const ImagePtr image = Read(BuildGif(file));
        ASSERT_TRUE(image);
        EXPECT_EQ(PixelsOf(*image), ExpectedPixels(file.frames[0].indices, local)) << withGlobal;
    }
}

TEST_F(GifImage, NoColourTableGivesTransparentBlack)
{
    GifFile file = SingleFrame(2, 1, {1, 0}, 2);
    file.globalPalette.clear();
    const ImagePtr image = Read(BuildGif(file));
    ASSERT_TRUE(image);
    EXPECT_EQ(PixelsOf(*image), (std::vector<uint32_t>{0, 0}));
}

std::vector<uint32_t> RandomPalette(std::mt19937& random)
{
    std::vector<uint32_t> palette(256);
    for (uint32_t& rgb : palette)
        rgb = random() & 0xFFFFFF;
    return palette;
}

TEST_F(GifImage, FullTableWithoutClearCodeDecodesToTheEnd)
{
    // Random indices fill the 4096-entry table within the first few thousand pixels.
    std::mt19937 random(7);
    std::vector<uint8_t> indices(300 * 200);
    for (uint8_t& index : indices)
        index = uint8_t(random() % 200);
    GifFile file = SingleFrame(300, 200, indices, 8);
    file.globalPalette = RandomPalette(random);
    for (bool deferClear : {true, false}) {
        file.deferClear = deferClear;
        const ImagePtr image = Read(BuildGif(file));
        ASSERT_TRUE(image);
        EXPECT_EQ(PixelsOf(*image), ExpectedPixels(indices, file.globalPalette)) << deferClear;
    }
}

TEST_F(GifImage, RandomImagesDecodeExactly)
{
    std::mt19937 random(2024);
    for (int round = 0; round < 40; ++round) {
        const int minCodeSize = 2 + int(random() % 7);
        const int colours = 1 << minCodeSize;
        const int width = 1 + int(random() % 120);
        const int height = 1 + int(random() % 90);
        // Runs of repeated indices as well as noise, so long strings and KwKwK codes occur.
        std::vector<uint8_t> indices(size_t(width) * size_t(height));
        const int runLength = 1 + int(random() % 40);
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = (i / size_t(runLength)) % 3 == 0 ? uint8_t(random() % colours)
                                                          : uint8_t(i / size_t(runLength) % colours);
        GifFile file = SingleFrame(width, height, indices, minCodeSize);
        file.globalPalette = RandomPalette(random);
        file.globalPalette.resize(size_t(colours));
        file.frames[0].interlaced = random() % 2 == 0;
        const ImagePtr image = Read(BuildGif(file));
        ASSERT_TRUE(image) << "round " << round;
        ASSERT_EQ(PixelsOf(*image), ExpectedPixels(indices, file.globalPalette)) << "round " << round;
    }
}

} // namespace
} // namespace LumeTest
