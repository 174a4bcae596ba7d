// Questions about the system the game runs on: the version checks the game
// makes, code addresses for crash reports, and calendar time.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace Lume {

// The game branches on these; on this system the answers are fixed.
bool IsWin9x();
bool IsWindows6OrLater();

// Finds the loaded module holding a code address: its file name, the 1-based
// index of the loadable segment holding the address and the offset within it.
// False outside every loaded module. Not for use inside a signal handler.
bool GetLogicalAddress(const void* address, std::string& moduleName, uint32_t& section, uintptr_t& offset);

// Seconds since 1970-01-01 00:00 UTC, also stored through result when given.
int64_t Time64(int64_t* result = nullptr);
// The local calendar time of a moment; false when it cannot be represented.
bool LocalTime64(int64_t time, std::tm& result);
// The C library's asctime text of the local time at a moment, its line feed
// included ("Sun Dec 13 20:28:57 2026\n"); just the line feed when the
// moment cannot be represented.
std::string AscTimeText(int64_t time);

} // namespace Lume
