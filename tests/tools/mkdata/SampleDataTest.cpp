#include "common/TempFolder.h"
#include "platform/FileContent.h"
#include "platform/ReadPng.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Lume::Testing::FileContent;
using Lume::Testing::PngPixels;
using Lume::Testing::TempFolder;

const fs::path kDataDir = LUME_SAMPLE_DATA_DIR;

// Pixels come back as 0xRRGGBBAA, the way the cases below write colours.
bool ReadPng(const fs::path& path, PngPixels& png)
{
    png = Lume::Testing::ReadPng(path.string());
    for (uint32_t& pixel : png.pixels)
        pixel = pixel << 8 | pixel >> 24;
    return !png.pixels.empty();
}

uint32_t At(const PngPixels& png, int x, int y)
{
    return png.pixels[size_t(y) * size_t(png.width) + size_t(x)];
}

TEST(SampleDataTest, PropertiesFileIsInPlace)
{
    const std::string text = FileContent(kDataDir / "properties" / "default.xml");
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.find("<Properties>"), std::string::npos);
    EXPECT_NE(text.find("</Properties>"), std::string::npos);
}

TEST(SampleDataTest, PlaceholderImagesShowTheirPatterns)
{
    struct Probe {
        int x, y;
        uint32_t rgba;
    };
    struct Case {
        const char* path;
        int width, height;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"Checker.png", 64, 64, {{0, 0, 0xff00ffff}, {8, 0, 0x202020ff}, {7, 8, 0x202020ff}, {63, 63, 0xff00ffff}}},
        {"Gradient.png", 256, 32, {{0, 0, 0x000000ff}, {128, 0, 0x808080ff}, {255, 31, 0xffffffff}}},
        {"FadeOut.png", 128, 16, {{0, 0, 0xff8000ff}, {127, 15, 0xff800000}}},
        {"Disc.png", 48, 48, {{24, 24, 0x2080ffff}, {0, 0, 0x00000000}, {47, 24, 0x00000000}}},
        {"Missing.png", 160, 120, {{0, 0, 0xff00ffff}, {159, 119, 0x000000ff}}},
        {"Cells.png", 256, 128, {{1, 1, 0x305080ff}, {65, 1, 0x803050ff}, {1, 65, 0x803050ff}, {255, 127, 0x305080ff}}},
    };
    const fs::path folder = kDataDir / "2dGame" / "data" / "Game" / "Common" / "Placeholders";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        PngPixels png;
        ASSERT_TRUE(ReadPng(folder / c.path, png));
        EXPECT_EQ(png.width, c.width);
        EXPECT_EQ(png.height, c.height);
        for (const Probe& probe : c.probes)
            EXPECT_EQ(At(png, probe.x, probe.y), probe.rgba) << std::hex << "at " << probe.x << "," << probe.y;
    }
}

