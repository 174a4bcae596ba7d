/*
 * Holds the program-wide values and ends the process, flushing the application's settings before
 * an installed handler gets the exit code.
 */
#include "app/AppGlobals.h"

#include "app/LumeAppBase.h"

#include <cstdlib>

namespace Lume {

LumeAppBase* gApplication = nullptr;
LumeAppBase* gReportApplication = nullptr;

float gStepMs = 10.0f;
int gGameTimeMs = 0;
float gGameTimeMsF = 0.0f;
float gGameTimeSeconds = 0.0f;
int gFrameElapsedMs = 0;

bool gScreenBlank = false;
bool gDisplayLost = false;

std::string gCutsceneName;
bool gStartCutscene = false;
std::string gHiddenObjectName;
bool gHiddenObjectTest = false;

namespace {
// Built on first use, so a handler can be installed even while other files' globals are being
// constructed.
ExitHandler& CurrentExitHandler()
{
    static ExitHandler handler;
    return handler;
}
} // namespace

void SetExitHandler(ExitHandler handler)
{
    CurrentExitHandler() = std::move(handler);
}

void ExitProcess(int exitCode)
{
    // Settings changed since the last loop pass are not lost on the way out.
    if (gApplication != nullptr)
        gApplication->FlushSettings();
    // Calling an empty std::function would throw.
    if (CurrentExitHandler())
        CurrentExitHandler()(exitCode);
    std::exit(exitCode);
}

} // namespace Lume
