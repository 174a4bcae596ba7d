/*
 * Runs a location made of two sub-scenes, a dungeon and a cenote, that share one inventory bar and
 * one chain of puzzles. SetUp loads both scenes, fills the search list, creates the clickable
 * objects from the tables below and binds them to the handlers. Progress runs from the riddle to
 * the crank, the wheel, the three figure slots and the rope, while the cenote's search yields the
 * figures and frees the lever for the stone. The rope then makes the raft, and the raft opens the
 * tunnel to the closing cutscene. Scene lookups by path mostly go to the current sub-scene, so
 * set-up selects a sub-scene before creating its objects, and SwitchSubScene keeps the bar, the
 * search and the notebook in step with the one shown.
 */
#include "locations/TLocationG.h"

#include "app/LumeAppBase.h"
#include "common/MersenneTwister.h"
#include "common/RuntimeRand.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "cutscenes/Cutscene.h"
#include "game/ChangeLocationPtr.h"
#include "game/MenuInterface.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "minigames/RiddleGame.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemContainer.h"
#include "objects/ItemSlot.h"
#include "objects/ItemsUseAnimations.h"
#include "objects/ObjectsContainer.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/TransModifiers.h"
#include "scene/TransformTree.h"
#include "screens/AmbientAnimations.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <string>
#include <utility>

LUME_SAVED_SCREEN(TLocationG)
LUME_LOCATION_FIELDS_IMPL(TLocationG)

LUME_REGISTER_HANDLER(TLocationG, mFigureOk)
LUME_REGISTER_HANDLER(TLocationG, mFigureAlign)
LUME_REGISTER_HANDLER(TLocationG, mLockedSlotTest)
LUME_REGISTER_HANDLER(TLocationG, mOpenedSlotTest)
LUME_REGISTER_HANDLER(TLocationG, mSwitchToCenote)
LUME_REGISTER_HANDLER(TLocationG, mWhellPressed)
LUME_REGISTER_HANDLER(TLocationG, mSwitchToDungeon)
LUME_REGISTER_HANDLER(TLocationG, mObservation1)
LUME_REGISTER_HANDLER(TLocationG, mObservation2)
LUME_REGISTER_HANDLER(TLocationG, mRiddle)
LUME_REGISTER_HANDLER(TLocationG, mMoveStone)
LUME_REGISTER_HANDLER(TLocationG, mUseRaft)
LUME_REGISTER_HANDLER(TLocationG, mUseWaterRaft)
LUME_REGISTER_HANDLER(TLocationG, mTunnelClick)
LUME_REGISTER_HANDLER(TLocationG, mTraceClick)
LUME_REGISTER_HANDLER(TLocationG, mCrankTest)
LUME_REGISTER_HANDLER(TLocationG, mPlanksTest)
LUME_REGISTER_HANDLER(TLocationG, mColumnTest)
LUME_REGISTER_HANDLER(TLocationG, mLianasTest)
LUME_REGISTER_HANDLER(TLocationG, mStatuteTest)
LUME_REGISTER_HANDLER(TLocationG, mRockTest)
LUME_REGISTER_HANDLER(TLocationG, mTunnelDef)
LUME_REGISTER_HANDLER(TLocationG, mRiddleResult)
LUME_REGISTER_HANDLER(TLocationG, mSpawnWheel)
// A pointer to the virtual member: a bound call runs the object's own override.
LUME_REGISTER_HANDLER(TLocationG, mMakeAnimBat)
LUME_REGISTER_HANDLER(TLocationG, mHOCompleted)
LUME_REGISTER_HANDLER(TLocationG, mSpawnFoundItems)
LUME_REGISTER_HANDLER(TLocationG, mFishAnim)
LUME_REGISTER_HANDLER(TLocationG, mShowCutsceneOnEnd)
LUME_REGISTER_HANDLER(TLocationG, mRestartRaftRipples)
LUME_REGISTER_HANDLER(TLocationG, mRaftAfloat)
LUME_REGISTER_HANDLER(TLocationG, mClearStatueMessage)

LUME_REGISTER_LOCATION(TLocationG)

const LocationBase::ItemRecord TLocationG::kMachete = {"Machete", "Machete", "MacheteDef"};
// The row order fixes the hint ids, because SetUp numbers the pick hints by position and not by
// name. Elem7 stands at index 5 and gets kFirstObjectHint + 5, while Elem6 stands last at index 9
// and gets kFirstObjectHint + 9. The all-null record closes the group that ItemGroup walks.
const LocationBase::ItemRecord TLocationG::kHiddenObjects[11] = {
    {"Elem1", "Elem1", "Elem1Def"}, {"Elem2", "Elem2", "Elem2Def"}, {"Elem3", "Elem3", "Elem3Def"},
    {"Elem4", "Elem4", "Elem4Def"}, {"Elem5", "Elem5", "Elem5Def"}, {"Elem7", "Elem7", "Elem7Def"},
    {"Elem8", "Elem8", "Elem8Def"}, {"Elem9", "Elem9", "Elem9Def"}, {"Elem10", "Elem10", "Elem10Def"},
    {"Elem6", "Elem6", "Elem6Def"}, {nullptr, nullptr, nullptr},
};
// The three share the type "Figure" and differ by name. The slots rely on both: the type tells
// that an item is a figure, the name tells whether it is the right one for that slot.
const LocationBase::ItemRecord TLocationG::kFigures[4] = {
    {"FigureBird", "Figure", "FigureBirdDef"},
    {"FigureSpider", "Figure", "FigureSpiderDef"},
    {"FigureTurtle", "Figure", "FigureTurtleDef"},
    {nullptr, nullptr, nullptr},
};
// Created during set-up but not takeable until mHOCompleted; used up by mRockTest.
const LocationBase::ItemRecord TLocationG::kLever = {"Lever", "Lever", "LeverDef"};
// Created by mFigureOk once the third figure is in place; used up by mPlanksTest, which asks for
// the moved stone first.
const LocationBase::ItemRecord TLocationG::kRope = {"Rope", "Rope", "RopeDef"};
// Created by mSpawnWheel after the riddle is solved; used up by mCrankTest.
const LocationBase::ItemRecord TLocationG::kCrank = {"Crank", "Crank", "CrankDef"};

