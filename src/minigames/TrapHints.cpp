// TrapMiniGame: the help. The stage's stored pushes follow the player's own
// (ticked, taken by an alternative, corrected when a block leaves its line);
// the hint shows the next push as a trail of sparks; a dead state brings the
// restart notice with a blinking hand; level "H" teaches the board over its
// first two stages.
#include "minigames/Trap.h"

#include "app/LumeAppBase.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "game/MenuInterface.h"
#include "game/TutorialArrow.h"
#include "scene/CommandManager.h"
#include "scene/Fader.h"
#include "scene/TransformTree.h"
#include "widgets/ButtonEx.h"
#include "widgets/ButtonWidget.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr float kTrapHintMessageFade = 0.2f;
// The restart notice's hand: a second up, a second down, for ever.
constexpr float kTrapHandPhase = 1.0f;
// The last tutorial text sits this far from the bar's question button.
constexpr float kTrapQuestionTextDx = 30.0f;
constexpr float kTrapQuestionTextDy = 40.0f;

// A stored coordinate as a column or row; a value no board has (the file may
// hold anything a number can spell) gives -1, which matches no cell.
int TrapHintCell(float value)
{
    // The range is tested before the cast because converting a float that does not fit an int is
    // undefined. A NaN fails the comparisons and also gives -1; 3.7 becomes 3.
    return value >= 0.0f && value < float(TrapMiniGame::kMaxDimension) ? int(value) : -1;
}

bool TrapHintStartsAt(const TrapGameHint& move, int x, int y)
{
    return TrapHintCell(move.mfSx) == x && TrapHintCell(move.mfSy) == y;
}

bool TrapHintEndsAt(const TrapGameHint& move, int x, int y)
{
    return TrapHintCell(move.mfDx) == x && TrapHintCell(move.mfDy) == y;
}

} // namespace

// Refuses while the board is busy or shaking; the result tells the caller whether the hint was
// given.
bool TrapMiniGame::ShowHintNow()
{
    if (mbBusy || mbShaking)
        return false;
    ShowHint();
    return true;
}

// Has three outcomes: the restart text when the stored pushes no longer lead anywhere, the
// last-move text when no usable push is left, and otherwise a trail of sparks from the block's
// cell to its target.
void TrapMiniGame::ShowHint()
{
    if (!mbHintValid) {
        ShowMessage(TrapScene() != nullptr ? TrapScene()->GetWString("Restart", L"") : std::wstring(),
                    kTrapHintMessageFade);
        return;
    }
    // Moves whose cells are off the board are passed over like moves that go nowhere.
    std::shared_ptr<TrapGameHint> next;
    // The list is in playing order, so the first push that is not done and really moves something
    // is the one to show. Those passed over are not marked done.
    for (const std::shared_ptr<TrapGameHint>& move : mvHintMoves) {
        if (!move || move->mbDone)
            continue;
        const int sx = TrapHintCell(move->mfSx);
        const int sy = TrapHintCell(move->mfSy);
        const int dx = TrapHintCell(move->mfDx);
        const int dy = TrapHintCell(move->mfDy);
        if (IsOnBoard(sx, sy) && IsOnBoard(dx, dy) && (sx != dx || sy != dy)) {
            next = move;
            break;
        }
    }
    if (!next) {
        Lume::LumeAppBase* app = AppOrGlobal();
        ShowMessage(app != nullptr ? app->GetString("TRAP_LAST_MOVE_HINT") : std::wstring(),
                    kTrapHintMessageFade);
        return;
    }
    const int sx = TrapHintCell(next->mfSx);
    const int sy = TrapHintCell(next->mfSy);
    const int dx = TrapHintCell(next->mfDx);
    const int dy = TrapHintCell(next->mfDy);
    // A push runs along one axis. From (1, 3) to (4, 3) gives a count of 3 and a step of (1, 0);
    // if both coordinates differed, only the column would be followed.
    const bool alongRow = sx != dx;
    const int count = alongRow ? std::abs(dx - sx) : std::abs(dy - sy);
    const int stepX = alongRow ? (dx > sx ? 1 : -1) : 0;
    const int stepY = alongRow ? 0 : (dy > sy ? 1 : -1);
    // The end is included, so a push over 3 cells lights 4 of them, from start to target, each
    // kHintTrailStep after the one before.
    for (int k = 0; k <= count; ++k) {
        const Lume::LumeVector2 at = CellCentre(sx + k * stepX, sy + k * stepY);
        GetCommandManager().AddCall([this, at] { SpawnParticles("PARTICLE_TRAP_HINT", at.x, at.y, true); },
                                    0.0f, kHintTrailStep * float(k));
    }
}

