// The pair-matching screen on the minigame host: opened from the test opener
// over the built sample data with the real menu bar, played through the
// window (tutorial, pairs found by a small solver, tokens, finish, leave),
// skipped and opened again, and started from stored levels and level sets
// that are out of range or missing.
#include "minigames/TwoMatchingModel.h"

#include "common/Format.h"
#include "common/Log.h"
#include "clips/ClipBase.h"
#include "clips/SceneFileServices.h"
#include "game/Hint.h"
#include "game/QuestionScreen.h"
#include "game/TutorialArrow.h"
#include "graphics/MemoryImage.h"
#include "minigames/support/MinigameTestSupport.h"
#include "minigames/support/PairsSolver.h"
#include "platform/PngWriter.h"
#include "profiles/PlayerProfile.h"
#include "scene/Updatables.h"
#include "widgets/ButtonEx.h"
#include "widgets/ButtonWidget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

using Game = TwoMatchingMinigame::TwoMatchingGame;
using Strings = std::vector<std::string>;

// A set of three levels on the sample pictures (the sample sets have one
// level each), installed beside them under this name, and its profile key.
constexpr const char* kThreeLevels = "ThreeLevels";
constexpr const char* kThreeLevelsKey = "ThreeLevelsTwoMatchingMinigame";

// The screen with its sounds, dust and particles recorded.
class PairsHostScreen : public TwoMatchingMinigame {
public:
    using TwoMatchingMinigame::TwoMatchingMinigame;
    bool PlaySound(const std::string& name, int pan, double volume, bool loop, float stopAfter,
                   bool fadeOnStop) override
    {
        mSounds.push_back(name);
        return TwoMatchingMinigame::PlaySound(name, pan, volume, loop, stopAfter, fadeOnStop);
    }
    void SpawnDust() override
    {
        ++mDust;
        TwoMatchingMinigame::SpawnDust();
    }

    int Count(const std::string& sound) const
    {
        return int(std::count(mSounds.begin(), mSounds.end(), sound));
    }

    Strings mSounds;
    int mDust = 0;
};

class TwoMatchingScreenTest : public MinigameHostTest {
protected:
    TwoMatchingScreenTest()
    {
        if (!mApp.mpResourceManager->LoadResources("TwoMatchingMinigame"))
            throw std::runtime_error("the pair-matching group does not load");
        // The points of a pair come from the sample PointsMap.xml.
        InstallSceneFileServices();
        mApp.LoadVariables("PointsMap");
        InstallPairsLevelSet(mRun.App().msWorkingFolder,
                             std::string(LUME_MINIGAME_FIXTURES_DIR) + "/TwoMatchingThreeLevels.xml",
                             kThreeLevels);
        SetLogHandler(
            [this](const char* format, va_list args) { mLog.push_back(VFormatString(format, args)); });
    }
    ~TwoMatchingScreenTest() override
    {
        SetLogHandler(nullptr);
        SetVariablesFileReader({});
    }

