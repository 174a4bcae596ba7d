// The labyrinth played through the board's entry points (hover, click, start,
// update ticks) on the sample levels, with the application's sounds and the
// screen's tracked loops recorded, and the board drawn into a picture.
#include "LabTestSupport.h"

#include "clips/Clip.h"
#include "game/GameTestSupport.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "minigames/LabPathFinder.h"
#include "minigames/LabPlayer.h"
#include "platform/PngWriter.h"
#include "resources/ResourceManager.h"
#include "scene/ImageExRenderable.h"
#include "support/ForwardingSoundManager.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <gtest/gtest.h>

namespace Lume::Testing {
namespace {

// The one-shot sounds of the board.
const char* const kLabSamples[] = {"SOUND_LAB_ARROW_SET", "SOUND_LAB_ARROW_TURN", "SOUND_LAB_KEY_COLLECT",
                                   "SOUND_LAB_BAD_MOVE"};

// Sits between the application and its real sound manager and writes down the id of each instance
// requested before passing the request on.
class LabSampleRecorder : public ForwardingSoundManager {
public:
    LabSampleRecorder(std::unique_ptr<SoundManager> inner, std::vector<unsigned>* made)
        : ForwardingSoundManager(std::move(inner)), mMade(made)
    {
    }
    std::shared_ptr<SoundInstance> CreateInstance(unsigned id) override
    {
        // Noted before the call, so a request is counted even if the inner manager returns
        // nothing.
        mMade->push_back(id);
        return Inner().CreateInstance(id);
    }

private:
    std::vector<unsigned>* mMade;
};

// The constructor registers the board's sounds, puts the recorder in front of the sound manager
// and connects the board's callbacks to counters. Tests then load a maze, lay arrows, start the
// run and tick until a counter or sound shows that something happened. The counters run on for the
// whole test unless it resets them.
class LabPlayTest : public GameTest {
protected:
    LabPlayTest()
    {
        std::string manifest = "<ResourceManifest>\n<Resources id=\"LabTest\">\n";
        for (const char* name : kLabSamples) {
            const std::filesystem::path path = mEnvironment.Path() / (std::string(name) + ".wav");
            // Every sound gets its own copy of one silent file, so each has its own id to count
            // while nothing is heard.
            std::filesystem::copy_file(mEnvironment.Path() / "silent.wav", path);
            manifest += "<Sound id=\"" + std::string(name) + "\" path=\"" +
                        (mEnvironment.Path() / name).string() + "\"/>\n";
        }
        manifest += "</Resources>\n</ResourceManifest>\n";
        ResourceManager& resources = *mApp.mpResourceManager;
        // The expectations in this constructor cannot be fatal ones, as those return from the
        // function and do not compile in a constructor.
        EXPECT_TRUE(resources.ParseResourcesText(manifest, "lab_test_res.xml")) << resources.GetErrorText();
        EXPECT_TRUE(resources.LoadResources("LabTest")) << resources.GetErrorText();
        // The old manager moves into the recorder, which then takes its place, so calls still
        // reach it. This comes after the resources are loaded, so the list starts with the first
        // instance made afterwards.
        mApp.mpSoundManager =
            std::make_unique<LabSampleRecorder>(std::move(mApp.mpSoundManager), &mMadeSounds);

        mBoard.mpOwner = &mScreen;
        mBoard.mOnFinished = [this] { ++mFinished; };
        mBoard.mOnNotEnoughKeys = [this] { ++mNotEnoughKeys; };
        mBoard.mOnResetDone = [this] { ++mResetDone; };
    }

    int Samples(const std::string& name)
    {
        const int id = mApp.mpResourceManager->GetSound(name);
        return int(std::count(mMadeSounds.begin(), mMadeSounds.end(), unsigned(id)));
    }

    // A failed assertion here leaves only this helper. The test that called it goes on with
    // whatever board it had.
    void Load(int level) { ASSERT_TRUE(mBoard.LoadFromFile(LabLevelPath(level).string())); }
    // The long way's maze of the level, loaded; its map.
    LabTool::LabMap LoadLongWay(int level)
    {
        const LabTool::LabMap map = LabLongWayMap(level);
        // Not fatal, because a function that returns a value cannot use the fatal form.
        EXPECT_TRUE(mBoard.LoadFromFile(WriteLabMapFile(mFolder.Path(), "long.bin", map)));
        return map;
    }

