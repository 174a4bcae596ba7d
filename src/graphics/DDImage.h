// An image that can also hold its picture in a display surface, in the screen's
// own pixel format. Each drawing call goes to the surface when the picture is
// opaque or colour-keyed, and to the memory copy in software otherwise.
#pragma once

#include "graphics/MemoryImage.h"
#include "graphics/NativeSurface.h"

#include <functional>
#include <memory>
#include <vector>

namespace Lume {

class DDInterface;
class NativeDisplay;

class DDImage : public MemoryImage {
public:
    explicit DDImage(DDInterface* display);
    // On the display of the process-wide image host.
    DDImage();
    DDImage(const DDImage&) = delete;
    DDImage& operator=(const DDImage&) = delete;
    ~DDImage() override;

    bool PolyFill(const TPoint<int>* points, int numPoints, const TRect<float>& clipRect, const Color& color,
                  int drawMode, int offsetX, int offsetY, bool convex) override;
    void FillRect(const TRect<float>& rect, const Color& color, int drawMode) override;
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
    void DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
    void FillScanLinesWithCoverage(const Span* spans, int numSpans, const Color& color, int drawMode,
                                   const uint8_t* coverage, int coverX, int coverY, int coverWidth,
                                   int coverHeight) override;
    void Blt(Image* image, int x, int y, const TRect<float>& srcRect, const Color& color,
             int drawMode) override;
    void BltF(Image* image, float x, float y, const TRect<float>& srcRect, const TRect<float>& clipRect,
              const Color& color, int drawMode) override;
    void BltRotated(Image* image, float x, float y, const TRect<float>& srcRect, const TRect<float>& clipRect,
                    const Color& color, int drawMode, double angle, float centerX, float centerY) override;
    void StretchBlt(Image* image, const TRect<float>& destRect, const TRect<float>& srcRect,
                    const TRect<float>& clipRect, const Color& color, int drawMode,
                    bool fastStretch) override;
    // A StretchBlt a sprite, each choosing its own way (surface, device or memory copy).
    void StretchBltSprites(Image* image, const StretchSprite* sprites, size_t count, float offsetX,
                           float offsetY, const TRect<float>& clipRect, int drawMode,
                           bool fastStretch) override;
    void BltMatrix(Image* image, float x, float y, const LumeMatrix3& matrix, const TRect<float>& clipRect,
                   const Color& color, int drawMode, const TRect<float>& srcRect, bool blend) override;
    void BltTrianglesTex(Image* texture, const TriVertex (*triangles)[3], int numTriangles,
                         const TRect<float>& clipRect, const Color& color, int drawMode, float tx, float ty,
                         bool blend) override;
    void BltMirror(Image* image, int x, int y, const TRect<float>& srcRect, const Color& color,
                   int drawMode) override;
    void StretchBltMirror(Image* image, const TRect<float>& destRect, const TRect<float>& srcRect,
                          const TRect<float>& clipRect, const Color& color, int drawMode,
                          bool fastStretch) override;

    void PurgeBits() override;
    void DeleteExtraBuffers() override;
    void ReInit() override;
    void BitsChanged() override;
    void CommitBits() override;
    void DeleteNativeData() override;
    void Create(int width, int height) override;
    // The memory pixels, read back from the surface when it is the only copy;
    // null when the surface may not or cannot be locked.
    uint32_t* GetBits() override;
    bool Palletize() override;

    virtual void SetVideoMemory(bool videoMemory);
    virtual bool EnsureSurface();
    virtual void NormalFillRect(const TRect<float>& rect, const Color& color);
    virtual void AdditiveFillRect(const TRect<float>& rect, const Color& color);
    virtual void NormalBlt(Image* image, int x, int y, const TRect<float>& srcRect, const Color& color);
    virtual void AdditiveBlt(Image* image, int x, int y, const TRect<float>& srcRect, const Color& color);
    virtual void NormalDrawLine(double x1, double y1, double x2, double y2, const Color& color);
    virtual void AdditiveDrawLine(double x1, double y1, double x2, double y2, const Color& color);
    virtual void NormalDrawLineAA(double x1, double y1, double x2, double y2, const Color& color);
    virtual void AdditiveDrawLineAA(double x1, double y1, double x2, double y2, const Color& color);
    virtual void NormalBltMirror(Image* image, int x, int y, const TRect<float>& srcRect, const Color& color);
    virtual void AdditiveBltMirror(Image* image, int x, int y, const TRect<float>& srcRect,
                                   const Color& color);
    // Counted: only the first lock locks the surface and only the last unlock unlocks it.
    // False on the hardware-drawing target, and when no surface exists or can be built.
    virtual bool LockSurface();
    virtual bool UnlockSurface();
    // Adopts a surface made elsewhere; the image takes its size and never drops it.
    virtual void SetSurface(const std::shared_ptr<NativeSurface>& surface);

