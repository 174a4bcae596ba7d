// The hidden-object list: its layout and drawing with the fake font, its
// counting, the pulse and flight of found items on the fake clock, start and
// finish with their sounds, stopwatch and statistics, the penalty for random
// clicking, the lists a take-and-use screen makes from hidden-object items
// (the test location's hidden-object room, built from its scene file), and
// the list's record. The room played through the window is drawn into
// ho-list.png in the build tree.
#include "game/TestLocation.h"

#include "app/AppGlobals.h"
#include "common/RuntimeRand.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "clips/SceneDefinitions.h"
#include "graphics/Graphics.h"
#include "graphics/Matrix.h"
#include "graphics/MemoryImage.h"
#include "objects/HiddenObjectsList.h"
#include "platform/HeadlessWindow.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ObjectsContainer.h"
#include "registry/BinaryArchive.h"
#include "registry/Binders.h"
#include "registry/SavedState.h"
#include "support/CapturedLog.h"
#include "registry/StoredPointers.h"
#include "resources/ResourceManager.h"
#include "scene/BezierPath.h"
#include "support/FakeFont.h"
#include "support/RecordingImage.h"

#include <boost/serialization/shared_ptr.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

using HoBytes = std::vector<std::uint8_t>;
using HoStrings = std::vector<std::string>;

// A location that keeps the cursor paths it is asked to run.
class PathLocation : public TestLocation {
public:
    using TestLocation::TestLocation;
    // Keeps the path and its duration under the same index in two vectors, then passes both on, so
    // the cursor still moves as in the base class. A path that is not a cBezierPath is stored as
    // null by the cast, which would show up where a test reads its points.
    void StartCursorPath(std::shared_ptr<Path> path, float duration) override
    {
        mPaths.push_back(std::dynamic_pointer_cast<cBezierPath>(path));
        mPathTimes.push_back(duration);
        // The move comes last because the cast above still needs the pointer.
        TestLocation::StartCursorPath(std::move(path), duration);
    }
    std::vector<std::shared_ptr<cBezierPath>> mPaths;
    std::vector<float> mPathTimes;
};

// Gives the tests solid-colour item images, a fake font and a strike image. Font and strike image
// are class-wide values of HiddenObjectsList, shared by the lists of a test, so they are set once
// here and taken back in the destructor.
class HiddenObjectsTest : public TakeUseTest {
protected:
    HiddenObjectsTest()
    {
        // The sizes and colours are used by the tests: the vase's 240 by 180 gives a diagonal of
        // 300, which makes it shrink in flight, and the strike's pure red is looked up as a pixel
        // in the saved picture.
        LoadSolidImages("HiddenObjects", {{"IMAGE_HO_SHELL", 40, 30, 0xFFF0E0C0u},
                                          {"IMAGE_HO_COIN", 30, 30, 0xFFFFD700u},
                                          {"IMAGE_HO_VASE", 240, 180, 0xFF3060C0u},
                                          {"IMAGE_HO_STRIKE", 100, 4, 0xFFFF0000u}});
        HiddenObjectsList::SetFont(&mFont);
        HiddenObjectsList::SetStrikeImage(mApp.GetImage("IMAGE_HO_STRIKE"));
    }
    // The reset runs before the members are destroyed, so the class never keeps the address of a
    // dead mFont.
    ~HiddenObjectsTest() override { HiddenObjectsList::ResetClassValues(); }

    // The location with its hidden-object room, pushed, set up and showing the
    // room; the start hint closed.
    std::shared_ptr<PathLocation> PushRoom()
    {
        auto location = std::make_shared<PathLocation>(&mApp);
        // The location is made with make_shared outside the fixture's own push, so its weak
        // pointer to itself is filled in here, before the screen is pushed.
        location->mWeakSelf = location;
        // Both flags have to be in place before the steps below, because those steps run the
        // set-up that reads them.
        location->mHiddenObjectRoom = true;
        location->mShowMajorHintAtSetUp = false;
        location->SetImage(mApp.GetImage(kBlackImage));
        mApp.PushScreen(location, false);
        // Set-up happens during the ticks after the push. The limit of 200 turns a set-up that
        // never comes into a failed expectation instead of an endless loop.
        for (int step = 0; step < 200 && location->mSetUps == 0; ++step)
            mApp.Step(1);
        EXPECT_EQ(location->mSetUps, 1);
        mLocation = location;
        location->GoToSubGame(&location->Third());
        location->CloseTutorialBox();
        // One more tick lets the room run once with the hint closed before a test clicks in it.
        mApp.Step(1);
        return location;
    }

    // An item of the type in the location's current scene, made as the hidden-object items are.
    std::shared_ptr<Item> MakeItem(TestLocation& location, const std::string& name, const std::string& type,
                                   const char* image = "IMAGE_HO_SHELL")
    {
        ItemCreateParams params;
        params.name = name;
        // The type goes in as secondName. Lists match items by this type and not by name, so
        // "Shell1" and "Shell2" can both count as "Shell".
        params.secondName = type;
        params.layerImage = image;
        params.icon = image;
        params.itemImage = image;
        const std::shared_ptr<Item> item = location.BuildItem(params, "_root");
        EXPECT_NE(item, nullptr);
        return item;
    }

    static int CountOf(const HoStrings& names, const std::string& name)
    {
        return int(std::count(names.begin(), names.end(), name));
    }
    // The hidden-object list events among the statistics events since the last call.
    HoStrings ListEvents()
    {
        HoStrings events = TakeStatsEvents();
        // rfind with position 0 can match only at the very start, which makes it a prefix test.
        // The events of other kinds are dropped for good, since the call above has already taken
        // them.
        std::erase_if(events, [](const std::string& event) { return event.rfind("HOList", 0) != 0; });
        return events;
    }

    TestSupport::FakeFont mFont;
};

// --- Layout and drawing ----------------------------------------------------------------

struct LayoutCase {
    // Names the case in failure messages and also steers it: the text "counts hidden" is what
    // switches the counts off in the loop below, so renaming that case changes what it tests.
    const char* what;
    int columnSize;
    std::vector<std::pair<std::wstring, int>> kinds;
    int spacing;
    float marginX;
    float marginY;
    // Where each entry is written (the rectangle's corner), and its text.
    std::vector<std::tuple<int, int, std::wstring>> entries;
    // The first call expected on the recording image, which shows that the panel is drawn before
    // the entries.
    std::string panel;
};

