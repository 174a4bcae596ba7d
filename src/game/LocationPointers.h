// What the minigame pointer and the location arrow share: the library copy put
// in place of a placeholder, and the slide in from below that ends in a bounce.
#pragma once

#include "graphics/Vector.h"

#include <boost/serialization/access.hpp>

#include <memory>
#include <string>

class ClipBase;
class Scene;
class TakeUseGamesBase;
class TCommand;

namespace LocationPointers {

// How far below its place a clip starts its slide, and how fast it comes back up.
inline constexpr float kSlideDrop = 100.0f;
inline constexpr float kSlideSpeed = -400.0f;
inline constexpr float kSlideTime = 0.25f;

// A copy of the library clip, under the placeholder's name, in the
// placeholder's place; its parent transform takes the placeholder's world
// transform on, so that it sits where the placeholder was drawn. Empty when
// the placeholder's parent does not take the copy.
std::shared_ptr<ClipBase> PlaceLibraryCopy(Scene& scene, const std::string& placeholderPath,
                                           const std::shared_ptr<ClipBase>& placeholder,
                                           const std::shared_ptr<ClipBase>& library);

// A running slide is cancelled, even one the owner does not track.
void CancelSlide(TakeUseGamesBase& owner, std::shared_ptr<TCommand>& slide);

// The running slide cancelled (the clip back at rest, its place kept at
// initialisation), the clip moved down and slid back up by the owner's saved
// move command, which ends in the bounce; the command is answered.
std::shared_ptr<TCommand> StartSlide(TakeUseGamesBase& owner, std::shared_ptr<TCommand>& running,
                                     const std::shared_ptr<ClipBase>& clip, const Lume::LumeVector2& rest);

// The damped vertical bounce that ends a slide, restarted as the clip's modifier.
void StartBounce(const std::shared_ptr<ClipBase>& clip);

// The end of a slide as a saved command keeps it: bound to this small record
// of the clip rather than to the pointer or arrow, whose own records hold the
// command (a saved state refuses such a cycle).
class cSlideBounce {
public:
    cSlideBounce() = default;
    explicit cSlideBounce(std::shared_ptr<ClipBase> clip) : mClip(std::move(clip)) {}
    // Registered as "cSlideBounce::mBounce".
    void mBounce() { StartBounce(mClip); }

private:
    std::shared_ptr<ClipBase> mClip;

    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& ar, const unsigned int) { ar& mClip; }
};

} // namespace LocationPointers
