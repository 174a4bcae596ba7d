// The game screen's part of a saved location: its bytes, a round trip of every
// item, what a load leaves alone until the state is adopted, and damaged records.
#include "game/GamesBase.h"

#include "objects/HiddenObjectsList.h"
#include "registry/BinaryArchive.h"
#include "registry/Binders.h"
#include "registry/BoundCalls.h"
#include "registry/FunctionInfo.h"
#include "registry/SavedState.h"
#include "support/CapturedLog.h"
#include "registry/StoredPointers.h"
#include "scene/Command.h"
#include "scene/CommandManager.h"

#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/weak_ptr.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// What the saved callbacks are bound to; it saves a tag so that the loaded
// copy can be told apart.
class ExitProbe {
public:
    void mOnExit() { ++calls; }

    std::int32_t tag = 0;
    int calls = 0;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar& tag;
    }
};

// Defined at namespace scope, so it is constructed along with the test registrations, before a
// test body can save or load a callback bound to mOnExit.
const Lume::nsFunctionInfo::cFunctionInfo<void (ExitProbe::*)()> gExitProbeInfo("ExitProbe::mOnExit",
                                                                                &ExitProbe::mOnExit);

// Binds through BindMember because a plain lambda is written as no callback, which
// ALambdaExitCallbackIsSavedAsNone checks. Fill uses it for both commands and for the exit
// callback, so one probe counts all their calls.
std::function<void()> ProbeCall(const std::shared_ptr<ExitProbe>& probe)
{
    return Lume::BindMember(&ExitProbe::mOnExit, probe);
}

// Overrides Start and Leave with empty bodies so that a bare screen can be built without a game
// behind it. SetPoints writes the two members directly, giving the record known values at known
// offsets.
class StateScreen : public GamesBase {
public:
    StateScreen() : GamesBase(nullptr) {}
    void Start() override {}
    void Leave() override {}
    void SetPoints(std::int32_t observable, std::int32_t trace)
    {
        mObservablePoints = observable;
        mTracePoints = trace;
    }
};

// The screen's record behind the objects it refers to, as a location writes them.
struct SavedObjects {
    std::shared_ptr<ExitProbe> probe;
    std::shared_ptr<HiddenObjectsList> list;
};

// Writes the probe, then the list, then the screen's own state; Load has to read in this same
// order. The default argument writes two null pointers. A failed save marks the test as failed but
// still returns whatever bytes were produced.
Bytes Save(const StateScreen& screen, const SavedObjects& objects = {})
{
    Bytes bytes;
    EXPECT_TRUE(Lume::SaveToBytes(bytes, "location", [&](Lume::BinaryOArchive& ar) {
        ar << objects.probe;
        ar << objects.list;
        screen.SaveGamesBaseState(ar);
    }));
    return bytes;
}

bool Load(const Bytes& bytes, StateScreen& screen, SavedObjects& objects)
{
    // The result is kept in a variable because the clean-up has to run after a failed load as well
    // as after a good one.
    const bool loaded = Lume::LoadFromBytes(bytes, "location.locsave", [&](Lume::BinaryIArchive& ar) {
        ar >> objects.probe;
        ar >> objects.list;
        screen.LoadGamesBaseState(ar);
    });
    // Drops the pointer fix-ups left by this load, so they can't carry over into the next one. The
    // truncation test runs a load for every possible length in one process.
    Lume::ClearPendingFixups();
    return loaded;
}

// Copies instead of casting, because a field may start at an offset that is not aligned for an
// int. The caller must make sure that four bytes exist at the offset.
std::int32_t Int32At(const Bytes& bytes, std::size_t at)
{
    std::int32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
}

// Returns the offset of the first match, or bytes.size() when there is none, so callers check that
// the result is below the size before using it.
std::size_t Find(const Bytes& bytes, const Bytes& part)
{
    const auto found = std::search(bytes.begin(), bytes.end(), part.begin(), part.end());
    return found == bytes.end() ? bytes.size() : static_cast<std::size_t>(found - bytes.begin());
}