// Lays out, starts and draws one list per case, then compares margins, text positions, entry
// rectangles and the panel with hand-worked numbers. In the first case the second column starts at
// 100 + 16 + 80 + 518 = 714. The first row's corner lies at 200 + 10 + 13 - 2 = 221 (list, ascent,
// margin, padding), and the next one 12 lower at 233.
TEST(HiddenObjectsListLayout, ColumnsSpacingMarginsAndEntriesFollowTheKindsAndTheFont)
{
    TestSupport::FakeFont font;
    HiddenObjectsList::SetFont(&font);
    // Fake font: advance 10, ascent 10, ascent padding 2, height 12. The list
    // is drawn at (100, 200); its first kind has one find.
    const std::vector<LayoutCase> cases = {
        {"three kinds, columns of two",
         2,
         {{L"Name", 3}, {L"Coin", 1}, {L"Vase", 1}},
         // 710 - 2 * 16 - 2 * 80 over one gap; (50 - 2 * 12) / 2.
         518,
         16.0f,
         13.0f,
         {{116, 221, L"Name 1/3"}, {116, 233, L"Coin"}, {714, 221, L"Vase"}},
         // Two columns (3 / 2 + 1) of 598 and the margins; two rows.
         "FillRect(100,200,1228,50 0,0,0,96 0)"},
        {"one kind, one centred column",
         99,
         {{L"Name", 1}},
         0,
         335.0f,
         19.0f,
         {{435, 227, L"Name"}},
         "FillRect(100,200,710,50 0,0,0,96 0)"},
        {"counts hidden",
         99,
         {{L"Name", 3}},
         0,
         335.0f,
         19.0f,
         {{435, 227, L"Name"}},
         "FillRect(100,200,710,50 0,0,0,96 0)"},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        HiddenObjectsList list;
        list.SetShowCounts(std::string(c.what) != "counts hidden");
        list.SetColumnSize(c.columnSize);
        // The type is the name narrowed character by character, which works because the names are
        // plain ASCII. The same conversion below finds the first kind again.
        for (const auto& [name, count] : c.kinds)
            list.AddHiddenType(name, std::string(name.begin(), name.end()), count);
        // Spacing and margins come from the widest entry and the number of rows, so the layout
        // runs after the last kind and the column size are set. "Name" alone is 40 wide, which
        // leaves (710 - 40) / 2 = 335 on either side and (50 - 12) / 2 = 19 above.
        list.LayoutColumns();
        EXPECT_EQ(list.GetColumnSpacing(), c.spacing);
        EXPECT_EQ(list.GetMargin().x, c.marginX);
        EXPECT_EQ(list.GetMargin().y, c.marginY);
        // Names are drawn for a running list only, so the list has to start before it is drawn.
        list.Start();
        // One find turns the first entry into "Name 1/3". In the case with a count of one it
        // completes the kind, whose entry still stays black because no found colour is switched on
        // here.
        list.FoundItem(std::string(c.kinds[0].first.begin(), c.kinds[0].first.end()));

        // Wide enough for the first case, whose panel runs from x 100 to x 1328 and would not fit
        // on a 1024 pixel screen.
        TestSupport::RecordingImage target(4096, 768);
        Graphics g(&target);
        // An unusual colour, so that the check at the end of the loop can tell a restored colour
        // from one that Draw left behind.
        g.SetColor(Color(1, 2, 3, 4));
        font.mDrawn.clear();
        list.Draw(&g, MakeTranslationTransform(100.0f, 200.0f));
        ASSERT_EQ(font.mDrawn.size(), c.entries.size());
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            const auto& [x, y, text] = c.entries[i];
            // The font writes on the baseline, ascent minus padding below the corner.
            EXPECT_EQ(font.mDrawn[i].x, x) << i;
            // The 8 is the ascent of 10 less the padding of 2. The rectangle checked below starts
            // a full ascent above this baseline, at y + 8 - 10, and is relative to the list at y
            // 200, hence y - 202: the first entry at 221 gives 19.
            EXPECT_EQ(font.mDrawn[i].y, y + 8) << i;
            EXPECT_EQ(font.mDrawn[i].text, text) << i;
            EXPECT_EQ(font.mDrawn[i].color, Color(0, 0, 0, 255)) << i;
            // The entry as the list reports it from its top left: its text's
            // width, from the ascent above the baseline, one line high.
            EXPECT_EQ(list.GetEntryRect(int(i)), TRect<int>(x - 100, y - 202, 10 * int(text.size()), 12))
                << i;
        }
        // One index past the last entry gives an empty rectangle and not an error.
        EXPECT_EQ(list.GetEntryRect(int(c.entries.size())), TRect<int>());
        ASSERT_FALSE(target.mCalls.empty());
        EXPECT_EQ(target.mCalls.front(), c.panel);
        EXPECT_EQ(list.GetPosition(), LumeVector2(100.0f, 200.0f));
        EXPECT_EQ(g.GetColor(), Color(1, 2, 3, 4)) << "the colour comes back";
    }
    // Entries are measured as if both counts had one digit.
    HiddenObjectsList wide;
    wide.AddHiddenType(L"Name", "n", 12);
    // "Name 0/0" is 8 characters of 10 pixels, so 80. Measured with its real count of 12 the entry
    // would be at least 90 wide.
    EXPECT_EQ(wide.MeasureWidestEntry(), 80);
    HiddenObjectsList empty;
    // With no kinds there is nothing to measure, and -1 keeps that apart from a width of 0.
    EXPECT_EQ(empty.MeasureWidestEntry(), -1);
    // A column size of 0 would divide by zero.
    empty.SetColumnSize(0);
    EXPECT_EQ(empty.GetColumnSize(), 1);
    // The font is a local of this test, so the class must let go of it before the function ends.
    HiddenObjectsList::ResetClassValues();
}

TEST(HiddenObjectsListLayout,
     CompleteEntriesTakeTheFoundColourAndTheStrikeThroughAndNamesNeedARunningActiveList)
{
    TestSupport::FakeFont font;
    HiddenObjectsList::SetFont(&font);
    MemoryImage strike;
    strike.Create(100, 4);
    HiddenObjectsList::SetStrikeImage(&strike);
    HiddenObjectsList list;
    list.SetColumnSize(2);
    list.AddHiddenType(L"Name", "name", 3);
    list.AddHiddenType(L"Coin", "coin", 1);
    list.AddHiddenType(L"Vase", "vase", 1);
    list.LayoutColumns();
    // Turns the panel off, so the strike is the only call left for the recording image to receive.
    list.SetLayoutFlag(false);
    // Strike and colour are separate switches. Both apply to a complete entry only, so of the
    // three kinds just the coin, with its single find, may change.
    list.mbStrikeFound = true;
    list.mbColorFound = true;
    list.mFoundColor = Color(10, 200, 30, 255);

    TestSupport::RecordingImage target(1024, 768);
    Graphics g(&target);
    const LumeTransform2D at = MakeTranslationTransform(100.0f, 200.0f);
    // Not running: no names, no panel.
    list.Draw(&g, at);
    EXPECT_TRUE(font.mDrawn.empty());
    EXPECT_TRUE(target.mCalls.empty());

    list.Start();
    // One find of a count of one completes the kind. A type that is not listed gives false and
    // changes nothing.
    ASSERT_TRUE(list.FoundItem("coin"));
    EXPECT_FALSE(list.FoundItem("shell"));
    list.Draw(&g, at);
    ASSERT_EQ(font.mDrawn.size(), 3u);
    EXPECT_EQ(font.mDrawn[1].text, L"Coin");
    EXPECT_EQ(font.mDrawn[1].color, Color(10, 200, 30, 255));
    EXPECT_EQ(font.mDrawn[0].color, Color(0, 0, 0, 255));
    // The strike image, white, over the complete entry: (x, y - 12, its width, the cell height).
    ASSERT_EQ(target.mCalls.size(), 1u) << "no panel, one strike";
    // The coin is the second row, with its corner at y 233, so the strike starts at 233 - 12 =
    // 221. It is stretched from the image's 100 pixels to the 40 of the text "Coin" and keeps its
    // height of 4.
    EXPECT_EQ(target.mCalls[0].rfind("StretchBlt(116,221,40,4 0,0,100,4", 0), 0u) << target.mCalls[0];
    EXPECT_NE(target.mCalls[0].find("255,255,255,255"), std::string::npos) << target.mCalls[0];

    // Inactive: no names.
    font.mDrawn.clear();
    // The list is still running here, so this shows that being inactive is enough by itself to
    // hide the names.
    list.mSetActive(false);
    list.Draw(&g, at);
    EXPECT_TRUE(font.mDrawn.empty());
    HiddenObjectsList::ResetClassValues();
}

// --- Counting ----------------------------------------------------------------------------

