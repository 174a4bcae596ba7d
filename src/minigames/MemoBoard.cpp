/*
 * Runs a memory game on a tray of holes: gems are shown in their target holes, the tray is lifted
 * and dropped, and the player drags the gems back. The first set-up builds the tray, gems and
 * scene after the fade, and the stage set-up follows just behind it; later stages and retries go
 * through Start, which queues the stage set-up alone. Pressing accept starts a stage or checks it,
 * depending on mbBoardActive, and a solved stage adds a gem until the maximum is reached. Gem
 * nodes, bodies, images, buttons and targets share one index, so they must grow and be cleared
 * together. Progress is read from the profile on arrival and written on removal, so a half-played
 * game resumes at its gem count.
 */
#include "minigames/MemoBoard.h"

#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "common/MersenneTwister.h"
#include "common/RuntimeRand.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/ChangeLocationPtr.h"
#include "game/GameHost.h"
#include "game/MenuInterface.h"
#include "graphics/Image.h"
#include "minigames/MinigameFrame.h"
#include "objects/ActiveObject.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemsUseAnimations.h"
#include "objects/NotebookInfo.h"
#include "objects/ObjectsContainer.h"
#include "profiles/PlayerProfile.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "scene/ImageRenderables.h"
#include "scene/SimplePhysic.h"
#include "scene/TransformTree.h"
#include "screens/AmbientAnimations.h"
#include "screens/LocationFactory.h"
#include "widgets/ButtonEx.h"
#include "widgets/ButtonWidget.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <cfloat>

namespace {

// Keeps the stage set-up behind the scene set-up when both wait for the same fade.
constexpr float kMemoStageDelay = 0.01f;
constexpr float kMemoAcceptShortDelay = 1.0f;
constexpr float kMemoAcceptLongDelay = 5.0f;
constexpr float kMemoResetDelay = 1.0f;
// Seconds after a solved stage: the vanishing effect at 2.0, the gems taken away at 2.5, the next
// stage at 5.0. The order matters, as the next stage puts the gems back in their targets.
constexpr float kMemoDisappearDelay = 2.0f;
constexpr float kMemoAwayDelay = 2.5f;
constexpr float kMemoNextStageDelay = 5.0f;
// Seconds after the end of the game: the tray lifts at 1.0, the sound comes at 2.0 and the exit
// opens at 3.0.
constexpr float kMemoLiftDelay = 1.0f;
constexpr float kMemoFinishSoundDelay = 2.0f;
constexpr float kMemoEndedDelay = 3.0f;

// Leave and GoToLocationD both stop these by name, so a new looping sound of this screen belongs
// in the list.
const char* const kMemoLoopingSounds[] = {"SOUND_MEMO_WATER", "SOUND_D_FIRE", "SOUND_MEMO_GATE_MOVE"};

// mWeakSelf can only be set once a shared_ptr owns the board, so it is done here and not in the
// constructor.
std::shared_ptr<GamesBase> MakeMemoBoard(Lume::LumeAppBase* app)
{
    auto board = std::make_shared<TMemoBoard>(app);
    board->mWeakSelf = board;
    return board;
}

// The initialiser runs at program start for its side effect, which lets the location be created by
// name; the value itself is not used.
[[maybe_unused]] const bool gMemoBoardRegistered =
    RegisterLocationClass(TMemoBoard::kTypeName, &MakeMemoBoard);

// A gem's button: the release of the press that picked the gem up always
// reaches the board, wherever the cursor has carried the gem (a plain button
// drops a release that it no longer sees itself under).
class MemoGemButton final : public Lume::ButtonWidget {
public:
    using Lume::ButtonWidget::ButtonWidget;
    void MouseUp(int x, int y, int button, int clicks) override
    {
        (void)x, (void)y, (void)clicks;
        if (mButtonListener != nullptr)
            mButtonListener->ButtonDepress(mId, button);
    }
};

} // namespace

// Hole offsets in pixels from the tray's centre. The order is fixed: entry j belongs to the
// scene's "Hole<j>" and to mvBoardObjects[j + 1]. The game shuffles a copy, mvHoles, and finds an
// entry's way back to its object by comparing the pairs, so no two entries may be equal.
const std::array<std::pair<int, int>, TMemoBoard::kHoleCount>& TMemoBoard::HoleTable()
{
    static const std::array<std::pair<int, int>, kHoleCount> table = {{
        {-77, -104},
        {72, -107},
        {-55, -46},
        {50, -46},
        {-72, 10},
        {66, 10},
        {-114, 44},
        {-34, 42},
        {29, 43},
        {110, 47},
        {-2, 79},
        {-130, 136},
        {-65, 130},
        {-35, 135},
        {29, 134},
        {59, 130},
        {124, 138},
    }};
    return table;
}

TMemoBoard::TMemoBoard(Lume::LumeAppBase* app)
    : TakeUseGamesBase(app), mScene(Scene::Create()), mGemsTree(std::make_shared<Lume::TTransformTree>())
{
    // Both hints count as shown when the profile has the tutorial completed; ReadProfile may later
    // replace the two flags with stored values.
    mbVerifyTutorialShown = mbPickupTutorialShown = ProfileHasCompleted(kTutorialName);
    mvHoles.assign(HoleTable().begin(), HoleTable().end());
    // Image numbers start at 1. The shuffled order stays for the life of the screen, so gem i
    // keeps its look from stage to stage.
    for (int k = 0; k < kKindCount; ++k)
        miKinds[std::size_t(k)] = k + 1;
    Lume::RuntimeShuffle(miKinds.begin(), miKinds.end());
    mSubGame.mScene = mScene;
}

TMemoBoard::~TMemoBoard() = default;

// --- Geometry ------------------------------------------------------------------------------

Lume::LumeVector2 TMemoBoard::BoardCentre() const
{
    // Follows the tray's body, so holes and targets move with the tray; before the body exists the
    // rest position stands in.
    return mBoardBody ? mBoardBody->GetPosition() : Lume::LumeVector2(kBoardX, kBoardY);
}

