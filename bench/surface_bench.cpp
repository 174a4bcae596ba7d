// The display's surface paths beside a plain copy of the same bytes: the native
// copy of a whole frame, alpha blits of sprites, presenting a frame (headless and
// through SDL's dummy video driver) and the 32-bit colour-key search.
#include "BenchDisplayHost.h"

#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "platform/HeadlessWindow.h"
#include "platform/SdlBackend.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace Lume;

// The frame size comes from the host, so the window, the pictures and the byte counts below all
// describe the same frame.
constexpr int kWidth = Bench::BenchDisplayHost::kWidth;
constexpr int kHeight = Bench::BenchDisplayHost::kHeight;
constexpr int kSprite = 256;
constexpr int kSprites = 100;

using BenchHost = Bench::BenchDisplayHost;

// A display on the window in the given desktop format.
struct Setup {
    // The host is declared before the display, so its address can be handed to the display here,
    // and on destruction the display goes first while its host still exists.
    Setup(Platform::Window& window, bool sixteenBits) : display(std::make_unique<DDInterface>(&host))
    {
        // The host holds only a plain pointer; the unique_ptr below stays the owner. The pointer
        // is set before Init runs.
        host.mDisplay = display.get();
        // Only a headless window can be told which desktop to report, and that has to happen
        // before Init. For another kind of window the cast gives null and sixteenBits has no
        // effect.
        if (auto* headless = dynamic_cast<Platform::HeadlessWindow*>(&window))
            headless->Headless().ScriptDesktop(
                sixteenBits ? Platform::DesktopMode{1920, 1080, Platform::PixelFormat::Rgb565, 16}
                            : Platform::DesktopMode{1920, 1080, Platform::PixelFormat::Argb8888, 32});
        // A failed Init does not throw here. It leaves ok false, which each caller tests before it
        // touches the screen image or redraws.
        ok = host.mDisplay->Init(&window, true) == DDInterface::RESULT_OK;
    }
    BenchHost host;
    std::unique_ptr<DDInterface> display;
    bool ok = false;
};

Platform::WindowOptions FrameWindow()
{
    Platform::WindowOptions options;
    options.width = kWidth;
    options.height = kHeight;
    return options;
}

// Builds a picture that is the same on every run, since each pixel depends only on its index. With
// alpha on, the sprite's pixels range over every opacity; with it off, each pixel is fully opaque.
std::unique_ptr<MemoryImage> Picture(BenchHost& host, int width, int height, bool withAlpha)
{
    auto image = std::make_unique<MemoryImage>(&host);
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (size_t i = 0; i < pixels.size(); ++i) {
        // 7 shares no factor with 256, so any 256 neighbouring pixels take each alpha value once:
        // index 1 gives 7, and index 37 gives 259 % 256 = 3.
        const uint32_t alpha = withAlpha ? uint32_t(i * 7 % 256) : 255;
        // The product is cut to its low 24 bits so that it cannot spill into the alpha byte. Index
        // 1 with alpha becomes 0x073779B1.
        pixels[i] = alpha << 24 | (uint32_t(i * 2654435761u) & 0xFFFFFF);
    }
    image->SetBits(pixels.data(), width, height, true);
    return image;
}

