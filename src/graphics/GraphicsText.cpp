// Text drawing of the drawing context: plain strings, colour-coded strings and
// word-wrapped paragraphs, all measured and drawn through the current font.
#include "graphics/Font.h"
#include "graphics/Graphics.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

namespace Lume {

namespace {

// A colour code is a caret, six characters and a caret.
constexpr int kColorCodeLength = 8;

// Any character that isn't a hex digit counts as 0, so a malformed code still yields a colour.
int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    return 0;
}

// The RGB of the code starting at the caret at `start`; "^oldclr^" names the old
// colour and any other word gives black.
uint32_t ReadColorCode(const std::wstring& text, size_t start, uint32_t oldColor)
{
    // The first letter alone decides: 'o' is no hex digit, so this test can't catch a hex code.
    // The mask drops the old colour's alpha.
    if (text[start + 1] == L'o')
        return text.compare(start + 1, 6, L"oldclr") == 0 ? oldColor & 0xFFFFFF : 0;
    uint32_t rgb = 0;
    for (size_t i = start + 1; i < start + 7; ++i)
        rgb = (rgb << 4) | uint32_t(HexDigit(text[i]));
    return rgb;
}

} // namespace

void Graphics::DrawString(const std::wstring& text, int x, int y)
{
    if (mFont)
        mFont->DrawString(this, x, y, text, mColor, FloatRectToIntRect(mClipRect));
}

int Graphics::StringWidth(const std::wstring& text)
{
    return mFont ? mFont->StringWidth(text) : 0;
}

int Graphics::WriteString(const std::wstring& text, int x, int y, int oldColor)
{
    return WriteString(text, x, y, -1, -1, true, 0, -1, oldColor);
}

// Returns the width of the chosen characters, drawn or not; a negative length runs to the end of
// the text. Codes change mColor while drawing and it isn't restored here, so a colour carries over
// into the next call.
int Graphics::WriteString(const std::wstring& text, int x, int y, int width, int justification, bool draw,
                          int offset, int length, int oldColor)
{
    if (!mFont)
        return 0;
    // Settled before any code changes mColor, so "^oldclr^" goes back to the colour in force on
    // entry.
    if (oldColor == -1)
        oldColor = int(mColor.ToARGB());
    // Justification 0 centres and 1 right-aligns; anything else starts at x. The inner call only
    // measures: with width 200 and text 80 wide, x moves right by 60 or 120. Text wider than width
    // moves x left.
    if (draw && (justification == 0 || justification == 1)) {
        const int measured = WriteString(text, x, y, width, -1, false, offset, length, oldColor);
        x += justification == 0 ? (width - measured) / 2 : width - measured;
    }

    const int textLength = int(text.size());
    const int start = std::clamp(offset, 0, textLength);
    // Summed in 64 bits because offset plus a large length could overflow an int. In a text of 10
    // characters, offset 7 and length 5 ask for 12, so end becomes 10.
    const int64_t wantedEnd = int64_t(offset) + length;
    const int end = length < 0 || wantedEnd > textLength ? textLength : std::max(start, int(wantedEnd));

    // The segment borrows this thread's buffer and gives it back at the end, so
    // that lines drawn every frame do not allocate; a call made while another
    // holds the buffer finds it empty and grows a string of its own.
    thread_local std::wstring spareSegment;
    std::wstring segment = std::move(spareSegment);
    // The buffer comes back with the last segment still in it, so it has to be emptied before use.
    segment.clear();
    int runningOffset = 0;
    const auto flushSegment = [&] {
        if (draw && !segment.empty())
            DrawString(segment, x + runningOffset, y);
    };
    for (int i = start; i < end;) {
        const wchar_t c = text[size_t(i)];
        if (c != L'^' || !mWriteColoredString) {
            segment += c;
            ++i;
            continue;
        }
        if (i + 1 < end && text[size_t(i) + 1] == L'^') {
            segment += L'^';
            i += 2;
            continue;
        }
        // An incomplete code ends the text.
        if (i > end - kColorCodeLength)
            break;
        const uint32_t rgb = ReadColorCode(text, size_t(i), uint32_t(oldColor));
        if (draw) {
            // The segment so far belongs to the old colour and must be drawn before mColor
            // changes. The code sets only the RGB; the alpha stays.
            flushSegment();
            mColor = Color(rgb, mColor.mAlpha);
        }
        runningOffset += mFont->StringWidth(segment);
        segment.clear();
        i += kColorCodeLength;
    }
    flushSegment();
    const int total = runningOffset + mFont->StringWidth(segment);
    spareSegment = std::move(segment);
    return total;
}

// budget is an index from the start of the text, not a count from offset. With budget 10, offset 8
// and length 5 are cut to 2 characters; at offset 10 nothing is left and -1 tells the caller to
// stop.
int Graphics::WriteStringClamped(const std::wstring& text, int x, int y, int width, int justification,
                                 bool draw, int offset, int length, int oldColor, int budget)
{
    if (int64_t(offset) + length > budget) {
        length = budget - offset;
        if (length <= 0)
            return -1;
    }
    return WriteString(text, x, y, width, justification, draw, offset, length, oldColor);
}

