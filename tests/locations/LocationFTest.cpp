// The temple wall (TLocationF) on the sample data's own files: how it is
// built, its registered handlers, the scene and hint table its set-up builds,
// the masks, the stairs and the chest they reveal, the pattern hint, the bowl
// cursor, and its saved state.

#include "locations/LocationPart.h"
#include "locations/PatternHint.h"
#include "locations/TLocationF.h"
#include "locations/support/LocationTestSupport.h"

#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/Hint.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ObjectsContainer.h"
#include "registry/BinaryArchive.h"
#include "registry/SavedStateTestSupport.h"
#include "registry/StoredPointers.h"
#include "registry/XmlArchive.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "scene/Fader.h"
#include "scene/ParticleSystem.h"
#include "scene/TransformTree.h"
#include "scene/Updatables.h"
#include "widgets/ButtonEx.h"

#include <boost/archive/xml_oarchive.hpp>
#include <boost/serialization/nvp.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

// Location F noting the sounds it plays; it does not save, so that only the play is under test.
class RecordingLocationF : public TLocationF {
public:
    using TLocationF::TLocationF;
    bool PlaySound(const std::string& name, int pan, double volume, bool loop, float stopAfter,
                   bool fadeOnStop) override
    {
        mSounds.push_back(name);
        return TLocationF::PlaySound(name, pan, volume, loop, stopAfter, fadeOnStop);
    }
    void SaveLocation() override {}
    int Played(const std::string& name) const
    {
        return int(std::count(mSounds.begin(), mSounds.end(), name));
    }

    std::vector<std::string> mSounds;
};

class LocationFTest : public StaticLocationMakers, public LocationTest {
protected:
    LocationFTest()
    {
        UseProfile();
        std::vector<SolidImage> images;
        for (const char* id : {"IMAGE_MF_BACKGROUND",   "IMAGE_MF_STAIRS1",       "IMAGE_MF_STAIRS2",
                               "IMAGE_MF_STAIRS3",      "IMAGE_MF_SHADOW",        "IMAGE_MF_MASK",
                               "IMAGE_MF_FLASH_ANIM",   "IMAGE_MF_CHEST1",        "IMAGE_MF_CHEST2",
                               "IMAGE_MF_CHEST3",       "IMAGE_MF_EYES_GLOW",     "IMAGE_MF_LOCKER1",
                               "IMAGE_MF_LOCKER2",      "IMAGE_MF_DOORS",         "IMAGE_MF_FULL_KEY",
                               "IMAGE_MF_FULL_KEY_ICO", "IMAGE_MF_WEB",           "IMAGE_MF_WATER_L_1",
                               "IMAGE_MF_BOWL",         "IMAGE_MF_BOWL_ICO",      "IMAGE_MF_OIL",
                               "IMAGE_MF_OIL_ICO",      "IMAGE_MF_KEY",           "IMAGE_MF_KEY_ICO",
                               "IMAGE_MF_GOLD_KEY",     "IMAGE_MF_GOLD_KEY_ICO",  "IMAGE_MF_GOLD_1",
                               "IMAGE_MF_GOLD_1_ICO",   "IMAGE_MF_GOLD_2",        "IMAGE_MF_GOLD_2_ICO",
                               "IMAGE_MF_GOLD_3",       "IMAGE_MF_GOLD_3_ICO",    "IMAGE_MF_GOLD_4",
                               "IMAGE_MF_GOLD_4_ICO",   "IMAGE_MF_GOLD_5",        "IMAGE_MF_GOLD_5_ICO",
                               "IMAGE_MF_GOLD_6",       "IMAGE_MF_GOLD_6_ICO",    "IMAGE_CAMP_MACHETE",
                               "IMAGE_ARROW",           "IMAGE_MINIGAME_POINTER", "IMAGE_MF_BOWL_CURSOR",
                               "IMAGE_GUI_CRUSH_LINE",  "CRIT_MOM_KEY_ROUND"})
            images.push_back({id, 20, 20, 0xFF808080u});
        LoadSolidImages("TempleWallTest", images);
        // The location's sounds (silent) and the hint effect, from the harness's files.
        const std::string base = mEnvironment.Path().string() + "/";
        std::string manifest = "<ResourceManifest>\n<Resources id=\"TempleWallSounds\">\n";
        for (const char* id :
             {TLocationF::kWaterSound, TLocationF::kStairsSound, TLocationF::kMaskSound,
              TLocationF::kRustyMaskSound, TLocationF::kOilMaskSound, TLocationF::kChestSlideSound})
            manifest += std::string("<Sound id=\"") + id + "\" path=\"" + base + "silent\"/>\n";
        for (const char* id : {"PARTICLE_COMMON_HINT", "PARTICLE_COMMON_OBSERVABLE"})
            manifest += std::string("<Particle id=\"") + id + "\" path=\"" + base + "test.ppf\"/>\n";
        manifest += "</Resources>\n</ResourceManifest>\n";
        ResourceManager& resources = *mApp.mpResourceManager;
        EXPECT_TRUE(resources.ParseResourcesText(manifest, "TempleWallSounds_res.xml"))
            << resources.GetErrorText();
        EXPECT_TRUE(resources.LoadResources("TempleWallSounds")) << resources.GetErrorText();
        // The message box keeps its text only with a font.
        mHintFont = Hint::GetHintFont();
        Hint::SetHintFont(mApp.mpResourceManager->GetFont(kTestFont));
    }
    ~LocationFTest() override
    {
        Hint::SetHintFont(mHintFont);
        SetMenuSpawner(&mSpawner);
    }

    std::shared_ptr<TLocationF> ArriveF()
    {
        return std::static_pointer_cast<TLocationF>(Arrive(std::make_shared<TLocationF>(&mApp)));
    }

