// Parts of '\\'- or '/'-separated paths, and the program's own folders. Where a
// path holds both separators, whichever occurs last separates the file name.
#pragma once

#include <string>

namespace Lume {

// The part after the last separator; with noExtension, without its last '.' and
// what follows (a dot in a folder name does not count).
std::string GetFileName(const std::string& path, bool noExtension = false);
std::string GetPathFileName(const std::string& path);
// The text after the last '.' anywhere in the path, or the whole path when it has none.
std::string GetFileExtension(const std::string& path);
// The path past a leading parent-folder prefix such as "..\\".
const char* SkipParentDirPrefix(const char* path);
// The part before the last separator, with that separator when withSeparator
// is set; "" for a bare file name.
std::string GetFileDir(const std::string& path, bool withSeparator = false);

std::string GetCurrentDir();
// The executable's folder followed by '\\'.
std::string GetAppDir();

// Stores the per-user data folder, adding '\\' unless it is empty or already
// ends in a separator.
void SetAppDataFolder(const std::string& folder);
std::string GetAppDataFolder();

} // namespace Lume
