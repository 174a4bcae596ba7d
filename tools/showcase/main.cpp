// showcase: opens a window (or runs headless) and shows what the framework
// can do so far, with a log of the input it receives.

#include "GouraudPage.h"
#include "TexturePage.h"
#include "SampleProperties.h"
#include "Pages.h"
#include "TimedPages.h"
#include "pages/GroupsPage.h"
#include "pages/ResourcesPage.h"
#include "pages/MusicPage.h"
#include "pages/SoundPage.h"
#include "pages/SurfacesPage.h"
#include "pages/ScenePage.h"
#include "pages/CutscenePage.h"
#include "pages/TrophiesPage.h"
#include "WidgetsPageApp.h"
#include "ControlsPageApp.h"
#include "Showcase.h"

#include "app/CrashReportProcess.h"
#include "common/Log.h"
#include "clips/SceneFileServices.h"
#include "graphics/D3DTester.h"
#include "platform/Backend.h"
#include "platform/Clock.h"
#include "platform/CrashCapture.h"
#include "platform/Folders.h"
#include "platform/HeadlessBackend.h"
#include "platform/HeadlessWindow.h"
#include "platform/KeyCodes.h"
#include "platform/PngWriter.h"
#include "platform/SdlRenderDevice.h"
#include "platform/Presenter.h"
#include "platform/Window.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

using namespace Lume;