// Gem i belongs in mvHoles[i]. With the tray at (500, 400) and the hole (-77, -104) the target is
// (423, 296). The index must be below the number of holes.
Lume::LumeVector2 TMemoBoard::TargetPoint(int i) const
{
    const Lume::LumeVector2 centre = BoardCentre();
    const std::pair<int, int>& hole = mvHoles[std::size_t(i)];
    return {centre.x + float(hole.first), centre.y + float(hole.second)};
}

// The point is cut to whole pixels and both edges count as inside: a box at x 10 with width 20
// holds 10 to 30.
bool TMemoBoard::BoundsHold(const Lume::TRect<int>& bounds, const Lume::LumeVector2& point)
{
    const int x = int(point.x);
    const int y = int(point.y);
    return x >= bounds.mX && bounds.mX + bounds.mWidth >= x && y >= bounds.mY &&
           bounds.mY + bounds.mHeight >= y;
}

// --- Screen --------------------------------------------------------------------------------

void TMemoBoard::AddedToManager(Lume::WidgetManager* manager)
{
    TakeUseGamesBase::AddedToManager(manager);
    // A screen shown again after a leave must be able to leave once more.
    mbDeparting = false;
    mGroup.Reset();
    mGroup = LookUpGroup(kGroup);
    ApplyFader();
    const float fade = FadeIn();
    // Queued, while ReadProfile at the end of this method runs at once, so the set-up after the
    // fade already sees the stored flags.
    GetCommandManager().AddCall([this] { SetUpScene(); }, 0.0f, fade);
    // The stage set-up needs the scene set-up's tray, gems and buttons: it
    // comes just after it.
    Lume::TSimplePhysic::SetFloorY(kFloorY);
    Lume::TSimplePhysic::SetLeftWall(kLeftWall);
    Lume::TSimplePhysic::SetRightWall(kRightWall);
    GetCommandManager().AddCall([this] { SetUpStage(); }, 0.0f, fade + kMemoStageDelay);
    QueueGroupLoad(mGroup);
    // The previous glimmer effect is kept so that RemovedFromManager can put it back for the next
    // screen.
    msPrevGlimmer = SetGlimmerParticle("PARTICLE_HOLE_HINT");
    if (Lume::NotebookInfo* notebook = Lume::GetGameHost().GetNotebookInfo())
        notebook->SetLocationDiscovered("C");
    ReadProfile();
}

void TMemoBoard::RemovedFromManager(Lume::WidgetManager* manager)
{
    // Progress is stored first, before the screen is taken apart.
    WriteProfile();
    // The widget manager was given plain pointers to these buttons, so they are taken out by hand
    // before the base leaves the manager.
    for (const std::shared_ptr<Lume::ButtonWidget>& button : mvGemButtons)
        if (button && button->mParent != nullptr)
            button->mParent->RemoveWidget(button.get());
    TakeUseGamesBase::RemovedFromManager(manager);
    SetGlimmerParticle(msPrevGlimmer);
}

void TMemoBoard::UpdateTick()
{
    TakeUseGamesBase::UpdateTick();
    // The held gem moves before the buttons are fitted to the gems' bounds below, so its button
    // does not lag a tick behind.
    DragHeldGem();
    PlaceAcceptButton();
    // The gem buttons follow their gems.
    for (std::size_t i = 0; i < mvGemButtons.size() && i < mvGemBodies.size(); ++i) {
        const Lume::TRect<int> bounds = mvGemBodies[i]->GetBounds();
        mvGemButtons[i]->ResizeButton(bounds.mX, bounds.mY, bounds.mWidth, bounds.mHeight);
    }
    if (const std::shared_ptr<Inventory>& inventory = GetInventory())
        inventory->UpdateIncomingItems();
    MarkDirty();
}

// Fills the scene's named slots from the current state before the scene is drawn, which makes the
// state, not the scene, the owner of what is shown. Before a scene has loaded there is nothing to
// draw.
void TMemoBoard::Draw(Lume::Graphics* g)
{
    if (GetCurrentSubGame() == nullptr || !mScene || !mScene->GetRoot())
        return;
    std::shared_ptr<Lume::TClipContent> dragged;
    if (mDragged)
        dragged = std::dynamic_pointer_cast<Lume::TClipContent>(mDragged->GetTransform());
    // Set even when nothing is held: the null content empties the slot after a drop.
    mScene->SetObjectContent("_root.DraggingItem", dragged);
    mScene->SetObjectContent("_root.MemoItems", mGemsTree);
    mScene->SetObjectContent("_root.Spider1", mSpiderNode);
    mScene->SetObjectContent("_root.Spider2", std::shared_ptr<Lume::TClipContent>());
    mScene->SetObjectContent("_root.FlyingBat", mBatNode);
    if (mHeldItem)
        mScene->SetObjectContent("_root.Picked", std::shared_ptr<Lume::TRenderable>(mHeldItem));
    DrawSceneParticlesOverlays(*this, mScene.get(), g);
    // Emptied after the drawing, so that an item put down before the next frame does not stay on
    // screen.
    mScene->SetObjectContent("_root.Picked", std::shared_ptr<Lume::TClipContent>());
    TakeUseGamesBase::Draw(g);
}

void TMemoBoard::MouseUpAt(int x, int y)
{
    // DropGem clears mDragged, so a release that also reaches the board through the gem's button
    // does not drop twice.
    if (mDragged)
        DropGem();
    TakeUseGamesBase::MouseUpAt(x, y);
}

void TMemoBoard::Reset()
{
    TakeUseGamesBase::Reset();
    mbDeparting = false;
}

// Lays out the stage anew without rebuilding the scene. It runs after a solved stage, after a
// reset and from the restart button. The old tray callbacks are cut at once, and the short delay
// puts the set-up behind the call in progress.
void TMemoBoard::Start()
{
    if (mBoardBody)
        DisconnectBoardCallbacks();
    Lume::TSimplePhysic::SetFloorY(kFloorY);
    Lume::TSimplePhysic::SetLeftWall(kLeftWall);
    Lume::TSimplePhysic::SetRightWall(kRightWall);
    GetCommandManager().AddCall([this] { SetUpStage(); }, 0.0f, kMemoStageDelay);
}

