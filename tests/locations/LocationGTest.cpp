// The dungeon and the cenote (TLocationG) on the sample data's own files: how
// it is built, its registered handlers, the two sub-scenes its set-up builds,
// the hint table, the switch between the sub-scenes with the cenote's search,
// the bat, the removal, the saved state, and the puzzles of both sub-scenes up
// to the hand-over to location H.

#include "locations/TLocationG.h"
#include "locations/support/LocationTestSupport.h"

#include "common/Log.h"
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
#include "graphics/MemoryImage.h"
#include "minigames/RiddleGame.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemContainer.h"
#include "objects/ItemSlot.h"
#include "objects/NotebookInfo.h"
#include "objects/ObjectsContainer.h"
#include "registry/SavedState.h"
#include "support/CapturedLog.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/ParticleSystem.h"
#include "scene/TransModifiers.h"
#include "scene/TransformTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Location G recording the sounds it plays and stops and counting its bat
// calls (flying them unless told not to). It saves as the location it is; the
// tests that reload a whole state use TLocationG itself.
class LocationGRecording : public TLocationG {
public:
    using TLocationG::TLocationG;

    // The event string is what the tests compare exactly: a plain sound becomes "play NAME" and a
    // looped one "play NAME looped", so changing the wording breaks the counts taken with Count.
    // The arguments go on to the base class unchanged, so recording does not alter how the
    // location behaves.
    bool PlaySound(const std::string& name, int pan, double volume, bool loop, float stopAfter,
                   bool fadeOnStop) override
    {
        mEvents.push_back("play " + name + (loop ? " looped" : ""));
        // stopAfter is kept for loops alone, and a later loop of the same name overwrites the
        // earlier value. Reading a name that was not looped through operator[] adds it with 0, so
        // an expectation such as 4.0f still fails for a sound that did not start.
        if (loop)
            mLoopStops[name] = stopAfter;
        return TLocationG::PlaySound(name, pan, volume, loop, stopAfter, fadeOnStop);
    }
    // The request is noted in a map of its own and adds nothing to mEvents at this point, so a
    // test of a delayed sound has to look here. One delay is kept for each name, the latest.
    void PlaySoundDelayed(float delay, const std::string& name, int pan, double volume, bool loop,
                          float stopAfter, bool fadeOnStop) override
    {
        mDelayedSounds[name] = delay;
        TLocationG::PlaySoundDelayed(delay, name, pan, volume, loop, stopAfter, fadeOnStop);
    }
    // The stop is noted before the base class acts on it. The event leaves out the fade, so a
    // faded stop and a hard one look the same to the tests.
    void StopSound(const std::string& name, bool fade) override
    {
        mEvents.push_back("stop " + name);
        // Logged too, so that its order against the removal's own line shows.
        Lume::LogFormat("stop %s", name.c_str());
        TLocationG::StopSound(name, fade);
    }
    // The counter goes up before the flag is looked at, so calls are counted in both modes. With
    // mCountBats set the base method does not run: no flight is built and it queues no follow-up
    // call, which lets a test count a single call on its own.
    void mMakeAnimBat() override
    {
        ++mBatCalls;
        if (!mCountBats)
            TLocationG::mMakeAnimBat();
    }

    // Plays and stops in the order they were asked for. Some tests clear it after the arrival, so
    // that their counts begin with the step they examine.
    std::vector<std::string> mEvents;
    std::map<std::string, float> mLoopStops;
    std::map<std::string, float> mDelayedSounds;
    // Left out of serialize, so an object read from an archive starts with false and must be told
    // again to count, or its first bat call runs the real flight.
    bool mCountBats = false;
    int mBatCalls = 0;

private:
    // Saved as the location it is: its record holds only the location's.
    friend class boost::serialization::access;
    // The base object is written as the one entry and the recorded events, maps and bat count are
    // left out. A loaded object therefore starts with empty records and a count of 0.
    template <class Archive> void serialize(Archive& archive, const unsigned int)
    {
        archive& boost::serialization::make_nvp("TLocationG",
                                                boost::serialization::base_object<TLocationG>(*this));
    }
};

LUME_LOCATION_KEY(LocationGRecording)
LUME_SAVED_SCREEN(LocationGRecording)

namespace Lume::Testing {
namespace {

using RecordingLocationG = LocationGRecording;

namespace fs = std::filesystem;
using ConstUse = eUseResult (TLocationG::*)(ActiveObject&, const std::shared_ptr<Item>&);
using PlainUse = eUseResult (TLocationG::*)(ActiveObject&, std::shared_ptr<Item>&);

// Every image id the two scene files name (paths and item pictures).
std::vector<std::string> LocationGSceneImages()
{
    // These three are put in by hand, so they are loaded whether or not the scene files name them.
    // Being a set, it takes a repeat from the files without storing the id twice.
    std::set<std::string> ids = {"IMAGE_NETOPEREK", "IMAGE_BLACK_PIXEL", "CRIT_MOM_ROPE"};
    // The captured value must consist of capitals, digits and underscores right up to the closing
    // quote: Path="IMAGE_A1" yields IMAGE_A1, while a value with a small letter or a slash yields
    // nothing. Nothing is required before the attribute's name, so a longer attribute ending in
    // Path matches too.
    const std::regex attribute("(?:Path|Lay|Icon|Tex)=\"([A-Z0-9_]+)\"");
    for (const char* file : {"SceneG1.xml", "SceneG2.xml"}) {
        // A scene file that cannot be opened gives an empty text and adds no ids; the function
        // itself reports nothing. Its images are then simply not among those the fixture loads.
        std::ifstream in(fs::path(LUME_SAMPLE_PROPERTIES_DIR) / file);
        std::stringstream text;
        text << in.rdbuf();
        // The text needs a named string, because the regex iterator keeps iterators into it while
        // it walks. Searching the temporary that str() returns would leave them dangling.
        const std::string body = text.str();
        for (std::sregex_iterator it(body.begin(), body.end(), attribute), end; it != end; ++it)
            ids.insert((*it)[1]);
    }
    return {ids.begin(), ids.end()};
}

// The names of the items in the bar's places and flying into it.
std::vector<std::string> LocationGBarItems(const Inventory& inventory)
{
    // Names are kept with their repeats, so a test can tell one crank from two by counting.
    std::vector<std::string> names;
    for (int place = 0; place < Inventory::kPlaceCount; ++place)
        for (const std::shared_ptr<Item>& item : inventory.GetGroup(place).mItems)
            names.push_back(item->GetName());
    // An item given to the player is first in flight and belongs to no place yet. Counting these
    // as well lets a test look right after the item was given, without waiting for it to land.
    for (const Inventory::sFloating& flying : inventory.GetIncoming())
        names.push_back(flying.mItem->GetName());
    return names;
}

// The base classes are built in the order listed, so the static makers are in place before
// LocationTest is constructed, and they are taken down after it.
class LocationGTest : public StaticLocationMakers, public LocationTest {
protected:
    LocationGTest()
    {
        UseProfile();
        // The image records are filled with c_str() pointers into mImageIds. That member lives as
        // long as the fixture, so the pointers hold for the whole of the loading call; ids from a
        // temporary vector would not.
        std::vector<SolidImage> images;
        for (const std::string& id : mImageIds)
            images.push_back({id.c_str(), 20, 20, 0xFF808080u});
        LoadSolidImages("DungeonTest", images);
        // The hint font is a static setting shared by every test in the process. The old one is
        // remembered before it is replaced, and the destructor puts it back, so the next test does
        // not inherit this fixture's font.
        mHintFont = Hint::GetHintFont();
        Hint::SetHintFont(mApp.mpResourceManager->GetFont(kTestFont));
    }
    ~LocationGTest() override { Hint::SetHintFont(mHintFont); }

    // Arrived, with the bar's turn of the set-up's switch to the dungeon ended
    // and the dungeon's start hint closed.
    std::shared_ptr<RecordingLocationG> ArriveG()
    {
        // The cast is unchecked, so it relies on Arrive handing back an object of the same class
        // as the one passed in.
        auto location =
            std::static_pointer_cast<RecordingLocationG>(Arrive(std::make_shared<RecordingLocationG>(&mApp)));
        BarOfG(*location).EndModeChange();
        // The dungeon's start hint closed by the player, a moment later.
        Run(1);
        // The box needs a step to appear, hence the run before. Left open, it would still be up
        // when the test starts clicking; the check lets an arrival without a box pass as well.
        if (location->IsTutorialBoxVisible())
            location->CloseTutorialBox();
        return location;
    }

    // A plain location G arrived the same way, for the tests that reload its state.
    std::shared_ptr<TLocationG> ArrivePlain()
    {
        auto location = std::static_pointer_cast<TLocationG>(Arrive(std::make_shared<TLocationG>(&mApp)));
        BarOfG(*location).EndModeChange();
        Run(1);
        // This helper also serves reloads, where the saved state may already be past the start
        // hint, so a missing box is no failure here.
        if (location->IsTutorialBoxVisible())
            location->CloseTutorialBox();
        return location;
    }

    // The first entry into the cenote, its start hint closed a moment later
    // and the bar turned to the list: the search runs.
    void StartSearch(TLocationG& location)
    {
        // An ASSERT inside a helper ends just that helper. The wrapper checks for such a failure
        // and leaves this function too, so the later lines do not run on a location that is still
        // in the dungeon. The same wrapper serves this purpose at the other helper calls.
        ASSERT_NO_FATAL_FAILURE(ClickObject(location, location.Dungeon(), "Cenote"));
        Run(1);
        // The box is demanded here, since closing it is what starts the search. EnterCenote takes
        // the same way in but does not insist on it.
        ASSERT_TRUE(location.IsTutorialBoxVisible());
        location.CloseTutorialBox();
        BarOfG(location).EndModeChange();
        // Checked at the end so that a test calling this helper can use mHOList without testing it
        // for null again.
        ASSERT_TRUE(location.mHOList && location.mHOList->IsRunning());
    }

    // ASSERT macros can be used only in functions returning void, and this one returns a
    // reference. It throws instead, which GoogleTest reports as a failure of the running test.
    static RecordingMenu& BarOfG(const TLocationG& location)
    {
        RecordingMenu* bar = BarOf(location);
        if (bar == nullptr)
            throw std::runtime_error("the location has no bar");
        return *bar;
    }

    // The bar's mode calls from index on.
    static std::vector<std::string> ModeCallsFrom(const TLocationG& location, std::size_t from)
    {
        // The start is held to the size of the list, so an index past the end gives an empty
        // answer and no invalid iterator. With five calls, from 3 returns the last two, while from
        // 9 becomes 5 and returns none.
        const std::vector<std::string>& calls = BarOfG(location).mModeCalls;
        return {calls.begin() + std::ptrdiff_t(std::min(from, calls.size())), calls.end()};
    }

    // Into the cenote by its door's bound click, as the player goes.
    static void ClickObject(TLocationG& location, TakeUseGamesBase::sSubGame& sub, const char* name)
    {
        // The handler is called directly and the object's active state is not looked at, so a test
        // must check IsActive itself where that matters. An object whose handler was cleared after
        // use fails the assertion. The local shared pointer keeps the object alive while its own
        // handler runs.
        const std::shared_ptr<ActiveObject> object = ObjectNamed(sub, name);
        ASSERT_TRUE(object && object->mOnClick) << name;
        object->mOnClick(*object);
    }

    // The commands of the location's list that run the registered handler.
    static std::vector<std::shared_ptr<TCommand>> CommandsOf(TLocationG& location, const std::string& handler)
    {
        // Removal from the manager is deferred: a removed command can still stand in the command
        // list while it waits among the pending removals. Those are skipped, or a test that
        // removes one call and expects exactly one new one would count both.
        std::vector<std::shared_ptr<TCommand>> found;
        const auto& removals = location.GetCommandManager().GetPendingRemovals();
        for (const std::shared_ptr<TCommand>& command : location.GetCommandManager().GetCommands())
            if (BoundHandlerName(command->GetFunction()) == handler &&
                std::count(removals.begin(), removals.end(), command) == 0)
                found.push_back(command);
        return found;
    }

    // The item of that name lying in the cenote; empty when there is none.
    static std::shared_ptr<Item> LyingItem(TLocationG& location, const std::string& name)
    {
        // The container holds other kinds of objects beside items, so each is cast first and
        // passed over when it is no item. With several items of one name the first is returned.
        for (const std::shared_ptr<BaseObject>& object : location.Cenote().mObjectsContainer->GetObjects())
            if (const auto item = std::dynamic_pointer_cast<Item>(object); item && item->GetName() == name)
                return item;
        return nullptr;
    }

    // The comparison is by pointer: another command bound to the same handler does not count as
    // tracked.
    static bool IsTracked(TLocationG& location, const std::shared_ptr<TCommand>& command)
    {
        const auto& tracked = location.GetTrackedCommands();
        return std::find(tracked.begin(), tracked.end(), command) != tracked.end();
    }

