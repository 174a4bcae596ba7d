// The menu bar's modes on the test location with the sample menu scene: the
// immediate switch, the animated change step by step on the game clock, an
// interrupted change, the timer's pause count, the buttons' tooltip (through
// mouse moves in the window) and a picture of the bar in mode 0.
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/PngWriter.h"
#include "scene/ImageExRenderable.h"
#include "scene/ImageRenderables.h"
#include "screens/MenuBarSampleFixture.h"
#include "support/RecordingImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

const std::array<const char*, 15> kModeClips = {
    "_root.Progress", "_root.E",  "_root.S",  "_root.C",  "_root.I",  "_root.RC", "_root.EE", "_root.ES",
    "_root.SE",       "_root.SS", "_root.SI", "_root.EI", "_root.II", "_root.IS", "_root.IE"};

class MenuBarModesTest : public MenuBarSampleTest {
protected:
    void SetUp() override { mBar = &PushLocationWithBar(); }

    // The shown mode clips and animations.
    std::vector<std::string> ShownModeClips() const
    {
        std::vector<std::string> shown;
        for (const char* path : kModeClips)
            if (Shown(path))
                shown.push_back(path);
        return shown;
    }
    // Every animation of the bar stopped far into its run, so that a restart shows.
    void WindAnimationsOn()
    {
        for (const char* path : kModeClips) {
            if (const std::shared_ptr<TImageExRenderable> image = ImageOf(path)) {
                image->miElapsed = 5000;
                image->mbPlaying = false;
            }
        }
    }
    bool Restarted(const std::string& path) const
    {
        const std::shared_ptr<TImageExRenderable> image = ImageOf(path);
        return image && image->mbPlaying && image->miElapsed == 0 && image->miCurrentCell == 0;
    }
    // Steps up to that game time after the call that started the clock.
    void RunTo(double seconds)
    {
        const int target = int(seconds * 100.0 + 0.5);
        mApp.Step(target - mStepsRun);
        mStepsRun = target;
    }
    void StartClock() { mStepsRun = 0; }

    int mStepsRun = 0;
};

