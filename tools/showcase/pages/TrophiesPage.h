// The showcase's "trophies" page: the trophy list of a profile that played a
// little, drawn from the sample data the way the trophy room draws its list
// page: each row over the list line, 150 pixels apart.
#pragma once

#include "graphics/MemoryImage.h"

#include <memory>
#include <string>

class PlayerProfile;

namespace Lume::Showcase {

// Null, with the reason in error, when the data folder lacks an archive or a
// resource group fails to load. The scripted profile goes to profile when given.
std::unique_ptr<MemoryImage> RenderTrophiesPage(const std::string& dataFolder, std::string& error,
                                                std::shared_ptr<PlayerProfile>* profile = nullptr);

} // namespace Lume::Showcase
