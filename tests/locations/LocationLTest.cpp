// Location L (TLocationL): its registered handlers, the arrival with its
// cutscene, the puzzle handlers on a small scene of its own, the chest's
// puzzle reports and the saved fields.

#include "locations/TLocationL.h"
#include "locations/support/LocationTestSupport.h"

#include "clips/Scene.h"
#include "clips/cutscene/Cutscene.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "minigames/Trap.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "profiles/PlayerProfile.h"
#include "registry/BinaryArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

// Location L noting the sounds it plays and the messages it shows.
class RecordingLocationL : public NotingLocation<TLocationL> {
public:
    using NotingLocation<TLocationL>::NotingLocation;
    void SaveLocation() override {}

    bool UseScene(const std::string& text);
    std::shared_ptr<Item> MakeItem(const char* name)
    {
        return CreateItemFromDef({name, name, std::string(name) + "Def"});
    }
};

// The small scene of the tests, current, with the five kept objects made
// from their definitions, all active.
bool LocationLUseScene(TLocationL& location, const std::string& text)
{
    TakeUseGamesBase::sSubGame& sub = location.MainScene();
    if (!sub.mScene->LoadText(text, "SceneL1Test.xml"))
        return false;
    location.SetCurrentSubGame(&sub);
    const char* names[TLocationL::kObjectCount] = {"L1Chest", "L1Fence", "L1Doormat2", "L1Doors2",
                                                   "L1Figures"};
    for (int index = 0; index < TLocationL::kObjectCount; ++index)
        location.mL1Objects[std::size_t(index)] = location.CreateActiveObject(
            "_root", names[index], 10.0f * float(index) + 0.7f, 20.5f, 40, 40, std::wstring(), {});
    return true;
}

bool RecordingLocationL::UseScene(const std::string& text)
{
    return LocationLUseScene(*this, text);
}

const char* const kLocationLTestScene = R"(<?xml version="1.0" encoding="utf-8"?>
<scene name="L1Test">
  <variables>
    <var name="ChestHint2" value="chest hint"/>
    <var name="MatUseHint" value="mat hint"/>
    <var name="DoorOpenHint" value="doors open"/>
    <var name="TrapWinHint" value="trap won"/>
    <var name="CantGoHint" value="cannot go"/>
    <var name="LevelWin" value="level won"/>
    <var name="MacheteToolboxWarning" value="machete toolbox"/>
    <var name="MacheteFiguresWarning" value="machete figures"/>
    <var name="MacheteDoormatWarning" value="machete doormat"/>
    <var name="PincersDoormatWarning" value="pincers doormat"/>
    <var name="PincersDoorsWarning" value="pincers doors"/>
    <var name="MacheteFenceWarning" value="machete fence"/>
    <struct name="KeyDef" Lay="IMAGE_TU_KEY" Icon="IMAGE_TU_KEY" Tex="IMAGE_TU_KEY" Context="Key"/>
    <struct name="MacheteDef" Lay="IMAGE_TU_KEY" Icon="IMAGE_TU_KEY" Tex="IMAGE_TU_KEY" Context="Machete"/>
    <struct name="PincersDef" Lay="IMAGE_TU_KEY" Icon="IMAGE_TU_KEY" Tex="IMAGE_TU_KEY" Context="Pincers"/>
    <struct name="DoorHandleDef" Lay="IMAGE_TU_KEY" Icon="IMAGE_TU_KEY" Tex="IMAGE_TU_KEY" Context="Handle"/>
  </variables>
  <root>
    <Image name="rat" Path="IMAGE_TU_KEY" transx="500" transy="300"/>
  </root>
</scene>
)";

class LocationLTest : public StaticLocationMakers, public LocationTest {
protected:
    // The sample data's properties folder is the current one, as the game's data folder is.
    SamplePropertiesFolder mFolder{mEnvironment.Path() / "last"};