namespace {

using LocationGRow = LocationBase::ObjectRecord<TLocationG>;

// The dungeon's objects, in creation order. The wheel's button waits for the crank.
const LocationGRow kLocationGDungeonObjects[] = {
    {"_root.Wheel", "Slot", "WheelSlotDef", nullptr, &TLocationG::mCrankTest, nullptr},
    {"_root.Wheel", "Button", "WheelButtonDef", &TLocationG::mWhellPressed, nullptr,
     &TLocationG::mWheelButton, false},
    {"_root.Doors", "Cenote", "DoorsCenoteDef", &TLocationG::mSwitchToCenote, nullptr, nullptr},
    {"_root.Doors", "Riddle", "DoorsRiddleDef", &TLocationG::mRiddle, nullptr, &TLocationG::mRiddleDoor},
    {"_root.Paintings", "01", "PaintingDef1", &TLocationG::mObservation1, nullptr, nullptr},
    {"_root.Paintings", "02", "PaintingDef2", &TLocationG::mObservation1, nullptr, nullptr},
    {"_root.Lianas", "01", "LianaDef1", nullptr, &TLocationG::mLianasTest, nullptr},
    {"_root.Lianas", "02", "LianaDef2", nullptr, &TLocationG::mLianasTest, nullptr},
    {"_root.Lianas", "03", "LianaDef3", nullptr, &TLocationG::mLianasTest, nullptr},
    {"_root.Lianas", "04", "LianaDef4", nullptr, &TLocationG::mLianasTest, nullptr},
};

// The cenote's objects, in creation order; the lever's, the raft's and the
// raft-on-water's buttons are switched off after the arrows.
const LocationGRow kLocationGCenoteObjects[] = {
    {"_root", "StoneTrigg", "StoneTrigDef", nullptr, &TLocationG::mRockTest, nullptr},
    {"_root", "PlanksTrigg", "planks", nullptr, &TLocationG::mPlanksTest, &TLocationG::mPlanksTrigger},
    {"_root", "LeverOk", "LeverOkDef", &TLocationG::mMoveStone, nullptr, &TLocationG::mLeverOk},
    {"_root", "Water", "WaterDef", nullptr, nullptr, &TLocationG::mWater},
    {"_root", "RaftBorder", "RaftBorderDef", &TLocationG::mUseRaft, nullptr, &TLocationG::mRaftBorder},
    {"_root", "RaftWaterButton", "RaftWaterDef", &TLocationG::mUseWaterRaft, nullptr,
     &TLocationG::mRaftWaterButton},
    {"_root", "Column1", "ColumnDef1", nullptr, &TLocationG::mColumnTest, nullptr},
    {"_root", "Column2", "ColumnDef2", nullptr, &TLocationG::mColumnTest, nullptr},
    {"_root", "Tunnel", "TunnelDef", &TLocationG::mTunnelClick, &TLocationG::mTunnelDef,
     &TLocationG::mTunnel},
    {"_root", "Statute", "StatuteDef", &TLocationG::mObservation2, &TLocationG::mStatuteTest,
     &TLocationG::mStatute},
    {"_root", "DungeonDoor", "DungeonDoorDef", &TLocationG::mSwitchToDungeon, nullptr, nullptr},
    {"_root", "G2Trace", "G2TraceDef", &TLocationG::mTraceClick, nullptr, &TLocationG::mChildrenTrace},
};

// The figure slots under "_root.Slots", each with the figure that belongs in it.
struct LocationGSlotRow {
    // Object name inside "_root.Slots"; the use hints in SetUp name the slots by the same strings,
    // so the two must change together.
    const char* name;
    const char* definition;
    // Must equal a name in kFigures, or no figure could ever count as correct in this slot.
    const char* figure;
};
// SetUp reads this table with the index of mFigureSlots, so it needs at least one row for each
// element of that array.
const LocationGSlotRow kLocationGFigureSlots[] = {
    {"BirdSlot", "BirdSlotDef", "FigureBird"},
    {"SpiderSlot", "SpiderSlotDef", "FigureSpider"},
    {"TurtleSlot", "TurtleSlotDef", "FigureTurtle"},
};

// The sub-scene's last object of that name; empty when there is none.
std::shared_ptr<ActiveObject> LocationGObjectNamed(const TakeUseGamesBase::sSubGame& sub, const char* name)
{
    // Walking backwards makes the object created last win when two share a name. Empty entries are
    // passed over.
    for (auto it = sub.mObjects.rbegin(); it != sub.mObjects.rend(); ++it)
        if (*it && (*it)->GetName() == name)
            return *it;
    return nullptr;
}

// The content of the scene's clip at path as an image; empty when either is missing.
std::shared_ptr<Lume::TImageExRenderable> LocationGImageAt(const Scene& scene, const char* path)
{
    const std::shared_ptr<ClipBase> clip = scene.FindObject(path);
    // The cast also gives an empty pointer when the clip holds something other than an image, so
    // callers have one test for both cases.
    return clip ? std::dynamic_pointer_cast<Lume::TImageExRenderable>(clip->GetContent()) : nullptr;
}

} // namespace

// --- Construction -------------------------------------------------------------------

TLocationG::TLocationG(Lume::LumeAppBase* app) : LocationBase(app)
{
    // The order of the names matters: the next two lines read the dungeon's group at index 0 and
    // the riddle's at index 1.
    BuildFrame({&mSubDungeon, &mSubCenote}, {"DungeonGame", "RiddleMinigame"});
    mDungeonGroup = mGroups[0].second;
    mRiddleGroup = mGroups[1].second;
    // The set-up picks the sub-scene.
    mCurrentSubGame = nullptr;
}

// Builds the same frame and groups as the constructor above, but with no application handed in.
// That is why SetUp and AppText test the pointer they get from AppOrGlobal before using it.
TLocationG::TLocationG() : LocationBase()
{
    BuildFrame({&mSubDungeon, &mSubCenote}, {"DungeonGame", "RiddleMinigame"});
    mDungeonGroup = mGroups[0].second;
    mRiddleGroup = mGroups[1].second;
    mCurrentSubGame = nullptr;
}

TLocationG::~TLocationG()
{
    // The inventory and the held item are released ahead of the sub-scenes, so this location's own
    // references to them are gone when the scenes are emptied.
    mInventory.reset();
    mHeldItem.reset();
    mSubDungeon.Reset();
    mSubCenote.Reset();
    mCurrentSubGame = &mSubDungeon;
    // A list still running goes quietly: the player has not failed it.
    if (mHOList)
        mHOList->Discard();
}

// Starts the bat's chain of calls, then the set-up, then the loading of the two resource groups.
// The bat's first call comes after a random part plus 5 s, and from then on mMakeAnimBat schedules
// its own successor.
void TLocationG::AddedToManager(Lume::WidgetManager* manager)
{
    TakeUseGamesBase::AddedToManager(manager);
    // Not tracked: a reset does not cancel the bat.
    GetCommandManager().AddCall(Lume::BindMember(&TLocationG::mMakeAnimBat, this), 0.0f,
                                Lume::RandomFloat(10.0f) + 5.0f);
    Start();
    bool queued = mRiddleGroup.QueueLoad();
    // QueueLoad stands on the left of the ||, so the dungeon's group is queued even when the
    // riddle's already returned true. With the operands swapped, the short circuit would skip it.
    queued = mDungeonGroup.QueueLoad() || queued;
    // One start serves both groups, and none is made when neither call reported anything queued.
    if (queued)
        Lume::StartGroupLoading();
}

void TLocationG::RemovedFromManager(Lume::WidgetManager* manager)
{
    // The fire loop is played without an end, so a departure that never reaches the closing
    // cutscene has to stop it here.
    StopSound(kFireSound, true);
    TakeUseGamesBase::RemovedFromManager(manager);
}

// Brings the location back to an empty state with a fresh, unfilled search list; SetUp calls it
// before building anything. The members below hold shared references into the scenes, so a new
// member of that kind must be cleared here too, or it would keep an object of the old scene alive.
void TLocationG::Reset()
{
    mSubDungeon.Reset();
    mSubCenote.Reset();
    LocationBase::Reset();

    mArrowToCenote.reset();
    mArrowToDungeon.reset();
    mArrowToH.reset();
    mBatTree.reset();
    mPlanksTrigger.reset();
    mChildrenTrace.reset();
    for (std::shared_ptr<ItemSlot>& slot : mFigureSlots)
        slot.reset();
    mRaftBorder.reset();
    mRiddleDoor.reset();
    mLeverOk.reset();
    mRaftWaterButton.reset();
    mStatute.reset();
    mWater.reset();
    mTunnel.reset();
    mRiddlePointer.reset();
    mWheelButton.reset();
    mWheelOkImage.reset();
    mRiddleImage.reset();
    mTeethClip.reset();
    mWheelClip.reset();
    mRiddleHint.reset();
    // Stopped quietly: a reset before a load is no failure of the search.
    if (mHOList)
        mHOList->Discard();
    mHOList.reset();
    mLeverItem.reset();
    // The count has to go together with the slots. A leftover 1 would make mFigureOk reach 3, and
    // hand out the rope, after only two figures.
    miFiguresInPlace = 0;
    mbStoneMoved = false;
    mbRaftOnWater = false;
    mbTraceRevealed = false;
    mbObservation1Done = false;
    mbHOCompleted = false;
    mbDungeonDiscoveryDue = false;
    mbCenoteDiscoveryDue = false;
    mbPointerArmed = false;
    mRiddleGame.reset();

    // SetUp relies on this new list: it adds the entries, the layout and the completion callback
    // to it right after the scenes are loaded.
    mHOList = HiddenObjectsList::Create(GetSharedThis(), kListName);
}

