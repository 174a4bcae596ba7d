/*
 * Hands an image to libpng's simplified write call and turns a failure into an exception that
 * carries libpng's own message.
 */
#include "PngFile.h"

#include <png.h>

#include <cstring>
#include <stdexcept>

namespace Lume::Tools {

void WritePng(const std::string& path, const RgbaImage& image)
{
    static_assert(sizeof(Rgba) == 4, "pixels are written as packed RGBA bytes");
    png_image description;
    // libpng expects the unused fields, its internal pointer among them, to be zero.
    std::memset(&description, 0, sizeof description);
    description.version = PNG_IMAGE_VERSION;
    description.width = png_uint_32(image.width);
    description.height = png_uint_32(image.height);
    description.format = PNG_FORMAT_RGBA;
    // The zero row stride means tightly packed rows, top row first.
    if (!png_image_write_to_file(&description, path.c_str(), 0, image.pixels.data(), 0, nullptr)) {
        const std::string reason = description.message;
        png_image_free(&description);
        throw std::runtime_error("cannot write \"" + path + "\": " + reason);
    }
}

} // namespace Lume::Tools
