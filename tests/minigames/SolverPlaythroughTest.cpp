// The registered minigame solvers driven by the playthrough driver's "solve"
// step on the whole game: a new profile in the main menu, the minigame pushed
// over the menu, and the solver winning it through the window until the
// screen has left.
#include "locations/support/FixtureProperties.h"
#include "locations/support/Playthrough.h"
#include "minigames/H1OrderGame.h"
#include "minigames/HiddenMatching.h"
#include "minigames/LabLevel.h"
#include "minigames/Labirynth.h"
#include "minigames/MemoBoard.h"
#include "minigames/RiddleGame.h"
#include "minigames/RotateGame.h"
#include "minigames/SlidersMinigame.h"
#include "minigames/Trap.h"
#include "minigames/TwoMatchingModel.h"
#include "minigames/WheelsBoard.h"
#include "minigames/support/PairsSolver.h"
#include "minigames/support/TrapFixtures.h"
#include "minigames/support/TrapSolver.h"
#include "objects/ActiveObject.h"
#include "profiles/PlayerProfile.h"
#include "profiles/TrophyBase.h"
#include "resources/ResourceManager.h"
#include "scene/SimplePhysic.h"
#include "screens/LocationFactory.h"
#include "widgets/ButtonEx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Lume::Testing {
namespace {

// Stands in for the location the stone-ring board hands over to.
class NextLocationStandIn : public GamesBase {
public:
    using GamesBase::GamesBase;
    std::string GetTypeName() const override { return TWheelsBoard::kNextLocation; }
    void Start() override {}
    void Leave() override {}
};

// Stands in for the location the labyrinth leads to from location F.
class LabNextStandIn : public GamesBase {
public:
    using GamesBase::GamesBase;
    std::string GetTypeName() const override { return "TLocationG"; }
    void Start() override {}
    void Leave() override {}
};

// Stands in for location D, where the memory board leads.
class LocationDStandIn : public GamesBase {
public:
    using GamesBase::GamesBase;
    std::string GetTypeName() const override { return TMemoBoard::kNextLocationClass; }
    void Start() override {}
    void Leave() override {}
};

class SolverPlaythroughTest : public ::testing::Test {
protected:
    SolverPlaythroughTest()
    {
        RegisterLocationClass(TWheelsBoard::kNextLocation,
                              [](LumeAppBase* app) { return std::make_shared<NextLocationStandIn>(app); });
        RegisterLocationClass("TLocationG",
                              [](LumeAppBase* app) { return std::make_shared<LabNextStandIn>(app); });
        RegisterLocationClass(TMemoBoard::kNextLocationClass, [this](LumeAppBase* app) {
            ++mLocationsD;
            return std::make_shared<LocationDStandIn>(app);
        });
    }
    // The stand-ins replace real locations linked into this binary: put the
    // factory's table back. A test's own hidden matching table goes too.
    ~SolverPlaythroughTest() override
    {
        SetLocationMakers(mSavedMakers);
        HiddenMatchingElements::ResetProcessValues();
    }

    const LocationMakerTable mSavedMakers = GetLocationMakers();

    // The game up to the main menu, with a new profile made there.
    void StartWithProfile()
    {
        mRun.Start();
        mRun.NewProfile("Ann");
        ASSERT_EQ(mRun.TopScreenName(), "TMenuScreen");
    }
    // The screen pushed over the menu once its pictures are loaded.
    void PushOverMenu(const std::shared_ptr<GamesBase>& screen, const std::string& group)
    {
        ASSERT_TRUE(mRun.App().mpResourceManager->LoadResources(group))
            << mRun.App().mpResourceManager->GetErrorText();
        // The group's loading screen stands over it for a while.
        try {
            mRun.PushScreenOnTop(screen);
        } catch (const PlaythroughError& error) {
            FAIL() << error.what() << "\ntop screen: " << mRun.TopScreenName();
        }
    }

    // The driver's step; its error fails the test with the screen on top.
    void Solve()
    {
        try {
            mRun.SolveMinigame();
        } catch (const PlaythroughError& error) {
            FAIL() << error.what() << "\ntop screen: " << mRun.TopScreenName();
        }
    }

    bool OnStack(const std::weak_ptr<GamesBase>& screen)
    {
        const auto& screens = mRun.App().mScreens;
        const std::shared_ptr<GamesBase> held = screen.lock();
        return held && std::find(screens.begin(), screens.end(), held) != screens.end();
    }

