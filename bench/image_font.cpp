// Image fonts: one frame of 1000 DrawStringEx calls of a 100-character string
// on a 3-layer font, beside the same glyph rectangles drawn by direct
// DrawImageSrc calls; the string written into a surface image of its own, as a
// scene's text is; and RebuildActiveLayers of a 256-glyph 3-layer font that
// must rescale, beside one DrawImageStretchSrc per glyph into a strip.
#include "BenchDisplayHost.h"

#include "graphics/Color.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/HeadlessWindow.h"
#include "widgets/ImageFont.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Lume;

// Builds one synthetic scene per benchmark, outside the timed loop, and then times text drawing or
// layer scaling on it. FontScene paints a glyph sheet, gives the font a main, a shadow and a glow
// layer, and makes a text whose characters all have a rectangle on the sheet. The font path and
// the direct path share that sheet, the positions and the colours, and both count single glyph
// blits as items, so their rates compare one to one. The scaling pair counts glyphs times layers
// in the same way.
constexpr int kGlyphs = 256;
constexpr int kGlyphWidth = 9;
constexpr int kGlyphHeight = 16;
constexpr int kDrawsPerFrame = 1000;

struct FontScene {
    FontScene()
    {
        sheet.Create(kGlyphs * kGlyphWidth, kGlyphHeight);
        uint32_t* bits = sheet.GetBits();
        // i * 7 % 5 is below 2 when i % 5 is 0 or 3, so two pixels in five are opaque white and
        // the rest are clear.
        for (int i = 0; i < kGlyphs * kGlyphWidth * kGlyphHeight; ++i)
            bits[i] = (i * 7) % 5 < 2 ? 0xFFFFFFFF : 0x00000000;
        sheet.BitsChanged();
        font = std::make_unique<ImageFont>(&sheet);
        // main has to be complete before the two copies below are taken from it. It is read again
        // after the list has grown, so the container must keep references valid on insertion.
        FontLayer& main = font->mFontData->mFontLayerList.front();
        main.mAscent = 12;
        main.mPointSize = 16;
        for (int glyph = 0; glyph < kGlyphs; ++glyph) {
            CharData& data = main.GetCharData(wchar_t(32 + glyph));
            data.mImageRect = TRect<int>(glyph * kGlyphWidth, 0, kGlyphWidth, kGlyphHeight);
            // One less than the rectangle's width, so neighbouring glyphs share a column;
            // BM_DirectDrawImageSrc moves its pen by the same 8 pixels.
            data.mWidth = kGlyphWidth - 1;
        }
        FontLayer& shadow = font->mFontData->mFontLayerList.emplace_back(main);
        shadow.mColorMult = Color(0, 0, 0, 255);
        shadow.mOffsetX = 1;
        shadow.mOffsetY = 1;
        shadow.mBaseOrder = -1;
        FontLayer& glow = font->mFontData->mFontLayerList.emplace_back(main);
        glow.mColorMult = Color(255, 160, 40, 128);
        glow.mOffsetX = -1;
        glow.mBaseOrder = -2;
        // The same size as main.mPointSize, so the drawing benchmarks run unscaled;
        // BM_RebuildActiveLayers asks for 12 instead.
        font->SetPointSize(16);
        font->Prepare();

        for (int i = 0; i < 100; ++i)
            text += wchar_t(33 + (i * 37) % 90);
        canvas.Create(1024, 768);
        canvas.GetBits();
    }

    // The font is given the sheet's address, so the sheet is declared first and outlives it.
    MemoryImage sheet{nullptr};
    MemoryImage canvas{nullptr};
    std::unique_ptr<ImageFont> font;
    std::wstring text;
};

void BM_DrawStringEx(benchmark::State& state)
{
    FontScene scene;
    Graphics g(&scene.canvas);
    for (auto _ : state) {
        // Baselines run from 20 to 722 in 40 rows, which keeps the text inside the 768-pixel
        // canvas; 1000 draws cover each row 25 times.
        for (int i = 0; i < kDrawsPerFrame; ++i)
            scene.font->DrawString(&g, 10, 20 + (i % 40) * 18, scene.text, Color(255, 255, 255), TRect<int>());
    }
    state.SetItemsProcessed(state.iterations() * kDrawsPerFrame * 300);
}
BENCHMARK(BM_DrawStringEx)->Unit(benchmark::kMillisecond);

