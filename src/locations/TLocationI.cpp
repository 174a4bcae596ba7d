/*
 * Runs a location made of three sub-scenes the player moves between (mI1, mI2, mI3) and two search
 * sub-scenes, and decides which ways are open. Progress is held in flags and small counters: click
 * and item handlers test them, swap visible scene pieces and record the next step. Winning the
 * trap unlocks the doors and the broken stalactites, the door games open I2 and I3, and the raft
 * and the gate game lead to the departure. Minigames are pushed as screens and report back through
 * callbacks, while searches are entered as sub-games after a fade. The win handlers of the trap,
 * doors and searches test their own flag first, so a repeated callback changes nothing.
 */
#include "locations/TLocationI.h"

#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "common/MersenneTwister.h"
#include "common/RuntimeRand.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "cutscenes/Cutscene.h"
#include "game/ChangeLocationPtr.h"
#include "game/MenuInterface.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "minigames/HiddenMatching.h"
#include "minigames/RotateGame.h"
#include "minigames/SlidersMinigame.h"
#include "minigames/Trap.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ObjectsContainer.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "scene/Fader.h"
#include "screens/AmbientAnimations.h"
#include "widgets/ButtonEx.h"

#include <algorithm>
#include <cstdio>

LUME_SAVED_SCREEN(TLocationI)
LUME_LOCATION_FIELDS_IMPL(TLocationI)

LUME_REGISTER_HANDLER(TLocationI, mStalsClick)
LUME_REGISTER_HANDLER(TLocationI, mStartTrap)
LUME_REGISTER_HANDLER(TLocationI, mGate1Click)
LUME_REGISTER_HANDLER(TLocationI, mGate2Click)
LUME_REGISTER_HANDLER(TLocationI, mShelfClick)
LUME_REGISTER_HANDLER(TLocationI, mGotoI1Click)
LUME_REGISTER_HANDLER(TLocationI, mI1Trace)
LUME_REGISTER_HANDLER(TLocationI, mIslands1Click)
LUME_REGISTER_HANDLER(TLocationI, mIslands2Click)
LUME_REGISTER_HANDLER(TLocationI, mI3GateClick)
LUME_REGISTER_HANDLER(TLocationI, mI3GateClickNextLocation)
LUME_REGISTER_HANDLER(TLocationI, mI3ReliefClick)
LUME_REGISTER_HANDLER(TLocationI, mBarrelTest)
LUME_REGISTER_HANDLER(TLocationI, mStalsTest)
LUME_REGISTER_HANDLER(TLocationI, mTestStatute)
LUME_REGISTER_HANDLER(TLocationI, mIslands1Test)
LUME_REGISTER_HANDLER(TLocationI, mIslands2Test)
LUME_REGISTER_HANDLER(TLocationI, mRootsTest)
LUME_REGISTER_HANDLER(TLocationI, mI3RootTest)
LUME_REGISTER_HANDLER(TLocationI, mBridgeTest)
LUME_REGISTER_HANDLER(TLocationI, mI3BridgeTest)
LUME_REGISTER_HANDLER(TLocationI, mI3BigIslandTest)
LUME_REGISTER_HANDLER(TLocationI, mI3ReliefTest)
LUME_REGISTER_HANDLER(TLocationI, mStalsWin)
LUME_REGISTER_HANDLER(TLocationI, mSpawnAllStals)
LUME_REGISTER_HANDLER(TLocationI, mI1AllowI3)
LUME_REGISTER_HANDLER(TLocationI, mWinTrap)
LUME_REGISTER_HANDLER(TLocationI, mI3StartHO)
LUME_REGISTER_HANDLER(TLocationI, mI3WinHO)
LUME_REGISTER_HANDLER(TLocationI, mMakeAnimalSound)
LUME_REGISTER_HANDLER(TLocationI, mMakeTreesSound)
LUME_REGISTER_HANDLER(TLocationI, mOnMinigameExit)
LUME_REGISTER_HANDLER(TLocationI, mI3OnGateMinigameFinished)
LUME_REGISTER_HANDLER(TLocationI, mShowCutsceneOnEnd)
LUME_REGISTER_HANDLER(TLocationI, mWinSliders)
LUME_REGISTER_HANDLER(TLocationI, mFishAnim)
LUME_REGISTER_HANDLER(TLocationI, mI1ParticleEff1)
LUME_REGISTER_HANDLER(TLocationI, mI1ParticleEff2)
LUME_REGISTER_HANDLER(TLocationI, mI1ParticleEff3)
LUME_REGISTER_HANDLER(TLocationI, mI1ParticleEff4)
LUME_REGISTER_HANDLER(TLocationI, mI1ParticleEff5)
LUME_REGISTER_HANDLER(TLocationI, mI1ParticleEff6)
LUME_REGISTER_HANDLER(TLocationI, mI1ParticleEff7)
LUME_REGISTER_HANDLER(TLocationI, mEnterStalsHO)
LUME_REGISTER_HANDLER(TLocationI, mEnterIslandsHO)
LUME_REGISTER_HANDLER(TLocationI, mResetCursor)

LUME_REGISTER_LOCATION(TLocationI)

const LocationBase::ItemRecord TLocationI::kBoards[4] = {{"Board", "Board", "Board1Def"},
                                                         {"Board", "Board", "Board2Def"},
                                                         {"Board", "Board", "Board3Def"},
                                                         {nullptr, nullptr, nullptr}};
const LocationBase::ItemRecord TLocationI::kMachete = {"Machete", "Machete", "MacheteDef"};
const LocationBase::ItemRecord TLocationI::kStalsAll = {"StalsAll", "StalsAll", "StalsAllDef"};
// The first string is the name that use handlers compare with GetName(): mIslands2Test looks for
// "ThinRoots", not "Roots".
const LocationBase::ItemRecord TLocationI::kThinRoots = {"ThinRoots", "Roots", "ThinRootsDef"};
const LocationBase::ItemRecord TLocationI::kLongPlank = {"LongPlank", "Plank", "LongPlankDef"};
const LocationBase::ItemRecord TLocationI::kStones[2] = {{"Stone", "Stone", "StoneDef"},
                                                         {nullptr, nullptr, nullptr}};
