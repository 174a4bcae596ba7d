// The temple entrance (TLocationB) on the sample data's own files: how it is
// built, its registered handlers, the scene its set-up builds, the entrance
// puzzle's handlers and eyes, and its saved state.

#include "locations/TLocationB.h"
#include "locations/support/LocationTestSupport.h"

#include "common/MersenneTwister.h"
#include "clips/Clip.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "cutscenes/Cutscene.h"
#include "game/ChangeLocationPtr.h"
#include "game/Hint.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "minigames/SlidersMinigame.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemContainer.h"
#include "objects/ItemSlot.h"
#include "objects/NotebookInfo.h"
#include "objects/ObjectsContainer.h"
#include "profiles/PlayerProfile.h"
#include "support/CapturedLog.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/TransformTree.h"
#include "widgets/ButtonEx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;
using LocationBEye = TLocationB::Eye;

// A location B whose bat flights are counted instead of flown.
class BatCountingLocationB : public TLocationB {
public:
    using TLocationB::TLocationB;
    // The base flight is deliberately not called, so this override makes no bat sprite and queues
    // no next flight; a test sees just how often the bound call reached the object.
    void makeanimbat() override { ++mFlights; }
    int mFlights = 0;
};

// Fixture for the tests that call B's handlers directly, without playing through the screens. The
// constructor prepares what a set-up needs (a profile, the pictures, a hint font), and the static
// helpers below find objects, make items and use them. StaticLocationMakers stands first in the
// base list, so it is constructed before LocationTest and destroyed after it.
class LocationBTest : public StaticLocationMakers, public LocationTest {
protected:
    // The scene's and the items' pictures, which the game's groups hold.
    LocationBTest()
    {
        // Makes a profile active before any location arrives, so the tests have a state file to
        // save to and load from; the one test that wants no profile clears it again itself.
        UseProfile();
        std::vector<SolidImage> images;
        // Every picture of the sample scene.
        for (const char* id : {"IMAGE_ENTERANCE_CRISTAL_BLUE",
                               "IMAGE_ENTERANCE_CRISTAL_BLUE_ICON",
                               "IMAGE_ENTERANCE_CRISTAL_BLUE_INVTR",
                               "IMAGE_ENTERANCE_CRISTAL_WHITE",
                               "IMAGE_ENTERANCE_CRISTAL_WHITE_ICON",
                               "IMAGE_ENTERANCE_CRISTAL_WHITE_INVTR",
                               "IMAGE_ENTERANCE_CRISTAL_ORANGE",
                               "IMAGE_ENTERANCE_CRISTAL_ORANGE_ICON",
                               "IMAGE_ENTERANCE_CRISTAL_ORANGE_INVTR",
                               "IMAGE_ENTERANCE_CRISTAL_GREEN",
                               "IMAGE_ENTERANCE_CRISTAL_GREEN_ICON",
                               "IMAGE_ENTERANCE_CRISTAL_GREEN_INVTR",
                               "IMAGE_ENTERANCE_SCALE",
                               "IMAGE_ENTERANCE_SCALE_ICON",
                               "IMAGE_ENTERANCE_TOOTH",
                               "IMAGE_ENTERANCE_TOOTH_ICON",
                               "IMAGE_ENTERANCE_ROCK",
                               "IMAGE_ENTERANCE_ROCK_ICON",
                               "IMAGE_ENTERANCE_STICK",
                               "IMAGE_ENTERANCE_STICK_ICON",
                               "IMAGE_CAMP_MACHETE",
                               "IMAGE_ARROW",
                               "IMAGE_MINIGAME_POINTER",
                               "IMAGE_SCENE_ENTERANCE_LAYER02",
                               "IMAGE_ENTERANCE_STATUE",
                               "IMAGE_ENTERANCE_TREETRUNK_1",
                               "IMAGE_ENTERANCE_TREETRUNK_2",
                               "IMAGE_ENTERANCE_TOOTH_GLOW",
                               "IMAGE_ENTERANCE_SCALE_GLOW",
                               "IMAGE_ENTERANCE_SIGN_POLE_1",
                               "IMAGE_ENTERANCE_SIGN_POLE_2",
                               "IMAGE_ENTERANCE_SIGN_POLE_3",
                               "IMAGE_ENTERANCE_SIGN_POLE_4",
                               "IMAGE_ENTERANCE_TOOTH_SNAKE",
                               "IMAGE_ENTERANCE_SCALE_SNAKE",
                               "IMAGE_ENTERANCE_TEMPLE_HOLE",
                               "IMAGE_ENTERANCE_CRYS_GLOW",
                               "IMAGE_SCENE_ENTERANCE_GATE",
                               "IMAGE_SCENE_ENTERANCE_GATE_GLOW",
                               "IMAGE_SCENE_ENTERANCE_SLIDERS",
                               "IMAGE_SCENE_ENTERANCE_CHILDREN_TRACE"})
            images.push_back({id, 20, 20, 0xFF808080u});
        // The ids are gathered first and loaded in one call under one name. A derived fixture that
        // needs more pictures makes a second call under another name, as LocationBPlayTest does
        // with EntranceGateTest.
        LoadSolidImages("EntranceTest", images);
        // The message box keeps its text only with a font.
        mHintFont = Hint::GetHintFont();
        // The hint font sits behind static calls and outlives a single test, so the old one has to
        // be read into mHintFont before this line replaces it. Without the swap, the tests that
        // compare GetMessageBox()->GetText() with a sentence would find no text.
        Hint::SetHintFont(mApp.mpResourceManager->GetFont(kTestFont));
    }
    // A derived destructor's body runs before its bases are torn down, so the old font is back in
    // place while the fixture's app and its resource manager still exist.
    ~LocationBTest() override { Hint::SetHintFont(mHintFont); }

    // Arrives with a new TLocationB. The static cast holds as long as Arrive returns the very
    // location it was given; if it returned another class, the cast would not notice. Called again
    // after DropLocation on the same profile, it loads the state the earlier visit saved, which
    // the reload tests rely on.
    std::shared_ptr<TLocationB> ArriveB()
    {
        return std::static_pointer_cast<TLocationB>(Arrive(std::make_shared<TLocationB>(&mApp)));
    }

    // Looks in the main sub-scene alone, so objects of the hidden-object search are not found
    // through it.
    static std::shared_ptr<ActiveObject> Object(TLocationB& location, const std::string& name)
    {
        return ObjectNamed(location.MainScene(), name);
    }

    // Builds a new item from its record instead of picking up the one lying in the scene. A test
    // can thus use a stone or crystal at once, without first playing the click or the use that
    // would reveal it.
    static std::shared_ptr<Item> MakeItem(TLocationB& location, const LocationBase::ItemRecord& record)
    {
        return location.CreateItemFromDef(record.Names());
    }

    // The item used on the object through its bound use handler.
    static eUseResult UseOn(TLocationB& location, const char* object, std::shared_ptr<Item>& item)
    {
        // A missing object, or one without a use handler, is answered with -1 further down. No
        // expectation in these tests names that value, so the caller's comparison fails with a
        // readable message instead of the test crashing on an empty function.
        const std::shared_ptr<ActiveObject> target = Object(location, object);
        if (!target || !target->mOnUse)
            return eUseResult(-1);
        // The handler receives the caller's own pointer by reference. After eUseUsed the tests
        // find that pointer empty, because the item is used up; after eUseWarning or eUseNotTaken
        // it still holds the item.
        return target->mOnUse(*target, item);
    }

    // The tooth and the scale given: all four eyes exist.
    static void OpenBothSnakes(TLocationB& location)
    {
        std::shared_ptr<Item> tooth = MakeItem(location, TLocationB::kStoneTooth);
        // kPlacedItems is addressed by position throughout these tests: 0 is BlCrys, 1 StoneL, 2
        // Rock and 3 Stick. Reordering that table would hand the wrong item to the handlers here
        // without any compile error.
        std::shared_ptr<Item> scale = MakeItem(location, TLocationB::kPlacedItems[1]);
        // A fatal assertion returns from this helper alone, not from the test that called it.
        // Callers therefore wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on with
        // eyes that do not exist.
        ASSERT_EQ(UseOn(location, "Tooth_Place", tooth), eUseUsed);
        ASSERT_EQ(UseOn(location, "Scale", scale), eUseUsed);
    }

    // Returns null both when the path names no clip and when the clip's content is something other
    // than a TFaderInf, so callers assert the result before using it.
    static std::shared_ptr<Lume::TFaderInf> FaderAt(TLocationB& location, const char* path)
    {
        const std::shared_ptr<ClipBase> clip = location.MainScene().mScene->FindObject(path);
        return clip ? std::dynamic_pointer_cast<Lume::TFaderInf>(clip->GetContent()) : nullptr;
    }

    // Searches by the hint's id, not by its place in the table: id 150 is far from index 150.
    // Returns null when no hint has the id.
    static std::shared_ptr<TakeUseGamesBase::cHintBase> HintWithId(TLocationB& location, int id)
    {
        for (const std::shared_ptr<TakeUseGamesBase::cHintBase>& hint : location.GetHints())
            if (hint->GetId() == id)
                return hint;
        return nullptr;
    }

    // Member initialisers run after the bases and before the constructor's body. So mEnvironment
    // already exists when this folder is made, and the folder is ready when the body starts
    // loading.
    SamplePropertiesFolder mFolder{mEnvironment.Path() / "entrance"};
    Font* mHintFont = nullptr;
};

// --- Construction, registration, factory ---------------------------------------------

TEST_F(LocationBTest, TheArrivalConstructorBuildsTheFrameAndTheDefaultOneOnlyTheRecords)
{
    // Arriving at the fixture may already have logged host calls, so the log is emptied before
    // each of the two constructions and afterwards holds just what that constructor asked for.
    mHost.mCalls.clear();
    const auto arrived = std::make_shared<TLocationB>(&mApp);
    EXPECT_EQ(mHost.mCalls, (std::vector<std::string>{"FindGroupExtractor EntranceGame",
                                                      "FindGroupExtractor SlidersGame"}));
    mHost.mCalls.clear();
    const auto loaded = std::make_shared<TLocationB>();
    EXPECT_TRUE(mHost.mCalls.empty());

    // Both constructors must agree on the list of sub-games, since a saved state refers to the
    // same records: the main scene comes first, the search second, and the third entry is null.
    for (TLocationB* location : {arrived.get(), loaded.get()}) {
        const auto& subGames = *location->GetSubGames();
        EXPECT_EQ(subGames[0], &location->MainScene());
        EXPECT_EQ(subGames[1], &location->GetHoSubgame().GetSubGame());
        EXPECT_EQ(subGames[2], nullptr);
        EXPECT_FALSE(location->mHoDone || location->mSlidersDone);
        EXPECT_EQ(location->GetTypeName(), "TLocationB");
    }
    EXPECT_EQ(arrived->GetCurrentSubGame(), &arrived->MainScene());
    ASSERT_TRUE(arrived->MainScene().mScene);
    // The scene object exists as soon as the location is constructed, but it is still empty: the
    // gate's clip appears when the set-up has run, so nothing may look up clips before that.
    EXPECT_FALSE(arrived->MainScene().mScene->FindObject("_root.Gate"));
    // The flag reads true here, before any set-up. After an arrival it follows the profile
    // instead, and is false for one that has not yet seen the help text.
    EXPECT_TRUE(arrived->mHelpHintShowed);
    // Stopped after the records: nothing current, the flag left to the state.
    EXPECT_EQ(loaded->GetCurrentSubGame(), nullptr);
    EXPECT_FALSE(loaded->mHelpHintShowed);
}

