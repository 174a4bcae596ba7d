// The colour passed through every drawing call: four signed 32-bit channels,
// red, green, blue and alpha, nominally 0..255 and never clamped.
#pragma once

#include <cstdint>

namespace Lume {

class Color {
public:
    // Opaque black.
    constexpr Color() = default;
    // 0xAARRGGBB; an alpha byte of 0 means opaque, so no packed value is fully transparent.
    Color(uint32_t packedARGB);
    // 0xRRGGBB with the alpha given apart, taken as it is (0 stays 0).
    Color(uint32_t packedRGB, int32_t alpha);
    Color(int32_t red, int32_t green, int32_t blue);
    constexpr Color(int32_t red, int32_t green, int32_t blue, int32_t alpha)
        : mRed(red), mGreen(green), mBlue(blue), mAlpha(alpha)
    {
    }

    // Four bytes blue, green, red, alpha: the memory order of a little-endian 0xAARRGGBB word.
    static Color FromBGRABytes(const uint8_t* bytes);
    static Color FromRGBBytes(const uint8_t* bytes);
    static Color OpaqueCopy(const Color& other);

    int32_t GetRed() const { return mRed; }
    int32_t GetGreen() const { return mGreen; }
    int32_t GetBlue() const { return mBlue; }
    int32_t GetAlpha() const { return mAlpha; }

    // 0 red, 1 green, 2 blue, 3 alpha; any other index reaches one shared dummy.
    int32_t& operator[](int index);
    // Any index outside 0..3 reads 0.
    int32_t operator[](int index) const;

    // Channels are shifted into place without masking: a channel past 255 spills
    // into its neighbour, as the packed form always did.
    uint32_t ToARGB() const;
    void ToBGRABytes(uint8_t* bytes) const;

    static const Color Black;
    static const Color White;

    int32_t mRed = 0;
    int32_t mGreen = 0;
    int32_t mBlue = 0;
    int32_t mAlpha = 255;
};

// Constant-initialised, so code that runs during static start-up sees them set.
inline constexpr Color Color::Black{0, 0, 0, 255};
inline constexpr Color Color::White{255, 255, 255, 255};

// Channel-wise modulation, each channel floor(a * b / 255); opaque white is neutral.
Color operator*(const Color& a, const Color& b);
bool operator==(const Color& a, const Color& b);
bool operator!=(const Color& a, const Color& b);

} // namespace Lume
