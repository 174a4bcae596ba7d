// The general image renderable against the draw it wraps: 1,000 draws of
// 64 x 64 cells of a 512 x 256 sheet, tinted, every second one half faded
// through its fader, into a 1024 x 768 memory image, beside 1,000 plain
// DrawImageMatrixRect calls of the same cells at the same places and colours.
// The difference is what the renderable's bookkeeping costs per draw.
#include "app/AppGlobals.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace Lume;

// Draws the same thousand sprites by two routes and times each. MakeImage supplies the sheet and
// the target, and Place gives draw i the same position on both routes. One route keeps a
// renderable per draw that holds its cell, colour and fade; the other works out rectangles and
// colours beforehand and hands them over with each call. The target is not cleared between passes,
// so each frame blends over the last.
constexpr int kDraws = 1000;
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kCell = 64;
constexpr int kColumns = 8;
constexpr int kRows = 4;
const Color kTint(200, 180, 255, 255);

// With sheet set, alpha rises with the distance from a cell's left or top edge, whichever is
// nearer: 15 at the edge, 55 one pixel in, 255 from six pixels on. Without it the picture is
// opaque.
std::unique_ptr<MemoryImage> MakeImage(int width, int height, bool sheet)
{
    auto image = std::make_unique<MemoryImage>();
    image->Create(width, height);
    uint32_t* bits = image->GetBits();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The sheet has soft edges in every cell, so blending is exercised.
            const uint32_t alpha = sheet ? uint32_t(std::min(255, 40 * std::min(x % kCell, y % kCell) + 15)) : 255u;
            bits[y * width + x] = alpha << 24 | uint32_t((x * 7) & 0xFF) << 16 | uint32_t((y * 3) & 0xFF) << 8 |
                                  uint32_t((x + y) & 0xFF);
        }
    image->BitsChanged();
    if (sheet) {
        // 8 columns and 4 rows split the 512 x 256 sheet into 64-pixel cells, which miCurrentCell
        // then picks by number.
        image->mNumCols = kColumns;
        image->mNumRows = kRows;
    }
    return image;
}

// Depends on i alone, so both benchmarks get equal places, with x from 40 to 983 and y from 40 to
// 727. For i = 30, x is 40 + 1110 % 944 = 206 and y is 40 + 1590 % 688 = 254.
LumeTransform2D Place(int i)
{
    return MakeTranslationTransform(float(40 + (i * 37) % (kScreenWidth - 80)),
                                     float(40 + (i * 53) % (kScreenHeight - 80)));
}

void BM_ImageExRenderableDraws(benchmark::State& state)
{
    const auto sheet = MakeImage(kColumns * kCell, kRows * kCell, true);
    const auto screen = MakeImage(kScreenWidth, kScreenHeight, false);
    std::vector<std::unique_ptr<TImageExRenderable>> renderables;
    std::vector<LumeTransform2D> places;
    for (int i = 0; i < kDraws; ++i) {
        auto renderable = std::make_unique<TImageExRenderable>(sheet.get());
        renderable->miCurrentCell = int16_t(i % (kColumns * kRows));
        renderable->SetColor(kTint);
        if (i % 2 == 1)
            renderable->GetFader()->SetAlpha(0.5f);
        renderables.push_back(std::move(renderable));
        places.push_back(Place(i));
    }
    // The frame time is a global, set by hand to a fixed value here; it keeps that value after the
    // benchmark ends.
    gFrameElapsedMs = 10;
    Graphics g(screen.get());
    for (auto _ : state) {
        for (int i = 0; i < kDraws; ++i)
            renderables[size_t(i)]->Draw(&g, places[size_t(i)]);
        benchmark::DoNotOptimize(screen->GetBits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_ImageExRenderableDraws)->Unit(benchmark::kMillisecond);

void BM_PlainMatrixRectDraws(benchmark::State& state)
{
    const auto sheet = MakeImage(kColumns * kCell, kRows * kCell, true);
    const auto screen = MakeImage(kScreenWidth, kScreenHeight, false);
    std::vector<TRect<float>> cells;
    std::vector<Color> colors;
    std::vector<LumeTransform2D> places;
    for (int i = 0; i < kDraws; ++i) {
        const int cell = i % (kColumns * kRows);
        // Cell 13 lies in column 5 of row 1, so its rectangle starts at 320, 64.
        cells.emplace_back(float(cell % kColumns * kCell), float(cell / kColumns * kCell), float(kCell), float(kCell));
        // 127 is 0.5 * 255 cut to a whole number, the counterpart of the fader's half.
        colors.push_back(i % 2 == 1 ? Color(255, 255, 255, 127) : kTint);
        places.push_back(Place(i));
    }
    Graphics g(screen.get());
    g.SetColorizeImages(true);
    g.SetLinearBlend(true);
    for (auto _ : state) {
        for (int i = 0; i < kDraws; ++i) {
            g.SetColor(colors[size_t(i)]);
            g.DrawImageMatrixRect(sheet.get(), places[size_t(i)], cells[size_t(i)], 0.0f, 0.0f);
        }
        benchmark::DoNotOptimize(screen->GetBits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_PlainMatrixRectDraws)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
