// Pictures, images and SDL2 surfaces shared by the software-drawing benchmarks,
// so that each compares our drawing with SDL2's on exactly the same pixels.
#pragma once

#include "graphics/MemoryImage.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace BenchScene {

// An opaque grey ramp running down and to the right.
inline std::vector<uint32_t> MakeBackground(int width, int height)
{
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[size_t(y) * size_t(width) + size_t(x)] = 0xFF000000u | uint32_t(x * 3 + y * 5) * 0x010101u;
    return pixels;
}

// Clear corners, a soft rim and an opaque middle, as particle and glow sprites are.
inline std::vector<uint32_t> MakeGlowSprite(int size, uint32_t rgb)
{
    std::vector<uint32_t> pixels(size_t(size) * size_t(size));
    const double radius = size / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x + 0.5 - radius, y + 0.5 - radius) / radius;
            const uint32_t alpha = d < 0.5 ? 255u : d < 1 ? uint32_t(255 * (1 - d) * 2) : 0u;
            pixels[size_t(y) * size_t(size) + size_t(x)] = alpha << 24 | rgb;
        }
    return pixels;
}

inline std::unique_ptr<Lume::MemoryImage> MakeImage(const std::vector<uint32_t>& pixels, int width, int height)
{
    auto image = std::make_unique<Lume::MemoryImage>(nullptr);
    image->SetBits(pixels.data(), width, height, true);
    return image;
}

inline void SetPixelRate(benchmark::State& state, int64_t pixelsPerIteration)
{
    state.counters["Mpix"] = benchmark::Counter(double(pixelsPerIteration) * double(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
}

struct SdlSurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SdlSurface = std::unique_ptr<SDL_Surface, SdlSurfaceDeleter>;

// A surface over the given pixels, which must outlive it.
inline SdlSurface MakeSurface(std::vector<uint32_t>& pixels, int width, int height)
{
    return SdlSurface(SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4,
                                                         SDL_PIXELFORMAT_ARGB8888));
}

} // namespace BenchScene
