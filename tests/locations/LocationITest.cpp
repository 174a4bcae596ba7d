// Location I (TLocationI) on the sample data's own files: how it is built, its
// registered handlers and their saved forms, the trap, the doors and their
// games, the trace, the stalactite search, the barrel, the ambient loops, the
// fish and the particle timers of I1, its saved state, the roots and bridge of
// I2, the island search, the raft, the crossing, the gate and the departure.

#include "locations/TLocationI.h"
#include "locations/support/LocationTestSupport.h"

#include "common/MersenneTwister.h"
#include "common/RuntimeRand.h"
#include "clips/Clip.h"
#include "clips/ClipBase.h"
#include "cutscenes/Cutscene.h"
#include "clips/Scene.h"
#include "game/ChangeLocationPtr.h"
#include "game/Hint.h"
#include "game/MinigamePointer.h"
#include "game/OverlayScreens.h"
#include "game/TakeUseHints.h"
#include "minigames/HiddenMatching.h"
#include "minigames/RotateGame.h"
#include "minigames/SlidersMinigame.h"
#include "minigames/Trap.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/NotebookInfo.h"
#include "objects/ObjectsContainer.h"
#include "profiles/PlayerProfile.h"
#include "registry/BoundCalls.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "scene/CommandManager.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/ParticleSystem.h"
#include "scene/Updatables.h"
#include "widgets/ButtonEx.h"
#include "support/ManifestGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

// A location I that notes the sounds it plays with their volumes.
class WatchedLocationI : public TLocationI {
public:
    using TLocationI::TLocationI;
    // Notes the call first and then forwards it with all its arguments, so a sound is recorded
    // whether or not the base class manages to play it. The return value is the base class's own,
    // which keeps the location's behaviour the same as without the recording.
    bool PlaySound(const std::string& name, int pan, double volume, bool loop, float stopAfter,
                   bool fadeOnStop) override
    {
        // Only the name and the volume are kept; pan, loop, stop time and fade are passed on
        // unrecorded, so no test can check them through mPlayed.
        mPlayed.push_back({name, volume});
        return TLocationI::PlaySound(name, pan, volume, loop, stopAfter, fadeOnStop);
    }
    // One recorded call. The defaulted comparison lets whole lists be checked with EXPECT_EQ, and
    // it compares the volume exactly, without a tolerance, so an expected volume has to be
    // computed by the same expression as the played one.
    struct Played {
        std::string name;
        double volume;
        bool operator==(const Played&) const = default;
    };
    // Grows from construction on, so the sounds of the set-up are in it too. Tests clear it right
    // before the action they look at, and then read front, back or the whole list. The using lines
    // below open inherited members to the tests, but only through this class and not through a
    // plain TLocationI.
    std::vector<Played> mPlayed;
    using TLocationI::mHeldItem;
    using TLocationI::mMajorHintScreen;
    using TLocationI::mOnMessageClosed;
};

// The container's items of that name.
int ItemsNamed(const ObjectsContainer& container, const std::string& name)
{
    // Counts objects that are items and bear the name; a plain object of the same name does not
    // count. An empty slot is skipped as well, because dynamic_cast of null gives null and the
    // name is read only after that check.
    int count = 0;
    for (const auto& object : container.GetObjects())
        count += dynamic_cast<const Item*>(object.get()) != nullptr && object->GetName() == name ? 1 : 0;
    return count;
}

// Whether an item of that name is in the location's bar.
bool InBar(TLocationI& location, const std::string& name)
{
    // Looks through every place of the bar, since items can be grouped in different places. It
    // stops at the first match, so it says that an item is there but not how many there are.
    for (int place = 0; place < Inventory::kPlaceCount; ++place)
        for (const auto& item : location.GetInventory()->GetGroup(place).mItems)
            if (item && item->GetName() == name)
                return true;
    return false;
}

// Whether the scene's image or fader at path shows.
bool LocationIImageShown(Scene& scene, const char* path)
{
    // Each missing link ends in false: no clip at the path, a clip without content, or content
    // that is neither a fader nor an image. A false answer therefore means "nothing shows there"
    // and does not prove that the clip exists.
    const std::shared_ptr<ClipBase> clip = scene.FindObject(path);
    const std::shared_ptr<TClipContent> content = clip ? clip->GetContent() : nullptr;
    // The fader is tried first and judged by whether it is enabled, the image by whether it is
    // visible. A test can thus ask about a path without knowing which of the two contents the
    // scene holds at that moment.
    if (const auto fader = std::dynamic_pointer_cast<TFaderInf>(content))
        return fader->IsEnabled();
    const auto image = std::dynamic_pointer_cast<TImageExRenderable>(content);
    return image && image->IsVisible();
}

// True when the arrow was enabled: its clip then shows.
bool LocationIArrowEnabled(const std::shared_ptr<ChangeLocationPtr>& arrow)
{
    // A missing arrow, or one without a placed clip of the Clip type, counts as not enabled. Tests
    // that expect false for an arrow that must exist check the pointer separately.
    const auto clip = arrow ? std::dynamic_pointer_cast<Clip>(arrow->GetPlacedClip()) : nullptr;
    return clip && clip->IsVisible();
}

// The fixture all the tests of the location share: it builds the test data once per test and
// offers helpers that call handlers directly, read the command queue and count pushed screens. The
// bases are constructed in the order written, so StaticLocationMakers exists before LocationTest
// and outlives it on the way down.
class LocationITest : public StaticLocationMakers, public LocationTest {
protected:
    // Everything a location reads while it is set up has to be in place before the first Arrive:
    // the profile, the images, the particle effects and the hint font. That is why it happens here
    // and not in the tests. The body runs after mFolder has been initialised.
    LocationITest()
    {
        UseProfile();
        // Every id gets the same plain picture of 20 by 20. The tests ask whether an image shows
        // and which clip holds it, not what its pixels are.
        std::vector<SolidImage> images;
        for (const char* id : {"IMAGE_ARROW",
                               "IMAGE_CAMP_MACHETE",
                               "IMAGE_MINIGAME_POINTER",
                               "IMAGE_MACRO_I_1_BACKGROUND",
                               "IMAGE_MACRO_I_2_BACKGROUND",
                               "IMAGE_MACRO_I_3_BACKGROUND",
                               "IMAGE_MACRO_I_1_GATE1",
                               "IMAGE_MACRO_I_1_GATE2",
                               "IMAGE_MACRO_I_1_BARREL_CRASH",
                               "IMAGE_MACRO_I_3_BIG_ROCK",
                               "IMAGE_MACRO_I_3_BIG_ROCK_LAY",
                               "IMAGE_MACRO_I_3_BIG_ROCK_ICO",
                               "IMAGE_MACRO_I_1_BOARD1",
                               "IMAGE_MACRO_I_1_BOARD2",
                               "IMAGE_MACRO_I_1_BOARD3",
                               "IMAGE_MACRO_I_1_BOARD_ICO",
                               "IMAGE_MACRO_I_1_STALS_ICO",
                               "IMAGE_MACRO_I_1_STAL_TOP",
                               "IMAGE_MACRO_I_1_FIGURE_TOP",
                               "IMAGE_MACRO_I_1_HOLE",
                               "IMAGE_MACRO_I_2_WATER_1"})
            images.push_back({id, 20, 20, 0xFF808080u});
        LoadSolidImages("MacroITest", images);
        // The effects of I1 as the test's own effect.
        fs::path effect;
        // Walks the whole test folder for the effect file. The loop does not stop at a match, so
        // with several files of that name the last one visited is used; the path stays empty when
        // there is none, which the check further down reports.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(mEnvironment.Path()))
            if (entry.path().filename() == "test.ppf")
                effect = entry.path();
        // The manifest is written by hand so that ten effect ids can share one file. The default
        // directory is the root and the id prefix is empty, so each entry's own path and id are
        // used as they are written.
        std::string manifest = "<ResourceManifest>\n<Resources id=\"IEffects\">\n<SetDefaults path=\"/\" "
                               "idprefix=\"\"/>\n";
        for (const char* id :
             {"PAR_MI_GREEN_CRYS_1", "PAR_MI_GREEN_CRYS_2", "PAR_MI_GREEN_CRYS_3", "PAR_MI_GREEN_CRYS_4",
              "PAR_MI_GREEN_CRYS_5", "PAR_MI_EYE_BLINK", "PAR_MI_EYE_SMALL_BLINK", "PAR_MI_SMOKE_1",
              "PAR_MI_SMOKE_2", "PAR_MI_SMOKE_3"})
            manifest += "<Particle id=\"" + std::string(id) + "\" path=\"" + effect.string() + "\"/>\n";
        manifest += "</Resources>\n</ResourceManifest>\n";
        // EXPECT and not ASSERT, because the fatal form returns from the enclosing function, and
        // GoogleTest does not allow that in a constructor. A missing effect is reported here and
        // the set-up still runs to its end.
        EXPECT_FALSE(effect.empty());
        EXPECT_TRUE(Testing::LoadManifestGroup(*mApp.mpResourceManager, manifest, "IEffects_res.xml", "IEffects"));
        // The hint font is shared by all hints through a static setter, so the font found here is
        // remembered first and put back by the destructor. Reversing these two lines would
        // remember the test font and leave it behind for later tests.
        mHintFont = Hint::GetHintFont();
        Hint::SetHintFont(mApp.mpResourceManager->GetFont(kTestFont));
        // These flags are static and outlive a location: the first run of each sound loop in a
        // process is silent. Lowering them here makes the loops behave as they do later in a
        // process; the test of the loops raises them again itself.
        TLocationI::sTreesSoundFirst = false;
        TLocationI::sAnimalSoundFirst = false;
    }
    // Puts the shared values back so that the next test, perhaps of another class, starts as in a
    // new process. It sets the flags to true outright, whatever a test left in them. It runs
    // before the bases are torn down, so the font is replaced while the application still exists.
    ~LocationITest() override
    {
        Hint::SetHintFont(mHintFont);
        TLocationI::sTreesSoundFirst = true;
        TLocationI::sAnimalSoundFirst = true;
    }

    // Arrives with the recording subclass and gives it back under its own type. The static cast
    // depends on Arrive returning the very object it was handed. Use this where sounds or the
    // opened members matter, and ArrivePlain where a state is saved and read.
    std::shared_ptr<WatchedLocationI> ArriveI()
    {
        return std::static_pointer_cast<WatchedLocationI>(Arrive(std::make_shared<WatchedLocationI>(&mApp)));
    }

    // The class itself: only its own class is exported for saved states.
    std::shared_ptr<TLocationI> ArrivePlain()
    {
        return std::static_pointer_cast<TLocationI>(Arrive(std::make_shared<TLocationI>(&mApp)));
    }

    static RecordingMenu* Bar(TLocationI& location)
    {
        return dynamic_cast<RecordingMenu*>(location.GetMenu().get());
    }

    // Calls the handler directly, without a mouse position and without asking whether the object
    // is active. A click on a disabled object therefore still reaches its handler, and the
    // handler's own conditions are what is tested. The ASSERT leaves only this helper, not the
    // test that called it.
    static void Click(const std::shared_ptr<ActiveObject>& object)
    {
        ASSERT_TRUE(object && object->mOnClick);
        object->mOnClick(*object);
    }

    // The object M1's pointer put in I1 for the trap.
    static std::shared_ptr<ActiveObject> TrapPointer(TLocationI& location)
    {
        // Index 0 of the pointers belongs to the trap, 1 and 2 belong to the two doors. Null comes
        // back when the pointer was not made or when its object is of another type.
        const auto& pointer = location.mI1MinigamePointers[0];
        return pointer ? std::dynamic_pointer_cast<ActiveObject>(pointer->GetPointerObject()) : nullptr;
    }

    // The screens pushed since from, without the ones the host keeps.
    std::size_t Pushes(std::size_t from) const
    {
        // The log position is taken by the caller before the action. The count looks at log
        // entries and not at the stack, so it does not fall when a pushed screen is dropped again:
        // two pushes of one game with a drop in between still count as two.
        const std::vector<std::string> log = ScreenLogFrom(from);
        return std::size_t(std::count(log.begin(), log.end(), "push keep"));
    }

    // Takes the screen that was pushed over the location off again.
    void DropPushedScreen(const std::shared_ptr<Widget>& screen)
    {
        // Null is accepted, so a test may pass a game that was perhaps not created.
        if (screen)
            mApp.RemoveScreen(screen.get());
    }

    // The delays of the commands queued now whose call has that registered name.
    static std::vector<float> QueuedDelays(TLocationI& location, const std::string& name)
    {
        // The delays come in the order of the queue, and the list is empty when nothing waits
        // under that name. Comparing the whole list therefore checks the number of queued calls as
        // well as their delays.
        std::vector<float> delays;
        for (const std::shared_ptr<TCommand>& command : location.GetCommandManager().GetCommands())
            if (command && BoundHandlerName(command->GetFunction()) == name)
                delays.push_back(command->GetDelay());
        return delays;
    }

    // Reads the text of the box, not whether the box is open. Tests put in a marker text first,
    // such as "before" or "other", and take an unchanged marker as proof that no new message was
    // shown.
    std::wstring MessageText(TLocationI& location) { return location.GetMessageBox()->GetText(); }

    // Initialised after the bases, so the environment's path is known, and before the
    // constructor's body. The scene files that some tests edit under "properties" are therefore
    // copies for this test alone.
    SamplePropertiesFolder mFolder{mEnvironment.Path() / "cave"};
    // Not owned: the font that was set before the test, kept only to be handed back.
    Font* mHintFont = nullptr;
};

// --- Construction, factory, registry --------------------------------------------------

TEST_F(LocationITest, BothConstructorsBuildTheFiveSubScenesWithI1CurrentAndAClearState)
{
    // The constructor with an application is used on arrival, the one without for a saved state.
    // Both must leave the same object behind, since a state read later only overwrites fields that
    // already have their starting values.
    for (const bool arrival : {true, false}) {
        SCOPED_TRACE(arrival ? "arrival" : "saved");
        // Cleared in each round, so that the exact comparison below sees the lookups of one
        // construction only. It checks their order and also that there is no sixth.
        mHost.mCalls.clear();
        const auto location = arrival ? std::make_shared<TLocationI>(&mApp) : std::make_shared<TLocationI>();
        EXPECT_EQ(mHost.mCalls, (std::vector<std::string>{"FindGroupExtractor MacroIGame",
                                                          "FindGroupExtractor TrapMiniGame",
                                                          "FindGroupExtractor SlidersGame",
                                                          "FindGroupExtractor HiddenMatchingElements",
                                                          "FindGroupExtractor RotateGame"}));
        // The table holds addresses of the location's own members, which is why pointers are
        // compared. The position in the table is checked together with the accessor that leads to
        // the same sub-scene.
        const auto& subGames = *location->GetSubGames();
        EXPECT_EQ(subGames[0], &location->I1());
        EXPECT_EQ(subGames[1], &location->I2());
        EXPECT_EQ(subGames[2], &location->I3());
        EXPECT_EQ(subGames[3], &location->StalsSearch().GetSubGame());
        EXPECT_EQ(subGames[4], &location->IslandsSearch().GetSubGame());
        EXPECT_EQ(location->GetCurrentSubGame(), &location->I1());
        EXPECT_TRUE(location->I1().mScene && location->I2().mScene && location->I3().mScene);
        EXPECT_NE(location->I2().mScene, location->I3().mScene);
        EXPECT_EQ(location->GetTypeName(), "TLocationI");

        // Fresh, and ClearPuzzleState gives the same values back.
        for (const bool cleared : {false, true}) {
            // In the second round every field is first moved away from its starting value. Without
            // that, a field that ClearPuzzleState forgot would still hold its fresh value and the
            // check below would pass.
            if (cleared) {
                location->mbStalsFound = location->mbTrapWon = location->mbReserved1 = true;
                location->mbDoorOpen = {true, true};
                location->mbTrapOpened = location->mbTraceFound = location->mbI3Allowed = true;
                location->mbReserved2 = location->mbI3HODone = location->mbRaftStick = true;
                location->mbOnGateIsland = location->mbBarrelCrushed = true;
                location->miBoardsPlaced = 3;
                location->meRaftState = TLocationI::kRaftFinished;
                location->ClearPuzzleState();
            }
            EXPECT_FALSE(location->mbStalsFound || location->mbDoorOpen[0] || location->mbDoorOpen[1] ||
                         location->mbTrapWon || location->mbReserved1 || location->mbTrapOpened ||
                         location->mbTraceFound || location->mbI3Allowed || location->mbReserved2 ||
                         location->mbI3HODone || location->mbRaftStick || location->mbOnGateIsland ||
                         location->mbBarrelCrushed);
            EXPECT_EQ(location->miBoardsPlaced, 0);
            EXPECT_EQ(location->meRaftState, TLocationI::kRaftNothing);
        }
    }
    // The index is negative for an unknown class, so it is checked before it is used. The same
    // index picks the maker, and the maker must build a real TLocationI when given the
    // application.
    const int index = FindLocationClass("TLocationI");
    ASSERT_GE(index, 0);
    ASSERT_TRUE(mStaticMakers[std::size_t(index)]);
    EXPECT_NE(std::dynamic_pointer_cast<TLocationI>(mStaticMakers[std::size_t(index)](&mApp)), nullptr);
}