const LocationBase::ItemRecord TLocationI::kThickRoot = {"ThickRoot", "ThickRoot", "ThickRootDef"};

namespace {

// A null item matches no name, so handlers can pass an empty hand without testing it first.
bool LocationIIsNamed(const std::shared_ptr<Item>& item, const char* name)
{
    return item && item->GetName() == name;
}

// Blanks an object's message once it no longer applies. A null pointer is ignored, because the
// object handles are empty after Reset().
void LocationIEmptyHint(const std::shared_ptr<ActiveObject>& object)
{
    if (object)
        object->SetMessageText(std::wstring());
}

// Drops the hint's count to zero when its step is solved; a hint that does not exist is skipped.
void LocationICompleteHint(const std::shared_ptr<TakeUseGamesBase::cHintBase>& hint)
{
    if (hint)
        hint->SetCount(0);
}

// Both the object and its button may be absent; in either case the cursor is left alone.
void LocationISetOverCursor(const std::shared_ptr<ActiveObject>& object, int cursor)
{
    if (object && object->GetButton())
        object->GetButton()->SetOverCursor(cursor);
}

// Keeps a door number usable as an index into the two-element door arrays: -2 becomes 0 and 5
// becomes 1.
int LocationIClampDoor(int door)
{
    return std::clamp(door, 0, 1);
}

} // namespace

// --- Construction -------------------------------------------------------------------

TLocationI::TLocationI(Lume::LumeAppBase* app) : LocationBase(app)
{
    Construct();
}

TLocationI::TLocationI() : LocationBase()
{
    Construct();
}

// Shared by both constructors. The groups are read back by index, 0 for "MacroIGame" up to 4 for
// "RotateGame", so the order of the names passed to BuildFrame must match the assignments that
// follow it.
void TLocationI::Construct()
{
    BuildFrame({&mI1, &mI2, &mI3, &mStalsHO.GetSubGame(), &mIslandsHO.GetSubGame()},
               {"MacroIGame", "TrapMiniGame", "SlidersGame", "HiddenMatchingElements", "RotateGame"});
    mMacroGroup = mGroups[0].second;
    mTrapGroup = mGroups[1].second;
    mSlidersGroup = mGroups[2].second;
    mHiddenMatchingGroup = mGroups[3].second;
    mRotateGroup = mGroups[4].second;
    Lume::LumeAppBase* owner = AppOrGlobal();
    // The font needs both an app and its resource manager; without them construction goes on and
    // no font is set.
    if (owner != nullptr && owner->mpResourceManager)
        SetFont(owner->mpResourceManager->GetFont(kFontId));
    // BuildFrame made I1's scene; I1 stays current.
    mI2.mScene = Scene::Create();
    mI3.mScene = Scene::Create();
}

// Lets go of the inventory and held item first, then of each sub-scene's objects, slots and
// container, and clears the scene itself last.
TLocationI::~TLocationI()
{
    mInventory.reset();
    mHeldItem.reset();
    for (sSubGame* sub : {&mI1, &mI2, &mI3}) {
        sub->mObjects.clear();
        sub->mItemSlots.clear();
        sub->mObjectsContainer.reset();
        if (sub->mScene)
            sub->mScene->Clear();
    }
}

void TLocationI::AddedToManager(Lume::WidgetManager* manager)
{
    TakeUseGamesBase::AddedToManager(manager);
    ApplyFader();
    OnArrival();
    bool queued = false;
    // QueueLoad() stands to the left of || so that it runs for every group. With the operands
    // swapped, the first group that returned true would stop the remaining ones from being queued.
    for (Lume::ResourceGroupRef* group :
         {&mTrapGroup, &mSlidersGroup, &mHiddenMatchingGroup, &mRotateGroup, &mMacroGroup})
        queued = group->QueueLoad() || queued;
    // Loading is started once, after all five groups have had their turn, and only if at least one
    // of them reported true.
    if (queued)
        Lume::StartGroupLoading();
}

// Returns the location to its starting state: sub-scenes and searches first, then the base class,
// then the handles, games and flags kept here. It ends by making I1 current again.
void TLocationI::Reset()
{
    mI1.Reset();
    mI2.Reset();
    mI3.Reset();
    mIslandsHO.Reset();
    mStalsHO.Reset();
    LocationBase::Reset();
    for (std::shared_ptr<MinigamePointer>& pointer : mI1MinigamePointers)
        pointer.reset();
    for (std::shared_ptr<ChangeLocationPtr>* arrow :
         {&mDoorArrows[0], &mDoorArrows[1], &mI2ArrowI1, &mI3ArrowI1, &mArrowJ})
        arrow->reset();
    mI1Trigg.reset();
    mTrapGame.reset();
    ClearPuzzleState();
    // These are shared handles, so leaving one set would keep an object of the previous run alive.
    // Handlers elsewhere test them for null before use.
    for (std::shared_ptr<ActiveObject>* object :
         {&mDoors[0], &mDoors[1], &mPlankTrigg, &mBigRockTrigg, &mBrokenStals, &mI3Island, &mIsland2,
          &mMovedRaft, &mI3Stairs, &mStatues[0], &mStatues[1], &mStatues[2], &mI3Gate, &mI3Relief,
          &mTraceObject})
        object->reset();
    for (std::shared_ptr<cHintBase>* hint : {&mTrapHint, &mStalsHint, &mDoorHints[0], &mDoorHints[1]})
        hint->reset();
    mGateMinigamePointer.reset();
    // The games are created on demand, so dropping them here makes the next opening start with a
    // new instance.
    mDoorGames[0].reset();
    mDoorGames[1].reset();
    mGateGame.reset();
    SetCurrentSubGame(&mI1);
}

