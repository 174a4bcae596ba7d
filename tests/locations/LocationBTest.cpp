// The temple entrance (TLocationB) on the sample data's own files: how it is
// built, its registered handlers, the scene its set-up builds, the entrance
// puzzle's handlers and eyes, and its saved state.

#include "locations/TLocationB.h"
#include "locations/support/LocationTestSupport.h"

#include "clips/Clip.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/ChangeLocationPtr.h"
#include "game/Hint.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemContainer.h"
#include "objects/ItemSlot.h"
#include "objects/NotebookInfo.h"
#include "objects/ObjectsContainer.h"
#include "profiles/PlayerProfile.h"
#include "registry/SavedStateTestSupport.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "widgets/ButtonEx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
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
    void makeanimbat() override { ++mFlights; }
    int mFlights = 0;
};

// An extended image by its own flag, any other clip by the clip's.
bool LocationBIsShown(const Scene& scene, const std::string& path)
{
    const std::shared_ptr<ClipBase> clip = scene.FindObject(path);
    if (!clip)
        return false;
    if (const auto image = std::dynamic_pointer_cast<TImageExRenderable>(clip->GetContent()))
        return image->mbVisible;
    const auto plain = std::dynamic_pointer_cast<Clip>(clip);
    return plain && plain->IsVisible();
}

class LocationBTest : public StaticLocationMakers, public LocationTest {
protected:
    // The scene's and the items' pictures, which the game's groups hold.
    LocationBTest()
    {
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
        LoadSolidImages("EntranceTest", images);
        // The message box keeps its text only with a font.
        mHintFont = Hint::GetHintFont();
        Hint::SetHintFont(mApp.mpResourceManager->GetFont(kTestFont));
    }
    ~LocationBTest() override { Hint::SetHintFont(mHintFont); }

    std::shared_ptr<TLocationB> ArriveB()
    {
        return std::static_pointer_cast<TLocationB>(Arrive(std::make_shared<TLocationB>(&mApp)));
    }

    static std::shared_ptr<ActiveObject> Object(TLocationB& location, const std::string& name)
    {
        return ObjectNamed(location.MainScene(), name);
    }

    static std::shared_ptr<Item> MakeItem(TLocationB& location, const LocationBase::ItemRecord& record)
    {
        return location.CreateItemFromDef(record.Names());
    }

    // The item used on the object through its bound use handler.
    static eUseResult UseOn(TLocationB& location, const char* object, std::shared_ptr<Item>& item)
    {
        const std::shared_ptr<ActiveObject> target = Object(location, object);
        if (!target || !target->mOnUse)
            return eUseResult(-1);
        return target->mOnUse(*target, item);
    }

    // The tooth and the scale given: all four eyes exist.
    static void OpenBothSnakes(TLocationB& location)
    {
        std::shared_ptr<Item> tooth = MakeItem(location, TLocationB::kStoneTooth);
        std::shared_ptr<Item> scale = MakeItem(location, TLocationB::kPlacedItems[1]);
        ASSERT_EQ(UseOn(location, "Tooth_Place", tooth), eUseUsed);
        ASSERT_EQ(UseOn(location, "Scale", scale), eUseUsed);
    }

    static std::shared_ptr<Lume::TFaderInf> FaderAt(TLocationB& location, const char* path)
    {
        const std::shared_ptr<ClipBase> clip = location.MainScene().mScene->FindObject(path);
        return clip ? std::dynamic_pointer_cast<Lume::TFaderInf>(clip->GetContent()) : nullptr;
    }

    static std::shared_ptr<TakeUseGamesBase::cHintBase> HintWithId(TLocationB& location, int id)
    {
        for (const std::shared_ptr<TakeUseGamesBase::cHintBase>& hint : location.GetHints())
            if (hint->GetId() == id)
                return hint;
        return nullptr;
    }

    SamplePropertiesFolder mFolder{mEnvironment.Path() / "entrance"};
    Font* mHintFont = nullptr;
};

// --- Construction, registration, factory ---------------------------------------------

TEST_F(LocationBTest, TheArrivalConstructorBuildsTheFrameAndTheDefaultOneOnlyTheRecords)
{
    mHost.mCalls.clear();
    const auto arrived = std::make_shared<TLocationB>(&mApp);
    EXPECT_EQ(mHost.mCalls, (std::vector<std::string>{"FindGroupExtractor EntranceGame",
                                                      "FindGroupExtractor SlidersGame"}));
    mHost.mCalls.clear();
    const auto loaded = std::make_shared<TLocationB>();
    EXPECT_TRUE(mHost.mCalls.empty());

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
    EXPECT_FALSE(arrived->MainScene().mScene->FindObject("_root.Gate"));
    EXPECT_TRUE(arrived->mHelpHintShowed);
    // Stopped after the records: nothing current, the flag left to the state.
    EXPECT_EQ(loaded->GetCurrentSubGame(), nullptr);
    EXPECT_FALSE(loaded->mHelpHintShowed);
}