    void LayArrows(const LabTool::LabMap& map, int skipped = -1)
    {
        // The index given as skipped is left out to spoil the solution. The default of -1 matches
        // none, so all arrows are laid.
        for (size_t i = 0; i < map.arrows.size(); ++i)
            if (int(i) != skipped)
                ASSERT_TRUE(LayLabArrow(mBoard, map.arrows[i].x, map.arrows[i].y, map.arrows[i].dir)) << i;
    }

    // Ticks until the condition holds; the number of ticks run, or -1.
    template <class Condition> int TickUntil(Condition condition, int limit = 20000)
    {
        // Each round updates first and tests afterwards, so at least one tick runs even if the
        // condition already holds. Success is therefore 1 or more, and callers test for greater
        // than 0.
        for (int tick = 1; tick <= limit; ++tick) {
            mBoard.Update();
            if (condition())
                return tick;
        }
        return -1;
    }

    cLabPlayer& Player() { return *mBoard.mpPlayer; }

    std::vector<unsigned> mMadeSounds;
    RecordingLabScreen mScreen;
    RecordingSpawner mSpawner;
    // Takes the address of the spawner, so the spawner is declared above it: members are built in
    // order and destroyed in reverse, and the board goes first.
    cLabLevel mBoard{&mSpawner};
    int mFinished = 0;
    int mNotEnoughKeys = 0;
    int mResetDone = 0;
    TempFolder mFolder{"lab-play"};
};

class LabSolutionTest : public LabPlayTest, public ::testing::WithParamInterface<int> {};

TEST_P(LabSolutionTest, TheDesignedSolutionCollectsEveryKeyAndLeavesThroughTheExit)
{
    const int level = GetParam();
    Load(level);
    const LabTool::LabMap map = LabSampleMap(level);
    // In the map a key is a 1. The board turns it into 3 on loading, so the count has to come from
    // the map.
    const int keys = int(std::count(map.objects.begin(), map.objects.end(), uint8_t(1)));
    ASSERT_GT(keys, 0);
    LayArrows(map);
    // One sound per arrow laid, however many turning clicks its direction needed, as those have a
    // sound of their own.
    EXPECT_EQ(Samples("SOUND_LAB_ARROW_SET"), int(map.arrows.size()));
    EXPECT_FALSE(Player().mbMoving) << "laying arrows does not start the run";

    mBoard.StartMoving();
    EXPECT_FALSE(mBoard.mbPlacingAllowed);
    // Compared as a whole, so this also shows that laying the arrows started and stopped no loop.
    EXPECT_EQ(mScreen.mLog, std::vector<std::string>{"loop SOUND_LAB_MOVING"});
    ClickLabSubTile(mBoard, map.arrows[0].x, map.arrows[0].y);
    EXPECT_EQ(mBoard.ArrowAt(map.arrows[0].x, map.arrows[0].y)->miDir, map.arrows[0].dir)
        << "arrows stay while running";

    // Every later check needs a finished run, and the -1 of a run that never ends fails here too.
    ASSERT_GT(TickUntil([&] { return mFinished > 0; }), 0);
    EXPECT_TRUE(Player().mbHalted);
    EXPECT_EQ(std::make_pair(int(Player().miX), int(Player().miY)), std::make_pair(map.exitX, map.exitY));
    EXPECT_EQ(mBoard.miKeysLeft, 0);
    EXPECT_EQ(Samples("SOUND_LAB_KEY_COLLECT"), keys);
    EXPECT_EQ(mSpawner.Count("PARTICLE_LAB_KEY_COLLECT"), keys);
    // An arrow vanishes with a particle when the character uses it, so this count shows that each
    // arrow of the solution was passed.
    EXPECT_EQ(mSpawner.Count("PARTICLE_LAB_ARROW_DISAPPEAR"), int(map.arrows.size()));
    EXPECT_EQ(Samples("SOUND_LAB_BAD_MOVE"), 0);
    EXPECT_EQ(mScreen.Count("stop SOUND_LAB_MOVING"), 1);
    for (const LabTool::LabArrowMark& arrow : map.arrows)
        EXPECT_EQ(mBoard.ArrowAt(arrow.x, arrow.y), nullptr) << "used up";

    // Halted: later ticks neither move it nor finish again.
    const float x = Player().mfX;
    const float y = Player().mfY;
    // The condition is never true, so this simply runs 200 ticks and its -1 is ignored.
    TickUntil([] { return false; }, 200);
    EXPECT_EQ(mFinished, 1);
    EXPECT_EQ(Player().mfX, x);
    EXPECT_EQ(Player().mfY, y);
}

INSTANTIATE_TEST_SUITE_P(SampleLevels, LabSolutionTest, ::testing::Values(1, 2));

TEST_F(LabPlayTest, AMissingArrowEndsInABadMoveAPauseAndTheWalkBack)
{
    const LabTool::LabMap map = LoadLongWay(1);
    // Without the second arrow the character runs down into the wall below it.
    LayArrows(map, 1);
    mBoard.StartMoving();
    ASSERT_GT(TickUntil([&] { return Samples("SOUND_LAB_BAD_MOVE") > 0; }), 0);
    // Reached from above, the place of the missing arrow is the last free sub-tile, so the
    // character stops exactly there.
    EXPECT_EQ(std::make_pair(int(Player().miX), int(Player().miY)),
              std::make_pair(map.arrows[1].x, map.arrows[1].y));
    EXPECT_FALSE(Player().mbMoving);
    EXPECT_EQ(Player().miDir, cLabLevel::kUp) << "turned round from walking down";
    EXPECT_EQ(mScreen.mLog.back(), "stop SOUND_LAB_MOVING");
    // The level has two keys and one was picked up before the dead end. The walk back below must
    // leave this number alone.
    EXPECT_EQ(mBoard.miKeysLeft, 1);

    // Still until the timer, 1.0 less 0.01 per tick from the blocking tick on, reaches 0.
    int stillTicks = 0;
    // Repeated subtraction of 0.01 in float does not give exact hundredths. The count is therefore
    // found by the same subtraction, as a calculated number could be one tick off.
    for (float timer = 1.0f - 0.01f; timer > 0.0f; timer -= 0.01f)
        ++stillTicks;
    const float restX = Player().mfX;
    const float restY = Player().mfY;
    // One tick short of the end, so the loop proves that nothing moves or sounds too early and the
    // single update after it must start the reset.
    for (int tick = 0; tick < stillTicks - 1; ++tick) {
        mBoard.Update();
        ASSERT_EQ(Player().mfX, restX) << tick;
        ASSERT_EQ(Player().mfY, restY) << tick;
        ASSERT_EQ(mScreen.Count("loop SOUND_LAB_RESET"), 0) << tick;
    }
    mBoard.Update();
    EXPECT_EQ(mScreen.Count("loop SOUND_LAB_RESET"), 1) << "the reset comes with the last still tick";
    EXPECT_TRUE(Player().mbFollowingPath);
    EXPECT_LT(mBoard.mfResetTimer, 0.0f);
    // The third arrow was laid but never reached, so only the reset can have removed it.
    EXPECT_EQ(mBoard.ArrowAt(map.arrows[2].x, map.arrows[2].y), nullptr) << "every arrow is gone";

    // The walk back at 2 px per tick; keys are not taken on the way.
    const int collected = Samples("SOUND_LAB_KEY_COLLECT");
    int walkTicks = 0;
    int fullSpeedTicks = 0;
    while (mResetDone == 0 && walkTicks < 5000) {
        const float x = Player().mfX;
        const float y = Player().mfY;
        mBoard.Update();
        ++walkTicks;
        // The walk runs along one axis at a time, so adding both distances gives its length
        // without a square root. 2.0 is exact in float, which is why full-speed ticks can be
        // counted with an equality.
        const float moved = std::fabs(Player().mfX - x) + std::fabs(Player().mfY - y);
        ASSERT_LE(moved, 2.0f) << walkTicks;
        fullSpeedTicks += moved == 2.0f ? 1 : 0;
        // Checked only until the reset is done, because the tick that finishes it also restores
        // the count to 2.
        if (mResetDone == 0)
            ASSERT_EQ(mBoard.miKeysLeft, 1) << walkTicks;
    }
    ASSERT_EQ(mResetDone, 1);
    // From (10, 12) up to row 3 and left to column 1: 360 + 360 pixels.
    EXPECT_EQ(fullSpeedTicks, 360);
    EXPECT_EQ(Samples("SOUND_LAB_KEY_COLLECT"), collected);
    EXPECT_EQ(mScreen.mLog.back(), "stop SOUND_LAB_RESET");
    // The rest point of the start, 40 pixels per sub-tile plus 8: for (1, 3) that is (48, 128).
    EXPECT_EQ(std::make_pair(Player().mfX, Player().mfY),
              std::make_pair(40.0f * map.startX + 8, 40.0f * map.startY + 8));
    EXPECT_FALSE(Player().mbMoving);
    EXPECT_EQ(Player().miDir, cLabLevel::kRight);
    EXPECT_TRUE(mBoard.mbPlacingAllowed);
    for (const std::shared_ptr<cLabArrow>& arrow : mBoard.mvArrows)
        EXPECT_EQ(arrow, nullptr);
    // Both keys appear with the effect, including the one that was never collected.
    EXPECT_EQ(mSpawner.Count("PARTICLE_LAB_KEY_SPAWN"), 2);
    for (size_t i = 0; i < map.objects.size(); ++i)
        if (map.objects[i] != 0)
            EXPECT_EQ(mBoard.mpObjects[i], 3) << "the key is back";
    EXPECT_EQ(mBoard.miKeysLeft, 2) << "the next run collects every key again";

    // A new run is possible and wins.
    LayArrows(map);
    // The board is not loaded again, so this run depends on the keys, the count and the permission
    // to place arrows all having been restored by the reset.
    mBoard.StartMoving();
    EXPECT_GT(TickUntil([&] { return mFinished > 0; }), 0);
}

TEST_F(LabPlayTest, TheExitWithAKeyLeftStartsTheWalkBackAtOnce)
{
    const LabTool::LabMap map = LoadLongWay(1);
    // A third key in a dead end the solution does not pass.
    mBoard.mpObjects[size_t(mBoard.SubTileIndex(4, 8))] = 3;
    // Writing to the object grid does not update the counters, so both are raised by hand: the
    // keys still missing and the total of the level.
    ++mBoard.miKeysLeft;
    ++mBoard.miKeysInLevel;
    LayArrows(map);
    mBoard.StartMoving();
    ASSERT_GT(TickUntil([&] { return mNotEnoughKeys > 0; }), 0);
    EXPECT_TRUE(mBoard.mbAtExit);
    EXPECT_EQ(mFinished, 0);
    EXPECT_FALSE(Player().mbHalted);
    // In contrast to running into a wall, the walk back has already begun in the tick that reached
    // the exit, with no timer in between.
    EXPECT_TRUE(Player().mbFollowingPath) << "no pause";
    EXPECT_EQ(mScreen.Count("loop SOUND_LAB_RESET"), 1);
    EXPECT_EQ(mScreen.Count("stop SOUND_LAB_MOVING"), 1);
    EXPECT_EQ(Samples("SOUND_LAB_BAD_MOVE"), 0);
    EXPECT_LT(mBoard.mfResetTimer, 0.0f);
    ASSERT_GT(TickUntil([&] { return mResetDone > 0; }), 0);
    EXPECT_EQ(mScreen.Count("stop SOUND_LAB_RESET"), 1);
    // All three keys count again, so the one added by hand was restored along with the two from
    // the file.
    EXPECT_EQ(mBoard.miKeysLeft, 3);
}

// The way back crosses the exit's sub-tile: the walk back does not stop at
// the exit again on every tick it spends there.
TEST_F(LabPlayTest, AWalkBackThroughTheExitDoesNotStopThereAgain)
{
    const TempFolder folder("lab-through-exit");
    LoadLabMap(mBoard,
               "########################\n"
               "#S..E...################\n"
               "########################\n"
               "########################\n",
               folder.Path());
    // There is no key on this map, so a count of 1 can never be worked off and the exit cannot be
    // won.
    mBoard.miKeysLeft = 1;
    // Column 7 lies beyond the exit at column 4 and the start is at column 1, so the way back must
    // cross the exit.
    Player().PlaceAt(7, 1);
    mBoard.StartMoving();
    ASSERT_GT(TickUntil([&] { return mResetDone > 0; }), 0);
    // Handling the exit again during the walk would raise this count and start a second reset
    // loop.
    EXPECT_EQ(mNotEnoughKeys, 1);
    EXPECT_EQ(mScreen.Count("loop SOUND_LAB_RESET"), 1);
    EXPECT_EQ(Player().miX, 1);
}

TEST_F(LabPlayTest, TheWalkBackPassesKeysWithoutTakingThem)
{
    const TempFolder folder("lab-walk");
    LoadLabMap(mBoard,
               "########################\n"
               "#S....k..........E######\n"
               "########################\n"
               "########################\n",
               folder.Path());
    Player().PlaceAt(12, 1);
    // Called directly, with no run before it. The key at column 6 lies between the character and
    // the start, so the walk must pass over it.
    mBoard.Reset();
    EXPECT_FALSE(mBoard.mbPlacingAllowed);
    ASSERT_GT(TickUntil([&] { return mResetDone > 0; }), 0);
    EXPECT_TRUE(mBoard.HasKey(6, 1));
    EXPECT_EQ(Samples("SOUND_LAB_KEY_COLLECT"), 0);
    EXPECT_EQ(Player().miX, 1);

    // With no way back the character is put on the start at once.
    mResetDone = 0;
    Player().PlaceAt(12, 1);
    // Row 1, column 8: the corridor is one sub-tile wide, so this single wall cuts off the way
    // from column 12 to the start.
    mBoard.SetWall(1, 8, 1);
    CapturedLog log;
    mBoard.Reset();
    // Counted without a tick, so the reset was completed inside the call.
    EXPECT_EQ(mResetDone, 1);
    EXPECT_EQ(std::make_pair(Player().mfX, Player().mfY), std::make_pair(48.0f, 48.0f));
    EXPECT_TRUE(mBoard.mbPlacingAllowed);
}

TEST_F(LabPlayTest, TheBoardDrawsTilesRockKeysArrowsAndTheCharacter)
{
    const int width = 1024;
    const int height = 768;
    // Tiles: each cell shows its own pattern, dark where a wall is.
    MemoryImage tileset;
    tileset.Create(320, 320);
    tileset.mNumCols = 4;
    tileset.mNumRows = 4;
    // Indexed by tile code, each entry listing upper left, upper right, lower left and lower
    // right. It has to agree with the board's codes, or tiles would be drawn with walls in the
    // wrong quarters.
    static const uint8_t kPatterns[16][4] = {{1, 1, 0, 0}, {0, 0, 1, 1}, {1, 0, 1, 0}, {0, 1, 0, 1},
                                             {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1},
                                             {1, 1, 0, 1}, {1, 1, 1, 0}, {1, 0, 1, 1}, {0, 1, 1, 1},
                                             {1, 1, 1, 1}, {0, 1, 1, 0}, {1, 0, 0, 1}, {0, 0, 0, 0}};
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 320; ++x) {
            // Tiles of 80 pixels in rows of four, each split into quarters of 40. Pixel (130, 90)
            // is in tile 1 * 4 + 1 = 5 and quarter 0 * 2 + 1 = 1, the upper right one, which is
            // light.
            const int code = (y / 80) * 4 + x / 80;
            const int quarter = ((y % 80) / 40) * 2 + (x % 80) / 40;
            tileset.GetBits()[y * 320 + x] = kPatterns[code][quarter] ? 0xFF403020u : 0xFFC8B890u;
        }
    tileset.BitsChanged();
    MemoryImage rock;
    rock.Create(960, 720);
    // Squares of 8 pixels in two shades, all with opacity 0. The board makes them opaque over
    // walls when it loads, so the image is handed over before the maze.
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 960; ++x)
            rock.GetBits()[y * 960 + x] = ((x / 8 + y / 8) % 2) ? 0x00706050u : 0x00605040u;
    rock.SetImageMode(true, true);
    MemoryImage keyImage;
    keyImage.Create(16, 16);
    std::fill_n(keyImage.GetBits(), 16 * 16, 0xFFFFD700u);
    MemoryImage arrowImage;
    arrowImage.Create(24, 8);
    std::fill_n(arrowImage.GetBits(), 24 * 8, 0xFFE02020u);

