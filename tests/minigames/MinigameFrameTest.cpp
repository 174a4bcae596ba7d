// The minigame frame on the test host: the whole life cycle of the test
// minigame opened from the opener's "Launch" (start, set-up after the fade,
// win, skip through the bar's end button, exit through the pause menu,
// restart), progress and tutorials in the profile, the set-up and leave
// waits, the per-class values, the location file left alone and the
// member-function registry free of minigame names.
#include "minigames/MinigameFrame.h"
#include "app/AppGlobals.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "game/QuestionScreen.h"
#include "game/TestScreen.h"
#include "minigames/support/MinigameTestSupport.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileFiles.h"
#include "profiles/ProfileTestSupport.h"
#include "registry/FunctionInfo.h"
#include "scene/Fader.h"
#include "widgets/ButtonEx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

class MinigameFrameTest : public MinigameHostTest {
protected:
    // The opener pushed and "Launch" pressed; the minigame playing.
    TTestMinigame& Open()
    {
        if (!mOpener)
            PushOpener();
        PressLaunch();
        if (!RunUntilPlaying())
            throw std::runtime_error("the test minigame did not start");
        return *Minigame();
    }
    TMenuWidget& BarOf(TTestMinigame& minigame)
    {
        auto* bar = dynamic_cast<TMenuWidget*>(minigame.GetMenu().get());
        if (bar == nullptr)
            throw std::runtime_error("no bar");
        return *bar;
    }
    bool InManager(const GamesBase& screen) const { return screen.mParent != nullptr; }
    // The game's first screen, its main menu, is on top and uncovered: where
    // the pause menu's exit goes from a minigame over a location.
    bool RunUntilFirstScreen()
    {
        return StepUntil([&] {
            if (mApp.mScreens.size() != 1 || mApp.mScreens.back().get() != mFirstScreen)
                return false;
            return !mFirstScreen->mDisabled && mFirstScreen->mVisible;
        });
    }

    // Not held: the game closes with its screens before the fixture goes.
    Widget* const mFirstScreen = mApp.mScreens.front().get();
};

