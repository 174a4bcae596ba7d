/*
 * Provides the fixtures and pixel helpers that image tests share. SetUp creates the folder in
 * which WriteFile, ReadFile and ReadWith resolve their names, so they work only between SetUp and
 * TearDown. The codec fixture adds loading and freeing of the JPEG 2000 codec around that.
 */
#include "resources/ImageTestSupport.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>

namespace LumeTest {

void ImageFilesTest::SetUp()
{
    mTemp = std::make_unique<Lume::Testing::TempFolder>(
        std::string("img-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    mFolder = mTemp->Path();
}

void ImageFilesTest::TearDown()
{
    mTemp.reset();
}

void CodecImageFilesTest::SetUp()
{
    ImageFilesTest::SetUp();
    // A failure here skips the test body, but TearDown still runs.
    ASSERT_NE(ImageLib::LoadJ2KCodec(), nullptr);
}

void CodecImageFilesTest::TearDown()
{
    ImageLib::FreeJ2KCodec();
    ImageFilesTest::TearDown();
}

void ImageFilesTest::WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const
{
    std::ofstream out(mFolder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A failed assertion returns from this method only, so ReadWith would still call the reader.
    ASSERT_TRUE(out.good()) << name;
}

std::vector<uint8_t> ImageFilesTest::ReadFile(const std::string& name) const
{
    // A file that can't be opened yields an empty vector.
    std::ifstream in(mFolder / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ImagePtr ImageFilesTest::ReadWith(ImageLib::Image* (*reader)(const std::string&), const std::string& name,
                                  const std::vector<uint8_t>& bytes) const
{
    WriteFile(name, bytes);
    return ImagePtr(reader(PathOf(name)));
}

std::vector<uint32_t> PixelsOf(const ImageLib::Image& image)
{
    return std::vector<uint32_t>(image.mBits, image.mBits + size_t(image.mWidth) * size_t(image.mHeight));
}

ImagePtr MakeImage(int width, int height, const std::vector<uint32_t>& pixels)
{
    ImagePtr image(ImageLib::AllocateImage(width, height));
    // The image has room for width * height pixels, so pixels must not hold more.
    std::copy(pixels.begin(), pixels.end(), image->mBits);
    return image;
}

std::vector<uint32_t> PatternPixels(int width, int height, uint32_t seed)
{
    // The standard fixes the output of mt19937, so a seed gives the same pixels on every platform.
    std::mt19937 random(seed);
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (uint32_t& pixel : pixels)
        pixel = random();
    return pixels;
}

} // namespace LumeTest