// Holds the starting value of the progress flags and counters. A new progress field has to be
// added here too, or its value would survive a Reset().
void TLocationI::ClearPuzzleState()
{
    mbStalsFound = false;
    mbDoorOpen = {false, false};
    mbTrapWon = false;
    mbReserved1 = false;
    mbTrapOpened = false;
    mbTraceFound = false;
    mbI3Allowed = false;
    miBoardsPlaced = 0;
    mbReserved2 = false;
    mbI3HODone = false;
    meRaftState = kRaftNothing;
    mbRaftStick = false;
    mbOnGateIsland = false;
    mbBarrelCrushed = false;
}

// The two searches get the held item before the base class handles the use.
void TLocationI::OnItemUsed()
{
    mStalsHO.TryCollectHeldItem();
    mIslandsHO.TryCollectHeldItem();
    LocationBase::OnItemUsed();
    // Tested after the base call, when the hand may be empty; LocationIIsNamed copes with that.
    if (LocationIIsNamed(mHeldItem, "Stone"))
        mHeldItem->SetMessageText(std::wstring());
}

void TLocationI::UpdateLocation()
{
    mStalsHO.UpdateCursor();
    mIslandsHO.UpdateCursor();
}

// --- Small helpers ------------------------------------------------------------------------

std::wstring TLocationI::CurrentSceneText(const char* name) const
{
    // Texts are looked up in whichever scene is current, so callers must ask while the right
    // sub-scene is active. Without a scene, the result is an empty string.
    const Scene* scene = GetCurrentScene();
    return scene != nullptr ? scene->GetWString(name, std::wstring()) : std::wstring();
}

// Compares addresses, so I1 and both search sub-scenes give false. The ambient sounds and the fish
// jumps depend on this.
bool TLocationI::InI2OrI3() const
{
    const sSubGame* current = GetCurrentSubGame();
    return current == &mI2 || current == &mI3;
}

// --- The ways between the sub-scenes ----------------------------------------------------------

void TLocationI::mShelfClick(ActiveObject&)
{
    GoToSubGame(&mI1);
}

void TLocationI::mGotoI1Click(ActiveObject&)
{
    GoToSubGame(&mI1);
}

// Makes no check of its own; mGate1Click calls it only once the first door is open.
void TLocationI::EnterI2()
{
    DiscoverInNotebook("I2");
    GoToSubGame(&mI2);
}

// On a first entry with neither the way allowed nor the trace found, the trace is revealed first
// and the entry is repeated when its message closes. RevealI1Trace has set both flags by then, so
// the second pass goes straight through.
void TLocationI::EnterI3()
{
    // A trace found without the way freed (only a hand-made state has that)
    // shows no message to wait for: the way is simply taken.
    if (!mbI3Allowed && !mbTraceFound) {
        RevealI1Trace(mTraceObject.get(), true);
        mOnMessageClosed = [this] { EnterI3(); };
        return;
    }
    mbI3Allowed = true;
    DiscoverInNotebook("I3");
    GoToSubGame(&mI3);
}

// Opens the way without the trace, which also makes EnterI3 skip the reveal and its message.
void TLocationI::mI1AllowI3()
{
    mbI3Allowed = true;
}

// --- The trace -------------------------------------------------------------------------------

void TLocationI::mI1Trace(ActiveObject& object)
{
    // Before the trap is won the click only shows a hint. The click handler stays in place, so the
    // trace can still be taken later.
    if (!mbTrapWon) {
        ShowMessage(CurrentSceneText("Trace1Hint1"), kMessageFade);
        return;
    }
    RevealI1Trace(&object, false);
}

// Reached from a click on the trace or from EnterI3, and does its work once, guarded by
// mbTraceFound. The object may be null, in which case the trace is revealed at position 0, 0.
void TLocationI::RevealI1Trace(ActiveObject* object, bool alreadyCounted)
{
    if (mbTraceFound)
        return;
    Lume::LumeVector2 at{0.0f, 0.0f};
    if (object != nullptr) {
        object->mOnClick = nullptr;
        at = object->GetPosition();
    }
    mbTraceFound = true;
    // Finding the trace also frees the way to I3, so a later EnterI3 does not stop for it.
    mbI3Allowed = true;
    Lume::LumeAppBase* app = AppOrGlobal();
    RevealTrace(at.x, at.y, "I1", "I_SignHint0",
                app != nullptr ? app->GetString("I_NOTE_TRACE_1") : std::wstring(),
                CurrentSceneText("Trace1Hint2"), kMessageFade, alreadyCounted);
}

// --- The trap --------------------------------------------------------------------------------

void TLocationI::mStartTrap(ActiveObject&)
{
    StartTrap();
}

// Redirects the trap pointer's click to StartTrap, so that opening the trap this way passes the
// same checks and sets the same flag. Pointer 0 belongs to the trap; 1 and 2 belong to the doors.
void TLocationI::BindTrapPointer()
{
    const std::shared_ptr<MinigamePointer>& pointer = mI1MinigamePointers[0];
    auto* object = pointer ? dynamic_cast<ActiveObject*>(pointer->GetPointerObject().get()) : nullptr;
    // Only an existing click handler is replaced; a pointer object that has none stays without
    // one.
    if (object != nullptr && object->mOnClick)
        object->mOnClick = Lume::BindMember(&TLocationI::mStartTrap, this);
}

// Does nothing once the trap is won. The game is built on the first opening and kept, so leaving
// and coming back shows the same instance until Reset() drops it.
void TLocationI::StartTrap()
{
    if (mbTrapWon)
        return;
    mbTrapOpened = true;
    if (!mTrapGame) {
        mTrapGame = std::make_shared<TrapMiniGame>(GetApp(), kTrapLevel);
        // Set from outside because an object cannot reach its own shared pointer while make_shared
        // is still constructing it. The other games and the cutscene are treated the same way.
        mTrapGame->mWeakSelf = mTrapGame;
        mTrapGame->mOnWon = Lume::BindMember(&TLocationI::mWinTrap, this);
        mTrapGame->mOnExit = Lume::BindMember(&TLocationI::mOnMinigameExit, this);
    }
    // FadeIn() returns the time that is handed on as the delay, so the game's screen is pushed
    // after the fade rather than during it.
    const float t = FadeIn();
    PushScreenAfter(mTrapGame, t);
}