    // The sample data has no cutscenes of L yet, and its credits need the
    // game's texts: a short cutscene of the sample data stands in for each.
    void UseStandInCutscene()
    {
        const std::filesystem::path folder = mEnvironment.Path() / "last" / "properties" / "Cutscenes";
        for (const char* name : {"Cutscene9.xml", "Cutscene10.xml", "Credits.xml"})
            std::filesystem::copy_file(folder / "Cutscene1.xml", folder / name,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    void LoadCutsceneBackdrop()
    {
        LoadSolidImages("LocationLTest", {{"IMAGE_BLACK_PIXEL", 1, 1, 0xFF000000u}});
    }

    std::shared_ptr<RecordingLocationL> PushL()
    {
        auto location = std::make_shared<RecordingLocationL>(&mApp);
        location->mWeakSelf = location;
        location->SetImage(mApp.GetImage(kBlackImage));
        mApp.PushScreen(location, false);
        Run(1);
        return location;
    }

    std::shared_ptr<RecordingLocationL> SceneL()
    {
        auto location = std::make_shared<RecordingLocationL>(&mApp);
        location->mWeakSelf = location;
        EXPECT_TRUE(location->UseScene(kLocationLTestScene));
        return location;
    }
};

// --- Construction and registration ---------------------------------------------------------------

TEST_F(LocationLTest, BothConstructorsBuildOneSubSceneAndTheThreeGroupsInOrder)
{
    TLocationL saved;
    TLocationL arrived(&mApp);
    for (TLocationL* location : {&saved, &arrived}) {
        std::vector<std::string> groups;
        for (const auto& [name, ref] : location->GetGroups())
            groups.push_back(name);
        EXPECT_EQ(groups, (std::vector<std::string>{"RotateGame", "TrapMiniGame", "MacroLGame"}));
        EXPECT_EQ(location->GetCurrentSubGame(), &location->MainScene());
        EXPECT_TRUE(location->MainScene().mScene);
        EXPECT_EQ(location->GetTypeName(), "TLocationL");
        EXPECT_EQ(location->miChestLevelsSolved, 0);
        EXPECT_TRUE(
            std::none_of(location->mbFlags.begin(), location->mbFlags.end(), [](bool f) { return f; }));
    }
    const std::shared_ptr<GamesBase> made = MakeLocation("TLocationL", &mApp);
    EXPECT_TRUE(std::dynamic_pointer_cast<TLocationL>(made));
}

TEST_F(LocationLTest, TheTwentyFiveHandlersAreRegisteredInOrderAndTheSpawnSavesItsTwoInts)
{
    const std::vector<RegisteredHandler> expected = {
        {"TLocationL::mL1ToolboxClick", "click"},    {"TLocationL::mL1DoormatClick", "click"},
        {"TLocationL::mL1ChestClick", "click"},      {"TLocationL::mL1ChestGameWin", "other"},
        {"TLocationL::mL1SpawnDoorhandle", "other"}, {"TLocationL::mL1LaunchMinigame1", "click"},
        {"TLocationL::mL1LaunchMinigame2", "click"}, {"TLocationL::mL1Doors2Click", "click"},
        {"TLocationL::mL1DoorsClick", "click"},      {"TLocationL::mOnMinigameExit", "void()"},
        {"TLocationL::mL1TrapGameWin", "void()"},    {"TLocationL::mL1RatAnim", "void()"},
        {"TLocationL::mL1DoorsUse", "use"},          {"TLocationL::mL1Doors2Use", "use"},
        {"TLocationL::mL1FenceUse", "use"},          {"TLocationL::mL1DoormatUse", "use"},
        {"TLocationL::mL1FiguresUse", "use"},        {"TLocationL::mL1ChestUse", "use"},
        {"TLocationL::mL1ToolboxUse", "use"},        {"TLocationL::mShowCutscene", "void()"},
        {"TLocationL::mFinalAction", "void()"},      {"TLocationL::mShowCutsceneOnEnd", "void()"},
        {"TLocationL::mShowCredits", "void()"},      {"TLocationL::mGoNextScene", "void()"},
        {"TLocationL::mDoors2Open", "void()"},
    };
    EXPECT_EQ(RegisteredHandlers<TLocationL>("TLocationL"), expected);

    TLocationL location;
    const std::function<void()> spawn = BindMember(&TLocationL::mL1SpawnDoorhandle, &location, 300, 200);
    EXPECT_EQ(BoundHandlerName(spawn), "TLocationL::mL1SpawnDoorhandle");
    EXPECT_EQ(SavedFormAndSize([&](BinaryOArchive& ar) { SaveBoostFunction(ar, spawn); }),
              std::make_pair(4, 12));
}

// --- Arrival --------------------------------------------------------------------------------------

TEST_F(LocationLTest, TheArrivalCutscenePlaysOncePerProfileAndAlwaysWithoutOne)
{
    struct Case {
        const char* name;
        bool profile;
        bool seenBefore;
        bool cutscene;
    };
    const Case cases[] = {
        {"seen before", true, true, false},
        {"first arrival", true, false, true},
        {"no profile", false, false, true},
    };
    LoadCutsceneBackdrop();
    UseStandInCutscene();
    mApp.mActivateAfterRemoval = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<PlayerProfile> profile;
        if (c.profile) {
            profile = UseProfile();
            profile->SetBool(TLocationL::kCutsceneSeen, c.seenBefore);
        } else {
            GamesBase::ClearActiveProfile();
        }
        const std::size_t screensBefore = mApp.mScreens.size();
        const std::shared_ptr<RecordingLocationL> location = PushL();
        // Stored when queued, before the cutscene ends.
        if (profile)
            EXPECT_TRUE(profile->GetBool(TLocationL::kCutsceneSeen, false));
        Run(1);
        if (c.cutscene) {
            ASSERT_EQ(mApp.mScreens.size(), screensBefore + 2);
            const auto cutscene = std::dynamic_pointer_cast<Cutscene>(mApp.mScreens.back());
            ASSERT_TRUE(cutscene);
            EXPECT_TRUE(cutscene->GetUseFade());
        } else {
            EXPECT_EQ(mApp.mScreens.size(), screensBefore + 1);
            EXPECT_EQ(mApp.mScreens.back(), location);
        }
        for (int step = 0; step < 1000 && location->GetSetUpCount() == 0; ++step)
            Run(1);
        EXPECT_EQ(location->GetSetUpCount(), 1);
        for (auto it = mApp.mScreens.rbegin(); it != mApp.mScreens.rend();) {
            Widget* screen = it->get();
            ++it;
            mApp.RemoveScreen(screen);
        }
        Run(1);
    }
}

// --- Handlers ---------------------------------------------------------------------------------------

TEST_F(LocationLTest, ItemsOnObjectsGiveTheirAnswersAndTexts)
{
    using UseFn = eUseResult (TLocationL::*)(ActiveObject&, std::shared_ptr<Item>&);
    struct Case {
        const char* item;
        UseFn use;
        int object;
        eUseResult answer;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"Machete", &TLocationL::mL1ToolboxUse, TLocationL::kFigures, eUseWarning, L"machete toolbox"},
        {"Key", &TLocationL::mL1ToolboxUse, TLocationL::kFigures, eUseNotTaken, nullptr},
        {"Machete", &TLocationL::mL1FiguresUse, TLocationL::kFigures, eUseWarning, L"machete figures"},
        {"Machete", &TLocationL::mL1DoormatUse, TLocationL::kDoormat2, eUseWarning, L"machete doormat"},
        {"Pincers", &TLocationL::mL1DoormatUse, TLocationL::kDoormat2, eUseWarning, L"pincers doormat"},
        {"Key", &TLocationL::mL1DoormatUse, TLocationL::kDoormat2, eUseNotTaken, nullptr},
        {"Pincers", &TLocationL::mL1DoorsUse, TLocationL::kFigures, eUseWarning, L"pincers doors"},
        {"Machete", &TLocationL::mL1DoorsUse, TLocationL::kFigures, eUseNotTaken, nullptr},
        {"Machete", &TLocationL::mL1FenceUse, TLocationL::kFence, eUseWarning, L"machete fence"},
        {"Key", &TLocationL::mL1FenceUse, TLocationL::kFence, eUseNotTaken, nullptr},
        {"DoorHandle", &TLocationL::mL1ChestUse, TLocationL::kChest, eUseNotTaken, nullptr},
        {"Key", &TLocationL::mL1Doors2Use, TLocationL::kDoors2, eUseNotTaken, nullptr},
        {"DoorHandle", &TLocationL::mL1Doors2Use, TLocationL::kDoors2, eUseWarning, L"cannot go"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " on object " + std::to_string(c.object));
        const std::shared_ptr<RecordingLocationL> location = SceneL();
        std::shared_ptr<Item> item = location->MakeItem(c.item);
        ASSERT_TRUE(item);
        ActiveObject& object = *location->mL1Objects[std::size_t(c.object)];
        EXPECT_EQ(((*location).*(c.use))(object, item), c.answer);
        EXPECT_TRUE(item) << "an item not used stays with the player";
        EXPECT_TRUE(object.IsActive());
        if (c.text != nullptr)
            EXPECT_EQ(location->mMessages, std::vector<std::wstring>{c.text});
        else
            EXPECT_TRUE(location->mMessages.empty());
    }
}