TEST_F(LocationBTest, TheFactoryBuildsTheEntrance)
{
    const int index = FindLocationClass("TLocationB");
    // The index has to be proved non-negative before the cast to std::size_t below, where -1 would
    // turn into a huge subscript.
    ASSERT_GE(index, 0);
    ASSERT_TRUE(mStaticMakers[std::size_t(index)]);
    EXPECT_NE(std::dynamic_pointer_cast<TLocationB>(mStaticMakers[std::size_t(index)](&mApp)), nullptr);
}

TEST_F(LocationBTest, TheNineteenHandlersAndTheSavedStepsAreRegisteredInOrder)
{
    // Vectors compare element by element, so this list fixes the order as well as the names and
    // kinds. A handler added in the middle, or renamed, fails here even when the counts further
    // down are adjusted to match.
    const std::vector<RegisteredHandler> expected = {
        {"TLocationB::trunkuse", "click"},
        {"TLocationB::statuteuse", "click"},
        {"TLocationB::leftsnakeclick", "click"},
        {"TLocationB::rightsnakeclick", "click"},
        {"TLocationB::gateclick", "click"},
        {"TLocationB::childrentrace", "click"},
        {"TLocationB::blueeye", "slot"},
        {"TLocationB::orangeEye", "slot"},
        {"TLocationB::greenEye", "slot"},
        {"TLocationB::whiteEye", "slot"},
        {"TLocationB::eyeInOut", "slot"},
        {"TLocationB::leftsnakeint", "use"},
        {"TLocationB::rightsnakeinit", "use"},
        {"TLocationB::wallholeuse", "use"},
        {"TLocationB::showtrace", "object and flag"},
        {"TLocationB::makeanimalsound", "void()"},
        {"TLocationB::makeanimbat", "void()"},
        {"TLocationB::mOnHoCompleted", "void()"},
        {"TLocationB::mActivateSlidersGate", "void()"},
        {"TLocationB::mOpenSlidersGate", "void()"},
        {"TLocationB::mFinishTracePrompt", "void()"},
        {"TLocationB::mGoToNextLocation", "void()"},
        {"TLocationB::mBlinkSnakeEyes", "void(bool)"},
        {"TLocationB::mPlayCutscene2", "void()"},
        {"TLocationB::mEnterHoScene", "void()"},
    };
    const std::vector<RegisteredHandler> handlers = RegisteredHandlers<TLocationB>("TLocationB");
    EXPECT_EQ(handlers, expected);
    std::map<std::string, int> counts;
    for (const RegisteredHandler& handler : handlers)
        ++counts[handler.second];
    // The counts add up to the 25 entries above: 9 + 1 + 6 + 1 + 5 + 3. A handler registered under
    // the wrong signature would move from one kind to another.
    EXPECT_EQ(counts, (std::map<std::string, int>{
                          {"void()", 9}, {"void(bool)", 1}, {"click", 6}, {"object and flag", 1}, {"slot", 5}, {"use", 3}}));
}

TEST_F(LocationBTest, ABoundBatFlightIsSavedByNameAndRunsTheObjectsOwnOverride)
{
    // Bound through the registered member, a subclass's override runs.
    BatCountingLocationB bats(&mApp);
    // The bound member is TLocationB's and the object pointer is cast to TLocationB, so the call
    // is recorded under the base's name. Calling through a pointer to a virtual member still
    // dispatches on the real object, which is why flight() below raises the subclass's counter.
    const std::function<void()> flight =
        BindMember(&TLocationB::makeanimbat, static_cast<TLocationB*>(&bats));
    EXPECT_EQ(BoundHandlerName(flight), "TLocationB::makeanimbat");
    flight();
    EXPECT_EQ(bats.mFlights, 1);

    // Saved as the pending call, it comes back under its name.
    std::shared_ptr<TLocationB> first = ArriveB();
    // mPendingCall serves here merely as a saved field that can carry any void() handler; in play
    // it is the trace stage that fills it.
    first->mPendingCall = BindMember(&TLocationB::makeanimbat, first.get());
    EXPECT_EQ(SavedFormAndSize([&](BinaryOArchive& ar) { SaveBoostFunction(ar, first->mPendingCall); }),
              std::make_pair(4, 4));
    first->SaveLocation();
    // The test's own reference is released before DropLocation, so that this pointer cannot keep
    // the first location alive beside the second one.
    first.reset();
    DropLocation();
    const std::shared_ptr<TLocationB> second = ArriveB();
    EXPECT_EQ(BoundHandlerName(second->mPendingCall), "TLocationB::makeanimbat");
    DropLocation();
}

// --- Set-up ----------------------------------------------------------------------------

TEST_F(LocationBTest, TheSetUpBuildsTheObjectsWithTheirHandlers)
{
    struct Row {
        const char* name;
        const char* click;
        const char* use;
        // Points to the data member of TLocationB that must hold the very same object as the
        // scene's list, or is null when there is no such member to compare.
        std::shared_ptr<ActiveObject> TLocationB::*member;
    };
    // The rows stand in the order in which the set-up adds the objects, because the loop below
    // compares by index. An empty handler name means that nothing may be bound there.
    const Row expected[] = {
        {"GateButt", "TLocationB::gateclick", "", &TLocationB::mGateButt},
        {"Snake_1", "TLocationB::leftsnakeclick", "", &TLocationB::mSnake1},
        {"Snake_2", "TLocationB::rightsnakeclick", "", &TLocationB::mSnake2},
        {"Tooth_Place", "", "TLocationB::leftsnakeint", nullptr},
        {"Scale", "", "TLocationB::rightsnakeinit", nullptr},
        {"StoneLocker", "", "TLocationB::wallholeuse", nullptr},
        {"ChildrenTrace", "TLocationB::childrentrace", "", &TLocationB::mChildrenTrace},
        {"GateMinigamepointer", "", "", nullptr},
        {"Eye_Green", "", "", nullptr},
        {"UseTrunk_ShowOrCrystal", "TLocationB::trunkuse", "", nullptr},
        {"UseStatue_ShowTooth", "TLocationB::statuteuse", "", nullptr},
    };
    const std::shared_ptr<TLocationB> location = ArriveB();
    const auto& objects = location->MainScene().mObjects;
    // The sizes must match before the loop starts, because the loop runs over the real objects and
    // uses the same index into the fixed table.
    ASSERT_EQ(objects.size(), std::size(expected));
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const Row& row = expected[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(objects[i]->GetName(), row.name);
        EXPECT_EQ(BoundHandlerName(objects[i]->mOnClick), row.click);
        EXPECT_EQ(BoundHandlerName(objects[i]->mOnUse), row.use);
        if (row.member != nullptr)
            EXPECT_EQ((*location).*(row.member), objects[i]);
        // The gate's minigame pointer waits, switched off, for the gate sequence.
        EXPECT_EQ(objects[i]->IsActive(), objects[i]->GetName() != "GateMinigamepointer");
    }
    // A click at each button's centre reaches that object alone.
    for (const std::shared_ptr<ActiveObject>& object : objects) {
        const std::shared_ptr<ButtonEx> button = object->GetButton();
        ASSERT_TRUE(button);
        const float x = button->mX + float(button->mWidth) / 2.0f;
        const float y = button->mY + float(button->mHeight) / 2.0f;
        for (const std::shared_ptr<ActiveObject>& other : objects) {
            const std::shared_ptr<ButtonEx> b = other->GetButton();
            // The rectangle is half-open: with mX 10 and mWidth 20, 10 lies inside and 30 does
            // not, so buttons that merely share an edge pass. It is the centre that is tested
            // against the others, so buttons whose borders overlap a little pass as well.
            if (other != object)
                EXPECT_FALSE(x >= b->mX && x < b->mX + float(b->mWidth) && y >= b->mY &&
                             y < b->mY + float(b->mHeight))
                    << object->GetName() << " lies on " << other->GetName();
        }
    }
    // The arrow and the pointer wait on the gate.
    ASSERT_TRUE(location->mArrowToC);
    EXPECT_EQ(location->mArrowToC->GetName(), "MacroC");
    EXPECT_EQ(location->mArrowToC->GetLibraryClip(), "ArrowL");
    EXPECT_EQ(location->mArrowToC->GetSound(), "SND_COMMON_MACRO_PTR");
    ASSERT_TRUE(location->mGatePointer);
    EXPECT_EQ(location->mGatePointer->GetName(), "GateMinigamepointer");
    EXPECT_EQ(location->mGatePointer->GetTarget(), location->mGateButt);
    EXPECT_FALSE(location->mGatePointer->IsEnabled());
    DropLocation();
}

TEST_F(LocationBTest, TheSetUpStartsWithTheGreenEyeFilledAndTheOtherItemsInPlace)
{
    const std::shared_ptr<TLocationB> location = ArriveB();
    const std::shared_ptr<ItemSlot>& green = location->mEyeSlots[TLocationB::kGreenEye];
    ASSERT_TRUE(green);
    ASSERT_TRUE(green->mHeldItem);
    EXPECT_EQ(green->mHeldItem->GetName(), "GreenCrys");
    EXPECT_TRUE(green->mbLocked);
    EXPECT_TRUE(green->mbRefused) << "the green crystal is no success of the player's";
    EXPECT_TRUE(green->mbSwap);
    // The crystal placed by the set-up counts both as inserted and as right, so both counters
    // start at 1, not 0. The three crystals the player adds then bring them to 4, the number the
    // gate waits for.
    EXPECT_EQ(location->mCorrectCrystals, 1);
    EXPECT_EQ(location->mInsertedCrystals, 1);
    // The other three slots do not exist yet, which is different from being empty. They are made
    // when the snakes receive their stones, so code that walks mEyeSlots has to expect null
    // pointers until then.
    EXPECT_FALSE(location->mEyeSlots[TLocationB::kBlueEye] || location->mEyeSlots[TLocationB::kOrangeEye] ||
                 location->mEyeSlots[TLocationB::kWhiteEye]);
    EXPECT_EQ(BoundHandlerName(green->mOnSuccess), "TLocationB::greenEye");
    EXPECT_EQ(BoundHandlerName(green->mOnChange), "TLocationB::eyeInOut");

    // The four placed items lie in the main sub-scene's container, each where its clip is.
    const Scene& scene = *location->MainScene().mScene;
    std::vector<std::string> placed;
    for (const std::shared_ptr<BaseObject>& object : location->MainScene().mObjectsContainer->GetObjects()) {
        // The container holds BaseObjects of more than one kind; the cast keeps the ones that are
        // items, so other objects in it do not disturb the list compared below.
        if (!std::dynamic_pointer_cast<Item>(object))
            continue;
        placed.push_back(object->GetName());
        const std::shared_ptr<ClipBase> clip = scene.FindObject("_root." + object->GetName());
        ASSERT_TRUE(clip) << object->GetName();
        EXPECT_EQ(object->GetPosition(), clip->GetWorldPosition()) << object->GetName();
    }
    EXPECT_EQ(placed, (std::vector<std::string>{"BlCrys", "StoneL", "Rock", "Stick"}));

    // The machete comes into the inventory.
    const auto& first = location->GetInventory()->GetGroup(0).mItems;
    // Guards the call to front() in the next line, which would be undefined on an empty group.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front()->GetName(), "Machete");

    EXPECT_EQ(location->GetHoSubgame().GetSceneFile(), TLocationB::kHoSceneFile);
    EXPECT_EQ(BoundHandlerName(location->GetHoSubgame().GetOnFinished()), "TLocationB::mOnHoCompleted");
    ASSERT_TRUE(location->GetCriticalMoments());
    float displayTime = 0.0f;
    // The fallback passed in is 0.0 while 1.0 is expected, so a missing variable cannot pass for
    // the right value.
    EXPECT_TRUE(location->GetCriticalMoments()->GetVarFloat("DisplayTime", displayTime, 0.0f));
    EXPECT_EQ(displayTime, 1.0f);
    EXPECT_EQ(location->GetCurrentSubGame(), &location->MainScene());
    EXPECT_TRUE(Discovered("B"));
    DropLocation();
}

