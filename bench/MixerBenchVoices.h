// The 32 effect voices the mixer benchmarks play: 22,050 and 44,100 Hz, 8- and
// 16-bit, mono and stereo, one second each, half of them pitched up three
// semitones, panned +-3000, all looping.
#pragma once

#include "sound/DSoundManager.h"
#include "sound/Mixer.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace Lume::Bench {

inline std::shared_ptr<const SampleData> MakeVoiceSource(int voice)
{
    auto data = std::make_shared<SampleData>();
    data->sampleRate = voice % 2 ? 44100 : 22050;
    data->bitsPerSample = (voice / 2) % 2 ? 16 : 8;
    data->channels = (voice / 4) % 2 + 1;
    const int frames = data->sampleRate;
    const int samples = frames * data->channels;
    data->bytes.resize(size_t(samples) * size_t(data->bitsPerSample / 8));
    for (int i = 0; i < samples; ++i) {
        const double wave = std::sin(double(i) * (0.01 + 0.001 * voice));
        if (data->bitsPerSample == 8) {
            data->bytes[size_t(i)] = uint8_t(128 + std::lrint(100 * wave));
        } else {
            const auto value = int16_t(std::lrint(20000 * wave));
            std::memcpy(data->bytes.data() + size_t(i) * 2, &value, 2);
        }
    }
    return data;
}

// Starts every effect voice on the manager; the instances keep them playing.
inline std::vector<std::shared_ptr<SoundInstance>> StartEffectVoices(DSoundManager& manager)
{
    std::vector<std::shared_ptr<SoundInstance>> instances;
    for (int voice = 0; voice < Mixer::kEffectVoices; ++voice) {
        manager.SetSampleData(unsigned(voice), MakeVoiceSource(voice));
        auto instance = manager.CreateInstance(unsigned(voice));
        instance->SetPan(voice % 2 ? 3000 : -3000);
        if ((voice / 8) % 2)
            instance->ShiftPitch(3);
        instance->Play(true, false);
        instances.push_back(std::move(instance));
    }
    return instances;
}

} // namespace Lume::Bench
