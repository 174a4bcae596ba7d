/*
 * Runs an adventure location of three linked sub-scenes, mH1, mH2 and mH3, as one chain of
 * puzzles. Tables bind scene objects to click handlers and item tests, and these change the
 * counters and flags that InitState sets, which decide what opens next. The stalactites lead to
 * H2, whose chests yield the statues for the H1 pedestals; the doors and the trap game lead to H3,
 * where gems and keys open the gate. SetUp must build the scenes before handlers run,
 * SwitchSubScene carries every move between them, and minigames and delayed steps report back
 * through bound callbacks.
 */
#include "locations/TLocationH.h"

#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "common/MersenneTwister.h"
#include "common/RuntimeRand.h"
#include "clips/Clip.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "cutscenes/Cutscene.h"
#include "game/ChangeLocationPtr.h"
#include "game/MenuInterface.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "minigames/H1OrderGame.h"
#include "minigames/HiddenMatching.h"
#include "minigames/RotateGame.h"
#include "minigames/SlidersMinigame.h"
#include "minigames/Trap.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemsUseAnimations.h"
#include "objects/ObjectsContainer.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/TransModifiers.h"
#include "scene/TransformTree.h"
#include "screens/AmbientAnimations.h"
#include "widgets/ButtonEx.h"

#include <cmath>
#include <cstdio>

LUME_SAVED_SCREEN(TLocationH)

LUME_REGISTER_HANDLER(TLocationH, mCheesTrigger)
LUME_REGISTER_HANDLER(TLocationH, mH1ChestClick)
LUME_REGISTER_HANDLER(TLocationH, mH3Trace)
LUME_REGISTER_HANDLER(TLocationH, mH1Observation1)
LUME_REGISTER_HANDLER(TLocationH, mH3Observation2)
LUME_REGISTER_HANDLER(TLocationH, mStalactitesClick)
LUME_REGISTER_HANDLER(TLocationH, mGoToH1)
LUME_REGISTER_HANDLER(TLocationH, mGoToH2)
LUME_REGISTER_HANDLER(TLocationH, mGoToH3)
LUME_REGISTER_HANDLER(TLocationH, mGateClick)
LUME_REGISTER_HANDLER(TLocationH, mChest1Minigame)
LUME_REGISTER_HANDLER(TLocationH, mChest2Minigame)
LUME_REGISTER_HANDLER(TLocationH, mChest3Minigame)
LUME_REGISTER_HANDLER(TLocationH, mStalactitesTest)
LUME_REGISTER_HANDLER(TLocationH, mThickStalactitesTest)
LUME_REGISTER_HANDLER(TLocationH, mRelicsTestFunc)
LUME_REGISTER_HANDLER(TLocationH, mGateTest)
LUME_REGISTER_HANDLER(TLocationH, mChestH1Test)
LUME_REGISTER_HANDLER(TLocationH, mPedestalTst1)
LUME_REGISTER_HANDLER(TLocationH, mPedestalTst2)
LUME_REGISTER_HANDLER(TLocationH, mPedestalTst3)
LUME_REGISTER_HANDLER(TLocationH, mPedestalTst4)
LUME_REGISTER_HANDLER(TLocationH, mReliefTest)
LUME_REGISTER_HANDLER(TLocationH, mStairsTest)
LUME_REGISTER_HANDLER(TLocationH, mGateKeyTest1)
LUME_REGISTER_HANDLER(TLocationH, mGateKeyTest2)
LUME_REGISTER_HANDLER(TLocationH, mGateKeyTest3)
LUME_REGISTER_HANDLER(TLocationH, mH2ChestsTest1)
LUME_REGISTER_HANDLER(TLocationH, mH2ChestsTest2)
LUME_REGISTER_HANDLER(TLocationH, mH2ChestsTest3)
LUME_REGISTER_HANDLER(TLocationH, mChestCallback3)
LUME_REGISTER_HANDLER(TLocationH, mChestCallback2)
LUME_REGISTER_HANDLER(TLocationH, mChestCallback1)
LUME_REGISTER_HANDLER(TLocationH, mCheesWin)
LUME_REGISTER_HANDLER(TLocationH, mHReturnFromMinigame)
LUME_REGISTER_HANDLER(TLocationH, mLaunchOrderMinigame)
LUME_REGISTER_HANDLER(TLocationH, mOnHiddenCompleted)
LUME_REGISTER_HANDLER(TLocationH, mSpawnItemsAfterHO)
LUME_REGISTER_HANDLER(TLocationH, mMakeEyes)
LUME_REGISTER_HANDLER(TLocationH, mMakeBat)
LUME_REGISTER_HANDLER(TLocationH, mH2SpawnFigure)
LUME_REGISTER_HANDLER(TLocationH, mStalProgressFun)
LUME_REGISTER_HANDLER(TLocationH, mSetStalWaver)
LUME_REGISTER_HANDLER(TLocationH, mFinalAction)
LUME_REGISTER_HANDLER(TLocationH, mShowCutsceneOnEnd)
LUME_REGISTER_HANDLER(TLocationH, mGoNextScene)
LUME_REGISTER_HANDLER(TLocationH, mFadeInMasks)
LUME_REGISTER_HANDLER(TLocationH, mH1FragmentFalls)

LUME_REGISTER_LOCATION(TLocationH)

const LocationBase::ItemRecord TLocationH::kMachete = {"Machete", "Machete", "MacheteDef"};
// Placed in H3 by SetUp and used up on the H1 chest, where mChestH1Test then creates one more kKey
// item.
const LocationBase::ItemRecord TLocationH::kSmallKey = {"SmallKey", "SmallKey", "SmallKeyDef"};
// One record makes three separate items: SetUp creates one in H1 and one in H2, and the H1 chest
// yields the last. That matches miKeysLeft, which starts at 3, one for each gate hole.
const LocationBase::ItemRecord TLocationH::kKey = {"Key", "Key", "KeyDef"};
// The spelling is a lookup key: TestPedestal compares the type with "Statute" and the pedestal
// hints use the same name, so these strings must change together. Each H2 chest creates one item
// from this record.
const LocationBase::ItemRecord TLocationH::kStatue = {"Statute", "Statute", "StatuteDef"};
// The single item that mSpawnItemsAfterHO creates after the gem search; mGateTest recognises it by
// the name "Gems".
const LocationBase::ItemRecord TLocationH::kAllGems = {"Gems", "Gems", "AllGemsDef"};
// Names are unique so that each gem gets its own pick hint, while the type is shared by four. The
// gem list counts by type, so the four types at 4 apiece in SetUp must add up to kGemCount, 16.
const LocationBase::ItemRecord TLocationH::kGems[kGemCount] = {
    {"Ametyst1", "Ametyst", "Ametyst1Def"}, {"Ametyst2", "Ametyst", "Ametyst2Def"},
    {"Ametyst3", "Ametyst", "Ametyst3Def"}, {"Ametyst4", "Ametyst", "Ametyst4Def"},
    {"Emerald1", "Emerald", "Emerald1Def"}, {"Emerald2", "Emerald", "Emerald2Def"},
    {"Emerald3", "Emerald", "Emerald3Def"}, {"Emerald4", "Emerald", "Emerald4Def"},
    {"Opal1", "Opal", "Opal1Def"},          {"Opal2", "Opal", "Opal2Def"},
    {"Opal3", "Opal", "Opal3Def"},          {"Opal4", "Opal", "Opal4Def"},
    {"Rubin1", "Rubin", "Rubin1Def"},       {"Rubin2", "Rubin", "Rubin2Def"},
    {"Rubin3", "Rubin", "Rubin3Def"},       {"Rubin4", "Rubin", "Rubin4Def"},
};
// The H1 stones, then the H2 stones.
const LocationBase::ItemRecord TLocationH::kStones[6] = {
    {"Stone1", "Stone", "Stone1Def"}, {"Stone2", "Stone", "Stone2Def"}, {nullptr, nullptr, nullptr},
    {"Stone3", "Stone", "Stone3Def"}, {"Stone4", "Stone", "Stone4Def"}, {nullptr, nullptr, nullptr},
};