TEST_F(HiddenObjectsTest, KindsCountFindsAndCollectingTakesOnlyListedTypesOfARunningList)
{
    // Follows one list from empty to its first collected item: kinds are merged by name, items are
    // accepted by type, and an accepted item passes from the caller to the list.
    const std::shared_ptr<TestLocation> location = PushLocation(false);
    const std::shared_ptr<HiddenObjectsList> list = HiddenObjectsList::Create(location, "Pouch");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(HiddenObjectsList::Create(nullptr, "Nobody's"), nullptr);
    list->AddHiddenItem(L"Shell", "Shell");
    // The name is already listed, so this raises that kind's count to 2. The different type is
    // ignored, and the kind keeps the type it was made with.
    list->AddHiddenItem(L"Shell", "Other");
    ASSERT_EQ(list->GetTypes().size(), 1u);
    EXPECT_EQ(list->GetTypes()[0].miCount, 2);
    EXPECT_EQ(list->GetTypes()[0].mType, "Shell");
    EXPECT_EQ(list->GetRemaining(), 2);
    // Create itself enters the list in the location's registry; the test never registers it.
    ASSERT_EQ(location->GetHiddenObjectsLists().size(), 1u);

    std::shared_ptr<Item> shell = MakeItem(*location, "Shell1", "Shell");
    std::shared_ptr<Item> stone = MakeItem(*location, "Stone", "Stone");
    // Stopped: nothing is collected.
    EXPECT_FALSE(list->CollectItem(shell));
    // A refusal must leave the caller's pointer and the item as they were. Only an accepted item
    // is taken over.
    ASSERT_NE(shell, nullptr);
    EXPECT_TRUE(shell->IsEnabled());
    list->Start();
    EXPECT_FALSE(list->CollectItem(stone));
    ASSERT_NE(stone, nullptr);
    EXPECT_TRUE(stone->IsEnabled());
    EXPECT_TRUE(list->GetPoppingItems().empty());

    // Collecting clears the shared pointer, so a raw one is kept for the checks. It stays valid
    // because the list then owns the item through its popping entry.
    const Item* collected = shell.get();
    const int state = shell->GetState();
    ASSERT_TRUE(list->CollectItem(shell));
    EXPECT_EQ(shell, nullptr) << "the caller's pointer is cleared";
    ASSERT_EQ(list->GetPoppingItems().size(), 1u);
    const HiddenObjectsList::sFloatingItem& popping = list->GetPoppingItems()[0];
    EXPECT_EQ(popping.mItem.get(), collected);
    // While an item pulses, mPoint is not a place: x holds the game time of the find and y the
    // index of the kind, here 0 for the first. Once the item flies, the same field holds its
    // target relative to the list.
    EXPECT_EQ(popping.mPoint, LumeVector2(gGameTimeSeconds, 0.0f));
    EXPECT_EQ(popping.mfFlightScale, 0.0f);
    EXPECT_EQ(collected->GetState(), state) << "the state stays";
    EXPECT_EQ(collected->mCurrentImage, collected->mItemImage) << "the image of state 3";
    // A collected item is disabled and drawn by its owner from now on, so it can be animated by
    // the list without being picked up again.
    EXPECT_FALSE(collected->IsEnabled());
    EXPECT_TRUE(collected->IsOwnerDrawn());
    EXPECT_EQ(list->GetMissClicks(), 0);
}

// --- Start and finish ------------------------------------------------------------------

TEST_F(HiddenObjectsTest, StartAndFinishPlayTheirSoundsKeepTheStopwatchAndReportToTheStatistics)
{
    ActivateTestProfile();
    const std::shared_ptr<TestLocation> location = PushLocation(false);
    // Drops what was reported so far, so that the comparisons below see only this list's events.
    ListEvents();
    const std::shared_ptr<HiddenObjectsList> list = HiddenObjectsList::Create(location, "Pouch");
    list->AddHiddenType(L"Shell", "Shell", 1);
    location->mSounds.clear();
    list->Start();
    EXPECT_TRUE(list->IsRunning());
    // Start picks up the scene of whichever sub-scene is current at that moment, and Finish lets
    // it go again.
    EXPECT_EQ(list->GetScene(), location->First().mScene) << "the scene of the current sub-scene";
    // Starting plays the sound named FINISH and a successful end the one named START. The tests
    // expect the sounds by these names, so the pair is not to be swapped here by the look of it.
    EXPECT_EQ(location->mSounds, HoStrings{"SND_COMMON_HO_FINISH"});
    ASSERT_EQ(location->GetTimers().size(), 1u);
    // The stopwatch is a timer of the location that carries the list's name, which is how the
    // tests find it.
    EXPECT_EQ(location->GetTimers()[0].name, "Pouch");

    // A failure is silent and can be started again.
    location->mSounds.clear();
    list->Finish(false);
    EXPECT_FALSE(list->IsRunning());
    EXPECT_FALSE(list->IsFinished());
    EXPECT_EQ(list->GetScene(), nullptr);
    EXPECT_TRUE(location->mSounds.empty());
    EXPECT_TRUE(location->GetTimers().empty());
    // A list given up still reports once, as aborted, even though it makes no sound.
    EXPECT_EQ(ListEvents(), HoStrings{"HOListAborted"});
    list->Start();
    EXPECT_TRUE(list->IsRunning());

    // Success: the main list released, the callback, the end sound, the report.
    int completed = 0;
    // The flag is set by hand so that the callback can see the order: the location has already
    // released its main list when the callback runs, so a callback may start a new one.
    location->SetHasMainHOList(true);
    list->SetOnCompleted([&] {
        ++completed;
        EXPECT_FALSE(location->HasMainHOList());
    });
    location->mSounds.clear();
    list->Finish(true);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(list->IsFinished());
    EXPECT_EQ(location->mSounds, HoStrings{"SND_COMMON_HO_START"});
    EXPECT_TRUE(location->GetTimers().empty());
    EXPECT_EQ(ListEvents(), HoStrings{"HOListCompleted"});
    // A finished list never starts again.
    location->mSounds.clear();
    list->Start();
    EXPECT_FALSE(list->IsRunning());
    EXPECT_TRUE(location->mSounds.empty());

    // FoundItem reaching 0 runs the callback and leaves the list running.
    std::shared_ptr<HiddenObjectsList> found = HiddenObjectsList::Create(location, "Found");
    found->AddHiddenType(L"A", "t", 1);
    found->AddHiddenType(L"B", "t", 1);
    int foundCompleted = 0;
    found->SetOnCompleted([&] { ++foundCompleted; });
    found->Start();
    // Both kinds have the type "t" and a count of 1. FoundItem credits only the first match, even
    // past its count: after two calls the first kind stands at 2 of 1 and the second at 0, yet the
    // remaining total of 2 has reached 0 and the callback runs. An item arriving by flight behaves
    // differently and credits each kind of its type.
    EXPECT_TRUE(found->FoundItem("t"));
    EXPECT_EQ(found->GetTypes()[0].miFound, 1) << "the first kind of the type";
    EXPECT_EQ(found->GetTypes()[1].miFound, 0);
    EXPECT_EQ(foundCompleted, 0);
    EXPECT_TRUE(found->FoundItem("t"));
    EXPECT_EQ(found->GetTypes()[0].miFound, 2);
    EXPECT_EQ(foundCompleted, 1);
    // Reaching 0 through FoundItem does not finish the list. That takes Finish, or the arrival of
    // the last item in flight.
    EXPECT_TRUE(found->IsRunning());
    EXPECT_FALSE(found->IsFinished());

    // Destroying a running list reports the failure once and leaves the registry.
    ListEvents();
    std::weak_ptr<HiddenObjectsList> gone = found;
    const std::size_t registered = location->GetHiddenObjectsLists().size();
    found.reset();
    // The weak pointer expires with the test's own reference, so the location's registry does not
    // keep a list alive.
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(ListEvents(), HoStrings{"HOListAborted"});
    EXPECT_EQ(location->GetHiddenObjectsLists().size(), registered - 1);

    // Without an owner only the counters change.
    HiddenObjectsList alone;
    alone.AddHiddenType(L"A", "a", 1);
    alone.Start();
    EXPECT_TRUE(alone.IsRunning());
    EXPECT_EQ(alone.GetScene(), nullptr);
    // With no owner there is no location to give sounds, a timer or a report, and Start and Finish
    // must get by without one.
    alone.Finish(false);
    EXPECT_TRUE(ListEvents().empty());
}

// --- Motion -------------------------------------------------------------------------------

