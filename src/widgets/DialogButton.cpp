/*
 * Draws a dialog's button as the plain base class button when there is no image, as a face cut
 * from a sheet when mNormalRect has a width, or else with the whole image as its face. In both
 * image cases the label is centred on top, and a press shifts it by a translation that is undone
 * at the end of Draw.
 */
#include "widgets/DialogButton.h"

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "widgets/SysFont.h"
#include "widgets/WidgetManager.h"

namespace Lume {

namespace {

const int kButtonColors[ButtonWidget::NUM_COLORS][3] = {
    {255, 255, 255}, {255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {132, 132, 132}, {212, 212, 212},
};

TRect<float> ToFloat(const TRect<int>& rect)
{
    return TRect<float>(float(rect.mX), float(rect.mY), float(rect.mWidth), float(rect.mHeight));
}

} // namespace

DialogButton::DialogButton(Image* componentImage, int id, ButtonListener* listener)
    : ButtonWidget(id, listener), mComponentImage(componentImage)
{
    SetShowHandCursor(true);
    SetColors(kButtonColors, NUM_COLORS);
}

void DialogButton::Draw(Graphics* g)
{
    if (mBtnNoDraw)
        return;
    if (mComponentImage == nullptr) {
        ButtonWidget::Draw(g);
        return;
    }
    // Waits until a label has to be drawn, so a font set earlier is kept.
    if (!mFont && !mLabel.empty()) {
        WidgetHost* host = mWidgetManager != nullptr ? mWidgetManager->mApp : nullptr;
        mFont = std::make_unique<SysFont>(host, "Arial Unicode MS", 12, 1, false, false, false);
    }
    const bool pressed = IsPressed();
    const TRect<float> dest(0.0f, 0.0f, float(mWidth), float(mHeight));
    if (mNormalRect.mWidth != 0) {
        // A disabled button without a usable disabled face falls through to the faces below.
        if (mDisabled && mDisabledRect.mWidth > 0 && mDisabledRect.mHeight > 0) {
            g->DrawImageBoxSrc(ToFloat(mDisabledRect), dest, mComponentImage);
        } else if (pressed) {
            g->DrawImageBoxSrc(ToFloat(mDownRect), dest, mComponentImage);
        } else if (mOverAlpha > 0.0) {
            // While the hover face is partly transparent the normal face has to lie under it. An
            // mOverAlpha of 0.5 gives an alpha of 127.
            if (mOverAlpha < 1.0)
                g->DrawImageBoxSrc(ToFloat(mNormalRect), dest, mComponentImage);
            g->SetColorizeImages(true);
            g->SetColor(Color(255, 255, 255, int(mOverAlpha * 255.0)));
            g->DrawImageBoxSrc(ToFloat(mOverRect), dest, mComponentImage);
            g->SetColorizeImages(false);
        } else if (mIsOver) {
            g->DrawImageBoxSrc(ToFloat(mOverRect), dest, mComponentImage);
        } else {
            g->DrawImageBoxSrc(ToFloat(mNormalRect), dest, mComponentImage);
        }
        // The face is already drawn, so the shift moves the label alone; in the other branch it
        // moves both.
        if (pressed)
            g->Translate(mTranslateX, mTranslateY);
    } else {
        if (pressed)
            g->Translate(mTranslateX, mTranslateY);
        g->DrawImageBox(dest, mComponentImage);
    }
    if (mFont) {
        g->SetFont(mFont.get());
        g->SetColor(GetColor(mIsOver ? COLOR_LABEL_HILITE : COLOR_LABEL));
        const int ascent = mFont->GetAscent();
        const int x = (mWidth - mFont->StringWidth(mLabel)) / 2 + mTextOffsetX;
        // The baseline: ascent 12, padding 2 and height 24 give (12 + 24 - 2 - 2 - 1) / 2 = 15.
        const int y = mTextOffsetY + (ascent + mHeight - ascent / 6 - mFont->GetAscentPadding() - 1) / 2;
        g->DrawString(mLabel, x, y);
    }
    // Tests the value read at the top, so it undoes exactly the shift made above.
    if (pressed)
        g->Translate(-mTranslateX, -mTranslateY);
}

} // namespace Lume
