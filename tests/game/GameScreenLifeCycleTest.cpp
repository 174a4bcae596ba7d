// The game screen's life cycle: construction, arrival, the current screen,
// play time, reset, leaving the window, closing and reopening, saving when
// covered, and the order of the overlays.
#include "game/TestScreen.h"

#include "clips/Scene.h"
#include "clips/SceneFileServices.h"
#include "clips/SceneOwner.h"
#include "graphics/MemoryImage.h"
#include "objects/HiddenObjectsList.h"
#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileFiles.h"
#include "support/CapturedLog.h"
#include "scene/Fader.h"
#include "sound/SoundInstance.h"
#include "widgets/ButtonEx.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace Lume::Testing {
namespace {

using Strings = std::vector<std::string>;

// Matches a whole line exactly, not a part of one. Tests use it when the captured log may hold
// other lines around the one they look for.
bool Contains(const Strings& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(GameScreenTest, PointsComeFromTheApplicationsVariablesAndScreensAreNumberedInOrder)
{
    // The temporary screen dies at the end of this statement, yet the next one still gets number
    // 2. Numbers are counted per construction and not handed out again.
    EXPECT_EQ(MakeTestScreen()->GetInstanceNumber(), 1);
    EXPECT_EQ(MakeTestScreen()->GetInstanceNumber(), 2);

    // Each value falls back to -66 on its own. The second case sets the trace points alone and
    // expects -66 and 20, the third sets neither.
    const struct {
        const char* variables;
        int observable;
        int trace;
    } cases[] = {
        {"<var name=\"OBSERVABLE_REVEALED\" value=\"10\"/><var name=\"CHILD_TRACE_REVEALED\" value=\"20\"/>", 10, 20},
        {"<var name=\"CHILD_TRACE_REVEALED\" value=\"20\"/>", -66, 20},
        {"", -66, -66},
    };
    // LoadVariables gets a bare name such as "Points0", and the file lies at
    // properties/Points0.xml below this folder. The test therefore has to change the current
    // folder, and remembers the old one for the end.
    const std::filesystem::path folder = mEnvironment.Path() / "points";
    std::filesystem::create_directories(folder / "properties");
    const std::string previousFolder = Platform::CurrentFolder();
    ASSERT_TRUE(Platform::ChangeFolder(folder.string()));
    InstallSceneFileServices();
    int index = 0;
    for (const auto& c : cases) {
        const std::string name = "Points" + std::to_string(index++);
        // The unnamed stream closes at the end of this statement, so the file is complete on disk
        // before LoadVariables reads it.
        std::ofstream(folder / "properties" / (name + ".xml"))
            << "<scene><root/><variables>" << c.variables << "</variables></scene>";
        mApp.LoadVariables(name);
        // The screen has to be made after the variables are loaded, since its points are expected
        // to come from them.
        const std::shared_ptr<TestScreen> screen = MakeTestScreen();
        EXPECT_EQ(screen->GetObservablePoints(), c.observable) << c.variables;
        EXPECT_EQ(screen->GetTracePoints(), c.trace) << c.variables;
    }
    // The file reader and the current folder belong to the whole process. Both are put back so
    // that later tests do not read from this test's folder.
    SetVariablesFileReader({});
    Platform::ChangeFolder(previousFolder);
    // Two screens above and three from the table give 5. The count covers every screen made in
    // this test, although none is alive any more.
    EXPECT_EQ(GamesBase::GetInstanceCount(), 5);
}

// Everything checked here happens inside PushScreen, with no step in between. The profile, the
// queued notice and the log capture therefore have to be in place before the push.
TEST_F(GameScreenTest, ArrivingAddsTheFaderLaysOutTheBarStartsTheLevelAndDelaysTheFirstNotice)
{
    ActivateTestProfile();
    GamesBase::QueueTrophyNotice(L"Cup", 7);
    const std::shared_ptr<TestScreen> screen = MakeTestScreen();
    screen->mStartOnArrival = false;
    CapturedLog log;
    mApp.PushScreen(screen, false);
    ASSERT_NE(screen->GetScreenFader(), nullptr);
    EXPECT_TRUE(mApp.mpWidgetManager->HasWidget(screen->GetScreenFader().get()));
    EXPECT_EQ(BarOf(*screen)->mCalls, Strings{"LoadLayout"});
    EXPECT_EQ(TakeStatsEvents(), Strings{"LevelStart"});
    ASSERT_EQ(GamesBase::GetNoticeQueue().size(), 1u);
    // Arriving leaves the notice in the queue and sets its delay to 11, so it waits instead of
    // showing over the new screen.
    EXPECT_FLOAT_EQ(GamesBase::GetNoticeQueue().front()->delay, 11.0f);
    ASSERT_FALSE(log.Lines().empty());
    // Being the last line logged, it follows whatever else the arrival writes to the log.
    EXPECT_EQ(log.Lines().back(), "AddedToManager - TestScreen");
    EXPECT_FALSE(screen->IsReopening());
}

TEST_F(GameScreenTest, ASecondArrivalOfTheSameScreenIsRefusedByTheStatistics)
{
    ActivateTestProfile();
    // Without a fade image: a second arrival would otherwise make a second fader.
    const std::shared_ptr<TestScreen> screen = MakeTestScreen();
    screen->SetImage(nullptr);
    screen->mStartOnArrival = false;
    mApp.PushScreen(screen, false);
    CapturedLog log;
    // The qualified name skips virtual dispatch and calls the base class's arrival directly, as if
    // the same screen had been added twice.
    screen->GamesBase::AddedToManager(mApp.mpWidgetManager.get());
    EXPECT_TRUE(Contains(log.Lines(), "Error : Second call of LevelStart !"));
    // One event for two arrivals: the refused call logs its error and leaves the statistics as
    // they were.
    EXPECT_EQ(TakeStatsEvents(), Strings{"LevelStart"});
}

TEST_F(GameScreenTest, TheScreenIsCurrentFromItsFirstTickUntilItLeaves)
{
    // PopToFirstScreen keeps the bottom screen. Without this widget the tested screen would itself
    // be the first one and would stay.
    AddTestWidget();
    const std::shared_ptr<TestScreen> screen = PushTestScreen();
    // Being pushed is not enough. The screen becomes current in its update, so both pointers are
    // still null until the first step.
    EXPECT_EQ(GamesBase::GetCurrent(), nullptr);
    EXPECT_EQ(SceneOwner::GetCurrent(), nullptr);
    mApp.Step();
    EXPECT_EQ(GamesBase::GetCurrent(), screen.get());
    EXPECT_EQ(SceneOwner::GetCurrent(), static_cast<SceneOwner*>(screen.get()));
    mApp.PopToFirstScreen();
    EXPECT_EQ(GamesBase::GetCurrent(), nullptr);
    EXPECT_EQ(SceneOwner::GetCurrent(), nullptr);
}

// One step is 10 ms, so 200 steps are two seconds. The profile's active time, the level's total
// time and a named timer of the screen have to advance together.
TEST_F(GameScreenTest, PlayTimeFollowsTheClockOnlyWhileTheMenuIsClosedAndAProfileIsActive)
{
    const std::shared_ptr<PlayerProfile> profile = ActivateTestProfile();
    const std::shared_ptr<TestScreen> screen = PushTestScreen();
    screen->ResetTimer("stopwatch");
    const sLevelInfo* level = profile->GetStatsCollector()->FindLevel(screen->GetInstanceNumber());
    ASSERT_NE(level, nullptr);
    // Checks the three clocks against one value within a millisecond. The text names the phase in
    // a failure message.
    const auto expectTime = [&](float seconds, const char* when) {
        EXPECT_NEAR(profile->mfActiveTime, seconds, 1e-3f) << when;
        EXPECT_NEAR(level->totalTime, seconds, 1e-3f) << when;
        EXPECT_NEAR(screen->GetTimer("stopwatch"), seconds, 1e-3f) << when;
    };

    // Time is the difference between two readings of the clock. The first pass has nothing to
    // subtract from and adds 0, so the next 200 steps give exactly 2.0.
    mApp.Step();
    expectTime(0.0f, "the first pass has no previous reading");
    mApp.Step(200);
    expectTime(2.0f, "two seconds of steps");

    RecordingMenu* bar = BarOf(*screen);
    bar->mMenuOpen = true;
    mApp.Step(100);
    expectTime(2.0f, "menu open");
    EXPECT_TRUE(bar->mMenuOpenAsked);
    bar->mMenuOpen = false;
    // One step after closing adds 0.01 and not 1.01. The previous reading keeps moving while the
    // menu is open, or the whole second spent there would be added at once.
    mApp.Step();
    expectTime(2.01f, "the menu's time is not counted after it closes");

    // The local pointer keeps the profile and its level record alive. The screen merely no longer
    // finds an active profile, and its timer stands still at 2.01.
    SetActiveProfile(nullptr);
    mApp.Step(100);
    EXPECT_NEAR(screen->GetTimer("stopwatch"), 2.01f, 1e-3f) << "no profile";
}

// Gives the screen one of each thing a reset must drop: a scene, a command, a hidden objects list,
// a looping sound and exclusive input. A plain Reset is then compared with a click on the restart
// button.
TEST_F(GameScreenTest, ResetCancelsTrackedWorkDropsListsReloadsTheBarAndForgetsTheScene)
{
    ActivateTestProfile();
    const std::shared_ptr<TestScreen> screen = PushTestScreen();
    mApp.Step(50);
    ASSERT_NE(screen->GetCurrentScene(), nullptr);
    int runs = 0;
    screen->AddCommand([&] { ++runs; }, 10.0f, 0.0f);
    const auto list = std::make_shared<HiddenObjectsList>();
    screen->RegisterHiddenObjectsList(list);
    ASSERT_TRUE(screen->PlaySound(kSilentSound, 0, 1.0, true, -1.0f, false));
    // This second reference keeps the sound instance alive after the reset empties the tracked
    // list, so its release can still be checked.
    const std::shared_ptr<SoundInstance> sound = screen->GetTrackedSounds().at(0).instance;
    mApp.mpWidgetManager->mExclusiveHitMode = true;
    RecordingMenu* bar = BarOf(*screen);
    bar->mCalls.clear();
    // Called for its side effect: taking the events empties the list. The LevelStart of the
    // arrival would otherwise show up in the check after the reset.
    TakeStatsEvents();

    screen->Reset();
    EXPECT_TRUE(screen->GetTrackedCommands().empty());
    EXPECT_TRUE(screen->GetHiddenObjectsLists().empty());
    EXPECT_EQ(bar->mCalls, Strings{"LoadLayout"});
    EXPECT_FALSE(mApp.mpWidgetManager->mExclusiveHitMode);
    EXPECT_TRUE(screen->GetTrackedSounds().empty());
    EXPECT_TRUE(sound->IsReleased());
    EXPECT_EQ(screen->GetCurrentScene(), nullptr);
    EXPECT_TRUE(TakeStatsEvents().empty()) << "an ordinary reset is no restart";
    // The count is compared with its value at the reset, not with zero, so the check holds whether
    // or not the command had already run once.
    const int runsAtReset = runs;
    mApp.Step(10);
    EXPECT_EQ(runs, runsAtReset) << "the cancelled command never runs again";

    // The restart button (10001), clicked: one reset event, and the screen starts again.
    const std::shared_ptr<ButtonEx> restart = screen->CreateOverlayButton(kButtonImage, "", "", 10001);
    restart->Resize(500, 500, 40, 20);
    // The button covers x 500 to 540 and y 500 to 520, so this point lies inside it.
    mApp.Click(510, 510);
    EXPECT_EQ(TakeStatsEvents(), Strings{"LevelReset"});
    // One start came from the arrival and one from the button. The plain Reset above added none.
    EXPECT_EQ(screen->mStarts, 2);
    mApp.Step(50);
    // The set-up follows some steps after the start, so the scene is back only after these 50
    // steps.
    EXPECT_EQ(screen->mSetUps, 2);
    EXPECT_NE(screen->GetCurrentScene(), nullptr);
}

// The removal callback sits in the middle of the leaving steps. What it sees already done and what
// it sees still pending pins down the order.
TEST_F(GameScreenTest, LeavingTheWindowRunsItsStepsInOrder)
{
    const std::shared_ptr<PlayerProfile> profile = ActivateTestProfile();
    AddTestWidget();
    const std::shared_ptr<TestScreen> screen = PushTestScreen();
    mApp.Step(50);
    RecordingMenu* bar = BarOf(*screen);
    ASSERT_TRUE(screen->PlaySound(kSilentSound, 0, 1.0, true, -1.0f, false));
    const std::shared_ptr<SoundInstance> sound = screen->GetTrackedSounds().at(0).instance;
    screen->SetHintActive(true);
    mApp.mpWidgetManager->mExclusiveHitMode = true;

    CapturedLog log;
    // Each line is added only if its condition holds at the moment of the callback. The full list
    // of five therefore means that the level and exclusive input were dealt with before it, and
    // the bar, the sounds and the current screen after it.
    Strings seenByCallback;
    screen->SetOnRemoved([&] {
        if (profile->GetStatsCollector()->GetStartedCount() == 0)
            seenByCallback.push_back("level removed");
        if (!mApp.mpWidgetManager->mExclusiveHitMode)
            seenByCallback.push_back("exclusive input off");
        if (bar->mCalls.back() != "CloseAll")
            seenByCallback.push_back("bar still open");
        if (!screen->GetTrackedSounds().empty())
            seenByCallback.push_back("sounds playing");
        if (GamesBase::GetCurrent() == screen.get())
            seenByCallback.push_back("still current");
    });
    mApp.PopToFirstScreen();
    EXPECT_EQ(seenByCallback,
              (Strings{"level removed", "exclusive input off", "bar still open", "sounds playing", "still current"}));
    EXPECT_EQ(bar->mCalls.back(), "CloseAll");
    EXPECT_FALSE(screen->IsHintActive());
    EXPECT_TRUE(screen->GetTrackedSounds().empty());
    EXPECT_FALSE(sound->IsReleased()) << "faded, not cut";
    // Leaving fades the sound by 0.01 per step, so three steps take off 0.03. The reset and the
    // destructor release the sound at once instead.
    const double volume = sound->GetVolume();
    mApp.Step(3);
    EXPECT_NEAR(sound->GetVolume(), volume - 0.03, 1e-6);
    EXPECT_EQ(GamesBase::GetCurrent(), nullptr);
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines().back(), "RemovedFromManager - TestScreen");
}

TEST_F(GameScreenTest, TheDestructorLogsReleasesItsSoundsAndLeavesNoCurrentScreenBehind)
{
    // Current without ever being in the window, so only the destructor can forget it.
    std::shared_ptr<TestScreen> screen = MakeTestScreen();
    // Ticking the screen by hand is enough to make it current, without a push.
    screen->UpdateTick();
    ASSERT_EQ(GamesBase::GetCurrent(), screen.get());
    ASSERT_TRUE(screen->PlaySound(kSilentSound, 0, 1.0, true, -1.0f, false));
    const std::shared_ptr<SoundInstance> sound = screen->GetTrackedSounds().at(0).instance;
    CapturedLog log;
    // The screen was never pushed, so this is its last reference and the destructor runs here. The
    // log then holds one line, with nothing about leaving a window.
    screen.reset();
    EXPECT_EQ(log.Lines(), Strings{"Gamebase destructor"});
    EXPECT_EQ(GamesBase::GetCurrent(), nullptr);
    EXPECT_TRUE(sound->IsReleased());
}

// The paths the profile files were written to, through the durable write.
std::vector<std::string> gProfileWrites;

// Notes the path and hands the call on to the real writer. The files are really written, which the
// last check of the next test relies on.
Platform::AtomicWriteResult CountingProfileWriter(const std::string& path, std::string_view bytes, unsigned mode)
{
    gProfileWrites.push_back(path);
    return Platform::WriteFileAtomically(path, bytes, mode);
}

TEST_F(GameScreenTest, WithExitPendingTheDestructorSavesTheActiveProfileOnce)
{
    const std::shared_ptr<PlayerProfile> profile = ActivateTestProfile();
    profile->SetFileBase("Tester_01");
    gProfileWrites.clear();
    // The writer is a global hook. Passing nullptr at the end of the test takes it out again.
    SetProfileFileWriter(&CountingProfileWriter);
    // The case without a pending exit has to come first. The list of writes is cleared once before
    // the loop, so the other order would leave the saved paths in it.
    for (const bool exitPending : {false, true}) {
        std::shared_ptr<TestScreen> screen = PushTestScreen();
        mApp.Step(50);
        if (exitPending)
            screen->SetExitPending();
        // Takes the screen out of the application, so that the local pointer is the last owner and
        // the reset below really runs the destructor.
        mApp.RemoveScreen(screen.get());
        EXPECT_TRUE(gProfileWrites.empty()) << "leaving the window saves nothing";
        CapturedLog log;
        screen.reset();
        EXPECT_TRUE(Contains(log.Lines(), "Gamebase destructor"));
        // Saving once means two files, the wide strings first and the profile itself second. A
        // second save would repeat both paths.
        if (exitPending)
            EXPECT_EQ(gProfileWrites, (Strings{ProfilePath("Tester_01", "_wide_strings.xml"),
                                               ProfilePath("Tester_01", ".xml")}));
        else
            EXPECT_TRUE(gProfileWrites.empty());
    }
    SetProfileFileWriter(nullptr);
    EXPECT_TRUE(std::filesystem::exists(ProfilePath("Tester_01", ".xml")));
}

TEST_F(GameScreenTest, CloseReturnsToTheFirstScreenAndReopenStartsTheScreenAgain)
{
    const std::shared_ptr<TestWidget> first = AddTestWidget();
    const std::shared_ptr<TestScreen> screen = PushTestScreen();
    mApp.Step(50);

    CapturedLog log;
    // Reopening leaves the screen at once, but the removal and the new arrival come during the
    // following steps. The same object returns to the same place above the first screen, and no
    // location is saved.
    screen->Reopen();
    EXPECT_TRUE(screen->IsReopening());
    EXPECT_FALSE(screen->IsClosingScreen());
    EXPECT_EQ(screen->mLeaves, 1);
    mApp.Step(45);
    EXPECT_EQ(mApp.mScreens, (std::vector<ScreenRef>{first, screen}));
    EXPECT_EQ(screen->mStarts, 2);
    EXPECT_FALSE(screen->IsReopening());
    EXPECT_TRUE(mApp.mpWidgetManager->HasWidget(screen.get()));
    EXPECT_TRUE(Contains(log.Lines(), "RemovedFromManager - TestScreen"));
    EXPECT_EQ(screen->mLocationSaves, 0);
    mApp.Step(50);
    EXPECT_EQ(screen->mSetUps, 2);

    screen->Close();
    // Close saves the location inside the call, before any step, whereas Reopen above saved
    // nothing.
    EXPECT_EQ(screen->mLocationSaves, 1);
    EXPECT_TRUE(screen->IsClosingScreen());
    EXPECT_FALSE(screen->IsReopening());
    mApp.Step(45);
    EXPECT_EQ(mApp.mScreens, std::vector<ScreenRef>{first});
    EXPECT_FALSE(mApp.mpWidgetManager->HasWidget(screen.get()));
}

TEST_F(GameScreenTest, BeingCoveredSavesOnlyWhenASaveWasRequested)
{
    const std::shared_ptr<TestScreen> screen = PushTestScreen();
    // The covering is played by a direct call, with no covering screen given.
    screen->ScreenCovered(nullptr);
    EXPECT_EQ(screen->mLocationSaves, 0);
    screen->RequestSave();
    screen->ScreenCovered(nullptr);
    EXPECT_EQ(screen->mLocationSaves, 1);
    screen->Reset();
    screen->ScreenCovered(nullptr);
    EXPECT_EQ(screen->mLocationSaves, 1) << "a reset forgets the request";
}

TEST_F(GameScreenTest, TheBarsOverlayIsDrawnOverEverythingElse)
{
    const std::shared_ptr<TestScreen> screen = PushTestScreen();
    Strings drawLog;
    // The screen and its bar write into the same list, so the list shows which of them was drawn
    // first.
    screen->mDrawLog = &drawLog;
    BarOf(*screen)->mDrawLog = &drawLog;
    mApp.Step(50);
    MemoryImage frame;
    frame.Create(1024, 768);
    mApp.DrawWidgets(frame);
    EXPECT_EQ(drawLog, (Strings{"scene", "bar overlay"}));
    const std::uint32_t* bits = frame.GetBits();
    // Pixels lie row by row, 1024 to a row. The bar's overlay covers the point 1,1 and leaves 6,6
    // to the white backdrop.
    EXPECT_EQ(bits[1 * 1024 + 1], RecordingMenu::kOverlayColor) << "the bar over the backdrop";
    EXPECT_EQ(bits[6 * 1024 + 6], 0xFFFFFFFFu) << "the backdrop beside it";
}

} // namespace
} // namespace Lume::Testing
