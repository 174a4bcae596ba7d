// The playthrough of the test locations on the whole game: a new profile made
// in the main menu reaches TLocTest by Play, the script plays it through its
// arrow, and TLocTest2 takes over. Pictures go to playthrough/ in the build tree.
#include "locations/support/Playthrough.h"
#include "game/Hint.h"
#include "game/MenuInterface.h"
#include "game/TestLocation.h"
#include "locations/TLocTest.h"
#include "locations/support/FixtureProperties.h"
#include "minigames/Wheels2D.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemSlot.h"
#include "profiles/GameStatsCollector.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileHost.h"
#include "profiles/TrophyBase.h"
#include "resources/ResourceManager.h"
#include "screens/LocationFactory.h"
#include "screens/MenuWidget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

class LocationPlaythroughTest : public ::testing::Test {
protected:
    LocationPlaythroughTest()
    {
        mRun.mOnStarted = [](Playthrough& run) {
            LoadSolidImages(*run.App().mpResourceManager, run.Folder(), "TakeUse", TakeUseImages());
        };
        RegisterLocationClass("TLocationA", [this](LumeAppBase* app) {
            std::shared_ptr<GamesBase> made = LocationBase::MakeArrival<TLocTest>(app);
            mTLocTestIds.push_back(made->GetStatsInstanceId());
            return made;
        });
        RegisterLocationClass("TLocationB", &LocationBase::MakeArrival<TLocTest2>);
    }

    // The script run; a failing step fails the test with its file and line.
    bool RunScript(const std::string& name)
    {
        try {
            mRun.RunScript(fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / name);
            return true;
        } catch (const PlaythroughError& error) {
            const Strings lines = mRun.LogLines();
            std::string tail;
            for (std::size_t i = lines.size() > 20 ? lines.size() - 20 : 0; i < lines.size(); ++i)
                tail += "\n  " + lines[i];
            ADD_FAILURE() << error.what() << "\ntop screen: " << mRun.TopScreenName()
                          << "\nlast log lines:" << tail;
            return false;
        }
    }

    // The index of the first log line holding part at or after from; -1 without one.
    int LogIndex(const std::string& part, int from = 0) const
    {
        const Strings lines = mRun.LogLines();
        for (int i = std::max(from, 0); i < int(lines.size()); ++i)
            if (lines[std::size_t(i)].find(part) != std::string::npos)
                return i;
        return -1;
    }

    // A search list of one entry started for the scene's key, whose entry is
    // then the key's last holder; the key is null when the scene has none.
    struct ListedKey {
        std::weak_ptr<Item> key;
        std::shared_ptr<HiddenObjectsList> list;
    };
    static ListedKey ListTheKey(TLocTest& location)
    {
        if (!location.mKey)
            return {};
        ListedKey listed{location.mKey, nullptr};
        const std::string type = location.mKey->msType;
        location.mKey.reset();
        listed.list = HiddenObjectsList::Create(
            std::dynamic_pointer_cast<GameObjectOwner>(location.mWeakSelf.lock()), "List");
        if (listed.list) {
            listed.list->AddHiddenItem(L"Key", type);
            listed.list->Start();
        }
        return listed;
    }

    // The steps that bring a new profile "Ann" into TLocTest, its start box closed.
    static constexpr const char* kArriveInTLocTest =
        "new-profile Ann\nplay\nuntil-screen TLocTest 3000\nuntil-box 3000\nclose-box\n";

    Playthrough mRun{"playthrough", LUME_SAMPLE_DATA_DIR, LUME_PLAYTHROUGH_OUTPUT_DIR};
    // The statistics ids of the TLocTest screens the factory made.
    std::vector<std::int32_t> mTLocTestIds;
};

