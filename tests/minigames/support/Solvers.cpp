// The minigame solvers registered with the playthrough driver under the
// minigame class names. Each acts only through the driver's input path (mouse
// messages into the window), waits out turns and boards, and returns once its
// screen has left the stack.
#include "locations/support/Playthrough.h"
#include "minigames/LabLevel.h"
#include "minigames/LabPlayer.h"
#include "minigames/Labirynth.h"
#include "minigames/TwoMatchingModel.h"
#include "minigames/WheelsBoard.h"
#include "minigames/support/LabSolver.h"
#include "minigames/support/PairsSolver.h"
#include "minigames/support/WheelsBoardSolver.h"
#include "objects/ActiveObject.h"
#include "widgets/ButtonEx.h"
#include "widgets/ButtonWidget.h"

#include <algorithm>
#include <memory>

namespace Lume::Testing {
namespace {

// Game time a solver may take before it gives up.
constexpr int kSolverLimitMs = 600000;

// The stack's reference to the screen, held so that its address stays its
// own while the solver asks whether it is still there.
ScreenRef StackEntry(Playthrough& play, const GamesBase& game)
{
    for (const ScreenRef& screen : play.App().mScreens)
        if (dynamic_cast<const GamesBase*>(screen.get()) == &game)
            return screen;
    return nullptr;
}

bool OnStack(Playthrough& play, const ScreenRef& screen)
{
    const auto& screens = play.App().mScreens;
    return std::find(screens.begin(), screens.end(), screen) != screens.end();
}

void ClickCentre(Playthrough& play, const ButtonWidget& button, bool left = true)
{
    const int x = button.mX + button.mWidth / 2;
    const int y = button.mY + button.mHeight / 2;
    if (left)
        play.ClickAt(x, y);
    else
        play.RightClickAt(x, y);
}

// Each board: its start hint waited out, then the shortest turns pressed on
// the ring buttons (left forward, right backward), each turn waited out
// before the next; after the last board the screen hands over and leaves.
bool SolveStoneRings(Playthrough& play, GamesBase& game)
{
    auto* board = dynamic_cast<TWheelsBoard*>(&game);
    const ScreenRef entry = StackEntry(play, game);
    if (board == nullptr || !entry)
        return false;
    const auto settled = [board] {
        for (int r = 0; r < board->GetRings(); ++r)
            if (board->GetRing(r).miBusy != 0)
                return false;
        return true;
    };
    for (int waited = 0; OnStack(play, entry); waited += Playthrough::kStepMs) {
        if (waited > kSolverLimitMs)
            return false;
        if (!board->IsReady() || board->IsMessageBoxVisible() || !settled()) {
            play.Wait(Playthrough::kStepMs);
            continue;
        }
        const std::vector<sRingTurn> turns = SolveWheelsBoard(*board);
        if (turns.empty()) {
            play.Wait(Playthrough::kStepMs);
            continue;
        }
        const ButtonWidget* button = board->GetRingButton(turns.front().ring);
        if (button == nullptr)
            return false;
        // One turn at a time: the board is searched again once it has settled.
        ClickCentre(play, *button, turns.front().forward);
    }
    return true;
}

// The tutorial's boxes closed and its pointed clicks made as a player makes
// them; on each board the equal pair clicked, first then second, and the
// next board waited for, until the screen has left.
bool SolvePairs(Playthrough& play, GamesBase& game)
{
    auto* screen = dynamic_cast<TwoMatchingMinigame*>(&game);
    const ScreenRef entry = StackEntry(play, game);
    if (screen == nullptr || !entry)
        return false;
    for (int waited = 0; OnStack(play, entry); waited += Playthrough::kStepMs) {
        if (waited > kSolverLimitMs)
            return false;
        if (screen->IsTutorialBoxVisible()) {
            play.CloseBox();
            continue;
        }
        ButtonWidget* first = nullptr;
        ButtonWidget* second = nullptr;
        const std::shared_ptr<TwoMatchingMinigame::TwoMatchingGame>& model = screen->GetGame();
        if (!model || model->IsLocked() || !NextPairButtons(*screen, first, second)) {
            play.Wait(Playthrough::kStepMs);
            continue;
        }
        // A click the screen did not take yet (a fade, a box coming) is made
        // again on the next round; the selection tells which one is due.
        const auto* selected = model->GetSelected();
        ClickCentre(play, selected != nullptr && selected->mButton.get() == first ? *second : *first);
        play.Wait(100);
    }
    return true;
}

// The tutorial followed (its boxes closed, its point clicked); then the
// arrows of the board's own path search laid, each clicked until it points
// its way, and Start pressed; a run sent back is laid out again, until the
// screen has handed over and left.
bool SolveLabyrinth(Playthrough& play, GamesBase& game)
{
    auto* lab = dynamic_cast<TLabirynth*>(&game);
    const ScreenRef entry = StackEntry(play, game);
    if (lab == nullptr || !entry)
        return false;
    for (int waited = 0; OnStack(play, entry); waited += Playthrough::kStepMs) {
        if (waited > kSolverLimitMs)
            return false;
        const std::shared_ptr<cLabLevel>& board = lab->GetLevel();
        const std::shared_ptr<ButtonEx>& start = lab->GetStartButton();
        if (!board || !board->mpPlayer || !start || lab->IsFinished()) {
            play.Wait(Playthrough::kStepMs);
            continue;
        }
        const std::shared_ptr<ActiveObject>& point = lab->GetArrowTutorialPoint();
        if (point && point->IsActive() && point->GetButton()) {
            ClickCentre(play, *point->GetButton());
            continue;
        }
        if (lab->IsTutorialBoxVisible() || lab->IsMessageBoxVisible()) {
            play.CloseBox();
            continue;
        }
        const cLabPlayer& player = *board->mpPlayer;
        if (lab->IsTutorialLocked() || !start->GetHitWhenHidden() || player.mbMoving ||
            player.mbFollowingPath) {
            play.Wait(Playthrough::kStepMs);
            continue;
        }
        // A drawn frame puts the board in its place on the screen.
        play.Wait(Playthrough::kStepMs, true);
        std::vector<sLabArrowPlan> plan;
        if (!PlanLabArrows(*board, plan))
            return false;
        for (const sLabArrowPlan& arrow : plan) {
            for (int click = 0; click < 5; ++click) {
                const std::shared_ptr<cLabArrow>& laid = board->ArrowAt(arrow.x, arrow.y);
                if (laid && laid->miDir == arrow.dir)
                    break;
                const LumeVector2 at = LabSubTileCentre(*board, arrow.x, arrow.y);
                play.ClickAt(int(at.x), int(at.y));
            }
        }
        // A click the screen did not take yet is made again on the next round.
        ClickCentre(play, *start);
        play.Wait(100);
    }
    return true;
}

// Linked into a playthrough test, the solvers are there before its first step.
struct SolverRegistration {
    SolverRegistration()
    {
        RegisterMinigameSolver("TWheelsBoard", SolveStoneRings);
        RegisterMinigameSolver("TwoMatchingMinigame", SolvePairs);
        RegisterMinigameSolver(TLabirynth::kTypeName, SolveLabyrinth);
    }
} const kSolverRegistration;

} // namespace
} // namespace Lume::Testing
