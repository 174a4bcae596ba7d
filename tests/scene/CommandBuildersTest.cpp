/*
 * Checks the Queue... builders by running their commands in small time steps and comparing the
 * transform, path walker, falling body or fader they drive with values worked out by hand. A test
 * builds a manager, queues commands on it, steps it with Advance or Update, then reads the target
 * and whether the commands have ended. The save tests stop a run partway, pass it through bytes
 * and let the loaded copy finish beside a run that was never saved. Where the target is replaced
 * after a load, the stored pointers must be redirected before the loaded manager is stepped again.
 */
#include "registry/Binders.h"
#include "registry/SavedState.h"
#include "support/CapturedLog.h"
#include "registry/StoredPointers.h"
#include "scene/CommandBuilders.h"
#include "scene/CommandManager.h"
#include "scene/Fader.h"
#include "scene/PathWalker.h"
#include "scene/SimplePhysic.h"
#include "scene/Transform.h"

#include <boost/serialization/shared_ptr.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace Lume {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Testing::CapturedLog;

// Calls Update once per step instead of once with the total, so delays, clipping at the end and
// rounding show up as they would over many frames.
void Advance(TCommandManager& manager, int steps, float dt)
{
    for (int i = 0; i < steps; ++i)
        manager.Update(dt);
}

// Returns a value, so it can use EXPECT_TRUE but not ASSERT_TRUE, which needs a void function. A
// failed save is reported and the caller goes on with whatever bytes there are.
Bytes SaveManager(const TCommandManager& manager)
{
    Bytes bytes;
    EXPECT_TRUE(SaveToBytes(bytes, "commands", [&](BinaryOArchive& ar) { ar << manager; }));
    return bytes;
}

TCommandManager LoadManager(const Bytes& bytes)
{
    TCommandManager loaded;
    EXPECT_TRUE(LoadFromBytes(bytes, "commands.sav", [&](BinaryIArchive& ar) { ar >> loaded; }));
    return loaded;
}

TEST(CommandBuildersTest, RotationWaitsThenTurnsAtItsRate)
{
    TCommandManager manager;
    const auto transform = std::make_shared<TTransform>();
    // The last three arguments are the rate per second, the duration and the delay. The five
    // updates of 0.5 s spend 0.5 s on the delay and 2 s on turning, 45 degrees an update, so the
    // first reading is still 0 and the last is 180.
    const auto command = QueueRotateCommand(manager, transform, 90.0f, 2.0f, 0.5f);
    ASSERT_NE(command, nullptr);
    // GetRotation answers the negated angle of Rotate.
    for (float expected : {0.0f, 45.0f, 90.0f, 135.0f, 180.0f}) {
        manager.Update(0.5f);
        EXPECT_NEAR(std::fabs(transform->GetRotation()), expected, 1e-3f);
    }
    EXPECT_TRUE(command->IsFinished());
    EXPECT_TRUE(manager.GetCommands().empty());
}

