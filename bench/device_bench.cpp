// The hardware drawing path on SDL's software renderer: uploading a screen-sized
// image into its texture pieces beside one plain texture update, and alpha
// sprites through the device beside the software blits of memory images.
// Last, a menu-like frame drawn and presented by a display on both paths, with
// the target read-backs and surface uploads per frame and the CPU time of the
// main thread beside that of the whole process (the driver's threads); headless
// on SDL's software renderer, or in a window with LUME_BENCH_WINDOW=1 (for
// example under Xvfb on Mesa's llvmpipe).

#include "graphics/D3DInterface.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/MemoryImage.h"
#include "graphics/StandaloneDisplayHost.h"
#include "platform/Backend.h"
#include "platform/HeadlessWindow.h"
#include "platform/SdlRenderDevice.h"
#include "platform/Window.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using namespace Lume;

class DeviceHost : public StandaloneDisplayHost {
public:
    CriticalSection& GetDisplayCritSect() override { return critSect; }
    CriticalSection critSect;
};

std::unique_ptr<MemoryImage> MakeImage(ImageHost* host, int width, int height, bool alpha)
{
    auto image = std::make_unique<MemoryImage>(host);
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[size_t(y) * size_t(width) + size_t(x)] =
                (alpha ? uint32_t(128 + (x + y) % 128) << 24 : 0xFF000000u) | uint32_t(x * 7 % 256) << 16 |
                uint32_t(y * 3 % 256) << 8 | uint32_t((x ^ y) % 256);
    image->SetBits(pixels.data(), width, height, true);
    return image;
}

// 1024 x 768 into its pieces: the opaque image as R5G6B5, the one with alpha as A8R8G8B8.
void BM_UploadScreenIntoPieces(benchmark::State& state)
{
    const bool alpha = state.range(0) != 0;
    DeviceHost host;
    Platform::SdlRenderDevice device(1024, 768);
    device.Script().scriptCaps = true;
    device.Script().caps = Platform::DeviceCaps{1024, 1024, 1, 1, 8, 1 | 2 | 4};
    Platform::DeviceHandle target = 0;
    device.CreateTarget(1024, 768, target);
    D3DInterface d3d(&host);
    d3d.Attach(&device, target, 1024, 768);
    auto image = MakeImage(&host, 1024, 768, alpha);
    d3d.CreateImageTexture(image.get());
    for (auto _ : state) {
        image->BitsChanged();
        d3d.CreateImageTexture(image.get());
    }
    state.SetLabel(TextureFormatName(image->mTextureData->mFormat));
    state.SetBytesProcessed(int64_t(state.iterations()) * 1024 * 768 * 4);
    d3d.RemoveImage(image.get());
}
BENCHMARK(BM_UploadScreenIntoPieces)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same bytes as one SDL_UpdateTexture of a 1024 x 768 ARGB8888 texture.
void BM_UploadScreenOneTexture(benchmark::State& state)
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1024, 768);
    std::vector<uint32_t> pixels(1024 * 768, 0xFF336699);
    for (auto _ : state)
        SDL_UpdateTexture(texture, nullptr, pixels.data(), 1024 * 4);
    state.SetBytesProcessed(int64_t(state.iterations()) * 1024 * 768 * 4);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_UploadScreenOneTexture)->Unit(benchmark::kMillisecond);

// 100 alpha sprites of 256 x 256 onto a 1024 x 768 target through the device.
void BM_AlphaSpritesDevice(benchmark::State& state)
{
    DeviceHost host;
    Platform::SdlRenderDevice device(1024, 768);
    Platform::DeviceHandle target = 0;
    device.CreateTarget(1024, 768, target);
    D3DInterface d3d(&host);
    d3d.Attach(&device, target, 1024, 768);
    auto sprite = MakeImage(&host, 256, 256, true);
    uint32_t pixel = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i)
            d3d.Blt(sprite.get(), float(i * 7 % 768), float(i * 5 % 512), TRect<float>(0, 0, 256, 256),
                    Color::White, 0, false);
        // Reading one pixel back waits for the queued drawing.
        device.ReadTarget(target, Platform::DeviceRect{0, 0, 1, 1}, &pixel, 4);
    }
    benchmark::DoNotOptimize(pixel);
    d3d.RemoveImage(sprite.get());
}
BENCHMARK(BM_AlphaSpritesDevice)->Unit(benchmark::kMillisecond);

