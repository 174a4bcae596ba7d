/*
 * Turns fade requests into timed commands on a command manager. The builders work out a speed in
 * alpha per second and hand it to QueueFaderSpeed, which binds a controller to a progress call.
 * The controller is given only a weak pointer to the fader.
 */
#include "scene/CommandBuilders.h"

#include "registry/Binders.h"
#include "scene/CommandControllers.h"
#include "scene/CommandManager.h"
#include "scene/Fader.h"

namespace Lume {

namespace {

// A controller changing the fader's alpha by speed per second, for duration.
std::shared_ptr<TCommand> QueueFaderSpeed(std::weak_ptr<TFader> fader, TCommandManager& manager, float speed,
                                          float duration, float delay)
{
    auto controller = std::make_shared<cFaderControler2>();
    controller->speed = speed;
    controller->fader = std::move(fader);
    return manager.AddProgressCall(BindMember(&cFaderControler2::mUpdate, controller), duration, delay);
}

} // namespace

float SafeFadeDuration(float duration)
{
    // Zero, negative and NaN durations become 0.001, so the divisions by time below never divide
    // by zero.
    return duration > 0.0f ? duration : 0.001f;
}

std::shared_ptr<TCommand> QueueFaderCommand(std::weak_ptr<TFader> fader, TCommandManager& manager, bool show,
                                            float duration, float delay)
{
    const std::shared_ptr<TFader> now = fader.lock();
    // Alpha is read when the command is queued, not when its delay ends; a fader already gone
    // counts as 0. Showing from 0.25 over 0.5 s gives (1 - 0.25) / 0.5 = 1.5 per second.
    const float alpha = now ? now->GetAlpha() : 0.0f;
    const float time = SafeFadeDuration(duration);
    return QueueFaderSpeed(std::move(fader), manager, (show ? 1.0f - alpha : -alpha) / time, time, delay);
}

std::shared_ptr<TCommand> QueueFaderChangeCommand(std::weak_ptr<TFader> fader, TCommandManager& manager,
                                                  float amount, float duration, float delay)
{
    const float time = SafeFadeDuration(duration);
    return QueueFaderSpeed(std::move(fader), manager, amount / time, time, delay);
}

std::shared_ptr<TCommand> QueueFaderRateCommand(std::weak_ptr<TFader> fader, TCommandManager& manager, float rate,
                                                float duration, float delay)
{
    return QueueFaderSpeed(std::move(fader), manager, rate, SafeFadeDuration(duration), delay);
}

} // namespace Lume
