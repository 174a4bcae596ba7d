// A scrolled list of one-line texts in one font: a highlighted row following
// the mouse, a selected row set by the owner, per-row colours, sorted
// insertion and sorting. Lists chained through their column links form the
// columns of one table: rows are added, removed, coloured, highlighted,
// selected and sorted across the whole chain.
#pragma once

#include "graphics/Color.h"
#include "widgets/ScrollListener.h"
#include "widgets/Widget.h"

#include <string>
#include <vector>

namespace Lume {

class Font;
class ListListener;
class ScrollbarWidget;

class ListWidget : public Widget, public ScrollListener {
public:
    // Colour table indices.
    enum ListColor {
        COLOR_BKG = 0,
        COLOR_OUTLINE = 1,
        COLOR_TEXT = 2,
        COLOR_HILITE = 3,
        COLOR_SELECT = 4,
        COLOR_SELECT_TEXT = 5,
        NUM_COLORS = 6,
    };

    // The font and the listener are not owned; either may be null.
    ListWidget(int id, Font* font, ListListener* listener);
    ~ListWidget() override;

    // The row's text, zero-padded to the pad width, joined with the next
    // column's key.
    virtual std::wstring GetSortKey(int row);
    // Stable across the whole chain; the highlighted and selected rows stay.
    virtual void Sort(bool ascending);
    // "" for a row that does not exist.
    virtual std::wstring GetLine(int row);
    using Widget::Resize;
    // Also sets the page size and passes it to the scroll bar.
    virtual void Resize(int x, int y, int width, int height);
    // Adds a row to every column of the chain ("-" in the others); answers its index.
    virtual int AddLine(const std::wstring& text, bool sorted);
    // This column only; a row that does not exist is ignored.
    virtual void SetLine(int row, const std::wstring& text);
    virtual int GetLineCount();
    // The first row with exactly the text, or -1.
    virtual int FindLine(const std::wstring& text);
    virtual void SetLineColor(const std::wstring& text, const Color& color);
    virtual void SetLineColor(int row, const Color& color);
    // From every column; a row that does not exist is ignored.
    virtual void RemoveLine(int row);
    virtual void RemoveAll();
    virtual int GetOptimalWidth();
    virtual int GetOptimalHeight();
    // In every column; -1 clears.
    virtual void SetSelect(int row);

    void RemovedFromManager(WidgetManager* manager) override;
    void Draw(Graphics* g) override;
    // Keeps the next column and the scroll bar just in front of this list.
    void OrderChanged() override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    // Any button on a highlighted row tells the listener; the click callback is not called.
    void MouseDown(int x, int y, int button, int clicks) override;
    // Five rows per notch.
    void MouseWheel(int delta) override;
    void ScrollPosition(int id, double value) override;

    int mId;
    Font* mFont;
    ScrollbarWidget* mScrollbar = nullptr;
    // 0 left, 1 centred, any other right.
    int mJustify = 0;
    std::vector<std::wstring> mLines;
    std::vector<Color> mLineColors;
    double mPosition = 0.0;
    double mPageSize = 0.0;
    int mHiliteIdx = -1;
    int mSelectIdx = -1;
    ListListener* mListener;
    ListWidget* mPrev = nullptr;
    ListWidget* mNext = nullptr;
    bool mSortFromChild = false;
    bool mDrawOutline = true;
    int mMaxNumericPlaces = 0;
    // -1: the font's height.
    int mItemHeight;
    bool mDrawSelectWhenHilited = false;
    bool mDoFingerWhenHilited = true;

private:
    ListWidget* Head();
    int RowHeight();
    bool HasRow(int row) const { return row >= 0 && row < int(mLines.size()); }
    void SetHilite(int row);
    void SetCursor(int id);
};

} // namespace Lume
