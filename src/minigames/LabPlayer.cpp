// The labyrinth's rules of play: arrows laid and turned by clicks, the
// character that walks on its own once started, keys, the exit, the bad move
// and the walk back to the start that resets the board.
#include "minigames/LabPlayer.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "clips/ClipBase.h"
#include "graphics/Color.h"
#include "graphics/Graphics.h"
#include "graphics/Matrix.h"
#include "minigames/LabLevel.h"
#include "minigames/LabPathFinder.h"
#include "minigames/Labirynth.h"
#include "resources/ResourceManager.h"
#include "scene/ImageExRenderable.h"

#include <algorithm>

namespace {

// Pixels from a sub-tile's corner to the rest position on each axis; the cLabHint constructor adds
// the same 8 and must agree with it.
constexpr int kLabRestOffset = 8;
constexpr float kLabQuarterTurn = -0.5f * Lume::kFloatPi;

// A pixel or sub-tile from a position that may lie far outside the board,
// kept within what an int holds.
int LabWhole(float value)
{
    return int(std::clamp(value, -1.0e9f, 1.0e9f));
}

} // namespace

int LabSign(int value)
{
    return (value > 0) - (value < 0);
}

// In float: a start read from a file may lie far outside the board.
float LabRestCoordinate(int subTile)
{
    return float(cLabLevel::kSubTileSize) * float(subTile) + float(kLabRestOffset);
}

// Handles one axis and pulls back a walker that has gone past its rest, so no step has to land
// there exactly: for target 3 the rest is 128, and a move right from 127 to 130 ends at 128 with
// velocity 0.
void LabStopAtRest(float& position, float& velocity, int target)
{
    const float rest = LabRestCoordinate(target);
    if ((velocity > 0.0f && position > rest) || (velocity < 0.0f && position < rest)) {
        position = rest;
        velocity = 0.0f;
    }
}

// --- The character ---------------------------------------------------------------

cLabPlayer::cLabPlayer(cLabLevel* level, int x, int y) : mpLevel(level)
{
    PlaceAt(x, y);
    if (Lume::gApplication != nullptr && Lume::gApplication->mpResourceManager) {
        if (Lume::Image* image = Lume::gApplication->mpResourceManager->GetImage("IMAGE_LAB_CHAR").GetImage())
            mImage = std::make_shared<Lume::TImageExRenderable>(image);
    }
}

// Position and target are set together so that no motion is left over. The moving and path flags
// are not touched; Reset clears them itself before calling this.
void cLabPlayer::PlaceAt(int x, int y)
{
    mfX = LabRestCoordinate(x);
    mfY = LabRestCoordinate(y);
    mfVX = mfVY = 0.0f;
    miX = miTargetX = int16_t(x);
    miY = miTargetY = int16_t(y);
}

// Sets target and velocity first and takes both back if CanMove refuses, so StartMoving reads
// mbMoving to learn the outcome. A refused move leaves miDir as it was.
void cLabPlayer::TryMove(int dir)
{
    if (mbMoving || mbHalted)
        return;
    mfVX = mfVY = 0.0f;
    miTargetX = miX;
    miTargetY = miY;
    switch (dir) {
    case cLabLevel::kUp:
        mfVY = -kSpeed;
        --miTargetY;
        break;
    case cLabLevel::kRight:
        mfVX = kSpeed;
        ++miTargetX;
        break;
    case cLabLevel::kDown:
        mfVY = kSpeed;
        ++miTargetY;
        break;
    case cLabLevel::kLeft:
        mfVX = -kSpeed;
        --miTargetX;
        break;
    default:
        break;
    }
    if (mpLevel->CanMove(miX, miY, dir)) {
        mbMoving = true;
        miDir = uint8_t(dir);
        return;
    }
    miTargetX = miX;
    miTargetY = miY;
    mfVX = mfVY = 0.0f;
}

