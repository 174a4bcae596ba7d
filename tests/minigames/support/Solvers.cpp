// The minigame solvers registered with the playthrough driver under the
// minigame class names. Each acts only through the driver's input path (mouse
// messages into the window), waits out turns and boards, and returns once its
// screen has left the stack.
#include "clips/Clip.h"
#include "game/Hint.h"
#include "game/TutorialArrow.h"
#include "locations/support/Playthrough.h"
#include "locations/support/PlaythroughInput.h"
#include "minigames/HiddenMatching.h"
#include "minigames/LabLevel.h"
#include "minigames/LabPlayer.h"
#include "minigames/Labirynth.h"
#include "minigames/MemoBoard.h"
#include "minigames/SlidersBoard.h"
#include "minigames/SlidersHint.h"
#include "minigames/SlidersMinigame.h"
#include "minigames/TwoMatchingModel.h"
#include "minigames/WheelsBoard.h"
#include "minigames/support/LabSolver.h"
#include "minigames/support/PairsSolver.h"
#include "minigames/support/TrapSolver.h"
#include "minigames/support/WheelsBoardSolver.h"
#include "objects/ActiveObject.h"
#include "objects/BaseObject.h"
#include "objects/Item.h"
#include "platform/HeadlessWindow.h"
#include "scene/SimplePhysic.h"
#include "widgets/ButtonEx.h"
#include "widgets/ButtonWidget.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace Lume::Testing {
namespace {

// Game time a solver may take before it gives up.
constexpr int kSolverLimitMs = 600000;
// How long a solver waits for the screen to take its click before it goes on
// (a click not taken is made again on a later round).
constexpr int kClickTakenLimitMs = 100;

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

// Steps until done holds, at most limitMs of game time; done is asked before
// the first step, so a state that holds already costs none. False when it
// never held.
bool SolverStepsUntil(Playthrough& play, const std::function<bool()>& done, int limitMs)
{
    return StepUntilDone([&play] { play.Wait(Playthrough::kStepMs); }, done, limitMs / Playthrough::kStepMs);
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

// Each board: once its rings take clicks, the shortest turns pressed on the
// ring buttons (left forward, right backward), each turn waited out before
// the next; the start hint stays up for seconds but holds no input, so the
// turns do not wait for it. After the last board the screen hands over and
// leaves.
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
        if (!board->IsReady() || !settled()) {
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
        // again on the next round; the selection tells which one is due. The
        // solver goes on once the click is taken: a pick, or the pair's lock.
        const auto* selected = model->GetSelected();
        ClickCentre(play, selected != nullptr && selected->mButton.get() == first ? *second : *first);
        SolverStepsUntil(
            play, [&] { return model->IsLocked() || model->GetSelected() != selected; }, kClickTakenLimitMs);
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

// The centre of an object's button; false without one.
bool ObjectButtonCentre(const ActiveObject* object, int& x, int& y)
{
    if (object == nullptr || !object->GetButton())
        return false;
    const ButtonEx& button = *object->GetButton();
    x = int(button.mX) + button.mWidth / 2;
    y = int(button.mY) + button.mHeight / 2;
    return true;
}

// A point of the gem that no other gem covers (the top gem takes a press),
// or with onlyPlaced none of the gems already in place; false when they
// cover all of it.
bool FreePointOfGem(const TMemoBoard& board, int gem, LumeVector2& out, bool onlyPlaced = false)
{
    const TRect<int> bounds = board.mvGemBodies[std::size_t(gem)]->GetBounds();
    for (int fy = 1; fy <= 7; ++fy) {
        for (int fx = 1; fx <= 7; ++fx) {
            const LumeVector2 p(float(bounds.mX + bounds.mWidth * fx / 8),
                                float(bounds.mY + bounds.mHeight * fy / 8));
            bool covered = false;
            for (std::size_t other = 0; other < board.mvGemBodies.size() && !covered; ++other)
                covered = int(other) != gem && (!onlyPlaced || board.IsGemInPlace(int(other))) &&
                          TMemoBoard::BoundsHold(board.mvGemBodies[other]->GetBounds(), p);
            if (!covered) {
                out = p;
                return true;
            }
        }
    }
    return false;
}

// A point of a moving gem for a press: its middle when no other gem covers
// it (a gem moves a few pixels a step), else any free point of it.
bool MemoMovingGemPoint(const TMemoBoard& board, int gem, LumeVector2& out)
{
    const LumeVector2 middle = board.mvGemBodies[std::size_t(gem)]->GetPosition();
    bool covered = false;
    for (std::size_t other = 0; other < board.mvGemBodies.size() && !covered; ++other)
        covered = int(other) != gem && TMemoBoard::BoundsHold(board.mvGemBodies[other]->GetBounds(), middle);
    if (!covered) {
        out = middle;
        return true;
    }
    return FreePointOfGem(board, gem, out);
}

// The bounds a gem of the given bounds has with its centre on a point.
TRect<int> MemoGemBoundsAt(const TRect<int>& bounds, const LumeVector2& centre)
{
    const float halfWidth = float(bounds.mWidth) / 2.0f;
    const float halfHeight = float(bounds.mHeight) / 2.0f;
    return {int(centre.x - halfWidth), int(centre.y - halfHeight), bounds.mWidth, bounds.mHeight};
}

bool MemoRectsMeet(const TRect<int>& a, const TRect<int>& b)
{
    return a.mX <= b.mX + b.mWidth && b.mX <= a.mX + a.mWidth && a.mY <= b.mY + b.mHeight &&
           b.mY <= a.mY + a.mHeight;
}

// Where the held gem lands when let go with its centre on a point: the first
// hole of the tray its bounds hold that no other gem lies on (the board's own
// rule); false when it would fall.
bool MemoSnapHole(const TMemoBoard& board, const TRect<int>& bounds, const LumeVector2& at, LumeVector2& out)
{
    const LumeVector2 centre = board.BoardCentre();
    const TRect<int> there = MemoGemBoundsAt(bounds, at);
    for (const auto& hole : TMemoBoard::HoleTable()) {
        const LumeVector2 p(centre.x + float(hole.first), centre.y + float(hole.second));
        if (TMemoBoard::BoundsHold(there, p) && board.IsPointFree(p)) {
            out = p;
            return true;
        }
    }
    return false;
}

// Where a gem the press took up instead of the one under it is set down, so
// that the one under comes free: its own hole when no gem lies there and the
// gem would not lie over the under gem in it; else a hole where it lands neither in its own hole, nor on the
// under gem's hole, nor over the under gem, one that no gem has as its target
// first; else a point low on the floor, where it falls clear of every hole.
// The gem is held: the board's free points leave it out.
LumeVector2 MemoSetAsidePoint(const TMemoBoard& board, int taken, int under)
{
    const TRect<int> bounds = board.mvGemBodies[std::size_t(taken)]->GetBounds();
    const TRect<int> underBounds = board.mvGemBodies[std::size_t(under)]->GetBounds();
    const LumeVector2 home = board.TargetPoint(taken);
    LumeVector2 landing;
    if (board.IsPointFree(home) && MemoSnapHole(board, bounds, home, landing) && landing == home &&
        !MemoRectsMeet(MemoGemBoundsAt(bounds, home), underBounds))
        return home;
    const LumeVector2 centre = board.BoardCentre();
    for (const bool spareOnly : {true, false}) {
        for (const auto& hole : TMemoBoard::HoleTable()) {
            const LumeVector2 p(centre.x + float(hole.first), centre.y + float(hole.second));
            if (!board.IsPointFree(p) || !MemoSnapHole(board, bounds, p, landing) || landing == home ||
                landing == board.TargetPoint(under) ||
                MemoRectsMeet(MemoGemBoundsAt(bounds, landing), underBounds))
                continue;
            bool target = false;
            for (int i = 0; i < int(board.mvGemBodies.size()) && !target; ++i)
                target = board.TargetPoint(i) == landing;
            if (!spareOnly || !target)
                return landing;
        }
    }
    // On the floor, as low as the hand may bring it, where its bounds hold
    // no hole and miss the under gem.
    for (float y = TMemoBoard::kFloorY; y > TMemoBoard::kDragTop; y -= 8.0f)
        for (float x = TMemoBoard::kLeftWall; x <= TMemoBoard::kRightWall; x += 8.0f) {
            const LumeVector2 p(x, y);
            if (!MemoSnapHole(board, bounds, p, landing) &&
                !MemoRectsMeet(MemoGemBoundsAt(bounds, p), underBounds))
                return p;
        }
    return home;
}

// A gem carried as a hand does it: pressed on its button (where no other gem
// lies over it when there is such a point), moved to the target of the gem
// the press took up (read live from the tray), let go there. A gem taken up
// instead of the one under it is set down aside (MemoSetAsidePoint); the one
// under is carried on a later round.
void DragGem(Playthrough& play, TMemoBoard& board, int gem, LumeVector2 from)
{
    play.PointAt(int(from.x), int(from.y));
    // A gem still bouncing on the floor has moved on while the hand came:
    // the press goes where it is now, as near its middle as no other gem covers.
    if (!board.mvGemBodies[std::size_t(gem)]->IsStopped() && MemoMovingGemPoint(board, gem, from))
        play.PointAt(int(from.x), int(from.y));
    play.App().Window().InjectMouseButton(Platform::MouseButton::Left, true, int(from.x), int(from.y));
    play.Wait(Playthrough::kStepMs);
    const auto held = std::find(board.mvGemBodies.begin(), board.mvGemBodies.end(), board.mDragged);
    const int taken = held != board.mvGemBodies.end() ? int(held - board.mvGemBodies.begin()) : -1;
    LumeVector2 to = taken >= 0 ? board.TargetPoint(taken) : from;
    if (taken >= 0 && taken != gem)
        to = MemoSetAsidePoint(board, taken, gem);
    play.PointAt(int(to.x), int(to.y));
    play.Wait(Playthrough::kStepMs);
    play.App().Window().InjectMouseButton(Platform::MouseButton::Left, false, int(to.x), int(to.y));
    play.Wait(Playthrough::kStepMs);
}

// Before the memory game: the crystal taken from the chink, brought from the
// bar to its slot, then the launch spot clicked.
void LaunchMemoGame(Playthrough& play, TMemoBoard& board)
{
    play.WaitUntil([&board] { return board.mChink && board.mCrystalSlot; }, 10000, "the chink and the slot");
    // The location's start hint first, when it comes within half a second.
    if (SolverStepsUntil(
            play, [&board] { return board.IsMessageBoxVisible() || board.IsTutorialBoxVisible(); }, 500))
        play.CloseBox();
    play.ClickObject("Chink");
    play.WaitUntil(
        [] {
            BaseObjectRef ref;
            const auto* crystal = dynamic_cast<const Item*>(ref.FindByName(TMemoBoard::kCrystalItem).Get());
            return crystal != nullptr && crystal->GetState() == Item::kStateInInventory;
        },
        10000, "the crystal in the bar");
    play.Wait(200);
    play.TakeFromBar(TMemoBoard::kCrystalItem);
    play.UseHeldOn("HiddenCrystalSlot");
    play.WaitUntil([&board] { return board.mLaunchSpot != nullptr; }, 2000, "the launch spot");
    play.ClickObject("M2");
    play.WaitUntil([&board] { return board.mbInMemoGame; }, 2000, "the launch");
}

// The memory board from a fresh arrival: the crystal quest and the launch;
// then accept on each shown stage (also where the tutorial's arrow points at
// it), the tutorial's other boxes closed, each gem carried into its hole
// once the tray takes presses, caught while it still bounces on the floor
// (the last drop wins the stage), three stages; then the exit to location D
// once it opens.
bool SolveMemoBoard(Playthrough& play, GamesBase& game)
{
    auto* board = dynamic_cast<TMemoBoard*>(&game);
    const ScreenRef entry = StackEntry(play, game);
    if (board == nullptr || !entry)
        return false;
    play.WaitUntil([board] { return board->mBoardBody != nullptr; }, 10000, "the board's set-up");
    if (!board->mbCrystalPlaced && !board->mbEnded)
        LaunchMemoGame(play, *board);
    bool exitClicked = false;
    for (int waited = 0; OnStack(play, entry); waited += Playthrough::kStepMs) {
        if (waited > kSolverLimitMs)
            return false;
        int x = 0;
        int y = 0;
        if (board->mbVerifyTutorialOpen && board->mAcceptButton &&
            ObjectButtonCentre(board->mAcceptButton.get(), x, y)) {
            // The arrow points at accept: it alone takes the click.
            play.ClickAt(x, y);
            continue;
        }
        if (board->mbEnded) {
            if (!exitClicked && board->mExit && board->mExit->IsActive() &&
                ObjectButtonCentre(board->mExit.get(), x, y)) {
                play.ClickAt(x, y);
                exitClicked = true;
            } else {
                play.Wait(Playthrough::kStepMs);
            }
            continue;
        }
        if (!board->mbBoardActive) {
            // Accept once it is back on a stage that shows its gems.
            if (board->mAcceptButton && board->mAcceptButton->IsActive() && board->mBoardBody &&
                board->mBoardBody->IsStopped() && ObjectButtonCentre(board->mAcceptButton.get(), x, y))
                play.ClickAt(x, y);
            else
                play.Wait(Playthrough::kStepMs);
            continue;
        }
        if (board->IsMessageBoxVisible() || board->IsTutorialBoxVisible()) {
            play.CloseBox();
            continue;
        }
        int misplaced = -1;
        LumeVector2 from;
        // First a gem whose hole no other gem lies on.
        const auto targetFree = [board](int i) {
            for (int other = 0; other < int(board->mvGemBodies.size()); ++other)
                if (other != i && TMemoBoard::BoundsHold(board->mvGemBodies[std::size_t(other)]->GetBounds(),
                                                         board->TargetPoint(i)))
                    return false;
            return true;
        };
        for (int i = 0; i < int(board->mvGemBodies.size()) && misplaced < 0; ++i)
            if (!board->IsGemInPlace(i) && targetFree(i) && FreePointOfGem(*board, i, from))
                misplaced = i;
        for (int i = 0; i < int(board->mvGemBodies.size()) && misplaced < 0; ++i)
            if (!board->IsGemInPlace(i) && FreePointOfGem(*board, i, from))
                misplaced = i;
        // Misplaced gems lying on each other: whichever lies on top is taken
        // up, on a point where no gem in place covers it.
        for (int i = 0; i < int(board->mvGemBodies.size()) && misplaced < 0; ++i)
            if (!board->IsGemInPlace(i) && FreePointOfGem(*board, i, from, true))
                misplaced = i;
        // Covered whole by a gem in place: the press takes that one, which is set aside.
        for (int i = 0; i < int(board->mvGemBodies.size()) && misplaced < 0; ++i)
            if (!board->IsGemInPlace(i)) {
                misplaced = i;
                from = board->mvGemBodies[std::size_t(i)]->GetPosition();
            }
        if (misplaced < 0) {
            play.Wait(Playthrough::kStepMs);
            continue;
        }
        DragGem(play, *board, misplaced, from);
    }
    return true;
}

// Whether a cell of the hidden matching board shows its symbol: what a
// player sees of it.
bool HiddenSymbolShown(const HiddenMatchingElements::Element& element)
{
    const auto* symbol = dynamic_cast<const Clip*>(element.mSymbol.get());
    return symbol != nullptr && symbol->IsVisible();
}

// A tutorial text that a click anywhere closes: the screen blocker takes it.
bool HiddenTutorialTextClosesOnClick(const GamesBase& game)
{
    if (!game.IsMessageBoxVisible() || !game.GetMessageBox())
        return false;
    const std::vector<std::shared_ptr<ButtonEx>> blockers = game.GetBlockers();
    return blockers.size() > 2 && blockers[2] && blockers[2]->GetHitWhenHidden();
}

// The hidden matching board played as a player with a good memory plays it:
// the tutorial's pointed cell clicked (a new player clicks nothing before the
// tutorial points) and its closing boxes closed; a cell
// opened, its symbol remembered once shown; a pair clicked as soon as two
// remembered cells show the same symbol, else a cell not seen yet. Kinds are
// only read off cells whose symbol is shown. An opened cell's symbol is waited
// for only while a remembered cell could be its partner; with none, the second
// cell is opened at once. A new board starts a fresh memory. After each click
// the solver goes on as soon as the screen has taken it.
bool SolveHiddenMatching(Playthrough& play, GamesBase& game)
{
    using Element = HiddenMatchingElements::Element;
    auto* screen = dynamic_cast<HiddenMatchingElements*>(&game);
    const ScreenRef entry = StackEntry(play, game);
    if (screen == nullptr || !entry)
        return false;
    std::vector<const Element*> board;
    int boardStage = -1;
    std::map<const Element*, int> seen;
    // A new player's first click is the one the tutorial points at: a pair
    // found before it comes could take its pointed cell away.
    bool tutorialPointed = false;
    for (int waited = 0; OnStack(play, entry); waited += Playthrough::kStepMs) {
        if (waited > kSolverLimitMs)
            return false;
        const std::shared_ptr<TutorialArrow>& arrow = screen->GetTutorialArrow(2);
        // Once the pointed cell is open the arrow only fades away: the board
        // takes the next click meanwhile.
        if (screen->IsMessageBoxVisible() && arrow && arrow->IsVisible() && !screen->mbFirstRevealed) {
            tutorialPointed = true;
            // Only the pointed cell takes the click.
            play.ClickAt(int(arrow->GetTargetX()), int(arrow->GetTargetY()));
            SolverStepsUntil(
                play, [&] { return !arrow->IsVisible() || screen->mbFirstRevealed; }, kClickTakenLimitMs);
            continue;
        }
        if (HiddenTutorialTextClosesOnClick(*screen)) {
            const std::wstring text = screen->GetMessageBox()->GetText();
            const GamesBase::sMessageRect rect = screen->GetMessageRect();
            play.ClickAt(int(rect.x + rect.width / 2), int(rect.y + rect.height / 2));
            play.WaitUntil(
                [&] { return !screen->IsMessageBoxVisible() || screen->GetMessageBox()->GetText() != text; },
                2000, "the tutorial's box to close");
            continue;
        }
        std::vector<const Element*> now;
        for (const std::shared_ptr<Element>& element : screen->mvElements)
            now.push_back(element.get());
        // A stage's elements may take the addresses of the last stage's: the
        // stage tells the boards apart as well.
        if (now != board || screen->miStage != boardStage) {
            board = now;
            boardStage = screen->miStage;
            seen.clear();
        }
        for (const std::shared_ptr<Element>& element : screen->mvElements)
            if (!element->mbMatched && HiddenSymbolShown(*element))
                seen[element.get()] = element->miKind;
        if (screen->mbBusy || board.empty() ||
            (!tutorialPointed && !screen->ProfileHasCompleted(HiddenMatchingElements::kTypeName))) {
            play.Wait(Playthrough::kStepMs);
            continue;
        }
        const auto open = [&](int index) {
            const Element& element = *screen->mvElements[std::size_t(index)];
            return !element.mbMatched && element.mButton;
        };
        const int count = int(board.size());
        const auto known = [&](int index) { return seen.find(board[std::size_t(index)]) != seen.end(); };
        const auto kind = [&](int index) { return seen.at(board[std::size_t(index)]); };
        const bool firstOpen = screen->mbFirstRevealed;
        const int first = screen->miFirstIndex;
        // The cell to click: the partner of a remembered symbol, else one not seen yet.
        int next = -1;
        if (firstOpen) {
            if (known(first)) {
                for (int i = 0; i < count && next < 0; ++i)
                    if (i != first && open(i) && known(i) && kind(i) == kind(first))
                        next = i;
            } else {
                bool partnerPossible = false;
                for (int i = 0; i < count && !partnerPossible; ++i)
                    partnerPossible = i != first && open(i) && known(i);
                if (partnerPossible) {
                    // Its symbol is still coming, and may match a remembered one.
                    play.Wait(Playthrough::kStepMs);
                    continue;
                }
            }
        } else {
            for (int i = 0; i < count && next < 0; ++i)
                for (int j = i + 1; j < count && next < 0; ++j)
                    if (open(i) && open(j) && known(i) && known(j) && kind(i) == kind(j))
                        next = i;
        }
        for (int i = 0; i < count && next < 0; ++i)
            if (open(i) && !known(i) && !(firstOpen && i == first))
                next = i;
        if (next < 0) {
            // Every pair found: the stage ends by itself.
            play.Wait(Playthrough::kStepMs);
            continue;
        }
        ClickCentre(play, *screen->mvElements[std::size_t(next)]->mButton);
        SolverStepsUntil(
            play, [&] { return screen->mbBusy || screen->mbFirstRevealed != firstOpen; }, kClickTakenLimitMs);
    }
    return true;
}

// Every stage: a trophy's pop-up clicked away, the tutorial followed (its
// boxes closed, each arrow button it points at pressed), then, whenever the
// board is still (no step or shake under way, and no shot while a crystal
// pair stands), the live board searched for the shortest way to the exit
// column (a fireball's crush of a crystal pair foreseen) and the first press
// of it clicked on its arrow button; the stage's walk-out and the next board
// waited for, until the screen has left.
bool SolveTrapScreen(Playthrough& play, GamesBase& game)
{
    return SolveTrapScreenWatched(play, game, nullptr);
}

// Every stage of the sliding-block puzzle: the tutorial followed (its boxes
// closed, the arrow it points at pressed), then, whenever the board is still,
// the live board searched for the slides that bring the key home and the
// first of them pressed on its block's arrow; the arrows stand where their
// blocks were last drawn, so a frame is drawn before each press. The key's
// flight and the next board are waited for, until the screen has left.
bool SolveSliders(Playthrough& play, GamesBase& game)
{
    auto* sliders = dynamic_cast<SlidersMinigame*>(&game);
    const ScreenRef entry = StackEntry(play, game);
    if (sliders == nullptr || !entry)
        return false;
    for (int waited = 0; OnStack(play, entry); waited += Playthrough::kStepMs) {
        if (waited > kSolverLimitMs)
            return false;
        const std::shared_ptr<SlidersMinigame::SlidersGame> board = sliders->GetGame();
        const bool exclusive =
            sliders->mWidgetManager != nullptr && sliders->mWidgetManager->mExclusiveHitMode;
        if (board && exclusive) {
            // The tutorial's arrow: only the button it points at takes the click.
            const ButtonWidget* pointed = nullptr;
            for (const auto& block : board->GetSliders())
                for (const ButtonWidget* button : {block.mpBackButton.get(), block.mpForwardButton.get()})
                    if (button != nullptr && button->mIsExclusiveHitTarget && button->mClickCallback)
                        pointed = button;
            if (pointed != nullptr) {
                play.Wait(Playthrough::kStepMs, true);
                ClickCentre(play, *pointed);
                play.Wait(100);
                continue;
            }
        }
        if (sliders->IsTutorialBoxVisible() || sliders->IsMessageBoxVisible()) {
            // Each text's close may show the next one in the same box.
            play.CloseBox();
            continue;
        }
        const auto homing = [&board] {
            // The key on its way into the cubby takes the arrows away.
            const auto& blocks = board->GetSliders();
            return std::any_of(blocks.begin(), blocks.end(), [](const auto& block) {
                return block.mpForwardButton && block.mpForwardButton->mDisabled;
            });
        };
        if (!board || board->IsSliding() || homing()) {
            play.Wait(Playthrough::kStepMs);
            continue;
        }
        eSearchState result = eSearchIdle;
        const std::vector<sSlidersMove> moves = FindSlidersHintMoves(*board, result);
        if (moves.empty()) {
            // The key is home: its flight and the next board come by themselves.
            play.Wait(Playthrough::kStepMs);
            continue;
        }
        const sSlidersMove& move = moves.front();
        if (move.miSlider < 0 || move.miSlider >= int(board->GetSliders().size()))
            return false;
        const auto& block = board->GetSliders()[std::size_t(move.miSlider)];
        const std::shared_ptr<ButtonWidget>& button =
            move.mbForward ? block.mpForwardButton : block.mpBackButton;
        if (!button)
            return false;
        // One slide at a time: the board is searched again once it is still.
        // The press is taken once the block slides (or the key heads home);
        // a press not taken is made again on a later round.
        play.Wait(Playthrough::kStepMs, true);
        ClickCentre(play, *button);
        SolverStepsUntil(
            play, [&] { return board->IsSliding() || homing() || sliders->GetGame() != board; },
            kClickTakenLimitMs);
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
        RegisterMinigameSolver(TMemoBoard::kTypeName, SolveMemoBoard);
        RegisterMinigameSolver(HiddenMatchingElements::kTypeName, SolveHiddenMatching);
        RegisterMinigameSolver("TrapMiniGame", SolveTrapScreen);
        RegisterMinigameSolver("SlidersMinigame", SolveSliders);
    }
} const kSolverRegistration;

} // namespace

bool SolveTrapScreenWatched(Playthrough& play, GamesBase& game, const TrapSolverWatch& watch)
{
    auto* trap = dynamic_cast<TrapMiniGame*>(&game);
    const ScreenRef entry = StackEntry(play, game);
    if (trap == nullptr || !entry)
        return false;
    for (int waited = 0; OnStack(play, entry); waited += Playthrough::kStepMs) {
        if (waited > kSolverLimitMs)
            return false;
        if (watch) {
            watch(*trap);
            if (!OnStack(play, entry))
                break;
        }
        // A trophy earned earlier pops up here and holds the board (its
        // shakes and pending calls) until a click takes it away.
        if (const std::shared_ptr<TMenuIntereface>& menu = trap->GetMenu();
            menu && menu->IsTrophyPopupShown()) {
            if (!play.DismissTrophyPopUp())
                play.Wait(Playthrough::kStepMs);
            continue;
        }
        if (trap->IsTutorialBoxVisible()) {
            play.CloseBox();
            continue;
        }
        const std::vector<std::shared_ptr<ButtonWidget>> arrows = trap->GetArrowButtons();
        const auto pointed = std::find_if(arrows.begin(), arrows.end(), [](const auto& button) {
            // The tutorial's arrow takes the button's click until it is made.
            return button->mIsExclusiveHitTarget && button->mClickCallback;
        });
        if (pointed != arrows.end() && !trap->IsBusy() && !trap->IsShaking()) {
            ClickCentre(play, **pointed);
            play.Wait(100);
            continue;
        }
        if (trap->IsMessageBoxVisible() && pointed == arrows.end()) {
            play.CloseBox();
            continue;
        }
        if (arrows.empty() || trap->IsBusy() || trap->IsShaking() || !trap->IsBoardComplete()) {
            play.Wait(Playthrough::kStepMs);
            continue;
        }
        // A fireball crushes nothing but crystals: without a pair on the
        // board she walks on while it flies.
        const TrapModel model = TrapModelOf(*trap);
        if (trap->IsFirePending() && !model.crystals.empty()) {
            play.Wait(Playthrough::kStepMs);
            continue;
        }
        const std::optional<std::vector<int>> path = SolveTrap(model);
        if (!path || path->empty()) {
            play.Wait(Playthrough::kStepMs);
            continue;
        }
        const auto button = std::find_if(arrows.begin(), arrows.end(), [&path](const auto& arrow) {
            return arrow->mId == TrapMiniGame::kArrowIdBase + 1 + path->front();
        });
        if (button == arrows.end())
            return false;
        // One press at a time: the board is searched again once it is still.
        ClickCentre(play, **button);
        play.Wait(100);
    }
    return true;
}

} // namespace Lume::Testing
