// The pair-matching model: level sets read from scene files, the click rule,
// the way from level to level with its reports gated by the tutorial, the
// stage-slot tokens, the pair search and the board's clips and click areas.
#include "minigames/TwoMatchingModel.h"

#include "app/NamedVariables.h"
#include "common/Format.h"
#include "common/Log.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "game/GameTestSupport.h"
#include "game/TestScreen.h"
#include "graphics/Image.h"
#include "profiles/PlayerProfile.h"
#include "resources/ResourceManager.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/ParticleSystem.h"
#include "scene/Transform.h"
#include "scene/Updatables.h"
#include "widgets/ButtonWidget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

using Game = TwoMatchingMinigame::TwoMatchingGame;
using Strings = std::vector<std::string>;

// The default set for Load(), with levels of 5, 4 and 3 elements. Level 0 holds BLUE, RED,
// BLUE_COPY, RED, GREEN in that order, and the tests address these by index: clicks on 1 and 3
// make its pair, 0 and 2 look alike but are two ids. Reordering the fixture's elements breaks the
// click tables, the token names and the board sizes below.
const std::string kPairSet = std::string(LUME_MINIGAME_FIXTURES_DIR) + "/TwoMatchingTestSet.xml";

// The screen around the model, logging the sounds it is asked for and what
// the model reports, before the screen's own handling of the reports.
class PairsTestScreen : public TwoMatchingMinigame {
public:
    using TwoMatchingMinigame::TwoMatchingMinigame;
    // Start and Leave do nothing, so pushing the screen neither loads nor starts a level by
    // itself. A test calls LoadLevels and StartAtLevel at the moment it chooses.
    void Start() override {}
    void Leave() override {}
    // Records the name and claims success without handing the call on; pan, volume and looping are
    // not recorded, so no test here can check them.
    bool PlaySound(const std::string& name, int pan, double volume, bool loop, float stopAfter,
                   bool fadeOnStop) override
    {
        mEvents.push_back("sound " + name);
        return true;
    }
    // The event is pushed before the base class handles it, so whatever that handling reports in
    // turn lands behind it in mEvents. The expected lists in the tests depend on this order.
    void ReportMatch(bool correct) override
    {
        mEvents.push_back(correct ? "match correct" : "match wrong");
        TwoMatchingMinigame::ReportMatch(correct);
    }
    void ReportLevelStart(int level) override
    {
        mEvents.push_back("level start " + std::to_string(level));
        TwoMatchingMinigame::ReportLevelStart(level);
    }
    void ReportLevelDone() override
    {
        mEvents.push_back("level done");
        TwoMatchingMinigame::ReportLevelDone();
    }
    // The base class's clouds and sound run only with mRealDust set. Otherwise a level change
    // leaves just "dust" in the events, and the lists of the level tests stay free of the dust's
    // own sound.
    void SpawnDust() override
    {
        mEvents.push_back("dust");
        if (mRealDust)
            TwoMatchingMinigame::SpawnDust();
    }

    // Hands the list out and empties it in one go, so a check sees only what was reported since
    // the last take. Tests also call it for that effect alone, to drop the events of a step they
    // do not examine.
    Strings TakeEvents() { return std::exchange(mEvents, {}); }
    Strings mEvents;
    bool mRealDust = false;
};

// Knows a single variable and gives it the value 100; another name gets the caller's default and
// false. This 100 is what the tutorial test finds again as "AddPoints 100" and as the profile's
// 100 points.
class PairsVariables : public NamedVariables {
public:
    bool GetVarInt(const char* name, int& out, int defaultValue) const override
    {
        const bool known = std::string(name) == "TWO_MATCHING_ELEMENTS";
        out = known ? 100 : defaultValue;
        return known;
    }
};

// Owns one screen and one scene at a time. The usual order is Open(), which makes both, then
// Load(), which reads a set into a model, then StartAtLevel(); Click() and Run() drive the model
// from there. Particle effects need LoadPairParticles() before the first click that should show
// them.
class TwoMatchingTest : public GameScreenTest {
protected:
    TwoMatchingTest()
    {
        // BLUE and BLUE_COPY have the same size and colour under two ids, so a test can tell
        // matching by id from matching by pixels. GREEN has its own size, 50 x 30, which the
        // button sizes in the board test are worked out from.
        LoadSolidImages("TwoMatchingTest",
                        {{"IMAGE_PAIR_BLUE", 40, 20, 0xFF2040C0u},
                         {"IMAGE_PAIR_BLUE_COPY", 40, 20, 0xFF2040C0u},
                         {"IMAGE_PAIR_RED", 40, 20, 0xFFC02020u},
                         {"IMAGE_PAIR_GREEN", 50, 30, 0xFF20C040u},
                         {"IMAGE_MINIGAME_TWOMATCHING_SUPPORT", 48, 16, 0xFF808080u},
                         {"IMAGE_MINIGAME_TWOMATCHING_STAGE_COUNTER_SUPPORT", 30, 30, 0xFF606060u},
                         {"IMAGE_MINIGAME_TWOMATCHING_GLOW1", 60, 40, 0xFFF0E070u},
                         {"IMAGE_MINIGAME_TWOMATCHING_GLOW2", 60, 40, 0xFF70D0F0u}});
        mApp.mpVariables = std::make_shared<PairsVariables>();
        // The handler writes to this fixture's mLog, so it must not stay installed longer than the
        // fixture lives.
        SetLogHandler(
            [this](const char* format, va_list args) { mLog.push_back(VFormatString(format, args)); });
    }
    ~TwoMatchingTest() override
    {
        // Taken off first, since the handler holds this fixture's pointer and a line logged during
        // the teardown would otherwise be written to a list that is going away.
        SetLogHandler(nullptr);
        // The screen was given a raw pointer to mScene, and mScene, declared after mScreen, is
        // destroyed before it. Detaching here keeps the screen from holding a pointer to a scene
        // that no longer exists.
        if (mScreen)
            mScreen->SetCurrentScene(nullptr);
    }

