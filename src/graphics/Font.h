// The text interface a drawing context measures and draws with; bitmap and
// system fonts implement it. All answers are in whole pixels.
#pragma once

#include "graphics/Color.h"
#include "graphics/Rect.h"

#include <string>

namespace Lume {

class Graphics;

class Font {
public:
    Font() = default;
    Font(const Font&) = default;
    Font& operator=(const Font&) = default;
    virtual ~Font();

    // The width the character adds after the previous one (0 at a line start);
    // without kerning that is the width of the character alone.
    virtual int CharWidthAfter(wchar_t character, wchar_t previous);
    // Baseline at y, left end at x, both moved by the context's translation;
    // limited to the clip rectangle, in destination coordinates.
    virtual void DrawString(Graphics* graphics, int x, int y, const std::wstring& text, const Color& color,
                            const TRect<int>& clipRect) = 0;
    virtual int GetAscent() = 0;
    // Word-wrapped text puts its first baseline this far below the ascent line's top.
    virtual int GetAscentReduction() = 0;
    virtual int GetDescent() = 0;
    virtual int GetHeight() = 0;
    // Height plus the line-spacing offset: the default distance between baselines.
    virtual int GetLineSpacing() = 0;
    // 0 for the empty string.
    virtual int StringWidth(const std::wstring& text) = 0;
};

} // namespace Lume
