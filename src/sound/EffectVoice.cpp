/*
 * Resamples one sound into the mixer's float buffer. The instance sets step, gains and play state;
 * MixInto picks a loop for the sample format, which interpolates, adds to the mix and advances the
 * position. While frames are mixed the position stays below the frame count, by wrapping or by
 * halting at the end. No method locks, so callers must hold the mixer's lock.
 */
#include "sound/EffectVoice.h"

#include <cmath>
#include <cstring>

namespace Lume {

namespace {

template <int Bits> float SampleAt(const uint8_t* bytes, int index)
{
    if constexpr (Bits == 8) {
        // Unsigned 8-bit samples centre on 128 and are scaled to the 16-bit range: 0 becomes
        // -32768 and 255 becomes 32512.
        return float((int(bytes[index]) - 128) * 256);
    } else {
        int16_t value;
        // Copied because the byte buffer need not be aligned for int16_t.
        std::memcpy(&value, bytes + size_t(index) * 2, sizeof value);
        return float(value);
    }
}

} // namespace

// The samples must not be null. The later initialisers read mSamples, which works because it is
// declared before them.
EffectVoice::EffectVoice(std::shared_ptr<const SampleData> samples)
    : mSamples(std::move(samples)), mFrameCount(mSamples->FrameCount()),
      mStep(double(mSamples->sampleRate) / double(Mixer::kSampleRate))
{
}

void EffectVoice::Start(bool looping)
{
    mPlaying = true;
    mLooping = looping;
}

void EffectVoice::Halt(bool rewind)
{
    mPlaying = false;
    if (rewind)
        mPosition = 0.0;
}

void EffectVoice::SetFrequency(uint32_t frequency)
{
    // A frequency of 22050 gives step 0.5, so each source frame spans two output frames.
    mStep = double(frequency) / double(Mixer::kSampleRate);
}

void EffectVoice::SetLevel(int attenuation, int pan)
{
    mGains = ChannelGains(attenuation, pan);
}

void EffectVoice::MixInto(float* mix, int frames)
{
    if (!mPlaying)
        return;
    // Without this an empty sound would be read at frame 0.
    if (mFrameCount == 0) {
        Halt(true);
        return;
    }
    // Depths other than 8 are read as 16-bit, and channel counts other than 1 as stereo.
    const int bits = mSamples->bitsPerSample;
    const int channels = mSamples->channels;
    if (bits == 8)
        channels == 1 ? MixFrames<8, 1>(mix, frames) : MixFrames<8, 2>(mix, frames);
    else
        channels == 1 ? MixFrames<16, 1>(mix, frames) : MixFrames<16, 2>(mix, frames);
}

// Linear interpolation between frame floor(position) and the next one, which
// past the end is frame 0 of a looping sound and silence otherwise.
template <int Bits, int Channels> void EffectVoice::MixFrames(float* mix, int frames)
{
    const uint8_t* bytes = mSamples->bytes.data();
    const int last = mFrameCount - 1;
    for (int i = 0; i < frames; ++i) {
        const int frame = int(mPosition);
        const float fraction = float(mPosition - double(frame));
        const bool hasNext = frame < last || mLooping;
        const int next = frame < last ? frame + 1 : 0;
        float left = SampleAt<Bits>(bytes, frame * Channels);
        const float nextLeft = hasNext ? SampleAt<Bits>(bytes, next * Channels) : 0.0f;
        // Between samples 100 and 200 at fraction 0.25 the result is 125.
        left += (nextLeft - left) * fraction;
        float right = left;
        if constexpr (Channels == 2) {
            right = SampleAt<Bits>(bytes, frame * 2 + 1);
            const float nextRight = hasNext ? SampleAt<Bits>(bytes, next * 2 + 1) : 0.0f;
            right += (nextRight - right) * fraction;
        }
        mix[2 * i] += left * mGains.left;
        mix[2 * i + 1] += right * mGains.right;

        mPosition += mStep;
        if (mPosition >= double(mFrameCount)) {
            if (!mLooping) {
                Halt(true);
                return;
            }
            // The remainder also covers a step longer than the sound: with one frame, position
            // 2.75 wraps to 0.75, where a single subtraction would leave 1.75.
            mPosition = std::fmod(mPosition, double(mFrameCount));
        }
    }
}

} // namespace Lume
