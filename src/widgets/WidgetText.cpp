// The drawing toolbox of Widget: colour table, text and number writers, layout.
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "widgets/Widget.h"

#include <algorithm>
#include <cstdlib>

namespace Lume {

namespace {

// GetColor hands out a reference to this, so it has to be an object that lives as long as the
// program.
const Color kBlack(0, 0, 0, 255);

// Restores the context's colour-code flag when the call ends.
class ColoredStrings {
public:
    // The graphics must not be null and must outlive the guard. The old value is put back rather
    // than false, so a caller that had turned the flag on keeps it.
    explicit ColoredStrings(Graphics* g) : mGraphics(g), mOld(g->mWriteColoredString)
    {
        g->mWriteColoredString = true;
    }
    ~ColoredStrings() { mGraphics->mWriteColoredString = mOld; }

private:
    Graphics* mGraphics;
    bool mOld;
};

} // namespace

void Widget::SetColors(const int (*colors)[4], int count)
{
    // Entries from an earlier, longer table disappear, and GetColor answers its fallback for them.
    mColors.clear();
    for (int i = 0; i < count; ++i)
        SetColor(i, Color(colors[i][0], colors[i][1], colors[i][2], colors[i][3]));
    // Needed for a count of 0, where no SetColor call marks the widget.
    MarkDirty();
}

void Widget::SetColors(const int (*colors)[3], int count)
{
    mColors.clear();
    for (int i = 0; i < count; ++i)
        SetColor(i, Color(colors[i][0], colors[i][1], colors[i][2], 255));
    MarkDirty();
}

void Widget::SetColor(int index, const Color& color)
{
    if (index < 0)
        return;
    // Gaps are filled with black: setting index 3 in an empty table creates four entries, and from
    // then on 0 to 2 answer black instead of the caller's fallback.
    if (size_t(index) >= mColors.size())
        mColors.resize(size_t(index) + 1, kBlack);
    mColors[size_t(index)] = color;
    MarkDirty();
}

Color Widget::GetColor(int index, const Color& fallback) const
{
    if (index >= 0 && size_t(index) < mColors.size())
        return mColors[size_t(index)];
    return fallback;
}

// The reference points into the table, so it is good only until the colours are next changed.
const Color& Widget::GetColor(int index) const
{
    if (index >= 0 && size_t(index) < mColors.size())
        return mColors[size_t(index)];
    return kBlack;
}

TRect<int> Widget::WriteCenteredLine(Graphics* g, int y, const std::wstring& text)
{
    Font* font = g->GetFont();
    const int width = font ? font->StringWidth(text) : 0;
    // A 50 pixel text in a 200 pixel widget starts at 75. Text wider than the widget gets a
    // negative x and sticks out on both sides.
    const int x = (mWidth - width) / 2;
    g->DrawString(text, x, y);
    // The y passed in is the baseline, so the rectangle starts one ascent above it.
    return font ? TRect<int>(x, y - font->GetAscent(), width, font->GetHeight()) : TRect<int>(x, y, 0, 0);
}

TRect<int> Widget::WriteCenteredLine(Graphics* g, int y, const std::wstring& text, const Color& textColor,
                                     const Color& shadowColor, const TPoint<int>& shadowOffset)
{
    Font* font = g->GetFont();
    const int width = font ? font->StringWidth(text) : 0;
    const int x = (mWidth - width) / 2;
    // The shadow goes first so that the text covers it. The graphics is left with the text colour
    // set.
    g->SetColor(shadowColor);
    g->DrawString(text, x + shadowOffset.mX, y + shadowOffset.mY);
    g->SetColor(textColor);
    g->DrawString(text, x, y);
    const int ascent = font ? font->GetAscent() : 0;
    const int height = font ? font->GetHeight() : 0;
    // The rectangle encloses both the text and its shadow. An offset of (-2, 3) moves the left
    // edge by -2 and widens it by 2, while the top stays and the height grows by 3.
    return TRect<int>(x + std::min(shadowOffset.mX, 0), y + std::min(shadowOffset.mY, 0) - ascent,
                      width + std::abs(shadowOffset.mX), height + std::abs(shadowOffset.mY));
}

int Widget::WidgetWriteString(Graphics* g, const std::wstring& text, int x, int y, int width, int justification,
                              bool draw, int offset, int length)
{
    ColoredStrings colored(g);
    return g->WriteString(text, x, y, width, justification, draw, offset, length, -1);
}

int Widget::WriteWordWrapped(Graphics* g, const TRect<int>& rect, const std::wstring& text, int lineSpacing,
                             int justification)
{
    ColoredStrings colored(g);
    return g->WriteWordWrapped(TRect<float>(float(rect.mX), float(rect.mY), float(rect.mWidth), float(rect.mHeight)),
                               text, lineSpacing, justification);
}

int Widget::WidgetWrappedHeight(Graphics* g, int width, const std::wstring& text, int lineSpacing)
{
    return g->GetWordWrappedHeight(width, text, lineSpacing);
}

int Widget::GetNumDigits(int value)
{
    int digits = 1;
    // The limit is a long long because ten-digit values push it to 10,000,000,000, beyond an int.
    // For 305 it passes 10 and 100 and stops at 1000, giving 3. Values below 10, negative ones
    // included, give 1.
    for (long long limit = 10; value >= limit; limit *= 10)
        ++digits;
    return digits;
}

void Widget::WriteNumberFromStrip(Graphics* g, int number, int x, int y, Image* strip, int spacing)
{
    if (strip == nullptr)
        return;
    // The strip holds the digits 0 to 9 side by side in cells of equal width.
    const int digitWidth = strip->mWidth / 10;
    const int digits = GetNumDigits(number);
    long long divisor = 1;
    for (int i = 0; i < digits; ++i)
        divisor *= 10;
    int offset = 0;
    for (int i = 0; i < digits; ++i) {
        divisor /= 10;
        // For 305 the divisor starts at 1000 and drops to 100, 10 and 1 in turn, which picks out
        // 3, 0 and 5.
        const int digit = int((number / divisor) % 10);
        std::unique_ptr<Graphics> cell = g->Create();
        cell->ClipRect(x + offset, y, digitWidth, strip->mHeight);
        // The whole strip is drawn shifted left so that the wanted digit falls into the clipped
        // cell: with cells 12 wide, digit 3 shifts it by 36.
        cell->DrawImage(strip, x + offset - digitWidth * digit, y);
        offset += digitWidth + spacing;
    }
}

void Widget::Layout(int flags, Widget* reference, int left, int top, int width, int height)
{
    if (reference == nullptr)
        return;
    // Positions are relative to the parent, so the parent itself counts as lying at 0, 0, while
    // any other reference is taken at its own place and is expected to share this widget's parent.
    const bool parent = static_cast<WidgetContainer*>(reference) == mParent;
    const int ox = parent ? 0 : int(reference->mX);
    const int oy = parent ? 0 : int(reference->mY);
    const int rw = reference->mWidth;
    const int rh = reference->mHeight;
    const int rr = ox + rw;
    const int rb = oy + rh;
    int nx = int(mX);
    int ny = int(mY);
    int nw = mWidth;
    int nh = mHeight;
    // Bits are handled in ascending order, and later cases use what earlier ones set: sizes come
    // first, then positions, then sizes stretched from those positions, then centring. With bits 6
    // and 20, width 100, left 0 and a parent 400 wide, nw becomes 100 and then nx becomes (400 -
    // 100) / 2 = 150.
    for (int bit = 0; bit < 22; ++bit) {
        if ((flags & (1 << bit)) == 0)
            continue;
        switch (bit) {
        case 0: nw = rw + width; break;
        case 1: nh = rh + height; break;
        case 4: nx = left; break;
        case 5: ny = top; break;
        case 6: nw = width; break;
        case 7: nh = height; break;
        case 8: ny = oy - nh + top; break;
        case 9: ny = rb + top; break;
        case 10: nx = rr + left; break;
        case 11: nx = ox - nw + left; break;
        case 12: nx = ox + left; break;
        case 13: nx = rr - nw + left; break;
        case 14: ny = oy + top; break;
        case 15: ny = rb - nh + top; break;
        // Stretches to the reference's right edge from the x found so far. For a reference at 50,
        // 200 wide, bits 12 and 16 with left 10 and width -10 give nx 60 and nw 250 - 60 - 10 =
        // 180, a margin of 10 on each side.
        case 16: nw = rr - nx + width; break;
        case 17: nw = ox - nx + width; break;
        case 18: nh = oy - ny + height; break;
        case 19: nh = rb - ny + height; break;
        case 20: nx = ox + (rw - nw) / 2 + left; break;
        case 21: ny = oy + (rh - nh) / 2 + top; break;
        default: break;
        }
    }
    // Applied once with the final values, so no half-finished layout is ever set. A coordinate
    // that no flag touched still loses its fraction.
    Resize(float(nx), float(ny), nw, nh);
}

} // namespace Lume
