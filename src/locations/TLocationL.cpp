/*
 * Runs the game's last location, from the arrival cutscene to the credits. Progress is a chain in
 * which each success opens the next step: the doormat gives the key for the outer doors, the
 * toolbox the pincers for the fence behind them, and the cut fence frees the chest and the inner
 * door. The chest's puzzle yields the door handle, which the inner door accepts only after its own
 * trap puzzle is won. Handlers share mL1Objects, whose entries they switch on and off, and
 * mbFlags, which guards against repeated launches and wins. The ending then passes from one queued
 * step or finish callback to the next.
 */
#include "locations/TLocationL.h"

#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "cutscenes/Cutscene.h"
#include "game/MenuInterface.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "minigames/RotateGame.h"
#include "minigames/Trap.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "profiles/PlayerProfile.h"
#include "profiles/TrophyTable.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"

#include <exception>

LUME_SAVED_SCREEN(TLocationL)
LUME_LOCATION_FIELDS_IMPL(TLocationL)

LUME_REGISTER_HANDLER(TLocationL, mL1ToolboxClick)
LUME_REGISTER_HANDLER(TLocationL, mL1DoormatClick)
LUME_REGISTER_HANDLER(TLocationL, mL1ChestClick)
LUME_REGISTER_HANDLER(TLocationL, mL1ChestGameWin)
LUME_REGISTER_HANDLER(TLocationL, mL1SpawnDoorhandle)
LUME_REGISTER_HANDLER(TLocationL, mL1LaunchMinigame1)
LUME_REGISTER_HANDLER(TLocationL, mL1LaunchMinigame2)
LUME_REGISTER_HANDLER(TLocationL, mL1Doors2Click)
LUME_REGISTER_HANDLER(TLocationL, mL1DoorsClick)
LUME_REGISTER_HANDLER(TLocationL, mOnMinigameExit)
LUME_REGISTER_HANDLER(TLocationL, mL1TrapGameWin)
LUME_REGISTER_HANDLER(TLocationL, mL1RatAnim)
LUME_REGISTER_HANDLER(TLocationL, mL1RatHome)
LUME_REGISTER_HANDLER(TLocationL, mL1DoorsUse)
LUME_REGISTER_HANDLER(TLocationL, mL1Doors2Use)
LUME_REGISTER_HANDLER(TLocationL, mL1FenceUse)
LUME_REGISTER_HANDLER(TLocationL, mL1DoormatUse)
LUME_REGISTER_HANDLER(TLocationL, mL1FiguresUse)
LUME_REGISTER_HANDLER(TLocationL, mL1ChestUse)
LUME_REGISTER_HANDLER(TLocationL, mL1ToolboxUse)
LUME_REGISTER_HANDLER(TLocationL, mShowCutscene)
LUME_REGISTER_HANDLER(TLocationL, mFinalAction)
LUME_REGISTER_HANDLER(TLocationL, mShowCutsceneOnEnd)
LUME_REGISTER_HANDLER(TLocationL, mShowCredits)
LUME_REGISTER_HANDLER(TLocationL, mGoNextScene)
LUME_REGISTER_HANDLER(TLocationL, mDoors2Open)

LUME_REGISTER_LOCATION(TLocationL)

const LocationBase::ItemRecord TLocationL::kPincers = {"Pincers", "Pincers", "PincersDef"};
const LocationBase::ItemRecord TLocationL::kKey = {"Key", "Key", "KeyDef"};
const LocationBase::ItemRecord TLocationL::kDoorHandle = {"DoorHandle", "DoorHandle", "DoorHandleDef"};

// --- Construction -------------------------------------------------------------------

TLocationL::TLocationL(Lume::LumeAppBase* app) : LocationBase(app)
{
    BuildLocationL();
}

// Both constructors end in BuildLocationL, so the frame and the minigame groups exist whichever
// way the location is made.
TLocationL::TLocationL() : LocationBase()
{
    BuildLocationL();
}

void TLocationL::BuildLocationL()
{
    BuildFrame({&mL1}, {"RotateGame", "TrapMiniGame", "MacroLGame"});
    // The indices follow the order of the names given to BuildFrame above: 0 is RotateGame, 1 is
    // TrapMiniGame and 2 is MacroLGame. Reordering that list without these lines would mix up the
    // groups.
    mRotateGroup = mGroups[0].second;
    mTrapGroup = mGroups[1].second;
    mMacroGroup = mGroups[2].second;
}

