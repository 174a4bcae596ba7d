// Rotated, stretched and mirrored-stretched blits into a surface image, and the
// matrix and triangle blits handed to the software rasterizer on the locked surface.
#include "graphics/DDImage.h"

#include "graphics/D3DInterface.h"
#include "graphics/DDInterface.h"
#include "graphics/RotatedSampling.h"
#include "graphics/SourcePixels.h"
#include "graphics/SurfacePixels.h"
#include "raster/FillTypes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Lume {

namespace {

using RotatedSampling::Sample;

// The surface rules of the rotated blit, per format, colour and mode.
class RotatedSurfaceRule {
public:
    // Settles once what the operator needs for each pixel. In normal mode a coloured draw passes
    // its alpha on through the coverage scale; additive mode leaves that scale at 256 and folds
    // alpha into mShare instead.
    RotatedSurfaceRule(const SurfaceDesc& desc, const DDInterface& display, const Color& color, int drawMode)
        : mChannels(desc, display), mAdditive(drawMode == DrawMode_Additive), mWhite(color == Color::White),
          mPacked(display.mRGBOrder ? SurfacePixels::PackedMask(desc.format) : 0),
          mRGBOrder32(desc.format.bitCount == 32 && display.mRGBOrder)
    {
        const int32_t channels[3] = {color.mRed, color.mGreen, color.mBlue};
        const uint32_t alpha = uint32_t(std::clamp(color.mAlpha, 0, 255));
        for (int c = 0; c < 3; ++c) {
            const uint32_t channel = uint32_t(std::clamp(channels[c], 0, 255));
            // One is added so that a full channel multiplies by 256: 255 becomes 256 and the later
            // shift by 8 gives the sample back unchanged.
            mTint[c] = channel + 1;
            // Colour and alpha together, used by the additive branch: channel 200 at alpha 128
            // gives 200 * 128 / 255 = 100.
            mShare[c] = mWhite ? 255 : channel * alpha / 255;
        }
        mCoverageScale = !mAdditive && !mWhite ? alpha : 256;
    }

    uint32_t CoverageScale() const { return mCoverageScale; }

    // Returns the new surface word for the old word d. In normal mode the sample is added whole
    // and only d is scaled down, so its channels must already be weighted by their coverage. The
    // sums are read as 16-bit values with the channel in the upper 8 bits. The branches round
    // differently, so merging them would change pixels.
    uint32_t operator()(uint32_t d, const Sample& s) const
    {
        const uint32_t sums[3] = {s.red, s.green, s.blue};
        // The cap stops the subtraction from wrapping: coverage of 256 or more gives keep 0, and
        // nothing of d remains.
        const uint32_t keep = 256 - std::min<uint32_t>(s.coverage, 256);
        if (mAdditive) {
            return mChannels.Sum([&](int c, uint32_t m) {
                // Red is narrowed before the multiply, the other channels after it. With 5 bits, a
                // sum of 0xFF00 and a share of 255, red gives 31 * 255 >> 8 = 30, while blue gives
                // 31.
                const uint32_t extra = c == 0 ? ((sums[0] >> (16 - mChannels.bits[0])) * mShare[0]) >> 8
                                              : (sums[c] * mShare[c]) >> (24 - mChannels.bits[c]);
                return mChannels.Saturate(c, int64_t((d & m) >> mChannels.shift[c]) + extra);
            });
        }
        // The channel is scaled in place, so the last mask is needed to drop fraction bits that
        // would otherwise land in the channel below.
        const auto destPart = [&](uint32_t m) { return (((d & m) * keep) >> 8) & m; };
        if (!mWhite) {
            return mChannels.Sum([&](int c, uint32_t m) {
                // Blue loses its low 8 bits before the tint and the others keep them until the
                // single shift, so equal sums can round differently.
                const uint32_t sample = c == 2 ? ((sums[2] >> 8) * mTint[2]) >> (16 - mChannels.bits[2])
                                               : (sums[c] * mTint[c]) >> (24 - mChannels.bits[c]);
                return (sample << mChannels.shift[c]) + destPart(m);
            });
        }
        const uint32_t p = (sums[0] >> 8) << 16 | (sums[1] >> 8) << 8 | sums[2] >> 8;
        if (mPacked == SurfacePixels::kPacked565) {
            // Spread form puts green in the upper half, at bit 21, so one multiply scales all
            // three channels without them running into each other. That leaves room for a 5-bit
            // factor only: keep 256 becomes 32, an exact copy, and keep 255 already becomes 31.
            return SurfacePixels::Fold(((SurfacePixels::Spread(d, mPacked) * (keep >> 3)) >> 5 & mPacked) +
                                       ((p >> 8) & 0xF800) + ((p & 0xFC00) << 11) + ((p >> 3) & 0x1F));
        }
        if (mPacked == SurfacePixels::kPacked555) {
            // As above, with red one bit lower and green cut to 5 bits.
            return SurfacePixels::Fold(((SurfacePixels::Spread(d, mPacked) * (keep >> 3)) >> 5 & mPacked) +
                                       ((p >> 9) & 0x7C00) + ((p & 0xF800) << 10) + ((p >> 3) & 0x1F));
        }
        if (mRGBOrder32) {
            uint32_t result = 0;
            // Each byte is summed on its own and wraps at 8 bits instead of saturating. The loop
            // stops before bit 24, so the top byte of the result is zero.
            for (int shift = 0; shift < 24; shift += 8)
                result |= ((((p >> shift) & 0xFF) + ((((d >> shift) & 0xFF) * keep) >> 8)) & 0xFF) << shift;
            return result;
        }
        return mChannels.Sum([&](int c, uint32_t m) {
            return ((sums[c] >> (16 - mChannels.bits[c])) << mChannels.shift[c]) + destPart(m);
        });
    }

private:
    SurfacePixels::Channels mChannels;
    bool mAdditive;
    bool mWhite;
    // Zero when the display's channels are not in red, green, blue order; the blend then takes the
    // general per-channel sum at the end.
    uint32_t mPacked;
    bool mRGBOrder32;
    uint32_t mTint[3];
    uint32_t mShare[3];
    uint32_t mCoverageScale;
};

} // namespace

