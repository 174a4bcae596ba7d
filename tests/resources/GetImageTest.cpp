/*
 * Checks how GetImage chooses a reader from a name, takes alpha from a companion file with an
 * underscore before or after its name, and reads out of an archive. FileBytes encodes a small
 * one-colour image, Make writes it to the test folder, and WidthRead reports the width that came
 * back. Widths and blue levels differ between competing files, so the result itself tells which
 * file was used. Tests that look at pixels call GetImage directly and compare 0xAARRGGBB values.
 */
#include "resources/GifWriter.h"
#include "resources/ImageTestSupport.h"
#include "resources/PakInterface.h"
#include "resources/PakTestFiles.h"

#include <png.h>

namespace LumeTest {
namespace {

using ImageLib::GetImage;

// An image file of the given format whose width tells which file was read.
// Every pixel is 0x204000 | blueLevel, or grey blueLevel for the formats made grey.
std::vector<uint8_t> FileBytes(const std::string& extension, int width, int height, uint8_t blueLevel)
{
    const size_t count = size_t(width) * size_t(height);
    if (extension == "png") {
        PngLayout layout{width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, false, {}, {}, {}};
        // PNG samples go in as red, green, blue, alpha; the TGA branch below writes the same pixel
        // as blue, green, red, alpha.
        for (size_t i = 0; i < count; ++i)
            layout.rows.insert(layout.rows.end(), {0x20, 0x40, blueLevel, 0xFF});
        return EncodePng(layout);
    }
    if (extension == "tga") {
        std::vector<uint8_t> bytes = TgaHeader(width, height, 32, 0x28);
        for (size_t i = 0; i < count; ++i)
            bytes.insert(bytes.end(), {blueLevel, 0x40, 0x20, 0xFF});
        return bytes;
    }
    // One grey component, so blueLevel also ends up as the blue that a companion's alpha is taken
    // from.
    if (extension == "jpg")
        return EncodeJpeg(width, height, 1, std::vector<uint8_t>(count, blueLevel));
    if (extension == "gif") {
        GifFile file;
        file.screenWidth = width;
        file.screenHeight = height;
        // Every pixel is index 0, the wanted colour; the second entry is never used. The code size
        // below is 2 because GIF allows no smaller one, even for a two-entry table.
        file.globalPalette = {0x204000u | blueLevel, 0};
        file.minCodeSize = 2;
        file.frames.push_back(GifFrame{width, height, std::vector<uint8_t>(count, 0), false, {}});
        return BuildGif(file);
    }
    // Any extension not matched above ends here too, not just j2k and jp2: "bark.tga_" in
    // CompanionNames gets these bytes.
    return EncodeJ2k(width, height, 1, std::vector<uint8_t>(count, blueLevel), extension == "jp2");
}

class GetImageTest : public CodecImageFilesTest {
protected:
    void Make(const std::string& name, int width, int height = 2, uint8_t blueLevel = 0x40)
    {
        // The extension is compared as written, so names given to Make need it in lower case;
        // mixed case belongs in the requests.
        WriteFile(name, FileBytes(name.substr(name.rfind('.') + 1), width, height, blueLevel));
    }

