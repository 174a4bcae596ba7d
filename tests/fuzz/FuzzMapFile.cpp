// The map-file symbol reader: a crash report's text up to the first NUL byte of
// the input, and the map file after it (or a fixed report and the whole input
// as the map file when there is no NUL).
#include "FuzzSupport.h"
#include "app/MapFileSymbols.h"

#include <cstring>

using namespace Lume;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    const char* nul = static_cast<const char*>(std::memchr(bytes, 0, size));
    std::string report = "at 0000:00001008 and 0001:00000010 in 0000:0000FFFF";
    size_t mapStart = 0;
    if (nul) {
        report.assign(bytes, nul);
        mapStart = size_t(nul - bytes) + 1;
    }
    const std::string path = Fuzz::WriteInput(data + mapStart, size - mapStart, "input.map");
    ApplyMapFileSymbols(report, path);
    return 0;
}
