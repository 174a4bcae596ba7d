/*
 * Each method tests mDisplay on every call and answers from it when set, else gives the host's own
 * format, lock or memory image.
 */
#include "graphics/StandaloneDisplayHost.h"

#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/MemoryImage.h"

namespace Lume {

const NativeDisplay& StandaloneDisplayHost::GetNativeDisplay() const
{
    if (mDisplay)
        return *mDisplay;
    // Static, so the returned reference outlives the call; all hosts share it.
    static const NativeDisplay fallback = [] {
        NativeDisplay format;
        format.SetPixelFormat(32, 0x00FF0000, 0x0000FF00, 0x000000FF);
        return format;
    }();
    return fallback;
}

CriticalSection& StandaloneDisplayHost::GetDisplayCritSect()
{
    return mDisplay ? mDisplay->mCritSect : mStandaloneCritSect;
}

MemoryImage* StandaloneDisplayHost::CreateEmptySurfaceImage()
{
    if (mDisplay)
        return new DDImage(mDisplay);
    return new MemoryImage(this);
}

} // namespace Lume
