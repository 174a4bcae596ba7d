/*
 * Rebuilds the path one component at a time, checking each against the disk below the result so
 * far. An exact spelling wins at the cost of one status call; only a miss makes FindNoCaseEntry
 * read the folder. The first component without a match ends the look-ups, since nothing below it
 * can exist.
 */
#include "common/HostPath.h"

#include "common/StringUtils.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace Lume {

namespace {

bool Exists(const std::string& path)
{
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

// The first entry of folder, in byte order, equal to name ignoring ASCII case.
bool FindNoCaseEntry(const std::string& folder, const std::string& name, std::string& found)
{
    const std::string wanted = StringToLower(name);
    std::error_code error;
    fs::directory_iterator entries(folder.empty() ? "." : folder, error);
    bool any = false;
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        std::string entryName = entries->path().filename().string();
        // Folders are read in no fixed order, so the smallest name is kept: "README" wins over
        // "ReadMe" whichever comes first.
        if (StringToLower(entryName) == wanted && (!any || entryName < found)) {
            found = std::move(entryName);
            any = true;
        }
    }
    return any;
}

} // namespace

std::string ToHostPath(const std::string& path)
{
    std::string result;
    result.reserve(path.size());
    bool resolving = true;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = path.size();
        std::string component = path.substr(start, end - start);
        if (resolving && !component.empty() && component != "." && component != ".." && !Exists(result + component)) {
            std::string match;
            if (FindNoCaseEntry(result, component, match))
                component = std::move(match);
            else
                resolving = false;
        }
        result += component;
        // A leading separator gives an empty first component, so "\\a" becomes "/a".
        if (end < path.size())
            result += '/';
        start = end + 1;
    }
    return result;
}

} // namespace Lume
