// Location L (TLocationL): its registered handlers, the arrival with its
// cutscene, the puzzle handlers on a small scene of its own, the chest's
// puzzle reports and the saved fields.

#include "locations/TLocationL.h"
#include "locations/support/LocationTestSupport.h"

#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "cutscenes/Cutscene.h"
#include "game/Hint.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "minigames/RotateGame.h"
#include "minigames/Trap.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "profiles/PlayerProfile.h"
#include "profiles/TrophyBase.h"
#include "profiles/TrophyTable.h"
#include "registry/BinaryArchive.h"
#include "resources/ResourceManager.h"
#include "scene/Fader.h"
#include "sound/MusicInterface.h"
#include "support/ManifestGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

// Location L noting the sounds it plays and the messages it shows.
class RecordingLocationL : public NotingLocation<TLocationL> {
public:
    using NotingLocation<TLocationL>::NotingLocation;
    // Handlers that ask for a save write nothing here, so these tests leave no state file behind.
    // The tests about saved states use a plain TLocationL instead.
    void SaveLocation() override {}

    bool UseScene(const std::string& text);
    std::shared_ptr<Item> MakeItem(const char* name)
    {
        // The definition's name is the item's name with Def added: "Key" gives {"Key", "Key",
        // "KeyDef"}. The loaded scene therefore needs a struct of that name, as the small test
        // scene has for its four items.
        return CreateItemFromDef({name, name, std::string(name) + "Def"});
    }
};

// The small scene of the tests, current, with the five kept objects made
// from their definitions, all active.
bool LocationLUseScene(TLocationL& location, const std::string& text)
{
    // The text is loaded before anything else, since the objects made further down take their
    // definitions from this scene. A text that does not load leaves the current sub-scene and the
    // kept objects as they were.
    TakeUseGamesBase::sSubGame& sub = location.MainScene();
    if (!sub.mScene->LoadText(text, "SceneL1Test.xml"))
        return false;
    location.SetCurrentSubGame(&sub);
    // A name's place in this list is its index in mL1Objects: "L1Chest" goes to 0 and "L1Figures"
    // to 4. Tests reach the objects by the k-indices of TLocationL, so the list must follow the
    // order of those indices.
    const char* names[TLocationL::kObjectCount] = {"L1Chest", "L1Fence", "L1Doormat2", "L1Doors2",
                                                   "L1Figures"};
    // The objects stand in a row and overlap: index 3 is at x = 30.7 and is 40 wide. That does no
    // harm, because the tests on this scene call the handlers directly and send no mouse clicks by
    // position.
    for (int index = 0; index < TLocationL::kObjectCount; ++index)
        location.mL1Objects[std::size_t(index)] = location.CreateActiveObject(
            "_root", names[index], 10.0f * float(index) + 0.7f, 20.5f, 40, 40, std::wstring(), {});
    // Success means only that the text was read. Whether each object was made is not looked at, so
    // a scene without definitions, like the bare one of the rat test, still returns true.
    return true;
}

bool RecordingLocationL::UseScene(const std::string& text)
{
    return LocationLUseScene(*this, text);
}

// Each variable has a text of its own, so a message seen in a test tells which variable the
// handler read. The root holds just the rat: no clip exists here for the chest, the fence or the
// doors. The item structs share one image because the tests look at names and answers, not at
// pictures.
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

// The base classes are built before mFolder, which takes its path from the environment they hold.
// Tests of this fixture push L through PushL when the arrival matters, or use SceneL to call
// handlers on a location that never enters the screen stack.
class LocationLTest : public StaticLocationMakers, public LocationTest {
protected:
    // The sample data's properties folder is the current one, as the game's data folder is.
    SamplePropertiesFolder mFolder{mEnvironment.Path() / "last"};

