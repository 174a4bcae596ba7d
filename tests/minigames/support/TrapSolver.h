// The trap board as a player plans it: the live board copied into a small
// model with the step rules (the safety of fire lines, beams and figures,
// pushes, the step back, the shield push) and a breadth-first search over
// arrow presses for the shortest way to the exit column. Used by the board's
// tests and by the solver registered with the playthrough driver.
#pragma once

#include "minigames/Trap.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Lume::Testing {

// The board as the search sees it: the kinds, the heroine's cell, and what
// does not move (fire statues facing their way, crystal pairs until a
// fireball crushes them).
struct TrapModel {
    int n = 0;
    std::vector<int> kinds;
    int heroX = 0;
    int heroY = 0;
    std::vector<std::array<int, 3>> fires;
    std::vector<std::array<int, 4>> crystals;

    int& At(int x, int y) { return kinds[size_t(x * n + y)]; }
    int Kind(int x, int y) const { return kinds[size_t(x * n + y)]; }
    bool On(int x, int y) const { return x >= 0 && y >= 0 && x < n && y < n; }

    std::vector<bool> Safety() const;
    // The model after one arrow press; nothing when the press changes nothing.
    std::optional<TrapModel> Step(int dir) const;
    // What a push to (x, y) sets off: a block pushed across a beam into it is
    // crushed; a small figure new on a statue's line before a crystal makes
    // the statue shoot the crystal pair away.
    void CrushAfterPush(int x, int y, int dir);
    void FireAt(int x, int y);
    void CrushCrystalAt(int x, int y);
    std::string Key() const { return std::string(kinds.begin(), kinds.end()) + char(heroX) + char(heroY); }
};

// The board, its statues, its whole crystal pairs and the heroine's cell as the screen holds them now.
TrapModel TrapModelOf(const TrapMiniGame& screen);

// The shortest run of presses to the exit column, breadth first.
std::optional<std::vector<int>> SolveTrap(const TrapModel& start);

class Playthrough;

// Called on every pass of the driver's trap solver, before it looks at the
// board: a test may wait, draw or take pictures there.
using TrapSolverWatch = std::function<void(TrapMiniGame&)>;

// The driver's "TrapMiniGame" solver (with the driver's solvers, in
// Solvers.cpp) with a watch on every pass; false when it could not win.
bool SolveTrapScreenWatched(Playthrough& play, GamesBase& game, const TrapSolverWatch& watch);

} // namespace Lume::Testing