TLocationL::~TLocationL()
{
    // The items are released first, then the sub-scene's objects, slots and container, and the
    // scene is cleared last, when those lists no longer hold anything.
    mInventory.reset();
    mHeldItem.reset();
    mL1.mObjects.clear();
    mL1.mItemSlots.clear();
    mL1.mObjectsContainer.reset();
    if (mL1.mScene)
        mL1.mScene->Clear();
}

// Brings the location back to its unplayed state. Dropping both puzzles matters as much as
// clearing the flags, because the launch methods reuse a puzzle that still exists.
void TLocationL::Reset()
{
    mL1.Reset();
    LocationBase::Reset();
    for (std::shared_ptr<ActiveObject>& object : mL1Objects)
        object.reset();
    for (std::shared_ptr<cHintBase>& hint : mL1Hints)
        hint.reset();
    mbFlags.fill(false);
    miChestLevelsSolved = 0;
    mTrapGame.reset();
    mRotateGame.reset();
    mEndCutscene.reset();
}

// --- Arrival ----------------------------------------------------------------------------

void TLocationL::OnArrival()
{
    // The arrival cutscene is shown once per profile: the flag is stored as soon as the cutscene
    // is queued, and later arrivals start the location directly. Without a profile there is
    // nowhere to remember it, so it is queued on each arrival.
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    if (profile && profile->GetBool(kCutsceneSeen, false)) {
        Start();
        return;
    }
    GetCommandManager().AddCall(Lume::BindMember(&TLocationL::mShowCutscene, this), 0.0f, 0.0f);
    if (profile)
        profile->SetBool(kCutsceneSeen, true);
}

// Returns null when the cutscene cannot be built, after logging the reason, so callers must test
// the result and carry on without it.
std::shared_ptr<Cutscene> TLocationL::MakeCutscene(const char* file)
{
    std::shared_ptr<Cutscene> cutscene;
    try {
        cutscene = std::make_shared<Cutscene>(GetApp(), file);
    } catch (const std::exception& error) {
        Lume::LogFormat("TLocationL: the cutscene '%s' cannot be shown - %s\n", file, error.what());
        return nullptr;
    }
    cutscene->mWeakSelf = cutscene;
    cutscene->SetUseFade(true);
    return cutscene;
}

void TLocationL::mShowCutscene()
{
    mArrivalCutscene = MakeCutscene(kArrivalCutscene);
    Lume::LumeAppBase* app = AppOrGlobal();
    if (mArrivalCutscene && app != nullptr)
        app->PushScreen(mArrivalCutscene, false);
    // Queued whether or not the cutscene could be made and pushed, since the location would
    // otherwise never start.
    QueueScreenStep(kStepStart, 0.0f);
}

// --- Texts and screens ----------------------------------------------------------------------

std::wstring TLocationL::SceneText(const char* name) const
{
    // The texts come from the current scene, and without one the result is an empty string.
    const Scene* scene = GetCurrentScene();
    return scene != nullptr ? scene->GetWString(name, std::wstring()) : std::wstring();
}

void TLocationL::ShowSceneText(const char* name)
{
    ShowMessage(SceneText(name), kMessageFade);
}

// FadeIn returns the time to wait, which delays the push until the fade is over.
void TLocationL::PushAfterFade(const std::shared_ptr<GamesBase>& screen)
{
    const float t = FadeIn();
    PushScreenAfter(screen, t);
}

void TLocationL::RemoveCutsceneLater(const std::shared_ptr<Cutscene>& cutscene)
{
    Lume::LumeAppBase* app = AppOrGlobal();
    if (!cutscene || app == nullptr)
        return;
    // The app is handed only a raw pointer, and mShowCredits overwrites mEndCutscene right after
    // this call. The list keeps the cutscene alive until the app removes it.
    mRemovedCutscenes.push_back(cutscene);
    app->RemoveScreenLater(cutscene.get());
}

// --- Use handlers without effect ------------------------------------------------------------

eUseResult TLocationL::mL1ToolboxUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    // The item is left with the player in each of these handlers: a warning text at most, and
    // otherwise the use counts as not taken.
    return WarnIfItemIs(item, "Machete", "MacheteToolboxWarning", false) ? eUseWarning : eUseNotTaken;
}