TEST(SampleDataTest, TheOverlayImagesHaveTheirShapes)
{
    struct Probe {
        int x, y;
        uint32_t rgba;
    };
    struct Case {
        const char* path;
        int width, height;
        std::vector<Probe> probes;
    };
    const uint32_t lit = 0xf0c020ff;
    const uint32_t unlit = 0xd8d8d8ff;
    const Case cases[] = {
        // Black throughout; opaque in the middle, clear at the rim and in the corners.
        {"hightlight.png", 64, 64, {{32, 32, 0x000000ff}, {20, 32, 0x000000ff}, {0, 0, 0x00000000}, {63, 32, 0x00000000}}},
        // Pointing up: the tip's column is filled near the top, the top corners are clear.
        {"arrow.png", 32, 48, {{16, 8, 0xf0d040ff}, {16, 40, 0xf0d040ff}, {0, 2, 0x00000000}, {31, 2, 0x00000000}}},
        // 482 wide: the message boxes wrap at its width less 32, 450; opaque, two
        // lines high with room.
        {"hint_frame.png", 482, 72, {{0, 0, 0xf0e0b0ff}, {241, 36, 0x283850ff}}},
        {"gui_mouse1.png", 40, 56, {{12, 10, lit}, {28, 10, unlit}, {20, 40, unlit}}},
        {"gui_mouse2.png", 40, 56, {{12, 10, unlit}, {28, 10, lit}}},
        {"gui_mouse3.png", 40, 56, {{12, 10, unlit}, {28, 10, unlit}}},
        // Cursors are centred on the mouse: the arrow's tip and the finger's tip at
        // the centre with clear pixels beyond them, an outline, and clear corners.
        {"game_cursor.png", 64, 64, {{33, 40, 0xffffffff}, {32, 40, 0x000000ff}, {31, 31, 0}, {0, 0, 0}}},
        {"game_legs_cursor.png", 64, 64, {{33, 40, 0x60d060ff}, {31, 31, 0}}},
        {"hand_cursor.png", 64, 64, {{32, 36, 0xf0d0b0ff}, {32, 30, 0}, {63, 63, 0}}},
        {"dragging_cursor.png", 64, 64, {{32, 34, 0xf0d0b0ff}, {32, 20, 0}}},
        // The lens: see-through in the middle, a rim in the colour, the handle down to the right.
        {"game_magnify_cursor.png", 64, 64, {{32, 32, 0xffffff60}, {32, 24, 0xc09040ff}, {20, 50, 0}, {46, 46, 0xc09040ff}}},
        // The rotation puzzle's oil pour: four 40 x 80 cels, the stream in the
        // middle third reaching a quarter further down in each, clear beside it.
        {"../RotateGame/rotate_oil_anim.png", 160, 80,
         {{20, 10, 0xb4e632ff}, {20, 30, 0}, {4, 10, 0}, {60, 30, 0xb4e632ff}, {60, 50, 0}, {140, 79, 0xb4e632ff}}},
    };
    // The images the manifests name are packed; their staged copies are read here.
    const fs::path folder = fs::path(LUME_SAMPLE_STAGE_DIR) / "Game" / "Common";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        PngPixels png;
        ASSERT_TRUE(ReadPng(folder / c.path, png));
        EXPECT_EQ(png.width, c.width);
        EXPECT_EQ(png.height, c.height);
        for (const Probe& probe : c.probes)
            EXPECT_EQ(At(png, probe.x, probe.y), probe.rgba) << std::hex << "at " << probe.x << "," << probe.y;
    }
}

TEST(SampleDataTest, FishCardsShowTheirColourAndTheirNumber)
{
    const fs::path folder = fs::path(LUME_SAMPLE_STAGE_DIR) / "Game" / "TwoMatchingMinigame";
    const auto read = [&](const char* name) {
        PngPixels png;
        EXPECT_TRUE(ReadPng(folder / name, png)) << name;
        return png;
    };
    const PngPixels blue1 = read("minigame_twomatching_blue_fish_1.png");
    const PngPixels blue2 = read("minigame_twomatching_blue_fish_2.png");
    const PngPixels pink1 = read("minigame_twomatching_pink_fish_1.png");
    ASSERT_FALSE(blue1.pixels.empty() || blue2.pixels.empty() || pink1.pixels.empty());
    EXPECT_EQ(blue1.width, 80);
    EXPECT_EQ(blue1.height, 50);
    // The card starts in the kind's colour at its left edge.
    EXPECT_EQ(At(blue1, 0, 2), 0x3070e0ffu);
    EXPECT_EQ(At(blue2, 0, 2), 0x3070e0ffu);
    EXPECT_EQ(At(pink1, 0, 2), 0xf070b0ffu);
    // The variants of one kind differ only in their number, which is drawn white.
    EXPECT_NE(blue1.pixels, blue2.pixels);
    EXPECT_GT(std::count(blue1.pixels.begin(), blue1.pixels.end(), 0xffffffffu), 20);
}

TEST(SampleDataTest, LabelIsDrawnInTheMiddle)
{
    PngPixels png;
    ASSERT_TRUE(ReadPng(kDataDir / "2dGame/data/Game/Common/Placeholders/Missing.png", png));
    int white = 0;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x)
            white += At(png, x, y) == 0xffffffff;
    EXPECT_GT(white, 100);
}

