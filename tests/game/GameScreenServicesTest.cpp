// The services a game screen offers its game code: tracked commands, tracked
// looping sounds, named timers, statistics reports and profile helpers, and
// the overlay buttons.
#include "game/TestScreen.h"

#include "profiles/GameStatsCollector.h"
#include "profiles/PlayerProfile.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "sound/SoundInstance.h"
#include "support/ForwardingSoundManager.h"
#include "widgets/ButtonEx.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace Lume::Testing {
namespace {

using Strings = std::vector<std::string>;

// --- Tracked commands -----------------------------------------------------------

TEST_F(GameScreenTest, ACommandRunsInTheNextPassAndLeavesTheTrackedListWhenItFinishes)
{
    const std::shared_ptr<TestScreen> screen = PushTestScreen();
    mApp.Step(50);
    int runs = 0;
    const std::shared_ptr<TCommand> command = screen->AddCommand([&] { ++runs; }, 0.0f, 0.0f);
    // Adding only queues the command: it does not run inside the call, even with both times at
    // zero.
    EXPECT_EQ(runs, 0);
    // The list holds the same pointer that was returned, which is what CancelCommand later takes
    // to find it.
    EXPECT_EQ(screen->GetTrackedCommands(), std::vector<std::shared_ptr<TCommand>>{command});
    mApp.Step();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(screen->GetTrackedCommands().empty());
    // More steps must not run it again, since with a zero first time it is finished after one run.
    mApp.Step(10);
    EXPECT_EQ(runs, 1);
}

TEST_F(GameScreenTest, OnlyATrackedCommandCanBeCancelled)
{
    const std::shared_ptr<TestScreen> screen = PushTestScreen();
    mApp.Step(50);
    int trackedRuns = 0;
    int directRuns = 0;
    const std::shared_ptr<TCommand> tracked = screen->AddCommand([&] { ++trackedRuns; }, 10.0f, 0.0f);
    // This command goes straight to the screen's command manager, past the screen's own list. It
    // runs just like the other one but is not tracked.
    const std::shared_ptr<TCommand> direct = screen->GetCommandManager().AddCall([&] { ++directRuns; }, 10.0f, 0.0f);
    mApp.Step();
    // Both have to be running before the cancelling starts, or the unchanged count at the end
    // would say nothing.
    ASSERT_EQ(trackedRuns, 1);
    ASSERT_EQ(directRuns, 1);

    EXPECT_TRUE(screen->CancelCommand(tracked));
    // The first cancel takes the command off the list at once, without waiting for a step, so a
    // second one finds nothing.
    EXPECT_FALSE(screen->CancelCommand(tracked)) << "no longer tracked";
    // It is still running in the manager, yet the screen refuses it because its own list decides.
    // Null is refused in the same way.
    EXPECT_FALSE(screen->CancelCommand(direct));
    EXPECT_FALSE(screen->CancelCommand(nullptr));
    mApp.Step(5);
    EXPECT_EQ(trackedRuns, 1);
    // One run before the cancelling and one in each of the five steps after it make six. With a
    // first time of 10 seconds, a command runs again on every step.
    EXPECT_EQ(directRuns, 6);
    EXPECT_TRUE(screen->GetTrackedCommands().empty());
}

// --- Sounds -------------------------------------------------------------------------

// A sound instance that logs its release and fade-out before passing them on.
class LoggedSound : public SoundInstance {
public:
    LoggedSound(std::shared_ptr<SoundInstance> inner, std::string name, std::shared_ptr<Strings> log)
        : mInner(std::move(inner)), mName(std::move(name)), mLog(std::move(log))
    {
    }
    void Release() override
    {
        // The entry is written before the call is passed on, so the log shows the order in which
        // the screen asked.
        mLog->push_back("release " + mName);
        mInner->Release();
    }
    void SetFadeOutStep(float step) override
    {
        mLog->push_back(FormatFade(step));
        mInner->SetFadeOutStep(step);
    }
    // From here on the calls are passed through without an entry. The log therefore holds releases
    // and fade-outs alone, and tests can compare it whole.
    void SetBaseVolume(double volume) override { mInner->SetBaseVolume(volume); }
    void SetBasePan(int pan) override { mInner->SetBasePan(pan); }
    void ShiftPitch(double semitones) override { mInner->ShiftPitch(semitones); }
    void SetVolume(double volume) override { mInner->SetVolume(volume); }
    void SetPan(int pan) override { mInner->SetPan(pan); }
    float GetDuration() override { return mInner->GetDuration(); }
    bool Play(bool looping, bool autoRelease) override { return mInner->Play(looping, autoRelease); }
    void Stop() override { mInner->Stop(); }
    void Pause() override { mInner->Pause(); }
    bool IsPlaying() override { return mInner->IsPlaying(); }
    bool IsReleased() override { return mInner->IsReleased(); }
    double GetVolume() override { return mInner->GetVolume(); }
    void StepFade() override { mInner->StepFade(); }

private:
    // The step is compared with the same float literal, which is exact as long as the caller
    // passes that very value. Another step shows as "other", so a changed fade speed makes the
    // comparisons fail.
    std::string FormatFade(float step) const { return "fade " + mName + (step == 0.01f ? " 0.01" : " other"); }

