// TrapMiniGame: the board's geometry and its pictures: the floor, the cell
// contents with the crystal pairs' beams, the heroine and the arrow buttons
// that ride with her, and the move of a cell's picture.
#include "minigames/Trap.h"

#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "common/MersenneTwister.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "graphics/Image.h"
#include "graphics/ImageAnimInfo.h"
#include "resources/ResourceManager.h"
#include "scene/ImageExRenderable.h"
#include "scene/TransformTree.h"
#include "scene/Updatables.h"
#include "widgets/ButtonEx.h"
#include "widgets/ButtonWidget.h"

#include <cwchar>

namespace {

constexpr const char* kTrapBoardBlocksPath = "_root.tremble.BoardBlocks";
constexpr const char* kTrapBoardEffectsPath = "_root.tremble.BoardEffects";
constexpr const char* kTrapArrowsPath = "_root.Arrows";
constexpr float kTrapDefaultBoardSize = 500.0f;
constexpr int kTrapArrowHitWidth = 60;
constexpr int kTrapArrowHitHeight = 64;
// The heroine turns to face a step in this long.
constexpr float kTrapTurnTime = 0.1f;
// The board's wobbles: every move 1.5 units, fast moves first, then slow ones.
constexpr int kTrapTrembleCycles = 10;
constexpr float kTrapTrembleSpeed = 30.0f;
constexpr float kTrapShakeFastMove = 0.05f;
constexpr float kTrapShakeSlowMove = 0.1f;
constexpr float kTrapShakeClosingMove = 0.1f;
constexpr float kTrapShakeClearDelay = 0.01f;
// The arrows' breathing: the scale's rate per second, for each half of a second.
constexpr float kTrapPulseRate = 0.1f;
constexpr float kTrapPulseTime = 0.5f;
// The stage lightnings: their clips, the gates' prefix and the stagger of their starts.
constexpr const char* kTrapStageLightningsPath = "_root.tremble.StageLightnings";
constexpr const char* kTrapLightningsOnStagePath = "_root.tremble.LightningsOnStage";
constexpr const char* kTrapStagePath = "_root.tremble.stage";
constexpr float kTrapBoltStagger = 0.2f;
// The arrow buttons' turn, for buttons 1 .. 4.
constexpr float kTrapArrowTurns[] = {0.0f, 180.0f, 90.0f, -90.0f};

// The picture of a cell's content; null for the heroine and the floor.
const char* TrapContentImage(int kind)
{
    // The heroine has no entry because SetUpBoard gives her an animated sprite of her own.
    switch (kind) {
    case eSquareFigureSmall:
        return "IMAGE_MINIGAME_TRAP_STATUE_1";
    case eSquareFigureWithRock:
        return "IMAGE_MINIGAME_TRAP_STATUE_2";
    case eSquareObstacle:
        return "IMAGE_MINIGAME_TRAP_STATUE_3";
    case eSquareFigureFire:
        return "IMAGE_MINIGAME_TRAP_STATUE_4";
    case eSquareCrystals:
        return "IMAGE_MINIGAME_TRAP_STATUE_5";
    default:
        return nullptr;
    }
}

// The statue's picture faces left.
float TrapStatueTurn(int dir)
{
    switch (dir) {
    case eTrapUp:
        return 270.0f;
    case eTrapDown:
        return 90.0f;
    case eTrapRight:
        return 180.0f;
    default:
        return 0.0f;
    }
}

// The crystal's partner cell.
void TrapPartner(const Square& crystal, int x, int y, int& partnerX, int& partnerY)
{
    // A negative distance leads back from the second crystal to the first, so this works from
    // either end of the pair.
    partnerX = crystal.mbVertical ? x : x + crystal.miDistance;
    partnerY = crystal.mbVertical ? y + crystal.miDistance : y;
}

} // namespace

// The name is also the last part of the picture's object path. Those paths are divided by dots, so
// the numbers are joined with a slash: column 3, row 4 is "3/4".
std::string TrapMiniGame::CellName(int x, int y)
{
    return std::to_string(x) + "/" + std::to_string(y);
}