    // The opener, whose "Launch" makes the screen of the set once.
    void PushPairsOpener(const std::string& set)
    {
        mOpener = std::make_shared<MinigameOpener>(&mApp.App(), [this, set](MinigameOpener& opener) {
            auto screen = std::make_shared<PairsHostScreen>(&mApp.App(), set);
            screen->SetImage(mApp.FadeImage());
            const std::function<void(int)> record = opener.IntRecorder("finish");
            screen->SetFinishCallback([record](bool solved) { record(solved ? 1 : 0); });
            return screen;
        });
        mOpener->mWeakSelf = mOpener;
        mOpener->SetImage(mApp.FadeImage());
        mApp.PushScreen(mOpener, false);
        if (!StepUntil([&] { return mOpener->mSetUps > 0 && !mOpener->GetScreenFader()->mVisible; }, 300))
            throw std::runtime_error("the opener was not set up");
    }
    PairsHostScreen* Screen() const
    {
        return mOpener ? dynamic_cast<PairsHostScreen*>(mOpener->GetMinigame().get()) : nullptr;
    }
    TMenuWidget& Bar() const
    {
        auto* bar = dynamic_cast<TMenuWidget*>(Screen()->GetMenu().get());
        if (bar == nullptr)
            throw std::runtime_error("the screen has no bar");
        return *bar;
    }
    // Launched and run until the screen is set up, uncovered and its bar settled.
    PairsHostScreen& Launch()
    {
        PressLaunch();
        const bool playing = StepUntil([&] {
            PairsHostScreen* screen = Screen();
            if (screen == nullptr || mApp.mScreens.empty() || mApp.mScreens.back().get() != screen)
                return false;
            const std::shared_ptr<TWidgetFader>& fader = screen->GetScreenFader();
            return screen->GetGame() && !(fader && fader->mVisible) && !Bar().IsInputBlocked() &&
                   !Bar().IsModeChanging();
        });
        if (!playing)
            throw std::runtime_error("the pair-matching screen did not start");
        return *Screen();
    }
    std::wstring TutorialText() { return ShownTutorialText(*Screen()); }
    // A click on the blocker that closes the tutorial box.
    void CloseTutorialText()
    {
        const std::shared_ptr<ButtonEx> catcher = Screen()->GetBlockers()[4];
        ASSERT_TRUE(catcher && catcher->GetHitWhenHidden()) << "the tutorial text takes no click";
        PressButton(*catcher);
    }
    // The playthrough solver's pair, clicked through the window.
    void SolveBoard()
    {
        ButtonWidget* first = nullptr;
        ButtonWidget* second = nullptr;
        ASSERT_TRUE(NextPairButtons(*Screen(), first, second));
        PressButton(*first);
        PressButton(*second);
    }
    // The token pictures in a stage slot.
    int TokensIn(int slot) const
    {
        const std::shared_ptr<ClipBase> clip =
            Screen()->GetScene()->FindObject("_root.Slot" + std::to_string(slot));
        return clip ? clip->GetChildCount() : -1;
    }
    void WritePicture(const std::string& name)
    {
        const std::string path = std::string(LUME_PAIRS_TEST_OUTPUT_DIR) + "/" + name;
        MinigameHostTest::WritePicture(path);
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    // The end button's count-down: the bar fills, then drains.
    bool CountdownRuns() const { return Bar().IsFilling() || Bar().GetTimeLeft() > 0.0f; }
    // The heights of the particle clips the scene's root holds (hint markers).
    std::vector<float> ParticleRows() const
    {
        std::vector<float> rows;
        const std::shared_ptr<ClipBase> root = Screen()->GetScene()->FindObject("_root");
        for (int i = 0; root && i < root->GetChildCount(); ++i)
            if (const std::shared_ptr<ClipBase> child = root->GetChild(i))
                if (std::dynamic_pointer_cast<TParticleControler>(child->GetContent()))
                    rows.push_back(child->GetPosition().y);
        return rows;
    }
    bool Logged(const std::string& part) const
    {
        return std::any_of(mLog.begin(), mLog.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }

    Strings mLog;
};

TEST_F(TwoMatchingScreenTest, ANewProfilePlaysTheTutorialThenTheSolverEndsTheSet)
{
    const std::shared_ptr<PlayerProfile> profile = UseProfile();
    PushPairsOpener(kThreeLevels);
    PairsHostScreen& screen = Launch();
    Game& game = *screen.GetGame();
    EXPECT_EQ(screen.Count("SND_COMMON_MG_START"), 1);
    EXPECT_EQ(Bar().GetMode(), 2);
    ASSERT_NE(Bar().GetQuestionScreen(), nullptr);
    EXPECT_NE(Bar().GetQuestionScreen()->GetPage(0), nullptr) << "the question hints of Matching.xml";
    EXPECT_TRUE(Bar().GetRestartButton()->GetHitWhenHidden());
    ASSERT_EQ(game.GetLevels().size(), 3u);
    EXPECT_EQ(game.GetLevelIndex(), 0u);
    EXPECT_EQ(TutorialText(), L"Find the pairs of matching pictures. Click to go on.");
    EXPECT_FALSE(CountdownRuns()) << "no end button before the tutorial is completed";

    // Steps 2 and 3 point at the lowest pair; their clicks are ordinary clicks.
    Game::Elem* first = nullptr;
    Game::Elem* second = nullptr;
    ASSERT_TRUE(game.FindMatchingPair(first, second));
    CloseTutorialText();
    EXPECT_EQ(TutorialText(), L"Click this picture first.");
    const std::shared_ptr<TutorialArrow>& arrow = screen.GetTutorialArrow(2);
    ASSERT_NE(arrow, nullptr);
    const auto centre = [](const ButtonWidget& button) {
        return std::pair<float, float>{float(button.mX) + float(button.mWidth) / 2.0f,
                                       float(button.mY) + float(button.mHeight) / 2.0f};
    };
    EXPECT_EQ((std::pair<float, float>{arrow->GetTargetX(), arrow->GetTargetY()}), centre(*first->mButton));
    PressButton(*first->mButton);
    EXPECT_EQ(game.GetSelected(), first);
    EXPECT_EQ(TutorialText(), L"Now click the picture that matches it.");
    EXPECT_EQ((std::pair<float, float>{arrow->GetTargetX(), arrow->GetTargetY()}), centre(*second->mButton));
    // While the arrow is on the second picture, the first one is past: a
    // second click on it would put it back and leave the pair unmade.
    PressButton(*first->mButton);
    EXPECT_EQ(game.GetSelected(), first) << "the first picture took a click the arrow does not ask for";
    TakeStatsEvents();
    PressButton(*second->mButton);
    EXPECT_TRUE(game.IsLocked());
    EXPECT_EQ(TutorialText(), L"Well done! Find the other pairs the same way.");
    Run(2.5f);
    EXPECT_EQ(game.GetLevelIndex(), 0u) << "no advance at 2.0 s while the tutorial runs";
    EXPECT_EQ(screen.mDust, 0);
    EXPECT_TRUE(TakeStatsEvents().empty()) << "no report";
    EXPECT_EQ(profile->miPoints, 0);
    EXPECT_EQ(TokensIn(1), 1);

    // Closing the last text completes the tutorial, offers the end button and continues.
    CloseTutorialText();
    EXPECT_TRUE(profile->HasCompleted("TwoMatchingMinigame"));
    EXPECT_EQ(screen.mDust, 1);
    Run(2.9f);
    EXPECT_EQ(game.GetLevelIndex(), 0u);
    Run(0.2f);
    EXPECT_EQ(game.GetLevelIndex(), 1u) << "the next board 3.0 s after the tutorial";
    EXPECT_TRUE(CountdownRuns()) << "the end button's count-down runs";
    WritePicture("pairs-board.png");

    // The hint names the board's pair; the solver plays levels 2 and 3.
    {
        Game::Elem* from = nullptr;
        Game::Elem* to = nullptr;
        ASSERT_TRUE(game.FindMatchingPair(from, to));
        const std::vector<float> before = ParticleRows();
        EXPECT_TRUE(screen.ShowHintNow());
        std::vector<float> rows = ParticleRows();
        rows.erase(rows.begin(), rows.begin() + std::ptrdiff_t(before.size()));
        EXPECT_EQ(rows, (std::vector<float>{centre(*from->mButton).second, centre(*to->mButton).second}))
            << "a trail from the first picture to the second";
    }
    for (unsigned level = 1; level < 3; ++level) {
        SCOPED_TRACE(level);
        ASSERT_EQ(game.GetLevelIndex(), level);
        TakeStatsEvents();
        const int points = profile->miPoints;
        // On the second board the effects are pictured: the first picture's
        // glow at 1.0 s, the pair's flight 1.4 s after the pair, the dust at 3.2 s.
        const bool pictured = level == 1;
        ButtonWidget* first = nullptr;
        ButtonWidget* second = nullptr;
        ASSERT_TRUE(NextPairButtons(*Screen(), first, second));
        PressButton(*first);
        if (pictured) {
            Run(1.0f);
            WritePicture("pairs-glow.png");
        }
        PressButton(*second);
        const Strings events = TakeStatsEvents();
        EXPECT_EQ(std::count(events.begin(), events.end(), "MoveCorrect"), 1);
        EXPECT_EQ(profile->miPoints, points + 100);
        if (pictured) {
            Run(1.4f);
            WritePicture("pairs-flight.png");
        }
        Run(pictured ? 0.25f : 1.65f);
        EXPECT_EQ(TokensIn(int(level) + 1), 0);
        Run(0.1f);
        EXPECT_EQ(TokensIn(int(level) + 1), 1) << "the token at 1.7 s";
        if (pictured) {
            Run(1.45f);
            WritePicture("pairs-dust.png");
            Run(1.85f);
        } else if (level < 2) {
            Run(3.3f);
        }
    }
    EXPECT_FALSE(Bar().IsEndButtonOut()) << "the last pair takes the end button away";
    EXPECT_EQ(screen.Count("SOUND_MINIGAME_TWOMATCHING_END_LEVEL"), 3);
    EXPECT_TRUE(CallsWithArguments().empty());
    WritePicture("pairs-slots.png");

    // After the last level: callback true, finish sound, the leave 2.0 s later.
    Run(3.3f);
    EXPECT_EQ(game.GetLevelIndex(), 3u);
    EXPECT_EQ(CallsWithArguments(), Strings{"finish 1"});
    EXPECT_EQ(screen.Count("SND_COMMON_MG_FINISH"), 1);
    TakeStatsEvents();
    ASSERT_TRUE(RunUntilBack());
    EXPECT_EQ(CallsWithArguments(), (Strings{"finish 1", "exit 0"}));
    EXPECT_NEAR(mOpener->mCalls[1].time - mOpener->mCalls[0].time, 2.0f + TGameBaseWidget::kScreenFadeTime,
                0.05f);
    const Strings events = TakeStatsEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), "StageSolved"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "MinigameWon"), 1) << ::testing::PrintToString(events);
    EXPECT_EQ(profile->GetInt(kThreeLevelsKey, -9), 3);
    EXPECT_EQ(Bar().GetMode(), 0);
}

