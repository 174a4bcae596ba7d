// Small memory images for pixel-exact drawing tests: made from a list of
// pixels, and read back as one.
#pragma once

#include "graphics/MemoryImage.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Lume::TestSupport {

using Pixels = std::vector<uint32_t>;

// Rows of the given width (one row when 0), the alpha flags worked out from the pixels.
inline std::unique_ptr<MemoryImage> MakeImage(const Pixels& pixels, int width = 0)
{
    auto image = std::make_unique<MemoryImage>(nullptr);
    width = width > 0 ? width : int(pixels.size());
    image->SetBits(pixels.data(), width, int(pixels.size()) / width, true);
    return image;
}

inline Pixels PixelsOf(MemoryImage& image)
{
    const uint32_t* bits = image.GetBits();
    return Pixels(bits, bits + size_t(image.mWidth) * size_t(image.mHeight));
}

} // namespace Lume::TestSupport
