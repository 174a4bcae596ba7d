#include "resources/ImageFiles.h"
#include "resources/ImageLib.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace ImageLib {

namespace {

constexpr size_t kTgaHeaderSize = 18;
constexpr int kTgaPixelDepth = 32;
// Eight alpha bits, origin at the top left: the only layout the game's files use.
constexpr int kTgaDescriptor = 0x28;
// A file cut short may lack most of its rows, but not more than this many times
// the rows it has: beyond that the header's size is not to be believed.
constexpr uint64_t kTgaMostMissingRows = 64;

} // namespace

Image* ReadTGA(const std::string& name)
{
    PakFilePtr file = OpenImageFile(name);
    if (!file)
        return nullptr;

    unsigned char header[kTgaHeaderSize];
    if (ReadBytes(file.get(), header, kTgaHeaderSize) != kTgaHeaderSize)
        return nullptr;
    const int width = ReadLE16(header + 12);
    const int height = ReadLE16(header + 14);
    if (header[16] != kTgaPixelDepth || header[17] != kTgaDescriptor)
        return nullptr;
    // A short file keeps what it has, but a header claiming far more than the
    // file could hold is refused before anything is allocated: the file must
    // hold one whole row, and at least one of every kTgaMostMissingRows rows.
    const uint64_t rowBytes = uint64_t(width) * 4;
    const uint64_t remaining = RemainingBytes(file.get());
    if (remaining < rowBytes ||
        uint64_t(height) > remaining / std::max<uint64_t>(rowBytes, 1) * kTgaMostMissingRows)
        return nullptr;

    std::unique_ptr<Image> image(AllocateImage(width, height));
    if (!image)
        return nullptr;

    // A file cut short keeps the pixels it has; the rest stay 0.
    std::vector<unsigned char> row(rowBytes);
    uint32_t* dest = image->mBits;
    for (int y = 0; y < height; ++y) {
        const size_t got = ReadBytes(file.get(), row.data(), rowBytes);
        for (size_t x = 0; x + 4 <= got; x += 4)
            *dest++ = uint32_t(row[x]) | uint32_t(row[x + 1]) << 8 | uint32_t(row[x + 2]) << 16 |
                      uint32_t(row[x + 3]) << 24;
        if (got < rowBytes)
            break;
    }
    return image.release();
}

} // namespace ImageLib