// Reacts to the item now in mHeldItem. With nothing held there is nothing to do.
void TLocationG::OnItemUsed()
{
    if (!mHeldItem)
        return;
    // These are the particles mFigureOk fired to draw attention to the rope, so they pause once
    // the rope is in hand.
    if (mHeldItem->GetName() == kRope.name)
        SetParticlesPaused(kRopeParticlePath, true);
    // The search belongs to the cenote, so items held in the dungeon are not offered to the list.
    // In the cenote the held item is passed on without a filter, and matching it to an entry is
    // left to the list.
    if (mCurrentSubGame == &mSubCenote && mHOList)
        mHOList->CollectItem(mHeldItem);
}

// --- Set-up ---------------------------------------------------------------------------

void TLocationG::SetUp()
{
    LoadTexts(kDungeonTextsFile);
    LoadTexts(kCenoteTextsFile);
    SelectPlayList();
    SetStatisticsCounts(2, 1);
    // Comes before the scenes are loaded because it empties both sub-scenes, and because it makes
    // the mHOList that is filled below.
    Reset();

    // The scenes first; the shared parts once the list is filled.
    SharedParts none;
    // The default names are emptied so that LoadSubScene has no shared part to place. The
    // PlaceSharedParts calls further down pass the defaults and do that work later.
    none.menu.clear();
    none.inventory.clear();
    none.items.clear();
    none.picked.clear();
    LoadSubScene(mSubDungeon, kDungeonSceneFile, none);
    LoadSubScene(mSubCenote, kCenoteSceneFile, none);

    // May be null. Only the strike image then goes unset; the list is still filled and laid out.
    Lume::LumeAppBase* app = AppOrGlobal();
    if (mHOList) {
        // The record's name is the key of the visible label in the cenote's scene, so that scene
        // must be loaded by now. A missing text gives an empty label, and the entry is still added
        // under the record's type.
        for (const ItemRecord& record : ItemGroup(kHiddenObjects, 0))
            mHOList->AddHiddenItem(mSubCenote.mScene->GetWString(record.name, std::wstring()), record.type);
        mHOList->SetLayoutFlag(false);
        mHOList->SetColumnSize(2);
        mHOList->mbStrikeFound = true;
        mHOList->mColor = Lume::Color(255, 255, 255, 255);
        if (app != nullptr && app->mpResourceManager)
            HiddenObjectsList::SetStrikeImage(app->mpResourceManager->GetImage(kCrushLineImage).GetImage());
        mHOList->SetOnCompleted(Lume::BindMember(&TLocationG::mHOCompleted, this));
        // Laid out last, when the entries and the column size are known.
        mHOList->LayoutColumns();
    }

    PlaceSharedParts(mSubDungeon, SharedParts{});
    PlaceSharedParts(mSubCenote, SharedParts{});
    // Only the cenote gets the list, since the search is played there; the dungeon shows the bar
    // in its inventory mode.
    if (mHOList)
        mSubCenote.mScene->PlaceObject("_root.List", mHOList, "List", true);

    const Scene& dungeon = *mSubDungeon.mScene;
    // These four handles are kept so that later handlers can reach the dungeon's parts directly,
    // without a path lookup that depends on which sub-scene is current.
    mRiddleImage = LocationGImageAt(dungeon, "_root.Riddle");
    mWheelOkImage = LocationGImageAt(dungeon, "_root.Wheel.Ok");
    mWheelClip = dungeon.FindObject("_root.Wheel");
    mTeethClip = dungeon.FindObject("_root.Face.Teeth");

    // The creation calls that follow work on the current sub-scene, so the dungeon must be
    // selected before its slots and objects are made. The cenote is selected in the same way
    // further down.
    SetCurrentSubGame(&mSubDungeon);
    std::shared_ptr<Item> machete;
    GiveItem(kMachete.Names(), machete);
    if (machete)
        machete->SetUseAnimation(&ItemsUseAnimations::mMacheteAnim);

    for (std::size_t i = 0; i < mFigureSlots.size(); ++i) {
        const LocationGSlotRow& row = kLocationGFigureSlots[i];
        // The type condition admits any figure, the name condition picks the one that belongs
        // here. FigureSpider in BirdSlot meets the first but not the second, so it is a figure in
        // the slot yet not a correct one.
        std::shared_ptr<ItemSlot> slot = CreateItemSlotFromDef(
            "_root.Slots", row.name, row.definition, std::make_unique<ItemTypeCondition>("Figure"),
            std::make_unique<ItemNameCondition>(row.figure), Lume::BindMember(&TLocationG::mFigureOk, this));
        if (slot) {
            // mFigureAlign handles each change of the slot's content, right or wrong, whereas
            // mFigureOk above is bound to the correct figure.
            slot->SetOnChange(Lume::BindMember(&TLocationG::mFigureAlign, this));
            // The handler for the time before the wheel is turned; mWhellPressed replaces it when
            // it unlocks the slots.
            SetUseHandler(slot, Lume::BindMember(&TLocationG::mLockedSlotTest, this));
            slot->mbSwap = true;
        }
        // An empty slot is stored as well, so the index still matches the table row. Loops over
        // mFigureSlots test each element for that reason.
        mFigureSlots[i] = std::move(slot);
    }

    CreateObjects<TLocationG>(this, kLocationGDungeonObjects);
    // The arrow is tied to the "Cenote" object, which exists only after the CreateObjects call
    // above.
    mArrowToCenote =
        CreateChangeLocationPtr("ArrowG2", "Arrow", "", LocationGObjectNamed(mSubDungeon, "Cenote"), true);

    // Needs mRiddleDoor, which CreateObjects has just filled from the table row for "Riddle".
    mRiddlePointer = CreateMinigamePointer("M1", mRiddleDoor, false);
    if (!mbPointerArmed) {
        // Bound to this pointer: one loaded over it keeps its own saved state.
        if (mRiddlePointer)
            QueueDelayedCall(Lume::BindMember(&MinigamePointer::mMinigamePointerEnable, mRiddlePointer, true),
                             kPointerDelay);
        mbPointerArmed = true;
    }

    // From here to the SwitchSubScene call the cenote is current, so the objects, arrows and items
    // below are made in it.
    SetCurrentSubGame(&mSubCenote);
    CreateObjects<TLocationG>(this, kLocationGCenoteObjects);
    mArrowToDungeon = CreateChangeLocationPtr("ArrowG1", "Arrow", "",
                                              LocationGObjectNamed(mSubCenote, "DungeonDoor"), true);
    // Unlike the other two arrows this one is created with false; mUseRaft enables it when the
    // raft sets off.
    mArrowToH = CreateChangeLocationPtr("ArrowH1", "ArrowL", "SND_COMMON_MACRO_PTR", mTunnel, false);
    // Each button stands for a later step and is switched on by the handler before it: mLeverOk by
    // mRockTest, mRaftBorder by mPlanksTest, mRaftWaterButton by mUseRaft.
    for (const std::shared_ptr<ActiveObject>& object : {mRaftWaterButton, mLeverOk, mRaftBorder})
        if (object)
            object->mSetActive(false);

    // The lever lies in the cenote but is not to be taken before the search ends.
    mLeverItem = CreateItemFromDef(kLever.Names());
    if (mLeverItem) {
        mLeverItem->mbTakeable = false;
        mLeverItem->SetGlimmering(false);
        AddItemToScreen(mLeverItem, true);
    }

    int index = 0;
    for (const ItemRecord& record : ItemGroup(kHiddenObjects, 0)) {
        if (const std::shared_ptr<Item> item = CreateItemFromDef(record.Names())) {
            item->SetGlimmering(false);
            PlaceItemOnScreen(item, 0.0f, 0.0f, true);
            AddPickHint(kFirstObjectHint + index, &mSubCenote, record.name, 1);
        }
        // Counted even when the item could not be created, so that the remaining hints keep the
        // ids of their rows. If row 2 fails, row 3 still gets kFirstObjectHint + 3.
        ++index;
    }

    SpawnParticlesAtObjectNamed(kFireParticle, kFireParticlePath);
    ShowMajorHint(true);
    if (mMenu)
        mMenu->ResetHint();
    // Comes from the cenote with the search unfinished, so this call also turns the bar from the
    // list to the inventory. The discovery flags are still false here, and no notebook entry is
    // made.
    SwitchSubScene(mSubDungeon);

    sSubGame* g1 = &mSubDungeon;
    sSubGame* g2 = &mSubCenote;
    // The large count keeps this hint available however often the riddle is opened; mRiddleResult
    // sets it to 0 once the riddle is solved.
    mRiddleHint = AddClickHint(20, g1, "Riddle", 99999);
    AddPickHint(30, g1, "Crank", 1);
    // MakeRequiredHint ties a hint to an earlier one by id, so the numbers form the order of play:
    // 30 picks the crank, 40 puts it in the slot, 50 presses the button and 60, 90 and 100 place
    // the figures. Renumbering a hint means changing the conditions that name it.
    AddUseHint(40, g1, "Crank", "Slot", 1, MakeRequiredHint(30));
    AddClickHint(50, g1, "Button", 1, MakeRequiredHint(40));
    AddUseHint(60, g1, "FigureTurtle", "TurtleSlot", 1, MakeRequiredHint(50));
    AddUseHint(90, g1, "FigureBird", "BirdSlot", 1, MakeRequiredHint(50));
    AddUseHint(100, g1, "FigureSpider", "SpiderSlot", 1, MakeRequiredHint(50));
    // The negated condition keeps a figure's pick hint valid only until its slot hint is done: 101
    // belongs to 60, 102 to 90 and 103 to 100. A figure that was put aside can therefore be
    // pointed out again.
    AddPickHint(101, g1, "FigureTurtle", 999, MakeHintNeg(MakeRequiredHint(60)));
    AddPickHint(102, g1, "FigureBird", 999, MakeHintNeg(MakeRequiredHint(90)));
    AddPickHint(103, g1, "FigureSpider", 999, MakeHintNeg(MakeRequiredHint(100)));
    AddPickHint(110, g1, "Rope", 1);
    AddPickHint(120, g2, "Lever", 1);
    AddUseHint(130, g2, "Lever", "StoneTrigg", 1, MakeRequiredHint(120));
    AddClickHint(140, g2, "LeverOk", 1, MakeRequiredHint(130));
    AddUseHint(150, g2, "Rope", "PlanksTrigg", 1, MakeRequiredHint(140));
    AddClickHint(160, g2, "RaftBorder", 1, MakeRequiredHint(150));
    AddClickHint(170, g2, "Tunnel", 1, MakeRequiredHint(160));
    AddLocationHint(g1, "Cenote", g2);
    AddLocationHint(g2, "DungeonDoor", g1);

    // Fills mCriticalMoments, which mFigureOk later hands to SetMajorHintScene.
    LoadCriticalMoments(kCriticalMomentsFile);
    // Set after the first switch to the dungeon, so both entries wait for a later SwitchSubScene
    // into the sub-scene concerned. The cenote's flag also holds back the search on the first
    // visit.
    mbDungeonDiscoveryDue = true;
    mbCenoteDiscoveryDue = true;
    // Loops for the whole stay; the removal and the closing cutscene stop it.
    PlaySound(kFireSound, 0, 1.0, true, std::numeric_limits<float>::max(), false);
    // A delay above 0 makes no jump yet; it only schedules the first one.
    mFishAnim(kFirstFishJump);
    // The load is requested ahead of the save, so the fresh set-up is not put forward for saving
    // before stored progress has been asked for.
    RequestLoadState();
    RequestSaveState();
}

