/*
 * Keeps a table of maker functions parallel to a fixed list of class names. A name is looked up
 * once for its index, and that index picks the slot to fill or to call. Slots start empty, so a
 * listed name builds nothing until its maker is registered.
 */
#include "screens/LocationFactory.h"

#include "common/Log.h"
#include "game/GamesBase.h"

namespace {

LocationMakerTable& LocationFactoryMakers()
{
    // Constructed on first use, so a registration made during another file's static initialisation
    // still finds a ready table.
    static LocationMakerTable makers;
    return makers;
}

} // namespace

const std::array<const char*, kLocationClassCount + 1> LocationClassNames = {
    "TLocationA", "TLocationB", "TMemoBoard", "TLocationD", "TLocationE", "TLocationF", "TLocationG",
    "TLocationH", "TLocationI", "TLocationJ", "TLocationK", "TLocationL", nullptr};

int FindLocationClass(const std::string& name)
{
    // The bound is the class count, so the closing nullptr is never compared; "TMemoBoard" gives
    // 2.
    for (std::size_t index = 0; index < kLocationClassCount; ++index) {
        if (name == LocationClassNames[index])
            return static_cast<int>(index);
    }
    return -1;
}

bool RegisterLocationClass(const std::string& name, LocationMaker maker)
{
    const int index = FindLocationClass(name);
    if (index < 0) {
        Lume::LogFormat("Location class '%s' is not a location and cannot be registered\n", name.c_str());
        return false;
    }
    LocationFactoryMakers()[std::size_t(index)] = std::move(maker);
    return true;
}

std::shared_ptr<GamesBase> MakeLocation(const std::string& name, Lume::LumeAppBase* app)
{
    const int index = FindLocationClass(name);
    if (index < 0)
        return nullptr;
    const LocationMaker& maker = LocationFactoryMakers()[std::size_t(index)];
    if (!maker) {
        Lume::LogFormat("Location class '%s' is not available\n", name.c_str());
        return nullptr;
    }
    return maker(app);
}

LocationMakerTable GetLocationMakers()
{
    return LocationFactoryMakers();
}

void SetLocationMakers(LocationMakerTable makers)
{
    LocationFactoryMakers() = std::move(makers);
}
