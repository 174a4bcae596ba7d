// The rotation puzzle screen's life cycle on the minigame frame: the start
// with the first set-up behind the fade, the set-up of a stage, the stage
// completion, the skip, the leave and the stage index kept in the profile.
#include "minigames/RotateGame.h"

#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "game/MenuInterface.h"
#include "graphics/Color.h"
#include "graphics/Image.h"
#include "minigames/MinigameFrame.h"
#include "objects/ActiveObject.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/Updatables.h"
#include "widgets/ButtonWidget.h"
#include "widgets/WidgetManager.h"

#include <limits>

namespace {

const sMinigameFrameValues& RotateFrameValues()
{
    // The reference is bound on the first call and reused afterwards. The result is dereferenced
    // without a test, so the frame table must have an entry for "TRotateGame".
    static const sMinigameFrameValues& values = *FindMinigameFrameValues("TRotateGame");
    return values;
}

// The board pieces' pictures, in the order the set-up asks for them.
constexpr const char* kRotateBoardImages[] = {"IMAGE_ROTATE_PIPE1", "IMAGE_ROTATE_PIPE2", "IMAGE_ROTATE_BASE",
                                              "IMAGE_ROTATE_WHEEL"};

// Names the scene variable with a hinge's column in a stage. Stages count from 0 and hinges from
// 1, so stage 0 and hinge 2 give "L0_Hinge2Pos".
std::string RotateHingeVar(int stage, int hinge)
{
    std::string name = "L";
    name += std::to_string(stage);
    name += "_Hinge";
    name += std::to_string(hinge);
    name += "Pos";
    return name;
}

std::string RotateCellName(const char* kind, int row, int col)
{
    return std::string(kind) + "[" + std::to_string(row) + "][" + std::to_string(col) + "]";
}

// Each step acts only on the clips the scene has; an image shown or hidden
// by its scene entry has its own switch too.
void RotateSetVisible(Scene& scene, const std::string& path, bool visible)
{
    const std::shared_ptr<ClipBase> clip = scene.FindObject(path);
    if (!clip)
        return;
    clip->SetVisible(visible);
    if (const auto image = std::dynamic_pointer_cast<Lume::TImageExRenderable>(clip->GetContent()))
        image->SetVisible(visible);
}

// Null when the clip is missing as well as when its content is not a fader, so callers need only
// one test.
std::shared_ptr<Lume::TFaderInf> RotateFaderOf(Scene& scene, const std::string& path)
{
    const std::shared_ptr<ClipBase> clip = scene.FindObject(path);
    return clip ? std::dynamic_pointer_cast<Lume::TFaderInf>(clip->GetContent()) : nullptr;
}

// The clip's cell animation shown and played from its first cell.
void RotatePlayAnim(Scene& scene, const std::string& path)
{
    const std::shared_ptr<ClipBase> clip = scene.FindObject(path);
    if (!clip)
        return;
    clip->SetVisible(true);
    if (const auto image = std::dynamic_pointer_cast<Lume::TImageExRenderable>(clip->GetContent())) {
        image->SetVisible(true);
        image->Play();
        image->ResumeAnim();
    }
}

} // namespace

TRotateGame::TRotateGame(Lume::LumeAppBase* app, const std::string& sceneFile)
    : TakeUseGamesBase(app), msSceneFile(sceneFile)
{
    const sMinigameFrameValues& values = RotateFrameValues();
    mGroup = LookUpGroup(values.group);
    mSubGame.mScene->SetOwner(this);
    SetCurrentSubGame(&mSubGame);
    if (Lume::LumeAppBase* application = AppOrGlobal())
        application->LoadProperties(values.localizedFile, false);
    mSubGame.mScene->Load(msSceneFile);
    mbOneStage = false;
    // A stage past the last one is a finished puzzle; below the first there is none.
    miLevel = ReadProgress(ProfileKey(), values.keyDefault, 0, std::numeric_limits<int32_t>::max());
}

TRotateGame::~TRotateGame() = default;

std::string TRotateGame::ProfileKey() const
{
    return MinigameProfileKey(RotateFrameValues(), msSceneFile);
}