// --- Sub-scenes and the search ----------------------------------------------------------

void TLocationG::SetInventoryActive(bool active)
{
    if (mInventory)
        mInventory->mSetActive(active);
}

// Turns the bar from one panel to the other and calls onTurned when that is done. Callers put the
// rest of their work in the callback, so it has to run without a menu too, and then it runs at
// once.
void TLocationG::TurnBar(int from, int to, std::function<void()> onTurned)
{
    if (!mMenu) {
        // No bar to wait for.
        if (onTurned)
            onTurned();
        return;
    }
    // The starting panel is set outright first, so the turn begins from a known side whatever the
    // bar was showing.
    mMenu->SetMode(from);
    mMenu->ChangeMode(to, std::move(onTurned));
}

// Prepares the bar for the search. The held item goes back first, while the inventory is still
// active; then both the inventory and the list are switched off for the turn, and the call made by
// ListShownCall is run at its end.
void TLocationG::TurnBarToList()
{
    ReturnHeldItem();
    SetInventoryActive(false);
    if (mHOList)
        mHOList->mSetActive(false);
    TurnBar(kInventoryPanel, kListPanel, ListShownCall(mHOList));
}

// The one route between the sub-scenes: it turns the bar, changes the scene, starts the search if
// it is due and makes the first notebook entry, in that order.
void TLocationG::SwitchSubScene(sSubGame& target)
{
    sSubGame* const current = mCurrentSubGame;
    // Without this test, a switch to the sub-scene already shown would turn the bar again.
    if (&target == current)
        return;
    // Leaving an unfinished search brings the inventory back, inactive until the turn ends. After
    // the search mHOCompleted has already turned the bar, so nothing is needed here.
    if (current == &mSubCenote && !mbHOCompleted) {
        SetInventoryActive(false);
        TurnBar(kListPanel, kInventoryPanel, InventoryBackOnCall());
    }
    // Worked out before the scene changes and before the discovery flag is cleared below. On the
    // first visit the flag is still true, so no search starts; OnMessageClosed starts it. From the
    // second visit on this is true until the search is completed.
    const bool searchDue = &target == &mSubCenote && !mbHOCompleted && !mbCenoteDiscoveryDue;
    if (searchDue)
        TurnBarToList();
    GoToSubGame(&target);
    // Started only once the cenote is current. A list that is already running or finished is left
    // as it is, so coming back does not restart the search.
    if (searchDue && mHOList && !mHOList->IsFinished() && !mHOList->IsRunning())
        mHOList->Start();
    // Tests the sub-scene that is current after the change, not the requested one. Each flag is
    // cleared on use, so a sub-scene is entered in the notebook once.
    if (mCurrentSubGame == &mSubDungeon && mbDungeonDiscoveryDue) {
        DiscoverInNotebook("G1");
        mbDungeonDiscoveryDue = false;
    } else if (mCurrentSubGame == &mSubCenote && mbCenoteDiscoveryDue) {
        DiscoverInNotebook("G2");
        mbCenoteDiscoveryDue = false;
    }
}

