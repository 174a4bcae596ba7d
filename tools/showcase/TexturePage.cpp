/*
 * Draws textured strips into a byte buffer of the destination format and unpacks it to 32-bit
 * pixels. DrawTexturePage builds its textures with MakeTexture, places them with Quad and sends
 * them through Page::Strip, so that sampling, tinting, vertex colours and clipping appear on one
 * page. Drawing order matters, since later strips lie over earlier ones. TexturePanel keeps the
 * finished pages and only scales them down.
 */
#include "TexturePage.h"

#include "graphics/MemoryImage.h"
#include "raster/PixelBlend.h"
#include "raster/TriangleFillTable.h"
#include "raster/TriangleStrip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

namespace Lume::Showcase {

namespace {

constexpr uint32_t kBackground = 0xFF202830;

bool IsSixteenBit(int formatCode)
{
    return formatCode == 0x565 || formatCode == 0x555;
}

uint32_t Widen(uint32_t field, int bits)
{
    // Repeats the top bits in the freed low ones: for 6 bits, 63 gives 252 | 3 = 255 and 32 gives
    // 128 | 2 = 130.
    return field << (8 - bits) | field >> (2 * bits - 8);
}

// The page's pixels in the destination format, drawn into through the strip drawer.
class Page {
public:
    // The pitch is in bytes with no padding between rows, which lets Widened index the buffer by
    // pixel number. The buffer's size uses mPitch, so mPitch must stay declared before mBytes.
    explicit Page(int formatCode)
        : mFormat(formatCode), mPitch(kTexturePageWidth * (IsSixteenBit(formatCode) ? 2 : 4)),
          mBytes(size_t(mPitch) * kTexturePageHeight)
    {
    }

    // Overwrites without blending or clipping; the rectangle must lie wholly inside the page, or
    // Put writes outside the buffer.
    void Fill(const Rect& rect, uint32_t argb)
    {
        for (int y = rect.y; y < rect.y + rect.height; ++y)
            for (int x = rect.x; x < rect.x + rect.width; ++x)
                Put(x, y, argb);
    }

    void Frame(const Rect& rect, uint32_t argb)
    {
        Fill({rect.x, rect.y, rect.width, 1}, argb);
        Fill({rect.x, rect.y + rect.height - 1, rect.width, 1}, argb);
        Fill({rect.x, rect.y, 1, rect.height}, argb);
        Fill({rect.x + rect.width - 1, rect.y, 1, rect.height}, argb);
    }

    void Strip(const std::vector<StripVertex>& strip, MemoryImage* texture, const Color& color,
               const Rect& clip, bool bilinear, bool vertexColors = false)
    {
        const TRect<int> clipRect(clip.x, clip.y, clip.width, clip.height);
        SoftwareDrawTriangleStrip(strip.data(), int(strip.size()), texture, &color, 0, &clipRect,
                                  mBytes.data(), mPitch, mFormat, bilinear, vertexColors);
    }

    std::vector<uint32_t> ToArgb() const
    {
        std::vector<uint32_t> argb(size_t(kTexturePageWidth) * kTexturePageHeight);
        for (size_t i = 0; i < argb.size(); ++i)
            argb[i] = Widened(i);
        return argb;
    }

private:
    void Put(int x, int y, uint32_t argb)
    {
        uint8_t* row = mBytes.data() + size_t(y) * size_t(mPitch);
        if (mFormat == 0x565)
            reinterpret_cast<uint16_t*>(row)[x] = uint16_t(Pack565(argb));
        else if (mFormat == 0x555)
            reinterpret_cast<uint16_t*>(row)[x] = uint16_t(Pack555(argb));
        else
            reinterpret_cast<uint32_t*>(row)[x] = argb;
    }

