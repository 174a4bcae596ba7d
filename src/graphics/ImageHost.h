// What images need of the application: the registry of live memory images,
// the display's pixel format and lock, the 3-D side and the image loader.
// The application object derives from it, so graphics never links the application.
#pragma once

#include "platform/Threads.h"

#include <cstdint>
#include <set>
#include <string>

namespace Lume {

class Image;
class MemoryImage;
class NativeDisplay;

class ImageHost {
public:
    ImageHost() = default;
    ImageHost(const ImageHost&) = delete;
    ImageHost& operator=(const ImageHost&) = delete;
    virtual ~ImageHost() = default;

    // Every memory image registers for its whole life; both take the display's lock
    // because images are made and destroyed on the loading thread too.
    virtual void AddMemoryImage(MemoryImage* image);
    // Also has the 3-D side forget the image's textures.
    virtual void RemoveMemoryImage(MemoryImage* image);
    virtual void Remove3DData(MemoryImage* image);

    virtual bool Is3DAccelerated() const;
    virtual const NativeDisplay& GetNativeDisplay() const = 0;
    // Reads the image's texture back into its width x height pixels; false when it can't.
    virtual bool ReadTextureBits(MemoryImage* image, uint32_t* bits);
    virtual CriticalSection& GetDisplayCritSect() = 0;
    // Whether one of the application's image resources holds the image; only
    // those may become the software cursor.
    virtual bool IsResourceImage(const Image* image) const
    {
        (void)image;
        return false;
    }

    // Makes the image behind a new shared-image entry: a name starting with '!'
    // is an empty surface image, anything else a file loaded without committing its bits.
    // An image that exists only as an alpha file takes alphaOnlyColor (0xRRGGBB).
    // Null when the file can't be loaded.
    Image* MakeSharedImage(const std::string& fileName, uint32_t alphaOnlyColor = 0x00FFFFFF);
    virtual MemoryImage* CreateEmptySurfaceImage() = 0;
    virtual MemoryImage* LoadImageFile(const std::string& path, bool commitBits,
                                       uint32_t alphaOnlyColor = 0x00FFFFFF) = 0;

    // Guarded by the display's lock.
    std::set<MemoryImage*> mImageSet;
};

// The host that new images register with by default; null for tools and host-less
// tests, whose images stay unregistered, without 3-D and in the 8888 format.
ImageHost* GetImageHost();
void SetImageHost(ImageHost* host);

} // namespace Lume
