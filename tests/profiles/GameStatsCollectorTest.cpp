/*
 * Checks how a GameStatsCollector turns screen and game events into per-screen records,
 * notifications and log lines. The fixture wires one owner and two listeners to a collector, and
 * all three write to one shared event log, so a test can compare the order of calls as well as
 * their content. AllEvents() holds the notifications as a table that several tests loop over,
 * after starting a level where a current record is needed. Comparisons cover everything gathered
 * so far, which is why the tests clear the event log or the captured log between steps.
 */
#include "ProfileTestSupport.h"
#include "profiles/GameStatsCollector.h"

#include <gtest/gtest.h>

namespace {

using namespace ProfileTesting;

class CollectorTest : public ::testing::Test {
protected:
    // The owner is handed over as a plain pointer, the listeners as shared pointers. The tests
    // expect the listeners to be called in the order they are added here.
    CollectorTest()
    {
        collector.SetOwner(&owner);
        collector.AddListener(first);
        collector.AddListener(second);
    }

    // Who received which event, in order.
    std::vector<std::string> Receivers() const
    {
        // Leaves out the record pointer, for tests that care only about who was told and in what
        // order.
        std::vector<std::string> names;
        for (const Event& event : events)
            names.push_back(event.who + ":" + event.what);
        return names;
    }

