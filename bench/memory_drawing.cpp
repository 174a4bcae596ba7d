// Software drawing on memory images beside memcpy and SDL2's software blitter on
// the same work: an opaque 1024 x 768 background plus 100 soft-alpha 256 x 256
// sprites, drawn plain, tinted and additive; and an anti-aliased star.
#include "DrawingBenchScene.h"

#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Lume::Color;
using Lume::Graphics;
using Lume::MemoryImage;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kSpriteSize = 256;
constexpr int kSprites = 100;
// This counts pixels drawn, not pixels visible, so overlapping sprites count each time: 1024 x 768
// is 786,432, and 100 sprites of 65,536 add 6,553,600, giving 7,340,032 per iteration. The copy,
// MemoryImage and SDL scenes all report against this number, so a change to what one of them draws
// must be made in the others too.
constexpr int64_t kScenePixels = int64_t(kWidth) * kHeight + int64_t(kSprites) * kSpriteSize * kSpriteSize;

std::vector<uint32_t> MakeBackground()
{
    return BenchScene::MakeBackground(kWidth, kHeight);
}

std::vector<uint32_t> MakeSprite()
{
    return BenchScene::MakeGlowSprite(kSpriteSize, 0xFFA040u);
}

// Spreads the sprites by a fixed rule, so each scene draws at the same places on every run. The
// remainder keeps x in 0 to 767, for example sprite 6 gives 786 % 768 = 18, and 767 + 256 = 1023
// still fits the width. BM_Memcpy does no clipping and relies on this.
int SpriteX(int i)
{
    return (i * 131) % (kWidth - kSpriteSize);
}

// The same rule for the rows: y stays in 0 to 511, so the last row touched is 511 + 255 = 766,
// inside the 768 rows. Sprite 8 gives 568 % 512 = 56.
int SpriteY(int i)
{
    return (i * 71) % (kHeight - kSpriteSize);
}

using BenchScene::MakeImage;
using BenchScene::MakeSurface;
using BenchScene::SdlSurface;

