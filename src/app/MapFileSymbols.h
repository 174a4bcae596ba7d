// Replaces "SSSS:OOOOOOOO" logical addresses in a crash report by the symbol
// names and source lines of a linker map file.
#pragma once

#include <string>

namespace Lume {

// The first "*.map" file in a folder, or "" when there is none.
std::string FindMapFile(const std::string& folder);
// Does nothing when the file cannot be read.
void ApplyMapFileSymbols(std::string& report, const std::string& mapPath);

} // namespace Lume
