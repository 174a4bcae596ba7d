// The location frame through TLocTest: construction, the set-up behind the
// fade, the hand-over to the next location and its latch, leaving, drawing
// with the held item, and the registered handlers.

#include "locations/support/LocationTestSupport.h"

#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/ChangeLocationPtr.h"
#include "graphics/MemoryImage.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemSlot.h"
#include "objects/NotebookInfo.h"
#include "objects/ObjectsContainer.h"
#include "support/CapturedLog.h"
#include "scene/Fader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

// Takes a TLocTest from construction to departure on the fixture's app and judges it by what it
// leaves behind: the host's call list, the app's screen log, the captured log text and the weak
// pointers in mMade. Tests that need a location in place obtain it from ArriveTLocTest, act on it,
// then advance time with Run, where one step counts as 10 ms. A mark taken from the screen log's
// size before the action lets ScreenLogFrom leave out the entries of the arrival. Set-up and
// departure both sit behind a 0.4 s fade, so the step counts are chosen to fall just before or
// just after step 40.
class LocationFrameTest : public LocationTest {};

// --- Construction --------------------------------------------------------------------

TEST_F(LocationFrameTest, BothConstructorsBuildTheFrameAndLoadNoFile)
{
    struct Case {
        const char* name;
        // A maker instead of a finished object, so that construction happens inside the loop,
        // after the host's call list has been emptied.
        std::function<std::shared_ptr<TLocTest>()> make;
    };
    const Case cases[] = {
        {"arrival", [this] { return std::make_shared<TLocTest>(&mApp); }},
        {"for loading", [] { return std::make_shared<TLocTest>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's host is shared by both cases; without this the second comparison would
        // also see the calls of the first constructor.
        mHost.mCalls.clear();
        const std::shared_ptr<TLocTest> location = c.make();
        // The groups are looked up in the class's order.
        EXPECT_EQ(mHost.mCalls, (std::vector<std::string>{"FindGroupExtractor LocTestArt",
                                                          "FindGroupExtractor LocTestGame"}));
        ASSERT_EQ(location->GetGroups().size(), 2u);
        EXPECT_EQ(location->GetGroups()[0].first, "LocTestArt");
        const auto& records = *location->GetSubGames();
        EXPECT_EQ(records[0], &location->Room());
        EXPECT_EQ(records[1], &location->Cellar());
        // The table has room beyond the two sub-scenes, and the slot after the last one is null.
        EXPECT_EQ(records[2], nullptr);
        EXPECT_EQ(location->GetCurrentSubGame(), &location->Room());
        ASSERT_TRUE(location->Room().mScene);
        // No scene file is read before the set-up.
        EXPECT_EQ(location->Room().mScene->FindObject("_root.Door"), nullptr);
        EXPECT_TRUE(location->Room().mObjects.empty());
        EXPECT_EQ(location->GetSetUpCount(), 0);
        EXPECT_FALSE(location->GetCriticalMoments());
    }
}

TEST_F(LocationFrameTest, ItemGroupsEndAtAnAllNullRecord)
{
    // One flat table holds several groups, and the group index counts the all-null records passed.
    // Group 0 is Key and Rope, the null record ends it, group 1 is Coin, and the last null record
    // ends that.
    const LocationBase::ItemRecord table[] = {
        {"Key", "Key", "KeyDef"}, {"Rope", "Rope", "RopeDef"}, {}, {"Coin", "Coin", "CoinDef"}, {},
    };
    EXPECT_EQ(LocationBase::ItemGroup(table, 0).size(), 2u);
    ASSERT_EQ(LocationBase::ItemGroup(table, 1).size(), 1u);
    EXPECT_EQ(LocationBase::ItemGroup(table, 1)[0].Names(),
              (TakeUseGamesBase::ItemNames{"Coin", "Coin", "CoinDef"}));
    // Group 2 would begin right after the last null record, which is already the end of the table.
    // The lookup has to stop at the table's bounds here, as there is no further null record to
    // stop it; index 7 lies beyond in the same way.
    EXPECT_TRUE(LocationBase::ItemGroup(table, 2).empty());
    EXPECT_TRUE(LocationBase::ItemGroup(table, 7).empty());
}

// --- Set-up -------------------------------------------------------------------------

TEST_F(LocationFrameTest, TheSetUpRunsOnceAtTheFirstUpdateAfterTheCover)
{
    auto location = std::make_shared<TLocTest>(&mApp);
    // The object comes straight from make_shared, so its weak reference to itself is filled in by
    // hand, before the push puts it to work.
    location->mWeakSelf = location;
    location->SetImage(mApp.GetImage(kBlackImage));
    CapturedLog log;
    mApp.PushScreen(location, false);
    EXPECT_TRUE(LocationLogHas(log, "AddedToManager - TLocTest"));
    // Start has reset the location before anything was queued.
    EXPECT_EQ(location->miResets, 1);
    // A screen arrives covered: nothing to wait for.
    Run(1);
    EXPECT_EQ(location->GetSetUpCount(), 1);
    Run(100);

    struct Case {
        float alpha;
        // The earliest step at which the set-up may run. A half-covered screen waits the full 40
        // steps just like a clear one, so the wait is not shortened by the starting alpha; only
        // full cover at 1.0 lets the first update do it.
        int firstStep;
    };
    // 0.4 s of cover at 10 ms a step: the set-up sits in the update that reaches it.
    const Case cases[] = {{0.0f, 40}, {0.5f, 40}, {1.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        // One location serves all three cases and its counters keep growing, so each case compares
        // against the values it started with.
        const int before = location->GetSetUpCount();
        const int resetsBefore = location->miResets;
        location->GetScreenFader()->SetAlpha(c.alpha);
        location->Start();
        EXPECT_EQ(location->miResets, resetsBefore + 1);
        EXPECT_EQ(location->GetSetUpCount(), before);
        int firstStep = 0;
        // The loop goes on to step 100 even after the set-up was seen, so that a second run of it
        // would show in the final count.
        for (int step = 1; step <= 100; ++step) {
            Run(1);
            if (firstStep == 0 && location->GetSetUpCount() > before)
                firstStep = step;
        }
        // One step of slack is allowed: 40 or 41 for the cases that wait, 1 or 2 for the covered
        // one.
        EXPECT_GE(firstStep, c.firstStep);
        EXPECT_LE(firstStep, c.firstStep + 1);
        EXPECT_EQ(location->GetSetUpCount(), before + 1);
    }
}

TEST_F(LocationFrameTest, TheSetUpBuildsTheSubScenesWithTheSharedParts)
{
    const std::shared_ptr<TLocTest> location = ArriveTLocTest();
    Scene& room = *location->Room().mScene;
    // The shared parts took their placeholders; the inventory kept its place.
    ExpectSharedPartsBound(*location);
    EXPECT_FLOAT_EQ(room.FindTransform("_root.Inventory")->GetWorldPosition().x, 152.0f);
    // The placeholder object must exist while its content is null. It is filled just for the
    // drawing, as the drawing test below shows.
    ASSERT_TRUE(room.FindObject("_root.Picked"));
    EXPECT_FALSE(room.GetObjectContent("_root.Picked"));
    // The object table: handlers bound, the chest inactive until the door opens.
    ASSERT_TRUE(location->mDoor && location->mChest && location->mLamp && location->mGate);
    EXPECT_TRUE(location->mDoor->mOnClick && location->mDoor->mOnUse);
    EXPECT_FALSE(location->mLamp->mOnClick);
    EXPECT_FALSE(location->mChest->IsActive());
    EXPECT_TRUE(location->mDoor->IsActive());
    // Counting instead of searching catches a gate entered twice as well as one that is absent.
    EXPECT_EQ(
        std::count(location->Cellar().mObjects.begin(), location->Cellar().mObjects.end(), location->mGate),
        1);
    // The first sub-scene was entered silently, with the major hint shown and the state load asked for.
    EXPECT_EQ(location->GetCurrentSubGame(), &location->Room());
    EXPECT_TRUE(location->Room().mbNoWalkSnd);
    EXPECT_TRUE(location->IsMajorHintShown());
    EXPECT_TRUE(location->GetCriticalMoments());
    EXPECT_EQ(location->GetHints().size(), 2u);
    EXPECT_TRUE(Discovered("A"));
    EXPECT_FALSE(location->IsLoadRequested());
}

TEST_F(LocationFrameTest, ASceneFileThatFailsToParseIsLoggedAndTheSetUpGoesOn)
{
    auto location = std::make_shared<TLocTest2>(&mApp);
    // Naming the file after construction is early enough, because the scene file is read by the
    // set-up and not by the constructor.
    location->msSceneFile = "loc_test_broken.xml";
    CapturedLog log;
    Arrive(location);
    EXPECT_NE(log.Text().find("loc_test_broken.xml"), std::string::npos) << log.Text();
    EXPECT_TRUE(location->mbVisited);
    EXPECT_EQ(location->GetCurrentSubGame(), location->GetSubGames()->at(0));
    EXPECT_TRUE(location->IsMajorHintShown());
    // Another 50 steps show that a failed parse does not make the location repeat its set-up.
    Run(50);
    EXPECT_EQ(location->GetSetUpCount(), 1);
}

// --- The hand-over ----------------------------------------------------------------------

TEST_F(LocationFrameTest, TheHandOverBuildsTheNextLocationAtOnceAndSwapsAfterTheFade)
{
    UseProfile();
    const std::shared_ptr<TLocTest> location = ArriveTLocTest();
    location->mSounds.clear();
    const std::size_t mark = mApp.mScreenLog.size();
    CapturedLog log;
    location->mGoToNextLevelNow();
    // The next location exists from the handler on; nothing has changed on screen.
    ASSERT_EQ(mMade.size(), 1u);
    // mMade holds weak pointers, so the lock both proves that the next location is alive and keeps
    // it alive for the checks below.
    const std::shared_ptr<GamesBase> next = mMade[0].lock();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->GetTypeName(), "TLocTest2");
    EXPECT_EQ(location->GetNextLocation(), next);
    EXPECT_EQ(location->mSounds, std::vector<std::string>{"SND_COMMON_NEXT_LOCATION"});
    // 35 steps are 350 ms, still inside the 0.4 s fade, so no screen change may be logged yet. The
    // 10 steps after that bring the total to 450 ms, past its end.
    Run(35);
    EXPECT_TRUE(ScreenLogFrom(mark).empty());
    Run(10);
    // The order matters: the old location is marked for removal first, but "removed" comes after
    // "push keep", so the next location is on the stack before the old one goes.
    EXPECT_EQ(ScreenLogFrom(mark), (std::vector<std::string>{"change screen TLocTest2", "remove later",
                                                             "level end 1", "push keep", "removed"}));
    EXPECT_EQ(mApp.mScreens.size(), 1u);
    EXPECT_EQ(mApp.mScreens.back(), next);
    Run(50);
    EXPECT_EQ(std::static_pointer_cast<TLocTest2>(next)->GetSetUpCount(), 1);
    EXPECT_TRUE(LocationLogHas(log, "AddedToManager - TLocTest2"));
}

TEST_F(LocationFrameTest, ALocationWithoutAnAppOfItsOwnBuildsTheNextOnTheRunningApp)
{
    // A saved screen read while no application was running has none of its own.
    const auto location = std::make_shared<TLocTest>(nullptr);
    location->mWeakSelf = location;
    ASSERT_EQ(location->GetApp(), nullptr);
    // A null cutscene is accepted, and the next location is made within the call, so no step has
    // to run before mMade is read.
    EXPECT_TRUE(location->GoToNextLocationAfterCutscene("TLocationB", nullptr));
    ASSERT_EQ(mMade.size(), 1u);
    const std::shared_ptr<GamesBase> next = mMade[0].lock();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->GetApp(), &mApp);
}

TEST_F(LocationFrameTest, AClassWithoutAMakerStaysAndMayTryAgain)
{
    struct Case {
        const char* name;
        // The two refusals differ in wording: a class that is known but has an empty maker is "not
        // available", while a name that is no location class is "not a location".
        const char* line;
    };
    const Case cases[] = {
        {"TLocationL", "Location class 'TLocationL' is not available\n"},
        {"TLocationZ", "Location class 'TLocationZ' is not a location\n"},
    };
    // A known class whose maker is gone; the test's maker scope restores it.
    ASSERT_TRUE(RegisterLocationClass("TLocationL", {}));
    const std::shared_ptr<TLocTest> location = ArriveTLocTest();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t mark = mApp.mScreenLog.size();
        CapturedLog log;
        EXPECT_FALSE(location->GoToNextLocation(c.name));
        EXPECT_TRUE(LocationLogHas(log, c.line));
        EXPECT_FALSE(location->IsDeparting());
        // 60 steps outlast the 0.4 s fade, so a swap queued in spite of the refusal would have
        // reached the screen log by now. The same location then serves the second case, which
        // relies on the first refusal leaving the latch open.
        Run(60);
        EXPECT_TRUE(ScreenLogFrom(mark).empty());
        EXPECT_EQ(mApp.mScreens.back(), location);
    }
    EXPECT_TRUE(mMade.empty());
}

