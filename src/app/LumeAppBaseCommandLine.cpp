// The command line: demo switches, screen-saver mode, the working folder and
// the two shortcuts that start in a cutscene or a hidden-object test.
#include "app/AppGlobals.h"
#include "app/CommandLine.h"
#include "app/CrashReportProcess.h"
#include "app/DemoFiles.h"
#include "app/LumeAppBase.h"
#include "common/DeveloperTools.h"
#include "common/Format.h"
#include "common/PathUtils.h"
#include "common/StringUtils.h"

#include <algorithm>
#include <cstdlib>

namespace Lume {

namespace {
// Digits that do not parse count as 0.
int ParseSwitchNumber(const std::string& value)
{
    return int(std::strtol(value.c_str(), nullptr, 10));
}
} // namespace

void LumeAppBase::ReadCommandLine(const std::string& commandLine)
{
    ParseCommandLine(SkipProgramName(commandLine));
    mbCommandLineParsed = true;
}

void LumeAppBase::ParseCommandLine(const std::string& arguments)
{
    if (CheckCutsceneSwitch(arguments) || CheckHiddenObjectSwitch(arguments))
        return;
    for (const auto& [name, value] : SplitCommandLine(arguments))
        HandleCmdLineParam(name, value);
}

bool LumeAppBase::CheckCutsceneSwitch(const std::string& arguments)
{
    if (!FindNamedSwitch(arguments, "/cutscene", gCutsceneName))
        return false;
    gStartCutscene = true;
    return true;
}

bool LumeAppBase::CheckHiddenObjectSwitch(const std::string& arguments)
{
    if (!FindNamedSwitch(arguments, "/HO", gHiddenObjectName))
        return false;
    gHiddenObjectTest = true;
    return true;
}

int LumeAppBase::FindLatestDemoNumber(const std::string& prefix, int keep, bool deleteOldest)
{
    // Numbered demos live where "-recnum" writes them.
    return Lume::FindLatestDemoNumber(GetAppDataFolder(), prefix, keep, deleteOldest);
}

void LumeAppBase::HandleCmdLineParam(const std::string& name, const std::string& value)
{
    if (name == "-play") {
        mbPlayingDemo = true;
        mbRecordingDemo = false;
    } else if (name == "-record") {
        mbRecordingDemo = true;
        mbPlayingDemo = false;
    } else if (name == "-recnum") {
        int keep = ParseSwitchNumber(value);
        if (keep <= 0)
            keep = 5;
        const int latest = FindLatestDemoNumber(msDemoBaseName, keep, true);
        msDemoFile =
            MakeAbsoluteFileName(msDemoBaseName + FormatString("%d.dmo", latest + 1), GetAppDataFolder());
        mbRecordingDemo = true;
        mbPlayingDemo = false;
    } else if (name == "-playnum") {
        const int back = std::max(ParseSwitchNumber(value) - 1, 0);
        const int latest = FindLatestDemoNumber(msDemoBaseName, back, false);
        msDemoFile =
            MakeAbsoluteFileName(msDemoBaseName + FormatString("%d.dmo", latest - back), GetAppDataFolder());
        mbPlayingDemo = true;
        mbRecordingDemo = false;
    } else if (name == "-demofile") {
        msDemoFile = MakeAbsoluteFileName(value, GetAppDataFolder());
    } else if (name == "-crash") {
        // A real fault, so the crash handler's whole path runs.
        CrashOnPurpose();
    } else if (name == "-screensaver") {
        mbScreenSaver = true;
    } else if (name == "-changedir") {
        msWorkingFolder = value;
    } else if (kDeveloperToolsBuilt && name == "-force3d") {
        mbForceDevicePath = true;
    } else if (name == "-debug_console") {
        // Opened by the game application when it is the whole command line.
    } else {
        FatalMessageWide(GetStringDefault("INVALID_COMMANDLINE_PARAM", L"Invalid command line parameter: ") +
                         WidenString(name));
        // A run that could not start is not a success.
        ExitProcess(1);
    }
}

} // namespace Lume
