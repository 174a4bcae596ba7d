// An image whose pixels live in memory as 0xAARRGGBB words with straight alpha.
// Other forms (colour table, native pixels, run-length data) are caches built on
// demand and dropped whenever the pixels change.
#pragma once

#include "graphics/Image.h"
#include "graphics/ImageTextureSet.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Lume {

class Graphics;
class ImageHost;
class NativeDisplay;

// Written after the last pixel of every pixel buffer, to catch overruns.
inline constexpr uint32_t kBitsSentinel = 0x4BEEFADE;

// An image's pixel array starts on a cache line, so that the vector row routines' loads and
// stores never straddle two lines in an image whose rows are a whole number of lines long.
struct PixelArrayDelete {
    void operator()(uint32_t* pixels) const;
};
using PixelArray = std::unique_ptr<uint32_t[], PixelArrayDelete>;

// count pixels, not set.
PixelArray NewPixelArray(size_t count);

// Texture option bits set by the resource loader and read by the 3-D side.
enum TextureFlags : uint32_t {
    TextureFlag_MinimizeSubdivisions = 1,
    TextureFlag_A4R4G4B4 = 4,
    TextureFlag_A8R8G8B8 = 8,
};

class MemoryImage : public Image {
public:
    // Registers with the process-wide image host, when there is one.
    MemoryImage();
    explicit MemoryImage(ImageHost* host);
    // Copies every representation the source holds, but never its textures.
    MemoryImage(const MemoryImage& other);
    MemoryImage& operator=(const MemoryImage&) = delete;
    ~MemoryImage() override;

    // Premultiplied pixels in the display's format, or the colour table converted
    // when the image is palettized.
    virtual uint32_t* GetNativeBits(const NativeDisplay& display);
    // One byte per pixel: how many pixels of the same alpha class (clear, opaque,
    // blended) follow along the row, this one included, capped at 255.
    virtual uint8_t* GetRLAlphaData();
    // The same for native pixels that are black or not.
    virtual uint8_t* GetRLAdditiveData(const NativeDisplay& display);
    // Lets the image be held by its native copy or texture instead of its pixels.
    virtual void PurgeBits();
    virtual void DeleteSWBuffers();
    virtual void Delete3DBuffers();
    virtual void DeleteExtraBuffers();
    // Redoes the palettizing and purging that were asked for before.
    virtual void ReInit();
    // Call after writing pixels got from GetBits.
    virtual void BitsChanged();
    // The same after a blit that wrote pixels only within area (in the image's pixels). The
    // flags stay as they are until the next CommitBits, which reads only such areas when no
    // other change came since it last read the pixels: a picture drawn piece by piece (a text's
    // glyphs) is not read whole before each piece.
    void BitsChangedIn(const TRect<int>& area);
    // Brings the has-transparency and has-alpha flags up to date, as a read of every pixel would.
    virtual void CommitBits();
    // For pixels made from anything but what the flags were last read from: the next
    // CommitBits reads them whole.
    void ForgetPixelsRead();
    virtual void DeleteNativeData();
    virtual void Clear();
    virtual void SetBits(const uint32_t* bits, int width, int height, bool commitBits);
    // Sizes the image; its pixels are made, zero-filled, on first use.
    virtual void Create(int width, int height);
    // Always answers width x height pixels followed by the sentinel, rebuilding them
    // from whichever representation holds the picture. Throws std::bad_alloc for a
    // negative size or one whose buffer would pass 4 GB.
    virtual uint32_t* GetBits();
    // Fixes both flags; CommitBits leaves them alone from then on.
    virtual void SetImageMode(bool hasTransparency, bool hasAlpha);
    virtual void SetVolatile(bool isVolatile);
    // Holds the image as a colour table and one byte per pixel when it has at most
    // 256 colours; false, with the pixels untouched, when it has more.
    virtual bool Palletize();