// Turns I1 from its trapped state to its open one: old warnings are blanked, statue texts
// replaced, and the doors and stalactites made to look usable. The flag set first is what
// mGate1Click, mGate2Click and mStalsClick wait for.
void TLocationI::mWinTrap()
{
    if (mbTrapWon)
        return;
    mbTrapWon = true;
    const std::wstring statueText = CurrentSceneText("StatuteHint2");
    for (const std::shared_ptr<ActiveObject>& statue : mStatues)
        if (statue)
            statue->SetMessageText(statueText);
    LocationIEmptyHint(mBrokenStals);
    // Switches off pointer 0, the trap's own, and switches on the rest, which mark the door games.
    for (std::size_t i = 0; i < mI1MinigamePointers.size(); ++i)
        if (mI1MinigamePointers[i])
            mI1MinigamePointers[i]->mMinigamePointerEnable(i != 0);
    LocationIEmptyHint(mDoors[0]);
    LocationIEmptyHint(mDoors[1]);
    LocationISetOverCursor(mStatues[1], 0);
    LocationISetOverCursor(mStatues[2], 0);
    // The stalactites get the open cursor because a click on them now leads into the search;
    // mStalsWin sets it back to 0.
    LocationISetOverCursor(mBrokenStals, kOpenCursor);
    LocationICompleteHint(mTrapHint);
}

// Switches the inventory off, then passes the menu through mode 2 to mode 0, handing over
// InventoryBackOnCall() with the second change. Without a menu it stops after the inventory.
void TLocationI::mOnMinigameExit()
{
    if (mInventory)
        mInventory->mSetActive(false);
    if (!mMenu)
        return;
    mMenu->SetMode(2);
    mMenu->ChangeMode(0, InventoryBackOnCall());
}

// --- The statues -------------------------------------------------------------------------------

eUseResult TLocationI::mTestStatute(ActiveObject&, std::shared_ptr<Item>& item)
{
    // A warning is reported only for the Machete; other items are answered as not taken. The
    // handler does not reset the item itself. The other handlers built on this single line follow
    // the same pattern.
    return WarnIfItemIs(item, "Machete", "MacheteStatuteWarning", false) ? eUseWarning : eUseNotTaken;
}

eUseResult TLocationI::mStalsTest(ActiveObject&, std::shared_ptr<Item>& item)
{
    return WarnIfItemIs(item, "Machete", "MacheteStalsWarning", false) ? eUseWarning : eUseNotTaken;
}

// --- The doors and their games --------------------------------------------------------------------

void TLocationI::mGate1Click(ActiveObject&)
{
    // Before the trap is won the door ignores clicks. Afterwards a closed door opens its game and
    // an open one leads into the sub-scene.
    if (!mbTrapWon)
        return;
    if (mbDoorOpen[0])
        EnterI2();
    else
        OpenDoorGame(0);
}

void TLocationI::mGate2Click(ActiveObject&)
{
    if (!mbTrapWon)
        return;
    if (mbDoorOpen[1])
        EnterI3();
    else
        OpenDoorGame(1);
}

// Door 0 is played as the sliders game and door 1 as the rotate game. Each is built on first use
// and kept for later openings.
void TLocationI::OpenDoorGame(int door)
{
    const std::size_t i = std::size_t(LocationIClampDoor(door));
    if (!mDoorGames[i]) {
        if (i == 0) {
            auto sliders = std::make_shared<SlidersMinigame>(GetApp(), kSlidersInstance);
            sliders->mWeakSelf = sliders;
            sliders->SetFinishCallback(Lume::BindMember(&TLocationI::mWinSliders, this, 0));
            mDoorGames[i] = sliders;
        } else {
            auto rotate = std::make_shared<TRotateGame>(GetApp(), kRotateSceneFile);
            rotate->mWeakSelf = rotate;
            // Both games finish in mWinSliders despite its name; the bound number tells it which
            // door was solved.
            rotate->SetFinishCallback(Lume::BindMember(&TLocationI::mWinSliders, this, 1));
            mDoorGames[i] = rotate;
        }
    }
    const float t = FadeIn();
    PushScreenAfter(mDoorGames[i], t);
}

// Opens one door. For door 1 this disables pointer 2, enables arrow 1 and hides "_root.Gate2"; the
// pointer index is one higher because pointer 0 is the trap's.
void TLocationI::mWinSliders(int door)
{
    const std::size_t i = std::size_t(LocationIClampDoor(door));
    if (mbDoorOpen[i])
        return;
    mbDoorOpen[i] = true;
    LocationIEmptyHint(mDoors[i]);
    LocationICompleteHint(mDoorHints[i]);
    if (mI1MinigamePointers[1 + i])
        mI1MinigamePointers[1 + i]->mMinigamePointerEnable(false);
    if (mDoorArrows[i])
        mDoorArrows[i]->SetEnabled(true);
    SetVisibleIn(i == 0 ? "_root.Gate1" : "_root.Gate2", GetCurrentScene(), false);
}

// --- The broken stalactites ---------------------------------------------------------------------

void TLocationI::mStalsClick(ActiveObject& object)
{
    // The search can be entered only between winning the trap and winning the search itself.
    if (!mbTrapWon || mbStalsFound)
        return;
    object.SetMessageText(std::wstring());
    const float t = FadeIn();
    // The queued command has no work of its own and only waits out the fade. The change of
    // sub-scene hangs on its finish callback, so nothing switches if no command was made.
    const std::shared_ptr<TCommand> command = QueueDelayedCall({}, t);
    if (!command)
        return;
    command->AddFinishCallback(Lume::BindMember(&TLocationI::mEnterStalsHO, this));
}

// Makes the search the current sub-game first and then its active scene; mEnterIslandsHO uses the
// same order.
void TLocationI::mEnterStalsHO()
{
    GoToSubGame(&mStalsHO.GetSubGame());
    mStalsHO.SetActiveScene(&mStalsHO.GetSubGame());
}