TEST_F(LocationITest, TheFortyThreeHandlersAreRegisteredInOrderAndSavedInTheirForms)
{
    // The order counts as well as the names, because the whole list is compared. It has 46
    // entries: the 43 of the test's name and the three marked as beyond the table.
    const std::vector<RegisteredHandler> expected = {
        {"TLocationI::mStalsClick", "click"},
        {"TLocationI::mStartTrap", "click"},
        {"TLocationI::mGate1Click", "click"},
        {"TLocationI::mGate2Click", "click"},
        {"TLocationI::mShelfClick", "click"},
        {"TLocationI::mGotoI1Click", "click"},
        {"TLocationI::mI1Trace", "click"},
        {"TLocationI::mIslands1Click", "click"},
        {"TLocationI::mIslands2Click", "click"},
        {"TLocationI::mI3GateClick", "click"},
        {"TLocationI::mI3GateClickNextLocation", "click"},
        {"TLocationI::mI3ReliefClick", "click"},
        {"TLocationI::mBarrelTest", "use"},
        {"TLocationI::mStalsTest", "use"},
        {"TLocationI::mTestStatute", "use"},
        {"TLocationI::mIslands1Test", "use"},
        {"TLocationI::mIslands2Test", "use"},
        {"TLocationI::mRootsTest", "use"},
        {"TLocationI::mI3RootTest", "use"},
        {"TLocationI::mBridgeTest", "use"},
        {"TLocationI::mI3BridgeTest", "use"},
        {"TLocationI::mI3BigIslandTest", "use"},
        {"TLocationI::mI3ReliefTest", "use"},
        {"TLocationI::mStalsWin", "void()"},
        {"TLocationI::mSpawnAllStals", "void()"},
        {"TLocationI::mI1AllowI3", "void()"},
        {"TLocationI::mWinTrap", "void()"},
        {"TLocationI::mI3StartHO", "void()"},
        {"TLocationI::mI3WinHO", "void()"},
        {"TLocationI::mMakeAnimalSound", "void()"},
        {"TLocationI::mMakeTreesSound", "void()"},
        {"TLocationI::mOnMinigameExit", "void()"},
        {"TLocationI::mI3OnGateMinigameFinished", "void()"},
        {"TLocationI::mShowCutsceneOnEnd", "void()"},
        {"TLocationI::mWinSliders", "void(int)"},
        {"TLocationI::mFishAnim", "void(float)"},
        {"TLocationI::mI1ParticleEff1", "void()"},
        {"TLocationI::mI1ParticleEff2", "void()"},
        {"TLocationI::mI1ParticleEff3", "void()"},
        {"TLocationI::mI1ParticleEff4", "void()"},
        {"TLocationI::mI1ParticleEff5", "void()"},
        {"TLocationI::mI1ParticleEff6", "void()"},
        {"TLocationI::mI1ParticleEff7", "void()"},
        // Beyond the table: the hidden-object scenes entered after the fade, saved steps.
        {"TLocationI::mEnterStalsHO", "void()"},
        {"TLocationI::mEnterIslandsHO", "void()"},
        // Beyond the table: the plain cursor again after the islands' search, a saved step.
        {"TLocationI::mResetCursor", "void()"},
    };
    const std::vector<RegisteredHandler> handlers = RegisteredHandlers<TLocationI>("TLocationI");
    EXPECT_EQ(handlers, expected);
    // Sums the entries by form as a second check on the list: 12 clicks, 11 uses, 21 calls without
    // arguments and one each with an int and a float, together 46.
    std::map<std::string, int> counts;
    for (const RegisteredHandler& handler : handlers)
        ++counts[handler.second];
    EXPECT_EQ(counts, (std::map<std::string, int>{
                          {"void()", 21}, {"void(int)", 1}, {"void(float)", 1}, {"click", 12}, {"use", 11}}));

    // The functions below are bound to a raw pointer, which does not keep the location alive. The
    // shared pointer has to stay in scope until the last case has been saved.
    auto location = std::make_shared<TLocationI>(&mApp);
    TLocationI* raw = location.get();
    // The save call is stored as a function of the archive, so that callbacks of different types
    // fit in one table. The pair is what SavedFormAndSize must return: the form first, the size
    // second.
    struct Case {
        const char* what;
        std::function<bool(BinaryOArchive&)> save;
        std::pair<int, int> formAndSize;
    };
    // Turns a callback of any type into a function that saves it. The callback is captured by
    // value, so the temporary it was made from may be gone by the time the case runs.
    const auto saving = [](auto function) {
        return [function](BinaryOArchive& ar) { return SaveBoostFunction(ar, function); };
    };
    // The cases differ in what is bound. The door win with its int and the fish with its float
    // both give a size of 8, the call without an argument a size of 4, and all three share form 4.
    // The click handler, which receives an object when it is called, has form 2.
    const Case cases[] = {
        {"click",
         saving(std::function<void(ActiveObject&)>(BindMember(&TLocationI::mGate1Click, raw))),
         {2, 4}},
        {"door win", saving(std::function<void()>(BindMember(&TLocationI::mWinSliders, raw, 1))), {4, 8}},
        {"fish", saving(std::function<void()>(BindMember(&TLocationI::mFishAnim, raw, 0.0f))), {4, 8}},
        {"parameterless", saving(std::function<void()>(BindMember(&TLocationI::mStalsWin, raw))), {4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SavedFormAndSize([&c](BinaryOArchive& ar) { EXPECT_TRUE(c.save(ar)); }), c.formAndSize);
    }
}

// --- The set-up as the handlers need it -----------------------------------------------------

TEST_F(LocationITest, TheSetUpLeavesI1WithTheTrapPointerOnAndTheDoorsClosed)
{
    const std::shared_ptr<WatchedLocationI> location = ArriveI();
    EXPECT_EQ(location->GetCurrentSubGame(), &location->I1());
    ASSERT_TRUE(location->mI1MinigamePointers[0] && location->mI1MinigamePointers[1] &&
                location->mI1MinigamePointers[2]);
    // The pointers are shifted by one against the doors: pointer 0 is the trap, pointer 1 aims at
    // door 0 and pointer 2 at door 1. Later tests rely on this when they use 1 + i for a door's
    // own pointer and 2 - i for the other one.
    EXPECT_TRUE(location->mI1MinigamePointers[0]->IsEnabled());
    EXPECT_FALSE(location->mI1MinigamePointers[1]->IsEnabled() ||
                 location->mI1MinigamePointers[2]->IsEnabled());
    EXPECT_EQ(location->mI1MinigamePointers[1]->GetTarget(), location->mDoors[0]);
    EXPECT_EQ(location->mI1MinigamePointers[2]->GetTarget(), location->mDoors[1]);
    EXPECT_FALSE(LocationIArrowEnabled(location->mDoorArrows[0]) ||
                 LocationIArrowEnabled(location->mDoorArrows[1]));
    EXPECT_TRUE(LocationIArrowEnabled(location->mI2ArrowI1) && LocationIArrowEnabled(location->mI3ArrowI1));
    for (const auto& object : {location->mDoors[0], location->mDoors[1], location->mBrokenStals,
                               location->mTraceObject, location->mBigRockTrigg, location->mStatues[0],
                               location->mStatues[1], location->mStatues[2], location->mI1Trigg})
        EXPECT_TRUE(object);
    // The trigger of the big stone exists from the start but stays off; crushing the barrel is
    // what turns it on.
    EXPECT_FALSE(location->mBigRockTrigg->IsActive());
    // The machete is in the bar, the stone lies in I3.
    EXPECT_TRUE(InBar(*location, "Machete"));
    EXPECT_EQ(ItemsNamed(*location->I3().mObjectsContainer, "Stone"), 1);
    // The search is ready with its three pieces; I1 is discovered.
    EXPECT_TRUE(location->StalsSearch().IsReady());
    EXPECT_EQ(location->StalsSearch().GetItems().size(), 3u);
    EXPECT_TRUE(Discovered("I1"));
    ASSERT_TRUE(location->mTrapHint && location->mStalsHint && location->mDoorHints[0] &&
                location->mDoorHints[1]);
    // The trap's hint starts with the count 99999 and drops to 0 once the trap is won, so the one
    // value shows the hint on offer and the other shows it spent.
    EXPECT_EQ(location->mTrapHint->GetCount(), 99999);
    DropLocation();
}

// --- The trap ---------------------------------------------------------------------------------

TEST_F(LocationITest, TheTrapIsMadeOnceWinsOnceAndItsExitBringsTheBarBack)
{
    const std::shared_ptr<WatchedLocationI> location = ArriveI();
    // The position in the log before any click, so that pushes made during the arrival are left
    // out of the counts.
    const std::size_t logStart = mApp.mScreenLog.size();

    // Before the trap: doors, stalactites nothing; the trace only its first text.
    for (const auto& object : {location->mDoors[0], location->mDoors[1], location->mBrokenStals})
        Click(object);
    // One step of Run is a hundredth of a second, so this is a full second, enough for a fade to
    // end. A game wrongly queued by one of these clicks would have been pushed by now.
    Run(100);
    EXPECT_EQ(Pushes(logStart), 0u);
    EXPECT_FALSE(location->mDoorGames[0] || location->mDoorGames[1]);
    EXPECT_EQ(location->GetCurrentSubGame(), &location->I1());
    Click(location->mTraceObject);
    EXPECT_EQ(MessageText(*location), L"Fresh traces lead on.");
    EXPECT_FALSE(location->mbTraceFound);

    // "M1": made once, pushed after the fade, the location kept.
    Click(TrapPointer(*location));
    // The flag and the game object exist as soon as the click returns; only the push waits for the
    // fade. This is why the game is checked before Run and the screen stack after it.
    EXPECT_TRUE(location->mbTrapOpened);
    const std::shared_ptr<TrapMiniGame> trap = location->mTrapGame;
    ASSERT_TRUE(trap);
    EXPECT_EQ(BoundHandlerName(trap->mOnWon), "TLocationI::mWinTrap");
    EXPECT_EQ(BoundHandlerName(trap->mOnExit), "TLocationI::mOnMinigameExit");
    Run(100);
    EXPECT_EQ(Pushes(logStart), 1u);
    ASSERT_FALSE(mApp.mScreens.empty());
    EXPECT_EQ(mApp.mScreens.back(), trap);
    DropPushedScreen(trap);
    // With the first screen gone the pointer is clicked again: the same object must be pushed, not
    // a new one, so that the player's progress in the trap is kept.
    Click(TrapPointer(*location));
    EXPECT_EQ(location->mTrapGame, trap);
    Run(100);
    DropPushedScreen(trap);

    // The exit: the inventory off while the bar goes to mode 2 and back to 0.
    RecordingMenu& bar = *Bar(*location);
    // Emptied so that only the mode calls of the exit are compared.
    bar.mModeCalls.clear();
    trap->mOnExit();
    // The inventory must stay off while the bar is turning, or the player could pick items from a
    // bar that is not there yet. It comes back only when the end of the mode change is reported.
    EXPECT_FALSE(location->GetInventory()->IsActive());
    EXPECT_EQ(bar.mModeCalls, (std::vector<std::string>{"SetMode 2", "ChangeMode 0"}));
    bar.EndModeChange();
    EXPECT_TRUE(location->GetInventory()->IsActive());

    // The win, through the callback set on the game.
    for (const auto& object : {location->mStatues[0], location->mBrokenStals, location->mDoors[0]})
        object->SetMessageText(L"before");
    // The marker texts just set make the effects visible: the statues get a new text, while the
    // stalactites and the door lose theirs, because from now on a click on them does something
    // instead of giving a remark.
    trap->mOnWon();
    EXPECT_TRUE(location->mbTrapWon);
    for (const auto& statue : location->mStatues)
        EXPECT_EQ(statue->GetMessageText(), L"The statue looks as if it could move.");
    EXPECT_EQ(location->mBrokenStals->GetMessageText(), L"");
    EXPECT_EQ(location->mDoors[0]->GetMessageText(), L"");
    EXPECT_FALSE(location->mI1MinigamePointers[0]->IsEnabled());
    EXPECT_TRUE(location->mI1MinigamePointers[1]->IsEnabled() &&
                location->mI1MinigamePointers[2]->IsEnabled());
    EXPECT_EQ(location->mStatues[1]->GetButton()->mOverCursor, 0);
    EXPECT_EQ(location->mStatues[2]->GetButton()->mOverCursor, 0);
    EXPECT_EQ(location->mBrokenStals->GetButton()->mOverCursor, TLocationI::kOpenCursor);
    EXPECT_EQ(location->mTrapHint->GetCount(), 0);

    // A second win changes nothing; "M1" does nothing once won.
    location->mStatues[0]->SetMessageText(L"after");
    trap->mOnWon();
    EXPECT_EQ(location->mStatues[0]->GetMessageText(), L"after");
    const std::size_t beforeClick = mApp.mScreenLog.size();
    // Called directly, because the pointer has been switched off by the win. The method has to
    // refuse by itself.
    location->StartTrap();
    Run(100);
    EXPECT_EQ(Pushes(beforeClick), 0u);
    DropLocation();
}

// --- The doors --------------------------------------------------------------------------------

TEST_F(LocationITest, EachDoorOpensItsGameOnceAndItsWinOpensTheWay)
{
    // What differs between the doors: the index, the type of game behind it, the picture of the
    // closed gate in I1, and the name under which the sub-scene is noted as discovered.
    struct Door {
        int index;
        const char* gameType;
        const char* gateClip;
        const char* discovered;
    };
    for (const Door& door :
         {Door{0, "SlidersMinigame", "_root.Gate1", "I2"}, Door{1, "TRotateGame", "_root.Gate2", "I3"}}) {
        SCOPED_TRACE(door.gameType);
        // A new location for each door, so that the win of one cannot help the other. It is
        // dropped at the end of the round.
        const std::shared_ptr<WatchedLocationI> location = ArriveI();
        const std::size_t i = std::size_t(door.index);
        // Before the trap is won a click on a door does nothing, so this has to come first.
        location->mWinTrap();
        const std::size_t logStart = mApp.mScreenLog.size();
        Click(location->mDoors[i]);
        const std::shared_ptr<TakeUseGamesBase> game = location->mDoorGames[i];
        ASSERT_TRUE(game);
        EXPECT_EQ(game->GetTypeName(), door.gameType);
        // 1 - i is the other door: making one game must leave the slot of the other empty.
        EXPECT_FALSE(location->mDoorGames[1 - i]);
        Run(100);
        EXPECT_EQ(Pushes(logStart), 1u);
        DropPushedScreen(game);
        Click(location->mDoors[i]);
        EXPECT_EQ(location->mDoorGames[i], game);
        Run(100);
        DropPushedScreen(game);

        // The callback set on the game.
        std::function<void()> onFinish;
        // The two games report their win in different ways. The sliders are finished through their
        // own Finish, and the rotation game through the callback the location gave it; onFinish
        // stays empty for the sliders, and that choice is read again below.
        if (const auto sliders = std::dynamic_pointer_cast<SlidersMinigame>(game)) {
            EXPECT_EQ(sliders->GetInstance(), "Third");
        } else {
            const auto rotate = std::dynamic_pointer_cast<TRotateGame>(game);
            ASSERT_TRUE(rotate);
            EXPECT_EQ(rotate->GetSceneFile(), "properties/SceneI_Rotate.xml");
            // Only the finish callback is set. Stage and exit callbacks left empty mean that this
            // game tells the location nothing else.
            EXPECT_FALSE(rotate->mOnStage || rotate->mOnExit);
            onFinish = rotate->mOnFinish;
            EXPECT_EQ(BoundHandlerName(onFinish), "TLocationI::mWinSliders");
        }
        location->mDoors[i]->SetMessageText(L"closed");
        if (onFinish)
            onFinish();
        else
            std::dynamic_pointer_cast<SlidersMinigame>(game)->Finish(true);
        EXPECT_TRUE(location->mbDoorOpen[i]);
        EXPECT_FALSE(location->mbDoorOpen[1 - i]);
        EXPECT_EQ(location->mDoors[i]->GetMessageText(), L"");
        EXPECT_EQ(location->mDoorHints[i]->GetCount(), 0);
        // For door 0 pointer 1 goes off and pointer 2 stays on; for door 1 it is the reverse. The
        // arrows work the other way round, since an arrow appears where the pointer to a game is
        // no longer needed.
        EXPECT_FALSE(location->mI1MinigamePointers[1 + i]->IsEnabled());
        EXPECT_TRUE(location->mI1MinigamePointers[2 - i]->IsEnabled());
        EXPECT_TRUE(LocationIArrowEnabled(location->mDoorArrows[i]));
        EXPECT_FALSE(LocationIArrowEnabled(location->mDoorArrows[1 - i]));
        EXPECT_FALSE(LocationIImageShown(*location->I1().mScene, door.gateClip));
        // A second win: nothing.
        location->mDoors[i]->SetMessageText(L"again");
        // The win called once more for an open door. The marker text must stay, which shows that
        // the handler left before touching anything.
        location->mWinSliders(door.index);
        EXPECT_EQ(location->mDoors[i]->GetMessageText(), L"again");

        // The open door leads into its sub-scene.
        Click(location->mDoors[i]);
        // Door 1 leads to I3 only after the trace has been seen. The first click therefore stays
        // in I1, shows the message and stores the way in as the callback for its closing.
        if (door.index == 1) {
            // The first time through the I3 door the trace shows first, without points.
            EXPECT_EQ(location->GetCurrentSubGame(), &location->I1());
            EXPECT_TRUE(location->mbTraceFound && location->mbI3Allowed);
            EXPECT_EQ(MessageText(*location), L"The traces go deeper into the cave.");
            ASSERT_TRUE(location->mOnMessageClosed);
            // Stands for the player closing the message. The entry into I3 happens inside this
            // callback, so without the call the location would still be in I1 at the next check.
            location->mOnMessageClosed();
        }
        EXPECT_EQ(location->GetCurrentSubGame(), door.index == 0 ? &location->I2() : &location->I3());
        EXPECT_TRUE(Discovered(door.discovered));
        DropLocation();
    }
}

TEST_F(LocationITest, TheDoorWinClampsItsArgument)
{
    // The index of a door is limited to 0 and 1 before it is used: -1 opens door 0, 5 opens door
    // 1. Otherwise either value would reach past the two-element array.
    const std::shared_ptr<WatchedLocationI> location = ArriveI();
    location->mWinSliders(-1);
    EXPECT_EQ(location->mbDoorOpen, (std::array<bool, 2>{true, false}));
    location->mWinSliders(5);
    EXPECT_EQ(location->mbDoorOpen, (std::array<bool, 2>{true, true}));
    DropLocation();
}

// --- The trace ----------------------------------------------------------------------------------

TEST_F(LocationITest, TheTraceIsRevealedOnceAfterTheTrapAndLaterEntriesGoStraightIntoI3)
{
    const std::shared_ptr<WatchedLocationI> location = ArriveI();
    location->mWinTrap();
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    ASSERT_TRUE(profile);
    // Taken before the click, since the arrival may already have given points. Only the difference
    // counts.
    const int pointsBefore = profile->miPoints;
    Click(location->mTraceObject);
    EXPECT_TRUE(location->mbTraceFound && location->mbI3Allowed);
    EXPECT_EQ(profile->miPoints, pointsBefore + location->GetTracePoints());
    EXPECT_EQ(MessageText(*location), L"The traces go deeper into the cave.");
    // The handler is taken off the object, so the trace cannot be clicked twice. That is why the
    // second reveal below goes through the method itself.
    EXPECT_FALSE(location->mTraceObject->mOnClick);
    // The trace's note, with its text.
    std::string code, name;
    std::int32_t type = 0;
    // The note's code, name and type come back through the three references; the return value says
    // whether there is a note at all.
    ASSERT_TRUE(mHost.mNotebook.GetLastNote(code, name, type));
    EXPECT_EQ(code, "I1");
    EXPECT_EQ(name, "I_SignHint0");
    EXPECT_EQ(type, NotebookInfo::kNoteTrace);
    std::vector<std::string> names;
    EXPECT_EQ(mHost.mNotebook.CollectNotesByType(NotebookInfo::kNoteTrace, names),
              (std::vector<std::wstring>{L"Small footprints lead into the cave."}));
    // Once: a second reveal gives no more points.
    location->RevealI1Trace(location->mTraceObject.get(), false);
    EXPECT_EQ(profile->miPoints, pointsBefore + location->GetTracePoints());
    // With the trace found, the I3 door goes straight in.
    location->mWinSliders(1);
    // Removes the callback the reveal may have left, so that the way into I3 seen below can only
    // come from the click itself.
    location->mOnMessageClosed = nullptr;
    Click(location->mDoors[1]);
    EXPECT_EQ(location->GetCurrentSubGame(), &location->I3());
    // A state with the trace found but the way not freed (no play gives it)
    // would wait for a message that never shows: the door goes straight in.
    location->GoToSubGame(&location->I1());
    location->mbI3Allowed = false;
    Click(location->mDoors[1]);
    EXPECT_EQ(location->GetCurrentSubGame(), &location->I3());
    EXPECT_FALSE(location->mOnMessageClosed);
    DropLocation();
}

// --- The stalactites ------------------------------------------------------------------------------

TEST_F(LocationITest, TheStalactiteSearchIsEnteredAfterTheTrapAndItsWinDropsThePileInI1)
{
    const std::shared_ptr<WatchedLocationI> location = ArriveI();
    HOSubgame& search = location->StalsSearch();
    location->mWinTrap();
    Click(location->mBrokenStals);
    EXPECT_EQ(location->mBrokenStals->GetMessageText(), L"");
    // Still I1: the click only starts the fade, and the search is entered by a queued step. After
    // the second of Run below it has become the current sub-scene.
    EXPECT_EQ(location->GetCurrentSubGame(), &location->I1());
    Run(100);
    EXPECT_EQ(location->GetCurrentSubGame(), &search.GetSubGame());
    EXPECT_TRUE(search.IsRunning());
    // Draws the search once while it is running. The picture is not examined; the drawing only has
    // to get through with this sub-scene current.
    DrawWindowPng((mEnvironment.Path() / "stals.png").string());

    // The win, as the search's completion runs it.
    RecordingMenu& bar = *Bar(*location);
    // Cleared because entering the search already changed the mode of the bar. What remains is the
    // single change back to 0 that the win makes.
    bar.mModeCalls.clear();
    ASSERT_TRUE(search.GetOnFinished());
    EXPECT_EQ(BoundHandlerName(search.GetOnFinished()), "TLocationI::mStalsWin");
    // The first pair of brackets fetches the stored callback, the second calls it.
    search.GetOnFinished()();
    EXPECT_EQ(location->GetCurrentSubGame(), &location->I1());
    EXPECT_FALSE(search.IsRunning());
    EXPECT_TRUE(location->mbStalsFound);
    EXPECT_EQ(location->mStalsHint->GetCount(), 0);
    EXPECT_EQ(location->mBrokenStals->GetButton()->mOverCursor, 0);
    EXPECT_EQ(bar.mModeCalls, (std::vector<std::string>{"ChangeMode 0"}));
    bar.EndModeChange();
    EXPECT_TRUE(location->GetInventory()->IsActive());
    // The pile does not appear with the win but through a command two seconds later. Until then
    // only mbStalsFound tells that the search is over.
    EXPECT_EQ(QueuedDelays(*location, "TLocationI::mSpawnAllStals"), (std::vector<float>{2.0f}));
    // A second win queues nothing more; a click no longer enters.
    search.GetOnFinished()();
    // Still one entry: the second win must not queue a second pile.
    EXPECT_EQ(QueuedDelays(*location, "TLocationI::mSpawnAllStals").size(), 1u);

    // Two seconds later the pile lies where the broken stalactites are, even
    // when the player is elsewhere; I2's scene is current again after it.
    location->GoToSubGame(&location->I2());
    // 210 steps are 2.1 seconds, just past the delay of 2.0. The pile is made in I1's scene
    // although I2 is current, so the handler has to switch scenes and switch back, which the next
    // check confirms.
    Run(210);
    EXPECT_EQ(location->GetCurrentScene(), location->I2().mScene.get());
    // Three more seconds for the pile to reach the bar, since it does not lie there the moment it
    // is made.
    Run(300);
    EXPECT_TRUE(InBar(*location, "StalsAll"));
    DropLocation();
}

// --- The barrel ----------------------------------------------------------------------------------

TEST_F(LocationITest, TheStoneCrushesTheBarrelAndTheMacheteIsWarnedOffOnlyWhileItIsWhole)
{
    const std::shared_ptr<WatchedLocationI> location = ArriveI();
    const std::shared_ptr<ActiveObject> barrel = ObjectNamed(location->I1(), "Barrel");
    ASSERT_TRUE(barrel && barrel->mOnUse);
    std::shared_ptr<Item> machete;
    for (const auto& item : location->GetInventory()->GetGroup(0).mItems)
        if (item->GetName() == "Machete")
            machete = item;
    ASSERT_TRUE(machete);
    // A use handler takes the item by reference and clears the pointer when it consumes it. The
    // copy is what the handler may clear, while machete keeps the item for the later checks.
    std::shared_ptr<Item> held = machete;
    EXPECT_EQ(barrel->mOnUse(*barrel, held), eUseWarning);
    EXPECT_EQ(MessageText(*location), L"The blade can't break the barrel.");
    EXPECT_EQ(held, machete);

    struct Use {
        const char* what;
        std::shared_ptr<Item> item;
        eUseResult result;
    };
    // The content is fetched before the use and held, so the same fader can be asked afterwards
    // whether it was started.
    const auto fader = std::dynamic_pointer_cast<TFaderInf>(
        location->I1().mScene->FindObject("_root.BarrelImg")->GetContent());
    ASSERT_TRUE(fader);
    barrel->SetMessageText(L"barrel");
    std::shared_ptr<Item> stone = location->CreateItemFromDef(TLocationI::kStones[0].Names());
    ASSERT_TRUE(stone);
    location->mPlayed.clear();
    // Used and consumed: the handler clears the pointer, so the stone is gone from the caller's
    // hand. The machete above gave a warning and stayed.
    EXPECT_EQ(barrel->mOnUse(*barrel, stone), eUseUsed);
    EXPECT_FALSE(stone);
    EXPECT_TRUE(location->mbBarrelCrushed);
    EXPECT_TRUE(fader->IsRunning());
    EXPECT_TRUE(LocationIImageShown(*location->I1().mScene, "_root.BigRock"));
    EXPECT_TRUE(location->mBigRockTrigg->IsActive());
    EXPECT_EQ(barrel->GetMessageText(), L"");
    // Only the first sound is pinned down; others may follow it in the list.
    EXPECT_EQ(location->mPlayed.front().name, TLocationI::kBarrelSound);
    EXPECT_EQ(ItemsNamed(*location->I1().mObjectsContainer, "Board"), 3);
    // Crushed, the machete is not taken and warns no more.
    location->ShowMessage(L"other", 0.0f);
    held = machete;
    // The answer to the machete depends on the barrel: a warning while it is whole, "not taken"
    // afterwards. The marker text shows that the second answer also stays silent.
    EXPECT_EQ(barrel->mOnUse(*barrel, held), eUseNotTaken);
    EXPECT_EQ(MessageText(*location), L"other");
    DropLocation();
}

// --- Ambience ------------------------------------------------------------------------------------

TEST_F(LocationITest, TheSoundLoopsPlayOnlyInI2AndI3AndTheFirstRunThereIsSilent)
{
    // A row per loop: the registered name to find it in the queue, the handler to call, the static
    // flag it uses, and the sounds in the order in which the draw picks them. That order matters
    // because the expected sound is found by index.
    struct Loop {
        const char* name;
        void (TLocationI::*handler)();
        bool* first;
        std::vector<std::string> sounds;
    };
    const Loop loops[] = {
        {"TLocationI::mMakeTreesSound",
         &TLocationI::mMakeTreesSound,
         &TLocationI::sTreesSoundFirst,
         {"SND_COMMON_TREES_01", "SND_COMMON_TREES_02", "SND_COMMON_TREES_03"}},
        {"TLocationI::mMakeAnimalSound",
         &TLocationI::mMakeAnimalSound,
         &TLocationI::sAnimalSoundFirst,
         {"SND_COMMON_ANIMAL_01", "SND_COMMON_ANIMAL_02", "SND_COMMON_ANIMAL_03", "SND_COMMON_BIRD_01",
          "SND_COMMON_BIRD_02", "SND_COMMON_BIRD_03"}},
    };
    const std::shared_ptr<WatchedLocationI> location = ArriveI();
    for (const Loop& loop : loops) {
        SCOPED_TRACE(loop.name);
        *loop.first = true;
        // I1: nothing, but queued again; the first-run flag stays.
        location->GoToSubGame(&location->I1());
        // The set-up has queued the loops already. Emptying the queue makes sure that the one
        // entry found below was put there by this call.
        location->GetCommandManager().Clear();
        location->mPlayed.clear();
        (location.get()->*loop.handler)();
        EXPECT_TRUE(location->mPlayed.empty());
        // In I1 the flag is left alone. The silent first run is saved for the first time the
        // player is in I2 or I3, not used up while nothing could be heard anyway.
        EXPECT_TRUE(*loop.first);
        ASSERT_EQ(QueuedDelays(*location, loop.name).size(), 1u);
        // I2, first run of the process: silent.
        location->GoToSubGame(&location->I2());
        location->mPlayed.clear();
        (location.get()->*loop.handler)();
        EXPECT_TRUE(location->mPlayed.empty());
        // The silent run uses up the flag, so the same handler plays from the next call on.
        EXPECT_FALSE(*loop.first);
        // I3 then: the volume drawn first, the sound next, the delay last.
        location->GoToSubGame(&location->I3());
        location->mPlayed.clear();
        location->GetCommandManager().Clear();
        // Two generators are involved, and both are seeded so the draws can be predicted. The
        // three lines that follow repeat the handler's draws in its own order; a change of that
        // order there would change sound and delay here.
        RuntimeSrand(7);
        SeedRandom(11);
        // The remainder is 0, 1 or 2, so the volume is 0.4, 0.5 or 0.6.
        const double volume = double(RuntimeRand() % 3 + 4) / 10.0;
        const std::string sound = loop.sounds[RandomNext() % loop.sounds.size()];
        // From 3 to 12 seconds: the remainder is 0 to 9, and 3 is added.
        const float delay = float(RandomNext() % 10 + 3);
        // Seeded again with the same values, because the prediction has used up the draws. The
        // handler now gets the same numbers.
        RuntimeSrand(7);
        SeedRandom(11);
        (location.get()->*loop.handler)();
        // The volumes are compared exactly. That works because the expected value comes from the
        // same division as the played one.
        EXPECT_EQ(location->mPlayed, (std::vector<WatchedLocationI::Played>{{sound, volume}}));
        EXPECT_EQ(QueuedDelays(*location, loop.name), (std::vector<float>{delay}));
    }
    DropLocation();
}

TEST_F(LocationITest, TheFishJumpsOncePerRunInI2AndI3AndOtherwiseOnlyChecksAgain)
{
    const std::shared_ptr<WatchedLocationI> location = ArriveI();
    // Looks only for the fish's own timer. A jump queues other commands as well, and they must not
    // be mixed in with the delay of the next check.
    const auto fishCalls = [&location] {
        std::vector<float> delays;
        for (const std::shared_ptr<TCommand>& command : location->GetCommandManager().GetCommands())
            if (command && BoundHandlerName(command->GetFunction()) == "TLocationI::mFishAnim")
                delays.push_back(command->GetDelay());
        return delays;
    };
    // The argument t is what the call is bound with: 0 allows a jump, while a positive value only
    // asks for another call after the usual wait.
    struct Case {
        const char* what;
        TakeUseGamesBase::sSubGame* sub;
        float t;
        // The next check's delay; a negative value: the jump's, 3..9 s.
        float next;
        bool jumps;
    };
    // In I1 and for the positive argument the next check comes after exactly 5 seconds. For the
    // two jumps next is -1, which makes the check below accept a range instead of one value.
    const Case cases[] = {
        {"I1 checks again in 5 s", &location->I1(), 0.0f, 5.0f, false},
        {"the set-up's first call only schedules", &location->I2(), 5.0f, 5.0f, false},
        {"I2 jumps", &location->I2(), 0.0f, -1.0f, true},
        {"I3 jumps", &location->I3(), 0.0f, -1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        location->GoToSubGame(c.sub);
        // Leaves only what this call queues, so the size of the whole queue can tell a jump from a
        // plain check.
        location->GetCommandManager().Clear();
        location->mFishAnim(c.t);
        const std::vector<float> delays = fishCalls();
        ASSERT_EQ(delays.size(), 1u);
        if (c.next > 0.0f)
            EXPECT_EQ(delays[0], c.next);
        else
            EXPECT_TRUE(delays[0] >= 3.0f && delays[0] <= 9.0f) << delays[0];
        // A jump queues the fish's own commands besides the next check.
        EXPECT_EQ(location->GetCommandManager().GetCommands().size() > 1, c.jumps);
    }

    // A scene whose next-jump time is negative: one jump, then half a second.
    location->GoToSubGame(&location->I2());
    // The scene itself supplies the time until the next jump, and a scene file could hold a value
    // that is too small. Set to -20, the delay must be raised to the shortest one allowed, or the
    // timer would fire again at once, over and over.
    location->I2().mScene->SetVariable("FishJumpNextTime", sVar{L"-20"});
    location->GetCommandManager().Clear();
    location->mFishAnim(0.0f);
    EXPECT_EQ(fishCalls(), (std::vector<float>{TLocationI::kFishShortestDelay}));
    DropLocation();
}

TEST_F(LocationITest, EachParticleTimerQueuesItselfAndAttachesItsEffectsOnlyInI1)
{
    // A path in I1's scene and the wait before the effect is attached there. Zero means that it
    // happens inside the timer's own call, without a command.
    struct Effect {
        const char* path;
        float delay;
    };
    struct Timer {
        const char* name;
        void (TLocationI::*handler)();
        float period;
        std::vector<Effect> effects;
    };
    const Timer timers[] = {
        {"TLocationI::mI1ParticleEff1",
         &TLocationI::mI1ParticleEff1,
         5.0f,
         {{"_root.Particle1", 0.0f},
          {"_root.Particle2", 1.5f},
          {"_root.Particle3", 2.7f},
          {"_root.Particle4", 3.7f}}},
        {"TLocationI::mI1ParticleEff2",
         &TLocationI::mI1ParticleEff2,
         8.0f,
         {{"_root.Particle5", 0.0f}, {"_root.Particle6", 1.3f}, {"_root.Particle7", 2.0f}}},
        {"TLocationI::mI1ParticleEff3", &TLocationI::mI1ParticleEff3, 25.0f, {{"_root.Particle8", 0.0f}}},
        {"TLocationI::mI1ParticleEff4", &TLocationI::mI1ParticleEff4, 29.0f, {{"_root.Particle9", 0.0f}}},
        {"TLocationI::mI1ParticleEff5", &TLocationI::mI1ParticleEff5, 17.0f, {{"_root.Particle10", 0.0f}}},
        {"TLocationI::mI1ParticleEff6",
         &TLocationI::mI1ParticleEff6,
         18.0f,
         {{"_root.Particle11", 0.0f}, {"_root.Particle12", 0.0f}}},
        {"TLocationI::mI1ParticleEff7",
         &TLocationI::mI1ParticleEff7,
         19.0f,
         {{"_root.Particle13", 0.0f}, {"_root.Particle14", 0.0f}}},
    };
    const std::shared_ptr<WatchedLocationI> location = ArriveI();
    // Always I1's scene, also in the rounds where I2 is current: the clips belong to I1, and the
    // point is that they stay empty while the player is elsewhere.
    Scene& i1 = *location->I1().mScene;
    for (const Timer& timer : timers) {
        SCOPED_TRACE(timer.name);
        for (const bool inI1 : {false, true}) {
            // The round outside I1 comes first, then the one in I1. The clips are emptied in both,
            // so content found afterwards was attached by this call.
            location->GoToSubGame(inI1 ? &location->I1() : &location->I2());
            location->GetCommandManager().Clear();
            for (const Effect& effect : timer.effects)
                i1.FindObject(effect.path)->SetContent(std::shared_ptr<TClipContent>());
            (location.get()->*timer.handler)();
            // The timer queues itself again in both rounds. If it stopped outside I1, the cave
            // would have no effects after the player came back.
            EXPECT_EQ(QueuedDelays(*location, timer.name), (std::vector<float>{timer.period}));
            std::vector<float> delayed;
            for (const std::shared_ptr<TCommand>& command : location->GetCommandManager().GetCommands())
                if (BoundHandlerName(command->GetFunction()) != timer.name)
                    delayed.push_back(command->GetDelay());
            // The waits expected in the queue, in table order. For the first timer these are 1.5,
            // 2.7 and 3.7, because the effect with wait 0 needs no command.
            std::vector<float> expectedDelayed;
            for (const Effect& effect : timer.effects) {
                if (effect.delay > 0.0f)
                    expectedDelayed.push_back(effect.delay);
                // Those at once are attached now, the others later.
                EXPECT_EQ(i1.FindObject(effect.path)->GetContent() != nullptr, inI1 && effect.delay == 0.0f)
                    << effect.path;
            }
            // Outside I1 nothing but the timer itself may be waiting.
            EXPECT_EQ(delayed, inI1 ? expectedDelayed : std::vector<float>{});
            if (inI1 && !expectedDelayed.empty()) {
                // Runs just past the longest wait: for the second timer 2.0 seconds give 200 steps
                // plus 10. After that every effect of the timer must be attached.
                Run(int(expectedDelayed.back() * 100.0f) + 10);
                for (const Effect& effect : timer.effects)
                    EXPECT_TRUE(i1.FindObject(effect.path)->GetContent()) << effect.path;
            }
        }
    }
    DropLocation();
}

TEST_F(LocationITest, HalfAnHourInI1ThenInI2KeepsTheCommandsAndEffectsBounded)
{
    const std::shared_ptr<WatchedLocationI> location = ArriveI();
    // The two numbers that would grow if timers queued themselves twice or finished effects were
    // not removed. Without a particle manager the number of systems is 0.
    const auto live = [&location] {
        return std::make_pair(location->GetCommandManager().GetCommands().size(),
                              location->GetParticleManager()
                                  ? std::size_t(location->GetParticleManager()->GetCount())
                                  : std::size_t(0));
    };
    // I1 has the particle timers, I2 has the sound loops and the fish, so each of the two half
    // hours puts load on different timers.
    for (TakeUseGamesBase::sSubGame* sub : {&location->I1(), &location->I2()}) {
        location->GoToSubGame(sub);
        std::size_t mostCommands = 0;
        std::size_t mostSystems = 0;
        // 30 minutes in 100 ms steps; the first five minutes set the ceiling.
        for (int step = 0; step < 18000; ++step) {
            // Ten frames of a hundredth of a second make one step of 0.1 seconds: 18000 steps are
            // 1800 seconds, and the 3000 of the first phase are 300. The longest particle period,
            // 29 seconds, fits into that first phase ten times, so the ceiling has seen the timers
            // overlap.
            location->UpdateFrames(10.0f);
            location->UpdateTick();
            const auto [commands, systems] = live();
            if (step < 3000) {
                mostCommands = std::max(mostCommands, commands);
                mostSystems = std::max(mostSystems, systems);
            } else {
                // Fatal on purpose: once the ceiling is broken, thousands of further steps would
                // only repeat the same failure. The step in the message tells when it happened.
                ASSERT_LE(commands, mostCommands) << "step " << step;
                ASSERT_LE(systems, mostSystems) << "step " << step;
            }
        }
    }
    DropLocation();
}

// --- Items -----------------------------------------------------------------------------------------

TEST_F(LocationITest, AHeldStoneLosesItsHintTextAndTheSearchesSeeTheHeldItemFirst)
{
    const std::shared_ptr<WatchedLocationI> location = ArriveI();
    std::shared_ptr<Item> stone = location->CreateItemFromDef(TLocationI::kStones[0].Names());
    ASSERT_TRUE(stone);
    stone->SetMessageText(L"a stone");
    // The stone goes through the bar and is then taken from it, the way a player gets to hold it.
    // The text is dropped by the taking, which is why it is set before.
    location->GiveItemToInventory(stone);
    ASSERT_TRUE(location->TakeItem(stone.get()));
    EXPECT_EQ(location->GetHeldItem(), stone);
    EXPECT_EQ(stone->GetMessageText(), L"");
    DropLocation();
}

// --- Saved state ----------------------------------------------------------------------------------

TEST_F(LocationITest, TheRecorderListsTheFourteenGroupsInOrder)
{
    // Made without an application, which is enough, since only the list of fields is asked for and
    // no scene is set up.
    TLocationI location;
    std::vector<LocationFieldRecord> expected;
    for (const char* pointer :
         {"mI1MinigamePointers[0]", "mI1MinigamePointers[1]", "mI1MinigamePointers[2]", "mDoorArrows[0]",
          "mDoorArrows[1]", "mI2ArrowI1", "mI3ArrowI1", "mArrowJ", "mI1Trigg"})
        expected.push_back({pointer, "pointer"});
    for (const char* flag : {"mbStalsFound", "mbDoorOpen[0]", "mbDoorOpen[1]", "mbTrapWon", "mbReserved1",
                             "mbTrapOpened", "mbTraceFound", "mbI3Allowed"})
        expected.push_back({flag, "flag"});
    // The two counters stand between the flags, in the middle of the list. The comparison goes
    // element by element, so a field that is moved, added, left out or recorded as another kind
    // fails here.
    expected.push_back({"miBoardsPlaced", "counter"});
    expected.push_back({"mbReserved2", "flag"});
    expected.push_back({"mbI3HODone", "flag"});
    expected.push_back({"meRaftState", "counter"});
    for (const char* flag : {"mbRaftStick", "mbOnGateIsland", "mbBarrelCrushed"})
        expected.push_back({flag, "flag"});
    for (const char* pointer :
         {"mDoors[0]",   "mDoors[1]",   "mPlankTrigg",   "mBigRockTrigg", "mBrokenStals",
          "mI3Island",   "mIsland2",    "mMovedRaft",    "mI3Stairs",     "mStatues[0]",
          "mStatues[1]", "mStatues[2]", "mI3Gate",       "mI3Relief",     "mTraceObject",
          "mTrapHint",   "mStalsHint",  "mDoorHints[0]", "mDoorHints[1]", "mGateMinigamePointer"})
        expected.push_back({pointer, "pointer"});
    // Both searches come last and are recorded as sub-games with a state of their own.
    expected.push_back({"mStalsHO", "subgame"});
    expected.push_back({"mIslandsHO", "subgame"});
    EXPECT_EQ(location.RecordFields(), expected);
}

TEST_F(LocationITest, AStateWithTheDoorsOpenAndTheSearchHalfDoneComesBackAndIsWrittenAgain)
{
    std::shared_ptr<TLocationI> first = ArrivePlain();
    // The handlers are called for the parts that also change objects and pointers; the plain
    // counters and flags after them are set directly. The state written later then holds a mixture
    // no single play would have to reach.
    first->mWinTrap();
    first->mWinSliders(0);
    first->mWinSliders(1);
    first->miBoardsPlaced = 2;
    first->meRaftState = TLocationI::kRaftStals;
    first->mbBarrelCrushed = true;
    // Into the search and one piece found.
    Click(first->mBrokenStals);
    Run(100);
    HOSubgame& search = first->StalsSearch();
    ASSERT_TRUE(search.IsRunning());
    ASSERT_TRUE(search.GetList());
    // The bar turns to the list.
    Bar(*first)->EndModeChange();
    // Remembered before the piece is taken; the waiting loop and the comparison after the load
    // both refer to this number.
    const int piecesLeft = search.GetList()->GetRemaining();
    std::shared_ptr<Item> piece;
    for (const auto& object : search.GetSubGame().mObjectsContainer->GetObjects())
        if (object->GetName() == "Element1")
            piece = std::dynamic_pointer_cast<Item>(object);
    ASSERT_TRUE(piece);
    // Taking a piece does not lower the count at once. It first flies to the list, so the loop
    // below goes on for at most 800 steps, eight seconds, until the number changes.
    ASSERT_TRUE(first->TakeItem(piece.get()));
    // The piece flies into the list first.
    for (int step = 0; step < 800 && search.GetList()->GetRemaining() == piecesLeft; ++step)
        Run(1);
    ASSERT_EQ(search.GetList()->GetRemaining(), piecesLeft - 1);
    // The piece lives in the location, which goes before it would.
    piece.reset();
    first->SaveLocation();
    const StateBytes saved = ReadFileBytes(ProfileStatePath());
    ASSERT_FALSE(saved.empty());
    // The local reference goes before DropLocation, so nothing holds the first location any
    // longer. The second one then reads the file without an older location of the same kind still
    // running.
    first.reset();
    DropLocation();

    const std::shared_ptr<TLocationI> location = ArrivePlain();
    EXPECT_TRUE(location->mbTrapWon && location->mbDoorOpen[0] && location->mbDoorOpen[1]);
    EXPECT_EQ(location->miBoardsPlaced, 2);
    EXPECT_EQ(location->meRaftState, TLocationI::kRaftStals);
    EXPECT_TRUE(location->mbBarrelCrushed);
    EXPECT_FALSE(location->mbStalsFound);
    // The pointers read back are compared with a lookup by name. This shows that they refer to the
    // objects standing in the new scene and not to second copies of them.
    EXPECT_EQ(location->mDoors[0], ObjectNamed(location->I1(), "I2Door"));
    EXPECT_EQ(location->mBrokenStals, ObjectNamed(location->I1(), "BrokenStals"));
    ASSERT_TRUE(location->mI1MinigamePointers[1]);
    EXPECT_FALSE(location->mI1MinigamePointers[1]->IsEnabled());
    // The kept hints are the loaded table's own.
    const auto& hints = location->GetHints();
    ASSERT_TRUE(location->mTrapHint);
    EXPECT_EQ(location->mTrapHint->GetId(), 10);
    EXPECT_NE(std::find(hints.begin(), hints.end(), location->mTrapHint), hints.end());
    // A hint used up before the save stays used up; otherwise the player would be offered the way
    // to a door that is open.
    EXPECT_EQ(location->mDoorHints[0]->GetCount(), 0);
    // The search resumes where it was.
    ASSERT_TRUE(location->StalsSearch().GetList());
    EXPECT_EQ(location->StalsSearch().GetList()->GetRemaining(), piecesLeft - 1);
    EXPECT_EQ(BoundHandlerName(location->StalsSearch().GetOnFinished()), "TLocationI::mStalsWin");
    // A click handler reloads onto the live location.
    EXPECT_EQ(BoundHandlerName(location->mDoors[0]->mOnClick), "TLocationI::mGate1Click");
    // The win of an already open door after the load: the flag that came from the file must hold
    // it back just as the one set in play does.
    location->mWinSliders(0);
    EXPECT_EQ(location->mbDoorOpen[0], true);
    // Read again and written at once, the same bytes.
    ASSERT_EQ(location->LoadStateFromBytes(saved, "again"), TakeUseGamesBase::LoadResult::Loaded);
    // The strictest check of the saved form: reading and writing with nothing in between must give
    // identical bytes. A field that is written but not read, or changed during the load, would
    // show up as a difference.
    EXPECT_EQ(StateOf(*location), saved);
    DropLocation();
}

TEST_F(LocationITest, TheTrapPointerKeepsItsClickThroughASavedState)
{
    // Names the handler before the save, so that the same name after the load shows a handler
    // carried through the file and not one that was missing from the start.
    std::shared_ptr<TLocationI> first = ArrivePlain();
    EXPECT_EQ(BoundHandlerName(TrapPointer(*first)->mOnClick), "TLocationI::mStartTrap");
    first->SaveLocation();
    first.reset();
    DropLocation();

    const std::shared_ptr<TLocationI> location = ArrivePlain();
    ASSERT_TRUE(TrapPointer(*location));
    EXPECT_TRUE(location->mI1MinigamePointers[0]->IsEnabled());
    EXPECT_EQ(BoundHandlerName(TrapPointer(*location)->mOnClick), "TLocationI::mStartTrap");
    const std::size_t logStart = mApp.mScreenLog.size();
    Click(TrapPointer(*location));
    Run(100);
    EXPECT_EQ(Pushes(logStart), 1u);
    EXPECT_TRUE(location->mTrapGame);
    DropPushedScreen(location->mTrapGame);
    DropLocation();
}

// A game waits behind the fade, or plays, as a screen over I, and no saved
// state holds a screen: I read from a save taken meanwhile stays on top in I1,
// with the trap one click away.
TEST_F(LocationITest, ATrapWaitingOrOpenAtASaveIsOneClickAwayAfterTheLoad)
{
    // Looks at the top of the stack only and by type, since in each round a new trap object is
    // made.
    const auto trapOnTop = [this] {
        return !mApp.mScreens.empty() && std::dynamic_pointer_cast<TrapMiniGame>(mApp.mScreens.back()) != nullptr;
    };
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "the trap open" : "the trap waiting for the fade");
        // Removes the state left by the round before; otherwise the arrival would read it instead
        // of starting fresh.
        std::filesystem::remove(ProfileStatePath());
        // The number of callbacks that could not be saved under a registered name. It is compared
        // after the save, so a waiting step that the file cannot name would be noticed.
        const int unregistered = GetUnregisteredSaveCount();
        {
            // The inner block ends the life of the first location before the second one is built.
            const std::shared_ptr<TLocationI> first = ArrivePlain();
            Click(TrapPointer(*first));
            if (open)
                Run(100);
            // Checks the starting point of each round: without Run the trap is still waiting for
            // the fade, after a second it is on top.
            ASSERT_EQ(trapOnTop(), open);
            first->SaveLocation();
            DropLocation();
        }
        EXPECT_EQ(GetUnregisteredSaveCount(), unregistered) << GetLastUnregisteredFunctor();
        const std::shared_ptr<TLocationI> location = ArrivePlain();
        // One and a half seconds, longer than the fade that brings the trap up. If the load had
        // kept the waiting push, the trap would be on top by now.
        Run(150);
        ASSERT_FALSE(mApp.mScreens.empty());
        EXPECT_EQ(mApp.mScreens.back(), location) << "I on top, where the player was";
        EXPECT_EQ(location->GetCurrentSubGame(), &location->I1());
        EXPECT_FALSE(location->mbTrapWon);
        Click(TrapPointer(*location));
        Run(100);
        EXPECT_TRUE(trapOnTop()) << "the pointer's click opens the trap";
        DropPushedScreen(location->mTrapGame);
        DropLocation();
    }
}

