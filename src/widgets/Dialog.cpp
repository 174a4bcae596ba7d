/*
 * Lays out, draws and drags a message box, and turns the release of one of its buttons into a
 * result id. GetHeightForWidth gives the height to pass to PlaceDialog, which also positions the
 * buttons. Draw walks down the same header, text and footer steps, so measuring and drawing have
 * to change together. The buttons sit in the widget manager next to the dialog, so moving,
 * reordering, adding and removing the dialog has to be repeated for them. A release arrives in
 * ButtonDepress, which stores mResult, and that ends the loop in RunUntilResult.
 */
#include "widgets/Dialog.h"

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "widgets/DialogButton.h"
#include "widgets/DialogResultListener.h"
#include "widgets/SysFont.h"
#include "widgets/WidgetHost.h"
#include "widgets/WidgetManager.h"

#include <algorithm>

namespace Lume {

const wchar_t* const kDialogYes = L"YES";
const wchar_t* const kDialogNo = L"NO";
const wchar_t* const kDialogOk = L"OK";
const wchar_t* const kDialogCancel = L"CANCEL";

namespace {

// Red, green and blue per row, in DialogColor order: the body text is yellow and the fill dark
// grey. A new colour index needs its row at the same place.
const int kDialogColors[Dialog::NUM_COLORS][3] = {
    {255, 255, 255}, {255, 255, 0}, {255, 255, 255}, {255, 255, 255},
    {255, 255, 255}, {80, 80, 80},  {255, 255, 255},
};

constexpr int kDefaultButtonHeight = 24;
constexpr const char* kDialogFace = "Arial Unicode MS";
constexpr int kHeaderPointSize = 14;
constexpr int kLinesPointSize = 12;
// How far the drawn box stays inside the widget, and its drop shadow.
constexpr int kBoxInset = 12;
// Half transparent, so overlapping fills would show as a darker patch; the two strips in Draw meet
// without overlapping.
const Color kShadowColor(0, 0, 0, 128);
// At most this much of the dialog may leave the screen on any side while dragged.
constexpr int kDragOverhang = 8;
// A gap before each part that follows another.
constexpr int kPartGap = 8;
constexpr int kCursorPointer = 0;
constexpr int kCursorDrag = 2;

// Unlike std::clamp, this is defined when high is below low, and low wins. MouseDrag needs that
// for a dialog larger than the screen: 900 wide in an 800 wide manager gives low -8 and high -92,
// and the result is -8.
int Between(int value, int low, int high)
{
    return std::max(low, std::min(value, high));
}

} // namespace

Dialog::Dialog(Image* componentImage, Image* buttonComponentImage, int id, bool modal, const std::wstring& header,
               const std::wstring& lines, const std::wstring& footer, int buttonMode)
    : mComponentImage(componentImage),
      mHeader(header),
      mFooter(footer),
      mLines(lines),
      mButtonMode(buttonMode),
      mButtonHeight(buttonComponentImage != nullptr ? buttonComponentImage->GetHeight() : kDefaultButtonHeight),
      mId(id),
      mIsModal(modal)
{
    // Modes outside 1 to 3 leave both pointers null, so code that uses a button tests its pointer
    // first. Passing this as the listener brings the button events back to ButtonPress and
    // ButtonDepress.
    if (buttonMode >= 1 && buttonMode <= 3)
        mYesButton = std::make_unique<DialogButton>(buttonComponentImage, kFirstButtonId, this);
    if (buttonMode == 1 || buttonMode == 2)
        mNoButton = std::make_unique<DialogButton>(buttonComponentImage, kSecondButtonId, this);
    if (buttonMode == 1) {
        mYesButton->mLabel = kDialogYes;
        mNoButton->mLabel = kDialogNo;
    } else if (buttonMode == 2) {
        mYesButton->mLabel = kDialogOk;
        mNoButton->mLabel = kDialogCancel;
    } else if (buttonMode == 3) {
        mYesButton->mLabel = footer;
    }

    mHasAlpha = true;
    mHasTransparencies = true;
    mPriority = 1;

    // A local copy, because the table is const and the label colours depend on whether a button
    // image was given.
    int colors[NUM_COLORS][3];
    for (int index = 0; index < NUM_COLORS; ++index)
        std::copy(std::begin(kDialogColors[index]), std::end(kDialogColors[index]), colors[index]);
    if (buttonComponentImage == nullptr) {
        // Black labels on the grey bevelled buttons.
        for (int index : {COLOR_BUTTON_TEXT, COLOR_BUTTON_TEXT_HILITE})
            colors[index][0] = colors[index][1] = colors[index][2] = 0;
    }
    SetColors(colors, NUM_COLORS);
}

Dialog::~Dialog()
{
    // Still shown: the buttons leave the manager before they go.
    for (DialogButton* button : {mYesButton.get(), mNoButton.get()})
        if (button != nullptr)
            button->RemoveFromParent();
    // Members are destroyed after this body, so the button pointers are still valid if this leads
    // to RemovedFromManager.
    RemoveFromParent();
}

// Outside a manager the global host stands in, so fonts can be made before the dialog is shown.
// SetCursor and RunUntilResult test the result for null.
WidgetHost* Dialog::Host() const
{
    return mWidgetManager != nullptr ? mWidgetManager->mApp : GetWidgetHost();
}

void Dialog::SetCursor(int id)
{
    if (WidgetHost* host = Host())
        host->SetCursor(id);
}

// Fills in the missing fonts on first need, so a font set beforehand is kept. Measuring and
// drawing both start here, since either can come first.
void Dialog::EnsureFonts()
{
    if (!mHeaderFont)
        mHeaderFont = std::make_unique<SysFont>(Host(), kDialogFace, kHeaderPointSize, 0, false, false, false);
    if (!mLinesFont)
        mLinesFont = std::make_unique<SysFont>(Host(), kDialogFace, kLinesPointSize, 0, false, false, false);
}

void Dialog::SetButtonFont(Font* font)
{
    for (DialogButton* button : {mYesButton.get(), mNoButton.get()})
        if (button != nullptr)
            button->SetFont(font);
}

// Null drops the current font, and EnsureFonts then puts the default back. The footer uses this
// font too. The dialog is not measured again here.
void Dialog::SetHeaderFont(Font* font)
{
    mHeaderFont.reset(font != nullptr ? font->Duplicate() : nullptr);
}

void Dialog::SetTextFont(Font* font)
{
    mLinesFont.reset(font != nullptr ? font->Duplicate() : nullptr);
}

void Dialog::SetColor(int index, const Color& color)
{
    Widget::SetColor(index, color);
    // Translates the dialog's colour index into the button's; -1 marks the colours that concern
    // the dialog alone.
    const int buttonIndex = index == COLOR_BUTTON_TEXT          ? ButtonWidget::COLOR_LABEL
                            : index == COLOR_BUTTON_TEXT_HILITE ? ButtonWidget::COLOR_LABEL_HILITE
                                                                : -1;
    if (buttonIndex < 0)
        return;
    for (DialogButton* button : {mYesButton.get(), mNoButton.get()})
        if (button != nullptr)
            button->SetColor(buttonIndex, color);
}

int Dialog::GetHeightForWidth(int width)
{
    EnsureFonts();
    int height = mContentInsets.mTop + mContentInsets.mBottom + mBackgroundInsets.mTop + mBackgroundInsets.mBottom;
    // Tells whether a part already stands above, so that a gap goes between parts and not before
    // the first. With default insets, no text and one button 24 high, the sum is 48 + 24 + 8 = 80.
    bool placed = false;
    if (!mHeader.empty()) {
        height += mHeaderFont->GetHeight() - mHeaderFont->GetAscentPadding();
        placed = true;
    }
    if (!mLines.empty()) {
        if (placed)
            height += mSpaceAfterHeader;
        Graphics measure(nullptr);
        measure.SetFont(mLinesFont.get());
        // Has to equal the text width in Draw, or the lines would wrap differently from what is
        // measured here. Width 300 with the default insets leaves 248.
        const int textWidth = width - mContentInsets.mRight - mContentInsets.mLeft - mBackgroundInsets.mRight -
                              mBackgroundInsets.mLeft - 4;
        height += WidgetWrappedHeight(&measure, textWidth, mLines,
                                      mLinesFont->GetLineSpacing() + mLineSpacingOffset);
        placed = true;
    }
    // In mode 3 the footer is the button's label and takes no line of its own; Draw makes the same
    // test.
    if (!mFooter.empty() && mButtonMode != 3) {
        if (placed)
            height += kPartGap;
        height += mHeaderFont->GetLineSpacing();
        placed = true;
    }
    if (mYesButton) {
        if (placed)
            height += kPartGap;
        height += mButtonHeight + kPartGap;
    }
    return height;
}

void Dialog::PlaceDialog(int x, int y, int width, int height)
{
    // Comes first, because the button positions below are computed from mX and mY.
    Resize(float(x), float(y), width, height);
    const int top = int(mY) + height - mContentInsets.mBottom - mBackgroundInsets.mBottom - mButtonHeight;
    if (mYesButton && mNoButton) {
        // Width 300 with the default insets and spacing gives (300 - 24 - 8 - 24) / 2 = 122. The
        // first button starts 24 from the dialog's left edge and the second 154, ending at 276. An
        // odd remainder leaves one pixel free at the right.
        const int buttonWidth = (width - 2 * mButtonSidePadding - mContentInsets.mRight - mBackgroundInsets.mRight -
                                 mButtonHorzSpacing - mBackgroundInsets.mLeft - mContentInsets.mLeft) /
                                2;
        const int left = int(mX) + mBackgroundInsets.mLeft + mContentInsets.mLeft + mButtonSidePadding;
        mYesButton->ResizeButton(left, top, buttonWidth, mButtonHeight);
        mNoButton->ResizeButton(left + buttonWidth + mButtonHorzSpacing, top, buttonWidth, mButtonHeight);
    } else if (mYesButton) {
        mYesButton->ResizeButton(int(mX) + mContentInsets.mLeft + mBackgroundInsets.mLeft, top,
                                 width - mContentInsets.mRight - mBackgroundInsets.mRight -
                                     mBackgroundInsets.mLeft - mContentInsets.mLeft,
                                 mButtonHeight);
    }
}

int Dialog::RunUntilResult(bool closeWhenDone)
{
    WidgetHost* host = Host();
    if (host != nullptr) {
        bool updated = false;
        // TickStep runs before the tests, so at least one step is made even if a button was
        // released earlier; mResult is not cleared here. If the host stops or the dialog leaves
        // its manager without a release, kNoResult is returned.
        while (host->TickStep(&updated) && mWidgetManager != nullptr && mResult == kNoResult)
            updated = false;
    }
    // Copied before CloseDialog, so that no member is read once the host has closed the dialog.
    const int result = mResult;
    if (closeWhenDone && host != nullptr)
        host->CloseDialog(mId);
    return result;
}

void Dialog::AddedToManager(WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    for (DialogButton* button : {mYesButton.get(), mNoButton.get()})
        if (button != nullptr)
            manager->AddWidget(button);
}

void Dialog::RemovedFromManager(WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    for (DialogButton* button : {mYesButton.get(), mNoButton.get()})
        if (button != nullptr)
            manager->RemoveWidget(button);
}

void Dialog::OrderChanged()
{
    // The buttons sit directly in the manager, so under another parent they are not the dialog's
    // siblings and share no order with it.
    if (mWidgetManager == nullptr || mParent != mWidgetManager)
        return;
    for (DialogButton* button : {mYesButton.get(), mNoButton.get()})
        if (button != nullptr)
            mWidgetManager->PlaceInFront(button, this);
}

void Dialog::Draw(Graphics* g)
{
    EnsureFonts();
    const TRect<float> background(float(mBackgroundInsets.mLeft), float(mBackgroundInsets.mTop),
                                  float(mWidth - mBackgroundInsets.mLeft - mBackgroundInsets.mRight),
                                  float(mHeight - mBackgroundInsets.mTop - mBackgroundInsets.mBottom));
    // The image box follows mBackgroundInsets, while the plain box keeps to kBoxInset whatever
    // those insets are.
    if (mComponentImage != nullptr) {
        g->DrawImageBox(background, mComponentImage);
    } else {
        g->SetColor(GetColor(COLOR_OUTLINE, Color(255, 255, 255)));
        g->DrawRect(kBoxInset, kBoxInset, mWidth - 2 * kBoxInset - 1, mHeight - 2 * kBoxInset - 1);
        g->SetColor(GetColor(COLOR_BKG, Color(80, 80, 80)));
        g->FillRect(kBoxInset + 1, kBoxInset + 1, mWidth - 2 * kBoxInset - 2, mHeight - 2 * kBoxInset - 2);
        g->SetColor(kShadowColor);
        // In a 200 by 100 dialog this strip covers x 188 to 200 and y 24 to 88, and the next one x
        // 24 to 200 and y 88 to 100, so the corner is filled once.
        g->FillRect(mWidth - kBoxInset, 2 * kBoxInset, kBoxInset, mHeight - 3 * kBoxInset);
        g->FillRect(2 * kBoxInset, mHeight - kBoxInset, mWidth - 2 * kBoxInset, kBoxInset);
    }

    int y = mContentInsets.mTop + mBackgroundInsets.mTop;
    if (!mHeader.empty()) {
        // Goes from the top of the header to its baseline. With y 24, ascent 16, padding 3 and
        // height 20 that is 37; the step after the text then gives 37 - 16 + 20 + 10 = 51,
        // matching the 27 that GetHeightForWidth adds.
        y = y - mHeaderFont->GetAscentPadding() + mHeaderFont->GetAscent();
        g->SetFont(mHeaderFont.get());
        g->SetColor(GetColor(COLOR_HEADER));
        WriteCenteredLine(g, y, mHeader);
        y = y - mHeaderFont->GetAscent() + mHeaderFont->GetHeight() + mSpaceAfterHeader;
    }

    g->SetFont(mLinesFont.get());
    g->SetColor(GetColor(COLOR_LINES));
    const TRect<int> textRect(mBackgroundInsets.mLeft + mContentInsets.mLeft + 2, y,
                              mWidth - mContentInsets.mRight - mBackgroundInsets.mLeft - mContentInsets.mLeft -
                                  mBackgroundInsets.mRight - 4,
                              0);
    y += WriteWordWrapped(g, textRect, mLines, mLinesFont->GetLineSpacing() + mLineSpacingOffset, mTextAlign);

    if (!mFooter.empty() && mButtonMode != 3) {
        y += mHeaderFont->GetLineSpacing() + kPartGap;
        g->SetFont(mHeaderFont.get());
        g->SetColor(GetColor(COLOR_FOOTER));
        WriteCenteredLine(g, y, mFooter);
    }
}

void Dialog::MouseDown(int x, int y, int button, int clicks)
{
    if (clicks == 1) {
        SetCursor(kCursorDrag);
        mDragging = true;
        // The grab point, relative to the dialog, which MouseDrag keeps under the pointer.
        mDragMouseX = x;
        mDragMouseY = y;
    }
    Widget::MouseDown(x, y, button, clicks);
}

void Dialog::MouseUp(int x, int y, int button, int clicks)
{
    (void)x, (void)y, (void)button, (void)clicks;
    if (!mDragging)
        return;
    SetCursor(kCursorPointer);
    mDragging = false;
}

void Dialog::MouseDrag(int x, int y)
{
    if (!mDragging)
        return;
    const int pointerX = int(mX) + x;
    const int pointerY = int(mY) + y;
    int newX = pointerX - mDragMouseX;
    int newY = pointerY - mDragMouseY;
    if (mWidgetManager != nullptr) {
        // In an 800 wide manager the left edge of a 300 wide dialog can go from -8 to 508.
        newX = Between(newX, -kDragOverhang, mWidgetManager->mWidth - mWidth + kDragOverhang);
        newY = Between(newY, -kDragOverhang, mWidgetManager->mHeight - mHeight + kDragOverhang);
    }
    // Takes the grab point anew from the limited position. With a grab at 50 and the pointer at
    // 20, the dialog stops at -8 and the grab becomes 28. When the pointer turns back to 30, the
    // dialog follows at once to 2.
    mDragMouseX = Between(pointerX - newX, kDragOverhang, mWidth - kDragOverhang - 1);
    mDragMouseY = Between(pointerY - newY, kDragOverhang, mHeight - kDragOverhang - 1);
    // Not a bare Resize, because the buttons have to move along.
    PlaceDialog(newX, newY, mWidth, mHeight);
}

void Dialog::ButtonPress(int id)
{
    // A press leaves mResult alone, so RunUntilResult goes on until the release.
    if ((id == kFirstButtonId || id == kSecondButtonId) && mDialogListener != nullptr)
        mDialogListener->DialogButtonPressed(mId, id);
}

void Dialog::ButtonDepress(int id, int button)
{
    (void)button;
    if (id != kFirstButtonId && id != kSecondButtonId)
        return;
    // Stored before the listener is called, so a listener that reads mResult finds the new id. The
    // single button of mode 3 gives 1000.
    mResult = id;
    if (mDialogListener != nullptr)
        mDialogListener->DialogButtonReleased(mId, id);
}

} // namespace Lume