    // The credits' texts need the game's default font, which these tests do
    // not load: a short cutscene of the sample data stands in for each of L's.
    void UseStandInCutscene()
    {
        // The copies land beside the sample's own cutscenes and replace them for the rest of the
        // test. A test that wants to check the real files must not call this first.
        const std::filesystem::path folder = mEnvironment.Path() / "last" / "properties" / "Cutscenes";
        // Without overwrite_existing the copy would throw as soon as a target exists, which is the
        // case for files the sample data already brings and for a second call in the same folder.
        for (const char* name : {"Cutscene9.xml", "Cutscene10.xml", "Credits.xml"})
            std::filesystem::copy_file(folder / "Cutscene1.xml", folder / name,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    void LoadCutsceneBackdrop()
    {
        // One opaque black pixel is all the cutscenes need as a backdrop. It is loaded before a
        // test lets a cutscene come up.
        LoadSolidImages("LocationLTest", {{"IMAGE_BLACK_PIXEL", 1, 1, 0xFF000000u}});
    }

    std::shared_ptr<RecordingLocationL> PushL()
    {
        // The weak self-reference is filled in by hand after make_shared, since a constructor
        // cannot know its own shared pointer. It has to be there before the push, because the
        // arrival may start with the first step. That one step is run here, so callers see the
        // location with its arrival already decided.
        auto location = std::make_shared<RecordingLocationL>(&mApp);
        location->mWeakSelf = location;
        location->SetImage(mApp.GetImage(kBlackImage));
        mApp.PushScreen(location, false);
        Run(1);
        return location;
    }

    std::shared_ptr<RecordingLocationL> SceneL()
    {
        // This location is neither pushed nor stepped: what a test sees afterwards comes from the
        // handler calls alone. The scene is checked with EXPECT because an ASSERT would need a
        // function returning void.
        auto location = std::make_shared<RecordingLocationL>(&mApp);
        location->mWeakSelf = location;
        EXPECT_TRUE(location->UseScene(kLocationLTestScene));
        return location;
    }
};

// --- Construction and registration ---------------------------------------------------------------

TEST_F(LocationLTest, BothConstructorsBuildOneSubSceneAndTheThreeGroupsInOrder)
{
    // One location is built with no app and one with it. The same checks run on both, so a field
    // or group set up in one constructor and forgotten in the other shows.
    TLocationL saved;
    TLocationL arrived(&mApp);
    for (TLocationL* location : {&saved, &arrived}) {
        std::vector<std::string> groups;
        for (const auto& [name, ref] : location->GetGroups())
            groups.push_back(name);
        // Whole lists are compared, so a group that is added, dropped or moved fails the test as
        // surely as a renamed one.
        EXPECT_EQ(groups, (std::vector<std::string>{"RotateGame", "TrapMiniGame", "MacroLGame"}));
        EXPECT_EQ(location->GetCurrentSubGame(), &location->MainScene());
        EXPECT_TRUE(location->MainScene().mScene);
        EXPECT_EQ(location->GetTypeName(), "TLocationL");
        EXPECT_EQ(location->miChestLevelsSolved, 0);
        EXPECT_TRUE(
            std::none_of(location->mbFlags.begin(), location->mbFlags.end(), [](bool f) { return f; }));
    }
    // The location can also be made from its type name. The cast proves that the maker returns the
    // real class and not just some GamesBase.
    const std::shared_ptr<GamesBase> made = MakeLocation("TLocationL", &mApp);
    EXPECT_TRUE(std::dynamic_pointer_cast<TLocationL>(made));
}

TEST_F(LocationLTest, TheTwentyFiveHandlersAreRegisteredInOrderAndTheSpawnSavesItsTwoInts)
{
    // Each row pairs a handler's registered name with the kind of call it answers. Names, kinds
    // and order are compared together, so a new handler belongs in this table at the place where
    // it is registered.
    const std::vector<RegisteredHandler> expected = {
        {"TLocationL::mL1ToolboxClick", "click"},    {"TLocationL::mL1DoormatClick", "click"},
        {"TLocationL::mL1ChestClick", "click"},      {"TLocationL::mL1ChestGameWin", "other"},
        {"TLocationL::mL1SpawnDoorhandle", "other"}, {"TLocationL::mL1LaunchMinigame1", "click"},
        {"TLocationL::mL1LaunchMinigame2", "click"}, {"TLocationL::mL1Doors2Click", "click"},
        {"TLocationL::mL1DoorsClick", "click"},      {"TLocationL::mOnMinigameExit", "void()"},
        {"TLocationL::mL1TrapGameWin", "void()"},    {"TLocationL::mL1RatAnim", "void()"},
        {"TLocationL::mL1RatHome", "other"},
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
    // The spawn handler takes two ints that travel inside the bound function. Saving must keep
    // them, since a spawn that waits at a save would otherwise no longer know its place after the
    // load.
    const std::function<void()> spawn = BindMember(&TLocationL::mL1SpawnDoorhandle, &location, 300, 200);
    EXPECT_EQ(BoundHandlerName(spawn), "TLocationL::mL1SpawnDoorhandle");
    EXPECT_EQ(SavedFormAndSize([&](BinaryOArchive& ar) { SaveBoostFunction(ar, spawn); }),
              std::make_pair(4, 12));
}

// --- Arrival --------------------------------------------------------------------------------------

TEST_F(LocationLTest, TheArrivalCutscenePlaysOncePerProfileAndAlwaysWithoutOne)
{
    // seenBefore is written to the profile before the push and matters only when there is one. The
    // last column is the outcome: with a profile the cutscene plays unless the flag is set, and
    // with no profile there is nowhere to remember it, so it plays.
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
    // With this set, the location beneath gets its updates back once the cutscene leaves the
    // stack. The wait for the set-up below depends on it in the two cases that show a cutscene.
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
        // Screens are counted from here, so the expected sizes are relative: one more for the
        // location alone, two more when the cutscene lies over it.
        const std::size_t screensBefore = mApp.mScreens.size();
        const std::shared_ptr<RecordingLocationL> location = PushL();
        // Stored when queued, before the cutscene ends.
        if (profile)
            EXPECT_TRUE(profile->GetBool(TLocationL::kCutsceneSeen, false));
        // PushL has already run one step, in which the cutscene is queued. This second step brings
        // it onto the stack.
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
        // The set-up waits for the cutscene to end. The loop leaves as soon as the set-up has run,
        // and its limit of 1000 steps of 10 ms, ten seconds, keeps a cutscene that never ends from
        // hanging the test.
        for (int step = 0; step < 1000 && location->GetSetUpCount() == 0; ++step)
            Run(1);
        EXPECT_EQ(location->GetSetUpCount(), 1);
        // The stack is emptied from the top down, so that the next case starts with none of this
        // one's screens. The pointer is taken and the iterator moved on before the removal, and a
        // step runs before the next case counts.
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
    // The item's name also picks its definition, the object is an index into mL1Objects, and a
    // null text means that the handler must stay silent.
    struct Case {
        const char* item;
        UseFn use;
        int object;
        eUseResult answer;
        const wchar_t* text;
    };
    // The toolbox and the outer doors are not among the kept objects, so the figures stand in for
    // them. In the last row the trap is not yet won: the door handle brings a warning and is not
    // used, whereas after the win the same call answers eUseUsed.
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
        // A new location for each row keeps the list of messages empty and the objects active at
        // the start. A text left from the row before would spoil the comparison of the whole list.
        const std::shared_ptr<RecordingLocationL> location = SceneL();
        std::shared_ptr<Item> item = location->MakeItem(c.item);
        ASSERT_TRUE(item);
        ActiveObject& object = *location->mL1Objects[std::size_t(c.object)];
        // The handler is called through the member pointer of its row. The item goes in by
        // reference, and a handler that uses it up empties the caller's pointer, which is why the
        // item is looked at again afterwards.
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
    // The small scene makes its objects active, so those that the handlers are to reveal are
    // switched off first. Otherwise the later checks would pass even if nothing had been revealed.
    objects[TLocationL::kFence]->mSetActive(false);
    for (const int index : {TLocationL::kChest, TLocationL::kFigures, TLocationL::kDoors2})
        objects[std::size_t(index)]->mSetActive(false);
    // The outer doors stand in as any object: they go inactive.
    const std::shared_ptr<ActiveObject> doors = objects[TLocationL::kDoormat2];

    std::shared_ptr<Item> key = location->MakeItem("Key");
    // Using the key does several things in one call: it empties the item, switches the clicked
    // object off, reveals the fence, plays one sound and shows the text of DoorOpenHint. No step
    // is run, so none of this may be left to a delayed command.
    EXPECT_EQ(location->mL1DoorsUse(*doors, key), eUseUsed);
    EXPECT_FALSE(key) << "the key is consumed";
    EXPECT_FALSE(doors->IsActive());
    EXPECT_TRUE(objects[TLocationL::kFence]->IsActive());
    EXPECT_EQ(location->mSounds, std::vector<std::string>{"SND_COMMON_CHEST_OPEN_02"});
    EXPECT_EQ(location->mMessages, std::vector<std::wstring>{L"doors open"});

    // The fence is the second gate of the story. Cutting it switches off the fence and turns on
    // the chest, the figures and the inner doors within the same call.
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
    // An object of the small scene may have no click handler to lose. An empty one is put in so
    // that its removal by the toolbox handler can be seen.
    toolbox.mOnClick = [](ActiveObject&) {};
    // After the first click the toolbox keeps a text in place of its handler, which is how a
    // second pair of pincers is prevented. The text comes from ChestHint2, the same variable that
    // the chest shows once it is won.
    location->mL1ToolboxClick(toolbox);
    EXPECT_FALSE(toolbox.mOnClick) << "later clicks only show the text";
    EXPECT_EQ(toolbox.GetMessageText(), L"chest hint");
    // The pincers are collected into the bar at once.
    EXPECT_EQ(location->mSounds,
              (std::vector<std::string>{"SND_ML_GETTING_TOOL", "SND_COMMON_ITEM_COLLECT"}));

    ActiveObject& doormat = *objects[TLocationL::kChest];
    // The second doormat is switched off first, since its appearing is half of the result: the
    // clicked mat goes away and the other one takes its place.
    objects[TLocationL::kDoormat2]->mSetActive(false);
    location->mL1DoormatClick(doormat);
    EXPECT_FALSE(doormat.IsActive());
    EXPECT_TRUE(objects[TLocationL::kDoormat2]->IsActive());
    EXPECT_EQ(location->mSounds.back(), "SND_ML_KEY_REVEAL");
    EXPECT_EQ(location->mMessages, std::vector<std::wstring>{L"mat hint"});

    // The outer doors' click only tries the lock.
    const std::size_t messages = location->mMessages.size();
    // Any object serves for the outer doors here, because this click changes nothing but the
    // sound. The number of messages is compared to make sure that no text comes with it.
    location->mL1DoorsClick(doormat);
    EXPECT_EQ(location->mSounds.back(), "SND_COMMON_CHEST_TRY");
    EXPECT_EQ(location->mMessages.size(), messages);
}

TEST_F(LocationLTest, TheChestOpensOnlyOnTheLastLevelAndLaterReportsDoNothing)
{
    const std::shared_ptr<RecordingLocationL> location = SceneL();
    ActiveObject& chest = *location->mL1Objects[TLocationL::kChest];
    // The placeholder handler tells the two reports apart: it must survive the first, which is not
    // final, and be gone after the second.
    chest.mOnClick = [](ActiveObject&) {};
    // The second argument is the number of levels solved and the third says whether the puzzle is
    // finished. With (1, false) only the counter moves; with (3, true) the counter goes to 3, the
    // won flag is set and the chest loses both its handlers.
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

    // A report that comes after the win is ignored as a whole. Were it taken, (2, false) would set
    // the counter back from 3 to 2 and the chest would look unfinished again.
    location->mL1ChestGameWin(chest, 2, false);
    EXPECT_EQ(location->miChestLevelsSolved, 3);
    EXPECT_TRUE(location->mbFlags[TLocationL::kChestGameWon]);
    // A click on the won chest starts nothing.
    location->mL1ChestClick(chest);
    // The rotation game is made on the first click that needs it. An empty pointer therefore shows
    // that the click stopped at the won flag before it made anything.
    EXPECT_FALSE(location->GetRotateGame());
}

TEST_F(LocationLTest, TheDoorHandleComesEvenWithTheInventoryOffAndLeavesItOff)
{
    // Both starting states are tried, because the handler may need the inventory switched on while
    // the handle comes in. Whatever it does in between, the state found before the call must be
    // there after it.
    for (const bool active : {false, true}) {
        SCOPED_TRACE(active);
        const std::shared_ptr<RecordingLocationL> location = SceneL();
        const std::shared_ptr<Inventory> inventory = location->GetInventory();
        // The skip leaves the whole test at once, not just this round of the loop.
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
    // The win is reported by calling the handler directly; no trap game exists in this test. It
    // sets the flag that mL1Doors2Use looks at, so it must come before the handle is used.
    location->mL1TrapGameWin();
    EXPECT_TRUE(location->mbFlags[TLocationL::kTrapGameWon]);
    EXPECT_EQ(location->mMessages, std::vector<std::wstring>{L"trap won"});
    std::shared_ptr<Item> handle = location->MakeItem("DoorHandle");
    EXPECT_EQ(location->mL1Doors2Use(door, handle), eUseUsed);
    EXPECT_FALSE(handle);
    EXPECT_FALSE(door.IsActive());
    // The list covers both calls of this test. One entry means that the win itself plays no sound
    // through the location and that the sound belongs to the opening door.
    EXPECT_EQ(location->mSounds, std::vector<std::string>{"SND_COMMON_SCALE_OK"});
}

TEST_F(LocationLTest, TheInnerDoorLaunchesTheTrapOnceAndReusesItUntilItIsWon)
{
    const std::shared_ptr<RecordingLocationL> location = SceneL();
    ActiveObject& door = *location->mL1Objects[TLocationL::kDoors2];
    // The first click makes the trap and marks it as started. The launching flag is down again
    // when the click returns; a flag left up here would still be up for the second click.
    location->mL1Doors2Click(door);
    EXPECT_TRUE(location->mbFlags[TLocationL::kTrapGameStarted]);
    EXPECT_FALSE(location->mbFlags[TLocationL::kLaunching]);
    const std::shared_ptr<TrapMiniGame> trap = location->GetTrapGame();
    ASSERT_TRUE(trap);
    location->mL1Doors2Click(door);
    EXPECT_EQ(location->GetTrapGame(), trap) << "the game is made once";

    location->mL1TrapGameWin();
    // The win has just shown its own text, so the list is cleared to count only what the next
    // click brings.
    location->mMessages.clear();
    location->mL1Doors2Click(door);
    EXPECT_EQ(location->mMessages.size(), 1u) << "the won door only shows its text";
    // The game object stays after the win. The won door's click shows a text and neither drops the
    // trap nor makes another.
    EXPECT_EQ(location->GetTrapGame(), trap);
}

TEST_F(LocationLTest, TheRatRunsFromItsClipAndAMissingRatQueuesNothing)
{
    const std::shared_ptr<RecordingLocationL> location = SceneL();
    location->mL1RatAnim();
    // The handler only queues commands; with no step run, the rat has not moved yet. The two
    // commands keep the animation going, since the second one starts the next run.
    EXPECT_EQ(location->GetCommandManager().GetCommands().size(), 2u) << "the run and the next one";

    auto bare = std::make_shared<RecordingLocationL>(&mApp);
    bare->mWeakSelf = bare;
    // This scene has no clip named rat. The handler must find that out before it queues anything,
    // or the repeating command would come back again and again for a rat that is not there.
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
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active ? "active profile" : "no active profile");
        const std::shared_ptr<PlayerProfile> profile = UseProfile();
        // The arrival counts as seen, so L is on top of the stack when the doors open and the only
        // cutscenes recorded are those of the ending. The second flag stands for any progress made
        // in the game.
        profile->SetBool(TLocationL::kCutsceneSeen, true);
        profile->SetBool("SomethingDone", true);
        profile->msCurLocation = "TLocationL";
        // The trophies exist only once the table is built. Entries 0 and 3 are used below, hence
        // the check for more than three. One is marked finished and the other failed, so that the
        // reset has something to keep and something to replace.
        BuildTrophyTable(profile);
        ASSERT_GT(profile->mTrophies.size(), 3u);
        const std::shared_ptr<Trophy> won = profile->mTrophies[3];
        const std::shared_ptr<Trophy> failed = profile->mTrophies[0];
        dynamic_cast<TrophyBase&>(*won).bFinished = true;
        dynamic_cast<TrophyBase&>(*failed).bFailed = true;
        // A plain widget lies under L. It keeps the stack from running empty when L goes and shows
        // that only L and its cutscenes are taken off.
        const auto beneath = std::make_shared<Widget>();
        mApp.PushScreen(beneath, false);
        // Only a weak pointer leaves the block below. Once the local shared pointer is gone, the
        // stack and L's own commands are what may keep it alive, so an expired pointer proves that
        // L left and that no reference to it leaked.
        std::weak_ptr<RecordingLocationL> weak;
        {
            const std::shared_ptr<RecordingLocationL> location = PushL();
            weak = location;
            for (int step = 0; step < 1000 && location->GetSetUpCount() == 0; ++step)
                Run(1);
            ASSERT_EQ(location->GetSetUpCount(), 1);
            ASSERT_EQ(mApp.mScreens.back(), location);
            // The profile is cleared only after the set-up, so both rounds arrive in the same way
            // and differ only in what the ending finds. The test's own pointer keeps the profile
            // for the checks at the end.
            if (!active)
                GamesBase::ClearActiveProfile();
            location->mDoors2Open();
        }
        // The cutscenes that were on top, in order; each once.
        std::vector<std::weak_ptr<Cutscene>> shown;
        std::vector<std::string> lines;
        // The screen log is read from this point on, so the pushes and the arrival before it do
        // not count.
        const std::size_t logMark = mApp.mScreenLog.size();
        {
            // The level's end, logged and heard by the profile's listeners
            // (which the reset profile's saves rewire).
            CapturedLog log;
            // The loop ends when L is gone, or after 6000 steps, one minute of game time, if the
            // ending gets stuck.
            for (int step = 0; step < 6000 && !weak.expired(); ++step) {
                Run(1);
                const auto top = std::dynamic_pointer_cast<Cutscene>(mApp.mScreens.back());
                // A cutscene stays on top for many steps but is noted once, when it differs from
                // the last one noted. The notes are weak pointers, so the record does not keep a
                // finished cutscene alive; an expired one locks to null and never equals the new
                // top.
                if (top && (shown.empty() || shown.back().lock() != top))
                    shown.push_back(top);
            }
            Run(10);
            // The lines are copied out before the captured log leaves its scope.
            lines = log.Lines();
        }
        EXPECT_TRUE(weak.expired()) << "the location left the stack and nothing holds it";
        ASSERT_FALSE(mApp.mScreens.empty());
        EXPECT_EQ(mApp.mScreens.back(), beneath);
        EXPECT_EQ(mApp.mScreens.size(), 1u);
        // Cutscene10, then the credits; both left the stack.
        EXPECT_EQ(shown.size(), 2u);
        // The end of the level is announced once when a profile is active and not at all without
        // one. It is looked for in two places: the text log here and, below, what the listeners
        // heard.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) {
                                    return line.find("LevelEnd on 'TLocationL'") != std::string::npos;
                                }),
                  active ? 1 : 0);
        const std::vector<std::string> heard = ScreenLogFrom(logMark);
        EXPECT_EQ(std::count(heard.begin(), heard.end(), "level end 1"), active ? 1 : 0);
        if (active) {
            EXPECT_FALSE(profile->GetBool(TLocationL::kCutsceneSeen, false));
            EXPECT_FALSE(profile->GetBool("SomethingDone", false));
            EXPECT_EQ(profile->msCurLocation, "");
            // The won trophy started at index 3 and is now at 0: finished trophies are carried
            // over and the new table follows them. The failed one is searched for by pointer, so a
            // fresh trophy of the same kind does not count as the old one.
            EXPECT_EQ(profile->mTrophies.front(), won) << "the won trophy is kept, in front";
            EXPECT_EQ(std::find(profile->mTrophies.begin(), profile->mTrophies.end(), failed),
                      profile->mTrophies.end())
                << "the unfinished one starts fresh";
        } else {
            EXPECT_TRUE(profile->GetBool(TLocationL::kCutsceneSeen, false))
                << "nothing reset without a profile";
            EXPECT_TRUE(profile->GetBool("SomethingDone", false));
            EXPECT_EQ(profile->msCurLocation, "TLocationL");
            EXPECT_EQ(profile->mTrophies[3], won);
            EXPECT_EQ(profile->mTrophies[0], failed);
        }
        // The widget goes too, since the next round expects exactly one screen at its end and
        // pushes a new one of its own.
        mApp.RemoveScreen(beneath.get());
        Run(1);
    }
}

