// The hidden-object sub-game a location keeps as a sub-scene: its set-up from
// the scene file (tests/game/fixtures/ho_subgame.xml and variants of it
// written by the tests), entering and leaving its sub-scene, the start hint
// and the tutorial, handing the held item to its list, its completion, the
// custom cursor, and its record in the location's saved state. The sub-scene
// after entering is drawn into ho-subgame.png in the build tree.
#include "game/TestLocation.h"

#include "app/LumeAppBase.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/Hint.h"
#include "game/TakeUseHints.h"
#include "game/TutorialArrow.h"
#include "graphics/MemoryImage.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ObjectsContainer.h"
#include "profiles/PlayerProfile.h"
#include "registry/BinaryArchive.h"
#include "registry/SavedState.h"
#include "support/CapturedLog.h"
#include "scene/Fader.h"
#include "support/FakeFont.h"
#include "widgets/ButtonEx.h"
#include "widgets/SysFont.h"

#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/string.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace Lume::Testing {
namespace {

using HOEdits = std::vector<std::pair<std::string, std::string>>;

// Has to match the image id in the fixture, which the "empty-cursor.xml" edit finds by its text.
constexpr const char* kHOCursorImage = "IMAGE_HOS_CURSOR";
// What a hidden-object list plays when it starts.
constexpr const char* kListStartSound = "SND_COMMON_HO_FINISH";

class HOSubgameTest : public TakeUseTest {
protected:
    HOSubgameTest()
    {
        // The images are loaded in the constructor, so they are in place before a test pushes a
        // location whose scene file names them.
        LoadSolidImages("HOSubgame", {{"IMAGE_HOS_ROOM", 256, 192, 0xFF203040u},
                                      {"IMAGE_HOS_SHELL", 40, 30, 0xFFF0E0C0u},
                                      {"IMAGE_HOS_COIN", 30, 30, 0xFFFFD700u},
                                      {"IMAGE_HOS_VASE", 60, 80, 0xFF3060C0u},
                                      {kHOCursorImage, 16, 16, 0xFFFF00FFu},
                                      {"IMAGE_GUI_CRUSH_LINE", 100, 4, 0xFFFF0000u}});
        HiddenObjectsList::SetFont(&mFont);
        Hint::SetHintFont(&mFont);
    }
    // The font set in the constructor is a class-wide pointer to mFont, which dies with this
    // fixture, so the list's class values are reset before that happens.
    ~HOSubgameTest() override { HiddenObjectsList::ResetClassValues(); }

    // A location whose set-up builds its hidden-object sub-game from the file;
    // the first sub-scene is the current one.
    std::shared_ptr<TestLocation> PushHO(const std::string& scene = HOSubgameScenePath())
    {
        // The scene path has to be set before the location is pushed, because its set-up is what
        // builds the sub-game from that file.
        auto location = std::make_shared<TestLocation>(&mApp);
        location->mHOScene = scene;
        return PushMadeLocation(location, false);
    }
    // The fixture's text with each edit's first text replaced by its second,
    // written into the test folder.
    std::string HOVariant(const std::string& name, const HOEdits& edits)
    {
        // Edits apply in order, each to the text left by the one before. A text that is not found
        // records a failure and is skipped. Calling again with the same name overwrites the
        // earlier file, which the tests that loop over variants rely on.
        std::ifstream in(HOSubgameScenePath());
        std::stringstream text;
        text << in.rdbuf();
        std::string scene = text.str();
        for (const auto& [from, to] : edits) {
            const std::size_t at = scene.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos)
                scene.replace(at, from.size(), to);
        }
        const std::string path = (mEnvironment.Path() / name).string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete when the path is returned.
        std::ofstream(path) << scene;
        return path;
    }
    // The location changes its current sub-scene, as a location's scene change does.
    static void Enter(TestLocation& location)
    {
        // Two separate steps: the first makes the sub-game's scene current in the location, the
        // second tells the sub-game about the change. Some tests do just one of them to get a
        // state in which the two disagree.
        location.SetCurrentSubGame(&location.mHO.GetSubGame());
        location.mHO.SetActiveScene(&location.mHO.GetSubGame());
    }
    static void Leave(TestLocation& location)
    {
        location.SetCurrentSubGame(&location.First());
        location.mHO.SetActiveScene(&location.First());
    }
    // Entering with the bar's mode change over and the tutorial done.
    void EnterQuietly(TestLocation& location)
    {
        // The completion must be in the profile before the entry, since entering is what starts
        // the tutorial. Ending the bar's mode change afterwards makes the list active.
        ActivateTestProfile()->AddCompleted("HOTutorial");
        Enter(location);
        BarOf(location)->EndModeChange();
    }
    // The item in the hand: taken while the inventory is off, which then gets its flag back.
    static void HoldItem(TestLocation& location, const std::string& name)
    {
        Inventory& inventory = *location.GetInventory();
        const bool active = inventory.IsActive();
        inventory.mSetActive(false);
        // Keeps a taken element in the hand; with the offer left on, taking it would pass it on to
        // the list, as the mid-search save test does on purpose. The flag stays off for the rest
        // of that location's life.
        location.mOfferTakenItems = false;
        EXPECT_TRUE(location.TakeItem(location.FindItem(name)));
        inventory.mSetActive(active);
        // Stops this helper before the null pointer is used on the next line, but doesn't end the
        // calling test.
        ASSERT_NE(location.GetHeldItem(), nullptr);
        EXPECT_EQ(location.GetHeldItem()->GetName(), name);
    }
    static int Count(const std::vector<std::string>& names, const std::string& name)
    {
        return int(std::count(names.begin(), names.end(), name));
    }
    // A missing box and a hidden one both give an empty string, so tests can compare with L"" to
    // say that no message is showing.
    static std::wstring MessageText(const TestLocation& location)
    {
        const std::shared_ptr<Hint>& box = location.GetMessageBox();
        return box && box->IsVisible() ? box->GetText() : std::wstring();
    }
    static std::wstring TutorialText(const TestLocation& location)
    {
        return location.IsTutorialBoxVisible() ? location.GetTutorialBox()->GetText() : std::wstring();
    }
    // The three elements found another way: the list's count reaches 0.
    static void FindAll(HOSubgame& ho)
    {
        // Reports the finds straight to the list by type, with no item taken or clicked. Each type
        // has a count of 1, so three reports complete the search.
        for (const char* type : {"Shell", "Coin", "Vase"})
            ho.GetList()->FoundItem(type);
    }