TEST_F(LocationLTest, TheKeyOpensTheDoorsAndThePincersCutTheFence)
{
    const std::shared_ptr<RecordingLocationL> location = SceneL();
    auto& objects = location->mL1Objects;
    objects[TLocationL::kFence]->mSetActive(false);
    for (const int index : {TLocationL::kChest, TLocationL::kFigures, TLocationL::kDoors2})
        objects[std::size_t(index)]->mSetActive(false);
    // The outer doors stand in as any object: they go inactive.
    const std::shared_ptr<ActiveObject> doors = objects[TLocationL::kDoormat2];

    std::shared_ptr<Item> key = location->MakeItem("Key");
    EXPECT_EQ(location->mL1DoorsUse(*doors, key), eUseUsed);
    EXPECT_FALSE(key) << "the key is consumed";
    EXPECT_FALSE(doors->IsActive());
    EXPECT_TRUE(objects[TLocationL::kFence]->IsActive());
    EXPECT_EQ(location->mSounds, std::vector<std::string>{"SND_COMMON_CHEST_OPEN_02"});
    EXPECT_EQ(location->mMessages, std::vector<std::wstring>{L"doors open"});

    std::shared_ptr<Item> pincers = location->MakeItem("Pincers");
    EXPECT_EQ(location->mL1FenceUse(*objects[TLocationL::kFence], pincers), eUseUsed);
    EXPECT_FALSE(pincers);
    EXPECT_FALSE(objects[TLocationL::kFence]->IsActive());
    for (const int index : {TLocationL::kChest, TLocationL::kFigures, TLocationL::kDoors2})
        EXPECT_TRUE(objects[std::size_t(index)]->IsActive()) << index;
    EXPECT_EQ(location->mSounds.back(), "SND_ML_FENCE_CUT");
}

