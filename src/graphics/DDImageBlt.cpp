// Unscaled blits of memory images into a surface image's locked surface: the
// plain copy of pre-converted pixels, the run-length blend, the direct blend of
// volatile sources, the saturating add, and their mirrored twins.
#include "graphics/DDImage.h"

#include "graphics/DDInterface.h"
#include "graphics/SurfacePixels.h"

#include <algorithm>

namespace Lume {

namespace {

using SurfacePixels::Fold;
using SurfacePixels::Spread;
using SurfacePixels::Target;

// Reads a source's native words (or its native colour table) by pixel index.
struct NativeSource {
    // Both pointers are borrowed from the source, so this reader must not outlive the source's
    // buffers. For a paletted source native holds the converted colour table and indices is set;
    // otherwise indices stays null and native holds one word per pixel.
    NativeSource(MemoryImage& source, const NativeDisplay& display)
        : native(source.GetNativeBits(display)),
          indices(source.mColorTable ? source.mColorIndices.get() : nullptr)
    {
    }
    // With a colour table the lookup takes two steps: if indices[index] is 7, the result is
    // native[7].
    uint32_t operator[](size_t index) const { return indices ? native[indices[index]] : native[index]; }

    const uint32_t* native;
    const uint8_t* indices;
};

// Walks the w x h block row by row in the runs of the given table, handing each
// run that is not skipped to draw(sourceIndex, destX, destY) pixel by pixel.
template <typename Skip, typename Draw>
void WalkRuns(const MemoryImage& source, const uint8_t* runs, const TRect<int>& rect, int x, int y,
              bool mirror, Skip skip, Draw draw)
{
    // The rectangle is taken to lie inside the source and its destination inside the surface,
    // since nothing here clips against either. skip is asked once per run, before its pixels are
    // drawn, so a caller may leave state in it for draw to use.
    for (int j = 0; j < rect.mHeight; ++j) {
        const size_t rowStart = size_t(rect.mY + j) * size_t(source.GetWidth()) + size_t(rect.mX);
        int i = 0;
        while (i < rect.mWidth) {
            // A run in the table may reach past the rectangle's right edge, so it is cut there:
            // with width 10, i at 7 and a run of 5, only 3 pixels are taken.
            const int length = std::min(rect.mWidth - i, int(runs[rowStart + size_t(i)]));
            if (!skip(rowStart + size_t(i))) {
                // Mirroring reverses only the destination column. For x = 10 and width 4, k = 0
                // lands on 13 and k = 3 on 10, while the source is still read forwards.
                for (int k = i; k < i + length; ++k)
                    draw(rowStart + size_t(k), mirror ? x + rect.mWidth - 1 - k : x + k, y + j);
            }
            // Advancing by at least one keeps a zero length in the table from looping forever;
            // such an entry draws nothing.
            i += std::max(length, 1);
        }
    }
}

} // namespace

// Picks the cheapest routine that still gives the right picture. Volatile sources without a
// surface are blended directly, alpha or tinted ones go through the run-length blend, and opaque
// untinted ones are copied by surface blit or pixel by pixel. The routines that write through a
// lock are left out when mNoLock is set, so some sources then draw nothing.
void DDImage::NormalBlt(Image* image, int x, int y, const TRect<float>& srcRect, const Color& color)
{
    image->mDrawn = true;
    const TRect<int> rect = FloatRectToIntRect(srcRect);
    auto* source = dynamic_cast<MemoryImage*>(image);
    if (!source)
        return;
    source->CommitBits();
    auto* surfaceSource = dynamic_cast<DDImage*>(source);
    const bool sourceHasSurface = surfaceSource && surfaceSource->mSurface;
    const bool white = color == Color::White;
    // DrawVolatileBlt takes no colour, so it serves only untinted calls; a tinted volatile source
    // drops to the run-length branch.
    if (source->mIsVolatile && !sourceHasSurface && !mNoLock && white) {
        DrawVolatileBlt(source, x, y, rect);
    } else if (source->mHasAlpha || !white) {
        if (!mNoLock)
            DrawRunLengthBlt(source, x, y, rect, color, false);
    } else if (sourceHasSurface && (mVideoMemory || !surfaceSource->mVideoMemory)) {
        // This path needs no pixel access and so ignores mNoLock. A video memory source going to a
        // destination outside video memory is excluded by the condition and is copied by
        // DrawNativeCopy instead.
        BltSurfaceToSurface(surfaceSource, x, y, rect);
    } else if (!mNoLock) {
        DrawNativeCopy(source, x, y, rect);
    }
}

void DDImage::AdditiveBlt(Image* image, int x, int y, const TRect<float>& srcRect, const Color& color)
{
    image->mDrawn = true;
    auto* source = dynamic_cast<MemoryImage*>(image);
    // The image is already marked as drawn at this point, even when it is not a memory image or
    // locking is off and nothing gets added.
    if (!source || mNoLock)
        return;
    source->CommitBits();
    DrawAdditiveBlt(source, x, y, FloatRectToIntRect(srcRect), color, false);
}

void DDImage::NormalBltMirror(Image* image, int x, int y, const TRect<float>& srcRect, const Color& color)
{
    image->mDrawn = true;
    auto* source = dynamic_cast<MemoryImage*>(image);
    if (!source)
        return;
    source->CommitBits();
    // Even opaque untinted sources come here, because the plain copy has no mirrored form. Their
    // opaque runs are still written unblended by the run-length routine.
    if (!mNoLock)
        DrawRunLengthBlt(source, x, y, FloatRectToIntRect(srcRect), color, true);
}

void DDImage::AdditiveBltMirror(Image* image, int x, int y, const TRect<float>& srcRect, const Color& color)
{
    image->mDrawn = true;
    auto* source = dynamic_cast<MemoryImage*>(image);
    if (!source || mNoLock)
        return;
    source->CommitBits();
    DrawAdditiveBlt(source, x, y, FloatRectToIntRect(srcRect), color, true);
}

// Blends from the source's own ARGB pixels or colour table, without native words or run tables, so
// nothing derived from a changing picture has to be rebuilt. The price is that each pixel is read,
// blended and written, fully transparent ones included.
void DDImage::DrawVolatileBlt(MemoryImage* source, int x, int y, const TRect<int>& rect)
{
    DrawOnSurface([&](const SurfaceDesc& desc) {
        const int bitCount = desc.format.bitCount;
        const Target target(desc);
        const SurfacePixels::Channels channels(desc, *mDisplay);
        // The packed shortcut builds its source value from a fixed red, green, blue layout, so it
        // is used only when the display has that order. Zero sends the pixel to the other
        // formulas.
        const uint32_t packed = mDisplay->mRGBOrder ? SurfacePixels::PackedMask(desc.format) : 0;
        const uint32_t* bits = source->mColorTable ? nullptr : source->GetBits();
        const auto pixelAt = [&](size_t index) {
            return bits ? bits[index] : source->mColorTable[source->mColorIndices[index]];
        };
        for (int j = 0; j < rect.mHeight; ++j) {
            const size_t rowStart = size_t(rect.mY + j) * size_t(source->GetWidth()) + size_t(rect.mX);
            for (int i = 0; i < rect.mWidth; ++i) {
                const uint32_t p = pixelAt(rowStart + size_t(i));
                const uint32_t alpha = p >> 24;
                const uint32_t d = target.Read(x + i, y + j);
                uint32_t result;
                if (packed) {
                    // Green is moved into the upper half so that each field has spare bits above
                    // it for the multiplication. In the 565 case a white pixel gives 0x1F + 0xF800
                    // + 0x07E00000 = 0x07E0F81F.
                    const uint32_t s = packed == SurfacePixels::kPacked565
                                           ? ((p & 0xFC00) << 11) + ((p >> 3) & 0x1F) + ((p >> 8) & 0xF800)
                                           : ((p >> 3) & 0x1F) + ((p >> 9) & 0x7C00) + ((p & 0xF800) << 10);
                    const uint32_t spread = Spread(d, packed);
                    // Alpha is cut to five bits, so 128 becomes 16 and a blue of 31 over 0 gives
                    // 31 * 16 >> 5 = 15. A negative difference wraps in unsigned arithmetic, and
                    // the final mask removes what the shift leaves above the fields.
                    result = Fold((spread + (((s - spread) * (p >> 27)) >> 5)) & packed);
                } else if (bitCount == 32 && mDisplay->mRGBOrder) {
                    // Red and blue are blended in one multiplication and green in another, since
                    // the empty byte between two channels absorbs the product. The top byte of the
                    // result is zero.
                    result =
                        (((d & 0xFF00FF) + ((((p & 0xFF00FF) - (d & 0xFF00FF)) * alpha) >> 8)) & 0xFF00FF) |
                        (((d & 0xFF00) + ((((p & 0xFF00) - (d & 0xFF00)) * alpha) >> 8)) & 0xFF00);
                } else if (bitCount == 16) {
                    // Channel 0 is red, 1 green and 2 blue, matching the 16 - 8 * c shift. The
                    // full product is kept before shifting for precision, and it fits: 255 * 255 *
                    // 0xF800 is 4128307200, just under 2^32.
                    result = channels.Sum([&](int c, uint32_t m) {
                        const uint32_t channel = (p >> (16 - 8 * c)) & 0xFF;
                        return (((d & m) * (256 - alpha) + ((channel * alpha * m) >> 8) + (m >> 1)) >> 8) & m;
                    });
                } else {
                    // Here channel * alpha is shifted down before the mask is applied, because
                    // with a mask such as 0xFF0000 the full product would overflow 32 bits.
                    result = channels.Sum([&](int c, uint32_t m) {
                        const uint32_t channel = (p >> (16 - 8 * c)) & 0xFF;
                        return (((d & m) * (256 - alpha) + ((channel * alpha) >> 8) * m + (m >> 1)) >> 8) & m;
                    });
                }
                target.Write(x + i, y + j, result);
            }
        }
    });
}

// Blends native words whose top byte is alpha and whose colour is taken as already multiplied by
// it, which is why the source is added without weighting it by its own alpha again. The colour's
// alpha and channels scale it further.
void DDImage::DrawRunLengthBlt(MemoryImage* source, int x, int y, const TRect<int>& rect, const Color& color,
                               bool mirror)
{
    DrawOnSurface([&](const SurfaceDesc& desc) {
        const int bitCount = desc.format.bitCount;
        const Target target(desc);
        const SurfacePixels::Channels channels(desc, *mDisplay);
        const uint32_t packed = SurfacePixels::PackedMask(desc.format);
        const NativeSource native(*source, *mDisplay);
        const uint8_t* runs = source->GetRLAlphaData();
        const bool white = color == Color::White;
        const uint32_t colorAlpha = uint32_t(color.mAlpha);
        // Each share is the colour channel times the colour's alpha, so alpha 128 with red 255
        // gives 128. The order red, green, blue must match the channel index passed by Sum.
        const uint32_t share[3] = {uint32_t(color.mAlpha * color.mRed / 255),
                                   uint32_t(color.mAlpha * color.mGreen / 255),
                                   uint32_t(color.mAlpha * color.mBlue / 255)};
        // Equal shares mean one multiplier fits all channels, which allows the packed and two-lane
        // shortcuts. The test is on the shares, so a slightly uneven colour with low alpha can
        // qualify too: at alpha 10, both 200 and 201 give 7.
        const bool grey = share[0] == share[1] && share[1] == share[2] && (packed || bitCount == 32);
        const uint32_t q = share[0];
        bool opaqueRun = false;
        // The first pixel stands for its whole run, both for skipping at alpha 0 and for
        // opaqueRun, which draw reads. The run table must therefore break wherever pixels change
        // between transparent, partial and opaque.
        const auto skip = [&](size_t index) {
            const uint32_t first = native[index];
            opaqueRun = first >= 0xFF000000;
            return first < 0x01000000;
        };
        const auto draw = [&](size_t index, int dx, int dy) {
            const uint32_t n = native[index];
            const uint32_t alpha = n >> 24;
            const uint32_t d = target.Read(dx, dy);
            uint32_t result;
            if (white) {
                // An opaque run replaces the destination. Otherwise the destination is scaled by
                // 256 - alpha and the source added as it is; at alpha 128 a packed channel of 31
                // contributes 31 * 16 >> 5 = 15. The packed form masks to 16 bits to drop the
                // source's alpha byte.
                if (opaqueRun)
                    result = n;
                else if (packed)
                    result = (Fold(((Spread(d, packed) * ((256 - alpha) >> 3)) >> 5) & packed) + n) & 0xFFFF;
                else if (bitCount == 16)
                    result = n + channels.Sum(
                                     [&](int, uint32_t m) { return (((d & m) * (256 - alpha)) >> 8) & m; });
                else
                    result = n + ((((d & 0xFF00FF) * (256 - alpha)) >> 8) & 0xFF00FF) +
                             ((((d & 0xFF00) * (256 - alpha)) >> 8) & 0xFF00);
            } else if (grey) {
                // Only the low 16 bits are the 16-bit colour; the alpha byte above stays out of the spread.
                if (opaqueRun && colorAlpha == 255) {
                    result = packed ? Fold(((Spread(n & 0xFFFF, packed) * (q >> 3)) >> 5) & packed)
                                    : ((((n & 0xFF00FF) * q) >> 8) & 0xFF00FF) |
                                          ((((n & 0xFF00) * q) >> 8) & 0xFF00);
                } else {
                    // The destination keeps what the pixel's and the colour's alpha together
                    // leave: 128 and 128 give 16384 / 255 = 64, so e is 192.
                    const uint32_t e = 256 - (alpha * colorAlpha) / 255;
                    result =
                        packed
                            ? Fold(((Spread(n & 0xFFFF, packed) * (q >> 3) + Spread(d, packed) * (e >> 3)) >>
                                    5) &
                                   packed)
                            : ((((d & 0xFF00FF) * e + (n & 0xFF00FF) * q) >> 8) & 0xFF00FF) |
                                  ((((d & 0xFF00) * e + (n & 0xFF00) * q) >> 8) & 0xFF00);
                }
            } else if (opaqueRun && colorAlpha == 255) {
                result = channels.Sum([&](int c, uint32_t m) { return (((n & m) * share[c]) >> 8) & m; });
            } else {
                const uint32_t e = 256 - (alpha * colorAlpha) / 255;
                // Both products are summed before the shift, so there is one truncation instead of
                // two. With d = 100, n = 50, e = 192 and share 128, the result is (19200 + 6400)
                // >> 8 = 100.
                result = channels.Sum(
                    [&](int c, uint32_t m) { return (((d & m) * e + (n & m) * share[c]) >> 8) & m; });
            }
            target.Write(dx, dy, result);
        };
        WalkRuns(*source, runs, rect, x, y, mirror, skip, draw);
    });
}

void DDImage::DrawAdditiveBlt(MemoryImage* source, int x, int y, const TRect<int>& rect, const Color& color,
                              bool mirror)
{
    DrawOnSurface([&](const SurfaceDesc& desc) {
        const Target target(desc);
        const SurfacePixels::Channels channels(desc, *mDisplay);
        const NativeSource native(*source, *mDisplay);
        const uint8_t* runs = source->GetRLAdditiveData(*mDisplay);
        const bool white = color == Color::White;
        // Black adds nothing, so runs starting with it are skipped whatever their alpha byte
        // holds. The additive run table is used because its runs have to follow colour, not alpha.
        const auto skip = [&](size_t index) { return (native[index] & 0xFFFFFF) == 0; };
        const auto draw = [&](size_t index, int dx, int dy) {
            const uint32_t n = native[index];
            const uint32_t d = target.Read(dx, dy);
            target.Write(dx, dy, channels.Sum([&](int c, uint32_t m) {
                // White adds the source unscaled. The general path would lose a little, since k =
                // 255 divided by 256 turns a channel of 200 into 199.
                if (white)
                    return channels.Saturate(c, int64_t(((n & m) + (d & m)) >> channels.shift[c]));
                const int64_t k = int64_t(color.mAlpha) * SurfacePixels::ColorChannel(color, c) / 255;
                return channels.Saturate(c, int64_t((d & m) >> channels.shift[c]) +
                                                k * int64_t((n & m) >> channels.shift[c]) / 256);
            }));
        };
        WalkRuns(*source, runs, rect, x, y, mirror, skip, draw);
    });
}

void DDImage::DrawNativeCopy(MemoryImage* source, int x, int y, const TRect<int>& rect)
{
    DrawOnSurface([&](const SurfaceDesc& desc) {
        const Target target(desc);
        const NativeSource native(*source, *mDisplay);
        const bool keyed = source->mHasTrans;
        for (int j = 0; j < rect.mHeight; ++j) {
            const size_t rowStart = size_t(rect.mY + j) * size_t(source->GetWidth()) + size_t(rect.mX);
            for (int i = 0; i < rect.mWidth; ++i) {
                const uint32_t n = native[rowStart + size_t(i)];
                // In a keyed source a zero top byte marks a pixel to leave alone, so the
                // destination shows through. An unkeyed source is copied whole without looking at
                // that byte.
                if (!keyed || n > 0x00FFFFFF)
                    target.Write(x + i, y + j, n);
            }
        }
    });
}

} // namespace Lume
