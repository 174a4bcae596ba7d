// The real game's frames drawn in software: the committed whole-game recording
// (tests/data/playthrough/whole-game.dmo) replayed on the sample data, and
// every frame the recording drew (the checked ones and those it draws only for
// what drawing moves: the menu's sliding panel, the particles) drawn whole onto
// a 1024 x 768 picture as the game's software drawing draws it (declared opaque as
// the game's screen is, stretches by the nearest pixel; LUME_FRAMES_AS_RECORDED=1
// draws them as the replay test draws its checked frames, onto a picture with alpha,
// stretches filtered). Each frame's drawing time is
// counted to the screen on top: the main menu, a location's sub-scene or a
// minigame, in processor time of the drawing thread (the machine may be
// loaded). One replay (a minute or two in Release)
// gathers every row; each row then reports its frames' drawing times as
// manual-time iterations (the mean), and the table printed at the end gives
// each row's median, 90th percentile and worst frame, and the heap allocations
// a frame's drawing made (counted by this program's own operator new; none is
// the aim in steady state). LUME_FRAMES_SPANS=FILE writes each frame's row and
// the CLOCK_MONOTONIC seconds its drawing began and ended, one frame a line, so
// that a profile taken with `perf record -k CLOCK_MONOTONIC` can be cut down to
// one row's frames.
#include "locations/support/Playthrough.h"
#include "locations/support/WholeGameRecording.h"

#include "game/GamesBase.h"
#include "game/TakeUseGamesBase.h"
#include "locations/LocationBase.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <filesystem>
#include <iostream>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

// Every heap allocation of the program is counted, so that a frame's drawing
// can be seen to allocate (or not).
namespace {

std::atomic<uint64_t> gAllocations{0};

void* CountedAllocation(std::size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}

void* CountedAlignedAllocation(std::size_t size, std::align_val_t alignment)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t align = std::max(std::size_t(alignment), sizeof(void*));
    return std::aligned_alloc(align, (std::max<std::size_t>(size, 1) + align - 1) / align * align);
}

} // namespace