// Each row names a builder, the time it needs including its delay, and the value to reach. Scale
// rates add to the starting scale of 1: 1 + 0.5 * 2 s gives 2, and the 2-D row with rates 1 and 0
// ends at (2, 1). The move row gives 100 * 0.5 = 50 and -50 * 0.5 = -25.
TEST(CommandBuildersTest, TransformCommandsChangeByRateTimesDuration)
{
    const struct {
        const char* name;
        std::function<std::shared_ptr<TCommand>(TCommandManager&, std::shared_ptr<TTransform>)> queue;
        float seconds;
        std::function<LumeVector2(const TTransform&)> read;
        LumeVector2 expected;
    } cases[] = {
        {"move", [](TCommandManager& m, auto t) { return QueueMoveCommand(m, t, 100.0f, -50.0f, 0.5f, 0.0f); }, 0.5f,
         [](const TTransform& t) { return t.GetPosition(); }, {50, -25}},
        {"scale", [](TCommandManager& m, auto t) { return QueueScaleCommand(m, t, 0.5f, 2.0f, 0.0f); }, 2.0f,
         [](const TTransform& t) { return t.GetScale(); }, {2, 2}},
        {"scale 2-D", [](TCommandManager& m, auto t) { return QueueScale2DCommand(m, t, 1.0f, 0.0f, 1.0f, 0.0f); }, 1.0f,
         [](const TTransform& t) { return t.GetScale(); }, {2, 1}},
        {"move after a delay", [](TCommandManager& m, auto t) { return QueueMoveCommand(m, t, 10.0f, 20.0f, 1.0f, 0.25f); },
         1.25f, [](const TTransform& t) { return t.GetPosition(); }, {10, 20}},
    };
    for (const auto& c : cases) {
        TCommandManager manager;
        const auto transform = std::make_shared<TTransform>();
        // The five extra steps run past the end, so a command that kept moving its target would
        // miss the expected value. For 0.5 s this makes 16 + 5 = 21 steps, or 0.63 s.
        const auto command = c.queue(manager, transform);
        // Steps that do not divide the time: the last one is cut to fit.
        Advance(manager, int(c.seconds / 0.03f) + 5, 0.03f);
        EXPECT_TRUE(command->IsFinished()) << c.name;
        const LumeVector2 reached = c.read(*transform);
        EXPECT_NEAR(reached.x, c.expected.x, 1e-4f) << c.name;
        EXPECT_NEAR(reached.y, c.expected.y, 1e-4f) << c.name;
    }
}

// A null transform still yields a real command that counts down and leaves the queue. The longest
// one here takes 0.1 s of delay plus 0.5 s, well within the 1 s that is run.
TEST(CommandBuildersTest, AnEmptyTransformRunsToItsEndHarmlessly)
{
    TCommandManager manager;
    const std::shared_ptr<TCommand> commands[] = {
        QueueRotateCommand(manager, nullptr, 90.0f, 0.5f, 0.0f),
        QueueScaleCommand(manager, nullptr, 1.0f, 0.5f, 0.0f),
        QueueMoveCommand(manager, nullptr, 5.0f, 5.0f, 0.5f, 0.0f),
        QueueScale2DCommand(manager, nullptr, 1.0f, 2.0f, 0.5f, 0.1f),
    };
    Advance(manager, 10, 0.1f);
    for (const auto& command : commands)
        EXPECT_TRUE(command->IsFinished());
    EXPECT_TRUE(manager.GetCommands().empty());
}

TEST(CommandBuildersTest, AWalkerCommandLastsTheWalkersTotalDuration)
{
    TCommandManager manager;
    const auto target = std::make_shared<TTransform>();
    auto walker = std::make_shared<PathWalker>(target);
    walker->Add(LinePath(0.5f, LumeVector2(10, 0))).Add(LinePath(0.5f, LumeVector2(0, 10)));
    // The duration comes from the walker: two lines of 0.5 s make 1 s. GetRemaining leaves out the
    // 0.2 s delay, so the command ends at 1.2 s, which is the twelfth step of 0.1 and not the
    // eleventh.
    const auto command = QueuePathWalkerCommand(walker, manager, 0.2f);
    EXPECT_FLOAT_EQ(command->GetRemaining(), 1.0f);
    Advance(manager, 11, 0.1f);
    EXPECT_FALSE(command->IsFinished());
    manager.Update(0.1f);
    EXPECT_TRUE(command->IsFinished());
    EXPECT_NEAR(target->GetPosition().x, 10.0f, 1e-4f);
    EXPECT_NEAR(target->GetPosition().y, 10.0f, 1e-4f);

    // A looping walker has no end, so its command gets the largest float as its duration. It
    // starts from x = 10, where the first walker left the shared target, and 50 s hold 100 laps of
    // 10 units each.
    auto looping = std::make_shared<PathWalker>(target);
    looping->Add(LinePath(0.5f, LumeVector2(10, 0)));
    looping->SetLooping(true);
    const auto endless = QueuePathWalkerCommand(looping, manager, 0.0f);
    EXPECT_EQ(endless->GetRemaining(), std::numeric_limits<float>::max());
    Advance(manager, 500, 0.1f);
    EXPECT_FALSE(endless->IsFinished());
    EXPECT_NEAR(target->GetPosition().x, 10.0f + 1000.0f, 1e-2f) << "ten units per half second for 50 s";
}

