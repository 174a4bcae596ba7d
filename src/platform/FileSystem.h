// File-system services the portable code cannot reach through std::filesystem:
// case-insensitive wildcard matching, modification times, and moving a damaged
// file out of the way.
#pragma once

#include <cstdint>
#include <string>

namespace Lume::Platform {

// True when a file name matches a wildcard pattern, ignoring ASCII case. Only
// '*' (any run) and '?' (one character) are special; every other character,
// '[' included, stands for itself.
bool MatchesWildcardNoCase(const std::string& pattern, const std::string& name);

// Last modification time of a host path in whole seconds since 1970-01-01 UTC;
// false when the path cannot be examined.
bool FileModificationTime(const std::string& path, int64_t& seconds);

// Last modification time of a host path as a Windows file time: 100-ns units
// since 1601-01-01 UTC; false when the path cannot be examined.
bool FileWriteTime(const std::string& path, uint64_t& fileTime);

// Keeps a damaged file (or whatever stands at `path`) for whoever wants to look
// at it, out of the way of a fresh one: renamed to "<path>.bad", or ".bad2",
// ".bad3"... when that name is taken, never over an older one. Logs one line:
// `problem`, then where the file went or why it stayed. Returns the new path,
// or "" when the file could not be moved.
std::string MoveFileAside(const std::string& path, const std::string& problem);

} // namespace Lume::Platform
