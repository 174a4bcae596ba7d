// The cave (TLocationH) on the sample data's own files: how it is built, its
// registered handlers and their saved forms, the sub-scene switch, the items
// used in H3, the stalactites and the melody, the H1 chest, pedestals, relief
// and doors, the corridor's trap, the bat, the hint table and the saved state.

#include "locations/TLocationH.h"
#include "locations/support/LocationTestSupport.h"

#include "common/RuntimeRand.h"
#include "clips/Clip.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "cutscenes/Cutscene.h"
#include "game/ChangeLocationPtr.h"
#include "game/Hint.h"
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
#include "objects/NotebookInfo.h"
#include "objects/ObjectsContainer.h"
#include "registry/BinaryArchive.h"
#include "registry/SavedState.h"
#include "registry/StoredPointers.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/TransModifiers.h"
#include "scene/TransformTree.h"
#include "support/ManifestGroup.h"

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/export.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace Lume::Testing {

// Location H noting the sounds it plays, at once or later; saved under a key of
// its own, so that its states and bound calls can be written.
class RecordingLocationH : public TLocationH {
    // Boost reaches the private serialize below through its access class, so this friendship is
    // what lets the archive code call it without making the function public.
    friend class boost::serialization::access;
    // Hands everything to the TLocationH part and adds nothing of its own. The three recording
    // vectors are therefore not part of a saved state: a state written by this class carries the
    // same fields as the plain location, only under the other exported name.
    template <class Archive> void serialize(Archive& ar, const unsigned int)
    {
        ar& boost::serialization::base_object<TLocationH>(*this);
    }

public:
    using TLocationH::TLocationH;
    // Notes the name before the real call, so a sound is counted even if the base then declines to
    // play it. Only the name is kept; a test that cares about loop or stop time has to look at the
    // tracked sounds instead. The base's result is passed on unchanged, so the location behaves as
    // it would without the recording.
    bool PlaySound(const std::string& name, int pan, double volume, bool loop, float stopAfter,
                   bool fadeOnStop) override
    {
        mSounds.push_back(name);
        return TLocationH::PlaySound(name, pan, volume, loop, stopAfter, fadeOnStop);
    }
    // Keeps name and delay as a pair, in the order the calls come. The stalactite test relies on
    // that order: the n-th counter sound it finds here belongs to the n-th fragment. The entry is
    // made when the sound is queued, not when it is heard.
    void PlaySoundDelayed(float delay, const std::string& name, int pan, double volume, bool loop,
                          float stopAfter, bool fadeOnStop) override
    {
        mDelayed.push_back({name, delay});
        TLocationH::PlaySoundDelayed(delay, name, pan, volume, loop, stopAfter, fadeOnStop);
    }
    // Notes the effect with the position it was asked for, then spawns it for real. The gate test
    // compares these coordinates with exact equality, so they must be stored as they arrive,
    // without rounding or conversion.
    std::shared_ptr<Pfx::pfxParticleSystem> SpawnParticles(const std::string& id, float x, float y,
                                                           bool flag) override
    {
        mParticles.push_back({id, LumeVector2(x, y)});
        return TLocationH::SpawnParticles(id, x, y, flag);
    }
    // Puts an item straight into the held slot, past TakeItem. That lets a test choose the state
    // first and then call OnItemUsed itself, or start a gate click with something in the player's
    // hand.
    void Hold(std::shared_ptr<Item> item) { mHeldItem = std::move(item); }
    // Counts since mSounds was last cleared, which is the end of ArriveH unless the test cleared
    // it again. A name that was not played gives 0.
    int Played(const std::string& name) const
    {
        return int(std::count(mSounds.begin(), mSounds.end(), name));
    }

    // Sounds in the order they were played. ArriveH empties this list, so what the arrival itself
    // played does not count in the tests.
    std::vector<std::string> mSounds;
    // Delayed sounds with their delay in seconds. ArriveH does not clear this list, so readers
    // pick out the name they want instead of trusting its size.
    std::vector<std::pair<std::string, float>> mDelayed;
    // Effects with their requested position. This list is not cleared by ArriveH either; the gate
    // test's demand for exactly three entries also means that arriving and switching to H3 add
    // none here.
    std::vector<std::pair<std::string, LumeVector2>> mParticles;
};

} // namespace Lume::Testing

// Tracking is forced on because bound handlers are saved with a handle to their location. With
// tracking, the archive recognises the same location met again and writes a reference to it
// instead of a second copy.
BOOST_CLASS_TRACKING(Lume::Testing::RecordingLocationH, boost::serialization::track_always)
BOOST_CLASS_EXPORT_KEY2(Lume::Testing::RecordingLocationH, "RecordingLocationH")
LUME_SAVED_SCREEN(Lume::Testing::RecordingLocationH)

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

class LocationHTest : public StaticLocationMakers, public LocationTest {
protected:
    // The resources have to be registered before a location arrives, because its set-up looks them
    // up by id. An id that a scene file or handler newly asks for must be added to the lists here
    // too.
    LocationHTest()
    {
        UseProfile();
        // Each entry is an id, a width, a height and a colour. The tests look at visibility,
        // position and modifiers and not at the pictures, so one size and one grey do for all of
        // them.
        std::vector<SolidImage> images;
        for (const char* id : {"IMAGE_CAVES_1_LAYER01",
                               "IMAGE_CAVES_1_STAL_BACK",
                               "IMAGE_CAVES_1_STAL_1",
                               "IMAGE_CAVES_1_STAL_2",
                               "IMAGE_CAVES_1_STAL_3",
                               "IMAGE_CAVES_1_STAL_FRAGMENT_1",
                               "IMAGE_CAVES_1_STAL_FRAGMENT_2",
                               "IMAGE_CAVES_1_STAL_FRAGMENT_3",
                               "IMAGE_CAVES_1_STAL_FRAGMENT_4",
                               "IMAGE_CAVES_1_CHEST_OPENED",
                               "IMAGE_CAVES_1_STATUE1",
                               "IMAGE_CAVES_1_STATUE2",
                               "IMAGE_CAVES_1_STATUE3",
                               "IMAGE_CAVES_1_STATUE4",
                               "IMAGE_CAVES_1_STATUE1_ICO",
                               "IMAGE_CAVES_1_DOORS",
                               "IMAGE_CAVES_1_KEY",
                               "IMAGE_CAVES_1_KEY_LAY",
                               "IMAGE_CAVES_1_KEY_ICO",
                               "IMAGE_CAVES_1_ROCK1",
                               "IMAGE_CAVES_1_ROCK1_LAY",
                               "IMAGE_CAVES_1_ROCK1_ICO",
                               "IMAGE_CAVES_1_ROCK2",
                               "IMAGE_CAVES_1_ROCK2_LAY",
                               "IMAGE_CAVES_1_ROCK2_ICO",
                               "IMAGE_CAVES_2_LAYER01",
                               "IMAGE_CAVES_2_CHEST1",
                               "IMAGE_CAVES_2_CHEST2",
                               "IMAGE_CAVES_2_CHEST3",
                               "IMAGE_CAVES_2_ROCK1",
                               "IMAGE_CAVES_2_ROCK1_LAY",
                               "IMAGE_CAVES_2_ROCK1_ICO",
                               "IMAGE_CAVES_2_ROCK2",
                               "IMAGE_CAVES_2_ROCK2_LAY",
                               "IMAGE_CAVES_2_ROCK2_ICO",
                               "IMAGE_CAVES_3_KEY",
                               "IMAGE_CAVES_3_KEY_LAY",
                               "IMAGE_CAVES_3_KEY_ICO",
                               "IMAGE_CAMP_MACHETE",
                               "IMAGE_ARROW",
                               "IMAGE_MINIGAME_POINTER",
                               "IMAGE_GUI_CRUSH_LINE",
                               "CRIT_MOM_POSTUMENT",
                               "IMAGE_NETOPEREK",
                               "IMAGE_CAVES_3_LAYER01",
                               "IMAGE_CAVES_3_GATE",
                               "IMAGE_CAVES_3_MASKS",
                               "IMAGE_CAVES_3_GATEGEMS",
                               "IMAGE_CAVES_3_KEY_HOLE_LEFT",
                               "IMAGE_CAVES_3_KEY_HOLE_BOTTOM",
                               "IMAGE_CAVES_3_KEY_HOLE_RIGHT",
                               "IMAGE_CAVES_3_GEMS_ALL",
                               "IMAGE_BLACK_PIXEL"})
            images.push_back({id, 20, 20, 0xFF808080u});
        // The names are collected completely before any c_str() is taken from them. Taking the
        // pointers while the vector still grows would leave them dangling after a reallocation.
        // The vector also has to live until LoadSolidImages has run.
        std::vector<std::string> gemImages;
        // Four gem kinds with one icon and four numbered pictures each make 20 ids. For RUBIN
        // these are IMAGE_CAVES_3_RUBIN_ICO and IMAGE_CAVES_3_RUBIN1 to IMAGE_CAVES_3_RUBIN4.
        for (const char* gem : {"AMETYST", "EMERALD", "OPAL", "RUBIN"}) {
            gemImages.push_back(std::string("IMAGE_CAVES_3_") + gem + "_ICO");
            for (int n = 1; n <= 4; ++n)
                gemImages.push_back(std::string("IMAGE_CAVES_3_") + gem + std::to_string(n));
        }
        for (const std::string& id : gemImages)
            images.push_back({id.c_str(), 20, 20, 0xFF808080u});
        // The eyes' images are left out: the eyes' test loads them itself.
        LoadSolidImages("CaveTest", images);
        // The trailing slash matters: the manifest lines below append "silent" or "test.ppf"
        // directly to this path.
        const std::string base = mEnvironment.Path().string() + "/";
        std::string manifest = "<ResourceManifest>\n<Resources id=\"CaveSounds\">\n";
        // All ids share the one silent file, since the tests check which sound was asked for and
        // never how it sounds. The location's own constants are used for the ids, so a renamed
        // sound is followed here without a change.
        for (const char* id :
             {TLocationH::kMacheteSound, TLocationH::kCounterSound, TLocationH::kChestTrySound,
              TLocationH::kChestOpenSound, TLocationH::kWrongKeySound, TLocationH::kFigureSound,
              TLocationH::kGateSound, TLocationH::kBatSound, "SND_COMMON_LOCATION_PTR",
              TLocationH::kStatueSound, TLocationH::kStairsSound, TLocationH::kJewelSound,
              TLocationH::kKeySound, LocationBase::kNextLocationSound, "SND_COMMON_MACRO_PTR"})
            manifest += std::string("<Sound id=\"") + id + "\" path=\"" + base + "silent\"/>\n";
        // The four effects share one particle file for the same reason: only their ids and
        // positions are looked at.
        for (const char* id : {"PARTICLE_COMMON_HINT", "PARTICLE_COMMON_OBSERVABLE",
                               TLocationH::kWaterSparkle, "PARTICLE_JEWEL_SPARKLE"})
            manifest += std::string("<Particle id=\"") + id + "\" path=\"" + base + "test.ppf\"/>\n";
        manifest += "</Resources>\n</ResourceManifest>\n";
        ResourceManager& resources = *mApp.mpResourceManager;
        // A fatal assertion cannot be used in a constructor, so a manifest that fails to load
        // marks the test as failed but the construction goes on. The failures that follow from
        // missing sounds are then a consequence of this one.
        EXPECT_TRUE(Testing::LoadManifestGroup(resources, manifest, "CaveSounds_res.xml", "CaveSounds"));
        // The hint font is a static setting of Hint and outlives the fixture. The old value is
        // kept here and put back by the destructor; without that, later tests would inherit a font
        // belonging to this fixture's resource manager.
        mHintFont = Hint::GetHintFont();
        Hint::SetHintFont(mApp.mpResourceManager->GetFont(kTestFont));
    }
    // Runs before the members and bases are destroyed, so the static font is switched back while
    // the resource manager holding the test font still exists.
    ~LocationHTest() override { Hint::SetHintFont(mHintFont); }

    // A fresh arrival of the recording class: a state it saved before is not read back.
    std::shared_ptr<RecordingLocationH> ArriveH()
    {
        fs::remove(ProfileStatePath());
        auto location =
            std::static_pointer_cast<RecordingLocationH>(Arrive(std::make_shared<RecordingLocationH>(&mApp)));
        // The arrival may show messages and play sounds of its own. Both are taken away here so
        // that a test's first Message or Played check sees only what the test caused.
        location->CloseMessages();
        location->mSounds.clear();
        return location;
    }

    // The plain class, for the tests that reload its states (a state of the
    // recording class is not read back here).
    std::shared_ptr<TLocationH> ArrivePlainH()
    {
        // Unlike ArriveH this leaves the profile's state file in place, so a second call reads
        // what the location before it saved. A test that needs a fresh cave in mid-run has to
        // remove ProfileStatePath() first. The location before must also have been let go with
        // DropLocation.
        return std::static_pointer_cast<TLocationH>(Arrive(std::make_shared<TLocationH>(&mApp)));
    }

    static std::shared_ptr<ActiveObject> Object(TakeUseGamesBase::sSubGame& sub, const std::string& name)
    {
        return ObjectNamed(sub, name);
    }

    // An item of the H1 scene's definitions (the current sub-scene is H1).
    static std::shared_ptr<Item> MakeItem(TLocationH& location, const char* name, const char* type,
                                          const char* definition)
    {
        return location.CreateItemFromDef({name, type, definition});
    }

    // Calls the bound use handler of an H1 object directly. A missing object or an empty handler
    // gives eUseResult(-1) instead of a call through null, so the caller's comparison fails with a
    // readable value. The item goes in by reference: a handler that consumes it resets the
    // caller's pointer, which is how the tests see consumption.
    static eUseResult UseOn(TLocationH& location, const char* object, std::shared_ptr<Item>& item)
    {
        const std::shared_ptr<ActiveObject> target = Object(location.H1(), object);
        if (!target || !target->mOnUse)
            return eUseResult(-1);
        return target->mOnUse(*target, item);
    }

    // The location's queued commands that run the registered handler.
    static std::vector<std::shared_ptr<TCommand>> PendingCalls(TLocationH& location,
                                                               const std::string& handler)
    {
        // The manager can still list commands that are finished or already marked for removal.
        // Counting those would make one queued call look like two, so both kinds are left out
        // along with empty entries. The match is by registered handler name, which means a plain
        // lambda in the queue is not found.
        std::vector<std::shared_ptr<TCommand>> found;
        const auto& removals = location.GetCommandManager().GetPendingRemovals();
        for (const std::shared_ptr<TCommand>& command : location.GetCommandManager().GetCommands())
            if (command && !command->IsFinished() && BoundHandlerName(command->GetFunction()) == handler &&
                std::count(removals.begin(), removals.end(), command) == 0)
                found.push_back(command);
        return found;
    }

    // The item used on the sub-scene's object through its use handler.
    static eUseResult UseOnIn(TakeUseGamesBase::sSubGame& sub, const char* object,
                              std::shared_ptr<Item>& item)
    {
        // The same as UseOn, with the sub-scene chosen by the caller. The sub-scene need not be
        // the current one, since the object is looked up in the container passed in.
        const std::shared_ptr<ActiveObject> target = Object(sub, object);
        if (!target || !target->mOnUse)
            return eUseResult(-1);
        return target->mOnUse(*target, item);
    }

    // Calls the click handler directly and does not look at the object's active flag. The fatal
    // assertion only leaves this helper, not the calling test; callers therefore wrap it in
    // ASSERT_NO_FATAL_FAILURE so that they stop as well.
    static void Click(TakeUseGamesBase::sSubGame& sub, const char* name)
    {
        const std::shared_ptr<ActiveObject> object = Object(sub, name);
        ASSERT_TRUE(object && object->mOnClick) << name;
        object->mOnClick(*object);
    }

    // No message box and a box with empty text both come out as the empty string. Tests that must
    // prove that no new message appeared first show L"before" and check that it is still there.
    static std::wstring Message(TLocationH& location)
    {
        return location.GetMessageBox() ? location.GetMessageBox()->GetText() : std::wstring();
    }

    // Returns the first match in table order, or null. The id 260 occurs twice in the table, for
    // Emerald1 and Emerald2, so asking for 260 gives Emerald1's hint and the second one cannot be
    // reached this way.
    static std::shared_ptr<TakeUseGamesBase::cHintBase> HintWithId(TLocationH& location, int id)
    {
        for (const auto& hint : location.GetHints())
            if (hint->GetId() == id)
                return hint;
        return nullptr;
    }

    // Also false when the path does not exist or holds something other than an image. An
    // EXPECT_FALSE on it therefore does not prove that the clip is there; the tests pair it with a
    // later EXPECT_TRUE on the same path where that matters.
    static bool ImageVisible(TakeUseGamesBase::sSubGame& sub, const std::string& path)
    {
        const auto image = sub.mScene->GetObjectContentAs<TImageExRenderable>(path);
        return image && image->IsVisible();
    }

    // Gives the transform's own position, not the one in the window. The path must exist, since
    // the result of FindTransform is used without a check.
    static LumeVector2 Position(TakeUseGamesBase::sSubGame& sub, const std::string& path)
    {
        return sub.mScene->FindTransform(path)->GetPosition();
    }

    // The statue placed on pedestal n through its handler.
    void PlaceStatue(TLocationH& location, int pedestal)
    {
        // H1 must be the current sub-scene, because MakeItem finds StatuteDef among its
        // definitions. Only pedestals 1, 2 and 4 can be used: pedestal 3 has no use handler, so
        // UseOn would give -1 and the assertion would stop the test.
        std::shared_ptr<Item> statue = MakeItem(location, "Statute", "Statute", "StatuteDef");
        ASSERT_TRUE(statue);
        ASSERT_EQ(UseOn(location, ("Pedestal" + std::to_string(pedestal)).c_str(), statue), eUseUsed);
    }

    // The doors opened by three statues and the trap won through its callback.
    void OpenDoorsAndWinTrap(RecordingLocationH& location)
    {
        for (const int pedestal : {1, 2, 4})
            ASSERT_NO_FATAL_FAILURE(PlaceStatue(location, pedestal));
        ASSERT_NO_FATAL_FAILURE(Click(location.H1(), "Corridor"));
        const std::shared_ptr<TrapMiniGame> trap = location.mTrapGame;
        ASSERT_TRUE(trap && trap->mOnWon);
        trap->mOnWon();
    }

