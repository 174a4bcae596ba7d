// Damaged image files must give an image or none, never a crash, a hang or a leak
// (run under AddressSanitizer and UndefinedBehaviorSanitizer).
#include "resources/GifWriter.h"
#include "resources/ImageTestSupport.h"

#include <random>

namespace LumeTest {
namespace {

// Uses the codec fixture because the j2k and jp2 samples need the JPEG 2000 codec loaded.
class ImageRobustness : public CodecImageFilesTest {};

// One format under test; name also serves as the file extension.
struct Sample {
    const char* name;
    ImageLib::Image* (*reader)(const std::string&);
    std::vector<uint8_t> bytes;
};

TEST_F(ImageRobustness, DamagedFilesGiveAnImageOrNone)
{
    constexpr int kWidth = 16, kHeight = 12;
    constexpr size_t kCount = size_t(kWidth) * kHeight;
    const std::vector<uint32_t> pixels = PatternPixels(kWidth, kHeight, 11);
    std::vector<uint8_t> rgb, planes(kCount * 3), indices, tga = TgaHeader(kWidth, kHeight, 32, 0x28);
    // Lays the same pixels out as each encoder wants them: interleaved RGB, separate planes,
    // palette indices, and BGRA for the TGA.
    for (size_t i = 0; i < kCount; ++i) {
        const uint32_t pixel = pixels[i];
        rgb.insert(rgb.end(), {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel)});
        planes[i] = uint8_t(pixel >> 16);
        planes[kCount + i] = uint8_t(pixel >> 8);
        planes[2 * kCount + i] = uint8_t(pixel);
        // Values 0 to 6 stay inside the eight-entry palette and below 8, the clear code that
        // minCodeSize 3 implies.
        indices.push_back(uint8_t(pixel % 7));
        tga.insert(tga.end(), {uint8_t(pixel), uint8_t(pixel >> 8), uint8_t(pixel >> 16), uint8_t(pixel >> 24)});
    }
    ASSERT_TRUE(ImageLib::WritePNGImage(PathOf("sample.png"), MakeImage(kWidth, kHeight, pixels).get()));
    GifFile gif;
    gif.screenWidth = kWidth;
    gif.screenHeight = kHeight;
    gif.globalPalette = {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0xFFFFFF, 0, 0x123456};
    gif.minCodeSize = 3;
    gif.transparentIndex = 2;
    gif.frames.push_back(GifFrame{kWidth, kHeight, indices, true, {}});

    const Sample samples[] = {
        {"png", ImageLib::ReadPNG, ReadFile("sample.png")},
        {"jpg", ImageLib::ReadJPEG, EncodeJpeg(kWidth, kHeight, 3, rgb)},
        {"gif", ImageLib::ReadGIF, BuildGif(gif)},
        {"tga", ImageLib::ReadTGA, tga},
        {"j2k", ImageLib::ReadJ2K, EncodeJ2k(kWidth, kHeight, 3, planes, false)},
        {"jp2", ImageLib::ReadJ2K, EncodeJ2k(kWidth, kHeight, 3, planes, true)},
    };
    // The fixed seed repeats the same damage on every run. All samples draw from this one
    // sequence, so adding a sample or changing the rounds alters the damage for those that follow.
    std::mt19937 random(61);
    for (const Sample& sample : samples) {
        ASSERT_FALSE(sample.bytes.empty()) << sample.name;
        // The undamaged file reads, so the damage below is what each round tries.
        ASSERT_TRUE(ReadWith(sample.reader, std::string("whole.") + sample.name, sample.bytes)) << sample.name;
        for (int round = 0; round < 60; ++round) {
            std::vector<uint8_t> bytes = sample.bytes;
            // Of the 60 rounds, 20 cut the file short and 40 overwrite bytes.
            if (round % 3 == 0) {
                // The remainder is below the full size, so at least one byte goes, and the file
                // may end up empty.
                bytes.resize(random() % bytes.size());
            } else {
                // One to four hits, which may land on the same byte or write the value already
                // there.
                for (int hits = 1 + int(random() % 4); hits > 0; --hits)
                    bytes[random() % bytes.size()] = uint8_t(random());
            }
            const ImagePtr image = ReadWith(sample.reader, std::string("damaged.") + sample.name, bytes);
            // No image is a valid outcome. Damage may change the stored size, so only its limits
            // are checked, not the original 16 x 12.
            if (image) {
                EXPECT_GE(image->mWidth, 1) << sample.name << " round " << round;
                EXPECT_GE(image->mHeight, 1) << sample.name << " round " << round;
                EXPECT_LE(image->mWidth, ImageLib::kMaxImageSide) << sample.name << " round " << round;
                EXPECT_LE(image->mHeight, ImageLib::kMaxImageSide) << sample.name << " round " << round;
            }
        }
    }
}

} // namespace
} // namespace LumeTest
