// A font of the system's font configuration, measured from the font file and
// drawn as anti-aliased coverage. Measuring and drawing belong to the main thread.
#pragma once

#include "graphics/Font.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace Lume {

namespace Platform {
class TextFace;
struct GlyphCoverage;
} // namespace Platform

class DDImage;
class WidgetHost;

class ImageFont;

class SysFont : public Font {
public:
    // Uses the process-wide host and 96 dots per inch.
    SysFont(const std::string& face, int pointSize, bool bold = false, bool italic = false, bool underline = false);
    // The character set changes nothing here; 96 dots per inch as well.
    SysFont(WidgetHost* host, const std::string& face, int pointSize, int charSet, bool bold, bool italic,
            bool underline);
    ~SysFont() override;

    // Sum of the characters' advances, without kerning; a character without a glyph adds 0.
    int StringWidth(const std::wstring& text) override;
    void DrawString(Graphics* graphics, int x, int y, const std::wstring& text, const Color& color,
                    const TRect<int>& clipRect) override;
    // The same face, size, ascent and height; no name, shadow or simulated bold.
    Font* Duplicate() override;

    // A bitmap font of the 256 byte characters drawn in this font: one white
    // glyph cell per character, twice the width of "W" wide and twice the
    // font's height high, with this font's metrics. The new font owns its
    // image; null when this font has no face.
    ImageFont* MakeImageFont();

    // MulDiv(points, 96, 72), rounded.
    static int PixelSizeForPoints(int pointSize);

    // The matched face's family and style ("DejaVu Sans", "Bold"); empty when none opened.
    std::string FamilyName() const;
    std::string StyleName() const;

    WidgetHost* mHost = nullptr;
    // A black copy one pixel right and down, drawn first.
    bool mShadow = false;
    // Every pass drawn a second time one pixel further right.
    bool mSimulatedBold = false;

private:
    struct Glyph;

    void Open();
    // Ends the 3-D scene in progress when the image is the screen image of a 3-D display.
    static void FinishSceneBefore(DDImage* image);
    Glyph& GlyphFor(wchar_t character);
    // The text in one colour into a width x height ARGB buffer at the pen (x, baseline).
    void Composite(uint32_t* pixels, int width, int height, const std::wstring& text, int penX, int baseline,
                   const Color& color);

    std::string mFace;
    int mPixelSize = 0;
    bool mBold = false;
    bool mItalic = false;
    bool mUnderline = false;
    std::unique_ptr<Platform::TextFace> mTextFace;
    std::unordered_map<wchar_t, std::unique_ptr<Glyph>> mGlyphs;
};

} // namespace Lume
