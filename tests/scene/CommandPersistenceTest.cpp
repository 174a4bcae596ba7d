/*
 * Checks that a command manager written to bytes and read back goes on as the saved one would. The
 * free functions append to one shared list, gCalls; RunSteps empties that list, drives Update,
 * marks the end of each step and hands the record back, so two managers can be compared by what
 * they ran. Functions bound with BindFree from the named infos below return after a load, while
 * plain lambdas are dropped. The later tests cover unsaveable commands and damaged archives, which
 * must not disturb a manager in use.
 */
#include "registry/BoundCalls.h"
#include "registry/SavedState.h"
#include "support/CapturedLog.h"
#include "registry/StoredPointers.h"
#include "scene/CommandManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Lume;
using Testing::CapturedLog;
using Bytes = std::vector<std::uint8_t>;

// Not reset between tests: RunSteps clears it first, and a test that runs completions directly has
// to clear it itself.
std::vector<std::string> gCalls;

void First()
{
    gCalls.emplace_back("first");
}
void Second()
{
    gCalls.emplace_back("second");
}
void Progress(float dt)
{
    char text[32];
    // Adding 0.0f turns a negative zero into a positive one, so a zero step prints as "p0" and not
    // "p-0".
    std::snprintf(text, sizeof(text), "p%.4g", dt + 0.0f);
    gCalls.emplace_back(text);
}

nsFunctionInfo::cFunctionInfo<void (*)()> gFirstInfo("CommandPersistenceTest::First", &First);
nsFunctionInfo::cFunctionInfo<void (*)()> gSecondInfo("CommandPersistenceTest::Second", &Second);
nsFunctionInfo::cFunctionInfo<void (*)(float)> gProgressInfo("CommandPersistenceTest::Progress", &Progress);

Bytes SaveManager(const TCommandManager& manager)
{
    Bytes bytes;
    EXPECT_TRUE(SaveToBytes(bytes, "commands", [&](BinaryOArchive& ar) { ar << manager; }));
    return bytes;
}

// Loads into a fresh manager and swaps it in only when the whole load worked.
bool LoadManager(const Bytes& bytes, TCommandManager& manager)
{
    TCommandManager fresh;
    const bool loaded = LoadFromBytes(bytes, "commands.sav", [&](BinaryIArchive& ar) { ar >> fresh; });
    if (!loaded)
        return false;
    // Reached only after a successful load. After a failed one, the damaged-archive test expects
    // the pending count to be zero already.
    ClearPendingFixups();
    manager = std::move(fresh);
    return true;
}

// Runs the manager for the steps and answers what its functions did.
std::vector<std::string> RunSteps(TCommandManager& manager, int steps, float dt)
{
    gCalls.clear();
    for (int i = 0; i < steps; ++i) {
        manager.Update(dt);
        // The bar ends a step, so a comparison shows in which update a call came and not just the
        // order. A step that runs nothing leaves a lone "|".
        gCalls.emplace_back("|");
    }
    return std::exchange(gCalls, {});
}

// One of each kind, every field away from its default, with completions
// [registered, unregistered lambda, registered].
TCommandManager SampleManager()
{
    TCommandManager manager;
    const auto addCompletions = [](const std::shared_ptr<TCommand>& command) {
        command->AddFinishCallback(BindFree(&First));
        command->AddFinishCallback([] { gCalls.emplace_back("lambda"); });
        command->AddFinishCallback(BindFree(&Second));
        return command;
    };
    addCompletions(manager.AddProgressCall(BindFree(&Progress), 0.5f, 0.15f));
    addCompletions(manager.Add(
        std::make_shared<TCommandWithStops>(BindFree(&Progress), 1.0f, 0.05f, 0.3f, 0.2f, true)));
    addCompletions(manager.Add(std::make_shared<TCommandUpdateCounter>(BindFree(&First), 4, 0.0f, true)));
    manager.AddCall(BindFree(&Second), 0.3f, 0.0f);
    // Lands at index 4 of the list and the removed command at index 5; the round-trip test looks
    // them up by these positions.
    const auto cancelled = manager.AddCall(BindFree(&First), 5.0f, 0.0f);
    cancelled->SetAlive(false);
    const auto removed = manager.AddCall(BindFree(&Second), 5.0f, 0.0f);
    // Remove only queues the removal here. The command stays listed until a pass has run, so the
    // sample holds six commands and one pending removal.
    manager.Remove(removed);
    return manager;
}

std::vector<std::string> WithoutLambdas(std::vector<std::string> calls)
{
    std::erase(calls, "lambda");
    return calls;
}

TEST(CommandPersistenceTest, ASavedManagerGoesOnAsTheOriginalDoes)
{
    TCommandManager original = SampleManager();
    // The cancelled command is dropped by the first update, so save before it.
    const Bytes atStart = SaveManager(original);
    TCommandManager fromStart;
    ASSERT_TRUE(LoadManager(atStart, fromStart));
    EXPECT_EQ(fromStart.GetCommands().size(), 6u);
    EXPECT_FALSE(fromStart.GetCommands()[4]->IsAlive());
    ASSERT_EQ(fromStart.GetPendingRemovals().size(), 1u);
    // The list and the removal queue must point at the same object after loading; with two copies
    // the removal would no longer find its command.
    EXPECT_EQ(fromStart.GetPendingRemovals()[0], fromStart.GetCommands()[5]) << "one object, shared";
    // Saved again, the dropped lambdas are gone for good.
    const Bytes resaved = SaveManager(fromStart);
    EXPECT_LT(resaved.size(), atStart.size());
    TCommandManager again;
    ASSERT_TRUE(LoadManager(resaved, again));
    // Nothing is left to drop after the first round trip, so from here on load and save must
    // reproduce the bytes exactly.
    EXPECT_EQ(SaveManager(again), resaved);

    // Mid-run: the delay is used up, the stops are pausing, the counter counting.
    RunSteps(original, 4, 0.1f);
    const Bytes midRun = SaveManager(original);
    TCommandManager loaded;
    ASSERT_TRUE(LoadManager(midRun, loaded));
    EXPECT_FALSE(loaded.IsUpdating());
    const std::vector<std::string> expected = RunSteps(original, 20, 0.1f);
    // Makes sure the original did run lambdas in these steps; otherwise the next comparison would
    // not show that the loaded manager lost them.
    EXPECT_NE(std::find(expected.begin(), expected.end(), "lambda"), expected.end());
    EXPECT_EQ(RunSteps(loaded, 20, 0.1f), WithoutLambdas(expected));
    EXPECT_TRUE(loaded.GetCommands().empty());
}

