// The game executable: runs the game's application object and answers its exit
// status (fatal start-up failures end the process with 1 on their own).
#include "app/AppGlobals.h"
#include "app/CommandLine.h"
#include "app/CrashReportProcess.h"
#include "app/game/GameApp.h"
#include "platform/Backend.h"
#include "platform/CrashCapture.h"
#include "platform/Environment.h"
#include "platform/Folders.h"
#include "platform/HeadlessWindow.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

namespace {

// A run without a display keeps its last frame; LUME_HEADLESS_PNG names a file to keep it in,
// so a headless run still leaves a picture of what it showed. A relative name is taken from
// the folder the game was started in, which start-up leaves.
std::string HeadlessFramePath()
{
    std::string path = Lume::Platform::EnvironmentValue("LUME_HEADLESS_PNG");
    if (!path.empty() && path.front() != '/')
        path = Lume::Platform::CurrentFolder() + "/" + path;
    return path;
}

void KeepHeadlessFrame(Lume::LumeAppBase& app, const std::string& path)
{
    auto* window = dynamic_cast<Lume::Platform::HeadlessWindow*>(app.mpWindow.get());
    if (path.empty() || !window)
        return;
    try {
        const Lume::Platform::HeadlessPresenter& presenter = window->Headless();
        presenter.WritePng(path);
        std::fprintf(stderr, "lume: wrote %s (%dx%d)\n", path.c_str(), presenter.Width(), presenter.Height());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "lume: %s\n", error.what());
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Started as the report process of a crashed run: no command line, no single-instance lock.
    const int reportExit = Lume::RunCrashReportProcessIfAsked(argc, argv);
    if (reportExit >= 0)
        return reportExit;
    Lume::Platform::InstallCrashFilter();

    // Nobody could see or close a game that ran headless unasked: without a display
    // (and without LUME_HEADLESS=1) the run ends here, before any window exists.
    std::string noDisplay;
    std::unique_ptr<Lume::Platform::Backend> backend = Lume::Platform::CreateDisplayBackend(noDisplay);
    if (!backend) {
        std::fprintf(stderr, "lume: This application needs a graphical display to run: %s\n",
                     noDisplay.c_str());
        return 1;
    }

    const std::string framePath = HeadlessFramePath();
    int status = 0;
    {
        auto app = std::make_unique<Lume::GameApp>();
        app->mpBackend = std::move(backend);
        // A start-up that ends on a fatal error leaves its last frame too: whether
        // anything was shown before the error.
        Lume::SetExitHandler([&](int) { KeepHeadlessFrame(*app, framePath); });
        app->msCommandLine = Lume::BuildCommandLine(argc, argv);
        app->Init();
        app->Start();
        Lume::SetExitHandler(nullptr);
        KeepHeadlessFrame(*app, framePath);
        status = app->ExitStatus();
    }
    return status;
}