TEST_F(LocationITest, ATruncatedOrFlippedStateIsRefusedAndIStartsFresh)
{
    std::shared_ptr<TLocationI> first = ArrivePlain();
    // Two states of one location that differ only in mbTrapWon. Their first difference is thus the
    // position of that flag in the file, found without writing down an offset here.
    const StateBytes plain = StateOf(*first);
    first->mbTrapWon = true;
    const StateBytes won = StateOf(*first);
    first.reset();
    DropLocation();
    ASSERT_EQ(plain.size(), won.size());
    const std::size_t differs = FirstDifference(plain, won);
    ASSERT_LT(differs, plain.size());
    StateBytes flipped = won;
    // A flag is written as 0 or 1. With 2 in its place the file keeps its length but holds a value
    // that is no flag, so the reader has to refuse the content and not just a wrong size.
    flipped[differs] = 2;
    const DamagedState cases[] = {
        {"flag byte 2", flipped},
        {"cut inside the class's fields",
         StateBytes(won.begin(), won.begin() + std::ptrdiff_t(differs + 10))},
        {"cut before the last byte", StateBytes(won.begin(), won.end() - 1)},
    };
    // Each damaged state is put in place of the saved one before the body runs, so the arrival
    // inside meets it as a player's file.
    ForEachDamagedState(cases, [&](const StateBytes& bytes) {
        const std::shared_ptr<TLocationI> location = ArrivePlain();
        // The damaged bytes were made from the state with the trap won. A false flag shows that
        // nothing of it was taken over, not even the part read before the damage.
        EXPECT_FALSE(location->mbTrapWon);
        EXPECT_TRUE(location->mI1MinigamePointers[0] && location->mI1MinigamePointers[0]->IsEnabled());
        // The refused file is kept unchanged beside the state with ".bad" added to its name, so it
        // is not lost when the next save writes the state anew.
        EXPECT_EQ(ReadFileBytes(ProfileStatePath() + ".bad"), bytes);
        // The next save is good again.
        location->SaveLocation();
        EXPECT_EQ(ReadFileBytes(ProfileStatePath()), StateOf(*location));
        DropLocation();
    });
}

