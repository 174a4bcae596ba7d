// Readers of a source image's pixels for the software blits: the 32-bit array,
// or a palettized image's colour table, which is read without unpacking it.
#pragma once

#include "graphics/MemoryImage.h"

#include <cstddef>
#include <cstdint>

namespace Lume {

struct DirectPixels {
    const uint32_t* bits;
    uint32_t operator[](size_t index) const { return bits[index]; }
};

struct PalettePixels {
    const uint32_t* table;
    const uint8_t* indices;
    uint32_t operator[](size_t index) const { return table[indices[index]]; }
};

// Calls draw with the reader that suits the source, so that the pixel loop is
// compiled once for each kind.
template <typename Draw>
void WithSourcePixels(MemoryImage& source, Draw draw)
{
    if (source.mColorTable)
        draw(PalettePixels{source.mColorTable.get(), source.mColorIndices.get()});
    else
        draw(DirectPixels{source.GetBits()});
}

} // namespace Lume
