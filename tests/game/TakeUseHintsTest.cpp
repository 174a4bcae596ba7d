// The hint list on the test location: conditions, counting through the real
// take, click and use paths, construction, choosing and showing hints, the
// markers' paths (spiral.png in the build tree) and the idle glimmer.
#include "game/TakeUseHints.h"
#include "game/TestLocation.h"

#include "app/AppGlobals.h"
#include "common/RuntimeRand.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "graphics/MemoryImage.h"
#include "objects/ActiveObject.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemContainer.h"
#include "objects/ItemSlot.h"
#include "objects/ObjectsContainer.h"
#include "platform/PngWriter.h"
#include "support/CapturedLog.h"
#include "resources/ResourceManager.h"
#include "scene/CommandManager.h"
#include "scene/ParticleInfo.h"
#include "scene/ParticleSystem.h"
#include "scene/Updatables.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

using Condition = std::shared_ptr<TakeUseGamesBase::HintCondition>;

// A condition that answers a fixed value and counts how often it was asked.
class CountingCondition : public TakeUseGamesBase::HintCondition {
public:
    explicit CountingCondition(bool value) : mValue(value) {}
    // The table is ignored, so the answer depends on the constructor value alone. The counter is
    // mutable because Evaluate is const.
    bool Evaluate(const std::uint8_t*) const override
    {
        ++mCalls;
        return mValue;
    }
    bool mValue;
    mutable int mCalls = 0;
};

// The hint effects: each id an effect of its own length, so a spawned clip
// tells which one it holds.
const std::array<const char*, 4> kHintParticleIds = {"PARTICLE_COMMON_HINT_PICK", "PARTICLE_COMMON_HINT",
                                                     "PARTICLE_COMMON_HINT_ON_MINIGAME",
                                                     "PARTICLE_COMMON_HINT_ON_INVENTORY"};
// The order has to match kHintParticleIds, since the values serve as indexes into it and are also
// what NewMarkers works out from an effect's length.
enum HintEffect { kPickEffect, kHintEffect, kMinigameEffect, kInventoryEffect };
// Effect k is written with a life of 20 + k seconds. The whole seconds above 20 are what identify
// it later.
constexpr float kHintEffectBaseLife = 20.0f;
constexpr float kHintEffectParticleLife = 0.5f;

struct Marker {
    int effect;
    LumeVector2 at;
};

class TakeUseHintsTest : public TakeUseTest {
protected:
    // Builds the four hint effects as real files and loads them through the resource manager, so
    // the location finds them by their usual ids. The ASSERT lines end the setup at the first
    // failure, with the manager's error text.
    void SetUp() override
    {
        const std::filesystem::path folder = mEnvironment.Path() / "hints";
        std::filesystem::create_directories(folder);
        // A 4 by 4 square of opaque white pixels, enough for the particles to have a texture.
        const std::uint32_t dot[16] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                       0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                       0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                       0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
        Platform::WritePng((folder / "dot.png").string(), dot, 4, 4, Platform::PngAlpha::Keep);
        std::string manifest = "<ResourceManifest>\n<Resources id=\"HintEffects\">\n";
        for (std::size_t k = 0; k < kHintParticleIds.size(); ++k) {
            Pfx::PlainParticleDescription plain;
            plain.mEmissionRate = 40;
            // The only setting that differs between the four effects.
            plain.mSystemLife = kHintEffectBaseLife + float(k);
            plain.mLifeMin = kHintEffectParticleLife;
            plain.mLifeMax = kHintEffectParticleLife;
            plain.mSizeFrom = plain.mSizeTo = 3.0f;
            plain.mStartColor = {1.0f, 1.0f, 0.6f, 1.0f};
            plain.mEndColor = {1.0f, 1.0f, 0.6f, 1.0f};
            Pfx::TPfxParticleSystemInfo info(plain);
            info.msTexture = "dot.png";
            const std::vector<std::uint8_t> bytes = Pfx::SaveParticleInfoToBytes(info);
            const std::filesystem::path file = folder / ("hint" + std::to_string(k) + ".ppf");
            // The stream is a temporary, so it is closed and flushed at the end of this statement,
            // before the manifest that names the file is loaded.
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            manifest += std::string("<Particle id=\"") + kHintParticleIds[k] + "\" path=\"" + file.string() +
                        "\"/>\n";
        }
        manifest += "</Resources>\n</ResourceManifest>\n";
        ResourceManager& resources = *mApp.mpResourceManager;
        ASSERT_TRUE(resources.ParseResourcesText(manifest, "HintEffects_res.xml"))
            << resources.GetErrorText();
        ASSERT_TRUE(resources.LoadResources("HintEffects")) << resources.GetErrorText();
    }