eUseResult TLocationL::mL1FiguresUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    return WarnIfItemIs(item, "Machete", "MacheteFiguresWarning", false) ? eUseWarning : eUseNotTaken;
}

eUseResult TLocationL::mL1DoormatUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    // The second test runs only when the first finds no Machete, so one use shows at most one
    // warning.
    if (WarnIfItemIs(item, "Machete", "MacheteDoormatWarning", false) ||
        WarnIfItemIs(item, "Pincers", "PincersDoormatWarning", false))
        return eUseWarning;
    return eUseNotTaken;
}

eUseResult TLocationL::mL1ChestUse(ActiveObject&, std::shared_ptr<Item>&)
{
    return eUseNotTaken;
}

// --- The toolbox, the doormat and the outer doors ------------------------------------------------

void TLocationL::mL1DoorsClick(ActiveObject&)
{
    // A click only rattles the locked doors; opening them takes the key and goes through
    // mL1DoorsUse.
    PlaySound("SND_COMMON_CHEST_TRY", 0, 1.0, false, 0.0f, false);
}

void TLocationL::mL1ToolboxClick(ActiveObject& object)
{
    // The click handler is removed first, so the toolbox gives its Pincers only once.
    object.mOnClick = nullptr;
    PlaySound("SND_ML_GETTING_TOOL", 0, 1.0, false, 0.0f, false);
    Fade("_root.ToolBox", 0.0f, false);
    const Lume::LumeVector2 at = object.GetPosition();
    // The item appears where the toolbox stands, with the position cut to whole numbers.
    CreateAndPlaceItem(kPincers.Names(), int(at.x), int(at.y), true);
    object.SetMessageText(SceneText("ChestHint2"));
}

void TLocationL::mL1DoormatClick(ActiveObject& object)
{
    // The first mat goes inactive before anything else, so it cannot yield a second key, and the
    // object at kDoormat2 takes over.
    object.mSetActive(false);
    if (mL1Objects[kDoormat2])
        mL1Objects[kDoormat2]->mSetActive(true);
    Fade("_root.Mat1", 0.0f, false);
    Fade("_root.Mat2", 0.0f, false);
    PlaySound("SND_ML_KEY_REVEAL", 0, 1.0, false, 0.0f, false);
    if (const std::shared_ptr<Item> key = CreateItemFromDef(kKey.Names()))
        PlaceItemOnScreen(key, 0.0f, 0.0f, true);
    ShowSceneText("MatUseHint");
}

eUseResult TLocationL::mL1DoorsUse(ActiveObject& object, std::shared_ptr<Item>& item)
{
    // Only the Key opens the doors. Pincers bring a warning, other items are not taken, and in
    // both cases the item stays with the player.
    if (!item || item->GetName() != "Key")
        return WarnIfItemIs(item, "Pincers", "PincersDoorsWarning", false) ? eUseWarning : eUseNotTaken;
    item.reset();
    PlaySound("SND_COMMON_CHEST_OPEN_02", 0, 1.0, false, 0.0f, false);
    Fade("_root.LockA", 0.0f, false);
    Fade("_root.LockB", 0.0f, false);
    // The doors change only after kDoorsOpenDelay, once the locks have started to fade. The method
    // belongs to GamesBase, hence the cast of this to match its class.
    AddCommand(Lume::BindMember(&GamesBase::mFadeObject, static_cast<GamesBase*>(this), std::string("_root.DoorsC"), 0.0f, false),
               0.0f, kDoorsOpenDelay);
    AddCommand(Lume::BindMember(&GamesBase::mFadeObject, static_cast<GamesBase*>(this), std::string("_root.DoorsO"), 0.0f, false),
               0.0f, kDoorsOpenDelay);
    object.mSetActive(false);
    // The fence lies behind the doors, so it accepts items only from this moment.
    if (mL1Objects[kFence])
        mL1Objects[kFence]->mSetActive(true);
    ShowSceneText("DoorOpenHint");
    return eUseUsed;
}

