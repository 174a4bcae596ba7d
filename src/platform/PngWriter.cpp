/*
 * Converts packed 32-bit pixels to bytes in PNG channel order, encodes them in memory with
 * libpng's simplified API, then writes the result to disk atomically. Failures at each stage
 * surface as exceptions.
 */
#include "platform/PngWriter.h"

#include "platform/AtomicFile.h"

#include <png.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace Lume::Platform {

void WritePng(const std::string& path, const uint32_t* pixels, int width, int height, PngAlpha alpha)
{
    if (width <= 0 || height <= 0)
        throw std::runtime_error("Cannot write \"" + path + "\": the image is empty");
    const size_t channels = alpha == PngAlpha::Keep ? 4 : 3;
    const size_t count = size_t(width) * size_t(height);
    std::vector<uint8_t> bytes(count * channels);
    // Shifting makes the byte order independent of the machine: 0x80FF4020 becomes FF 40 20,
    // followed by 80 when alpha is kept.
    for (size_t i = 0; i < count; ++i) {
        uint8_t* out = &bytes[i * channels];
        out[0] = uint8_t(pixels[i] >> 16);
        out[1] = uint8_t(pixels[i] >> 8);
        out[2] = uint8_t(pixels[i]);
        if (channels == 4)
            out[3] = uint8_t(pixels[i] >> 24);
    }
    png_image image;
    // libpng requires the structure zeroed, including its opaque pointer, before the version and
    // dimensions are set. The buffer size below is computed from these fields, so they must be
    // filled first.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = alpha == PngAlpha::Keep ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // Encoded in memory and put in place in one step: a reader of the file (a
    // test, another process writing the same picture) never sees half of it.
    std::string encoded(PNG_IMAGE_PNG_SIZE_MAX(image), '\0');
    // Holds the buffer's capacity going in and the encoded length coming out, to which the string
    // is then trimmed.
    png_alloc_size_t size = encoded.size();
    if (!png_image_write_to_memory(&image, encoded.data(), &size, 0, bytes.data(),
                                   png_int_32(size_t(width) * channels), nullptr)) {
        // Copied out before the image is released.
        const std::string reason = image.message;
        png_image_free(&image);
        throw std::runtime_error("Cannot write \"" + path + "\": " + reason);
    }
    encoded.resize(size);
    const AtomicWriteResult written = WriteFileAtomicallyWithoutFlush(path, encoded, 0644);
    if (!written)
        throw std::runtime_error(written.message);
}

} // namespace Lume::Platform