// Goes back to I1 before touching the hint and cursor, and leaves the reward item to a delayed
// call.
void TLocationI::mStalsWin()
{
    if (mbStalsFound)
        return;
    ReturnFromSearch(mI1, mStalsHO);
    mbStalsFound = true;
    LocationICompleteHint(mStalsHint);
    LocationISetOverCursor(mBrokenStals, 0);
    AddCommand(Lume::BindMember(&TLocationI::mSpawnAllStals, this), 0.0f, kSpawnStalsDelay);
}

void TLocationI::mSpawnAllStals()
{
    // This runs after a delay, when another sub-scene may be current. I1's scene is therefore made
    // current while the item is created and the previous one is restored afterwards.
    Scene* previous = GetCurrentScene();
    SetCurrentScene(mI1.mScene.get());
    const Lume::LumeVector2 at = mBrokenStals ? mBrokenStals->GetPosition() : Lume::LumeVector2{0.0f, 0.0f};
    // The position is cut to whole numbers, so 120.7 becomes 120. If the stalactites' handle is
    // empty, the item is placed at 0, 0.
    CreateAndPlaceItem(kStalsAll.Names(), int(at.x), int(at.y), false);
    SetCurrentScene(previous);
    RefreshHeldItem();
}

// --- The barrel -----------------------------------------------------------------------------------

eUseResult TLocationI::mBarrelTest(ActiveObject& object, std::shared_ptr<Item>& item)
{
    // Only a Stone crushes the barrel. The Machete gets its warning while the barrel is whole;
    // after that it is simply not taken, like other items.
    if (!LocationIIsNamed(item, "Stone")) {
        if (!mbBarrelCrushed && WarnIfItemIs(item, "Machete", "MacheteBarrelWarning", false))
            return eUseWarning;
        return eUseNotTaken;
    }
    // Resetting the passed reference is what uses up the stone.
    item.reset();
    int n = 1;
    // The boards are numbered from 1, giving "_root.Board1", "_root.Board2" and so on. The number
    // also advances when an item could not be created, so the remaining boards keep their own
    // places.
    for (const ItemRecord& record : ItemGroup(kBoards, 0)) {
        char path[32];
        std::snprintf(path, sizeof(path), "_root.Board%d", n++);
        if (const std::shared_ptr<Item> board = CreateItem(record.Names(), path))
            PlaceItemOnScreen(board, 0.0f, 0.0f, true);
    }
    PlaySound(kBarrelSound, 0, 1.0, false, 0.0f, false);
    if (Scene* scene = GetCurrentScene()) {
        const std::shared_ptr<ClipBase> clip = scene->FindObject("_root.BarrelImg");
        // The animation restarts only if the clip exists and its content really is a fader;
        // otherwise this step is skipped.
        if (const auto fader =
                clip ? std::dynamic_pointer_cast<Lume::TFaderInf>(clip->GetContent()) : nullptr)
            fader->Restart();
    }
    // The rock's picture and its trigger are switched on together, so what is seen and what can be
    // used stay in step.
    SetVisibleIn("_root.BigRock", GetCurrentScene(), true);
    if (mBigRockTrigg)
        mBigRockTrigg->mSetActive(true);
    object.SetMessageText(std::wstring());
    mbBarrelCrushed = true;
    return eUseUsed;
}

// --- Ambience ----------------------------------------------------------------------------------------

void TLocationI::AmbientSound(const char* const* sounds, unsigned count, bool& firstRun,
                              void (TLocationI::*self)())
{
    // Outside I2 and I3 no sound is played, but the timer goes on. The first run inside them only
    // clears firstRun, so the first sound comes one interval later.
    if (InI2OrI3()) {
        if (firstRun) {
            firstRun = false;
        } else {
            // Remainders 0, 1 and 2 give volumes of 0.4, 0.5 and 0.6.
            const double volume = double(Lume::RuntimeRand() % 3 + 4) / 10.0;
            PlaySound(sounds[Lume::RandomNext() % count], 0, volume, false, 0.0f, false);
        }
    }
    // Queues the same handler again after a delay of 3 to 12. This happens on every path, because
    // a run that skipped it would end the ambience for good.
    AddCommand(Lume::BindMember(self, this), 0.0f, float(Lume::RandomNext() % 10 + 3));
}

void TLocationI::mMakeTreesSound()
{
    static constexpr const char* kTreeSounds[3] = {"SND_COMMON_TREES_01", "SND_COMMON_TREES_02",
                                                   "SND_COMMON_TREES_03"};
    // The count must equal the array's length, since it bounds the random index. The tree and
    // animal sounds have separate first-run flags, so each skips its own first turn.
    AmbientSound(kTreeSounds, 3, sTreesSoundFirst, &TLocationI::mMakeTreesSound);
}

void TLocationI::mMakeAnimalSound()
{
    static constexpr const char* kAnimalSounds[6] = {"SND_COMMON_ANIMAL_01", "SND_COMMON_ANIMAL_02",
                                                     "SND_COMMON_ANIMAL_03", "SND_COMMON_BIRD_01",
                                                     "SND_COMMON_BIRD_02",   "SND_COMMON_BIRD_03"};
    AmbientSound(kAnimalSounds, 6, sAnimalSoundFirst, &TLocationI::mMakeAnimalSound);
}

// A positive t only waits: with 2.5 nothing jumps now, and the next run, bound to 0, comes after
// 2.5. With t at 0 a fish jumps, and the value AnimateFishJump returns becomes the wait for the
// next one.
void TLocationI::mFishAnim(float t)
{
    if (InI2OrI3()) {
        // One jump per run: a delay that is not positive would otherwise jump
        // again and again within the same frame.
        if (t <= 0.0f) {
            t = AnimateFishJump(*this);
            if (t <= 0.0f)
                t = kFishShortestDelay;
        }
    } else {
        // Away from I2 and I3 the passed delay is dropped, and the handler just looks again after
        // the idle interval.
        t = kFishIdleCheck;
    }
    QueueDelayedCall(Lume::BindMember(&TLocationI::mFishAnim, this, 0.0f), t);
}

