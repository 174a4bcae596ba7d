/*
 * Checks the image memory report from the byte counts up to the files on disk. BitsImage builds
 * images whose pixels count upwards, so an expected pixel can be computed from its position. The
 * first tests call AccountImage and MakeThumbnail directly; the last one writes a whole report
 * into a temporary folder and reads back the HTML, the PNG copies and a JPEG thumbnail.
 */
#include "app/ImageReport.h"

#include "common/TempFolder.h"
#include "graphics/MemoryImage.h"
#include "resources/ImageLib.h"
#include "platform/ReadPng.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <sstream>
#include <vector>

namespace Lume {
namespace {

namespace fs = std::filesystem;

// Pixel i, counted row by row, holds firstPixel + i. A base of 0xFF000000 keeps the top byte at
// 0xFF while the index stays below 2^24.
std::unique_ptr<MemoryImage> BitsImage(int width, int height, uint32_t firstPixel = 0)
{
    auto image = std::make_unique<MemoryImage>(nullptr);
    image->Create(width, height);
    uint32_t* bits = image->GetBits();
    for (int i = 0; i < width * height; ++i)
        bits[i] = firstPixel + uint32_t(i);
    return image;
}

// getline drops the newline from each line, and a file that cannot be opened yields an empty list.
std::vector<std::string> ReadLines(const fs::path& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(ImageReportTest, AccountingByRepresentation)
{
    auto bitsOnly = BitsImage(100, 50);
    // 100 x 50 pixels at 4 bytes each make 20,000 bytes.
    const ImageMemory bits = AccountImage(*bitsOnly, 0);
    EXPECT_EQ(bits.bits, 20000);
    EXPECT_EQ(bits.Total(), 20000);

    // The second argument is the surface's size in bytes; it is added to the pixel bytes, giving
    // 20,000 + 20,000.
    const ImageMemory withSurface = AccountImage(*bitsOnly, 4 * 5000);
    EXPECT_EQ(withSurface.surface, 20000);
    EXPECT_EQ(withSurface.Total(), 40000);

    auto palettized = BitsImage(10, 10);
    palettized->GetBits()[0] = 0xFF000000; // few colours, so it can be held as a table
    ASSERT_TRUE(palettized->Palletize());
    const ImageMemory table = AccountImage(*palettized, 0);
    // One index byte for each of the 100 pixels plus 256 table entries of 4 bytes; the full pixels
    // no longer count.
    EXPECT_EQ(table.palettized, 100 + 1024);
    EXPECT_EQ(table.bits, 0);

    auto runLengths = BitsImage(10, 10);
    // Asking for the run lengths creates them: one byte per pixel on top of the 400 bytes of
    // pixels, which stay.
    runLengths->GetRLAlphaData();
    const ImageMemory rl = AccountImage(*runLengths, 0);
    EXPECT_EQ(rl.rlAlpha, 100);
    EXPECT_EQ(rl.Total(), 400 + 100);
}

TEST(ImageReportTest, ThumbnailSamplesCellCentres)
{
    const auto small = BitsImage(64, 64, 7);
    // At 64 x 64 each cell covers exactly one source pixel, so the thumbnail must be an identical
    // copy.
    const auto same = MakeThumbnail(small->GetBits(), 64, 64);
    ASSERT_NE(same, nullptr);
    EXPECT_TRUE(std::equal(same->mBits, same->mBits + 64 * 64, small->GetBits()));

    const auto large = BitsImage(128, 128);
    const auto halved = MakeThumbnail(large->GetBits(), 128, 128);
    ASSERT_NE(halved, nullptr);
    for (int y = 0; y < 64; ++y) {
        // Each cell covers 2 x 2 source pixels and takes the one at (2x + 1, 2y + 1). For x = 3, y
        // = 2 that is column 7, row 5, so the value is 7 + 5 * 128 = 647.
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(halved->mBits[y * 64 + x], uint32_t((2 * x + 1) + (2 * y + 1) * 128)) << x << "," << y;
    }
    // Missing pixels or a zero size give no thumbnail rather than a blank one.
    EXPECT_EQ(MakeThumbnail(nullptr, 10, 10), nullptr);
    EXPECT_EQ(MakeThumbnail(small->GetBits(), 0, 0), nullptr);
}

class ImageReportFilesTest : public ::testing::Test {
protected:
    Testing::TempFolder mFolder{"imagereport"};
};

TEST_F(ImageReportFilesTest, RowsCellsOrderAndTotals)
{
    auto big = BitsImage(100, 50, 0xFF000000);
    big->mFilePath = "images\\big.png";
    big->mHasAlpha = false;
    big->mHasTrans = false;
    auto firstSmall = BitsImage(10, 10, 0xFF000000);
    auto secondSmall = BitsImage(10, 10, 0xFF000000);
    secondSmall->mIsVolatile = true;
    auto empty = std::make_unique<MemoryImage>(nullptr);
    // The entries are deliberately out of size order: 400, 20,000, 0 and 400 bytes. The report has
    // to sort them largest first, and their sum is the 20,800 expected below.
    const std::vector<ImageReportEntry> entries = {
        {firstSmall.get(), 0}, {big.get(), 0}, {empty.get(), 0}, {secondSmall.get(), 0}};
    WriteImageReportFiles(mFolder.Path().string(), entries, "Sun Dec 13 20:28:57 2026\n");

    const std::vector<std::string> lines = ReadLines(mFolder.Path() / "imagelist.html");
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>Sun Dec 13 20:28:57 2026");
    // The line break before this closing tag comes from the newline at the end of the time string
    // passed in.
    EXPECT_EQ(lines[1], "</B></FONT><BR>");
    EXPECT_EQ(lines[2], "Total Image Allocation: 20,800 bytes<BR>");
    EXPECT_EQ(lines[3], "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>");

    // Each row is 16 lines: <TR>, the thumbnail, the size, 12 cells, </TR>.
    const std::vector<std::string> bigRow(lines.begin() + 4, lines.begin() + 20);
    const std::vector<std::string> expectedBigRow = {
        "<TR>",
        "<TD><A HREF=img0000.png><IMG SRC=thumb0000.jpg WIDTH=64 HEIGHT=64></A></TD>",
        "<TD ALIGN=RIGHT>100 x 50<BR>20,000 bytes</TD>",
        "<TD>mBits<BR>20,000</TD>",
        "<TD>&nbsp;</TD>",
        "<TD>&nbsp;</TD>",
        "<TD>&nbsp;</TD>",
        "<TD>&nbsp;</TD>",
        "<TD>&nbsp;</TD>",
        "<TD>&nbsp;</TD>",
        "<TD>&nbsp;</TD>",
        "<TD>&nbsp;</TD>",
        "<TD>&nbsp;</TD>",
        "<TD>&nbsp;</TD>",
        "<TD>images\\big.png</TD>",
        "</TR>",
    };
    EXPECT_EQ(bigRow, expectedBigRow);
    // Equal totals keep the order given; the empty image comes last.
    EXPECT_EQ(lines[20 + 2], "<TD ALIGN=RIGHT>10 x 10<BR>400 bytes</TD>");
    EXPECT_EQ(lines[20 + 7], "<TD>&nbsp;</TD>");
    // Only secondSmall is volatile, which tells the two equal-sized images apart and proves that
    // their order was kept.
    EXPECT_EQ(lines[36 + 7], "<TD>Volatile</TD>");
    EXPECT_EQ(lines[52 + 2], "<TD ALIGN=RIGHT>0 x 0<BR>0 bytes</TD>");

    const std::vector<std::string> totals(lines.begin() + 68, lines.end());
    const std::vector<std::string> expectedTotals = {
        "<TR>",           "<TD>Totals</TD>", "<TD>20,800</TD>", "<TD>20,800</TD>", "<TD>0</TD>",
        "<TD>0</TD>",     "<TD>0</TD>",      "<TD>&nbsp;</TD>", "<TD>&nbsp;</TD>", "<TD>&nbsp;</TD>",
        "<TD>&nbsp;</TD>", "<TD>0</TD>",     "<TD>0</TD>",      "<TD>0</TD>",      "<TD>&nbsp;</TD>",
        "</TR>",          "</TABLE></CENTER></BODY></HTML>",
    };
    EXPECT_EQ(totals, expectedTotals);

    // Full copies and thumbnails for the images with pixels, nothing for the empty one.
    const Testing::PngPixels full = Testing::ReadPng((mFolder.Path() / "img0000.png").string());
    ASSERT_EQ(full.width, 100);
    ASSERT_EQ(full.height, 50);
    // Index 1234 is row 12, column 34 of the 100-pixel-wide image. The mask drops the alpha byte
    // and leaves the index.
    EXPECT_EQ(full.pixels[1234] & 0xFFFFFF, 1234u);
    for (const char* name : {"thumb0000.jpg", "img0001.png", "thumb0001.jpg", "img0002.png", "thumb0002.jpg"})
        EXPECT_TRUE(fs::exists(mFolder.Path() / name)) << name;
    for (const char* name : {"img0003.png", "thumb0003.jpg"})
        EXPECT_FALSE(fs::exists(mFolder.Path() / name)) << name;
    std::unique_ptr<ImageLib::Image> thumbnail(ImageLib::ReadJPEG((mFolder.Path() / "thumb0000.jpg").string()));
    ASSERT_NE(thumbnail, nullptr);
    // The thumbnail is 64 x 64 although its source is 100 x 50, so the proportions are not kept.
    EXPECT_EQ(thumbnail->mWidth, 64);
    EXPECT_EQ(thumbnail->mHeight, 64);
}

} // namespace
} // namespace Lume