    // Clicks a chest, lets its game come up over H and takes it away again;
    // the bar's turn back to the inventory is ended.
    void PlayChestAndLeave(TLocationH& location, int chest)
    {
        // The chest number counts from 1, as in the object names, while mChestGames counts from 0:
        // chest 2 is object "Chest2" and game 1. The sub-scene does not have to be current, but
        // chest 3 gives no game before miStairsBuilt is 4.
        ASSERT_NO_FATAL_FAILURE(Click(location.H2(), ("Chest" + std::to_string(chest)).c_str()));
        const std::shared_ptr<TakeUseGamesBase> game = location.mChestGames[std::size_t(chest - 1)];
        ASSERT_TRUE(game);
        // The game is pushed only once the fade is over; 0.6 s is enough for that. Checking sooner
        // would still find the location on top.
        Run(60);
        EXPECT_EQ(mApp.mScreens.back(), game) << "pushed after the fade";
        EXPECT_NE(std::find(mApp.mScreens.begin(), mApp.mScreens.end(), location.mWeakSelf.lock()),
                  mApp.mScreens.end())
            << "H stays beneath";
        mApp.mActivateAfterRemoval = true;
        // Removing the game runs its on-removed callback, the location's return from a minigame,
        // which starts to turn the bar. The two steps after it let the removal take effect before
        // the bar is looked at.
        mApp.RemoveScreen(game.get());
        Run(2);
        // The bar's turn has no end of its own in this harness, so it is ended by hand. Otherwise
        // the inventory would stay inactive for whatever the test does next.
        if (RecordingMenu* bar = BarOf(location))
            bar->EndModeChange();
    }

    // The sample property files are placed in a folder of the test's own before the constructor's
    // body runs, as member initialisers come first. Tests may therefore edit files such as
    // properties/SceneH1.xml without touching the shared samples.
    SamplePropertiesFolder mFolder{mEnvironment.Path() / "cave"};
    // The static hint font as it was before this fixture, owned elsewhere. It is only carried here
    // until the destructor puts it back.
    Font* mHintFont = nullptr;
};

// --- Construction, registration, factory ---------------------------------------------

TEST_F(LocationHTest, BothConstructorsBuildThreeRecordsTheFiveGroupsAndStartState)
{
    // Both ways of making the location are compared against the same expectations: with the
    // application for an arrival, and without arguments for a state about to be loaded. The host's
    // call list is cleared on each pass so that it holds one construction only.
    for (const bool arrival : {true, false}) {
        SCOPED_TRACE(arrival ? "arrival" : "for loading");
        mHost.mCalls.clear();
        const auto location = arrival ? std::make_shared<TLocationH>(&mApp) : std::make_shared<TLocationH>();
        // The minigame groups are asked for in this fixed order by both constructors. Comparing
        // the whole list also catches a group requested twice or an extra one.
        EXPECT_EQ(mHost.mCalls, (std::vector<std::string>{"FindGroupExtractor RotateGame",
                                                          "FindGroupExtractor TrapMiniGame",
                                                          "FindGroupExtractor SlidersGame",
                                                          "FindGroupExtractor HiddenMatchingElements",
                                                          "FindGroupExtractor MacroHGame"}));
        // The array of sub-scenes ends with a null entry after the third record, and code that
        // walks it can stop there. The entries point into the location itself, so they are valid
        // only as long as it lives.
        const auto& subGames = *location->GetSubGames();
        EXPECT_EQ(subGames[0], &location->H1());
        EXPECT_EQ(subGames[1], &location->H2());
        EXPECT_EQ(subGames[2], &location->H3());
        EXPECT_EQ(subGames[3], nullptr);
        EXPECT_EQ(location->GetCurrentSubGame(), &location->H1());
        for (TakeUseGamesBase::sSubGame* sub : {&location->H1(), &location->H2(), &location->H3()}) {
            ASSERT_TRUE(sub->mScene);
            // Scenes exist after construction but are empty. Reading the files belongs to the
            // set-up of an arrival or to loading a state, so a location made for loading does not
            // waste a read or mix file content with saved content.
            const std::shared_ptr<ClipBase> root = sub->mScene->GetRoot();
            EXPECT_TRUE(!root || root->GetChildCount() == 0) << "no file read";
        }
        // The counters start at 4, 1 and 3. The statue count begins at 1 because pedestal 3
        // carries its statue from the start, so three more placed statues bring it to 4, the
        // number that opens the doors.
        EXPECT_EQ(location->miStalactitesLeft, 4);
        EXPECT_EQ(location->miStatuesPlaced, 1);
        EXPECT_EQ(location->miKeysLeft, 3);
        EXPECT_EQ(location->GetTypeName(), "TLocationH");
    }
    // The makers are set explicitly so that the lookup by type name works in this test whatever
    // ran before it.
    SetLocationMakers(mStaticMakers);
    EXPECT_TRUE(std::dynamic_pointer_cast<TLocationH>(MakeLocation("TLocationH", &mApp)));
}

TEST_F(LocationHTest, TheFortySixHandlersAreRegisteredInOrderWithTheirSignatures)
{
    // The complete list is compared, order included: thirteen click handlers, seventeen use
    // handlers, then the callbacks and timed steps with mixed signatures. A handler that is added,
    // removed, renamed or moved in the registration has to be changed here in the same place.
    std::vector<RegisteredHandler> expected;
    for (const char* name : {"mCheesTrigger", "mH1ChestClick", "mH3Trace", "mH1Observation1",
                             "mH3Observation2", "mStalactitesClick", "mGoToH1", "mGoToH2", "mGoToH3",
                             "mGateClick", "mChest1Minigame", "mChest2Minigame", "mChest3Minigame"})
        expected.push_back({std::string("TLocationH::") + name, "click"});
    for (const char* name : {"mStalactitesTest", "mThickStalactitesTest", "mRelicsTestFunc", "mGateTest",
                             "mChestH1Test", "mPedestalTst1", "mPedestalTst2", "mPedestalTst3",
                             "mPedestalTst4", "mReliefTest", "mStairsTest", "mGateKeyTest1", "mGateKeyTest2",
                             "mGateKeyTest3", "mH2ChestsTest1", "mH2ChestsTest2", "mH2ChestsTest3"})
        expected.push_back({std::string("TLocationH::") + name, "use"});
    // The harness names void(int, bool), void(float, float) and the waver's signature "other".
    const std::pair<const char*, const char*> rest[] = {{"mChestCallback3", "other"},
                                                        {"mChestCallback2", "void()"},
                                                        {"mChestCallback1", "void(bool)"},
                                                        {"mCheesWin", "void()"},
                                                        {"mHReturnFromMinigame", "void()"},
                                                        {"mLaunchOrderMinigame", "void()"},
                                                        {"mOnHiddenCompleted", "void()"},
                                                        {"mSpawnItemsAfterHO", "void()"},
                                                        {"mMakeEyes", "void()"},
                                                        {"mMakeBat", "void(float)"},
                                                        {"mH2SpawnFigure", "other"},
                                                        {"mStalProgressFun", "void(int)"},
                                                        {"mSetStalWaver", "other"},
                                                        {"mFinalAction", "void()"},
                                                        {"mShowCutsceneOnEnd", "void()"},
                                                        {"mGoNextScene", "void()"},
                                                        {"mFadeInMasks", "void()"},
                                                        {"mH1FragmentFalls", "other"}};
    for (const auto& [name, signature] : rest)
        expected.push_back({std::string("TLocationH::") + name, signature});
    EXPECT_EQ(RegisteredHandlers<TLocationH>("TLocationH"), expected);
    using nsFunctionInfo::cFunctionInfo;
    using nsFunctionInfo::FindFunctionInfoByName;
    // The harness reduces these signatures to "other", which would also accept a wrong one. The
    // dynamic casts succeed only for the exact member-function type, so they pin the parameters of
    // the three handlers that take an int and a bool, two floats, or a waver.
    EXPECT_TRUE(dynamic_cast<const cFunctionInfo<void (TLocationH::*)(int, bool)>*>(
        FindFunctionInfoByName("TLocationH::mChestCallback3")));
    EXPECT_TRUE(dynamic_cast<const cFunctionInfo<void (TLocationH::*)(float, float)>*>(
        FindFunctionInfoByName("TLocationH::mH2SpawnFigure")));
    EXPECT_TRUE(dynamic_cast<const cFunctionInfo<void (TLocationH::*)(std::shared_ptr<TWaver>)>*>(
        FindFunctionInfoByName("TLocationH::mSetStalWaver")));
}

TEST_F(LocationHTest, BoundHandlersSaveInTheirFormsAndReloadOntoTheLiveLocation)
{
    const std::shared_ptr<RecordingLocationH> location = ArriveH();
    // The address that the handles in the reloaded calls must end up pointing to. The shared
    // pointer beside it keeps the location alive for all three parts of the test.
    TLocationH* live = location.get();

    // A click handler as the set-up binds it: form 2, the location's handle only.
    const std::shared_ptr<ActiveObject> thick = Object(location->H1(), "ThickStal");
    ASSERT_TRUE(thick && thick->mOnClick);
    EXPECT_EQ(BoundHandlerName(thick->mOnClick), "TLocationH::mGoToH2");
    // The pair is the form number and the size in bytes. A plain object click stores no arguments,
    // so only the 4 bytes of the location's handle remain; the clicked object is passed at call
    // time and is not saved.
    EXPECT_EQ(SavedFormAndSize([&](BinaryOArchive& ar) { SaveBoostFunction(ar, thick->mOnClick); }),
              std::make_pair(2, 4));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(
        SaveToBytes(bytes, "click", [&](BinaryOArchive& ar) { SaveBoostFunction(ar, thick->mOnClick); }));
    std::function<void(ActiveObject&)> click;
    // The test resolves the read's fix-ups after it: its own scope keeps them.
    PendingFixupsScope fixups;
    ASSERT_TRUE(LoadFromBytes(bytes, "click.sav", [&](BinaryIArchive& ar) { LoadBoostFunction(ar, click); }));
    // std::function::target gives null unless the stored callable has exactly the named type. A
    // non-null result therefore proves that the load rebuilt the member binder for an object click
    // and not some other wrapper.
    auto* clickBinder = click.target<MemberBinder<void (TLocationH::*)(ActiveObject&)>>();
    ASSERT_NE(clickBinder, nullptr);
    // After the read the binder does not yet point to a usable location. The fix-up replaces the
    // handle with the live address; the pending list is then cleared so that nothing of this read
    // is left for the next one.
    ResolveRawFixups(clickBinder->target, live);
    ClearPendingFixups();
    ASSERT_EQ(clickBinder->target, live);
    // With no stalactites left the thick stalactite lets the player through. The reloaded click
    // can then show its effect by changing the current sub-scene to H2.
    location->miStalactitesLeft = 0;
    click(*thick);
    EXPECT_EQ(location->GetCurrentSubGame(), &location->H2()) << "the reloaded click runs on the live H";

    // The bat's call: form 4, the handle and a float.
    const std::function<void()> bat = BindMember(&TLocationH::mMakeBat, live, 0.0f);
    // Eight bytes are the click's 4-byte handle and the 4 bytes of the float. The form number
    // changes from 2 to 4 because this call carries a bound value.
    EXPECT_EQ(SavedFormAndSize([&](BinaryOArchive& ar) { SaveBoostFunction(ar, bat); }),
              std::make_pair(4, 8));

    // The waver's call: form 4, the handle and the waver through the archive.
    auto waver = std::make_shared<TWaver>();
    // 2.5 and 7.0 are exact in binary floating point, so the loaded values can be compared with
    // plain equality.
    waver->mfSpeedX = 2.5f;
    waver->mfAmplitudeX = 7.0f;
    const std::function<void()> shake = BindMember(&TLocationH::mSetStalWaver, live, waver);
    // Twelve bytes, again with 4 for the handle, leave 8 in the call's own form for the waver,
    // which goes through the archive as a pointer.
    EXPECT_EQ(SavedFormAndSize([&](BinaryOArchive& ar) { SaveBoostFunction(ar, shake); }),
              std::make_pair(4, 12));
    bytes.clear();
    ASSERT_TRUE(SaveToBytes(bytes, "shake", [&](BinaryOArchive& ar) { SaveBoostFunction(ar, shake); }));
    std::function<void()> loaded;
    ASSERT_TRUE(
        LoadFromBytes(bytes, "shake.sav", [&](BinaryIArchive& ar) { LoadBoostFunction(ar, loaded); }));
    using WaverMember = void (TLocationH::*)(std::shared_ptr<TWaver>);
    auto* binder = loaded.target<BoundMemberBinder<WaverMember>>();
    ASSERT_NE(binder, nullptr);
    // The bound value is a waver made by the load, a different object from the one saved. It must
    // carry the same numbers, and it is the one that has to appear on the stalactite below.
    const std::shared_ptr<TWaver>& back = std::get<0>(binder->values);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->mfSpeedX, 2.5f);
    EXPECT_EQ(back->mfAmplitudeX, 7.0f);
    ResolveRawFixups(binder->target, live);
    ClearPendingFixups();
    ASSERT_EQ(binder->target, live);
    // The reloaded click above moved the location to H2. The waver's call is run with H1 current
    // again, so that it finds the stalactites; comparing the modifier with the loaded pointer
    // shows that the bound object itself was set and not a copy.
    location->SwitchSubScene(&location->H1());
    loaded();
    EXPECT_EQ(location->H1().mScene->FindObject("_root.Stal2")->GetModifier(), back);
}

// --- Arrival --------------------------------------------------------------------------------

TEST_F(LocationHTest, OnArrivalH1IsCurrentItsObjectsAreBoundAndThePointersWait)
{
    const std::shared_ptr<RecordingLocationH> location = ArriveH();
    EXPECT_EQ(location->GetCurrentSubGame(), &location->H1());
    // An empty click or use string stands for no handler, since an unset function has no
    // registered name.
    struct Row {
        const char* name;
        const char* click;
        const char* use;
    };
    const Row rows[] = {
        {"ThinStal", "TLocationH::mStalactitesClick", "TLocationH::mStalactitesTest"},
        {"ThickStal", "TLocationH::mGoToH2", "TLocationH::mThickStalactitesTest"},
        {"Chest", "TLocationH::mH1ChestClick", "TLocationH::mChestH1Test"},
        {"Relief", "TLocationH::mH1Observation1", "TLocationH::mRelicsTestFunc"},
        {"Corridor", "TLocationH::mCheesTrigger", ""},
        {"Pedestal1", "", "TLocationH::mPedestalTst1"},
        {"Pedestal2", "", "TLocationH::mPedestalTst2"},
        {"Pedestal3", "", ""},
        {"Pedestal4", "", "TLocationH::mPedestalTst4"},
    };
    // Pedestal 3 has neither handler, as its statue is there from the start. The other pedestals
    // take items but have no click, while the corridor can be clicked but takes nothing.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::shared_ptr<ActiveObject> object = Object(location->H1(), row.name);
        ASSERT_TRUE(object);
        EXPECT_EQ(BoundHandlerName(object->mOnClick), row.click);
        EXPECT_EQ(BoundHandlerName(object->mOnUse), row.use);
    }
    EXPECT_EQ(location->mThinStal, Object(location->H1(), "ThinStal"));
    EXPECT_EQ(location->mThickStal, Object(location->H1(), "ThickStal"));
    EXPECT_EQ(location->mCorridor, Object(location->H1(), "Corridor"));
    EXPECT_TRUE(ImageVisible(location->H1(), "_root.Pedestal3Img"));
    for (const char* path :
         {"_root.Pedestal1Img", "_root.Pedestal2Img", "_root.Pedestal4Img", "_root.ChestOpened"})
        EXPECT_FALSE(ImageVisible(location->H1(), path)) << path;
    // The pointers exist from the set-up on but stay off. The corridor's comes on when the doors
    // open, chests 1 and 2 at the first entry into H2, and chest 3 with the fourth stone of the
    // stairs.
    ASSERT_TRUE(location->mCorridorPointer && location->mChestPointers[0] && location->mChestPointers[2]);
    EXPECT_FALSE(location->mCorridorPointer->IsEnabled());
    for (const auto& pointer : location->mChestPointers)
        EXPECT_FALSE(pointer->IsEnabled()) << "until the first entry into H2";
    // Only the arrow to H2 is made at arrival. The second entry stays empty until the trap is won,
    // so code that uses mArrows[1] has to check it first.
    ASSERT_TRUE(location->mArrows[0]);
    EXPECT_EQ(location->mArrows[0]->GetName(), "ArrowH2");
    EXPECT_FALSE(location->mArrows[1]);
    EXPECT_EQ(mHost.mNotebook.GetDiscoveredLocations(), std::vector<std::string>{"H1"});
    EXPECT_TRUE(location->GetCriticalMoments());
    EXPECT_EQ(location->GetHints().size(), 50u);
    // The machete is in the bar.
    std::vector<std::string> held;
    // Only items already lying in a place are counted here; an item still on its way would be in
    // GetIncoming. The machete must therefore have arrived in the bar by the end of the arrival.
    for (int place = 0; place < Inventory::kPlaceCount; ++place)
        for (const std::shared_ptr<Item>& item : location->GetInventory()->GetGroup(place).mItems)
            held.push_back(item->GetName());
    EXPECT_EQ(held, std::vector<std::string>{"Machete"});
}

// --- The stalactites and the melody ------------------------------------------------------------