    std::shared_ptr<RecordingLocationF> ArriveRecording()
    {
        auto location =
            std::static_pointer_cast<RecordingLocationF>(Arrive(std::make_shared<RecordingLocationF>(&mApp)));
        location->CloseMessages();
        location->mSounds.clear();
        return location;
    }

    static std::shared_ptr<ActiveObject> Object(TLocationF& location, const std::string& name)
    {
        return ObjectNamed(location.MainScene(), name);
    }

    static std::shared_ptr<Item> MakeItem(TLocationF& location, const LocationBase::ItemRecord& record)
    {
        return location.CreateItemFromDef(record.Names());
    }

    static eUseResult UseOn(TLocationF& location, const char* object, std::shared_ptr<Item>& item)
    {
        const std::shared_ptr<ActiveObject> target = Object(location, object);
        if (!target || !target->mOnUse)
            return eUseResult(-1);
        return target->mOnUse(*target, item);
    }

    // A click on the hook of mask (0 to 2) through its bound handler.
    static void ClickMask(TLocationF& location, int mask)
    {
        const std::shared_ptr<ActiveObject> hook = Object(location, "F1MaskHook" + std::to_string(mask + 1));
        ASSERT_TRUE(hook && hook->mOnClick);
        hook->mOnClick(*hook);
    }

    // Oil on mask 3: it turns from then on.
    static void Oil(TLocationF& location)
    {
        std::shared_ptr<Item> oil = MakeItem(location, TLocationF::Oil());
        ASSERT_TRUE(oil);
        ASSERT_EQ(UseOn(location, "F1MaskHook3", oil), eUseUsed);
    }

    static LumeVector2 Position(TLocationF& location, const std::string& path)
    {
        return location.MainScene().mScene->FindTransform(path)->GetPosition();
    }

    static std::shared_ptr<TakeUseGamesBase::cHintBase> HintWithId(TLocationF& location, int id)
    {
        for (const std::shared_ptr<TakeUseGamesBase::cHintBase>& hint : location.GetHints())
            if (hint->GetId() == id)
                return hint;
        return nullptr;
    }

    static std::wstring Message(TLocationF& location)
    {
        return location.GetMessageBox() ? location.GetMessageBox()->GetText() : std::wstring();
    }

    std::shared_ptr<CampBar> Bar() const { return mBars.mBars.empty() ? nullptr : mBars.mBars.back(); }

    // The hint effects spawned under the scene's root since the count was taken.
    static std::vector<LumeVector2> NewEffects(TLocationF& location, int rootChildrenBefore)
    {
        std::vector<LumeVector2> effects;
        const std::shared_ptr<ClipBase> root = location.MainScene().mScene->GetRoot();
        for (int index = rootChildrenBefore; index < root->GetChildCount(); ++index) {
            const std::shared_ptr<ClipBase> clip = root->GetChild(index);
            if (std::dynamic_pointer_cast<TParticleControler>(clip->GetContent()))
                effects.push_back(clip->GetWorldPosition());
        }
        return effects;
    }

    SamplePropertiesFolder mFolder{mEnvironment.Path() / "temple"};
    CampBarSpawner mBars;
    Font* mHintFont = nullptr;
};

// --- Construction, registration, factory ---------------------------------------------

TEST_F(LocationFTest, BothConstructorsBuildTheOneRecordTheFourGroupsAndZeroedState)
{
    for (const bool arrival : {true, false}) {
        SCOPED_TRACE(arrival ? "arrival" : "for loading");
        mHost.mCalls.clear();
        const auto location = arrival ? std::make_shared<TLocationF>(&mApp) : std::make_shared<TLocationF>();
        EXPECT_EQ(mHost.mCalls,
                  (std::vector<std::string>{"FindGroupExtractor MacroFGame", "FindGroupExtractor Labirynth",
                                            "FindGroupExtractor TwoMatchingMinigame",
                                            "FindGroupExtractor RiddleMinigame"}));
        const auto& subGames = *location->GetSubGames();
        EXPECT_EQ(subGames[0], &location->MainScene());
        for (std::size_t index = 1; index < subGames.size(); ++index)
            EXPECT_EQ(subGames[index], nullptr);
        EXPECT_EQ(location->GetCurrentSubGame(), &location->MainScene());
        ASSERT_TRUE(location->MainScene().mScene);
        const std::shared_ptr<ClipBase> root = location->MainScene().mScene->GetRoot();
        EXPECT_TRUE(!root || root->GetChildCount() == 0) << "no file read";
        EXPECT_EQ(location->miPattern, 0);
        EXPECT_EQ(location->miMaskState, (std::array<std::int32_t, 3>{}));
        EXPECT_FALSE(location->mbMaskOiled || location->mbGoldSearch || location->mbStairsOut[0]);
        EXPECT_EQ(location->GetTypeName(), "TLocationF");
    }
}

TEST_F(LocationFTest, TheFactoryBuildsTheTempleWall)
{
    SetLocationMakers(mStaticMakers);
    const std::shared_ptr<GamesBase> made = MakeLocation("TLocationF", &mApp);
    EXPECT_TRUE(std::dynamic_pointer_cast<TLocationF>(made));
}

