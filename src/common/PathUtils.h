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

// The path combined with a base folder: a path with a drive letter stands as it
// is; the path's leading ".", ".." and root components act on the base, the rest
// is appended as written. Every separator of the result becomes '\\' when the
// path (or else the base) holds one, '/' otherwise.
std::string ResolveRelativePath(const std::string& path, const std::string& baseDir);
// The path resolved against the current folder.
std::string GetFullPath(const std::string& path);

// The path without its last character when that is a separator (one only).
std::string RemoveTrailingSlash(const std::string& path);

// The path with a separator appended ('\\' or '/') unless it is empty or
// already ends with one.
std::string AddTrailingSlash(const std::string& path, bool backslash);

// The path written relative to a directory given with a trailing separator, as
// ".\\" followed by one "..\\" per level to climb; "" when the two have nothing
// in common.
std::string MakeRelativePath(const std::string& directory, const std::string& path);

std::string GetCurrentDir();
// The executable's folder followed by '\\'.
std::string GetAppDir();

// Stores the per-user data folder, adding '\\' unless it is empty or already
// ends in a separator.
void SetAppDataFolder(const std::string& folder);
std::string GetAppDataFolder();

} // namespace Lume