    SamplePropertiesFolder mFolder{mEnvironment.Path() / "dungeon"};
    Font* mHintFont = nullptr;
    // Members are initialised in the order they are declared and before the constructor's body, so
    // the ids are ready when the body builds the image list from them.
    const std::vector<std::string> mImageIds = LocationGSceneImages();
};

// --- Construction, registration, factory ---------------------------------------------

TEST_F(LocationGTest, BothConstructorsLookUpTheGroupsAndLeaveNoSubSceneOrList)
{
    // The constructor with the application serves an arrival, the one without arguments the
    // loading of a saved state. Both must look up the same groups in the same order, as a reloaded
    // location does not go through the arrival's constructor.
    for (const bool arrival : {true, false}) {
        SCOPED_TRACE(arrival ? "arrival" : "saved");
        // Cleared on each pass, so the expected pair of lookups belongs to one constructor and
        // does not add up over the loop.
        mHost.mCalls.clear();
        const auto location = arrival ? std::make_shared<TLocationG>(&mApp) : std::make_shared<TLocationG>();
        EXPECT_EQ(mHost.mCalls, (std::vector<std::string>{"FindGroupExtractor DungeonGame",
                                                          "FindGroupExtractor RiddleMinigame"}));
        // The dungeon is entry 0, the cenote entry 1, and a null follows them. Neither is current
        // yet, because choosing one is the work of the set-up and not of the constructors.
        const auto& subGames = *location->GetSubGames();
        EXPECT_EQ(subGames[0], &location->Dungeon());
        EXPECT_EQ(subGames[1], &location->Cenote());
        EXPECT_EQ(subGames[2], nullptr);
        EXPECT_EQ(location->GetCurrentSubGame(), nullptr);
        EXPECT_FALSE(location->mHOList);
        EXPECT_EQ(location->GetTypeName(), "TLocationG");
    }
    // The static registration enters the class into the factory.
    const int index = FindLocationClass("TLocationG");
    // The index is checked before it is used: a negative one turned into size_t would reach far
    // outside the makers. The maker returns the general GamesBase pointer, and the cast shows
    // which class was really built.
    ASSERT_GE(index, 0);
    ASSERT_TRUE(mStaticMakers[std::size_t(index)]);
    const std::shared_ptr<GamesBase> made = mStaticMakers[std::size_t(index)](&mApp);
    EXPECT_TRUE(std::dynamic_pointer_cast<TLocationG>(made));
}

TEST_F(LocationGTest, TheTwentyNineHandlersAreRegisteredInOrderUnderTheirOwnSignatures)
{
    using nsFunctionInfo::cFunctionInfo;
    // Whole vectors are compared, so position, name and signature all count. A handler that is
    // added, renamed or moved in the registration needs the same change at the same place in the
    // table below.
    std::vector<RegisteredHandler> handlers = RegisteredHandlers<TLocationG>("TLocationG");
    // The support names the common kinds; the constant-item use is G's own.
    for (RegisteredHandler& handler : handlers)
        if (handler.second == "other" && dynamic_cast<const cFunctionInfo<ConstUse>*>(
                                             nsFunctionInfo::FindFunctionInfoByName(handler.first)))
            handler.second = "use const";
    const std::vector<RegisteredHandler> expected = {
        {"TLocationG::mFigureOk", "slot"},
        {"TLocationG::mFigureAlign", "slot"},
        {"TLocationG::mLockedSlotTest", "use const"},
        {"TLocationG::mOpenedSlotTest", "use const"},
        {"TLocationG::mSwitchToCenote", "click"},
        {"TLocationG::mWhellPressed", "click"},
        {"TLocationG::mSwitchToDungeon", "click"},
        {"TLocationG::mObservation1", "click"},
        {"TLocationG::mObservation2", "click"},
        {"TLocationG::mRiddle", "click"},
        {"TLocationG::mMoveStone", "click"},
        {"TLocationG::mUseRaft", "click"},
        {"TLocationG::mUseWaterRaft", "click"},
        {"TLocationG::mTunnelClick", "click"},
        {"TLocationG::mTraceClick", "click"},
        {"TLocationG::mCrankTest", "use"},
        {"TLocationG::mPlanksTest", "use"},
        {"TLocationG::mColumnTest", "use"},
        {"TLocationG::mLianasTest", "use"},
        {"TLocationG::mStatuteTest", "use"},
        {"TLocationG::mRockTest", "use"},
        {"TLocationG::mTunnelDef", "use"},
        {"TLocationG::mRiddleResult", "void(bool)"},
        {"TLocationG::mSpawnWheel", "void()"},
        {"TLocationG::mMakeAnimBat", "void()"},
        {"TLocationG::mHOCompleted", "void()"},
        {"TLocationG::mSpawnFoundItems", "void()"},
        {"TLocationG::mFishAnim", "void(float)"},
        {"TLocationG::mShowCutsceneOnEnd", "void()"},
        {"TLocationG::mRestartRaftRipples", "void()"},
        {"TLocationG::mRaftAfloat", "void()"},
        {"TLocationG::mClearStatueMessage", "void()"},
    };
    EXPECT_EQ(handlers, expected);
}

TEST_F(LocationGTest, TheConstantItemUseIsAFamilyOfItsOwnInTheSavedCalls)
{
    // The handlers are bound into the plain UseHandler type, which takes a changeable shared
    // pointer. The saved name must still come from the member function that was bound, so the two
    // signatures remain distinct families even though one std::function type can hold both.
    TLocationG location(&mApp);
    // Bound into a plain use handler (as a slot holds it), the call is still
    // described by its own registration.
    const TakeUseGamesBase::UseHandler locked = BindMember(&TLocationG::mLockedSlotTest, &location);
    EXPECT_EQ(BoundHandlerName(locked), "TLocationG::mLockedSlotTest");
    const TakeUseGamesBase::UseHandler crank = BindMember(&TLocationG::mCrankTest, &location);
    EXPECT_EQ(BoundHandlerName(crank), "TLocationG::mCrankTest");
    for (const char* name : {"TLocationG::mLockedSlotTest", "TLocationG::mOpenedSlotTest"}) {
        const auto* info = nsFunctionInfo::FindFunctionInfoByName(name);
        EXPECT_TRUE(dynamic_cast<const nsFunctionInfo::cFunctionInfo<ConstUse>*>(info)) << name;
        EXPECT_FALSE(dynamic_cast<const nsFunctionInfo::cFunctionInfo<PlainUse>*>(info)) << name;
    }

    // A plain use record is refused where a constant-item use is asked for,
    // and the callable stays as it was.
    StateBytes bytes;
    // The record holds mCrankTest while the target below is bound to mOpenedSlotTest. The names
    // differ on purpose: had the load gone through in spite of its result, the last check would
    // find the crank's handler.
    ASSERT_TRUE(SaveToBytes(bytes, "call", [&](BinaryOArchive& ar) { SaveBoostFunction(ar, crank); }));
    std::function<eUseResult(ActiveObject&, const std::shared_ptr<Item>&)> constant =
        BindMember(&TLocationG::mOpenedSlotTest, &location);
    {
        CapturedLog log;
        EXPECT_FALSE(
            LoadFromBytes(bytes, "call", [&](BinaryIArchive& ar) { LoadBoostFunction(ar, constant); }));
    }
    EXPECT_EQ(BoundHandlerName(constant), "TLocationG::mOpenedSlotTest");
}

TEST_F(LocationGTest, BoundCallsSaveInTheirFormsAndTheBatRunsTheObjectsOwnOverride)
{
    // The call is bound to a member of the base class through a base pointer, yet the counter of
    // the derived class goes up. The handler is virtual, so the override of the actual object
    // runs.
    RecordingLocationG location(&mApp);
    location.mCountBats = true;
    const std::function<void()> flight =
        BindMember(&TLocationG::mMakeAnimBat, static_cast<TLocationG*>(&location));
    EXPECT_EQ(BoundHandlerName(flight), "TLocationG::mMakeAnimBat");
    flight();
    EXPECT_EQ(location.mBatCalls, 1);

    // In these pairs the second number grows with the bound argument. The bare call takes 4, a
    // bool adds one byte to make 5, and a float adds four to make 8. The first number is 4 in all
    // three, the same form with or without an argument.
    const std::function<void()> solved = BindMember(&TLocationG::mRiddleResult, &location, true);
    EXPECT_EQ(SavedFormAndSize([&](BinaryOArchive& ar) { SaveBoostFunction(ar, solved); }),
              std::make_pair(4, 5));
    const std::function<void()> fish = BindMember(&TLocationG::mFishAnim, &location, 5.0f);
    EXPECT_EQ(SavedFormAndSize([&](BinaryOArchive& ar) { SaveBoostFunction(ar, fish); }),
              std::make_pair(4, 8));
    EXPECT_EQ(SavedFormAndSize([&](BinaryOArchive& ar) { SaveBoostFunction(ar, flight); }),
              std::make_pair(4, 4));

    // Saved with its location and loaded again, the call runs the loaded
    // object's own override.
    const auto owner = std::make_shared<RecordingLocationG>();
    owner->mCountBats = true;
    // Bound through a shared pointer this time, so that the object is saved with the call and the
    // loaded function brings an object of its own.
    const std::function<void()> shared =
        BindMember(&TLocationG::mMakeAnimBat, std::shared_ptr<TLocationG>(owner));
    StateBytes bytes;
    ASSERT_TRUE(SaveToBytes(bytes, "bat", [&](BinaryOArchive& ar) { SaveBoostFunction(ar, shared); }));
    std::function<void()> loaded;
    ASSERT_TRUE(LoadFromBytes(bytes, "bat", [&](BinaryIArchive& ar) { LoadBoostFunction(ar, loaded); }));
    ASSERT_EQ(BoundHandlerName(loaded), "TLocationG::mMakeAnimBat");
    // target() returns null unless the stored callable has exactly the type asked for. The check
    // therefore also shows that the loaded call holds its object through the shared binder.
    const auto* binder = loaded.target<SharedBoundMemberBinder<void (TLocationG::*)()>>();
    ASSERT_NE(binder, nullptr);
    const auto target = std::dynamic_pointer_cast<RecordingLocationG>(binder->target);
    ASSERT_TRUE(target);
    ASSERT_NE(target, owner);
    // The flag is not in the archive, so the loaded object needs it set before the call. The two
    // counts afterwards, 1 on the loaded object and 0 on the owner, show that the call did not go
    // back to the object it was saved from.
    target->mCountBats = true;
    loaded();
    EXPECT_EQ(target->mBatCalls, 1);
    EXPECT_EQ(owner->mBatCalls, 0);

    // In a whole saved state the pending bat call comes back bound to the new location.
    std::shared_ptr<TLocationG> first = ArrivePlain();
    // The order matters: the state is written first, then the test's own pointer and the screen
    // are released, and the next arrival reads the profile's state. Exactly one bat call
    // afterwards means that the reload restored the pending one and the set-up did not add a
    // second.
    first->SaveLocation();
    first.reset();
    DropLocation();
    const std::shared_ptr<TLocationG> second = ArrivePlain();
    const auto pending = CommandsOf(*second, "TLocationG::mMakeAnimBat");
    ASSERT_EQ(pending.size(), 1u);
    DropLocation();
}

// --- Set-up ----------------------------------------------------------------------------

TEST_F(LocationGTest, TheArrivalOpensTheDungeonWithTheMacheteTheFireAndTheDelayedRiddlePointer)
{
    // Opened before the arrival, so that the lines written during construction and set-up are
    // caught as well.
    CapturedLog log;
    const std::shared_ptr<RecordingLocationG> location = ArriveG();
    // The sample scenes hold every placeholder the set-up asks for (the places' labels ask for the
    // game's font, which the test's resources do not hold).
    for (const std::string& line : log.Lines()) {
        // A result of 0 means that the line begins with the text, so just this one font message is
        // let through. The checks below search the whole line for the messages "cannot load" and
        // "could not add", and a placeholder lacking in the scenes would show up there.
        if (line.find("Nie mogę załadować czcionki 'FONT_DEFAULT'") == 0)
            continue;
        EXPECT_EQ(line.find("Nie mogę załadować"), std::string::npos) << line;
        EXPECT_EQ(line.find("Nie mogłem dodać"), std::string::npos) << line;
    }

    EXPECT_EQ(location->GetCurrentSubGame(), &location->Dungeon());
    EXPECT_EQ(LocationGBarItems(*location->GetInventory()), std::vector<std::string>{"Machete"});
    EXPECT_EQ(std::count(location->mEvents.begin(), location->mEvents.end(), "play SOUND_D_FIRE looped"), 1);
    // The largest float as the stop time means that the loop does not end by itself in any real
    // time of play. Something has to stop it by name, which the removal and the departure to
    // location H do.
    EXPECT_EQ(location->mLoopStops["SOUND_D_FIRE"], std::numeric_limits<float>::max());
    EXPECT_TRUE(location->mbPointerArmed && location->mbDungeonDiscoveryDue &&
                location->mbCenoteDiscoveryDue);
    EXPECT_TRUE(location->mWheelClip && location->mTeethClip && location->mWheelOkImage &&
                location->mRiddleImage);
    ASSERT_TRUE(location->GetCriticalMoments());
    EXPECT_TRUE(location->GetCriticalMoments()->IsLoaded());

    // The arrows: to the cenote and back enabled (their anchors highlight
    // them), to H not yet.
    struct ArrowRow {
        std::shared_ptr<ChangeLocationPtr> TLocationG::*member;
        const char* name;
        const char* library;
        const char* anchor;
        bool enabled;
    };
    // Whether an arrow is enabled is read from its anchor: an enabled arrow binds the anchor's
    // mouse-enter handler, and an empty std::function there means disabled. The arrow to H starts
    // so and is enabled by the raft's ride.
    for (const ArrowRow& row :
         {ArrowRow{&TLocationG::mArrowToCenote, "ArrowG2", "Arrow", "Cenote", true},
          ArrowRow{&TLocationG::mArrowToDungeon, "ArrowG1", "Arrow", "DungeonDoor", true},
          ArrowRow{&TLocationG::mArrowToH, "ArrowH1", "ArrowL", "Tunnel", false}}) {
        SCOPED_TRACE(row.name);
        const std::shared_ptr<ChangeLocationPtr>& arrow = (*location).*(row.member);
        ASSERT_TRUE(arrow);
        EXPECT_EQ(arrow->GetName(), row.name);
        EXPECT_EQ(arrow->GetLibraryClip(), row.library);
        const auto anchor = std::dynamic_pointer_cast<ActiveObject>(arrow->GetArrowObject());
        ASSERT_TRUE(anchor);
        EXPECT_EQ(anchor->GetName(), row.anchor);
        EXPECT_EQ(bool(anchor->mOnMouseEnter), row.enabled);
    }
    EXPECT_EQ(location->mArrowToH->GetSound(), "SND_COMMON_MACRO_PTR");

    // "M1" waits on the riddle doors; it came on a moment after the set-up, once.
    ASSERT_TRUE(location->mRiddlePointer);
    EXPECT_EQ(location->mRiddlePointer->GetName(), "M1");
    EXPECT_EQ(location->mRiddlePointer->GetTarget(), location->mRiddleDoor);
    EXPECT_TRUE(location->mRiddlePointer->IsEnabled());
    // Switched off by hand and then given ten more steps. If the delayed enabling were repeated,
    // the pointer would be on again at the end.
    location->mRiddlePointer->mMinigamePointerEnable(false);
    Run(10);
    EXPECT_FALSE(location->mRiddlePointer->IsEnabled()) << "enabled once only";
    DropLocation();
}

TEST_F(LocationGTest, TheSetUpBuildsBothSubScenesObjectsWithTheirHandlers)
{
    const std::shared_ptr<RecordingLocationG> location = ArriveG();
    struct Row {
        bool cenote;
        const char* name;
        const char* click;
        const char* use;
        std::shared_ptr<ActiveObject> TLocationG::*member;
        bool active;
    };
    // An empty string means that no handler is bound, and a null member that the row checks no
    // field of the location. The inactive rows are later stages of the puzzles: the button waits
    // for the crank, LeverOk for the lever, RaftBorder for the finished raft and RaftWaterButton
    // for the raft on the water.
    const Row rows[] = {
        {false, "Slot", "", "TLocationG::mCrankTest", nullptr, true},
        {false, "Button", "TLocationG::mWhellPressed", "", &TLocationG::mWheelButton, false},
        {false, "Cenote", "TLocationG::mSwitchToCenote", "", nullptr, true},
        {false, "Riddle", "TLocationG::mRiddle", "", &TLocationG::mRiddleDoor, true},
        {false, "01", "TLocationG::mObservation1", "", nullptr, true},
        {true, "StoneTrigg", "", "TLocationG::mRockTest", nullptr, true},
        {true, "PlanksTrigg", "", "TLocationG::mPlanksTest", &TLocationG::mPlanksTrigger, true},
        {true, "LeverOk", "TLocationG::mMoveStone", "", &TLocationG::mLeverOk, false},
        {true, "Water", "", "", &TLocationG::mWater, true},
        {true, "RaftBorder", "TLocationG::mUseRaft", "", &TLocationG::mRaftBorder, false},
        {true, "RaftWaterButton", "TLocationG::mUseWaterRaft", "", &TLocationG::mRaftWaterButton, false},
        {true, "Column2", "", "TLocationG::mColumnTest", nullptr, true},
        {true, "Tunnel", "TLocationG::mTunnelClick", "TLocationG::mTunnelDef", &TLocationG::mTunnel, true},
        {true, "Statute", "TLocationG::mObservation2", "TLocationG::mStatuteTest", &TLocationG::mStatute,
         true},
        {true, "DungeonDoor", "TLocationG::mSwitchToDungeon", "", nullptr, true},
        {true, "G2Trace", "TLocationG::mTraceClick", "", &TLocationG::mChildrenTrace, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::shared_ptr<ActiveObject> object =
            ObjectNamed(row.cenote ? location->Cenote() : location->Dungeon(), row.name);
        ASSERT_TRUE(object);
        EXPECT_EQ(BoundHandlerName(object->mOnClick), row.click);
        EXPECT_EQ(BoundHandlerName(object->mOnUse), row.use);
        EXPECT_EQ(object->IsActive(), row.active);
        if (row.member != nullptr)
            EXPECT_EQ((*location).*(row.member), object);
    }
    // The two paintings share the observation; the four lianas the machete's test.
    std::map<std::string, int> dungeonHandlers;
    // The key joins the click name and the use name, so an object with one handler is filed under
    // that name alone and one with both under the joined text. The counts of 2 and 4 thus cover
    // objects that have the named handler and no other.
    for (const std::shared_ptr<ActiveObject>& object : location->Dungeon().mObjects)
        ++dungeonHandlers[BoundHandlerName(object->mOnClick) + BoundHandlerName(object->mOnUse)];
    EXPECT_EQ(dungeonHandlers["TLocationG::mObservation1"], 2);
    EXPECT_EQ(dungeonHandlers["TLocationG::mLianasTest"], 4);

    // The figure slots: any figure goes in, the right one succeeds.
    const char* figures[] = {"FigureBird", "FigureSpider", "FigureTurtle"};
    // The order bird, spider, turtle is shared with mFigureSlots and, in the puzzle tests, with
    // kFigures. Index i has to mean the same figure in all of them.
    const char* slots[] = {"BirdSlot", "SpiderSlot", "TurtleSlot"};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(slots[i]);
        const std::shared_ptr<ItemSlot>& slot = location->mFigureSlots[i];
        ASSERT_TRUE(slot);
        EXPECT_EQ(slot->GetName(), slots[i]);
        EXPECT_TRUE(slot->mbSwap);
        EXPECT_EQ(BoundHandlerName(slot->mOnUse), "TLocationG::mLockedSlotTest");
        EXPECT_EQ(BoundHandlerName(slot->mOnChange), "TLocationG::mFigureAlign");
        // Two conditions work together: the slot accepts by the type "Figure" and succeeds by the
        // item's own name. The casts give null if either condition is of another class, and the
        // assertion stops before they are read.
        const auto* accept = dynamic_cast<const ItemTypeCondition*>(slot->mAcceptCondition.get());
        const auto* success = dynamic_cast<const ItemNameCondition*>(slot->mSuccessCondition.get());
        ASSERT_TRUE(accept && success);
        EXPECT_EQ(accept->msValue, "Figure");
        EXPECT_EQ(success->msValue, figures[i]);
    }
    DropLocation();
}

TEST_F(LocationGTest, TheListHoldsTheTenNamesInTableOrderAndTheLeverWaits)
{
    const std::shared_ptr<RecordingLocationG> location = ArriveG();
    ASSERT_TRUE(location->mHOList);
    const HiddenObjectsList& list = *location->mHOList;
    std::vector<std::string> types;
    std::vector<std::wstring> names;
    for (const HiddenObjectsList::sHiddenType& kind : list.GetTypes()) {
        types.push_back(kind.mType);
        names.push_back(kind.mName);
    }
    // Elem6 comes last, after Elem10, so the order is that of the table and not of the numbers. It
    // also decides the ids of the pick hints: Elem7 at index 5 gets 1005, and Elem6 at index 9
    // gets 1009.
    const std::vector<std::string> order = {"Elem1", "Elem2", "Elem3", "Elem4",  "Elem5",
                                            "Elem7", "Elem8", "Elem9", "Elem10", "Elem6"};
    EXPECT_EQ(types, order);
    // The display names are the cenote's strings of those names.
    EXPECT_EQ(names.back(), L"Fly");
    EXPECT_EQ(list.GetName(), "GHO");
    EXPECT_EQ(list.GetColumnSize(), 2);
    EXPECT_FALSE(list.DrawsPanel());
    EXPECT_TRUE(list.mbStrikeFound);
    EXPECT_EQ(list.mColor, Color(255, 255, 255, 255));
    EXPECT_EQ(BoundHandlerName(list.GetOnCompleted()), "TLocationG::mHOCompleted");
    EXPECT_FALSE(list.IsRunning());
    // The list is drawn through this clip and counted through mHOList. The check wants the same
    // object in both places, since two lists would let the picture and the search drift apart.
    const std::shared_ptr<ClipBase> hung = location->Cenote().mScene->FindObject("_root.List");
    ASSERT_TRUE(hung);
    EXPECT_EQ(hung->GetContent(), location->mHOList);

    // Each hidden object lies in the cenote, out of the glimmer, with its pick hint.
    const auto& hints = location->GetHints();
    // The size is checked first because the loop indexes the hints directly. The pick hints must
    // be the first ten entries, as the table that follows is found by its offset of 10.
    ASSERT_GE(hints.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(order[i]);
        const auto* pick = dynamic_cast<const TakeUseGamesBase::cPickHint*>(hints[i].get());
        ASSERT_TRUE(pick);
        EXPECT_EQ(pick->GetId(), 1000 + int(i));
        EXPECT_EQ(pick->GetObjectName(), order[i]);
        EXPECT_EQ(pick->GetScene(), location->Cenote().mScene);
        const std::shared_ptr<Item> item = LyingItem(*location, order[i]);
        ASSERT_TRUE(item);
        EXPECT_FALSE(item->IsGlimmering());
    }
    // The lever lies in the scene from the start but cannot be taken, and mLeverItem holds it
    // until the search is done. The completion frees the item and empties this field.
    ASSERT_TRUE(location->mLeverItem);
    EXPECT_FALSE(location->mLeverItem->mbTakeable);
    EXPECT_FALSE(location->mLeverItem->IsGlimmering());
    DropLocation();
}

TEST_F(LocationGTest, TheHintTableFollowsTheTenPickHintsWithItsConditions)
{
    const std::shared_ptr<RecordingLocationG> location = ArriveG();
    // Condition: -1 none, N "hint N done", -N "hint N not done".
    struct Row {
        int id;
        const char* kind;
        bool cenote;
        const char* object;
        const char* item;
        int count;
        int condition;
    };
    // The conditions form two chains. In the dungeon picking the crank (30) leads to its use (40),
    // the button (50) and the three figures (60, 90, 100); in the cenote the lever (120) leads
    // over the stone, raft and ride to the tunnel (170). Hint 110 for the rope stands free, and
    // 150 waits for 140 without naming it.
    const Row rows[] = {
        {20, "click", false, "Riddle", "", 99999, -1},
        {30, "pick", false, "Crank", "", 1, -1},
        {40, "use", false, "Slot", "Crank", 1, 30},
        {50, "click", false, "Button", "", 1, 40},
        {60, "use", false, "TurtleSlot", "FigureTurtle", 1, 50},
        {90, "use", false, "BirdSlot", "FigureBird", 1, 50},
        {100, "use", false, "SpiderSlot", "FigureSpider", 1, 50},
        {101, "pick", false, "FigureTurtle", "", 999, -60},
        {102, "pick", false, "FigureBird", "", 999, -90},
        {103, "pick", false, "FigureSpider", "", 999, -100},
        {110, "pick", false, "Rope", "", 1, -1},
        {120, "pick", true, "Lever", "", 1, -1},
        {130, "use", true, "StoneTrigg", "Lever", 1, 120},
        {140, "click", true, "LeverOk", "", 1, 130},
        {150, "use", true, "PlanksTrigg", "Rope", 1, 140},
        {160, "click", true, "RaftBorder", "", 1, 150},
        {170, "click", true, "Tunnel", "", 1, 160},
    };
    const auto& hints = location->GetHints();
    // Ten pick hints, the 17 rows above and two location hints make 29 entries. The pick hints are
    // 0 to 9, the rows 10 to 26 and the location hints 27 and 28, which is where the fixed indices
    // below come from.
    ASSERT_EQ(hints.size(), 10u + std::size(rows) + 2u);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        const auto& hint = hints[10 + i];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(hint->GetId(), row.id);
        EXPECT_EQ(hint->GetCount(), row.count);
        EXPECT_EQ(hint->GetScene(), row.cenote ? location->Cenote().mScene : location->Dungeon().mScene);
        const std::string kind = row.kind;
        if (kind == "use") {
            const auto* use = dynamic_cast<const TakeUseGamesBase::cUseHint*>(hint.get());
            ASSERT_TRUE(use);
            EXPECT_EQ(use->GetTargetName(), row.object);
            EXPECT_EQ(use->GetItemName(), row.item);
        } else if (kind == "pick") {
            const auto* pick = dynamic_cast<const TakeUseGamesBase::cPickHint*>(hint.get());
            ASSERT_TRUE(pick);
            EXPECT_EQ(pick->GetObjectName(), row.object);
        } else {
            const auto* click = dynamic_cast<const TakeUseGamesBase::cClickHint*>(hint.get());
            ASSERT_TRUE(click);
            EXPECT_EQ(click->GetObjectName(), row.object);
        }
        const std::shared_ptr<TakeUseGamesBase::HintCondition>& condition = hint->GetCondition();
        // Because -1 stands for no condition, the encoding cannot express "hint 1 not done". No
        // hint of this table has the id 1, so the meanings do not collide.
        if (row.condition == -1) {
            EXPECT_FALSE(condition);
            continue;
        }
        std::shared_ptr<TakeUseGamesBase::HintCondition> required = condition;
        // A negative number stands for two objects, one inside the other. For -60 the hint holds a
        // HintNeg around a RequiredHint of 60, so the turtle is suggested as long as it has not
        // been used on its slot; the inner id is compared with 60.
        if (row.condition < 0) {
            const auto* negation = dynamic_cast<const TakeUseGamesBase::HintNeg*>(condition.get());
            ASSERT_TRUE(negation);
            required = negation->GetCondition();
        }
        const auto* done = dynamic_cast<const TakeUseGamesBase::RequiredHint*>(required.get());
        ASSERT_TRUE(done);
        EXPECT_EQ(done->GetHintId(), std::abs(row.condition));
    }
    // This is the first row, id 20 with a count of 99999. The location keeps a pointer to it
    // because solving the riddle sets that count to 0.
    EXPECT_EQ(location->mRiddleHint, hints[10]);

