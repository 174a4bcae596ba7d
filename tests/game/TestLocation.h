// The game test harness, part 3: a location built as the game's locations
// are, from two sub-scene files, with use handlers that answer as a test
// scripts them; and a fixture that loads its pictures and variables.
#pragma once

#include "game/HOSubgame.h"
#include "game/TakeUseGamesBase.h"
#include "game/TestScreen.h"
#include "objects/ActiveObject.h"

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/tracking.hpp>
#include <boost/serialization/void_cast.hpp>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class Item;
class ItemSlot;
class MinigamePointer;

namespace Lume {
class MemoryImage;
}

namespace Lume::Testing {

// The scene files of the two sub-scenes (tests/game/fixtures/take_use_1.xml and take_use_2.xml).
std::string TakeUseScenePath(int subScene);
// The hidden-object sub-game's scene file (tests/game/fixtures/ho_subgame.xml).
std::string HOSubgameScenePath();

// Sub-scene 1: the objects "Door", "Chest" and "Lamp" (created in this order,
// each from its <Name>Def), the slot "Hook" (takes the item "Key"), the items
// "Key" and "Hammer" from the scene file, the arrow "_root.Arrow" and the
// variables "DefaultCantUse", "LocationStartHint", "HighlightPos",
// "MajorHintHighlight", "MajorHintSnd" and "HammerWarning". Sub-scene 2: the
// object "Gate" and a start hint without highlight. Sub-scene 3, only with
// mHiddenObjectRoom set: the hidden-object room (take_use_3.xml), whose scene
// file's hidden-object items make the list "Finds" of three kinds. Added to the window it
// starts (reset, fade in, then its set-up builds its sub-scenes, selects the
// first, and shows the major hint unless told not to). With mHOScene set it
// also keeps a hidden-object sub-game (mHO) as its last sub-scene, set up from
// that file, and saves it last among its fields.
class TestLocation : public TakeUseGamesBase {
public:
    // Where the inventory bar lies.
    static constexpr float kBarX = 152.0f;
    static constexpr float kBarY = 700.0f;

    struct UseRecord {
        std::string object;
        std::string item;
    };

    explicit TestLocation(LumeAppBase* app);
    // For loading: the process-wide application.
    TestLocation();
    ~TestLocation() override;

    void AddedToManager(WidgetManager* manager) override;
    void Start() override;
    void Leave() override;
    // The current sub-scene, its objects, the inventory bar, particles and overlays.
    void Draw(Graphics* g) override;
    void Reset() override;
    // As a location's: the inventory's flights advance after the screen's tick.
    void UpdateTick() override;
    std::string GetTypeName() const override { return "TestLocation"; }
    void SaveLocation() override { SaveLocationState(); }
    void OnItemTaken(bool fromContainer, bool fromScene) override;
    void OnUseFinished(bool used, bool returnedToInventory) override;
    // Records the name, then plays as usual.
    bool PlaySound(const std::string& name, int pan = 0, double volume = 1.0, bool loop = false,
                   float stopAfter = 0.0f, bool fadeOnStop = false) override;

    // Records the text and fade, then shows as usual.
    float ShowMessage(const std::wstring& text, float fade) override;
    // Records the id and place, then spawns as usual.
    std::shared_ptr<Pfx::pfxParticleSystem> SpawnParticles(const std::string& id, float x, float y,
                                                           bool flag) override;
    // Counts the menu bar's skip-or-finish requests.
    void SkipGame() override { ++mSkips; }

    // Where the tutorial box's close will highlight; (-1, -1) when it will not.
    LumeVector2 PendingHighlight() const;
    void ClearCurrentSubGame() { mCurrentSubGame = nullptr; }
    void MarkHintDone(int id) { mHintDone[std::size_t(id)] = 1; }

    // mSavedMembers, then with it the bar, the lever and the pointer; then
    // whether it has a hidden-object sub-game, and with it its record.
    void SaveFields(Lume::BinaryOArchive& ar) override;
    void LoadFields(Lume::BinaryIArchive& ar) override;
    // The lever's click handler: counts the pulls.
    void mOnLever(ActiveObject& lever);
    // The hidden-object sub-game's completion: counts the calls.
    void mOnHOFinished() { ++mHOFinished; }

    // The use handler of every object: records the use, answers mAnswers[object
    // name] (0 when not scripted), and drops the item first when the object is
    // in mConsumeOn. The lamp warns of the hammer ("HammerWarning") and answers 2.
    eUseResult mUseOnObject(ActiveObject& object, std::shared_ptr<Item>& item);
    // The click handler of every object: records the name.
    void mClickObject(ActiveObject& object);

    sSubGame& First() { return mFirst; }
    sSubGame& Second() { return mSecond; }
    sSubGame& Third() { return mThird; }
    // The object of that name in the sub-scene's list; null when none.
    std::shared_ptr<ActiveObject> Object(const sSubGame& sub, const std::string& name) const;
    std::shared_ptr<ItemSlot> Hook() const;
    // The item of that name lying in the sub-scene, in a slot, in the hand or in the bar.
    Item* FindItem(const std::string& name) const;

