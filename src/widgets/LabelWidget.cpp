/*
 * Draws the text in two calls to the same writer, first to measure and then to paint at the
 * aligned position; SetFont must have supplied a font before that.
 */
#include "widgets/LabelWidget.h"

#include "graphics/Font.h"
#include "graphics/Graphics.h"

namespace Lume {

LabelWidget::LabelWidget(const std::wstring& text) : mText(text) {}

LabelWidget::~LabelWidget() = default;

void LabelWidget::SetFont(Font* font)
{
    mFont.reset(font != nullptr ? font->Duplicate() : nullptr);
}

void LabelWidget::Draw(Graphics* g)
{
    if (!mFont)
        return;
    g->SetFont(mFont.get());
    // Measured as it is drawn: colour codes take no room.
    const int textWidth = WidgetWriteString(g, mText, 0, 0, -1, -1, false);
    int x = 0;
    if (mHAlignment == 1)
        x = mWidth - textWidth;
    else if (mHAlignment == 2)
        x = mWidth / 2 - textWidth / 2;
    int y = mFont->GetHeight();
    if (mVAlignment == 1)
        y = mHeight;
    else if (mVAlignment == 2)
        y = mFont->GetHeight() / 2 + mHeight / 2;
    g->SetColor(mColor);
    WidgetWriteString(g, mText, x, y, -1, -1);
}

} // namespace Lume