namespace {

using LocationHRow = LocationBase::ObjectRecord<TLocationH>;

// Each row gives the click handler, the item test and the member that keeps the object, with
// nullptr where there is none. Pedestal3 has neither handler because it is filled from the start,
// and the corridor reacts to clicks only.
const LocationHRow kLocationHH1Objects[] = {
    {"_root", "ThinStal", "ThinStalDef", &TLocationH::mStalactitesClick, &TLocationH::mStalactitesTest,
     &TLocationH::mThinStal},
    {"_root", "ThickStal", "ThickStalDef", &TLocationH::mGoToH2, &TLocationH::mThickStalactitesTest,
     &TLocationH::mThickStal},
    {"_root", "Chest", "ChestDef", &TLocationH::mH1ChestClick, &TLocationH::mChestH1Test, nullptr},
    {"_root", "Relief", "ReliefDef", &TLocationH::mH1Observation1, &TLocationH::mRelicsTestFunc, nullptr},
    {"_root", "Corridor", "CorridorDef", &TLocationH::mCheesTrigger, nullptr, &TLocationH::mCorridor},
    {"_root", "Pedestal1", "PedestalDef1", nullptr, &TLocationH::mPedestalTst1, nullptr},
    {"_root", "Pedestal2", "PedestalDef2", nullptr, &TLocationH::mPedestalTst2, nullptr},
    {"_root", "Pedestal3", "PedestalDef3", nullptr, nullptr, nullptr},
    {"_root", "Pedestal4", "PedestalDef4", nullptr, &TLocationH::mPedestalTst4, nullptr},
};

// The chests have separate handlers because a handler receives no index: Chest1 ends in
// OpenChestMinigame(0) and TestH2Chest with 0, Chest3 in the same methods with 2. The stairs have
// no click action and react to items alone.
const LocationHRow kLocationHH2Objects[] = {
    {"_root", "Chest1", "ChestDef1", &TLocationH::mChest1Minigame, &TLocationH::mH2ChestsTest1, nullptr},
    {"_root", "Chest2", "ChestDef2", &TLocationH::mChest2Minigame, &TLocationH::mH2ChestsTest2, nullptr},
    {"_root", "Chest3", "ChestDef3", &TLocationH::mChest3Minigame, &TLocationH::mH2ChestsTest3, nullptr},
    {"_root", "Stairs", "StairsDef", nullptr, &TLocationH::mStairsTest, nullptr},
    {"_root", "Entrance", "EntranceDef", &TLocationH::mGoToH1, nullptr, nullptr},
};

// A click on a key hole counts as a click on the gate, while items used on it go to that hole's
// own test. Both paintings share one handler, so either can reveal the single observation.
const LocationHRow kLocationHH3Objects[] = {
    {"_root", "GateAct", "GateDef", &TLocationH::mGateClick, &TLocationH::mGateTest, &TLocationH::mGate},
    {"_root", "GateKeyAct1", "GateKeyDef", &TLocationH::mGateClick, &TLocationH::mGateKeyTest1, nullptr},
    {"_root", "GateKeyAct2", "GateKeyDef", &TLocationH::mGateClick, &TLocationH::mGateKeyTest2, nullptr},
    {"_root", "GateKeyAct3", "GateKeyDef", &TLocationH::mGateClick, &TLocationH::mGateKeyTest3, nullptr},
    {"_root", "Entrance", "EntranceDef", &TLocationH::mGoToH1, nullptr, nullptr},
    {"_root", "Painting1", "Painting1Def", &TLocationH::mH3Observation2, nullptr, nullptr},
    {"_root", "Painting2", "Painting2Def", &TLocationH::mH3Observation2, nullptr, nullptr},
    {"_root", "H3Trace", "H3TraceDef", &TLocationH::mH3Trace, nullptr, &TLocationH::mH3TraceObject},
};

// The clips the stalactites' waver sits on, in order.
const char* const kLocationHWaverClips[] = {
    "_root.Stalback",  "_root.Stal1",     "_root.Stal2",     "_root.Stal3",
    "_root.Fragment1", "_root.Fragment2", "_root.Fragment3", "_root.Fragment4",
};

// Builds numbered paths: "_root.Stal%d" with 2 gives "_root.Stal2". The format must hold exactly
// one int conversion, and a result longer than 63 characters is cut off.
std::string LocationHIndexed(const char* format, int n)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, n);
    return buffer;
}

// An empty pointer matches no name, so item tests can call this without checking first. It tells
// single items apart, such as "Gems".
bool LocationHIsNamed(const std::shared_ptr<Item>& item, const char* name)
{
    return item && item->GetName() == name;
}

// Compares the type that a group of items shares: "Stone1" and "Stone4" both count as "Stone". An
// empty pointer gives false here too.
bool LocationHIsOfType(const std::shared_ptr<Item>& item, const char* type)
{
    return item && item->msType == type;
}

// The sub-scene's object of that name; empty when there is none.
std::shared_ptr<ActiveObject> LocationHObject(const TakeUseGamesBase::sSubGame& sub, const char* name)
{
    // Empty entries are skipped and the first match wins, so a second object of the same name
    // would not be found.
    for (const std::shared_ptr<ActiveObject>& object : sub.mObjects)
        if (object && object->GetName() == name)
            return object;
    return nullptr;
}

} // namespace

// --- Construction -------------------------------------------------------------------

TLocationH::TLocationH(Lume::LumeAppBase* app) : LocationBase(app)
{
    BuildLocationH();
}

// Without an app of its own the location relies on AppOrGlobal inside BuildLocationH, which is why
// the result is tested there before the font is fetched.
TLocationH::TLocationH() : LocationBase()
{
    BuildLocationH();
}

// Shared by both constructors, so that either way the resource groups, the font and the starting
// sub-scene are in place before SetUp.
void TLocationH::BuildLocationH()
{
    BuildFrame({&mH1, &mH2, &mH3},
               {"RotateGame", "TrapMiniGame", "SlidersGame", "HiddenMatchingElements", "MacroHGame"});
    // The indexes follow the order of the names passed to BuildFrame: mGroups[2] is "SlidersGame".
    // Inserting a name in the middle of that list shifts all the later assignments.
    mRotateGroup = mGroups[0].second;
    mTrapGroup = mGroups[1].second;
    mSlidersGroup = mGroups[2].second;
    mHiddenMatchingGroup = mGroups[3].second;
    mMacroGroup = mGroups[4].second;
    Lume::LumeAppBase* owner = AppOrGlobal();
    if (owner != nullptr && owner->mpResourceManager)
        SetFont(owner->mpResourceManager->GetFont(kFontId));
    mH2.mScene = Scene::Create();
    mH3.mScene = Scene::Create();
    SetCurrentSubGame(&mH1);
}

// The inventory and the held item are let go first, then each sub-scene drops its objects, slots
// and container, and its scene is cleared last.
TLocationH::~TLocationH()
{
    mInventory.reset();
    mHeldItem.reset();
    for (sSubGame* sub : {&mH1, &mH3, &mH2}) {
        sub->mObjects.clear();
        sub->mItemSlots.clear();
        sub->mObjectsContainer.reset();
        if (sub->mScene)
            sub->mScene->Clear();
    }
}

// Starts loading the minigame groups as soon as the location is on screen, ahead of the first
// click that needs one of them.
void TLocationH::AddedToManager(Lume::WidgetManager* manager)
{
    TakeUseGamesBase::AddedToManager(manager);
    ApplyFader();
    OnArrival();
    bool queued = mRotateGroup.QueueLoad();
    // QueueLoad stands on the left of || on purpose. With the operands swapped, a first success
    // would short-circuit the later calls and those groups would never be queued.
    queued = mTrapGroup.QueueLoad() || queued;
    queued = mSlidersGroup.QueueLoad() || queued;
    queued = mHiddenMatchingGroup.QueueLoad() || queued;
    queued = mMacroGroup.QueueLoad() || queued;
    if (queued)
        Lume::StartGroupLoading();
}

// Brings the location back to its state before SetUp: sub-scenes and base first, then the
// counters, then each reference to an object, hint or minigame. A new member that holds one of
// these has to be released here as well.
void TLocationH::Reset()
{
    mH1.Reset();
    mH2.Reset();
    mH3.Reset();
    LocationBase::Reset();
    InitState();
    // The list is told to discard itself before the reference goes, since a new one is created
    // further down.
    if (mGemList)
        mGemList->Discard();
    mGemList.reset();
    for (std::shared_ptr<Item>& gem : mGems)
        gem.reset();
    mThinStalHint.reset();
    for (std::shared_ptr<cHintBase>& hint : mChestHints)
        hint.reset();
    mSmallKey.reset();
    for (std::shared_ptr<ChangeLocationPtr>& arrow : mArrows)
        arrow.reset();
    mExtraArrow1.reset();
    for (std::shared_ptr<ActiveObject>& chest : mChests)
        chest.reset();
    mExtraArrow2.reset();
    mArrowI.reset();
    for (std::shared_ptr<MinigamePointer>& pointer : mChestPointers)
        pointer.reset();
    mCorridorPointer.reset();
    mTrapGame.reset();
    mOrderGame.reset();
    mGate.reset();
    for (std::shared_ptr<ActiveObject>& hole : mKeyHoles)
        hole.reset();
    mThickStal.reset();
    mCorridor.reset();
    mH3TraceObject.reset();
    mThinStal.reset();
    mBat.reset();
    for (std::shared_ptr<TakeUseGamesBase>& game : mChestGames)
        game.reset();
    // The list needs a shared pointer to this location. Without one mGemList stays empty, which is
    // why its later uses test it.
    if (const std::shared_ptr<TakeUseGamesBase> self = GetSharedThis()) {
        mGemList = HiddenObjectsList::Create(self, kGemListName);
        if (mGemList)
            mGemList->mColor = Lume::Color(192, 192, 255, 255);
    }
    SetCurrentSubGame(&mH1);
}

// Sets the starting point of each puzzle counter and flag. SetUp runs it a second time after the
// scenes are loaded, so nothing done before that point should rely on these values surviving.
void TLocationH::InitState()
{
    mbTrapWon = false;
    mbStalactitesDone = false;
    mbH1ChestOpen = false;
    mbGemSearchStarted = false;
    mbGemSearchDone = false;
    mbObservation2Found = false;
    mbTraceFound = false;
    mbDoorsOpen = false;
    mbChestOpen = {};
    mbNewH1 = false;
    mbNewH2 = false;
    mbNewH3 = false;
    mbKeyPlaced = {};
    // 4 means the stalactites are not struck yet, 3 to 1 that the melody game is under way, and 0
    // that the way to H2 is clear.
    miStalactitesLeft = 4;
    // Starts at 1 because the third pedestal already has its figure. Three statues raise it to 4,
    // and TestPedestal opens the doors once it is above 3.
    miStatuesPlaced = 1;
    miChest1Result = 0;
    miChest2Result = 0;
    miChest3Result = 0;
    // 0 waits for the gems, 1 for the keys, and 2 means the gate is unlocked.
    meGateState = 0;
    miKeysLeft = 3;
    miStairsBuilt = 0;
    miSpare = {};
}