void TMemoBoard::Leave()
{
    // Shared with GoToLocationD: whichever leave comes first wins, and the other does nothing.
    if (mbDeparting)
        return;
    mbDeparting = true;
    StartHook();
    for (const char* sound : kMemoLoopingSounds)
        StopSound(sound, true);
    const float fade = FadeIn();
    const std::shared_ptr<TCommand> command = QueueDelayedCall({}, fade);
    command->AddFinishCallback([this] {
        if (Lume::LumeAppBase* app = AppOrGlobal())
            app->PopScreenLater();
    });
    command->AddFinishCallback([this] { ReportLevelEnd(false); });
    // An unfinished game counts as a lost stage; after the end or a skip the flag is already false
    // and the result was reported then.
    if (mbInMemoGame) {
        ReportStageEnd(false);
        ReportStatsFlag(false);
    }
}

void TMemoBoard::OnButtonEvent(int id)
{
    // Passes on any button's press; PickUpGem ignores ids outside the gem range.
    PickUpGem(id);
    TakeUseGamesBase::OnButtonEvent(id);
}

void TMemoBoard::ButtonDepress(int id, int button)
{
    // Gem ids run from kGemButtonBase to kGemButtonBase + miGemCount - 1, so the ids of the other
    // buttons must stay outside that range.
    if (id >= kGemButtonBase && id < kGemButtonBase + miGemCount) {
        if (mDragged)
            DropGem();
    } else if (id == kAcceptButtonId) {
        // One button with two roles: while the gems are shown it starts the stage, and while the
        // player is placing them it checks the result.
        if (mbBoardActive)
            Verify();
        else
            StartStage();
    } else if (id == kResetButtonId) {
        ResetStage();
    } else if (id == kRestartButtonId && mbBoardActive) {
        Start();
    }
    TakeUseGamesBase::ButtonDepress(id, button);
}

void TMemoBoard::SetUpScene()
{
    Lume::LumeAppBase* app = AppOrGlobal();
    // 1. Tray and gems; the count comes from a file the player can edit and
    // sizes the gem arrays.
    CreateBoardAndGems(ReadProgress(kKeyCount, kMinGems, kMinGems, kMaxGems));
    // 2., 3. Texts and scene.
    if (app != nullptr)
        app->LoadProperties(kLocalizedFile, false);
    // A new scene replaces the constructor's on each set-up, and the sub-game must be given it
    // before becoming current, as its pointer would otherwise still lead to the old one.
    mScene = Scene::Create();
    mScene->SetOwner(this);
    mScene->Load(kSceneFile);
    mSubGame.mScene = mScene;
    SetCurrentSubGame(&mSubGame);
    // 4.
    if (mbInMemoGame || mbEnded)
        mSubGame.mbStartHintShown = true;
    // 5.
    PlaceMenu(*this, *mScene, mInventory, mSubGame.mObjectsContainer);
    mScene->PlaceObject("_root.MemoBoard", mBoardNode, "MemoBoard", true);
    // 6., 7.
    CreateActiveObjectFromDef("_root", "Column1", "Column1");
    CreateActiveObjectFromDef("_root", "Column2", "Column2");
    // With the crystal already placed there is nothing left to take, so the chink gets no handler.
    if (!mbCrystalPlaced) {
        mChink = SetClickHandler(CreateActiveObjectFromDef("_root", "Chink", "Chink"),
                                 [this](ActiveObject& object) { TakeCrystal(object); });
        SetVisible("_root.Chink.hiddenCrystal", true);
    }
    // 8. The board objects.
    for (std::shared_ptr<ActiveObject>& object : mvBoardObjects) {
        if (object) {
            // The objects of an earlier set-up give up their buttons before the slots are
            // overwritten.
            object->RemoveButton();
            object->SetGlimmering(false);
        }
    }
    // Slot 0 is the gate and slots 1 to kHoleCount are the holes, hence the + 1 wherever a hole is
    // looked up.
    mvBoardObjects[0] = CreateActiveObjectFromDef("_root", "Gate", "Gate");
    for (int j = 0; j < kHoleCount; ++j)
        mvBoardObjects[std::size_t(j + 1)] =
            CreateActiveObjectFromDef("_root", ("Hole" + std::to_string(j)).c_str(), "Hole");
    // 9.
    CreateAcceptButton();
    if (mAcceptButton)
        mAcceptButton->mSetActive(false);
    SetVisible("_root.AcceptButton.buttonImage", false);
    // 10.
    CreateSpider();
    // 11. The water runs once the crystal is in.
    if (mbCrystalPlaced)
        FireParticles("_root.WaterParticle");
    // 12.
    GetCommandManager().AddCall([this] { BatLoop(); }, 0.0f, 5.0f + Lume::RandomFloat(10.0f));
    GetCommandManager().AddCall([this] { SparkleLoop(); }, 0.0f, 1.0f + Lume::RandomFloat(3.0f));
    // 13. The exit.
    mExit = SetClickHandler(CreateActiveObjectFromDef("_root", "Exit", "ExitDef"),
                            [this](ActiveObject&) { OnExitClicked(); });
    // The way out stays shut until OnMemoGameEnded activates it.
    if (mExit)
        mExit->mSetActive(false);
    mExitPointer = CreateChangeLocationPtr("MacroD", "ArrowL", "SND_COMMON_MACRO_PTR", mExit, false);
    // 14.
    const std::shared_ptr<TMenuIntereface> menu = GetMenu();
    if (menu)
        menu->SetMode(0);
    ShowMajorHint(false);
    // 15.
    std::shared_ptr<Item> machete;
    GiveItem({"Machete", "Machete", "MacheteDef"}, machete);
    if (machete)
        machete->SetUseAnimation(&ItemsUseAnimations::mMacheteAnim);
    // 16.
    PlaySound("SOUND_D_FIRE", 0, 1.0, true, FLT_MAX, false);
    // 17., 18.
    if (mbInMemoGame || mbEnded) {
        // Returning to a running or finished game: the bar goes straight to its minigame mode and
        // the inventory is put away, where a first visit starts in mode 0.
        if (menu) {
            menu->SetTimerBarEnabled(true);
            menu->SetMode(2);
        }
        if (mInventory)
            mInventory->mSetActive(false);
        SetVisible("_root.AcceptButton.buttonImage", true);
        LoadMemoQuestionHints();
        PlaySound("SOUND_MEMO_WATER", 0, 0.1, true, FLT_MAX, false);
    }
    if (mbInMemoGame && menu)
        menu->StartTimer(nullptr, 60.0f);
}

