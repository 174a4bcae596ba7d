// The game executable.
#include "app/CommandLine.h"
#include "app/CrashReportProcess.h"
#include "app/main/SquareApp.h"
#include "clips/SceneFileServices.h"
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
    Lume::InstallSceneFileServices();

    const std::string framePath = HeadlessFramePath();
    auto app = std::make_unique<Lume::SquareApp>();
    app->msCommandLine = Lume::BuildCommandLine(argc, argv);
    app->Init();
    app->Start();
    KeepHeadlessFrame(*app, framePath);
    app.reset();
    return 0;
}
