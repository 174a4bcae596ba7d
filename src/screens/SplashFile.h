// The splash-screen file: a list of splash images with their fades and
// timing, read into plain records, and the start times they give. Splashes
// with bad numbers are skipped with a log line; reading stops quietly at the
// first element that does not belong to the list.
#pragma once

#include <string>
#include <vector>

namespace Lume {
class XMLParser;
} // namespace Lume

// The file the splash screen reads, loose at the data root or in an archive.
inline constexpr const char* kSplashFileName = "Splashscreen.xml";

// The gap between the end of one splash and the start of the next.
inline constexpr float kSplashGap = 0.02f;

struct SplashEntry {
    std::string path;
    float fadeIn = 0.0f;
    float fadeOut = 0.0f;
    float stay = 0.0f;
    int x = 0;
    int y = 0;
    // The background colour, each 0 to 255; always opaque.
    int red = 0;
    int green = 0;
    int blue = 0;
};

// Reads the splashes from a parser already given its input. fileName only
// names the file in log lines. A parse error ends the list (what was read
// before it is kept) and is logged with the file and line.
std::vector<SplashEntry> ReadSplashFile(Lume::XMLParser& parser, const std::string& fileName);

// When each splash starts, counted from the start of the sequence, and (as
// the last value) when the sequence ends: one more value than splashes.
std::vector<float> SplashStartTimes(const std::vector<SplashEntry>& splashes);