void TRotateGame::AddedToManager(Lume::WidgetManager* manager)
{
    TakeUseGamesBase::AddedToManager(manager);
    // The bar shows its inventory panel at once while the board comes in.
    if (const std::shared_ptr<TMenuIntereface>& menu = GetMenu())
        menu->SetMode(0);
    ApplyFader();
    // Set before ResetBoard, which tests it to keep the reset sound out of the first set-up.
    mbFirstSetUp = true;
    ResetBoard(true);
    QueueGroupLoad(mGroup);
    PlaySound("SND_COMMON_MG_START");
}

void TRotateGame::RemovedFromManager(Lume::WidgetManager* manager)
{
    StopSound("SND_ROT_OIL", false);
    // CompleteStage has already moved the index on, so leaving in the pause after a finished stage
    // stores the next stage, not the one just solved.
    WriteProgress(ProfileKey(), miLevel);
    TakeUseGamesBase::RemovedFromManager(manager);
}

void TRotateGame::UpdateTick()
{
    TakeUseGamesBase::UpdateTick();
    MarkDirty();
}

void TRotateGame::Draw(Lume::Graphics* g)
{
    // The scene is drawn before the base, so what the base paints comes out on top of the board.
    DrawSceneParticlesOverlays(*this, GetCurrentScene(), g);
    TakeUseGamesBase::Draw(g);
}

void TRotateGame::Start()
{
    ResetBoard(false);
}

// Serves the first set-up, a restart and the step to the next stage alike. The stage is not chosen
// here: SetUpBoard reads miLevel, which CompleteStage has already raised when a stage was solved.
void TRotateGame::ResetBoard(bool first)
{
    if (!mbFirstSetUp)
        PlaySound("SND_ROT_RESET");
    // The bar keeps its state through the rebuild.
    SetMenuRelayoutOnReset(false);
    if (first) {
        QueueSetUpAfterFade(
            *this, [this] { SetUpBoard(); }, eSetUpForm::Command);
        return;
    }
    // The old board's clips still stand until the queued set-up runs, so the sparks can take their
    // positions from them.
    for (const std::vector<sRotateCell>& row : mGrid.mppCells)
        for (const sRotateCell& cell : row)
            if (cell.mPipeClip) {
                const Lume::LumeVector2 at = cell.mPipeClip->GetWorldPosition();
                SpawnParticles("PARTICLE_ROT_RESET", at.x, at.y, true);
            }
    GetCommandManager().AddCall([this] { SetUpBoard(); }, 0.0f, kResetSetUpDelay);
}