// --- Saved fields -------------------------------------------------------------------------------------

TEST_F(LocationLTest, TheRecorderListsTheFiveGroupsInOrder)
{
    TLocationL location;
    // The expected list is written out by group: 5 objects, 2 pointers, 2 hints, 5 flags and 1
    // counter, 15 records in all. A field added to the saved state, or moved within it, has to be
    // changed here as well.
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
        // The first location lives only inside this block. What the second one knows can then come
        // only from the bytes.
        const auto first = std::make_shared<TLocationL>(&mApp);
        first->mWeakSelf = first;
        ASSERT_TRUE(LocationLUseScene(*first, kLocationLTestScene));
        first->mL1Objects[TLocationL::kFence]->mSetActive(false);
        // Set and unset flags alternate, so a shift by one place or a flag that is not saved
        // changes the result. The fence and the counter also differ from the values of a new
        // location.
        first->mbFlags = {false, true, false, true, false};
        first->miChestLevelsSolved = 1;
        saved = StateOf(*first);
    }
    ASSERT_FALSE(saved.empty());
    WriteFileBytes(ProfileStatePath(), saved);
    const auto location = std::make_shared<TLocationL>(&mApp);
    location->mWeakSelf = location;
    // The second location starts with its scene loaded and all its objects active. The inactive
    // fence seen after the load is therefore the work of the saved state.
    ASSERT_TRUE(LocationLUseScene(*location, kLocationLTestScene));
    ASSERT_TRUE(location->LoadLocationState());
    EXPECT_EQ(location->mbFlags, (std::array<bool, 5>{false, true, false, true, false}));
    EXPECT_EQ(location->miChestLevelsSolved, 1);
    ASSERT_TRUE(location->mL1Objects[TLocationL::kFence]);
    EXPECT_FALSE(location->mL1Objects[TLocationL::kFence]->IsActive());
    EXPECT_FALSE(location->GetRotateGame());
    EXPECT_FALSE(location->GetTrapGame());
    // Saving what was loaded must give the same bytes again. This catches fields that load wrongly
    // but are not compared one by one above.
    EXPECT_EQ(StateOf(*location), saved);
}

