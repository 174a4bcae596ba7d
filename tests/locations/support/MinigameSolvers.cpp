#include "locations/support/MinigameSolvers.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "game/GamesBase.h"
#include "game/Hint.h"
#include "locations/support/PlaythroughInput.h"
#include "minigames/Wheels2D.h"
#include "minigames/support/Wheels2DSolver.h"
#include "objects/ActiveObject.h"
#include "widgets/ButtonEx.h"
#include "widgets/WidgetManager.h"

namespace Lume::Testing {

namespace {

// Game time the solver waits at most for one turn, stage change or box.
constexpr int kWheelsWaitMs = 15000;

// Times the solver solves a stage again from where the wheels stand when its
// clicks left the stage unsolved.
constexpr int kWheelsResolves = 3;
// Game time a click waits at most for the wheel's button to be on top.
constexpr int kWheelsCoveredMs = 2000;

// The click on the wheel's button, left (forward) or right (backward), once
// the button is the widget at its centre (as the game's screen fades in,
// another widget lies over the table a while and takes the click) or after
// kWheelsCoveredMs.
void ClickWheelButton(Playthrough& playthrough, const TMinigameWheels2D& wheels, int wheel,
                      bool forward = true)
{
    const std::shared_ptr<ActiveObject>& object = wheels.GetWheelButtons().at(size_t(wheel));
    if (!object || !object->GetButton())
        throw PlaythroughError("the wheel puzzle has no button for wheel " + std::to_string(wheel + 1));
    const ButtonEx& button = *object->GetButton();
    const ScreenPoint centre = WidgetCentre(button);
    WidgetManager& manager = *playthrough.App().mpWidgetManager;
    for (int waited = 0; waited < kWheelsCoveredMs && manager.GetWidgetAt(centre.x, centre.y) != &button;
         waited += Playthrough::kStepMs)
        playthrough.Wait(Playthrough::kStepMs);
    if (forward)
        playthrough.ClickAt(centre.x, centre.y);
    else
        playthrough.RightClickAt(centre.x, centre.y);
}

bool WheelsTakeClicks(const TMinigameWheels2D& wheels)
{
    return !wheels.GetWheelButtons().empty() && wheels.GetWheelButtons().front()->IsActive();
}

} // namespace

bool SolveWheels2DPlaythrough(Playthrough& playthrough, GamesBase& game)
{
    auto* wheels = dynamic_cast<TMinigameWheels2D*>(&game);
    if (wheels == nullptr)
        return false;
    LumeAppBase* app = gApplication;
    const std::wstring pointedText =
        app != nullptr ? app->GetString("WHEELS2D_TUT_MOVE_WHEEL") : std::wstring();
    int resolves = 0;
    int lastStage = 0;
    while (!wheels->IsFinished()) {
        playthrough.WaitUntil(
            [&] {
                return wheels->IsFinished() || game.IsTutorialBoxVisible() || game.IsMessageBoxVisible() ||
                       (WheelsTakeClicks(*wheels) && !wheels->IsSolved());
            },
            kWheelsWaitMs, "the wheels to take clicks");
        if (wheels->IsFinished())
            break;
        if (game.IsMessageBoxVisible() && game.GetMessageBox() &&
            game.GetMessageBox()->GetText() == pointedText) {
            // The tutorial points at wheel 1: only that click is taken.
            playthrough.WaitUntil([&] { return WheelsTakeClicks(*wheels); }, kWheelsWaitMs,
                                  "wheel 1 to take clicks");
            ClickWheelButton(playthrough, *wheels, 0);
            continue;
        }
        if (game.IsTutorialBoxVisible() || game.IsMessageBoxVisible()) {
            playthrough.CloseBox();
            continue;
        }
        const int stage = wheels->GetWheels();
        resolves = stage == lastStage ? resolves + 1 : 0;
        lastStage = stage;
        if (resolves > kWheelsResolves)
            throw PlaythroughError("the wheels of stage " + std::to_string(stage) +
                                   " stayed unsolved after " + std::to_string(kWheelsResolves) +
                                   " new solutions");
        const std::vector<sWheelClick> clicks =
            SolveWheels2D(wheels->GetOrientations(), wheels->GetLinks(), wheels->GetTarget(), true);
        if (clicks.empty())
            return false;
        for (const sWheelClick& click : clicks) {
            playthrough.WaitUntil([&] { return WheelsTakeClicks(*wheels); }, kWheelsWaitMs, "a turn to end");
            ClickWheelButton(playthrough, *wheels, click.wheel, click.forward);
        }
        // The next stage, or the same one still unsolved and taking clicks (a
        // click the game did not take): solved again from where it stands. A
        // trophy pop-up shown meanwhile (one won before the game comes in its
        // own time) holds the game until it is closed, as a player closes it.
        const auto popUp = [&game] { return game.GetMenu() && game.GetMenu()->IsTrophyPopupShown(); };
        do {
            playthrough.WaitUntil(
                [&] {
                    return popUp() || wheels->IsFinished() ||
                           (WheelsTakeClicks(*wheels) &&
                            (wheels->GetWheels() > stage || !wheels->IsSolved()));
                },
                kWheelsWaitMs, "the next stage");
        } while (popUp() && playthrough.DismissTrophyPopUp());
    }
    return true;
}

void AddMinigameSolvers(std::map<std::string, MinigameSolver>& solvers)
{
    solvers.emplace("TRotateGame", RotateGameSolver());
    solvers.emplace("TMinigameWheels2D", SolveWheels2DPlaythrough);
    solvers.emplace("TH1OrderGame", H1OrderGameSolver());
    solvers.emplace("TRiddleGame", SolveRiddlePlaythrough);
}

void ClickNearCursor(Playthrough& playthrough, const GamesBase& game, const Widget& button)
{
    const ScreenPoint at = WidgetPointNear(button, {int(game.GetCursorX()), int(game.GetCursorY())});
    playthrough.ClickAt(at.x, at.y);
}

} // namespace Lume::Testing
