// The riddle chest's playthrough solver ("TRiddleGame"): it knows the answer
// and clicks each tooth's button until that letter is right, follows the
// tutorial (closes its boxes, clicks the pointed tooth), closes a trophy
// pop-up, waits out the pause between riddles and the chest's opening, until
// the screen has left.
#include "locations/support/MinigameSolvers.h"

#include "app/ScreenManager.h"
#include "game/GamesBase.h"
#include "minigames/RiddleGame.h"
#include "widgets/ButtonWidget.h"

#include <algorithm>

namespace Lume::Testing {

namespace {

// Game time the solver takes at most for the whole chest.
constexpr int kRiddleSolverLimitMs = 600000;

// The next tooth to click: the pointed one while the tutorial's arrow is
// out (with its text), else the first position of the answer that shows a
// wrong letter.
const ButtonWidget* NextRiddleButton(const TRiddleGame& chest)
{
    const std::vector<std::shared_ptr<ButtonWidget>>& buttons = chest.GetLetterButtons();
    // The button keeps its flag after the arrow has gone.
    if (chest.IsMessageBoxVisible())
        for (const std::shared_ptr<ButtonWidget>& button : buttons)
            if (button && button->mIsExclusiveHitTarget)
                return button.get();
    if (chest.IsBusy() || chest.GetRiddleIndex() >= int(chest.GetRiddles().size()))
        return nullptr;
    const std::wstring& answer = chest.GetAnswer();
    for (int p = 1; p < chest.GetAnswerLength(); ++p) {
        const size_t tooth = size_t(chest.AnswerOffset() + p);
        if (chest.GetLetter(0, p) != answer[size_t(p)] && !chest.IsLocked(p) && tooth < buttons.size())
            return buttons[tooth].get();
    }
    return nullptr;
}

} // namespace

bool SolveRiddlePlaythrough(Playthrough& playthrough, GamesBase& game)
{
    auto* chest = dynamic_cast<TRiddleGame*>(&game);
    if (chest == nullptr)
        return false;
    ScreenRef entry;
    for (const ScreenRef& screen : playthrough.App().mScreens)
        if (screen.get() == chest)
            entry = screen;
    const auto onStack = [&] {
        const auto& screens = playthrough.App().mScreens;
        return entry && std::find(screens.begin(), screens.end(), entry) != screens.end();
    };
    for (int waited = 0; onStack(); waited += Playthrough::kStepMs) {
        if (waited > kRiddleSolverLimitMs)
            throw PlaythroughError(
                "the riddle chest was not solved: riddle " + std::to_string(chest->GetRiddleIndex()) +
                " of " + std::to_string(chest->GetRiddles().size()) + (chest->IsBusy() ? ", busy" : "") +
                (game.IsTutorialBoxVisible() ? ", tutorial box" : "") +
                (game.IsMessageBoxVisible() ? ", message box" : "") + ", " +
                std::to_string(chest->GetLetterButtons().size()) + " letter buttons");
        // A trophy pop-up (the riddles' own comes between two riddles) holds
        // the chest until a click closes it.
        if (playthrough.DismissTrophyPopUp())
            continue;
        if (const ButtonWidget* button = NextRiddleButton(*chest)) {
            // A click the chest did not take yet (a fade) is made again next round.
            ClickNearCursor(playthrough, *chest, *button);
            continue;
        }
        if (game.IsTutorialBoxVisible() || (game.IsMessageBoxVisible() && !chest->IsBusy())) {
            playthrough.CloseBox();
            continue;
        }
        playthrough.Wait(Playthrough::kStepMs);
    }
    return true;
}

} // namespace Lume::Testing
