#include "platform/PngWriter.h"

#include <png.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace Lume::Platform {

void WritePng(const std::string& path, const uint32_t* pixels, int width, int height)
{
    if (width <= 0 || height <= 0)
        throw std::runtime_error("Cannot write \"" + path + "\": the image is empty");
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    const size_t count = size_t(width) * size_t(height);
    for (size_t i = 0; i < count; ++i) {
        rgb[i * 3] = uint8_t(pixels[i] >> 16);
        rgb[i * 3 + 1] = uint8_t(pixels[i] >> 8);
        rgb[i * 3 + 2] = uint8_t(pixels[i]);
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), width * 3, nullptr)) {
        const std::string reason = image.message;
        png_image_free(&image);
        throw std::runtime_error("Cannot write \"" + path + "\": " + reason);
    }
}

} // namespace Lume::Platform