    // Software drawing. Callers have clipped every argument to both images.
    // A fill ignores the draw mode: an additive fill is drawn as a normal one.
    void FillRect(const TRect<float>& rect, const Color& color, int drawMode) override;
    void ClearRect(const TRect<float>& rect) override;
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
    // Anti-aliased in the normal mode only; an additive diagonal line draws nothing.
    void DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
    void FillScanLinesWithCoverage(const Span* spans, int numSpans, const Color& color, int drawMode,
                                   const uint8_t* coverage, int coverX, int coverY, int coverWidth,
                                   int coverHeight) override;
    // Draws only memory images (a surface image through its memory copy).
    void Blt(Image* image, int x, int y, const TRect<float>& srcRect, const Color& color, int drawMode) override;
    // A rotated blit by angle 0, so sub-pixel positions are filtered.
    void BltF(Image* image, float x, float y, const TRect<float>& srcRect, const TRect<float>& clipRect,
              const Color& color, int drawMode) override;

    // Filtered bilinearly in 16.16 fixed point. Pixels whose 2 x 2 sample would
    // reach past the source rectangle are dropped, so at angle 0 and a whole-pixel
    // position the rectangle's first and last columns and last row are not drawn.
    void BltRotated(Image* image, float x, float y, const TRect<float>& srcRect, const TRect<float>& clipRect,
                    const Color& color, int drawMode, double angle, float centerX, float centerY) override;
    // Neither form looks at the draw mode; the fast form draws only in white.
    void StretchBlt(Image* image, const TRect<float>& destRect, const TRect<float>& srcRect,
                    const TRect<float>& clipRect, const Color& color, int drawMode, bool fastStretch) override;
    // The fast form draws the run in one call; the filtered form goes a sprite at a time.
    void StretchBltSprites(Image* image, const StretchSprite* sprites, size_t count, float offsetX,
                           float offsetY, const TRect<float>& clipRect, int drawMode,
                           bool fastStretch) override;

    // Both go through the software triangle rasterizer, which ignores the draw
    // mode: an additive matrix or triangle blit blends as a normal one.
    void BltMatrix(Image* image, float x, float y, const LumeMatrix3& matrix, const TRect<float>& clipRect,
                   const Color& color, int drawMode, const TRect<float>& srcRect, bool blend) override;
    // A texture that is not a memory image draws its triangles untextured.
    void BltTrianglesTex(Image* texture, const TriVertex (*triangles)[3], int numTriangles,
                         const TRect<float>& clipRect, const Color& color, int drawMode, float tx, float ty,
                         bool blend) override;

    // The same into any 32-bit or 16-bit destination (pitch in bytes, a
    // rasterizer format code); each ends with BitsChanged.
    void BltMatrixSoftware(Image* image, float x, float y, const LumeMatrix3& matrix, const TRect<float>& clipRect,
                           const Color& color, int drawMode, const TRect<float>& srcRect, bool blend, void* pixels,
                           int pitch, int pixelFormat);
    void BltTrianglesTexSoftware(Image* texture, const TriVertex (*triangles)[3], int numTriangles,
                                 const TRect<float>& clipRect, const Color& color, int drawMode, float tx, float ty,
                                 bool blend, void* pixels, int pitch, int pixelFormat);

    // The destination area that a rotated blit may touch, within the clip; false
    // when it is empty.
    static bool RotatedBltBounds(float x, float y, const TRect<float>& srcRect, const TRect<float>& clipRect,
                                 double angle, float centerX, float centerY, TRect<double>& bounds);
    // Clips a stretch's destination and maps the cut back onto its source, in
    // source pixels; false when nothing is left.
    static bool ClipStretchRects(const TRect<float>& srcRect, const TRect<float>& clipRect,
                                 const TRect<float>& destRect, TRect<double>& outSource, TRect<float>& outDest);
    // Nearest source pixel, drawn with the colour and draw mode as the unscaled blit draws it.
    void FastStretchBlt(Image* image, const TRect<float>& destRect, const TRect<double>& srcRect,
                        const Color& color, int drawMode = DrawMode_Normal);
    // Area-weighted and separable, with integer accumulators. In white and normal mode the
    // filtered sample is composited by its own rule; with any other colour or in additive mode
    // the sample is drawn as the unscaled blit draws a source pixel.
    void SlowStretchBlt(Image* image, const TRect<float>& destRect, const TRect<double>& srcRect,
                        const Color& color = Color::White, int drawMode = DrawMode_Normal);