// --- I1 played through ----------------------------------------------------------------------------

TEST_F(LocationITest, I1IsPlayedThroughIntoI2AndI3)
{
    // Plays I1 from the arrival to both ways out in one go, so that every step starts from what
    // the one before really left behind. The other tests set up each part by itself.
    const fs::path pictures = LUME_LOCATION_I_OUTPUT_DIR;
    fs::create_directories(pictures);
    // As in the game, a game's removal gives the location the window back.
    mApp.mActivateAfterRemoval = true;
    const std::shared_ptr<TLocationI> location = ArrivePlain();
    DrawWindowPng((pictures / "i1-start.png").string());
    // Runs until the screen has left the stack (its own leave and fade).
    const auto playedOut = [this](const std::shared_ptr<Widget>& screen) {
        // Looks for the screen after every step and returns as soon as it has gone; 400 steps,
        // four seconds, are the limit. False means that the game did not leave by itself.
        for (int step = 0; step < 400; ++step) {
            if (std::find(mApp.mScreens.begin(), mApp.mScreens.end(), screen) == mApp.mScreens.end())
                return true;
            Run(1);
        }
        return false;
    };

    // The trap through "M1", won and left.
    Click(TrapPointer(*location));
    Run(100);
    const std::shared_ptr<TrapMiniGame> trap = location->mTrapGame;
    ASSERT_TRUE(trap);
    ASSERT_EQ(mApp.mScreens.back(), trap);
    // Win and leaving are two steps: the win tells the location, and Leave starts the fade that
    // takes the screen off. Only after that is the exit's mode change of the bar waiting to be
    // ended.
    trap->mOnWon();
    trap->Leave();
    ASSERT_TRUE(playedOut(trap));
    Bar(*location)->EndModeChange();
    EXPECT_TRUE(location->mbTrapWon);

    // Both doors through their games.
    for (const std::size_t door : {std::size_t(0), std::size_t(1)}) {
        SCOPED_TRACE(door);
        Click(location->mDoors[door]);
        Run(100);
        const std::shared_ptr<TakeUseGamesBase> game = location->mDoorGames[door];
        ASSERT_TRUE(game);
        // The game is looked up anywhere in the stack, which is enough here because the wait below
        // follows this one screen until it is gone.
        ASSERT_NE(std::find(mApp.mScreens.begin(), mApp.mScreens.end(), game), mApp.mScreens.end());
        if (const auto sliders = std::dynamic_pointer_cast<SlidersMinigame>(game))
            sliders->Finish(true);
        else
            std::dynamic_pointer_cast<TRotateGame>(game)->Finish();
        ASSERT_TRUE(playedOut(game));
        EXPECT_TRUE(location->mbDoorOpen[door]);
    }

    // The stalactite search: every piece taken into its list.
    Click(location->mBrokenStals);
    Run(100);
    HOSubgame& search = location->StalsSearch();
    ASSERT_EQ(location->GetCurrentSubGame(), &search.GetSubGame());
    // The recording bar does not finish a mode change by itself. Without this call the list would
    // not take over the panel and the pieces could not be collected into it.
    Bar(*location)->EndModeChange();
    DrawWindowPng((pictures / "i1-stals-search.png").string());
    for (const char* name : {"Element1", "Element2", "Element3"}) {
        SCOPED_TRACE(name);
        std::shared_ptr<Item> piece;
        for (const auto& object : search.GetSubGame().mObjectsContainer->GetObjects())
            if (object->GetName() == name)
                piece = std::dynamic_pointer_cast<Item>(object);
        ASSERT_TRUE(piece);
        // The count before each piece. The loop ends when this piece has arrived, so the next one
        // is not taken while another is still flying.
        const int left = search.GetList()->GetRemaining();
        ASSERT_TRUE(location->TakeItem(piece.get()));
        for (int step = 0; step < 800 && search.GetList()->GetRemaining() == left; ++step)
            Run(1);
    }
    // The last piece does not end the search in the same step; its closing runs first. Up to six
    // seconds are allowed for it.
    for (int step = 0; step < 600 && !location->mbStalsFound; ++step)
        Run(1);
    ASSERT_TRUE(location->mbStalsFound);
    Bar(*location)->EndModeChange();
    EXPECT_EQ(location->GetCurrentSubGame(), &location->I1());
    // Four seconds cover the two of the queued pile and its flight into the bar.
    Run(400);
    EXPECT_TRUE(InBar(*location, "StalsAll"));

    // The stone on the barrel: three boards.
    const std::shared_ptr<Item> stone = location->CreateItemFromDef(TLocationI::kStones[0].Names());
    ASSERT_TRUE(stone);
    ASSERT_TRUE(location->GiveItemToInventory(stone));
    // Gives the stone time to settle in the bar before it is taken out again.
    Run(200);
    ASSERT_TRUE(location->TakeItem(stone.get()));
    ASSERT_EQ(location->GetHeldItem(), stone);
    const std::shared_ptr<ActiveObject> barrel = ObjectNamed(location->I1(), "Barrel");
    ASSERT_TRUE(barrel && barrel->mOnUse);
    // A copy of the held pointer, since the handler clears the one it is given.
    std::shared_ptr<Item> held = location->GetHeldItem();
    EXPECT_EQ(barrel->mOnUse(*barrel, held), eUseUsed);
    EXPECT_EQ(ItemsNamed(*location->I1().mObjectsContainer, "Board"), 3);
    Run(50);
    DrawWindowPng((pictures / "i1-boards.png").string());

    // Into I2 and back, then into I3 once the trace's message is closed.
    Click(location->mDoors[0]);
    EXPECT_EQ(location->GetCurrentSubGame(), &location->I2());
    // The shelf is I2's way back to I1, the counterpart of the door just used.
    Click(ObjectNamed(location->I2(), "Shelf"));
    EXPECT_EQ(location->GetCurrentSubGame(), &location->I1());
    Click(location->mDoors[1]);
    EXPECT_EQ(location->GetCurrentSubGame(), &location->I1());
    EXPECT_TRUE(location->IsMessageBoxVisible());
    // Closes the box through the location, so the stored callback is run by the real code and not
    // called by the test as elsewhere.
    location->CloseMessages();
    EXPECT_EQ(location->GetCurrentSubGame(), &location->I3());
    EXPECT_TRUE(Discovered("I2") && Discovered("I3"));
    for (const char* png : {"i1-start.png", "i1-stals-search.png", "i1-boards.png"})
        EXPECT_TRUE(fs::exists(pictures / png)) << png;
    DropLocation();
}