    std::shared_ptr<SoundInstance> mInner;
    std::string mName;
    std::shared_ptr<Strings> mLog;
};

// The application's sound manager, with every instance it makes logged as
// "#1", "#2", ... in the order they were made.
class LoggingSoundManager : public ForwardingSoundManager {
public:
    LoggingSoundManager(std::unique_ptr<SoundManager> inner, std::shared_ptr<Strings> log)
        : ForwardingSoundManager(std::move(inner)), mLog(std::move(log))
    {
    }

    std::shared_ptr<SoundInstance> CreateInstance(unsigned id) override
    {
        std::shared_ptr<SoundInstance> instance = Inner().CreateInstance(id);
        // A failed creation is passed on as null and uses up no number, so "#3" is the third
        // instance that was really made.
        if (!instance)
            return nullptr;
        // The counter goes up before it is used, so the first name is "#1". Clearing the log does
        // not set it back: a test that made four sounds goes on with "#5".
        return std::make_shared<LoggedSound>(std::move(instance), "#" + std::to_string(++mMade), mLog);
    }

private:
    std::shared_ptr<Strings> mLog;
    int mMade = 0;
};

class GameScreenSoundTest : public GameScreenTest {
protected:
    GameScreenSoundTest()
    {
        // Shared: the screens and the manager may outlive the fixture's members.
        mApp.mpSoundManager = std::make_unique<LoggingSoundManager>(std::move(mApp.mpSoundManager), mSoundLogHolder);
        // The screen is pushed after the sound manager has been wrapped, so the sounds it plays go
        // through the logging one.
        mScreen = PushTestScreen();
        mApp.Step(50);
    }

    // Tracked sounds as their log names.
    Strings Tracked() const
    {
        Strings names;
        for (const GamesBase::sTrackedSound& sound : mScreen->GetTrackedSounds())
            names.push_back(std::to_string(sound.id));
        // Writes the sound's id, in the order of the tracked list. Two loops of one sound give the
        // same text twice, unlike the numbered names in the log.
        return names;
    }

