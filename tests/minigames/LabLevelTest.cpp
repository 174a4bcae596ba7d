// The labyrinth board's level file, its tables (tile codes, rock mask, inner
// area, arrow directions, snapping) and its refusal of bad input.
#include "LabTestSupport.h"

#include "graphics/MemoryImage.h"
#include "minigames/LabPathFinder.h"
#include "minigames/LabPlayer.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace Lume::Testing {
namespace {

// Boards are loaded from files, either the samples or ones written into a temporary folder, and
// their fields are then compared with the map the file was made from or with values worked out by
// hand. Other tests skip the file and write walls, arrows or the character's speed straight into
// the board, then ask it for the result. The test framework builds a new fixture for each test, so
// the shared board starts as the empty 12 x 9 default every time. Within one test, however, loads
// and clicks act on the same board, and several checks depend on what an earlier step left there.
class LabLevelTest : public ::testing::Test {
protected:
    std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
    {
        // Binary mode keeps the platform from translating line ends, which would change the size
        // and the bytes compared. A file that cannot be opened gives an empty vector rather than
        // an error, so callers check the size first.
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The board's state a refused file must leave alone.
    struct Snapshot {
        // Take fills these by position, and all seven are ints, so swapping two of them in only
        // one of the places compiles and mislabels the values. Keep both orders the same.
        int width, height, startX, startY, exitX, exitY, keysLeft;
        std::vector<uint8_t> walls, objects;
        // Compares member by member, so a field added here takes part in the comparison without
        // further code, provided Take fills it too.
        bool operator==(const Snapshot&) const = default;
    };
    static Snapshot Take(const cLabLevel& board)
    {
        // The two grids are copied into the snapshot, so a later load that overwrites the board
        // cannot change the state it is compared with.
        return {board.miWidth, board.miHeight,   board.miStartX, board.miStartY, board.miExitX,
                board.miExitY, board.miKeysLeft, board.mpWalls,  board.mpObjects};
    }

    TempFolder mFolder{"lab"};
    cLabLevel mBoard;
};

// --- Level file ------------------------------------------------------------------

TEST_F(LabLevelTest, TheSampleLevelIsPinnedAndReadsBackAsItsMap)
{
    const std::vector<uint8_t> bytes = ReadBytes(LabLevelPath(1));
    // Six 4-byte numbers make the 24-byte header. Each of the two grids holds four bytes per cell,
    // 4 * 12 * 9 = 432, so 888 bytes in all. This must be fatal, because the header check below
    // reads 24 bytes without looking at the size again.
    ASSERT_EQ(bytes.size(), 24u + 8u * 12u * 9u);
    // Width 12, height 9, start (8, 3), exit (10, 5), little-endian.
    const std::vector<uint8_t> header = {12, 0, 0, 0, 9,  0, 0, 0, 8, 0, 0, 0,
                                         3,  0, 0, 0, 10, 0, 0, 0, 5, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 24), header);