    // A screen of the set on the stack, its scene holding "_root.Board" and
    // the stage slots named.
    PairsTestScreen& Open(const std::string& set = "First",
                          const Strings& slots = {"Slot1", "Slot2", "Slot3"}, bool withBoard = true)
    {
        // A test may open several screens in turn. The old one has to let go of its scene before
        // mScene is replaced below, because it knows the scene only by raw pointer.
        if (mScreen)
            mScreen->SetCurrentScene(nullptr);
        // Cleared before the screen is built, so lines from its constructor are kept for the test
        // while those of an earlier case are gone.
        mLog.clear();
        mScreen = std::make_shared<PairsTestScreen>(&mApp, set);
        mScreen->mWeakSelf = mScreen;
        // The board is moved to (20, 30) and the slots stand at (900, 100). As the board is off
        // the origin, a picture's local position and its world position differ, which the flight
        // test has to take into account.
        std::string root = withBoard ? "<clip name=\"Board\" transx=\"20\" transy=\"30\"/>" : "";
        for (const std::string& slot : slots)
            root += "<clip name=\"" + slot + "\" transx=\"900\" transy=\"100\"/>";
        mScene = Scene::Create();
        // An EXPECT, not an ASSERT: gtest's ASSERT macros return without a value, which a function
        // returning a reference does not allow.
        EXPECT_TRUE(mScene->LoadText("<scene name=\"Pairs\"><root>" + root + "</root></scene>", "pairs.xml"));
        mScreen->SetCurrentScene(mScene.get());
        mApp.PushScreen(mScreen, false);
        // Whatever opening reported is dropped, so a test's first TakeEvents() begins with its own
        // actions.
        mScreen->TakeEvents();
        // The harness registers no resource group, which the screen's constructor logs.
        std::erase_if(mLog, [](const std::string& line) {
            // With these two known lines removed, tests can demand an empty mLog as the sign that
            // a set was read without complaint.
            return line.starts_with("AddedToManager") || line.starts_with("Minigame: the resource group");
        });
        return *mScreen;
    }
    // Needs Open() first. The result of LoadLevels is ignored here, so the test of unreadable sets
    // calls it directly. The returned reference is good only until the next Load(), which puts
    // another model in its place.
    Game& Load(const std::string& path = kPairSet)
    {
        mScreen->LoadLevels(path);
        return *mScreen->GetGame();
    }
    // The screen's commands for that many seconds of game time.
    void Run(float seconds)
    {
        // One step is 0.01 s. Rounding to the nearest count guards against float division ending
        // just under a whole number: 1.65 s must give 165 steps, where truncation might give 164.
        // Run(0) takes no step, which the sample tables use for their first row at 0.0 s.
        const int steps = int(std::lround(seconds / 0.01f));
        for (int i = 0; i < steps; ++i)
            mScreen->UpdateFrames(1.0f);
    }
    // Goes straight to the model's handler and not through the button widget. That way ids without
    // a button, such as -1 or 1000, and clicks after the buttons are gone can be tried too.
    void Click(int index) { mScreen->GetGame()->OnElementClicked(Game::kButtonBase + index); }
    // Turns the selected element's pointer into its index within the current level, or -1 when
    // nothing is picked. The subtraction is valid only because the selection points into that very
    // level's vector.
    static int SelectedIndex(Game& game)
    {
        const Game::Elem* selected = game.GetSelected();
        if (selected == nullptr)
            return -1;
        const std::vector<Game::Elem>& elems = game.GetLevels()[game.GetLevelIndex()].mvElems;
        return int(selected - elems.data());
    }
    // The picture ids of the tokens in a slot, in order.
    Strings TokensIn(const std::string& slot) const
    {
        // A missing slot gives an empty list just like a slot without tokens, so a test that cares
        // about the difference must look at the log as well. A child without a readable picture
        // shows up as "?" instead of being skipped, which keeps the count right.
        Strings ids;
        const std::shared_ptr<ClipBase> clip = mScene->FindObject("_root." + slot);
        for (int i = 0; clip && i < clip->GetChildCount(); ++i) {
            const std::shared_ptr<ClipBase> picture = clip->GetChild(i)->FindChild("ElemImage");
            const auto image =
                picture ? std::dynamic_pointer_cast<TImageExRenderable>(picture->GetContent()) : nullptr;
            ids.push_back(image && image->GetImage() ? image->GetImage()->mFilePath : "?");
        }
        return ids;
    }
    // The board's effects as the harness's one-second effect.
    void LoadPairParticles()
    {
        // Seven effect ids are mapped to one and the same effect file, so their lifetimes are
        // equal and known: 1.0 s, with particles lasting 0.5 s more. The ids differ only in name,
        // hence the tests tell effects apart by place and parent, not by look.
        const std::string effect = (mEnvironment.Path() / "test.ppf").string();
        std::string manifest =
            "<ResourceManifest>\n<Resources id=\"PairEffects\">\n<SetDefaults path=\"/\" idprefix=\"\"/>\n";
        for (const char* id : {"PARTICLE_FIND_TWO_MATCH_ONE_TYPED", "PARTICLE_FIND_TWO_MATCH_TWO_MATCHED",
                               "PARTICLE_FIND_TWO_MATCH_DUST_ENTER_R", "PARTICLE_FIND_TWO_MATCH_DUST_ENTER_L",
                               "PARTICLE_FIND_TWO_MATCH_DUST_COAT", "PARTICLE_FIND_TWO_MATCH_DUST_COAT_SMALL",
                               "PARTICLE_FIND_TWO_MATCH_SHINY_STAR"})
            manifest += std::string("<Particle id=\"") + id + "\" path=\"" + effect + "\"/>\n";
        manifest += "</Resources>\n</ResourceManifest>\n";
        // A failing ASSERT leaves only this helper; the calling test goes on and then fails at its
        // own particle checks.
        ASSERT_TRUE(mApp.mpResourceManager->ParseResourcesText(manifest, "PairEffects_res.xml"));
        ASSERT_TRUE(mApp.mpResourceManager->LoadResources("PairEffects"))
            << mApp.mpResourceManager->GetErrorText();
    }
    // The particle clips directly under the board, in order.
    std::vector<std::shared_ptr<ClipBase>> BoardParticles() const
    {
        // Looks at direct children only. The sparkles of a pick are counted here, while a trail
        // that rides on a picture sits one level deeper and is found by CarriedParticles().
        std::vector<std::shared_ptr<ClipBase>> clips;
        const std::shared_ptr<ClipBase> board = mScene->FindObject("_root.Board");
        for (int i = 0; board && i < board->GetChildCount(); ++i)
            if (std::dynamic_pointer_cast<TParticleControler>(board->GetChild(i)->GetContent()))
                clips.push_back(board->GetChild(i));
        return clips;
    }
    // The effect a clip carries among its children; null without one.
    static std::shared_ptr<Pfx::pfxParticleSystem> CarriedParticles(const ClipBase& clip)
    {
        // Returns the first effect found among the direct children, so it is meant for a picture
        // that carries a single trail.
        for (int i = 0; i < clip.GetChildCount(); ++i)
            if (const auto controller =
                    std::dynamic_pointer_cast<TParticleControler>(clip.GetChild(i)->GetContent()))
                return controller->GetParticleSystem();
        return nullptr;
    }
    // The two faders of a picture's glow; empty without a glow.
    static std::vector<std::shared_ptr<TFader>> GlowFaders(const ClipBase& cell)
    {
        // The glow counts only as the very first child, so this also checks that it lies before
        // the stand and the picture. Index 0 is the first glow image and 1 the second. The shared
        // pointers keep the faders readable after the glow clip has been removed, which the
        // cross-fade test relies on.
        std::vector<std::shared_ptr<TFader>> faders;
        if (cell.GetChildCount() == 0 || cell.GetChild(0)->GetName() != "Glow")
            return faders;
        const std::shared_ptr<ClipBase> glow = cell.GetChild(0);
        for (int i = 0; i < glow->GetChildCount(); ++i)
            if (const auto image =
                    std::dynamic_pointer_cast<TImageExRenderable>(glow->GetChild(i)->GetContent()))
                faders.push_back(image->GetFader());
        return faders;
    }
    static float Degrees(const ClipBase& clip)
    {
        // The cast is there to call GetTransform() on a const clip; nothing is written through it.
        // The rotation is kept in radians and converted to degrees here.
        return const_cast<ClipBase&>(clip).GetTransform()->GetLocalTransform().GetRotation() * 180.0f /
               3.1415927f;
    }
    // Searches for a part of a line, so expected texts can leave out paths and prefixes.
    bool Logged(const std::string& part) const
    {
        for (const std::string& line : mLog)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::shared_ptr<PairsTestScreen> mScreen;
    // Declared after mScreen and therefore destroyed before it, which is why the destructor
    // detaches the scene from the screen by hand.
    std::shared_ptr<Scene> mScene;
    Strings mLog;
};

// --- The level set ------------------------------------------------------------------------

TEST_F(TwoMatchingTest, ElementsTakeTheirValuesFromTheImageChildrenOfEachLevel)
{
    Open();
    Game& game = Load();
    ASSERT_EQ(game.GetLevels().size(), 3u);
    EXPECT_EQ(game.GetLevels()[0].mvElems.size(), 5u)
        << "the empty clip, the variable, the fader and the plain image are skipped";
    EXPECT_EQ(game.GetLevels()[1].mvElems.size(), 4u);
    EXPECT_EQ(game.GetLevels()[2].mvElems.size(), 3u);

    // Positions are sums: an element at (10, 20) in a level at (100, 50) is expected at (110, 70).
    // A negative scale means mirrored. The rotation column holds the size of the turn only; its
    // sign is checked separately after the loop.
    const struct {
        float x, y, rotation, scale;
        const char* image;
    } expected[] = {
        // Level position (100, 50) + the element's; the board's (999, 999) is not read.
        {110.0f, 70.0f, 0.0f, 1.0f, "IMAGE_PAIR_BLUE"},
        {130.0f, 90.0f, 0.0f, -0.8f, "IMAGE_PAIR_RED"},
        {150.0f, 110.0f, 30.0f, 1.0f, "IMAGE_PAIR_BLUE_COPY"},
        {170.0f, 130.0f, 20.0f, 1.0f, "IMAGE_PAIR_RED"},
        // Mirrored and turned: the mirror is no turn by 180 degrees.
        {190.0f, 150.0f, 30.0f, -0.5f, "IMAGE_PAIR_GREEN"},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Game::Elem& elem = game.GetLevels()[0].mvElems[i];
        SCOPED_TRACE(FormatString("element %zu", i));
        EXPECT_FLOAT_EQ(elem.mfX, expected[i].x);
        EXPECT_FLOAT_EQ(elem.mfY, expected[i].y);
        EXPECT_NEAR(std::fabs(elem.mfRotation), expected[i].rotation, 1e-3f);
        EXPECT_NEAR(elem.mfScale, expected[i].scale, 1e-6f);
        EXPECT_EQ(elem.msImageName, expected[i].image);
        // Reading a set fills in values only. Buttons and clips do not exist until a level is
        // shown, so code that uses them must not run on a level that was merely loaded.
        EXPECT_EQ(elem.miGroup, 0);
        EXPECT_FALSE(elem.mButton);
        EXPECT_FALSE(elem.mClip);
    }
    // Turned by the same angle as the scene file's own pictures are.
    auto turned = Clip::Create("");
    turned->GetTransform()->Rotate(30.0f);
    // The expected sign is taken from a real clip turned by 30 degrees, not written as a number,
    // so the test follows the transform's own convention for the direction of a turn.
    EXPECT_FLOAT_EQ(game.GetLevels()[0].mvElems[2].mfRotation, turned->GetTransform()->GetRotation());

    EXPECT_EQ(game.GetLevelIndex(), 0u) << "the saved level";
    ASSERT_TRUE(mScene->FindObject("_root.Board.GameClip")) << "the model's clip is on the screen's board";
    // Loading again replaces the model and its clip on the board.
    Load();
    EXPECT_EQ(mScene->FindObject("_root.Board")->GetChildCount(), 1);
    // The model is fetched anew, because the reference taken before the second Load() belongs to
    // the model that was replaced.
    EXPECT_EQ(mScreen->GetGame()->GetLevels().size(), 3u);
    EXPECT_TRUE(mLog.empty()) << (mLog.empty() ? "" : mLog.front());
}

TEST_F(TwoMatchingTest, ThePairSearchNamesTheLowestPairAndNotEqualPicturesOfTwoIds)
{
    Open();
    Game& game = Load();
    // Adds a fourth level, index 3, from level 0's BLUE and RED, to have one without an equal
    // pair. Index 4 in the table is thereby the first one past the end.
    game.GetLevels().push_back({{}, {game.GetLevels()[0].mvElems[0], game.GetLevels()[0].mvElems[1]}});
    const struct {
        unsigned level;
        bool found;
        int first, second;
    } cases[] = {
        {0, true, 1, 3},                        // a and c show equal pixels under two ids: no pair
        {1, true, 0, 2},                        // two pairs: the lowest first index wins
        {2, true, 0, 2},    {3, false, -1, -1}, // no equal pair
        {4, false, -1, -1},                     // past the last level
    };
    for (const auto& c : cases) {
        // Only the index is set and no board is built, so the search is shown to work on the
        // loaded values alone.
        game.SetLevelIndex(c.level);
        Game::Elem* first = nullptr;
        Game::Elem* second = nullptr;
        ASSERT_EQ(game.FindMatchingPair(first, second), c.found) << "level " << c.level;
        if (!c.found)
            continue;
        // The search returns pointers into the level's vector; subtracting its start gives the
        // indices the table lists. For level 0 (BLUE, RED, BLUE_COPY, RED, GREEN) that is 1 and 3.
        const Game::Elem* base = game.GetLevels()[c.level].mvElems.data();
        EXPECT_EQ(first - base, c.first) << "level " << c.level;
        EXPECT_EQ(second - base, c.second) << "level " << c.level;
    }
}

TEST_F(TwoMatchingTest, ALevelSetThatCannotBeReadLeavesAModelWithoutLevels)
{
    const std::filesystem::path noBoard = mEnvironment.Path() / "NoBoard.xml";
    // The stream is a temporary, so the file is closed at the end of this statement and complete
    // before it is read. Its scene has a "Levels" clip with a picture but no board, so the reading
    // gets past the file and stops at the missing clip.
    std::ofstream(noBoard) << "<scene name=\"x\"><root><clip name=\"Levels\"><clip>"
                              "<Image Path=\"IMAGE_PAIR_RED\"/></clip></clip></root></scene>";
    const struct {
        const char* name;
        std::string path;
        bool screenBoard;
        const char* log;
    } cases[] = {
        {"missing file", (mEnvironment.Path() / "Fifth.xml").string(), true, "could not be loaded"},
        {"no _root.Board", noBoard.string(), true, "has no '_root.Board'"},
        {"no board on the screen", kPairSet, false, "could not be placed under the screen's '_root.Board'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mLog.clear();
        Open("First", {"Slot1"}, c.screenBoard);
        // LoadLevels is called directly for its result. A model is expected afterwards even on
        // failure, so callers can use GetGame() without a null check and find a model with no
        // levels.
        const bool read = mScreen->LoadLevels(c.path);
        ASSERT_TRUE(mScreen->GetGame());
        Game& game = *mScreen->GetGame();
        EXPECT_TRUE(Logged(c.log)) << (mLog.empty() ? "" : mLog.front());
        if (!c.screenBoard) {
            // The levels are read; only the board has nowhere to show.
            EXPECT_TRUE(read);
            EXPECT_EQ(game.GetLevels().size(), 3u);
            // Without a place on the screen the level still gets its buttons, numbered from
            // kButtonBase, so the click rule does not depend on the board being visible.
            game.StartAtLevel(0);
            EXPECT_EQ(game.GetLevels()[0].mvElems[0].mButton->mId, Game::kButtonBase);
            continue;
        }
        EXPECT_FALSE(read);
        EXPECT_TRUE(game.GetLevels().empty());
        // With no levels, the start, the pair search and a click must come back without effect and
        // without touching an element, since there is no level to index.
        game.StartAtLevel(0);
        EXPECT_TRUE(mScreen->TakeEvents().empty()) << "nothing starts";
        EXPECT_TRUE(game.IsOnLastLevel()) << "the leave reports the last level";
        Game::Elem* first = nullptr;
        Game::Elem* second = nullptr;
        EXPECT_FALSE(game.FindMatchingPair(first, second));
        game.OnElementClicked(Game::kButtonBase);
        EXPECT_TRUE(mScreen->TakeEvents().empty());
    }
}

TEST_F(TwoMatchingTest, EachSampleLevelHasOneEqualPairAmongFourToSixFish)
{
    static const char* const kColours[] = {"BLUE",   "BROWN_GREEN", "DARK_BLUE", "DARK_VIOLET",    "GREEN",
                                           "ORANGE", "PINK",        "SEA_GREEN", "VERY_DARK_BLUE", "VIOLET"};
    std::vector<std::string> ids;
    for (const char* colour : kColours)
        for (int n = 1; n <= 4; ++n)
            ids.push_back(FormatString("IMAGE_MINIGAME_TWOMATCHING_%s_FISH_%d", colour, n));
    std::vector<SolidImage> fish;
    // Runs after ids is complete, because growing that vector could invalidate pointers taken from
    // its strings earlier.
    for (const std::string& id : ids)
        fish.push_back({id.c_str(), 60, 40, 0xFF4080C0u});
    LoadSolidImages("TwoMatchingFish", fish);

    // Each set has one level, the first set's the one the tutorial plays.
    const struct {
        const char* name;
        std::size_t levels;
    } sets[] = {{"First", 1}, {"Second", 1}, {"Third", 1}, {"Fourth", 1}};
    for (const auto& [set, levels] : sets) {
        SCOPED_TRACE(set);
        Open(set);
        Game& game = Load(std::string(LUME_SAMPLE_PROPERTIES_DIR) + "/MinigameInstances/TwoMatchingLevels/" +
                          set + ".xml");
        EXPECT_TRUE(mLog.empty()) << (mLog.empty() ? "" : mLog.front());
        ASSERT_EQ(game.GetLevels().size(), levels);
        bool mirrored = false;
        bool turned = false;
        for (const Game::Level& level : game.GetLevels()) {
            EXPECT_GE(level.mvElems.size(), 4u);
            EXPECT_LE(level.mvElems.size(), 6u);
            // Every two pictures with the same name add one. A sum of 1 thus rules out a third
            // copy as well: three equal pictures would give 3, and two separate pairs would give
            // 2.
            int pairs = 0;
            for (std::size_t i = 0; i < level.mvElems.size(); ++i) {
                EXPECT_NE(level.mvElems[i].msImageName, "") << "a picture of the manifest";
                for (std::size_t j = i + 1; j < level.mvElems.size(); ++j)
                    pairs += level.mvElems[i].msImageName == level.mvElems[j].msImageName ? 1 : 0;
                // Mirrored and turned pictures are looked for across the whole set, not per
                // picture. Adding 0.8 gives zero for a scale of -0.8, and a turn of 30 degrees
                // counts in either direction.
                mirrored = mirrored || std::fabs(level.mvElems[i].mfScale + 0.8f) < 1e-5f;
                turned = turned || std::fabs(std::fabs(level.mvElems[i].mfRotation) - 30.0f) < 1e-3f;
            }
            EXPECT_EQ(pairs, 1);
        }
        EXPECT_TRUE(mirrored) << "a picture mirrored at -0.8";
        EXPECT_TRUE(turned) << "a picture turned by 30 degrees";
    }
}

// --- The saved level ----------------------------------------------------------------------

TEST_F(TwoMatchingTest, TheSavedLevelIsReadFromTheSetsKey)
{
    // The key is the set's name followed by "TwoMatchingMinigame". A negative value is logged and
    // read as 0, while one past the end is passed on as it is, so code that uses the saved level
    // must cope with an index that has no level.
    const struct {
        const char* key;
        int stored;
        int saved;
        bool logged;
    } cases[] = {
        {"SecondTwoMatchingMinigame", 2, 2, false},
        {"FirstTwoMatchingMinigame", 2, 0, false}, // another set's key
        {"SecondTwoMatchingMinigame", -1, 0, true},
        {"SecondTwoMatchingMinigame", 7, 7, false}, // past the levels: kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(FormatString("%s = %d", c.key, c.stored));
        mLog.clear();
        // Set up anew for each row. The second row expects 0 although the first one stored a 2
        // under the Second set's key, so nothing may carry over.
        const std::shared_ptr<PlayerProfile> profile = ActivateTestProfile();
        profile->SetInt(c.key, c.stored);
        PairsTestScreen& screen = Open("Second");
        EXPECT_EQ(screen.ProgressKey(), "SecondTwoMatchingMinigame");
        EXPECT_EQ(screen.GetSavedLevel(), c.saved);
        // Compares both ways: the line must appear for -1 and must be absent in the other rows.
        EXPECT_EQ(Logged("stored level -1 below 0"), c.logged);
        Game& game = Load();
        EXPECT_EQ(game.GetLevelIndex(), unsigned(c.saved));
    }
    // No profile: level 0.
    SetActiveProfile(nullptr);
    EXPECT_EQ(Open("Second").GetSavedLevel(), 0);
}

TEST_F(TwoMatchingTest, ASavedLevelPastTheSetStartsNothingAndCountsAsTheLast)
{
    ActivateTestProfile()->SetInt("FirstTwoMatchingMinigame", 7);
    Open();
    Game& game = Load();
    // Seven against three levels: the start reports nothing and builds nothing, yet the index
    // stays 7 and is not pulled back to the last level. Comparisons with the number of levels must
    // therefore allow for values above it.
    game.StartAtLevel(mScreen->GetSavedLevel());
    EXPECT_TRUE(mScreen->TakeEvents().empty());
    EXPECT_EQ(game.GetLevelIndex(), 7u);
    EXPECT_TRUE(game.IsOnLastLevel());
    EXPECT_FALSE(game.GetLevelsClip()) << "no board";
    EXPECT_TRUE(TokensIn("Slot1").empty());
    game.BuildLevelBoard();
    EXPECT_FALSE(game.GetLevelsClip()) << "shown again after all levels: still no board";
}

// --- Clicks -------------------------------------------------------------------------------

TEST_F(TwoMatchingTest, ClicksPickUnpickMatchAndMismatch)
{
    // Level 0: a BLUE, b RED, c BLUE under another id, d RED.
    const struct {
        const char* name;
        std::vector<int> clicks;
        // A correct pair reports in a fixed order inside the second click: level done, then the
        // sound, then the match. A wrong one gives its sound first and its report after it.
        // Neither needs game time to pass, as no Run() comes between the clicks and the check.
        Strings events;
        int selected;
        // Only a correct pair locks the level. A wrong pair clears the selection and leaves the
        // level open, so with clicks 0, 1, 1 the last click is a fresh first pick and index 1 ends
        // up selected.
        bool locked;
    } cases[] = {
        {"first pick", {0}, {"sound SND_COMMON_ROCK_OK"}, 0, false},
        {"the same again unpicks, silently", {0, 0}, {"sound SND_COMMON_ROCK_OK"}, -1, false},
        {"a third click picks again",
         {0, 0, 0},
         {"sound SND_COMMON_ROCK_OK", "sound SND_COMMON_ROCK_OK"},
         0,
         false},
        {"an equal picture completes the pair",
         {1, 3},
         {"sound SND_COMMON_ROCK_OK", "level done", "sound SOUND_MINIGAME_TWOMATCHING_GOOD_MATCH",
          "match correct"},
         -1,
         true},
        {"later clicks on the level do nothing",
         {3, 1, 0, 2, 0},
         {"sound SND_COMMON_ROCK_OK", "level done", "sound SOUND_MINIGAME_TWOMATCHING_GOOD_MATCH",
          "match correct"},
         -1,
         true},
        {"a different picture is a wrong pair",
         {0, 1},
         {"sound SND_COMMON_ROCK_OK", "sound SOUND_MINIGAME_TWOMATCHING_BAD_MATCH", "match wrong"},
         -1,
         false},
        {"equal pixels under another id do not match",
         {0, 2},
         {"sound SND_COMMON_ROCK_OK", "sound SOUND_MINIGAME_TWOMATCHING_BAD_MATCH", "match wrong"},
         -1,
         false},
        {"after a wrong pair its second picture is picked anew",
         {0, 1, 1},
         {"sound SND_COMMON_ROCK_OK", "sound SOUND_MINIGAME_TWOMATCHING_BAD_MATCH", "match wrong",
          "sound SND_COMMON_ROCK_OK"},
         1,
         false},
        {"ids of no element of the level", {-1, 5, 1000}, {}, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new screen and model per row, since the lock and selection of the row before would
        // otherwise decide what the next clicks do.
        Open();
        Game& game = Load();
        game.StartAtLevel(0);
        EXPECT_EQ(mScreen->TakeEvents(), Strings{"level start 0"});
        for (int index : c.clicks)
            Click(index);
        EXPECT_EQ(mScreen->TakeEvents(), c.events);
        EXPECT_EQ(SelectedIndex(game), c.selected);
        EXPECT_EQ(game.IsLocked(), c.locked);
    }
}

TEST_F(TwoMatchingTest, ACorrectPairTakesTheLevelsButtonsAway)
{
    Open();
    Game& game = Load();
    game.StartAtLevel(0);
    const std::vector<Game::Elem>& elems = game.GetLevels()[0].mvElems;
    for (const Game::Elem& elem : elems) {
        ASSERT_TRUE(elem.mButton);
        EXPECT_NE(elem.mButton->mParent, nullptr);
    }
    Click(1);
    Click(3);
    // Covers the three pictures outside the pair as well. The buttons are gone as soon as the
    // second click returns, with no step of game time in between.
    for (const Game::Elem& elem : elems) {
        EXPECT_EQ(elem.mButton->mParent, nullptr) << "out of its container";
        EXPECT_TRUE(elem.mButton->mDisabled);
        EXPECT_FALSE(elem.mButton->mVisible);
    }
}

// --- From level to level ------------------------------------------------------------------

TEST_F(TwoMatchingTest, ACorrectPairFillsTheSlotAndTheTutorialGatesTheRest)
{
    // The token and its sound come in all three rows. Points, statistics, the dust and the move to
    // the next level need the completed tutorial, and having no profile counts the same as not
    // having completed it.
    const struct {
        const char* name;
        bool profile;
        bool completed;
        Strings stats;
        Strings bar;
        bool advances;
    } cases[] = {
        {"tutorial completed",
         true,
         true,
         {"StageSolved", "MoveCorrect", "StageStart"},
         {"AddPoints 100"},
         true},
        {"tutorial not completed", true, false, {}, {}, false},
        {"no profile", false, false, {}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<PlayerProfile> profile;
        if (c.profile) {
            profile = ActivateTestProfile();
            // This entry is what marks the tutorial as done for the model; it must be there before
            // the pair is matched.
            if (c.completed)
                profile->AddCompleted("TwoMatchingMinigame");
        } else {
            SetActiveProfile(nullptr);
        }
        Open();
        Game& game = Load();
        game.StartAtLevel(0);
        mScreen->TakeEvents();
        if (RecordingMenu* bar = BarOf(*mScreen))
            bar->mCalls.clear();
        // The statistics of opening and starting are thrown away here, so c.stats holds only what
        // the pair and the following step cause.
        TakeStatsEvents();
        Click(1);
        Click(3);
        mScreen->TakeEvents();

        // Steps of 10 ms: each check sits 0.05 s off the moment it brackets.
        Run(1.65f);
        EXPECT_TRUE(TokensIn("Slot1").empty());
        Run(0.1f);
        EXPECT_EQ(TokensIn("Slot1"), Strings{"IMAGE_PAIR_RED"}) << "the token at 1.7 s";
        EXPECT_EQ(mScreen->TakeEvents(), Strings{"sound SOUND_MINIGAME_TWOMATCHING_END_LEVEL"});
        Run(0.2f);
        EXPECT_TRUE(mScreen->TakeEvents().empty());
        Run(0.1f);
        EXPECT_EQ(mScreen->TakeEvents(), c.advances ? Strings{"dust"} : Strings{}) << "the step at 2.0 s";
        // The clock stands at 2.05 s before this and at 4.95 s after it, just short of the next
        // board. That board is due at 2.0 + 3.0 = 5.0 s, and the 0.1 s that follows crosses it.
        Run(2.9f);
        EXPECT_EQ(game.GetLevelIndex(), 0u);
        Run(0.1f);
        if (c.advances) {
            EXPECT_EQ(mScreen->TakeEvents(), Strings{"level start 1"}) << "the next board 3.0 s later";
            EXPECT_EQ(game.GetLevelIndex(), 1u);
            EXPECT_FALSE(game.IsLocked());
            EXPECT_EQ(game.GetLevelsClip()->GetChildCount(), 1) << "only the new level's clip";
            // Level 1 has four elements, so four children show that the new level's pictures were
            // built.
            EXPECT_EQ(game.GetLevels()[1].mClip->GetChildCount(), 4);
        }
        Run(10.0f);
        EXPECT_EQ(game.GetLevelIndex(), c.advances ? 1u : 0u) << "nothing more by itself";
        EXPECT_TRUE(mScreen->TakeEvents().empty());
        // Solving and the correct move are counted with the pair, the start of the next stage
        // about five seconds later, so this list is only complete after the long run above.
        EXPECT_EQ(TakeStatsEvents(), c.stats);
        if (RecordingMenu* bar = BarOf(*mScreen))
            EXPECT_EQ(bar->mCalls, c.bar);
        if (profile)
            EXPECT_EQ(profile->miPoints, c.completed ? 100 : 0);
    }
}

TEST_F(TwoMatchingTest, StartingLaterShowsTheEarlierTokensAndTheLastPairFinishes)
{
    const std::shared_ptr<PlayerProfile> profile = ActivateTestProfile();
    profile->AddCompleted("TwoMatchingMinigame");
    Open();
    Game& game = Load();
    int finished = 0;
    // The callback refers to a local variable, so the model must not be stepped after this test's
    // body has ended.
    game.SetOnAllLevelsDone([&finished] { ++finished; });
    // Starting at 2 fills the slots of levels 0 and 1 at once. Such a token shows the level's
    // first picture and not its pair: level 0 gives BLUE here, while playing it through puts RED
    // into the same slot.
    game.StartAtLevel(2);
    EXPECT_EQ(mScreen->TakeEvents(), Strings{"level start 2"}) << "the tokens come silently";
    EXPECT_EQ(game.GetLevelIndex(), 2u);
    EXPECT_EQ(TokensIn("Slot1"), Strings{"IMAGE_PAIR_BLUE"}) << "level 0's first picture";
    EXPECT_EQ(TokensIn("Slot2"), Strings{"IMAGE_PAIR_GREEN"}) << "level 1's first picture";
    EXPECT_TRUE(TokensIn("Slot3").empty());
    // Upright, at its natural size, above the stand.
    const std::shared_ptr<ClipBase> token = mScene->FindObject("_root.Slot1")->GetChild(0);
    const std::shared_ptr<ClipBase> picture = token->FindChild("ElemImage");
    EXPECT_FLOAT_EQ(picture->GetPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(picture->GetPosition().y, -5.0f);
    EXPECT_FLOAT_EQ(picture->GetTransform()->GetScale().x, 1.0f);
    EXPECT_FLOAT_EQ(picture->GetTransform()->GetRotation(), 0.0f);
    EXPECT_TRUE(game.IsOnLastLevel());

    TakeStatsEvents();
    Click(0);
    Click(2);
    // Compare the three entries in the test above: on the last level neither a solved stage nor a
    // new stage start is counted, only the move.
    EXPECT_TRUE(TakeStatsEvents() == Strings{"MoveCorrect"}) << "the last level's end is no stage end";
    // Runs past 5.0 s, the time at which another level's board would start, so the end callback
    // must have come by then and no further level may begin.
    Run(5.1f);
    EXPECT_EQ(finished, 1);
    // After the last pair the index moves one past the end, to 3 for three levels. Code that
    // indexes the levels with it has to check the range first.
    EXPECT_EQ(game.GetLevelIndex(), 3u) << "the number of levels";
    EXPECT_TRUE(game.IsOnLastLevel());
    EXPECT_EQ(TokensIn("Slot3"), Strings{"IMAGE_PAIR_BLUE"});
    Run(10.0f);
    EXPECT_EQ(finished, 1);
}

TEST_F(TwoMatchingTest, AMissingSlotSkipsTheTokenWithALogLine)
{
    Open("First", {"Slot1", "Slot3"});
    Game& game = Load();
    // The start goes on past the missing slot: Slot1 still gets its token, the gap is logged, and
    // level 2 is the current one.
    game.StartAtLevel(2);
    EXPECT_EQ(TokensIn("Slot1").size(), 1u);
    EXPECT_TRUE(Logged("no '_root.Slot2' in the scene")) << (mLog.empty() ? "" : mLog.front());
    EXPECT_EQ(game.GetLevelIndex(), 2u);
}

// --- The board ----------------------------------------------------------------------------

TEST_F(TwoMatchingTest, TheBoardScalesMirrorsAndTurnsThePictures)
{
    Open();
    Game& game = Load();
    game.StartAtLevel(0);
    const Game::Level& level = game.GetLevels()[0];
    ASSERT_TRUE(level.mClip);
    ASSERT_EQ(level.mClip->GetChildCount(), 5);

    const struct {
        // Each side is side x |scale| x 0.9, cut to a whole number. For the last row 50 x 0.5 x
        // 0.9 = 22.5 gives 22 and 30 x 0.5 x 0.9 = 13.5 gives 13. The turn does not enter: the
        // picture turned by 30 degrees keeps the 36 x 18 of an upright one.
        int buttonWidth, buttonHeight;
        float cellScaleX, cellScaleY;
        float pictureScale;
    } expected[] = {
        {36, 18, 1.0f, 1.0f, 1.0f},  // 40 x 20 at 1.0, 90 %
        {28, 14, -0.8f, 0.8f, 1.0f}, // mirrored at 0.8: (int)(40 x 0.8 x 0.9)
        {36, 18, 1.0f, 1.0f, 0.8f},  // turned by 30 degrees: drawn at 0.8
        {36, 18, 1.0f, 1.0f, 1.0f},  // turned by 20 degrees: not
        {22, 13, -0.5f, 0.5f, 0.8f}, // 50 x 30 mirrored at 0.5 and turned by 30 degrees
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(FormatString("element %zu", i));
        const Game::Elem& elem = level.mvElems[i];
        ASSERT_TRUE(elem.mClip);
        // The clips are in element order, so index i means the same picture in the vector, among
        // the clips and, with kButtonBase added, among the button ids.
        EXPECT_EQ(elem.mClip, level.mClip->GetChild(int(i)));
        EXPECT_EQ(elem.mButton->mId, Game::kButtonBase + int(i));
        EXPECT_EQ(elem.mButton->mWidth, expected[i].buttonWidth);
        EXPECT_EQ(elem.mButton->mHeight, expected[i].buttonHeight);
        EXPECT_TRUE(elem.mButton->mBtnNoDraw);
        // The clip's content is what ties the invisible button to the picture, so the click area
        // belongs to the cell and not to a separate layout.
        const auto follower = std::dynamic_pointer_cast<TWidgetUpdatable>(elem.mClip->GetContent());
        ASSERT_TRUE(follower);
        EXPECT_EQ(follower->GetWidget(), elem.mButton);

        // Mirroring flips x only: y keeps the positive size, so a scale of -0.8 becomes (-0.8,
        // 0.8). With both negative the picture would stand on its head.
        const LumeVector2 cellScale = elem.mClip->GetTransform()->GetLocalTransform().GetSignedScale();
        EXPECT_NEAR(cellScale.x, expected[i].cellScaleX, 1e-6f);
        EXPECT_NEAR(cellScale.y, expected[i].cellScaleY, 1e-6f);
        EXPECT_FLOAT_EQ(elem.mClip->GetPosition().x, elem.mfX);
        EXPECT_FLOAT_EQ(elem.mClip->GetPosition().y, elem.mfY);

        // An unpicked picture has exactly the stand and the image, in drawing order. A pick puts
        // the glow in front of these two, so code must not assume that child 0 is always the
        // stand.
        ASSERT_EQ(elem.mClip->GetChildCount(), 2);
        EXPECT_EQ(elem.mClip->GetChild(0)->GetName(), "ElemSupport");
        const std::shared_ptr<ClipBase> picture = elem.mClip->GetChild(1);
        EXPECT_EQ(picture->GetName(), "ElemImage");
        const auto image = std::dynamic_pointer_cast<TImageExRenderable>(picture->GetContent());
        ASSERT_TRUE(image && image->GetImage());
        EXPECT_EQ(image->GetImage()->mFilePath, elem.msImageName);
        const std::shared_ptr<TTransform> transform = picture->GetTransform();
        // The turn and the reduction to 0.8 are on the picture clip, while mirroring and level
        // scale are on the cell around it. The stand therefore stays upright under a turned
        // picture.
        const LumeTransform2D local = transform->GetLocalTransform();
        EXPECT_NEAR(local.GetScale().x, expected[i].pictureScale, 1e-5f);
        // Rotate(mfRotation): the turn reads back negated.
        EXPECT_NEAR(local.GetRotation() * 180.0f / 3.1415927f, -elem.mfRotation, 1e-3f);
        EXPECT_NEAR(local.GetTranslation().x, 0.0f, 1e-4f);
        EXPECT_NEAR(local.GetTranslation().y, -10.0f, 1e-4f) << "the picture stands above its stand";
    }

    // A rebuild keeps one level clip and new buttons.
    game.BuildLevelBoard();
    EXPECT_EQ(game.GetLevelsClip()->GetChildCount(), 1);
}

// --- The board's effects ------------------------------------------------------------------

TEST_F(TwoMatchingTest, ThePickedPicturesGlowCrossFadesUntilItIsPickedAgain)
{
    Open();
    Game& game = Load();
    game.StartAtLevel(0);
    Click(0);
    const Game::Elem& elem = game.GetLevels()[0].mvElems[0];
    const std::vector<std::shared_ptr<TFader>> faders = GlowFaders(*elem.mClip);
    ASSERT_EQ(faders.size(), 2u) << "a \"Glow\" clip first under the picture with two images";
    // The first image rises from 0 to 1 over two seconds while the second falls, then they change
    // roles. The two alphas add up to 1 in each row.
    const struct {
        float at;
        float glow1, glow2;
    } samples[] = {{0.0f, 0.0f, 1.0f}, {1.0f, 0.5f, 0.5f}, {2.0f, 1.0f, 0.0f}, {3.05f, 0.5f, 0.5f}};
    float now = 0.0f;
    for (const auto& sample : samples) {
        Run(sample.at - now);
        now = sample.at;
        SCOPED_TRACE(FormatString("at %.2f s", now));
        EXPECT_NEAR(faders[0]->GetAlpha(), sample.glow1, 0.02f);
        EXPECT_NEAR(faders[1]->GetAlpha(), sample.glow2, 0.02f);
    }
    // Picked for a minute: the finished fades do not pile up.
    std::size_t most = 0;
    // A new fade is needed about every two seconds, so a list that kept finished ones would grow
    // far beyond the limit of 4 within this minute.
    for (int second = 0; second < 60; ++second) {
        Run(1.0f);
        most = std::max(most, game.GetGlowCommands().size());
    }
    EXPECT_LE(most, 4u);

    Click(0);
    EXPECT_TRUE(GlowFaders(*elem.mClip).empty()) << "the glow clip is removed";
    EXPECT_TRUE(game.GetGlowCommands().empty());
    // The values are taken right after the glow was removed and compared exactly five seconds
    // later; a fade command left running would have moved them.
    const float glow1 = faders[0]->GetAlpha();
    const float glow2 = faders[1]->GetAlpha();
    Run(5.0f);
    EXPECT_EQ(faders[0]->GetAlpha(), glow1) << "no fade runs after the glow is gone";
    EXPECT_EQ(faders[1]->GetAlpha(), glow2);
}

TEST_F(TwoMatchingTest, TheSelectionSparkleCirclesThereAndBackThenLeavesTheBoard)
{
    // Loaded before the click, as the sparkle is made when the picture is picked.
    LoadPairParticles();
    Open();
    Game& game = Load();
    game.StartAtLevel(0);
    Click(0);
    const Game::Elem& elem = game.GetLevels()[0].mvElems[0];
    const std::vector<std::shared_ptr<ClipBase>> sparkles = BoardParticles();
    ASSERT_EQ(sparkles.size(), 1u);
    const std::shared_ptr<ClipBase> sparkle = sparkles.front();
    // The harness's effect lives 1.0 s and its particles 0.5 s more.
    const struct {
        float at;
        float dx;
        bool onBoard;
    } samples[] = {{0.0f, -75.0f, true}, {0.5f, 75.0f, true}, {1.0f, -75.0f, true}, {1.55f, -75.0f, false}};
    float now = 0.0f;
    for (const auto& sample : samples) {
        Run(sample.at - now);
        now = sample.at;
        SCOPED_TRACE(FormatString("at %.2f s", now));
        EXPECT_NEAR(sparkle->GetPosition().x, elem.mfX + sample.dx, 0.5f);
        EXPECT_NEAR(sparkle->GetPosition().y, elem.mfY, 0.5f);
        EXPECT_EQ(BoardParticles().size(), sample.onBoard ? 1u : 0u);
    }
}

TEST_F(TwoMatchingTest, ACorrectPairGrowsThenFliesIntoItsSlotAtHalfSizeWithItsTrails)
{
    LoadPairParticles();
    const std::shared_ptr<PlayerProfile> profile = ActivateTestProfile();
    profile->AddCompleted("TwoMatchingMinigame");
    Open();
    Game& game = Load();
    // Element 1 is mirrored: it grows to -1.6 and lands at -0.5.
    game.GetLevels()[0].mvElems[1].mfScale = -1.2f;
    game.StartAtLevel(0);
    const Game::Level& level = game.GetLevels()[0];
    const Game::Elem& first = level.mvElems[1];
    const Game::Elem& second = level.mvElems[3];
    Click(1);
    Click(3);
    mScreen->TakeEvents();
    ASSERT_EQ(GlowFaders(*second.mClip).size(), 2u) << "the second picture glows";
    EXPECT_EQ(BoardParticles().size(), 2u) << "a sparkle for each pick";
    // The pair is moved to the end of the level's children, first pick before second. Child
    // positions therefore no longer match element indices once a pair is found.
    const int count = level.mClip->GetChildCount();
    EXPECT_EQ(level.mClip->GetChild(count - 2), first.mClip) << "the pair drawn over the others";
    EXPECT_EQ(level.mClip->GetChild(count - 1), second.mClip);

    // World coordinates are needed, as the pictures hang under the shifted board and the slot
    // hangs directly under the root.
    const LumeVector2 slot = mScene->FindObject("_root.Slot1")->GetWorldPosition();
    const auto scaleOf = [](const Game::Elem& elem) {
        return elem.mClip->GetTransform()->GetLocalTransform().GetSignedScale();
    };
    const struct {
        float at;
        float firstX, secondX;
    } scales[] = {{0.8f, -1.6f, 1.4f}, {2.0f, -0.5f, 0.5f}};
    float now = 0.0f;
    for (const auto& sample : scales) {
        Run(sample.at - now);
        now = sample.at;
        SCOPED_TRACE(FormatString("at %.1f s", now));
        EXPECT_NEAR(scaleOf(first).x, sample.firstX, 2e-3f);
        EXPECT_NEAR(scaleOf(first).y, std::fabs(sample.firstX), 2e-3f);
        EXPECT_NEAR(scaleOf(second).x, sample.secondX, 2e-3f);
    }
    for (const Game::Elem* elem : {&first, &second}) {
        const LumeVector2 at = elem->mClip->GetWorldPosition();
        EXPECT_NEAR(at.x, slot.x, 1e-2f) << "in the slot at 2.0 s";
        EXPECT_NEAR(at.y, slot.y, 1e-2f);
    }
    // Each trail joins its picture in the pass after 0.8 s and pauses 1.2 s later.
    Run(0.05f);
    for (const Game::Elem* elem : {&first, &second}) {
        const std::shared_ptr<Pfx::pfxParticleSystem> trail = CarriedParticles(*elem->mClip);
        ASSERT_TRUE(trail) << "a trail rides on each picture";
        EXPECT_TRUE(trail->IsPaused()) << "and pauses on arrival";
    }
    // At 2.05 s both the token's sound from 1.7 s and the dust from 2.0 s are in. The dust is
    // there only because the profile has the tutorial completed.
    EXPECT_EQ(mScreen->TakeEvents(), (Strings{"sound SOUND_MINIGAME_TWOMATCHING_END_LEVEL", "dust"}));
}

TEST_F(TwoMatchingTest, AWrongPairWobblesBothPicturesAndDropsTheFirstGlow)
{
    Open();
    Game& game = Load();
    game.StartAtLevel(0);
    const Game::Elem& first = game.GetLevels()[0].mvElems[0];
    const Game::Elem& second = game.GetLevels()[0].mvElems[3];
    Click(0);
    Click(3);
    EXPECT_TRUE(GlowFaders(*first.mClip).empty()) << "the first picture's glow is gone at once";
    // The turns each step ends at, in the order they come.
    std::vector<float> turns;
    float last = 0.0f;
    int direction = 0;
    for (int step = 0; step < 100; ++step) {
        Run(0.01f);
        const float now = Degrees(*first.mClip);
        EXPECT_NEAR(Degrees(*second.mClip), now, 1e-4f) << "both wobble alike";
        const int moving = now > last + 1e-4f ? 1 : (now < last - 1e-4f ? -1 : 0);
        if (moving != 0 && direction != 0 && moving != direction)
            turns.push_back(last);
        if (moving != 0)
            direction = moving;
        last = now;
    }
    // The wobble ends without another flip, so its resting angle is added by hand as the eighth
    // value. The 100 steps, one second, have to cover the whole movement for this to be 0.
    turns.push_back(last);
    ASSERT_EQ(turns.size(), 8u) << ::testing::PrintToString(turns);
    // The test accepts a first swing to either side and requires only that the following ones
    // alternate from there, ending upright.
    const float sign = turns[0] > 0.0f ? 1.0f : -1.0f;
    const float expected[] = {15.0f, -15.0f, 15.0f, -15.0f, 15.0f, -15.0f, 15.0f, 0.0f};
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(turns[i], sign * expected[i], 1e-3f) << "step " << i + 1;
}

TEST_F(TwoMatchingTest, TheDustSpawnsSevenCloudsAndItsSound)
{
    LoadPairParticles();
    Open();
    Load();
    // Lists where the manager's systems are at this moment, as "x y" texts. A multiset is needed
    // because a coat and a small coat share one place, and a plain set would count them once.
    const auto spawned = [this] {
        std::multiset<std::string> places;
        const Pfx::pfxParticleManager& manager = *mScreen->GetParticleManager();
        for (int i = 0; i < manager.GetCount(); ++i) {
            float x = 0.0f, y = 0.0f;
            manager.GetSystem(i)->GetPosition(x, y);
            places.insert(FormatString("%g %g", x, y));
        }
        return places;
    };
    const std::multiset<std::string> before = spawned();
    // From here SpawnDust() also runs the screen's own version, which adds the sound after "dust"
    // and creates the effects.
    mScreen->mRealDust = true;
    mScreen->SpawnDust();
    EXPECT_EQ(mScreen->TakeEvents(), (Strings{"dust", "sound SOUND_MINIGAME_TWOMATCHING_DUST"}));
    Run(0.05f);
    std::multiset<std::string> now = spawned();
    // Two clouds come at once and five at 1.2 s, two coats, two small coats and the star, which
    // makes the seven. The checks sit at 0.05, 1.15 and 1.25 s, on both sides of the second
    // moment.
    EXPECT_EQ(now.size(), before.size() + 2) << "the two entering clouds at once";
    EXPECT_EQ(now.count("1000 600"), 1u);
    EXPECT_EQ(now.count("20 600"), 1u);
    Run(1.1f);
    EXPECT_EQ(spawned().size(), before.size() + 2) << "the coats and the star come at 1.2 s";
    Run(0.1f);
    now = spawned();
    EXPECT_EQ(now.count("330 330"), 2u) << "a coat and a small coat on each side";
    EXPECT_EQ(now.count("670 330"), 2u);
    EXPECT_EQ(now.count("512 330"), 1u) << "the star in the middle";
}

} // namespace
} // namespace Lume::Testing
