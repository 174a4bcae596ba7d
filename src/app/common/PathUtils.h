// Edits of narrow path strings; both '\\' and '/' count as separators. None of
// these touches the file system.
#pragma once

#include <string>

namespace Lume {

// The path without its last character when that is a separator (one only).
std::string RemoveTrailingSlash(const std::string& path);

// The path with a separator appended ('\\' or '/') unless it is empty or
// already ends with one.
std::string AddTrailingSlash(const std::string& path, bool backslash);

// The path written relative to a directory given with a trailing separator, as
// ".\\" followed by one "..\\" per level to climb; "" when the two have nothing
// in common.
std::string MakeRelativePath(const std::string& directory, const std::string& path);

} // namespace Lume
