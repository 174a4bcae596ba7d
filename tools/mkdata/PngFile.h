// Writes an RGBA image as a PNG file.
#pragma once

#include "PlaceholderImage.h"

#include <string>

namespace Lume::Tools {

// Throws std::runtime_error naming the file when it cannot be written.
void WritePng(const std::string& path, const RgbaImage& image);

} // namespace Lume::Tools
