/*
 * Looks up an environment variable, turning getenv's null into an empty string.
 */
#include "platform/Environment.h"

#include <cstdlib>

namespace Lume::Platform {

std::string EnvironmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace Lume::Platform