std::vector<std::wstring> QueueNames()
{
    std::vector<std::wstring> names;
    for (const auto& notice : GamesBase::GetNoticeQueue())
        names.push_back(notice->name);
    return names;
}

class GamesBaseStateTest : public ::testing::Test {
protected:
    // The notice queue and the current screen are static and outlive a fixture, so they are reset
    // on both sides of a test. The destructor's body runs while the two screens still exist.
    GamesBaseStateTest() { GamesBase::ResetProcessState(); }
    ~GamesBaseStateTest() override { GamesBase::ResetProcessState(); }

    // A state with every item set: two commands (one tracked), two timers,
    // save requested, an exit callback on the probe, a list and two notices,
    // the first shown (the screen is paused).
    void Fill()
    {
        mObjects.probe = std::make_shared<ExitProbe>();
        mObjects.probe->tag = 7;
        mObjects.list = std::make_shared<HiddenObjectsList>();
        mScreen.SetPoints(10, 20);
        // AddCommand returns a command that the screen also tracks, while the AddCall below goes
        // straight to the manager. After a load that gives two commands but one tracked. The
        // delays 5 and 7 tell them apart.
        mTracked = mScreen.AddCommand(ProbeCall(mObjects.probe), 0.0f, 5.0f);
        mScreen.GetCommandManager().AddCall(ProbeCall(mObjects.probe), 0.0f, 7.0f);
        mScreen.ResetTimer("ab");
        mScreen.SetTimer("ab", 1.5f);
        mScreen.ResetTimer("c");
        mScreen.RequestSave();
        mScreen.SetOnRemoved(ProbeCall(mObjects.probe));
        mScreen.RegisterHiddenObjectsList(mObjects.list);
        GamesBase::QueueTrophyNotice(L"First", 1);
        GamesBase::QueueTrophyNotice(L"Second", 2);
        // A delay of 0 stands for a notice already on screen; 3.5 is one still waiting. Adoption
        // treats the two differently, so both are needed.
        GamesBase::GetNoticeQueue().front()->delay = 0.0f;
        GamesBase::GetNoticeQueue().back()->delay = 3.5f;
        mScreen.SetPaused(true);
    }

    // Globals a load must not touch: another queue and another current screen.
    void ReplaceGlobals()
    {
        GamesBase::ClearNoticeQueue();
        GamesBase::QueueTrophyNotice(L"Live", 3);
        mOther.UpdateTick();
        // A failed ASSERT returns from this helper alone, and the calling test carries on.
        ASSERT_EQ(GamesBase::GetCurrent(), &mOther);
    }

    void ExpectGlobalsUntouched(std::size_t at = 0)
    {
        // The live queue must still hold its one notice with the delay of 1.0 it was queued with.
        // The argument is printed on failure, which tells the truncation test which length broke
        // it.
        EXPECT_EQ(QueueNames(), std::vector<std::wstring>{L"Live"}) << at;
        EXPECT_EQ(GamesBase::GetNoticeQueue().front()->delay, 1.0f) << at;
        EXPECT_EQ(GamesBase::GetCurrent(), &mOther) << at;
    }

    StateScreen mScreen;
    StateScreen mOther;
    SavedObjects mObjects;
    std::shared_ptr<TCommand> mTracked;
};