TEST_F(LocationHTest, TheMacheteCutShakesDropsTheFragmentsAndOpensTheMelodyThreeSecondsLater)
{
    const std::shared_ptr<RecordingLocationH> location = ArriveH();
    TakeUseGamesBase::sSubGame& h1 = location->H1();
    // The start positions are read from the scene and not written down here, so the expected falls
    // stay right when the scene file moves a fragment.
    std::vector<LumeVector2> before;
    for (int n = 1; n <= 4; ++n)
        before.push_back(Position(h1, "_root.Fragment" + std::to_string(n)));

    std::shared_ptr<Item> machete = MakeItem(*location, "Machete", "Machete", "MacheteDef");
    ASSERT_TRUE(machete);
    // The seed has to be set directly before the cut. The handler draws two numbers for each of
    // the four fragments, a start and a speed; any other draw in between would shift the pairs and
    // with them the values in the table below.
    RuntimeSrand(1); // 41, 18467, 6334, 26500, 19169, 15724, 11478, 29358
    ASSERT_EQ(UseOn(*location, "ThinStal", machete), eUseUsed);
    // The cut itself takes one of the four counts. The remaining three are the stages of the
    // melody, so a finished melody brings the counter to 0.
    EXPECT_EQ(location->miStalactitesLeft, 3);
    EXPECT_EQ(location->Played(TLocationH::kMacheteSound), 1);
    EXPECT_EQ(Message(*location), L"The stalactite rings.");
    EXPECT_FALSE(location->mThinStal->IsActive());
    EXPECT_FALSE(location->mThinStal->mOnUse) << "the use handler is gone";
    std::shared_ptr<Item> again = MakeItem(*location, "Machete", "Machete", "MacheteDef");
    // The handler is called directly because the object's own use handler is gone by now. It must
    // refuse on its own as well, or a second cut would lower the counter again and start a second
    // shake.
    EXPECT_EQ(location->mStalactitesTest(*location->mThinStal, again), eUseNotTaken) << "a second cut";

    // The waver sits on the backdrop, the stalactites and the fragments.
    const std::shared_ptr<TTransModifer> waver = h1.mScene->FindObject("_root.Stalback")->GetModifier();
    ASSERT_TRUE(std::dynamic_pointer_cast<TWaver>(waver));
    for (const char* path :
         {"_root.Stal1", "_root.Stal2", "_root.Stal3", "_root.Fragment1", "_root.Fragment4"})
        EXPECT_EQ(h1.mScene->FindObject(path)->GetModifier(), waver) << path;

    // (t, d) per fragment from the seeded draws; the splash s = t + |y - 400| / d.
    struct Fall {
        // Seconds from the cut until the fragment lets go.
        float start;
        // Pixels per second, used both for the drop and for the time of its splash.
        float speed;
    };
    const Fall falls[] = {{0.5f, 230.0f}, {0.35f, 200.0f}, {0.5f, 200.0f}, {0.2f, 220.0f}};
    std::vector<float> splashes;
    // The splash is heard when a fragment moving at its speed from its start height would reach y
    // = 400. With the first pair, a fragment starting at y = 170 would splash at 0.5 + 230 / 230 =
    // 1.5 s.
    for (std::size_t index = 0; index < 4; ++index)
        splashes.push_back(falls[index].start + std::fabs(before[index].y - 400.0f) / falls[index].speed);
    std::vector<float> counters;
    // Other delayed sounds may be in the list, so the counters are picked by name. Their order is
    // the order of the fragments, which is what lets the index pair them with the computed
    // splashes.
    for (const auto& [name, delay] : location->mDelayed)
        if (name == TLocationH::kCounterSound)
            counters.push_back(delay);
    ASSERT_EQ(counters.size(), 4u);
    for (std::size_t index = 0; index < 4; ++index)
        EXPECT_NEAR(counters[index], splashes[index], 1e-4f) << index;

    // Each fragment holds still until t, loses its waver at t, falls 0.6 d px.
    Run(19); // 0.19 s
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(Position(h1, "_root.Fragment" + std::to_string(n)).y, before[std::size_t(n - 1)].y) << n;
    EXPECT_EQ(h1.mScene->FindObject("_root.Fragment4")->GetModifier(), waver);
    // At 0.25 s fragment 4 has let go while fragment 2, which starts at 0.35 s, still shakes. This
    // shows that the waver is taken off each fragment at its own time and not from all of them
    // together.
    Run(6); // 0.25 s
    EXPECT_FALSE(h1.mScene->FindObject("_root.Fragment4")->GetModifier()) << "t = 0.2";
    EXPECT_EQ(h1.mScene->FindObject("_root.Fragment2")->GetModifier(), waver) << "t = 0.35";
    // The latest start is 0.5 s, so by 1.25 s all falls are over. Each distance is 0.6 times the
    // speed: 138 px for fragment 1 at 230, 120 px at 200, and 132 px for fragment 4 at 220.
    Run(100); // 1.25 s: the shaking is over, the fragments have fallen
    EXPECT_FALSE(h1.mScene->FindObject("_root.Stalback")->GetModifier());
    EXPECT_FALSE(h1.mScene->FindObject("_root.Stal2")->GetModifier());
    for (std::size_t index = 0; index < 4; ++index) {
        const LumeVector2 now = Position(h1, "_root.Fragment" + std::to_string(index + 1));
        EXPECT_NEAR(now.y - before[index].y, 0.6f * falls[index].speed, 1.0f) << index;
        EXPECT_EQ(now.x, before[index].x);
    }

    // The melody opens 3 s after the cut, after the fade, with H kept beneath.
    EXPECT_FALSE(location->mOrderGame);
    // 125 steps have run already, so this reaches 3.05 s, just past the three seconds. The check
    // before it shows that the game is not made early.
    Run(180); // 3.05 s
    ASSERT_TRUE(location->mOrderGame);
    EXPECT_EQ(BoundHandlerName(location->mOrderGame->mOnStageDone), "TLocationH::mStalProgressFun");
    // The cut switched the object off. Making the melody switches it on again, because from now on
    // a click on it is the way back into an unfinished game.
    EXPECT_TRUE(location->mThinStal->IsActive()) << "a click reopens the melody";
    Run(60);
    ASSERT_GE(mApp.mScreens.size(), 2u);
    EXPECT_EQ(mApp.mScreens.back(), location->mOrderGame);
    EXPECT_EQ(mApp.mScreens[mApp.mScreens.size() - 2], location) << "H stays beneath";
    // The log entry tells how the screen was put up: pushed with the one below kept. A replacing
    // change would have thrown the location away while its game still reports to it.
    EXPECT_EQ(mApp.mScreenLog.back(), "push keep");
}