TEST_F(LocationFTest, TheTwentySixHandlersAreRegisteredInOrder)
{
    // void(bool, int) has no name in the harness's list: it shows as "other".
    const std::vector<RegisteredHandler> expected = {
        {"TLocationF::mF1MaskClick1", "click"},
        {"TLocationF::mF1MaskClick2", "click"},
        {"TLocationF::mF1MaskClick3", "click"},
        {"TLocationF::mF1Locker1Click", "click"},
        {"TLocationF::mF1Locker2Click", "click"},
        {"TLocationF::mF1GateClick", "click"},
        {"TLocationF::mF1ChestClick", "click"},
        {"TLocationF::mF1ChestUse", "use"},
        {"TLocationF::mF1WebUse", "use"},
        {"TLocationF::mF1GateUse", "use"},
        {"TLocationF::mF1StatueUse", "use"},
        {"TLocationF::mF1StairsUse", "use"},
        {"TLocationF::mF1MaskUse1", "use"},
        {"TLocationF::mF1MaskUse2", "use"},
        {"TLocationF::mF1MaskUse3", "use"},
        {"TLocationF::mF1LaunchMatching", "void(int)"},
        {"TLocationF::mF1MatchingWin", "void(int)"},
        {"TLocationF::mF1MatchingWinFin", "void(int)"},
        {"TLocationF::mF1MinigameExit", "void()"},
        {"TLocationF::mF1SetProperChest", "void()"},
        {"TLocationF::mF1StartHo", "void()"},
        {"TLocationF::mF1HOWin", "void()"},
        {"TLocationF::mF1OpenGate", "void()"},
        {"TLocationF::mF1FlashAnim", "void(float)"},
        {"TLocationF::mF1FishAnim", "void(float)"},
        {"TLocationF::mF1SetMaskRotating", "other"},
    };
    EXPECT_EQ(RegisteredHandlers<TLocationF>("TLocationF"), expected);
    // The last one is the (bool, int) member: bound whole it saves as form 4, a byte and an int.
    TLocationF location;
    const std::function<void()> bound = BindMember(&TLocationF::mF1SetMaskRotating, &location, false, 2);
    EXPECT_EQ(BoundHandlerName(bound), "TLocationF::mF1SetMaskRotating");
    EXPECT_EQ(SavedFormAndSize([&](BinaryOArchive& ar) { SaveBoostFunction(ar, bound); }),
              std::make_pair(4, 9));
}

// --- Set-up ----------------------------------------------------------------------------------

TEST_F(LocationFTest, OnArrivalTheMacheteIsHeldAndTheBowlAndTranslucentGoldLieInTheScene)
{
    const std::shared_ptr<TLocationF> location = ArriveF();
    ASSERT_TRUE(location->GetInventory());
    std::vector<std::string> held;
    for (int place = 0; place < Inventory::kPlaceCount; ++place)
        for (const std::shared_ptr<Item>& item : location->GetInventory()->GetGroup(place).mItems)
            held.push_back(item->GetName());
    EXPECT_EQ(held, std::vector<std::string>{"Machete"});

    std::vector<std::shared_ptr<Item>> lying;
    std::vector<std::string> names;
    for (const std::shared_ptr<BaseObject>& object : location->MainScene().mObjectsContainer->GetObjects())
        if (const auto item = std::dynamic_pointer_cast<Item>(object)) {
            lying.push_back(item);
            names.push_back(item->GetName());
        }
    EXPECT_EQ(names,
              (std::vector<std::string>{"Bowl", "Gold1", "Gold2", "Gold3", "Gold4", "Gold5", "Gold6"}));
    ASSERT_FALSE(lying.empty());
    EXPECT_TRUE(lying[0]->mbTakeable);
    for (std::size_t index = 0; index < location->mGold.size(); ++index) {
        SCOPED_TRACE(index);
        const std::shared_ptr<Item>& gold = location->mGold[index];
        ASSERT_TRUE(gold);
        EXPECT_EQ(gold->GetName(), "Gold" + std::to_string(index + 1));
        EXPECT_EQ(gold->msType, "Gold");
        EXPECT_FALSE(gold->mbTakeable);
        EXPECT_FALSE(gold->IsGlimmering());
        EXPECT_EQ(gold->mColor.mAlpha, 96);
    }

    // The upper stairs and the chest wait; the rest reacts from the start.
    for (const char* name : {"F1Stairs1B", "F1Stairs2B", "F1Stairs3B", "F1Chest"})
        EXPECT_FALSE(Object(*location, name)->IsActive()) << name;
    for (const char* name : {"F1Stairs1A", "F1Locker1", "F1Locker2", "F1MaskHook1", "F1MaskHook3", "F1Web",
                             "F1Figure", "F1Gate"})
        EXPECT_TRUE(Object(*location, name)->IsActive()) << name;
    EXPECT_EQ(location->mStairs[1], Object(*location, "F1Stairs2B"));
    EXPECT_EQ(location->mLockers[1], Object(*location, "F1Locker2"));
    EXPECT_EQ(location->mChest, Object(*location, "F1Chest"));
    EXPECT_EQ(location->mGate, Object(*location, "F1Gate"));
    for (const std::shared_ptr<MinigamePointer>& pointer : location->mLockerPointers) {
        ASSERT_TRUE(pointer);
        EXPECT_FALSE(pointer->IsEnabled());
    }
    EXPECT_FALSE(location->mGatePointer);

    // The hook positions, the gold list, the bowl image and the water loop.
    for (int mask = 0; mask < 3; ++mask) {
        const LumeVector2 hook = location->MainScene()
                                     .mScene->FindObject("_root.F1MaskHook" + std::to_string(mask + 1))
                                     ->GetWorldPosition();
        EXPECT_EQ(location->mMaskHookPos[std::size_t(mask)].x, hook.x);
        EXPECT_EQ(location->mMaskHookPos[std::size_t(mask)].y, hook.y);
    }
    ASSERT_TRUE(location->mGoldList);
    EXPECT_EQ(location->mGoldList->GetName(), "FHO");
    ASSERT_EQ(location->mGoldList->GetTypes().size(), 1u);
    EXPECT_EQ(location->mGoldList->GetColumnSize(), 1);
    EXPECT_EQ(BoundHandlerName(location->mGoldList->GetOnCompleted()), "TLocationF::mF1HOWin");
    const auto list = location->MainScene().mScene->GetObjectContentAs<LocationPart>("_root.List");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetPart(), location->mGoldList);
    EXPECT_EQ(mApp.GetCursorImage(TLocationF::kBowlCursor), mApp.GetImage("IMAGE_MF_BOWL_CURSOR"));
    EXPECT_EQ(location->GetTrackedSounds().size(), 1u) << "the water loop";
    ASSERT_TRUE(location->GetCriticalMoments());
    float displayTime = 0.0f;
    EXPECT_TRUE(location->GetCriticalMoments()->GetVarFloat("DisplayTime", displayTime, 0.0f));
    EXPECT_EQ(displayTime, 1.0f);
    const auto& discovered = mHost.mNotebook.GetDiscoveredLocations();
    EXPECT_TRUE(std::find(discovered.begin(), discovered.end(), "F") != discovered.end());
}