// --- Missing objects -------------------------------------------------------------------------------

TEST_F(LocationITest, AScenewithoutItsObjectsAndClipsIsSkippedWithoutACrash)
{
    // I1 without any of its definitions, clips or texts.
    {
        // Overwrites the scene with one that has only three clips. The braces close the file,
        // which writes it out before the arrival reads it.
        std::ofstream file(fs::path("properties") / "SceneI1.xml", std::ios::trunc);
        file << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<scene name=\"SceneI1\"><root>"
                "<clip name=\"Menu\"/><clip name=\"Items\"/><clip name=\"Inventory\"/></root></scene>\n";
    }
    const std::shared_ptr<WatchedLocationI> location = ArriveI();
    // Guards the test itself: if the untouched scene were read, everything below would pass
    // without having tested a missing object.
    ASSERT_FALSE(location->I1().mScene->FindObject("_root.M1")) << "the stripped I1 is the one read";
    // With nothing to click on, the handlers are called directly, in the order of a play. Each has
    // to do without its objects, clips and texts and still set its state, so that the next one can
    // go on.
    location->StartTrap();
    Run(100);
    DropPushedScreen(location->mTrapGame);
    location->mWinTrap();
    for (int door : {0, 1}) {
        location->OpenDoorGame(door);
        Run(100);
        DropPushedScreen(location->mDoorGames[std::size_t(door)]);
        location->mWinSliders(door);
    }
    location->EnterI3();
    // Whether a message is shown depends on what the scene still offers, so both outcomes are
    // accepted. What counts is that the player ends up in I3.
    if (location->mOnMessageClosed)
        location->mOnMessageClosed();
    EXPECT_EQ(location->GetCurrentSubGame(), &location->I3());
    location->GoToSubGame(&location->I1());
    location->mStalsWin();
    location->mSpawnAllStals();
    for (void (TLocationI::*timer)() : {&TLocationI::mI1ParticleEff1, &TLocationI::mI1ParticleEff6})
        (location.get()->*timer)();
    // A bare object and an empty item: the handler must answer "not taken" before it looks into
    // the item.
    ActiveObject stand;
    std::shared_ptr<Item> nothing;
    EXPECT_EQ(location->mBarrelTest(stand, nothing), eUseNotTaken);
    Run(300);
    // Saving has to work with the missing objects too, since many of the saved fields are pointers
    // that are now null.
    location->SaveLocation();
    DropLocation();
}

// --- I2 and I3 ------------------------------------------------------------------------------------

// The record's item, made from its definition in the sub-scene that holds it
// (I1 for the boards and the stalactites, I2 for the roots and the plank, I3
// for the thick root), then the sub-scene `at` made current.
std::shared_ptr<Item> LocationIItem(TLocationI& location, const LocationBase::ItemRecord& record,
                                    TakeUseGamesBase::sSubGame& from, TakeUseGamesBase::sSubGame& at)
{
    // The definition is looked for in the current scene, so the order is fixed: switch to the
    // scene that has it, create, and switch to where the item is to be used. The item is null when
    // the definition is missing, and it is not put into the bar.
    location.GoToSubGame(&from);
    std::shared_ptr<Item> item = location.CreateItemFromDef(record.Names());
    location.GoToSubGame(&at);
    return item;
}

std::shared_ptr<Item> LocationIMachete(TLocationI& location)
{
    // The machete as it lies in the first place of the bar, without taking it out. Null when it is
    // not there, which the callers have to allow for or check.
    for (const auto& item : location.GetInventory()->GetGroup(0).mItems)
        if (item && item->GetName() == "Machete")
            return item;
    return nullptr;
}

std::vector<std::string> LocationISounds(const WatchedLocationI& location)
{
    // The names alone, in the order played, for tests to which the volume does not matter.
    std::vector<std::string> names;
    for (const auto& played : location.mPlayed)
        names.push_back(played.name);
    return names;
}

TEST_F(LocationITest, TheSetUpBuildsI2AndI3WithTheirWaysClosedAndTheFullHintTable)
{
    const std::shared_ptr<WatchedLocationI> location = ArriveI();
    for (const char* name :
         {"Cliff", "Shelf", "Roots", "Island", "Bridge", "Stairs", "Gate", "Relief", "PlankTrigg"})
        EXPECT_TRUE(ObjectNamed(location->I2(), name)) << name;
    for (const char* name : {"I1Trigg", "Cliff", "I3Island", "Island2", "BigIsland", "MovedRaft", "Bridge",
                             "I3Gate", "Stairs", "RootTrigg", "Relief"})
        EXPECT_TRUE(ObjectNamed(location->I3(), name)) << name;
    // Both stages of the raft exist from the beginning but are off, and the first island is on.
    // The search's win and the crossing switch between these objects instead of creating new ones.
    EXPECT_FALSE(location->mIsland2->IsActive());
    EXPECT_FALSE(location->mMovedRaft->IsActive());
    EXPECT_TRUE(location->mI3Island->IsActive());
    EXPECT_TRUE(location->mArrowJ);
    EXPECT_FALSE(LocationIArrowEnabled(location->mArrowJ));
    EXPECT_TRUE(LocationIArrowEnabled(location->mI2ArrowI1));
    EXPECT_TRUE(LocationIArrowEnabled(location->mI3ArrowI1));
    EXPECT_EQ(ItemsNamed(*location->I2().mObjectsContainer, "LongPlank"), 1);
    EXPECT_TRUE(location->GetCriticalMoments());
    EXPECT_EQ(location->IslandsSearch().GetSubGame().mScene ? 1 : 0, 1);
    std::vector<int> ids;
    // Picks the hints with ids from 10 to 170; entries outside that range are left out of the
    // comparison. The order of the table is checked along with its content.
    for (const auto& hint : location->GetHints())
        if (hint && hint->GetId() >= 10 && hint->GetId() <= 170)
            ids.push_back(hint->GetId());
    EXPECT_EQ(ids,
              (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170}));
    DropLocation();
}

