// Wall-clock calendar time, for time stamps a player or maintainer reads (logs,
// reports, saved dates); durations use the Clock instead.
#pragma once

#include <cstdint>
#include <ctime>

namespace Lume::Platform {

// Seconds since 1970-01-01 00:00 UTC, as the installed clock tells it.
int64_t CurrentUnixTime();

// The local calendar time of a moment; false when it cannot be represented.
bool LocalCalendarTime(int64_t unixTime, std::tm& result);

} // namespace Lume::Platform