TEST_F(LocationFTest, TheHintTableOffersTheWebFirstAndOpensHintsAsTheTableSays)
{
    const std::shared_ptr<TLocationF> location = ArriveF();
    struct Row {
        int id;
        int count;
        int pattern; // -1: not a pattern hint
    };
    const Row rows[] = {{1, 1, -1},      {5, 1, 4},     {10, 99999, -1}, {30, 1, -1},  {50, 1, 1},
                        {60, 99999, -1}, {70, 1, -1},   {80, 1, 2},      {90, 1, -1},  {95, 1, -1},
                        {100, 1, -1},    {110, 1, -1},  {120, 1, -1},    {130, 1, -1}, {140, 1, -1},
                        {150, 1, -1},    {155, 1, 4},   {156, 1, 2},     {157, 1, 3},  {158, 1, 1},
                        {160, 1, -1},    {170, 999, -1}};
    const auto& hints = location->GetHints();
    ASSERT_EQ(hints.size(), std::size(rows));
    for (std::size_t index = 0; index < hints.size(); ++index) {
        SCOPED_TRACE(rows[index].id);
        EXPECT_EQ(hints[index]->GetId(), rows[index].id);
        EXPECT_EQ(hints[index]->GetCount(), rows[index].count);
        const auto pattern = std::dynamic_pointer_cast<PatternHint>(hints[index]);
        EXPECT_EQ(pattern ? pattern->GetPattern() : -1, rows[index].pattern);
    }
    const std::array<int, 7> patternIds = {5, 50, 80, 155, 156, 157, 158};
    for (std::size_t index = 0; index < patternIds.size(); ++index)
        EXPECT_EQ(location->mPatternHints[index], HintWithId(*location, patternIds[index]));
    EXPECT_EQ(location->mLockerHints[0], HintWithId(*location, 60));
    EXPECT_EQ(location->mLockerHints[1], HintWithId(*location, 10));

    // Which hints are open for a set of done hints.
    struct Case {
        const char* name;
        std::vector<int> done;
        std::vector<int> open;
        std::vector<int> closed;
    };
    const std::vector<int> gold = {100, 110, 120, 130, 140, 150};
    std::vector<int> allGold = gold;
    const Case cases[] = {
        {"arrival", {}, {1, 95, 160}, {5, 10, 50, 80, 100, 155, 170}},
        {"web cut", {1}, {5, 10, 50, 80}, {30, 60, 100}},
        {"oiled", {1, 10, 30}, {50, 60, 80}, {5, 70}},
        {"key and bowl", {1, 70, 90, 95}, {100, 150}, {50, 80, 155}},
        {"gold found", {1, 90, 95, 100, 110, 120, 130, 140, 150}, {155, 156, 157, 158}, {}},
        {"gold found, 156 matched", {1, 90, 95, 100, 110, 120, 130, 140, 150, 156}, {}, {155, 157, 158}},
        {"five gold found", {1, 90, 95, 100, 110, 120, 130, 140}, {150}, {155}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& hint : hints)
            hint->SetDone(false);
        for (const int id : c.done)
            HintWithId(*location, id)->SetDone(true);
        for (const int id : c.open)
            EXPECT_TRUE(HintWithId(*location, id)->IsConditionMet()) << id;
        for (const int id : c.closed)
            EXPECT_FALSE(HintWithId(*location, id)->IsConditionMet()) << id;
    }
    for (const auto& hint : hints)
        hint->SetDone(false);
    const auto first = std::find_if(hints.begin(), hints.end(), [](const auto& hint) {
        return !hint->IsDone() && hint->IsConditionMet();
    });
    ASSERT_NE(first, hints.end());
    EXPECT_EQ((*first)->GetId(), 1) << "the web";
}

// --- Masks, pattern and stairs ------------------------------------------------------------------

