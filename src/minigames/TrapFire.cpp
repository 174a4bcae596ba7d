// TrapMiniGame: the fire statues and the crystal pairs in play. A statue
// looks along its line after every push; something new on it within reach
// makes it shoot a fireball, which crushes a crystal it reaches together with
// the crystal's partner and the beam between them.
#include "minigames/Trap.h"

#include "common/Log.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "scene/CommandManager.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/ParticleRenderable.h"
#include "scene/ParticleSystem.h"
#include "scene/Updatables.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr const char* kTrapFireBlocksPath = "_root.tremble.BoardBlocks";
constexpr const char* kTrapFireEffectsPath = "_root.tremble.BoardEffects";
// The mouth lies this far from the cell centre, in block-scale units.
constexpr float kTrapFireMouthOffset = 144.0f / 2.5f;
// A crushed picture stays this long, then fades out over the fade time.
constexpr float kTrapFireCrushHold = 0.5f;
constexpr float kTrapFireCrushFade = 1.0f;
// A crushed crystal's beam goes this long after it.
constexpr float kTrapFireBeamRemoval = 1.0f;
// The fireball: its emission ends and the mouth flame burns again after the
// repeat time; the system is dropped, then its clip.
constexpr float kTrapFireSystemDrop = 1.5f;
constexpr float kTrapFireClipDrop = 2.0f;
constexpr float kTrapFireHitSoundDelay = 1.0f;

// The unit step of a direction.
void TrapFireStepOf(int dir, int& stepX, int& stepY)
{
    // Rows grow downward, so up is -1 in y; eTrapLeft gives (-1, 0) and eTrapDown gives (0, 1).
    stepX = dir == eTrapLeft ? -1 : dir == eTrapRight ? 1 : 0;
    stepY = dir == eTrapUp ? -1 : dir == eTrapDown ? 1 : 0;
}

// The crystal's partner cell.
void TrapFirePartner(const Square& crystal, int x, int y, int& partnerX, int& partnerY)
{
    // The distance is signed: a level crystal at (2, 3) with distance 2 has its partner at (4, 3),
    // whose own distance of -2 leads back to (2, 3).
    partnerX = crystal.mbVertical ? x : x + crystal.miDistance;
    partnerY = crystal.mbVertical ? y + crystal.miDistance : y;
}

} // namespace

// Walks outward from the statue's cell and compares what stands there with the distances kept from
// the last look. miRange is how far the fireball flies, miLength the distance of the last thing
// noticed. A probe stores the distances without marking a change, so it returns false.
bool TrapMiniGame::EvaluateFireLine(FireFigure& figure, bool probe)
{
    if (figure.miX < 0 || figure.miY < 0 || figure.miX >= int(mvBoard.size()) || !IsBoardComplete() ||
        !IsOnBoard(figure.miX, figure.miY))
        return false;
    // Cleared on every look, so a caller that needs to know whether a shot was already due must
    // read the flag first, as TriggerFires does.
    figure.mbChanged = false;
    if (probe)
        figure.miShots = 0;
    int stepX = 0;
    int stepY = 0;
    TrapFireStepOf(figure.miDir, stepX, stepY);
    int x = figure.miX + stepX;
    int y = figure.miY + stepY;
    // d is the distance in cells from the statue. A kind that none of the tests below names lets
    // the walk go on to the board's edge.
    for (int d = 1; IsOnBoard(x, y); ++d, x += stepX, y += stepY) {
        const int kind = mvBoard[size_t(x)][size_t(y)]->miKind;
        if (kind == eSquareFigureWithRock) {
            // A rock statue counts as new only when it is nearer than the present range. With
            // range 5 and the rock at 3, the range becomes 3 and a shot is due; the next look
            // finds 3 < 3 false and stays quiet. At any distance the rock ends the walk.
            if (d < figure.miRange) {
                figure.miHitX = x;
                figure.miHitY = y;
                figure.mbHit = true;
                if (!probe)
                    figure.mbChanged = true;
                figure.miRange = d;
                // The noticed distance may not lie beyond the new end of the flight.
                if (d < figure.miLength)
                    figure.miLength = d;
                PlaySoundDelayed(kTrapFireHitSoundDelay, "SOUND_MINIGAME_TRAP_FIREBALL_HIT_STATUE");
            }
            break;
        }
        // A small statue does not stop the fireball, so the walk continues behind it. With range 6
        // and a noted length of 4, a statue now at 3 makes a shot due and sets the length to 3;
        // the same statue seen there again changes nothing.
        if (kind == eSquareFigureSmall) {
            if (!probe && d < figure.miRange && d != figure.miLength)
                figure.mbChanged = true;
            figure.miLength = d;
            continue;
        }
        // The crystal fixes both distances and ends the walk, but does not make a shot due by
        // itself; that takes a change noticed nearer to the statue.
        if (kind == eSquareCrystals) {
            figure.miLength = d;
            figure.miRange = d;
            break;
        }
    }
    return figure.mbChanged;
}