    uint32_t Widened(size_t i) const
    {
        if (!IsSixteenBit(mFormat)) {
            const uint32_t pixel = reinterpret_cast<const uint32_t*>(mBytes.data())[i];
            // Only 0x8888 hands its stored alpha on; the other formats come out opaque.
            return mFormat == 0x888 ? pixel | 0xFF000000 : pixel;
        }
        const uint32_t pixel = reinterpret_cast<const uint16_t*>(mBytes.data())[i];
        if (mFormat == 0x565)
            return 0xFF000000 | Widen(pixel >> 11 & 31, 5) << 16 | Widen(pixel >> 5 & 63, 6) << 8 |
                   Widen(pixel & 31, 5);
        return 0xFF000000 | Widen(pixel >> 10 & 31, 5) << 16 | Widen(pixel >> 5 & 31, 5) << 8 |
               Widen(pixel & 31, 5);
    }

    int mFormat;
    int mPitch;
    std::vector<uint8_t> mBytes;
};

// A checkerboard of a light colour and a ramp; with `disc`, only a disc with a soft rim shows.
std::unique_ptr<MemoryImage> MakeTexture(int size, bool disc, int squares)
{
    // `squares` counts the checks along a side: 8 on a 64-pixel texture gives checks of 8 pixels,
    // and 1 gives a single light one, because x * 1 / size is 0 throughout.
    auto image = std::make_unique<MemoryImage>(nullptr);
    image->Create(size, size);
    uint32_t* bits = image->GetBits();
    // The middle lies between pixels for an even size, at 31.5 for 64, which keeps the disc
    // symmetric.
    const float centre = float(size - 1) / 2.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool light = ((x * squares / size) + (y * squares / size)) % 2 == 0;
            // Both ramps stay within a byte, red below 200 and blue below 240, so neither spills
            // into its neighbour.
            const uint32_t rgb =
                light ? 0xF0E0B0u
                      : uint32_t(40 + x * 160 / size) << 16 | 0x3000u | uint32_t(90 + y * 150 / size);
            float alpha = 255.0f;
            if (disc) {
                const float distance =
                    std::hypot(float(x) - centre, float(y) - centre) / (float(size) / 2.0f);
                // Opaque up to three quarters of the radius, then fading to nothing at the rim: a
                // distance of 0.875 gives 0.125 * 4 = 0.5 and an alpha of 127.
                alpha = distance >= 1.0f ? 0.0f : 255.0f * std::min(1.0f, (1.0f - distance) * 4.0f);
            }
            bits[y * size + x] = uint32_t(alpha) << 24 | rgb;
        }
    }
    // Comes after the last direct write through GetBits, so that the image learns of the finished
    // pixels.
    image->BitsChanged();
    return image;
}

// A square of side `size` centred on (cx, cy) and turned by `degrees`, as the four-vertex strip
// top-left, top-right, bottom-left, bottom-right over the whole texture.
std::vector<StripVertex> Quad(float cx, float cy, float size, float degrees)
{
    // Half the side is folded into the cosine and sine, so corners of plus or minus 1 land at the
    // right distance: size 200 at 0 degrees gives c = 100, s = 0 and corners at cx ± 100. As y
    // grows downwards, positive angles turn clockwise.
    const float turn = degrees * 3.14159265f / 180.0f;
    const float c = std::cos(turn) * size / 2;
    const float s = std::sin(turn) * size / 2;
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    std::vector<StripVertex> quad;
    for (const auto& k : corners)
        quad.push_back(
            {cx + k[0] * c - k[1] * s, cy + k[0] * s + k[1] * c, (k[0] + 1) / 2, (k[1] + 1) / 2, 0xFFFFFFFF});
    return quad;
}

} // namespace