TEST_F(LocationFTest, EachPatternPushesOutItsStairsAndTheChestSlidesOutOnce)
{
    const std::shared_ptr<RecordingLocationF> location = ArriveRecording();
    ASSERT_NO_FATAL_FAILURE(Oil(*location));
    const LumeVector2 chestStart = Position(*location, "_root.Chest1");
    // One mask a step, through all eight patterns, 7 before 2.
    struct Step {
        int mask;
        int pattern;
        std::array<bool, 3> out;
        bool reveals;
    };
    const Step steps[] = {
        {0, 4, {false, true, true}, false},  {2, 5, {false, false, false}, false},
        {1, 7, {false, false, false}, true}, {2, 6, {false, false, true}, false},
        {0, 2, {false, true, false}, false}, {2, 3, {false, true, false}, false},
        {1, 1, {true, true, false}, false},  {2, 0, {false, false, false}, false},
    };
    const std::array<float, 3> distances = {80.0f, 60.0f, 40.0f};
    for (const Step& step : steps) {
        SCOPED_TRACE("pattern " + std::to_string(step.pattern));
        const std::array<bool, 3> before = location->mbStairsOut;
        std::array<float, 3> x{};
        for (int stair = 0; stair < 3; ++stair)
            x[std::size_t(stair)] = Position(*location, "_root.Stairs" + std::to_string(stair + 1)).x;
        location->mSounds.clear();
        ASSERT_NO_FATAL_FAILURE(ClickMask(*location, step.mask));
        EXPECT_EQ(location->miPattern, step.pattern);
        EXPECT_EQ(location->mbStairsOut, step.out) << "at the turn's start";
        Run(210);
        int moved = 0;
        for (std::size_t stair = 0; stair < 3; ++stair) {
            SCOPED_TRACE("stair " + std::to_string(stair + 1));
            const float delta = Position(*location, "_root.Stairs" + std::to_string(stair + 1)).x - x[stair];
            const float expected = float(int(step.out[stair]) - int(before[stair])) * distances[stair];
            EXPECT_NEAR(delta, expected, 0.5f);
            EXPECT_EQ(location->mStairs[stair]->IsActive(), step.out[stair]);
            moved += step.out[stair] != before[stair] ? 1 : 0;
        }
        EXPECT_EQ(location->Played(TLocationF::kStairsSound), moved);
        EXPECT_EQ(location->Played(TLocationF::kMaskSound), 1);
        EXPECT_EQ(location->Played(TLocationF::kChestSlideSound), step.reveals ? 1 : 0);
        EXPECT_TRUE(location->mbChestRevealed || !step.reveals);
    }
    const LumeVector2 chestEnd = Position(*location, "_root.Chest1");
    EXPECT_NEAR(chestEnd.x - chestStart.x, -80.0f, 0.5f) << "moved once";
    EXPECT_NEAR(chestEnd.y - chestStart.y, -10.0f, 0.5f);
    EXPECT_TRUE(location->mChest->IsActive());
}

TEST_F(LocationFTest, RevealingTheChestPausesItsParticlesAfterTwoSecondsAndActivatesItAfterOne)
{
    const std::shared_ptr<RecordingLocationF> location = ArriveRecording();
    location->RevealChest();
    EXPECT_TRUE(location->mbChestRevealed);
    EXPECT_FALSE(location->mChest->IsActive());
    Run(99);
    EXPECT_FALSE(location->mChest->IsActive());
    Run(2);
    EXPECT_TRUE(location->mChest->IsActive()) << "one second later";
    const auto particles = [&](const char* path) {
        const auto controller = location->MainScene().mScene->GetObjectContentAs<TParticleControler>(path);
        return controller ? controller->GetParticleSystem() : nullptr;
    };
    ASSERT_TRUE(particles("_root.ChestPar1") && particles("_root.ChestPar2"));
    EXPECT_FALSE(particles("_root.ChestPar1")->IsPaused()) << "restarted";
    EXPECT_FALSE(particles("_root.ChestPar2")->IsPaused());
    Run(98);
    EXPECT_FALSE(particles("_root.ChestPar1")->IsPaused());
    Run(3);
    EXPECT_TRUE(particles("_root.ChestPar1")->IsPaused()) << "two seconds after the reveal";
    EXPECT_TRUE(particles("_root.ChestPar2")->IsPaused());
}

TEST_F(LocationFTest, AMaskTurnsOnceWhileTurningAndMaskThreeOnlyOnceOiled)
{
    const std::shared_ptr<RecordingLocationF> location = ArriveRecording();
    {
        SCOPED_TRACE("mask 3 before the oil");
        ASSERT_NO_FATAL_FAILURE(ClickMask(*location, 2));
        EXPECT_EQ(location->mSounds, std::vector<std::string>{TLocationF::kRustyMaskSound});
        EXPECT_EQ(location->miMaskState[2], 0);
        EXPECT_FALSE(location->mbMaskRotating[2]);
        EXPECT_EQ(location->mbStairsOut, (std::array<bool, 3>{}));
    }
    {
        SCOPED_TRACE("two clicks within the turn");
        location->mSounds.clear();
        ASSERT_NO_FATAL_FAILURE(ClickMask(*location, 0));
        EXPECT_TRUE(location->mbMaskRotating[0]);
        Run(100);
        ASSERT_NO_FATAL_FAILURE(ClickMask(*location, 0));
        EXPECT_EQ(location->miMaskState[0], 1);
        EXPECT_EQ(location->Played(TLocationF::kMaskSound), 1) << "the second click is silent";
        Run(99);
        EXPECT_TRUE(location->mbMaskRotating[0]);
        Run(2);
        EXPECT_FALSE(location->mbMaskRotating[0]) << "cleared when the turn ends";
        const std::shared_ptr<TTransform> mask = location->MainScene().mScene->FindTransform("_root.Mask1");
        EXPECT_NEAR(std::fabs(mask->GetRotation()), 180.0f, 0.5f) << "half a turn";
    }
    {
        SCOPED_TRACE("a missing mask");
        ASSERT_TRUE(location->MainScene().mScene->RemoveObject("_root.Mask2"));
        location->mSounds.clear();
        ASSERT_NO_FATAL_FAILURE(ClickMask(*location, 1));
        EXPECT_EQ(location->mSounds, std::vector<std::string>{TLocationF::kMaskSound});
        EXPECT_EQ(location->miMaskState[1], 0);
        EXPECT_FALSE(location->mbMaskRotating[1]);
    }
}