TEST_F(LocationITest, TheMacheteCutsTheRootsOnceAndThreeBoardsMendTheBridge)
{
    const std::shared_ptr<WatchedLocationI> location = ArriveI();
    location->GoToSubGame(&location->I2());
    const std::shared_ptr<ActiveObject> roots = ObjectNamed(location->I2(), "Roots");
    const std::shared_ptr<ActiveObject> bridge = ObjectNamed(location->I2(), "Bridge");
    ASSERT_TRUE(roots && roots->mOnUse && bridge && bridge->mOnUse);
    const std::shared_ptr<Item> machete = LocationIMachete(*location);
    ASSERT_TRUE(machete);

    // Anything but the machete leaves the roots alone.
    std::shared_ptr<Item> board =
        LocationIItem(*location, TLocationI::kBoards[0], location->I1(), location->I2());
    // The board is refused and stays with the player: the pointer is not cleared.
    EXPECT_EQ(roots->mOnUse(*roots, board), eUseNotTaken);
    EXPECT_TRUE(board);
    location->mPlayed.clear();
    std::shared_ptr<Item> held = machete;
    // Puts the machete into the location's hand as if the player carried it, so the check below
    // can tell whether the use took it away.
    location->mHeldItem = machete;
    EXPECT_EQ(roots->mOnUse(*roots, held), eUseUsed);
    // "Used" does not mean consumed. The machete is needed several times, so it stays both in the
    // variable and in the hand.
    EXPECT_EQ(held, machete);
    EXPECT_EQ(location->GetHeldItem(), machete);
    EXPECT_FALSE(roots->IsActive());
    // The handler is removed with the roots, unlike the root trigger of I3, which only becomes
    // inactive and keeps its handler.
    EXPECT_FALSE(roots->mOnUse);
    EXPECT_FALSE(LocationIImageShown(*location->I2().mScene, "_root.RootsImg"));
    EXPECT_EQ(MessageText(*location), L"I picked up the roots.");
    EXPECT_EQ(LocationISounds(*location).back(), "SND_COMMON_BUSH_CUT_01");
    // The hand is emptied so that the roots can go to the bar as after a normal release.
    location->mHeldItem.reset();
    Run(100);
    EXPECT_TRUE(InBar(*location, "ThinRoots"));

    // The machete on the bridge only warns.
    held = machete;
    EXPECT_EQ(bridge->mOnUse(*bridge, held), eUseWarning);
    EXPECT_EQ(MessageText(*location), L"Cutting the bridge would leave me stranded.");
    EXPECT_EQ(location->miBoardsPlaced, 0);

    // The marker for the first two boards: they change the bridge without a message, and only the
    // third one speaks.
    location->ShowMessage(L"before", 0.0f);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        // Boards are counted from 1 on the bridge but from 0 in the table, so n - 1 picks the
        // record. A new item is needed each time, because each use consumes it.
        std::shared_ptr<Item> next =
            LocationIItem(*location, TLocationI::kBoards[n - 1], location->I1(), location->I2());
        ASSERT_TRUE(next);
        location->mPlayed.clear();
        EXPECT_EQ(bridge->mOnUse(*bridge, next), eUseUsed);
        EXPECT_FALSE(next);
        EXPECT_EQ(location->miBoardsPlaced, n);
        const std::string path = "_root.Board" + std::to_string(n);
        EXPECT_TRUE(LocationIImageShown(*location->I2().mScene, path.c_str()));
        // Checks that boards appear one at a time: after the first, Board2 must still be hidden.
        // After the third there is no next one to ask about.
        if (n < 3)
            EXPECT_FALSE(
                LocationIImageShown(*location->I2().mScene, ("_root.Board" + std::to_string(n + 1)).c_str()));
        EXPECT_EQ(LocationISounds(*location), (std::vector<std::string>{"SND_MI_MBRIDGE_REPAIR"}));
        // The third board closes the matter: the bridge loses its use handler and the plank's
        // trigger goes off, so a fourth board has nowhere to go.
        EXPECT_EQ(bool(bridge->mOnUse), n < 3);
        EXPECT_EQ(location->mPlankTrigg->IsActive(), n < 3);
        EXPECT_EQ(MessageText(*location), n < 3 ? L"before" : L"All the boards are in place.");
    }
    DropLocation();
}

TEST_F(LocationITest, TheRootTriggerGivesTheThickRootAndKeepsItsUseHandler)
{
    const std::shared_ptr<WatchedLocationI> location = ArriveI();
    location->GoToSubGame(&location->I3());
    const std::shared_ptr<ActiveObject> trigger = ObjectNamed(location->I3(), "RootTrigg");
    ASSERT_TRUE(trigger && trigger->mOnUse);
    std::shared_ptr<Item> plank =
        LocationIItem(*location, TLocationI::kLongPlank, location->I2(), location->I3());
    // Shows that the refusal depends on the item and not on the trigger: the same handler takes
    // the machete a few lines later.
    EXPECT_EQ(trigger->mOnUse(*trigger, plank), eUseNotTaken);
    std::shared_ptr<Item> held = LocationIMachete(*location);
    location->mPlayed.clear();
    EXPECT_EQ(trigger->mOnUse(*trigger, held), eUseUsed);
    EXPECT_TRUE(held);
    EXPECT_FALSE(trigger->IsActive());
    // The handler stays although the object is off, so being inactive is what keeps it from being
    // used again.
    EXPECT_TRUE(trigger->mOnUse);
    EXPECT_FALSE(LocationIImageShown(*location->I3().mScene, "_root.RootImg"));
    EXPECT_EQ(MessageText(*location), L"I picked up the root.");
    EXPECT_EQ(LocationISounds(*location).back(), "SND_COMMON_BUSH_CUT_01");
    Run(100);
    EXPECT_TRUE(InBar(*location, "ThickRoot"));

    // The machete warnings of I3.
    struct Warning {
        const char* object;
        const char* key;
    };
    for (const Warning& warning :
         {Warning{"Bridge", "MacheteBridgeWarning"}, Warning{"BigIsland", "MacheteBigIslandWarning"},
          Warning{"Relief", "MacheteReliefWarning1"}}) {
        SCOPED_TRACE(warning.object);
        const std::shared_ptr<ActiveObject> object = ObjectNamed(location->I3(), warning.object);
        ASSERT_TRUE(object && object->mOnUse);
        held = LocationIMachete(*location);
        EXPECT_EQ(object->mOnUse(*object, held), eUseWarning);
        // The expected text is read from the scene under the given key, so this checks which
        // message is chosen and does not depend on its wording.
        EXPECT_EQ(MessageText(*location), location->I3().mScene->GetWString(warning.key, L"?"));
        // Each of these objects reacts to the machete alone. The plank gets no warning and is not
        // taken.
        EXPECT_EQ(object->mOnUse(*object, plank), eUseNotTaken);
    }
    DropLocation();
}

TEST_F(LocationITest, TheThickRootOpensTheIslandSearchWhoseWinFreesIsland2Once)
{
    const std::shared_ptr<WatchedLocationI> location = ArriveI();
    location->GoToSubGame(&location->I3());
    const std::shared_ptr<ActiveObject> island = location->mI3Island;
    ASSERT_TRUE(island && island->mOnUse);
    struct Use {
        const char* what;
        std::shared_ptr<Item> item;
        eUseResult result;
        const wchar_t* message;
    };
    // Three wrong items, two of them with a remark of their own. For the board the message stays
    // the marker "none", which means that nothing was said.
    const std::vector<Use> warnings = {
        {"plank", LocationIItem(*location, TLocationI::kLongPlank, location->I2(), location->I3()),
         eUseWarning, L"The plank is too short to reach the islands."},
        {"machete", LocationIMachete(*location), eUseWarning, L"The islands are too far away to reach."},
        {"board", LocationIItem(*location, TLocationI::kBoards[0], location->I1(), location->I3()),
         eUseNotTaken, L"none"},
    };
    // Copied, because the handler takes the item by reference while the table is constant.
    for (Use use : warnings) {
        SCOPED_TRACE(use.what);
        location->ShowMessage(L"none", 0.0f);
        EXPECT_EQ(island->mOnUse(*island, use.item), use.result);
        EXPECT_TRUE(use.item);
        EXPECT_EQ(MessageText(*location), use.message);
    }
    std::shared_ptr<Item> root =
        LocationIItem(*location, TLocationI::kThickRoot, location->I3(), location->I3());
    ASSERT_TRUE(root);
    // Here the item is consumed: the root becomes the player's way to the islands and the pointer
    // is cleared. The search itself opens only after the fade, as the two checks around Run show.
    EXPECT_EQ(island->mOnUse(*island, root), eUseUsed);
    EXPECT_FALSE(root);
    EXPECT_EQ(location->GetCurrentSubGame(), &location->I3());
    Run(100);
    EXPECT_EQ(location->GetCurrentSubGame(), &location->IslandsSearch().GetSubGame());

    RecordingMenu& bar = *Bar(*location);
    bar.mModeCalls.clear();
    // Called in place of finding the pieces; the search with its pieces is played in the tests
    // that resume from a save.
    location->mI3WinHO();
    EXPECT_EQ(location->GetCurrentSubGame(), &location->I3());
    EXPECT_TRUE(location->mbI3HODone);
    EXPECT_FALSE(location->mI3Island->IsActive());
    EXPECT_TRUE(location->mIsland2->IsActive());
    EXPECT_FALSE(LocationIImageShown(*location->I3().mScene, "_root.Islands1"));
    EXPECT_TRUE(LocationIImageShown(*location->I3().mScene, "_root.Islands2"));
    EXPECT_EQ(MessageText(*location), L"I found everything!");
    EXPECT_EQ(bar.mModeCalls, (std::vector<std::string>{"ChangeMode 0"}));
    bar.EndModeChange();
    EXPECT_TRUE(location->GetInventory()->IsActive());
    // Once: a second win and a second root change nothing.
    location->ShowMessage(L"after", 0.0f);
    // Island2 is switched off by hand, so that a second win that ran its body again would give
    // itself away by switching it on.
    location->mIsland2->mSetActive(false);
    location->mI3WinHO();
    EXPECT_FALSE(location->mIsland2->IsActive());
    EXPECT_EQ(MessageText(*location), L"after");
    root = LocationIItem(*location, TLocationI::kThickRoot, location->I3(), location->I3());
    // Once the search is done the island refuses the root, and the player keeps it. Otherwise the
    // search could be entered a second time.
    EXPECT_EQ(island->mOnUse(*island, root), eUseNotTaken);
    EXPECT_TRUE(root);
    DropLocation();
}