void TLocationI::ParticleTimer(void (TLocationI::*self)(), float period,
                               std::initializer_list<ParticleEffect> effects)
{
    // Queued before the sub-scene test, so the timer survives while the player is elsewhere and
    // its effects resume on a later round in I1.
    AddCommand(Lume::BindMember(self, this), 0.0f, period);
    if (GetCurrentSubGame() != &mI1)
        return;
    for (const ParticleEffect& effect : effects) {
        // An effect without a delay is attached at once; the others are handed on with their delay
        // counted from the start of this round.
        if (effect.delay <= 0.0f)
            AttachParticlesToObject(effect.id, effect.path);
        else
            AttachParticlesToObjectDelayed(effect.id, effect.path, effect.delay);
    }
}

void TLocationI::mI1ParticleEff1()
{
    // One round attaches crystals at 0, 1.5, 2.7 and 3.7. The last delay lies below the period of
    // 5, so a round has started all its effects before the next begins.
    ParticleTimer(&TLocationI::mI1ParticleEff1, 5.0f,
                  {{"PAR_MI_GREEN_CRYS_1", "_root.Particle1", 0.0f},
                   {"PAR_MI_GREEN_CRYS_2", "_root.Particle2", 1.5f},
                   {"PAR_MI_GREEN_CRYS_3", "_root.Particle3", 2.7f},
                   {"PAR_MI_GREEN_CRYS_5", "_root.Particle4", 3.7f}});
}

void TLocationI::mI1ParticleEff2()
{
    ParticleTimer(&TLocationI::mI1ParticleEff2, 8.0f,
                  {{"PAR_MI_GREEN_CRYS_2", "_root.Particle5", 0.0f},
                   {"PAR_MI_GREEN_CRYS_4", "_root.Particle6", 1.3f},
                   {"PAR_MI_GREEN_CRYS_5", "_root.Particle7", 2.0f}});
}

void TLocationI::mI1ParticleEff3()
{
    // The seven timers use different periods (5, 8, 25, 29, 17, 18 and 19), so their rounds drift
    // against each other instead of staying in step.
    ParticleTimer(&TLocationI::mI1ParticleEff3, 25.0f, {{"PAR_MI_EYE_BLINK", "_root.Particle8", 0.0f}});
}

void TLocationI::mI1ParticleEff4()
{
    ParticleTimer(&TLocationI::mI1ParticleEff4, 29.0f, {{"PAR_MI_EYE_SMALL_BLINK", "_root.Particle9", 0.0f}});
}

void TLocationI::mI1ParticleEff5()
{
    ParticleTimer(&TLocationI::mI1ParticleEff5, 17.0f, {{"PAR_MI_SMOKE_1", "_root.Particle10", 0.0f}});
}

void TLocationI::mI1ParticleEff6()
{
    // Both smoke effects have no delay, so they start together at two places.
    ParticleTimer(
        &TLocationI::mI1ParticleEff6, 18.0f,
        {{"PAR_MI_SMOKE_2", "_root.Particle11", 0.0f}, {"PAR_MI_SMOKE_2", "_root.Particle12", 0.0f}});
}

void TLocationI::mI1ParticleEff7()
{
    ParticleTimer(
        &TLocationI::mI1ParticleEff7, 19.0f,
        {{"PAR_MI_SMOKE_3", "_root.Particle13", 0.0f}, {"PAR_MI_SMOKE_3", "_root.Particle14", 0.0f}});
}

// --- I2, I3 and the departure (their bodies come with those sub-scenes) -------------------------

// --- I2: the roots and the bridge -----------------------------------------------------------------

void TLocationI::CutAndPlace(ActiveObject& object, const ItemRecord& record)
{
    // The held item is set aside while the cut piece is made, then put back.
    const std::shared_ptr<Item> held = mHeldItem;
    // The local pointer keeps the held item alive while mHeldItem is empty.
    mHeldItem.reset();
    const Lume::LumeVector2 at = object.GetPosition();
    CreateAndPlaceItem(record.Names(), int(at.x), int(at.y), false);
    mHeldItem = held;
    // Called once the hand is restored, so the refresh works on the original item and not on an
    // empty hand.
    RefreshHeldItem();
}

// Only the Machete cuts the roots, and it is not used up: the item is left set although the answer
// is eUseUsed.
eUseResult TLocationI::mRootsTest(ActiveObject& object, std::shared_ptr<Item>& item)
{
    if (!LocationIIsNamed(item, "Machete"))
        return eUseNotTaken;
    // The use handler is removed along with the trigger, so the same roots cannot yield a second
    // piece.
    object.mOnUse = nullptr;
    object.mSetActive(false);
    SetVisibleIn("_root.RootsImg", GetCurrentScene(), false);
    CutAndPlace(object, kThinRoots);
    ShowMessage(CurrentSceneText("RootsPickup"), kMessageFade);
    PlaySound(kBushCutSound, 0, 1.0, false, 0.0f, false);
    return eUseUsed;
}

eUseResult TLocationI::mBridgeTest(ActiveObject& object, std::shared_ptr<Item>& item)
{
    // Compares the type and not the name, so any item of type "Board" will do. A null item also
    // takes this branch.
    if (!item || item->msType != "Board")
        return WarnIfItemIs(item, "Machete", "MacheteBridgeWarning", false) ? eUseWarning : eUseNotTaken;
    // Counted before the path is built, so the first board shows "_root.Board1" and the third
    // "_root.Board3".
    ++miBoardsPlaced;
    char path[32];
    std::snprintf(path, sizeof(path), "_root.Board%d", int(miBoardsPlaced));
    SetVisibleIn(path, GetCurrentScene(), true);
    // With the third board the bridge is complete: it stops accepting items, the plank trigger is
    // switched off and the closing message appears.
    if (miBoardsPlaced >= 3) {
        object.mOnUse = nullptr;
        if (mPlankTrigg)
            mPlankTrigg->mSetActive(false);
        ShowMessage(CurrentSceneText("AllBoardOK"), kMessageFade);
    }
    PlaySound(kBridgeSound, 0, 1.0, false, 0.0f, false);
    item.reset();
    return eUseUsed;
}

// --- I3: warnings, the root trigger and the island search ---------------------------------------

