// One second of 32 effect voices through the mixer (22,050 and 44,100 Hz, 8-
// and 16-bit, mono and stereo, half pitched up three semitones, panned
// +-3000), beside a plain saturating sum of the same sources already at the
// output format, SDL's own per-voice mix and a memcpy of the output. The rate
// is seconds of audio per CPU second; 1 / rate is the share of one core.
#include "sound/Mixer.h"
#include "MixerBenchVoices.h"
#include "platform/HeadlessAudioDevice.h"
#include "sound/DSoundManager.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace Lume;

constexpr int kVoices = Mixer::kEffectVoices;
// One second of output. A frame holds one sample for each of two channels, which is why the
// buffers hold kFrames * 2 values. SetRate depends on each iteration producing exactly this much.
constexpr int kFrames = Mixer::kSampleRate;

// The same sources as 44,100 Hz stereo 16-bit, one second each.
std::vector<std::vector<int16_t>> ConvertedSources()
{
    // Conversion happens here, ahead of the timed loops, so the plain sum and the SDL mix pay
    // nothing for resampling or widening. Pitch and pan are not applied.
    std::vector<std::vector<int16_t>> sources;
    for (int voice = 0; voice < kVoices; ++voice) {
        const auto data = Bench::MakeVoiceSource(voice);
        std::vector<int16_t> stereo(size_t(kFrames) * 2);
        const int sourceFrames = data->FrameCount();
        for (int frame = 0; frame < kFrames; ++frame) {
            // Takes the nearest earlier source frame, without interpolation, and fits the whole
            // source into one second. With 22,050 source frames, output frames 10 and 11 both read
            // frame 5, and the last, 44,099, reads 22,049. The 64-bit product keeps longer sources
            // from overflowing.
            const int at = int(int64_t(frame) * sourceFrames / kFrames);
            for (int channel = 0; channel < 2; ++channel) {
                // A mono source gives index 0 for both channels, so its sample is copied left and
                // right; a stereo source keeps its own two.
                const int index = at * data->channels + std::min(channel, data->channels - 1);
                int16_t value;
                // Eight-bit samples are unsigned around 128, so 0 becomes -32768, 128 becomes 0
                // and 255 becomes 32512. Sixteen-bit samples are copied out of the byte buffer,
                // which avoids reading it through a pointer of another type.
                if (data->bitsPerSample == 8)
                    value = int16_t((int(data->bytes[size_t(index)]) - 128) * 256);
                else
                    std::memcpy(&value, data->bytes.data() + size_t(index) * 2, 2);
                stereo[size_t(frame) * 2 + size_t(channel)] = value;
            }
        }
        sources.push_back(std::move(stereo));
    }
    return sources;
}

void SetRate(benchmark::State& state)
{
    // Each iteration stands for one second of audio, so iterations per CPU second is the wanted
    // rate: 200 iterations in 0.5 seconds give 400, or 0.25% of a core.
    state.counters["audio_s/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void MixerVoices(benchmark::State& state)
{
    auto mixer = std::make_shared<Mixer>(std::make_unique<Platform::HeadlessAudioDevice>());
    mixer->Open();
    DSoundManager manager(mixer, false);
    // The returned voices are held until the function ends, so they are let go only after the last
    // mix.
    const auto instances = Bench::StartEffectVoices(manager);
    std::vector<int16_t> out(size_t(kFrames) * 2);
    for (auto _ : state) {
        mixer->Mix(out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetRate(state);
}

void PlainSaturatingSum(benchmark::State& state)
{
    const auto sources = ConvertedSources();
    std::vector<int16_t> out(size_t(kFrames) * 2);
    for (auto _ : state) {
        for (size_t i = 0; i < out.size(); ++i) {
            // The sum is clamped once, after all voices: 30000 + 10000 - 20000 gives 20000, where
            // clamping at each step would give 12767. An int has ample room, since 32 voices reach
            // at most 1,048,576 in size.
            int sum = 0;
            for (const auto& source : sources)
                sum += source[i];
            out[i] = int16_t(std::clamp(sum, -32768, 32767));
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetRate(state);
}

void SdlMixAudioFormat(benchmark::State& state)
{
    const auto sources = ConvertedSources();
    std::vector<int16_t> out(size_t(kFrames) * 2);
    const auto bytes = Uint32(out.size() * sizeof(int16_t));
    for (auto _ : state) {
        // SDL mixes into what the buffer already holds, so it must start silent or the previous
        // iteration would be added in. Unlike the plain sum, SDL clips after each voice.
        std::fill(out.begin(), out.end(), 0);
        for (const auto& source : sources)
            SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()),
                               reinterpret_cast<const Uint8*>(source.data()), AUDIO_S16SYS, bytes,
                               SDL_MIX_MAXVOLUME);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetRate(state);
}

// The floor for the other runs: it only moves one second of output, with no mixing.
void MemcpyOutput(benchmark::State& state)
{
    const std::vector<int16_t> source(size_t(kFrames) * 2, 1);
    std::vector<int16_t> out(source.size());
    for (auto _ : state) {
        std::memcpy(out.data(), source.data(), source.size() * sizeof(int16_t));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetRate(state);
}

} // namespace

BENCHMARK(MixerVoices)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainSaturatingSum)->Unit(benchmark::kMillisecond);
BENCHMARK(SdlMixAudioFormat)->Unit(benchmark::kMillisecond);
BENCHMARK(MemcpyOutput)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
