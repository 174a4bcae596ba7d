// TrapMiniGame: the board's step rules: the safety map, walking, pushing,
// the refused step, the shield push, the dead-state test and the exit test.
#include "minigames/Trap.h"

#include "clips/ClipBase.h"
#include "clips/Scene.h"

#include <cstdlib>

namespace {

// One step in the direction.
void TrapStep(int dir, int& x, int& y)
{
    // Rows grow downwards and columns to the right, so up lowers y. Any value other than up, down
    // or left steps right.
    switch (dir) {
    case eTrapUp:
        --y;
        break;
    case eTrapDown:
        ++y;
        break;
    case eTrapLeft:
        --x;
        break;
    default:
        ++x;
        break;
    }
}

// The window's key codes of the arrow keys.
constexpr int kTrapKeyLeft = 37;
constexpr int kTrapKeyUp = 38;
constexpr int kTrapKeyRight = 39;
constexpr int kTrapKeyDown = 40;

bool TrapIsMovable(int kind)
{
    return kind == eSquareFigureSmall || kind == eSquareFigureWithRock;
}

// The comparison is exact on floats, which works because the places hold small whole numbers.
bool TrapHasPlace(const std::vector<Lume::LumeVector2>& places, int x, int y)
{
    for (const Lume::LumeVector2& place : places)
        if (place.x == float(x) && place.y == float(y))
            return true;
    return false;
}

} // namespace

// While a step or a shake runs even the base gets no key. Otherwise the base sees it first, arrow
// keys included, and the tutorial holds back only the step.
void TrapMiniGame::KeyDown(int key)
{
    if (mbBusy || mbShaking || mvArrowButtons.empty())
        return;
    GamesBase::KeyDown(key);
    if (IsTutorialActive())
        return;
    switch (key) {
    case kTrapKeyLeft:
        MoveHero(eTrapLeft);
        break;
    case kTrapKeyUp:
        MoveHero(eTrapUp);
        break;
    case kTrapKeyRight:
        MoveHero(eTrapRight);
        break;
    case kTrapKeyDown:
        MoveHero(eTrapDown);
        break;
    default:
        break;
    }
}

void TrapMiniGame::ButtonDepress(int id, int button)
{
    // The four ids follow the order of TrapDir, so 2000 to 2003 become 0 to 3; id 2002 gives 2002
    // - 1999 - 1 = 2, left. A press during a step is swallowed, not handed to the base.
    if (id > kArrowIdBase && id <= kArrowIdBase + 4) {
        if (!mbBusy && !mbShaking)
            MoveHero(id - kArrowIdBase - 1);
        return;
    }
    if (id == kLeverId) {
        if (mbBusy || mbShaking)
            return;
        Start();
        PlaySound("SOUND_MINIGAME_TRAP_RESET");
        mbNoRestart = false;
        return;
    }
    GamesBase::ButtonDepress(id, button);
}

int TrapMiniGame::OppositeDirection(int dir)
{
    switch (dir) {
    case eTrapUp:
        return eTrapDown;
    case eTrapDown:
        return eTrapUp;
    case eTrapRight:
        return eTrapLeft;
    default:
        return eTrapRight;
    }
}

// Checks sizes only. A board larger than miDimension passes, a dimension of zero does not.
bool TrapMiniGame::IsBoardComplete() const
{
    if (miDimension <= 0 || mvBoard.size() < size_t(miDimension))
        return false;
    for (int x = 0; x < miDimension; ++x)
        if (mvBoard[size_t(x)].size() < size_t(miDimension))
            return false;
    return true;
}

// A true result also vouches for the board's size, so callers may index mvBoard[x][y], column
// first, without another test.
bool TrapMiniGame::IsOnBoard(int x, int y) const
{
    return x >= 0 && y >= 0 && x < miDimension && y < miDimension && IsBoardComplete();
}

std::shared_ptr<Square> TrapMiniGame::At(int x, int y) const
{
    return IsOnBoard(x, y) ? mvBoard[size_t(x)][size_t(y)] : nullptr;
}

