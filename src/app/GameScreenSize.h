// The game's logical screen size: what the game application sets, and what code
// that measures against the application's screen falls back on without one
// (tools, the showcase, tests).
#pragma once

namespace Lume {

inline constexpr int kGameScreenWidth = 1024;
inline constexpr int kGameScreenHeight = 768;

} // namespace Lume
