// The surfaces page is drawn by a display in each desktop format and written
// as the frame that display presented.
#include "pages/SurfacesPage.h"

#include "common/TempFolder.h"
#include "platform/ReadPng.h"

#include <gtest/gtest.h>

namespace Lume {
namespace {

TEST(SurfacesPage, WrittenInEachDesktopFormat)
{
    const Testing::TempFolder folder("surfaces-page");
    struct Expected {
        const char* name;
        uint32_t background;
        int redBits;
    };
    // The background fill through each format: F on 32 bits, F+ on 16, widened by bit replication.
    const Expected expected[] = {{"8888", 0xFF1B232F, 8}, {"565", 0xFF182429, 5}, {"555", 0xFF182129, 5}};
    const auto formats = Showcase::SurfacesPageFormats();
    ASSERT_EQ(formats.size(), 3u);
    std::vector<std::vector<uint32_t>> pictures;
    for (size_t i = 0; i < formats.size(); ++i) {
        ASSERT_STREQ(formats[i].name, expected[i].name);
        const std::string path =
            (folder.Path() / ("surfaces-" + std::string(formats[i].name) + ".png")).string();
        Showcase::WriteSurfacesPage(formats[i].desktop, path);
        const Testing::PngPixels png = Testing::ReadPng(path);
        ASSERT_EQ(png.width, Showcase::kSurfacesPageWidth);
        ASSERT_EQ(png.height, Showcase::kSurfacesPageHeight);
        EXPECT_EQ(png.pixels[5 * size_t(png.width) + 5], expected[i].background) << formats[i].name;
        if (expected[i].redBits == 5) {
            // Every red value is a 5-bit value widened: its low 3 bits repeat its top bits.
            for (const uint32_t pixel : png.pixels) {
                const uint32_t red = (pixel >> 16) & 0xFF;
                ASSERT_EQ(red & 7, red >> 5) << formats[i].name;
            }
        }
        pictures.push_back(png.pixels);
    }
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[1], pictures[2]);
}

} // namespace
} // namespace Lume