eUseResult TLocationI::mI3BridgeTest(ActiveObject&, std::shared_ptr<Item>& item)
{
    return WarnIfItemIs(item, "Machete", "MacheteBridgeWarning", false) ? eUseWarning : eUseNotTaken;
}

eUseResult TLocationI::mI3BigIslandTest(ActiveObject&, std::shared_ptr<Item>& item)
{
    return WarnIfItemIs(item, "Machete", "MacheteBigIslandWarning", false) ? eUseWarning : eUseNotTaken;
}

eUseResult TLocationI::mI3ReliefTest(ActiveObject&, std::shared_ptr<Item>& item)
{
    return WarnIfItemIs(item, "Machete", "MacheteReliefWarning1", false) ? eUseWarning : eUseNotTaken;
}

// Works like mRootsTest for the thick root: the Machete stays in the hand and the cut piece
// appears where the trigger is. That piece is what mIslands1Test asks for.
eUseResult TLocationI::mI3RootTest(ActiveObject& object, std::shared_ptr<Item>& item)
{
    if (!LocationIIsNamed(item, "Machete"))
        return eUseNotTaken;
    object.mSetActive(false);
    SetVisibleIn("_root.RootImg", GetCurrentScene(), false);
    CutAndPlace(object, kThickRoot);
    ShowMessage(CurrentSceneText("RootPickup"), kMessageFade);
    PlaySound(kBushCutSound, 0, 1.0, false, 0.0f, false);
    return eUseUsed;
}

// A click alone does nothing here; the islands react to items through mIslands1Test.
void TLocationI::mIslands1Click(ActiveObject&) {}

eUseResult TLocationI::mIslands1Test(ActiveObject&, std::shared_ptr<Item>& item)
{
    // The thick root is used up and starts the search. Once the search is done, the root is no
    // longer accepted.
    if (!mbI3HODone && LocationIIsNamed(item, "ThickRoot")) {
        item.reset();
        mI3StartHO();
        return eUseUsed;
    }
    if (WarnIfItemIs(item, "LongPlank", "PlankIslands1Warning", false))
        return eUseWarning;
    if (WarnIfItemIs(item, "Machete", "MacheteIslands1Warning", false))
        return eUseWarning;
    return eUseNotTaken;
}

void TLocationI::mI3StartHO()
{
    // Entry follows the same path as mStalsClick: fade, an empty delayed command, then the switch
    // in its finish callback.
    if (mbI3HODone)
        return;
    const float t = FadeIn();
    const std::shared_ptr<TCommand> command = QueueDelayedCall({}, t);
    if (!command)
        return;
    command->AddFinishCallback(Lume::BindMember(&TLocationI::mEnterIslandsHO, this));
}

void TLocationI::mEnterIslandsHO()
{
    GoToSubGame(&mIslandsHO.GetSubGame());
    mIslandsHO.SetActiveScene(&mIslandsHO.GetSubGame());
}

void TLocationI::mResetCursor()
{
    if (Lume::LumeAppBase* app = AppOrGlobal())
        app->SetCursor(0);
}

void TLocationI::mI3WinHO()
{
    if (mbI3HODone)
        return;
    // Must come before the visibility changes below, which look up the island pictures in the
    // current scene and so need I3's scene to be back.
    ReturnFromSearch(mI3, mIslandsHO);
    mResetCursor();
    // The cursor is set to 0 at once and again after a delay of 0.1, so a change made to it in
    // between does not last.
    QueueDelayedCall(Lume::BindMember(&TLocationI::mResetCursor, this), 0.1f);
    // The trigger that takes the thick root gives way to the one for building the raft, matching
    // the swap from "_root.Islands1" to "_root.Islands2".
    if (mI3Island)
        mI3Island->mSetActive(false);
    if (mIsland2)
        mIsland2->mSetActive(true);
    SetVisibleIn("_root.Islands1", GetCurrentScene(), false);
    SetVisibleIn("_root.Islands2", GetCurrentScene(), true);
    mbI3HODone = true;
    ShowMessage(CurrentSceneText("HOWin"), kMessageFade);
}

// --- I3: the raft ---------------------------------------------------------------------------------

eUseResult TLocationI::mIslands2Test(ActiveObject& object, std::shared_ptr<Item>& item)
{
    // The raft goes from kRaftNothing to kRaftStals to kRaftFinished, first with the stalactites,
    // then with the thin roots. The plank is tracked apart in mbRaftStick and can be added at any
    // stage.
    if (meRaftState == kRaftNothing && LocationIIsNamed(item, "StalsAll")) {
        item.reset();
        SetVisibleIn("_root.Islands2", GetCurrentScene(), false);
        SetVisibleIn("_root.Islands3", GetCurrentScene(), true);
        meRaftState = kRaftStals;
        PlaySound(kStalsIslandsSound, 0, 1.0, false, 0.0f, false);
        return eUseUsed;
    }
    if (LocationIIsNamed(item, "ThinRoots")) {
        if (meRaftState == kRaftStals) {
            item.reset();
            SetVisibleIn("_root.Islands3", GetCurrentScene(), false);
            SetVisibleIn("_root.Islands4", GetCurrentScene(), true);
            meRaftState = kRaftFinished;
            PlaySound(kRootsStalsSound, 0, 1.0, false, 0.0f, false);
            ShowMessage(CurrentSceneText("RaftFinished"), kMessageFade);
            object.SetMessageText(std::wstring());
            // If the plank is already in place, the raft is now ready and the major hint scene is
            // set. Otherwise the object's message tells the player that the stick is still needed.
            if (!mbRaftStick)
                object.SetMessageText(CurrentSceneText("RaftStickNeeded"));
            else
                SetMajorHintScene(mCriticalMoments);
        } else if (meRaftState == kRaftNothing) {
            // The roots stay in the hand; the answer still counts the use.
            ShowMessage(CurrentSceneText("StalsNeeded"), kMessageFade);
        }
        return eUseUsed;
    }
    if (LocationIIsNamed(item, "LongPlank")) {
        item.reset();
        PlaySound(kPlankRaftSound, 0, 1.0, false, 0.0f, false);
        mbRaftStick = true;
        SetVisibleIn("_root.IslandsStick", GetCurrentScene(), true);
        // Covers the other order, in which the raft was finished before the plank came. Whichever
        // of the two arrives last sets the major hint scene. A plank used earlier only records
        // mbRaftStick.
        if (meRaftState == kRaftFinished) {
            object.SetMessageText(std::wstring());
            SetMajorHintScene(mCriticalMoments);
        }
        ShowMessage(CurrentSceneText("RaftStick"), kMessageFade);
        return eUseUsed;
    }
    if (WarnIfItemIs(item, "Machete", "MacheteIslands2Warning", false))
        return eUseWarning;
    if (WarnIfItemIs(item, "Board", "BoardIslands2Warning", false))
        return eUseWarning;
    return eUseNotTaken;
}