// Gives the same name from both ends of a pair, which lets the beam be found whichever crystal is
// hit. An upright pair at (1, 1) and (1, 4) is "11-14" from the first, with distance 3, and also
// from the second, where -3 puts the partner's cell in front.
std::string TrapMiniGame::CrystalPairName(int x, int y) const
{
    const std::shared_ptr<Square> crystal = At(x, y);
    int partnerX = x;
    int partnerY = y;
    if (crystal)
        TrapPartner(*crystal, x, y, partnerX, partnerY);
    const std::string first = std::to_string(x) + std::to_string(y);
    const std::string second = std::to_string(partnerX) + std::to_string(partnerY);
    return crystal && crystal->miDistance < 1 ? second + "-" + first : first + "-" + second;
}

// The board is centred on the blocks clip's origin. With a size of 500 and 5 cells a side, a cell
// is 100 wide: (0, 0) lies at (-200, -200) and (4, 2) at (200, 0).
Lume::LumeVector2 TrapMiniGame::CellCentreLocal(int x, int y) const
{
    const float cell = miDimension > 0 ? mfBoardSize / float(miDimension) : 0.0f;
    const float half = mfBoardSize / 2.0f;
    return Lume::LumeVector2(cell * float(x) + cell / 2.0f - half, cell * float(y) + cell / 2.0f - half);
}

// Adds the blocks clip's position to the local centre, for particles and other things that are not
// children of that clip.
Lume::LumeVector2 TrapMiniGame::CellCentre(int x, int y) const
{
    const Lume::LumeVector2 local = CellCentreLocal(x, y);
    const Lume::LumeVector2 origin = GetBoardBlocks()->GetPosition();
    return Lume::LumeVector2(local.x + origin.x, local.y + origin.y);
}

// Callers use the result without a null test, so a missing scene or clip yields a substitute clip
// and not null.
std::shared_ptr<ClipBase> TrapMiniGame::GetBoardBlocks() const
{
    Scene* scene = TrapScene();
    if (scene != nullptr)
        if (std::shared_ptr<ClipBase> blocks = scene->FindObject(kTrapBoardBlocksPath))
            return blocks;
    return Clip::Create("ERROR");
}

// Puts a picture at the cell's centre, at the scale shared by all cells. A named object is the
// cell's content and is looked up later by CellName; an unnamed one, such as a floor tile or the
// restart hand, cannot be mistaken for it.
std::shared_ptr<ClipBase>
TrapMiniGame::AddCellObject(int x, int y, std::shared_ptr<Lume::TRenderable> renderable, bool named)
{
    const std::shared_ptr<ClipBase> object =
        GetBoardBlocks()->AddChild(std::move(renderable), named ? CellName(x, y) : std::string());
    if (!object)
        return nullptr;
    const Lume::LumeVector2 centre = CellCentreLocal(x, y);
    object->SetTranslation(centre.x, centre.y);
    object->SetScale(mfBlockScale);
    const std::shared_ptr<Square> square = At(x, y);
    // The test for a name keeps the floor tile under a fire statue from being turned with it.
    if (named && square && square->miKind == eSquareFigureFire)
        if (const std::shared_ptr<FireFigure> figure = FindFireFigure(x, y))
            object->SetRotation(TrapStatueTurn(figure->miDir));
    return object;
}

std::shared_ptr<ClipBase> TrapMiniGame::AddCellImage(bool named, Lume::Image* image, int x, int y)
{
    return AddCellObject(x, y, std::make_shared<Lume::TImageExRenderable>(image), named);
}

