/*
 * Sends shared image requests to mSharedImages and file loads to ReadImageFile. Calls that depend
 * on a display go to the display base class only while mDisplay is set.
 */
#include "resources/StandaloneResourceHost.h"

#include "graphics/MemoryImage.h"
#include "resources/ImageFileReading.h"

namespace Lume {

StandaloneResourceHost::StandaloneResourceHost() : mSharedImages(*this) {}

StandaloneResourceHost::StandaloneResourceHost(int width, int height)
    : StandaloneDisplayHost(width, height), mSharedImages(*this)
{
}

StandaloneResourceHost::~StandaloneResourceHost() = default;

CriticalSection& StandaloneResourceHost::GetDisplayCritSect()
{
    // mDisplay is tested on each call, so fetch the lock afresh after a display is attached: a
    // reference kept from before still names mOwnCritSect.
    return mDisplay ? StandaloneDisplayHost::GetDisplayCritSect() : mOwnCritSect;
}

MemoryImage* StandaloneResourceHost::CreateEmptySurfaceImage()
{
    return mDisplay ? StandaloneDisplayHost::CreateEmptySurfaceImage() : new MemoryImage(this);
}

ImageRef StandaloneResourceHost::GetSharedImage(const std::string& path, const std::string& variant, bool* created,
                                                uint32_t alphaOnlyColor)
{
    return mSharedImages.GetSharedImage(path, variant, created, alphaOnlyColor);
}

MemoryImage* StandaloneResourceHost::LoadImageFile(const std::string& path, bool commitBits,
                                                   uint32_t alphaOnlyColor)
{
    return ReadImageFile(this, path, commitBits, alphaOnlyColor);
}

} // namespace Lume