TEST_F(LocationBTest, TheSetUpFillsTheHintTable)
{
    const std::shared_ptr<TLocationB> location = ArriveB();
    // A row reads: id, kind, object, item used on it, count, and the id of the hint that must be
    // done first, with -1 for none. For example {140, "use", "StoneLocker", "Stick", 1, 130} waits
    // until 130, the rock used on the same locker, is done.
    const HintRow expected[] = {
        {2, "pick", "BlCrys", "", 0, -1},
        {3, "pick", "OrCrys", "", 0, -1},
        {4, "pick", "WhCrys", "", 0, -1},
        {10, "pick", "BlCrys", "", 1, -1},
        {20, "pick", "StoneL", "", 1, -1},
        {30, "pick", "Rock", "", 1, -1},
        {40, "pick", "Stick", "", 1, -1},
        {50, "click", "UseStatue_ShowTooth", "", 1, -1},
        {60, "pick", "StoneK", "", 1, 50},
        {70, "use", "Tooth_Place", "StoneK", 1, 60},
        {80, "use", "Eye_Blue", "BlCrys", 1, 70},
        {90, "use", "Scale", "StoneL", 1, 20},
        {100, "click", "UseTrunk_ShowOrCrystal", "", 1, -1},
        {110, "pick", "OrCrys", "", 1, -1},
        {120, "use", "Eye_Orange", "OrCrys", 1, 110},
        {130, "use", "StoneLocker", "Rock", 1, 30},
        {140, "use", "StoneLocker", "Stick", 1, 130},
        {150, "pick", "WhCrys", "", 1, 140},
        {160, "use", "Eye_White", "WhCrys", 1, 150},
        {170, "click", "GateButt", "", 999, 160},
    };
    const auto& hints = location->GetHints();
    ASSERT_NO_FATAL_FAILURE(ExpectHintTable(hints, expected));
    // A hint with no count left is done; every hint belongs to the main scene.
    for (std::size_t i = 0; i < hints.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        // Hints 2, 3 and 4 start with count 0 and so count as done. They are spare pick-up hints
        // for the three crystals, given a count again when a crystal sits in the wrong eye and has
        // to be taken out.
        EXPECT_EQ(hints[i]->IsDone(), expected[i].count == 0);
        EXPECT_EQ(hints[i]->GetScene(), location->MainScene().mScene);
    }
    EXPECT_EQ(location->mBlueCrysHint, hints[0]);
    EXPECT_EQ(location->mOrangeCrysHint, hints[1]);
    EXPECT_EQ(location->mWhiteCrysHint, hints[2]);

    // The first hint that may show is 10; the gate's waits for 160.
    const auto open = std::find_if(hints.begin(), hints.end(), [](const auto& hint) {
        return !hint->IsDone() && hint->IsConditionMet();
    });
    ASSERT_NE(open, hints.end());
    EXPECT_EQ((*open)->GetId(), 10);
    const std::shared_ptr<TakeUseGamesBase::cHintBase> gate = HintWithId(*location, 170);
    EXPECT_FALSE(gate->IsConditionMet());
    // Hint 150 is the condition of 160, not of 170. Marking it done must leave the gate's hint
    // closed, which shows that a hint looks at its direct condition and not further down the
    // chain.
    HintWithId(*location, 150)->SetDone(true);
    EXPECT_FALSE(gate->IsConditionMet());
    HintWithId(*location, 160)->SetDone(true);
    EXPECT_TRUE(gate->IsConditionMet());
    DropLocation();
}

TEST_F(LocationBTest, TheSavedStateIsLoadedBeforeItIsWrittenInTheSameTick)
{
    std::shared_ptr<TLocationB> first = ArriveB();
    // Both flags are false after a fresh set-up, so finding them true in the next location proves
    // that they came from the file.
    first->mHoleOpened = true;
    first->mHoDone = true;
    first->SaveLocation();
    first.reset();
    DropLocation();

    std::shared_ptr<TLocationB> second = ArriveB();
    EXPECT_TRUE(second->mHoleOpened);
    EXPECT_TRUE(second->mHoDone);
    // By the end of the arrival both requests must have been served. A load still pending would
    // overwrite play later on, and a save served before the load would have replaced the stored
    // state with a fresh one.
    EXPECT_FALSE(second->IsLoadRequested() || second->IsSaveStateRequested());
    second.reset();
    DropLocation();
    // Written after the load: the file holds the loaded state, not a fresh one.
    const std::shared_ptr<TLocationB> third = ArriveB();
    EXPECT_TRUE(third->mHoleOpened);
    DropLocation();
}

TEST_F(LocationBTest, WithoutAProfileTheHelpFlagIsFalseAndNothingIsWritten)
{
    // The fixture's constructor has already activated a profile, so it has to be cleared before
    // the arrival, which would otherwise write its state file.
    GamesBase::ClearActiveProfile();
    const std::shared_ptr<TLocationB> location = ArriveB();
    EXPECT_FALSE(location->mHelpHintShowed);
    EXPECT_FALSE(fs::exists(ProfileStatePath()));
    DropLocation();
}

// --- The entrance puzzle ----------------------------------------------------------------