void TMemoBoard::CreateAcceptButton()
{
    // The old button is removed before its replacement is made, so a repeated set-up does not
    // leave two.
    if (mAcceptButton)
        mAcceptButton->RemoveButton();
    mAcceptButton = CreateActiveObjectFromDef("_root", "AcceptButton", "AcceptButtonDef");
    if (!mAcceptButton)
        return;
    mAcceptButton->mOnClick = [this](ActiveObject&) { PressAccept(); };
    mAcceptButton->mOnMouseEnter = [this] { ShowAcceptGlow(); };
    mAcceptButton->mOnMouseLeave = [this] { HideAcceptGlow(); };
    mAcceptButton->mSetActive(false);
    SetVisible("_root.AcceptButton.buttonImage", false);
}

void TMemoBoard::CreateSpider()
{
    Lume::Image* image = nullptr;
    if (Lume::LumeAppBase* app = AppOrGlobal(); app != nullptr && app->mpResourceManager)
        image = app->mpResourceManager->GetImage("IMAGE_SPIDER");
    mSpiderNode = std::make_shared<Lume::TTransformTree>();
    const int cell = image != nullptr ? image->GetCelWidth() : 0;
    // Half a cell short of x 1024: a cell 100 wide puts the node at 974.
    mSpiderNode->SetTranslation(1024.0f - float(cell) / 2.0f, 355.0f);
    GetCommandManager().AddCall([this] { SpiderLoop(); }, 0.0f, 10.0f + Lume::RandomFloat(10.0f));
}

void TMemoBoard::SpiderLoop()
{
    Lume::Image* image = nullptr;
    if (Lume::LumeAppBase* app = AppOrGlobal(); app != nullptr && app->mpResourceManager)
        image = app->mpResourceManager->GetImage("IMAGE_SPIDER");
    const int cells = image != nullptr ? std::max(1, image->mNumCols * image->mNumRows) : 1;
    // A hundredth of a second per cell: 30 cells play for 0.3 s.
    const float e = float(cells) * 0.01f;
    if (mSpiderNode) {
        // The renderable plays the image's own cells; it is taken away when they are through.
        auto cellsRenderable = std::make_shared<Lume::TImageCellRenderable>(image, true, false);
        mSpiderNode->SetRenderable(cellsRenderable);
        std::weak_ptr<Lume::TTransformTree> node = mSpiderNode;
        GetCommandManager().AddCall(
            [node, cellsRenderable] {
                // The weak pointer covers a node that is gone by then, and the comparison leaves
                // alone a renderable set since by another run.
                if (const auto shown = node.lock(); shown && shown->GetRenderable() == cellsRenderable)
                    shown->SetRenderable(nullptr);
            },
            0.0f, e);
    }
    // The loop queues itself again: with e at 0.3 s the next run comes after 0.9 s plus a random
    // part, well after the removal at e.
    GetCommandManager().AddCall([this] { SpiderLoop(); }, 0.0f, 3.0f * e + Lume::RandomFloat(2.0f * e));
}

void TMemoBoard::BatLoop()
{
    float flight = 0.0f;
    // The call reports the flight's length through the pointer; the next flight is counted from
    // its end, so two do not overlap.
    AnimateBatFlight(*this, "SND_COMMON_NETOPEREK", &flight, mBatNode);
    GetCommandManager().AddCall([this] { BatLoop(); }, 0.0f, flight + 3.0f + Lume::RandomFloat(10.0f));
}

void TMemoBoard::ShowAcceptGlow()
{
    SetVisible("_root.AcceptButton.glow", true);
}

void TMemoBoard::HideAcceptGlow()
{
    SetVisible("_root.AcceptButton.glow", false);
}

void TMemoBoard::PressAccept()
{
    // The scene object's click takes the same path as the widget id, so the choice between
    // starting and checking is made in one place.
    ButtonDepress(kAcceptButtonId, 0);
}

void TMemoBoard::ShowResetGlow()
{
    SetVisible("_root.ResetButton.ResetButtonGlowImage", true);
}

void TMemoBoard::HideResetGlow()
{
    SetVisible("_root.ResetButton.ResetButtonGlowImage", false);
}

void TMemoBoard::OnExitClicked()
{
    GoToLocationD();
}

void TMemoBoard::GoToLocationD()
{
    if (mbDeparting) {
        Lume::LogFormat("TMemoBoard: the hand-over ignored - the location is already leaving");
        return;
    }
    // Set before the next location is made, so a further click during the fade is turned away
    // above.
    mbDeparting = true;
    for (const char* sound : kMemoLoopingSounds)
        StopSound(sound, true);
    Lume::LumeAppBase* app = AppOrGlobal();
    std::shared_ptr<GamesBase> next = MakeLocation(kNextLocationClass, app);
    const float fade = FadeIn();
    if (!next) {
        // Nothing to go to: the player may try again.
        mbDeparting = false;
        return;
    }
    // A factory may have set the self pointer already, as MakeMemoBoard does; it is filled in only
    // when missing.
    if (next->mWeakSelf.expired())
        next->mWeakSelf = next;
    const std::shared_ptr<TCommand> command = QueueDelayedCall({}, fade);
    // The closure holds the next location for the length of the fade. The new screen is pushed
    // before this one is removed, and the level is reported as completed last.
    command->AddFinishCallback([this, next] {
        Lume::GetGameHost().ChangeScreen(next);
        if (Lume::LumeAppBase* application = AppOrGlobal())
            application->RemoveScreenLater(this);
        ReportLevelEnd(true);
    });
}