    // Clips like ClipStretchRects, but what is cut off on the destination's right
    // is dropped from the source's left, as a mirrored stretch reads it.
    static bool ClipStretchRectsMirrored(const TRect<float>& srcRect, const TRect<float>& clipRect,
                                         const TRect<float>& destRect, TRect<double>& outSource,
                                         TRect<float>& outDest);

    bool IsDirect3DTarget() const;
    NativeSurface* GetSurface();
    bool BuildSurface();
    void DeleteDDSurface();
    void DropMemoryCopies();

    // One 0xAARRGGBB pixel in a surface format, truncating each channel; alpha is dropped.
    static uint32_t ToSurfaceValue(uint32_t argb, const NativeDisplay& display, const SurfaceFormat& format);
    // A surface value back to an opaque pixel; the bits the format drops read as 0.
    static uint32_t FromSurfaceValue(uint32_t value, const NativeDisplay& display);

    DDInterface* mDisplay;
    std::shared_ptr<NativeSurface> mSurface;
    bool mAdopted = false;
    bool mNoLock = false;
    bool mVideoMemory = false;
    bool mSurfaceWanted = false;
    int32_t mLockCount = 0;
    SurfaceDesc mLockedDesc;

private:
    // Locks the surface and hands its description to draw when the surface is 16 or
    // 32 bits deep, then unlocks; false when there was no surface to lock.
    bool DrawOnSurface(const std::function<void(const SurfaceDesc&)>& draw);
    // The rasterizer's format code of the locked surface; 0 for a layout it has none for.
    int RasterizerFormat() const;
    // Set while the rasterizer draws on the locked surface: its closing BitsChanged
    // must not drop the surface it drew on.
    bool mDrawingOnSurface = false;
    // Writes the memory copy into a new surface; false when the lock fails.
    bool FillSurfaceFromBits();
    // Blits a surface image's surface onto this one's, lifting a held lock around it.
    void BltSurfaceToSurface(DDImage* source, int x, int y, const TRect<int>& sourceRect);
    bool IsCursorArea() const;
    void DrawRunLengthBlt(MemoryImage* source, int x, int y, const TRect<int>& rect, const Color& color,
                          bool mirror);
    void DrawAdditiveBlt(MemoryImage* source, int x, int y, const TRect<int>& rect, const Color& color,
                         bool mirror);
    void DrawVolatileBlt(MemoryImage* source, int x, int y, const TRect<int>& rect);
    void DrawNativeCopy(MemoryImage* source, int x, int y, const TRect<int>& rect);
    void FillSpansWithCoverage(const Span* spans, int numSpans, const Color& color, const uint8_t* coverage,
                               int coverX, int coverY, int coverWidth);
    void StretchSoftware(MemoryImage* source, const TRect<float>& dest, const TRect<double>& sourceRect,
                         const Color& color, int drawMode, bool mirror);
    void StretchBySurfaceBlt(DDImage* source, const TRect<float>& dest, const TRect<double>& sourceRect);
    // A filtered stretch's picture written into the surface at (x, y) row by
    // row as the plain copy writes it (a clear pixel skipped), each row
    // converted to native words on the way; false at the first row with partial
    // alpha, which the copy does not draw (the rows above it are drawn).
    bool DrawFilteredCopy(MemoryImage& filtered, int x, int y);

    // The filtered stretch's picture and one row of native words, kept
    // between drawings so that a stretch every frame takes no fresh memory.
    std::unique_ptr<MemoryImage> mFilteredScratch;
    std::vector<uint32_t> mNativeRow;
};

} // namespace Lume
