// The mixer's view of one sound instance: a position in the shared samples,
// a step per output frame and the two channel gains. Read by the mix and
// changed by the instance, both under the mixer's lock.
#pragma once

#include "sound/Mixer.h"
#include "sound/SampleData.h"

#include <memory>

namespace Lume {

class EffectVoice final : public VoiceSource {
public:
    explicit EffectVoice(std::shared_ptr<const SampleData> samples);

    void MixInto(float* mix, int frames) override;

    void Start(bool looping);
    // Keeps the position when rewind is false (a pause).
    void Halt(bool rewind);
    bool Playing() const { return mPlaying; }
    bool Looping() const { return mLooping; }
    double Position() const { return mPosition; }
    void SetFrequency(uint32_t frequency);
    void SetLevel(int attenuation, int pan);

private:
    template <int Bits, int Channels> void MixFrames(float* mix, int frames);

    std::shared_ptr<const SampleData> mSamples;
    int mFrameCount;
    // In source frames.
    double mPosition = 0.0;
    double mStep;
    StereoGains mGains{1.0f, 1.0f};
    bool mPlaying = false;
    bool mLooping = false;
};

} // namespace Lume