    TestSupport::FakeFont mFont;
};

// --- Set-up ----------------------------------------------------------------------------

TEST_F(HOSubgameTest, LoadElementsListsPlacesAndHintsEveryElementAndSetsTheSearchUp)
{
    const std::shared_ptr<TestLocation> location = PushHO();
    HOSubgame& ho = location->mHO;
    ASSERT_TRUE(ho.IsReady());
    EXPECT_FALSE(ho.IsRunning());
    EXPECT_FALSE(ho.IsFinished());
    EXPECT_EQ(ho.GetOwner(), location);
    EXPECT_EQ(ho.GetSceneFile(), HOSubgameScenePath());
    const std::shared_ptr<HiddenObjectsList>& list = ho.GetList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetName(), "HOSubGame");
    EXPECT_FALSE(list->IsRunning());

    struct Element {
        std::wstring name;
        std::string type;
        std::string object;
        LumeVector2 at;
    };
    // The order matters: list rows, element records and pick hints are all compared with this
    // table by index.
    const std::vector<Element> elements = {{L"Sea shell", "Shell", "Element1", {200.0f, 300.0f}},
                                           {L"Old coin", "Coin", "Element2", {800.0f, 200.0f}},
                                           {L"Blue vase", "Vase", "Element3", {600.0f, 420.0f}}};
    ASSERT_EQ(list->GetTypes().size(), elements.size());
    ASSERT_EQ(ho.GetItems().size(), elements.size());
    // The location's hints are filtered by id first, so other kinds could stand among them without
    // shifting the index that pairs a pick hint with its element.
    std::vector<const TakeUseGamesBase::cHintBase*> pickHints;
    for (const auto& hint : location->GetHints())
        if (hint && hint->GetId() == HOSubgame::kPickHintId)
            pickHints.push_back(hint.get());
    ASSERT_EQ(pickHints.size(), elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const Element& element = elements[i];
        SCOPED_TRACE(element.object);
        EXPECT_EQ(list->GetTypes()[i].mName, element.name);
        EXPECT_EQ(list->GetTypes()[i].mType, element.type);
        EXPECT_EQ(list->GetTypes()[i].miCount, 1);
        const HOSubgame::sItemDesc& desc = ho.GetItems()[i];
        EXPECT_EQ(desc.msType, element.type);
        EXPECT_EQ(desc.msObjectName, element.object);
        EXPECT_EQ(desc.mDisplayName, element.name);
        EXPECT_EQ(desc.msDefinition, element.object + "Def");
        Item* item = location->FindItem(element.object);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->msType, element.type);
        EXPECT_EQ(PositionOf(*item), element.at);
        // The filter above went by id alone; the cast checks that the hint really is a pick hint
        // before its object name and count are read.
        const auto* pick = dynamic_cast<const TakeUseGamesBase::cPickHint*>(pickHints[i]);
        ASSERT_NE(pick, nullptr);
        EXPECT_EQ(pick->GetObjectName(), element.object);
        EXPECT_EQ(pick->GetCount(), 1);
        EXPECT_EQ(pick->GetScene(), ho.GetSubGame().mScene);
        EXPECT_EQ(pick->GetCondition(), nullptr);
    }
    EXPECT_EQ(ho.GetFirstItem().get(), location->FindItem("Element1"));

    // The list's look and columns.
    EXPECT_EQ(list->mColor, Color(255, 255, 255, 255));
    EXPECT_TRUE(list->mbStrikeFound);
    EXPECT_FALSE(list->DrawsPanel());
    EXPECT_EQ(list->GetColumnSize(), 2);
    // The layout keeps the side margin and fits the columns into the list
    // area: 710 - 2 x 15 - 2 x 90 (the widest name) between the two.
    EXPECT_EQ(list->GetMargin().x, 15.0f);
    EXPECT_EQ(list->GetColumnSpacing(), 500);
    EXPECT_EQ(HiddenObjectsList::GetStrikeImage(), mApp.GetImage("IMAGE_GUI_CRUSH_LINE"));

    // The bar, the objects and the list in their places.
    const std::shared_ptr<Scene>& scene = ho.GetSubGame().mScene;
    const std::pair<const char*, std::shared_ptr<TClipContent>> places[] = {
        {"_root.Menu", location->GetMenu()},
        {"_root.Items", ho.GetSubGame().mObjectsContainer},
        {"_root.List", list}};
    // The expected content is checked for null as well, otherwise an empty clip would match a
    // missing menu, container or list.
    for (const auto& [path, content] : places) {
        const std::shared_ptr<ClipBase> clip = scene->FindObject(path);
        ASSERT_NE(clip, nullptr) << path;
        ASSERT_NE(content, nullptr) << path;
        EXPECT_EQ(clip->GetContent(), content) << path;
    }
    EXPECT_EQ(scene->FindObject("_root.List")->GetWorldPosition(), LumeVector2(300.0f, 660.0f));

    // The custom cursor is installed as image 15.
    EXPECT_TRUE(ho.UsesCustomCursor());
    EXPECT_EQ(ho.GetCustomCursorImage(), kHOCursorImage);
    EXPECT_EQ(mApp.GetCursorImage(HOSubgame::kCursorImage), mApp.GetImage(kHOCursorImage));
}