// One tick: the next position is tested before it is stored, then each axis stops at its target.
// Keys, arrows and walls ahead are dealt with on arrival, once both velocities are zero.
void cLabPlayer::Step()
{
    if (!mbMoving || mbHalted)
        return;
    const float nextX = mfX + mfVX;
    const float nextY = mfY + mfVY;
    const int subX = LabWhole(nextX / float(cLabLevel::kSubTileSize));
    const int subY = LabWhole(nextY / float(cLabLevel::kSubTileSize));
    if (!mpLevel->IsFree(subX, subY)) {
        mbMoving = false;
        mfX = float(cLabLevel::kSubTileSize * miX);
        mfY = float(cLabLevel::kSubTileSize * miY);
        mfVX = mfVY = 0.0f;
        Lume::LogFormat("Kolizja - nie powinna występować !");
        return;
    }
    mfX = nextX;
    mfY = nextY;
    miX = int16_t(subX);
    miY = int16_t(subY);

    LabStopAtRest(mfX, mfVX, miTargetX);
    LabStopAtRest(mfY, mfVY, miTargetY);
    if (mfVX != 0.0f || mfVY != 0.0f)
        return;

    // On the walk back the route decides, so keys and arrows on the way are passed over.
    if (mbFollowingPath) {
        NextPathPoint();
        return;
    }
    // TryMove refuses while mbMoving is set, so it is cleared before the choices below.
    mbMoving = false;

    cLabLevel& level = *mpLevel;
    const int particleX = LabWhole(mfX + level.mfOriginX);
    const int particleY = LabWhole(mfY + level.mfOriginY) + 4;
    if (level.HasKey(miX, miY)) {
        level.PlaySample("SOUND_LAB_KEY_COLLECT");
        --level.miKeysLeft;
        level.TakeKey(miX, miY);
        level.SpawnParticle("PARTICLE_LAB_KEY_COLLECT", particleX, particleY);
    }
    std::shared_ptr<cLabArrow>& slot = level.mvArrows[size_t(level.SubTileIndex(miX, miY))];
    // An arrow pointing at a wall is ignored and stays on the board; one that is followed is used
    // up.
    if (slot && level.CanMove(miX, miY, slot->miDir)) {
        const std::shared_ptr<cLabArrow> arrow = slot;
        level.SpawnParticle("PARTICLE_LAB_ARROW_DISAPPEAR", particleX, particleY);
        TryMove(arrow->miDir);
        arrow->mbAlive = 0;
        level.mvArrows[size_t(level.SubTileIndex(arrow->miX, arrow->miY))].reset();
        return;
    }
    // Without a usable arrow the character goes straight on. It does not look for a turn, so a
    // wall ahead counts as a bad move.
    if (level.CanMove(miX, miY, miDir)) {
        TryMove(miDir);
        return;
    }
    level.PlaySample("SOUND_LAB_BAD_MOVE");
    if (mOnBlocked)
        mOnBlocked();
}

// Reset sets miPathIndex to 0, so its call heads for point 1. The flags are cleared before
// mOnPathDone so that the callback finds the character at rest.
void cLabPlayer::NextPathPoint()
{
    ++miPathIndex;
    if (!mPath || miPathIndex >= mPath->Count()) {
        mbMoving = false;
        mbFollowingPath = false;
        mfVX = mfVY = 0.0f;
        if (mOnPathDone)
            mOnPathDone();
        return;
    }
    const LabPathPoint& point = mPath->Point(miPathIndex);
    miTargetX = int16_t(point.x / 16);
    miTargetY = int16_t(point.y / 16);
    const int ex = LabSign(miTargetX - miX);
    const int ey = LabSign(miTargetY - miY);
    if (ex != 0)
        miDir = uint8_t(ex > 0 ? cLabLevel::kRight : cLabLevel::kLeft);
    if (ey != 0)
        miDir = uint8_t(ey > 0 ? cLabLevel::kDown : cLabLevel::kUp);
    mfVX = kPathSpeed * float(ex);
    mfVY = kPathSpeed * float(ey);
}

void cLabPlayer::Draw(Lume::Graphics* g, int offsetX, int offsetY)
{
    if (!mImage) {
        const Lume::Color saved = g->GetColor();
        g->SetColor(Lume::Color(0, 255, 0, 255));
        g->FillRect(LabWhole(mfX) + offsetX, LabWhole(mfY) + offsetY, 8, 8);
        g->SetColor(saved);
        return;
    }
    const int cellCount = std::max<int>(mImage->miCellCount, 1);
    const bool still = mfVX == 0.0f && mfVY == 0.0f;
    // Cell 0 while standing, otherwise a new cell every 100 ms: at 850 ms with 6 cells, 8 % 6 = 2.
    mImage->miCurrentCell = int16_t(still ? 0 : (uint32_t(Lume::gGameTimeMs) / 100u) % uint32_t(cellCount));
    Lume::LumeTransform2D m(false);
    m = Lume::MakeTranslationTransform(mfX + float(offsetX), mfY + float(offsetY)) *
        Lume::MakeRotationTransform(kLabQuarterTurn * float(miDir));
    mImage->Draw(g, m);
}

