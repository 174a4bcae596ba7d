// fontsheet: makes the sample bitmap font from a system font.
//
//   fontsheet <output folder> [<face> [<point size>]]
//
// Draws printable ASCII, the Latin-1 letters and the Polish letters with the
// system font (default "DejaVu Sans" at 16 points) side by side into one strip,
// <output folder>/Fonts/Sample.png, and writes the font descriptor that maps
// them, <output folder>/Fonts/Sample.txt (UTF-16, because the Polish letters lie
// above U+00FF): a main layer, a black shadow layer one pixel down and right,
// drawn under it, and an orange glow layer that replaces the shadow when the
// font has the tag "glow". Any failure prints why and exits with 1.

#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/PngWriter.h"
#include "widgets/SysFont.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Lume;

namespace {

std::wstring SheetCharacters()
{
    std::wstring chars;
    for (wchar_t c = 0x20; c <= 0x7E; ++c)
        chars += c;
    for (wchar_t c = 0xC0; c <= 0xFF; ++c) {
        if (c != 0xD7 && c != 0xF7) // the multiplication and division signs are no letters
            chars += c;
    }
    for (const wchar_t c : std::wstring(L"\u0104\u0105\u0106\u0107\u0118\u0119\u0141\u0142\u0143\u0144"
                                        L"\u015A\u015B\u0179\u017A\u017B\u017C")) {
        chars += c;
    }
    return chars;
}

// The character as a one-character text of the descriptor language.
std::wstring QuotedChar(wchar_t c)
{
    if (c == L'"')
        return L"'\"'";
    if (c == L'\\')
        return L"\"\\\\\"";
    return std::wstring(L"\"") + c + L"\"";
}

void WriteUtf16(const fs::path& path, const std::wstring& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot create " + path.string());
    out.put(char(0xFF));
    out.put(char(0xFE));
    for (const wchar_t c : text) {
        if (c > 0xFFFF)
            throw std::runtime_error("a character above U+FFFF cannot be written");
        out.put(char(c & 0xFF));
        out.put(char((c >> 8) & 0xFF));
    }
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
}

void MakeSheet(const fs::path& outputDir, const std::string& face, int pointSize)
{
    SysFont font(nullptr, face, pointSize, 0, false, false, false);
    if (font.FamilyName() != face)
        throw std::runtime_error("the system font \"" + face + "\" was not found (got \"" + font.FamilyName() +
                                 "\"); install fonts-dejavu-core");
    const std::wstring chars = SheetCharacters();
    const int height = font.GetHeight();
    const int ascent = font.GetAscent();
    std::vector<int> widths;
    int total = 0;
    for (const wchar_t c : chars) {
        const int width = font.CharWidth(c);
        if (width <= 0 && c != L' ')
            throw std::runtime_error("the system font has no glyph for U+" + std::to_string(int(c)));
        widths.push_back(width);
        total += width;
    }
    if (height <= 0 || total <= 0)
        throw std::runtime_error("the system font measures nothing");

    MemoryImage strip(nullptr);
    strip.Create(total, height);
    std::fill_n(strip.GetBits(), size_t(total) * size_t(height), 0u);
    strip.BitsChanged();
    Graphics graphics(&strip);
    int x = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        font.DrawString(&graphics, x, ascent, std::wstring(1, chars[i]), Color(255, 255, 255, 255),
                        TRect<int>(x, 0, widths[i], height));
        x += widths[i];
    }

    const fs::path fontsDir = outputDir / "Fonts";
    fs::create_directories(fontsDir);
    Platform::WritePng((fontsDir / "Sample.png").string(), strip.GetBits(), total, height, Platform::PngAlpha::Keep);

    std::wstring charList;
    std::wstring widthList;
    for (size_t i = 0; i < chars.size(); ++i) {
        const std::wstring separator = i == 0 ? L"" : (i % 16 == 0 ? L"\n  " : L" ");
        charList += separator + QuotedChar(chars[i]);
        widthList += separator + std::to_wstring(widths[i]);
    }
    const std::wstring size = std::to_wstring(pointSize);
    std::wstring text;
    text += L"# The sample font: " + std::wstring(face.begin(), face.end()) + L" at " + size +
            L" points, made by tools/fontsheet.\n";
    text += L"SetDefaultPointSize " + size + L";\n";
    text += L"Define Chars (\n  " + charList + L");\n";
    text += L"CreateHorzSpanRectList Rects (0 0 0 " + std::to_wstring(height) + L") (\n  " + widthList + L");\n";
    text += L"CreateLayer Main;\n";
    text += L"LayerSetImage Main 'Sample.png';\n";
    text += L"LayerSetImageMap Main Chars Rects;\n";
    text += L"LayerSetCharWidths Main Chars (\n  " + widthList + L");\n";
    text += L"LayerSetAscent Main " + std::to_wstring(ascent) + L";\n";
    text += L"LayerSetPointSize Main " + size + L";\n";
    text += L"# The system font does not kern; these pairs are set by hand.\n";
    text += L"LayerSetKerningPairs Main ('AV' 'VA' 'AT' 'TA' 'AY' 'YA' 'To' 'Te' 'Yo' 'LT') "
            L"(-2 -2 -1 -1 -1 -1 -2 -2 -2 -2);\n";
    text += L"# The shadow: the same glyphs in black, one pixel down and right, under the main layer.\n";
    text += L"CreateLayerFrom Shadow Main;\n";
    text += L"LayerSetColorMult Shadow (0 0 0 1);\n";
    text += L"LayerSetOffset Shadow (1 1);\n";
    text += L"LayerSetBaseOrder Shadow -1;\n";
    text += L"# With the tag \"glow\" an orange copy up and left takes the shadow's place.\n";
    text += L"LayerExcludeTags Shadow ('glow');\n";
    text += L"CreateLayerFrom Glow Main;\n";
    text += L"LayerRequireTags Glow ('glow');\n";
    text += L"LayerSetColorMult Glow (1 0.6 0.1 1);\n";
    text += L"LayerSetOffset Glow (-1 -1);\n";
    text += L"LayerSetBaseOrder Glow -1;\n";
    WriteUtf16(fontsDir / "Sample.txt", text);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: fontsheet <output folder> [<face> [<point size>]]\n");
        return 1;
    }
    try {
        const std::string face = argc > 2 ? argv[2] : "DejaVu Sans";
        const int pointSize = argc > 3 ? std::stoi(argv[3]) : 16;
        if (pointSize < 4 || pointSize > 200)
            throw std::runtime_error("the point size must lie between 4 and 200");
        MakeSheet(argv[1], face, pointSize);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fontsheet: %s\n", error.what());
        return 1;
    }
    return 0;
}
