// The set-up of location I: the three scenes with the shared parts, the
// objects, pointers and arrows of I1, I2 and I3, the machete, the plank and the
// stone, both searches, the timers, the hint table, the critical moments, the
// notebook, the music and the statistics, then the saved state asked for.

#include "locations/TLocationI.h"

#include "clips/Scene.h"
#include "game/ChangeLocationPtr.h"
#include "game/MenuInterface.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "objects/Item.h"
#include "objects/ItemsUseAnimations.h"
#include "objects/ObjectsContainer.h"

#include <span>

namespace {

using LocationIRow = LocationBase::ObjectRecord<TLocationI>;

// Columns run parent, object name, definition, click handler, use handler, then the member that
// receives the object. These rows go straight to CreateObjects, without the definition check that
// the I2 and I3 rows get.
const LocationIRow kLocationII1Objects[] = {
    {"_root", "BrokenStals", "BrokenStalsDef", &TLocationI::mStalsClick, nullptr, &TLocationI::mBrokenStals},
    {"_root", "Barrel", "BarrelDef", nullptr, &TLocationI::mBarrelTest, nullptr},
    {"_root", "I1Trace", "I1TraceDefDef", &TLocationI::mI1Trace, nullptr, &TLocationI::mTraceObject},
    {"_root", "BigRockTrigg", "BigRockTriggDef", nullptr, nullptr, &TLocationI::mBigRockTrigg, false},
};

// Row order counts: SetUpScene creates the first row alone, then Shelf, then the rest. A row put
// in front of Cliff would move Cliff behind Shelf.
const LocationIRow kLocationII2Objects[] = {
    {"_root", "Cliff", "CliffDef"},   {"_root", "Roots", "RootsDef", nullptr, &TLocationI::mRootsTest},
    {"_root", "Island", "IslandDef"}, {"_root", "Bridge", "BridgeDef", nullptr, &TLocationI::mBridgeTest},
    {"_root", "Stairs", "StairsDef"}, {"_root", "Gate", "GateDef"},
    {"_root", "Relief", "ReliefDef"},
};

// A row with a member also fixes what later set-up can rely on: when the scene lacks I3GateDef,
// mI3Gate is null and the arrow to J is not made.
const LocationIRow kLocationII3Objects[] = {
    {"_root", "Cliff", "CliffDef"},
    {"_root", "I3Island", "I3IslandDef", &TLocationI::mIslands1Click, &TLocationI::mIslands1Test,
     &TLocationI::mI3Island},
    {"_root", "Island2", "Island2Def", &TLocationI::mIslands2Click, &TLocationI::mIslands2Test,
     &TLocationI::mIsland2, false},
    {"_root", "BigIsland", "BigIslandDef", nullptr, &TLocationI::mI3BigIslandTest},
    {"_root", "MovedRaft", "MovedRaftDef", nullptr, nullptr, &TLocationI::mMovedRaft, false},
    {"_root", "Bridge", "BridgeDef", nullptr, &TLocationI::mI3BridgeTest},
    {"_root", "I3Gate", "I3GateDef", &TLocationI::mI3GateClick, nullptr, &TLocationI::mI3Gate},
    {"_root", "Stairs", "StairsDef", nullptr, nullptr, &TLocationI::mI3Stairs},
    {"_root", "RootTrigg", "RootTriggDef", nullptr, &TLocationI::mI3RootTest},
    {"_root", "Relief", "ReliefDef", &TLocationI::mI3ReliefClick, &TLocationI::mI3ReliefTest,
     &TLocationI::mI3Relief},
};

// Row i fills mStatues[i], and the three objects share the use handler mTestStatute. The row count
// must match the size of mStatues, which bounds the loop.
const char* const kLocationIStatues[3][2] = {
    {"Statute1", "Statute1Def"}, {"Statute2", "Statute2Def"}, {"Statute3", "Statute3Def"}};

} // namespace

// The answer depends on mCurrentSubGame, so GoToSubGame must come first. The same name can be
// present in one sub-scene and absent in another; without a current sub-scene the answer is false.
bool TLocationI::DefinitionPresent(const char* definition) const
{
    const Scene* scene = mCurrentSubGame != nullptr ? mCurrentSubGame->mScene.get() : nullptr;
    if (scene != nullptr && definition != nullptr && scene->FindVariable(definition) != nullptr)
        return true;
    // The index counts from 0 and the scene names from 1, so index 1 is logged as I2. A null
    // definition is logged as an empty name.
    Lume::LogFormat("TLocationI: sub-scene I%d has no definition '%s' - left out\n",
                    SubGameIndexOf(mCurrentSubGame) + 1, definition != nullptr ? definition : "");
    return false;
}

// Each row is handed on as a span of one, so a missing definition drops that row alone and the
// others keep their order. The member of a dropped row is reset, which lets callers test it for
// null.
void TLocationI::CreateLocationIObjects(std::span<const ObjectRecord<TLocationI>> rows)
{
    for (const ObjectRecord<TLocationI>& row : rows) {
        if (DefinitionPresent(row.definition))
            CreateObjects<TLocationI>(this, std::span(&row, 1));
        else if (row.member != nullptr)
            (this->*(row.member)).reset();
    }
}

