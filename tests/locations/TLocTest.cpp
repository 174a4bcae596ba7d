/*
 * Builds two small locations from fixture files and records what happens in them, so that tests
 * can check clicks, item use, delayed commands and saved state. In both, SetUp first empties the
 * object through Reset, then loads the scenes and ends by requesting the saved state. In TLocTest
 * the handlers pass progress along through shared fields: the door activates the chest, the chest
 * arms a call that the lamp later runs, and the hook's callback opens the way for the arrow.
 */
#include "locations/TLocTest.h"

#include "clips/Scene.h"
#include "game/ChangeLocationPtr.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "objects/Item.h"
#include "objects/ItemContainer.h"
#include "objects/ItemSlot.h"
#include "scene/Command.h"

#include <array>

LUME_SAVED_SCREEN(TLocTest)
LUME_SAVED_SCREEN(TLocTest2)
LUME_LOCATION_FIELDS_IMPL(TLocTest)
LUME_LOCATION_FIELDS_IMPL(TLocTest2)

LUME_REGISTER_HANDLER(TLocTest, mGoToNextLevelNow)
LUME_REGISTER_HANDLER(TLocTest, mOnPending)
LUME_REGISTER_HANDLER(TLocTest, mSetLampLit)
LUME_REGISTER_HANDLER(TLocTest, mSetCounter)
LUME_REGISTER_HANDLER(TLocTest, mSetLampLevel)
LUME_REGISTER_HANDLER(TLocTest, mClickDoor)
LUME_REGISTER_HANDLER(TLocTest, mClickChest)
LUME_REGISTER_HANDLER(TLocTest, mClickArrow)
LUME_REGISTER_HANDLER(TLocTest, mClickGate)
LUME_REGISTER_HANDLER(TLocTest, mUseOnObject)
LUME_REGISTER_HANDLER(TLocTest, mUseOnLamp)
LUME_REGISTER_HANDLER(TLocTest, mOnKeyHung)

namespace Lume::Testing {

std::string LocTestFixture(const std::string& name)
{
    return std::string(LUME_LOCATIONS_FIXTURES_DIR) + "/" + name;
}

} // namespace Lume::Testing

namespace {

using Lume::Testing::LocTestFixture;

const LocationBase::ItemRecord kLocTestItems[] = {
    {"Key", "Key", "KeyDef"},
    {},
};

// A null entry means the object has no handler of that kind: the lamp has no click handler and the
// arrow no use handler. Only the chest has false as its last value; mClickDoor activates it later.
const LocationBase::ObjectRecord<TLocTest> kLocTestRoomObjects[] = {
    {"_root", "Door", "DoorDef", &TLocTest::mClickDoor, &TLocTest::mUseOnObject, &TLocTest::mDoor, true},
    {"_root", "Chest", "ChestDef", &TLocTest::mClickChest, &TLocTest::mUseOnObject, &TLocTest::mChest, false},
    {"_root", "Lamp", "LampDef", nullptr, &TLocTest::mUseOnLamp, &TLocTest::mLamp, true},
    {"_root", "Arrow", "ArrowDef", &TLocTest::mClickArrow, nullptr, &TLocTest::mArrowObject, true},
};

const LocationBase::ObjectRecord<TLocTest> kLocTestCellarObjects[] = {
    {"_root", "Gate", "GateDef", &TLocTest::mClickGate, nullptr, &TLocTest::mGate, true},
};

} // namespace

// --- TLocTest -----------------------------------------------------------------------

TLocTest::TLocTest(Lume::LumeAppBase* app) : LocationBase(app)
{
    BuildFrame({&mRoom, &mCellar}, {"LocTestArt", "LocTestGame"});
}

TLocTest::TLocTest() : LocationBase()
{
    BuildFrame({&mRoom, &mCellar}, {"LocTestArt", "LocTestGame"});
}

TLocTest::~TLocTest() = default;

bool TLocTest::PlaySound(const std::string& name, int pan, double volume, bool loop, float stopAfter,
                         bool fadeOnStop)
{
    mSounds.push_back(name);
    return LocationBase::PlaySound(name, pan, volume, loop, stopAfter, fadeOnStop);
}

// miResets and mSounds are left alone, so they keep adding up over repeated resets. The progress
// values go back to the defaults in the class.
void TLocTest::Reset()
{
    ++miResets;
    mDoor.reset();
    mChest.reset();
    mLamp.reset();
    mArrowObject.reset();
    mGate.reset();
    mKey.reset();
    mHook.reset();
    mArrow.reset();
    mPointer.reset();
    mKeyHint.reset();
    mArrowHint.reset();
    mPending.reset();
    mArmedCall = nullptr;
    mRoom.Reset();
    mCellar.Reset();
    LocationBase::Reset();
    mbDoorOpen = false;
    mbKeyHung = false;
    mbLampLit = false;
    miPendingRuns = 0;
    miCounter = 0;
    mfLampLevel = 0.0f;
}