namespace {

// The command line after parsing. An empty string means the option was not given, and each page
// then picks its own default file name. An empty atTimes likewise means no --at, because a list
// that parses holds at least one time.
struct Options {
    bool headless = false;
    bool fullscreen = false;
    bool vsync = false;
    long frames = -1; // -1: until closed (three frames headless)
    std::string png;
    std::string wav;
    bool play = false;
    std::string page;
    std::string at; // the --at list as given
    std::vector<int> atTimes;
    bool crash = false;
};

void PrintUsage()
{
    std::puts("usage: showcase [--headless] [--fullscreen] [--vsync] [--frames N] [--png FILE]\n"
              "       showcase --page NAME [--png FILE]\n"
              "       showcase --page sound|music [--png FILE] [--wav FILE] [--play]\n"
              "  --headless    run without a window (also LUME_HEADLESS=1)\n"
              "  --fullscreen  fill the desktop, the frame scaled and letterboxed\n"
              "  --vsync       present in step with the display\n"
              "  --frames N    stop after N frames\n"
              "  --png FILE    write the last frame as PNG (headless default: showcase.png),\n"
              "                and the triangle page as gouraud-8888.png ... gouraud-555.png beside it\n"
              "  --page NAME   draw one page and write it as PNG (default: NAME.png), no window\n"
              "  --page widgets  in a window the widget tree fed by the mouse and keyboard;\n"
              "                with --png (or headless) the picture after a scripted input\n"
              "  --page buttons  button states after scripted hovers and presses, a tooltip,\n"
              "                layout, a digit-strip number and a shadowed title\n"
              "  --page controls  sliders, check boxes, fields and labels; in a window the\n"
              "                fields take real typing; with --png a scripted input first\n"
              "  --page dialogs  message boxes drawn and from nine-slice images, a sorted\n"
              "                list, scroll bars and a coloured log after a scripted input\n"
              "  --page surfaces  the display's own drawing: in a window (16-bit with\n"
              "                LUME_DESKTOP_FORMAT=565 or 555), or headless as surfaces-8888.png,\n"
              "                surfaces-565.png and surfaces-555.png (beside --png FILE when given)\n"
              "  --page sound  a tone panned, pitched and faded through the mixer: both\n"
              "                channels' envelopes as PNG (default: sound.png); --wav FILE\n"
              "                writes the mix as a WAV file, --play plays it on the sound card\n"
              "  --page music  the sample songs of Game.pak crossfaded by the music player:\n"
              "                A fades in over 2 s, after 5 s A fades out as B fades in; both\n"
              "                channels' envelopes as PNG (default: music.png), --wav and --play\n"
              "                as on the sound page\n"
              "  --page resources  the sample manifests' groups \"Init\" and \"CommonGame\"\n"
              "                loaded from the built archives: fonts, images, resource counts\n"
              "  --page groups  group \"CampGame\" loaded by the background loader and drawn\n"
              "                through the resource-id table; then unloaded with its last handle\n"
              "  --page device  the surfaces page drawn once in software and once through the\n"
              "                3-D device, in a window, or headless as NAME-software.png and\n"
              "                NAME-device.png (NAME from --png FILE, default device); with\n"
              "                --png and a display both are drawn in a window and written as shown\n"
              "  --page particles  both sample effects loaded as particle resources: a fountain,\n"
              "                a masked fountain and an emitter walking a path (at 2000 ms)\n"
              "  --page commands  timed commands and their controllers: faders set, faded and\n"
              "                self-running, squares moved, turned and scaled, a marker moving\n"
              "                in bursts, three progress bars filling (at 2000 ms)\n"
              "  --page paths  sprites walking lines, arcs and a Bezier curve, a looping walker,\n"
              "                falling bodies, transform and fade commands (at 2000 ms)\n"
              "  --page renderables  image and text renderables, transform modifiers and\n"
              "                updatables of the scene layer over the sample cell sheet (at 2000 ms)\n"
              "  --page clips  a clip tree built in code: nested tints, a faded subtree, children\n"
              "                carried by a waver, a rotator and a scaler, clips on a Bezier path\n"
              "                and falling, an object placed at 1000 ms, library copies (at 2000 ms)\n"
              "  --page scene [--scene FILE]  a scene file read by the scene loader, by default\n"
              "                the sample properties\\SceneDemo.xml; a file that does not load\n"
              "                prints its log line (at 2000 ms)\n"
              "  --page cutscene [--cutscene FILE]  a cutscene file played as the title screen\n"
              "                plays one, by default the sample properties\\Cutscenes\\Demo.xml;\n"
              "                a file that does not load prints its log line (at 2000 ms)\n"
              "  --page trophies  the trophy list of a profile that played a little: its 19 rows\n"
              "                with icons, bars, points and the signs of won and failed trophies\n"
              "  --at MS[,MS...]  with a page that runs over time: runs it from 0 in 10 ms\n"
              "                steps and writes FILE-MS.png at each time (FILE from --png FILE,\n"
              "                default the page name)\n"
              "  -crash        crash on purpose, to see the crash report\n"
              "Keys: Alt+Return switches full screen, Escape quits.");
}

// Reads the arguments from left to right, and a repeated option keeps its last value. An option
// that takes a value must have another argument after it; as the last argument it falls through to
// the final branch and is reported as unknown. False means the program should stop, which includes
// --help, so main answers 2 for that as well.
bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-crash") {
            options.crash = true;
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--fullscreen") {
            options.fullscreen = true;
        } else if (arg == "--vsync") {
            options.vsync = true;
        } else if (arg == "--frames" && i + 1 < argc) {
            char* end = nullptr;
            // strtol leaves end at the first character it did not use, so "12x" is refused because
            // of the "x". An empty argument leaves end on the terminator but gives 0, which the
            // test for less than 1 catches.
            options.frames = std::strtol(argv[++i], &end, 10);
            if (*end || options.frames < 1) {
                std::fprintf(stderr, "showcase: --frames needs a positive number, not \"%s\"\n", argv[i]);
                return false;
            }
        } else if (arg == "--png" && i + 1 < argc) {
            options.png = argv[++i];
        } else if (arg == "--wav" && i + 1 < argc) {
            options.wav = argv[++i];
        } else if (arg == "--play") {
            options.play = true;
        } else if (arg == "--page" && i + 1 < argc) {
            options.page = argv[++i];
        } else if (arg == "--scene" && i + 1 < argc) {
            // The scene and cutscene files go straight to their pages instead of into options, so
            // they have no effect when another page is drawn.
            Showcase::SetScenePageFile(argv[++i]);
        } else if (arg == "--cutscene" && i + 1 < argc) {
            Showcase::SetCutscenePageFile(argv[++i]);
        } else if (arg == "--at" && i + 1 < argc) {
            options.at = argv[++i];
            if (!Showcase::ParseTimeList(options.at, options.atTimes)) {
                std::fprintf(stderr,
                             "showcase: --at needs ascending whole numbers of milliseconds (0 or more), "
                             "not \"%s\"\n",
                             options.at.c_str());
                return false;
            }
        } else {
            if (arg != "--help")
                std::fprintf(stderr, "showcase: unknown option \"%s\"\n", arg.c_str());
            PrintUsage();
            return false;
        }
    }
    return true;
}