eUseResult TLocationL::mL1FenceUse(ActiveObject& object, std::shared_ptr<Item>& item)
{
    if (!item || item->GetName() != "Pincers")
        return WarnIfItemIs(item, "Machete", "MacheteFenceWarning", false) ? eUseWarning : eUseNotTaken;
    item.reset();
    Fade("_root.Grill", 0.0f, false);
    object.mSetActive(false);
    PlaySound("SND_ML_FENCE_CUT", 0, 1.0, false, 0.0f, false);
    // The chest, the figures and the inner door stay inactive until the fence is cut, which keeps
    // the player from reaching the puzzles early.
    for (const int index : {kChest, kFigures, kDoors2})
        if (mL1Objects[std::size_t(index)])
            mL1Objects[std::size_t(index)]->mSetActive(true);
    // Index 0 belongs to the chest and 1 to the inner door. The two win handlers switch off the
    // pointers by the same numbers.
    mL1MinigamePointers[0] = CreateMinigamePointer("M1", mL1Objects[kChest], true);
    mL1MinigamePointers[1] = CreateMinigamePointer("M2", mL1Objects[kDoors2], true);
    return eUseUsed;
}

// --- The chest and its rotation puzzle -----------------------------------------------------------

void TLocationL::mL1ChestClick(ActiveObject& object)
{
    // kLaunching stops a second click from opening the puzzle twice, and a won chest stays closed.
    // The launch method lowers the flag again.
    if (mbFlags[kChestGameWon] || mbFlags[kLaunching])
        return;
    mbFlags[kLaunching] = true;
    object.SetMessageText(std::wstring());
    mL1LaunchMinigame1(object);
}

void TLocationL::mL1LaunchMinigame1(ActiveObject& chest)
{
    // Lowered before the puzzle is built, so that a failed construction, which returns early
    // below, leaves the chest ready for another click.
    mbFlags[kLaunching] = false;
    if (!mRotateGame) {
        try {
            mRotateGame = std::make_shared<TRotateGame>(GetApp(), kRotateScene);
        } catch (const std::exception& error) {
            Lume::LogFormat("TLocationL: the chest's puzzle cannot be opened - %s\n", error.what());
            return;
        }
        mRotateGame->mWeakSelf = mRotateGame;
        // The chest is one of the sub-scene's objects: the puzzle reaches it
        // only while the object lives.
        std::weak_ptr<ActiveObject> object;
        // Only the sub-scene's own chest is remembered. For any other object the weak pointer
        // stays empty, and the stage callback then finds nothing to lock and reports no win.
        if (mL1Objects[kChest].get() == &chest)
            object = mL1Objects[kChest];
        else
            Lume::LogFormat(
                "TLocationL: the chest's puzzle was opened from an object that is not the chest\n");
        mRotateGame->mOnStage = [this, object](int solved, bool all) {
            if (const std::shared_ptr<ActiveObject> live = object.lock())
                mL1ChestGameWin(*live, solved, all);
        };
        mRotateGame->mOnExit = Lume::BindMember(&TLocationL::mOnMinigameExit, this);
    }
    PushAfterFade(mRotateGame);
}

// Called by the puzzle with its progress. With 2 levels solved and more to come it only stores the
// 2 and returns; the chest opens on the call that reports all solved, and later calls stop at the
// first test.
void TLocationL::mL1ChestGameWin(ActiveObject& chest, int levelsSolved, bool allSolved)
{
    if (mbFlags[kChestGameWon])
        return;
    miChestLevelsSolved = levelsSolved;
    mbFlags[kChestGameWon] = allSolved;
    if (!allSolved)
        return;
    Fade("_root.Chest", 0.0f, false);
    if (mL1MinigamePointers[0])
        mL1MinigamePointers[0]->mMinigamePointerEnable(false);
    const Lume::LumeVector2 at = chest.GetPosition();
    // The handle appears after kHandleSpawnDelay at the position the chest has now, carried in the
    // call as whole numbers.
    AddCommand(Lume::BindMember(&TLocationL::mL1SpawnDoorhandle, this, int(at.x), int(at.y)), 0.0f,
               kHandleSpawnDelay);
    // The chest is finished: both handlers go, so neither clicks nor items reach it again.
    chest.mOnClick = nullptr;
    chest.mOnUse = nullptr;
    chest.SetMessageText(SceneText("ChestHint2"));
    if (mL1Hints[0])
        mL1Hints[0]->SetCount(0);
}

void TLocationL::mL1SpawnDoorhandle(int x, int y)
{
    // The inventory may be switched off, as mOnMinigameExit does while the menu changes. It is
    // made active for placing the handle and then put back as it was, so that change is not
    // disturbed.
    const bool wasActive = mInventory && mInventory->IsActive();
    if (mInventory)
        mInventory->mSetActive(true);
    CreateAndPlaceItem(kDoorHandle.Names(), x, y, true);
    if (mInventory)
        mInventory->mSetActive(wasActive);
}

