/*
 * Checks the parts of the diagnostics that need no running application: finding the largest
 * screenshot number in a folder, laying out the video statistics as text and deciding which file
 * may report the product version. Each is a plain function of its arguments and, for two of them,
 * of files in temporary folders.
 */
#include "app/Diagnostics.h"

#include "common/TempFolder.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace Lume {
namespace {

TEST(DiagnosticsTest, ScreenshotNumbersContinueFromTheLargest)
{
    struct Case {
        std::vector<const char*> files;
        int largest;
    };
    // The number is the run of digits straight after the prefix, so image12-old.png counts as 12.
    // A minus sign or a letter there gives no number, and one too large for an int is passed over,
    // which leaves 2. Image40.png is ignored for its capital letter, while image5.PNG counts.
    const Case cases[] = {
        {{}, 0},
        {{"image1.png", "image7.png", "other.png"}, 7},
        {{"image12-old.png", "image3.png", "image3.jpg"}, 12},
        {{"image.png", "image-5.png", "imagex.png"}, 0},
        {{"image99999999999999999999.png", "image2.png"}, 2},
        {{"Image40.png", "image5.PNG"}, 5},
    };
    for (const Case& c : cases) {
        Testing::TempFolder folder("screenshots");
        for (const char* name : c.files)
            std::ofstream(folder.Path() / name) << "x";
        EXPECT_EQ(LargestScreenshotNumber(folder.Path().string()), c.largest) << testing::PrintToString(c.files);
    }
    EXPECT_EQ(LargestScreenshotNumber("/nonexistent/lume/folder"), 0);
}

TEST(DiagnosticsTest, VideoStatsWithoutTexturesOrTester)
{
    VideoStats stats;
    stats.numImages = 12;
    stats.numSounds = 3;
    EXPECT_EQ(VideoStatsText(stats), "3D-Mode is Off (3D is Unsupported on this system)\r\n"
                                     "\r\n"
                                     "Num Images: 12\r\n"
                                     "Num Sounds: 3\r\n"
                                     "Video Memory: 0/0 KB\r\n"
                                     "Texture Memory: 0 KB\r\n"
                                     "A8R8G8B8: 0 - 0 KB\r\n"
                                     "A4R4G4B4: 0 - 0 KB\r\n"
                                     "R5G6B5: 0 - 0 KB\r\n"
                                     "Palette8: 0 - 0 KB\r\n");
    stats.is3D = true;
    stats.verdict = "Recommended";
    // The text shows memory in use, not free: 64 MB less 16 MB is 48 MB, or 49,152 of 65,536 KB.
    // Entry 2 of the format arrays is the R5G6B5 line.
    stats.videoMemoryTotal = 64 * 1024 * 1024;
    stats.videoMemoryFree = 16 * 1024 * 1024;
    stats.formatImages[2] = 2;
    stats.formatBytes[2] = 3 * 1024 * 1024;
    const std::string text = VideoStatsText(stats);
    EXPECT_NE(text.find("3D-Mode is On (3D is Recommended on this system)\r\n"), std::string::npos);
    EXPECT_NE(text.find("Video Memory: 49,152/65,536 KB\r\n"), std::string::npos);
    EXPECT_NE(text.find("R5G6B5: 2 - 3,072 KB\r\n"), std::string::npos);
}

TEST(DiagnosticsTest, OnlyTheRunningExecutableCarriesTheVersion)
{
    EXPECT_EQ(ProductVersionOf(Platform::ExecutablePath(), "1.2.3"), "1.2.3");
    // This path is a link to the running program, so comparing path texts alone would miss it.
    EXPECT_EQ(ProductVersionOf("/proc/self/exe", "1.2.3"), "1.2.3");
    Testing::TempFolder folder("version");
    const auto other = folder.Path() / "other.exe";
    std::ofstream(other) << "MZ";
    EXPECT_EQ(ProductVersionOf(other.string(), "1.2.3"), "");
    EXPECT_EQ(ProductVersionOf("/nonexistent/lume.exe", "1.2.3"), "");
}

} // namespace
} // namespace Lume
