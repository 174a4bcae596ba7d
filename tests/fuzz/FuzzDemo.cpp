// The demo file reader on a whole file, as the game reads one before playback.
#include "FuzzSupport.h"
#include "app/DemoFile.h"

#include <string_view>

using namespace Lume;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The seed files were recorded as this version; others are refused early.
    static const std::string version = "1.0.7";
    DemoFileContents contents;
    std::string error;
    if (DecodeDemoFile(std::string_view(reinterpret_cast<const char*>(data), size), version, contents, error)) {
        // What was read writes back to a file that reads the same.
        DemoFileContents again;
        if (!DecodeDemoFile(EncodeDemoFile(contents), version, again, error) || again.markers != contents.markers ||
            again.stream != contents.stream || again.seed != contents.seed)
            __builtin_trap();
    }
    return 0;
}
