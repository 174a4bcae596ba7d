// The tweakable-value source scanner over a source file's lines, reading the
// value at every place it reports, as reparsing a changed source does.
#include "FuzzSupport.h"
#include "common/ModValParser.h"

#include <sstream>

using namespace Lume;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream source(std::string(reinterpret_cast<const char*>(data), size));
    SourceScanner scanner;
    std::string line;
    while (std::getline(source, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const SourceScanner::LineResult result = scanner.ScanLine(line, [&](size_t valueStart) {
            if (valueStart > line.size())
                __builtin_trap(); // the value must start inside the line
            ModValRecord record;
            return ParseModValText(line.c_str() + valueStart, record);
        });
        if (result != SourceScanner::LineResult::Ok)
            break;
    }
    (void)scanner.GetState();
    return 0;
}