// The bat is one shared object, so it is put into the current scene on each frame; that way it
// follows the player from one sub-scene to another. Scenes without the bat's place are left alone.
void TLocationH::Draw(Lume::Graphics* g)
{
    if (mCurrentSubGame != nullptr && mCurrentSubGame->mScene &&
        mCurrentSubGame->mScene->FindObject(kBatPath))
        mCurrentSubGame->mScene->SetObjectContent(kBatPath, mBat);
    LocationBase::Draw(g);
}

// Handles whatever has just become the held item: stones get a common name, and in H3 the item is
// offered to the gem list or moved into the inventory.
void TLocationH::OnItemUsed()
{
    if (LocationHIsOfType(mHeldItem, "Stone")) {
        // Only an item whose delegate stands in its clip goes back into it.
        const std::shared_ptr<ClipBase> clip = mHeldItem->GetClip();
        const bool attached = clip && mHeldItem->GetRenderDelegate() &&
                              std::dynamic_pointer_cast<BaseObject::BaseRenderDelegate>(clip->GetContent()) ==
                                  mHeldItem->GetRenderDelegate();
        mHeldItem->Detach();
        // "Stone2" becomes plain "Stone", the name under which use hints 70 to 100 are registered.
        // The item is off its clip while the name changes.
        mHeldItem->SetName("Stone");
        if (attached)
            mHeldItem->Attach();
    }
    if (mCurrentSubGame != &mH3 || !mHeldItem)
        return;
    // A second reference keeps the item reachable for the scale change even if collecting it
    // empties mHeldItem.
    const std::shared_ptr<Item> held = mHeldItem;
    if (mGemList && mGemList->CollectItem(mHeldItem)) {
        held->mfScale2 = 0.35f;
        return;
    }
    // Reached in H3 by items the list did not accept. Outside a running search they simply stay in
    // hand.
    if (!mbGemSearchStarted || mbGemSearchDone || !mInventory)
        return;
    // The inventory is switched off during the search, so it is turned on just long enough to take
    // the item and then put back as it was.
    const bool wasActive = mInventory->IsActive();
    mInventory->mSetActive(true);
    mHeldItem->PlayPickSound();
    mInventory->PutItem(mHeldItem);
    mInventory->mSetActive(wasActive);
}

// Moves between sub-scenes and keeps the menu in step with the gem search. Asking for the current
// sub-scene or for null does nothing, so callers need not check.
void TLocationH::SwitchSubScene(sSubGame* target)
{
    if (target == nullptr || target == mCurrentSubGame)
        return;
    // Sampled once, before the move, so that leaving and entering H3 are judged by the same
    // answer.
    const bool searching = mbGemSearchStarted && !mbGemSearchDone;
    // Outside H3 the gem list is of no use, so the menu goes back to mode 0 and the inventory is
    // enabled by the action handed to that change.
    if (mCurrentSubGame == &mH3 && searching && mInventory) {
        mInventory->mSetActive(false);
        if (mMenu)
            mMenu->ChangeMode(0, Lume::BindMember(&Inventory::mSetActive, mInventory, true));
    }
    GoToSubGame(target);
    // Each flag is good for one notebook entry and is cleared right away, so later visits add
    // nothing.
    if (mCurrentSubGame == &mH1 && mbNewH1) {
        DiscoverInNotebook("H1");
        mbNewH1 = false;
    } else if (mCurrentSubGame == &mH2 && mbNewH2) {
        DiscoverInNotebook("H2");
        mbNewH2 = false;
        // Only the first two chests can be played from the start. The pointer of the third is
        // enabled by mStairsTest once the stairs are complete.
        for (int chest = 0; chest < 2; ++chest)
            if (mChestPointers[std::size_t(chest)])
                mChestPointers[std::size_t(chest)]->mMinigamePointerEnable(true);
    } else if (mCurrentSubGame == &mH3 && mbNewH3) {
        DiscoverInNotebook("H3");
        mbNewH3 = false;
    }
    // Coming back to a running search brings the list up again. Both it and the inventory are off
    // during the change, and the list is activated by the action passed to ChangeMode.
    if (target == &mH3 && searching) {
        RefreshHeldItem();
        if (mInventory)
            mInventory->mSetActive(false);
        if (mGemList) {
            mGemList->mSetActive(false);
            if (mMenu)
                mMenu->ChangeMode(1, Lume::BindMember(&HiddenObjectsList::mSetActive, mGemList, true));
        }
    }
}

// After a real load the gem list is placed in the H3 scene again; a trial read must leave the
// scene as it is.
void TLocationH::LoadState(Lume::BinaryIArchive& ar)
{
    LocationBase::LoadState(ar);
    if (!IsTrialRead())
        PlaceGemList();
}

// Saving, loading and recording all walk the same Fields template with a different visitor, so the
// order of the fields cannot drift apart between them. A new field belongs in Fields, not here.
void TLocationH::SaveFields(Lume::BinaryOArchive& archive)
{
    Lume::LocationFieldSaver fields(archive);
    Fields(fields);
}

void TLocationH::LoadFields(Lume::BinaryIArchive& archive)
{
    Lume::LocationFieldLoader fields(archive);
    Fields(fields);
    // Never set by this class: whatever a file holds there is dropped.
    mExtraArrow1.reset();
    mExtraArrow2.reset();
}

std::vector<Lume::LocationFieldRecord> TLocationH::RecordFields()
{
    Lume::LocationFieldRecorder fields;
    Fields(fields);
    return fields.Records();
}

// --- Set-up ---------------------------------------------------------------------------

void TLocationH::SetUp()
{
    // Starts from a clean state, so that running the set-up again leaves no objects or hints from
    // the previous run.
    Reset();
    Lume::LumeAppBase* app = AppOrGlobal();
    LoadTexts(kH1TextsFile);
    LoadTexts(kH2TextsFile);
    LoadTexts(kH3TextsFile);
    // Four types with 4 gems apiece match the sixteen kGems records. The type strings must equal
    // those in that table, while the displayed text comes from the localised ids.
    if (mGemList) {
        for (const auto& [text, type] :
             {std::pair{"H3_GEM_AMETYSTS", "Ametyst"}, std::pair{"H3_GEM_EMERALDS", "Emerald"},
              std::pair{"H3_GEM_OPALS", "Opal"}, std::pair{"H3_GEM_RUBINS", "Rubin"}})
            mGemList->AddHiddenType(LocalText(text), type, 4);
        mGemList->SetLayoutFlag(false);
        mGemList->SetColumnSize(1);
        mGemList->mbStrikeFound = true;
        mGemList->mColor = Lume::Color(255, 255, 255, 255);
        if (app != nullptr && app->mpResourceManager)
            HiddenObjectsList::SetStrikeImage(
                app->mpResourceManager->GetImage("IMAGE_GUI_CRUSH_LINE").GetImage());
        mGemList->LayoutColumns();
    }
    // All three scenes show H1's objects container at "_root.Items".
    SetCurrentSubGame(&mH1);
    LoadSubScene(mH1, kH1SceneFile);
    SharedParts laterParts;
    // H2 and H3 are loaded without an items part of their own, because the container of H1 is put
    // in that place just below.
    laterParts.items.clear();
    for (sSubGame* sub : {&mH2, &mH3}) {
        LoadSubScene(*sub, sub == &mH2 ? kH2SceneFile : kH3SceneFile, laterParts);
        sub->mScene->PlaceObject("_root.Items",
                                 std::make_shared<LocationPart>(LocationPart::Kind::Items,
                                                                SubGameIndexOf(&mH1), mH1.mObjectsContainer),
                                 "Items", false);
    }
    PlaceGemList();
    // Must come before the walk through H2 and H3: with the mbNew flags false, the SwitchSubScene
    // calls below make no notebook entries.
    InitState();
    if (mGemList)
        mGemList->SetOnCompleted(Lume::BindMember(&TLocationH::mOnHiddenCompleted, this));

    // Objects, items and pointers are created in the current sub-scene, so each block first
    // switches to its own.
    SetCurrentSubGame(&mH1);
    SetCurrentScene(mH1.mScene.get());
    CreateObjects<TLocationH>(this, kLocationHH1Objects);
    // Needs mCorridor, which the object table has just filled. The pointer starts disabled and is
    // enabled by OpenH1Doors.
    mCorridorPointer = CreateMinigamePointer("M1", mCorridor, false);
    mArrows[0] = CreateChangeLocationPtr("ArrowH2", "Arrow", "SND_COMMON_LOCATION_PTR", mThickStal, false);
    // Shows the figure that already stands on the third pedestal and that miStatuesPlaced counts
    // as its first.
    ShowH1Image("_root.Pedestal3Img", true);
    std::shared_ptr<Item> machete;
    GiveItem(kMachete.Names(), machete);
    if (machete)
        machete->SetUseAnimation(&ItemsUseAnimations::mMacheteAnim);
    // The first of the three gate keys. H2 holds another, and the third appears when the H1 chest
    // is opened.
    if (const std::shared_ptr<Item> key = CreateItemFromDef(kKey.Names())) {
        PlaceItemOnScreen(key, 0.0f, 0.0f, true);
        key->UpdateHitTest(false, false);
    }
    for (const ItemRecord& record : ItemGroup(kStones, 0))
        if (const std::shared_ptr<Item> stone = CreateItemFromDef(record.Names()))
            PlaceItemOnScreen(stone, 0.0f, 0.0f, true);

    SwitchSubScene(&mH2);
    CreateObjects<TLocationH>(this, kLocationHH2Objects);
    // The H2 table names no members for the chests, so they are looked up by name. This has to
    // happen before the pointers below are attached to them.
    for (std::size_t chest = 0; chest < mChests.size(); ++chest)
        mChests[chest] = LocationHObject(mH2, LocationHIndexed("Chest%d", int(chest) + 1).c_str());
    CreateChangeLocationPtr("ArrowH1", "Arrow", "", LocationHObject(mH2, "Entrance"), false);
    for (std::size_t chest = 0; chest < mChests.size(); ++chest)
        mChestPointers[chest] =
            CreateMinigamePointer(LocationHIndexed("M%d", int(chest) + 1).c_str(), mChests[chest], false);
    if (const std::shared_ptr<Item> key = CreateItemFromDef(kKey.Names())) {
        PlaceItemOnScreen(key, 0.0f, 0.0f, true);
        key->UpdateHitTest(false, false);
    }
    for (const ItemRecord& record : ItemGroup(kStones, 1))
        if (const std::shared_ptr<Item> stone = CreateItemFromDef(record.Names()))
            PlaceItemOnScreen(stone, 0.0f, 0.0f, true);
    // H2 is current here, so this call shows nothing and only queues the repeating timer.
    mMakeEyes();

    SwitchSubScene(&mH3);
    CreateObjects<TLocationH>(this, kLocationHH3Objects);
    // Index 0 holds "GateKeyAct1", the same zero-based numbering that TestGateKey and mbKeyPlaced
    // use.
    for (std::size_t hole = 0; hole < mKeyHoles.size(); ++hole)
        mKeyHoles[hole] = LocationHObject(mH3, LocationHIndexed("GateKeyAct%d", int(hole) + 1).c_str());
    CreateChangeLocationPtr("ArrowH1", "Arrow", "", LocationHObject(mH3, "Entrance"), false);
    mArrowI = CreateChangeLocationPtr("ArrowI", "ArrowL", "SND_COMMON_MACRO_PTR", mGate, false);
    if (mGate && mGate->GetButton())
        mGate->GetButton()->SetOverCursor(13);
    // The holes stay off until InsertGateGems enables them, so no key can be used on them before
    // the gems are in.
    for (const std::shared_ptr<ActiveObject>& hole : mKeyHoles)
        if (hole)
            hole->mSetActive(false);
    // The gems lie dimmed and cannot be taken until the search starts.
    for (std::size_t gem = 0; gem < mGems.size(); ++gem) {
        mGems[gem] = CreateItemFromDef(kGems[gem].Names());
        if (!mGems[gem])
            continue;
        // StartGemSearch undoes these settings: it makes the gem takeable, clears the message and
        // raises the alpha from 128 to 255.
        mGems[gem]->mbTakeable = false;
        mGems[gem]->SetMessageText(LocalText("H3_GEM_HINT"));
        mGems[gem]->mColor = Lume::Color(255, 255, 255, 128);
        PlaceItemOnScreen(mGems[gem], 0.0f, 0.0f, true);
    }
    mSmallKey = CreateItemFromDef(kSmallKey.Names());
    if (mSmallKey)
        PlaceItemOnScreen(mSmallKey, 0.0f, 0.0f, true);

    // Armed only now that H2 and H3 are built, so that the player's own first visit makes the
    // entry. For H1 that is the SwitchSubScene call a few lines below.
    mbNewH1 = true;
    mbNewH2 = true;
    mbNewH3 = true;
    ShowMajorHint(true);
    if (mMenu)
        mMenu->ResetHint();
    SwitchSubScene(&mH1);
    AddHintTable();
    LoadCriticalMoments(kCriticalMomentsFile);
    mMakeBat(kFirstBatDelay);
    SelectPlayList();
    SetStatisticsCounts(2, 1);
    // Loading is asked for last, when the objects, hints and gem list that a saved state refers to
    // already exist.
    RequestLoadState();
    RequestSaveState();
}

