// The edit field driven through a real widget manager: keys, characters and
// mouse messages as the application delivers them, the clipboard of a
// recording host, and the fixed-width fake font (10 wide, ascent 10, height 12).
#include "widgets/EditWidget.h"

#include "graphics/Graphics.h"
#include "support/FakeFont.h"
#include "support/RecordingImage.h"
#include "widgets/EditListener.h"
#include "widgets/SysFont.h"
#include "widgets/WidgetManager.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace Lume {
namespace {

constexpr int kBackspace = 8;
constexpr int kEnter = 13;
constexpr int kShift = 16;
constexpr int kControl = 17;
constexpr int kEnd = 35;
constexpr int kHome = 36;
constexpr int kLeft = 37;
constexpr int kRight = 39;
constexpr int kDelete = 46;
// These four are control characters, numbered by the letter's place in the alphabet: C is 3, V 22,
// X 24, Z 26. They go in through KeyChar, so the tests that send them hold no Ctrl key.
constexpr char16_t kCopy = 3;
constexpr char16_t kCut = 24;
constexpr char16_t kPaste = 22;
constexpr char16_t kUndo = 26;

// Records what the field reports and answers its questions through optional hooks. A hook returns
// true to refuse, so the Allow methods negate it, and an unset hook allows everything.
class Listener : public EditListener {
public:
    void EditWidgetText(int id, const std::wstring& text) override
    {
        EXPECT_EQ(id, 7);
        mEntered.push_back(text);
    }
    bool AllowKey(int id, int key) override
    {
        (void)id;
        // Noted before the hook is asked, so a refused key is listed as well.
        mAskedKeys.push_back(key);
        return !mRefuseKey || !mRefuseKey(key);
    }
    bool AllowChar(int id, char16_t character) override
    {
        (void)id;
        return !mRefuseChar || !mRefuseChar(character);
    }
    bool AllowText(int id, const std::wstring& text) override
    {
        (void)id;
        return !mRefuseText || !mRefuseText(text);
    }

    std::vector<std::wstring> mEntered;
    std::vector<int> mAskedKeys;
    std::function<bool(int)> mRefuseKey;
    std::function<bool(char16_t)> mRefuseChar;
    std::function<bool(const std::wstring&)> mRefuseText;
};

// The fake font, but '~' has no width.
class GapFont : public TestSupport::FakeFont {
public:
    // The field works on a duplicate, and DrawFills casts that duplicate to GapFont. A copy of the
    // base type would break the cast and lose the zero width of '~'.
    Font* Duplicate() override { return new GapFont(*this); }
    int StringWidth(const std::wstring& text) override
    {
        // Ten pixels for each character except '~', so "a~b" measures 20.
        return 10 * int(std::count_if(text.begin(), text.end(), [](wchar_t c) { return c != L'~'; }));
    }
};

// Puts one focused field, 200 x 20, into a manager. Input goes through the manager rather than
// straight to the field, and the tests then read the field's members.
class EditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A font is set before any key arrives; otherwise the field would make its own default
        // font, as EditDefaultFont shows, and the pixel numbers in these tests would not hold.
        mEdit.SetFont(&mFont);
        mEdit.Resize(0.0f, 0.0f, 200, 20);
        mManager.AddWidget(&mEdit);
        mManager.SetFocus(&mEdit);
    }
    // Members are destroyed in reverse order, the field before the manager. Taking it out here
    // keeps the manager from holding a pointer to a dead widget.
    void TearDown() override { mManager.RemoveWidget(&mEdit); }

    // Sends characters alone, with no key-down message, so typing does not go through AllowKey.
    void Type(const std::wstring& text)
    {
        for (const wchar_t c : text)
            mManager.KeyChar(char16_t(c));
    }
    // The counterpart of Type: down and up without a character. A letter key sent this way inserts
    // nothing.
    void Key(int key)
    {
        mManager.KeyDown(key);
        mManager.KeyUp(key);
    }
    // The key with the modifier held.
    void KeyWith(int modifier, int key)
    {
        mManager.KeyDown(modifier);
        Key(key);
        mManager.KeyUp(modifier);
    }
    // A click code of 1 is a single click and 2 a double click. The pointer is moved to the spot
    // before the press, as it would be on a real screen.
    void Mouse(int x, int y, int clickCode)
    {
        mManager.MouseMove(x, y);
        mManager.MouseDown(x, y, clickCode);
        mManager.MouseUp(x, y, clickCode);
    }

    Testing::RecordingHost mHost;
    WidgetManager mManager{&mHost};
    Listener mListener;
    GapFont mFont;
    EditWidget mEdit{7, &mListener};
};

