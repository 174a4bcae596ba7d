// The jungle temple court (TLocationE) on the sample data's own E1 files: how
// it is built and registered, its sub-scene switch and ambience, the stone
// table and button, the gates and their minigames, the root and the axe, its
// saved state, and the way on through the closing cutscene to location F.

#include "locations/TLocationE.h"
#include "locations/support/LocationTestSupport.h"

#include "common/MersenneTwister.h"
#include "common/RuntimeRand.h"
#include "clips/Clip.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "cutscenes/Cutscene.h"
#include "game/ChangeLocationPtr.h"
#include "game/Hint.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "minigames/HiddenMatching.h"
#include "minigames/SlidersMinigame.h"
#include "minigames/TwoMatching.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "registry/BoundCalls.h"
#include "objects/ItemSlot.h"
#include "objects/ObjectsContainer.h"
#include "registry/SavedState.h"
#include "support/CapturedLog.h"
#include "registry/StoredPointers.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/TransformTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

// Every picture the sample E1 scene and its items show.
const char* const kLocationEImages[] = {
    "IMAGE_ARROW",
    "IMAGE_MINIGAME_POINTER",
    "IMAGE_CAMP_MACHETE",
    "IMAGE_MACRO_E_1_BACKGROUND",
    "IMAGE_MACRO_E_1_ANIMAL",
    "IMAGE_MACRO_E_1_GATE1",
    "IMAGE_MACRO_E_1_GATE2",
    "IMAGE_MACRO_E_1_GATE3",
    "IMAGE_MACRO_E_1_DOOR_AURA",
    "IMAGE_MACRO_E_1_SUN1",
    "IMAGE_MACRO_E_1_SUN2",
    "IMAGE_MACRO_E_1_SUN3",
    "IMAGE_MACRO_E_1_TABLE1",
    "IMAGE_MACRO_E_1_LIANAS",
    "IMAGE_MACRO_E_1_SIGN_BLUE1",
    "IMAGE_MACRO_E_1_SIGN_BLUE2",
    "IMAGE_MACRO_E_1_SIGN_GREEN1",
    "IMAGE_MACRO_E_1_SIGN_GREEN2",
    "IMAGE_MACRO_E_1_SIGN_RED1",
    "IMAGE_MACRO_E_1_SIGN_RED2",
    "IMAGE_MACRO_E_1_TABLE_AURA",
    "IMAGE_MACRO_E_1_STONE_BKG",
    "IMAGE_MACRO_E_1_STONE",
    "IMAGE_MACRO_E_1_ANOTHER_ROCK",
    "IMAGE_MACRO_E_1_BRANCH",
    "IMAGE_MACRO_E_1_ROOT",
    "IMAGE_MACRO_E_1_STONE_LAY",
    "IMAGE_MACRO_E_1_STONE_ICO",
    "IMAGE_MACRO_E_1_STATUTE",
    "IMAGE_MACRO_E_1_STATUTE_LAY",
    "IMAGE_MACRO_E_1_STATUTE_ICO",
    "IMAGE_MACRO_E_1_SCALE",
    "IMAGE_MACRO_E_1_SCALE_LAY",
    "IMAGE_MACRO_E_1_SCALE_ICO",
    "IMAGE_ME2_BROCK",
    "IMAGE_ME2_BROCK_LAY",
    "IMAGE_ME2_BROCK_ICO",
    "IMAGE_ME2_STICK",
    "IMAGE_ME2_STICK_LAY",
    "IMAGE_ME2_STICK_ICO",
    "IMAGE_ME4_AXE",
    "IMAGE_ME4_AXE_LAY",
    "IMAGE_ME4_AXE_ICO",
};

// A played sound as the location asked for it.
struct PlayedSound {
    // The name is matched exactly by Played(), while the ambience tests match it by prefix because
    // the number at its end is drawn at random.
    std::string name;
    double volume;
    bool loop;
    // The water loop is expected with the largest float here, so a loop without an end time shows
    // as that value and not as zero.
    float stopAfter;
    // Zero for a sound asked for at once. PlaySoundDelayed stores its own delay, such as the 0.5
    // that the root and hammer tests compare with the swing's half second.
    float delay;
};

// Location E recording its sounds (played, delayed and stopped).
class RecordingLocationE : public TLocationE {
public:
    using TLocationE::TLocationE;
    // The request is noted before the base class acts, so the list shows what the location asked
    // for even if nothing can be heard. The pan and the fade flag are passed on but not recorded,
    // so no test can check them through this list.
    bool PlaySound(const std::string& name, int pan, double volume, bool loop, float stopAfter,
                   bool fadeOnStop) override
    {
        mPlayed.push_back({name, volume, loop, stopAfter, 0.0f});
        return TLocationE::PlaySound(name, pan, volume, loop, stopAfter, fadeOnStop);
    }
    // Delayed requests go into the same list as immediate ones, in the order they were asked for
    // and not in the order they would sound. A test that counts or indexes mPlayed sees a delayed
    // sound at once, without running any ticks.
    void PlaySoundDelayed(float delay, const std::string& name, int pan, double volume, bool loop,
                          float stopAfter, bool fadeOnStop) override
    {
        mPlayed.push_back({name, volume, loop, stopAfter, delay});
        TLocationE::PlaySoundDelayed(delay, name, pan, volume, loop, stopAfter, fadeOnStop);
    }
    // Texts are collected in the order they are asked for, so a test can check several messages
    // after the box has moved on or been closed. The list keeps growing until a test clears it.
    float ShowMessage(const std::wstring& text, float fade) override
    {
        mMessages.push_back(text);
        return TLocationE::ShowMessage(text, fade);
    }
    // The name is stored with its fade flag because the two kinds of stop differ: the sub-scene
    // switch fades the water out, while opening a gate's minigame cuts the stone sound without a
    // fade.
    void StopSound(const std::string& name, bool fade) override
    {
        mStopped.emplace_back(name, fade);
        TLocationE::StopSound(name, fade);
    }
    // Counts requests by exact name since the last ClearSounds(), immediate and delayed together.
    // The cast is there because std::count_if returns a wider signed type than the int the tests
    // compare with.
    int Played(const std::string& name) const
    {
        return int(std::count_if(mPlayed.begin(), mPlayed.end(),
                                 [&](const PlayedSound& s) { return s.name == name; }));
    }
    // The item in the hand, as a take leaves it.
    void Hold(std::shared_ptr<Item> item) { mHeldItem = std::move(item); }
    // A reference to the hand itself, not a copy. Use() takes its item by reference, so passing
    // Hand() lets a handler work on the held pointer as it would in play; passing a local copy
    // would leave the hand untouched.
    std::shared_ptr<Item>& Hand() { return mHeldItem; }
    // Clears both sound lists but not mMessages, which has to be cleared separately by a test that
    // compares the whole list of texts.
    void ClearSounds()
    {
        mPlayed.clear();
        mStopped.clear();
    }

    // Played and delayed sounds in request order. ArriveE() empties the list, so what the set-up
    // asked for does not count in a test.
    std::vector<PlayedSound> mPlayed;
    // Each stop as its name and its fade flag. The switch test compares the whole list, so one
    // stop too many fails it as well as a missing one.
    std::vector<std::pair<std::string, bool>> mStopped;
    // ArriveE() closes the messages of the set-up but leaves this list as it is, so texts shown on
    // arrival are still in it unless the test clears it.
    std::vector<std::wstring> mMessages;
};

// Location F's stand-in.
class StandInLocationF : public TLocTest2 {
public:
    using TLocTest2::TLocTest2;
    // The departure test recognises the screen on top by this name, and the fixture registers the
    // class under the same name, so the change of location finds it.
    std::string GetTypeName() const override { return "TLocationF"; }
};

// The finish callbacks the minigames keep to themselves.
struct LocationEPairsPeek : TwoMatchingMinigame {
    // A member pointer formed through the derived class may name a protected member, and it can
    // then be applied to any object of the base class. No object of the peek type is made; the
    // struct exists for this access alone. The reference returned is the game's own callback, so
    // calling it runs what the location installed there.
    static std::function<void(bool)>& Finish(TwoMatchingMinigame& game)
    {
        return game.*(&LocationEPairsPeek::mFinishCallback);
    }
};
struct LocationESlidersPeek : SlidersMinigame {
    // The same access as for the pairs game, but this callback takes no argument, so the two
    // minigames need separate accessors and separate branches in WinGate().
    static std::function<void()>& Finish(SlidersMinigame& game)
    {
        return game.*(&LocationESlidersPeek::mfOnFinish);
    }
};

// The location makers are listed as the first base, so they are constructed before LocationTest
// and destroyed after it. The fixture remembers the location through a weak pointer, so it does
// not keep an old E alive when a test drops it and lets a second one load the saved state. Tests
// arrive through ArriveE() when they need recordings and through ArrivePlain() when they save and
// load.
class LocationETest : public StaticLocationMakers, public LocationTest {
protected:
    // The profile and the pictures have to be in place before a test arrives in E, since the
    // arrival builds the scenes and reads the saved state. Location F is registered here too, as
    // the departure looks it up by name.
    LocationETest()
    {
        // The record of the first ambient passes belongs to the class and not to one location, so
        // it outlives a test. Without the reset here and in the destructor, a later test would
        // find the silent first passes already spent.
        TLocationE::ResetAmbientFirstPasses();
        UseProfile();
        std::vector<SolidImage> images;
        for (const char* id : kLocationEImages)
            images.push_back({id, 20, 20, 0xFF808080u});
        // A single opaque black pixel, added apart from the table above because it is no picture
        // of the E1 scene or its items.
        images.push_back({"IMAGE_BLACK_PIXEL", 1, 1, 0xFF000000u});
        LoadSolidImages("CourtTest", images);
        // The hint font is shared by the whole process. The old one is kept so the destructor can
        // put it back, and the replacement comes from this test's own resource manager.
        mHintFont = Hint::GetHintFont();
        Hint::SetHintFont(mApp.mpResourceManager->GetFont(kTestFont));
        RegisterLocationClass("TLocationF", [this](LumeAppBase* app) {
            return Made(LocationBase::MakeArrival<StandInLocationF>(app));
        });
    }
    // The menu spawner may still point at mBars, a member of this class that is destroyed before
    // the base classes. Setting it back to the inherited spawner here keeps the base's teardown
    // from reaching a bar spawner that no longer exists.
    ~LocationETest() override
    {
        Hint::SetHintFont(mHintFont);
        SetMenuSpawner(&mSpawner);
        TLocationE::ResetAmbientFirstPasses();
    }

    // Arrives with the recording subclass, closes what the set-up left on screen and forgets its
    // sounds, so a test starts from silence. A test that wants the recording bar must call
    // UseCampBar() before this, because the bar is made with the location.
    std::shared_ptr<RecordingLocationE> ArriveE()
    {
        auto location =
            std::static_pointer_cast<RecordingLocationE>(Arrive(std::make_shared<RecordingLocationE>(&mApp)));
        location->CloseMessages();
        location->ClearSounds();
        mE = location;
        return location;
    }

    // The real class without the recording layer, used by the tests that save a state and load it
    // into a second location. It closes the arrival's messages but offers no recordings.
    std::shared_ptr<TLocationE> ArrivePlain()
    {
        auto location = std::static_pointer_cast<TLocationE>(Arrive(std::make_shared<TLocationE>(&mApp)));
        location->CloseMessages();
        mE = location;
        return location;
    }

    // Bars that record their mode changes, for the locations made from now
    // on (a state with such a bar cannot be saved: the bar is no saved class).
    void UseCampBar() { SetMenuSpawner(&mBars); }

    // Location E's own bar (a minigame pushed over it has another).
    std::shared_ptr<CampBar> Bar() const
    {
        // Null once the location is gone, and also null when its menu is not the recording bar,
        // which is the case unless UseCampBar() ran before the arrival.
        const auto location = mE.lock();
        return location ? std::dynamic_pointer_cast<CampBar>(location->GetMenu()) : nullptr;
    }

    // The swap empties the bar's own list, so a call returns the mode changes since the previous
    // call. Tests use this to throw away earlier changes, for example once just before WinGate()
    // and again after it. Without a recording bar the result is empty.
    std::vector<std::string> TakeModeCalls() const
    {
        const std::shared_ptr<CampBar> bar = Bar();
        std::vector<std::string> calls;
        if (bar)
            calls.swap(bar->mModeCalls);
        return calls;
    }

    // The definition is looked up by the record's names while the current sub-scene stays as it
    // is. In a test that has moved to another sub-scene, Carried() is the one to use, as it tries
    // the five scenes in turn.
    static std::shared_ptr<Item> MakeItem(TLocationE& location, const LocationBase::ItemRecord& record)
    {
        return location.CreateItemFromDef(record.Names());
    }

    // Searches E1 whatever the current sub-scene is. Objects of E2 to E5 are fetched with
    // ObjectNamed() and their own sub-scene.
    static std::shared_ptr<ActiveObject> Object(TLocationE& location, const std::string& name)
    {
        return ObjectNamed(location.mE1, name);
    }

    // The item used on the E1 object through its bound use handler (the slot's own rules after it).
    static eUseResult UseOn(TLocationE& location, const std::string& name, std::shared_ptr<Item>& item)
    {
        // A missing object answers -1 instead of being dereferenced, so the caller's comparison
        // reports the failure and the test program goes on.
        const std::shared_ptr<ActiveObject> target = Object(location, name);
        if (!target)
            return eUseResult(-1);
        return target->Use(item);
    }

    // Calls the bound handler directly and skips the object's own Click(). It returns void because
    // a fatal assertion needs that, and such an assertion leaves this helper alone. Callers wrap
    // it in ASSERT_NO_FATAL_FAILURE so the test stops too.
    static void Click(TLocationE& location, const std::string& name)
    {
        const std::shared_ptr<ActiveObject> target = Object(location, name);
        ASSERT_TRUE(target && target->mOnClick) << name;
        target->mOnClick(*target);
    }

    // The machete on the table: the lianas are cut.
    static void CutTableLianas(TLocationE& location)
    {
        // The definition is taken from the current sub-scene, so E1 should be current when this
        // runs. Cutting clears mTableCovered, and until then the button refuses a rock with a
        // warning.
        std::shared_ptr<Item> machete = MakeItem(location, TLocationE::kMachete);
        ASSERT_EQ(UseOn(location, "E1Table", machete), eUseUsed);
        ASSERT_FALSE(location.mTableCovered);
    }

    // The heavy rock on the button: the table is active.
    void ActivateTable(TLocationE& location)
    {
        // The lianas go first, since a rock used on the covered button stays in the hand. The
        // press is noted at once, but the table's signs and the gates follow with the button's
        // move, so the callers run 200 ticks before they click a gate.
        ASSERT_NO_FATAL_FAILURE(CutTableLianas(location));
        std::shared_ptr<Item> rock = MakeItem(location, TLocationE::kBetterRock);
        ASSERT_TRUE(rock);
        ASSERT_EQ(location.mE1ButtonSlot->Use(rock), eUseUsed);
        ASSERT_TRUE(location.mButtonPressed);
    }

    // The gate's minigame won through the callback E set on it.
    static void WinGate(TLocationE& location, int gate)
    {
        // The minigame must exist already, which means the gate was clicked earlier in the test.
        // The kind of game is found by casting, so the helper does not depend on which gate has
        // which game, and an unknown kind fails the test instead of being passed over.
        const std::shared_ptr<TakeUseGamesBase>& game = location.mGateMinigames[std::size_t(gate)];
        ASSERT_TRUE(game) << "gate " << gate + 1 << " has no minigame";
        if (auto* pairs = dynamic_cast<TwoMatchingMinigame*>(game.get())) {
            // The callback is checked before it is called, since calling an empty std::function
            // throws and would hide the real cause: a game made without its win handler.
            ASSERT_TRUE(LocationEPairsPeek::Finish(*pairs));
            LocationEPairsPeek::Finish (*pairs)(true);
        } else if (auto* sliders = dynamic_cast<SlidersMinigame*>(game.get())) {
            ASSERT_TRUE(LocationESlidersPeek::Finish(*sliders));
            LocationESlidersPeek::Finish (*sliders)();
        } else if (auto* matching = dynamic_cast<HiddenMatchingElements*>(game.get())) {
            ASSERT_TRUE(matching->mFinishCallback);
            // The game's own argument is not the gate.
            matching->mFinishCallback(7);
        } else {
            FAIL() << "an unknown minigame";
        }
    }

    // The gate clicked, the fade passed, the minigame pushed over E; then
    // it is removed again as its own leave would.
    void OpenAndCloseGateMinigame(TLocationE& location, const std::string& gate)
    {
        // The click only starts the fade. One tick is a hundredth of a second, as the button test
        // shows with 7 px/s giving 7 px in 100 ticks, so 60 ticks are 0.6 s. After them another
        // screen must lie on top of E before it is removed.
        ASSERT_NO_FATAL_FAILURE(Click(location, gate));
        Run(60);
        ASSERT_FALSE(mApp.mScreens.empty());
        const ScreenRef top = mApp.mScreens.back();
        ASSERT_NE(top.get(), static_cast<Widget*>(&location));
        mApp.mActivateAfterRemoval = true;
        mApp.RemoveScreen(top.get());
        // Two more ticks let the removal take effect, so the caller finds E on top again.
        Run(2);
    }

    // The number returned for a missing path lies far from any position in the scene, so a check
    // for a movement fails on it instead of crashing on a null transform.
    static float TransformY(TLocationE& location, const std::string& path)
    {
        const std::shared_ptr<TTransform> transform = location.mE1.mScene->FindTransform(path);
        return transform ? transform->GetPosition().y : -12345.0f;
    }

    // Null when the path is missing or when the clip there holds something other than a fader.
    static std::shared_ptr<TFaderInf> FaderAt(TLocationE& location, const std::string& path)
    {
        const std::shared_ptr<ClipBase> clip = location.mE1.mScene->FindObject(path);
        return clip ? std::dynamic_pointer_cast<TFaderInf>(clip->GetContent()) : nullptr;
    }

    // Counts whole lines from the given position to the end of the screen log. The caller notes
    // the log's size before it acts, so earlier screen changes are left out. The position must not
    // lie beyond the end of the log.
    std::size_t Logged(const std::string& line, std::size_t from) const
    {
        return std::size_t(
            std::count(mApp.mScreenLog.begin() + std::ptrdiff_t(from), mApp.mScreenLog.end(), line));
    }

    // Creates the folder on each call, which does nothing if it is already there, so pictures can
    // be written in whatever order the tests run.
    static std::string OutputPath(const std::string& file)
    {
        fs::create_directories(LUME_LOCATION_E_OUTPUT_DIR);
        return (fs::path(LUME_LOCATION_E_OUTPUT_DIR) / file).string();
    }

