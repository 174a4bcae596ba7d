// Location J (TLocationJ) on the sample data's own files: how it is built, its
// registered handlers, the scene and hint table its set-up builds, the statue
// pieces, the observations, the gate and its search, the trace, the departure
// through the labyrinth and its saved state.

#include "locations/TLocationJ.h"
#include "locations/support/LocationTestSupport.h"

#include "clips/Clip.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/Hint.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "minigames/Labirynth.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/NotebookInfo.h"
#include "objects/ObjectsContainer.h"
#include "registry/BinaryArchive.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "scene/Fader.h"
#include "scene/TransformTree.h"
#include "widgets/ButtonEx.h"
#include "support/ManifestGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

// Location J noting the sounds it plays and the order of its departure's
// steps (sound stopped, state saved); it does not save, so that only the
// play is under test.
class RecordingLocationJ : public TLocationJ {
public:
    using TLocationJ::TLocationJ;
    // The name is noted before the call is passed on, so a sound counts as played whatever the
    // base class returns for it.
    bool PlaySound(const std::string& name, int pan, double volume, bool loop, float stopAfter,
                   bool fadeOnStop) override
    {
        mSounds.push_back(name);
        return TLocationJ::PlaySound(name, pan, volume, loop, stopAfter, fadeOnStop);
    }
    // Stops go into mSteps together with the saves, not into mSounds, so a test can check which of
    // the two came first.
    void StopSound(const std::string& name, bool fade) override
    {
        mSteps.push_back("stop " + name);
        TLocationJ::StopSound(name, fade);
    }
    // The base is not called, so no state file comes from this class. The tests that read a state
    // back use the plain TLocationJ instead.
    void SaveLocation() override { mSteps.push_back("save"); }
    // Counts exact matches since ArriveRecording emptied mSounds, so sounds of the arrival itself
    // are not included.
    int Played(const std::string& name) const
    {
        return int(std::count(mSounds.begin(), mSounds.end(), name));
    }

    // Names in the order played, with repeats kept, so that Played can count them.
    std::vector<std::string> mSounds;
    // Holds "stop <sound>" and "save" entries in call order. ArriveRecording does not empty it, so
    // a test that compares the whole vector also sees a step taken during the arrival.
    std::vector<std::string> mSteps;
};

// The statue (1-based) each piece fits, written out from the puzzle's table.
const std::map<int, int> kStatueOfPiece = {{1, 1}, {10, 1}, {3, 2}, {8, 2}, {2, 3},
                                           {4, 3}, {5, 4},  {6, 5}, {7, 6}, {9, 7}};

// The helpers call the objects' handlers directly and read the results from the scene, the
// notebook, the bar and the application's screen log. Time moves only through Run, so a check
// placed straight after a call sees the state before a fade has advanced.
class LocationJTest : public StaticLocationMakers, public LocationTest {
protected:
    // Images, sounds, particles, the hint font and the maker of the next location are put in place
    // here, since a location looks them up while it is set up. A test body can therefore start
    // with ArriveJ at once.
    LocationJTest()
    {
        // The search starts without its tutorial.
        UseProfile()->AddCompleted("HOTutorial");
        std::vector<SolidImage> images;
        for (const char* id :
             {"IMAGE_MJ_BACKGROUND", "IMAGE_MJHO_BACKGROUND", "IMAGE_MJHO_BONE", "IMAGE_MJHO_DIADEM",
              "IMAGE_MJHO_HORN", "IMAGE_MJ_GATE1", "IMAGE_MJ_GATE2", "IMAGE_MJ_SUN1", "IMAGE_CAMP_MACHETE",
              "IMAGE_MINIGAME_POINTER", "CRIT_MOM_MOSAIC", "IMAGE_BLACK_PIXEL"})
            images.push_back({id, 20, 20, 0xFF808080u});
        // The numbered pictures' ids, kept for the names the loader reads.
        static const std::vector<std::string> numbered = [] {
            // Builds 49 ids: 12 buttons, 7 colours and 10 pieces with 3 pictures each. The vector
            // is static because the entries pushed below hold pointers from c_str(), which must
            // stay valid after this constructor ends.
            std::vector<std::string> ids;
            for (int n = 1; n <= 12; ++n)
                ids.push_back("IMAGE_MJ_STAT_BUTTON_" + std::to_string(n));
            for (int n : {1, 2, 3, 4, 7, 8, 9})
                ids.push_back("IMAGE_MJ_STAT_COLOR_" + std::to_string(n));
            for (int n = 1; n <= 10; ++n)
                for (const char* prefix : {"IMAGE_MJ_PIECE_", "IMAGE_MJ_PIECE_ICO_", "IMAGE_MJ_PIECE_END_"})
                    ids.push_back(prefix + std::to_string(n));
            return ids;
        }();
        for (const std::string& id : numbered)
            images.push_back({id.c_str(), 20, 20, 0xFF40A040u});
        LoadSolidImages("StatueCourtTest", images);
        const std::string base = mEnvironment.Path().string() + "/";
        // The manifest is written as text and takes the gate and piece ids from TLocationJ's own
        // constants, so a renamed constant needs no change here. Both sounds share one file and so
        // do the three particles, as the tests look at which id is used and not at its content.
        std::string manifest = "<ResourceManifest>\n<Resources id=\"StatueCourtSounds\">\n";
        for (const char* id : {TLocationJ::kGateSound, TLocationJ::kPieceFitSound})
            manifest += std::string("<Sound id=\"") + id + "\" path=\"" + base + "silent\"/>\n";
        for (const char* id :
             {"PARTICLE_COMMON_HINT", "PARTICLE_COMMON_OBSERVABLE", TLocationJ::kPieceFitParticle})
            manifest += std::string("<Particle id=\"") + id + "\" path=\"" + base + "test.ppf\"/>\n";
        manifest += "</Resources>\n</ResourceManifest>\n";
        ResourceManager& resources = *mApp.mpResourceManager;
        // EXPECT and not ASSERT, because a fatal assertion returns from the function it stands in
        // and GoogleTest does not allow that in a constructor.
        EXPECT_TRUE(Testing::LoadManifestGroup(resources, manifest, "StatueCourtSounds_res.xml", "StatueCourtSounds"));
        // The hint font is set through static functions and outlives this fixture, so the earlier
        // one is kept for the destructor to put back.
        mHintFont = Hint::GetHintFont();
        Hint::SetHintFont(mApp.mpResourceManager->GetFont(kTestFont));
        // The next location's stand-in.
        RegisterLocationClass("TLocationK", [this](LumeAppBase* app) {
            // Stands in for K with a TLocTest2 passed through Made. The departure test later looks
            // for the labyrinth's next screen among mMade and checks that it has this type.
            return Made(LocationBase::MakeArrival<TLocTest2>(app));
        });
    }
    ~LocationJTest() override
    {
        // Both settings reach beyond this fixture. The spawner has to be changed back here because
        // UseCampBar may have left it pointing at mBars, a member that is destroyed as soon as
        // this body ends, before the base classes.
        Hint::SetHintFont(mHintFont);
        SetMenuSpawner(&mSpawner);
    }

    // Makes a new location and runs its arrival. When an earlier location has saved to the
    // profile, the new one comes up with that state, which is how the reload tests read a save
    // back.
    std::shared_ptr<TLocationJ> ArriveJ()
    {
        return std::static_pointer_cast<TLocationJ>(Arrive(std::make_shared<TLocationJ>(&mApp)));
    }

    std::shared_ptr<RecordingLocationJ> ArriveRecording()
    {
        auto location =
            std::static_pointer_cast<RecordingLocationJ>(Arrive(std::make_shared<RecordingLocationJ>(&mApp)));
        // The arrival's messages are closed and its sounds forgotten, so that a test counts only
        // what its own actions cause.
        location->CloseMessages();
        location->mSounds.clear();
        return location;
    }