// Rebuilds everything from the scene file for the stage in miLevel. The order matters: the level
// gives the grid size, the base picture gives the cell size, and the hinges, the cells and the
// scale are worked out from both. The terminals can be linked and the flow traced only after that.
void TRotateGame::SetUpBoard()
{
    const sMinigameFrameValues& values = RotateFrameValues();
    Reset();
    mbResetLocked = true;
    SetCurrentSubGame(&mSubGame);
    ReportStageStart();
    // Must be cleared before the flow check at the end of the set-up, or CompleteStage would
    // return at once on the new board.
    mbStageDone = false;

    Scene& scene = *mSubGame.mScene;
    // The hinge, tube and outlet clips are shifted from where the file puts them. Loading the
    // scene afresh keeps the shifts of earlier set-ups from adding up.
    scene.Clear();
    scene.Load(msSceneFile);
    PlaceMenu(*this, scene);

    // BuildBoard uses the Pipes clip without a test, so a scene lacking one of these clips ends
    // the set-up here, with no new board.
    if (!scene.FindObject("_root.Rotate.Pipes") || !scene.FindObject("_root.Rotate.Hinges") ||
        !scene.FindObject("_root.Rotate.FinalTubes"))
        return;

    mResetArea = CreateActiveObjectFromDef("_root", "ResetArea", "ResetAreaDef");
    if (mResetArea)
        mResetArea->mOnClick = [this](ActiveObject&) { OnResetAreaClicked(); };

    // BuildBoard hands these pictures to the clips untested, so a missing one ends the set-up
    // before the level is read. LoadBoardImage has logged its id by then.
    for (const char* id : kRotateBoardImages)
        if (LoadBoardImage(id) == nullptr)
            return;

    // One-stage mode overrides the stored index and plays the level with index 1. With a count of
    // 2, completing it raises miLevel to 2, and 2 >= 2 makes the puzzle all done.
    if (mbOneStage) {
        miLevelCount = 2;
        miLevel = 1;
    } else {
        scene.GetVarInt("Levels", miLevelCount, 1);
    }
    // Hinges 1 and 3 are shown open, which leaves hinge 2 for the stage-finish animation: miLevel
    // is 2 by the time that runs.
    if (mbOneStage) {
        OpenHinge(1, true);
        OpenHinge(3, true);
    }
    LoadLevel(miLevel);
    // Hinges of earlier stages open in rising order, because each opening starts the glow of the
    // next one. At miLevel 2, hinge 1 starts glow 2, then hinge 2 switches it off and starts glow
    // 3.
    if (miLevel > 0)
        OpenHinge(1, true);
    if (miLevel > 1)
        OpenHinge(2, true);
    if (const Lume::Image* base = LoadBoardImage("IMAGE_ROTATE_BASE")) {
        miCellWidth = base->GetCelWidth();
        miCellHeight = base->GetCelHeight();
    }

    // The board is centred on the pipes' clip; the halves truncate toward zero.
    const int x0 = -(((miCols - 1) * miCellWidth) / 2);
    // With 4 rows of 75 pixels, 3 * 75 = 225 halves to 112, so the rows sit at -112, -37, 38 and
    // 113.
    const int y0 = -(((miRows - 1) * miCellHeight) / 2);
    mbBoardLocked = false;

    // Needs the stage index and the cell width settled above, since each hinge is shifted by whole
    // cells.
    for (int hinge = 1; hinge <= 3; ++hinge)
        PlaceHinge(hinge);
    for (int tube = 1; tube <= 3; ++tube) {
        RotateSetVisible(scene, "_root.Rotate.FinalTubes.Base" + std::to_string(tube), false);
        RotateSetVisible(scene, "_root.Rotate.FinalTubes.Tube" + std::to_string(tube), false);
        TintTube("_root.Rotate.FinalTubes.Tube" + std::to_string(tube), Lume::Color(255, 255, 255, 255));
    }
    // Tubes are numbered from 1, so stage 0 shows Tube1 and Base1. PlayStageFinish tints the same
    // tube through the raised miLevel.
    RotateSetVisible(scene, "_root.Rotate.FinalTubes.Tube" + std::to_string(miLevel + 1), true);
    RotateSetVisible(scene, "_root.Rotate.FinalTubes.Base" + std::to_string(miLevel + 1), true);

    const int boardHeight = miRows * miCellHeight;
    // Five rows of 100 pixels make a board 500 high, so the scale is 420 / 500 = 0.84. A board
    // without height keeps 1.
    const float scale = boardHeight > 0 ? float(kBoardHeight) / float(boardHeight) : 1.0f;
    int outletColumn = -1;
    scene.GetVarInt(RotateHingeVar(miLevel, miLevel + 1).c_str(), outletColumn, -1);
    // The outlet is not among the clips scaled below, so its shift carries the scale itself. At
    // scale 0.84, column 3 with 100-pixel cells moves it 252 pixels.
    if (const std::shared_ptr<ClipBase> out = scene.FindObject("_root.Rotate.Out"))
        out->Translate(Lume::LumeVector2(float(miCellWidth) * float(outletColumn) * scale, 0.0f));

    mbTutorial = TutorialDue(values.tutorialName);
    BuildBoard(x0, y0);
    if (boardHeight != kBoardHeight && boardHeight > 0) {
        for (const char* name : {"_root.Rotate.Pipes", "_root.Rotate.Hinges"})
            if (const std::shared_ptr<ClipBase> clip = scene.FindObject(name))
                clip->SetScale(scale, scale);
        // The tubes are scaled in width only: they stay in line with the board's columns and keep
        // their own height.
        if (const std::shared_ptr<ClipBase> tubes = scene.FindObject("_root.Rotate.FinalTubes"))
            tubes->SetScale(scale, 1.0f);
    }
    // Linked after BuildBoard, because BuildCell sets each cell's neighbours anew, and before the
    // flow check, which starts from the inlet.
    LinkTerminal(mStart);
    LinkTerminal(mEnd);

    // Comes before the new tutorial is queued below, so that only the old one's callbacks are
    // called off.
    StopTutorial();
    ShowMajorHint(mbFirstSetUp);
    ShowRestartControl(*this);
    // A board the scramble happened to solve completes at once.
    CheckFlow();

    const std::shared_ptr<TMenuIntereface>& menu = GetMenu();
    if (menu && mbFirstSetUp)
        menu->SetMode(0);
    // Without a tutorial, the first set-up checks the end button once the bar has changed its
    // mode, and the reset area unlocks after 4 seconds. With one, the check waits for EndTutorial.
    if (!mbTutorial) {
        if (menu) {
            if (mbFirstSetUp) {
                menu->ChangeMode(2, [this] { CheckEndButton(); });
            } else {
                menu->ChangeMode(2, nullptr);
                menu->RefreshProgress();
            }
        }
        AddCommand([this] { mbResetLocked = false; }, 0.0f, kResetUnlockDelay);
    } else {
        if (menu)
            menu->ChangeMode(2, nullptr);
        AddCommand([this] { StartTutorial(); }, 0.0f, kResetSetUpDelay);
    }

    // Cleared last, since the steps above still branch on it. From here on ResetBoard plays the
    // reset sound.
    mbFirstSetUp = false;
    LoadQuestionHintsOnce(*this, values.questionHints0, 0);
}