// The lower bound for the scene: the same pixels are moved, but sprite alpha is ignored and the
// destination is never read.
void BM_Memcpy(benchmark::State& state)
{
    const std::vector<uint32_t> background = MakeBackground();
    const std::vector<uint32_t> sprite = MakeSprite();
    std::vector<uint32_t> dest(background.size());
    for (auto _ : state) {
        std::memcpy(dest.data(), background.data(), background.size() * sizeof(uint32_t));
        // A sprite's rows are contiguous in its own buffer but lie kWidth pixels apart in the
        // destination, so each row needs its own copy.
        for (int i = 0; i < kSprites; ++i)
            for (int row = 0; row < kSpriteSize; ++row)
                std::memcpy(&dest[size_t(SpriteY(i) + row) * kWidth + size_t(SpriteX(i))],
                            &sprite[size_t(row) * kSpriteSize], kSpriteSize * sizeof(uint32_t));
        // Nothing reads the result, so these two calls make the compiler treat the buffer as used
        // and its writes as needed; without them the copies could be dropped.
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    BenchScene::SetPixelRate(state, kScenePixels);
}
BENCHMARK(BM_Memcpy);

// Background blit, then the sprites with the given colour and mode.
void DrawScene(benchmark::State& state, const Color& color, int drawMode)
{
    // Images are built once, before the loop, so their creation is not timed.
    const std::unique_ptr<MemoryImage> background = MakeImage(MakeBackground(), kWidth, kHeight);
    const std::unique_ptr<MemoryImage> sprite = MakeImage(MakeSprite(), kSpriteSize, kSpriteSize);
    const std::unique_ptr<MemoryImage> screen = MakeImage(MakeBackground(), kWidth, kHeight);
    Graphics graphics(screen.get());
    graphics.SetColor(color);
    // White leaves colorizing off, so the white runs measure drawing without a tint; another
    // colour turns it on.
    graphics.SetColorizeImages(color != Color::White);
    for (auto _ : state) {
        // The previous iteration left the sprites' mode set, so the background needs the normal
        // mode again. Drawing it first also covers the last result; otherwise additive sprites
        // would pile up from one iteration to the next.
        graphics.SetDrawMode(Lume::DrawMode_Normal);
        graphics.DrawImage(background.get(), 0, 0);
        graphics.SetDrawMode(drawMode);
        for (int i = 0; i < kSprites; ++i)
            graphics.DrawImage(sprite.get(), SpriteX(i), SpriteY(i));
        benchmark::DoNotOptimize(screen->GetBits());
        benchmark::ClobberMemory();
    }
    BenchScene::SetPixelRate(state, kScenePixels);
}

void BM_MemoryImageSpritesWhite(benchmark::State& state)
{
    DrawScene(state, Color::White, Lume::DrawMode_Normal);
}
BENCHMARK(BM_MemoryImageSpritesWhite);

void BM_MemoryImageSpritesTinted(benchmark::State& state)
{
    DrawScene(state, Color(200, 160, 255, 230), Lume::DrawMode_Normal);
}
BENCHMARK(BM_MemoryImageSpritesTinted);

void BM_MemoryImageSpritesAdditive(benchmark::State& state)
{
    DrawScene(state, Color::White, Lume::DrawMode_Additive);
}
BENCHMARK(BM_MemoryImageSpritesAdditive);

void BM_MemoryImageSpritesAdditiveTinted(benchmark::State& state)
{
    // The colour matches the tinted normal run, so the two differ only in draw mode.
    DrawScene(state, Color(200, 160, 255, 230), Lume::DrawMode_Additive);
}
BENCHMARK(BM_MemoryImageSpritesAdditiveTinted);

void SdlScene(benchmark::State& state, SDL_BlendMode mode)
{
    // The pixel vectors are declared before the surfaces made from them, so they are destroyed
    // after them. Keep this order.
    std::vector<uint32_t> backgroundPixels = MakeBackground();
    std::vector<uint32_t> spritePixels = MakeSprite();
    std::vector<uint32_t> screenPixels = MakeBackground();
    const SdlSurface background = MakeSurface(backgroundPixels, kWidth, kHeight);
    const SdlSurface sprite = MakeSurface(spritePixels, kSpriteSize, kSpriteSize);
    const SdlSurface screen = MakeSurface(screenPixels, kWidth, kHeight);
    if (!background || !sprite || !screen) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    // SDL blends surfaces that have an alpha channel by default; turning blending off makes the
    // background a plain copy.
    SDL_SetSurfaceBlendMode(background.get(), SDL_BLENDMODE_NONE);
    SDL_SetSurfaceBlendMode(sprite.get(), mode);
    for (auto _ : state) {
        SDL_BlitSurface(background.get(), nullptr, screen.get(), nullptr);
        for (int i = 0; i < kSprites; ++i) {
            // SDL_BlitSurface writes the clipped rectangle back into its destination argument, so
            // a new one is built for each sprite. Only its x and y place the sprite; the width and
            // height are ignored.
            SDL_Rect at{SpriteX(i), SpriteY(i), kSpriteSize, kSpriteSize};
            SDL_BlitSurface(sprite.get(), nullptr, screen.get(), &at);
        }
        benchmark::DoNotOptimize(screenPixels.data());
        benchmark::ClobberMemory();
    }
    BenchScene::SetPixelRate(state, kScenePixels);
}

void BM_SdlBlitSpritesBlend(benchmark::State& state)
{
    SdlScene(state, SDL_BLENDMODE_BLEND);
}
BENCHMARK(BM_SdlBlitSpritesBlend);

void BM_SdlBlitSpritesAdd(benchmark::State& state)
{
    SdlScene(state, SDL_BLENDMODE_ADD);
}
BENCHMARK(BM_SdlBlitSpritesAdd);

void BM_PolyFillAAStar(benchmark::State& state)
{
    constexpr int kSize = 512;
    constexpr int kPoints = 32;
    std::vector<Lume::TPoint<int>> star;
    // The 64 corners alternate between radius 250 and 120 in steps of pi / 32. Corner 0 is (506,
    // 256); corner 1 is (375, 267), since the casts cut 119.4 and 11.8 to 119 and 11. Coordinates
    // stay within 6 to 506, inside the 512-pixel square.
    for (int i = 0; i < 2 * kPoints; ++i) {
        const double angle = i * 3.14159265358979323846 / kPoints;
        const double radius = i % 2 == 0 ? 250 : 120;
        star.emplace_back(256 + int(radius * std::cos(angle)), 256 + int(radius * std::sin(angle)));
    }
    const std::unique_ptr<MemoryImage> screen =
        MakeImage(std::vector<uint32_t>(kSize * kSize, 0xFF000000), kSize, kSize);
    Graphics graphics(screen.get());
    graphics.SetColor(Color(255, 200, 40, 255));
    // The screen is not cleared between iterations, so each star after the first is drawn over the
    // one before.
    for (auto _ : state) {
        graphics.PolyFillAA(star.data(), int(star.size()), false);
        benchmark::DoNotOptimize(screen->GetBits());
        benchmark::ClobberMemory();
    }
    // The rate counts the whole 512 x 512 square, not the area the star covers, so it does not
    // compare directly with the scene rates.
    BenchScene::SetPixelRate(state, int64_t(kSize) * kSize);
}
BENCHMARK(BM_PolyFillAAStar);

} // namespace

BENCHMARK_MAIN();
