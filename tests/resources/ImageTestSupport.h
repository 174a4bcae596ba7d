// Shared pieces of the image tests: a scratch folder per test and encoders that
// make input files with the libraries directly, outside the code under test.
#pragma once

#include "common/TempFolder.h"
#include "resources/ImageEncoders.h"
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
    // Writes the bytes as the named file and reads it back with the reader.
    ImagePtr ReadWith(ImageLib::Image* (*reader)(const std::string&), const std::string& name,
                      const std::vector<uint8_t>& bytes) const;

    std::unique_ptr<Lume::Testing::TempFolder> mTemp;
    std::filesystem::path mFolder;
};

// The same, with JPEG 2000 decoding switched on for the test as the application does.
class CodecImageFilesTest : public ImageFilesTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

std::vector<uint32_t> PixelsOf(const ImageLib::Image& image);
ImagePtr MakeImage(int width, int height, const std::vector<uint32_t>& pixels);
// Distinct, deterministic pixels including varied alpha.
std::vector<uint32_t> PatternPixels(int width, int height, uint32_t seed);

} // namespace LumeTest