// --- Rules and stages ----------------------------------------------------------------------

void TMemoBoard::CreateBoardAndGems(int count)
{
    // Builds the tray and the gems from nothing and is run by each scene set-up. A missing image
    // gives bodies of size zero instead of ending the set-up.
    Lume::LumeAppBase* app = AppOrGlobal();
    Lume::ResourceManager* resources = app != nullptr ? app->mpResourceManager.get() : nullptr;
    Lume::Image* boardImage = nullptr;
    if (resources != nullptr)
        boardImage = resources->GetImage("IMAGE_BOARD_ITEM");
    mBoardNode =
        std::make_shared<Lume::TTransformTree>(std::make_shared<Lume::TImageRenderable>(boardImage, true));
    mBoardNode->SetTranslation(kBoardX, kBoardY);
    const float width = boardImage != nullptr ? float(boardImage->GetWidth()) : 0.0f;
    const float height = boardImage != nullptr ? float(boardImage->GetHeight()) : 0.0f;
    mBoardConnections.clear();
    mBoardBody = std::make_shared<Lume::TSimplePhysic>(Lume::LumeVector2(width, height), mBoardNode);
    mBoardBody->SetSideWalls(false);
    mBoardBody->SetPosition(kBoardX, kBoardY);
    mBoardBody->Stop();

    // The manager holds plain pointers, so the old buttons leave it before the vectors drop them.
    for (const std::shared_ptr<Lume::ButtonWidget>& button : mvGemButtons)
        if (button && button->mParent != nullptr)
            button->mParent->RemoveWidget(button.get());
    mDragged.reset();
    mvGemNodes.clear();
    mvGemBodies.clear();
    mvGemImages.clear();
    mvGemButtons.clear();
    mvGemConnections.clear();
    // AddGem counts up from here and takes its index from the counter, so the vectors and the
    // counter must start empty together.
    miGemCount = 0;
    for (int i = 0; i < std::clamp(count, kMinGems, kMaxGems); ++i)
        AddGem();
    mGemsTree->ResetLocalTransform();
    // Each gem once, in gem order.
    mGemsTree->ClearChildren();
    for (const std::shared_ptr<Lume::TTransformTree>& node : mvGemNodes)
        mGemsTree->AddChild(node);
}

// Appends one gem to the parallel vectors and counts it; the new gem's index is the old count. It
// does not touch mGemsTree, so the callers rebuild the children afterwards. kMaxGems must not
// exceed the number of kinds or of holes, since both are indexed by i.
void TMemoBoard::AddGem()
{
    if (miGemCount >= kMaxGems)
        return;
    const int i = miGemCount;
    const int kind = miKinds[std::size_t(i)];
    Lume::LumeAppBase* app = AppOrGlobal();
    Lume::Image* image = nullptr;
    // The name is built from the shuffled kind: kind 5 loads "IMAGE_ITEM5".
    if (app != nullptr && app->mpResourceManager)
        image = app->mpResourceManager->GetImage("IMAGE_ITEM" + std::to_string(kind));
    auto renderable = std::make_shared<Lume::TImageRenderable>(image, true);
    auto node = std::make_shared<Lume::TTransformTree>(renderable);
    const float width = image != nullptr ? float(image->GetWidth()) : 0.0f;
    const float height = image != nullptr ? float(image->GetHeight()) : 0.0f;
    auto body = std::make_shared<Lume::TSimplePhysic>(Lume::LumeVector2(width, height), node);
    const Lume::LumeVector2 target = TargetPoint(i);
    body->SetPosition(target);
    body->Stop();

    std::shared_ptr<Lume::ButtonWidget> button = std::make_shared<MemoGemButton>(kGemButtonBase + i, this);
    // The button is an unseen hit area over the gem; the picture is drawn from the node.
    button->SetVisible(false);
    button->SetHitWhenHidden(true);
    const Lume::TRect<int> bounds = body->GetBounds();
    button->ResizeButton(bounds.mX, bounds.mY, bounds.mWidth, bounds.mHeight);
    // Without a manager the button is left out here, and SetUpStage adds it later.
    if (mWidgetManager != nullptr) {
        mWidgetManager->AddWidget(button.get());
        // Over the holes, so the gems are hit before them.
        if (const std::shared_ptr<ActiveObject>& lastHole = mvBoardObjects.back();
            lastHole && lastHole->GetButton() && lastHole->GetButton()->mParent == mWidgetManager)
            mWidgetManager->PlaceInFront(button.get(), lastHole->GetButton().get());
    }

    mvGemNodes.push_back(node);
    mvGemBodies.push_back(body);
    mvGemImages.push_back(renderable);
    mvGemButtons.push_back(button);
    mvGemConnections.emplace_back();
    ++miGemCount;
}