TEST_F(LocationFTest, UseAnswersOnTheMasksAndTheStairs)
{
    struct Case {
        const char* object;
        int item; // index into the item table
        eUseResult result;
        const wchar_t* message;
        bool kept;
    };
    const int oil = 10, goldKeyA = 12, goldKeyB = 13, machete = 2, silverKey = 11, bowl = 0;
    const Case cases[] = {
        {"F1MaskHook3", oil, eUseUsed, L"OiledHint", false},
        {"F1MaskHook1", oil, eUseWarning, L"OilMaskWarning", true},
        {"F1MaskHook2", oil, eUseWarning, L"OilMaskWarning", true},
        {"F1MaskHook1", goldKeyA, eUseWarning, L"GoldKeyAMaskWarning", true},
        {"F1MaskHook3", goldKeyB, eUseWarning, L"GoldKeyBMaskWarning", true},
        {"F1MaskHook2", machete, eUseWarning, L"MacheteMaskWarning", true},
        {"F1MaskHook3", silverKey, eUseNotTaken, L"", true},
        {"F1MaskHook1", bowl, eUseNotTaken, L"", true},
        {"F1Stairs1A", machete, eUseWarning, L"MacheteStairsWarning", true},
        {"F1Stairs3B", machete, eUseWarning, L"MacheteStairsWarning", true},
        {"F1Stairs2A", oil, eUseNotTaken, L"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.object) + " with " + TLocationF::kItems[c.item].name);
        const std::shared_ptr<RecordingLocationF> location = ArriveRecording();
        std::shared_ptr<Item> item = MakeItem(*location, TLocationF::kItems[c.item]);
        ASSERT_TRUE(item);
        EXPECT_EQ(UseOn(*location, c.object, item), c.result);
        EXPECT_EQ(Message(*location), c.message);
        EXPECT_EQ(bool(item), c.kept);
        const bool oiled = c.result == eUseUsed;
        EXPECT_EQ(location->mbMaskOiled, oiled);
        EXPECT_EQ(location->Played(TLocationF::kOilMaskSound), oiled ? 1 : 0);
        if (oiled)
            EXPECT_EQ(Object(*location, c.object)->GetMessageText(), L"") << "the hook's text cleared";
        DropLocation();
    }
}

TEST_F(LocationFTest, StairsOneAndThreeSwitchTheirLockersPointersTheKeyAndTheShadow)
{
    const std::shared_ptr<RecordingLocationF> location = ArriveRecording();
    location->mSilverKey = MakeItem(*location, TLocationF::SilverKey());
    ASSERT_TRUE(location->mSilverKey);
    const auto shadow = location->MainScene().mScene->GetObjectContentAs<TFaderInf>("_root.StairsShadow");
    ASSERT_TRUE(shadow);
    const auto& pointers = location->mLockerPointers;

    location->SetStairs(true, false, true);
    EXPECT_TRUE(pointers[0]->IsEnabled());
    EXPECT_TRUE(pointers[1]->IsEnabled());
    EXPECT_TRUE(location->mSilverKey->mbTakeable);
    EXPECT_FALSE(shadow->GetRising()) << "the shadow fades out as stair 1 comes out";
    EXPECT_FALSE(shadow->GetLoop());

    location->SetStairs(false, false, false);
    EXPECT_FALSE(pointers[0]->IsEnabled());
    EXPECT_FALSE(pointers[1]->IsEnabled());
    EXPECT_FALSE(location->mSilverKey->mbTakeable) << "the key lies out of reach again";
    EXPECT_TRUE(shadow->GetRising()) << "the shadow fades in as stair 1 goes in";
    EXPECT_TRUE(shadow->IsRunning());

    // An open locker's pointer stays as its win left it.
    location->mbLockerOpen = {true, true};
    location->SetStairs(true, false, true);
    EXPECT_FALSE(pointers[0]->IsEnabled());
    EXPECT_FALSE(pointers[1]->IsEnabled());
    EXPECT_TRUE(location->mSilverKey->mbTakeable) << "the key follows stair 1 all the same";

    // A segment already in place neither moves nor sounds.
    location->mSounds.clear();
    location->SetStairs(true, false, true);
    EXPECT_EQ(location->Played(TLocationF::kStairsSound), 0);
}

// --- The pattern hint ---------------------------------------------------------------------------

TEST_F(LocationFTest, APatternHintIsDoneExactlyWhileItsConditionHoldsAndThePatternMatches)
{
    const std::shared_ptr<TLocationF> location = ArriveF();
    const std::shared_ptr<PatternHint> hint = location->mPatternHints[0]; // 5: pattern 4, after 1, before 30
    ASSERT_TRUE(hint);
    struct Case {
        bool webCut;
        int pattern;
        bool updated;
        bool done;
    };
    const Case cases[] = {
        {false, 4, false, false}, {false, 0, false, false}, {true, 0, true, false},
        {true, 4, true, true},    {true, 5, true, false},   {false, 4, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.webCut) + " " + std::to_string(c.pattern));
        HintWithId(*location, 1)->SetDone(c.webCut);
        location->miPattern = c.pattern;
        EXPECT_EQ(hint->Update(), c.updated);
        EXPECT_EQ(hint->IsDone(), c.done);
        EXPECT_EQ(hint->GetCount(), c.done ? 0 : 1);
        EXPECT_EQ(location->GetHintDone()[5], c.done ? 1 : 0);
    }
}