    void NormalBlt(MemoryImage* source, int x, int y, const TRect<float>& srcRect, const Color& color);
    void AdditiveBlt(MemoryImage* source, int x, int y, const TRect<float>& srcRect, const Color& color);
    // Diagonal lines; horizontal and vertical ones are fills.
    void NormalDrawLine(double x1, double y1, double x2, double y2, const Color& color);
    void AdditiveDrawLine(double x1, double y1, double x2, double y2, const Color& color);
    void NormalDrawLineAA(double x1, double y1, double x2, double y2, const Color& color);

    // The smallest rectangle holding every pixel whose alpha is not 0 (empty when there is none),
    // kept until the pixels change. It is worked out at the second call between two changes, so
    // that a picture that changes as often as it is drawn never pays for the pass: false, with
    // bounds untouched, until then.
    bool VisibleBounds(TRect<int>& bounds);

    std::unique_ptr<Graphics> GetGraphics();
    void DeleteTextureData();
    const NativeDisplay& GetHostDisplay() const;

    PixelArray mBits;
    int mBitsChangedCount = 0;
    std::unique_ptr<ImageTextureSet> mTextureData;
    uint32_t mTextureFlags = 0;
    std::unique_ptr<uint32_t[]> mColorTable;
    std::unique_ptr<uint8_t[]> mColorIndices;
    bool mForcedMode = false;
    bool mHasTrans = false;
    bool mHasAlpha = false;
    bool mIsVolatile = false;
    bool mPurgeBits = false;
    bool mWantPal = false;
    std::unique_ptr<uint32_t[]> mNativeAlphaData;
    std::unique_ptr<uint8_t[]> mRLAlphaData;
    std::unique_ptr<uint8_t[]> mRLAdditiveData;
    bool mBitsChanged = false;
    // Set while the flags are those CommitBits read from the pixels, or from a new picture's
    // pixels (all clear) that GetBits has still to make, and every change of the pixels since
    // lies within mChangedArea (blits, through BitsChangedIn). Then mClearPixel and mPartialPixel
    // index a pixel of alpha 0 and one of alpha 1 to 254, for the flags that are set. Any other
    // change of the pixels clears it, and so do pixels that GetBits makes from anything but
    // those clear ones (a colour table, a native copy, a texture, a surface).
    bool mFlagsFromBits = false;
    // Set while the flags are those of the clear pixels that GetBits has still to make.
    bool mFlagsFromZeros = false;
    // The bounds of the blits since the last CommitBits, within the image; empty when none.
    TRect<int> mChangedArea;
    size_t mClearPixel = 0;
    size_t mPartialPixel = 0;
    ImageHost* mApp = nullptr;
    // VisibleBounds's: the change count it was last asked at, and whether it knows the bounds.
    int mBoundsChangeCount = -1;
    bool mBoundsKnown = false;
    TRect<int> mVisibleBounds;

private:
    size_t PixelCount() const;
    void AllocateBits();
    // CommitBits's update of flags that were up to date before the pixels changed within area
    // (within the image) alone: false when a flag's known pixel lost its alpha class and the
    // area holds no other, so that only a look at the whole picture can tell.
    bool UpdateFlagsIn(const TRect<int>& area);
};

// Gives each pixel the index of its colour in order of first appearance; the
// table's unused entries repeat the first colour. False at a 257th colour.
bool BuildPalette(const uint32_t* pixels, int width, int height, uint8_t* indices, uint32_t* table);

// Pixels 0xAARRGGBB into the display's native words, premultiplied as the
// surface blits read them (what GetNativeBits holds for each pixel).
void ConvertToNative(const NativeDisplay& display, const uint32_t* argb, uint32_t* native, size_t count);

} // namespace Lume
