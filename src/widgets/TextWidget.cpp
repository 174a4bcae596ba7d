/*
 * Keeps a log as logical lines and as the display lines wrapped from them, with mLineMap giving
 * the logical index of each display line. AddLine appends to both and trims the oldest, while
 * Resize rebuilds the display lines from the logical ones. Scroll positions and selection lines
 * count display lines, so whatever removes or rewraps those has to adjust the positions too.
 * ForEachRun is the common parser of colour codes behind measuring, drawing and stripping. The
 * font should be set before lines are wrapped, since without one every text measures 0 and nothing
 * wraps.
 */
#include "widgets/TextWidget.h"

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "widgets/ScrollbarWidget.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Lume {

namespace {

constexpr int kInset = 4;
const Color kBlack(0, 0, 0, 255);
const Color kWhite(255, 255, 255, 255);
const Color kHilite(0, 0, 128, 255);

// Converting a double outside int's range is undefined in C++, so such values are clamped first
// and NaN becomes 0.
int Truncate(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return int(value);
}

// Calls run(text, colour) for each stretch between codes; colour is null for
// the first stretch and the code's colour for the others. A code cut off at
// the end of the text ends it.
template <typename Run> void ForEachRun(const std::wstring& text, Run&& run)
{
    size_t start = 0;
    const Color* color = nullptr;
    Color current;
    // The bound includes the end of the text, so a code in the last four characters still yields
    // an empty run with its colour. GetLastColor depends on that run, and callers that draw or
    // measure skip it.
    while (start <= text.size()) {
        const size_t code = text.find(TextWidget::kColorCode, start);
        const size_t end = code == std::wstring::npos ? text.size() : code;
        run(text.substr(start, end - start), color);
        // A code needs three characters after it; with fewer, the rest is dropped rather than read
        // past the end.
        if (code == std::wstring::npos || code + 3 >= text.size())
            return;
        current =
            Color(int(text[code + 1]) & 0xFF, int(text[code + 2]) & 0xFF, int(text[code + 3]) & 0xFF, 255);
        // Points at a local that the next code overwrites, so a callback must copy the colour if
        // it wants to keep it.
        color = &current;
        start = code + 4;
    }
}

// The next space at or after the start outside colour codes, or the end.
size_t NextSpace(const std::wstring& text, size_t start)
{
    size_t i = start;
    // A colour component can have the value of a space, 32, so a code is stepped over as a whole.
    // A cut-off code can carry the index past the end, which the final min corrects.
    while (i < text.size() && text[i] != L' ')
        i += text[i] == TextWidget::kColorCode ? 4 : 1;
    return std::min(i, text.size());
}

} // namespace

TextWidget::~TextWidget() = default;

std::wstring TextWidget::ColorCode(const Color& color)
{
    return std::wstring{kColorCode, wchar_t(color.mRed), wchar_t(color.mGreen), wchar_t(color.mBlue)};
}

std::wstring TextWidget::StripColorCodes(const std::wstring& text)
{
    std::wstring plain;
    ForEachRun(text, [&](const std::wstring& run, const Color*) { plain += run; });
    return plain;
}

int TextWidget::FontHeight()
{
    return mFont != nullptr ? mFont->GetHeight() : 0;
}

double TextWidget::ScrollValue()
{
    return mScrollbar != nullptr ? mScrollbar->mValue : mPosition;
}

std::vector<std::wstring> TextWidget::GetLines()
{
    return mLogicalLines;
}

void TextWidget::SetLines(const std::vector<std::wstring>& lines)
{
    mLogicalLines = lines;
}

void TextWidget::Clear()
{
    mLogicalLines.clear();
    mPhysicalLines.clear();
    mLineMap.clear();
    mPosition = 0.0;
    if (mScrollbar != nullptr)
        mScrollbar->SetMaxValue(0.0);
    MarkDirty();
}

int TextWidget::GetColorStringWidth(const std::wstring& text)
{
    if (mFont == nullptr)
        return 0;
    int width = 0;
    ForEachRun(text, [&](const std::wstring& run, const Color*) {
        if (!run.empty())
            width += mFont->StringWidth(run);
    });
    return width;
}