void TLocationG::mSwitchToDungeon(ActiveObject&)
{
    SwitchSubScene(mSubDungeon);
}

void TLocationG::mSwitchToCenote(ActiveObject&)
{
    SwitchSubScene(mSubCenote);
}

// Starts the search after the first arrival in the cenote, when the message has been closed. It
// runs for other messages as well, so the conditions let it act only in the cenote and only while
// the search is neither running nor finished.
void TLocationG::OnMessageClosed()
{
    if (mCurrentSubGame != &mSubCenote || mbHOCompleted || !mHOList || mHOList->IsFinished() ||
        mHOList->IsRunning())
        return;
    TurnBarToList();
    mHOList->Start();
}

void TLocationG::mHOCompleted()
{
    // Set first, because SwitchSubScene and OnMessageClosed read it: from now on neither turns the
    // bar to the list again.
    mbHOCompleted = true;
    OpenMajorHint(false);
    SetInventoryActive(false);
    // The figures wait for the end of the bar's turn, when the inventory becomes active again.
    // Without a menu there is no turn, and the call is made directly.
    const auto spawn = Lume::BindMember(&TLocationG::mSpawnFoundItems, this);
    if (mMenu)
        mMenu->ChangeMode(kInventoryPanel, spawn);
    else
        spawn();
    // The lever has been lying in the scene since set-up and only now can be picked up. The handle
    // is then dropped, since the location has no further use for it.
    if (mLeverItem) {
        mLeverItem->mbTakeable = true;
        mLeverItem->SetGlimmering(true);
        mLeverItem.reset();
    }
}

void TLocationG::mSpawnFoundItems()
{
    SetInventoryActive(true);
    // The player may have gone to the dungeon while the bar was turning. The cenote's scene is
    // therefore set for the creation and the former one put back, so the figures land in the
    // cenote either way.
    Scene* const previous = GetCurrentScene();
    SetCurrentScene(mSubCenote.mScene.get());
    for (const ItemRecord& record : ItemGroup(kFigures, 0))
        CreateAndPlaceItem(record.Names(), 0, 0, true);
    SetCurrentScene(previous);
}

// --- The bat -----------------------------------------------------------------------------

void TLocationG::mMakeAnimBat()
{
    // The bat flies only in the dungeon. Each branch schedules exactly one next call, so the chain
    // neither dies out nor doubles.
    if (mCurrentSubGame == &mSubDungeon) {
        AnimateBatFlight(*this, kBatSound, nullptr, mBatTree);
        GetCommandManager().AddCall(Lume::BindMember(&TLocationG::mMakeAnimBat, this), 0.0f,
                                    Lume::RandomFloat(10.0f) + 3.0f);
        // Tested after the flight was built, so one that left mBatTree empty places nothing.
        if (Scene* scene = GetCurrentScene(); scene != nullptr && mBatTree)
            scene->PlaceObject(kBatPath, mBatTree, "FlyingBat", false);
        return;
    }
    // Elsewhere the bat only checks again later: the remainder 0 to 4 gives a wait of 40, 46, 52,
    // 58 or 64 s.
    AddCommand(Lume::BindMember(&TLocationG::mMakeAnimBat, this), 0.0f,
               float(40 + 6 * (Lume::RuntimeRand() % 5)));
}

// --- Small helpers ---------------------------------------------------------------------------

std::wstring TLocationG::SceneText(const char* key) const
{
    // Reads the current sub-scene only, so a key from the other one gives an empty text. Handlers
    // that must have the cenote's text ask mSubCenote directly.
    const Scene* scene = GetCurrentScene();
    return scene != nullptr ? scene->GetWString(key, std::wstring()) : std::wstring();
}

void TLocationG::ShowSceneText(const char* key)
{
    ShowMessage(SceneText(key), kMessageFade);
}

std::wstring TLocationG::AppText(const char* key) const
{
    Lume::LumeAppBase* app = AppOrGlobal();
    return app != nullptr ? app->GetString(key) : std::wstring();
}

std::shared_ptr<Lume::TFaderInf> TLocationG::LoopFaderAt(const char* path)
{
    Scene* scene = GetCurrentScene();
    const std::shared_ptr<ClipBase> clip = scene != nullptr ? scene->FindObject(path) : nullptr;
    // Empty when the scene or the path is missing, or when the content is no looping fader.
    // Callers test the result and leave the effect out.
    return clip ? std::dynamic_pointer_cast<Lume::TFaderInf>(clip->GetContent()) : nullptr;
}

std::shared_ptr<Lume::TImageExRenderable> TLocationG::CurrentImageAt(const char* path)
{
    Scene* scene = GetCurrentScene();
    return scene != nullptr ? LocationGImageAt(*scene, path) : nullptr;
}

float TLocationG::SceneSeconds(const char* name, float fallback)
{
    // Starts as the fallback, so a location without a current scene gets that value, still subject
    // to the limits below.
    float seconds = fallback;
    if (Scene* scene = GetCurrentScene())
        scene->GetVarFloat(name, seconds, fallback);
    // Never an instant move (a division by 0) nor a negative or undefined time.
    if (!(seconds >= kShortestMove))
        seconds = kShortestMove;
    // An infinite time becomes the largest finite float, so callers can divide by the result and
    // also use it as a duration.
    return std::min(seconds, std::numeric_limits<float>::max());
}

Lume::LumeVector2 TLocationG::ScenePoint(const char* name, float x, float y)
{
    // The fallback goes in twice: as the starting value, for when there is no scene, and as the
    // default for GetVarPoint.
    const float fallback[2] = {x, y};
    float point[2] = {x, y};
    if (Scene* scene = GetCurrentScene())
        scene->GetVarPoint(name, point, fallback);
    return Lume::LumeVector2(point[0], point[1]);
}

// --- The riddle and the crank ------------------------------------------------------------------

void TLocationG::mRiddle(ActiveObject&)
{
    OpenRiddleGame();
}

void TLocationG::OpenRiddleGame()
{
    // The game is made on the first opening and kept, so closing it unsolved and opening it again
    // returns to the same object.
    if (!mRiddleGame) {
        mRiddleGame = std::make_shared<TRiddleGame>(kRiddleName, kRiddleLetter, AppOrGlobal(), true);
        // The game is created here by hand, so its reference to itself has to be filled in here as
        // well.
        mRiddleGame->mWeakSelf = mRiddleGame;
        mRiddleGame->SetFinishCallback(Lume::BindMember(&TLocationG::mRiddleResult, this));
    }
    // The game is pushed after the fade's own length, so the change of screen is covered.
    const float t = FadeIn();
    PushScreenAfter(mRiddleGame, t);
}

void TLocationG::mRiddleResult(bool solved)
{
    // Closing the game unsolved changes nothing, and the door stays clickable for another try.
    if (!solved)
        return;
    if (mRiddleImage)
        mRiddleImage->SetVisible(false);
    // The door is only switched off, not released: mSpawnWheel still needs its position a little
    // later.
    if (mRiddleDoor)
        mRiddleDoor->mSetActive(false);
    if (mRiddlePointer)
        mRiddlePointer->mMinigamePointerEnable(false);
    SceneControlHelper::SetVisible("_root.M1", false);
    AddCommand(Lume::BindMember(&TLocationG::mSpawnWheel, this), 0.0f, kCrankDelay);
    if (mRiddleHint)
        mRiddleHint->SetCount(0);
}

