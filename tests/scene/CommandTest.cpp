/*
 * Drives commands through TCommandManager::Update and checks what they run in each step, when they
 * leave the list, and what happens when their functions change the manager or the command in the
 * middle of a pass. The commands mostly get functions made by a Trace, which records events as
 * text; a test calls Update and compares the text that Take returns. A live command uses up its
 * delay, then its duration, then runs its completions and is dropped. Additions, removals and
 * clears made during a pass take effect on the list only when that pass is over.
 */
#include "scene/CommandManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the functions of a command did during one manager update, in order:
// "p<dt>" for a progress call, "u" for a per-update call, "c" for a completion.
struct Trace {
    // The functions handed out below capture this object's address, so a Trace has to stay in
    // place for as long as a command may still call them.
    std::vector<std::string> events;

    std::function<void(float)> Progress()
    {
        return [this](float dt) {
            char text[32];
            // Three significant digits hide float rounding: 1 - 0.6f is about 0.39999998 but
            // prints as "p0.4".
            std::snprintf(text, sizeof(text), "p%.3g", dt + 0.0f); // no "-0"
            events.emplace_back(text);
        };
    }
    std::function<void()> Function()
    {
        return [this] { events.emplace_back("u"); };
    }
    std::function<void()> Completion(const std::string& name = "c")
    {
        // The name is copied into the lambda, since the parameter may refer to a temporary that is
        // gone before the completion runs.
        return [this, name] { events.push_back(name); };
    }
    // Joins the events with single spaces and forgets them, so each call reports what happened
    // since the previous one; "" means nothing ran.
    std::string Take()
    {
        std::string joined;
        for (const std::string& event : events)
            joined += (joined.empty() ? "" : " ") + event;
        events.clear();
        return joined;
    }
};

bool Holds(const TCommandManager& manager, const std::shared_ptr<TCommand>& command)
{
    for (const auto& held : manager.GetCommands())
        if (held == command)
            return true;
    return false;
}

struct StepCase {
    const char* name;
    // Takes the Trace as an argument because the table is built once, while each case runs with a
    // Trace of its own.
    std::function<std::shared_ptr<TCommand>(Trace&)> make;
    std::vector<float> steps;
    // What each step's update did.
    std::vector<std::string> expected;
    // The step after which the manager no longer holds the command; 0: it stays.
    int erasedAfter;
};

TEST(CommandTest, StepTable)
{
    // In the first case 0.8 s pays the 0.5 s delay and passes on 0.3; 0.7 of the duration is left,
    // so the second 0.8 is cut to 0.7 and the command completes. With periods of 1 and pauses of
    // 2, two steps of 0.5 fill the period, three are silent, and the sixth step ends the pause
    // with a call of zero length. With a 0.25 s delay, 0.25 + 0.5 + 0.25 fills the period, so the
    // fourth step is silent.
    const std::vector<StepCase> cases = {
        {"delay then a step clipped to the duration",
         [](Trace& t) { return std::make_shared<TCommand>(t.Progress(), 1.0f, 0.5f, true); },
         {0.8f, 0.8f},
         {"p0.3", "p0.7 c"},
         2},
        {"two steps over the duration",
         [](Trace& t) { return std::make_shared<TCommand>(t.Progress(), 1.0f, 0.0f, true); },
         {0.6f, 0.6f},
         {"p0.6", "p0.4 c"},
         2},
        {"no duration, no delay",
         [](Trace& t) { return std::make_shared<TCommand>(t.Function(), 0.0f, 0.0f, true); },
         {0.1f},
         {"u c"},
         1},
        {"update counter of 2",
         [](Trace& t) { return std::make_shared<TCommandUpdateCounter>(t.Function(), 2, 0.0f, true); },
         {0.1f, 0.1f, 0.1f},
         {"", "", "u c"},
         3},
        {"periods of 1 with pauses of 2",
         [](Trace& t) { return std::make_shared<TCommandWithStops>(t.Progress(), 10.0f, 0.0f, 1.0f, 2.0f, true); },
         {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f},
         {"p0.5", "p0.5", "", "", "", "p0", "p0.5", "p0.5"},
         0},
        {"delayed stops: the rest of the step counts against the period",
         [](Trace& t) { return std::make_shared<TCommandWithStops>(t.Progress(), 10.0f, 0.25f, 1.0f, 2.0f, true); },
         {0.5f, 0.5f, 0.5f, 0.5f},
         {"p0.25", "p0.5", "p0.25", ""},
         0},
        {"not alive",
         [](Trace& t) {
             auto command = std::make_shared<TCommand>(t.Function(), 1.0f, 0.0f, true);
             command->AddFinishCallback(t.Completion());
             // Cancelled before its first update, the command is dropped there without running its
             // function or its completion.
             command->SetAlive(false);
             return command;
         },
         {0.1f},
         {""},
         1},
        {"cancelled counter that has not run",
         [](Trace& t) {
             auto command = std::make_shared<TCommandUpdateCounter>(t.Function(), 2, 0.0f, true);
             // Unlike the plain command above, a cancelled counter that has not run stays in the
             // list: four updates neither run it nor drop it.
             command->SetAlive(false);
             return command;
         },
         {0.1f, 0.1f, 0.1f, 0.1f},
         {"", "", "", ""},
         0},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        Trace trace;
        TCommandManager manager;
        const auto command = manager.Add(c.make(trace));
        // The cancelled cases keep what they came with: a completion on the plain command, which
        // must stay silent, and none on the counter.
        if (command->IsAlive() && command->GetCompletionCount() == 0)
            command->AddFinishCallback(trace.Completion());
        for (std::size_t step = 0; step < c.steps.size(); ++step) {
            manager.Update(c.steps[step]);
            EXPECT_EQ(trace.Take(), c.expected[step]) << "step " << step + 1;
            // Steps count from 1 here: with erasedAfter 2 the command must still be held after the
            // first step and be gone after the second.
            const bool erased = c.erasedAfter != 0 && static_cast<int>(step) + 1 >= c.erasedAfter;
            EXPECT_EQ(Holds(manager, command), !erased) << "step " << step + 1;
        }
    }
}