    Playthrough mRun{"solvers", LUME_SAMPLE_DATA_DIR, LUME_SOLVERS_OUTPUT_DIR};
    int mLocationsD = 0;
};

TEST_F(SolverPlaythroughTest, TheStoneRingSolverWinsAllThreeBoardsAndTheBoardHandsOver)
{
    StartWithProfile();
    auto board = std::make_shared<TWheelsBoard>(&mRun.App());
    PushOverMenu(board, TWheelsBoard::kGroup);
    Solve();
    // The three boards were won: past the last ring count, the win's
    // sparkles, and the stand-in on top with the board gone.
    EXPECT_EQ(board->GetRings(), TWheelsBoard::kMostRings + 1);
    EXPECT_FALSE(OnStack(board));
    EXPECT_EQ(mRun.TopScreenName(), TWheelsBoard::kNextLocation);
    EXPECT_EQ(mRun.Screens().back(), "TMenuScreen > " + std::string(TWheelsBoard::kNextLocation));
}

TEST_F(SolverPlaythroughTest, ThePairSolverFollowsTheTutorialAndWinsTheSet)
{
    StartWithProfile();
    // A set of three levels (the sample sets have one each): the solver waits
    // for each next board.
    InstallPairsLevelSet(mRun.App().msWorkingFolder,
                         std::string(LUME_MINIGAME_FIXTURES_DIR) + "/TwoMatchingThreeLevels.xml",
                         "ThreeLevels");
    auto screen = std::make_shared<TwoMatchingMinigame>(&mRun.App(), "ThreeLevels");
    std::vector<bool> finished;
    screen->SetFinishCallback([&finished](bool solved) { finished.push_back(solved); });
    PushOverMenu(screen, "TwoMatchingMinigame");
    Solve();
    EXPECT_EQ(finished, std::vector<bool>{true});
    EXPECT_FALSE(OnStack(screen));
    EXPECT_EQ(mRun.TopScreenName(), "TMenuScreen");
    EXPECT_TRUE(mRun.Played("SND_COMMON_MG_FINISH"));
    // Each of the tutorial's four texts was shown to the solver on the way.
    for (const wchar_t* text : {L"Find the pairs of matching pictures. Click to go on.", L"Click this picture first.",
                                L"Now click the picture that matches it.", L"Well done! Find the other pairs the same way."})
        EXPECT_NE(std::count(mRun.Messages().begin(), mRun.Messages().end(), std::wstring(text)), 0) << text;
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    ASSERT_NE(profile, nullptr);
    EXPECT_TRUE(profile->HasCompleted("TwoMatchingMinigame"));
    EXPECT_EQ(profile->GetInt("ThreeLevelsTwoMatchingMinigame", -1), 3)
        << "every level of the set is stored as done";
}

// Both levels of a table with a 2 x 1 and a 2 x 2 board (the sample boards
// have a pair each), from a new profile at location E: the tutorial's pointed
// cell and boxes, then every pair found from what the opened cells showed;
// the finish, the leave and the stored stage. Opened again, the finished game
// plays its last level once more.
TEST_F(SolverPlaythroughTest, TheHiddenMatchingSolverPlaysBothBoardsFromWhatTheCellsShowed)
{
    StartWithProfile();
    // The table is read once a process: the screens find this one read.
    HiddenMatchingElements::ResetProcessValues();
    ASSERT_TRUE(HiddenMatchingElements::LoadLevelsFrom(std::string(LUME_MINIGAME_FIXTURES_DIR) +
                                                       "/HiddenMatchingTwoBoards.xml"));
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    ASSERT_NE(profile, nullptr);
    profile->msCurLocation = "TLocationE";
    // Each pair gives 100 x (stage + 2) points: 1 x 200 on the 2 x 1 board, 2 x 300 on the 2 x 2.
    const struct {
        const char* name;
        std::size_t firstBoard;
        int points;
        bool tutorial;
    } openings[] = {{"new profile", 2, 1 * 200 + 2 * 300, true}, {"opened again", 4, 2 * 300, false}};
    for (const auto& opening : openings) {
        SCOPED_TRACE(opening.name);
        const std::size_t messagesBefore = mRun.Messages().size();
        const std::size_t soundsBefore = mRun.Sounds().size();
        const int pointsBefore = profile->miPoints;
        auto screen = std::make_shared<HiddenMatchingElements>(&mRun.App());
        std::vector<int> finished;
        screen->SetFinishCallback([&finished](int won) { finished.push_back(won); });
        PushOverMenu(screen, HiddenMatchingElements::kTypeName);
        mRun.WaitUntil([&] { return !screen->mvElements.empty(); }, 10000, "the first board");
        EXPECT_EQ(screen->mvElements.size(), opening.firstBoard);
        // The group's sounds are known by id only while it is loaded.
        const int newStage = mRun.App().mpResourceManager->GetSound("SOUND_HIDDEN_EL_CHEST_NEW_STAGE");
        Solve();
        const std::vector<int> sounds = mRun.Sounds();
        EXPECT_EQ(std::count(sounds.begin() + std::ptrdiff_t(soundsBefore), sounds.end(), newStage), 1)
            << "the second board's sound (at the set-up when opened again)";
        EXPECT_EQ(finished, std::vector<int>{1});
        EXPECT_FALSE(OnStack(screen));
        EXPECT_EQ(mRun.TopScreenName(), "TMenuScreen");
        ASSERT_EQ(screen->mvElements.size(), 4u) << "the 2 x 2 board last: 5 cells, the face on one";
        EXPECT_TRUE(std::all_of(screen->mvElements.begin(), screen->mvElements.end(),
                                [](const auto& element) { return element->mbMatched; }));
        EXPECT_EQ(profile->miPoints - pointsBefore, opening.points);
        EXPECT_EQ(profile->GetInt("TLocationEHiddenMatchingElements", -1), 2);
        // The tutorial's texts: once, on the first opening only.
        const std::vector<std::wstring> shown(mRun.Messages().begin() + std::ptrdiff_t(messagesBefore),
                                              mRun.Messages().end());
        for (const char* id :
             {"HIDDEN_MATCH_EL_TUTORIAL_2", "HIDDEN_MATCH_EL_TUTORIAL_3", "HIDDEN_MATCH_EL_TUTORIAL_6"})
            EXPECT_EQ(std::count(shown.begin(), shown.end(), mRun.App().GetString(id)),
                      opening.tutorial ? 1 : 0)
                << id;
    }
    EXPECT_TRUE(profile->HasCompleted(HiddenMatchingElements::kTypeName));
    EXPECT_TRUE(mRun.Played("SND_COMMON_MG_FINISH"));
}

TEST_F(SolverPlaythroughTest, TheMelodySolverFollowsTheTutorialAndRepeatsTheThreeMelodies)
{
    StartWithProfile();
    auto screen = std::make_shared<TH1OrderGame>(&mRun.App());
    std::vector<int> left;
    screen->SetFinishCallback([&left](int melodies) { left.push_back(melodies); });
    PushOverMenu(screen, TH1OrderGame::kGroupName);
    Solve();
    EXPECT_EQ(left, (std::vector<int>{3, 2, 1}));
    EXPECT_FALSE(OnStack(screen));
    EXPECT_EQ(mRun.TopScreenName(), "TMenuScreen");
    EXPECT_TRUE(mRun.Played("SND_ORDER_PLAY_MELODY"));
    EXPECT_FALSE(mRun.Played("SND_ORDER_BAD_MOVE")) << "a wrong note, demonstrated again";
    EXPECT_TRUE(mRun.Played("SND_COMMON_MG_FINISH"));
    EXPECT_EQ(mRun.App().GetCursor(), 0);
    for (const wchar_t* text : {L"Strike a stalactite to hear its note.", L"Listen: the stalactites play a melody.",
                                L"Now strike them in the same order.", L"Now strike the stalactites in the order of the melody."})
        EXPECT_NE(std::count(mRun.Messages().begin(), mRun.Messages().end(), std::wstring(text)), 0) << text;
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    ASSERT_NE(profile, nullptr);
    EXPECT_TRUE(profile->HasCompleted("TH1OrderGame"));
    EXPECT_EQ(profile->GetInt("H1Order", -1), 0);
}

// Both sample levels, opened as location F opens the first (and J the
// second) with the next location made by the factory: the tutorial on a new
// profile followed, the arrows of the path search laid, Start pressed, and
// the next location on top once the labyrinth has left.
TEST_F(SolverPlaythroughTest, TheLabyrinthSolverFollowsTheTutorialAndReachesTheNextLocation)
{
    StartWithProfile();
    const struct {
        const char* level;
        int keys;
    } levels[] = {{"", 1}, {"properties\\MinigameInstances\\Labirynth\\2.bin", 2}};
    for (const auto& [level, keys] : levels) {
        SCOPED_TRACE(level);
        auto lab = std::make_shared<TLabirynth>(&mRun.App());
        if (*level != 0)
            lab->SetLevelFile(level);
        lab->mNextScreen = MakeLocation("TLocationG", &mRun.App());
        const std::weak_ptr<Widget> next = lab->mNextScreen;
        PushOverMenu(lab, TLabirynth::kGroup);
        Solve();
        EXPECT_TRUE(lab->IsFinished());
        ASSERT_NE(lab->GetLevel(), nullptr);
        EXPECT_EQ(lab->GetLevel()->miKeysInLevel, keys) << "the level opened";
        EXPECT_EQ(lab->GetLevel()->miKeysLeft, 0);
        EXPECT_FALSE(OnStack(lab));
        EXPECT_EQ(mRun.TopScreenName(), "TLocationG");
        EXPECT_EQ(mRun.App().mScreens.back(), next.lock());
        EXPECT_TRUE(mRun.Played("SND_COMMON_MG_FINISH"));
        // Back to the menu for the next level.
        mRun.App().RemoveScreenLater(mRun.App().mScreens.back().get());
        mRun.Wait(100);
    }
    // The tutorial's four texts were shown once, on the first opening.
    for (const char* id : {"LABIRYNTH_HINT_1", "LABIRYNTH_HINT_2", "LABIRYNTH_HINT_3", "LABIRYNTH_HINT_4"}) {
        const std::wstring text = mRun.App().GetString(id);
        EXPECT_EQ(std::count(mRun.Messages().begin(), mRun.Messages().end(), text), 1) << id;
    }
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    ASSERT_NE(profile, nullptr);
    EXPECT_TRUE(profile->HasCompleted(TLabirynth::kTypeName));
}

TEST_F(SolverPlaythroughTest, TheRiddleSolverFollowsTheTutorialAndOpensTheChest)
{
    StartWithProfile();
    // The riddles' trophy comes in the chest; the player has met the first
    // trophy's tutorial (the hat) before, so its pop-up is one a click closes.
    GetActiveProfile()->AddCompleted("Trophy");
    // The sample chest's one riddle and the fixture's three more.
    mRun.App().LoadProperties(std::string(LUME_MINIGAME_FIXTURES_DIR) + "/riddles/Riddle_F_more.xml", false);
    ASSERT_FALSE(mRun.App().GetStringDefault("QUEST_F_4", std::wstring()).empty());
    auto chest = std::make_shared<TRiddleGame>("Riddle_F", "F", &mRun.App(), true);
    std::vector<bool> finished;
    chest->SetFinishCallback([&finished](bool won) { finished.push_back(won); });
    PushOverMenu(chest, "RiddleMinigame");
    Solve();
    EXPECT_EQ(finished, std::vector<bool>{true});
    EXPECT_EQ(chest->GetRiddleIndex(), 4);
    EXPECT_TRUE(chest->IsWon());
    EXPECT_FALSE(OnStack(chest));
    EXPECT_EQ(mRun.TopScreenName(), "TMenuScreen");
    EXPECT_TRUE(mRun.Played("SND_COMMON_MG_FINISH"));
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    ASSERT_NE(profile, nullptr);
    EXPECT_TRUE(profile->HasCompleted("AncientChest"));
    EXPECT_EQ(profile->GetInt("FTRiddleGame", -1), 3);
    // The sample thresholds give the riddles' trophy for three riddles: its
    // pop-up came between riddles 3 and 4, and the solver closed it.
    const auto trophy = std::find_if(profile->mTrophies.begin(), profile->mTrophies.end(), [](const auto& t) {
        const auto* base = dynamic_cast<const TrophyBase*>(t.get());
        return base != nullptr && base->sName == "TROPHIES_RIDDLE";
    });
    ASSERT_NE(trophy, profile->mTrophies.end());
    EXPECT_TRUE(dynamic_cast<const TrophyBase&>(**trophy).bFinished);
}

// A new player meets the tutorial in the first stage: six texts, each closed
// as a player closes it, though the next one takes the closing box's place
// while it still fades out. The later stages come without it.
TEST_F(SolverPlaythroughTest, TheRotationSolverFollowsTheWholeTutorialAndWinsEveryStage)
{
    StartWithProfile();
    auto rotate = std::make_shared<TRotateGame>(&mRun.App(), std::string(LUME_MINIGAME_FIXTURES_DIR) +
                                                                 "/rotate_three_stages.xml");
    int finished = 0;
    std::vector<std::pair<int, bool>> stages;
    rotate->SetFinishCallback([&finished] { ++finished; });
    rotate->mOnStage = [&stages](int stage, bool allDone) { stages.emplace_back(stage, allDone); };
    PushOverMenu(rotate, "RotateGame");
    Solve();
    EXPECT_EQ(stages, (std::vector<std::pair<int, bool>>{{1, false}, {2, false}, {3, true}}));
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(OnStack(rotate));
    EXPECT_EQ(mRun.TopScreenName(), "TMenuScreen");
    EXPECT_TRUE(mRun.Played("SND_COMMON_MG_FINISH"));
    // The tutorial's texts, each once and in the chain's order.
    std::vector<std::wstring> expected;
    for (const char* id : {"ROTATE_HINT_1", "ROTATE_HINT_2", "ROTATE_HINT_3", "ROTATE_HINT_4",
                           "ROTATE_HINT_6", "ROTATE_HINT_7"})
        expected.push_back(mRun.App().GetString(id));
    std::vector<std::wstring> shown;
    for (const std::wstring& message : mRun.Messages())
        if (std::find(expected.begin(), expected.end(), message) != expected.end())
            shown.push_back(message);
    EXPECT_EQ(shown, expected);
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    ASSERT_NE(profile, nullptr);
    EXPECT_TRUE(profile->HasCompleted("TRotateGame"));
}

// A game continued inside the memory board's game at the stage of the given
// gem count, the crystal placed and the tutorial seen: Play builds the board
// through the factory by its class name. The board on top, or null (with the
// failure added).
TMemoBoard* SolverPlaythroughContinueAtTheMemoBoard(Playthrough& run, int gems)
{
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    if (profile == nullptr) {
        ADD_FAILURE() << "no active profile";
        return nullptr;
    }
    profile->SetBool(TMemoBoard::kKeySaved, true);
    profile->SetBool(TMemoBoard::kKeyCrystal, true);
    profile->SetBool(TMemoBoard::kKeyInGame, true);
    profile->SetInt(TMemoBoard::kKeyCount, gems);
    profile->SetBool(TMemoBoard::kKeyVerifyTutorial, true);
    profile->SetBool(TMemoBoard::kKeyPickupTutorial, true);
    profile->SetCurrentLocation(TMemoBoard::kTypeName);
    if (!run.App().mpResourceManager->LoadResources(TMemoBoard::kGroup)) {
        ADD_FAILURE() << "the board's resources";
        return nullptr;
    }
    run.Play();
    try {
        run.WaitUntil([&] { return run.TopScreenName() == TMemoBoard::kTypeName; }, 60000,
                      "the board on top");
    } catch (const PlaythroughError& error) {
        ADD_FAILURE() << error.what() << "\ntop screen: " << run.TopScreenName();
        return nullptr;
    }
    auto* board = dynamic_cast<TMemoBoard*>(run.TopGameScreen());
    EXPECT_NE(board, nullptr);
    return board;
}

TEST_F(SolverPlaythroughTest, TheMemoBoardSolverPlaysTheThreeStagesAndTakesTheExitToLocationD)
{
    StartWithProfile();
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    ASSERT_NE(profile, nullptr);
    TMemoBoard* shown = SolverPlaythroughContinueAtTheMemoBoard(mRun, 2);
    ASSERT_NE(shown, nullptr);
    const std::weak_ptr<GamesBase> board = std::dynamic_pointer_cast<GamesBase>(shown->mWeakSelf.lock());
    Solve();
    EXPECT_FALSE(OnStack(board));
    EXPECT_EQ(mLocationsD, 1);
    EXPECT_EQ(mRun.TopScreenName(), TMemoBoard::kNextLocationClass);
    EXPECT_TRUE(mRun.Played("SND_COMMON_MG_FINISH"));
    EXPECT_TRUE(profile->GetBool(TMemoBoard::kKeyEnded, false)) << "written when the board left";
    EXPECT_FALSE(profile->GetBool(TMemoBoard::kKeyInGame, true));
}

// The last stage with its gems stacked: a gem lies whole under a gem that sits
// in its own hole (a press there takes up the gem on top). The solver lifts
// the top gem aside, carries the one under home, then the lifted one back,
// and wins the stage (a lifted gem set straight back into its hole would
// leave the same stack, round after round).
TEST_F(SolverPlaythroughTest, TheMemoBoardSolverFreesAGemLyingUnderAGemInItsHole)
{
    StartWithProfile();
    TMemoBoard* board = SolverPlaythroughContinueAtTheMemoBoard(mRun, TMemoBoard::kMaxGems);
    ASSERT_NE(board, nullptr);
    const auto resting = [board] {
        return board->mbBoardActive && board->miGemCount == TMemoBoard::kMaxGems &&
               std::all_of(board->mvGemBodies.begin(), board->mvGemBodies.end(),
                           [](const auto& gem) { return gem->IsStopped(); }) &&
               !board->IsMessageBoxVisible() && !board->IsTutorialBoxVisible();
    };
    try {
        // Accept shows the stage and drops the tray; the gems come to rest.
        mRun.WaitUntil(
            [board] {
                return board->mAcceptButton && board->mAcceptButton->IsActive() &&
                       board->mAcceptButton->GetButton() && board->mBoardBody &&
                       board->mBoardBody->IsStopped();
            },
            20000, "accept on the shown stage");
        const ButtonEx& accept = *board->mAcceptButton->GetButton();
        mRun.ClickAt(int(accept.mX) + accept.mWidth / 2, int(accept.mY) + accept.mHeight / 2);
        mRun.WaitUntil(resting, 20000, "the thrown gems at rest");
    } catch (const PlaythroughError& error) {
        FAIL() << error.what();
    }
    // Gem 0 in its hole, gem 1 right under it; gem 0's button on top.
    const LumeVector2 hole = board->TargetPoint(0);
    board->mvGemBodies[1]->SetPosition(hole);
    board->mvGemBodies[1]->Stop();
    board->mvGemBodies[0]->SetPosition(hole);
    board->mvGemBodies[0]->Stop();
    mRun.Wait(Playthrough::kStepMs);
    ASSERT_TRUE(board->IsGemInPlace(0));
    ASSERT_FALSE(board->IsGemInPlace(1));
    Solve();
    EXPECT_EQ(mLocationsD, 1);
    EXPECT_TRUE(mRun.Played("SND_COMMON_MG_FINISH"));
    EXPECT_TRUE(GetActiveProfile()->GetBool(TMemoBoard::kKeyEnded, false));
}

TEST_F(SolverPlaythroughTest, TheMemoBoardSolverFindsTheCrystalAndFollowsTheTutorialOnANewProfile)
{
    StartWithProfile();
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    ASSERT_NE(profile, nullptr);
    // A new player arriving at the board: nothing of it is saved yet.
    profile->SetCurrentLocation(TMemoBoard::kTypeName);
    ASSERT_TRUE(mRun.App().mpResourceManager->LoadResources(TMemoBoard::kGroup));
    mRun.Play();
    try {
        mRun.WaitUntil([&] { return mRun.TopScreenName() == TMemoBoard::kTypeName; }, 60000,
                       "the board on top");
    } catch (const PlaythroughError& error) {
        FAIL() << error.what() << "\ntop screen: " << mRun.TopScreenName();
    }
    Solve();
    EXPECT_EQ(mLocationsD, 1);
    EXPECT_EQ(mRun.TopScreenName(), TMemoBoard::kNextLocationClass);
    EXPECT_TRUE(mRun.Played("SOUND_MEMO_WATER"));
    EXPECT_TRUE(mRun.Played("SOUND_MEMO_BIG_JEWEL_INSERT"));
    EXPECT_TRUE(mRun.Played("SND_COMMON_MG_START"));
    // The four tutorial texts, in the order the play met them.
    std::vector<std::wstring> wanted;
    for (const char* id : {"MEMO_TUT_LAUNCH", "MEMO_TUT_PICKUP_GEMS", "MEMO_TUT_VERIFY", "MEMO_TUT_RESET"}) {
        wanted.push_back(mRun.App().GetString(id));
        EXPECT_FALSE(wanted.back().empty()) << id;
    }
    std::vector<std::wstring> tutorial;
    for (const std::wstring& message : mRun.Messages())
        if (std::find(wanted.begin(), wanted.end(), message) != wanted.end())
            tutorial.push_back(message);
    EXPECT_EQ(tutorial, wanted);
    EXPECT_TRUE(profile->HasCompleted(TMemoBoard::kTutorialName));
    EXPECT_TRUE(profile->GetBool(TMemoBoard::kKeyCrystal, false));
    EXPECT_TRUE(profile->GetBool(TMemoBoard::kKeyEnded, false));
}

// The fixture levels H, I and L (three, two and one stages) won through the
// window, H twice. On the first H the tutorial runs through both its stages:
// stage 2's small figure pushed into the statue's line makes it shoot across
// the crystal pair, and the crushed pair brings the last two texts and marks
// the tutorial done; the second H shows none. The solver's watch draws the
// fireball's flight and stage 2's walk-out and takes their pictures.
TEST_F(SolverPlaythroughTest, TheTrapSolverPlaysEveryFixtureLevelToItsWinFollowingTheTutorialOnH)
{
    StartWithProfile();
    MountFixtureProperties(mRun, TrapFixtureFolder());
    // The wins earn the trap's trophy; its pop-up comes on the next trap. The
    // first pop-up of a profile is the tutorial that leads into the trophy
    // room, which is not this test's way: that one is taken as seen.
    ASSERT_NE(GetActiveProfile(), nullptr);
    GetActiveProfile()->AddCompleted("Trophy");
    bool shotTaken = false;
    bool walkOutTaken = false;
    bool pairStoodAtTheShot = false;
    bool pairGoneAtTheWalkOut = false;
    std::vector<std::string> unheard;
    RegisterMinigameSolver("TrapMiniGame", [&](Playthrough& play, GamesBase& game) {
        return SolveTrapScreenWatched(play, game, [&](TrapMiniGame& trap) {
            if (trap.GetLevel() != "H" || trap.GetStage() != 2)
                return;
            if (!shotTaken && trap.IsFirePending()) {
                shotTaken = true;
                pairStoodAtTheShot = !TrapModelOf(trap).crystals.empty();
                // The wind-up is 0.5 s; the fireball is then 0.6 s on its way to the crystal.
                play.Wait(700, true);
                play.Screenshot("trap-shot");
            }
            // After the shot: until the stage's set-up her cell is the last stage's exit.
            if (shotTaken && !walkOutTaken && trap.IsBoardComplete() &&
                trap.GetHeroX() == trap.GetDimension() - 1) {
                walkOutTaken = true;
                // Heard while the trap's sounds are loaded: the blow, the crystals' crush and the bridge's.
                for (const char* sound :
                     {"SOUND_MINIGAME_TRAP_FIRE_BLOW", "SOUND_MINIGAME_TRAP_CRYSTAL_CRUSH",
                      "SOUND_MINIGAME_TRAP_BRIDGE_CRUSH"})
                    if (!play.Played(sound))
                        unheard.push_back(sound);
                pairGoneAtTheWalkOut = TrapModelOf(trap).crystals.empty();
                // Her steps out end at 2.1 s; the gate's flares come at 2.5 s.
                play.Wait(2700, true);
                play.Screenshot("trap-walkout");
            }
        });
    });
    struct RestoreTrapSolver {
        ~RestoreTrapSolver()
        {
            RegisterMinigameSolver("TrapMiniGame", [](Playthrough& play, GamesBase& game) {
                return SolveTrapScreenWatched(play, game, nullptr);
            });
        }
    } restore;

    const struct {
        const char* level;
        int stages;
    } levels[] = {{"H", 3}, {"I", 2}, {"L", 1}, {"H", 3}};
    std::size_t messagesBeforeSecondH = 0;
    for (const auto& level : levels) {
        SCOPED_TRACE(level.level);
        if (&level == &levels[3])
            messagesBeforeSecondH = mRun.Messages().size();
        auto trap = std::make_shared<TrapMiniGame>(&mRun.App(), level.level);
        int won = 0;
        int exits = 0;
        trap->SetFinishCallback([&won] { ++won; });
        trap->mOnExit = [&exits] { ++exits; };
        PushOverMenu(trap, "TrapMiniGame");
        Solve();
        EXPECT_EQ(won, 1);
        EXPECT_EQ(exits, 1);
        EXPECT_FALSE(OnStack(trap));
        EXPECT_EQ(mRun.TopScreenName(), "TMenuScreen");
        const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(trap->GetStagesLeft(), 1) << "won on its last stage";
        EXPECT_EQ(profile->GetInt(std::string(level.level) + "TrapMiniGame", -1), 1)
            << "a won level starts again at its first stage";
        EXPECT_TRUE(profile->HasCompleted("TrapMiniGame"));
    }
    EXPECT_TRUE(mRun.Played("SND_COMMON_MG_START"));
    EXPECT_TRUE(mRun.Played("SND_COMMON_MG_FINISH"));
    // Stage 2 of the first H: the shot across the standing pair, which was
    // gone when she walked out through the opened column.
    EXPECT_TRUE(shotTaken);
    EXPECT_TRUE(pairStoodAtTheShot);
    EXPECT_TRUE(walkOutTaken);
    EXPECT_TRUE(pairGoneAtTheWalkOut);
    EXPECT_EQ(unheard, std::vector<std::string>{});
    // The tutorial's texts of both stages, once each, in order, all on the
    // first H: the arrows it pointed at were pressed, and the pair's crush
    // brought the lever's text and then the question button's.
    const std::vector<std::wstring> texts = {
        L"Slide the rows of blocks to clear the way out.", L"Click an arrow to push its row one step.",
        L"This arrow pushes the row above.", L"Now clear the way before the time runs out.", L"This trap is harder.",
        L"This block has to move first.", L"The lever sets the trap back to its start.",
        L"Stuck? The question mark shows the next move."};
    std::vector<std::wstring> tutorial;
    for (const std::wstring& message : mRun.Messages())
        if (std::find(texts.begin(), texts.end(), message) != texts.end() &&
            (tutorial.empty() || tutorial.back() != message))
            tutorial.push_back(message);
    EXPECT_EQ(tutorial, texts);
    // No push of the four runs left a stage dead (the restart notice).
    EXPECT_EQ(std::count(mRun.Messages().begin(), mRun.Messages().end(), L"No moves left: start again."), 0);
    ASSERT_LE(messagesBeforeSecondH, mRun.Messages().size());
    for (std::size_t i = messagesBeforeSecondH; i < mRun.Messages().size(); ++i)
        EXPECT_NE(mRun.Messages()[i].rfind(L"TUTORIAL_", 0), 0u) << "the second H shows no tutorial";
    for (const char* picture : {"trap-shot.png", "trap-walkout.png"})
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(LUME_SOLVERS_OUTPUT_DIR) / picture))
            << picture;
}