// Compares the push just made with the stored ones that start at the same cell and are not yet
// done. An exact match is ticked and ends the search; a matching alternative is ticked together
// with its push. If neither is found, TrackHintDeviation adapts the list.
void TrapMiniGame::UpdateHintProgress(int fromX, int fromY, int toX, int toY)
{
    bool matched = false;
    for (size_t i = 0; i < mvHintMoves.size(); ++i) {
        TrapGameHint& move = *mvHintMoves[i];
        if (move.mbDone || !TrapHintStartsAt(move, fromX, fromY))
            continue;
        if (TrapHintEndsAt(move, toX, toY)) {
            move.mbDone = true;
            return;
        }
        for (const std::shared_ptr<TrapGameHint>& alternative : move.mvAlternatives) {
            if (!TrapHintStartsAt(*alternative, fromX, fromY) || !TrapHintEndsAt(*alternative, toX, toY))
                continue;
            // An alternative marked mbOver also affects the push after it: with no alternatives of
            // its own that push is ticked as done, otherwise it takes over the path of its first
            // alternative.
            if (alternative->mbOver && i + 1 < mvHintMoves.size()) {
                TrapGameHint& next = *mvHintMoves[i + 1];
                if (next.mvAlternatives.empty()) {
                    next.mbDone = true;
                } else {
                    const TrapGameHint& first = *next.mvAlternatives.front();
                    next.mfSx = first.mfSx;
                    next.mfSy = first.mfSy;
                    next.mfDx = first.mfDx;
                    next.mfDy = first.mfDy;
                }
            }
            alternative->mbDone = true;
            move.mbDone = true;
            matched = true;
            break;
        }
    }
    if (!matched)
        TrackHintDeviation(fromX, fromY, toX, toY);
}

// Keeps the stored pushes usable after a push that is not among them. If the block stayed on its
// line, the stored push now starts where the block stands; if it left the line, a push that brings
// it back is put in front. A block that no open push starts from needs no change.
void TrapMiniGame::TrackHintDeviation(int fromX, int fromY, int toX, int toY)
{
    auto it = mvHintMoves.begin();
    for (; it != mvHintMoves.end(); ++it)
        if (!(*it)->mbDone && TrapHintStartsAt(**it, fromX, fromY))
            break;
    if (it == mvHintMoves.end())
        return;
    TrapGameHint& move = **it;
    if (TrapHintEndsAt(move, toX, toY))
        return;
    // Inserting invalidates the iterator, so each call is followed by a return. The reference to
    // the push stays good, because it refers to the shared object and not to the vector's element.
    const auto back = [&] {
        auto corrective = std::make_shared<TrapGameHint>();
        corrective->mfSx = float(toX);
        corrective->mfSy = float(toY);
        corrective->mfDx = float(fromX);
        corrective->mfDy = float(fromY);
        mvHintMoves.insert(it, corrective);
    };
    // Take a stored push from (2, 5) to (2, 1). If the block goes to (2, 3), the push now starts
    // at (2, 3). If it goes to (3, 5), a push from (3, 5) to (2, 5) is put before it and the
    // stored one stays unchanged.
    const int column = TrapHintCell(move.mfDx);
    const int row = TrapHintCell(move.mfDy);
    if (column == fromX) {
        // A push along a column that left it.
        if (toX != column) {
            back();
            return;
        }
    } else if (fromY == row && toY != row) {
        // A push along a row that left it.
        back();
        return;
    }
    move.mfSx = float(toX);
    move.mfSy = float(toY);
    // UpdateHintProgress accepts an alternative only if it starts at the pushed block's cell, so
    // the alternatives must follow the new start.
    SyncHintAlternatives(move);
}

// Only the start is copied; each alternative keeps its own target.
void TrapMiniGame::SyncHintAlternatives(TrapGameHint& move)
{
    for (const std::shared_ptr<TrapGameHint>& alternative : move.mvAlternatives) {
        alternative->mfSx = move.mfSx;
        alternative->mfSy = move.mfSy;
    }
}

void TrapMiniGame::ShowRestartMessage(int x, int y)
{
    Scene* scene = TrapScene();
    if (scene == nullptr)
        return;
    Callback then;
    // During the tutorial the notice leads on to step 3, which is the text about the timer's
    // release in the first stage and the lever in the second.
    if (IsTutorialActive())
        then = [this] { ShowTutorialStep(3); };
    ShowMessageCallback(scene->GetWString("Restart", L""), kTrapHintMessageFade, std::move(then));
    const std::shared_ptr<Lume::TFaderInf> hand =
        PulseRenderable(TrapImage("IMAGE_MINIGAME_TRAP_HAND"), kTrapHandPhase, kTrapHandPhase, 1.0f, 1.0f,
                        0.0f, true, nullptr);
    // Unnamed, at the cell's centre and at the cells' scale, until the scene is rebuilt.
    AddCellObject(x, y, hand, false);
}