TEST_F(LocationBTest, TheFactoryBuildsTheEntrance)
{
    const int index = FindLocationClass("TLocationB");
    ASSERT_GE(index, 0);
    ASSERT_TRUE(mStaticMakers[std::size_t(index)]);
    EXPECT_NE(std::dynamic_pointer_cast<TLocationB>(mStaticMakers[std::size_t(index)](&mApp)), nullptr);
}

TEST_F(LocationBTest, TheNineteenHandlersAreRegisteredInOrder)
{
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
    };
    const std::vector<RegisteredHandler> handlers = RegisteredHandlers<TLocationB>("TLocationB");
    EXPECT_EQ(handlers, expected);
    std::map<std::string, int> counts;
    for (const RegisteredHandler& handler : handlers)
        ++counts[handler.second];
    EXPECT_EQ(counts, (std::map<std::string, int>{
                          {"void()", 4}, {"click", 6}, {"object and flag", 1}, {"slot", 5}, {"use", 3}}));
}

TEST_F(LocationBTest, ABoundBatFlightIsSavedByNameAndRunsTheObjectsOwnOverride)
{
    // Bound through the registered member, a subclass's override runs.
    BatCountingLocationB bats(&mApp);
    const std::function<void()> flight =
        BindMember(&TLocationB::makeanimbat, static_cast<TLocationB*>(&bats));
    EXPECT_EQ(BoundHandlerName(flight), "TLocationB::makeanimbat");
    flight();
    EXPECT_EQ(bats.mFlights, 1);

    // Saved as the pending call, it comes back under its name.
    std::shared_ptr<TLocationB> first = ArriveB();
    first->mPendingCall = BindMember(&TLocationB::makeanimbat, first.get());
    EXPECT_EQ(SavedFormAndSize([&](BinaryOArchive& ar) { SaveBoostFunction(ar, first->mPendingCall); }),
              std::make_pair(4, 4));
    first->SaveLocation();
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
        std::shared_ptr<ActiveObject> TLocationB::*member;
    };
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
    EXPECT_EQ(location->mCorrectCrystals, 1);
    EXPECT_EQ(location->mInsertedCrystals, 1);
    EXPECT_FALSE(location->mEyeSlots[TLocationB::kBlueEye] || location->mEyeSlots[TLocationB::kOrangeEye] ||
                 location->mEyeSlots[TLocationB::kWhiteEye]);
    EXPECT_EQ(BoundHandlerName(green->mOnSuccess), "TLocationB::greenEye");
    EXPECT_EQ(BoundHandlerName(green->mOnChange), "TLocationB::eyeInOut");

    // The four placed items lie in the main sub-scene's container, each where its clip is.
    const Scene& scene = *location->MainScene().mScene;
    std::vector<std::string> placed;
    for (const std::shared_ptr<BaseObject>& object : location->MainScene().mObjectsContainer->GetObjects()) {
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
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front()->GetName(), "Machete");

    EXPECT_EQ(location->GetHoSubgame().GetSceneFile(), TLocationB::kHoSceneFile);
    EXPECT_EQ(BoundHandlerName(location->GetHoSubgame().GetOnFinished()), "TLocationB::mOnHoCompleted");
    ASSERT_TRUE(location->GetCriticalMoments());
    float displayTime = 0.0f;
    EXPECT_TRUE(location->GetCriticalMoments()->GetVarFloat("DisplayTime", displayTime, 0.0f));
    EXPECT_EQ(displayTime, 1.0f);
    EXPECT_EQ(location->GetCurrentSubGame(), &location->MainScene());
    const auto& discovered = mHost.mNotebook.GetDiscoveredLocations();
    EXPECT_TRUE(std::find(discovered.begin(), discovered.end(), "B") != discovered.end());
    DropLocation();
}

TEST_F(LocationBTest, TheSetUpFillsTheHintTable)
{
    const std::shared_ptr<TLocationB> location = ArriveB();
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
    HintWithId(*location, 150)->SetDone(true);
    EXPECT_FALSE(gate->IsConditionMet());
    HintWithId(*location, 160)->SetDone(true);
    EXPECT_TRUE(gate->IsConditionMet());
    DropLocation();
}