TEST_F(LocationHTest, MelodyProgressHidesAStalactiteCountsDownAndSavesEachTime)
{
    // Each call number is paired with the count expected after it at the same index. The skipped
    // run adds a closing call with 0, which hides nothing and leaves the counter at 0 but must
    // still write a save.
    struct Case {
        const char* name;
        std::vector<int> calls;
        std::vector<int> leftAfter;
    };
    const Case cases[] = {
        {"played", {3, 2, 1}, {2, 1, 0}},
        {"skipped", {3, 2, 1, 0}, {2, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ArrivePlainH reads an existing state file, so the second case would otherwise begin with
        // the first case's finished melody.
        fs::remove(ProfileStatePath());
        std::shared_ptr<TLocationH> location = ArrivePlainH();
        TakeUseGamesBase::sSubGame& h1 = location->H1();
        // Puts the location where the machete's cut leaves it, without the shaking and the wait of
        // three seconds.
        location->miStalactitesLeft = 3;
        // The file as the arrival left it, the first value to compare against. After each stage
        // the new bytes become the next comparison, so a stage that does not save shows up as
        // equal content.
        StateBytes last = ReadFileBytes(ProfileStatePath());
        for (std::size_t step = 0; step < c.calls.size(); ++step) {
            const int n = c.calls[step];
            location->mStalProgressFun(n);
            if (n >= 1)
                EXPECT_FALSE(ImageVisible(h1, "_root.Stal" + std::to_string(n))) << n;
            EXPECT_EQ(location->miStalactitesLeft, c.leftAfter[step]) << n;
            const StateBytes now = ReadFileBytes(ProfileStatePath());
            EXPECT_FALSE(now.empty());
            EXPECT_NE(now, last) << "saved after " << n;
            last = now;
        }
        EXPECT_TRUE(location->mbStalactitesDone);
        // The thick stalactite becomes the way to H2 with the last stage: its tooltip names the
        // passage, its message is emptied, the melody hint is marked done and the arrow to H2
        // slides in.
        EXPECT_EQ(location->mThickStal->GetTooltipText(), L"Squeeze past the stalactite");
        EXPECT_TRUE(location->mThickStal->GetMessageText().empty());
        EXPECT_EQ(location->mThinStal->GetMessageText(), L"The stalactites ring when struck.");
        ASSERT_TRUE(location->mThinStalHint);
        EXPECT_EQ(location->mThinStalHint->GetId(), 40);
        EXPECT_TRUE(location->mThinStalHint->IsDone());
        EXPECT_TRUE(location->mArrows[0]->GetSlideCommand());
        // The test's own pointer has to go before DropLocation, or it would keep the old location
        // alive while the next one arrives.
        location.reset();
        DropLocation();
        // The next arrival reads the last save.
        const std::shared_ptr<TLocationH> again = ArrivePlainH();
        EXPECT_EQ(again->miStalactitesLeft, 0);
        EXPECT_TRUE(again->mbStalactitesDone);
        DropLocation();
    }
}

TEST_F(LocationHTest, AThinStalactiteClickReopensTheSameMelodyOnlyWhileStagesAreLeft)
{
    const std::shared_ptr<RecordingLocationH> location = ArriveH();
    std::shared_ptr<TH1OrderGame> first;
    // 4 is the state before the cut and 0 the finished melody; both must open nothing. The value 1
    // stands last so that the loop ends with a click that does open the game, which is then
    // expected on top.
    for (const int left : {4, 3, 2, 0, 1}) {
        SCOPED_TRACE(left);
        location->miStalactitesLeft = left;
        // For 4 this is still null, for 0 it is the game made by the earlier passes. Equality
        // covers both: nothing is made too soon, and nothing is replaced afterwards.
        const auto openedBefore = location->mOrderGame;
        ASSERT_NO_FATAL_FAILURE(Click(location->H1(), "ThinStal"));
        if (left == 4 || left == 0) {
            EXPECT_EQ(location->mOrderGame, openedBefore);
            continue;
        }
        ASSERT_TRUE(location->mOrderGame);
        if (!first)
            first = location->mOrderGame;
        EXPECT_EQ(location->mOrderGame, first) << "made once";
    }
    // The game comes up after the fade, so the screen list is looked at only after 0.6 s.
    Run(60);
    EXPECT_EQ(mApp.mScreens.back(), first);
}

// --- The sub-scene switch and items used ---------------------------------------------------------

TEST_F(LocationHTest, TheSwitchNotesFirstVisitsEnablesTwoChestPointersAndTurnsTheBarAroundTheSearch)
{
    const std::shared_ptr<RecordingLocationH> location = ArriveH();
    RecordingMenu* bar = BarOf(*location);
    ASSERT_TRUE(bar);
    // The arrival may have turned the bar already. From here on the list holds only the calls made
    // by the switches below.
    bar->mModeCalls.clear();
    location->SwitchSubScene(&location->H1());
    EXPECT_TRUE(bar->mModeCalls.empty()) << "the current target: nothing";

    location->SwitchSubScene(&location->H2());
    EXPECT_EQ(location->GetCurrentSubGame(), &location->H2());
    EXPECT_TRUE(location->mChestPointers[0]->IsEnabled() && location->mChestPointers[1]->IsEnabled());
    EXPECT_FALSE(location->mChestPointers[2]->IsEnabled());
    // Turned off by hand, so that the second entry into H2 would be caught if it enabled the
    // pointer again. A chest that has been opened relies on this, as its pointer must stay off.
    location->mChestPointers[0]->mMinigamePointerEnable(false);
    location->SwitchSubScene(&location->H1());
    location->SwitchSubScene(&location->H2());
    EXPECT_FALSE(location->mChestPointers[0]->IsEnabled()) << "only the first entry enables";
    // H3 is entered twice and H1 several times, yet the notebook must list each name once and in
    // the order of the first visits.
    location->SwitchSubScene(&location->H3());
    location->SwitchSubScene(&location->H1());
    location->SwitchSubScene(&location->H3());
    EXPECT_EQ(mHost.mNotebook.GetDiscoveredLocations(), (std::vector<std::string>{"H1", "H2", "H3"}));
    EXPECT_TRUE(bar->mModeCalls.empty()) << "no search, no bar change";
    location->SwitchSubScene(&location->H1());

    // With the search running: the list in H3, the inventory elsewhere.
    location->mbGemSearchStarted = true;
    location->SwitchSubScene(&location->H3());
    // Mode 1 is the gem list and mode 0 the inventory. While the bar turns, both are inactive, so
    // nothing can be picked from a half-turned bar; the one that belongs to the new mode comes on
    // when the turn ends.
    EXPECT_EQ(bar->mModeCalls, std::vector<std::string>{"ChangeMode 1"});
    EXPECT_FALSE(location->GetInventory()->IsActive());
    EXPECT_FALSE(location->mGemList->IsActive());
    bar->EndModeChange();
    EXPECT_TRUE(location->mGemList->IsActive());
    EXPECT_FALSE(location->GetInventory()->IsActive());
    bar->mModeCalls.clear();
    location->SwitchSubScene(&location->H2());
    EXPECT_EQ(bar->mModeCalls, std::vector<std::string>{"ChangeMode 0"});
    EXPECT_FALSE(location->GetInventory()->IsActive());
    bar->EndModeChange();
    EXPECT_TRUE(location->GetInventory()->IsActive());
    // The search done: no change any more.
    location->mbGemSearchDone = true;
    bar->mModeCalls.clear();
    location->SwitchSubScene(&location->H3());
    location->SwitchSubScene(&location->H1());
    EXPECT_TRUE(bar->mModeCalls.empty());
}

TEST_F(LocationHTest, AStoneIsRenamedAndInH3AnItemGoesToTheListOrBackToTheInventory)
{
    const std::shared_ptr<RecordingLocationH> location = ArriveH();
    // The list searches stones here, so that a stone stands in for a gem.
    location->mGemList->AddHiddenType(L"Stones", "Stone", 2);
    // The list has to run before it collects anything. Only one stone is handed to it in the cases
    // below, so it is still running when the later cases need it.
    location->mGemList->Start();

    // A case says where the item is used, whether the search runs and whether the bar takes input.
    // The result is one of three: still held, collected by the list, or sent back to the
    // inventory.
    struct Case {
        const char* name;
        const char* item;
        bool h3;
        bool searching;
        bool inventoryActive;
        const char* heldAfter; // "" none
        bool collected;
    };
    const Case cases[] = {
        {"a stone in H1 is renamed and kept", "Stone1", false, true, true, "Stone", false},
        {"a stone in H3 is collected", "Stone2", true, true, true, "", true},
        {"a key in H3 goes back, inventory off", "Key", true, true, false, "", false},
        {"a key in H3 goes back, inventory on", "Key", true, true, true, "", false},
        {"a key in H3 without the search stays", "Key", true, false, true, "Key", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Items are made from H1's definitions, so H1 must be current here; the case's own
        // sub-scene is entered afterwards.
        location->SwitchSubScene(&location->H1());
        const std::string name = c.item;
        // Any name beginning with "Stone" has the type "Stone", while the definition keeps the
        // full name: "Stone2" gives the type "Stone" and "Stone2Def". The key uses one word for
        // name and type, with "KeyDef".
        std::shared_ptr<Item> item = MakeItem(
            *location, c.item, name.rfind("Stone", 0) == 0 ? "Stone" : c.item, (name + "Def").c_str());
        ASSERT_TRUE(item);
        location->SwitchSubScene(c.h3 ? &location->H3() : &location->H1());
        // Set only after the switch. With the flag already on, entering H3 would turn the bar and
        // change the inventory's state before the case begins.
        location->mbGemSearchStarted = c.searching;
        location->GetInventory()->mSetActive(c.inventoryActive);
        // Earlier cases may have left entries in this list, so the check below works on the
        // difference and not on a fixed size.
        const std::size_t incoming = location->GetInventory()->GetIncoming().size();
        location->Hold(item);
        location->OnItemUsed();
        // The numbered stones all become plain "Stone", whatever happens to them next, which makes
        // them interchangeable on the stairs. The key keeps its name. The comparison wraps the
        // literal in std::string so that the text is compared and not the pointer.
        EXPECT_EQ(item->GetName(), c.item == std::string("Key") ? "Key" : "Stone");
        EXPECT_EQ(location->GetHeldItem() ? location->GetHeldItem()->GetName() : std::string(), c.heldAfter);
        if (c.collected)
            EXPECT_EQ(item->mfScale2, 0.35f);
        // An item that is no longer held and was not collected must have gone back to the
        // inventory, and then exactly one more is on its way there. Otherwise the number of
        // incoming items is unchanged.
        const bool backToBar = std::string(c.heldAfter).empty() && !c.collected;
        EXPECT_EQ(location->GetInventory()->GetIncoming().size(), incoming + (backToBar ? 1u : 0u));
        // An inactive inventory must still take the item back. The flag may be lifted for that
        // moment but has to be as before afterwards, in both directions.
        EXPECT_EQ(location->GetInventory()->IsActive(), c.inventoryActive) << "the flag is kept";
        // Leaves a neutral state for the next case: the inventory on, the search off so that the
        // next switch turns nothing, and one second for flying items to land before the held item
        // is refreshed.
        location->GetInventory()->mSetActive(true);
        location->mbGemSearchStarted = false;
        Run(100);
        location->RefreshHeldItem();
    }
}

// --- The H1 chest, the pedestals, the relief and the thick stalactite ------------------------------

TEST_F(LocationHTest, ItemsOnTheH1ObjectsAnswerAsTheTableSays)
{
    // One row is one use on an object in H1. A warning keeps the item and shows a text, a refusal
    // keeps it without a word, and a successful use consumes it. The chest answers differently
    // once it is open, hence the extra flag.
    struct Case {
        const char* object;
        const char* item;
        const char* type;
        bool chestOpen;
        eUseResult answer;
        const wchar_t* message; // nullptr: no message
        const char* sound;      // nullptr: none
        bool consumed;
    };
    const Case cases[] = {
        {"Chest", "Machete", "Machete", false, eUseWarning, L"The chest is closed.", nullptr, false},
        {"Chest", "Machete", "Machete", true, eUseWarning, L"The chest is open already.", nullptr, false},
        {"Chest", "Key", "Key", false, eUseWarning, L"That's the wrong key.", TLocationH::kWrongKeySound, false},
        {"Chest", "Key", "Key", true, eUseWarning, L"That key doesn't fit either.", TLocationH::kWrongKeySound, false},
        {"Chest", "Stone1", "Stone", false, eUseNotTaken, nullptr, nullptr, false},
        {"Chest", "SmallKey", "SmallKey", false, eUseUsed, nullptr, TLocationH::kChestOpenSound, true},
        {"Pedestal1", "Stone1", "Stone", false, eUseWarning, L"The pedestal won't take that.", nullptr, false},
        {"Pedestal2", "Machete", "Machete", false, eUseWarning, L"That doesn't belong on the pedestal.", nullptr, false},
        {"Pedestal4", "Key", "Key", false, eUseNotTaken, nullptr, nullptr, false},
        {"Pedestal2", "Statute", "Statute", false, eUseUsed, nullptr, TLocationH::kFigureSound, true},
        {"Relief", "Machete", "Machete", false, eUseNotTaken, nullptr, nullptr, false},
        {"Relief", "Stone1", "Stone", false, eUseNotTaken, nullptr, nullptr, false},
        {"ThickStal", "Machete", "Machete", false, eUseWarning, L"This stalactite is too thick to break.", nullptr, false},
        {"ThickStal", "Stone2", "Stone", false, eUseWarning, L"It's still too thick to break.", nullptr, false},
        {"ThickStal", "Key", "Key", false, eUseNotTaken, nullptr, nullptr, false},
    };
    // Each row gets an arrival of its own, since a statue placed or a chest opened in one row
    // would change the answers in the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " on " + c.object + (c.chestOpen ? " (open)" : ""));
        const std::shared_ptr<RecordingLocationH> location = ArriveH();
        location->mbH1ChestOpen = c.chestOpen;
        // The definition's name is the item's name with "Def" added, so "Stone1" of type "Stone"
        // is made from "Stone1Def".
        std::shared_ptr<Item> item =
            MakeItem(*location, c.item, c.type, (std::string(c.item) + "Def").c_str());
        ASSERT_TRUE(item);
        EXPECT_EQ(UseOn(*location, c.object, item), c.answer);
        EXPECT_EQ(Message(*location), c.message != nullptr ? std::wstring(c.message) : std::wstring());
        // The comparison of c.sound with the loop's sound is one of pointers. It works because
        // both come from the same constants of TLocationH; a row with its own string literal might
        // not match. A null entry matches none, so all three sounds must then be absent.
        for (const char* sound :
             {TLocationH::kWrongKeySound, TLocationH::kChestOpenSound, TLocationH::kFigureSound})
            EXPECT_EQ(location->Played(sound), c.sound == sound ? 1 : 0) << sound;
        // The handler resets the pointer it was given when it uses the item up, so an empty
        // pointer and the consumed flag have to agree in each row.
        EXPECT_EQ(!item, c.consumed);
        DropLocation();
    }
    // The unbound relief handler warns for the machete and the stones.
    const std::shared_ptr<RecordingLocationH> location = ArriveH();
    const std::shared_ptr<ActiveObject> relief = Object(location->H1(), "Relief");
    // The relief object is bound to a different handler, which refuses these items silently. This
    // one is registered all the same and is called directly, so that its answers stay as they are
    // for calls that name it.
    for (const auto& [name, type, answer] :
         {std::tuple{"Machete", "Machete", eUseWarning}, std::tuple{"Stone1", "Stone", eUseWarning},
          std::tuple{"Key", "Key", eUseNotTaken}}) {
        std::shared_ptr<Item> item = MakeItem(*location, name, type, (std::string(name) + "Def").c_str());
        EXPECT_EQ(location->mReliefTest(*relief, item), answer) << name;
        if (answer == eUseWarning)
            EXPECT_EQ(Message(*location), L"The relief doesn't move.") << name;
    }
}

TEST_F(LocationHTest, TheSmallKeyOpensTheChestOnceAndLeavesKeyBAtTheChest)
{
    const std::shared_ptr<RecordingLocationH> location = ArriveH();
    // The location keeps its own pointer to the small key besides the one being used. Both have to
    // be empty afterwards; a pointer left over would keep the spent key alive and in the saved
    // state.
    location->mSmallKey = MakeItem(*location, "SmallKey", "SmallKey", "SmallKeyDef");
    std::shared_ptr<Item> key = location->mSmallKey;
    const std::shared_ptr<ActiveObject> chest = Object(location->H1(), "Chest");
    ASSERT_EQ(UseOn(*location, "Chest", key), eUseUsed);
    EXPECT_FALSE(key);
    EXPECT_FALSE(location->mSmallKey);
    // Opening sets the flag, the message and the picture together. The flag decides the later
    // answers: a click on an open chest is silent, and items on it get the texts for an open one.
    EXPECT_TRUE(location->mbH1ChestOpen);
    EXPECT_EQ(chest->GetMessageText(), L"The chest is empty.") << "the H2 scene's text";
    EXPECT_TRUE(ImageVisible(location->H1(), "_root.ChestOpened"));
    // Key B is made at the chest and taken from there into the bar.
    const auto& incoming = location->GetInventory()->GetIncoming();
    ASSERT_EQ(incoming.size(), 1u);
    ASSERT_TRUE(incoming[0].mItem);
    EXPECT_EQ(incoming[0].mItem->GetName(), "Key");
    EXPECT_EQ(incoming[0].mItem->msType, "Key");
    // Clicking the open chest is silent; the closed one rattles.
    location->mSounds.clear();
    ASSERT_NO_FATAL_FAILURE(Click(location->H1(), "Chest"));
    EXPECT_TRUE(location->mSounds.empty());
    // The flag is put back by hand to reach the closed chest's answer without a second arrival.
    // Only the sound depends on it here.
    location->mbH1ChestOpen = false;
    ASSERT_NO_FATAL_FAILURE(Click(location->H1(), "Chest"));
    EXPECT_EQ(location->mSounds, std::vector<std::string>{TLocationH::kChestTrySound});
}

TEST_F(LocationHTest, TheThirdStatueOpensTheDoorsOnceAndPedestalThreeTakesNothing)
{
    // The folder for the pictures must exist before one is written to it. Creating it again when
    // it is already there does no harm.
    fs::create_directories(LUME_LOCATION_H_OUTPUT_DIR);
    const std::shared_ptr<RecordingLocationH> location = ArriveH();
    TakeUseGamesBase::sSubGame& h1 = location->H1();
    const LumeVector2 doors = Position(h1, "_root.Doors");
    EXPECT_FALSE(Object(h1, "Pedestal3")->mOnUse) << "pedestal 3 carries its statue from the start";
    // Two statues bring the count from 1 to 3, one short of the four that open the doors. Each
    // used pedestal loses its use handler, so a second statue cannot be counted on the same one.
    for (const int pedestal : {1, 2}) {
        ASSERT_NO_FATAL_FAILURE(PlaceStatue(*location, pedestal));
        const std::string name = "Pedestal" + std::to_string(pedestal);
        EXPECT_TRUE(ImageVisible(h1, "_root." + name + "Img"));
        EXPECT_FALSE(Object(h1, name)->mOnUse);
        EXPECT_EQ(Object(h1, name)->GetMessageText(), L"The pedestal holds it now.");
    }
    EXPECT_EQ(location->miStatuesPlaced, 3);
    EXPECT_FALSE(location->mbDoorsOpen);
    EXPECT_EQ(location->Played(TLocationH::kFigureSound), 2);
    ASSERT_NO_FATAL_FAILURE(PlaceStatue(*location, 4));
    EXPECT_EQ(location->miStatuesPlaced, 4);
    EXPECT_TRUE(location->mbDoorsOpen);
    EXPECT_TRUE(location->mCorridorPointer->IsEnabled());
    EXPECT_EQ(location->Played(TLocationH::kGateSound), 1);
    EXPECT_EQ(location->GetTrackedSounds().size(), 1u) << "the gate sound, tracked";
    // Called again although the doors are open. It must not play the sound or start the movement a
    // second time, since both the statues and other code may ask for it.
    location->OpenH1Doors();
    EXPECT_EQ(location->Played(TLocationH::kGateSound), 1) << "once";
    // The doors rise 195 px in 3 s at an even pace, so after 1.5 s they are 97.5 px up. The wait
    // below passes the end at 3.1 s, where both the movement and the looping sound must have
    // stopped.
    Run(150);
    EXPECT_NEAR(Position(h1, "_root.Doors").y - doors.y, -97.5f, 1.0f) << "halfway";
    Run(160);
    EXPECT_NEAR(Position(h1, "_root.Doors").y - doors.y, -195.0f, 0.5f);
    EXPECT_EQ(Position(h1, "_root.Doors").x, doors.x);
    EXPECT_TRUE(location->GetTrackedSounds().empty()) << "stopped after 3 s";
    DrawWindowPng(std::string(LUME_LOCATION_H_OUTPUT_DIR) + "/h1-doors-open.png");
}

// --- The corridor and the trap --------------------------------------------------------------------

TEST_F(LocationHTest, TheCorridorOpensTheTrapOnceItsWinShowsTheWayAndTheReturnTurnsTheBar)
{
    const std::shared_ptr<RecordingLocationH> location = ArriveH();
    // The corridor can be clicked from the beginning, so it is the handler and not the binding
    // that has to hold the trap back until the doors are open.
    ASSERT_NO_FATAL_FAILURE(Click(location->H1(), "Corridor"));
    EXPECT_FALSE(location->mTrapGame) << "nothing before the doors open";
    for (const int pedestal : {1, 2, 4})
        ASSERT_NO_FATAL_FAILURE(PlaceStatue(*location, pedestal));
    EXPECT_FALSE(location->GetTrackedSounds().empty());
    ASSERT_NO_FATAL_FAILURE(Click(location->H1(), "Corridor"));
    // This pointer keeps the trap alive for the rest of the test. The win callback belongs to the
    // trap and makes the location drop its own pointer while the callback is still running.
    const std::shared_ptr<TrapMiniGame> trap = location->mTrapGame;
    ASSERT_TRUE(trap);
    EXPECT_EQ(trap->ProfileKey(), "HTrapMiniGame");
    EXPECT_EQ(BoundHandlerName(trap->mOnWon), "TLocationH::mCheesWin");
    EXPECT_EQ(BoundHandlerName(trap->mOnExit), "TLocationH::mHReturnFromMinigame");
    // The trap reports its end through mOnExit. With the on-removed callback set as well, as the
    // chest games have it, the return would run twice and turn the bar twice.
    EXPECT_FALSE(trap->GetOnRemoved()) << "the return runs once";
    EXPECT_TRUE(location->GetTrackedSounds().empty()) << "the gate sound stopped";
    // A second click shows the same trap again, so the player's progress in it is not lost by
    // leaving and coming back.
    ASSERT_NO_FATAL_FAILURE(Click(location->H1(), "Corridor"));
    EXPECT_EQ(location->mTrapGame, trap) << "made once";
    Run(60);
    EXPECT_EQ(mApp.mScreens.back(), trap);

    // The return from the trap.
    RecordingMenu* bar = BarOf(*location);
    ASSERT_TRUE(bar);
    bar->mModeCalls.clear();
    location->GetInventory()->mSetActive(true);
    // The return sets mode 2 at once and then turns to mode 0, the inventory. The inventory is
    // switched off for the turn, which is why it was switched on beforehand: the change would not
    // show otherwise.
    trap->mOnExit();
    EXPECT_FALSE(location->GetInventory()->IsActive());
    EXPECT_EQ(bar->mModeCalls, (std::vector<std::string>{"SetMode 2", "ChangeMode 0"}));
    bar->EndModeChange();
    EXPECT_TRUE(location->GetInventory()->IsActive());

    // The win, once.
    location->CloseMessages();
    // The win makes the arrow to H3 on the corridor object, enables it, turns the corridor's
    // pointer off and drops the game. From then on mbTrapWon sends a corridor click to H3.
    trap->mOnWon();
    EXPECT_TRUE(location->mbTrapWon);
    EXPECT_EQ(Message(*location), L"The board is solved!");
    EXPECT_FALSE(location->mCorridorPointer->IsEnabled());
    ASSERT_TRUE(location->mArrows[1]);
    EXPECT_EQ(location->mArrows[1]->GetName(), "ArrowH3");
    EXPECT_EQ(location->mArrows[1]->GetArrowObject(), location->mCorridor);
    EXPECT_TRUE(location->mArrows[1]->GetSlideCommand()) << "enabled";
    EXPECT_FALSE(location->mTrapGame) << "dropped";
    const std::shared_ptr<ChangeLocationPtr> arrow = location->mArrows[1];
    // A repeated win has to leave the existing arrow alone. A new one would put a second pointer
    // on the same corridor.
    location->mCheesWin();
    EXPECT_EQ(location->mArrows[1], arrow) << "a second win changes nothing";
    // Now the corridor leads to H3.
    ASSERT_NO_FATAL_FAILURE(Click(location->H1(), "Corridor"));
    EXPECT_EQ(location->GetCurrentSubGame(), &location->H3());
    EXPECT_FALSE(location->mTrapGame);
}

// --- H2: the chests, the statues and the stairs ------------------------------------------------

TEST_F(LocationHTest, ItemsOnTheH2ChestsAnswerAsTheTableSays)
{
    struct Case {
        int chest;
        const char* item;
        const char* type;
        bool open;
        int stairs;
        eUseResult answer;
        const wchar_t* message; // nullptr: no message
        bool wrongKeySound;
    };
    // The stairs matter only for the third chest and only for the key: with three stones it is out
    // of reach, with four the key is tried and found wrong. The machete gets the same answer at
    // either distance, and an open chest takes nothing more.
    const Case cases[] = {
        {1, "Machete", "Machete", false, 0, eUseWarning, L"The chests are locked.", false},
        {3, "Machete", "Machete", false, 4, eUseWarning, L"The chests are locked.", false},
        {1, "Key", "Key", false, 0, eUseWarning, nullptr, true},
        {2, "Key", "Key", false, 0, eUseWarning, nullptr, true},
        {3, "Key", "Key", false, 3, eUseWarning, L"That chest is too far away.", false},
        {3, "Key", "Key", false, 4, eUseWarning, nullptr, true},
        {2, "Stone1", "Stone", false, 0, eUseNotTaken, nullptr, false},
        {1, "Machete", "Machete", true, 0, eUseNotTaken, nullptr, false},
        {2, "Key", "Key", true, 0, eUseNotTaken, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " on chest " + std::to_string(c.chest) +
                     (c.open ? " (open)" : "") + ", stairs " + std::to_string(c.stairs));
        const std::shared_ptr<RecordingLocationH> location = ArriveH();
        std::shared_ptr<Item> item =
            MakeItem(*location, c.item, c.type, (std::string(c.item) + "Def").c_str());
        ASSERT_TRUE(item);
        // The item had to be made first, because its definition belongs to H1. The first entry
        // into H2 may bring a message and sounds, so both are cleared after the switch.
        location->SwitchSubScene(&location->H2());
        location->CloseMessages();
        location->mSounds.clear();
        location->mbChestOpen[std::size_t(c.chest - 1)] = c.open;
        location->miStairsBuilt = c.stairs;
        const std::shared_ptr<ActiveObject> chest = Object(location->H2(), "Chest" + std::to_string(c.chest));
        ASSERT_TRUE(chest && chest->mOnUse);
        EXPECT_EQ(chest->mOnUse(*chest, item), c.answer);
        EXPECT_EQ(Message(*location), c.message != nullptr ? std::wstring(c.message) : std::wstring());
        EXPECT_EQ(location->Played(TLocationH::kWrongKeySound), c.wrongKeySound ? 1 : 0);
        EXPECT_TRUE(item) << "the player keeps the item";
        DropLocation();
    }
}

TEST_F(LocationHTest, EachChestGameIsMadeOnceWithItsCallbacksAndChestThreeWaitsForTheStairs)
{
    const std::shared_ptr<RecordingLocationH> location = ArriveH();
    location->SwitchSubScene(&location->H2());
    // Chest 3 is clicked before any stone is laid and must give no game. Setting the counter to 4
    // afterwards stands for the finished stairs.
    ASSERT_NO_FATAL_FAILURE(Click(location->H2(), "Chest3"));
    EXPECT_FALSE(location->mChestGames[2]) << "out of reach before four stones";
    location->miStairsBuilt = 4;
    for (const int chest : {1, 2, 3})
        ASSERT_NO_FATAL_FAILURE(PlayChestAndLeave(*location, chest));
    EXPECT_TRUE(std::dynamic_pointer_cast<HiddenMatchingElements>(location->mChestGames[0]));
    const auto sliders = std::dynamic_pointer_cast<SlidersMinigame>(location->mChestGames[1]);
    ASSERT_TRUE(sliders);
    EXPECT_EQ(sliders->GetInstance(), "Second");
    const auto rotate = std::dynamic_pointer_cast<TRotateGame>(location->mChestGames[2]);
    ASSERT_TRUE(rotate);
    EXPECT_EQ(rotate->GetSceneFile(), "properties/SceneH_Rotate1.xml");
    EXPECT_EQ(BoundHandlerName(rotate->mOnStage), "TLocationH::mChestCallback3");
    // All three chest games return through the on-removed callback, unlike the trap. Whether a
    // game is won or simply left, taking its screen away is what brings the bar back.
    for (const auto& game : location->mChestGames)
        EXPECT_EQ(BoundHandlerName(game->GetOnRemoved()), "TLocationH::mHReturnFromMinigame");
    // A copy of the three pointers. Playing all chests again must give the same objects, so a game
    // left halfway keeps its progress.
    const auto games = location->mChestGames;
    for (const int chest : {1, 2, 3})
        ASSERT_NO_FATAL_FAILURE(PlayChestAndLeave(*location, chest));
    EXPECT_EQ(location->mChestGames, games) << "made once";
}

TEST_F(LocationHTest, GameResultsOpenTheChestsAsTheTableSays)
{
    struct Case {
        int chest;
        int value; // chest 3's stage value
        bool won;  // chests 1 and 3
        bool opens;
    };
    // Chest 2 has no flag for a loss: its game reports only when it is solved, so its row opens
    // although the won column says false. Chests 1 and 3 open on true only.
    const Case cases[] = {
        {1, 0, true, true}, {1, 0, false, false}, {2, 0, false, true},
        {3, 7, true, true}, {3, 5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("chest " + std::to_string(c.chest) + (c.won ? " won" : " lost"));
        const std::shared_ptr<RecordingLocationH> location = ArriveH();
        location->SwitchSubScene(&location->H2());
        location->miStairsBuilt = 4;
        const std::size_t i = std::size_t(c.chest - 1);
        // Plays the chest first so that its game exists, as it would when a result comes in, and
        // takes the screen away so that the location is on top.
        ASSERT_NO_FATAL_FAILURE(PlayChestAndLeave(*location, c.chest));
        const std::shared_ptr<TakeUseGamesBase> game = location->mChestGames[i];
        ASSERT_TRUE(game);
        // Turned on by hand in each case, as chest 3's pointer would still be off. Only then does
        // finding it off afterwards prove that the opening did it.
        location->mChestPointers[i]->mMinigamePointerEnable(true);
        if (c.chest == 1)
            location->mChestCallback1(c.won);
        else if (c.chest == 2)
            location->mChestCallback2();
        else
            location->mChestCallback3(c.value, c.won);
        EXPECT_EQ(location->mbChestOpen[i], c.opens);
        EXPECT_EQ(location->mChestPointers[i]->IsEnabled(), !c.opens);
        EXPECT_EQ(ImageVisible(location->H2(), "_root.Chest" + std::to_string(c.chest) + "Img"), c.opens);
        // The game stays in its slot in both outcomes, so a lost one can be tried again by
        // clicking the chest.
        EXPECT_EQ(location->mChestGames[i], game) << "a lost game is kept for the next try";
        // Chest 3 stores its stage value even when the game was lost: the lost row leaves 5 behind
        // and the chest shut. The other two results stay at -1.
        if (c.chest == 3)
            EXPECT_EQ(location->miChest3Result, c.value);
        else
            EXPECT_EQ(c.chest == 1 ? location->miChest1Result : location->miChest2Result, -1);
        DropLocation();
    }
}

TEST_F(LocationHTest, AnOpenedChestGivesItsStatueAfterTwoSecondsAndOpensOnlyOnce)
{
    const std::shared_ptr<RecordingLocationH> location = ArriveH();
    location->SwitchSubScene(&location->H2());
    location->CloseMessages();
    location->mSounds.clear();
    // The inventory is off when the chest opens, so the statue's arrival two seconds later has to
    // work with an inactive bar and leave it inactive.
    location->GetInventory()->mSetActive(false);
    const std::shared_ptr<ActiveObject> chest = location->mChests[1];
    ASSERT_TRUE(chest && chest->mOnClick);
    // The hint counts how often a chest may still be clicked. It is set to 3 to make the drop to 0
    // visible, and guarded because the hint can be missing.
    if (location->mChestHints[1])
        location->mChestHints[1]->SetCount(3);
    // The argument counts from 0, so 1 means the second chest; the picture checks below confirm it
    // by finding Chest2Img shown and Chest1Img hidden.
    location->OnChestOpened(1);
    EXPECT_FALSE(chest->mOnClick);
    EXPECT_EQ(chest->GetMessageText(), L"The chest is empty.");
    if (location->mChestHints[1])
        EXPECT_EQ(location->mChestHints[1]->GetCount(), 0);
    EXPECT_TRUE(ImageVisible(location->H2(), "_root.Chest2Img"));
    EXPECT_FALSE(ImageVisible(location->H2(), "_root.Chest1Img"));
    // The statue is due after 2.2 s. 210 steps stop just before it and 20 more pass it, which pins
    // the delay to between 2.1 and 2.3 s.
    Run(210);
    EXPECT_EQ(location->Played(TLocationH::kStatueSound), 0) << "not before 2.2 s";
    Run(20);
    EXPECT_EQ(location->Played(TLocationH::kStatueSound), 1);
    EXPECT_EQ(Message(*location), L"I got the statue.");
    const auto& incoming = location->GetInventory()->GetIncoming();
    ASSERT_EQ(incoming.size(), 1u);
    ASSERT_TRUE(incoming[0].mItem);
    EXPECT_EQ(incoming[0].mItem->GetName(), "Statute");
    EXPECT_EQ(incoming[0].mItem->msType, "Statute");
    EXPECT_FALSE(location->GetInventory()->IsActive()) << "the bar's flag as before";
    // A second report (e.g. after a load) changes nothing.
    chest->SetMessageText(L"x");
    location->OnChestOpened(1);
    Run(300);
    EXPECT_EQ(location->Played(TLocationH::kStatueSound), 1);
    EXPECT_EQ(chest->GetMessageText(), L"x");
}

TEST_F(LocationHTest, FourStonesBuildTheStairsAndOpenTheWayToChestThree)
{
    const std::shared_ptr<RecordingLocationH> location = ArriveH();
    const std::shared_ptr<ActiveObject> stairs = Object(location->H2(), "Stairs");
    ASSERT_TRUE(stairs && stairs->mOnUse);
    // The items are made while H1 is current. The stairs' handler is called without entering H2,
    // which works because it belongs to the object and not to the current sub-scene.
    std::shared_ptr<Item> machete = MakeItem(*location, "Machete", "Machete", "MacheteDef");
    EXPECT_EQ(stairs->mOnUse(*stairs, machete), eUseNotTaken);
    EXPECT_EQ(location->mChests[2]->GetMessageText(), L"That chest is too far away.");
    // Each stone is used up, shows one more step and plays the sound once. Pictures 1 to n must be
    // visible and the rest hidden, so after two stones Stairs1 and Stairs2 show and Stairs3 and
    // Stairs4 do not.
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        std::shared_ptr<Item> stone = MakeItem(*location, "Stone1", "Stone", "Stone1Def");
        ASSERT_TRUE(stone);
        EXPECT_EQ(stairs->mOnUse(*stairs, stone), eUseUsed);
        EXPECT_FALSE(stone) << "consumed";
        EXPECT_EQ(location->miStairsBuilt, n);
        EXPECT_EQ(location->Played(TLocationH::kStairsSound), n);
        for (int shown = 1; shown <= 4; ++shown)
            EXPECT_EQ(ImageVisible(location->H2(), "_root.Stairs" + std::to_string(shown)), shown <= n)
                << shown;
        // Only the fourth stone turns on the pointer of chest 3, the same condition under which a
        // click on that chest opens its game.
        EXPECT_EQ(location->mChestPointers[2]->IsEnabled(), n == 4);
    }
    EXPECT_EQ(Message(*location), L"The stairs are complete.");
    EXPECT_EQ(stairs->GetMessageText(), L"");
    EXPECT_EQ(location->mChests[2]->GetMessageText(), L"");
    // With the stairs complete the stone is refused and stays with the player. Counting it would
    // take miStairsBuilt past 4, the value the checks for chest 3 look for.
    std::shared_ptr<Item> fifth = MakeItem(*location, "Stone2", "Stone", "Stone2Def");
    EXPECT_EQ(stairs->mOnUse(*stairs, fifth), eUseNotTaken);
    EXPECT_TRUE(fifth);
    // The entrance leads back to H1.
    location->SwitchSubScene(&location->H2());
    ASSERT_NO_FATAL_FAILURE(Click(location->H2(), "Entrance"));
    EXPECT_EQ(location->GetCurrentSubGame(), &location->H1());
}

// --- H3: the paintings and the trace ----------------------------------------------------------

TEST_F(LocationHTest, ThePaintingsRevealTheObservationOnceAndTheTraceOnce)
{
    const std::shared_ptr<RecordingLocationH> location = ArriveH();
    location->SwitchSubScene(&location->H3());
    location->CloseMessages();
    // Either painting may be clicked first. The first click reveals the observation, the second
    // only takes the painting's own click handler away.
    ASSERT_NO_FATAL_FAILURE(Click(location->H3(), "Painting1"));
    EXPECT_TRUE(location->mbObservation2Found);
    EXPECT_EQ(Message(*location), L"The air is damp and still.");
    EXPECT_FALSE(Object(location->H3(), "Painting1")->mOnClick);
    location->CloseMessages();
    // A marker message: a second reveal would replace it, whereas checking for an empty message
    // could not tell a missing call from a closed box.
    location->ShowMessage(L"before", 0.0f);
    ASSERT_NO_FATAL_FAILURE(Click(location->H3(), "Painting2"));
    EXPECT_EQ(Message(*location), L"before") << "the second painting reveals nothing more";
    EXPECT_FALSE(Object(location->H3(), "Painting2")->mOnClick);

    const std::shared_ptr<ActiveObject> trace = location->mH3TraceObject;
    ASSERT_TRUE(trace && trace->mOnClick);
    location->CloseMessages();
    trace->mOnClick(*trace);
    EXPECT_TRUE(location->mbTraceFound);
    EXPECT_EQ(Message(*location), L"Fresh traces lead on.");
    EXPECT_FALSE(trace->mOnClick);
    location->CloseMessages();
    location->ShowMessage(L"before", 0.0f);
    // The reveal is called directly because the object's click handler is already gone. The flag
    // mbTraceFound has to stop it, since a gate click can ask for the same trace.
    location->RevealH3Trace(*trace, true);
    EXPECT_EQ(Message(*location), L"before") << "once";
}

// --- H3: the gems, the gate and the key holes -------------------------------------------------------

TEST_F(LocationHTest, TheSetUpLaysTheSixteenGemsDimmedInH3AndTheGateWaits)
{
    const std::shared_ptr<RecordingLocationH> location = ArriveH();
    const std::vector<std::shared_ptr<BaseObject>> inH3 = location->H3().mObjectsContainer->GetObjects();
    // The hint text is read through the application to make sure the H3 strings are loaded.
    // Without them every gem could carry the same missing text and the comparison below would
    // still pass.
    const std::wstring hint = mApp.GetString("H3_GEM_HINT");
    EXPECT_EQ(hint, L"A gem sits in the wall. It cannot be taken yet.") << "the H3 texts are read";
    for (int gem = 0; gem < TLocationH::kGemCount; ++gem) {
        SCOPED_TRACE(TLocationH::kGems[gem].name);
        const std::shared_ptr<Item>& item = location->mGems[std::size_t(gem)];
        // Before the search the sixteen gems lie in the scene but cannot be taken. They are drawn
        // at alpha 128 of 255, about half, and carry the hint text. The gate click undoes these
        // three things together.
        ASSERT_TRUE(item);
        EXPECT_EQ(item->GetName(), TLocationH::kGems[gem].name);
        EXPECT_EQ(item->msType, TLocationH::kGems[gem].type);
        EXPECT_FALSE(item->mbTakeable);
        EXPECT_EQ(item->GetMessageText(), hint);
        EXPECT_EQ(item->mColor, Color(255, 255, 255, 128));
        EXPECT_EQ(item->GetState(), Item::kStateInScene);
        EXPECT_NE(std::find(inH3.begin(), inH3.end(), item), inH3.end()) << "lies in H3";
        EXPECT_FALSE(location->TakeItem(item.get())) << "cannot be taken yet";
    }
    EXPECT_EQ(location->mGemList->GetTypes().size(), 4u);
    ASSERT_TRUE(location->mGate && location->mGate->GetButton());
    // The cursor value 13 holds only until the search has started; the gate click sets it to 0.
    EXPECT_EQ(location->mGate->GetButton()->mOverCursor, 13);
    // The holes exist from the set-up on but stay inactive until the gems are in the gate, so no
    // key can be placed too early by clicking on them.
    for (const std::shared_ptr<ActiveObject>& hole : location->mKeyHoles) {
        ASSERT_TRUE(hole);
        EXPECT_FALSE(hole->IsActive());
    }
    ASSERT_TRUE(location->mSmallKey);
    EXPECT_TRUE(location->mSmallKey->mbTakeable);
    EXPECT_EQ(location->meGateState, 0);
}

TEST_F(LocationHTest, TheFirstGateClickStartsTheSearchOnceAndTheLastGemEndsIt)
{
    fs::create_directories(LUME_LOCATION_H_OUTPUT_DIR);
    const std::shared_ptr<RecordingLocationH> location = ArriveH();
    RecordingMenu* bar = BarOf(*location);
    ASSERT_TRUE(bar);
    location->SwitchSubScene(&location->H3());
    // A copy of the array, because the location empties its own entries when the search starts.
    // The gems themselves live on in the scene and are reached through these pointers.
    const std::array<std::shared_ptr<Item>, TLocationH::kGemCount> gems = location->mGems;
    // Something is held on purpose: the bar is about to turn to the gem list, and an item in the
    // hand has to go back before that.
    location->Hold(MakeItem(*location, "Key", "Key", "KeyDef"));
    bar->mModeCalls.clear();

    ASSERT_NO_FATAL_FAILURE(Click(location->H3(), "GateAct"));
    EXPECT_TRUE(location->mbGemSearchStarted);
    EXPECT_FALSE(location->GetHeldItem()) << "the held item goes back";
    for (const std::shared_ptr<Item>& gem : gems) {
        EXPECT_TRUE(gem->mbTakeable);
        EXPECT_TRUE(gem->GetMessageText().empty());
        EXPECT_EQ(gem->mColor, Color(255, 255, 255, 255));
    }
    for (const std::shared_ptr<Item>& entry : location->mGems)
        EXPECT_FALSE(entry) << "the entries are emptied";
    // The small key also lies in H3. It is locked for the length of the search, so that only gems
    // can be picked while the list is in the bar, and is released at the end.
    EXPECT_FALSE(location->mSmallKey->mbTakeable) << "the lying small key waits";
    EXPECT_EQ(location->mGate->GetButton()->mOverCursor, 0);
    EXPECT_TRUE(location->mGemList->IsRunning());
    EXPECT_FALSE(location->mGemList->IsActive());
    EXPECT_FALSE(location->GetInventory()->IsActive());
    EXPECT_EQ(bar->mModeCalls, std::vector<std::string>{"ChangeMode 1"});
    bar->EndModeChange();
    EXPECT_TRUE(location->mGemList->IsActive()) << "the list comes on with the bar";
    Run(10);
    DrawWindowPng(std::string(LUME_LOCATION_H_OUTPUT_DIR) + "/h3-gem-search.png");
    // A key hole's click leads to the same start as the gate's. The search is running by now, so
    // the number of bar changes must stay at one.
    ASSERT_NO_FATAL_FAILURE(Click(location->H3(), "GateKeyAct2"));
    EXPECT_EQ(bar->mModeCalls.size(), 1u) << "a second click starts nothing";

    // Every gem taken goes to the list (each pulses, then flies there); the
    // last one's arrival completes it.
    bar->mModeCalls.clear();
    // The gems are taken without waiting in between, so many fly at once. After the fifteenth, 8 s
    // let all of them land; one of sixteen remains and the search must not be over yet. Only then
    // is the last one taken.
    for (std::size_t gem = 0; gem < gems.size(); ++gem) {
        ASSERT_TRUE(location->TakeItem(gems[gem].get())) << gem;
        EXPECT_FALSE(location->GetHeldItem()) << "collected, not held";
        if (gem + 2 == gems.size()) {
            Run(800);
            EXPECT_EQ(location->mGemList->GetRemaining(), 1);
            EXPECT_FALSE(location->mbGemSearchDone);
        }
    }
    // The search ends when the last gem arrives and not when it is taken. The loop waits for the
    // flag with a limit of 10 s, so a flight that never ends fails the test instead of hanging it.
    for (int step = 0; step < 1000 && !location->mbGemSearchDone; ++step)
        Run(1);
    ASSERT_TRUE(location->mbGemSearchDone);
    Run(100);
    EXPECT_EQ(Message(*location), L"All the gems are in place.");
    EXPECT_TRUE(location->mSmallKey->mbTakeable);
    EXPECT_EQ(bar->mModeCalls, std::vector<std::string>{"ChangeMode 0"});
    // Counts the assembled gems both in the places of the bar and among items still flying to it,
    // so the result does not depend on how far the flight has got. The inner name bar hides the
    // recording menu above on purpose of brevity.
    const auto gemsInBar = [&location] {
        const Inventory& bar = *location->GetInventory();
        int count = 0;
        for (int place = 0; place < Inventory::kPlaceCount; ++place)
            for (const std::shared_ptr<Item>& item : bar.GetGroup(place).mItems)
                count += item->GetName() == "Gems" ? 1 : 0;
        for (const Inventory::sFloating& flying : bar.GetIncoming())
            count += flying.mItem->GetName() == "Gems" ? 1 : 0;
        return count;
    };
    // The gems may enter only once the inventory is back in the bar. Before that they would fly to
    // a bar still showing the list.
    EXPECT_EQ(gemsInBar(), 0) << "not before the bar has turned";
    bar->EndModeChange();
    EXPECT_TRUE(location->GetInventory()->IsActive());
    EXPECT_EQ(gemsInBar(), 1) << "the found gems fly into the bar";
    EXPECT_EQ(location->GetCurrentSubGame(), &location->H3());
    location->mbGemSearchStarted = false;
    Run(100);
}

TEST_F(LocationHTest, ItemsOnTheGateAnswerAsTheStateTableSays)
{
    // The gate runs through three states: 0 closed, 1 waiting for keys once the gems are in, 2
    // unlocked. The only step that changes the state in this table is the gems at 0; a key at 1
    // fills one hole, and the state moves on only with the third.
    struct Case {
        const char* name;
        int state;
        const char* item; // made from "<item>Def", of type item
        eUseResult result;
        const wchar_t* message; // nullptr: the message before stays
        int stateAfter;
        const char* sound; // nullptr: none
    };
    const Case cases[] = {
        {"the gems go in while closed", 0, "Gems", eUseUsed, L"The gate needs keys.", 1, TLocationH::kJewelSound},
        {"a key while closed is useless", 0, "Key", eUseWarning, L"This key is no use here.", 0, nullptr},
        {"the small key while closed", 0, "SmallKey", eUseWarning, L"That won't help with the gate.", 0, nullptr},
        {"the machete while closed", 0, "Machete", eUseWarning, L"The gate won't open.", 0, nullptr},
        {"a stone is not taken", 0, "Stone1", eUseNotTaken, nullptr, 0, nullptr},
        {"a key while keys are wanted fills a hole", 1, "Key", eUseUsed, nullptr, 1, TLocationH::kKeySound},
        {"the gems a second time", 1, "Gems", eUseNotTaken, nullptr, 1, nullptr},
        {"the small key while keys are wanted", 1, "SmallKey", eUseWarning, L"That won't help with the gate.", 1, nullptr},
        {"the machete while keys are wanted", 1, "Machete", eUseWarning, L"The gate won't open.", 1, nullptr},
        {"a key once unlocked", 2, "Key", eUseWarning, nullptr, 2, nullptr},
        {"the machete once unlocked", 2, "Machete", eUseNotTaken, nullptr, 2, nullptr},
        {"the small key once unlocked", 2, "SmallKey", eUseWarning, L"That won't help with the gate.", 2, nullptr},
    };
    const std::shared_ptr<RecordingLocationH> location = ArriveH();
    // One location serves all rows. The state, the keys left, the placed flags, the message and
    // the sounds are therefore set by hand before each use.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.item;
        const bool stone = name == "Stone1";
        // Each item is made in the sub-scene that defines it.
        location->SwitchSubScene(name == "Gems" || name == "SmallKey" ? &location->H3() : &location->H1());
        // Two names do not follow the usual pattern: the gems are made from "AllGemsDef", and
        // "Stone1" has the type "Stone". For the other items name, type and definition share one
        // word.
        std::shared_ptr<Item> item = MakeItem(*location, c.item, stone ? "Stone" : c.item,
                                              name == "Gems" ? "AllGemsDef" : (name + "Def").c_str());
        ASSERT_TRUE(item);
        location->SwitchSubScene(&location->H3());
        location->meGateState = c.state;
        location->miKeysLeft = c.state == 1 ? 3 : (c.state == 2 ? 0 : 3);
        location->mbKeyPlaced = {};
        location->CloseMessages();
        // A known text is shown first, so that a row without a message can prove that the handler
        // left the box alone.
        location->ShowMessage(L"before", 0.0f);
        location->mSounds.clear();
        EXPECT_EQ(UseOnIn(location->H3(), "GateAct", item), c.result);
        EXPECT_EQ(Message(*location), c.message != nullptr ? c.message : L"before");
        EXPECT_EQ(location->meGateState, c.stateAfter);
        EXPECT_EQ(location->mSounds,
                  c.sound != nullptr ? std::vector<std::string>{c.sound} : std::vector<std::string>{});
        EXPECT_EQ(!item, c.result == eUseUsed) << "only a used item is consumed";
        // With no hole filled, a key used on the gate itself goes into the first one, so entry 0
        // is set and the count drops from 3 to 2.
        if (c.state == 1 && name == "Key") {
            EXPECT_TRUE(location->mbKeyPlaced[0]) << "the first free hole";
            EXPECT_EQ(location->miKeysLeft, 2);
        }
        if (c.state == 0 && name == "Gems")
            EXPECT_EQ(location->mGate->GetMessageText(), L"I need the keys first.");
    }
}

TEST_F(LocationHTest, TheGemsOpenTheHolesAndTheThirdKeyLiftsTheGate)
{
    fs::create_directories(LUME_LOCATION_H_OUTPUT_DIR);
    const std::shared_ptr<RecordingLocationH> location = ArriveH();
    TakeUseGamesBase::sSubGame& h3 = location->H3();
    location->SwitchSubScene(&h3);
    std::shared_ptr<Item> gems = MakeItem(*location, "Gems", "Gems", "AllGemsDef");
    ASSERT_TRUE(gems);
    // The sparkles are spawned in window coordinates, so the clip's world position is taken. The
    // gate's movement below is measured in its own parent's coordinates, hence Position.
    const LumeVector2 sparkles = h3.mScene->FindObject("_root.MasksParticles")->GetWorldPosition();
    const LumeVector2 gate = Position(h3, "_root.GateGems");
    ASSERT_EQ(UseOnIn(h3, "GateAct", gems), eUseUsed);
    EXPECT_FALSE(ImageVisible(h3, "_root.Gate")) << "the gate's face is hidden";
    EXPECT_EQ(location->miKeysLeft, 3);
    ASSERT_EQ(location->mParticles.size(), 3u);
    // One sparkle for each hole, as offsets from the MasksParticles clip. With that clip at (100,
    // 50) the first would appear at (115, 80).
    const LumeVector2 offsets[] = {{15.0f, 30.0f}, {60.0f, 30.0f}, {38.0f, 105.0f}};
    for (std::size_t n = 0; n < 3; ++n) {
        EXPECT_EQ(location->mParticles[n].first, "PARTICLE_JEWEL_SPARKLE");
        EXPECT_EQ(location->mParticles[n].second.x, sparkles.x + offsets[n].x);
        EXPECT_EQ(location->mParticles[n].second.y, sparkles.y + offsets[n].y);
    }
    for (const std::shared_ptr<ActiveObject>& hole : location->mKeyHoles)
        EXPECT_TRUE(hole->IsActive());
    // A second call must not spawn the effects again or set the number of keys back to three after
    // some have been placed.
    location->InsertGateGems();
    EXPECT_EQ(location->mParticles.size(), 3u) << "the gems go in once";

    // A machete on a hole is refused; a key on hole 2, then two on the gate
    // fill holes 1 and 3 in turn.
    location->SwitchSubScene(&location->H1());
    std::shared_ptr<Item> machete = MakeItem(*location, "Machete", "Machete", "MacheteDef");
    std::vector<std::shared_ptr<Item>> keys;
    for (int n = 0; n < 3; ++n)
        keys.push_back(MakeItem(*location, "Key", "Key", "KeyDef"));
    location->SwitchSubScene(&h3);
    EXPECT_EQ(UseOnIn(h3, "GateKeyAct1", machete), eUseNotTaken);
    location->mSounds.clear();
    struct Step {
        const char* target;
        int hole; // 1..3
        int keysLeft;
    };
    // A key on a hole fills that hole; a key on the gate fills the first free one. After hole 2
    // the gate therefore takes hole 1 and then, with 1 and 2 filled, hole 3. The keys left go 2,
    // 1, 0, and 0 unlocks the gate.
    const Step steps[] = {{"GateKeyAct2", 2, 2}, {"GateAct", 1, 1}, {"GateAct", 3, 0}};
    for (std::size_t n = 0; n < 3; ++n) {
        const Step& step = steps[n];
        SCOPED_TRACE(std::string(step.target) + " fills hole " + std::to_string(step.hole));
        const std::string hole = "_root.GateGems.Hole" + std::to_string(step.hole);
        EXPECT_FALSE(ImageVisible(h3, hole));
        EXPECT_EQ(UseOnIn(h3, step.target, keys[n]), eUseUsed);
        EXPECT_FALSE(keys[n]) << "consumed";
        EXPECT_TRUE(ImageVisible(h3, hole));
        EXPECT_TRUE(location->mbKeyPlaced[std::size_t(step.hole - 1)]);
        // A filled hole is switched off, so it cannot take a second key and bring the count down
        // twice.
        EXPECT_FALSE(location->mKeyHoles[std::size_t(step.hole - 1)]->IsActive());
        EXPECT_EQ(location->miKeysLeft, step.keysLeft);
        EXPECT_EQ(location->meGateState, step.keysLeft == 0 ? 2 : 1);
    }
    EXPECT_EQ(location->Played(TLocationH::kKeySound), 3);
    EXPECT_EQ(Message(*location), L"The gate is unlocked.");
    EXPECT_TRUE(location->mGate->GetMessageText().empty());
    EXPECT_EQ(location->Played(TLocationH::kGateSound), 1);
    EXPECT_EQ(location->GetTrackedSounds().size(), 1u) << "the gate sound, tracked";
    EXPECT_TRUE(location->mArrowI->GetSlideCommand()) << "the way to I shows";
    // The gate rises 175 px in 5 s at an even pace: 87.5 px after 2.5 s. The next wait ends at 5.1
    // s, when the movement is finished and the looping sound must be gone.
    Run(250);
    EXPECT_NEAR(Position(h3, "_root.GateGems").y - gate.y, -87.5f, 1.0f) << "halfway";
    Run(260);
    EXPECT_NEAR(Position(h3, "_root.GateGems").y - gate.y, -175.0f, 0.5f);
    EXPECT_EQ(Position(h3, "_root.GateGems").x, gate.x);
    EXPECT_TRUE(location->GetTrackedSounds().empty()) << "stopped after 5 s";
    DrawWindowPng(std::string(LUME_LOCATION_H_OUTPUT_DIR) + "/h3-gate-open.png");
}

// --- H3: the eyes in the dark -------------------------------------------------------------------------

TEST_F(LocationHTest, EyesOpenOnlyInH3AndStopForGoodWithoutTheirImages)
{
    // Once loaded the images stay in the resources: the case without them comes first.
    for (const bool images : {false, true}) {
        SCOPED_TRACE(images ? "with images" : "without images");
        if (images)
            LoadSolidImages("CaveEyes", {{TLocationH::kEyesImage, 20, 20, 0xFF808080u},
                                         {TLocationH::kEyesGlowImage, 20, 20, 0xFF808080u}});
        // A new capture for each pass, so that the message counted below comes from this arrival
        // and not from the one before.
        CapturedLog log;
        const std::shared_ptr<RecordingLocationH> location = ArriveH();
        const auto missingLines = [&log] {
            return std::count(log.Lines().begin(), log.Lines().end(),
                              "Nie mogę załadować obrazków dla pEyes");
        };
        EXPECT_EQ(missingLines(), 0) << "the set-up's run met H2 and only queued the next";
        ASSERT_EQ(PendingCalls(*location, "TLocationH::mMakeEyes").size(), 1u);
        // The queue is emptied so that exactly one waiting call afterwards can only be the one
        // queued by the direct run.
        location->GetCommandManager().Clear();
        location->mMakeEyes();
        const auto next = PendingCalls(*location, "TLocationH::mMakeEyes");
        ASSERT_EQ(next.size(), 1u) << "in H1 a run only queues the next";
        // The next run is drawn at random between 3 and 7 s. Only the range is checked here, as
        // the seed is not fixed at this point.
        EXPECT_GE(next[0]->GetDelay(), 3.0f);
        EXPECT_LE(next[0]->GetDelay(), 7.0f);

        location->SwitchSubScene(&location->H3());
        location->GetCommandManager().Clear();
        // The same seed is used twice: once to work out which of the three places the first draw
        // gives, once for the handler itself. This holds only while the handler's first draw is
        // the one that picks the place.
        RuntimeSrand(7);
        const int n = RuntimeRand() % 3 + 1;
        RuntimeSrand(7);
        location->mMakeEyes();
        const auto clip = std::dynamic_pointer_cast<Clip>(
            location->H3().mScene->FindObject("_root.Eyes" + std::to_string(n)));
        ASSERT_TRUE(clip);
        if (!images) {
            // Without the pictures the run logs one message and queues nothing more, so the log is
            // not filled with the same line every few seconds. The chosen clip stays empty.
            EXPECT_EQ(missingLines(), 1);
            EXPECT_TRUE(PendingCalls(*location, "TLocationH::mMakeEyes").empty()) << "stopped for good";
            EXPECT_FALSE(clip->FindChild(std::string("Img")));
            DropLocation();
            continue;
        }
        EXPECT_EQ(PendingCalls(*location, "TLocationH::mMakeEyes").size(), 1u);
        const std::shared_ptr<ClipBase> img = clip->FindChild(std::string("Img"));
        const std::shared_ptr<ClipBase> glow = clip->FindChild(std::string("Fader"));
        ASSERT_TRUE(img && glow);
        const auto eyes = std::dynamic_pointer_cast<TImageExRenderable>(img->GetContent());
        const auto fader = std::dynamic_pointer_cast<TFaderInf>(glow->GetContent());
        ASSERT_TRUE(eyes && fader);
        // Right after the run the eyes play forwards and the glow has not begun. It rises and
        // falls in a quarter of a second each.
        EXPECT_TRUE(eyes->mbPlaying);
        EXPECT_FALSE(eyes->mbReversed);
        EXPECT_FALSE(fader->IsRunning());
        EXPECT_EQ(fader->GetRiseTime(), 0.25f);
        EXPECT_EQ(fader->GetFallTime(), 0.25f);
        // 0.55 s is just past the start of the glow at 0.5 s. With the next 50 steps the time is
        // 1.05 s, just past the moment when the animation turns round.
        Run(55);
        EXPECT_TRUE(fader->IsRunning()) << "the glow rises at 0.5 s";
        EXPECT_FALSE(eyes->mbReversed);
        Run(50);
        EXPECT_TRUE(eyes->mbReversed) << "the eyes close backwards at 1 s";
        DropLocation();
    }
}

TEST_F(LocationHTest, EyesLandInAPlaceThatIsThereAndAnH3WithoutPlacesOnlyQueuesTheNext)
{
    LoadSolidImages("CaveEyes", {{TLocationH::kEyesImage, 20, 20, 0xFF808080u},
                                 {TLocationH::kEyesGlowImage, 20, 20, 0xFF808080u}});
    const std::shared_ptr<RecordingLocationH> location = ArriveH();
    location->SwitchSubScene(&location->H3());
    Scene& scene = *location->H3().mScene;
    const std::shared_ptr<ClipBase> root = scene.GetRoot();
    // Only place 2 is left of the three. A draw of 1 or 3 finds nothing and must be repeated,
    // which several seeds make likely to happen at least once.
    ASSERT_TRUE(root->RemoveChild("Eyes1") && root->RemoveChild("Eyes3"));
    const auto eyes2 = std::dynamic_pointer_cast<Clip>(scene.FindObject("_root.Eyes2"));
    ASSERT_TRUE(eyes2);
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        // The children of the pass before are removed, otherwise an old picture would satisfy the
        // check although this run put nothing there.
        eyes2->RemoveAllChildren();
        location->GetCommandManager().Clear();
        RuntimeSrand(seed);
        location->mMakeEyes();
        EXPECT_TRUE(eyes2->FindChild(std::string("Img"))) << "seed " << seed << ": the draw is repeated";
        EXPECT_EQ(PendingCalls(*location, "TLocationH::mMakeEyes").size(), 1u);
    }
    // With no place left a repeated draw could never succeed. The run has to notice that and give
    // up for this time, while still queueing the next.
    ASSERT_TRUE(root->RemoveChild("Eyes2"));
    location->GetCommandManager().Clear();
    location->mMakeEyes();
    EXPECT_EQ(PendingCalls(*location, "TLocationH::mMakeEyes").size(), 1u) << "no place: the next run only";
}

