/*
 * Creates, deletes and examines files after passing the given paths through ToHostPath. The
 * std::filesystem calls take an error_code, so a failed call turns into a return value rather than
 * an exception. DeleteTree vets the path and hands it to DeleteFolder, which recurses. FileExists
 * splits off the last component and scans its folder through AnyEntryMatches when that component
 * holds a wildcard.
 */
#include "common/FileUtils.h"

#include "common/HostPath.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace Lume {

namespace {

bool DeleteFolder(const fs::path& folder)
{
    std::error_code error;
    // symlink_status looks at the link itself, so a link to a folder is no directory here; below,
    // the same call makes links get removed instead of entered.
    if (!fs::is_directory(fs::symlink_status(folder, error)))
        return false;
    // Collected first: removing entries while the folder is being read may skip some.
    std::vector<fs::directory_entry> entries;
    fs::directory_iterator iterator(folder, error);
    bool complete = !error;
    for (; !error && iterator != fs::directory_iterator(); iterator.increment(error))
        entries.push_back(*iterator);
    if (error)
        complete = false;
    for (const fs::directory_entry& entry : entries) {
        // The recursive call stands before the && so that it runs even after an earlier failure;
        // the other way round, one failure would spare every later subfolder.
        if (fs::is_directory(entry.symlink_status(error)))
            complete = DeleteFolder(entry.path()) && complete;
        else if (!fs::remove(entry.path(), error))
            complete = false;
    }
    if (!fs::remove(folder, error))
        complete = false;
    return complete;
}

bool MatchesWildcard(const std::string& pattern, const std::string& name)
{
    // For "save.*" the second try below uses "save", so a file without an extension matches.
    if (Platform::MatchesWildcardNoCase(pattern, name))
        return true;
    // A trailing ".*" also matches names without an extension, so "*.*" is everything.
    return pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0
        && Platform::MatchesWildcardNoCase(pattern.substr(0, pattern.size() - 2), name);
}

bool AnyEntryMatches(const std::string& folder, const std::string& pattern)
{
    std::error_code error;
    const std::string searched = folder.empty() ? "." : folder;
    if (!fs::is_directory(searched, error))
        return false;
    // A folder search also lists "." and "..".
    if (MatchesWildcard(pattern, ".") || MatchesWildcard(pattern, ".."))
        return true;
    fs::directory_iterator entries(searched, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        if (MatchesWildcard(pattern, entries->path().filename().string()))
            return true;
    }
    return false;
}

} // namespace

void MakeDirs(const std::string& path)
{
    Platform::CreateFolders(ToHostPath(path), 0700);
}

bool DeleteTree(const std::string& path)
{
    if (path.size() < 2)
        return false;
    std::string folder = ToHostPath(path);
    // With a trailing '/' a link to a folder would be looked through.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // "//" or "\\.." must not empty the whole file system.
    std::error_code error;
    // The loop above stops at one character, so "//" arrives as "/". The folders themselves are
    // compared, not their spelling, which also catches "/..".
    if (fs::equivalent(folder, "/", error))
        return false;
    return DeleteFolder(folder);
}

bool GrantEveryoneFullAccess(const std::string&)
{
    return false;
}

bool FileExists(const std::string& path)
{
    const std::string host = ToHostPath(path);
    const size_t slash = host.rfind('/');
    const std::string name = slash == std::string::npos ? host : host.substr(slash + 1);
    // "saves\\*.sav" splits into the folder "saves/" and the name "*.sav".
    if (name.find_first_of("*?") != std::string::npos)
        return AnyEntryMatches(slash == std::string::npos ? "" : host.substr(0, slash + 1), name);
    std::error_code error;
    // Links are followed here, so one whose target is gone counts as missing.
    return fs::exists(host, error);
}

int64_t GetFileModTime(const std::string& path)
{
    int64_t seconds = 0;
    if (!Platform::FileModificationTime(ToHostPath(path), seconds))
        return 0;
    return seconds;
}

} // namespace Lume
