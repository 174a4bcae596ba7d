/*
 * Each builder binds a member function of the animated object and hands it to the command manager
 * as a progress function with a duration and a delay. Walkers and bodies receive the time step
 * itself, while the transform builders go through two shared templates that multiply the step by a
 * rate first. Nothing moves at the time of the call; the change comes from the later updates of
 * the queued command.
 */
#include "scene/CommandBuilders.h"

#include "registry/Binders.h"
#include "scene/CommandManager.h"
#include "scene/PathWalker.h"
#include "scene/SimplePhysic.h"
#include "scene/Transform.h"

#include <functional>
#include <limits>

namespace Lume {

namespace {

// So large that subtracting a frame's step rounds back to the same float, so the time left never
// runs down.
constexpr float kForever = std::numeric_limits<float>::max();

// The rate wrappers: a transform operation bound to its transform, called
// with the command's time step times the speed. Not registered, so a saved
// command keeps no call of them.
struct RateCall {
    float speed = 0.0f;
    std::function<void(float)> operation;

    // TCommand::Update cuts the last step to the time left, so the total is speed times duration:
    // 90 for 2 s in steps of 0.75 gives 67.5 + 67.5 + 45 = 180.
    void operator()(float step) const { operation(speed * step); }
};

struct RateCall2D {
    float vx = 0.0f;
    float vy = 0.0f;
    std::function<void(const LumeVector2&)> operation;

    void operator()(float step) const { operation(LumeVector2(vx * step, step * vy)); }
};

std::shared_ptr<TTransform> UsableTransform(std::shared_ptr<TTransform> transform)
{
    return transform ? std::move(transform) : std::make_shared<TTransform>();
}

template <typename Member>
std::shared_ptr<TCommand> QueueRate(TCommandManager& manager, std::shared_ptr<TTransform> transform, Member member,
                                    float speed, float duration, float delay)
{
    RateCall call{speed, BindMember(member, UsableTransform(std::move(transform)))};
    return manager.AddProgressCall(std::move(call), duration, delay);
}

template <typename Member>
std::shared_ptr<TCommand> QueueRate2D(TCommandManager& manager, std::shared_ptr<TTransform> transform,
                                      Member member, float vx, float vy, float duration, float delay)
{
    RateCall2D call{vx, vy, BindMember(member, UsableTransform(std::move(transform)))};
    return manager.AddProgressCall(std::move(call), duration, delay);
}

} // namespace

std::shared_ptr<TCommand> QueuePathWalkerCommand(std::shared_ptr<PathWalker> walker, TCommandManager& manager,
                                                 float delay)
{
    // The duration is read from the walker next, so an empty pointer has to be replaced first.
    if (!walker)
        walker = std::make_shared<PathWalker>();
    // Read before the walker is moved into the binding: inside one call the order of the arguments
    // is unspecified, and the pointer could already be empty.
    const float duration = walker->GetTotalDuration();
    return manager.AddProgressCall(BindMember(&PathWalker::mUpdate, std::move(walker)), duration, delay);
}

void QueueFallingBodyCommand(std::shared_ptr<TSimplePhysic> body, TCommandManager& manager, float duration)
{
    // Without a body no command is queued, unlike the walker and transform builders, which
    // substitute a new object.
    if (!body)
        return;
    manager.AddProgressCall(BindMember(&TSimplePhysic::Update, std::move(body)),
                            duration == 0.0f ? kForever : duration, 0.0f);
}

std::shared_ptr<TCommand> QueueRotateCommand(TCommandManager& manager, std::shared_ptr<TTransform> transform,
                                             float speed, float duration, float delay)
{
    return QueueRate(manager, std::move(transform), &TTransform::Rotate, speed, duration, delay);
}

std::shared_ptr<TCommand> QueueScaleCommand(TCommandManager& manager, std::shared_ptr<TTransform> transform,
                                            float speed, float duration, float delay)
{
    // ChangeScale is overloaded; the cast picks the one-float version, since the template cannot
    // deduce Member from the bare name.
    return QueueRate(manager, std::move(transform), static_cast<void (TTransform::*)(float)>(&TTransform::ChangeScale),
                     speed, duration, delay);
}

std::shared_ptr<TCommand> QueueMoveCommand(TCommandManager& manager, std::shared_ptr<TTransform> transform,
                                           float vx, float vy, float duration, float delay)
{
    return QueueRate2D(manager, std::move(transform),
                       static_cast<void (TTransform::*)(const LumeVector2&)>(&TTransform::Translate), vx, vy,
                       duration, delay);
}

std::shared_ptr<TCommand> QueueScale2DCommand(TCommandManager& manager, std::shared_ptr<TTransform> transform,
                                              float vx, float vy, float duration, float delay)
{
    return QueueRate2D(manager, std::move(transform),
                       static_cast<void (TTransform::*)(const LumeVector2&)>(&TTransform::ChangeScale), vx, vy,
                       duration, delay);
}

} // namespace Lume