// Duration 0 means endless for a falling body, unlike the fader builders, where a zero duration
// finishes in the first step. Coming to rest fires the stop callback once but leaves the command
// queued, so a later SetVelocity sets the body moving again without a new command.
TEST(CommandBuildersTest, AFallingBodyCommandOfDurationZeroNeverEnds)
{
    TCommandManager manager;
    const auto transform = std::make_shared<TTransform>();
    transform->SetTranslation(100, 600);
    auto body = std::make_shared<TSimplePhysic>(LumeVector2(40, 40), transform);
    int stops = 0;
    body->ConnectStop([&] { ++stops; });
    QueueFallingBodyCommand(body, manager, 0.0f);
    ASSERT_EQ(manager.GetCommands().size(), 1u);
    const std::shared_ptr<TCommand> command = manager.GetCommands().front();
    Advance(manager, 3000, 0.01f);
    EXPECT_TRUE(body->IsStopped());
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(command->IsFinished()) << "a stopped body does not end it";
    EXPECT_EQ(command->GetRemaining(), std::numeric_limits<float>::max());
    body->SetVelocity(0, -10);
    manager.Update(0.01f);
    EXPECT_LT(body->GetPosition().y, 662.0f) << "the command still drives a woken body";

    QueueFallingBodyCommand(body, manager, 0.5f);
    EXPECT_FLOAT_EQ(manager.GetCommands().back()->GetRemaining(), 0.5f);
    // A null body queues nothing: the count stays at two, the endless command and the one of 0.5
    // s.
    QueueFallingBodyCommand(nullptr, manager, 0.5f);
    EXPECT_EQ(manager.GetCommands().size(), 2u);
}

TEST(CommandBuildersTest, AWalkerCommandSavedMidRunEndsAsTheUnsavedOne)
{
    // Builds the same run for whichever target it is given. The two runs need separate targets,
    // since both would otherwise move one transform.
    const auto makeRun = [](std::shared_ptr<TTransform> target) {
        auto walker = std::make_shared<PathWalker>(target);
        walker->Add(LinePath(0.5f, LumeVector2(40, 0))).Add(CirclePath(0.5f, LumeVector2(0, 30), 20.0f, false, true));
        TCommandManager manager;
        QueuePathWalkerCommand(walker, manager, 0.1f);
        return manager;
    };
    const auto unsavedTarget = std::make_shared<TTransform>();
    TCommandManager unsaved = makeRun(unsavedTarget);
    const auto savedTarget = std::make_shared<TTransform>();
    TCommandManager saved = makeRun(savedTarget);
    // 37 steps are 0.37 s: 0.1 s of delay and 0.27 s of the first line. The save therefore falls
    // inside a path, and the circle is still to come.
    Advance(unsaved, 37, 0.01f);
    Advance(saved, 37, 0.01f);

    // The test resolves the read's fix-ups after it: its own scope keeps them.
    PendingFixupsScope fixups;
    TCommandManager loaded = LoadManager(SaveManager(saved));
    // The target read back stands for the live one of the reloaded scene.
    const auto live = std::make_shared<TTransform>();
    // The live transform starts where the saved one stood, because the rest of the walk moves it
    // on from its current position.
    live->SetTranslation(savedTarget->GetPosition().x, savedTarget->GetPosition().y);
    // target<> gives a pointer only when the stored callable has exactly this type, so the
    // template argument must match what the walker builder binds. The binder leads to the loaded
    // walker and, through it, to the transform that was read.
    const auto& binder = *loaded.GetCommands().at(0)->GetProgressFunction().target<
        SharedMemberBinder<void (PathWalker::*)(float)>>();
    ResolveSharedFixups(binder.target->GetTarget().get(), live);
    ClearPendingFixups();

    // The full run lasts 1.1 s with its delay. Another 1 s brings both to 1.37 s, past the end.
    Advance(unsaved, 100, 0.01f);
    Advance(loaded, 100, 0.01f);
    EXPECT_TRUE(loaded.GetCommands().empty());
    EXPECT_NEAR(live->GetPosition().x, unsavedTarget->GetPosition().x, 1e-4f);
    EXPECT_NEAR(live->GetPosition().y, unsavedTarget->GetPosition().y, 1e-4f);
}