void TMemoBoard::SetUpStage()
{
    // A stage set-up before the scene set-up has nothing to set up.
    if (!mBoardBody)
        return;
    // 2. The accept button.
    if (mbCrystalPlaced) {
        // Off first, then on after a delay: 1 s with two gems, 5 s from three on. The closure
        // tests the button again when it runs.
        if (mAcceptButton)
            mAcceptButton->mSetActive(false);
        AddCommand(
            [this] {
                if (mAcceptButton)
                    mAcceptButton->mSetActive(true);
            },
            0.0f, miGemCount < 3 ? kMemoAcceptShortDelay : kMemoAcceptLongDelay);
    } else {
        // Without the crystal the stage is laid out but cannot be started.
        mbBoardActive = false;
        if (mAcceptButton)
            mAcceptButton->mSetActive(false);
        SetVisible("_root.AcceptButton.buttonImage", false);
    }
    // 3., 4. The bang clip, the tray.
    mBangClip = mScene ? mScene->FindObject("_root.BoardBangParticle") : nullptr;
    DisconnectBoardCallbacks();
    mBoardBody->SetPosition(kBoardX, kBoardY);
    mBoardBody->Stop();
    // 5.-7. The targets, and the stars for every stage but the first.
    if (mbShuffleHoles)
        Lume::RuntimeShuffle(mvHoles.begin(), mvHoles.end());
    // The stars are left out for a freshly shuffled two-gem stage and for an ended game. A reset
    // two-gem stage gets them, because ResetStage cleared mbShuffleHoles.
    if ((miGemCount != 2 || !mbShuffleHoles) && !mbEnded) {
        GetCommandManager().AddCall([this] { FlyStarsToGems("PARTICLE_CRYSTALS_APPEAR"); }, 0.0f,
                                    kMemoStageDelay);
        HideGems();
    }
    // Set only after the two tests above: a reset keeps its layout for one retry, and the next
    // stage is shuffled again.
    mbShuffleHoles = true;
    // 8. The gems in their targets.
    DisconnectGemCallbacks();
    // The gems stand in their solution until StartStage lifts the tray; this is the layout to
    // remember.
    for (int i = 0; i < int(mvGemBodies.size()); ++i) {
        mvGemBodies[std::size_t(i)]->SetPosition(TargetPoint(i));
        mvGemBodies[std::size_t(i)]->Stop();
    }
    // 9. Sub-game, gem buttons, reset button, stage images.
    SetCurrentSubGame(&mSubGame);
    if (mbCrystalPlaced && mvBoardObjects[0])
        mvBoardObjects[0]->SetMessageText(L"");
    if (mWidgetManager != nullptr) {
        const std::shared_ptr<ActiveObject>& lastHole = mvBoardObjects.back();
        // Adds the buttons made while there was no manager, then puts them over the holes so a
        // click finds the gem first.
        for (const std::shared_ptr<Lume::ButtonWidget>& button : mvGemButtons) {
            if (button->mParent == nullptr)
                mWidgetManager->AddWidget(button.get());
            if (lastHole && lastHole->GetButton() && lastHole->GetButton()->mParent == button->mParent)
                mWidgetManager->PlaceInFront(button.get(), lastHole->GetButton().get());
        }
    }
    // The old button gives up its clip too, so that the new one's delegate
    // takes it and is drawn and placed with it.
    if (mResetButton) {
        mResetButton->RemoveButton();
        mResetButton->Detach();
    }
    mResetButton = CreateActiveObjectFromDef("_root", "ResetButton", "ResetButtonDef");
    if (mResetButton) {
        mResetButton->mOnClick = [this](ActiveObject&) { ButtonDepress(kResetButtonId, 0); };
        mResetButton->mOnMouseEnter = [this] { ShowResetGlow(); };
        mResetButton->mOnMouseLeave = [this] { HideResetGlow(); };
        mResetButton->mSetActive(false);
    }
    // Pictures of the stages already solved: none at two gems, the first at three, the first two
    // at four and the three of them once the game has ended.
    const bool stageShown[3] = {mbEnded || miGemCount > 2, mbEnded || miGemCount > 3, mbEnded};
    for (int stage = 0; stage < 3; ++stage)
        if (stageShown[stage])
            ShowStageImages(stage + 1, false);
    CreateCrystalQuest();
    OpenMajorHint(true);
    GoToSubGame(&mSubGame);
    AddLocationHints();
    // 10. A game that is over lifts its tray away again and opens the exit.
    if (mbEnded) {
        // Both flags are cleared before FinishMemoGame, so OnMemoGameEnded opens the exit again
        // without reporting a second result.
        mbBoardActive = false;
        mbInMemoGame = false;
        HideGems();
        HideResetGlow();
        MoveGemsAway();
        HideGlows();
        FinishMemoGame();
    }
}

void TMemoBoard::StartStage()
{
    // The tray goes up at once and PrepareDrop follows after its delay. The button is off
    // meanwhile, so a second press cannot start the stage twice.
    LiftBoard(kLiftSpeed);
    GetCommandManager().AddCall([this] { PrepareDrop(); }, 0.0f, kPrepareDropDelay);
    if (mAcceptButton)
        mAcceptButton->mSetActive(false);
    ShowPickupTutorial();
    const auto& table = HoleTable();
    // Lights the holes in use, found by value because mvHoles is shuffled: if mvHoles[0] is (72,
    // -107), that is table entry 1, so mvBoardObjects[2], "Hole1", glimmers.
    for (int i = 0; i < miGemCount && i < int(mvHoles.size()); ++i) {
        const auto found = std::find(table.begin(), table.end(), mvHoles[std::size_t(i)]);
        if (found != table.end())
            if (const std::shared_ptr<ActiveObject>& hole =
                    mvBoardObjects[std::size_t(1 + (found - table.begin()))])
                hole->SetGlimmering(true);
    }
    HideGlows();
}

void TMemoBoard::PickUpGem(int id)
{
    if (!mbBoardActive)
        return;
    // A press while a gem is held puts that gem down and does not pick up another.
    if (mDragged) {
        DropGem();
        return;
    }
    const int i = id - kGemButtonBase;
    if (i < 0 || i >= miGemCount || i >= int(mvGemBodies.size()))
        return;
    mDragged = mvGemBodies[std::size_t(i)];
    // The held gem's button goes on top, so that others do not cover it while it is carried.
    if (mWidgetManager != nullptr && mvGemButtons[std::size_t(i)]->mParent == mWidgetManager)
        mWidgetManager->BringToFront(mvGemButtons[std::size_t(i)].get());
    mDragged->SetVelocity(0.0f, 0.0f);
    // Taken out of the physics while held, so it does not fall from the cursor.
    mDragged->Stop();
    PlaySound("SOUND_JEWEL_PICK_UP", 0, 1.0);
    // Paired with the true in DropGem and DropDragged; a new way of letting go of a gem must
    // restore it too.
    if (Lume::LumeAppBase* app = AppOrGlobal())
        app->SetCursorOverride(false);
}

// The held gem is left out, as it would otherwise block the very hole it covers.
bool TMemoBoard::IsPointFree(const Lume::LumeVector2& point) const
{
    for (const std::shared_ptr<Lume::TSimplePhysic>& body : mvGemBodies)
        if (body != mDragged && BoundsHold(body->GetBounds(), point))
            return false;
    return true;
}

