// An audio device without sound hardware: the stream is pulled on demand and
// what the callback produced is kept for tests to read.
#pragma once

#include "platform/AudioDevice.h"

#include <vector>

namespace Lume::Platform {

class HeadlessAudioDevice final : public AudioDevice {
public:
    bool Open(const AudioFormat& format, AudioCallback callback) override;
    void Close() override;
    void SetPaused(bool paused) override { mPaused = paused; }
    bool IsOpen() const override { return mOpen; }
    AudioFormat Format() const override { return mFormat; }

    // Pulls frames from the callback as the hardware would, in blocks of at
    // most blockFrames; while paused or closed the device plays silence.
    void Render(int frames, int blockFrames = 1024);
    // Every interleaved sample rendered since opening or the last clear.
    const std::vector<int16_t>& Samples() const { return mSamples; }
    void ClearSamples() { mSamples.clear(); }
    bool Paused() const { return mPaused; }

private:
    AudioFormat mFormat;
    AudioCallback mCallback;
    std::vector<int16_t> mSamples;
    bool mOpen = false;
    bool mPaused = true;
};

} // namespace Lume::Platform
