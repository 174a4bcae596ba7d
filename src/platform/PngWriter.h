// Writes 32-bit frames as PNG files, for screenshots of headless runs.
#pragma once

#include <cstdint>
#include <string>

namespace Lume::Platform {

// Writes width x height 0xAARRGGBB pixels (rows packed) as an opaque 8-bit RGB
// PNG. Throws std::runtime_error naming the file when it cannot be written.
void WritePng(const std::string& path, const uint32_t* pixels, int width, int height);

} // namespace Lume::Platform
