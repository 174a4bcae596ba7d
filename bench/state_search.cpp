// The state search engine on the wheel puzzle's hint: FindHintMoves from every
// start position of a seven-wheel fixture (the links one 7-cycle, target 0),
// beside a breadth-first search with a hash set over the same positions and
// the same forward turns. A turn moves two wheels, so only the 8,192 positions
// with the goal's parity can reach it (the only ones a scramble makes); the
// other 8,192 are searched to exhaustion, which is measured on a sample.
//
// The sliding-block hint the same way: the search from every sample level and
// from random positions of a 7 x 7 board with 20 blocks, each reached by
// random slides from a random layout, beside a breadth-first search with a
// hash set of the blocks' places over the same positions and slide rule.
#include "minigames/SlidersBoard.h"
#include "minigames/SlidersHint.h"
#include "minigames/StateSearch.h"
#include "minigames/Wheels2DHint.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

constexpr int kWheels = 7;
constexpr int kTarget = 0;
const std::vector<int> kLinks = {2, 3, 4, 5, 6, 0, 1};

std::vector<int> Orientations(uint32_t code)
{
    std::vector<int> orientations(kWheels);
    for (int i = 0; i < kWheels; ++i)
        orientations[size_t(i)] = int(code >> (2 * i)) & 3;
    return orientations;
}

uint32_t TurnForward(uint32_t code, int wheel)
{
    const auto turn = [](uint32_t value, int i) {
        const uint32_t shift = uint32_t(2 * i);
        const uint32_t turned = (((value >> shift) & 3u) + 1u) & 3u;
        return (value & ~(3u << shift)) | (turned << shift);
    };
    return turn(turn(code, wheel), kLinks[size_t(wheel)]);
}

bool Reachable(uint32_t code)
{
    int sum = 0;
    for (int orientation : Orientations(code))
        sum += orientation;
    return (sum - kWheels * kTarget) % 2 == 0;
}

// The engine's search as the hint runs it, with its step count.
struct HintRun {
    size_t moves = 0;
    int steps = 0;
};
HintRun RunHintSearch(uint32_t code)
{
    sWheelsState start{};
    sWheelsState goal{};
    const std::vector<int> orientations = Orientations(code);
    for (int i = 0; i < kWheels; ++i) {
        start.mBytes[i + 1] = uint8_t(orientations[size_t(i)]);
        goal.mBytes[i + 1] = uint8_t(kTarget);
    }
    TStateSearch<sWheelsState> search;
    search.SetStartAndGoal(start, goal);
    HintRun run;
    if (search.Run() == eSearchFound) {
        run.moves = search.GetSolution().size();
        search.ReleaseSolution();
    }
    run.steps = search.GetStepCount();
    return run;
}

// Breadth-first over the positions with a hash map of parents: the shortest
// number of forward turns (-1 when the goal cannot be reached) and the
// positions taken off the frontier.
std::pair<int, int> BreadthFirstMoves(uint32_t start, uint32_t goal)
{
    int expanded = 0;
    std::unordered_map<uint32_t, uint32_t> parent;
    parent.reserve(1u << (2 * kWheels));
    std::vector<uint32_t> frontier = {start};
    parent.emplace(start, start);
    for (int depth = 0; !frontier.empty(); ++depth) {
        std::vector<uint32_t> next;
        for (uint32_t code : frontier) {
            ++expanded;
            if (code == goal)
                return {depth, expanded};
            for (int wheel = 0; wheel < kWheels; ++wheel) {
                const uint32_t turned = TurnForward(code, wheel);
                if (parent.emplace(turned, code).second)
                    next.push_back(turned);
            }
        }
        frontier.swap(next);
    }
    return {-1, expanded};
}

uint32_t GoalCode()
{
    uint32_t code = 0;
    for (int i = 0; i < kWheels; ++i)
        code |= uint32_t(kTarget) << (2 * i);
    return code;
}

std::vector<uint32_t> Starts(bool reachable, size_t limit)
{
    std::vector<uint32_t> starts;
    for (uint32_t code = 0; code < (1u << (2 * kWheels)) && starts.size() < limit; ++code) {
        if (Reachable(code) == reachable)
            starts.push_back(code);
    }
    return starts;
}

