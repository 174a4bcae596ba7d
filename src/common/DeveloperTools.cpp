/*
 * Keeps one process-wide atomic switch, which can be on only in a build that carries the tools.
 */
#include "common/DeveloperTools.h"

#include <atomic>

namespace Lume {

namespace {
std::atomic<bool> gDeveloperToolsOn{kDeveloperToolsBuilt};
} // namespace

bool DeveloperToolsOn()
{
    return kDeveloperToolsBuilt && gDeveloperToolsOn.load();
}

void SetDeveloperToolsOn(bool on)
{
    gDeveloperToolsOn = on && kDeveloperToolsBuilt;
}

} // namespace Lume
