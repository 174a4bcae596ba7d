/*
 * Chooses the backend: LUME_HEADLESS set to exactly "1" gives the headless one before SDL is
 * tried, otherwise SdlBackend::Create decides. CreateBackend turns a null answer from
 * CreateDisplayBackend into a logged headless fallback.
 */
#include "platform/Backend.h"

#include "platform/HeadlessBackend.h"
#include "platform/Log.h"
#include "platform/SdlBackend.h"

#include <cstdlib>
#include <cstring>

namespace Lume::Platform {

std::unique_ptr<Backend> CreateDisplayBackend(std::string& reason)
{
    const char* headless = std::getenv("LUME_HEADLESS");
    if (headless && std::strcmp(headless, "1") == 0)
        return std::make_unique<HeadlessBackend>();
    return SdlBackend::Create(reason);
}

std::unique_ptr<Backend> CreateBackend()
{
    std::string reason;
    if (auto backend = CreateDisplayBackend(reason))
        return backend;
    LogLine("No display available (" + reason + "): running headless.");
    return std::make_unique<HeadlessBackend>();
}

} // namespace Lume::Platform