    SamplePropertiesFolder mFolder{mEnvironment.Path() / "court"};
    // Belongs to the fixture and is handed out as a raw pointer by UseCampBar(), which is why the
    // destructor has to take it back.
    CampBarSpawner mBars;
    // The hint font found at the start, restored at the end. It is not owned here.
    Font* mHintFont = nullptr;
    // Weak on purpose: Bar() can still reach the location, but a test that releases its own
    // pointer really lets E go before the next arrival.
    std::weak_ptr<TLocationE> mE;
};

// --- Construction, registration, saved layout ------------------------------------------

TEST_F(LocationETest, TheArrivalConstructorBuildsFiveSubScenesAndLooksUpFourGroups)
{
    // The host's calls are cleared just before each constructor, so the list holds that
    // constructor's lookups alone. The order of the four lookups counts as well, because the
    // vectors are compared as a whole.
    mHost.mCalls.clear();
    const auto arrived = std::make_shared<TLocationE>(&mApp);
    EXPECT_EQ(mHost.mCalls,
              (std::vector<std::string>{"FindGroupExtractor MacroEGame", "FindGroupExtractor SlidersGame",
                                        "FindGroupExtractor TwoMatchingMinigame",
                                        "FindGroupExtractor HiddenMatchingElements"}));
    mHost.mCalls.clear();
    // The constructor without an application is the one used for loading. It asks the host for
    // nothing, yet it must still build the same five sub-scenes, which the loop below checks for
    // both objects.
    const auto loaded = std::make_shared<TLocationE>();
    EXPECT_TRUE(mHost.mCalls.empty());
    for (TLocationE* location : {arrived.get(), loaded.get()}) {
        const auto& subGames = *location->GetSubGames();
        for (int index = 0; index < TLocationE::kSubSceneCount; ++index) {
            // The position in the list must equal the SubScene value. Code that indexes
            // mNewSubScene or calls SubGameOf() with these values would otherwise reach the wrong
            // scene.
            EXPECT_EQ(subGames[std::size_t(index)], &location->SubGameOf(TLocationE::SubScene(index)));
            EXPECT_TRUE(subGames[std::size_t(index)]->mScene);
        }
        EXPECT_EQ(location->GetCurrentSubGame(), &location->mE1);
        EXPECT_FALSE(location->mAxeHintShown);
        EXPECT_EQ(location->GetTypeName(), "TLocationE");
    }
    // A negative index means the class is not registered. The maker found there must build a real
    // TLocationE, so the name and the type cannot drift apart.
    const int index = FindLocationClass("TLocationE");
    ASSERT_GE(index, 0);
    ASSERT_TRUE(mStaticMakers[std::size_t(index)]);
    EXPECT_NE(std::dynamic_pointer_cast<TLocationE>(mStaticMakers[std::size_t(index)](&mApp)), nullptr);
}

// A saved call is stored by its handler's name, so a renamed or missing entry would leave older
// saves with a call that cannot be restored. The list is compared whole: 44 entries of the table
// and 7 saved steps after it, 51 in all.
TEST_F(LocationETest, TheFortyFourHandlersAreRegisteredInTheirOrder)
{
    const std::vector<RegisteredHandler> expected = {
        {"TLocationE::mGotoE1", "click"},
        {"TLocationE::mGotoE2", "click"},
        {"TLocationE::mGotoE3", "click"},
        {"TLocationE::mGotoE4", "click"},
        {"TLocationE::mGotoE5", "click"},
        {"TLocationE::mE1StonesClick", "click"},
        {"TLocationE::mE1ButtonClick", "click"},
        {"TLocationE::mE1EndGateClick", "click"},
        {"TLocationE::mE1FootprintsClick", "click"},
        {"TLocationE::mE1ClickGate1", "click"},
        {"TLocationE::mE1ClickGate3", "click"},
        {"TLocationE::mE1WinSliders", "void(int)"},
        {"TLocationE::mE1TableUse", "use"},
        {"TLocationE::mE1ButtonUse", "use"},
        {"TLocationE::mE1StonesUse", "use"},
        {"TLocationE::mE1TreeUse", "use"},
        {"TLocationE::mE1LianasUse", "use"},
        {"TLocationE::mE1GatesTest", "use"},
        {"TLocationE::mE1BranchUse", "use"},
        {"TLocationE::mE1RootUse", "use"},
        {"TLocationE::mE1ButSlotFun", "slot"},
        {"TLocationE::mE1DepressButton", "void(float)"},
        {"TLocationE::mE1FadeTableSigns", "void(bool)"},
        {"TLocationE::mSetButtonPressed", "void(bool)"},
        {"TLocationE::mE1FadeWallSigns", "void()"},
        {"TLocationE::mE1AxeFinal", "void()"},
        {"TLocationE::mE2RockHit", "void(int)"},
        {"TLocationE::mE2RockHitLast", "void()"},
        {"TLocationE::mE2RimClick", "click"},
        {"TLocationE::mE3CabinetClick", "click"},
        {"TLocationE::mE2RootUse", "use"},
        {"TLocationE::mE2StreamUse", "use"},
        {"TLocationE::mE2Balance1Use", "use"},
        {"TLocationE::mE2TreeUse", "use"},
        {"TLocationE::mE3CabinetUse", "use"},
        {"TLocationE::mE3Statute1Use", "use"},
        {"TLocationE::mE3Statute2Use", "use"},
        {"TLocationE::mE3PedestalUse", "use"},
        {"TLocationE::mE3EnableFigure", "void()"},
        {"TLocationE::mE4Shelf1Use", "use"},
        {"TLocationE::mE4Shelf2Use", "use"},
        {"TLocationE::mE4OpenPostument", "void()"},
        {"TLocationE::mE5Win", "void()"},
        {"TLocationE::mE4SpawnAxe", "void()"},
        // Beyond the table: saved steps of the ambience, the messages and the departure.
        {"TLocationE::mAnimateAnimalHeads", "void(float)"},
        {"TLocationE::mShowLaterMessage", "void()"},
        {"TLocationE::mLeaveLocation", "void()"},
        {"TLocationE::mPlayEndCutscene", "void()"},
        {"TLocationE::mPlayTreesSound", "void()"},
        {"TLocationE::mPlayAnimalsSound", "void()"},
        {"TLocationE::mRemoveUsedItem", "other"},
    };
    const std::vector<RegisteredHandler> handlers = RegisteredHandlers<TLocationE>("TLocationE");
    EXPECT_EQ(handlers, expected);
    // A second view of the same list by signature: 13 + 18 + 1 + 12 + 2 + 2 + 2 + 1 = 51. A
    // handler registered under the wrong signature shows up here as two counts that are off.
    std::map<std::string, int> counts;
    for (const RegisteredHandler& handler : handlers)
        ++counts[handler.second];
    EXPECT_EQ(counts, (std::map<std::string, int>{{"click", 13},
                                                  {"use", 18},
                                                  {"slot", 1},
                                                  {"void()", 12},
                                                  {"void(int)", 2},
                                                  {"void(float)", 2},
                                                  {"void(bool)", 2},
                                                  {"other", 1}}));
}

// The order of these records is the order in the saved file. Moving a field, or adding one in the
// middle, would make an older state load into the wrong members, so the test names the position of
// each record.
TEST_F(LocationETest, TheSavedTailIsTheObjectsThenTwentyTwoFlagsThenThreeCounters)
{
    TLocationE location;
    // The 53 records are one flag, 24 pointers, the list of hidden items, the two shelves, 22
    // flags and three counters: 1 + 24 + 1 + 2 + 22 + 3 = 53.
    const std::vector<LocationFieldRecord> records = location.RecordFields();
    ASSERT_EQ(records.size(), 53u);
    // This flag stands apart from the 22 at the end. The puzzle reset leaves it alone, as the next
    // test shows.
    EXPECT_EQ(records[0], (LocationFieldRecord{"mAxeHintShown", "flag"}));
    const std::vector<std::string> pointers = {"mFigure",
                                               "mE1ButtonSlot",
                                               "mE1Table",
                                               "mE1Footprints",
                                               "mE1Gates[0]",
                                               "mE1Gates[1]",
                                               "mE1Gates[2]",
                                               "mMinigamePointers[0]",
                                               "mMinigamePointers[1]",
                                               "mMinigamePointers[2]",
                                               "mArrowE2",
                                               "mArrowE5",
                                               "mArrowG1",
                                               "mArrowG2",
                                               "mArrowG3",
                                               "mBackArrows[0]",
                                               "mBackArrows[1]",
                                               "mBackArrows[2]",
                                               "mBackArrows[3]",
                                               "mSpareArrow",
                                               "mE3Pedestal",
                                               "mE1Lianas",
                                               "mHOListE5",
                                               "mHOListE4"};
    for (std::size_t index = 0; index < pointers.size(); ++index)
        EXPECT_EQ(records[1 + index], (LocationFieldRecord{pointers[index], "pointer"}));
    EXPECT_EQ(records[25], (LocationFieldRecord{"mE4HiddenItems", "pointers"}));
    EXPECT_EQ(records[26], (LocationFieldRecord{"mE4Shelves[0]", "pointer"}));
    EXPECT_EQ(records[27], (LocationFieldRecord{"mE4Shelves[1]", "pointer"}));
    const std::vector<std::string> flags = {
        "mTableCovered",   "mButtonPressed",  "mTableSignsLit",   "mScaleOnBalance",     "mRockOnBalance",
        "mE2RootCut",      "mStatue1Hand",    "mStatue2Hat",      "mStatue2Fruits",      "mStatue1Bowl",
        "mE5Done",         "mE4SearchActive", "mFootprintsFound", "mGateMinigameOpened", "mGateOpen[0]",
        "mGateOpen[1]",    "mGateOpen[2]",    "mNewSubScene[0]",  "mNewSubScene[1]",     "mNewSubScene[2]",
        "mNewSubScene[3]", "mNewSubScene[4]"};
    // The place in this list is also the place of the byte in the saved tail. For example flag 1
    // is mButtonPressed and flag 14 is mGateOpen[0]; the tests that read or damage raw bytes count
    // on that.
    for (std::size_t index = 0; index < flags.size(); ++index)
        EXPECT_EQ(records[28 + index], (LocationFieldRecord{flags[index], "flag"}));
    EXPECT_EQ(records[50], (LocationFieldRecord{"mTableOpenings", "counter"}));
    EXPECT_EQ(records[51], (LocationFieldRecord{"mHammerBlowsLeft", "counter"}));
    EXPECT_EQ(records[52], (LocationFieldRecord{"mAxeBlows", "counter"}));
}

// The location is constructed but has not arrived, so no set-up has run and the 22 flags start as
// zeros. That makes one changed flag stand out as a single 1 in the string.
TEST_F(LocationETest, TheButtonFlagAndThePuzzleResetTouchOnlyTheirBytes)
{
    TLocationE location(&mApp);
    const auto flagBytes = [&] {
        // The pointers are gathered in the order of the saved records, with the three gates and
        // the five sub-scene flags at the end, so a position in the string means the same as in
        // the saved tail.
        std::vector<bool*> flags = {&location.mTableCovered,    &location.mButtonPressed,
                                    &location.mTableSignsLit,   &location.mScaleOnBalance,
                                    &location.mRockOnBalance,   &location.mE2RootCut,
                                    &location.mStatue1Hand,     &location.mStatue2Hat,
                                    &location.mStatue2Fruits,   &location.mStatue1Bowl,
                                    &location.mE5Done,          &location.mE4SearchActive,
                                    &location.mFootprintsFound, &location.mGateMinigameOpened};
        for (bool& open : location.mGateOpen)
            flags.push_back(&open);
        for (bool& fresh : location.mNewSubScene)
            flags.push_back(&fresh);
        return flags;
    };
    ASSERT_EQ(flagBytes().size(), 22u);
    const auto bytes = [&] {
        std::string set;
        for (const bool* flag : flagBytes())
            set += *flag ? '1' : '0';
        return set;
    };
    struct Case {
        const char* what;
        std::function<void()> act;
        std::string flags;
    };
    // Both cases act on the same location, one after the other: the first sets position 1 and the
    // second has to clear it again. No other position may change in either.
    const Case cases[] = {
        {"pressed", [&] { location.mSetButtonPressed(true); }, "0100000000000000000000"},
        {"released", [&] { location.mSetButtonPressed(false); }, "0000000000000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_EQ(bytes(), c.flags);
    }

    // Everything is given a value other than zero first. Otherwise a reset that skipped a field
    // could not be told from one that cleared it.
    for (bool* flag : flagBytes())
        *flag = true;
    location.mTableOpenings = 2;
    location.mHammerBlowsLeft = 5;
    location.mAxeBlows = 3;
    location.mAxeHintShown = true;
    // Objects are put into two of the pointer members to show that the reset clears the puzzle's
    // values and does not throw the scene's objects away.
    location.mSpareArrow = std::make_shared<ChangeLocationPtr>();
    location.mE1Table = std::make_shared<ActiveObject>();
    location.ClearPuzzleState();
    EXPECT_EQ(bytes(), std::string(22, '0'));
    EXPECT_EQ(location.mTableOpenings, 0);
    EXPECT_EQ(location.mHammerBlowsLeft, 0);
    EXPECT_EQ(location.mAxeBlows, 0);
    EXPECT_TRUE(location.mAxeHintShown);
    EXPECT_TRUE(location.mSpareArrow && location.mE1Table);
    EXPECT_EQ(location.GetCurrentSubGame(), &location.mE1);
}

// --- Set-up -------------------------------------------------------------------------------

TEST_F(LocationETest, TheSetUpBuildsE1WithItsHandlersArrowsAndStartValues)
{
    // An empty string in a row means that no handler may be bound. The second gate has neither a
    // click nor a use at the start: its click comes with the end of the root. Gates 1 and 3 have a
    // warning use handler and get their click from the table.
    const std::shared_ptr<RecordingLocationE> location = ArriveE();
    struct Row {
        const char* object;
        const char* click;
        const char* use;
    };
    const Row rows[] = {
        {"E1Tree1", "", "TLocationE::mE1TreeUse"},
        {"E1Table", "", "TLocationE::mE1TableUse"},
        {"E1Button", "TLocationE::mE1ButtonClick", "TLocationE::mE1ButtonUse"},
        {"E1Gate1", "", "TLocationE::mE1GatesTest"},
        {"E1Gate2", "", ""},
        {"E1Gate3", "", "TLocationE::mE1GatesTest"},
        {"E1Lianas", "", "TLocationE::mE1LianasUse"},
        {"E1GotoE2", "TLocationE::mGotoE2", ""},
        {"E1Root", "", "TLocationE::mE1RootUse"},
        {"E1Stones", "TLocationE::mE1StonesClick", "TLocationE::mE1StonesUse"},
        {"E1Footprints", "TLocationE::mE1FootprintsClick", ""},
        {"E1Branch", "", "TLocationE::mE1BranchUse"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.object);
        const std::shared_ptr<ActiveObject> object = Object(*location, row.object);
        ASSERT_TRUE(object);
        EXPECT_EQ(BoundHandlerName(object->mOnClick), row.click);
        EXPECT_EQ(BoundHandlerName(object->mOnUse), row.use);
    }
    ASSERT_TRUE(location->mE1ButtonSlot);
    EXPECT_EQ(BoundHandlerName(location->mE1ButtonSlot->mOnSuccess), "TLocationE::mE1ButSlotFun");
    // The arrays count from zero while the scene counts from one, so E1Gate2 is gate 1 in the
    // code. The same shift holds for the minigames, the pointers and mGateOpen.
    EXPECT_EQ(location->mE1Gates[1], Object(*location, "E1Gate2"));
    for (const auto& pointer : location->mMinigamePointers)
        EXPECT_TRUE(pointer);
    for (const auto* arrow : {&location->mArrowE2, &location->mArrowE5, &location->mArrowG1,
                              &location->mArrowG2, &location->mArrowG3})
        EXPECT_TRUE(*arrow);
    EXPECT_TRUE(location->mTableCovered);
    EXPECT_EQ(location->mHammerBlowsLeft, 5);
    // E1 is marked as visited because the player stands in it after the set-up. The other four
    // stay new until GoToSubScene() enters them.
    EXPECT_FALSE(location->mNewSubScene[TLocationE::kE1]);
    for (int sub = TLocationE::kE2; sub <= TLocationE::kE5; ++sub)
        EXPECT_TRUE(location->mNewSubScene[std::size_t(sub)]);
    ASSERT_TRUE(location->GetInventory());
    EXPECT_EQ(location->mMajorHintScenes[0] && location->mMajorHintScenes[1], true);
    DropLocation();
}

// --- The sub-scene switch -------------------------------------------------------------------

TEST_F(LocationETest, TheSubSceneSwitchChangesPanelsAndTheWaterAsTheFlagsSay)
{
    // This must come before the arrival, because a location gets its bar when it is made and the
    // mode calls can be read from the recording bar alone.
    UseCampBar();
    // Stops means that one faded stop is asked for, even if no water was running. Untouched means
    // that neither a start nor a stop may be asked for.
    enum class Water { Plays, Stops, Untouched };
    struct Case {
        const char* what;
        TLocationE::SubScene from, to;
        bool e5Done, e4Search, backArrow;
        std::vector<std::string> modeCalls;
        Water water;
    };
    // Leaving a scene whose search is on asks for mode 0, and entering one asks for mode 1. E5
    // counts as searching until mE5Done is set, E4 while mE4SearchActive is set. So E5 to E4 with
    // E5 undone and E4 searching gives mode 0 and then mode 1.
    const Case cases[] = {
        {"already there", TLocationE::kE1, TLocationE::kE1, false, false, true, {}, Water::Untouched},
        {"into E5 unfinished",
         TLocationE::kE1,
         TLocationE::kE5,
         false,
         false,
         true,
         {"ChangeMode 1"},
         Water::Stops},
        {"into E5 done", TLocationE::kE1, TLocationE::kE5, true, false, true, {}, Water::Stops},
        {"into E4 searching",
         TLocationE::kE1,
         TLocationE::kE4,
         false,
         true,
         true,
         {"ChangeMode 1"},
         Water::Stops},
        {"into E4 idle", TLocationE::kE1, TLocationE::kE4, false, false, true, {}, Water::Stops},
        {"out of E5 unfinished",
         TLocationE::kE5,
         TLocationE::kE1,
         false,
         false,
         true,
         {"ChangeMode 0"},
         Water::Stops},
        {"out of E4 searching",
         TLocationE::kE4,
         TLocationE::kE1,
         true,
         true,
         true,
         {"ChangeMode 0"},
         Water::Stops},
        {"E5 searching to E4 searching",
         TLocationE::kE5,
         TLocationE::kE4,
         false,
         true,
         true,
         {"ChangeMode 0", "ChangeMode 1"},
         Water::Stops},
        {"into E2 after the set-up", TLocationE::kE1, TLocationE::kE2, false, false, true, {}, Water::Plays},
        {"into E2 during the set-up",
         TLocationE::kE1,
         TLocationE::kE2,
         false,
         false,
         false,
         {},
         Water::Stops},
        {"E2 to E3", TLocationE::kE2, TLocationE::kE3, false, false, true, {}, Water::Stops},
    };
    const std::shared_ptr<RecordingLocationE> location = ArriveE();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The starting scene is set directly, not through the switch, so preparing a case causes
        // no mode change and no sound of its own.
        location->SetCurrentSubGame(&location->SubGameOf(c.from));
        location->mE5Done = c.e5Done;
        location->mE4SearchActive = c.e4Search;
        // E2's way back is the sign the switch goes by: without this arrow the set-up is still
        // under way, and entering E2 must stop the water instead of starting it. The set-up visits
        // E2 itself and would otherwise leave the loop running.
        location->mBackArrows[0] = c.backArrow ? std::make_shared<ChangeLocationPtr>() : nullptr;
        // With all five flags raised, the one the switch clears can be seen.
        location->mNewSubScene.fill(true);
        location->GetInventory()->mSetActive(true);
        // Empties what earlier cases left in the bar, so the next reading belongs to this switch
        // alone.
        TakeModeCalls();
        location->ClearSounds();

        location->GoToSubScene(location->SubGameOf(c.to));
        EXPECT_EQ(location->GetCurrentSubGame(), &location->SubGameOf(c.to));
        EXPECT_EQ(TakeModeCalls(), c.modeCalls);
        // Entering a scene clears its flag. A call for the scene that is already current returns
        // early, so in that case the flag is still true.
        EXPECT_EQ(location->mNewSubScene[std::size_t(c.to)], c.from == c.to);
        std::vector<PlayedSound> water;
        // Only the water is picked out, since a switch may ask for other sounds too and these are
        // not what the case is about.
        std::copy_if(location->mPlayed.begin(), location->mPlayed.end(), std::back_inserter(water),
                     [](const PlayedSound& s) { return s.name == TLocationE::kWaterSound; });
        switch (c.water) {
        case Water::Plays:
            ASSERT_EQ(water.size(), 1u);
            EXPECT_EQ(water[0].volume, 0.5);
            EXPECT_TRUE(water[0].loop);
            // The loop is given no end time. It runs until a later switch asks for the faded stop.
            EXPECT_EQ(water[0].stopAfter, std::numeric_limits<float>::max());
            EXPECT_TRUE(location->mStopped.empty());
            break;
        case Water::Stops:
            EXPECT_TRUE(water.empty());
            // The whole list is compared, so a second stop within one switch would fail as well.
            EXPECT_EQ(location->mStopped,
                      (std::vector<std::pair<std::string, bool>>{{TLocationE::kWaterSound, true}}));
            break;
        case Water::Untouched:
            EXPECT_TRUE(location->mPlayed.empty() && location->mStopped.empty());
            break;
        }
        // The last mode call decides where the panel ends up. With mode 0 followed by mode 1 it is
        // the search that counts, and with no call at all nothing about the inventory may change.
        const bool toSearch = !c.modeCalls.empty() && c.modeCalls.back() == "ChangeMode 1";
        const std::shared_ptr<HiddenObjectsList>& list =
            c.to == TLocationE::kE5 ? location->mHOListE5 : location->mHOListE4;
        if (toSearch) {
            // The list waits for the bar's change, the inventory stays off.
            EXPECT_FALSE(list->IsActive());
            EXPECT_FALSE(location->GetInventory()->IsActive());
            // Ending the bar's change runs what was waiting for it. Before that neither the list
            // nor the inventory takes part, so the player cannot act on a panel that is still
            // moving.
            Bar()->EndModeChange();
            EXPECT_TRUE(list->IsActive());
            EXPECT_FALSE(location->GetInventory()->IsActive());
        } else if (!c.modeCalls.empty()) {
            // On the way back the inventory also waits: it is switched on when the bar has
            // finished, not when the change is asked for.
            EXPECT_FALSE(location->GetInventory()->IsActive());
            Bar()->EndModeChange();
            EXPECT_TRUE(location->GetInventory()->IsActive());
        } else {
            EXPECT_TRUE(location->GetInventory()->IsActive());
        }
    }
    location->mBackArrows[0].reset();
    DropLocation();
}