TEST_F(HiddenObjectsTest, FoundItemsPulseThenFlyToTheirEntryAndTheLastArrivalFinishesTheList)
{
    ActivateTestProfile();
    const std::shared_ptr<PathLocation> location = PushRoom();
    const std::shared_ptr<HiddenObjectsList> list = location->GetMainHOList();
    ASSERT_NE(list, nullptr);
    // The layout is worked out anew with two entries per column, which decides the places the
    // items fly to.
    list->SetColumnSize(2);
    list->LayoutColumns();
    list->mbStrikeFound = true;
    int completed = 0;
    list->SetOnCompleted([&] { ++completed; });
    ListEvents();
    location->mSounds.clear();
    // A drawn frame places the list where its clip is: the flights aim there.
    {
        MemoryImage frame;
        frame.Create(1024, 768);
        mApp.DrawWidgets(frame);
        // The position comes from drawing. Before a first frame the list would not know where it
        // hangs, and the flights would aim at the wrong spot.
        EXPECT_EQ(list->GetPosition(), LumeVector2(400.0f, 600.0f));
    }

    Item* shell = location->FindItem("Shell");
    ASSERT_NE(shell, nullptr);
    ClickAt(200.0f, 300.0f);
    ASSERT_EQ(list->GetPoppingItems().size(), 1u);
    // The click takes the item, and the list accepts it in the same step, so nothing stays in the
    // hand.
    EXPECT_EQ(location->GetHeldItem(), nullptr);
    EXPECT_EQ(list->GetPoppingItems()[0].mItem.get(), shell);

    // The pulse: 1.3 at one second, back to 1.0 at two, then the flight.
    mApp.Step(99);
    EXPECT_NEAR(shell->mfScale, 1.3f, 0.001f);
    // A tick is a hundredth of a second. 99 and 102 ticks make 201, just past the two seconds of
    // the pulse.
    mApp.Step(102);
    ASSERT_TRUE(list->GetPoppingItems().empty());
    ASSERT_EQ(list->GetFlyingItems().size(), 1u);
    EXPECT_NEAR(shell->mfScale, 1.0f, 0.001f);
    // The flight scale is 0 while an item pulses and is set to 1 when its flight begins.
    EXPECT_EQ(list->GetFlyingItems()[0].mfFlightScale, 1.0f);
    EXPECT_EQ(shell->mCurrentImage, shell->mIconImage) << "the image of state 2";
    // 10 px per tick while far away.
    const LumeVector2 target(list->GetPosition().x + list->GetFlyingItems()[0].mPoint.x,
                             list->GetPosition().y + list->GetFlyingItems()[0].mPoint.y);
    // Measures how far an item still has to go. The target above adds the entry's offset, kept in
    // mPoint during the flight, to the position of the list on the screen.
    const auto distance = [&](const Item& item) {
        const LumeVector2 at = item.GetPosition();
        return std::hypot(target.x - at.x, target.y - at.y);
    };
    const float before = distance(*shell);
    // More than 110 left means that one step of 10 still starts outside the 100 pixel zone, so the
    // slower rule cannot mix into this measurement.
    ASSERT_GT(before, 110.0f);
    mApp.Step(1);
    EXPECT_NEAR(before - distance(*shell), 10.0f, 0.01f);
    // Inside 100 px a tenth of what is left, at least 1.
    while (distance(*shell) >= 100.0f)
        mApp.Step(1);
    const float near = distance(*shell);
    mApp.Step(1);
    // With 95 pixels left the step is 9.5; below 10 pixels a tenth would be less than 1, and the
    // minimum lets the item arrive instead of creeping closer for ever.
    EXPECT_NEAR(near - distance(*shell), std::max(near / 10.0f, 1.0f), 0.01f);
    // Nothing moves while the screen is paused.
    location->SetPaused(true);
    const LumeVector2 paused = shell->GetPosition();
    // Update is called directly, so it is the list's own check of the pause that is tested here
    // and not a screen that has stopped its ticks.
    list->Update();
    EXPECT_EQ(shell->GetPosition(), paused);
    location->SetPaused(false);

    for (int step = 0; step < 200 && !list->GetFlyingItems().empty(); ++step)
        mApp.Step(1);
    ASSERT_TRUE(list->GetFlyingItems().empty());
    // A find counts on arrival and not on the click, so the remaining number drops from 3 to 2
    // only now.
    EXPECT_EQ(list->GetTypes()[0].miFound, 1);
    EXPECT_EQ(list->GetRemaining(), 2);
    EXPECT_TRUE(list->IsRunning());

    // The vase (diagonal 300) shrinks 0.02 per tick while it flies, to 0.5.
    Item* vase = location->FindItem("Vase");
    ASSERT_NE(vase, nullptr);
    ClickAt(600.0f, 400.0f);
    ASSERT_EQ(list->GetPoppingItems().size(), 1u);
    // Goes past the two seconds of the pulse, so that the shrinking is measured from within the
    // flight.
    mApp.Step(201);
    ASSERT_EQ(list->GetFlyingItems().size(), 1u);
    const float flightStart = vase->mfScale;
    mApp.Step(1);
    EXPECT_NEAR(flightStart - vase->mfScale, 0.02f, 0.0001f);
    mApp.Step(40);
    EXPECT_LE(vase->mfScale, 0.5f + 0.0001f);
    // From 1.0 it takes 25 ticks of 0.02 to reach 0.5, and 41 have passed. The lower bound leaves
    // room for one extra step to 0.48 through rounding, but not for shrinking that goes on.
    EXPECT_GT(vase->mfScale, 0.47f);

    // The coin is found while the vase flies: the picture shows a struck
    // entry, an item in flight and one pulsing.
    ClickAt(800.0f, 200.0f);
    {
        const std::unique_ptr<MemoryImage> picture =
            DrawWindowPng(std::string(LUME_GAME_TEST_OUTPUT_DIR) + "/ho-list.png");
        // The strike image over the first entry, red.
        const int x = int(list->GetPosition().x + list->GetMargin().x) + 5;
        // Rebuilds the first entry's corner from the layout (ascent 10 plus the margin less the
        // padding of 2), goes 12 up to the top of the strike and 1 down, to land inside its 4
        // rows.
        const int y = int(list->GetPosition().y) + int(10 + list->GetMargin().y - 2) - 12 + 1;
        const std::uint32_t pixel = picture->GetBits()[y * 1024 + x];
        // Nearly full red here, together with no green and no blue in the next check, can only be
        // the strike: black text or background has no red.
        EXPECT_GT((pixel >> 16) & 0xFFu, 0xF0u) << std::hex << pixel;
        EXPECT_EQ(pixel & 0xFFFFu, 0u) << std::hex << pixel;
    }
    for (int step = 0; step < 600 && list->IsRunning(); ++step)
        mApp.Step(1);
    EXPECT_TRUE(list->IsFinished());
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(location->HasMainHOList());
    EXPECT_EQ(location->GetMainHOList(), nullptr);
    EXPECT_EQ(CountOf(location->mSounds, "SND_COMMON_HO_START"), 1);
    // The location may hold other timers, so only the absence of the one named after this list is
    // checked.
    EXPECT_TRUE(std::none_of(location->GetTimers().begin(), location->GetTimers().end(),
                             [](const GamesBase::sSimpleTimer& timer) { return timer.name == "Finds"; }));
    EXPECT_EQ(ListEvents(), HoStrings{"HOListCompleted"});
    for (const HiddenObjectsList::sHiddenType& kind : list->GetTypes())
        EXPECT_TRUE(kind.IsComplete());
}