// --- The scene set-up on the sample scene -------------------------------------------------------

// The play-lists asked for, in order.
class LocationLPlayLists : public MusicInterface {
public:
    // The app owns this object once it is installed, so the names go into a list that the fixture
    // owns and can read directly.
    explicit LocationLPlayLists(std::vector<std::string>& lists) : mLists(lists) {}
    void SelectPlayList(const std::string& name) override { mLists.push_back(name); }
    // The reference must not outlive the fixture's list. The fixture puts the previous music back
    // in TearDown, while the list still exists.
    std::vector<std::string>& mLists;
};

class LocationLSetUpTest : public LocationLTest {
protected:
    // These tests run the real set-up on the sample scene, so all that it looks up has to be in
    // place before L arrives: images, a profile that has seen the arrival, the music and the hint
    // font.
    LocationLSetUpTest()
    {
        std::vector<SolidImage> images;
        // The pictures' content does not matter to these tests. Each id gets a grey square of 20
        // by 20, enough for an object or item that asks for its image.
        for (const char* id : {"IMAGE_ML_BACKGROUND",   "IMAGE_ML_PLANT",          "IMAGE_ML_TOOLBOX_OPEN",
                               "IMAGE_ML_DOORMAT_1",    "IMAGE_ML_DOORMAT_2",      "IMAGE_ML_DOORS1_CLOSED",
                               "IMAGE_ML_DOORS1_OPEN",  "IMAGE_ML_PADLOCK1",       "IMAGE_ML_PADLOCK2",
                               "IMAGE_ML_GRILLE",       "IMAGE_ML_CHEST_CLOSE",    "IMAGE_ML_DOORS2_CLOSED",
                               "IMAGE_ML_DOORHANDLE",   "IMAGE_ML_DOORHANDLE_ICO", "IMAGE_ML_DOORHANDLE_LAY",
                               "IMAGE_ML_PALM_RIGHT",   "IMAGE_ML_RAT_ANIMATION",  "IMAGE_ML_KEY",
                               "IMAGE_ML_KEY_ICO",      "IMAGE_ML_KEY_LAY",        "IMAGE_ML_PINCERS",
                               "IMAGE_ML_PINCERS_ICO",  "IMAGE_ML_PINCERS_LAY",    "IMAGE_CAMP_MACHETE",
                               "IMAGE_MINIGAME_POINTER"})
            images.push_back({id, 20, 20, 0xFF808080u});
        LoadSolidImages("LocationLSetUpTest", images);
        mProfile = UseProfile();
        mProfile->SetBool(TLocationL::kCutsceneSeen, true);
        // The app's music is moved aside before the recorder takes its place; assigning the
        // recorder straight away would destroy it.
        mSavedMusic = std::move(mApp.mpMusic);
        mApp.mpMusic = std::make_unique<LocationLPlayLists>(mPlayLists);
        // The hint font is set on the class and not on one hint, so it outlives this fixture. The
        // old one is kept and the destructor puts it back for the tests that follow.
        mHintFont = Hint::GetHintFont();
        Hint::SetHintFont(mApp.mpResourceManager->GetFont(kTestFont));
        // A game taken off the stack gives L its updates back.
        mApp.mActivateAfterRemoval = true;
    }
    ~LocationLSetUpTest() override { Hint::SetHintFont(mHintFont); }
    void TearDown() override
    {
        // The music is put back while the fixture and its list are still whole, and before the
        // base takes down the rest.
        if (mSavedMusic)
            mApp.mpMusic = std::move(mSavedMusic);
        LocationLTest::TearDown();
    }

    std::shared_ptr<TLocationL> ArriveL()
    {
        // The object was made as a TLocationL in the same expression, so the cast back from
        // Arrive's result needs no check.
        return std::static_pointer_cast<TLocationL>(Arrive(std::make_shared<TLocationL>(&mApp)));
    }
    static std::shared_ptr<Item> MakeItem(TLocationL& location, const LocationBase::ItemRecord& record)
    {
        return location.CreateItemFromDef(record.Names());
    }
    static std::wstring MessageText(TLocationL& location) { return location.GetMessageBox()->GetText(); }

