// The playthrough driver's solver of the rotation puzzle: it plays every
// stage as a player would, through the window. For each stage it reads the
// live board and the stage's hint path, works out the quarter turns that open
// each path piece towards the piece before and after it (the inlet and the
// outlet at the ends) and clicks each piece that many times, in rounds along
// the path, a piece's next click once its turn before it is over; it follows
// the tutorial when it runs, and waits for the stage changes until the screen
// has left.
#include "locations/support/MinigameSolvers.h"

#include "locations/support/Playthrough.h"
#include "minigames/RotateGame.h"
#include "widgets/ButtonWidget.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Lume::Testing {
namespace {

// A turn lasts 0.25 s; a little more lets its flow check run.
constexpr int kRotateSolverTurnMs = 270;
constexpr int kRotateSolverStageMs = 15000;

int RotateSolverTowards(const sRotateCell& from, const sRotateCell* to)
{
    for (int d = 0; d < 4; ++d)
        if (from.mpNeighbours[std::size_t(d)] == to)
            return d;
    return -1;
}

// (row, column) → quarter turns, in the order of the hint path.
std::vector<std::pair<std::pair<int, int>, int>> RotateSolverTurns(const TRotateGame& rotate)
{
    std::vector<std::pair<int, int>> path;
    for (const auto& [step, at] : rotate.mHintSteps)
        path.emplace_back(int(at.second), int(at.first));
    std::vector<std::pair<std::pair<int, int>, int>> turns;
    for (std::size_t k = 0; k < path.size(); ++k) {
        const sRotateCell& cell = rotate.mGrid.Cell(path[k].first, path[k].second);
        const sRotateCell* before =
            k == 0 ? &rotate.mStart : &rotate.mGrid.Cell(path[k - 1].first, path[k - 1].second);
        const sRotateCell* after =
            k + 1 == path.size() ? &rotate.mEnd : &rotate.mGrid.Cell(path[k + 1].first, path[k + 1].second);
        const std::set<int> wanted{RotateSolverTowards(cell, before), RotateSolverTowards(cell, after)};
        for (int t = 0; t < 4; ++t)
            if (std::set<int>{(cell.miOpenA + t) % 4, (cell.miOpenB + t) % 4} == wanted) {
                turns.emplace_back(path[k], t);
                break;
            }
    }
    return turns;
}

// Pipes turn each on their own and take no click while they turn: each
// round clicks every pipe along the path that still wants a turn and is not
// turning, so that one pipe's turns run while the hand clicks the others.
void RotateSolverClickTurns(Playthrough& pt, TRotateGame& rotate,
                            std::vector<std::pair<std::pair<int, int>, int>> turns)
{
    for (int waited = 0; !rotate.mbStageDone;) {
        bool wanted = false;
        bool clicked = false;
        for (auto& [at, count] : turns) {
            if (count == 0 || rotate.mbStageDone)
                continue;
            wanted = true;
            if (rotate.mGrid.Cell(at.first, at.second).mbTurning)
                continue;
            ClickNearCursor(pt, rotate,
                            *rotate.mCellButtons.at(std::size_t(at.first * rotate.miCols + at.second)));
            --count;
            clicked = true;
        }
        if (!wanted)
            return;
        if (!clicked) {
            if (waited > kRotateSolverStageMs)
                throw PlaythroughError("a rotation puzzle pipe's turn did not end");
            pt.Wait(Playthrough::kStepMs);
            waited += Playthrough::kStepMs;
        }
    }
}

// The tutorial's chain: the first text, the arrow on the first pipe (its
// click turns it), then the four texts that close with a click.
void RotateSolverTutorial(Playthrough& pt, TRotateGame& rotate)
{
    const auto boxShown = [&rotate] { return rotate.IsTutorialBoxVisible() || rotate.IsMessageBoxVisible(); };
    pt.WaitUntil(boxShown, 5000, "the rotation puzzle's first tutorial text");
    pt.CloseBox();
    pt.WaitUntil([&rotate] { return rotate.mFirstButton != nullptr && rotate.IsMessageBoxVisible(); }, 5000,
                 "the tutorial's arrow on the first pipe");
    ClickNearCursor(pt, rotate, *rotate.mFirstButton);
    pt.Wait(kRotateSolverTurnMs);
    for (int text = 0; text < 4; ++text) {
        pt.WaitUntil(boxShown, 5000, "the rotation puzzle's next tutorial text");
        pt.CloseBox();
    }
}

bool SolveRotateGame(Playthrough& pt, GamesBase& game)
{
    auto* rotate = dynamic_cast<TRotateGame*>(&game);
    if (rotate == nullptr)
        return false;
    const auto onTop = [&pt, rotate] { return pt.TopGameScreen() == rotate; };
    for (;;) {
        pt.WaitUntil(
            [&] {
                return !onTop() || (!rotate->mbStageDone && !rotate->mbBoardLocked &&
                                    int(rotate->mCellButtons.size()) == rotate->miRows * rotate->miCols &&
                                    !rotate->mCellButtons.empty());
            },
            kRotateSolverStageMs, "a rotation puzzle stage to be set up");
        if (!onTop())
            return true;
        if (rotate->mbTutorial)
            RotateSolverTutorial(pt, *rotate);
        RotateSolverClickTurns(pt, *rotate, RotateSolverTurns(*rotate));
        pt.WaitUntil([&] { return rotate->mbStageDone; }, 2000 + kRotateSolverTurnMs,
                     "the rotation puzzle stage to be won");
        if (rotate->mbAllDone || rotate->mbOneStage) {
            pt.WaitUntil([&] { return !onTop(); }, kRotateSolverStageMs, "the rotation puzzle to leave");
            return true;
        }
        // The next stage comes after the stage-finish animation.
        pt.WaitUntil([&] { return !onTop() || !rotate->mbStageDone; }, kRotateSolverStageMs,
                     "the next rotation puzzle stage");
    }
}

} // namespace

MinigameSolver RotateGameSolver()
{
    return SolveRotateGame;
}

} // namespace Lume::Testing