// Describes the solution as numbered steps, each tied to a sub-scene. The ids are cross-referenced
// in the conditions, so renumbering a step means changing its mentions too. Item names must match
// the records, or for used stones the common name given in OnItemUsed.
void TLocationH::AddHintTable()
{
    const auto required = [](int id) { return MakeRequiredHint(id); };
    const auto notDone = [](int id) { return MakeHintNeg(MakeRequiredHint(id)); };
    // Chains the ids from left to right: {150, 160, 170} becomes (150 and 160) and 170. An empty
    // list would give a null condition.
    const auto allOf = [](std::initializer_list<int> ids) {
        std::shared_ptr<HintCondition> condition;
        for (const int id : ids)
            condition = condition ? MakeAndRequired(condition, id) : MakeRequiredHint(id);
        return condition;
    };
    sSubGame* h1 = &mH1;
    sSubGame* h2 = &mH2;
    sSubGame* h3 = &mH3;

    AddPickHint(10, h1, "Stone1", 1);
    AddPickHint(15, h1, "Stone2", 1);
    AddPickHint(20, h1, "Key", 1);
    AddUseHint(30, h1, "Machete", "ThinStal", 1);
    // With a count of 99999 the hint does not wear out through clicks. OnStalactitesDone ends it
    // by setting the count to 0, which is why it is kept in a member.
    mThinStalHint = AddClickHint(40, h1, "ThinStal", 99999, required(30));
    AddPickHint(50, h2, "Stone3", 1);
    AddPickHint(60, h2, "Stone4", 1);
    // Four equal steps for four stones, since any stone fits any part of the stairs. Chest3
    // depends on all four.
    for (const int id : {70, 80, 90, 100})
        AddUseHint(id, h2, "Stone", "Stairs", 1);
    AddPickHint(110, h2, "Key", 1);
    // Kept so that OnChestOpened can end the right one with a count of 0 when its chest is won.
    mChestHints[0] = AddClickHint(120, h2, "Chest1", 99999);
    mChestHints[1] = AddClickHint(130, h2, "Chest2", 99999);
    mChestHints[2] = AddClickHint(140, h2, "Chest3", 99999, allOf({70, 80, 90, 100}));
    AddUseHint(150, h1, "Statute", "Pedestal1", 1);
    AddUseHint(160, h1, "Statute", "Pedestal2", 1);
    AddUseHint(170, h1, "Statute", "Pedestal4", 1);
    AddClickHint(180, h1, "Corridor", 1, allOf({150, 160, 170}));
    AddClickHint(210, h3, "GateAct", 1);
    // Sixteen gems on fifteen ids: the fifth and sixth share 260.
    for (int gem = 0; gem < kGemCount; ++gem)
        AddPickHint(gem < 5 ? 220 + gem * 10 : 210 + gem * 10, h3, kGems[gem].name, 1, required(210));
    AddPickHint(190, h3, "SmallKey", 1);
    AddUseHint(200, h1, "SmallKey", "Chest", 1);
    AddUseHint(370, h3, "Gems", "GateAct", 1);
    // A key may go into a hole directly or be used on the gate itself. Steps 410 and 380 are the
    // two ways for the first key, and each is withheld once the other is done; 420 pairs with 390
    // and 430 with 400.
    AddUseHint(410, h3, "Key", "GateKeyAct1", 1, notDone(380));
    AddUseHint(420, h3, "Key", "GateKeyAct2", 1, notDone(390));
    AddUseHint(430, h3, "Key", "GateKeyAct3", 1, notDone(400));
    AddUseHint(380, h3, "Key", "GateAct", 1, notDone(410));
    AddUseHint(390, h3, "Key", "GateAct", 1, notDone(420));
    AddUseHint(400, h3, "Key", "GateAct", 1, notDone(430));
    // The last click is suggested after 370, the gems, and one of the two ways for each key: (430
    // or 400) and (420 or 390) and (410 or 380).
    std::shared_ptr<HintCondition> gateOpen = required(370);
    for (const auto& [hole, gate] : {std::pair{430, 400}, std::pair{420, 390}, std::pair{410, 380}})
        gateOpen = MakeAnd(gateOpen, MakeOr(required(hole), required(gate)));
    AddClickHint(440, h3, "GateAct", 99, gateOpen);
    AddLocationHint(h1, "ThickStal", h2);
    AddLocationHint(h1, "Corridor", h3);
    AddLocationHint(h2, "Entrance", nullptr);
    AddLocationHint(h3, "Entrance", nullptr);
}

// --- Small helpers ------------------------------------------------------------------------

std::wstring TLocationH::SceneText(const sSubGame& sub, const char* name)
{
    // A missing scene gives an empty text, and so does a name the scene does not define, through
    // the default passed on.
    return sub.mScene ? sub.mScene->GetWString(name, std::wstring()) : std::wstring();
}

std::wstring TLocationH::LocalText(const char* id) const
{
    Lume::LumeAppBase* app = AppOrGlobal();
    return app != nullptr ? app->GetString(id) : std::wstring();
}

void TLocationH::ShowH1Image(const std::string& path, bool visible)
{
    SetVisibleIn(path, mH1.mScene.get(), visible);
}

// FadeIn returns how long the fade takes, and that same time delays the push, so the new screen
// appears when the fade has ended.
void TLocationH::PushAfterFade(const std::shared_ptr<GamesBase>& screen)
{
    const float t = FadeIn();
    PushScreenAfter(screen, t);
}

// Does nothing when the scene, the list or the "_root.List" place is missing. Both SetUp and
// LoadState rely on it.
void TLocationH::PlaceGemList()
{
    // Through a placeholder, as the other shared parts: a saved scene names
    // the part, while the list's own record is one of the fields.
    if (mH3.mScene && mGemList && mH3.mScene->FindObject("_root.List"))
        mH3.mScene->PlaceObject(
            "_root.List",
            std::make_shared<LocationPart>(LocationPart::Kind::List, SubGameIndexOf(&mH3), mGemList), "List",
            true);
}

// --- The stalactites and the melody ---------------------------------------------------------