TEST_F(EditTest, ATypedRunIsOneUndoStepAndUndoAgainRedoes)
{
    Type(L"abc");
    EXPECT_EQ(mEdit.GetText(), L"abc");
    Type(std::wstring(1, kUndo));
    EXPECT_EQ(mEdit.GetText(), L"");
    // Undo swaps the current text with the saved one, so a second undo brings back what the first
    // took away: "abc", then "", then "abc".
    Type(std::wstring(1, kUndo));
    EXPECT_EQ(mEdit.GetText(), L"abc");
    EXPECT_EQ(mEdit.mCursorPos, 3);
}

TEST_F(EditTest, MovingTheCursorBreaksTheRun)
{
    Type(L"ab");
    // Home ends the run "ab", so 'x' starts an undo step of its own. Undo then gives "ab" with the
    // cursor at 0, where it stood before the 'x', and not the empty text.
    Key(kHome);
    Type(L"x");
    EXPECT_EQ(mEdit.GetText(), L"xab");
    Type(std::wstring(1, kUndo));
    EXPECT_EQ(mEdit.GetText(), L"ab");
    EXPECT_EQ(mEdit.mCursorPos, 0);
}

TEST_F(EditTest, RunsOfBackspacesOrDeletesAreOneUndoStep)
{
    struct Case {
        int moveRight;
        int key;
        std::wstring after;
    };
    // Five steps right is the end of "hello", and three Backspaces leave "he". One step right
    // stands after the 'h', and three Deletes take "ell" and leave "ho".
    const Case cases[] = {{5, kBackspace, L"he"}, {1, kDelete, L"ho"}};
    for (const Case& c : cases) {
        // SetText selects the whole text. Without the Home that follows, the first Backspace or
        // Delete would remove the selection instead of one character.
        mEdit.SetText(L"hello", true);
        Key(kHome);
        for (int i = 0; i < c.moveRight; ++i)
            Key(kRight);
        Key(c.key);
        Key(c.key);
        Key(c.key);
        EXPECT_EQ(mEdit.GetText(), c.after) << c.key;
        Type(std::wstring(1, kUndo));
        EXPECT_EQ(mEdit.GetText(), L"hello") << c.key;
    }
}

TEST_F(EditTest, PasteKeepsWhatFitsUpToTheFirstLineBreak)
{
    struct Case {
        const wchar_t* clipboard;
        int maxChars;
        const wchar_t* text;
    };
    // A limit of 10 keeps ten of the fifteen characters, while -1 sets no limit. A line break ends
    // the paste, but a character that is refused or has no width is merely skipped, so the 'c'
    // after 'x' still arrives.
    const Case cases[] = {
        {L"abcdefghijklmno", 10, L"abcdefghij"},
        {L"ab\rcd", -1, L"ab"},
        {L"ab\ncd", -1, L"ab"},
        // '~' measures 0 and the listener refuses 'x'.
        {L"a~bxc", -1, L"abc"},
        {L"", -1, L""},
    };
    mListener.mRefuseChar = [](char16_t c) { return c == u'x'; };
    for (const Case& c : cases) {
        mEdit.SetText(L"", true);
        mEdit.SetMaxChars(c.maxChars);
        mHost.mClipboard = c.clipboard;
        Type(std::wstring(1, kPaste));
        EXPECT_EQ(mEdit.GetText(), c.text) << c.clipboard;
        EXPECT_EQ(mEdit.mCursorPos, int(mEdit.GetText().size())) << c.clipboard;
    }
}