// Adds up character widths and, when a line grows past rect.mWidth, draws it up to the last space
// and resumes after it. Returns the height from rect.mY to the descent of the last line;
// rect.mHeight sets no limit.
int Graphics::WriteWordWrapped(const TRect<float>& rect, const std::wstring& text, int lineSpacing,
                               int justification, int* maxWidth, int budget, int* lastWidth)
{
    if (!mFont)
        return 0;
    const Color savedColor = mColor;
    // Opaque colours lose their alpha byte so that white can't read as the -1 of "current colour".
    uint32_t packed = mColor.ToARGB();
    if ((packed >> 24) == 0xFF)
        packed &= 0x00FFFFFF;
    const int oldColor = int(packed);

    const int length = int(text.size());
    if (budget < 0)
        budget = length;
    if (lineSpacing == -1)
        lineSpacing = mFont->GetLineSpacing();

    int baseline = mFont->GetAscent() - mFont->GetAscentPadding();
    int lineStart = 0;
    int runningWidth = 0;
    int indent = 0;
    int lastSpace = -1;
    int maxSoFar = 0;
    wchar_t previous = 0;
    wchar_t lastRead = 0;
    // Continues a line begun by an earlier call: the first line starts *lastWidth pixels in and
    // has that much less room.
    if (lastWidth)
        indent = runningWidth = *lastWidth;

    const auto drawLine = [&](int start, int count) {
        return WriteStringClamped(text, int(float(indent) + rect.mX), int(rect.mY + float(baseline)),
                                  int(rect.mWidth), justification, true, start, count, oldColor, budget);
    };

    int i = 0;
    while (i < length) {
        const wchar_t c = text[size_t(i)];
        lastRead = c;
        // A colour code is skipped whole and adds no width; a doubled caret counts as one.
        if (c == L'^' && mWriteColoredString && i + 1 < length) {
            if (text[size_t(i) + 1] != L'^') {
                i += kColorCodeLength;
                continue;
            }
            ++i;
        } else if (c == L' ') {
            lastSpace = i;
        } else if (c == L'\n') {
            // Pushing the width past the rectangle forces a break right here.
            lastSpace = i;
            runningWidth = int(rect.mWidth + 1);
        }

        runningWidth += mFont->CharWidthKern(c, previous);
        previous = c;
        if (float(runningWidth) <= rect.mWidth) {
            ++i;
            continue;
        }

        int lineWidth = 0;
        if (lastSpace >= 0) {
            // Rows outside the clip aren't drawn but still advance the baseline. With clip top 0,
            // height 100 and spacing 20, baselines 0 to 119 are drawn, as glyphs based below the
            // edge can reach up into view.
            const int rowY = int(rect.mY + float(baseline) + mTransY);
            const bool visible = mClipRect.mY <= float(rowY) &&
                                 float(rowY) < mClipRect.mY + mClipRect.mHeight + float(lineSpacing);
            if (visible && drawLine(lineStart, lastSpace - lineStart) < 0)
                break;
            lineWidth = indent + runningWidth;
            i = lastSpace + 1;
            // Spaces after a wrap are swallowed, while those after a newline stay as the next
            // line's indent.
            if (text[size_t(lastSpace)] != L'\n')
                while (i < length && text[size_t(i)] == L' ')
                    ++i;
        } else {
            // With no space to break at, the word is split before character i. A line takes at
            // least one character, or a very narrow rectangle would loop forever.
            if (i == lineStart)
                ++i;
            lineWidth = drawLine(lineStart, i - lineStart);
            if (lineWidth < 0)
                break;
            if (maxWidth)
                *maxWidth = std::max(*maxWidth, lineWidth);
            if (lastWidth)
                *lastWidth = lineWidth;
        }
        maxSoFar = std::max(maxSoFar, lineWidth);
        baseline += lineSpacing;
        lineStart = i;
        lastSpace = -1;
        runningWidth = 0;
        previous = 0;
        indent = 0;
    }

    int finalOffset = baseline;
    // The rest of the text, which never overflowed. If the budget has run out, drawLine gives -1
    // and the row isn't counted in the height.
    if (lineStart < length) {
        const int width = drawLine(lineStart, length - lineStart);
        if (width >= 0) {
            maxSoFar = std::max(maxSoFar, width);
            if (lastWidth)
                *lastWidth = width;
            finalOffset = baseline + lineSpacing;
        }
    } else if (lastRead == L'\n') {
        finalOffset = baseline + lineSpacing;
        if (lastWidth)
            *lastWidth = 0;
    }

    mColor = savedColor;
    if (maxWidth)
        *maxWidth = maxSoFar;
    // With ascent 12, padding 2, descent 4 and spacing 16, two lines leave finalOffset at 42 and
    // give 30: the second baseline at 26 plus the descent.
    return mFont->GetDescent() + finalOffset - lineSpacing;
}

int Graphics::WriteWordWrappedAt(const std::wstring& text, int x, int y, int width, int lineSpacing,
                                 int justification, int* maxWidth)
{
    if (!mFont)
        return 0;
    // Puts the first baseline at y by cancelling the ascent that WriteWordWrapped adds.
    const float top = float(y - mFont->GetAscent() + mFont->GetAscentPadding());
    return WriteWordWrapped(TRect<float>(float(x), top, float(width), 0.0f), text, lineSpacing, justification,
                            maxWidth, -1, nullptr);
}

int Graphics::GetWordWrappedHeight(int width, const std::wstring& text, int lineSpacing, int* maxWidth)
{
    return Lume::GetWordWrappedHeight(mFont, width, text, lineSpacing, maxWidth);
}

int GetWordWrappedHeight(Font* font, int width, const std::wstring& text, int lineSpacing, int* maxWidth)
{
    if (!font)
        return 0;
    // On no destination: the lines go to the placeholder and only the measurement counts.
    Graphics measuring(nullptr);
    measuring.SetFont(font);
    return measuring.WriteWordWrapped(TRect<float>(0.0f, 0.0f, float(width), 0.0f), text, lineSpacing, -1,
                                      maxWidth, -1, nullptr);
}

} // namespace Lume