    // Looks in the main scene only, not in the search, and the callers check the result for null.
    static std::shared_ptr<ActiveObject> Object(TLocationJ& location, const std::string& name)
    {
        return ObjectNamed(location.MainScene(), name);
    }

    // The odd spelling is the one the scene's objects carry, so Statue(3) must give "J1Statute3"
    // or the lookup finds nothing.
    static std::string Statue(int number) { return "J1Statute" + std::to_string(number); }

    // The item of that name lying in J1.
    static std::shared_ptr<Item> Lying(TLocationJ& location, const std::string& name)
    {
        // Only items still in the main scene's container are found. A held item such as the
        // machete is not among them, and the result is null when no item has the name.
        for (const std::shared_ptr<BaseObject>& object : location.MainScene().mObjectsContainer->GetObjects())
            if (const auto item = std::dynamic_pointer_cast<Item>(object); item && item->GetName() == name)
                return item;
        return nullptr;
    }

    // The item goes in by reference because the handler may empty the caller's pointer, which is
    // how the tests see whether a piece was used up. The value -1 reports a missing object or one
    // without a use handler, instead of calling through an empty function.
    static eUseResult UseOn(TLocationJ& location, const std::string& object, std::shared_ptr<Item>& item)
    {
        const std::shared_ptr<ActiveObject> target = Object(location, object);
        if (!target || !target->mOnUse)
            return eUseResult(-1);
        return target->mOnUse(*target, item);
    }

    // Calls the click handler directly, without a mouse position, so hit testing plays no part.
    // The assertion ends only this function, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    static void Click(TLocationJ& location, const std::string& object)
    {
        const std::shared_ptr<ActiveObject> target = Object(location, object);
        ASSERT_TRUE(target && target->mOnClick) << object;
        target->mOnClick(*target);
    }

    // Piece n put on its own statue through the statue's use handler.
    static void PlacePiece(TLocationJ& location, int piece)
    {
        // The piece must still lie in the scene, so the same one cannot be placed twice. Piece 8,
        // for example, maps to 2 in kStatueOfPiece and is used on "J1Statute2". A number outside
        // 1..10 makes at() throw.
        std::shared_ptr<Item> item = Lying(location, "Piece" + std::to_string(piece));
        ASSERT_TRUE(item);
        ASSERT_EQ(UseOn(location, Statue(kStatueOfPiece.at(piece)), item), eUseUsed);
    }

    // Follows the path to a clip and then takes that clip's content. The result is null both when
    // the path leads nowhere and when the content is not a fader.
    static std::shared_ptr<TFaderInf> FaderAt(TLocationJ& location, const std::string& path)
    {
        const std::shared_ptr<ClipBase> clip = location.MainScene().mScene->FindObject(path);
        return clip ? std::dynamic_pointer_cast<TFaderInf>(clip->GetContent()) : nullptr;
    }

    // A missing fader also gives false, so a false result alone does not prove that the clip
    // exists. The arrival test therefore asserts that Gate1 has a fader before it expects it not
    // to be running.
    static bool FaderRunning(TLocationJ& location, const std::string& path)
    {
        const std::shared_ptr<TFaderInf> fader = FaderAt(location, path);
        return fader && fader->IsRunning();
    }

    // Searches the hints of all scenes the location holds and returns the first with the id, or
    // null when there is none.
    static std::shared_ptr<TakeUseGamesBase::cHintBase> HintWithId(TLocationJ& location, int id)
    {
        for (const std::shared_ptr<TakeUseGamesBase::cHintBase>& hint : location.GetHints())
            if (hint->GetId() == id)
                return hint;
        return nullptr;
    }

    // Gives an empty string when there is no box or when it is hidden, so expecting L"" is how a
    // test says that no message is showing.
    static std::wstring Message(TLocationJ& location)
    {
        const std::shared_ptr<Hint>& box = location.GetMessageBox();
        return box && box->IsVisible() ? box->GetText() : std::wstring();
    }

    // The message box closed and faded out.
    void CloseMessage(TLocationJ& location)
    {
        location.CloseMessages();
        // Closing only starts the fade-out. The 50 steps let it end, so the next Message call does
        // not read the box that is going away.
        Run(50);
    }

    // The notebook's notes by name, with their texts.
    std::map<std::string, std::wstring> Notes() const
    {
        // Two notes of one name fall into a single entry, so the size of the map counts different
        // names and not the calls that added them.
        std::map<std::string, std::wstring> notes;
        for (const sNotebookNote& note : mHost.mNotebook.GetNotes())
            notes[note.msName] = note.mContent;
        return notes;
    }

    // The bar that records points and modes; a location under it cannot save
    // (the test bar has no saved form).
    void UseCampBar() { SetMenuSpawner(&mBars); }

    // The newest bar, or null when none has been spawned. UseCampBar has to come before the
    // arrival for the location to get its bar from mBars.
    std::shared_ptr<CampBar> Bar() const { return mBars.mBars.empty() ? nullptr : mBars.mBars.back(); }

    // Compares the whole recorded text, so "AddPoints 5" does not match "AddPoints 50". Without a
    // bar the answer is 0.
    std::size_t BarCalls(const std::string& call) const
    {
        const std::shared_ptr<CampBar> bar = Bar();
        return bar ? std::size_t(std::count(bar->mCalls.begin(), bar->mCalls.end(), call)) : 0u;
    }

    // Counts from an index on, because the log keeps growing through a test. A caller takes the
    // log's size first and passes it as from, which leaves out earlier departures; from must not
    // be larger than the log.
    std::size_t Logged(const std::string& line, std::size_t from = 0) const
    {
        return std::size_t(
            std::count(mApp.mScreenLog.begin() + std::ptrdiff_t(from), mApp.mScreenLog.end(), line));
    }

    // Every element of the search taken, as a player's clicks take them.
    static void FindEverything(TLocationJ& location)
    {
        // Each element is looked up by its object name and must be an Item. TakeItem is then
        // called on the location itself, so the search's own counting and ending run as in play.
        for (const HOSubgame::sItemDesc& element : location.GetHoSubgame().GetItems()) {
            BaseObjectRef ref;
            ref.FindByName(element.msObjectName.c_str());
            auto* item = dynamic_cast<Item*>(ref.Get());
            ASSERT_NE(item, nullptr) << element.msObjectName;
            ASSERT_TRUE(location.TakeItem(item)) << element.msObjectName;
        }
    }

    // All ten pieces placed, the gate clicked and the search entered after the fade.
    void EnterSearch(TLocationJ& location)
    {
        // Only the counter is set, which is enough for the gate to open, so no pieces need to be
        // placed. miPiecesMissing keeps its old values, and a test that reads it must not expect
        // zeros after this.
        location.miPiecesPlaced = TLocationJ::kPieceCount;
        ASSERT_NO_FATAL_FAILURE(Click(location, "J1Gate"));
        // The click only starts a fade and the sub-game changes later, so the checks below would
        // fail without these steps.
        Run(150);
        ASSERT_EQ(location.GetCurrentSubGame(), &location.GetHoSubgame().GetSubGame());
        ASSERT_TRUE(location.GetHoSubgame().IsRunning());
    }

    // Takes its path from mEnvironment, which belongs to a base class and so exists already. As a
    // member it is built before the constructor's body and before the first location.
    SamplePropertiesFolder mFolder{mEnvironment.Path() / "court"};
    // Stays unused until a test calls UseCampBar; the bars it spawned are kept in order, newest
    // last.
    CampBarSpawner mBars;
    // The font that was set before this test, held only so that the destructor can put it back.
    Font* mHintFont = nullptr;
};

// --- Construction, registration, factory ---------------------------------------------