TEST_F(LocationBTest, UseHandlersAnswerAsThePuzzleStands)
{
    struct Case {
        const char* name;
        // Rock used on the locker first.
        bool holeOpened;
        const LocationBase::ItemRecord* item;
        const char* target;
        eUseResult answer;
    };
    const LocationBase::ItemRecord& stoneL = TLocationB::kPlacedItems[1];
    const LocationBase::ItemRecord& rock = TLocationB::kPlacedItems[2];
    const LocationBase::ItemRecord& stick = TLocationB::kPlacedItems[3];
    // The two refusals differ. A snake offered the other snake's stone answers with a warning,
    // while the locker answers anything out of turn with not taken: the stick before the rock, a
    // second rock, or an item it has no use for.
    const Case cases[] = {
        {"StoneK on the scale", false, &TLocationB::kStoneTooth, "Scale", eUseWarning},
        {"StoneL on the tooth's place", false, &stoneL, "Tooth_Place", eUseWarning},
        {"Stick before the rock", false, &stick, "StoneLocker", eUseNotTaken},
        {"Rock again", true, &rock, "StoneLocker", eUseNotTaken},
        {"Machete on the locker", false, &TLocationB::kMachete, "StoneLocker", eUseNotTaken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<TLocationB> location = ArriveB();
        // Brings the locker to its second stage through the real handler instead of setting
        // mHoleOpened, so the changed message is tested along with it.
        if (c.holeOpened) {
            std::shared_ptr<Item> first = MakeItem(*location, rock);
            ASSERT_EQ(UseOn(*location, "StoneLocker", first), eUseUsed);
            EXPECT_FALSE(first);
            EXPECT_EQ(Object(*location, "StoneLocker")->GetMessageText(), L"Something could fit into this hole.");
        }
        std::shared_ptr<Item> item = MakeItem(*location, *c.item);
        ASSERT_TRUE(item);
        // Counted before the use: accepting a stone adds new objects to the scene, so an unchanged
        // count shows that the refused item set nothing off.
        const std::size_t objects = location->MainScene().mObjects.size();
        EXPECT_EQ(UseOn(*location, c.target, item), c.answer);
        EXPECT_TRUE(item) << "the item stays in hand";
        EXPECT_EQ(location->MainScene().mObjects.size(), objects);
        EXPECT_TRUE(Object(*location, c.target)->IsActive());
        EXPECT_FALSE(location->mEyeSlots[TLocationB::kBlueEye] || location->mEyeSlots[TLocationB::kWhiteEye]);
        DropLocation();
    }
}

TEST_F(LocationBTest, TheToothOpensTheLeftSnake)
{
    const std::shared_ptr<TLocationB> location = ArriveB();
    // The log has to be capturing before the stone is used, because the line looked for at the end
    // is written by the handler itself.
    CapturedLog log;
    std::shared_ptr<Item> tooth = MakeItem(*location, TLocationB::kStoneTooth);
    EXPECT_EQ(UseOn(*location, "Tooth_Place", tooth), eUseUsed);
    EXPECT_FALSE(tooth) << "used up";
    EXPECT_FALSE(Object(*location, "Tooth_Place")->IsActive());
    const std::shared_ptr<ItemSlot>& blue = location->mEyeSlots[TLocationB::kBlueEye];
    ASSERT_TRUE(blue);
    EXPECT_EQ(blue->GetName(), "Eye_Blue");
    EXPECT_TRUE(blue->mbSwap);
    // The new eye is empty and open, unlike the green one, which arrives filled and locked.
    EXPECT_FALSE(blue->mbLocked);
    EXPECT_EQ(BoundHandlerName(blue->mOnSuccess), "TLocationB::blueeye");
    EXPECT_EQ(BoundHandlerName(blue->mOnChange), "TLocationB::eyeInOut");
    ASSERT_TRUE(Object(*location, "StoneSymbol_1") && Object(*location, "StoneSymbol_2"));
    EXPECT_FALSE(Object(*location, "StoneSymbol_1")->mOnClick);
    // Once the eyes are open the snake has nothing more to tell, so both its click handler and its
    // message are taken away; a click that remained would go on glowing for a stone already given.
    EXPECT_FALSE(location->mSnake1->mOnClick);
    EXPECT_EQ(location->mSnake1->GetMessageText(), L"");
    const Scene& scene = *location->MainScene().mScene;
    for (const char* shown : {"_root.Sign_Pole_1", "_root.Sign_Pole_2", "_root.SnakeToothOK"})
        EXPECT_TRUE(ClipShown(scene, shown)) << shown;
    // Clips of the right snake have to stay hidden, so a handler that opened both snakes with one
    // stone would fail here.
    for (const char* hidden : {"_root.Sign_Pole_3", "_root.SnakeScaleOK"})
        EXPECT_FALSE(ClipShown(scene, hidden)) << hidden;
    EXPECT_TRUE(LocationLogHas(log, " Oczy lewego węża się otwierają ;]"));
    DropLocation();
}

TEST_F(LocationBTest, ASnakeClickGlowsOnceUntilItsEyesOpen)
{
    const std::shared_ptr<TLocationB> location = ArriveB();
    const std::shared_ptr<Lume::TFaderInf> glow = FaderAt(*location, "_root.ToothGlow");
    ASSERT_TRUE(glow);
    EXPECT_FALSE(glow->IsRunning());
    location->mSnake1->mOnClick(*location->mSnake1);
    EXPECT_TRUE(glow->IsRunning());
    // One repetition is one rise and one fall, after which the fader stops by itself and the next
    // click can start it again.
    EXPECT_EQ(glow->GetRepeatCount(), 1);
    // A click while it glows does not restart it.
    for (int tick = 0; tick < 30; ++tick)
        glow->Tick();
    // After 30 ticks the glow has moved away from its start, so a restart would show as a jump in
    // alpha. No tick runs between this reading and the comparison, which is why exact equality can
    // be asked for.
    const float alpha = glow->GetAlpha();
    location->mSnake1->mOnClick(*location->mSnake1);
    EXPECT_EQ(glow->GetAlpha(), alpha);
    // The cap of 400 ticks makes a glow that does not end fail the check below instead of hanging
    // the test.
    for (int step = 0; step < 400 && glow->IsRunning(); ++step)
        glow->Tick();
    EXPECT_FALSE(glow->IsRunning()) << "one rise and one fall";

    // The right snake's eyes opened: its click is gone and the handler does nothing.
    const std::shared_ptr<Lume::TFaderInf> scaleGlow = FaderAt(*location, "_root.ScaleGlow");
    ASSERT_TRUE(scaleGlow);
    std::shared_ptr<Item> scale = MakeItem(*location, TLocationB::kPlacedItems[1]);
    ASSERT_EQ(UseOn(*location, "Scale", scale), eUseUsed);
    EXPECT_FALSE(location->mSnake2->mOnClick);
    // With the click binding gone, the handler is called directly, to prove that it refuses by its
    // own state as well and does not rely on being unbound.
    location->rightsnakeclick(*location->mSnake2);
    EXPECT_FALSE(scaleGlow->IsRunning());
    DropLocation();
}

TEST_F(LocationBTest, CrystalsInTheEyesAreCountedAndTheirHintsFollowThem)
{
    const std::shared_ptr<TLocationB> location = ArriveB();
    ASSERT_NO_FATAL_FAILURE(OpenBothSnakes(*location));
    const auto& eyes = location->mEyeSlots;
    const std::shared_ptr<TakeUseGamesBase::cHintBase> blueHint = location->mBlueCrysHint;
    CapturedLog log;

    // The blue crystal in the white eye: wrong, counted as inserted only.
    std::shared_ptr<Item> blue = MakeItem(*location, TLocationB::kPlacedItems[0]);
    // PutItem takes its argument by reference and may change it. The second pointer is the one
    // given away, so blue keeps the crystal for the comparisons that follow.
    std::shared_ptr<Item> held = blue;
    // False means wrong, not refused: the eye still keeps the crystal. That is how the inserted
    // count can run ahead of the correct count, here 2 against 1.
    EXPECT_FALSE(eyes[TLocationB::kWhiteEye]->PutItem(held));
    EXPECT_EQ(eyes[TLocationB::kWhiteEye]->mHeldItem, blue);
    EXPECT_EQ(blue->GetPosition(), eyes[TLocationB::kWhiteEye]->GetPosition());
    EXPECT_EQ(location->mInsertedCrystals, 2);
    EXPECT_EQ(location->mCorrectCrystals, 1);
    // The player now has to pick the crystal out of the wrong eye, so its spare hint gets a count
    // again and is no longer done. Taking the crystal out closes that hint once more.
    EXPECT_EQ(blueHint->GetCount(), TLocationB::kCrystalHintRearmed);
    EXPECT_FALSE(blueHint->IsDone());
    EXPECT_FALSE(eyes[TLocationB::kWhiteEye]->mbLocked);

    // Taken out again: the hint is done.
    EXPECT_EQ(eyes[TLocationB::kWhiteEye]->TakeHeldItem(), blue);
    EXPECT_EQ(location->mInsertedCrystals, 1);
    EXPECT_TRUE(blueHint->IsDone());

    // Right: the eye locks at once and keeps its crystal.
    held = blue;
    EXPECT_TRUE(eyes[TLocationB::kBlueEye]->PutItem(held));
    EXPECT_TRUE(eyes[TLocationB::kBlueEye]->mbLocked);
    EXPECT_FALSE(eyes[TLocationB::kBlueEye]->mbRefused) << "the player's first success counts";
    // A locked eye answers null and keeps what it holds, so a crystal in its right place cannot be
    // lost and the correct count has no way down from there.
    EXPECT_EQ(eyes[TLocationB::kBlueEye]->TakeHeldItem(), nullptr);
    EXPECT_EQ(location->mCorrectCrystals, 2);
    EXPECT_TRUE(blueHint->IsDone());
    // The flag is true until the eye's first success and falls with it, so whatever belongs to a
    // first success cannot happen twice.
    EXPECT_FALSE(location->mBlueEyeFirst);
    EXPECT_TRUE(LocationLogHas(log, "Wsadzonych kamieni: 2\n"));
    EXPECT_TRUE(LocationLogHas(log, " Oko lewego węża ok"));
    DropLocation();
}

TEST_F(LocationBTest, TheFourthCrystalLightsTheGateOrTellsThatOneIsWrong)
{
    struct Case {
        const char* name;
        // The crystal put into the white eye last.
        const LocationBase::ItemRecord* last;
        bool lit;
    };
    // Green is already in its own eye, so blue and orange bring the correct count to 3. The last
    // crystal then decides: white makes it 4 and lights the gate, while a second green makes 4
    // inserted with 3 correct, which is the state the message is for.
    const Case cases[] = {
        {"four right", &TLocationB::kWhiteCrystal, true},
        {"three right, one wrong", &TLocationB::kGreenCrystal, false},
    };
    // The help text, which the right snake shows once, has been seen: only the eyes' message can show.
    UseProfile()->SetBool(TLocationB::kHelpHintShown, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<TLocationB> location = ArriveB();
        ASSERT_NO_FATAL_FAILURE(OpenBothSnakes(*location));
        auto& eyes = location->mEyeSlots;
        std::shared_ptr<Item> blue = MakeItem(*location, TLocationB::kPlacedItems[0]);
        ASSERT_TRUE(eyes[TLocationB::kBlueEye]->PutItem(blue));
        std::shared_ptr<Item> orange = MakeItem(*location, TLocationB::kOrangeCrystal);
        ASSERT_TRUE(eyes[TLocationB::kOrangeEye]->PutItem(orange));
        // Checked with three crystals in place: the message must not come before the fourth eye is
        // filled, or it would nag a player who has made no mistake. A box that does not exist
        // counts as empty text.
        EXPECT_EQ(location->GetMessageBox() ? location->GetMessageBox()->GetText() : L"", L"");
        std::shared_ptr<Item> last = MakeItem(*location, *c.last);
        eyes[TLocationB::kWhiteEye]->PutItem(last);
        EXPECT_EQ(location->mInsertedCrystals, 4);
        EXPECT_EQ(location->mCorrectCrystals, c.lit ? 4 : 3);
        const std::wstring message = location->GetMessageBox() ? location->GetMessageBox()->GetText() : L"";
        EXPECT_EQ(message, c.lit ? L"" : L"The crystals are in the wrong order.");
        // With four right, each eye is locked. With one wrong, the right ones stay locked and the
        // wrong one must remain open, or the player could no longer correct it.
        for (const std::shared_ptr<ItemSlot>& eye : eyes)
            EXPECT_EQ(eye->mbLocked, c.lit || eye->mbSuccess) << eye->GetName();
        const std::shared_ptr<Lume::TFaderInf> gateGlow = FaderAt(*location, "_root.Gate.GateGlow");
        ASSERT_TRUE(gateGlow);
        EXPECT_EQ(gateGlow->IsRunning(), c.lit);
        // The over cursor is -1 until the gate is lit, so the lit gate can be told from the dark
        // one without playing the click.
        EXPECT_EQ(location->mGateButt->GetButton()->mOverCursor, c.lit ? TLocationB::kLitGateCursor : -1);
        if (c.lit) {
            EXPECT_EQ(location->mGateButt->GetMessageText(), L"");
            EXPECT_TRUE(FaderAt(*location, "_root.EyeWGlow")->IsRunning());
        }
        DropLocation();
    }
}

TEST_F(LocationBTest, TheTrunkTheStatueAndTheLockerGiveTheirItems)
{
    const std::shared_ptr<TLocationB> location = ArriveB();
    // Returns null for a name that is not in the container, so the assertion after each click or
    // use proves that the item was created by it.
    const auto itemNamed = [&](const std::string& name) -> std::shared_ptr<BaseObject> {
        for (const std::shared_ptr<BaseObject>& object :
             location->MainScene().mObjectsContainer->GetObjects())
            if (object->GetName() == name)
                return object;
        return nullptr;
    };
    const std::shared_ptr<ActiveObject> trunk = Object(*location, "UseTrunk_ShowOrCrystal");
    trunk->mOnClick(*trunk);
    EXPECT_FALSE(trunk->IsActive());
    ASSERT_TRUE(itemNamed("OrCrys"));
    // The three items appear in different ways: the orange and the white crystal take the position
    // of the object that gave them, while StoneK lies where its own clip is in the scene.
    EXPECT_EQ(itemNamed("OrCrys")->GetPosition(), trunk->GetPosition());
    const Scene& scene = *location->MainScene().mScene;
    EXPECT_FALSE(ClipShown(scene, "_root.TreeTrunk_1"));
    EXPECT_TRUE(ClipShown(scene, "_root.TreeTrunk_2"));

    const std::shared_ptr<ActiveObject> statue = Object(*location, "UseStatue_ShowTooth");
    statue->mOnClick(*statue);
    EXPECT_FALSE(statue->IsActive());
    ASSERT_TRUE(itemNamed("StoneK"));
    EXPECT_EQ(itemNamed("StoneK")->GetPosition(), scene.FindObject("_root.StoneK")->GetWorldPosition());

    const std::shared_ptr<ActiveObject> locker = Object(*location, "StoneLocker");
    std::shared_ptr<Item> rock = MakeItem(*location, TLocationB::kPlacedItems[2]);
    std::shared_ptr<Item> stick = MakeItem(*location, TLocationB::kPlacedItems[3]);
    // The locker needs the rock first and then the stick, the same order that hints 130 and 140
    // give. The rock leaves the locker active for the second use; the stick finishes it and brings
    // the white crystal.
    ASSERT_EQ(UseOn(*location, "StoneLocker", rock), eUseUsed);
    EXPECT_FALSE(ClipShown(scene, "_root.Temple_Hole"));
    EXPECT_TRUE(locker->IsActive());
    ASSERT_EQ(UseOn(*location, "StoneLocker", stick), eUseUsed);
    EXPECT_FALSE(stick);
    EXPECT_FALSE(locker->IsActive());
    ASSERT_TRUE(itemNamed("WhCrys"));
    EXPECT_EQ(itemNamed("WhCrys")->GetPosition(), locker->GetPosition());
    DropLocation();
}

// --- Reset and saved state ------------------------------------------------------------------

TEST_F(LocationBTest, ASecondStartKeepsTheDoneFlagsAndRefillsTheGreenEye)
{
    const std::shared_ptr<TLocationB> location = ArriveB();
    ASSERT_NO_FATAL_FAILURE(OpenBothSnakes(*location));
    location->mHoDone = true;
    location->mSlidersDone = true;
    // Set by hand to show that a new start leaves a pending call alone, just like the two done
    // flags, while the eyes and their counters are built again.
    location->mPendingCall = BindMember(&TLocationB::mActivateSlidersGate, location.get());
    // The copy keeps the first scene alive. Otherwise the new scene might be allocated at the same
    // address, and the inequality below would fail although the scene had been rebuilt.
    const std::shared_ptr<Scene> critical = location->GetCriticalMoments();
    // Without the file the second start has nothing to load, so what is found afterwards was
    // either kept in the object or built by the set-up.
    fs::remove(ProfileStatePath());
    // Start does not set up at once, so the loop steps until this count changes and gives up after
    // 200 steps; the checks below then fail instead of the test hanging.
    const int setUps = location->GetSetUpCount();
    location->Start();
    for (int step = 0; step < 200 && location->GetSetUpCount() == setUps; ++step)
        Run(1);
    Run(1);
    EXPECT_TRUE(location->mHoDone && location->mSlidersDone);
    EXPECT_EQ(BoundHandlerName(location->mPendingCall), "TLocationB::mActivateSlidersGate");
    EXPECT_NE(location->GetCriticalMoments(), critical);
    EXPECT_TRUE(location->GetCriticalMoments());
    // Both eye counters must fall back to 1. If they kept their old values, putting the green
    // crystal in again would add to them, and the gate could light with fewer than four crystals.
    EXPECT_EQ(location->mCorrectCrystals, 1);
    EXPECT_EQ(location->mInsertedCrystals, 1);
    ASSERT_TRUE(location->mEyeSlots[TLocationB::kGreenEye]);
    EXPECT_EQ(location->mEyeSlots[TLocationB::kGreenEye]->mHeldItem->GetName(), "GreenCrys");
    EXPECT_FALSE(location->mEyeSlots[TLocationB::kBlueEye]);
    EXPECT_TRUE(location->mBlueEyeFirst);
    DropLocation();
}

TEST_F(LocationBTest, TheRecorderListsTheSavedLayout)
{
    TLocationB location;
    // The comparison takes order, name and kind together, so moving a field or turning a flag into
    // a counter fails as surely as dropping it. The eye slots are recorded one by one, in the
    // order green, blue, orange, white.
    const std::vector<LocationFieldRecord> expected = {
        {"mBatSprite", "pointer"},
        {"mBlueEyeFirst", "flag"},
        {"mGreenEyeFirst", "flag"},
        {"mOrangeEyeFirst", "flag"},
        {"mWhiteEyeFirst", "flag"},
        {"mTraceFound", "flag"},
        {"mHelpHintShowed", "flag"},
        {"mArrowToC", "pointer"},
        {"mSnake1", "pointer"},
        {"mSnake2", "pointer"},
        {"mGateButt", "pointer"},
        {"mChildrenTrace", "pointer"},
        {"mCommand1", "pointer"},
        {"mCommand2", "pointer"},
        {"mPendingCall", "call"},
        {"mEyeSlots[kGreenEye]", "pointer"},
        {"mEyeSlots[kBlueEye]", "pointer"},
        {"mEyeSlots[kOrangeEye]", "pointer"},
        {"mEyeSlots[kWhiteEye]", "pointer"},
        {"mHoleOpened", "flag"},
        {"mHoDone", "flag"},
        {"mCorrectCrystals", "counter"},
        {"mInsertedCrystals", "counter"},
        {"mSlidersDone", "flag"},
        {"mGatePointer", "pointer"},
        {"mBlueCrysHint", "pointer"},
        {"mOrangeCrysHint", "pointer"},
        {"mWhiteCrysHint", "pointer"},
        {"mHoSubgame", "subgame"},
    };
    EXPECT_EQ(location.RecordFields(), expected);
}

TEST_F(LocationBTest, ASavedPuzzleReloadsAndIsFinishedAfterwards)
{
    std::shared_ptr<TLocationB> first = ArriveB();
    ASSERT_NO_FATAL_FAILURE(OpenBothSnakes(*first));
    // Blue in the white eye (wrong), orange in its own.
    std::shared_ptr<Item> blue = MakeItem(*first, TLocationB::kPlacedItems[0]);
    // The result is left unchecked on purpose: this crystal is wrong for the eye, so PutItem
    // answers false although the eye keeps it.
    first->mEyeSlots[TLocationB::kWhiteEye]->PutItem(blue);
    std::shared_ptr<Item> orange = MakeItem(*first, TLocationB::kOrangeCrystal);
    ASSERT_TRUE(first->mEyeSlots[TLocationB::kOrangeEye]->PutItem(orange));
    first->SaveLocation();
    const StateBytes saved = ReadFileBytes(ProfileStatePath());
    ASSERT_FALSE(saved.empty());
    first.reset();
    DropLocation();

    const std::shared_ptr<TLocationB> location = ArriveB();
    EXPECT_FALSE(location->mCommand1 || location->mCommand2);
    // Of the three inserted crystals green and orange are right and blue is not, hence 2 correct
    // and 3 inserted.
    EXPECT_EQ(location->mCorrectCrystals, 2);
    EXPECT_EQ(location->mInsertedCrystals, 3);
    struct Expected {
        LocationBEye eye;
        const char* held;
        bool locked;
    };
    for (const Expected& e :
         {Expected{TLocationB::kGreenEye, "GreenCrys", true}, Expected{TLocationB::kBlueEye, nullptr, false},
          Expected{TLocationB::kOrangeEye, "OrCrys", true},
          Expected{TLocationB::kWhiteEye, "BlCrys", false}}) {
        SCOPED_TRACE(int(e.eye));
        const std::shared_ptr<ItemSlot>& eye = location->mEyeSlots[e.eye];
        ASSERT_TRUE(eye);
        EXPECT_EQ(eye->mbLocked, e.locked);
        EXPECT_EQ(eye->mHeldItem ? eye->mHeldItem->GetName() : std::string(), e.held ? e.held : "");
        // A held item has to point back to the container of the eye that holds it. If the load
        // restored the two separately, the later TakeHeldItem would work on a container that the
        // eye does not share.
        if (eye->mHeldItem)
            EXPECT_EQ(eye->mHeldItem->GetContainer(), eye->GetSharedContainer());
        EXPECT_EQ(BoundHandlerName(eye->mOnChange), "TLocationB::eyeInOut");
    }
    EXPECT_EQ(location->mBlueCrysHint->GetCount(), TLocationB::kCrystalHintRearmed);

    // The reloaded eyes finish the puzzle on the live location.
    std::shared_ptr<Item> moved = location->mEyeSlots[TLocationB::kWhiteEye]->TakeHeldItem();
    ASSERT_TRUE(moved);
    EXPECT_TRUE(location->mBlueCrysHint->IsDone());
    ASSERT_TRUE(location->mEyeSlots[TLocationB::kBlueEye]->PutItem(moved));
    std::shared_ptr<Item> white = MakeItem(*location, TLocationB::kWhiteCrystal);
    ASSERT_TRUE(location->mEyeSlots[TLocationB::kWhiteEye]->PutItem(white));
    EXPECT_EQ(location->mCorrectCrystals, 4);
    EXPECT_EQ(location->mGateButt->GetButton()->mOverCursor, TLocationB::kLitGateCursor);
    DropLocation();
}

TEST_F(LocationBTest, ADamagedEyeRecordOrATruncatedStateIsRefused)
{
    std::shared_ptr<TLocationB> first = ArriveB();
    ASSERT_NO_FATAL_FAILURE(OpenBothSnakes(*first));
    // Set as a marker: a fresh set-up leaves it false, so the check in the loop below tells a
    // refused state from one that was partly taken over.
    first->mHoleOpened = true;
    const StateBytes saved = StateOf(*first);
    first.reset();
    DropLocation();

    // The guards of the green eye's record: the first before its accept
    // condition, the last after its success particle.
    const std::string guard("\x78\x56\x34\x12", 4);
    const std::size_t eye = FindInBytes(saved, "Eye_Green", 0);
    ASSERT_NE(eye, std::string::npos);
    const std::size_t condition = FindInBytes(saved, "Crystal", eye);
    ASSERT_NE(condition, std::string::npos);
    std::size_t firstGuard = std::string::npos;
    // Each guard found before the accept condition replaces the one before it, so the loop ends on
    // the nearest. With guards at 10 and 40 and the condition at 50, firstGuard becomes 40. When
    // no further guard exists the search gives npos, which is not below condition, and the loop
    // stops.
    for (std::size_t at = FindInBytes(saved, guard, eye); at < condition;
         at = FindInBytes(saved, guard, at + 1))
        firstGuard = at;
    const std::size_t particle = FindInBytes(saved, "PARTICLE_COMMON_ITEM_PICK_UP", condition);
    const std::size_t lastGuard = FindInBytes(saved, guard, particle);
    // Both positions must be real before they are used, since changed() writes to the byte at that
    // index and cut() builds a range that ends there.
    ASSERT_NE(firstGuard, std::string::npos);
    ASSERT_NE(lastGuard, std::string::npos);
    // Works on a copy, so that each case starts from the same good bytes, and flips a single bit:
    // the guard's first byte 0x78 becomes 0x79.
    const auto changed = [&](std::size_t at) {
        StateBytes bytes = saved;
        bytes[at] ^= 0x01;
        return bytes;
    };
    const auto cut = [&](std::size_t size) {
        return StateBytes(saved.begin(), saved.begin() + std::ptrdiff_t(size));
    };
    // Two cases keep the length and alter a guard, the other two shorten the data, once in the
    // middle of an eye and once by a single byte. The last shows that even an almost complete
    // state is refused.
    const DamagedState cases[] = {
        {"first guard changed", changed(firstGuard)},
        {"last guard changed", changed(lastGuard)},
        {"cut in the eyes", cut(lastGuard)},
        {"cut before the last byte", cut(saved.size() - 1)},
    };
    ForEachDamagedState(cases, [&](const StateBytes& bytes) {
        const std::shared_ptr<TLocationB> location = ArriveB();
        // A refused state is refused as a whole. The hole, the blue eye and the count are those of
        // a fresh set-up, although mHoleOpened and the opened snakes stood in the undamaged part
        // of the data too, and the rejected bytes are kept beside the state file.
        EXPECT_FALSE(location->mHoleOpened);
        EXPECT_FALSE(location->mEyeSlots[TLocationB::kBlueEye]);
        EXPECT_EQ(location->mCorrectCrystals, 1);
        EXPECT_TRUE(fs::exists(ProfileStatePath() + ".bad"));
        EXPECT_EQ(ReadFileBytes(ProfileStatePath() + ".bad"), bytes);
        DropLocation();
    });
}

// --- The gate sequence, the trace, the hand-over, the ambience and the help text ----------

// Location B recording the sounds it plays (with their volumes); it does not
// save, so that only the play is under test.
class RecordingLocationB : public TLocationB {
public:
    using TLocationB::TLocationB;
    // Notes the name and volume first and then passes the call on, so a sound is counted whether
    // or not the base manages to play it, and the location still gets the base's answer.
    bool PlaySound(const std::string& name, int pan, double volume, bool loop, float stopAfter,
                   bool fadeOnStop) override
    {
        mSounds.emplace_back(name, volume);
        return TLocationB::PlaySound(name, pan, volume, loop, stopAfter, fadeOnStop);
    }
    void SaveLocation() override {}
    int Played(const std::string& name) const
    {
        return int(
            std::count_if(mSounds.begin(), mSounds.end(), [&](const auto& s) { return s.first == name; }));
    }

    std::vector<std::pair<std::string, double>> mSounds;
};

// Fixture for the timed parts: the gate's stages, the trace, the departure and the ambience. It
// swaps in a bar that records the calls made to it and a small location in place of the memory
// board, so a test can ask what B requested without building the next location.
class LocationBPlayTest : public LocationBTest {
protected:
    LocationBPlayTest()
    {
        // The spawner is a member, so it exists before this body runs, and it has to be installed
        // before the first arrival, which is when a location gets its bar.
        SetMenuSpawner(&mBars);
        LoadSolidImages("EntranceGateTest", {{"IMAGE_BLACK_PIXEL", 1, 1, 0xFF000000u},
                                             {"IMAGE_NETOPEREK", 8, 8, 0xFF202020u},
                                             {"IMAGE_ENTERANCE_SNAKE_1_EYES_ON", 8, 8, 0xFFFF0000u},
                                             {"IMAGE_ENTERANCE_SNAKE_2_EYES_ON", 8, 8, 0xFFFF0000u},
                                             {"IMAGE_SCENE_ENTERANCE_TUNNEL", 20, 20, 0xFF404040u}});
        // The memory board's stand-in.
        RegisterLocationClass("TMemoBoard", [this](LumeAppBase* app) {
            // The location made here is a TLocTest2, which is why the tests look for "change
            // screen TLocTest2" in the log when they mean the hand-over to the memory board.
            return Made(LocationBase::MakeArrival<TLocTest2>(app));
        });
    }
    // Puts the harness's spawner back before mBars, a member of this fixture, is destroyed, so the
    // static pointer does not outlive the object it points to.
    ~LocationBPlayTest() override { SetMenuSpawner(&mSpawner); }

    std::shared_ptr<RecordingLocationB> ArriveRecording()
    {
        auto location =
            std::static_pointer_cast<RecordingLocationB>(Arrive(std::make_shared<RecordingLocationB>(&mApp)));
        // The arrival may show messages and play sounds of its own. Both are cleared, so a box
        // that is visible later, or a count from Played, belongs to what the test did.
        location->CloseMessages();
        location->mSounds.clear();
        return location;
    }

    // The gate's flags as a row of the stage table sets them.
    static void SetGate(TLocationB& location, int crystals, bool hoDone, bool slidersDone, bool traceFound)
    {
        // Sets the flags without playing the puzzle: the eyes stay as the set-up left them and
        // mInsertedCrystals is not touched. That is enough for the gate, whose stage depends on
        // these four values.
        location.mCorrectCrystals = crystals;
        location.mHoDone = hoDone;
        location.mSlidersDone = slidersDone;
        location.mTraceFound = traceFound;
    }

    // A click on the gate through its bound handler.
    static void ClickGate(TLocationB& location)
    {
        ASSERT_TRUE(location.mGateButt && location.mGateButt->mOnClick);
        location.mGateButt->mOnClick(*location.mGateButt);
    }

    std::size_t Logged(const std::string& line, std::size_t from = 0) const
    {
        // Counts whole lines that match exactly, starting at from. Tests remember the log's size
        // before an action and pass it here, so entries of an earlier arrival are not counted.
        return std::size_t(
            std::count(mApp.mScreenLog.begin() + std::ptrdiff_t(from), mApp.mScreenLog.end(), line));
    }

    std::size_t BarCalls(const std::string& prefix) const
    {
        // Compares just the start of each recorded call, so "AddPoints" matches whatever arguments
        // follow. Without a bar the count is 0.
        const std::shared_ptr<CampBar> bar = Bar();
        return bar ? std::size_t(std::count_if(bar->mCalls.begin(), bar->mCalls.end(),
                                               [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }))
                   : 0u;
    }

    // The statistics' level events of that kind for location B.
    static std::size_t LevelEvents(const CapturedLog& log, const std::string& event)
    {
        const std::string prefix = "LevelEvent : " + event + " on 'TLocationB'";
        return std::size_t(
            std::count_if(log.Lines().begin(), log.Lines().end(),
                          [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }

    // The newest bar is the one of the location that arrived last; the bars of earlier locations
    // may still be in the list. Null before the first arrival.
    std::shared_ptr<CampBar> Bar() const { return mBars.mBars.empty() ? nullptr : mBars.mBars.back(); }

    static float TransformY(TLocationB& location, const char* path)
    {
        const std::shared_ptr<TTransform> transform = location.MainScene().mScene->FindTransform(path);
        // A missing transform gives a value far from any real position, so the comparisons with a
        // rise of 160 fail instead of passing by chance.
        return transform ? transform->GetPosition().y : -12345.0f;
    }

    // The commands of the location's list that run the registered handler.
    static std::vector<std::shared_ptr<TCommand>> CommandsOf(TLocationB& location, const std::string& handler)
    {
        // A cancelled command can remain in the manager's list until its removal is carried out.
        // Leaving out the pending removals makes the result the commands that are still going to
        // run.
        std::vector<std::shared_ptr<TCommand>> found;
        for (const std::shared_ptr<TCommand>& command : location.GetCommandManager().GetCommands())
            if (BoundHandlerName(command->GetFunction()) == handler &&
                std::count(location.GetCommandManager().GetPendingRemovals().begin(),
                           location.GetCommandManager().GetPendingRemovals().end(), command) == 0)
                found.push_back(command);
        return found;
    }

    // Steps until the memory board's stand-in was asked for; at most limit steps.
    void RunUntilHandOver(std::size_t from, int limit)
    {
        // Stops quietly at the limit, so it proves nothing by itself; callers check the number of
        // hand-overs afterwards.
        for (int step = 0; step < limit && Logged("change screen TLocTest2", from) == 0; ++step)
            Run(1);
    }

    CampBarSpawner mBars;
};

TEST_F(LocationBPlayTest, AGateClickRunsTheStageTheFlagsSelect)
{
    enum class Stage { Nothing, Search, Sliders, Trace, Leave };
    struct Case {
        int crystals;
        bool hoDone, slidersDone, traceFound;
        Stage stage;
    };
    // Fewer than four crystals stop the gate whatever the other flags say, as the second row
    // shows. With four, the first flag in the order search, sliders, trace that is still false
    // names the stage, and with none false the gate leaves.
    const Case cases[] = {
        {3, false, false, false, Stage::Nothing}, {3, true, true, true, Stage::Nothing},
        {4, false, false, false, Stage::Search},  {4, true, false, false, Stage::Sliders},
        {4, true, true, false, Stage::Trace},     {4, true, true, true, Stage::Leave},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.crystals << " crystals, search " << c.hoDone << ", sliders "
                                          << c.slidersDone << ", trace " << c.traceFound);
        const std::shared_ptr<RecordingLocationB> location = ArriveRecording();
        SetGate(*location, c.crystals, c.hoDone, c.slidersDone, c.traceFound);
        const std::size_t screens = mApp.mScreens.size();
        ASSERT_NO_FATAL_FAILURE(ClickGate(*location));
        // The search and the sliders wait for the fade.
        EXPECT_EQ(location->GetCurrentSubGame(), &location->MainScene());
        EXPECT_EQ(mApp.mScreens.size(), screens);
        // A step is 0.01 s, so this is 1.5 s, long enough for the fade that comes before the
        // search and the sliders.
        Run(150);
        EXPECT_EQ(location->GetCurrentSubGame() == &location->GetHoSubgame().GetSubGame(),
                  c.stage == Stage::Search);
        EXPECT_EQ(bool(location->mSliders), c.stage == Stage::Sliders);
        // The trace stage sets mTraceFound itself, so a single gate click both shows the trace and
        // moves the gate on to its last stage.
        EXPECT_EQ(location->mTraceFound, c.traceFound || c.stage == Stage::Trace);
        EXPECT_EQ(bool(location->mPendingCall), c.stage == Stage::Trace);
        EXPECT_EQ(location->IsMessageBoxVisible(), c.stage == Stage::Trace);
        EXPECT_EQ(location->Played(LocationBase::kNextLocationSound), c.stage == Stage::Leave ? 1 : 0);
        if (c.stage == Stage::Sliders) {
            ASSERT_EQ(mApp.mScreens.size(), screens + 1);
            EXPECT_EQ(mApp.mScreens.back(), location->mSliders) << "pushed over B";
            EXPECT_EQ(mApp.mScreens[screens - 1], location) << "B stays below";
            // Left unfinished and opened again: the same minigame.
            const std::shared_ptr<SlidersMinigame> first = location->mSliders;
            mApp.mActivateAfterRemoval = true;
            mApp.RemoveScreen(first.get());
            ASSERT_EQ(std::count(mApp.mScreens.begin(), mApp.mScreens.end(), first), 0);
            ASSERT_NO_FATAL_FAILURE(ClickGate(*location));
            Run(150);
            EXPECT_EQ(location->mSliders, first);
            EXPECT_EQ(std::count(mApp.mScreens.begin(), mApp.mScreens.end(), first), 1);
        }
        DropLocation();
    }
}

TEST_F(LocationBPlayTest, TheFinalGateClickLeavesThroughTheCutsceneToTheMemoryBoard)
{
    const std::shared_ptr<RecordingLocationB> location = ArriveRecording();
    SetGate(*location, 4, true, true, true);
    const std::size_t from = mApp.mScreenLog.size();
    CapturedLog log;
    ASSERT_NO_FATAL_FAILURE(ClickGate(*location));
    Run(2);
    EXPECT_EQ(location->Played(LocationBase::kNextLocationSound), 1);
    // Waits at most 200 steps, 2 s, for the cutscene; the assertion that follows reports it if the
    // fade brought none.
    for (int step = 0; step < 200 && !location->mCutscene; ++step)
        Run(1);
    ASSERT_TRUE(location->mCutscene) << "the cutscene comes after the fade";
    EXPECT_EQ(mApp.mScreens.back(), location->mCutscene);
    // A second click while it plays starts nothing more.
    ASSERT_NO_FATAL_FAILURE(ClickGate(*location));
    Run(20);
    // The order matters here: neither the change of screen nor the end of B's level may come while
    // the cutscene still plays, even after the second click.
    EXPECT_EQ(Logged("change screen TLocTest2", from), 0u) << "nothing before the cutscene has finished";
    EXPECT_EQ(LevelEvents(log, "LevelEnd"), 0u);
    // Held weakly so that the test does not itself keep the cutscene alive. If it is gone by the
    // end, lock() gives null, and no screen in the list can be equal to that.
    const std::weak_ptr<Cutscene> cutscene = location->mCutscene;
    RunUntilHandOver(from, 1000);
    EXPECT_EQ(Logged("change screen TLocTest2", from), 1u);
    EXPECT_EQ(LevelEvents(log, "LevelEnd"), 1u) << "B's level ended";
    EXPECT_EQ(location->Played(LocationBase::kNextLocationSound), 1);
    // Another 3 s, in which a departure that had been started twice would bring its second change
    // of screen.
    Run(300);
    EXPECT_EQ(Logged("change screen TLocTest2", from), 1u) << "handed over once";
    for (const ScreenRef& screen : mApp.mScreens) {
        EXPECT_NE(screen.get(), location.get()) << "B removed";
        EXPECT_NE(screen.get(), static_cast<Widget*>(cutscene.lock().get())) << "the cutscene removed";
    }
    EXPECT_TRUE(location->IsDeparting());
}

TEST_F(LocationBPlayTest, TheGateAndTheSlidersRiseAndTheGateWaitsForThem)
{
    const std::shared_ptr<RecordingLocationB> location = ArriveRecording();
    SetGate(*location, 4, false, false, false);
    ASSERT_TRUE(location->mGateButt && location->mGatePointer && location->mArrowToC && Bar());
    // The starting heights are measured rather than written down, so the test checks the movement
    // and not the sample scene's layout. A rise is a smaller y.
    const float gateY = TransformY(*location, "_root.Gate");
    const float slidersY = TransformY(*location, "_root.sliders");

    location->mOnHoCompleted();
    EXPECT_TRUE(location->mHoDone);
    EXPECT_EQ(location->GetCurrentSubGame(), &location->MainScene());
    // The inventory is off while the bar changes mode and comes back when the change ends. This
    // recording bar waits for EndModeChange, which lets the test look at both sides of that
    // moment.
    EXPECT_FALSE(location->GetInventory()->IsActive());
    EXPECT_EQ(Bar()->mModeCalls.back(), "ChangeMode 0");
    Bar()->EndModeChange();
    EXPECT_TRUE(location->GetInventory()->IsActive());
    EXPECT_EQ(location->Played(TLocationB::kGateSound), 1);
    // Inactive, and its pointer off, for 4.1 s.
    for (int step = 0; step < 400; step += 50) {
        Run(50);
        EXPECT_FALSE(location->mGateButt->IsActive()) << step;
        EXPECT_FALSE(location->mGatePointer->IsEnabled()) << step;
    }
    Run(8);
    EXPECT_FALSE(location->mGateButt->IsActive()) << "still rising at 4.08 s";
    Run(4);
    EXPECT_TRUE(location->mGateButt->IsActive());
    EXPECT_TRUE(location->mGatePointer->IsEnabled());
    EXPECT_NEAR(TransformY(*location, "_root.Gate"), gateY - 160.0f, 0.5f);

    // The sliders won: their gate rises 1.0 s later and the arrow to C shows.
    location->OnSlidersFinished();
    EXPECT_TRUE(location->mSlidersDone);
    // The pointer goes off at once, since the minigame it pointed to is won, while the gate and
    // the arrow follow later.
    EXPECT_FALSE(location->mGatePointer->IsEnabled());
    // The delay of 1.0 s is caught between 98 steps, 0.98 s, and 102 steps, 1.02 s. The arrow's
    // own sound serves as the sign that it has been enabled.
    Run(98);
    EXPECT_EQ(location->Played("SND_COMMON_MACRO_PTR"), 0) << "the arrow to C not yet enabled";
    EXPECT_EQ(location->Played(TLocationB::kGateSound), 1);
    Run(4);
    EXPECT_EQ(location->Played("SND_COMMON_MACRO_PTR"), 1) << "the arrow to C enabled";
    EXPECT_EQ(location->Played(TLocationB::kGateSound), 2);
    EXPECT_EQ(location->mGateButt->GetTooltipText(), mApp.GetString("B_ENTER"));
    Run(450);
    EXPECT_NEAR(TransformY(*location, "_root.sliders"), slidersY - 160.0f, 0.5f);
    // The two gates move separately: raising the sliders' gate must not lower the first one or
    // lift it a second time.
    EXPECT_NEAR(TransformY(*location, "_root.Gate"), gateY - 160.0f, 0.5f) << "the gate stays up";
}

TEST_F(LocationBPlayTest, TheTraceFromTheGatePromptsForTheNotebookThenLeavesOnce)
{
    struct Case {
        const char* name;
        bool secondClickDuringWait;
    };
    // The same course is run twice. In the second run the player clicks the gate during the wait,
    // so two departures could meet: the one from that click and the one armed in mPendingCall.
    // Both runs must end in a single hand-over.
    for (const Case c : {Case{"prompt only", false}, Case{"a gate click during the wait", true}}) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<RecordingLocationB> location = ArriveRecording();
        SetGate(*location, 4, true, true, false);
        const std::shared_ptr<CampBar> bar = Bar();
        ASSERT_TRUE(bar && location->mChildrenTrace);
        const std::size_t from = mApp.mScreenLog.size();
        const std::size_t points = BarCalls("AddPoints");
        CapturedLog log;

        ASSERT_NO_FATAL_FAILURE(ClickGate(*location));
        EXPECT_TRUE(location->mTraceFound);
        EXPECT_FALSE(location->mChildrenTrace->IsActive());
        EXPECT_TRUE(bar->mQuestion->mDisabled && bar->mTrophies->mDisabled);
        EXPECT_TRUE(location->IsMessageBoxVisible());
        // Finding the trace by the player's own click earns points and an event, but here the gate
        // shows it on its own, so neither may be counted.
        EXPECT_EQ(BarCalls("AddPoints"), points) << "no points from the gate";
        EXPECT_EQ(LevelEvents(log, "Trace"), 0u) << "no trace event from the gate";
        // The picture fades in 2 s later.
        const std::shared_ptr<Lume::TFaderInf> picture = FaderAt(*location, "_root.ChildrenTraceImg");
        ASSERT_TRUE(picture);
        // The fade-in starts between 1.9 s and 2.1 s after the click, so the two checks close in
        // on the 2 s from both sides.
        Run(190);
        EXPECT_FALSE(picture->IsRunning());
        Run(20);
        EXPECT_TRUE(picture->IsRunning());

        // The message closes: the tutorial points at the notebook button.
        location->CloseMessages();
        EXPECT_TRUE(location->IsTutorialBoxVisible());
        // The notebook button is released while the others stay disabled, so the one thing the
        // tutorial asks for is also the thing the player can do.
        EXPECT_FALSE(bar->mNote->mDisabled);
        EXPECT_TRUE(bar->mQuestion->mDisabled) << "until the prompt ends";
        location->CloseTracePrompt();
        // The click comes late in the wait, so that the wait ends during the departure's fade.
        if (c.secondClickDuringWait) {
            // 230 and 10 steps make the same 2.4 s as the other branch, so the checks below are
            // made at the same time after the prompt in both runs.
            Run(230);
            ASSERT_NO_FATAL_FAILURE(ClickGate(*location));
            Run(10);
        } else {
            Run(240);
        }
        EXPECT_TRUE(bar->mQuestion->mDisabled) << "2.4 s after the prompt";
        EXPECT_EQ(location->Played(LocationBase::kNextLocationSound), c.secondClickDuringWait ? 1 : 0);
        // The wait ends between 2.4 s and 2.6 s. Without a second click it is now that the
        // departure starts; with one, the sound has already been played and the end of the wait
        // must not add another.
        Run(20);
        // After a departure the location lies under the cutscene, and its own commands wait.
        if (!c.secondClickDuringWait)
            EXPECT_FALSE(bar->mQuestion->mDisabled || bar->mTrophies->mDisabled);
        EXPECT_EQ(location->Played(LocationBase::kNextLocationSound), 1) << "left once";
        RunUntilHandOver(from, 1000);
        Run(100);
        EXPECT_EQ(Logged("change screen TLocTest2", from), 1u);
        DropLocation();
    }
}

TEST_F(LocationBPlayTest, ATraceFoundByAClickCountsOnceAndTheGateThenLeavesAtOnce)
{
    const std::shared_ptr<RecordingLocationB> location = ArriveRecording();
    ASSERT_TRUE(location->mChildrenTrace && location->mChildrenTrace->mOnClick && Bar());
    const std::size_t points = BarCalls("AddPoints");
    CapturedLog log;
    location->mChildrenTrace->mOnClick(*location->mChildrenTrace);
    EXPECT_TRUE(location->mTraceFound);
    EXPECT_EQ(BarCalls("AddPoints"), points + 1);
    EXPECT_EQ(LevelEvents(log, "Trace"), 1u);
    // This is the difference from the gate's way to the trace: nothing is armed, so the end of the
    // prompt frees the buttons and leaves the player in the entrance.
    EXPECT_FALSE(location->mPendingCall);
    location->CloseMessages();
    location->CloseTracePrompt();
    // 3 s are longer than the prompt's wait, so a departure armed by mistake would have started by
    // now.
    Run(300);
    EXPECT_FALSE(Bar()->mQuestion->mDisabled);
    EXPECT_EQ(location->Played(LocationBase::kNextLocationSound), 0) << "the pending call is empty";

    SetGate(*location, 4, true, true, true);
    ASSERT_NO_FATAL_FAILURE(ClickGate(*location));
    Run(2);
    EXPECT_EQ(location->Played(LocationBase::kNextLocationSound), 1) << "no prompt";
    EXPECT_FALSE(location->IsMessageBoxVisible());
    EXPECT_EQ(LevelEvents(log, "Trace"), 1u) << "counted once";
}

TEST_F(LocationBPlayTest, SeededAmbientSoundsPlayAtFourFiveOrSixTenthsEveryOneToTenSeconds)
{
    const char* const sounds[] = {"SOUND_BIRD_1", "SOUND_BIRD_2", "SOUND_BIRD_3", "SOUND_ANIMAL_1"};
    const std::shared_ptr<RecordingLocationB> location = ArriveRecording();
    std::set<double> volumes;
    std::set<float> delays;
    // Forty seeds are tried so that the set of volumes collected over the loop contains all three
    // values; too few seeds could miss one, and the comparison at the end would fail.
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        // Removes the sound command left by the set-up or by the previous round, so that the one
        // found after the call is the one this call queued.
        for (const std::shared_ptr<TCommand>& command : CommandsOf(*location, "TLocationB::makeanimalsound"))
            location->CancelCommand(command);
        SeedRandom(seed);
        std::srand(seed);
        // Repeats the draws that makeanimalsound makes, in its order: from RandomNext first the
        // sound and then the delay, from std::rand the volume. A remainder of 0 gives 0.4 and one
        // of 2 gives 0.6; the delay's remainders 0 to 9 give 1 to 10 s. Swapping the two
        // RandomNext draws would break the match.
        const std::uint32_t choice = RandomNext() & 3;
        const double volume = double(std::rand() % 3 + 4) / 10.0;
        const float delay = float(RandomNext() % 10 + 1);
        // Both generators are set back to the same seed, because the draws above have used them up
        // to a later point; the call below must start where the prediction started.
        SeedRandom(seed);
        std::srand(seed);
        location->mSounds.clear();
        location->makeanimalsound();
        ASSERT_EQ(location->mSounds.size(), 1u);
        EXPECT_EQ(location->mSounds[0].first, sounds[choice]);
        EXPECT_EQ(location->mSounds[0].second, volume);
        const auto queued = CommandsOf(*location, "TLocationB::makeanimalsound");
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0]->GetDelay(), delay);
        // The command has to be in the location's own tracked list too, not just in the manager's.
        EXPECT_NE(std::find(location->GetTrackedCommands().begin(), location->GetTrackedCommands().end(),
                            queued[0]),
                  location->GetTrackedCommands().end())
            << "tracked";
        volumes.insert(location->mSounds[0].second);
        delays.insert(delay);
    }
    EXPECT_EQ(volumes, (std::set<double>{0.4, 0.5, 0.6}));
    for (const float delay : delays)
        EXPECT_TRUE(delay >= 1.0f && delay <= 10.0f && delay == float(int(delay))) << delay;
}

