// The platform layer's one way to report a problem: a line handed to a
// replaceable sink, standard error until the application installs its own log.
#pragma once

#include <functional>
#include <string_view>

namespace Lume::Platform {

using LogSink = std::function<void(std::string_view line)>;

// Hands one line (without a line break) to the current sink. Safe from any thread.
void LogLine(std::string_view line);

// Installs a sink and returns the previous one; an empty sink restores standard error.
LogSink SetLogSink(LogSink sink);

} // namespace Lume::Platform