void TRotateGame::CheckEndButton()
{
    // EndTutorial marks the profile before it calls this, so the order of those two calls must
    // stay.
    if (!ProfileHasCompleted(RotateFrameValues().tutorialName))
        return;
    if (const std::shared_ptr<TMenuIntereface>& menu = GetMenu())
        menu->StartTimer(nullptr, kEndButtonCountdown);
}

Lume::Image* TRotateGame::LoadBoardImage(const std::string& id)
{
    Lume::LumeAppBase* app = AppOrGlobal();
    Lume::Image* image =
        app != nullptr && app->mpResourceManager ? app->mpResourceManager->GetImage(id).GetImage() : nullptr;
    // The message is Polish for "cannot load". A missing application or resource manager ends up
    // here too, and the caller gets null.
    if (image == nullptr)
        Lume::LogFormat("Error : nie moge zaladowac '%s' ", id.c_str());
    return image;
}

void TRotateGame::OnResetAreaClicked()
{
    // The lock covers the time right after a set-up and the stage-finish animation, so a click
    // then cannot queue a second rebuild.
    if (!mbResetLocked)
        Start();
}

void TRotateGame::CompleteStage(bool withEffects)
{
    // A further flow check on a solved board would otherwise raise the index again and skip a
    // stage.
    if (mbStageDone)
        return;
    // Raised before anything else reads it. With 3 stages, solving stage 0 gives 1 and not all
    // done; solving stage 2 gives 3, and 3 >= 3 ends the puzzle.
    ++miLevel;
    mbStageDone = true;
    mbAllDone = miLevel >= miLevelCount;
    if (mOnStage)
        mOnStage(miLevel, mbAllDone);
    if (mResetArea)
        mResetArea->mSetActive(false);
    float delay = 0.0f;
    if (withEffects) {
        PlayStageFinish();
        delay = kStageFinishTime;
    }
    if (const std::shared_ptr<TMenuIntereface>& menu = GetMenu())
        menu->HideMinigameEndButton(true);
    // The command is kept so that SkipGame can call it off during the pause. With effects, either
    // step waits 3 seconds for the animation; without them the delay is 0.
    if (!mbAllDone && !mbOneStage)
        mNextStage = AddCommand([this] { ResetBoard(false); }, 0.0f, delay);
    else
        AddCommand([this] { Finish(); }, 0.0f, delay);
}

void TRotateGame::Finish()
{
    Leave();
    if (mOnFinish)
        mOnFinish();
}