TEST(CommandTest, DelayEndsWithItsExcessAndTheRestRuns)
{
    TCommand command(std::function<void(float)>([](float) {}), 1.0f, 0.5f, true);
    // The step overruns the delay, which is left at 0.5 - 0.8 = -0.3 rather than set to zero. The
    // 0.3 s of excess counts as running time, leaving 1 - 0.3 = 0.7.
    command.Update(0.8f);
    EXPECT_NEAR(command.GetRemaining(), 0.7f, 1e-6f);
    EXPECT_NEAR(command.GetDelay(), -0.3f, 1e-6f);
    EXPECT_FALSE(command.IsFinished());
}

TEST(CommandTest, StopClearsTheFunctionsAndCompletesAtTheNextUpdate)
{
    Trace trace;
    TCommandManager manager;
    const auto command = manager.AddCall(trace.Function(), 5.0f, 0.0f);
    command->AddFinishCallback(trace.Completion());
    manager.Update(0.1f);
    EXPECT_EQ(trace.Take(), "u");
    // Outside a pass Stop ends the remaining time at once but leaves the command in the list; the
    // next update runs the completion without calling the function again.
    command->Stop();
    EXPECT_EQ(command->GetRemaining(), 0.0f);
    EXPECT_TRUE(command->IsFinished());
    EXPECT_TRUE(Holds(manager, command));
    manager.Update(0.1f);
    EXPECT_EQ(trace.Take(), "c");
    EXPECT_FALSE(Holds(manager, command));
}

TEST(CommandTest, ACommandMayStopItselfWhileRunning)
{
    // The lambdas capture enough to be held outside the function object, so
    // clearing one under its own call would free what it is running on.
    Trace trace;
    TCommandManager manager;
    std::shared_ptr<TCommand> self;
    const std::string padding(64, 'x');
    self = std::make_shared<TCommand>(
        [&, padding](float) {
            // The substring is empty, so the event is plain "p"; it merely puts the captured
            // string to use.
            trace.events.emplace_back("p" + padding.substr(0, 0));
            self->Stop();
            // Reads the lambda's own captures after Stop, which would be freed memory had Stop
            // destroyed the function under its own call. The functions are let go only when the
            // call returns.
            trace.events.emplace_back(self->GetProgressFunction() ? "still held" : "cleared");
        },
        5.0f, 0.0f, true);
    manager.Add(self);
    self->AddFinishCallback(trace.Completion());
    manager.Update(0.1f);
    // Stopped inside its own step: the per-update function does not run, nothing
    // is left, so it completes at once; the functions go when the call returns.
    EXPECT_EQ(trace.Take(), "p still held c");
    EXPECT_FALSE(self->GetProgressFunction());
    EXPECT_TRUE(manager.GetCommands().empty());
    self.reset();
}