TEST_F(LocationPlaythroughTest, ANewProfilePlaysTLocTestThroughItsArrowIntoTLocTest2)
{
    mRun.Start();
    ASSERT_TRUE(RunScript("TLocTest.txt"));

    // The log: the level start, the arrival, the save and the successful end, in order.
    const int start = LogIndex("LevelEvent : LevelStart on 'TLocTest'");
    const int added = LogIndex("AddedToManager - TLocTest", start);
    const int saved = LogIndex("Zapisano stan gry!", added);
    const int end = LogIndex("LevelEvent : LevelEnd on 'TLocTest'", saved);
    const int next = LogIndex("AddedToManager - TLocTest2", end);
    EXPECT_GE(start, 0);
    EXPECT_GT(added, start);
    EXPECT_GT(saved, added);
    EXPECT_GT(end, saved);
    EXPECT_GT(next, end);
    // One TLocTest, its level ended with success.
    ASSERT_EQ(mTLocTestIds.size(), 1u);
    ASSERT_TRUE(GetActiveProfile());
    const sLevelInfo* level = GetActiveProfile()->GetStatsCollector()->FindLevel(mTLocTestIds[0]);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->className, "TLocTest");
    EXPECT_FALSE(level->endedUnsuccessfully);
    EXPECT_EQ(level->resetCount, 1);

    // The screens: the menu, TLocTest over it, then TLocTest2 in its place.
    const Strings& screens = mRun.Screens();
    const auto seen = [&screens](const std::string& stack) {
        return std::find(screens.begin(), screens.end(), stack) != screens.end();
    };
    EXPECT_TRUE(seen("TMenuScreen > TLocTest")) << ::testing::PrintToString(screens);
    EXPECT_EQ(screens.back(), "TMenuScreen > TLocTest2") << ::testing::PrintToString(screens);
    EXPECT_EQ(mRun.TopScreenName(), "TLocTest2");

    // What the player saw, heard and has: the start hint, the next-location
    // sound, a profile, the saved state.
    const std::vector<std::wstring>& messages = mRun.Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), L"Hang the key on the hook."), messages.end());
    EXPECT_TRUE(mRun.Played("SND_COMMON_NEXT_LOCATION"));
    ASSERT_TRUE(GetActiveProfile());
    EXPECT_EQ(GetActiveProfile()->mwsName, L"Ann");
    EXPECT_TRUE(fs::exists(mRun.AppDataFolder() / "Profile_01.xml"));
    EXPECT_TRUE(fs::exists(mRun.AppDataFolder() / "Profile_01.locsave"));
    for (const char* picture : {"tloctest-arrived", "tloctest-key-hung", "tloctest2-arrived"})
        EXPECT_TRUE(fs::exists(fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / (std::string(picture) + ".png")))
            << picture;
}

TEST_F(LocationPlaythroughTest, ASavedLocationComesBackInTheNextStartOfTheGame)
{
    mRun.Start();
    ASSERT_TRUE(RunScript("TLocTest-resume.txt"));

    // Two arrivals, one in each application; the second read the first's state.
    EXPECT_EQ(mTLocTestIds.size(), 2u);
    auto* location = dynamic_cast<TLocTest*>(mRun.TopGameScreen());
    ASSERT_NE(location, nullptr);
    EXPECT_TRUE(location->mbKeyHung);
    ASSERT_TRUE(location->mHook);
    ASSERT_TRUE(location->mHook->mHeldItem);
    EXPECT_EQ(location->mHook->mHeldItem->GetName(), "Key");
    EXPECT_FALSE(location->GetInventory()->HasItem(location->mHook->mHeldItem->GetIndex()));
    EXPECT_EQ(location->GetHeldItem(), nullptr);
    ASSERT_TRUE(GetActiveProfile());
    EXPECT_EQ(GetActiveProfile()->mwsName, L"Ann");
}

TEST_F(LocationPlaythroughTest, TheEndOfTheDesktopSessionKeepsWhatThePlayerDidSinceTheLastSave)
{
    mRun.Start();
    ASSERT_TRUE(RunScript("TLocTest-terminate.txt"));

    // The first application saved on its way down, the second read that state.
    EXPECT_GE(LogIndex("Zapisano stan gry!"), 0);
    EXPECT_EQ(mTLocTestIds.size(), 2u);
    auto* location = dynamic_cast<TLocTest*>(mRun.TopGameScreen());
    ASSERT_NE(location, nullptr);
    EXPECT_TRUE(location->mbKeyHung);
    ASSERT_TRUE(location->mHook);
    ASSERT_TRUE(location->mHook->mHeldItem);
    EXPECT_EQ(location->mHook->mHeldItem->GetName(), "Key");
    ASSERT_TRUE(GetActiveProfile());
    EXPECT_EQ(GetActiveProfile()->mwsName, L"Ann");
}