eUseResult TLocationH::mStalactitesTest(ActiveObject& object, std::shared_ptr<Item>& item)
{
    // Only the machete works, and only while all four are counted as left, so the blow is accepted
    // once.
    if (!LocationHIsNamed(item, "Machete") || miStalactitesLeft != 4)
        return eUseNotTaken;
    PlaySound(kMacheteSound, 0, 1.0, false, 0.0f, false);
    // Dropping to 3 at once marks the blow as done and opens the range in which mStalactitesClick
    // may start the melody game again.
    miStalactitesLeft = 3;
    if (mCurrentSubGame != nullptr)
        ShowMessage(SceneText(*mCurrentSubGame, "StalHit"), kMessageFade);
    object.SetMessageText(std::wstring());
    object.mOnUse = nullptr;
    // Clicks are shut out while the fragments fall. mLaunchOrderMinigame switches the object back
    // on when it first creates the game.
    if (mThinStal)
        mThinStal->mSetActive(false);

    Scene* scene = mH1.mScene.get();
    auto waver = std::make_shared<TWaver>();
    float waterLevel = kWaterLevelDefault;
    if (scene != nullptr) {
        scene->GetVarFloat("StalWaveXSpeed", waver->mfSpeedX, 1.0f);
        scene->GetVarFloat("StalWaveXScale", waver->mfAmplitudeX, 1.0f);
        scene->GetVarFloat("WaterLevel", waterLevel, kWaterLevelDefault);
    }
    // All the clips get the same waver object and so sway alike. The queued second call passes an
    // empty one, which ends the shaking after kShakeSeconds.
    mSetStalWaver(waver);
    AddCommand(Lume::BindMember(&TLocationH::mSetStalWaver, this, std::shared_ptr<TWaver>()), 0.0f,
               kShakeSeconds);

    for (int n = 1; scene != nullptr && n <= 4; ++n) {
        const std::string path = LocationHIndexed("_root.Fragment%d", n);
        const std::shared_ptr<ClipBase> fragment = scene->FindObject(path);
        if (!fragment)
            continue;
        // Small random steps keep the fragments from falling in unison: the start is 0.2, 0.35 or
        // 0.5 seconds and the speed 200, 210, 220 or 230.
        const float start = 0.2f + 0.15f * float(Lume::RuntimeRand() % 3);
        const float speed = 200.0f + 10.0f * float(Lume::RuntimeRand() % 4);
        // Time of the splash is the start plus the distance to the water divided by the speed. A
        // fragment 420 units away, starting at 0.35 with speed 210, splashes at 2.35 seconds;
        // sparkle and sound both use this value.
        const float splash = start + std::fabs(fragment->GetWorldPosition().y - waterLevel) / speed;
        AddCommand(Lume::BindMember(&GamesBase::mSpawnParticlesAtObject, static_cast<GamesBase*>(this),
                                    std::string(kWaterSparkle), path),
                   0.0f, splash);
        PlaySoundDelayed(splash, kCounterSound, 0, 1.0);
        MoveTransform(scene->FindTransform(path), 0.0f, speed, kFragmentFallSeconds, start, false);
        // Takes the sway off each fragment at the moment its own fall begins, which can be earlier
        // than the end of the shaking.
        AddCommand(Lume::BindMember(&TLocationH::mH1FragmentFalls, this, path), 0.0f, start);
    }

    Lume::LumeVector2 highlight;
    if (GetCurrentScene() != nullptr)
        if (const std::shared_ptr<ClipBase> place = GetCurrentScene()->FindObject("_root.HighlightPos"))
            highlight = place->GetWorldPosition();
    HighlightPoint(highlight.x, highlight.y, kHighlightSeconds, kHighlightDarkness, kHighlightSpot,
                   kHighlightFadeIn);
    AddCommand(Lume::BindMember(&TLocationH::mLaunchOrderMinigame, this), 0.0f, kMelodyOpenDelay);
    return eUseUsed;
}

// Passing an empty pointer removes the modifier. Clips that the scene lacks are skipped.
void TLocationH::mSetStalWaver(std::shared_ptr<TWaver> waver)
{
    if (!mH1.mScene)
        return;
    for (const char* path : kLocationHWaverClips)
        if (const std::shared_ptr<ClipBase> clip = mH1.mScene->FindObject(path))
            clip->SetModifier(waver);
}

// Lets the player return to an unfinished melody. At 4 nothing has been struck yet, and at 0 the
// melody is solved.
void TLocationH::mStalactitesClick(ActiveObject&)
{
    if (miStalactitesLeft >= 1 && miStalactitesLeft <= 3)
        mLaunchOrderMinigame();
}

void TLocationH::mFadeInMasks()
{
    SceneControlHelper::FadeIn("_root.Masks", mH3.mScene.get(), 0.0f, false);
}

// Entered by the delayed call after the machete blow and by later clicks on the stalactites.
void TLocationH::mLaunchOrderMinigame()
{
    ReturnHeldItem();
    // The game is created once and kept, so leaving and coming back resumes the same object.
    // Holding itself weakly is set up by hand because make_shared alone does not fill mWeakSelf.
    if (!mOrderGame) {
        if (mThinStal)
            mThinStal->mSetActive(true);
        mOrderGame = std::make_shared<TH1OrderGame>(GetApp());
        mOrderGame->mWeakSelf = mOrderGame;
        mOrderGame->SetFinishCallback(Lume::BindMember(&TLocationH::mStalProgressFun, this));
    }
    PushAfterFade(mOrderGame);
    StopSound(kGateSound, false);
}

// Called by the melody game for each stage: the stalactite with the stage's number disappears and
// the count falls. From 3, three reports reach 0 and clear the way; the state is saved after every
// one.
void TLocationH::mStalProgressFun(int stagesOpen)
{
    ShowH1Image(LocationHIndexed("_root.Stal%d", stagesOpen), false);
    --miStalactitesLeft;
    if (miStalactitesLeft < 1)
        OnStalactitesDone();
    SaveLocationState();
}

// Turns the thick stalactites from an obstacle into a passage: their message goes, a tooltip and
// the arrow to H2 appear, and the melody hint ends.
void TLocationH::OnStalactitesDone()
{
    miStalactitesLeft = 0;
    mbStalactitesDone = true;
    if (mThickStal) {
        mThickStal->SetMessageText(std::wstring());
        mThickStal->SetTooltipText(LocalText("H1_GO_TO_H2"));
    }
    if (mThinStalHint)
        mThinStalHint->SetCount(0);
    if (mArrows[0])
        mArrows[0]->SetEnabled(true);
    if (mThinStal)
        mThinStal->SetMessageText(SceneText(mH1, "PlayStalsHint2"));
}

// The object can be clicked from the beginning, so the counter is what keeps H2 closed until the
// melody is solved.
void TLocationH::mGoToH2(ActiveObject&)
{
    if (miStalactitesLeft == 0)
        SwitchSubScene(&mH2);
}

eUseResult TLocationH::mThickStalactitesTest(ActiveObject&, std::shared_ptr<Item>& item)
{
    if (WarnIfItemIs(item, "Machete", "ThickStalWarning1", false) ||
        WarnIfItemIs(item, "Stone", "ThickStalWarning2", true))
        return eUseWarning;
    return eUseNotTaken;
}

// --- The relief and the H1 chest -------------------------------------------------------------

eUseResult TLocationH::mRelicsTestFunc(ActiveObject&, std::shared_ptr<Item>&)
{
    return eUseNotTaken;
}

eUseResult TLocationH::mReliefTest(ActiveObject&, std::shared_ptr<Item>& item)
{
    if (WarnIfItemIs(item, "Machete", "ReliefWarning1", false) ||
        WarnIfItemIs(item, "Stone", "ReliefWarning1", true))
        return eUseWarning;
    return eUseNotTaken;
}

// The click handler is removed first, so the observation is revealed once. The object's own
// position decides where it is shown.
void TLocationH::mH1Observation1(ActiveObject& object)
{
    object.mOnClick = nullptr;
    const Lume::LumeVector2 at = object.GetPosition();
    RevealObservable(at.x, at.y, "H1", "H_Observation1", LocalText("H_NOTE_OBS_1"),
                     mCurrentSubGame != nullptr ? SceneText(*mCurrentSubGame, "Observation1")
                                                : std::wstring(),
                     kMessageFade);
}

void TLocationH::mH1ChestClick(ActiveObject&)
{
    if (!mbH1ChestOpen)
        PlaySound(kChestTrySound, 0, 1.0, false, 0.0f, false);
}

// The small key opens the chest and is consumed; other known items only get a warning. The test
// stays attached afterwards, so the machete and a gate key choose between two texts depending on
// mbH1ChestOpen.
eUseResult TLocationH::mChestH1Test(ActiveObject& object, std::shared_ptr<Item>& item)
{
    if (LocationHIsNamed(item, "Machete")) {
        ShowMessage(SceneText(mH1, mbH1ChestOpen ? "ChestOpeWarning" : "ChestCloWarning"), kMessageFade);
        return eUseWarning;
    }
    if (LocationHIsNamed(item, "SmallKey")) {
        object.SetMessageText(SceneText(mH2, "EmptyChest"));
        mbH1ChestOpen = true;
        ShowH1Image("_root.ChestOpened", true);
        // The item is a reference to the caller's pointer, so clearing it takes the key out of the
        // player's hand. mSmallKey is dropped too, so that the gem search code no longer finds it.
        item.reset();
        mSmallKey.reset();
        const Lume::LumeVector2 at = object.GetPosition();
        CreateAndPlaceItem(kKey.Names(), int(at.x), int(at.y), false);
        PlaySound(kChestOpenSound, 0, 1.0, false, 0.0f, false);
        return eUseUsed;
    }
    if (LocationHIsNamed(item, "Key")) {
        PlaySound(kWrongKeySound, 0, 1.0, false, 0.0f, false);
        ShowMessage(SceneText(mH1, mbH1ChestOpen ? "WrongKey2" : "WrongKey"), kMessageFade);
        return eUseWarning;
    }
    return eUseNotTaken;
}

