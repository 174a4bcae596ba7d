// Mouse cursor shapes: the system's own, and monochrome cursors built from an
// AND mask and an XOR mask. Backends create them; windows show them.
#pragma once

#include <cstdint>
#include <vector>

namespace Lume::Platform {

enum class SystemCursor { Arrow, IBeam, Wait, No, SizeAll, SizeNESW, SizeNS, SizeNWSE, SizeWE, Hand };

// One bit per pixel, rows of (width + 7) / 8 bytes, the most significant bit
// leftmost. AND 1 / XOR 0 is transparent, 0/0 black, 0/1 white, 1/1 inverts
// what is below (black where that cannot be done).
struct MonochromeCursorShape {
    int width = 32;
    int height = 32;
    int hotX = 0;
    int hotY = 0;
    std::vector<uint8_t> andMask;
    std::vector<uint8_t> xorMask;

    int RowBytes() const { return (width + 7) / 8; }
    bool IsValid() const;
};

// The same picture in the data-and-mask form most cursor systems take: mask 1
// where the pixel is drawn, data 1 where it is black (or inverted).
void ToDataAndMask(const MonochromeCursorShape& shape, std::vector<uint8_t>& data, std::vector<uint8_t>& mask);

class Cursor {
public:
    virtual ~Cursor() = default;
};

} // namespace Lume::Platform
