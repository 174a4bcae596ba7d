// The set-up of location I as far as the handlers of I1 need it: the three
// scenes with the shared parts, I1's objects, pointers and arrows, the ways
// back from I2 and I3, the stone, the stalactite search, the timers and I1's
// click hints. The objects of I2 and I3, the island search, the rest of the
// hint table and the critical moments come with those sub-scenes.

#include "locations/TLocationI.h"

#include "clips/Scene.h"
#include "game/ChangeLocationPtr.h"
#include "game/MenuInterface.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "objects/Item.h"
#include "objects/ItemsUseAnimations.h"
#include "objects/ObjectsContainer.h"

namespace {

using LocationIRow = LocationBase::ObjectRecord<TLocationI>;

const LocationIRow kLocationII1Objects[] = {
    {"_root", "BrokenStals", "BrokenStalsDef", &TLocationI::mStalsClick, nullptr, &TLocationI::mBrokenStals},
    {"_root", "Barrel", "BarrelDef", nullptr, &TLocationI::mBarrelTest, nullptr},
    {"_root", "I1Trace", "I1TraceDefDef", &TLocationI::mI1Trace, nullptr, &TLocationI::mTraceObject},
    {"_root", "BigRockTrigg", "BigRockTriggDef", nullptr, nullptr, &TLocationI::mBigRockTrigg, false},
};

const char* const kLocationIStatues[3][2] = {
    {"Statute1", "Statute1Def"}, {"Statute2", "Statute2Def"}, {"Statute3", "Statute3Def"}};

} // namespace

void TLocationI::SetUpScene()
{
    Reset();
    for (const char* file : kTextFiles)
        LoadTexts(file);

    LoadSubScene(mI1, kSceneI1File);
    LoadSubScene(mI2, kSceneI2File);
    // I3 shows I2's objects container.
    SharedParts withoutItems;
    withoutItems.items.clear();
    LoadSubScene(mI3, kSceneI3File, withoutItems);
    if (mI2.mObjectsContainer)
        mI3.mScene->PlaceObject("_root.Items",
                                std::make_shared<LocationPart>(LocationPart::Kind::Items,
                                                               SubGameIndexOf(&mI2), mI2.mObjectsContainer),
                                "Items", false);
    ClearPuzzleState();

    // I1.
    GoToSubGame(&mI1);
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
    BindTrapPointer();
    mI1MinigamePointers[1] = CreateMinigamePointer("M2", mDoors[0], false);
    mI1MinigamePointers[2] = CreateMinigamePointer("M3", mDoors[1], false);
    mDoorArrows[0] = CreateChangeLocationPtr("ArrowI2", "Arrow", "SND_COMMON_LOCATION_PTR", mDoors[0], false);
    mDoorArrows[1] = CreateChangeLocationPtr("ArrowI3", "Arrow", "SND_COMMON_LOCATION_PTR", mDoors[1], false);
    std::shared_ptr<Item> machete;
    GiveItem(kMachete.Names(), machete);
    if (machete)
        machete->SetUseAnimation(&ItemsUseAnimations::mMacheteAnim);
    if (mBigRockTrigg)
        mBigRockTrigg->mSetActive(false);

    // I2: the way back.
    GoToSubGame(&mI2);
    const std::shared_ptr<ActiveObject> shelf =
        SetClickHandler(CreateActiveObjectFromDef("_root", "Shelf", "ShelfDef"),
                        Lume::BindMember(&TLocationI::mShelfClick, this));
    mI2ArrowI1 = CreateChangeLocationPtr("ArrowI1", "Arrow", "", shelf, true);

    // I3: the way back and the stone.
    GoToSubGame(&mI3);
    mI1Trigg = SetClickHandler(CreateActiveObjectFromDef("_root", "I1Trigg", "I1TriggDef"),
                               Lume::BindMember(&TLocationI::mGotoI1Click, this));
    mI3ArrowI1 = CreateChangeLocationPtr("ArrowI1", "Arrow", "", mI1Trigg, true);
    for (const ItemRecord& record : ItemGroup(kStones, 0))
        if (const std::shared_ptr<Item> stone = CreateItemFromDef(record.Names()))
            PlaceItemOnScreen(stone, 0.0f, 0.0f, true);

    // The stalactite search.
    GoToSubGame(&mStalsHO.GetSubGame());
    mStalsHO.LoadElements(kStalsSearchFile, GetSharedThis());
    mStalsHO.SetOnFinished(Lume::BindMember(&TLocationI::mStalsWin, this));

    GoToSubGame(&mI1);
    ShowMajorHint(true);
    GoToSubGame(&mI1);

    for (void (TLocationI::*timer)() :
         {&TLocationI::mI1ParticleEff1, &TLocationI::mI1ParticleEff2, &TLocationI::mI1ParticleEff3,
          &TLocationI::mI1ParticleEff4, &TLocationI::mI1ParticleEff5, &TLocationI::mI1ParticleEff6,
          &TLocationI::mI1ParticleEff7})
        (this->*timer)();

    mTrapHint = AddClickHint(10, &mI1, "M1", 99999);
    mStalsHint = AddClickHint(20, &mI1, "BrokenStals", 99999);
    mDoorHints[0] = AddClickHint(30, &mI1, "I2Door", 99999);
    mDoorHints[1] = AddClickHint(40, &mI1, "I3Door", 99999);

    DiscoverInNotebook("I1");
    mMakeAnimalSound();
    mMakeTreesSound();
    mFishAnim(kFishIdleCheck);
    SelectPlayList();
    SetStatisticsCounts(1, 1);
    RequestLoadState();
    RequestSaveState();
}
