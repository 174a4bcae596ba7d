// The game executable.
#include "app/CommandLine.h"
#include "app/CrashReportProcess.h"
#include "app/main/SquareApp.h"
#include "platform/CrashCapture.h"

#include <memory>

int main(int argc, char** argv)
{
    // Started as the report process of a crashed run: no command line, no single-instance lock.
    const int reportExit = Lume::RunCrashReportProcessIfAsked(argc, argv);
    if (reportExit >= 0)
        return reportExit;
    Lume::Platform::InstallCrashFilter();

    auto app = std::make_unique<Lume::SquareApp>();
    app->msCommandLine = Lume::BuildCommandLine(argc, argv);
    app->Init();
    app->Start();
    app.reset();
    return 0;
}
