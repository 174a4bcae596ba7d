// The wheel puzzle screen on the minigame host: opened from the test opener
// over the built sample data with the real menu bar and a scene of three
// stages (fixtures/wheels-three-stages), played through the window by a
// breadth-first solver (left click forward, right click backward), left
// early, skipped, reset, and opened at a stored stage.
#include "minigames/Wheels2D.h"

#include "common/Format.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "graphics/MemoryImage.h"
#include "locations/support/FixtureProperties.h"
#include "minigames/support/MinigameTestSupport.h"
#include "minigames/support/Wheels2DSolver.h"
#include "objects/ActiveObject.h"
#include "platform/HeadlessWindow.h"
#include "platform/PngWriter.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileTestSupport.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/ParticleSystem.h"
#include "scene/Updatables.h"
#include "screens/MenuWidget.h"
#include "widgets/ButtonEx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Lume::Testing {
namespace {

using Strings = std::vector<std::string>;

// The screen with its sounds and hint arrows recorded.
class WheelsHostScreen : public TMinigameWheels2D {
public:
    using TMinigameWheels2D::TMinigameWheels2D;
    bool PlaySound(const std::string& name, int pan, double volume, bool loop, float stopAfter,
                   bool fadeOnStop) override
    {
        mSounds.push_back(name);
        return TMinigameWheels2D::PlaySound(name, pan, volume, loop, stopAfter, fadeOnStop);
    }
    void ShowHintArrow(int wheel, int order) override
    {
        mArrows.emplace_back(wheel, order);
        TMinigameWheels2D::ShowHintArrow(wheel, order);
    }
    void FireLavaBlow(int blow) override
    {
        mBlows.emplace_back(blow, mGameTime);
        TMinigameWheels2D::FireLavaBlow(blow);
    }
    void UpdateTick() override
    {
        mGameTime += 0.01f;
        TMinigameWheels2D::UpdateTick();
    }
    int Count(const std::string& sound) const
    {
        return int(std::count(mSounds.begin(), mSounds.end(), sound));
    }