void TRotateGame::SkipGame()
{
    // CompleteStage adds one more, so with 3 stages the location hears 4 together with all done.
    // The comparison is >=, so an index past the count still ends the puzzle.
    miLevel = miLevelCount;
    // A skip in the pause between two stages finds the stage done already:
    // the next stage's set-up is called off and the puzzle finishes as from
    // any other stage.
    if (mbStageDone) {
        if (mNextStage)
            mNextStage->SetAlive(false);
        // Without this, CompleteStage would take the stage as already counted and return before
        // queuing the finish.
        mbStageDone = false;
    }
    CompleteStage(false);
    // The location has heard the end by now, but the queued Finish reads the flag later, through
    // Leave. Clearing it here makes the statistics see the puzzle as not completed.
    mbAllDone = false;
}

void TRotateGame::Leave()
{
    std::vector<std::function<void()>> completions;
    if (!IsReopening()) {
        // These calls read mbAllDone when they run, not when they are queued. The removal of the
        // screen is put last, after both reports.
        completions.emplace_back([this] { ReportStageEnd(mbAllDone); });
        completions.emplace_back([this] { ReportStatsFlag(mbAllDone); });
    }
    completions.emplace_back([this] { LeaveMinigameScreen(*this); });
    StartLeave(*this, std::move(completions));
    if (mOnExit)
        mOnExit();
}

void TRotateGame::RemoveCellButtons()
{
    Lume::WidgetManager* manager = mWidgetManager;
    // Without a manager there is no window to take the buttons from, and only the references are
    // dropped.
    for (const std::shared_ptr<Lume::ButtonWidget>& button : mCellButtons)
        if (button && manager != nullptr)
            manager->RemoveWidget(button.get());
    mCellButtons.clear();
    mFirstButton.reset();
}

void TRotateGame::BuildBoard(int x0, int y0)
{
    // The new buttons reuse the ids from 2000 up, so the old ones must go first. This also clears
    // mFirstButton, letting the loop pick the new board's first button.
    RemoveCellButtons();
    Scene& scene = *mSubGame.mScene;
    const std::shared_ptr<ClipBase> pipes = scene.FindObject("_root.Rotate.Pipes");
    Lume::Image* elbow = LoadBoardImage("IMAGE_ROTATE_PIPE1");
    Lume::Image* straight = LoadBoardImage("IMAGE_ROTATE_PIPE2");
    Lume::Image* base = LoadBoardImage("IMAGE_ROTATE_BASE");
    Lume::Image* wheel = LoadBoardImage("IMAGE_ROTATE_WHEEL");
    const std::shared_ptr<Scene> owner = scene.GetSharedThis();
    for (int row = 0; row < mGrid.miHeight; ++row) {
        for (int col = 0; col < mGrid.miWidth; ++col) {
            // The piece must be built before its clip, because its openings decide between the
            // elbow and the straight picture.
            BuildCell(row, col);
            sRotateCell& cell = mGrid.Cell(row, col);
            const Lume::LumeVector2 at(float(x0 + col * miCellWidth), float(y0 + row * miCellHeight));

            const std::shared_ptr<Clip> baseClip = Clip::Create(RotateCellName("Base", row, col), owner);
            baseClip->SetContent(std::make_shared<Lume::TImageExRenderable>(base));
            baseClip->Translate(at);
            pipes->AddChildCopy(baseClip);

            // An elbow joins its first two directions, a straight piece the
            // second and fourth: the picture matches the openings as built.
            const std::shared_ptr<Clip> pipeClip = Clip::Create(RotateCellName("Pipe", row, col), owner);
            auto pipeImage = std::make_shared<Lume::TImageExRenderable>(
                cell.miOpenA == sRotateCell::eLeft ? elbow : straight);
            pipeImage->SetUseBaseColor(true);
            pipeClip->SetContent(pipeImage);
            const std::shared_ptr<Clip> wheelClip = Clip::Create("Wheel", owner);
            wheelClip->SetContent(std::make_shared<Lume::TImageExRenderable>(wheel));
            wheelClip->SetScale(0.6f);
            // The wheel is a child of the pipe clip, so it turns with the piece, while the base
            // clip stays put.
            pipeClip->AddChildCopy(wheelClip);
            pipeClip->SetTranslation(at.x, at.y);
            // The cell keeps the clip that AddChildCopy returns, the one placed on the board, and
            // not the local pipeClip. Scramble comes after this, as it needs the cell's clip.
            cell.mPipeClip = std::dynamic_pointer_cast<Clip>(pipes->AddChildCopy(pipeClip));
            cell.Scramble();

            // With 5 columns, cell (2, 3) gets 2000 + 2 * 5 + 3 = 2013.
            const int id = kCellButtonBase + row * miCols + col;
            std::shared_ptr<Lume::ButtonWidget> button = CreateButton(nullptr, L"", nullptr, id);
            if (!button)
                continue;
            button->ResizeButton(0, 0, miCellWidth, miCellHeight);
            button->SetVisible(false);
            // The button only catches clicks: it stays hidden so the piece shows, yet still takes
            // the mouse.
            button->SetHitWhenHidden(true);
            mCellButtons.push_back(button);
            if (!mFirstButton)
                mFirstButton = button;
            const std::shared_ptr<Clip> buttonClip = Clip::Create(RotateCellName("Button", row, col), owner);
            buttonClip->SetTranslation(at.x, at.y);
            // The button hangs on a clip of its own beneath Pipes, so it is scaled with the board
            // but does not turn with the piece.
            if (const std::shared_ptr<ClipBase> placed = pipes->AddChildCopy(buttonClip))
                placed->AddChild(std::make_shared<Lume::TWidgetUpdatable>(button), "");
        }
    }
}