    int WidthRead(const std::string& name, bool lookForAlpha = false)
    {
        const ImagePtr image(GetImage(PathOf(name), lookForAlpha));
        // 0 stands for no image, which lets a table of expected widths cover failures as well.
        return image ? image->mWidth : 0;
    }
};

TEST_F(GetImageTest, ReaderFollowsTheExtensionIgnoringCase)
{
    Make("x.png", 3);
    Make("y.jp2", 4);
    Make("z.tga", 5);
    struct Case {
        const char* name;
        int width;
    };
    // A name with an extension gets that reader alone: x.jpg gives 0 although x.png is there,
    // while plain x finds the PNG. The file on disk is x.png, yet x.PNG must find it.
    const Case cases[] = {
        {"x.png", 3}, {"x.PNG", 3}, {"x.Png", 3}, {"x", 3},      {"y.JP2", 4},     {"y", 4},
        {"z.TGA", 5}, {"x.jpg", 0}, {"x.bmp", 0}, {"x.jpeg", 0}, {"x.png.png", 0}, {"missing.png", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WidthRead(c.name), c.width) << c.name;
}

TEST_F(GetImageTest, NameWithoutExtensionTriesReadersInOrder)
{
    // Each pair: the first format is tried before the second.
    const std::pair<const char*, const char*> pairs[] = {
        {"tga", "jpg"}, {"jpg", "png"}, {"png", "gif"}, {"gif", "j2k"}, {"j2k", "jp2"}, {"tga", "png"},
    };
    // Each pair gets its own base name, a0 to a5, so files from earlier rounds cannot answer. The
    // first five pairs link up into the full order of the six formats.
    int round = 0;
    for (const auto& [first, second] : pairs) {
        const std::string base = "a" + std::to_string(round++);
        Make(base + "." + second, 8);
        Make(base + "." + first, 9);
        EXPECT_EQ(WidthRead(base), 9) << first << " before " << second;
    }
}

TEST_F(GetImageTest, DotInAFolderNameIsNoExtension)
{
    // If the last dot of the whole path counted, the extension would be "2/pic" and the GIF would
    // not be found.
    std::filesystem::create_directories(mFolder / "v1.2");
    Make("v1.2/pic.gif", 6);
    EXPECT_EQ(WidthRead("v1.2/pic"), 6);
}

TEST_F(GetImageTest, SameSizeCompanionGivesAlphaFromItsBlue)
{
    // Colours from title.png, alpha from the JPEG's grey level.
    Make("title.png", 4, 3, 0x11);
    Make("_title.jpg", 4, 3, 0x80);
    const ImagePtr image(GetImage(PathOf("title"), true));
    ASSERT_TRUE(image);
    // Alpha 0x80 is the JPEG's grey, and 0x204011 is the PNG's own colour. All 12 pixels of the 4
    // x 3 image are checked.
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(image->mBits[i], 0x80204011u) << i;

    // With the alpha search off the companion is ignored, and the alpha stays the 0xFF stored in
    // title.png.
    const ImagePtr withoutAlpha(GetImage(PathOf("title"), false));
    ASSERT_TRUE(withoutAlpha);
    EXPECT_EQ(withoutAlpha->mBits[0], 0xFF204011u);
}

TEST_F(GetImageTest, CompanionNames)
{
    std::filesystem::create_directories(mFolder / "images");
    struct Case {
        const char* image;
        const char* companion;
        const char* request;
        uint32_t firstPixel;
    };
    const Case cases[] = {
        {"images/rock.png", "images/_rock.png", "images/rock.png", 0x30204011u},
        {"stone.png", "_stone.tga", "stone", 0x30204011u},
        {"moss.png", "moss_.gif", "moss", 0x30204011u},
        // A name with an extension finds no trailing companion: 'leaf.png_' has none of the six.
        {"leaf.png", "leaf_.png", "leaf.png", 0xFF204011u},
        {"bark.tga", "bark.tga_", "bark.tga", 0xFF204011u},
    };
    // Both files are 2 x 2, so a companion that has no effect was passed over for its name, not
    // its size. Alpha 0x30 in the result means the companion was used, 0xFF that it was not.
    for (const Case& c : cases) {
        Make(c.image, 2, 2, 0x11);
        Make(c.companion, 2, 2, 0x30);
        const ImagePtr image(GetImage(PathOf(c.request), true));
        ASSERT_TRUE(image) << c.request;
        EXPECT_EQ(image->mBits[0], c.firstPixel) << c.request;
    }
}

TEST_F(GetImageTest, LeadingCompanionWinsOverTrailing)
{
    Make("fern.png", 2, 2, 0x11);
    // The companions differ in blue, so the alpha names the winner: 0x30 for the leading one, 0x70
    // for the trailing one.
    Make("_fern.png", 2, 2, 0x30);
    Make("fern_.png", 2, 2, 0x70);
    const ImagePtr image(GetImage(PathOf("fern"), true));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->mBits[0], 0x30204011u);
}

TEST_F(GetImageTest, CompanionOfAnotherSizeChangesNothing)
{
    // 4 x 2 and 2 x 4 both hold 8 pixels, so comparing pixel counts alone would wrongly accept
    // this companion.
    Make("door.png", 4, 2, 0x11);
    Make("_door.png", 2, 4, 0x30);
    const ImagePtr image(GetImage(PathOf("door.png"), true));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->mWidth, 4);
    EXPECT_EQ(image->mBits[0], 0xFF204011u);
}

TEST_F(GetImageTest, CompanionAloneBecomesAnAlphaOnlyImage)
{
    Make("_mask.png", 3, 2, 0x5A);
    const ImagePtr white(GetImage(PathOf("mask.png"), true));
    ASSERT_TRUE(white);
    EXPECT_EQ(white->mWidth, 3);
    // Index 5 is the last pixel of 3 x 2. Without a colour argument the image is white, with the
    // companion's blue 0x5A as alpha.
    EXPECT_EQ(white->mBits[5], 0x5AFFFFFFu);

    // The third argument supplies the colour; its top byte, 0x00 here, gives way to the
    // companion's 0x5A.
    const ImagePtr tinted(GetImage(PathOf("mask.png"), true, 0x00123456));
    ASSERT_TRUE(tinted);
    EXPECT_EQ(tinted->mBits[0], 0x5A123456u);

    // A lone companion counts only when alpha is looked for; with neither file present there is no
    // image in either case.
    EXPECT_FALSE(ImagePtr(GetImage(PathOf("mask.png"), false)));
    EXPECT_FALSE(ImagePtr(GetImage(PathOf("nothing.png"), true)));
}

TEST_F(GetImageTest, EveryReaderServesArchiveEntries)
{
    // Names inside the archive use '\\'; nothing of it exists on disk.
    struct Entry {
        const char* name;
        const char* request;
        int width;
        uint8_t blue;
    };
    // The requests vary in case and in whether they carry an extension. The last entry is read as
    // an ordinary image in the loop, then serves as the companion of c.png at the end.
    const Entry entries[] = {
        {"images\\a.tga", "data\\images\\a", 3, 0x11},
        {"images\\b.jpg", "data\\IMAGES\\b.jpg", 4, 0x11},
        {"images\\c.png", "data\\images\\c", 5, 0x11},
        {"images\\d.gif", "data\\images\\d", 6, 0x11},
        {"images\\e.j2k", "data\\images\\e.j2k", 7, 0x11},
        {"images\\f.jp2", "data\\images\\f.JP2", 8, 0x11},
        {"images\\_c.png", "data\\images\\_c.png", 5, 0x30},
    };
    std::vector<Lume::Testing::PakTestEntry> files;
    for (const Entry& entry : entries) {
        const std::string name = entry.name;
        // All entries are 2 pixels high, so c.png and _c.png are both 5 x 2 and meet the same-size
        // rule for companions.
        const std::vector<uint8_t> bytes =
            FileBytes(name.substr(name.rfind('.') + 1), entry.width, 2, entry.blue);
        // Built from iterators, not a C string, so zero bytes in the encoded data are kept.
        files.push_back({name, std::string(bytes.begin(), bytes.end())});
    }
    const std::string archive = Lume::Testing::PakArchiveBytes(files);
    WriteFile("images.pak", std::vector<uint8_t>(archive.begin(), archive.end()));
    Lume::PakInterface pak;
    // The second argument is put before entry names, so the entry images\a.tga answers to
    // data\images\a. GetImage is not handed pak, so the archive has to be added before the first
    // read.
    ASSERT_TRUE(pak.AddPakFile(PathOf("images.pak"), "data\\"));

    for (const Entry& entry : entries) {
        const ImagePtr image(GetImage(entry.request, false));
        ASSERT_TRUE(image) << entry.request;
        EXPECT_EQ(image->mWidth, entry.width) << entry.request;
    }
    // The companion of 'data\\images\\c.png' is 'data\\images\\_c.png'.
    const ImagePtr withAlpha(GetImage("data\\images\\c.png", true));
    ASSERT_TRUE(withAlpha);
    // Alpha 0x30 comes from _c.png and blue 0x11 from c.png, so both were read from the archive.
    EXPECT_EQ(withAlpha->mBits[0], 0x30204011u);
}

} // namespace
} // namespace LumeTest