    // Members are built in this order and destroyed in reverse. The log must come before the
    // listeners that write to it, and the owner before the collector that points to it.
    EventLog events;
    RecordingListener owner{"owner", events};
    std::shared_ptr<RecordingListener> first = std::make_shared<RecordingListener>("first", events);
    std::shared_ptr<RecordingListener> second = std::make_shared<RecordingListener>("second", events);
    GameStatsCollector collector;
    // The name and number given here come back in the log lines, and the number is the key that
    // FindLevel() takes.
    FakeScreen location{"TestLocation", 1};
    FakeScreen minigame{"TRiddleGame", 2};
    CapturedLog log;
};

// One row of the event table: the name a listener should record, and the call that causes it. An
// empty call marks a row that the loops must skip.
struct EventCase {
    const char* expected;
    // The screen argument matters only to LevelEnd. The other calls name no screen and act on the
    // collector's current record.
    std::function<void(GameStatsCollector&, StatsScreen&)> raise;
};

const std::vector<EventCase>& AllEvents()
{
    // LevelStart has no call because the tests raise it themselves before looping, and a second
    // start of the same screen would be refused. LevelEnd stands in the middle on purpose or not,
    // but the rows after it still rely on the record being current, so the order also shows that
    // ending a level does not close it.
    static const std::vector<EventCase> cases = {
        {"ObservableFound", [](GameStatsCollector& c, StatsScreen&) { c.OnObservableFound(); }},
        {"TraceFound", [](GameStatsCollector& c, StatsScreen&) { c.OnTraceFound(); }},
        {"LevelReset", [](GameStatsCollector& c, StatsScreen&) { c.OnLevelReset(); }},
        {"LevelEnd", [](GameStatsCollector& c, StatsScreen& s) { c.LevelEnd(&s, true); }},
        {"LevelStart", nullptr},
        {"MoveIncorrect", [](GameStatsCollector& c, StatsScreen&) { c.OnMove(false); }},
        {"MoveCorrect", [](GameStatsCollector& c, StatsScreen&) { c.OnMove(true); }},
        {"ItemActionCorrect", [](GameStatsCollector& c, StatsScreen&) { c.OnItemAction(true); }},
        {"ItemActionIncorrect", [](GameStatsCollector& c, StatsScreen&) { c.OnItemAction(false); }},
        {"StageStart", [](GameStatsCollector& c, StatsScreen&) { c.OnStageStart(); }},
        {"StageFailed", [](GameStatsCollector& c, StatsScreen&) { c.OnStageEnd(false); }},
        {"StageSolved", [](GameStatsCollector& c, StatsScreen&) { c.OnStageEnd(true); }},
        {"MinigameLeft", [](GameStatsCollector& c, StatsScreen&) { c.OnMinigameEnd(false); }},
        {"MinigameWon", [](GameStatsCollector& c, StatsScreen&) { c.OnMinigameEnd(true); }},
        {"HOListCompleted", [](GameStatsCollector& c, StatsScreen&) { c.OnHOListEnd(true, 1.0f); }},
        {"HOListAborted", [](GameStatsCollector& c, StatsScreen&) { c.OnHOListEnd(false, 1.0f); }},
    };
    return cases;
}

TEST_F(CollectorTest, EveryEventReachesTheOwnerFirstThenTheListenersWithTheCurrentRecord)
{
    collector.LevelStart(&location);
    // The same pointer is expected for each later event, so this also checks that no event,
    // LevelEnd included, swaps the current record.
    sLevelInfo* record = collector.GetCurrent();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(events, (EventLog{{"owner", "LevelStart", record}, {"first", "LevelStart", record},
                                {"second", "LevelStart", record}}));
    for (const EventCase& eventCase : AllEvents()) {
        if (!eventCase.raise)
            continue;
        SCOPED_TRACE(eventCase.expected);
        // Without this the events of the previous row would still be in the log and the whole-log
        // comparison would fail.
        events.clear();
        eventCase.raise(collector, location);
        EXPECT_EQ(events, (EventLog{{"owner", eventCase.expected, record},
                                    {"first", eventCase.expected, record},
                                    {"second", eventCase.expected, record}}));
    }
}

TEST_F(CollectorTest, WithoutAnOwnerStageStartNotifiesNobodyAndTheOthersReachTheListeners)
{
    // Replaces the owner set by the fixture, leaving only the two listeners connected.
    collector.SetOwner(nullptr);
    collector.LevelStart(&location);
    for (const EventCase& eventCase : AllEvents()) {
        if (!eventCase.raise)
            continue;
        SCOPED_TRACE(eventCase.expected);
        events.clear();
        eventCase.raise(collector, location);
        // StageStart is the exception: with no owner the listeners are not told either. The other
        // events still go to "first" and then "second".
        if (std::string(eventCase.expected) == "StageStart")
            EXPECT_TRUE(events.empty());
        else
            EXPECT_EQ(Receivers(), (std::vector<std::string>{std::string("first:") + eventCase.expected,
                                                             std::string("second:") + eventCase.expected}));
    }
}

TEST_F(CollectorTest, WithoutACurrentRecordNothingChangesAndNobodyHears)
{
    for (const EventCase& eventCase : AllEvents()) {
        // LevelEnd is left out because it looks up the screen it is given instead of using the
        // current record, and logs an error when that screen was never started. That line would
        // break the empty-log check below.
        if (eventCase.raise && std::string(eventCase.expected) != "LevelEnd")
            eventCase.raise(collector, location);
    }
    collector.AddTime(3.0f);
    collector.SetObservablesNum(4);
    collector.SetTracesNum(4);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(collector.GetCurrent(), nullptr);

    // Once the only screen is removed there is no current record again.
    collector.LevelStart(&location);
    // Removal takes the screen off the started ones but keeps its record, so FindLevel(1) below
    // still returns it. The zero values show that later events and time no longer reach it.
    collector.LevelRemove(&location);
    events.clear();
    collector.OnObservableFound();
    collector.AddTime(3.0f);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(collector.FindLevel(1)->observablesFound, 0);
    EXPECT_EQ(collector.FindLevel(1)->totalTime, 0.0f);
}

TEST_F(CollectorTest, SecondLevelStartOfOneScreenIsRefused)
{
    collector.LevelStart(&location);
    // The first start logs and notifies too, so both logs are emptied to leave only what the
    // refused call produces.
    log.Clear();
    events.clear();
    collector.LevelStart(&location);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"Error : Second call of LevelStart !"});
    // The refused start must not be counted, or one LevelRemove would no longer be enough to close
    // the screen.
    EXPECT_EQ(collector.GetStartedCount(), 1u);
    EXPECT_TRUE(events.empty());
}

TEST_F(CollectorTest, MinigameOverLocationTakesTheEventsUntilRemoved)
{
    collector.LevelStart(&location);
    // The screen started last becomes the current one, so the find and the half second below go to
    // the minigame and leave the location at zero.
    collector.LevelStart(&minigame);
    sLevelInfo* locationRecord = collector.FindLevel(1);
    sLevelInfo* minigameRecord = collector.FindLevel(2);
    collector.OnObservableFound();
    collector.AddTime(0.5f);
    EXPECT_EQ(minigameRecord->observablesFound, 1);
    EXPECT_EQ(locationRecord->observablesFound, 0);

    // Removing the top screen makes the one beneath it current again. The next 1.5 seconds
    // therefore go to the location, while the minigame keeps its 0.5.
    collector.LevelRemove(&minigame);
    EXPECT_EQ(collector.GetCurrent(), locationRecord);
    collector.AddTime(1.5f);
    EXPECT_EQ(locationRecord->totalTime, 1.5f);
    EXPECT_EQ(minigameRecord->totalTime, 0.5f);

    events.clear();
    // A removed screen can still be ended, because LevelEnd finds the record by screen. The
    // successful end raises resetCount from 0 to 1 and listeners get the minigame's record, though
    // the location stays current.
    collector.LevelEnd(&minigame, true);
    EXPECT_EQ(minigameRecord->resetCount, 1);
    EXPECT_EQ(events.front(), (Event{"owner", "LevelEnd", minigameRecord}));
    // One event each for the owner and the two listeners.
    EXPECT_EQ(events.size(), 3u);
    EXPECT_EQ(collector.GetCurrent(), locationRecord);
}

