#include "RasterShowcasePage.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

namespace Lume {
namespace {

// Writes 0xAARRGGBB pixels as an RGBA PNG; false when the file cannot be written.
bool WritePng(const std::filesystem::path& path, const std::vector<uint32_t>& argb, int width, int height) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words in memory order
  const bool written = png_image_write_to_stdio(&image, file, 0, argb.data(), width * 4, nullptr) != 0;
  return std::fclose(file) == 0 && written;
}

uint32_t Fnv(const std::vector<uint32_t>& pixels) {
  uint32_t hash = 2166136261u;
  for (const uint32_t p : pixels) {
    for (int shift = 0; shift < 32; shift += 8) hash = (hash ^ ((p >> shift) & 0xFF)) * 16777619u;
  }
  return hash;
}

TEST(RasterShowcasePageTest, DrawsEveryFormatAndKeepsToTheClip) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("lume-raster-page-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(folder);
  const struct {
    int format;
    const char* name;
    uint32_t checksum;
  } pages[] = {{0x8888, "8888", 1658584749u}, {0x888, "888", 1939764021u}, {0x565, "565", 662560878u}, {0x555, "555", 4206659908u}};
  for (const auto& page : pages) {
    const std::vector<uint32_t> pixels = DrawRasterShowcasePage(page.format);
    ASSERT_EQ(pixels.size(), size_t(kRasterPageWidth) * kRasterPageHeight);
    const auto at = [&](int x, int y) { return pixels[size_t(y) * kRasterPageWidth + size_t(x)]; };
    const uint32_t background = at(kRasterPageWidth - 1, kRasterPageHeight - 1);
    // The disc covers the centre of both top panels; the particles light part of their panel.
    EXPECT_NE(at(160, 120), background) << page.name;
    EXPECT_NE(at(480, 120), background) << page.name;
    int lit = 0;
    for (int y = 240; y < 480; ++y) {
      for (int x = 0; x < 320; ++x) lit += at(x, y) != background;
    }
    EXPECT_GT(lit, 5000) << page.name;
    // The straddling quad is cut at the clip's last column (which spans never reach) and writes
    // not a pixel beyond the frame.
    const RasterPageClip& c = kRasterPageClip;
    EXPECT_NE(at(c.x + c.width - 2, c.y + c.height / 2), background) << page.name;
    EXPECT_EQ(at(c.x + c.width - 1, c.y + c.height / 2), background) << page.name;
    for (int y = 240; y < 480; ++y) {
      for (int x = 320; x < 640; ++x) {
        const bool insideFrame = x >= c.x - 1 && x <= c.x + c.width && y >= c.y - 1 && y <= c.y + c.height;
        if (!insideFrame) {
          ASSERT_EQ(at(x, y), background) << page.name << " at " << x << ", " << y;
        }
      }
    }
    EXPECT_EQ(Fnv(pixels), page.checksum) << page.name;
    EXPECT_TRUE(WritePng(folder / ("raster-" + std::string(page.name) + ".png"), pixels, kRasterPageWidth,
                         kRasterPageHeight));
  }
  std::printf("Raster pages written to %s\n", folder.c_str());
}

}  // namespace
}  // namespace Lume