    static std::filesystem::path SceneCopyPath()
    {
        // The path is relative and works because the fixture has made the sample's folder the
        // current one. Reading and writing the scene both go through it.
        return std::filesystem::path("properties") / "SceneL1.xml";
    }
    // The sample scene as the folder holds it.
    static std::string SampleScene()
    {
        // Binary mode and stream buffer iterators give the bytes as they are, with spaces and line
        // ends kept. A file that cannot be opened gives an empty string, which a test should rule
        // out before it uses the text.
        std::ifstream in(SceneCopyPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The folder's scene replaced by that text.
    static void WriteScene(const std::string& text)
    {
        // The stream is a temporary and closes at the end of this statement, so the new scene is
        // fully on disk before the next arrival reads it.
        std::ofstream(SceneCopyPath(), std::ios::binary | std::ios::trunc) << text;
    }

    static void Click(const std::shared_ptr<ActiveObject>& object)
    {
        // A failed ASSERT leaves only this function. Callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE so that the test stops there as well.
        ASSERT_TRUE(object && object->mOnClick);
        object->mOnClick(*object);
    }
    static eUseResult Use(const std::shared_ptr<ActiveObject>& object, std::shared_ptr<Item> item)
    {
        // A missing object or handler counts as an item not taken, so the tests on reduced scenes
        // can play the whole story without asking what is there. The item comes by value: a
        // handler that empties it does so to the local copy.
        if (!object || !object->mOnUse)
            return eUseNotTaken;
        return object->mOnUse(*object, item);
    }
    static std::vector<std::string> Held(TakeUseGamesBase& location)
    {
        std::vector<std::string> names;
        // The names come place by place, in the bar's order. Items still flying towards the bar
        // are not among them; a test that must count those too looks at GetIncoming as well.
        for (int place = 0; place < Inventory::kPlaceCount; ++place)
            for (const std::shared_ptr<Item>& item : location.GetInventory()->GetGroup(place).mItems)
                names.push_back(item->GetName());
        return names;
    }
    // The hints of L1, in order.
    static std::vector<std::shared_ptr<TakeUseGamesBase::cHintBase>> Hints(TLocationL& location)
    {
        std::vector<std::shared_ptr<TakeUseGamesBase::cHintBase>> hints;
        // The location holds its hints in one list. Those of the main scene are picked by their
        // scene pointer and keep their order, so indices into the result match the rows of an
        // expected table.
        for (const std::shared_ptr<TakeUseGamesBase::cHintBase>& hint : location.GetHints())
            if (hint->GetScene() == location.MainScene().mScene)
                hints.push_back(hint);
        return hints;
    }
    // The key on the outer doors and the pincers on the fence, through the objects' handlers.
    void CutTheFence(TLocationL& location)
    {
        // The key comes first, since opening the outer doors is what makes the fence appear. These
        // doors are not kept in mL1Objects and have to be found by name. Both items are made from
        // their definitions, so neither the toolbox nor the doormat has to be clicked.
        ASSERT_EQ(Use(ObjectNamed(location.MainScene(), "L1Doors"), MakeItem(location, TLocationL::kKey)),
                  eUseUsed);
        ASSERT_EQ(Use(location.mL1Objects[TLocationL::kFence], MakeItem(location, TLocationL::kPincers)),
                  eUseUsed);
        // One and a half seconds pass, so that what the two handlers have queued can run before
        // the caller goes on.
        Run(150);
    }

    std::shared_ptr<PlayerProfile> mProfile;
    std::unique_ptr<MusicInterface> mSavedMusic;
    std::vector<std::string> mPlayLists;
    Font* mHintFont = nullptr;
};

TEST_F(LocationLSetUpTest, ANewGameHoldsTheMacheteAndOnlyTheToolboxDoormatAndOuterDoorsAnswer)
{
    const std::shared_ptr<TLocationL> location = ArriveL();
    EXPECT_EQ(Held(*location), std::vector<std::string>{"Machete"});
    for (int place = 0; place < Inventory::kPlaceCount; ++place)
        for (const std::shared_ptr<Item>& item : location->GetInventory()->GetGroup(place).mItems)
            EXPECT_TRUE(item->mUseAnimation) << "the machete swings";

    // stored is the object's index in mL1Objects, or -1 for one the location does not keep. An
    // empty handler name means that nothing is bound: the second doormat, the figures and the
    // fence ignore clicks but still answer items.
    struct Row {
        const char* name;
        bool active;
        int stored;
        const char* click;
        const char* use;
    };
    const Row rows[] = {
        {"L1Toolbox", true, -1, "TLocationL::mL1ToolboxClick", "TLocationL::mL1ToolboxUse"},
        {"L1Doormat", true, -1, "TLocationL::mL1DoormatClick", "TLocationL::mL1DoormatUse"},
        {"L1Doormat2", false, TLocationL::kDoormat2, "", "TLocationL::mL1DoormatUse"},
        {"L1Chest", false, TLocationL::kChest, "TLocationL::mL1ChestClick", "TLocationL::mL1ChestUse"},
        {"L1Figures", false, TLocationL::kFigures, "", "TLocationL::mL1FiguresUse"},
        {"L1Doors2", false, TLocationL::kDoors2, "TLocationL::mL1Doors2Click", "TLocationL::mL1Doors2Use"},
        {"L1Fence", false, TLocationL::kFence, "", "TLocationL::mL1FenceUse"},
        {"L1Doors", true, -1, "TLocationL::mL1DoorsClick", "TLocationL::mL1DoorsUse"},
    };
    std::vector<std::string> made;
    for (const std::shared_ptr<ActiveObject>& object : location->MainScene().mObjects)
        made.push_back(object->GetName());
    std::vector<std::string> names;
    for (const Row& row : rows)
        names.push_back(row.name);
    // The names are compared as a list before the rows are checked one by one, so an extra object
    // is noticed too and not only a missing one.
    EXPECT_EQ(made, names) << "the eight objects, in order, and nothing else";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::shared_ptr<ActiveObject> object = ObjectNamed(location->MainScene(), row.name);
        ASSERT_TRUE(object);
        EXPECT_EQ(object->IsActive(), row.active);
        EXPECT_EQ(BoundHandlerName(object->mOnClick), row.click);
        EXPECT_EQ(BoundHandlerName(object->mOnUse), row.use);
        if (row.stored >= 0)
            EXPECT_EQ(location->mL1Objects[std::size_t(row.stored)], object);
    }
    EXPECT_TRUE(location->MainScene().mItemSlots.empty());
    // Both pointers to the puzzles are empty in a new game; they come once the fence is cut and
    // the chest and the inner doors can be reached.
    EXPECT_FALSE(location->mL1MinigamePointers[0] || location->mL1MinigamePointers[1]);
    EXPECT_FALSE(location->HasMainHOList());
    EXPECT_TRUE(std::none_of(location->mbFlags.begin(), location->mbFlags.end(), [](bool f) { return f; }));

    const HintRow hints[] = {
        {10, "click", "L1Toolbox", nullptr, 1, -1},   {20, "click", "L1Doormat", nullptr, 1, -1},
        {30, "pick", "Key", nullptr, 1, -1},          {40, "use", "L1Doors", "Key", 1, -1},
        {50, "use", "L1Fence", "Pincers", 1, 40},     {60, "click", "L1Chest", nullptr, 9999, 50},
        {70, "click", "L1Doors2", nullptr, 9999, 50}, {80, "use", "L1Doors2", "DoorHandle", 9999, -1},
    };
    const auto table = Hints(*location);
    // If the table has the wrong size the test must stop here, because the lines below index into
    // it.
    ASSERT_NO_FATAL_FAILURE(ExpectHintTable(table, hints));
    // The location keeps the hints for the chest's click and the inner doors' click, at positions
    // 5 and 6 of the table. It needs them later, when each puzzle's win brings its hint's count to
    // 0.
    EXPECT_EQ(location->mL1Hints[0], table[5]);
    EXPECT_EQ(location->mL1Hints[1], table[6]);

    EXPECT_TRUE(Discovered("L"));
    EXPECT_EQ(mPlayLists, std::vector<std::string>{"TLocationL"});
    EXPECT_TRUE(std::filesystem::exists(ProfileStatePath())) << "the save asked for ran";

    // The rat runs left from its clip at once.
    const std::shared_ptr<ClipBase> rat = location->MainScene().mScene->FindObject("_root.rat");
    ASSERT_TRUE(rat);
    const float startX = rat->GetWorldPosition().x;
    // One second is enough for the rat to get more than 40 units to the left. The start is read
    // after the arrival, so only the movement from here on is measured.
    Run(100);
    EXPECT_LT(rat->GetWorldPosition().x, startX - 40.0f);
}

TEST_F(LocationLSetUpTest, AResumedLocationShowsTheCutFenceItsPointersAndFreshGames)
{
    {
        const std::shared_ptr<TLocationL> first = ArriveL();
        ASSERT_NO_FATAL_FAILURE(CutTheFence(*first));
        // A count of 3 is set by hand so that it can be recognised: found again after the load, it
        // must have come from the saved state and not from the set-up.
        first->mL1Hints[1]->SetCount(3);
        first->SaveLocation();
        // The first location is dropped before the second arrives, so nothing but the state file
        // connects the two.
        DropLocation();
    }
    const std::shared_ptr<TLocationL> location = ArriveL();
    EXPECT_EQ(mApp.mScreens.back(), location) << "no arrival cutscene on the way back";
    const auto& objects = location->mL1Objects;
    ASSERT_TRUE(objects[TLocationL::kFence] && objects[TLocationL::kChest] && objects[TLocationL::kDoors2]);
    EXPECT_FALSE(objects[TLocationL::kFence]->IsActive());
    for (const int index : {TLocationL::kChest, TLocationL::kFigures, TLocationL::kDoors2})
        EXPECT_TRUE(objects[std::size_t(index)]->IsActive()) << index;
    EXPECT_FALSE(ObjectNamed(location->MainScene(), "L1Doors")->IsActive());
    // The pointers belong to the stage after the fence. A location that loads this stage must show
    // them without the fence being cut again.
    EXPECT_TRUE(location->mL1MinigamePointers[0] && location->mL1MinigamePointers[1]);
    ASSERT_TRUE(location->mL1Hints[1]);
    EXPECT_EQ(location->mL1Hints[1]->GetCount(), 3);
    // The puzzle games are not part of the state. They start out empty after a load and are made
    // by the next click.
    EXPECT_FALSE(location->GetRotateGame() || location->GetTrapGame());
}

TEST_F(LocationLSetUpTest, ADamagedStateIsRefusedSetAsideAndTheNextSaveIsGood)
{
    StateBytes plain;
    StateBytes reserved;
    {
        const std::shared_ptr<TLocationL> first = ArriveL();
        plain = StateOf(*first);
        // Two states that differ in one flag reveal where that flag lies in the file: the first
        // differing byte is its place. This holds only while both have the same length, which is
        // checked before the search.
        first->mbFlags[TLocationL::kReserved] = true;
        reserved = StateOf(*first);
        DropLocation();
    }
    ASSERT_EQ(plain.size(), reserved.size());
    const std::size_t flag = FirstDifference(plain, reserved);
    ASSERT_LT(flag, plain.size());
    StateBytes flipped = reserved;
    // A stored flag is 0 or 1, and 0x7F is neither, so this byte alone makes the state invalid
    // while its length stays right. The other two cases damage the length instead.
    flipped[flag] = 0x7F;
    const DamagedState cases[] = {
        {"a flag byte flipped", flipped},
        {"cut before the last byte", StateBytes(reserved.begin(), reserved.end() - 1)},
        {"cut at half", StateBytes(reserved.begin(), reserved.begin() + std::ptrdiff_t(reserved.size() / 2))},
    };
    ForEachDamagedState(cases, [&](const StateBytes& bytes) {
        {
            const std::shared_ptr<TLocationL> location = ArriveL();
            // The damaged bytes come from a state with this flag set. Finding it clear shows that
            // the location fell back to a new game and kept nothing of what it may have read
            // before the error.
            EXPECT_FALSE(location->mbFlags[TLocationL::kReserved]);
            ASSERT_TRUE(location->mL1Objects[TLocationL::kFence]);
            EXPECT_FALSE(location->mL1Objects[TLocationL::kFence]->IsActive());
            // The refused file is set aside under another name with its bytes unchanged, so the
            // next save does not overwrite it.
            EXPECT_EQ(ReadFileBytes(ProfileStatePath() + ".bad"), bytes);
            location->mbFlags[TLocationL::kReserved] = true;
            location->SaveLocation();
            DropLocation();
        }
        const std::shared_ptr<TLocationL> again = ArriveL();
        EXPECT_TRUE(again->mbFlags[TLocationL::kReserved]) << "the next save loads";
        DropLocation();
        // The good state is deleted so that the next kind of damage starts without it.
        std::filesystem::remove(ProfileStatePath());
    });
}

TEST_F(LocationLSetUpTest, ASceneLackingADefinitionStillSetsUpWithOneLineAndTheStoryGoesOn)
{
    const std::string sample = SampleScene();
    ASSERT_FALSE(sample.empty());
    for (const char* definition : {"L1ToolboxDef", "L1DoormatDef", "L1Doormat2Def", "L1ChestDef",
                                   "L1FiguresDef", "L1Doors2Def", "L1FenceDef", "L1DoorsDef"}) {
        SCOPED_TRACE(definition);
        // The pattern takes one struct from its leading white space to the end of its line, so a
        // definition must stand on a single line in the scene. The closing quote after the name
        // keeps L1DoormatDef from matching a longer name.
        const std::regex line("\\s*<struct name=\"" + std::string(definition) + "\"[^\\n]*");
        const std::string lacking = std::regex_replace(sample, line, "");
        // If the text is unchanged, the name was not found and the rest of the round would prove
        // nothing.
        ASSERT_NE(lacking, sample);
        WriteScene(lacking);
        // A state left by the round before would be loaded instead of a new game, so it is removed
        // first.
        std::filesystem::remove(ProfileStatePath());
        std::shared_ptr<TLocationL> location;
        std::vector<std::string> lines;
        {
            CapturedLog log;
            location = ArriveL();
            for (const std::string& text : log.Lines())
                if (text.find(definition) != std::string::npos)
                    lines.push_back(text);
        }
        EXPECT_EQ(lines.size(), 1u);
        EXPECT_EQ(location->MainScene().mObjects.size(), 7u);
        // The story's handlers skip the missing object.
        const auto doors = ObjectNamed(location->MainScene(), "L1Doors");
        // When the outer doors are the missing object, the figures take their place so that the
        // key's handler still runs. In the other rounds the doors themselves are used. The results
        // are not compared: the point is that each handler gets through with one object absent.
        Use(doors ? doors : location->mL1Objects[TLocationL::kFigures],
            MakeItem(*location, TLocationL::kKey));
        Use(location->mL1Objects[TLocationL::kFence], MakeItem(*location, TLocationL::kPincers));
        // The first object is the toolbox, or the doormat in the round without a toolbox. Any
        // existing object will do for this call, which then looks for the second doormat by
        // itself.
        location->mL1DoormatClick(*location->MainScene().mObjects.front());
        location->mL1TrapGameWin();
        Run(150);
        DropLocation();
    }
    WriteScene(sample);
}

TEST_F(LocationLSetUpTest, WithoutAnyNamedClipTheStoryRunsToTheOpenInnerDoor)
{
    std::string bare = SampleScene();
    const std::size_t root = bare.find("<root>");
    const std::size_t end = bare.find("</root>");
    ASSERT_TRUE(root != std::string::npos && end != std::string::npos);
    // The replaced range starts at the opening root tag and stops before the closing one, which
    // stays in the text. The variables above it are untouched, so objects and items still have
    // their definitions; only the clips are gone, apart from four that are put in.
    bare.replace(root, end - root,
                 "<root><clip name=\"Items\"/><clip name=\"Inventory\" transx=\"300\" transy=\"700\"/>"
                 "<clip name=\"Menu\"/><clip name=\"Picked\"/>");
    WriteScene(bare);
    const std::shared_ptr<TLocationL> location = ArriveL();
    auto& objects = location->mL1Objects;
    ASSERT_NO_FATAL_FAILURE(Click(ObjectNamed(location->MainScene(), "L1Toolbox")));
    ASSERT_NO_FATAL_FAILURE(Click(ObjectNamed(location->MainScene(), "L1Doormat")));
    ASSERT_NO_FATAL_FAILURE(CutTheFence(*location));
    EXPECT_FALSE(location->mL1MinigamePointers[0] || location->mL1MinigamePointers[1])
        << "no placeholders, no pointers";
    // Both puzzles are reported as won without being played. Three seconds then pass for the
    // commands that follow, such as the handle's spawn, although the clips they would animate are
    // missing.
    location->mL1ChestGameWin(*objects[TLocationL::kChest], 3, true);
    location->mL1TrapGameWin();
    Run(300);
    EXPECT_EQ(Use(objects[TLocationL::kDoors2], MakeItem(*location, TLocationL::kDoorHandle)), eUseUsed);
    Run(150);
    EXPECT_FALSE(objects[TLocationL::kDoors2]->IsActive());
    EXPECT_EQ(MessageText(*location), L"Well done!");
}

// The set-up asks for a save whenever L is covered; the closing cutscene
// covers it after the profile's progress was reset, and must not write the
// finished game's state back (the next game would find L's state there).
TEST_F(LocationLSetUpTest, TheFinishedGameLeavesNoLocationStateBehind)
{
    LoadCutsceneBackdrop();
    UseStandInCutscene();
    const auto beneath = std::make_shared<Widget>();
    mApp.PushScreen(beneath, false);
    std::weak_ptr<TLocationL> weak;
    {
        const std::shared_ptr<TLocationL> location = ArriveL();
        weak = location;
        ASSERT_TRUE(std::filesystem::exists(ProfileStatePath()));
        ASSERT_TRUE(location->IsSaveRequested()) << "a covered L saves itself";
        location->mDoors2Open();
    }
    // The test host's stack does not tell the covered screen; the game's does,
    // on every push: told here when the closing cutscene comes over L.
    bool covered = false;
    for (int step = 0; step < 6000 && !weak.expired(); ++step) {
        Run(1);
        const std::shared_ptr<Widget> top = mApp.mScreens.back();
        // The shared pointer lives for one step of the loop only. Held any longer, it would keep L
        // alive and the loop would run to its limit.
        const std::shared_ptr<TLocationL> location = weak.lock();
        if (!covered && location && std::dynamic_pointer_cast<Cutscene>(top)) {
            // This is told once, for the first cutscene on top, after the profile has been reset.
            // It is the moment when a save would bring the finished game's file back, which the
            // last check rules out.
            location->ScreenCovered(top.get());
            covered = true;
        }
    }
    Run(10);
    EXPECT_TRUE(covered) << "the closing cutscene came over L";
    EXPECT_TRUE(weak.expired()) << "L left the stack";
    EXPECT_EQ(mProfile->msCurLocation, "");
    EXPECT_FALSE(mProfile->GetBool(TLocationL::kCutsceneSeen, false));
    EXPECT_FALSE(std::filesystem::exists(ProfileStatePath())) << "the reset's deletion stands";
    mApp.RemoveScreen(beneath.get());
}

TEST_F(LocationLSetUpTest, TheSampleCutscenesParseAndTheCreditsFindTheGamesTexts)
{
    LoadCutsceneBackdrop();
    // The game's default font, as the game's manifests name it.
    ResourceManager& resources = *mApp.mpResourceManager;
    // The manifest is written here because the font's path depends on the test's own folder. Its
    // id has to be FONT_DEFAULT for the credits to find it.
    const std::string manifest =
        "<ResourceManifest><Resources id=\"LocationLFont\"><Font id=\"FONT_DEFAULT\" path=\"" +
        (mEnvironment.Path() / "font.txt").string() + "\"/></Resources></ResourceManifest>";
    ASSERT_TRUE(Testing::LoadManifestGroup(resources, manifest, "LocationLFont_res.xml", "LocationLFont"));
    // The credits take their texts from these properties. They are loaded before the cutscenes are
    // built, and one string is checked so that an empty set is noticed here and not in the
    // credits.
    ASSERT_TRUE(mApp.LoadProperties("properties\\localized\\MainMenu.xml", true));
    EXPECT_FALSE(mApp.GetString("CREDITS_TITLE").empty());
    for (const char* file :
         {TLocationL::kArrivalCutscene, TLocationL::kClosingCutscene, TLocationL::kCreditsCutscene}) {
        SCOPED_TRACE(file);
        std::shared_ptr<Cutscene> cutscene;
        // The pointer is declared outside so that it outlives the macro. If the constructor
        // throws, it stays empty and the loop moves on to the next file, so one bad cutscene does
        // not hide the others.
        EXPECT_NO_THROW(cutscene = std::make_shared<Cutscene>(&mApp, file));
        if (!cutscene)
            continue;
        EXPECT_TRUE(cutscene->Load());
        ASSERT_EQ(cutscene->GetFrames().size(), 2u);
        float total = 0.0f;
        for (const Cutscene::Frame& frame : cutscene->GetFrames())
            total += frame.mTime;
        EXPECT_LE(total, 6.0f) << "the sample cutscenes stay short";
    }
}

// --- The puzzles' games -----------------------------------------------------------------------------

TEST_F(LocationLSetUpTest, TheChestOpensARealRotationGameOnceAndItsReportsOpenTheChest)
{
    const std::shared_ptr<TLocationL> location = ArriveL();
    ASSERT_NO_FATAL_FAILURE(CutTheFence(*location));
    const std::shared_ptr<ActiveObject> chest = location->mL1Objects[TLocationL::kChest];
    // The log is marked after the arrival and the fence, so the pushes counted below are those of
    // the puzzle alone.
    const std::size_t logStart = mApp.mScreenLog.size();
    const auto pushes = [&] {
        const std::vector<std::string> log = ScreenLogFrom(logStart);
        return std::count(log.begin(), log.end(), "push keep");
    };
    ASSERT_NO_FATAL_FAILURE(Click(chest));
    const std::shared_ptr<TRotateGame> rotate = location->GetRotateGame();
    ASSERT_TRUE(rotate);
    EXPECT_EQ(rotate->GetSceneFile(), TLocationL::kRotateScene);
    EXPECT_EQ(BoundHandlerName(rotate->mOnExit), "TLocationL::mOnMinigameExit");
    ASSERT_TRUE(rotate->mOnStage);
    EXPECT_EQ(pushes(), 0) << "not before the fade";
    // The click only starts the fade. One second later the fade has covered L and the puzzle has
    // been pushed once.
    Run(100);
    EXPECT_EQ(pushes(), 1);

    // The callback is called as the game would call it, with the same arguments that
    // mL1ChestGameWin takes. This tests the binding as well as the handler: one level solved, not
    // finished, chest still closed.
    rotate->mOnStage(1, false);
    EXPECT_EQ(location->miChestLevelsSolved, 1);
    EXPECT_FALSE(location->mbFlags[TLocationL::kChestGameWon]);
    // Leaving the puzzle halfway is played by taking it off the stack. The location still holds
    // the game, so the next click pushes the same object with the levels already solved.
    mApp.RemoveScreen(rotate.get());
    Run(1);
    ASSERT_NO_FATAL_FAILURE(Click(chest));
    EXPECT_EQ(location->GetRotateGame(), rotate) << "made once, reused with its progress";
    Run(100);
    EXPECT_EQ(pushes(), 2);

    rotate->mOnStage(3, true);
    mApp.RemoveScreen(rotate.get());
    EXPECT_TRUE(location->mbFlags[TLocationL::kChestGameWon]);
    EXPECT_FALSE(chest->mOnClick || chest->mOnUse);
    EXPECT_EQ(chest->GetMessageText(), L"The chest has a strange lock.");
    EXPECT_EQ(location->mL1Hints[0]->GetCount(), 0);
    // Only the chest's pointer goes out; the one at the inner doors stays, since the trap is still
    // to be won.
    EXPECT_FALSE(location->mL1MinigamePointers[0]->IsEnabled());
    EXPECT_TRUE(location->mL1MinigamePointers[1]->IsEnabled());
    // Three seconds are longer than the 2.2 the handle needs to reach the bar.
    Run(300);
    const std::vector<std::string> held = Held(*location);
    EXPECT_NE(std::find(held.begin(), held.end(), "DoorHandle"), held.end()) << "collected 2.2 s later";
}

TEST_F(LocationLSetUpTest, TheTrapWonThroughItsCallbackLetsTheHandleOpenTheInnerDoor)
{
    const std::shared_ptr<TLocationL> location = ArriveL();
    ASSERT_NO_FATAL_FAILURE(CutTheFence(*location));
    const std::shared_ptr<ActiveObject> door = location->mL1Objects[TLocationL::kDoors2];
    ASSERT_NO_FATAL_FAILURE(Click(door));
    const std::shared_ptr<TrapMiniGame> trap = location->GetTrapGame();
    ASSERT_TRUE(trap);
    EXPECT_EQ(BoundHandlerName(trap->mOnWon), "TLocationL::mL1TrapGameWin");
    EXPECT_EQ(BoundHandlerName(trap->mOnExit), "TLocationL::mOnMinigameExit");
    Run(100);
    ASSERT_EQ(mApp.mScreens.back(), trap);
    // The win is reported while the trap is still on top, and the trap is taken off afterwards.
    // The message and the flags must therefore not depend on L being the active screen.
    trap->mOnWon();
    mApp.RemoveScreen(trap.get());
    Run(1);
    EXPECT_EQ(MessageText(*location), L"The trap is disarmed.");
    EXPECT_FALSE(location->mL1MinigamePointers[1]->IsEnabled());
    EXPECT_EQ(location->mL1Hints[1]->GetCount(), 0);

    // The door keeps its click handler after the win, unlike the chest. The click now gives a
    // text, and the handle still has to be used on the door to open it.
    ASSERT_NO_FATAL_FAILURE(Click(door));
    EXPECT_EQ(MessageText(*location), L"The inner door stands open.") << "the text of L1.xml";
    EXPECT_EQ(location->GetTrapGame(), trap);
    EXPECT_EQ(Use(door, MakeItem(*location, TLocationL::kDoorHandle)), eUseUsed);
    EXPECT_FALSE(door->IsActive());
}

// A save taken while one of the last location's timed steps waits holds that
// step: the location read from it comes to what the step brings, as the one
// played on does.
TEST_F(LocationLSetUpTest, AStepPendingAtASaveRunsAfterTheLoad)
{
    LoadCutsceneBackdrop();
    UseStandInCutscene();
    // The handle counts as arrived when it lies in the bar and also while it is flying there, so
    // the result does not depend on the exact step at which it is looked at.
    const auto holds = [](TLocationL& l, const char* name) {
        const std::vector<std::string> held = Held(l);
        if (std::find(held.begin(), held.end(), name) != held.end())
            return true;
        for (const Inventory::sFloating& flying : l.GetInventory()->GetIncoming())
            if (flying.mItem && flying.mItem->GetName() == name)
                return true;
        return false;
    };
    // The handle on the door is shown by a fader clip. A missing clip counts as not shown, so a
    // scene without it fails the case and does not crash.
    const auto handleShown = [](TLocationL& l) {
        const auto fader = l.MainScene().mScene->GetObjectContentAs<TFaderInf>("_root.Handle2");
        return fader && fader->IsEnabled();
    };
    // Each case starts one delayed step and tells how to see that it has happened. The trap's flag
    // is set directly in the second, since only the door's answer to the handle matters there.
    const PendingStep<TLocationL> cases[] = {
        {"the door handle after the chest's puzzle",
         [](TLocationL& l) { l.mL1ChestGameWin(*l.mL1Objects[TLocationL::kChest], 3, true); },
         [holds](TLocationL& l) { return holds(l, "DoorHandle"); }},
        {"the inner door opened by the handle",
         [](TLocationL& l) {
             l.mbFlags[TLocationL::kTrapGameWon] = true;
             ASSERT_EQ(Use(l.mL1Objects[TLocationL::kDoors2], MakeItem(l, TLocationL::kDoorHandle)), eUseUsed);
         },
         handleShown},
        {"the closing cutscene after the win and the fade", [](TLocationL& l) { l.mDoors2Open(); },
         [this](TLocationL&) {
             return !mApp.mScreens.empty() && std::dynamic_pointer_cast<Cutscene>(mApp.mScreens.back()) != nullptr;
         },
         {}, 1000},
    };
    ExpectStepsPendingAtASaveRunAfterTheLoad<TLocationL>(cases, [this] {
        // The finished game's reset clears the profile's flags.
        mProfile->SetBool(TLocationL::kCutsceneSeen, true);
        return ArriveL();
    });
}

// A game waits behind the fade as a screen, which no saved state holds: the
// location read from a save taken meanwhile stays on top with the game one
// click away, and that game too waits for its whole fade.
TEST_F(LocationLSetUpTest, APuzzleWaitingBehindItsFadeAtASaveIsOneClickAwayAfterTheLoad)
{
    const auto puzzleOnTop = [this] {
        return !mApp.mScreens.empty() && std::dynamic_pointer_cast<TRotateGame>(mApp.mScreens.back()) != nullptr;
    };
    // The 10 ms steps until the puzzle is on top.
    const auto stepsToPuzzle = [&] {
        // The result is a number of steps, with 300 meaning that the puzzle never came. It stops
        // at the first step that shows the puzzle, which allows two fades to be compared exactly.
        int steps = 0;
        for (; steps < 300 && !puzzleOnTop(); ++steps)
            Run(1);
        return steps;
    };
    // The counter is taken beforehand, so only the save made during this fade is judged: it must
    // not meet a waiting function that has no registered name.
    const int unregistered = GetUnregisteredSaveCount();
    int fade = 0;
    {
        const std::shared_ptr<TLocationL> first = ArriveL();
        ASSERT_NO_FATAL_FAILURE(CutTheFence(*first));
        ASSERT_NO_FATAL_FAILURE(Click(first->mL1Objects[TLocationL::kChest]));
        ASSERT_FALSE(puzzleOnTop()) << "the puzzle waits for the fade";
        // The save falls between the click and the push. No step runs during it, so the count that
        // follows still measures the whole fade from the click.
        first->SaveLocation();
        fade = stepsToPuzzle();
        ASSERT_TRUE(puzzleOnTop());
        // More than 20 steps, a fifth of a second, show that there was a real fade to wait for,
        // and that the save did come in the middle of it.
        ASSERT_GT(fade, 20);
        DropLocation();
    }
    EXPECT_EQ(GetUnregisteredSaveCount(), unregistered) << GetLastUnregisteredFunctor();
    const std::shared_ptr<TLocationL> location = ArriveL();
    // A tenth of a second gives a puzzle wrongly brought back by the state the chance to appear
    // before the top of the stack is checked.
    Run(10);
    ASSERT_FALSE(mApp.mScreens.empty());
    EXPECT_EQ(mApp.mScreens.back(), location) << "the location on top, where the player was";
    EXPECT_EQ(location->GetCurrentSubGame(), &location->MainScene());
    EXPECT_FALSE(location->mL1Objects[TLocationL::kFence]->IsActive()) << "the fence stays cut";
    ASSERT_NO_FATAL_FAILURE(Click(location->mL1Objects[TLocationL::kChest]));
    // The loaded location needs the same number of steps as the first. A smaller number would mean
    // that part of the old fade had been carried over, a larger one that something left over held
    // the new one up.
    EXPECT_EQ(stepsToPuzzle(), fade) << "the chest's click opens the puzzle once its own fade has covered L";
    DropLocation();
}

} // namespace
} // namespace Lume::Testing