    // The two location hints close the table: each door leads to the other sub-scene.
    const auto* toCenote = dynamic_cast<const TakeUseGamesBase::cLocationHint*>(hints[27].get());
    const auto* toDungeon = dynamic_cast<const TakeUseGamesBase::cLocationHint*>(hints[28].get());
    ASSERT_TRUE(toCenote && toDungeon);
    EXPECT_EQ(toCenote->GetPointerName(), "Cenote");
    EXPECT_EQ(toCenote->GetScene(), location->Dungeon().mScene);
    EXPECT_EQ(toCenote->GetTargetScene(), location->Cenote().mScene);
    EXPECT_EQ(toDungeon->GetPointerName(), "DungeonDoor");
    EXPECT_EQ(toDungeon->GetTargetScene(), location->Dungeon().mScene);
    DropLocation();
}

// --- The switch and the search ----------------------------------------------------------

TEST_F(LocationGTest, TheSwitchScriptTurnsTheBarAndDiscoversTheSubScenesOnTheirDueVisits)
{
    const std::shared_ptr<RecordingLocationG> location = ArriveG();
    RecordingMenu& bar = BarOfG(*location);
    HiddenObjectsList& list = *location->mHOList;
    // Sorted, because the cenote is discovered before the dungeon and the script compares sets of
    // letters, not their order.
    const auto discovered = [&] {
        std::vector<std::string> letters = mHost.mNotebook.GetDiscoveredLocations();
        std::sort(letters.begin(), letters.end());
        return letters;
    };
    ASSERT_TRUE(location->IsMajorHintShown());
    enum class Step { ToCenote, CloseStartHint, EndBarTurn, ToDungeon, StopList, Complete };
    struct Case {
        const char* what;
        Step step;
        const TakeUseGamesBase::sSubGame* now;
        std::vector<std::string> modeCalls;
        bool running;
        bool inventoryActive;
        std::vector<std::string> discovered;
    };
    const std::vector<std::string> g2 = {"G2"};
    const std::vector<std::string> both = {"G1", "G2"};
    // Each row goes on from the state the row before has left, so rows cannot be moved or run
    // alone. Mode 0 is the inventory and mode 1 the list: "SetMode 0", "ChangeMode 1" sets the bar
    // at the inventory and turns it to the list. The dungeon counts as discovered on the return to
    // it, not at the arrival.
    const Case script[] = {
        {"first entry: only the start hint", Step::ToCenote, &location->Cenote(), {}, false, true, g2},
        {"its box closed starts the search",
         Step::CloseStartHint,
         &location->Cenote(),
         {"SetMode 0", "ChangeMode 1"},
         true,
         false,
         g2},
        {"the bar has turned: the list is on", Step::EndBarTurn, &location->Cenote(), {}, true, false, g2},
        {"leaving mid-search turns the bar back",
         Step::ToDungeon,
         &location->Dungeon(),
         {"SetMode 1", "ChangeMode 0"},
         true,
         false,
         both},
        {"the bar has turned: the inventory is on",
         Step::EndBarTurn,
         &location->Dungeon(),
         {},
         true,
         true,
         both},
        {"coming back turns to the list; the list still runs",
         Step::ToCenote,
         &location->Cenote(),
         {"SetMode 0", "ChangeMode 1"},
         true,
         false,
         both},
        {"back in the dungeon",
         Step::ToDungeon,
         &location->Dungeon(),
         {"SetMode 1", "ChangeMode 0"},
         true,
         false,
         both},
        {"a stopped list", Step::StopList, &location->Dungeon(), {}, false, false, both},
        {"is started again on the next entry",
         Step::ToCenote,
         &location->Cenote(),
         {"SetMode 0", "ChangeMode 1"},
         true,
         false,
         both},
        {"completed: the bar turns to the inventory",
         Step::Complete,
         &location->Cenote(),
         {"ChangeMode 0"},
         true,
         true,
         both},
        {"after completion the switch leaves the bar alone",
         Step::ToDungeon,
         &location->Dungeon(),
         {},
         true,
         true,
         both},
        {"in both directions", Step::ToCenote, &location->Cenote(), {}, true, true, both},
    };
    for (const Case& c : script) {
        SCOPED_TRACE(c.what);
        // Taken before the step, so the comparison below sees just the calls this step made. A row
        // with an empty list thus asserts that the bar was left alone.
        const std::size_t calls = bar.mModeCalls.size();
        switch (c.step) {
        case Step::ToCenote:
            ASSERT_NO_FATAL_FAILURE(ClickObject(*location, location->Dungeon(), "Cenote"));
            break;
        case Step::ToDungeon:
            ASSERT_NO_FATAL_FAILURE(ClickObject(*location, location->Cenote(), "DungeonDoor"));
            break;
        case Step::CloseStartHint:
            // The start hint is not there in the same step as the click. One step lets it appear,
            // and closing it is what sets the search going.
            Run(1);
            ASSERT_TRUE(location->IsTutorialBoxVisible()) << "the cenote's start hint shows";
            location->CloseTutorialBox();
            EXPECT_FALSE(list.IsActive()) << "until the bar has turned";
            break;
        case Step::EndBarTurn:
            bar.EndModeChange();
            break;
        case Step::StopList:
            // Discarding ends the run without completing it, so mbHOCompleted is still unset and
            // the next entry into the cenote starts the list once more.
            list.Discard();
            break;
        case Step::Complete:
            // The completion handler is called directly, without finding the objects. The list
            // itself is not told, which is why this row and the ones after it still expect it to
            // be running.
            location->mHOCompleted();
            bar.EndModeChange();
            break;
        }
        EXPECT_EQ(location->GetCurrentSubGame(), c.now);
        EXPECT_EQ(ModeCallsFrom(*location, calls), c.modeCalls);
        EXPECT_EQ(list.IsRunning(), c.running);
        EXPECT_EQ(location->GetInventory()->IsActive(), c.inventoryActive);
        EXPECT_EQ(discovered(), c.discovered);
        // The list takes part only after the bar has finished turning to it, so its active state
        // is looked at in the rows that end a turn in the cenote.
        if (c.step == Step::EndBarTurn && c.now == &location->Cenote())
            EXPECT_TRUE(list.IsActive());
    }
    EXPECT_FALSE(location->mbDungeonDiscoveryDue || location->mbCenoteDiscoveryDue);
    DropLocation();
}

TEST_F(LocationGTest, CompletionFreesTheLeverAndTheFiguresComeOnlyOnceTheBarHasTurned)
{
    const std::shared_ptr<RecordingLocationG> location = ArriveG();
    RecordingMenu& bar = BarOfG(*location);
    ASSERT_NO_FATAL_FAILURE(StartSearch(*location));
    // A pointer of its own, because the completion empties mLeverItem and the item's new state has
    // to be read afterwards.
    const std::shared_ptr<Item> lever = location->mLeverItem;
    ASSERT_TRUE(lever);

    // The last hidden object found: the list calls the completion.
    HiddenObjectsList& list = *location->mHOList;
    // The loop walks over a copy, since FoundItem changes the very records that are being read and
    // the last call completes the list. One find for each type is enough here to reach the
    // completion.
    for (const HiddenObjectsList::sHiddenType& kind : std::vector(list.GetTypes()))
        list.FoundItem(kind.mType);
    EXPECT_TRUE(location->mbHOCompleted);
    EXPECT_FALSE(location->mLeverItem);
    EXPECT_TRUE(lever->mbTakeable);
    EXPECT_TRUE(lever->IsGlimmering());
    EXPECT_FALSE(location->GetInventory()->IsActive());
    EXPECT_EQ(bar.mModeCalls.back(), "ChangeMode 0");
    // Looked at between the completion and the end of the bar's turn. The figures fly into the
    // inventory, and that is not active until the bar has turned back to it.
    const std::vector<std::string> before = LocationGBarItems(*location->GetInventory());
    EXPECT_EQ(std::count(before.begin(), before.end(), "FigureBird"), 0) << "not before the bar has turned";

    bar.EndModeChange();
    EXPECT_TRUE(location->GetInventory()->IsActive());
    const std::vector<std::string> after = LocationGBarItems(*location->GetInventory());
    for (const char* figure : {"FigureBird", "FigureSpider", "FigureTurtle"})
        EXPECT_EQ(std::count(after.begin(), after.end(), figure), 1) << figure;
    EXPECT_EQ(location->GetCurrentScene(), location->Cenote().mScene.get());
    DropLocation();
}

TEST_F(LocationGTest, InTheCenoteAPickedHiddenObjectGoesIntoTheRunningList)
{
    const std::shared_ptr<RecordingLocationG> location = ArriveG();
    ASSERT_NO_FATAL_FAILURE(StartSearch(*location));
    const std::shared_ptr<Item> item = LyingItem(*location, "Elem6");
    ASSERT_TRUE(item);
    // The ordinary way of taking an item is used. While the search runs it leads into the list:
    // the hand stays empty and the item is found among those popping up in the list.
    ASSERT_TRUE(location->TakeItem(item.get()));
    EXPECT_FALSE(location->GetHeldItem()) << "taken by the list";
    ASSERT_EQ(location->mHOList->GetPoppingItems().size(), 1u);
    EXPECT_EQ(location->mHOList->GetPoppingItems()[0].mItem, item);
    DropLocation();
}

// --- The bat ------------------------------------------------------------------------------

TEST_F(LocationGTest, TheBatFliesOnlyInTheDungeonAndLooksAgainFromTheCenote)
{
    // A fixed seed makes the draws repeatable. The loop below must meet all five possible delays
    // within 40 looks, which would otherwise be left to chance.
    RuntimeSrand(7);
    const std::shared_ptr<RecordingLocationG> location = ArriveG();
    const auto first = CommandsOf(*location, "TLocationG::mMakeAnimBat");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_GE(first[0]->GetDelay(), 5.0f);
    EXPECT_LE(first[0]->GetDelay(), 15.0f);
    EXPECT_FALSE(IsTracked(*location, first[0]));
    // Removed so that later checks can ask for exactly one pending bat call. Each turn of the loop
    // below cleans up after itself for the same reason.
    location->GetCommandManager().Remove(first[0]);

    // In the cenote: no flight, only a tracked look again at 40 + 6k seconds.
    ASSERT_NO_FATAL_FAILURE(ClickObject(*location, location->Dungeon(), "Cenote"));
    // With k from 0 to 4, 40 + 6k gives 40, 46, 52, 58 and 64. These are exact as floats, so a set
    // of them can be compared without a tolerance, and a value in between would show up as an
    // extra member.
    std::set<float> delays;
    for (int look = 0; look < 40; ++look) {
        location->mMakeAnimBat();
        const auto next = CommandsOf(*location, "TLocationG::mMakeAnimBat");
        ASSERT_EQ(next.size(), 1u);
        EXPECT_TRUE(IsTracked(*location, next[0]));
        delays.insert(next[0]->GetDelay());
        location->GetCommandManager().Remove(next[0]);
    }
    EXPECT_EQ(delays, (std::set<float>{40.0f, 46.0f, 52.0f, 58.0f, 64.0f}));
    // Forty looks from the cenote have built no flight: the tree appears with the first call made
    // in the dungeon.
    EXPECT_FALSE(location->mBatTree);

    // Back in the dungeon the first look flies, placed at "_root.FlyingBat".
    ASSERT_NO_FATAL_FAILURE(ClickObject(*location, location->Cenote(), "DungeonDoor"));
    location->mMakeAnimBat();
    ASSERT_TRUE(location->mBatTree);
    const std::shared_ptr<ClipBase> placed = location->Dungeon().mScene->FindObject("_root.FlyingBat");
    ASSERT_TRUE(placed);
    EXPECT_EQ(std::dynamic_pointer_cast<TTransformTree>(placed->GetContent()), location->mBatTree);
    const auto next = CommandsOf(*location, "TLocationG::mMakeAnimBat");
    ASSERT_EQ(next.size(), 1u);
    // The call queued after a flight is not tracked, while the look again from the cenote is. The
    // delays differ as well, 3 to 13 seconds here against 40 and more there, so the two branches
    // can be told apart in two ways.
    EXPECT_FALSE(IsTracked(*location, next[0]));
    EXPECT_GE(next[0]->GetDelay(), 3.0f);
    EXPECT_LE(next[0]->GetDelay(), 13.0f);
    DropLocation();
}

// --- Drawing ----------------------------------------------------------------------------------

// The bar's overlay (its pause menu) and the message and hint boxes are drawn
// over the particles, as on every other location: a glimmer under the pause
// box's "Continue" stays under it. The test bar draws its overlay as a red
// square at the top left.
TEST_F(LocationGTest, TheParticlesLieUnderTheOverlays)
{
    const std::shared_ptr<RecordingLocationG> location = ArriveG();
    // The arrival's fade over the whole screen ends first.
    const auto fading = [&] { return location->GetScreenFader() && location->GetScreenFader()->mVisible; };
    // The number of steps is bounded so that a fade that does not end makes the test fail instead
    // of hang. The assertion after the loop tells the two ways out apart.
    for (int step = 0; step < 300 && fading(); ++step)
        Run(1);
    ASSERT_FALSE(fading());
    // With both speed limits at zero the particles stay where they are born, so the pixels looked
    // at below are known. The raised emission rate makes sure that a few steps are enough to have
    // some there.
    const auto still = [&](float x, float y) {
        const std::shared_ptr<Pfx::pfxParticleSystem> system =
            location->SpawnParticles(kTestParticles, x, y, true);
        if (system) {
            Pfx::TPfxParticleSystemInfo& info = system->GetInfo();
            info.mfSpeedMin = info.mfSpeedMax = 0.0f;
            info.mfEmissionRate = 200.0f;
        }
        return system != nullptr;
    };
    ASSERT_TRUE(still(2.0f, 2.0f)) << "under the overlay";
    ASSERT_TRUE(still(600.0f, 500.0f)) << "on the scene";
    Run(5);
    MemoryImage picture;
    picture.Create(1024, 768);
    // Opaque black is the ground against which the picture is judged. The bits are written
    // directly, so the image is told of the change before it is drawn on.
    std::fill_n(picture.GetBits(), 1024 * 768, 0xFF000000u);
    picture.BitsChanged();
    mApp.DrawWidgets(picture);
    // A pixel lies at row times width plus column, so the point 600, 500 is at 500 * 1024 + 600 =
    // 512600. It has to differ from the black fill, or the corner check below would pass with no
    // particles drawn at all.
    const uint32_t* bits = picture.GetBits();
    EXPECT_NE(bits[500 * 1024 + 600], 0xFF000000u) << "the particles are drawn";
    // The corner covers the particles set at 2, 2. Each of its 16 pixels must have exactly the
    // overlay's colour; a single glimmer drawn on top or blended in would change it.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(bits[y * 1024 + x], RecordingMenu::kOverlayColor) << std::hex << "at " << x << "," << y;
}

// --- Removal ----------------------------------------------------------------------------------

TEST_F(LocationGTest, RemovalStopsTheFireThenRunsTheWholeGameScreenRemoval)
{
    std::shared_ptr<RecordingLocationG> location = ArriveG();
    ASSERT_EQ(GamesBase::GetCurrent(), location.get());
    location->mEvents.clear();
    CapturedLog log;
    // Kept for the comparison at the end and not dereferenced after the removal. The shared
    // pointer is given up first, so the test itself does not hold the location alive.
    RecordingLocationG* const raw = location.get();
    location.reset();
    DropLocation();
    const std::vector<std::string>& lines = log.Lines();
    const auto stop = std::find(lines.begin(), lines.end(), "stop SOUND_D_FIRE");
    const auto removed = std::find(lines.begin(), lines.end(), "RemovedFromManager - TLocationG");
    ASSERT_NE(stop, lines.end());
    ASSERT_NE(removed, lines.end());
    // Both are iterators into the same vector, so the smaller one is the earlier line of the log.
    // They are checked against the end first, because a line that is lacking would make the order
    // meaningless.
    EXPECT_LT(stop, removed);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("LevelEvent : LevelRemove on 'TLocationG'", 0) == 0;
    })) << "the statistics let go of the level";
    EXPECT_NE(GamesBase::GetCurrent(), raw);
}