    const std::shared_ptr<Clip> keyClip = Clip::Create("FancyKey");
    keyClip->SetContent(std::shared_ptr<TRenderable>(std::make_shared<TImageExRenderable>(&keyImage)));
    const std::shared_ptr<Clip> arrowClip = Clip::Create("FancyArrow");
    arrowClip->SetContent(std::shared_ptr<TRenderable>(std::make_shared<TImageExRenderable>(&arrowImage)));
    mBoard.mKeyClip = keyClip;
    mBoard.mArrowClip = arrowClip;
    mBoard.SetTileset(&tileset);
    mBoard.SetRockImage(&rock);
    const LabTool::LabMap map = LoadLongWay(1);

    MemoryImage canvas;
    canvas.Create(width, height);
    std::fill_n(canvas.GetBits(), width * height, 0xFF000000u);
    Graphics g(&canvas);
    // An unusual colour, so that one left behind by the drawing code would be noticed.
    g.SetColor(Color(1, 2, 3, 255));
    // Centred on (512, 384): the board's corner is (32, 24).
    mBoard.Draw(&g, MakeTranslationTransform(512.0f, 384.0f));
    // The arrows are laid between two draws onto the same canvas, so the board is drawn both
    // without and with them.
    LayArrows(map);
    mBoard.Draw(&g, MakeTranslationTransform(512.0f, 384.0f));
    // The board is 960 x 720 and centred on the given point: 512 - 480 = 32 and 384 - 360 = 24.
    EXPECT_EQ(mBoard.mfOriginX, 32.0f);
    EXPECT_EQ(mBoard.mfOriginY, 24.0f);
    EXPECT_EQ(g.GetColor(), Color(1, 2, 3, 255)) << "the colour is restored";
    Platform::WritePng(std::string(LUME_LAB_TEST_OUTPUT_DIR) + "/lab-board.png", canvas.GetBits(), width,
                       height);