// --- The stone button ------------------------------------------------------------------------

TEST_F(LocationETest, TheStoneButtonAnswersEachTriggerAsThePuzzleStands)
{
    // The bare click, the plain rock and the heavy rock press the button in the same way at first.
    // What differs is whether the press lasts and whether the table comes to life.
    enum class Trigger { Click, PutRock, TakeRock, PutBetterRock };
    struct Case {
        const char* what;
        bool covered;
        bool pressedBefore;
        Trigger trigger;
        // After the trigger: pressed at once, pressed once the move is over.
        bool pressedNow, pressedAfter;
        bool signsLitNow, signsLitAfter;
        bool lockedNow, lockedAfter;
        const char* laterMessage;
        bool tableActive;
    };
    // A bare click springs back, a plain rock keeps the button down but lets the signs go out, and
    // the heavy rock keeps both, with the slot locked for good. The later message names a text of
    // the E1 scene, and an empty one means that no box may appear.
    const Case cases[] = {
        {"click, table uncovered", false, false, Trigger::Click, true, false, true, false, true, false,
         "ButtonHint2", false},
        {"click while covered", true, false, Trigger::Click, false, false, false, false, false, false, "",
         false},
        {"plain rock put", false, false, Trigger::PutRock, true, true, true, false, true, false,
         "ButtonHint3", false},
        {"plain rock taken", false, true, Trigger::TakeRock, true, false, false, false, true, false, "",
         false},
        {"heavy rock put", false, false, Trigger::PutBetterRock, true, true, true, true, true, true, "",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<RecordingLocationE> location = ArriveE();
        if (!c.covered)
            ASSERT_NO_FATAL_FAILURE(CutTableLianas(*location));
        const std::shared_ptr<ItemSlot> slot = location->mE1ButtonSlot;
        // The button has to be down before a rock can be taken from it. After 400 ticks the plain
        // rock's press is over and the slot unlocked, otherwise the rock could not be taken out.
        if (c.pressedBefore) {
            std::shared_ptr<Item> rock = MakeItem(*location, TLocationE::kRock);
            ASSERT_EQ(slot->Use(rock), eUseUsed);
            Run(400);
            ASSERT_TRUE(location->mButtonPressed && !slot->mbLocked);
        }
        location->CloseMessages();
        location->ClearSounds();
        // Measured after the preparation, so the movement checked below belongs to the trigger
        // alone and not to the rock put down before.
        const float buttonY = TransformY(*location, "_root.Button");
        const float slotY = TransformY(*location, "_root.E1Button");
        switch (c.trigger) {
        case Trigger::Click:
            ASSERT_NO_FATAL_FAILURE(Click(*location, "E1Button"));
            break;
        case Trigger::PutRock: {
            std::shared_ptr<Item> rock = MakeItem(*location, TLocationE::kRock);
            EXPECT_EQ(slot->Use(rock), eUseUsed);
            break;
        }
        case Trigger::TakeRock:
            // Taking the rock locks the slot again until the button is up, so nothing can be put
            // on it while it moves.
            ASSERT_TRUE(slot->TakeHeldItem());
            break;
        case Trigger::PutBetterRock: {
            std::shared_ptr<Item> rock = MakeItem(*location, TLocationE::kBetterRock);
            EXPECT_EQ(slot->Use(rock), eUseUsed);
            break;
        }
        }
        EXPECT_EQ(location->mButtonPressed, c.pressedNow);
        EXPECT_EQ(location->mTableSignsLit, c.signsLitNow);
        EXPECT_EQ(slot->mbLocked, c.lockedNow);
        Run(100);
        // 7 px/s: down while pressing, up while raising; nothing moves without a press.
        const float moved = c.pressedBefore ? -7.0f : (c.pressedNow ? 7.0f : 0.0f);
        // After 100 ticks, one second, the button has moved 7 px. The slot must move by the same
        // distance, or a rock lying in it would hang in the air or sink into the stone.
        EXPECT_NEAR(TransformY(*location, "_root.Button"), buttonY + moved, 0.2f);
        EXPECT_NEAR(TransformY(*location, "_root.E1Button"), slotY + moved, 0.2f);
        EXPECT_EQ(location->IsMessageBoxVisible() ? location->GetMessageBox()->GetText() : std::wstring(),
                  std::wstring())
            << "the hint waits for the move";
        // Together with the 100 ticks before, this makes 3.6 s, enough for the move and the hint
        // that follows it. The values checked from here on are the settled ones.
        Run(260);
        EXPECT_EQ(location->mButtonPressed, c.pressedAfter);
        EXPECT_EQ(location->mTableSignsLit, c.signsLitAfter);
        EXPECT_EQ(slot->mbLocked, c.lockedAfter);
        const std::string later = c.laterMessage;
        const std::wstring shown =
            location->IsMessageBoxVisible() ? location->GetMessageBox()->GetText() : std::wstring();
        // The expected words come from the scene's own texts, so the sample data can be reworded
        // without touching this test.
        EXPECT_EQ(shown, later.empty() ? std::wstring() : location->mE1.mScene->GetWString(later.c_str(), L"?"));
        // Gates 1 and 3 are checked and gate 2 is left out, because the table does not open that
        // one: it waits for the root to be cut.
        EXPECT_EQ(location->mMinigamePointers[0]->IsEnabled(), c.tableActive);
        EXPECT_EQ(location->mMinigamePointers[2]->IsEnabled(), c.tableActive);
        EXPECT_EQ(BoundHandlerName(location->mE1Gates[0]->mOnClick),
                  c.tableActive ? "TLocationE::mE1ClickGate1" : "");
        // When the table wakes, the gates lose the handler that only warned about tools and get a
        // click in its place.
        EXPECT_EQ(BoundHandlerName(location->mE1Gates[2]->mOnUse),
                  c.tableActive ? "" : "TLocationE::mE1GatesTest");
        EXPECT_EQ(location->mE1Table->GetMessageText(), c.tableActive ? L"The table has come to life." : L"");
        // Putting a rock down and lifting it both sound once. A bare click moves the button
        // without the rock's sound.
        EXPECT_EQ(location->Played(TLocationE::kRockSound), c.trigger == Trigger::Click ? 0 : 1);
        DropLocation();
    }
}

// Using the machete on the button does the same as using it on the table, because the lianas cover
// both. The rock, in contrast, is refused with a warning until they are gone.
TEST_F(LocationETest, ARockOnTheCoveredButtonWarnsAndTheMacheteCutsTheLianas)
{
    const std::shared_ptr<RecordingLocationE> location = ArriveE();
    const std::shared_ptr<ItemSlot> slot = location->mE1ButtonSlot;
    std::shared_ptr<Item> rock = MakeItem(*location, TLocationE::kRock);
    EXPECT_EQ(slot->Use(rock), eUseWarning);
    EXPECT_TRUE(rock) << "the rock stays in the hand";
    EXPECT_FALSE(slot->mHeldItem);
    EXPECT_EQ(location->GetMessageBox()->GetText(), L"I can't do anything with the button yet.");
    std::shared_ptr<Item> machete = MakeItem(*location, TLocationE::kMachete);
    EXPECT_EQ(slot->Use(machete), eUseUsed);
    EXPECT_TRUE(machete) << "the machete is kept";
    EXPECT_FALSE(location->mTableCovered);
    EXPECT_EQ(location->Played("SND_COMMON_LIANAS_CUT"), 1);
    // A second cut is no use.
    EXPECT_EQ(UseOn(*location, "E1Table", machete), eUseNotTaken);
    // Unchanged signs restart no fader.
    const std::shared_ptr<TFaderInf> sign = FaderAt(*location, "_root.Sign1");
    ASSERT_TRUE(sign);
    EXPECT_FALSE(sign->IsRunning());
    // The signs are dark already, so asking for dark again must not start the fader; otherwise
    // they would flash. Asking for light is a real change and starts it.
    location->mE1FadeTableSigns(false);
    EXPECT_FALSE(sign->IsRunning());
    location->mE1FadeTableSigns(true);
    EXPECT_TRUE(sign->IsRunning());
    DropLocation();
}

// --- Warnings ---------------------------------------------------------------------------------

TEST_F(LocationETest, UseHandlersWarnForTheirItemsAndPassOthersOn)
{
    struct Case {
        const char* target;
        const char* item;
        bool tableCovered;
        eUseResult answer;
        const char* text;
    };
    const Case cases[] = {
        {"E1Tree2", "Hammer", true, eUseWarning, "HammerTreeWarning"},
        {"E1Tree3", "Axe", true, eUseWarning, "AxeTreeWarning"},
        {"E1Tree1", "Machete", true, eUseWarning, "MacheteTreeWarning"},
        {"E1Tree1", "Scale", true, eUseNotTaken, ""},
        {"E1Lianas", "Machete", true, eUseWarning, "MacheteLianasWarning"},
        {"E1Lianas", "Hammer", true, eUseNotTaken, ""},
        {"E1Stones", "Hammer", true, eUseWarning, "HammerStonesWarning"},
        {"E1Gate1", "Machete", true, eUseWarning, "MacheteGatesWarning"},
        {"E1Gate3", "Hammer", true, eUseWarning, "HammerGatesWarning"},
        {"E1Branch", "Bowl", true, eUseWarning, "BowlBranchWarning"},
        {"E1Branch", "Statute", true, eUseWarning, "StatuteBranchWarning"},
        {"E1Branch", "Axe", true, eUseNotTaken, ""},
        {"E1Root", "Machete", true, eUseWarning, "MacheteBigRootWarning"},
        {"E1Root", "Hammer", true, eUseWarning, "HammerBigRootWarning"},
        {"E1Button", "Hammer", false, eUseWarning, "HammerButtonWarning"},
        // Before the cut the hammer falls through to the slot, which refuses it.
        {"E1Button", "Hammer", true, eUseWarning, "DefaultCantUse"},
        {"E1Button", "Statute", false, eUseWarning, "StatuteButtonWarning"},
        {"E1Button", "Hat", false, eUseWarning, "StatuteButtonWarning"},
        {"E1Button", "Fruits", false, eUseWarning, "FruitsButtonWarning"},
    };
    // One location serves the whole table. That works because these uses change nothing but the
    // messages, and the covering flag is set anew for each row.
    const std::shared_ptr<RecordingLocationE> location = ArriveE();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " on " + c.target);
        location->mTableCovered = c.tableCovered;
        location->mMessages.clear();
        // The item is bare: it has a name and a type and nothing else. The handlers therefore have
        // to decide by these two, not by a picture or a container.
        auto item = std::make_shared<Item>();
        item->SetName(c.item);
        item->msType = c.item;
        std::shared_ptr<Item> held = item;
        const std::shared_ptr<ActiveObject> target = Object(*location, c.target);
        ASSERT_TRUE(target && target->mOnUse);
        // The handler is called itself and not through Use(), so the slot's own refusal does not
        // run. That is why the row with the default text expects "not taken" and no message here.
        EXPECT_EQ(target->mOnUse(*target, held),
                  c.text == std::string("DefaultCantUse") ? eUseNotTaken : c.answer);
        EXPECT_EQ(held, item) << "the item stays in the hand";
        const std::string text = c.text == std::string("DefaultCantUse") ? "" : c.text;
        // A row without a text demands that no message at all was asked for, while the others
        // demand exactly one.
        EXPECT_EQ(location->mMessages,
                  text.empty() ? std::vector<std::wstring>{}
                               : std::vector<std::wstring>{location->mE1.mScene->GetWString(text.c_str(), L"?")});
    }
    DropLocation();
}

// --- Gates -------------------------------------------------------------------------------------

TEST_F(LocationETest, EachGateMakesItsMinigameOnceAndAWinOpensItOnce)
{
    UseCampBar();
    struct Case {
        int gate;
        const char* object;
        const char* context;
        TLocationE::SubScene leadsTo;
    };
    // The second gate comes last because its click leads out of the location and not to a
    // sub-scene; the value in its last column is not used.
    const Case cases[] = {
        {0, "E1Gate1", "E1_GOTOE3_CONTEXT", TLocationE::kE3},
        {2, "E1Gate3", "E1_GOTOE4_CONTEXT", TLocationE::kE4},
        {1, "E1Gate2", "E1_GOTOF_CONTEXT", TLocationE::kE1},
    };
    const std::shared_ptr<RecordingLocationE> location = ArriveE();
    // The table gives gates 1 and 3 their clicks. The second gate gets its click from the root's
    // last step, which is called directly two lines below so that no axe is needed.
    ASSERT_NO_FATAL_FAILURE(ActivateTable(*location));
    Run(200);
    location->mE1AxeFinal();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        const auto index = std::size_t(c.gate);
        const std::size_t screens = mApp.mScreens.size();
        location->ClearSounds();
        ASSERT_NO_FATAL_FAILURE(Click(*location, c.object));
        // The minigame is made by the click itself, before the fade has run. It becomes a screen
        // later, when the fade is over.
        ASSERT_TRUE(location->mGateMinigames[index]);
        EXPECT_TRUE(location->mGateMinigameOpened);
        // The sound of a door still sliding is cut off at once, without a fade, when a minigame
        // opens.
        EXPECT_EQ(location->mStopped,
                  (std::vector<std::pair<std::string, bool>>{{TLocationE::kStoneMoveSound, false}}));
        EXPECT_EQ(mApp.mScreens.size(), screens) << "pushed after the fade";
        Run(60);
        ASSERT_EQ(mApp.mScreens.size(), screens + 1);
        EXPECT_EQ(mApp.mScreens.back(), location->mGateMinigames[index]);
        EXPECT_EQ(mApp.mScreens[screens - 1], location) << "E stays below";
        // This pointer keeps the first game so that the second opening can be compared with it.
        // Making a new game would lose what the player had already solved.
        const std::shared_ptr<TakeUseGamesBase> first = location->mGateMinigames[index];
        mApp.mActivateAfterRemoval = true;
        mApp.RemoveScreen(first.get());
        Run(2);
        // Opened again unfinished: the same game.
        ASSERT_NO_FATAL_FAILURE(Click(*location, c.object));
        Run(60);
        EXPECT_EQ(location->mGateMinigames[index], first);
        mApp.RemoveScreen(first.get());
        Run(2);

        location->ClearSounds();
        TakeModeCalls();
        // Read before the win, because the win starts the door's slide.
        const float doorY = TransformY(*location, "_root.Gate" + std::to_string(c.gate + 1));
        ASSERT_NO_FATAL_FAILURE(WinGate(*location, c.gate));
        EXPECT_TRUE(location->mGateOpen[index]);
        // The bar is first put straight into mode 2 and then changed to 0, and the inventory comes
        // back when that change ends.
        EXPECT_EQ(TakeModeCalls(), (std::vector<std::string>{"SetMode 2", "ChangeMode 0"}));
        EXPECT_FALSE(location->GetInventory()->IsActive());
        Bar()->EndModeChange();
        EXPECT_TRUE(location->GetInventory()->IsActive());
        EXPECT_FALSE(location->mMinigamePointers[index]->IsEnabled());
        EXPECT_EQ(location->mE1Gates[index]->GetTooltipText(), mApp.GetString(c.context));
        EXPECT_EQ(location->Played(TLocationE::kStoneMoveSound), 1);
        Run(300);
        // The door slides up, so y falls: 300 ticks are 3 s, and 3 x 40 = 120 px.
        EXPECT_NEAR(TransformY(*location, "_root.Gate" + std::to_string(c.gate + 1)), doorY - 120.0f, 1.0f)
            << "40 px/s for 3 s";
        // A second win changes nothing.
        TakeModeCalls();
        location->ClearSounds();
        // The gate's open flag guards the win. Without it a repeated callback would slide the door
        // another 120 px and change the bar again.
        ASSERT_NO_FATAL_FAILURE(WinGate(*location, c.gate));
        EXPECT_TRUE(TakeModeCalls().empty());
        EXPECT_TRUE(location->mPlayed.empty());
        // A click on an open gate 1 or 3 goes straight to its sub-scene, no longer to the
        // minigame. The test returns to E1 so that the next gate starts from the same place.
        if (c.gate != 1) {
            ASSERT_NO_FATAL_FAILURE(Click(*location, c.object));
            EXPECT_EQ(location->GetCurrentSubGame(), &location->SubGameOf(c.leadsTo));
            location->GoToSubScene(location->mE1);
        }
    }
    DropLocation();
}