TEST(CommandPersistenceTest, CompletionsThatCannotBeSavedAreDroppedInOrder)
{
    TCommandManager manager;
    // Without a function of its own the command adds nothing to gCalls, so the record below comes
    // from its completions alone.
    const auto command = manager.AddCall(nullptr, 1.0f, 0.0f);
    command->AddFinishCallback([] { gCalls.emplace_back("lambda"); });
    command->AddFinishCallback(BindFree(&Second));
    command->AddFinishCallback([] { gCalls.emplace_back("lambda"); });
    command->AddFinishCallback(BindFree(&First));
    TCommandManager loaded;
    ASSERT_TRUE(LoadManager(SaveManager(manager), loaded));
    ASSERT_EQ(loaded.GetCommands().size(), 1u);
    EXPECT_EQ(loaded.GetCommands()[0]->GetCompletionCount(), 2u);
    gCalls.clear();
    loaded.GetCommands()[0]->RunCompletions();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"second", "first"}));
}

TEST(CommandPersistenceTest, UnsaveableCommandsWriteOneFalseByteAndLoadFinished)
{
    using Make = std::function<std::shared_ptr<TCommand>(bool withFunctions)>;
    // The last constructor argument is false for each kind, which makes the command unsaveable.
    // Built with functions and without, a kind must give the same bytes, so the functions leave no
    // trace in the archive.
    const std::vector<std::pair<const char*, Make>> kinds = {
        {"TCommand",
         [](bool with) {
             auto command = std::make_shared<TCommand>(with ? std::function<void()>(BindFree(&First)) : nullptr, 2.0f, 1.0f, false);
             if (with)
                 command->AddFinishCallback(BindFree(&Second));
             return command;
         }},
        {"TCommandWithStops",
         [](bool with) {
             return std::make_shared<TCommandWithStops>(with ? std::function<void(float)>(BindFree(&Progress)) : nullptr, 2.0f, 1.0f, 0.5f, 0.5f,
                                                        false);
         }},
        {"TCommandUpdateCounter",
         [](bool with) {
             return std::make_shared<TCommandUpdateCounter>(with ? std::function<void()>(BindFree(&First)) : nullptr, 3, 1.0f, false);
         }},
    };
    for (const auto& [name, make] : kinds) {
        SCOPED_TRACE(name);
        TCommandManager manager;
        manager.Add(make(true));
        const Bytes bytes = SaveManager(manager);
        TCommandManager bare;
        bare.Add(make(false));
        EXPECT_EQ(bytes, SaveManager(bare)) << "nothing but the flag is written";

        TCommandManager loaded;
        ASSERT_TRUE(LoadManager(bytes, loaded));
        ASSERT_EQ(loaded.GetCommands().size(), 1u);
        const auto& command = *loaded.GetCommands()[0];
        EXPECT_FALSE(command.IsSaveable());
        EXPECT_EQ(command.GetRemaining(), 0.0f);
        EXPECT_EQ(command.GetDelay(), 0.0f);
        EXPECT_TRUE(command.IsFinished());
        // With remaining time and delay both zero the loaded command counts as finished: the first
        // update runs nothing, then drops it.
        EXPECT_EQ(RunSteps(loaded, 1, 0.1f), (std::vector<std::string>{"|"}));
        EXPECT_TRUE(loaded.GetCommands().empty());
    }
}

TEST(CommandPersistenceTest, DamagedArchivesLeaveTheLiveManagerUntouched)
{
    TCommandManager live = SampleManager();
    // Copies the shared pointers, so the later comparison checks that the very same command
    // objects are still held, not just equal ones.
    const TCommandVector before = live.GetCommands();
    const Bytes whole = SaveManager(live);
    // Tries each proper prefix, from no bytes to one byte short. Each must fail with a single log
    // line and no fixups left over.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        CapturedLog log;
        EXPECT_FALSE(LoadManager(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)), live))
            << size;
        EXPECT_EQ(log.Lines().size(), 1u) << size;
        EXPECT_EQ(GetPendingFixupCount(), 0) << size;
    }
    EXPECT_EQ(live.GetCommands(), before);
    EXPECT_EQ(live.GetPendingRemovals().size(), 1u);
    for (std::size_t at = 0; at < whole.size(); ++at) {
        for (const std::uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            Bytes bytes = whole;
            bytes[at] = value;
            CapturedLog log;
            // Some overwritten bytes still give a loadable archive, so the load goes into a
            // throwaway manager. The rule checked is that the log is empty exactly when the load
            // succeeds.
            TCommandManager manager;
            if (LoadManager(bytes, manager))
                EXPECT_TRUE(log.Lines().empty()) << at << " = " << int(value);
            else
                EXPECT_FALSE(log.Lines().empty()) << at << " = " << int(value);
        }
    }
}

} // namespace
