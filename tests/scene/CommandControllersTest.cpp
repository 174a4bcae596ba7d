/*
 * Checks the controllers whose mUpdate members commands call with a time step to move, scale,
 * rotate or fade a target. Drive binds a controller's member into a command, the manager's Update
 * passes it the step, and the controller changes its target by rate times step. The later tests
 * save managers in the middle of their work and check that bound members, controller values and
 * shared targets come back. Loaded targets can then be swapped for live objects, which has to
 * happen after the read and before the next update.
 */
#include "registry/ArchiveBytes.h"
#include "registry/BoundCalls.h"
#include "registry/FunctionInfo.h"
#include "registry/SavedState.h"
#include "registry/StoredPointers.h"
#include "scene/CommandControllers.h"
#include "scene/CommandManager.h"
#include "scene/Fader.h"
#include "scene/Transform.h"
#include "scene/TransformTree.h"

#include <boost/serialization/shared_ptr.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Lume;
using Bytes = std::vector<std::uint8_t>;

std::shared_ptr<TTransform> At(float x, float y)
{
    auto transform = std::make_shared<TTransform>();
    transform->SetTranslation(x, y);
    return transform;
}

// The velocity is in units per second. A null target is allowed, and the controller then does
// nothing when called.
std::shared_ptr<cMoveControler> Mover(float vx, float vy, std::shared_ptr<TTransform> target)
{
    auto controller = std::make_shared<cMoveControler>();
    controller->velocity = LumeVector2(vx, vy);
    controller->transform = std::move(target);
    return controller;
}

// Queues a command of the duration that drives the controller's member.
template <typename C>
std::shared_ptr<TCommand> Drive(TCommandManager& manager, void (C::*member)(float), std::shared_ptr<C> controller,
                                float duration)
{
    // The bound call shares ownership of the controller, so callers may pass a temporary and keep
    // no pointer of their own. The last argument is the delay: commands made here start at once.
    return manager.AddProgressCall(BindMember(member, std::move(controller)), duration, 0.0f);
}

void RunSteps(TCommandManager& manager, const std::vector<float>& steps)
{
    for (float dt : steps)
        manager.Update(dt);
}

// However the time is cut up, 100 units per second for 0.5 s moves x from 10 to 60. With two steps
// of 0.3 the second counts only for the 0.2 s left; with three of 0.4 the second counts for 0.1 s
// and the third finds no command.
TEST(CommandControllersTest, AMoveCoversRateTimesDurationHoweverItIsStepped)
{
    const std::vector<std::pair<const char*, std::vector<float>>> cases = {
        {"one step", {0.5f}},
        {"fifty steps of 0.01", std::vector<float>(50, 0.01f)},
        {"two steps of 0.3, the second clipped", {0.3f, 0.3f}},
        {"steps past the end", {0.4f, 0.4f, 0.4f}},
    };
    for (const auto& [name, steps] : cases) {
        SCOPED_TRACE(name);
        const auto transform = At(10, 20);
        TCommandManager manager;
        Drive(manager, &cMoveControler::mUpdate, Mover(100, 0, transform), 0.5f);
        RunSteps(manager, steps);
        EXPECT_NEAR(transform->GetPosition().x, 60.0f, 1e-3f);
        EXPECT_NEAR(transform->GetPosition().y, 20.0f, 1e-3f);
    }
}

// Both members add 0.2 over one second to a transform with x scale -1, but start from different
// values. mUpdate works from the size without its sign and ends at 1 + 0.2 = 1.2, which loses the
// mirroring. mUpdate2 keeps the sign and ends at -1 + 0.2 = -0.8.
TEST(CommandControllersTest, ScaleMembersDifferOnAMirroredTransform)
{
    const std::vector<std::pair<void (cScaleControler::*)(float), float>> cases = {
        {&cScaleControler::mUpdate, 1.2f},
        {&cScaleControler::mUpdate2, -0.8f},
    };
    for (const auto& [member, expectedX] : cases) {
        auto transform = std::make_shared<TTransform>();
        transform->SetScale(-1, 1);
        auto controller = std::make_shared<cScaleControler>();
        controller->rate = LumeVector2(0.2f, 0);
        controller->transform = transform;
        TCommandManager manager;
        Drive(manager, member, controller, 1.0f);
        RunSteps(manager, std::vector<float>(10, 0.1f));
        EXPECT_NEAR(transform->GetSignedScale().x, expectedX, 1e-3f);
        EXPECT_NEAR(transform->GetSignedScale().y, 1.0f, 1e-3f);
    }
}