// Reads the size, then lays the floor, then adds the contents. The size and the scale must be set
// first, since the placing of every picture depends on them.
void TrapMiniGame::SetUpBoard()
{
    Scene* scene = TrapScene();
    if (scene == nullptr || !IsBoardComplete())
        return;
    const std::wstring boardSize = scene->GetWString("BoardSize", L"");
    wchar_t* end = nullptr;
    const float read = boardSize.empty() ? 0.0f : std::wcstof(boardSize.c_str(), &end);
    // The whole text must be a number above zero: "600" is taken, while "600px" leaves a rest and
    // falls back to the default. For an empty text end stays null, which gives the default too.
    mfBoardSize = end != nullptr && *end == L'\0' && read > 0.0f ? read : kTrapDefaultBoardSize;
    const int n = miDimension;
    const float cell = mfBoardSize / float(n);
    Lume::Image* red = TrapImage("IMAGE_MINIGAME_TRAP_BLOCK_RED");
    // The red tile's width sets the scale for all cell pictures: a cell of 100 and a tile 200 wide
    // give 0.5.
    mfBlockScale = red != nullptr && red->GetWidth() > 0 ? cell / float(red->GetWidth()) : 1.0f;

    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            const bool even = (x + y) % 2 == 0;
            // The last column has its own pair of tiles; the colours alternate like a chessboard
            // across the whole board.
            const char* floor =
                x == n - 1 ? (even ? "IMAGE_MINIGAME_TRAP_END_RED" : "IMAGE_MINIGAME_TRAP_END_WHITE")
                           : (even ? "IMAGE_MINIGAME_TRAP_BLOCK_RED" : "IMAGE_MINIGAME_TRAP_BLOCK_WHITE");
            AddCellImage(false, TrapImage(floor), x, y);
        }
    }

    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            Square& square = *mvBoard[size_t(x)][size_t(y)];
            if (square.miKind == eSquareCharacter) {
                miHeroX = x;
                miHeroY = y;
                miHeroFacing = eTrapUp;
                mHeroSprite =
                    std::make_shared<Lume::TImageExRenderable>(TrapImage("IMAGE_MINIGAME_TRAP_STEP_ANIM"));
                // Playing and then pausing leaves her standing still with the step animation
                // ready; AnimateHeroStep resumes it.
                mHeroSprite->Play();
                mHeroSprite->PauseAnim();
                AddCellObject(x, y, mHeroSprite, true);
                // Called only now because the arrows are placed by miHeroX and miHeroY, which were
                // set just above.
                CreateArrows();
                continue;
            }
            if (const char* image = TrapContentImage(square.miKind))
                AddCellImage(true, TrapImage(image), x, y);
            // Only the crystal with the positive distance sets up the pair, so each pair gets one
            // beam.
            if (square.miKind != eSquareCrystals || square.miDistance <= 0)
                continue;
            int partnerX = 0;
            int partnerY = 0;
            TrapPartner(square, x, y, partnerX, partnerY);
            const std::shared_ptr<Square> partner = At(partnerX, partnerY);
            if (!partner) {
                Lume::LogFormat("TrapMiniGame: the crystal at %s has its partner %s off the board",
                                CellName(x, y).c_str(), CellName(partnerX, partnerY).c_str());
                // The crystal keeps its picture but loses its pairing, so no beam is drawn and no
                // later code looks for a partner off the board.
                square.miDistance = 0;
                continue;
            }
            // The partner lies further along the column or row, so this scan has not reached it
            // yet. Setting its kind now makes the loop draw its crystal when it gets there, and
            // the negative distance keeps it from making a second beam.
            partner->miKind = eSquareCrystals;
            partner->miDistance = -square.miDistance;
            partner->mbVertical = square.mbVertical;
            if (const std::shared_ptr<ClipBase> beam = CreateCrystalBeam(x, y))
                if (const std::shared_ptr<ClipBase> effects = scene->FindObject(kTrapBoardEffectsPath))
                    effects->AddChildCopy(beam);
        }
    }
}

std::shared_ptr<ClipBase> TrapMiniGame::CreateCrystalBeam(int x, int y)
{
    const std::shared_ptr<Square> crystal = At(x, y);
    if (!crystal)
        return nullptr;
    int partnerX = 0;
    int partnerY = 0;
    TrapPartner(*crystal, x, y, partnerX, partnerY);
    const std::shared_ptr<Clip> beam =
        AddImage(TrapImage("IMAGE_LIGHTNING"), CellCentreLocal(x, y), CellCentreLocal(partnerX, partnerY));
    if (!beam)
        return nullptr;
    // Must spell the same name as CrystalPairName, by which DestroyBlockAt removes the beam.
    // SetUpBoard calls this for the crystal with the positive distance, so this cell's numbers
    // come first.
    beam->SetName(std::to_string(x) + std::to_string(y) + "-" + std::to_string(partnerX) +
                  std::to_string(partnerY));
    return beam;
}