// Steps that cannot be done stop the script at their line, saying why.
TEST_F(LocationPlaythroughTest, AStepThatCannotBeDoneFailsWithItsLineAndReason)
{
    mRun.Start();
    const struct {
        const char* script;
        const char* error;
    } kCases[] = {
        {"wait 10\nsolve\n", "bad.txt:2: no solver for the minigame 'TMenuScreen'"},
        {"click NoSuchThing\n", "bad.txt:1: no object named 'NoSuchThing'"},
        {"# a comment\n\njump\n", "bad.txt:3: unknown step 'jump'"},
        {"take\n", "bad.txt:1: 'take' wants a name"},
        {"click-at 10\n", "bad.txt:1: 'click-at' wants a number"},
        {"wait abc\n", "bad.txt:1: 'wait' wants a number, not 'abc'"},
        {"click-at 10 20px\n", "bad.txt:1: 'click-at' wants a number, not '20px'"},
        {"wait 99999999999\n", "bad.txt:1: 'wait' wants a number, not '99999999999'"},
        {"until-log 500\n", "bad.txt:1: 'until-log' wants a limit and a text"},
        {"skip-cutscene\n", "bad.txt:1: no cutscene is on top"},
        {"until-screen TLocTest 50\n", "bad.txt:1: waited 50 ms for the screen TLocTest"},
        {"until-box 50\n", "bad.txt:1: waited 50 ms for a message or tutorial box"},
        {"until-item 500\n", "bad.txt:1: 'until-item' wants a limit and an item name"},
        {"until-item 50 Key\n", "bad.txt:1: waited 50 ms for the item 'Key' to land in the bar"},
        {"click-when-drawn 500\n", "bad.txt:1: 'click-when-drawn' wants a limit and an object name"},
        {"grab\n", "bad.txt:1: 'grab' wants a name"},
        // No box stands: close-any-box passes, and the next line fails.
        {"close-any-box\nclose-box\n", "bad.txt:2: no box is open"},
    };
    const fs::path file = mRun.Folder() / "bad.txt";
    for (const auto& [script, error] : kCases) {
        SCOPED_TRACE(script);
        std::ofstream(file) << script;
        try {
            mRun.RunScript(file);
            ADD_FAILURE() << "the script ran through";
        } catch (const PlaythroughError& failure) {
            EXPECT_EQ(std::string(failure.what()), error);
        }
    }
    // A registered solver is found by the class name of the screen on top.
    std::vector<std::string> solved;
    RegisterMinigameSolver("TMenuScreen", [&solved](Playthrough&, GamesBase& game) {
        solved.push_back(game.GetTypeName());
        return true;
    });
    mRun.SolveMinigame();
    RegisterMinigameSolver("TMenuScreen", nullptr);
    EXPECT_EQ(solved, (Strings{"TMenuScreen"}));
}

// A search list takes a picked item into its entry and destroys it there: the
// pick counts the item gone as landed, and never reads it after it is gone.
TEST_F(LocationPlaythroughTest, APickedItemThatASearchListTakesAndDestroysHasLanded)
{
    mRun.Start();
    const fs::path file = mRun.Folder() / "search.txt";
    std::ofstream(file) << "new-profile Ann\nplay\nuntil-screen TLocTest 3000\nwait 1000\nclose-box\n";
    ASSERT_TRUE(RunScript(file.string()));
    auto* location = dynamic_cast<TLocTest*>(mRun.TopGameScreen());
    ASSERT_NE(location, nullptr);
    const ListedKey listed = ListTheKey(*location);
    const std::weak_ptr<Item>& key = listed.key;
    const std::shared_ptr<HiddenObjectsList>& list = listed.list;
    ASSERT_TRUE(list);

    mRun.PickItem("Key");
    EXPECT_TRUE(key.expired());
    EXPECT_EQ(list->GetRemaining(), 0);
    EXPECT_EQ(location->GetHeldItem(), nullptr);
}

