/*
 * Mouse events reach the button here, mark it dirty where its look may change, and are passed to
 * the listener under mId. Update sends the held-down ticks and moves mOverAlpha, the strength of
 * the over image, which enter and leave prepare and Draw reads. Draw picks a look from the down,
 * over and disabled state: a state image through DrawStateImage, or a bevelled box from the colour
 * table, with the label on top.
 */
#include "widgets/ButtonWidget.h"

#include "graphics/Graphics.h"
#include "graphics/Matrix.h"
#include "graphics/MemoryImage.h"
#include "widgets/ButtonListener.h"
#include "widgets/SysFont.h"
#include "widgets/WidgetHost.h"
#include "widgets/WidgetManager.h"

#include <algorithm>

namespace Lume {

namespace {

// Rows follow the order of ButtonColor, whose values index the table. A colour added to the enum
// without a row here would start as black, because missing rows are zero.
const int kDefaultColors[ButtonWidget::NUM_COLORS][3] = {
    {0, 0, 0},       // label
    {0, 0, 0},       // label while over
    {0, 0, 0},       // dark bevel edge
    {255, 255, 255}, // light bevel edge
    {132, 132, 132}, // inner shadow line
    {212, 212, 212}, // face
};

// Mask pixels of this alpha or less do not take the mouse.
constexpr uint32_t kHitAlphaThreshold = 150;

TRect<float> ToFloat(const TRect<int>& rect)
{
    return TRect<float>(float(rect.mX), float(rect.mY), float(rect.mWidth), float(rect.mHeight));
}

// A button without a manager counts as unfocused, so its releases and drags are not reported.
bool HasInputFocus(const WidgetManager* manager)
{
    return manager != nullptr && manager->mHasFocus;
}

} // namespace

ButtonWidget::ButtonWidget(int id, ButtonListener* listener) : mId(id), mButtonListener(listener)
{
    mHasAlpha = true;
    SetColors(kDefaultColors, NUM_COLORS);
}

ButtonWidget::~ButtonWidget()
{
    mFont.reset();
}

void ButtonWidget::SetFont(Font* font)
{
    // The duplicate is made before reset deletes the old font, so passing the button's own current
    // font works. Null drops the font, and LabelFont builds the default one when there is a label
    // to draw.
    mFont.reset(font != nullptr ? font->Duplicate() : nullptr);
}

bool ButtonWidget::IsPressed()
{
    return mIsDown && mIsOver && !mDisabled;
}

void ButtonWidget::ResizeButton(int x, int y, int width, int height)
{
    Resize(float(x), float(y), width, height);
    // The hit rectangle is relative to the button, hence the origin 0, 0 whatever x and y are.
    SetHitRect(TRect<int>(0, 0, width, height));
}

void ButtonWidget::SetAlphaHitTest(bool alphaHitTest)
{
    mAlphaHitTest = alphaHitTest;
    // The mask is taken once: a later SetImages does not replace it. If no normal image is set
    // yet, the mask stays null and HitTest accepts the whole hit rectangle.
    if (alphaHitTest && mHitMaskImage == nullptr)
        mHitMaskImage = mNormalImage;
}

void ButtonWidget::SetImages(Image* normal, Image* over, Image* down)
{
    mNormalImage = normal;
    mOverImage = over;
    mDownImage = down;
}

bool ButtonWidget::HitTest(int x, int y)
{
    if (x < mHitRect.mX || x > mHitRect.mX + mHitRect.mWidth || y < mHitRect.mY ||
        y > mHitRect.mY + mHitRect.mHeight)
        return false;
    if (mHitMaskImage == nullptr || !mAlphaHitTest)
        return true;
    auto* mask = dynamic_cast<MemoryImage*>(mHitMaskImage);
    // This check keeps the index below inside the pixels. A mask 100 wide has columns 0 to 99, so
    // x = 100 passes a hit rectangle of width 100 but misses here. A mask that is not a
    // MemoryImage has no readable pixels and misses everywhere.
    if (mask == nullptr || x < 0 || y < 0 || x >= mask->GetWidth() || y >= mask->GetHeight())
        return false;
    const uint32_t* bits = mask->GetBits();
    if (bits == nullptr)
        return false;
    // Pixels lie row by row with alpha in the top byte: in a mask 100 wide, point (5, 2) is entry
    // 205. Alpha 150 misses and 151 hits.
    return (bits[size_t(x) + size_t(y) * size_t(mask->GetWidth())] >> 24) > kHitAlphaThreshold;
}

void ButtonWidget::SetDisabled(bool disabled)
{
    Widget::SetDisabled(disabled);
    if (HasStateImage(mDisabledImage, mDisabledRect))
        MarkDirty();
}

// A held button counts even without an over image, because IsPressed depends on mIsOver and so the
// pressed look comes and goes as the mouse crosses the edge.
bool ButtonWidget::OverLookChanges() const
{
    return mIsDown || HasStateImage(mOverImage, mOverRect) ||
           GetColor(COLOR_LABEL_HILITE) != GetColor(COLOR_LABEL);
}

void ButtonWidget::MouseEnter()
{
    // A running fade-out stops: without a fade-in the over image shows at full strength.
    if (mOverAlphaFadeInSpeed == 0.0 && mOverAlpha > 0.0)
        mOverAlpha = 0.0;
    if (OverLookChanges())
        MarkDirty();
    if (mButtonListener != nullptr)
        mButtonListener->ButtonMouseEnter(mId);
}

void ButtonWidget::MouseLeave()
{
    // Without a fade-out the over image goes at once. A fade-in cut short is not raised to 1, so a
    // fade-out begins at the strength reached.
    if (mOverAlphaSpeed == 0.0 && mOverAlpha > 0.0)
        mOverAlpha = 0.0;
    else if (mOverAlphaSpeed > 0.0 && mOverAlpha == 0.0)
        mOverAlpha = 1.0; // the fade-out starts from the whole over image even without a fade-in
    if (OverLookChanges())
        MarkDirty();
    if (mButtonListener != nullptr)
        mButtonListener->ButtonMouseLeave(mId);
}

void ButtonWidget::MouseMove(int x, int y)
{
    if (mButtonListener != nullptr)
        mButtonListener->ButtonMouseMove(mId, x, y);
}

void ButtonWidget::MouseDown(int x, int y, int button, int clicks)
{
    Widget::MouseDown(x, y, button, clicks);
    MarkDirty();
    if (mButtonListener != nullptr)
        mButtonListener->ButtonPress(mId, button, clicks);
}

void ButtonWidget::MouseUp(int x, int y, int button, int clicks)
{
    (void)x, (void)y, (void)clicks;
    // A release away from the button, or while the application is inactive, cancels the click.
    if (!mIsOver || !HasInputFocus(mWidgetManager))
        return;
    MarkDirty();
    if (mButtonListener != nullptr)
        mButtonListener->ButtonDepress(mId, button);
}

void ButtonWidget::MouseDrag(int x, int y)
{
    if (!mIsOver || !HasInputFocus(mWidgetManager))
        return;
    MarkDirty();
    if (mButtonListener != nullptr)
        mButtonListener->ButtonMouseDrag(mId, x, y);
}

void ButtonWidget::Update()
{
    Widget::Update();
    if (mIsDown && mIsOver && mButtonListener != nullptr)
        mButtonListener->ButtonDownTick(mId);

    // While the button is held with the mouse outside, neither branch runs and the strength stands
    // still until the release. With a fade-out speed of 0.25, a strength of 1 falls to 0.75, 0.5,
    // 0.25 and 0 in four updates, and the clamp stops it from going below 0.
    if (!mIsDown && !mIsOver && mOverAlpha > 0.0) {
        mOverAlpha = mOverAlphaSpeed > 0.0 ? std::max(0.0, mOverAlpha - mOverAlphaSpeed) : 0.0;
        MarkDirty();
    } else if (mIsOver && mOverAlphaFadeInSpeed > 0.0 && mOverAlpha < 1.0) {
        mOverAlpha = std::min(1.0, mOverAlpha + mOverAlphaFadeInSpeed);
        MarkDirty();
    }
}

Font* ButtonWidget::LabelFont()
{
    // Built on first need and then kept, even if the label is emptied later. With neither a font
    // nor a label the result is null.
    if (!mFont && !mLabel.empty()) {
        WidgetHost* host = mWidgetManager != nullptr ? mWidgetManager->mApp : GetWidgetHost();
        mFont = std::make_unique<SysFont>(host, "Arial Unicode MS", 10, 0, false, false, false);
    }
    return mFont.get();
}

void ButtonWidget::DrawStateImage(Graphics* g, Image* image, const TRect<int>& srcRect, int x, int y)
{
    if (image == nullptr)
        return;
    LumeTransform2D transform;
    transform = mTransform;
    const float rotation = transform.GetRotation();
    const LumeVector2 scale = transform.GetScale();
    // The centre is that of the whole image, even when only a part is drawn.
    const float centerX = float(x) + float(image->GetWidth()) * 0.5f;
    const float centerY = float(y) + float(image->GetHeight()) * 0.5f;

    // Without rotation or scaling the plain draws are enough, but a part must land where the
    // matrix draw would put it. For an image 200 wide at x = 0 the centre is 100, so a part 50
    // wide starts at 75.
    if (rotation == 0.0f && scale.x == 1.0f && scale.y == 1.0f) {
        // The matrix draw would place the part's centre on the whole image's centre.
        if (srcRect.mWidth != 0)
            g->DrawImageF(image, centerX - float(srcRect.mWidth) * 0.5f, centerY - float(srcRect.mHeight) * 0.5f,
                          ToFloat(srcRect));
        else
            g->DrawImage(image, x, y);
        return;
    }

    LumeTransform2D matrix;
    matrix.RotateRadians(-rotation);
    matrix.Scale(scale.x, scale.y);
    if (srcRect.mWidth != 0)
        g->DrawImageMatrixRect(image, matrix, ToFloat(srcRect), centerX, centerY);
    else
        g->DrawImageMatrix(image, matrix, centerX, centerY);
}

void ButtonWidget::Draw(Graphics* g)
{
    if (mBtnNoDraw)
        return;

    Font* font = LabelFont();
    int labelX = 0;
    int labelY = 0;
    if (font != nullptr) {
        const int labelWidth = font->StringWidth(mLabel);
        if (mLabelJustify == 0)
            labelX = (mWidth - labelWidth) / 2;
        else if (mLabelJustify == 1)
            labelX = mWidth - labelWidth;
        const int ascent = font->GetAscent();
        labelY = (ascent + font->GetHeight() - ascent / 6 - 1) / 2;
    }
    g->SetFont(font);

    // Inversion flips the result of IsPressed, so an inverted button looks pressed at rest and
    // raised while held.
    const bool pressed = IsPressed() != mInverted;
    const bool hasImages = mNormalImage != nullptr || mOverImage != nullptr || mDownImage != nullptr;
    const Color& labelColor = GetColor(mIsOver ? COLOR_LABEL_HILITE : COLOR_LABEL);

    if (hasImages) {
        // The pressed look comes first and returns, so the disabled image and the fade apply only
        // to the unpressed look. A borrowed over or normal image is shifted by one pixel to
        // suggest the press, while a real down image stays in place. The label moves in each case.
        if (pressed) {
            if (HasStateImage(mDownImage, mDownRect))
                DrawStateImage(g, mDownImage, mDownRect, 0, 0);
            else if (HasStateImage(mOverImage, mOverRect))
                DrawStateImage(g, mOverImage, mOverRect, 1, 1);
            else
                DrawStateImage(g, mNormalImage, mNormalRect, 1, 1);
            g->SetColor(GetColor(COLOR_LABEL_HILITE));
            g->DrawString(mLabel, labelX + 1, labelY + 1);
            return;
        }

        const bool hasOver = HasStateImage(mOverImage, mOverRect);
        const bool hasNormal = HasStateImage(mNormalImage, mNormalRect);
        if (mDisabled && HasStateImage(mDisabledImage, mDisabledRect)) {
            DrawStateImage(g, mDisabledImage, mDisabledRect, 0, 0);
        } else if (mOverAlpha > 0.0 && hasOver) {
            // A partly transparent over image needs the normal one beneath it; at full strength
            // that draw is skipped.
            if (hasNormal && mOverAlpha < 1.0)
                DrawStateImage(g, mNormalImage, mNormalRect, 0, 0);
            g->SetColorizeImages(true);
            // White keeps the image's own colours, so only the alpha acts: a strength of 0.5 gives
            // 127. Colorizing is switched off again right after, or it would still be on for later
            // image draws.
            g->SetColor(Color(255, 255, 255, int(mOverAlpha * 255.0)));
            DrawStateImage(g, mOverImage, mOverRect, 0, 0);
            g->SetColorizeImages(false);
        } else if ((mIsOver || mIsDown) && hasOver) {
            DrawStateImage(g, mOverImage, mOverRect, 0, 0);
        } else if (hasNormal) {
            DrawStateImage(g, mNormalImage, mNormalRect, 0, 0);
        }
        g->SetColor(labelColor);
        g->DrawString(mLabel, labelX, labelY);
        return;
    }

    const int w = mWidth;
    const int h = mHeight;
    if (!mFrameNoDraw) {
        g->SetColor(GetColor(COLOR_BKG));
        g->FillRect(0, 0, w, h);
        // The sunken bevel swaps the two edge colours and moves the inner line to the top left.
        const Color& topLeft = GetColor(pressed ? COLOR_DARK_OUTLINE : COLOR_LIGHT_OUTLINE);
        const Color& bottomRight = GetColor(pressed ? COLOR_LIGHT_OUTLINE : COLOR_DARK_OUTLINE);
        g->SetColor(topLeft);
        g->FillRect(0, 0, w - 1, 1);
        g->FillRect(0, 0, 1, h - 1);
        g->SetColor(bottomRight);
        // The bottom and right lines run the full length and are drawn after the others, which
        // stop one pixel short, so the top-right and bottom-left corners take their colour.
        g->FillRect(0, h - 1, w, 1);
        g->FillRect(w - 1, 0, 1, h);
        g->SetColor(GetColor(COLOR_MEDIUM_OUTLINE));
        if (pressed) {
            // These lines lie just inside the edge and stop short of the opposite inner line's
            // place: in a button 20 wide the top one covers columns 1 to 17.
            g->FillRect(1, 1, w - 3, 1);
            g->FillRect(1, 1, 1, h - 3);
        } else {
            g->FillRect(1, h - 2, w - 2, 1);
            g->FillRect(w - 2, 1, 1, h - 2);
        }
    }
    g->SetColor(labelColor);
    if (pressed)
        g->DrawString(mLabel, labelX + 1, labelY + 1);
    else
        g->DrawString(mLabel, labelX, labelY);
}

} // namespace Lume
