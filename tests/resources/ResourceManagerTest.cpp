/*
 * Feeds small manifests to a resource manager with a fake host behind it, and checks which files
 * are asked for, which objects come out and what error text is left. A test first sets up the fake
 * files or writes real PNGs, then defines its records, and only then loads a group or looks up an
 * id. The first fixture covers groups, getters, on-demand path ids and replaced objects. The
 * second one builds on it, gives each test a folder of its own, and covers alpha files, grids,
 * sounds, fonts and damaged input. The last tests run a loading thread beside the main thread to
 * check locking and whose failure an error is.
 */
#include "resources/ResourceManager.h"

#include "common/Format.h"
#include "common/Log.h"
#include "graphics/Image.h"
#include "graphics/MemoryImage.h"
#include "resources/FakeResourceHost.h"
#include "resources/ImageLib.h"

#include <atomic>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace Lume {
namespace {

namespace fs = std::filesystem;
using Testing::FakeFont;
using Testing::FakeResourceHost;
using Testing::Manifest;

// A fresh folder below the test's working folder (the build tree).
fs::path TestFolder(const std::string& name)
{
    // The folder is emptied on each call, so files of an earlier run cannot influence a test. Two
    // tests must not share a name, or one would delete the other's files.
    const fs::path folder = fs::current_path() / "resource_manager_files" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Writes a PNG whose pixels come from pixel(x, y).
std::string WritePng(const fs::path& path, int width, int height, const std::function<uint32_t(int, int)>& pixel)
{
    ImageLib::Image image(width, height, new uint32_t[size_t(width) * size_t(height)]);
    // Pixels lie row by row: in a picture 4 wide, the pixel at x 1, y 2 has index 9. Each value
    // holds alpha in its top byte, then red, green and blue.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.mBits[size_t(y) * size_t(width) + size_t(x)] = pixel(x, y);
    // An ASSERT would not compile here, because it returns without a value and this function
    // returns a string. After a failed write the test goes on and fails again at the load.
    EXPECT_TRUE(ImageLib::WritePNGImage(path.string(), &image)) << path;
    return path.string();
}

// Each test gets its own host and manager, so records, loaded objects and errors do not carry
// over.
class ResourceManagerTest : public ::testing::Test {
protected:
    // Can be called several times to add records to the same manager. The group's name also serves
    // as the file name. A failed ASSERT leaves only this helper, and the calling test runs on.
    void Define(const std::string& elements, const std::string& group = "G")
    {
        ASSERT_TRUE(mManager.ParseResourcesText(Manifest(elements, group), group + ".xml")) << mManager.GetErrorText();
    }

    MemoryImage* Loaded(const std::string& id)
    {
        // Gives null both when nothing is loaded under the id and when the image is not a
        // MemoryImage, so a null check covers both.
        return dynamic_cast<MemoryImage*>(mManager.GetImage(id).GetImage());
    }

    // The manager keeps working with this host, so the host is declared first and outlives it.
    FakeResourceHost mHost;
    ResourceManager mManager{&mHost};
};

TEST_F(ResourceManagerTest, GroupsLoadInManifestOrder)
{
    for (const char* path : {"c.png", "a.png", "b.png"})
        mHost.mFiles[path] = {};
    // The ids and paths are deliberately out of alphabetical order, so the expected order c, a, b
    // can only come from the manifest.
    Define("<Image id=\"Z\" path=\"c.png\"/><Sound id=\"S\" path=\"snd\"/><Image id=\"A\" path=\"a.png\"/>");
    Define("<Music id=\"M\" path=\"music/theme\"/><Image id=\"B\" path=\"b.png\"/>", "g");
    EXPECT_TRUE(mManager.LoadResources("G"));
    // The load of "G" also brings in b.png from group "g": loading ignores the case of a group's
    // name.
    EXPECT_EQ(mHost.Loads(), (std::vector<std::string>{"c.png", "a.png", "b.png"}));
    EXPECT_EQ(mHost.mSounds.mCalls, (std::vector<std::string>{"load 0 snd"}));
    EXPECT_EQ(mManager.GetMusicThrow("M"), "music/theme");
    // The three are Z, S and A. B was loaded along with them but belongs to "g", which this count
    // keeps apart.
    EXPECT_EQ(mManager.GetNumResources("G"), 3) << "music is not counted; the group name is matched exactly";

    EXPECT_TRUE(mManager.LoadResources("G"));
    EXPECT_EQ(mHost.Loads().size(), 3u) << "a loaded group loads nothing again";
}

TEST_F(ResourceManagerTest, AMissingImageStopsTheGroupAndNamesThePath)
{
    mHost.mFiles["first.png"] = {};
    // SetDefaults puts its path in front of the ones that follow, so the host is asked for
    // gfx/first.png and not first.png.
    Define("<SetDefaults path=\"gfx\"/><Image id=\"First\" path=\"first.png\"/><Image id=\"Gone\" path=\"gone.png\"/>"
           "<Image id=\"Last\" path=\"last.png\"/>");
    mHost.mFiles["gfx/first.png"] = {};
    mHost.mFiles["gfx/last.png"] = {};
    // The load stops at the failing record. What came before it stays loaded, what comes after is
    // not tried, and the group is not marked as loaded.
    EXPECT_FALSE(mManager.LoadResources("G"));
    EXPECT_EQ(mManager.GetErrorText(), "Failed to load image: gfx/gone.png");
    EXPECT_NE(Loaded("First"), nullptr);
    EXPECT_EQ(Loaded("Last"), nullptr);
    EXPECT_FALSE(mManager.IsGroupLoaded("G"));
}

TEST_F(ResourceManagerTest, LoadedGroupsFollowLoadAndDeleteOnly)
{
    mHost.mFiles["a.png"] = {};
    Define("<Image id=\"A\" path=\"a.png\"/><Sound id=\"S\" path=\"s\"/><Font id=\"F\" path=\"f.txt\"/>", "Menu");
    // Stepping by hand loads the objects but does not mark the group. Only LoadResources does
    // that, and it accepts the name in any case.
    mManager.StartLoadResources("Menu");
    while (mManager.LoadNextResource()) {
    }
    EXPECT_FALSE(mManager.IsGroupLoaded("Menu")) << "stepping through a group does not mark it";
    EXPECT_TRUE(mManager.LoadResources("MENU"));
    EXPECT_TRUE(mManager.IsGroupLoaded("menu"));

    // Deleting frees the objects but keeps the records: the getters give null or -1, and the sound
    // store is told to unload id 0.
    mManager.DeleteResources("Menu");
    EXPECT_FALSE(mManager.IsGroupLoaded("Menu"));
    EXPECT_EQ(mManager.GetImage("A").GetImage(), nullptr);
    EXPECT_EQ(mManager.GetSound("S"), -1);
    EXPECT_EQ(mManager.GetFont("F"), nullptr);
    EXPECT_EQ(mHost.mSounds.mCalls.back(), "unload 0");

    // The mark went with the deletion, so this load really runs again. The sound gets id 0 back,
    // since the unload freed it.
    EXPECT_TRUE(mManager.LoadResources("Menu"));
    EXPECT_NE(mManager.GetImage("A").GetImage(), nullptr);
    EXPECT_EQ(mManager.GetSound("S"), 0);
    EXPECT_NE(mManager.GetFont("F"), nullptr);
}

TEST_F(ResourceManagerTest, GettersOfEachKind)
{
    Define("<Image id=\"I\" path=\"!program\"/><Sound id=\"S\" path=\"!program\"/>"
           "<Font id=\"F\" path=\"!program\"/><Particle id=\"P\" path=\"fx.psi\"/>");
    EXPECT_EQ(mManager.GetImage("NoSuch").GetImage(), nullptr);
    EXPECT_EQ(mManager.GetSound("NoSuch"), -1);
    EXPECT_EQ(mManager.GetFont("NoSuch"), nullptr);
    EXPECT_FALSE(mManager.HadError()) << "the plain getters record nothing";

    struct ThrowCase {
        std::function<void()> get;
        std::string message;
    };
    // A known but empty record gives the same message as an unknown id: I, S and F are defined, X
    // is not.
    const std::vector<ThrowCase> cases = {
        {[&] { mManager.GetImageThrow("X"); }, "Image resource not found: X"},
        {[&] { mManager.GetImageThrow("I"); }, "Image resource not found: I"},
        {[&] { mManager.GetImageResThrow("X"); }, "Image resource not found: X"},
        {[&] { mManager.GetSoundThrow("S"); }, "Sound resource not found: S"},
        {[&] { mManager.GetMusicThrow("X"); }, "Music resource not found: X"},
        {[&] { mManager.GetFontThrow("F"); }, "Font resource not found: F"},
        {[&] { mManager.GetParticleThrow("X"); }, "Particle resource not found: X"},
    };
    for (const ThrowCase& c : cases) {
        SCOPED_TRACE(c.message);
        // Starting a load clears the earlier error, even for a group without records. Without this
        // the first message would stay, since a later failure does not replace it, and the second
        // case would see the wrong text.
        mManager.StartLoadResources("none");
        try {
            c.get();
            // Reached only when the getter returns instead of throwing.
            ADD_FAILURE() << "no exception";
        } catch (const ResourceManagerException& e) {
            EXPECT_EQ(e.mMessage, c.message);
        }
        EXPECT_TRUE(mManager.HadError());
        EXPECT_EQ(mManager.GetErrorText(), c.message);
    }
    EXPECT_NE(mManager.GetImageResThrow("I"), nullptr) << "the record is answered even when nothing is loaded";

    // With missing program resources allowed, the throwing getters give the same empty values as
    // the plain ones: null for images and fonts, -1 for sounds.
    mManager.SetAllowMissingProgramResources(true);
    EXPECT_EQ(mManager.GetImageThrow("I").GetImage(), nullptr);
    EXPECT_EQ(mManager.GetSoundThrow("S"), -1);
    EXPECT_EQ(mManager.GetFontThrow("F"), nullptr);
}

// An id that begins with a dot is taken as a path and loaded at the first look-up. Backslashes
// become slashes and the extension is dropped, so .\gfx\logo.png and ./gfx/logo.jpg both lead to
// the record ./gfx/logo.
TEST_F(ResourceManagerTest, PathIdsDefineAnImageOnce)
{
    mHost.mFiles["./gfx/logo"] = {4, 4, 0xFF112233};
    Define("<Image id=\"Other\" path=\"other.png\"/>");
    const ImageRef first = mManager.GetImage(".\\gfx\\logo.png");
    ASSERT_NE(first.GetImage(), nullptr);
    const ImageRef second = mManager.GetImageThrow("./gfx/logo.jpg");
    EXPECT_EQ(second.GetImage(), first.GetImage());
    // One entry shows that the second look-up found the record and did not go to the host again.
    EXPECT_EQ(mHost.Loads(), (std::vector<std::string>{"./gfx/logo"}));
    EXPECT_EQ(mManager.GetImageXMLAttributes("./gfx/logo").at(L"path"), L"./gfx/logo");
    // The empty group name counts the records of all groups: Other and the one made on demand.
    // Asking twice shows that counting adds nothing.
    EXPECT_EQ(mManager.GetNumResources(""), 2);
    EXPECT_EQ(mManager.GetNumResources(""), 2);

    // A plain id that is missing leaves no error, but a path id tries a load, and that load's
    // failure is recorded under the shortened path.
    EXPECT_EQ(mManager.GetImage("../missing.png").GetImage(), nullptr);
    EXPECT_TRUE(mManager.HadError()) << "the on-demand load records its failure";
    EXPECT_EQ(mManager.GetErrorText(), "Failed to load image: ../missing");
}

TEST_F(ResourceManagerTest, PathIdsLoadSounds)
{
    EXPECT_EQ(mManager.GetSound(".\\sfx\\click"), 0);
    EXPECT_EQ(mManager.GetSound(".\\sfx\\click"), 0);
    // Unlike an image path, a sound path reaches the store as written, backslashes included. The
    // second look-up finds the loaded sound and causes no call.
    EXPECT_EQ(mHost.mSounds.mCalls, (std::vector<std::string>{"load 0 .\\sfx\\click"}));
    mHost.mSounds.mFailPaths.insert("./none");
    // Both give -1 for different reasons: the first is tried and fails, the second has no leading
    // dot and so is not taken as a path.
    EXPECT_EQ(mManager.GetSound("./none"), -1);
    EXPECT_EQ(mManager.GetSound("plain"), -1);
}

TEST_F(ResourceManagerTest, DumpListsTheCurrentGroup)
{
    mHost.mFiles["a.png"] = {};
    Define("<Image id=\"A\" path=\"a.png\"/><Sound id=\"S\" path=\"s\"/><Image id=\"P\" path=\"!program\"/>"
           "<Music id=\"M\" path=\"m\"/><Font id=\"F\" path=\"f.txt\"/>");
    // One step loads A and moves the iterator to S, which is why the marker line stands between
    // the two in the dump.
    mManager.StartLoadResources("G");
    ASSERT_TRUE(mManager.LoadNextResource());
    std::string dump;
    mManager.DumpCurrentResGroup(dump);
    // The record from the program is listed as such and not as an image, and music gets no line
    // about its kind.
    EXPECT_EQ(dump, "About to dump 5 elements from current res group name G\r\n"
                    "A: a.png\r\n     res is an image\r\n"
                    "iterator has reached mCurResGroupItr\r\n"
                    "S: s\r\n     res is a sound\r\n"
                    "P: !program\r\n     res is from program\r\n"
                    "M: m\r\n"
                    "F: f.txt\r\n     res is a font\r\n"
                    "Done dumping resources\r\n");
}

TEST_F(ResourceManagerTest, ImagesAndFontsAreNamedByTheirIds)
{
    mHost.mFiles["shared.png"] = {};
    // Copy refers to Base, so Base has to stand before it: fonts are made in manifest order, and a
    // reference to a later one fails.
    Define("<Image id=\"One\" path=\"shared.png\"/><Font id=\"Base\" path=\"Fonts\\Sample.txt\"/>"
           "<Font id=\"Copy\" path=\"!ref:Base\" tags=\"x\"/>");
    ASSERT_TRUE(mManager.LoadResources("G"));
    // The image carries the id of its record and not shared.png, the path it came from.
    EXPECT_EQ(Loaded("One")->mFilePath, "One");
    EXPECT_EQ(mManager.GetFont("Base")->mName, "Base");
    EXPECT_EQ(mManager.GetFont("Copy")->mName, "Copy");
    // The look-up by path finds Base, whose record has that path. Copy has the path !ref:Base and
    // is not meant.
    EXPECT_EQ(mManager.GetFontByPath("Fonts\\Sample.txt"), mManager.GetFont("Base"));
    EXPECT_EQ(mManager.GetFontByPath("nothing"), nullptr);
}

TEST_F(ResourceManagerTest, ReplaceHandsOverOwnership)
{
    Define("<Image id=\"I\" path=\"!program\"/><Sound id=\"S\" path=\"!program\"/><Font id=\"F\" path=\"!program\"/>");
    // The image goes over to the manager with ReplaceImage, so the test does not delete it. After
    // DeleteImage the pointer is used only as an address to ask about.
    auto* image = new MemoryImage;
    image->Create(2, 2);
    EXPECT_TRUE(mManager.ReplaceImage("I", image));
    EXPECT_EQ(mManager.GetImage("I").GetImage(), image);
    EXPECT_TRUE(mManager.ContainsImage(image));
    // Replacing needs an existing record; an unknown id is refused and no record is made for it.
    EXPECT_FALSE(mManager.ReplaceImage("Unknown", new MemoryImage));
    EXPECT_TRUE(mManager.DeleteImage("I"));
    EXPECT_FALSE(mManager.ContainsImage(image));

    EXPECT_TRUE(mManager.ReplaceSound("S", 7));
    EXPECT_EQ(mManager.GetSound("S"), 7);
    // The second replacement unloads the sound that was there, id 7. The first found no sound, so
    // the store sees a single call.
    EXPECT_TRUE(mManager.ReplaceSound("S", 8));
    EXPECT_EQ(mHost.mSounds.mCalls, (std::vector<std::string>{"unload 7"}));

    EXPECT_TRUE(mManager.ReplaceFont("F", new FakeFont));
    EXPECT_NE(mManager.GetFont("F"), nullptr);
    EXPECT_TRUE(mManager.DeleteFont("F"));
    EXPECT_EQ(mManager.GetFont("F"), nullptr);
    // Records from the program count in the total but not in the count of their group, hence 3 and
    // 0.
    EXPECT_EQ(mManager.GetNumResources(""), 3);
    EXPECT_EQ(mManager.GetNumResources("G"), 0);
}

TEST_F(ResourceManagerTest, ReparsingAFileRedefinesRecordsInPlace)
{
    const fs::path folder = TestFolder("reparse");
    const auto write = [&](const std::string& text) {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the path is returned. Each call replaces the file's contents.
        std::ofstream(folder / "res.xml") << text;
        return (folder / "res.xml").string();
    };
    ASSERT_TRUE(mManager.ParseResourcesFile(write(Manifest("<Image id=\"A\" path=\"a.png\" rows=\"2\"/>"))));
    // The second text puts A in the group Other and gives it a new path. The path is taken over,
    // but the group is not, so G still counts one record.
    ASSERT_TRUE(mManager.ReparseResourcesFile(write(Manifest("<Image id=\"A\" path=\"b.png\"/>", "Other"))))
        << mManager.GetErrorText();
    const ResourceManager::ImageRes* res = mManager.GetImageResThrow("A");
    EXPECT_EQ(res->mPath, "b.png");
    EXPECT_EQ(res->mResGroup, "G") << "the record keeps its group";
    EXPECT_EQ(mManager.GetNumResources("G"), 1);
    // The same file is refused by the ordinary parse, because A is already defined.
    EXPECT_FALSE(mManager.ParseResourcesFile((folder / "res.xml").string())) << "only a reparse redefines";
}

class ResourceLoadersTest : public ResourceManagerTest {
protected:
    // Runs before each test body, when GoogleTest already knows the current test. The folder takes
    // the test's name, so tests of this fixture do not share files.
    fs::path mFolder = TestFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(ResourceLoadersTest, AlphaImageGivesTheAlphaFromItsBlueChannel)
{
    const std::string image = WritePng(mFolder / "pic.png", 4, 3, [](int, int) { return 0xFF102030u; });
    // The mask is opaque throughout, and only its blue byte varies: 0x80 in the first column and
    // 0xFF elsewhere. A result of 0x80 can therefore come only from blue.
    const std::string alpha = WritePng(mFolder / "mask.png", 4, 3, [](int x, int) {
        return x == 0 ? 0xFF000080u : 0xFF0000FFu;
    });
    const std::string small = WritePng(mFolder / "small.png", 3, 3, [](int, int) { return 0xFF0000FFu; });
    // Both records use the same picture. The variant gives B an image of its own; sharing A's
    // image, it would not have its alpha file applied and the wrong size would go unnoticed.
    Define("<Image id=\"A\" path=\"" + image + "\" alphaimage=\"" + alpha + "\" nopal=\"1\"/>"
           "<Image id=\"B\" path=\"" + image + "\" variant=\"small\" alphaimage=\"" + small + "\"/>");
    // A loads first and keeps its result. B then stops the group, because its mask is 3 by 3 and
    // the picture 4 by 3.
    EXPECT_FALSE(mManager.LoadResources("G"));
    MemoryImage* loaded = Loaded("A");
    ASSERT_NE(loaded, nullptr);
    // Only the top byte changes: 0xFF102030 with blue 0x80 becomes 0x80102030, and the next pixel
    // keeps 0xFF.
    EXPECT_EQ(loaded->GetBits()[0], 0x80102030u);
    EXPECT_EQ(loaded->GetBits()[1], 0xFF102030u);
    EXPECT_TRUE(loaded->mHasAlpha);
    EXPECT_EQ(mManager.GetErrorText(), "AlphaImage size mismatch between " + image + " and " + small);
}

TEST_F(ResourceLoadersTest, AlphaGridCoversWholeCels)
{
    // The blue value x + y differs between neighbours, so a shifted grid shows. It is at most 198,
    // so the mask cuts nothing off.
    const std::string grid = WritePng(mFolder / "grid.png", 100, 100, [](int x, int y) {
        return 0xFF000000u | uint32_t((x + y) & 0xFF);
    });
    const std::string tall = WritePng(mFolder / "tall.png", 100, 101, [](int, int) { return 0xFF000000u; });
    mHost.mFiles["sheet"] = {300, 200, 0xFFFFFFFF};
    mHost.mFiles["wide"] = {301, 200, 0xFFFFFFFF};
    mHost.mFiles["odd"] = {300, 200, 0xFFFFFFFF};
    // With 2 rows and 3 columns, a sheet of 300 by 200 has cels of 100 by 100, the size of the
    // grid. The width 301 still gives cels 100 wide with one column left over, while the grid 101
    // high does not fit the cels of Odd.
    Define("<Image id=\"Sheet\" path=\"sheet\" rows=\"2\" cols=\"3\" nopal=\"1\" alphagrid=\"" + grid + "\"/>"
           "<Image id=\"Wide\" path=\"wide\" rows=\"2\" cols=\"3\" nopal=\"1\" alphagrid=\"" + grid + "\"/>"
           "<Image id=\"Odd\" path=\"odd\" rows=\"2\" cols=\"3\" alphagrid=\"" + tall + "\"/>");
    EXPECT_FALSE(mManager.LoadResources("G"));
    EXPECT_EQ(mManager.GetErrorText(), "GridAlphaImage size mismatch between odd and " + tall);

    const MemoryImage* sheet = Loaded("Sheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->mNumRows, 2);
    EXPECT_EQ(sheet->mNumCols, 3);
    const auto alphaAt = [](const MemoryImage* image, int x, int y) {
        return image->mBits[size_t(y) * size_t(image->mWidth) + size_t(x)] >> 24;
    };
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {7, 3}, {205, 150}, {299, 199}})
        EXPECT_EQ(alphaAt(sheet, x, y), uint32_t((x % 100 + y % 100) & 0xFF)) << x << "," << y;

    const MemoryImage* wide = Loaded("Wide");
    ASSERT_NE(wide, nullptr);
    // Column 300 lies past the three cels of 100 and is left alone; column 299 is the last one the
    // grid reaches.
    EXPECT_EQ(alphaAt(wide, 300, 10), 0xFFu) << "the column beyond the cels keeps its alpha";
    EXPECT_EQ(alphaAt(wide, 299, 10), uint32_t((99 + 10) & 0xFF));
}

TEST_F(ResourceLoadersTest, ASecondRecordOfOneImageSetsOnlyItsOptions)
{
    const std::string image = WritePng(mFolder / "pic.png", 4, 4, [](int, int) { return 0xFF404040u; });
    const std::string alpha = WritePng(mFolder / "mask.png", 4, 4, [](int, int) { return 0xFF000010u; });
    const std::string other = WritePng(mFolder / "other.png", 4, 4, [](int, int) { return 0xFF000070u; });
    // Both records name one path and no variant, so they share one image object. The second record
    // still sets its rows, columns, flags and animation on it, but its alpha file is passed over.
    Define("<Image id=\"First\" path=\"" + image + "\" alphaimage=\"" + alpha + "\" nopal=\"1\"/>"
           "<Image id=\"Second\" path=\"" + image + "\" alphaimage=\"" + other + "\" rows=\"2\" cols=\"4\" "
           "a8r8g8b8=\"1\" anim=\"loop\" nopal=\"1\"/>");
    ASSERT_TRUE(mManager.LoadResources("G")) << mManager.GetErrorText();
    MemoryImage* first = Loaded("First");
    ASSERT_EQ(first, Loaded("Second"));
    EXPECT_EQ(first->GetBits()[5] >> 24, 0x10u) << "the second record's alpha file is not applied";
    EXPECT_EQ(first->mNumRows, 2);
    EXPECT_EQ(first->mNumCols, 4);
    EXPECT_EQ(first->mTextureFlags, 8u);
    ASSERT_NE(first->mAnimInfo, nullptr);
    // The animation covers the whole grid: 2 rows of 4 columns make 8 cels.
    EXPECT_EQ(first->mAnimInfo->mNumCels, 8);
}

// However a picture is kept (palettized or not, wanted on a surface or not), its flags are
// those of its pixels, and a surface is wanted only for a picture without partial alpha.
TEST_F(ResourceLoadersTest, ALoadedPictureHasTheFlagsOfItsPixels)
{
    // In these cases hasTrans stands for pixels that are wholly clear, and hasAlpha for pixels
    // that are partly clear. The two are set independently.
    struct Case {
        const char* name;
        std::function<uint32_t(int, int)> pixel;
        bool hasTrans, hasAlpha;
    };
    // The pictures are 20 by 19, so x + y is 37 only at 19,18, the last pixel; a scan that stops
    // early would miss it. The last case has a different colour in each pixel, 380 in all, more
    // than a palette of 256 can hold.
    const Case cases[] = {
        {"opaque", [](int x, int) { return x < 2 ? 0xFF102030u : 0xFF405060u; }, false, false},
        {"a clear corner", [](int x, int y) { return x + y == 0 ? 0u : 0xFF102030u; }, true, false},
        {"a partly clear last pixel", [](int x, int y) { return x + y == 37 ? 0x80102030u : 0xFF102030u; }, false,
         true},
        {"many colours, a clear last pixel",
         [](int x, int y) { return x + y == 37 ? 0u : 0xFF000000u | uint32_t(y * 20 + x) * 0x00010203u; }, true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WritePng(mFolder / (std::string(c.name) + ".png"), 20, 19, c.pixel);
        ResourceManager manager(&mHost);
        // Kept asks for a surface and may be palettized; Plain is kept out of the palette by
        // nopal. The variant makes them two images of one file, so each is checked on its own.
        ASSERT_TRUE(manager.ParseResourcesText(Manifest("<Image id=\"Kept\" path=\"" + path + "\" ddsurface=\"1\"/>"
                                                        "<Image id=\"Plain\" path=\"" + path +
                                                        "\" variant=\"plain\" nopal=\"1\"/>"),
                                               "G.xml"));
        ASSERT_TRUE(manager.LoadResources("G")) << manager.GetErrorText();
        for (const char* id : {"Kept", "Plain"}) {
            SCOPED_TRACE(id);
            auto* image = dynamic_cast<MemoryImage*>(manager.GetImage(id).GetImage());
            ASSERT_NE(image, nullptr);
            EXPECT_FALSE(image->mBitsChanged);
            EXPECT_EQ(image->mHasTrans, c.hasTrans);
            EXPECT_EQ(image->mHasAlpha, c.hasAlpha);
            // The pixels may be purged only for Kept, and only without partial alpha. For the
            // opaque case Kept gives true; for the partly clear last pixel it gives false.
            EXPECT_EQ(image->mPurgeBits, id == std::string("Kept") && !c.hasAlpha);
        }
    }
}

TEST_F(ResourceLoadersTest, AlphaOnlyImagesTakeTheRecordColour)
{
    WritePng(mFolder / "_glow.png", 2, 2, [](int, int) { return 0xFF000040u; });
    // There is no glow.png in the folder. The file with the underscore in front supplies the alpha
    // alone, and the record's colour fills in the rest.
    Define("<Image id=\"Glow\" path=\"" + (mFolder / "glow.png").string() + "\" alphacolor=\"FF8000\" nopal=\"1\"/>");
    ASSERT_TRUE(mManager.LoadResources("G")) << mManager.GetErrorText();
    MemoryImage* glow = Loaded("Glow");
    ASSERT_NE(glow, nullptr);
    // The blue byte 0x40 becomes the alpha, and alphacolor FF8000 gives the other three bytes.
    EXPECT_EQ(glow->GetBits()[0], 0x40FF8000u);
}

TEST_F(ResourceLoadersTest, SoundsTakeTheirBaseVolumeAndPan)
{
    // A volume of 0.0 is a real setting and reaches the store, while a pan of 0 causes no call.
    // Left gives no volume, so only its pan is sent.
    Define("<Sound id=\"Quiet\" path=\"quiet\" volume=\"0.0\" pan=\"0\"/>"
           "<Sound id=\"Left\" path=\"left\" pan=\"-500\"/>"
           "<Sound id=\"Broken\" path=\"broken\" volume=\"0.5\"/>");
    mHost.mSounds.mFailPaths.insert("broken");
    EXPECT_FALSE(mManager.LoadResources("G"));
    EXPECT_EQ(mManager.GetErrorText(), "Failed to load sound: broken");
    // Sounds take ids in load order. The failed one is unloaded again and gets no volume call,
    // which is why id 2 is free afterwards.
    EXPECT_EQ(mHost.mSounds.mCalls,
              (std::vector<std::string>{"load 0 quiet", "volume 0 0.000000", "load 1 left", "pan 1 -500",
                                        "load 2 broken", "unload 2"}));
    EXPECT_EQ(mManager.GetSound("Broken"), -1);
    EXPECT_EQ(mHost.mSounds.FindFreeId(), 2) << "the failed load leaves its id free";
}

TEST_F(ResourceLoadersTest, SoundsNeedAFreeId)
{
    Define("<Sound id=\"S\" path=\"s\"/>");
    mHost.mSounds.mCapacity = 0;
    EXPECT_FALSE(mManager.LoadResources("G"));
    EXPECT_EQ(mManager.GetErrorText(), "Out of free sound ids");
    // A host without a sound store must lead to the same error as a full one, not to a call
    // through a null pointer.
    mHost.mSoundStore = nullptr;
    EXPECT_FALSE(mManager.LoadResources("G"));
    EXPECT_EQ(mManager.GetErrorText(), "Out of free sound ids") << "no store, no free id";
}

TEST_F(ResourceLoadersTest, FontsOfEachKind)
{
    mHost.mFiles["fonts/strip.png"] = {64, 8};
    mHost.mFonts.mMissing.insert("fonts/none.txt");
    // The order matters: each !ref font stands after the font it names. The tags of Image are
    // parted by a comma, spaces and line breaks to show that all of these separate.
    Define("<Font id=\"Sys\" path=\"!sys:Serif\" size=\"14\" shadow=\"1\"/>"
           "<Font id=\"SysRef\" path=\"!ref:Sys\" tags=\"a b\"/>"
           "<Font id=\"Image\" path=\"fonts/sample.txt\" tags=\"a, b\r\n\tc\"/>"
           "<Font id=\"Strip\" path=\"fonts/strip.txt\" image=\"fonts/strip.png\"/>"
           "<Font id=\"ImageRef\" path=\"!ref:Image\" tags=\"big\"/>");
    ASSERT_TRUE(mManager.LoadResources("G")) << mManager.GetErrorText();

    // The casts hold because the fake font maker makes each font here as a FakeFont.
    const auto* sys = static_cast<FakeFont*>(mManager.GetFont("Sys"));
    EXPECT_EQ(sys->mKind, "system");
    EXPECT_EQ(sys->mSource, "Serif");
    EXPECT_EQ(sys->mPointSize, 14);
    EXPECT_TRUE(sys->mShadow);
    const auto* sysRef = static_cast<FakeFont*>(mManager.GetFont("SysRef"));
    EXPECT_EQ(sysRef->mDuplicateOf, sys);
    EXPECT_TRUE(sysRef->mTags.empty()) << "tags apply to image fonts only";

    const auto* image = static_cast<FakeFont*>(mManager.GetFont("Image"));
    EXPECT_EQ(image->mTags, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(image->mPrepared);
    const auto* strip = static_cast<FakeFont*>(mManager.GetFont("Strip"));
    EXPECT_EQ(strip->mKind, "strip");
    ASSERT_NE(strip->mStrip, nullptr);
    EXPECT_EQ(strip->mStrip->GetWidth(), 64);
    const auto* imageRef = static_cast<FakeFont*>(mManager.GetFont("ImageRef"));
    EXPECT_EQ(imageRef->mDuplicateOf, image);
    // A reference copies the font but has tags of its own: ImageRef has only big, and not a, b and
    // c.
    EXPECT_EQ(imageRef->mTags, (std::vector<std::string>{"big"}));
}

TEST_F(ResourceLoadersTest, FontFailuresNameTheirCause)
{
    struct FontCase {
        std::string element;
        std::string error;
    };
    // The text names what failed: a missing strip picture reports the image and not the font. In
    // the last case Later exists but is not made yet, since loading goes in manifest order.
    const std::vector<FontCase> cases = {
        {"<Font id=\"F\" path=\"fonts/none.txt\"/>", "Failed to load font: fonts/none.txt"},
        {"<Font id=\"F\" path=\"fonts/s.txt\" image=\"fonts/none.png\"/>", "Failed to load image: fonts/none.png"},
        {"<Font id=\"F\" path=\"!ref:Later\"/><Font id=\"Later\" path=\"!sys:Serif\" size=\"9\"/>",
         "Ref font not found: Later"},
    };
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.element);
        // Each case defines F again, and a manager refuses a second definition, so each gets a
        // fresh host and manager.
        FakeResourceHost host;
        host.mFonts.mMissing.insert("fonts/none.txt");
        ResourceManager manager(&host);
        ASSERT_TRUE(manager.ParseResourcesText(Manifest(c.element), "fonts.xml"));
        EXPECT_FALSE(manager.LoadResources("G"));
        EXPECT_EQ(manager.GetErrorText(), c.error);
        EXPECT_EQ(manager.GetFont("F"), nullptr);
    }
    FakeResourceHost host;
    // With no font maker the load fails in the ordinary way, and the text holds Serif, the name
    // without its !sys: prefix.
    host.mFontMaker = nullptr;
    ResourceManager manager(&host);
    ASSERT_TRUE(manager.ParseResourcesText(Manifest("<Font id=\"F\" path=\"!sys:Serif\" size=\"9\"/>"), "f.xml"));
    EXPECT_FALSE(manager.LoadResources("G"));
    EXPECT_EQ(manager.GetErrorText(), "Failed to load font: Serif");
}

// A grid of more cels than the image has pixels is refused like an image that
// cannot be read; one cel a pixel is still an image.
TEST_F(ResourceLoadersTest, AGridOfMoreCelsThanPixelsIsRefused)
{
    // Eight pixels: 2 rows of 4 columns are 8 cels and just fit, while 3 rows of 4 are 12 and are
    // refused.
    mHost.mFiles["strip.png"] = {4, 2, 0xFFFFFFFF};
    Define("<Image id=\"Pixels\" path=\"strip.png\" rows=\"2\" cols=\"4\"/>", "Fits");
    EXPECT_TRUE(mManager.LoadResources("Fits")) << mManager.GetErrorText();
    Define("<Image id=\"Cels\" path=\"strip.png\" rows=\"3\" cols=\"4\"/>", "TooMany");
    EXPECT_FALSE(mManager.LoadResources("TooMany"));
    EXPECT_EQ(mManager.GetErrorText(), "Failed to load image: strip.png");
}

TEST_F(ResourceLoadersTest, LoadFailuresAreLoggedWithIdGroupAndPath)
{
    std::vector<std::string> lines;
    SetLogHandler([&](const char* format, va_list args) { lines.push_back(VFormatString(format, args)); });
    Define("<Image id=\"Gone\" path=\"gone.png\"/>", "Menu");
    EXPECT_FALSE(mManager.LoadResources("Menu"));
    // The handler refers to a local vector, so it is removed before the test ends. The line is
    // searched for, since the load may log others.
    SetLogHandler(nullptr);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Resource Gone in group 'Menu' (image) failed to load: gone.png"),
              lines.end());
}

TEST_F(ResourceLoadersTest, BadInputNeverCrashes)
{
    std::vector<std::string> lines;
    SetLogHandler([&](const char* format, va_list args) { lines.push_back(VFormatString(format, args)); });
    mHost.mFiles["a.png"] = {10, 10};
    // Rows and columns below 1 are raised to 1 while parsing and logged, before any load. The 2000
    // characters with a comma at 500 give two very long tags.
    Define("<Image id=\"Zero\" path=\"a.png\" rows=\"0\" cols=\"-3\" anim=\"loop\" alphagrid=\"missing.png\"/>"
           "<Font id=\"Tags\" path=\"f.txt\" tags=\"" + std::string(2000, 'x').replace(500, 1, ",") + "\"/>");
    const ResourceManager::ImageRes* zero = mManager.GetImageResThrow("Zero");
    EXPECT_EQ(zero->mRows, 1);
    EXPECT_EQ(zero->mCols, 1);
    // Compares the whole log, so it has to come before the load, which can add lines of its own.
    EXPECT_EQ(lines, (std::vector<std::string>{"Image resource Zero: rows 0 is taken as 1",
                                               "Image resource Zero: cols -3 is taken as 1"}));
    EXPECT_FALSE(mManager.LoadResources("G"));
    EXPECT_EQ(mManager.GetErrorText(), "Failed to load image: missing.png");
    SetLogHandler(nullptr);
    mManager.ReplaceImage("Zero", nullptr);
    // The group stopped at Zero and did not reach this font, so it is loaded on its own. Two tags
    // remain, of 500 and 1499 characters.
    EXPECT_TRUE(mManager.LoadFont("Tags") != nullptr);
    EXPECT_EQ(static_cast<FakeFont*>(mManager.GetFont("Tags"))->mTags.size(), 2u);

    const std::string sample = Manifest("<SetDefaults path=\"p\" idprefix=\"I_\"/><Image id=\"A\" path=\"a.png\" "
                                        "anim=\"pingpong\" rows=\"2\" perframedelay=\"1,2\"/><Sound id=\"S\" "
                                        "path=\"s\" volume=\"1\"/><Font id=\"F\" path=\"!sys:X\" size=\"5\"/>");
    // The seed is fixed and the arithmetic wraps at 32 bits, so each run damages the text in the
    // same way and a failing round can be repeated.
    uint32_t seed = 20261214;
    const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    // Cuts the manifest after 0, 3, 6 and more characters, so parsing ends inside names, values
    // and tags. The results are not checked; the loop only has to get through.
    for (size_t cut = 0; cut <= sample.size(); cut += 3) {
        FakeResourceHost host;
        ResourceManager manager(&host);
        manager.ParseResourcesText(sample.substr(0, cut), "cut.xml");
        manager.LoadResources("G");
    }
    for (int round = 0; round < 200; ++round) {
        std::string text = sample;
        // Overwrites up to four places. The right side is evaluated first, so the first number
        // gives the character. It uses the top byte, because the low bits of such a generator
        // repeat after short periods.
        for (int change = 0; change < 4; ++change)
            text[next() % text.size()] = char(next() >> 24);
        FakeResourceHost host;
        ResourceManager manager(&host);
        manager.ParseResourcesText(text, "random.xml");
        manager.LoadResources("G");
        // Ids with a leading dot start on-demand loads, so these two look-ups also define records
        // in a manager that has just read damaged text.
        manager.GetImage(".x");
        manager.GetSound(".y");
    }
}

TEST_F(ResourceLoadersTest, ConcurrentLoadingAndLookups)
{
    std::string elements;
    for (int i = 0; i < 200; ++i) {
        // The fake's file table is filled before the thread starts, because the loader reads it
        // without the test taking a lock.
        const std::string path = "img" + std::to_string(i);
        mHost.mFiles[path] = {4, 4};
        elements += "<Image id=\"I" + std::to_string(i) + "\" path=\"" + path + "\"/>";
    }
    for (int i = 0; i < 50; ++i)
        mHost.mFiles["./dot" + std::to_string(i)] = {2, 2};
    Define(elements);

    std::atomic<bool> done{false};
    std::thread loader([&] {
        EXPECT_TRUE(mManager.LoadResources("G"));
        done = true;
    });
    int rounds = 0;
    // Runs until the loader is done, and for at least 50 rounds, so each of the 50 dot paths is
    // asked for even if the loader finishes at once.
    while (!done || rounds < 50) {
        const int i = rounds % 200;
        mManager.GetImage("./dot" + std::to_string(rounds % 50) + ".png");
        // The display asks whether an image is a resource while it holds its lock.
        {
            // Both calls run under the display lock while the loader works. If a load held the
            // manager's lock while waiting for this one, the two threads would wait for each other
            // and the test would hang.
            ScopedLock lock(mHost.GetDisplayCritSect());
            mManager.ContainsImage(mManager.GetImage("I" + std::to_string(i)).GetImage());
        }
        // Without the extension this is the same record as in the look-up above, so it must be
        // loaded by now.
        EXPECT_NE(mManager.GetImageThrow("./dot" + std::to_string(rounds % 50)).GetImage(), nullptr);
        ++rounds;
    }
    // Only after the join are all 200 loads certain to be finished and their results ready to
    // check.
    loader.join();
    for (int i = 0; i < 200; ++i)
        EXPECT_NE(Loaded("I" + std::to_string(i)), nullptr) << i;
}

// A look-up that misses on one thread while a group loads on another is the
// looking thread's failure alone; a resource the group cannot load is the
// load's failure, and no other thread sees it as its own.
TEST_F(ResourceLoadersTest, FailuresStayWithTheThreadOrTheLoadThatHadThem)
{
    std::string elements;
    for (int i = 0; i < 200; ++i) {
        const std::string path = "img" + std::to_string(i);
        mHost.mFiles[path] = {2, 2};
        elements += "<Image id=\"I" + std::to_string(i) + "\" path=\"" + path + "\"/>";
    }
    Define(elements);
    Define("<Image id=\"Fine\" path=\"img0\"/><Image id=\"Broken\" path=\"broken\"/>", "Bad");
    // The loader waits inside its second image until the main thread has missed.
    std::atomic<bool> loaderInside{false};
    std::atomic<bool> missed{false};
    // Runs on the loader's thread. img0 is already loaded when img1 holds the thread here, so the
    // misses below fall in the middle of the load. The look-ups must get through meanwhile; if
    // they waited for the load, neither thread would go on.
    mHost.mDuringLoad = [&](const std::string& path) {
        if (path != "img1")
            return;
        loaderInside = true;
        while (!missed)
            std::this_thread::yield();
    };
    // Plain variables are enough: the loader writes them, and the main thread reads them only
    // after the join.
    bool loaded = false;
    bool loaderHadError = true;
    std::thread loader([&] {
        mManager.StartLoadResources("G");
        int count = 0;
        // The loop would end early if a miss on the main thread counted as a failure of this load.
        // The count of 200 shows that it did not.
        while (mManager.LoadNextResource())
            ++count;
        loaded = count == 200 && !mManager.HadLoadError();
        loaderHadError = mManager.HadError();
    });
    while (!loaderInside)
        std::this_thread::yield();
    // Three misses follow one another on this thread. Only the first is kept as its error, as the
    // check further down shows.
    EXPECT_THROW(mManager.GetImageThrow("NoSuchImage"), ResourceManagerException);
    EXPECT_THROW(mManager.GetMusicThrow("NoSuchSong"), ResourceManagerException);
    EXPECT_THROW(mManager.GetFontThrow("NoSuchFont"), ResourceManagerException);
    missed = true;
    loader.join();
    EXPECT_TRUE(loaded) << "the group load ran through all 200 images";
    EXPECT_FALSE(loaderHadError);
    for (int i = 0; i < 200; ++i)
        EXPECT_NE(Loaded("I" + std::to_string(i)), nullptr) << i;
    // The loader has reset only its own error state, so the miss is still recorded for the main
    // thread, and the load itself has no error.
    EXPECT_TRUE(mManager.HadError());
    EXPECT_EQ(mManager.GetErrorText(), "Image resource not found: NoSuchImage") << "the first miss stays the caller's";
    EXPECT_FALSE(mManager.HadLoadError());

    // The other way round: the loader's failure is the load's, not the main thread's.
    mHost.mDuringLoad = nullptr;
    std::string loaderError;
    std::thread badLoader([&] {
        EXPECT_FALSE(mManager.LoadResources("Bad"));
        // The text is read on the loader's thread, because an error belongs to the thread that had
        // it. The load's own error is kept apart and can be read from the main thread after the
        // join.
        loaderError = mManager.GetErrorText();
    });
    badLoader.join();
    EXPECT_EQ(loaderError, "Failed to load image: broken");
    EXPECT_TRUE(mManager.HadLoadError());
    EXPECT_EQ(mManager.GetLoadErrorText(), "Failed to load image: broken");
    EXPECT_EQ(mManager.GetErrorText(), "Image resource not found: NoSuchImage")
        << "the main thread's own failure, not the loader's";
    EXPECT_FALSE(mManager.IsGroupLoaded("Bad"));
}

} // namespace
} // namespace Lume