TEST_F(GamesBaseStateTest, TheRecordFollowsTheWidgetPartInItsOrder)
{
    mScreen.SetPoints(10, 20);
    mScreen.ResetTimer("ab");
    mScreen.SetTimer("ab", 1.5f);
    mScreen.RequestSave();
    mScreen.Close();
    const Bytes bytes = Save(mScreen);

    // The same prefix saved without the screen's own fields: two null pointers, as Save writes by
    // default, then the widget part. Its size is therefore the offset at which the points begin.
    Bytes widget;
    ASSERT_TRUE(Lume::SaveToBytes(widget, "location", [&](Lume::BinaryOArchive& ar) {
        ar << std::shared_ptr<ExitProbe>();
        ar << std::shared_ptr<HiddenObjectsList>();
        mScreen.SaveWidgetState(ar);
    }));
    // Nine bytes are read after the widget part: two 4-byte integers and one flag byte.
    ASSERT_GT(bytes.size(), widget.size() + 9);
    EXPECT_TRUE(std::equal(widget.begin(), widget.end(), bytes.begin())) << "the widget part comes first";
    std::size_t at = widget.size();
    EXPECT_EQ(Int32At(bytes, at), 10) << "observable points";
    EXPECT_EQ(Int32At(bytes, at + 4), 20) << "trace points";
    EXPECT_EQ(bytes[at + 8], 1) << "save requested";

    // One timer: its count, then {1.5, "ab"}; then the exit callback (none:
    // the single byte 1) and the empty notice queue close the record.
    const Bytes timer = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x3F, 0x02, 0x00, 0x00, 0x00, 0x61, 0x62, 0x01};
    // The pattern is 15 bytes long: 4 for the count, 4 for 1.5 (0x3FC00000, low byte first), 4 for
    // the name length, 2 for the letters and 1 for the missing callback.
    const std::size_t timerAt = Find(bytes, timer);
    ASSERT_LT(timerAt, bytes.size());
    // Searches again from one byte past the first match. Find reports a miss as the size of what
    // it searched, here bytes.size() - timerAt - 1, so equality means there is no second copy.
    EXPECT_EQ(Find(Bytes(bytes.begin() + std::ptrdiff_t(timerAt) + 1, bytes.end()), timer),
              bytes.size() - timerAt - 1)
        << "written once";
    const std::size_t queueAt = timerAt + timer.size();
    ASSERT_LE(queueAt + 4, bytes.size());
    EXPECT_EQ(Int32At(bytes, queueAt), 0) << "no notices";
    // Closing comes before the tracked commands (an empty vector: its count and item version).
    EXPECT_EQ(bytes[timerAt - 9], 1) << "closing";
    // Counting back from the timers: 4 bytes of item version, then 4 of count, which puts the
    // count at -8 and the closing flag at -9.
    EXPECT_EQ(Int32At(bytes, timerAt - 8), 0) << "no tracked commands";
}

TEST_F(GamesBaseStateTest, EveryItemRoundTripsAndWaitsForAdoption)
{
    Fill();
    const Bytes bytes = Save(mScreen, mObjects);
    // Must come after Save, since the two notices are written from the global queue that this call
    // replaces.
    ReplaceGlobals();

    StateScreen loaded;
    SavedObjects objects;
    ASSERT_TRUE(Load(bytes, loaded, objects));
    ExpectGlobalsUntouched();
    ASSERT_NE(objects.probe, nullptr);
    EXPECT_EQ(objects.probe->tag, 7);

    EXPECT_EQ(loaded.GetObservablePoints(), 10);
    EXPECT_EQ(loaded.GetTracePoints(), 20);
    EXPECT_TRUE(loaded.IsSaveRequested());
    EXPECT_TRUE(loaded.IsPaused());
    const TCommandVector& commands = loaded.GetCommandManager().GetCommands();
    ASSERT_EQ(commands.size(), 2u);
    ASSERT_EQ(loaded.GetTrackedCommands().size(), 1u);
    // Compares pointers: the command was saved through two containers and must come back as one
    // shared object, or finishing it in the manager would not clear the tracked list.
    EXPECT_EQ(loaded.GetTrackedCommands()[0], commands[0]) << "the tracked command is one object";
    EXPECT_EQ(commands[0]->GetDelay(), 5.0f);
    EXPECT_EQ(commands[1]->GetDelay(), 7.0f);

    ASSERT_EQ(loaded.GetTimers().size(), 2u);
    EXPECT_EQ(loaded.GetTimer("ab"), 1.5f);
    EXPECT_EQ(loaded.GetTimers()[1].name, "c");

    ASSERT_EQ(loaded.GetHiddenObjectsLists().size(), 1u);
    EXPECT_EQ(loaded.GetHiddenObjectsLists()[0].lock(), objects.list);

    ASSERT_TRUE(loaded.GetOnRemoved());
    loaded.GetOnRemoved()();
    EXPECT_EQ(objects.probe->calls, 1) << "bound to the loaded probe";
    EXPECT_EQ(mObjects.probe->calls, 0);

    ASSERT_EQ(loaded.GetLoadedNotices().size(), 2u);
    EXPECT_EQ(loaded.GetLoadedNotices()[0]->name, L"First");
    EXPECT_EQ(loaded.GetLoadedNotices()[0]->delay, 0.0f);

    // Up to here the loaded notices were held by the screen. Adoption moves them to the global
    // queue, makes the screen current and ends its pause.
    loaded.AdoptLoadedState();
    EXPECT_EQ(QueueNames(), (std::vector<std::wstring>{L"First", L"Second"}));
    EXPECT_EQ(GamesBase::GetNoticeQueue()[0]->delay, 1.0f) << "shown when saved: shown again after a second";
    EXPECT_EQ(GamesBase::GetNoticeQueue()[1]->delay, 3.5f);
    EXPECT_EQ(GamesBase::GetCurrent(), &loaded);
    EXPECT_FALSE(loaded.IsPaused());

    // The loaded queue runs: the tracked command finishes and leaves the list.
    loaded.UpdateFrames(600.0f);
    // One of the two calls is the exit callback run by hand above, so this update added exactly
    // one.
    EXPECT_EQ(objects.probe->calls, 2);
    EXPECT_TRUE(loaded.GetTrackedCommands().empty());
}