// --- The root and the axe ------------------------------------------------------------------------

TEST_F(LocationETest, ThreeAxeBlowsCutTheRootAndTheAxeGoesWhereverItIs)
{
    // The first two blows return the root after half a second, while the third ends in a chain of
    // delayed steps that takes the axe away and opens the way to gate 2.
    const std::shared_ptr<RecordingLocationE> location = ArriveE();
    const std::shared_ptr<ActiveObject> root = Object(*location, "E1Root");
    std::shared_ptr<Item> axe = MakeItem(*location, TLocationE::kAxe);
    ASSERT_TRUE(axe && root);
    for (int blow = 1; blow <= 2; ++blow) {
        SCOPED_TRACE(blow);
        location->ClearSounds();
        EXPECT_EQ(root->Use(axe), eUseUsed);
        EXPECT_TRUE(axe);
        // The root is switched off while the axe swings, so a quick second use cannot count as
        // another blow. 51 ticks are just over the half second after which it comes back.
        EXPECT_FALSE(root->IsActive());
        ASSERT_EQ(location->mPlayed.size(), 1u);
        EXPECT_EQ(location->mPlayed[0].name, "SND_COMMON_ROOT_CUT");
        EXPECT_EQ(location->mPlayed[0].delay, 0.5f);
        Run(51);
        EXPECT_TRUE(root->IsActive());
    }
    location->ClearSounds();
    // The axe lies in the inventory when the blow's delayed call comes.
    EXPECT_EQ(root->Use(axe), eUseUsed);
    ASSERT_EQ(location->mPlayed.size(), 1u);
    EXPECT_EQ(location->mPlayed[0].name, "SND_COMMON_ROOT_CUT_LAST");
    // Using items is blocked until the whole chain is over, which covers the time in which the axe
    // is being taken away.
    EXPECT_FALSE(location->IsUseEnabled());
    // A weak pointer watches the axe without keeping it alive, so the test can see it vanish
    // whether it is destroyed or merely taken out of its container.
    const std::weak_ptr<Item> gone = axe;
    location->GetInventory()->PutItem(axe);
    std::shared_ptr<Item> other = MakeItem(*location, TLocationE::kRootStick);
    ASSERT_TRUE(other);
    // Just over one second: the delayed call for the axe has come, but the final step has not, so
    // gate 2 still has no click.
    Run(101);
    EXPECT_FALSE(location->IsUseEnabled()) << "until the final step";
    EXPECT_EQ(BoundHandlerName(location->mE1Gates[1]->mOnClick), "");
    Run(150);
    EXPECT_TRUE(gone.expired() || !gone.lock()->GetContainer()) << "the axe is gone";
    EXPECT_TRUE(other) << "whatever else is held stays";
    EXPECT_TRUE(location->IsUseEnabled());
    // The final step does what the table did for the other two gates: it gives the click and
    // switches on the minigame pointer.
    EXPECT_EQ(BoundHandlerName(location->mE1Gates[1]->mOnClick), "TLocationE::mE1EndGateClick");
    EXPECT_TRUE(location->mMinigamePointers[1]->IsEnabled());
    EXPECT_FALSE(ClipShown(*location->mE1.mScene, "_root.Root"));
    EXPECT_TRUE(ClipShown(*location->mE1.mScene, "_root.Gate2Particle"));
    EXPECT_EQ(location->mAxeBlows, 3);
    DropLocation();
}

// The axe's last blow takes it away a second later: a save taken meanwhile
// holds that step, and the loaded location takes the axe from the inventory.
TEST_F(LocationETest, AnAxeSavedAfterItsLastBlowIsTakenAwayAfterTheLoad)
{
    // Looks through the settled places only and not at items still flying in, so a true answer
    // means the axe really lies in the inventory.
    const auto holdsAxe = [](TLocationE& location) {
        for (int place = 0; place < Inventory::kPlaceCount; ++place)
            for (const std::shared_ptr<Item>& item : location.GetInventory()->GetGroup(place).mItems)
                if (item && item->GetName() == "Axe")
                    return true;
        return false;
    };
    // Counts saved calls whose target has no registered name. Such a call could not be restored,
    // so the delayed removal of the axe must not raise the number.
    const int unregistered = GetUnregisteredSaveCount();
    {
        const std::shared_ptr<TLocationE> first = ArrivePlain();
        const std::shared_ptr<ActiveObject> root = Object(*first, "E1Root");
        std::shared_ptr<Item> axe = MakeItem(*first, TLocationE::kAxe);
        ASSERT_TRUE(axe && root);
        for (int blow = 1; blow <= 2; ++blow) {
            ASSERT_EQ(root->Use(axe), eUseUsed);
            Run(51);
        }
        // The inventory has to be active and unlocked here for the axe to be accepted by
        // AddItem().
        first->GetInventory()->mSetActive(true);
        first->GetInventory()->SetLocked(false);
        // AddItem() takes its item by reference, so a copy is handed over and the test keeps its
        // own pointer for the third blow.
        std::shared_ptr<Item> given = axe;
        ASSERT_TRUE(first->GetInventory()->AddItem(given));
        ASSERT_TRUE(holdsAxe(*first));
        ASSERT_EQ(root->Use(axe), eUseUsed);
        // A tenth of a second after the blow the removal is still waiting, which is the moment the
        // test wants in the save.
        Run(10);
        first->SaveLocation();
        DropLocation();
    }
    EXPECT_EQ(GetUnregisteredSaveCount(), unregistered) << "a step saved bound to an unregistered callable";
    // This arrival reads the state just saved. The axe has to be there at first, otherwise its
    // absence later would prove nothing about the restored step.
    const std::shared_ptr<TLocationE> loaded = ArrivePlain();
    ASSERT_TRUE(holdsAxe(*loaded));
    Run(150);
    EXPECT_FALSE(holdsAxe(*loaded)) << "the axe is taken away after the load";
    DropLocation();
}

// --- Ambience ------------------------------------------------------------------------------------

TEST_F(LocationETest, AmbientSoundsAreSilentFirstThenPlayAtFourToSixTenthsOnlyOutsideE3AndE4)
{
    const std::shared_ptr<RecordingLocationE> location = ArriveE();
    // The set-up's first passes played nothing.
    for (const char* name : {"SND_COMMON_TREES_01", "SND_COMMON_TREES_02", "SND_COMMON_TREES_03"})
        EXPECT_EQ(location->Played(name), 0);
    // The generator is seeded twice with the same number. The first draw after seeding is repeated
    // here by hand and gives the expected volume: a remainder of 0, 1 or 2 becomes 4, 5 or 6, that
    // is 0.4, 0.5 or 0.6.
    RuntimeSrand(5);
    const int draw = RuntimeRand() % 3 + 4;
    RuntimeSrand(5);
    const std::size_t tracked = location->GetTrackedCommands().size();
    location->PlayTreesSound();
    // The next pass is queued 3 to 12 seconds on.
    ASSERT_EQ(location->GetTrackedCommands().size(), tracked + 1);
    // The delay is drawn as a whole number of seconds, so the bounds are not enough and the
    // comparison with its floor is part of the rule.
    const float next = location->GetTrackedCommands().back()->GetDelay();
    EXPECT_TRUE(next >= 3.0f && next <= 12.0f && next == std::floor(next)) << next;
    ASSERT_EQ(location->mPlayed.size(), 1u);
    EXPECT_EQ(location->mPlayed[0].name.rfind("SND_COMMON_TREES_0", 0), 0u);
    EXPECT_DOUBLE_EQ(location->mPlayed[0].volume, draw / 10.0);
    // The sounds are silent in these two scenes even though the pass itself is called.
    for (const TLocationE::SubScene sub : {TLocationE::kE3, TLocationE::kE4}) {
        location->SetCurrentSubGame(&location->SubGameOf(sub));
        location->ClearSounds();
        location->PlayTreesSound();
        location->PlayAnimalsSound();
        EXPECT_TRUE(location->mPlayed.empty());
    }
    location->SetCurrentSubGame(&location->mE5);
    location->ClearSounds();
    location->PlayAnimalsSound();
    ASSERT_EQ(location->mPlayed.size(), 1u);
    EXPECT_TRUE(location->mPlayed[0].name.rfind("SND_COMMON_ANIMAL_0", 0) == 0 ||
                location->mPlayed[0].name.rfind("SND_COMMON_BIRD_0", 0) == 0);
    DropLocation();
}

// A pass draws a head, moves it out and back and queues the next pass. Outside E1 it merely queues
// a new try, so the loop goes on and is still there when the player comes back.
TEST_F(LocationETest, AnAnimalHeadLooksOutAndBackInE1AndTheLoopOnlyWaitsElsewhere)
{
    const std::shared_ptr<RecordingLocationE> location = ArriveE();
    Scene& scene = *location->mE1.mScene;
    const std::vector<float> startY = {TransformY(*location, "_root.AnimalHead1"),
                                       TransformY(*location, "_root.AnimalHead2")};
    RuntimeSrand(11);
    // Repeats the pass's first draw, from the same seed, to know which of the two heads will move.
    const int head = RuntimeRand() % 2;
    RuntimeSrand(11);
    location->AnimateAnimalHeads(0.0f);
    // The next pass: RandomFloat(5) + 2 x 0.5 + 0.5 + 5 seconds on.
    const float nextPass = location->GetCommandManager().GetCommands().back()->GetDelay();
    // The bounds follow from the sum: with a random part of 0 it is 0 + 1 + 0.5 + 5 = 6.5, and
    // with 5 it is 11.5. The wait is longer than the one second of movement, so a head is back
    // before the next pass moves one.
    EXPECT_TRUE(nextPass >= 6.5f && nextPass <= 11.5f) << nextPass;
    const std::string path = "_root.AnimalHead" + std::to_string(head + 1);
    const float startX = scene.FindTransform(path)->GetPosition().x;
    Run(50);
    // After half a second the head is at its furthest point, 10 px to the side and 20 px up. It
    // then takes the same time to return.
    EXPECT_NEAR(scene.FindTransform(path)->GetPosition().x, startX + 10.0f, 0.5f);
    EXPECT_NEAR(TransformY(*location, path), startY[std::size_t(head)] - 20.0f, 0.5f);
    // The other head's number is 2 - head: for head 0 it is AnimalHead2, for head 1 it is
    // AnimalHead1. It must not have moved.
    EXPECT_NEAR(TransformY(*location, "_root.AnimalHead" + std::to_string(2 - head)),
                startY[std::size_t(1 - head)], 0.01f);
    Run(100);
    EXPECT_NEAR(TransformY(*location, path), startY[std::size_t(head)], 0.5f) << "back after 1.0 s";

    // Elsewhere the loop only waits five seconds, drawing nothing.
    location->SetCurrentSubGame(&location->mE3);
    RuntimeSrand(11);
    const std::size_t queued = location->GetCommandManager().GetCommands().size();
    location->AnimateAnimalHeads(0.0f);
    // The generator was seeded again just before the call. If its first draw still gives the same
    // head, the pass took none for itself.
    EXPECT_EQ(RuntimeRand() % 2, head) << "no draw was made";
    ASSERT_EQ(location->GetCommandManager().GetCommands().size(), queued + 1);
    EXPECT_EQ(location->GetCommandManager().GetCommands().back()->GetDelay(), 5.0f);
    DropLocation();
}

// --- Items taken ----------------------------------------------------------------------------------

TEST_F(LocationETest, TakingTheHeavyRockInE2ShowsTheEmptyPanEachTime)
{
    const std::shared_ptr<RecordingLocationE> location = ArriveE();
    Scene& e2 = *location->mE2.mScene;
    // The small scene holds just the three clips this step touches, with the empty pan hidden at
    // first. It replaces the sample scene, so the rest of E2 plays no part here.
    e2.LoadText(
        "<scene name=\"E2\"><root><ImageEx name=\"Balance2\" Path=\"IMAGE_ARROW\" visible=\"0\"/>"
        "<ImageEx name=\"Balance4\" Path=\"IMAGE_ARROW\"/><ImageEx name=\"Rope4\" Path=\"IMAGE_ARROW\"/>"
        "</root></scene>",
        "e2.xml");
    location->SetCurrentSubGame(&location->mE2);
    // There is no memory of an earlier take: with the clips set back and the rock held again, the
    // second round has to end as the first did.
    for (int take = 0; take < 2; ++take) {
        SCOPED_TRACE(take);
        for (const char* path : {"_root.Balance4", "_root.Rope4"})
            location->SetVisibleIn(path, &e2, true);
        location->SetVisibleIn("_root.Balance2", &e2, false);
        auto rock = std::make_shared<Item>();
        rock->SetName("BetterRock");
        location->Hold(rock);
        // The step reads the held item's name and the current sub-scene, which is why both are set
        // by hand before it.
        location->OnItemUsed();
        EXPECT_FALSE(ClipShown(e2, "_root.Balance4"));
        EXPECT_FALSE(ClipShown(e2, "_root.Rope4"));
        EXPECT_TRUE(ClipShown(e2, "_root.Balance2"));
    }
    DropLocation();
}

// --- Saved state ------------------------------------------------------------------------------------

TEST_F(LocationETest, AStateSavedMidE1LoadsIntoAFreshLocationAndSavesTheSameBytes)
{
    // The state is saved at a point where many kinds of things are in use: a cut flag, an item in
    // a slot, two open gates and a counter halfway.
    std::shared_ptr<TLocationE> first = ArrivePlain();
    ASSERT_NO_FATAL_FAILURE(CutTableLianas(*first));
    std::shared_ptr<Item> rock = MakeItem(*first, TLocationE::kRock);
    ASSERT_EQ(first->mE1ButtonSlot->Use(rock), eUseUsed);
    Run(400);
    // The gates are won through the handler with the gate's index, without their minigames, so
    // mGateMinigameOpened stays false in the saved flags.
    first->mE1WinSliders(0);
    first->mE1WinSliders(2);
    std::shared_ptr<Item> axe = MakeItem(*first, TLocationE::kAxe);
    {
        const std::shared_ptr<ActiveObject> root = Object(*first, "E1Root");
        ASSERT_EQ(root->Use(axe), eUseUsed);
        Run(60);
        ASSERT_EQ(root->Use(axe), eUseUsed);
        Run(60);
    }
    first->SaveLocation();
    const StateBytes saved = ReadFileBytes(ProfileStatePath());
    ASSERT_GT(saved.size(), 34u);
    // The own fields end with 22 flag bytes and three int32 (0 table openings,
    // 5 hammer blows, 2 axe blows); the bar's mode (int32) follows them.
    const std::size_t tail = saved.size() - 4;
    // Counted from the end: 4 bytes for the bar's mode, before them 12 for the three counters, and
    // before those the 22 flags. This spares the test from knowing how long the saved objects are.
    const std::size_t flags = tail - 12 - 22;
    // Read by position: 1 is the pressed button, 14 and 16 are gates 1 and 3, and 18 to 21 are the
    // sub-scenes E2 to E5, still new. Position 0 is zero since the lianas are cut, and 17 since E1
    // has been visited.
    const std::string expectedFlags = "0100000000000010101111";
    for (std::size_t index = 0; index < 22; ++index)
        EXPECT_EQ(saved[flags + index], expectedFlags[index] - '0') << "flag " << index;
    // Puts a number together from four bytes, lowest first. The top byte is made unsigned before
    // the shift, because shifting into the sign bit of an int is best avoided.
    const auto int32At = [&](std::size_t at) {
        return std::int32_t(saved[at] | saved[at + 1] << 8 | saved[at + 2] << 16 |
                            std::uint32_t(saved[at + 3]) << 24);
    };
    EXPECT_EQ(int32At(tail - 12), 0);
    EXPECT_EQ(int32At(tail - 8), 5);
    EXPECT_EQ(int32At(tail - 4), 2);
    // The axe was never put anywhere: it goes before the next location claims its objects' places.
    axe.reset();
    // The rock and the location are released as well, so the next arrival has only the file to go
    // by.
    rock.reset();
    first.reset();
    DropLocation();

    const std::shared_ptr<TLocationE> second = ArrivePlain();
    EXPECT_FALSE(second->mTableCovered);
    EXPECT_TRUE(second->mButtonPressed);
    // Array positions, not gate numbers: 0 and 2 are the first and the third gate.
    EXPECT_EQ(second->mGateOpen, (std::array<bool, 3>{true, false, true}));
    EXPECT_EQ(second->mAxeBlows, 2);
    ASSERT_TRUE(second->mE1ButtonSlot && second->mE1ButtonSlot->mHeldItem);
    EXPECT_EQ(second->mE1ButtonSlot->mHeldItem->GetName(), "Rock");
    EXPECT_EQ(BoundHandlerName(second->mE1ButtonSlot->mOnSuccess), "TLocationE::mE1ButSlotFun");
    EXPECT_EQ(second->mE1Gates[0]->GetTooltipText(), L"Through the first gate");
    // The arrival's own save follows the load in the same tick.
    const StateBytes again = ReadFileBytes(ProfileStatePath());
    // Equal bytes show that nothing was lost or reordered between the file and the live objects,
    // including parts the test does not check one by one.
    EXPECT_EQ(again, saved) << "a save after the load gives the same bytes";
    const std::shared_ptr<ActiveObject> stones = Object(*second, "E1Stones");
    ASSERT_TRUE(stones);
    EXPECT_EQ(BoundHandlerName(stones->mOnClick), "TLocationE::mE1StonesClick");
    stones->Click();
    // The click hides the clip in the second location's scene. A handler still bound to the first
    // one would leave this clip showing.
    EXPECT_FALSE(ClipShown(*second->mE1.mScene, "_root.StoneImage")) << "the live location acted";
    // The reloaded handlers act on the live location: the rock taken raises the button.
    ASSERT_TRUE(second->mE1ButtonSlot->TakeHeldItem());
    // The raise takes about three seconds, and the pressed flag is cleared at its end.
    Run(310);
    EXPECT_FALSE(second->mButtonPressed);
    DropLocation();
}