// With useColors off, the codes are still skipped but the colour already set on the graphics
// stays, which is how the highlighted pass gets its uniform white.
void TextWidget::DrawColorString(Graphics* g, const std::wstring& text, int x, int y, bool useColors)
{
    if (mFont == nullptr)
        return;
    if (useColors)
        g->SetColor(kBlack);
    int offset = 0;
    ForEachRun(text, [&](const std::wstring& run, const Color* color) {
        if (color != nullptr && useColors)
            g->SetColor(*color);
        if (run.empty())
            return;
        g->DrawString(run, x + offset, y);
        offset += mFont->StringWidth(run);
    });
}

void TextWidget::DrawColorStringHilited(Graphics* g, const std::wstring& text, int x, int y, int start,
                                        int end)
{
    DrawColorString(g, text, x, y, true);
    if (start >= end || mFont == nullptr)
        return;
    const int length = int(text.size());
    // The indexes count raw characters, colour codes included. Measuring the prefix up to each end
    // turns them into pixel offsets.
    const int a = GetColorStringWidth(text.substr(0, size_t(std::clamp(start, 0, length))));
    const int b = GetColorStringWidth(text.substr(0, size_t(std::clamp(end, 0, length))));
    const int top = y - mFont->GetAscent();
    g->SetColor(kHilite);
    g->FillRect(x + a, top, b - a, mFont->GetHeight());
    Graphics clipped(*g);
    clipped.ClipRect(x + a, top, b - a, mFont->GetHeight());
    clipped.SetColor(kWhite);
    // The whole string is drawn again under a clip instead of just the selected part, so the white
    // characters land exactly on those of the first pass.
    DrawColorString(&clipped, text, x, y, false);
}

int TextWidget::GetCharAt(const std::wstring& text, int x)
{
    int result = 0;
    int before = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const int after = GetColorStringWidth(text.substr(0, i + 1));
        // Passing the middle of a character selects the boundary after it: with characters 10
        // wide, x = 14 gives 1 and x = 15 gives 2. Code characters add no width, so a boundary at
        // a colour code moves behind the whole code.
        if (x >= (before + after) / 2)
            result = int(i) + 1;
        before = after;
    }
    return result;
}

Color TextWidget::GetLastColor(const std::wstring& text)
{
    Color last = kBlack;
    ForEachRun(text, [&](const std::wstring&, const Color* color) {
        if (color != nullptr)
            last = *color;
    });
    return last;
}

void TextWidget::AddToDisplayLines(int logicalIndex, const std::wstring& text)
{
    const int usable = mWidth - 2 * kInset;
    auto add = [&](const std::wstring& line) {
        mPhysicalLines.push_back(line);
        mLineMap.push_back(logicalIndex);
    };
    if (GetColorStringWidth(text) <= usable) {
        add(text);
        return;
    }
    std::wstring current;
    size_t position = 0;
    while (position < text.size()) {
        // The spaces before a word are measured with it but dropped when it starts a new line.
        // With 50 usable pixels and characters 10 wide, "aa bb cc" fills the first line with "aa
        // bb", exactly 50, and "cc" goes on the next without its space.
        size_t wordStart = position;
        while (wordStart < text.size() && text[wordStart] == L' ')
            ++wordStart;
        size_t wordEnd = NextSpace(text, wordStart);
        const std::wstring candidate = current + text.substr(position, wordEnd - position);
        if (GetColorStringWidth(candidate) > usable) {
            add(current);
            // Every display line is drawn starting in black, so the colour in force at the break
            // is repeated as a code at the start of the continuation.
            current = ColorCode(GetLastColor(current)) + text.substr(wordStart, wordEnd - wordStart);
        } else {
            current = candidate;
        }
        position = wordEnd;
    }
    if (!current.empty() || text.empty())
        add(current);
}

