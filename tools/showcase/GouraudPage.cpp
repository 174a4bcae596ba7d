/*
 * Paints a pattern into a buffer of the destination format, has the software strip drawer blend
 * six triangles over it, and unpacks the result to 32-bit pixels so that the formats can be shown
 * side by side. FromArgb packs on the way in and ToArgb unpacks on the way out, so both must agree
 * with the strip drawer on the bit layout of a format code. GouraudPanel draws one such page per
 * format and copies them to the canvas.
 */
#include "GouraudPage.h"

#include "graphics/Color.h"
#include "graphics/Rect.h"
#include "raster/PixelBlend.h"
#include "raster/TriangleFillTable.h"
#include "raster/TriangleStrip.h"

#include <algorithm>
#include <cstdio>

namespace Lume::Showcase {

namespace {

constexpr int kGap = 6;

// Grey squares, with a transparent band across the middle that only 0x8888 keeps.
uint32_t PatternPixel(int x, int y, int height)
{
    // Ten rows around the middle: for a height of 216, rows 103 to 112.
    if (y >= height / 2 - 5 && y < height / 2 + 5)
        return 0x00000000;
    return ((x / 8 + y / 8) % 2) ? 0xFFC0C0C0 : 0xFF404040;
}

uint32_t Widen(uint32_t field, int bits)
{
    // Filling the low bits with the top ones makes full scale stay full: for 5 bits, 31 gives 248
    // | 7 = 255 and 16 gives 128 | 4 = 132. The shifts need a field of 4 to 8 bits.
    return field << (8 - bits) | field >> (2 * bits - 8);
}

uint32_t ToArgb(int formatCode, uint32_t pixel)
{
    switch (formatCode) {
    case 0x565:
        return 0xFF000000 | Widen(pixel >> 11 & 31, 5) << 16 | Widen(pixel >> 5 & 63, 6) << 8 |
               Widen(pixel & 31, 5);
    case 0x555:
        return 0xFF000000 | Widen(pixel >> 10 & 31, 5) << 16 | Widen(pixel >> 5 & 31, 5) << 8 |
               Widen(pixel & 31, 5);
    // Both 32-bit formats pass unchanged, so for 0x888 the top byte is whatever the strip drawer
    // left there.
    default:
        return pixel;
    }
}

uint32_t FromArgb(int formatCode, uint32_t argb)
{
    switch (formatCode) {
    case 0x565:
        return Pack565(argb);
    case 0x555:
        return Pack555(argb);
    case 0x888:
        // Without alpha the pattern's transparent band turns into opaque black.
        return argb | 0xFF000000;
    default:
        return argb;
    }
}

// Pixel must be as wide as the format's pixels, because the buffer size and the pitch both follow
// from it.
template <typename Pixel> std::vector<uint32_t> DrawPage(int formatCode, int width, int height)
{
    std::vector<Pixel> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[size_t(y) * width + x] = Pixel(FromArgb(formatCode, PatternPixel(x, y, height)));

    // Columns: opaque corners, alpha 128 corners, and alphas 0, 128 and 255.
    const uint32_t alphas[3][3] = {{255, 255, 255}, {128, 128, 128}, {0, 128, 255}};
    const uint32_t colors[3] = {0xFF3020, 0x20E040, 0x3050FF};
    // Rows: no draw colour (opaque white), then a translucent orange one.
    const Color drawColors[2] = {Color::White, Color(255, 170, 60, 200)};
    // The largest square cell that fits three columns and two rows with gaps around them: at 320
    // by 216, min(296 / 3, 198 / 2) = min(98, 99) = 98.
    const float cell = float(std::min((width - 4 * kGap) / 3, (height - 3 * kGap) / 2));
    const TRect<int> clip(0, 0, width, height);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) {
            const float left = kGap + column * (cell + kGap);
            const float top = kGap + row * (cell + kGap);
            const StripVertex strip[3] = {
                {left + cell / 2, top, 0, 0, alphas[column][0] << 24 | colors[0]},
                {left + cell, top + cell, 0, 0, alphas[column][1] << 24 | colors[1]},
                {left, top + cell * 0.8f, 0, 0, alphas[column][2] << 24 | colors[2]},
            };
            // The pitch is in bytes, so 320 pixels make 640 in a 16-bit format and 1280 in a
            // 32-bit one.
            SoftwareDrawTriangleStrip(strip, 3, nullptr, &drawColors[row], 0, &clip, pixels.data(),
                                      int(width * sizeof(Pixel)), formatCode, false, true);
        }
    }

    std::vector<uint32_t> argb(pixels.size());
    std::transform(pixels.begin(), pixels.end(), argb.begin(),
                   [formatCode](Pixel pixel) { return ToArgb(formatCode, pixel); });
    return argb;
}

} // namespace

std::vector<uint32_t> DrawGouraudPage(int formatCode, int width, int height)
{
    // Normally the application fills the table at start-up; the showcase has no application.
    InitSoftwareTriangleTable();
    if (formatCode == 0x565 || formatCode == 0x555)
        return DrawPage<uint16_t>(formatCode, width, height);
    return DrawPage<uint32_t>(formatCode, width, height);
}

std::string GouraudPageFileName(int formatCode)
{
    // The longest name, with eight hex digits, takes 21 characters including the terminator.
    char name[32];
    std::snprintf(name, sizeof name, "gouraud-%x.png", unsigned(formatCode));
    return name;
}

void GouraudPanel::Draw(Canvas& canvas, const Rect& area)
{
    const int width = area.width / 2;
    const int height = area.height / 2;
    if (width != mWidth || height != mHeight) {
        for (int i = 0; i < 4; ++i)
            mPages[size_t(i)] = DrawGouraudPage(kGouraudFormats[i], width, height);
        mWidth = width;
        mHeight = height;
    }
    for (int i = 0; i < 4; ++i) {
        const std::vector<uint32_t>& page = mPages[size_t(i)];
        const int left = area.x + (i % 2) * width;
        const int top = area.y + (i / 2) * height;
        // Forcing the alpha shows the transparent band of the 0x8888 page as black where no
        // triangle covers it.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                canvas.SetPixel(left + x, top + y, 0xFF000000 | page[size_t(y) * width + x]);
    }
}

} // namespace Lume::Showcase