TEST(CommandControllersTest, RotationTurnsBySpeedTimesDuration)
{
    auto transform = std::make_shared<TTransform>();
    auto controller = std::make_shared<cRotationControler>();
    controller->speed = 90;
    controller->transform = transform;
    TCommandManager manager;
    Drive(manager, &cRotationControler::mUpdate, controller, 0.5f);
    // The third step is clipped to 0.1 s, so the turns are 18, 18 and 9 degrees.
    RunSteps(manager, {0.2f, 0.2f, 0.2f});
    // Comparing whole matrices with a single Rotate(45) covers the direction of the turn as well
    // as its size, and shows that small turns add up without distorting the transform.
    TTransform expected;
    expected.Rotate(45);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_NEAR(transform->GetLocalTransform().m[row][column], expected.GetLocalTransform().m[row][column],
                        1e-5f);
}

// Default controllers have no target. The calls are made directly, without a manager, and the test
// passes if they return.
TEST(CommandControllersTest, AControllerWithoutATargetDoesNothing)
{
    cMoveControler move;
    move.velocity = LumeVector2(1, 1);
    move.mUpdate(1);
    cRotationControler rotation;
    rotation.mUpdate(1);
    cScaleControler scale;
    scale.mUpdate(1);
    scale.mUpdate2(1);
}

// The int32 form and size fields that follow a record's name.
std::pair<std::int32_t, std::int32_t> FormAndSize(const Bytes& bytes, const std::string& name)
{
    const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
    EXPECT_NE(at, bytes.end()) << name;
    if (at == bytes.end())
        return {-1, -1};
    std::int32_t fields[2];
    // Copied with memcpy because the fields follow a name of any length and need not be aligned
    // for an int32.
    std::memcpy(fields, &*(at + static_cast<std::ptrdiff_t>(name.size())), sizeof(fields));
    return {fields[0], fields[1]};
}

// The names are looked up as text because saved records refer to members by name: renaming a class
// or member would break the lookup. The fader members are checked in their own round trip below.
TEST(CommandControllersTest, TheSixMembersRegisterVerbatimAndSaveWithBoundSteps)
{
    for (const char* name : {"cMoveControler::mUpdate", "cRotationControler::mUpdate", "cScaleControler::mUpdate",
                             "cScaleControler::mUpdate2"})
        EXPECT_NE(nsFunctionInfo::FindFunctionInfoByName(name), nullptr) << name;

    auto controller = Mover(1, 2, At(0, 0));
    // Three ways to bind one member: a raw pointer with a fixed step, a shared pointer with a
    // fixed step, and a shared pointer whose step the caller supplies. They must be written as
    // form 4 with size 8, form 5 with size 12, and form 3 with size 8.
    const std::function<void()> raw = BindMember(&cMoveControler::mUpdate, controller.get(), 0.25f);
    const std::function<void()> shared = BindMember(&cMoveControler::mUpdate, controller, 0.25f);
    const std::function<void(float)> open = BindMember(&cMoveControler::mUpdate, controller);
    Bytes bytes;
    ASSERT_TRUE(SaveToBytes(bytes, "calls", [&](BinaryOArchive& ar) { SaveBoostFunction(ar, raw); }));
    EXPECT_EQ(FormAndSize(bytes, "cMoveControler::mUpdate"), std::make_pair(4, 8));
    // Each save has to replace the contents of bytes. If it appended, the search would find the
    // earlier record first and report its form again.
    ASSERT_TRUE(SaveToBytes(bytes, "calls", [&](BinaryOArchive& ar) { SaveBoostFunction(ar, shared); }));
    EXPECT_EQ(FormAndSize(bytes, "cMoveControler::mUpdate"), std::make_pair(5, 12));
    ASSERT_TRUE(SaveToBytes(bytes, "calls", [&](BinaryOArchive& ar) { SaveBoostFunction(ar, open); }));
    EXPECT_EQ(FormAndSize(bytes, "cMoveControler::mUpdate"), std::make_pair(3, 8));

    // The bytes now hold the last record, the open form, which is why it is read into a function
    // that takes a float.
    std::function<void(float)> back;
    ASSERT_TRUE(LoadFromBytes(bytes, "calls", [&](BinaryIArchive& ar) { LoadBoostFunction(ar, back); }));
    ClearPendingFixups();
    const auto* binder = back.target<SharedMemberBinder<void (cMoveControler::*)(float)>>();
    ASSERT_NE(binder, nullptr);
    EXPECT_EQ(binder->target->velocity, LumeVector2(1, 2));
}

