// The playthrough driver's built-in minigame solvers, registered under the
// minigames' class names.
#pragma once

#include "locations/support/Playthrough.h"

namespace Lume::Testing {

// "TRotateGame": every stage of the rotation puzzle along its hint path.
MinigameSolver RotateGameSolver();

} // namespace Lume::Testing
