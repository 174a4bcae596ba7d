/*
 * Finds an image by name through a table of format readers and merges in a second image that
 * carries its alpha. GetImage runs the extension lookup once for the colour image and then for the
 * companion names, and copies the companion's low byte into the top byte of each pixel. Both
 * results sit in unique_ptr until one is released to the caller, so the other is freed on return.
 */
#include "resources/ImageLib.h"

#include "common/PathUtils.h"
#include "common/StringUtils.h"

#include <algorithm>
#include <memory>
#include <new>

namespace ImageLib {

Image::~Image()
{
    delete[] mBits;
}

Image* AllocateImage(int width, int height)
{
    if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide)
        return nullptr;
    const size_t count = size_t(width) * size_t(height);
    uint32_t* bits = new (std::nothrow) uint32_t[count]();
    if (!bits)
        return nullptr;
    Image* image = new (std::nothrow) Image(width, height, bits);
    // The Image owns the pixels only once it is constructed, so a failed allocation leaves them to
    // be freed here.
    if (!image)
        delete[] bits;
    return image;
}

namespace {

struct Reader {
    const char* extension;
    Image* (*read)(const std::string& name);
};

constexpr Reader kReaders[] = {
    {".tga", ReadTGA}, {".jpg", ReadJPEG}, {".png", ReadPNG},
    {".gif", ReadGIF}, {".j2k", ReadJ2K},  {".jp2", ReadJ2K},
};

Image* ReadByExtension(const std::string& name)
{
    // A dot in a folder name starts no extension.
    const std::string base = Lume::GetFileDir(name, true) + Lume::GetFileName(name, true);
    // The extension is whatever follows base, so base has to be a leading part of name.
    const std::string extension = name.substr(base.size());
    const std::string lowerExtension = Lume::StringToLower(extension);
    for (const Reader& reader : kReaders) {
        // Without an extension no reader is skipped; an unknown extension skips them all and gives
        // null. The name opened takes the table's lower-case spelling.
        if (!extension.empty() && lowerExtension != reader.extension)
            continue;
        if (Image* image = reader.read(base + reader.extension))
            return image;
    }
    return nullptr;
}

Image* FindAlphaCompanion(const std::string& name)
{
    if (Image* companion = ReadByExtension(Lume::GetFileDir(name, true) + "_" + Lume::GetFileName(name)))
        return companion;
    return ReadByExtension(name + "_");
}

} // namespace

Image* GetImage(const std::string& name, bool lookForAlpha, uint32_t alphaOnlyColor)
{
    std::unique_ptr<Image> image(ReadByExtension(name));
    if (!lookForAlpha)
        return image.release();

    std::unique_ptr<Image> companion(FindAlphaCompanion(name));
    if (!companion)
        return image.release();

    if (!image) {
        uint32_t* bits = companion->mBits;
        const size_t count = size_t(companion->mWidth) * size_t(companion->mHeight);
        // With the default colour, a companion pixel 0xFF808080 becomes 0x80FFFFFF.
        for (size_t i = 0; i < count; ++i)
            bits[i] = (bits[i] << 24) | alphaOnlyColor;
        return companion.release();
    }

    // A companion of another size is ignored, and the image keeps its own alpha.
    if (image->mWidth == companion->mWidth && image->mHeight == companion->mHeight) {
        uint32_t* bits = image->mBits;
        const uint32_t* alpha = companion->mBits;
        const size_t count = size_t(image->mWidth) * size_t(image->mHeight);
        for (size_t i = 0; i < count; ++i)
            bits[i] = (bits[i] & 0x00FFFFFF) | (alpha[i] << 24);
    }
    return image.release();
}

} // namespace ImageLib