TEST_F(LocationITest, TheRaftAnswersEachItemByItsState)
{
    enum What { kStals, kRoots, kPlank, kMachete, kBoard };
    // One use of one item in one state, with everything it may change. An empty sound or picture
    // means that none is expected, and "-" and "x" are the markers for an unchanged message and an
    // unchanged hint text.
    struct Row {
        const char* name;
        std::int32_t state;
        bool stick;
        What item;
        eUseResult result;
        bool consumed;
        std::int32_t stateAfter;
        const wchar_t* message;
        const char* sound;         // empty: none
        const char* shown;         // image shown after, or empty
        const wchar_t* objectText; // Island2's hint text after
        bool majorHint;            // the critical moments shown
    };
    // The states run 0, 1, 2: empty, stalactites laid, tied. Stalactites count only at 0 and roots
    // only at 1, while the pole can be added at any time. Roots on the empty or tied raft answer
    // "used" but are not consumed. The critical moments appear when the raft is tied and has its
    // pole, whichever of the two came last.
    const Row rows[] = {
        {"stals on empty", 0, false, kStals, eUseUsed, true, 1, L"-", "SND_MI_STALS_ISLANDS",
         "_root.Islands3", L"x", false},
        {"stals again", 1, false, kStals, eUseNotTaken, false, 1, L"-", "", "", L"x", false},
        {"stals on tied", 2, false, kStals, eUseNotTaken, false, 2, L"-", "", "", L"x", false},
        {"roots, no pole", 1, false, kRoots, eUseUsed, true, 2, L"The raft is ready.", "SND_MI_ROOTS_STALS",
         "_root.Islands4", L"I need a stick to steer the raft.", false},
        {"roots, pole", 1, true, kRoots, eUseUsed, true, 2, L"The raft is ready.", "SND_MI_ROOTS_STALS",
         "_root.Islands4", L"", true},
        {"roots on empty", 0, false, kRoots, eUseUsed, false, 0, L"I need stalactites for this.", "", "", L"x", false},
        {"roots on tied", 2, false, kRoots, eUseUsed, false, 2, L"-", "", "", L"x", false},
        {"pole on empty", 0, false, kPlank, eUseUsed, true, 0, L"The stick will steer the raft.", "SND_MI_PLANK_RAFT",
         "_root.IslandsStick", L"x", false},
        {"pole on tied", 2, false, kPlank, eUseUsed, true, 2, L"The stick will steer the raft.", "SND_MI_PLANK_RAFT",
         "_root.IslandsStick", L"", true},
        {"machete", 1, false, kMachete, eUseWarning, false, 1, L"The islands are too far away to reach.", "", "", L"x",
         false},
        {"board", 0, false, kBoard, eUseWarning, false, 0, L"The board is too short to reach the islands.", "", "", L"x", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new location for each row, since a use changes objects, pictures and state at once.
        const std::shared_ptr<WatchedLocationI> location = ArriveI();
        // The raft's object is off until the search is won, so the win has to come before any use.
        location->mI3WinHO();
        location->GoToSubGame(&location->I3());
        const std::shared_ptr<ActiveObject> raft = location->mIsland2;
        ASSERT_TRUE(raft && raft->mOnUse);
        // The state is set directly and not played up to, so a row can start anywhere; the
        // pictures of the earlier stages are not shown in such a row.
        location->meRaftState = row.state;
        location->mbRaftStick = row.stick;
        raft->SetMessageText(L"x");
        std::shared_ptr<Item> item;
        // Each item is made in the sub-scene that holds its definition; the machete is the one
        // already in the bar.
        switch (row.item) {
        case kStals:
            item = LocationIItem(*location, TLocationI::kStalsAll, location->I1(), location->I3());
            break;
        case kRoots:
            item = LocationIItem(*location, TLocationI::kThinRoots, location->I2(), location->I3());
            break;
        case kPlank:
            item = LocationIItem(*location, TLocationI::kLongPlank, location->I2(), location->I3());
            break;
        case kMachete:
            item = LocationIMachete(*location);
            break;
        case kBoard:
            item = LocationIItem(*location, TLocationI::kBoards[0], location->I1(), location->I3());
            break;
        }
        ASSERT_TRUE(item);
        location->ShowMessage(L"-", 0.0f);
        location->mPlayed.clear();
        EXPECT_EQ(raft->mOnUse(*raft, item), row.result);
        // The cleared pointer is the sign of a consumed item, checked apart from the result
        // because the two do not always go together.
        EXPECT_EQ(!item, row.consumed);
        EXPECT_EQ(location->meRaftState, row.stateAfter);
        EXPECT_EQ(MessageText(*location), row.message);
        // The first character tells whether the row names a sound. The whole list is compared, so
        // a second sound fails as well.
        EXPECT_EQ(LocationISounds(*location),
                  *row.sound ? std::vector<std::string>{row.sound} : std::vector<std::string>{});
        if (*row.shown)
            EXPECT_TRUE(LocationIImageShown(*location->I3().mScene, row.shown));
        EXPECT_EQ(raft->GetMessageText(), row.objectText);
        // The pole counts as fixed if it was so before or if this row used the plank; no other
        // item may change that.
        EXPECT_EQ(location->mbRaftStick, row.stick || row.item == kPlank);
        EXPECT_EQ(location->mMajorHintScreen &&
                      location->mMajorHintScreen->GetScene() == location->GetCriticalMoments(),
                  row.majorHint);
        DropLocation();
    }
}

TEST_F(LocationITest, TheCrossingNeedsTheTiedRaftAndItsPoleThenOpensTheReliefAndTheGate)
{
    const std::shared_ptr<WatchedLocationI> location = ArriveI();
    location->mI3WinHO();
    location->GoToSubGame(&location->I3());
    const std::shared_ptr<ActiveObject> raft = location->mIsland2;
    ASSERT_TRUE(raft && raft->mOnClick);
    const std::shared_ptr<ActiveObject> relief = location->mI3Relief;
    ASSERT_TRUE(relief && relief->mOnClick);
    relief->SetMessageText(L"relief");
    // Taken before the first clicks, so the single push counted at the end also proves that the
    // early click on the gate and the crossing itself pushed nothing.
    const std::size_t screens = mApp.mScreenLog.size();
    // Before the crossing the gate and the relief do nothing.
    Click(location->mI3Gate);
    Click(relief);
    EXPECT_FALSE(location->mGateGame);
    EXPECT_EQ(relief->GetMessageText(), L"relief");
    // Not yet: the raft without its pole, or the pole on an untied raft.
    for (auto [state, stick] : {std::pair{1, true}, std::pair{2, false}}) {
        // Each of the two rounds lacks one of the conditions: first the raft is not tied, then the
        // pole is missing. Neither may move the player or play the sound.
        location->meRaftState = state;
        location->mbRaftStick = stick;
        location->mPlayed.clear();
        Click(raft);
        EXPECT_FALSE(location->mbOnGateIsland);
        EXPECT_TRUE(location->mPlayed.empty());
    }
    location->meRaftState = TLocationI::kRaftFinished;
    location->mbRaftStick = true;
    location->mI3Gate->SetMessageText(L"gate");
    location->mI3Stairs->SetMessageText(L"stairs");
    location->mPlayed.clear();
    Click(raft);
    EXPECT_TRUE(location->mbOnGateIsland);
    EXPECT_EQ(LocationISounds(*location).front(), "SND_MI_SWIM");
    EXPECT_EQ(location->mI3Gate->GetMessageText(), L"");
    EXPECT_EQ(location->mI3Stairs->GetMessageText(), L"");
    // The way back is closed after the crossing: trigger and arrow to I1 go off together, since
    // the player now stands on the gate's island.
    EXPECT_FALSE(location->mI1Trigg->IsActive());
    EXPECT_FALSE(LocationIArrowEnabled(location->mI3ArrowI1));
    EXPECT_TRUE(location->mMovedRaft->IsActive());
    EXPECT_FALSE(raft->IsActive());
    // The raft fades in at the gate, the tied raft and its pole fade out where they lay.
    for (const auto& [path, rising] : {std::pair{"_root.Raft", true}, std::pair{"_root.Islands4", false},
                                       std::pair{"_root.IslandsStick", false}}) {
        SCOPED_TRACE(path);
        const std::shared_ptr<ClipBase> clip = location->I3().mScene->FindObject(path);
        const auto fader = clip ? std::dynamic_pointer_cast<TFaderInf>(clip->GetContent()) : nullptr;
        ASSERT_TRUE(fader);
        // The pictures change over time and not at once. Rising tells the direction, and without a
        // loop each fade runs a single time and then keeps its end value.
        EXPECT_TRUE(fader->IsRunning());
        EXPECT_EQ(fader->GetRising(), rising);
        EXPECT_FALSE(fader->GetLoop());
    }
    ASSERT_TRUE(location->mGateMinigamePointer);
    EXPECT_TRUE(location->mGateMinigamePointer->IsEnabled());

    // The relief: one observation.
    Click(relief);
    EXPECT_EQ(MessageText(*location), L"The relief shows the way.");
    EXPECT_EQ(relief->GetMessageText(), L"");
    // The observation is given once; with the handler gone a further click finds nothing to call.
    EXPECT_FALSE(relief->mOnClick);
    std::string code, name;
    std::int32_t type = 0;
    ASSERT_TRUE(mHost.mNotebook.GetLastNote(code, name, type));
    EXPECT_EQ(code, "I3");
    EXPECT_EQ(name, "I3_Observation1");

    // The gate: its game made once and pushed on every click.
    Click(location->mI3Gate);
    const std::shared_ptr<HiddenMatchingElements> game = location->mGateGame;
    ASSERT_TRUE(game);
    Run(100);
    EXPECT_EQ(Pushes(screens), 1u);
    DropPushedScreen(game);
    Click(location->mI3Gate);
    // The second click reuses the first game, so what the player has solved so far is kept.
    EXPECT_EQ(location->mGateGame, game);
    DropLocation();
}

TEST_F(LocationITest, EachHintIsOfferedOnlyOnceTheHintsItNeedsAreDone)
{
    const std::shared_ptr<WatchedLocationI> location = ArriveI();
    // Searches by id, not by position, so the rows do not depend on the order of the table. Null
    // when no hint has the id.
    const auto hintWithId = [&](int id) -> std::shared_ptr<TakeUseGamesBase::cHintBase> {
        for (const auto& hint : location->GetHints())
            if (hint && hint->GetId() == id)
                return hint;
        return nullptr;
    };
    struct Row {
        int id;
        std::vector<int> needs; // every one of them done; none: no condition
        int count;
    };
    // The order of the play as a graph: 50 to 90 follow one after the other, 130, 140 and 150 all
    // wait for 120 only, and 160 waits for all three of them. A row without needs must have no
    // condition at all.
    const Row rows[] = {
        {50, {}, 1},     {60, {50}, 1},   {70, {60}, 3},   {80, {70}, 3},
        {90, {80}, 1},   {100, {}, 1},    {110, {}, 1},    {120, {}, 1},
        {130, {120}, 1}, {140, {120}, 1}, {150, {120}, 1}, {160, {130, 140, 150}, 1},
        {170, {160}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        const std::shared_ptr<TakeUseGamesBase::cHintBase> hint = hintWithId(row.id);
        ASSERT_TRUE(hint);
        EXPECT_EQ(hint->GetCount(), row.count);
        const auto& condition = hint->GetCondition();
        if (row.needs.empty()) {
            EXPECT_FALSE(condition);
            continue;
        }
        ASSERT_TRUE(condition);
        // Everything else done: the condition looks only at its own hints.
        std::vector<std::uint8_t> done(TakeUseGamesBase::kHintDoneSize, 1);
        EXPECT_TRUE(condition->Evaluate(done.data()));
        // Takes away one needed hint at a time and puts it back. For 160 this gives three tests,
        // each with a single hint missing; a condition satisfied by just one of the three would
        // pass the check above but fail here.
        for (const int missing : row.needs) {
            SCOPED_TRACE(missing);
            done[std::size_t(missing)] = 0;
            EXPECT_FALSE(condition->Evaluate(done.data()));
            done[std::size_t(missing)] = 1;
        }
    }
    // In play: hint 160 (the raft's crossing) opens with the last of the three raft uses.
    const auto& raftCrossing = hintWithId(160)->GetCondition();
    // In an order different from the table's, to show that the sequence does not matter. The
    // condition is still false before the third one, that is with two of three done.
    for (const int id : {130, 150, 140}) {
        EXPECT_FALSE(raftCrossing->Evaluate(location->GetHintDone().data())) << "before " << id;
        // Marks the hint in the location's own table, the one GetHintDone gives to the condition,
        // and not in a copy as above.
        hintWithId(id)->SetDone(true);
    }
    EXPECT_TRUE(raftCrossing->Evaluate(location->GetHintDone().data()));
    DropLocation();
}

// --- I2 and I3 with a definition missing ---------------------------------------------------------

TEST_F(LocationITest, AnI2OrI3SceneMissingAnyOneDefinitionLeavesItsObjectOutAndPlaysTheRest)
{
    struct Case {
        const char* file;
        const char* definition;
        // What the missing definition takes away.
        std::function<bool(TLocationI&)> lacks;
    };
    // Builds the usual check: the named object is absent from I2 or I3. The inner function
    // captures flag and name by value, because it is called long after this one has returned.
    const auto noneIn = [](bool i3, const char* name) {
        return [=](TLocationI& i) { return !ObjectNamed(i3 ? i.I3() : i.I2(), name); };
    };
    // One definition is taken away per case. Some take an arrow with them: without the shelf there
    // is no arrow from I2 to I1, and without the gate there is none to J.
    const Case cases[] = {
        {"SceneI2.xml", "CliffDef", noneIn(false, "Cliff")},
        {"SceneI2.xml", "ShelfDef",
         [](TLocationI& i) { return !ObjectNamed(i.I2(), "Shelf") && !i.mI2ArrowI1; }},
        {"SceneI2.xml", "RootsDef", noneIn(false, "Roots")},
        {"SceneI2.xml", "IslandDef", noneIn(false, "Island")},
        {"SceneI2.xml", "BridgeDef", noneIn(false, "Bridge")},
        {"SceneI2.xml", "StairsDef", noneIn(false, "Stairs")},
        {"SceneI2.xml", "GateDef", noneIn(false, "Gate")},
        {"SceneI2.xml", "ReliefDef", noneIn(false, "Relief")},
        {"SceneI2.xml", "PlankTriggDef", [](TLocationI& i) { return !i.mPlankTrigg; }},
        {"SceneI2.xml", "LongPlankDef",
         [](TLocationI& i) { return ItemsNamed(*i.I2().mObjectsContainer, "LongPlank") == 0; }},
        {"SceneI3.xml", "I1TriggDef", [](TLocationI& i) { return !i.mI1Trigg && !i.mI3ArrowI1; }},
        {"SceneI3.xml", "CliffDef", noneIn(true, "Cliff")},
        {"SceneI3.xml", "I3IslandDef", [](TLocationI& i) { return !i.mI3Island; }},
        {"SceneI3.xml", "Island2Def", [](TLocationI& i) { return !i.mIsland2; }},
        {"SceneI3.xml", "BigIslandDef", noneIn(true, "BigIsland")},
        {"SceneI3.xml", "MovedRaftDef", [](TLocationI& i) { return !i.mMovedRaft; }},
        {"SceneI3.xml", "BridgeDef", noneIn(true, "Bridge")},
        {"SceneI3.xml", "I3GateDef", [](TLocationI& i) { return !i.mI3Gate && !i.mArrowJ; }},
        {"SceneI3.xml", "StairsDef", [](TLocationI& i) { return !i.mI3Stairs; }},
        {"SceneI3.xml", "RootTriggDef", noneIn(true, "RootTrigg")},
        {"SceneI3.xml", "ReliefDef", [](TLocationI& i) { return !i.mI3Relief; }},
        {"SceneI3.xml", "StoneDef",
         [](TLocationI& i) { return ItemsNamed(*i.I3().mObjectsContainer, "Stone") == 0; }},
    };
    // The hint table does not depend on the scenes' objects.
    const std::size_t hintCount = ArriveI()->GetHints().size();
    DropLocation();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.file << " without " << c.definition);
        // A named object, so that the changed scene file stays in place for the whole round,
        // including the later reads.
        const SceneWithoutDefinition lacking(fs::path("properties") / c.file, c.definition);
        ASSERT_EQ(lacking.Removed(), 1);

        std::shared_ptr<WatchedLocationI> location;
        {
            // Captures the log of the arrival only; the steps played further down may log what
            // they like.
            CapturedLog log;
            location = ArriveI();
            const std::string expected = std::string("has no definition '") + c.definition + "'";
            // Exactly one line: the missing definition has to be reported, but not repeated by
            // each part of the set-up that would need it.
            EXPECT_EQ(std::count_if(
                          log.Lines().begin(), log.Lines().end(),
                          [&](const std::string& line) { return line.find(expected) != std::string::npos; }),
                      1);
        }
        ASSERT_TRUE(location);
        EXPECT_TRUE(c.lacks(*location));
        EXPECT_EQ(location->GetCurrentSubGame(), &location->I1());
        EXPECT_EQ(location->GetHints().size(), hintCount);

        // What remains still plays: the roots and the bridge, the root, the
        // search's win, the raft, the crossing, the relief and the gate.
        const auto use = [&](TakeUseGamesBase::sSubGame& sub, const char* name, std::shared_ptr<Item> item) {
            // Leaves out what is not there, be it the object, its handler or the item. The item is
            // a parameter by value, because the handler wants a variable it can clear.
            const std::shared_ptr<ActiveObject> object = ObjectNamed(sub, name);
            if (object && object->mOnUse && item)
                object->mOnUse(*object, item);
        };
        const auto click = [&](TakeUseGamesBase::sSubGame& sub, const char* name) {
            const std::shared_ptr<ActiveObject> object = ObjectNamed(sub, name);
            if (object && object->mOnClick)
                object->mOnClick(*object);
        };
        location->GoToSubGame(&location->I2());
        use(location->I2(), "Roots", LocationIMachete(*location));
        for (int board = 0; board < 3; ++board)
            use(location->I2(), "Bridge",
                LocationIItem(*location, TLocationI::kBoards[board], location->I1(), location->I2()));
        location->GoToSubGame(&location->I3());
        use(location->I3(), "RootTrigg", LocationIMachete(*location));
        location->mI3WinHO();
        location->GoToSubGame(&location->I3());
        use(location->I3(), "Island2",
            LocationIItem(*location, TLocationI::kStalsAll, location->I1(), location->I3()));
        use(location->I3(), "Island2",
            LocationIItem(*location, TLocationI::kThinRoots, location->I2(), location->I3()));
        use(location->I3(), "Island2",
            LocationIItem(*location, TLocationI::kLongPlank, location->I2(), location->I3()));
        click(location->I3(), "Island2");
        click(location->I3(), "Relief");
        click(location->I3(), "I3Gate");
        Run(100);
        DropPushedScreen(location->mGateGame);
        // Called directly, since the gate or its game may be the thing that is missing. The
        // location has to bear the finish without them.
        location->mI3OnGateMinigameFinished();
        Run(100);
        // Without the bridge the boards have no target and the count stays 0; every other missing
        // definition still allows all three.
        EXPECT_EQ(location->miBoardsPlaced, ObjectNamed(location->I2(), "Bridge") ? 3 : 0);
        // The crossing needs the raft and its pole (the plank's definition).
        EXPECT_EQ(location->mbOnGateIsland, location->mIsland2 && location->mbRaftStick);
        // The gate's game exists only if the player got across and the gate is there. Without the
        // plank's definition, for example, there is no pole, no crossing and so no game.
        EXPECT_EQ(location->mGateGame != nullptr, location->mbOnGateIsland && location->mI3Gate);
        location->SaveLocation();
        DropLocation();
        location.reset();
    }
}

// Adds what leaving needs on top of the common fixture: the black picture for the fade and a class
// registered under the name of the next location.
class LocationIDepartureTest : public LocationITest {
protected:
    LocationIDepartureTest()
    {
        LoadSolidImages("LocationIDepartureTest", {{"IMAGE_BLACK_PIXEL", 1, 1, 0xFF000000u}});
        // The next location's stand-in.
        RegisterLocationClass("TLocationJ", [this](LumeAppBase* app) {
            // The maker reports the new location through Made, so the tests can find it in mMade.
            // It captures the fixture, so it may be called only while the fixture lives.
            return Made(LocationBase::MakeArrival<TLocTest2>(app));
        });
    }
};

// A save taken while a timed step waits on the location's commands holds that
// step under its registered name: the loaded location runs it, as the one
// played on does.
TEST_F(LocationIDepartureTest, AStepPendingAtASaveRunsAfterTheLoad)
{
    // True when the clip at the path holds a particle controller. A missing clip or other content
    // counts as false.
    const auto hasParticles = [](TLocationI& l, const char* path) {
        const std::shared_ptr<ClipBase> clip = l.I1().mScene->FindObject(path);
        return clip && std::dynamic_pointer_cast<TParticleControler>(clip->GetContent()) != nullptr;
    };
    // The cursor another part of the game set meanwhile.
    bool cursorMoved = false;
    // Each case gives a name, the call that leaves a step waiting, and the check that the step has
    // run. Where present, a fourth entry acts on the location before the check and a fifth sets
    // how long to run: the fourth crystal comes after 3.7 seconds, so 500 steps are enough for it.
    const PendingStep<TLocationI> cases[] = {
        {"sub-scene transition after the fade", [](TLocationI& l) { l.mI3StartHO(); },
         [](TLocationI& l) { return l.GetCurrentSubGame() == &l.IslandsSearch().GetSubGame(); }},
        {"a crystal's delayed sparkle", [](TLocationI& l) { l.mI1ParticleEff1(); },
         [hasParticles](TLocationI& l) { return hasParticles(l, "_root.Particle4"); }, {}, 500},
        {"the end cutscene after the departure's fade", [](TLocationI& l) { l.LeaveLocation(); },
         [](TLocationI& l) { return l.mCutscene != nullptr; }},
        {"the cursor put back after the islands' search",
         [&cursorMoved](TLocationI& l) {
             // Set back at the start, so the check cannot be satisfied by an earlier run of the
             // same case.
             cursorMoved = false;
             l.mI3WinHO();
         },
         [this, &cursorMoved](TLocationI&) { return cursorMoved && mApp.GetCursor() == 0; },
         [this, &cursorMoved](TLocationI&) {
             // The cursor is moved away from 0 first. Only then does finding it at 0 mean that the
             // waiting step has put it back.
             mApp.SetCursor(3);
             cursorMoved = true;
         }},
    };
    ExpectStepsPendingAtASaveRunAfterTheLoad<TLocationI>(cases, [this] { return ArrivePlain(); });
}