    std::shared_ptr<TestLocation> Location()
    {
        // Remembers the root and its current child count as the baseline, so clips that are
        // already there do not count as markers.
        const std::shared_ptr<TestLocation> location = PushLocation(false);
        mRoot = location->First().mScene->GetRoot();
        mRootChildren = mRoot->GetChildCount();
        return location;
    }
    // The effects placed under the scene root since the last call.
    std::vector<Marker> NewMarkers()
    {
        std::vector<Marker> markers;
        // Starts at the old child count, so it relies on new clips being appended to the root and
        // on none having been removed since the last call.
        for (int index = mRootChildren; index < mRoot->GetChildCount(); ++index) {
            const std::shared_ptr<ClipBase> clip = mRoot->GetChild(index);
            const auto controller = std::dynamic_pointer_cast<TParticleControler>(clip->GetContent());
            // Clips without a particle controller may also be added to the root. They are skipped
            // but still fall behind the new baseline.
            if (!controller)
                continue;
            // The reported duration includes the life of the last particle. For the second effect
            // it is 21.5, so 21.5 - 0.5 - 20 = 1, which is kHintEffect. Rounding absorbs the float
            // error.
            const float life = controller->GetParticleSystem()->GetDuration() - kHintEffectParticleLife;
            markers.push_back({int(std::lround(life - kHintEffectBaseLife)), clip->GetPosition()});
        }
        // Moves the baseline, so each marker is reported once. A test can also call this just to
        // discard what has been added so far.
        mRootChildren = mRoot->GetChildCount();
        return markers;
    }
    static std::shared_ptr<Item> Shared(Item* item)
    {
        return std::static_pointer_cast<Item>(item->GetSelf().lock());
    }

    std::shared_ptr<ClipBase> mRoot;
    int mRootChildren = 0;
};

void ExpectMarker(const Marker& marker, int effect, float x, float y)
{
    EXPECT_EQ(marker.effect, effect);
    EXPECT_NEAR(marker.at.x, x, 1e-3f);
    EXPECT_NEAR(marker.at.y, y, 1e-3f);
}

// --- Conditions -----------------------------------------------------------------------

TEST(HintConditionTest, ShortCircuitsAndBuildersFollowTheTable)
{
    // The braces zero the whole table, so hint 5 is the only one done.
    std::array<std::uint8_t, TakeUseGamesBase::kHintDoneSize> done{};
    done[5] = 1;
    // The second part is never asked when the first decides.
    for (const bool first : {false, true}) {
        const auto second = std::make_shared<CountingCondition>(true);
        const auto firstCondition = std::make_shared<CountingCondition>(first);
        // The second condition is true, so the result equals the first. The call count is what
        // shows whether it was asked at all.
        EXPECT_EQ(MakeAnd(firstCondition, second)->Evaluate(done.data()), first);
        EXPECT_EQ(second->mCalls, first ? 1 : 0);
        // Reset between the two halves, so the count below belongs to the "or" alone.
        second->mCalls = 0;
        EXPECT_TRUE(MakeOr(firstCondition, second)->Evaluate(done.data()));
        EXPECT_EQ(second->mCalls, first ? 0 : 1);
    }

    struct Case {
        bool condition;
        int hintId;
        bool andResult;
        bool orResult;
    };
    // Hint 5 is done and hint 6 is not, so the four rows cover every pairing of condition and
    // required hint.
    const Case cases[] = {
        {true, 5, true, true}, {true, 6, false, true}, {false, 5, false, true}, {false, 6, false, false}};
    for (const Case& c : cases) {
        const auto base = std::make_shared<CountingCondition>(c.condition);
        EXPECT_EQ(MakeAndRequired(base, c.hintId)->Evaluate(done.data()), c.andResult) << c.hintId;
        EXPECT_EQ(MakeOrRequired(base, c.hintId)->Evaluate(done.data()), c.orResult) << c.hintId;
        EXPECT_EQ(MakeHintNeg(base)->Evaluate(done.data()), !c.condition);
    }

    // Ids outside the table are never done, even with the whole table set.
    done.fill(1);
    for (const int id : {5000, 4096, -1, std::numeric_limits<int>::min()})
        EXPECT_FALSE(MakeRequiredHint(id)->Evaluate(done.data())) << id;
    // The last valid id. Just below, a null table is answered with false, even for a valid id.
    EXPECT_TRUE(MakeRequiredHint(4095)->Evaluate(done.data()));
    EXPECT_FALSE(MakeRequiredHint(0)->Evaluate(nullptr));
}

// --- Construction ---------------------------------------------------------------------

