/*
 * Finds a font file through fontconfig, opens it with FreeType and serves its metrics, advances
 * and grey glyph images. One mutex guards the shared library handle and covers opening and closing
 * faces. The glyph methods take no lock and work in the face's single glyph slot, so calls on the
 * same face must not overlap. Each of them maps the code point to a glyph index first, where 0
 * means that the font lacks the character.
 */
#include "platform/TextRasterizer.h"

#include "platform/Log.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>

namespace Lume::Platform {
namespace {

std::mutex gFaceMutex;
FT_Library gLibrary = nullptr;

// Under gFaceMutex. The library lives until the process ends; fontconfig's
// caches are handed back at exit (no pattern outlives a match).
FT_Library Library()
{
    if (gLibrary == nullptr) {
        if (FT_Init_FreeType(&gLibrary) != 0) {
            gLibrary = nullptr;
            return nullptr;
        }
        if (!FcInit())
            return nullptr;
        std::atexit([] { FcFini(); });
    }
    return gLibrary;
}

// The file and index fontconfig picks for the pattern, and whether its family
// is the one asked for. Under gFaceMutex.
bool Match(const std::string& family, bool bold, bool italic, std::string& file, int& index, bool& sameFamily)
{
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Both substitutions must precede the match: they apply the user's configuration and fill in
    // the properties left open.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return false;
    FcChar8* path = nullptr;
    FcChar8* matchedFamily = nullptr;
    // Fontconfig tends to answer with some font even when the family is not installed, so a match
    // alone proves little and the family name is compared too, ignoring case.
    bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
    if (found) {
        // The strings belong to the match pattern, so the path is copied before the pattern is
        // destroyed.
        file = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch)
            index = 0;
        sameFamily = FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch &&
                     strcasecmp(reinterpret_cast<const char*>(matchedFamily), family.c_str()) == 0;
    }
    FcPatternDestroy(match);
    return found;
}

} // namespace

// Holds the FreeType handle, which the TextFace destructor releases.
struct TextFace::Impl {
    FT_Face face = nullptr;
};

TextFace::TextFace(std::unique_ptr<Impl> impl) : mImpl(std::move(impl)) {}

TextFace::~TextFace()
{
    // Closing a face changes the library's own list of faces, hence the same lock as in Open.
    std::lock_guard<std::mutex> lock(gFaceMutex);
    FT_Done_Face(mImpl->face);
}

std::unique_ptr<TextFace> TextFace::Open(const std::string& family, int pixelSize, bool bold, bool italic)
{
    std::lock_guard<std::mutex> lock(gFaceMutex);
    FT_Library library = Library();
    std::string file;
    int index = 0;
    bool sameFamily = false;
    bool matched = library != nullptr && Match(family, bold, italic, file, index, sameFamily);
    // A substitute of fontconfig's choosing is replaced by a second match for DejaVu Sans. That
    // result is taken whatever its family, so text still gets a face when neither font is
    // installed.
    if (matched && !sameFamily) {
        bool unused = false;
        matched = Match("DejaVu Sans", bold, italic, file, index, unused);
    }
    FT_Face face = nullptr;
    // Width 0 means the same as the height. Sizes below 1 are raised to 1, since a negative number
    // would turn into a huge unsigned one.
    if (!matched || FT_New_Face(library, file.c_str(), index, &face) != 0 ||
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize > 0 ? pixelSize : 1)) != 0) {
        // The face is set here when opening worked but sizing failed, and it must then be
        // released.
        if (face != nullptr)
            FT_Done_Face(face);
        LogLine("Cannot open the font face \"" + family + "\"" + (bold ? " bold" : "") + (italic ? " italic" : "") +
                (file.empty() ? std::string() : " (" + file + ")"));
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->face = face;
    std::unique_ptr<TextFace> result(new TextFace(std::move(impl)));
    result->mMetrics.unitsPerEm = face->units_per_EM;
    result->mMetrics.ascender = face->ascender;
    result->mMetrics.descender = face->descender;
    result->mMetrics.underlinePosition = face->underline_position;
    result->mMetrics.underlineThickness = face->underline_thickness;
    // These names come from the face really opened, so after a fallback the family differs from
    // the one requested. FreeType may give null for either.
    result->mFamily = face->family_name != nullptr ? face->family_name : "";
    result->mStyle = face->style_name != nullptr ? face->style_name : "";
    result->mPixelSize = pixelSize;
    return result;
}

bool TextFace::HasGlyph(char32_t codePoint)
{
    return FT_Get_Char_Index(mImpl->face, FT_ULong(codePoint)) != 0;
}

int TextFace::AdvanceUnits(char32_t codePoint)
{
    const FT_UInt glyph = FT_Get_Char_Index(mImpl->face, FT_ULong(codePoint));
    // Without scaling the advance stays in font units, independent of the pixel size. With 2048
    // units per em, an advance of 1024 at 16 pixels is 1024 * 16 / 2048 = 8 pixels.
    if (glyph == 0 || FT_Load_Glyph(mImpl->face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
        return 0;
    return int(mImpl->face->glyph->metrics.horiAdvance);
}

// Draws one character as 8-bit coverage. A missing glyph, a failed load or another pixel format
// gives the default, empty coverage.
GlyphCoverage TextFace::Render(char32_t codePoint)
{
    GlyphCoverage coverage;
    const FT_UInt glyph = FT_Get_Char_Index(mImpl->face, FT_ULong(codePoint));
    if (glyph == 0 || FT_Load_Glyph(mImpl->face, glyph, FT_LOAD_DEFAULT) != 0 ||
        FT_Render_Glyph(mImpl->face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return coverage;
    const FT_GlyphSlot slot = mImpl->face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        return coverage;
    // Left runs from the pen position to the image's left edge, and top from the baseline up to
    // its first row.
    coverage.left = slot->bitmap_left;
    coverage.top = slot->bitmap_top;
    coverage.width = int(bitmap.width);
    coverage.height = int(bitmap.rows);
    coverage.pixels.resize(size_t(coverage.width) * size_t(coverage.height));
    // FreeType's rows may be padded, so they are copied one by one into tightly packed ones. With
    // width 5 and pitch 8, row 2 moves from offset 16 to offset 10. A blank glyph such as a space
    // has no rows and copies nothing.
    for (int row = 0; row < coverage.height; ++row)
        std::memcpy(coverage.pixels.data() + size_t(row) * size_t(coverage.width),
                    bitmap.buffer + std::ptrdiff_t(row) * bitmap.pitch, size_t(coverage.width));
    return coverage;
}

} // namespace Lume::Platform
