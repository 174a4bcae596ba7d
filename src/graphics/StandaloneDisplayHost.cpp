#include "graphics/StandaloneDisplayHost.h"

#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"

namespace Lume {

const NativeDisplay& StandaloneDisplayHost::GetNativeDisplay() const
{
    if (mDisplay)
        return *mDisplay;
    static const NativeDisplay fallback = [] {
        NativeDisplay format;
        format.SetPixelFormat(32, 0x00FF0000, 0x0000FF00, 0x000000FF);
        return format;
    }();
    return fallback;
}

CriticalSection& StandaloneDisplayHost::GetDisplayCritSect()
{
    return mDisplay->mCritSect;
}

MemoryImage* StandaloneDisplayHost::CreateEmptySurfaceImage()
{
    return new DDImage(mDisplay);
}

} // namespace Lume
