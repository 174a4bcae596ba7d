// The text widget with the fake font (10 pixels a character, 12 high): word
// wrapping with colour codes, trimming, scrolling, rewrapping, the mouse
// selection and its drawing.
#include "widgets/TextWidget.h"
#include "widgets/ScrollbarWidget.h"

#include "graphics/Graphics.h"
#include "support/FakeFont.h"
#include "support/RecordingImage.h"
#include "widgets/WidgetManager.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Lume {
namespace {

using TestSupport::FakeFont;
using TestSupport::RecordingImage;

const Color kBlack(0, 0, 0, 255);
const Color kRed(255, 0, 0, 255);

// The members are destroyed in reverse order, so the widget and the scrollbar go before the font
// that mText points to.
class TextWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mText.mFont = &mFont;
        mText.mScrollbar = &mBar;
        mBar.PlaceScrollbar(0, 0, 16, 100);
    }
    // The text area is width - 8 wide; 92 high shows 7 lines.
    void Size(int width) { mText.Resize(0, 0, width, 100); }

    FakeFont mFont;
    TextWidget mText;
    ScrollbarWidget mBar{1, &mText};
};

TEST_F(TextWidgetTest, WrappingAtSpacesCarriesTheColour)
{
    // Each code is put in front of the text it colours. A wrapped row starts with the code in
    // force at the break, or with black when the text has set none.
    const std::wstring red = TextWidget::ColorCode(kRed);
    const std::wstring black = TextWidget::ColorCode(kBlack);
    const std::wstring grey = TextWidget::ColorCode(Color(32, 32, 32, 255));
    struct Case {
        std::wstring text;
        std::vector<std::wstring> display;
    };
    // The pane is 108 - 8 = 100 pixels wide, which is 10 visible characters. "aaaa bbbb cccc"
    // needs 14, so it breaks after the ninth. Colour codes take no width: "aa " plus red plus
    // "bbbbbb" counts as 9.
    const Case cases[] = {
        {L"aaaa bbbb", {L"aaaa bbbb"}},
        {L"aaaa bbbb cccc", {L"aaaa bbbb", black + L"cccc"}},
        {red + L"aaaa bbbb cccc", {red + L"aaaa bbbb", red + L"cccc"}},
        {L"aa " + red + L"bbbbbb cc", {L"aa " + red + L"bbbbbb", red + L"cc"}},
        // The spaces at a break are dropped.
        {L"aaaa    bbbb cc", {L"aaaa", black + L"bbbb cc"}},
        // A colour component of 32 is not a space.
        {L"aaaa bbbb" + grey + L"cc", {L"aaaa", black + L"bbbb" + grey + L"cc"}},
        // A word wider than the pane is not broken, and comes after an empty line.
        {L"abcdefghijkl xy", {L"", black + L"abcdefghijkl", black + L"xy"}},
        {L"", {L" "}},
    };
    Size(108);
    for (const Case& c : cases) {
        mText.Clear();
        mText.AddLine(c.text);
        EXPECT_EQ(mText.mPhysicalLines, c.display);
        // The line map gives the logical line behind each display row. One line was added after
        // Clear, so every row maps to 0, however often it wrapped.
        EXPECT_EQ(mText.mLineMap, std::vector<int>(c.display.size(), 0));
    }
    EXPECT_EQ(mText.GetLastColor(L"x" + red + L"y" + black), kBlack);
    EXPECT_EQ(mText.GetLastColor(L"plain"), kBlack);
    EXPECT_EQ(mText.GetColorStringWidth(red + L"ab" + black + L"c"), 30);
    EXPECT_EQ(TextWidget::StripColorCodes(red + L"ab" + black + L"c"), L"abc");
    // A code cut off at the end is neither drawn nor measured.
    EXPECT_EQ(mText.GetColorStringWidth(L"ab" + red.substr(0, 2)), 20);
}

