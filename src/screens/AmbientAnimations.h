// Ambient life that locations and minigames start from their own handlers: a
// fish leaping out of the water at one of the places the current scene names,
// and a bat crossing the screen once. Both run as commands on the game screen
// they are given and are forgotten once started.
#pragma once

#include <memory>
#include <string>

class GamesBase;

namespace Lume {
class TTransformTree;
}

// The image and the cell strip the bat flies with.
inline constexpr const char* kBatImage = "IMAGE_NETOPEREK";

// One leap of the fish at a place k drawn from the scene's "FishJumpCount"
// places: the arc, the splashes, the rings and the sounds are queued on the
// game screen's commands, and the fish group leaves the screen 1.6 s after
// landing. Answers the seconds until the next leap ("FishJumpNextTime" +- 3);
// 10 and nothing done when the scene names no place.
float AnimateFishJump(GamesBase& game);

// Sends a bat across the screen at 1000 px/s from the left edge, out through
// the right edge or the top. The sprite is made into the caller's pointer,
// which the caller places in its scene; it is emptied when the flight ends
// (while the game screen lives). False, and no random number drawn, while a
// bat flies or when the bat image is not loaded. The flight's seconds go to
// outDuration when given.
bool AnimateBatFlight(GamesBase& game, const std::string& sound, float* outDuration,
                      std::shared_ptr<Lume::TTransformTree>& sprite);