// --- Saved state ------------------------------------------------------------------------------

TEST_F(LocationGTest, TheRecorderListsTheThirtyFourSavedPositions)
{
    TLocationG location;
    // The 34 positions are 25 pointers, one counter and eight flags, compared in order. That order
    // is the layout of the saved state: mbPointerArmed comes last, and the test of damaged states
    // finds its byte by counting back from the end.
    std::vector<LocationFieldRecord> expected;
    for (const char* name :
         {"mArrowToCenote", "mArrowToDungeon", "mArrowToH",        "mBatTree",        "mPlanksTrigger",
          "mChildrenTrace", "mFigureSlots[0]", "mFigureSlots[1]",  "mFigureSlots[2]", "mRaftBorder",
          "mRiddleDoor",    "mLeverOk",        "mRaftWaterButton", "mStatute",        "mWater",
          "mTunnel",        "mRiddlePointer",  "mWheelButton",     "mWheelOkImage",   "mRiddleImage",
          "mTeethClip",     "mWheelClip",      "mRiddleHint",      "mHOList",         "mLeverItem"})
        expected.push_back({name, "pointer"});
    expected.push_back({"miFiguresInPlace", "counter"});
    for (const char* name :
         {"mbStoneMoved", "mbRaftOnWater", "mbTraceRevealed", "mbObservation1Done", "mbHOCompleted",
          "mbDungeonDiscoveryDue", "mbCenoteDiscoveryDue", "mbPointerArmed"})
        expected.push_back({name, "flag"});
    EXPECT_EQ(location.RecordFields(), expected);
}

