#include "graphics/ImageAnimInfo.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <numeric>

namespace Lume {

void ImageAnimInfo::Compute(int numCels, int beginDelay, int endDelay, int pongDelay)
{
    mNumCels = numCels > 0 ? numCels : 1;
    if (mFrameDelay <= 0)
        mFrameDelay = 1;

    if (mAnimType == AnimType_PingPong && mNumCels > 1) {
        mFrameMap.clear();
        for (int cel = 0; cel < mNumCels; ++cel)
            mFrameMap.push_back(cel);
        for (int cel = mNumCels - 2; cel >= 1; --cel)
            mFrameMap.push_back(cel);
    }
    const int farEnd = mNumCels - 1;
    if (!mFrameMap.empty())
        mNumCels = int(mFrameMap.size());

    if (beginDelay > 0)
        SetPerFrameDelay(0, beginDelay);
    if (endDelay > 0)
        SetPerFrameDelay(mNumCels - 1, endDelay);
    if (pongDelay > 0 && mAnimType == AnimType_PingPong)
        SetPerFrameDelay(farEnd, pongDelay);

    int64_t total = 0;
    if (!mPerFrameDelay.empty()) {
        mPerFrameDelay.resize(size_t(mNumCels), 0);
        for (int& delay : mPerFrameDelay)
            if (delay <= 0)
                delay = mFrameDelay;
        total = std::accumulate(mPerFrameDelay.begin(), mPerFrameDelay.end(), int64_t{0});
    } else {
        total = int64_t(mNumCels) * mFrameDelay;
    }
    // Delays read from a file can sum past the range of a time in milliseconds:
    // the cycle then stops at the longest time there is.
    mTotalAnimTime = int(std::min<int64_t>(total, INT_MAX));

    if (!mFrameMap.empty())
        mFrameMap.resize(size_t(mNumCels), 0);
}

void ImageAnimInfo::SetPerFrameDelay(int step, int delay)
{
    if (int(mPerFrameDelay.size()) < step + 1)
        mPerFrameDelay.resize(size_t(step) + 1, 0);
    mPerFrameDelay[size_t(step)] = delay;
}

int ImageAnimInfo::GetCel(int time) const
{
    int step = 0;
    if (mAnimType == AnimType_Once && time >= mTotalAnimTime) {
        if (!mFrameMap.empty())
            return mFrameMap.back();
        return mNumCels - 1;
    }
    // Without Compute there is no cycle to take the time modulo; show the first step.
    if (mTotalAnimTime > 0) {
        // A time before the start would give a negative step and index the frame
        // map before its first entry; it counts back from the cycle's end instead.
        int cycleTime = time % mTotalAnimTime;
        if (cycleTime < 0)
            cycleTime += mTotalAnimTime;
        if (!mPerFrameDelay.empty())
            step = GetPerFrameCel(cycleTime);
        else
            step = (cycleTime / mFrameDelay) % mNumCels;
    }
    if (!mFrameMap.empty())
        return mFrameMap[size_t(step)];
    return step;
}

int ImageAnimInfo::GetPerFrameCel(int time) const
{
    for (int step = 0; step < mNumCels && step < int(mPerFrameDelay.size()); ++step) {
        time -= mPerFrameDelay[size_t(step)];
        if (time < 0)
            return step;
    }
    return mNumCels - 1;
}

} // namespace Lume