TEST_F(GamesBaseStateTest, ALambdaExitCallbackIsSavedAsNone)
{
    const Bytes none = Save(mScreen);
    mScreen.SetOnRemoved([] {});
    Lume::Testing::CapturedLog log;
    const Bytes lambda = Save(mScreen);
    EXPECT_EQ(lambda, none);
    EXPECT_EQ(log.Lines().size(), 1u) << "the callback that cannot be saved is logged";

    StateScreen loaded;
    // Sets a callback beforehand so that the load has to clear it; an untouched empty one would
    // prove nothing.
    loaded.SetOnRemoved([] {});
    SavedObjects objects;
    ASSERT_TRUE(Load(lambda, loaded, objects));
    EXPECT_FALSE(loaded.GetOnRemoved());
}

TEST_F(GamesBaseStateTest, ATruncatedRecordFailsWithOneLineAtEveryByte)
{
    Fill();
    const Bytes bytes = Save(mScreen, mObjects);
    ReplaceGlobals();
    // Tries each proper prefix, from no bytes up to one byte short of the whole, with a new screen
    // and a new log each time so that no pass affects the next.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        StateScreen loaded;
        SavedObjects objects;
        Lume::Testing::CapturedLog log;
        EXPECT_FALSE(Load(Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(size)), loaded, objects)) << size;
        EXPECT_EQ(log.Lines().size(), 1u) << size;
        ExpectGlobalsUntouched(size);
        EXPECT_TRUE(loaded.GetLoadedNotices().empty()) << size;
    }
}

TEST_F(GamesBaseStateTest, AHugeTimerNameLengthIsRefused)
{
    Fill();
    Bytes bytes = Save(mScreen, mObjects);
    const Bytes name = {0x02, 0x00, 0x00, 0x00, 0x61, 0x62};
    const std::size_t at = Find(bytes, name);
    ASSERT_LT(at, bytes.size());
    // Overwrites the length 2 in front of "ab" with four 0xFF bytes, so the record claims a name
    // of 4294967295 characters.
    std::fill_n(bytes.begin() + std::ptrdiff_t(at), 4, 0xFF);
    ReplaceGlobals();

    StateScreen loaded;
    SavedObjects objects;
    Lume::Testing::CapturedLog log;
    EXPECT_FALSE(Load(bytes, loaded, objects));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("location.locsave"), std::string::npos) << log.Lines()[0];
    ExpectGlobalsUntouched();
    EXPECT_TRUE(loaded.GetTimers().empty());
}

} // namespace