// --- Arrows ------------------------------------------------------------------------

cLabArrow::cLabArrow(cLabLevel* level, int x, int y, int dir)
    : miX(int16_t(x)), miY(int16_t(y)), miDir(uint8_t(dir)), mpLevel(level)
{
}

// The level's one clip serves its arrows in turn, so rotation and position are set afresh for
// each. Direction 2, down, gives -180 degrees.
void cLabArrow::Draw(Lume::Graphics* g)
{
    const std::shared_ptr<ClipBase>& clip = mpLevel->mArrowClip;
    if (!clip)
        return;
    clip->SetTranslation(0.0f, 0.0f);
    clip->SetRotation(-90.0f * float(miDir));
    clip->SetTranslation(float(int(mpLevel->mfOriginX) + 18 + cLabLevel::kSubTileSize * miX),
                         float(int(mpLevel->mfOriginY) + 20 + cLabLevel::kSubTileSize * miY));
    clip->Draw(g);
}

// --- The board's rules -------------------------------------------------------------

void cLabLevel::PlaySample(const std::string& name)
{
    if (Lume::gApplication != nullptr)
        Lume::gApplication->PlaySoundByName(name);
}

void cLabLevel::PlayLoop(const std::string& name)
{
    if (mpOwner != nullptr)
        mpOwner->PlaySound(name, 0, 1.0, true, -1.0f);
}

void cLabLevel::StopLoop(const std::string& name)
{
    if (mpOwner != nullptr)
        mpOwner->StopSound(name, false);
}

void cLabLevel::UpdateHover(float pointerX, float pointerY)
{
    mfMouseX = pointerX - mfOriginX;
    mfMouseY = pointerY - mfOriginY;
    // Large enough for any board, small enough that the float converts.
    const float limit = 1.0e6f;
    // A pointer off the board is held one index beyond the edge: with 10 cells across, 900 pixels
    // gives 22, which becomes 20, just past the last column, 19.
    miHoverX = std::clamp(int(std::clamp(mfMouseX, -limit, limit)) / kSubTileSize, -1, 2 * miWidth);
    miHoverY = std::clamp(int(std::clamp(mfMouseY, -limit, limit)) / kSubTileSize, -1, 2 * miHeight);
}

void cLabLevel::OnClick(bool rightButton)
{
    const int x = miHoverX;
    const int y = miHoverY;
    // StartMoving and Reset switch placing off and OnPathDone switches it on again; clicks in
    // between do nothing.
    if (!mbPlacingAllowed || !IsInside(x, y))
        return;
    if (mbEditMode) {
        SetWall(rightButton ? 1 : 0, x, y);
        return;
    }
    // Arrows keep off the border: two cells on the left, one on each other side. A board of 10 x 8
    // cells allows x from 4 to 17 and y from 2 to 13.
    if (x < 4 || x >= 2 * miWidth - 2 || y < 2 || y >= 2 * miHeight - 2)
        return;
    std::shared_ptr<cLabArrow>& slot = mvArrows[size_t(SubTileIndex(x, y))];
    if (slot) {
        PlaySample("SOUND_LAB_ARROW_TURN");
        // Turns clockwise to the next open direction. The fourth turn is back at the old one, so
        // an arrow with no other way out ends as it was.
        for (int turn = 0; turn < 4; ++turn) {
            slot->miDir = uint8_t((slot->miDir + 1) % 4);
            if (CanMove(x, y, slot->miDir))
                break;
        }
        return;
    }
    if (!IsFree(x, y))
        return;
    PlaySample("SOUND_LAB_ARROW_SET");
    int dir = kDown;
    // Tries down, left, up, right in that order; with none open the arrow points down.
    for (int tried = 0; tried < 4; ++tried) {
        const int candidate = (kDown + tried) % 4;
        if (CanMove(x, y, candidate)) {
            dir = candidate;
            break;
        }
    }
    slot = std::make_shared<cLabArrow>(this, x, y, dir);
}

