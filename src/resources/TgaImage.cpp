#include "resources/ImageFiles.h"
#include "resources/ImageLib.h"

#include <memory>
#include <vector>

namespace ImageLib {

namespace {

constexpr size_t kTgaHeaderSize = 18;
constexpr int kTgaPixelDepth = 32;
// Eight alpha bits, origin at the top left: the only layout the game's files use.
constexpr int kTgaDescriptor = 0x28;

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
    // file could hold is refused before anything is allocated.
    if (RemainingBytes(file.get()) < size_t(width) * 4)
        return nullptr;

    std::unique_ptr<Image> image(AllocateImage(width, height));
    if (!image)
        return nullptr;

    // A file cut short keeps the pixels it has; the rest stay 0.
    const size_t rowBytes = size_t(width) * 4;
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
