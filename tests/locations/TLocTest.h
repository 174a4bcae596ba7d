// The test locations of the location frame: TLocTest, a location of two
// sub-scenes built as the game's locations are, and TLocTest2, the location
// its arrow leads to. Tests enter them into the location factory as
// "TLocationA" and "TLocationB".
#pragma once

#include "locations/LocationBase.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class ChangeLocationPtr;
class ItemSlot;
class MinigamePointer;

namespace Lume::Testing {

// The scene files of the test locations (tests/locations/fixtures).
std::string LocTestFixture(const std::string& name);

} // namespace Lume::Testing

// Sub-scene 1 (loc_test_1.xml): the door, the chest (inactive until the door
// opens, under the minigame pointer "M1") and the lamp from the object table;
// the key lying on the floor; the hook that takes the key; the arrow object
// with the arrow "MacroB" to the next location (enabled once the key hangs).
// Sub-scene 2 (loc_test_2.xml): the gate back to the room. Two hints (use the
// key on the hook, then click the arrow). Opening the door queues a pending
// command that counts a run after five seconds; the chest arms a call that
// lights the lamp.
class TLocTest : public LocationBase {
public:
    static constexpr float kPendingDelay = 5.0f;

    explicit TLocTest(Lume::LumeAppBase* app);
    TLocTest();
    ~TLocTest() override;

    std::string GetTypeName() const override { return "TLocTest"; }
    void Reset() override;

    // --- Handlers, registered in this order ---
    void mGoToNextLevelNow();
    void mOnPending();
    void mSetLampLit(bool lit);
    void mSetCounter(int value);
    void mSetLampLevel(float level);
    void mClickDoor(ActiveObject& object);
    void mClickChest(ActiveObject& object);
    void mClickArrow(ActiveObject& object);
    void mClickGate(ActiveObject& object);
    eUseResult mUseOnObject(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mUseOnLamp(ActiveObject& object, std::shared_ptr<Item>& item);
    void mOnKeyHung(ItemSlot& slot, std::shared_ptr<Item>& item, bool hung);

    template <class Archive> void Fields(Archive& ar)
    {
        LUME_FIELD(mbDoorOpen);
        LUME_FIELD(mbKeyHung);
        LUME_FIELD(mbLampLit);
        LUME_FIELD(miPendingRuns);
        LUME_FIELD(miCounter);
        LUME_FIELD(mfLampLevel);
        LUME_FIELD(mDoor);
        LUME_FIELD(mChest);
        LUME_FIELD(mLamp);
        LUME_FIELD(mArrowObject);
        LUME_FIELD(mKey);
        LUME_FIELD(mHook);
        LUME_FIELD(mArrow);
        LUME_FIELD(mPointer);
        LUME_FIELD(mKeyHint);
        LUME_FIELD(mArrowHint);
        LUME_FIELD(mPending);
        LUME_FIELD(mArmedCall);
    }
    LUME_LOCATION_FIELDS()

    sSubGame& Room() { return mRoom; }
    sSubGame& Cellar() { return mCellar; }

    // Saved.
    bool mbDoorOpen = false;
    bool mbKeyHung = false;
    bool mbLampLit = false;
    std::int32_t miPendingRuns = 0;
    std::int32_t miCounter = 0;
    float mfLampLevel = 0.0f;
    std::shared_ptr<ActiveObject> mDoor;
    std::shared_ptr<ActiveObject> mChest;
    std::shared_ptr<ActiveObject> mLamp;
    std::shared_ptr<ActiveObject> mArrowObject;
    std::shared_ptr<Item> mKey;
    std::shared_ptr<ItemSlot> mHook;
    std::shared_ptr<ChangeLocationPtr> mArrow;
    std::shared_ptr<MinigamePointer> mPointer;
    std::shared_ptr<cHintBase> mKeyHint;
    std::shared_ptr<cHintBase> mArrowHint;
    std::shared_ptr<TCommand> mPending;
    std::function<void()> mArmedCall;

    // Not saved: what the tests look at.
    std::shared_ptr<ActiveObject> mGate;
    int miResets = 0;
    std::vector<std::string> mSounds;
    bool PlaySound(const std::string& name, int pan = 0, double volume = 1.0, bool loop = false,
                   float stopAfter = 0.0f, bool fadeOnStop = false) override;

protected:
    void SetUp() override;

private:
    sSubGame mRoom;
    sSubGame mCellar;
};

// The location after TLocTest: one sub-scene and one saved flag.
class TLocTest2 : public LocationBase {
public:
    explicit TLocTest2(Lume::LumeAppBase* app);
    TLocTest2();
    ~TLocTest2() override;

    std::string GetTypeName() const override { return "TLocTest2"; }
    void Reset() override;

    template <class Archive> void Fields(Archive& ar) { LUME_FIELD(mbVisited); }
    LUME_LOCATION_FIELDS()

    bool mbVisited = false;
    // The scene file of its one sub-scene (a fixture name).
    std::string msSceneFile = "loc_test_next.xml";

protected:
    void SetUp() override;

private:
    sSubGame mPlace;
};

LUME_LOCATION_KEY(TLocTest)
LUME_LOCATION_KEY(TLocTest2)