std::vector<uint32_t> DrawTexturePage(int formatCode)
{
    // Normally the application fills the table at start-up; the showcase has no application.
    InitSoftwareTriangleTable();
    Page page(formatCode);
    constexpr int kHalfWidth = kTexturePageWidth / 2;
    constexpr int kHalfHeight = kTexturePageHeight / 2;
    const Color white(255, 255, 255, 255);
    page.Fill({0, 0, kTexturePageWidth, kTexturePageHeight}, kBackground);

    // Top: the same turned, scaled disc over a faded backdrop, point-sampled, then bilinear.
    const auto backdrop = MakeTexture(16, false, 4);
    const auto disc = MakeTexture(64, true, 8);
    // Each half is its own clip rectangle, which keeps the 200-pixel quads from reaching into the
    // other half; only the disc's filtering differs between the two.
    for (int panel = 0; panel < 2; ++panel) {
        const Rect clip{panel * kHalfWidth, 0, kHalfWidth, kHalfHeight};
        const float cx = float(panel * kHalfWidth) + kHalfWidth / 2.0f;
        page.Strip(Quad(cx, kHalfHeight / 2.0f, 200, 0), backdrop.get(), Color(255, 255, 255, 96), clip,
                   false);
        page.Strip(Quad(cx, kHalfHeight / 2.0f, 200, 30), disc.get(), white, clip, panel == 1);
    }

    // Bottom left: 500 particles, each tinted and faded by the draw colour.
    const auto spark = MakeTexture(16, true, 1);
    // The fixed seed makes the page the same on every run. The generator's sequence is set by the
    // C++ standard, while the library's distributions may differ between implementations, hence
    // the plain remainders. Adding or removing a draw changes each particle after it.
    std::mt19937 random(500);
    const Rect particles{0, kHalfHeight, kHalfWidth, kHalfHeight};
    for (int i = 0; i < 500; ++i) {
        const float x = float(random() % kHalfWidth);
        const float y = float(kHalfHeight + random() % kHalfHeight);
        // Sides run from 6 to 25 pixels, so particles near the edges overhang and rely on the clip
        // rectangle.
        const float size = float(6 + random() % 20);
        // Drawn one statement at a time: the order in which a call's arguments are
        // evaluated is the compiler's choice, and the page must not change with it.
        const int32_t alpha = int32_t(40 + random() % 216);
        const int32_t blue = int32_t(random() % 256);
        const int32_t green = int32_t(60 + random() % 196);
        const int32_t red = int32_t(120 + random() % 136);
        const Color tint(red, green, blue, alpha);
        // The turn is the only random value drawn inside this call, so argument order cannot
        // affect it. Angles below 90 degrees cover each distinct position of a square.
        page.Strip(Quad(x, y, size, float(random() % 90)), spark.get(), tint, particles, false);
    }

    // Bottom right: a vertex-coloured, filtered quad half outside its clip rectangle.
    const Rect& clip = kTexturePageClip;
    // The frame lies one pixel outside the clip rectangle, so the quad drawn next must leave it
    // whole. Fill does not clip, so the rectangle needs a pixel of room on the page on each side.
    page.Frame({clip.x - 1, clip.y - 1, clip.width + 2, clip.height + 2}, 0xFFFFD040);
    // Centring the quad on the clip rectangle's right edge puts half of it outside.
    std::vector<StripVertex> straddling =
        Quad(float(clip.x + clip.width), float(clip.y + clip.height / 2), 220, 20);
    // In Quad's vertex order, so the half-transparent white, alpha 128, belongs to the
    // bottom-right corner before the turn.
    const uint32_t corners[4] = {0xFFFF4040, 0xFF40FF40, 0xFF4040FF, 0x80FFFFFF};
    for (size_t i = 0; i < 4; ++i)
        straddling[i].color = corners[i];
    page.Strip(straddling, disc.get(), white, clip, true, true);
    return page.ToArgb();
}

std::string TexturePageFileName(int formatCode)
{
    char name[32];
    std::snprintf(name, sizeof name, "texture-%x.png", unsigned(formatCode));
    return name;
}

void TexturePanel::Draw(Canvas& canvas, const Rect& area)
{
    const int width = area.width / 2;
    const int height = area.height / 2;
    // The scaling below divides by both.
    if (width <= 0 || height <= 0)
        return;
    for (int i = 0; i < 4; ++i) {
        std::vector<uint32_t>& page = mPages[size_t(i)];
        // The page size is fixed, so each format is drawn once, on the first call, and a resized
        // area only changes the reduction.
        if (page.empty())
            page = DrawTexturePage(kTextureFormats[i]);
        const int left = area.x + (i % 2) * width;
        const int top = area.y + (i / 2) * height;
        // Nearest-pixel reduction of the whole page into the quarter.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                canvas.SetPixel(left + x, top + y,
                                page[size_t(y * kTexturePageHeight / height) * kTexturePageWidth +
                                     size_t(x * kTexturePageWidth / width)]);
    }
}

} // namespace Lume::Showcase
