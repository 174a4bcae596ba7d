// The temple wall (TLocationF) on the sample data's own files: how it is
// built, its registered handlers, the scene and hint table its set-up builds,
// the masks, the stairs and the chest they reveal, the pattern hint, the bowl
// cursor, and its saved state.

#include "locations/LocationPart.h"
#include "locations/PatternHint.h"
#include "locations/TLocationF.h"
#include "locations/support/LocationTestSupport.h"
#include "minigames/Labirynth.h"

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
#include "support/CapturedLog.h"
#include "registry/StoredPointers.h"
#include "registry/XmlArchive.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/ParticleSystem.h"
#include "scene/TransformTree.h"
#include "scene/Updatables.h"
#include "widgets/ButtonEx.h"
#include "support/ManifestGroup.h"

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
class RecordingLocationF : public NotingLocation<TLocationF> {
public:
    using NotingLocation<TLocationF>::NotingLocation;
    // Only counts the call, so a gate click under this class writes no state file. The gate test
    // reads the count to show that clicks which keep the player here save nothing. A test that
    // needs a real state from this class calls SaveLocationState directly, as the fish and flash
    // test does.
    void SaveLocation() override { ++mSaves; }
    // The held item's pick-up, drop and gather sounds as each return into the bar begins.
    void RefreshHeldItem() override
    {
        // The hand may be empty when a return is asked for, so nothing is recorded then. The three
        // names are copied before the base call because the base puts the item away: the oil has
        // its gather sound in all three places at this moment and its own sounds again afterwards,
        // so a copy taken later would miss the swap.
        if (mHeldItem)
            mRefreshSounds.push_back(
                {mHeldItem->msPickSound, mHeldItem->msDropSound, mHeldItem->msGatherSound});
        TLocationF::RefreshHeldItem();
    }
    // As after a hand-over: no sub-scene is current.
    void DropSubScene() { mCurrentSubGame = nullptr; }
    // Counts exact matches in mSounds since the list was last cleared. Tests clear the list just
    // before the action they measure, so a result of 1 means that this action played the sound
    // once.
    int Played(const std::string& name) const
    {
        return int(std::count(mSounds.begin(), mSounds.end(), name));
    }

    // One entry for each return of a held item, with index 0 the pick sound, 1 the drop sound and
    // 2 the gather sound. ArriveRecording does not clear it, so a test that expects it empty also
    // covers the arrival.
    std::vector<std::array<std::string, 3>> mRefreshSounds;
    int mSaves = 0;
};

// The fixture for the wall's tests. It loads solid images, silent sounds and a stand-alone
// particle file under the ids the wall asks for, so the tests judge flags, positions, messages and
// sound names and not what is drawn or heard. Handlers are called directly through the static
// helpers, and time passes only when a test calls Run.
class LocationFTest : public StaticLocationMakers, public LocationTest {
protected:
    // The resources are loaded here and not in the tests, because each arrival looks them up by id
    // while the wall sets itself up. An id added to the wall's set-up has to be added to the lists
    // below as well, or the lookup finds no entry for it in these groups.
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
        // Every image gets the same size and colour, so a test can tell two of them apart only by
        // id or by the pointer the app returns, as the bowl cursor checks do.
        LoadSolidImages("TempleWallTest", images);
        // The location's sounds (silent) and the hint effect, from the harness's files.
        const std::string base = mEnvironment.Path().string() + "/";
        // The manifest is put together as text so that its paths can point into this run's own
        // folder. The six sound ids come from the wall's constants and share one silent file; the
        // two particle ids share one effect file. A changed constant therefore needs no change
        // here.
        std::string manifest = "<ResourceManifest>\n<Resources id=\"TempleWallSounds\">\n";
        for (const char* id :
             {TLocationF::kWaterSound, TLocationF::kStairsSound, TLocationF::kMaskSound,
              TLocationF::kRustyMaskSound, TLocationF::kOilMaskSound, TLocationF::kChestSlideSound})
            manifest += std::string("<Sound id=\"") + id + "\" path=\"" + base + "silent\"/>\n";
        for (const char* id : {"PARTICLE_COMMON_HINT", "PARTICLE_COMMON_OBSERVABLE"})
            manifest += std::string("<Particle id=\"") + id + "\" path=\"" + base + "test.ppf\"/>\n";
        manifest += "</Resources>\n</ResourceManifest>\n";
        ResourceManager& resources = *mApp.mpResourceManager;
        // EXPECT and not ASSERT, since a fatal assertion returns from the function it stands in
        // and GoogleTest does not allow that in a constructor. A failed load is reported and the
        // test goes on to run without the group.
        EXPECT_TRUE(Testing::LoadManifestGroup(resources, manifest, "TempleWallSounds_res.xml", "TempleWallSounds"));
        // The message box keeps its text only with a font.
        mHintFont = Hint::GetHintFont();
        // The hint font is static, so it is shared by every test in the process. The old pointer
        // is kept above and put back in the destructor, because this font comes from the fixture's
        // own resource manager and must not stay installed once the fixture is gone.
        Hint::SetHintFont(mApp.mpResourceManager->GetFont(kTestFont));
    }
    // Tests may have installed mBars as the menu spawner. That is a member of this class and is
    // destroyed right after this body, before the base classes are, so the base's own spawner has
    // to be back in place first. Otherwise the base's tear-down would run with a pointer to a dead
    // object.
    ~LocationFTest() override
    {
        Hint::SetHintFont(mHintFont);
        SetMenuSpawner(&mSpawner);
    }

    // Arrives with the real class, so saving writes the profile's state file and a later call in
    // the same test reads it back. The save and reload tests rely on this: save, drop the
    // location, then call ArriveF again. The cast is unchecked and needs Arrive to hand back the
    // object it was given.
    std::shared_ptr<TLocationF> ArriveF()
    {
        return std::static_pointer_cast<TLocationF>(Arrive(std::make_shared<TLocationF>(&mApp)));
    }

    // Closes what the arrival showed and empties the message and sound lists, so a test counts
    // only what it causes itself. The water loop started on arrival is thus missing from mSounds
    // although it is still among the tracked sounds.
    std::shared_ptr<RecordingLocationF> ArriveRecording()
    {
        auto location =
            std::static_pointer_cast<RecordingLocationF>(Arrive(std::make_shared<RecordingLocationF>(&mApp)));
        location->CloseMessages();
        location->mMessages.clear();
        location->mSounds.clear();
        return location;
    }

    static std::shared_ptr<ActiveObject> Object(TLocationF& location, const std::string& name)
    {
        return ObjectNamed(location.MainScene(), name);
    }

    // The item is fresh and lies in neither the scene nor the bar. Tests hand it straight to a use
    // handler, which spares them the pick-up and keeps the bar as the arrival left it.
    static std::shared_ptr<Item> MakeItem(TLocationF& location, const LocationBase::ItemRecord& record)
    {
        return location.CreateItemFromDef(record.Names());
    }

    // Calls the bound use handler without asking whether the object is active, so objects that
    // still wait, such as F1Stairs3B or the chest on arrival, can be tested too. The item goes in
    // by reference: a handler that uses it up leaves the caller's pointer empty, and the tests
    // read that as the sign of consumption.
    static eUseResult UseOn(TLocationF& location, const char* object, std::shared_ptr<Item>& item)
    {
        const std::shared_ptr<ActiveObject> target = Object(location, object);
        // A missing object or an unbound handler gives -1, which equals none of the answers the
        // tests compare with. The case then fails with its trace instead of crashing on a null
        // pointer.
        if (!target || !target->mOnUse)
            return eUseResult(-1);
        return target->mOnUse(*target, item);
    }

    // A click on the hook of mask (0 to 2) through its bound handler.
    static void ClickMask(TLocationF& location, int mask)
    {
        // Masks are counted from 0 in the code and from 1 in the scene, so mask 2 is F1MaskHook3.
        // The assertion below leaves only this helper when it fails, which is why callers wrap the
        // call in ASSERT_NO_FATAL_FAILURE.
        const std::shared_ptr<ActiveObject> hook = Object(location, "F1MaskHook" + std::to_string(mask + 1));
        ASSERT_TRUE(hook && hook->mOnClick);
        hook->mOnClick(*hook);
    }

    // Oil on mask 3: it turns from then on.
    static void Oil(TLocationF& location)
    {
        // Goes through the use handler of the third hook and does not set mbMaskOiled by hand, so
        // whatever else the handler does is done as well. Without this step a click on mask 3
        // plays the rusty sound and leaves the pattern alone.
        std::shared_ptr<Item> oil = MakeItem(location, TLocationF::Oil());
        ASSERT_TRUE(oil);
        ASSERT_EQ(UseOn(location, "F1MaskHook3", oil), eUseUsed);
    }

    // The position of the transform itself, not the world position, which is enough for measuring
    // how far something moved. The path is not checked, so it must name a transform in the scene.
    static LumeVector2 Position(TLocationF& location, const std::string& path)
    {
        return location.MainScene().mScene->FindTransform(path)->GetPosition();
    }

    // Searches by id because the ids have gaps and do not match the place in the table: id 157 is
    // far from index 157. Callers use the result without a check, so an id has to be one from the
    // table test.
    static std::shared_ptr<TakeUseGamesBase::cHintBase> HintWithId(TLocationF& location, int id)
    {
        for (const std::shared_ptr<TakeUseGamesBase::cHintBase>& hint : location.GetHints())
            if (hint->GetId() == id)
                return hint;
        return nullptr;
    }

    // Reads the text of the location's own message box, and is empty when no box exists. It works
    // for the plain class too, whereas Shown further down needs the list that the recording class
    // keeps.
    static std::wstring Message(TLocationF& location)
    {
        return location.GetMessageBox() ? location.GetMessageBox()->GetText() : std::wstring();
    }

    // The newest bar made through mBars. It is null until a test has installed that spawner and a
    // location has arrived, so tests assert it before use. After a minigame has opened, the newest
    // bar may belong to that screen, and BarOf is the one to ask.
    std::shared_ptr<CampBar> Bar() const { return mBars.mBars.empty() ? nullptr : mBars.mBars.back(); }

    // The hint effects spawned under the scene's root since the count was taken.
    static std::vector<LumeVector2> NewEffects(TLocationF& location, int rootChildrenBefore)
    {
        // Relies on new children being added at the end of the root: with 12 before and 14 now,
        // only indices 12 and 13 are looked at. Children without a particle controller are passed
        // over, so other clips added meanwhile do not count as effects.
        std::vector<LumeVector2> effects;
        const std::shared_ptr<ClipBase> root = location.MainScene().mScene->GetRoot();
        for (int index = rootChildrenBefore; index < root->GetChildCount(); ++index) {
            const std::shared_ptr<ClipBase> clip = root->GetChild(index);
            if (std::dynamic_pointer_cast<TParticleControler>(clip->GetContent()))
                effects.push_back(clip->GetWorldPosition());
        }
        return effects;
    }

    // A member, so it is set up before the constructor's body loads any resource and before any
    // location arrives.
    SamplePropertiesFolder mFolder{mEnvironment.Path() / "temple"};
    // Bars whose mode changes, pop-ups and tooltips the test controls. They are not for saving, so
    // tests that write and read a state with the bar in it switch to the base's spawner. Nothing
    // uses this one until SetMenuSpawner is called with it.
    CampBarSpawner mBars;
    Font* mHintFont = nullptr;
};