    std::shared_ptr<Strings> mSoundLogHolder = std::make_shared<Strings>();
    // Refers into the holder above, so it has to be declared after it: members are initialised in
    // the order of their declaration.
    Strings& mSoundLog = *mSoundLogHolder;
    std::shared_ptr<TestScreen> mScreen;
};

TEST_F(GameScreenSoundTest, OnlyLoopingSoundsAreTrackedAndAnUnknownNamePlaysNothing)
{
    EXPECT_TRUE(mScreen->PlaySound(kSilentSound));
    // The stop-after time of 0.5 has no effect without looping. The empty command list below shows
    // that no stop was queued for it.
    EXPECT_TRUE(mScreen->PlaySound(kSilentSound, 0, 1.0, false, 0.5f, true)) << "stop-after ignored";
    EXPECT_TRUE(mScreen->GetTrackedSounds().empty());
    EXPECT_TRUE(mScreen->GetTrackedCommands().empty());
    // Stopping looks among the tracked sounds, and a one-shot is not there, so the instance
    // receives neither a release nor a fade.
    mScreen->StopSound(kSilentSound, false);
    EXPECT_TRUE(mSoundLog.empty()) << "a one-shot sound cannot be stopped";

    EXPECT_FALSE(mScreen->PlaySound("SOUND_NOT_IN_THE_MANIFEST", 0, 1.0, true, 1.0f, true));
    // An unknown name is noticed when the sound is asked for and not when the delay ends: no
    // command is queued.
    mScreen->PlaySoundDelayed(1.0f, "SOUND_NOT_IN_THE_MANIFEST");
    EXPECT_TRUE(mScreen->GetTrackedSounds().empty());
    EXPECT_TRUE(mScreen->GetTrackedCommands().empty());

    mScreen->PlaySoundDelayed(1.0f, kSilentSound, 0, 1.0, true, -1.0f, false);
    EXPECT_EQ(mScreen->GetTrackedCommands().size(), 1u);
    // One second is 100 steps, and one more is taken so the command has certainly run. The sound
    // then appears in the tracked list because it loops.
    mApp.Step(101);
    EXPECT_EQ(mScreen->GetTrackedSounds().size(), 1u) << "played by the delayed command";
}

TEST_F(GameScreenSoundTest, ALoopStopsAfterItsTimeOfUnpausedPlayOrNeverWithMinusOne)
{
    // At 100 steps per second, 2 seconds end near step 200. In the second row 100 paused steps do
    // not count towards the time, so the end moves to about step 300.
    const struct {
        const char* name;
        float stopAfter;
        int pausedSteps;
        int fadeStep;  // 0: never
    } cases[] = {
        {"2 s", 2.0f, 0, 200},
        {"2 s with a 1 s pause", 2.0f, 100, 300},
        {"-1", -1.0f, 0, 0},
    };
    for (const auto& c : cases) {
        // The last row's ReleaseTrackedSounds may have logged a release, and a leftover entry
        // would be taken for a fade at the first step.
        mSoundLog.clear();
        ASSERT_TRUE(mScreen->PlaySound(kSilentSound, 0, 1.0, true, c.stopAfter, true)) << c.name;
        int step = 0;
        int fadedAt = 0;
        // Stops at the first entry in the log or after 600 steps. For the endless loop that is six
        // seconds, three times the longest stop time in the table.
        for (; step < 600 && fadedAt == 0; ++step) {
            // The pause begins at step 50 and covers steps 50 to 149 when 100 are asked for. With
            // zero the range is empty and the screen is never paused.
            const bool paused = step >= 50 && step < 50 + c.pausedSteps;
            mScreen->SetPaused(paused);
            mApp.Step();
            // One is added because the step with index 199 is the 200th. This also keeps zero free
            // to mean that nothing was logged.
            if (!mSoundLog.empty())
                fadedAt = step + 1;
        }
        mScreen->SetPaused(false);
        if (c.fadeStep == 0) {
            EXPECT_EQ(fadedAt, 0) << c.name;
            EXPECT_EQ(mScreen->GetTrackedSounds().size(), 1u) << c.name;
        } else {
            // One step either way is allowed for the rounding of summed frame times.
            EXPECT_NEAR(fadedAt, c.fadeStep, 1) << c.name;
            EXPECT_EQ(mSoundLog.size(), 1u) << c.name;
            // The middle of the entry is left open, because the instance number differs from row
            // to row.
            EXPECT_TRUE(mSoundLog.front().starts_with("fade ") && mSoundLog.front().ends_with(" 0.01")) << c.name;
            EXPECT_TRUE(mScreen->GetTrackedSounds().empty()) << c.name;
        }
        // Ends the loop that the last row leaves playing, so the tracked list is empty again after
        // each row.
        mScreen->ReleaseTrackedSounds();
    }
}

TEST_F(GameScreenSoundTest, StoppingByNameTakesEveryEntryOfTheIdAndTheOthersStay)
{
    // A copy of the same silent file under another name gets an id of its own, which gives the
    // test two sounds to tell apart.
    const std::filesystem::path other = mEnvironment.Path() / "other.wav";
    std::filesystem::copy_file(mEnvironment.Path() / "silent.wav", other);
    // The path is given without its extension, and a negative id means failure, which the
    // assertion below rules out.
    const int otherId = mApp.mpSoundManager->FindOrLoadSound((mEnvironment.Path() / "other").string());
    const int silentId = mApp.mpResourceManager->GetSound(kSilentSound);
    ASSERT_GE(otherId, 0);
    ASSERT_NE(otherId, silentId);

    ASSERT_TRUE(mScreen->PlaySound(kSilentSound, 0, 1.0, true, -1.0f, false));  // #1
    ASSERT_TRUE(mScreen->PlaySound(kSilentSound, 0, 1.0, true, -1.0f, false));  // #2
    // The other sound sits between entries of the first, so stopping by name has to go on past an
    // entry it keeps and must not skip one after a removal.
    ASSERT_TRUE(mScreen->PlaySoundById(otherId, 0, 1.0, true, -1.0f, false));   // #3
    ASSERT_TRUE(mScreen->PlaySound(kSilentSound, 0, 1.0, true, -1.0f, false));  // #4
    // With false the sounds are released at once, in the order they were started. With true,
    // further down, they get a fade-out step instead.
    mScreen->StopSound(kSilentSound, false);
    EXPECT_EQ(mSoundLog, (Strings{"release #1", "release #2", "release #4"}));
    EXPECT_EQ(Tracked(), Strings{std::to_string(otherId)});

    mSoundLog.clear();
    ASSERT_TRUE(mScreen->PlaySound(kSilentSound, 0, 1.0, true, -1.0f, false));  // #5
    // Only "#5" may appear here. The three released earlier have left the list and must not be
    // touched again.
    mScreen->StopSound(kSilentSound, true);
    EXPECT_EQ(mSoundLog, Strings{"fade #5 0.01"});
    EXPECT_EQ(Tracked(), Strings{std::to_string(otherId)});
}

TEST_F(GameScreenSoundTest, StoppingAllGoesLastFirstAndReleasingAllFirstFirst)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(mScreen->PlaySound(kSilentSound, 0, 1.0, true, -1.0f, false));  // #1 to #3
    // The order is part of the check: the fades run from the last sound to the first, while the
    // release below runs from the first to the last.
    mScreen->StopTrackedSounds(true);
    EXPECT_EQ(mSoundLog, (Strings{"fade #3 0.01", "fade #2 0.01", "fade #1 0.01"}));
    EXPECT_TRUE(mScreen->GetTrackedSounds().empty());