TEST_F(EditTest, PasteReplacesTheSelectionAndMakesAnUndoPointEvenWhenNothingIsKept)
{
    // The text is fully selected after SetText, so the paste takes the place of "hello" instead of
    // being added to it.
    mEdit.SetText(L"hello", true);
    mHost.mClipboard = L"xy";
    Type(std::wstring(1, kPaste));
    EXPECT_EQ(mEdit.GetText(), L"xy");
    EXPECT_EQ(mEdit.mHilitePos, -1);
    Type(std::wstring(1, kUndo));
    EXPECT_EQ(mEdit.GetText(), L"hello");

    mEdit.SetText(L"", true);
    Type(L"ab");
    // Both characters measure 0 and are dropped, yet the paste still saves an undo point holding
    // "ab". Had the typing's step survived, the undo below would give an empty text.
    mHost.mClipboard = L"~~";
    Type(std::wstring(1, kPaste));
    EXPECT_EQ(mEdit.GetText(), L"ab");
    Type(std::wstring(1, kUndo));
    EXPECT_EQ(mEdit.GetText(), L"ab") << "the empty paste replaced the typing's undo step";
}

TEST_F(EditTest, RefusedTextLeavesTextCursorAndAnchor)
{
    // The hook sees the whole text as it would become, so a length above 3 is refused however the
    // characters arrive.
    mListener.mRefuseText = [](const std::wstring& text) { return text.size() > 3; };
    Type(L"abc");
    Type(L"d");
    EXPECT_EQ(mEdit.GetText(), L"abc");
    EXPECT_EQ(mEdit.mCursorPos, 3);
    EXPECT_EQ(mEdit.mHilitePos, -1);

    // Selects the 'c'. The next character replaces it, the result is again three long, and the
    // hook lets it through.
    KeyWith(kShift, kLeft);
    Type(L"\u00e9");
    EXPECT_EQ(mEdit.GetText(), L"ab\u00e9") << "a replaced selection keeps the length";
    mEdit.SetText(L"abc", true);
    mHost.mClipboard = L"wxyz";
    // End drops the selection that SetText made, so the paste would add to "abc" and make seven
    // characters. The whole paste is refused; it is not cut to what would fit.
    Key(kEnd);
    Type(std::wstring(1, kPaste));
    EXPECT_EQ(mEdit.GetText(), L"abc");
    EXPECT_EQ(mEdit.mCursorPos, 3);
}

// The mask applies to what leaves through the clipboard, one mask character for each character of
// text. The field's own text, and the undo step of the cut, keep the real characters.
TEST_F(EditTest, CopyAndCutOfAMaskedFieldPutMaskCharacters)
{
    mEdit.mPasswordChar = u'*';
    mEdit.SetText(L"abc", true);
    Type(std::wstring(1, kCopy));
    EXPECT_EQ(mHost.mClipboard, L"***");
    EXPECT_EQ(mEdit.GetText(), L"abc");
    EXPECT_EQ(mEdit.mHilitePos, 0) << "copying keeps the selection";

    // Emptied so that the check after the cut cannot pass on what the copy left behind.
    mHost.mClipboard.clear();
    Type(std::wstring(1, kCut));
    EXPECT_EQ(mHost.mClipboard, L"***");
    EXPECT_EQ(mEdit.GetText(), L"");
    Type(std::wstring(1, kUndo));
    EXPECT_EQ(mEdit.GetText(), L"abc");
}