// A state is taken whole or not at all. The damage comes in three kinds: a missing end, a cut
// through the objects, and a full file with one value that cannot be right.
TEST_F(LocationETest, ATruncatedOrDamagedStateIsRefusedAndKeptAside)
{
    std::shared_ptr<TLocationE> first = ArrivePlain();
    ASSERT_NO_FATAL_FAILURE(CutTableLianas(*first));
    first->mE1WinSliders(0);
    const StateBytes saved = StateOf(*first);
    first.reset();
    DropLocation();
    StateBytes badFlag = saved;
    // mButtonPressed as 2: a flag byte other than 0 or 1.
    badFlag[saved.size() - 4 - 12 - 22 + 1] = 2;
    const DamagedState cases[] = {
        {"cut one byte short", StateBytes(saved.begin(), saved.end() - 1)},
        {"cut in the objects", StateBytes(saved.begin(), saved.begin() + std::ptrdiff_t(saved.size() / 2))},
        {"a flag byte of 2", badFlag},
    };
    // The body runs once for each damaged state and arrives with those bytes in place of the
    // profile's own.
    ForEachDamagedState(cases, [&](const StateBytes& bytes) {
        const std::shared_ptr<TLocationE> location = ArrivePlain();
        // The saved state has the lianas cut and gate 1 open, the fresh one neither. Both checks
        // together show that nothing read before the damage was found has stayed in the location.
        EXPECT_TRUE(location->mTableCovered) << "the fresh state is kept";
        EXPECT_FALSE(location->mGateOpen[0]);
        // The refused file is kept under another name, byte for byte, so the next save does not
        // destroy it.
        EXPECT_EQ(ReadFileBytes(ProfileStatePath() + ".bad"), bytes);
        // The next save is whole again.
        location->SaveLocation();
        const StateBytes again = ReadFileBytes(ProfileStatePath());
        EXPECT_EQ(again, StateOf(*location));
        DropLocation();
    });
}

// A loaded click handler must lead to the location that was loaded, also when the player was not
// in E1 at the time of the save.
TEST_F(LocationETest, AfterALoadInE4TheWayBackToE1StillWorks)
{
    {
        std::shared_ptr<TLocationE> first = ArrivePlain();
        first->GoToSubScene(first->mE4);
        const std::shared_ptr<ActiveObject> back =
            first->CreateActiveObject("_root", "E4GotoE1", 100.0f, 100.0f, 50, 50, L"", {});
        ASSERT_TRUE(back);
        // The handler is bound to the first location's address. That address means nothing after
        // the load, so the call has to be tied to the second location for the click below to work.
        TakeUseGamesBase::SetClickHandler(back, BindMember(&TLocationE::mGotoE1, first.get()));
        first->SaveLocation();
    }
    // The block above has released the first location, so the second arrival builds its own
    // objects from the file.
    DropLocation();
    const std::shared_ptr<TLocationE> second = ArrivePlain();
    ASSERT_EQ(second->GetCurrentSubGame(), &second->mE4) << "the load puts the player back in E4";
    const std::shared_ptr<ActiveObject> back = ObjectNamed(second->mE4, "E4GotoE1");
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->GetButton()) << "its button stays";
    EXPECT_TRUE(back->Click());
    EXPECT_EQ(second->GetCurrentSubGame(), &second->mE1);
    DropLocation();
}

// --- Saved calls ------------------------------------------------------------------------------------

TEST_F(LocationETest, BoundHandlersSaveInTheirFormsAndAUseNameRefusesAFullyBoundRecord)
{
    const std::shared_ptr<TLocationE> location = ArrivePlain();
    const std::shared_ptr<ActiveObject> stones = Object(*location, "E1Stones");
    ASSERT_TRUE(stones);
    // The pair is the form number and the size written in the record. A click handler and a call
    // with its argument already bound are written in different forms, as the two checks show.
    EXPECT_EQ(SavedFormAndSize([&](BinaryOArchive& ar) { SaveBoostFunction(ar, stones->mOnClick); }),
              std::make_pair(2, 4));
    // The gate number is bound into the call, so the saved record has to carry it along with the
    // location.
    const std::function<void()> win = BindMember(&TLocationE::mE1WinSliders, location.get(), 1);
    EXPECT_EQ(BoundHandlerName(win), "TLocationE::mE1WinSliders");
    EXPECT_EQ(SavedFormAndSize([&](BinaryOArchive& ar) { SaveBoostFunction(ar, win); }),
              std::make_pair(4, 8));

    // A fully bound record under a use handler's name is no use handler:
    // the name is swapped in the saved bytes, its length with it.
    const std::string from = "TLocationE::mE1WinSliders";
    const std::string to = "TLocationE::mE1TableUse";
    // The record is changed in its bytes because no call made through BindMember could give this
    // mix of a use handler's name and a bound number.
    StateBytes bytes;
    ASSERT_TRUE(SaveToBytes(bytes, "call", [&](BinaryOArchive& ar) { SaveBoostFunction(ar, win); }));
    const std::size_t at = FindInBytes(bytes, from, 0);
    ASSERT_NE(at, std::string::npos);
    ASSERT_GE(at, 4u);
    // The four bytes in front of the name hold its length, so the copy stops before them and a new
    // length is written.
    StateBytes renamed(bytes.begin(), bytes.begin() + std::ptrdiff_t(at - 4));
    // Writes the length lowest byte first. The old name has 25 characters and the new one 23, so
    // the four bytes become 0x17, 0, 0, 0. With the old length left in place, the reader would
    // take two bytes of the record as part of the name.
    for (int shift = 0; shift < 32; shift += 8)
        renamed.push_back(std::uint8_t(to.size() >> shift));
    renamed.insert(renamed.end(), to.begin(), to.end());
    renamed.insert(renamed.end(), bytes.begin() + std::ptrdiff_t(at + from.size()), bytes.end());
    std::function<eUseResult(ActiveObject&, std::shared_ptr<Item>&)> use;
    {
        // The refusal writes to the log. The capture keeps that expected line out of the test's
        // output.
        CapturedLog quiet;
        EXPECT_FALSE(
            LoadFromBytes(renamed, "renamed", [&](BinaryIArchive& ar) { LoadBoostFunction(ar, use); }));
    }
    // The target must stay empty, so a later use finds no handler instead of one with the wrong
    // arguments.
    EXPECT_FALSE(use);
    DropLocation();
}

// --- The departure ----------------------------------------------------------------------------------

TEST_F(LocationETest, E1PlayedThroughLeavesThroughTheCutsceneToLocationF)
{
    // Plays the whole of E1 in the order a player would, from the table to the gates, the root and
    // the last gate, and then follows the screens until location F is on top.
    UseCampBar();
    const std::shared_ptr<RecordingLocationE> location = ArriveE();
    DrawWindowPng(OutputPath("e1-start.png"));
    ASSERT_NO_FATAL_FAILURE(ActivateTable(*location));
    Run(200);
    DrawWindowPng(OutputPath("e1-table-active.png"));
    for (const char* gate : {"E1Gate1", "E1Gate3"}) {
        // The minigame must have been opened once before WinGate() can find it, since the click on
        // the gate is what makes it.
        ASSERT_NO_FATAL_FAILURE(OpenAndCloseGateMinigame(*location, gate));
        ASSERT_NO_FATAL_FAILURE(WinGate(*location, gate == std::string("E1Gate1") ? 0 : 2));
        Bar()->EndModeChange();
    }
    std::shared_ptr<Item> axe = MakeItem(*location, TLocationE::kAxe);
    const std::shared_ptr<ActiveObject> root = Object(*location, "E1Root");
    for (int blow = 0; blow < 3; ++blow) {
        ASSERT_EQ(root->Use(axe), eUseUsed);
        // 60 ticks are enough for the root to come back after a blow, which takes half a second.
        // After the third blow these and the 60 below are spent waiting for the final step.
        Run(60);
    }
    Run(60);
    ASSERT_EQ(BoundHandlerName(location->mE1Gates[1]->mOnClick), "TLocationE::mE1EndGateClick");
    ASSERT_NO_FATAL_FAILURE(OpenAndCloseGateMinigame(*location, "E1Gate2"));
    ASSERT_NO_FATAL_FAILURE(WinGate(*location, 1));
    Bar()->EndModeChange();
    Run(310);
    DrawWindowPng(OutputPath("e1-gates-open.png"));

    // The footprints not found: revealed without points, E leaves when the message closes.
    const std::size_t from = mApp.mScreenLog.size();
    CapturedLog log;
    location->ClearSounds();
    const std::size_t barCalls = Bar()->mCalls.size();
    ASSERT_NO_FATAL_FAILURE(Click(*location, "E1Gate2"));
    EXPECT_TRUE(location->mFootprintsFound);
    // The bar's calls are counted from the click on. The same footprints found by the player are
    // worth points, as a later test shows, so the gate has to use a way that gives none.
    EXPECT_EQ(std::count_if(Bar()->mCalls.begin() + std::ptrdiff_t(barCalls), Bar()->mCalls.end(),
                            [](const std::string& call) { return call.rfind("AddPoints", 0) == 0; }),
              0)
        << "no points for footprints shown by the gate";
    EXPECT_EQ(location->Played(LocationBase::kNextLocationSound), 0);
    Run(5);
    EXPECT_FALSE(location->IsDeparting());
    // The departure hangs on the message about the footprints: the player has to close it first.
    // Closing it sets off the departure and its sound in the same call.
    location->CloseMessages();
    EXPECT_TRUE(location->IsDeparting());
    EXPECT_EQ(location->Played(LocationBase::kNextLocationSound), 1);
    // Runs tick by tick up to two seconds and stops as soon as the cutscene exists, so the checks
    // that follow see the moment it was pushed.
    for (int step = 0; step < 200 && !location->mCutscene; ++step)
        Run(1);
    ASSERT_TRUE(location->mCutscene) << "the cutscene comes after the fade";
    EXPECT_EQ(mApp.mScreens.back(), location->mCutscene);
    EXPECT_EQ(Logged("push keep", from), 1u);
    // Counts the log lines that report the end of this level. It is called twice, to show one
    // report at the start of the departure and no second one at the hand-over.
    const auto levelEnds = [&log] {
        return std::count_if(log.Lines().begin(), log.Lines().end(), [](const std::string& line) {
            return line.rfind("LevelEvent : LevelEnd on 'TLocationE'", 0) == 0;
        });
    };
    EXPECT_EQ(levelEnds(), 1) << "reported when the departure began";
    // Held weakly, so the test does not keep the cutscene alive after the location lets it go.
    const std::weak_ptr<Cutscene> cutscene = location->mCutscene;
    // The cutscene runs to its end without a click. The limit of 1000 ticks keeps a cutscene that
    // does not end from hanging the test.
    for (int step = 0; step < 1000 && Logged("change screen TLocationF", from) == 0; ++step)
        Run(1);
    EXPECT_EQ(Logged("change screen TLocationF", from), 1u);
    Run(5);
    ASSERT_FALSE(mApp.mScreens.empty());
    const auto* top = dynamic_cast<const GamesBase*>(mApp.mScreens.back().get());
    ASSERT_TRUE(top);
    EXPECT_EQ(top->GetTypeName(), "TLocationF");
    EXPECT_EQ(levelEnds(), 1) << "and not again at the hand-over";
    EXPECT_GE(Logged("remove later", from), 2u) << "the cutscene and E";
    for (const char* picture : {"e1-start.png", "e1-table-active.png", "e1-gates-open.png"})
        EXPECT_TRUE(fs::exists(OutputPath(picture))) << picture;
    // A location or cutscene left in the list would go on being drawn or updated beneath the new
    // one, so neither may still be there.
    for (const ScreenRef& screen : mApp.mScreens) {
        EXPECT_NE(screen.get(), static_cast<Widget*>(location.get())) << "E removed";
        EXPECT_NE(screen.get(), static_cast<Widget*>(cutscene.lock().get())) << "the cutscene removed";
    }
}

// --- Stones, footprints, branch, messages ------------------------------------------------------------

TEST_F(LocationETest, StonesFootprintsAndTheBranchChangeE1AsTheirHandlersSay)
{
    UseCampBar();
    const std::shared_ptr<RecordingLocationE> location = ArriveE();
    Scene& scene = *location->mE1.mScene;

    // The stones give the rock at their place and stop answering clicks.
    const std::shared_ptr<ActiveObject> stones = Object(*location, "E1Stones");
    ASSERT_TRUE(stones);
    // Here the object's own Click() is used, so the test also covers the way from the object to
    // its handler.
    EXPECT_TRUE(stones->Click());
    // The handler removes itself, otherwise a second click would give a second rock.
    EXPECT_FALSE(stones->mOnClick);
    EXPECT_EQ(stones->GetMessageText(), L"The stones are loose.");
    EXPECT_FALSE(ClipShown(scene, "_root.StoneImage"));
    EXPECT_FALSE(ClipShown(scene, "_root.StonePickImg"));
    // The rock is taken at once: into the hand, or flying into the bar.
    bool rockTaken = location->GetHeldItem() && location->GetHeldItem()->GetName() == "Rock";
    for (const auto& flying : location->GetInventory()->GetIncoming())
        rockTaken = rockTaken || flying.mItem->GetName() == "Rock";
    EXPECT_TRUE(rockTaken);

    // The footprints found by a click: the trace, its click gone.
    const std::shared_ptr<ActiveObject> footprints = location->mE1Footprints;
    ASSERT_TRUE(footprints);
    const std::size_t barCalls = Bar()->mCalls.size();
    EXPECT_TRUE(footprints->Click());
    EXPECT_TRUE(location->mFootprintsFound);
    // Compared with a count of one, so a click that gave the points twice would fail too.
    EXPECT_EQ(std::count_if(Bar()->mCalls.begin() + std::ptrdiff_t(barCalls), Bar()->mCalls.end(),
                            [](const std::string& call) { return call.rfind("AddPoints", 0) == 0; }),
              1)
        << "footprints found by a click are worth points";
    EXPECT_FALSE(footprints->mOnClick);

    // The root stick bridges the branch: the lianas lead to E5.
    std::shared_ptr<Item> stick = MakeItem(*location, TLocationE::kRootStick);
    ASSERT_TRUE(stick);
    EXPECT_EQ(UseOn(*location, "E1Branch", stick), eUseUsed);
    // The use handler clears the caller's pointer, which is how an item that is used up leaves the
    // hand.
    EXPECT_FALSE(stick) << "used up";
    EXPECT_FALSE(Object(*location, "E1Branch")->IsActive());
    EXPECT_TRUE(ClipShown(scene, "_root.Branch"));
    EXPECT_TRUE(ClipShown(scene, "_root.ArrowE5"));
    // The lianas had a warning for the machete at first. With the branch bridged they also become
    // the way to E5.
    EXPECT_EQ(BoundHandlerName(location->mE1Lianas->mOnClick), "TLocationE::mGotoE5");
    EXPECT_EQ(location->mE1Lianas->GetTooltipText(), L"Across the branch bridge");
    EXPECT_EQ(location->Played("SND_COMMON_BRANCH_FILL"), 1);
    EXPECT_TRUE(location->mE1Lianas->Click());
    EXPECT_EQ(location->GetCurrentSubGame(), &location->mE5);
    DropLocation();
}

// One text is kept for later messages, not one per call. The first call stores "first" and the
// second overwrites it, so the step due at 0.3 s and the one due at 0.5 s both show "second". The
// negative delay is refused and must not overwrite the text.
TEST_F(LocationETest, TwoLaterMessagesWithinOneDelayShowTheLaterTextTwice)
{
    const std::shared_ptr<RecordingLocationE> location = ArriveE();
    location->mMessages.clear();
    location->ShowMessageLater(L"first", 0.5f);
    location->ShowMessageLater(L"second", 0.3f);
    location->ShowMessageLater(L"never", -1.0f);
    Run(60);
    EXPECT_EQ(location->mMessages, (std::vector<std::wstring>{L"second", L"second"}));
    DropLocation();
}

// Two things are tied to the first take: the glow is hidden and the hint is installed. The flag is
// saved, so this holds across a load as well.
TEST_F(LocationETest, TheAxeTakenFirstInE4InstallsItsMajorHintOnce)
{
    const std::shared_ptr<RecordingLocationE> location = ArriveE();
    Scene& e4 = *location->mE4.mScene;
    // A scene with the glow alone is enough, because the step finds its clip by path in E4.
    e4.LoadText("<scene name=\"E4\"><root><ImageEx name=\"AxeGlow\" Path=\"IMAGE_ARROW\"/></root></scene>",
                "e4.xml");
    location->SetCurrentSubGame(&location->mE4);
    auto axe = std::make_shared<Item>();
    axe->SetName("Axe");
    location->Hold(axe);
    location->OnItemUsed();
    EXPECT_FALSE(ClipShown(e4, "_root.AxeGlow"));
    EXPECT_TRUE(location->mAxeHintShown);
    // Taken again with the glow back on: nothing more happens.
    location->SetVisibleIn("_root.AxeGlow", &e4, true);
    // With the flag already set the step is skipped as a whole, so the glow that the test has
    // switched on stays visible.
    location->Hold(axe);
    location->OnItemUsed();
    EXPECT_TRUE(ClipShown(e4, "_root.AxeGlow"));
    DropLocation();
}

TEST_F(LocationETest, AnOpenSecondGateLeavesAtOnceOnceTheFootprintsAreFound)
{
    const std::shared_ptr<RecordingLocationE> location = ArriveE();
    // Called for the click it gives the second gate. The open gate and the found footprints are
    // then set by hand, which skips the minigame and the message.
    location->mE1AxeFinal();
    location->mGateOpen[1] = true;
    location->mFootprintsFound = true;
    ASSERT_NO_FATAL_FAILURE(Click(*location, "E1Gate2"));
    EXPECT_TRUE(location->IsDeparting());
    EXPECT_EQ(location->Played(LocationBase::kNextLocationSound), 1);
    // A second click while it leaves starts nothing more.
    ASSERT_NO_FATAL_FAILURE(Click(*location, "E1Gate2"));
    // Still one after two clicks: the location checks that it is already leaving, otherwise a
    // double click would start two departures.
    EXPECT_EQ(location->Played(LocationBase::kNextLocationSound), 1);
    DropLocation();
}