TEST_F(LocationFTest, AShownPatternHintMarksTheLowestWrongMaskOnly)
{
    const std::shared_ptr<TLocationF> location = ArriveF();
    HintWithId(*location, 1)->SetDone(true);
    const std::shared_ptr<PatternHint> hint = location->mPatternHints[0]; // pattern 4 = 100
    struct Case {
        int pattern;
        int markedMask; // -1: none
    };
    const Case cases[] = {{0, 0}, {7, 1}, {5, 2}, {6, 1}, {3, 0}, {4, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        location->miPattern = c.pattern;
        const int before = location->MainScene().mScene->GetRoot()->GetChildCount();
        EXPECT_TRUE(hint->Show()) << "not updated since, so still open";
        const std::vector<LumeVector2> effects = NewEffects(*location, before);
        if (c.markedMask < 0) {
            EXPECT_TRUE(effects.empty());
            continue;
        }
        ASSERT_EQ(effects.size(), 1u);
        const LumeVector2& hook = location->mMaskHookPos[std::size_t(c.markedMask)];
        // The spiral starts 10 px left of its centre.
        EXPECT_NEAR(effects[0].x, hook.x - 10.0f, 0.01f);
        EXPECT_NEAR(effects[0].y, hook.y, 0.01f);
    }
    // Done, or its condition unmet: nothing.
    location->miPattern = 4;
    hint->Update();
    EXPECT_FALSE(hint->Show());
    HintWithId(*location, 1)->SetDone(false);
    location->miPattern = 0;
    hint->Update();
    EXPECT_FALSE(hint->Show());
}

TEST_F(LocationFTest, APatternHintRoundTripsInBinaryAndAnXmlArchiveLeavesThePatternZero)
{
    const std::shared_ptr<TLocationF> location = ArriveF();
    const std::shared_ptr<PatternHint> hint = location->mPatternHints[5]; // 157, pattern 3
    std::vector<std::uint8_t> bytes;
    {
        MemoryOutputBuffer out(bytes);
        BinaryOArchive ar(out);
        const PatternHint& saved = *hint;
        ar << saved;
    }
    PatternHint loaded;
    {
        MemoryInputBuffer in(bytes);
        BinaryIArchive ar(in);
        ar >> loaded;
        // Read outside a location's load: its owner's fix-up is not resolved, and must not outlive it.
        DiscardPendingFixups();
    }
    EXPECT_EQ(loaded.GetPattern(), 3);
    EXPECT_EQ(loaded.GetId(), 157);
    EXPECT_EQ(loaded.GetCount(), 1);
    EXPECT_EQ(loaded.GetKind(), PatternHint::kKind);

    std::ostringstream xml;
    {
        boost::archive::xml_oarchive ar(xml);
        const PatternHint& saved = *hint;
        ar << boost::serialization::make_nvp("hint", saved);
    }
    const std::string text = xml.str();
    MemoryInputBuffer in(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    XmlIArchive ar(in);
    PatternHint fromXml;
    ar >> boost::serialization::make_nvp("hint", fromXml);
    EXPECT_EQ(fromXml.GetPattern(), 0);
    EXPECT_EQ(fromXml.GetId(), -1);
}

// --- The bowl cursor ----------------------------------------------------------------------------

TEST_F(LocationFTest, TheBowlCursorShowsOnlyDuringTheSearchWithCustomCursorsAndAQuietBar)
{
    // A bar whose three states the test sets (it is not saved).
    SetMenuSpawner(&mBars);
    std::shared_ptr<TLocationF> location = ArriveF();
    const std::shared_ptr<CampBar> bar = Bar();
    ASSERT_TRUE(bar);
    struct Case {
        const char* name;
        bool search;
        bool custom;
        bool menuOpen;
        bool trophy;
        bool tooltip;
        int cursor;
    };
    const Case cases[] = {
        {"searching", true, true, false, false, false, TLocationF::kBowlCursor},
        {"custom cursors off", true, false, false, false, false, 0},
        {"menu open", true, true, true, false, false, 0},
        {"trophy pop-up", true, true, false, true, false, 0},
        {"tooltip", true, true, false, false, true, 0},
        {"no search", false, true, false, false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mApp.SetCursor(-1 == c.cursor ? 3 : 3);
        location->mbGoldSearch = c.search;
        mHost.mCustomCursors = c.custom;
        bar->mMenuOpen = c.menuOpen;
        bar->mTrophyShown = c.trophy;
        bar->mTooltipVisible = c.tooltip;
        mApp.SetCursorImage(TLocationF::kBowlCursor, nullptr);
        Run(1);
        EXPECT_EQ(mApp.GetCursor(), c.cursor < 0 ? 3 : c.cursor);
        EXPECT_EQ(mApp.GetCursorImage(TLocationF::kBowlCursor) != nullptr, c.search)
            << "installed when missing";
    }
    location->mbGoldSearch = false;
    location.reset();
    DropLocation();
    EXPECT_EQ(mApp.GetCursorImage(TLocationF::kBowlCursor), nullptr) << "gone with the location";
}

// --- Saved state --------------------------------------------------------------------------------

TEST_F(LocationFTest, TheRecorderListsTheNineGroups)
{
    TLocationF location;
    std::vector<LocationFieldRecord> expected;
    const auto add = [&](const char* name, const char* kind, int count) {
        for (int index = 0; index < count; ++index)
            expected.push_back({name, kind});
    };
    add("mStairs", "pointer", 3);
    add("mLockers", "pointer", 2);
    add("mChest", "pointer", 1);
    add("mGate", "pointer", 1);
    add("mGatePointer", "pointer", 1);
    add("mLockerPointers", "pointer", 2);
    add("mGold", "pointer", 6);
    add("mGoldKeyA", "pointer", 1);
    add("mBowl", "pointer", 1);
    add("mSilverKey", "pointer", 1);
    add("mGoldList", "pointer", 1);
    add("mLockerHints", "pointer", 2);
    add("mPatternHints", "pointer", 7);
    add("miMaskState", "counter", 3);
    add("miPattern", "counter", 1);
    add("mbStairsOut", "flag", 3);
    add("mbMaskRotating", "flag", 3);
    add("mbLockerOpen", "flag", 2);
    for (const char* flag : {"mbChestRevealed", "mbBowlTaken", "mbChestOpen", "mbMaskOiled", "mbKeyInGate",
                             "mbKeyTurned", "mbGoldSearch"})
        add(flag, "flag", 1);
    add("mMaskHookPos", "vector", 3);
    EXPECT_EQ(location.RecordFields(), expected);
}

TEST_F(LocationFTest, AStateSavedMidTurnReloadsTheFlagsAndTheTurnEndsOnTime)
{
    std::shared_ptr<TLocationF> first = ArriveF();
    ASSERT_NO_FATAL_FAILURE(Oil(*first));
    ASSERT_NO_FATAL_FAILURE(ClickMask(*first, 2));
    ASSERT_NO_FATAL_FAILURE(ClickMask(*first, 0));
    Run(50);
    first->mbBowlTaken = true;
    first->mbKeyInGate = true;
    const auto turning = std::find_if(
        first->GetTrackedCommands().begin(), first->GetTrackedCommands().end(), [](const auto& command) {
            return BoundHandlerName(command->GetFunction()) == "TLocationF::mF1SetMaskRotating";
        });
    ASSERT_NE(turning, first->GetTrackedCommands().end());
    EXPECT_EQ(SavedFormAndSize([&](BinaryOArchive& ar) { SaveBoostFunction(ar, (*turning)->GetFunction()); }),
              std::make_pair(4, 9));
    first->SaveLocation();
    first.reset();
    DropLocation();

    const std::shared_ptr<TLocationF> location = ArriveF();
    EXPECT_EQ(location->miMaskState, (std::array<std::int32_t, 3>{1, 0, 1}));
    EXPECT_EQ(location->miPattern, 5);
    EXPECT_TRUE(location->mbMaskOiled && location->mbBowlTaken && location->mbKeyInGate);
    EXPECT_FALSE(location->mbChestOpen || location->mbGoldSearch);
    EXPECT_EQ(location->mbMaskRotating, (std::array<bool, 3>{true, false, true}));
    Run(100);
    EXPECT_TRUE(location->mbMaskRotating[0] && location->mbMaskRotating[2]);
    Run(110);
    EXPECT_EQ(location->mbMaskRotating, (std::array<bool, 3>{})) << "the reloaded commands end the turns";
    // The loaded gold list is the one the placeholder shows.
    const auto list = location->MainScene().mScene->GetObjectContentAs<LocationPart>("_root.List");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetPart(), location->mGoldList);
    EXPECT_EQ(location->mGoldList->GetName(), "FHO");
    // The loaded fields start the water loop over the set-up's: StopSound finds them all.
    EXPECT_GE(location->GetTrackedSounds().size(), 1u);
    location->StopSound(TLocationF::kWaterSound, false);
    EXPECT_TRUE(location->GetTrackedSounds().empty());
    DropLocation();
}

TEST_F(LocationFTest, ADefaultMadeLocationTakesTheFlagsAndCountersOfAState)
{
    std::shared_ptr<TLocationF> first = ArriveF();
    first->miMaskState = {1, 1, 0};
    first->miPattern = 6;
    first->mbStairsOut = {false, false, true};
    first->mbLockerOpen = {true, false};
    first->mbChestRevealed = true;
    first->mbKeyTurned = true;
    const StateBytes saved = StateOf(*first);
    first.reset();
    DropLocation();

    const auto loaded =
        std::static_pointer_cast<TLocationF>(TakeUseGamesBase::CreateSavedScreen("TLocationF"));
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->LoadStateFromBytes(saved, "test"), TakeUseGamesBase::LoadResult::Loaded);
    EXPECT_EQ(loaded->miMaskState, (std::array<std::int32_t, 3>{1, 1, 0}));
    EXPECT_EQ(loaded->miPattern, 6);
    EXPECT_EQ(loaded->mbStairsOut, (std::array<bool, 3>{false, false, true}));
    EXPECT_EQ(loaded->mbLockerOpen, (std::array<bool, 2>{true, false}));
    EXPECT_TRUE(loaded->mbChestRevealed && loaded->mbKeyTurned);
    EXPECT_FALSE(loaded->mbChestOpen);
    EXPECT_EQ(loaded->GetTrackedSounds().size(), 1u) << "the water loop";
}

TEST_F(LocationFTest, ATruncatedOrMutatedStateIsRefusedAndTheWallStartsFresh)
{
    std::shared_ptr<TLocationF> first = ArriveF();
    const StateBytes plain = StateOf(*first);
    first->mbChestOpen = true;
    const StateBytes opened = StateOf(*first);
    first->mbChestOpen = false;
    first->mbMaskOiled = true;
    const StateBytes oiled = StateOf(*first);
    first.reset();
    DropLocation();
    ASSERT_EQ(plain.size(), opened.size());
    std::size_t flag = plain.size();
    for (std::size_t at = 0; at < plain.size(); ++at)
        if (plain[at] != opened[at]) {
            flag = at;
            break;
        }
    ASSERT_LT(flag, plain.size());
    StateBytes mutated = oiled;
    mutated[flag] = 2;
    struct Case {
        const char* name;
        StateBytes bytes;
    };
    const Case cases[] = {
        {"a flag byte of 2", mutated},
        {"cut before the last byte", StateBytes(oiled.begin(), oiled.end() - 1)},
        {"cut at half", StateBytes(oiled.begin(), oiled.begin() + std::ptrdiff_t(oiled.size() / 2))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(ProfileStatePath() + ".bad");
        WriteFileBytes(ProfileStatePath(), c.bytes);
        const std::shared_ptr<TLocationF> location = ArriveF();
        EXPECT_FALSE(location->mbMaskOiled);
        EXPECT_EQ(location->GetTrackedSounds().size(), 1u) << "one water loop";
        EXPECT_EQ(ReadFileBytes(ProfileStatePath() + ".bad"), c.bytes);
        DropLocation();
    }
}

TEST_F(LocationFTest, ShownAgainTheWallRestartsOneWaterLoop)
{
    const std::shared_ptr<RecordingLocationF> location = ArriveRecording();
    ASSERT_EQ(location->GetTrackedSounds().size(), 1u);
    location->ScreenShown();
    location->ScreenShown();
    EXPECT_EQ(location->Played(TLocationF::kWaterSound), 2);
    EXPECT_EQ(location->GetTrackedSounds().size(), 1u) << "stopped before it plays";
}

} // namespace
} // namespace Lume::Testing
