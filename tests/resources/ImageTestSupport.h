// Shared pieces of the image tests: a scratch folder per test and encoders that
// make input files with the libraries directly, outside the code under test.
#pragma once

#include "app/common/TempFolder.h"
#include "resources/ImageLib.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace LumeTest {

using ImagePtr = std::unique_ptr<ImageLib::Image>;

// Gives each test its own empty folder, removed afterwards.
class ImageFilesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string PathOf(const std::string& name) const { return (mFolder / name).string(); }
    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const;
    std::vector<uint8_t> ReadFile(const std::string& name) const;

    std::unique_ptr<Lume::Testing::TempFolder> mTemp;
    std::filesystem::path mFolder;
};

ImagePtr MakeImage(int width, int height, const std::vector<uint32_t>& pixels);
// Distinct, deterministic pixels including varied alpha.
std::vector<uint32_t> PatternPixels(int width, int height, uint32_t seed);

struct PngSpec {
    int width = 0;
    int height = 0;
    int bitDepth = 8;
    int colorType = 0;
    bool interlaced = false;
    // Samples packed as libpng expects each row (bit depth, channels, big-endian 16-bit).
    std::vector<uint8_t> rows;
    std::vector<uint32_t> palette; // 0xRRGGBB
    std::vector<uint8_t> transparency;
};
std::vector<uint8_t> EncodePng(const PngSpec& spec);

// components 1 (grey) or 3 (RGB) or 4 (CMYK; adobe writes the APP14 marker with inverted inks).
std::vector<uint8_t> EncodeJpeg(int width, int height, int components, const std::vector<uint8_t>& samples,
                                int quality = 95, bool adobe = false);

// The 18-byte header of an uncompressed true-colour TGA.
std::vector<uint8_t> TgaHeader(int width, int height, int depth, int descriptor);

// Lossless JPEG 2000 of 8-bit components (1 or 3), planes one after the other.
std::vector<uint8_t> EncodeJ2k(int width, int height, int components, const std::vector<uint8_t>& planes,
                               bool jp2Container);

} // namespace LumeTest