TEST_F(MinigameFrameTest, LaunchFadesPushesSetsUpOnceAndAWinLeavesToTheOpener)
{
    const std::shared_ptr<PlayerProfile> profile = UseProfile({TTestMinigame::kTutorial});
    MinigameOpener& opener = PushOpener();
    ProfileTesting::CapturedLog log;

    PressLaunch();
    const float pressed = gGameTimeSeconds;
    ASSERT_EQ(opener.mMinigamesMade, 1);
    TTestMinigame& minigame = *Minigame();
    // The opener's fade first: nothing is pushed until it has covered the screen.
    const std::size_t under = mApp.mScreens.size();
    mApp.Step(30);
    EXPECT_EQ(mApp.mScreens.size(), under);
    ASSERT_TRUE(StepUntil([&] { return mApp.mScreens.size() == under + 1; }, 20));
    const float pushed = gGameTimeSeconds;
    EXPECT_NEAR(pushed - pressed, TGameBaseWidget::kScreenFadeTime, 0.011f);
    EXPECT_TRUE(log.Contains("AddedToManager - TTestMinigame"));
    // The opener stays under it, hidden, disabled and still in the manager.
    EXPECT_TRUE(InManager(opener));
    EXPECT_FALSE(opener.mVisible);
    EXPECT_TRUE(opener.mDisabled);
    // The group was looked up by the constructor and queued when added.
    EXPECT_EQ(CountOf(mApp.App().mGroupLookUps, TTestMinigame::kGroup), 1);
    ResourceGroup* group = mApp.App().mGroupExtractors.Find(TTestMinigame::kGroup);
    ASSERT_NE(group, nullptr);
    WaitForGroupLoader();
    EXPECT_TRUE(group->mQueued || group->mLoaded);

    ASSERT_TRUE(RunUntilPlaying());
    ASSERT_EQ(minigame.mSetUpTimes.size(), 1u);
    // A screen arrives covered (under the opener's full cover), so its fade
    // waits 0 s: the set-up comes in the first pass.
    EXPECT_NEAR(minigame.mSetUpTimes[0] - pushed, 0.0f, 0.011f);
    mApp.Step(100);
    EXPECT_EQ(minigame.mSetUpTimes.size(), 1u) << "the set-up runs once";

    // The set-up: the bar in the scene, level read, question hints, restart control, start sound.
    TMenuWidget& bar = BarOf(minigame);
    Scene* scene = minigame.GetCurrentScene();
    ASSERT_NE(scene, nullptr);
    const std::shared_ptr<ClipBase> menuClip = scene->FindObject("_root.Menu");
    ASSERT_NE(menuClip, nullptr);
    EXPECT_EQ(menuClip->GetContent(), minigame.GetMenu());
    EXPECT_TRUE(minigame.mbLevelRead);
    EXPECT_EQ(minigame.mCells, (std::vector<std::pair<int, int>>{{1, 2}, {3, 4}}));
    ASSERT_NE(bar.GetQuestionScreen(), nullptr);
    EXPECT_NE(bar.GetQuestionScreen()->GetPage(0), nullptr);
    const auto exMin = std::dynamic_pointer_cast<Clip>(bar.GetScene()->FindObject("_root.ExMin"));
    ASSERT_NE(exMin, nullptr);
    EXPECT_TRUE(exMin->IsVisible());
    EXPECT_TRUE(bar.GetRestartButton()->GetHitWhenHidden());
    EXPECT_EQ(bar.GetMode(), 2);
    EXPECT_EQ(CountOf(minigame.mSounds, "SND_COMMON_MG_START"), 1);
    EXPECT_TRUE(minigame.mTutorialTexts.empty());

    // Won through the window: callback, finish sound, then the leave fade.
    PressWin();
    ASSERT_EQ(CallNames(), std::vector<std::string>{"finish"});
    EXPECT_EQ(CountOf(minigame.mSounds, "SND_COMMON_MG_FINISH"), 1);
    EXPECT_TRUE(InManager(minigame));
    ASSERT_TRUE(RunUntilBack());
    EXPECT_EQ(CountOf(mApp.mScreenLog, "remove later"), 1);
    EXPECT_FALSE(InManager(minigame));
    EXPECT_TRUE(opener.mVisible);
    EXPECT_FALSE(opener.mDisabled);
    ASSERT_EQ(CallNames(), (std::vector<std::string>{"finish", "exit"}));
    EXPECT_NEAR(opener.mCalls[1].time - opener.mCalls[0].time, TGameBaseWidget::kScreenFadeTime, 0.021f);
    EXPECT_EQ(profile->GetInt(TTestMinigame::kKey, 0), 2);
    // The leave's statistics call reached the profile's collector.
    EXPECT_EQ(CountOf(TakeStatsEvents(), "StageSolved"), 1);

    // Opened again: the same object, the whole start again at the stored level.
    PressLaunch();
    ASSERT_TRUE(RunUntilPlaying());
    EXPECT_EQ(opener.mMinigamesMade, 1);
    EXPECT_EQ(Minigame(), &minigame);
    EXPECT_EQ(minigame.mSetUpTimes.size(), 2u);
    EXPECT_EQ(minigame.miLevel, 2);
    EXPECT_EQ(CountOf(minigame.mSounds, "SND_COMMON_MG_START"), 2);
    EXPECT_NE(minigame.WinButton(), nullptr);
}