TEST_F(LocationFrameTest, ASecondDepartureWithinTheFadeIsRefused)
{
    struct Case {
        const char* name;
        std::function<bool(TLocTest&)> second;
    };
    const Case cases[] = {
        {"hand-over", [](TLocTest& l) { return l.GoToNextLocation("TLocationB"); }},
        {"after a cutscene",
         [](TLocTest& l) { return l.GoToNextLocationAfterCutscene("TLocationB", nullptr); }},
        {"leave",
         [](TLocTest& l) {
             // Leave gives no result to pass on, so the constant false merely satisfies the common
             // check. For this case the log line and the entry counts below carry the proof.
             l.Leave();
             return false;
         }},
    };
    UseProfile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that a size of 1 below means that only the first departure
        // built a location.
        mMade.clear();
        const std::shared_ptr<TLocTest> location = ArriveTLocTest();
        const std::size_t mark = mApp.mScreenLog.size();
        CapturedLog log;
        EXPECT_TRUE(location->GoToNextLocation("TLocationB"));
        // 100 ms into the 0.4 s fade the first departure is latched but not yet carried out.
        Run(10);
        EXPECT_FALSE(c.second(*location));
        EXPECT_NE(log.Text().find("ignored - the location is already leaving"), std::string::npos);
        Run(60);
        EXPECT_EQ(mMade.size(), 1u);
        const std::vector<std::string> entries = ScreenLogFrom(mark);
        EXPECT_EQ(std::count(entries.begin(), entries.end(), "level end 1"), 1);
        // "level end 0" and "pop later" are the entries of a Leave; either one would mean that the
        // refused departure had gone through as well.
        EXPECT_EQ(std::count(entries.begin(), entries.end(), "level end 0"), 0);
        EXPECT_EQ(std::count(entries.begin(), entries.end(), "change screen TLocTest2"), 1);
        EXPECT_EQ(std::count(entries.begin(), entries.end(), "pop later"), 0);
        // A new start opens the latch again.
        location->Start();
        EXPECT_FALSE(location->IsDeparting());
        // The next case arrives with a location of its own, so this one and whatever the host
        // still keeps in mPending are dropped first.
        DropLocation();
        mHost.mPending.clear();
    }
}