    for (const int level : {1, 2}) {
        SCOPED_TRACE(level);
        const LabTool::LabMap map = LabSampleMap(level);
        // A new board for each level: a field that loading forgot to set would otherwise still
        // hold level 1's value while level 2 is checked.
        cLabLevel board;
        ASSERT_TRUE(board.LoadFromFile(LabLevelPath(level).string()));
        EXPECT_EQ(board.miWidth, map.width);
        EXPECT_EQ(board.miHeight, map.height);
        EXPECT_EQ(board.mpWalls, map.walls);
        EXPECT_EQ(std::make_pair(board.miStartX, board.miStartY), std::make_pair(map.startX, map.startY));
        EXPECT_EQ(std::make_pair(board.miExitX, board.miExitY), std::make_pair(map.exitX, map.exitY));
        int keys = 0;
        for (size_t i = 0; i < map.objects.size(); ++i) {
            // A key of the file lies there and is marked as the level's.
            EXPECT_EQ(board.mpObjects[i], map.objects[i] != 0 ? 3 : 0) << i;
            // Adding the bytes counts the keys only because the sample maps mark a key with 1.
            // With larger bytes the sum would differ from the board's count of keys left.
            keys += map.objects[i];
        }
        EXPECT_EQ(board.miKeysLeft, keys);
        EXPECT_EQ(keys, level == 1 ? 1 : 2);
        // The header and the two grids account for all bytes of the file, so arrows have no place
        // in it. Their number is therefore checked on the map and not on the board.
        EXPECT_EQ(map.arrows.size(), level == 1 ? 1u : 2u);
        // Every cell's tile code follows from its walls.
        for (int cy = 0; cy < board.miHeight; ++cy)
            for (int cx = 0; cx < board.miWidth; ++cx)
                EXPECT_EQ(board.mpTileCodes[size_t(cy * board.miWidth + cx)], board.TileCodeAt(cx, cy));
    }
}

TEST_F(LabLevelTest, ShortFilesKeepTheHeaderTheyLackAndLeaveMissingGridBytesZero)
{
    // The cut files are prefixes of a valid file, so each one fails for its length alone and not
    // for a bad value in it.
    const std::vector<uint8_t> whole = ReadBytes(LabLevelPath(1));
    const LabTool::LabMap map = LabSampleMap(1);

    // Cut after 10 bytes: width and height read, the start column only half.
    mBoard.miStartX = 7;
    // Four different values, none equal to the file's own at that position (8, 3, 10, 5), show for
    // each field whether it was kept or overwritten.
    mBoard.miStartY = 6;
    mBoard.miExitX = 5;
    mBoard.miExitY = 4;
    // A short file still counts as loaded: the result is true here, unlike for a missing file or a
    // refused size.
    ASSERT_TRUE(
        mBoard.LoadFromFile(WriteLabFile(mFolder.Path(), "cut10.bin", {whole.begin(), whole.begin() + 10})));
    EXPECT_EQ(mBoard.miWidth, 12);
    EXPECT_EQ(mBoard.miHeight, 9);
    // Bytes 8 and 9 of the file are 8 and 0. Had the half-read number been taken over, this would
    // be 8 instead of the 7 set before.
    EXPECT_EQ(mBoard.miStartX, 7);
    EXPECT_EQ(mBoard.miStartY, 6);
    EXPECT_EQ(mBoard.miExitX, 5);
    EXPECT_EQ(mBoard.miExitY, 4);
    EXPECT_EQ(mBoard.mpWalls, std::vector<uint8_t>(4 * 12 * 9, 0));

    // Cut inside the wall grid: the rows read stay, the rest is 0 and no key.
    const size_t cut = 24 + 100;
    // Here the header is complete, so only the grids are short. A wall row has 24 bytes, so 100
    // bytes are four whole rows and the first four sub-tiles of the fifth.
    ASSERT_TRUE(mBoard.LoadFromFile(
        WriteLabFile(mFolder.Path(), "cutgrid.bin", {whole.begin(), whole.begin() + cut})));
    for (size_t i = 0; i < mBoard.mpWalls.size(); ++i)
        ASSERT_EQ(mBoard.mpWalls[i], i < 100 ? map.walls[i] : 0) << i;
    // The object grid would begin at byte 24 + 432 = 456, far behind the cut at 124, so not one of
    // its bytes was read.
    EXPECT_EQ(mBoard.mpObjects, std::vector<uint8_t>(4 * 12 * 9, 0));
    EXPECT_EQ(mBoard.miKeysLeft, 0);
}

TEST_F(LabLevelTest, WithoutAFileTheBoardIsTheEmptyDefault)
{
    cLabLevel board;
    // The board is usable even though loading failed: the sizes, grids and arrow slots checked
    // below are already in place.
    EXPECT_FALSE(board.LoadFromFile((mFolder.Path() / "missing.bin").string()));
    EXPECT_EQ(board.miWidth, 12);
    EXPECT_EQ(board.miHeight, 9);
    EXPECT_EQ(std::make_pair(board.miStartX, board.miStartY), std::make_pair(2, 1));
    // The default board has 18 rows of sub-tiles, 0 to 17, so an exit in row 31 lies on none of
    // them.
    EXPECT_EQ(std::make_pair(board.miExitX, board.miExitY), std::make_pair(1, 31));
    EXPECT_EQ(board.mpWalls, std::vector<uint8_t>(4 * 12 * 9, 0));
    // One slot per sub-tile, not per cell: 24 x 18 = 432. An empty slot is a null pointer.
    EXPECT_EQ(board.mvArrows.size(), 4u * 12u * 9u);
    EXPECT_EQ(board.miKeysLeft, 0);
    // With no key lying on the board this fixed point is the answer, so a caller cannot tell from
    // the value alone whether a key was found.
    EXPECT_EQ(board.FindFirstKey(), LumeVector2(512.0f, 384.0f));
    EXPECT_EQ(board.Clone(), nullptr);
}

TEST_F(LabLevelTest, SizesOutsideTheBoardsRangeAreRefusedAndLogged)
{
    // A valid level goes in first, so that a refusal has real walls, keys and positions to spoil.
    // On an untouched default board a partial overwrite with zeros could go unnoticed.
    ASSERT_TRUE(mBoard.LoadFromFile(LabLevelPath(1).string()));
    const Snapshot before = Take(mBoard);
    // Each pair breaks one side and leaves the other valid, so the width and the height checks are
    // tested apart. The values are zero, negative, one above the limit of 64, and one large enough
    // to make a huge allocation if it were used before being checked.
    for (const auto& [width, height] : std::vector<std::pair<int32_t, int32_t>>{
             {0, 9}, {12, 0}, {-1, 9}, {12, -1}, {65, 9}, {12, 65}, {1000000, 9}, {12, 1000000}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        LabTool::LabMap map = LabSampleMap(1);
        map.width = width;
        map.height = height;
        // Created anew in each round, so every refusal has to write its own line. One shared
        // capture would be satisfied by the first.
        CapturedLog log;
        EXPECT_FALSE(
            mBoard.LoadFromFile(WriteLabFile(mFolder.Path(), "size.bin", LabTool::LabLevelBytes(map))));
        EXPECT_TRUE(log.Contains("size.bin")) << "the line names the file";
        EXPECT_TRUE(Take(mBoard) == before);
        // The arrow slots are not part of the snapshot, so their number is checked separately: a
        // refused size must not resize them.
        EXPECT_EQ(mBoard.mvArrows.size(), 4u * 12u * 9u);
        ASSERT_NE(mBoard.mpPlayer, nullptr);
    }
    // The largest board is taken.
    LabTool::LabMap largest;
    // 64 x 64 cells are 128 x 128 sub-tiles, hence the side of both grids below. The limit applies
    // to cells, not to sub-tiles.
    largest.width = largest.height = 64;
    largest.walls.assign(128 * 128, 0);
    largest.objects.assign(128 * 128, 0);
    EXPECT_TRUE(
        mBoard.LoadFromFile(WriteLabFile(mFolder.Path(), "largest.bin", LabTool::LabLevelBytes(largest))));
    EXPECT_EQ(mBoard.mpWalls.size(), 128u * 128u);
}

// --- Tables ------------------------------------------------------------------------

TEST_F(LabLevelTest, EverySixteenWallPatternsHasItsTileCode)
{
    // The wall bytes of one cell in the order upper left, upper right, lower left, lower right, as
    // the loop below writes them.
    struct Case {
        uint8_t tl, tr, bl, br;
        int code;
    };
    // The first sixteen rows hold each combination of 0 and 1 once. The codes are not a binary sum
    // of the bytes: a lone upper left wall gives 4 and a lone lower left one gives 5, so they need
    // a table. Code 0 is both a real pattern and the answer when nothing matches.
    const Case cases[] = {
        {1, 1, 0, 0, 0},
        {0, 0, 1, 1, 1},
        {1, 0, 1, 0, 2},
        {0, 1, 0, 1, 3},
        {1, 0, 0, 0, 4},
        {0, 0, 1, 0, 5},
        {0, 1, 0, 0, 6},
        {0, 0, 0, 1, 7},
        {1, 1, 0, 1, 8},
        {1, 1, 1, 0, 9},
        {1, 0, 1, 1, 10},
        {0, 1, 1, 1, 11},
        {1, 1, 1, 1, 12},
        {0, 1, 1, 0, 13},
        {1, 0, 0, 1, 14},
        {0, 0, 0, 0, 15},
        // A wall byte of 2 blocks but matches no pattern.
        {2, 0, 0, 0, 0},
        {1, 1, 1, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Cell (3, 2) covers the sub-tiles in columns 6 and 7 and rows 4 and 5, twice its own
        // coordinates and one more. All four bytes are written in every round, so nothing of the
        // previous case remains.
        mBoard.mpWalls[size_t(mBoard.SubTileIndex(6, 4))] = c.tl;
        mBoard.mpWalls[size_t(mBoard.SubTileIndex(7, 4))] = c.tr;
        mBoard.mpWalls[size_t(mBoard.SubTileIndex(6, 5))] = c.bl;
        mBoard.mpWalls[size_t(mBoard.SubTileIndex(7, 5))] = c.br;
        // The bytes went straight into the grid, past SetWall and the stored codes. TileCodeAt
        // sees them because it works the code out from the walls.
        EXPECT_EQ(mBoard.TileCodeAt(3, 2), c.code);
    }
    // The last case left a 2 in this sub-tile, and the two checks here depend on it. Any value but
    // 0 blocks, though only a 1 counts in the tile patterns.
    EXPECT_FALSE(mBoard.IsFree(7, 5)) << "a wall byte of 2 blocks";
    EXPECT_FALSE(mBoard.CanMove(7, 4, cLabLevel::kDown));
    // Cells outside the board also get code 0. Column 12 is the first one past the right edge of a
    // 12-cell row.
    EXPECT_EQ(mBoard.TileCodeAt(-1, 0), 0);
    EXPECT_EQ(mBoard.TileCodeAt(12, 0), 0);
}

TEST_F(LabLevelTest, AnObjectByteOfTwoBecomesACountedKey)
{
    LabTool::LabMap map = LabSampleMap(1);
    // The sample's own key is removed first, so the count below comes from the two bytes set here
    // alone.
    map.objects.assign(map.objects.size(), 0);
    // A row has 24 sub-tiles, so index 5 * 24 + 4 is column 4, row 5. The map is indexed by hand
    // because it is not a board.
    map.objects[size_t(5 * 24 + 4)] = 2;
    map.objects[size_t(7 * 24 + 6)] = 4;
    ASSERT_TRUE(
        mBoard.LoadFromFile(WriteLabFile(mFolder.Path(), "objects.bin", LabTool::LabLevelBytes(map))));
    // The two low bits have separate roles: 1 means a key lies there now, 2 marks the spot as one
    // of the level's keys. Loading sets both.
    EXPECT_EQ(mBoard.ObjectAt(4, 5), 3);
    EXPECT_TRUE(mBoard.HasKey(4, 5));
    // A byte with neither low bit counts but is no key.
    EXPECT_EQ(mBoard.ObjectAt(6, 7), 4);
    EXPECT_FALSE(mBoard.HasKey(6, 7));
    EXPECT_EQ(mBoard.miKeysLeft, 2);
    // The first key's centre, marked as placed; then taken it stays placed.
    EXPECT_EQ(mBoard.FindFirstKey(), LumeVector2(4 * 40 + 20, 5 * 40 + 20));
    // Taking clears only the low bit, 3 to 2. The remaining mark is what lets PlaceKeys find the
    // spot again.
    mBoard.TakeKey(4, 5);
    EXPECT_EQ(mBoard.ObjectAt(4, 5), 2);
    // The byte 4 still lies at (6, 7) but is passed over here, so the search looks for the low bit
    // and not merely for a byte other than 0.
    EXPECT_EQ(mBoard.FindFirstKey(), LumeVector2(512.0f, 384.0f));
    mBoard.PlaceKeys(false);
    EXPECT_EQ(mBoard.ObjectAt(4, 5), 3);
}

TEST_F(LabLevelTest, TheRockMaskIsOpaqueExactlyOverWalls)
{
    MemoryImage rock;
    // 24 x 18 sub-tiles of 40 pixels, exactly the size of the default board.
    rock.Create(960, 720);
    // The top byte is the opacity, 0 at first. A recognisable colour below it shows that painting
    // the mask changes the opacity only.
    std::fill_n(rock.GetBits(), 960 * 720, 0x00123456u);
    // The image has to be set before loading in this test, since the load is the only step before
    // the check that could paint the mask.
    mBoard.SetRockImage(&rock);
    ASSERT_TRUE(mBoard.LoadFromFile(WriteLabMapFile(mFolder.Path(), "long.bin", LabLongWayMap(1))));
    // This pointer is used again after the edits below, so those checks also need the image to
    // keep its pixels in the same buffer.
    const uint32_t* bits = rock.GetBits();
    for (int y = 0; y < 720; ++y) {
        for (int x = 0; x < 960; ++x) {
            const uint32_t expected = mBoard.WallAt(x / 40, y / 40) != 0 ? 0xFF123456u : 0x00123456u;
            ASSERT_EQ(bits[y * 960 + x], expected) << x << ", " << y;
        }
    }
    // Editing a wall repaints its block and its cell's tile code.
    mBoard.mbEditMode = true;
    ASSERT_TRUE(mBoard.IsFree(2, 3));
    // In edit mode a click changes walls and lays no arrow. The last argument decides which way:
    // true builds the wall here, false removes it below.
    ClickLabSubTile(mBoard, 2, 3, true);
    // This is the lower left pixel of the block, (80, 159). After the wall is removed the upper
    // right one, (119, 120), is tested, so the two cover opposite corners.
    EXPECT_EQ(bits[(3 * 40 + 39) * 960 + 2 * 40], 0xFF123456u);
    EXPECT_EQ(mBoard.mpTileCodes[1 * 12 + 1], mBoard.TileCodeAt(1, 1));
    ClickLabSubTile(mBoard, 2, 3, false);
    EXPECT_EQ(bits[(3 * 40) * 960 + 2 * 40 + 39], 0x00123456u);
    EXPECT_TRUE(mBoard.IsFree(2, 3));
}

TEST_F(LabLevelTest, ARockImageSmallerThanTheBoardIsPaintedOnlyInsideAndLogged)
{
    MemoryImage rock;
    // The image ends inside column 2 and row 1 of the sub-tiles, so blocks have to be clipped to
    // it. Pixel (99, 49) falls in 99 / 40 = 2 and 49 / 40 = 1.
    rock.Create(100, 50);
    std::fill_n(rock.GetBits(), 100 * 50, 0x00FFFFFFu);
    mBoard.SetRockImage(&rock);
    CapturedLog log;
    // An image that is too small is reported in the log but does not make the load fail.
    ASSERT_TRUE(mBoard.LoadFromFile(LabLevelPath(1).string()));
    EXPECT_FALSE(log.Lines().empty());
    // Sub-tiles (0, 0) and (2, 1) are walls; the image's last pixel lies in (2, 1).
    EXPECT_EQ(rock.GetBits()[0], 0xFFFFFFFFu);
    EXPECT_EQ(rock.GetBits()[49 * 100 + 99], mBoard.WallAt(2, 1) != 0 ? 0xFFFFFFFFu : 0x00FFFFFFu);
}

TEST_F(LabLevelTest, ArrowsAreLaidOnlyInTheInnerAreaAndTurnToFreeNeighbours)
{
    // 12 x 9 cells: the inner area is columns 4..21 and rows 2..15.
    for (const auto& [x, y, takes] : std::vector<std::tuple<int, int, bool>>{
             {3, 2, false}, {4, 2, true}, {21, 15, true}, {22, 15, false}, {21, 16, false}, {4, 1, false}}) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        // The board has no walls yet, so where an arrow is refused only the position can be the
        // reason. The six points sit on both sides of each border.
        ClickLabSubTile(mBoard, x, y);
        EXPECT_EQ(mBoard.ArrowAt(x, y) != nullptr, takes);
    }

    const std::string room = "########################\n"
                             "########################\n"
                             "########################\n"
                             "#S..........############\n"
                             "#######.################\n"
                             "######..################\n"
                             "#######.....#..........E\n"
                             "########################\n"
                             "########################\n"
                             "########################\n"
                             "########################\n"
                             "########################\n"
                             "########################\n"
                             "########################\n"
                             "########################\n"
                             "########################\n"
                             "########################\n"
                             "########################\n";
    // A map text has two characters per cell in each direction: 24 columns and 18 rows give the
    // same 12 x 9 board.
    LoadLabMap(mBoard, room, mFolder.Path());
    RecordingLabScreen screen;
    mBoard.mpOwner = &screen;
    // Walls below and to the left: the new arrow points up (right is free too, up comes first).
    ClickLabSubTile(mBoard, 7, 6);
    ASSERT_NE(mBoard.ArrowAt(7, 6), nullptr);
    EXPECT_EQ(mBoard.ArrowAt(7, 6)->miDir, cLabLevel::kUp);
    // A dead end whose only free neighbour is on the right: every click leaves it there.
    ClickLabSubTile(mBoard, 6, 5);
    ASSERT_NE(mBoard.ArrowAt(6, 5), nullptr);
    EXPECT_EQ(mBoard.ArrowAt(6, 5)->miDir, cLabLevel::kRight);
    // Four clicks are one for each direction, so a turn that stopped at a blocked side at any
    // point in the round would show.
    for (int click = 0; click < 4; ++click) {
        ClickLabSubTile(mBoard, 6, 5);
        EXPECT_EQ(mBoard.ArrowAt(6, 5)->miDir, cLabLevel::kRight) << click;
    }
    // Down is a wall, left is free; a click turns past the wall above to the right.
    ClickLabSubTile(mBoard, 9, 6);
    // Together with the arrow at (7, 6), this shows that a new arrow tries left before up and up
    // before right. Later clicks turn in that same order.
    EXPECT_EQ(mBoard.ArrowAt(9, 6)->miDir, cLabLevel::kLeft);
    ClickLabSubTile(mBoard, 9, 6);
    EXPECT_EQ(mBoard.ArrowAt(9, 6)->miDir, cLabLevel::kRight);
    // A wall takes no arrow, and nothing is laid while placing is not allowed.
    ClickLabSubTile(mBoard, 8, 5);
    EXPECT_EQ(mBoard.ArrowAt(8, 5), nullptr);
    // Sub-tile (10, 6) is free and in the inner area, so the flag alone keeps the arrow away.
    mBoard.mbPlacingAllowed = false;
    ClickLabSubTile(mBoard, 10, 6);
    EXPECT_EQ(mBoard.ArrowAt(10, 6), nullptr);
}

TEST_F(LabLevelTest, TheCharacterSnapsOnlyOncePastItsRestPoint)
{
    const std::string corridor = "########################\n"
                                 "#S....................E#\n"
                                 "########################\n"
                                 "########################\n";
    LoadLabMap(mBoard, corridor, mFolder.Path());
    cLabPlayer& player = *mBoard.mpPlayer;
    // A step that lands exactly on the target's rest x does not snap.
    player.TryMove(cLabLevel::kRight);
    ASSERT_TRUE(player.mbMoving);
    // Speed and place are forced so that one step gives exactly 87 + 1 = 88. That is the rest
    // point of column 2: 2 * 40 plus an offset of 8.
    player.mfVX = 1.0f;
    player.mfX = 87.0f;
    player.Step();
    EXPECT_EQ(player.mfX, 88.0f);
    EXPECT_EQ(player.mfVX, 1.0f) << "equality does not snap";
    EXPECT_EQ(player.miTargetX, 2);
    // The next step passes it and snaps: arrived, the character walks on.
    player.Step();
    // The step reaches 89, is beyond 88 and is put back to it. Only then does the column change,
    // and the next target is taken at full speed.
    EXPECT_EQ(player.mfX, 88.0f);
    EXPECT_EQ(player.miX, 2);
    EXPECT_EQ(player.miTargetX, 3);
    EXPECT_EQ(player.mfVX, cLabPlayer::kSpeed);

    // An arrow into a wall is passed over and stays.
    const std::string bend = "########################\n"
                             "########################\n"
                             "#S.....................E\n"
                             "########################\n";
    LoadLabMap(mBoard, bend, mFolder.Path());
    // Put into its slot directly, because a click would turn the arrow towards a free neighbour
    // and here the sub-tiles above and below are walls.
    mBoard.mvArrows[size_t(mBoard.SubTileIndex(5, 2))] =
        std::make_shared<cLabArrow>(&mBoard, 5, 2, cLabLevel::kUp);
    mBoard.StartMoving();
    // The character is read through the board on each tick, since the reference taken above dates
    // from before this load. The tick limit keeps a stuck character from hanging the test.
    for (int tick = 0; tick < 300 && mBoard.mpPlayer->miX < 7; ++tick)
        mBoard.Update();
    EXPECT_GE(mBoard.mpPlayer->miX, 7);
    EXPECT_NE(mBoard.ArrowAt(5, 2), nullptr);
}

TEST_F(LabLevelTest, ACollisionIsLoggedAndStopsTheCharacterAtItsSubTilesCorner)
{
    cLabPlayer& player = *mBoard.mpPlayer;
    // SetWall takes the row first and then the column, the reverse of most calls here. This blocks
    // the sub-tile at column 3, row 1, right next to the default start (2, 1).
    mBoard.SetWall(1, 3, 1);
    player.mbMoving = true;
    // From the rest point 88 one step leads to 128, inside the wall that spans 120 to 159. Setting
    // the flag and speed by hand avoids TryMove.
    player.mfVX = 40.0f;
    CapturedLog log;
    player.Step();
    EXPECT_TRUE(log.Contains("Kolizja - nie powinna występować !"));
    EXPECT_FALSE(player.mbMoving);
    // The corner of sub-tile (2, 1) is (80, 40), without the offset of 8 that a character at rest
    // has.
    EXPECT_EQ(player.mfX, 80.0f);
    EXPECT_EQ(player.mfY, 40.0f);
    EXPECT_EQ(player.mfVX, 0.0f);
    EXPECT_LT(mBoard.mfResetTimer, 0.0f) << "no reset";
}

} // namespace
} // namespace Lume::Testing
