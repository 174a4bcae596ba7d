// Lists the entries of one folder whose names match a wildcard pattern, the
// way data searches expect: '*' and '?' only, letters compared ignoring case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Lume::Platform {

struct DirectoryEntry {
    std::string name;
    bool isDirectory = false;
    bool isRegularFile = false;
    uint64_t size = 0;
    // Last modification, in seconds and nanoseconds since 1970.
    int64_t modifiedSeconds = 0;
    uint32_t modifiedNanoseconds = 0;
};

// The entries of a host folder whose names match the pattern (as
// MatchesWildcardNoCase takes it), sorted by name;
// "." and ".." are left out. Empty when the folder cannot be read.
std::vector<DirectoryEntry> ListDirectory(const std::string& hostFolder, const std::string& pattern);

} // namespace Lume::Platform