TEST_F(LocationFrameTest, TheHandOverAfterACutsceneRemovesItAtOnceAndWaitsForNothing)
{
    UseProfile();
    const std::shared_ptr<TLocTest> location = ArriveTLocTest();
    const std::shared_ptr<TestWidget> cutscene = std::make_shared<TestWidget>(&mApp);
    mApp.PushScreen(cutscene, false);
    Run(1);
    location->mSounds.clear();
    const std::size_t mark = mApp.mScreenLog.size();
    EXPECT_TRUE(location->GoToNextLocationAfterCutscene("TLocationB", cutscene.get()));
    // No step runs between the call and this check, so the entries come from the call itself and
    // not from a fade. The first "remove later" is the cutscene's, the second the location's own.
    EXPECT_EQ(ScreenLogFrom(mark), (std::vector<std::string>{"remove later", "change screen TLocTest2",
                                                             "remove later", "level end 1"}));
    // With no current sub-scene the old location draws nothing while it waits on the stack for its
    // removal.
    EXPECT_EQ(location->GetCurrentSubGame(), nullptr);
    EXPECT_TRUE(location->mSounds.empty());
    // The removals were only queued; these steps carry them out and leave the next location as the
    // single screen.
    Run(2);
    EXPECT_EQ(mApp.mScreens.size(), 1u);
    ASSERT_FALSE(mMade.empty());
    EXPECT_EQ(mApp.mScreens.back(), mMade[0].lock());
}