TEST_F(LocationJTest, BothConstructorsBuildTheTwoRecordsTheTwoGroupsAndZeroedState)
{
    // One body checks both constructors, the one that takes the application and the one without
    // arguments used for loading, so that they cannot drift apart in what they build.
    for (const bool arrival : {true, false}) {
        SCOPED_TRACE(arrival ? "arrival" : "for loading");
        // Calls recorded by the fixture or by the previous pass are dropped, since the comparison
        // below covers the whole list and its order.
        mHost.mCalls.clear();
        const auto location = arrival ? std::make_shared<TLocationJ>(&mApp) : std::make_shared<TLocationJ>();
        EXPECT_EQ(mHost.mCalls, (std::vector<std::string>{"FindGroupExtractor MacroJGame",
                                                          "FindGroupExtractor Labirynth"}));
        // The list ends with a null entry after the main scene and the search, so the third check
        // also proves that there are just two sub-games.
        const auto& subGames = *location->GetSubGames();
        EXPECT_EQ(subGames[0], &location->MainScene());
        EXPECT_EQ(subGames[1], &location->GetHoSubgame().GetSubGame());
        EXPECT_EQ(subGames[2], nullptr);
        EXPECT_EQ(location->GetCurrentSubGame(), &location->MainScene());
        EXPECT_EQ(location->miPiecesMissing, (std::array<std::int32_t, 12>{}));
        EXPECT_EQ(location->miPiecesPlaced, 0);
        EXPECT_FALSE(location->mJ1Gate || location->mJ1Trace || location->mJ1MinigamePointer);
        EXPECT_EQ(location->GetTypeName(), "TLocationJ");
    }
    // Puts the makers from mStaticMakers in place before asking by name, so the lookup goes to
    // that set and not to the one this fixture has been working with.
    SetLocationMakers(mStaticMakers);
    EXPECT_TRUE(std::dynamic_pointer_cast<TLocationJ>(MakeLocation("TLocationJ", &mApp)));
}

TEST_F(LocationJTest, TheThirteenHandlersAreRegisteredInOrderAndPieceFunSavesWithItsArgumentsOpen)
{
    // The comparison covers order as well as names and kinds, so a handler that is added, removed
    // or moved in TLocationJ must be changed here too.
    const std::vector<RegisteredHandler> expected = {
        {"TLocationJ::mJ1Observation", "click"},
        {"TLocationJ::mJ1StatUse", "use"},
        {"TLocationJ::mJ1PieceFun", "other"},
        {"TLocationJ::mJ1GateClick", "click"},
        {"TLocationJ::mJ1TraceClick", "click"},
        {"TLocationJ::mJ1ShowTrace", "object and flag"},
        {"TLocationJ::mJ1GateUse", "use"},
        {"TLocationJ::mJ1OnHoCompletedDel", "void()"},
        {"TLocationJ::mJ1OnHoCompleted", "void()"},
        {"TLocationJ::mJ1NextLevelTry", "void()"},
        {"TLocationJ::mJ1NextLevel", "void()"},
        {"TLocationJ::mJ1ReliefClick", "click"},
        {"TLocationJ::mJ1StartButtonFader", "void()"},
        // Beyond the table: the hidden-object scene entered after the fade, a saved step.
        {"TLocationJ::mEnterHoScene", "void()"},
    };
    EXPECT_EQ(RegisteredHandlers<TLocationJ>("TLocationJ"), expected);

    TLocationJ location;
    // The location is bound and the item and both numbers stay open, as the function's type shows.
    // The form saved for it is 2, while the handler without arguments below is saved as form 4 in
    // 4 bytes.
    const std::function<bool(std::shared_ptr<Item>&, int, int)> pieceFun =
        BindMember(&TLocationJ::mJ1PieceFun, &location);
    EXPECT_EQ(BoundHandlerName(pieceFun), "TLocationJ::mJ1PieceFun");
    EXPECT_EQ(SavedFormAndSize([&](BinaryOArchive& ar) { SaveBoostFunction(ar, pieceFun); }).first, 2);
    const std::function<void()> nextLevel = BindMember(&TLocationJ::mJ1NextLevel, &location);
    EXPECT_EQ(SavedFormAndSize([&](BinaryOArchive& ar) { SaveBoostFunction(ar, nextLevel); }),
              std::make_pair(4, 4));
}

TEST_F(LocationJTest, StatueIndicesComeFromTheDigitsAfterTheFirstNineCharacters)
{
    // "J1Statute" is nine characters long, and the number after it is turned into an index from 0.
    // "J1Statute12" leaves "12" and gives 11, while "J1Statute0" gives 0 - 1 = -1. A name with no
    // digits, or one shorter than nine characters, also has to give -1 and must not be read past
    // its end.
    const std::pair<const char*, int> cases[] = {
        {"J1Statute1", 0},  {"J1Statute7", 6}, {"J1Statute12", 11}, {"J1Statute0", -1}, {"J1Statute", -1},
        {"J1StatuteX", -1}, {"", -1},
    };
    for (const auto& [name, index] : cases)
        EXPECT_EQ(TLocationJ::StatueIndexFromName(name), index) << name;
}

// --- Set-up ----------------------------------------------------------------------------------

