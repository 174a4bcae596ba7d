// Writes 32-bit frames as PNG files, for screenshots of headless runs and for
// generated images.
#pragma once

#include <cstdint>
#include <string>

namespace Lume::Platform {

enum class PngAlpha {
    Drop, // opaque 8-bit RGB; the alpha byte is ignored
    Keep, // 8-bit RGBA
};

// Writes width x height 0xAARRGGBB pixels (rows packed) as an 8-bit PNG.
// Throws std::runtime_error naming the file when it cannot be written.
void WritePng(const std::string& path, const uint32_t* pixels, int width, int height,
              PngAlpha alpha = PngAlpha::Drop);

} // namespace Lume::Platform
