/*
 * Draws a demonstration scene through SoftwareDrawTriangleStrip in the requested pixel format and
 * returns it as 32-bit ARGB. Page owns the pixel buffer: Fill and Frame write to it directly,
 * Strip hands it to the drawer, and ToArgb widens the result. The scene needs
 * InitSoftwareTriangleTable first, and its order matters, since later strips blend over what is
 * already there. It shows point and bilinear sampling side by side, then tinted particles and a
 * quad cut by its clip rectangle.
 */
#include "RasterShowcasePage.h"

#include <cmath>
#include <memory>
#include <random>

#include "graphics/MemoryImage.h"
#include "raster/FillTypes.h"
#include "raster/TriangleFillTable.h"
#include "raster/TriangleStrip.h"

namespace Lume {

namespace {

bool IsSixteenBit(int format) { return format == kPixelFormat565 || format == kPixelFormat555; }

// The page's pixels in the destination format, drawn into through the strip drawer.
class Page {
 public:
  explicit Page(int format)
      : mFormat(format), mPitch(kRasterPageWidth * (IsSixteenBit(format) ? 2 : 4)),
        mBytes(size_t(mPitch) * kRasterPageHeight) {}

  // Does no clipping, so the rectangle must lie inside the page. Pixels are overwritten, not
  // blended.
  void Fill(int x, int y, int width, int height, uint32_t argb) {
    for (int row = y; row < y + height; ++row) {
      for (int column = x; column < x + width; ++column) Put(column, row, argb);
    }
  }

  void Frame(int x, int y, int width, int height, uint32_t argb) {
    Fill(x, y, width, 1, argb);
    Fill(x, y + height - 1, width, 1, argb);
    Fill(x, y, 1, height, argb);
    Fill(x + width - 1, y, 1, height, argb);
  }

  void Strip(const std::vector<StripVertex>& strip, MemoryImage* texture, const Color& color, const TRect<int>& clip,
             bool bilinear, bool vertexColors = false) {
    SoftwareDrawTriangleStrip(strip.data(), int(strip.size()), texture, &color, 0, &clip, mBytes.data(), mPitch,
                              mFormat, bilinear, vertexColors);
  }

  std::vector<uint32_t> ToArgb() const {
    std::vector<uint32_t> argb(size_t(kRasterPageWidth) * kRasterPageHeight);
    // One running index can cover the page because the pitch is exactly the row's pixels, with no
    // padding.
    for (size_t i = 0; i < argb.size(); ++i) argb[i] = Widen(Get(i));
    return argb;
  }