TEST(CommandTest, CommandsAddedDuringAPassWaitForTheNextPass)
{
    Trace trace;
    TCommandManager manager;
    std::shared_ptr<TCommand> added;
    const auto first = manager.AddCall(
        [&] {
            trace.events.emplace_back("first");
            // With no delay and no duration this command would run in a single update, so a "u" in
            // the first record would show that the pass had reached it.
            added = manager.AddCall(trace.Function(), 0.0f, 0.0f);
        },
        0.0f, 0.0f);
    manager.Update(0.1f);
    EXPECT_EQ(trace.Take(), "first");
    ASSERT_EQ(manager.GetCommands().size(), 1u) << "the finished first one went, the new one stayed";
    EXPECT_EQ(manager.GetCommands()[0], added);
    EXPECT_TRUE(added->IsFinished()) << "finished by the rule, yet kept: the pass did not examine it";
    manager.Update(0.1f);
    EXPECT_EQ(trace.Take(), "u");
    EXPECT_TRUE(manager.GetCommands().empty());
}

TEST(CommandTest, CompletionsRunInOrderAndOnesAppendedByACompletionRunInThatPass)
{
    Trace trace;
    TCommandManager manager;
    const auto command = manager.AddCall(nullptr, 0.0f, 0.0f);
    command->AddFinishCallback(trace.Completion("a"));
    command->AddFinishCallback([&] {
        trace.events.emplace_back("b");
        // Appended while the completions are being run, so it takes its place behind "c" and is
        // still called in the same update. The run has to cope with the list growing under it.
        command->AddFinishCallback(trace.Completion("late"));
    });
    command->AddFinishCallback(trace.Completion("c"));
    manager.Update(0.1f);
    EXPECT_EQ(trace.Take(), "a b c late");
}

TEST(CommandTest, RunCompletionsCallsThemOnceAndForgetsThem)
{
    Trace trace;
    TCommand command(trace.Function(), 1.0f, 0.0f, true);
    command.AddFinishCallback(trace.Completion("a"));
    command.AddFinishCallback(trace.Completion("b"));
    command.RunCompletions();
    EXPECT_EQ(trace.Take(), "a b");
    EXPECT_EQ(command.GetCompletionCount(), 0u);
    // The first run emptied the list, so a second one finds nothing to call. No manager is
    // involved here.
    command.RunCompletions();
    EXPECT_EQ(trace.Take(), "");
}

TEST(CommandTest, ClearRequestDropsEverythingAtTheEndOfTheUpdate)
{
    Trace trace;
    TCommandManager manager;
    manager.AddCall(trace.Function(), 5.0f, 0.0f);
    manager.AddCall(
        [&] {
            trace.events.emplace_back("clear");
            // Only marks the request: the third command still runs, and the list is emptied when
            // the pass ends.
            manager.SetClearRequested(true);
        },
        5.0f, 0.0f);
    manager.AddCall(trace.Function(), 5.0f, 0.0f);
    manager.Update(0.1f);
    EXPECT_EQ(trace.Take(), "u clear u") << "the pass still runs every command";
    EXPECT_TRUE(manager.GetCommands().empty());
    EXPECT_FALSE(manager.IsClearRequested());
    // Had the request stayed set, the next update would drop this new command as well.
    manager.AddCall(trace.Function(), 5.0f, 0.0f);
    manager.Update(0.1f);
    EXPECT_EQ(manager.GetCommands().size(), 1u) << "the request was used up";
}