void TLocationG::mSpawnWheel()
{
    if (!mRiddleDoor || !mRiddleDoor->GetTransform())
        return;
    // The crank appears where the riddle's door was. The casts drop the fraction, so 310.7 becomes
    // 310.
    const Lume::LumeVector2 at = mRiddleDoor->GetTransform()->GetWorldPosition();
    CreateAndPlaceItem(kCrank.Names(), int(at.x), int(at.y), false);
}

// The slot accepts the crank alone. It then switches itself off and the wheel's button on, which
// share the same spot, so the next click there turns the wheel.
eUseResult TLocationG::mCrankTest(ActiveObject& object, std::shared_ptr<Item>& item)
{
    if (item && item->GetName() == kCrank.name) {
        // Clearing the caller's reference uses the item up, and it goes together with the eUseUsed
        // result. Branches that refuse an item leave the reference alone.
        item.reset();
        object.mSetActive(false);
        if (mWheelOkImage)
            mWheelOkImage->SetVisible(true);
        if (mWheelClip)
            if (const std::shared_ptr<Lume::TFaderInf> fader = LoopFaderAt("_root.Wheel.Fader"))
                fader->Restart();
        PlaySound("SND_MG_WHEEL_INTO_AXIS", 0, 1.0, false, 0.0f, false);
        if (mWheelButton)
            mWheelButton->mSetActive(true);
        ShowSceneText("CrankOkHint");
        return eUseUsed;
    }
    return WarnIfItemIs(item, "Lever", "LeverCrankSlWarning", false) ? eUseWarning : eUseNotTaken;
}

// Turns the wheel once and opens the figure slots. Circle n starts its pulse n - 1 phases late:
// the first at 0, the sixth at 5 times kCirclePhase.
void TLocationG::mWhellPressed(ActiveObject& object)
{
    if (const std::shared_ptr<Lume::TFaderInf> face = LoopFaderAt("_root.Face.Fader"))
        face->Restart();
    // The circles pulse one after another.
    for (int circle = 0; circle < 6; ++circle)
        Fade("_root.Circle" + std::to_string(circle + 1), kCirclePhase * float(circle), false);
    for (const char* particles : {"_root.SlotOpenPar1", "_root.SlotOpenPar2", "_root.SlotOpenPar3"})
        FireParticles(particles);
    const std::wstring slotText = SceneText("FigureSlotsHint2");
    for (const std::shared_ptr<ItemSlot>& slot : mFigureSlots) {
        if (!slot)
            continue;
        slot->SetMessageText(slotText);
        // Unlocking comes with a change of handler: the former one answered each figure with a
        // warning, the new one warns only about the lever and leaves figures to the slot.
        slot->mbLocked = false;
        SetUseHandler(slot, Lume::BindMember(&TLocationG::mOpenedSlotTest, this));
    }
    if (mWheelClip && mSubDungeon.mScene)
        for (const char* path : {"_root.Wheel.Ok", "_root.Wheel.Fader"})
            RotateTransform(mSubDungeon.mScene->FindTransform(path), kWheelTurnSpeed, kWheelTurnSeconds, 0.0f,
                            false);
    // The three closers slide outwards, each along its own diagonal.
    static constexpr float kCloserSpeeds[3][2] = {{-12.0f, 12.0f}, {-12.0f, -12.0f}, {12.0f, -12.0f}};
    // These are speeds, so kWheelTurnSeconds sets the distance too: in t seconds a closer moves 12
    // * t px along each axis. Changing the time moves the end position.
    if (Scene* scene = GetCurrentScene())
        for (int closer = 0; closer < 3; ++closer)
            if (const std::shared_ptr<ClipBase> clip =
                    scene->FindObject("_root.Closer" + std::to_string(closer + 1)))
                MoveTransform(clip->GetTransform(), kCloserSpeeds[closer][0], kCloserSpeeds[closer][1],
                              kWheelTurnSeconds, 0.0f, false);
    // The loop lasts as long as the turn, and the closing sound is delayed by the same time, so
    // one follows the other.
    PlaySound("SOUND_GATE_MOVE", 0, 1.0, true, kWheelTurnSeconds, false);
    PlaySoundDelayed(kWheelTurnSeconds, "SOUNDG_STONE_MOVE_END", 0, 1.0);
    object.mSetActive(false);
    ShowSceneText("CrankMovedHint");
}

// --- The figures -------------------------------------------------------------------------------

eUseResult TLocationG::mLockedSlotTest(ActiveObject&, const std::shared_ptr<Item>& item)
{
    // The || stops at the first match, so at most one warning is shown. "Figure" is the type
    // shared by the three figures, so one entry covers them all.
    const bool warned = WarnIfItemIs(item, "Figure", "FigureSlotWarning", true) ||
                        WarnIfItemIs(item, "Crank", "CrankSlotWarning", true) ||
                        WarnIfItemIs(item, "Lever", "LeverSlotWarning", true);
    return warned ? eUseWarning : eUseNotTaken;
}

eUseResult TLocationG::mOpenedSlotTest(ActiveObject&, const std::shared_ptr<Item>& item)
{
    return WarnIfItemIs(item, "Lever", "LeverSlotWarning", true) ? eUseWarning : eUseNotTaken;
}

void TLocationG::mFigureAlign(ItemSlot& slot, std::shared_ptr<Item>& item, bool in)
{
    // The figure is set on the slot's own position, so it does not stay where the player let go of
    // it.
    if (item && slot.GetTransform()) {
        const Lume::LumeVector2 at = slot.GetTransform()->GetWorldPosition();
        item->SetPosition(at.x, at.y);
    }
    if (in)
        PlaySound("SND_MG_FIGURE_INSERT", 0, 1.0, false, 0.0f, false);
}

// Counts the figures standing in their own slots; a correct one is locked in, and the third opens
// the statue's mouth and brings the rope.
void TLocationG::mFigureOk(ItemSlot& slot, std::shared_ptr<Item>& item, bool in)
{
    // in is false when a correct figure leaves its slot, so the count can also go down.
    miFiguresInPlace += in ? 1 : -1;
    if (in) {
        slot.mbLocked = true;
        slot.SetMessageText(SceneText("FigureOkHint"));
        // Together with the slot's lock this keeps a correct figure from being taken out again.
        if (item)
            item->SetDisabled(true);
    }
    // With two figures placed, the third raises the count to 3: the slots are locked, the teeth
    // slide and the rope is created at the face.
    if (miFiguresInPlace >= 3) {
        for (const std::shared_ptr<ItemSlot>& figureSlot : mFigureSlots)
            if (figureSlot)
                figureSlot->mbLocked = true;
        if (mTeethClip)
            MoveTransform(mTeethClip->GetTransform(), 0.0f, kTeethSpeed, kWheelTurnSeconds, 0.0f, false);
        PlaySound("SND_MG_MOVE_LOOP", 0, 1.0, true, kWheelTurnSeconds, false);
        if (const std::shared_ptr<Item> rope = CreateItem(kRope.Names(), "_root.Face"))
            PlaceItemOnScreen(rope, 0.0f, 0.0f, true);
        FireParticles(kRopeParticlePath);
        SetMajorHintScene(mCriticalMoments);
    }
    Lume::LogFormat("%d figurek w odpowiednich pozycjach", miFiguresInPlace);
}

// --- The dungeon's observation and lianas -------------------------------------------------------

void TLocationG::mObservation1(ActiveObject& object)
{
    if (mbObservation1Done)
        return;
    // Both paintings lead here, and this flag is what makes them one observation. Clearing
    // mOnClick below removes only the clicked painting's handler; a click on the other ends at the
    // test above.
    mbObservation1Done = true;
    const Lume::LumeVector2 at = object.GetPosition();
    const std::wstring message = SceneText("Observation1");
    object.mOnClick = nullptr;
    RevealObservable(at.x, at.y, "G1", "G1_Observation1", AppText("G1_NOTE_OBS_1"), message, kMessageFade);
}