    mSoundLog.clear();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(mScreen->PlaySound(kSilentSound, 0, 1.0, true, -1.0f, false));  // #4 to #6
    // The log starts at "#4", so the three faded sounds were no longer in the list and are not
    // released a second time here.
    mScreen->ReleaseTrackedSounds();
    EXPECT_EQ(mSoundLog, (Strings{"release #4", "release #5", "release #6"}));
    EXPECT_TRUE(mScreen->GetTrackedSounds().empty());
}

// --- Timers ---------------------------------------------------------------------------

TEST_F(GameScreenTest, TimersAreMadeByResettingAndForgottenByRemoving)
{
    const std::shared_ptr<TestScreen> screen = MakeTestScreen();
    // Setting a timer that does not exist is ignored, and reading one gives zero. A timer comes
    // into being through ResetTimer, which must therefore be called first.
    screen->SetTimer("ab", 3.0f);
    EXPECT_TRUE(screen->GetTimers().empty()) << "set does not create";
    EXPECT_EQ(screen->GetTimer("ab"), 0.0f);

    // The first reset creates the timer, and a later one puts the existing timer back to zero. No
    // step is taken in this test, so the values stand still and can be compared exactly.
    screen->ResetTimer("ab");
    screen->SetTimer("ab", 3.5f);
    EXPECT_EQ(screen->GetTimer("ab"), 3.5f);
    screen->ResetTimer("ab");
    EXPECT_EQ(screen->GetTimer("ab"), 0.0f);
    EXPECT_EQ(screen->GetTimers().size(), 1u) << "restarted, not added";
    screen->ResetTimer("AB");
    EXPECT_EQ(screen->GetTimers().size(), 2u) << "names are compared exactly";

    screen->SetTimer("ab", 4.25f);
    // Removing returns the value the timer had. A second removal gives zero, the same as a timer
    // that was just reset, so the number alone does not tell whether it existed.
    EXPECT_EQ(screen->RemoveTimer("ab"), 4.25f);
    EXPECT_EQ(screen->GetTimer("ab"), 0.0f);
    EXPECT_EQ(screen->RemoveTimer("ab"), 0.0f);
    // The one left is "AB", which removing "ab" did not touch.
    EXPECT_EQ(screen->GetTimers().size(), 1u);
}