// --- The ending --------------------------------------------------------------------------------------

// Location H with the location I stand-in registered and the gate unlocked
// after the search.
class LocationHEndingTest : public LocationHTest {
protected:
    // The ending hands over to the location named TLocationI. Registering the small test location
    // under that name lets the change be followed in the screen log without loading the real one.
    LocationHEndingTest()
    {
        RegisterLocationClass("TLocationI", [this](LumeAppBase* app) {
            return Made(LocationBase::MakeArrival<TLocTest2>(app));
        });
    }

    // Jumps to the state before the ending without playing the search or placing keys. The flags
    // are set before the switch: with the search marked done, entering H3 leaves the bar alone.
    // Messages and sounds of the entry are cleared for the checks that follow.
    std::shared_ptr<RecordingLocationH> ArriveUnlocked()
    {
        const std::shared_ptr<RecordingLocationH> location = ArriveH();
        location->mbGemSearchStarted = true;
        location->mbGemSearchDone = true;
        location->meGateState = 2;
        location->miKeysLeft = 0;
        location->SwitchSubScene(&location->H3());
        location->CloseMessages();
        location->mSounds.clear();
        return location;
    }

    // Counts only entries from the given index on, so that screen changes made during the arrival
    // are not mistaken for the ending's.
    std::size_t ScreenLogged(const std::string& line, std::size_t from) const
    {
        return std::size_t(
            std::count(mApp.mScreenLog.begin() + std::ptrdiff_t(from), mApp.mScreenLog.end(), line));
    }
};