// A headless run has no user, so it plays a little input of its own to show the log at work.
void InjectSampleInput(Platform::HeadlessWindow& window)
{
    using namespace Platform;
    window.InjectMessage({WM_ACTIVATEAPP, 1, 0});
    window.InjectMouseMove(300, 200);
    window.InjectMouseButton(MouseButton::Left, true, 300, 200);
    window.InjectMouseButton(MouseButton::Left, false, 300, 200);
    window.InjectMouseButton(MouseButton::Left, true, 300, 200, 2);
    window.InjectMouseButton(MouseButton::Left, false, 300, 200, 2);
    window.InjectWheel(1);
    // Key down, text, key up is the order in which a typed letter arrives.
    window.InjectKey({Hid::A, 'a', true});
    window.InjectText("a");
    window.InjectKey({Hid::A, 'a', false});
    // Alt goes down before Return and comes up after it, as in a real Alt+Return.
    window.InjectKey({Hid::LeftAlt, 0, true, false, true});
    window.InjectKey({Hid::Return, 0, true, false, true});
    window.InjectKey({Hid::Return, 0, false, false, true});
    window.InjectKey({Hid::LeftAlt, 0, false, false, true});
}

// Draws a round icon, yellow in the middle and turning red towards the edge, on a transparent
// ground. Pixels are 0xAARRGGBB, row by row from the top. The size must be at least 2, because the
// squared radius is used as a divisor.
std::vector<uint32_t> MakeIcon(int size)
{
    std::vector<uint32_t> pixels(size_t(size) * size_t(size));
    // With an even size the offsets are lopsided: for 32 they run from -16 to 15. Offset -16 lies
    // exactly on the radius and is left out, so the disc covers -15 to 15 and row 0 and column 0
    // stay empty.
    const int centre = size / 2;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int dx = x - centre;
            const int dy = y - centre;
            const int distance2 = dx * dx + dy * dy;
            const int radius2 = centre * centre;
            // Falls from 255 at the centre to 0 at the radius, by squared distance so that no root
            // is needed. For size 32 a pixel 8 to the right of the centre has 64 * 255 / 256 = 63,
            // a glow of 192. The corner would reach 510, and the min keeps the subtraction from
            // going below zero.
            const uint32_t glow = uint32_t(255 - std::min(255, distance2 * 255 / radius2));
            // Red is full across the disc, green is the glow and blue a third of it. The centre
            // becomes 0xFFFFFF55, the pixel 8 to the right 0xFFFFC040, and anything at or beyond
            // the radius is 0, fully transparent.
            pixels[size_t(y) * size_t(size) + size_t(x)] =
                distance2 < radius2 ? 0xFF000000 | 0xFF0000 | glow << 8 | glow / 3 : 0;
        }
    }
    return pixels;
}

// The surfaces page in a window when there is a display (drawn through the 3-D
// device when is3D); answers no value when the page is to be written headless.
std::optional<int> ShowSurfacesPageInAWindow(const Options& options, const char* title, bool is3D)
{
    std::unique_ptr<Platform::Backend> backend;
    if (options.headless)
        backend = std::make_unique<Platform::HeadlessBackend>();
    else
        backend = Platform::CreateBackend();
    // The backend is asked rather than the option, because CreateBackend can also answer a
    // headless one. No value tells the caller to write files instead.
    if (backend->IsHeadless())
        return std::nullopt;
    Platform::WindowOptions windowOptions;
    windowOptions.title = title;
    windowOptions.width = Showcase::kSurfacesPageWidth;
    windowOptions.height = Showcase::kSurfacesPageHeight;
    windowOptions.fullscreen = options.fullscreen;
    // The window is declared after the backend, so it is destroyed first and does not outlive the
    // backend that opened it.
    auto window = backend->OpenWindow(windowOptions);
    return Showcase::ShowSurfacesPage(*window, is3D);
}

// The window is tried first and --png does not prevent it: with a display the page is shown and no
// file is written here. Without one, a picture is written for each desktop format.
int SurfacesPage(const Options& options)
{
    if (const std::optional<int> status = ShowSurfacesPageInAWindow(options, "Lume showcase: surfaces", false))
        return *status;
    // Only the folder of --png is used, the file name is not: "out/a.png" leads to
    // "out/surfaces-565.png". The path is made absolute first so that a bare file name also has a
    // parent folder.
    const std::filesystem::path folder =
        options.png.empty() ? std::filesystem::current_path() : std::filesystem::absolute(options.png).parent_path();
    for (const Showcase::SurfacesPageFormat& format : Showcase::SurfacesPageFormats()) {
        const std::filesystem::path path = folder / ("surfaces-" + std::string(format.name) + ".png");
        Showcase::WriteSurfacesPage(format.desktop, path.string());
        std::printf("showcase: wrote %s\n", path.c_str());
    }
    return 0;
}