// Per-search wall time (ms) and steps over the starts; one iteration walks them all.
template <class Search>
void TimeEach(benchmark::State& state, const std::vector<uint32_t>& starts, Search search)
{
    double maxMs = 0.0;
    double sumMs = 0.0;
    double maxSteps = 0.0;
    double sumSteps = 0.0;
    double sumMoves = 0.0;
    double found = 0.0;
    for (auto _ : state) {
        maxMs = sumMs = maxSteps = sumSteps = sumMoves = found = 0.0;
        for (uint32_t code : starts) {
            const auto begin = std::chrono::steady_clock::now();
            const auto [moves, steps] = search(code);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
            maxMs = std::max(maxMs, ms);
            sumMs += ms;
            maxSteps = std::max(maxSteps, double(steps));
            sumSteps += double(steps);
            if (moves >= 0) {
                sumMoves += double(moves);
                ++found;
            }
        }
    }
    const double count = double(starts.size());
    state.counters["starts"] = count;
    state.counters["found"] = found;
    state.counters["max_ms"] = maxMs;
    state.counters["mean_ms"] = sumMs / count;
    state.counters["max_steps"] = maxSteps;
    state.counters["mean_steps"] = sumSteps / count;
    state.counters["mean_moves"] = found > 0.0 ? sumMoves / found : 0.0;
}

std::pair<int, int> HintSearch(uint32_t code)
{
    sWheelsState::SetSearchParameters(kWheels, kTarget, kLinks);
    const HintRun run = RunHintSearch(code);
    const bool solved = code == GoalCode();
    return {run.moves > 0 || solved ? int(run.moves) : -1, run.steps};
}

std::pair<int, int> BreadthFirstSearch(uint32_t code)
{
    return BreadthFirstMoves(code, GoalCode());
}

void BM_WheelHintReachableStarts(benchmark::State& state)
{
    TimeEach(state, Starts(true, size_t(-1)), HintSearch);
}
BENCHMARK(BM_WheelHintReachableStarts)->Iterations(1)->Unit(benchmark::kSecond);

void BM_BreadthFirstReachableStarts(benchmark::State& state)
{
    TimeEach(state, Starts(true, size_t(-1)), BreadthFirstSearch);
}
BENCHMARK(BM_BreadthFirstReachableStarts)->Iterations(1)->Unit(benchmark::kSecond);

// FindHintMoves itself (parameters, search, read-out) from every reachable start.
void BM_FindHintMovesReachableStarts(benchmark::State& state)
{
    const std::vector<uint32_t> starts = Starts(true, size_t(-1));
    sWheelsState::SetSearchParameters(kWheels, kTarget, kLinks);
    size_t moves = 0;
    for (auto _ : state) {
        for (uint32_t code : starts)
            moves += FindHintMoves(Orientations(code)).size();
    }
    benchmark::DoNotOptimize(moves);
    state.counters["searches_per_s"] =
        benchmark::Counter(double(starts.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FindHintMovesReachableStarts)->Iterations(1)->Unit(benchmark::kSecond);

// Starts of the other parity: no turn sequence reaches the goal.
void BM_WheelHintUnreachableSample(benchmark::State& state)
{
    TimeEach(state, Starts(false, size_t(state.range(0))), HintSearch);
}
BENCHMARK(BM_WheelHintUnreachableSample)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond);

void BM_BreadthFirstUnreachableAll(benchmark::State& state)
{
    TimeEach(state, Starts(false, size_t(-1)), BreadthFirstSearch);
}
BENCHMARK(BM_BreadthFirstUnreachableAll)->Iterations(1)->Unit(benchmark::kSecond);

// --- The sliding-block hint ----------------------------------------------------------

using SlidersBenchBoard = SlidersMinigame::SlidersGame;

// One block of a position: its first cell, axis, length and the key flag.
struct SlidersBenchBlock {
    int row = 0;
    int col = 0;
    bool horizontal = false;
    int length = 2;
    bool key = false;
};
struct SlidersBenchPosition {
    std::string name;
    int dimension = 0;
    int exitCol = 0;
    std::vector<SlidersBenchBlock> blocks;
};

// The named attribute's number in one tag of a level file; fallback when absent.
int SlidersBenchAttr(const std::string& tag, const std::string& name, int fallback)
{
    const std::string key = " " + name + "=\"";
    const size_t at = tag.find(key);
    if (at == std::string::npos)
        return fallback;
    const std::string value = tag.substr(at + key.size(), tag.find('"', at + key.size()) - at - key.size());
    if (value == "true")
        return 1;
    try {
        return std::stoi(value);
    } catch (...) {
        return fallback;
    }
}

// The sample levels as the game reads them (the files are the game's own
// simple form: one tag per line).
std::vector<SlidersBenchPosition> SlidersBenchSampleLevels()
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(LUME_SLIDERS_LEVEL_DIR))
        if (entry.path().extension() == ".xml")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<SlidersBenchPosition> levels;
    for (const std::filesystem::path& file : files) {
        std::ifstream in(file);
        SlidersBenchPosition level;
        level.name = file.stem().string();
        for (std::string line; std::getline(in, line);) {
            if (line.find("<SlidersLevelDefinition") != std::string::npos) {
                level.dimension = SlidersBenchAttr(line, "dimention", 0);
                level.exitCol = SlidersBenchAttr(line, "exitPosition", 0);
            } else if (line.find("<slider ") != std::string::npos) {
                level.blocks.push_back({SlidersBenchAttr(line, "row", 0), SlidersBenchAttr(line, "col", 0),
                                        SlidersBenchAttr(line, "isHorizontal", 0) == 1,
                                        SlidersBenchAttr(line, "length", 2),
                                        SlidersBenchAttr(line, "isKey", 0) == 1});
            }
        }
        levels.push_back(std::move(level));
    }
    return levels;
}