std::shared_ptr<FireFigure> TrapMiniGame::FindFireFigure(int x, int y) const
{
    for (const std::shared_ptr<FireFigure>& figure : mvFireFigures)
        if (figure->miX == x && figure->miY == y)
            return figure;
    return nullptr;
}

// The start cell itself is tested too, and the wanted kinds come before the stopping ones. A stop
// mask of 1 matches no kind, since the kinds begin at 2, so such a scan runs to the board's edge.
// On false, found is left as it was.
bool TrapMiniGame::ScanForKind(int dir, int x, int y, int wantMask, int stopMask,
                               Lume::LumeVector2& found) const
{
    while (IsOnBoard(x, y)) {
        const int kind = mvBoard[size_t(x)][size_t(y)]->miKind;
        if ((kind & wantMask) != 0) {
            found = Lume::LumeVector2(float(x), float(y));
            return true;
        }
        if ((kind & stopMask) != 0)
            return false;
        TrapStep(dir, x, y);
    }
    return false;
}

// Rebuilds the whole map from the cell kinds and the heroine's place, so it is out of date after a
// move until it is called again. Cells start safe and are only ever marked unsafe, which makes the
// order of the visits irrelevant. An incomplete board leaves every cell safe.
void TrapMiniGame::ComputeSafety()
{
    const int n = miDimension > 0 ? miDimension : 0;
    mvSafe.assign(size_t(n), std::vector<bool>(size_t(n), true));
    if (!IsBoardComplete())
        return;
    const auto unsafe = [this](int x, int y) {
        if (IsOnBoard(x, y))
            mvSafe[size_t(x)][size_t(y)] = false;
    };
    const auto empty = [this](int x, int y) { return mvBoard[size_t(x)][size_t(y)]->miKind == eSquareEmpty; };
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            const Square& square = *mvBoard[size_t(x)][size_t(y)];
            switch (square.miKind) {
            case eSquareFigureFire: {
                const std::shared_ptr<FireFigure> figure = FindFireFigure(x, y);
                if (!figure)
                    break;
                int lineX = x;
                int lineY = y;
                // The line covers the statue's own cell and ends with the first figure with rock,
                // whose cell is marked too. A statue at (0, 3) facing right with rock at (4, 3)
                // makes columns 0 to 4 of row 3 unsafe and leaves column 5 alone.
                while (IsOnBoard(lineX, lineY)) {
                    unsafe(lineX, lineY);
                    if (mvBoard[size_t(lineX)][size_t(lineY)]->miKind == eSquareFigureWithRock)
                        break;
                    TrapStep(figure->miDir, lineX, lineY);
                }
                break;
            }
            case eSquareFigureSmall:
            case eSquareFigureWithRock:
                // A figure counts as safe when the cell on its far side from the heroine is empty,
                // meaning it could be pushed there. At the board's edge there is no far cell and
                // the figure stays safe here; MoveHero then refuses the push because beyond is
                // null.
                if (miHeroY == y - 1) {
                    if (y < n - 1 && !empty(x, y + 1))
                        unsafe(x, y);
                } else if (miHeroY == y + 1) {
                    if (y > 0 && !empty(x, y - 1))
                        unsafe(x, y);
                } else if (miHeroX == x - 1) {
                    if (x < n - 1 && !empty(x + 1, y))
                        unsafe(x, y);
                } else if (miHeroX == x + 1) {
                    if (x > 0 && !empty(x - 1, y))
                        unsafe(x, y);
                } else {
                    // The heroine is in no neighbouring row or column, so she cannot push this
                    // figure now.
                    unsafe(x, y);
                }
                break;
            case eSquareObstacle:
                unsafe(x, y);
                break;
            case eSquareCrystals:
                // Only the crystal with the positive distance marks the beam, both ends included;
                // for its partner the loop does not run. A horizontal crystal at (2, 5) with
                // distance 3 marks columns 2 to 5 of row 5.
                for (int k = 0; k <= square.miDistance && k < n; ++k)
                    unsafe(square.mbVertical ? x : x + k, square.mbVertical ? y + k : y);
                break;
            default:
                break;
            }
        }
    }
}

