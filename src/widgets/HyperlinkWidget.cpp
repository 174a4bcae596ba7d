/*
 * Centres the label across the widget and draws its underline to the same measured width. Entering
 * or leaving with the mouse only asks for a repaint, and Draw then picks the colour from mIsOver.
 */
#include "widgets/HyperlinkWidget.h"

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "widgets/SysFont.h"
#include "widgets/WidgetHost.h"
#include "widgets/WidgetManager.h"

namespace Lume {

HyperlinkWidget::HyperlinkWidget(int id, ButtonListener* listener) : ButtonWidget(id, listener)
{
    SetShowHandCursor(true);
}

void HyperlinkWidget::Draw(Graphics* g)
{
    if (!mFont) {
        WidgetHost* host = mWidgetManager != nullptr ? mWidgetManager->mApp : GetWidgetHost();
        mFont = std::make_unique<SysFont>(host, "Arial Unicode MS", 10, 0, false, false, false);
    }
    const int labelWidth = mFont->StringWidth(mLabel);
    const int x = (mWidth - labelWidth) / 2;
    // With ascent 12 and height 15 the baseline is 27 / 2 - 1 = 12. The widget's own height plays
    // no part.
    const int y = (mFont->GetAscent() + mFont->GetHeight()) / 2 - 1;
    const Color& color = mIsOver ? mOverColor : mColor;
    g->SetFont(mFont.get());
    g->SetColor(color);
    g->DrawString(mLabel, x, y);
    for (int row = 0; row < mUnderlineSize; ++row)
        g->FillRect(x, y + mUnderlineOffset + row, labelWidth, 1);
}

void HyperlinkWidget::MouseEnter()
{
    ButtonWidget::MouseEnter();
    MarkDirtyFull();
}

void HyperlinkWidget::MouseLeave()
{
    ButtonWidget::MouseLeave();
    MarkDirtyFull();
}

} // namespace Lume
