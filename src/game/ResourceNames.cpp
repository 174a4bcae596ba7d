/*
 * Keeps one process-wide callback that turns a resource id into its name.
 */
#include "game/ResourceNames.h"

#include <utility>

namespace Lume {

namespace {

ResourceNameCallback& Callback()
{
    // Built on first use, so static initializers elsewhere can set it.
    static ResourceNameCallback callback;
    return callback;
}

} // namespace

void SetResourceNameCallback(ResourceNameCallback callback)
{
    Callback() = std::move(callback);
}

std::string GetResourceNameById(int id)
{
    const ResourceNameCallback& callback = Callback();
    return callback ? callback(id) : std::string();
}

} // namespace Lume