TEST_F(LocationLTest, TheToolboxGivesThePincersOnceAndTheDoormatRevealsTheKey)
{
    const std::shared_ptr<RecordingLocationL> location = SceneL();
    auto& objects = location->mL1Objects;
    // The figures stand in for the toolbox, the chest for the first doormat.
    ActiveObject& toolbox = *objects[TLocationL::kFigures];
    toolbox.mOnClick = [](ActiveObject&) {};
    location->mL1ToolboxClick(toolbox);
    EXPECT_FALSE(toolbox.mOnClick) << "later clicks only show the text";
    EXPECT_EQ(toolbox.GetMessageText(), L"chest hint");
    // The pincers are collected into the bar at once.
    EXPECT_EQ(location->mSounds,
              (std::vector<std::string>{"SND_ML_GETTING_TOOL", "SND_COMMON_ITEM_COLLECT"}));

    ActiveObject& doormat = *objects[TLocationL::kChest];
    objects[TLocationL::kDoormat2]->mSetActive(false);
    location->mL1DoormatClick(doormat);
    EXPECT_FALSE(doormat.IsActive());
    EXPECT_TRUE(objects[TLocationL::kDoormat2]->IsActive());
    EXPECT_EQ(location->mSounds.back(), "SND_ML_KEY_REVEAL");
    EXPECT_EQ(location->mMessages, std::vector<std::wstring>{L"mat hint"});

    // The outer doors' click only tries the lock.
    const std::size_t messages = location->mMessages.size();
    location->mL1DoorsClick(doormat);
    EXPECT_EQ(location->mSounds.back(), "SND_COMMON_CHEST_TRY");
    EXPECT_EQ(location->mMessages.size(), messages);
}

