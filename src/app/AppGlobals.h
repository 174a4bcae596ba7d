// Values the whole program reads: the application, the game clock the main
// loop derives from its step counter, the display and screen-saver states and
// the start-up switches of the command line.
#pragma once

#include <functional>
#include <string>

namespace Lume {

class LumeAppBase;

extern LumeAppBase* gApplication;
// The same object, for the crash report.
extern LumeAppBase* gReportApplication;

// Rewritten at the start of every timed update.
extern float gStepMs;
extern int gGameTimeMs;
extern float gGameTimeMsF;
extern float gGameTimeSeconds;
// Game milliseconds between the previous drawn frame and the one being drawn
// (updates since then x the frame time); 0 before the first draw.
extern int gFrameElapsedMs;

// No steps run and nothing is drawn while the screen would be saved.
extern bool gScreenBlank;
// The last present failed; frames only retry the present until it works again.
extern bool gDisplayLost;

extern std::string gCutsceneName;
extern bool gStartCutscene;
extern std::string gHiddenObjectName;
extern bool gHiddenObjectTest;

// Ends the process with the code. Tests install a handler that throws instead,
// so that a fatal path can be checked; the process exits when the handler returns.
using ExitHandler = std::function<void(int exitCode)>;
void SetExitHandler(ExitHandler handler);
[[noreturn]] void ExitProcess(int exitCode);

} // namespace Lume
