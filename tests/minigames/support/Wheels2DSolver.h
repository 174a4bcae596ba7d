// The wheel puzzle's test solver: a breadth-first search over the positions
// of the wheels in play with the turn rule written out here (a turn moves a
// wheel and its linked wheel a quarter turn the same way), independent of
// the puzzle's own hint search.
#pragma once

#include <vector>

namespace Lume::Testing {

// One click: the wheel (0-based) and its sense (left button forward, right backward).
struct sWheelClick {
    int wheel;
    bool forward;
};

// The shortest list of clicks from the position (its first links.size()
// entries) to every wheel showing target; backward clicks only when allowed.
// Empty when already solved or when the target cannot be reached.
std::vector<sWheelClick> SolveWheels2D(std::vector<int> position, const std::vector<int>& links, int target,
                                       bool backward);

} // namespace Lume::Testing
