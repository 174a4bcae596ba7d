// The state search engine on the wheel puzzle's hint: FindHintMoves from every
// start position of a seven-wheel fixture (the links one 7-cycle, target 0),
// beside a breadth-first search with a hash set over the same positions and
// the same forward turns. A turn moves two wheels, so only the 8,192 positions
// with the goal's parity can reach it (the only ones a scramble makes); the
// other 8,192 are searched to exhaustion, which is measured on a sample.
#include "minigames/StateSearch.h"
#include "minigames/Wheels2DHint.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <unordered_map>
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

} // namespace

BENCHMARK_MAIN();