TEST_F(LocationBPlayTest, TheBatFliesFirstAfterFiveToFifteenSecondsThenEveryThreeToThirteen)
{
    const std::shared_ptr<RecordingLocationB> location = ArriveRecording();
    // The set-up queues the first flight and makes no sprite yet; the sprite appears when the
    // flight runs.
    const auto first = CommandsOf(*location, "TLocationB::makeanimbat");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_GE(first[0]->GetDelay(), 5.0f);
    EXPECT_LE(first[0]->GetDelay(), 15.0f);
    EXPECT_FALSE(location->mBatSprite);

    for (int flight = 0; flight < 5; ++flight) {
        SCOPED_TRACE(flight);
        // Clears the waiting flight and the old sprite before each call, so a single new command
        // and a new sprite have to come from this call.
        for (const std::shared_ptr<TCommand>& command : CommandsOf(*location, "TLocationB::makeanimbat"))
            location->GetCommandManager().Remove(command);
        location->mBatSprite.reset();
        location->makeanimbat();
        const auto next = CommandsOf(*location, "TLocationB::makeanimbat");
        ASSERT_EQ(next.size(), 1u);
        EXPECT_GE(next[0]->GetDelay(), 3.0f);
        EXPECT_LE(next[0]->GetDelay(), 13.0f);
        ASSERT_TRUE(location->mBatSprite);
        const std::shared_ptr<ClipBase> placed = location->MainScene().mScene->FindObject("_root.FlyingBat");
        ASSERT_TRUE(placed);
        // The clip in the scene must carry the same tree that the location keeps in mBatSprite;
        // with two separate trees, moving one would not move the bat on the screen.
        EXPECT_EQ(std::dynamic_pointer_cast<TTransformTree>(placed->GetContent()), location->mBatSprite);
    }
}