bool TMemoBoard::FindFreeHole(Lume::LumeVector2& out, const Lume::TRect<int>& bounds) const
{
    const Lume::LumeVector2 centre = BoardCentre();
    // Searches the whole table, not just this stage's targets, so a gem can be put in a wrong
    // hole. When the bounds cover two free holes the earlier entry wins: with (-65, 130) and (-35,
    // 135) both covered, it is the first.
    for (const std::pair<int, int>& hole : HoleTable()) {
        const Lume::LumeVector2 point(centre.x + float(hole.first), centre.y + float(hole.second));
        if (BoundsHold(bounds, point) && IsPointFree(point)) {
            out = point;
            return true;
        }
    }
    return false;
}

bool TMemoBoard::IsGemInPlace(int i) const
{
    if (i < 0 || i >= int(mvGemBodies.size()))
        return false;
    // Any overlap of the gem's bounds with its own target counts, so the gem need not be centred
    // on it.
    return BoundsHold(mvGemBodies[std::size_t(i)]->GetBounds(), TargetPoint(i));
}

void TMemoBoard::DropGem()
{
    // Before the test for a held gem, so the cursor comes back even when there is none.
    if (Lume::LumeAppBase* app = AppOrGlobal())
        app->SetCursorOverride(true);
    if (!mDragged)
        return;
    Lume::LumeVector2 point;
    // Over a free hole the gem snaps to its centre and stays; elsewhere it goes back to the
    // physics. Either way mDragged is empty afterwards.
    if (FindFreeHole(point, mDragged->GetBounds())) {
        mDragged->SetPosition(point);
        mDragged->Stop();
        ShowVerifyTutorial();
        const auto found = std::find(mvGemBodies.begin(), mvGemBodies.end(), mDragged);
        const int i = int(found - mvGemBodies.begin());
        if (IsGemInPlace(i)) {
            SpawnParticles("PARTICLE_JEWEL_GOOD", mDragged->GetPosition().x, mDragged->GetPosition().y, true);
            const auto& table = HoleTable();
            const auto hole = std::find(table.begin(), table.end(), mvHoles[std::size_t(i)]);
            if (hole != table.end())
                if (const std::shared_ptr<ActiveObject>& object =
                        mvBoardObjects[std::size_t(1 + (hole - table.begin()))])
                    object->SetGlimmering(false);
            // Checks silently first, since effects on each drop would give away which gems are
            // wrong. Only a complete solution is shown, and the stage then ends without a press of
            // accept.
            if (CheckGems(false)) {
                mDragged.reset();
                CheckGems(true);
                OnStageSolved();
            }
        }
        mDragged.reset();
        PlaySound("SOUND_JEWEL_INSERT", 0, 1.0);
        return;
    }
    mDragged->Wake();
    const auto found = std::find(mvGemBodies.begin(), mvGemBodies.end(), mDragged);
    if (found != mvGemBodies.end()) {
        const std::shared_ptr<Lume::TTransformTree>& node =
            mvGemNodes[std::size_t(found - mvGemBodies.begin())];
        // Removing and adding the node again moves it behind the other children in the order.
        mGemsTree->RemoveChild(node);
        mGemsTree->AddChild(node);
    }
    mDragged.reset();
}

// Lets the gem go without looking for a hole.
void TMemoBoard::DropDragged()
{
    if (!mDragged)
        return;
    mDragged->Wake();
    mDragged.reset();
    if (Lume::LumeAppBase* app = AppOrGlobal())
        app->SetCursorOverride(true);
}

bool TMemoBoard::CheckGems(bool show)
{
    bool all = true;
    // Runs through the gems to the end even after a misplaced one, because with show set each of
    // them gets its own effect.
    for (int i = 0; i < int(mvGemBodies.size()); ++i) {
        const bool inPlace = IsGemInPlace(i);
        all = all && inPlace;
        if (show) {
            const Lume::LumeVector2 position = mvGemBodies[std::size_t(i)]->GetPosition();
            SpawnParticles(inPlace ? "PARTICLE_JEWEL_GOOD" : "PARTICLE_JEWEL_BAD", position.x, position.y,
                           true);
        }
    }
    return all;
}

void TMemoBoard::Verify()
{
    PlaySound("SOUND_MEMO_VERIFY", 0, 1.0);
    if (CheckGems(true)) {
        OnStageSolved();
        Fade("_root.AcceptButton.good", 0.0f, false);
        return;
    }
    // The test comes before the decrement: with one free mistake the first wrong check is not
    // reported and takes the count to 0, and the second is reported.
    if (miFreeMistakes <= 0)
        ReportMove(false);
    --miFreeMistakes;
    Fade("_root.AcceptButton.bad", 0.0f, false);
}

void TMemoBoard::OnStageSolved()
{
    // DropGem and Verify can both get here, and a stage must be counted once.
    if (!mbBoardActive)
        return;
    mbBoardActive = false;
    // Before AddGem raises the count: two gems show picture 1, three show picture 2.
    ShowStageImages(miGemCount - 1, true);
    if (mAcceptButton)
        mAcceptButton->mSetActive(false);
    if (miGemCount < kMaxGems) {
        AddGem();
        ClearSolvedStage();
    } else {
        FinishMemoGame();
    }
    // Read by OnMemoGameEnded, which runs later, to report the game as won.
    mbSolved = true;
    mGemsTree->ResetLocalTransform();
    mGemsTree->ClearChildren();
    for (const std::shared_ptr<Lume::TTransformTree>& node : mvGemNodes)
        mGemsTree->AddChild(node);
    // With the stage over, the gems' hit areas go behind the other widgets.
    if (mWidgetManager != nullptr)
        for (const std::shared_ptr<Lume::ButtonWidget>& button : mvGemButtons)
            if (button->mParent == mWidgetManager)
                mWidgetManager->BringToBack(button.get());
    if (mResetButton)
        mResetButton->mSetActive(false);
}