// --- The pedestals and the doors --------------------------------------------------------------

eUseResult TLocationH::mPedestalTst1(ActiveObject& object, std::shared_ptr<Item>& item)
{
    return TestPedestal(object, item, 1);
}

eUseResult TLocationH::mPedestalTst2(ActiveObject& object, std::shared_ptr<Item>& item)
{
    return TestPedestal(object, item, 2);
}

eUseResult TLocationH::mPedestalTst3(ActiveObject& object, std::shared_ptr<Item>& item)
{
    return TestPedestal(object, item, 3);
}

eUseResult TLocationH::mPedestalTst4(ActiveObject& object, std::shared_ptr<Item>& item)
{
    return TestPedestal(object, item, 4);
}

// Common test behind the four pedestal handlers; the number only selects the image path, so 2
// shows "_root.Pedestal2Img". Any statue fits any pedestal, as the type is compared and not the
// name.
eUseResult TLocationH::TestPedestal(ActiveObject& object, std::shared_ptr<Item>& item, int pedestal)
{
    if (LocationHIsOfType(item, "Statute")) {
        // A filled pedestal takes nothing more, so each one raises the count at most once.
        object.mOnUse = nullptr;
        ShowH1Image(LocationHIndexed("_root.Pedestal%dImg", pedestal), true);
        // From the initial 1, the statues bring this to 2, 3 and 4, and the last of them opens the
        // doors.
        ++miStatuesPlaced;
        if (miStatuesPlaced > 3)
            OpenH1Doors();
        item.reset();
        PlaySound(kFigureSound, 0, 1.0, false, 0.0f, false);
        object.SetMessageText(SceneText(mH1, "PedestalOk"));
        return eUseUsed;
    }
    if (LocationHIsOfType(item, "Stone")) {
        ShowMessage(SceneText(mH1, "PedestalWarning1"), kMessageFade);
        return eUseWarning;
    }
    if (LocationHIsOfType(item, "Machete")) {
        ShowMessage(SceneText(mH1, "PedestalWarning2"), kMessageFade);
        return eUseWarning;
    }
    return eUseNotTaken;
}

void TLocationH::OpenH1Doors()
{
    // The opening runs once. mCheesTrigger reads the same flag to decide whether the corridor can
    // be entered.
    if (mbDoorsOpen)
        return;
    SetMajorHintScene(mCriticalMoments);
    if (mH1.mScene && mH1.mScene->FindObject("_root.Doors")) {
        MoveTransform(mH1.mScene->FindTransform("_root.Doors"), 0.0f, kDoorsSpeed, kDoorsSeconds, 0.0f,
                      false);
        PlaySound(kGateSound, 0, 1.0, true, kDoorsSeconds, false);
    }
    if (mCorridorPointer)
        mCorridorPointer->mMinigamePointerEnable(true);
    mbDoorsOpen = true;
}

// --- The corridor --------------------------------------------------------------------------------

void TLocationH::mCheesTrigger(ActiveObject& object)
{
    // Three stages share this click: closed doors ignore it, open doors lead to the trap game, and
    // after the win it goes straight to H3.
    if (!mbDoorsOpen)
        return;
    if (mbTrapWon) {
        SwitchSubScene(&mH3);
        return;
    }
    StopSound(kGateSound, false);
    StopTrackedSounds(true);
    // An unfinished trap game is kept and shown again. mCheesWin releases it, since mbTrapWon then
    // bypasses this branch.
    if (!mTrapGame) {
        mTrapGame = std::make_shared<TrapMiniGame>(GetApp(), kTrapLevel);
        mTrapGame->mWeakSelf = mTrapGame;
        mTrapGame->mOnWon = Lume::BindMember(&TLocationH::mCheesWin, this);
        mTrapGame->mOnExit = Lume::BindMember(&TLocationH::mHReturnFromMinigame, this);
    }
    PushAfterFade(mTrapGame);
    object.SetMessageText(std::wstring());
}

// Makes the corridor a plain passage. The early return keeps a repeated report from creating a
// second arrow.
void TLocationH::mCheesWin()
{
    if (mbTrapWon)
        return;
    if (mCorridor)
        mCorridor->SetMessageText(std::wstring());
    mbTrapWon = true;
    ShowMessage(SceneText(mH1, "CheesWin"), kMessageFade);
    if (mCorridorPointer)
        mCorridorPointer->mMinigamePointerEnable(false);
    // Created here and not in SetUp, unlike the arrow to H2, which SetUp creates disabled.
    mArrows[1] = CreateChangeLocationPtr("ArrowH3", "Arrow", "SND_COMMON_LOCATION_PTR", mCorridor, false);
    if (mArrows[1])
        mArrows[1]->SetEnabled(true);
    mTrapGame.reset();
}

// Restores the menu and inventory after a minigame screen closes; the trap game and all three
// chest games use it.
void TLocationH::mHReturnFromMinigame()
{
    if (mInventory)
        mInventory->mSetActive(false);
    if (!mMenu)
        return;
    // The menu is put into mode 2 directly and then changed to mode 0, and the inventory becomes
    // active through the action given to that change. Without an inventory the change carries no
    // action.
    mMenu->SetMode(2);
    if (mInventory)
        mMenu->ChangeMode(0, Lume::BindMember(&Inventory::mSetActive, mInventory, true));
    else
        mMenu->ChangeMode(0, {});
}

// --- The bat --------------------------------------------------------------------------------------

void TLocationH::mMakeBat(float delay)
{
    // A positive delay only postpones the flight; SetUp uses this for the first one. Otherwise the
    // bat flies now, and the call queued below passes 0, so every later round flies too.
    if (!(delay > 0.0f)) {
        float flight = 0.0f;
        AnimateBatFlight(*this, kBatSound, &flight, mBat);
        // The pause begins after the flight itself: a flight of 4 seconds gives at least 14
        // seconds, plus the random part, before the next.
        delay = flight + 10.0f + Lume::RandomFloat(10.0f);
    }
    GetCommandManager().AddCall(Lume::BindMember(&TLocationH::mMakeBat, this, 0.0f), 0.0f, delay);
}

// --- H2, H3 and the ending ------------------------------------------------------------------------

void TLocationH::mH3Trace(ActiveObject& object)
{
    RevealH3Trace(object, false);
}

// Each painting loses its click handler when used, but the flag lets only the first one reveal the
// observation.
void TLocationH::mH3Observation2(ActiveObject& object)
{
    object.mOnClick = nullptr;
    if (mbObservation2Found)
        return;
    const Lume::LumeVector2 at = object.GetPosition();
    RevealObservable(at.x, at.y, "H3", "H_Observation2", LocalText("H_NOTE_OBS_2"),
                     mCurrentSubGame != nullptr ? SceneText(*mCurrentSubGame, "Observation2")
                                                : std::wstring(),
                     kMessageFade);
    mbObservation2Found = true;
}

void TLocationH::mGoToH1(ActiveObject&)
{
    SwitchSubScene(&mH1);
}

// Has no effect; the player reaches H3 through mCheesTrigger, which checks the doors and the trap.
void TLocationH::mGoToH3(ActiveObject&) {}

// The first click starts the gem search. Later clicks matter only when no key is missing, and then
// lead to the ending.
void TLocationH::mGateClick(ActiveObject&)
{
    if (!mbGemSearchStarted)
        StartGemSearch();
    // Stays at 3 until keys are placed, so this also stops the click that has just started the
    // search.
    if (miKeysLeft >= 1)
        return;
    // Without a trace object there is no message to wait for.
    if (mbTraceFound || !mH3TraceObject) {
        mFinalAction();
        return;
    }
    RevealH3Trace(*mH3TraceObject, true);
    // The ending follows once the trace's message is closed.
    mOnMessageClosed = Lume::BindMember(&TLocationH::mFinalAction, this);
}

// Wakes the gems that SetUp left dimmed and hands the lower menu from the inventory to the gem
// list.
void TLocationH::StartGemSearch()
{
    for (std::shared_ptr<Item>& gem : mGems) {
        if (!gem)
            continue;
        gem->mbTakeable = true;
        gem->SetMessageText(std::wstring());
        gem->mColor = Lume::Color(255, 255, 255, 255);
        // Only the reference kept here is dropped; after this the gems are handled as ordinary
        // scene items and by the list.
        gem.reset();
    }
    RefreshHeldItem();
    mbGemSearchStarted = true;
    // A small key still lying in the scene is locked so that it cannot be picked up in the middle
    // of the search. mOnHiddenCompleted releases it.
    if (mSmallKey && mSmallKey->GetState() == Item::kStateInScene)
        mSmallKey->mbTakeable = false;
    if (mGate && mGate->GetButton())
        mGate->GetButton()->SetOverCursor(0);
    if (mGemList) {
        mGemList->Start();
        mGemList->mSetActive(false);
    }
    if (mInventory)
        mInventory->mSetActive(false);
    // The list was switched off above and becomes active through the action passed along with the
    // mode change.
    if (mMenu && mGemList)
        mMenu->ChangeMode(1, Lume::BindMember(&HiddenObjectsList::mSetActive, mGemList, true));
}

void TLocationH::mChest1Minigame(ActiveObject&)
{
    OpenChestMinigame(0);
}

void TLocationH::mChest2Minigame(ActiveObject&)
{
    OpenChestMinigame(1);
}

