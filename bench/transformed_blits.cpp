// Transformed software blits on memory images beside SDL2's software renderer on
// the same work: a soft-alpha 256 x 256 sprite rotated by 30 degrees and placed at
// a sub-pixel position (angle 0) onto 1024 x 768, and stretches of 1024 x 768 down
// to 512 x 384 and of 256 x 256 up to 1024 x 1024, filtered and nearest-pixel.
// Rates count source pixels for the sprites and destination pixels for stretches. The filtered
// stretch is also held against pixman's bilinear scale of the same images, and its reduction is
// also drawn onto the display's screen surface in each desktop format, beside pixman's scale over
// a destination of that format.
#include "BenchDisplayHost.h"
#include "DrawingBenchScene.h"

#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/MemoryImage.h"
#include "platform/HeadlessWindow.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <memory>
#include <vector>

namespace {

using Lume::Color;
using Lume::MemoryImage;
using Lume::TRect;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kSpriteSize = 256;
constexpr double kPi = 3.14159265358979323846;

using BenchScene::MakeImage;
using BenchScene::MakeSurface;
using BenchScene::SdlSurface;
using BenchScene::SetPixelRate;

std::vector<uint32_t> MakeScreenPixels()
{
    return BenchScene::MakeBackground(kScreenWidth, kScreenHeight);
}

std::vector<uint32_t> MakeSpritePixels()
{
    return BenchScene::MakeGlowSprite(kSpriteSize, 0x40C0FFu);
}

const TRect<float> kScreenClip(0, 0, kScreenWidth, kScreenHeight);
const TRect<float> kSpriteRect(0, 0, kSpriteSize, kSpriteSize);

void BM_BltRotated30(benchmark::State& state)
{
    const auto sprite = MakeImage(MakeSpritePixels(), kSpriteSize, kSpriteSize);
    const auto screen = MakeImage(MakeScreenPixels(), kScreenWidth, kScreenHeight);
    for (auto _ : state) {
        // The angle is in radians, about 0.524, and 128, 128 is the middle of the sprite. Turned
        // about that point the square reaches about 175 pixels each way from 428, 328, so it stays
        // inside the screen and nothing is clipped.
        screen->BltRotated(sprite.get(), 300.0f, 200.0f, kSpriteRect, kScreenClip, Color::White, 0, 30 * kPi / 180,
                           128.0f, 128.0f);
        benchmark::DoNotOptimize(screen->GetBits());
        benchmark::ClobberMemory();
    }
    // Counts the sprite's 65,536 source pixels, not the pixels its turned outline covers on
    // screen.
    SetPixelRate(state, int64_t(kSpriteSize) * kSpriteSize);
}
BENCHMARK(BM_BltRotated30);

void BM_BltF(benchmark::State& state)
{
    const auto sprite = MakeImage(MakeSpritePixels(), kSpriteSize, kSpriteSize);
    const auto screen = MakeImage(MakeScreenPixels(), kScreenWidth, kScreenHeight);
    for (auto _ : state) {
        // The quarter and half pixel offsets keep the sprite off the pixel grid in both
        // directions. Its right edge is at 556.25 and its lower edge at 456.5, well inside the
        // clip.
        screen->BltF(sprite.get(), 300.25f, 200.5f, kSpriteRect, kScreenClip, Color::White, 0);
        benchmark::DoNotOptimize(screen->GetBits());
        benchmark::ClobberMemory();
    }
    SetPixelRate(state, int64_t(kSpriteSize) * kSpriteSize);
}
BENCHMARK(BM_BltF);

// One stretch job, shared by the Lume, SDL and pixman runs so that the same arg means the same
// work in each. The source is a function, so a benchmark builds its own pixels before its loop
// starts.
struct StretchCase {
    std::vector<uint32_t> (*source)();
    int sourceWidth, sourceHeight, destWidth, destHeight;
};

// 1024 x 768 to 512 x 384 (arg 0) and 256 x 256 to 1024 x 1024 (arg 1).
StretchCase StretchOf(int64_t arg)
{
    // Every arg other than 0 selects the enlargement.
    return arg == 0 ? StretchCase{MakeScreenPixels, kScreenWidth, kScreenHeight, 512, 384}
                    : StretchCase{MakeSpritePixels, kSpriteSize, kSpriteSize, 1024, 1024};
}

void LumeStretch(benchmark::State& state, bool fast)
{
    const StretchCase c = StretchOf(state.range(0));
    const auto source = MakeImage(c.source(), c.sourceWidth, c.sourceHeight);
    // The destination starts out opaque and has exactly the size of the stretch, so the whole
    // image is drawn.
    const auto dest =
        MakeImage(std::vector<uint32_t>(size_t(c.destWidth) * size_t(c.destHeight), 0xFF204060), c.destWidth,
                  c.destHeight);
    const TRect<float> destRect(0, 0, float(c.destWidth), float(c.destHeight));
    const TRect<float> srcRect(0, 0, float(c.sourceWidth), float(c.sourceHeight));
    for (auto _ : state) {
        // destRect is passed a second time as the clip, so no part of the result is cut off. The
        // last argument chooses between the nearest-pixel path (true) and the filtered one
        // (false).
        dest->StretchBlt(source.get(), destRect, srcRect, destRect, Color::White, 0, fast);
        benchmark::DoNotOptimize(dest->GetBits());
        benchmark::ClobberMemory();
    }
    // Counts destination pixels: 196,608 for the reduction and 1,048,576 for the enlargement.
    SetPixelRate(state, int64_t(c.destWidth) * c.destHeight);
}

void BM_SlowStretchBlt(benchmark::State& state)
{
    LumeStretch(state, false);
}
BENCHMARK(BM_SlowStretchBlt)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FastStretchBlt(benchmark::State& state)
{
    LumeStretch(state, true);
}
BENCHMARK(BM_FastStretchBlt)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// These deleters let unique_ptr release the SDL handles on every way out of SdlRotated, including
// the early return. unique_ptr does not call them for null.
struct SdlRendererDeleter {
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
};
struct SdlTextureDeleter {
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};

// SDL's software renderer drawing the sprite with linear filtering and blending.
void SdlRotated(benchmark::State& state, double degrees, float x, float y)
{
    // The pixel vectors are declared before the surfaces made from them, so they are destroyed
    // after them.
    std::vector<uint32_t> screenPixels = MakeScreenPixels();
    std::vector<uint32_t> spritePixels = MakeSpritePixels();
    const SdlSurface screen = MakeSurface(screenPixels, kScreenWidth, kScreenHeight);
    const SdlSurface spriteSurface = MakeSurface(spritePixels, kSpriteSize, kSpriteSize);
    // The order of declaration matters: on return the texture goes first, then the renderer, then
    // the surface the renderer draws on.
    const std::unique_ptr<SDL_Renderer, SdlRendererDeleter> renderer(
        screen ? SDL_CreateSoftwareRenderer(screen.get()) : nullptr);
    // Each step yields null if an earlier one failed, so the single test of sprite below covers
    // the surfaces, the renderer and the texture.
    const std::unique_ptr<SDL_Texture, SdlTextureDeleter> sprite(
        renderer && spriteSurface ? SDL_CreateTextureFromSurface(renderer.get(), spriteSurface.get()) : nullptr);
    if (!sprite) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    // Blending makes the sprite's soft alpha count, and linear scaling is set because SDL
    // otherwise takes the nearest pixel.
    SDL_SetTextureBlendMode(sprite.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(sprite.get(), SDL_ScaleModeLinear);
    const SDL_FRect dest{x, y, float(kSpriteSize), float(kSpriteSize)};
    for (auto _ : state) {
        // The first null takes the whole texture. The second turns it about the centre of dest,
        // the same point that BM_BltRotated30 passes as 128, 128.
        SDL_RenderCopyExF(renderer.get(), sprite.get(), nullptr, &dest, degrees, nullptr, SDL_FLIP_NONE);
        // SDL may only queue a draw command. Flushing inside the loop makes each iteration pay for
        // its own drawing.
        SDL_RenderFlush(renderer.get());
        benchmark::DoNotOptimize(screenPixels.data());
        benchmark::ClobberMemory();
    }
    SetPixelRate(state, int64_t(kSpriteSize) * kSpriteSize);
}

void BM_SdlRenderCopyExRotated30(benchmark::State& state)
{
    // SDL turns clockwise for positive angles on screen.
    SdlRotated(state, -30.0, 300.0f, 200.0f);
}
BENCHMARK(BM_SdlRenderCopyExRotated30);

void BM_SdlRenderCopyExAngle0(benchmark::State& state)
{
    // The same sub-pixel position as BM_BltF, so the two rates describe the same placement.
    SdlRotated(state, 0.0, 300.25f, 200.5f);
}
BENCHMARK(BM_SdlRenderCopyExAngle0);

void SdlStretch(benchmark::State& state, bool linear)
{
    const StretchCase c = StretchOf(state.range(0));
    std::vector<uint32_t> sourcePixels = c.source();
    std::vector<uint32_t> destPixels(size_t(c.destWidth) * size_t(c.destHeight), 0xFF204060);
    const SdlSurface source = MakeSurface(sourcePixels, c.sourceWidth, c.sourceHeight);
    const SdlSurface dest = MakeSurface(destPixels, c.destWidth, c.destHeight);
    if (!source || !dest) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    for (auto _ : state) {
        // Null rectangles mean the whole of both surfaces, so the scale follows from their sizes
        // alone. These calls write the scaled pixels without blending them.
        const int result = linear ? SDL_SoftStretchLinear(source.get(), nullptr, dest.get(), nullptr)
                                  : SDL_SoftStretch(source.get(), nullptr, dest.get(), nullptr);
        // SDL returns nonzero on failure. The return is needed because SkipWithError does not
        // leave the loop.
        if (result != 0) {
            state.SkipWithError(SDL_GetError());
            return;
        }
        benchmark::DoNotOptimize(destPixels.data());
        benchmark::ClobberMemory();
    }
    SetPixelRate(state, int64_t(c.destWidth) * c.destHeight);
}

void BM_SdlSoftStretchLinear(benchmark::State& state)
{
    SdlStretch(state, true);
}
BENCHMARK(BM_SdlSoftStretchLinear)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SdlSoftStretch(benchmark::State& state)
{
    SdlStretch(state, false);
}
BENCHMARK(BM_SdlSoftStretch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// pixman's bilinear scale of the source over the destination, the same images as the stretches.
void BM_PixmanScaleBilinear(benchmark::State& state)
{
    const StretchCase c = StretchOf(state.range(0));
    std::vector<uint32_t> sourcePixels = c.source();
    std::vector<uint32_t> destPixels(size_t(c.destWidth) * size_t(c.destHeight), 0xFF204060);
    // pixman takes the row length in bytes, hence width * 4. It works on the vector's memory and
    // does not take it over, so the vectors must live until both images are released.
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8r8g8b8, c.sourceWidth, c.sourceHeight,
                                                      sourcePixels.data(), c.sourceWidth * 4);
    pixman_image_t* dest =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, c.destWidth, c.destHeight, destPixels.data(), c.destWidth * 4);
    pixman_transform_t scale;
    // The transform leads from destination to source coordinates, so the factor is source size
    // over destination size: 1024 / 512 = 2 for the reduction and 256 / 1024 = 0.25 for the
    // enlargement. Both are exact in pixman's 16.16 fixed point.
    pixman_transform_init_scale(&scale, pixman_double_to_fixed(double(c.sourceWidth) / c.destWidth),
                                pixman_double_to_fixed(double(c.sourceHeight) / c.destHeight));
    pixman_image_set_transform(source, &scale);
    // The bilinear filter takes no parameters, hence the null and 0.
    pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, dest, 0, 0, 0, 0, 0, 0, c.destWidth,
                                 c.destHeight);
        benchmark::DoNotOptimize(destPixels.data());
        benchmark::ClobberMemory();
    }
    // Released while the pixel vectors still exist, as the images point into them.
    pixman_image_unref(dest);
    pixman_image_unref(source);
    SetPixelRate(state, int64_t(c.destWidth) * c.destHeight);
}
BENCHMARK(BM_PixmanScaleBilinear)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The screen surface's formats: 32-bit 8888 and the two 16-bit ones (arg 0, 1, 2).
struct ScreenFormat {
    Lume::Platform::PixelFormat desktop;
    int bits;
    pixman_format_code_t pixman;
};

