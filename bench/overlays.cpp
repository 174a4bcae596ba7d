// The game screens' overlays: the highlight composed with 1, 4 and 8 spots and
// stretched over a 1024 x 768 frame, beside a plain blit of a whole frame; and
// the hint box rendering a one-line tooltip and 500 characters wrapped at 450
// pixels with a one-layer image font.
#include "game/Highlighting.h"
#include "game/Hint.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "widgets/ImageFont.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {

using namespace Lume;

constexpr int kFrameWidth = 1024;
constexpr int kFrameHeight = 768;
constexpr int kFramePixels = kFrameWidth * kFrameHeight;

// Makes the image a full frame of one colour. Pixels are written straight into the image's buffer,
// so BitsChanged follows the last write, as it does for the other images filled in this file.
void FillFrame(MemoryImage& image, uint32_t pixel)
{
    image.Create(kFrameWidth, kFrameHeight);
    std::fill_n(image.GetBits(), kFramePixels, pixel);
    image.BitsChanged();
}

// The sample data's spot: black, opaque over its inner half, fading to clear at the rim.
void FillSpot(MemoryImage& spot)
{
    constexpr int kSize = 64;
    spot.Create(kSize, kSize);
    uint32_t* bits = spot.GetBits();
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Distance runs from the pixel's centre to the middle of the image, as a share of 31
            // rather than 32, so the spot is fully clear before the image's edge.
            const double distance = std::hypot(x + 0.5 - kSize / 2.0, y + 0.5 - kSize / 2.0) / (kSize / 2.0 - 1.0);
            // Doubling and clamping keeps the ramp at 1 up to half the radius, then drops it
            // evenly to 0. In row 32, pixel 55 lies at about 0.758, so its ramp is 0.484 and its
            // alpha 123; pixel 0 lies beyond 1 and gets 0.
            const double ramp = std::clamp(2.0 * (1.0 - distance), 0.0, 1.0);
            // Only the alpha byte is set, which leaves the colour black. The cast comes before the
            // shift because 255 << 24 does not fit a signed int.
            bits[y * kSize + x] = uint32_t(std::lround(255.0 * ramp)) << 24;
        }
    spot.BitsChanged();
}

void BM_HighlightingDraw(benchmark::State& state)
{
    MemoryImage spot(nullptr);
    FillSpot(spot);
    // The spot image is shared by the class and points at a local here, so it is set back to null
    // before this function returns.
    Highlighting::SetSpotImage(&spot);
    MemoryImage frame(nullptr);
    FillFrame(frame, 0xFF808080u);
    Highlighting highlighting;
    highlighting.Start(3600.0f, 192, 0.0f);
    // The benchmark argument sets the number of spots. They step right and down from (100, 200) to
    // (870, 480) for the eighth, so their centres or corners stay inside the frame.
    for (int i = 0; i < state.range(0); ++i)
        highlighting.AddSpot(100 + 110 * i, 200 + 40 * i, 160);
    Graphics g(&frame);
    for (auto _ : state) {
        highlighting.Draw(&g);
        benchmark::ClobberMemory();
    }
    // Counts the frame's pixels whatever the number of spots, so the rate compares directly with
    // the plain blit.
    state.SetItemsProcessed(state.iterations() * kFramePixels);
    Highlighting::SetSpotImage(nullptr);
}
BENCHMARK(BM_HighlightingDraw)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

void BM_PlainFrameBlit(benchmark::State& state)
{
    MemoryImage source(nullptr);
    // Black at alpha 128 of 255, so the blit has to blend and cannot simply copy.
    FillFrame(source, 0x80000000u);
    MemoryImage frame(nullptr);
    FillFrame(frame, 0xFF808080u);
    Graphics g(&frame);
    for (auto _ : state) {
        g.DrawImage(&source, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFramePixels);
}
BENCHMARK(BM_PlainFrameBlit)->Unit(benchmark::kMicrosecond);

// A one-layer font of 96 glyphs, 9 x 16 pixels each.
struct HintFont {
    // Builds the font by hand and installs it for the whole Hint class. Use one at a time, and
    // declare it before the Hint that draws with it, so that the hint is destroyed first.
    HintFont()
    {
        constexpr int kGlyphs = 96;
        constexpr int kGlyphWidth = 9;
        constexpr int kGlyphHeight = 16;
        sheet.Create(kGlyphs * kGlyphWidth, kGlyphHeight);
        uint32_t* bits = sheet.GetBits();
        // A fixed pattern stands in for letter shapes: two of every five pixels are white, those
        // where i % 5 is 0 or 3.
        for (int i = 0; i < kGlyphs * kGlyphWidth * kGlyphHeight; ++i)
            bits[i] = (i * 7) % 5 < 2 ? 0xFFFFFFFFu : 0u;
        sheet.BitsChanged();
        font = std::make_unique<ImageFont>(&sheet);
        FontLayer& layer = font->mFontData->mFontLayerList.front();
        layer.mAscent = 12;
        layer.mPointSize = 16;
        layer.mHeight = kGlyphHeight;
        for (int glyph = 0; glyph < kGlyphs; ++glyph) {
            // Glyphs cover codes 32 to 127, in sheet order: 'A' is 65, so glyph 33, with its
            // picture at x = 297. Benchmark texts should keep to these characters.
            CharData& data = layer.GetCharData(wchar_t(32 + glyph));
            data.mImageRect = TRect<int>(glyph * kGlyphWidth, 0, kGlyphWidth, kGlyphHeight);
            data.mWidth = kGlyphWidth - 1;
        }
        font->SetPointSize(16);
        font->Prepare();
        Hint::SetHintFont(font.get());
        Hint::SetWrapJustification(0);
    }
    // Runs before the members are destroyed, so the class values are reset while the font still
    // exists.
    ~HintFont() { Hint::ResetClassValues(); }

    // Declared before the font, which was given its address, so it outlives the font.
    MemoryImage sheet{nullptr};
    std::unique_ptr<ImageFont> font;
};

void BM_HintSetTextTooltip(benchmark::State& state)
{
    HintFont font;
    Hint hint;
    const std::wstring text = L"An old key, heavy and rusty";
    for (auto _ : state) {
        // Setting the text and fetching the image are both timed, so the work is counted whichever
        // call does it.
        hint.SetText(text);
        benchmark::DoNotOptimize(hint.GetImage());
    }
}
BENCHMARK(BM_HintSetTextTooltip)->Unit(benchmark::kMicrosecond);

void BM_HintSetTextWrapped500(benchmark::State& state)
{
    HintFont font;
    Hint hint;
    hint.SetKind(0);
    hint.SetWrapWidth(450.0f);
    std::wstring text;
    // The sentence has 41 characters, so 13 copies make 533, and the cut to 500 ends in the middle
    // of a word.
    while (text.size() < 500)
        text += L"Look closer at the carvings on the door. ";
    text.resize(500);
    for (auto _ : state) {
        hint.SetText(text);
        benchmark::DoNotOptimize(hint.GetImage());
    }
    // Gives a rate in characters; the 500 must match the length set above.
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_HintSetTextWrapped500)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