// Looks again along the line of each statue that shares the column or the row of the given cell,
// and starts a shot where something new turned up.
void TrapMiniGame::TriggerFires(int x, int y, bool probe)
{
    // A shot may change the list (a new stage): walk a copy.
    const std::vector<std::shared_ptr<FireFigure>> figures = mvFireFigures;
    for (const std::shared_ptr<FireFigure>& figure : figures) {
        // A statue at (1, 4) is looked at for a change at (3, 4) or (1, 0), but not for one at (3,
        // 0).
        if (!figure || (figure->miX != x && figure->miY != y))
            continue;
        const bool wasDue = figure->mbChanged;
        // A shot still winding up is not fired twice; a change while the
        // fireball flies is fired by the flight's repeat.
        const bool shooting = std::find(mvFiguresShooting.begin(), mvFiguresShooting.end(), figure.get()) !=
                              mvFiguresShooting.end();
        // The look comes first in the condition so that it also runs during a probe or a flight
        // and keeps the distances up to date. If the statue is still in the shooting list, its
        // flag stays set for the repeat in Shoot to find.
        if (EvaluateFireLine(*figure, probe) && !wasDue && !probe && !shooting)
            Shoot(figure);
    }
}

// One turn of the shooting cycle: Shoot queues FireballFlight after the wind-up, and the flight
// queues Shoot again after the repeat time. The cycle goes on as long as mbChanged is set when
// Shoot runs.
void TrapMiniGame::Shoot(const std::shared_ptr<FireFigure>& figure)
{
    if (!figure)
        return;
    // Taken out before the flag is tested: when nothing new has turned up, this is what ends the
    // cycle and lets TriggerFires start the next shot.
    std::erase(mvFiguresShooting, figure.get());
    if (!figure->mbChanged)
        return;
    mvFiguresShooting.push_back(figure.get());
    Lume::LumeVector2 crystal;
    if (ScanForKind(figure->miDir, figure->miX, figure->miY, eSquareCrystals, eSquareFigureWithRock,
                    crystal)) {
        const int cx = int(crystal.x);
        const int cy = int(crystal.y);
        // Statue and crystal share a line, so one of the two differences is zero and the other is
        // the distance. A statue at (5, 2) and a crystal at (2, 2) give 3.
        const int g = cx != figure->miX ? figure->miX - cx : figure->miY - cy;
        figure->miRange = std::abs(g);
        const float n = miDimension > 0 ? float(miDimension) : 1.0f;
        // The ball crosses the whole board in one second, so the crystal breaks just as the ball
        // arrives: 3 cells away on a board of 6 is 0.5 s after the wind-up.
        const float t = float(std::abs(g)) / n + kShotWindUp;
        GetCommandManager().AddCall([this, cx, cy] { DestroyBlockAt(cx, cy); }, 0.0f, t);
        PlaySoundDelayed(t, "SOUND_MINIGAME_TRAP_CRYSTAL_CRUSH");
    }
    ++figure->miShots;
    if (figure->mFlame)
        figure->mFlame->SetPaused(true);
    int stepX = 0;
    int stepY = 0;
    TrapFireStepOf(figure->miDir, stepX, stepY);
    // The lambda holds the statue by shared pointer, so it stays alive until the flight even if
    // the list of statues is changed meanwhile.
    QueueDelayedCall([this, figure, stepX, stepY] { FireballFlight(figure, stepX, stepY); }, kShotWindUp);
    PlaySoundDelayed(kShotWindUp, "SOUND_MINIGAME_TRAP_FIRE_BLOW");
}