TEST_F(LocationLTest, TheChestOpensOnlyOnTheLastLevelAndLaterReportsDoNothing)
{
    const std::shared_ptr<RecordingLocationL> location = SceneL();
    ActiveObject& chest = *location->mL1Objects[TLocationL::kChest];
    chest.mOnClick = [](ActiveObject&) {};
    location->mL1ChestGameWin(chest, 1, false);
    EXPECT_EQ(location->miChestLevelsSolved, 1);
    EXPECT_FALSE(location->mbFlags[TLocationL::kChestGameWon]);
    EXPECT_TRUE(chest.mOnClick) << "an unfinished puzzle leaves the chest as it was";

    location->mL1ChestGameWin(chest, 3, true);
    EXPECT_EQ(location->miChestLevelsSolved, 3);
    EXPECT_TRUE(location->mbFlags[TLocationL::kChestGameWon]);
    EXPECT_FALSE(chest.mOnClick);
    EXPECT_FALSE(chest.mOnUse);
    EXPECT_EQ(chest.GetMessageText(), L"chest hint");

    location->mL1ChestGameWin(chest, 2, false);
    EXPECT_EQ(location->miChestLevelsSolved, 3);
    EXPECT_TRUE(location->mbFlags[TLocationL::kChestGameWon]);
    // A click on the won chest starts nothing.
    location->mL1ChestClick(chest);
    EXPECT_FALSE(location->GetRotateGame());
}

TEST_F(LocationLTest, TheDoorHandleComesEvenWithTheInventoryOffAndLeavesItOff)
{
    for (const bool active : {false, true}) {
        SCOPED_TRACE(active);
        const std::shared_ptr<RecordingLocationL> location = SceneL();
        const std::shared_ptr<Inventory> inventory = location->GetInventory();
        if (!inventory)
            GTEST_SKIP() << "no inventory without the bar";
        inventory->mSetActive(active);
        location->mL1SpawnDoorhandle(30, 40);
        EXPECT_EQ(inventory->IsActive(), active);
    }
}

TEST_F(LocationLTest, TheInnerDoorTakesTheHandleOnlyAfterTheTrapIsWon)
{
    const std::shared_ptr<RecordingLocationL> location = SceneL();
    ActiveObject& door = *location->mL1Objects[TLocationL::kDoors2];
    location->mL1TrapGameWin();
    EXPECT_TRUE(location->mbFlags[TLocationL::kTrapGameWon]);
    EXPECT_EQ(location->mMessages, std::vector<std::wstring>{L"trap won"});
    std::shared_ptr<Item> handle = location->MakeItem("DoorHandle");
    EXPECT_EQ(location->mL1Doors2Use(door, handle), eUseUsed);
    EXPECT_FALSE(handle);
    EXPECT_FALSE(door.IsActive());
    EXPECT_EQ(location->mSounds, std::vector<std::string>{"SND_COMMON_SCALE_OK"});
}

TEST_F(LocationLTest, TheInnerDoorLaunchesTheTrapOnceAndReusesItUntilItIsWon)
{
    const std::shared_ptr<RecordingLocationL> location = SceneL();
    ActiveObject& door = *location->mL1Objects[TLocationL::kDoors2];
    location->mL1Doors2Click(door);
    EXPECT_TRUE(location->mbFlags[TLocationL::kTrapGameStarted]);
    EXPECT_FALSE(location->mbFlags[TLocationL::kLaunching]);
    const std::shared_ptr<TrapMiniGame> trap = location->GetTrapGame();
    ASSERT_TRUE(trap);
    location->mL1Doors2Click(door);
    EXPECT_EQ(location->GetTrapGame(), trap) << "the game is made once";

    location->mL1TrapGameWin();
    location->mMessages.clear();
    location->mL1Doors2Click(door);
    EXPECT_EQ(location->mMessages.size(), 1u) << "the won door only shows its text";
    EXPECT_EQ(location->GetTrapGame(), trap);
}

TEST_F(LocationLTest, TheRatRunsFromItsClipAndAMissingRatQueuesNothing)
{
    const std::shared_ptr<RecordingLocationL> location = SceneL();
    location->mL1RatAnim();
    EXPECT_EQ(location->GetCommandManager().GetCommands().size(), 2u) << "the run and the next one";

    auto bare = std::make_shared<RecordingLocationL>(&mApp);
    bare->mWeakSelf = bare;
    ASSERT_TRUE(bare->UseScene("<scene name=\"Bare\"><root/></scene>"));
    bare->mL1RatAnim();
    EXPECT_TRUE(bare->GetCommandManager().GetCommands().empty());
}

// --- The end of the game --------------------------------------------------------------------------