// --- The inner door and its trap puzzle -----------------------------------------------------------

void TLocationL::mL1Doors2Click(ActiveObject& door)
{
    if (mbFlags[kLaunching])
        return;
    // Until the trap is won each accepted click opens the puzzle. Afterwards a click only shows a
    // text, because the door then waits for its handle.
    if (!mbFlags[kTrapGameWon]) {
        mbFlags[kLaunching] = true;
        mL1LaunchMinigame2(door);
        mbFlags[kTrapGameStarted] = true;
        return;
    }
    const Lume::LumeAppBase* app = AppOrGlobal();
    ShowMessage(app != nullptr ? app->GetString("L1_INNER_DOOR") : std::wstring(), kMessageFade);
}

void TLocationL::mL1LaunchMinigame2(ActiveObject&)
{
    // As with the chest, the flag is lowered before anything can fail, so the door can be clicked
    // again if the puzzle cannot be built.
    mbFlags[kLaunching] = false;
    RefreshHeldItem();
    if (!mTrapGame) {
        try {
            mTrapGame = std::make_shared<TrapMiniGame>(GetApp(), kTrapLevel);
        } catch (const std::exception& error) {
            Lume::LogFormat("TLocationL: the inner door's puzzle cannot be opened - %s\n", error.what());
            return;
        }
        mTrapGame->mWeakSelf = mTrapGame;
        mTrapGame->SetFinishCallback(Lume::BindMember(&TLocationL::mL1TrapGameWin, this));
        mTrapGame->mOnExit = Lume::BindMember(&TLocationL::mOnMinigameExit, this);
    }
    PushAfterFade(mTrapGame);
}

// Winning does not open the door. It raises the flag that lets mL1Doors2Use accept the handle, and
// retires the pointer and the hint of this puzzle.
void TLocationL::mL1TrapGameWin()
{
    ShowSceneText("TrapWinHint");
    if (mL1MinigamePointers[1])
        mL1MinigamePointers[1]->mMinigamePointerEnable(false);
    if (mL1Hints[1])
        mL1Hints[1]->SetCount(0);
    mbFlags[kTrapGameWon] = true;
}

// Both puzzles call this on exit. The inventory is switched off while the menu goes from mode 2 to
// mode 0, and the callback given to ChangeMode switches it on again.
void TLocationL::mOnMinigameExit()
{
    if (mInventory)
        mInventory->mSetActive(false);
    if (!mMenu)
        return;
    mMenu->SetMode(2);
    if (mInventory)
        mMenu->ChangeMode(0, Lume::BindMember(&Inventory::mSetActive, mInventory, true));
    else
        mMenu->ChangeMode(0, {});
}

eUseResult TLocationL::mL1Doors2Use(ActiveObject& object, std::shared_ptr<Item>& item)
{
    if (!item || item->GetName() != "DoorHandle")
        return eUseNotTaken;
    // The handle fits only after the trap is won. Before that the player sees a hint and keeps the
    // handle.
    if (!mbFlags[kTrapGameWon]) {
        ShowSceneText("CantGoHint");
        return eUseWarning;
    }
    // The door stops taking clicks and items at once, so the opening queued below happens a single
    // time.
    object.mSetActive(false);
    item.reset();
    PlaySound("SND_COMMON_SCALE_OK", 0, 1.0, false, 0.0f, false);
    Fade("_root.Handle", 0.0f, false);
    QueueDelayedCall(Lume::BindMember(&TLocationL::mDoors2Open, this), kInnerDoorOpenDelay);
    object.SetMessageText(std::wstring());
    return eUseUsed;
}

// --- The end of the game --------------------------------------------------------------------------

void TLocationL::mDoors2Open()
{
    SetVisible("_root.Handle", false);
    SetVisible("_root.Handle2", true);
    Fade("_root.Handle2", 0.0f, false);
    Fade("_root.Door2", 0.0f, false);
    // The message's own time is the base for the next step, so the ending begins
    // kFinalActionAfterMessage after it, however long the text stays.
    const float t = ShowMessage(SceneText("LevelWin"), kMessageFade);
    AddCommand(Lume::BindMember(&TLocationL::mFinalAction, this), 0.0f, t + kFinalActionAfterMessage);
}