// Writes the mix as the page's picture (default NAME.png), as --wav, and plays it with --play.
int WriteMixPage(const Options& options, const Showcase::SoundPageMix& mix, const Showcase::Canvas& canvas)
{
    // The picture comes first, then the WAV file, then playback. A failure answers 1 at once, so a
    // WAV file that cannot be written also prevents playing, while the picture already written
    // stays.
    const std::string png = options.png.empty() ? options.page + ".png" : options.png;
    Platform::WritePng(png, canvas.Pixels(), canvas.Width(), canvas.Height());
    std::printf("showcase: wrote %s (%dx%d)\n", std::filesystem::absolute(png).c_str(), canvas.Width(),
                canvas.Height());
    if (!options.wav.empty()) {
        if (!Showcase::WriteSoundPageWav(options.wav, mix)) {
            std::fprintf(stderr, "showcase: could not write %s\n", options.wav.c_str());
            return 1;
        }
        // The samples of the two channels are counted together, so a frame is two samples and
        // 88200 samples are reported as 44100 frames.
        std::printf("showcase: wrote %s (%zu frames)\n", std::filesystem::absolute(options.wav).c_str(),
                    mix.samples.size() / 2);
    }
    if (options.play) {
        std::string error;
        if (!Showcase::PlaySoundPage(mix, error)) {
            std::fprintf(stderr, "showcase: cannot play: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}

int SoundPage(const Options& options)
{
    // An empty LUME_DATA_DIR counts as unset and leads to the executable's folder. The pointer is
    // tested for null before its first character is read.
    const char* dataDir = std::getenv("LUME_DATA_DIR");
    const Showcase::SoundPageMix mix =
        Showcase::RenderSoundPage(dataDir != nullptr && *dataDir ? dataDir : Platform::ExecutableFolder());
    return WriteMixPage(options, mix, Showcase::DrawSoundPage(mix));
}

// Unlike the sound page, this one depends on a rendering step that can fail. It then prints the
// reason and answers 1 before any picture or WAV file is written.
int MusicPage(const Options& options)
{
    const char* dataDir = std::getenv("LUME_DATA_DIR");
    Showcase::SoundPageMix mix;
    std::string error;
    if (!Showcase::RenderMusicPage(dataDir != nullptr && *dataDir ? dataDir : Platform::ExecutableFolder(), mix,
                                   error)) {
        std::fprintf(stderr, "showcase: %s\n", error.c_str());
        return 1;
    }
    return WriteMixPage(options, mix, Showcase::DrawMusicPage(mix));
}

// A null page means the resources could not be rendered: the reason goes to standard error and the
// exit code is 1. The page is owned here and must live until WritePng has read its bits.
int ResourcesPage(const Options& options)
{
    const char* dataDir = std::getenv("LUME_DATA_DIR");
    std::string error;
    const std::unique_ptr<MemoryImage> page =
        Showcase::RenderResourcesPage(dataDir != nullptr && *dataDir ? dataDir : Platform::ExecutableFolder(), error);
    if (!page) {
        std::fprintf(stderr, "showcase: %s\n", error.c_str());
        return 1;
    }
    const std::string png = options.png.empty() ? "resources.png" : options.png;
    Platform::WritePng(png, page->GetBits(), page->GetWidth(), page->GetHeight());
    std::printf("showcase: wrote %s (%dx%d)\n", std::filesystem::absolute(png).c_str(), page->GetWidth(),
                page->GetHeight());
    return 0;
}

// Follows the same steps as the resources page, with the trophy list as its picture and
// "trophies.png" as the default name.
int TrophiesPage(const Options& options)
{
    const char* dataDir = std::getenv("LUME_DATA_DIR");
    std::string error;
    const std::unique_ptr<MemoryImage> page =
        Showcase::RenderTrophiesPage(dataDir != nullptr && *dataDir ? dataDir : Platform::ExecutableFolder(), error);
    if (!page) {
        std::fprintf(stderr, "showcase: %s\n", error.c_str());
        return 1;
    }
    const std::string png = options.png.empty() ? "trophies.png" : options.png;
    Platform::WritePng(png, page->GetBits(), page->GetWidth(), page->GetHeight());
    std::printf("showcase: wrote %s (%dx%d)\n", std::filesystem::absolute(png).c_str(), page->GetWidth(),
                page->GetHeight());
    return 0;
}

// Besides the picture, this page prints what happened while it was rendered. RenderGroupsPage
// fills the report during its run, so the report is read after the null test and a failed run
// prints just its error.
int GroupsPage(const Options& options)
{
    const char* dataDir = std::getenv("LUME_DATA_DIR");
    std::string error;
    Showcase::GroupsPageReport report;
    const std::unique_ptr<MemoryImage> page = Showcase::RenderGroupsPage(
        dataDir != nullptr && *dataDir ? dataDir : Platform::ExecutableFolder(), error, report);
    if (!page) {
        std::fprintf(stderr, "showcase: %s\n", error.c_str());
        return 1;
    }
    std::string loaded;
    // Joins the names with a comma between them and none in front: "Init" and "CampGame" become
    // "Init, CampGame". No groups at all give an empty text.
    for (const std::string& group : report.loadedGroups)
        loaded += (loaded.empty() ? "" : ", ") + group;
    std::printf("showcase: the loading screen was shown for %d resources; loaded in the background: %s\n",
                report.titleScreenTotal, loaded.c_str());
    std::printf("showcase: after its last handle went, %d of %d CampGame image records lost their images\n",
                report.campRecordsWithoutImage, report.campRecords);
    std::printf("showcase: \"Loading ended\" came %d time%s\n", report.loadingEndedLines,
                report.loadingEndedLines == 1 ? "" : "s");
    const std::string png = options.png.empty() ? "groups.png" : options.png;
    Platform::WritePng(png, page->GetBits(), page->GetWidth(), page->GetHeight());
    std::printf("showcase: wrote %s (%dx%d)\n", std::filesystem::absolute(png).c_str(), page->GetWidth(),
                page->GetHeight());
    return 0;
}

// With --png and a display: the page drawn in a window in software and then on the
// device, each written as it was shown. No value when there is no display.
std::optional<int> CaptureDevicePageInAWindow(const Options& options, const std::string& stem)
{
    // Tested before a backend is created, so a headless run or one without --png does not touch
    // the display.
    if (options.headless || options.png.empty())
        return std::nullopt;
    std::unique_ptr<Platform::Backend> backend = Platform::CreateBackend();
    if (backend->IsHeadless())
        return std::nullopt;
    Platform::WindowOptions windowOptions;
    windowOptions.title = "Lume showcase: device";
    windowOptions.width = Showcase::kSurfacesPageWidth;
    windowOptions.height = Showcase::kSurfacesPageHeight;
    auto window = backend->OpenWindow(windowOptions);
    // Both passes use the same window, software first, so the two files show the page at the same
    // size and can be compared.
    for (const bool is3D : {false, true}) {
        const std::string path = stem + (is3D ? "-device.png" : "-software.png");
        try {
            const std::string device = Showcase::CaptureSurfacesPage(*window, is3D, path);
            std::printf("showcase: wrote %s (drawn by %s)\n", path.c_str(), device.c_str());
        } catch (const std::exception& error) {
            // The failure is handled here and answered as 1, not as no value. DevicePage therefore
            // stops with that code instead of going on to its other ways of showing the page, and
            // a failed software pass skips the device pass.
            std::fprintf(stderr, "showcase: %s\n", error.what());
            return 1;
        }
    }
    return 0;
}

// Tries three ways in order. With a display and --png both drawings are captured from a window;
// with a display alone the page is shown live on the device; otherwise both pictures are written
// headless and the 3-D test is run and reported. The first way that answers a status ends the
// page, so the test result is printed in the headless case only.
int DevicePage(const Options& options)
{
    // Made absolute before it is split, so the folder is known even for a bare name.
    // "shots/cmp.png" leads to "cmp-software.png" and "cmp-device.png" in the folder shots.
    const std::filesystem::path png = std::filesystem::absolute(options.png.empty() ? "device.png" : options.png);
    const std::string stem = (png.parent_path() / png.stem()).string();
    if (const std::optional<int> status = CaptureDevicePageInAWindow(options, stem))
        return *status;
    if (const std::optional<int> status = ShowSurfacesPageInAWindow(options, "Lume showcase: device", true))
        return *status;
    // Both pictures use the first listed format, so a difference between them comes from the way
    // of drawing and not from the pixel format.
    const Platform::DesktopMode desktop = Showcase::SurfacesPageFormats().front().desktop;
    for (const bool is3D : {false, true}) {
        const std::string path = stem + (is3D ? "-device.png" : "-software.png");
        Showcase::WriteSurfacesPage(desktop, path, is3D);
        std::printf("showcase: wrote %s\n", path.c_str());
    }

    // The 3-D capability test on the same kind of device, with the card lists beside the executable.
    Platform::SdlRenderDevice device(desktop.width, desktop.height);
    D3DTestContext context;
    context.device = &device;
    // The application is given the full desktop size, so both pairs of sizes in the context are
    // equal.
    context.desktopWidth = context.appWidth = desktop.width;
    context.desktopHeight = context.appHeight = desktop.height;
    context.cardListFolder = Platform::ExecutableFolder();
    D3DTester tester;
    tester.useRegistryCache = false;
    tester.TestD3D(context);
    // A failure reason outranks a warning: with both set the verdict is "Unsupported". A warning
    // alone gives "Supported", and with neither the verdict is "Recommended".
    const char* verdict = !tester.failureReason.empty() ? "Unsupported"
                          : !tester.warning.empty()     ? "Supported"
                                                        : "Recommended";
    std::printf("showcase: 3-D test on \"%s\": failure reason \"%s\", warning \"%s\", 3D is %s\n",
                tester.description.c_str(), tester.failureReason.c_str(), tester.warning.c_str(), verdict);
    return 0;
}

// A page that runs over time, written at each time of --at (or once, at 2000 ms).
int TimedPage(const Options& options)
{
    const char* dataDir = std::getenv("LUME_DATA_DIR");
    std::string error;
    const std::unique_ptr<Showcase::TimedPage> page = Showcase::MakeTimedPage(
        options.page, dataDir != nullptr && *dataDir ? dataDir : Platform::ExecutableFolder(), error);
    if (!page) {
        std::fprintf(stderr, "showcase: %s\n", error.c_str());
        return 1;
    }
    const bool listed = !options.atTimes.empty();
    // Without --at the single time 2000 is used. RunTimedPage then draws 201 times and updates 200
    // times, as the page is drawn at 0 ms before its first update.
    const std::vector<int> times = listed ? options.atTimes : std::vector<int>{2000};
    Showcase::RunTimedPage(*page, times, [&](int ms, MemoryImage& picture) {
        // A listed time always puts its milliseconds in the name, even when it is the only one.
        // For the page paths, --at 0,500 writes "paths-0.png" and "paths-500.png", while no --at
        // writes plain "paths.png" or the --png file as given.
        const std::string png = listed                ? Showcase::TimedPictureName(options.png, options.page, ms)
                                : options.png.empty() ? options.page + ".png"
                                                      : options.png;
        // The picture is written at once, inside the callback, because the page goes on to draw
        // its next frame after it returns.
        Platform::WritePng(png, picture.GetBits(), picture.GetWidth(),
                           picture.GetHeight());
        std::printf("showcase: wrote %s (%dx%d)\n", std::filesystem::absolute(png).c_str(), picture.GetWidth(),
                    picture.GetHeight());
    });
    return 0;
}

// Draws a page that needs no treatment of its own. RenderPage answers null for a name it does not
// know; the known names are then listed and the exit code is 2, the code main uses for a bad
// command line.
int WritePage(const Options& options)
{
    const std::unique_ptr<MemoryImage> page = Showcase::RenderPage(options.page);
    if (!page) {
        std::string names;
        for (const std::string& name : Showcase::PageNames())
            names += " " + name;
        std::fprintf(stderr, "showcase: no page \"%s\"; pages:%s\n", options.page.c_str(), names.c_str());
        return 2;
    }
    const std::string png = options.png.empty() ? options.page + ".png" : options.png;
    Platform::WritePng(png, page->GetBits(), page->GetWidth(), page->GetHeight());
    std::printf("showcase: wrote %s (%dx%d)\n", std::filesystem::absolute(png).c_str(), page->GetWidth(),
                page->GetHeight());
    return 0;
}

// What the crash report says about the showcase; "crash.txt" goes to its data folder.
void PublishCrashFacts()
{
    // Must run on the main thread, because the id of the calling thread is recorded as the main
    // one. Running it early also keeps the recorded start tick close to the real start.
    Platform::CrashApplicationFacts facts;
    facts.productName = "Lume showcase";
    facts.productVersion = "1.0";
    facts.dataFolder = Platform::UserDataHome() + "/Lume/Showcase";
    facts.startTick = Platform::GetClock().Ticks();
    facts.mainThreadId = Platform::CurrentThreadId();
    Platform::PublishCrashApplication(facts);
}

} // namespace

// Sets up crash handling and logging, parses the options, then either runs the one page asked for
// or opens the panel showcase. The exit code is 0 on success, 1 when a page or the framework
// fails, and 2 when the command line cannot be used.
int main(int argc, char** argv)
{
    // Started as the report process of a crashed showcase.
    const int reportExit = RunCrashReportProcessIfAsked(argc, argv);
    // A negative answer means this is an ordinary start. The check comes before ParseOptions,
    // which would refuse arguments it does not know.
    if (reportExit >= 0)
        return reportExit;
    // Resource and image loading report through the log: standard error here.
    LogToPlatformLog();
    // Installed before any page is made, so it is in place when a page comes to read a scene or
    // cutscene file.
    InstallSceneFileServices();
    if (Platform::InstallCrashFilter())
        PublishCrashFacts();

    Options options;
    if (!ParseOptions(argc, argv, options))
        return 2;
    // Comes after the crash filter is installed and the facts are published, so the report has
    // them. It also needs the whole command line to parse: a bad option beside -crash ends the
    // program with 2 instead.
    if (options.crash)
        CrashOnPurpose();
    try {
        // Timed pages are taken first. Past this point a list of times can only belong to a page
        // that does not run over time, or to no page at all, and is refused below with the names
        // that would accept it.
        if (Showcase::IsTimedPage(options.page))
            return TimedPage(options);
        if (!options.atTimes.empty()) {
            std::fprintf(stderr, "showcase: --at needs a page that runs over time:");
            for (const std::string& name : Showcase::TimedPageNames())
                std::fprintf(stderr, " %s", name.c_str());
            std::fprintf(stderr, "\n");
            return 2;
        }
        if (options.page == "surfaces")
            return SurfacesPage(options);
        if (options.page == "sound")
            return SoundPage(options);
        if (options.page == "music")
            return MusicPage(options);
        if (options.page == "device")
            return DevicePage(options);
        if (options.page == "resources")
            return ResourcesPage(options);
        if (options.page == "groups")
            return GroupsPage(options);
        if (options.page == "trophies")
            return TrophiesPage(options);
        // With a display and no picture asked for, the widgets page runs live.
        if (options.page == "widgets" && options.png.empty() && !options.headless &&
            !Platform::CreateBackend()->IsHeadless())
            return Showcase::RunWidgetsPageApp();
        // The tests run from cheap to costly, so a backend is created just to look for a display
        // when the page could run live. That backend is a temporary and is gone before the
        // application starts. With --png or without a display the page goes on to WritePage.
        if (options.page == "controls" && options.png.empty() && !options.headless &&
            !Platform::CreateBackend()->IsHeadless())
            return Showcase::RunControlsPageApp();
        // Takes the remaining names, unknown ones included, which WritePage reports. Below this
        // the command line named no page and the panels are shown.
        if (!options.page.empty())
            return WritePage(options);
        std::unique_ptr<Platform::Backend> backend;
        if (options.headless)
            backend = std::make_unique<Platform::HeadlessBackend>();
        else
            backend = Platform::CreateBackend();
        // Taken from the backend because it can be headless without --headless being given. The
        // defaults below, the sample input and the frame pacing all follow this value.
        const bool headless = backend->IsHeadless();
        if (headless) {
            // Nobody can close a headless run, so it gets a limit of three frames unless --frames
            // set one. The default file name also means that a headless run always writes its
            // pictures.
            if (options.frames < 0)
                options.frames = 3;
            if (options.png.empty())
                options.png = "showcase.png";
        }

        // The sample data sits beside the executable unless LUME_DATA_DIR names another folder.
        const char* dataDir = std::getenv("LUME_DATA_DIR");
        Showcase::LoadSampleProperties(dataDir != nullptr && *dataDir ? dataDir : Platform::ExecutableFolder());

        Platform::WindowOptions windowOptions;
        windowOptions.title = "Lume showcase";
        windowOptions.fullscreen = options.fullscreen;
        windowOptions.vsync = options.vsync;
        auto window = backend->OpenWindow(windowOptions);
        const std::vector<uint32_t> icon = MakeIcon(32);
        window->SetIcon(icon.data(), 32, 32);
        // The cast is not checked at run time. It rests on a headless backend opening a
        // HeadlessWindow, which is why it is done under this test only.
        if (headless)
            InjectSampleInput(static_cast<Platform::HeadlessWindow&>(*window));

        const std::string subtitle = std::string(headless ? "HEADLESS" : "SDL2") + " " +
                                     std::to_string(window->Width()) + "X" + std::to_string(window->Height()) +
                                     "  ALT+RETURN: FULL SCREEN  ESC: QUIT";
        Showcase::Showcase showcase(window->Width(), window->Height(), subtitle);
        Showcase::AddStandardPanels(showcase);

        Platform::Clock& clock = Platform::GetClock();
        const uint32_t frameMs = 16;
        bool running = true;
        // A negative frame count means no limit. Clearing running does not cut the frame short:
        // the frame in which the window is closed is still drawn and presented, and the loop ends
        // before the next one.
        for (long frame = 0; running && (options.frames < 0 || frame < options.frames); ++frame) {
            const uint32_t frameStart = clock.Ticks();
            Message message;
            // Empties the queue before drawing, so a frame shows all input that arrived up to
            // then. The showcase sees each message first, including the ones that quit or switch
            // full screen, so they appear in its log too.
            while (window->PollMessage(message)) {
                showcase.HandleMessage(message);
                if (message.id == WM_CLOSE || (message.id == WM_KEYDOWN && message.wParam == VK_ESCAPE))
                    running = false;
                else if (message.id == WM_SYSKEYDOWN && message.wParam == VK_RETURN)
                    window->SetFullscreen(!window->IsFullscreen());
            }
            const Showcase::Canvas& canvas = showcase.Render();
            // The row length is given in bytes, four for each 32-bit pixel: a canvas 640 wide has
            // rows of 2560 bytes.
            window->GetPresenter().Present({canvas.Pixels(), canvas.Width(), canvas.Height(), canvas.Width() * 4,
                                            Platform::PixelFormat::Argb8888});
            // The ticks are unsigned, so the difference stays right even when the counter wraps
            // round between the two readings.
            const uint32_t spent = clock.Ticks() - frameStart;
            // Holds the loop to about 62 frames a second: a frame that took 5 ms sleeps 11 more,
            // one that took 16 or longer does not sleep. With vsync the presenter sets the pace,
            // and a headless run goes as fast as it can. The test for spent below frameMs also
            // keeps the unsigned subtraction from wrapping to a huge sleep.
            if (!headless && !options.vsync && spent < frameMs)
                clock.Sleep(frameMs - spent);
        }

        if (!options.png.empty()) {
            // Renders once more after the loop instead of keeping the last frame, so the picture
            // also holds the effect of the last messages.
            const Showcase::Canvas& canvas = showcase.Render();
            Platform::WritePng(options.png, canvas.Pixels(), canvas.Width(), canvas.Height());
            std::printf("showcase: wrote %s (%dx%d)\n", std::filesystem::absolute(options.png).c_str(),
                        canvas.Width(), canvas.Height());
            // The rasterizer's page in every destination format, beside the frame.
            for (const int format : Showcase::kGouraudFormats) {
                // Only the folder of --png counts here. The page has a fixed name for each format,
                // so files of those names in that folder are overwritten on every run that writes
                // a picture.
                const std::filesystem::path page =
                    std::filesystem::absolute(options.png).parent_path() / Showcase::GouraudPageFileName(format);
                const std::vector<uint32_t> pixels =
                    Showcase::DrawGouraudPage(format, Showcase::kGouraudPageWidth, Showcase::kGouraudPageHeight);
                Platform::WritePng(page.string(), pixels.data(), Showcase::kGouraudPageWidth,
                                   Showcase::kGouraudPageHeight);
                std::printf("showcase: wrote %s\n", page.c_str());
            }
            for (const int format : Showcase::kTextureFormats) {
                const std::filesystem::path page =
                    std::filesystem::absolute(options.png).parent_path() / Showcase::TexturePageFileName(format);
                // Unlike the Gouraud page, this one takes no size: its width and height are the
                // constants passed to WritePng, and the two must agree for the rows to line up.
                const std::vector<uint32_t> pixels = Showcase::DrawTexturePage(format);
                Platform::WritePng(page.string(), pixels.data(), Showcase::kTexturePageWidth,
                                   Showcase::kTexturePageHeight);
                std::printf("showcase: wrote %s\n", page.c_str());
            }
        }
        return 0;
    } catch (const std::exception& error) {
        // Exceptions thrown while a page or the window loop runs end up here, so they leave one
        // line on standard error and exit code 1. Pictures written before the failure stay on
        // disk.
        std::fprintf(stderr, "showcase: %s\n", error.what());
        return 1;
    }
}
