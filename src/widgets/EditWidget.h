// The one-line text field: a wide text with a cursor and a selection, typed
// characters and editing keys, the clipboard, a one-step undo, a password
// mask, limits by characters and by pixel width, sideways scrolling that keeps
// the cursor in view, and a blinking caret. The listener is asked before keys,
// characters and whole texts are taken, and is told of Enter.
#pragma once

#include "graphics/Point.h"
#include "widgets/Widget.h"

#include <memory>
#include <string>
#include <vector>

namespace Lume {

class EditListener;
class Font;
class WidgetHost;

class EditWidget : public Widget {
public:
    // Colour table indices.
    enum {
        COLOR_BKG,
        COLOR_OUTLINE,
        COLOR_TEXT,
        COLOR_HILITE,
        COLOR_HILITE_TEXT,
        NUM_COLORS,
    };

    // An extra pixel limit measured in its own font; a width of 0 or less
    // takes the widget's maximum pixels.
    struct WidthCheck {
        std::unique_ptr<Font> mFont;
        int mWidth = 0;
    };

    EditWidget(int id, EditListener* listener);
    ~EditWidget() override;

    // Key code or character: one of the two is 0.
    virtual void ProcessKey(int key, char16_t character);
    // Selects the word around the cursor in the display string.
    virtual void SelectWordAtCursor();
    // Keeps a copy of the font; the width-check font, when given, becomes the one width check.
    virtual void SetFont(Font* font, Font* widthCheckFont = nullptr);
    // Selects the whole new text.
    virtual void SetText(const std::wstring& text, bool resetScroll = true);
    virtual std::wstring GetText();
    virtual bool IsPartOfWord(wchar_t character);
    // The character index a click at x lands before; y is not used.
    virtual int GetCharAt(int x, int y);
    using Widget::Resize;
    void Resize(float x, float y, int width, int height) override;
    // Scrolls sideways until the cursor is in view, by 10 characters for a big jump, else by 1.
    virtual void FocusCursor(bool bigJump);

    // A widget colour 0 that is not opaque also repaints what lies beneath.
    using Widget::MarkDirty;
    void MarkDirty() override;
    void Update() override;
    void Draw(Graphics* g) override;
    bool WantsFocus() override { return true; }
    void GotFocus() override;
    void LostFocus() override;
    void KeyChar(char16_t character) override;
    void KeyDown(int key) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDown(int x, int y, int button, int clicks) override;
    void MouseUp(int x, int y, int button, int clicks) override;
    void MouseDrag(int x, int y) override;

    // Applied from the next key on; -1 no limit.
    void SetMaxChars(int maxChars) { mMaxChars = maxChars; }
    // Answers the copy that the widget keeps.
    Font* AddWidthCheckFont(Font* font, int maxPixels = -1);
    void ClearWidthCheckFonts();
    // The text, or as many password characters as it has.
    const std::wstring& GetDisplayString();
    // Drops characters from the end until every pixel limit holds.
    void EnforceMaxPixels();
    // Where the system caret would go: the absolute position kept 10 pixels
    // inside the drawing area. No system caret exists here to be moved.
    TPoint<int> UpdateSystemCaret();

    // The widget's font, the default system font made on first need.
    Font* GetEditFont();

    int mId;
    std::wstring mString;
    // The masked text while a password character is set.
    std::wstring mPasswordDisplayString;
    std::unique_ptr<Font> mFont;
    std::vector<WidthCheck> mWidthCheckList;
    EditListener* mEditListener;
    bool mShowingCursor = false;
    bool mShowSelectionUnfocused = false;
    bool mHadDoubleClick = false;
    bool mDrawBackground = true;
    bool mDrawOutline = true;
    int mCursorPos = 0;
    // The other end of the selection; -1 none.
    int mHilitePos = -1;
    int mBlinkAcc = 0;
    int mBlinkDelay = 40;
    // The first visible character.
    int mLeftPos = 0;
    int mMaxChars = -1;
    // 0 or less: no limit.
    int mMaxPixels = -1;
    char16_t mPasswordChar = 0;
    std::wstring mUndoString;
    int mUndoCursor = 0;
    int mUndoHilitePos = 0;
    // Where the last typing, Backspace or Delete happened, so a run of them is one undo step.
    int mLastModifyIdx = 0;

private:
    WidgetHost* Host() const;
    bool KeyIsDown(int key) const;
    // The width of the display string from the first visible character up to the index.
    int WidthFromLeft(Font* font, int index);
    void CopySelection(int start, int end);
};

} // namespace Lume