void TLocTest::SetUp()
{
    Reset();
    SetCurrentSubGame(&mRoom);
    SelectPlayList();
    SetStatisticsCounts(3, 0);
    LoadSubScene(mRoom, LocTestFixture("loc_test_1.xml"));
    LoadSubScene(mCellar, LocTestFixture("loc_test_2.xml"));

    // Both object tables name "_root" as parent, so the current sub-scene must be switched before
    // each CreateObjects. The room comes second and stays current for the key, hook and pointers
    // made next.
    SetCurrentSubGame(&mCellar);
    CreateObjects<TLocTest>(this, kLocTestCellarObjects);

    SetCurrentSubGame(&mRoom);
    CreateObjects<TLocTest>(this, kLocTestRoomObjects);
    mKey = CreateItemFromDef(ItemGroup(kLocTestItems, 0)[0].Names());
    PlaceItemOnScreen(mKey, 300.0f, 560.0f, false);
    mHook = CreateItemSlotFromDef("_root", "Hook", "HookDef", std::make_unique<ItemNameCondition>("Key"),
                                  std::make_unique<ItemNameCondition>("Key"),
                                  Lume::BindMember(&TLocTest::mOnKeyHung, this));
    // mChest and mArrowObject are passed on here, so the room's table must have been created
    // already.
    mPointer = CreateMinigamePointer("M1", mChest, true);
    mArrow = CreateChangeLocationPtr("MacroB", "ArrowL", "SND_COMMON_MACRO_PTR", mArrowObject, false);

    EnterFirstSubScene(mRoom);

    mKeyHint = AddUseHint(1, &mRoom, "Key", "Hook", 1);
    // This hint requires hint 1, the use of the key on the hook.
    mArrowHint = AddClickHint(2, &mRoom, "Arrow", 1, MakeRequiredHint(1));

    LoadCriticalMoments(LocTestFixture("loc_test_critical.xml"));
    DiscoverInNotebook("A");
    RequestLoadState();
}

void TLocTest::mGoToNextLevelNow()
{
    GoToNextLocation("TLocationB");
}

void TLocTest::mOnPending()
{
    ++miPendingRuns;
}

void TLocTest::mSetLampLit(bool lit)
{
    mbLampLit = lit;
}

void TLocTest::mSetCounter(int value)
{
    miCounter = value;
}

void TLocTest::mSetLampLevel(float level)
{
    mfLampLevel = level;
}

// The flag lets only the first click through. Two clicks queue one command, so miPendingRuns goes
// from 0 to 1 after 5 seconds, not to 2.
void TLocTest::mClickDoor(ActiveObject& object)
{
    (void)object;
    if (mbDoorOpen)
        return;
    mbDoorOpen = true;
    if (mChest)
        mChest->mSetActive(true);
    mPending = AddCommand(Lume::BindMember(&TLocTest::mOnPending, this), 0.0f, kPendingDelay);
}

void TLocTest::mClickChest(ActiveObject& object)
{
    (void)object;
    // The argument true is bound now, but mbLampLit changes only when mUseOnLamp runs the call.
    mArmedCall = Lume::BindMember(&TLocTest::mSetLampLit, this, true);
}

void TLocTest::mClickArrow(ActiveObject& object)
{
    (void)object;
    // The flag is tested here as well, independently of whether mArrow is enabled.
    if (mbKeyHung)
        mGoToNextLevelNow();
}

void TLocTest::mClickGate(ActiveObject& object)
{
    (void)object;
    GoToSubGame(&mRoom);
}

eUseResult TLocTest::mUseOnObject(ActiveObject& object, std::shared_ptr<Item>& item)
{
    (void)object, (void)item;
    return eUseNotTaken;
}

// The key gives eUseWarning whether or not a call is armed. The call stays armed afterwards, and
// running it again just sets the same flag.
eUseResult TLocTest::mUseOnLamp(ActiveObject& object, std::shared_ptr<Item>& item)
{
    (void)object;
    if (!item || item->GetName() != "Key")
        return eUseNotTaken;
    if (mArmedCall)
        mArmedCall();
    return eUseWarning;
}

void TLocTest::mOnKeyHung(ItemSlot& slot, std::shared_ptr<Item>& item, bool hung)
{
    (void)slot, (void)item;
    mbKeyHung = hung;
    // SetUp creates the hook before mArrow, hence the null test. A false value disables the arrow
    // again.
    if (mArrow)
        mArrow->SetEnabled(hung);
}

// --- TLocTest2 ----------------------------------------------------------------------

TLocTest2::TLocTest2(Lume::LumeAppBase* app) : LocationBase(app)
{
    BuildFrame({&mPlace}, {"LocTestArt"});
}

TLocTest2::TLocTest2() : LocationBase()
{
    BuildFrame({&mPlace}, {"LocTestArt"});
}

TLocTest2::~TLocTest2() = default;

// msSceneFile keeps its value, since SetUp reads it after this call; a name chosen beforehand
// therefore still takes effect.
void TLocTest2::Reset()
{
    mPlace.Reset();
    LocationBase::Reset();
    mbVisited = false;
}

void TLocTest2::SetUp()
{
    Reset();
    SetCurrentSubGame(&mPlace);
    SelectPlayList();
    LoadSubScene(mPlace, LocTestFixture(msSceneFile));
    mbVisited = true;
    EnterFirstSubScene(mPlace);
    DiscoverInNotebook("B");
    RequestLoadState();
}