// The third chest stands behind the stairs, so it stays closed until all four stones are in place.
void TLocationH::mChest3Minigame(ActiveObject&)
{
    if (miStairsBuilt == 4)
        OpenChestMinigame(2);
}

// What the gate accepts follows meGateState: gems in state 0, keys in state 1. The collected gems
// are matched by name, the other items by type.
eUseResult TLocationH::mGateTest(ActiveObject& object, std::shared_ptr<Item>& item)
{
    if (LocationHIsNamed(item, "Gems") && meGateState == 0) {
        item.reset();
        object.SetMessageText(SceneText(mH3, "NeedKeys"));
        InsertGateGems();
        PlaySound(kJewelSound, 0, 1.0, false, 0.0f, false);
        return eUseUsed;
    }
    if (LocationHIsOfType(item, "SmallKey")) {
        ShowMessage(SceneText(mH3, "H3DefaultWarning"), kMessageFade);
        return eUseWarning;
    }
    // Before the gems are in, a key gets a message. In state 1, with the first hole filled, it
    // goes into the second and is handled exactly as if used there; with no free hole the result
    // is a warning without text.
    if (LocationHIsOfType(item, "Key")) {
        if (meGateState == 0) {
            ShowMessage(SceneText(mH3, "UselessKey"), kMessageFade);
        } else if (meGateState == 1) {
            // The key goes into the first free hole, as if used on it.
            for (std::size_t hole = 0; hole < mKeyHoles.size(); ++hole)
                if (!mbKeyPlaced[hole] && mKeyHoles[hole])
                    return TestGateKey(*mKeyHoles[hole], item, int(hole));
        }
        return eUseWarning;
    }
    if (LocationHIsOfType(item, "Machete") && meGateState != 2) {
        ShowMessage(SceneText(mH3, "GateWarning1"), kMessageFade);
        return eUseWarning;
    }
    return eUseNotTaken;
}

// Each stone shows the next part, so the first gives "_root.Stairs1" and the fourth
// "_root.Stairs4". Further items are refused once the count is 4.
eUseResult TLocationH::mStairsTest(ActiveObject& object, std::shared_ptr<Item>& item)
{
    if (miStairsBuilt >= 4 || !LocationHIsOfType(item, "Stone"))
        return eUseNotTaken;
    ++miStairsBuilt;
    SetVisibleIn(LocationHIndexed("_root.Stairs%d", miStairsBuilt), mH2.mScene.get(), true);
    item.reset();
    PlaySound(kStairsSound, 0, 1.0, false, 0.0f, false);
    // The last part makes the third chest playable: its pointer appears and the message that
    // TestH2Chest shows for an unreachable chest is cleared.
    if (miStairsBuilt == 4) {
        object.SetMessageText(std::wstring());
        ShowMessage(SceneText(mH2, "StairsFinished"), kMessageFade);
        if (mChestPointers[2])
            mChestPointers[2]->mMinigamePointerEnable(true);
        if (mChests[2])
            mChests[2]->SetMessageText(std::wstring());
    }
    return eUseUsed;
}

eUseResult TLocationH::mGateKeyTest1(ActiveObject& object, std::shared_ptr<Item>& item)
{
    return TestGateKey(object, item, 0);
}

eUseResult TLocationH::mGateKeyTest2(ActiveObject& object, std::shared_ptr<Item>& item)
{
    return TestGateKey(object, item, 1);
}

eUseResult TLocationH::mGateKeyTest3(ActiveObject& object, std::shared_ptr<Item>& item)
{
    return TestGateKey(object, item, 2);
}

eUseResult TLocationH::mH2ChestsTest1(ActiveObject& object, std::shared_ptr<Item>& item)
{
    return TestH2Chest(object, item, 0);
}

eUseResult TLocationH::mH2ChestsTest2(ActiveObject& object, std::shared_ptr<Item>& item)
{
    return TestH2Chest(object, item, 1);
}

eUseResult TLocationH::mH2ChestsTest3(ActiveObject& object, std::shared_ptr<Item>& item)
{
    return TestH2Chest(object, item, 2);
}

// The result is stored on every report, but the chest opens only on a win.
void TLocationH::mChestCallback3(int result, bool won)
{
    miChest3Result = result;
    if (won)
        OnChestOpened(2);
}

// This callback has no win argument: being called is itself taken as success.
void TLocationH::mChestCallback2()
{
    miChest2Result = -1;
    OnChestOpened(1);
}

void TLocationH::mChestCallback1(bool won)
{
    miChest1Result = -1;
    if (won)
        OnChestOpened(0);
}

// Marking the search as done comes first, because SwitchSubScene reads the flag and would
// otherwise bring the list back during the calls that follow.
void TLocationH::mOnHiddenCompleted()
{
    mbGemSearchDone = true;
    ShowMessage(SceneText(mH3, "AllGems"), kMessageFade);
    // The collected gems appear once the menu has changed back to mode 0. Without a menu there is
    // nothing to wait for and they are created at once.
    if (mMenu)
        mMenu->ChangeMode(0, Lume::BindMember(&TLocationH::mSpawnItemsAfterHO, this));
    else
        mSpawnItemsAfterHO();
    if (mSmallKey)
        mSmallKey->mbTakeable = true;
}

void TLocationH::mSpawnItemsAfterHO()
{
    if (mInventory)
        mInventory->mSetActive(true);
    // The player may have left H3 by the time the menu is ready, so H3 is made current for the
    // placement and the earlier sub-scene is restored. If H3 was already current, both switches do
    // nothing.
    sSubGame* const previous = mCurrentSubGame;
    SwitchSubScene(&mH3);
    CreateAndPlaceItem(kAllGems.Names(), kAllGemsX, kAllGemsY, true);
    SwitchSubScene(previous);
}

// Queues itself again after 3 to 7 seconds, whichever sub-scene is shown, but draws eyes only in
// H3. The chain ends for good when ShowEyes reports that the images are missing.
void TLocationH::mMakeEyes()
{
    if (mCurrentSubGame == &mH3 && !ShowEyes())
        return;
    AddCommand(Lume::BindMember(&TLocationH::mMakeEyes, this), 0.0f, float(Lume::RuntimeRand() % 5 + 3));
}

// Shows one pair of eyes at a random place. False means only that an image could not be loaded; a
// scene without places still gives true, so that the timer goes on.
bool TLocationH::ShowEyes()
{
    Lume::LumeAppBase* app = AppOrGlobal();
    Lume::Image* eyes = nullptr;
    Lume::Image* glow = nullptr;
    if (app != nullptr && app->mpResourceManager) {
        eyes = app->mpResourceManager->GetImage(kEyesImage).GetImage();
        glow = app->mpResourceManager->GetImage(kEyesGlowImage).GetImage();
    }
    if (eyes == nullptr || glow == nullptr) {
        Lume::LogFormat("Nie mogę załadować obrazków dla pEyes");
        return false;
    }
    Scene* scene = GetCurrentScene();
    const auto eyesClip = [scene](int n) {
        return std::dynamic_pointer_cast<Clip>(
            scene != nullptr ? scene->FindObject(LocationHIndexed("_root.Eyes%d", n)) : nullptr);
    };
    // A scene without any of the three places shows no eyes; otherwise the
    // draw is repeated until it names one that is there.
    if (!eyesClip(1) && !eyesClip(2) && !eyesClip(3))
        return true;
    std::shared_ptr<Clip> clip;
    // The check above guarantees at least one usable place, so this loop comes to an end. Numbers
    // without a clip are simply drawn again.
    while (!clip)
        clip = eyesClip(Lume::RuntimeRand() % 3 + 1);
    // Removes the previous pair from this place, as otherwise each visit would add another image
    // and fader on top.
    clip->RemoveAllChildren();
    auto image = std::make_shared<Lume::TImageExRenderable>(eyes);
    image->Play();
    image->RestartAnim();
    auto fader = std::make_shared<Lume::TFaderInf>(glow);
    fader->SetEnabled(false);
    fader->SetRising(true);
    fader->SetLoop(false);
    fader->SetRepeatCount(1);
    fader->SetRiseTime(kEyesGlowSeconds);
    fader->SetFallTime(kEyesGlowSeconds);
    AddCommand(Lume::BindMember(&Lume::TFaderInf::mRestart, fader), 0.0f, kEyesGlowDelay);
    // Closing the eyes reuses the opening animation: it is set to run backwards and restarted at
    // the same delay. The two commands belong together.
    AddCommand(Lume::BindMember(&Lume::TImageExRenderable::mSetReversed, image, true), 0.0f, kEyesCloseDelay);
    AddCommand(Lume::BindMember(&Lume::TImageExRenderable::mRestartAnim, image), 0.0f, kEyesCloseDelay);
    clip->AddChild(std::shared_ptr<Lume::TRenderable>(image), "Img");
    clip->AddChild(std::shared_ptr<Lume::TRenderable>(fader), "Fader");
    return true;
}

// Runs after a delay from OnChestOpened, with coordinates recorded when the chest was won.
void TLocationH::mH2SpawnFigure(float x, float y)
{
    PlaySound(kStatueSound, 0, 1.0, false, 0.0f, false);
    ShowMessage(SceneText(mH2, "GotStatute"), kMessageFade);
    // The inventory is enabled only while the statue is created, then returns to its earlier
    // state.
    const bool wasActive = mInventory && mInventory->IsActive();
    if (mInventory)
        mInventory->mSetActive(true);
    CreateAndPlaceItem(kStatue.Names(), int(x), int(y), true);
    if (mInventory)
        mInventory->mSetActive(wasActive);
}