    // Drops the opacity, so only colours are compared.
    const auto pixel = [&](int x, int y) { return canvas.GetBits()[y * width + x] & 0xFFFFFFu; };
    // The character without its image: an 8 x 8 green square at its rest point.
    EXPECT_EQ(pixel(32 + 40 * map.startX + 8 + 3, 24 + 40 * map.startY + 8 + 3), 0x00FF00u);
    // Over a wall the rock's checkered texture shows; over a free sub-tile the tile.
    EXPECT_EQ(pixel(32 + 2, 24 + 2), pixel(32 + 18, 24 + 2));
    // Offsets 2 and 18 fall in squares 0 and 2 of the checker and share a shade, while 10 falls in
    // square 1. A plain dark tile would pass the equality but fail here.
    EXPECT_NE(pixel(32 + 2, 24 + 2), pixel(32 + 10, 24 + 2));
    // (The tile is drawn filtered: its colour within a few steps.)
    const uint32_t free = pixel(32 + 40 * 4 + 20, 24 + 40 * 6 + 20);
    // The channels are compared one by one, since a small difference in a high channel would be a
    // huge one in the packed number.
    for (const int shift : {0, 8, 16})
        EXPECT_NEAR(int((free >> shift) & 0xFF), int((0xC8B890u >> shift) & 0xFF), 4) << shift;
}

} // namespace
} // namespace Lume::Testing