// "grab" goes on as soon as the game has taken the item, while a search list
// still holds it; "until-item" waits for an item the game gives until it lies
// still in the bar, where "take" finds it; "until-box" for the start box.
TEST_F(LocationPlaythroughTest, AGrabbedItemGoesOnWhileItFliesAndAGivenOneIsWaitedForInTheBar)
{
    mRun.Start();
    const fs::path file = mRun.Folder() / "grab.txt";
    std::ofstream(file) << kArriveInTLocTest;
    ASSERT_TRUE(RunScript(file.string()));
    auto* location = dynamic_cast<TLocTest*>(mRun.TopGameScreen());
    ASSERT_NE(location, nullptr);
    const ListedKey listed = ListTheKey(*location);
    const std::weak_ptr<Item>& key = listed.key;
    const std::shared_ptr<HiddenObjectsList>& list = listed.list;
    ASSERT_TRUE(list);

    std::ofstream(file) << "grab Key\n";
    ASSERT_TRUE(RunScript(file.string()));
    EXPECT_FALSE(key.expired()) << "still on its way into the list";
    mRun.WaitUntil([&key] { return key.expired(); }, 5000, "the key gone into the list");
    EXPECT_EQ(list->GetRemaining(), 0);

    const std::shared_ptr<Item> given = location->CreateItemFromDef({"Key", "Key", "KeyDef"});
    ASSERT_TRUE(given);
    ASSERT_TRUE(location->GiveItemToInventory(given));
    std::ofstream(file) << "until-item 5000 Key\ntake Key\n";
    ASSERT_TRUE(RunScript(file.string()));
    EXPECT_EQ(location->GetHeldItem(), given);
}

// A screen fade blocks the menu's input for its cover time: its catcher
// stands over the whole screen and eats every click. A box shown as the fade
// starts is closed once the block ends, not clicked into the catcher.
TEST_F(LocationPlaythroughTest, ABoxShownAsAScreenFadeStartsIsClosedOnceTheMenuTakesInputAgain)
{
    mRun.Start();
    mRun.NewProfile("Ann");
    TLocTest* location = mRun.PlayUntilSetUp<TLocTest>(10000, "TLocTest set up");
    mRun.Wait(1000);
    mRun.CloseBox();
    ASSERT_TRUE(location->GetMenu());
    mRun.WaitForMenuInput();
    ASSERT_GT(location->FadeScreen(), 0.0f);
    location->ShowMessage(L"BEHIND THE FADE", 0.2f);
    ASSERT_TRUE(location->GetMenu()->IsInputBlocked());
    ASSERT_TRUE(location->IsMessageBoxVisible());
    const int fadeStart = mRun.UpdateCount();
    mRun.CloseBox();
    EXPECT_FALSE(location->IsMessageBoxVisible() &&
                 location->GetMessageBox()->GetText() == L"BEHIND THE FADE");
    EXPECT_FALSE(location->GetMenu()->IsInputBlocked());
    EXPECT_GT(mRun.UpdateCount() - fadeStart, 1) << "the click waited for the block's end";
}

