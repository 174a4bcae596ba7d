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

namespace Lume::Testing {

namespace {

// Game time the solver waits at most for one turn, stage change or box.
constexpr int kWheelsWaitMs = 15000;

void ClickWheelButton(Playthrough& playthrough, const TMinigameWheels2D& wheels, int wheel)
{
    const std::shared_ptr<ActiveObject>& object = wheels.GetWheelButtons().at(size_t(wheel));
    if (!object || !object->GetButton())
        throw PlaythroughError("the wheel puzzle has no button for wheel " + std::to_string(wheel + 1));
    const ButtonEx& button = *object->GetButton();
    const ScreenPoint centre = WidgetCentre(button);
    playthrough.ClickAt(centre.x, centre.y);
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
        const std::vector<sWheelClick> clicks =
            SolveWheels2D(wheels->GetOrientations(), wheels->GetLinks(), wheels->GetTarget(), false);
        if (clicks.empty())
            return false;
        for (const sWheelClick& click : clicks) {
            playthrough.WaitUntil([&] { return WheelsTakeClicks(*wheels); }, kWheelsWaitMs, "a turn to end");
            ClickWheelButton(playthrough, *wheels, click.wheel);
        }
        playthrough.WaitUntil(
            [&] {
                return wheels->IsFinished() || (wheels->GetWheels() > stage && WheelsTakeClicks(*wheels));
            },
            kWheelsWaitMs, "the next stage");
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

} // namespace Lume::Testing