// Answers from the last ComputeSafety. Cells outside the map, or all cells before it is first
// built, are unsafe.
bool TrapMiniGame::IsSafe(int x, int y) const
{
    return x >= 0 && y >= 0 && size_t(x) < mvSafe.size() && size_t(y) < mvSafe[size_t(x)].size() &&
           mvSafe[size_t(x)][size_t(y)];
}

void TrapMiniGame::MoveHero(int dir)
{
    if (!IsBoardComplete())
        return;
    const int heroX = miHeroX;
    const int heroY = miHeroY;
    int nextX = heroX;
    int nextY = heroY;
    TrapStep(dir, nextX, nextY);
    if (!IsOnBoard(nextX, nextY))
        return;
    // The cell behind the next one in the same direction: from column 3 over 4 this gives 2 * 4 -
    // 3 = 5. At returns null when it lies off the board.
    const int beyondX = 2 * nextX - heroX;
    const int beyondY = 2 * nextY - heroY;
    const std::shared_ptr<Square> beyond = At(beyondX, beyondY);
    Square& next = *mvBoard[size_t(nextX)][size_t(nextY)];
    ComputeSafety();

    if (IsSafe(nextX, nextY)) {
        if (TrapIsMovable(next.miKind)) {
            if (!beyond || beyond->miKind != eSquareEmpty)
                return;
            // The figure must go first: a move overwrites the target cell, so the heroine moving
            // first would wipe out the figure's kind and flags.
            MoveOnBoard(nextX, nextY, beyondX, beyondY, false, 0.0f);
            MoveOnBoard(heroX, heroY, nextX, nextY, true, 0.0f, true);
            // A figure pushed across a beam is destroyed.
            Lume::LumeVector2 crystal;
            const bool horizontal = dir == eTrapLeft || dir == eTrapRight;
            // The scan runs across the push and takes the nearest crystal above or to the left.
            // With a vertical pair in rows 1 and 5, a figure pushed sideways into row 3 passes 1 <
            // 3 < 5. In row 6 the scan meets the lower crystal, whose distance of -4 fails the
            // test. The destruction waits until the push has been played.
            if (ScanForKind(horizontal ? eTrapUp : eTrapLeft, beyondX, beyondY, eSquareCrystals, 1,
                            crystal)) {
                const Square& c = *mvBoard[size_t(crystal.x)][size_t(crystal.y)];
                const int first = horizontal ? int(crystal.y) : int(crystal.x);
                const int at = horizontal ? beyondY : beyondX;
                if (c.mbVertical == horizontal && first < at && at < first + c.miDistance)
                    QueueDelayedCall([this, beyondX, beyondY] { DestroyBlockAt(beyondX, beyondY); },
                                     kStepTime);
            }
            // The push may have changed which lines are blocked, so the map is made again before
            // her new cell is judged. If it is unsafe she walks back once the push is over.
            ComputeSafety();
            if (!IsSafe(miHeroX, miHeroY))
                MoveOnBoard(miHeroX, miHeroY, heroX, heroY, true, kStepTime, false, true);
        } else if (next.miKind == eSquareEmpty) {
            MoveOnBoard(heroX, heroY, nextX, nextY, true, 0.0f);
        }
        return;
    }

    if (next.miKind == eSquareEmpty) {
        // The refused step: she steps onto the cell and back, her cell unchanged.
        MoveOnBoard(heroX, heroY, nextX, nextY, true, 0.0f);
        Scene* scene = TrapScene();
        ShowMessage(scene != nullptr ? scene->GetWString("BadMove", L"") : std::wstring(), 1.0f);
        MoveOnBoard(nextX, nextY, heroX, heroY, true, kStepTime, false, true);
        PlaySound("SOUND_MINIGAME_TRAP_FIRE_LINE");
        // The two sides across the refused step (a list chosen inside the loop
        // header would not outlive the header's expression).
        const int trapAcross[2][2] = {{eTrapLeft, eTrapRight}, {eTrapDown, eTrapUp}};
        const bool vertical = dir == eTrapUp || dir == eTrapDown;
        for (const int scanDir : trapAcross[vertical ? 0 : 1]) {
            Lume::LumeVector2 statue;
            if (ScanForKind(scanDir, nextX, nextY, eSquareFigureFire, eSquareObstacle, statue))
                FlameOnLineAt(int(statue.x), int(statue.y));
        }
        return;
    }

    if (next.miKind == eSquareFigureWithRock && beyond && beyond->miKind == eSquareEmpty) {
        // The shield push: only when the statue at the cell beyond would
        // stop the fire that reaches the cell.
        beyond->miKind = eSquareFigureWithRock;
        next.miKind = eSquareEmpty;
        ComputeSafety();
        const bool shielded = IsSafe(nextX, nextY);
        next.miKind = eSquareFigureWithRock;
        beyond->miKind = eSquareEmpty;
        if (shielded) {
            MoveOnBoard(nextX, nextY, beyondX, beyondY, false, 0.0f);
            MoveOnBoard(heroX, heroY, nextX, nextY, true, 0.0f, true);
        }
    }
}