// --- Construction, registration, factory ---------------------------------------------

TEST_F(LocationFTest, BothConstructorsBuildTheOneRecordTheFourGroupsAndZeroedState)
{
    // Both constructors have to end in the same state, since one serves an arrival and the other
    // is filled from a saved state. The call list is cleared for each round, so the four group
    // lookups are checked in full and in order for each constructor alone.
    for (const bool arrival : {true, false}) {
        SCOPED_TRACE(arrival ? "arrival" : "for loading");
        mHost.mCalls.clear();
        const auto location = arrival ? std::make_shared<TLocationF>(&mApp) : std::make_shared<TLocationF>();
        EXPECT_EQ(mHost.mCalls,
                  (std::vector<std::string>{"FindGroupExtractor MacroFGame", "FindGroupExtractor Labirynth",
                                            "FindGroupExtractor TwoMatchingMinigame",
                                            "FindGroupExtractor RiddleMinigame"}));
        // Only slot 0 is filled, with the main scene, and the current sub-game points to it from
        // the start. The other slots must stay null, because the wall has this one scene only.
        const auto& subGames = *location->GetSubGames();
        EXPECT_EQ(subGames[0], &location->MainScene());
        for (std::size_t index = 1; index < subGames.size(); ++index)
            EXPECT_EQ(subGames[index], nullptr);
        EXPECT_EQ(location->GetCurrentSubGame(), &location->MainScene());
        ASSERT_TRUE(location->MainScene().mScene);
        const std::shared_ptr<ClipBase> root = location->MainScene().mScene->GetRoot();
        // The scene object exists after construction but is still empty: a null root and a root
        // without children both pass. Reading the scene file belongs to the set-up, which no
        // constructor may do, or a location made for loading would read it for nothing.
        EXPECT_TRUE(!root || root->GetChildCount() == 0) << "no file read";
        EXPECT_EQ(location->miPattern, 0);
        EXPECT_EQ(location->miMaskState, (std::array<std::int32_t, 3>{}));
        EXPECT_FALSE(location->mbMaskOiled || location->mbGoldSearch || location->mbStairsOut[0]);
        EXPECT_EQ(location->GetTypeName(), "TLocationF");
    }
}

TEST_F(LocationFTest, TheFactoryBuildsTheTempleWall)
{
    // The makers have to be installed before the lookup, as MakeLocation finds the class by its
    // name. The cast in the last line then proves that the name leads to the wall and not just to
    // some screen.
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
        {"TLocationF::mDelayWinNotices", "void()"},
        {"TLocationF::mF1FigureClick", "click"},
        {"TLocationF::mF1ChestParticlesOff", "void()"},
        {"TLocationF::mF1UnlockInventory", "void()"},
    };
    // The whole list is compared, so a handler that is added, dropped, renamed or moved fails
    // here. The names matter beyond this test: a pending command is recognised by the name of its
    // handler after a save and a load.
    EXPECT_EQ(RegisteredHandlers<TLocationF>("TLocationF"), expected);
    // The last one is the (bool, int) member: bound whole it saves as form 4, a byte and an int.
    TLocationF location;
    // Both arguments are bound, false and 2, so nothing is left to pass at the call and the result
    // fits a function without parameters. The name must still be found through this wrapping,
    // since the save writes the handler together with its two arguments. A default-made location
    // is enough, as the handler is never called.
    const std::function<void()> bound = BindMember(&TLocationF::mF1SetMaskRotating, &location, false, 2);
    EXPECT_EQ(BoundHandlerName(bound), "TLocationF::mF1SetMaskRotating");
    EXPECT_EQ(SavedFormAndSize([&](BinaryOArchive& ar) { SaveBoostFunction(ar, bound); }),
              std::make_pair(4, 9));
}

// --- Set-up ----------------------------------------------------------------------------------

TEST_F(LocationFTest, OnArrivalTheMacheteIsHeldAndTheBowlAndTranslucentGoldLieInTheScene)
{
    // The arrival is judged through what a player would find: the bar, the items lying about,
    // which objects react, and then the fields the wall keeps for its handlers. Whole lists are
    // compared, so an item too many fails as surely as a missing one.
    const std::shared_ptr<TLocationF> location = ArriveF();
    ASSERT_TRUE(location->GetInventory());
    std::vector<std::string> held;
    for (int place = 0; place < Inventory::kPlaceCount; ++place)
        for (const std::shared_ptr<Item>& item : location->GetInventory()->GetGroup(place).mItems)
            held.push_back(item->GetName());
    EXPECT_EQ(held, std::vector<std::string>{"Machete"});

    std::vector<std::shared_ptr<Item>> lying;
    std::vector<std::string> names;
    // The container holds other objects next to items, so the cast picks out the items while
    // keeping their order. That order matters: the bowl comes first, and the checks below read
    // lying[0] as the bowl.
    for (const std::shared_ptr<BaseObject>& object : location->MainScene().mObjectsContainer->GetObjects())
        if (const auto item = std::dynamic_pointer_cast<Item>(object)) {
            lying.push_back(item);
            names.push_back(item->GetName());
        }
    EXPECT_EQ(names,
              (std::vector<std::string>{"Bowl", "Gold1", "Gold2", "Gold3", "Gold4", "Gold5", "Gold6"}));
    ASSERT_FALSE(lying.empty());
    EXPECT_TRUE(lying[0]->mbTakeable);
    // The six gold pieces are visible but not yet available: not takeable, not glimmering and
    // drawn at alpha 96. The start of the gold search turns all of this round and raises alpha to
    // 255.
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
    // The fields must point to the very objects found by name, as the handlers switch these
    // objects through the fields. Index 1 stands for the second of a row, so mStairs[1] is
    // F1Stairs2B, the upper part that waits until its stair is out.
    EXPECT_EQ(location->mStairs[1], Object(*location, "F1Stairs2B"));
    EXPECT_EQ(location->mLockers[1], Object(*location, "F1Locker2"));
    EXPECT_EQ(location->mChest, Object(*location, "F1Chest"));
    EXPECT_EQ(location->mGate, Object(*location, "F1Gate"));
    for (const std::shared_ptr<MinigamePointer>& pointer : location->mLockerPointers) {
        ASSERT_TRUE(pointer);
        EXPECT_FALSE(pointer->IsEnabled());
    }
    // Unlike the lockers' pointers, which exist from the start but are disabled, the gate's
    // pointer is made only when the turned key opens the gate. Other tests use this null to tell
    // that the gate has not opened.
    EXPECT_FALSE(location->mGatePointer);

    // The hook positions, the gold list, the bowl image and the water loop.
    for (int mask = 0; mask < 3; ++mask) {
        // The hook positions are kept in world coordinates and compared without a tolerance,
        // because they are plain copies. The pattern hints place their effect by them.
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
    // The completion handler is looked up by name. It is the step that ends the search, and if it
    // were not bound, finding the last gold piece would lead to nothing.
    EXPECT_EQ(BoundHandlerName(location->mGoldList->GetOnCompleted()), "TLocationF::mF1HOWin");
    // The scene holds a placeholder whose content has to be the same list object the wall keeps.
    // With a separate list the panel would show one while the handlers fill the other; the reload
    // test checks this again after a load.
    const auto list = location->MainScene().mScene->GetObjectContentAs<LocationPart>("_root.List");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetPart(), location->mGoldList);
    EXPECT_EQ(mApp.GetCursorImage(TLocationF::kBowlCursor), mApp.GetImage("IMAGE_MF_BOWL_CURSOR"));
    EXPECT_EQ(location->GetTrackedSounds().size(), 1u) << "the water loop";
    ASSERT_TRUE(location->GetCriticalMoments());
    // The third argument is the value to fall back on, here 0, so reading 1 shows that the
    // variable was really found.
    float displayTime = 0.0f;
    EXPECT_TRUE(location->GetCriticalMoments()->GetVarFloat("DisplayTime", displayTime, 0.0f));
    EXPECT_EQ(displayTime, 1.0f);
    EXPECT_TRUE(Discovered("F"));
}