TEST_F(TakeUseHintsTest, IdsOutsideTheTableAreLoggedAndClamped)
{
    const std::shared_ptr<TestLocation> location = Location();
    // Set up before the hints are added, because the messages are written while they are being
    // constructed.
    CapturedLog log;
    const auto pick = location->AddPickHint(5000, &location->First(), "Key", 1);
    EXPECT_EQ(pick->GetId(), 4095);
    EXPECT_EQ(pick->GetKind(), 0);
    const auto inRange = location->AddClickHint(0, &location->First(), "Door", 1);
    EXPECT_EQ(inRange->GetId(), 0);
    EXPECT_EQ(inRange->GetKind(), 1);
    // No id is passed, yet the log shows -100 and the hint ends up with 4095. Ids that are too low
    // are thus moved to the top entry as well, not to 0, and this hint shares its entry with the
    // pick hint above.
    const auto where = location->AddLocationHint(&location->First(), "Door", &location->Second());
    EXPECT_EQ(where->GetId(), 4095);
    EXPECT_EQ(where->GetCount(), 99999);
    EXPECT_EQ(where->GetKind(), 3);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Hint ID=5000 is out of <0,4095> range !",
                                                     "Hint ID=-100 is out of <0,4095> range !"}));
    EXPECT_EQ(location->GetHints().size(), 3u);

    // The default constructor leaves an id outside the table and a kind that differs from those of
    // the hints above. With no sub-scene set, it does not count as being in the current one.
    const TakeUseGamesBase::cPickHint loaded;
    EXPECT_EQ(loaded.GetId(), -1);
    EXPECT_EQ(loaded.GetKind(), 4);
    EXPECT_FALSE(loaded.IsInCurrentScene());
}

// --- Counting -------------------------------------------------------------------------

TEST_F(TakeUseHintsTest, EventsCountForTheFirstOpenMatchingHintOnly)
{
    const std::shared_ptr<TestLocation> location = Location();
    auto& first = location->First();
    // Four hints for the same item name, in list order. The first two must be passed over, one for
    // its sub-scene and one for its condition, so events start counting at the third.
    const auto elsewhere = location->AddPickHint(1, &location->Second(), "Key", 1);
    const auto blocked = location->AddPickHint(2, &first, "Key", 1, MakeRequiredHint(99));
    const auto twice = location->AddPickHint(3, &first, "Key", 2);
    const auto later = location->AddPickHint(4, &first, "Key", 1);

    // Names are compared with regard to case, so "key" counts for nothing.
    location->CountPick("key");
    EXPECT_EQ(twice->GetCount(), 2);
    location->CountPick("Key");
    EXPECT_EQ(twice->GetCount(), 1);
    EXPECT_FALSE(twice->IsDone());
    // The table entry changes when the count reaches zero, not at the first event.
    EXPECT_EQ(location->GetHintDone()[3], 0);
    location->CountPick("Key");
    EXPECT_TRUE(twice->IsDone());
    EXPECT_EQ(location->GetHintDone()[3], 1);
    // One event lowers one hint. The event that finished this hint's predecessor is not passed on,
    // so the count here is still 1.
    EXPECT_EQ(later->GetCount(), 1);
    location->CountPick("Key");
    EXPECT_TRUE(later->IsDone());
    // Passed over all along: another sub-scene, an unmet condition.
    EXPECT_EQ(elsewhere->GetCount(), 1);
    EXPECT_EQ(blocked->GetCount(), 1);
    // Hint 99 does not exist in the list; marking its table entry is enough to meet the condition.
    // The next pick then goes to the blocked hint, as the others are done.
    location->MarkHintDone(99);
    location->CountPick("Key");
    EXPECT_TRUE(blocked->IsDone());

    // Setting a count works in both directions: a positive one reopens the hint and clears its
    // table entry, and zero sets the entry again.
    blocked->SetCount(3);
    EXPECT_FALSE(blocked->IsDone());
    EXPECT_EQ(location->GetHintDone()[2], 0);
    blocked->SetCount(0);
    EXPECT_TRUE(blocked->IsDone());
    EXPECT_EQ(location->GetHintDone()[2], 1);

    // A use counts only for its exact pair.
    const auto use = location->AddUseHint(10, &first, "Key", "Hook", 2);
    location->CountUse("Key", "Door");
    location->CountUse("Hammer", "Hook");
    // The target's name is compared with regard to case too, so all three of these calls leave the
    // count at 2.
    location->CountUse("Key", "hook");
    EXPECT_EQ(use->GetCount(), 2);
    location->CountUse("Key", "Hook");
    EXPECT_EQ(use->GetCount(), 1);
}

