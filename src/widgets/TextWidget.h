// A read-only, scrolled log pane: lines are appended, word-wrapped to the
// width, coloured by inline colour codes and trimmed to a maximum count; the
// attached scroll bar sticks to the bottom while lines arrive, and the mouse
// selects a span that can be taken out as plain text.
#pragma once

#include "graphics/Color.h"
#include "widgets/ScrollListener.h"
#include "widgets/Widget.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Lume {

class Font;
class ScrollbarWidget;

class TextWidget : public Widget, public ScrollListener {
public:
    // Starts a colour code; the next three characters are red, green and blue.
    static constexpr wchar_t kColorCode = 0x100;

    TextWidget() = default;
    ~TextWidget() override;

    // The code that sets the colour, four characters.
    static std::wstring ColorCode(const Color& color);
    // The text without its colour codes.
    static std::wstring StripColorCodes(const std::wstring& text);

    virtual std::vector<std::wstring> GetLines();
    // The display lines follow at the next Resize.
    virtual void SetLines(const std::vector<std::wstring>& lines);
    virtual void Clear();
    // Colour codes are skipped; with colours on, the text starts black and each
    // code sets the graphics colour.
    virtual void DrawColorString(Graphics* g, const std::wstring& text, int x, int y, bool useColors);
    // The characters from start to end drawn white on dark blue.
    virtual void DrawColorStringHilited(Graphics* g, const std::wstring& text, int x, int y, int start,
                                        int end);
    // The character boundary nearest to x.
    virtual int GetCharAt(const std::wstring& text, int x);
    virtual int GetColorStringWidth(const std::wstring& text);
    using Widget::Resize;
    // Rewraps every line, keeping the same logical line at the top.
    virtual void Resize(int x, int y, int width, int height);
    // Black when the text has no colour code.
    virtual Color GetLastColor(const std::wstring& text);
    // Word-wraps the text into display lines belonging to the logical line.
    virtual void AddToDisplayLines(int logicalIndex, const std::wstring& text);
    virtual void AddLine(const std::wstring& text);
    virtual bool IsSelectionReversed();
    // The selected characters of the display line, smaller first.
    virtual std::pair<int, int> GetSelectedRange(int line);
    // (character, display line) at the point, relative to the text origin;
    // nothing while there are no display lines.
    virtual std::optional<std::pair<int, int>> GetPositionAt(int x, int y);
    // Without colour codes, lines joined by "\r\n".
    virtual std::wstring GetSelection();

    void Draw(Graphics* g) override;
    // Tab does not take the focus away.
    void KeyDown(int key) override { (void)key; }
    void MouseDownByClickCount(int x, int y, int clickCode) override;
    void MouseDrag(int x, int y) override;
    void ScrollPosition(int id, double value) override;

    Font* mFont = nullptr;
    ScrollbarWidget* mScrollbar = nullptr;
    std::vector<std::wstring> mLogicalLines;
    std::vector<std::wstring> mPhysicalLines;
    std::vector<int> mLineMap;
    double mPosition = 0.0;
    double mPageSize = 0.0;
    bool mStickToBottom = true;
    int mHiliteStartChar = 0;
    int mHiliteStartLine = 0;
    int mHiliteEndChar = 0;
    int mHiliteEndLine = 0;
    int mMaxLines = 2048;

private:
    int FontHeight();
    // The bar's value, or the position without a bar.
    double ScrollValue();
};

} // namespace Lume
