#include "common/Log.h"

#include "common/Format.h"
#include "common/StringUtils.h"
#include "platform/Log.h"
#include "platform/Threads.h"

#include <cstdio>

namespace Lume {

namespace {

// Lines may come from any thread. Handlers run under the lock, so a handler
// being removed is never still running; re-entrant, so a handler may log.
CriticalSection gLogLock;
LogHandler gLogHandler;
DebugOutputSink gDebugSink;

} // namespace

void SetLogHandler(LogHandler handler)
{
    ScopedLock lock(gLogLock);
    gLogHandler = std::move(handler);
}

void LogToPlatformLog()
{
    SetLogHandler([](const char* format, va_list args) {
        const std::string text = VFormatString(format, args);
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            std::string_view line(text.data() + start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            // Blank lines that only space out a report are dropped.
            if (!line.empty())
                Platform::LogLine(line);
            start = end + 1;
        }
    });
}

void LogFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vLogFormat(format, args);
    va_end(args);
}

void vLogFormat(const char* format, va_list args)
{
    if (!format)
        return;
    ScopedLock lock(gLogLock);
    if (gLogHandler)
        gLogHandler(format, args);
}

void SetDebugOutputSink(DebugOutputSink sink)
{
    ScopedLock lock(gLogLock);
    gDebugSink = std::move(sink);
}

void DebugOutputW(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = WStringToString(WVFormatString(format, args));
    va_end(args);
    ScopedLock lock(gLogLock);
    if (gDebugSink) {
        gDebugSink(text);
        return;
    }
    std::fputs(text.c_str(), stderr);
}

} // namespace Lume
