/*
 * Reads a folder entry by entry, keeps the names that match the pattern and can be examined, and
 * returns them sorted.
 */
#include "platform/DirectoryListing.h"

#include "platform/FileSystem.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace Lume::Platform {

std::vector<DirectoryEntry> ListDirectory(const std::string& hostFolder, const std::string& pattern)
{
    std::vector<DirectoryEntry> entries;
    // Without the "." an empty folder would turn the paths below into "/name", at the root.
    const std::string folder = hostFolder.empty() ? "." : hostFolder;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return entries;
    while (const dirent* item = readdir(dir)) {
        const std::string name = item->d_name;
        if (name == "." || name == ".." || !MatchesWildcardNoCase(pattern, name))
            continue;
        struct stat info {};
        // stat follows symbolic links, so a link to a folder counts as a folder and a dangling
        // link is left out.
        if (stat((folder + "/" + name).c_str(), &info) != 0)
            continue;
        DirectoryEntry entry;
        entry.name = name;
        entry.isDirectory = S_ISDIR(info.st_mode);
        entry.isRegularFile = S_ISREG(info.st_mode);
        entry.size = S_ISREG(info.st_mode) ? uint64_t(info.st_size) : 0;
        entry.modifiedSeconds = int64_t(info.st_mtim.tv_sec);
        entry.modifiedNanoseconds = uint32_t(info.st_mtim.tv_nsec);
        entries.push_back(std::move(entry));
    }
    closedir(dir);
    // readdir promises no order. Names compare by byte, so "B" comes before "a".
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    return entries;
}

} // namespace Lume::Platform
