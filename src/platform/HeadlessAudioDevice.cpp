/*
 * Takes the place of sound hardware by pulling samples from the callback into mSamples. RenderDue
 * turns elapsed clock time into a frame count and hands it to Render, which can also be called
 * directly. The callback runs only after Open has succeeded and the pause is lifted; until then
 * the same number of frames is rendered as zeros. Samples stay readable after Close, and the next
 * successful Open clears them.
 */
#include "platform/HeadlessAudioDevice.h"

#include "platform/Clock.h"

#include <algorithm>

namespace Lume::Platform {

bool HeadlessAudioDevice::Open(const AudioFormat& format, AudioCallback callback)
{
    Close();
    if (!callback || format.sampleRate <= 0 || format.channels <= 0) {
        mLastError = "unsupported audio format or no callback";
        return false;
    }
    mLastError.clear();
    mFormat = format;
    mCallback = std::move(callback);
    mOpen = true;
    mPaused = true;
    mSamples.clear();
    mLastDueTick = GetClock().Ticks();
    mDueRemainder = 0;
    return true;
}

void HeadlessAudioDevice::Close()
{
    mOpen = false;
    mCallback = nullptr;
}

void HeadlessAudioDevice::RenderDue()
{
    if (!mOpen)
        return;
    const uint32_t now = GetClock().Ticks();
    // Unsigned difference: correct across the 32-bit wrap of the ticks.
    const uint32_t elapsedMs = now - mLastDueTick;
    mLastDueTick = now;
    const uint64_t rate = uint64_t(mFormat.sampleRate);
    // Milliseconds times rate gives thousandths of a frame, and the remainder carries over so that
    // rounding does not add up: at 44100, 16 ms give 705 frames with 600 left, and the next 16 ms
    // give 706.
    const uint64_t thousandths = uint64_t(elapsedMs) * rate + mDueRemainder;
    mDueRemainder = thousandths % 1000;
    // A long stall (a debugger, a clock swapped under the device) would
    // otherwise render minutes of sound nobody keeps.
    const uint64_t frames = std::min<uint64_t>(thousandths / 1000, rate * 10);
    Render(int(frames));
}

void HeadlessAudioDevice::Render(int frames, int blockFrames)
{
    // A closed device keeps its last format, so the silence it renders has the same channel count
    // as before.
    const int channels = mOpen ? mFormat.channels : std::max(mFormat.channels, 1);
    blockFrames = std::max(blockFrames, 1);
    while (frames > 0) {
        const int block = std::min(frames, blockFrames);
        const size_t start = mSamples.size();
        mSamples.resize(start + size_t(block) * size_t(channels), 0);
        if (mOpen && !mPaused)
            mCallback(mSamples.data() + start, block);
        frames -= block;
    }
    const size_t keep = size_t(mMaxKeptFrames) * size_t(channels);
    if (mMaxKeptFrames > 0 && mSamples.size() > 2 * keep)
        mSamples.erase(mSamples.begin(), mSamples.end() - std::ptrdiff_t(keep));
}

const std::vector<int16_t>& HeadlessAudioDevice::Samples() const
{
    const size_t keep = size_t(mMaxKeptFrames) * size_t(std::max(mFormat.channels, 1));
    if (mMaxKeptFrames > 0 && mSamples.size() > keep)
        mSamples.erase(mSamples.begin(), mSamples.end() - std::ptrdiff_t(keep));
    return mSamples;
}

} // namespace Lume::Platform
