#include "platform/Log.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace Lume::Platform {

namespace {

std::mutex& SinkLock()
{
    static std::mutex lock;
    return lock;
}

LogSink& CurrentSink()
{
    static LogSink sink;
    return sink;
}

void WriteToStandardError(std::string_view line)
{
    std::string text(line);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
}

} // namespace

void LogLine(std::string_view line)
{
    // The lock is held while the sink runs so that a sink being replaced is
    // never called after SetLogSink has returned it.
    std::lock_guard<std::mutex> guard(SinkLock());
    if (CurrentSink())
        CurrentSink()(line);
    else
        WriteToStandardError(line);
}

LogSink SetLogSink(LogSink sink)
{
    std::lock_guard<std::mutex> guard(SinkLock());
    return std::exchange(CurrentSink(), std::move(sink));
}

} // namespace Lume::Platform