TEST_F(LocationGTest, ASearchSavedInTheCenoteReloadsAndGoesOn)
{
    std::shared_ptr<TLocationG> first = ArrivePlain();
    ASSERT_NO_FATAL_FAILURE(StartSearch(*first));
    // One of ten types is found before the save, so nine must remain after the reload. The figure
    // count of 2 below is set by hand, a value a fresh location would not have.
    first->mHOList->FoundItem("Elem3");
    first->miFiguresInPlace = 2;
    first->SaveLocation();
    const StateBytes saved = ReadFileBytes(ProfileStatePath());
    ASSERT_FALSE(saved.empty());
    first.reset();
    DropLocation();

    const std::shared_ptr<TLocationG> location = ArrivePlain();
    // The reload opens in the cenote, where the save was made. Its discovery is already spent, but
    // the dungeon's is still due, since the player has not yet gone back there.
    EXPECT_EQ(location->GetCurrentSubGame(), &location->Cenote());
    EXPECT_EQ(location->miFiguresInPlace, 2);
    EXPECT_FALSE(location->mbCenoteDiscoveryDue);
    EXPECT_TRUE(location->mbDungeonDiscoveryDue);
    ASSERT_TRUE(location->mHOList);
    EXPECT_TRUE(location->mHOList->IsRunning());
    EXPECT_EQ(location->mHOList->GetRemaining(), 9);
    EXPECT_EQ(BoundHandlerName(location->mHOList->GetOnCompleted()), "TLocationG::mHOCompleted");
    ASSERT_TRUE(location->mFigureSlots[1]);
    EXPECT_EQ(BoundHandlerName(location->mFigureSlots[1]->mOnUse), "TLocationG::mLockedSlotTest");
    const std::shared_ptr<ClipBase> hung = location->Cenote().mScene->FindObject("_root.List");
    ASSERT_TRUE(hung);
    // The list is reached from the scene's clip and from the location's field. After loading, both
    // must again lead to one object and not to two copies.
    EXPECT_EQ(hung->GetContent(), location->mHOList);

    // The search goes on to its end on the reloaded list.
    for (const HiddenObjectsList::sHiddenType& kind : std::vector(location->mHOList->GetTypes()))
        if (!kind.IsComplete())
            location->mHOList->FoundItem(kind.mType);
    EXPECT_TRUE(location->mbHOCompleted);
    DropLocation();
}

TEST_F(LocationGTest, ATruncatedOrMutatedStateIsRefusedAndGStartsFresh)
{
    std::shared_ptr<TLocationG> first = ArrivePlain();
    ASSERT_NO_FATAL_FAILURE(ClickObject(*first, first->Dungeon(), "Cenote"));
    // The set flag and the visit to the cenote mark the state. Both differ from a fresh arrival,
    // so if any part of a refused state were taken over, the checks below would see it.
    first->mbStoneMoved = true;
    const StateBytes saved = StateOf(*first);
    first.reset();
    DropLocation();

    // The bar's mode (4 bytes) closes the state; mbPointerArmed stands before it.
    ASSERT_GT(saved.size(), 5u);
    // The last four bytes are the bar's mode, so the flag is the fifth from the end. In a state of
    // 100 bytes the mode fills 96 to 99 and the flag is at 95. The check for 1 shows that the byte
    // is the right one before it is changed to 2.
    const std::size_t armed = saved.size() - 5;
    ASSERT_EQ(saved[armed], 1);
    StateBytes mutated = saved;
    mutated[armed] = 2;
    // The cut by one byte damages the mode alone, while the cut by 20 takes the whole mode and 16
    // bytes before it, well into the fields.
    const DamagedState cases[] = {
        {"a flag byte that is no flag", mutated},
        {"cut before the last byte", StateBytes(saved.begin(), saved.end() - 1)},
        {"cut inside the fields", StateBytes(saved.begin(), saved.end() - 20)},
    };
    // Each damaged state must lead to a location as after a first arrival: in the dungeon, the
    // stone in place, the cenote undiscovered. The refused bytes are kept unchanged in a file
    // beside the state with ".bad" added to its name.
    ForEachDamagedState(cases, [&](const StateBytes& bytes) {
        const std::shared_ptr<TLocationG> location = ArrivePlain();
        EXPECT_FALSE(location->mbStoneMoved);
        EXPECT_EQ(location->GetCurrentSubGame(), &location->Dungeon());
        EXPECT_TRUE(location->mbCenoteDiscoveryDue);
        EXPECT_EQ(ReadFileBytes(ProfileStatePath() + ".bad"), bytes);
        DropLocation();
    });
}

// --- The dungeon's and the cenote's puzzles ---------------------------------------------------------

// Location G with the location H stand-in registered, and the steps the
// puzzles share.
class LocationGPuzzleTest : public LocationGTest {
protected:
    LocationGPuzzleTest()
    {
        // The hand-over looks the next location up by its class name, so registering TLocTest2
        // under "TLocationH" is enough to receive the player. In the screen log it appears under
        // its own name. The maker captures the fixture and must not be used after it is gone.
        RegisterLocationClass("TLocationH", [this](LumeAppBase* app) {
            return Made(LocationBase::MakeArrival<TLocTest2>(app));
        });
    }

    static std::shared_ptr<Item> MakeItem(TLocationG& location, const LocationBase::ItemRecord& record)
    {
        // The item is made straight from its record, so a puzzle can be tried without playing the
        // steps that would normally bring the item.
        return location.CreateItemFromDef(record.Names());
    }

    static std::wstring Message(TLocationG& location)
    {
        // Without a box the answer is an empty text. An older message still open would be returned
        // just as well, which is why the tests close the messages before the step whose text they
        // read.
        return location.GetMessageBox() ? location.GetMessageBox()->GetText() : std::wstring();
    }

    // The liana of that name: the paintings share the names "01" and "02".
    static std::shared_ptr<ActiveObject> Liana(TLocationG& location, const std::string& name)
    {
        for (const std::shared_ptr<ActiveObject>& object : location.Dungeon().mObjects)
            if (object->GetName() == name && BoundHandlerName(object->mOnUse) == "TLocationG::mLianasTest")
                return object;
        return nullptr;
    }

    // The item used on the named object of the sub-scene ("Liana01".. a liana),
    // as the player's drop does it.
    static eUseResult UseOn(TLocationG& location, TakeUseGamesBase::sSubGame& sub, const char* name,
                            std::shared_ptr<Item>& item)
    {
        // "Liana01" begins with the five letters "Liana", so the rest, "01", is looked up among
        // the lianas alone. Other names go through ObjectNamed unchanged.
        const std::string named = name;
        const std::shared_ptr<ActiveObject> object =
            named.rfind("Liana", 0) == 0 ? Liana(location, named.substr(5)) : ObjectNamed(sub, name);
        // An unknown name gives a value that matches none of the results the tests expect, so the
        // comparison fails there instead of a null object being used.
        if (!object)
            return eUseResult(-1);
        // The item is passed by reference and may come back changed: empty when it was consumed,
        // or holding the figure that was swapped out of a slot.
        return object->Use(item);
    }

    // Into the cenote for the first time, its start hint closed.
    void EnterCenote(TLocationG& location)
    {
        // The location has to stand in the dungeon, as the way in is the dungeon's door.
        // Afterwards the search is running and the bar stands at the list.
        ASSERT_NO_FATAL_FAILURE(ClickObject(location, location.Dungeon(), "Cenote"));
        Run(1);
        if (location.IsTutorialBoxVisible())
            location.CloseTutorialBox();
        BarOfG(location).EndModeChange();
    }

    // The lever fitted onto the stone and pulled.
    void MoveStone(TLocationG& location)
    {
        std::shared_ptr<Item> lever = MakeItem(location, TLocationG::kLever);
        // The lever's use has to come first, since it is what puts LeverOk into play. The click
        // starts the stone's shift and returns at once; a caller who wants the stone at its end
        // has to let time run.
        ASSERT_EQ(UseOn(location, location.Cenote(), "StoneTrigg", lever), eUseUsed);
        ASSERT_NO_FATAL_FAILURE(ClickObject(location, location.Cenote(), "LeverOk"));
    }

