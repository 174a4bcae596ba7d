// An audio device without sound hardware: the stream is pulled on demand and
// what the callback produced is kept for tests to read.
#pragma once

#include "platform/AudioDevice.h"

#include <cstdint>
#include <vector>

namespace Lume::Platform {

class HeadlessAudioDevice final : public AudioDevice {
public:
    // Keeps the last maxKeptFrames frames rendered; 0 keeps them all.
    explicit HeadlessAudioDevice(int maxKeptFrames = 0) : mMaxKeptFrames(maxKeptFrames) {}

    bool Open(const AudioFormat& format, AudioCallback callback) override;
    void Close() override;
    void SetPaused(bool paused) override { mPaused = paused; }
    bool IsOpen() const override { return mOpen; }
    AudioFormat Format() const override { return mFormat; }
    std::string LastError() const override { return mLastError; }
    // Renders the frames due by the platform clock, at most ten seconds at once.
    void RenderDue() override;

    // Pulls frames from the callback as the hardware would, in blocks of at
    // most blockFrames; while paused or closed the device plays silence.
    void Render(int frames, int blockFrames = 1024);
    // The interleaved samples rendered since opening or the last clear (only
    // the newest ones when a cap on kept frames was given).
    const std::vector<int16_t>& Samples() const;
    void ClearSamples() { mSamples.clear(); }
    bool Paused() const { return mPaused; }

private:
    AudioFormat mFormat;
    AudioCallback mCallback;
    // Past the cap the oldest samples are cut off in batches, and for good
    // when somebody looks, so a long run does not move ten seconds per block.
    mutable std::vector<int16_t> mSamples;
    std::string mLastError;
    int mMaxKeptFrames;
    bool mOpen = false;
    bool mPaused = true;
    // Clock reading of the last RenderDue (or of the opening), and the
    // thousandths of a frame due but not yet rendered.
    uint32_t mLastDueTick = 0;
    uint64_t mDueRemainder = 0;
};

} // namespace Lume::Platform
