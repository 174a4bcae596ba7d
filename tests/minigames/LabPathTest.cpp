// The labyrinth's path search (routes, turning points, the expansion limit,
// refusals) and the hint walker that follows a route to the exit.
#include "LabTestSupport.h"

#include "minigames/LabPathFinder.h"
#include "minigames/LabPlayer.h"
#include "scene/ParticleInfo.h"
#include "scene/ParticleSystem.h"

#include <gtest/gtest.h>

namespace Lume::Testing {
namespace {

// A board of walls with the given free sub-tiles, at most 128 x 128.
std::string LabRoomMap(int columns, int rows, const std::vector<std::pair<int, int>>& free)
{
    // The coordinates in free are used as indexes without a check, so they must lie inside columns
    // and rows. The map needs at least two columns for the two marks.
    std::vector<std::string> lines(size_t(rows), std::string(size_t(columns), '#'));
    for (const auto& [x, y] : free)
        lines[size_t(y)][size_t(x)] = '.';
    // The start and exit marks are set last and win over a free sub-tile in the same place. They
    // are parked in the corner because the path tests name their own source and target.
    lines[0][0] = 'S';
    lines[0][1] = 'E';
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Note the order: the row comes first, then the first and last column. Both ends are included, and
// a last column before the first gives an empty list.
std::vector<std::pair<int, int>> LabRow(int y, int x0, int x1)
{
    std::vector<std::pair<int, int>> cells;
    for (int x = x0; x <= x1; ++x)
        cells.push_back({x, y});
    return cells;
}

std::vector<std::pair<int, int>> operator+(std::vector<std::pair<int, int>> a,
                                           const std::vector<std::pair<int, int>>& b)
{
    // The left list is taken by value and extended, so neither operand changes. A sub-tile named
    // twice stays in twice, which does no harm as it is only marked free again.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::pair<int, int>> LabColumn(int x, int y0, int y1)
{
    std::vector<std::pair<int, int>> cells;
    for (int y = y0; y <= y1; ++y)
        cells.push_back({x, y});
    return cells;
}

// Sub-tiles of a path's points.
std::vector<std::pair<int, int>> LabPoints(const cLabPath& path)
{
    std::vector<std::pair<int, int>> points;
    for (int i = 0; i < path.Count(); ++i) {
        // Path points are centres on a grid of 16 units, not the 40-pixel grid the board draws in.
        // Sub-tile 2 gives 2 * 16 + 8 = 40, and dividing by 16 drops the offset again.
        EXPECT_EQ(path.Point(i).x % 16, 8);
        EXPECT_EQ(path.Point(i).y % 16, 8);
        points.push_back({path.Point(i).x / 16, path.Point(i).y / 16});
    }
    return points;
}

// Each test builds a small maze with Board, places the character with From and looks at the path
// found between two sub-tiles. The board is kept between calls, so one maze can serve several
// searches.
class LabPathTest : public ::testing::Test {
protected:
    void Board(int columns, int rows, const std::vector<std::pair<int, int>>& free)
    {
        LoadLabMap(mBoard, LabRoomMap(columns, rows, free), mFolder.Path());
    }

    std::shared_ptr<cLabPath> From(int x, int y, int targetX, int targetY)
    {
        // The search has no source argument and starts from where the character stands, so the
        // character must be placed first and stays there after the call.
        mBoard.mpPlayer->PlaceAt(x, y);
        return FindLabPath(mBoard, targetX, targetY);
    }

    TempFolder mFolder{"lab-path"};
    cLabLevel mBoard;
};

TEST_F(LabPathTest, RoutesKeepTheSourceTheTurningPointsAndTheGoal)
{
    using Points = std::vector<std::pair<int, int>>;
    struct Case {
        const char* name;
        Points free;
        std::pair<int, int> source, target;
        // Left empty when more than one route is equally good. In the open room the turn may be at
        // (6, 2) or (2, 5), so only the number of points is checked.
        Points expected;
    };
    // In the last maze the longer way takes two steps more but two turns fewer. At two steps per
    // turn it saves four and spends two, so it must win.
    const Case cases[] = {
        {"a straight corridor", LabRow(2, 2, 9), {2, 2}, {9, 2}, {{2, 2}, {9, 2}}},
        {"source equal to target", LabRow(2, 2, 9), {5, 2}, {5, 2}, {{5, 2}}},
        {"right, right, down, down, down",
         LabRow(2, 2, 4) + LabColumn(4, 3, 5),
         {2, 2},
         {4, 5},
         {{2, 2}, {4, 2}, {4, 5}}},
        // An open room: of the equally long routes, one with a single turn.
        {"fewer turns win",
         LabRow(2, 2, 6) + LabRow(3, 2, 6) + LabRow(4, 2, 6) + LabRow(5, 2, 6),
         {2, 2},
         {6, 5},
         {}},
        // A way of ten steps and five turns against one of twelve steps and
        // three turns: a turn costs two straight steps more.
        {"a longer straighter way beats a winding one",
         LabRow(2, 2, 4) + LabColumn(4, 3, 4) + LabRow(4, 5, 6) + LabColumn(6, 2, 3) + LabRow(2, 7, 8) +
             LabColumn(2, 3, 5) + LabRow(5, 3, 8) + LabColumn(8, 3, 4),
         {2, 2},
         {8, 2},
         {{2, 2}, {2, 5}, {8, 5}, {8, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board(12, 8, c.free);
        const std::shared_ptr<cLabPath> path =
            From(c.source.first, c.source.second, c.target.first, c.target.second);
        ASSERT_NE(path, nullptr);
        const Points points = LabPoints(*path);
        // Front and back are the same point when source equals target, because the path then holds
        // a single point.
        EXPECT_EQ(points.front(), c.source);
        EXPECT_EQ(points.back(), c.target);
        if (!c.expected.empty())
            EXPECT_EQ(points, c.expected);
        else
            EXPECT_EQ(points.size(), 3u) << "one turn";
    }
}

TEST_F(LabPathTest, NoRouteIsFoundBehindWallsOutsideTheGridOrPastTheExpansionLimit)
{
    // The row is open in columns 2 to 5 and 7 to 9, so the single wall at column 6 separates
    // source and target.
    Board(12, 8, LabRow(2, 2, 5) + LabRow(2, 7, 9));
    cLabPathFinder finder;
    EXPECT_FALSE(finder.Search(mBoard, 2, 2, 9, 2)) << "walled off";
    // Search returns false both when nothing is left to expand and when it reaches its limit. Only
    // the count tells the two apart.
    EXPECT_LT(finder.miExpansions, cLabPathFinder::kExpansionLimit) << "the open list ran empty";
    EXPECT_EQ(From(2, 2, 9, 2), nullptr);

    // The grid has columns 0 to 11 and rows 0 to 7, so 12 and 8 are the first values outside, and
    // -1 is the last one before it.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{-1, 2}, {12, 2}, {2, -1}, {2, 8}}) {
        cLabPathFinder outside;
        EXPECT_FALSE(outside.Search(mBoard, 2, 2, x, y));
        EXPECT_EQ(outside.miExpansions, 0) << "no search";
        EXPECT_EQ(From(2, 2, x, y), nullptr);
    }

    // The largest board as one winding corridor: its far end takes more
    // expansions than a search may make.
    std::vector<std::pair<int, int>> serpentine;
    // Every even row is open over its full width, and one gap below it, right and left in turn,
    // leads to the next. Reaching (0, 40) takes 20 rows of 127 + 2 steps, 2580 in all, with no
    // shortcut.
    for (int y = 0; y < 128; y += 2) {
        serpentine = serpentine + LabRow(y, 0, 127);
        serpentine.push_back({(y / 2) % 2 == 0 ? 127 : 0, y + 1});
    }
    Board(128, 128, serpentine);
    EXPECT_EQ(From(0, 0, 0, 40), nullptr);
    cLabPathFinder unlimited;
    // Raised for this one finder, while FindLabPath above ran with the usual limit. The same maze
    // and target now succeed.
    unlimited.miExpansionLimit = 100000;
    EXPECT_TRUE(unlimited.Search(mBoard, 0, 0, 0, 40)) << "the limit, not the maze, ends the search";
    EXPECT_GT(unlimited.miExpansions, cLabPathFinder::kExpansionLimit);
}

TEST_F(LabPathTest, FinderTablesThatCannotBeAllocatedMeanNoPath)
{
    Board(12, 8, LabRow(2, 2, 9));
    // The allocator is shared by all finders, so the previous one is kept and must be put back, or
    // later searches would fail as well.
    const cLabPathFinder::TableAllocator previous =
        cLabPathFinder::SetTableAllocator([](size_t) -> void* { return nullptr; });
    CapturedLog log;
    EXPECT_EQ(From(2, 2, 9, 2), nullptr);
    EXPECT_FALSE(log.Lines().empty());
    // The reset then puts the character on the start at once.
    int resetDone = 0;
    mBoard.mOnResetDone = [&] { ++resetDone; };
    // From left the character at (2, 2). With no path to walk, the reset finishes within this call
    // and no update tick is needed.
    mBoard.Reset();
    EXPECT_EQ(resetDone, 1);
    EXPECT_EQ(mBoard.mpPlayer->miX, 0);
    cLabPathFinder::SetTableAllocator(previous);
    // The same request works again once memory can be had, so the failure leaves nothing behind.
    EXPECT_NE(From(2, 2, 9, 2), nullptr);
}

TEST_F(LabPathTest, TheHintWalksTheRouteToTheExitAndIsDroppedOnceItsParticlesAreGone)
{
    ASSERT_TRUE(mBoard.LoadFromFile(LabLevelPath(1).string()));
    const LabTool::LabMap map = LabSampleMap(1);
    const std::shared_ptr<cLabPath> route = FindLabPath(mBoard, map.exitX, map.exitY);
    // Without a route no hint would be created and the loop below would prove nothing.
    ASSERT_NE(route, nullptr);

    // Without a particle system: done at the exit.
    mBoard.ShowHint(nullptr);
    ASSERT_NE(mBoard.mHint, nullptr);
    std::vector<std::pair<int, int>> corners;
    int ticks = 0;
    while (mBoard.mHint && ticks < 5000) {
        // Update may drop the hint, so this reference is good only until that call and is taken
        // again on every round.
        const cLabHint& hint = *mBoard.mHint;
        // The place is noted before the tick whenever the hint stands still, so the last entry is
        // where it stood before it was dropped.
        if (hint.mfVX == 0.0f && hint.mfVY == 0.0f)
            corners.push_back({hint.miX, hint.miY});
        mBoard.Update();
        ++ticks;
    }
    ASSERT_EQ(mBoard.mHint, nullptr);
    ASSERT_FALSE(corners.empty());
    EXPECT_EQ(corners.back(), std::make_pair(map.exitX, map.exitY));
    EXPECT_FALSE(mBoard.mpPlayer->mbMoving) << "the hint moves nothing else";

    // With one: stopped emitting at the exit, kept while its particles live.
    Pfx::PlainParticleDescription plain;
    plain.mEmissionRate = 50;
    // Far longer than the walk, so emission can end only because the hint stops it. The particle
    // life of 0.5 is short enough for the single large update below to outlast it.
    plain.mSystemLife = 100.0f;
    plain.mLifeMin = plain.mLifeMax = 0.5f;
    plain.mSizeFrom = plain.mSizeTo = 1.0f;
    const auto particle = std::make_shared<Pfx::pfxParticleSystem>(plain, true);
    particle->Start();
    mBoard.ShowHint(particle);
    while (mBoard.mHint && !mBoard.mHint->mbDone) {
        // The test advances the particles itself. That makes it possible further down to tick the
        // board while the particles stand still.
        particle->Update(0.01f);
        mBoard.Update();
    }
    ASSERT_NE(mBoard.mHint, nullptr);
    EXPECT_FALSE(particle->CanEmit()) << "emission ended";
    ASSERT_GT(particle->GetParticleCount(), 0);
    mBoard.Update();
    EXPECT_NE(mBoard.mHint, nullptr) << "its particles still live";
    // One step of 1.0 exceeds the life of 0.5, so every remaining particle dies. The hint is then
    // dropped by the next board tick.
    particle->Update(1.0f);
    ASSERT_EQ(particle->GetParticleCount(), 0);
    mBoard.Update();
    EXPECT_EQ(mBoard.mHint, nullptr);

    // A hint with nowhere to go leaves the running one.
    mBoard.ShowHint(nullptr);
    // A second reference to the running hint, so the comparison below is by identity: a
    // replacement hint would differ even if it had the same route.
    const std::shared_ptr<cLabHint> running = mBoard.mHint;
    mBoard.mpPlayer->PlaceAt(0, 0);
    mBoard.ShowHint(nullptr);
    EXPECT_EQ(mBoard.mHint, running);
}

} // namespace
} // namespace Lume::Testing