// The same sprites blitted in software into a 1024 x 768 memory image.
void BM_AlphaSpritesMemoryImage(benchmark::State& state)
{
    DeviceHost host;
    auto screen = MakeImage(&host, 1024, 768, false);
    auto sprite = MakeImage(&host, 256, 256, true);
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i)
            screen->Blt(sprite.get(), i * 7 % 768, i * 5 % 512, TRect<float>(0, 0, 256, 256), Color::White, 0);
        benchmark::DoNotOptimize(screen->GetBits());
    }
}
BENCHMARK(BM_AlphaSpritesMemoryImage)->Unit(benchmark::kMillisecond);

double CpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A 1024 x 768 frame as a menu draws one: an opaque background surface image, six
// translucent buttons, their labels as small fills, a glowing title added on top.
void BM_MenuFrame(benchmark::State& state)
{
    const bool is3D = state.range(0) != 0;
    Platform::WindowOptions options;
    options.width = 1024;
    options.height = 768;
    const char* windowed = std::getenv("LUME_BENCH_WINDOW");
    std::unique_ptr<Platform::Backend> backend;
    std::unique_ptr<Platform::Window> window;
    if (windowed && *windowed == '1') {
        backend = Platform::CreateBackend();
        window = backend->OpenWindow(options);
    } else {
        auto headless = std::make_unique<Platform::HeadlessWindow>(options);
        headless->Headless().ScriptDesktop({1024, 768, Platform::PixelFormat::Argb8888, 32});
        window = std::move(headless);
    }
    StandaloneDisplayHost host(1024, 768);
    DDInterface display(&host);
    host.mDisplay = &display;
    display.Set3D(is3D);
    if (display.Init(window.get(), true) != DDInterface::RESULT_OK) {
        state.SkipWithError(display.mErrorString.c_str());
        return;
    }
    auto background = std::make_unique<DDImage>(&display);
    {
        auto pixels = MakeImage(&host, 1024, 768, false);
        background->SetBits(pixels->GetBits(), 1024, 768, true);
    }
    background->EnsureSurface();
    auto button = MakeImage(&host, 300, 60, true);
    auto glow = MakeImage(&host, 400, 120, true);
    const int* calls = nullptr;
    if (auto* device = dynamic_cast<Platform::SdlRenderDevice*>(display.mRenderDevice.get()))
        calls = device->Script().calls;
    const int readsBefore = calls ? calls[int(Platform::DeviceCall::ReadTarget)] : 0;
    const uint64_t uploadsBefore = display.mD3DInterface->SurfaceUploads();
    const double processBefore = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double threadBefore = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (auto _ : state) {
        DDImage& screen = *display.GetScreenImage();
        screen.Blt(background.get(), 0, 0, TRect<float>(0, 0, 1024, 768), Color::White, 0);
        for (int i = 0; i < 6; ++i) {
            screen.Blt(button.get(), 362, 220 + i * 80, TRect<float>(0, 0, 300, 60), Color(255, 255, 255, 220), 0);
            for (int letter = 0; letter < 12; ++letter)
                screen.FillRect(TRect<float>(float(400 + letter * 18), float(236 + i * 80), 12, 28),
                                Color(250, 240, 200), 0);
        }
        screen.Blt(glow.get(), 312, 60, TRect<float>(0, 0, 400, 120), Color::White, 1);
        display.Redraw();
    }
    const double frames = double(state.iterations());
    const double thread = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadBefore;
    const double process = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore;
    state.counters["readbacks/frame"] = calls ? (calls[int(Platform::DeviceCall::ReadTarget)] - readsBefore) / frames : 0;
    state.counters["uploads/frame"] = double(display.mD3DInterface->SurfaceUploads() - uploadsBefore) / frames;
    state.counters["main_ms/frame"] = thread * 1000 / frames;
    state.counters["other_threads_ms/frame"] = (process - thread) * 1000 / frames;
    state.SetLabel(is3D ? "device" : "software");
}
BENCHMARK(BM_MenuFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
