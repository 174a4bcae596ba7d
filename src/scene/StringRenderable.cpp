/*
 * Draws a string afresh on each call and keeps no picture between calls. Draw takes the position
 * and the angle from the matrix, and DrawText either wraps the text or steps through it at a fixed
 * advance.
 */
#include "scene/StringRenderable.h"

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

#include <cmath>

namespace Lume {

TStringRenderable::TStringRenderable(const std::wstring& text, Font* font) : mText(text), mFont(font) {}

TStringRenderable::TStringRenderable(const std::wstring& text, Font* font, int charAdvance)
    : mText(text), mFont(font), miCharAdvance(charAdvance)
{
}

void TStringRenderable::DrawText(Graphics* g, int x, int y, bool throughImage)
{
    g->SetFont(mFont);
    const Color color = g->GetColor();
    if (mColor)
        g->SetColor(*mColor);
    if (miCharAdvance <= 0) {
        if (miWrapWidth == INT_MAX && miLineSpacing < 0 && miJustification < 0)
            g->DrawString(mText, x, y);
        else
            g->WriteWordWrappedAt(mText, x, y, miWrapWidth, miLineSpacing, miJustification);
    } else if (!mText.empty() && mFont != nullptr) {
        // The first character is centred on x, so at x 0 its left half would fall outside the
        // image; a width of 12 moves x to 6.
        if (throughImage)
            x += mFont->StringWidth(mText.substr(0, 1)) / 2;
        for (size_t i = 0; i < mText.size(); ++i) {
            const std::wstring character(1, mText[i]);
            // Each character is centred on its step: with x 100, advance 20 and width 12, the
            // third starts at 2 * 20 + 100 - 6 = 134.
            g->DrawString(character, int(i) * miCharAdvance + x - mFont->StringWidth(character) / 2, y);
        }
    }
    g->SetColor(color);
}

void TStringRenderable::Draw(Graphics* g, const LumeTransform2D& m)
{
    const int x = int(m.m[0][2]);
    const int y = int(m.m[1][2]);
    if (std::atan2(m.m[1][0], m.m[0][0]) == 0.0f) {
        DrawText(g, x, y, false);
        return;
    }
    MemoryImage scratch;
    scratch.Create(1024, 768);
    Graphics scratchGraphics(&scratch);
    DrawText(&scratchGraphics, 0, mFont != nullptr ? mFont->GetAscent() : 0, true);
    g->DrawImage(&scratch, x, y);
}

} // namespace Lume