TEST_F(LocationJTest, OnArrivalTheMacheteIsHeldTheTenPiecesLieAtTheirClipsAndTheCountsAreSet)
{
    const std::shared_ptr<TLocationJ> location = ArriveJ();
    std::vector<std::string> held;
    // Goes through all places of the inventory, so a second item or a second machete anywhere
    // would make the comparison fail.
    for (int place = 0; place < Inventory::kPlaceCount; ++place)
        for (const std::shared_ptr<Item>& item : location->GetInventory()->GetGroup(place).mItems)
            held.push_back(item->GetName());
    EXPECT_EQ(held, std::vector<std::string>{"Machete"});

    for (int piece = 1; piece <= TLocationJ::kPieceCount; ++piece) {
        SCOPED_TRACE(piece);
        const std::shared_ptr<Item> item = Lying(*location, "Piece" + std::to_string(piece));
        ASSERT_TRUE(item);
        // The item's position is compared exactly with that of the clip of the same name, without
        // a tolerance, as the set-up is expected to take it over unchanged.
        const LumeVector2 clip =
            location->MainScene().mScene->FindTransform("_root.Piece" + std::to_string(piece))->GetPosition();
        EXPECT_EQ(item->GetPosition().x, clip.x);
        EXPECT_EQ(item->GetPosition().y, clip.y);
    }
    // The index is the statue's number less one. Statues 1 to 3 need two pieces and 4 to 7 need
    // one, 3 * 2 + 4 * 1 = 10, which is kPieceCount; the last five statues need none.
    EXPECT_EQ(location->miPiecesMissing, (std::array<std::int32_t, 12>{2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(location->miPiecesPlaced, 0);
    EXPECT_FALSE(location->mJ1MinigamePointer);
    EXPECT_TRUE(location->MainScene().mItemSlots.empty());
    ASSERT_TRUE(location->mJ1Gate && location->mJ1Trace);
    EXPECT_EQ(location->mJ1Gate->GetMessageText(), L"The gate is closed.");
    // The gate's use handler and click handler, the statues' pair.
    EXPECT_EQ(BoundHandlerName(location->mJ1Gate->mOnClick), "TLocationJ::mJ1GateClick");
    EXPECT_EQ(BoundHandlerName(location->mJ1Gate->mOnUse), "TLocationJ::mJ1GateUse");
    // Runs over the statues that need no piece as well, because those too answer clicks and uses
    // through the same two handlers.
    for (int number = 1; number <= TLocationJ::kStatueCount; ++number) {
        const std::shared_ptr<ActiveObject> statue = Object(*location, Statue(number));
        ASSERT_TRUE(statue) << number;
        EXPECT_EQ(BoundHandlerName(statue->mOnClick), "TLocationJ::mJ1Observation");
        EXPECT_EQ(BoundHandlerName(statue->mOnUse), "TLocationJ::mJ1StatUse");
    }
    EXPECT_EQ(location->GetHoSubgame().GetSceneFile(), TLocationJ::kHoSceneFile);
    EXPECT_EQ(BoundHandlerName(location->GetHoSubgame().GetOnFinished()), "TLocationJ::mJ1OnHoCompletedDel");
    EXPECT_EQ(location->GetHoSubgame().GetItems().size(), 3u);
    EXPECT_TRUE(location->GetCriticalMoments());
    EXPECT_TRUE(Discovered("J"));
    // The gate shows only with the tenth piece.
    ASSERT_TRUE(FaderAt(*location, "_root.Gate1"));
    EXPECT_FALSE(FaderRunning(*location, "_root.Gate1"));
}

TEST_F(LocationJTest, TheHintTableFollowsThePiecesAndTheGateHintWaitsForEveryUse)
{
    const std::shared_ptr<TLocationJ> location = ArriveJ();
    std::vector<std::shared_ptr<TakeUseGamesBase::cHintBase>> plain;
    // The gate hint is kept out of this list because a row can name only one hint to wait for,
    // while hint 300 waits for ten. Its own checks follow further down.
    for (const std::shared_ptr<TakeUseGamesBase::cHintBase>& hint : location->GetHints())
        if (hint->GetScene() == location->MainScene().mScene && hint->GetId() != TLocationJ::kGateHintId)
            plain.push_back(hint);
    // For piece n the pick hint has the id 20n - 10 and the use hint 20n. Piece 8 gives 150 and
    // 160, the latter on statue 2. The last number is the hint that must be done first, or -1 for
    // none, so 310 waits for 300.
    const HintRow rows[] = {
        {10, "pick", "Piece1", nullptr, 1, -1},    {20, "use", "J1Statute1", "Piece1", 1, -1},
        {30, "pick", "Piece2", nullptr, 1, -1},    {40, "use", "J1Statute3", "Piece2", 1, -1},
        {50, "pick", "Piece3", nullptr, 1, -1},    {60, "use", "J1Statute2", "Piece3", 1, -1},
        {70, "pick", "Piece4", nullptr, 1, -1},    {80, "use", "J1Statute3", "Piece4", 1, -1},
        {90, "pick", "Piece5", nullptr, 1, -1},    {100, "use", "J1Statute4", "Piece5", 1, -1},
        {110, "pick", "Piece6", nullptr, 1, -1},   {120, "use", "J1Statute5", "Piece6", 1, -1},
        {130, "pick", "Piece7", nullptr, 1, -1},   {140, "use", "J1Statute6", "Piece7", 1, -1},
        {150, "pick", "Piece8", nullptr, 1, -1},   {160, "use", "J1Statute2", "Piece8", 1, -1},
        {170, "pick", "Piece9", nullptr, 1, -1},   {180, "use", "J1Statute7", "Piece9", 1, -1},
        {190, "pick", "Piece10", nullptr, 1, -1},  {200, "use", "J1Statute1", "Piece10", 1, -1},
        {310, "click", "J1Gate", nullptr, 1, 300},
    };
    ASSERT_NO_FATAL_FAILURE(ExpectHintTable(plain, rows));
    std::vector<int> ids;
    for (const std::shared_ptr<TakeUseGamesBase::cHintBase>& hint : location->GetHints())
        if (hint->GetScene() == location->MainScene().mScene)
            ids.push_back(hint->GetId());
    // Ten picks, ten uses, 300 and 310 make 22. With the order checked above, the place at index
    // 20 has to be hint 300.
    ASSERT_EQ(ids.size(), 22u);
    EXPECT_EQ(ids[20], 300) << "300 comes between 200 and 310";
    EXPECT_EQ(HintWithId(*location, 300), location->mJ1GateHint);
    EXPECT_EQ(location->mJ1GateHint->GetCount(), TLocationJ::kGateHintCount);

    // Hint 300's condition holds only with every use hint done.
    const auto condition = location->mJ1GateHint->GetCondition();
    ASSERT_TRUE(condition);
    // One byte for each hint id, with the id itself as index, so the array must have the full size
    // kHintDoneSize even though only ten entries are set.
    std::vector<std::uint8_t> done(TakeUseGamesBase::kHintDoneSize, 0);
    for (int id = 20; id <= 200; id += 20)
        done[std::size_t(id)] = 1;
    EXPECT_TRUE(condition->Evaluate(done.data()));
    // Takes away one use hint at a time and puts it back before the next pass. With nine of ten
    // done the condition must still fail, which shows that it asks for all of them and that no
    // single one is left out.
    for (int missing = 20; missing <= 200; missing += 20) {
        SCOPED_TRACE(missing);
        done[std::size_t(missing)] = 0;
        EXPECT_FALSE(condition->Evaluate(done.data()));
        done[std::size_t(missing)] = 1;
    }
}

// --- The statues and their pieces ---------------------------------------------------------------

TEST_F(LocationJTest, EachPieceFitsOnlyItsStatueAndTheGateShowsWithTheTenth)
{
    const std::shared_ptr<RecordingLocationJ> location = ArriveRecording();
    // Thirteen entries, so that a statue's number from 1 to 12 can be the index itself; entry 0
    // stays unused in both arrays.
    std::array<int, 13> placedOn{};
    const std::array<int, 13> needed = {0, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0, 0};
    // An order that completes statue 4 first, statue 1 only at the end.
    const int order[] = {5, 1, 3, 2, 8, 6, 4, 7, 9, 10};
    for (const int piece : order) {
        SCOPED_TRACE("Piece" + std::to_string(piece));
        std::shared_ptr<Item> item = Lying(*location, "Piece" + std::to_string(piece));
        ASSERT_TRUE(item);
        const int own = kStatueOfPiece.at(piece);
        // The wrong statues are tried before the right one, because the right one empties item and
        // nothing would be left to refuse.
        for (int statue = 1; statue <= TLocationJ::kStatueCount; ++statue) {
            if (statue == own)
                continue;
            EXPECT_EQ(UseOn(*location, Statue(statue), item), eUseNotTaken) << Statue(statue);
            ASSERT_TRUE(item) << "a piece that does not fit is not taken";
        }
        const int placedBefore = location->miPiecesPlaced;
        EXPECT_EQ(UseOn(*location, Statue(own), item), eUseUsed);
        EXPECT_FALSE(item) << "the piece is used up";
        ++placedOn[std::size_t(own)];
        EXPECT_EQ(location->miPiecesPlaced, placedBefore + 1);
        // Statue 2 starts with 2 missing. Piece 3 brings it to 2 - 1 = 1 and piece 8 to 2 - 2 = 0.
        EXPECT_EQ(location->miPiecesMissing[std::size_t(own - 1)],
                  needed[std::size_t(own)] - placedOn[std::size_t(own)]);
        EXPECT_TRUE(FaderRunning(*location, "_root.PieceEnd" + std::to_string(piece)));
        bool anyWhole = false;
        for (int statue = 1; statue <= 7; ++statue) {
            const bool whole = placedOn[std::size_t(statue)] == needed[std::size_t(statue)];
            anyWhole = anyWhole || whole;
            // The colour clips count from 0, so statue 4 belongs to "_root.Color3". No time is run
            // inside this loop, so a fader started by an earlier piece is still running and the
            // check holds for statues completed before this step.
            EXPECT_EQ(FaderRunning(*location, "_root.Color" + std::to_string(statue - 1)), whole) << statue;
        }
        // The first whole statue empties the gate's text, and here that happens with the first
        // piece. The text that stands there before is checked by the arrival test.
        EXPECT_EQ(location->mJ1Gate->GetMessageText().empty(), anyWhole);
        const bool gateShown = location->miPiecesPlaced == TLocationJ::kPieceCount;
        EXPECT_EQ(FaderRunning(*location, "_root.Gate1"), gateShown);
        EXPECT_EQ(location->mJ1Gate->GetButton()->mOverCursor == TLocationJ::kGateCursor, gateShown);
    }
    // Each piece was also refused by the other statues on the way, so exactly ten sounds means
    // that a refusal plays none.
    EXPECT_EQ(location->Played(TLocationJ::kPieceFitSound), TLocationJ::kPieceCount);
    EXPECT_EQ(location->miPiecesMissing, (std::array<std::int32_t, 12>{}));
}

TEST_F(LocationJTest, UseAnswersForTheMacheteOtherItemsAndNamesOutsideTheStatues)
{
    const std::shared_ptr<TLocationJ> location = ArriveJ();
    struct Case {
        const char* object;
        const char* item;
        eUseResult answer;
        const wchar_t* message;
    };
    // Piece 8 on statue 8 is the case where equal numbers must not count as a fit, since that
    // piece belongs to statue 2. The machete gets a warning even on statue 9, which needs no
    // piece, while a piece on the gate is refused without a message.
    const Case cases[] = {
        {"J1Statute1", "Machete", eUseWarning, L"I won't hack at the statue."},
        {"J1Statute9", "Machete", eUseWarning, L"I won't hack at the statue."},
        {"J1Gate", "Machete", eUseWarning, L"The gate is too solid to cut through."},
        {"J1Gate", "Piece1", eUseNotTaken, L""},
        {"J1Statute12", "Piece1", eUseNotTaken, L""},
        {"J1Statute8", "Piece8", eUseNotTaken, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " on " + c.object);
        CloseMessage(*location);
        // The machete is in the inventory and does not lie in the scene, so a fresh one is made
        // from its definition. The pieces are taken from where they lie.
        std::shared_ptr<Item> item = std::string(c.item) == "Machete"
                                         ? location->CreateItemFromDef(TLocationJ::kMachete.Names())
                                         : Lying(*location, c.item);
        ASSERT_TRUE(item);
        EXPECT_EQ(UseOn(*location, c.object, item), c.answer);
        EXPECT_TRUE(item) << "kept";
        EXPECT_EQ(Message(*location), c.message);
    }
    EXPECT_EQ(location->miPiecesPlaced, 0);

    // A statue whose name holds no number 1..12 takes nothing and observes nothing.
    for (const char* name : {"J1Statute13", "J1Statute0", "J1StatuteX"}) {
        SCOPED_TRACE(name);
        CloseMessage(*location);
        const std::shared_ptr<ActiveObject> stray = Object(*location, "J1Statute1");
        // The handlers read the number from the object's name, so renaming a live statue is a way
        // to hand them a bad one. The name must be put back at the end of the pass, or the next
        // lookup of "J1Statute1" finds nothing.
        const std::string realName = stray->GetName();
        stray->SetName(name);
        CapturedLog log;
        // Piece 1 does fit the statue behind the changed name, so the refusal can come only from
        // the name.
        std::shared_ptr<Item> piece = Lying(*location, "Piece1");
        EXPECT_EQ(stray->mOnUse(*stray, piece), eUseNotTaken);
        stray->mOnClick(*stray);
        EXPECT_FALSE(location->IsMessageBoxVisible());
        EXPECT_TRUE(LocationLogHas(log, std::string("TLocationJ: '") + name + "' is no statue 1..12\n"));
        stray->SetName(realName);
    }
    EXPECT_TRUE(Notes().empty());
    std::shared_ptr<Item> piece = Lying(*location, "Piece1");
    // The last argument is an index from 0 and the twelve counters end at 11, so 12 is the first
    // value beyond them. It must be refused before a counter is touched, and the piece stays with
    // the caller.
    EXPECT_FALSE(location->mJ1PieceFun(piece, 1, 12)) << "statue index out of range";
    EXPECT_TRUE(piece);
}

// --- Observations ------------------------------------------------------------------------------

TEST_F(LocationJTest, AStatuePairRevealsItsNoteOnceAndLaterClicksRepeatTheStatuesOwnText)
{
    const std::shared_ptr<TLocationJ> location = ArriveJ();
    struct Step {
        const char* object;
        const wchar_t* message;
        const char* newNote; // nullptr: no note added
    };
    // Statues go in pairs, (number - 1) / 2 giving the flag and one more the note. Statue 8 gives
    // 7 / 2 = 3 and note 4; statue 12 gives 5 and note 6. Statue 2 shares flag 0 with statue 1, so
    // after that it shows its own text and adds no note. The two reliefs share one flag, and a
    // click after the first shows nothing.
    const Step steps[] = {
        {"J1Statute1", L"Strange carvings cover the stones.", "J1_OBS_NOTE_1"},
        {"J1Statute2", L"The air is damp and still.", nullptr},
        {"J1Statute1", L"Strange carvings cover the stones.", nullptr},
        {"J1Statute12", L"The silence is uneasy.", "J1_OBS_NOTE_6"},
        {"J1Statute11", L"There are scratches on the floor.", nullptr},
        {"J1Statute8", L"A cold draught comes from below.", "J1_OBS_NOTE_4"},
        {"J1Relief2", L"The reliefs are in your notebook now.", "J1_OBS_NOTE_RELIEFS"},
        {"J1Relief1", L"", nullptr},
    };
    std::size_t notes = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.object);
        CloseMessage(*location);
        ASSERT_NO_FATAL_FAILURE(Click(*location, step.object));
        EXPECT_EQ(Message(*location), step.message);
        const std::map<std::string, std::wstring> now = Notes();
        if (step.newNote != nullptr) {
            ++notes;
            ASSERT_TRUE(now.count(step.newNote));
            EXPECT_EQ(now.at(step.newNote), mApp.GetString(step.newNote));
        }
        // The count is checked on every step, also where no note is expected, so a note added
        // under another name would be noticed.
        EXPECT_EQ(now.size(), notes);
    }
    // The clicks on statues 1 and 2 set flag 0, 8 sets flag 3, and 11 and 12 set flag 5; the pairs
    // that were not clicked stay false.
    EXPECT_EQ(location->mbObserved, (std::array<bool, 6>{true, false, false, true, false, true}));
    EXPECT_TRUE(location->mbReliefsObserved);
}

// --- The gate, its search, the trace and the departure ----------------------------------------------

TEST_F(LocationJTest, TheGateOpensTheSearchOnlyWithTenPiecesAndTheSearchsEndRaisesTheGate)
{
    UseCampBar();
    // No piece at all and one short of ten: the second value catches a gate that opens too early
    // by one.
    for (const int placed : {0, 9}) {
        SCOPED_TRACE(placed);
        const std::shared_ptr<TLocationJ> location = ArriveJ();
        location->miPiecesPlaced = placed;
        ASSERT_NO_FATAL_FAILURE(Click(*location, "J1Gate"));
        Run(150);
        EXPECT_EQ(location->GetCurrentSubGame(), &location->MainScene());
        DropLocation();
    }
    const std::shared_ptr<RecordingLocationJ> location = ArriveRecording();
    // Taken before the search, since the gate starts to rise when the search ends and the way it
    // has moved is measured from here.
    const float gateY = location->MainScene().mScene->FindTransform("_root.Gate1")->GetPosition().y;
    ASSERT_NO_FATAL_FAILURE(EnterSearch(*location));
    EXPECT_FALSE(HintWithId(*location, 310)->GetCondition()->Evaluate(location->GetHintDone().data()));
    // The bar's mode calls up to now, including those made on entering the search, are dropped so
    // that the look-up below sees only what the end brings.
    Bar()->mModeCalls.clear();

    ASSERT_NO_FATAL_FAILURE(FindEverything(*location));
    // Steps one at a time and stops as soon as the search is completed, so the checks that follow
    // see the gate's sound still tracked. The limit of 1000 keeps a search that does not end from
    // hanging the test.
    for (int step = 0; step < 1000 && !location->mbHoCompleted; ++step)
        Run(1);
    EXPECT_EQ(location->GetCurrentSubGame(), &location->MainScene());
    EXPECT_TRUE(location->mbHoCompleted);
    EXPECT_TRUE(location->GetHoSubgame().IsFinished());
    ASSERT_TRUE(location->mJ1MinigamePointer);
    EXPECT_TRUE(location->mJ1GateHint->IsDone());
    EXPECT_TRUE(HintWithId(*location, 310)->GetCondition()->Evaluate(location->GetHintDone().data()))
        << "310 is offered only now";
    const auto gate2 =
        std::dynamic_pointer_cast<Clip>(location->MainScene().mScene->FindObject("_root.Gate2"));
    ASSERT_TRUE(gate2);
    EXPECT_FALSE(gate2->IsVisible());
    EXPECT_EQ(location->Played(TLocationJ::kGateSound), 1);
    const auto tracked = location->GetTrackedSounds();
    EXPECT_EQ(tracked.size(), 1u) << "the gate's sound is tracked";
    // The bar: mode 1 at once, then the change to 0 that gives the inventory back.
    const std::vector<std::string> modes = {"SetMode 1", "ChangeMode 0"};
    // Looks for the two calls next to each other and in this order; other mode calls before or
    // after them are allowed.
    EXPECT_TRUE(std::search(Bar()->mModeCalls.begin(), Bar()->mModeCalls.end(), modes.begin(), modes.end()) !=
                Bar()->mModeCalls.end());
    // The inventory comes back only when the bar reports its change as ended. The test bar does
    // this when told to, which lets both sides of that moment be checked.
    EXPECT_FALSE(location->GetInventory()->IsActive());
    Bar()->EndModeChange();
    EXPECT_TRUE(location->GetInventory()->IsActive());
    // Ten steps more than the second the rise takes. A gate that kept its speed would by then be
    // about 110 px up, outside the tolerance of 1 px, so this also shows that it has stopped.
    Run(110);
    const float risen = location->MainScene().mScene->FindTransform("_root.Gate1")->GetPosition().y;
    EXPECT_NEAR(risen, gateY - 100.0f, 1.0f) << "100 px up in 1 s, then still";
    EXPECT_TRUE(location->GetTrackedSounds().empty()) << "the gate's sound stops after 1 s";
}

TEST_F(LocationJTest, ATraceClickRevealsItOnceHidesItAndFadesItsPictureTwoSecondsLater)
{
    UseCampBar();
    const std::shared_ptr<TLocationJ> location = ArriveJ();
    // Keeps the object itself, so its handler and visibility can still be checked after the click
    // has hidden it.
    const std::shared_ptr<ActiveObject> trace = location->mJ1Trace;
    ASSERT_NO_FATAL_FAILURE(Click(*location, "J1Trace"));
    EXPECT_TRUE(location->mbTraceFound);
    EXPECT_EQ(Message(*location), L"Fresh traces lead on.");
    EXPECT_EQ(Notes()["J_SignHint0"], L"A child's toy lies among the statues.");
    // The handler is removed and not merely blocked by a flag, so a second click has nothing to
    // call and cannot add points again.
    EXPECT_FALSE(trace->mOnClick);
    EXPECT_FALSE(trace->IsActive());
    EXPECT_FALSE(trace->IsVisible());
    EXPECT_EQ(BarCalls("AddPoints " + std::to_string(location->GetTracePoints())), 1u);
    // The fade is due 200 steps after the click. The check after 190 shows that it has not begun
    // early, and the one after 210 that it has begun.
    Run(190);
    EXPECT_FALSE(FaderRunning(*location, "_root.ChildrenTraceImg"));
    Run(20);
    EXPECT_TRUE(FaderRunning(*location, "_root.ChildrenTraceImg"));
}

TEST_F(LocationJTest, TheDepartureSavesFadesAndHandsOverToTheLabyrinthLeadingToK)
{
    UseCampBar();
    struct Case {
        const char* name;
        bool traceFound;
    };
    // With the trace already found, the click departs at once. With the trace missed, the click
    // reveals it first and the departure waits until its message is closed; from there both cases
    // take the same path.
    for (const Case c : {Case{"trace found", true}, Case{"trace missed", false}}) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<RecordingLocationJ> location = ArriveRecording();
        location->miPiecesPlaced = TLocationJ::kPieceCount;
        location->mbHoCompleted = true;
        location->mbTraceFound = c.traceFound;
        // The log and the bar's calls already hold entries from the arrival or the earlier case,
        // so their sizes are noted and only later entries are counted.
        const std::size_t from = mApp.mScreenLog.size();
        const std::size_t points = Bar()->mCalls.size();
        CapturedLog log;
        ASSERT_NO_FATAL_FAILURE(Click(*location, "J1Gate"));
        if (!c.traceFound) {
            // Revealed without points; the departure waits for the message.
            EXPECT_TRUE(location->mbTraceFound);
            EXPECT_EQ(Message(*location), L"Fresh traces lead on.");
            EXPECT_EQ(std::count_if(Bar()->mCalls.begin() + std::ptrdiff_t(points), Bar()->mCalls.end(),
                                    [](const std::string& call) { return call.rfind("AddPoints", 0) == 0; }),
                      0);
            // Far longer than a fade would take, so an empty list of steps shows that the
            // departure waits for the message and not for time.
            Run(200);
            EXPECT_TRUE(location->mSteps.empty());
            EXPECT_EQ(Logged("change screen TLabirynth", from), 0u);
            location->CloseMessages();
        }
        // Both steps are taken straight after the click or the closing, before the fade has moved.
        // The order matters: the gate's sound is stopped first and the state saved after it.
        EXPECT_EQ(location->mSteps, (std::vector<std::string>{"stop SOUND_GATE_MOVE", "save"}));
        // A second click during the fade starts nothing more.
        ASSERT_NO_FATAL_FAILURE(Click(*location, "J1Gate"));
        Run(1);
        EXPECT_EQ(Logged("change screen TLabirynth", from), 0u) << "nothing before the fade";
        for (int step = 0; step < 300 && Logged("change screen TLabirynth", from) == 0; ++step)
            Run(1);
        EXPECT_EQ(Logged("change screen TLabirynth", from), 1u);
        EXPECT_TRUE(std::any_of(log.Lines().begin(), log.Lines().end(), [](const std::string& line) {
            return line.rfind("LevelEvent : LevelEnd on 'TLocationJ'", 0) == 0;
        })) << "J's level reported completed";
        // Gives the application a little time to carry out the change of screens before its list
        // is read.
        Run(2);
        EXPECT_EQ(location->mSteps.size(), 2u) << "one departure";
        std::shared_ptr<TLabirynth> labyrinth;
        for (const ScreenRef& screen : mApp.mScreens) {
            EXPECT_NE(screen.get(), location.get()) << "J removed";
            if (auto found = std::dynamic_pointer_cast<TLabirynth>(screen))
                labyrinth = found;
        }
        ASSERT_TRUE(labyrinth);
        EXPECT_EQ(labyrinth->GetLevelFile(), TLocationJ::kLabyrinthLevel);
        // An expired entry of mMade locks to null and would equal an empty mNextScreen. The cast
        // below rules that out, so the two checks belong together.
        EXPECT_TRUE(std::any_of(mMade.begin(), mMade.end(), [&](const std::weak_ptr<GamesBase>& made) {
            return made.lock() == labyrinth->mNextScreen;
        })) << "K, made by name, follows the labyrinth";
        EXPECT_TRUE(std::dynamic_pointer_cast<TLocTest2>(labyrinth->mNextScreen));
        // The labyrinth is taken out by hand, since otherwise the next case could find this one in
        // the list and the screens would pile up.
        mApp.RemoveScreen(labyrinth.get());
        DropLocation();
    }
}

