/*
 * Keeps the set of live memory images under the display's lock, gives defaults for a host without
 * a 3-D side, and holds the current host in an atomic pointer, so one thread can read it while
 * another sets it.
 */
#include "graphics/ImageHost.h"

#include "graphics/MemoryImage.h"

#include <atomic>

namespace Lume {

namespace {

std::atomic<ImageHost*> sImageHost{nullptr};

} // namespace

void ImageHost::AddMemoryImage(MemoryImage* image)
{
    ScopedLock lock(GetDisplayCritSect());
    mImageSet.insert(image);
}

void ImageHost::RemoveMemoryImage(MemoryImage* image)
{
    {
        ScopedLock lock(GetDisplayCritSect());
        mImageSet.erase(image);
    }
    // Runs after the inner scope has released the lock taken above, so an override isn't called
    // under it.
    Remove3DData(image);
}

void ImageHost::Remove3DData(MemoryImage*) {}

bool ImageHost::Is3DAccelerated() const
{
    return false;
}

bool ImageHost::ReadTextureBits(MemoryImage*, uint32_t*)
{
    return false;
}

Image* ImageHost::MakeSharedImage(const std::string& fileName, uint32_t alphaOnlyColor)
{
    if (!fileName.empty() && fileName[0] == '!')
        return CreateEmptySurfaceImage();
    return LoadImageFile(fileName, false, alphaOnlyColor);
}

ImageHost* GetImageHost()
{
    return sImageHost.load();
}

void SetImageHost(ImageHost* host)
{
    sImageHost.store(host);
}

} // namespace Lume