// Scene data can lack objects, so each handler has to check what it looks up. The test takes away
// the clips and then the pointers kept from the set-up, since either could be used without a
// check.
TEST_F(LocationETest, HandlersSkipWhatAScantSceneLacks)
{
    const std::shared_ptr<RecordingLocationE> location = ArriveE();
    // E1 without its button, signs, gates, heads or footprints.
    location->mE1.mScene->LoadText("<scene name=\"Scant\"><root/></scene>", "scant.xml");
    location->mE1ButtonSlot.reset();
    for (auto& gate : location->mE1Gates)
        gate.reset();
    for (auto& pointer : location->mMinigamePointers)
        pointer.reset();
    location->mE1Footprints.reset();
    location->mE1Table.reset();
    location->mE1Lianas.reset();
    location->mArrowE5.reset();
    // With the lianas still there the button would be covered, and this case is about an uncovered
    // one.
    location->mTableCovered = false;
    location->ActivateTable();
    EXPECT_TRUE(location->mButtonPressed);
    location->mE1DepressButton(1.0f);
    location->mE1FadeTableSigns(true);
    location->mE1FadeWallSigns();
    // Runs from one below to one above the valid indices 0 to 2, so the handler has to ignore -1
    // and 3 instead of reaching outside its arrays.
    for (int gate = -1; gate <= 3; ++gate)
        location->mE1WinSliders(gate);
    location->mE1AxeFinal();
    location->AnimateAnimalHeads(0.0f);
    // An object that belongs to no scene, passed in because the handlers expect a reference and
    // the scene has none left to give.
    ActiveObject loose;
    std::shared_ptr<Item> stick = MakeItem(*location, TLocationE::kRootStick);
    location->mE1BranchUse(loose, stick);
    location->mGateOpen[1] = true;
    location->mE1EndGateClick(loose);
    EXPECT_TRUE(location->IsDeparting()) << "without footprints to show the gate leads on";
    // Lets the delayed steps queued above come due, since they too look for things that are gone.
    Run(200);
    DropLocation();
}

// --- Small members ---------------------------------------------------------------------------------

TEST_F(LocationETest, TheStateStartsWithTheTypeNameAndTheArrowAccessorSharesItsObject)
{
    const std::shared_ptr<TLocationE> location = ArrivePlain();
    const StateBytes state = StateOf(*location);
    // The type name has to come before the base class's part, so that a reader can tell which
    // class to make before it reads the rest.
    const std::size_t name = FindInBytes(state, "TLocationE", 0);
    ASSERT_NE(name, std::string::npos);
    EXPECT_LT(name, FindInBytes(state, "TakeUseGamesBase", 0)) << "the first item is the type name";

    const std::shared_ptr<ActiveObject> anchor = Object(*location, "E1GotoE2");
    ASSERT_TRUE(location->mArrowE2 && anchor);
    // The count is compared before, during and after. It rises by one while the returned pointer
    // is alive and falls back, so the accessor shares the object and keeps no extra reference.
    const long before = anchor.use_count();
    {
        const std::shared_ptr<BaseObject> held = location->mArrowE2->GetArrowObject();
        EXPECT_EQ(held, anchor);
        EXPECT_EQ(anchor.use_count(), before + 1);
    }
    EXPECT_EQ(anchor.use_count(), before);
    // An arrow that was not set up has no object and answers with null.
    EXPECT_FALSE(ChangeLocationPtr().GetArrowObject());
    DropLocation();
}

// A call can be bound to a plain address or to a shared pointer, and the two are saved in
// different forms. This test covers the shared one: its sizes, its first bytes and its way back.
TEST_F(LocationETest, MembersBoundToTheSharedLocationSaveAllTheirValuesInFormFive)
{
    const std::shared_ptr<TLocationE> location = std::make_shared<TLocationE>();
    // No arrival has run for this object, so its weak pointer to itself is set by hand.
    location->mWeakSelf = location;
    const std::function<void()> press = BindMember(&TLocationE::mSetButtonPressed, location, true);
    const std::function<void()> signs = BindMember(&TLocationE::mE1FadeWallSigns, location);
    // The two records differ by one in size, 9 against 8: the first call carries a bool and the
    // second carries nothing beyond its object.
    EXPECT_EQ(SavedFormAndSize([&](BinaryOArchive& ar) { SaveBoostFunction(ar, press); }),
              std::make_pair(5, 9));
    EXPECT_EQ(SavedFormAndSize([&](BinaryOArchive& ar) { SaveBoostFunction(ar, signs); }),
              std::make_pair(5, 8));

    StateBytes header;
    StateBytes bytes;
    // An archive with nothing in it shows how long the fixed start of a file is, so the comparison
    // below can begin where the record does.
    ASSERT_TRUE(SaveToBytes(header, "header", [](BinaryOArchive&) {}));
    ASSERT_TRUE(SaveToBytes(bytes, "press", [&](BinaryOArchive& ar) { SaveBoostFunction(ar, press); }));
    const std::string name = "TLocationE::mSetButtonPressed";
    // The four bytes after the first are the length of the name, lowest first: 0x1D is 29, the
    // number of characters in "TLocationE::mSetButtonPressed". After the name follow the form, 5,
    // and the size, 9, as four bytes each.
    StateBytes start = {0x00, 0x1D, 0x00, 0x00, 0x00};
    start.insert(start.end(), name.begin(), name.end());
    for (const std::uint8_t byte : {0x05, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00})
        start.push_back(byte);
    ASSERT_GT(bytes.size(), header.size() + start.size());
    EXPECT_EQ(StateBytes(bytes.begin() + std::ptrdiff_t(header.size()),
                         bytes.begin() + std::ptrdiff_t(header.size() + start.size())),
              start);
    EXPECT_EQ(bytes.back(), 0x01) << "the bound value last";

    // Read back, both act on the object the archive made for the pointer.
    StateBytes both;
    // The location is written first, and the two calls refer to the same object. The archive
    // writes a shared object once, so the loaded calls have to meet the loaded location again.
    ASSERT_TRUE(SaveToBytes(both, "both", [&](BinaryOArchive& ar) {
        ar << location;
        SaveBoostFunction(ar, press);
        SaveBoostFunction(ar, signs);
    }));
    std::shared_ptr<TLocationE> read;
    std::function<void()> readPress;
    std::function<void()> readSigns;
    ASSERT_TRUE(LoadFromBytes(both, "both", [&](BinaryIArchive& ar) {
        LoadStoredSPtr(ar, read);
        LoadBoostFunction(ar, readPress);
        LoadBoostFunction(ar, readSigns);
    }));
    // Nothing here stands for a live object: the read slots keep what the archive made.
    ClearPendingFixups();
    ASSERT_TRUE(read && readPress && readSigns);
    // The archive makes a new object, and the calls must act on that one. The check on both flags
    // would catch a call that still pointed to the original.
    EXPECT_NE(read, location);
    readPress();
    EXPECT_TRUE(read->mButtonPressed);
    EXPECT_FALSE(location->mButtonPressed);
    EXPECT_EQ(BoundHandlerName(readSigns), "TLocationE::mE1FadeWallSigns");
    readSigns();
}

// The reset gives the tail a known value, 34 zero bytes, so the layout can be checked without
// working out a played state.
TEST_F(LocationETest, AStateSavedRightAfterThePuzzleResetHoldsZerosAndLoadsBackEqual)
{
    {
        const std::shared_ptr<TLocationE> first = ArrivePlain();
        first->ClearPuzzleState();
        // Two hidden items of E4, read back in their order.
        first->mE4HiddenItems = {MakeItem(*first, TLocationE::kRock), MakeItem(*first, TLocationE::kAxe)};
        first->SaveLocation();
        // The items are taken out of the list after the save, so the location does not hold on to
        // them when it goes.
        first->mE4HiddenItems.clear();
    }
    DropLocation();
    const StateBytes saved = ReadFileBytes(ProfileStatePath());
    ASSERT_GT(saved.size(), 38u);
    // The own fields end 4 bytes (the bar's mode) before the end.
    EXPECT_EQ(StateBytes(saved.end() - 38, saved.end() - 4), StateBytes(34, 0));
    const std::shared_ptr<TLocationE> second = ArrivePlain();
    // The set-up has run before the state is read, and it sets mTableCovered to true and the blows
    // to 5. Zeros here show that the loaded values win over them.
    EXPECT_FALSE(second->mTableCovered) << "the loaded zeros replace the set-up's start values";
    EXPECT_EQ(second->mHammerBlowsLeft, 0);
    EXPECT_EQ(second->mNewSubScene, (std::array<bool, 5>{}));
    ASSERT_EQ(second->mE4HiddenItems.size(), 2u);
    EXPECT_EQ(second->mE4HiddenItems[0]->GetName(), "Rock");
    EXPECT_EQ(second->mE4HiddenItems[1]->GetName(), "Axe");
    DropLocation();
}

