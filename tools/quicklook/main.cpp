// quicklook <location class>: writes the player data folder of the folder that
// XDG_DATA_HOME names, holding one profile, "Profile_01", that stands at the
// location class. The game started with the same XDG_DATA_HOME picks that
// profile; Play continues at the location once its class is built into the
// game (until then it logs "Location class '<name>' is not available").
#include "common/PathUtils.h"
#include "app/game/GameIdentity.h"
#include "platform/Folders.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileFiles.h"
#include "screens/LocationFactory.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

namespace {

constexpr const char* kQuickLookProfile = "Profile_01";

int QuickLookUsage()
{
    std::fprintf(stderr, "usage: quicklook <location class>\nlocation classes:");
    for (const char* name : LocationClassNames)
        if (name != nullptr)
            std::fprintf(stderr, " %s", name);
    std::fprintf(stderr, "\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return QuickLookUsage();
    const std::string className = argv[1];
    PlayerProfile::SetLocationList(LocationClassNames.data());
    if (!PlayerProfile::IsLocationName(className)) {
        std::fprintf(stderr, "quicklook: '%s' is not a location class\n", className.c_str());
        return QuickLookUsage();
    }
    try {
        Lume::SetAppDataFolder(
            Lume::Platform::ApplicationDataFolder(Lume::kGameCompanyName, Lume::kGameProductName));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quicklook: %s\n", error.what());
        return 1;
    }
    auto profile = std::make_shared<PlayerProfile>();
    profile->mwsName = L"Quick look";
    profile->SetFileBase(kQuickLookProfile);
    profile->SetCurrentLocation(className);
    SetActiveProfile(profile);
    const bool saved = SaveProfileXml(kQuickLookProfile);
    SetActiveProfile(nullptr);
    if (!saved) {
        std::fprintf(stderr, "quicklook: the profile could not be written to \"%s\"\n",
                     ProfilePath(kQuickLookProfile, ".xml").c_str());
        return 1;
    }
    std::printf("%s\n", ProfilePath(kQuickLookProfile, ".xml").c_str());
    return 0;
}