// Picks one of three routes: the device for a device target, MemoryImage's version where the
// surface cannot hold the result, or a sampled walk over the locked surface. An image marked
// mNoLock draws nothing unless it is a device target.
void DDImage::BltRotated(Image* image, float x, float y, const TRect<float>& srcRect,
                         const TRect<float>& clipRect, const Color& color, int drawMode, double angle,
                         float centerX, float centerY)
{
    image->mDrawn = true;
    if (IsDirect3DTarget()) {
        mDisplay->mD3DInterface->BltRotated(image, x, y, srcRect, clipRect, color, drawMode, angle, centerX,
                                            centerY);
        return;
    }
    if (mNoLock)
        return;
    CommitBits();
    const bool keyed = mSurface && mSurface->HasColorKey();
    // Transparency alone does not rule the surface out: with a colour key on the surface, the
    // direct route is still taken.
    if (mHasAlpha || (mHasTrans && !keyed) || mDisplay->mIs3D || !GetSurface()) {
        MemoryImage::BltRotated(image, x, y, srcRect, clipRect, color, drawMode, angle, centerX, centerY);
        return;
    }
    auto* source = dynamic_cast<MemoryImage*>(image);
    const TRect<int> sourceRect = FloatRectToIntRect(srcRect);
    TRect<double> bounds;
    // The source rectangle has to lie wholly inside the picture, because the walk reads pixels
    // from it. The sums are made in 64 bits so that a huge width cannot overflow past the test.
    const bool drawable = source && sourceRect.mX >= 0 && sourceRect.mY >= 0 && sourceRect.mWidth >= 0 &&
                          sourceRect.mHeight >= 0 &&
                          int64_t(sourceRect.mX) + sourceRect.mWidth <= source->GetWidth() &&
                          int64_t(sourceRect.mY) + sourceRect.mHeight <= source->GetHeight() &&
                          RotatedBltBounds(x, y, srcRect, clipRect, angle, centerX, centerY, bounds);
    // The surface is locked even when nothing is drawable, so the memory copies below are dropped
    // in that case too.
    const bool locked = DrawOnSurface([&](const SurfaceDesc& desc) {
        if (!drawable)
            return;
        source->CommitBits();
        const RotatedSampling::RotatedWalk walk = RotatedSampling::MakeRotatedWalk(
            sourceRect, source->GetWidth(), bounds, x, y, centerX, centerY, angle);
        const RotatedSurfaceRule rule(desc, *mDisplay, color, drawMode);
        const SurfacePixels::Target target(desc);
        WithSourcePixels(*source, [&](const auto& pixels) {
            RotatedSampling::ForEachRotatedSample(walk, pixels, rule.CoverageScale(),
                                                  [&](int px, int py, const Sample& sample) {
                                                      // The rule blends with what is already there, so
                                                      // each sample is a read followed by a write of the
                                                      // same pixel.
                                                      target.Write(px, py, rule(target.Read(px, py), sample));
                                                  });
        });
    });
    if (locked)
        DropMemoryCopies();
}