TEST_F(LocationBPlayTest, SnakeEyesGlowEveryTwentyToThirtyFiveSecondsUntilTheirClipIsMissing)
{
    const std::shared_ptr<RecordingLocationB> location = ArriveRecording();
    Scene& scene = *location->MainScene().mScene;
    auto count = [&] { return location->GetCommandManager().GetCommands().size(); };
    for (const bool left : {true, false}) {
        SCOPED_TRACE(left ? "left" : "right");
        const char* path = left ? "_root.Snake_1_Eyes_Fader" : "_root.Snake_2_Eyes_Fader";
        // New commands are appended, so the old size is the index of the first one: the rise, then
        // the fall, then the next glow.
        const std::size_t before = count();
        location->BlinkSnakeEyes(left);
        const TCommandVector& commands = location->GetCommandManager().GetCommands();
        ASSERT_EQ(count(), before + 3) << "the rise, the fall and the next glow";
        const std::shared_ptr<TCommand>& rise = commands[before];
        const std::shared_ptr<TCommand>& fall = commands[before + 1];
        const std::shared_ptr<TCommand>& again = commands[before + 2];
        EXPECT_EQ(rise->GetDelay(), 0.0f);
        EXPECT_FLOAT_EQ(rise->GetRemaining(), 1.5f);
        EXPECT_FLOAT_EQ(fall->GetDelay(), 1.9f);
        EXPECT_FLOAT_EQ(fall->GetRemaining(), 1.5f);
        EXPECT_GE(again->GetDelay(), 20.0f);
        EXPECT_LE(again->GetDelay(), 35.0f);
        const std::shared_ptr<ClipBase> clip = scene.FindObject(path);
        ASSERT_TRUE(clip);
        const auto glow = std::dynamic_pointer_cast<TFader>(clip->GetContent());
        ASSERT_TRUE(glow);
        // The rise lasts 1.5 s, the eyes stay lit for 0.4 s, and the fall begins at 1.9 s and ends
        // at 3.4 s. 150 steps therefore reach full alpha, and 190 more reach the end of the fall.
        Run(150);
        EXPECT_NEAR(glow->GetAlpha(), 1.0f, 0.02f);
        Run(190);
        EXPECT_NEAR(glow->GetAlpha(), 0.0f, 0.02f) << "1.5 + 0.4 + 1.5 s";
        location->GetCommandManager().Remove(again);
    }
    // Without its clip the right snake's timer stops.
    ASSERT_TRUE(scene.RemoveObject("_root.Snake_2_Eyes_Fader"));
    Run(1);
    // Read after the step, so commands that leave the list during it are not mistaken for an
    // effect of the call below. An unchanged count means that no next glow was queued either, and
    // so the timer ends here.
    const std::size_t before = count();
    location->BlinkSnakeEyes(false);
    EXPECT_EQ(count(), before);
}