TEST_F(TakeUseHintsTest, TakingClickingAndUsingThroughTheWindowCountTheirHints)
{
    const std::shared_ptr<TestLocation> location = Location();
    // The tutorial box is closed and a few steps are run before the first click, so that the
    // clicks go to the scene.
    location->CloseTutorialBox();
    mApp.Step(5);
    auto& first = location->First();
    const auto pick = location->AddPickHint(1, &first, "Key", 1);
    const auto click = location->AddClickHint(2, &first, "Lamp", 1);
    const auto use = location->AddUseHint(3, &first, "Key", "Hook", 1);

    ClickAt(750.0f, 250.0f);
    EXPECT_TRUE(click->IsDone());
    Item* key = location->FindItem("Key");
    ClickAt(300.0f, 560.0f);
    EXPECT_TRUE(pick->IsDone());
    // The item needs time to reach the bar after the click. The loop ends as soon as it is there
    // and gives up after 300 steps, so a lost item fails the test and does not hang it.
    for (int step = 0; step < 300 && !location->GetInventory()->HasItem(key->GetIndex()); ++step)
        mApp.Step(1);
    const LumeVector2 inBar = key->GetPosition();
    ClickAt(inBar.x, inBar.y);
    ASSERT_EQ(location->GetHeldItem().get(), key);
    // Carries the item to the hook at (450, 250) in 40 equal moves with a step after each, so it
    // follows the pointer as in real play and does not jump.
    for (int step = 1; step <= 40; ++step) {
        const float t = float(step) / 40.0f;
        mApp.Move(int(inBar.x + (450.0f - inBar.x) * t), int(inBar.y + (250.0f - inBar.y) * t));
        mApp.Step(1);
    }
    ClickAt(450.0f, 250.0f);
    ASSERT_EQ(location->Hook()->mHeldItem.get(), key);
    EXPECT_TRUE(use->IsDone());
    // Each finished hint sets its own entry to 1, so the sum is 3 only if all three are recorded
    // under their own ids.
    EXPECT_EQ(location->GetHintDone()[1] + location->GetHintDone()[2] + location->GetHintDone()[3], 3);
}

// --- Showing and choosing -------------------------------------------------------------

TEST_F(TakeUseHintsTest, APickHintMarksTheFirstItemNotHiddenInactiveOrInTheBar)
{
    const std::shared_ptr<TestLocation> location = Location();
    Item* key = location->FindItem("Key");
    const LumeVector2 keyAt = key->GetPosition();
    // Taking the first key counts once: the hint stays open.
    location->AddPickHint(1, &location->First(), "Key", 5);
    // "Lamp" names an object and not an item, so this pick hint can never be shown. It would
    // reveal a search that takes any object with a matching name.
    location->AddPickHint(2, &location->First(), "Lamp", 1);

    EXPECT_TRUE(location->ShowHintNow());
    const std::vector<Marker> first = NewMarkers();
    ASSERT_EQ(first.size(), 1u);
    // The marker's first position lies 10 to the left of the item, where the spiral begins.
    ExpectMarker(first[0], kPickEffect, keyAt.x - 10.0f, keyAt.y);

    // A second key further on in the table takes the mark while the first is
    // hidden, inactive or in the bar; the lamp is no item.
    ASSERT_TRUE(location->PlaceItemOnScreen(location->CreateItemFromDef({"Key", "Key", "KeyDef"}), 600.0f,
                                            500.0f, false));
    Item* second = nullptr;
    // Finds the new item by its name and by not being the first key. The cast to Item relies on
    // nothing but items being called "Key" here.
    for (int index = 0; index < kClicableMapSize; ++index)
        if (ClicableMap[index] != nullptr && ClicableMap[index] != key &&
            ClicableMap[index]->GetName() == "Key")
            second = static_cast<Item*>(ClicableMap[index]);
    ASSERT_NE(second, nullptr);
    // The search goes through the table in index order, so the second key can be marked only when
    // the first one is ruled out.
    ASSERT_GT(second->GetIndex(), key->GetIndex());
    enum Away { kHidden, kInactive, kInBar };
    // The passes build on each other: each undoes the state of the one before and sets its own, so
    // a single reason rules the first key out at a time.
    for (const Away away : {kHidden, kInactive, kInBar}) {
        if (away == kHidden)
            key->SetHidden(true);
        if (away == kInactive) {
            key->SetHidden(false);
            key->mSetActive(false);
        }
        if (away == kInBar) {
            key->mSetActive(true);
            // Taking the key moves it to the inventory container at once. No steps are needed
            // here, as the container and not the position is what the search goes by.
            ClickAt(keyAt.x, keyAt.y);
            ASSERT_EQ(key->GetContainer(), std::static_pointer_cast<ItemContainer>(location->GetInventory()));
        }
        EXPECT_TRUE(location->ChooseHint()) << away;
        const std::vector<Marker> markers = NewMarkers();
        ASSERT_EQ(markers.size(), 1u) << away;
        ExpectMarker(markers[0], kPickEffect, 590.0f, 500.0f);
    }
    // The first key is in the bar and now the second is hidden, so no item is left to mark. The
    // lamp hint cannot step in, and the chooser answers false.
    second->SetHidden(true);
    EXPECT_FALSE(location->ChooseHint());
    EXPECT_TRUE(NewMarkers().empty());
}