// Clips as for a plain stretch, then moves the source start. In a mirrored picture the part cut
// from the right of the destination comes off the left of the source.
bool DDImage::ClipStretchRectsMirrored(const TRect<float>& srcRect, const TRect<float>& clipRect,
                                       const TRect<float>& destRect, TRect<double>& outSource,
                                       TRect<float>& outDest)
{
    if (!ClipStretchRects(srcRect, clipRect, destRect, outSource, outDest))
        return false;
    const double kx = double(srcRect.mWidth) / double(destRect.mWidth);
    // Total cut minus left cut is the right cut. With a source 100 wide on a destination 200 wide,
    // clipped by 20 on the left and 40 on the right, kx is 0.5 and the source starts at 0.5 * (60
    // - 20) = 20.
    outSource.mX = kx * (int(destRect.mWidth - outDest.mWidth) - int(outDest.mX - destRect.mX)) + srcRect.mX;
    return true;
}

void DDImage::StretchBltSprites(Image* image, const StretchSprite* sprites, size_t count, float offsetX,
                                float offsetY, const TRect<float>& clipRect, int drawMode, bool fastStretch)
{
    // The qualified name makes this a non-virtual call, so it cannot come back to this override.
    Image::StretchBltSprites(image, sprites, count, offsetX, offsetY, clipRect, drawMode, fastStretch);
}

// A fast stretch goes straight to the surface, by surface blit or by nearest-pixel loop. A
// filtered one is first drawn into the scratch picture, then copied or blitted from there.
void DDImage::StretchBlt(Image* image, const TRect<float>& destRect, const TRect<float>& srcRect,
                         const TRect<float>& clipRect, const Color& color, int drawMode, bool fastStretch)
{
    image->mDrawn = true;
    CommitBits();
    if (IsDirect3DTarget()) {
        // Where the surfaces would stretch a picture of a surface image (below), the
        // device reads the texels they read.
        auto* surfaceSource = dynamic_cast<DDImage*>(image);
        const bool bySurfaces = surfaceSource && color == Color::White && drawMode == DrawMode_Normal &&
                                !surfaceSource->mHasAlpha;
        mDisplay->mD3DInterface->StretchBlt(image, destRect, srcRect, clipRect, color, drawMode, fastStretch,
                                            false, bySurfaces);
        return;
    }
    // The two kinds have different limits: a fast stretch needs only a surface, while a filtered
    // one leaves the surface route for alpha, transparency or 3-D mode.
    const bool software = fastStretch ? !GetSurface() : mHasAlpha || mHasTrans || mDisplay->mIs3D;
    if (software) {
        MemoryImage::StretchBlt(image, destRect, srcRect, clipRect, color, drawMode, fastStretch);
        return;
    }
    TRect<double> source;
    TRect<float> dest;
    if (!ClipStretchRects(srcRect, clipRect, destRect, source, dest))
        return;
    auto* memorySource = dynamic_cast<MemoryImage*>(image);
    if (fastStretch) {
        auto* surfaceSource = dynamic_cast<DDImage*>(image);
        // The surface blit takes no colour, additive mode or partial alpha, so a draw that needs
        // one of these goes through the pixel loop.
        if (surfaceSource && color == Color::White && drawMode == DrawMode_Normal &&
            !surfaceSource->mHasAlpha && surfaceSource->GetSurface()) {
            StretchBySurfaceBlt(surfaceSource, dest, source);
            DropMemoryCopies();
        } else if (memorySource) {
            StretchSoftware(memorySource, dest, source, color, drawMode, false);
        } else {
            DropMemoryCopies();
        }
        return;
    }
    // Filtered: into a picture of its own first, which then comes in with the colour and mode.
    const TRect<int> area = FloatRectToIntRect(dest);
    // The scratch picture is made on first use and then kept by this image, so its contents last
    // only until the next filtered stretch.
    if (!mFilteredScratch)
        mFilteredScratch = std::make_unique<MemoryImage>(mApp);
    MemoryImage& filtered = *mFilteredScratch;
    filtered.Create(area.mWidth, area.mHeight);
    // Clipping is already done, so the visible part is drawn at the scratch picture's origin and
    // later placed at area's corner with no further clip.
    filtered.SlowStretchBlt(image, TRect<float>(0, 0, float(area.mWidth), float(area.mHeight)), source);
    // In white and normal mode a picture without partial alpha is the plain copy
    // the blit would make (a clear pixel skipped): straight into the surface. A
    // row with partial alpha hands the whole picture to the blit, which draws the
    // rows already copied again as they stand.
    const bool copied = drawMode == DrawMode_Normal && color == Color::White && !mNoLock && GetSurface() &&
                        area.mWidth > 0 && area.mHeight > 0 && DrawFilteredCopy(filtered, area.mX, area.mY);
    if (copied) {
        filtered.mDrawn = true;
        DropMemoryCopies();
    } else {
        Blt(&filtered, area.mX, area.mY, TRect<float>(0, 0, float(area.mWidth), float(area.mHeight)), color,
            drawMode);
    }
    // The picture's words are kept for the next stretch; its derived copies are not.
    filtered.DeleteNativeData();
}