TEST_F(HiddenObjectsTest, KindsSharingATypeFinishOnceAndALaterArrivalFinishesNothing)
{
    ActivateTestProfile();
    const std::shared_ptr<TestLocation> location = PushLocation(false);
    ListEvents();
    const std::shared_ptr<HiddenObjectsList> list = HiddenObjectsList::Create(location, "Shared");
    list->AddHiddenType(L"Shells", "Shell", 2);
    list->AddHiddenType(L"Big shell", "Shell", 1);
    int completed = 0;
    list->SetOnCompleted([&] { ++completed; });
    list->Start();
    // The items start 30 ticks apart and so arrive one after another, which leaves the third still
    // moving when the second one finishes the list.
    for (const char* name : {"Shell1", "Shell2", "Shell3"}) {
        std::shared_ptr<Item> item = MakeItem(*location, name, "Shell");
        ASSERT_TRUE(list->CollectItem(item));
        mApp.Step(30);
    }
    for (int step = 0; step < 600 && list->IsRunning(); ++step)
        mApp.Step(1);
    EXPECT_TRUE(list->IsFinished());
    // The total starts at 2 + 1 = 3 and each arrival takes 2 off it, one per kind of the type: 3,
    // 1, -1. The end must therefore be seen at 0 or below, as the total can jump over 0.
    EXPECT_EQ(list->GetRemaining(), -1) << "each arrival credits both kinds";
    EXPECT_EQ(completed, 1);
    // Makes sure that something is still in motion, without which the checks below would prove
    // nothing.
    ASSERT_FALSE(list->GetFlyingItems().empty() && list->GetPoppingItems().empty());
    // A finished list draws no names, but its items in motion still.
    {
        TestSupport::RecordingImage target(1024, 768);
        Graphics g(&target);
        mFont.mDrawn.clear();
        list->Draw(&g, MakeTranslationTransform(100.0f, 600.0f));
        EXPECT_TRUE(mFont.mDrawn.empty());
        EXPECT_FALSE(target.mCalls.empty());
    }
    // Lets the last item land on the finished list, where it must bring neither a second callback
    // nor a second report.
    for (int step = 0; step < 600 && !(list->GetFlyingItems().empty() && list->GetPoppingItems().empty());
         ++step)
        mApp.Step(1);
    EXPECT_TRUE(list->GetFlyingItems().empty());
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(ListEvents(), HoStrings{"HOListCompleted"});
}

// --- The penalty ---------------------------------------------------------------------

TEST_F(HiddenObjectsTest, TheFifthQuickClickWithoutAFindMovesTheCursorAlongAPenaltyPath)
{
    const std::shared_ptr<PathLocation> location = PushRoom();
    const std::shared_ptr<HiddenObjectsList> list = location->GetMainHOList();
    ASSERT_NE(list, nullptr);
    // Longer than the 2 seconds that separate two runs of clicks, so the next click is the first
    // of a new run.
    mApp.Step(250);
    const auto clicks = [&](int count, float x, float y) {
        for (int i = 0; i < count; ++i)
            ClickAt(x, y);
    };
    // Four quick clicks on nothing: no penalty; the fifth: one.
    location->mSounds.clear();
    clicks(4, 100.0f, 100.0f);
    EXPECT_TRUE(location->mPaths.empty());
    ClickAt(100.0f, 100.0f);
    ASSERT_EQ(location->mPaths.size(), 1u);
    EXPECT_EQ(location->mPathTimes[0], 1.0f);
    EXPECT_EQ(CountOf(location->mSounds, "SOUND_PENALTY"), 1);
    // The penalty uses the count up, so five more clicks are needed for the next one.
    EXPECT_EQ(list->GetMissClicks(), 0);
    EXPECT_TRUE(location->IsCursorPathRunning());
    // A reset in the middle of the path leaves the cursor free.
    mApp.Step(20);
    // The path lasts one second and only 20 ticks of it have passed, so the reset has a running
    // path to stop and a confined cursor to set free.
    location->Reset();
    EXPECT_FALSE(location->IsCursorPathRunning());
    EXPECT_FALSE(mApp.Window().Confinement().has_value());
}

TEST_F(HiddenObjectsTest, APauseAFindAnInactiveOrStoppedListAndAnotherSceneResetOrSkipThePenalty)
{
    const std::shared_ptr<PathLocation> location = PushRoom();
    const std::shared_ptr<HiddenObjectsList> list = location->GetMainHOList();
    ASSERT_NE(list, nullptr);
    mApp.Step(250);
    const auto clicks = [&](int count) {
        for (int i = 0; i < count; ++i)
            ClickAt(100.0f, 100.0f);
    };
    // A gap over 2 s starts the run again.
    clicks(4);
    // 201 ticks are just over the 2 seconds. Without the new start the eight clicks around this
    // pause would have brought a penalty at the fifth.
    mApp.Step(201);
    clicks(4);
    EXPECT_TRUE(location->mPaths.empty());
    clicks(1);
    EXPECT_EQ(location->mPaths.size(), 1u);
    // Lets the one-second path run out, so that the clicks below are made with a free cursor.
    mApp.Step(150);

    // A find resets the count: without it the second click after it would be the fifth.
    mApp.Step(250);
    clicks(3);
    ClickAt(200.0f, 300.0f);
    EXPECT_EQ(list->GetPoppingItems().size(), 1u);
    // At most 1, as the test leaves open whether the finding click itself is counted after the
    // reset.
    EXPECT_LE(list->GetMissClicks(), 1);
    clicks(2);
    EXPECT_EQ(location->mPaths.size(), 1u);
    mApp.Step(250);

    // Inactive, stopped, or in another sub-scene: nothing is counted.
    const int counted = list->GetMissClicks();
    // The three conditions are tried one at a time, each undone before the next. Six clicks would
    // be enough for a penalty if even one of these stretches were counted.
    list->mSetActive(false);
    clicks(6);
    list->mSetActive(true);
    location->GoToSubGame(&location->First());
    location->CloseTutorialBox();
    clicks(6);
    location->GoToSubGame(&location->Third());
    location->CloseTutorialBox();
    list->Finish(false);
    clicks(6);
    EXPECT_EQ(location->mPaths.size(), 1u);
    // Besides there being no new path, the counter itself must not have moved.
    EXPECT_EQ(list->GetMissClicks(), counted);
}

// Provokes one penalty per seed and start point, twice each, and reads the four points of the
// recorded path: start, two control points, end. It checks the rules that hold for whatever
// numbers are drawn, so new seeds can be added freely.
TEST_F(HiddenObjectsTest,
       APenaltyPathLeadsTowardsTheMiddleThroughTwoSpacedControlPointsAndDependsOnlyOnTheSeed)
{
    const std::shared_ptr<PathLocation> location = PushRoom();
    const std::shared_ptr<HiddenObjectsList> list = location->GetMainHOList();
    ASSERT_NE(list, nullptr);
    // A place to click and the direction in which the end of the path must lie. The pairs 383/384
    // and 511/512 sit on both sides of the middle: a start exactly on it already counts as beyond
    // and leads back.
    struct Corner {
        float x, y;
        float signX, signY;
    };
    // Away from the room's items; the middle is (512, 384).
    const Corner corners[] = {{100.0f, 383.0f, 1.0f, 1.0f},
                              {100.0f, 384.0f, 1.0f, -1.0f},
                              {511.0f, 650.0f, 1.0f, -1.0f},
                              {512.0f, 650.0f, -1.0f, -1.0f},
                              {900.0f, 100.0f, -1.0f, 1.0f}};
    for (std::uint32_t seed : {1u, 7u, 12345u}) {
        for (const Corner& corner : corners) {
            SCOPED_TRACE(std::to_string(seed) + " at " + std::to_string(corner.x) + "," +
                         std::to_string(corner.y));
            std::vector<LumeVector2> points[2];
            for (int run = 0; run < 2; ++run) {
                mApp.Step(250);
                // Seeded anew before each run. The two runs then make the same moves, clicks and
                // ticks, so they draw the same numbers.
                RuntimeSrand(seed);
                location->mPaths.clear();
                // Five clicks one tick apart are one quick run without a find, which is exactly
                // what brings a single penalty.
                for (int i = 0; i < 5; ++i) {
                    mApp.Move(int(corner.x), int(corner.y));
                    mApp.Click(int(corner.x), int(corner.y));
                    mApp.Step(1);
                }
                ASSERT_EQ(location->mPaths.size(), 1u);
                const cBezierPath& path = *location->mPaths[0];
                ASSERT_EQ(path.GetPointCount(), 4);
                for (int i = 0; i < 4; ++i)
                    points[run].push_back(path.GetPoint(i));
                // Ends the path at once, so the cursor is free for the moves of the next run.
                location->StopCursorPath();
            }
            EXPECT_EQ(points[0], points[1]) << "equal seeds, equal paths";
            const LumeVector2 s = points[0][0];
            const LumeVector2 e = points[0][3];
            EXPECT_EQ(s, LumeVector2(corner.x, corner.y));
            // Multiplied by its sign, each distance must come out positive, so this checks
            // direction and length together. From (100, 383) the end lies at x 320 to 390 and y
            // 603 to 673, in steps of 10.
            for (const float d : {(e.x - s.x) * corner.signX, (e.y - s.y) * corner.signY}) {
                EXPECT_GE(d, 220.0f);
                EXPECT_LE(d, 290.0f);
                EXPECT_EQ(std::fmod(d, 10.0f), 0.0f);
            }
            // The spacing rule: 20 pixels or more between two points, measured in a straight line.
            const auto far = [](LumeVector2 a, LumeVector2 b) {
                return std::hypot(a.x - b.x, a.y - b.y) >= 20.0f;
            };
            // Both control points lie in the rectangle spanned by start and end, so the curve
            // cannot leave it either.
            for (const int i : {1, 2}) {
                const LumeVector2 c = points[0][std::size_t(i)];
                EXPECT_GE(c.x, std::min(s.x, e.x));
                EXPECT_LE(c.x, std::max(s.x, e.x));
                EXPECT_GE(c.y, std::min(s.y, e.y));
                EXPECT_LE(c.y, std::max(s.y, e.y));
                EXPECT_TRUE(far(c, s) && far(c, e));
            }
            EXPECT_TRUE(far(points[0][1], points[0][2]));
        }
    }
}