TEST_F(TwoMatchingScreenTest, TheCompletedTutorialGatesTheTextsTheEndButtonAndTheAdvance)
{
    struct {
        const char* name;
        bool completed;
        const wchar_t* text;
        bool countdown;
        unsigned levelAfterPair;
    } cases[] = {
        {"completed", true, L"", true, 1u},
        {"not completed", false, L"Find the pairs of matching pictures. Click to go on.", false, 0u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseProfile(c.completed ? Strings{"TwoMatchingMinigame"} : Strings{});
        // A set of more than one level: the advance is to a board, not to the finish.
        PushPairsOpener(kThreeLevels);
        PairsHostScreen& screen = Launch();
        EXPECT_EQ(TutorialText(), c.text);
        EXPECT_EQ(CountdownRuns(), c.countdown);
        if (!c.completed)
            CloseTutorialText();
        SolveBoard();
        Run(5.1f);
        EXPECT_EQ(screen.GetGame()->GetLevelIndex(), c.levelAfterPair);
        screen.Leave();
        ASSERT_TRUE(RunUntilBack());
    }
}

// The tutorial's pair is not a counted pair: closing its last text before the
// pair's 2.0 s flight has ended still advances once.
TEST_F(TwoMatchingScreenTest, TheLastTutorialTextClosedDuringThePairsFlightAdvancesOnce)
{
    UseProfile();
    PushPairsOpener(kThreeLevels);
    PairsHostScreen& screen = Launch();
    ASSERT_EQ(TutorialText(), L"Find the pairs of matching pictures. Click to go on.");
    CloseTutorialText();
    ASSERT_EQ(TutorialText(), L"Click this picture first.");
    SolveBoard();
    ASSERT_EQ(TutorialText(), L"Well done! Find the other pairs the same way.");
    CloseTutorialText();
    Run(3.1f);
    EXPECT_EQ(screen.GetGame()->GetLevelIndex(), 1u);
    Run(5.0f);
    EXPECT_EQ(screen.GetGame()->GetLevelIndex(), 1u)
        << "the pair's flight ended after the tutorial: no second advance";
    EXPECT_EQ(screen.mDust, 1);
}

TEST_F(TwoMatchingScreenTest, SkippingTheSecondLevelSavesItAndReopeningRebuildsOnlyTheBoard)
{
    const std::shared_ptr<PlayerProfile> profile =
        UseProfile({"TwoMatchingMinigame"}, {{kThreeLevelsKey, 1}});
    PushPairsOpener(kThreeLevels);
    PairsHostScreen& screen = Launch();
    Game& game = *screen.GetGame();
    EXPECT_EQ(game.GetLevelIndex(), 1u);
    EXPECT_EQ(TokensIn(1), 1) << "the first level's token, at once";
    EXPECT_EQ(screen.Count("SOUND_MINIGAME_TWOMATCHING_END_LEVEL"), 0);

    // The bar's end button, 60 s after its minigame mode.
    ASSERT_TRUE(
        StepUntil([&] { return Bar().IsEndButtonOut() && Bar().GetEndButton()->GetHitWhenHidden(); }, 6200));
    mApp.Step(60);
    TakeStatsEvents();
    PressButton(*Bar().GetEndButton());
    EXPECT_EQ(screen.mDust, 1);
    EXPECT_EQ(CallsWithArguments(), Strings{"finish 1"});
    ASSERT_TRUE(RunUntilBack());
    EXPECT_EQ(profile->GetInt(kThreeLevelsKey, -9), 1);
    const Strings events = TakeStatsEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), "StageFailed"), 1) << ::testing::PrintToString(events);
    EXPECT_EQ(std::count(events.begin(), events.end(), "MinigameLeft"), 1);

    // The same object again: the start sound (the bar went back to mode 0),
    // the current board rebuilt with live buttons, the token kept.
    PairsHostScreen& again = Launch();
    EXPECT_EQ(&again, &screen);
    EXPECT_EQ(screen.GetGame().get(), &game) << "the model is kept";
    EXPECT_EQ(screen.Count("SND_COMMON_MG_START"), 2);
    EXPECT_EQ(TokensIn(1), 1);
    ASSERT_EQ(game.GetLevelsClip()->GetChildCount(), 1);
    EXPECT_EQ(game.GetLevels()[1].mClip->GetChildCount(), int(game.GetLevels()[1].mvElems.size()));
    SolveBoard();
    EXPECT_TRUE(game.IsLocked()) << "the rebuilt board's buttons take the clicks";
}

