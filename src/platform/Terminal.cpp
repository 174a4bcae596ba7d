/*
 * Tells whether standard error is attached to a terminal, by asking isatty.
 */
#include "platform/Terminal.h"

#include <unistd.h>

namespace Lume::Platform {

bool StandardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

} // namespace Lume::Platform