 private:
  void Put(int x, int y, uint32_t argb) {
    uint8_t* at = mBytes.data() + size_t(y) * mPitch;
    const uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    if (mFormat == kPixelFormat565) {
      reinterpret_cast<uint16_t*>(at)[x] = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
    } else if (mFormat == kPixelFormat555) {
      reinterpret_cast<uint16_t*>(at)[x] = uint16_t((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
    } else {
      reinterpret_cast<uint32_t*>(at)[x] = argb;
    }
  }

  uint32_t Get(size_t i) const {
    if (IsSixteenBit(mFormat)) return reinterpret_cast<const uint16_t*>(mBytes.data())[i];
    return reinterpret_cast<const uint32_t*>(mBytes.data())[i];
  }

  uint32_t Widen(uint32_t pixel) const {
    // Repeats the field's top bits below it, so that full scale stays full scale: 31 becomes 248 |
    // 7 = 255, where a shift alone would stop at 248. A 5-bit 16 becomes 128 | 4 = 132.
    const auto expand = [](uint32_t field, int bits) { return (field << (8 - bits)) | (field >> (2 * bits - 8)); };
    if (mFormat == kPixelFormat565) {
      return 0xFF000000 | expand(pixel >> 11, 5) << 16 | expand((pixel >> 5) & 63, 6) << 8 | expand(pixel & 31, 5);
    }
    if (mFormat == kPixelFormat555) {
      return 0xFF000000 | expand((pixel >> 10) & 31, 5) << 16 | expand((pixel >> 5) & 31, 5) << 8 |
             expand(pixel & 31, 5);
    }
    // 0x888 pixels get an opaque top byte, while 0x8888 keeps the alpha that drawing left there.
    return mFormat == kPixelFormat888 ? pixel | 0xFF000000 : pixel;
  }

  // Members are initialised in declaration order, and mBytes is sized from mPitch, so mPitch must
  // come before it.
  int mFormat;
  int mPitch;
  std::vector<uint8_t> mBytes;
};

// A checkerboard in two colour ramps; with `disc`, only a disc with a soft rim is opaque.
std::unique_ptr<MemoryImage> MakeTexture(int size, bool disc, int squares) {
  auto image = std::make_unique<MemoryImage>(nullptr);
  image->Create(size, size);
  uint32_t* bits = image->GetBits();
  // The middle lies between texels for an even size: 7.5 for 16.
  const float centre = (size - 1) / 2.0f;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Size 16 with 4 squares gives cells of 4 texels. With 1 square both quotients are 0, so the
      // whole texture takes the light colour.
      const bool light = ((x * squares / size) + (y * squares / size)) % 2 == 0;
      const uint32_t rgb = light ? 0xF0E0B0u : uint32_t(40 + x * 160 / size) << 16 | 0x30u << 8 | uint32_t(90 + y * 150 / size);
      float alpha = 255.0f;
      if (disc) {
        const float distance = std::hypot(x - centre, y - centre) / (size / 2.0f);
        // Alpha is full up to three quarters of the radius and then falls linearly: at distance
        // 0.9 it is 0.1 * 4 * 255 = 102. Everything from the radius outwards, corners included, is
        // transparent.
        alpha = distance >= 1.0f ? 0.0f : 255.0f * std::min(1.0f, (1.0f - distance) * 4.0f);
      }
      bits[y * size + x] = uint32_t(alpha) << 24 | rgb;
    }
  }
  image->BitsChanged();
  return image;
}

std::vector<StripVertex> Quad(float cx, float cy, float size, float degrees, uint32_t color = 0xFFFFFFFF) {
  const float turn = degrees * 3.14159265f / 180.0f;
  // Half the side length is folded into both factors, so a corner is just a signed sum of c and s.
  // As y grows downwards, positive angles turn clockwise.
  const float c = std::cos(turn) * size / 2, s = std::sin(turn) * size / 2;
  // Zigzag order, as a strip needs: vertices 1 and 2 form the diagonal shared by the two
  // triangles.
  const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  std::vector<StripVertex> quad;
  for (const auto& k : corners) {
    quad.push_back({cx + k[0] * c - k[1] * s, cy + k[0] * s + k[1] * c, (k[0] + 1) / 2, (k[1] + 1) / 2, color});
  }
  return quad;
}

}  // namespace

std::vector<uint32_t> DrawRasterShowcasePage(int formatCode) {
  InitSoftwareTriangleTable();
  Page page(formatCode);
  constexpr int kHalfWidth = kRasterPageWidth / 2, kHalfHeight = kRasterPageHeight / 2;
  const Color white(255, 255, 255, 255);
  page.Fill(0, 0, kRasterPageWidth, kRasterPageHeight, 0xFF202830);

  // Top: the same turned, scaled disc over a coarse backdrop, point-sampled and bilinear.
  const auto backdrop = MakeTexture(16, false, 4);
  const auto disc = MakeTexture(64, true, 8);
  for (int panel = 0; panel < 2; ++panel) {
    const TRect<int> clip{panel * kHalfWidth, 0, kHalfWidth, kHalfHeight};
    const float cx = panel * kHalfWidth + kHalfWidth / 2.0f;
    // The backdrop is point-sampled in both panels, so they differ only in how the disc is
    // sampled.
    page.Strip(Quad(cx, kHalfHeight / 2.0f, 200, 0), backdrop.get(), Color(255, 255, 255, 96), clip, false);
    page.Strip(Quad(cx, kHalfHeight / 2.0f, 200, 30), disc.get(), white, clip, panel == 1);
  }

  // Bottom left: particles, each tinted and faded by the draw colour.
  const auto spark = MakeTexture(16, true, 1);
  // A fixed seed, so the particles do not change from run to run.
  std::mt19937 random(500);
  const TRect<int> particleClip{0, kHalfHeight, kHalfWidth, kHalfHeight};
  for (int i = 0; i < 500; ++i) {
    const float x = float(random() % kHalfWidth), y = float(kHalfHeight + random() % kHalfHeight);
    const float size = float(6 + random() % 20);
    const Color tint(int32_t(120 + random() % 136), int32_t(60 + random() % 196), int32_t(random() % 256),
                     int32_t(40 + random() % 216));
    page.Strip(Quad(x, y, size, float(random() % 90)), spark.get(), tint, particleClip, false);
  }

  // Bottom right: a vertex-coloured, textured quad half outside its clip rectangle.
  const RasterPageClip& c = kRasterPageClip;
  // The frame sits one pixel outside the clip and is drawn first, so any pixel leaking past the
  // clip would damage it. Fill does no clipping, so the clip must leave a margin of one pixel on
  // the page.
  page.Frame(c.x - 1, c.y - 1, c.width + 2, c.height + 2, 0xFFFFD040);
  const TRect<int> clip{c.x, c.y, c.width, c.height};
  // Centred on the clip's right edge, so about half of the quad has to be cut away.
  std::vector<StripVertex> straddling = Quad(float(c.x + c.width), float(c.y + c.height / 2), 220, 20);
  const uint32_t corners[4] = {0xFFFF4040, 0xFF40FF40, 0xFF4040FF, 0x80FFFFFF};
  // Replaces Quad's default white. These colours count because this strip passes vertexColors as
  // true, and the last corner, at alpha 0x80, makes the quad fade towards it.
  for (int i = 0; i < 4; ++i) straddling[size_t(i)].color = corners[i];
  page.Strip(straddling, disc.get(), white, clip, true, true);
  return page.ToArgb();
}

}  // namespace Lume