// A transform saved with a manager that moves it through a controller.
struct MovedTransform {
    std::shared_ptr<TTransform> transform;
    TCommandManager manager;

    // The transform is written here and again through the controllers in the manager. Tracking
    // joins them on load, so stepping the loaded manager moves loaded.transform itself.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar& transform;
        ar& manager;
    }
};

TEST(CommandControllersTest, ASaveMidCommandEndsWhereTheUnsavedRunEnds)
{
    MovedTransform unsaved;
    // A derived transform held through a base pointer: the cast after the load checks that the
    // archive brings back the real type and not a plain TTransform.
    unsaved.transform = std::make_shared<TTransformTree>();
    unsaved.transform->SetTranslation(5, 5);
    Drive(unsaved.manager, &cMoveControler::mUpdate, Mover(100, -40, unsaved.transform), 1.0f);
    auto spin = std::make_shared<cRotationControler>();
    spin->speed = 30;
    spin->transform = unsaved.transform;
    unsaved.manager.Add(std::make_shared<TCommandWithStops>(BindMember(&cRotationControler::mUpdate, spin), 2.0f,
                                                            0.1f, 0.3f, 0.1f, true));
    // Seven steps of 0.05 stop at 0.35 s, when the move has covered 35 of its 100 units and the
    // spin is also unfinished.
    RunSteps(unsaved.manager, std::vector<float>(7, 0.05f));

    Bytes bytes;
    ASSERT_TRUE(SaveToBytes(bytes, "moved", [&](BinaryOArchive& ar) { ar << unsaved; }));
    MovedTransform loaded;
    ASSERT_TRUE(LoadFromBytes(bytes, "moved.sav", [&](BinaryIArchive& ar) { ar >> loaded; }));
    ClearPendingFixups();
    ASSERT_NE(loaded.transform, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<TTransformTree>(loaded.transform), nullptr);
    // The save is taken between two updates, so the loaded manager must not report one in
    // progress.
    EXPECT_FALSE(loaded.manager.IsUpdating());

    const std::vector<float> rest(60, 0.05f);
    RunSteps(unsaved.manager, rest);
    RunSteps(loaded.manager, rest);
    EXPECT_TRUE(loaded.manager.GetCommands().empty());
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_NEAR(loaded.transform->GetLocalTransform().m[row][column],
                        unsaved.transform->GetLocalTransform().m[row][column], 1e-3f);
    // 5 + 100 * 1 s is 105. The spin acts on the same transform but leaves its position alone.
    EXPECT_NEAR(loaded.transform->GetPosition().x, 105.0f, 1e-3f);
}