TEST_F(MinigameFrameTest, TheBarsEndButtonFinishesAsAWinDoes)
{
    const std::shared_ptr<PlayerProfile> profile = UseProfile({TTestMinigame::kTutorial});
    TTestMinigame& minigame = Open();
    PressEnd();
    EXPECT_TRUE(minigame.mbSkipped);
    ASSERT_EQ(CallNames(), std::vector<std::string>{"finish"});
    EXPECT_EQ(CountOf(minigame.mSounds, "SND_COMMON_MG_FINISH"), 1);
    ASSERT_TRUE(RunUntilBack());
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"finish", "exit"}));
    EXPECT_EQ(profile->GetInt(TTestMinigame::kKey, 0), 2);
    // Only the statistics tell a skip from a win.
    const std::vector<std::string> events = TakeStatsEvents();
    EXPECT_EQ(CountOf(events, "StageFailed"), 1);
    EXPECT_EQ(CountOf(events, "StageSolved"), 0);
}

TEST_F(MinigameFrameTest, ThePauseMenusExitReturnsToTheFirstScreen)
{
    UseProfile({TTestMinigame::kTutorial});
    TTestMinigame& minigame = Open();
    TMenuWidget& bar = BarOf(minigame);
    PressButton(*bar.GetPauseMenuButton());
    PressButton(*bar.GetExitButton());
    PressButton(*bar.GetYesButton());
    EXPECT_TRUE(minigame.IsClosingScreen());
    // The game's first screen is its menu: the opener, standing for the
    // location under the minigame, goes with it.
    ASSERT_TRUE(RunUntilFirstScreen());
    EXPECT_EQ(CountOf(mApp.mScreenLog, "pop to first"), 1);
    EXPECT_EQ(CountOf(mApp.mScreenLog, "remove later"), 0);
    EXPECT_FALSE(InManager(minigame));
    EXPECT_FALSE(InManager(*mOpener));
    // Leaving is no win: the location hears only the exit.
    EXPECT_EQ(CallNames(), std::vector<std::string>{"exit"});
}

TEST_F(MinigameFrameTest, TheRestartControlRemovesAndPushesTheMinigameAgain)
{
    UseProfile({TTestMinigame::kTutorial});
    TTestMinigame& minigame = Open();
    const std::size_t logged = mApp.mScreenLog.size();
    const std::size_t screens = mApp.mScreens.size();
    PressRestart();
    EXPECT_TRUE(minigame.IsReopening());
    ASSERT_TRUE(StepUntil([&] { return minigame.mSetUpTimes.size() == 2; }, 200));
    const std::vector<std::string> stack(mApp.mScreenLog.begin() + std::ptrdiff_t(logged),
                                         mApp.mScreenLog.end());
    EXPECT_EQ(stack, (std::vector<std::string>{"remove", "push keep"}));
    EXPECT_EQ(mApp.mScreens.back().get(), &minigame);
    EXPECT_EQ(mApp.mScreens.size(), screens);
    EXPECT_EQ(CallNames(), std::vector<std::string>{"exit"});
    EXPECT_EQ(CountOf(minigame.mSounds, "SND_COMMON_MG_START"), 2);
    EXPECT_FALSE(minigame.IsReopening());
}

TEST_F(MinigameFrameTest, HintRightClickAndDragReachTheMinigameThroughTheWindow)
{
    UseProfile({TTestMinigame::kTutorial});
    TTestMinigame& minigame = Open();
    const Widget& win = *minigame.WinButton();
    const LumeVector2 centre(float(win.mX) + float(win.mWidth) / 2.0f,
                             float(win.mY) + float(win.mHeight) / 2.0f);

    const float asked = gGameTimeSeconds;
    PressHint();
    EXPECT_EQ(minigame.mHints, 1);
    ASSERT_EQ(minigame.mParticles.size(), 1u);
    EXPECT_EQ(minigame.mParticles[0].id, TakeUseGamesBase::GetMinigameHintParticle());
    EXPECT_EQ(minigame.mParticles[0].x, centre.x);
    EXPECT_EQ(minigame.mParticles[0].y, centre.y);
    EXPECT_NEAR(minigame.mParticles[0].time, asked, 0.011f);

    // Objects act on the press: neither a right click nor a press elsewhere
    // dragged onto the button wins.
    RightClickAt(centre.x, centre.y);
    EXPECT_EQ(minigame.mRightClicks, 1);
    EXPECT_TRUE(mOpener->mCalls.empty());
    Drag(LumeVector2(100.0f, 100.0f), centre, 5);
    mApp.Step(50);
    EXPECT_TRUE(mOpener->mCalls.empty());
    EXPECT_EQ(mApp.mScreens.back().get(), &minigame);
    PressWin();
    EXPECT_EQ(CallNames(), std::vector<std::string>{"finish"});
}

