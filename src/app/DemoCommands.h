// The command ids of the demo stream. Long records carry a 5-bit id; the two
// short records (mouse move and mouse button) a 1-bit sub-type.
#pragma once

#include "app/DemoResultChannel.h"

namespace Lume {

inline constexpr int DemoCommandMousePosition = 0;
inline constexpr int DemoCommandActivate = 1;
inline constexpr int DemoCommandSize = 2;
inline constexpr int DemoCommandKeyDown = 3;
inline constexpr int DemoCommandKeyUp = 4;
inline constexpr int DemoCommandCharacter = 5;
inline constexpr int DemoCommandClose = 6;
inline constexpr int DemoCommandMouseEnter = 7;
inline constexpr int DemoCommandMouseLeave = 8;
inline constexpr int DemoCommandLoadingComplete = 9;
inline constexpr int DemoCommandRegistrySubKeys = 10;
inline constexpr int DemoCommandRegistryRead = 11;
inline constexpr int DemoCommandRegistryWrite = 12;
inline constexpr int DemoCommandRegistryEraseKey = 13;
inline constexpr int DemoCommandFileExists = 14;
inline constexpr int DemoCommandFileRead = 15;
inline constexpr int DemoCommandFileWrite = 16;
inline constexpr int DemoCommandSyncBuffer = 18;
inline constexpr int DemoCommandAssertString = 19;
inline constexpr int DemoCommandAssertInt = 20;
inline constexpr int DemoCommandMouseWheel = 21;
inline constexpr int DemoCommandHandleComplete = 22;
inline constexpr int DemoCommandVideoData = 23;
// The loading screen of a background group load left at this step (file version 3).
inline constexpr int DemoCommandLoadingScreenDropped = 24;

inline constexpr int DemoShortMouseMove = 0;
inline constexpr int DemoShortMouseButton = 1;

} // namespace Lume