TEST_F(CollectorTest, UnknownScreensAreLoggedAndNobodyIsNotified)
{
    // Never started, so the collector has no record for it.
    FakeScreen unknown{"TX", 77};
    // The flag picks the call: true for LevelEnd, false for LevelRemove. A null screen must be
    // handled as well and appears in the log as 'NULL'.
    struct Case {
        StatsScreen* screen;
        bool end;
        const char* line;
    };
    const Case cases[] = {
        {&unknown, true, "Error : LevelEnd called on non-indexed level 'TX' !"},
        {nullptr, true, "Error : LevelEnd called on non-indexed level 'NULL' !"},
        {&unknown, false, "Error : LevelRemove called on non-indexed level 'TX' !"},
        {nullptr, false, "Error : LevelRemove called on non-indexed level 'NULL' !"},
    };
    // A valid current record has to exist here, to show that a call with an unknown screen does
    // not fall back on it. The checks after the loop confirm that it is still started and that its
    // resetCount is still 0.
    collector.LevelStart(&location);
    events.clear();
    for (const Case& c : cases) {
        log.Clear();
        if (c.end)
            collector.LevelEnd(c.screen, true);
        else
            collector.LevelRemove(c.screen);
        EXPECT_EQ(log.Lines(), std::vector<std::string>{c.line});
    }
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(collector.GetStartedCount(), 1u);
    EXPECT_EQ(collector.FindLevel(1)->resetCount, 0);
}

TEST_F(CollectorTest, RecordsPerInstanceCountResetsAndSuccessfulEnds)
{
    // Same class name as the location but another number, so records must be kept per instance and
    // not per class.
    FakeScreen twin{"TestLocation", 3};
    collector.LevelStart(&location);
    collector.LevelStart(&twin);
    ASSERT_NE(collector.FindLevel(1), collector.FindLevel(3));
    sLevelInfo* record = collector.FindLevel(3);
    EXPECT_EQ(record->className, "TestLocation");
    EXPECT_EQ(record->screen, &twin);

    collector.OnLevelReset();
    collector.OnLevelReset();
    collector.LevelEnd(&twin, true);
    // Two resets plus one successful end make 3. A successful end counts like a reset.
    EXPECT_EQ(record->resetCount, 3);
    EXPECT_FALSE(record->endedUnsuccessfully);

    // An unsuccessful end sets the flag and leaves the count at 3.
    collector.LevelEnd(&twin, false);
    EXPECT_EQ(record->resetCount, 3);
    EXPECT_TRUE(record->endedUnsuccessfully);
    EXPECT_EQ(collector.FindLevel(1)->resetCount, 0);

    // A screen removed and added again reopens its record.
    collector.LevelRemove(&twin);
    // The pointer taken before the removal must still be the current record afterwards, so a
    // restart reuses the old record instead of making a second one.
    collector.LevelStart(&twin);
    EXPECT_EQ(collector.GetCurrent(), record);
}

TEST_F(CollectorTest, MeasuresAndHiddenObjectListTime)
{
    collector.LevelStart(&location);
    sLevelInfo* record = collector.GetCurrent();
    // Totals and found counts are separate fields: setting a total of 5 leaves the found count to
    // grow by one with each find.
    collector.SetObservablesNum(5);
    collector.SetTracesNum(6);
    collector.OnObservableFound();
    collector.OnTraceFound();
    collector.OnTraceFound();
    EXPECT_EQ(record->observablesTotal, 5);
    EXPECT_EQ(record->tracesTotal, 6);
    EXPECT_EQ(record->observablesFound, 1);
    EXPECT_EQ(record->tracesFound, 2);

    events.clear();
    // The time given replaces the stored one and is not added to it: 42.5 is followed by 7.0, not
    // 49.5. An aborted list stores its time too.
    collector.OnHOListEnd(true, 42.5f);
    EXPECT_EQ(record->listTime, 42.5f);
    EXPECT_EQ(events.front().what, "HOListCompleted");
    events.clear();
    collector.OnHOListEnd(false, 7.0f);
    EXPECT_EQ(record->listTime, 7.0f);
    EXPECT_EQ(events.front().what, "HOListAborted");
}