// --- Progress and tutorials ------------------------------------------------------------

TEST_F(MinigameFrameTest, StoredProgressIsReadWithinItsRange)
{
    struct Case {
        const char* name;
        bool profile;
        std::vector<std::pair<std::string, int>> values;
        int level;
        int logLines;
    };
    const Case cases[] = {
        {"no profile", false, {}, 1, 0},
        {"new profile", true, {}, 1, 0},
        {"stored 2", true, {{TTestMinigame::kKey, 2}}, 2, 0},
        {"stored 99", true, {{TTestMinigame::kKey, 99}}, 3, 1},
        {"stored -5", true, {{TTestMinigame::kKey, -5}}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.profile) {
            const std::shared_ptr<PlayerProfile> profile = UseProfile();
            for (const auto& [key, value] : c.values)
                profile->SetInt(key, value);
        } else {
            UseNoProfile();
        }
        ProfileTesting::CapturedLog log;
        TTestMinigame minigame(&mApp.App());
        EXPECT_EQ(minigame.miLevel, c.level);
        int lines = 0;
        for (const std::string& line : log.Lines())
            lines += line.find(TTestMinigame::kKey) != std::string::npos ? 1 : 0;
        EXPECT_EQ(lines, c.logLines);
        if (c.logLines > 0)
            EXPECT_TRUE(log.Contains(std::to_string(c.values[0].second)));
    }
}

TEST_F(MinigameFrameTest, WithoutAProfileNothingIsWrittenAndTheTutorialComesEveryTime)
{
    UseNoProfile();
    TTestMinigame& minigame = Open();
    EXPECT_EQ(minigame.mTutorialTexts.size(), 1u);
    EXPECT_TRUE(minigame.IsMessageBoxVisible());
    // The box closes on a click; the tutorial is over but no profile keeps it.
    AdvanceTutorial();
    mApp.Step(30);
    EXPECT_FALSE(minigame.IsMessageBoxVisible());
    mApp.Step(30);
    ASSERT_NE(minigame.WinButton(), nullptr);
    PressWin();
    ASSERT_TRUE(RunUntilBack());
    EXPECT_EQ(minigame.miLevel, 2);

    PressLaunch();
    ASSERT_TRUE(RunUntilPlaying());
    EXPECT_EQ(minigame.mTutorialTexts.size(), 2u);
    // A new minigame reads no progress: the level written nowhere starts at 1 again.
    EXPECT_EQ(TTestMinigame(&mApp.App()).miLevel, 1);
}