// Makes a button for each of the four arrow clips and hangs it in mCharacterTree, so moving that
// one tree moves all of them with the heroine.
void TrapMiniGame::CreateArrows()
{
    Scene* scene = TrapScene();
    if (scene == nullptr)
        return;
    if (!mCharacterTree)
        mCharacterTree = std::make_shared<Lume::TTransformTree>();
    Lume::Image* glow = TrapImage("IMAGE_MINIGAME_TRAP_ARROW_GLOW");
    for (int n = 1; n <= 4; ++n) {
        const std::shared_ptr<ClipBase> arrow =
            scene->FindObject(std::string(kTrapArrowsPath) + "." + std::to_string(n));
        // Stopping at the first missing clip keeps the list without gaps: button n is at index n -
        // 1, which the tutorial relies on when it picks a button by index.
        if (!arrow)
            break;
        const std::shared_ptr<Lume::ButtonWidget> button =
            CreateButton(nullptr, L"", nullptr, kArrowIdBase + n);
        button->ResizeButton(0, 0, kTrapArrowHitWidth, kTrapArrowHitHeight);
        button->mOverImage = glow;
        button->mDownImage = glow;
        // The whole rectangle takes the click, not just the opaque parts of a picture; the button
        // shows only the glow, when hovered or pressed.
        button->mAlphaHitTest = false;
        const Lume::LumeVector2 at = arrow->GetPosition();
        button->Resize(at.x, at.y, kTrapArrowHitWidth, kTrapArrowHitHeight);
        mvArrowButtons.push_back(button);
        auto node = std::make_shared<Lume::TTransformTree>();
        // The button sits in a node of its own, so that it can have its own turn and offset inside
        // the shared tree.
        node->SetUpdatable(std::make_shared<Lume::TWidgetUpdatable>(button));
        node->SetRotation(kTrapArrowTurns[n - 1]);
        node->Translate(at.x, at.y);
        mCharacterTree->AddChild(node);
    }
    mArrowsClip = scene->FindObject(kTrapArrowsPath);
    if (!mArrowsClip)
        return;
    const Lume::LumeVector2 origin = GetBoardBlocks()->GetPosition();
    const Lume::LumeVector2 hero = CellCentreLocal(miHeroX, miHeroY);
    // The tree is placed with the blocks clip's position added, while the arrows clip below takes
    // the heroine's local centre alone.
    mCharacterTree->SetTranslation(origin.x + hero.x, origin.y + hero.y);
    mArrowsClip->SetTranslation(hero.x, hero.y);
    // PulseArrows queues itself again without end, so a second start after another board set-up
    // would run two pulses at the same time.
    if (!mbArrowPulseStarted) {
        mbArrowPulseStarted = true;
        PulseArrows();
    }
}

// The scale grows by 0.1 * 0.5 = 0.05 in the first half second and shrinks by the same in the
// next, so it does not drift. The next round is queued for the moment this one ends, after one
// second.
void TrapMiniGame::PulseArrows()
{
    ScaleRenderable(mCharacterTree, kTrapPulseRate, kTrapPulseTime, 0.0f, false);
    ScaleRenderable(mCharacterTree, -kTrapPulseRate, kTrapPulseTime, kTrapPulseTime, false);
    QueueDelayedCall([this] { PulseArrows(); }, 2.0f * kTrapPulseTime);
}

std::shared_ptr<Lume::ButtonEx> TrapMiniGame::SpawnLever()
{
    if (TrapScene() == nullptr)
        return nullptr;
    std::shared_ptr<Lume::ButtonEx> lever = SpawnButton("tremble.Lever", "LeverBtnDef");
    if (lever) {
        lever->mId = kLeverId;
        // The button itself is not drawn but still takes clicks over its whole area.
        lever->SetVisible(false);
        lever->SetHitWhenHidden(true);
        lever->SetAlphaHitTest(false);
    }
    return lever;
}

// Starts the blinking of the bolts for the stages still to be played. It can be called again at
// any time, as it first cancels what an earlier call left queued.
void TrapMiniGame::StartStageBolts()
{
    mbStageCleared = false;
    Scene* scene = TrapScene();
    for (int i = 0; i < 3; ++i) {
        // A blink left in the queue would otherwise go on beside the new one, both working on the
        // same clips.
        if (mStageBoltCommands[i])
            GetCommandManager().Remove(mStageBoltCommands[i]);
        mStageBoltCommands[i].reset();
        // The bolts go out from the front: with 2 stages left, index 0 is skipped and 1 and 2 are
        // lit.
        if (scene == nullptr || i < 3 - miStagesLeft)
            continue;
        const std::string end = std::string(kTrapStagePath) + "_" + std::to_string(i + 1);
        const std::shared_ptr<ClipBase> a = scene->FindObject(end + "a");
        const std::shared_ptr<ClipBase> b = scene->FindObject(end + "b");
        if (a && b)
            StageBolt(i, a->GetWorldPosition(), b->GetWorldPosition(), kTrapBoltStagger * float(i));
    }
}