TEST_F(LocationLTest, TheOpenedInnerDoorResetsTheProfilePlaysBothCutscenesAndLeavesTheScreenBeneath)
{
    LoadCutsceneBackdrop();
    UseStandInCutscene();
    mApp.mActivateAfterRemoval = true;
    const std::shared_ptr<PlayerProfile> profile = UseProfile();
    profile->SetBool(TLocationL::kCutsceneSeen, true);
    profile->SetBool("SomethingDone", true);
    const auto beneath = std::make_shared<Widget>();
    mApp.PushScreen(beneath, false);
    std::weak_ptr<RecordingLocationL> weak;
    {
        const std::shared_ptr<RecordingLocationL> location = PushL();
        weak = location;
        for (int step = 0; step < 1000 && location->GetSetUpCount() == 0; ++step)
            Run(1);
        ASSERT_EQ(location->GetSetUpCount(), 1);
        ASSERT_EQ(mApp.mScreens.back(), location);
        location->mDoors2Open();
    }
    const std::size_t logMark = mApp.mScreenLog.size();
    // The cutscenes that were on top, in order; each once.
    std::vector<std::weak_ptr<Cutscene>> shown;
    for (int step = 0; step < 6000 && !weak.expired(); ++step) {
        Run(1);
        const auto top = std::dynamic_pointer_cast<Cutscene>(mApp.mScreens.back());
        if (top && (shown.empty() || shown.back().lock() != top))
            shown.push_back(top);
    }
    Run(10);
    EXPECT_TRUE(weak.expired()) << "the location left the stack and nothing holds it";
    ASSERT_FALSE(mApp.mScreens.empty());
    EXPECT_EQ(mApp.mScreens.back(), beneath);
    EXPECT_EQ(mApp.mScreens.size(), 1u);
    // Cutscene10, then the credits; both left the stack.
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_FALSE(profile->GetBool(TLocationL::kCutsceneSeen, false));
    EXPECT_FALSE(profile->GetBool("SomethingDone", false));
    EXPECT_EQ(profile->msCurLocation, "");
    const std::vector<std::string> log = ScreenLogFrom(logMark);
    EXPECT_EQ(std::count(log.begin(), log.end(), "level end 1"), 1);
}

// --- Saved fields -------------------------------------------------------------------------------------

TEST_F(LocationLTest, TheRecorderListsTheFiveGroupsInOrder)
{
    TLocationL location;
    std::vector<LocationFieldRecord> expected;
    for (int index = 0; index < 5; ++index)
        expected.push_back({"mL1Objects", "pointer"});
    for (int index = 0; index < 2; ++index)
        expected.push_back({"mL1MinigamePointers", "pointer"});
    for (int index = 0; index < 2; ++index)
        expected.push_back({"mL1Hints", "pointer"});
    for (int index = 0; index < 5; ++index)
        expected.push_back({"mbFlags", "flag"});
    expected.push_back({"miChestLevelsSolved", "counter"});
    EXPECT_EQ(location.RecordFields(), expected);
}

TEST_F(LocationLTest, APuzzleStateReloadsEqualReservedFlagIncludedAndSavesTheSameBytes)
{
    UseProfile();
    StateBytes saved;
    {
        const auto first = std::make_shared<TLocationL>(&mApp);
        first->mWeakSelf = first;
        ASSERT_TRUE(LocationLUseScene(*first, kLocationLTestScene));
        first->mL1Objects[TLocationL::kFence]->mSetActive(false);
        first->mbFlags = {false, true, false, true, false};
        first->miChestLevelsSolved = 1;
        saved = StateOf(*first);
    }
    ASSERT_FALSE(saved.empty());
    WriteFileBytes(ProfileStatePath(), saved);
    const auto location = std::make_shared<TLocationL>(&mApp);
    location->mWeakSelf = location;
    ASSERT_TRUE(LocationLUseScene(*location, kLocationLTestScene));
    ASSERT_TRUE(location->LoadLocationState());
    EXPECT_EQ(location->mbFlags, (std::array<bool, 5>{false, true, false, true, false}));
    EXPECT_EQ(location->miChestLevelsSolved, 1);
    ASSERT_TRUE(location->mL1Objects[TLocationL::kFence]);
    EXPECT_FALSE(location->mL1Objects[TLocationL::kFence]->IsActive());
    EXPECT_FALSE(location->GetRotateGame());
    EXPECT_FALSE(location->GetTrapGame());
    EXPECT_EQ(StateOf(*location), saved);
}

} // namespace
} // namespace Lume::Testing
