// Image files as plain 32-bit ARGB pixel arrays: readers for PNG, JPEG, JPEG 2000,
// TGA and GIF (through the archive layer, so archive entries come first) and PNG/JPEG writers.
#pragma once

#include <cstdint>
#include <string>

namespace ImageLib {

// Every reader refuses a width or height outside 1..kMaxImageSide before it allocates.
constexpr int kMaxImageSide = 16384;

// Colour of an image that exists only as an alpha companion.
constexpr uint32_t kDefaultAlphaOnlyColor = 0x00FFFFFF;

// Pixels are 0xAARRGGBB, rows top to bottom without padding. The image owns mBits
// (allocated with new[]); a caller that lends its own array clears mBits before
// the image is destroyed.
class Image {
public:
    Image() = default;
    Image(int width, int height, uint32_t* bits) : mWidth(width), mHeight(height), mBits(bits) {}
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    virtual ~Image();

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    uint32_t* GetBits() const { return mBits; }

    int mWidth = 0;
    int mHeight = 0;
    uint32_t* mBits = nullptr;
};

// A new image of width × height zeroed pixels, or null when the size is outside
// 1..kMaxImageSide or the memory cannot be had.
Image* AllocateImage(int width, int height);

// Picks the reader by the extension of the name (".tga", ".jpg", ".png", ".gif",
// ".j2k", ".jp2", any case) or tries them all in that order when there is none.
// With lookForAlpha, a companion image named with a leading (or else trailing) "_"
// supplies the alpha from its blue channel; a companion alone becomes an image of
// alphaOnlyColor. The caller owns the result; null when nothing was read.
Image* GetImage(const std::string& name, bool lookForAlpha = true,
                uint32_t alphaOnlyColor = kDefaultAlphaOnlyColor);

Image* ReadPNG(const std::string& name);
Image* ReadJPEG(const std::string& name);
Image* ReadJ2K(const std::string& name);
Image* ReadTGA(const std::string& name);
Image* ReadGIF(const std::string& name);

// Write to the host file system; false when the file cannot be created or the
// encoder fails (a partly written file may remain).
bool WritePNGImage(const std::string& name, const Image* image);
bool WriteJPEGImage(const std::string& name, const Image* image);

// JPEG 2000 decoding is available between these two calls. Load returns a
// non-null token; Free returns nonzero when a codec was loaded, else 0.
void* LoadJ2KCodec();
int FreeJ2KCodec();

} // namespace ImageLib