// The search in E5 must not run while the tutorial box still covers it, so closing the box is what
// starts it. The same call comes for boxes closed elsewhere and has to do nothing there.
TEST_F(LocationETest, AClosedTutorialBoxStartsTheE5SearchOnlyWhileItWaits)
{
    struct Case {
        const char* what;
        TLocationE::SubScene where;
        bool done;
        bool starts;
    };
    const Case cases[] = {
        {"in E5, not done", TLocationE::kE5, false, true},
        {"in E5, done", TLocationE::kE5, true, false},
        {"in E1", TLocationE::kE1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<TLocationE> location = ArrivePlain();
        location->SetCurrentSubGame(&location->SubGameOf(c.where));
        location->mE5Done = c.done;
        ASSERT_TRUE(location->mHOListE5);
        location->OnMessageClosed();
        // Either state counts as started, so the check does not depend on whether the list has
        // something left to find.
        EXPECT_EQ(location->mHOListE5->IsRunning() || location->mHOListE5->IsFinished(), c.starts);
        DropLocation();
    }
}

TEST_F(LocationETest, ASavedPointerListLongerThanTheCapIsRefused)
{
    struct Case {
        std::size_t count;
        bool loads;
    };
    // An empty list is the control case. One pointer more than the cap has to be refused, whatever
    // the bytes hold.
    for (const Case c : {Case{0, true}, Case{LocationFieldLoader::kMaxSavedPointers + 1, false}}) {
        SCOPED_TRACE(c.count);
        StateBytes bytes;
        ASSERT_TRUE(SaveToBytes(bytes, "list", [&](BinaryOArchive& ar) {
            // The count and the item version are written by hand in the order in which the library
            // saves a vector of this kind. This way the test can announce more items than a real
            // location would save.
            const boost::serialization::collection_size_type count(c.count);
            ar << count;
            const boost::serialization::item_version_type version(0);
            ar << version;
            // Enough null pointers for the count to pass the bytes-left bound.
            const std::shared_ptr<Item> none;
            for (std::size_t index = 0; index < c.count; ++index)
                ar << none;
        }));
        std::vector<std::shared_ptr<Item>> items;
        CapturedLog quiet;
        EXPECT_EQ(LoadFromBytes(bytes, "list",
                                [&](BinaryIArchive& ar) {
                                    LocationFieldLoader fields(ar);
                                    fields.Field("items", items);
                                }),
                  c.loads);
        ClearPendingFixups();
        // True for both cases: one list is empty by itself, the other must have been left empty by
        // the refusal and not half filled.
        EXPECT_TRUE(items.empty());
    }
}

// --- Sub-scenes E2 to E5 ----------------------------------------------------------------------

// The location moved to the sub-scene, its messages and sounds forgotten.
void LocationEEnter(RecordingLocationE& location, TakeUseGamesBase::sSubGame& sub)
{
    // The bar's change back from the set-up's visit of E5 ends with the inventory on.
    if (const auto bar = std::dynamic_pointer_cast<CampBar>(location.GetMenu()))
        bar->EndModeChange();
    // The inventory is switched on before the move, so a test that looks at it afterwards sees the
    // effect of entering the scene and not a leftover of the set-up.
    if (location.GetInventory())
        location.GetInventory()->mSetActive(true);
    location.GoToSubScene(sub);
    location.mMessages.clear();
    location.ClearSounds();
}

// Compares names, but among items only. An active object with the same name is passed over, and
// the first match wins. A sub-scene without a container answers with null.
std::shared_ptr<Item> LocationEItemIn(const TakeUseGamesBase::sSubGame& sub, const std::string& name)
{
    if (!sub.mObjectsContainer)
        return nullptr;
    for (const std::shared_ptr<BaseObject>& object : sub.mObjectsContainer->GetObjects())
        if (auto item = std::dynamic_pointer_cast<Item>(object); item && item->GetName() == name)
            return item;
    return nullptr;
}

// The arrow is on: its object lights it up under the cursor.
bool LocationEArrowOn(const std::shared_ptr<ChangeLocationPtr>& arrow)
{
    // The arrow exists from the set-up on, even while its way is closed. What tells the two apart
    // is the mouse handler on its object, so a missing arrow and a closed one both count as off.
    const auto* object = arrow ? dynamic_cast<const ActiveObject*>(arrow->GetArrowObject().get()) : nullptr;
    return object != nullptr && bool(object->mOnMouseEnter);
}

// The object moves with its scene clip.
bool LocationEFollows(const BaseObject& object)
{
    const std::shared_ptr<ClipBase> clip = object.GetClip();
    // An object follows its clip through the delegate that the clip holds as its content. Without
    // a clip, or with other content, the answer is false.
    const auto delegate =
        clip ? std::dynamic_pointer_cast<BaseObject::BaseRenderDelegate>(clip->GetContent()) : nullptr;
    return delegate && delegate->GetFollow();
}

// The item made from the first sub-scene that defines it, as if carried from there.
std::shared_ptr<Item> Carried(TLocationE& location, const LocationBase::ItemRecord& record)
{
    // Definitions are read from the current sub-scene, so it is switched for each try and put back
    // at the end. It is set directly and not through GoToSubScene(), which would change panels and
    // sounds and clear the flags for new scenes. The result is null if none of the five scenes
    // defines the item.
    TakeUseGamesBase::sSubGame* const before = location.GetCurrentSubGame();
    std::shared_ptr<Item> item;
    for (TakeUseGamesBase::sSubGame* sub :
         {&location.mE1, &location.mE2, &location.mE3, &location.mE4, &location.mE5}) {
        location.SetCurrentSubGame(sub);
        if ((item = location.CreateItemFromDef(record.Names())))
            break;
    }
    location.SetCurrentSubGame(before);
    return item;
}

// Counts an item as owned from the moment it starts to fly into the bar, so a test need not wait
// for the flight to end. The hand is not looked at.
bool LocationEInInventory(const TakeUseGamesBase& location, const std::string& name)
{
    const std::shared_ptr<Inventory>& inventory = location.GetInventory();
    if (!inventory)
        return false;
    for (int place = 0; place < Inventory::kPlaceCount; ++place)
        for (const std::shared_ptr<Item>& item : inventory->GetGroup(place).mItems)
            if (item && item->GetName() == name)
                return true;
    // Or still flying into its place.
    for (const Inventory::sFloating& flying : inventory->GetIncoming())
        if (flying.mItem && flying.mItem->GetName() == name)
            return true;
    return false;
}

// The set-up visits the sub-scenes one after another to build them and then returns to E1.
// Whatever it changes on the way, such as the water or the panels, must be undone by the end.
TEST_F(LocationETest, TheSetUpLeavesE1CurrentWithEveryLaterSubSceneBuiltAndWaiting)
{
    const std::shared_ptr<RecordingLocationE> location = ArriveE();
    EXPECT_EQ(location->GetCurrentSubGame(), &location->mE1);
    EXPECT_TRUE(LocationEInInventory(*location, "Machete"));
    // Only the way to E2 and the four ways back are open.
    EXPECT_TRUE(LocationEArrowOn(location->mArrowE2));
    // These four arrows exist but are closed: three wait for their gates and one for the branch to
    // be bridged.
    for (const auto* arrow :
         {&location->mArrowE5, &location->mArrowG1, &location->mArrowG2, &location->mArrowG3})
        EXPECT_TRUE(*arrow && !LocationEArrowOn(*arrow));
    for (const auto& arrow : location->mBackArrows)
        EXPECT_TRUE(LocationEArrowOn(arrow));
    // The set-up's own visits to E2 to E5 must not count as the player's, so the four flags are
    // still raised.
    EXPECT_EQ(location->mNewSubScene, (std::array<bool, 5>{false, true, true, true, true}));
    EXPECT_TRUE(location->mTableCovered);
    EXPECT_FALSE(location->mScaleOnBalance || location->mRockOnBalance || location->mE4SearchActive ||
                 location->mE5Done);
    EXPECT_EQ(location->mHammerBlowsLeft, 5);

    struct Row {
        TakeUseGamesBase::sSubGame* sub;
        const char* object;
        const char* click;
        const char* use;
    };
    const Row rows[] = {
        {&location->mE2, "E2Balance", "", "TLocationE::mE2Balance1Use"},
        {&location->mE2, "E2Root", "", "TLocationE::mE2RootUse"},
        {&location->mE2, "E2Tree", "", "TLocationE::mE2TreeUse"},
        {&location->mE2, "E2Stream", "", "TLocationE::mE2StreamUse"},
        {&location->mE2, "E2GotoE1", "TLocationE::mGotoE1", ""},
        {&location->mE2, "E2Rim", "TLocationE::mE2RimClick", ""},
        {&location->mE2, "E1Rock03", "", ""},
        {&location->mE3, "E3Statute1", "", "TLocationE::mE3Statute1Use"},
        {&location->mE3, "E3Statute2", "", "TLocationE::mE3Statute2Use"},
        {&location->mE3, "E3Cabinet", "TLocationE::mE3CabinetClick", "TLocationE::mE3CabinetUse"},
        {&location->mE3, "E3Pedestal", "", "TLocationE::mE3PedestalUse"},
        {&location->mE3, "E3GotoE1", "TLocationE::mGotoE1", ""},
        {&location->mE4, "E4StoneShelf1", "", "TLocationE::mE4Shelf1Use"},
        {&location->mE4, "E4StoneShelf2", "", "TLocationE::mE4Shelf2Use"},
        {&location->mE4, "E4GotoE1", "TLocationE::mGotoE1", ""},
        {&location->mE5, "E5GotoE1", "TLocationE::mGotoE1", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.object);
        const std::shared_ptr<ActiveObject> object = ObjectNamed(*row.sub, row.object);
        ASSERT_TRUE(object);
        EXPECT_EQ(BoundHandlerName(object->mOnClick), row.click);
        EXPECT_EQ(BoundHandlerName(object->mOnUse), row.use);
    }
    // The members must point to the very objects that stand in the scenes, not to copies, because
    // the later steps change texts through them.
    EXPECT_EQ(location->mE3Pedestal, ObjectNamed(location->mE3, "E3Pedestal"));
    EXPECT_EQ(location->mE4Shelves[1], ObjectNamed(location->mE4, "E4StoneShelf2"));
    for (const char* statue : {"E3Statute1", "E3Statute2"})
        EXPECT_TRUE(LocationEFollows(*ObjectNamed(location->mE3, statue))) << statue;

    // Start items of E2 and E3, the hammer with its animation.
    for (const auto& [sub, name] : {std::pair{&location->mE2, "Hammer"}, std::pair{&location->mE2, "Hat"},
                                    std::pair{&location->mE3, "Bowl"}})
        EXPECT_TRUE(LocationEItemIn(*sub, name)) << name;
    const std::shared_ptr<Item> hammer = LocationEItemIn(location->mE2, "Hammer");
    ASSERT_TRUE(hammer);
    EXPECT_TRUE(hammer->mUseAnimation);
    // The figure follows its clip and waits for the table.
    ASSERT_TRUE(location->mFigure);
    EXPECT_EQ(location->mFigure, LocationEItemIn(location->mE3, "Figure"));
    // The figure lies on the table from the start but cannot be taken until both pairs are placed.
    // Following its clip lets it rise with the table's middle part.
    EXPECT_FALSE(location->mFigure->mbTakeable);
    EXPECT_TRUE(LocationEFollows(*location->mFigure));
    // E4's twelve wait for the figure, E5's sixteen are there to take; none glimmers.
    ASSERT_EQ(location->mE4HiddenItems.size(), 12u);
    for (std::size_t index = 0; index < 12; ++index) {
        const std::shared_ptr<Item>& item = location->mE4HiddenItems[index];
        // The list keeps the order of the table, which the saved state relies on as well.
        EXPECT_EQ(item->GetName(), TLocationE::kE4HiddenItems[index].name);
        EXPECT_FALSE(item->mbTakeable);
        // A glimmer would give away what the player is meant to find, so it is off for the hidden
        // items.
        EXPECT_FALSE(item->IsGlimmering());
    }
    for (const LocationBase::ItemRecord& record : LocationBase::ItemGroup(TLocationE::kE5HiddenItems, 0)) {
        const std::shared_ptr<Item> item = LocationEItemIn(location->mE5, record.name);
        ASSERT_TRUE(item) << record.name;
        EXPECT_TRUE(item->mbTakeable);
        EXPECT_FALSE(item->IsGlimmering());
    }
    // The lists: four kinds each, named from their scenes, the E5 one reporting to mE5Win.
    ASSERT_TRUE(location->mHOListE4 && location->mHOListE5);
    ASSERT_EQ(location->mHOListE4->GetTypes().size(), 4u);
    EXPECT_EQ(location->mHOListE4->GetTypes()[0].mName, L"Bats");
    ASSERT_EQ(location->mHOListE5->GetTypes().size(), 4u);
    EXPECT_EQ(BoundHandlerName(location->mHOListE5->GetOnCompleted()), "TLocationE::mE5Win");
    // E4's list gets its completion call when the figure is placed. Until then it must have none,
    // as its search has not begun.
    EXPECT_FALSE(location->mHOListE4->GetOnCompleted());
    // E1's objects container stands in all five scenes.
    for (TakeUseGamesBase::sSubGame* sub :
         {&location->mE1, &location->mE2, &location->mE3, &location->mE4, &location->mE5}) {
        // The items of the hand and bar side belong to E1's container, yet they have to be drawn
        // in whatever scene is current. Each scene therefore has a clip that shows the same
        // container.
        const std::shared_ptr<ClipBase> items = sub->mScene->FindObject("_root.Items");
        ASSERT_TRUE(items);
        const auto part = std::dynamic_pointer_cast<LocationPart>(items->GetContent());
        ASSERT_TRUE(part);
        EXPECT_EQ(part->GetPart(), location->mE1.mObjectsContainer);
    }
    // The set-up's own visit of E2 leaves no water running.
    EXPECT_EQ(location->Played(TLocationE::kWaterSound), 0);
    DropLocation();
}

TEST_F(LocationETest, TheHintTableHasItsOrderCountsAndConditions)
{
    // Hints for a way between scenes are counted apart because they are told by their type, not by
    // an id. The others are compared in their order, which matters: 35 stands before 31.
    const std::shared_ptr<RecordingLocationE> location = ArriveE();
    std::vector<std::pair<int, int>> idsAndCounts;
    std::map<int, std::shared_ptr<TakeUseGamesBase::cHintBase>> byId;
    int locationHints = 0;
    for (const auto& hint : location->GetHints()) {
        if (dynamic_cast<const TakeUseGamesBase::cLocationHint*>(hint.get()) != nullptr) {
            ++locationHints;
            continue;
        }
        idsAndCounts.emplace_back(hint->GetId(), hint->GetCount());
        byId[hint->GetId()] = hint;
    }
    std::vector<int> expectedIds = {5, 6, 10, 20, 30, 35, 31, 40, 50, 60, 65, 70, 80, 90};
    for (int id = 91; id <= 98; ++id)
        expectedIds.push_back(id);
    expectedIds.push_back(100);
    for (int id = 101; id <= 108; ++id)
        expectedIds.push_back(id);
    for (int id : {110, 120, 130, 140, 150, 160, 170, 180, 190, 200, 205, 210})
        expectedIds.push_back(id);
    for (int id = 211; id <= 223; ++id)
        expectedIds.push_back(id);
    expectedIds.push_back(230);
    expectedIds.push_back(240);
    // 14 + 8 + 1 + 8 + 12 + 13 + 2 = 58 numbered hints. With the 8 location hints this makes the
    // 66 that the test with missing definitions expects.
    ASSERT_EQ(idsAndCounts.size(), expectedIds.size());
    for (std::size_t index = 0; index < expectedIds.size(); ++index)
        EXPECT_EQ(idsAndCounts[index].first, expectedIds[index]) << index;
    EXPECT_EQ(locationHints, 8);
    const std::map<int, int> counts = {{35, 99999}, {240, 99}, {60, 5}, {230, 3}, {10, 1}, {221, 1}};
    for (const auto& [id, count] : counts)
        EXPECT_EQ(byId.at(id)->GetCount(), count) << id;
    const auto* snake = dynamic_cast<const TakeUseGamesBase::cPickHint*>(byId.at(221).get());
    ASSERT_TRUE(snake);
    EXPECT_EQ(snake->GetObjectName(), "Snake1");

    struct Case {
        std::vector<int> done;
        int hint;
        bool open;
    };
    // Pairs such as 5 and 6, or 205 and 210, are two ways to the same step, so doing one closes
    // the other. Hint 211 opens after 205 and 223 after 210, while 190 needs the whole of 140,
    // 150, 160 and 180.
    const Case cases[] = {
        {{}, 5, true},
        {{}, 6, true},
        {{6}, 5, false},
        {{5}, 6, false},
        {{65}, 70, false},
        {{6, 65}, 70, true},
        {{190}, 205, true},
        {{190, 210}, 205, false},
        {{190, 205}, 210, false},
        {{190}, 211, false},
        {{205}, 211, true},
        {{210}, 223, true},
        {{140, 150, 160}, 190, false},
        {{140, 150, 160, 180}, 190, true},
        {{40}, 50, false},
        {{40, 30}, 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "hint " << c.hint << " after " << ::testing::PrintToString(c.done));
        // The marks of the previous case are taken off first, so each case depends on its own list
        // and not on the order of the table.
        for (const auto& [id, hint] : byId)
            hint->SetDone(false);
        for (int id : c.done)
            byId.at(id)->SetDone(true);
        EXPECT_EQ(byId.at(c.hint)->IsConditionMet(), c.open);
    }
    DropLocation();
}

// The steps run on one balance and build on each other. The pan has to lie there before the rock
// is accepted, and the rock before the hammer does anything but warn.
TEST_F(LocationETest, TheBalanceTakesThePanTheRockAndFiveBlowsInOrder)
{
    const std::shared_ptr<RecordingLocationE> location = ArriveE();
    LocationEEnter(*location, location->mE2);
    const std::shared_ptr<ActiveObject> balance = ObjectNamed(location->mE2, "E2Balance");
    ASSERT_TRUE(balance);
    const Scene& scene = *location->mE2.mScene;
    struct Step {
        const LocationBase::ItemRecord* record;
        eUseResult result;
        const wchar_t* message;
        bool consumed;
        std::vector<const char*> shown;
    };
    // The first rock comes before the pan and is refused; the same rock at the end is accepted. A
    // null message means that no text may be shown, as for the heavy rock, which passes through
    // unused.
    const Step steps[] = {
        {&TLocationE::kRock, eUseWarning, L"Something is missing from the balance.", false, {"_root.Balance1"}},
        {&TLocationE::kE2StartItems[0], eUseWarning, L"The hammer would break the balance.", false, {"_root.Balance1"}},
        {&TLocationE::kE1StartItems[1], eUseUsed, L"The scale is in place.", true, {"_root.Balance2"}},
        // The heavy rock is of type "Rock" but is not the rock.
        {&TLocationE::kBetterRock, eUseNotTaken, nullptr, false, {"_root.Balance2"}},
        {&TLocationE::kE2StartItems[0], eUseWarning, L"The hammer would break the balance.", false, {"_root.Balance2"}},
        {&TLocationE::kMachete, eUseWarning, L"Cutting at the balance would only break it.", false, {"_root.Balance2"}},
        {&TLocationE::kRock,
         eUseUsed,
         L"It's too heavy.",
         true,
         {"_root.Balance3", "_root.Rope3", "_root.Rock1"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.record->name);
        location->mMessages.clear();
        // The items come from different scenes, E1 for the scale and E2 for the hammer, so they
        // are made through Carried().
        std::shared_ptr<Item> item = Carried(*location, *step.record);
        ASSERT_TRUE(item);
        EXPECT_EQ(balance->Use(item), step.result);
        EXPECT_EQ(item == nullptr, step.consumed);
        if (step.message != nullptr)
            EXPECT_EQ(location->mMessages, std::vector<std::wstring>{step.message});
        else
            EXPECT_TRUE(location->mMessages.empty());
        for (const char* clip : step.shown)
            EXPECT_TRUE(ClipShown(scene, clip)) << clip;
    }
    // The pictures take turns: Balance1 is the bare balance, Balance2 has the pan and Balance3 the
    // rock too. An earlier one left visible would show through the later.
    EXPECT_FALSE(ClipShown(scene, "_root.Balance1"));
    EXPECT_FALSE(ClipShown(scene, "_root.Balance2"));
    EXPECT_EQ(balance->GetMessageText(), L"The scales must balance.");
    // The sounds were not cleared between the steps, so one count covers the whole sequence,
    // including the refused uses.
    EXPECT_EQ(location->Played("SND_COMMON_SCALE_OK"), 1);
    EXPECT_EQ(location->Played(TLocationE::kRockSound), 1);

    // Blows 1 to 4: one rock stage further each, half a second after the swing.
    const std::shared_ptr<Item> hammer = Carried(*location, TLocationE::kE2StartItems[0]);
    for (int blow = 1; blow <= 4; ++blow) {
        SCOPED_TRACE(blow);
        location->ClearSounds();
        location->mMessages.clear();
        // Use() may clear the pointer it is given. A copy keeps the hammer at hand for the next
        // blow.
        std::shared_ptr<Item> held = hammer;
        EXPECT_EQ(balance->Use(held), eUseUsed);
        EXPECT_EQ(location->mHammerBlowsLeft, 5 - blow);
        ASSERT_EQ(location->mPlayed.size(), 1u);
        EXPECT_EQ(location->mPlayed[0].name, "SND_COMMON_HAMER_HIT");
        EXPECT_FLOAT_EQ(location->mPlayed[0].delay, 0.5f);
        // After 0.4 s the rock still has its old picture and after 0.6 s the next one, which
        // places the change at the half second when the hammer strikes. After blow 1, for example,
        // Rock1 gives way to Rock2.
        Run(40);
        EXPECT_TRUE(ClipShown(scene, "_root.Rock" + std::to_string(blow)));
        Run(20);
        EXPECT_FALSE(ClipShown(scene, "_root.Rock" + std::to_string(blow)));
        EXPECT_TRUE(ClipShown(scene, "_root.Rock" + std::to_string(blow + 1)));
        EXPECT_EQ(location->mMessages, std::vector<std::wstring>{L"It's too heavy."});
    }

    // The fifth: this hammer leaves the hand, even when another item took its place meanwhile.
    location->Hold(hammer);
    EXPECT_EQ(balance->Use(location->Hand()), eUseUsed);
    EXPECT_EQ(location->mHammerBlowsLeft, 0);
    EXPECT_FALSE(location->IsUseEnabled());
    EXPECT_TRUE(balance->GetMessageText().empty());
    // The hammer is still held just after the last blow, since it is taken away with the delayed
    // hit. Uses are blocked for that time.
    EXPECT_EQ(location->Hand(), hammer);
    Run(60);
    EXPECT_NE(location->Hand(), hammer);
    EXPECT_TRUE(location->IsUseEnabled());
    for (const char* clip : {"_root.Balance4", "_root.Rope4"})
        EXPECT_TRUE(ClipShown(scene, clip)) << clip;
    for (const char* clip : {"_root.Balance3", "_root.Rope3", "_root.Rock5"})
        EXPECT_FALSE(ClipShown(scene, clip)) << clip;
    EXPECT_TRUE(LocationEItemIn(location->mE2, "BetterRock"));
    EXPECT_EQ(location->mMessages.back(), L"The weights balance.");
    // No sixth blow.
    std::shared_ptr<Item> again = Carried(*location, TLocationE::kE2StartItems[0]);
    // With no blows left the hammer gets a warning again and is not used up.
    EXPECT_EQ(balance->Use(again), eUseWarning);
    DropLocation();
}

TEST_F(LocationETest, TheFifthBlowTakesTheHammerNotWhatTheHandHoldsLater)
{
    const std::shared_ptr<RecordingLocationE> location = ArriveE();
    LocationEEnter(*location, location->mE2);
    // The three values stand for a balance one blow from its end, so the test can go straight to
    // the last one.
    location->mScaleOnBalance = true;
    location->mRockOnBalance = true;
    location->mHammerBlowsLeft = 1;
    const std::shared_ptr<ActiveObject> balance = ObjectNamed(location->mE2, "E2Balance");
    const std::shared_ptr<Item> hammer = Carried(*location, TLocationE::kE2StartItems[0]);
    const std::shared_ptr<Item> hat = Carried(*location, TLocationE::kE2StartItems[1]);
    ASSERT_TRUE(balance && hammer && hat);
    location->Hold(hammer);
    ASSERT_EQ(balance->Use(location->Hand()), eUseUsed);
    // The hammer is set down and the hat taken before the half second is over.
    location->Hold(hat);
    Run(60);
    // The delayed step remembers the hammer itself. If it emptied whatever the hand holds half a
    // second later, the hat would be lost.
    EXPECT_EQ(location->Hand(), hat);
    DropLocation();
}

TEST_F(LocationETest, TheRootTheStreamAndTheRimOfE2ActOnce)
{
    const std::shared_ptr<RecordingLocationE> location = ArriveE();
    LocationEEnter(*location, location->mE2);
    const std::shared_ptr<ActiveObject> root = ObjectNamed(location->mE2, "E2Root");
    const std::shared_ptr<ActiveObject> stream = ObjectNamed(location->mE2, "E2Stream");
    const std::shared_ptr<ActiveObject> rim = ObjectNamed(location->mE2, "E2Rim");
    ASSERT_TRUE(root && stream && rim);

    std::shared_ptr<Item> hammer = Carried(*location, TLocationE::kE2StartItems[0]);
    EXPECT_EQ(root->Use(hammer), eUseWarning);
    const std::shared_ptr<Item> machete = Carried(*location, TLocationE::kMachete);
    location->Hold(machete);
    EXPECT_EQ(root->Use(location->Hand()), eUseUsed);
    // Counted after the cut and compared further down, to show that reaching the handler again
    // adds no second stick to the scene.
    const std::size_t objectsBefore = location->mE2.mObjectsContainer->GetObjects().size();
    EXPECT_EQ(location->Hand(), machete);
    EXPECT_TRUE(location->mE2RootCut);
    EXPECT_FALSE(ClipShown(*location->mE2.mScene, "_root.RootImg"));
    EXPECT_FALSE(root->IsActive());
    EXPECT_EQ(root->GetMessageText(), L"The root is no use here.");
    Run(100);
    EXPECT_TRUE(LocationEInInventory(*location, "RootStick"));
    // Inactive now; its handler, reached anyway, cuts nothing more.
    location->mMessages.clear();
    // Calls the handler directly, past the inactive object. The machete is told that the root is
    // of no use any more, and the flag for the cut root keeps the rest from happening twice.
    EXPECT_EQ(location->mE2RootUse(*root, location->Hand()), eUseUsed);
    EXPECT_EQ(location->mMessages, std::vector<std::wstring>{L"The root is no use here."});
    EXPECT_EQ(location->Hand(), machete);
    // Before the cut the hammer got a warning; now it is passed on without one.
    EXPECT_EQ(location->mE2RootUse(*root, hammer), eUseNotTaken);
    EXPECT_EQ(location->mE2.mObjectsContainer->GetObjects().size(), objectsBefore);

    std::shared_ptr<Item> scale = Carried(*location, TLocationE::kE1StartItems[1]);
    EXPECT_EQ(stream->Use(scale), eUseWarning);
    std::shared_ptr<Item> bowl = Carried(*location, TLocationE::kE3StartItems[0]);
    // The machete is taken out of the hand before the next step, which exchanges one item for
    // another.
    location->Hand().reset();
    EXPECT_EQ(stream->Use(bowl), eUseUsed);
    // The empty bowl is used up, and the full one arrives as an item of its own.
    EXPECT_FALSE(bowl);
    Run(100);
    EXPECT_TRUE(LocationEInInventory(*location, "BowlWater"));

    ASSERT_TRUE(rim->mOnClick);
    rim->mOnClick(*rim);
    // The rim answers one click and then takes its handler away.
    EXPECT_FALSE(rim->mOnClick);
    DropLocation();
}

TEST_F(LocationETest, EachPairOnTheStatuesOpensTheTableAndTheSecondFreesTheFigureFourSecondsLater)
{
    struct Use {
        const char* statue;
        const LocationBase::ItemRecord* record;
    };
    const Use hand{"E3Statute1", &TLocationE::kE1StartItems[0]};
    const Use hat{"E3Statute2", &TLocationE::kE2StartItems[1]};
    const Use water{"E3Statute1", &TLocationE::kBowlWater};
    const Use fruits{"E3Statute2", &TLocationE::kFruits};
    // A pair lies across the two statues: statuette and hat, water and fruits. The two orders
    // differ in which pair comes first and in which half of a pair does, and the table has to open
    // the same way for both.
    const std::vector<std::vector<Use>> orders = {{hand, hat, water, fruits}, {fruits, water, hat, hand}};
    for (const std::vector<Use>& order : orders) {
        SCOPED_TRACE(order.front().record->name);
        const std::shared_ptr<RecordingLocationE> location = ArriveE();
        LocationEEnter(*location, location->mE3);
        Scene& scene = *location->mE3.mScene;
        const float leftX = scene.FindTransform("_root.TableLeft")->GetPosition().x;
        const float centreY = scene.FindTransform("_root.TableCenter")->GetPosition().y;
        // The location drops its own pointer when the figure is set free, so the test keeps one to
        // see what becomes of the figure.
        const std::shared_ptr<Item> figure = location->mFigure;
        ASSERT_TRUE(figure);
        for (std::size_t step = 0; step < order.size(); ++step) {
            const std::shared_ptr<ActiveObject> statue = ObjectNamed(location->mE3, order[step].statue);
            std::shared_ptr<Item> item = Carried(*location, *order[step].record);
            location->ClearSounds();
            ASSERT_EQ(statue->Use(item), eUseUsed) << step;
            EXPECT_FALSE(item);
            // The table opens when a pair is complete, that is with the second and the fourth
            // item: steps 0, 1, 2 and 3 give 0, 1, 1 and 2 openings.
            const int openings = step < 1 ? 0 : (step < 3 ? 1 : 2);
            EXPECT_EQ(location->mTableOpenings, openings) << step;
            if (step == 1 || step == 3) {
                EXPECT_EQ(location->Played(TLocationE::kGateMoveSound), 1);
                // The pedestal's text runs one ahead of the openings: after the first it is
                // PedestalHint2, after the second PedestalHint3.
                EXPECT_EQ(location->mE3Pedestal->GetMessageText(),
                          location->mE3.mScene->GetWString(("PedestalHint" + std::to_string(openings + 1)).c_str(), L"?"));
            }
            if (step == 1) {
                Run(400);
                EXPECT_NEAR(scene.FindTransform("_root.TableLeft")->GetPosition().x, leftX - 10.0f, 0.5f);
            }
        }
        EXPECT_FALSE(figure->mbTakeable);
        // 300 ticks are three seconds, one short of the time needed. The next 110 go past the
        // fourth second, when the figure may be taken.
        Run(300);
        EXPECT_FALSE(figure->mbTakeable);
        Run(110);
        EXPECT_TRUE(figure->mbTakeable);
        // It stops following its clip once it is free, because from then on it moves with the
        // player's hand.
        EXPECT_FALSE(LocationEFollows(*figure));
        // The member is cleared so that the figure is not set free a second time and the saved
        // state does not claim it still lies on the table.
        EXPECT_FALSE(location->mFigure);
        EXPECT_NEAR(scene.FindTransform("_root.TableCenter")->GetPosition().y, centreY - 52.0f, 0.5f);
        if (order.front().record == hand.record)
            DrawWindowPng(OutputPath("e3-table-open.png"));
        DropLocation();
    }
}

TEST_F(LocationETest, StatuesWarnForTheOtherPairsItemsAndSetTheirHints)
{
    const std::shared_ptr<RecordingLocationE> location = ArriveE();
    LocationEEnter(*location, location->mE3);
    struct Case {
        const char* statue;
        const LocationBase::ItemRecord* record;
        eUseResult result;
        const wchar_t* message;
    };
    const LocationBase::ItemRecord bowl = TLocationE::kE3StartItems[0];
    const Case cases[] = {
        {"E3Statute1", &TLocationE::kE2StartItems[1], eUseWarning, L"Those don't match."},
        {"E3Statute2", &TLocationE::kE1StartItems[0], eUseWarning, L"Those don't match."},
        {"E3Statute1", &bowl, eUseWarning, L"The bowl is empty."},
        {"E3Statute2", &bowl, eUseWarning, L"Pouring water on the statue does nothing."},
        {"E3Statute2", &TLocationE::kBowlWater, eUseWarning, L"Pouring water on the statue does nothing."},
        {"E3Statute1", &TLocationE::kFruits, eUseWarning, L"The statue doesn't want fruit."},
        {"E3Pedestal", &TLocationE::kMachete, eUseWarning, L"The stone pedestal would only blunt my blade."},
        {"E3Cabinet", &TLocationE::kAxe, eUseWarning, L"I won't smash the cabinet with an axe."},
        {"E3Cabinet", &TLocationE::kRock, eUseNotTaken, nullptr},
    };
    // Uses that are refused leave the statues as they were, so the cases can share one location
    // and their order does not matter.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.statue << " " << c.record->name);
        location->mMessages.clear();
        std::shared_ptr<Item> item = Carried(*location, *c.record);
        ASSERT_TRUE(item);
        EXPECT_EQ(ObjectNamed(location->mE3, c.statue)->Use(item), c.result);
        EXPECT_TRUE(item);
        if (c.message != nullptr)
            EXPECT_EQ(location->mMessages, std::vector<std::wstring>{c.message});
    }
    // The statuette first leaves a hint for the bowl; the bowl after it clears it.
    const std::shared_ptr<ActiveObject> statue1 = ObjectNamed(location->mE3, "E3Statute1");
    std::shared_ptr<Item> statuette = Carried(*location, TLocationE::kE1StartItems[0]);
    ASSERT_EQ(statue1->Use(statuette), eUseUsed);
    EXPECT_EQ(statue1->GetMessageText(), L"The statue looks as if it could move.");
    EXPECT_TRUE(location->mStatue1Hand);
    std::shared_ptr<Item> water = Carried(*location, TLocationE::kBowlWater);
    ASSERT_EQ(statue1->Use(water), eUseUsed);
    EXPECT_TRUE(statue1->GetMessageText().empty());
    // Two items on the same statue do not make a pair, since the other half of each belongs to the
    // second statue. The table therefore stays closed.
    EXPECT_EQ(location->mTableOpenings, 0);
    DropLocation();
}

// The way through E4 is the same from both shelves: the figure is used up, the hidden items become
// takeable, the list starts, and its end brings the axe. The loop plays it once with each shelf.
TEST_F(LocationETest, TheFigureOnEitherShelfStartsTheSearchAndItsEndBringsTheAxe)
{
    for (const char* shelf : {"E4StoneShelf1", "E4StoneShelf2"}) {
        SCOPED_TRACE(shelf);
        UseCampBar();
        const std::shared_ptr<RecordingLocationE> location = ArriveE();
        LocationEEnter(*location, location->mE4);
        TakeModeCalls();
        // A mark on both shelves shows later which of the two texts has been cleared and when.
        for (const auto& object : location->mE4Shelves)
            object->SetMessageText(L"shelf");
        const std::shared_ptr<ActiveObject> target = ObjectNamed(location->mE4, shelf);
        std::shared_ptr<Item> machete = Carried(*location, TLocationE::kMachete);
        const bool first = std::string(shelf) == "E4StoneShelf1";
        // The machete gets its warning on the first shelf alone; the second passes it on.
        EXPECT_EQ(target->Use(machete), first ? eUseWarning : eUseNotTaken);
        // Copied before the figure is placed, because starting the search empties the location's
        // list, and the items have to be checked after that.
        const std::vector<std::shared_ptr<Item>> hidden = location->mE4HiddenItems;
        std::shared_ptr<Item> figure = Carried(*location, TLocationE::kFigureRecord);
        ASSERT_EQ(target->Use(figure), eUseUsed);
        EXPECT_FALSE(figure);
        for (const std::shared_ptr<Item>& item : hidden)
            EXPECT_TRUE(item->mbTakeable);
        EXPECT_TRUE(location->mE4HiddenItems.empty());
        EXPECT_TRUE(location->mE4SearchActive);
        EXPECT_TRUE(location->mHOListE4->IsRunning());
        // The list is running but not yet active: it waits for the bar to finish its change, as it
        // does when a search scene is entered.
        EXPECT_FALSE(location->mHOListE4->IsActive());
        EXPECT_FALSE(location->GetInventory()->IsActive());
        EXPECT_EQ(TakeModeCalls(), std::vector<std::string>{"ChangeMode 1"});
        EXPECT_EQ(location->mMessages.back(), L"Find the hidden objects listed below.");
        EXPECT_EQ(BoundHandlerName(location->mHOListE4->GetOnCompleted()), "TLocationE::mE4OpenPostument");
        Run(200);
        if (first)
            DrawWindowPng(OutputPath("e4-search.png"));
        // Starting the search clears the first shelf's text whichever shelf took the figure. The
        // second keeps its text until the axe appears.
        EXPECT_TRUE(location->mE4Shelves[0]->GetMessageText().empty());
        EXPECT_EQ(location->mE4Shelves[1]->GetMessageText(), L"shelf");

        // Completed, then the player walks back to E1 before the axe comes.
        location->ClearSounds();
        // Completes the search by calling what the list would call, so the twelve items need not
        // be found one by one.
        location->mHOListE4->GetOnCompleted()();
        EXPECT_FALSE(location->mE4SearchActive);
        location->GoToSubScene(location->mE1);
        EXPECT_FALSE(LocationEItemIn(location->mE4, "Axe"));
        Run(110);
        // The axe is made a second later and has to land in E4, although the player has gone.
        // Making it must not pull the player back either.
        EXPECT_EQ(location->GetCurrentSubGame(), &location->mE1);
        const std::shared_ptr<Item> axe = LocationEItemIn(location->mE4, "Axe");
        ASSERT_TRUE(axe);
        EXPECT_TRUE(axe->mUseAnimation);
        EXPECT_TRUE(ClipShown(*location->mE4.mScene, "_root.AxeGlow"));
        EXPECT_EQ(location->Played("SND_COMMON_AXE"), 1);
        EXPECT_TRUE(location->mE4Shelves[1]->GetMessageText().empty());
        DropLocation();
    }
}

TEST_F(LocationETest, TheE5SearchEndsWithTheFruitsAndTheInventoryBack)
{
    UseCampBar();
    const std::shared_ptr<RecordingLocationE> location = ArriveE();
    LocationEEnter(*location, location->mE5);
    // Entering E5 has already asked for mode 1. That call is dropped here, so the reading below
    // shows the end of the search alone.
    TakeModeCalls();
    Run(50);
    DrawWindowPng(OutputPath("e5-search.png"));
    const std::shared_ptr<Item> machete = Carried(*location, TLocationE::kMachete);
    // The hand is full when the search ends, so the fruits must find a place without pushing out
    // what is held.
    location->Hold(machete);
    ASSERT_TRUE(location->mHOListE5->GetOnCompleted());
    location->mHOListE5->GetOnCompleted()();
    EXPECT_TRUE(location->mE5Done);
    EXPECT_EQ(TakeModeCalls(), std::vector<std::string>{"ChangeMode 0"});
    Run(100);
    EXPECT_TRUE(LocationEInInventory(*location, "Fruits") ||
                (location->Hand() && location->Hand()->GetName() == "Fruits"));
    // Done: leaving and entering E5 again changes no panel.
    location->GoToSubScene(location->mE1);
    location->GoToSubScene(location->mE5);
    // With mE5Done set, E5 counts as a plain scene, and neither the way out nor the way in touches
    // the bar.
    EXPECT_TRUE(TakeModeCalls().empty());
    DropLocation();
}

TEST_F(LocationETest, ASceneMissingAnyOneDefinitionStillSetsUpAndPlaysTheRest)
{
    struct Case {
        const char* file;
        const char* definition;
        // What the missing definition takes away.
        std::function<bool(TLocationE&)> lacks;
    };
    // Each row takes one definition out of one scene file. The check names what must be missing as
    // a result, including things that hang on it: without gate 2 its arrow and its pointer are
    // missing too.
    const Case cases[] = {
        {"SceneE1.xml", "E1ButtonDef", [](TLocationE& e) { return !e.mE1ButtonSlot; }},
        {"SceneE1.xml", "E1GotoE2Def", [](TLocationE& e) { return !e.mArrowE2; }},
        {"SceneE1.xml", "E1Gate2Def",
         [](TLocationE& e) { return !e.mE1Gates[1] && !e.mArrowG2 && !e.mMinigamePointers[1]; }},
        {"SceneE1.xml", "E1LianasDef", [](TLocationE& e) { return !e.mE1Lianas && !e.mArrowE5; }},
        {"SceneE2.xml", "E2GotoE1Def", [](TLocationE& e) { return !e.mBackArrows[0]; }},
        {"SceneE2.xml", "E2BalanceDef", [](TLocationE& e) { return !ObjectNamed(e.mE2, "E2Balance"); }},
        {"SceneE2.xml", "HammerDef", [](TLocationE& e) { return !LocationEItemIn(e.mE2, "Hammer"); }},
        {"SceneE3.xml", "E3Statute1Def", [](TLocationE& e) { return !ObjectNamed(e.mE3, "E3Statute1"); }},
        {"SceneE3.xml", "E3PedestalDef", [](TLocationE& e) { return !e.mE3Pedestal; }},
        {"SceneE3.xml", "FigureDef", [](TLocationE& e) { return !e.mFigure; }},
        {"SceneE4.xml", "E4StoneShelf1Def", [](TLocationE& e) { return !e.mE4Shelves[0]; }},
        {"SceneE4.xml", "Bat2Def", [](TLocationE& e) { return e.mE4HiddenItems.size() == 11; }},
        {"SceneE5.xml", "E5GotoE1Def", [](TLocationE& e) { return !e.mBackArrows[3]; }},
        {"SceneE5.xml", "R1Def", [](TLocationE& e) { return !LocationEItemIn(e.mE5, "R1"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.file << " without " << c.definition);
        const SceneWithoutDefinition lacking(fs::path("properties") / c.file, c.definition);
        // Exactly one definition has to be gone. If the name were misspelt here, nothing would be
        // removed and the case would pass for the wrong reason.
        ASSERT_EQ(lacking.Removed(), 1);

        std::shared_ptr<RecordingLocationE> location;
        {
            CapturedLog log;
            location = ArriveE();
            const std::vector<std::string>& lines = log.Lines();
            // The log must name the missing definition, so that someone who edits the data can
            // find the gap.
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
                return line.find(c.definition) != std::string::npos;
            }));
        }
        ASSERT_TRUE(location);
        EXPECT_TRUE(c.lacks(*location));
        EXPECT_EQ(location->GetCurrentSubGame(), &location->mE1);
        // The hints are made whether or not their objects exist, so the number is the same as with
        // full data: 58 with an id and 8 for the ways.
        EXPECT_EQ(location->GetHints().size(), 66u);
        // What remains still plays: every sub-scene, both pairs, the shelf, both searches.
        for (auto* sub : {&location->mE2, &location->mE3, &location->mE4, &location->mE5, &location->mE1})
            location->GoToSubScene(*sub);
        location->GoToSubScene(location->mE3);
        // Called twice, once for each pair, so that both openings run even where a statue or the
        // figure is missing.
        location->OpenE3Table();
        location->OpenE3Table();
        location->GoToSubScene(location->mE4);
        location->StartE4HiddenObjects();
        // Ends the E4 search directly. The axe comes a second later, which is why the check for it
        // waits 150 ticks.
        location->mE4OpenPostument();
        location->GoToSubScene(location->mE5);
        location->mE5Win();
        location->GoToSubScene(location->mE1);
        Run(150);
        EXPECT_TRUE(LocationEItemIn(location->mE4, "Axe"));
        DropLocation();
        location.reset();
    }
}