// A screen left and pushed again from one of its own commands clears the list
// and queues its set-up in the same pass: the set-up must survive the clear.
TEST(CommandTest, AClearDuringThePassDropsTheCommandsHeldThenAndKeepsThoseAddedAfter)
{
    Trace trace;
    TCommandManager manager;
    manager.AddCall(trace.Completion("a"), 5.0f, 0.0f);
    std::shared_ptr<TCommand> before;
    std::shared_ptr<TCommand> after;
    manager.AddCall(
        [&] {
            before = manager.AddCall(trace.Completion("before"), 5.0f, 0.0f);
            // At this point the list holds "a", this command, "d" and "before", and those four are
            // dropped once the pass ends. "after" is queued later and survives.
            manager.Clear();
            after = manager.AddCall(trace.Completion("after"), 0.0f, 0.0f);
        },
        5.0f, 0.0f);
    manager.AddCall(trace.Completion("d"), 5.0f, 0.0f);
    manager.Update(0.1f);
    EXPECT_EQ(trace.Take(), "a d") << "the rest of the pass runs as it would";
    EXPECT_EQ(manager.GetCommands(), TCommandVector{after});
    manager.Update(0.1f);
    EXPECT_EQ(trace.Take(), "after");
    EXPECT_TRUE(manager.GetCommands().empty());

    // Outside a pass everything goes at once.
    manager.AddCall(trace.Function(), 5.0f, 0.0f);
    manager.Clear();
    EXPECT_TRUE(manager.GetCommands().empty());
}

TEST(CommandTest, RemovalsTakeEffectAfterThePass)
{
    Trace trace;
    TCommandManager manager;
    const auto a = manager.AddCall(trace.Completion("a"), 5.0f, 0.0f);
    const auto b = manager.AddCall(trace.Completion("b"), 5.0f, 0.0f);
    const auto c = manager.AddCall(trace.Completion("c"), 5.0f, 0.0f);
    manager.Add(b); // held twice
    manager.Remove(b);
    manager.Remove(std::make_shared<TCommand>(trace.Function(), 1.0f, 0.0f, true)); // never queued
    // The list was a, b, c, b. Removing b takes the first b, the unknown command matches nothing,
    // and removing a leaves c, b.
    manager.Remove(a);
    manager.Update(0.1f);
    EXPECT_EQ(trace.Take(), "a b c b") << "removed commands still run in the pass";
    EXPECT_EQ(manager.GetCommands(), (TCommandVector{c, b})) << "one removal takes the first occurrence only";
    EXPECT_TRUE(manager.GetPendingRemovals().empty());
    // Three requests meet a single remaining b: the first takes it, and the other two must not
    // touch c.
    manager.Remove(b);
    manager.Remove(b);
    manager.Remove(b);
    manager.Update(0.1f);
    EXPECT_EQ(manager.GetCommands(), (TCommandVector{c}));
}

TEST(CommandTest, UpdatingIsSetOnlyDuringThePass)
{
    TCommandManager manager;
    bool seen = false;
    // The flag is sampled from inside a running command, as it is down again by the time Update
    // returns.
    manager.AddCall([&] { seen = manager.IsUpdating(); }, 0.0f, 0.0f);
    EXPECT_FALSE(manager.IsUpdating());
    manager.Update(0.1f);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(manager.IsUpdating());
}

// A function appending many commands (the vector grows under the pass) and
// commands stopping themselves: run under the address sanitizer.
TEST(CommandTest, AppendingManyAndStoppingItselfDuringAPassIsSafe)
{
    TCommandManager manager;
    int runs = 0;
    manager.AddCall(
        [&] {
            for (int i = 0; i < 1000; ++i)
                manager.AddCall([&] { ++runs; }, 0.0f, 0.0f);
        },
        0.0f, 0.0f);
    std::shared_ptr<TCommand> self;
    self = manager.AddCall(
        [&] {
            // Ends a command that still had 3 s to run. It therefore completes in this same pass,
            // which accounts for the single run counted after the first update.
            self->Stop();
            manager.AddCall([&] { ++runs; }, 0.0f, 0.0f);
        },
        3.0f, 0.0f);
    self->AddFinishCallback([&] { ++runs; });
    manager.Update(0.1f);
    EXPECT_EQ(runs, 1) << "the self-stopped command completed";
    // 1000 commands from the first function and one from the self-stopped one; both of the
    // commands that queued them are finished and gone. The second update runs all 1001, and with
    // the earlier completion that makes 1002.
    EXPECT_EQ(manager.GetCommands().size(), 1001u);
    self.reset();
    manager.Update(0.1f);
    EXPECT_EQ(runs, 1002);
    EXPECT_TRUE(manager.GetCommands().empty());
}

} // namespace
