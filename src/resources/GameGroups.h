// The resource groups that the game loads in the background, each with its
// extraction operation.
#pragma once

namespace Lume {

class ResourceGroupList;

// Registers the 20 location and minigame groups, in the order the game looks
// them up most.
void RegisterGameGroups(ResourceGroupList& list);

} // namespace Lume