TEST(CommandControllersTest, ControllersRoundTripAndTheirTargetsFollowTheLiveObjects)
{
    const auto target = At(1, 2);
    auto move = Mover(3, 4, target);
    auto rotation = std::make_shared<cRotationControler>();
    rotation->speed = 5;
    rotation->transform = target;
    auto scale = std::make_shared<cScaleControler>();
    scale->rate = LumeVector2(6, 7);
    scale->transform = target;
    TCommandManager manager;
    Drive(manager, &cMoveControler::mUpdate, move, 1);
    Drive(manager, &cRotationControler::mUpdate, rotation, 1);
    Drive(manager, &cScaleControler::mUpdate2, scale, 1);

    Bytes bytes;
    ASSERT_TRUE(SaveToBytes(bytes, "controllers", [&](BinaryOArchive& ar) { ar << manager; }));
    TCommandManager loaded;
    // The test resolves the read's fix-ups after it: its own scope keeps them.
    PendingFixupsScope fixups;
    ASSERT_TRUE(LoadFromBytes(bytes, "controllers.sav", [&](BinaryIArchive& ar) { ar >> loaded; }));
    ASSERT_EQ(loaded.GetCommands().size(), 3u);
    // Fetches the controller behind a loaded command. The member's type picks the binder type, and
    // target<> gives null if the stored callable is of another type. The member itself is compared
    // too, because both cScaleControler members have the same type and only the value tells them
    // apart.
    const auto controllerOf = [&](int index, auto member) {
        using M = decltype(member);
        const auto* binder =
            loaded.GetCommands()[index]->GetProgressFunction().template target<SharedMemberBinder<M>>();
        EXPECT_NE(binder, nullptr) << index;
        EXPECT_EQ(binder->member, member);
        return binder->target;
    };
    // The indices rely on the manager keeping its commands in the order they were queued, across
    // the save as well.
    const auto loadedMove = controllerOf(0, &cMoveControler::mUpdate);
    const auto loadedRotation = controllerOf(1, &cRotationControler::mUpdate);
    const auto loadedScale = controllerOf(2, &cScaleControler::mUpdate2);
    ASSERT_TRUE(loadedMove && loadedRotation && loadedScale);
    EXPECT_EQ(loadedMove->velocity, LumeVector2(3, 4));
    EXPECT_EQ(loadedRotation->speed, 5.0f);
    EXPECT_EQ(loadedScale->rate, LumeVector2(6, 7));
    ASSERT_NE(loadedMove->transform, nullptr);
    EXPECT_EQ(loadedMove->transform->GetPosition(), LumeVector2(1, 2));
    EXPECT_EQ(loadedRotation->transform, loadedMove->transform) << "one target, read once";
    EXPECT_EQ(loadedScale->transform, loadedMove->transform);
    Bytes again;
    // Saving the loaded manager must give the same bytes. This has to come before the redirect and
    // the update below, which change what would be written.
    ASSERT_TRUE(SaveToBytes(again, "controllers", [&](BinaryOArchive& ar) { ar << loaded; }));
    EXPECT_EQ(again, bytes);

    const auto live = At(-1, -1);
    // One call redirects every stored pointer to the transform that was read, so all three
    // controllers follow the live one. The old address is the key, so it must be taken while a
    // controller still holds it.
    ResolveSharedFixups(loadedMove->transform.get(), live);
    ClearPendingFixups();
    EXPECT_EQ(loadedMove->transform, live);
    EXPECT_EQ(loadedRotation->transform, live);
    EXPECT_EQ(loadedScale->transform, live);
    // The move adds (3, 4) * 1 s to the live position (-1, -1), giving (2, 3). Rotation and
    // scaling run in the same update and do not shift the position.
    loaded.Update(1.0f);
    EXPECT_NEAR(live->GetPosition().x, 2.0f, 1e-4f);
    EXPECT_NEAR(live->GetPosition().y, 3.0f, 1e-4f);
    EXPECT_EQ(target->GetPosition(), LumeVector2(1, 2)) << "the saved run's target is not touched";
}

TEST(CommandControllersTest, FaderControllersAddRateTimesStepAndTheFaderClamps)
{
    auto fader = std::make_shared<TFader>();
    fader->SetMaxAlpha(0.8f);
    auto controller = std::make_shared<cFaderControler>();
    controller->speed = 0.5f;
    controller->fader = fader;
    TCommandManager manager;
    Drive(manager, &cFaderControler::mUpdate, controller, 2.0f);
    // The first second adds 10 * 0.1 * 0.5 = 0.5. The next would reach 1.0, but the fader stops at
    // its maximum of 0.8 while the command keeps calling. The controller knows nothing of the
    // limit.
    RunSteps(manager, std::vector<float>(10, 0.1f));
    EXPECT_NEAR(fader->GetAlpha(), 0.5f, 1e-4f);
    RunSteps(manager, std::vector<float>(10, 0.1f));
    EXPECT_EQ(fader->GetAlpha(), 0.8f) << "held at the maximum while the calls go on";

    auto weakTarget = std::make_shared<TFader>();
    auto follower = std::make_shared<cFaderControler2>();
    follower->speed = 1;
    follower->fader = weakTarget;
    Drive(manager, &cFaderControler2::mUpdate, follower, 1.0f);
    RunSteps(manager, {0.25f});
    EXPECT_NEAR(weakTarget->GetAlpha(), 0.25f, 1e-5f);
    // cFaderControler2 holds its fader weakly, so this reset destroys it with 0.75 s of the
    // command left. The remaining calls find no fader and do nothing, and the time still runs out.
    weakTarget.reset();
    RunSteps(manager, {0.25f, 0.25f, 0.25f, 0.25f});
    EXPECT_TRUE(manager.GetCommands().empty()) << "a vanished fader ends nothing early and breaks nothing";
    cFaderControler empty;
    empty.mUpdate(1);
}