// Can be reached from a gate click and from the closing of the trace message; the latch lets just
// one of them start the departure.
void TLocationH::mFinalAction()
{
    if (!TakeDepartureLatch("the ending"))
        return;
    StopTrackedSounds(false);
    PlaySound(kNextLocationSound, 0, 1.0, false, 0.0f, false);
    // An empty command lasting as long as the fade carries the next step as its finish callback,
    // so the cutscene starts after the screen has faded.
    const float t = FadeIn();
    if (const std::shared_ptr<TCommand> command = QueueDelayedCall({}, t))
        command->AddFinishCallback(Lume::BindMember(&TLocationH::mShowCutsceneOnEnd, this));
}

void TLocationH::mShowCutsceneOnEnd()
{
    AddMultiPartNote(kEndNote, "H1");
    try {
        mCutscene = std::make_shared<Cutscene>(GetApp(), kEndCutsceneFile);
    } catch (const std::exception& error) {
        // Without the cutscene the way on stays open.
        Lume::LogFormat("TLocationH: the cutscene cannot be shown - %s", error.what());
        mCutscene.reset();
        // mCutscene is empty at this point, so the next location is entered with a null cutscene.
        mGoNextScene();
        return;
    }
    mCutscene->mWeakSelf = mCutscene;
    mCutscene->SetUseFade(true);
    mCutscene->SetOnFinished(Lume::BindMember(&TLocationH::mGoNextScene, this));
    if (Lume::LumeAppBase* app = AppOrGlobal())
        app->PushScreen(mCutscene, false);
}

void TLocationH::mGoNextScene()
{
    GoToNextLocationAfterCutscene(kNextLocationClass, mCutscene.get(), true);
}

// Items do not open these chests; winning their minigames does. This test only gives feedback and
// ignores a chest that is already open.
eUseResult TLocationH::TestH2Chest(ActiveObject&, std::shared_ptr<Item>& item, int chest)
{
    if (chest < 0 || chest >= int(mChests.size()) || mbChestOpen[std::size_t(chest)])
        return eUseNotTaken;
    if (LocationHIsNamed(item, "Machete")) {
        ShowMessage(SceneText(mH2, "ChestsWarning1"), kMessageFade);
        return eUseWarning;
    }
    if (LocationHIsNamed(item, "Key")) {
        // While the stairs are unfinished the third chest answers with its own message instead of
        // the sound of a wrong key.
        if (chest == 2 && miStairsBuilt != 4) {
            if (mChests[2])
                ShowMessage(mChests[2]->GetMessageText(), kMessageFade);
        } else {
            PlaySound(kWrongKeySound, 0, 1.0, false, 0.0f, false);
        }
        return eUseWarning;
    }
    return eUseNotTaken;
}

// Index 0 is the matching game, 1 the sliders and 2 the rotating game. An opened chest or an index
// out of range is ignored.
void TLocationH::OpenChestMinigame(int chest)
{
    if (chest < 0 || chest >= int(mChestGames.size()) || mbChestOpen[std::size_t(chest)])
        return;
    std::shared_ptr<TakeUseGamesBase>& game = mChestGames[std::size_t(chest)];
    // The reference points into mChestGames, so the assignments below store the game there, and an
    // unfinished one is shown again on the next click.
    if (!game) {
        if (chest == 2) {
            auto rotate = std::make_shared<TRotateGame>(GetApp(), kRotateSceneFile);
            rotate->mOnStage = Lume::BindMember(&TLocationH::mChestCallback3, this);
            game = rotate;
        } else if (chest == 1) {
            auto sliders = std::make_shared<SlidersMinigame>(GetApp(), kSlidersInstance);
            sliders->SetFinishCallback(Lume::BindMember(&TLocationH::mChestCallback2, this));
            game = sliders;
        } else {
            auto matching = std::make_shared<HiddenMatchingElements>(GetApp());
            // The game reports 1 for a win.
            matching->SetFinishCallback([this](int result) { mChestCallback1(result == 1); });
            game = matching;
        }
        game->mWeakSelf = game;
        // Closing the game restores the menu whether or not it was won; the win travels separately
        // through the callbacks set above.
        game->SetOnRemoved(Lume::BindMember(&TLocationH::mHReturnFromMinigame, this));
    }
    PushAfterFade(game);
    StopSound(kGateSound, false);
}

// Common ending of the three chest games. The open flag makes a second report for the same chest
// return early, so each chest yields one statue.
void TLocationH::OnChestOpened(int chest)
{
    if (chest < 0 || chest >= int(mChests.size()) || mbChestOpen[std::size_t(chest)])
        return;
    const std::size_t i = std::size_t(chest);
    mbChestOpen[i] = true;
    if (mChestHints[i])
        mChestHints[i]->SetCount(0);
    if (mChestPointers[i])
        mChestPointers[i]->mMinigamePointerEnable(false);
    if (mChests[i]) {
        mChests[i]->mOnClick = nullptr;
        mChests[i]->SetMessageText(SceneText(mH2, "EmptyChest"));
    }
    // Scene names count from 1, so index 0 uses "_root.Chest1" and "_root.Chest1Img". The statue
    // appears at the chest's position after kStatueDelay, and stays at the origin if no position
    // is found.
    Lume::LumeVector2 at{};
    GetObjectPosition(LocationHIndexed("_root.Chest%d", chest + 1).c_str(), at);
    SetVisibleIn(LocationHIndexed("_root.Chest%dImg", chest + 1), mH2.mScene.get(), true);
    AddCommand(Lume::BindMember(&TLocationH::mH2SpawnFigure, this, at.x, at.y), 0.0f, kStatueDelay);
}

// Reveals the trace once, from a click on it or from the gate click before the ending. The second
// argument is passed through to RevealTrace: false for the direct click, true from the gate.
void TLocationH::RevealH3Trace(ActiveObject& object, bool alreadyCounted)
{
    if (mbTraceFound)
        return;
    object.mOnClick = nullptr;
    mbTraceFound = true;
    const Lume::LumeVector2 at = object.GetPosition();
    RevealTrace(at.x, at.y, "H3", "H_SignHint0", LocalText("H_NOTE_TRACE_1"),
                mCurrentSubGame != nullptr ? SceneText(*mCurrentSubGame, "Trace1Hint") : std::wstring(),
                kMessageFade, alreadyCounted);
}

// Consumes the key and fills the hole with the given zero-based index. It does not look at
// mbKeyPlaced: mGateTest picks free holes, and a filled hole's object is switched off at the end.
eUseResult TLocationH::TestGateKey(ActiveObject& object, std::shared_ptr<Item>& item, int hole)
{
    if (!LocationHIsOfType(item, "Key") || hole < 0 || hole >= int(mKeyHoles.size()))
        return eUseNotTaken;
    PlaySound(kKeySound, 0, 1.0, false, 0.0f, false);
    item.reset();
    --miKeysLeft;
    // The third key brings the count from 1 to 0 and unlocks the gate: the "_root.GateGems" clip
    // slides away and the arrow is enabled, but only if the current scene has that clip.
    if (miKeysLeft < 1) {
        if (mGate)
            mGate->SetMessageText(std::wstring());
        ShowMessage(SceneText(mH3, "GateUnlocked"), kMessageFade);
        meGateState = 2;
        Scene* scene = GetCurrentScene();
        if (scene != nullptr && scene->FindObject("_root.GateGems")) {
            MoveTransform(scene->FindTransform("_root.GateGems"), 0.0f, kGateSpeed, kGateSeconds, 0.0f,
                          false);
            PlaySound(kGateSound, 0, 1.0, true, kGateSeconds, false);
            if (mArrowI)
                mArrowI->SetEnabled(true);
        }
    }
    // The key image sits inside "_root.GateGems", so with the last key it moves away together with
    // the gate.
    SetVisibleIn(LocationHIndexed("_root.GateGems.Hole%d", hole + 1), mH3.mScene.get(), true);
    mbKeyPlaced[std::size_t(hole)] = true;
    object.mSetActive(false);
    return eUseUsed;
}

// Takes the gate from state 0 to 1: the closed gate picture goes, the masks fade in, and the three
// key holes start to accept items.
void TLocationH::InsertGateGems()
{
    if (meGateState != 0)
        return;
    if (Scene* scene = GetCurrentScene())
        SetVisibleIn("_root.Gate", scene, false);
    // H3's own masks, whichever sub-scene shows when the fade starts.
    AddCommand(Lume::BindMember(&TLocationH::mFadeInMasks, this), 0.0f, kMasksFadeDelay);
    meGateState = 1;
    miKeysLeft = 3;
    ShowMessage(SceneText(mH3, "KeysGate"), kMessageFade);
    Lume::LumeVector2 at{};
    if (GetObjectPosition("_root.MasksParticles", at)) {
        const std::wstring text = SceneText(mH3, "MaskParticle");
        // The particle name is stored among the scene's wide texts and is narrowed one character
        // at a time, which suits plain ASCII names only.
        const std::string particle(text.begin(), text.end());
        // Three bursts, two above and one between them lower down when y grows downwards: with the
        // place at (100, 200) they appear at (115, 230), (160, 230) and (138, 305).
        for (const auto& [dx, dy] :
             {std::pair{15.0f, 30.0f}, std::pair{60.0f, 30.0f}, std::pair{38.0f, 105.0f}})
            SpawnParticles(particle, at.x + dx, at.y + dy, true);
    }
    for (const std::shared_ptr<ActiveObject>& hole : mKeyHoles)
        if (hole)
            hole->mSetActive(true);
}

// Removes the shared waver from one fragment so that it falls without swaying. The path is taken
// by value and looked up here because the call runs later than the code that queued it.
void TLocationH::mH1FragmentFalls(std::string path)
{
    if (Scene* scene = mH1.mScene.get())
        if (const std::shared_ptr<ClipBase> fragment = scene->FindObject(path))
            fragment->SetModifier(nullptr);
}