// --- Statistics and the profile ---------------------------------------------------------

TEST_F(GameScreenTest, EveryReportReachesTheListenersOfTheActiveProfile)
{
    const std::shared_ptr<PlayerProfile> profile = ActivateTestProfile();
    const std::shared_ptr<TestScreen> screen = PushTestScreen();
    // The result is thrown away on purpose: taking the events empties the record, so whatever
    // pushing the screen reported does not count towards the first row.
    TakeStatsEvents();
    const struct {
        const char* report;
        std::function<void()> call;
        Strings events;
    } cases[] = {
        {"move, correct", [&] { screen->ReportMove(true); }, {"MoveCorrect"}},
        {"move, incorrect", [&] { screen->ReportMove(false); }, {"MoveIncorrect"}},
        {"stage start", [&] { screen->ReportStageStart(); }, {"StageStart"}},
        {"stage solved", [&] { screen->ReportStageEnd(true); }, {"StageSolved"}},
        {"stage failed", [&] { screen->ReportStageEnd(false); }, {"StageFailed"}},
        {"second result true", [&] { screen->ReportStatsFlag(true); }, {"MinigameWon"}},
        {"second result false", [&] { screen->ReportStatsFlag(false); }, {"MinigameLeft"}},
        {"list finished", [&] { screen->ReportHiddenObjectsFinished(true, 4.5f); }, {"HOListCompleted"}},
        {"list failed", [&] { screen->ReportHiddenObjectsFinished(false, 2.5f); }, {"HOListAborted"}},
        {"level end", [&] { screen->ReportLevelEnd(true); }, {"LevelEnd"}},
        {"menu event", [&] { screen->ReportMenuEvent(); }, {}},
    };
    // Each round takes the events right after its call, so a row sees only its own.
    for (const auto& c : cases) {
        c.call();
        EXPECT_EQ(TakeStatsEvents(), c.events) << c.report;
    }
    const sLevelInfo* level = profile->GetStatsCollector()->FindLevel(screen->GetInstanceNumber());
    ASSERT_NE(level, nullptr);
    // Two rows report a list time, 4.5 and then 2.5. The level keeps the later one, neither the
    // larger nor the sum.
    EXPECT_EQ(level->listTime, 2.5f);
    EXPECT_EQ(screen->GetStatistics(), profile->GetStatsCollector());

    // Without a profile: nothing reported, the helpers answer false or empty.
    SetActiveProfile(nullptr);
    // The same calls are made again without a profile: they have to return quietly and must not
    // reach the old profile's listeners.
    for (const auto& c : cases) {
        c.call();
        EXPECT_TRUE(TakeStatsEvents().empty()) << c.report;
    }
    EXPECT_EQ(screen->GetStatistics(), nullptr);
    screen->MarkProfileCompleted("HOTutorial");
    EXPECT_FALSE(screen->ProfileHasCompleted("HOTutorial"));
    EXPECT_FALSE(GamesBase::SaveActiveProfile());
    // The test still holds the former profile and can see that the mark made after it was taken
    // away did not land there.
    EXPECT_FALSE(profile->HasCompleted("HOTutorial"));
}