// --- Lists of a take-and-use screen ----------------------------------------------------

TEST_F(HiddenObjectsTest, TheScenesHiddenObjectItemsMakeTheMainListHungStartedAndLaterItemsJoinIt)
{
    const std::shared_ptr<PathLocation> location = PushRoom();
    const std::shared_ptr<HiddenObjectsList> list = location->GetMainHOList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(location->HasMainHOList());
    EXPECT_EQ(location->GetMainHOListName(), "Finds");
    EXPECT_EQ(list->GetName(), "Finds");
    EXPECT_TRUE(list->IsRunning());
    EXPECT_EQ(list->GetScene(), location->Third().mScene);
    ASSERT_EQ(list->GetTypes().size(), 3u);
    const wchar_t* names[] = {L"Shell", L"Coin", L"Vase"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list->GetTypes()[i].mName, names[i]);
        // The type is the kind's name narrowed to plain characters, which is what links an item to
        // its entry.
        EXPECT_EQ(list->GetTypes()[i].mType, std::string(names[i], names[i] + std::wcslen(names[i])));
        EXPECT_EQ(list->GetTypes()[i].miCount, 1);
    }
    EXPECT_EQ(list->GetRemaining(), 3);
    // Hung in a clip made for it, at (400, 600).
    const std::shared_ptr<ClipBase> clip = location->Third().mScene->FindObject("_root.Finds");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetContent(), list);
    EXPECT_EQ(clip->GetPosition(), LumeVector2(400.0f, 600.0f));
    // The items lie where their clips are, in the room's container.
    Item* coin = location->FindItem("Coin");
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->GetPosition(), LumeVector2(800.0f, 200.0f));
    EXPECT_EQ(coin->msType, "Coin");
    // Joining the list does not move the items out of the room: they stay in its container until
    // they are collected.
    EXPECT_EQ(location->Third().mObjectsContainer->GetObjects().size(), 3u);

    ItemCreateParams params;
    params.name = "Shell2";
    params.layerImage = params.icon = params.itemImage = "IMAGE_HO_SHELL";
    ASSERT_NE(location->CreateHOItem(params, "_root", "Finds", L"Shell"), nullptr);
    // The kind is known by its name, so a second shell raises the count from 1 to 2 and the total
    // from 3 to 4 without adding an entry.
    EXPECT_EQ(list->GetTypes().size(), 3u);
    EXPECT_EQ(list->GetTypes()[0].miCount, 2);
    EXPECT_EQ(list->GetRemaining(), 4);

    // Another name: its own list, in the clip already there.
    location->mSounds.clear();
    params.name = "Pearl";
    ASSERT_TRUE(location->CreateHOItem(params, std::string("_root"), "Spare", L"Pearl"));
    const std::shared_ptr<ClipBase> spare = location->Third().mScene->FindObject("_root.Spare");
    ASSERT_NE(spare, nullptr);
    const auto spareList = std::dynamic_pointer_cast<HiddenObjectsList>(spare->GetContent());
    ASSERT_NE(spareList, nullptr);
    EXPECT_NE(spareList, list);
    EXPECT_TRUE(spareList->IsRunning());
    EXPECT_EQ(spare->GetPosition(), LumeVector2(400.0f, 600.0f));
    // A list of another name runs beside the main list and does not take its place.
    EXPECT_EQ(location->GetMainHOList(), list);
    // The sounds were cleared before the new list was made, so the one start sound belongs to it
    // and the main list was not started again.
    EXPECT_EQ(CountOf(location->mSounds, "SND_COMMON_HO_FINISH"), 1);

    // After the main list finished the next item starts a new one in the same clip.
    list->SetOnCompleted([] {});
    list->Finish(true);
    // The callback set above does nothing, so it is Finish itself that releases the main list.
    EXPECT_FALSE(location->HasMainHOList());
    params.name = "Shell3";
    ASSERT_NE(location->CreateHOItem(params, "_root", "Finds", L"Shell"), nullptr);
    const std::shared_ptr<HiddenObjectsList> next = location->GetMainHOList();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, list);
    EXPECT_TRUE(next->IsRunning());
    // The clip is used again and its content replaced; the finished list is not revived, and its
    // three kinds do not carry over.
    EXPECT_EQ(clip->GetContent(), next);
    ASSERT_EQ(next->GetTypes().size(), 1u);
    EXPECT_EQ(next->GetRemaining(), 1);

    // An item whose images are missing is not made and joins nothing.
    CapturedLog log;
    params.name = "Ghost";
    params.layerImage = params.icon = params.itemImage = "IMAGE_HO_NOWHERE";
    EXPECT_EQ(location->CreateHOItem(params, "_root", "Finds", L"Ghost"), nullptr);
    EXPECT_EQ(log.Lines().size(), 1u);
    // The item fails before the list hears of it. Were it counted, the list would wait for an item
    // that cannot be found.
    EXPECT_EQ(next->GetRemaining(), 1);
}