void TLocationL::mFinalAction()
{
    PlaySound(kNextLocationSound, 0, 1.0, false, 0.0f, false);
    ReturnHeldItem();
    const float t = FadeIn();
    // The queued call does nothing itself; it only measures the fade, and its finish callback then
    // starts the closing cutscene.
    if (const std::shared_ptr<TCommand> command = QueueDelayedCall({}, t))
        command->AddFinishCallback(Lume::BindMember(&TLocationL::mShowCutsceneOnEnd, this));
    // The finished game's state is not kept: without this, the closing
    // cutscene covering L would write the ".locsave" the reset below deletes.
    RequestSave(false);
    if (const std::shared_ptr<PlayerProfile> profile = GetActiveProfile()) {
        // The trophies are rebuilt before the reset, while the profile still holds the progress of
        // the finished game.
        RebuildTrophies(profile);
        if (!profile->ResetGameProgress())
            Lume::LogFormat("TLocationL: the finished profile's progress could not be reset\n");
    }
}

void TLocationL::mShowCutsceneOnEnd()
{
    mEndCutscene = MakeCutscene(kClosingCutscene);
    // A missing closing cutscene leads straight to the credits, and missing credits to
    // mGoNextScene, so the game reaches its end without either.
    if (!mEndCutscene) {
        mShowCredits();
        return;
    }
    mEndCutscene->SetOnFinished(Lume::BindMember(&TLocationL::mShowCredits, this));
    if (Lume::LumeAppBase* app = AppOrGlobal())
        app->PushScreen(mEndCutscene, false);
}

void TLocationL::mShowCredits()
{
    // mEndCutscene serves both cutscenes in turn, so the closing one is handed over for removal
    // before the credits replace it. If it could not be made, the pointer is null and the removal
    // does nothing.
    RemoveCutsceneLater(mEndCutscene);
    mEndCutscene = MakeCutscene(kCreditsCutscene);
    if (!mEndCutscene) {
        mGoNextScene();
        return;
    }
    mEndCutscene->SetOnFinished(Lume::BindMember(&TLocationL::mGoNextScene, this));
    if (Lume::LumeAppBase* app = AppOrGlobal())
        app->PushScreen(mEndCutscene, false);
}

void TLocationL::mGoNextScene()
{
    // The command is queued before the current sub-scene is cleared, and the steps for leaving
    // hang on its finish: removing this screen and reporting the level's end.
    const std::shared_ptr<TCommand> command = QueueDelayedCall({}, 0.0f);
    SetCurrentSubGame(nullptr);
    RemoveCutsceneLater(mEndCutscene);
    if (!command)
        return;
    command->AddFinishCallback(ScreenStepCall(kStepRemoveScreen));
    command->AddFinishCallback(ScreenStepCall(kStepReportLevelEnd, "1"));
}

// --- The rat ----------------------------------------------------------------------------------------

void TLocationL::mL1RatAnim()
{
    Scene* scene = GetCurrentScene();
    // Without a rat in the current scene the method returns before queueing itself again, so the
    // loop ends there.
    const std::shared_ptr<ClipBase> rat = scene != nullptr ? scene->FindObject("_root.rat") : nullptr;
    if (!rat)
        return;
    // The position is taken before the run and travels with the finish callback, so that
    // mL1RatHome can put the rat back and the next run starts from the same place.
    const Lume::LumeVector2 start = rat->GetWorldPosition();
    const std::shared_ptr<TCommand> move =
        MoveTransform(rat->GetTransform(), kRatSpeedX, kRatSpeedY, kRatRunSeconds, 0.0f, true);
    if (move)
        move->AddFinishCallback(Lume::BindMember(&TLocationL::mL1RatHome, this, start.x, start.y));
    // Repeats the run after kRatPeriod, whether or not a move was queued this time.
    AddCommand(Lume::BindMember(&TLocationL::mL1RatAnim, this), 0.0f, kRatPeriod);
}

void TLocationL::mL1RatHome(float x, float y)
{
    // The rat is looked up again by name instead of being kept from the start of the run, so a
    // scene that has changed meanwhile is simply left alone if it has no rat.
    Scene* scene = GetCurrentScene();
    if (const std::shared_ptr<ClipBase> rat = scene != nullptr ? scene->FindObject("_root.rat") : nullptr)
        rat->SetTranslation(x, y);
}