ScreenFormat ScreenFormatOf(int64_t arg)
{
    using Lume::Platform::PixelFormat;
    // Every arg other than 0 and 1 gives 555, which still takes 16 bits per pixel because its top
    // bit is unused.
    return arg == 0   ? ScreenFormat{PixelFormat::Argb8888, 32, PIXMAN_a8r8g8b8}
           : arg == 1 ? ScreenFormat{PixelFormat::Rgb565, 16, PIXMAN_r5g6b5}
                      : ScreenFormat{PixelFormat::Rgb555, 16, PIXMAN_x1r5g5b5};
}

// The filtered reduction of 1024 x 768 to 512 x 384 onto the windowed display's screen surface.
void BM_ScreenReduceFiltered(benchmark::State& state)
{
    const ScreenFormat format = ScreenFormatOf(state.range(0));
    // The host and the window are declared before the display, so on the early return below the
    // display is destroyed while both still exist.
    Lume::Bench::BenchDisplayHost host;
    Lume::Platform::WindowOptions options;
    options.width = kScreenWidth;
    options.height = kScreenHeight;
    Lume::Platform::HeadlessWindow window(options);
    // Scripted before Init, so that the display is set up on a desktop of the format under test.
    window.Headless().ScriptDesktop({1920, 1080, format.desktop, format.bits});
    auto display = std::make_unique<Lume::DDInterface>(&host);
    host.mDisplay = display.get();
    if (display->Init(&window, true) != Lume::DDInterface::RESULT_OK)
        return state.SkipWithError("no display");
    const auto source = MakeImage(MakeScreenPixels(), kScreenWidth, kScreenHeight);
    Lume::DDImage* screen = display->GetScreenImage();
    // The result fills only the top left 512 x 384 of the 1024 x 768 screen. kScreenClip serves as
    // the source rectangle in the call below, since the source is as large as the screen.
    const TRect<float> destRect(0, 0, 512, 384);
    for (auto _ : state) {
        screen->StretchBlt(source.get(), destRect, kScreenClip, destRect, Color::White, 0, false);
        benchmark::ClobberMemory();
    }
    SetPixelRate(state, int64_t(512) * 384);
    // Ends the display explicitly while the host and window it was given are still there.
    display.reset();
}
BENCHMARK(BM_ScreenReduceFiltered)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// pixman's bilinear reduction of the same image over a destination in the screen's format.
void BM_PixmanReduceBilinear(benchmark::State& state)
{
    const ScreenFormat format = ScreenFormatOf(state.range(0));
    std::vector<uint32_t> sourcePixels = MakeScreenPixels();
    // As large as the screen, drawn in its corner as the screen is.
    const int pitch = kScreenWidth * PIXMAN_FORMAT_BPP(format.pixman) / 8;
    // The vector counts 32-bit units, so the pitch in bytes is divided by 4: 4096 / 4 * 768 =
    // 786,432 units for 8888, and half of that for the 16-bit formats. There each unit holds two
    // pixels, so the fill gives two alternating colours.
    std::vector<uint32_t> destPixels(size_t(pitch / 4) * kScreenHeight, 0xFF204060);
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8r8g8b8, kScreenWidth, kScreenHeight,
                                                      sourcePixels.data(), kScreenWidth * 4);
    pixman_image_t* dest =
        pixman_image_create_bits(format.pixman, kScreenWidth, kScreenHeight, destPixels.data(), pitch);
    pixman_transform_t scale;
    // 1024 / 512 and 768 / 384 are both 2, so each destination pixel steps two source pixels in
    // either direction.
    pixman_transform_init_scale(&scale, pixman_double_to_fixed(2.0), pixman_double_to_fixed(2.0));
    pixman_image_set_transform(source, &scale);
    pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state) {
        // Only the 512 x 384 corner is written, while rows stay a full screen pitch apart, as they
        // would in a surface of screen width.
        pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, dest, 0, 0, 0, 0, 0, 0, 512, 384);
        benchmark::DoNotOptimize(destPixels.data());
        benchmark::ClobberMemory();
    }
    pixman_image_unref(dest);
    pixman_image_unref(source);
    // The same pixel count as BM_ScreenReduceFiltered, so the two rates can be compared for each
    // format.
    SetPixelRate(state, int64_t(512) * 384);
}
BENCHMARK(BM_PixmanReduceBilinear)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
