// Moving the software cursor on a 1024 x 768 32-bit primary surface with the
// game's 128 x 128 save areas, beside a memcpy of the same two areas.
#include "BenchDisplayHost.h"

#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "platform/HeadlessWindow.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace Lume;

constexpr int kWidth = Bench::BenchDisplayHost::kWidth;
constexpr int kHeight = Bench::BenchDisplayHost::kHeight;
constexpr int kArea = 128;


Platform::WindowOptions FrameWindow()
{
    Platform::WindowOptions options;
    options.width = kWidth;
    options.height = kHeight;
    return options;
}

// Small steps along a circle, as a hand moves a mouse: the boxes overlap.
void BM_MoveCursorTo(benchmark::State& state)
{
    Platform::HeadlessWindow window(FrameWindow());
    Bench::BenchDisplayHost host;
    host.miCursorBufferWidth = kArea;
    host.miCursorBufferHeight = kArea;
    DDInterface display(&host);
    host.mDisplay = &display;
    if (display.Init(&window, true) != DDInterface::RESULT_OK) {
        state.SkipWithError("no display");
        return;
    }
    // A 48 x 48 cursor with soft edges, as the game's cursors have.
    DDImage cursor(&display);
    std::vector<uint32_t> pixels(48 * 48);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint32_t((i * 37) % 256) << 24 | 0x00C08040;
    cursor.SetBits(pixels.data(), 48, 48, true);
    display.SetCursorImage(&cursor);
    display.mCursorX = 512;
    display.mCursorY = 384;
    NativeSurface& primary = *display.mPrimarySurface;
    display.DrawCursorTo(primary);

    int step = 0;
    for (auto _ : state) {
        const int x = 512 + ((step % 64) < 32 ? step % 32 : 32 - step % 32) * 3;
        const int y = 384 + ((step / 7) % 16);
        display.MoveCursorTo(primary, x, y);
        ++step;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MoveCursorTo)->Unit(benchmark::kMicrosecond);

// The floor: the two areas' bytes copied once each.
void BM_MemcpyTwoAreas(benchmark::State& state)
{
    std::vector<uint32_t> screen(size_t(kWidth) * kHeight, 0x00102030);
    std::vector<uint32_t> oldArea(size_t(kArea) * kArea);
    std::vector<uint32_t> newArea(size_t(kArea) * kArea);
    for (auto _ : state) {
        for (int row = 0; row < kArea; ++row) {
            std::memcpy(oldArea.data() + size_t(row) * kArea,
                        screen.data() + size_t(300 + row) * kWidth + 400, kArea * 4);
            std::memcpy(newArea.data() + size_t(row) * kArea,
                        screen.data() + size_t(310 + row) * kWidth + 405, kArea * 4);
        }
        benchmark::DoNotOptimize(oldArea.data());
        benchmark::DoNotOptimize(newArea.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MemcpyTwoAreas)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