void TrapMiniGame::FireballFlight(const std::shared_ptr<FireFigure>& figure, int stepX, int stepY)
{
    if (!figure)
        return;
    const Lume::LumeVector2 at = CellCentre(figure->miX, figure->miY);
    const std::shared_ptr<Pfx::pfxParticleSystem> fireball =
        SpawnParticles("PARTICLE_TRAP_FIRE_FIGURE", at.x, at.y, true);
    TCommandManager& commands = GetCommandManager();
    if (fireball) {
        const std::shared_ptr<ClipBase> blocks = GetBoardBlocks();
        const std::shared_ptr<ClipBase> ball =
            blocks->AddChild(std::make_shared<Lume::TParticleUpdatable>(fireball, true), "");
        if (ball) {
            // The ball's clip is a child of the blocks clip and needs the local centre, whereas
            // the particles above were spawned at the centre with the blocks' position added.
            const Lume::LumeVector2 local = CellCentreLocal(figure->miX, figure->miY);
            ball->SetTranslation(local.x, local.y);
            const float n = miDimension > 0 ? float(miDimension) : 1.0f;
            // The speed is one board size a second and the time is the range's share of the board,
            // so the ball stops after exactly miRange cells.
            MoveTransform(ball->GetTransform(), mfBoardSize * float(stepX), mfBoardSize * float(stepY),
                          float(figure->miRange) / n, 0.0f, false);
        }
        commands.AddCall([this, figure] { Shoot(figure); }, 0.0f, kShotRepeat);
        commands.AddCall([fireball] { fireball->Stop(false); }, 0.0f, kShotRepeat);
        // The queued call holds the manager weakly and does nothing if it has gone by then; the
        // fireball itself is held until the call has run.
        const std::weak_ptr<Pfx::pfxParticleManager> weakManager = GetParticleManager();
        commands.AddCall(
            [weakManager, fireball] {
                if (const std::shared_ptr<Pfx::pfxParticleManager> manager = weakManager.lock())
                    manager->RemoveSystem(fireball);
            },
            0.0f, kTrapFireSystemDrop);
        if (ball) {
            // Both clips are held weakly, so a scene that is rebuilt before the removal is due is
            // not kept alive by it.
            const std::weak_ptr<ClipBase> weakBlocks = blocks;
            const std::weak_ptr<ClipBase> weakBall = ball;
            commands.AddCall(
                [weakBlocks, weakBall] {
                    const std::shared_ptr<ClipBase> parent = weakBlocks.lock();
                    const std::shared_ptr<ClipBase> clip = weakBall.lock();
                    if (parent && clip)
                        parent->RemoveChild(clip);
                },
                0.0f, kTrapFireClipDrop);
        }
    } else {
        // Without the effect the statue still shoots again when due.
        commands.AddCall([this, figure] { Shoot(figure); }, 0.0f, kShotRepeat);
    }
    commands.AddCall(
        [figure] {
            if (figure->mFlame)
                figure->mFlame->SetPaused(false);
        },
        0.0f, kShotRepeat);
    // Cleared at launch and not in Shoot: during the wind-up the set flag tells TriggerFires that
    // a shot is already due, and from here on a new change can set it again for the repeat.
    figure->mbChanged = false;
}

void TrapMiniGame::StartFireFigures()
{
    if (!IsBoardComplete())
        return;
    for (int x = 0; x < miDimension; ++x) {
        for (int y = 0; y < miDimension; ++y) {
            if (mvBoard[size_t(x)][size_t(y)]->miKind != eSquareFigureFire)
                continue;
            // The probe records the opening layout, so the first push is compared with it and what
            // stood there from the start does not count as new. It also sets the shot counts to
            // zero.
            TriggerFires(x, y, true);
            CreateMouthFlame(x, y);
        }
    }
}

// The result is relative to the blocks clip. At a block scale of 0.5 the mouth lies 28.8 units
// from the cell's centre, towards the side the statue faces.
Lume::LumeVector2 TrapMiniGame::MouthPosition(const FireFigure& figure) const
{
    const float offset = mfBlockScale * kTrapFireMouthOffset;
    int stepX = 0;
    int stepY = 0;
    TrapFireStepOf(figure.miDir, stepX, stepY);
    const Lume::LumeVector2 centre = CellCentreLocal(figure.miX, figure.miY);
    return Lume::LumeVector2(centre.x + offset * float(stepX), centre.y + offset * float(stepY));
}

// The flame's system is kept in mFlame because Shoot pauses it for a shot and FireballFlight lets
// it burn again.
void TrapMiniGame::CreateMouthFlame(int x, int y)
{
    for (const std::shared_ptr<FireFigure>& figure : mvFireFigures) {
        if (!figure || figure->miX != x || figure->miY != y)
            continue;
        const Lume::LumeVector2 mouth = MouthPosition(*figure);
        figure->mFlame = CreateParticleSystem("PARTICLE_TRAP_FIRE_ON_FIGURE", mouth.x, mouth.y);
        if (!figure->mFlame)
            continue;
        if (const std::shared_ptr<ClipBase> flame = GetBoardBlocks()->AddChild(
                std::make_shared<Lume::TParticleControler>(figure->mFlame, false), ""))
            flame->SetTranslation(mouth.x, mouth.y);
    }
}