// The board data change at once, whatever the delay; only the animation and the busy time wait for
// it. That lets a step and its step back be issued one after the other in the same call.
void TrapMiniGame::MoveOnBoard(int fromX, int fromY, int toX, int toY, bool hero, float delay, bool pushAnim,
                               bool backAnim)
{
    Scene* scene = TrapScene();
    if (mvArrowButtons.empty() || scene == nullptr || !IsOnBoard(toX, toY) || !IsOnBoard(fromX, fromY))
        return;
    // This has to be asked before the content moves, as CanPlace reads the block's flags from its
    // old cell. A refusal does not stop the push; it marks the hint invalid and shows the restart
    // notice.
    if (!hero && !CanPlace(fromX, fromY, toX, toY)) {
        mbHintValid = false;
        ShowRestartMessage(toX, toY);
    }
    if (hero && IsSafe(toX, toY)) {
        miHeroX = toX;
        miHeroY = toY;
    }

    Square& from = *mvBoard[size_t(fromX)][size_t(fromY)];
    Square& to = *mvBoard[size_t(toX)][size_t(toY)];
    // Moving a cell onto itself would otherwise clear its own content.
    if (&from != &to) {
        to.miKind = from.miKind;
        to.mbNotMovable = from.mbNotMovable;
        to.mbDestroyed = from.mbDestroyed;
        to.mbBlockFire = from.mbBlockFire;
        to.mvBlockFirePlaces = std::move(from.mvBlockFirePlaces);
        to.mvBannedPlaces = std::move(from.mvBannedPlaces);
        from.miKind = eSquareEmpty;
        from.mbNotMovable = false;
        from.mbDestroyed = false;
        from.mbBlockFire = false;
        from.mvBlockFirePlaces.clear();
        from.mvBannedPlaces.clear();
    }

    const std::shared_ptr<ClipBase> blocks = scene->FindObject("_root.tremble.BoardBlocks");
    const std::shared_ptr<ClipBase> object = blocks ? blocks->FindChild(CellName(fromX, fromY)) : nullptr;
    if (!object)
        return;
    // The picture is found by its cell's name, so the name must follow the board. A step back
    // issued straight after the step already looks for the new name.
    object->SetName(CellName(toX, toY));
    AnimateCellMove(object, fromX, fromY, toX, toY, hero, delay, pushAnim, backAnim);

    // The busy time spans the animation. For a refused step the first move covers 0 to 0.5 s and
    // the step back 0.5 to 1 s.
    QueueDelayedCall([this] { SetBusy(); }, delay);
    QueueDelayedCall([this] { ClearBusy(); }, delay + kStepTime);
    if (!hero) {
        // The statues are looked at after the board has changed, so they see the figure in its new
        // cell.
        TriggerFires(toX, toY, false);
        UpdateHintProgress(fromX, fromY, toX, toY);
    }
    if (miHeroX == miDimension - 1) {
        mbBusy = true;
        StageCleared();
    }
}

