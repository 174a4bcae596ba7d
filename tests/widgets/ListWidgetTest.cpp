// The list widget in a real widget manager with the fake font: sorted insertion,
// chained columns, sort keys, paging and drawing, the mouse and bad rows.
#include "widgets/ListWidget.h"
#include "widgets/ListListener.h"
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

// Turns every callback into a line of text in one list, so a single comparison checks the values
// and also the order between different kinds of calls.
class ListLog : public ListListener {
public:
    void ListItemClicked(int id, int row, int clicks) override
    {
        mCalls.push_back("click " + std::to_string(id) + " " + std::to_string(row) + " " +
                         std::to_string(clicks));
    }
    void ListRemoved(int id) override { mCalls.push_back("removed " + std::to_string(id)); }
    void ListHighlightChanged(int id, int oldRow, int newRow) override
    {
        mCalls.push_back("hilite " + std::to_string(id) + " " + std::to_string(oldRow) + " " +
                         std::to_string(newRow));
    }
    std::vector<std::string> mCalls;
};

std::vector<std::wstring> Lines(const ListWidget& list)
{
    return list.mLines;
}

class ListWidgetTest : public ::testing::Test {
protected:
    // Links the two lists in both directions, since changes made through either column have to
    // reach the other. The lists should hold equally many rows at this point, as rows are matched
    // by index.
    void Chain()
    {
        mList.mNext = &mSecond;
        mSecond.mPrev = &mList;
    }

    Testing::RecordingHost mHost;
    WidgetManager mManager{&mHost};
    FakeFont mFont;
    ListLog mListener;
    ListLog mSecondListener;
    // Declared after the manager, the lists are destroyed before it, so a test that adds them to
    // the manager also removes them before it ends.
    ListWidget mList{3, &mFont, &mListener};
    ListWidget mSecond{4, &mFont, &mSecondListener};
};

TEST_F(ListWidgetTest, SortedInsertionKeepsEqualRowsFirst)
{
    std::vector<int> indices;
    for (const wchar_t* text : {L"b", L"a", L"c", L"b", L"ab", L""})
        indices.push_back(mList.AddLine(text, true));
    // A new row goes behind its equals: the second 'b' finds a, b, c and lands at 2, not 1. After
    // it 'ab' goes between 'a' and the first 'b', and the empty text goes to the front.
    EXPECT_EQ(indices, (std::vector<int>{0, 0, 2, 2, 1, 0}));
    EXPECT_EQ(Lines(mList), (std::vector<std::wstring>{L"", L"a", L"ab", L"b", L"b", L"c"}));
    // Without sorting the row is appended, even though this leaves the list out of order.
    EXPECT_EQ(mList.AddLine(L"a", false), 6);
    // Finds the first of the equal rows, and case has to match.
    EXPECT_EQ(mList.FindLine(L"b"), 3);
    EXPECT_EQ(mList.FindLine(L"B"), -1);
    EXPECT_EQ(mList.GetLineCount(), 7);
}

TEST_F(ListWidgetTest, ChainedColumnsShareRowsColoursSelectionAndScrolling)
{
    Chain();
    mSecond.SetColor(ListWidget::COLOR_TEXT, Color(200, 0, 0, 255));
    EXPECT_EQ(mSecond.AddLine(L"x", false), 0);
    // A row added through the second column gives the first one a '-' as a placeholder, so the
    // indices keep matching. The colour comes from the column that was called and is stored in
    // both.
    EXPECT_EQ(Lines(mList), std::vector<std::wstring>{L"-"});
    EXPECT_EQ(mList.mLineColors, std::vector<Color>{Color(200, 0, 0, 255)});
    EXPECT_EQ(mSecond.mLineColors, std::vector<Color>{Color(200, 0, 0, 255)});
    mList.AddLine(L"a", false);
    mList.SetLineColor(L"a", Color(0, 0, 255, 255));
    EXPECT_EQ(mSecond.mLineColors[1], Color(0, 0, 255, 255));
    mSecond.SetSelect(1);
    EXPECT_EQ(mList.mSelectIdx, 1);
    mList.ScrollPosition(0, 1.5);
    EXPECT_EQ(mSecond.mPosition, 1.5);
    mSecond.ScrollPosition(0, 0.5);
    // Scrolling is handed on to the next column but not back to the previous one, so the first
    // list stays at 1.5 when the second moves to 0.5.
    EXPECT_EQ(mList.mPosition, 1.5);
    // Removing through the second column takes row 0 out of both. The '-' left in it is the
    // placeholder from when 'a' was added to the first.
    mSecond.RemoveLine(0);
    EXPECT_EQ(Lines(mList), std::vector<std::wstring>{L"a"});
    EXPECT_EQ(Lines(mSecond), std::vector<std::wstring>{L"-"});
    // The selected row 1 is gone.
    EXPECT_EQ(mList.mSelectIdx, -1);
    EXPECT_EQ(mSecond.mSelectIdx, -1);
}

