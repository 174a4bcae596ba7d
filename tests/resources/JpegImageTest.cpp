/*
 * Checks ReadJPEG and WriteJPEGImage on small images, mostly of one flat colour, where the result
 * can be predicted despite lossy coding. Bytes come from EncodeJpeg or from the writer under test,
 * and ExpectAllNear compares each decoded pixel within a tolerance chosen by the test. Broken
 * input is made by cutting a stream or by changing its frame size with SetFrameSize.
 */
#include "resources/ImageTestSupport.h"

#include <cstdlib>

namespace LumeTest {
namespace {

using ImageLib::ReadJPEG;
using ImageLib::WriteJPEGImage;

class JpegImage : public ImageFilesTest {
protected:
    ImagePtr Read(const std::vector<uint8_t>& bytes) const { return ReadWith(ReadJPEG, "image.jpg", bytes); }
};

// Lossy coding moves flat colours by a step or two at most.
void ExpectAllNear(const ImageLib::Image& image, uint32_t expected, int tolerance, const char* what)
{
    // Alpha must be exactly 255; the tolerance applies to the colour channels alone. A failing
    // ASSERT leaves only this helper, so one bad pixel is reported and the calling test carries
    // on.
    for (int i = 0; i < image.mWidth * image.mHeight; ++i) {
        const uint32_t pixel = image.mBits[i];
        ASSERT_EQ(pixel >> 24, 0xFFu) << what << " pixel " << i;
        for (int shift : {16, 8, 0}) {
            const int got = int(pixel >> shift & 0xFF), want = int(expected >> shift & 0xFF);
            ASSERT_LE(std::abs(got - want), tolerance)
                << what << " pixel " << i << " channel " << shift << ": " << std::hex << pixel;
        }
    }
}

TEST_F(JpegImage, GreyFileReadsAsOpaqueGrey)
{
    const ImagePtr image = Read(EncodeJpeg(16, 8, 1, std::vector<uint8_t>(16 * 8, 0x80)));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->mWidth, 16);
    EXPECT_EQ(image->mHeight, 8);
    // Zero tolerance works because JPEG centres 8-bit samples on 128: a flat 0x80 turns into
    // all-zero coefficients, and quantising loses nothing.
    ExpectAllNear(*image, 0xFF808080, 0, "grey");
}

TEST_F(JpegImage, WrittenFileReadsBackOpaque)
{
    // Alpha of the source is dropped; flat colour survives quality 80 nearly unchanged.
    const ImagePtr source = MakeImage(24, 16, std::vector<uint32_t>(24 * 16, 0x20C08040));
    ASSERT_TRUE(WriteJPEGImage(PathOf("out.jpg"), source.get()));
    const ImagePtr image(ReadJPEG(PathOf("out.jpg")));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->mWidth, 24);
    EXPECT_EQ(image->mHeight, 16);
    ExpectAllNear(*image, 0xFFC08040, 3, "written");
    EXPECT_FALSE(WriteJPEGImage(PathOf("no-such-folder/out.jpg"), source.get()));
}

TEST_F(JpegImage, CmykReadsAsRgb)
{
    // Inks c, m, y, k = 0x40, 0x80, 0xC0, 0xE0 as stored in the file.
    const std::vector<uint8_t> inks = {0x40, 0x80, 0xC0, 0xE0};
    std::vector<uint8_t> samples;
    for (int i = 0; i < 16 * 16; ++i)
        samples.insert(samples.end(), inks.begin(), inks.end());
    struct Case {
        const char* what;
        bool adobe;
        uint32_t expected;
    };
    // Both cases encode the same samples, so only the marker changes their meaning. With it the
    // colour is 56, 112, 168, as in 64 × 224 / 255 = 56. Without it each ink is subtracted from
    // 255 first: 191 × 31 / 255 = 23, then 15 and 7.
    const Case cases[] = {
        // Adobe files store inverted inks: R = C·K/255.
        {"with Adobe marker", true,
         0xFF000000u | (0x40 * 0xE0 / 255) << 16 | (0x80 * 0xE0 / 255) << 8 | (0xC0 * 0xE0 / 255)},
        {"plain", false,
         0xFF000000u | ((255 - 0x40) * (255 - 0xE0) / 255) << 16 | ((255 - 0x80) * (255 - 0xE0) / 255) << 8 |
             ((255 - 0xC0) * (255 - 0xE0) / 255)},
    };
    for (const Case& c : cases) {
        const ImagePtr image = Read(EncodeJpeg(16, 16, 4, samples, 100, c.adobe));
        ASSERT_TRUE(image) << c.what;
        ExpectAllNear(*image, c.expected, 2, c.what);
    }
}

TEST_F(JpegImage, TruncatedFileStillGivesAnImage)
{
    const std::vector<uint32_t> pixels = PatternPixels(64, 64, 9);
    std::vector<uint8_t> samples;
    for (uint32_t pixel : pixels)
        samples.insert(samples.end(), {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel)});
    const std::vector<uint8_t> whole = EncodeJpeg(64, 64, 3, samples);
    // Half the stream must still contain the frame header, since the full size is expected. Pixel
    // values are not compared, as the missing part has no defined content.
    const ImagePtr image = Read(std::vector<uint8_t>(whole.begin(), whole.begin() + long(whole.size() / 2)));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->mWidth, 64);
    EXPECT_EQ(image->mHeight, 64);
}

// The SOF0 marker's height and width fields.
void SetFrameSize(std::vector<uint8_t>& bytes, int width, int height)
{
    // After the two marker bytes come a length (2) and a precision (1), so height is at +5 and
    // width at +7, both big-endian. The bound keeps i + 8 inside the buffer, and adding to i
    // avoids an unsigned underflow on short input.
    for (size_t i = 0; i + 9 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            bytes[i + 5] = uint8_t(height >> 8);
            bytes[i + 6] = uint8_t(height);
            bytes[i + 7] = uint8_t(width >> 8);
            bytes[i + 8] = uint8_t(width);
            return;
        }
    }
    ADD_FAILURE() << "no SOF0 marker";
}

TEST_F(JpegImage, UnreadableFilesGiveNone)
{
    std::vector<uint8_t> huge = EncodeJpeg(8, 8, 1, std::vector<uint8_t>(64, 0x10));
    // Only the header changes: it now states 3.6 billion pixels over the coded data of 64.
    SetFrameSize(huge, 60000, 60000);
    const std::vector<uint8_t> headerOnly = {0xFF, 0xD8, 0xFF, 0xE0};
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"not a JPEG", {'G', 'I', 'F', '8', '9', 'a', 1, 2, 3}},
        {"cut in the header", headerOnly},
        {"header over the size cap", huge},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(Read(c.bytes)) << c.what;
    EXPECT_FALSE(ReadJPEG(PathOf("missing.jpg")));
}

} // namespace
} // namespace LumeTest