TEST_F(EditTest, CopyKeepsCharactersBeyondLatin1)
{
    mEdit.SetText(L"\u017cab", true);
    // After SetText the anchor is at 0 and the cursor at 3. Two steps left with Shift bring the
    // cursor to 1 and leave the anchor, so just the first character, U+017C, is selected.
    KeyWith(kShift, kLeft);
    KeyWith(kShift, kLeft);
    Type(std::wstring(1, kCopy));
    EXPECT_EQ(mHost.mClipboard, L"\u017c");
    // Cleared first, because a copy without a selection must leave the clipboard alone and the old
    // contents would hide a mistake.
    mHost.mClipboard.clear();
    Key(kEnd);
    Type(std::wstring(1, kCopy));
    EXPECT_EQ(mHost.mClipboard, L"") << "nothing selected, nothing copied";
}

TEST_F(EditTest, LetterKeysNeverReachAllowKey)
{
    // The range reaches past both borders: 65 to 89 are not put to the listener, while 60 to 64
    // and 90 to 95 are. Key 90, the letter Z, falls outside the skipped group.
    for (int key = 60; key <= 95; ++key)
        Key(key);
    const std::vector<int>& asked = mListener.mAskedKeys;
    for (int key = 60; key <= 95; ++key) {
        const bool wasAsked = std::find(asked.begin(), asked.end(), key) != asked.end();
        EXPECT_EQ(wasAsked, key < 65 || key >= 90) << key;
    }
    EXPECT_EQ(mEdit.GetText(), L"") << "key 90 reaches ProcessKey and does nothing";
}

TEST_F(EditTest, EnterTellsTheListenerUnlessAllowKeyRefusesIt)
{
    Type(L"abc");
    Key(kEnter);
    EXPECT_EQ(mListener.mEntered, std::vector<std::wstring>{L"abc"});
    // From here AllowKey answers false for Enter, and the count of entered texts has to stay at
    // one.
    mListener.mRefuseKey = [](int key) { return key == kEnter; };
    Key(kEnter);
    EXPECT_EQ(mListener.mEntered.size(), 1u);
    // Sent through KeyChar, this reaches the field as a character and not as a key, so it does not
    // report the text.
    Type(L"\r");
    EXPECT_EQ(mListener.mEntered.size(), 1u) << "the typed character 13 is not Enter";
}

TEST_F(EditTest, ModifierKeysChangeNothing)
{
    // Shift, Ctrl and Alt. The text is selected beforehand because a key that moved the cursor
    // would drop the selection and so be noticed.
    for (const int key : {16, 17, 18}) {
        mEdit.SetText(L"hello", true);
        Key(key);
        EXPECT_EQ(mEdit.mCursorPos, 5) << key;
        EXPECT_EQ(mEdit.mHilitePos, 0) << key;
        EXPECT_EQ(mEdit.GetText(), L"hello") << key;
    }
}

TEST_F(EditTest, CursorKeys)
{
    Type(L"hello");
    // The anchor stays at 5, where the selection began, while the cursor moves to 4 and then 3.
    KeyWith(kShift, kLeft);
    KeyWith(kShift, kLeft);
    EXPECT_EQ(mEdit.mHilitePos, 5);
    EXPECT_EQ(mEdit.mCursorPos, 3);
    // With 3 to 5 selected, Left drops the selection and puts the cursor on its start. It does not
    // take a further step to 2; the next Left does that.
    Key(kLeft);
    EXPECT_EQ(mEdit.mCursorPos, 3) << "Left goes to the selection's start";
    EXPECT_EQ(mEdit.mHilitePos, -1);
    Key(kLeft);
    EXPECT_EQ(mEdit.mCursorPos, 2);
    // Selects from 2 to 3. The plain Right that follows lands on 3, the selection's end, and not
    // on 4.
    KeyWith(kShift, kRight);
    Key(kRight);
    EXPECT_EQ(mEdit.mCursorPos, 3) << "Right goes to the selection's end";
    Key(kEnd);
    // Already at the end of "hello", so Right leaves the cursor at 5.
    Key(kRight);
    EXPECT_EQ(mEdit.mCursorPos, 5);

    // The second word of "one two" starts at index 4. Ctrl+Left from the end at 7 and Ctrl+Right
    // from 0 both stop there.
    mEdit.SetText(L"one two", true);
    Key(kEnd);
    KeyWith(kControl, kLeft);
    EXPECT_EQ(mEdit.mCursorPos, 4);
    Key(kHome);
    KeyWith(kControl, kRight);
    EXPECT_EQ(mEdit.mCursorPos, 4);
}