TEST_F(TakeUseHintsTest, APickWalkEndsAfterTheLastTableEntry)
{
    const std::shared_ptr<TestLocation> location = Location();
    // Every free entry but the last is taken by a stand-in, so the probe item lands at 127.
    BaseObject* filler = location->Object(location->First(), "Door").get();
    std::vector<int> borrowed;
    // Leaves the last entry free. Only entries that were empty are filled and noted, so the real
    // objects keep theirs.
    for (int index = 0; index < kClicableMapSize - 1; ++index)
        if (ClicableMap[index] == nullptr) {
            ClicableMap[index] = filler;
            borrowed.push_back(index);
        }
    const std::shared_ptr<Item> probe = location->CreateItemFromDef({"Probe", "Probe", "KeyDef"});
    for (const int index : borrowed)
        ClicableMap[index] = nullptr;
    ASSERT_NE(probe, nullptr);
    ASSERT_TRUE(location->PlaceItemOnScreen(probe, 500.0f, 500.0f, false));
    ASSERT_EQ(probe->GetIndex(), kClicableMapSize - 1);
    location->AddPickHint(1, &location->First(), "Probe", 1);
    // With its last entry ruled out, the search has to stop at the end of the table and answer
    // false. Once the item is active again, the same entry is found, so the last index is
    // included.
    probe->mSetActive(false);
    EXPECT_FALSE(location->ChooseHint());
    probe->mSetActive(true);
    EXPECT_TRUE(location->ChooseHint());
}

TEST_F(TakeUseHintsTest, AUseHintTakesItsItemFromTheBarOrTheHandOnly)
{
    const std::shared_ptr<TestLocation> location = Location();
    Item* key = location->FindItem("Key");
    const auto use = location->AddUseHint(1, &location->First(), "Key", "Hook", 1);
    // Lying in the scene.
    EXPECT_FALSE(location->ChooseHint());
    EXPECT_TRUE(NewMarkers().empty());

    // In the hand: the circle at the item and the spiral at the hook.
    location->CloseTutorialBox();
    // Kept because the key's position changes once it is taken, and the click has to go where it
    // lies.
    const LumeVector2 onFloor = key->GetPosition();
    ClickAt(onFloor.x, onFloor.y);
    for (int step = 0; step < 300 && !location->GetInventory()->HasItem(key->GetIndex()); ++step)
        mApp.Step(1);
    const LumeVector2 inBar = key->GetPosition();
    ClickAt(inBar.x, inBar.y);
    ASSERT_EQ(key->GetState(), Item::kStateHeld);
    // Throws away whatever was added to the root while the key was taken and lifted, so that the
    // next call reports the hint's markers alone.
    NewMarkers();
    const LumeVector2 held = key->GetPosition();
    EXPECT_TRUE(location->ChooseHint());
    std::vector<Marker> markers = NewMarkers();
    ASSERT_EQ(markers.size(), 2u);
    // The circle has a radius of 35 and starts at its leftmost point, hence 35 to the left of the
    // item. The spiral starts 10 to the left of its target.
    ExpectMarker(markers[0], kInventoryEffect, held.x - 35.0f, held.y);
    ExpectMarker(markers[1], kHintEffect, 450.0f - 10.0f, 250.0f);

    // In the bar.
    ASSERT_TRUE(location->ReturnHeldItem());
    EXPECT_EQ(key->GetContainer(), std::static_pointer_cast<ItemContainer>(location->GetInventory()));
    EXPECT_TRUE(location->ChooseHint());
    markers = NewMarkers();
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0].effect, kInventoryEffect);

    // No target: shown without a mark.
    use->SetCount(0);
    location->AddUseHint(2, &location->First(), "Key", "Nowhere", 1);
    EXPECT_TRUE(location->ChooseHint());
    EXPECT_TRUE(NewMarkers().empty());
}