TEST_F(LocationFrameTest, LeavingPopsTheScreenAndEndsTheLevelUncompleted)
{
    UseProfile();
    const std::shared_ptr<TLocTest> location = ArriveTLocTest();
    const std::size_t mark = mApp.mScreenLog.size();
    location->Leave();
    Run(35);
    EXPECT_TRUE(ScreenLogFrom(mark).empty());
    Run(10);
    // Unlike a hand-over, which logs "level end 1", leaving ends the level with 0, and it builds
    // no successor.
    EXPECT_EQ(ScreenLogFrom(mark), (std::vector<std::string>{"pop later", "level end 0", "popped"}));
    EXPECT_TRUE(mMade.empty());
}

// --- Drawing -----------------------------------------------------------------------------

// Notes what "_root.Picked" of its scene holds whenever the scene draws it.
class LocationPickedProbe : public TRenderable {
public:
    explicit LocationPickedProbe(Scene* scene) : mScene(scene) {}
    void Draw(Graphics*, const LumeTransform2D&) override
    {
        // One entry is added per draw, empty or not, so the size of mSeen counts the draws and a
        // null entry means that the placeholder was empty at that moment.
        mSeen.push_back(mScene->GetObjectContent("_root.Picked"));
    }
    // Not owned. The probe is itself handed to this scene as content, so an owning pointer here
    // could tie the two to each other.
    Scene* mScene;
    std::vector<std::shared_ptr<TClipContent>> mSeen;
};

