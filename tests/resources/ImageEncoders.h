// Encoders that make test and benchmark input with the libraries directly,
// outside the code under test. Each returns no bytes when the library fails.
#pragma once

#include <cstdint>
#include <vector>

namespace LumeTest {

struct PngLayout {
    int width = 0;
    int height = 0;
    int bitDepth = 8;
    int colorType = 0;
    bool interlaced = false;
    // Samples packed as libpng expects each row (bit depth, channels, big-endian 16-bit).
    std::vector<uint8_t> rows;
    std::vector<uint32_t> palette; // 0xRRGGBB
    std::vector<uint8_t> transparency;
};
std::vector<uint8_t> EncodePng(const PngLayout& layout);

// components 1 (grey) or 3 (RGB) or 4 (CMYK; adobe writes the APP14 marker with inverted inks).
std::vector<uint8_t> EncodeJpeg(int width, int height, int components, const std::vector<uint8_t>& samples,
                                int quality = 95, bool adobe = false);

// The 18-byte header of an uncompressed true-colour TGA.
std::vector<uint8_t> TgaHeader(int width, int height, int depth, int descriptor);

struct J2kPlane {
    int precision = 8;
    bool isSigned = false;
    // Subsampling in both directions: each sample covers step × step pixels.
    int step = 1;
    std::vector<int> samples;
};
struct J2kLayout {
    int width = 0;
    int height = 0;
    std::vector<J2kPlane> planes;
    bool jp2Container = false;
    // Marks the colour space as sYCC (written only in a JP2 container).
    bool sycc = false;
    // Square tiles of this side; 0 makes the whole image one tile.
    int tileSide = 0;
};
// Lossless JPEG 2000.
std::vector<uint8_t> EncodeJ2k(const J2kLayout& layout);

// Lossless JPEG 2000 of 8-bit components (1 or 3), planes one after the other.
std::vector<uint8_t> EncodeJ2k(int width, int height, int components, const std::vector<uint8_t>& planes,
                               bool jp2Container);

} // namespace LumeTest