// Tells whether the block may rest on the target without spoiling the stage. The bans are tested
// first, and the rule for blocks that must stay movable comes last. The block is still in its old
// cell while this runs.
bool TrapMiniGame::CanPlace(int fromX, int fromY, int toX, int toY) const
{
    if (!IsOnBoard(fromX, fromY) || !IsOnBoard(toX, toY))
        return false;
    const Square& block = *mvBoard[size_t(fromX)][size_t(fromY)];
    if (!block.mvBannedPlaces.empty() && TrapHasPlace(block.mvBannedPlaces, toX, toY))
        return false;

    // A statue facing the cell, found before any statue with rock; a statue
    // without its record counts as facing it.
    const auto facingStatue = [this, toX, toY](int dir) {
        Lume::LumeVector2 statue;
        if (!ScanForKind(dir, toX, toY, eSquareFigureFire, eSquareFigureWithRock, statue))
            return false;
        const std::shared_ptr<FireFigure> figure = FindFireFigure(int(statue.x), int(statue.y));
        // A statue found by scanning left stands to the left of the cell, so it faces the cell
        // only when its direction is right.
        return !figure || figure->miDir == OppositeDirection(dir);
    };
    if (block.mbBlockFire || !block.mvBlockFirePlaces.empty()) {
        for (int dir = eTrapUp; dir <= eTrapRight; ++dir) {
            Lume::LumeVector2 statue;
            if (!ScanForKind(dir, toX, toY, eSquareFigureFire, eSquareFigureWithRock, statue))
                continue;
            // The listed places are those of statues, not of target cells: without the general
            // flag, only a listed statue counts.
            if (!block.mbBlockFire && !TrapHasPlace(block.mvBlockFirePlaces, int(statue.x), int(statue.y)))
                continue;
            if (facingStatue(dir))
                return false;
        }
    }

    // Between the two crystals of one pair, across the axis of the scan.
    const auto insideBeam = [this, toX, toY](int moveDir) {
        const int axis = moveDir == eTrapLeft || moveDir == eTrapRight ? eTrapUp : eTrapLeft;
        Lume::LumeVector2 first;
        Lume::LumeVector2 second;
        if (!ScanForKind(axis, toX, toY, eSquareCrystals, 1, first) ||
            !ScanForKind(OppositeDirection(axis), toX, toY, eSquareCrystals, 1, second))
            return false;
        const Square& c1 = *mvBoard[size_t(first.x)][size_t(first.y)];
        const Square& c2 = *mvBoard[size_t(second.x)][size_t(second.y)];
        // Both crystals lie on one line, so one of the two differences is zero. Crystals at (4, 1)
        // and (4, 5) give a span of 4, matching distances of 4 and -4. Neighbouring crystals of
        // different pairs fail these tests.
        const int span = std::abs(int(first.x) - int(second.x) + int(first.y) - int(second.y));
        return span == std::abs(c1.miDistance) && c1.mbVertical == c2.mbVertical &&
               c1.miDistance == -c2.miDistance;
    };
    int moveDir = eTrapUp;
    if (fromX < toX)
        moveDir = eTrapRight;
    else if (toX < fromX)
        moveDir = eTrapLeft;
    else if (fromY < toY)
        moveDir = eTrapDown;
    // A figure pushed into a beam is destroyed, so a block that carries this flag must not end up
    // there.
    if (block.mbDestroyed && insideBeam(moveDir))
        return false;

    if (!block.mbNotMovable)
        return true;
    // A block that has to stay movable may still end where it faces a statue or stands in a beam,
    // even at the edge.
    for (int dir = eTrapUp; dir <= eTrapRight; ++dir)
        if (facingStatue(dir))
            return true;
    for (int dir = eTrapUp; dir <= eTrapRight; ++dir)
        if (insideBeam(dir))
            return true;
    const int last = miDimension - 1;
    // On a border cell the heroine cannot get behind the block to push it back inwards. With eight
    // cells a side, columns and rows 1 to 6 pass.
    return toX != 0 && toX != last && toY != 0 && toY != last;
}