    // The raft built with the rope and pushed onto the water.
    void RideRaft(TLocationG& location)
    {
        // The stone comes first because the planks refuse the rope until it has moved. A test that
        // calls this helper therefore does not call MoveStone itself, having just one lever
        // trigger to spend.
        ASSERT_NO_FATAL_FAILURE(MoveStone(location));
        std::shared_ptr<Item> rope = MakeItem(location, TLocationG::kRope);
        ASSERT_EQ(UseOn(location, location.Cenote(), "PlanksTrigg", rope), eUseUsed);
        // Starts the ride without waiting for it. The tunnel is open from this click on, while
        // what depends on the arrival, such as the bobbing, still needs steps to pass.
        ASSERT_NO_FATAL_FAILURE(ClickObject(location, location.Cenote(), "RaftBorder"));
    }

    static LumeVector2 At(const TakeUseGamesBase::sSubGame& sub, const char* path)
    {
        // A path that is not in the scene gives a position far outside the picture, so an expected
        // coordinate fails instead of a null transform being read.
        const std::shared_ptr<TTransform> transform = sub.mScene->FindTransform(path);
        return transform ? transform->GetPosition() : LumeVector2(-12345.0f, -12345.0f);
    }

    static float TurnOf(const TakeUseGamesBase::sSubGame& sub, const char* path)
    {
        const std::shared_ptr<TTransform> transform = sub.mScene->FindTransform(path);
        return transform ? transform->GetRotation() : -12345.0f;
    }

    static void SetSceneVar(const TakeUseGamesBase::sSubGame& sub, const char* name, const wchar_t* value)
    {
        // Scene variables hold text, so a test can also set values that are no number. They have
        // to be set before the step that reads them.
        sVar var;
        var.mValue = value;
        sub.mScene->SetVariable(name, var);
    }

    static int Count(const std::vector<std::string>& events, const std::string& event)
    {
        // Whole strings are compared: "play X" does not count the looped "play X looped".
        return int(std::count(events.begin(), events.end(), event));
    }

    std::size_t Points(const TLocationG& location) const
    {
        // Counts how often points were given, not how many. The prefix is enough, so a change in
        // the amounts leaves the tests alone.
        const std::vector<std::string>& calls = BarOfG(location).mCalls;
        return std::size_t(std::count_if(calls.begin(), calls.end(),
                                         [](const std::string& c) { return c.rfind("AddPoints", 0) == 0; }));
    }

    std::size_t ScreenLogged(const std::string& line, std::size_t from) const
    {
        // Entries from the given index on are counted, so the index must not be greater than the
        // log's size. The tests take it from that size before the step they watch.
        return std::size_t(
            std::count(mApp.mScreenLog.begin() + std::ptrdiff_t(from), mApp.mScreenLog.end(), line));
    }
};

TEST_F(LocationGPuzzleTest, ItemsUsedOnTheObjectsAnswerFromTheWarningTablesAndStayInTheHand)
{
    enum Stage { kLocked, kOpened, kCenote };
    struct Case {
        Stage stage;
        const char* object;
        const LocationBase::ItemRecord* item;
        eUseResult result;
        const wchar_t* message; // null: no message expected
        bool kept;
    };
    const LocationBase::ItemRecord& bird = TLocationG::kFigures[0];
    const LocationBase::ItemRecord& spider = TLocationG::kFigures[1];
    const LocationBase::ItemRecord& turtle = TLocationG::kFigures[2];
    // The rows are grouped by stage in the order locked, opened, cenote, because the loop moves
    // forward only: it neither closes the slots again nor goes back to the dungeon. A new row has
    // to go into its own group.
    const Case cases[] = {
        // Before the wheel turns the slots refuse figures, the crank and the lever by type.
        {kLocked, "BirdSlot", &bird, eUseWarning, L"The figure doesn't belong in this slot.", true},
        {kLocked, "SpiderSlot", &turtle, eUseWarning, L"The figure doesn't belong in this slot.", true},
        {kLocked, "TurtleSlot", &TLocationG::kCrank, eUseWarning, L"The crank doesn't fit this slot.", true},
        {kLocked, "BirdSlot", &TLocationG::kLever, eUseWarning, L"The lever doesn't fit this slot.", true},
        {kLocked, "Liana01", &TLocationG::kMachete, eUseWarning, L"The machete cuts through the lianas.", true},
        {kLocked, "Liana04", &TLocationG::kMachete, eUseWarning, L"The machete cuts through the lianas.", true},
        {kLocked, "Liana02", &TLocationG::kRope, eUseNotTaken, nullptr, true},
        {kLocked, "Slot", &TLocationG::kLever, eUseWarning, L"The lever doesn't fit the crank's slot.", true},
        {kLocked, "Slot", &TLocationG::kMachete, eUseNotTaken, nullptr, true},
        // Opened, they refuse only the lever; any figure goes in (a wrong one
        // is placed with the slot's plain "no success" answer).
        {kOpened, "TurtleSlot", &TLocationG::kLever, eUseWarning, L"The lever doesn't fit this slot.", true},
        {kOpened, "SpiderSlot", &bird, eUseWarning, nullptr, false},
        {kOpened, "TurtleSlot", &turtle, eUseUsed, nullptr, false},
        {kCenote, "StoneTrigg", &TLocationG::kMachete, eUseWarning, L"The blade just bounces off the rock.", true},
        {kCenote, "StoneTrigg", &TLocationG::kRope, eUseWarning, L"Tying the rope to the rock won't help.", true},
        {kCenote, "StoneTrigg", &spider, eUseWarning, L"The figure won't move the rock.", true},
        {kCenote, "StoneTrigg", &TLocationG::kCrank, eUseWarning, L"The crank won't move the rock.", true},
        {kCenote, "Column1", &TLocationG::kMachete, eUseWarning, L"Hitting the column does nothing.", true},
        {kCenote, "Column2", &TLocationG::kRope, eUseNotTaken, nullptr, true},
        {kCenote, "PlanksTrigg", &TLocationG::kMachete, eUseWarning, L"I need these planks whole.", true},
        // The rope before the stone has moved is not taken.
        {kCenote, "PlanksTrigg", &TLocationG::kRope, eUseNotTaken, nullptr, true},
        {kCenote, "Statute", &TLocationG::kRope, eUseNotTaken, nullptr, true},
        {kCenote, "Tunnel", &TLocationG::kMachete, eUseNotTaken, nullptr, true},
    };
    const std::shared_ptr<RecordingLocationG> location = ArriveG();
    Stage stage = kLocked;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.object) + " with " + c.item->name);
        // The wheel is turned by calling its handler directly, without fitting the crank first.
        // The crank's own path has a test of its own.
        if (c.stage == kOpened && stage == kLocked) {
            ASSERT_TRUE(location->mWheelButton);
            location->mWhellPressed(*location->mWheelButton);
        }
        if (c.stage == kCenote && stage != kCenote)
            ASSERT_NO_FATAL_FAILURE(EnterCenote(*location));
        stage = c.stage;
        TakeUseGamesBase::sSubGame& sub = stage == kCenote ? location->Cenote() : location->Dungeon();
        // Clears the answer of the row before, which would otherwise still be read as this row's
        // message.
        location->CloseMessages();
        std::shared_ptr<Item> item = MakeItem(*location, *c.item);
        ASSERT_TRUE(item);
        EXPECT_EQ(UseOn(*location, sub, c.object, item), c.result);
        // The text is compared for rows that give one. The result and what is left in the hand are
        // checked for every row.
        if (c.message != nullptr)
            EXPECT_EQ(Message(*location), c.message);
        EXPECT_EQ(bool(item), c.kept);
    }
    EXPECT_FALSE(location->mbStoneMoved);
    EXPECT_EQ(location->miFiguresInPlace, 1) << "the bird in the spider's slot does not count";
    DropLocation();
}

TEST_F(LocationGPuzzleTest, TheRiddleIsPushedOverGAndItsSolutionOpensTheDoorsForTheCrank)
{
    const std::shared_ptr<RecordingLocationG> location = ArriveG();
    // The number of screens is the measure: the click creates the minigame at once, but the screen
    // is added after a fade, for which the run of 60 steps allows.
    const std::size_t screens = mApp.mScreens.size();
    ASSERT_NO_FATAL_FAILURE(ClickObject(*location, location->Dungeon(), "Riddle"));
    ASSERT_TRUE(location->mRiddleGame);
    EXPECT_EQ(mApp.mScreens.size(), screens) << "not before the fade";
    Run(60);
    ASSERT_EQ(mApp.mScreens.size(), screens + 1);
    EXPECT_EQ(mApp.mScreens.back(), location->mRiddleGame);
    // Left and opened again: the same minigame.
    const std::shared_ptr<TRiddleGame> first = location->mRiddleGame;
    mApp.mActivateAfterRemoval = true;
    mApp.RemoveScreen(first.get());
    // The same object must come back, as the player's progress in the riddle lives in it. A new
    // one on each click would begin the riddle again.
    ASSERT_NO_FATAL_FAILURE(ClickObject(*location, location->Dungeon(), "Riddle"));
    Run(60);
    EXPECT_EQ(location->mRiddleGame, first);
    mApp.RemoveScreen(first.get());

    // Not solved: nothing changes.
    location->mRiddleResult(false);
    // A result of false is what leaving the riddle unsolved reports: the door stays open to
    // another try and no crank is on its way.
    EXPECT_TRUE(location->mRiddleDoor->IsActive());
    EXPECT_TRUE(CommandsOf(*location, "TLocationG::mSpawnWheel").empty());

    location->mRiddleResult(true);
    EXPECT_FALSE(location->mRiddleImage->IsVisible());
    EXPECT_FALSE(location->mRiddleDoor->IsActive()) << "the riddle cannot be opened again";
    EXPECT_FALSE(location->mRiddlePointer->IsEnabled());
    const auto pointerClip =
        std::dynamic_pointer_cast<Clip>(location->Dungeon().mScene->FindObject("_root.M1"));
    ASSERT_TRUE(pointerClip);
    EXPECT_FALSE(pointerClip->IsVisible());
    EXPECT_EQ(location->mRiddleHint->GetCount(), 0);
    const auto spawn = CommandsOf(*location, "TLocationG::mSpawnWheel");
    ASSERT_EQ(spawn.size(), 1u);
    // The crank's call is tracked and waits 0.1 s. A step of the test lasts 0.01 s, so the 12
    // steps below come to 0.12 s, just beyond it.
    EXPECT_TRUE(IsTracked(*location, spawn[0]));
    EXPECT_FLOAT_EQ(spawn[0]->GetDelay(), 0.1f);
    const std::vector<std::string> before = LocationGBarItems(*location->GetInventory());
    EXPECT_EQ(std::count(before.begin(), before.end(), "Crank"), 0);
    Run(12);
    const std::vector<std::string> after = LocationGBarItems(*location->GetInventory());
    EXPECT_EQ(std::count(after.begin(), after.end(), "Crank"), 1) << "the crank goes to the bar";
    DropLocation();
}

TEST_F(LocationGPuzzleTest, AStateSavedBeforeTheCrankComesBringsItAfterTheReload)
{
    std::shared_ptr<TLocationG> first = ArrivePlain();
    // The result is given straight to the handler; no minigame is needed to bring the location
    // into the state of interest, with the crank earned but not yet in the bar.
    first->mRiddleResult(true);
    const auto spawn = CommandsOf(*first, "TLocationG::mSpawnWheel");
    ASSERT_EQ(spawn.size(), 1u);
    EXPECT_EQ(SavedFormAndSize([&](BinaryOArchive& ar) { SaveBoostFunction(ar, spawn[0]->GetFunction()); }),
              std::make_pair(4, 4));
    first->SaveLocation();
    first.reset();
    DropLocation();

    const std::shared_ptr<TLocationG> location = ArrivePlain();
    EXPECT_FALSE(location->mRiddleDoor->IsActive());
    // The arrival has used up a single step of the crank's 0.1 s, so the call must still be
    // waiting, and once only. The 20 steps below then let it run.
    EXPECT_EQ(CommandsOf(*location, "TLocationG::mSpawnWheel").size(), 1u);
    Run(20);
    const std::vector<std::string> items = LocationGBarItems(*location->GetInventory());
    EXPECT_EQ(std::count(items.begin(), items.end(), "Crank"), 1);
    // The fish timer is saved as well. If the set-up started a new one beside the loaded one, each
    // reload would add another loop.
    EXPECT_EQ(CommandsOf(*location, "TLocationG::mFishAnim").size(), 1u) << "one fish loop after the reload";
    DropLocation();
}

