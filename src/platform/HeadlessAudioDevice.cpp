#include "platform/HeadlessAudioDevice.h"

#include <algorithm>

namespace Lume::Platform {

bool HeadlessAudioDevice::Open(const AudioFormat& format, AudioCallback callback)
{
    Close();
    if (!callback || format.sampleRate <= 0 || format.channels <= 0)
        return false;
    mFormat = format;
    mCallback = std::move(callback);
    mOpen = true;
    mPaused = true;
    mSamples.clear();
    return true;
}

void HeadlessAudioDevice::Close()
{
    mOpen = false;
    mCallback = nullptr;
}

void HeadlessAudioDevice::Render(int frames, int blockFrames)
{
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
}

} // namespace Lume::Platform
