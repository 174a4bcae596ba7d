// Reading the minigames' level files: one root element, its sections read by
// the caller, and every parse error turned into a log line and a false result.
#pragma once

namespace Lume {
} // namespace Lume
