// The showcase's "groups" page: the sample manifests read from the built
// archives, "Init" and "TitleScreen" loaded and extracted, "CommonGame" loaded
// and extracted on a thread of its own, the game's background groups registered
// and "CampGame" loaded by the background loader through a handle; its images
// drawn through the resource-id table, each labelled with its id's name.
#pragma once

#include "graphics/MemoryImage.h"

#include <memory>
#include <string>
#include <vector>

namespace Lume::Showcase {

struct GroupsPageReport {
    // The total the loading screen was shown for, and what the worker loaded.
    int titleScreenTotal = 0;
    std::vector<std::string> loadedGroups;
    int groupsLoadedCalls = 0;
    // After the page's handle went: CampGame records and those without an image.
    int campRecords = 0;
    int campRecordsWithoutImage = 0;
    int loadingEndedLines = 0;
};

// Null, with the reason in error, when the data folder lacks an archive or a
// group fails to load.
std::unique_ptr<MemoryImage> RenderGroupsPage(const std::string& dataFolder, std::string& error,
                                              GroupsPageReport& report);

} // namespace Lume::Showcase