TEST_F(MinigameFrameTest, TheTutorialRunsOncePerProfile)
{
    struct Case {
        const char* name;
        const char* tutorial;
        std::vector<std::string> completed;
        std::size_t tutorials;
    };
    const Case cases[] = {
        {"new profile", TTestMinigame::kTutorial, {}, 1},
        {"completed", TTestMinigame::kTutorial, {TTestMinigame::kTutorial}, 0},
        {"completed twice",
         TTestMinigame::kTutorial,
         {TTestMinigame::kTutorial, "Other", TTestMinigame::kTutorial},
         0},
        {"another name", TTestMinigame::kTutorial, {"TTestMinigameX"}, 1},
        // A class of the frame table without a tutorial has the empty name.
        {"no tutorial", "", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseProfile(c.completed);
        EXPECT_EQ(TutorialDue(c.tutorial), c.tutorials == 1);
    }

    // Shown by the new profile's first opening, completed when its box closes, not shown again.
    const std::shared_ptr<PlayerProfile> profile = UseProfile();
    TTestMinigame& minigame = Open();
    ASSERT_EQ(minigame.mTutorialTexts.size(), 1u);
    EXPECT_FALSE(profile->HasCompleted(TTestMinigame::kTutorial));
    AdvanceTutorial();
    mApp.Step(30);
    EXPECT_TRUE(profile->HasCompleted(TTestMinigame::kTutorial));
    PressWin();
    ASSERT_TRUE(RunUntilBack());
    PressLaunch();
    ASSERT_TRUE(RunUntilPlaying());
    EXPECT_EQ(minigame.mTutorialTexts.size(), 1u);
}

TEST_F(MinigameFrameTest, WriteProgressNeedsAProfileAndAKey)
{
    UseNoProfile();
    WriteProgress("K", 5);
    EXPECT_EQ(ReadProgress("K", 7, 0, 9), 7);
    const std::shared_ptr<PlayerProfile> profile = UseProfile();
    WriteProgress("", 5);
    EXPECT_EQ(profile->GetInt("", -1), -1);
    EXPECT_EQ(ReadProgress("", 7, 0, 9), 7);
    WriteProgress("K", 5);
    EXPECT_EQ(profile->GetInt("K", -1), 5);
    EXPECT_EQ(ReadProgress("K", 7, 0, 9), 5);
    // A range given upside down is not undefined: the low end holds.
    EXPECT_EQ(ReadProgress("K", 7, 8, 2), 8);
}

// --- The waits of start and leave --------------------------------------------------------

TEST_F(MinigameFrameTest, TheSetUpWaitsForTheFadeInBothForms)
{
    for (const eSetUpForm form : {eSetUpForm::DelayedCall, eSetUpForm::Command}) {
        SCOPED_TRACE(form == eSetUpForm::DelayedCall ? "delayed call" : "command");
        const std::shared_ptr<TestScreen> screen = PushTestScreen();
        mApp.Step(100);
        std::vector<float> runs;
        const float started = gGameTimeSeconds;
        const float d = QueueSetUpAfterFade(
            *screen, [&] { runs.push_back(gGameTimeSeconds); }, form);
        EXPECT_EQ(d, TGameBaseWidget::kScreenFadeTime);
        mApp.Step(38);
        EXPECT_TRUE(runs.empty());
        mApp.Step(60);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_NEAR(runs[0] - started, d, 0.011f);

        // With the cover already full the wait is 0: the set-up comes in the next pass.
        screen->FadeIn();
        ASSERT_TRUE(StepUntil([&] { return screen->GetScreenFader()->GetAlpha() >= 1.0f; }, 60));
        runs.clear();
        EXPECT_EQ(QueueSetUpAfterFade(
                      *screen, [&] { runs.push_back(gGameTimeSeconds); }, form),
                  0.0f);
        mApp.Step(1);
        EXPECT_EQ(runs.size(), 1u);
        mApp.Step(50);
        EXPECT_EQ(runs.size(), 1u);
        mApp.RemoveScreen(screen.get());
    }
}

TEST_F(MinigameFrameTest, TheLeaveRunsItsCompletionsInOrderAfterTheFade)
{
    const std::shared_ptr<TestScreen> screen = PushTestScreen();
    mApp.Step(100);
    std::vector<std::string> order;
    const float started = gGameTimeSeconds;
    float ranAt = -1.0f;
    const float d = StartLeave(*screen, {[&] { order.push_back("stats"); }, nullptr,
                                         [&] {
                                             order.push_back("leave");
                                             ranAt = gGameTimeSeconds;
                                         },
                                         [&] { order.push_back("after"); }});
    EXPECT_EQ(d, TGameBaseWidget::kScreenFadeTime);
    mApp.Step(38);
    EXPECT_TRUE(order.empty());
    mApp.Step(10);
    EXPECT_EQ(order, (std::vector<std::string>{"stats", "leave", "after"}));
    EXPECT_NEAR(ranAt - started, d, 0.011f);
}

// --- Placing the bar, the group ------------------------------------------------------------

TEST_F(MinigameFrameTest, PlaceMenuTakesThePlaceholdersAndKeepsTheirPlace)
{
    const std::shared_ptr<TestScreen> screen = PushTestScreen();
    auto scene = Scene::Create();
    ASSERT_TRUE(scene->Load(MinigameFixturePath("test_minigame.xml")));
    const LumeVector2 board = scene->FindObject("_root.Board")->GetPosition();
    auto inventory = std::make_shared<TRenderable>();
    // The scene has no "_root.Inventory" and no "_root.Items": those are left out, the bar placed.
    EXPECT_TRUE(PlaceMenu(*screen, *scene, inventory, inventory));
    EXPECT_EQ(scene->FindObject("_root.Menu")->GetContent(), screen->GetMenu());
    // The placeholder's place (16, 24 in the fixture) stays with the bar.
    EXPECT_EQ(scene->FindObject("_root.Menu")->GetPosition().x, 16.0f);
    EXPECT_EQ(scene->FindObject("_root.Menu")->GetPosition().y, 24.0f);
    EXPECT_EQ(scene->FindObject("_root.Inventory"), nullptr);
    EXPECT_EQ(scene->FindObject("_root.Board")->GetPosition().x, board.x);

    // Without "_root.Menu", or without a bar, nothing is placed.
    auto bare = Scene::Create();
    ASSERT_TRUE(bare->Load(MinigameFixturePath("opener.xml")));
    EXPECT_FALSE(PlaceMenu(*screen, *bare));
    TMenuSpawner* const spawner = GetMenuSpawner();
    SetMenuSpawner(nullptr);
    const std::shared_ptr<TestScreen> barless = MakeTestScreen();
    SetMenuSpawner(spawner);
    ASSERT_EQ(barless->GetMenu(), nullptr);
    EXPECT_FALSE(PlaceMenu(*barless, *scene));
    ShowRestartControl(*barless);
    LoadQuestionHintsOnce(*barless, MinigameFixturePath("test_hints.xml"), 0);
}

TEST_F(MinigameFrameTest, QuestionHintsAreGivenOncePerSet)
{
    const std::shared_ptr<TestScreen> screen = PushTestScreen();
    auto* bar = dynamic_cast<TMenuWidget*>(screen->GetMenu().get());
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->GetQuestionScreen(), nullptr);
    const cQuestionScreen& pages = *bar->GetQuestionScreen();
    // A missing file gives nothing, and the set stays open for a later file.
    LoadQuestionHintsOnce(*screen, MinigameFixturePath("no_such_hints.xml"), 0);
    EXPECT_EQ(pages.GetPage(0), nullptr);
    LoadQuestionHintsOnce(*screen, MinigameFixturePath("test_hints.xml"), 0);
    const std::shared_ptr<Scene> first = pages.GetPage(0);
    ASSERT_NE(first, nullptr);
    // The second set of a screen that has two (the trap's) is not refused by the first.
    LoadQuestionHintsOnce(*screen, MinigameFixturePath("test_minigame.xml"), 1);
    ASSERT_NE(pages.GetPage(1), nullptr);
    EXPECT_NE(pages.GetPage(1), first);
    // Given once: opening again keeps the set it has.
    LoadQuestionHintsOnce(*screen, MinigameFixturePath("test_minigame.xml"), 0);
    EXPECT_EQ(pages.GetPage(0), first);
}

