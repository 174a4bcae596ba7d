// A copy of one whole 1024 x 768 frame of 32-bit pixels (3 MB): the yardstick
// the drawing benchmarks are read against, registered by each that wants it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

inline void BM_MemcpyOfTheFrame(benchmark::State& state)
{
    constexpr std::size_t kPixels = std::size_t(1024) * 768;
    std::vector<uint32_t> source(kPixels, 0xFF60A060u);
    std::vector<uint32_t> target(kPixels);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), kPixels * sizeof(uint32_t));
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(target[kPixels / 2]);
}