TEST_F(LocationFTest, TheHintTableOffersTheWebFirstAndOpensHintsAsTheTableSays)
{
    // The table is checked in three parts: the fixed rows, the arrays that point into it, and the
    // conditions that open a hint once others are done. The last check then combines them to show
    // which hint a player gets first.
    const std::shared_ptr<TLocationF> location = ArriveF();
    struct Row {
        int id;
        int count;
        int pattern; // -1: not a pattern hint
    };
    // Each row is the id, how often the hint may be given, and the pattern wanted, with -1 for an
    // ordinary hint. The rows stand in table order, because the first open hint is the one
    // offered. Two of the patterns, 4 and 1, are wanted twice at different stages: 4 by hints 5
    // and 155, 1 by hints 50 and 158.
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
    // The place in mPatternHints follows this list and not the table's rows, so index 0 is hint 5
    // and index 5 is hint 157. Later tests pick their hint by this index.
    const std::array<int, 7> patternIds = {5, 50, 80, 155, 156, 157, 158};
    for (std::size_t index = 0; index < patternIds.size(); ++index)
        EXPECT_EQ(location->mPatternHints[index], HintWithId(*location, patternIds[index]));
    // The order is the reverse of the ids: the first locker has hint 60 and the second has hint
    // 10. Swapping them would make a win close the wrong locker's hint.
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
    // Each case names some done hints and then what must be open and closed. With 1 done, hints 5,
    // 10, 50 and 80 open, while 100 stays closed. With 150 missing from the gold hints, 155 stays
    // closed and 150 is still open: the last stage needs all six pieces. In the matched case, 156
    // being done closes the other three of its group.
    const Case cases[] = {
        {"arrival", {}, {1, 95, 160}, {5, 10, 50, 80, 100, 155, 170}},
        {"web cut", {1}, {5, 10, 50, 80}, {30, 60, 100}},
        {"oiled", {1, 10, 30}, {50, 60, 80}, {5, 70}},
        {"key and bowl", {1, 70, 90, 95}, {100, 150}, {50, 80, 155}},
        {"gold found", {1, 90, 95, 100, 110, 120, 130, 140, 150}, {155, 156, 157, 158}, {}},
        {"gold found, 156 matched", {1, 90, 95, 100, 110, 120, 130, 140, 150, 156}, {}, {155, 157, 158}},
        {"five gold found", {1, 90, 95, 100, 110, 120, 130, 140}, {150}, {155}},
    };
    // All hints are set back first, because SetDone lasts and a case would otherwise inherit the
    // done hints of the one before. IsConditionMet looks at the other hints, so it is asked only
    // after the whole set is marked.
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
    // Back to the state of an arrival, so that the search below finds what a new player would be
    // offered: the first hint in table order that is not done and whose condition holds.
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
    // The walk through the patterns turns mask 3 four times, and that mask ignores clicks until it
    // is oiled. Without this line the second step would stay at pattern 4.
    ASSERT_NO_FATAL_FAILURE(Oil(*location));
    const LumeVector2 chestStart = Position(*location, "_root.Chest1");
    // One mask a step, through all eight patterns, 7 before 2.
    struct Step {
        int mask;
        int pattern;
        std::array<bool, 3> out;
        bool reveals;
    };
    // The pattern is a three-bit number with mask 1 worth 4, mask 2 worth 2 and mask 3 worth 1,
    // and each click flips one bit. From 0, mask 1 gives 4, mask 3 gives 5, mask 2 gives 7, mask 3
    // again gives 6, and so on back to 0. Pattern 7 pushes out no stair and is the one that
    // reveals the chest.
    const Step steps[] = {
        {0, 4, {false, true, true}, false},  {2, 5, {false, false, false}, false},
        {1, 7, {false, false, false}, true}, {2, 6, {false, false, true}, false},
        {0, 2, {false, true, false}, false}, {2, 3, {false, true, false}, false},
        {1, 1, {true, true, false}, false},  {2, 0, {false, false, false}, false},
    };
    // How far stairs 1, 2 and 3 slide, in that order. A stair coming out moves by this much to the
    // right and one going in moves back by the same amount.
    const std::array<float, 3> distances = {80.0f, 60.0f, 40.0f};
    for (const Step& step : steps) {
        SCOPED_TRACE("pattern " + std::to_string(step.pattern));
        const std::array<bool, 3> before = location->mbStairsOut;
        std::array<float, 3> x{};
        // Positions are taken anew before every step, so each step is measured alone and a small
        // drift cannot add up over the eight steps.
        for (int stair = 0; stair < 3; ++stair)
            x[std::size_t(stair)] = Position(*location, "_root.Stairs" + std::to_string(stair + 1)).x;
        location->mSounds.clear();
        ASSERT_NO_FATAL_FAILURE(ClickMask(*location, step.mask));
        EXPECT_EQ(location->miPattern, step.pattern);
        EXPECT_EQ(location->mbStairsOut, step.out) << "at the turn's start";
        // One step of Run is a hundredth of a second, and a turn with its slides lasts two
        // seconds, or 200 steps. Ten more leave room for the frame in which the end is handled.
        // The flags above are checked before this, because they change with the click and not with
        // the end of the slide.
        Run(210);
        int moved = 0;
        for (std::size_t stair = 0; stair < 3; ++stair) {
            SCOPED_TRACE("stair " + std::to_string(stair + 1));
            const float delta = Position(*location, "_root.Stairs" + std::to_string(stair + 1)).x - x[stair];
            // The difference of the two flags gives 1 for coming out, -1 for going in and 0 for
            // staying. From pattern 4 to 5, stairs 2 and 3 go in, so -60 and -40 are expected,
            // while stair 1 stays at 0.
            const float expected = float(int(step.out[stair]) - int(before[stair])) * distances[stair];
            EXPECT_NEAR(delta, expected, 0.5f);
            EXPECT_EQ(location->mStairs[stair]->IsActive(), step.out[stair]);
            moved += step.out[stair] != before[stair] ? 1 : 0;
        }
        EXPECT_EQ(location->Played(TLocationF::kStairsSound), moved);
        EXPECT_EQ(location->Played(TLocationF::kMaskSound), 1);
        EXPECT_EQ(location->Played(TLocationF::kChestSlideSound), step.reveals ? 1 : 0);
        // Reads as "if this step reveals, the chest is revealed". Once set, the flag stays, so
        // later steps are not asked for the opposite.
        EXPECT_TRUE(location->mbChestRevealed || !step.reveals);
    }
    const LumeVector2 chestEnd = Position(*location, "_root.Chest1");
    // Measured over the whole walk, so a slide that ran a second time would show as -160. The
    // chest ends 80 to the left and 10 higher, as y grows downwards.
    EXPECT_NEAR(chestEnd.x - chestStart.x, -80.0f, 0.5f) << "moved once";
    EXPECT_NEAR(chestEnd.y - chestStart.y, -10.0f, 0.5f);
    EXPECT_TRUE(location->mChest->IsActive());
}