TEST_F(MinigameFrameTest, GroupLookUpOfAnUnknownOrEmptyName)
{
    ProfileTesting::CapturedLog log;
    EXPECT_TRUE(LookUpGroup("").IsEmpty());
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_TRUE(LookUpGroup("NoSuchGroup").IsEmpty());
    EXPECT_TRUE(log.Contains("'NoSuchGroup'"));
    EXPECT_EQ(CountOf(mApp.App().mGroupLookUps, "NoSuchGroup"), 1);
    // An empty handle only starts the (idle) loader.
    ResourceGroupRef empty;
    QueueGroupLoad(empty);
    WaitForGroupLoader();
}

// --- Per-class values --------------------------------------------------------------------

TEST(MinigameFrameTable, PinsTheValuesOfEveryClass)
{
    struct Row {
        const char* className;
        bool takeUse;
        const char* group;
        const char* localized;
        bool localizedInConstructor;
        const char* scene;
        const char* hints0;
        const char* hints1;
        const char* keyName;
        const char* key;
        int keyDefault;
        const char* tutorial;
        bool barMode;
        bool startSound;
    };
    const Row rows[] = {
        {"TrapMiniGame", false, "TrapMiniGame", "properties\\localized\\Trap.xml", true,
         "properties\\SceneTrap.xml", "properties/QuestionHints/Trap1.xml",
         "properties/QuestionHints/Trap2.xml", "L1", "L1TrapMiniGame", 1, "TrapMiniGame", true, true},
        {"SlidersMinigame", true, "SlidersGame", "properties\\localized\\Sliders.xml", false,
         "properties\\SceneSlidersMinigame.xml", "properties/QuestionHints/Sliders.xml", "", "E1",
         "SlidersMinigameE1_LAST_STAGE", 1, "SlidersMinigame", true, true},
        {"TwoMatchingMinigame", true, "TwoMatchingMinigame", "properties\\localized\\TwoMatching.xml", true,
         "properties\\SceneTwoMatchingMinigame.xml", "properties/QuestionHints/Matching.xml", "", "First",
         "FirstTwoMatchingMinigame", 0, "TwoMatchingMinigame", true, true},
        {"TMinigameWheels2D", true, "", "properties\\localized\\Wheels2D.xml", false,
         "properties\\SceneWheels2D.xml", "properties/QuestionHints/Wheels.xml", "", "D",
         "DTMinigameWheels2D_LAST_WHEELS_NR", 4, "TMinigameWheels2D", true, true},
        {"TWheelsBoard", false, "", "properties\\localized\\D.xml", false, "properties\\SceneWheels.xml", "",
         "", "x", "", 0, "", false, false},
        {"TMemoBoard", true, "MemoGame", "properties\\localized\\C.xml", false, "properties\\SceneMemo.xml",
         "properties/QuestionHints/Memo.xml", "", "x", "", 0, "MemoGame", true, true},
        {"HiddenMatchingElements", true, "HiddenMatchingElements",
         "properties\\localized\\HiddenMatchingElements.xml", false,
         "properties\\SceneHiddenMatchingElements.xml", "properties/QuestionHints/HiddenMatchingEl.xml", "",
         "E", "EHiddenMatchingElements", 0, "HiddenMatchingElements", true, true},
        {"TH1OrderGame", true, "MacroHGame", "properties\\localized\\Order.xml", false,
         "properties\\SceneH_Order.xml", "properties/QuestionHints/Order.xml", "", "", "H1Order", 3,
         "TH1OrderGame", true, true},
        {"TRotateGame", true, "RotateGame", "properties\\localized\\Rotate.xml", true, "",
         "properties/QuestionHints/Rotate.xml", "", "properties\\SceneRotate_A.xml",
         "properties\\SceneRotate_A.xmlTRotateGame", 0, "TRotateGame", true, true},
        {"TRiddleGame", true, "RiddleMinigame", "", true, "", "properties/QuestionHints/Riddle.xml", "", "D",
         "DTRiddleGame", 0, "AncientChest", true, true},
        {"TLabirynth", true, "Labirynth", "properties\\localized\\Labirynth.xml", false,
         "properties\\SceneLabirynth.xml", "properties/QuestionHints/Labirynth.xml", "", "x", "", 0,
         "TLabirynth", true, true},
    };
    ASSERT_EQ(MinigameFrameTable().size(), std::size(rows));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.className);
        const sMinigameFrameValues* values = FindMinigameFrameValues(row.className);
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(values->takeUse, row.takeUse);
        EXPECT_STREQ(values->group, row.group);
        EXPECT_STREQ(values->localizedFile, row.localized);
        EXPECT_EQ(values->localizedInConstructor, row.localizedInConstructor);
        EXPECT_STREQ(values->sceneFile, row.scene);
        EXPECT_STREQ(values->questionHints0, row.hints0);
        EXPECT_STREQ(values->questionHints1, row.hints1);
        EXPECT_EQ(MinigameProfileKey(*values, row.keyName), row.key);
        EXPECT_EQ(values->keyDefault, row.keyDefault);
        EXPECT_STREQ(values->tutorialName, row.tutorial);
        EXPECT_EQ(values->changesBarMode, row.barMode);
        EXPECT_EQ(values->playsStartSound, row.startSound);
    }
    // Two classes look their group up only when added.
    for (const sMinigameFrameValues& values : MinigameFrameTable())
        EXPECT_EQ(values.groupLookedUpWhenAdded, std::string(values.className) == "SlidersMinigame" ||
                                                     std::string(values.className) == "TMemoBoard")
            << values.className;
    EXPECT_EQ(FindMinigameFrameValues("TLocationA"), nullptr);
    EXPECT_EQ(FindMinigameFrameValues("trapminigame"), nullptr);
}

