// Creating, deleting and examining files and folders by the game's paths
// ('\\' or '/', any case; see ToHostPath).
#pragma once

#include <cstdint>
#include <string>

namespace Lume {

// Creates every folder along the path (mode 0700); failures are ignored.
void MakeDirs(const std::string& path);

// Deletes a folder with everything in it. Links are removed, never followed,
// and a folder given as a link, or the file-system root, is refused. False when
// the path is shorter than 2 characters, is no folder, or anything could not be
// deleted (the rest still is).
bool DeleteTree(const std::string& path);

// Folders are never opened to other users here: changes nothing and returns false.
bool GrantEveryoneFullAccess(const std::string& folder);

// True when a file or folder exists; '*' and '?' in the last component match
// any entry of its folder, ignoring case.
bool FileExists(const std::string& path);

// Last modification time in seconds since 1970-01-01 UTC; 0 when missing.
int64_t GetFileModTime(const std::string& path);

} // namespace Lume
