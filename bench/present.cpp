// Presenting a 1024x768 frame through the headless presenter, beside a plain
// copy of the same bytes and the scalar widening of 16-bit rows.
#include "platform/HeadlessPresenter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// Fills the frame with varied pixels by keeping the low bits of a product: pixel 1 is 0x9E3779B1
// in 32 bits and 0x79B1 in 16. The 16-bit pattern repeats after 65536 pixels, which is 64 rows.
template <typename Pixel>
std::vector<Pixel> MakeFrame()
{
    std::vector<Pixel> frame(size_t(kWidth) * kHeight);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = Pixel(i * 2654435761u);
    return frame;
}

// Takes the bytes of the source frame. The pixel rate stands beside the byte rate because a frame
// is 786432 pixels in either format, but 3145728 bytes at 32 bits and 1572864 at 16.
void SetCounters(benchmark::State& state, size_t bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["Mpix/s"] = benchmark::Counter(double(state.iterations()) * kWidth * kHeight / 1e6,
                                                  benchmark::Counter::kIsRate);
}

template <typename Pixel>
void Memcpy(benchmark::State& state)
{
    const auto source = MakeFrame<Pixel>();
    std::vector<Pixel> dest(source.size());
    for (auto _ : state) {
        std::memcpy(dest.data(), source.data(), source.size() * sizeof(Pixel));
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, source.size() * sizeof(Pixel));
}

// Pixel must have the width that Format implies, since the pitch is worked out from it: 4096 bytes
// a row for uint32_t, 2048 for uint16_t. One presenter serves all iterations, so its construction
// is not timed.
template <typename Pixel, Lume::Platform::PixelFormat Format>
void PresentHeadless(benchmark::State& state)
{
    const auto source = MakeFrame<Pixel>();
    Lume::Platform::HeadlessPresenter presenter;
    for (auto _ : state) {
        presenter.Present({source.data(), kWidth, kHeight, int(kWidth * sizeof(Pixel)), Format});
        benchmark::DoNotOptimize(presenter.Frame().data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, source.size() * sizeof(Pixel));
}

// The rows widened by the scalar reference alone, as the presenter did before its vector code.
void WidenScalar565(benchmark::State& state)
{
    const auto source = MakeFrame<uint16_t>();
    std::vector<uint32_t> dest(source.size());
    for (auto _ : state) {
        // Both row offsets count pixels, not bytes, so the same y * kWidth suits the 16-bit source
        // and the 32-bit destination.
        for (int y = 0; y < kHeight; ++y)
            Lume::Platform::ConvertRowToArgbScalar(source.data() + size_t(y) * kWidth,
                                                   Lume::Platform::PixelFormat::Rgb565,
                                                   dest.data() + size_t(y) * kWidth, kWidth);
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    // Counts the 16-bit bytes read, not the 32-bit bytes written, to compare directly with
    // Memcpy565 and PresentHeadless565.
    SetCounters(state, source.size() * sizeof(uint16_t));
}

} // namespace

BENCHMARK(Memcpy<uint32_t>)->Name("Memcpy8888");
BENCHMARK(PresentHeadless<uint32_t, Lume::Platform::PixelFormat::Argb8888>)->Name("PresentHeadless8888");
BENCHMARK(Memcpy<uint16_t>)->Name("Memcpy565");
BENCHMARK(PresentHeadless<uint16_t, Lume::Platform::PixelFormat::Rgb565>)->Name("PresentHeadless565");
BENCHMARK(WidenScalar565);

BENCHMARK_MAIN();