TEST(MinigameFrameTable, NoRegisteredFunctionNameStartsWithAMinigameClass)
{
    ASSERT_NE(nsFunctionInfo::FunctionInfoRegistry, nullptr);
    for (const nsFunctionInfo::cFunctionInfoBase* info : *nsFunctionInfo::FunctionInfoRegistry)
        for (const sMinigameFrameValues& values : MinigameFrameTable())
            EXPECT_NE(info->GetName().rfind(values.className, 0), 0u) << info->GetName();
}

// --- The location's file ---------------------------------------------------------------------

TEST_F(MinigameFrameTest, TheMinigameLeavesTheLocationFileAlone)
{
    const std::shared_ptr<PlayerProfile> profile = UseProfile({TTestMinigame::kTutorial});
    profile->SetFileBase("Profile_01");
    const std::string path = ProfilePath("Profile_01", ".locsave");
    const std::string bytes = "the opener's saved location";
    std::ofstream(path, std::ios::binary) << bytes;

    mConfigure = [](TTestMinigame& minigame) { minigame.mbShowMajorHint = true; };
    TTestMinigame& minigame = Open();
    EXPECT_TRUE(minigame.IsSaveRequested());
    // A screen pushed over it: the application lets the covered screen save first.
    const std::shared_ptr<TestScreen> over = MakeTestScreen();
    mApp.PushScreen(over, false);
    minigame.ScreenCovered(over.get());
    mApp.RemoveScreen(over.get());
    mApp.Step(50);
    // And closed through the pause menu's exit.
    TMenuWidget& bar = BarOf(minigame);
    ASSERT_TRUE(StepUntil([&] { return !bar.IsInputBlocked(); }, 100));
    PressButton(*bar.GetPauseMenuButton());
    PressButton(*bar.GetExitButton());
    PressButton(*bar.GetYesButton());
    ASSERT_TRUE(RunUntilFirstScreen());

    std::ifstream file(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()), bytes);
}

} // namespace
} // namespace Lume::Testing