TEST_F(ListWidgetTest, SortKeysAndStableSorting)
{
    mList.mMaxNumericPlaces = 3;
    mList.AddLine(L"12", false);
    mList.AddLine(L"7", false);
    mList.AddLine(L"1234", false);
    // Numbers are padded with zeros to three places so that comparing text puts them in numeric
    // order: 007, 012, 1234. Longer numbers keep their digits.
    EXPECT_EQ(mList.GetSortKey(0), L"012");
    EXPECT_EQ(mList.GetSortKey(1), L"007");
    EXPECT_EQ(mList.GetSortKey(2), L"1234");
    mList.Sort(true);
    EXPECT_EQ(Lines(mList), (std::vector<std::wstring>{L"7", L"12", L"1234"}));

    // Empties the list before chaining, so both columns start without rows, and turns off the
    // padding of the keys.
    mList.RemoveAll();
    mList.mMaxNumericPlaces = 0;
    Chain();
    const Color red(255, 0, 0, 255);
    const Color blue(0, 0, 255, 255);
    struct Row {
        const wchar_t* first;
        const wchar_t* second;
        Color color;
    };
    // Two rows have the same texts in both columns and differ in colour, so the colours show
    // whether equal rows keep their order. Adding to the first column creates the placeholder that
    // SetLine then replaces.
    for (const Row& row :
         {Row{L"x", L"2", red}, Row{L"y", L"1", Color(0, 0, 0, 255)}, Row{L"x", L"2", blue}}) {
        const int index = mList.AddLine(row.first, false);
        mSecond.SetLine(index, row.second);
        mList.SetLineColor(index, row.color);
    }
    // The key joins the row's texts across the chain, own column first, or the next column first
    // when sorting from the child.
    EXPECT_EQ(mList.GetSortKey(0), L"x2");
    mList.mSortFromChild = true;
    EXPECT_EQ(mList.GetSortKey(0), L"2x");
    mList.mSortFromChild = false;
    mList.SetSelect(0);
    // Descending: 'y1' comes first, then the two 'x2' rows in the order they were added, red
    // before blue. Texts and colours move together in both columns.
    mList.Sort(false);
    EXPECT_EQ(Lines(mList), (std::vector<std::wstring>{L"y", L"x", L"x"}));
    EXPECT_EQ(Lines(mSecond), (std::vector<std::wstring>{L"1", L"2", L"2"}));
    EXPECT_EQ(mList.mLineColors[1], red);
    EXPECT_EQ(mSecond.mLineColors[2], blue);
    // The selection is an index and does not follow its row: 0 was 'x' before sorting and is 'y'
    // now.
    EXPECT_EQ(mList.mSelectIdx, 0);
}

