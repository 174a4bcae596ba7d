// The menu bar's timer bar, end button and restart button on the test location
// with the sample menu scene, run on the game clock: fill and drain tick by
// tick, pauses, the run-out with its particle walk, the end button's slide and
// bounce, clicks through the window, and pictures of the draining bar and of
// the end button written under the build tree.
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/PngWriter.h"
#include "scene/ImageExRenderable.h"
#include "scene/TransModifiers.h"
#include "scene/Updatables.h"
#include "screens/MenuBarSampleFixture.h"
#include "support/RecordingImage.h"
#include "widgets/ButtonEx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>

namespace Lume::Testing {
namespace {

constexpr const char* kEndClip = "_root.MinigameEndButt.ButtonClip";

class MenuBarTimerTest : public MenuBarSampleTest {
protected:
    void SetUp() override { mBar = &PushLocationWithBar(); }

    std::shared_ptr<TImageExRenderable> Progress() const
    {
        const std::shared_ptr<ClipBase> clip = Find("_root.Progress");
        return clip ? std::dynamic_pointer_cast<TImageExRenderable>(clip->GetContent()) : nullptr;
    }
    // Ticks run until the condition holds, counting the tick that made it; -1 when it never did.
    template <class Condition> int TicksUntil(Condition done, int most)
    {
        for (int tick = 1; tick <= most; ++tick) {
            mApp.Step(1);
            if (done())
                return tick;
        }
        return -1;
    }
    // The bar in mode 2 with a full timer of that limit, just starting to drain.
    void StartFull(float limit, TMenuWidget::Callback onTimeOut = nullptr)
    {
        mBar->SetMode(2);
        mBar->StartTimer(std::move(onTimeOut), limit);
        ASSERT_NE(TicksUntil([&] { return mBar->IsDraining(); }, 200), -1);
    }
    float EndButtonY() const
    {
        const std::shared_ptr<ClipBase> clip = Find(kEndClip);
        return clip ? clip->GetPosition().y : std::numeric_limits<float>::quiet_NaN();
    }
    void WritePicture(const char* name)
    {
        const std::unique_ptr<MemoryImage> image = Picture();
        const std::string path = std::string(LUME_SCREENS_TEST_OUTPUT_DIR) + "/" + name;
        Platform::WritePng(path, image->GetBits(), 1024, 768, Platform::PngAlpha::Keep);
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    std::vector<std::string> RecordedCalls() const
    {
        TestSupport::RecordingImage recorded(1024, 768);
        Graphics g(&recorded);
        mBar->Draw(&g, LumeTransform2D());
        return recorded.mCalls;
    }
    // The vertical places of the bar's drawn pictures.
    std::vector<float> DrawnRows() const
    {
        TestSupport::RecordingImage recorded(1024, 768);
        Graphics g(&recorded);
        mBar->Draw(&g, LumeTransform2D());
        std::vector<float> rows;
        for (const LumeMatrix3& m : recorded.mMatrices)
            rows.push_back(m.m[1][2]);
        return rows;
    }
    static std::string RectText(const TRect<float>& r)
    {
        std::ostringstream out;
        out << r.mX << ',' << r.mY << ',' << r.mWidth << ',' << r.mHeight;
        return out.str();
    }
};

TEST_F(MenuBarTimerTest, FillAndDrainCountTicksInFloat)
{
    const struct {
        float limit;
        float startAt;  // the bar's fill when StartTimer comes (0: a fresh bar)
        int fullOnTick; // counted from StartTimer
        int emptyAfter; // drain ticks from full to the run-out
    } cases[] = {{60.0f, 0.0f, 101, 6001}, {6.0f, 0.0f, 101, 601}, {60.0f, 0.4f, 41, 2401}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        mBar->SetMode(2);
        if (c.startAt > 0.0f) {
            // A 1 s bar drained to 0.4, as a running minigame's would be.
            StartFull(1.0f);
            ASSERT_NE(TicksUntil([&] { return mBar->GetDisplayedFill() <= c.startAt + 1e-4f; }, 100), -1);
        }
        int runOuts = 0;
        mBar->StartTimer([&] { ++runOuts; }, c.limit);
        EXPECT_TRUE(mBar->IsFilling());
        EXPECT_EQ(mBar->GetTimeLimit(), c.limit);
        // A second start while filling is ignored, its callback with it.
        int ignored = 0;
        mBar->StartTimer([&] { ++ignored; }, 1.0f);
        EXPECT_EQ(mBar->GetTimeLimit(), c.limit);
        EXPECT_EQ(TicksUntil([&] { return !mBar->IsFilling(); }, 200), c.fullOnTick);
        EXPECT_TRUE(mBar->IsDraining());
        EXPECT_EQ(TicksUntil([&] { return runOuts > 0; }, 7000), c.emptyAfter);
        EXPECT_EQ(mBar->GetDisplayedFill(), 0.0f);
        EXPECT_FALSE(mBar->IsDraining());
        EXPECT_EQ(ignored, 0);
        // The callback stays for the next run-out.
        EXPECT_NE(mBar->GetTimeoutCallback(), nullptr);
        // Used, so that the next start runs at once.
        mBar->HideMinigameEndButton();
        mBar->SetMode(0);
    }
}

TEST_F(MenuBarTimerTest, StartOutsideModeTwoTurnsTheBarFirst)
{
    ASSERT_EQ(mBar->GetMode(), 0);
    mBar->StartTimer(nullptr, 6.0f);
    EXPECT_TRUE(mBar->IsModeChanging());
    EXPECT_FALSE(mBar->IsFilling());
    mApp.Step(199);
    EXPECT_FALSE(mBar->IsFilling());
    mApp.Step(2);
    EXPECT_EQ(mBar->GetMode(), 2);
    EXPECT_TRUE(mBar->IsFilling());
    // The limit came along with the deferred start.
    EXPECT_EQ(mBar->GetTimeLimit(), 6.0f);

    // Without the timer bar the mode stays and the fill starts at once, unseen.
    mBar->SetMode(1);
    mBar->SetTimerBarEnabled(false);
    mBar->HideModeClips();
    mApp.Step(150);
    mBar->StartTimer(nullptr, 60.0f);
    EXPECT_EQ(mBar->GetMode(), 1);
    EXPECT_FALSE(mBar->IsModeChanging());
    mApp.Step(5);
    EXPECT_FALSE(Shown("_root.Progress"));
}

TEST_F(MenuBarTimerTest, RefillAnswersFalseWhileFillingOrOutsideModeTwo)
{
    EXPECT_FALSE(mBar->RefillTimer());
    mBar->SetMode(2);
    mBar->StartTimer(nullptr, 6.0f);
    EXPECT_FALSE(mBar->RefillTimer());
    ASSERT_NE(TicksUntil([&] { return mBar->IsDraining(); }, 200), -1);
    mApp.Step(300);
    EXPECT_TRUE(mBar->RefillTimer());
    EXPECT_TRUE(mBar->IsFilling());
    EXPECT_FALSE(mBar->IsDraining());
    ASSERT_NE(TicksUntil([&] { return !mBar->IsFilling(); }, 200), -1);
    EXPECT_EQ(mBar->GetDisplayedFill(), 1.0f);
}

TEST_F(MenuBarTimerTest, PausesNestAndTheTimeLeftJumpsBackOnResume)
{
    StartFull(6.0f);
    EXPECT_NEAR(mBar->GetTimeLeft(), 6.0f, 0.011f);
    mApp.Step(100);
    EXPECT_NEAR(mBar->GetTimeLeft(), 5.0f, 0.011f);
    const float fill = mBar->GetDisplayedFill();
    EXPECT_EQ(mBar->PauseTimer(), 1);
    EXPECT_EQ(mBar->PauseTimer(), 2);
    mApp.Step(100);
    EXPECT_EQ(mBar->GetDisplayedFill(), fill);
    // The pause in progress is not taken off.
    EXPECT_NEAR(mBar->GetTimeLeft(), 4.0f, 0.011f);
    mBar->ResumeTimer();
    mApp.Step(10);
    EXPECT_EQ(mBar->GetDisplayedFill(), fill);
    mBar->ResumeTimer();
    EXPECT_NEAR(mBar->GetTimeLeft(), 5.0f, 0.011f);
    mApp.Step(1);
    EXPECT_LT(mBar->GetDisplayedFill(), fill);
    // Never below 0.
    mApp.Step(700);
    EXPECT_EQ(mBar->GetTimeLeft(), 0.0f);
}

TEST_F(MenuBarTimerTest, SetProgressCutsTheBarsPicture)
{
    const std::shared_ptr<TImageExRenderable> bar = Progress();
    ASSERT_NE(bar, nullptr);
    const float width = float(bar->miCellWidth);
    const float height = float(bar->miCellHeight);
    const struct {
        float progress;
        float sourceWidth;
    } cases[] = {{0.0f, 190.0f},  {1.0f, width - 110.0f}, {0.5f, (width - 300.0f) * 0.5f + 190.0f},
                 {-2.0f, 190.0f}, {3.0f, width - 110.0f}, {std::numeric_limits<float>::quiet_NaN(), 190.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress);
        mBar->HideModeClips();
        mBar->SetProgress(c.progress);
        EXPECT_EQ(bar->GetSourceRect().mWidth, c.sourceWidth);
        EXPECT_EQ(bar->GetSourceRect().mHeight, height);
        EXPECT_TRUE(Shown("_root.Progress"));
    }
}

TEST_F(MenuBarTimerTest, HalfDrainedBarIsDrawnAndWritten)
{
    StartFull(2.0f);
    mApp.Step(100);
    EXPECT_NEAR(mBar->GetDisplayedFill(), 0.5f, 0.01f);
    const std::shared_ptr<TImageExRenderable> bar = Progress();
    ASSERT_NE(bar, nullptr);
    const std::string cut = " " + RectText(bar->GetSourceRect()) + " ";
    const std::vector<std::string> calls = RecordedCalls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [&](const std::string& call) { return call.find(cut) != std::string::npos; }),
              1)
        << cut;
    WritePicture("menu-bar-timer.png");
}

TEST_F(MenuBarTimerTest, RunOutWalksAParticleAndBringsTheEndButton)
{
    Scene* scene = mLocation->GetCurrentScene();
    ASSERT_NE(scene, nullptr);
    const std::shared_ptr<ClipBase> root = scene->GetRoot();
    int runOuts = 0;
    StartFull(0.5f, [&] { ++runOuts; });
    ASSERT_NE(TicksUntil([&] { return runOuts > 0; }, 100), -1);
    const LumeVector2 corner = Find("_root.Progress")->GetWorldPosition();
    EXPECT_FALSE(Shown("_root.Progress"));
    EXPECT_TRUE(mBar->IsEndButtonOut());
    EXPECT_FALSE(mBar->IsEndButtonUsed());
    EXPECT_TRUE(mBar->GetEndButton()->GetHitWhenHidden());

    const std::shared_ptr<ClipBase> particle = root->FindChild("PARTICLE_COMMON_ON_TIME_END");
    ASSERT_NE(particle, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<TParticleControler>(particle->GetContent()), nullptr);
    // The bar's corner as last placed, which its cut may have moved by a fraction.
    EXPECT_NEAR(particle->GetPosition().x, corner.x + 47.0f, 1.0f);
    EXPECT_NEAR(particle->GetPosition().y, corner.y - 16.0f, 1.0f);
    // Down 60, up 60, down, up: 0.8 s each.
    const struct {
        int steps;
        float dy;
    } walk[] = {{40, 30.0f}, {40, 60.0f}, {80, 0.0f}, {80, 60.0f}, {40, 30.0f}};
    for (const auto& leg : walk) {
        mApp.Step(leg.steps);
        EXPECT_NEAR(particle->GetPosition().y, corner.y - 16.0f + leg.dy, 1.6f);
    }
    mApp.Step(42);
    EXPECT_EQ(root->FindChild("PARTICLE_COMMON_ON_TIME_END"), nullptr);
}

TEST_F(MenuBarTimerTest, EndButtonSlidesUpBouncesAndGoesDownWhenClicked)
{
    // The button's picture lies below the window until it comes out.
    const auto drawnAt = [&](float low, float high) {
        const std::vector<float> rows = DrawnRows();
        return std::any_of(rows.begin(), rows.end(), [&](float row) { return low <= row && row <= high; });
    };
    EXPECT_TRUE(drawnAt(800.0f, 800.0f));
    mBar->ShowMinigameEndButton();

    EXPECT_EQ(EndButtonY(), 0.0f);
    mApp.Step(8);
    EXPECT_NEAR(EndButtonY(), -28.8f, 0.01f);
    mApp.Step(8);
    EXPECT_NEAR(EndButtonY(), -54.0f, 0.01f);
    const auto waver = std::dynamic_pointer_cast<TWaver>(Find(kEndClip)->GetModifier());
    ASSERT_NE(waver, nullptr);
    EXPECT_EQ(waver->mfAmplitudeY, -30.0f);
    EXPECT_EQ(waver->mfSpeedY, 10.0f);
    EXPECT_EQ(waver->mfDampingY, 0.025f);
    mApp.Step(30);
    // Drawn by the scene 54 pixels up, give or take what is left of the bounce.
    EXPECT_FALSE(drawnAt(800.0f, 800.0f));
    EXPECT_TRUE(drawnAt(736.0f, 756.0f));
    WritePicture("menu-bar-end-button.png");

    // A click through the window on the button.
    const int clicks = SoundsMade("SND_COMMON_MENUCLICK");
    const ButtonEx& button = *mBar->GetEndButton();
    ClickAt(button.mX + float(button.mWidth) / 2.0f, button.mY + float(button.mHeight) / 2.0f);
    EXPECT_EQ(mLocation->mSkips, 1);
    EXPECT_EQ(SoundsMade("SND_COMMON_MENUCLICK"), clicks + 1);
    EXPECT_FALSE(button.GetHitWhenHidden());
    EXPECT_TRUE(mBar->IsEndButtonOut());
    EXPECT_TRUE(mBar->IsEndButtonUsed());
    mApp.Step(50);
    EXPECT_NEAR(EndButtonY(), 0.0f, 0.6f);
    // Not hit-testable any more: a second click reaches no one.
    ClickAt(button.mX + float(button.mWidth) / 2.0f, button.mY + float(button.mHeight) / 2.0f);
    EXPECT_EQ(mLocation->mSkips, 1);

    // Used: the next start hides it and starts.
    mBar->SetMode(2);
    mBar->StartTimer(nullptr, 6.0f);
    EXPECT_FALSE(mBar->IsEndButtonOut());
    EXPECT_TRUE(mBar->IsFilling());
}

TEST_F(MenuBarTimerTest, AnUnusedEndButtonComesBackAndTheStartIsDropped)
{
    int runOuts = 0;
    StartFull(0.1f, [&] { ++runOuts; });
    ASSERT_NE(TicksUntil([&] { return runOuts > 0; }, 20), -1);
    mBar->HideMinigameEndButton(true);
    EXPECT_TRUE(mBar->IsEndButtonOut());
    EXPECT_FALSE(mBar->GetEndButton()->GetHitWhenHidden());
    int dropped = 0;
    mBar->StartTimer([&] { ++dropped; }, 0.1f);
    EXPECT_FALSE(mBar->IsFilling());
    EXPECT_TRUE(mBar->GetEndButton()->GetHitWhenHidden());
    mApp.Step(300);
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(runOuts, 1);

    // RefreshProgress brings it out again while the flag stays, or when an empty bar asks for it.
    mBar->HideMinigameEndButton();
    mBar->RefreshProgress();
    EXPECT_TRUE(mBar->IsEndButtonOut());
    mBar->HideMinigameEndButton();
    mBar->SetShowEndButtonWhenEmpty(false);
    mBar->RefreshProgress();
    EXPECT_FALSE(mBar->IsEndButtonOut());
}

TEST_F(MenuBarTimerTest, SkipOrFinishTextAndTheRestartButton)
{
    for (const bool skip : {true, false}) {
        mBar->SetEndButtonSkip(skip);
        EXPECT_EQ(Shown("_root.MinigameEndButt.ButtonClip.SkipText"), skip);
        EXPECT_EQ(Shown("_root.MinigameEndButt.ButtonClip.FinishText"), !skip);
    }

    for (const bool visible : {true, false}) {
        mBar->SetRestartVisible(visible);
        EXPECT_EQ(Shown("_root.ExMin"), visible);
        EXPECT_EQ(mBar->GetRestartButton()->GetHitWhenHidden(), visible);
    }

    // Ignored during a mode change, else a click and the screen leaves to be opened again.
    const int clicks = SoundsMade("SND_COMMON_MENUCLICK");
    mBar->ChangeMode(1, nullptr);
    mBar->OnRestartClicked();
    EXPECT_EQ(SoundsMade("SND_COMMON_MENUCLICK"), clicks);
    EXPECT_FALSE(mLocation->IsReopening());
    mApp.Step(210);
    mBar->OnRestartClicked();
    EXPECT_EQ(SoundsMade("SND_COMMON_MENUCLICK"), clicks + 1);
    EXPECT_TRUE(mLocation->IsReopening());
}

} // namespace
} // namespace Lume::Testing
