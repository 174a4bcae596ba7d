#include "app/DebugConsole.h"
#include "common/HostPath.h"
#include "common/Log.h"
#include "common/PathUtils.h"
#include "app/game/GameApp.h"
#include "platform/Log.h"

#include <cstdarg>
#include <cstdio>

namespace Lume {

// LogFormat runs the handler under its lock, so the one buffer is safe from
// the loading thread as well.
void GameApp::LogLine(const char* format, va_list args)
{
    std::vsnprintf(mLogBuffer.data(), mLogBuffer.size(), format, args);
    if (mpLogFile) {
        std::fputs(mLogBuffer.data(), mpLogFile);
        std::fputc('\n', mpLogFile);
        std::fflush(mpLogFile);
    }
    if (mpDebugConsole)
        mpDebugConsole->WriteLine(mLogBuffer.data());
    else if (!mpLogFile)
        Platform::LogLine(mLogBuffer.data());
}

void GameApp::BeforeInitHook()
{
    SetLogHandler([this](const char* format, va_list args) { LogLine(format, args); });
}

bool GameApp::OpenLogFile()
{
    if (!mpLogFile) {
        const std::string path = ToHostPath(GetAppDataFolder() + "LogFile.txt");
        mpLogFile = std::fopen(path.c_str(), "w");
    }
    return mpLogFile != nullptr;
}

} // namespace Lume
