/*
 * The counter is picked at compile time, so the unit of a difference between two readings depends
 * on the target: ticks on x86, nanoseconds elsewhere.
 */
#include "platform/TimeStampCounter.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#else
#include <chrono>
#endif

namespace Lume::Platform {

uint64_t ReadTimeStampCounter()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    using namespace std::chrono;
    return uint64_t(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
#endif
}

} // namespace Lume::Platform