// One bolt blinks by calling itself in turns. A call with a delay removes the bolt and queues the
// showing; a call without one draws it and queues the next call with a random gap as its delay.
// The pending command is kept in mStageBoltCommands so that StartStageBolts can cancel it.
void TrapMiniGame::StageBolt(int index, Lume::LumeVector2 a, Lume::LumeVector2 b, float delay)
{
    Scene* scene = TrapScene();
    const std::shared_ptr<ClipBase> beams =
        scene != nullptr ? scene->FindObject(kTrapStageLightningsPath) : nullptr;
    const std::shared_ptr<ClipBase> sparks =
        scene != nullptr ? scene->FindObject(kTrapLightningsOnStagePath) : nullptr;
    if (!beams || !sparks || index < 0 || index > 2)
        return;
    const std::string name = std::to_string(index);
    // These names must match those given below: the index for the beam, and "1." or "2." before it
    // for the sparks at its two ends.
    const auto removeBolt = [&] {
        beams->RemoveChild(name);
        sparks->RemoveChild("1." + name);
        sparks->RemoveChild("2." + name);
    };
    if (delay > 0.0f) {
        removeBolt();
        mStageBoltCommands[index] =
            QueueDelayedCall([this, index, a, b] { StageBolt(index, a, b, 0.0f); }, delay);
        return;
    }
    Lume::Image* lightning = TrapImage("IMAGE_LIGHTNING");
    if (const std::shared_ptr<Clip> beam = AddImage(lightning, a, b)) {
        beam->SetName(name);
        beams->AddChildCopy(beam);
    }
    for (const auto& [prefix, at] : {std::pair{"1.", a}, std::pair{"2.", b}}) {
        auto spark = std::make_shared<Lume::TImageExRenderable>(TrapImage("IMAGE_MINIGAME_TRAP_BOLT_2"));
        spark->Play();
        if (const std::shared_ptr<ClipBase> clip = sparks->AddChild(spark, prefix + name))
            clip->SetTranslation(at.x, at.y);
    }
    // Shown for 1 to 6 hundredths of the beam's animation time, then hidden for 0.1 to 0.6 s.
    const int total = lightning != nullptr && lightning->mAnimInfo ? lightning->mAnimInfo->mTotalAnimTime : 0;
    const float shown = float(Lume::RandomInt(6) + 1) * float(total) / 100.0f;
    const float gap = Lume::RandomFloat(0.5f) + 0.1f;
    // The bolt goes on blinking unless it belongs to the current stage and that stage is cleared;
    // index 0 belongs to stage 1. In that case it is removed and nothing more is queued, so it
    // stays dark.
    if (miStage != index + 1 || !mbStageCleared) {
        mStageBoltCommands[index] =
            QueueDelayedCall([this, index, a, b, gap] { StageBolt(index, a, b, gap); }, shown);
        return;
    }
    removeBolt();
}

// Moves a cell's picture to its new cell in one step time. The speed grows with the distance, so a
// move over three cells takes as long as a move over one.
void TrapMiniGame::AnimateCellMove(const std::shared_ptr<ClipBase>& object, int fromX, int fromY, int toX,
                                   int toY, bool hero, float delay, bool pushAnim, bool backAnim)
{
    const float cell = miDimension > 0 ? mfBoardSize / float(miDimension) : 0.0f;
    // Two cells a second: one cell in the step's half second.
    const Lume::LumeVector2 velocity(2.0f * cell * float(toX - fromX), 2.0f * cell * float(toY - fromY));
    // The heroine's sprite, the arrows clip and the button tree are three separate objects. They
    // get the same velocity, time and delay so that they stay together.
    if (hero) {
        PlaySoundDelayed(delay, "SOUND_MINIGAME_TRAP_MOVING");
        if (mArrowsClip)
            MoveTransform(mArrowsClip->GetTransform(), velocity.x, velocity.y, kStepTime, delay, false);
        if (mCharacterTree)
            MoveTransform(mCharacterTree, velocity.x, velocity.y, kStepTime, delay, false);
        AnimateHeroStep(object, velocity, kStepTime, delay, pushAnim, backAnim);
        return;
    }
    PlaySoundDelayed(delay, "SOUND_MINIGAME_TRAP_MOVE_START");
    PlaySoundDelayed(delay + 0.1f, "SOUND_MINIGAME_TRAP_MOVE_LOOP", 0, 1.0, true, 0.3f);
    MoveTransform(object->GetTransform(), velocity.x, velocity.y, kStepTime, delay, false);
}

