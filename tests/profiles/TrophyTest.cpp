// The trophy classes: the common rules of winning, failing and resetting, the
// localized texts, and each class's rules as scripts of statistics events.
#include "ProfileTestSupport.h"
#include "app/LumeAppBase.h"
#include "profiles/PlayerProfile.h"
#include "profiles/TrophyKinds.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ProfileTesting;

// Each test gets a new fixture object, so points, notices and log lines start empty. The active
// profile and the location list are settings outside the fixture, which is why the destructor has
// to undo them.
class TrophyTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the profile already exists when it is made
    // the active one.
    TrophyTest()
    {
        PlayerProfile::SetLocationList(kLocationNames);
        SetActiveProfile(profile);
    }
    // This body runs before the members are destroyed, so the profile and the location list are
    // withdrawn first and neither carries over into the next test.
    ~TrophyTest() override
    {
        SetActiveProfile(nullptr);
        PlayerProfile::SetLocationList(nullptr);
    }

    // Keeps each notice of a win as a pair of display text and trophy ID.
    RecordingHost host;
    CapturedLog log;
    std::shared_ptr<PlayerProfile> profile = std::make_shared<PlayerProfile>();
};

// The second Complete finds the trophy already finished, so the profile stays at 25 points rather
// than 50 and the host hears of the win once.
TEST_F(TrophyTest, CompleteAddsThePointsOnceAndAnnouncesOnce)
{
    ArchTrophy trophy(25, "TROPHIES_ARCH1", 7);
    // The ID travels into the notice as its second value, so setting it here shows that it is
    // passed on.
    trophy.iID = 4;
    trophy.Complete();
    trophy.Complete();
    EXPECT_TRUE(trophy.bFinished);
    EXPECT_EQ(profile->miPoints, 25);
    ASSERT_EQ(host.notices.size(), 1u);
    // No application object exists in this test, so the name falls back to the placeholder
    // followed by the text key.
    EXPECT_EQ(host.notices[0].first, L"NO TEXT:TROPHIES_ARCH1");
    EXPECT_EQ(host.notices[0].second, 4);

    // Without an active profile or a host a win is still recorded.
    SetActiveProfile(nullptr);
    // With the profile gone as well, there is nowhere to add points and nobody to notify; Complete
    // must still set its flag.
    SetProfileHost(nullptr);
    MayaTrophy alone(10, "TROPHIES_MAYA1", 1);
    alone.Complete();
    EXPECT_TRUE(alone.bFinished);
    // Puts the fixture's host back, so the test ends with the connection it began with.
    SetProfileHost(&host);
}

// Whichever of Complete and Fail comes first decides the outcome; later calls, a reset included,
// change neither the flags nor the count.
TEST_F(TrophyTest, FinishedAndFailedAreFinal)
{
    ArchTrophy won(5, "A", 3);
    // Two lies between zero and the required three, so a reset that took effect would show as
    // zero. It also shows that Complete does not depend on the count being reached.
    won.iTotal = 2;
    won.Complete();
    won.Fail();
    won.ResetProgress();
    EXPECT_TRUE(won.bFinished);
    EXPECT_FALSE(won.bFailed);
    EXPECT_EQ(won.iTotal, 2);

    ArchTrophy lost(5, "A", 3);
    lost.iTotal = 2;
    lost.Fail();
    lost.Complete();
    lost.ResetProgress();
    EXPECT_TRUE(lost.bFailed);
    EXPECT_FALSE(lost.bFinished);
    EXPECT_EQ(lost.iTotal, 2);
    // The points and the notice come from the first trophy alone, because Complete after Fail pays
    // and announces nothing.
    EXPECT_EQ(profile->miPoints, 5);
    EXPECT_EQ(host.notices.size(), 1u);
}

TEST_F(TrophyTest, FailingATimeTrophyShowsNoRuns)
{
    SpeedTrophy sum(1, "S", 120.0f, 2);
    sum.iTotal = 1;
    sum.fTotal = 50.0f;
    sum.Fail();
    EXPECT_TRUE(sum.bFailed);
    // Fail moves the time used from 50 up to the limit of 120 and drops the counted run, so the
    // trophy reads as time used up with no runs.
    EXPECT_EQ(sum.fTotal, sum.fRequired);
    EXPECT_EQ(sum.iTotal, 0);

    EMUTTrophy each(1, "E", 120.0f, 2, 2, "TLabirynth");
    each.iTotal = 1;
    each.Fail();
    EXPECT_TRUE(each.bFailed);
    EXPECT_EQ(each.iTotal, 0);

    // Reopened by hand, because a reset passes over a failed trophy. A reset of an open one takes
    // the time to zero, whereas Fail leaves it at the limit.
    sum.bFailed = false;
    sum.iTotal = 1;
    sum.fTotal = 5.0f;
    sum.ResetProgress();
    EXPECT_EQ(sum.iTotal, 0);
    EXPECT_EQ(sum.fTotal, 0.0f);
}