TEST_F(LocationBTest, TheSavedStateIsLoadedBeforeItIsWrittenInTheSameTick)
{
    std::shared_ptr<TLocationB> first = ArriveB();
    first->mHoleOpened = true;
    first->mHoDone = true;
    first->SaveLocation();
    first.reset();
    DropLocation();

    std::shared_ptr<TLocationB> second = ArriveB();
    EXPECT_TRUE(second->mHoleOpened);
    EXPECT_TRUE(second->mHoDone);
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
        if (c.holeOpened) {
            std::shared_ptr<Item> first = MakeItem(*location, rock);
            ASSERT_EQ(UseOn(*location, "StoneLocker", first), eUseUsed);
            EXPECT_FALSE(first);
            EXPECT_EQ(Object(*location, "StoneLocker")->GetMessageText(), L"Holehint2");
        }
        std::shared_ptr<Item> item = MakeItem(*location, *c.item);
        ASSERT_TRUE(item);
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
    CapturedLog log;
    std::shared_ptr<Item> tooth = MakeItem(*location, TLocationB::kStoneTooth);
    EXPECT_EQ(UseOn(*location, "Tooth_Place", tooth), eUseUsed);
    EXPECT_FALSE(tooth) << "used up";
    EXPECT_FALSE(Object(*location, "Tooth_Place")->IsActive());
    const std::shared_ptr<ItemSlot>& blue = location->mEyeSlots[TLocationB::kBlueEye];
    ASSERT_TRUE(blue);
    EXPECT_EQ(blue->GetName(), "Eye_Blue");
    EXPECT_TRUE(blue->mbSwap);
    EXPECT_FALSE(blue->mbLocked);
    EXPECT_EQ(BoundHandlerName(blue->mOnSuccess), "TLocationB::blueeye");
    EXPECT_EQ(BoundHandlerName(blue->mOnChange), "TLocationB::eyeInOut");
    ASSERT_TRUE(Object(*location, "StoneSymbol_1") && Object(*location, "StoneSymbol_2"));
    EXPECT_FALSE(Object(*location, "StoneSymbol_1")->mOnClick);
    EXPECT_FALSE(location->mSnake1->mOnClick);
    EXPECT_EQ(location->mSnake1->GetMessageText(), L"");
    const Scene& scene = *location->MainScene().mScene;
    for (const char* shown : {"_root.Sign_Pole_1", "_root.Sign_Pole_2", "_root.SnakeToothOK"})
        EXPECT_TRUE(LocationBIsShown(scene, shown)) << shown;
    for (const char* hidden : {"_root.Sign_Pole_3", "_root.SnakeScaleOK"})
        EXPECT_FALSE(LocationBIsShown(scene, hidden)) << hidden;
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
    EXPECT_EQ(glow->GetRepeatCount(), 1);
    // A click while it glows does not restart it.
    for (int tick = 0; tick < 30; ++tick)
        glow->Tick();
    const float alpha = glow->GetAlpha();
    location->mSnake1->mOnClick(*location->mSnake1);
    EXPECT_EQ(glow->GetAlpha(), alpha);
    for (int step = 0; step < 400 && glow->IsRunning(); ++step)
        glow->Tick();
    EXPECT_FALSE(glow->IsRunning()) << "one rise and one fall";

    // The right snake's eyes opened: its click is gone and the handler does nothing.
    const std::shared_ptr<Lume::TFaderInf> scaleGlow = FaderAt(*location, "_root.ScaleGlow");
    ASSERT_TRUE(scaleGlow);
    std::shared_ptr<Item> scale = MakeItem(*location, TLocationB::kPlacedItems[1]);
    ASSERT_EQ(UseOn(*location, "Scale", scale), eUseUsed);
    EXPECT_FALSE(location->mSnake2->mOnClick);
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
    std::shared_ptr<Item> held = blue;
    EXPECT_FALSE(eyes[TLocationB::kWhiteEye]->PutItem(held));
    EXPECT_EQ(eyes[TLocationB::kWhiteEye]->mHeldItem, blue);
    EXPECT_EQ(blue->GetPosition(), eyes[TLocationB::kWhiteEye]->GetPosition());
    EXPECT_EQ(location->mInsertedCrystals, 2);
    EXPECT_EQ(location->mCorrectCrystals, 1);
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
    EXPECT_EQ(eyes[TLocationB::kBlueEye]->TakeHeldItem(), nullptr);
    EXPECT_EQ(location->mCorrectCrystals, 2);
    EXPECT_TRUE(blueHint->IsDone());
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
    const Case cases[] = {
        {"four right", &TLocationB::kWhiteCrystal, true},
        {"three right, one wrong", &TLocationB::kGreenCrystal, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<TLocationB> location = ArriveB();
        ASSERT_NO_FATAL_FAILURE(OpenBothSnakes(*location));
        auto& eyes = location->mEyeSlots;
        std::shared_ptr<Item> blue = MakeItem(*location, TLocationB::kPlacedItems[0]);
        ASSERT_TRUE(eyes[TLocationB::kBlueEye]->PutItem(blue));
        std::shared_ptr<Item> orange = MakeItem(*location, TLocationB::kOrangeCrystal);
        ASSERT_TRUE(eyes[TLocationB::kOrangeEye]->PutItem(orange));
        EXPECT_EQ(location->GetMessageBox() ? location->GetMessageBox()->GetText() : L"", L"");
        std::shared_ptr<Item> last = MakeItem(*location, *c.last);
        eyes[TLocationB::kWhiteEye]->PutItem(last);
        EXPECT_EQ(location->mInsertedCrystals, 4);
        EXPECT_EQ(location->mCorrectCrystals, c.lit ? 4 : 3);
        const std::wstring message = location->GetMessageBox() ? location->GetMessageBox()->GetText() : L"";
        EXPECT_EQ(message, c.lit ? L"" : L"CristalsIncorect");
        for (const std::shared_ptr<ItemSlot>& eye : eyes)
            EXPECT_EQ(eye->mbLocked, c.lit || eye->mbSuccess) << eye->GetName();
        const std::shared_ptr<Lume::TFaderInf> gateGlow = FaderAt(*location, "_root.Gate.GateGlow");
        ASSERT_TRUE(gateGlow);
        EXPECT_EQ(gateGlow->IsRunning(), c.lit);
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
    EXPECT_EQ(itemNamed("OrCrys")->GetPosition(), trunk->GetPosition());
    const Scene& scene = *location->MainScene().mScene;
    EXPECT_FALSE(LocationBIsShown(scene, "_root.TreeTrunk_1"));
    EXPECT_TRUE(LocationBIsShown(scene, "_root.TreeTrunk_2"));

    const std::shared_ptr<ActiveObject> statue = Object(*location, "UseStatue_ShowTooth");
    statue->mOnClick(*statue);
    EXPECT_FALSE(statue->IsActive());
    ASSERT_TRUE(itemNamed("StoneK"));
    EXPECT_EQ(itemNamed("StoneK")->GetPosition(), scene.FindObject("_root.StoneK")->GetWorldPosition());

    const std::shared_ptr<ActiveObject> locker = Object(*location, "StoneLocker");
    std::shared_ptr<Item> rock = MakeItem(*location, TLocationB::kPlacedItems[2]);
    std::shared_ptr<Item> stick = MakeItem(*location, TLocationB::kPlacedItems[3]);
    ASSERT_EQ(UseOn(*location, "StoneLocker", rock), eUseUsed);
    EXPECT_FALSE(LocationBIsShown(scene, "_root.Temple_Hole"));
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
    location->mPendingCall = BindMember(&TLocationB::mActivateSlidersGate, location.get());
    const std::shared_ptr<Scene> critical = location->GetCriticalMoments();
    fs::remove(ProfileStatePath());
    const int setUps = location->GetSetUpCount();
    location->Start();
    for (int step = 0; step < 200 && location->GetSetUpCount() == setUps; ++step)
        Run(1);
    Run(1);
    EXPECT_TRUE(location->mHoDone && location->mSlidersDone);
    EXPECT_EQ(BoundHandlerName(location->mPendingCall), "TLocationB::mActivateSlidersGate");
    EXPECT_NE(location->GetCriticalMoments(), critical);
    EXPECT_TRUE(location->GetCriticalMoments());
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
    for (std::size_t at = FindInBytes(saved, guard, eye); at < condition;
         at = FindInBytes(saved, guard, at + 1))
        firstGuard = at;
    const std::size_t particle = FindInBytes(saved, "PARTICLE_COMMON_ITEM_PICK_UP", condition);
    const std::size_t lastGuard = FindInBytes(saved, guard, particle);
    ASSERT_NE(firstGuard, std::string::npos);
    ASSERT_NE(lastGuard, std::string::npos);
    const auto changed = [&](std::size_t at) {
        StateBytes bytes = saved;
        bytes[at] ^= 0x01;
        return bytes;
    };
    const auto cut = [&](std::size_t size) {
        return StateBytes(saved.begin(), saved.begin() + std::ptrdiff_t(size));
    };
    struct Case {
        const char* name;
        StateBytes bytes;
    };
    const Case cases[] = {
        {"first guard changed", changed(firstGuard)},
        {"last guard changed", changed(lastGuard)},
        {"cut in the eyes", cut(lastGuard)},
        {"cut before the last byte", cut(saved.size() - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(ProfileStatePath() + ".bad");
        WriteFileBytes(ProfileStatePath(), c.bytes);
        const std::shared_ptr<TLocationB> location = ArriveB();
        EXPECT_FALSE(location->mHoleOpened);
        EXPECT_FALSE(location->mEyeSlots[TLocationB::kBlueEye]);
        EXPECT_EQ(location->mCorrectCrystals, 1);
        EXPECT_TRUE(fs::exists(ProfileStatePath() + ".bad"));
        EXPECT_EQ(ReadFileBytes(ProfileStatePath() + ".bad"), c.bytes);
        DropLocation();
    }
}

} // namespace
} // namespace Lume::Testing
