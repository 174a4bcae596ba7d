// Free functions that turn an animated object into a timed command on a
// command queue: fades of a fader, walks of a path walker, falls of a body,
// and constant-rate turns, scalings and moves of a transform. Every command
// is queued through TCommandManager::AddProgressCall and so can be saved;
// only registered members (cFaderControler2::mUpdate, PathWalker::mUpdate)
// save their call, the transform rates and falling bodies save it empty.
#pragma once

#include <memory>

class PathWalker;
class TCommand;
class TCommandManager;

namespace Lume {

class TFader;
class TSimplePhysic;
class TTransform;

// A fade time that can be divided by: d when above 0, else (0, negative or
// NaN) 0.001 s, so that the whole change lands in the first step.
float SafeFadeDuration(float duration);

// Fades the fader from its alpha now to 1 (show) or 0 over duration, after delay.
std::shared_ptr<TCommand> QueueFaderCommand(std::weak_ptr<TFader> fader, TCommandManager& manager, bool show,
                                            float duration, float delay);
// Changes the fader's alpha by amount over duration, after delay.
std::shared_ptr<TCommand> QueueFaderChangeCommand(std::weak_ptr<TFader> fader, TCommandManager& manager,
                                                  float amount, float duration, float delay);
// Changes the fader's alpha by rate per second for duration, after delay.
std::shared_ptr<TCommand> QueueFaderRateCommand(std::weak_ptr<TFader> fader, TCommandManager& manager, float rate,
                                                float duration, float delay);

// Runs the walker for its total duration (for ever when it loops), after delay.
std::shared_ptr<TCommand> QueuePathWalkerCommand(std::shared_ptr<PathWalker> walker, TCommandManager& manager,
                                                 float delay);
// Updates the body every step for duration; 0 means for ever. The command
// goes on calling a stopped body, which ignores it.
void QueueFallingBodyCommand(std::shared_ptr<TSimplePhysic> body, TCommandManager& manager, float duration);

// The transform builders: speed per second for duration, after delay. An
// empty transform is replaced by a new one in no tree, so the command runs
// without visible effect.
// Turns by speed degrees per second.
std::shared_ptr<TCommand> QueueRotateCommand(TCommandManager& manager, std::shared_ptr<TTransform> transform,
                                             float speed, float duration, float delay);
// Adds speed per second to the scale on both axes.
std::shared_ptr<TCommand> QueueScaleCommand(TCommandManager& manager, std::shared_ptr<TTransform> transform,
                                            float speed, float duration, float delay);
// Moves by (vx, vy) per second in the parent's frame.
std::shared_ptr<TCommand> QueueMoveCommand(TCommandManager& manager, std::shared_ptr<TTransform> transform,
                                           float vx, float vy, float duration, float delay);
// Adds (vx, vy) per second to the scale.
std::shared_ptr<TCommand> QueueScale2DCommand(TCommandManager& manager, std::shared_ptr<TTransform> transform,
                                              float vx, float vy, float duration, float delay);

} // namespace Lume