TEST_F(LocationJTest, WithoutKInTheFactoryTheGateNeitherSavesNorFadesAndWorksOnceKIsThere)
{
    const std::shared_ptr<RecordingLocationJ> location = ArriveRecording();
    location->miPiecesPlaced = TLocationJ::kPieceCount;
    location->mbHoCompleted = true;
    location->mbTraceFound = true;
    // An empty maker takes the place of the one the fixture registered, so the factory can no
    // longer make a K. This has to come after the arrival and before the click.
    RegisterLocationClass("TLocationK", {});
    CapturedLog log;
    ASSERT_NO_FATAL_FAILURE(Click(*location, "J1Gate"));
    EXPECT_TRUE(location->mSteps.empty()) << "nothing stopped or saved";
    // The location must not count as departing after the failure, because clicks during a
    // departure are ignored and the second click below would then do nothing.
    EXPECT_FALSE(location->IsDeparting()) << "the way stays open";
    EXPECT_TRUE(LocationLogHas(log, "TLocationJ: the location factory has no 'TLocationK'\n"));
    const std::size_t from = mApp.mScreenLog.size();
    // A departure that was only delayed would show up within these steps, as the hand-over needs
    // fewer than that after the click.
    Run(200);
    EXPECT_EQ(Logged("change screen TLabirynth", from), 0u);

    // The same maker as in the constructor, put back while the location stays alive, so the second
    // click proves that nothing in it was used up by the first.
    RegisterLocationClass(
        "TLocationK", [this](LumeAppBase* app) { return Made(LocationBase::MakeArrival<TLocTest2>(app)); });
    ASSERT_NO_FATAL_FAILURE(Click(*location, "J1Gate"));
    for (int step = 0; step < 300 && Logged("change screen TLabirynth", from) == 0; ++step)
        Run(1);
    EXPECT_EQ(Logged("change screen TLabirynth", from), 1u);
    std::shared_ptr<TLabirynth> labyrinth;
    for (const ScreenRef& screen : mApp.mScreens)
        if (auto found = std::dynamic_pointer_cast<TLabirynth>(screen))
            labyrinth = found;
    ASSERT_TRUE(labyrinth);
    mApp.RemoveScreen(labyrinth.get());
    DropLocation();
}