void Memcpy(benchmark::State& state, size_t bytes)
{
    std::vector<uint8_t> source(bytes, 0x5A);
    // The vector is zero-filled on creation, so its memory has been written once before the timing
    // starts.
    std::vector<uint8_t> dest(bytes);
    for (auto _ : state) {
        std::memcpy(dest.data(), source.data(), bytes);
        // Nothing reads the copy afterwards, so these two calls keep the compiler from dropping
        // the memcpy.
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// Times one opaque, frame-sized blit per iteration. The matching Memcpy run moves the same number
// of bytes, so the two bytes-per-second figures can be compared directly.
void NativeCopy(benchmark::State& state, bool sixteenBits)
{
    Platform::HeadlessWindow window(FrameWindow());
    Setup setup(window, sixteenBits);
    if (!setup.ok)
        return state.SkipWithError("no display");
    DDImage* screen = setup.display->GetScreenImage();
    const auto picture = Picture(setup.host, kWidth, kHeight, false);
    // Asked for once ahead of the loop, so that any conversion to the display's format is not
    // charged to the first timed blit.
    picture->GetNativeBits(*setup.display);
    const TRect<float> all(0, 0, kWidth, kHeight);
    for (auto _ : state) {
        screen->Blt(picture.get(), 0, 0, all, Color::White, DrawMode_Normal);
        benchmark::ClobberMemory();
    }
    // Counts bytes in the screen's format, 2 or 4 per pixel. The product starts from an int64_t,
    // so it is 64-bit at every step and does not overflow an int.
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * (sixteenBits ? 2 : 4));
    state.counters["Mpix/s"] =
        benchmark::Counter(double(state.iterations()) * kWidth * kHeight / 1e6, benchmark::Counter::kIsRate);
}

// One iteration is 100 sprites of 256 x 256, or 6,553,600 pixels. The screen is not cleared in
// between, so later sprites blend over what is already there.
void AlphaBlits(benchmark::State& state, bool sixteenBits)
{
    Platform::HeadlessWindow window(FrameWindow());
    Setup setup(window, sixteenBits);
    if (!setup.ok)
        return state.SkipWithError("no display");
    DDImage* screen = setup.display->GetScreenImage();
    const auto sprite = Picture(setup.host, kSprite, kSprite, true);
    const TRect<float> all(0, 0, kSprite, kSprite);
    for (auto _ : state) {
        // The remainders keep x below kWidth - 256 and y below kHeight - 256, so each sprite lies
        // wholly inside the frame and the pixel count needs no allowance for clipping. This needs
        // a frame larger than the sprite both ways.
        for (int i = 0; i < kSprites; ++i)
            screen->Blt(sprite.get(), (i * 37) % (kWidth - kSprite), (i * 53) % (kHeight - kSprite), all,
                        Color::White, DrawMode_Normal);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSprites * kSprite * kSprite *
                            (sixteenBits ? 2 : 4));
    state.counters["Mpix/s"] = benchmark::Counter(
        double(state.iterations()) * kSprites * kSprite * kSprite / 1e6, benchmark::Counter::kIsRate);
}

// Shared by both present benchmarks. The Setup is local, so the display is gone before the
// caller's window is destroyed.
void Present(benchmark::State& state, Platform::Window& window)
{
    Setup setup(window, false);
    if (!setup.ok)
        return state.SkipWithError(setup.display->mErrorString.c_str());
    for (auto _ : state) {
        // SkipWithError does not end a range-based loop by itself, so the function has to return
        // as well.
        if (!setup.display->Redraw())
            return state.SkipWithError("present failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}

void PresentHeadless(benchmark::State& state)
{
    Platform::HeadlessWindow window(FrameWindow());
    Present(state, window);
}

void PresentSdlDummy(benchmark::State& state)
{
    // SDL reads this variable when it starts its video system, so it must be set before the
    // backend is created. The final 1 replaces a value already in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string reason;
    const auto backend = Platform::SdlBackend::Create(reason);
    if (!backend)
        return state.SkipWithError(reason.c_str());
    const auto window = backend->OpenWindow(FrameWindow());
    Present(state, *window);
}

// Transparent black beside opaque black: the first key clashes and the whole
// 16-million-value table is searched.
void KeyClashSearch32(benchmark::State& state)
{
    Platform::HeadlessWindow window(FrameWindow());
    Setup setup(window, false);
    if (!setup.ok)
        return state.SkipWithError("no display");
    // Declared after setup, so the image is destroyed before the display it was made for.
    DDImage image(setup.display.get());
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    // Only pixel 0 is transparent. Every other pixel is opaque with its own index as colour, so
    // pixel 1 is 0xFF000001 and the low colour values are taken one after another.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = i == 0 ? 0x00000000 : 0xFF000000 | uint32_t(i);
    image.SetBits(pixels.data(), kWidth, kHeight, true);
    for (auto _ : state) {
        // Reported as changed in every pass, so that the surface work is repeated instead of being
        // answered by the result of the pass before.
        image.BitsChanged();
        if (!image.EnsureSurface())
            return state.SkipWithError("no surface");
        benchmark::DoNotOptimize(image.mSurface->ColorKeyLow());
    }
}

} // namespace

// Each Memcpy is registered just ahead of the blit it is compared with, so the two appear next to
// each other in the results. The size must follow the blit's own byte count: 2 bytes per pixel
// here, 4 for the 8888 runs.
BENCHMARK_CAPTURE(Memcpy, Frame565, size_t(kWidth) * kHeight * 2)->Name("Memcpy/frame565");
BENCHMARK_CAPTURE(NativeCopy, 565, true)->Name("NativeCopy/565");
BENCHMARK_CAPTURE(Memcpy, Frame8888, size_t(kWidth) * kHeight * 4)->Name("Memcpy/frame8888");
BENCHMARK_CAPTURE(NativeCopy, 8888, false)->Name("NativeCopy/8888");
// 100 * 256 * 256 * 2 = 13,107,200 bytes, the same as one AlphaBlits/565 iteration reports.
BENCHMARK_CAPTURE(Memcpy, Sprites565, size_t(kSprites) * kSprite * kSprite * 2)->Name("Memcpy/sprites565");
BENCHMARK_CAPTURE(AlphaBlits, 565, true)->Name("AlphaBlits/565");
BENCHMARK_CAPTURE(Memcpy, Sprites8888, size_t(kSprites) * kSprite * kSprite * 4)->Name("Memcpy/sprites8888");
BENCHMARK_CAPTURE(AlphaBlits, 8888, false)->Name("AlphaBlits/8888");
BENCHMARK_CAPTURE(Memcpy, ThreeMegabytes, size_t(3) << 20)->Name("Memcpy/3MB");
BENCHMARK(PresentHeadless)->Name("Present/headless");
BENCHMARK(PresentSdlDummy)->Name("Present/sdl-dummy");
BENCHMARK(KeyClashSearch32)->Name("KeyClashSearch/32bit")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
