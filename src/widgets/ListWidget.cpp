/*
 * Shows rows of text and works as one column of a table when lists are linked through mPrev and
 * mNext. Operations on whole rows start at Head and walk the chain, so that lines, colours,
 * highlight and selection keep the same row numbers in each column. Mouse movement turns a
 * position into a highlighted row, and a click reports that row to the listener. Scrolling sets
 * mPosition, a fractional row number that both Draw and the hit test use.
 */
#include "widgets/ListWidget.h"

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "widgets/ListListener.h"
#include "widgets/ScrollbarWidget.h"
#include "widgets/WidgetHost.h"
#include "widgets/WidgetManager.h"

#include <climits>
#include <cmath>
#include <numeric>

namespace Lume {

namespace {

// Pixels kept free around the rows. Resize, MouseMove and Draw must use the same value, or the row
// under the mouse would not be the one drawn there.
constexpr int kInset = 4;
constexpr int kCursorPointer = 0;
constexpr int kCursorHand = 1;

// One row for each colour index, as red, green and blue.
const int kDefaultColors[ListWidget::NUM_COLORS][3] = {
    {255, 255, 255}, {255, 255, 255}, {0, 0, 0}, {0, 192, 0}, {0, 0, 128}, {255, 255, 255},
};

// Truncated toward zero, kept inside int.
int Truncate(double value)
{
    // Converting NaN or an out-of-range double to int is undefined in C++, so these cases are
    // settled before the cast.
    if (std::isnan(value))
        return 0;
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return int(value);
}

} // namespace

// The font is not duplicated, so it must outlive its use here. The row height is taken from it
// once; without a font it stays -1, and RowHeight then asks mFont each time.
ListWidget::ListWidget(int id, Font* font, ListListener* listener)
    : mId(id), mFont(font), mListener(listener), mItemHeight(font != nullptr ? font->GetHeight() : -1)
{
    SetColors(kDefaultColors, NUM_COLORS);
}

ListWidget::~ListWidget() = default;

// In a ring this returns the column after this one. The walking loops stop when mNext is the head
// again, so they still visit each column once.
ListWidget* ListWidget::Head()
{
    ListWidget* head = this;
    // A broken chain that loops back stops at the start.
    while (head->mPrev != nullptr && head->mPrev != this)
        head = head->mPrev;
    return head;
}

// 0 means that no height is known. Callers that divide by the result must check for it first.
int ListWidget::RowHeight()
{
    if (mItemHeight != -1)
        return mItemHeight;
    return mFont != nullptr ? mFont->GetHeight() : 0;
}

void ListWidget::SetCursor(int id)
{
    if (mWidgetManager != nullptr && mWidgetManager->mApp != nullptr)
        mWidgetManager->mApp->SetCursor(id);
}

// Builds the text a row is sorted by, from this column and those after it. Padding with zeros
// makes numbers compare by value: with 4 places \"42\" becomes \"0042\" and sorts before \"0107\",
// where the bare text would sort after \"107\". mSortFromChild puts the following columns' key
// first, so they decide before this one.
std::wstring ListWidget::GetSortKey(int row)
{
    std::wstring key = GetLine(row);
    if (int(key.size()) < mMaxNumericPlaces)
        key.insert(0, size_t(mMaxNumericPlaces) - key.size(), L'0');
    if (mNext == nullptr)
        return key;
    const std::wstring next = mNext->GetSortKey(row);
    return mSortFromChild ? next + key : key + next;
}

// Sorts row numbers by keys built once, then applies the resulting order to the whole chain. Keys
// c, a, b in ascending order give 1, 2, 0: new row 0 is old row 1.
void ListWidget::Sort(bool ascending)
{
    const int count = int(mLines.size());
    std::vector<std::wstring> keys(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        keys[size_t(i)] = GetSortKey(i);
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    for (int pass = 0; pass < count - 1; ++pass) {
        for (int i = 0; i < count - 1 - pass; ++i) {
            const std::wstring& a = keys[size_t(i)];
            const std::wstring& b = keys[size_t(i) + 1];
            // The strict comparison leaves rows with equal keys in their present order, in both
            // directions.
            if (ascending ? b < a : a < b) {
                std::swap(keys[size_t(i)], keys[size_t(i) + 1]);
                std::swap(order[size_t(i)], order[size_t(i) + 1]);
            }
        }
    }
    for (ListWidget* column = Head(); column != nullptr; column = column->mNext) {
        std::vector<std::wstring> lines;
        std::vector<Color> colors;
        for (int from : order) {
            // GetLine gives an empty string for a row that a shorter column lacks, so each column
            // comes out with the same number of rows.
            lines.push_back(column->GetLine(from));
            colors.push_back(size_t(from) < column->mLineColors.size() ? column->mLineColors[size_t(from)]
                                                                       : column->GetColor(COLOR_TEXT));
        }
        column->mLines = std::move(lines);
        column->mLineColors = std::move(colors);
        column->MarkDirty();
        if (column->mNext == Head())
            break;
    }
}

std::wstring ListWidget::GetLine(int row)
{
    return HasRow(row) ? mLines[size_t(row)] : std::wstring();
}

// The page size counts rows and may be fractional: height 110 with rows of 20 gives 102 / 20 =
// 5.1. A list too low for one row, or without a row height, uses 1.0.
void ListWidget::Resize(int x, int y, int width, int height)
{
    Widget::Resize(float(x), float(y), width, height);
    const int rowHeight = RowHeight();
    if (rowHeight > 0 && rowHeight + 2 * kInset < height)
        mPageSize = double(height - 2 * kInset) / double(rowHeight);
    else
        mPageSize = 1.0;
    if (mScrollbar != nullptr)
        mScrollbar->SetPageSize(mPageSize);
}

// Inserts a row across the chain and returns its index. The text goes into this column and the
// others receive \"-\", which SetLine can replace afterwards, so the rows stay aligned.
int ListWidget::AddLine(const std::wstring& text, bool sorted)
{
    int index = int(mLines.size());
    if (sorted) {
        for (int i = 0; i < int(mLines.size()); ++i) {
            // Stops at the first greater line, so a text equal to existing ones goes after them:
            // \"b\" added to a, b, c gets index 2. This relies on the column already being in
            // ascending order.
            if (text < mLines[size_t(i)]) {
                index = i;
                break;
            }
        }
    }
    const Color color = GetColor(COLOR_TEXT);
    ListWidget* head = Head();
    for (ListWidget* column = head; column != nullptr; column = column->mNext) {
        // A column with fewer rows takes the new one at its end, since inserting past the end
        // would be invalid.
        const size_t at = std::min(size_t(index), column->mLines.size());
        column->mLines.insert(column->mLines.begin() + std::ptrdiff_t(at), column == this ? text : L"-");
        const size_t colorAt = std::min(size_t(index), column->mLineColors.size());
        column->mLineColors.insert(column->mLineColors.begin() + std::ptrdiff_t(colorAt), color);
        column->MarkDirty();
        if (column->mNext == head)
            break;
    }
    if (mScrollbar != nullptr)
        mScrollbar->SetMaxValue(double(mLines.size()));
    return index;
}

// Changes this column alone and leaves the row's colour as it is.
void ListWidget::SetLine(int row, const std::wstring& text)
{
    if (!HasRow(row))
        return;
    mLines[size_t(row)] = text;
    MarkDirty();
}

int ListWidget::GetLineCount()
{
    return int(mLines.size());
}

int ListWidget::FindLine(const std::wstring& text)
{
    for (size_t i = 0; i < mLines.size(); ++i) {
        if (mLines[i] == text)
            return int(i);
    }
    return -1;
}

// Colours the first row whose text matches exactly. A text that is not found gives -1, which the
// other overload turns away.
void ListWidget::SetLineColor(const std::wstring& text, const Color& color)
{
    SetLineColor(FindLine(text), color);
}

void ListWidget::SetLineColor(int row, const Color& color)
{
    if (!HasRow(row))
        return;
    ListWidget* head = Head();
    for (ListWidget* column = head; column != nullptr; column = column->mNext) {
        if (size_t(row) < column->mLineColors.size())
            column->mLineColors[size_t(row)] = color;
        column->MarkDirty();
        if (column->mNext == head)
            break;
    }
}

// Takes the row out of each column, so the columns stay aligned. Lines and colours are checked
// separately because the two lists may differ in length.
void ListWidget::RemoveLine(int row)
{
    if (!HasRow(row))
        return;
    ListWidget* head = Head();
    for (ListWidget* column = head; column != nullptr; column = column->mNext) {
        if (size_t(row) < column->mLines.size())
            column->mLines.erase(column->mLines.begin() + row);
        if (size_t(row) < column->mLineColors.size())
            column->mLineColors.erase(column->mLineColors.begin() + row);
        // A row that is gone can be neither highlighted nor selected.
        const int count = int(column->mLines.size());
        if (column->mHiliteIdx >= count)
            column->mHiliteIdx = -1;
        if (column->mSelectIdx >= count)
            column->mSelectIdx = -1;
        column->MarkDirty();
        if (column->mNext == head)
            break;
    }
    if (mScrollbar != nullptr)
        mScrollbar->SetMaxValue(double(mLines.size()));
}

void ListWidget::RemoveAll()
{
    ListWidget* head = Head();
    for (ListWidget* column = head; column != nullptr; column = column->mNext) {
        column->mLines.clear();
        column->mLineColors.clear();
        column->mHiliteIdx = -1;
        column->mSelectIdx = -1;
        column->MarkDirty();
        if (column->mNext == head)
            break;
    }
    if (mScrollbar != nullptr)
        mScrollbar->SetMaxValue(0.0);
}

int ListWidget::GetOptimalWidth()
{
    int widest = 0;
    if (mFont != nullptr) {
        for (const std::wstring& line : mLines)
            widest = std::max(widest, mFont->StringWidth(line));
    }
    // Two insets on either side: a widest line of 84 gives 100.
    return widest + 4 * kInset;
}

int ListWidget::GetOptimalHeight()
{
    // Five rows of 20 give 108, which Resize turns back into a page of exactly 5 rows.
    return RowHeight() * int(mLines.size()) + 2 * kInset;
}

// The row is stored unchecked; -1, or a row that does not exist, simply matches nothing in Draw.
void ListWidget::SetSelect(int row)
{
    ListWidget* head = Head();
    for (ListWidget* column = head; column != nullptr; column = column->mNext) {
        column->mSelectIdx = row;
        column->MarkDirty();
        if (column->mNext == head)
            break;
    }
}

void ListWidget::RemovedFromManager(WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    if (mListener != nullptr)
        mListener->ListRemoved(mId);
}

// Places the next column and the scrollbar in front of this list again after its own place among
// the parent's widgets has changed.
void ListWidget::OrderChanged()
{
    if (mParent == nullptr)
        return;
    if (mNext != nullptr)
        mParent->PlaceInFront(mNext, this);
    if (mScrollbar != nullptr)
        mParent->PlaceInFront(mScrollbar, this);
}

// The new row is stored before the listener is told, so a listener that reads it back sees the
// current value. Setting the same row again sends nothing, and repainting is left to the caller.
void ListWidget::SetHilite(int row)
{
    const int old = mHiliteIdx;
    mHiliteIdx = row;
    if (old != row && mListener != nullptr)
        mListener->ListHighlightChanged(mId, old, row);
}

void ListWidget::MouseLeave()
{
    ListWidget* head = Head();
    for (ListWidget* column = head; column != nullptr; column = column->mNext) {
        column->SetHilite(-1);
        column->MarkDirty();
        if (column->mNext == head)
            break;
    }
    SetCursor(kCursorPointer);
}

void ListWidget::MouseMove(int x, int y)
{
    (void)x;
    const int rowHeight = RowHeight();
    int row = -1;
    if (rowHeight > 0) {
        // With y 50, rows of 20 and position 2.5 this is 46 / 20 + 2.5 = 4.8, so row 4.
        row = Truncate(double(y - kInset) / double(rowHeight) + mPosition);
        if (row < 0 || row >= int(mLines.size()))
            row = -1;
    }
    // Movement within one row ends here, which spares a repaint of the chain and a cursor change
    // for each mouse event.
    if (row == mHiliteIdx)
        return;
    ListWidget* head = Head();
    for (ListWidget* column = head; column != nullptr; column = column->mNext) {
        column->SetHilite(row);
        column->MarkDirty();
        if (column->mNext == head)
            break;
    }
    SetCursor(row != -1 && mDoFingerWhenHilited ? kCursorHand : kCursorPointer);
}

// Reports the row highlighted by the last mouse movement and does not work it out from y. The
// selection is not changed here; the owner calls SetSelect if it wants that.
void ListWidget::MouseDown(int x, int y, int button, int clicks)
{
    (void)x, (void)y, (void)button;
    if (mHiliteIdx != -1 && mListener != nullptr)
        mListener->ListItemClicked(mId, mHiliteIdx, clicks);
}

void ListWidget::MouseWheel(int delta)
{
    if (mScrollbar == nullptr || delta == 0)
        return;
    // Each event moves the value by 5 whatever the size of delta, and a positive delta moves
    // towards the first row.
    mScrollbar->SetValue(delta > 0 ? mScrollbar->mValue - 5.0 : mScrollbar->mValue + 5.0);
}

// Passes the position on to the following columns before taking it itself. Columns before this one
// are not reached, so a chain scrolls as a whole when the first column is called.
void ListWidget::ScrollPosition(int id, double value)
{
    if (mNext != nullptr && mNext != Head())
        mNext->ScrollPosition(id, value);
    mPosition = value;
    MarkDirty();
}

void ListWidget::Draw(Graphics* g)
{
    g->SetColor(GetColor(COLOR_BKG));
    g->FillRect(0, 0, mWidth, mHeight);

    if (mFont != nullptr && !mLines.empty()) {
        // Two clipped copies of the context: text keeps the inset on all four sides, while the
        // selection bar runs the full width and is cut only at top and bottom. The original stays
        // unclipped for the outline.
        Graphics text(*g);
        text.SetFont(mFont);
        text.ClipRect(kInset, kInset, mWidth - 2 * kInset, mHeight - 2 * kInset);
        Graphics bar(*g);
        bar.ClipRect(0, kInset, mWidth, mHeight - 2 * kInset);

        const int rowHeight = RowHeight();
        const int count = int(mLines.size());
        const int first = std::max(0, Truncate(mPosition));
        // The extra row covers a partly scrolled view: position 2.9 with page 5.9 reaches 8.8, so
        // rows 2 to 8 are needed.
        const int last = std::min(count - 1, first + Truncate(mPageSize) + 1);
        // Centres the font in a taller row: item height 20 and font height 14 shift the text down
        // by 3.
        const int extra = mItemHeight != -1 ? (mItemHeight - mFont->GetHeight()) / 2 : 0;
        const bool hasSelectText = mColors.size() >= size_t(NUM_COLORS);
        for (int i = first; i <= last; ++i) {
            // At position 2.5 with rows of 20, row 2 starts at -10 + 4 = -6 and the clip hides its
            // upper part.
            const int y = Truncate((double(i) - mPosition) * double(rowHeight)) + kInset;
            if (i == mSelectIdx || (i == mHiliteIdx && mDrawSelectWhenHilited)) {
                bar.SetColor(GetColor(COLOR_SELECT));
                bar.FillRect(0, y, mWidth, rowHeight);
            }
            // The highlight colour wins over the selection colour. A shorter colour table has no
            // selected-text entry, so a selected row then keeps its own line colour.
            if (i == mHiliteIdx)
                text.SetColor(GetColor(COLOR_HILITE));
            else if (i == mSelectIdx && hasSelectText)
                text.SetColor(GetColor(COLOR_SELECT_TEXT));
            else
                text.SetColor(size_t(i) < mLineColors.size() ? mLineColors[size_t(i)] : GetColor(COLOR_TEXT));
            const std::wstring& line = mLines[size_t(i)];
            int x = kInset;
            if (mJustify == 1)
                x = (mWidth - mFont->StringWidth(line)) / 2;
            else if (mJustify != 0)
                x = mWidth - mFont->StringWidth(line) - kInset;
            text.DrawString(line, x, y + mFont->GetAscent() + extra);
        }
    }

    // Drawn last, so that a selection bar reaching the edges does not cover it.
    if (mDrawOutline) {
        g->SetColor(GetColor(COLOR_OUTLINE));
        g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
    }
}

} // namespace Lume