// A board of the position with no screen: only its cells and blocks are used.
std::shared_ptr<SlidersBenchBoard> SlidersBenchBoardOf(const SlidersBenchPosition& position)
{
    auto board = std::make_shared<SlidersBenchBoard>(nullptr, nullptr, position.dimension);
    board->SetExit(position.dimension + 1, position.exitCol);
    for (const SlidersBenchBlock& block : position.blocks)
        board->AddSlider(block.row, block.col, block.row, block.col, block.horizontal, block.length,
                         block.key);
    return board;
}

// Random positions of a 7 x 7 board with 20 blocks: the key upright right
// above the exit, 19 more blocks (mostly two cells) dropped where they fit,
// then 200 random legal slides, kept when the key has left its place (a
// slide is not always undone by the opposite one, so a position may have no
// way back); the same seed gives the same positions.
std::vector<SlidersBenchPosition> SlidersBenchRandomPositions(size_t count)
{
    constexpr int kSide = 7;
    constexpr int kBlocks = 20;
    std::mt19937 random(20261215u);
    std::vector<SlidersBenchPosition> positions;
    while (positions.size() < count) {
        SlidersBenchPosition position;
        position.name = "random " + std::to_string(positions.size());
        position.dimension = kSide;
        position.exitCol = 4;
        position.blocks.push_back({kSide - 1, position.exitCol, false, 2, true});
        auto board = SlidersBenchBoardOf(position);
        for (int attempt = 0; attempt < 4000 && int(position.blocks.size()) < kBlocks; ++attempt) {
            const SlidersBenchBlock block{int(random() % kSide) + 1, int(random() % kSide) + 1,
                                          random() % 2 == 0, random() % 8 == 0 ? 3 : 2, false};
            if (board->AddSlider(block.row, block.col, block.row, block.col, block.horizontal, block.length,
                                 false))
                position.blocks.push_back(block);
        }
        if (int(position.blocks.size()) < kBlocks)
            continue;
        // The slides on the search's own cells, from the layout.
        sSlidersState state = sSlidersState::FromGrid({}, *board, board->GetCells());
        for (int slide = 0; slide < 200; ++slide) {
            int distance = 0;
            const int block = int(random() % kBlocks);
            state.SlideInCells(state.macCells, block, random() % 2 == 0 ? 1 : -1, distance);
        }
        // Only positions where the key has left the exit.
        if (state.FindSlider(0, state.macCells).first == kSide - 1)
            continue;
        for (int block = 0; block < kBlocks; ++block) {
            const auto [row, col] = state.FindSlider(block, state.macCells);
            position.blocks[size_t(block)].row = row;
            position.blocks[size_t(block)].col = col;
        }
        positions.push_back(std::move(position));
    }
    return positions;
}

// How one search ended.
struct SlidersBenchRun {
    int moves = -1; // -1: none found
    int steps = 0;
    bool poolFull = false;
    bool stepLimit = false;
};

// The hint's search (FindSlidersHintMoves' loop), noting whether the pool ran full.
SlidersBenchRun SlidersBenchHint(const SlidersBenchBoard& board)
{
    using Search = TStateSearch<sSlidersState>;
    const sSlidersState start = sSlidersState::FromGrid({}, board, board.GetCells());
    const sSlidersState goal =
        sSlidersState::FromGrid({board.KeyIndex(), true, 3}, board, board.GetGoalCells());
    const auto search = std::make_unique<Search>();
    search->SetStartAndGoal(start, goal);
    SlidersBenchRun run;
    int peak = 0;
    eSearchState state = eSearchRunning;
    while ((state = search->Step()) == eSearchRunning) {
        peak = std::max(peak, search->GetLiveNodeCount());
        if (search->GetStepCount() == Search::kStepLimit)
            search->RequestCancel();
    }
    run.steps = search->GetStepCount();
    run.poolFull = peak >= Search::kPoolSize;
    run.stepLimit = run.steps >= Search::kStepLimit;
    if (state == eSearchFound) {
        run.moves = int(search->GetSolution().size());
        search->ReleaseSolution();
    }
    return run;
}