TEST_F(LocationGPuzzleTest, TheCrankArmsTheWheelWhoseTurnOpensTheSlotsAndMovesTheClosers)
{
    const std::shared_ptr<RecordingLocationG> location = ArriveG();
    std::shared_ptr<Item> crank = MakeItem(*location, TLocationG::kCrank);
    location->CloseMessages();
    EXPECT_EQ(UseOn(*location, location->Dungeon(), "Slot", crank), eUseUsed);
    EXPECT_FALSE(crank) << "consumed";
    EXPECT_FALSE(ObjectNamed(location->Dungeon(), "Slot")->IsActive());
    EXPECT_TRUE(location->mWheelOkImage->IsVisible());
    EXPECT_TRUE(location->mWheelButton->IsActive());
    EXPECT_EQ(Count(location->mEvents, "play SND_MG_WHEEL_INTO_AXIS"), 1);
    EXPECT_EQ(Message(*location), L"The crank fits.");

    // The places and the wheel's angle are read before the click, so the checks below measure the
    // movement itself and do not depend on where the scene puts the pieces.
    const LumeVector2 closers[3] = {At(location->Dungeon(), "_root.Closer1"),
                                    At(location->Dungeon(), "_root.Closer2"),
                                    At(location->Dungeon(), "_root.Closer3")};
    const float wheel = TurnOf(location->Dungeon(), "_root.Wheel.Ok");
    ASSERT_NO_FATAL_FAILURE(ClickObject(*location, location->Dungeon(), "Button"));
    EXPECT_FALSE(location->mWheelButton->IsActive());
    EXPECT_EQ(Message(*location), L"The crank turns.");
    EXPECT_EQ(Count(location->mEvents, "play SOUND_GATE_MOVE looped"), 1);
    // The grinding loop stops after 4 s, and the sound of the stones coming to rest is delayed by
    // the same 4 s, so one follows the other without a gap.
    EXPECT_FLOAT_EQ(location->mLoopStops["SOUND_GATE_MOVE"], 4.0f);
    for (const std::shared_ptr<ItemSlot>& slot : location->mFigureSlots) {
        SCOPED_TRACE(slot->GetName());
        EXPECT_FALSE(slot->mbLocked);
        EXPECT_EQ(slot->GetMessageText(), L"There are slots for figures here.");
        EXPECT_EQ(BoundHandlerName(slot->mOnUse), "TLocationG::mOpenedSlotTest");
    }
    // A quarter turn a second (a positive turn lowers the transform's angle);
    // the closers slide 12 px a second along their diagonals.
    Run(100);
    // One hundred steps make one second, hence 90 degrees. The tolerance of 1.5 allows for about
    // one step more or less, which is 0.9 degrees.
    EXPECT_NEAR(wheel - TurnOf(location->Dungeon(), "_root.Wheel.Ok"), 90.0f, 1.5f);
    EXPECT_FLOAT_EQ(location->mDelayedSounds["SOUNDG_STONE_MOVE_END"], 4.0f);
    // With the 100 steps before, this makes 4.2 s, a little longer than the move. At 12 px a
    // second for 4 s the closers end 48 px away on both axes, and the extra time shows that they
    // stop there.
    Run(320);
    const LumeVector2 shifts[3] = {{-48.0f, 48.0f}, {-48.0f, -48.0f}, {48.0f, -48.0f}};
    const char* paths[3] = {"_root.Closer1", "_root.Closer2", "_root.Closer3"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(paths[i]);
        const LumeVector2 now = At(location->Dungeon(), paths[i]);
        EXPECT_NEAR(now.x - closers[i].x, shifts[i].x, 0.01f);
        EXPECT_NEAR(now.y - closers[i].y, shifts[i].y, 0.01f);
    }
    DropLocation();
}

TEST_F(LocationGPuzzleTest, AWrongFigureIsPlacedButNotCountedAndTheThirdRightOneBringsTheRopeOnce)
{
    const std::shared_ptr<RecordingLocationG> location = ArriveG();
    location->mWhellPressed(*location->mWheelButton);
    ItemSlot& birdSlot = *location->mFigureSlots[0];
    const float teethY = At(location->Dungeon(), "_root.Face.Teeth").y;
    CapturedLog log;

    std::shared_ptr<Item> spider = MakeItem(*location, TLocationG::kFigures[1]);
    // A second pointer to the same figure, because Use empties or exchanges the one it is given.
    // The later checks need to know which object lies in the slot and which is back in the hand.
    const std::shared_ptr<Item> spiderFigure = spider;
    // Placed, with the slot's answer for no success.
    EXPECT_EQ(birdSlot.Use(spider), eUseWarning);
    EXPECT_FALSE(spider);
    EXPECT_EQ(birdSlot.mHeldItem, spiderFigure);
    EXPECT_EQ(Count(location->mEvents, "play SND_MG_FIGURE_INSERT"), 1);
    EXPECT_EQ(location->miFiguresInPlace, 0);
    EXPECT_FALSE(birdSlot.mbLocked);
    const LumeVector2 slotAt = birdSlot.GetTransform()->GetWorldPosition();
    EXPECT_EQ(spiderFigure->GetPosition().x, slotAt.x);
    EXPECT_EQ(spiderFigure->GetPosition().y, slotAt.y);

    // The bird takes its place; the spider comes back to the hand.
    std::shared_ptr<Item> bird = MakeItem(*location, TLocationG::kFigures[0]);
    const std::shared_ptr<Item> birdFigure = bird;
    // The slot allows swapping, so after the call the variable bird holds the spider that lay
    // there before. The right figure then locks the slot, and a locked slot gives up its figure no
    // more.
    EXPECT_EQ(birdSlot.Use(bird), eUseUsed);
    EXPECT_EQ(bird, spiderFigure);
    EXPECT_EQ(location->miFiguresInPlace, 1);
    EXPECT_TRUE(birdSlot.mbLocked);
    EXPECT_EQ(birdSlot.GetMessageText(), L"The figure fits into its slot.");
    EXPECT_FALSE(birdFigure->IsEnabled()) << "a placed right figure no longer reacts";
    EXPECT_EQ(Count(location->mEvents, "play SND_MG_MOVE_LOOP looped"), 0);

    for (std::size_t i : {1u, 2u}) {
        // For the second slot the spider returned by the swap is used again, as a player would do;
        // the turtle for the third is made new.
        std::shared_ptr<Item> figure = i == 1 ? bird : MakeItem(*location, TLocationG::kFigures[i]);
        EXPECT_EQ(location->mFigureSlots[i]->Use(figure), eUseUsed);
    }
    EXPECT_EQ(location->miFiguresInPlace, 3);
    for (const std::shared_ptr<ItemSlot>& slot : location->mFigureSlots)
        EXPECT_TRUE(slot->mbLocked) << slot->GetName();
    // The teeth start with the third right figure: the same count was 0 after the first. One loop
    // and one rope together show that the end of the puzzle ran a single time.
    EXPECT_EQ(Count(location->mEvents, "play SND_MG_MOVE_LOOP looped"), 1);
    EXPECT_FLOAT_EQ(location->mLoopStops["SND_MG_MOVE_LOOP"], 4.0f);
    int ropes = 0;
    for (const std::shared_ptr<BaseObject>& object : location->Dungeon().mObjectsContainer->GetObjects())
        if (const auto item = std::dynamic_pointer_cast<Item>(object); item && item->GetName() == "Rope")
            ++ropes;
    EXPECT_EQ(ropes, 1);
    // The location logs the count of figures in their right positions with each one that is added.
    // A line with 4 would mean that a figure had been counted twice.
    const std::vector<std::string> counts = {"1 figurek w odpowiednich pozycjach",
                                             "2 figurek w odpowiednich pozycjach",
                                             "3 figurek w odpowiednich pozycjach"};
    for (const std::string& line : counts)
        EXPECT_TRUE(LocationLogHas(log, line)) << line;
    EXPECT_FALSE(LocationLogHas(log, "4 figurek w odpowiednich pozycjach"));
    // 420 steps are 4.2 s, past the 4 s of the loop above, so the teeth have come to rest 20 px
    // from their start.
    Run(420);
    EXPECT_NEAR(At(location->Dungeon(), "_root.Face.Teeth").y - teethY, 20.0f, 0.01f);
    DropLocation();
}

TEST_F(LocationGPuzzleTest, OnlyTheFirstPaintingRevealsTheDungeonsObservation)
{
    const std::shared_ptr<RecordingLocationG> location = ArriveG();
    const std::size_t points = Points(*location);
    // The second painting is clicked first, to show that the one clicked earlier earns the
    // observation, whatever its number.
    ASSERT_NO_FATAL_FAILURE(ClickObject(*location, location->Dungeon(), "02"));
    EXPECT_TRUE(location->mbObservation1Done);
    EXPECT_FALSE(ObjectNamed(location->Dungeon(), "02")->mOnClick);
    EXPECT_EQ(Points(*location), points + 1);
    EXPECT_EQ(Message(*location), L"Strange carvings cover the stones.");
    location->CloseMessages();
    // This painting still has its handler, or the click helper would fail. The handler itself has
    // to notice that the observation is done; just the clicked painting had its handler cleared.
    ASSERT_NO_FATAL_FAILURE(ClickObject(*location, location->Dungeon(), "01"));
    EXPECT_EQ(Points(*location), points + 1) << "the other painting does nothing";
    std::size_t notes = 0;
    for (const sNotebookNote& note : mHost.mNotebook.GetNotes())
        notes += note.msName == "G1_Observation1";
    EXPECT_EQ(notes, 1u);
    DropLocation();
}