// Plays one step of the heroine: chooses the animation, turns her towards the step and moves her.
// When pushing or stepping back, she returns to the normal step picture shortly before the end.
void TrapMiniGame::AnimateHeroStep(const std::shared_ptr<ClipBase>& object, Lume::LumeVector2 velocity,
                                   float duration, float delay, bool push, bool stepBack)
{
    // The whole step is put off, not just its movements, because the facing and the picture must
    // be those at the moment the step begins.
    if (delay > 0.0f) {
        QueueDelayedCall([this, object, velocity, duration, push,
                          stepBack] { AnimateHeroStep(object, velocity, duration, 0.0f, push, stepBack); },
                         delay);
        return;
    }
    // The picture is changed before the animation is started below, since the Set functions leave
    // it paused.
    if (push) {
        SetHeroPushAnim();
        QueueDelayedCall([this] { SetHeroStepAnim(); }, duration - 0.01f);
    }
    if (stepBack) {
        SetHeroStepBackAnim();
        QueueDelayedCall([this] { SetHeroStepAnim(); }, duration - 0.01f);
    }
    if (mHeroSprite) {
        mHeroSprite->PlayAnim(0);
        mHeroSprite->ResumeAnim();
    }
    // The animation stops before the picture is changed back: in a step of 0.5 s it stops at 0.45
    // s and the step picture returns at 0.49 s.
    QueueDelayedCall([this] { StopHeroAnim(); }, duration - 0.05f);
    // When she steps back she keeps her facing and moves backwards, so neither the turn nor
    // miHeroFacing is touched.
    if (!stepBack) {
        const bool left = velocity.x < 0.0f;
        const bool right = velocity.x > 0.0f;
        const bool up = velocity.y < 0.0f;
        const bool down = velocity.y > 0.0f;
        // A half turn goes either way.
        const float half = Lume::RandomInt(2) == 0 ? 180.0f : -180.0f;
        float turn = 0.0f;
        int facing = miHeroFacing;
        // Positive turns run counterclockwise: from up to left is 90, from up to right is -90. A
        // step the way she already faces gives 0 and no turn. The default branch is for facing
        // right.
        switch (miHeroFacing) {
        case eTrapUp:
            turn = left ? 90.0f : right ? -90.0f : down ? half : 0.0f;
            facing = left ? eTrapLeft : right ? eTrapRight : down ? eTrapDown : facing;
            break;
        case eTrapDown:
            turn = left ? -90.0f : right ? 90.0f : up ? half : 0.0f;
            facing = left ? eTrapLeft : right ? eTrapRight : up ? eTrapUp : facing;
            break;
        case eTrapLeft:
            turn = up ? -90.0f : down ? 90.0f : right ? half : 0.0f;
            facing = up ? eTrapUp : down ? eTrapDown : right ? eTrapRight : facing;
            break;
        default:
            turn = up ? 90.0f : down ? -90.0f : left ? half : 0.0f;
            facing = up ? eTrapUp : down ? eTrapDown : left ? eTrapLeft : facing;
            break;
        }
        // Stored at once, before the turn has played out, so the next step reckons from the new
        // facing.
        miHeroFacing = facing;
        // The turn is given as a speed: 90 degrees in 0.1 s is 900 degrees a second.
        if (turn != 0.0f && object)
            RotateTransform(object->GetTransform(), turn / kTrapTurnTime, kTrapTurnTime, 0.0f, false);
    }
    if (object)
        MoveTransform(object->GetTransform(), velocity.x, velocity.y, duration, 0.0f, false);
}

// Leaves the animation paused, as do the two functions below; it runs only once AnimateHeroStep
// resumes it.
void TrapMiniGame::SetHeroStepAnim()
{
    if (mHeroSprite) {
        mHeroSprite->SetImage(TrapImage("IMAGE_MINIGAME_TRAP_STEP_ANIM"));
        mHeroSprite->Play();
        mHeroSprite->PauseAnim();
    }
}

