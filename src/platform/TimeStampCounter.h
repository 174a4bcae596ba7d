// The processor's time-stamp counter, for measuring short code spans in
// processor ticks rather than clock time.
#pragma once

#include <cstdint>

namespace Lume::Platform {

// The time-stamp counter on x86-64; monotonic nanoseconds on other processors.
uint64_t ReadTimeStampCounter();

} // namespace Lume::Platform
