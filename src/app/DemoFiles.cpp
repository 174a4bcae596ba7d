/*
 * Finds the highest number among a folder's numbered demo files and, on request, deletes the
 * lowest-numbered one. The directory listing filters by pattern, then ParseDemoNumber drops names
 * whose middle part is not purely digits.
 */
#include "app/DemoFiles.h"

#include "common/HostPath.h"
#include "platform/DirectoryListing.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

namespace Lume {

namespace {
// The number of "<prefix><digits>.dmo"; false for any other name.
bool ParseDemoNumber(const std::string& fileName, size_t prefixLength, int& number)
{
    const std::string rest = fileName.substr(prefixLength);
    size_t digits = 0;
    while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits])))
        ++digits;
    // Nine digits at most keep std::stoi in range. The 4 is the length of ".dmo", which the
    // listing pattern asked for: "12.dmo" has 2 + 4 characters.
    if (digits == 0 || digits > 9 || rest.size() != digits + 4)
        return false;
    number = std::stoi(rest.substr(0, digits));
    return true;
}
} // namespace

int FindLatestDemoNumber(const std::string& folder, const std::string& prefix, int keep, bool deleteOldest)
{
    const std::string hostFolder = folder.empty() ? std::string(".") : ToHostPath(folder);
    std::vector<std::pair<int, std::string>> numbered;
    for (const Platform::DirectoryEntry& entry : Platform::ListDirectory(hostFolder, prefix + "*.dmo")) {
        int number = 0;
        if (!entry.isDirectory && ParseDemoNumber(entry.name, prefix.size(), number))
            numbered.emplace_back(number, entry.name);
    }
    if (numbered.empty())
        return 0;
    // Pairs sort by number first, so 10 comes after 9.
    std::sort(numbered.begin(), numbered.end());
    if (deleteOldest && int(numbered.size()) >= keep) {
        std::error_code error;
        // With an error code, a failed delete does not throw.
        std::filesystem::remove(std::filesystem::path(hostFolder) / numbered.front().second, error);
    }
    return numbered.back().first;
}

} // namespace Lume
