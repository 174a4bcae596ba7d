#include "resources/ImageLib.h"

#include "app/common/StringUtils.h"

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

size_t LastSeparator(const std::string& name)
{
    const size_t backslash = name.rfind('\\');
    const size_t slash = name.rfind('/');
    if (backslash == std::string::npos)
        return slash;
    if (slash == std::string::npos)
        return backslash;
    return std::max(backslash, slash);
}

Image* ReadByExtension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    const size_t separator = LastSeparator(name);
    std::string base = name;
    std::string extension;
    if (dot != std::string::npos && (separator == std::string::npos || dot > separator)) {
        base = name.substr(0, dot);
        extension = name.substr(dot);
    }
    const std::string lowerExtension = Lume::StringToLower(extension);
    for (const Reader& reader : kReaders) {
        if (!extension.empty() && lowerExtension != reader.extension)
            continue;
        if (Image* image = reader.read(base + reader.extension))
            return image;
    }
    return nullptr;
}

Image* FindAlphaCompanion(const std::string& name)
{
    const size_t separator = LastSeparator(name);
    const size_t insertAt = separator == std::string::npos ? 0 : separator + 1;
    if (Image* companion = ReadByExtension(name.substr(0, insertAt) + "_" + name.substr(insertAt)))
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
        for (size_t i = 0; i < count; ++i)
            bits[i] = (bits[i] << 24) | alphaOnlyColor;
        return companion.release();
    }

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