    bool mStartOnArrival = true;
    bool mShowMajorHintAtSetUp = true;
    // The set-up builds the hidden-object room as a third sub-scene (not selected).
    bool mHiddenObjectRoom = false;
    // Not empty: the set-up loads the hidden-object sub-game from this file,
    // its completion bound to mOnHOFinished.
    std::string mHOScene;
    HOSubgame mHO;
    int mHOFinished = 0;
    // Off: a taken item stays in the hand (not offered to the lists).
    bool mOfferTakenItems = true;
    int mSetUps = 0;
    int mSkips = 0;
    // The set-up also makes the members a location keeps outside its
    // sub-scenes and saves itself: a shared pointer to its bar, the lever
    // (in sub-scene 1, clicked through mOnLever) and a minigame pointer at
    // "_root.M1" on the door.
    bool mSavedMembers = false;
    std::shared_ptr<TMenuIntereface> mBar;
    std::shared_ptr<ActiveObject> mLever;
    std::shared_ptr<MinigamePointer> mPointer;
    int mLeverPulls = 0;
    int mStatesLoaded = 0;
    int mResets = 0;
    // LoadFields throws (a location made for loading never has it set).
    bool mFailLoadFields = false;
    std::map<std::string, eUseResult> mAnswers;
    std::set<std::string> mConsumeOn;
    std::vector<UseRecord> mUses;
    std::vector<std::string> mClicks;
    std::vector<std::string> mSounds;
    std::vector<std::pair<std::wstring, float>> mMessages;
    std::vector<std::pair<bool, bool>> mTaken;
    std::vector<std::pair<bool, bool>> mUseFinished;
    std::vector<std::pair<std::string, LumeVector2>> mParticles;

    void SetUp();
    void OnStateLoaded() override { ++mStatesLoaded; }

private:
    void BuildSubGame(sSubGame& sub, int number);

    // Saved calls name the location by pointer, and objects save their owner
    // through its TakeUseGamesBase base; its own record is empty.
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive&, const unsigned int)
    {
        boost::serialization::void_cast_register<TestLocation, TakeUseGamesBase>();
    }

    sSubGame mFirst;
    sSubGame mSecond;
    sSubGame mThird;
};

// Another location class: refused by a TestLocation's load. Like a class
// without its own fields, it writes and reads the take-and-use fields twice.
class TestOtherLocation : public TestLocation {
public:
    using TestLocation::TestLocation;
    std::string GetTypeName() const override { return "TestOtherLocation"; }
    void SaveFields(Lume::BinaryOArchive& ar) override { TakeUseGamesBase::SaveFields(ar); }
    void LoadFields(Lume::BinaryIArchive& ar) override { TakeUseGamesBase::LoadFields(ar); }

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive&, const unsigned int)
    {
        boost::serialization::void_cast_register<TestOtherLocation, TestLocation>();
    }
};

// The one-colour pictures of the test locations' scenes (IMAGE_TU_*).
const std::vector<SolidImage>& TakeUseImages();

// A game test with the location's pictures loaded (group "TakeUse") and the
// combo variables COMBO_LENGTH 5, COMBO_DIVIDER 2, COMBO_POINTS 10 and
// CORRECT_ACTION_POINTS 100 (a test may change mVariables before it makes a
// location).
class TakeUseTest : public GameScreenTest {
protected:
    TakeUseTest();
    ~TakeUseTest() override;
    void TearDown() override;

    // A TestLocation pushed and run until its set-up has built its sub-scenes.
    std::shared_ptr<TestLocation> PushLocation(bool showMajorHint = true);
    // The same with a location made by the test (mSavedMembers copied into it).
    std::shared_ptr<TestLocation> PushMadeLocation(std::shared_ptr<TestLocation> location,
                                                   bool showMajorHint);
    // The location leaves the window and goes, with its objects.
    void DropLocation();
    // The window drawn on black into the PNG file at path (checked to exist); the picture.
    std::unique_ptr<MemoryImage> DrawWindowPng(const std::string& path);
    // The item's world position.
    static LumeVector2 PositionOf(const Item& item);
    // The pointer moved to a point of the window and clicked there (left), then one step.
    void ClickAt(float x, float y);

    std::map<std::string, int> mVariables;
    std::shared_ptr<TestLocation> mLocation;
    bool mSavedMembers = false;
};

} // namespace Lume::Testing

// Saved calls hold the location by pointer: one record per location.
BOOST_CLASS_TRACKING(Lume::Testing::TestLocation, boost::serialization::track_always)
BOOST_CLASS_EXPORT_KEY2(Lume::Testing::TestLocation, "TestLocation")
BOOST_CLASS_TRACKING(Lume::Testing::TestOtherLocation, boost::serialization::track_always)
BOOST_CLASS_EXPORT_KEY2(Lume::Testing::TestOtherLocation, "TestOtherLocation")
