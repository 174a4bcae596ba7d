// A game screen's overlays drawn into a 1024 x 768 memory image: a message on
// its background image, a dimmed tutorial box with its frame and portrait and
// the major-hint screen half faded in, beside a memcpy of the whole frame.
#include "game/GamesBase.h"
#include "game/Hint.h"
#include "game/OverlayScreens.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "widgets/SysFont.h"

#include "FrameCopyBench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

class OverlayBenchScreen : public GamesBase {
public:
    OverlayBenchScreen() : GamesBase(nullptr) {}
    void Start() override {}
    void Leave() override {}
    using GamesBase::mMajorHintScreen;
};

// The pixels are written straight through GetBits as one unbroken run of width * height words, so
// BitsChanged has to follow the fill to tell the image that its contents differ.
void Fill(Lume::MemoryImage& image, int width, int height, uint32_t colour)
{
    image.Create(width, height);
    std::fill_n(image.GetBits(), width * height, colour);
    image.BitsChanged();
}

void BM_DrawOverlays(benchmark::State& state)
{
    Lume::SysFont font(nullptr, "DejaVu Sans", 10, 0, false, false, false);
    Hint::SetHintFont(&font);
    Lume::MemoryImage background;
    Fill(background, 600, 80, 0xC0203040u);
    Lume::MemoryImage frame;
    Fill(frame, 400, 80, 0xFF806040u);
    Lume::MemoryImage portrait;
    Fill(portrait, 200, 300, 0xFF4080C0u);
    GamesBase::SetMessageLayout(0.0f, -580.0f, 0.0f);
    GamesBase::SetMessageBackground(&background);
    // The text wraps 32 pixels short of the background's width, here at 600 - 32 = 568.
    GamesBase::SetMessageWrapWidth(float(background.GetWidth() - 32));
    GamesBase::SetTutorialImages(&frame, &portrait);

    OverlayBenchScreen screen;
    screen.ShowMessageFor(L"The door is locked. Perhaps the key lies somewhere in the garden.", -1, 0.0f);
    screen.ShowTutorialBox(L"Click the glowing spots to look around the room.", 86400, 0.0f, nullptr);
    screen.OpenMajorHint(false);
    screen.mMajorHintScreen->Show();
    screen.mMajorHintScreen->SetAlpha(0.5f);

    Lume::MemoryImage target;
    Fill(target, kWidth, kHeight, 0xFF60A060u);
    Lume::Graphics g(&target);
    // Only DrawOverlays is timed. The overlays are set up once above and nothing updates the
    // screen in the loop, while the target is not refilled, so each pass draws over the result of
    // the one before.
    for (auto _ : state)
        screen.DrawOverlays(&g);
    // Index 1024 * 768 / 2 = 393216 is the first pixel of row 384, halfway down the picture.
    benchmark::DoNotOptimize(target.GetBits()[kWidth * kHeight / 2]);
    // The font and the pictures are locals handed to static setters, so the shared settings are
    // cleared before those locals go out of scope.
    GamesBase::ResetMessageGlobals();
    Hint::SetHintFont(nullptr);
}
BENCHMARK(BM_DrawOverlays)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_MemcpyOfTheFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