// These commands come back with their timing but without a progress function. Stepping them must
// still work, although calling an empty function would throw: they count down their 1 s and leave
// the queue within 11 steps of 0.1.
TEST(CommandBuildersTest, RateAndBodyCommandsSaveTheirFunctionsEmpty)
{
    TCommandManager manager;
    const auto transform = std::make_shared<TTransform>();
    QueueRotateCommand(manager, transform, 90.0f, 1.0f, 0.0f);
    QueueMoveCommand(manager, transform, 1.0f, 1.0f, 1.0f, 0.0f);
    QueueFallingBodyCommand(std::make_shared<TSimplePhysic>(LumeVector2(4, 4), transform), manager, 1.0f);
    Bytes bytes;
    {
        CapturedLog log;
        bytes = SaveManager(manager);
    }
    TCommandManager loaded = LoadManager(bytes);
    ClearPendingFixups();
    ASSERT_EQ(loaded.GetCommands().size(), 3u);
    for (const auto& command : loaded.GetCommands()) {
        EXPECT_FALSE(command->GetProgressFunction());
        EXPECT_FLOAT_EQ(command->GetRemaining(), 1.0f);
    }
    Advance(loaded, 11, 0.1f);
    EXPECT_TRUE(loaded.GetCommands().empty());
}

// The builders turn their arguments into a rate. Showing from 0.25 in 2 s gives (1 - 0.25) / 2 =
// 0.375 per second, or 0.09375 a step, hence 0.34375 first. Unusable durations become 0.001 s, so
// the whole change lands in the first step after the delay. Values repeated at the end of a row
// check that nothing moves after the command is over or a limit is reached.
TEST(CommandBuildersTest, FaderCommandsMoveTheAlphaLinearly)
{
    const struct {
        const char* name;
        float startAlpha;
        std::function<std::shared_ptr<TCommand>(std::weak_ptr<TFader>, TCommandManager&)> queue;
        // Alpha after each 0.25 s step.
        std::vector<float> alphas;
    } cases[] = {
        {"show from 0.25 in 2 s", 0.25f, [](auto f, auto& m) { return QueueFaderCommand(f, m, true, 2.0f, 0.0f); },
         {0.34375f, 0.4375f, 0.53125f, 0.625f, 0.71875f, 0.8125f, 0.90625f, 1.0f, 1.0f}},
        {"hide from 0.8 in 1 s", 0.8f, [](auto f, auto& m) { return QueueFaderCommand(f, m, false, 1.0f, 0.0f); },
         {0.6f, 0.4f, 0.2f, 0.0f, 0.0f}},
        {"change by -0.5 in 1 s", 1.0f, [](auto f, auto& m) { return QueueFaderChangeCommand(f, m, -0.5f, 1.0f, 0.0f); },
         {0.875f, 0.75f, 0.625f, 0.5f, 0.5f}},
        {"change by -2 stops at the minimum", 1.0f,
         [](auto f, auto& m) { return QueueFaderChangeCommand(f, m, -2.0f, 1.0f, 0.0f); }, {0.5f, 0.0f, 0.0f, 0.0f}},
        {"rate -1 for 1 s after 0.75 s", 1.0f,
         [](auto f, auto& m) { return QueueFaderRateCommand(f, m, -1.0f, 1.0f, 0.75f); },
         {1.0f, 1.0f, 1.0f, 0.75f, 0.5f, 0.25f, 0.0f, 0.0f}},
        {"show in no time", 0.0f, [](auto f, auto& m) { return QueueFaderCommand(f, m, true, 0.0f, 0.0f); }, {1.0f, 1.0f}},
        {"change in negative time", 1.0f,
         [](auto f, auto& m) { return QueueFaderChangeCommand(f, m, -0.5f, -1.0f, 0.25f); }, {1.0f, 0.5f, 0.5f}},
        {"change in NaN time", 1.0f,
         [](auto f, auto& m) { return QueueFaderChangeCommand(f, m, -0.5f, std::nanf(""), 0.0f); }, {0.5f, 0.5f}},
    };
    for (const auto& c : cases) {
        TCommandManager manager;
        const auto fader = std::make_shared<TFader>();
        fader->SetAlpha(c.startAlpha);
        c.queue(fader, manager);
        for (size_t i = 0; i < c.alphas.size(); ++i) {
            manager.Update(0.25f);
            EXPECT_NEAR(fader->GetAlpha(), c.alphas[i], 1e-5f) << c.name << ", step " << i;
        }
        EXPECT_TRUE(manager.GetCommands().empty()) << c.name;
    }
    EXPECT_FLOAT_EQ(SafeFadeDuration(2.0f), 2.0f);
    // NaN needs its own case because it compares false with everything, so a plain test for zero
    // or less would let it through.
    for (float bad : {0.0f, -1.0f, std::nanf("")})
        EXPECT_FLOAT_EQ(SafeFadeDuration(bad), 0.001f) << bad;
}

