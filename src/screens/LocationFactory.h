// Turns a location class name into a new location. The twelve names are fixed;
// each location registers the maker of its class under its name, and the menu
// and the hand-over between locations build through MakeLocation.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

class GamesBase;

namespace Lume {
class LumeAppBase;
}

inline constexpr std::size_t kLocationClassCount = 12;
// In game order; null-terminated, as PlayerProfile::SetLocationList takes it.
extern const std::array<const char*, kLocationClassCount + 1> LocationClassNames;

// Builds a location with its arrival constructor.
using LocationMaker = std::function<std::shared_ptr<GamesBase>(Lume::LumeAppBase* app)>;

// The index of the name in LocationClassNames (exact bytes), or -1.
int FindLocationClass(const std::string& name);
// Stores the maker under a table name; a name outside the table is refused
// with a log line and false. An empty maker removes the entry.
bool RegisterLocationClass(const std::string& name, LocationMaker maker);
// The new location, or empty: a table name without a maker logs
// "Location class '<name>' is not available"; any other name logs nothing.
std::shared_ptr<GamesBase> MakeLocation(const std::string& name, Lume::LumeAppBase* app = nullptr);

// The whole table of makers, for tests that register their own screens and
// put the previous table back afterwards.
using LocationMakerTable = std::array<LocationMaker, kLocationClassCount>;
LocationMakerTable GetLocationMakers();
void SetLocationMakers(LocationMakerTable makers);
