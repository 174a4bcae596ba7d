/*
 * Builds the system and SDL version lines from what uname and the SDL library report at run time.
 */
#include "platform/SystemDescription.h"

#include <SDL.h>
#include <sys/utsname.h>

namespace Lume::Platform {

std::string OperatingSystemLine()
{
    utsname names{};
    if (uname(&names) != 0)
        return "Unknown Ver:";
    return std::string(names.sysname) + " Ver: " + names.release + " " + names.version + " " + names.machine;
}

std::string SdlVersionText()
{
    SDL_version version{};
    // Asks the loaded library, whose version can differ from that of the headers used to build.
    SDL_GetVersion(&version);
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
}

} // namespace Lume::Platform