TEST_F(EditTest, WordCharacters)
{
    // 0x154 and 0x2D9 are the two ends of a range of word characters. Their outer neighbours,
    // 0x153 and 0x2DA, are tested below and do not belong to it.
    for (const wchar_t c : {L'a', L'Z', L'0', L'_', wchar_t(0x154), wchar_t(0x2D9)})
        EXPECT_TRUE(mEdit.IsPartOfWord(c)) << int(c);
    for (const wchar_t c : {L' ', L'-', wchar_t(0x153), wchar_t(0x2DA)})
        EXPECT_FALSE(mEdit.IsPartOfWord(c)) << int(c);
}

// Uses no fixture, because EditTest would set a font. The field has no listener either, so typing
// must also work with a null one.
TEST(EditDefaultFont, AKeyBeforeAnyDrawMeasuresWithTheDefaultFontAndALoneSurrogateIsRefused)
{
    Testing::RecordingHost host;
    WidgetManager manager(&host);
    EditWidget edit(1, nullptr);
    edit.Resize(0.0f, 0.0f, 200, 20);
    manager.AddWidget(&edit);
    manager.SetFocus(&edit);
    manager.KeyChar(u'a');
    // Measuring the typed character needed a font, so the field has created one by now without
    // having been drawn.
    ASSERT_NE(edit.mFont, nullptr);
    SysFont expected(&host, "Arial Unicode MS", 10, 0, false, false, false);
    EXPECT_EQ(edit.mFont->GetHeight(), expected.GetHeight());
    EXPECT_EQ(edit.mFont->GetAscent(), expected.GetAscent());
    EXPECT_EQ(edit.GetText(), L"a");
    // 0xD800 is the first half of a surrogate pair and no character by itself, so the text stays
    // "a".
    manager.KeyChar(char16_t(0xD800));
    EXPECT_EQ(edit.GetText(), L"a");
    // The field is declared after the manager and dies first, so it is taken out while both exist.
    manager.RemoveWidget(&edit);
}

TEST_F(EditTest, CharAtTheMiddleOfEachCharacterPlusFive)
{
    mEdit.SetText(L"abc", true);
    // The middle of character i is 10i + 5. With 5 more, the index moves on at 10i + 10: 9 gives
    // 0, 10 gives 1, 19 gives 1 and 20 gives 2. Beyond the text the result stays at its length, 3.
    const std::pair<int, int> cases[] = {{0, 0}, {9, 0}, {10, 1}, {19, 1}, {20, 2}, {30, 3}, {500, 3}};
    for (auto [x, index] : cases)
        EXPECT_EQ(mEdit.GetCharAt(x, 0), index) << x;
}

TEST_F(EditTest, DoubleClickSelectsTheWord)
{
    mEdit.SetText(L"foo bar", true);
    // x = 55 falls on index 5, inside "bar". The single click sets the cursor there and drops the
    // selection; the double click then widens it to the word, 4 to 7.
    Mouse(55, 5, 1);
    EXPECT_EQ(mEdit.mCursorPos, 5);
    EXPECT_EQ(mEdit.mHilitePos, -1);
    Mouse(55, 5, 2);
    EXPECT_EQ(mEdit.mHilitePos, 4);
    EXPECT_EQ(mEdit.mCursorPos, 7);
}

