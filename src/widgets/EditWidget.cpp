/*
 * Implements a one-line text field with selection, clipboard, one level of undo, length limits and
 * horizontal scrolling. Key and character events both end in ProcessKey, which edits the text,
 * applies the limits, puts the positions back in range and lets the listener reject the result.
 * The mouse methods set the same cursor and selection through GetCharAt. mCursorPos and mHilitePos
 * are the two ends of the selection, with -1 in mHilitePos for none, and mLeftPos is the first
 * visible character. Code that moves the cursor calls FocusCursor afterwards to scroll it into
 * view.
 */
#include "widgets/EditWidget.h"

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "widgets/EditListener.h"
#include "widgets/SysFont.h"
#include "widgets/WidgetHost.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <cstdlib>

namespace Lume {

namespace {

constexpr int kKeyBackspace = 8;
constexpr int kKeyEnter = 13;
constexpr int kKeyShift = 16;
constexpr int kKeyControl = 17;
constexpr int kKeyAlt = 18;
constexpr int kKeyEnd = 35;
constexpr int kKeyHome = 36;
constexpr int kKeyLeft = 37;
constexpr int kKeyRight = 39;
constexpr int kKeyDelete = 46;
// Letters A to Y arrive as characters too; Z does not stop here.
constexpr int kFirstLetterKey = 65;
constexpr int kLastLetterKeyExcluded = 90;

// Control characters, as typed with Ctrl and C, X, V or Z: each is the letter's place in the
// alphabet, so C is 3. They reach ProcessKey through KeyChar.
constexpr char16_t kCopy = 3;
constexpr char16_t kCut = 24;
constexpr char16_t kPaste = 22;
constexpr char16_t kUndo = 26;

constexpr int kCursorText = 3;
constexpr int kCursorPointer = 0;

// The caret and the text keep this far from the left edge, and the visible
// run of text ends this far from the right.
constexpr int kTextInset = 4;
constexpr int kCaretWidth = 2;

const int kDefaultColors[EditWidget::NUM_COLORS][3] = {
    {255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}};

} // namespace

EditWidget::EditWidget(int id, EditListener* listener) : mId(id), mEditListener(listener)
{
    SetColors(kDefaultColors, NUM_COLORS);
}

EditWidget::~EditWidget() = default;

WidgetHost* EditWidget::Host() const
{
    return mWidgetManager != nullptr ? mWidgetManager->mApp : GetWidgetHost();
}

bool EditWidget::KeyIsDown(int key) const
{
    // Without a manager no key counts as held.
    return mWidgetManager != nullptr && mWidgetManager->mKeyDown[size_t(key)];
}

Font* EditWidget::GetEditFont()
{
    if (!mFont)
        mFont = std::make_unique<SysFont>(Host(), "Arial Unicode MS", 10, 0, false, false, false);
    return mFont.get();
}

// A null font brings back the default at the next GetEditFont. Earlier width checks are dropped,
// and the -1 makes the new one use mMaxPixels as its limit.
void EditWidget::SetFont(Font* font, Font* widthCheckFont)
{
    mFont.reset(font != nullptr ? font->Duplicate() : nullptr);
    ClearWidthCheckFonts();
    if (widthCheckFont != nullptr)
        AddWidthCheckFont(widthCheckFont, -1);
}

// The list owns the returned duplicate, so the pointer is good until ClearWidthCheckFonts or
// SetFont empties the list.
Font* EditWidget::AddWidthCheckFont(Font* font, int maxPixels)
{
    if (font == nullptr)
        return nullptr;
    WidthCheck check;
    check.mFont.reset(font->Duplicate());
    check.mWidth = maxPixels;
    mWidthCheckList.push_back(std::move(check));
    return mWidthCheckList.back().mFont.get();
}

void EditWidget::ClearWidthCheckFonts()
{
    mWidthCheckList.clear();
}

// Puts the cursor at the end and the other end of the selection at 0, so the whole text is
// selected and the next typed character replaces it. The length limits and the listener are not
// consulted, and the undo state stays as it was.
void EditWidget::SetText(const std::wstring& text, bool resetScroll)
{
    mString = text;
    mCursorPos = int(mString.size());
    mHilitePos = 0;
    if (resetScroll)
        mLeftPos = 0;
    else
        FocusCursor(true);
    MarkDirty();
}

std::wstring EditWidget::GetText()
{
    return mString;
}

// The masked string is as long as the real one, so a position means the same in both. The
// reference is to a member and changes with the text.
const std::wstring& EditWidget::GetDisplayString()
{
    if (mPasswordChar == 0)
        return mString;
    if (mPasswordDisplayString.size() != mString.size())
        mPasswordDisplayString.assign(mString.size(), wchar_t(mPasswordChar));
    return mPasswordDisplayString;
}

bool EditWidget::IsPartOfWord(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_' ||
           (c >= 0x154 && c <= 0x2D9);
}

void EditWidget::Resize(float x, float y, int width, int height)
{
    Widget::Resize(x, y, width, height);
    // A narrower field could leave the cursor outside the visible part.
    FocusCursor(false);
}

void EditWidget::MarkDirty()
{
    // A background that is not opaque does not cover what lies behind the field, so more than the
    // field itself has to be redrawn.
    if (GetColor(COLOR_BKG).mAlpha == 255)
        Widget::MarkDirty();
    else
        MarkDirtyFull();
}

// Copies what is displayed, so a password field gives out its mask characters and not the text.
// start must not exceed end.
void EditWidget::CopySelection(int start, int end)
{
    const std::wstring& display = GetDisplayString();
    if (WidgetHost* host = Host())
        host->CopyToClipboard(display.substr(size_t(start), size_t(end - start)));
}

// Takes a key code with character 0 from KeyDown, or a character with key 0 from KeyChar. The
// branches may leave the cursor one step out of range, as the common part at the end clamps it.
void EditWidget::ProcessKey(int key, char16_t character)
{
    if (key == kKeyShift || key == kKeyControl || key == kKeyAlt)
        return;

    Font* font = GetEditFont();
    const bool shiftDown = KeyIsDown(kKeyShift);
    const bool controlDown = KeyIsDown(kKeyControl);
    // Shift fixes the far end of a selection where the cursor now stands, before the key moves it.
    if (shiftDown && mHilitePos == -1)
        mHilitePos = mCursorPos;

    // The state before the edit, used both to undo it and to take it back if the listener refuses
    // the text.
    const std::wstring oldString = mString;
    const int oldCursorPos = mCursorPos;
    const int oldHilitePos = mHilitePos;
    bool clearSelection = !shiftDown;
    bool undoPoint = false;

    const int length = int(mString.size());
    // The text may have become shorter than mHilitePos; -1 passes through unchanged.
    const int anchor = std::min(mHilitePos, length);
    const bool hasSelection = anchor != -1 && anchor != mCursorPos;
    const int selStart = std::min(anchor, mCursorPos);
    const int selEnd = std::max(anchor, mCursorPos);
    // Valid only with a selection. Cursor 2 and anchor 5 erase three characters from 2 and leave
    // the cursor at 2.
    const auto removeSelection = [&] {
        mString.erase(size_t(selStart), size_t(selEnd - selStart));
        mCursorPos = selStart;
        mHilitePos = -1;
        undoPoint = true;
    };

    if (character == kCopy) {
        if (hasSelection)
            CopySelection(selStart, selEnd);
        clearSelection = false;
    } else if (character == kCut) {
        if (hasSelection) {
            CopySelection(selStart, selEnd);
            removeSelection();
        }
    } else if (character == kPaste) {
        WidgetHost* host = Host();
        const std::wstring clipboard = host != nullptr ? host->GetClipboard() : std::wstring();
        if (!clipboard.empty()) {
            std::wstring kept;
            for (const wchar_t c : clipboard) {
                // The field holds one line, so the paste ends at the first line break.
                if (c == L'\r' || c == L'\n')
                    break;
                // The listener takes 16-bit characters: anything beyond them is dropped.
                if (uint32_t(c) > 0xFFFF)
                    continue;
                if (font->CharWidth(c) != 0 && (mEditListener == nullptr || mEditListener->AllowChar(mId, char16_t(c))))
                    kept += c;
            }
            if (hasSelection)
                removeSelection();
            mString.insert(size_t(mCursorPos), kept);
            mCursorPos += int(kept.size());
            undoPoint = true;
        }
    } else if (character == kUndo) {
        // Swapping instead of copying makes a second undo redo the edit. undoPoint stays false, so
        // the state swapped out is not overwritten below.
        std::swap(mString, mUndoString);
        std::swap(mCursorPos, mUndoCursor);
        std::swap(mHilitePos, mUndoHilitePos);
        mLastModifyIdx = -1;
        clearSelection = false;
    } else {
        switch (key) {
        case kKeyBackspace:
            if (!mString.empty()) {
                if (hasSelection) {
                    removeSelection();
                } else {
                    if (mCursorPos > 0 && mCursorPos <= length)
                        mString.erase(size_t(mCursorPos - 1), 1);
                    --mCursorPos;
                    mHilitePos = -1;
                    // Consecutive edits share one undo point. A backspace at 5 stores 3, so the
                    // next one, at 4, equals 3 + 1 and continues the run.
                    if (oldCursorPos != mLastModifyIdx + 1)
                        undoPoint = true;
                    mLastModifyIdx = oldCursorPos - 2;
                }
            }
            break;
        case kKeyEnter:
            // The widget is still used after this call, so the listener must not destroy it here.
            if (mEditListener != nullptr)
                mEditListener->EditWidgetText(mId, mString);
            break;
        case kKeyEnd:
            mCursorPos = length;
            break;
        case kKeyHome:
            mCursorPos = 0;
            break;
        case kKeyLeft:
            if (controlDown) {
                // Skips the separators before the cursor and then the word, stopping at its start:
                // in "foo bar", 7 goes to 4 and 4 goes to 0.
                while (mCursorPos > 0 && mCursorPos <= length && !IsPartOfWord(mString[size_t(mCursorPos - 1)]))
                    --mCursorPos;
                while (mCursorPos > 0 && mCursorPos <= length && IsPartOfWord(mString[size_t(mCursorPos - 1)]))
                    --mCursorPos;
            } else if (!shiftDown && mHilitePos != -1) {
                // A plain arrow collapses the selection to its near end instead of moving on from
                // the cursor.
                mCursorPos = std::min(mCursorPos, mHilitePos);
            } else {
                --mCursorPos;
            }
            break;
        case kKeyRight:
            if (controlDown) {
                // Both loops look one character ahead, and the step below completes the move. In
                // "foo bar" without a selection, 0 goes to 2, then 3, and ends at 4, the start of
                // the next word.
                while (mCursorPos >= 0 && mCursorPos < length - 1 && IsPartOfWord(mString[size_t(mCursorPos + 1)]))
                    ++mCursorPos;
                while (mCursorPos >= 0 && mCursorPos < length - 1 && !IsPartOfWord(mString[size_t(mCursorPos + 1)]))
                    ++mCursorPos;
            }
            if (!shiftDown && mHilitePos != -1)
                mCursorPos = std::max(mCursorPos, mHilitePos);
            else
                ++mCursorPos;
            break;
        case kKeyDelete:
            if (!mString.empty()) {
                if (hasSelection) {
                    removeSelection();
                } else {
                    if (mCursorPos >= 0 && mCursorPos < length)
                        mString.erase(size_t(mCursorPos), 1);
                    // The cursor stays in place while deleting forwards, so an unchanged position
                    // continues the run.
                    if (mCursorPos != mLastModifyIdx)
                        undoPoint = true;
                    mLastModifyIdx = mCursorPos;
                }
            }
            break;
        default:
            // Characters below 32, those without width in the font and those the listener refuses
            // are not inserted, and they leave the selection standing.
            if (character >= 32 && font->StringWidth(std::wstring(1, wchar_t(character))) > 0 &&
                (mEditListener == nullptr || mEditListener->AllowChar(mId, character))) {
                if (hasSelection) {
                    removeSelection();
                    mString.insert(size_t(mCursorPos), 1, wchar_t(character));
                } else {
                    mCursorPos = std::clamp(mCursorPos, 0, length);
                    mString.insert(size_t(mCursorPos), 1, wchar_t(character));
                    // Typing at 5 stores 5, so the next character, at 6, belongs to the same run,
                    // and one undo takes back both.
                    if (mCursorPos != mLastModifyIdx + 1)
                        undoPoint = true;
                    mLastModifyIdx = mCursorPos;
                }
                ++mCursorPos;
                mHilitePos = -1;
                FocusCursor(false);
            } else {
                clearSelection = false;
            }
            break;
        }
    }

    // The limits cut from the end, even when the new characters went into the middle. Cutting has
    // to come before the clamping below, which uses the final length. A negative mMaxChars means
    // no limit.
    if (mMaxChars >= 0 && int(mString.size()) > mMaxChars)
        mString.resize(size_t(mMaxChars));
    EnforceMaxPixels();
    const int newLength = int(mString.size());
    mCursorPos = std::clamp(mCursorPos, 0, newLength);
    mHilitePos = std::min(mHilitePos, newLength);
    // A cursor that moves is shown at once, and its blink period starts again.
    if (mCursorPos != oldCursorPos) {
        mBlinkAcc = 0;
        mShowingCursor = true;
    }
    FocusCursor(true);
    if (clearSelection || mHilitePos == mCursorPos)
        mHilitePos = -1;

    // Asked for each key or character that gets this far, even if the text did not change. An undo
    // point is stored only for an accepted text.
    if (mEditListener != nullptr && !mEditListener->AllowText(mId, mString)) {
        mString = oldString;
        mCursorPos = oldCursorPos;
        mHilitePos = oldHilitePos;
    } else if (undoPoint) {
        mUndoString = oldString;
        mUndoCursor = oldCursorPos;
        mUndoHilitePos = oldHilitePos;
    }
    MarkDirty();
}

// Drops characters from the end until the text fits. With a width check list the text has to fit
// in every listed font; without one, the field's own font is measured.
void EditWidget::EnforceMaxPixels()
{
    if (mMaxPixels <= 0 && mWidthCheckList.empty())
        return;
    if (mWidthCheckList.empty()) {
        Font* font = GetEditFont();
        while (!mString.empty() && font->StringWidth(mString) > mMaxPixels)
            mString.pop_back();
        return;
    }
    for (const WidthCheck& check : mWidthCheckList) {
        // With mMaxPixels at 100, a check of 80 limits to 80 and a check of -1 to 100.
        const int limit = check.mWidth > 0 ? check.mWidth : mMaxPixels;
        if (limit <= 0)
            continue;
        while (!mString.empty() && check.mFont->StringWidth(mString) > limit)
            mString.pop_back();
    }
}

// Pixel distance from the first visible character to index, negative when index lies left of the
// view. If the text up to index is 50 wide and the hidden part 20, the result is 30. Both
// positions are clamped, so -1 counts as 0.
int EditWidget::WidthFromLeft(Font* font, int index)
{
    const std::wstring& display = GetDisplayString();
    const size_t end = size_t(std::clamp(index, 0, int(display.size())));
    const size_t left = size_t(std::clamp(mLeftPos, 0, int(display.size())));
    return font->StringWidth(display.substr(0, end)) - font->StringWidth(display.substr(0, left));
}

// Scrolls by 10 characters a step after keys and by 1 after mouse actions. mCursorPos must not be
// negative, since mLeftPos stops at 0 and the first loop would then not end.
void EditWidget::FocusCursor(bool bigJump)
{
    const int step = bigJump ? 10 : 1;
    while (mCursorPos < mLeftPos) {
        mLeftPos = std::max(0, mLeftPos - step);
        MarkDirty();
    }
    // A field no wider than the insets has no room to scroll into.
    if (!mFont || mWidth < 2 * kTextInset + 1)
        return;
    // Keeps at least the last character in view; the loop gives up when mLeftPos can move no
    // further.
    const int lastLeft = std::max(0, int(GetDisplayString().size()) - 1);
    while (WidthFromLeft(mFont.get(), mCursorPos) >= mWidth - 2 * kTextInset) {
        const int newLeft = std::min(mLeftPos + step, lastLeft);
        if (newLeft <= mLeftPos)
            break;
        mLeftPos = newLeft;
        MarkDirty();
    }
}

// Finds the position between characters that belongs to x, by comparing x with the middle of each
// visible character. An x beyond the text gives its length.
int EditWidget::GetCharAt(int x, int y)
{
    (void)y;
    Font* font = GetEditFont();
    const std::wstring& display = GetDisplayString();
    const int length = int(display.size());
    int result = 0;
    int before = 0;
    for (int i = std::max(mLeftPos, 0); i < length; ++i) {
        const int upTo = WidthFromLeft(font, i + 1);
        // The 5 allows for the text's inset. With characters 10 wide and no scrolling, x 9 gives
        // position 0 and x 10 gives position 1.
        if (x >= (before + upTo) / 2 + 5)
            result = i + 1;
        before = upTo;
    }
    return result;
}

// Widens the cursor position to the word around it: in "foo bar", 5 selects from 4 to 7. At the
// end of the text nothing changes. It works on the displayed string, so a password mask hides
// where words begin.
void EditWidget::SelectWordAtCursor()
{
    const std::wstring& display = GetDisplayString();
    const int length = int(display.size());
    if (mCursorPos < 0 || mCursorPos >= length)
        return;
    mHilitePos = mCursorPos;
    while (mHilitePos > 0 && IsPartOfWord(display[size_t(mHilitePos - 1)]))
        --mHilitePos;
    while (mCursorPos < length - 1 && IsPartOfWord(display[size_t(mCursorPos + 1)]))
        ++mCursorPos;
    if (mCursorPos < length)
        ++mCursorPos;
}

TPoint<int> EditWidget::UpdateSystemCaret()
{
    TPoint<int> position = GetAbsPos();
    const WidgetHost* host = Host();
    const int width = host != nullptr ? host->DrawWidth() : 0;
    const int height = host != nullptr ? host->DrawHeight() : 0;
    position.mX = std::min(std::max(position.mX, 10), width - 10);
    position.mY = std::min(std::max(position.mY, 10), height - 10);
    return position;
}

void EditWidget::GotFocus()
{
    Widget::GotFocus();
    if (const WidgetHost* host = Host(); host != nullptr && host->UsesSystemCaret())
        UpdateSystemCaret();
    // The cursor shows as soon as the field gets the focus, for a full blink period.
    mShowingCursor = true;
    mBlinkAcc = 0;
    MarkDirty();
}

void EditWidget::LostFocus()
{
    Widget::LostFocus();
    mShowingCursor = false;
    MarkDirty();
}

void EditWidget::Update()
{
    Widget::Update();
    if (!mHasFocus)
        return;
    if (const WidgetHost* host = Host(); host != nullptr && host->UsesSystemCaret())
        UpdateSystemCaret();
    // The count has to exceed the delay, so a delay of 40 switches the cursor at every 41st
    // update.
    if (++mBlinkAcc > mBlinkDelay) {
        MarkDirty();
        mBlinkAcc = 0;
        mShowingCursor = !mShowingCursor;
    }
}

void EditWidget::KeyDown(int key)
{
    // Letters are left to KeyChar, so AllowKey is not asked about them. Backspace acts here; a
    // character 8 arriving afterwards is below 32 and does nothing in ProcessKey.
    if ((key < kFirstLetterKey || key >= kLastLetterKeyExcluded) &&
        (mEditListener == nullptr || mEditListener->AllowKey(mId, key)))
        ProcessKey(key, 0);
    Widget::KeyDown(key);
}

void EditWidget::KeyChar(char16_t character)
{
    ProcessKey(0, character);
}

void EditWidget::MouseEnter()
{
    if (WidgetHost* host = Host())
        host->SetCursor(kCursorText);
}

void EditWidget::MouseLeave()
{
    if (WidgetHost* host = Host())
        host->SetCursor(kCursorPointer);
}

void EditWidget::MouseDown(int x, int y, int button, int clicks)
{
    Widget::MouseDown(x, y, button, clicks);
    // A press drops the old selection; MouseDrag starts a new one from the cursor set here.
    mHilitePos = -1;
    mCursorPos = GetCharAt(x, y);
    if (clicks > 1) {
        mHadDoubleClick = true;
        SelectWordAtCursor();
    }
    MarkDirty();
    FocusCursor(false);
}

void EditWidget::MouseUp(int x, int y, int button, int clicks)
{
    (void)button, (void)clicks;
    if (mHilitePos == mCursorPos)
        mHilitePos = -1;
    if (mHadDoubleClick) {
        // Replaces whatever a drag made of the double click by the word under the release point.
        // Clearing comes first, because SelectWordAtCursor changes nothing at the end of the text.
        mHilitePos = -1;
        mCursorPos = GetCharAt(x, y);
        mHadDoubleClick = false;
        SelectWordAtCursor();
    }
    MarkDirty();
}

void EditWidget::MouseDrag(int x, int y)
{
    // The first drag fixes the far end at the press position; later ones move the cursor alone.
    if (mHilitePos == -1)
        mHilitePos = mCursorPos;
    mCursorPos = GetCharAt(x, y);
    MarkDirty();
    FocusCursor(false);
}

void EditWidget::Draw(Graphics* g)
{
    Font* font = GetEditFont();
    if (mDrawBackground) {
        g->SetColor(GetColor(COLOR_BKG));
        g->FillRect(0, 0, mWidth, mHeight);
    }

    const std::wstring& display = GetDisplayString();
    const std::wstring visible = display.substr(size_t(std::clamp(mLeftPos, 0, int(display.size()))));
    const int fontHeight = font->GetHeight();
    // The text is centred by font height: a field 24 high with font height 16 and ascent 12 has
    // its baseline at 4 + 12 = 16.
    const int textY = (mHeight - fontHeight) / 2 + font->GetAscent();
    const int textRight = mWidth - 2 * kTextInset;

    {
        // A copy, so its clip does not cut the outline drawn through g at the end.
        Graphics text(*g);
        text.SetFont(font);
        text.ClipRect(kTextInset, 0, textRight, mHeight);
        text.SetColor(GetColor(COLOR_TEXT));
        text.DrawString(visible, kTextInset, textY);
    }
    {
        // Draws the text a second time, clipped to the selection or the caret, in highlight
        // colours. The visible text starts at the same place as before, so the glyphs coincide.
        Graphics caret(*g);
        caret.SetFont(font);
        const int cursorWidth = WidthFromLeft(font, mCursorPos);
        // Without a selection the strip runs from here to cursorWidth + 2. In the hidden blink
        // phase both edges are equal, and the strip has no width.
        int cursorEdge = cursorWidth + (mShowingCursor ? 0 : kCaretWidth);
        const bool hasSelection = mHilitePos != -1 && mHilitePos != mCursorPos;
        int otherEdge = hasSelection ? WidthFromLeft(font, mHilitePos) : cursorWidth + kCaretWidth;
        // Keeps the parts scrolled out of view from reaching beyond the field. The inner max is
        // needed for very narrow fields, because std::clamp requires an upper bound not below the
        // lower one.
        cursorEdge = std::clamp(cursorEdge, 0, std::max(textRight, 0));
        otherEdge = std::clamp(otherEdge, 0, std::max(textRight, 0));
        caret.ClipRect(std::min(cursorEdge, otherEdge) + kTextInset, (mHeight - fontHeight) / 2,
                       std::abs(otherEdge - cursorEdge), fontHeight);
        if (mHasFocus || mShowSelectionUnfocused) {
            // The fill covers the whole field, but the clip reduces it to the strip.
            caret.SetColor(GetColor(COLOR_HILITE));
            caret.FillRect(0, 0, mWidth, mHeight);
            caret.SetColor(GetColor(COLOR_HILITE_TEXT));
        } else {
            // Without focus the strip repeats the normal text colour, so neither caret nor
            // selection shows.
            caret.SetColor(GetColor(COLOR_TEXT));
        }
        caret.DrawString(visible, kTextInset, textY);
    }

    if (mDrawOutline) {
        g->SetColor(GetColor(COLOR_OUTLINE));
        g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
    }
}

} // namespace Lume
