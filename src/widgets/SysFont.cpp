/*
 * Draws text through glyph coverage taken from an opened text face, either straight onto a
 * destination or into a strip that becomes a bitmap font. Open fixes the ascent and height in
 * pixels. GlyphFor then caches each character's advance, and Composite adds the coverage when that
 * character is first drawn. DrawString and MakeImageFont both have Composite blend into a zeroed
 * ARGB buffer and hand the result on as an image. Callers of Composite must have checked that a
 * face is open, because it uses the face without testing it.
 */
#include "widgets/SysFont.h"

#include "graphics/D3DInterface.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/ImageHost.h"
#include "graphics/MemoryImage.h"
#include "graphics/PlaceholderImage.h"
#include "widgets/FontData.h"
#include "widgets/ImageFont.h"
#include "platform/TextRasterizer.h"
#include "widgets/WidgetHost.h"

#include <algorithm>
#include <cmath>

namespace Lume {

// The advance is in pixels and is filled in by GlyphFor; the coverage stays empty until Composite
// first draws the character. A separate flag is needed because a rendered glyph, such as a space,
// may have no pixels at all.
struct SysFont::Glyph {
    int advance = 0;
    bool rendered = false;
    Platform::GlyphCoverage coverage;
};

namespace {

// Converts font units to pixels, rounding halves away from zero: 1229 units of 2048 at 16 pixels
// are 9.6, so 10. A face without a usable em size measures 0 instead of dividing by zero.
int Scale(int pixelSize, int units, int unitsPerEm)
{
    if (unitsPerEm <= 0)
        return 0;
    return int(std::lround(double(pixelSize) * double(units) / double(unitsPerEm)));
}

// Non-premultiplied "over" of one colour at the given coverage.
void Blend(uint32_t& pixel, uint32_t rgb, int coverage)
{
    if (coverage <= 0)
        return;
    const int dstA = int(pixel >> 24);
    // Keeping alpha times 255 puts off the rounding to the final divisions. Coverage 128 over an
    // empty pixel gives 32640, hence alpha 128, and the colour channels come out as the source
    // colour, not darkened by the empty pixel. The sums below stay within 255 cubed, which fits an
    // int.
    const int outA255 = coverage * 255 + dstA * (255 - coverage); // alpha x 255
    if (outA255 == 0)
        return;
    uint32_t result = uint32_t((outA255 + 127) / 255) << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int src = int((rgb >> shift) & 0xFF);
        const int dst = int((pixel >> shift) & 0xFF);
        const int value = (src * coverage * 255 + dst * dstA * (255 - coverage) + outA255 / 2) / outA255;
        result |= uint32_t(std::min(value, 255)) << shift;
    }
    pixel = result;
}

} // namespace

SysFont::SysFont(const std::string& face, int pointSize, bool bold, bool italic, bool underline)
    : SysFont(GetWidgetHost(), face, pointSize, 0, bold, italic, underline)
{
}

SysFont::SysFont(WidgetHost* host, const std::string& face, int pointSize, int, bool bold, bool italic,
                 bool underline)
    : mHost(host),
      mFace(face),
      mPixelSize(PixelSizeForPoints(pointSize)),
      mBold(bold),
      mItalic(italic),
      mUnderline(underline)
{
    Open();
}

// Defined here because the header only forward-declares Glyph and TextFace, and the unique_ptr
// members need the complete types to delete them.
SysFont::~SysFont() = default;

int SysFont::PixelSizeForPoints(int pointSize)
{
    // Rounds half away from zero, as MulDiv does.
    const long long product = (long long)pointSize * 96;
    // 12 points give 1152, plus 36 is 1188, divided by 72 is 16 pixels. The sign decides which way
    // the half is added, because integer division truncates toward zero.
    return int(product >= 0 ? (product + 36) / 72 : (product - 36) / 72);
}

// Without a face both metrics stay 0. The glyph cache is not cleared here, so the pixel size has
// to be final before the first character is measured.
void SysFont::Open()
{
    mTextFace = Platform::TextFace::Open(mFace, mPixelSize, mBold, mItalic);
    mAscent = 0;
    mHeight = 0;
    if (mTextFace) {
        const Platform::FaceMetrics& metrics = mTextFace->Metrics();
        mAscent = Scale(mPixelSize, metrics.ascender, metrics.unitsPerEm);
        // The descender counts as negative below the baseline, hence the sign. Both parts are
        // rounded separately: at 16 pixels with 2048 units per em, 1901 and -483 give 15 + 4 = 19.
        mHeight = mAscent + Scale(mPixelSize, -metrics.descender, metrics.unitsPerEm);
    }
}

