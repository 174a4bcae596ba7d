/*
 * Gives images a do-nothing base for drawing, plus the arithmetic of their cel grid. The outline,
 * span and sprite-run operations are built on the virtual FillRect and StretchBlt, so an image
 * type that overrides those two gets them without more code. A time becomes a rectangle in two
 * steps: the animation picks a cel, and the cel's number is multiplied by the cel size. That size
 * is the image size divided by the grid, so mNumCols and mNumRows must not be zero.
 */
#include "graphics/Image.h"

namespace Lume {

namespace {

// Each image owns its animation, so a copy gets an object of its own; null stays null.
std::unique_ptr<ImageAnimInfo> CopyAnimInfo(const std::unique_ptr<ImageAnimInfo>& animInfo)
{
    return animInfo ? std::make_unique<ImageAnimInfo>(*animInfo) : nullptr;
}

} // namespace

Image::Image() = default;

Image::Image(const Image& other)
    : mWidth(other.mWidth),
      mHeight(other.mHeight),
      mNumRows(other.mNumRows),
      mNumCols(other.mNumCols),
      mAnimInfo(CopyAnimInfo(other.mAnimInfo))
{
}

Image::~Image() = default;

bool Image::PolyFill(const TPoint<int>*, int, const TRect<float>&, const Color&, int, int, int, bool)
{
    return false;
}

void Image::FillRect(const TRect<float>&, const Color&, int) {}

void Image::DrawRect(const TRect<float>& rect, const Color& color, int drawMode)
{
    // The sides leave out the top and bottom rows so that the corners aren't painted twice, which
    // would show in additive or translucent drawing. For 10 x 5 at (0, 0), the rows at y 0 and 5
    // are 11 wide and the columns at x 0 and 10 cover y 1 to 4.
    FillRect(TRect<float>(rect.mX, rect.mY, rect.mWidth + 1, 1), color, drawMode);
    FillRect(TRect<float>(rect.mX, rect.mY + rect.mHeight, rect.mWidth + 1, 1), color, drawMode);
    FillRect(TRect<float>(rect.mX, rect.mY + 1, 1, rect.mHeight - 1), color, drawMode);
    FillRect(TRect<float>(rect.mX + rect.mWidth, rect.mY + 1, 1, rect.mHeight - 1), color, drawMode);
}

void Image::ClearRect(const TRect<float>&) {}

void Image::DrawLine(double, double, double, double, const Color&, int) {}

void Image::DrawLineAA(double, double, double, double, const Color&, int) {}

void Image::FillScanLines(const Span* spans, int numSpans, const Color& color, int drawMode)
{
    for (int i = 0; i < numSpans; ++i)
        FillRect(TRect<float>(float(spans[i].x), float(spans[i].y), float(spans[i].width), 1.0f), color, drawMode);
}

void Image::FillScanLinesWithCoverage(const Span*, int, const Color&, int, const uint8_t*, int, int, int, int) {}

void Image::Blt(Image*, int, int, const TRect<float>&, const Color&, int) {}

void Image::BltF(Image*, float, float, const TRect<float>&, const TRect<float>&, const Color&, int) {}

void Image::BltRotated(Image*, float, float, const TRect<float>&, const TRect<float>&, const Color&, int, double, float,
                       float)
{
}

void Image::StretchBlt(Image*, const TRect<float>&, const TRect<float>&, const TRect<float>&, const Color&, int, bool) {}

void Image::StretchBltSprites(Image* image, const StretchSprite* sprites, size_t count, float offsetX,
                              float offsetY, const TRect<float>& clipRect, int drawMode, bool fastStretch)
{
    if (!image)
        return;
    const TRect<float> whole(0, 0, float(image->mWidth), float(image->mHeight));
    for (size_t i = 0; i < count; ++i) {
        const StretchSprite& sprite = sprites[i];
        // The offset shifts only the destination; clipRect is passed on unchanged.
        const TRect<float> destRect(offsetX + float(sprite.x), offsetY + float(sprite.y), float(sprite.width),
                                    float(sprite.height));
        StretchBlt(image, destRect, whole, clipRect, sprite.color, drawMode, fastStretch);
    }
}

void Image::BltMatrix(Image*, float, float, const LumeMatrix3&, const TRect<float>&, const Color&, int,
                      const TRect<float>&, bool)
{
}

void Image::BltTrianglesTex(Image*, const TriVertex (*)[3], int, const TRect<float>&, const Color&, int, float, float,
                            bool)
{
}

void Image::BltMirror(Image*, int, int, const TRect<float>&, const Color&, int) {}

void Image::StretchBltMirror(Image*, const TRect<float>&, const TRect<float>&, const TRect<float>&, const Color&, int,
                             bool)
{
}

int Image::GetCelWidth() const
{
    // Whole pixels only: a width of 100 in 3 columns gives 33, and the last pixel column belongs
    // to no cel.
    return mWidth / mNumCols;
}

int Image::GetCelHeight() const
{
    return mHeight / mNumRows;
}

TRect<float> Image::GetCelRect(int cel) const
{
    // Cels count along a row first: with 4 columns, cel 6 is column 2 of row 1. The number isn't
    // checked against the grid.
    return GetCelRect(cel % mNumCols, cel / mNumCols);
}

TRect<float> Image::GetCelRect(int column, int row) const
{
    const int celWidth = GetCelWidth();
    const int celHeight = GetCelHeight();
    return TRect<float>(float(column * celWidth), float(row * celHeight), float(celWidth), float(celHeight));
}

int Image::GetAnimCel(int time) const
{
    return mAnimInfo ? mAnimInfo->GetCel(time) : 0;
}

TRect<float> Image::GetAnimCelRect(int time) const
{
    const int cel = GetAnimCel(time);
    const int celWidth = GetCelWidth();
    const int celHeight = GetCelHeight();
    // A single column stacks its cels downwards: in a 40 x 120 image of 3 rows, cel 2 starts at y
    // 80.
    if (mNumCols < 2)
        return TRect<float>(0.0f, float(cel * celHeight), float(mWidth), float(celHeight));
    return TRect<float>(float(cel * celWidth), 0.0f, float(celWidth), float(mHeight));
}

// This image keeps its own size, so its cel size follows from the new grid. other must not be
// null.
void Image::CopyAttributes(const Image* other)
{
    mNumRows = other->mNumRows;
    mNumCols = other->mNumCols;
    mAnimInfo = CopyAnimInfo(other->mAnimInfo);
}

} // namespace Lume