// Nothing clears the frame between two draws: the backdrop of every location,
// sub-scene, minigame and menu screen repaints all of it.
TEST(SampleDataTest, BackdropsFillTheScreenOpaquely)
{
    const char* const backdrops[] = {
        "CampGame/camp_sky.png", "CampGame/camp_layer01.png", "CampGame/maho_background.png",
        "EntranceGame/scene_enterance_layer02.png", "EntranceGame/scene_enterance_tunnel.png",
        "MemoGame/background_1a.png", "MacroDGame/md1_background.png", "MacroDGame/md2_background.png",
        "MacroDGame/md3_background.png", "MacroDGame/wheels_background.png", "MacroEGame/macro_e_1_background.png",
        "MacroFGame/mf_background.png", "DungeonGame/scene_dungeon.png", "DungeonGame/scene_cenote.png",
        "MacroHGame/caves_1_layer01.png", "MacroHGame/caves_2_layer01.png", "MacroHGame/caves_3_layer01.png",
        "MacroHGame/order_mg_background.png", "MacroIGame/macro_i_1_background.png",
        "MacroIGame/macro_i_2_background.png", "MacroIGame/macro_i_3_background.png", "MacroJGame/mj_background.png",
        "MacroJGame/mjho_background.png", "MacroKGame/mk1_background.png", "MacroKGame/mk2_background.png",
        "MacroKGame/mk3_background.png", "MacroLGame/ml_background.png", "RotateGame/rotate_layer01.png",
        "RiddleMinigame/dungeon_riddle_layer_01.png", "SlidersGame/minigame_sliders_background.png",
        "TrapMiniGame/minigame_trap_background.png", "Labirynth/lab_background.png",
        "TwoMatchingMinigame/minigame_twomatching_background.png",
        "HiddenMatchingElements/minigame_hiddenmatchingelements_background.png",
        "WheelsMinigame2D/wheels2d_background.png", "TitleScreen/mm_trees_bkg.png", "Common/note_background.png",
        "Common/trop_bck.png",
    };
    const fs::path folder = fs::path(LUME_SAMPLE_STAGE_DIR) / "Game";
    for (const char* backdrop : backdrops) {
        SCOPED_TRACE(backdrop);
        PngPixels png;
        ASSERT_TRUE(ReadPng(folder / backdrop, png));
        EXPECT_GE(png.width, 1024);
        EXPECT_GE(png.height, 768);
        const auto seeThrough = std::find_if(png.pixels.begin(), png.pixels.end(),
                                             [](uint32_t rgba) { return (rgba & 0xff) != 0xff; });
        EXPECT_EQ(seeThrough, png.pixels.end())
            << "a pixel lets the frame before show, at " << (seeThrough - png.pixels.begin()) % png.width << ","
            << (seeThrough - png.pixels.begin()) / png.width;
    }
}

// The main menu's box (the name entry's and the quit question's back) lies over
// the menu's panel: a see-through box would show the panel's buttons through it.
TEST(SampleDataTest, TheMenuBoxHidesWhatLiesUnderIt)
{
    PngPixels png;
    ASSERT_TRUE(ReadPng(fs::path(LUME_SAMPLE_STAGE_DIR) / "Game" / "TitleScreen" / "mm_square.png", png));
    EXPECT_EQ(png.width, 560);
    EXPECT_EQ(png.height, 200);
    const auto seeThrough = std::find_if(png.pixels.begin(), png.pixels.end(),
                                         [](uint32_t rgba) { return (rgba & 0xff) != 0xff; });
    EXPECT_EQ(seeThrough, png.pixels.end()) << "a pixel lets the menu under it show, at "
                                            << (seeThrough - png.pixels.begin()) % png.width << ","
                                            << (seeThrough - png.pixels.begin()) / png.width;
    // Still a panel: a light frame round the box's colour.
    EXPECT_EQ(At(png, 0, 100), 0xF0E0B0FFu);
    EXPECT_EQ(At(png, 280, 100), 0x283850FFu);
}