// A cutscene plays as a screen over I, which no saved state holds: I read from
// a save taken while the end cutscene shows stays on top, and its departure
// starts again, through the cutscene once more.
TEST_F(LocationIDepartureTest, TheEndCutsceneShownAtASaveIsShownAgainByTheNextDeparture)
{
    // As in the test of the trap: the count must not rise, or the departure has left a callback in
    // the state that cannot be named.
    const int unregistered = GetUnregisteredSaveCount();
    {
        const std::shared_ptr<TLocationI> first = ArrivePlain();
        first->LeaveLocation();
        // Waits for the fade of the departure, at most three seconds, and stops as soon as the
        // cutscene exists.
        for (int step = 0; step < 300 && !first->mCutscene; ++step)
            Run(1);
        ASSERT_TRUE(first->mCutscene);
        ASSERT_EQ(mApp.mScreens.back(), first->mCutscene);
        first->SaveLocation();
        DropLocation();
    }
    EXPECT_EQ(GetUnregisteredSaveCount(), unregistered) << GetLastUnregisteredFunctor();
    const std::shared_ptr<TLocationI> location = ArrivePlain();
    Run(150);
    ASSERT_FALSE(mApp.mScreens.empty());
    EXPECT_EQ(mApp.mScreens.back(), location) << "I on top, where the player was";
    EXPECT_FALSE(location->mCutscene);
    // If the flag of the departure came back from the file, the location would take itself to be
    // leaving already and would ignore the next attempt.
    EXPECT_FALSE(location->IsDeparting()) << "the departure is the player's to start again";
    location->LeaveLocation();
    for (int step = 0; step < 300 && !location->mCutscene; ++step)
        Run(1);
    ASSERT_TRUE(location->mCutscene) << "the cutscene after the fade";
    EXPECT_EQ(mApp.mScreens.back(), location->mCutscene);
    DropLocation();
}

TEST_F(LocationIDepartureTest, TheWonGateLeavesThroughCutsceneSevenToJ)
{
    const std::shared_ptr<WatchedLocationI> location = ArriveI();
    location->GoToSubGame(&location->I3());
    // The crossing, which makes this pointer in play, is left out here, so the pointer is made by
    // hand and switched on. The finish can then be seen to switch it off.
    location->mGateMinigamePointer =
        location->CreateMinigamePointer("GateMinigamepointer", location->mI3Gate, true);
    // The puzzle's finish (the puzzle is played in its own tests).
    location->mI3OnGateMinigameFinished();
    EXPECT_FALSE(location->mGateMinigamePointer->IsEnabled());
    EXPECT_TRUE(LocationIArrowEnabled(location->mArrowJ));
    // The gate changes its meaning with the win: the click that opened the puzzle now starts the
    // departure. The swapped handler is what tells the two apart.
    EXPECT_EQ(BoundHandlerName(location->mI3Gate->mOnClick), "TLocationI::mI3GateClickNextLocation");

    location->mPlayed.clear();
    const std::size_t screens = mApp.mScreenLog.size();
    Click(location->mI3Gate);
    EXPECT_EQ(LocationISounds(*location), (std::vector<std::string>{"SND_COMMON_NEXT_LOCATION"}));
    // A second click while leaving does nothing.
    Click(location->mI3Gate);
    // Still one sound: the second click is refused while the location is leaving, so the departure
    // cannot be started twice.
    EXPECT_EQ(location->mPlayed.size(), 1u);
    // Not yet there, because the cutscene waits for the fade. The loop below allows up to 500
    // steps for it.
    EXPECT_FALSE(location->mCutscene);
    for (int step = 0; step < 50 && !location->mCutscene; ++step)
        Run(10);
    ASSERT_TRUE(location->mCutscene);
    EXPECT_EQ(Pushes(screens), 1u);
    std::string code, name;
    std::int32_t type = 0;
    ASSERT_TRUE(mHost.mNotebook.GetLastNote(code, name, type));
    EXPECT_EQ(code, "I1");
    EXPECT_EQ(name, "CUTSCENE7_TEXT");
    // The cutscene's end hands over to J.
    CapturedLog levelLog;
    // Called in place of the cutscene's own end, so the film need not be played through.
    location->GoToLocationJ();
    Run(5);
    // mMade holds weak pointers; lock gives the new location only if something else, such as the
    // screen stack, keeps it alive.
    ASSERT_FALSE(mMade.empty());
    const std::shared_ptr<GamesBase> next = mMade.back().lock();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->GetTypeName(), "TLocTest2");
    const std::vector<std::string> log = ScreenLogFrom(screens);
    // The cutscene and I removed, J shown in their place.
    EXPECT_EQ(std::count(log.begin(), log.end(), "change screen TLocTest2"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "remove later"), 2);
    EXPECT_EQ(std::count_if(levelLog.Lines().begin(), levelLog.Lines().end(),
                            [](const std::string& line) {
                                // A rfind limited to position 0 is a test for the beginning of the
                                // line. Exactly one such line is allowed, so the end of the level
                                // is not reported twice.
                                return line.rfind("LevelEvent : LevelEnd on 'TLocationI' '1'", 0) == 0;
                            }),
              1);
    DropLocation();
}

// Plays I2 and I3 in steps that can be interrupted between any two, so that an unbroken play and a
// resumed one can be compared at the same points.
class LocationIResumeTest : public LocationIDepartureTest {
protected:
    // As in the game, a game's removal gives the location the window back.
    LocationIResumeTest() { mApp.mActivateAfterRemoval = true; }

    // How far I2 and I3 have come, as a player would see it.
    static std::string LocationIProgress(TLocationI& i)
    {
        // Three answers instead of two: a missing object is shown as "-" and so is not mistaken
        // for one that is switched off.
        const auto active = [](const std::shared_ptr<ActiveObject>& object) {
            return !object ? "-" : object->IsActive() ? "on" : "off";
        };
        const std::shared_ptr<ActiveObject> roots = ObjectNamed(i.I2(), "Roots");
        const std::shared_ptr<ActiveObject> rootTrigg = ObjectNamed(i.I3(), "RootTrigg");
        // One line of text holds flags, objects and pictures together. Two states are then
        // compared with one check, and a failure shows side by side what differs.
        std::ostringstream out;
        out << "boards " << i.miBoardsPlaced << " roots " << active(roots) << " planktrigg "
            << active(i.mPlankTrigg) << " roottrigg " << active(rootTrigg) << " search " << i.mbI3HODone
            << " island " << active(i.mI3Island) << " raft " << i.meRaftState << " pole " << i.mbRaftStick
            << " island2 " << active(i.mIsland2) << " moved " << active(i.mMovedRaft) << " crossed "
            << i.mbOnGateIsland << " i1trigg " << active(i.mI1Trigg) << " gate pointer "
            << (i.mGateMinigamePointer ? (i.mGateMinigamePointer->IsEnabled() ? "on" : "off") : "-")
            << " islands2 " << LocationIImageShown(*i.I3().mScene, "_root.Islands2") << " islands4 "
            << LocationIImageShown(*i.I3().mScene, "_root.Islands4") << " stick "
            << LocationIImageShown(*i.I3().mScene, "_root.IslandsStick");
        return out.str();
    }

    // One step of I2 and I3 as a player takes it; each begins where the last ended.
    enum Step { kBridge, kSearchBegun, kSearchWon, kRaft, kCrossing, kStepCount };

    // The steps depend on each other and have to be taken in the order of the enum: the raft's
    // object, for instance, is off until the search is won. An ASSERT in here leaves only this
    // method, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void Play(TLocationI& location, Step step)
    {
        switch (step) {
        case kBridge: {
            location.GoToSubGame(&location.I2());
            std::shared_ptr<Item> machete = LocationIMachete(location);
            const std::shared_ptr<ActiveObject> roots = ObjectNamed(location.I2(), "Roots");
            ASSERT_TRUE(roots && roots->mOnUse);
            ASSERT_EQ(roots->mOnUse(*roots, machete), eUseUsed);
            const std::shared_ptr<ActiveObject> bridge = ObjectNamed(location.I2(), "Bridge");
            for (int board = 0; board < 3; ++board) {
                std::shared_ptr<Item> item =
                    LocationIItem(location, TLocationI::kBoards[board], location.I1(), location.I2());
                ASSERT_TRUE(bridge && bridge->mOnUse);
                ASSERT_EQ(bridge->mOnUse(*bridge, item), eUseUsed);
            }
            Run(100);
            break;
        }
        case kSearchBegun: {
            location.GoToSubGame(&location.I3());
            std::shared_ptr<Item> machete = LocationIMachete(location);
            const std::shared_ptr<ActiveObject> rootTrigg = ObjectNamed(location.I3(), "RootTrigg");
            ASSERT_TRUE(rootTrigg && rootTrigg->mOnUse);
            ASSERT_EQ(rootTrigg->mOnUse(*rootTrigg, machete), eUseUsed);
            // Made from its definition and not taken from the bar, so this step does not have to
            // wait for the cut root to arrive there.
            std::shared_ptr<Item> root =
                LocationIItem(location, TLocationI::kThickRoot, location.I3(), location.I3());
            ASSERT_EQ(location.mI3Island->mOnUse(*location.mI3Island, root), eUseUsed);
            Run(100);
            ASSERT_EQ(location.GetCurrentSubGame(), &location.IslandsSearch().GetSubGame());
            Bar(location)->EndModeChange();
            // One of the two pieces: the search is left half done, which is the state worth saving
            // here.
            TakeIslandPiece(location, "Element1");
            break;
        }
        case kSearchWon:
            // This step begins inside the search, also after a load, so the saved sub-scene has to
            // be the current one again.
            ASSERT_EQ(location.GetCurrentSubGame(), &location.IslandsSearch().GetSubGame());
            // After a load the panel has to turn to the list once more, and the recording bar
            // needs to be told that it has.
            Bar(location)->EndModeChange();
            TakeIslandPiece(location, "Element2");
            for (int step = 0; step < 600 && !location.mbI3HODone; ++step)
                Run(1);
            ASSERT_TRUE(location.mbI3HODone);
            Bar(location)->EndModeChange();
            ASSERT_EQ(location.GetCurrentSubGame(), &location.I3());
            break;
        case kRaft:
            location.GoToSubGame(&location.I3());
            for (const LocationBase::ItemRecord* record :
                 {&TLocationI::kStalsAll, &TLocationI::kThinRoots, &TLocationI::kLongPlank}) {
                // The loop follows the one order in which all three are consumed: the stalactites
                // first, because roots on an empty raft are not accepted, then the roots, then the
                // pole. The address of the record tells which sub-scene has the definition.
                std::shared_ptr<Item> item = LocationIItem(
                    location, *record, record == &TLocationI::kStalsAll ? location.I1() : location.I2(),
                    location.I3());
                ASSERT_EQ(location.mIsland2->mOnUse(*location.mIsland2, item), eUseUsed) << record->name;
            }
            Run(100);
            break;
        case kCrossing:
            location.GoToSubGame(&location.I3());
            // The three clicks only work in this order: relief and gate answer nothing until the
            // crossing has been made.
            Click(location.mIsland2);
            Click(location.mI3Relief);
            Click(location.mI3Gate);
            Run(100);
            ASSERT_TRUE(location.mGateGame);
            // The puzzle's own win (it is played in its own tests).
            DropPushedScreen(location.mGateGame);
            ASSERT_TRUE(location.mGateGame->mFinishCallback);
            // The finish reaches the location through the game's own callback and not by a direct
            // call, so the link between the two is tested too.
            location.mGateGame->mFinishCallback(1);
            break;
        case kStepCount:
            break;
        }
    }

    void TakeIslandPiece(TLocationI& location, const char* name)
    {
        HOSubgame& search = location.IslandsSearch();
        ASSERT_TRUE(search.GetList());
        std::shared_ptr<Item> piece;
        for (const auto& object : search.GetSubGame().mObjectsContainer->GetObjects())
            if (object->GetName() == name)
                piece = std::dynamic_pointer_cast<Item>(object);
        ASSERT_TRUE(piece) << name;
        const int left = search.GetList()->GetRemaining();
        ASSERT_TRUE(location.TakeItem(piece.get()));
        // Lets go of the piece before waiting, so this helper does not keep an object of the
        // location alive beyond its time.
        piece.reset();
        for (int step = 0; step < 800 && search.GetList()->GetRemaining() == left; ++step)
            Run(1);
        ASSERT_EQ(search.GetList()->GetRemaining(), left - 1);
    }

    // The gate's click to the hand-over; the progress seen before it.
    void LeaveToJ(TLocationI& location, std::string& progress)
    {
        // Read before the click, since leaving changes the location. It is returned through the
        // reference because the ASSERT macros need a method without a return value.
        progress = LocationIProgress(location);
        const std::size_t screens = mApp.mScreenLog.size();
        CapturedLog levelLog;
        Click(location.mI3Gate);
        for (int step = 0; step < 50 && !location.mCutscene; ++step)
            Run(10);
        ASSERT_TRUE(location.mCutscene);
        location.GoToLocationJ();
        Run(5);
        const std::vector<std::string> log = ScreenLogFrom(screens);
        EXPECT_EQ(std::count(log.begin(), log.end(), "change screen TLocTest2"), 1);
        EXPECT_EQ(std::count_if(levelLog.Lines().begin(), levelLog.Lines().end(),
                                [](const std::string& line) {
                                    return line.rfind("LevelEvent : LevelEnd on 'TLocationI'", 0) == 0;
                                }),
                  1);
    }
};

TEST_F(LocationIResumeTest, SavedAfterTheBridgeDuringTheSearchOrAfterTheRaftItGoesOnToTheSameHandOver)
{
    // Played without a break: the progress at each save point and at the gate.
    std::string atStep[kStepCount];
    std::string uninterrupted;
    {
        // The unbroken play comes first and supplies the values to compare with; nothing about the
        // expected progress is written down by hand.
        const fs::path pictures = LUME_LOCATION_I_OUTPUT_DIR;
        fs::create_directories(pictures);
        const std::shared_ptr<TLocationI> location = ArrivePlain();
        for (int step = 0; step < kStepCount; ++step) {
            ASSERT_NO_FATAL_FAILURE(Play(*location, Step(step)));
            // Recorded right after the step and before the extra steps for the picture, because
            // the resumed rounds save at the same moment.
            atStep[step] = LocationIProgress(*location);
            const char* picture = step == kBridge     ? "i2-bridge.png"
                                  : step == kRaft     ? "i3-raft.png"
                                  : step == kCrossing ? "i3-gate-island.png"
                                                      : nullptr;
            if (picture != nullptr) {
                // A little over half a second for the fades, so the picture shows the finished
                // change.
                Run(60);
                DrawWindowPng((pictures / picture).string());
                EXPECT_TRUE(fs::exists(pictures / picture)) << picture;
            }
        }
        ASSERT_NO_FATAL_FAILURE(LeaveToJ(*location, uninterrupted));
        DropLocation();
    }
    // Three kinds of save point: between two tasks, in the middle of the search, and just before
    // the crossing.
    for (const Step savedAfter : {kBridge, kSearchBegun, kRaft}) {
        SCOPED_TRACE(::testing::Message() << "saved after step " << int(savedAfter));
        // Each round starts from a fresh arrival.
        fs::remove(ProfileStatePath());
        {
            // Plays up to the save point and then gives up every reference, so the second location
            // below starts from the file alone.
            std::shared_ptr<TLocationI> first = ArrivePlain();
            for (int step = 0; step <= savedAfter; ++step)
                ASSERT_NO_FATAL_FAILURE(Play(*first, Step(step)));
            first->SaveLocation();
            first.reset();
            DropLocation();
        }
        const std::shared_ptr<TLocationI> location = ArrivePlain();
        // The first comparison is made at once after the load, before any further step could hide
        // a difference.
        EXPECT_EQ(LocationIProgress(*location), atStep[savedAfter]);
        if (savedAfter == kSearchBegun)
            EXPECT_EQ(location->IslandsSearch().GetList()->GetRemaining(), 1);
        // Goes on with the step after the saved one. After a save at kSearchBegun this is
        // kSearchWon, which finds the second piece only.
        for (int step = savedAfter + 1; step < kStepCount; ++step)
            ASSERT_NO_FATAL_FAILURE(Play(*location, Step(step)));
        std::string progress;
        ASSERT_NO_FATAL_FAILURE(LeaveToJ(*location, progress));
        // The second comparison, at the gate: wherever the play was interrupted, it has to arrive
        // in the same state as the one without a break.
        EXPECT_EQ(progress, uninterrupted);
        DropLocation();
    }
}

} // namespace
} // namespace Lume::Testing
