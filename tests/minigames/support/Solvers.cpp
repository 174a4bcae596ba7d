// The minigame solvers registered with the playthrough driver under the
// minigame class names. Each acts only through the driver's input path (mouse
// messages into the window), waits out turns and boards, and returns once its
// screen has left the stack.
#include "locations/support/Playthrough.h"
#include "minigames/TwoMatchingModel.h"
#include "minigames/WheelsBoard.h"
#include "minigames/support/PairsSolver.h"
#include "minigames/support/WheelsBoardSolver.h"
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

// Linked into a playthrough test, the solvers are there before its first step.
struct SolverRegistration {
    SolverRegistration()
    {
        RegisterMinigameSolver("TWheelsBoard", SolveStoneRings);
        RegisterMinigameSolver("TwoMatchingMinigame", SolvePairs);
    }
} const kSolverRegistration;

} // namespace
} // namespace Lume::Testing
