// What the rasterizer benchmarks draw: destinations of the four formats, procedural textures and
// quads scaled and rotated about the destination's centre, shared by our fills and the baselines.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "graphics/MemoryImage.h"
#include "raster/FillTypes.h"
#include "raster/TriangleStrip.h"

namespace RasterBench {

constexpr int kFormats[] = {Lume::kPixelFormat8888, Lume::kPixelFormat888, Lume::kPixelFormat565,
                            Lume::kPixelFormat555};

inline std::string FormatName(int format)
{
    switch (format) {
    case Lume::kPixelFormat888:
        return "888";
    case Lume::kPixelFormat565:
        return "565";
    case Lume::kPixelFormat555:
        return "555";
    default:
        return "8888";
    }
}

inline int BytesPerPixel(int format)
{
    return format == Lume::kPixelFormat565 || format == Lume::kPixelFormat555 ? 2 : 4;
}

struct Target {
    int format, width, height, pitch;
    std::vector<uint8_t> bytes;
    Target(int format, int width, int height)
        : format(format), width(width), height(height), pitch(width * BytesPerPixel(format)),
          bytes(size_t(pitch) * size_t(height), 0x40)
    {
    }
    void* Pixels() { return bytes.data(); }
};

// An opaque checkerboard of colour ramps, or the same with a soft-edged disc of alpha.
inline std::unique_ptr<Lume::MemoryImage> MakeTexture(int size, bool softAlpha)
{
    auto image = std::make_unique<Lume::MemoryImage>(nullptr);
    image->Create(size, size);
    uint32_t* bits = image->GetBits();
    const float centre = (size - 1) / 2.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool dark = ((x * 8 / size) + (y * 8 / size)) % 2 == 0;
            uint32_t rgb =
                uint32_t(x * 255 / size) << 16 | uint32_t(y * 255 / size) << 8 | (dark ? 0x40u : 0xC0u);
            uint32_t alpha = 255;
            if (softAlpha) {
                const float distance = std::hypot(x - centre, y - centre) / (size / 2.0f);
                alpha = distance >= 1.0f ? 0u : uint32_t(255.0f * std::min(1.0f, (1.0f - distance) * 3.0f));
            }
            bits[y * size + x] = alpha << 24 | rgb;
        }
    }
    image->BitsChanged();
    image->CommitBits();
    return image;
}

// A width x height quad centred on (cx, cy), turned by `degrees`, as the four-vertex strip
// top-left, top-right, bottom-left, bottom-right, each corner of the given colour.
inline std::vector<Lume::StripVertex> MakeQuad(float cx, float cy, float width, float height, float degrees,
                                               uint32_t color = 0xFFFFFFFF)
{
    const float turn = degrees * 3.14159265f / 180.0f;
    const float c = std::cos(turn), s = std::sin(turn);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    std::vector<Lume::StripVertex> quad;
    for (const auto& corner : corners) {
        const float x = corner[0] * width / 2, y = corner[1] * height / 2;
        quad.push_back(
            {cx + x * c - y * s, cy + x * s + y * c, (corner[0] + 1) / 2, (corner[1] + 1) / 2, color});
    }
    return quad;
}

// The quad of the fill benchmarks: the 256x256 texture scaled by 2 in the middle of the target.
constexpr int kTextureSize = 256;
constexpr float kScale = 2.0f;
inline std::vector<Lume::StripVertex> MakeScaledQuad(const Target& target, float degrees,
                                                     uint32_t color = 0xFFFFFFFF)
{
    return MakeQuad(target.width / 2.0f, target.height / 2.0f, kTextureSize * kScale, kTextureSize * kScale,
                    degrees, color);
}

// Reports covered pixels per second in millions.
inline void SetCoveredRate(benchmark::State& state, int64_t covered)
{
    state.counters["Mpix/s"] =
        benchmark::Counter(double(covered) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// The pixels a strip covers in a destination, counted by drawing it untextured.
inline int64_t CoveredPixels(const std::vector<Lume::StripVertex>& strip, int width, int height)
{
    Target probe(Lume::kPixelFormat8888, width, height);
    std::fill(probe.bytes.begin(), probe.bytes.end(), 0);
    std::vector<Lume::StripVertex> opaque = strip;
    for (auto& v : opaque)
        v.color = 0xFFFFFFFF;
    const Lume::TRect<int> clip{0, 0, width, height};
    const Lume::Color white = Lume::Color::White;
    Lume::SoftwareDrawTriangleStrip(opaque.data(), int(opaque.size()), nullptr, &white, 0, &clip,
                                    probe.Pixels(), probe.pitch, probe.format, false, true);
    int64_t covered = 0;
    const auto* pixels = reinterpret_cast<const uint32_t*>(probe.bytes.data());
    for (int i = 0; i < width * height; ++i)
        covered += pixels[i] != 0;
    return covered;
}

} // namespace RasterBench