TEST_F(LocationHEndingTest, AGateClickOnceUnlockedLeavesAtOnceOrAfterTheTraceMessage)
{
    // With the trace already found the gate leaves at once. Otherwise the gate reveals the trace
    // first, and the departure waits until that message has been closed.
    for (const bool traceFound : {true, false}) {
        SCOPED_TRACE(traceFound ? "the trace found before" : "the trace still hidden");
        const std::shared_ptr<RecordingLocationH> location = ArriveUnlocked();
        location->mbTraceFound = traceFound;
        const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
        ASSERT_TRUE(profile);
        // Finding the trace by clicking it may bring points, but the gate's reveal must not. The
        // value is noted before the click to be compared after it.
        const int points = profile->miPoints;
        // A looping sound with five seconds to go is started, so that there is something to stop.
        // An empty list at the end would prove nothing otherwise.
        location->PlaySound(TLocationH::kGateSound, 0, 1.0, true, 5.0f, false);
        ASSERT_EQ(location->GetTrackedSounds().size(), 1u);
        location->mSounds.clear();

        ASSERT_NO_FATAL_FAILURE(Click(location->H3(), "GateAct"));
        if (!traceFound) {
            EXPECT_TRUE(location->mbTraceFound);
            EXPECT_EQ(Message(*location), L"Fresh traces lead on.");
            EXPECT_FALSE(location->mH3TraceObject->mOnClick);
            EXPECT_EQ(profile->miPoints, points) << "revealed by the gate: no points";
            Run(100);
            EXPECT_FALSE(location->IsDeparting()) << "the message still shows";
            // Clicked again while the message still shows: this must not start a second departure.
            // Closing the message is what lets the waiting one go.
            ASSERT_NO_FATAL_FAILURE(Click(location->H3(), "GateAct"));
            location->CloseMessages();
        }
        EXPECT_TRUE(location->IsDeparting());
        // One more click during the departure. The sound of leaving is heard once in all,
        // whichever way the departure began.
        ASSERT_NO_FATAL_FAILURE(Click(location->H3(), "GateAct"));
        EXPECT_EQ(location->Played(LocationBase::kNextLocationSound), 1) << "one departure";
        EXPECT_TRUE(location->GetTrackedSounds().empty()) << "the tracked sounds stopped";
        DropLocation();
    }
}

TEST_F(LocationHEndingTest, TheEndingShowsTheCutsceneWritesTheNoteAndHandsOverToI)
{
    const std::shared_ptr<RecordingLocationH> location = ArriveUnlocked();
    location->mbTraceFound = true;
    const std::size_t from = mApp.mScreenLog.size();
    CapturedLog log;
    // Called twice in a row. The second call has to be ignored, or there would be two fades, two
    // cutscenes and two notes.
    location->mFinalAction();
    location->mFinalAction();
    EXPECT_EQ(location->Played(LocationBase::kNextLocationSound), 1);
    EXPECT_FALSE(location->mCutscene) << "not before the fade";
    // Waits for the cutscene with a limit of 2 s, so the length of the fade is not fixed here; the
    // check before it only demands that the cutscene is not there at once.
    for (int step = 0; step < 200 && !location->mCutscene; ++step)
        Run(1);
    ASSERT_TRUE(location->mCutscene) << "the cutscene comes after the fade";
    EXPECT_EQ(mApp.mScreens.back(), location->mCutscene);
    EXPECT_NE(std::find(mApp.mScreens.begin(), mApp.mScreens.end(), location), mApp.mScreens.end())
        << "H stays beneath";
    std::size_t endNotes = 0;
    // The note must be written once, made of the two cutscene texts with a line break after each,
    // the last one included.
    for (const sNotebookNote& note : mHost.mNotebook.GetNotes())
        if (note.msName == TLocationH::kEndNote) {
            ++endNotes;
            EXPECT_EQ(note.mContent,
                      mApp.GetString("CUTSCENE6_TEXT1") + L"\n" + mApp.GetString("CUTSCENE6_TEXT2") + L"\n");
        }
    EXPECT_EQ(endNotes, 1u);
    EXPECT_EQ(ScreenLogged("change screen TLocTest2", from), 0u) << "I waits for the cutscene's end";

    // A weak pointer, so that the test does not itself keep the cutscene alive. If it is gone by
    // the time of the final check, the lock gives null, which no screen in the list equals.
    const std::weak_ptr<Cutscene> cutscene = location->mCutscene;
    for (int step = 0; step < 1000 && ScreenLogged("change screen TLocTest2", from) == 0; ++step)
        Run(1);
    EXPECT_EQ(ScreenLogged("change screen TLocTest2", from), 1u);
    // rfind with position 0 tests whether a line begins with this text, so further details at its
    // end do not matter. The level's end has to be reported once.
    EXPECT_EQ(std::count_if(log.Lines().begin(), log.Lines().end(),
                            [](const std::string& line) {
                                return line.rfind("LevelEvent : LevelEnd on 'TLocationH'", 0) == 0;
                            }),
              1);
    // One more second after the handover gives a second change the time to show up, and the old
    // screens the time to go.
    Run(100);
    for (const ScreenRef& screen : mApp.mScreens) {
        EXPECT_NE(screen.get(), static_cast<Widget*>(location.get())) << "H removed";
        EXPECT_NE(screen.get(), static_cast<Widget*>(cutscene.lock().get())) << "the cutscene removed";
    }
    EXPECT_EQ(ScreenLogged("change screen TLocTest2", from), 1u) << "handed over once";
    EXPECT_EQ(location->GetCurrentSubGame(), nullptr);
}

// --- The bat -------------------------------------------------------------------------------------

