/*
 * Adds or strips one trailing separator, and builds a relative path by dropping the folders two
 * paths share and stepping up out of the rest of the directory.
 */
#include "app/common/PathUtils.h"

#include <algorithm>
#include <cctype>

namespace Lume {

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

} // namespace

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

std::string MakeRelativePath(const std::string& directory, const std::string& path)
{
    const size_t shorter = std::min(directory.size(), path.size());
    size_t common = 0;
    while (common < shorter &&
           std::tolower((unsigned char)directory[common]) == std::tolower((unsigned char)path[common]))
        ++common;
    // Paths on different drives share no first character and get no relative form. Past this point
    // path is not empty, so path.size() - 1 below cannot wrap.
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
        // A doubled separator counts as one step.
        if (i + 1 < directory.size() && IsSeparator(directory[i + 1]))
            ++i;
    }
    return result + path.substr(relativeStart);
}

} // namespace Lume
