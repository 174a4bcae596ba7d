// Turning stored resource ids back into resource names: the application
// installs its id-to-name table once at start-up.
#pragma once

#include <functional>
#include <string>

namespace Lume {

using ResourceNameCallback = std::function<std::string(int)>;

// Replaces the callback; an empty one removes it.
void SetResourceNameCallback(ResourceNameCallback callback);
// The callback's answer for the id; empty while no callback is set.
std::string GetResourceNameById(int id);

} // namespace Lume