eUseResult TLocationG::mLianasTest(ActiveObject&, std::shared_ptr<Item>& item)
{
    return WarnIfItemIs(item, "Machete", "MacheteLianasHint", false) ? eUseWarning : eUseNotTaken;
}

// --- The stone and the lever -------------------------------------------------------------------

eUseResult TLocationG::mRockTest(ActiveObject& object, std::shared_ptr<Item>& item)
{
    // The lever is used up, and the scene's own picture of it appears in its place. The trigger
    // gives way to mLeverOk, whose click moves the stone.
    if (item && item->GetName() == kLever.name) {
        item.reset();
        object.mSetActive(false);
        if (mLeverOk)
            mLeverOk->mSetActive(true);
        if (const std::shared_ptr<Lume::TImageExRenderable> lever = CurrentImageAt("_root.LeverImg.Img"))
            lever->SetVisible(true);
        PlaySound("SND_MG_LEVER_MAKING", 0, 1.0, false, 0.0f, false);
        ShowSceneText("RockMovedHint");
        return eUseUsed;
    }
    const bool warned = WarnIfItemIs(item, "Machete", "MacheteRockWarning", false) ||
                        WarnIfItemIs(item, "Rope", "RopeRockWarning", false) ||
                        WarnIfItemIs(item, "Figure", "FigureRockWarning", true) ||
                        WarnIfItemIs(item, "Crank", "CrankRockWarning", true);
    return warned ? eUseWarning : eUseNotTaken;
}

// Moves the stone aside with the lever. The shift, the angles and the times come from the scene's
// variables, with defaults for the missing ones, and the click can happen only once because the
// button is switched off first.
void TLocationG::mMoveStone(ActiveObject& object)
{
    object.mSetActive(false);
    Scene* scene = GetCurrentScene();
    const std::shared_ptr<ClipBase> stone = scene != nullptr ? scene->FindObject("_root.Stone") : nullptr;
    const Lume::LumeVector2 shift = ScenePoint("StoneTrans", 10.0f, -10.0f);
    float stoneTurn = 0.0f;
    float leverTurn = 0.0f;
    if (scene != nullptr) {
        scene->GetVarFloat("StoneRot", stoneTurn, 0.0f);
        scene->GetVarFloat("LeverRot", leverTurn, 0.0f);
    }
    const float stoneTime = SceneSeconds("StoneTime", kLeverSeconds);
    const float leverTime = SceneSeconds("LeverTime", kLeverSeconds);
    if (stone) {
        // A speed is the distance over the time, so a different time keeps the same end position.
        // The default shift of 10 and -10 px over 2 s would give 5 and -5 px/s.
        MoveTransform(stone->GetTransform(), shift.x / stoneTime, shift.y / stoneTime, stoneTime, 0.0f,
                      false);
        RotateTransform(stone->GetTransform(), stoneTurn / stoneTime, stoneTime, 0.0f, false);
    }
    // The stalactite's shadow fades once.
    if (const std::shared_ptr<Lume::TFaderInf> shadow = LoopFaderAt("_root.StalShadow")) {
        shadow->SetRiseTime(leverTime);
        shadow->SetLoop(false);
        shadow->SetRepeatCount(0);
        shadow->Restart();
    }
    if (const std::shared_ptr<ClipBase> lever =
            scene != nullptr ? scene->FindObject("_root.LeverImg") : nullptr)
        RotateTransform(lever->GetTransform(), leverTurn / leverTime, leverTime, 0.0f, false);
    PlaySound("SND_MG_LEVER_USE", 0, 1.0, false, 0.0f, false);
    // mPlanksTest refuses the rope until this is set.
    mbStoneMoved = true;
    if (mPlanksTrigger)
        mPlanksTrigger->SetMessageText(SceneText("PlanksHint2"));
}

// --- The raft ------------------------------------------------------------------------------------

eUseResult TLocationG::mPlanksTest(ActiveObject& object, std::shared_ptr<Item>& item)
{
    // Before the stone is moved the rope is not taken and stays with the player, since this test
    // fails and the warning below concerns the machete only.
    if (item && item->GetName() == kRope.name && mbStoneMoved) {
        item.reset();
        object.mSetActive(false);
        if (mRaftBorder)
            mRaftBorder->mSetActive(true);
        if (const std::shared_ptr<Lume::TImageExRenderable> planks = CurrentImageAt("_root.Planks"))
            planks->SetVisible(false);
        PlaySound("SND_MG_RAFT_BUILD", 0, 1.0, false, 0.0f, false);
        if (const std::shared_ptr<Lume::TImageExRenderable> raft = CurrentImageAt("_root.Raft.A")) {
            raft->SetVisible(true);
            if (const std::shared_ptr<Lume::TFader>& fader = raft->GetFader()) {
                // The raft starts fully transparent and fades in, so it does not flash up when
                // made visible. Without a fader it simply appears.
                fader->SetAlpha(0.0f);
                Lume::QueueFaderFadeCommand(fader, GetCommandManager(), 1.0f, kRaftShowSeconds, 0.0f);
            }
            raft->RestartAnim();
            raft->Play();
        }
        FireParticles(kRaftDustPath);
        SetParticlesPausedDelayed(kRaftDustPath, true, kRaftDustSeconds);
        if (mWater)
            mWater->SetMessageText(SceneText("WaterHint2"));
        return eUseUsed;
    }
    return WarnIfItemIs(item, "Machete", "MachetePlanksWarning", false) ? eUseWarning : eUseNotTaken;
}

// Sends the raft from the shore to the water. One time t drives the ride, the change of picture
// and the delayed calls, so all of them stay together if the scene's "RaftMoveTime" changes.
void TLocationG::mUseRaft(ActiveObject& object)
{
    const Lume::LumeVector2 water = ScenePoint("RaftWater", 512.0f, 200.0f);
    const float t = SceneSeconds("RaftMoveTime", kRaftMoveSeconds);
    // A trace the player has not clicked by now is revealed by the ride itself, marked as
    // automatic.
    if (!mbTraceRevealed)
        RevealChildrenTrace(true);
    Scene* scene = GetCurrentScene();
    if (const std::shared_ptr<ClipBase> raft = scene != nullptr ? scene->FindObject("_root.Raft") : nullptr) {
        const Lume::LumeVector2 at = raft->GetWorldPosition();
        // The speed leads from where the raft is to the target. From (312, 300) to the default
        // (512, 200) in 4 s it is 50 and -25 px/s.
        MoveTransform(raft->GetTransform(), (water.x - at.x) / t, (water.y - at.y) / t, t, 0.0f, false);
    }
    // The shore picture fades out over the same t in which "_root.Raft.B" fades in, so one turns
    // into the other during the ride.
    if (const std::shared_ptr<Lume::TImageExRenderable> shore = CurrentImageAt("_root.Raft.A"))
        if (const std::shared_ptr<Lume::TFader>& fader = shore->GetFader())
            Lume::QueueFaderFadeCommand(fader, GetCommandManager(), 0.0f, t, 0.0f);
    if (const std::shared_ptr<Lume::TFaderInf> floating = LoopFaderAt("_root.Raft.B")) {
        floating->SetRiseTime(t);
        floating->Restart();
    }
    if (const std::shared_ptr<Lume::TFaderInf> ripples = LoopFaderAt("_root.Raft.RaftWater")) {
        ripples->SetRiseTime(0.5f);
        // The ripples start in the last quarter of the ride: with t = 4 s after 3 s, rising for
        // 0.5 s.
        AddCommand(Lume::BindMember(&TLocationG::mRestartRaftRipples, this), 0.0f, 0.75f * t);
    }
    // Once arrived, the raft bobs and rocks on the water.
    if (scene != nullptr && scene->FindObject("_root.Raft.B"))
        AddCommand(Lume::BindMember(&TLocationG::mRaftAfloat, this), 0.0f, t);
    PlaySound("SND_MG_RAFT_ON_WATER", 0, 1.0, false, 0.0f, false);
    if (mTunnel)
        mTunnel->SetMessageText(std::wstring());
    if (mArrowToH)
        mArrowToH->SetEnabled(true);
    object.mSetActive(false);
    if (mRaftWaterButton)
        mRaftWaterButton->mSetActive(true);
    // Set at departure and not on arrival, so mTunnelClick and mObservation2 respond while the
    // raft is still moving.
    mbRaftOnWater = true;
    AddCommand(Lume::BindMember(&TLocationG::mClearStatueMessage, this), 0.0f, t);
}

