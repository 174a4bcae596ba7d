// The game's identity, which names its application-data folder. Kept apart from
// GameApp.h so that tools writing into that folder need not link the game.
#pragma once

namespace Lume {

inline constexpr const char* kGameCompanyName = "Brenlow Tasko";
inline constexpr const char* kGameProductName = "Veltrania";

} // namespace Lume