TEST_F(TwoMatchingScreenTest, AResetWhileShownRebuildsTheBoardWithoutTheStartSound)
{
    UseProfile({"TwoMatchingMinigame"});
    PushPairsOpener("Third");
    PairsHostScreen& screen = Launch();
    Game& game = *screen.GetGame();
    const std::shared_ptr<ButtonWidget> oldButton = game.GetLevels()[0].mvElems[0].mButton;
    ASSERT_NE(oldButton, nullptr);
    screen.Reset();
    ASSERT_TRUE(StepUntil([&] { return game.GetLevels()[0].mvElems[0].mButton != oldButton; }));
    Run(1.0f);
    EXPECT_EQ(screen.Count("SND_COMMON_MG_START"), 1) << "the bar was in its minigame mode";
    EXPECT_EQ(screen.GetGame().get(), &game);
    EXPECT_EQ(oldButton->mParent, nullptr) << "the old click area left the screen";
    ASSERT_EQ(game.GetLevelsClip()->GetChildCount(), 1);
    SolveBoard();
    EXPECT_TRUE(game.IsLocked());
}

TEST_F(TwoMatchingScreenTest, OutOfRangeLevelsAndMissingSetsStartNothingAndStillLeave)
{
    struct {
        const char* name;
        const char* set;
        int stored;
        bool board;
        bool hint;
        const char* log;
        int saved;
    } cases[] = {
        {"stored below 0", kThreeLevels, -1, true, true, "stored level -1 below 0", 0},
        {"stored past the levels", kThreeLevels, 7, false, false, nullptr, 7},
        {"all levels done", kThreeLevels, 3, false, false, nullptr, 3},
        {"missing level set", "Fifth", 0, false, false, "could not be loaded", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mLog.clear();
        const std::shared_ptr<PlayerProfile> profile =
            UseProfile({"TwoMatchingMinigame"}, {{std::string(c.set) + "TwoMatchingMinigame", c.stored}});
        PushPairsOpener(c.set);
        PairsHostScreen& screen = Launch();
        const std::shared_ptr<ClipBase>& levels = screen.GetGame()->GetLevelsClip();
        EXPECT_EQ(levels != nullptr && levels->GetChildCount() > 0, c.board);
        EXPECT_EQ(screen.ShowHintNow(), c.hint);
        if (c.log != nullptr)
            EXPECT_TRUE(Logged(c.log));
        // The pause menu's exit would close the game; the frame's leave is what it runs.
        TakeStatsEvents();
        screen.Leave();
        ASSERT_TRUE(RunUntilBack());
        const Strings events = TakeStatsEvents();
        EXPECT_EQ(std::count(events.begin(), events.end(), c.board ? "MinigameLeft" : "MinigameWon"), 1)
            << "the leave reports \"last\" without a level to play";
        EXPECT_EQ(profile->GetInt(std::string(c.set) + "TwoMatchingMinigame", -9), c.saved);
        EXPECT_TRUE(CallsWithArguments() == Strings{"exit 0"});
    }
}

TEST_F(TwoMatchingScreenTest, HintAndLeaveBeforeTheFirstSetUpFindNoModel)
{
    UseProfile({"TwoMatchingMinigame"});
    auto screen = std::make_shared<PairsHostScreen>(&mApp.App(), "First");
    screen->mWeakSelf = screen;
    screen->SetImage(mApp.FadeImage());
    EXPECT_FALSE(screen->ShowHintNow());
    // Left at once, before its set-up has made the model: the leave counts as
    // not on the last level.
    mApp.PushScreen(screen, false);
    ASSERT_EQ(screen->GetGame(), nullptr);
    TakeStatsEvents();
    screen->Leave();
    // Off the game's stack (a group's loading screen may stand over it meanwhile).
    ASSERT_TRUE(StepUntil([&] {
        return std::find(mApp.mScreens.begin(), mApp.mScreens.end(), screen) == mApp.mScreens.end();
    }));
    const Strings events = TakeStatsEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), "MinigameLeft"), 1)
        << ::testing::PrintToString(events);
    EXPECT_EQ(std::count(events.begin(), events.end(), "MinigameWon"), 0);
}

} // namespace
} // namespace Lume::Testing