// The builder takes a weak pointer, so the queued command does not keep the fader alive and reset
// destroys it halfway through the fade. The command must run out its remaining 0.5 s without a
// target.
TEST(CommandBuildersTest, AFaderGoneMeanwhileLeavesTheCommandHarmless)
{
    TCommandManager manager;
    auto fader = std::make_shared<TFader>();
    const auto command = QueueFaderCommand(fader, manager, true, 1.0f, 0.0f);
    manager.Update(0.5f);
    fader.reset();
    Advance(manager, 5, 0.25f);
    EXPECT_TRUE(command->IsFinished());
}

// A fader and the command queue that fades it.
struct FadeState {
    std::shared_ptr<TFader> fader = std::make_shared<TFader>();
    TCommandManager manager;

    // The fader is written both here and through the command's controller. Pointer tracking makes
    // the two one object again on load, so the loaded manager fades loaded.fader and not a copy.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar& fader;
        ar& manager;
    }
};

TEST(CommandBuildersTest, AFaderCommandSavedMidRunEndsAsTheUnsavedOne)
{
    FadeState unsaved;
    FadeState saved;
    for (FadeState* state : {&unsaved, &saved}) {
        state->fader->SetAlpha(0.2f);
        QueueFaderCommand(state->fader, state->manager, true, 1.5f, 0.1f);
        // After 0.47 s the delay of 0.1 s is over and 0.37 s of the fade has run. At 0.8 / 1.5 per
        // second the alpha is then about 0.397.
        Advance(state->manager, 47, 0.01f);
    }
    Bytes bytes;
    ASSERT_TRUE(SaveToBytes(bytes, "fade", [&](BinaryOArchive& ar) { ar << saved; }));
    FadeState loaded;
    ASSERT_TRUE(LoadFromBytes(bytes, "fade.sav", [&](BinaryIArchive& ar) { ar >> loaded; }));
    ClearPendingFixups();
    EXPECT_FLOAT_EQ(loaded.fader->GetAlpha(), saved.fader->GetAlpha());
    Advance(unsaved.manager, 30, 0.01f);
    Advance(loaded.manager, 30, 0.01f);
    EXPECT_FLOAT_EQ(loaded.fader->GetAlpha(), unsaved.fader->GetAlpha());
    Advance(unsaved.manager, 200, 0.01f);
    Advance(loaded.manager, 200, 0.01f);
    EXPECT_TRUE(loaded.manager.GetCommands().empty());
    // Exact equality is meant here: both runs take the same float steps, so a rate or remaining
    // time that changed in the save would show.
    EXPECT_EQ(loaded.fader->GetAlpha(), unsaved.fader->GetAlpha());
    EXPECT_NEAR(loaded.fader->GetAlpha(), 1.0f, 1e-4f) << "steps of 0.01 s add up in float";
}

} // namespace
} // namespace Lume