TEST_F(ListWidgetTest, PageSizeAndTheRowsDrawn)
{
    mList.mItemHeight = 20;
    mList.Resize(0, 0, 100, 100);
    // A border of 4 pixels at top and bottom leaves 92 of 100, and 92 / 20 = 4.6 rows.
    EXPECT_DOUBLE_EQ(mList.mPageSize, 4.6);
    for (int i = 0; i < 8; ++i)
        mList.AddLine(L"r" + std::to_wstring(i), false);
    mList.SetSelect(1);
    mList.mHiliteIdx = 2;
    mList.mJustify = 1;
    RecordingImage image(200, 200);
    Graphics g(&image);
    mList.Draw(&g);
    // Rows begin at 4 + 20 * i. The fifth, at 84, is cut by the clip's end at 96; a sixth at 104
    // is still handed to the font, and the clip keeps it out of sight.
    ASSERT_EQ(mFont.mDrawn.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(mFont.mDrawn[size_t(i)].y, 4 + 20 * i + 10 + 4);
        // The text is 20 wide and centred: 4 + (92 - 20) / 2 = 40.
        EXPECT_EQ(mFont.mDrawn[size_t(i)].x, 40);
        EXPECT_EQ(mFont.mDrawn[size_t(i)].clip, TRect<int>(4, 4, 92, 92));
    }
    // Row 0 has the plain text colour, row 1 the colour of the selection and row 2 that of the
    // highlight.
    EXPECT_EQ(mFont.mDrawn[0].color, Color(0, 0, 0, 255));
    EXPECT_EQ(mFont.mDrawn[1].color, Color(255, 255, 255, 255));
    EXPECT_EQ(mFont.mDrawn[2].color, Color(0, 192, 0, 255));
    // The selection bar belongs to row 1, at 4 + 20 = 24, and covers the full width, borders
    // included. The outline comes last, so the bar can't paint over it. Text is missing here
    // because the fake font keeps its own log.
    EXPECT_EQ(image.mCalls, (std::vector<std::string>{"FillRect(0,0,100,100 255,255,255,255 0)",
                                                      "FillRect(0,24,100,20 0,0,128,255 0)",
                                                      "DrawRect(0,0,99,99 255,255,255,255 0)"}));

    // Scrolled by half a row: the first row is cut by the clip, right-justified.
    mFont.mDrawn.clear();
    mList.mJustify = 2;
    mList.ScrollPosition(0, 2.5);
    RecordingImage scrolled(200, 200);
    Graphics s(&scrolled);
    mList.Draw(&s);
    ASSERT_EQ(mFont.mDrawn.size(), 6u);
    EXPECT_EQ(mFont.mDrawn[0].text, L"r2");
    // Position 2.5 starts with row 2, moved up by half a row, so its top is at 4 - 10 = -6.
    EXPECT_EQ(mFont.mDrawn[0].y, 4 - 10 + 10 + 4);
    // Right-justified inside the border: 96 - 20 = 76.
    EXPECT_EQ(mFont.mDrawn[0].x, 76);
    EXPECT_EQ(mFont.mDrawn.back().text, L"r7");
    // The widest text, 20, plus 16 for the sides. The height below is 8 rows of 20 plus the two
    // borders of 4.
    EXPECT_EQ(mList.GetOptimalWidth(), 36);
    EXPECT_EQ(mList.GetOptimalHeight(), 168);

    mList.mItemHeight = 200;
    mList.Resize(0, 0, 100, 100);
    // 92 / 200 would be less than half a row; the page size is held at 1 or more.
    EXPECT_EQ(mList.mPageSize, 1.0);
}

TEST_F(ListWidgetTest, TheMouseHighlightsAndClicksRows)
{
    mList.Resize(0, 0, 100, 100);
    mList.mItemHeight = 20;
    bool clicked = false;
    // Has to stay false to the end: presses on rows go to the listener and not to the widget's
    // general click callback.
    mList.mClickCallback = [&](Widget*) { clicked = true; };
    mManager.AddWidget(&mList);
    for (int i = 0; i < 3; ++i)
        mList.AddLine(L"r", false);
    // Above the top border the row still truncates to 0.
    mManager.MouseMove(10, 2);
    EXPECT_EQ(mList.mHiliteIdx, 0);
    EXPECT_EQ(mHost.GetCursor(), 1);
    mManager.MouseDown(10, 2, 1);
    mManager.MouseUp(10, 2, 1);
    mManager.MouseDown(10, 2, 2);
    mManager.MouseUp(10, 2, 2);
    mManager.MouseMove(10, 50);
    // y = 50 is row (50 - 4) / 20 = 2. A click count of -1 reaches the listener as 1.
    mManager.MouseDown(10, 50, -1);
    mManager.MouseUp(10, 50, -1);
    // Below the last row nothing is highlighted and a press says nothing.
    mManager.MouseMove(10, 80);
    mManager.MouseDown(10, 80, 1);
    mManager.MouseUp(10, 80, 1);
    EXPECT_EQ(mHost.GetCursor(), 0);
    mManager.MouseMove(10, 50);
    // This turns off the cursor alone. The move to y = 30 still highlights row 1, as the log
    // shows.
    mList.mDoFingerWhenHilited = false;
    mManager.MouseMove(10, 30);
    EXPECT_EQ(mHost.GetCursor(), 0);
    mManager.MouseExit(-1, -1);
    mManager.RemoveWidget(&mList);
    EXPECT_FALSE(clicked);
    // Highlight changes give the old row and the new one, with -1 for none. The repeated presses
    // on row 0 add no highlight line, and the press below the last row adds no click.
    EXPECT_EQ(mListener.mCalls,
              (std::vector<std::string>{"hilite 3 -1 0", "click 3 0 1", "click 3 0 2", "hilite 3 0 2",
                                        "click 3 2 1", "hilite 3 2 -1", "hilite 3 -1 2", "hilite 3 2 1",
                                        "hilite 3 1 -1", "removed 3"}));
}

