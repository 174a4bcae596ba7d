// The showcase's "resources" page: both sample manifests read from the built
// archives, the groups "Init" and "CommonGame" loaded through the resource
// manager, and what they hold drawn: each font's id in that font, each image
// with its id, and each group's resource count.
#pragma once

#include "graphics/MemoryImage.h"

#include <memory>
#include <string>

namespace Lume::Showcase {

// Null, with the reason (naming the file) in error, when the data folder lacks
// an archive or a manifest or a group fails to load.
std::unique_ptr<MemoryImage> RenderResourcesPage(const std::string& dataFolder, std::string& error);

} // namespace Lume::Showcase