void TMemoBoard::ClearSolvedStage()
{
    // AddGem has already run, so the count includes the next stage's gem; the effect is for the
    // solved ones alone.
    const int solved = miGemCount - 1;
    GetCommandManager().AddCall(
        [this, solved] { SpawnParticleOnGems("PARTICLE_CRYSTALS_DISAPPEAR", solved); }, 0.0f,
        kMemoDisappearDelay);
    PlaySoundDelayed(kMemoDisappearDelay, "SOUND_MEMO_JEWEL_DISAPPEAR", 0, 1.0);
    GetCommandManager().AddCall([this] { MoveGemsAway(); }, 0.0f, kMemoAwayDelay);
    // Kept so that SkipGame can stop it.
    mNextStageCommand = AddCommand([this] { Start(); }, 0.0f, kMemoNextStageDelay);
    ReportMove(true);
    ReportStageEnd(true);
    ReportStageStart();
}

void TMemoBoard::ResetStage()
{
    if (mResetButton)
        mResetButton->mSetActive(false);
    if (mAcceptButton)
        mAcceptButton->mSetActive(false);
    // The retry uses the same holes; SetUpStage reads the flag and sets it back.
    mbShuffleHoles = false;
    // Shows which gems were right and wrong before the layout comes back a second later.
    CheckGems(true);
    mNextStageCommand = GetCommandManager().AddCall([this] { Start(); }, 0.0f, kMemoResetDelay);
    mbBoardActive = false;
    ReportStageEnd(false);
    ReportStageStart();
}

void TMemoBoard::FinishMemoGame()
{
    // Reached from the last solved stage, from a skip and from the set-up of a game already ended,
    // so it must work with the buttons in any state.
    if (mResetButton)
        mResetButton->mSetActive(false);
    HideResetGlow();
    if (mAcceptButton)
        mAcceptButton->mSetActive(false);
    if (const std::shared_ptr<TMenuIntereface> menu = GetMenu())
        menu->HideMinigameEndButton(true);
    GetCommandManager().AddCall([this] { LiftBoard(kLiftSpeed); }, 0.0f, kMemoLiftDelay);
    GetCommandManager().AddCall([this] { StopBoard(); }, 0.0f, kMemoEndedDelay);
    GetCommandManager().AddCall([this] { OnMemoGameEnded(); }, 0.0f, kMemoEndedDelay);
    PlaySoundDelayed(kMemoFinishSoundDelay, "SND_COMMON_MG_FINISH", 0, 1.0);
}

void TMemoBoard::OnMemoGameEnded()
{
    mbEnded = true;
    if (mExitPointer)
        mExitPointer->SetEnabled(true);
    if (mExit)
        mExit->mSetActive(true);
    // Only a game still running reports here; SkipGame and the set-up of an ended game clear the
    // flag beforehand.
    if (mbInMemoGame) {
        ReportMove(mbSolved);
        ReportStageEnd(mbSolved);
        ReportStatsFlag(mbSolved);
    }
    mbInMemoGame = false;
    if (const std::shared_ptr<TMenuIntereface> menu = GetMenu()) {
        menu->SetMode(2);
        std::weak_ptr<Inventory> inventory = mInventory;
        // The inventory comes back once the bar has changed mode. The weak pointer covers a screen
        // that is gone by then.
        menu->ChangeMode(0, [inventory] {
            if (const std::shared_ptr<Inventory> live = inventory.lock())
                live->mSetActive(true);
        });
    }
}

void TMemoBoard::SkipGame()
{
    if (!mbInMemoGame)
        return;
    // A queued next stage would lay the gems out again in the middle of the ending.
    if (mNextStageCommand) {
        mNextStageCommand->Stop();
        mNextStageCommand.reset();
    }
    float wait = 0.0f;
    if (mbBoardActive) {
        // With a stage in play the gems are put in place first, and the ending waits for the time
        // this returns; otherwise they are taken away and the ending starts at once.
        wait = AutoPlaceGems();
    } else {
        HideGlows();
        MoveGemsAway();
    }
    mbBoardActive = false;
    // Cleared after reporting is decided here, so the later OnMemoGameEnded does not report the
    // skipped game again.
    mbInMemoGame = false;
    ReportStageEnd(false);
    ReportStatsFlag(false);
    GetCommandManager().AddCall([this] { FinishMemoGame(); }, 0.0f, wait);
}

void TMemoBoard::ReadProfile()
{
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    // Without a saved mark the constructor's and members' own values stay.
    if (!profile || !profile->GetBool(kKeySaved, false))
        return;
    mbInMemoGame = profile->GetBool(kKeyInGame, mbInMemoGame);
    const int count = profile->GetInt(kKeyCount, miGemCount);
    // The count sizes the gem arrays and comes from a file the player can edit.
    miGemCount = std::clamp(count, kMinGems, kMaxGems);
    if (miGemCount != count)
        Lume::LogFormat("TMemoBoard: stored %s %d taken as %d", kKeyCount, count, miGemCount);
    mbEnded = profile->GetBool(kKeyEnded, mbEnded);
    mbCrystalPlaced = profile->GetBool(kKeyCrystal, mbCrystalPlaced);
    mbVerifyTutorialShown = profile->GetBool(kKeyVerifyTutorial, mbVerifyTutorialShown);
    mbPickupTutorialShown = profile->GetBool(kKeyPickupTutorial, mbPickupTutorialShown);
    // A stored count above the minimum means stages were solved, so the game is taken as running
    // even if its flag says otherwise.
    if (!mbEnded && !mbInMemoGame && miGemCount > kMinGems)
        mbInMemoGame = true;
}

void TMemoBoard::WriteProfile()
{
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    if (!profile)
        return;
    // The mark ReadProfile looks for; without it the other values would be ignored.
    profile->SetBool(kKeySaved, true);
    profile->SetBool(kKeyInGame, mbInMemoGame);
    profile->SetInt(kKeyCount, miGemCount);
    profile->SetBool(kKeyEnded, mbEnded);
    profile->SetBool(kKeyCrystal, mbCrystalPlaced);
    profile->SetBool(kKeyVerifyTutorial, mbVerifyTutorialShown);
    profile->SetBool(kKeyPickupTutorial, mbPickupTutorialShown);
}
