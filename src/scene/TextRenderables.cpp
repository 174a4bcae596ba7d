/*
 * Turns a string into a white picture once and then draws that picture tinted, so colour and
 * offset can change without a new layout. StoreText unescapes and measures the text, Render builds
 * the image from the wrap width and that height, and Draw places and tints the result. The render
 * flags let a caller change several properties and pay for one Render at the end. A fader works on
 * the same image and is handed the new one by each Render that replaces it.
 */
#include "scene/TextRenderables.h"

#include "common/Log.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/ImageHost.h"
#include "graphics/MemoryImage.h"
#include "registry/BinaryArchive.h"
#include "scene/Fader.h"
#include "scene/SavedReferences.h"
#include "scene/SceneText.h"
#include "scene/ValueSerialization.h"

#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/string.hpp>

#include <cstdint>

BOOST_CLASS_EXPORT_IMPLEMENT(Lume::TRenderableString)

namespace Lume {

namespace {

// A text image larger than this on either side is refused: only a corrupt save asks for one.
constexpr int kMaxTextImageSide = 16384;

// The caller owns the result; Render puts it into mImage.
MemoryImage* NewTextImage()
{
    if (ImageHost* host = GetImageHost())
        return host->CreateEmptySurfaceImage();
    return new MemoryImage();
}

} // namespace

TRenderableString::TRenderableString()
{
    StoreText(L"");
}

TRenderableString::TRenderableString(const std::wstring& text, Font* font, bool render) : mFont(font)
{
    StoreText(text);
    if (render)
        Render();
}

TRenderableString::~TRenderableString() = default;

// Also resets miYOffset to half the new height (45 gives 22), so SetVerticalAlignment and
// SetOffset must come after this call and after the setters that go through it.
void TRenderableString::StoreText(const std::wstring& text)
{
    mText = text;
    UnescapeText(mText);
    if (miCharAdvance > 0)
        miHeight = mFont != nullptr ? mFont->GetHeight() : 0;
    else
        miHeight = GetWordWrappedHeight(mFont, miWrapWidth, mText, miLineSpacing);
    miYOffset = miHeight / 2;
}

void TRenderableString::SetText(const std::wstring& text)
{
    StoreText(text);
    Render();
}

void TRenderableString::SetJustification(int justification, bool render)
{
    miJustification = justification;
    UpdateJustificationOffset(justification);
    if (render)
        Render();
}

// A wrap width of 1024 gives 0 for centre, -512 for right and 512 for left; other values keep the
// old offset.
void TRenderableString::UpdateJustificationOffset(int justification)
{
    if (justification == 0)
        miXOffset = 0;
    else if (justification == 1)
        miXOffset = -(miWrapWidth / 2);
    else if (justification == -1)
        miXOffset = miWrapWidth / 2;
}

// Works from the height last measured, so the text and font have to be set first: 48 gives 0, -24
// and 24 for 0, 1 and 2.
void TRenderableString::SetVerticalAlignment(int alignment, int)
{
    if (alignment == 0)
        miYOffset = 0;
    else if (alignment == 1)
        miYOffset = -(miHeight / 2);
    else if (alignment == 2)
        miYOffset = miHeight / 2;
}

void TRenderableString::SetWrapWidth(int width, bool render)
{
    miWrapWidth = width;
    miXOffset = width / 2;
    StoreText(mText);
    if (render)
        Render();
}

void TRenderableString::SetLineSpacing(int spacing, bool render)
{
    miLineSpacing = spacing;
    if (render) {
        StoreText(mText);
        Render();
    }
}

void TRenderableString::SetCharAdvance(int advance, bool render)
{
    miCharAdvance = advance;
    if (render) {
        StoreText(mText);
        Render();
    }
}

void TRenderableString::SetOffset(int x, int y)
{
    miXOffset = x;
    miYOffset = y;
}

// Needs no Render: the image is white and takes mDrawColor, the product of both colours, when it
// is drawn.
void TRenderableString::SetBaseColor(const Color& color)
{
    mBaseColor = color;
    mDrawColor = mColor * mBaseColor;
}

void TRenderableString::SetColor(const Color& color)
{
    mColor = color;
    mDrawColor = mColor * mBaseColor;
}

void TRenderableString::SetColor(int red, int green, int blue, int alpha, bool render)
{
    SetBaseColor(Color(red, green, blue, alpha));
    if (render)
        Render();
}

const std::shared_ptr<TFader>& TRenderableString::GetFader()
{
    // The fader gets a bare pointer, which is null if nothing has been rendered yet.
    if (!mFader)
        mFader = std::make_shared<TFader>(mImage.get());
    return mFader;
}

void TRenderableString::Render()
{
    // Without a font the previous image and the fader's pointer to it stay as they were.
    if (mFont == nullptr)
        return;
    mImage.reset();
    if (miWrapWidth < 1 || miHeight < 1 || miWrapWidth > kMaxTextImageSide || miHeight > kMaxTextImageSide) {
        LogFormat("TRenderableString: no image for a text of %d x %d pixels", miWrapWidth, miHeight);
    } else {
        mImage.reset(NewTextImage());
        mImage->Create(miWrapWidth, miHeight);
        Graphics g(mImage.get());
        g.SetFont(mFont);
        g.SetColor(Color::White);
        g.SetColorizeImages(true);
        const int y = mFont->GetAscent() - mFont->GetAscentPadding();
        if (miCharAdvance < 1) {
            g.WriteWordWrappedAt(mText, 0, y, miWrapWidth, miLineSpacing, miJustification);
        } else if (!mText.empty()) {
            // 64-bit: a saved advance can be anything, and characters past the image are not drawn.
            const std::int64_t advance = miCharAdvance;
            const std::int64_t count = std::int64_t(mText.size());
            std::int64_t x0 = 0;
            // Ten characters at advance 20 take 200 pixels; in a width of 1024 they start at 512 -
            // 100 = 412 when centred and at 1024 - 200 = 824 when right-justified.
            if (miJustification == 0)
                x0 = miWrapWidth / 2 - advance * count / 2;
            else if (miJustification == 1)
                x0 = miWrapWidth - advance * count;
            for (std::int64_t i = 0; i < count; ++i) {
                const std::wstring character(1, mText[size_t(i)]);
                const std::int64_t width = mFont->StringWidth(character);
                const std::int64_t x = i * advance + advance / 2 + x0 - width / 2;
                // Characters wholly outside the image are skipped, which also keeps x small enough
                // for the cast to int below.
                if (x + width < 0 || x > miWrapWidth)
                    continue;
                g.DrawString(character, int(x), y);
            }
        }
    }
    // The old image may be gone by now, so the fader is given the new pointer, or null when no
    // image was made.
    if (mFader) {
        mFader->SetImage(mImage.get());
        if (mImage)
            mFader->SetSize(mImage->GetWidth(), mImage->GetHeight());
    }
}

std::shared_ptr<TClipContent> TRenderableString::Clone() const
{
    // The copy shares mImage safely because Render replaces the image instead of redrawing it. The
    // copied fader pointer is replaced by a clone, or both texts would share one fade state.
    auto copy = std::make_shared<TRenderableString>(*this);
    if (mFader)
        copy->mFader = std::dynamic_pointer_cast<TFader>(mFader->Clone());
    return copy;
}

void TRenderableString::Draw(Graphics* g, const LumeTransform2D& m)
{
    if (mText.empty())
        return;
    // A text that could not be laid out has nothing to show, not even through its fader.
    if (!mImage)
        return;
    const Color color = g->GetColor();
    const bool colorize = g->GetColorizeImages();
    g->SetColor(mDrawColor);
    g->SetColorizeImages(true);
    LumeTransform2D placed;
    placed = m * MakeTranslationTransform(float(miXOffset), float(miYOffset));
    if (mFader) {
        mFader->SetBaseColor(mDrawColor);
        mFader->Draw(g, placed);
    } else {
        g->DrawImageMatrix(mImage.get(), placed, 0.0f, 0.0f);
    }
    g->SetColor(color);
    g->SetColorizeImages(colorize);
}

template <class Archive>
void TRenderableString::serialize(Archive& ar, const unsigned int)
{
    ar& boost::serialization::base_object<TRenderable>(*this);
    ar& mText;
    if constexpr (Archive::is_saving::value)
        SaveFontRef(ar, mFont);
    else
        LoadFontRef(ar, mFont);
    ar& mBaseColor;
    ar& mColor;
    ar& mDrawColor;
    // Saving and loading run through the same array: a save writes the members back unchanged, a
    // load fills them in. Seven values are stored and their order is the format.
    std::int32_t values[8] = {miJustification, miXOffset,     miYOffset,    miWrapWidth,
                              miHeight,        miLineSpacing, miCharAdvance, 0};
    for (int i = 0; i < 7; ++i)
        ar& values[i];
    miJustification = values[0];
    miXOffset = values[1];
    miYOffset = values[2];
    miWrapWidth = values[3];
    miHeight = values[4];
    miLineSpacing = values[5];
    miCharAdvance = values[6];
    ar& mFader;
    // The image is not saved. Rendering comes after the fader is loaded, so that the fader
    // receives the image, and uses the saved height and offsets without measuring again.
    if constexpr (!Archive::is_saving::value)
        Render();
}

template void TRenderableString::serialize(BinaryOArchive&, const unsigned int);
template void TRenderableString::serialize(BinaryIArchive&, const unsigned int);

} // namespace Lume