TEST_F(LocationHTest, TheBatFliesFirstAfterFiveSecondsThenTenToTwentyAfterEachFlight)
{
    const std::shared_ptr<RecordingLocationH> location = ArriveH();
    // 4.8 s is just before the first flight and 5.2 s just after its start, which pins the first
    // delay to five seconds.
    Run(480);
    EXPECT_FALSE(location->mBat);
    Run(40);
    ASSERT_TRUE(location->mBat) << "flying at 5 s";
    // The sprite is drawn in "_root.Bat".
    DrawWindowPng(std::string(LUME_LOCATION_H_OUTPUT_DIR) + "/h1-bat.png");
    EXPECT_EQ(location->H1().mScene->FindObject(TLocationH::kBatPath)->GetContent(), location->mBat);
    // Each later flight comes 10 to 20 s after the end of the one before.
    for (int gap = 0; gap < 4; ++gap) {
        SCOPED_TRACE(gap);
        int flight = 0;
        // Waits for the end of the flight under way. The limit of 1000 steps, or 10 s, turns a
        // flight that never ends into a failure.
        while (location->mBat && flight < 1000) {
            Run(1);
            ++flight;
        }
        ASSERT_FALSE(location->mBat) << "the flight ends";
        int next = 0;
        while (!location->mBat && next < 2500) {
            Run(1);
            ++next;
        }
        ASSERT_TRUE(location->mBat) << "another flight";
        // The pause is counted from the end of a flight. Ten to twenty seconds are 1000 to 2000
        // steps; five steps of tolerance cover the granularity at either end. The waiting loop's
        // limit of 2500 lies above the range so that a late flight is measured and not cut off.
        EXPECT_GE(next, 1000 - 5) << "10 s at least after the flight";
        EXPECT_LE(next, 2000 + 5) << "20 s at most";
    }
}

// --- The hint table ------------------------------------------------------------------------------

TEST_F(LocationHTest, TheFiftyHintsStandInTheTableOrderWithTheirConditions)
{
    // The plain location is enough, since only the table is read and the conditions are asked
    // directly. The position of each hint counts as well as its content.
    const std::shared_ptr<TLocationH> location = ArrivePlainH();
    // One line of the expected table. The meaning of item depends on the kind: the item's name for
    // a use, the number of the target sub-scene for a location hint, and empty for picks and
    // clicks.
    struct Row {
        int id; // -1: a location hint
        const char* kind;
        int sub;
        const char* object;
        const char* item; // a use's item; a location hint's target sub-scene ("" none)
        int count;
    };
    std::vector<Row> rows = {
        {10, "pick", 1, "Stone1", "", 1},
        {15, "pick", 1, "Stone2", "", 1},
        {20, "pick", 1, "Key", "", 1},
        {30, "use", 1, "ThinStal", "Machete", 1},
        {40, "click", 1, "ThinStal", "", 99999},
        {50, "pick", 2, "Stone3", "", 1},
        {60, "pick", 2, "Stone4", "", 1},
        {70, "use", 2, "Stairs", "Stone", 1},
        {80, "use", 2, "Stairs", "Stone", 1},
        {90, "use", 2, "Stairs", "Stone", 1},
        {100, "use", 2, "Stairs", "Stone", 1},
        {110, "pick", 2, "Key", "", 1},
        {120, "click", 2, "Chest1", "", 99999},
        {130, "click", 2, "Chest2", "", 99999},
        {140, "click", 2, "Chest3", "", 99999},
        {150, "use", 1, "Pedestal1", "Statute", 1},
        {160, "use", 1, "Pedestal2", "Statute", 1},
        {170, "use", 1, "Pedestal4", "Statute", 1},
        {180, "click", 1, "Corridor", "", 1},
        {210, "click", 3, "GateAct", "", 1},
    };
    const char* const gems[] = {"Ametyst1", "Ametyst2", "Ametyst3", "Ametyst4", "Emerald1", "Emerald2",
                                "Emerald3", "Emerald4", "Opal1",    "Opal2",    "Opal3",    "Opal4",
                                "Rubin1",   "Rubin2",   "Rubin3",   "Rubin4"};
    // The ids follow the names by index. Emerald1 and Emerald2 share 260, so the sixteen gems end
    // at 360 and not at 370, which belongs to the gems' use on the gate.
    const int gemIds[] = {220, 230, 240, 250, 260, 260, 270, 280, 290, 300, 310, 320, 330, 340, 350, 360};
    for (int gem = 0; gem < 16; ++gem)
        rows.push_back({gemIds[gem], "pick", 3, gems[gem], "", 1});
    // The order is the table's and not that of the ids: the small key and its chest, 190 and 200,
    // stand after the gems, and the three key holes, 410 to 430, before the keys on the gate.
    const std::vector<Row> last = {
        {190, "pick", 3, "SmallKey", "", 1},      {200, "use", 1, "Chest", "SmallKey", 1},
        {370, "use", 3, "GateAct", "Gems", 1},    {410, "use", 3, "GateKeyAct1", "Key", 1},
        {420, "use", 3, "GateKeyAct2", "Key", 1}, {430, "use", 3, "GateKeyAct3", "Key", 1},
        {380, "use", 3, "GateAct", "Key", 1},     {390, "use", 3, "GateAct", "Key", 1},
        {400, "use", 3, "GateAct", "Key", 1},     {440, "click", 3, "GateAct", "", 99},
        {-1, "location", 1, "ThickStal", "2", 0}, {-1, "location", 1, "Corridor", "3", 0},
        {-1, "location", 2, "Entrance", "", 0},   {-1, "location", 3, "Entrance", "", 0},
    };
    rows.insert(rows.end(), last.begin(), last.end());
    // Turns the sub-scene number of a row into its scene. Anything other than 1 or 2 means H3,
    // which suits the table as it contains no other numbers.
    const auto scene = [&](int sub) {
        return sub == 1 ? location->H1().mScene : sub == 2 ? location->H2().mScene : location->H3().mScene;
    };
    const auto& hints = location->GetHints();
    ASSERT_EQ(hints.size(), rows.size());
    ASSERT_EQ(rows.size(), 50u);
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const Row& row = rows[index];
        SCOPED_TRACE(testing::Message() << "entry " << index + 1 << ", id " << row.id);
        const auto& hint = hints[index];
        EXPECT_EQ(hint->GetScene(), scene(row.sub));
        const std::string kind = row.kind;
        // The two entrances have no target sub-scene, which is checked as null. The id and count
        // columns are not compared for location hints, so the loop moves on before it reaches
        // them.
        if (kind == "location") {
            const auto* way = dynamic_cast<const TakeUseGamesBase::cLocationHint*>(hint.get());
            ASSERT_NE(way, nullptr);
            EXPECT_EQ(way->GetPointerName(), row.object);
            EXPECT_EQ(way->GetTargetScene(),
                      std::string(row.item).empty() ? nullptr : scene(std::stoi(row.item)));
            continue;
        }
        EXPECT_EQ(hint->GetId(), row.id);
        EXPECT_EQ(hint->GetCount(), row.count);
        if (kind == "pick") {
            const auto* pick = dynamic_cast<const TakeUseGamesBase::cPickHint*>(hint.get());
            ASSERT_NE(pick, nullptr);
            EXPECT_EQ(pick->GetObjectName(), row.object);
        } else if (kind == "click") {
            const auto* click = dynamic_cast<const TakeUseGamesBase::cClickHint*>(hint.get());
            ASSERT_NE(click, nullptr);
            EXPECT_EQ(click->GetObjectName(), row.object);
        } else {
            const auto* use = dynamic_cast<const TakeUseGamesBase::cUseHint*>(hint.get());
            ASSERT_NE(use, nullptr);
            EXPECT_EQ(use->GetTargetName(), row.object);
            EXPECT_EQ(use->GetItemName(), row.item);
        }
    }
    // The location keeps pointers to some hints to change them later. They must be the very
    // objects from the list: index 4 has id 40, and indexes 12 and 14 have ids 120 and 140.
    EXPECT_EQ(location->mThinStalHint, hints[4]);
    EXPECT_EQ(location->mChestHints[0], hints[12]);
    EXPECT_EQ(location->mChestHints[2], hints[14]);

    // Which conditions hold for a set of done hints.
    struct Case {
        const char* name;
        std::vector<int> done;
        std::vector<int> open;
        std::vector<int> closed;
    };
    // A key can go in through its hole or through the gate, so the hints form the pairs 410 with
    // 380, 420 with 390, and 430 with 400. One done closes its partner. With 410 and 430 done, 420
    // and 390 stay open. Hint 440 needs 370 and one of each pair, so 370, 410, 390 and 430 open
    // it.
    const Case cases[] = {
        {"arrival", {}, {10, 30, 120, 130, 210, 410, 420, 430, 380, 390, 400}, {40, 140, 180, 220, 440}},
        {"machete used", {30}, {40}, {}},
        {"stairs built", {70, 80, 90, 100}, {140}, {}},
        {"three stairs", {70, 80, 90}, {}, {140}},
        {"statues", {150, 160, 170}, {180}, {}},
        {"two statues", {150, 170}, {}, {180}},
        {"gate clicked", {210}, {220, 260, 360}, {}},
        {"keys in holes 1 and 3", {410, 430}, {420, 390}, {380, 400, 440}},
        {"one key of each pair", {370, 410, 390, 430}, {440}, {380, 420, 400}},
        {"every key on the gate", {370, 380, 390, 400}, {440}, {410, 420, 430}},
        {"keys without the gems", {410, 420, 430}, {}, {440}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The done marks are cleared before each case, so a row lists everything its conditions
        // may depend on.
        for (const auto& hint : hints)
            hint->SetDone(false);
        for (const int id : c.done)
            HintWithId(*location, id)->SetDone(true);
        for (const int id : c.open)
            EXPECT_TRUE(HintWithId(*location, id)->IsConditionMet()) << id;
        for (const int id : c.closed)
            EXPECT_FALSE(HintWithId(*location, id)->IsConditionMet()) << id;
    }
}

// --- The saved state -----------------------------------------------------------------------------

TEST_F(LocationHTest, TheRecorderListsTheSixteenGroupsInOrder)
{
    // The fields are listed without an arrival, so no scene file or saved state plays a part.
    // Names, kinds and order are compared together.
    TLocationH location;
    std::vector<LocationFieldRecord> expected;
    // An array is recorded as one entry for each element under the same name: mGems gives sixteen
    // entries, and mbChestOpen three. Changing an array's size therefore changes this list.
    const auto add = [&](const char* name, const char* kind, int count) {
        for (int index = 0; index < count; ++index)
            expected.push_back({name, kind});
    };
    add("mbTrapWon", "flag", 1);
    add("miStalactitesLeft", "counter", 1);
    for (const char* flag : {"mbStalactitesDone", "mbH1ChestOpen", "mbGemSearchStarted", "mbGemSearchDone",
                             "mbObservation2Found", "mbTraceFound", "mbDoorsOpen"})
        add(flag, "flag", 1);
    for (const char* counter : {"miStatuesPlaced", "miChest1Result", "miChest2Result", "miChest3Result"})
        add(counter, "counter", 1);
    add("mbChestOpen", "flag", 3);
    for (const char* flag : {"mbNewH1", "mbNewH2", "mbNewH3"})
        add(flag, "flag", 1);
    for (const char* counter : {"meGateState", "miKeysLeft", "miStairsBuilt"})
        add(counter, "counter", 1);
    add("mGemList", "pointer", 1);
    add("mGems", "pointer", 16);
    add("miSpare", "counter", 4);
    add("mThinStalHint", "pointer", 1);
    add("mChestHints", "pointer", 3);
    add("mSmallKey", "pointer", 1);
    for (const char* arrow : {"mArrows", "mArrows", "mExtraArrow1", "mExtraArrow2", "mArrowI"})
        add(arrow, "pointer", 1);
    add("mChestPointers", "pointer", 3);
    add("mCorridorPointer", "pointer", 1);
    add("mGate", "pointer", 1);
    add("mKeyHoles", "pointer", 3);
    for (const char* object : {"mThickStal", "mCorridor"})
        add(object, "pointer", 1);
    add("mChests", "pointer", 3);
    for (const char* object : {"mH3TraceObject", "mThinStal", "mBat"})
        add(object, "pointer", 1);
    add("mbKeyPlaced", "flag", 3);
    EXPECT_EQ(location.RecordFields(), expected);
}

TEST_F(LocationHTest, AStateMidwayLoadsIntoAFreshLocationEqualAndSavesTheSameBytes)
{
    std::shared_ptr<TLocationH> first = ArrivePlainH();
    // Skips the cut. Stages 3 and 2 then bring the counter to 1, so the state is saved with the
    // melody unfinished and its done flag still off.
    first->miStalactitesLeft = 3;
    first->mStalProgressFun(3);
    first->mStalProgressFun(2);
    for (const int pedestal : {1, 2, 4}) {
        std::shared_ptr<Item> statue = first->CreateItemFromDef({"Statute", "Statute", "StatuteDef"});
        ASSERT_TRUE(statue);
        const std::shared_ptr<ActiveObject> object =
            Object(first->H1(), "Pedestal" + std::to_string(pedestal));
        ASSERT_EQ(object->mOnUse(*object, statue), eUseUsed);
    }
    ASSERT_NO_FATAL_FAILURE(Click(first->H1(), "Corridor"));
    // The copy keeps the trap alive while its own win callback runs and the location lets go of
    // it.
    std::shared_ptr<TrapMiniGame> trap = first->mTrapGame;
    ASSERT_TRUE(trap);
    trap->mOnWon();
    // Won before it was shown: it is never pushed. The arrow's slide ends
    // before the save (a running slide is no registered call).
    trap.reset();
    // 5.2 s is long enough for the arrow's slide to end and for the first bat, due at 5 s, to be
    // in the air when the state is taken.
    Run(520); // the bat flies
    ASSERT_TRUE(first->mBat);
    first->mbH1ChestOpen = true;
    // Values with different bit patterns, among them a negative one and the largest 32-bit signed
    // integer, so that a lost sign or a swapped entry shows. The key flags are uneven for the same
    // reason.
    first->miSpare = {1, -2, 3, 0x7FFFFFFF};
    first->mbKeyPlaced = {true, false, true};
    first->meGateState = 1;
    const StateBytes saved = StateOf(*first);
    first.reset();
    DropLocation();

    // Made through the registry by its saved type name and without arguments, the way a saved
    // screen comes back. No arrival takes place, so what is found below came from the bytes.
    const auto loaded =
        std::static_pointer_cast<TLocationH>(TakeUseGamesBase::CreateSavedScreen("TLocationH"));
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->LoadStateFromBytes(saved, "test"), TakeUseGamesBase::LoadResult::Loaded);
    EXPECT_EQ(loaded->miStalactitesLeft, 1);
    EXPECT_FALSE(loaded->mbStalactitesDone);
    EXPECT_TRUE(loaded->mbDoorsOpen && loaded->mbTrapWon && loaded->mbH1ChestOpen);
    EXPECT_EQ(loaded->miStatuesPlaced, 4);
    EXPECT_EQ(loaded->miSpare, (std::array<std::int32_t, 4>{1, -2, 3, 0x7FFFFFFF}));
    EXPECT_EQ(loaded->mbKeyPlaced, (std::array<bool, 3>{true, false, true}));
    EXPECT_EQ(loaded->meGateState, 1);
    EXPECT_TRUE(loaded->mBat) << "the bat in flight";
    ASSERT_TRUE(loaded->mArrows[1]);
    EXPECT_EQ(loaded->mArrows[1]->GetName(), "ArrowH3");
    // Loading has to join the pointers again: both arrows must belong to the loaded location, and
    // the second must point at the very corridor object that the location itself holds.
    EXPECT_EQ(loaded->mArrows[1]->GetOwner(), loaded) << "owner";
    EXPECT_TRUE(loaded->mArrows[1]->GetPlacedClip()) << "placed";
    EXPECT_EQ(loaded->mArrows[1]->GetArrowObject(), loaded->mCorridor) << "object";
    EXPECT_EQ(loaded->mArrows[0]->GetOwner(), loaded) << "owner 0";
    EXPECT_TRUE(loaded->mArrows[0]->GetPlacedClip()) << "placed 0";
    EXPECT_FALSE(loaded->mExtraArrow1 || loaded->mExtraArrow2);
    ASSERT_TRUE(loaded->mThinStal && loaded->mCorridor && loaded->mGemList);
    EXPECT_EQ(loaded->mGemList->GetName(), "HHO");
    // Saving the loaded location must reproduce the bytes. The loop finds the first place where
    // they differ, which helps to name the field at fault; when it reaches the size of the saved
    // state and both sizes agree, all bytes are equal.
    const StateBytes again = StateOf(*loaded);
    std::size_t differ = 0;
    while (differ < again.size() && differ < saved.size() && again[differ] == saved[differ])
        ++differ;
    EXPECT_EQ(again.size(), saved.size());
    EXPECT_EQ(differ, saved.size())
        << "a save of the loaded state gives the same bytes; first difference at " << differ << ": "
        << std::string(saved.begin() + std::ptrdiff_t(std::min(differ, saved.size())),
                       saved.begin() + std::ptrdiff_t(std::min(differ + 40, saved.size())));
}

