// The game's nineteen trophies: created for a profile from the thresholds of
// "properties\\Trophies.xml" and the point values of the application's
// variables, and created again, fresh, when a finished game starts over.
#pragma once

#include <memory>

class PlayerProfile;
class Scene;

// Adds every trophy of the table that the profile does not hold yet, by id.
void BuildTrophyTable(const std::shared_ptr<PlayerProfile>& profile);
// The same with the thresholds of a scene already loaded; a variable the scene
// lacks keeps its default.
void BuildTrophyTable(const std::shared_ptr<PlayerProfile>& profile, const Scene& thresholds);
// Drops every trophy that is not won (failed and open ones alike), last first,
// and builds the table again: the won ones stay in front, in their order.
void RebuildTrophies(const std::shared_ptr<PlayerProfile>& profile);
