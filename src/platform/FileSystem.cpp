#include "platform/FileSystem.h"

#include <fnmatch.h>
#include <sys/stat.h>

namespace Lume::Platform {

bool MatchesWildcardNoCase(const std::string& pattern, const std::string& name)
{
    // fnmatch also knows bracket classes; a '[' written as "[[]" is a plain one.
    std::string escaped;
    escaped.reserve(pattern.size());
    for (const char c : pattern) {
        if (c == '[')
            escaped += "[[]";
        else
            escaped += c;
    }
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
    fileTime = uint64_t(int64_t(info.st_mtim.tv_sec) + kSecondsFrom1601To1970) * 10000000u +
               uint64_t(info.st_mtim.tv_nsec / 100);
    return true;
}

} // namespace Lume::Platform