void* operator new(std::size_t size)
{
    if (void* block = CountedAllocation(size))
        return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return CountedAllocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return CountedAllocation(size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    if (void* block = CountedAlignedAllocation(size, alignment))
        return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return operator new(size, alignment);
}
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete[](void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    std::free(block);
}

namespace {

namespace fs = std::filesystem;
using Lume::Testing::Playthrough;
using Lume::Testing::PlaythroughError;
using Lume::Testing::PlaythroughEvent;

const fs::path kDemo = fs::path(LUME_PLAYTHROUGH_RECORDING_DIR) / "whole-game.dmo";
const fs::path kEvents = fs::path(LUME_PLAYTHROUGH_RECORDING_DIR) / "whole-game.crc";

// The events of the checksum file, every frame a whole one: the unchecked
// ones are drawn whole and timed too.
std::vector<PlaythroughEvent> ReadEvents(const fs::path& file)
{
    uint32_t fontSheet = 0;
    std::vector<Lume::Testing::WholeGameCrcLine> lines;
    std::string error;
    if (!Lume::Testing::ReadWholeGameCrc(file, fontSheet, lines, error))
        throw PlaythroughError(error);
    std::vector<PlaythroughEvent> events;
    events.reserve(lines.size());
    for (Lume::Testing::WholeGameCrcLine& line : lines) {
        if (line.event.kind == PlaythroughEvent::Kind::UncheckedFrame)
            line.event.kind = PlaythroughEvent::Kind::Frame;
        events.push_back(std::move(line.event));
    }
    return events;
}

// The row a frame counts to: the top screen, and for a location its sub-scene.
std::string RowOf(Playthrough& run)
{
    std::string row = run.TopScreenName();
    if (auto* game = dynamic_cast<TakeUseGamesBase*>(run.TopGameScreen());
        game != nullptr && dynamic_cast<LocationBase*>(game) != nullptr && game->GetSubGames()) {
        const auto& subs = *game->GetSubGames();
        const auto at = std::find(subs.begin(), subs.end(), game->GetCurrentSubGame());
        if (at != subs.end() && *at != nullptr)
            row += "/sub" + std::to_string(at - subs.begin());
    }
    return row;
}

std::map<std::string, std::vector<double>>& Rows()
{
    static std::map<std::string, std::vector<double>> rows;
    return rows;
}

// Each row's frames' allocation counts, in the order of Rows()'s times.
std::map<std::string, std::vector<double>>& RowAllocations()
{
    static std::map<std::string, std::vector<double>> rows;
    return rows;
}

void ReplayAndTime()
{
    const std::vector<PlaythroughEvent> events = ReadEvents(kEvents);
    const fs::path output = fs::temp_directory_path() / "lume-game-frames";
    Playthrough run("game-frames", LUME_SAMPLE_DATA_DIR, output);
    run.mHandOver = &Lume::Testing::WholeGameHandOver;
    run.mDrawAsTheGame = std::getenv("LUME_FRAMES_AS_RECORDED") == nullptr;
    run.PlayDemo(kDemo);
    run.mAllocationCount = [] { return gAllocations.load(std::memory_order_relaxed); };
    std::ofstream spans;
    if (const char* file = std::getenv("LUME_FRAMES_SPANS"); file != nullptr && *file != 0) {
        spans.open(file);
        if (!spans)
            throw PlaythroughError(std::string("cannot write the frame spans to ") + file);
        spans.precision(9);
        spans << std::fixed;
    }
    run.mAfterFrame = [&spans](Playthrough& played, const PlaythroughEvent&, Lume::MemoryImage&) {
        const std::string row = RowOf(played);
        Rows()[row].push_back(std::chrono::duration<double>(played.mLastDrawTime).count());
        RowAllocations()[row].push_back(double(played.mLastDrawAllocations));
        if (spans.is_open())
            spans << row << ' ' << std::chrono::duration<double>(played.mLastDrawBegan).count() << ' '
                  << std::chrono::duration<double>(played.mLastDrawEnded).count() << '\n';
    };
    run.Start();
    run.Replay(events);
    run.mAfterFrame = nullptr;
}

void BM_GameFrame(benchmark::State& state, const std::vector<double>* times, const std::vector<double>* allocations)
{
    size_t next = 0;
    for (auto _ : state) {
        state.SetIterationTime((*times)[next]);
        next = (next + 1) % times->size();
    }
    double total = 0;
    for (const double count : *allocations)
        total += count;
    state.counters["allocs/frame"] = total / double(allocations->size());
}

double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(fraction * double(values.size())));
    return values[at];
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    try {
        ReplayAndTime();
    } catch (const std::exception& error) {
        std::cerr << "The replay failed: " << error.what() << "\n";
        return 1;
    }
    for (auto& [row, times] : Rows()) {
        benchmark::RegisterBenchmark(("BM_GameFrame/" + row).c_str(), BM_GameFrame, &times, &RowAllocations()[row])
            ->UseManualTime()
            ->Iterations(int64_t(times.size()))
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n%-32s %7s %9s %9s %9s %12s %11s\n", "frames of", "count", "median", "p90", "worst",
                "allocs med", "allocs max");
    for (const auto& [row, times] : Rows()) {
        const std::vector<double>& allocations = RowAllocations()[row];
        std::printf("%-32s %7zu %7.3fms %7.3fms %7.3fms %12.0f %11.0f\n", row.c_str(), times.size(),
                    Percentile(times, 0.5) * 1e3, Percentile(times, 0.9) * 1e3,
                    *std::max_element(times.begin(), times.end()) * 1e3, Percentile(allocations, 0.5),
                    *std::max_element(allocations.begin(), allocations.end()));
    }
    benchmark::Shutdown();
    return 0;
}