void TRotateGame::OnButtonEvent(int id)
{
    if (id == kLeaveButton1 || id == kLeaveButton2) {
        Leave();
        return;
    }
    const int cells = miRows * miCols;
    // An id outside the board, or a grid that does not match the level's size, goes to the base.
    // The test on miCols also keeps the division below from dividing by zero.
    if (id < kCellButtonBase || id >= kCellButtonBase + cells || miCols <= 0 || mGrid.miHeight != miRows ||
        mGrid.miWidth != miCols) {
        TakeUseGamesBase::OnButtonEvent(id);
        return;
    }
    Lume::LogFormat("button %d depressed !", id);
    const int index = id - kCellButtonBase;
    // Undoes the numbering of BuildBoard: with 5 columns, id 2013 gives index 13, which is row 13
    // / 5 = 2 and column 13 % 5 = 3.
    sRotateCell& cell = mGrid.Cell(index / miCols, index % miCols);
    if (cell.mbTurning || mbBoardLocked)
        return;
    PlaySound("SND_ROT_TURN");
    // The openings change at once, while the picture follows over the next quarter second: -360
    // degrees per second for 0.25 s is -90 degrees. mbTurning refuses further clicks on this piece
    // meanwhile.
    cell.Turn();
    cell.mbTurning = true;
    if (cell.mPipeClip)
        RotateTransform(cell.mPipeClip->GetTransform(), kTurnSpeed, kTurnTime, 0.0f, false);
    // Tracked: a set-up inside the turn rebuilds the grid, and its reset
    // calls both off before they could reach the cells that are gone.
    AddCommand([this] { CheckFlow(); }, 0.0f, kTurnTime);
    sRotateCell* turning = &cell;
    AddCommand([turning] { turning->mbTurning = false; }, 0.0f, kTurnEndTime);
}

void TRotateGame::PlaceHinge(int hinge)
{
    Scene& scene = *mSubGame.mScene;
    // The -1 stands when the stage has no variable for this hinge, and shifts its clips one cell
    // to the left.
    int column = -1;
    scene.GetVarInt(RotateHingeVar(miLevel, hinge).c_str(), column, -1);
    const std::string number = std::to_string(hinge);
    for (const std::string& path :
         {"_root.Rotate.Hinges.Hinge" + number, "_root.Rotate.Hinges.RustHinge" + number,
          "_root.Rotate.Hinges.GlowHinge" + number, "_root.Rotate.FinalTubes.Base" + number,
          "_root.Rotate.FinalTubes.Tube" + number})
        if (const std::shared_ptr<ClipBase> clip = scene.FindObject(path))
            clip->Translate(Lume::LumeVector2(float(miCellWidth) * float(column), 0.0f));
}