TEST_F(TakeUseHintsTest, ClickAndLocationHintsAndWhatTheChooserAnswers)
{
    const std::shared_ptr<TestLocation> location = Location();
    RecordingMenu* bar = BarOf(*location);
    ASSERT_NE(bar, nullptr);
    auto& first = location->First();
    auto& second = location->Second();
    const auto door = location->Object(first, "Door");
    const LumeVector2 doorAt = door->GetPosition();

    // Done, unmet and elsewhere hints are passed over; a missing object still answers true.
    location->AddClickHint(1, &first, "Lamp", 1)->SetCount(0);
    location->AddClickHint(2, &first, "Lamp", 1, MakeRequiredHint(50));
    // Does not win here, as it belongs to the second sub-scene, but it still counts as an open
    // hint there. It therefore has to be closed along with the gate's before the location hint
    // falls silent.
    const auto lampThere = location->AddClickHint(3, &second, "Lamp", 1);
    const auto missing = location->AddClickHint(4, &first, "Ghost", 1);
    EXPECT_TRUE(location->ShowHintNow());
    EXPECT_TRUE(NewMarkers().empty());
    // Closed because a hint whose object is missing still wins, and it would keep the chooser from
    // reaching the location hint.
    missing->SetCount(0);

    // The location hint points at the door while the gate's hint is open.
    const auto gate = location->AddClickHint(5, &second, "Gate", 1);
    location->AddLocationHint(&first, "Door", &second);
    bar->mCalls.clear();
    // A location hint answers false although it places a marker and notifies the bar. The return
    // value alone therefore does not tell whether anything was shown.
    EXPECT_FALSE(location->ShowHintNow());
    EXPECT_EQ(bar->mCalls, std::vector<std::string>{"OnLocationHint"});
    std::vector<Marker> markers = NewMarkers();
    ASSERT_EQ(markers.size(), 1u);
    ExpectMarker(markers[0], kHintEffect, doorAt.x - 10.0f, doorAt.y);

    // Nothing open there: no hint at all.
    gate->SetCount(0);
    lampThere->SetCount(0);
    bar->mCalls.clear();
    EXPECT_FALSE(location->ShowHintNow());
    EXPECT_TRUE(bar->mCalls.empty());
    EXPECT_TRUE(NewMarkers().empty());

    // An open click hint before it wins and marks its object.
    location->MarkHintDone(50);
    EXPECT_TRUE(location->ShowHintNow());
    markers = NewMarkers();
    ASSERT_EQ(markers.size(), 1u);
    const LumeVector2 lampAt = location->Object(first, "Lamp")->GetPosition();
    ExpectMarker(markers[0], kHintEffect, lampAt.x - 10.0f, lampAt.y);
}

// --- Markers --------------------------------------------------------------------------

TEST_F(TakeUseHintsTest, TheSpiralWalksEightHalfCirclesOutward)
{
    const std::shared_ptr<TestLocation> location = Location();
    location->CloseTutorialBox();
    const float x = 560.0f;
    const float y = 150.0f;
    const std::shared_ptr<ClipBase> clip = location->SpawnHintParticleAt(x, y);
    ASSERT_NE(clip, nullptr);
    EXPECT_NEAR(clip->GetPosition().x, x - 10.0f, 1e-3f);
    // The new command is the last in the queue, so it is the spiral's walk.
    const std::shared_ptr<TCommand> command = location->GetCommandManager().GetCommands().back();
    // The walk takes 2 pi seconds for eight half circles, so each takes pi / 4, or 0.7853982 s,
    // whatever its size.
    EXPECT_NEAR(command->GetRemaining(), 6.2831855f, 1e-3f);
    TCommandManager& commands = location->GetCommandManager();
    // The walk starts at x - 10, and each half circle crosses to the other side: 20 wide to x +
    // 10, 40 wide to x - 30, 60 wide to x + 30. The radii run 10, 20, 30, 40, 50, 50, 60, 60, so
    // the last four do not grow each time.
    const float ends[] = {x + 10, x - 30, x + 30, x - 50, x + 50, x - 50, x + 70, x - 50};
    for (const float end : ends) {
        commands.Update(0.7853982f);
        EXPECT_NEAR(clip->GetPosition().x, end, 1e-3f);
        // Each half circle ends at the height of the centre, so y returns to its start every time.
        EXPECT_NEAR(clip->GetPosition().y, y, 1e-3f);
    }

    // Pictures of a spiral run by the screen: 0, 0.8, 2.4 and 6.3 s.
    const std::shared_ptr<ClipBase> shown = location->SpawnHintParticleAt(x, y);
    int elapsed = 0;
    for (const int at : {0, 80, 240, 630}) {
        // A step is a hundredth of a second and the list holds absolute times, so the differences
        // are run: 0, 80, 160 and 390 steps. The file names give the time in milliseconds.
        mApp.Step(at - elapsed);
        elapsed = at;
        DrawWindowPng(std::string(LUME_GAME_TEST_OUTPUT_DIR) + "/spiral-" + std::to_string(at * 10) + ".png");
    }
    // At 6.3 s the walk of 6.28 s is over, and the clip rests at its last point. The wide
    // tolerance allows for the screen's own stepping.
    EXPECT_NEAR(shown->GetPosition().x, x - 50.0f, 1.0f);
}