TEST_F(GameScreenTest, PointsShowOnTheBarAndCompletedGamesAreRemembered)
{
    const std::shared_ptr<PlayerProfile> profile = ActivateTestProfile();
    const std::shared_ptr<TestScreen> screen = PushTestScreen();
    // Pushing the screen may already have made calls on the bar, so the record is emptied before
    // the points are added.
    BarOf(*screen)->mCalls.clear();
    screen->AddPoints(25);
    EXPECT_EQ(BarOf(*screen)->mCalls, Strings{"AddPoints 25"});
    // One call feeds both places: the bar is told the amount and the profile's total goes from 0
    // to 25.
    EXPECT_EQ(profile->miPoints, 25);

    EXPECT_FALSE(screen->ProfileHasCompleted("HOTutorial"));
    screen->MarkProfileCompleted("HOTutorial");
    EXPECT_TRUE(screen->ProfileHasCompleted("HOTutorial"));
    EXPECT_FALSE(GamesBase::SaveActiveProfile()) << "a profile without a file base is not saved";
}

// --- Overlay buttons -------------------------------------------------------------------------

TEST_F(GameScreenTest, AnOverlayButtonTakesItsImagesByIdAndLeavesWithTheScreen)
{
    const std::shared_ptr<TestScreen> screen = PushTestScreen();
    Font* font = mApp.mpResourceManager->GetFont(kTestFont);
    ASSERT_NE(font, nullptr);
    // The font is set before the button is created, and the check below expects the button to have
    // one.
    screen->SetFont(font);

    const std::shared_ptr<ButtonEx> button = screen->CreateOverlayButton(kButtonImage, kWhiteImage, kBlackImage, 42);
    EXPECT_EQ(button->mId, 42);
    EXPECT_EQ(button->mNormalImage, mApp.GetImage(kButtonImage));
    EXPECT_EQ(button->mOverImage, mApp.GetImage(kWhiteImage));
    EXPECT_EQ(button->mDownImage, mApp.GetImage(kBlackImage));
    // The screen itself is the listener, so presses on the button are reported to it.
    EXPECT_EQ(button->mButtonListener, screen.get());
    ASSERT_NE(button->mFont, nullptr);
    EXPECT_TRUE(button->mAlphaHitTest);
    EXPECT_EQ(button->GetRect(), TRect<int>(0, 0, 40, 20));
    EXPECT_TRUE(mApp.mpWidgetManager->HasWidget(button.get()));

    const std::shared_ptr<ButtonEx> blank = screen->CreateOverlayButton("", "", "", 0);
    EXPECT_EQ(blank->mNormalImage, nullptr);
    EXPECT_EQ(blank->mOverImage, nullptr);
    EXPECT_EQ(blank->mDownImage, nullptr);
    EXPECT_TRUE(mApp.mpWidgetManager->HasWidget(blank.get()));

    // The test keeps its own pointers to both buttons, so they stay alive and can still be looked
    // up. What is checked is that they are no longer registered with the widget manager.
    mApp.RemoveScreen(screen.get());
    EXPECT_FALSE(mApp.mpWidgetManager->HasWidget(button.get()));
    EXPECT_FALSE(mApp.mpWidgetManager->HasWidget(blank.get()));
}

} // namespace
} // namespace Lume::Testing
