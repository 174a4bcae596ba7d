// The rate of the processor's time-stamp counter, measured once per process
// and cached; the profiler turns its tick counts into milliseconds with it.
#pragma once

#include <cstdint>

namespace Lume {

// Measures on first use (about 10 ms of spinning); never less than 1.
int64_t GetCPUTicksPerSecond();
// The cached rate / 1,000,000; 0 while nothing has been measured yet.
int64_t GetCPUTicksPerMicrosecond();

} // namespace Lume