void TextWidget::AddLine(const std::wstring& text)
{
    const std::wstring line = text.empty() ? std::wstring(L" ") : text;
    // Must be read before the new maximum is set, because a longer range would make a bar at the
    // bottom look scrolled up.
    const bool atEnd = mScrollbar == nullptr || mScrollbar->IsAtEnd();
    mLogicalLines.push_back(line);

    const int count = int(mLogicalLines.size());
    if (count > mMaxLines) {
        // Ten lines beyond the excess go at once, so the trimming doesn't run again for each new
        // line: 2049 lines with a limit of 2048 lose 11 and leave 2038. The upper bound keeps the
        // line just added.
        const int dropped = std::clamp(count - mMaxLines + 10, 0, count - 1);
        mLogicalLines.erase(mLogicalLines.begin(), mLogicalLines.begin() + dropped);
        int gone = 0;
        // The map is in ascending order, so the display lines of the dropped logical lines are all
        // at the front. The new line isn't in the map yet.
        while (gone < int(mLineMap.size()) && mLineMap[size_t(gone)] < dropped)
            ++gone;
        mPhysicalLines.erase(mPhysicalLines.begin(), mPhysicalLines.begin() + gone);
        mLineMap.erase(mLineMap.begin(), mLineMap.begin() + gone);
        for (int& entry : mLineMap)
            entry -= dropped;
        // Selection ends move up with their text. An end whose line was removed goes to the start
        // of the first remaining line.
        for (auto [character, lineIndex] :
             {std::pair{&mHiliteStartChar, &mHiliteStartLine}, std::pair{&mHiliteEndChar, &mHiliteEndLine}}) {
            *lineIndex -= gone;
            if (*lineIndex < 0) {
                *lineIndex = 0;
                *character = 0;
            }
        }
        if (mScrollbar != nullptr)
            mScrollbar->SetValue(mScrollbar->mValue - double(gone));
        else
            mPosition = std::max(0.0, mPosition - double(gone));
    }

    // The index is taken after trimming, so it agrees with the renumbered map.
    AddToDisplayLines(int(mLogicalLines.size()) - 1, line);
    if (mScrollbar != nullptr) {
        mScrollbar->SetMaxValue(double(mPhysicalLines.size()));
        if (atEnd)
            mScrollbar->ScrollToEnd();
    }
    MarkDirty();
}

void TextWidget::Resize(int x, int y, int width, int height)
{
    Widget::Resize(float(x), float(y), width, height);
    const int fontHeight = FontHeight();
    // The page size is a fraction of lines: height 88 with a font 16 high gives 80 / 16 = 5. Small
    // panes and a missing font count as one line.
    if (fontHeight > 0 && fontHeight + 16 < height)
        mPageSize = double(height - 2 * kInset) / double(fontHeight);
    else
        mPageSize = 1.0;

    // The logical line at the top is looked up through the old map, before the rewrap discards it;
    // newTop then becomes the first display line of that same logical line.
    int topLogical = 0;
    const int topDisplay = Truncate(ScrollValue());
    if (topDisplay >= 0 && topDisplay < int(mLineMap.size()))
        topLogical = mLineMap[size_t(topDisplay)];

    mPhysicalLines.clear();
    mLineMap.clear();
    int newTop = 0;
    for (size_t i = 0; i < mLogicalLines.size(); ++i) {
        if (int(i) == topLogical)
            newTop = int(mPhysicalLines.size());
        AddToDisplayLines(int(i), mLogicalLines[i]);
    }

    if (mScrollbar != nullptr) {
        // Read before the range and page change, since both affect whether the bar is at its end.
        const bool atEnd = mScrollbar->IsAtEnd();
        mScrollbar->SetMaxValue(double(mPhysicalLines.size()));
        mScrollbar->SetPageSize(double(Truncate(mPageSize)));
        mScrollbar->SetValue(double(newTop));
        if (mStickToBottom && atEnd)
            mScrollbar->ScrollToEnd();
    } else {
        mPosition = double(newTop);
    }
}

bool TextWidget::IsSelectionReversed()
{
    return mHiliteEndLine < mHiliteStartLine ||
           (mHiliteEndLine == mHiliteStartLine && mHiliteEndChar < mHiliteStartChar);
}