// Copies row by row and gives up at the first row with partial alpha, returning false. It does no
// clipping: x, y and the picture's size must already fit the surface.
bool DDImage::DrawFilteredCopy(MemoryImage& filtered, int x, int y)
{
    bool partial = false;
    DrawOnSurface([&](const SurfaceDesc& desc) {
        const int width = filtered.GetWidth();
        const int bytes = desc.format.bitCount / 8;
        // In the 8-bit layout an opaque pixel is its own native word.
        const NativeDisplay& display = *mDisplay;
        // Only with exactly this layout can a fully opaque row be copied as it stands, without
        // conversion.
        const bool identity = bytes == 4 && display.mRedMask == 0xFF0000 && display.mGreenMask == 0xFF00 &&
                              display.mBlueMask == 0xFF && display.mRedBits == 8 && display.mGreenBits == 8 &&
                              display.mBlueBits == 8;
        mNativeRow.resize(size_t(width));
        uint32_t* const native = mNativeRow.data();
        const uint32_t* const bits = filtered.GetBits();
        for (int j = 0; j < filtered.GetHeight(); ++j) {
            const uint32_t* const row = bits + size_t(j) * size_t(width);
            uint32_t opaque = 0xFF;
            uint32_t partialAlpha = 0;
            for (int i = 0; i < width; ++i) {
                const uint32_t alpha = row[i] >> 24;
                opaque &= alpha;
                // The unsigned subtraction tests for 1 to 254 in one comparison: alpha 0 wraps to
                // a huge value and 255 gives 254, so neither counts as partial.
                partialAlpha |= uint32_t(alpha - 1 < 254);
            }
            if (partialAlpha != 0) {
                partial = true;
                return;
            }
            uint8_t* const line = desc.pixels + int64_t(y + j) * desc.pitch + int64_t(x) * bytes;
            if (opaque == 0xFF && identity) {
                std::memcpy(line, row, size_t(width) * 4);
                continue;
            }
            ConvertToNative(display, row, native, size_t(width));
            for (int i = 0; i < width; ++i) {
                // A zero top byte marks a clear pixel, and the surface keeps what it had there.
                if (native[i] <= 0x00FFFFFF)
                    continue;
                if (bytes == 4) {
                    std::memcpy(line + size_t(i) * 4, &native[i], 4);
                } else {
                    const uint16_t narrow = uint16_t(native[i]);
                    std::memcpy(line + size_t(i) * 2, &narrow, 2);
                }
            }
        }
    });
    return !partial;
}

// On a surface, fastStretch makes no difference: the mirrored picture is always drawn by the
// nearest-pixel loop, never filtered.
void DDImage::StretchBltMirror(Image* image, const TRect<float>& destRect, const TRect<float>& srcRect,
                               const TRect<float>& clipRect, const Color& color, int drawMode,
                               bool fastStretch)
{
    image->mDrawn = true;
    CommitBits();
    if (IsDirect3DTarget()) {
        mDisplay->mD3DInterface->StretchBlt(image, destRect, srcRect, clipRect, color, drawMode, fastStretch,
                                            true);
        return;
    }
    if (!GetSurface()) {
        MemoryImage::StretchBltMirror(image, destRect, srcRect, clipRect, color, drawMode, fastStretch);
        return;
    }
    TRect<double> source;
    TRect<float> dest;
    if (!ClipStretchRectsMirrored(srcRect, clipRect, destRect, source, dest))
        return;
    if (auto* memorySource = dynamic_cast<MemoryImage*>(image))
        StretchSoftware(memorySource, dest, source, color, drawMode, true);
    else
        DropMemoryCopies();
}