TEST_F(LocationHTest, AStateSavedDuringTheSearchOrAfterTheSecondKeyGoesOnAfterTheNextArrival)
{
    // The gems have to be searched by name, because the location's own entries are empty once the
    // search has started. Only gems still lying in the scene are returned, so those collected or
    // in flight are left out.
    const auto gemsLying = [](TLocationH& location) {
        std::vector<std::shared_ptr<Item>> gems;
        for (const std::shared_ptr<BaseObject>& object : location.H3().mObjectsContainer->GetObjects())
            if (const auto item = std::dynamic_pointer_cast<Item>(object))
                for (const LocationBase::ItemRecord& record : TLocationH::kGems)
                    if (item->GetName() == record.name && item->GetState() == Item::kStateInScene)
                        gems.push_back(item);
        return gems;
    };
    fs::remove(ProfileStatePath());

    // During the search, five gems found.
    {
        // Each location lives in a block of its own, so that its pointers are gone before the next
        // arrival reads the file.
        std::shared_ptr<TLocationH> first = ArrivePlainH();
        first->SwitchSubScene(&first->H3());
        first->mGateClick(*first->mGate);
        BarOf(*first)->EndModeChange();
        std::vector<std::shared_ptr<Item>> gems = gemsLying(*first);
        ASSERT_EQ(gems.size(), 16u);
        for (std::size_t n = 0; n < 5; ++n)
            ASSERT_TRUE(first->TakeItem(gems[n].get()));
        // The five gems need time to reach the list. Saving after 8 s makes sure that they are
        // counted as found: 16 minus 5 leaves 11.
        Run(800);
        ASSERT_EQ(first->mGemList->GetRemaining(), 11);
        first->SaveLocation();
        // The items go before their location.
        gems.clear();
        first.reset();
        DropLocation();
    }
    {
        std::shared_ptr<TLocationH> second = ArrivePlainH();
        EXPECT_TRUE(second->mbGemSearchStarted);
        EXPECT_FALSE(second->mbGemSearchDone);
        ASSERT_TRUE(second->mGemList);
        EXPECT_TRUE(second->mGemList->IsRunning());
        EXPECT_EQ(second->mGemList->GetRemaining(), 11);
        // Entering H3 with a running search turns the bar to the gem list, and the turn is ended
        // by hand so that the gems can be collected.
        second->SwitchSubScene(&second->H3());
        if (RecordingMenu* bar = BarOf(*second))
            bar->EndModeChange();
        std::vector<std::shared_ptr<Item>> rest = gemsLying(*second);
        ASSERT_EQ(rest.size(), 11u);
        for (const std::shared_ptr<Item>& gem : rest) {
            EXPECT_TRUE(gem->mbTakeable);
            ASSERT_TRUE(second->TakeItem(gem.get()));
        }
        // The last gem's flight ends the search, as in an unbroken game. The limit is 15 s for
        // eleven gems taken at once.
        for (int step = 0; step < 1500 && !second->mbGemSearchDone; ++step)
            Run(1);
        EXPECT_TRUE(second->mbGemSearchDone) << "the loaded search completes";
        rest.clear();
        second.reset();
        DropLocation();
    }

    // After the second key.
    fs::remove(ProfileStatePath());
    {
        std::shared_ptr<TLocationH> first = ArrivePlainH();
        // The search is marked as finished by hand, so the switch to H3 leaves the bar alone and
        // the keys can be tried directly.
        first->mbGemSearchStarted = true;
        first->mbGemSearchDone = true;
        std::vector<std::shared_ptr<Item>> keys;
        // Two keys are made while H1 is current, before the switch to H3.
        for (int n = 0; n < 2; ++n)
            keys.push_back(first->CreateItemFromDef(TLocationH::kKey.Names()));
        first->SwitchSubScene(&first->H3());
        // The gate has to be waiting for keys, state 1, before a key counts. Holes 0 and 1 are
        // then filled, which leaves one key to go.
        first->InsertGateGems();
        for (int hole = 0; hole < 2; ++hole)
            ASSERT_EQ(first->TestGateKey(*first->mKeyHoles[std::size_t(hole)], keys[std::size_t(hole)], hole),
                      eUseUsed);
        Run(100);
        first->SaveLocation();
        keys.clear();
        first.reset();
        DropLocation();
    }
    std::shared_ptr<TLocationH> second = ArrivePlainH();
    // The load has to restore the counter, the flags, the inactive holes and the visible keys in
    // agreement with each other. If they differed, a used hole could take a key again or the last
    // key could miss its place.
    EXPECT_EQ(second->meGateState, 1);
    EXPECT_EQ(second->miKeysLeft, 1);
    EXPECT_EQ(second->mbKeyPlaced, (std::array<bool, 3>{true, true, false}));
    EXPECT_FALSE(second->mKeyHoles[0]->IsActive());
    EXPECT_FALSE(second->mKeyHoles[1]->IsActive());
    EXPECT_TRUE(second->mKeyHoles[2]->IsActive()) << "the free hole still takes a key";
    EXPECT_TRUE(ImageVisible(second->H3(), "_root.GateGems.Hole1"));
    EXPECT_TRUE(ImageVisible(second->H3(), "_root.GateGems.Hole2"));
    second->SwitchSubScene(&second->H1());
    std::shared_ptr<Item> key = second->CreateItemFromDef(TLocationH::kKey.Names());
    ASSERT_TRUE(key);
    second->SwitchSubScene(&second->H3());
    // The gate looks for the first free hole, now index 2. The third key unlocks it after the load
    // just as it would have before.
    ASSERT_EQ(UseOnIn(second->H3(), "GateAct", key), eUseUsed);
    EXPECT_EQ(second->meGateState, 2);
    EXPECT_TRUE(second->mbKeyPlaced[2]);
    key.reset();
    second.reset();
    DropLocation();
}

TEST_F(LocationHTest, ATruncatedOrFlippedStateIsRefusedKeptAsideAndTheNextSaveIsGood)
{
    std::shared_ptr<TLocationH> first = ArrivePlainH();
    const StateBytes plain = StateOf(*first);
    // The two states differ only in this flag, so the first differing byte is the flag's place.
    // The equal sizes checked below are what makes that conclusion valid.
    first->mbTrapWon = true;
    const StateBytes won = StateOf(*first);
    first.reset();
    DropLocation();
    ASSERT_EQ(plain.size(), won.size());
    const std::size_t flag = FirstDifference(plain, won);
    ASSERT_LT(flag, plain.size());
    StateBytes flipped = won;
    // 0xFE is neither 0 nor 1 and so no valid flag. The load must refuse the whole state and not
    // read it as true.
    flipped[flag] = 0xFE;
    // Three kinds of damage: one bad value inside a state of full length, a state that lacks only
    // its final byte, and one that stops halfway.
    const DamagedState cases[] = {
        {"a flag byte flipped", flipped},
        {"cut before the last byte", StateBytes(won.begin(), won.end() - 1)},
        {"cut at half", StateBytes(won.begin(), won.begin() + std::ptrdiff_t(won.size() / 2))},
    };
    // The location must come up fresh and not half loaded: four stalactites and the trap not won.
    // The refused bytes are kept beside the state with the ending .bad.
    ForEachDamagedState(cases, [&](const StateBytes& bytes) {
        std::shared_ptr<TLocationH> location = ArrivePlainH();
        EXPECT_FALSE(location->mbTrapWon) << "fresh state kept";
        EXPECT_EQ(location->miStalactitesLeft, 4);
        EXPECT_EQ(ReadFileBytes(ProfileStatePath() + ".bad"), bytes);
        location.reset();
        DropLocation();
        // The set-up's save after the refusal is good: the next arrival reads it.
        std::shared_ptr<TLocationH> next = ArrivePlainH();
        EXPECT_FALSE(next->mbTrapWon);
        next.reset();
        DropLocation();
        // The good save must not be set aside in its turn. Either there is no .bad file any more,
        // or it still holds the damaged bytes of this case.
        EXPECT_FALSE(fs::exists(ProfileStatePath() + ".bad") &&
                     ReadFileBytes(ProfileStatePath() + ".bad") != bytes)
            << "nothing else was set aside";
    });
}

// --- A scene lacking its clips ---------------------------------------------------------------------

TEST_F(LocationHTest, HandlersSkipClipsAndObjectsTheSceneLacks)
{
    const std::shared_ptr<RecordingLocationH> location = ArriveH();
    const std::shared_ptr<ClipBase> root = location->H1().mScene->GetRoot();
    // The clips named here belong to the shaking, the doors, the pedestals, the chest and the bat.
    // The thick stalactite's pointer is cleared as well, so the last melody stage finds no object
    // to change.
    for (const char* name :
         {"Fragment2", "Stal2", "Stalback", "Doors", "HighlightPos", "ChestOpened", "Pedestal1Img", "Bat"})
        EXPECT_TRUE(root->RemoveChild(name)) << name;
    location->mThickStal.reset();
    std::shared_ptr<Item> machete = MakeItem(*location, "Machete", "Machete", "MacheteDef");
    ASSERT_EQ(UseOn(*location, "ThinStal", machete), eUseUsed);
    int counters = 0;
    for (const auto& [name, delay] : location->mDelayed)
        counters += name == TLocationH::kCounterSound ? 1 : 0;
    // Three of the four fragments are left, and each has one counter sound.
    EXPECT_EQ(counters, 3) << "the missing fragment is skipped";
    Run(150);
    for (const int n : {3, 2, 1})
        location->mStalProgressFun(n);
    // The progress of the story does not depend on the pictures: the counter, the chest and the
    // doors' flag reach the same values as in a complete scene.
    EXPECT_EQ(location->miStalactitesLeft, 0);
    location->mSmallKey = MakeItem(*location, "SmallKey", "SmallKey", "SmallKeyDef");
    std::shared_ptr<Item> key = location->mSmallKey;
    EXPECT_EQ(UseOn(*location, "Chest", key), eUseUsed);
    for (const int pedestal : {1, 2, 4})
        ASSERT_NO_FATAL_FAILURE(PlaceStatue(*location, pedestal));
    EXPECT_TRUE(location->mbDoorsOpen);
    EXPECT_TRUE(location->GetTrackedSounds().empty()) << "no doors, no gate sound";
    // Six seconds pass the time of the first bat, which has no clip to fly in here.
    Run(600);
    DrawWindowPng(std::string(LUME_LOCATION_H_OUTPUT_DIR) + "/h1-lacking.png");
}

TEST_F(LocationHTest, ADefinitionMissingFromAScenesCopyLeavesTheSetUpAndTheGateStanding)
{
    struct Case {
        const char* file;
        const char* definition;
    };
    // One definition is missing in each case. Whatever would have been made from it is absent,
    // while the set-up must still finish once and list all fifty hints.
    const Case cases[] = {
        {"properties/SceneH1.xml", "CorridorDef"}, {"properties/SceneH2.xml", "ChestDef3"},
        {"properties/SceneH3.xml", "GateDef"},     {"properties/SceneH3.xml", "GateKeyDef"},
        {"properties/SceneH3.xml", "Ametyst2Def"}, {"properties/SceneH3.xml", "AllGemsDef"},
        {"properties/SceneH3.xml", "SmallKeyDef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " without " + c.definition);
        // The whole file is kept in memory to be written back at the end of the case. It is closed
        // before the same path is opened for writing.
        std::ifstream in(c.file);
        const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        std::string text = original;
        // The definition is a single element that closes itself. The erased part runs from its
        // opening bracket up to and including the next "/>": with the start at 100 and the "/>" at
        // 160, 62 characters go.
        const std::size_t at = text.find("<struct name=\"" + std::string(c.definition) + "\"");
        ASSERT_NE(at, std::string::npos);
        text.erase(at, text.find("/>", at) + 2 - at);
        // The temporary stream is destroyed at the end of the statement, which writes and closes
        // the file before the arrival reads it. From here to the end of the case only non-fatal
        // checks are used, so the original is put back even when one fails.
        std::ofstream(c.file, std::ios::trunc) << text;

        const std::shared_ptr<RecordingLocationH> location = ArriveH();
        EXPECT_EQ(location->GetSetUpCount(), 1);
        EXPECT_EQ(location->GetCurrentSubGame(), &location->H1());
        EXPECT_EQ(location->GetHints().size(), 50u);
        // The gem search, its end and the gate run on with whatever was made.
        location->mbNewH3 = false;
        location->SwitchSubScene(&location->H3());
        // In the case without GateDef there is no gate to click. The search is expected to be
        // running all the same, so the check after it is not tied to the click.
        if (location->mGate)
            location->mGateClick(*location->mGate);
        EXPECT_TRUE(location->mbGemSearchStarted);
        BarOf(*location)->EndModeChange();
        // The end of the search is called directly instead of collecting the gems, one of which
        // may be missing.
        location->mOnHiddenCompleted();
        BarOf(*location)->EndModeChange();
        EXPECT_EQ(location->GetCurrentSubGame(), &location->H3());
        location->InsertGateGems();
        EXPECT_EQ(location->meGateState, 1);
        // The keys come from H1's definitions, so they are made there before the return to H3.
        location->SwitchSubScene(&location->H1());
        std::vector<std::shared_ptr<Item>> keys;
        for (int n = 0; n < 3; ++n)
            keys.push_back(MakeItem(*location, "Key", "Key", "KeyDef"));
        location->SwitchSubScene(&location->H3());
        // Holes that could not be made are passed over. The gate is still expected to reach state
        // 2, so a missing definition must not leave the player in front of a gate that cannot be
        // opened.
        for (int n = 0; n < 3; ++n)
            if (keys[std::size_t(n)] && location->mKeyHoles[std::size_t(n)])
                location->TestGateKey(*location->mKeyHoles[std::size_t(n)], keys[std::size_t(n)], n);
        EXPECT_EQ(location->meGateState, 2);
        Run(100);
        DropLocation();
        // The next case reads the same files, some of them more than once, and must find them
        // complete.
        std::ofstream(c.file, std::ios::trunc) << original;
    }
}

// --- H1 played through ------------------------------------------------------------------------------

TEST_F(LocationHTest, H1IsPlayedThroughToH3)
{
    fs::create_directories(LUME_LOCATION_H_OUTPUT_DIR);
    const std::shared_ptr<RecordingLocationH> location = ArriveH();
    std::shared_ptr<Item> machete = MakeItem(*location, "Machete", "Machete", "MacheteDef");
    // Fixes the fragments' starts and speeds, so that the picture taken half a second after the
    // cut is the same on each run.
    RuntimeSrand(1);
    ASSERT_EQ(UseOn(*location, "ThinStal", machete), eUseUsed);
    Run(50);
    DrawWindowPng(std::string(LUME_LOCATION_H_OUTPUT_DIR) + "/h1-shaking.png");
    // Together with the 50 steps before, 3.7 s have passed: three until the melody is made, and
    // the rest for the fade that brings it on top.
    Run(320);
    const std::shared_ptr<TH1OrderGame> melody = location->mOrderGame;
    ASSERT_TRUE(melody);
    ASSERT_EQ(mApp.mScreens.back(), melody);
    // The stages are reported through the game's own callback, in the falling order that the
    // location counts with.
    for (const int stage : {3, 2, 1})
        melody->mOnStageDone(stage);
    EXPECT_EQ(location->miStalactitesLeft, 0);
    ASSERT_NO_FATAL_FAILURE(Click(location->H1(), "ThickStal"));
    EXPECT_EQ(location->GetCurrentSubGame(), &location->H2());
    // The way back is taken with the switch itself, as the entrance's click is covered elsewhere.
    // The statues need H1 to be current, because their definition is there.
    location->SwitchSubScene(&location->H1());
    for (const int pedestal : {1, 2, 4})
        ASSERT_NO_FATAL_FAILURE(PlaceStatue(*location, pedestal));
    EXPECT_TRUE(location->mbDoorsOpen);
    ASSERT_NO_FATAL_FAILURE(Click(location->H1(), "Corridor"));
    const std::shared_ptr<TrapMiniGame> trap = location->mTrapGame;
    ASSERT_TRUE(trap);
    trap->mOnWon();
    EXPECT_TRUE(location->mbTrapWon);
    // The second click on the corridor leads on, since the trap is won. The notebook then lists
    // the three names in the order of the visits.
    ASSERT_NO_FATAL_FAILURE(Click(location->H1(), "Corridor"));
    EXPECT_EQ(location->GetCurrentSubGame(), &location->H3());
    EXPECT_EQ(mHost.mNotebook.GetDiscoveredLocations(), (std::vector<std::string>{"H1", "H2", "H3"}));
}
// A save taken while one of the caves' timed steps waits holds that step: the
// caves read from them come to what the step brings, as the ones played on do.
TEST_F(LocationHEndingTest, AStepPendingAtASaveRunsAfterTheLoad)
{
    // Without the pictures the eyes would stop for good after one run, and the two cases about
    // them would have no step waiting at the save.
    LoadSolidImages("CaveEyes", {{TLocationH::kEyesImage, 20, 20, 0xFF808080u},
                                 {TLocationH::kEyesGlowImage, 20, 20, 0xFF808080u}});
    // A fatal assertion leaves only the lambda. The function returns nothing, which is what allows
    // the assertion inside it.
    const auto cut = [](TLocationH& l) {
        std::shared_ptr<Item> machete = MakeItem(l, "Machete", "Machete", "MacheteDef");
        ASSERT_EQ(UseOn(l, "ThinStal", machete), eUseUsed);
    };
    // The eyes open only in H3, so the switch belongs to the start of the step.
    const auto eyes = [](TLocationH& l) {
        l.SwitchSubScene(&l.H3());
        l.mMakeEyes();
    };
    // The eyes' glow and picture of the place they opened at.
    const auto eyesWhere = [](TLocationH& l, const std::function<bool(TFaderInf&, TImageExRenderable&)>& test) {
        for (int n = 1; n <= 3; ++n) {
            const auto clip =
                std::dynamic_pointer_cast<Clip>(l.H3().mScene->FindObject("_root.Eyes" + std::to_string(n)));
            const std::shared_ptr<ClipBase> img = clip ? clip->FindChild(std::string("Img")) : nullptr;
            const std::shared_ptr<ClipBase> glow = clip ? clip->FindChild(std::string("Fader")) : nullptr;
            const auto image = img ? std::dynamic_pointer_cast<TImageExRenderable>(img->GetContent()) : nullptr;
            const auto fader = glow ? std::dynamic_pointer_cast<TFaderInf>(glow->GetContent()) : nullptr;
            if (image && fader && test(*fader, *image))
                return true;
        }
        return false;
    };
    // The statue may still be flying or already lie in its place when it is looked for, so both
    // lists are searched.
    const auto statueInBar = [](TLocationH& l) {
        for (const Inventory::sFloating& flying : l.GetInventory()->GetIncoming())
            if (flying.mItem && flying.mItem->GetName() == "Statute")
                return true;
        for (int place = 0; place < Inventory::kPlaceCount; ++place)
            for (const std::shared_ptr<Item>& item : l.GetInventory()->GetGroup(place).mItems)
                if (item && item->GetName() == "Statute")
                    return true;
        return false;
    };
    // Each case has a name, the action that leaves a timed step waiting, and the question whether
    // the step has had its effect. The cut appears twice because it leaves two steps behind: the
    // end of the shaking and the opening of the melody.
    const PendingStep<TLocationH> cases[] = {
        {"the melody game after the machete's cut", cut, [](TLocationH& l) { return l.mOrderGame != nullptr; }},
        {"the stalactites still after the shaking", cut,
         [](TLocationH& l) { return !l.H1().mScene->FindObject("_root.Stalback")->GetModifier(); }},
        {"the statue from an opened chest",
         [](TLocationH& l) {
             l.SwitchSubScene(&l.H2());
             // The index 1 is the second chest; its statue is due 2.2 s later, which leaves room
             // for a save in between.
             l.OnChestOpened(1);
         },
         statueInBar},
        {"the eyes' glow rising", eyes,
         [eyesWhere](TLocationH& l) {
             return eyesWhere(l, [](TFaderInf& fader, TImageExRenderable&) { return fader.IsRunning(); });
         }},
        {"the eyes closing", eyes,
         [eyesWhere](TLocationH& l) {
             return eyesWhere(l, [](TFaderInf&, TImageExRenderable& image) { return image.mbReversed; });
         }},
        {"the ending's cutscene after the fade", [](TLocationH& l) { l.mFinalAction(); },
         [](TLocationH& l) { return l.mCutscene != nullptr; }},
    };
    // The plain location is used for these arrivals, because a state saved by the recording class
    // is not read back by an arrival. The fixture for the ending is needed for the last case,
    // which leads towards the next location.
    ExpectStepsPendingAtASaveRunAfterTheLoad<TLocationH>(cases, [this] { return ArrivePlainH(); });
}

} // namespace
} // namespace Lume::Testing