// --- Saved state --------------------------------------------------------------------------------

TEST_F(LocationJTest, TheRecorderListsTheNineGroups)
{
    TLocationJ location;
    // In all 4 pointers, 12 counters, 6 flags, 3 flags, 1 counter and the subgame, 27 records. The
    // order is compared as well, so a new saved field must be entered here at the place where the
    // location records it.
    std::vector<LocationFieldRecord> expected = {
        {"mJ1Gate", "pointer"},
        {"mJ1Trace", "pointer"},
        {"mJ1MinigamePointer", "pointer"},
        {"mJ1GateHint", "pointer"},
    };
    for (int index = 0; index < 12; ++index)
        expected.push_back({"miPiecesMissing", "counter"});
    for (int index = 0; index < 6; ++index)
        expected.push_back({"mbObserved", "flag"});
    for (const char* flag : {"mbHoCompleted", "mbTraceFound", "mbReliefsObserved"})
        expected.push_back({flag, "flag"});
    expected.push_back({"miPiecesPlaced", "counter"});
    expected.push_back({"mHOSubgame", "subgame"});
    EXPECT_EQ(location.RecordFields(), expected);
}

TEST_F(LocationJTest, AStateMidSearchReloadsEqualTheSearchResumesAndASaveGivesTheSameBytes)
{
    std::shared_ptr<TLocationJ> first = ArriveJ();
    // These pieces finish statues 4, 5 and 6 and leave one piece missing on each of 1, 2, 3 and 7,
    // so the saved counters are a mix of 0 and 1.
    for (const int piece : {1, 2, 3, 5, 6, 7})
        ASSERT_NO_FATAL_FAILURE(PlacePiece(*first, piece));
    for (const char* statue : {"J1Statute1", "J1Statute4"})
        ASSERT_NO_FATAL_FAILURE(Click(*first, statue));
    first->CloseMessages();
    // The last four pieces by the counters alone, so the gate opens.
    first->miPiecesPlaced = TLocationJ::kPieceCount;
    ASSERT_NO_FATAL_FAILURE(Click(*first, "J1Gate"));
    Run(150);
    ASSERT_EQ(first->GetCurrentSubGame(), &first->GetHoSubgame().GetSubGame());
    // A copy and not a reference, because the location it comes from is released before the
    // reload, and the name is needed afterwards to pass over the element already taken.
    const HOSubgame::sItemDesc element = first->GetHoSubgame().GetItems().front();
    {
        BaseObjectRef ref;
        ref.FindByName(element.msObjectName.c_str());
        ASSERT_TRUE(first->TakeItem(dynamic_cast<Item*>(ref.Get())));
    }
    // Saved once the found item has landed in the list, so nothing is in flight.
    const std::shared_ptr<HiddenObjectsList> list = first->GetHoSubgame().GetList();
    ASSERT_TRUE(list);
    // The list still counts 3 while the found item is on its way, so the loop waits for the count
    // to change; the check after it fails if the item did not land within the limit.
    for (int step = 0; step < 1000 && list->GetRemaining() == 3; ++step)
        Run(1);
    ASSERT_EQ(list->GetRemaining(), 2);
    const auto missing = first->miPiecesMissing;
    first->SaveLocation();
    const StateBytes saved = ReadFileBytes(ProfileStatePath());
    ASSERT_FALSE(saved.empty());
    // The test's own pointer is let go first, so that DropLocation is not left with a location
    // kept alive from here when the next one arrives.
    first.reset();
    DropLocation();

    const std::shared_ptr<TLocationJ> location = ArriveJ();
    EXPECT_EQ(location->miPiecesMissing, missing);
    EXPECT_EQ(location->miPiecesPlaced, TLocationJ::kPieceCount);
    // Statue 1 sets flag 0 and statue 4 sets (4 - 1) / 2 = 1.
    EXPECT_EQ(location->mbObserved, (std::array<bool, 6>{true, true, false, false, false, false}));
    EXPECT_FALSE(location->mbHoCompleted || location->mbTraceFound || location->mbReliefsObserved);
    // The archive's objects, not the set-up's: they are the ones the scene holds.
    EXPECT_EQ(location->mJ1Gate, Object(*location, "J1Gate"));
    EXPECT_EQ(location->mJ1Trace, Object(*location, "J1Trace"));
    EXPECT_EQ(location->mJ1GateHint, HintWithId(*location, TLocationJ::kGateHintId));
    EXPECT_EQ(BoundHandlerName(location->mJ1Gate->mOnClick), "TLocationJ::mJ1GateClick");
    // Read again with no time passing (nothing of the arrival still pending), the state saves the same bytes.
    ASSERT_TRUE(location->LoadLocationState());
    const StateBytes again = StateOf(*location);
    EXPECT_EQ(again.size(), saved.size());
    // The four-iterator form stops at the shorter range, so states of different length do not read
    // out of bounds; the sizes are compared separately above.
    const auto differ = std::mismatch(again.begin(), again.end(), saved.begin(), saved.end());
    EXPECT_TRUE(differ.first == again.end())
        << "a save right after the load gives the same bytes; first difference at "
        << (differ.first - again.begin());

    // The search resumes and its end reaches the live location.
    if (location->GetCurrentSubGame() != &location->GetHoSubgame().GetSubGame()) {
        ASSERT_NO_FATAL_FAILURE(Click(*location, "J1Gate"));
        Run(150);
    }
    ASSERT_EQ(location->GetCurrentSubGame(), &location->GetHoSubgame().GetSubGame());
    for (const HOSubgame::sItemDesc& rest : location->GetHoSubgame().GetItems()) {
        BaseObjectRef ref;
        ref.FindByName(rest.msObjectName.c_str());
        // The element found before the save is passed over, since taking it again is not part of
        // resuming. The other two are enough to finish, which shows that the saved find was kept.
        if (auto* item = dynamic_cast<Item*>(ref.Get());
            item != nullptr && rest.msObjectName != element.msObjectName)
            ASSERT_TRUE(location->TakeItem(item)) << rest.msObjectName;
    }
    for (int step = 0; step < 1000 && !location->mbHoCompleted; ++step)
        Run(1);
    EXPECT_TRUE(location->mbHoCompleted);
    EXPECT_EQ(location->GetCurrentSubGame(), &location->MainScene());
    EXPECT_TRUE(location->mJ1MinigamePointer);
    DropLocation();
}

