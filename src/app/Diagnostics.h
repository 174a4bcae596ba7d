// Helpers of the application's diagnostic tools: screenshot numbering, the
// video statistics text and product versions of executable files.
#pragma once

#include <cstdint>
#include <string>

namespace Lume {

// The largest n of the "image<n>.png" files in a host folder, 0 when none;
// the next screenshot is number n + 1.
int LargestScreenshotNumber(const std::string& hostFolder);

struct VideoStats {
    bool is3D = false;
    // "Recommended", "Supported" or "Unsupported".
    std::string verdict = "Unsupported";
    int numImages = 0;
    int numSounds = 0;
    int64_t videoMemoryTotal = 0;
    int64_t videoMemoryFree = 0;
    int64_t textureBytes = 0;
    // Images and bytes of the texture formats 1, 2, 4 and 8, in that order.
    int formatImages[4] = {};
    int64_t formatBytes[4] = {};
};

// The text of the "Video Stats" box, lines ended by CR LF.
std::string VideoStatsText(const VideoStats& stats);

// The product version carried by an executable file: this program's own
// version for its executable, "" for any other file.
std::string ProductVersionOf(const std::string& path, const std::string& ownVersion);

} // namespace Lume