TEST_F(TakeUseHintsTest, CircleMarkersLoopAroundTheirPointAndMayTurnWithTheWalk)
{
    const std::shared_ptr<TestLocation> location = Location();
    TCommandManager& commands = location->GetCommandManager();
    const std::shared_ptr<ClipBase> circle = location->SpawnMinigameHint(300.0f, 200.0f);
    ASSERT_NE(circle, nullptr);
    // Six turns of radius 35 are 6 * 2 * pi * 35 = 1319.5 long. At a speed of 200 this takes 6.597
    // s, so one half turn takes 0.5497787 s.
    EXPECT_NEAR(commands.GetCommands().back()->GetRemaining(), 6.597345f, 1e-3f);
    for (int turn = 0; turn < 6; ++turn) {
        // The circle starts at its leftmost point, 300 - 35 = 265, and half a turn later is at
        // 335. The six passes use up the whole walk.
        EXPECT_NEAR(circle->GetPosition().x, 265.0f, 1e-3f) << turn;
        EXPECT_NEAR(circle->GetPosition().y, 200.0f, 1e-3f) << turn;
        commands.Update(0.5497787f);
        EXPECT_NEAR(circle->GetPosition().x, 335.0f, 1e-3f) << turn;
        commands.Update(0.5497787f);
    }
    EXPECT_EQ(NewMarkers().size(), 1u);

    // Rotating: the path's angular speed in degrees per second, negated, for the whole walk.
    const std::shared_ptr<ClipBase> turning = location->SpawnCircleMarker(
        kHintParticleIds[kMinigameEffect], 100.0f, 100.0f, 50.0f, 100.0f, 1.0f, true);
    ASSERT_NE(turning, nullptr);
    const TCommandVector& queued = commands.GetCommands();
    // Protects the index of size - 2 below. The walk is queued first and the rotation after it, so
    // they are the last two commands.
    ASSERT_GE(queued.size(), 2u);
    const float walk = queued[queued.size() - 2]->GetRemaining();
    // One turn of radius 50 at speed 100 takes 2 * pi * 50 / 100 = 3.1416 s. The rotation has the
    // same length, so the two end together.
    EXPECT_NEAR(walk, 3.1415927f, 1e-3f);
    EXPECT_NEAR(queued.back()->GetRemaining(), walk, 1e-6f);
    // The angular speed is 100 / 50 = 2 radians, or about 114.6 degrees, per second. A quarter of
    // a second turns the clip by about 28.65 degrees.
    commands.Update(0.25f);
    // The transform reads back the negative of the angle it was turned by.
    EXPECT_NEAR(-turning->GetRotation(), -(100.0f / 50.0f) * 180.0f / 3.1415927f * 0.25f, 1e-2f);

    // The trail: a circle at the first point and a spiral at the second.
    location->SpawnHintParticleTrail(LumeVector2(100.0f, 100.0f), LumeVector2(400.0f, 300.0f));
    // The first entry is the rotating marker from above, as nothing has collected it yet; the
    // trail's own markers are the second and third. Both use the minigame effect, so the spiral is
    // told from the circle by its offset of 10, not 35.
    const std::vector<Marker> trail = NewMarkers();
    ASSERT_EQ(trail.size(), 3u);
    ExpectMarker(trail[1], kMinigameEffect, 65.0f, 100.0f);
    ExpectMarker(trail[2], kMinigameEffect, 390.0f, 300.0f);
}

// --- The idle glimmer -----------------------------------------------------------------

class TakeUseGlimmerTest : public TakeUseHintsTest {
protected:
    std::shared_ptr<TestLocation> GlimmerLocation()
    {
        const std::shared_ptr<TestLocation> location = Location();
        // The three objects are the only candidates (the items glimmer from their definitions).
        for (const std::shared_ptr<BaseObject>& object : location->First().mObjectsContainer->GetObjects())
            object->SetGlimmering(false);
        // Both the container and the sub-scene's own object list are switched off first, so that
        // exactly the three named objects are left.
        for (const std::shared_ptr<ActiveObject>& object : location->First().mObjects)
            object->SetGlimmering(false);
        for (const char* name : {"Door", "Chest", "Lamp"})
            location->Object(location->First(), name)->SetGlimmering(true);
        // The glimmer's timing and candidates are static and would carry over from an earlier
        // test. Together with the fixed seed, the reset makes the draws repeatable.
        TakeUseGamesBase::ResetGlimmer();
        RuntimeSrand(1);
        // Drops what was recorded while the location was being set up.
        location->mParticles.clear();
        return location;
    }
    // The objects that glimmered at this clock reading, by name.
    std::vector<std::string> GlimmerAt(TestLocation& location, std::uint32_t clockMs)
    {
        // The clock is kept as an int, so readings above the largest int are stored as negative
        // ones. The wrap test depends on this.
        gGameTimeMs = static_cast<int>(clockMs);
        location.mParticles.clear();
        location.UpdateGlimmer();
        std::vector<std::string> names;
        for (const auto& [id, at] : location.mParticles) {
            EXPECT_EQ(id, "PARTICLE_COMMON_GLIMMERING");
            // A recorded particle holds an id and a position but no object, so the name is found
            // by comparing positions. This needs the three objects to stand at different points.
            for (const char* name : {"Door", "Chest", "Lamp"})
                if (location.Object(location.First(), name)->GetPosition() == at)
                    names.push_back(name);
        }
        return names;
    }
};

