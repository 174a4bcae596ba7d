// The front end of the debug log and of debugger output. The application object
// installs the log handler that writes the lines; without one, lines are dropped.
#pragma once

#include <cstdarg>
#include <functional>
#include <string>

namespace Lume {

using LogHandler = std::function<void(const char* format, va_list args)>;
// Installs the handler that receives every LogFormat call; an empty one removes it.
void SetLogHandler(LogHandler handler);

// Installs the handler that sends every LogFormat text, line by line, to the
// platform log: standard error, which stands in for the debug console, until
// a log file takes its place.
void LogToPlatformLog();

// Hands the format and its arguments to the log handler; nothing happens with
// no handler or a null format.
void LogFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
void vLogFormat(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

using DebugOutputSink = std::function<void(const std::string& text)>;
// Replaces where DebugOutputW writes (standard error by default); an empty sink
// restores the default.
void SetDebugOutputSink(DebugOutputSink sink);

// Formats a wide text and sends it, narrowed, to the debug output sink.
void DebugOutputW(const wchar_t* format, ...);

} // namespace Lume