TEST_F(EditTest, DraggingSelects)
{
    mEdit.SetText(L"foo bar", true);
    // The press at x = 10 sets the anchor at index 1, and the drag to x = 40 carries the cursor to
    // 4.
    mManager.MouseMove(10, 5);
    mManager.MouseDown(10, 5, 1);
    mManager.MouseMove(40, 5);
    mManager.MouseUp(40, 5, 1);
    EXPECT_EQ(mEdit.mHilitePos, 1);
    EXPECT_EQ(mEdit.mCursorPos, 4);
}

TEST_F(EditTest, TypingPastTheWidthScrollsAndHomeScrollsBack)
{
    mEdit.Resize(0.0f, 0.0f, 50, 20);
    for (const wchar_t c : std::wstring(L"abcdefghijklmnop")) {
        Type(std::wstring(1, c));
        // The cursor's distance in pixels from the first shown character. It has to stay below 42,
        // the field's width of 50 less 8.
        const int shown = (mEdit.mCursorPos - mEdit.mLeftPos) * 10;
        EXPECT_GE(shown, 0);
        EXPECT_LT(shown, 50 - 8) << "cursor in view after " << char(c);
    }
    EXPECT_GT(mEdit.mLeftPos, 0);
    Key(kHome);
    EXPECT_EQ(mEdit.mLeftPos, 0);

    // Once 8 is taken off, these widths leave 0 and -5 pixels for text. The field then does not
    // scroll at all, however long the text gets.
    for (const int width : {8, 3}) {
        mEdit.SetText(L"", true);
        mEdit.Resize(0.0f, 0.0f, width, 20);
        Type(L"abcdefghijklmnop");
        EXPECT_EQ(mEdit.mLeftPos, 0) << width;
    }
}

// Both calls leave the cursor at 16, beyond the visible part. With true the view stays at the
// start; with false it follows the cursor.
TEST_F(EditTest, SetTextSelectsAllAndScrollsOnlyWhenNotReset)
{
    mEdit.Resize(0.0f, 0.0f, 50, 20);
    mEdit.SetText(L"abcdefghijklmnop", true);
    EXPECT_EQ(mEdit.mHilitePos, 0);
    EXPECT_EQ(mEdit.mCursorPos, 16);
    EXPECT_EQ(mEdit.mLeftPos, 0);
    mEdit.SetText(L"abcdefghijklmnop", false);
    EXPECT_GT(mEdit.mLeftPos, 0);
}

TEST_F(EditTest, CaretBlinksFortyOneStepsEachWayOnlyWithFocus)
{
    EXPECT_TRUE(mEdit.mShowingCursor);
    std::vector<bool> phases;
    // A full cycle is 82 steps, 41 shown and 41 hidden. The starting state counts as the first
    // shown step, so the caret goes off at step 41, and step 83 checks that the next cycle holds.
    for (int step = 0; step < 83; ++step) {
        mManager.UpdateFrame();
        phases.push_back(mEdit.mShowingCursor);
    }
    // After steps 1 … 40 shown, 41 … 81 hidden, 82 shown again.
    for (int step = 1; step <= 83; ++step)
        EXPECT_EQ(phases[size_t(step - 1)], step <= 40 || step >= 82) << step;

    // This makes 124 steps in all. The second shown phase runs from 82 to 122, so the caret is
    // hidden when the character is typed.
    for (int step = 0; step < 41; ++step)
        mManager.UpdateFrame();
    ASSERT_FALSE(mEdit.mShowingCursor);
    Type(L"a");
    EXPECT_TRUE(mEdit.mShowingCursor) << "a moved cursor shows at once";
    EXPECT_EQ(mEdit.mBlinkAcc, 0);

    mManager.SetFocus(nullptr);
    EXPECT_FALSE(mEdit.mShowingCursor);
    // A hundred steps are longer than a whole cycle, so a caret that still blinked without focus
    // would show up.
    for (int step = 0; step < 100; ++step) {
        mManager.UpdateFrame();
        EXPECT_FALSE(mEdit.mShowingCursor);
    }
}