    Strings mSounds;
    // Blow number and the screen's own step time when it fired.
    std::vector<std::pair<int, float>> mBlows;
    float mGameTime = 0.0f;
    std::vector<std::pair<int, int>> mArrows;
};

class Wheels2DScreenTest : public MinigameHostTest {
protected:
    // The opening locations hold the puzzle's group loaded. The stage
    // changes want more than the sample data's one stage: the scene of three.
    Wheels2DScreenTest()
    {
        if (!mApp.mpResourceManager->LoadResources("WheelsMinigame2D"))
            throw std::runtime_error("the wheel puzzle's group does not load");
        MountFixtureProperties(mRun, MinigameFixturePath("wheels-three-stages"));
    }
    // The opener, whose "Launch" makes the puzzle with the prefix once.
    void PushWheelsOpener(const std::string& prefix)
    {
        mOpener = std::make_shared<MinigameOpener>(&mApp.App(), [this, prefix](MinigameOpener& opener) {
            auto screen = std::make_shared<WheelsHostScreen>(&mApp.App(), prefix);
            screen->SetImage(mApp.FadeImage());
            screen->SetFinishCallback(opener.Recorder("won"));
            screen->SetExitCallback(opener.IntRecorder("left"));
            return screen;
        });
        mOpener->mWeakSelf = mOpener;
        mOpener->SetImage(mApp.FadeImage());
        mApp.PushScreen(mOpener, false);
        if (!StepUntil([&] { return mOpener->mSetUps > 0 && !mOpener->GetScreenFader()->mVisible; }, 300))
            throw std::runtime_error("the opener was not set up");
    }
    WheelsHostScreen* Screen() const
    {
        return mOpener ? dynamic_cast<WheelsHostScreen*>(mOpener->GetMinigame().get()) : nullptr;
    }
    TMenuWidget& Bar() const
    {
        auto* bar = dynamic_cast<TMenuWidget*>(Screen()->GetMenu().get());
        if (bar == nullptr)
            throw std::runtime_error("the screen has no bar");
        return *bar;
    }
    // Launched and run until the puzzle is set up, uncovered, its bar settled
    // and its wheels turned to the scramble.
    WheelsHostScreen& Launch()
    {
        PressLaunch();
        const bool playing = StepUntil([&] {
            WheelsHostScreen* screen = Screen();
            if (screen == nullptr || mApp.mScreens.empty() || mApp.mScreens.back().get() != screen)
                return false;
            const std::shared_ptr<TWidgetFader>& fader = screen->GetScreenFader();
            return !screen->GetWheelButtons().empty() && !(fader && fader->mVisible) &&
                   !Bar().IsInputBlocked() && !Bar().IsModeChanging();
        });
        if (!playing)
            throw std::runtime_error("the wheel puzzle did not start");
        Run(Screen()->GetRotationTime() + 0.05f);
        return *Screen();
    }
    void Run(float seconds) { mApp.Step(int(seconds * 100.0f + 0.5f)); }
    // A click on the wheel's button through the window, left or right.
    void ClickWheel(int wheel, bool forward)
    {
        const ButtonEx& button = *Screen()->GetWheelButtons().at(size_t(wheel))->GetButton();
        if (forward)
            PressButton(button);
        else
            RightClickAt(float(button.mX) + float(button.mWidth) / 2.0f,
                         float(button.mY) + float(button.mHeight) / 2.0f);
    }
    bool InputOn() const { return Screen()->GetWheelButtons().front()->IsActive(); }
    // The solver's clicks for the current stage, each turn waited out; the
    // time of the last click's step.
    void SolveStage()
    {
        WheelsHostScreen& screen = *Screen();
        const std::vector<sWheelClick> clicks =
            SolveWheels2D(screen.GetOrientations(), screen.GetLinks(), screen.GetTarget(), true);
        ASSERT_FALSE(clicks.empty());
        for (size_t k = 0; k < clicks.size(); ++k) {
            ASSERT_TRUE(InputOn());
            const std::vector<int> before = screen.GetOrientations();
            ClickWheel(clicks[k].wheel, clicks[k].forward);
            // The wheel and its link turned one step in the click's sense.
            const int d = clicks[k].forward ? 1 : 3;
            const int link = screen.GetLinks()[size_t(clicks[k].wheel)];
            EXPECT_EQ(screen.GetOrientations()[size_t(clicks[k].wheel)],
                      (before[size_t(clicks[k].wheel)] + d) % 4);
            EXPECT_EQ(screen.GetOrientations()[size_t(link)], (before[size_t(link)] + d) % 4);
            EXPECT_FALSE(InputOn()) << "no click during a turn";
            if (k + 1 < clicks.size())
                Run(screen.GetRotationTime() + 0.02f);
        }
        EXPECT_TRUE(screen.IsSolved());
    }
    // The wheel clip's shown angle against its orientation's.
    void ExpectWheelsShowTheirOrientations()
    {
        WheelsHostScreen& screen = *Screen();
        for (int wheel = 0; wheel < screen.GetWheels(); ++wheel) {
            const std::shared_ptr<ClipBase> clip =
                screen.GetCurrentScene()->FindObject(FormatString("_root.Table.Arm%d.Wheel", wheel + 1));
            ASSERT_NE(clip, nullptr);
            EXPECT_NEAR(Wheels2DTurnAngle(clip->GetRotation()),
                        Wheels2DOrientationAngle(screen.GetOrientations()[size_t(wheel)]), 1e-3)
                << "wheel " << wheel + 1;
        }
    }
    // A glow's picture; null when the clip is missing or holds none.
    std::shared_ptr<TImageExRenderable> GlowImage(int arm, const char* glow) const
    {
        const std::shared_ptr<ClipBase> clip =
            Screen()->GetCurrentScene()->FindObject(FormatString("_root.Table.Arm%d.Wheel.%s", arm, glow));
        return clip ? std::dynamic_pointer_cast<TImageExRenderable>(clip->GetContent()) : nullptr;
    }
    // The good glows: shown on the wheels at the target, tinted in its colour.
    void ExpectGoodGlows(bool any)
    {
        WheelsHostScreen& screen = *Screen();
        for (int wheel = 0; wheel < screen.GetWheels(); ++wheel) {
            const std::shared_ptr<TImageExRenderable> glow = GlowImage(wheel + 1, "GoodGlow");
            ASSERT_NE(glow, nullptr);
            EXPECT_EQ(glow->IsVisible(), any && screen.GetOrientations()[size_t(wheel)] == screen.GetTarget())
                << "wheel " << wheel + 1;
            if (glow->IsVisible())
                EXPECT_EQ(glow->GetBaseColor().ToARGB(),
                          TMinigameWheels2D::kTargetColors[screen.GetTarget()]);
        }
    }
    Strings CallNames() const
    {
        Strings names;
        for (const MinigameOpener::sCall& call : mOpener->mCalls)
            names.push_back(call.name + " " + std::to_string(call.argument));
        return names;
    }
    int Events(const Strings& events, const std::string& name) const
    {
        return int(std::count(events.begin(), events.end(), name));
    }
    void WritePicture(const std::string& name)
    {
        MemoryImage picture;
        picture.Create(1024, 768);
        std::fill_n(picture.GetBits(), 1024 * 768, 0xFF000000u);
        picture.BitsChanged();
        mApp.DrawWidgets(picture);
        const std::string path = std::string(LUME_WHEELS2D_TEST_OUTPUT_DIR) + "/" + name;
        Platform::WritePng(path, picture.GetBits(), 1024, 768, Platform::PngAlpha::Keep);
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    std::wstring ShownText()
    {
        Run(0.3f);
        const WheelsHostScreen* screen = Screen();
        if (screen->IsTutorialBoxVisible())
            return screen->GetTutorialBox()->GetText();
        if (screen->IsMessageBoxVisible())
            return screen->GetMessageBox()->GetText();
        return {};
    }
    void PressBlocker(size_t index)
    {
        const std::shared_ptr<ButtonEx> catcher = Screen()->GetBlockers()[index];
        ASSERT_TRUE(catcher && catcher->GetHitWhenHidden()) << "the text takes no click";
        PressButton(*catcher);
    }
    bool CountdownRuns() const { return Bar().IsFilling() || Bar().GetTimeLeft() > 0.0f; }
};

TEST_F(Wheels2DScreenTest, ANewProfilePlaysTheTutorialAndTheSolverWinsThreeStages)
{
    const std::shared_ptr<PlayerProfile> profile = UseProfile();
    PushWheelsOpener("D");
    TakeStatsEvents();
    WheelsHostScreen& screen = Launch();
    EXPECT_EQ(screen.Count("SND_COMMON_MG_START"), 1);
    EXPECT_EQ(Bar().GetMode(), 2);
    ASSERT_EQ(screen.GetWheels(), 4);
    ASSERT_EQ(screen.GetWheelButtons().size(), 6u) << "one button per arm of \"MaxWheels\" 6";
    EXPECT_EQ(screen.GetTarget(), 1);
    EXPECT_FALSE(screen.IsSolved());
    EXPECT_FALSE(screen.GetWheelButtons()[4]->IsActive()) << "arms not in play take no clicks";
    ExpectWheelsShowTheirOrientations();
    ExpectGoodGlows(true);
    WritePicture("wheels-stage1.png");

    // The tutorial: the start box, the wheel text with the arrow at wheel 1,
    // whose click turns it, the reset text, then the count-down.
    EXPECT_NE(ShownText().find(L"Turn the wheels"), std::wstring::npos);
    EXPECT_FALSE(CountdownRuns());
    PressBlocker(4);
    EXPECT_NE(ShownText().find(L"Click a wheel"), std::wstring::npos);
    const std::vector<int> before = screen.GetOrientations();
    ClickWheel(0, true);
    EXPECT_EQ(screen.GetOrientations()[0], (before[0] + 1) % 4) << "the pointed wheel turns";
    EXPECT_NE(ShownText().find(L"mixes the wheels"), std::wstring::npos);
    PressBlocker(2);
    Run(0.5f);
    EXPECT_TRUE(profile->HasCompleted("TMinigameWheels2D"));
    EXPECT_TRUE(CountdownRuns()) << "the end button's count-down runs";
    if (screen.IsSolved()) {
        // The tutorial's click solved the first stage: the solver starts at the next.
        ASSERT_TRUE(StepUntil([&] { return screen.GetWheels() == 5 && InputOn(); }, 700));
    }

    // One hint: its arrows circle the wheels of the found path, the first at once.
    if (!screen.IsSolved()) {
        ASSERT_TRUE(InputOn() || StepUntil([&] { return InputOn(); }));
        const std::vector<uint8_t> moves = screen.FindHintMovesNow();
        ASSERT_FALSE(moves.empty());
        EXPECT_TRUE(screen.ChooseHint());
        mApp.Step(1);
        ASSERT_EQ(screen.mArrows.size(), 1u);
        EXPECT_EQ(screen.mArrows[0], std::make_pair(moves[0] + 1, 1));
        EXPECT_EQ(screen.Count("SND_COMMON_HINT"), 1);
    }

    while (screen.GetWheels() <= 6) {
        const int wheels = screen.GetWheels();
        SCOPED_TRACE(wheels);
        TakeStatsEvents();
        SolveStage();
        if (HasFatalFailure())
            return;
        // The solving click keeps input off; the next stage's input comes
        // back 4.0 s + "NextStageTime" + 0.01 s after the turn.
        Run(screen.GetRotationTime());
        EXPECT_EQ(screen.Count("SOUND_WHEELS2D_LEVEL_FINISHED"), wheels - 3);
        if (wheels == 6)
            break;
        Run(4.02f);
        EXPECT_EQ(screen.GetWheels(), wheels + 1);
        EXPECT_EQ(screen.GetTarget(), (wheels - 2) % 4);
        EXPECT_EQ(Events(TakeStatsEvents(), "StageSolved"), 1);
        if (wheels == 4) {
            Run(screen.GetNextStageTime() / 2.0f);
            WritePicture("wheels-arms5.png");
            Run(screen.GetNextStageTime() / 2.0f - 0.03f);
        } else {
            Run(screen.GetNextStageTime() - 0.03f);
        }
        EXPECT_FALSE(InputOn());
        ExpectGoodGlows(false);
        Run(0.06f);
        EXPECT_TRUE(InputOn());
        ExpectGoodGlows(true);
        ExpectWheelsShowTheirOrientations();
        // The arms stand in their places for the new count; the buttons follow.
        for (int arm = 1; arm <= screen.GetWheels(); ++arm) {
            const std::shared_ptr<ClipBase> clip =
                screen.GetCurrentScene()->FindObject(FormatString("_root.Table.Arm%d", arm));
            EXPECT_NEAR(Wheels2DTurnAngle(clip->GetRotation()), Wheels2DArmAngle(arm, screen.GetWheels()),
                        1e-3);
        }
        EXPECT_TRUE(screen.GetWheelButtons()[size_t(screen.GetWheels() - 1)]->IsActive());
        EXPECT_EQ(screen.Count("SOUND_WHEELS_WHEEL_SPAWN"), wheels - 3) << "the new wheel appears";
    }

    // After the last stage: the finish sound at the stage change, the won callback 2.0 s later.
    Run(3.97f);
    EXPECT_EQ(screen.Count("SND_COMMON_MG_FINISH"), 0);
    Run(0.06f);
    EXPECT_EQ(screen.Count("SND_COMMON_MG_FINISH"), 1);
    EXPECT_TRUE(screen.IsFinished());
    Run(1.95f);
    EXPECT_TRUE(CallNames().empty());
    Run(0.06f);
    EXPECT_EQ(CallNames(), Strings{"won 0"});
    TakeStatsEvents();
    ASSERT_TRUE(RunUntilBack());
    const Strings events = TakeStatsEvents();
    EXPECT_EQ(Events(events, "MinigameWon"), 1) << ::testing::PrintToString(events);
    EXPECT_EQ(profile->GetInt("DTMinigameWheels2D_LAST_WHEELS_NR", 0), 7);
}

TEST_F(Wheels2DScreenTest, LeavingEarlyReportsTheStagesSolvedAndASkipWinsWithoutTheFlag)
{
    struct {
        const char* name;
        int stagesSolved;
        bool skip;
        Strings calls;
        const char* statsEvent;
    } cases[] = {
        {"left in the first stage", 0, false, {"left 0"}, nullptr},
        {"left after two stages", 2, false, {"left 2"}, nullptr},
        {"skipped", 0, true, {"won 0"}, "MinigameLeft"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseProfile({"TMinigameWheels2D"});
        PushWheelsOpener("D");
        WheelsHostScreen& screen = Launch();
        for (int stage = 0; stage < c.stagesSolved; ++stage) {
            SolveStage();
            ASSERT_TRUE(StepUntil([&] { return screen.GetWheels() == 5 + stage && InputOn(); }, 700));
        }
        TakeStatsEvents();
        if (c.skip) {
            screen.SkipGame();
            EXPECT_EQ(screen.Count("SND_COMMON_MG_FINISH"), 1);
            Run(1.98f);
            EXPECT_TRUE(CallNames().empty());
            Run(0.04f);
        } else {
            screen.Leave();
        }
        EXPECT_EQ(CallNames(), c.calls);
        ASSERT_TRUE(RunUntilBack());
        Strings afterLeave = c.calls;
        afterLeave.push_back("exit 0");
        EXPECT_EQ(CallNames(), afterLeave) << "one callback, then the opener's own exit";
        if (c.statsEvent != nullptr) {
            const Strings events = TakeStatsEvents();
            EXPECT_EQ(Events(events, c.statsEvent), 1) << ::testing::PrintToString(events);
            EXPECT_EQ(Events(events, "MinigameWon"), 0);
        }

        // Opened again: the same object, no second start sound, at the stage reached.
        PressLaunch();
        ASSERT_TRUE(StepUntil([&] { return mApp.mScreens.back().get() == &screen && InputOn(); }));
        EXPECT_EQ(mOpener->mMinigamesMade, 1);
        EXPECT_EQ(screen.Count("SND_COMMON_MG_START"), 1);
        EXPECT_EQ(screen.GetWheels(), 4 + c.stagesSolved);
        screen.Leave();
        ASSERT_TRUE(RunUntilBack());
    }
}

TEST_F(Wheels2DScreenTest, TheStoredStageOpensThePuzzleThereAndIsHeldToTheArms)
{
    struct {
        int stored;
        int wheels;
        int target;
        int finishedSounds;
        bool logged;
    } cases[] = {
        {6, 6, 3, 2, false},
        {9, 6, 3, 2, true},
        {2, 4, 1, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        UseProfile({"TMinigameWheels2D"}, {{"DTMinigameWheels2D_LAST_WHEELS_NR", c.stored}});
        ProfileTesting::CapturedLog log;
        PushWheelsOpener("D");
        WheelsHostScreen& screen = Launch();
        EXPECT_EQ(screen.GetWheels(), c.wheels);
        EXPECT_EQ(screen.GetTarget(), c.target);
        EXPECT_EQ(screen.GetOrientations().size(), size_t(c.wheels));
        EXPECT_EQ(screen.Count("SOUND_WHEELS2D_LEVEL_FINISHED"), c.finishedSounds);
        for (int arm = 1; arm <= 6; ++arm)
            EXPECT_EQ(screen.GetWheelButtons()[size_t(arm - 1)]->IsActive(), arm <= c.wheels) << arm;
        const bool logged = std::any_of(log.Lines().begin(), log.Lines().end(), [](const std::string& line) {
            return line.find("DTMinigameWheels2D_LAST_WHEELS_NR") != std::string::npos;
        });
        EXPECT_EQ(logged, c.logged);
        ExpectWheelsShowTheirOrientations();
        // The solver finishes the stage reached.
        SolveStage();
        screen.Leave();
        ASSERT_TRUE(RunUntilBack());
    }
}

TEST_F(Wheels2DScreenTest, TheResetScramblesFromTheSolvedPositionAndKeepsTheLinks)
{
    UseProfile({"TMinigameWheels2D"});
    PushWheelsOpener("K");
    WheelsHostScreen& screen = Launch();
    const std::vector<int> links = screen.GetLinks();
    TakeStatsEvents();
    PressButton(*screen.GetResetButton()->GetButton());
    EXPECT_EQ(screen.Count("SOUND_WHEELS_RESET"), 1);
    EXPECT_EQ(screen.GetLinks(), links);
    EXPECT_FALSE(screen.IsSolved());
    EXPECT_FALSE(InputOn());
    const Strings events = TakeStatsEvents();
    EXPECT_EQ(Events(events, "StageStart"), 1) << ::testing::PrintToString(events);
    Run(screen.GetResetTime() + 0.27f);
    EXPECT_FALSE(InputOn());
    Run(0.05f);
    EXPECT_TRUE(InputOn());
    ExpectWheelsShowTheirOrientations();
    ExpectGoodGlows(true);
    // The links stay through a reset; the scramble is undone by the solver.
    SolveStage();
    EXPECT_EQ(screen.GetLinks(), links);
}

TEST_F(Wheels2DScreenTest, TheRestartControlSetsThePuzzleUpAgain)
{
    UseProfile({"TMinigameWheels2D"});
    PushWheelsOpener("K");
    WheelsHostScreen& screen = Launch();
    // The set-up turns the wheels to a new scramble with this sound.
    const char* const setUpSound = "SOUND_WHEELS_ROTATE_LOOP";
    ASSERT_EQ(screen.Count(setUpSound), 1);
    // The screen is taken off and pushed again from its own leave, inside the
    // pass of its timed commands; its set-up is queued in that same pass.
    ASSERT_TRUE(Bar().GetRestartButton()->GetHitWhenHidden());
    PressButton(*Bar().GetRestartButton());
    EXPECT_TRUE(screen.IsReopening());
    EXPECT_TRUE(StepUntil([&] { return screen.Count(setUpSound) == 2; }, 400)) << "no second set-up";
    EXPECT_FALSE(screen.IsReopening());
    EXPECT_EQ(Screen(), &screen);
    EXPECT_TRUE(StepUntil([&] { return !screen.GetScreenFader()->mVisible && !Bar().IsInputBlocked(); }, 400))
        << "the screen stays covered";
    Run(screen.GetRotationTime() + 0.05f);
    EXPECT_TRUE(InputOn());
}

TEST_F(Wheels2DScreenTest, ASolvedTargetLightsItsGlowSignsAndEyesAndTheWheelGlowsFadeOverASecond)
{
    UseProfile({"TMinigameWheels2D"});
    PushWheelsOpener("D");
    WheelsHostScreen& screen = Launch();
    Scene& scene = *screen.GetCurrentScene();
    const auto fader = [&](const std::string& path) {
        const std::shared_ptr<ClipBase> clip = scene.FindObject(path);
        return clip ? std::dynamic_pointer_cast<TFaderInf>(clip->GetContent()) : nullptr;
    };
    const auto lit = [&](const std::string& path) {
        const std::shared_ptr<TFaderInf> f = fader(path);
        return f && f->IsRunning();
    };
    const auto sparkling = [&](const std::string& path) {
        const std::shared_ptr<ClipBase> clip = scene.FindObject(path);
        const auto controller =
            clip ? std::dynamic_pointer_cast<TParticleControler>(clip->GetContent()) : nullptr;
        return controller && controller->GetParticleSystem() && !controller->GetParticleSystem()->IsPaused();
    };
    const auto glowAlpha = [&](int arm) { return GlowImage(arm, "GoodGlow")->GetFader()->GetAlpha(); };
    ASSERT_NE(fader("_root.Table.CenterGlow2"), nullptr) << "the sample scene's centre glows are faders";
    EXPECT_FALSE(lit("_root.Table.CenterGlow2"));
    EXPECT_FALSE(lit("_root.Eyes2"));
    EXPECT_FALSE(lit("_root.Table.CenterWheel3"));

    // The solver's clicks come 0.52 s apart, closer than a glow's fade: a
    // glow faded out by one click and shown again by the next stays shown.
    SolveStage();
    ASSERT_FALSE(HasFatalFailure());
    Run(screen.GetRotationTime() + 0.3f);
    for (int arm = 1; arm <= 4; ++arm)
        EXPECT_TRUE(GlowImage(arm, "GoodGlow")->IsVisible()) << arm;
    // The stage-solved effects of target 2 only.
    EXPECT_TRUE(lit("_root.Table.CenterGlow2"));
    EXPECT_TRUE(lit("_root.Eyes2"));
    for (const char* sign : {"_root.Table.Sign2a", "_root.Table.Sign2b", "_root.Table.Sign2c"})
        EXPECT_TRUE(sparkling(sign)) << sign;
    EXPECT_FALSE(sparkling("_root.Table.Sign1a"));
    EXPECT_FALSE(lit("_root.Table.CenterGlow1"));
    EXPECT_FALSE(lit("_root.Eyes3"));
    Run(1.0f);
    for (int arm = 1; arm <= 4; ++arm)
        EXPECT_NEAR(glowAlpha(arm), 1.0f, 1e-3f) << arm;

    // The next stage: the glows fade out over 1.0 s and are hidden at 0.95 s;
    // the signs stop and the new target's centre symbol fades in.
    Run(4.0f - 1.3f + 0.5f);
    for (int arm = 1; arm <= 4; ++arm) {
        EXPECT_TRUE(GlowImage(arm, "GoodGlow")->IsVisible()) << arm;
        EXPECT_NEAR(glowAlpha(arm), 0.5f, 0.03f) << arm;
    }
    EXPECT_FALSE(sparkling("_root.Table.Sign2a"));
    EXPECT_TRUE(lit("_root.Table.CenterWheel3"));
    Run(0.47f);
    for (int arm = 1; arm <= 5; ++arm)
        EXPECT_FALSE(GlowImage(arm, "GoodGlow")->IsVisible()) << arm;
}

TEST_F(Wheels2DScreenTest, TheHoverGlowShowsWhileThePointerIsOverAWheel)
{
    UseProfile({"TMinigameWheels2D"});
    PushWheelsOpener("D");
    WheelsHostScreen& screen = Launch();
    const auto glow = [&](int arm) {
        const std::shared_ptr<TImageExRenderable> image = GlowImage(arm, "Glow");
        return image && image->IsVisible();
    };
    for (int arm = 1; arm <= 6; ++arm)
        EXPECT_FALSE(glow(arm)) << arm;
    const ButtonEx& second = *screen.GetWheelButtons()[1]->GetButton();
    mApp.Window().InjectMouseMove(second.mX + second.mWidth / 2, second.mY + second.mHeight / 2);
    mApp.Step(2);
    EXPECT_TRUE(glow(2));
    EXPECT_FALSE(glow(1));
    mApp.Window().InjectMouseMove(5, 5);
    mApp.Step(2);
    EXPECT_FALSE(glow(2));
}

TEST_F(Wheels2DScreenTest, LocationKsLavaBlowsFireEveryOneToFourSecondsAndDsNever)
{
    for (const char* prefix : {"K", "D"}) {
        SCOPED_TRACE(prefix);
        UseProfile({"TMinigameWheels2D"});
        PushWheelsOpener(prefix);
        WheelsHostScreen& screen = Launch();
        Run(30.0f);
        if (std::string(prefix) == "D") {
            EXPECT_TRUE(screen.mBlows.empty());
        } else {
            for (int blow = 1; blow <= 4; ++blow) {
                std::vector<float> times;
                for (const auto& [number, time] : screen.mBlows)
                    if (number == blow)
                        times.push_back(time);
                ASSERT_GE(times.size(), 7u) << blow;
                for (size_t k = 1; k < times.size(); ++k) {
                    EXPECT_GE(times[k] - times[k - 1], 1.0f - 0.015f);
                    EXPECT_LE(times[k] - times[k - 1], 4.0f + 0.015f);
                }
            }
        }
        screen.Leave();
        ASSERT_TRUE(RunUntilBack());
        // Gone with the screen: no blow while it is away.
        const size_t blows = screen.mBlows.size();
        Run(5.0f);
        EXPECT_EQ(screen.mBlows.size(), blows);
    }
}

} // namespace
} // namespace Lume::Testing
