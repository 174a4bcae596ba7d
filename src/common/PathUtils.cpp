/*
 * Splits, joins and relates paths as text, without looking at whether they exist, and hands out
 * the current, program and data folders. LastSeparator and IsSeparator hold the rule that both
 * slash styles separate. GetFullPath passes the platform's current folder to ResolveRelativePath,
 * and GetAppDir cuts the file name off the executable's path. The data folder is the only state
 * kept here; it is written and read under a mutex.
 */
#include "common/PathUtils.h"

#include "platform/Folders.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace Lume {

namespace {

std::mutex gAppDataLock;
std::string gAppDataFolder;

size_t LastSeparator(const std::string& path)
{
    const size_t backslash = path.rfind('\\');
    const size_t slash = path.rfind('/');
    // npos is the largest size_t, so std::max would pick it whenever one kind of separator is
    // absent; both absences are handled first.
    if (backslash == std::string::npos)
        return slash;
    if (slash == std::string::npos)
        return backslash;
    return std::max(backslash, slash);
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

} // namespace

std::string GetFileName(const std::string& path, bool noExtension)
{
    const size_t separator = LastSeparator(path);
    std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    if (noExtension) {
        // Only the last dot counts: "a.tar.gz" becomes "a.tar", and ".config" becomes an empty
        // name.
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos)
            name.resize(dot);
    }
    return name;
}

std::string GetPathFileName(const std::string& path)
{
    return GetFileName(path, false);
}

std::string GetFileExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(dot + 1);
}

const char* SkipParentDirPrefix(const char* path)
{
    // The second character is read only when the first is a dot, so an empty string comes back
    // unchanged.
    if (path[0] != '.' || path[1] != '.')
        return path;
    // ".." alone has no separator to skip.
    return path[2] == '\0' ? path + 2 : path + 3;
}

std::string GetFileDir(const std::string& path, bool withSeparator)
{
    const size_t separator = LastSeparator(path);
    if (separator == std::string::npos)
        return "";
    // For "/file" this gives "/" with the separator and "" without it.
    return path.substr(0, withSeparator ? separator + 1 : separator);
}

std::string ResolveRelativePath(const std::string& path, const std::string& baseDir)
{
    // Returned before the separators are made uniform, so such a path keeps its own mix.
    if (path.size() >= 2 && path[1] == ':')
        return path;
    const char separator =
        (path.find('\\') != std::string::npos || baseDir.find('\\') != std::string::npos) ? '\\' : '/';

    std::string drive;
    std::string base = baseDir;
    if (base.size() >= 2 && base[1] == ':') {
        // The drive is set aside so that ".." cannot remove it and a rooted path keeps it: "\\x"
        // against "C:\\a" gives "C:\\x".
        drive = base.substr(0, 2);
        base.erase(0, 2);
    }
    if (!base.empty() && !IsSeparator(base.back()))
        base += separator;

    std::string rest = path;
    // Leading components are consumed one at a time. "..\\c.txt" against "C:\\a\\b" starts with
    // base "\\a\\b\\", drops "b\\", and ends as "C:\\a\\c.txt". Once a relative base is used up
    // the loop stops, and any ".." still in rest stays in the result.
    while (!base.empty()) {
        const size_t split = rest.find_first_of("\\/");
        // Text after the last separator counts as the file name and is appended as it is, even
        // when it is "..".
        if (split == std::string::npos)
            break;
        const std::string component = rest.substr(0, split);
        rest.erase(0, split + 1);
        if (component == "..") {
            // The base ends in a separator; the folder before it is dropped, unless
            // it is itself a "..", which nothing is left to cancel.
            const size_t previous = base.size() >= 2 ? base.find_last_of("\\/", base.size() - 2) : std::string::npos;
            const size_t folderStart = previous == std::string::npos ? 0 : previous + 1;
            if (base.substr(folderStart, base.size() - 1 - folderStart) == "..")
                base += std::string("..") + separator;
            else
                base.erase(folderStart);
            continue;
        }
        if (component == ".")
            continue;
        // An empty component means the path starts with a separator, so the base shrinks to the
        // root.
        if (component.empty()) {
            base = std::string(1, separator);
            break;
        }
        // The first ordinary component ends the walk, so a later ".." is kept: "a\\..\\b" against
        // "C:\\x" gives "C:\\x\\a\\..\\b".
        base += component + separator;
        break;
    }

    std::string result = drive + base + rest;
    for (char& ch : result) {
        if (IsSeparator(ch))
            ch = separator;
    }
    return result;
}

std::string GetFullPath(const std::string& path)
{
    return ResolveRelativePath(path, GetCurrentDir());
}

std::string RemoveTrailingSlash(const std::string& path)
{
    if (!path.empty() && IsSeparator(path.back()))
        return path.substr(0, path.size() - 1);
    return path;
}

std::string AddTrailingSlash(const std::string& path, bool backslash)
{
    if (path.empty() || IsSeparator(path.back()))
        return path;
    return path + (backslash ? '\\' : '/');
}

// Finds the shared beginning, climbs once per directory level after it, then appends the rest of
// the path. From "C:\\game\\data\\" to "C:\\game\\img\\a.png" the shared part is "C:\\game\\", one
// level is left, and the result is ".\\..\\img\\a.png".
std::string MakeRelativePath(const std::string& directory, const std::string& path)
{
    const size_t shorter = std::min(directory.size(), path.size());
    size_t common = 0;
    // Letter case is ignored. The casts matter because std::tolower is undefined for negative char
    // values other than EOF.
    while (common < shorter &&
           std::tolower((unsigned char)directory[common]) == std::tolower((unsigned char)path[common]))
        ++common;
    // Past this point the path has at least one character, which path.size() - 1 below depends on.
    if (common == 0)
        return "";

    // The last separator of the path at or before the first difference; with
    // none, the whole path is the part that differs.
    size_t relativeStart = 0;
    for (size_t i = std::min(common, path.size() - 1) + 1; i-- > 0;) {
        if (IsSeparator(path[i])) {
            relativeStart = i + 1;
            break;
        }
    }

    std::string result = ".\\";
    for (size_t i = relativeStart; i < directory.size(); ++i) {
        if (!IsSeparator(directory[i]))
            continue;
        result += "..\\";
        // A doubled separator counts as a single level.
        if (i + 1 < directory.size() && IsSeparator(directory[i + 1]))
            ++i;
    }
    return result + path.substr(relativeStart);
}

std::string GetCurrentDir()
{
    return Platform::CurrentFolder();
}

std::string GetAppDir()
{
    return GetFileDir(Platform::ExecutablePath(), false) + "\\";
}

void SetAppDataFolder(const std::string& folder)
{
    // The separator is added to a local copy before locking, so a reader gets the old folder or
    // the finished new one.
    std::string stored = folder;
    if (!stored.empty() && stored.back() != '\\' && stored.back() != '/')
        stored += '\\';
    std::lock_guard lock(gAppDataLock);
    gAppDataFolder = std::move(stored);
}

std::string GetAppDataFolder()
{
    std::lock_guard lock(gAppDataLock);
    // The copy is made while the lock is still held, so the caller's string is independent of
    // later changes.
    return gAppDataFolder;
}

} // namespace Lume
