/*
 * Checks a monochrome cursor's size, hotspot and mask lengths, and converts its AND/XOR pair to
 * data-and-mask bytes.
 */
#include "platform/Cursor.h"

#include <cstddef>

namespace Lume::Platform {

bool MonochromeCursorShape::IsValid() const
{
    const size_t bytes = size_t(RowBytes()) * size_t(height);
    return width > 0 && height > 0 && width <= 256 && height <= 256 && hotX >= 0 && hotX < width && hotY >= 0 &&
           hotY < height && andMask.size() == bytes && xorMask.size() == bytes;
}

// Indexes xorMask by andMask's length, so the shape must satisfy IsValid.
void ToDataAndMask(const MonochromeCursorShape& shape, std::vector<uint8_t>& data, std::vector<uint8_t>& mask)
{
    data.resize(shape.andMask.size());
    mask.resize(shape.andMask.size());
    for (size_t i = 0; i < shape.andMask.size(); ++i) {
        // AND/XOR 1/1 gives data 1, mask 0, the inverting pair; 0/1 gives 0, 1.
        data[i] = uint8_t(~(shape.andMask[i] ^ shape.xorMask[i]));
        mask[i] = uint8_t(~shape.andMask[i]);
    }
}

} // namespace Lume::Platform
