/*
 * Turns drawing calls in local coordinates into blits, fills and lines on one destination image.
 * Shapes are moved by the accumulated translation, limited by the clip rectangle, which is held in
 * destination coordinates, and handed to mDestImage. Overloads funnel into a few workers that test
 * their input, so a null image, a place that is not a number or an unusable transform draws
 * nothing. Translation, scale and clip rectangle are shared state that later calls build on;
 * PushState and PopState bracket temporary changes, while DrawImageBoxSrc works on copies of the
 * context instead.
 */
#include "graphics/Graphics.h"
#include "graphics/PlaceholderImage.h"

#include "graphics/Image.h"
#include "graphics/TransformBuilder2D.h"

#include <algorithm>
#include <cmath>

namespace Lume {

namespace {

// Its drawing operations are the base class's, which do nothing.
Image& PlaceholderImage()
{
    // One instance shared by the contexts made without an image, built on first use.
    // IsPlaceholderImage recognises it by address, so it must stay a single object.
    static Image placeholder;
    return placeholder;
}

TRect<float> IntRect(int x, int y, int width, int height)
{
    return TRect<float>(float(x), float(y), float(width), float(height));
}

bool HasArea(const TRect<float>& rect)
{
    return rect.mWidth > 0 && rect.mHeight > 0;
}

// The farthest a place may lie from the origin and still be drawn; sizes
// saturate there.
constexpr float kFarthestPlace = 1e9f;

bool IsUsableCoordinate(float value)
{
    return std::isfinite(value) && std::abs(value) <= kFarthestPlace;
}

float SaturatedSize(float size)
{
    // An infinite size becomes 1e9; one that is not a number has to be refused beforehand, as
    // DrawImageBoxSrc does, since clamping cannot order it.
    return std::clamp(size, -kFarthestPlace, kFarthestPlace);
}

bool IsUsableRect(const TRect<float>& rect)
{
    return IsUsableCoordinate(rect.mX) && IsUsableCoordinate(rect.mY) && IsUsableCoordinate(rect.mWidth) &&
           IsUsableCoordinate(rect.mHeight);
}

bool IsFiniteMatrix(const LumeMatrix3& matrix)
{
    for (const auto& row : matrix.m)
        for (const float cell : row)
            if (!std::isfinite(cell))
                return false;
    return true;
}

// Accepts or refuses the batch as a whole: one bad vertex is enough to refuse it. A null array
// passes only with a count of 0 or less. The u and v values need only be finite; the distance
// limit applies to x and y.
bool AreUsableTriangles(const TriVertex (*triangles)[3], int numTriangles)
{
    if (triangles == nullptr)
        return numTriangles <= 0;
    for (int i = 0; i < numTriangles; ++i)
        for (const TriVertex& vertex : triangles[i])
            if (!IsUsableCoordinate(vertex.x) || !IsUsableCoordinate(vertex.y) || !std::isfinite(vertex.u) ||
                !std::isfinite(vertex.v))
                return false;
    return true;
}

// The tiles [first, last) of a run of `count`, `step` apart from `start` across
// or down, that can show inside the context's clip rectangle: a run across a
// huge rectangle costs only what shows.
struct TileRun {
    int64_t first = 0;
    int64_t last = 0;
};

TileRun VisibleTiles(const GraphicsState& g, double start, double step, double count, bool across)
{
    const double scale = across ? g.mScaleX : g.mScaleY;
    const double origin = across ? g.mScaleOrigX : g.mScaleOrigY;
    const double trans = across ? g.mTransX : g.mTransY;
    const double low = across ? g.mClipRect.mX : g.mClipRect.mY;
    const double high = low + (across ? g.mClipRect.mWidth : g.mClipRect.mHeight);
    // The negated comparisons also refuse values that are not numbers. A scale of 0 would divide
    // by zero below, and an empty clip shows nothing.
    if (!(count > 0) || !(step > 0) || scale == 0 || !(high > low))
        return {};
    // A place x of the drawing lands at (x + trans - origin) * scale + origin:
    // the clip's edges taken back to the drawing's places, a pixel to spare.
    const double edgeA = (low - origin) / scale + origin - trans;
    const double edgeB = (high - origin) / scale + origin - trans;
    // A negative scale swaps the edges, hence min and max. With start 10, step 20, scale 1, no
    // offset and a clip from 200 to 300, floor(9.5) - 1 gives 8 and ceil(14.5) + 1 gives 16: tiles
    // 8 to 15 are kept, and those at 170 and 310 are the spares.
    const double firstShown = std::floor((std::min(edgeA, edgeB) - start) / step) - 1;
    const double lastShown = std::ceil((std::max(edgeA, edgeB) - start) / step) + 1;
    TileRun run;
    // Clamped before the cast, so a far-off edge cannot overflow int64_t. The second clamp starts
    // at the first tile, so a run far outside the clip comes out empty rather than reversed.
    run.first = int64_t(std::clamp(firstShown, 0.0, count));
    run.last = int64_t(std::clamp(lastShown, double(run.first), count));
    // Tiles of a pixel or more: no more show than the clip has pixels, and the
    // spares at each end. Below a pixel (a scale near 0) they pile up on one
    // another, and the run stops there.
    const int64_t most = int64_t(std::ceil(high - low)) + 4;
    run.last = std::min(run.last, run.first + most);
    return run;
}

// The state stacks of the thread's finished Graphics, kept for the next ones:
// a frame makes a Graphics for every widget, and their stacks then grow into
// memory already there instead of allocating again each frame.
constexpr size_t kSpareStacks = 8;
// A plain bool has no destructor, so it can still be read while the thread's other thread_local
// objects are being destroyed, which is when Spares needs it.
thread_local bool tSparesGone = false;

struct SpareStacks {
    std::vector<std::vector<GraphicsState>> stacks;
    ~SpareStacks() { tSparesGone = true; }
};

// Null once the thread's store has been destroyed. A Graphics that outlives the store then frees
// its own stack as usual instead of touching the dead object.
SpareStacks* Spares()
{
    thread_local SpareStacks spares;
    return tSparesGone ? nullptr : &spares;
}

} // namespace

bool IsPlaceholderImage(const Image* image)
{
    return image == &PlaceholderImage();
}

bool IsImage3D(const Image*)
{
    return false;
}

// A null image is replaced by the placeholder, so the drawing methods can use mDestImage without a
// test. It must be set before ClearClipRect, which reads its size.
Graphics::Graphics(Image* destImage)
{
    mDestImage = destImage ? destImage : &PlaceholderImage();
    mIs3D = destImage && IsImage3D(destImage);
    ClearClipRect();
}

// Copies the current state but not the saved ones: PopState on the copy does nothing until the
// copy itself has pushed.
Graphics::Graphics(const Graphics& other) : GraphicsState(other) {}

// Hands the state stack's memory to the thread's spares. A capacity of 0 means there is no memory
// to keep, and once kSpareStacks are stored, further stacks are simply freed.
Graphics::~Graphics()
{
    if (mStateStack.capacity() == 0)
        return;
    SpareStacks* const spares = Spares();
    if (spares == nullptr)
        return;
    if (spares->stacks.capacity() == 0)
        spares->stacks.reserve(kSpareStacks);
    if (spares->stacks.size() < kSpareStacks) {
        // Clearing ends the saved states but keeps the vector's capacity, which is the part worth
        // handing on.
        mStateStack.clear();
        spares->stacks.push_back(std::move(mStateStack));
    }
}

std::unique_ptr<Graphics> Graphics::Create() const
{
    return std::make_unique<Graphics>(*this);
}

void Graphics::PushState()
{
    // Only a context without stack memory of its own takes a spare. The spare was cleared when it
    // was stored, so it starts as an empty stack.
    if (mStateStack.capacity() == 0) {
        if (SpareStacks* const spares = Spares(); spares != nullptr && !spares->stacks.empty()) {
            mStateStack = std::move(spares->stacks.back());
            spares->stacks.pop_back();
        }
    }
    mStateStack.push_back(static_cast<const GraphicsState&>(*this));
}

// Restores the whole saved state, translation, scale and clip rectangle included. A pop without a
// matching push does nothing.
void Graphics::PopState()
{
    if (mStateStack.empty())
        return;
    static_cast<GraphicsState&>(*this) = mStateStack.back();
    mStateStack.pop_back();
}

void Graphics::SetColor(const Color& color)
{
    mColor = color;
}

// Adds to the translation so far. The clip rectangle and scale origin were turned into destination
// coordinates when set, so neither moves with it.
void Graphics::Translate(int dx, int dy)
{
    mTransX += float(dx);
    mTransY += float(dy);
}

void Graphics::TranslateF(float dx, float dy)
{
    mTransX += dx;
    mTransY += dy;
}

// Replaces the scale instead of multiplying it, and fixes the origin with the translation of this
// moment; a later Translate leaves it there. DrawImageSrc applies the scale, as does DrawImage
// through it, while fills, lines and draws into a destination rectangle ignore it.
void Graphics::SetScale(float scaleX, float scaleY, float originX, float originY)
{
    mScaleX = scaleX;
    mScaleY = scaleY;
    mScaleOrigX = mTransX + originX;
    mScaleOrigY = mTransY + originY;
}

// Can only narrow the clip. With a translation of 10 and a clip from 0 to 100, x 5 and width 200
// give 15 to 215, cut to 15 to 100.
void Graphics::ClipRect(int x, int y, int width, int height)
{
    mClipRect = mClipRect.Intersection(
        TRect<float>(mTransX + float(x), mTransY + float(y), float(width), float(height)));
}

void Graphics::ClipRect(const TRect<float>& rect)
{
    const TRect<int> r = FloatRectToIntRect(rect);
    ClipRect(r.mX, r.mY, r.mWidth, r.mHeight);
}

// Clears first, so the new clip may be wider than the old one, though it still ends at the
// destination image's edges.
void Graphics::SetClipRect(int x, int y, int width, int height)
{
    ClearClipRect();
    ClipRect(x, y, width, height);
}

void Graphics::SetClipRect(const TRect<float>& rect)
{
    const TRect<int> r = FloatRectToIntRect(rect);
    SetClipRect(r.mX, r.mY, r.mWidth, r.mHeight);
}

void Graphics::ClearClipRect()
{
    mClipRect = IntRect(0, 0, mDestImage->GetWidth(), mDestImage->GetHeight());
}

void Graphics::FillRect(int x, int y, int width, int height)
{
    if (!HasUsableTransform())
        return;
    if (mColor.mAlpha == 0)
        return;
    const TRect<float> rect(mTransX + float(x), mTransY + float(y), float(width), float(height));
    mDestImage->FillRect(rect.Intersection(mClipRect), mColor, mDrawMode);
}

void Graphics::FillRect(const TRect<float>& rect)
{
    const TRect<int> r = FloatRectToIntRect(rect);
    FillRect(r.mX, r.mY, r.mWidth, r.mHeight);
}

// The outline takes in the far edges, so it covers width + 1 by height + 1 pixels. Wholly inside
// the clip it goes to the image in one call; if part of it is cut off, the four edges are clipped
// and filled one by one.
void Graphics::DrawRect(int x, int y, int width, int height)
{
    if (mColor.mAlpha == 0 || !HasUsableTransform())
        return;
    // The edges are worked out in 64 bits: sizes near the ends of int must not wrap.
    const int64_t right = int64_t(x) + width;
    const int64_t bottom = int64_t(y) + height;
    const TRect<float> outline(mTransX + float(x), mTransY + float(y), float(int64_t(width) + 1),
                               float(int64_t(height) + 1));
    if (outline.Intersection(mClipRect) == outline) {
        mDestImage->DrawRect(TRect<float>(outline.mX, outline.mY, float(width), float(height)), mColor,
                             mDrawMode);
        return;
    }
    const auto fill = [this](int64_t left, int64_t top, int64_t w, int64_t h) {
        const TRect<float> rect(mTransX + float(left), mTransY + float(top), float(w), float(h));
        mDestImage->FillRect(rect.Intersection(mClipRect), mColor, mDrawMode);
    };
    // For x 10, y 10, width 5 and height 3 the rows are 10 and 13, six pixels each, and the
    // columns 10 and 15 cover rows 11 and 12. Leaving the corners to the rows keeps them from
    // being drawn twice, which a translucent colour would show.
    fill(x, y, int64_t(width) + 1, 1);
    fill(x, bottom, int64_t(width) + 1, 1);
    fill(x, int64_t(y) + 1, 1, int64_t(height) - 1);
    fill(right, int64_t(y) + 1, 1, int64_t(height) - 1);
}

void Graphics::DrawRect(const TRect<float>& rect)
{
    const TRect<int> r = FloatRectToIntRect(rect);
    DrawRect(r.mX, r.mY, r.mWidth, r.mHeight);
}

// Takes neither colour nor draw mode, so unlike FillRect it also works while the colour's alpha is
// 0.
void Graphics::ClearRect(int x, int y, int width, int height)
{
    if (!HasUsableTransform())
        return;
    const TRect<float> rect(mTransX + float(x), mTransY + float(y), float(width), float(height));
    mDestImage->ClearRect(rect.Intersection(mClipRect));
}

void Graphics::ClearRect(const TRect<float>& rect)
{
    const TRect<int> r = FloatRectToIntRect(rect);
    ClearRect(r.mX, r.mY, r.mWidth, r.mHeight);
}

// Works in double, which holds each int exactly. After a false result the points may be half
// clipped and must not be drawn.
bool Graphics::ClipTranslatedLine(int x1, int y1, int x2, int y2, double (&points)[4]) const
{
    points[0] = double(x1) + mTransX;
    points[1] = double(y1) + mTransY;
    points[2] = double(x2) + mTransX;
    points[3] = double(y2) + mTransY;
    return ClipLine(points[0], points[1], points[2], points[3]);
}

void Graphics::DrawLine(int x1, int y1, int x2, int y2)
{
    if (!HasUsableTransform())
        return;
    double p[4];
    if (ClipTranslatedLine(x1, y1, x2, y2, p))
        mDestImage->DrawLine(p[0], p[1], p[2], p[3], mColor, mDrawMode);
}

void Graphics::DrawLineAA(int x1, int y1, int x2, int y2)
{
    if (!HasUsableTransform())
        return;
    double p[4];
    if (ClipTranslatedLine(x1, y1, x2, y2, p))
        mDestImage->DrawLineAA(p[0], p[1], p[2], p[3], mColor, mDrawMode);
}

// Cuts the line to the clip's pixels, whose last column is right - 1 and last row bottom - 1. The
// ends are sorted by x to cut left and right, then by y to cut top and bottom, so they may return
// swapped. False means that nothing is left to draw.
bool Graphics::ClipLine(double& x1, double& y1, double& x2, double& y2) const
{
    const double left = mClipRect.mX;
    const double top = mClipRect.mY;
    const double right = left + mClipRect.mWidth;
    const double bottom = top + mClipRect.mHeight;

    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (x1 < left) {
        if (x2 < left)
            return false;
        // x1 lies left of the edge and x2 does not, so x2 - x1 is above 0. From (-10, 0) to (10,
        // 20) with left 0, y1 gains 1 * 10 and the line starts at (0, 10).
        y1 += (y2 - y1) / (x2 - x1) * (left - x1);
        x1 = left;
    }
    if (x2 >= right) {
        if (x1 >= right)
            return false;
        // The last factor is negative and moves the end back along the line: (50, 0) to (150, 100)
        // with right 100 gives 100 + 1 * (99 - 150) = 49, so the end is (99, 49).
        y2 += (y2 - y1) / (x2 - x1) * ((right - 1) - x2);
        x2 = right - 1;
    }

    // The cuts so far moved the ends along the line, so its slope still holds for the vertical
    // pass.
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (y1 < top) {
        if (y2 < top)
            return false;
        x1 += (x2 - x1) / (y2 - y1) * (top - y1);
        y1 = top;
    }
    if (y2 >= bottom) {
        if (y1 >= bottom)
            return false;
        x2 += (x2 - x1) / (y2 - y1) * ((bottom - 1) - y2);
        y2 = bottom - 1;
    }
    // With a fractional edge or end point, the other end may already lie within the
    // last pixel; pulling this one back to the last column or row then carries it
    // past that end, and the line's slope takes the other coordinate outside.
    const auto inside = [](double& value, double low, double high) {
        // The lower bound wins if the clip is narrower than one pixel and high falls below low, a
        // case std::clamp does not allow.
        value = std::max(low, std::min(value, high));
    };
    inside(x1, left, right - 1);
    inside(x2, left, right - 1);
    inside(y1, top, bottom - 1);
    inside(y2, top, bottom - 1);
    return true;
}

// Guard for the methods that draw on mDestImage. A translation that is not a number fails the
// comparison; the scale needs only to be finite, so 0 and negative values pass.
bool Graphics::HasUsableTransform() const
{
    constexpr float kFarthest = 1e9f;
    return std::abs(mTransX) <= kFarthest && std::abs(mTransY) <= kFarthest && std::isfinite(mScaleX) &&
           std::isfinite(mScaleY) && std::isfinite(mScaleOrigX) && std::isfinite(mScaleOrigY);
}

// The colour set for fills and lines reaches images only while mColorizeImages is on; otherwise
// they are drawn with white.
const Color& Graphics::ImageColor() const
{
    return mColorizeImages ? mColor : Color::White;
}

// Reads the image without a test, so callers check for null first.
TRect<float> Graphics::WholeImage(const Image* image) const
{
    return IntRect(0, 0, image->GetWidth(), image->GetHeight());
}

// A scaled draw goes to DrawImageSrc; at scale 1 the clipping happens here, on whole pixels, and
// only the visible part is passed to Blt.
void Graphics::DrawImage(Image* image, int x, int y)
{
    if (!HasUsableTransform())
        return;
    if (!image)
        return;
    if (mScaleX != 1.0f || mScaleY != 1.0f) {
        DrawImageSrc(image, x, y, WholeImage(image));
        return;
    }
    const int px = SaturatingFloatToInt(float(x) + mTransX);
    const int py = SaturatingFloatToInt(float(y) + mTransY);
    // A 32 x 32 image landing at (-5, 3) under a clip of 100 x 100 at the origin leaves (0, 3, 27,
    // 32), read from source place (5, 0).
    const TRect<float> r = IntRect(px, py, image->GetWidth(), image->GetHeight()).Intersection(mClipRect);
    if (HasArea(r))
        mDestImage->Blt(image, int(r.mX), int(r.mY),
                        TRect<float>(r.mX - float(px), r.mY - float(py), r.mWidth, r.mHeight), ImageColor(),
                        mDrawMode);
}

// The source must lie wholly inside the image; a rectangle that reaches over an edge draws nothing
// and is not trimmed.
void Graphics::DrawImageSrc(Image* image, int x, int y, const TRect<float>& srcRect)
{
    if (!(IsUsableRect(srcRect)))
        return;
    if (!HasUsableTransform())
        return;
    if (!image)
        return;
    const TRect<float>& s = srcRect;
    if (float(image->GetWidth()) < s.mX + s.mWidth || float(image->GetHeight()) < s.mY + s.mHeight)
        return;
    if (s.mX < 0 || s.mY < 0 || s.mWidth < 0 || s.mHeight < 0)
        return;

    const int px = SaturatingFloatToInt(float(x) + mTransX);
    const int py = SaturatingFloatToInt(float(y) + mTransY);
    if (mScaleX == 1.0f && mScaleY == 1.0f) {
        const TRect<float> clipped =
            TRect<float>(float(px), float(py), s.mWidth, s.mHeight).Intersection(mClipRect);
        if (HasArea(clipped))
            mDestImage->Blt(image, int(clipped.mX), int(clipped.mY),
                            TRect<float>(s.mX + clipped.mX - float(px), s.mY + clipped.mY - float(py),
                                         clipped.mWidth, clipped.mHeight),
                            ImageColor(), mDrawMode);
        return;
    }

    // Rounding the place down and the size up lets scaled neighbours meet. At scale 1.5 about
    // origin 0, a piece at 5 of width 15 becomes 7 with width 23 and ends at 30, where the piece
    // at 20 starts.
    const TRect<float> destRect(std::floor((float(px) - mScaleOrigX) * mScaleX) + mScaleOrigX,
                                std::floor((float(py) - mScaleOrigY) * mScaleY) + mScaleOrigY,
                                std::ceil(s.mWidth * mScaleX), std::ceil(s.mHeight * mScaleY));
    mDestImage->StretchBlt(image, destRect, s, mClipRect, ImageColor(), mDrawMode, mFastStretch);
}

void Graphics::DrawImageF(Image* image, float x, float y)
{
    if (image)
        DrawImageF(image, x, y, WholeImage(image));
}

// Keeps the fraction of the place, where DrawImage goes to whole pixels, and gives BltF the clip
// rectangle instead of cutting the source here.
void Graphics::DrawImageF(Image* image, float x, float y, const TRect<float>& srcRect)
{
    if (!(IsUsableCoordinate(x) && IsUsableCoordinate(y) && IsUsableRect(srcRect)))
        return;
    if (!HasUsableTransform())
        return;
    if (image)
        mDestImage->BltF(image, mTransX + x, mTransY + y, srcRect, mClipRect, ImageColor(), mDrawMode);
}

void Graphics::DrawImageStretch(Image* image, int x, int y, int width, int height)
{
    if (!HasUsableTransform())
        return;
    if (!image)
        return;
    const TRect<float> destRect(mTransX + float(x), mTransY + float(y), float(width), float(height));
    mDestImage->StretchBlt(image, destRect, WholeImage(image), mClipRect, ImageColor(), mDrawMode,
                           mFastStretch);
}

void Graphics::DrawImageStretchSprites(Image* image, const StretchSprite* sprites, size_t count)
{
    if (!HasUsableTransform())
        return;
    if (!image || count == 0)
        return;
    // With colourising on, the batch goes out in one call that is given no colour; the sprites are
    // still untranslated, so the translation goes along. Otherwise each sprite is stretched by
    // itself in white.
    if (mColorizeImages) {
        mDestImage->StretchBltSprites(image, sprites, count, mTransX, mTransY, mClipRect, mDrawMode,
                                      mFastStretch);
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        const StretchSprite& sprite = sprites[i];
        const TRect<float> destRect(mTransX + float(sprite.x), mTransY + float(sprite.y), float(sprite.width),
                                    float(sprite.height));
        mDestImage->StretchBlt(image, destRect, WholeImage(image), mClipRect, Color::White, mDrawMode,
                               mFastStretch);
    }
}

void Graphics::DrawImageStretchSrc(Image* image, const TRect<float>& destRect, const TRect<float>& srcRect)
{
    if (!(IsUsableRect(destRect) && IsUsableRect(srcRect)))
        return;
    if (!HasUsableTransform())
        return;
    if (!image)
        return;
    const TRect<float> moved(destRect.mX + mTransX, destRect.mY + mTransY, destRect.mWidth, destRect.mHeight);
    mDestImage->StretchBlt(image, moved, srcRect, mClipRect, ImageColor(), mDrawMode, mFastStretch);
}

void Graphics::DrawImageMirror(Image* image, int x, int y, bool mirror)
{
    if (image)
        DrawImageMirror(image, x, y, WholeImage(image), mirror);
}

// Without mirroring this is DrawImageSrc, scale included; the mirrored path does not use the
// scale.
void Graphics::DrawImageMirror(Image* image, int x, int y, const TRect<float>& srcRect, bool mirror)
{
    if (!(IsUsableRect(srcRect)))
        return;
    if (!HasUsableTransform())
        return;
    if (!image)
        return;
    if (!mirror) {
        DrawImageSrc(image, x, y, srcRect);
        return;
    }
    const TRect<float>& s = srcRect;
    if (float(image->GetWidth()) < s.mX + s.mWidth || float(image->GetHeight()) < s.mY + s.mHeight)
        return;
    const int px = SaturatingFloatToInt(float(x) + mTransX);
    const int py = SaturatingFloatToInt(float(y) + mTransY);
    const TRect<float> r = TRect<float>(float(px), float(py), s.mWidth, s.mHeight).Intersection(mClipRect);
    if (!HasArea(r))
        return;
    // Columns clipped off on the left come off the right of the mirrored source.
    const float mirroredX = float(int(s.mWidth - r.mWidth) - int(r.mX - float(px))) + s.mX;
    // Take ten source columns with s.mX 0. Three clipped on the left give 3 - 3 = 0, keeping
    // columns 0 to 6; three clipped on the right give 3 - 0 = 3, keeping 3 to 9. Rows are not
    // mirrored, so they shift by the clipped amount.
    const TRect<float> source(mirroredX, s.mY + r.mY - float(py), r.mWidth, r.mHeight);
    mDestImage->BltMirror(image, int(r.mX), int(r.mY), source, ImageColor(), mDrawMode);
}

void Graphics::DrawImageMirror(Image* image, const TRect<float>& destRect, const TRect<float>& srcRect,
                               bool mirror)
{
    if (!(IsUsableRect(destRect) && IsUsableRect(srcRect)))
        return;
    if (!HasUsableTransform())
        return;
    if (!image)
        return;
    if (!mirror) {
        DrawImageStretchSrc(image, destRect, srcRect);
        return;
    }
    const TRect<float> moved(destRect.mX + mTransX, destRect.mY + mTransY, destRect.mWidth, destRect.mHeight);
    mDestImage->StretchBltMirror(image, moved, srcRect, mClipRect, ImageColor(), mDrawMode, mFastStretch);
}

void Graphics::DrawImageRotatedF(Image* image, float x, float y, double angle, float centerX, float centerY)
{
    if (image)
        DrawImageRotatedF(image, x, y, angle, centerX, centerY, WholeImage(image));
}

// The worker behind the other rotated draws. The centre is relative to the piece, not to the
// destination: the overloads that take none pass half the size.
void Graphics::DrawImageRotatedF(Image* image, float x, float y, double angle, float centerX, float centerY,
                                 const TRect<float>& srcRect)
{
    if (!HasUsableTransform())
        return;
    if (!IsUsableCoordinate(x) || !IsUsableCoordinate(y) || !IsUsableCoordinate(centerX) ||
        !IsUsableCoordinate(centerY) || !std::isfinite(angle) || !IsUsableRect(srcRect))
        return;
    if (image)
        mDestImage->BltRotated(image, mTransX + x, mTransY + y, srcRect, mClipRect, ImageColor(), mDrawMode,
                               angle, centerX, centerY);
}

void Graphics::DrawImageRotatedF(Image* image, float x, float y, double angle)
{
    if (image)
        DrawImageRotatedF(image, x, y, angle, float(image->GetWidth()) * 0.5f,
                          float(image->GetHeight()) * 0.5f, WholeImage(image));
}

void Graphics::DrawImageRotatedF(Image* image, float x, float y, double angle, const TRect<float>& srcRect)
{
    DrawImageRotatedF(image, x, y, angle, srcRect.mWidth * 0.5f, srcRect.mHeight * 0.5f, srcRect);
}

void Graphics::DrawImageRotated(Image* image, int x, int y, double angle, int centerX, int centerY)
{
    DrawImageRotatedF(image, float(x), float(y), angle, float(centerX), float(centerY));
}

void Graphics::DrawImageRotated(Image* image, int x, int y, double angle, int centerX, int centerY,
                                const TRect<float>& srcRect)
{
    DrawImageRotatedF(image, float(x), float(y), angle, float(centerX), float(centerY), srcRect);
}

// Halves are whole numbers here: an image 33 wide turns about 16, where DrawImageRotatedF uses
// 16.5.
void Graphics::DrawImageRotated(Image* image, int x, int y, double angle)
{
    if (image)
        DrawImageRotated(image, x, y, angle, image->GetWidth() / 2, image->GetHeight() / 2);
}

void Graphics::DrawImageRotated(Image* image, int x, int y, double angle, const TRect<float>& srcRect)
{
    // Tested before the casts, since converting a float outside int's range to int is undefined.
    if (IsUsableRect(srcRect))
        DrawImageRotated(image, x, y, angle, int(srcRect.mWidth * 0.5f), int(srcRect.mHeight * 0.5f), srcRect);
}

void Graphics::DrawImageMatrix(Image* image, const LumeMatrix3& matrix, float x, float y)
{
    if (image)
        DrawImageMatrixRect(image, matrix, WholeImage(image), x, y);
}

void Graphics::DrawImageMatrixRect(Image* image, const LumeMatrix3& matrix, const TRect<float>& srcRect,
                                   float x, float y)
{
    if (!(IsUsableCoordinate(x) && IsUsableCoordinate(y) && IsUsableRect(srcRect) && IsFiniteMatrix(matrix)))
        return;
    if (!HasUsableTransform())
        return;
    if (image)
        mDestImage->BltMatrix(image, mTransX + x, mTransY + y, matrix, mClipRect, ImageColor(), mDrawMode,
                              srcRect, mLinearBlend);
}

void Graphics::DrawImageTransform(Image* image, TransformBuilder2D& transform, float x, float y)
{
    if (image)
        DrawImageTransform(image, transform, WholeImage(image), x, y);
}

void Graphics::DrawImageTransformF(Image* image, TransformBuilder2D& transform, float x, float y)
{
    if (image)
        DrawImageTransformF(image, transform, WholeImage(image), x, y);
}

void Graphics::DrawImageTransform(Image* image, TransformBuilder2D& transform, const TRect<float>& srcRect,
                                  float x, float y)
{
    DrawTransformed(image, transform, srcRect, x, y, false);
}

void Graphics::DrawImageTransformF(Image* image, TransformBuilder2D& transform, const TRect<float>& srcRect,
                                   float x, float y)
{
    DrawTransformed(image, transform, srcRect, x, y, true);
}

// Places the middle of the source rectangle at x, y, moved by the transform, and picks the
// simplest draw that can show it: matrix, rotation, mirror, stretch or plain copy. IsComplex is
// asked first because the later branches handle one kind of change each. subPixel keeps the
// fractions of rotated and plain draws.
void Graphics::DrawTransformed(Image* image, TransformBuilder2D& transform, const TRect<float>& srcRect,
                               float x, float y, bool subPixel)
{
    if (!image)
        return;
    const float halfWidth = srcRect.mWidth * 0.5f;
    const float halfHeight = srcRect.mHeight * 0.5f;
    const LumeVector2 t1 = transform.GetTranslation1();
    const LumeVector2 t2 = transform.GetTranslation2();
    // Every place below is made of these: one that is no number, or lies beyond
    // any screen, draws nothing.
    if (!IsUsableCoordinate(x) || !IsUsableCoordinate(y) || !IsUsableRect(srcRect) || !IsUsableCoordinate(t1.x) ||
        !IsUsableCoordinate(t1.y) || !IsUsableCoordinate(t2.x) || !IsUsableCoordinate(t2.y))
        return;

    if (transform.IsComplex() || (subPixel && mIs3D)) {
        DrawImageMatrixRect(image, transform.GetMatrix(), srcRect, x, y);
        return;
    }
    if (transform.HasRotation()) {
        // The first translation shifts the turning centre within the piece, not its place on the
        // destination. Half a width of 20 and t1.x 10 give centre 10; at x 100 with t2.x 0 the
        // piece starts at 90.5, and its centre lies at 100.5.
        const float centerX = halfWidth - t1.x;
        const float centerY = halfHeight - t1.y;
        const float px = x + t2.x - centerX + 0.5f;
        const float py = y + t2.y - centerY + 0.5f;
        const double angle = transform.GetPendingRotation();
        if (subPixel)
            DrawImageRotatedF(image, px, py, angle, centerX, centerY, srcRect);
        else
            DrawImageRotated(image, SaturatingFloatToInt(px), SaturatingFloatToInt(py), angle,
                             SaturatingFloatToInt(centerX), SaturatingFloatToInt(centerY), srcRect);
        return;
    }
    if (transform.HasScale()) {
        const LumeVector2 scale = transform.GetPendingScale();
        // A plain flip keeps its size, so it takes the whole-pixel mirror blit, even when subPixel
        // is set.
        if (scale.x == -1.0f && scale.y == 1.0f) {
            DrawImageMirror(image, SaturatingFloatToInt(x + t1.x + t2.x - halfWidth + 0.5f),
                            SaturatingFloatToInt(y + t1.y + t2.y - halfHeight + 0.5f), srcRect, true);
            return;
        }
        // Scaling is about the middle: at x 100 with t2.x 0, a source 32 wide at scale 2 starts at
        // 68 and is 64 wide, so 100 stays its centre.
        const TRect<float> destRect(x + t2.x - scale.x * halfWidth, y + t2.y - scale.y * halfHeight,
                                    2.0f * scale.x * halfWidth, 2.0f * scale.y * halfHeight);
        DrawImageMirror(image, destRect, srcRect, scale.x == -1.0f);
        return;
    }
    const float px = x + t1.x + t2.x - halfWidth + 0.5f;
    const float py = y + t1.y + t2.y - halfHeight + 0.5f;
    if (subPixel)
        DrawImageF(image, px, py, srcRect);
    else
        DrawImageSrc(image, SaturatingFloatToInt(px), SaturatingFloatToInt(py), srcRect);
}

void Graphics::DrawTriangleTex(Image* texture, const TriVertex& v1, const TriVertex& v2, const TriVertex& v3)
{
    const TriVertex triangle[1][3] = {{v1, v2, v3}};
    DrawTrianglesTex(texture, triangle, 1);
}

void Graphics::DrawTrianglesTex(Image* texture, const TriVertex (*triangles)[3], int numTriangles)
{
    if (!(AreUsableTriangles(triangles, numTriangles)))
        return;
    if (!HasUsableTransform())
        return;
    if (texture)
        mDestImage->BltTrianglesTex(texture, triangles, numTriangles, mClipRect, ImageColor(), mDrawMode,
                                    mTransX, mTransY, mLinearBlend);
}

// Turns a cel's grid place into its source rectangle: column 2, row 1 of 32 x 48 cels gives (64,
// 48, 32, 48). On false srcRect is left as it was, so callers must check the result.
bool Graphics::ClipToCelGrid(const Image* image, int column, int row, TRect<float>& srcRect) const
{
    if (!image || column < 0 || row < 0 || column >= image->mNumCols || row >= image->mNumRows)
        return false;
    const int celWidth = image->GetCelWidth();
    const int celHeight = image->GetCelHeight();
    srcRect = IntRect(column * celWidth, row * celHeight, celWidth, celHeight);
    return true;
}

void Graphics::DrawImageCel(Image* image, int x, int y, int column, int row)
{
    TRect<float> srcRect;
    if (ClipToCelGrid(image, column, row, srcRect))
        DrawImageSrc(image, x, y, srcRect);
}

void Graphics::DrawImageCel(Image* image, const TRect<float>& destRect, int column, int row)
{
    TRect<float> srcRect;
    if (ClipToCelGrid(image, column, row, srcRect))
        DrawImageStretchSrc(image, destRect, srcRect);
}

// Cels count along the rows: with four columns, cel 6 is column 2, row 1. A negative number gives
// a negative column or row, one past the end a row too large, and ClipToCelGrid refuses both.
void Graphics::DrawImageCel(Image* image, int x, int y, int cel)
{
    if (image)
        DrawImageCel(image, x, y, cel % image->mNumCols, cel / image->mNumCols);
}

void Graphics::DrawImageCel(Image* image, const TRect<float>& destRect, int cel)
{
    if (image)
        DrawImageCel(image, destRect, cel % image->mNumCols, cel / image->mNumCols);
}

void Graphics::DrawImageAnim(Image* image, int x, int y, int time)
{
    if (image)
        DrawImageCel(image, x, y, image->GetAnimCel(time));
}

void Graphics::DrawImageBox(const TRect<float>& destRect, Image* image)
{
    if (image)
        DrawImageBoxSrc(WholeImage(image), destRect, image);
}

// Builds a frame from nine parts of the source: the corners are drawn once, the edges and middle
// are tiled. Copies of this context with a narrower clip draw the tiles, so partial tiles are cut
// off while this context's own clip stays unchanged.
void Graphics::DrawImageBoxSrc(const TRect<float>& srcRect, const TRect<float>& destRect, Image* image)
{
    if (!image || !HasUsableTransform())
        return;
    // A place that is not a number or lies beyond any screen draws nothing; a
    // size past that saturates (the tiles that show are all that are drawn).
    if (!IsUsableCoordinate(srcRect.mX) || !IsUsableCoordinate(srcRect.mY) ||
        !IsUsableCoordinate(destRect.mX) || !IsUsableCoordinate(destRect.mY) || std::isnan(srcRect.mWidth) ||
        std::isnan(srcRect.mHeight) || std::isnan(destRect.mWidth) || std::isnan(destRect.mHeight))
        return;
    const TRect<float> s(srcRect.mX, srcRect.mY, SaturatedSize(srcRect.mWidth),
                         SaturatedSize(srcRect.mHeight));
    const TRect<float> d(destRect.mX, destRect.mY, SaturatedSize(destRect.mWidth),
                         SaturatedSize(destRect.mHeight));
    if (s.mWidth <= 0 || s.mHeight <= 0)
        return;

    // The middle takes what the thirds leave over: a source 32 wide gives cw 10 and mw 12. Sizes
    // and places of at most 1e9 keep sums such as sx + cw + mw, at most 2e9, within int.
    const int cw = int(s.mWidth / 3);
    const int ch = int(s.mHeight / 3);
    const int sx = int(s.mX);
    const int sy = int(s.mY);
    const int mw = int(s.mWidth - float(2 * cw));
    const int mh = int(s.mHeight - float(2 * ch));
    const float right = d.mX + d.mWidth - float(cw);
    const float bottom = d.mY + d.mHeight - float(ch);
    const int left = SaturatingFloatToInt(d.mX);
    const int top = SaturatingFloatToInt(d.mY);

    DrawImageSrc(image, left, top, IntRect(sx, sy, cw, ch));
    DrawImageSrc(image, SaturatingFloatToInt(right), top, IntRect(sx + cw + mw, sy, cw, ch));
    DrawImageSrc(image, left, SaturatingFloatToInt(bottom), IntRect(sx, sy + ch + mh, cw, ch));
    DrawImageSrc(image, SaturatingFloatToInt(right), SaturatingFloatToInt(bottom),
                 IntRect(sx + cw + mw, sy + ch + mh, cw, ch));

    // A middle part of no width or height would never finish its run of tiles;
    // that axis keeps its corners only.
    const float edgeWidth = d.mWidth - float(2 * cw);
    const float edgeHeight = d.mHeight - float(2 * ch);
    const bool tileAcross = mw > 0;
    const bool tileDown = mh > 0;
    // With mw 12, cw 10 and a destination 100 wide, edgeWidth is 80 and ceil(80 / 12) gives 7
    // columns, the last overrunning by 4. A destination narrower than two corners makes edgeWidth
    // negative, so the count is not positive and no tiles are drawn.
    const double columns = tileAcross ? std::ceil(double(edgeWidth) / mw) : 0;
    const double rows = tileDown ? std::ceil(double(edgeHeight) / mh) : 0;
    const double firstX = double(d.mX) + cw;
    const double firstY = double(d.mY) + ch;
    // Each place is worked out from its index, so a run may start at any tile and rounding does
    // not add up.
    const auto tileX = [&](int64_t i) { return SaturatingFloatToInt(float(firstX + double(i) * mw)); };
    const auto tileY = [&](int64_t j) { return SaturatingFloatToInt(float(firstY + double(j) * mh)); };

    if (tileAcross) {
        // The copy's clip must be narrowed before VisibleTiles is called, which reads it to decide
        // which tiles show.
        Graphics edges(*this);
        edges.ClipRect(TRect<float>(d.mX + float(cw), d.mY, edgeWidth, d.mHeight));
        const TileRun across = VisibleTiles(edges, firstX, mw, columns, true);
        for (int64_t i = across.first; i < across.last; ++i) {
            edges.DrawImageSrc(image, tileX(i), top, IntRect(sx + cw, sy, mw, ch));
            edges.DrawImageSrc(image, tileX(i), SaturatingFloatToInt(bottom),
                               IntRect(sx + cw, sy + ch + mh, mw, ch));
        }
    }
    if (tileDown) {
        Graphics edges(*this);
        edges.ClipRect(TRect<float>(d.mX, d.mY + float(ch), d.mWidth, edgeHeight));
        const TileRun down = VisibleTiles(edges, firstY, mh, rows, false);
        for (int64_t j = down.first; j < down.last; ++j) {
            edges.DrawImageSrc(image, left, tileY(j), IntRect(sx, sy + ch, cw, mh));
            edges.DrawImageSrc(image, SaturatingFloatToInt(right), tileY(j),
                               IntRect(sx + cw + mw, sy + ch, cw, mh));
        }
    }
    // The middle needs both runs; with either axis untiled there is no middle part to repeat.
    if (tileAcross && tileDown) {
        Graphics centre(*this);
        centre.ClipRect(TRect<float>(d.mX + float(cw), d.mY + float(ch), edgeWidth, edgeHeight));
        const TileRun across = VisibleTiles(centre, firstX, mw, columns, true);
        const TileRun down = VisibleTiles(centre, firstY, mh, rows, false);
        for (int64_t j = down.first; j < down.last; ++j)
            for (int64_t i = across.first; i < across.last; ++i)
                centre.DrawImageSrc(image, tileX(i), tileY(j), IntRect(sx + cw, sy + ch, mw, mh));
    }
}

} // namespace Lume