TEST_F(LocationJTest, SixPiecesAndTwoObservedPairsReloadEqualAndSaveTheSameBytes)
{
    StateBytes saved;
    {
        const std::shared_ptr<TLocationJ> first = ArriveJ();
        // Pieces 1 and 10 make statue 1 whole, 5, 6 and 9 finish statues 4, 5 and 7, and 3 leaves
        // statue 2 with one missing. Statue 3 keeps its 2 and statue 6 its 1, which gives the
        // array expected after the reload.
        for (const int piece : {1, 10, 3, 5, 6, 9})
            ASSERT_NO_FATAL_FAILURE(PlacePiece(*first, piece));
        for (const char* statue : {"J1Statute2", "J1Statute9"})
            ASSERT_NO_FATAL_FAILURE(Click(*first, statue));
        CloseMessage(*first);
        // Lets the fades and effects of the placed pieces run out, so that the save is taken from
        // a location at rest.
        Run(300);
        first->SaveLocation();
        saved = ReadFileBytes(ProfileStatePath());
        DropLocation();
    }
    ASSERT_FALSE(saved.empty());
    const std::shared_ptr<TLocationJ> location = ArriveJ();
    EXPECT_EQ(location->miPiecesMissing, (std::array<std::int32_t, 12>{0, 1, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(location->miPiecesPlaced, 6);
    EXPECT_EQ(location->mbObserved, (std::array<bool, 6>{true, false, false, false, true, false}));
    EXPECT_TRUE(location->mJ1Gate->GetMessageText().empty()) << "statue 1 is whole";
    // Read again with no time passing (nothing of the arrival still pending), the state saves the same bytes.
    ASSERT_TRUE(location->LoadLocationState());
    const StateBytes again = StateOf(*location);
    const auto differ = std::mismatch(again.begin(), again.end(), saved.begin(), saved.end());
    EXPECT_TRUE(again.size() == saved.size() && differ.first == again.end())
        << "a save right after the load gives the same bytes; first difference at "
        << (differ.first - again.begin());
    // The reloaded statues take the rest on the live location.
    for (const int piece : {2, 4, 8, 7})
        ASSERT_NO_FATAL_FAILURE(PlacePiece(*location, piece));
    EXPECT_EQ(location->miPiecesPlaced, TLocationJ::kPieceCount);
    EXPECT_EQ(location->mJ1Gate->GetButton()->mOverCursor, TLocationJ::kGateCursor);
    DropLocation();
}

TEST_F(LocationJTest, ATruncatedOrMutatedStateIsRefusedAndJStartsFresh)
{
    std::shared_ptr<TLocationJ> first = ArriveJ();
    // Three states that differ in one flag each: nothing set, only the reliefs, only the trace.
    // The first two serve to find a byte, the third is the one that gets damaged.
    const StateBytes plain = StateOf(*first);
    first->mbReliefsObserved = true;
    const StateBytes observed = StateOf(*first);
    first->mbReliefsObserved = false;
    first->mbTraceFound = true;
    const StateBytes traced = StateOf(*first);
    first.reset();
    DropLocation();
    ASSERT_EQ(plain.size(), observed.size());
    // Only mbReliefsObserved differs between the two states, so the first differing byte is where
    // that flag is stored. The position is found this way and not written down, so it follows a
    // change of the layout.
    const std::size_t flag = FirstDifference(plain, observed);
    ASSERT_LT(flag, plain.size());
    StateBytes mutated = traced;
    // A flag is stored as 0 or 1, so 2 cannot come from a save. The length stays right, which
    // means the refusal must come from checking the value.
    mutated[flag] = 2;
    const DamagedState cases[] = {
        {"a flag byte of 2", mutated},
        {"cut before the last byte", StateBytes(traced.begin(), traced.end() - 1)},
        {"cut at half", StateBytes(traced.begin(), traced.begin() + std::ptrdiff_t(traced.size() / 2))},
    };
    ForEachDamagedState(cases, [&](const StateBytes& bytes) {
        {
            const std::shared_ptr<TLocationJ> location = ArriveJ();
            // The damaged states all come from one in which the trace was found. False here shows
            // that the location did not keep values read before the damage was noticed.
            EXPECT_FALSE(location->mbTraceFound);
            EXPECT_EQ(location->miPiecesMissing[0], 2);
            // The refused bytes are expected unchanged under the name with ".bad" added, so the
            // next save does not overwrite them.
            EXPECT_EQ(ReadFileBytes(ProfileStatePath() + ".bad"), bytes);
            // The next save is good: it loads.
            location->mbTraceFound = true;
            location->SaveLocation();
            DropLocation();
        }
        const std::shared_ptr<TLocationJ> again = ArriveJ();
        EXPECT_TRUE(again->mbTraceFound);
        DropLocation();
        // The good save of this case is removed, so that it cannot stand in for the next damaged
        // state.
        fs::remove(ProfileStatePath());
    });
}

// A save taken while one of the court's timed steps waits holds that step: the
// court read from it comes to what the step brings, as the one played on does.
TEST_F(LocationJTest, AStepPendingAtASaveRunsAfterTheLoad)
{
    // Counts over the whole log and asks for exactly one hand-over, so a departure that runs twice
    // fails too. This relies on depart clearing the log first.
    const auto handedOver = [this](TLocationJ&) {
        return std::count(mApp.mScreenLog.begin(), mApp.mScreenLog.end(), "change screen TLabirynth") == 1;
    };
    // traceFound is captured by value in the inner function, because that one is called after this
    // function has returned.
    const auto depart = [this](bool traceFound) {
        return [this, traceFound](TLocationJ& l) {
            l.miPiecesPlaced = TLocationJ::kPieceCount;
            l.mbHoCompleted = true;
            l.mbTraceFound = traceFound;
            mApp.mScreenLog.clear();
            ASSERT_NO_FATAL_FAILURE(Click(l, "J1Gate"));
        };
    };
    // Each case has a name, the action that leaves a step pending, the test for its outcome and,
    // where needed, an action that moves things on. Only the last case needs that fourth part, as
    // its step waits for a message and not for time.
    const PendingStep<TLocationJ> cases[] = {
        {"the search entered after the fade",
         [](TLocationJ& l) {
             l.miPiecesPlaced = TLocationJ::kPieceCount;
             ASSERT_NO_FATAL_FAILURE(Click(l, "J1Gate"));
         },
         [](TLocationJ& l) { return l.GetCurrentSubGame() == &l.GetHoSubgame().GetSubGame(); }},
        {"the trace's picture fading after the reveal",
         [](TLocationJ& l) { ASSERT_NO_FATAL_FAILURE(Click(l, "J1Trace")); },
         [](TLocationJ& l) { return FaderRunning(l, "_root.ChildrenTraceImg"); }},
        {"the hand-over to the labyrinth after the fade", depart(true), handedOver},
        // A message box is no part of a saved state, nor what its closing
        // would start: the loaded court shows the trace found, and the next
        // click on the gate leaves (a click during the departure adds nothing).
        {"the departure once the trace's message is closed", depart(false), handedOver,
         [](TLocationJ& l) {
             l.CloseMessages();
             ASSERT_NO_FATAL_FAILURE(Click(l, "J1Gate"));
         }},
    };
    // The maker is passed as a function because more than one location is needed for a case: the
    // one that is saved and the one that loads it.
    ExpectStepsPendingAtASaveRunAfterTheLoad<TLocationJ>(cases, [this] { return ArriveJ(); });
}

} // namespace
} // namespace Lume::Testing
