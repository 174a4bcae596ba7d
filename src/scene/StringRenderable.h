// A text drawn straight onto the destination every frame, with the font and
// the held colour; under a rotation it goes through a scratch image drawn
// unrotated. Abstract: Clone is left to subclasses.
#pragma once

#include "graphics/Color.h"
#include "scene/ClipContent.h"

#include <climits>
#include <memory>
#include <string>

namespace Lume {

class Font;

class TStringRenderable : public TRenderable {
public:
    TStringRenderable() = default;
    TStringRenderable(const std::wstring& text, Font* font);
    TStringRenderable(const std::wstring& text, Font* font, int charAdvance);

    std::shared_ptr<TClipContent> Clone() const override = 0;
    void Draw(Graphics* g, const LumeTransform2D& m) override;
    // Held and used for every draw; without one the context's colour stays.
    void SetColor(const Color& color) override { mColor = std::make_shared<Color>(color); }

    void SetWrapWidth(int width) { miWrapWidth = width; }
    void SetLineSpacing(int spacing) { miLineSpacing = spacing; }
    void SetFont(Font* font) { mFont = font; }
    void SetJustifyCenter() { miJustification = 0; }
    void SetJustifyLeft() { miJustification = -1; }
    void SetJustifyRight() { miJustification = 1; }

    std::wstring mText;
    Font* mFont = nullptr;
    std::shared_ptr<Color> mColor;
    int miCharAdvance = 0;
    // INT_MAX: no wrapping.
    int miWrapWidth = INT_MAX;
    int miLineSpacing = -1;
    int miJustification = -1;

private:
    void DrawText(Graphics* g, int x, int y, bool throughImage);
};

} // namespace Lume