// A trophy pop-up puts the held item back into the bar as it shows. A run
// that closes pop-ups takes the item again for a use soon after the close,
// and a use later than that still finds the hand empty; a pop-up that shows
// while the item is on its way to the object has it taken again and brought.
TEST_F(LocationPlaythroughTest, AnItemATrophyPopUpPutBackIsTakenAgainForAUseSoonAfter)
{
    mRun.mCloseTrophyPopUps = true;
    mRun.Start();
    mRun.NewProfile("Ann");
    TLocTest* location = mRun.PlayUntilSetUp<TLocTest>(10000, "TLocTest set up");
    mRun.Wait(1000);
    mRun.CloseBox();
    // Past the first trophy's tutorial, whose pop-up takes no click.
    ASSERT_TRUE(GetActiveProfile());
    GetActiveProfile()->AddCompleted("Trophy");
    auto* menu = dynamic_cast<TMenuWidget*>(location->GetMenu().get());
    ASSERT_NE(menu, nullptr);
    const std::shared_ptr<Item> key = location->CreateItemFromDef({"Key", "Key", "KeyDef"});
    ASSERT_TRUE(key);
    ASSERT_TRUE(location->GiveItemToInventory(key));
    const auto keyInBar = [&] {
        mRun.WaitUntil([&] { return key->GetState() == Item::kStateInInventory; }, 5000,
                       "the key in the bar");
        mRun.Wait(500);
    };
    int lampUses = 0;
    location->mArmedCall = [&lampUses] { ++lampUses; };
    keyInBar();
    mRun.TakeFromBar("Key");
    ASSERT_EQ(location->GetHeldItem(), key);
    // The use comes while the pop-up still stands.
    menu->ShowTrophy(L"First");
    EXPECT_EQ(location->GetHeldItem(), nullptr) << "put back as the pop-up shows";
    mRun.UseHeldOn("Lamp");
    EXPECT_EQ(lampUses, 1);
    EXPECT_EQ(mRun.mTrophyPopUpsClosed, 1);
    EXPECT_EQ(mRun.mItemsRetakenForTrophies, 1);

    // The lamp warns and leaves the key in the hand or sends it back.
    mRun.WaitUntil(
        [&] { return location->GetHeldItem() == key || key->GetState() == Item::kStateInInventory; }, 5000,
        "the key in the hand or the bar");
    if (location->GetHeldItem() != key) {
        keyInBar();
        mRun.TakeFromBar("Key");
    }
    menu->ShowTrophy(L"Second");
    EXPECT_EQ(location->GetHeldItem(), nullptr);
    mRun.WaitUntil([menu] { return !menu->IsTrophyPopupShown(); }, 10000, "the pop-up closed");
    mRun.Wait(Playthrough::kDroppedBoxMs + 500);
    EXPECT_THROW(mRun.UseHeldOn("Lamp"), PlaythroughError);
    EXPECT_EQ(lampUses, 1);
    EXPECT_EQ(mRun.mTrophyPopUpsClosed, 2);
    EXPECT_EQ(mRun.mItemsRetakenForTrophies, 1);

    // A pop-up that shows while the key is on its way to the lamp: the key
    // is taken again and brought there, and the click uses it.
    keyInBar();
    mRun.TakeFromBar("Key");
    location->GetCommandManager().AddCall([menu] { menu->ShowTrophy(L"Third"); }, 0.0f, 0.05f);
    mRun.UseHeldOn("Lamp");
    EXPECT_EQ(lampUses, 2);
    EXPECT_EQ(mRun.mTrophyPopUpsClosed, 3);
    EXPECT_EQ(mRun.mItemsRetakenForTrophies, 2);
}

// A pop-up the run closed just before a location's departure dropped no box
// of the location that arrives after it: until-box waits for the new place's
// own start box and close-box closes it, as it would with no pop-up before.
TEST_F(LocationPlaythroughTest, APopUpClosedJustBeforeAnArrivalLeavesTheNewPlacesBoxToBeWaitedFor)
{
    mRun.mCloseTrophyPopUps = true;
    mRun.Start();
    const fs::path file = mRun.Folder() / "arrival.txt";
    std::ofstream(file) << kArriveInTLocTest << "pick Key\ntake Key\nuse Hook\nwait 1000\n";
    ASSERT_TRUE(RunScript(file.string()));
    ASSERT_TRUE(GetActiveProfile());
    // Past the first trophy's tutorial, whose pop-up takes no click.
    GetActiveProfile()->AddCompleted("Trophy");
    auto* menu = dynamic_cast<TMenuWidget*>(mRun.TopGameScreen()->GetMenu().get());
    ASSERT_NE(menu, nullptr);
    menu->ShowTrophy(L"First");
    mRun.WaitUntil([menu] { return !menu->IsTrophyPopupShown(); }, 10000, "the pop-up closed");
    ASSERT_EQ(mRun.mTrophyPopUpsClosed, 1);
    const int closedAt = mRun.UpdateCount();

    std::ofstream(file) << "click Arrow\nuntil-screen TLocTest2 3000\nuntil-box 3000\nclose-box\n";
    ASSERT_TRUE(RunScript(file.string()));
    ASSERT_LT((mRun.UpdateCount() - closedAt) * Playthrough::kStepMs, Playthrough::kDroppedBoxMs)
        << "the arrival came too late to show the fault";
    EXPECT_EQ(mRun.mBoxesDroppedForTrophies, 0);
    const std::vector<std::wstring>& messages = mRun.Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), L"The next place."), messages.end());
    GamesBase* arrived = mRun.TopGameScreen();
    ASSERT_NE(arrived, nullptr);
    EXPECT_FALSE(arrived->IsTutorialBoxVisible() || arrived->IsMessageBoxVisible()) << "its box was closed";
}

