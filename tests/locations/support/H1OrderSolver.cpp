// The playthrough driver's solver of the stalactite melody: it plays as a
// player would, through the window. It closes the tutorial's boxes that a
// click closes, strikes the pointed stalactite while the tutorial's arrow
// shows, gives the first strike that starts the music, and otherwise waits
// until the game is not busy and strikes the current melody's next
// stalactite, until the screen has left.
#include "locations/support/MinigameSolvers.h"

#include "game/TutorialArrow.h"
#include "locations/support/Playthrough.h"
#include "locations/support/PlaythroughInput.h"
#include "minigames/H1OrderGame.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

namespace Lume::Testing {
namespace {

// Game time the solver waits at most for a demonstration, a box or the leave.
constexpr int kH1OrderSolverWaitMs = 30000;
// Rounds (each at least one update step) the whole game may take.
constexpr int kH1OrderSolverRounds = 60000;

void H1OrderSolverStrike(Playthrough& pt, const TH1OrderGame& order, int index)
{
    const Widget* button = order.StalactiteButton(index);
    if (button == nullptr)
        throw PlaythroughError("the stalactite melody has no button for stalactite " +
                               std::to_string(index + 1));
    const ScreenPoint centre = WidgetCentre(*button);
    pt.ClickAt(centre.x, centre.y);
}

// The tutorial's arrow points and waits for its click: the window takes only
// the pointed stalactite's clicks. An arrow whose click came fades out a
// while longer; it waits for nothing then, and another strike at its
// stalactite would be a wrong note that starts the demonstration again.
bool H1OrderSolverArrowWaits(Playthrough& pt, const TH1OrderGame& order)
{
    const std::shared_ptr<TutorialArrow>& arrow = order.GetTutorialArrow(2);
    return arrow && arrow->IsVisible() && pt.App().mpWidgetManager &&
           pt.App().mpWidgetManager->mExclusiveHitMode;
}

bool SolveH1OrderGame(Playthrough& pt, GamesBase& game)
{
    auto* order = dynamic_cast<TH1OrderGame*>(&game);
    if (order == nullptr)
        return false;
    const auto onTop = [&pt, order] { return pt.TopGameScreen() == order; };
    pt.WaitUntil([&] { return !onTop() || order->StalactiteButton(0) != nullptr; }, kH1OrderSolverWaitMs,
                 "the stalactite melody to be set up");
    for (int round = 0; onTop(); ++round) {
        if (round > kH1OrderSolverRounds)
            throw PlaythroughError("the stalactite melody was not won in time");
        if (order->IsTutorialBoxVisible() ||
            (order->IsMessageBoxVisible() && order->IsMessageClickClosable())) {
            pt.CloseBox();
            continue;
        }
        // Busy: a demonstration, or the win waiting for its leave.
        if (order->mbBusy || order->mvStalactites[0] == nullptr) {
            pt.Wait(Playthrough::kStepMs);
            continue;
        }
        // The tutorial's arrow takes only the pointed stalactite's clicks; so
        // does the first strike, which only starts the music.
        if (H1OrderSolverArrowWaits(pt, *order) || !order->mbStarted) {
            H1OrderSolverStrike(pt, *order, 0);
            continue;
        }
        const TH1OrderGame::Melody& melody = order->CurrentMelody();
        const std::size_t next = order->mvInput.size();
        if (next >= melody.size())
            throw PlaythroughError("the stalactite melody took more strikes than its melody has notes");
        H1OrderSolverStrike(pt, *order, melody[next].first);
    }
    return true;
}

} // namespace

MinigameSolver H1OrderGameSolver()
{
    return SolveH1OrderGame;
}

} // namespace Lume::Testing
