// One second of music through the mixer in 10 ms updates: the two sample Ogg
// songs of Game.pak, read from the mounted archive, crossfading over the whole
// second (one fades out as the other fades in, then they swap), on top of the
// mixer benchmark's 32 effect voices; beside those voices alone, mixed the same
// way. The rate is seconds of audio per CPU second; 1 / rate is the share of
// one core.
#include "MixerBenchVoices.h"

#include "platform/Folders.h"
#include "platform/HeadlessAudioDevice.h"
#include "resources/PakInterface.h"
#include "sound/AudiereMusicInterface.h"
#include "sound/DSoundManager.h"
#include "sound/Mixer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Lume;

constexpr int kUpdates = 100;
constexpr int kUpdateFrames = Mixer::kSampleRate / kUpdates;
constexpr double kFadeStep = 1.0 / kUpdates;

void SetRate(benchmark::State& state)
{
    state.counters["audio_s/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

struct MixRun {
    std::shared_ptr<Mixer> mixer = std::make_shared<Mixer>(std::make_unique<Platform::HeadlessAudioDevice>());
    std::unique_ptr<DSoundManager> manager;
    std::vector<std::shared_ptr<SoundInstance>> voices;
    std::vector<int16_t> out = std::vector<int16_t>(size_t(kUpdateFrames) * 2);

    MixRun()
    {
        mixer->Open();
        manager = std::make_unique<DSoundManager>(mixer, false);
        voices = Bench::StartEffectVoices(*manager);
    }
};

void EffectVoicesAlone(benchmark::State& state)
{
    MixRun run;
    for (auto _ : state) {
        for (int update = 0; update < kUpdates; ++update) {
            run.manager->Update();
            run.mixer->Mix(run.out.data(), kUpdateFrames);
            benchmark::DoNotOptimize(run.out.data());
        }
        benchmark::ClobberMemory();
    }
    SetRate(state);
}

void CrossfadingSongsAndEffectVoices(benchmark::State& state)
{
    const std::string previousFolder = Platform::CurrentFolder();
    if (!Platform::ChangeFolder(LUME_SAMPLE_DATA_DIR)) {
        state.SkipWithError("no sample data folder");
        return;
    }
    {
        PakInterface archives;
        archives.AddPakFile("2dGame\\data\\Game.pak", "..\\2DGAME\\DATA\\GAME\\");
        MixRun run;
        AudiereMusicInterface player(run.mixer);
        if (!player.LoadSong(1, "..\\2dGame\\data\\Game\\music\\theme_a.ogg") ||
            !player.LoadSong(2, "..\\2dGame\\data\\Game\\music\\theme_b.ogg")) {
            state.SkipWithError("the sample songs do not load");
        } else {
            int rising = 1;
            int falling = 2;
            player.PlaySong(rising, 0, false);
            for (auto _ : state) {
                std::swap(rising, falling);
                player.FadeOutSong(falling, true, kFadeStep);
                player.FadeInSong(rising, -1, kFadeStep, false);
                for (int update = 0; update < kUpdates; ++update) {
                    player.Update();
                    run.manager->Update();
                    run.mixer->Mix(run.out.data(), kUpdateFrames);
                    benchmark::DoNotOptimize(run.out.data());
                }
                benchmark::ClobberMemory();
            }
            SetRate(state);
        }
    }
    Platform::ChangeFolder(previousFolder);
}

} // namespace

BENCHMARK(EffectVoicesAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(CrossfadingSongsAndEffectVoices)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