TEST_F(LocationFTest, RevealingTheChestPausesItsParticlesAfterTwoSecondsAndActivatesItAfterOne)
{
    const std::shared_ptr<RecordingLocationF> location = ArriveRecording();
    // Calls the reveal itself, without the masks, so that only its own two delays run. The flag is
    // set at once, but the chest must not react to clicks while it is still sliding out.
    location->RevealChest();
    EXPECT_TRUE(location->mbChestRevealed);
    EXPECT_FALSE(location->mChest->IsActive());
    // The two checks close in on one second from both sides: 99 steps are too early and 101 are
    // enough.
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
    // Together with the 101 steps above this makes 199, just short of two seconds; the next three
    // pass the mark at 202. The particles therefore keep running for a second after the chest has
    // become active.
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
        // An unoiled mask answers with its own sound and nothing else: no state, no turning flag
        // and no stair may change. Were the flag set here, the mask would be blocked without a
        // command to free it.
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
        // The state would be 0 again if the second click had counted, since two turns cancel out.
        // The turning flag set by the first click is what makes the second one do nothing.
        EXPECT_EQ(location->miMaskState[0], 1);
        EXPECT_EQ(location->Played(TLocationF::kMaskSound), 1) << "the second click is silent";
        // Now 199 steps after the first click, and 201 after the next line. The ignored click at
        // step 100 must not restart the time, or the flag would still be set then.
        Run(99);
        EXPECT_TRUE(location->mbMaskRotating[0]);
        Run(2);
        EXPECT_FALSE(location->mbMaskRotating[0]) << "cleared when the turn ends";
        const std::shared_ptr<TTransform> mask = location->MainScene().mScene->FindTransform("_root.Mask1");
        // The absolute value leaves the direction of the turn open; only the half turn counts.
        EXPECT_NEAR(std::fabs(mask->GetRotation()), 180.0f, 0.5f) << "half a turn";
    }
    {
        SCOPED_TRACE("a missing mask");
        // Only the picture is removed, its hook still takes the click. The sound plays, but state
        // and flag stay as they were, so a mask that cannot turn does not get stuck as turning and
        // does not change the pattern.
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
    // Positions in the wall's item table, so the rows can name an item by number. They have to
    // follow if the table is reordered; the trace prints the item's real name next to the object.
    const int oil = 10, goldKeyA = 12, goldKeyB = 13, machete = 2, silverKey = 11, bowl = 0;
    // The last column tells whether the item is still there after the use. Only the oil on mask 3
    // is used up. A warning carries a message and keeps the item, and an item the object has no
    // answer for gives eUseNotTaken without a message. Lower and upper stairs, A and B, share
    // their answers.
    const Case cases[] = {
        {"F1MaskHook3", oil, eUseUsed, L"The oil makes it move smoothly.", false},
        {"F1MaskHook1", oil, eUseWarning, L"The mask doesn't need oiling.", true},
        {"F1MaskHook2", oil, eUseWarning, L"The mask doesn't need oiling.", true},
        {"F1MaskHook1", goldKeyA, eUseWarning, L"Half a golden key does nothing to the mask.", true},
        {"F1MaskHook3", goldKeyB, eUseWarning, L"Half a golden key does nothing to the mask.", true},
        {"F1MaskHook2", machete, eUseWarning, L"I won't damage the mask.", true},
        {"F1MaskHook3", silverKey, eUseNotTaken, L"", true},
        {"F1MaskHook1", bowl, eUseNotTaken, L"", true},
        {"F1Stairs1A", machete, eUseWarning, L"The stairs are stone: the blade is no use.", true},
        {"F1Stairs3B", machete, eUseWarning, L"The stairs are stone: the blade is no use.", true},
        {"F1Stairs2A", oil, eUseNotTaken, L"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.object) + " with " + TLocationF::kItems[c.item].name);
        // A new wall for each row, because oiling lasts: on a shared one, all rows after the first
        // would start with mask 3 already oiled.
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
    // The key normally appears when the first locker is won. It is made by hand here, so that its
    // pick-up flag can be watched while both lockers still count as closed.
    location->mSilverKey = MakeItem(*location, TLocationF::SilverKey());
    ASSERT_TRUE(location->mSilverKey);
    const auto shadow = location->MainScene().mScene->GetObjectContentAs<TFaderInf>("_root.StairsShadow");
    ASSERT_TRUE(shadow);
    const auto& pointers = location->mLockerPointers;

    // Stair 1 carries the first locker and stair 3 the second, so both pointers come on together
    // although stair 2 is in. The silver key in the first locker can be reached only from stair 1,
    // and its flag goes with that stair.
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
    // With both lockers open the pointers must stay off, since there is no minigame left to point
    // to. The key is still lying there and may be taken, so its flag follows the stair whatever
    // the locker's state.
    location->SetStairs(true, false, true);
    EXPECT_FALSE(pointers[0]->IsEnabled());
    EXPECT_FALSE(pointers[1]->IsEnabled());
    EXPECT_TRUE(location->mSilverKey->mbTakeable) << "the key follows stair 1 all the same";

    // A segment already in place neither moves nor sounds.
    location->mSounds.clear();
    // Repeats the call just made. Only a stair whose flag changes may slide, or a stair already
    // out would be pushed a second time.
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
    // Update answers whether the hint's condition holds, and the done mark needs the right pattern
    // as well. With the web cut and pattern 4 both are true and the count falls to 0; at pattern 5
    // the hint is open again with a count of 1. The last row shows that a matching pattern alone
    // is not enough.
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
        // This array is indexed by hint id, so 5 is the id of the hint under test and not its
        // place in the table.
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
    // Compared with the wanted 100, pattern 7 is 111 and wrong in masks 2 and 3, so index 1 is
    // marked. Pattern 5 is 101 and wrong in mask 3 only, which gives index 2. Pattern 3 is 011,
    // wrong in all three, and gives index 0. Pattern 4 has nothing to mark.
    const Case cases[] = {{0, 0}, {7, 1}, {5, 2}, {6, 1}, {3, 0}, {4, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        location->miPattern = c.pattern;
        // Effects of earlier rows may still hang under the root, so the children are counted just
        // before each call and only later ones are looked at.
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
    // Hints 90 and 95 are marked as well, though hint 5 follows from hint 1. What closes it is the
    // Update below, which sees pattern 4 and marks it done.
    for (const int id : {1, 90, 95})
        HintWithId(*location, id)->SetDone(true);
    hint->Update();
    EXPECT_FALSE(hint->Show());
    // The second reason for showing nothing: the pattern is wrong again, so the hint is no longer
    // done, but the hint it depends on is open.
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
        // The braces end the archive and its buffer before the bytes are read back below.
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
    // The loaded object was made empty, so all four values must come from the bytes. Pattern 3 and
    // id 157 are both unlike a fresh hint's, which reads 0 and -1 in the XML case below.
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
    // The buffer is a view of the string and not a copy, so the string is a named local that lives
    // as long as the reading does.
    MemoryInputBuffer in(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    XmlIArchive ar(in);
    PatternHint fromXml;
    ar >> boost::serialization::make_nvp("hint", fromXml);
    // Pattern 3 and id 157 went in, 0 and -1 come out: the XML way does not carry these values
    // over and leaves the hint as it was made.
    EXPECT_EQ(fromXml.GetPattern(), 0);
    EXPECT_EQ(fromXml.GetId(), -1);
}

// --- The bowl cursor ----------------------------------------------------------------------------

TEST_F(LocationFTest, TheBowlCursorShowsOnlyDuringTheSearchWithCustomCursorsAndAQuietBar)
{
    // A bar whose three states the test sets (it is not saved).
    SetMenuSpawner(&mBars);
    // Not const, because the test gives up its own reference at the end to see the location go.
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
    // The first row meets every condition, and each following row spoils exactly one. A spoiled
    // condition during the search gives the ordinary cursor 0. Without a search the expectation is
    // -1, meaning that the wall must leave the cursor to others.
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
        // The image is taken away before each frame to see whether the wall puts it back. It does
        // so whenever the search runs, even in the rows where the cursor itself is not shown.
        mApp.SetCursorImage(TLocationF::kBowlCursor, nullptr);
        Run(1);
        // Cursor 3 was set before the frame as a mark. Finding it unchanged in the last row shows
        // that the wall did not touch the cursor.
        EXPECT_EQ(mApp.GetCursor(), c.cursor < 0 ? 3 : c.cursor);
        EXPECT_EQ(mApp.GetCursorImage(TLocationF::kBowlCursor) != nullptr, c.search)
            << "installed when missing";
    }
    location->mbGoldSearch = false;
    // The test's reference has to go first; while it lasted, DropLocation could not destroy the
    // wall and the image it clears on its way out would still be installed.
    location.reset();
    DropLocation();
    EXPECT_EQ(mApp.GetCursorImage(TLocationF::kBowlCursor), nullptr) << "gone with the location";
}

// --- Saved state --------------------------------------------------------------------------------

TEST_F(LocationFTest, TheRecorderListsTheNineGroups)
{
    TLocationF location;
    std::vector<LocationFieldRecord> expected;
    // Adds one entry per element, so an array of six counts as six records under one name. The
    // calls below make 29 pointers, 4 counters, 15 flags and 3 vectors, 51 records in all.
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
    // Names, kinds and order are compared together. A field that is added to the class but not
    // recorded, or recorded at another place, shows here without a state having to be saved.
    EXPECT_EQ(location.RecordFields(), expected);
}

TEST_F(LocationFTest, AStateSavedMidTurnReloadsTheFlagsAndTheTurnEndsOnTime)
{
    std::shared_ptr<TLocationF> first = ArriveF();
    ASSERT_NO_FATAL_FAILURE(Oil(*first));
    // Mask 3 turns first and mask 1 second, so two turns run at once and the pattern goes from 0
    // to 1 and then to 5. Both turns have a command of their own waiting to clear their flag.
    ASSERT_NO_FATAL_FAILURE(ClickMask(*first, 2));
    ASSERT_NO_FATAL_FAILURE(ClickMask(*first, 0));
    Run(50);
    first->mbBowlTaken = true;
    first->mbKeyInGate = true;
    // The command is found by its handler's name, the same way it is known in a saved state. The
    // check below makes sure that the live one carries both arguments when it is written, since
    // without the mask's number the load could not tell which turn to end.
    const auto turning = std::find_if(
        first->GetTrackedCommands().begin(), first->GetTrackedCommands().end(), [](const auto& command) {
            return BoundHandlerName(command->GetFunction()) == "TLocationF::mF1SetMaskRotating";
        });
    ASSERT_NE(turning, first->GetTrackedCommands().end());
    EXPECT_EQ(SavedFormAndSize([&](BinaryOArchive& ar) { SaveBoostFunction(ar, (*turning)->GetFunction()); }),
              std::make_pair(4, 9));
    // The state is written while both turns are a quarter done, 50 of 200 steps. Both references
    // then have to go before the next arrival, so that the values below can come only from the
    // file.
    first->SaveLocation();
    first.reset();
    DropLocation();

    const std::shared_ptr<TLocationF> location = ArriveF();
    EXPECT_EQ(location->miMaskState, (std::array<std::int32_t, 3>{1, 0, 1}));
    EXPECT_EQ(location->miPattern, 5);
    EXPECT_TRUE(location->mbMaskOiled && location->mbBowlTaken && location->mbKeyInGate);
    EXPECT_FALSE(location->mbChestOpen || location->mbGoldSearch);
    EXPECT_EQ(location->mbMaskRotating, (std::array<bool, 3>{true, false, true}));
    // At this point 150 of the 200 steps have passed, counting those before the save, so both
    // masks still turn. If the waiting commands were lost in the save, the flags would stay set
    // for good and the masks would ignore every later click.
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
    // Stops by name and must leave nothing behind. A second loop that was started but not tracked
    // would go on playing after this.
    location->StopSound(TLocationF::kWaterSound, false);
    EXPECT_TRUE(location->GetTrackedSounds().empty());
    DropLocation();
}

TEST_F(LocationFTest, ADefaultMadeLocationTakesTheFlagsAndCountersOfAState)
{
    // The values are unusual on purpose: every one differs from a new wall's, and the arrays are
    // not symmetric, so a mix-up of two elements would show. They are set directly, without slides
    // or commands.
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

    // Made by name with the constructor meant for loading, and never sent through an arrival. What
    // is checked below, the water loop included, is therefore the work of the load alone.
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
    // Three states of one and the same wall, each with a single flag changed. Flags are put back
    // in between, so the second and third differ from the first in just one value.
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
    // The place of the chest's flag in the file is found by comparing and not written down, so it
    // follows when fields are added. Equal sizes are asserted first, as an offset means nothing
    // between states of different length.
    const std::size_t flag = FirstDifference(plain, opened);
    ASSERT_LT(flag, plain.size());
    // Starts from the oiled state, so that a damaged state taken in by mistake would show as an
    // oiled mask. A flag may only be 0 or 1, which makes 2 a value the load must refuse.
    StateBytes mutated = oiled;
    mutated[flag] = 2;
    const DamagedState cases[] = {
        {"a flag byte of 2", mutated},
        {"cut before the last byte", StateBytes(oiled.begin(), oiled.end() - 1)},
        {"cut at half", StateBytes(oiled.begin(), oiled.begin() + std::ptrdiff_t(oiled.size() / 2))},
    };
    ForEachDamagedState(cases, [&](const StateBytes& bytes) {
        const std::shared_ptr<TLocationF> location = ArriveF();
        // Nothing read before the damage was noticed may remain: the wall is as on a first
        // arrival. The single water loop shows the same for sounds, and the refused bytes are kept
        // unchanged in a file of their own beside the state.
        EXPECT_FALSE(location->mbMaskOiled);
        EXPECT_EQ(location->GetTrackedSounds().size(), 1u) << "one water loop";
        EXPECT_EQ(ReadFileBytes(ProfileStatePath() + ".bad"), bytes);
        DropLocation();
    });
}

TEST_F(LocationFTest, ShownAgainTheWallRestartsOneWaterLoop)
{
    const std::shared_ptr<RecordingLocationF> location = ArriveRecording();
    ASSERT_EQ(location->GetTrackedSounds().size(), 1u);
    // Shown twice, so the sound starts twice, yet one loop is tracked. The old one has to be
    // stopped each time, or the loops would pile up with every return from a minigame.
    location->ScreenShown();
    location->ScreenShown();
    EXPECT_EQ(location->Played(TLocationF::kWaterSound), 2);
    EXPECT_EQ(location->GetTrackedSounds().size(), 1u) << "stopped before it plays";
}

// --- Lockers, chest, gold search, gate and scenery ---------------------------------------------

class LocationFPlayTest : public LocationFTest {
protected:
    // Runs after the base constructor, so the test bars replace the harness's spawner for this
    // group of tests. The next location is registered under its real name but builds a small test
    // location, which the fixture notes in mMade. This lets the gate tests leave without the next
    // location's own files.
    LocationFPlayTest()
    {
        SetMenuSpawner(&mBars);
        // The next location's stand-in.
        RegisterLocationClass("TLocationG", [this](LumeAppBase* app) {
            return Made(LocationBase::MakeArrival<TLocTest2>(app));
        });
    }

    // Like UseOn, this goes straight to the handler and ignores whether the object is active. The
    // chest's click can so be tried before the chest is revealed.
    static void Click(TLocationF& location, const std::string& name)
    {
        const std::shared_ptr<ActiveObject> object = Object(location, name);
        ASSERT_TRUE(object && object->mOnClick) << name;
        object->mOnClick(*object);
    }

    // The items in the bar, by name, in place order.
    static std::vector<std::string> InBar(TLocationF& location)
    {
        // Items still flying to the bar are listed after those in place. A taken item therefore
        // counts from the moment it sets off, and tests need not wait for the flight.
        std::vector<std::string> names;
        for (int place = 0; place < Inventory::kPlaceCount; ++place)
            for (const std::shared_ptr<Item>& item : location.GetInventory()->GetGroup(place).mItems)
                names.push_back(item->GetName());
        for (const Inventory::sFloating& flying : location.GetInventory()->GetIncoming())
            names.push_back(flying.mItem->GetName());
        return names;
    }

    static std::shared_ptr<Item> LyingItem(TLocationF& location, const std::string& name)
    {
        for (const std::shared_ptr<BaseObject>& object : location.MainScene().mObjectsContainer->GetObjects())
            if (const auto item = std::dynamic_pointer_cast<Item>(object); item && item->GetName() == name)
                return item;
        return nullptr;
    }

    // The live commands of the location's list that run the registered handler.
    static std::vector<std::shared_ptr<TCommand>> CommandsOf(TLocationF& location, const std::string& handler)
    {
        // A command that has already run may stand in the list until it is cleared out, and is
        // then among the pending removals. Leaving those out makes the count say how many are
        // still to run.
        std::vector<std::shared_ptr<TCommand>> found;
        const auto& removals = location.GetCommandManager().GetPendingRemovals();
        for (const std::shared_ptr<TCommand>& command : location.GetCommandManager().GetCommands())
            if (BoundHandlerName(command->GetFunction()) == handler &&
                std::count(removals.begin(), removals.end(), command) == 0)
                found.push_back(command);
        return found;
    }

    // The chest opened with a silver key through its use handler.
    static void OpenChest(TLocationF& location)
    {
        // The key is made for the purpose, so the tests of the chest do not depend on the first
        // locker. Whether the chest has been revealed is not checked here; tests that need it set
        // the flag themselves.
        std::shared_ptr<Item> key = MakeItem(location, TLocationF::SilverKey());
        ASSERT_TRUE(key);
        ASSERT_EQ(UseOn(location, "F1Chest", key), eUseUsed);
        EXPECT_FALSE(key) << "the key is used up";
    }

    // The text of the message box while it shows; empty when it does not.
    static std::wstring Shown(RecordingLocationF& location)
    {
        // Takes the last recorded message and does not ask whether a box is still open. Tests that
        // go through several cases therefore close the messages and clear the list before each, or
        // an old text would be taken for the new one.
        return location.mMessages.empty() ? std::wstring() : location.mMessages.back();
    }

    // The bar of that screen (a minigame gets its own).
    // The newest bar made for the screen: an earlier screen of the same
    // address, since destroyed, had its own.
    std::shared_ptr<CampBar> BarOf(const GamesBase& screen) const
    {
        for (auto bar = mBars.mBars.rbegin(); bar != mBars.mBars.rend(); ++bar)
            if ((*bar)->mOwner == &screen)
                return *bar;
        return nullptr;
    }

    std::size_t ModeCalls(const std::string& call) const
    {
        // Counts in the newest bar only and gives 0 when there is none.
        const std::shared_ptr<CampBar> bar = Bar();
        return bar ? std::size_t(std::count(bar->mModeCalls.begin(), bar->mModeCalls.end(), call)) : 0u;
    }
};

TEST_F(LocationFPlayTest, ALockerOpensItsMinigameOnlyOverItsStairAndTheSameOneAgainAfterLeaving)
{
    struct Case {
        int locker;
        bool stairOut;
        const char* minigame; // null: none opens
    };
    // Each locker is tried with its stair in and out. The four rows also show that the two lockers
    // lead to different minigames.
    const Case cases[] = {
        {0, false, nullptr},
        {1, false, nullptr},
        {0, true, "TwoMatchingMinigame"},
        {1, true, "TRiddleGame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "locker " << c.locker + 1 << ", stair out " << c.stairOut);
        const std::shared_ptr<RecordingLocationF> location = ArriveRecording();
        // The other locker's stair is out: only the locker's own counts.
        location->mbStairsOut = {c.locker == 0 ? c.stairOut : true, false, c.locker == 1 ? c.stairOut : true};
        const std::size_t screens = mApp.mScreens.size();
        ASSERT_NO_FATAL_FAILURE(Click(*location, "F1Locker" + std::to_string(c.locker + 1)));
        const std::shared_ptr<GamesBase> game = location->mLockerGames[std::size_t(c.locker)];
        if (c.minigame == nullptr) {
            EXPECT_EQ(Shown(*location), L"It's too high to reach.");
            EXPECT_FALSE(game);
            // Longer than the fade before a push, so a minigame opened by mistake would be on the
            // stack by now.
            Run(150);
            EXPECT_EQ(mApp.mScreens.size(), screens);
            EXPECT_EQ(location->GetTrackedSounds().size(), 1u) << "the water plays on";
            DropLocation();
            continue;
        }
        ASSERT_TRUE(game);
        EXPECT_EQ(game->GetTypeName(), c.minigame);
        // Only the clicked locker's game is made. A game is built on the first click and kept, as
        // the second click below must bring the same object.
        EXPECT_FALSE(location->mLockerGames[std::size_t(1 - c.locker)]);
        EXPECT_EQ(BoundHandlerName(game->GetOnRemoved()), "TLocationF::mF1MinigameExit");
        EXPECT_TRUE(location->GetTrackedSounds().empty()) << "the water loop stopped";
        EXPECT_EQ(mApp.mScreens.size(), screens) << "pushed after the fade";
        Run(150);
        ASSERT_EQ(mApp.mScreens.size(), screens + 1);
        EXPECT_EQ(mApp.mScreens.back(), game);
        EXPECT_EQ(mApp.mScreens[screens - 1], location) << "the wall stays below";

        // Left unsolved: the bar comes back through the minigame mode, the water plays again.
        const std::shared_ptr<CampBar> bar = BarOf(*location);
        ASSERT_TRUE(bar);
        bar->mModeCalls.clear();
        mApp.mActivateAfterRemoval = true;
        mApp.RemoveScreen(game.get());
        // The bar is first set to the minigame mode and then changed back to 0, so the player sees
        // it turn. The inventory stays off until that change ends, which the test brings about
        // itself with EndModeChange.
        EXPECT_EQ(bar->mModeCalls, (std::vector<std::string>{"SetMode 2", "ChangeMode 0"}));
        EXPECT_FALSE(location->GetInventory()->IsActive());
        bar->EndModeChange();
        EXPECT_TRUE(location->GetInventory()->IsActive());
        EXPECT_GE(location->Played(TLocationF::kWaterSound), 1);
        EXPECT_FALSE(location->mbLockerOpen[std::size_t(c.locker)]);

        ASSERT_NO_FATAL_FAILURE(Click(*location, "F1Locker" + std::to_string(c.locker + 1)));
        Run(150);
        EXPECT_EQ(location->mLockerGames[std::size_t(c.locker)], game) << "made once per arrival";
        EXPECT_EQ(mApp.mScreens.back(), game);
        mApp.RemoveScreen(game.get());
        DropLocation();
    }
}

TEST_F(LocationFPlayTest, AWonLockerOpensOnceAndGivesTheSilverKeyOrTheOil)
{
    for (const int locker : {0, 1}) {
        SCOPED_TRACE(::testing::Message() << "locker " << locker + 1);
        const std::shared_ptr<RecordingLocationF> location = ArriveRecording();
        // Each locker needs its own stair, the first for locker 1 and the third for locker 2. The
        // slides are given time to finish and the sounds are cleared after them, so that only the
        // win is measured.
        location->SetStairs(locker == 0, false, locker == 1);
        Run(210);
        location->mSounds.clear();
        const std::string door = "_root.LockerDoor" + std::to_string(locker + 1);
        const float doorY = Position(*location, door).y;
        const std::vector<std::string> barBefore = InBar(*location);

        // The win handler is called as the minigame would call it, with the locker counted from 0.
        // Flag, hook and door sound answer at once, while the reward follows later.
        location->mF1MatchingWin(locker);
        EXPECT_TRUE(location->mbLockerOpen[std::size_t(locker)]);
        EXPECT_FALSE(location->mLockers[std::size_t(locker)]->IsActive());
        EXPECT_EQ(location->Played(TLocationF::kGateSound), 1);
        // The reward comes 0.1 s after the win for locker 1, 2 s after it for locker 2.
        // Back from the minigame the bar is still off: the oil stays in the hand until it is returned.
        location->GetInventory()->mSetActive(false);
        // Just short of each reward: 5 of 10 steps for the key and 190 of 200 for the oil. The
        // next Run takes them to 35 and 220, past both.
        Run(locker == 0 ? 5 : 190);
        EXPECT_FALSE(location->mSilverKey);
        EXPECT_EQ(InBar(*location), barBefore);
        Run(30);
        location->GetInventory()->mSetActive(true);
        EXPECT_FALSE(location->mLockerPointers[std::size_t(locker)]->IsEnabled());
        EXPECT_EQ(location->mLockerHints[std::size_t(locker)]->GetCount(), 0);
        if (locker == 0) {
            ASSERT_TRUE(location->mSilverKey);
            EXPECT_EQ(LyingItem(*location, "SilverKey"), location->mSilverKey);
            EXPECT_TRUE(location->mSilverKey->mbTakeable);
            // Its pick-up flag follows stair 1.
            location->SetStairs(false, false, false);
            EXPECT_FALSE(location->mSilverKey->mbTakeable);
            location->SetStairs(true, false, false);
            EXPECT_TRUE(location->mSilverKey->mbTakeable);
            EXPECT_TRUE(location->mRefreshSounds.empty());
        } else {
            // Gives the oil time to fly from the hand into its place, so that it is found in the
            // groups below and not only among the incoming items.
            Run(100);
            std::vector<std::string> expected = barBefore;
            expected.push_back("Oil");
            EXPECT_EQ(InBar(*location), expected);
            EXPECT_FALSE(location->GetHeldItem());
            // Into the bar with its gather sound for both of its own, which it has back after.
            ASSERT_EQ(location->mRefreshSounds.size(), 1u);
            const std::array<std::string, 3>& during = location->mRefreshSounds[0];
            EXPECT_EQ(during[0], during[2]);
            EXPECT_EQ(during[1], during[2]);
            std::shared_ptr<Item> oil;
            for (int place = 0; place < Inventory::kPlaceCount; ++place)
                for (const std::shared_ptr<Item>& item : location->GetInventory()->GetGroup(place).mItems)
                    if (item->GetName() == "Oil")
                        oil = item;
            ASSERT_TRUE(oil);
            const std::shared_ptr<Item> plain = MakeItem(*location, TLocationF::Oil());
            // The two sounds must differ for the next checks to mean something. The item goes into
            // the bar with its gather sound standing in for the others, and keeping it so would
            // make each later pick-up sound wrong.
            EXPECT_NE(oil->msPickSound, oil->msGatherSound);
            EXPECT_EQ(oil->msPickSound, plain->msPickSound);
            EXPECT_EQ(oil->msDropSound, plain->msDropSound);
            EXPECT_EQ(oil.use_count(), 2) << "the bar's place and this test hold it, not the wall";
        }

        // A second win does nothing.
        const std::shared_ptr<Item> key = location->mSilverKey;
        const std::vector<std::string> bar = InBar(*location);
        location->mF1MatchingWin(locker);
        // Longer than both reward delays, so a reward queued by the second win would have arrived.
        // The door's height is compared with the one before the first win: a second rise would
        // make it 80.
        Run(250);
        EXPECT_EQ(location->Played(TLocationF::kGateSound), 1);
        EXPECT_EQ(location->mSilverKey, key);
        EXPECT_EQ(InBar(*location), bar);
        EXPECT_NEAR(Position(*location, door).y, doorY - 40.0f, 0.5f) << "the door rose 40 px, once";
        DropLocation();
    }
}

TEST_F(LocationFPlayTest, TheChestAnswersEachItemAndItsClickTriesOnlyWhileRevealedAndClosed)
{
    const std::shared_ptr<RecordingLocationF> location = ArriveRecording();
    struct UseCase {
        const LocationBase::ItemRecord* item;
        bool open;
        eUseResult answer;
        const wchar_t* message;
    };
    // One wall serves all rows, and the open flag is set for each. The same machete gets a warning
    // while the chest is closed and no answer once it is open. The silver key's text speaks of the
    // other half because the bowl has not been taken here; the search test shows the second
    // wording.
    const UseCase uses[] = {
        {&TLocationF::Machete(), false, eUseWarning, L"A blade won't force this chest open."},
        {&TLocationF::Oil(), false, eUseWarning, L"The chest doesn't need oiling."},
        {&TLocationF::kItems[0], false, eUseWarning, L"The bowl won't open the chest."},
        {&TLocationF::GoldKeyB(), false, eUseNotTaken, L""},
        {&TLocationF::SilverKey(), false, eUseUsed, L"I found the other half of the golden key."},
        {&TLocationF::Machete(), true, eUseNotTaken, L""},
    };
    for (const UseCase& c : uses) {
        SCOPED_TRACE(::testing::Message() << c.item->name << ", open " << c.open);
        location->CloseMessages();
        location->mMessages.clear();
        location->mbChestOpen = c.open;
        std::shared_ptr<Item> item = MakeItem(*location, *c.item);
        ASSERT_TRUE(item);
        EXPECT_EQ(UseOn(*location, "F1Chest", item), c.answer);
        EXPECT_EQ(Shown(*location), c.message);
        EXPECT_EQ(bool(item), c.answer != eUseUsed);
    }
    // Counted over all six uses, so the refused items must not have played it.
    EXPECT_EQ(location->Played("SND_COMMON_CHEST_OPEN_01"), 1);

    struct ClickCase {
        bool revealed;
        bool open;
        int trySounds;
        const wchar_t* message;
    };
    // The sound of trying the lid needs a chest that is both revealed and closed. The text depends
    // on the open flag alone, which is why the first two rows share it.
    const ClickCase clicks[] = {
        {false, false, 0, L"The chest is closed."},
        {true, false, 1, L"The chest is closed."},
        {true, true, 0, L"The chest is open."},
    };
    for (const ClickCase& c : clicks) {
        SCOPED_TRACE(::testing::Message() << "revealed " << c.revealed << ", open " << c.open);
        location->CloseMessages();
        location->mMessages.clear();
        location->mSounds.clear();
        location->mbChestRevealed = c.revealed;
        location->mbChestOpen = c.open;
        ASSERT_NO_FATAL_FAILURE(Click(*location, "F1Chest"));
        EXPECT_EQ(location->Played(TLocationF::kChestTrySound), c.trySounds);
        EXPECT_EQ(Shown(*location), c.message);
    }
}

TEST_F(LocationFPlayTest, TheSilverKeyOpensTheChestAndTheGoldenKeyFliesIntoTheBar)
{
    const std::shared_ptr<RecordingLocationF> location = ArriveRecording();
    location->mbChestRevealed = true;
    const std::shared_ptr<Item> gold = location->mGold[2];
    ASSERT_NO_FATAL_FAILURE(OpenChest(*location));
    EXPECT_TRUE(location->mbChestOpen);
    ASSERT_TRUE(location->mGoldKeyA);
    EXPECT_EQ(location->mGoldKeyA->GetName(), "GoldKeyA");
    // Opening the chest also changes what the gold says, since from then on the player is meant to
    // look for more of it. The third piece stands for all of them here.
    EXPECT_EQ(gold->GetMessageText(), L"There is more gold somewhere.");
    const auto chest2 = location->MainScene().mScene->GetObjectContentAs<TFaderInf>("_root.Chest2");
    ASSERT_TRUE(chest2);
    EXPECT_FALSE(chest2->GetRising()) << "the closed chest fades out";
    Run(150);
    // After the flight the item's container is the inventory itself. The count of one makes sure
    // that the key is not listed both as placed and as still flying.
    EXPECT_EQ(location->mGoldKeyA->GetContainer(),
              std::static_pointer_cast<ItemContainer>(location->GetInventory()));
    const std::vector<std::string> bar = InBar(*location);
    EXPECT_EQ(std::count(bar.begin(), bar.end(), "GoldKeyA"), 1);
    EXPECT_FALSE(location->mbGoldSearch) << "the bowl is not taken";
}

TEST_F(LocationFPlayTest, TheGoldSearchStartsAfterTheLaterOfTheBowlAndTheChestWithItsMessages)
{
    // The bowl and the chest may come in either order, and whichever comes second starts the
    // search. The texts depend on the order too: the chest's message differs with the bowl taken,
    // and the bowl has a message only once the chest is open.
    for (const bool bowlFirst : {true, false}) {
        SCOPED_TRACE(bowlFirst ? "bowl first" : "chest first");
        const std::shared_ptr<RecordingLocationF> location = ArriveRecording();
        location->mbChestRevealed = true;
        const std::shared_ptr<Item> bowl = LyingItem(*location, "Bowl");
        ASSERT_TRUE(bowl);
        if (bowlFirst) {
            ASSERT_TRUE(location->TakeItem(bowl.get()));
            EXPECT_EQ(Shown(*location), L"") << "no bowl message before the chest";
            // A second passes between the two events. If the wait were counted from the first one,
            // the search would be on at the first check below, 300 steps after it, instead of only
            // beginning to be due.
            Run(100);
            ASSERT_NO_FATAL_FAILURE(OpenChest(*location));
            EXPECT_EQ(Shown(*location), L"I found half of a golden key.");
        } else {
            ASSERT_NO_FATAL_FAILURE(OpenChest(*location));
            EXPECT_EQ(Shown(*location), L"I found the other half of the golden key.");
            Run(100);
            location->CloseMessages();
            location->mMessages.clear();
            ASSERT_TRUE(location->TakeItem(bowl.get()));
            EXPECT_EQ(Shown(*location), L"There is a bowl here.");
        }
        EXPECT_TRUE(location->mbBowlTaken);
        EXPECT_EQ(location->mBowl, bowl);
        // Off at 200 steps and on at 220, both counted from the later event.
        Run(200);
        EXPECT_FALSE(location->mbGoldSearch) << "2.0 s after the later one";
        Run(20);
        EXPECT_TRUE(location->mbGoldSearch) << "2.2 s after the later one";
        DropLocation();
    }
}

TEST_F(LocationFPlayTest, AGoldTakenBeforeTheSearchAsksForTheBowlOrTheSearch)
{
    for (const bool bowlTaken : {false, true}) {
        SCOPED_TRACE(bowlTaken ? "bowl taken" : "no bowl");
        const std::shared_ptr<RecordingLocationF> location = ArriveRecording();
        location->mbBowlTaken = bowlTaken;
        const std::shared_ptr<Item> gold = location->mGold[0];
        // The gold cannot be taken at this stage, so the flag is forced to reach the handler.
        // Taking a piece early gives a text that fits what is missing and must not start the
        // search.
        gold->mbTakeable = true;
        ASSERT_TRUE(location->TakeItem(gold.get()));
        EXPECT_EQ(Shown(*location), bowlTaken ? L"There is more gold somewhere." : L"Gold glitters here.");
        EXPECT_FALSE(location->mbGoldSearch);
        DropLocation();
    }
}

TEST_F(LocationFPlayTest, TheGoldSearchRunsOnceWithTheBowlCursorAndEndsWithTheSecondGoldenKey)
{
    mHost.mCustomCursors = true;
    const std::shared_ptr<RecordingLocationF> location = ArriveRecording();
    const std::shared_ptr<CampBar> bar = Bar();
    ASSERT_TRUE(bar);
    bar->mModeCalls.clear();
    // Copied because the wall lets go of its own pointers when the search starts; the test needs
    // the items afterwards to take them one by one.
    const std::array<std::shared_ptr<Item>, TLocationF::kGoldCount> golds = location->mGold;
    // The golden key and the bowl in the bar, as the chest and the pick left them.
    location->mGoldKeyA = MakeItem(*location, TLocationF::GoldKeyA());
    location->mBowl = MakeItem(*location, TLocationF::kItems[0]);
    ASSERT_TRUE(location->GiveItemToInventory(location->mGoldKeyA));
    ASSERT_TRUE(location->GiveItemToInventory(location->mBowl));
    // Masks at pattern 4: hint 155 is done once the gold is found and the hints are brought up to date.
    location->miPattern = 4;
    for (const int id : {1, 90, 95})
        HintWithId(*location, id)->SetDone(true);
    // Locked on purpose, to show that the start of the search frees the bar after a tenth of a
    // second and does not depend on it being free already.
    location->GetInventory()->SetLocked(true);
    location->mbBowlTaken = true;
    location->mbChestOpen = true;
    location->TryStartGoldSearch();
    Run(20);
    EXPECT_FALSE(location->GetInventory()->IsLocked()) << "unlocked after 0.1 s";
    Run(100);
    // The bowl taken again within the wait: a second start is queued and must do nothing.
    location->TryStartGoldSearch();
    Run(100);
    ASSERT_TRUE(location->mbGoldSearch);
    for (std::size_t index = 0; index < golds.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(golds[index]->mColor.mAlpha, 255);
        EXPECT_TRUE(golds[index]->mbTakeable);
        EXPECT_TRUE(golds[index]->IsGlimmering());
        EXPECT_TRUE(golds[index]->GetMessageText().empty());
        EXPECT_FALSE(location->mGold[index]) << "let go";
    }
    EXPECT_FALSE(location->GetInventory()->IsActive());
    EXPECT_FALSE(location->GetInventory()->IsLocked());
    EXPECT_EQ(mApp.GetCursor(), TLocationF::kBowlCursor);
    // Switched off and on while the search runs: the cursor follows within one frame each time, so
    // it is set anew every frame and not only when the search starts.
    mHost.mCustomCursors = false;
    Run(1);
    EXPECT_EQ(mApp.GetCursor(), 0) << "custom cursors off";
    mHost.mCustomCursors = true;
    Run(1);
    EXPECT_EQ(mApp.GetCursor(), TLocationF::kBowlCursor);
    // The list runs as soon as the search does, but takes part only once the bar has finished
    // turning to it.
    EXPECT_TRUE(location->mGoldList->IsRunning());
    EXPECT_FALSE(location->mGoldList->IsActive()) << "until the bar shows the list";
    bar->EndModeChange();
    EXPECT_TRUE(location->mGoldList->IsActive());
    Run(150);
    EXPECT_EQ(ModeCalls("ChangeMode 1"), 1u) << "the second start did nothing";
    EXPECT_EQ(ModeCalls("SetMode 0"), 1u);

    for (const std::shared_ptr<Item>& gold : golds) {
        ASSERT_TRUE(location->TakeItem(gold.get())) << gold->GetName();
        EXPECT_FALSE(location->GetHeldItem()) << "the list took it";
    }
    // Waits for the end with a limit of 500 steps, so a search that never ends fails at the next
    // line and does not hang the test.
    for (int step = 0; step < 500 && location->mbGoldSearch; ++step)
        Run(1);
    EXPECT_FALSE(location->mbGoldSearch);
    EXPECT_EQ(mApp.GetCursor(), 0);
    // The first golden key and the bowl have done their work, and both leave the wall's fields and
    // the bar. The second golden key takes their place.
    EXPECT_FALSE(location->mGoldKeyA);
    EXPECT_FALSE(location->mBowl);
    const std::vector<std::string> inBar = InBar(*location);
    EXPECT_EQ(std::count(inBar.begin(), inBar.end(), "GoldKeyA"), 0);
    EXPECT_EQ(std::count(inBar.begin(), inBar.end(), "Bowl"), 0);
    EXPECT_EQ(std::count(inBar.begin(), inBar.end(), "GoldKeyB"), 1) << "made and taken";
    EXPECT_EQ(bar->mModeCalls.back(), "ChangeMode 0");
    EXPECT_FALSE(location->GetInventory()->IsActive());
    bar->EndModeChange();
    EXPECT_TRUE(location->GetInventory()->IsActive());
    // The masks were put at pattern 4 before the search, but hint 155 could not count while gold
    // was missing. The end of the search has to update the pattern hints itself, as no mask is
    // turned here. Hint 156 wants pattern 2 and stays open.
    EXPECT_TRUE(HintWithId(*location, 155)->IsDone()) << "the pattern hints brought up to date";
    EXPECT_FALSE(HintWithId(*location, 156)->IsDone());
}

TEST_F(LocationFPlayTest, TheGateTakesOnlyTheSecondGoldenKeyAndOnlyOverStairTwo)
{
    struct Case {
        bool stairOut;
        const LocationBase::ItemRecord* item;
        eUseResult answer;
        const wchar_t* message;
    };
    // The height is checked before the item: with the stair in, even the right key is refused with
    // the same text as the oil. The accepted key comes last, since the rows share one wall and it
    // changes the gate for good.
    const Case cases[] = {
        {false, &TLocationF::GoldKeyB(), eUseWarning, L"It's too high to reach."},
        {false, &TLocationF::Oil(), eUseWarning, L"It's too high to reach."},
        {true, &TLocationF::GoldKeyA(), eUseWarning, L"Half a golden key won't open the gate."},
        {true, &TLocationF::SilverKey(), eUseWarning, L"The silver key doesn't fit the gate."},
        {true, &TLocationF::kItems[0], eUseWarning, L"The bowl won't open the gate."},
        {true, &TLocationF::Machete(), eUseWarning, L"The gate is too solid to cut through."},
        {true, &TLocationF::Oil(), eUseNotTaken, L""},
        {true, &TLocationF::GoldKeyB(), eUseUsed, L""},
    };
    const std::shared_ptr<RecordingLocationF> location = ArriveRecording();
    const auto key =
        location->MainScene().mScene->GetObjectContentAs<TImageExRenderable>(TLocationF::kGateKeyPath);
    ASSERT_TRUE(key);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.item->name << ", stair out " << c.stairOut);
        location->CloseMessages();
        location->mMessages.clear();
        location->mSounds.clear();
        location->mbStairsOut[1] = c.stairOut;
        std::shared_ptr<Item> item = MakeItem(*location, *c.item);
        EXPECT_EQ(UseOn(*location, "F1Gate", item), c.answer);
        EXPECT_EQ(Shown(*location), c.message);
        const bool used = c.answer == eUseUsed;
        EXPECT_EQ(bool(item), !used);
        EXPECT_EQ(location->mbKeyInGate, used);
        // The key's picture is part of the scene from the start but hidden, and shows only when
        // the key is really in the gate.
        EXPECT_EQ(key->IsVisible(), used);
        EXPECT_EQ(location->Played(TLocationF::kKeyInGateSound), used ? 1 : 0);
    }
    EXPECT_TRUE(location->mGate->GetMessageText().empty());
}

TEST_F(LocationFPlayTest, AGateClickHintsTurnsTheKeyOrLeavesAsTheFlagsSay)
{
    enum class Outcome { TooHigh, Nothing, NoKey, Turn };
    struct Case {
        bool stairOut, search, keyIn, keyTurned;
        Outcome outcome;
    };
    // The rows follow the order of the questions. A stair that is in stops everything, even with
    // the key turned. A running search makes the click do nothing, with no text. Then a missing
    // key gives its message, and a key that is in but not turned is turned.
    const Case cases[] = {
        {false, false, true, true, Outcome::TooHigh},
        {true, true, true, false, Outcome::Nothing},
        {true, false, false, false, Outcome::NoKey},
        {true, false, true, false, Outcome::Turn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "stair " << c.stairOut << ", search " << c.search << ", key "
                                          << c.keyIn << ", turned " << c.keyTurned);
        const std::shared_ptr<RecordingLocationF> location = ArriveRecording();
        location->mbStairsOut[1] = c.stairOut;
        location->mbGoldSearch = c.search;
        location->mbKeyInGate = c.keyIn;
        location->mbKeyTurned = c.keyTurned;
        const float gateY = Position(*location, "_root.Gate").y;
        ASSERT_NO_FATAL_FAILURE(Click(*location, "F1Gate"));
        const wchar_t* message = c.outcome == Outcome::TooHigh ? L"It's too high to reach."
                                 : c.outcome == Outcome::NoKey ? L"The gate is locked."
                                                               : L"";
        EXPECT_EQ(Shown(*location), message);
        const bool turns = c.outcome == Outcome::Turn;
        EXPECT_EQ(location->Played(TLocationF::kKeyTurnSound), turns ? 1 : 0);
        EXPECT_EQ(location->mbKeyTurned, turns || c.keyTurned);
        EXPECT_EQ(location->mSaves, 0) << "nobody leaves";
        if (turns) {
            // The turn lasts two seconds: at 190 steps nothing has opened, and at 210 the pointer
            // is there and the gate's sound has played. Opening waits for the key on purpose, so
            // that the two movements follow each other.
            Run(190);
            EXPECT_FALSE(location->mGatePointer) << "the key still turns";
            Run(20);
            const std::shared_ptr<TTransform> key =
                location->MainScene().mScene->FindTransform(TLocationF::kGateKeyPath);
            // Folding by 360 lets a full turn compare with 0, whichever way the key went.
            EXPECT_NEAR(std::fmod(std::fabs(key->GetRotation()), 360.0f), 0.0f, 1.0f) << "one full turn";
            ASSERT_TRUE(location->mGatePointer);
            EXPECT_TRUE(location->mGatePointer->IsEnabled());
            EXPECT_EQ(location->Played(TLocationF::kGateSound), 1);
            Run(310);
            EXPECT_NEAR(Position(*location, "_root.Gate").y, gateY - 105.0f, 0.5f) << "the gate rose";
        } else {
            // As long as the turn and the start of the opening together, so a gate that opened by
            // mistake would have moved by now.
            Run(300);
            EXPECT_FALSE(location->mGatePointer);
            EXPECT_EQ(Position(*location, "_root.Gate").y, gateY);
        }
        DropLocation();
    }
}

TEST_F(LocationFPlayTest, TheWebTheStatueAndTheFigure)
{
    const std::shared_ptr<RecordingLocationF> location = ArriveRecording();
    struct Case {
        const char* object;
        const LocationBase::ItemRecord* item;
        eUseResult answer;
        const wchar_t* message;
    };
    // The web comes last with the machete, because cutting it switches it off for good. The
    // machete is kept even when its use is accepted, unlike the oil or the keys, and so the answer
    // alone does not tell whether an item is used up.
    const Case cases[] = {
        {"F1Web", &TLocationF::Oil(), eUseNotTaken, L""},
        {"F1Figure", &TLocationF::Machete(), eUseWarning, L"I won't hack at the statue."},
        {"F1Figure", &TLocationF::Oil(), eUseWarning, L"The statue doesn't need oiling."},
        {"F1Figure", &TLocationF::kItems[0], eUseNotTaken, L""},
        {"F1Web", &TLocationF::Machete(), eUseUsed, L"The web is cut."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.item->name << " on " << c.object);
        location->CloseMessages();
        location->mMessages.clear();
        std::shared_ptr<Item> item = MakeItem(*location, *c.item);
        EXPECT_EQ(UseOn(*location, c.object, item), c.answer);
        EXPECT_EQ(Shown(*location), c.message);
        EXPECT_TRUE(item) << "nothing is used up, the machete stays";
    }
    EXPECT_FALSE(Object(*location, "F1Web")->IsActive());
    EXPECT_EQ(location->Played("SND_MF_WEB_CUT"), 1);

    // The figure's observation, once per arrival.
    location->CloseMessages();
    location->mMessages.clear();
    ASSERT_NO_FATAL_FAILURE(Click(*location, "F1Figure"));
    EXPECT_EQ(Message(*location), L"Strange carvings cover the stones.");
    // The handler is removed once the observation is made, so a second click finds nothing to
    // call. The reload test checks that a wall read from a state has it again.
    EXPECT_FALSE(Object(*location, "F1Figure")->mOnClick) << "revealed once";
}

TEST_F(LocationFPlayTest, TheFishAndTheFlashesWaitWithoutTheWallAndRunOnceEachAfterAReload)
{
    std::shared_ptr<RecordingLocationF> first = ArriveRecording();
    EXPECT_EQ(CommandsOf(*first, "TLocationF::mF1FishAnim").size(), 1u);
    EXPECT_EQ(CommandsOf(*first, "TLocationF::mF1FlashAnim").size(), 1u);

    // A flash now: the next one comes 1 to 5 s later.
    first->mF1FlashAnim(0.0f);
    const std::vector<std::shared_ptr<TCommand>> flashes = CommandsOf(*first, "TLocationF::mF1FlashAnim");
    ASSERT_EQ(flashes.size(), 2u);
    EXPECT_GE(flashes.back()->GetDelay(), 1.0f);
    EXPECT_LE(flashes.back()->GetDelay(), 5.0f);

    // A scene whose next jump always comes out at or below zero does not hold
    // the frame: a few jumps, then the 5 s wait.
    first->MainScene().mScene->SetVariable("FishJumpNextTime", sVar{L"-10", nullptr});
    first->mF1FishAnim(0.0f);
    EXPECT_EQ(CommandsOf(*first, "TLocationF::mF1FishAnim").back()->GetDelay(), TLocationF::kAmbientFallback);
    first->MainScene().mScene->SetVariable("FishJumpNextTime", sVar{L"8", nullptr});

    // Without a current sub-scene both wait 5 s.
    first->DropSubScene();
    first->mF1FishAnim(0.0f);
    first->mF1FlashAnim(0.0f);
    EXPECT_EQ(CommandsOf(*first, "TLocationF::mF1FishAnim").back()->GetDelay(), TLocationF::kAmbientFallback);
    EXPECT_EQ(CommandsOf(*first, "TLocationF::mF1FlashAnim").back()->GetDelay(),
              TLocationF::kAmbientFallback);
    // The current scene is put back before saving, because the state should be that of an ordinary
    // wall. SaveLocationState is used since SaveLocation only counts in this class.
    first->SetCurrentSubGame(&first->MainScene());
    first->SaveLocationState();
    first.reset();
    DropLocation();

    const std::shared_ptr<TLocationF> location = ArriveF();
    Run(10);
    EXPECT_TRUE(Object(*location, "F1Figure")->mOnClick) << "the figure's click bound again";
    // The saved wall held at least two flashes waiting. After the load there must be one of each
    // again, or every save would add another chain and the flashes would come faster and faster.
    EXPECT_EQ(CommandsOf(*location, "TLocationF::mF1FishAnim").size(), 1u);
    EXPECT_EQ(CommandsOf(*location, "TLocationF::mF1FlashAnim").size(), 1u);
}

TEST_F(LocationFPlayTest, TheOpenGateLeavesOnceThroughTheLabyrinthToTheNextLocation)
{
    // The harness's own bar, which a saved state can hold.
    SetMenuSpawner(&mSpawner);
    // The player may leave as soon as the key has begun to turn, not only when the gate is up.
    // Both ways have to lead to exactly one hand-over.
    for (const bool duringTurn : {true, false}) {
        SCOPED_TRACE(duringTurn ? "clicked again while the key turns" : "clicked once the gate is open");
        // Removed so that the second round does not arrive from the state the first one saved,
        // with its gate already used.
        fs::remove(ProfileStatePath());
        const std::shared_ptr<TLocationF> location = ArriveF();
        location->mbStairsOut[1] = true;
        location->mbKeyInGate = true;
        if (duringTurn) {
            ASSERT_NO_FATAL_FAILURE(Click(*location, "F1Gate"));
            Run(50);
        } else {
            location->mbKeyTurned = true;
        }
        // Something in the hand goes back into the bar first.
        ASSERT_TRUE(location->TakeItem(LyingItem(*location, "Bowl").get()));
        Run(100);
        // With the machete in the hand, the click that leaves has to put it back first. Otherwise
        // it would be saved as held and be missing from the bar.
        const std::shared_ptr<Item> machete = location->GetInventory()->GetGroup(0).mItems.front();
        ASSERT_TRUE(location->TakeItem(machete.get()));
        ASSERT_EQ(location->GetHeldItem(), machete);
        const std::size_t from = mApp.mScreenLog.size();
        const std::size_t made = mMade.size();
        // The file is removed again just before the click, so finding it afterwards proves that
        // this click saved. The log is opened here for the same reason.
        fs::remove(ProfileStatePath());
        CapturedLog log;

        ASSERT_NO_FATAL_FAILURE(Click(*location, "F1Gate"));
        EXPECT_FALSE(location->GetHeldItem());
        EXPECT_TRUE(location->GetInventory()->IsLocked());
        EXPECT_TRUE(LocationLogHas(log, "Zapisano stan gry!")) << "saved before the fade";
        EXPECT_TRUE(fs::exists(ProfileStatePath()));
        ASSERT_EQ(mMade.size(), made + 1) << "the next location made through the factory";
        // Held weakly, so that the test does not count as an owner. This is what makes the use
        // count of 1 further down say that the labyrinth alone keeps the next location alive.
        const std::weak_ptr<GamesBase> next = mMade.back();
        EXPECT_EQ(next.lock()->GetTypeName(), "TLocTest2");
        EXPECT_TRUE(ScreenLogFrom(from).empty()) << "nothing before the fade";
        // A second click during the fade builds nothing more.
        ASSERT_NO_FATAL_FAILURE(Click(*location, "F1Gate"));
        EXPECT_EQ(mMade.size(), made + 1);

        // Steps until the first entry appears, with a limit, so the test does not depend on the
        // length of the fade. A few more steps then let the rest of the hand-over finish.
        for (int step = 0; step < 300 && ScreenLogFrom(from).empty(); ++step)
            Run(1);
        Run(5);
        const std::vector<std::string> handOver = ScreenLogFrom(from);
        EXPECT_EQ(std::count(handOver.begin(), handOver.end(), "change screen TLabirynth"), 1);
        const std::string levelEnd = "LevelEvent : LevelEnd on 'TLocationF'";
        // Compares the start of the line only, as the log may add more text behind it.
        EXPECT_EQ(std::count_if(log.Lines().begin(), log.Lines().end(),
                                [&](const std::string& line) { return line.rfind(levelEnd, 0) == 0; }),
                  1)
            << "F's level completed";
        std::shared_ptr<TLabirynth> labyrinth;
        for (const ScreenRef& screen : mApp.mScreens) {
            EXPECT_NE(screen.get(), location.get()) << "F removed";
            if (const auto lab = std::dynamic_pointer_cast<TLabirynth>(screen))
                labyrinth = lab;
        }
        ASSERT_TRUE(labyrinth) << "the labyrinth pushed";
        EXPECT_EQ(labyrinth->mNextScreen, next.lock());
        EXPECT_EQ(next.use_count(), 1) << "the labyrinth holds the next location alone";

        // Leaving the labyrinth shows the next location.
        const std::size_t leftAt = mApp.mScreenLog.size();
        // Leaves the labyrinth without solving it. The next location was made at the gate click
        // and has been waiting in it since then.
        labyrinth->SkipGame();
        for (int step = 0; step < 300 && ScreenLogFrom(leftAt).empty(); ++step)
            Run(1);
        const std::vector<std::string> after = ScreenLogFrom(leftAt);
        EXPECT_EQ(std::count(after.begin(), after.end(), "change screen TLocTest2"), 1);
        EXPECT_EQ(std::count(mApp.mScreenLog.begin() + std::ptrdiff_t(from), mApp.mScreenLog.end(),
                             "change screen TLabirynth"),
                  1)
            << "handed over once";
        // Released before the location is dropped, so that nothing made in this round lives on
        // into the next.
        labyrinth.reset();
        DropLocation();
    }
}

TEST_F(LocationFPlayTest, AGateWhoseLabyrinthCannotBeMadeStaysOpenWithTheBarFree)
{
    SetMenuSpawner(&mSpawner);
    fs::remove(ProfileStatePath());
    const std::shared_ptr<TLocationF> location = ArriveF();
    location->mbStairsOut[1] = true;
    location->mbKeyInGate = true;
    location->mbKeyTurned = true;
    const std::size_t from = mApp.mScreenLog.size();

    // A host whose labyrinth group cannot be looked up: the labyrinth's
    // constructor throws.
    struct BrokenGroupsHost : HandOverHost {
        using HandOverHost::HandOverHost;
        // Fails for the labyrinth's group only and passes all other lookups on, so the next
        // location can still be made and the failure hits just the one step under test.
        ResourceGroupRef FindGroupExtractor(const std::string& name) override
        {
            if (name == TLabirynth::kGroup)
                throw std::runtime_error("no group " + name);
            return HandOverHost::FindGroupExtractor(name);
        }
    } broken{mApp.mScreenLog};
    {
        SetGameHost(&broken);
        // Puts the working host back when the block ends, also when an assertion leaves the test
        // early. The broken host is a local object and must not stay installed after it is gone.
        struct HostBack {
            GameHost* host;
            ~HostBack() { SetGameHost(host); }
        } back{&mHost};
        CapturedLog log;
        ASSERT_NO_FATAL_FAILURE(Click(*location, "F1Gate"));
        EXPECT_TRUE(LocationLogHas(log, "TLocationF: the labyrinth cannot be made - no group Labirynth"));
        EXPECT_TRUE(LocationLogHas(log, "TLocationF: the way to the labyrinth stays open"));
    }
    // The failed click has to undo what it began: no departure and no locked bar. If either
    // stayed, the wall would ignore the next click and the player could not get on.
    EXPECT_FALSE(location->IsDeparting());
    EXPECT_FALSE(location->GetInventory()->IsLocked());
    Run(200);
    EXPECT_TRUE(ScreenLogFrom(from).empty()) << "no hand-over";

    // The next click goes through.
    ASSERT_NO_FATAL_FAILURE(Click(*location, "F1Gate"));
    EXPECT_TRUE(location->IsDeparting());
    for (int step = 0; step < 300 && ScreenLogFrom(from).empty(); ++step)
        Run(1);
    Run(5);
    const std::vector<std::string> handOver = ScreenLogFrom(from);
    EXPECT_EQ(std::count(handOver.begin(), handOver.end(), "change screen TLabirynth"), 1);
    DropLocation();
}

// A save taken while one of the wall's timed steps waits holds that step: the
// wall read from it comes to what the step brings, as the one played on does.
TEST_F(LocationFPlayTest, AStepPendingAtASaveRunsAfterTheLoad)
{
    // The harness's own bar, which a saved state can hold.
    SetMenuSpawner(&mSpawner);
    // Both effects have to be paused; a missing one counts as not paused, so the step cannot pass
    // on a scene without them.
    const auto chestParticlesPaused = [](TLocationF& l) {
        for (const char* path : {"_root.ChestPar1", "_root.ChestPar2"}) {
            const auto controller = l.MainScene().mScene->GetObjectContentAs<TParticleControler>(path);
            if (!controller || !controller->GetParticleSystem() || !controller->GetParticleSystem()->IsPaused())
                return false;
        }
        return true;
    };
    const auto inBar = [](TLocationF& l, const char* name) {
        const std::vector<std::string> names = InBar(l);
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    // The least that the gate needs to answer a click: its stair out and its key in. Whether the
    // key has been turned is left to the cases, as that decides between opening the gate and
    // leaving.
    const auto readyGate = [](TLocationF& l) {
        l.mbStairsOut[1] = true;
        l.mbKeyInGate = true;
    };
    // Each case has a name, an action that leaves a timed step waiting, and a question that
    // becomes true only when the step has run. The reveal appears twice because it starts two
    // steps with different delays, one second for the chest and two for its particles.
    const PendingStep<TLocationF> cases[] = {
        {"the chest made active after its slide", [](TLocationF& l) { l.RevealChest(); },
         [](TLocationF& l) { return l.mChest->IsActive(); }},
        {"the chest's particles stopped after its slide", [](TLocationF& l) { l.RevealChest(); },
         chestParticlesPaused},
        {"the first locker's silver key", [](TLocationF& l) { l.mF1MatchingWin(0); },
         [](TLocationF& l) { return l.mSilverKey != nullptr; }},
        {"the second locker's oil", [](TLocationF& l) { l.mF1MatchingWin(1); },
         [inBar](TLocationF& l) { return inBar(l, "Oil"); }},
        {"the gold search after the bowl and the chest",
         [](TLocationF& l) {
             l.mbBowlTaken = true;
             l.mbChestOpen = true;
             l.TryStartGoldSearch();
         },
         [](TLocationF& l) { return l.mbGoldSearch; }},
        {"the gate opened by the turned key",
         [readyGate](TLocationF& l) {
             readyGate(l);
             ASSERT_NO_FATAL_FAILURE(Click(l, "F1Gate"));
         },
         [](TLocationF& l) { return l.mGatePointer != nullptr; }},
        {"the hand-over to the labyrinth after the fade",
         [this, readyGate](TLocationF& l) {
             readyGate(l);
             l.mbKeyTurned = true;
             // Cleared so that the count in the question below covers this case alone. It asks for
             // exactly one change of screen, so a hand-over that ran twice would fail as well.
             mApp.mScreenLog.clear();
             ASSERT_NO_FATAL_FAILURE(Click(l, "F1Gate"));
         },
         [this](TLocationF&) {
             return std::count(mApp.mScreenLog.begin(), mApp.mScreenLog.end(), "change screen TLabirynth") == 1;
         }},
    };
    // The arrival is passed as a function, as the wall has to be built anew to be read from its
    // saved state.
    ExpectStepsPendingAtASaveRunAfterTheLoad<TLocationF>(cases, [this] { return ArriveF(); });
}

} // namespace
} // namespace Lume::Testing