void cLabLevel::StartMoving()
{
    mbPlacingAllowed = false;
    if (mpPlayer) {
        // The first open direction of up, right, down, left wins, as a success sets mbMoving and
        // ends the loop. An arrow lying on the start is not consulted here.
        for (int dir = kUp; dir <= kLeft && !mpPlayer->mbMoving; ++dir)
            mpPlayer->TryMove(dir);
    }
    PlayLoop("SOUND_LAB_MOVING");
}

// The character steps first so that the exit test sees its new sub-tile, which can be before it
// comes to rest there.
void cLabLevel::Update()
{
    if (!mpPlayer)
        return;
    cLabPlayer& player = *mpPlayer;
    player.Step();

    mbAtExit = player.miX == miExitX && player.miY == miExitY;
    // The walk back may cross the exit's sub-tile: it is not stopped there again.
    if (mbAtExit && !player.mbFollowingPath) {
        StopLoop("SOUND_LAB_MOVING");
        if (miKeysLeft >= 1) {
            if (mOnNotEnoughKeys)
                mOnNotEnoughKeys();
            Reset();
        } else {
            player.mbHalted = true;
            if (mOnFinished) {
                // Later ticks come here again while the halted character stands on the exit, so
                // the callback is taken out before the call and runs once.
                const std::function<void()> finished = std::move(mOnFinished);
                mOnFinished = nullptr;
                finished();
            }
        }
    }

    if (mHint) {
        mHint->Step();
        if (mHint->IsFinished())
            mHint.reset();
    }

    for (std::shared_ptr<cLabArrow>& arrow : mvArrows)
        if (arrow && arrow->mbAlive == 0)
            arrow.reset();

    if (mfResetTimer >= 0.0f) {
        // OnBlocked sets 1.0, so the walk back starts after about 100 ticks; a negative value
        // means no countdown.
        mfResetTimer -= 0.01f;
        if (mfResetTimer <= 0.0f) {
            Reset();
            mfResetTimer = -1.0f;
        }
    }
}

// Two quarter turns face the character back the way it came: 3 becomes 0, then 1. The reset itself
// follows from the countdown in Update.
void cLabLevel::OnBlocked()
{
    StopLoop("SOUND_LAB_MOVING");
    if (mpPlayer) {
        for (int quarter = 0; quarter < 2; ++quarter)
            mpPlayer->miDir = uint8_t(mpPlayer->miDir == 3 ? 0 : mpPlayer->miDir + 1);
    }
    mfResetTimer = 1.0f;
}

// Clears the arrows at once and sends the character back along a searched route; the keys and the
// placing of arrows come back in OnPathDone.
void cLabLevel::Reset()
{
    mbPlacingAllowed = false;
    PlayLoop("SOUND_LAB_RESET");
    for (std::shared_ptr<cLabArrow>& arrow : mvArrows)
        arrow.reset();
    if (!mpPlayer)
        return;
    cLabPlayer& player = *mpPlayer;
    std::shared_ptr<cLabPath> path = FindLabPath(*this, miStartX, miStartY);
    if (!path) {
        // No way back (a start behind walls, or the search gave up): the
        // character is put on the start at once.
        player.mbMoving = false;
        player.mbFollowingPath = false;
        player.mPath.reset();
        player.PlaceAt(miStartX, miStartY);
        if (player.mOnPathDone)
            player.mOnPathDone();
        return;
    }
    // This flag makes Step follow the route and Update ignore the exit. Path and index must be
    // ready before NextPathPoint; from the start itself the route has one point and ends at once.
    player.mbFollowingPath = true;
    player.mPath = std::move(path);
    player.miPathIndex = 0;
    player.mbMoving = true;
    player.NextPathPoint();
}

// The callback comes last, when keys, count and placing are ready for a new run.
void cLabLevel::OnPathDone()
{
    StopLoop("SOUND_LAB_RESET");
    mbPlacingAllowed = true;
    PlaceKeys(true);
    miKeysLeft = miKeysInLevel;
    if (mpPlayer)
        mpPlayer->miDir = kRight;
    if (mOnResetDone)
        mOnResetDone();
}
