// One-line descriptions of the system and the libraries for crash reports.
#pragma once

#include <string>

namespace Lume::Platform {

// "<sysname> Ver: <release> <version> <machine>".
std::string OperatingSystemLine();
// The linked SDL version as "x.y.z".
std::string SdlVersionText();

} // namespace Lume::Platform