TEST_F(TakeUseGlimmerTest, EveryCandidateGlimmersOnceAtRandomIntervals)
{
    const std::shared_ptr<TestLocation> location = GlimmerLocation();
    struct Step {
        std::uint32_t clock;
        std::vector<std::string> glimmers;
    };
    // After the first glimmer at 3000 the next one is due 11000 later: 13999 is too early and
    // 14000 is not. Each object is used once before the list is filled again, which is why the
    // door can return at 41000.
    const Step steps[] = {{2999, {}},        {3000, {"Lamp"}},   {13999, {}},
                          {14000, {"Door"}}, {30000, {"Chest"}}, {41000, {"Door"}}};
    // The rows depend on each other, as the timer, the remaining candidates and the random numbers
    // carry over from one to the next.
    for (const Step& step : steps)
        EXPECT_EQ(GlimmerAt(*location, step.clock), step.glimmers) << step.clock;
    // The next draw is the eighth number of the seed: nothing else drew.
    EXPECT_EQ(RuntimeRand(), 26962);
}

TEST_F(TakeUseGlimmerTest, HiddenCandidatesAreDroppedAndAnotherSubSceneRegathers)
{
    const std::shared_ptr<TestLocation> location = GlimmerLocation();
    // 14000 draws the door, hidden by then: nothing glimmers.
    EXPECT_EQ(GlimmerAt(*location, 3000), std::vector<std::string>{"Lamp"});
    // Hidden after the list was gathered, so the door is still among the candidates when it is
    // drawn. That turn passes without a glimmer, and the next one comes from the rest of the list.
    location->Object(location->First(), "Door")->SetHidden(true);
    EXPECT_TRUE(GlimmerAt(*location, 14000).empty());
    EXPECT_EQ(GlimmerAt(*location, 30000), std::vector<std::string>{"Chest"});
    // Regathered without the door: the chest; the lamp is left.
    EXPECT_EQ(GlimmerAt(*location, 41000), std::vector<std::string>{"Chest"});

    // In another sub-scene the list is gathered there: the gate, not the lamp.
    const std::shared_ptr<ActiveObject> gate = location->Object(location->Second(), "Gate");
    gate->SetGlimmering(true);
    location->GoToSubGame(&location->Second());
    // Makes sure that the gate can glimmer at all, so that a failure below points to the gathering
    // of candidates.
    ASSERT_TRUE(gate->IsVisible());
    gGameTimeMs = 57000;
    location->mParticles.clear();
    // Called directly because GlimmerAt looks names up in the first sub-scene, where there is no
    // gate.
    location->UpdateGlimmer();
    ASSERT_EQ(location->mParticles.size(), 1u);
    EXPECT_EQ(location->mParticles[0].second, gate->GetPosition());
}

TEST_F(TakeUseGlimmerTest, NothingIsDrawnWhileOffAndTheClockMayWrap)
{
    const std::shared_ptr<TestLocation> location = GlimmerLocation();
    // The clock is at 5000 in each of these cases, past the 3000 at which a first glimmer is due,
    // so what holds it back is the condition under test.
    location->SetGlimmerEnabled(false);
    EXPECT_TRUE(GlimmerAt(*location, 5000).empty());
    location->SetGlimmerEnabled(true);
    // A sub-scene without objects, and a screen without sub-scene.
    location->SetCurrentSubGame(&location->Third());
    EXPECT_TRUE(GlimmerAt(*location, 5000).empty());
    location->SetCurrentSubGame(&location->First());
    // Has had no sub-scene set, so the update must return before it looks for candidates.
    TestLocation bare(&mApp);
    gGameTimeMs = 5000;
    bare.UpdateGlimmer();
    EXPECT_TRUE(bare.mParticles.empty());
    // Nothing drew: the seed's first number is still next.
    EXPECT_EQ(RuntimeRand(), 41);
    // The check above used up one number, so the seed is set again for the draws that follow.
    RuntimeSrand(1);

    // Just before the wrap: interval 11000, the lamp; the next one lands past zero.
    EXPECT_EQ(GlimmerAt(*location, 0xFFFFF000u), std::vector<std::string>{"Lamp"});
    // The clock is 4096 ms short of its end. After 10999 ms it reads 6903 and after 11000 ms 6904,
    // so the elapsed time has to be taken as an unsigned difference; comparing the readings
    // directly would go wrong here.
    EXPECT_TRUE(GlimmerAt(*location, 0xFFFFF000u + 10999u).empty());
    EXPECT_EQ(GlimmerAt(*location, 0xFFFFF000u + 11000u), std::vector<std::string>{"Door"});
}

} // namespace
} // namespace Lume::Testing
