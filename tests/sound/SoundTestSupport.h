// Sounds made in memory and a manager on a headless mixer, with the mix read
// back frame by frame.
#pragma once

#include "platform/Clock.h"
#include "platform/HeadlessAudioDevice.h"
#include "sound/DSoundManager.h"
#include "sound/Mixer.h"
#include "sound/SampleData.h"

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace Lume::Testing {

// The values are samples, not frames: stereo data is interleaved left, right, so four values make
// two frames. The bytes are copied in the machine's own order.
inline std::shared_ptr<const SampleData> Pcm16(const std::vector<int16_t>& values, int channels = 1,
                                               int sampleRate = 44100)
{
    auto data = std::make_shared<SampleData>();
    data->bitsPerSample = 16;
    data->channels = channels;
    data->sampleRate = sampleRate;
    data->bytes.resize(values.size() * 2);
    std::memcpy(data->bytes.data(), values.data(), data->bytes.size());
    return data;
}

inline std::shared_ptr<const SampleData> Pcm8(const std::vector<uint8_t>& values, int sampleRate = 44100)
{
    auto data = std::make_shared<SampleData>();
    data->bitsPerSample = 8;
    data->channels = 1;
    data->sampleRate = sampleRate;
    data->bytes = values;
    return data;
}

// The default of 4410 frames lasts a tenth of a second at 44,100 Hz.
inline std::shared_ptr<const SampleData> Constant16(int16_t value, int frames = 4410)
{
    return Pcm16(std::vector<int16_t>(size_t(frames), value));
}

// 0, 1, 2, ... as mono 16-bit at 44,100 Hz: every output frame names its source frame.
inline std::shared_ptr<const SampleData> Ramp16(int frames)
{
    std::vector<int16_t> values(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        values[size_t(i)] = int16_t(i);
    return Pcm16(values);
}

using Frame = std::pair<int, int>;

// Member order matters here: mClock comes before the scope built from it, and mMixer before the
// mDevice reference taken out of it. The downcast holds because the constructor itself hands the
// mixer a HeadlessAudioDevice.
class MixerFixture {
public:
    MixerFixture()
        : mClockScope(mClock),
          mMixer(std::make_shared<Mixer>(std::make_unique<Platform::HeadlessAudioDevice>())),
          mDevice(static_cast<Platform::HeadlessAudioDevice&>(mMixer->Device()))
    {
        mMixer->Open();
    }

    // The next frames of the mix as (left, right).
    std::vector<Frame> Render(int frames)
    {
        // Clearing drops only the recorded samples; playback goes on where the last call ended, so
        // consecutive calls return consecutive frames.
        mDevice.ClearSamples();
        mDevice.Render(frames, 7);
        std::vector<Frame> result;
        const auto& samples = mDevice.Samples();
        // Samples arrive interleaved, so they are taken in pairs; the i + 1 bound also keeps an
        // empty buffer from being read.
        for (size_t i = 0; i + 1 < samples.size(); i += 2)
            result.emplace_back(samples[i], samples[i + 1]);
        return result;
    }
    // Advances playback by one frame, so two calls in a row see different positions.
    Frame RenderOne() { return Render(1).front(); }

    Platform::FakeClock mClock{1000};
    Platform::ScopedClock mClockScope;
    std::shared_ptr<Mixer> mMixer;
    Platform::HeadlessAudioDevice& mDevice;
};

} // namespace Lume::Testing
