/*
 * Turns SIGTERM into a flag that the program polls. The handler does nothing but set it, since
 * little else is allowed inside a signal handler.
 */
#include "platform/TerminationSignal.h"

#include <atomic>
#include <csignal>

namespace Lume::Platform {

namespace {
volatile std::sig_atomic_t sTerminationRequested = 0;
std::atomic<bool> sWatching{false};

extern "C" void OnTerminationSignal(int)
{
    sTerminationRequested = 1;
}
} // namespace

void WatchTerminationSignal()
{
    // The exchange lets just one caller install the handler, even when threads race.
    if (sWatching.exchange(true))
        return;
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
}

bool TakeTerminationRequest()
{
    if (sTerminationRequested == 0)
        return false;
    // Signals that arrive between two calls merge into one request.
    sTerminationRequested = 0;
    return true;
}

} // namespace Lume::Platform