TEST_F(MenuBarModesTest, SetModeShowsTheModesBarAlone)
{
    ASSERT_NE(mBar->GetScene(), nullptr);
    // The sample scene starts in mode 0.
    EXPECT_EQ(ShownModeClips(), std::vector<std::string>{"_root.I"});
    const struct {
        int mode;
        const char* clip;
    } cases[] = {{1, "_root.E"}, {2, "_root.S"}, {0, "_root.I"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        mBar->SetMode(c.mode);
        EXPECT_EQ(mBar->GetMode(), c.mode);
        EXPECT_EQ(ShownModeClips(), std::vector<std::string>{c.clip});
    }

    // With the timer bar off, mode 2 is refused and nothing changes.
    mBar->SetMode(1);
    mBar->SetTimerBarEnabled(false);
    mBar->SetMode(2);
    EXPECT_EQ(mBar->GetMode(), 1);
    EXPECT_EQ(ShownModeClips(), std::vector<std::string>{"_root.E"});
    mBar->SetTimerBarEnabled(true);
    mBar->SetMode(2);
    EXPECT_EQ(mBar->GetMode(), 2);

    // All fifteen go; the rest of the bar stays.
    for (const char* path : kModeClips)
        mBar->PlayClipAnimation(path);
    mBar->HideModeClips();
    EXPECT_TRUE(ShownModeClips().empty());
    EXPECT_TRUE(Shown("_root.Note"));
    EXPECT_TRUE(Shown("_root.Menu"));
}

TEST_F(MenuBarModesTest, PlayClipAnimationShowsAndRestartsOnlyAnimations)
{
    WindAnimationsOn();
    mBar->HideModeClips();
    mBar->PlayClipAnimation("_root.ES");
    EXPECT_TRUE(Shown("_root.ES"));
    EXPECT_TRUE(Restarted("_root.ES"));
    // Not an animated picture, or not there: nothing happens.
    mBar->PlayClipAnimation("_root.E");
    mBar->PlayClipAnimation("_root.NoSuchClip");
    EXPECT_EQ(ShownModeClips(), std::vector<std::string>{"_root.ES"});
}

// A started animation is drawn from the next frame on: its palettized strip is widened when it
// starts, not by that frame's drawing, and the bar drawn is the one the palettized strip gives.
TEST_F(MenuBarModesTest, PlayClipAnimationWidensTheStripItStarts)
{
    const struct {
        const char* path;
        bool hidden; // the picture hidden before the start, as a finished change leaves it
    } cases[] = {{"_root.IE", false}, {"_root.C", true}, {"_root.RC", true}, {"_root.SI", false}};
    // The compass sways a little at each drawing: out of the pictures compared.
    std::dynamic_pointer_cast<Clip>(Find("_root.Compass"))->Show(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::shared_ptr<TImageExRenderable> image = ImageOf(c.path);
        ASSERT_NE(image, nullptr);
        auto* const strip = dynamic_cast<MemoryImage*>(image->GetImage());
        ASSERT_NE(strip, nullptr);
        ASSERT_NE(strip->mColorTable, nullptr) << "the sample strip is palettized";
        mBar->HideModeClips();
        if (c.hidden)
            image->SetVisible(false);
        mBar->PlayClipAnimation(c.path);
        EXPECT_EQ(strip->mColorTable, nullptr);
        EXPECT_NE(strip->mBits, nullptr);
        const std::unique_ptr<MemoryImage> widened = Picture();
        // The strip palettized again (its few colours go back exactly) is widened by the drawing.
        ASSERT_TRUE(strip->Palletize());
        const std::unique_ptr<MemoryImage> drawn = Picture();
        EXPECT_EQ(strip->mColorTable, nullptr);
        EXPECT_TRUE(std::equal(widened->GetBits(), widened->GetBits() + 1024 * 768, drawn->GetBits()));
    }
}

// A mode's bar shown, by a switch or by a change's step, is drawn from the next frame on: its
// palettized picture (with clear pixels, so that each drawing reads 32-bit pixels) is widened then.
TEST_F(MenuBarModesTest, AShownModeBarIsWidenedAheadOfItsDrawing)
{
    const struct {
        int mode;
        char letter;
        const char* picture;
        bool byStep;
    } cases[] = {{1, 'E', "_root.E.Bar", false}, {2, 'S', "_root.S.Bar", false}, {0, 'I', "_root.I", false},
                 {1, 'E', "_root.E.Bar", true},  {2, 'S', "_root.S.Bar", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        const std::shared_ptr<ClipBase> clip = Find(c.picture);
        ASSERT_TRUE(clip);
        const auto image = std::dynamic_pointer_cast<TImageRenderable>(clip->GetContent());
        ASSERT_TRUE(image);
        auto* const bar = dynamic_cast<MemoryImage*>(image->GetImage());
        ASSERT_NE(bar, nullptr);
        mBar->SetMode(c.mode == 0 ? 1 : 0);
        ASSERT_TRUE(bar->Palletize());
        ASSERT_TRUE(bar->mHasAlpha || bar->mHasTrans);
        if (c.byStep) {
            mBar->HideModeClips();
            mBar->RunModeStep(TMenuWidget::kModeStepShowClip, c.letter, 0);
            EXPECT_NE(bar->mColorTable, nullptr) << "hidden by the step";
            mBar->RunModeStep(TMenuWidget::kModeStepShowClip, c.letter, 1);
        } else {
            mBar->SetMode(c.mode);
        }
        EXPECT_TRUE(Shown(c.picture));
        EXPECT_EQ(bar->mColorTable, nullptr);
        EXPECT_NE(bar->mBits, nullptr);
    }
}

TEST_F(MenuBarModesTest, ChangeToTheCurrentModeAnswersAtOnce)
{
    int done = 0;
    mBar->ChangeMode(0, [&] { ++done; });
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(mBar->IsModeChanging());
    EXPECT_FALSE(mBar->IsTimerPaused());
    EXPECT_TRUE(mBar->GetTrackedCommands().empty());
    EXPECT_EQ(ShownModeClips(), std::vector<std::string>{"_root.I"});
}

TEST_F(MenuBarModesTest, AnimatedChangeFollowsItsTimeline)
{
    const struct {
        int from, to;
        const char *oldClip, *transition, *newClip;
    } cases[] = {
        {0, 2, "_root.I", "_root.IS", "_root.S"},
        {1, 0, "_root.E", "_root.EI", "_root.I"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transition);
        mBar->SetMode(c.from);
        WindAnimationsOn();
        int done = 0;
        StartClock();
        mBar->ChangeMode(c.to, [&] { ++done; });

        // At once: the old bar alone, closing when it was not mode 0; the timer held.
        std::vector<std::string> expected{c.oldClip};
        if (c.from != 0)
            expected.push_back("_root.C");
        EXPECT_EQ(ShownModeClips(), expected);
        EXPECT_EQ(Restarted("_root.C"), c.from != 0);
        EXPECT_EQ(mBar->GetMode(), c.to);
        EXPECT_TRUE(mBar->IsModeChanging());
        EXPECT_TRUE(mBar->IsTimerPaused());

        RunTo(0.38);
        EXPECT_TRUE(Shown(c.oldClip));
        RunTo(0.42);
        EXPECT_EQ(ShownModeClips(), std::vector<std::string>{c.transition});
        EXPECT_TRUE(Restarted(c.transition));

        RunTo(1.48);
        EXPECT_EQ(ShownModeClips(), std::vector<std::string>{c.transition});
        RunTo(1.52);
        expected = {c.newClip};
        if (c.to != 0)
            expected.insert(expected.begin() + (c.to == 2 ? 1 : 0), "_root.RC");
        EXPECT_EQ(ShownModeClips(), expected);
        EXPECT_EQ(Restarted("_root.RC"), c.to != 0);

        RunTo(1.98);
        EXPECT_EQ(done, 0);
        EXPECT_TRUE(mBar->IsTimerPaused());
        RunTo(2.02);
        EXPECT_EQ(done, 1);
        EXPECT_FALSE(mBar->IsModeChanging());
        EXPECT_FALSE(mBar->IsTimerPaused());
        // The finish drops what the change queued 0.05 s later.
        EXPECT_FALSE(mBar->GetTrackedCommands().empty());
        RunTo(2.1);
        EXPECT_TRUE(mBar->GetTrackedCommands().empty());
        EXPECT_TRUE(mLocation->GetTrackedCommands().empty());
        RunTo(3.0);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(mBar->GetMode(), c.to);
    }
}

TEST_F(MenuBarModesTest, ModeTwoWithoutTheTimerBarEndsInModeZero)
{
    mBar->SetMode(1);
    mBar->SetTimerBarEnabled(false);
    int done = 0;
    mBar->ChangeMode(2, [&] { ++done; });
    EXPECT_EQ(done, 1);
    EXPECT_EQ(mBar->GetMode(), 0);
    EXPECT_FALSE(mBar->IsModeChanging());
    EXPECT_FALSE(mBar->IsTimerPaused());
    EXPECT_EQ(ShownModeClips(), std::vector<std::string>{"_root.I"});
}

TEST_F(MenuBarModesTest, SetModeDuringAChangeDropsItsCallbackAndItsPause)
{
    int done = 0;
    StartClock();
    mBar->ChangeMode(1, [&] { ++done; });
    RunTo(0.5);
    mBar->SetMode(0);
    EXPECT_EQ(mBar->GetPendingModeCallback(), nullptr);
    EXPECT_TRUE(mBar->GetTrackedCommands().empty());
    EXPECT_FALSE(mBar->IsModeChanging());
    // The change's pause ends with it, else the timer would stay held for good.
    EXPECT_FALSE(mBar->IsTimerPaused());
    RunTo(3.0);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(ShownModeClips(), std::vector<std::string>{"_root.I"});
    EXPECT_FALSE(mBar->IsTimerPaused());
}

TEST_F(MenuBarModesTest, InterruptedChangeEndsAtOnceInTheNewMode)
{
    std::vector<char> calls;
    StartClock();
    mBar->ChangeMode(2, [&] { calls.push_back('a'); });
    RunTo(1.0);
    mBar->ChangeMode(0, [&] { calls.push_back('b'); });
    EXPECT_EQ(calls, std::vector<char>{'b'});
    EXPECT_EQ(mBar->GetMode(), 0);
    EXPECT_FALSE(mBar->IsModeChanging());
    EXPECT_FALSE(mBar->IsTimerPaused());
    EXPECT_EQ(ShownModeClips(), std::vector<std::string>{"_root.I"});

    // Nothing of the first change comes later.
    RunTo(4.0);
    EXPECT_EQ(calls, std::vector<char>{'b'});
    EXPECT_EQ(mBar->GetMode(), 0);
    EXPECT_EQ(ShownModeClips(), std::vector<std::string>{"_root.I"});
    EXPECT_FALSE(mBar->IsTimerPaused());

    // A second request for the mode being changed to answers at once and lets the change run.
    int done = 0, again = 0;
    StartClock();
    mBar->ChangeMode(1, [&] { ++done; });
    mBar->ChangeMode(1, [&] { ++again; });
    EXPECT_EQ(again, 1);
    RunTo(2.1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(ShownModeClips(), (std::vector<std::string>{"_root.E", "_root.RC"}));
}

TEST_F(MenuBarModesTest, ChangeStartedByTheCallbackRunsToItsEnd)
{
    // As StartTimer does from a change's callback: the next change begins at once.
    int done = 0;
    StartClock();
    mBar->ChangeMode(1, [&] { mBar->ChangeMode(2, [&] { ++done; }); });
    RunTo(2.1);
    EXPECT_TRUE(mBar->IsModeChanging());
    EXPECT_TRUE(mBar->IsTimerPaused());
    RunTo(3.6);
    EXPECT_TRUE(Shown("_root.S"));
    RunTo(4.1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(mBar->GetMode(), 2);
    EXPECT_FALSE(mBar->IsModeChanging());
    EXPECT_FALSE(mBar->IsTimerPaused());
    RunTo(4.2);
    EXPECT_TRUE(mBar->GetTrackedCommands().empty());
}

TEST_F(MenuBarModesTest, PauseCountNestsAndHoldsTheTimersTime)
{
    EXPECT_EQ(mBar->PauseTimer(), 1);
    EXPECT_EQ(mBar->PauseTimer(), 2);
    mBar->ResumeTimer();
    EXPECT_TRUE(mBar->IsTimerPaused());
    mBar->ResumeTimer();
    EXPECT_FALSE(mBar->IsTimerPaused());
    // Never below zero.
    mBar->ResumeTimer();
    EXPECT_EQ(mBar->PauseTimer(), 1);
    mBar->ResumeTimer();
}

TEST_F(MenuBarModesTest, TooltipFollowsTheButtonsUnderTheCursor)
{
    ASSERT_NE(mBar->GetTrophiesButton(), nullptr);
    const int overBefore = SoundsMade("SND_COMMON_GUI_OVER");
    // The trophies button lies on "_root.Reset".
    mApp.Move(860, 728);
    mApp.Step(1);
    EXPECT_TRUE(mBar->IsTooltipVisible());
    EXPECT_EQ(mBar->GetTooltip()->GetText(), L"Trophies");
    // 20 s, and a fade in and out around them.
    EXPECT_EQ(mBar->GetTooltip()->GetDuration(),
              TMenuWidget::kTooltipSeconds * 1000 + int(2.0f * mBar->GetTooltip()->GetFadeTime()));
    EXPECT_EQ(SoundsMade("SND_COMMON_GUI_OVER"), overBefore + 1);

    // Drawn with the bar, 10 right of and 10 above the cursor.
    TestSupport::RecordingImage drawn(1024, 768);
    Graphics g(&drawn);
    mBar->Draw(&g, LumeTransform2D());
    TestSupport::RecordingImage alone(1024, 768);
    Graphics ga(&alone);
    mBar->GetTooltip()->DrawAt(&ga, 870, 718);
    ASSERT_FALSE(drawn.mCalls.empty());
    ASSERT_EQ(alone.mCalls.size(), 1u);
    EXPECT_EQ(drawn.mCalls.back(), alone.mCalls.back());

    // Leaving hides it at once.
    mApp.Move(500, 300);
    mApp.Step(1);
    EXPECT_FALSE(mBar->IsTooltipVisible());

    // The compass has no text: the sound alone.
    mApp.Move(170, 728);
    mApp.Step(1);
    EXPECT_FALSE(mBar->IsTooltipVisible());
    EXPECT_EQ(SoundsMade("SND_COMMON_GUI_OVER"), overBefore + 2);
}

TEST_F(MenuBarModesTest, TooltipLastsTwentySeconds)
{
    mBar->ShowTooltip(L"OK");
    EXPECT_EQ(SoundsMade("SND_COMMON_GUI_OVER"), 1);
    // The box fades in and out around the 20 s (the fade time is in milliseconds).
    const int steps = (20000 + int(2.0f * mBar->GetTooltip()->GetFadeTime())) / 10;
    mApp.Step(steps - 5);
    EXPECT_TRUE(mBar->IsTooltipVisible());
    mApp.Step(10);
    EXPECT_FALSE(mBar->IsTooltipVisible());
    // An empty text plays the sound and shows nothing.
    mBar->ShowTooltip(L"");
    EXPECT_FALSE(mBar->IsTooltipVisible());
    EXPECT_EQ(SoundsMade("SND_COMMON_GUI_OVER"), 2);
}

// The bar's channel that outweighs the two others at a point of its strip.
char DominantChannel(MemoryImage& image, int x, int y)
{
    const uint32_t pixel = image.GetBits()[y * image.GetWidth() + x];
    const int red = int((pixel >> 16) & 0xFF), green = int((pixel >> 8) & 0xFF), blue = int(pixel & 0xFF);
    if (red > green + 16 && red > blue + 16)
        return 'r';
    if (green > red + 16 && green > blue + 16)
        return 'g';
    if (blue > red + 16 && blue > green + 16)
        return 'b';
    return '-';
}

TEST_F(MenuBarModesTest, ModeZeroPictureIsWrittenUnderTheBuildTree)
{
    // The bar of mode 0 is one of the drawn clips: its whole picture at the foot of the window.
    TestSupport::RecordingImage recorded(1024, 768);
    Graphics recording(&recorded);
    mBar->Draw(&recording, LumeTransform2D());
    const auto bars = [&] {
        return std::count_if(recorded.mCalls.begin(), recorded.mCalls.end(), [](const std::string& call) {
            return call.find(" 0,0,1024,80 ") != std::string::npos;
        });
    };
    EXPECT_EQ(bars(), 1);
    ASSERT_FALSE(recorded.mMatrices.empty());
    EXPECT_NE(recorded.mCalls.front().find(" 0,0,1024,80 "), std::string::npos);
    EXPECT_EQ(recorded.mMatrices.front().m[1][2], 728.0f);
    // Halfway through a change, the animation between the modes alone.
    StartClock();
    mBar->ChangeMode(1, nullptr);
    RunTo(0.8);
    recorded.mCalls.clear();
    mBar->Draw(&recording, LumeTransform2D());
    EXPECT_EQ(bars(), 1);
    mBar->SetMode(0);

    const std::unique_ptr<MemoryImage> mode0 = Picture();
    const std::string path = std::string(LUME_SCREENS_TEST_OUTPUT_DIR) + "/menu-bar-mode0.png";
    Platform::WritePng(path, mode0->GetBits(), 1024, 768, Platform::PngAlpha::Keep);
    EXPECT_TRUE(std::filesystem::exists(path));
    // The bar of mode 0 is blue, that of mode 1 green, that of mode 2 red.
    EXPECT_EQ(DominantChannel(*mode0, 600, 692), 'b');
    const struct {
        int mode;
        char channel;
    } cases[] = {{1, 'g'}, {2, 'r'}, {0, 'b'}};
    for (const auto& c : cases) {
        mBar->SetMode(c.mode);
        EXPECT_EQ(DominantChannel(*Picture(), 600, 692), c.channel) << c.mode;
    }
}

} // namespace
} // namespace Lume::Testing