// Turns false for good within the profile once the last step has marked the game as completed.
bool TrapMiniGame::IsTutorialActive() const
{
    return msLevel == "H" && !ProfileHasCompleted("TrapMiniGame");
}

// The stage and the step together select the text, and each text or arrow carries the callback to
// the next step. Calls outside the tutorial or its two stages do nothing, so callers need not
// check the stage first.
void TrapMiniGame::ShowTutorialStep(int step)
{
    Scene* scene = TrapScene();
    if (scene == nullptr || !IsTutorialActive())
        return;
    const auto text = [scene](const char* key) { return scene->GetWString(key, L""); };
    const auto next = [this](int k) -> Callback { return [this, k] { ShowTutorialStep(k); }; };
    if (miStage == 1) {
        switch (step) {
        case 0:
            ShowTutorialStart(text("TUTORIAL_1"), next(1), true, true);
            break;
        case 1:
            // The text gets no callback here; the step goes on through the arrow that points at
            // the first button.
            ShowTutorialText(text("TUTORIAL_2"), nullptr, false);
            if (!mvArrowButtons.empty())
                PointTutorialArrowAt(mvArrowButtons[0].get(), next(2), TutorialArrow::kNoPicture);
            break;
        case 2: {
            // The fourth button is used below, and CreateArrows may have made fewer.
            if (mvArrowButtons.size() < 4)
                break;
            HideTutorial();
            ShowTutorialText(text("TUTORIAL_3"), nullptr, false);
            // Pointed at one cell above the button; the button stays where it was.
            Lume::ButtonWidget& button = *mvArrowButtons[3];
            const float cell = miDimension > 0 ? mfBoardSize / float(miDimension) : 0.0f;
            const float x = button.mX;
            const float y = button.mY;
            button.Move(x, y - cell);
            PointTutorialArrowAt(&button, next(3), TutorialArrow::kNoPicture);
            button.Move(x, y);
            break;
        }
        case 3:
            HideTutorial();
            ShowTutorialText(text("TUTORIAL_4"), nullptr, true);
            ReleaseOrStartCountdown();
            break;
        default:
            break;
        }
        return;
    }
    if (miStage != 2)
        return;
    switch (step) {
    case 0:
        ShowTutorialStart(text("TUTORIAL_5"), next(1), true, true);
        break;
    case 1: {
        const std::shared_ptr<ClipBase> cell =
            scene->FindObject(GetBoardBlocks()->GetPath() + "." + CellName(1, 1));
        // If the cell has no picture, the text is placed from the origin instead of being left
        // out, so the steps still go on.
        const Lume::LumeVector2 at = cell ? cell->GetWorldPosition() : Lume::LumeVector2(0.0f, 0.0f);
        ShowTutorialTextAt(text("TUTORIAL_6"), at.x, at.y, next(2), true);
        break;
    }
    // The chain pauses here while the player tries the board. Step 3 is called from outside, by
    // DestroyBlockAt when a crystal is crushed or by the restart notice.
    case 2:
        ReleaseOrStartCountdown();
        break;
    case 3: {
        const std::shared_ptr<ClipBase> lever = scene->FindObject("_root.tremble.Lever");
        const Lume::LumeVector2 at = lever ? lever->GetWorldPosition() : Lume::LumeVector2(0.0f, 0.0f);
        ShowTutorialTextAt(text("TUTORIAL_8"), at.x, at.y, next(4), true);
        break;
    }
    case 4: {
        HideTutorial();
        const std::shared_ptr<TMenuIntereface>& menu = GetMenu();
        if (const std::shared_ptr<Lume::ButtonEx> question = menu ? menu->GetQuestionButton() : nullptr)
            ShowTutorialTextAt(
                text("TUTORIAL_9"), question->mX + kTrapQuestionTextDx, question->mY + kTrapQuestionTextDy,
                [this] { HideTutorial(); }, true);
        // After this the tutorial counts as finished and ShowTutorialStep returns at once, which
        // is why the closing callback above calls HideTutorial directly. The mark is set even if
        // the menu has no question button.
        MarkProfileCompleted("TrapMiniGame");
        break;
    }
    default:
        break;
    }
}

// A paused timer goes on from where it stood; otherwise a new countdown of kEndButtonCountdown is
// started. Without a menu there is nothing to release.
void TrapMiniGame::ReleaseOrStartCountdown()
{
    const std::shared_ptr<TMenuIntereface>& menu = GetMenu();
    if (!menu)
        return;
    if (menu->IsTimerPaused())
        menu->ResumeTimer();
    else
        menu->StartTimer(nullptr, kEndButtonCountdown);
}
