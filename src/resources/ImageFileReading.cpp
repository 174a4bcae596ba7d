/*
 * Decodes an image file into a temporary, then passes its pixels to a newly allocated MemoryImage,
 * returned as a raw pointer.
 */
#include "resources/ImageFileReading.h"

#include "common/PathUtils.h"
#include "graphics/MemoryImage.h"
#include "resources/ImageLib.h"

#include <memory>

namespace Lume {

MemoryImage* ReadImageFile(ImageHost* host, const std::string& path, bool commitBits, uint32_t alphaOnlyColor)
{
    std::unique_ptr<ImageLib::Image> loaded(ImageLib::GetImage(path, true, alphaOnlyColor));
    if (!loaded)
        loaded.reset(ImageLib::GetImage(SkipParentDirPrefix(path.c_str()), true, alphaOnlyColor));
    if (!loaded)
        return nullptr;
    auto* image = new MemoryImage(host);
    // Keeps the path as requested, even when the shortened one supplied the pixels.
    image->mFilePath = path;
    image->SetBits(loaded->GetBits(), loaded->GetWidth(), loaded->GetHeight(), commitBits);
    return image;
}

} // namespace Lume