// Breadth-first over the blocks' places with a hash set: the fewest slides
// to the key above the exit, as the hint counts them (its list ends with the
// key's last slide, which takes it on into the cubby). Stops after kMostStates positions (counted as not
// found).
SlidersBenchRun SlidersBenchBreadthFirst(const SlidersBenchBoard& board)
{
    constexpr size_t kMostStates = 2000000;
    const auto placesOf = [](const sSlidersState& state) {
        return std::string(reinterpret_cast<const char*>(state.macPositions), sizeof state.macPositions);
    };
    sSlidersState goal = sSlidersState::FromGrid({}, board, board.GetGoalCells());
    const sSlidersState start = sSlidersState::FromGrid({}, board, board.GetCells());
    std::unordered_set<std::string> seen{placesOf(start)};
    std::deque<std::pair<sSlidersState, int>> queue{{start, 0}};
    SlidersBenchRun run;
    const int blocks = int(board.GetSliders().size());
    while (!queue.empty() && seen.size() < kMostStates) {
        const auto [state, depth] = queue.front();
        queue.pop_front();
        ++run.steps;
        if (state.MatchesGoal(goal)) {
            run.moves = depth;
            return run;
        }
        for (int block = 0; block < blocks; ++block) {
            for (const int step : {-1, 1}) {
                std::uint8_t cells[sSlidersState::kCells];
                std::memcpy(cells, state.macCells, sizeof cells);
                int distance = 0;
                if (!state.SlideInCells(cells, block, step, distance))
                    continue;
                const sSlidersState next =
                    sSlidersState::FromCells({block, step > 0, distance}, state.miSide, board, cells);
                if (seen.insert(placesOf(next)).second)
                    queue.emplace_back(next, depth + 1);
            }
        }
    }
    run.stepLimit = !queue.empty();
    return run;
}

// Wall time (ms) and steps per search over the positions; one iteration walks them all.
template <class Search>
void SlidersBenchTimeEach(benchmark::State& state, const std::vector<SlidersBenchPosition>& positions,
                          Search search)
{
    std::vector<std::shared_ptr<SlidersBenchBoard>> boards;
    for (const SlidersBenchPosition& position : positions)
        boards.push_back(SlidersBenchBoardOf(position));
    double maxMs = 0.0, sumMs = 0.0, maxSteps = 0.0, sumSteps = 0.0, sumMoves = 0.0;
    double found = 0.0, poolFull = 0.0, stepLimit = 0.0;
    std::string slowest;
    for (auto _ : state) {
        maxMs = sumMs = maxSteps = sumSteps = sumMoves = found = poolFull = stepLimit = 0.0;
        for (const auto& board : boards) {
            const auto begin = std::chrono::steady_clock::now();
            const SlidersBenchRun run = search(*board);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
            maxMs = std::max(maxMs, ms);
            sumMs += ms;
            if (double(run.steps) > maxSteps)
                slowest = positions[size_t(&board - boards.data())].name;
            maxSteps = std::max(maxSteps, double(run.steps));
            sumSteps += double(run.steps);
            if (run.moves >= 0) {
                sumMoves += double(run.moves);
                ++found;
            }
            poolFull += run.poolFull ? 1.0 : 0.0;
            stepLimit += run.stepLimit ? 1.0 : 0.0;
        }
    }
    const double count = double(boards.size());
    state.counters["positions"] = count;
    state.counters["found"] = found;
    state.counters["pool_full"] = poolFull;
    state.counters["step_limit"] = stepLimit;
    state.counters["max_ms"] = maxMs;
    state.counters["mean_ms"] = sumMs / count;
    state.counters["max_steps"] = maxSteps;
    state.counters["mean_steps"] = sumSteps / count;
    state.counters["mean_moves"] = found > 0.0 ? sumMoves / found : 0.0;
    state.SetLabel("most steps: " + slowest);
}

void BM_SlidersHintSampleLevels(benchmark::State& state)
{
    SlidersBenchTimeEach(state, SlidersBenchSampleLevels(), SlidersBenchHint);
}
BENCHMARK(BM_SlidersHintSampleLevels)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SlidersBreadthFirstSampleLevels(benchmark::State& state)
{
    SlidersBenchTimeEach(state, SlidersBenchSampleLevels(), SlidersBenchBreadthFirst);
}
BENCHMARK(BM_SlidersBreadthFirstSampleLevels)->Iterations(1)->Unit(benchmark::kMillisecond);

// The argument is the number of random positions (1,000 for the figures; a
// smaller one for a quick look).
void BM_SlidersHintRandom7x7(benchmark::State& state)
{
    SlidersBenchTimeEach(state, SlidersBenchRandomPositions(size_t(state.range(0))), SlidersBenchHint);
}
BENCHMARK(BM_SlidersHintRandom7x7)->Arg(20)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SlidersBreadthFirstRandom7x7(benchmark::State& state)
{
    SlidersBenchTimeEach(state, SlidersBenchRandomPositions(size_t(state.range(0))),
                         SlidersBenchBreadthFirst);
}
BENCHMARK(BM_SlidersBreadthFirstRandom7x7)->Arg(20)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