TEST_F(LocationGPuzzleTest, TheStoneEndsItsShiftAwayTurnedAndZeroTimesStayFinite)
{
    struct Case {
        const char* name;
        const wchar_t* stoneTime;
        const wchar_t* leverTime;
        const wchar_t* stoneTurn;
        int steps;
    };
    // A null leaves the scene's own value in place. The number of steps follows from the times: 60
    // steps are 0.6 s for the sample's movement, and 3 steps are 0.03 s, enough for the shortest
    // move of 0.01 s.
    const Case cases[] = {
        {"the sample's times", nullptr, nullptr, L"30", 60},
        {"zero times take 0.01 s", L"0", L"0", L"-45", 3},
        {"a negative time too", L"-2", L"x", nullptr, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case arrives fresh, not in the state the case before saved.
        fs::remove(ProfileStatePath());
        const std::shared_ptr<RecordingLocationG> location = ArriveG();
        ASSERT_NO_FATAL_FAILURE(EnterCenote(*location));
        TakeUseGamesBase::sSubGame& cenote = location->Cenote();
        if (c.stoneTime != nullptr)
            SetSceneVar(cenote, "StoneTime", c.stoneTime);
        if (c.leverTime != nullptr)
            SetSceneVar(cenote, "LeverTime", c.leverTime);
        if (c.stoneTurn != nullptr)
            SetSceneVar(cenote, "StoneRot", c.stoneTurn);
        // Without a turn in the row, the stone is expected to shift and keep its angle.
        const float turn = c.stoneTurn != nullptr ? std::stof(std::wstring(c.stoneTurn)) : 0.0f;
        const LumeVector2 start = At(cenote, "_root.Stone");
        const float startTurn = TurnOf(cenote, "_root.Stone");

        std::shared_ptr<Item> lever = MakeItem(*location, TLocationG::kLever);
        location->CloseMessages();
        ASSERT_EQ(UseOn(*location, cenote, "StoneTrigg", lever), eUseUsed);
        EXPECT_FALSE(lever);
        EXPECT_FALSE(ObjectNamed(cenote, "StoneTrigg")->IsActive());
        EXPECT_TRUE(location->mLeverOk->IsActive());
        EXPECT_TRUE(cenote.mScene->GetObjectContentAs<TImageExRenderable>("_root.LeverImg.Img")->IsVisible());
        EXPECT_EQ(Message(*location), L"The rock moves aside.");
        EXPECT_EQ(Count(location->mEvents, "play SND_MG_LEVER_MAKING"), 1);

        ASSERT_NO_FATAL_FAILURE(ClickObject(*location, cenote, "LeverOk"));
        EXPECT_FALSE(location->mLeverOk->IsActive());
        EXPECT_TRUE(location->mbStoneMoved);
        EXPECT_EQ(location->mPlanksTrigger->GetMessageText(), L"The planks could make a raft.");
        EXPECT_EQ(Count(location->mEvents, "play SND_MG_LEVER_USE"), 1);
        Run(c.steps);
        const LumeVector2 end = At(cenote, "_root.Stone");
        // A movement divided by a time of zero would give an infinite or undefined position. That
        // is asked for first, so the cause is named before the distances fail.
        ASSERT_TRUE(std::isfinite(end.x) && std::isfinite(end.y));
        // The distance is the same in every case: the times change how long the shift takes, not
        // where it ends.
        EXPECT_NEAR(end.x - start.x, 10.0f, 0.01f);
        EXPECT_NEAR(end.y - start.y, -10.0f, 0.01f);
        // A positive turn lowers the transform's angle, so the difference is taken from the start.
        // For 30 the angle ends 30 lower, for -45 it ends 45 higher.
        EXPECT_NEAR(startTurn - TurnOf(cenote, "_root.Stone"), turn, 0.05f);
        const auto shadow = cenote.mScene->GetObjectContentAs<TFaderInf>("_root.StalShadow");
        ASSERT_TRUE(shadow);
        EXPECT_FALSE(shadow->GetLoop());
        // The stalactite's shadow takes its time from the scene too, so the same lower limit has
        // to hold for its fader when the time given is zero or negative.
        EXPECT_GE(shadow->GetRiseTime(), TLocationG::kShortestMove);
        DropLocation();
    }
}

TEST_F(LocationGPuzzleTest, TheRaftIsBuiltAfterTheStoneAndItsRideOpensTheTunnelAndRevealsTheTrace)
{
    const std::shared_ptr<RecordingLocationG> location = ArriveG();
    ASSERT_NO_FATAL_FAILURE(EnterCenote(*location));
    TakeUseGamesBase::sSubGame& cenote = location->Cenote();
    ASSERT_NO_FATAL_FAILURE(MoveStone(*location));
    std::shared_ptr<Item> rope = MakeItem(*location, TLocationG::kRope);
    ASSERT_EQ(UseOn(*location, cenote, "PlanksTrigg", rope), eUseUsed);
    EXPECT_FALSE(rope);
    EXPECT_FALSE(location->mPlanksTrigger->IsActive());
    EXPECT_TRUE(location->mRaftBorder->IsActive());
    EXPECT_FALSE(cenote.mScene->GetObjectContentAs<TImageExRenderable>("_root.Planks")->IsVisible());
    EXPECT_TRUE(cenote.mScene->GetObjectContentAs<TImageExRenderable>("_root.Raft.A")->IsVisible());
    EXPECT_EQ(location->mWater->GetMessageText(), L"The water is deep here.");
    EXPECT_EQ(Count(location->mEvents, "play SND_MG_RAFT_BUILD"), 1);

    const std::size_t points = Points(*location);
    // The text is put in by hand, so its disappearance can be seen. It must still be there right
    // after the click and be gone once the ride is over.
    location->mStatute->SetMessageText(L"StatueHint");
    const std::shared_ptr<ClipBase> afloat = cenote.mScene->FindObject("_root.Raft.B");
    ASSERT_TRUE(afloat);
    ASSERT_NO_FATAL_FAILURE(ClickObject(*location, cenote, "RaftBorder"));
    EXPECT_TRUE(location->mbRaftOnWater);
    EXPECT_TRUE(location->mbTraceRevealed) << "the ride passes the trace";
    EXPECT_FALSE(location->mChildrenTrace->mOnClick);
    EXPECT_EQ(Points(*location), points) << "a trace the ride reveals earns nothing";
    EXPECT_FALSE(location->mRaftBorder->IsActive());
    EXPECT_TRUE(location->mRaftWaterButton->IsActive());
    // The arrow's anchor is the tunnel. Its mouse-enter handler was unbound after the set-up, so
    // finding it bound shows that the ride enabled the arrow.
    const auto tunnel = std::dynamic_pointer_cast<ActiveObject>(location->mArrowToH->GetArrowObject());
    ASSERT_TRUE(tunnel);
    EXPECT_TRUE(bool(tunnel->mOnMouseEnter)) << "the arrow to H enabled";
    EXPECT_EQ(location->mTunnel->GetMessageText(), L"");
    EXPECT_EQ(Count(location->mEvents, "play SND_MG_RAFT_ON_WATER"), 1);
    EXPECT_NE(location->mStatute->GetMessageText(), L"") << "the statue's text goes only after the ride";

    // The sample's ride takes 0.5 s; the raft bobs only once it has arrived.
    Run(40);
    // After 40 steps, 0.4 s, the raft is still on its way. Another 20 bring it to 0.6 s, past the
    // 0.5 s of the ride. A bobbing movement set earlier would disturb the glide.
    EXPECT_FALSE(afloat->GetModifier());
    Run(20);
    const LumeVector2 raft = cenote.mScene->FindObject("_root.Raft")->GetWorldPosition();
    EXPECT_NEAR(raft.x, 512.0f, 0.05f);
    EXPECT_NEAR(raft.y, 200.0f, 0.05f);
    EXPECT_TRUE(std::dynamic_pointer_cast<TWaver>(afloat->GetModifier()));
    EXPECT_EQ(location->mStatute->GetMessageText(), L"");

    // A second click on the trace does nothing.
    location->mTraceClick(*location->mChildrenTrace);
    EXPECT_EQ(Points(*location), points);
    ASSERT_NO_FATAL_FAILURE(ClickObject(*location, cenote, "RaftWaterButton"));
    EXPECT_EQ(Message(*location), L"The raft is on the water.");
    DropLocation();
}

TEST_F(LocationGPuzzleTest, TheTraceClickedBeforeTheRideCountsAndTheStatueWaitsForTheRide)
{
    const std::shared_ptr<RecordingLocationG> location = ArriveG();
    ASSERT_NO_FATAL_FAILURE(EnterCenote(*location));
    TakeUseGamesBase::sSubGame& cenote = location->Cenote();
    std::size_t points = Points(*location);
    // A click that comes too early must leave the statue as it was: no points, and the handler
    // still bound for the click after the ride.
    ASSERT_NO_FATAL_FAILURE(ClickObject(*location, cenote, "Statute"));
    EXPECT_EQ(Points(*location), points) << "the statue before the ride";
    EXPECT_TRUE(location->mStatute->mOnClick);

    ASSERT_NO_FATAL_FAILURE(ClickObject(*location, cenote, "G2Trace"));
    EXPECT_TRUE(location->mbTraceRevealed);
    EXPECT_EQ(Points(*location), points + 1) << "a clicked trace earns its points";
    EXPECT_EQ(Message(*location), L"Small footprints: the children passed this way.");
    points = Points(*location);

    ASSERT_NO_FATAL_FAILURE(RideRaft(*location));
    EXPECT_EQ(Points(*location), points) << "the ride reveals it no second time";
    // No time has passed since the raft was pushed off, so the statue counts from that moment and
    // does not wait for the arrival.
    ASSERT_NO_FATAL_FAILURE(ClickObject(*location, cenote, "Statute"));
    EXPECT_EQ(Points(*location), points + 1);
    EXPECT_FALSE(location->mStatute->mOnClick) << "once";
    // Notes are counted by name. The trace was clicked and then passed by the raft, and still has
    // to stand in the notebook once.
    std::map<std::string, int> notes;
    for (const sNotebookNote& note : mHost.mNotebook.GetNotes())
        ++notes[note.msName];
    EXPECT_EQ(notes["G2_ChildrenTrace"], 1);
    EXPECT_EQ(notes["G2_Observation1"], 1);
    DropLocation();
}

TEST_F(LocationGPuzzleTest, TheTunnelAfterTheRideLeavesThroughTheCutsceneToH)
{
    const std::shared_ptr<RecordingLocationG> location = ArriveG();
    ASSERT_NO_FATAL_FAILURE(EnterCenote(*location));
    TakeUseGamesBase::sSubGame& cenote = location->Cenote();
    location->mEvents.clear();
    // The screen log already holds the arrival in G, so the search for the hand-over begins at
    // this index.
    const std::size_t from = mApp.mScreenLog.size();
    CapturedLog log;

    // Before the ride the tunnel does nothing.
    ASSERT_NO_FATAL_FAILURE(ClickObject(*location, cenote, "Tunnel"));
    Run(100);
    EXPECT_EQ(Count(location->mEvents, "play SND_COMMON_NEXT_LOCATION"), 0);
    EXPECT_FALSE(location->mEndCutscene);

    ASSERT_NO_FATAL_FAILURE(RideRaft(*location));
    ASSERT_NO_FATAL_FAILURE(ClickObject(*location, cenote, "Tunnel"));
    // The second click comes while the departure is already under way. A single sound shows that
    // it did not start another one, which would end in two cutscenes.
    ASSERT_NO_FATAL_FAILURE(ClickObject(*location, cenote, "Tunnel"));
    EXPECT_EQ(Count(location->mEvents, "play SND_COMMON_NEXT_LOCATION"), 1) << "one departure";
    EXPECT_EQ(Count(location->mEvents, "stop SOUND_D_FIRE"), 0) << "not before the fade";
    // Stops at the first step that has the cutscene and gives up after 200, which are 2 s. That
    // way the checks below see the moment the cutscene was pushed and not some later one.
    for (int step = 0; step < 200 && !location->mEndCutscene; ++step)
        Run(1);
    ASSERT_TRUE(location->mEndCutscene) << "the cutscene comes after the fade";
    EXPECT_EQ(mApp.mScreens.back(), location->mEndCutscene);
    EXPECT_EQ(Count(location->mEvents, "stop SOUND_D_FIRE"), 1);
    std::size_t endNotes = 0;
    for (const sNotebookNote& note : mHost.mNotebook.GetNotes())
        if (note.msName == "CUTSCENE5_TEXT") {
            ++endNotes;
            EXPECT_EQ(note.mContent,
                      mApp.GetString("CUTSCENE5_TEXT1") + L"\n" + mApp.GetString("CUTSCENE5_TEXT2") + L"\n");
        }
    EXPECT_EQ(endNotes, 1u);
    EXPECT_EQ(ScreenLogged("change screen TLocTest2", from), 0u) << "H waits for the cutscene's end";

    // A weak pointer, so that the test does not keep the cutscene alive. If it is gone by the time
    // of the check, lock() gives null, which no screen in the list equals.
    const std::weak_ptr<Cutscene> cutscene = location->mEndCutscene;
    for (int step = 0; step < 1000 && ScreenLogged("change screen TLocTest2", from) == 0; ++step)
        Run(1);
    EXPECT_EQ(ScreenLogged("change screen TLocTest2", from), 1u);
    EXPECT_EQ(std::count_if(log.Lines().begin(), log.Lines().end(),
                            [](const std::string& line) {
                                return line.rfind("LevelEvent : LevelEnd on 'TLocationG'", 0) == 0;
                            }),
              1);
    // More steps after the hand-over, so that removals still waiting are carried out and a second
    // hand-over would have time to show itself.
    Run(100);
    for (const ScreenRef& screen : mApp.mScreens) {
        EXPECT_NE(screen.get(), location.get()) << "G removed";
        EXPECT_NE(screen.get(), static_cast<Widget*>(cutscene.lock().get())) << "the cutscene removed";
    }
    EXPECT_EQ(ScreenLogged("change screen TLocTest2", from), 1u) << "handed over once";
    // The test's own pointer keeps the location alive after its removal, and so its state can
    // still be read: no sub-scene is current any longer.
    EXPECT_EQ(location->GetCurrentSubGame(), nullptr);
}

TEST_F(LocationGPuzzleTest, TheFishJumpInEitherSubSceneAndWaitWithoutOne)
{
    struct Case {
        const char* name;
        int subScene; // 0 dungeon, 1 cenote
        float delay;
        float low, high;
    };
    // A positive wait is queued again as it is, 5 s for 5 s, and no fish jumps. With zero the
    // dungeon, which has no places to jump from, looks again in 10 s, while the cenote draws a
    // time between 7 and 13 s.
    const Case cases[] = {
        {"a wait passed on", 0, 5.0f, 5.0f, 5.0f},
        {"the dungeon has no jump places", 0, 0.0f, 10.0f, 10.0f},
        {"a cenote jump", 1, 0.0f, 7.0f, 13.0f},
    };
    const std::shared_ptr<RecordingLocationG> location = ArriveG();
    ASSERT_EQ(CommandsOf(*location, "TLocationG::mFishAnim").size(), 1u) << "the set-up's loop";
    ASSERT_NO_FATAL_FAILURE(EnterCenote(*location));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Calls left over are removed first, so the one found afterwards was made by this case.
        // CommandsOf returns a vector of its own, so removing while going through it is harmless.
        for (const std::shared_ptr<TCommand>& command : CommandsOf(*location, "TLocationG::mFishAnim"))
            location->GetCommandManager().Remove(command);
        // The sub-scene is set directly and not through its door, which keeps the bar, the search
        // and the hints out of this test.
        location->SetCurrentSubGame(c.subScene == 0 ? &location->Dungeon() : &location->Cenote());
        location->mFishAnim(c.delay);
        const auto next = CommandsOf(*location, "TLocationG::mFishAnim");
        ASSERT_EQ(next.size(), 1u);
        EXPECT_GE(next[0]->GetDelay(), c.low);
        EXPECT_LE(next[0]->GetDelay(), c.high);
    }
    location->SetCurrentSubGame(&location->Cenote());
    DropLocation();

    // Without a current sub-scene (a location not yet set up) the timer waits 5 s.
    TLocationG idle(&mApp);
    idle.mFishAnim(0.0f);
    const auto waiting = CommandsOf(idle, "TLocationG::mFishAnim");
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_FLOAT_EQ(waiting[0]->GetDelay(), 5.0f);
}
// A save taken while one of the dungeon's timed steps waits holds that step:
// the dungeon read from it comes to what the step brings, as the one played on does.
TEST_F(LocationGPuzzleTest, AStepPendingAtASaveRunsAfterTheLoad)
{
    // Captures the fixture, whose EnterCenote it calls. It stops right after the raft is pushed
    // off, so the steps due at the end of the ride are still waiting when the state is saved.
    const auto ride = [this](TLocationG& l) {
        ASSERT_NO_FATAL_FAILURE(EnterCenote(l));
        l.mStatute->SetMessageText(L"StatueHint");
        ASSERT_NO_FATAL_FAILURE(RideRaft(l));
    };
    // Each case names a step, plays up to the point where it is pending and then tells whether it
    // has taken effect. The test on the result must be false while the step waits; otherwise it
    // would prove nothing about the load.
    const PendingStep<TLocationG> cases[] = {
        {"the raft afloat once arrived", ride,
         [](TLocationG& l) {
             const std::shared_ptr<ClipBase> afloat = l.Cenote().mScene->FindObject("_root.Raft.B");
             return afloat && std::dynamic_pointer_cast<TWaver>(afloat->GetModifier()) != nullptr;
         }},
        {"the statue's text cleared after the ride", ride,
         [](TLocationG& l) { return l.mStatute->GetMessageText().empty(); }},
        {"the ending's cutscene after the fade",
         [ride](TLocationG& l) {
             // The ride opens the tunnel, and the click starts the fade. The cutscene comes after
             // that fade, so it is not yet there when the state is saved.
             ride(l);
             ASSERT_NO_FATAL_FAILURE(ClickObject(l, l.Cenote(), "Tunnel"));
         },
         [](TLocationG& l) { return l.mEndCutscene != nullptr; }},
    };
    // The arrival is passed as a function so that it can be repeated for the location read from
    // the save. It makes the plain class, since the state is saved and loaded as TLocationG.
    ExpectStepsPendingAtASaveRunAfterTheLoad<TLocationG>(cases, [this] { return ArrivePlain(); });
}

} // namespace
} // namespace Lume::Testing
