// Moves a transform along a queue of paths, one after the other, optionally
// re-queuing each finished path at the back. A timed command drives it
// through the registered member PathWalker::mUpdate.
#pragma once

#include "scene/Path.h"

#include <boost/serialization/split_member.hpp>

#include <memory>
#include <vector>

namespace Lume {
class TTransform;
}
class cBezierPath;

class PathWalker {
public:
    PathWalker() = default;
    // The target is followed, not owned: once it is gone the walker still
    // advances its time and queue but moves nothing.
    explicit PathWalker(std::weak_ptr<Lume::TTransform> target);
    virtual ~PathWalker() = default;

    // Each appends a heap copy of the path and returns the walker, for chaining.
    PathWalker& Add(const LinePath& path);
    PathWalker& Add(const CirclePath& path);
    PathWalker& Add(const cBezierPath& path);

    // The sum of the queued paths' durations; the largest float when looping.
    float GetTotalDuration() const;

    // Advances the current path by dt and moves the target by the difference
    // of path positions. At most one path ends per call; time past its end is
    // carried into the next path at the next call.
    void mUpdate(float dt);

    void SetLooping(bool looping) { mLooping = looping; }
    bool GetLooping() const { return mLooping; }

    int GetPathCount() const { return static_cast<int>(mPaths.size()); }
    // Empty when no path is queued.
    std::shared_ptr<Path> GetCurrentPath() const;
    // Seconds spent on the current path.
    float GetTime() const { return mTime; }
    // Where the current path started, and the last position reached, relative
    // to where the walk began.
    Lume::LumeVector2 GetOrigin() const { return mOrigin; }
    Lume::LumeVector2 GetPosition() const { return mPosition; }
    std::shared_ptr<Lume::TTransform> GetTarget() const { return mTarget.lock(); }

private:
    PathWalker& Append(std::shared_ptr<Path> path);

    std::vector<std::shared_ptr<Path>> mPaths;
    Lume::LumeVector2 mOrigin;
    Lume::LumeVector2 mPosition;
    float mTime = 0.0f;
    std::weak_ptr<Lume::TTransform> mTarget;
    bool mLooping = false;

    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

BOOST_CLASS_EXPORT_KEY2(PathWalker, "PathWalker")
