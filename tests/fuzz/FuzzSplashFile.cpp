// The splash-screen file reader over text in memory, then the timeline its
// splashes give. Every splash it keeps must have finite, non-negative times
// and channels within 0-255, and the timeline must never run backwards.
#include "FuzzSupport.h"
#include "resources/XMLParser.h"
#include "screens/SplashFile.h"

#include <cmath>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (Lume::Fuzz::SilenceLogs(), true);
    (void)quiet;
    Lume::XMLParser parser;
    parser.SetSourceText(std::string(reinterpret_cast<const char*>(data), size));
    const std::vector<SplashEntry> splashes = ReadSplashFile(parser, "Splashscreen.xml");
    for (const SplashEntry& splash : splashes) {
        for (const float time : {splash.fadeIn, splash.stay, splash.fadeOut}) {
            if (!std::isfinite(time) || time < 0)
                std::abort();
        }
        for (const int channel : {splash.red, splash.green, splash.blue}) {
            if (channel < 0 || channel > 255)
                std::abort();
        }
    }
    const std::vector<float> starts = SplashStartTimes(splashes);
    if (starts.size() != splashes.size() + 1)
        std::abort();
    for (size_t i = 1; i < starts.size(); ++i) {
        if (!(starts[i] >= starts[i - 1]))
            std::abort();
    }
    return 0;
}
