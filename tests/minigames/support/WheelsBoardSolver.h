// The stone-ring board's playthrough solver: the shortest turns that bring
// every ring to the symbol, found breadth-first over the ring positions (at
// most 4^6 of them) with the turn rule written out here, apart from the board.
#pragma once

#include <vector>

class TWheelsBoard;

namespace Lume::Testing {

struct sRingTurn {
    int ring = 0;
    // Forward is the left mouse button, backward any other.
    bool forward = true;
};

// Empty for a solved board, or one the turns cannot solve.
std::vector<sRingTurn> SolveWheelsBoard(const TWheelsBoard& board);

} // namespace Lume::Testing
