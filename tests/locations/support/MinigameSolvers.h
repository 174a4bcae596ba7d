// The minigame solvers the playthrough driver knows from the start, by the
// minigame's class name.
#pragma once

#include "locations/support/Playthrough.h"

#include <map>
#include <string>

namespace Lume::Testing {

// Adds the built-in solvers to the driver's table.
void AddMinigameSolvers(std::map<std::string, MinigameSolver>& solvers);

// "TRotateGame": every stage of the rotation puzzle along its hint path.
MinigameSolver RotateGameSolver();

// "TH1OrderGame": the stalactite melody's tutorial followed and its three
// melodies struck in order, each after its demonstration.
MinigameSolver H1OrderGameSolver();

// The wheel puzzle ("TMinigameWheels2D"): the tutorial followed (its boxes
// closed, the pointed wheel clicked), then every stage solved by a
// breadth-first search over the live orientations and links, each wheel
// clicked with the left button to turn it forward or the right one to turn
// it backward and each turn and stage change waited out, until the puzzle
// has finished.
bool SolveWheels2DPlaythrough(Playthrough& playthrough, GamesBase& game);

// The riddle chest ("TRiddleGame"): the tutorial followed (its boxes closed,
// the pointed tooth clicked), then on every riddle each position's tooth
// clicked until it shows the answer's letter, the pause between riddles and
// the chest's opening waited out, until the screen has left.
bool SolveRiddlePlaythrough(Playthrough& playthrough, GamesBase& game);

// A click on a button that takes clicks on its whole rectangle, at the point
// of its middle half nearest the game's cursor (WidgetPointNear), so that a
// row of such buttons is clicked along without a trip to each one's centre.
void ClickNearCursor(Playthrough& playthrough, const GamesBase& game, const Widget& button);

} // namespace Lume::Testing