TEST_F(LocationFrameTest, ThePickedPlaceholderHoldsTheHeldItemOnlyWhileTheSceneDraws)
{
    const std::shared_ptr<TLocTest> location = ArriveTLocTest();
    Scene& room = *location->Room().mScene;
    auto probe = std::make_shared<LocationPickedProbe>(&room);
    ASSERT_TRUE(room.SetObjectContent("_root.Probe", probe));
    MemoryImage picture;
    picture.Create(1024, 768);

    mApp.DrawWidgets(picture);
    ASSERT_EQ(probe->mSeen.size(), 1u);
    EXPECT_FALSE(probe->mSeen[0]);

    // A fatal assertion inside a helper returns from the helper alone; the wrapper ends the test
    // too, before it goes on without a held key.
    ASSERT_NO_FATAL_FAILURE(HoldKey(*location));
    mApp.DrawWidgets(picture);
    ASSERT_EQ(probe->mSeen.size(), 2u);
    EXPECT_EQ(probe->mSeen[1], std::static_pointer_cast<TClipContent>(location->mKey));
    // Read after the draw: the item has already been taken out again, although the probe saw it
    // during the draw.
    EXPECT_FALSE(room.GetObjectContent("_root.Picked"));

    // Without a current sub-scene nothing of the location is drawn.
    location->GoToNextLocationAfterCutscene("TLocationB", nullptr);
    mApp.DrawWidgets(picture);
    EXPECT_EQ(probe->mSeen.size(), 2u);
}

// --- Registered handlers ----------------------------------------------------------------