// "First" from a new profile: the tutorial's five texts followed (the block's
// arrow it points at pressed), the three stages won by slides pressed on the
// blocks' arrows, then the finish, the leave and the last stage stored.
TEST_F(SolverPlaythroughTest, TheSlidersSolverFollowsTheTutorialAndBringsTheKeyHomeOnAllThreeStages)
{
    StartWithProfile();
    auto sliders = std::make_shared<SlidersMinigame>(&mRun.App(), "First");
    int finished = 0;
    sliders->SetFinishCallback([&finished] { ++finished; });
    PushOverMenu(sliders, "SlidersGame");
    Solve();
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(sliders->IsSolved());
    EXPECT_TRUE(sliders->AreAllStagesDone());
    EXPECT_EQ(sliders->GetStage(), SlidersMinigame::kStages);
    EXPECT_FALSE(OnStack(sliders));
    EXPECT_EQ(mRun.TopScreenName(), "TMenuScreen");
    EXPECT_TRUE(mRun.Played("SOUND_SLIDERS_MOVING_BLOCK"));
    EXPECT_TRUE(mRun.Played("SND_COMMON_MG_FINISH"));
    for (const char* id : {"SLIDERS_TUT_LAUNCH", "SLIDERS_TUT_MOVE_BLOCK", "SLIDERS_TUT_CANTSTOP",
                           "SLIDERS_TUT_CUBBY", "SLIDERS_TUT_RESET"}) {
        const std::wstring text = mRun.App().GetString(id);
        EXPECT_NE(std::count(mRun.Messages().begin(), mRun.Messages().end(), text), 0) << id;
    }
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    ASSERT_NE(profile, nullptr);
    EXPECT_TRUE(profile->HasCompleted("SlidersMinigame"));
    EXPECT_EQ(profile->GetInt(sliders->ProfileKey(), -1), SlidersMinigame::kStages);

    // Another instance opened next by the same player: no tutorial text, its
    // three stages won, its own stage stored.
    const size_t messagesBefore = mRun.Messages().size();
    auto second = std::make_shared<SlidersMinigame>(&mRun.App(), "Third");
    int secondFinished = 0;
    second->SetFinishCallback([&secondFinished] { ++secondFinished; });
    PushOverMenu(second, "SlidersGame");
    Solve();
    EXPECT_EQ(secondFinished, 1);
    EXPECT_TRUE(second->AreAllStagesDone());
    EXPECT_FALSE(OnStack(second));
    const std::vector<std::wstring> shown(mRun.Messages().begin() + std::ptrdiff_t(messagesBefore),
                                          mRun.Messages().end());
    for (const char* id : {"SLIDERS_TUT_LAUNCH", "SLIDERS_TUT_MOVE_BLOCK", "SLIDERS_TUT_CANTSTOP",
                           "SLIDERS_TUT_CUBBY", "SLIDERS_TUT_RESET"})
        EXPECT_EQ(std::count(shown.begin(), shown.end(), mRun.App().GetString(id)), 0) << id;
    EXPECT_EQ(profile->GetInt(second->ProfileKey(), -1), SlidersMinigame::kStages);
}

} // namespace
} // namespace Lume::Testing