// The 2049th line starts a trim that leaves 2038, so 2049 - 2038 = 11 lines go from the front.
// Selection and scroll position are line numbers and must drop by the same 11 to stay on the same
// text.
TEST_F(TextWidgetTest, TrimmingMovesTheSelectionAndTheView)
{
    Size(108);
    for (int i = 0; i < 2048; ++i)
        mText.AddLine(L"l" + std::to_wstring(i));
    // No line wraps at this width, so rows equal lines: 2048 rows less the 7 in view.
    EXPECT_EQ(mBar.mValue, 2048 - 7);
    mBar.SetValue(100);
    mText.mHiliteStartLine = 20;
    mText.mHiliteStartChar = 1;
    mText.mHiliteEndLine = 5;
    mText.mHiliteEndChar = 2;
    mText.AddLine(L"new");
    EXPECT_EQ(mText.mLogicalLines.size(), 2038u);
    EXPECT_EQ(mText.mLogicalLines.front(), L"l11");
    EXPECT_EQ(mText.mPhysicalLines.size(), 2038u);
    EXPECT_EQ(mText.mLineMap.back(), 2037);
    // 20 - 11 = 9, and the character stays as it was because the line still exists.
    EXPECT_EQ(mText.mHiliteStartLine, 9);
    EXPECT_EQ(mText.mHiliteStartChar, 1);
    // 5 - 11 would be negative. The line is gone, so this end moves to the very start of the text,
    // with its character reset too.
    EXPECT_EQ(mText.mHiliteEndLine, 0);
    EXPECT_EQ(mText.mHiliteEndChar, 0);
    // The view was not at the end, so it follows its text: 100 - 11 = 89.
    EXPECT_EQ(mBar.mValue, 89);
    EXPECT_EQ(mBar.mMaxValue, 2038);
}

TEST_F(TextWidgetTest, TheEndStaysInViewAndAScrolledViewStays)
{
    Size(108);
    EXPECT_EQ(mBar.mPageSize, 7);
    for (int i = 0; i < 10; ++i)
        mText.AddLine(L"line");
    EXPECT_EQ(mBar.mValue, 3);
    EXPECT_EQ(mText.mPosition, 3);
    // Row 1 is two rows short of the end at 3, so the next line must not pull the view down.
    mBar.SetValue(1);
    mText.AddLine(L"line");
    EXPECT_EQ(mBar.mValue, 1);
    // Within one line of the end counts as the end.
    mBar.SetValue(3);
    // There are 11 rows before this call, so the end is 4 and the view at 3 is one short. The
    // twelfth row then moves it to 12 - 7 = 5.
    mText.AddLine(L"line");
    EXPECT_EQ(mBar.mValue, 5);
}

TEST_F(TextWidgetTest, ANarrowerResizeKeepsTheTopLine)
{
    Size(108);
    // The single digit keeps each line at 9 characters: one row at 10 characters a row, two rows
    // at 5.
    for (int i = 0; i < 20; ++i)
        mText.AddLine(L"aaaa bbb" + std::to_wstring(i % 10));
    mBar.SetValue(5);
    Size(58);
    EXPECT_EQ(mText.mPhysicalLines.size(), 40u);
    EXPECT_EQ(mBar.mMaxValue, 40);
    EXPECT_EQ(mBar.mValue, 10);
    EXPECT_EQ(mText.mLineMap[10], 5);
    // At the end it sticks to the end; without sticking it keeps the top line.
    mBar.ScrollToEnd();
    Size(108);
    // Back to 20 rows, so the end is 20 - 7 = 13.
    EXPECT_EQ(mBar.mValue, 13);
    mText.mStickToBottom = false;
    mBar.ScrollToEnd();
    Size(58);
    // The top line was 13, which now starts at row 2 * 13 = 26. Sticking to the end would have
    // given 40 - 7 = 33.
    EXPECT_EQ(mBar.mValue, 26);
}

