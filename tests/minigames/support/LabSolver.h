// The labyrinth's solution as a player finds it: the board's own path search
// leads from the character through every key to the exit, and an arrow lies
// wherever that route turns. Used by the screen's tests and by the solver
// registered with the playthrough driver.
#pragma once

#include "graphics/Vector.h"

#include <vector>

class cLabLevel;

namespace Lume::Testing {

struct sLabArrowPlan {
    int x = 0;
    int y = 0;
    // 0 up, 1 right, 2 down, 3 left.
    int dir = 0;
};

// The arrows for a run from the character's place through the keys (the
// nearest by route first) to the exit. False when a leg has no route, a turn
// falls where no arrow may lie, or the route crosses one of its own turns in
// another direction.
bool PlanLabArrows(const cLabLevel& board, std::vector<sLabArrowPlan>& arrows);

// The screen point at the middle of a sub-tile, from the board's origin as
// its last drawing placed it.
LumeVector2 LabSubTileCentre(const cLabLevel& board, int x, int y);

} // namespace Lume::Testing