// Both images must have a surface; the caller checks this. The source's transparency flag tells
// the blit whether to skip keyed pixels.
void DDImage::StretchBySurfaceBlt(DDImage* source, const TRect<float>& dest, const TRect<double>& sourceRect)
{
    const TRect<int> area = FloatRectToIntRect(dest);
    const SurfaceRect destRect{area.mX, area.mY, area.mX + area.mWidth, area.mY + area.mHeight};
    // The right and bottom edges are truncated after the addition. Start 10.5 and width 4.75 give
    // 10 to 15, five pixels, where truncating the width alone would give four.
    const SurfaceRect fromRect{int(sourceRect.mX), int(sourceRect.mY), int(sourceRect.mX + sourceRect.mWidth),
                               int(sourceRect.mY + sourceRect.mHeight)};
    // The blit runs with the lock let go, and mLockCount stays as it is so that outer holders
    // still balance. Locking again refills mLockedDesc, so pixel pointers read before this call
    // must not be kept.
    if (mLockCount > 0)
        mSurface->Unlock();
    mSurface->Blt(destRect, *source->mSurface, fromRect, source->mHasTrans);
    if (mLockCount > 0)
        mSurface->Lock(mLockedDesc);
}

// Steps through the source in 16.16 fixed point and takes the nearest pixel below. Draw modes
// other than additive and normal write nothing.
void DDImage::StretchSoftware(MemoryImage* source, const TRect<float>& dest, const TRect<double>& sourceRect,
                              const Color& color, int drawMode, bool mirror)
{
    const TRect<int> area = FloatRectToIntRect(dest);
    const bool locked = DrawOnSurface([&](const SurfaceDesc& desc) {
        if (area.mWidth <= 0 || area.mHeight <= 0)
            return;
        source->CommitBits();
        const uint32_t* native = source->GetNativeBits(*mDisplay);
        // With a colour table the native words are the converted table, reached through the index;
        // otherwise there is one word for each pixel.
        const uint8_t* indices = source->mColorTable ? source->mColorIndices.get() : nullptr;
        const SurfacePixels::Target target(desc);
        const SurfacePixels::Channels ch(desc, *mDisplay);
        const bool white = color == Color::White;
        const uint32_t colorAlpha = uint32_t(std::clamp(color.mAlpha, 0, 255));
        const int32_t channels[3] = {color.mRed, color.mGreen, color.mBlue};
        uint32_t share[3];
        for (int c = 0; c < 3; ++c)
            share[c] = white ? 255 : uint32_t(std::clamp(channels[c], 0, 255)) * colorAlpha / 255;
        const int64_t columnStart = int64_t(sourceRect.mX * 65536.0);
        // A source 100 wide over 300 pixels steps by 21845; the last pixel stands at 299 * 21845
        // >> 16 = 99, still inside.
        const int64_t columnStep = int64_t(sourceRect.mWidth * 65536.0 / area.mWidth);
        int64_t rowPosition = int64_t(sourceRect.mY * 65536.0);
        const int64_t rowStep = int64_t(sourceRect.mHeight * 65536.0 / area.mHeight);
        const int sourceWidth = source->GetWidth();
        const int sourceHeight = source->GetHeight();
        for (int i = 0; i < area.mHeight; ++i, rowPosition += rowStep) {
            const int row = std::clamp(int(rowPosition >> 16), 0, sourceHeight - 1);
            int64_t columnPosition = columnStart;
            for (int j = 0; j < area.mWidth; ++j, columnPosition += columnStep) {
                const int column = std::clamp(int(columnPosition >> 16), 0, sourceWidth - 1);
                const size_t index = size_t(row) * size_t(sourceWidth) + size_t(column);
                const uint32_t n = indices ? native[indices[index]] : native[index];
                // The source is still read from left to right; only the writing side is reversed.
                // For an area at 10 of width 4, j = 0 lands on 13 and j = 3 on 10.
                const int x = mirror ? area.mX + area.mWidth - 1 - j : area.mX + j;
                const uint32_t d = target.Read(x, area.mY + i);
                const uint32_t sourceAlpha = n >> 24;
                if (drawMode == DrawMode_Additive) {
                    if (n == 0)
                        continue;
                    target.Write(x, area.mY + i, ch.Sum([&](int c, uint32_t m) {
                        if (white)
                            return ch.Saturate(c, int64_t(((d & m) + (n & m)) >> ch.shift[c]));
                        return ch.Saturate(c, int64_t((d & m) >> ch.shift[c]) +
                                                  int64_t(((n & m) >> ch.shift[c]) * share[c] / 256));
                    }));
                } else if (drawMode == DrawMode_Normal && white) {
                    if (sourceAlpha == 0)
                        continue;
                    // The source word is added unscaled, so its channels must already be
                    // multiplied by its alpha. At alpha 255 the factor left for d is 1/256, which
                    // the shift and mask bring to zero.
                    target.Write(x, area.mY + i, n + ch.Sum([&](int, uint32_t m) {
                        return (((d & m) * (256 - sourceAlpha)) >> 8) & m;
                    }));
                } else if (drawMode == DrawMode_Normal) {
                    // Both alphas decide how much of d stays: 128 and 128 give 64, leaving
                    // 192/256. The share already holds the colour's alpha, so the source is not
                    // multiplied by a again.
                    const uint32_t a = sourceAlpha * colorAlpha / 255;
                    if (a == 0)
                        continue;
                    target.Write(x, area.mY + i, ch.Sum([&](int c, uint32_t m) {
                        return (((d & m) * (256 - a) + (n & m) * share[c]) >> 8) & m;
                    }));
                }
            }
        }
    });
    if (locked)
        DropMemoryCopies();
}