// Saves a room with one of three items found, loads it over a freshly set up room and plays it to
// the end. The set-up makes a main list of its own, so the load has to replace that one without
// leaving two lists running or reporting twice.
TEST_F(HiddenObjectsTest, ARoomSavedMidSearchFinishesOnceAfterItsLoadWithTheSavedTime)
{
    ActivateTestProfile();
    // The room as a location reads its state: set up, then loaded.
    const auto pushRoom = [&] {
        auto location = std::make_shared<TestLocation>(&mApp);
        location->mHiddenObjectRoom = true;
        PushMadeLocation(location, false);
        location->GoToSubGame(&location->Third());
        location->CloseTutorialBox();
        mApp.Step(1);
        return location;
    };
    // Reads the stopwatch of the room's list. The result -1 means there is no such timer, which a
    // running time cannot be confused with.
    const auto findsTimer = [](const TestLocation& location) {
        for (const GamesBase::sSimpleTimer& timer : location.GetTimers())
            if (timer.name == "Finds")
                return timer.value;
        return -1.0f;
    };

    HoBytes saved;
    float savedSeconds = 0.0f;
    {
        const std::shared_ptr<TestLocation> location = pushRoom();
        const std::shared_ptr<HiddenObjectsList> list = location->GetMainHOList();
        ASSERT_NE(list, nullptr);
        // Bound to a member and not written as a lambda, because this callback has to go into the
        // saved state and come back attached to the loaded list.
        list->SetOnCompleted(BindMember(&HiddenObjectsList::mSetActive, list.get(), false));
        ClickAt(200.0f, 300.0f);
        // Waits for the arrival, not the click, so that the state is saved with one item counted
        // and nothing of it in motion.
        for (int step = 0; step < 600 && list->GetRemaining() == 3; ++step)
            mApp.Step(1);
        ASSERT_EQ(list->GetRemaining(), 2);
        savedSeconds = findsTimer(*location);
        ASSERT_GT(savedSeconds, 1.0f);
        ASSERT_TRUE(location->SaveStateToBytes(saved));
        // The first room goes before the second is built. Its list is still running and reports an
        // abort as it goes, which is why the events are emptied before the load.
        DropLocation();
    }

    const std::shared_ptr<TestLocation> fresh = pushRoom();
    // Held weakly: the set-up's list goes when the location lets it go.
    const std::weak_ptr<HiddenObjectsList> setUpList = fresh->GetMainHOList();
    ASSERT_FALSE(setUpList.expired());
    ListEvents();
    ASSERT_TRUE(LoadFromBytes(saved, "Tester.locsave", [&](BinaryIArchive& ar) { fresh->LoadState(ar); }));
    // The main list is the loaded one, hung in the room; the set-up's stopped.
    const std::shared_ptr<ClipBase> clip = fresh->Third().mScene->FindObject("_root.Finds");
    ASSERT_NE(clip, nullptr);
    const auto loaded = std::dynamic_pointer_cast<HiddenObjectsList>(clip->GetContent());
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded, setUpList.lock());
    EXPECT_EQ(fresh->GetMainHOList(), loaded);
    if (const std::shared_ptr<HiddenObjectsList> setUp = setUpList.lock())
        EXPECT_FALSE(setUp->IsRunning());
    EXPECT_EQ(loaded->GetRemaining(), 2);
    EXPECT_TRUE(loaded->IsRunning());
    // The stopwatch goes on from the saved value; it neither starts at 0 nor keeps the time of the
    // set-up's list.
    EXPECT_EQ(findsTimer(*fresh), savedSeconds);

    ClickAt(800.0f, 200.0f);
    ClickAt(600.0f, 400.0f);
    float lastSeconds = savedSeconds;
    for (int step = 0; step < 800 && loaded->IsRunning(); ++step) {
        // Read before each tick, because the timer is gone once the list has finished. The
        // reported time can then be only slightly more than the last one seen.
        lastSeconds = findsTimer(*fresh);
        mApp.Step(1);
    }
    EXPECT_TRUE(loaded->IsFinished());
    EXPECT_FALSE(loaded->IsActive()) << "the saved callback ran";
    EXPECT_FALSE(fresh->HasMainHOList());
    EXPECT_EQ(fresh->GetMainHOList(), nullptr);
    EXPECT_EQ(findsTimer(*fresh), -1.0f);
    // One report, success, with the saved time and the time played since.
    const auto report = std::find_if(mStatsEvents.begin(), mStatsEvents.end(),
                                     [](const auto& event) { return event.what == "HOListCompleted"; });
    ASSERT_NE(report, mStatsEvents.end());
    ASSERT_NE(report->level, nullptr);
    EXPECT_GE(report->level->listTime, lastSeconds);
    EXPECT_LT(report->level->listTime, lastSeconds + 0.1f);
    // The set-up's list was stopped by the load, and it must not show up here as aborted.
    EXPECT_EQ(ListEvents(), HoStrings{"HOListCompleted"});
}

TEST_F(HiddenObjectsTest, AListWhoseClipCannotBeAddedIsLoggedAndKeepsItsItem)
{
    const std::shared_ptr<TestLocation> location = PushLocation(false);
    // A sub-scene whose scene has no tree.
    TakeUseGamesBase::sSubGame bare;
    // Without a root there is nothing to hang a clip from, so the list can be made but not placed.
    bare.mScene->Clear();
    location->SetCurrentSubGame(&bare);
    CapturedLog log;
    ItemCreateParams params;
    params.name = "Shell";
    params.layerImage = params.icon = params.itemImage = "IMAGE_HO_SHELL";
    const std::shared_ptr<Item> item = location->CreateHOItem(params, "_root", "Finds", L"Shell");
    ASSERT_NE(item, nullptr);
    const std::shared_ptr<HiddenObjectsList> list = location->GetMainHOList();
    ASSERT_NE(list, nullptr);
    // The whole line is compared, so the message must keep its exact wording and spelling.
    EXPECT_NE(std::find(log.Lines().begin(), log.Lines().end(), "Nie moge dodać listy ho Finds"),
              log.Lines().end())
        << log.Text();
    // A list that cannot be shown still counts its item and runs, so the item is not lost to the
    // game.
    EXPECT_EQ(list->GetRemaining(), 1);
    EXPECT_TRUE(list->IsRunning());
    // The current sub-scene is a local of this test, so the location is pointed back at its own
    // before that local is destroyed.
    location->SetCurrentSubGame(&location->First());
    // The list was never finished, so nothing else has released the location's main list.
    location->SetHasMainHOList(false);
}

TEST_F(HiddenObjectsTest, AnItemTakenIsOfferedToTheListsInOrderAndStaysHeldWhenNoneTakesIt)
{
    const std::shared_ptr<TestLocation> location = PushLocation(false);
    const std::shared_ptr<HiddenObjectsList> first = HiddenObjectsList::Create(location, "First");
    const std::shared_ptr<HiddenObjectsList> second = HiddenObjectsList::Create(location, "Second");
    const std::shared_ptr<HiddenObjectsList> third = HiddenObjectsList::Create(location, "Third");
    first->AddHiddenType(L"Coin", "Coin", 1);
    second->AddHiddenType(L"Shell", "Shell", 1);
    third->AddHiddenType(L"Shell", "Shell", 1);
    for (const auto& list : {first, second, third})
        list->Start();
    location->GetInventory()->mSetActive(false);

    const std::shared_ptr<Item> shell = MakeItem(*location, "Shell", "Shell");
    ASSERT_TRUE(location->PlaceItemOnScreen(shell, 300.0f, 300.0f, false));
    // Taking the item offers it to the lists in the order they were made. The first one runs but
    // does not list shells, the second accepts, and the third is not asked to take it as well.
    ASSERT_TRUE(location->TakeItem(shell.get()));
    EXPECT_EQ(location->GetHeldItem(), nullptr);
    EXPECT_EQ(second->GetPoppingItems().size(), 1u) << "the first list of the type takes it";
    EXPECT_TRUE(third->GetPoppingItems().empty());

    const std::shared_ptr<Item> stone = MakeItem(*location, "Stone", "Stone");
    ASSERT_TRUE(location->PlaceItemOnScreen(stone, 400.0f, 300.0f, false));
    ASSERT_TRUE(location->TakeItem(stone.get()));
    EXPECT_EQ(location->GetHeldItem(), stone) << "no list takes it: it stays in the hand";
    // Empties the hand before the inventory is switched on again.
    location->ReturnHeldItem();
    location->GetInventory()->mSetActive(true);
}

// --- The record -----------------------------------------------------------------------

class HiddenObjectsRecordTest : public HiddenObjectsTest {
protected:
    // A list on the location and a bare sub-scene of its own, holding one item
    // pulsing and one flying, its callback bound to its own mSetActive(false).
    void SetUp() override
    {
        ActivateTestProfile();
        mOwner = PushLocation(false);
        // The list takes its scene from the current sub-scene when it starts. With a bare one the
        // record holds a small scene that can be saved whole next to the list.
        mOwner->SetCurrentSubGame(&mBare);
        mList = HiddenObjectsList::Create(mOwner, "Saved");
        mList->AddHiddenType(L"Shell", "Shell", 1);
        mList->AddHiddenType(L"Coin", "Coin", 1);
        mList->SetColumnSize(2);
        mList->LayoutColumns();
        mList->SetOnCompleted(BindMember(&HiddenObjectsList::mSetActive, mList.get(), false));
        mList->Start();
        std::shared_ptr<Item> shell = MakeItem(*mOwner, "Shell", "Shell");
        // Far enough from the list for the shell to be still in flight when the state is saved.
        shell->MoveTo(600.0f, 500.0f);
        ASSERT_TRUE(mList->CollectItem(shell));
        // 205 ticks take the shell past its two seconds of pulse. The coin, collected afterwards,
        // gets only 2, so the record holds one item in each phase.
        mApp.Step(205);
        std::shared_ptr<Item> coin = MakeItem(*mOwner, "Coin", "Coin", "IMAGE_HO_COIN");
        ASSERT_TRUE(mList->CollectItem(coin));
        mApp.Step(2);
        ASSERT_EQ(mList->GetFlyingItems().size(), 1u);
        ASSERT_EQ(mList->GetPoppingItems().size(), 1u);
        // Load reads the scene and the list in this same order; changing one side means changing
        // the other.
        ASSERT_TRUE(SaveToBytes(mBytes, "ho.sav", [&](BinaryOArchive& ar) {
            ar << mBare.mScene;
            ar << mList;
        }));
        // The saved items leave the object table for the loaded ones.
        mList.reset();
    }
    void TearDown() override
    {
        mLoaded.reset();
        mLoadedScene.reset();
        // The location must stop pointing at mBare before it goes. mBare is declared after mOwner
        // and so is destroyed first, which is why the owner is also released here and not left to
        // the destructor. The test for null covers a set-up that stopped early.
        if (mOwner)
            mOwner->SetCurrentSubGame(&mOwner->First());
        mOwner.reset();
        HiddenObjectsTest::TearDown();
    }

