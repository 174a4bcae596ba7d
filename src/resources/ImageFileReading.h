// Reading an image file into a memory image of a host: what the application
// and the standalone resource host both do for a shared image or a font strip.
#pragma once

#include <cstdint>
#include <string>

namespace Lume {

class ImageHost;
class MemoryImage;

// Reads the file (or, failing that, the path without a leading "..\" level)
// with its alpha companion; an alpha file alone takes alphaOnlyColor. The image
// is named after the path. Null when nothing could be read.
MemoryImage* ReadImageFile(ImageHost* host, const std::string& path, bool commitBits,
                           uint32_t alphaOnlyColor = 0x00FFFFFF);

} // namespace Lume