TEST_F(EditTest, TextCursorOverTheFieldOnly)
{
    mManager.MouseMove(5, 5);
    ASSERT_FALSE(mHost.mCursors.empty());
    EXPECT_EQ(mHost.mCursors.back(), 3);
    // x = 500 lies outside the 200 wide field, and the host is told to go back from cursor 3 to
    // cursor 0.
    mManager.MouseMove(500, 5);
    EXPECT_EQ(mHost.mCursors.back(), 0);
}

TEST_F(EditTest, MaxPixelsAndWidthCheckFontsCutTheEnd)
{
    // "abc" is 30 wide and fits in 35, while "abcd" would be 40.
    mEdit.mMaxPixels = 35;
    Type(L"abcdef");
    EXPECT_EQ(mEdit.GetText(), L"abc");

    TestSupport::FakeFont check;
    mEdit.SetText(L"", true);
    // At 20 pixels this entry lets "ab" through and stops "abc", although mMaxPixels would still
    // allow three characters.
    mEdit.AddWidthCheckFont(&check, 20);
    mEdit.AddWidthCheckFont(&check, -1);
    Type(L"abcdef");
    EXPECT_EQ(mEdit.GetText(), L"ab") << "the tighter entry wins";
    mEdit.SetFont(&mFont, &check);
    ASSERT_EQ(mEdit.mWidthCheckList.size(), 1u) << "SetFont starts the list again";
    // The list holds a font object other than the local one, which dies with this test while the
    // field lives on until the fixture is destroyed.
    EXPECT_NE(mEdit.mWidthCheckList[0].mFont.get(), &check);
}

// Drawing into a recording image: the rectangles that reach it, and the
// strings that the fake font is asked to draw with their colour and clip.
class EditDrawTest : public EditTest {
protected:
    void SetUp() override
    {
        EditTest::SetUp();
        // The three colours differ in their red part, so 1 marks plain text, 10 the caret or
        // selection block and 40 selected text.
        mEdit.SetColor(2, Color(1, 2, 3, 255));
        mEdit.SetColor(3, Color(10, 20, 30, 255));
        mEdit.SetColor(4, Color(40, 50, 60, 255));
    }

    // The recorded fills in colour 3, and the font's strings.
    std::vector<std::string> DrawFills()
    {
        TestSupport::RecordingImage image(300, 100);
        Graphics g(&image);
        // Strings are recorded by the font that draws them, which is the field's duplicate and not
        // mFont. The record is cleared so that repeated calls do not add up.
        GapFont* font = static_cast<GapFont*>(mEdit.mFont.get());
        font->mDrawn.clear();
        mEdit.Draw(&g);
        std::vector<std::string> fills;
        // Keeps the rectangle alone: "FillRect(24,4,2,12 10,20,30,255 0)" becomes "24,4,2,12". The
        // prefix is 9 characters long and the rectangle ends at the first space.
        for (const std::string& call : image.mCalls)
            if (call.rfind("FillRect(", 0) == 0 && call.find(" 10,20,30,255 ") != std::string::npos)
                fills.push_back(call.substr(9, call.find(' ') - 9));
        mDrawn = font->mDrawn;
        mCalls = image.mCalls;
        return fills;
    }

    std::vector<TestSupport::FakeFont::Drawn> mDrawn;
    std::vector<std::string> mCalls;
};