std::string SysFont::FamilyName() const
{
    return mTextFace ? mTextFace->FamilyName() : std::string();
}

std::string SysFont::StyleName() const
{
    return mTextFace ? mTextFace->StyleName() : std::string();
}

// Characters without a glyph are cached too, with advance 0, so the face is asked about them only
// once here. Entries are held by pointer and never removed, so the returned reference stays valid
// while others are added.
SysFont::Glyph& SysFont::GlyphFor(wchar_t character)
{
    std::unique_ptr<Glyph>& slot = mGlyphs[character];
    if (!slot) {
        slot = std::make_unique<Glyph>();
        if (mTextFace && mTextFace->HasGlyph(char32_t(character)))
            slot->advance = Scale(mPixelSize, mTextFace->AdvanceUnits(char32_t(character)),
                                  mTextFace->Metrics().unitsPerEm);
    }
    return *slot;
}

int SysFont::StringWidth(const std::wstring& text)
{
    int width = 0;
    for (wchar_t c : text)
        width += GlyphFor(c).advance;
    return width;
}

void SysFont::Composite(uint32_t* pixels, int width, int height, const std::wstring& text, int penX, int baseline,
                        const Color& color)
{
    const uint32_t rgb = (uint32_t(color.mRed) << 16) | (uint32_t(color.mGreen) << 8) | uint32_t(color.mBlue);
    int pen = penX;
    for (wchar_t c : text) {
        Glyph& glyph = GlyphFor(c);
        // A zero advance alone is no reason to skip: a combining mark may have one and still has
        // pixels to draw.
        if (glyph.advance == 0 && !mTextFace->HasGlyph(char32_t(c))) {
            continue;
        }
        if (!glyph.rendered) {
            glyph.coverage = mTextFace->Render(char32_t(c));
            glyph.rendered = true;
        }
        const Platform::GlyphCoverage& cov = glyph.coverage;
        for (int row = 0; row < cov.height; ++row) {
            // The coverage's top counts rows upward from the baseline while buffer rows run
            // downward. Pixels outside the buffer are dropped one by one, so any pen position is
            // allowed.
            const int y = baseline - cov.top + row;
            if (y < 0 || y >= height)
                continue;
            for (int col = 0; col < cov.width; ++col) {
                const int x = pen + cov.left + col;
                if (x < 0 || x >= width)
                    continue;
                Blend(pixels[size_t(y) * size_t(width) + size_t(x)], rgb,
                      cov.pixels[size_t(row) * size_t(cov.width) + size_t(col)]);
            }
        }
        pen += glyph.advance;
    }
    if (mUnderline) {
        const Platform::FaceMetrics& metrics = mTextFace->Metrics();
        const int thickness = std::max(1, Scale(mPixelSize, metrics.underlineThickness, metrics.unitsPerEm));
        // The position counts upward from the baseline, so a negative one puts the line below it:
        // -200 of 2048 units at 16 pixels becomes -2, and a line one pixel thick starts two rows
        // under the baseline.
        const int top = baseline - Scale(mPixelSize, metrics.underlinePosition, metrics.unitsPerEm) - thickness / 2;
        const int right = penX + StringWidth(text);
        for (int y = std::max(top, 0); y < std::min(top + thickness, height); ++y)
            for (int x = std::max(penX, 0); x < std::min(right, width); ++x)
                Blend(pixels[size_t(y) * size_t(width) + size_t(x)], rgb, 255);
    }
}