void TRotateGame::OpenHinge(int hinge, bool instant)
{
    Scene& scene = *mSubGame.mScene;
    RotateSetVisible(scene, "_root.Rotate.Hinges.Hinge" + std::to_string(hinge), true);
    if (const auto rust = RotateFaderOf(scene, "_root.Rotate.Hinges.RustHinge" + std::to_string(hinge))) {
        if (instant)
            rust->SetEnabled(false);
        else
            rust->Restart();
    }
    if (const auto glow = RotateFaderOf(scene, "_root.Rotate.Hinges.GlowHinge" + std::to_string(hinge))) {
        if (instant) {
            glow->SetEnabled(false);
        } else {
            // A glow on its way up gets one more run to fade back down; one already falling ends
            // with the current run.
            glow->SetRepeatCount(glow->GetRising() ? 1 : 0);
            glow->SetLoop(false);
        }
    }
    // After the last hinge the scene may have no such glow, and then nothing starts.
    if (const auto next = RotateFaderOf(scene, "_root.Rotate.Hinges.GlowHinge" + std::to_string(hinge + 1)))
        next->Restart();
}

void TRotateGame::TintTube(const std::string& clipName, const Lume::Color& color)
{
    const std::shared_ptr<ClipBase> clip = mSubGame.mScene->FindObject(clipName);
    if (!clip)
        return;
    if (const auto image = std::dynamic_pointer_cast<Lume::TImageExRenderable>(clip->GetContent())) {
        image->SetBaseColor(color);
        image->SetUseBaseColor(true);
    }
}

void TRotateGame::PlayStageFinish()
{
    if (mbAllDone)
        PlaySoundDelayed(0.5f, "SND_COMMON_MG_FINISH");
    else
        PlaySound("SND_ROT_STAGE_FINISH");
    TintTube("_root.Rotate.FinalTubes.Tube" + std::to_string(miLevel), Lume::Color(180, 230, 50, 255));
    // Copied for the queued call, because miLevel can change before 1.5 seconds are over, for
    // example by a skip.
    const int hinge = miLevel;
    AddCommand([this, hinge] { OpenHinge(hinge, false); }, 0.0f, 1.5f);
    // The outlet pours from 0.75 to 1.15 seconds and the hinge opens at 1.5, all inside the 3
    // seconds before the next set-up replaces the scene.
    AddCommand([this] { PourOutletOil(); }, 0.0f, 0.75f);
    // No piece can be turned and no reset clicked during the pause. SetUpBoard frees the board
    // again.
    mbBoardLocked = true;
    mbResetLocked = true;
    PourSpoutOil();
}

void TRotateGame::PourSpoutOil()
{
    PlaySound("SND_ROT_OIL", 0, 1.0, true, kStageFinishTime);
    Scene& scene = *mSubGame.mScene;
    // The spout is hidden while the animation plays, and EndSpoutOil swaps it back 0.4 seconds
    // later.
    RotateSetVisible(scene, "_root.Rotate.Spout", false);
    RotatePlayAnim(scene, "_root.Rotate.OilAnim");
    AddCommand([this] { EndSpoutOil(); }, 0.0f, 0.4f);
}

void TRotateGame::EndSpoutOil()
{
    Scene& scene = *mSubGame.mScene;
    RotateSetVisible(scene, "_root.Rotate.Spout", true);
    RotateSetVisible(scene, "_root.Rotate.OilAnim", false);
    RotateSetVisible(scene, "_root.Rotate.Oil", true);
}

void TRotateGame::PourOutletOil()
{
    RotatePlayAnim(*mSubGame.mScene, "_root.Rotate.Out.OilAnim");
    AddCommand([this] { EndOutletOil(); }, 0.0f, 0.4f);
}

void TRotateGame::EndOutletOil()
{
    Scene& scene = *mSubGame.mScene;
    RotateSetVisible(scene, "_root.Rotate.Out.OilAnim", false);
    // The still oil replaces the animation and stays until the next set-up reloads the scene.
    RotateSetVisible(scene, "_root.Rotate.Out.Oil", true);
}