TEST_F(HOSubgameTest, AFailedInitLeavesTheSubGameNotReadyAndEveryLaterOperationDoesNothing)
{
    const std::string missing = (mEnvironment.Path() / "nowhere.xml").string();
    const std::string fixture = HOSubgameScenePath();
    struct Case {
        const char* what;
        bool withOwner;
        const char* file;
    };
    // The table holds bare pointers so that a null name and an empty one can be separate cases.
    // The two strings above own the other texts and must outlive it.
    const Case cases[] = {{"no owner", false, fixture.c_str()},
                          {"no file name", true, nullptr},
                          {"an empty file name", true, ""},
                          {"a scene file that does not load", true, missing.c_str()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Pushes a location without a sub-game set-up, so that the LoadElements call below is the
        // one under test.
        const std::shared_ptr<TestLocation> location = PushLocation(false);
        HOSubgame& ho = location->mHO;
        ho.LoadElements(c.file, c.withOwner ? location : nullptr);
        EXPECT_FALSE(ho.IsReady());
        // The owner stays null even in the cases that passed a valid location: a failed set-up
        // keeps nothing of it.
        EXPECT_EQ(ho.GetOwner(), nullptr);
        EXPECT_TRUE(ho.GetItems().empty());

        // The first sub-scene's key in the hand (a failed load may have left the sub-game current).
        location->SetCurrentSubGame(&location->First());
        HoldItem(*location, "Key");
        // Cursor 7, like the held key and the active inventory, is a marker: an operation that did
        // run would change one of them.
        mApp.SetCursor(7);
        Enter(*location);
        EXPECT_FALSE(ho.IsRunning());
        EXPECT_TRUE(location->GetInventory()->IsActive());
        ho.TryCollectHeldItem();
        EXPECT_NE(location->GetHeldItem(), nullptr);
        ho.UpdateCursor();
        EXPECT_EQ(mApp.GetCursor(), 7);
        ho.ShowTutorialStep(0);
        EXPECT_FALSE(location->IsTutorialBoxVisible());
        // The bar records each mode call it gets, so an empty list shows that the attempted entry
        // never reached it.
        EXPECT_TRUE(BarOf(*location)->mModeCalls.empty());
        DropLocation();
    }
}

TEST_F(HOSubgameTest, AnElementWithoutItsDefinitionIsLoggedAndUnlistedAndTheOthersCompleteTheSearch)
{
    // Removes the definition of the middle element, not the last, so the test also shows that the
    // ones after it are still read and listed.
    const std::string scene =
        HOVariant("no-coin.xml", {{R"(<struct name="Element2Def" Lay="IMAGE_HOS_COIN" Icon="IMAGE_HOS_COIN" )"
                                   R"(Tex="IMAGE_HOS_COIN" Context="Coin"/>)",
                                   ""}});
    // Capturing has to start before the location is pushed, because the line is written during
    // set-up.
    CapturedLog log;
    const std::shared_ptr<TestLocation> location = PushHO(scene);
    HOSubgame& ho = location->mHO;
    const std::string line = scene + ": element 2 has no item (definition 'Element2Def'); it is not listed";
    EXPECT_EQ(Count(log.Lines(), line), 1) << log.Text();

    ASSERT_TRUE(ho.IsReady());
    ASSERT_EQ(ho.GetItems().size(), 3u) << "every element keeps its record";
    EXPECT_EQ(ho.GetItems()[1].msDefinition, "Element2Def");
    ASSERT_EQ(ho.GetList()->GetTypes().size(), 2u);
    // Records and list rows no longer share indexes here: the vase is record 2 but row 1.
    EXPECT_EQ(ho.GetList()->GetTypes()[0].mType, "Shell");
    EXPECT_EQ(ho.GetList()->GetTypes()[1].mType, "Vase");
    EXPECT_EQ(location->FindItem("Element2"), nullptr);
    EXPECT_EQ(location->GetHints().size(), 2u);

    EnterQuietly(*location);
    // Two finds complete the search, although three records exist: completion goes by what is
    // listed.
    ho.GetList()->FoundItem("Shell");
    EXPECT_FALSE(ho.IsFinished());
    ho.GetList()->FoundItem("Vase");
    EXPECT_TRUE(ho.IsFinished());
}

// --- Entering and leaving ----------------------------------------------------------------

TEST_F(HOSubgameTest, EnteringStartsTheSearchModeOnceAndLeavingGivesTheInventoryItsFlagBack)
{
    for (const bool inventoryWasActive : {true, false}) {
        SCOPED_TRACE(inventoryWasActive ? "inventory on" : "inventory off");
        const std::shared_ptr<TestLocation> location = PushHO();
        HOSubgame& ho = location->mHO;
        const std::shared_ptr<HiddenObjectsList>& list = ho.GetList();
        RecordingMenu* bar = BarOf(*location);
        ASSERT_NE(bar, nullptr);
        // Set before HoldItem, which switches the inventory off for a moment and then restores the
        // flag it found.
        location->GetInventory()->mSetActive(inventoryWasActive);
        HoldItem(*location, "Key");
        // A mode that is neither 0 nor 1, so that both the reset to 0 on entry and the later
        // change to 1 can be seen.
        bar->mMode = 3;
        // Cleared after the set-up and the taking of the key, so the counts below cover the entry
        // alone.
        location->mSounds.clear();

        Enter(*location);
        EXPECT_TRUE(ho.IsRunning());
        EXPECT_TRUE(list->IsRunning());
        EXPECT_EQ(Count(location->mSounds, kListStartSound), 1);
        EXPECT_FALSE(list->IsActive()) << "the names wait for the bar";
        EXPECT_EQ(location->GetHeldItem(), nullptr) << "the held item went back";
        // Leaving the hand is not enough: the item's own state must have changed too.
        EXPECT_NE(location->FindItem("Key")->GetState(), Item::kStateHeld);
        EXPECT_FALSE(location->GetInventory()->IsActive());
        EXPECT_EQ(ho.WasInventoryActive(), inventoryWasActive);
        EXPECT_EQ(bar->mModeCalls, (std::vector<std::string>{"SetMode 0", "ChangeMode 1"}));
        // The change to mode 1 has been asked for but is still under way, so the bar shows 0 until
        // EndModeChange, which also activates the list.
        EXPECT_EQ(bar->mMode, 0);
        bar->EndModeChange();
        EXPECT_TRUE(list->IsActive());
        EXPECT_EQ(bar->mMode, 1);

        // Entering again changes nothing.
        Enter(*location);
        EXPECT_EQ(Count(location->mSounds, kListStartSound), 1);
        EXPECT_EQ(bar->mModeCalls.size(), 2u);

        Leave(*location);
        EXPECT_FALSE(ho.IsRunning());
        // The flag noted on entry is restored, so an inventory that was off before the search
        // stays off after it.
        EXPECT_EQ(location->GetInventory()->IsActive(), inventoryWasActive);
        EXPECT_EQ(bar->mModeCalls.size(), 2u) << "the bar keeps its mode";
        EXPECT_EQ(bar->mMode, 1);
        DropLocation();
    }
}

TEST_F(HOSubgameTest, AFinishedSearchIgnoresSceneChangesAndNeverStartsAgain)
{
    const std::shared_ptr<TestLocation> location = PushHO();
    HOSubgame& ho = location->mHO;
    EnterQuietly(*location);
    // Forgets the start sound of the first entry, so that a count of 0 at the end means the second
    // one started nothing.
    location->mSounds.clear();
    FindAll(ho);
    ASSERT_TRUE(ho.IsFinished());

    Leave(*location);
    // Running stays true and the inventory stays off because the finished search skips its whole
    // leaving step. Code that reads the running flag therefore has to look at the finished flag
    // too.
    EXPECT_TRUE(ho.IsRunning()) << "a finished search ignores the change";
    EXPECT_FALSE(location->GetInventory()->IsActive());
    Enter(*location);
    EXPECT_EQ(Count(location->mSounds, kListStartSound), 0);
    // Both calls date from the first entry: the reset to 0 and the change to 1.
    EXPECT_EQ(BarOf(*location)->mModeCalls.size(), 2u);
}

// --- Start hint and tutorial ------------------------------------------------------------

TEST_F(HOSubgameTest, AStartHintShowsInTheTutorialBoxForItsLengthAndReplacesTheTutorial)
{
    struct Case {
        std::wstring hint;
        int seconds;
    };
    // The time shown depends on the text: 50 characters stay for 6 seconds, the 5 of "Look!" for
    // 1.
    const Case cases[] = {{std::wstring(50, L'a'), 6}, {L"Look!", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        // Narrows the text one character at a time, which works because both hints are plain
        // ASCII.
        const std::string hint(c.hint.begin(), c.hint.end());
        const std::string scene = HOVariant(
            "hint.xml", {{R"(<var name="ListColSize")", R"(<var name="LocationStartHint" value=")" + hint +
                                                            R"("/><var name="ListColSize")"}});
        // The profile has not completed the tutorial, so the tutorial would be due here; the start
        // hint has to take its place.
        ActivateTestProfile();
        const std::shared_ptr<TestLocation> location = PushHO(scene);
        HOSubgame& ho = location->mHO;
        ASSERT_NE(ho.GetFirstItem(), nullptr);
        Enter(*location);
        EXPECT_EQ(TutorialText(*location), c.hint);
        EXPECT_FLOAT_EQ(location->GetTutorialBox()->GetFadeTime(), 200.0f) << "0.2 s";
        EXPECT_EQ(ho.GetFirstItem(), nullptr) << "no tutorial";
        EXPECT_TRUE(ho.IsStartHintShown());
        EXPECT_EQ(MessageText(*location), L"");
        // A step is a hundredth of a second. The long hint is checked after 595 steps, just short
        // of its 6 seconds, and again after 635, which leaves room for the 0.2 s fade; the short
        // one after 95 and 135.
        mApp.Step(c.seconds * 100 - 5);
        EXPECT_TRUE(location->IsTutorialBoxVisible());
        mApp.Step(40);
        EXPECT_FALSE(location->IsTutorialBoxVisible());

        // Only the first entry shows it.
        Leave(*location);
        Enter(*location);
        EXPECT_FALSE(location->IsTutorialBoxVisible());
        DropLocation();
    }
}

TEST_F(HOSubgameTest, TheTutorialRunsItsFourStepsOnTheFirstEntryAndIsRecordedInTheProfile)
{
    const std::shared_ptr<PlayerProfile> profile = ActivateTestProfile();
    const std::shared_ptr<TestLocation> location = PushHO();
    HOSubgame& ho = location->mHO;
    // Everything up to the last text follows from this one entry. The test then just closes boxes
    // and clicks, as a player would, and each step sets up what starts the next.
    Enter(*location);
    BarOf(*location)->EndModeChange();

    // 0: the tutorial start; its close runs step 1.
    EXPECT_EQ(TutorialText(*location), L"Find the things on the list.");
    location->CloseTutorialBox();
    // 1: a text; its close runs step 2.
    EXPECT_EQ(MessageText(*location), L"The list shows what is left.");
    location->HideTutorial();
    // 2: a text and the arrow at the first element; reaching it runs step 3.
    EXPECT_EQ(MessageText(*location), L"Click the shell.");
    const std::shared_ptr<TutorialArrow>& arrow = location->GetTutorialArrow(2);
    ASSERT_NE(arrow, nullptr);
    EXPECT_TRUE(arrow->IsVisible());
    Item* shell = location->FindItem("Element1");
    ASSERT_NE(shell, nullptr);
    const std::shared_ptr<ButtonEx>& button = shell->GetButton();
    ASSERT_NE(button, nullptr);
    // The middle of the button is both where the arrow must point and where the test clicks below.
    const float cx = button->mX + float(button->mWidth) / 2.0f;
    const float cy = button->mY + float(button->mHeight) / 2.0f;
    EXPECT_EQ(arrow->GetTargetX(), cx);
    EXPECT_EQ(arrow->GetTargetY(), cy);
    // Not recorded yet: the completion is written by step 3, so leaving the game before the click
    // would show the tutorial again.
    EXPECT_FALSE(profile->HasCompleted("HOTutorial"));
    // One click does two jobs: it takes the shell, which goes to the list, and it reaches the
    // arrow's target, which runs step 3.
    ClickAt(cx, cy);
    // 3: the last text; the tutorial is done.
    EXPECT_EQ(MessageText(*location), L"Found!");
    EXPECT_TRUE(profile->HasCompleted("HOTutorial"));
    EXPECT_EQ(ho.GetFirstItem(), nullptr);
    EXPECT_EQ(ho.GetList()->GetPoppingItems().size(), 1u) << "the click found the shell too";

    // Step 2 without a first element does nothing.
    const int messagesShown = location->GetMessageBox()->GetShowCount();
    ho.ShowTutorialStep(2);
    EXPECT_EQ(location->GetMessageBox()->GetShowCount(), messagesShown);

    // Only the first entry runs it.
    location->HideTutorial();
    const int boxesShown = location->GetTutorialBox()->GetShowCount();
    Leave(*location);
    Enter(*location);
    EXPECT_EQ(location->GetTutorialBox()->GetShowCount(), boxesShown);
    EXPECT_EQ(location->GetMessageBox()->GetShowCount(), messagesShown);
}

TEST_F(HOSubgameTest, AProfileThatCompletedTheTutorialSeesNoStep)
{
    ActivateTestProfile()->AddCompleted("HOTutorial");
    const std::shared_ptr<TestLocation> location = PushHO();
    HOSubgame& ho = location->mHO;
    Enter(*location);
    EXPECT_TRUE(ho.IsStartHintShown());
    EXPECT_FALSE(location->IsTutorialBoxVisible());
    // Calls the steps directly, so the check of the profile has to sit in the steps themselves and
    // not just in the entry.
    for (unsigned step : {0u, 1u, 2u, 3u}) {
        ho.ShowTutorialStep(step);
        EXPECT_FALSE(location->IsTutorialBoxVisible()) << step;
        EXPECT_EQ(MessageText(*location), L"") << step;
    }
    // The first element is still set, unlike after a finished tutorial, where step 3 clears it.
    EXPECT_NE(ho.GetFirstItem(), nullptr);
}

// --- Collecting and completing ----------------------------------------------------------

TEST_F(HOSubgameTest, TheHeldItemGoesToTheListOnlyWhileTheRunningSearchIsCurrent)
{
    struct Case {
        const char* what;
        bool hold;
        std::function<void(TestLocation&)> arrange;
        bool collected;
    };
    const auto nothing = [](TestLocation&) {};
    // The first case meets every condition and is collected; each of the others breaks one of
    // them, which shows that each condition is tested by itself.
    const Case cases[] = {
        {"everything holds", true, nothing, true},
        {"not set up any more", true, [](TestLocation& location) { location.mHO.Reset(); }, false},
        {"not running", true, [](TestLocation& location) { location.mHO.SetActiveScene(&location.First()); },
         false},
        {"finished", true, [](TestLocation& location) { location.mHO.OnListCompleted(); }, false},
        {"another sub-scene current", true,
         [](TestLocation& location) { location.SetCurrentSubGame(&location.First()); }, false},
        {"nothing held", false, nothing, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<TestLocation> location = PushHO();
        // Held by value, because the case that resets the sub-game may drop its list, and the
        // popping items are read from it afterwards.
        const std::shared_ptr<HiddenObjectsList> list = location->mHO.GetList();
        EnterQuietly(*location);
        if (c.hold)
            HoldItem(*location, "Element1");
        // Runs after the item is in the hand, since most of the changes would leave the element's
        // sub-scene or end the search.
        c.arrange(*location);
        location->mHO.TryCollectHeldItem();
        EXPECT_EQ(list->GetPoppingItems().size(), c.collected ? 1u : 0u);
        // An item that was refused must stay in the hand; one that was collected must have left
        // it.
        EXPECT_EQ(location->GetHeldItem() != nullptr, c.hold && !c.collected);
        DropLocation();
    }
}

TEST_F(HOSubgameTest, CompletionFadesTheScreenAndRunsTheCallbackWhenTheFadeIsOver)
{
    for (const bool withCallback : {true, false}) {
        SCOPED_TRACE(withCallback ? "with a callback" : "without");
        const std::shared_ptr<TestLocation> location = PushHO();
        HOSubgame& ho = location->mHO;
        EnterQuietly(*location);
        // Without a callback there is nothing to wait for, and the checks below expect no fade
        // either.
        if (!withCallback)
            ho.SetOnFinished(nullptr);
        // Lets the fade from the location's own opening finish, so that any cover measured later
        // comes from the completion.
        mApp.Step(60);
        ASSERT_LT(location->GetScreenFader()->GetAlpha(), 0.01f) << "uncovered";
        FindAll(ho);
        EXPECT_TRUE(ho.IsFinished());
        // 38 steps are 0.38 s: the screen is nearly covered but the callback has not run. Three
        // more bring it to 41, by which time the fade is over and the callback has run exactly
        // once.
        mApp.Step(38);
        EXPECT_EQ(location->mHOFinished, 0);
        if (withCallback)
            EXPECT_GT(location->GetScreenFader()->GetAlpha(), 0.8f);
        else
            EXPECT_LT(location->GetScreenFader()->GetAlpha(), 0.01f);
        mApp.Step(3);
        EXPECT_EQ(location->mHOFinished, withCallback ? 1 : 0);
        DropLocation();
    }
}

// --- The custom cursor ------------------------------------------------------------------

TEST_F(HOSubgameTest, TheCustomCursorIsSelectedOnlyWhileNothingCoversTheSceneAndTheSettingIsOn)
{
    // Installed before the location is pushed; it supplies the custom cursor setting that the
    // cases switch.
    InstallGameHost();
    const std::shared_ptr<TestLocation> location = PushHO();
    HOSubgame& ho = location->mHO;
    EnterQuietly(*location);
    RecordingMenu* bar = BarOf(*location);
    struct Case {
        const char* what;
        bool menuOpen, trophy, tooltip, customCursors;
        int cursor;
    };
    // One case with nothing in the way, then one for each thing that blocks the cursor by itself.
    const Case cases[] = {{"nothing in the way", false, false, false, true, HOSubgame::kCursorImage},
                          {"the pause menu open", true, false, false, true, 0},
                          {"a trophy pop-up", false, true, false, true, 0},
                          {"a bar tooltip", false, false, true, true, 0},
                          {"custom cursors off", false, false, false, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bar->mMenuOpen = c.menuOpen;
        bar->mTrophyShown = c.trophy;
        bar->mTooltipVisible = c.tooltip;
        mGameHost.mCustomCursors = c.customCursors;
        // Starting from 7 separates two outcomes: 0 means the update chose the plain cursor, while
        // 7 would mean that it did nothing.
        mApp.SetCursor(7);
        ho.UpdateCursor();
        EXPECT_EQ(mApp.GetCursor(), c.cursor);
    }

    // An emptied slot gets the image again.
    mApp.SetCursorImage(HOSubgame::kCursorImage, nullptr);
    ho.UpdateCursor();
    EXPECT_EQ(mApp.GetCursorImage(HOSubgame::kCursorImage), mApp.GetImage(kHOCursorImage));

    // Not running, then finished: untouched.
    Leave(*location);
    mApp.SetCursor(7);
    ho.UpdateCursor();
    EXPECT_EQ(mApp.GetCursor(), 7);
    // Entering again resumes the search, so the update that follows is blocked by the finished
    // flag and not by the running one.
    Enter(*location);
    FindAll(ho);
    ho.UpdateCursor();
    EXPECT_EQ(mApp.GetCursor(), 7);
}

TEST_F(HOSubgameTest, WithoutACustomCursorOrItsImageTheCursorIsLeftOrSelectedWithoutAnImage)
{
    InstallGameHost().mCustomCursors = true;
    {
        SCOPED_TRACE("no custom cursor");
        const std::shared_ptr<TestLocation> location =
            PushHO(HOVariant("no-cursor.xml", {{R"(<var name="UseCustomCursor" value="1"/>)",
                                                R"(<var name="UseCustomCursor" value="0"/>)"}}));
        // With the setting at 0 the image id is not kept either, the slot stays empty and the
        // update leaves the current cursor alone.
        EXPECT_FALSE(location->mHO.UsesCustomCursor());
        EXPECT_EQ(location->mHO.GetCustomCursorImage(), "");
        EXPECT_EQ(mApp.GetCursorImage(HOSubgame::kCursorImage), nullptr);
        EnterQuietly(*location);
        mApp.SetCursor(7);
        location->mHO.UpdateCursor();
        EXPECT_EQ(mApp.GetCursor(), 7);
        DropLocation();
    }
    {
        SCOPED_TRACE("an empty image id");
        const std::shared_ptr<TestLocation> location =
            PushHO(HOVariant("empty-cursor.xml", {{R"(value="IMAGE_HOS_CURSOR")", R"(value="")"}}));
        // An empty id does not switch the feature off: the update still selects the custom slot,
        // just with no image in it.
        EXPECT_TRUE(location->mHO.UsesCustomCursor());
        EXPECT_EQ(mApp.GetCursorImage(HOSubgame::kCursorImage), nullptr);
        EnterQuietly(*location);
        location->mHO.UpdateCursor();
        EXPECT_EQ(mApp.GetCursor(), HOSubgame::kCursorImage);
        EXPECT_EQ(mApp.GetCursorImage(HOSubgame::kCursorImage), nullptr);
        DropLocation();
    }
    {
        SCOPED_TRACE("the destructor");
        {
            // This object was never set up. The image is put in the slot after its construction,
            // so the empty slot found after the inner block is the destructor's work.
            HOSubgame ho;
            mApp.SetCursorImage(HOSubgame::kCursorImage, mApp.GetImage(kHOCursorImage));
        }
        EXPECT_EQ(mApp.GetCursorImage(HOSubgame::kCursorImage), nullptr);
    }
}

// --- Saved state ------------------------------------------------------------------------

TEST_F(HOSubgameTest, TheRecordEndsWithTheSixFlagsAndTheElementsWithTheirWideNames)
{
    const std::shared_ptr<TestLocation> location = PushHO();
    HOSubgame& ho = location->mHO;
    EnterQuietly(*location);
    std::vector<std::uint8_t> record;
    ASSERT_TRUE(SaveToBytes(record, "HO record", [&](BinaryOArchive& ar) { ho.Save(ar); }));

    // What the record's end must be, written field by field.
    std::vector<std::uint8_t> empty;
    // An archive without content gives the length of what every save starts with, so that this
    // part can be cut off the expected bytes.
    ASSERT_TRUE(SaveToBytes(empty, "empty", [](BinaryOArchive&) {}));
    std::vector<std::uint8_t> tail;
    ASSERT_TRUE(SaveToBytes(tail, "tail", [&](BinaryOArchive& ar) {
        // Ready, running, not finished, custom cursor, start hint shown, inventory was active.
        ar << true << true << false << true << true << true;
        // The count has to be written with the library's own size type to get the same width as in
        // a saved collection.
        const boost::serialization::collection_size_type count(3);
        ar << count;
        const std::wstring names[] = {L"Sea shell", L"Old coin", L"Blue vase"};
        const std::string types[] = {"Shell", "Coin", "Vase"};
        for (int i = 0; i < 3; ++i) {
            const std::string object = "Element" + std::to_string(i + 1);
            ar << types[i];
            ar << object;
            ar << names[i];
            ar << std::string(object + "Def");
        }
    }));
    ASSERT_GT(tail.size(), empty.size());
    const std::vector<std::uint8_t> fields(tail.begin() + std::ptrdiff_t(empty.size()), tail.end());
    ASSERT_GT(record.size(), fields.size());
    // Compared backwards from the end, so the test doesn't depend on how long the parts in front
    // of the flags are.
    EXPECT_TRUE(std::equal(fields.begin(), fields.end(), record.end() - std::ptrdiff_t(fields.size())))
        << "nothing follows the elements: no cursor image, no sub-scene";
}

TEST_F(HOSubgameTest, ALocationLoadedMidSearchAnswersItsLiveScreenAndCompletesIntoTheLiveSubGame)
{
    // Declared outside the block so that the first location is gone before the second is built,
    // and nothing in the loaded state can point to it.
    std::vector<std::uint8_t> saved;
    {
        const std::shared_ptr<TestLocation> location = PushHO();
        EnterQuietly(*location);
        // The shell is found: taken, it goes to the list.
        ASSERT_TRUE(location->TakeItem(location->FindItem("Element1")));
        ASSERT_EQ(location->mHO.GetList()->GetPoppingItems().size(), 1u);
        // A find is counted when its item has finished popping, not when it is taken. The loop
        // stops at the first change from 3 and gives up after 800 steps.
        for (int step = 0; step < 800 && location->mHO.GetList()->GetRemaining() == 3; ++step)
            mApp.Step(1);
        ASSERT_EQ(location->mHO.GetList()->GetRemaining(), 2);
        ASSERT_TRUE(location->SaveStateToBytes(saved));
        DropLocation();
    }

    const std::shared_ptr<TestLocation> fresh = PushHO();
    // A weak pointer, so the test itself doesn't keep alive the list that the load replaces.
    const std::weak_ptr<HiddenObjectsList> setUpList = fresh->mHO.GetList();
    ASSERT_EQ(fresh->LoadStateFromBytes(saved, "Tester.locsave"), TakeUseGamesBase::LoadResult::Loaded);
    HOSubgame& ho = fresh->mHO;
    EXPECT_EQ(ho.GetOwner(), fresh);
    EXPECT_TRUE(ho.IsReady());
    EXPECT_TRUE(ho.IsRunning());
    EXPECT_FALSE(ho.IsFinished());
    EXPECT_TRUE(ho.UsesCustomCursor());
    EXPECT_TRUE(ho.IsStartHintShown());
    EXPECT_TRUE(ho.WasInventoryActive());
    EXPECT_EQ(ho.GetSceneFile(), HOSubgameScenePath());
    ASSERT_EQ(ho.GetItems().size(), 3u);
    EXPECT_EQ(ho.GetItems()[2].mDisplayName, L"Blue vase");
    // The saved pointer must lead to the item the live location finds by name, not to a separate
    // copy.
    EXPECT_EQ(ho.GetFirstItem().get(), fresh->FindItem("Element1"));
    // Not in the record: what the set-up read stays.
    EXPECT_EQ(ho.GetCustomCursorImage(), kHOCursorImage);

    const std::shared_ptr<HiddenObjectsList>& list = ho.GetList();
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list, setUpList.lock());
    // Having the loaded list in the sub-game is not enough: the scene's clip must show that same
    // object, or the screen would still draw the one from set-up.
    EXPECT_EQ(ho.GetSubGame().mScene->FindObject("_root.List")->GetContent(), list);
    EXPECT_EQ(ho.GetSubGame().mScene->FindObject("_root.Menu")->GetContent(), fresh->GetMenu());
    EXPECT_EQ(list->GetRemaining(), 2);
    EXPECT_TRUE(list->IsRunning());
    ASSERT_TRUE(ho.GetOnFinished());

    // The other two found: the live sub-game finishes and its saved callback
    // reaches the live location.
    list->FoundItem("Coin");
    // The shell was counted before the save, so these two finds bring the loaded count from 2 to
    // 0.
    list->FoundItem("Vase");
    EXPECT_TRUE(ho.IsFinished());
    // 41 steps cover the completion fade, after which the saved callback has to raise the count on
    // the new location.
    mApp.Step(41);
    EXPECT_EQ(fresh->mHOFinished, 1);
}

TEST_F(HOSubgameTest, AnElementsCountAbove128IsLoggedAndCappedSoTheSaveLoadsAgain)
{
    // All but the first three elements without a definition; the second count
    // once filled memory and hung the set-up.
    for (const char* count : {"129", "2000000000"}) {
        SCOPED_TRACE(count);
        const std::string scene =
            HOVariant("many.xml", {{R"(<var name="ElementsCount" value="3"/>)",
                                    std::string(R"(<var name="ElementsCount" value=")") + count + R"("/>)"}});
        std::vector<std::uint8_t> saved;
        {
            CapturedLog log;
            const std::shared_ptr<TestLocation> location = PushHO(scene);
            EXPECT_EQ(Count(log.Lines(), scene + ": ElementsCount " + count + " above 128"), 1) << log.Text();
            ASSERT_TRUE(location->mHO.IsReady());
            // All 128 capped elements keep a record, although 125 of them have no definition and
            // so are missing from the list, which has 3 rows.
            ASSERT_EQ(location->mHO.GetItems().size(), HOSubgame::kMaxSavedElements);
            EXPECT_EQ(location->mHO.GetItems().back().msObjectName, "Element128");
            EXPECT_EQ(location->mHO.GetList()->GetTypes().size(), 3u);
            ASSERT_TRUE(location->SaveStateToBytes(saved));
            DropLocation();
        }
        // Loads into a location set up from the plain fixture with 3 elements, so the 128 found
        // afterwards must come from the record.
        const std::shared_ptr<TestLocation> fresh = PushHO();
        ASSERT_EQ(fresh->LoadStateFromBytes(saved, "Tester.locsave"), TakeUseGamesBase::LoadResult::Loaded);
        EXPECT_EQ(fresh->mHO.GetItems().size(), HOSubgame::kMaxSavedElements);
        DropLocation();
    }
}

TEST_F(HOSubgameTest, ARecordWithTooManyElementsFailsTheLoadAndLeavesTheLocationAsItWas)
{
    std::vector<std::uint8_t> saved;
    {
        const std::shared_ptr<TestLocation> location = PushHO();
        ASSERT_TRUE(location->SaveStateToBytes(saved));
        DropLocation();
    }
    // The record's element count and the first element's type, as saved and
    // with the count raised past the bound.
    const auto countAndType = [](std::uint64_t count) {
        std::vector<std::uint8_t> empty;
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(SaveToBytes(empty, "empty", [](BinaryOArchive&) {}));
        EXPECT_TRUE(SaveToBytes(bytes, "count", [&](BinaryOArchive& ar) {
            ar << boost::serialization::collection_size_type(count);
            ar << std::string("Shell");
        }));
        bytes.erase(bytes.begin(), bytes.begin() + std::ptrdiff_t(empty.size()));
        return bytes;
    };
    const std::vector<std::uint8_t> asSaved = countAndType(3);
    const std::vector<std::uint8_t> raised = countAndType(129);
    // Equal lengths are needed to overwrite in place; otherwise everything after the count would
    // shift and the load could fail for another reason.
    ASSERT_EQ(asSaved.size(), raised.size());
    const auto at = std::search(saved.begin(), saved.end(), asSaved.begin(), asSaved.end());
    ASSERT_NE(at, saved.end());
    // The type bytes are the same in both patterns, so in effect just the count changes, from 3 to
    // 129.
    std::copy(raised.begin(), raised.end(), at);

    const std::shared_ptr<TestLocation> fresh = PushHO();
    CapturedLog log;
    EXPECT_EQ(fresh->LoadStateFromBytes(saved, "Tester.locsave"), TakeUseGamesBase::LoadResult::Failed);
    EXPECT_NE(log.Text().find("hidden-object element count 129 above 128"), std::string::npos) << log.Text();
    // The location already had 3 elements and an owner from its set-up, and a refused record must
    // not have replaced either.
    EXPECT_EQ(fresh->mHO.GetItems().size(), 3u);
    EXPECT_EQ(fresh->mHO.GetOwner(), fresh);
}

// --- The picture ------------------------------------------------------------------------

TEST_F(HOSubgameTest, AfterEnteringTheThreeNamesStandInTwoColumns)
{
    const std::shared_ptr<TestLocation> location = PushHO();
    EnterQuietly(*location);
    mApp.Step(60);

    // Where the list writes its names.
    mFont.mDrawn.clear();
    {
        // Drawn just for its side effect: the fake font notes each text with its position, and the
        // image is thrown away.
        MemoryImage frame;
        frame.Create(1024, 768);
        mApp.DrawWidgets(frame);
    }
    // Returns the first place a name was drawn. A missing name records a failure and gives a point
    // off the screen, so the test can go on.
    const auto at = [&](const std::wstring& name) {
        for (const TestSupport::FakeFont::Drawn& drawn : mFont.mDrawn)
            if (drawn.text == name)
                return LumeVector2(float(drawn.x), float(drawn.y));
        ADD_FAILURE() << "not drawn";
        return LumeVector2(-1.0f, -1.0f);
    };
    const LumeVector2 shell = at(L"Sea shell");
    const LumeVector2 coin = at(L"Old coin");
    const LumeVector2 vase = at(L"Blue vase");
    // With two rows to a column, shell and coin share the first column and the vase starts the
    // second, level with the shell.
    EXPECT_EQ(shell.x, coin.x);
    EXPECT_LT(shell.y, coin.y);
    EXPECT_EQ(vase.y, shell.y);
    // 90 for the widest name plus 12 of spacing, so the columns must start at least 102 apart.
    EXPECT_GE(vase.x - shell.x, 90.0f + 12.0f) << "the widest name and the spacing";

    // The picture, with a real font.
    SysFont font("DejaVu Sans", 14, true);
    HiddenObjectsList::SetFont(&font);
    // The columns were laid out for the fake font's widths and must be worked out again for the
    // new one.
    location->mHO.GetList()->LayoutColumns();
    const std::unique_ptr<MemoryImage> picture =
        DrawWindowPng(std::string(LUME_GAME_TEST_OUTPUT_DIR) + "/ho-subgame.png");
    HiddenObjectsList::SetFont(&mFont);
    int light = 0;
    // Scans 60 rows from the list's position at (300, 660), across the 710 pixels of its width. A
    // row of the picture has 1024 pixels.
    for (int y = 660; y < 720; ++y)
        for (int x = 300; x < 1010; ++x) {
            const std::uint32_t pixel = picture->GetBits()[y * 1024 + x];
            // Counts a pixel when all three colour channels are above 192, which takes in white
            // text and its lighter edges but not the dark room behind.
            if ((pixel & 0xFFu) > 0xC0u && ((pixel >> 8) & 0xFFu) > 0xC0u && ((pixel >> 16) & 0xFFu) > 0xC0u)
                ++light;
        }
    EXPECT_GT(light, 100) << "white names in the list area";
}

} // namespace
} // namespace Lume::Testing