// Compares the full text in call order, including the blank after "sec", so changing any wording
// in the collector means changing it here.
TEST_F(CollectorTest, LogLinesAreExact)
{
    collector.LevelStart(&location);
    collector.LevelStart(&minigame);
    collector.OnMove(true);
    collector.OnMove(false);
    collector.LevelRemove(&minigame);
    collector.OnItemAction(false);
    collector.OnItemAction(true);
    collector.OnLevelReset();
    collector.OnObservableFound();
    collector.OnTraceFound();
    collector.SetObservablesNum(5);
    collector.SetTracesNum(2);
    // Logged as 2, since the fraction is cut off and not rounded. The minigame was removed before
    // any time was added and so shows 0.
    collector.AddTime(2.9f);
    collector.LevelEnd(&location, true);
    collector.LevelRemove(&location);
    const std::vector<std::string> expected = {
        "LevelEvent : LevelStart on 'TestLocation' '1'",
        "LevelEvent : LevelStart on 'TRiddleGame' '2'",
        "LevelEvent : Correct move on 'TRiddleGame' '2'",
        "LevelEvent : Incorrect move on 'TRiddleGame' '2'",
        "LevelEvent : LevelRemove on 'TRiddleGame' '2' after 0 sec ",
        "LevelEvent : Incorrect item action on 'TestLocation' '1'",
        "LevelEvent : Correct item action on 'TestLocation' '1'",
        "LevelEvent : Reset on 'TestLocation' '1'",
        "LevelEvent : Observable on 'TestLocation' '1'",
        "LevelEvent : Trace on 'TestLocation' '1'",
        "SetObservablesNum : 5 in 'TestLocation'",
        "SetTracesNum : 2 in 'TestLocation'",
        "LevelEvent : LevelEnd on 'TestLocation' '1' after 2 sec ",
        "LevelEvent : LevelRemove on 'TestLocation' '1' after 2 sec ",
    };
    EXPECT_EQ(log.Lines(), expected);
}

// Seconds are logged as whole numbers and must not overflow an int. The limit shown is 2147483520
// and not 2147483647 because floats just below 2^31 lie 128 apart, so 2^31 - 128 is the largest
// float that still fits.
TEST_F(CollectorTest, TimesPastAnIntAreLoggedAtItsLimit)
{
    // Times as a statistics file read back may hold them.
    const std::pair<float, const char*> cases[] = {
        {1e30f, "2147483520"}, {-1e30f, "-2147483520"}, {3.0e9f, "2147483520"}, {59.9f, "59"}};
    for (const auto& [seconds, logged] : cases) {
        SCOPED_TRACE(logged);
        log.Clear();
        // A new collector for each case, because AddTime adds to the record and the huge values
        // would carry over into the next one.
        GameStatsCollector stats;
        stats.LevelStart(&location);
        stats.AddTime(seconds);
        stats.LevelEnd(&location, true);
        stats.LevelRemove(&location);
        // Start, end and removal log one line each. The assertion stops the test before the lines
        // are read by index.
        ASSERT_EQ(log.Lines().size(), 3u);
        EXPECT_EQ(log.Lines()[1], std::string("LevelEvent : LevelEnd on 'TestLocation' '1' after ") + logged + " sec ");
        EXPECT_EQ(log.Lines()[2],
                  std::string("LevelEvent : LevelRemove on 'TestLocation' '1' after ") + logged + " sec ");
    }
}

TEST_F(CollectorTest, StageMinigameAndListEventsLogNothing)
{
    collector.LevelStart(&location);
    // LevelStart logs a line of its own, which must not count against the calls below.
    log.Clear();
    collector.OnStageStart();
    collector.OnStageEnd(true);
    collector.OnStageEnd(false);
    collector.OnMinigameEnd(true);
    collector.OnMinigameEnd(false);
    collector.OnHOListEnd(true, 1.0f);
    collector.OnHOListEnd(false, 1.0f);
    collector.OnProgressEnded();
    EXPECT_TRUE(log.Lines().empty());
}

} // namespace