TEST_F(TextWidgetTest, ASelectionAcrossTwoLinesIsPlainText)
{
    Testing::RecordingHost host;
    WidgetManager manager(&host);
    Size(208);
    manager.AddWidget(&mText);
    mText.AddLine(L"hello world");
    mText.AddLine(TextWidget::ColorCode(kRed) + L"second line");
    // The text starts 4 pixels in, so x 29 is 25 pixels into the row. That is halfway through the
    // third character and rounds up to position 3. Likewise x 39 gives position 4, and y 17 falls
    // in the second row.
    manager.MouseMove(29, 5);
    manager.MouseDown(29, 5, 1);
    manager.MouseMove(39, 17);
    manager.MouseUp(39, 17, 1);
    EXPECT_FALSE(mText.IsSelectionReversed());
    EXPECT_EQ(mText.GetSelection(), L"lo world\r\nseco");
    EXPECT_EQ(mText.GetSelectedRange(0), std::pair(3, 11));
    // Ranges count the stored characters, colour code included: 4 for the code and 4 for "seco".
    // GetSelection leaves the code out.
    EXPECT_EQ(mText.GetSelectedRange(1), std::pair(0, 8));

    RecordingImage image(300, 200);
    Graphics g(&image);
    mText.Draw(&g);
    // The first bar starts at 4 + 3 * 10 = 34 and covers 8 characters. The second is 40 wide, not
    // 80, because the colour code has no width.
    EXPECT_EQ(image.mCalls, (std::vector<std::string>{"FillRect(0,0,208,100 255,255,255,255 0)",
                                                      "FillRect(34,4,80,12 0,0,128,255 0)",
                                                      "FillRect(4,16,40,12 0,0,128,255 0)"}));
    ASSERT_EQ(mFont.mDrawn.size(), 4u);
    EXPECT_EQ(mFont.mDrawn[0].color, kBlack);
    EXPECT_EQ(mFont.mDrawn[1].color, Color(255, 255, 255, 255));
    EXPECT_EQ(mFont.mDrawn[1].clip, TRect<int>(34, 4, 80, 12));
    EXPECT_EQ(mFont.mDrawn[2].color, kRed);
    EXPECT_EQ(mFont.mDrawn[2].y, 26);

    // Dragged upward from the first press: the same text; below the last line, its end.
    manager.MouseDown(39, 17, 1);
    manager.MouseMove(29, 5);
    manager.MouseUp(29, 5, 1);
    EXPECT_TRUE(mText.IsSelectionReversed());
    EXPECT_EQ(mText.GetSelection(), L"lo world\r\nseco");
    manager.MouseDown(5, 2, 1);
    manager.MouseMove(5, 90);
    manager.MouseUp(5, 90, 1);
    EXPECT_EQ(mText.GetSelection(), L"hello world\r\nsecond line");
    // mText belongs to the fixture and outlives this manager, so it is taken out before the
    // manager goes.
    manager.RemoveWidget(&mText);
}

TEST(TextWidgetBareTest, WithoutFontOrBarNothingBreaks)
{
    TextWidget text;
    text.Resize(0, 0, 100, 100);
    text.AddLine(L"some words that are long enough");
    text.MouseDownByClickCount(10, 10, 1);
    text.MouseDrag(50, 50);
    EXPECT_EQ(text.GetSelection(), L"");
    RecordingImage image(100, 100);
    Graphics g(&image);
    text.Draw(&g);
    // Without a font not even the background is filled.
    EXPECT_TRUE(image.mCalls.empty());
    text.Clear();
    EXPECT_FALSE(text.GetPositionAt(5, 5).has_value());
    text.KeyDown(9);

    FakeFont flat;
    // A font of height 0 would make the row count a division by zero, so the page size is held at
    // one row.
    flat.mHeight = 0;
    text.mFont = &flat;
    text.Resize(0, 0, 100, 100);
    EXPECT_EQ(text.mPageSize, 1.0);
    text.AddLine(L"x");
    EXPECT_EQ(text.GetPositionAt(5, 50), std::optional(std::pair(1, 0)));
}

// A log pane keeps the keyboard: Tab does not move on to its tab neighbour.
TEST(TextWidgetFocusTest, TabKeepsTheFocus)
{
    Testing::RecordingHost host;
    WidgetManager manager(&host);
    manager.Resize(TRect<int>(0, 0, 200, 200), TRect<int>(0, 0, 200, 200));
    TextWidget text;
    Testing::Log log;
    Testing::RecordingWidget next("next", log, 0, 120, 50, 50);
    text.Resize(0, 0, 100, 100);
    // The link is set so that Tab would have somewhere to go. Without it the test would pass for
    // any widget.
    text.mTabNext = &next;
    next.mTabPrev = &text;
    manager.AddWidget(&text);
    manager.AddWidget(&next);
    manager.SetFocus(&text);
    manager.KeyDown(9);
    EXPECT_EQ(manager.mFocusWidget, &text);
    // The neighbour itself still tabs on.
    next.mTabNext = &text;
    manager.SetFocus(&next);
    manager.KeyDown(9);
    EXPECT_EQ(manager.mFocusWidget, &text);
    manager.RemoveWidget(&next);
    manager.RemoveWidget(&text);
}

} // namespace
} // namespace Lume