TEST_F(EditDrawTest, CaretIsTwoPixelsRightOfTheCursorAndHidesWithTheBlink)
{
    Type(L"ab");
    // Field 200 x 20, font height 12: the caret's row starts at (20 - 12) / 2.
    EXPECT_EQ(DrawFills(), std::vector<std::string>{"24,4,2,12"});
    // The text is drawn twice, first in colour 2 across the field's inner width, 200 less 8, then
    // in colour 4 within the highlight.
    ASSERT_EQ(mDrawn.size(), 2u);
    EXPECT_EQ(mDrawn[0].text, L"ab");
    EXPECT_EQ(mDrawn[0].x, 4);
    EXPECT_EQ(mDrawn[0].y, 14) << "(20 - 12) / 2 + ascent 10";
    EXPECT_EQ(mDrawn[0].clip, TRect<int>(4, 0, 192, 20));
    EXPECT_EQ(mDrawn[0].color.mRed, 1);
    EXPECT_EQ(mDrawn[1].color.mRed, 40);
    ASSERT_FALSE(mCalls.empty());
    EXPECT_EQ(mCalls.front(), "FillRect(0,0,200,20 255,255,255,255 0)");

    mEdit.mShowingCursor = false;
    // The cursor is at 4 + 2 x 10 = 24. In the off phase the fill starts 2 pixels further right
    // and has no width.
    EXPECT_EQ(DrawFills(), std::vector<std::string>{"26,4,0,12"}) << "an empty fill in the off phase";
}

TEST_F(EditDrawTest, SelectionIsABlockWithItsTextInColourFourOnlyWhileFocused)
{
    mEdit.SetText(L"abcd", true);
    // Four characters of 10 make a block 40 wide, starting at the text's left edge of 4.
    EXPECT_EQ(DrawFills(), std::vector<std::string>{"4,4,40,12"});
    ASSERT_EQ(mDrawn.size(), 2u);
    EXPECT_EQ(mDrawn[1].color.mRed, 40);
    EXPECT_EQ(mDrawn[1].clip, TRect<int>(4, 4, 40, 12));

    mManager.SetFocus(nullptr);
    EXPECT_TRUE(DrawFills().empty());
    ASSERT_EQ(mDrawn.size(), 2u);
    EXPECT_EQ(mDrawn[1].color.mRed, 1) << "unfocused, the selection's text is plain";
    mEdit.mShowSelectionUnfocused = true;
    EXPECT_EQ(DrawFills(), std::vector<std::string>{"4,4,42,12"}) << "the hidden caret's 2 pixels";
}

TEST_F(EditDrawTest, OutlineAndBackgroundFollowTheirFlags)
{
    // The outline comes last of the drawing calls, so it lies over background and text.
    DrawFills();
    EXPECT_EQ(mCalls.back().rfind("DrawRect(", 0), 0u) << mCalls.back();
    mEdit.mDrawBackground = false;
    mEdit.mDrawOutline = false;
    DrawFills();
    for (const std::string& call : mCalls) {
        EXPECT_EQ(call.find("255,255,255,255"), std::string::npos) << call;
        EXPECT_EQ(call.rfind("DrawRect(", 0), std::string::npos) << call;
    }
}

TEST_F(EditTest, ATranslucentBackgroundRepaintsWhatLiesBeneath)
{
    Testing::Log log;
    Testing::RecordingWidget beneath("beneath", log, 0, 0, 300, 50);
    // Lies below the field in z-order and covers its whole area, so a repaint of what is beneath
    // has to reach it.
    beneath.mZOrder = -1;
    mManager.AddWidget(&beneath);
    for (const int alpha : {255, 128}) {
        mEdit.SetColor(0, Color(255, 255, 255, alpha));
        // Both flags are reset on each pass, because SetColor or the pass before may have set them
        // and the checks must see MarkDirty alone.
        mEdit.mDirty = false;
        beneath.mDirty = false;
        mEdit.MarkDirty();
        EXPECT_TRUE(mEdit.mDirty) << alpha;
        EXPECT_EQ(beneath.mDirty, alpha != 255) << alpha;
    }
    // The widget is local and the manager outlives it, so it has to be removed before the test
    // returns.
    mManager.RemoveWidget(&beneath);
}

} // namespace
} // namespace Lume