    // The loaded list's owner re-linked to the live location.
    bool Load(const HoBytes& bytes)
    {
        // Reads the scene and then the list. The record brings an owner object of its own, so the
        // references to it are redirected to the live location before the list is used. The
        // members are set last, so a read that breaks off leaves them as they were.
        const bool loaded = LoadFromBytes(bytes, "ho.sav", [&](BinaryIArchive& ar) {
            std::shared_ptr<Scene> scene;
            std::shared_ptr<HiddenObjectsList> list;
            ar >> scene;
            ar >> list;
            if (const std::shared_ptr<GameObjectOwner> old = list->GetOwner())
                ResolveSharedFixups(old.get(), std::static_pointer_cast<TakeUseGamesBase>(mOwner));
            // The callback names the loaded list itself, which stays.
            ResolveRawFixups(list.get(), list.get());
            ClearPendingFixups();
            mLoadedScene = scene;
            mLoaded = list;
        });
        // Cleared again for a load that failed before it reached the call inside, so that nothing
        // is left over for the next load.
        ClearPendingFixups();
        return loaded;
    }

    std::shared_ptr<TestLocation> mOwner;
    TakeUseGamesBase::sSubGame mBare;
    std::shared_ptr<HiddenObjectsList> mList;
    HoBytes mBytes;
    std::shared_ptr<HiddenObjectsList> mLoaded;
    std::shared_ptr<Scene> mLoadedScene;
};

TEST_F(HiddenObjectsRecordTest, AListInMotionReloadsWithItsOwnerAndFinishesTurningItselfInactive)
{
    // The list saved in SetUp was still running when it was dropped and reported an abort, which
    // is removed here.
    ListEvents();
    ASSERT_TRUE(Load(mBytes));
    ASSERT_NE(mLoaded, nullptr);
    EXPECT_EQ(mLoaded->GetOwner(), std::static_pointer_cast<GameObjectOwner>(mOwner));
    EXPECT_EQ(mLoaded->GetName(), "Saved");
    EXPECT_TRUE(mLoaded->IsRunning());
    EXPECT_EQ(mLoaded->GetColumnSize(), 2);
    EXPECT_EQ(mLoaded->GetFlyingItems().size(), 1u);
    EXPECT_EQ(mLoaded->GetPoppingItems().size(), 1u);
    // Scene and list come from one archive, so the list must point at the very scene that was read
    // before it and not at a copy.
    EXPECT_EQ(mLoaded->GetScene(), mLoadedScene);
    // The list was read on its own and not by its location, so it is entered in the registry
    // before the ticks that are to move its items.
    mOwner->RegisterHiddenObjectsList(mLoaded);
    for (int step = 0; step < 800 && mLoaded->IsRunning(); ++step)
        mApp.Step(1);
    EXPECT_TRUE(mLoaded->IsFinished());
    EXPECT_FALSE(mLoaded->IsActive()) << "the callback ran on the loaded list";
    EXPECT_EQ(ListEvents(), HoStrings{"HOListCompleted"});
}

// Changes single fields of a good record, found by their offset from the counters, and loads the
// result. Before the counters lie the coin's find time (at - 12), kind index (at - 8) and scale
// (at - 4); after them come remaining (at), miss clicks (at + 4) and column size (at + 8).
TEST_F(HiddenObjectsRecordTest, ALaterFindTimeMovesOnAndAZeroColumnSizeABadKindIndexAndEveryTruncationFail)
{
    // Remaining 2, miss clicks 0, column size 2: the counters after the
    // popping coin, whose record ends with its kind index (1.0) and scale (0).
    const HoBytes counters = {0x02, 0, 0, 0, 0, 0, 0, 0, 0x02, 0, 0, 0};
    // The last match is taken, since the same run of small numbers might also occur earlier in the
    // record.
    const auto countersAt = std::find_end(mBytes.begin(), mBytes.end(), counters.begin(), counters.end());
    ASSERT_NE(countersAt, mBytes.end());
    const std::size_t at = std::size_t(countersAt - mBytes.begin());
    float storedIndex = 0.0f;
    std::memcpy(&storedIndex, mBytes.data() + at - 8, 4);
    // Confirms that the offset is right before anything is overwritten: the coin is the second
    // kind, so its index must read 1.0. A new field in the record would be noticed here.
    ASSERT_EQ(storedIndex, 1.0f);
    {
        HoBytes bytes = mBytes;
        const std::int32_t zero = 0;
        std::memcpy(bytes.data() + at + 8, &zero, 4);
        CapturedLog log;
        EXPECT_FALSE(Load(bytes));
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find("column size 0"), std::string::npos) << log.Lines()[0];
    }
    // A find stamped later than the clock (a state saved in a later run) moves on at once.
    {
        HoBytes bytes = mBytes;
        const float later = gGameTimeSeconds + 1000.0f;
        std::memcpy(bytes.data() + at - 12, &later, 4);
        ASSERT_TRUE(Load(bytes));
        ASSERT_EQ(mLoaded->GetPoppingItems().size(), 1u);
        // One update is enough: a find time 1000 seconds ahead must not hold the coin in its pulse
        // until the clock gets there. It joins the shell, which makes two in flight.
        mLoaded->Update();
        EXPECT_TRUE(mLoaded->GetPoppingItems().empty());
        EXPECT_EQ(mLoaded->GetFlyingItems().size(), 2u);
        mLoaded.reset();
        mLoadedScene.reset();
    }
    // With two kinds the valid indices are 0 and 1, so 2 is the first one past the end and -1 the
    // first one before it.
    for (const float bad :
         {2.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        HoBytes bytes = mBytes;
        std::memcpy(bytes.data() + at - 8, &bad, 4);
        CapturedLog log;
        EXPECT_FALSE(Load(bytes)) << bad;
        ASSERT_EQ(log.Lines().size(), 1u) << bad;
        // The archive refuses a number that is not finite before the list reads it.
        const char* expected = std::isnan(bad) ? "not a number" : std::isinf(bad) ? "an infinite number" : "kind index";
        EXPECT_NE(log.Lines()[0].find(expected), std::string::npos) << log.Lines()[0];
    }
    ListEvents();
    // Cuts the record at each length from 0 to one byte short. Whatever was read up to there must
    // be given up with one log line, no fixups left waiting and no report.
    for (std::size_t size = 0; size < mBytes.size(); ++size) {
        CapturedLog log;
        EXPECT_FALSE(Load(HoBytes(mBytes.begin(), mBytes.begin() + std::ptrdiff_t(size)))) << size;
        // Once the owner is read, the throwaway screen the archive made for it
        // says goodbye as it goes; the failure itself is one line.
        HoStrings lines = log.Lines();
        std::erase(lines, std::string("Gamebase destructor"));
        EXPECT_EQ(lines.size(), 1u) << size;
        EXPECT_EQ(GetPendingFixupCount(), 0) << size;
        EXPECT_TRUE(ListEvents().empty()) << size << ": a list a failed load made reports nothing";
    }
    // The whole record still loads after all those failures, so none of them left anything behind
    // that disturbs a later load.
    EXPECT_TRUE(Load(mBytes));
}

} // namespace
} // namespace Lume::Testing