// Texts are looked up at each call and not stored at construction: the same trophy goes from
// placeholder to real text once the application has the strings.
TEST_F(TrophyTest, TextsComeFromTheApplicationOrSayWhatIsMissing)
{
    ArchTrophy trophy(1, "TROPHIES_ARCH1", 7);
    trophy.sDesc = "TROPHIES_ARCH1_INFO";
    EXPECT_EQ(trophy.GetDisplayName(), L"NO TEXT:TROPHIES_ARCH1");
    EXPECT_EQ(trophy.GetDisplayDesc(), L"NO DESC:TROPHIES_ARCH1_INFO");

    // Constructing the application is enough to make it the source of the texts; the trophy is not
    // told about it.
    Lume::LumeAppBase app;
    // An application that lacks the key gives the same placeholder as no application at all.
    EXPECT_EQ(trophy.GetDisplayName(), L"NO TEXT:TROPHIES_ARCH1");
    app.SetString("TROPHIES_ARCH1", L"Young archaeologist");
    app.SetString("TROPHIES_ARCH1_INFO", L"Find seven things");
    EXPECT_EQ(trophy.GetDisplayName(), L"Young archaeologist");
    EXPECT_EQ(trophy.GetDisplayDesc(), L"Find seven things");

    // A default-constructed trophy is open, worth nothing and has placeholder keys and no icon.
    const ArchTrophy unnamed;
    EXPECT_EQ(unnamed.sName, "NO NAME");
    EXPECT_EQ(unnamed.sDesc, "NO DESCRIPTION");
    EXPECT_EQ(unnamed.iPoints, 0);
    EXPECT_EQ(unnamed.GetIcon(), nullptr);
    EXPECT_FALSE(unnamed.bFinished || unnamed.bFailed);
}

// --- Event scripts ---

using Event = void (StatsListener::*)(sLevelInfo*);

// One event with its record, sent the given number of times in a row.
struct Step {
    // A pointer to a member of the listener interface; called on a trophy it reaches that class's
    // own override, so one table can drive every kind.
    Event event;
    sLevelInfo level;
    int times = 1;
};

// Fills in the class name only; the other fields keep their defaults, so a case states just what
// matters to it.
sLevelInfo At(const char* className)
{
    sLevelInfo level;
    level.className = className;
    return level;
}

// Sets the level time and the list time alike, so one record serves events judged by either.
sLevelInfo Timed(const char* className, float seconds)
{
    sLevelInfo level = At(className);
    level.totalTime = seconds;
    level.listTime = seconds;
    return level;
}

// The state after the whole script; finished and failed both false means that the trophy is still
// open.
struct Outcome {
    bool finished;
    bool failed;
    std::int32_t total;
    float sum = -1.0f; // checked for the time-sum kind when not negative
};

struct ScriptCase {
    const char* name;
    // A factory rather than an object, so that each case starts from an untouched trophy.
    std::function<std::shared_ptr<TrophyBase>()> make;
    std::vector<Step> script;
    Outcome outcome;
    // Left empty, the log is not compared at all; it does not mean that no lines are expected.
    std::vector<std::string> logLines = {};
};

// The count is a separate member in each of three trophy families with no common accessor, so the
// family has to be found first.
std::int32_t TotalOf(const TrophyBase& trophy)
{
    if (const auto* progress = dynamic_cast<const ProgressTrophy*>(&trophy))
        return progress->iTotal;
    if (const auto* sum = dynamic_cast<const TimeSumTrophy*>(&trophy))
        return sum->iTotal;
    // A cast to a reference, so a trophy of some other family throws std::bad_cast instead of
    // yielding a made-up total.
    return dynamic_cast<const TimeEachTrophy&>(trophy).iTotal;
}

