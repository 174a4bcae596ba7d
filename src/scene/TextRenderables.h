// Texts in scenes: TRenderableString lays its text out once, in white, into an
// image of a fixed width (word-wrapped, or one line with a fixed advance per
// character) and draws that image tinted under the node's transform, through a
// fader when it has one.
#pragma once

#include "graphics/Color.h"
#include "scene/ClipContent.h"

#include <boost/serialization/export.hpp>

#include <memory>
#include <string>

namespace Lume {

class Font;
class MemoryImage;
class TFader;

class TRenderableString : public TRenderable {
public:
    TRenderableString();
    TRenderableString(const std::wstring& text, Font* font, bool render);
    ~TRenderableString() override;

    // Unescapes the text and measures its height; does not render.
    void StoreText(const std::wstring& text);
    void SetText(const std::wstring& text);
    const std::wstring& GetText() const { return mText; }
    // -1 left, 0 centre, 1 right.
    void SetJustification(int justification, bool render);
    void UpdateJustificationOffset(int justification);
    // 0 top, 1 bottom, 2 centre of the text's height at the node.
    void SetVerticalAlignment(int alignment, int unused = 0);
    // Also puts the x offset at half the width, whatever the justification.
    void SetWrapWidth(int width, bool render);
    // Measured and rendered again only when render is true.
    void SetLineSpacing(int spacing, bool render);
    void SetCharAdvance(int advance, bool render);
    void SetOffset(int x, int y);
    void SetBaseColor(const Color& color);
    void SetColor(const Color& color) override;
    // Sets the base colour.
    void SetColor(int red, int green, int blue, int alpha, bool render);
    void SetFont(Font* font) { mFont = font; }
    Font* GetFont() const { return mFont; }
    // Created over the current image on first use.
    const std::shared_ptr<TFader>& GetFader();

    // Lays the text out into a new wrap width x height image; without a font, or
    // with a width or height below 1, there is no image.
    void Render();
    const std::shared_ptr<MemoryImage>& GetImage() const { return mImage; }

    // Shares the rendered image; the fader is the fader's own copy.
    std::shared_ptr<TClipContent> Clone() const override;
    void Draw(Graphics* g, const LumeTransform2D& m) override;

    std::wstring mText;
    Font* mFont = nullptr;
    Color mBaseColor = Color::White;
    Color mColor = Color::White;
    Color mDrawColor = Color::White;
    std::shared_ptr<MemoryImage> mImage;
    int miJustification = -1;
    int miXOffset = 512;
    int miYOffset = 16;
    int miWrapWidth = 1024;
    int miHeight = 32;
    int miLineSpacing = -1;
    int miCharAdvance = 0;
    std::shared_ptr<TFader> mFader;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace Lume

BOOST_CLASS_EXPORT_KEY2(Lume::TRenderableString, "Lume::TRenderableString")
