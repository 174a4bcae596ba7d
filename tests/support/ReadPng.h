// Reads a PNG back into 0xAARRGGBB pixels, for tests that check written images.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Lume::Testing {

struct PngPixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// Empty pixels when the file cannot be read.
inline PngPixels ReadPng(const std::string& path)
{
    PngPixels result;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return result;
    image.format = PNG_FORMAT_BGRA; // little-endian words read back as 0xAARRGGBB
    std::vector<uint32_t> pixels(size_t(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return result;
    }
    result.width = int(image.width);
    result.height = int(image.height);
    result.pixels = std::move(pixels);
    return result;
}

} // namespace Lume::Testing
