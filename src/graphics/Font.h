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
    // Copies the metrics; the name stays with the original.
    Font(const Font& other);
    Font& operator=(const Font& other);
    virtual ~Font();

    virtual int GetAscent();
    // Empty space above the glyphs inside the ascent; word-wrapped text puts
    // its first baseline this far below the ascent line's top.
    virtual int GetAscentPadding();
    // Height minus ascent.
    virtual int GetDescent();
    virtual int GetHeight();
    virtual int GetLineSpacingOffset();
    // Height plus the line-spacing offset: the default distance between baselines.
    virtual int GetLineSpacing();
    // 0 for the empty string (and for this base).
    virtual int StringWidth(const std::wstring& text);
    // The width of the one-character string.
    virtual int CharWidth(wchar_t character);
    // The width the character adds after the previous one; without kerning
    // (this base) the previous character is ignored.
    virtual int CharWidthKern(wchar_t character, wchar_t previous);
    // Baseline at y, left end at x, both moved by the context's translation;
    // limited to the clip rectangle, in destination coordinates. The base draws nothing.
    virtual void DrawString(Graphics* graphics, int x, int y, const std::wstring& text, const Color& color,
                            const TRect<int>& clipRect);
    // A new font of the same kind and metrics, owned by the caller.
    virtual Font* Duplicate() = 0;

    int mAscent = 0;
    int mAscentPadding = 0;
    int mHeight = 0;
    int mLineSpacingOffset = 0;
    // The path of the resource this font was loaded from; the font never reads it.
    std::string mName;
};

} // namespace Lume