// "trophy LIMIT NAME" passes at once where the profile won that trophy before
// and nothing waits in the pop-up queue (in a run that closes pop-ups itself,
// nothing of that trophy's own); a pop-up still to come is waited for and
// closed, an open trophy waits the whole limit, and a name the profile does
// not hold fails the step.
TEST_F(LocationPlaythroughTest, ATrophyStepPassesAtOnceOnlyForATrophyWonBeforeWithNoPopUpToCome)
{
    mRun.Start();
    const fs::path file = mRun.Folder() / "trophy.txt";
    std::ofstream(file) << kArriveInTLocTest;
    ASSERT_TRUE(RunScript(file.string()));
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    ASSERT_TRUE(profile);
    // Past the first trophy's tutorial, whose pop-up takes no click.
    profile->AddCompleted("Trophy");
    std::vector<TrophyBase*> trophies;
    for (const std::shared_ptr<Trophy>& trophy : profile->mTrophies)
        if (auto* base = dynamic_cast<TrophyBase*>(trophy.get()))
            trophies.push_back(base);
    ASSERT_GE(trophies.size(), 2u);
    TrophyBase* won = trophies[0];
    TrophyBase* open = trophies[1];
    won->bFinished = true;

    const auto updatesOf = [&](const std::string& step) {
        const int before = mRun.UpdateCount();
        std::ofstream(file) << step << "\n";
        EXPECT_TRUE(RunScript(file.string())) << step;
        return mRun.UpdateCount() - before;
    };
    EXPECT_EQ(updatesOf("trophy 5000 " + won->sName), 0);
    EXPECT_EQ(updatesOf("trophy 300 " + open->sName), 30) << "an open trophy waits the whole limit";

    auto* menu = mRun.TopGameScreen()->GetMenu().get();
    GamesBase::QueueTrophyNotice(L"Coming", open->iID);
    EXPECT_GT(updatesOf("trophy 5000 " + won->sName), 100) << "the queued pop-up shows after a second";
    EXPECT_FALSE(menu->IsTrophyPopupShown());
    EXPECT_TRUE(GamesBase::GetNoticeQueue().empty());

    // A run that closes pop-ups as they come waits only for the named
    // trophy's own pop-up: another's is closed whenever it shows.
    mRun.mCloseTrophyPopUps = true;
    GamesBase::QueueTrophyNotice(L"Other", open->iID);
    EXPECT_EQ(updatesOf("trophy 5000 " + won->sName), 0) << "another trophy's pop-up is queued";
    mRun.WaitUntil([] { return GamesBase::GetNoticeQueue().empty(); }, 5000, "the other pop-up closed");
    GamesBase::QueueTrophyNotice(won->GetDisplayName(), won->iID);
    EXPECT_GT(updatesOf("trophy 5000 " + won->sName), 100) << "its own pop-up is queued";
    EXPECT_TRUE(GamesBase::GetNoticeQueue().empty());

    std::ofstream(file) << "trophy 5000 NO_SUCH_TROPHY\n";
    EXPECT_THROW(mRun.RunScript(file), PlaythroughError);
}

