// Reading the process's environment variables.
#pragma once

#include <string>

namespace Lume::Platform {

// The variable's value; "" when it is not set.
std::string EnvironmentValue(const char* name);

} // namespace Lume::Platform