TEST_F(LocationETest, AStateSavedDuringTheE4SearchLoadsAndTheSearchEndsWithTheAxe)
{
    std::shared_ptr<TLocationE> first = ArrivePlain();
    first->GetInventory()->mSetActive(true);
    // E2: the pan, the rock and five blows leave the heavy rock on the balance.
    first->GoToSubScene(first->mE2);
    // Nothing of the first location may outlive it: the second one reuses the object places.
    std::shared_ptr<ActiveObject> balance = ObjectNamed(first->mE2, "E2Balance");
    ASSERT_TRUE(balance);
    // The pan first and then the rock, as the balance takes them in no other order.
    for (const LocationBase::ItemRecord* record : {&TLocationE::kE1StartItems[1], &TLocationE::kRock}) {
        std::shared_ptr<Item> item = Carried(*first, *record);
        ASSERT_EQ(balance->Use(item), eUseUsed) << record->name;
    }
    {
        const std::shared_ptr<Item> hammer = Carried(*first, TLocationE::kE2StartItems[0]);
        for (int blow = 0; blow < 5; ++blow) {
            // A new copy for each blow, since the last one takes the hammer away and may clear the
            // pointer it was given.
            std::shared_ptr<Item> held = hammer;
            ASSERT_EQ(balance->Use(held), eUseUsed) << blow;
            Run(60);
        }
    }
    ASSERT_TRUE(LocationEItemIn(first->mE2, "BetterRock"));
    balance.reset();
    // E3: both pairs.
    first->GoToSubScene(first->mE3);
    for (const auto& [statue, record] :
         {std::pair{"E3Statute1", &TLocationE::kE1StartItems[0]},
          std::pair{"E3Statute2", &TLocationE::kE2StartItems[1]},
          std::pair{"E3Statute1", &TLocationE::kBowlWater}, std::pair{"E3Statute2", &TLocationE::kFruits}}) {
        std::shared_ptr<Item> item = Carried(*first, *record);
        ASSERT_EQ(ObjectNamed(first->mE3, statue)->Use(item), eUseUsed) << record->name;
    }
    // Past the four seconds after which the figure is free, so the table has come to rest and no
    // step of it is left waiting in the save.
    Run(410);
    // E4: the figure on the shelf starts the search.
    first->GoToSubScene(first->mE4);
    {
        std::shared_ptr<Item> figure = Carried(*first, TLocationE::kFigureRecord);
        ASSERT_EQ(first->mE4Shelves[0]->Use(figure), eUseUsed);
    }
    ASSERT_TRUE(first->mE4SearchActive);
    // Saved in the middle of the search: the items can be taken, the list is running, and its
    // completion call is the one that must survive the load.
    first->SaveLocation();
    first.reset();
    DropLocation();

    const std::shared_ptr<TLocationE> second = ArrivePlain();
    EXPECT_TRUE(second->mScaleOnBalance && second->mRockOnBalance);
    EXPECT_EQ(second->mHammerBlowsLeft, 0);
    EXPECT_EQ(second->mTableOpenings, 2);
    EXPECT_TRUE(second->mStatue1Hand && second->mStatue1Bowl && second->mStatue2Hat &&
                second->mStatue2Fruits);
    EXPECT_TRUE(second->mE4SearchActive);
    // The list was emptied when the search began, so an empty list here does not mean that the
    // items are lost. They stand in E4's container, as the check on the bat shows.
    EXPECT_TRUE(second->mE4HiddenItems.empty());
    EXPECT_TRUE(LocationEItemIn(second->mE2, "BetterRock"));
    EXPECT_TRUE(ClipShown(*second->mE2.mScene, "_root.Balance4"));
    ASSERT_TRUE(second->mHOListE4);
    EXPECT_TRUE(second->mHOListE4->IsRunning());
    const std::shared_ptr<Item> bat = LocationEItemIn(second->mE4, "Bat1");
    ASSERT_TRUE(bat);
    // It was hidden from the hand until the figure was placed. The freed state belongs to the
    // saved item, so the set-up's own value must not come back.
    EXPECT_TRUE(bat->mbTakeable);
    // The loaded completion call acts on the live location.
    ASSERT_EQ(BoundHandlerName(second->mHOListE4->GetOnCompleted()), "TLocationE::mE4OpenPostument");
    // Completing the list in the loaded location has to bring the axe there, which shows that the
    // call, the flag and the delayed step work together after a load.
    second->mHOListE4->GetOnCompleted()();
    EXPECT_FALSE(second->mE4SearchActive);
    Run(110);
    EXPECT_TRUE(LocationEItemIn(second->mE4, "Axe"));
    DropLocation();
}

} // namespace
} // namespace Lume::Testing
