// Memory image storage against a plain memcpy of the same pixels: the flag scan,
// the native conversion both ways, the run-length alpha data and palettizing (also
// of a picture as it comes from its file, its flags not read yet).
#include "graphics/MemoryImage.h"
#include "graphics/NativeDisplay.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using Lume::MemoryImage;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// Opaque with runs of clear and half-transparent pixels, so no scan stops early
// and the run-length encoder sees every class.
std::vector<uint32_t> MakeSprite(int width, int height)
{
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t alpha = (x / 37 + y / 23) % 3 == 0 ? 0u : 255u;
            pixels[size_t(y) * size_t(width) + size_t(x)] = alpha << 24 | uint32_t(x * 131 + y * 7) & 0xFFFFFF;
        }
    return pixels;
}

std::vector<uint32_t> MakeFewColours(int width, int height, int colours)
{
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | uint32_t((i / 16) % size_t(colours)) * 0x010203u;
    return pixels;
}

// A box shaded from left to right with a label across its middle, as the sample pictures are.
std::vector<uint32_t> MakeShadedBox(int width, int height)
{
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool label = y > height / 2 - 8 && y < height / 2 + 8 && x > width / 4 && x < width * 3 / 4 &&
                               (x / 3 + y / 2) % 4 == 0;
            pixels[size_t(y) * size_t(width) + size_t(x)] =
                label ? 0xFFFFFFFFu : 0xFF203040u + uint32_t(x * 150 / width) * 0x010100u;
        }
    return pixels;
}

void SetThroughput(benchmark::State& state, int width, int height)
{
    const int64_t pixels = int64_t(width) * height;
    state.SetItemsProcessed(state.iterations() * pixels);
    state.SetBytesProcessed(state.iterations() * pixels * 4);
}

void BM_Memcpy(benchmark::State& state)
{
    const std::vector<uint32_t> source = MakeSprite(kWidth, kHeight);
    std::vector<uint32_t> dest(source.size());
    for (auto _ : state) {
        std::memcpy(dest.data(), source.data(), source.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    SetThroughput(state, kWidth, kHeight);
}
BENCHMARK(BM_Memcpy);

void BM_CommitBits(benchmark::State& state)
{
    const std::vector<uint32_t> pixels = MakeFewColours(kWidth, kHeight, 256);
    MemoryImage image(nullptr);
    image.SetBits(pixels.data(), kWidth, kHeight, false);
    for (auto _ : state) {
        // A change of the pixels that no blit recorded: the commit reads every pixel.
        image.BitsChanged();
        image.CommitBits();
        benchmark::DoNotOptimize(image.mHasAlpha);
    }
    SetThroughput(state, kWidth, kHeight);
}
BENCHMARK(BM_CommitBits);

void BM_GetNativeBits(benchmark::State& state)
{
    const std::vector<uint32_t> pixels = MakeSprite(kWidth, kHeight);
    MemoryImage image(nullptr);
    image.SetBits(pixels.data(), kWidth, kHeight, true);
    Lume::NativeDisplay display;
    display.SetPixelFormat(int32_t(state.range(0)), state.range(0) == 32 ? 0xFF0000 : 0xF800,
                           state.range(0) == 32 ? 0xFF00 : 0x07E0, 0x1F | (state.range(0) == 32 ? 0xE0 : 0));
    for (auto _ : state) {
        image.mNativeAlphaData.reset();
        benchmark::DoNotOptimize(image.GetNativeBits(display));
    }
    SetThroughput(state, kWidth, kHeight);
}
BENCHMARK(BM_GetNativeBits)->Arg(32)->Arg(16);

// The pixels made again from the native copy, as a purged picture's are when its software buffers
// are rebuilt.
void BM_GetBitsFromNative(benchmark::State& state)
{
    const std::vector<uint32_t> pixels = MakeSprite(kWidth, kHeight);
    MemoryImage image(nullptr);
    image.SetBits(pixels.data(), kWidth, kHeight, true);
    image.PurgeBits();
    for (auto _ : state) {
        benchmark::DoNotOptimize(image.GetBits());
        image.mBits.reset();
    }
    SetThroughput(state, kWidth, kHeight);
}
BENCHMARK(BM_GetBitsFromNative);

void BM_GetRLAlphaData(benchmark::State& state)
{
    const std::vector<uint32_t> pixels = MakeSprite(kWidth, kHeight);
    MemoryImage image(nullptr);
    image.SetBits(pixels.data(), kWidth, kHeight, true);
    for (auto _ : state) {
        image.mRLAlphaData.reset();
        benchmark::DoNotOptimize(image.GetRLAlphaData());
    }
    SetThroughput(state, kWidth, kHeight);
}
BENCHMARK(BM_GetRLAlphaData);

void BM_PalletizeTooManyColours(benchmark::State& state)
{
    const std::vector<uint32_t> pixels = MakeSprite(kWidth, kHeight);
    MemoryImage image(nullptr);
    image.SetBits(pixels.data(), kWidth, kHeight, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(image.Palletize());
    SetThroughput(state, kWidth, kHeight);
}
BENCHMARK(BM_PalletizeTooManyColours);

void BM_Palletize200Colours(benchmark::State& state)
{
    constexpr int width = 800;
    constexpr int height = 600;
    const std::vector<uint32_t> pixels = MakeFewColours(width, height, 200);
    MemoryImage image(nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        image.SetBits(pixels.data(), width, height, true);
        state.ResumeTiming();
        benchmark::DoNotOptimize(image.Palletize());
    }
    SetThroughput(state, width, height);
}
BENCHMARK(BM_Palletize200Colours);

void BM_PalletizeLoadedShadedBox(benchmark::State& state)
{
    constexpr int width = 800;
    constexpr int height = 600;
    const std::vector<uint32_t> pixels = MakeShadedBox(width, height);
    MemoryImage image(nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        image.SetBits(pixels.data(), width, height, false);
        state.ResumeTiming();
        benchmark::DoNotOptimize(image.Palletize());
        benchmark::DoNotOptimize(image.mHasAlpha);
    }
    SetThroughput(state, width, height);
}
BENCHMARK(BM_PalletizeLoadedShadedBox);

} // namespace

BENCHMARK_MAIN();
