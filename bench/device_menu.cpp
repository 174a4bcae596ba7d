// The game's own main menu drawn and presented by a display on both drawing paths:
// the application started on the sample data and brought to its main menu by the
// playthrough driver, left until the menu has settled, then each frame its widget
// tree drawn whole as the game draws it (WidgetManager::DrawWidgetsTo, stretches by
// the nearest pixel) into the screen image of a 1024 x 768 display, in software or
// through its 3-D device, and presented. Beside the time: the device's draws and
// every kind of read and write it made per frame, the headless presenter's own copy
// of each shown frame apart, and the CPU time of the main thread beside that of the
// other threads (the driver's); headless on SDL's software renderer, or in a window
// with LUME_BENCH_WINDOW=1 (for example under `xvfb-run -a` with
// LIBGL_ALWAYS_SOFTWARE=1 on Mesa's llvmpipe; the label names the renderer that drew).
#include "locations/support/Playthrough.h"

#include "graphics/D3DInterface.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/StandaloneDisplayHost.h"
#include "platform/Backend.h"
#include "platform/HeadlessWindow.h"
#include "platform/SdlRenderDevice.h"
#include "platform/Window.h"
#include "widgets/WidgetManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace Lume;
using Lume::Testing::Playthrough;
using Platform::DeviceCall;

// The game at its settled main menu, started once for every run of the benchmark.
Playthrough& MenuRun()
{
    static std::unique_ptr<Playthrough> run = [] {
        auto started = std::make_unique<Playthrough>("device-menu", LUME_SAMPLE_DATA_DIR,
                                                     fs::temp_directory_path() / "lume-device-menu");
        started->Start();
        started->Wait(Playthrough::kMenuSettleMs, true);
        return started;
    }();
    return *run;
}

double CpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

using CallCounts = std::array<int, size_t(DeviceCall::Count)>;

CallCounts Calls(const DDInterface& display)
{
    CallCounts counts{};
    if (auto* device = dynamic_cast<Platform::SdlRenderDevice*>(display.mRenderDevice.get()))
        std::copy(device->Script().calls, device->Script().calls + counts.size(), counts.begin());
    return counts;
}

void BM_MainMenuFrame(benchmark::State& state)
{
    const bool is3D = state.range(0) != 0;
    Playthrough& run = MenuRun();
    Platform::WindowOptions options;
    options.width = 1024;
    options.height = 768;
    const char* windowed = std::getenv("LUME_BENCH_WINDOW");
    std::unique_ptr<Platform::Backend> backend;
    std::unique_ptr<Platform::Window> window;
    if (windowed && *windowed == '1') {
        // A window asked for and not had is an error, not a headless run under
        // the window's name (SDL says "x11 not available" where DISPLAY names a
        // server that refuses the connection or is gone).
        std::string reason;
        backend = Platform::CreateDisplayBackend(reason);
        if (!backend) {
            state.SkipWithError(("LUME_BENCH_WINDOW=1 but no window: " + reason).c_str());
            return;
        }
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
    WidgetManager& widgets = *run.App().mpWidgetManager;
    const auto drawFrame = [&] {
        {
            Graphics g(display.GetScreenImage());
            widgets.DrawWidgetsTo(&g);
        }
        display.Redraw();
    };
    // The first frame makes the textures of the menu's pictures.
    drawFrame();
    const CallCounts before = Calls(display);
    const uint64_t surfaceUploadsBefore = display.mD3DInterface->SurfaceUploads();
    const double processBefore = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double threadBefore = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (auto _ : state)
        drawFrame();
    const double frames = double(state.iterations());
    const double thread = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadBefore;
    const double process = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore;
    const CallCounts after = Calls(display);
    const auto perFrame = [&](DeviceCall kind) { return (after[size_t(kind)] - before[size_t(kind)]) / frames; };
    state.counters["draws/frame"] = perFrame(DeviceCall::Draw);
    // Reads: of render targets, of pictures' texels (the device's memory copy); writes:
    // pixels into render targets, texels handed to the device (pictures' textures and
    // the streaming textures of surfaces, the latter also apart).
    state.counters["target_reads/frame"] = perFrame(DeviceCall::ReadTarget);
    state.counters["texture_reads/frame"] = perFrame(DeviceCall::ReadTexture);
    state.counters["target_writes/frame"] = perFrame(DeviceCall::WriteTarget);
    state.counters["texture_uploads/frame"] = perFrame(DeviceCall::UploadTexture);
    state.counters["surface_uploads/frame"] =
        double(display.mD3DInterface->SurfaceUploads() - surfaceUploadsBefore) / frames;
    // The headless presenter, having no screen, reads each frame it shows out of the
    // device to keep it (a read of the window frame); a presenter in a window reads none.
    state.counters["presenter_frame_reads/frame"] = perFrame(DeviceCall::ReadFrame);
    state.counters["main_ms/frame"] = thread * 1000 / frames;
    state.counters["other_threads_ms/frame"] = (process - thread) * 1000 / frames;
    // Who drew: the window's renderer (its GL renderer string), or SDL's software one headless.
    state.SetLabel(is3D && display.mRenderDevice ? "device: " + display.mRenderDevice->Identity().description
                                                 : "software");
}
BENCHMARK(BM_MainMenuFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