void TLocationG::mRestartRaftRipples()
{
    if (const std::shared_ptr<Lume::TFaderInf> ripples = LoopFaderAt("_root.Raft.RaftWater"))
        ripples->Restart();
}

void TLocationG::mRaftAfloat()
{
    Scene* scene = GetCurrentScene();
    const std::shared_ptr<ClipBase> afloat = scene != nullptr ? scene->FindObject("_root.Raft.B") : nullptr;
    if (!afloat)
        return;
    const auto waver = std::make_shared<TWaver>();
    waver->mfAmplitudeY = 1.0f;
    waver->mfSpeedY = 0.5f;
    waver->mfRotationAmplitude = 2.0f;
    waver->mfRotationSpeed = 0.5f;
    // Restarted after its values are set and before the clip receives it, so the motion begins
    // with these amplitudes and speeds.
    waver->Restart();
    afloat->SetModifier(waver);
}

void TLocationG::mClearStatueMessage()
{
    if (mStatute)
        mStatute->SetMessageText(std::wstring());
}

void TLocationG::mUseWaterRaft(ActiveObject&)
{
    ShowSceneText("RaftOnWaterUseHint");
}

// --- The columns, the statue, the trace ----------------------------------------------------------

eUseResult TLocationG::mColumnTest(ActiveObject&, std::shared_ptr<Item>& item)
{
    return WarnIfItemIs(item, "Machete", "ColumnHitWarning", false) ? eUseWarning : eUseNotTaken;
}

eUseResult TLocationG::mStatuteTest(ActiveObject&, std::shared_ptr<Item>&)
{
    // No item works on the statue and none draws a warning from here; its click does the work, in
    // mObservation2.
    return eUseNotTaken;
}

eUseResult TLocationG::mTunnelDef(ActiveObject&, std::shared_ptr<Item>&)
{
    return eUseNotTaken;
}

void TLocationG::mObservation2(ActiveObject& object)
{
    // Until the raft is on the water the click reveals nothing and the handler stays in place for
    // later.
    if (!mbRaftOnWater)
        return;
    const Lume::LumeVector2 at = object.GetPosition();
    const std::wstring message =
        mSubCenote.mScene ? mSubCenote.mScene->GetWString("Observation2", std::wstring()) : std::wstring();
    object.mOnClick = nullptr;
    RevealObservable(at.x, at.y, "G2", "G2_Observation1", AppText("G2_NOTE_OBS_1"), message, kMessageFade);
}

void TLocationG::mTraceClick(ActiveObject&)
{
    if (!mbTraceRevealed)
        RevealChildrenTrace(false);
}

// Reveals the trace for a click or for the raft's ride. Both callers test mbTraceRevealed first,
// and it is set at once here, so the trace is revealed a single time.
void TLocationG::RevealChildrenTrace(bool automatic)
{
    mbTraceRevealed = true;
    Lume::LumeVector2 at(0.0f, 0.0f);
    // Without the trace object the notice still comes, at (0, 0).
    if (mChildrenTrace) {
        if (mChildrenTrace->GetTransform())
            at = mChildrenTrace->GetTransform()->GetWorldPosition();
        mChildrenTrace->mOnClick = nullptr;
    }
    const std::wstring message =
        mSubCenote.mScene ? mSubCenote.mScene->GetWString("ChildrenTrace", std::wstring()) : std::wstring();
    // Revealed by the ride, the trace earns neither points nor the statistics event.
    RevealTrace(at.x, at.y, "G2", "G2_ChildrenTrace", AppText("G2_CHILDREN_TRACE_NOTE1"), message,
                kMessageFade, automatic);
}

// --- The ending ----------------------------------------------------------------------------------

void TLocationG::mTunnelClick(ActiveObject&)
{
    if (mbRaftOnWater)
        StartEnding();
}

void TLocationG::StartEnding()
{
    // The latch lets one departure through, so further clicks on the tunnel during the fade do not
    // start a second ending.
    if (!TakeDepartureLatch("the ending"))
        return;
    PlaySound(kNextLocationSound, 0, 1.0, false, 0.0f, false);
    const float t = FadeIn();
    // An empty call serves as a timer: its finish callback shows the cutscene when the fade is
    // over.
    if (const std::shared_ptr<TCommand> command = QueueDelayedCall({}, t))
        command->AddFinishCallback(Lume::BindMember(&TLocationG::mShowCutsceneOnEnd, this));
}

// Stops the fire loop, adds the closing note and shows the cutscene, whose end leads to
// GoToNextLocation.
void TLocationG::mShowCutsceneOnEnd()
{
    StopSound(kFireSound, true);
    AddMultiPartNote(kEndNote, "G1");
    try {
        mEndCutscene = std::make_shared<Cutscene>(GetApp(), kEndCutsceneFile);
    } catch (const std::exception& error) {
        // Without the cutscene the way on stays open.
        Lume::LogFormat("TLocationG: the cutscene cannot be shown - %s", error.what());
        // The same step the cutscene would have called at its end, so the player goes on either
        // way.
        GoToNextLocation();
        return;
    }
    mEndCutscene->mWeakSelf = mEndCutscene;
    mEndCutscene->SetUseFade(true);
    // Set before the cutscene is pushed, so it is in place whenever the cutscene ends.
    mEndCutscene->SetOnFinished(Lume::BindMember(&TLocationG::GoToNextLocation, this));
    if (Lume::LumeAppBase* app = AppOrGlobal())
        app->PushScreen(mEndCutscene, false);
}

void TLocationG::GoToNextLocation()
{
    // The cutscene pointer is null when its construction failed, because the assignment to
    // mEndCutscene was never reached.
    GoToNextLocationAfterCutscene(kNextLocationClass, mEndCutscene.get(), true);
}

// --- The fish ------------------------------------------------------------------------------------

void TLocationG::mFishAnim(float delay)
{
    // One chain of calls serves both sub-scenes. With neither of them current, the passed delay is
    // replaced by the idle wait and no fish jumps.
    if (mCurrentSubGame == &mSubDungeon || mCurrentSubGame == &mSubCenote) {
        // A positive delay only passes the time. At 0 a fish jumps now, and AnimateFishJump
        // returns the wait until the next one.
        if (!(delay > 0.0f))
            delay = AnimateFishJump(*this);
    } else {
        delay = kFishIdleSeconds;
    }
    // The next call always gets 0, so it jumps on arrival. If a jump returns 7 s, this function
    // runs again after 7 s and makes the next one.
    QueueDelayedCall(Lume::BindMember(&TLocationG::mFishAnim, this, 0.0f), delay);
}
