/*
 * Answers three separate diagnostic questions that share no state: the highest screenshot number
 * in a folder, a text report of video figures, and the version of an executable. The two that look
 * at files report a miss as 0 or an empty text.
 */
#include "app/Diagnostics.h"

#include "common/Format.h"
#include "common/StringUtils.h"
#include "platform/DirectoryListing.h"
#include "platform/Folders.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>

namespace Lume {

namespace {
std::string Grouped(int64_t value)
{
    return WStringToString(GroupThousands(value));
}
} // namespace

int LargestScreenshotNumber(const std::string& hostFolder)
{
    static constexpr char kPrefix[] = "image";
    const size_t prefixLength = std::strlen(kPrefix);
    int largest = 0;
    for (const Platform::DirectoryEntry& entry : Platform::ListDirectory(hostFolder, "*.png")) {
        if (entry.name.compare(0, prefixLength, kPrefix) != 0)
            continue;
        // Only the number counts, whatever follows it.
        const char* digits = entry.name.c_str() + prefixLength;
        int number = 0;
        // Parsing stops at the first non-digit, so "image007_old.png" counts as 7. A name without
        // a number, or with one too large for int, gives an error and is skipped.
        const auto [end, error] = std::from_chars(digits, entry.name.c_str() + entry.name.size(), number);
        if (error == std::errc() && end != digits)
            largest = std::max(largest, number);
    }
    return largest;
}

std::string VideoStatsText(const VideoStats& stats)
{
    // The order must match that of formatImages and formatBytes, which share the index.
    static constexpr const char* kFormatNames[4] = {"A8R8G8B8", "A4R4G4B4", "R5G6B5", "Palette8"};
    std::string text = FormatString("3D-Mode is %s (3D is %s on this system)\r\n\r\n", stats.is3D ? "On" : "Off",
                                    stats.verdict.c_str());
    text += FormatString("Num Images: %d\r\n", stats.numImages);
    text += FormatString("Num Sounds: %d\r\n", stats.numSounds);
    // Shows used memory, total minus free. The division drops part kilobytes: 2047 bytes show as
    // 1.
    text += FormatString("Video Memory: %s/%s KB\r\n",
                         Grouped((stats.videoMemoryTotal - stats.videoMemoryFree) / 1024).c_str(),
                         Grouped(stats.videoMemoryTotal / 1024).c_str());
    text += FormatString("Texture Memory: %s KB\r\n", Grouped(stats.textureBytes / 1024).c_str());
    for (int format = 0; format < 4; ++format) {
        text += FormatString("%s: %d - %s KB\r\n", kFormatNames[format], stats.formatImages[format],
                             Grouped(stats.formatBytes[format] / 1024).c_str());
    }
    return text;
}

std::string ProductVersionOf(const std::string& path, const std::string& ownVersion)
{
    std::error_code error;
    const std::string executable = Platform::ExecutablePath();
    // Compares the files rather than the path texts, so a relative path or a link to the running
    // executable matches too. A path that does not exist sets the error and gives "".
    if (executable.empty() || !std::filesystem::equivalent(path, executable, error) || error)
        return "";
    return ownVersion;
}

} // namespace Lume