TEST_F(ListWidgetTest, TheWheelAndTheBarStayTogether)
{
    ScrollbarWidget bar(9, &mList);
    // The bar is attached before the list is resized, so that the new page size reaches it.
    mList.mScrollbar = &bar;
    bar.PlaceScrollbar(100, 0, 16, 100);
    mList.mItemHeight = 20;
    mList.Resize(0, 0, 100, 100);
    EXPECT_DOUBLE_EQ(bar.mPageSize, 4.6);
    for (int i = 0; i < 30; ++i)
        mList.AddLine(L"r", false);
    EXPECT_EQ(bar.mMaxValue, 30);
    mList.MouseWheel(-1);
    // One wheel step moves five rows, and a negative value moves down the list.
    EXPECT_EQ(mList.mPosition, 5);
    mList.MouseWheel(-120);
    mList.MouseWheel(0);
    // The sign alone counts: -120 moves five rows just like -1, and 0 moves nothing.
    EXPECT_EQ(mList.mPosition, 10);
    mList.MouseWheel(1);
    mList.MouseWheel(1);
    mList.MouseWheel(1);
    // Three steps up from 10 would end at -5; the position stops at 0.
    EXPECT_EQ(mList.mPosition, 0);
    mList.RemoveLine(29);
    EXPECT_EQ(bar.mMaxValue, 29);
    mList.SetSelect(3);
    mList.mHiliteIdx = 4;
    mList.RemoveAll();
    // Clearing the list resets the bar's range, the selection and the highlight together, since
    // none of them has a row left to refer to.
    EXPECT_EQ(bar.mMaxValue, 0);
    EXPECT_EQ(mList.mSelectIdx, -1);
    EXPECT_EQ(mList.mHiliteIdx, -1);

    // The next column and the bar stay in front of the list when it moves.
    Chain();
    Testing::Log log;
    Testing::RecordingWidget other("other", log);
    // The other widget is added last and starts in front, so the checks below fail unless the list
    // and its companions really move.
    for (Widget* widget : {static_cast<Widget*>(&mList), static_cast<Widget*>(&mSecond),
                           static_cast<Widget*>(&bar), static_cast<Widget*>(&other)})
        mManager.AddWidget(widget);
    mManager.BringToFront(&mList);
    EXPECT_TRUE(mManager.IsBelow(&other, &mList));
    EXPECT_TRUE(mManager.IsBelow(&mList, &mSecond));
    EXPECT_TRUE(mManager.IsBelow(&mList, &bar));
    // The bar and the other widget are locals, so the manager has to let go of them before they
    // are destroyed.
    for (Widget* widget : {static_cast<Widget*>(&mList), static_cast<Widget*>(&mSecond),
                           static_cast<Widget*>(&bar), static_cast<Widget*>(&other)})
        mManager.RemoveWidget(widget);
}

TEST_F(ListWidgetTest, BadRowsAndMissingPartsAreIgnored)
{
    // A list with neither font nor listener. The calls up to its drawing have no result to check;
    // they must simply get through without either.
    ListWidget bare(1, nullptr, nullptr);
    bare.Resize(0, 0, 50, 50);
    EXPECT_EQ(bare.mPageSize, 1.0);
    bare.AddLine(L"a", true);
    bare.MouseMove(5, 5);
    bare.MouseDown(5, 5, 0, 1);
    bare.MouseWheel(1);
    RecordingImage image(60, 60);
    Graphics g(&image);
    bare.Draw(&g);
    // Without a font no text has a width, so just the 16 pixels for the sides remain.
    EXPECT_EQ(bare.GetOptimalWidth(), 16);

    mList.Resize(0, 0, 100, 100);
    mList.AddLine(L"a", false);
    mList.AddLine(L"b", false);
    // Negative rows and rows from the count on, with 2 as the first one past the end, change
    // nothing, and reading one gives an empty text.
    for (int row : {-1, 2, 100, -7}) {
        mList.RemoveLine(row);
        mList.SetLine(row, L"z");
        mList.SetLineColor(row, Color(1, 2, 3, 255));
        EXPECT_EQ(mList.GetLine(row), L"");
    }
    EXPECT_EQ(Lines(mList), (std::vector<std::wstring>{L"a", L"b"}));
    mManager.AddWidget(&mList);
    mManager.MouseMove(10, 20);
    EXPECT_EQ(mList.mHiliteIdx, 1);
    mList.RemoveLine(1);
    // The highlighted row is gone, so the highlight is dropped. This happens silently: the log at
    // the end has no line for a change from 1 to -1.
    EXPECT_EQ(mList.mHiliteIdx, -1);
    mManager.MouseDown(10, 20, 1);
    mManager.MouseUp(10, 20, 1);
    // A selection past the last row may be set, and drawing has to cope with it.
    mList.SetSelect(40);
    RecordingImage drawn(200, 200);
    Graphics d(&drawn);
    mList.Draw(&d);
    mManager.RemoveWidget(&mList);
    EXPECT_EQ(mListener.mCalls, (std::vector<std::string>{"hilite 3 -1 1", "removed 3"}));
}

} // namespace
} // namespace Lume
