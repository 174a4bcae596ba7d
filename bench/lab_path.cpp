// The labyrinth's route search: FindLabPath on the largest board (a maze whose
// far corner the search gives up on at its expansion limit) and on the sample
// levels, beside a plain grid A* with a binary heap over the same grid (one
// cost per step, the Manhattan estimate, the same expansion limit).
#include "minigames/LabLevel.h"
#include "minigames/LabPathFinder.h"
#include "minigames/LabPlayer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <queue>
#include <random>
#include <vector>

namespace {

// A maze of corridors one sub-tile wide on the largest board, carved by a
// depth-first walk over the odd sub-tiles from a fixed seed.
void CarveMaze(cLabLevel& board)
{
    board.Resize(cLabLevel::kMaxSize, cLabLevel::kMaxSize);
    const int side = 2 * cLabLevel::kMaxSize;
    // Everything starts as wall and the walk opens it. Resize comes first because the fill and
    // SubTileIndex depend on the board's size.
    std::fill(board.mpWalls.begin(), board.mpWalls.end(), uint8_t(1));
    // std::mt19937 yields the same numbers on every platform, and taking them modulo count avoids
    // the library-dependent distributions, so the maze is the same everywhere.
    std::mt19937 random(83);
    std::vector<std::pair<int, int>> stack = {{1, 1}};
    board.mpWalls[size_t(board.SubTileIndex(1, 1))] = 0;
    // Steps of two keep the walk on odd sub-tiles: from 1, 1 the step 2, 0 opens the wall at 2, 1
    // and the cell at 3, 1.
    const int steps[4][2] = {{0, -2}, {2, 0}, {0, 2}, {-2, 0}};
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        int open[4];
        int count = 0;
        for (int d = 0; d < 4; ++d) {
            const int nx = x + steps[d][0];
            const int ny = y + steps[d][1];
            // A cell still walled has not been visited, so the wall table doubles as the visited
            // mark. Each new cell is joined to the walk just once, which leaves exactly one route
            // between two cells. The bounds keep the outer border closed.
            if (nx > 0 && ny > 0 && nx < side - 1 && ny < side - 1 && board.WallAt(nx, ny) != 0)
                open[count++] = d;
        }
        // A dead end steps back to the cell before it; the loop ends once the start itself has no
        // walled neighbour left. Past this point count is at least 1, which the modulo needs.
        if (count == 0) {
            stack.pop_back();
            continue;
        }
        const int d = open[random() % unsigned(count)];
        board.mpWalls[size_t(board.SubTileIndex(x + steps[d][0] / 2, y + steps[d][1] / 2))] = 0;
        board.mpWalls[size_t(board.SubTileIndex(x + steps[d][0], y + steps[d][1]))] = 0;
        stack.push_back({x + steps[d][0], y + steps[d][1]});
    }
}

// The plain search: f = g + Manhattan, a binary heap, a closed table.
bool HeapAStar(const cLabLevel& board, int sx, int sy, int tx, int ty, int expansionLimit)
{
    const int width = 2 * board.miWidth;
    const int height = 2 * board.miHeight;
    struct Entry {
        int f, g, index;
        // Only f is compared, and std::greater puts the smallest on top of the heap; entries with
        // equal f come out in no promised order.
        bool operator>(const Entry& other) const { return f > other.f; }
    };
    std::vector<int> best(size_t(width * height), INT32_MAX);
    std::vector<uint8_t> closed(size_t(width * height), 0);
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    // With unit steps in four directions this never exceeds the true distance and changes by one
    // per step, so a closed cell cannot be reached more cheaply later.
    const auto estimate = [&](int x, int y) { return std::abs(x - tx) + std::abs(y - ty); };
    best[size_t(sy * width + sx)] = 0;
    open.push({estimate(sx, sy), 0, sy * width + sx});
    int expansions = 0;
    while (!open.empty() && expansions < expansionLimit) {
        const Entry cur = open.top();
        open.pop();
        // A cell reached again by a shorter way is pushed a second time while its old entry stays
        // in the heap. Such leftovers are dropped here and do not count as expansions.
        if (closed[size_t(cur.index)])
            continue;
        closed[size_t(cur.index)] = 1;
        const int x = cur.index % width;
        const int y = cur.index / width;
        if (x == tx && y == ty)
            return true;
        ++expansions;
        const int around[4][2] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
        for (const auto& step : around) {
            const int nx = x + step[0];
            const int ny = y + step[1];
            // The only check on nx and ny before they index the tables, so it has to refuse points
            // off the board as well as walls.
            if (!board.IsFree(nx, ny))
                continue;
            const int index = ny * width + nx;
            if (cur.g + 1 < best[size_t(index)]) {
                best[size_t(index)] = cur.g + 1;
                open.push({cur.g + 1 + estimate(nx, ny), cur.g + 1, index});
            }
        }
    }
    // False means either that no route exists or that the expansion limit was reached first.
    return false;
}