// A name that two sub-scenes use means the object of the sub-scene on
// screen, even where the other one came first into the object table; "take"
// means the item in the bar even where one of that name lies in the scene.
TEST_F(LocationPlaythroughTest, ASharedNameMeansTheCurrentSubScenesObjectAndTakeMeansTheBarsItem)
{
    mRun.Start();
    mRun.NewProfile("Ann");
    TLocTest* location = mRun.PlayUntilSetUp<TLocTest>(10000, "TLocTest set up");
    mRun.Wait(1000);
    mRun.CloseBox();
    ASSERT_EQ(location->GetCurrentSubGame(), &location->Room());
    // The cellar's gate was made first; the room's lamp now bears its name.
    ASSERT_TRUE(location->mGate && location->mLamp);
    ASSERT_LT(location->mGate->GetIndex(), location->mLamp->GetIndex());
    location->mLamp->SetName("Gate");
    int lampClicks = 0;
    int gateClicks = 0;
    TakeUseGamesBase::SetClickHandler(location->mLamp, [&lampClicks](ActiveObject&) { ++lampClicks; });
    TakeUseGamesBase::SetClickHandler(location->mGate, [&gateClicks](ActiveObject&) { ++gateClicks; });
    // A second key, made after the lying one, goes into the bar.
    const std::shared_ptr<Item> barKey = location->CreateItemFromDef({"Key", "Key", "KeyDef"});
    ASSERT_TRUE(barKey);
    ASSERT_GT(barKey->GetIndex(), location->mKey->GetIndex());
    ASSERT_TRUE(location->GiveItemToInventory(barKey));
    mRun.WaitUntil([&] { return barKey->GetState() == Item::kStateInInventory; }, 5000, "the key in the bar");
    mRun.Wait(500);

    const std::vector<BaseObject*> gates = mRun.ObjectsNamed("Gate");
    EXPECT_EQ(gates, (std::vector<BaseObject*>{location->mLamp.get(), location->mGate.get()}));
    const fs::path script = mRun.Folder() / "shared.txt";
    std::ofstream(script) << "click Gate\ntake Key\n";
    ASSERT_TRUE(RunScript(script.string()));
    EXPECT_EQ(lampClicks, 1) << "the room's object was clicked";
    EXPECT_EQ(gateClicks, 0);
    EXPECT_EQ(location->GetHeldItem(), barKey) << "the bar's key is in the hand";
    EXPECT_EQ(location->mKey->GetState(), Item::kStateInScene) << "the lying key stays";
}

// The driver's own wheel-puzzle solver, on the whole game with a new
// profile and the puzzle's scene of three stages (the sample data's has
// one): it follows the tutorial, solves the 4-, 5- and 6-wheel stages by
// clicks through the window, and the puzzle finishes as won; then, as the
// whole game meets it in K, the puzzle again with the tutorial behind the
// profile: the solver clicks at once, and the first game's trophy pop-up,
// which comes while the arms move between two stages and holds the game,
// is closed on the way.
TEST_F(LocationPlaythroughTest, TheWheelPuzzleSolverFollowsTheTutorialAndWinsEveryStage)
{
    mRun.Start();
    mRun.NewProfile("Wheels");
    ASSERT_TRUE(GetActiveProfile());
    // As a profile that played up to D: the trophy tutorial is behind it.
    GetActiveProfile()->AddCompleted("Trophy");
    // The opening location holds the puzzle's group loaded.
    ASSERT_TRUE(mRun.App().mpResourceManager->LoadResources("WheelsMinigame2D"));
    MountFixtureProperties(mRun, LUME_WHEELS_FIXTURE_DIR);
    for (const char* prefix : {"D", "K"}) {
        SCOPED_TRACE(prefix);
        EXPECT_EQ(GetActiveProfile()->HasCompleted("TMinigameWheels2D"), std::string(prefix) == "K");
        auto wheels = std::make_shared<TMinigameWheels2D>(&mRun.App(), prefix);
        wheels->mWeakSelf = wheels;
        int won = 0;
        wheels->SetFinishCallback([&won] { ++won; });
        mRun.App().PushScreen(wheels, false);
        mRun.WaitUntil(
            [&] { return mRun.TopScreenName() == "TMinigameWheels2D" && !wheels->GetWheelButtons().empty(); },
            5000, "the wheel puzzle");

        mRun.SolveMinigame();
        EXPECT_TRUE(wheels->IsFinished());
        EXPECT_TRUE(GetActiveProfile()->HasCompleted("TMinigameWheels2D")) << "the tutorial was followed";
        mRun.WaitUntil([&] { return won > 0; }, 3000, "the won callback");
        EXPECT_EQ(won, 1);
        EXPECT_EQ(wheels->GetSavedWheels(), 7);
        EXPECT_TRUE(mRun.Played("SND_COMMON_MG_FINISH"));
        mRun.WaitUntil([&] { return mRun.TopScreenName() != "TMinigameWheels2D"; }, 5000,
                       "the puzzle to leave");
    }
}

} // namespace
} // namespace Lume::Testing