void BM_DirectDrawImageSrc(benchmark::State& state)
{
    FontScene scene;
    Graphics g(&scene.canvas);
    // The glyphs of one string in drawing order, as the font queues them.
    struct Glyph {
        int x;
        int y;
        TRect<float> src;
        Color color;
    };
    std::vector<Glyph> glyphs;
    // Back to front: glow, shadow, main, following the mBaseOrder of -2 and -1 given to the
    // copies.
    for (const int layer : {2, 1, 0}) {
        int pen = 10;
        for (const wchar_t c : scene.text) {
            const int offsetX = layer == 1 ? 1 : layer == 2 ? -1 : 0;
            const int offsetY = layer == 1 ? 1 : 0;
            const TRect<int>& r = scene.font->mFontData->mFontLayerList.front().mCharData.at(c).mImageRect;
            const Color color = layer == 1 ? Color(0, 0, 0, 255) : layer == 2 ? Color(255, 160, 40, 128) : Color(255, 255, 255);
            // 20 is the baseline and 12 the ascent, so a main glyph's top is at 8 and a shadow's
            // at 9. The text's first character, 33, takes the sheet rectangle at x 9.
            glyphs.push_back({pen + offsetX, 20 + offsetY - 12, TRect<float>(float(r.mX), float(r.mY), float(r.mWidth), float(r.mHeight)), color});
            pen += kGlyphWidth - 1;
        }
    }
    g.SetColorizeImages(true);
    for (auto _ : state) {
        for (int i = 0; i < kDrawsPerFrame; ++i) {
            const int dy = (i % 40) * 18;
            for (const Glyph& glyph : glyphs) {
                g.SetColor(glyph.color);
                g.DrawImageSrc(&scene.sheet, glyph.x, glyph.y + dy, glyph.src);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kDrawsPerFrame * 300);
}
BENCHMARK(BM_DirectDrawImageSrc)->Unit(benchmark::kMillisecond);

// A scene's text is a picture of its own: a surface image made at the text's size, clear,
// and the glyphs of every layer blitted into it one after another.
void BM_DrawStringIntoItsOwnPicture(benchmark::State& state)
{
    FontScene scene;
    Platform::WindowOptions options;
    options.width = Bench::BenchDisplayHost::kWidth;
    options.height = Bench::BenchDisplayHost::kHeight;
    Platform::HeadlessWindow window(options);
    Bench::BenchDisplayHost host;
    DDInterface display(&host);
    host.mDisplay = &display;
    if (display.Init(&window, true) != DDInterface::RESULT_OK)
        return state.SkipWithError("no display");
    // The two extra pixels here and in the height make room for the offset layers: drawn at 1, 13,
    // the main glyphs cover rows 1 to 16, the glow starts at column 0 and the shadow reaches row
    // 17, the last of 18.
    const int width = scene.font->StringWidth(scene.text) + 2;
    for (auto _ : state) {
        DDImage picture(&display);
        picture.Create(width, kGlyphHeight + 2);
        Graphics g(&picture);
        scene.font->DrawString(&g, 1, 13, scene.text, Color(255, 255, 255), TRect<int>());
        benchmark::DoNotOptimize(picture.GetBits());
    }
    state.SetItemsProcessed(state.iterations() * 300);
}
BENCHMARK(BM_DrawStringIntoItsOwnPicture)->Unit(benchmark::kMicrosecond);

void BM_RebuildActiveLayers(benchmark::State& state)
{
    FontScene scene;
    scene.font->SetPointSize(12);
    for (auto _ : state)
        scene.font->RebuildActiveLayers();
    state.SetItemsProcessed(state.iterations() * kGlyphs * 3);
}
BENCHMARK(BM_RebuildActiveLayers)->Unit(benchmark::kMicrosecond);

void BM_StretchPerGlyph(benchmark::State& state)
{
    FontScene scene;
    // Multiplying first matters in integer arithmetic: 9 * 12 / 16 gives 6 and 16 * 12 / 16 gives
    // 12, while 12 / 16 alone would be 0.
    const int scaledWidth = kGlyphWidth * 12 / 16;
    const int scaledHeight = kGlyphHeight * 12 / 16;
    for (auto _ : state) {
        for (int layer = 0; layer < 3; ++layer) {
            MemoryImage strip(nullptr);
            strip.Create(kGlyphs * scaledWidth, scaledHeight);
            Graphics g(&strip);
            for (int glyph = 0; glyph < kGlyphs; ++glyph) {
                g.DrawImageStretchSrc(&scene.sheet,
                                      TRect<float>(float(glyph * scaledWidth), 0, float(scaledWidth), float(scaledHeight)),
                                      TRect<float>(float(glyph * kGlyphWidth), 0, float(kGlyphWidth), float(kGlyphHeight)));
            }
            benchmark::DoNotOptimize(strip.GetBits());
        }
    }
    state.SetItemsProcessed(state.iterations() * kGlyphs * 3);
}
BENCHMARK(BM_StretchPerGlyph)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