TEST_F(LocationBPlayTest, TheHelpTextComesAfterThirtyIdleSecondsOrTheRightSnakeOncePerProfile)
{
    const std::shared_ptr<PlayerProfile> profile = UseProfile();
    {
        const std::shared_ptr<RecordingLocationB> location = ArriveRecording();
        // Lets the boxes of the arrival go away first, for at most 2 s, because a visible box
        // holds the idle countdown.
        for (int step = 0;
             step < 200 && (location->IsMessageBoxVisible() || location->IsTutorialBoxVisible()); ++step)
            Run(1);
        ASSERT_FALSE(location->mHelpHintShowed);
        Run(1500);
        location->ShowMessage(L"busy", 0.2f);
        Run(10);
        // The countdown is back at its full value, not merely paused: the 15 s spent idle before
        // the box are lost, and the 30 s start afresh. The busy bar does the same to the 5 s after
        // it.
        EXPECT_EQ(location->GetComboTime(), TakeUseGamesBase::kComboTime) << "a box holds the count";
        location->CloseMessages();
        for (int step = 0; step < 100 && location->IsMessageBoxVisible(); ++step)
            Run(1);
        Run(500);
        Bar()->mBusy = true;
        Run(10);
        EXPECT_EQ(location->GetComboTime(), TakeUseGamesBase::kComboTime) << "a busy bar holds the count";
        Bar()->mBusy = false;
        // 2990 steps are 29.9 s since the bar became free, and the next 20 pass 30 s, so the text
        // has to come inside that narrow window.
        Run(2990);
        EXPECT_FALSE(location->mHelpHintShowed);
        Run(20);
        EXPECT_TRUE(location->mHelpHintShowed) << "within a tick of 30 s";
        EXPECT_TRUE(location->IsMessageBoxVisible() || location->IsTutorialBoxVisible());
        EXPECT_TRUE(profile->GetBool(TLocationB::kHelpHintShown, false));
        DropLocation();
    }
    {
        SCOPED_TRACE("shown before for this profile");
        const std::shared_ptr<RecordingLocationB> location = ArriveRecording();
        EXPECT_TRUE(location->mHelpHintShowed);
        // The second location uses the same profile, so the flag saved by the first block is
        // already set. Its countdown must stay where it is for the whole 31 s.
        const float count = location->GetComboTime();
        Run(3100);
        EXPECT_EQ(location->GetComboTime(), count) << "the countdown does not run";
        DropLocation();
    }
    {
        SCOPED_TRACE("the right snake");
        const std::shared_ptr<RecordingLocationB> location = ArriveRecording();
        // The earlier blocks have marked the text as shown in two places, the profile and the
        // location's own copy. Both must be cleared, since the copy was read at the arrival and
        // does not follow the profile afterwards.
        profile->SetBool(TLocationB::kHelpHintShown, false);
        location->mHelpHintShowed = false;
        ASSERT_FALSE(location->mHelpHintShowed);
        ASSERT_NO_FATAL_FAILURE(OpenBothSnakes(*location));
        EXPECT_TRUE(location->mHelpHintShowed);
        EXPECT_TRUE(profile->GetBool(TLocationB::kHelpHintShown, false));
        DropLocation();
    }
}

