// System font text: StringWidth and DrawString of a 30-character label in
// DejaVu Sans 10 pt (13 px) into a MemoryImage, beside a bare FreeType loop
// over the same characters on the same file: advances only, and load plus
// render of every glyph with no cache. Times are per call (one whole label).
#include "widgets/SysFont.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>

namespace {

using namespace Lume;

const std::wstring kLabel = L"Return to the harbour at night";
// The size of the literal includes its terminating zero, hence the - 1. The text is repeated here,
// so a change to the label has to be made in both places.
static_assert(sizeof(L"Return to the harbour at night") / sizeof(wchar_t) - 1 == 30);

// 10 * 96 / 72 is 13.33, cut to whole pixels.
constexpr int kPixelSize = 13; // 10 points at 96 dots per inch

// The file fontconfig gives for DejaVu Sans, as the font itself opens it.
std::string DejaVuPath()
{
    FcInit();
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans"));
    // fontconfig expects both substitutions to be applied to the pattern before FcFontMatch is
    // called.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string path;
    FcChar8* file = nullptr;
    // The string returned in file belongs to match, so it is copied into path before match is
    // destroyed. Without a match or a file entry, path stays empty and BareFace treats that as a
    // failure.
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<const char*>(file);
    if (match != nullptr)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return path;
}

// Owns a FreeType library and one face for the two bare loops. The constructor cannot report an
// error, so Face() returns null after a failure and callers must test it before loading glyphs.
class BareFace {
public:
    BareFace()
    {
        if (FT_Init_FreeType(&mLibrary) != 0)
            return;
        const std::string path = DejaVuPath();
        if (path.empty() || FT_New_Face(mLibrary, path.c_str(), 0, &mFace) != 0) {
            // Either half of the condition can bring us here. A null face tells both the callers
            // and the destructor that there is nothing to use or release.
            mFace = nullptr;
            return;
        }
        // A width of 0 means the same as the height, so the face is set to 13 x 13 pixels per em.
        FT_Set_Pixel_Sizes(mFace, 0, kPixelSize);
    }
    ~BareFace()
    {
        // The face goes first, because FT_Done_FreeType also releases the faces still open in the
        // library and the handle would then be stale.
        if (mFace != nullptr)
            FT_Done_Face(mFace);
        if (mLibrary != nullptr)
            FT_Done_FreeType(mLibrary);
    }
    FT_Face Face() const { return mFace; }

private:
    FT_Library mLibrary = nullptr;
    FT_Face mFace = nullptr;
};

void SysFontStringWidth(benchmark::State& state)
{
    // Made once outside the loop, so opening the font is not timed, and whatever it keeps between
    // calls is already there after the first one.
    SysFont font("DejaVu Sans", 10);
    for (auto _ : state)
        benchmark::DoNotOptimize(font.StringWidth(kLabel));
}
BENCHMARK(SysFontStringWidth)->Unit(benchmark::kMicrosecond);

void SysFontDrawString(benchmark::State& state)
{
    SysFont font("DejaVu Sans", 10);
    MemoryImage image(nullptr);
    image.Create(320, 32);
    Graphics g(&image);
    g.SetFont(&font);
    g.SetColor(Color(20, 20, 20));
    for (auto _ : state) {
        // Every pass draws at the same spot without clearing, so the text lands on its own earlier
        // pixels.
        g.DrawString(kLabel, 4, 22);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(SysFontDrawString)->Unit(benchmark::kMicrosecond);

void FreeTypeBareAdvances(benchmark::State& state)
{
    BareFace bare;
    if (bare.Face() == nullptr) {
        state.SkipWithError("DejaVu Sans not found");
        return;
    }
    for (auto _ : state) {
        long width = 0;
        // NO_SCALE leaves the advances in font units, so width is not a pixel width. It only gives
        // the loop a result that DoNotOptimize can keep alive. Characters that fail to load add
        // nothing.
        for (const wchar_t c : kLabel)
            if (FT_Load_Char(bare.Face(), FT_ULong(c), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0)
                width += bare.Face()->glyph->advance.x;
        benchmark::DoNotOptimize(width);
    }
}
BENCHMARK(FreeTypeBareAdvances)->Unit(benchmark::kMicrosecond);

void FreeTypeBareLoadAndRender(benchmark::State& state)
{
    BareFace bare;
    if (bare.Face() == nullptr) {
        state.SkipWithError("DejaVu Sans not found");
        return;
    }
    for (auto _ : state) {
        unsigned sum = 0;
        for (const wchar_t c : kLabel)
            if (FT_Load_Char(bare.Face(), FT_ULong(c), FT_LOAD_RENDER) == 0) {
                // The bitmap lives in the face's single glyph slot and is overwritten by the next
                // load, so it has to be read here.
                const FT_Bitmap& bitmap = bare.Face()->glyph->bitmap;
                // A space renders to an empty bitmap with no first byte to read. For the other
                // glyphs one byte is enough to make use of the result.
                if (bitmap.rows > 0 && bitmap.width > 0)
                    sum += bitmap.buffer[0];
            }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(FreeTypeBareLoadAndRender)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