void TrapMiniGame::FlameOnLineAt(int x, int y)
{
    const std::shared_ptr<FireFigure> figure = FindFireFigure(x, y);
    if (!figure)
        return;
    const Lume::LumeVector2 mouth = MouthPosition(*figure);
    // SpawnParticles is given positions that include the blocks' own position, as CellCentre
    // provides them, so it is added to the local mouth here.
    const Lume::LumeVector2 origin = GetBoardBlocks()->GetPosition();
    SpawnParticles("PARTICLE_TRAP_KESA_ON_LINE", origin.x + mouth.x, origin.y + mouth.y, true);
}

// Empties the cell on the board at once while its picture is still fading. A crystal takes its
// partner and their beam with it. Without a picture that can be crushed, the board is left as it
// was.
void TrapMiniGame::DestroyBlockAt(int x, int y)
{
    Scene* scene = TrapScene();
    if (scene == nullptr || !IsBoardComplete() || !IsOnBoard(x, y))
        return;
    const std::string blocksPath = kTrapFireBlocksPath;
    // The cell's picture stays a moment, then fades out; it is no cell any more at once.
    const auto crush = [this](const std::shared_ptr<ClipBase>& object) {
        const auto image =
            object ? std::dynamic_pointer_cast<Lume::TImageExRenderable>(object->GetRenderable()) : nullptr;
        if (!image)
            return false;
        object->SetContent(FadeRenderable(image->GetImage(), 0.0f, kTrapFireCrushFade, kTrapFireCrushHold,
                                          1.0f, 1.0f, nullptr));
        // Without its name the fading picture is no longer found under the cell's path, so a
        // second call for the same cell does not crush it again.
        object->SetName("");
        return true;
    };
    const std::shared_ptr<ClipBase> object = scene->FindObject(blocksPath + "." + CellName(x, y));
    if (!crush(object))
        return;
    Square& square = *mvBoard[size_t(x)][size_t(y)];
    const Lume::LumeVector2 at = object->GetWorldPosition();
    if ((square.miKind & eSquareCrystals) != 0) {
        int partnerX = 0;
        int partnerY = 0;
        // The partner and the beam's name both come from miDistance, so they must be worked out
        // before the distances are set to zero below.
        TrapFirePartner(square, x, y, partnerX, partnerY);
        const std::string beamPath = std::string(kTrapFireEffectsPath) + "." + CrystalPairName(x, y);
        GetCommandManager().AddCall(
            [this, beamPath] {
                // The scene is asked for again when the call runs, since it may have changed
                // during the delay.
                if (Scene* current = TrapScene())
                    current->RemoveObject(beamPath);
            },
            0.0f, kTrapFireBeamRemoval);
        // The result is ignored on purpose of the board data: the partner's cell is emptied below
        // whether or not its picture was found.
        crush(scene->FindObject(blocksPath + "." + CellName(partnerX, partnerY)));
        if (const std::shared_ptr<Square> partner = At(partnerX, partnerY)) {
            partner->miDistance = 0;
            partner->miKind = eSquareEmpty;
        }
        square.miDistance = 0;
        // The arrows hang under a clip of their own, so they are shaken separately to wobble along
        // with the board.
        ShakeTremble("_root.tremble", 0.0f);
        ShakeTremble("_root.Arrows", 0.0f);
        PlaySound("SOUND_MINIGAME_TRAP_BRIDGE_CRUSH");
        if (IsTutorialActive() && miStage == 2)
            ShowTutorialStep(3);
        SpawnParticles("PARTICLE_TRAP_STATUE_DESTROY", at.x, at.y, true);
    } else if ((square.miKind & (eSquareFigureSmall | eSquareFigureWithRock)) != 0) {
        ShakeTremble("_root.tremble", 0.0f);
        ShakeTremble("_root.Arrows", 0.0f);
        PlaySound("SOUND_MINIGAME_TRAP_BRIDGE_CRUSH");
        SpawnParticles("PARTICLE_TRAP_STATUE_DESTROY", at.x, at.y, true);
    } else {
        PlaySound("SOUND_MINIGAME_TRAP_STATUE_CRUSH");
    }
    // Must come last, as the branches above still choose by the old kind.
    square.miKind = eSquareEmpty;
}