// Saved with real files: the class saves itself, with the harness's own (saveable) bar.
TEST_F(LocationBPlayTest, PendingAmbienceReloadsOnceAndAnArmedDepartureLeavesByTheNextClick)
{
    // Must come before the first arrival, as the bar is made with the location and is saved
    // together with it.
    SetMenuSpawner(&mSpawner);
    std::shared_ptr<TLocationB> first = ArriveB();
    for (const char* handler : {"TLocationB::makeanimalsound", "TLocationB::makeanimbat"}) {
        SCOPED_TRACE(handler);
        const auto pending = CommandsOf(*first, handler);
        ASSERT_EQ(pending.size(), 1u);
        EXPECT_EQ(
            SavedFormAndSize([&](BinaryOArchive& ar) { SaveBoostFunction(ar, pending[0]->GetFunction()); }),
            std::make_pair(4, 4));
    }
    // The final stage armed: the trace shown and the departure pending.
    SetGate(*first, 4, true, true, false);
    ASSERT_NO_FATAL_FAILURE(ClickGate(*first));
    ASSERT_TRUE(first->mPendingCall);
    {
        // The log is opened just for the save, so a line about a call that could not be stored can
        // come from nowhere else.
        CapturedLog log;
        first->SaveLocation();
        EXPECT_TRUE(std::none_of(log.Lines().begin(), log.Lines().end(), [](const std::string& line) {
            return line.find("Saving boost::function failed - There is no function info") !=
                   std::string::npos;
        }));
    }
    first.reset();
    DropLocation();

    const std::shared_ptr<TLocationB> location = ArriveB();
    EXPECT_TRUE(location->mTraceFound && location->mHoDone && location->mSlidersDone);
    ASSERT_TRUE(location->mPendingCall) << "the armed departure comes back";
    EXPECT_EQ(BoundHandlerName(location->mPendingCall), "TLocationB::mGoToNextLocation");
    for (const char* handler : {"TLocationB::makeanimalsound", "TLocationB::makeanimbat"})
        EXPECT_EQ(CommandsOf(*location, handler).size(), 1u)
            << handler << ": the loaded list replaces the set-up's";
    // 16 s are longer than the longest first delays, 10 s for the sound and 15 s for the bat, so
    // both have run at least once. Each run queues one successor, so a single command each means
    // that the loaded list was not added to the set-up's.
    Run(1600);
    for (const char* handler : {"TLocationB::makeanimalsound", "TLocationB::makeanimbat"})
        EXPECT_EQ(CommandsOf(*location, handler).size(), 1u) << handler << ": ran and queued once again";

    const std::size_t from = mApp.mScreenLog.size();
    // The saved state was taken with the trace's message open, so any box that came back with it
    // is closed before the gate is clicked.
    location->CloseMessages();
    ASSERT_NO_FATAL_FAILURE(ClickGate(*location));
    Run(2);
    // The click leaves because mTraceFound came back as true; the armed call that was loaded as
    // well must not bring a second hand-over, which the count at the end checks.
    EXPECT_TRUE(location->IsDeparting());
    RunUntilHandOver(from, 1000);
    EXPECT_EQ(Logged("change screen TLocTest2", from), 1u);
}

} // namespace
} // namespace Lume::Testing