// A tester tells the placeholders apart by the names they carry; pieces keep
// their colours around the caption.
TEST(SampleDataTest, PlaceholdersCarryTheirNames)
{
    const fs::path folder = fs::path(LUME_SAMPLE_STAGE_DIR) / "Game";
    const auto captionPixels = [](const PngPixels& png, int left, int top, int width, int height) {
        int white = 0;
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x)
                white += At(png, x, y) == 0xffffffffu;
        return white;
    };
    PngPixels yes, no;
    ASSERT_TRUE(ReadPng(folder / "TitleScreen/mm_ok_sign.png", yes));
    ASSERT_TRUE(ReadPng(folder / "TitleScreen/mm_fail_sign.png", no));
    // The quit question's answers differ in colour and in name.
    EXPECT_GT(captionPixels(yes, 0, 0, yes.width, 12), 20);
    EXPECT_EQ(At(yes, yes.width - 3, yes.height / 2) >> 8, 0x30a040u);
    EXPECT_EQ(At(no, no.width - 3, no.height / 2) >> 8, 0xc03030u);
    EXPECT_NE(yes.pixels, no.pixels);

    // The menu button's three columns are drawn whole, as the button draws
    // them: one border round all of it and one caption, none at the columns' seams.
    PngPixels button;
    ASSERT_TRUE(ReadPng(folder / "TitleScreen/mm_button.png", button));
    ASSERT_EQ(button.width, 180);
    EXPECT_GT(captionPixels(button, 0, 0, 60, 14), 20);
    EXPECT_EQ(captionPixels(button, 60, 0, 120, 14), 0);
    EXPECT_EQ(At(button, 59, button.height / 2), At(button, 100, button.height / 2)) << "no border at the seam";
    EXPECT_NE(At(button, 0, button.height / 2), At(button, 100, button.height / 2)) << "the border at the edge";
}

class MkdataTest : public ::testing::Test {
protected:
    // Runs the tool on a list and returns its exit code; its error output lands in mErrors.
    int Run(const std::string& list)
    {
        std::ofstream(mFolder / "list.txt") << list;
        const std::string command = std::string("'") + LUME_MKDATA + "' '" + (mFolder / "list.txt").string() +
                                    "' '" + (mFolder / "out").string() + "' 2>'" + (mFolder / "errors").string() +
                                    "'";
        const int status = std::system(command.c_str());
        mErrors = FileContent(mFolder / "errors");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    TempFolder mTemp{"mkdata"};
    const fs::path& mFolder = mTemp.Path();
    std::string mErrors;
};

TEST_F(MkdataTest, BadListLineIsReportedWithItsNumber)
{
    struct Case {
        const char* line;
        const char* problem;
    };
    const Case cases[] = {
        {"a.png 10x10 stripes #000000 #ffffff", "unknown pattern"},
        {"a.png 10 checker #000000 #ffffff", "WIDTHxHEIGHT"},
        {"a.png 0x10 checker #000000 #ffffff", "not a size"},
        {"a.png 10x10 checker #00000 #ffffff", "not a colour"},
        {"a.png 10x10 checker #000000", "expected"},
        {"../a.png 10x10 checker #000000 #ffffff", "inside the output folder"},
        {"/tmp/a.png 10x10 checker #000000 #ffffff", "relative path"},
        {"a.bmp 10x10 checker #000000 #ffffff", "must end in .png"},
        {"a.png 10x10 cells4 #000000 #ffffff", "cellsCOLUMNSxROWS"},
        {"a.png 10x10 cells0x2 #000000 #ffffff", "not a size"},
        {"a.png 10x10 cells11x2 #000000 #ffffff", "more cells than 10x10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Run(std::string("# comment\n\nok.png 4x4 checker #000000 #ffffff\n") + c.line + "\n"), 1);
        EXPECT_NE(mErrors.find("list.txt:4: "), std::string::npos) << mErrors;
        EXPECT_NE(mErrors.find(c.problem), std::string::npos) << mErrors;
    }
}

TEST_F(MkdataTest, WritesEveryListedImage)
{
    ASSERT_EQ(Run("deep/er/one.png 3x2 checker #010203 #040506 x\ntwo.png 1x1 disc #ffffff #000000\n"), 0)
        << mErrors;
    PngPixels png;
    ASSERT_TRUE(ReadPng(mFolder / "out/deep/er/one.png", png));
    EXPECT_EQ(png.width, 3);
    EXPECT_EQ(png.height, 2);
    EXPECT_TRUE(fs::exists(mFolder / "out/two.png"));
}

} // namespace