cLabLevel& Maze()
{
    static cLabLevel board;
    // The comma expression runs CarveMaze while a static is initialised, so the board is carved
    // once, on the first call, and then shared by the benchmarks.
    static const bool carved = (CarveMaze(board), true);
    (void)carved;
    return board;
}

cLabLevel& SampleLevel(int level)
{
    static cLabLevel boards[2];
    cLabLevel& board = boards[level - 1];
    // A key count of zero marks a board not loaded yet, so a level's file is read on first use.
    // level must be 1 or 2.
    if (board.miKeysInLevel == 0) {
        const std::filesystem::path path =
            std::filesystem::path(LUME_LAB_LEVEL_DIR) / (std::to_string(level) + ".bin");
        board.LoadFromFile(path.string());
    }
    return board;
}

void BM_FindLabPathMazeAtLimit(benchmark::State& state)
{
    cLabLevel& board = Maze();
    // FindLabPath is given only the target, so the player is put on the start that the plain
    // search receives as arguments.
    board.mpPlayer->PlaceAt(1, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(FindLabPath(board, 125, 125));
}
BENCHMARK(BM_FindLabPathMazeAtLimit)->Unit(benchmark::kMicrosecond);

void BM_HeapAStarMazeAtLimit(benchmark::State& state)
{
    const cLabLevel& board = Maze();
    // HeapAStar allocates its tables anew inside each call, so this time includes them, as
    // FindLabPath's does.
    for (auto _ : state)
        benchmark::DoNotOptimize(HeapAStar(board, 1, 1, 125, 125, cLabPathFinder::kExpansionLimit));
}
BENCHMARK(BM_HeapAStarMazeAtLimit)->Unit(benchmark::kMicrosecond);

void BM_FindLabPathSampleLevel(benchmark::State& state)
{
    cLabLevel& board = SampleLevel(int(state.range(0)));
    board.mpPlayer->PlaceAt(board.miStartX, board.miStartY);
    for (auto _ : state)
        benchmark::DoNotOptimize(FindLabPath(board, board.miExitX, board.miExitY));
}
BENCHMARK(BM_FindLabPathSampleLevel)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_HeapAStarSampleLevel(benchmark::State& state)
{
    const cLabLevel& board = SampleLevel(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(HeapAStar(board, board.miStartX, board.miStartY, board.miExitX,
                                           board.miExitY, cLabPathFinder::kExpansionLimit));
}
BENCHMARK(BM_HeapAStarSampleLevel)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The search alone, on a finder built once: what FindLabPath spends beyond
// building its tables (fresh memory, cleared, on every call).
void BM_LabSearchOnlyMazeAtLimit(benchmark::State& state)
{
    const cLabLevel& board = Maze();
    cLabPathFinder finder;
    for (auto _ : state) {
        benchmark::DoNotOptimize(finder.Search(board, 1, 1, 125, 125));
        // BuildPath takes no arguments and works from what the Search before it left in the
        // finder, so the two calls keep this order.
        benchmark::DoNotOptimize(finder.BuildPath());
    }
}
BENCHMARK(BM_LabSearchOnlyMazeAtLimit)->Unit(benchmark::kMicrosecond);

void BM_LabSearchOnlySampleLevel(benchmark::State& state)
{
    const cLabLevel& board = SampleLevel(int(state.range(0)));
    cLabPathFinder finder;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            finder.Search(board, board.miStartX, board.miStartY, board.miExitX, board.miExitY));
        benchmark::DoNotOptimize(finder.BuildPath());
    }
}
BENCHMARK(BM_LabSearchOnlySampleLevel)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_LabFinderBuild(benchmark::State& state)
{
    for (auto _ : state) {
        cLabPathFinder finder;
        // Letting the address escape keeps the compiler from dropping the otherwise unused finder.
        benchmark::DoNotOptimize(&finder);
    }
}
BENCHMARK(BM_LabFinderBuild)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