// Reads mLockedDesc, so it is meaningful only while the surface is locked. Zero means the
// rasterizer has no matching format, and callers then draw nothing.
int DDImage::RasterizerFormat() const
{
    const SurfaceFormat& format = mLockedDesc.format;
    if (format.bitCount == 32)
        return kPixelFormat888;
    if (format == kFormat565)
        return kPixelFormat565;
    if (format == kFormat555)
        return kPixelFormat555;
    return 0;
}

void DDImage::BltMatrix(Image* image, float x, float y, const LumeMatrix3& matrix,
                        const TRect<float>& clipRect, const Color& color, int drawMode,
                        const TRect<float>& srcRect, bool blend)
{
    image->mDrawn = true;
    if (IsDirect3DTarget()) {
        mDisplay->mD3DInterface->BltTransformed(image, x, y, matrix, clipRect, color, drawMode, srcRect,
                                                blend);
        return;
    }
    if (!GetSurface()) {
        MemoryImage::BltMatrix(image, x, y, matrix, clipRect, color, drawMode, srcRect, blend);
        return;
    }
    const bool locked = DrawOnSurface([&](const SurfaceDesc& desc) {
        if (const int format = RasterizerFormat()) {
            // The flag is raised just around the rasterizer call, so an early return added between
            // the two assignments would leave it set.
            mDrawingOnSurface = true;
            BltMatrixSoftware(image, x, y, matrix, clipRect, color, drawMode, srcRect, blend, desc.pixels,
                              desc.pitch, format);
            mDrawingOnSurface = false;
        }
    });
    if (locked)
        DropMemoryCopies();
}

// Follows the same three routes as BltMatrix, with the triangles passed on unclipped along with
// clipRect.
void DDImage::BltTrianglesTex(Image* texture, const TriVertex (*triangles)[3], int numTriangles,
                              const TRect<float>& clipRect, const Color& color, int drawMode, float tx,
                              float ty, bool blend)
{
    texture->mDrawn = true;
    if (IsDirect3DTarget()) {
        mDisplay->mD3DInterface->DrawTrianglesTex(texture, triangles, numTriangles, clipRect, color, drawMode,
                                                  tx, ty, blend);
        return;
    }
    if (!GetSurface()) {
        MemoryImage::BltTrianglesTex(texture, triangles, numTriangles, clipRect, color, drawMode, tx, ty,
                                     blend);
        return;
    }
    const bool locked = DrawOnSurface([&](const SurfaceDesc& desc) {
        if (const int format = RasterizerFormat()) {
            mDrawingOnSurface = true;
            BltTrianglesTexSoftware(texture, triangles, numTriangles, clipRect, color, drawMode, tx, ty,
                                    blend, desc.pixels, desc.pitch, format);
            mDrawingOnSurface = false;
        }
    });
    if (locked)
        DropMemoryCopies();
}

} // namespace Lume