// The faders are saved as scene content beside the manager, as a location's clips hold them.
struct FadedState {
    std::shared_ptr<TClipContent> plain;
    std::shared_ptr<TClipContent> running;
    TCommandManager manager;

    // The faders are stored through their base class here and as faders inside the controllers,
    // yet each must load as one object. The state also has to own the running fader, since the
    // weak pointer in cFaderControler2 would not keep it alive after the read.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar& plain;
        ar& running;
        ar& manager;
    }
};

TEST(CommandControllersTest, FaderControllersRoundTripWithTheirFaders)
{
    for (const char* name : {"cFaderControler::mUpdate", "cFaderControler2::mUpdate"})
        EXPECT_NE(nsFunctionInfo::FindFunctionInfoByName(name), nullptr) << name;

    FadedState saved;
    auto plain = std::make_shared<TFader>();
    plain->SetAlpha(0.25f);
    auto running = std::make_shared<TFaderInf>();
    running->SetAlpha(0.75f);
    saved.plain = plain;
    saved.running = running;
    auto shared = std::make_shared<cFaderControler>();
    shared->speed = 0.5f;
    shared->fader = plain;
    auto weak = std::make_shared<cFaderControler2>();
    weak->speed = -0.25f;
    weak->fader = running;
    Drive(saved.manager, &cFaderControler::mUpdate, shared, 1.0f);
    Drive(saved.manager, &cFaderControler2::mUpdate, weak, 1.0f);

    Bytes bytes;
    ASSERT_TRUE(SaveToBytes(bytes, "faded", [&](BinaryOArchive& ar) { ar << saved; }));
    FadedState loaded;
    // The test resolves the read's fix-ups after it: its own scope keeps them.
    PendingFixupsScope fixups;
    ASSERT_TRUE(LoadFromBytes(bytes, "faded.sav", [&](BinaryIArchive& ar) { ar >> loaded; }));
    ASSERT_EQ(loaded.manager.GetCommands().size(), 2u);
    // Both binders point into functions held by the loaded commands. Use them only before the
    // update further down, which ends both commands.
    const auto* sharedBinder = loaded.manager.GetCommands()[0]->GetProgressFunction().target<
        SharedMemberBinder<void (cFaderControler::*)(float)>>();
    const auto* weakBinder = loaded.manager.GetCommands()[1]->GetProgressFunction().target<
        SharedMemberBinder<void (cFaderControler2::*)(float)>>();
    ASSERT_TRUE(sharedBinder && weakBinder);
    EXPECT_EQ(sharedBinder->target->speed, 0.5f);
    EXPECT_EQ(weakBinder->target->speed, -0.25f);
    // The shared and the weak link must both lead to the faders loaded beside the manager. Equal
    // alpha values would not prove that, so the pointers are compared.
    EXPECT_EQ(sharedBinder->target->fader, loaded.plain);
    EXPECT_EQ(weakBinder->target->fader.lock(), loaded.running);
    EXPECT_NE(std::dynamic_pointer_cast<TFaderInf>(loaded.running), nullptr);

    // Redirected to the live faders, as a location's load does.
    const auto livePlain = std::make_shared<TFader>();
    const auto liveRunning = std::make_shared<TFaderInf>();
    liveRunning->SetAlpha(1);
    ResolveSharedFixups(loaded.plain.get(), livePlain);
    ResolveSharedFixups(loaded.running.get(), liveRunning);
    ClearPendingFixups();
    EXPECT_EQ(sharedBinder->target->fader, livePlain);
    EXPECT_EQ(weakBinder->target->fader.lock(), liveRunning);
    // One step covers both commands in full. The plain live fader goes from 0 to 0.5 * 1 = 0.5,
    // the running one from 1 to 1 - 0.25 = 0.75. Had the plain controller still used the loaded
    // fader, livePlain would have stayed at 0.
    loaded.manager.Update(1.0f);
    EXPECT_NEAR(livePlain->GetAlpha(), 0.5f, 1e-5f);
    EXPECT_NEAR(liveRunning->GetAlpha(), 0.75f, 1e-5f);
}

} // namespace
