// The built sample data set mounted for a screen test: with the data folder
// as the current folder, its two archives are added, the manifests read and
// the resource groups loaded.
#pragma once

#include "resources/PakInterface.h"
#include "resources/ResourceManager.h"

#include <initializer_list>
#include <string>

namespace Lume::Testing {

// The first manifest or group that failed, with the manager's error text;
// empty when everything was read.
inline std::string MountSampleData(PakInterface& archives, ResourceManager& resources,
                                   std::initializer_list<const char*> manifests,
                                   std::initializer_list<const char*> groups)
{
    archives.AddPakFile("2dGame\\data\\Game.pak", "..\\2DGAME\\DATA\\GAME\\");
    archives.AddPakFile("Properties.pak", "properties\\");
    for (const char* manifest : manifests)
        if (!resources.ParseResourcesFile(manifest))
            return resources.GetErrorText();
    for (const char* group : groups)
        if (!resources.LoadResources(group))
            return resources.GetErrorText();
    return {};
}

} // namespace Lume::Testing