// The result may be null. SetUpScene therefore tests the shelf and mI1Trigg before it hangs an
// arrow on them.
std::shared_ptr<ActiveObject> TLocationI::ObjectIfDefined(const char* name, const char* definition)
{
    return DefinitionPresent(definition) ? CreateActiveObjectFromDef("_root", name, definition) : nullptr;
}

// The check comes before the item is made, so a record the current scene does not define creates
// nothing.
void TLocationI::PlaceItemIfDefined(const ItemRecord& record)
{
    if (!DefinitionPresent(record.definition))
        return;
    if (const std::shared_ptr<Item> item = CreateItemFromDef(record.Names()))
        PlaceItemOnScreen(item, 0.0f, 0.0f, true);
}

// Order matters throughout: each GoToSubGame selects the scene that the creation calls after it
// work on, and objects must exist before the pointers and arrows attached to them.
void TLocationI::SetUpScene()
{
    Reset();
    for (const char* file : kTextFiles)
        LoadTexts(file);

    LoadSubScene(mI1, kSceneI1File);
    LoadSubScene(mI2, kSceneI2File);
    // I3 shows I2's objects container.
    SharedParts withoutItems;
    // The shared items part is taken out for I3 only, because I2's container is put at _root.Items
    // just below.
    withoutItems.items.clear();
    LoadSubScene(mI3, kSceneI3File, withoutItems);
    // I2 must be loaded by now. The part carries I2's index although it sits in I3's scene, and
    // both scenes hold the same container, so a change to it through one shows in the other.
    if (mI2.mObjectsContainer)
        mI3.mScene->PlaceObject("_root.Items",
                                std::make_shared<LocationPart>(LocationPart::Kind::Items,
                                                               SubGameIndexOf(&mI2), mI2.mObjectsContainer),
                                "Items", false);
    ClearPuzzleState();

    // I1.
    GoToSubGame(&mI1);
    // Index 0 is the way to I2 and index 1 the way to I3, here as in mDoorArrows and mDoorHints.
    mDoors[0] = SetClickHandler(CreateActiveObjectFromDef("_root", "I2Door", "I2DoorDef"),
                                Lume::BindMember(&TLocationI::mGate1Click, this));
    mDoors[1] = SetClickHandler(CreateActiveObjectFromDef("_root", "I3Door", "I3DoorDef"),
                                Lume::BindMember(&TLocationI::mGate2Click, this));
    CreateObjects<TLocationI>(this, kLocationII1Objects);
    for (std::size_t i = 0; i < mStatues.size(); ++i)
        mStatues[i] = SetUseHandler(
            CreateActiveObjectFromDef("_root", kLocationIStatues[i][0], kLocationIStatues[i][1]),
            Lume::BindMember(&TLocationI::mTestStatute, this));
    mI1MinigamePointers[0] = CreateMinigamePointerWithHandler(
        "M1", [this] { StartTrap(); }, true);
    // Needs the M1 pointer made just above, whose object it rebinds.
    BindTrapPointer();
    // The pointer index runs one ahead of the door index, since slot 0 is the trap: pointer 1
    // belongs to door 0, pointer 2 to door 1.
    mI1MinigamePointers[1] = CreateMinigamePointer("M2", mDoors[0], false);
    mI1MinigamePointers[2] = CreateMinigamePointer("M3", mDoors[1], false);
    mDoorArrows[0] = CreateChangeLocationPtr("ArrowI2", "Arrow", "SND_COMMON_LOCATION_PTR", mDoors[0], false);
    mDoorArrows[1] = CreateChangeLocationPtr("ArrowI3", "Arrow", "SND_COMMON_LOCATION_PTR", mDoors[1], false);
    std::shared_ptr<Item> machete;
    // GiveItem hands the item back through its second argument; the animation is set only if one
    // arrived.
    GiveItem(kMachete.Names(), machete);
    if (machete)
        machete->SetUseAnimation(&ItemsUseAnimations::mMacheteAnim);
    if (mBigRockTrigg)
        mBigRockTrigg->mSetActive(false);

    // I2: the roots, the bridge, the way back and the plank. An object whose
    // definition the scene lacks is left out, and so is what hangs on it.
    GoToSubGame(&mI2);
    // Creates Cliff alone so that Shelf comes second; subspan(1) then continues with Roots. Shelf
    // has no row because its object is kept only in a local, for the arrow.
    CreateLocationIObjects(std::span(kLocationII2Objects).first(1));
    const std::shared_ptr<ActiveObject> shelf = SetClickHandler(
        ObjectIfDefined("Shelf", "ShelfDef"), Lume::BindMember(&TLocationI::mShelfClick, this));
    CreateLocationIObjects(std::span(kLocationII2Objects).subspan(1));
    if (shelf)
        mI2ArrowI1 = CreateChangeLocationPtr("ArrowI1", "Arrow", "", shelf, true);
    PlaceItemIfDefined(kLongPlank);
    mPlankTrigg = ObjectIfDefined("PlankTrigg", "PlankTriggDef");

    // I3: the islands, the raft, the gate, the ways and the stone.
    GoToSubGame(&mI3);
    mI1Trigg = SetClickHandler(ObjectIfDefined("I1Trigg", "I1TriggDef"),
                               Lume::BindMember(&TLocationI::mGotoI1Click, this));
    CreateLocationIObjects(kLocationII3Objects);
    if (mI1Trigg)
        mI3ArrowI1 = CreateChangeLocationPtr("ArrowI1", "Arrow", "", mI1Trigg, true);
    if (mI3Gate)
        mArrowJ = CreateChangeLocationPtr("ArrowJ", "ArrowL", "SND_COMMON_MACRO_PTR", mI3Gate, false);
    // The group has two records and the last is the null end mark, so one stone is placed.
    for (const ItemRecord& record : ItemGroup(kStones, 0))
        PlaceItemIfDefined(record);

    // The stalactite search.
    GoToSubGame(&mStalsHO.GetSubGame());
    mStalsHO.LoadElements(kStalsSearchFile, GetSharedThis());
    mStalsHO.SetOnFinished(Lume::BindMember(&TLocationI::mStalsWin, this));
    // The island search.
    GoToSubGame(&mIslandsHO.GetSubGame());
    mIslandsHO.LoadElements(kIslandsSearchFile, GetSharedThis());
    mIslandsHO.SetOnFinished(Lume::BindMember(&TLocationI::mI3WinHO, this));

    GoToSubGame(&mI1);
    ShowMajorHint(true);
    // Selected again so that I1 is current for the timers, whatever ShowMajorHint left selected.
    GoToSubGame(&mI1);

    // One direct call starts each loop, as the handler queues its own next run. A second call
    // would start a second chain beside the first.
    for (void (TLocationI::*timer)() :
         {&TLocationI::mI1ParticleEff1, &TLocationI::mI1ParticleEff2, &TLocationI::mI1ParticleEff3,
          &TLocationI::mI1ParticleEff4, &TLocationI::mI1ParticleEff5, &TLocationI::mI1ParticleEff6,
          &TLocationI::mI1ParticleEff7})
        (this->*timer)();

    // The first argument is the number by which later hints name this one as a requirement, so
    // renumbering means changing those references too.
    mTrapHint = AddClickHint(10, &mI1, "M1", 99999);
    mStalsHint = AddClickHint(20, &mI1, "BrokenStals", 99999);
    mDoorHints[0] = AddClickHint(30, &mI1, "I2Door", 99999);
    mDoorHints[1] = AddClickHint(40, &mI1, "I3Door", 99999);
    AddPickHint(50, &mI3, "Stone", 1);
    // The chain runs stone 50, barrel 60, three boards 70, bridge 80, plank 90, each waiting for
    // the one before.
    AddUseHint(60, &mI1, "Stone", "Barrel", 1, MakeRequiredHint(50));
    AddPickHint(70, &mI1, "Board", 3, MakeRequiredHint(60));
    AddUseHint(80, &mI2, "Board", "Bridge", 3, MakeRequiredHint(70));
    AddPickHint(90, &mI2, "LongPlank", 1, MakeRequiredHint(80));
    AddUseHint(100, &mI2, "Machete", "Roots", 1);
    AddUseHint(110, &mI3, "Machete", "RootTrigg", 1);
    AddUseHint(120, &mI3, "ThickRoot", "I3Island", 1);
    // Hints 130, 140 and 150 each wait for 120 but not for one another, so the raft's parts may be
    // used in any order.
    AddUseHint(130, &mI3, "StalsAll", "Island2", 1, MakeRequiredHint(120));
    AddUseHint(140, &mI3, "LongPlank", "Island2", 1, MakeRequiredHint(120));
    AddUseHint(150, &mI3, "ThinRoots", "Island2", 1, MakeRequiredHint(120));
    // The inner call joins 130 and 140 and the outer adds 150, so all three are required before
    // the click on Island2.
    AddClickHint(160, &mI3, "Island2", 1, MakeAndRequired(MakeAndRequired(MakeRequiredHint(130), 140), 150));
    AddClickHint(170, &mI3, "I3Gate", 1, MakeRequiredHint(160));
    AddLocationHint(&mI1, "I2Door", &mI2);
    AddLocationHint(&mI1, "I3Door", &mI3);
    AddLocationHint(&mI2, "Shelf", nullptr);
    AddLocationHint(&mI3, "I1Trigg", nullptr);

    LoadCriticalMoments(kCriticalMomentsFile);

    DiscoverInNotebook("I1");
    // I1 is current here, so these first runs are silent and only queue the next ones.
    mMakeAnimalSound();
    mMakeTreesSound();
    mFishAnim(kFishIdleCheck);
    SelectPlayList();
    SetStatisticsCounts(1, 1);
    // Asked for last, once the objects, hints and timers are in place.
    RequestLoadState();
    RequestSaveState();
}