void TrapMiniGame::SetHeroStepBackAnim()
{
    if (mHeroSprite) {
        mHeroSprite->SetImage(TrapImage("IMAGE_MINIGAME_TRAP_STEP_BACK_ANIM"));
        mHeroSprite->Play();
        mHeroSprite->PauseAnim();
    }
}

void TrapMiniGame::SetHeroPushAnim()
{
    if (mHeroSprite) {
        mHeroSprite->SetImage(TrapImage("IMAGE_MINIGAME_TRAP_PUSH_ANIM"));
        mHeroSprite->Play();
        mHeroSprite->PauseAnim();
    }
}

void TrapMiniGame::StopHeroAnim()
{
    if (mHeroSprite) {
        mHeroSprite->PlayAnim(0);
        mHeroSprite->PauseAnim();
    }
}

// Queues the whole wobble in advance, each move with its own start time. The signs alternate over
// an even number of equal moves, so the clip ends where it began.
void TrapMiniGame::ShakeTremble(const std::string& clip, float delay)
{
    // Set at once even if the wobble starts later, so ShowHintNow refuses during the delay too.
    mbShaking = true;
    Scene* scene = TrapScene();
    const std::shared_ptr<Lume::TTransform> transform =
        scene != nullptr ? scene->FindTransform(clip) : nullptr;
    float at = delay;
    float sign = 1.0f;
    for (int i = 0; i < kTrapTrembleCycles; ++i, sign = -sign) {
        // The slow half has half the speed and twice the time, which keeps the distance equal: 30
        // * 0.05 and 15 * 0.1 are both 1.5.
        const bool fast = i < kTrapTrembleCycles / 2;
        const float speed = fast ? kTrapTrembleSpeed : kTrapTrembleSpeed / 2.0f;
        const float time = fast ? kTrapShakeFastMove : kTrapShakeSlowMove;
        MoveTransform(transform, sign * speed, 0.0f, time, at, false);
        MoveTransform(transform, 0.0f, sign * speed, time, at + time, false);
        at += 2.0f * time;
    }
    MoveTransform(transform, 0.0f, 0.0f, kTrapShakeClosingMove, at, false);
    // Five fast cycles of 0.1 s and five slow ones of 0.2 s make 1.5 s; with the closing move and
    // the margin, the flag is cleared 1.61 s after the start.
    QueueDelayedCall([this] { ClearShaking(); }, at + kTrapShakeClosingMove + kTrapShakeClearDelay);
}

// Like ShakeTremble, but with a chosen number of cycles and speed, and it returns a time for the
// caller to go by. An even count brings the clip back to its place.
float TrapMiniGame::ShakeClip(const std::string& clip, int count, float speed, float delay)
{
    // The whole call is put off, so mbShaking is not set until the wobble begins. The value
    // returned here is the delay alone, without the length of the wobble.
    if (delay > 0.0f) {
        QueueDelayedCall([this, clip, count, speed] { ShakeClip(clip, count, speed, 0.0f); }, delay);
        return delay;
    }
    mbShaking = true;
    Scene* scene = TrapScene();
    const std::shared_ptr<Lume::TTransform> transform =
        scene != nullptr ? scene->FindTransform(clip) : nullptr;
    float at = 0.0f;
    float sign = 1.0f;
    for (int i = 0; i < count; ++i, sign = -sign) {
        const bool fast = i < count / 2;
        const float cycleSpeed = fast ? speed : speed / 2.0f;
        const float time = fast ? kTrapShakeFastMove : kTrapShakeSlowMove;
        MoveTransform(transform, sign * cycleSpeed, 0.0f, time, at, false);
        MoveTransform(transform, 0.0f, sign * cycleSpeed, time, at + time, false);
        at += 2.0f * time;
    }
    MoveTransform(transform, 0.0f, 0.0f, kTrapShakeClosingMove, at, false);
    QueueDelayedCall([this] { ClearShaking(); }, at + kTrapShakeClosingMove + kTrapShakeClearDelay);
    // The time at which the closing move ends: 10 cycles give 1.5 + 0.1 = 1.6 s. The flag is
    // cleared slightly later.
    return at + kTrapShakeClosingMove;
}