TEST_F(LocationFrameTest, EveryHandlerIsRegisteredUnderItsNameInOrder)
{
    // The vectors are compared element by element, so a handler that is renamed, moved or given
    // another signature fails the test, as does one added or dropped.
    const std::vector<RegisteredHandler> expected = {
        {"TLocTest::mGoToNextLevelNow", "void()"},
        {"TLocTest::mOnPending", "void()"},
        {"TLocTest::mSetLampLit", "void(bool)"},
        {"TLocTest::mSetCounter", "void(int)"},
        {"TLocTest::mSetLampLevel", "void(float)"},
        {"TLocTest::mClickDoor", "click"},
        {"TLocTest::mClickChest", "click"},
        {"TLocTest::mClickArrow", "click"},
        {"TLocTest::mClickGate", "click"},
        {"TLocTest::mUseOnObject", "use"},
        {"TLocTest::mUseOnLamp", "use"},
        {"TLocTest::mOnKeyHung", "slot"},
    };
    const std::vector<RegisteredHandler> handlers = RegisteredHandlers<TLocTest>("TLocTest");
    EXPECT_EQ(handlers, expected);
    // The same list tallied by signature; the counts add up to the 12 entries above.
    std::map<std::string, int> counts;
    for (const RegisteredHandler& handler : handlers)
        ++counts[handler.second];
    EXPECT_EQ(counts, (std::map<std::string, int>{{"void()", 2},
                                                  {"void(bool)", 1},
                                                  {"void(int)", 1},
                                                  {"void(float)", 1},
                                                  {"click", 4},
                                                  {"use", 2},
                                                  {"slot", 1}}));
}

TEST_F(LocationFrameTest, SavedCallsHaveTheFormsAndHandleSizesOfTheirSignatures)
{
    auto location = std::make_shared<TLocTest>(&mApp);
    // The raw cases bind this bare pointer, which stays valid because location lives until the end
    // of the test.
    TLocTest* raw = location.get();
    using Click = std::function<void(ActiveObject&)>;
    using Use = std::function<eUseResult(ActiveObject&, std::shared_ptr<Item>&)>;
    struct Case {
        const char* name;
        std::function<void(BinaryOArchive&)> save;
        // The form depends on what is left to pass and on how the object is held: 4 raw and 5
        // shared for calls without arguments, 2 raw and 3 shared for click and use handlers.
        int form;
        // The object takes 4 when raw and 8 when shared, and a bound argument adds its own size: 1
        // for a bool, 4 for an int or a float. So void(bool) shared is 8 + 1 = 9, and void(int)
        // raw is 4 + 4 = 8.
        int size;
    };
    // Binding the argument turns void(bool), void(int) and void(float) into plain void() calls, so
    // one helper serves them all. Click and use handlers still expect arguments and are wrapped in
    // their own function types instead.
    const auto call = [](std::function<void()> f) {
        // The function is captured by value because the closure runs later, in the loop, when the
        // parameter is gone.
        return [f](BinaryOArchive& ar) { SaveBoostFunction(ar, f); };
    };
    const Case cases[] = {
        {"void() raw", call(BindMember(&TLocTest::mOnPending, raw)), 4, 4},
        {"void() shared", call(BindMember(&TLocTest::mOnPending, location)), 5, 8},
        {"void(bool) raw", call(BindMember(&TLocTest::mSetLampLit, raw, true)), 4, 5},
        {"void(bool) shared", call(BindMember(&TLocTest::mSetLampLit, location, true)), 5, 9},
        {"void(int) raw", call(BindMember(&TLocTest::mSetCounter, raw, 7)), 4, 8},
        {"void(int) shared", call(BindMember(&TLocTest::mSetCounter, location, 7)), 5, 12},
        {"void(float) raw", call(BindMember(&TLocTest::mSetLampLevel, raw, 0.5f)), 4, 8},
        {"void(float) shared", call(BindMember(&TLocTest::mSetLampLevel, location, 0.5f)), 5, 12},
        {"click raw",
         [raw](BinaryOArchive& ar) { SaveBoostFunction(ar, Click(BindMember(&TLocTest::mClickDoor, raw))); },
         2, 4},
        {"click shared",
         [location](BinaryOArchive& ar) {
             SaveBoostFunction(ar, Click(BindMember(&TLocTest::mClickDoor, location)));
         },
         3, 8},
        {"use raw",
         [raw](BinaryOArchive& ar) { SaveBoostFunction(ar, Use(BindMember(&TLocTest::mUseOnLamp, raw))); }, 2,
         4},
        {"use shared",
         [location](BinaryOArchive& ar) {
             SaveBoostFunction(ar, Use(BindMember(&TLocTest::mUseOnLamp, location)));
         },
         3, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SavedFormAndSize(c.save), std::make_pair(c.form, c.size));
    }
}

} // namespace
} // namespace Lume::Testing