std::pair<int, int> TextWidget::GetSelectedRange(int line)
{
    const int length =
        line >= 0 && line < int(mPhysicalLines.size()) ? int(mPhysicalLines[size_t(line)].size()) : 0;
    auto endAt = [&](int endLine, int endChar) {
        if (endLine < line)
            return 0;
        if (endLine == line)
            return std::clamp(endChar, 0, length);
        return length;
    };
    const int start = endAt(mHiliteStartLine, mHiliteStartChar);
    const int end = endAt(mHiliteEndLine, mHiliteEndChar);
    return IsSelectionReversed() ? std::pair{end, start} : std::pair{start, end};
}

std::optional<std::pair<int, int>> TextWidget::GetPositionAt(int x, int y)
{
    if (y < 0)
        return std::pair{0, 0};
    if (mPhysicalLines.empty())
        return std::nullopt;
    const int fontHeight = FontHeight();
    const double rows = fontHeight > 0 ? double(y) / double(fontHeight) : 0.0;
    // The scroll value may be fractional, so it is added to the row before truncating. A point
    // below the last line selects the end of that line.
    const int line = std::max(0, Truncate(rows + ScrollValue()));
    if (line < int(mPhysicalLines.size()))
        return std::pair{GetCharAt(mPhysicalLines[size_t(line)], x), line};
    const int last = int(mPhysicalLines.size()) - 1;
    return std::pair{int(mPhysicalLines.back().size()), last};
}

std::wstring TextWidget::GetSelection()
{
    const bool reversed = IsSelectionReversed();
    // Both bounds are clamped to the existing display lines, so an empty pane yields an empty
    // string. Wrapped lines are joined by a line break as well, because the selection counts
    // display lines.
    const int first = std::max(0, reversed ? mHiliteEndLine : mHiliteStartLine);
    const int last = std::min(int(mPhysicalLines.size()) - 1, reversed ? mHiliteStartLine : mHiliteEndLine);
    std::wstring selection;
    for (int line = first; line <= last; ++line) {
        const auto [from, to] = GetSelectedRange(line);
        if (line != first)
            selection += L"\r\n";
        if (to > from)
            selection +=
                StripColorCodes(mPhysicalLines[size_t(line)].substr(size_t(from), size_t(to - from)));
    }
    return selection;
}

void TextWidget::Draw(Graphics* g)
{
    if (mFont == nullptr)
        return;
    g->SetColor(kWhite);
    g->FillRect(0, 0, mWidth, mHeight);
    Graphics clipped(*g);
    clipped.ClipRect(kInset, kInset, mWidth - 2 * kInset, mHeight - 2 * kInset);
    clipped.SetColor(kBlack);
    clipped.SetFont(mFont);
    const int count = int(mPhysicalLines.size());
    const int first = std::max(0, Truncate(mPosition));
    // One line more than the page holds is drawn, to fill a partly visible row at the bottom; the
    // clip cuts off the excess.
    const int last = std::min(count - 1, first + Truncate(mPageSize) + 1);
    for (int i = first; i <= last; ++i) {
        const auto [start, end] = GetSelectedRange(i);
        const int y = mFont->GetAscent() + mFont->GetHeight() * (i - first) + kInset;
        DrawColorStringHilited(&clipped, mPhysicalLines[size_t(i)], kInset, y, start, end);
    }
}

void TextWidget::MouseDownByClickCount(int x, int y, int clickCode)
{
    Widget::MouseDownByClickCount(x, y, clickCode);
    if (const auto position = GetPositionAt(x - kInset, y - kInset)) {
        // Both ends start at the same point, which selects nothing until MouseDrag moves the end.
        // The inset is subtracted because positions are relative to the text origin.
        mHiliteStartChar = mHiliteEndChar = position->first;
        mHiliteStartLine = mHiliteEndLine = position->second;
    }
    MarkDirty();
}

void TextWidget::MouseDrag(int x, int y)
{
    if (const auto position = GetPositionAt(x - kInset, y - kInset)) {
        mHiliteEndChar = position->first;
        mHiliteEndLine = position->second;
    }
    MarkDirty();
}

void TextWidget::ScrollPosition(int id, double value)
{
    (void)id;
    // Draw reads this member even when a bar is attached, so the bar's value has to arrive here
    // for the text to move.
    mPosition = value;
    MarkDirty();
}

} // namespace Lume