ImageFont* SysFont::MakeImageFont()
{
    if (!mTextFace)
        return nullptr;
    const int cellWidth = 2 * StringWidth(L"W");
    const int cellHeight = 2 * GetHeight();
    if (cellWidth <= 0 || cellHeight <= 0)
        return nullptr;
    constexpr int kCharacters = 256;
    // One cell more than there are characters, as wide as the strip was drawn.
    const int imageWidth = (kCharacters + 1) * cellWidth;
    auto* image = new MemoryImage();
    image->Create(imageWidth, cellHeight);
    uint32_t* bits = image->GetBits();
    std::fill_n(bits, size_t(imageWidth) * size_t(cellHeight), 0u);
    // Each character with the top of its line half a line down, a quarter
    // cell in; its coverage becomes the alpha of white pixels.
    const int top = GetHeight() / 2;
    for (int i = 0; i < kCharacters; ++i)
        Composite(bits, imageWidth, cellHeight, std::wstring(1, wchar_t(i)), cellWidth / 4 + i * cellWidth,
                  top + GetAscent(), Color(255, 255, 255));
    // Empty pixels turn white as well and keep alpha 0, so only the alpha channel carries the
    // glyph shapes.
    for (size_t i = 0; i < size_t(imageWidth) * size_t(cellHeight); ++i)
        bits[i] = (bits[i] & 0xFF000000u) | 0x00FFFFFFu;
    image->BitsChanged();

    auto* font = new ImageFont(image);
    FontLayer& layer = font->mFontData->mFontLayerList.front();
    layer.mImage.mOwnsUnshared = true;
    layer.mAscent = GetAscent();
    layer.mDefaultHeight = GetHeight();
    for (int i = 0; i < kCharacters; ++i) {
        CharData& glyph = layer.GetCharData(wchar_t(i));
        glyph.mImageRect = TRect<int>(i * cellWidth, 0, cellWidth, cellHeight);
        glyph.mWidth = CharWidth(wchar_t(i));
        // The offsets undo the placement inside the cell, so drawing at a pen position puts the
        // glyph's origin there. With a 26-pixel cell the glyph was drawn 6 pixels in, and -26 / 4
        // truncates to -6, which cancels it exactly.
        glyph.mOffsetX = -cellWidth / 4;
        glyph.mOffsetY = -top;
    }
    font->mAscent = GetAscent();
    font->mHeight = GetHeight();
    font->RebuildActiveLayers();
    return font;
}

void SysFont::DrawString(Graphics* graphics, int x, int y, const std::wstring& text, const Color& color,
                         const TRect<int>& clipRect)
{
    if (graphics == nullptr || !mTextFace || IsPlaceholderImage(graphics->mDestImage))
        return;
    const int width = StringWidth(text);
    const int height = mHeight;
    if (width <= 0 || height <= 0)
        return;

    // The text image belongs to the destination's host, which also drops the
    // texture a 3-D destination makes of it when it goes.
    auto* memoryDest = dynamic_cast<MemoryImage*>(graphics->mDestImage);
    MemoryImage image(memoryDest != nullptr ? memoryDest->mApp : GetImageHost());
    image.Create(width, height);
    uint32_t* pixels = image.GetBits();
    std::fill(pixels, pixels + size_t(width) * size_t(height), 0u);
    // The buffer is exactly the text's box: what the shadow or the bold pass
    // pushes past it is cut.
    if (mShadow) {
        Composite(pixels, width, height, text, 1, mAscent + 1, Color::Black);
        if (mSimulatedBold)
            Composite(pixels, width, height, text, 2, mAscent + 1, Color::Black);
    }
    Composite(pixels, width, height, text, 0, mAscent, color);
    if (mSimulatedBold)
        Composite(pixels, width, height, text, 1, mAscent, color);
    image.BitsChanged();

    // A surface keeps its text baseline one row lower than a memory image.
    auto* surfaceImage = dynamic_cast<DDImage*>(graphics->mDestImage);
    const bool surface = surfaceImage != nullptr;
    if (surface)
        FinishSceneBefore(surfaceImage);
    // Clip, colorizing and draw mode are changed on a copy, so the caller's graphics state is
    // untouched. Colorizing is off because the text colour is already in the pixels.
    Graphics g(*graphics);
    g.mClipRect = g.mClipRect.Intersection(TRect<float>(float(clipRect.mX), float(clipRect.mY),
                                                        float(clipRect.mWidth), float(clipRect.mHeight)));
    g.SetColorizeImages(false);
    g.SetDrawMode(0);
    // The y passed in is the baseline, so the image's top row goes one ascent above it.
    g.DrawImage(&image, x, y - mAscent + (surface ? 1 : 0));
}

void SysFont::FinishSceneBefore(DDImage* image)
{
    // Hardware drawing still queued for the screen would land over the text.
    DDInterface* display = image->mDisplay;
    if (display != nullptr && display->Is3D() && display->mD3DInterface && image == display->GetScreenImage())
        display->mD3DInterface->FinishScene();
}

Font* SysFont::Duplicate()
{
    // The constructor takes points, from which an arbitrary pixel size can't always be reached.
    // The copy therefore starts at size 0, receives the exact pixel size and opens its face again
    // before any glyph is cached.
    auto* copy = new SysFont(mHost, mFace, 0, 0, mBold, mItalic, mUnderline);
    copy->mPixelSize = mPixelSize;
    copy->Open();
    copy->mAscent = mAscent;
    copy->mHeight = mHeight;
    return copy;
}

} // namespace Lume
