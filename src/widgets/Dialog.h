// The message box: a draggable box with a centred header, word-wrapped body
// text, a footer line and up to two buttons along its bottom edge, drawn as a
// nine-slice of a component image or, without one, as a grey box with an
// outline and a drop shadow. It records which button was released and tells a
// dialog listener under its id. The buttons are not its children: they join
// the dialog's widget manager beside it, in the manager's coordinates.
#pragma once

#include "widgets/ButtonListener.h"
#include "widgets/Widget.h"

#include <climits>
#include <memory>
#include <string>

namespace Lume {

class DialogButton;
class DialogResultListener;
class Font;
class Image;
class WidgetHost;

// The labels of the two-button modes.
extern const wchar_t* const kDialogYes;
extern const wchar_t* const kDialogNo;
extern const wchar_t* const kDialogOk;
extern const wchar_t* const kDialogCancel;

// Left, top, right and bottom distances from the edges.
struct DialogInsets {
    int mLeft = 0;
    int mTop = 0;
    int mRight = 0;
    int mBottom = 0;
};

class Dialog : public Widget, public ButtonListener {
public:
    // Colour table indices.
    enum DialogColor {
        COLOR_HEADER = 0,
        COLOR_LINES = 1,
        COLOR_FOOTER = 2,
        COLOR_BUTTON_TEXT = 3,
        COLOR_BUTTON_TEXT_HILITE = 4,
        COLOR_BKG = 5,
        COLOR_OUTLINE = 6,
        NUM_COLORS = 7,
    };
    static constexpr int kFirstButtonId = 1000;
    static constexpr int kSecondButtonId = 1001;
    // The result while no button has been released.
    static constexpr int kNoResult = INT_MAX;

    // The images are not owned; either may be null. Mode 1: YES and NO buttons,
    // 2: OK and CANCEL, 3: one button labelled with the footer, any other: none.
    Dialog(Image* componentImage, Image* buttonComponentImage, int id, bool modal, const std::wstring& header,
           const std::wstring& lines, const std::wstring& footer, int buttonMode);
    ~Dialog() override;

    // Each button keeps its own duplicate.
    virtual void SetButtonFont(Font* font);
    // The dialog keeps a duplicate; the given font stays the caller's.
    virtual void SetHeaderFont(Font* font);
    virtual void SetTextFont(Font* font);
    // The height that shows everything at the width.
    virtual int GetHeightForWidth(int width);
    // Sizes the dialog and lays its buttons out along the bottom edge.
    virtual void PlaceDialog(int x, int y, int width, int height);
    virtual bool IsModal() const { return mIsModal; }
    // Runs the application's main loop until a button is released or the dialog
    // leaves its manager; then, when asked, closes it through the application.
    virtual int RunUntilResult(bool closeWhenDone);

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void Draw(Graphics* g) override;
    // Keeps the buttons just in front of the dialog.
    void OrderChanged() override;
    // Colours 3 and 4 are also the buttons' label colours.
    void SetColor(int index, const Color& color) override;
    // A single press of any button starts a drag.
    void MouseDown(int x, int y, int button, int clicks) override;
    void MouseUp(int x, int y, int button, int clicks) override;
    void MouseDrag(int x, int y) override;

    using ButtonListener::ButtonPress;
    void ButtonPress(int id) override;
    void ButtonDepress(int id, int button) override;
    void ButtonDownTick(int id) override { (void)id; }

    // Not owned; a dialog without one tells nobody.
    DialogResultListener* mDialogListener = nullptr;
    Image* mComponentImage;
    std::unique_ptr<DialogButton> mYesButton;
    std::unique_ptr<DialogButton> mNoButton;
    std::wstring mHeader;
    std::wstring mFooter;
    std::wstring mLines;
    int mButtonMode;
    std::unique_ptr<Font> mHeaderFont;
    std::unique_ptr<Font> mLinesFont;
    int mTextAlign = 0;
    int mLineSpacingOffset = 0;
    int mButtonHeight;
    DialogInsets mBackgroundInsets;
    DialogInsets mContentInsets{24, 24, 24, 24};
    int mSpaceAfterHeader = 10;
    bool mDragging = false;
    int mDragMouseX = 0;
    int mDragMouseY = 0;
    int mId;
    bool mIsModal;
    int mResult = kNoResult;
    int mButtonHorzSpacing = 8;
    int mButtonSidePadding = 0;

private:
    WidgetHost* Host() const;
    void EnsureFonts();
    void SetCursor(int id);
};

} // namespace Lume