TEST_F(TrophyTest, EventScripts)
{
    // Three of five found: ending the level like this takes the count of three back to zero but
    // leaves the trophy open.
    sLevelInfo observables = At("TLocationA");
    observables.observablesFound = 3;
    observables.observablesTotal = 5;
    // Two of four found: unlike the observables above, a level end with traces left fails the
    // trophy and keeps its count.
    sLevelInfo twoTraces = At("TLocationA");
    twoTraces.tracesFound = 2;
    twoTraces.tracesTotal = 4;
    sLevelInfo allTraces = At("TLocationA");
    allTraces.tracesFound = allTraces.tracesTotal = 4;
    // A stage solved after a restart does not count, though it does not fail the trophy either.
    sLevelInfo restarted = At("TwoMatchingMinigame");
    restarted.resetCount = 1;
    // Ten seconds is well within the limit, so only the flag can keep this level from counting.
    sLevelInfo unsuccessful = Timed("TLocationB", 10.0f);
    unsuccessful.endedUnsuccessfully = true;

    // The first number in each factory is the points, 5 throughout, which the check of the profile
    // after each script relies on.
    const auto arch = [] { return std::make_shared<ArchTrophy>(5, "TROPHIES_ARCH1", 7); };
    const auto traces = [] { return std::make_shared<TracesTrophy>(5, "TROPHIES_EAGLE", 4); };
    const auto sliders = [] { return std::make_shared<SlidersTrophy>(5, "TROPHIES_SLIDERS", 3); };
    // Eight stages needed out of sixteen leaves eight to spare: eight solved elsewhere keep the
    // trophy open, while a ninth leaves only seven and fails it.
    const auto fish = [] { return std::make_shared<FishTrophy>(5, "TROPHIES_FISH", 8, 16); };
    // The sum must stay below the limit: 50 + 60 = 110 wins, while 70 + 50 = 120 starts the count
    // and the sum again from zero without failing.
    const auto speed = [] { return std::make_shared<SpeedTrophy>(5, "TROPHIES_RUNNER", 120.0f, 2); };
    // Here reaching the limit is final: 299.9 s wins, 300 s fails, and a failed trophy shows its
    // time as the full 300.
    const auto amut = [] { return std::make_shared<AMUTTrophy>(5, "TROPHIES_WHEEL", 300.0f, 1, "TMinigameWheels2D"); };
    const auto emut = [] { return std::make_shared<EMUTTrophy>(5, "TROPHIES_LABIRYNTH", 120.0f, 2, 2, "TLabirynth"); };
    const auto aafa = [] { return std::make_shared<AAFATrophy>(5, "TROPHIES_TRAP", 2, "TrapMiniGame"); };
    // A list of exactly 60 s is too slow but leaves the trophy open for another try.
    const auto hunter = [] { return std::make_shared<HoUnderTimeTrophy>(5, "TROPHIES_HUNTER1", 60.0f, 1); };
    // In contrast to the trophy above, one list at the limit or one aborted list fails this one
    // for good.
    const auto allHo = [] { return std::make_shared<AllHoUnderTimeTrophy>(5, "TROPHIES_HUNTER2", 300.0f, 3); };

    // Rows that send more events than needed check that counting stops at the win: the first sends
    // eight observables to a trophy that needs seven and expects a total of 7.
    const ScriptCase cases[] = {
        {"Arch 7, seven observables", arch, {{&StatsListener::OnObservableFound, At("TLocationA"), 8}}, {true, false, 7}},
        {"Arch, level end with observables left",
         arch,
         {{&StatsListener::OnObservableFound, observables, 3}, {&StatsListener::OnLevelEnd, observables}},
         {false, false, 0}},
        {"Maya 10, four right and one wrong",
         [] { return std::make_shared<MayaTrophy>(5, "TROPHIES_MAYA1", 10); },
         {{&StatsListener::OnItemActionCorrect, At("TLocationA"), 4},
          {&StatsListener::OnItemActionIncorrect, At("TLocationA")}},
         {false, false, 0}},
        {"Traces 4, two of four",
         traces,
         {{&StatsListener::OnTraceFound, twoTraces, 2}, {&StatsListener::OnLevelEnd, twoTraces}},
         {false, true, 2},
         {"Trace spoted!", "Trace spoted!", "NOT all traces found in 'TLocationA' : 2"}},
        {"Traces 4, four of four",
         traces,
         {{&StatsListener::OnTraceFound, allTraces, 4}, {&StatsListener::OnLevelEnd, allTraces}},
         {true, false, 4},
         {"Trace spoted!", "Trace spoted!", "Trace spoted!", "Trace spoted!", "All traces found in 'TLocationA'"}},
        {"Sliders 3, two wins then a restart",
         sliders,
         {{&StatsListener::OnMinigameWon, At("SlidersMinigame"), 2}, {&StatsListener::OnLevelReset, At("SlidersMinigame")}},
         {false, true, 2}},
        {"Sliders 3, a win elsewhere", sliders, {{&StatsListener::OnMinigameWon, At("TRiddleGame")}}, {false, false, 0}},
        {"Sliders 3, left", sliders, {{&StatsListener::OnMinigameLeft, At("SlidersMinigame")}}, {false, true, 0}},
        {"Fish 8/16, eight stages elsewhere", fish, {{&StatsListener::OnStageSolved, At("TRiddleGame"), 8}}, {false, false, 0}},
        {"Fish 8/16, a ninth", fish, {{&StatsListener::OnStageSolved, At("TRiddleGame"), 9}}, {false, true, 0}},
        {"Fish, a wrong move in the stage",
         fish,
         {{&StatsListener::OnStageStart, At("TwoMatchingMinigame")},
          {&StatsListener::OnMoveIncorrect, At("TwoMatchingMinigame")},
          {&StatsListener::OnStageSolved, At("TwoMatchingMinigame")}},
         {false, false, 0}},
        {"Fish, a clean stage counts",
         fish,
         {{&StatsListener::OnStageStart, At("TwoMatchingMinigame")},
          {&StatsListener::OnMoveIncorrect, At("TwoMatchingMinigame")},
          {&StatsListener::OnStageSolved, At("TwoMatchingMinigame")},
          {&StatsListener::OnStageStart, At("TwoMatchingMinigame")},
          {&StatsListener::OnStageSolved, At("TwoMatchingMinigame")}},
         {false, false, 1}},
        {"Fish, solved after a restart", fish, {{&StatsListener::OnStageSolved, restarted}}, {false, false, 0}},
        {"Fish finished, then a wrong move",
         [] { return std::make_shared<FishTrophy>(5, "TROPHIES_FISH", 1, 16); },
         {{&StatsListener::OnStageSolved, At("TwoMatchingMinigame")}, {&StatsListener::OnMoveIncorrect, At("TLocationA")}},
         {true, false, 0}},
        {"NoMistake, a wrong move in another game",
         [] { return std::make_shared<NoMistakeTrophy>(5, "TROPHIES_CRYS", 3, "TMemoBoard"); },
         {{&StatsListener::OnMoveCorrect, At("TMemoBoard")}, {&StatsListener::OnMoveIncorrect, At("TH1OrderGame")}},
         {false, false, 1}},
        {"NoMistake, then one in its own",
         [] { return std::make_shared<NoMistakeTrophy>(5, "TROPHIES_CRYS", 3, "TMemoBoard"); },
         {{&StatsListener::OnMoveIncorrect, At("TH1OrderGame")}, {&StatsListener::OnMoveIncorrect, At("TMemoBoard")}},
         {false, true, 0}},
        {"AAFA 2, two wins", aafa, {{&StatsListener::OnMinigameWon, At("TrapMiniGame"), 2}}, {true, false, 2}},
        {"AAFA 2, left", aafa, {{&StatsListener::OnMinigameLeft, At("TrapMiniGame")}}, {false, true, 0}},
        {"Speed 120/2, 50 s and 60 s",
         speed,
         {{&StatsListener::OnLevelEnd, Timed("TLocationA", 50.0f)}, {&StatsListener::OnLevelEnd, Timed("TLocationB", 60.0f)}},
         {true, false, 2, 110.0f}},
        {"Speed 120/2, 70 s then 50 s",
         speed,
         {{&StatsListener::OnLevelEnd, Timed("TLocationA", 70.0f)}, {&StatsListener::OnLevelEnd, Timed("TLocationB", 50.0f)}},
         {false, false, 0, 0.0f}},
        {"Speed 120/2, an unsuccessful end and a minigame",
         speed,
         {{&StatsListener::OnLevelEnd, unsuccessful}, {&StatsListener::OnLevelEnd, Timed("TRiddleGame", 10.0f)}},
         {false, false, 0, 0.0f}},
        {"AMUT 300/1, won at 299.9", amut, {{&StatsListener::OnMinigameWon, Timed("TMinigameWheels2D", 299.9f)}}, {true, false, 1}},
        {"AMUT 300/1, won at 300", amut, {{&StatsListener::OnMinigameWon, Timed("TMinigameWheels2D", 300.0f)}}, {false, true, 0, 300.0f}},
        {"AMUT 300/1, left", amut, {{&StatsListener::OnMinigameLeft, At("TMinigameWheels2D")}}, {false, true, 0, 300.0f}},
        {"EMUT 120/2/2, left once", emut, {{&StatsListener::OnMinigameLeft, At("TLabirynth")}}, {false, true, 0}},
        {"EMUT 120/2/2, two wins at 100 s", emut, {{&StatsListener::OnMinigameWon, Timed("TLabirynth", 100.0f), 2}}, {true, false, 2}},
        {"EMUT 120/2/2, a win at 120 s", emut, {{&StatsListener::OnMinigameWon, Timed("TLabirynth", 120.0f)}}, {false, true, 0}},
        {"ELUT 80/12/12, a stage failed",
         [] { return std::make_shared<ELUTTrophy>(5, "TROPHIES_RIDDLE", 80.0f, 12, 12, "TRiddleGame"); },
         {{&StatsListener::OnStageFailed, At("TRiddleGame")}},
         {false, true, 0}},
        {"HoUnderTime 60, a list of 60 s", hunter, {{&StatsListener::OnHOListCompleted, Timed("TLocationA", 60.0f)}}, {false, false, 0}},
        {"HoUnderTime 60, a list of 59.9 s", hunter, {{&StatsListener::OnHOListCompleted, Timed("TLocationA", 59.9f)}}, {true, false, 1}},
        {"AllHo 300/3, aborted", allHo, {{&StatsListener::OnHOListAborted, At("TLocationA")}}, {false, true, 0}},
        {"AllHo 300/3, a list of 300 s", allHo, {{&StatsListener::OnHOListCompleted, Timed("TLocationA", 300.0f)}}, {false, true, 0}},
    };

    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Profile, host and log are shared by the whole loop, so they are emptied before each
        // case; otherwise the points and notices of earlier wins would add up.
        profile->miPoints = 0;
        host.notices.clear();
        log.Clear();
        const std::shared_ptr<TrophyBase> trophy = c.make();
        for (const Step& step : c.script) {
            // Events take a pointer to a record they may change, so each step works on a copy,
            // which its repeats share.
            sLevelInfo level = step.level;
            for (int time = 0; time < step.times; ++time)
                ((*trophy).*step.event)(&level);
        }
        EXPECT_EQ(trophy->bFinished, c.outcome.finished);
        EXPECT_EQ(trophy->bFailed, c.outcome.failed);
        EXPECT_EQ(TotalOf(*trophy), c.outcome.total);
        // Only a case for a TimeSumTrophy may give a sum, since the reference cast throws for any
        // other kind.
        if (c.outcome.sum >= 0.0f) {
            EXPECT_EQ(dynamic_cast<TimeSumTrophy&>(*trophy).fTotal, c.outcome.sum);
        }
        EXPECT_EQ(profile->miPoints, c.outcome.finished ? 5 : 0);
        EXPECT_EQ(host.notices.size(), c.outcome.finished ? 1u : 0u);
        if (!c.logLines.empty()) {
            EXPECT_EQ(log.Lines(), c.logLines);
        }
    }
}

// A null record must be ignored by handlers that would otherwise read the times or trace counts
// from it.
TEST_F(TrophyTest, EventsWithoutARecordChangeNothing)
{
    // Each trophy here needs just one success, so a single event wrongly counted would close it.
    TracesTrophy traces(1, "T", 1);
    SpeedTrophy speed(1, "S", 10.0f, 1);
    AMUTTrophy amut(1, "A", 10.0f, 1, "X");
    HoUnderTimeTrophy hunter(1, "H", 10.0f, 1);
    traces.OnLevelEnd(nullptr);
    speed.OnLevelEnd(nullptr);
    amut.OnMinigameWon(nullptr);
    hunter.OnHOListCompleted(nullptr);
    // The list type is spelled out because a braced list of pointers to different classes has no
    // type the loop could deduce.
    for (const TrophyBase* trophy : std::initializer_list<const TrophyBase*>{&traces, &speed, &amut, &hunter})
        EXPECT_TRUE(trophy->IsOpen());
    EXPECT_EQ(speed.iTotal + amut.iTotal + hunter.iTotal, 0);
}

} // namespace
