/*
 * Matches file names against wildcards, reads modification times in two scales, and renames a
 * problem file out of the way. MoveFileAside tries numbered names through RenameNoReplace until
 * one is free, and logs the outcome either way.
 */
#include "platform/FileSystem.h"

#include "platform/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>

namespace Lume::Platform {

bool MatchesWildcardNoCase(const std::string& pattern, const std::string& name)
{
    // fnmatch also knows bracket classes; a '[' written as "[[]" is a plain one.
    std::string escaped;
    escaped.reserve(pattern.size());
    // "a[1]" becomes "a[[]1]", which matches only the literal text.
    for (const char c : pattern) {
        if (c == '[')
            escaped += "[[]";
        else
            escaped += c;
    }
    // FNM_NOESCAPE keeps a backslash an ordinary character.
    return fnmatch(escaped.c_str(), name.c_str(), FNM_NOESCAPE | FNM_CASEFOLD) == 0;
}

bool FileModificationTime(const std::string& path, int64_t& seconds)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return false;
    seconds = int64_t(info.st_mtime);
    return true;
}

bool FileWriteTime(const std::string& path, uint64_t& fileTime)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return false;
    constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
    // Counts 100-nanosecond steps since 1601, so the start of 1970 gives 116444736000000000.
    fileTime = uint64_t(int64_t(info.st_mtim.tv_sec) + kSecondsFrom1601To1970) * 10000000u +
               uint64_t(info.st_mtim.tv_nsec / 100);
    return true;
}

namespace {

// Renames without replacing anything already at `to`; errno EEXIST when
// something is. File systems that cannot refuse in one step are asked first.
int RenameNoReplace(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // Only these two errors mean the flag or the call is unsupported; others are final.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    struct stat info {};
    // lstat also sees a dangling link, which counts as taken.
    if (lstat(to.c_str(), &info) == 0)
        return EEXIST;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

} // namespace

// Returns the new path, or an empty string when the rename failed.
std::string MoveFileAside(const std::string& path, const std::string& problem)
{
    constexpr int kMaxNumber = 999;
    int error = EEXIST;
    std::string aside;
    // Tries ".bad", then ".bad2" up to ".bad999"; any error but EEXIST ends the search, since
    // another name would not help.
    for (int number = 1; number <= kMaxNumber && error == EEXIST; ++number) {
        aside = path + ".bad" + (number == 1 ? std::string() : std::to_string(number));
        error = RenameNoReplace(path, aside);
    }
    if (error == 0) {
        LogLine(problem + "; moved it to \"" + aside + "\"");
        return aside;
    }
    LogLine(problem + "; cannot move it aside (" + std::strerror(error) + ")");
    return {};
}

} // namespace Lume::Platform