void TLocationI::mIslands2Click(ActiveObject& object)
{
    // Sailing needs both the finished raft and the stick; with just one of them the click does
    // nothing.
    if (meRaftState != kRaftFinished || !mbRaftStick)
        return;
    PlaySound(kSwimSound, 0, 1.0, false, 0.0f, false);
    LocationIEmptyHint(mI3Gate);
    LocationIEmptyHint(mI3Stairs);
    // The ways back to I1 are shut, both the trigger and the arrow, since the player now stands on
    // the gate island.
    if (mI1Trigg)
        mI1Trigg->mSetActive(false);
    if (mI3ArrowI1)
        mI3ArrowI1->SetEnabled(false);
    const char* const faders[3] = {"_root.Raft", "_root.Islands4", "_root.IslandsStick"};
    for (int i = 0; i < 3; ++i) {
        if (Scene* scene = GetCurrentScene()) {
            const std::shared_ptr<ClipBase> clip = scene->FindObject(faders[i]);
            if (const auto fader =
                    clip ? std::dynamic_pointer_cast<Lume::TFaderInf>(clip->GetContent()) : nullptr)
                fader->Restart();
        }
        // The moved raft becomes active in the first pass, right after the restart of the
        // "_root.Raft" fader, and before the other two pieces are handled.
        if (i == 0 && mMovedRaft)
            mMovedRaft->mSetActive(true);
    }
    object.mSetActive(false);
    // From here on mI3ReliefClick and mI3GateClick respond; until now both returned at once.
    mbOnGateIsland = true;
    mGateMinigamePointer = CreateMinigamePointer("GateMinigamepointer", mI3Gate, true);
}

// --- I3: the relief and the gate ------------------------------------------------------------------

void TLocationI::mI3ReliefClick(ActiveObject& object)
{
    if (!mbOnGateIsland)
        return;
    // The observation is taken once: the click handler and the message go before it is revealed.
    object.mOnClick = nullptr;
    object.SetMessageText(std::wstring());
    const Lume::LumeVector2 at = object.GetPosition();
    const Lume::LumeAppBase* app = AppOrGlobal();
    RevealObservable(at.x, at.y, "I3", "I3_Observation1",
                     app ? app->GetString("I3_NOTE_OBS_1") : std::wstring(), CurrentSceneText("Reliefhint2"),
                     0.2f);
}

void TLocationI::mI3GateClick(ActiveObject&)
{
    if (!mbOnGateIsland)
        return;
    if (!mGateGame) {
        mGateGame = std::make_shared<HiddenMatchingElements>(GetApp());
        mGateGame->mWeakSelf = mGateGame;
        // The finish callback is given a number that is not needed here, so the lambda drops it.
        mGateGame->SetFinishCallback([this](int) { mI3OnGateMinigameFinished(); });
    }
    const float t = FadeIn();
    PushScreenAfter(mGateGame, t);
}

// Opens the way on. The gate's click is rebound from the game to the departure, so later clicks
// leave the location. Running this twice would only set the same values again.
void TLocationI::mI3OnGateMinigameFinished()
{
    if (mGateMinigamePointer)
        mGateMinigamePointer->mMinigamePointerEnable(false);
    if (mArrowJ)
        mArrowJ->SetEnabled(true);
    if (mI3Gate)
        mI3Gate->mOnClick = Lume::BindMember(&TLocationI::mI3GateClickNextLocation, this);
}

// --- The departure --------------------------------------------------------------------------------

void TLocationI::mI3GateClickNextLocation(ActiveObject&)
{
    LeaveLocation();
}

void TLocationI::LeaveLocation()
{
    // The latch lets one departure through, so another click on the gate during the fade does not
    // queue a second one.
    if (!TakeDepartureLatch("the departure"))
        return;
    PlaySound(kNextLocationSound, 0, 1.0, false, 0.0f, false);
    const float t = FadeIn();
    const std::shared_ptr<TCommand> command = QueueDelayedCall({}, t);
    if (command)
        command->AddFinishCallback(Lume::BindMember(&TLocationI::mShowCutsceneOnEnd, this));
}

void TLocationI::mShowCutsceneOnEnd()
{
    // Added before the cutscene is built, so the note is there even if the cutscene fails.
    AddMultiPartNote("CUTSCENE7_TEXT", "I1");
    try {
        mCutscene = std::make_shared<Cutscene>(GetApp(), kCutsceneFile);
    } catch (const std::exception& error) {
        // Without the cutscene the way on stays open.
        Lume::LogFormat("TLocationI: the cutscene cannot be shown - %s", error.what());
        GoToLocationJ();
        return;
    }
    mCutscene->mWeakSelf = mCutscene;
    mCutscene->SetUseFade(true);
    // The normal end and the failure branch both lead to GoToLocationJ.
    mCutscene->SetOnFinished(Lume::BindMember(&TLocationI::GoToLocationJ, this));
    if (Lume::LumeAppBase* app = AppOrGlobal())
        app->PushScreen(mCutscene, false);
}

void TLocationI::GoToLocationJ()
{
    // The cutscene pointer can be null here: when its constructor throws, the assignment never
    // happens and mCutscene keeps its earlier value.
    GoToNextLocationAfterCutscene(kNextLocationClass, mCutscene.get(), true);
}
