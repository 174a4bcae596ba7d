/*
 * Converts colours between four signed channels and their packed or byte forms, and multiplies and
 * compares them channel by channel. Nothing here clamps, so a channel outside 0 to 255 passes
 * through arithmetic unchanged and is cut or spilled only when written out.
 */
#include "graphics/Color.h"

namespace Lume {

namespace {

// Takes writes through an out-of-range index. The last value written stays and is read back
// through the non-const operator, while the const one answers 0.
int32_t sDummyChannel = 0;

// The product is formed in 64 bits because unclamped channels could overflow 32. The remainder is
// dropped: 128 * 128 / 255 gives 64.
int32_t Modulate(int32_t a, int32_t b)
{
    return int32_t(int64_t(a) * b / 255);
}

} // namespace

Color::Color(uint32_t packedARGB)
    : mRed(int32_t((packedARGB >> 16) & 0xFF)),
      mGreen(int32_t((packedARGB >> 8) & 0xFF)),
      mBlue(int32_t(packedARGB & 0xFF)),
      mAlpha(int32_t(packedARGB >> 24))
{
    if (mAlpha == 0)
        mAlpha = 255;
}

Color::Color(uint32_t packedRGB, int32_t alpha)
    : mRed(int32_t((packedRGB >> 16) & 0xFF)),
      mGreen(int32_t((packedRGB >> 8) & 0xFF)),
      mBlue(int32_t(packedRGB & 0xFF)),
      mAlpha(alpha)
{
}

Color::Color(int32_t red, int32_t green, int32_t blue) : mRed(red), mGreen(green), mBlue(blue) {}

Color Color::FromBGRABytes(const uint8_t* bytes)
{
    // The four-channel constructor keeps an alpha byte of 0, which the packed one would turn into
    // 255.
    return Color(bytes[2], bytes[1], bytes[0], bytes[3]);
}

Color Color::FromRGBBytes(const uint8_t* bytes)
{
    return Color(bytes[0], bytes[1], bytes[2]);
}

Color Color::OpaqueCopy(const Color& other)
{
    return Color(other.mRed, other.mGreen, other.mBlue);
}

int32_t& Color::operator[](int index)
{
    switch (index) {
    case 0: return mRed;
    case 1: return mGreen;
    case 2: return mBlue;
    case 3: return mAlpha;
    default: return sDummyChannel;
    }
}

int32_t Color::operator[](int index) const
{
    switch (index) {
    case 0: return mRed;
    case 1: return mGreen;
    case 2: return mBlue;
    case 3: return mAlpha;
    default: return 0;
    }
}

uint32_t Color::ToARGB() const
{
    return (uint32_t(mAlpha) << 24) | (uint32_t(mRed) << 16) | (uint32_t(mGreen) << 8) | uint32_t(mBlue);
}

void Color::ToBGRABytes(uint8_t* bytes) const
{
    // Each channel keeps only its low byte, so 256 is written as 0.
    bytes[0] = uint8_t(mBlue);
    bytes[1] = uint8_t(mGreen);
    bytes[2] = uint8_t(mRed);
    bytes[3] = uint8_t(mAlpha);
}

Color operator*(const Color& a, const Color& b)
{
    return Color(Modulate(a.mRed, b.mRed), Modulate(a.mGreen, b.mGreen), Modulate(a.mBlue, b.mBlue),
                 Modulate(a.mAlpha, b.mAlpha));
}

bool operator==(const Color& a, const Color& b)
{
    return a.mRed == b.mRed && a.mGreen == b.mGreen && a.mBlue == b.mBlue && a.mAlpha == b.mAlpha;
}

bool operator!=(const Color& a, const Color& b)
{
    return !(a == b);
}

} // namespace Lume
