/*
 * Keeps a queue of path copies and, on each update, moves a transform by the step the front path
 * makes. Positions within a path start at (0, 0), so the walker adds an origin that moves to the
 * end of each finished path, joining them into one walk. The target is given differences, not
 * absolute positions, so it keeps its own starting place.
 */
#include "scene/PathWalker.h"

#include "registry/BinaryArchive.h"
#include "registry/BoundCalls.h"
#include "registry/StoredPointers.h"
#include "scene/BezierPath.h"
#include "scene/Transform.h"
#include "scene/ValueSerialization.h"

#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/weak_ptr.hpp>

#include <algorithm>
#include <limits>
#include <numeric>

BOOST_CLASS_EXPORT_IMPLEMENT(PathWalker)

namespace {

Lume::nsFunctionInfo::cFunctionInfo<void (PathWalker::*)(float)> gInfoUpdate("PathWalker::mUpdate",
                                                                              &PathWalker::mUpdate);

} // namespace

using Lume::LumeVector2;

PathWalker::PathWalker(std::weak_ptr<Lume::TTransform> target) : mTarget(std::move(target))
{
}

PathWalker& PathWalker::Append(std::shared_ptr<Path> path)
{
    mPaths.push_back(std::move(path));
    return *this;
}

PathWalker& PathWalker::Add(const LinePath& path)
{
    return Append(path.ClonePath());
}

PathWalker& PathWalker::Add(const CirclePath& path)
{
    return Append(path.ClonePath());
}

PathWalker& PathWalker::Add(const cBezierPath& path)
{
    return Append(path.ClonePath());
}

float PathWalker::GetTotalDuration() const
{
    if (mLooping)
        return std::numeric_limits<float>::max();
    // The front path counts in full even when partly walked: paths of 2 s and 3 s give 5 until the
    // first one ends.
    float total = 0.0f;
    for (const auto& path : mPaths)
        total += path->GetDuration();
    return total;
}

std::shared_ptr<Path> PathWalker::GetCurrentPath() const
{
    return mPaths.empty() ? nullptr : mPaths.front();
}

void PathWalker::mUpdate(float dt)
{
    if (mPaths.empty())
        return;
    mTime += dt;
    // This copy of the pointer keeps the path alive past the erase below, for the re-queue.
    const std::shared_ptr<Path> current = mPaths.front();
    const float duration = current->GetDuration();
    if (const auto target = mTarget.lock()) {
        const LumeVector2 previous = mPosition;
        const LumeVector2 reached = current->GetPosition(std::min(mTime, duration));
        mPosition = LumeVector2(mOrigin.x + reached.x, mOrigin.y + reached.y);
        target->Translate(mPosition.x - previous.x, mPosition.y - previous.y);
    }
    if (duration <= mTime) {
        // With duration 1, 0.9 s spent and dt 0.3, 0.2 s is left for the next path. A path of
        // duration 0 takes up one call but no time.
        mTime -= duration;
        // The end of the path, whether or not the target was moved to it above.
        const LumeVector2 end = current->GetPosition(duration);
        mPosition = LumeVector2(mOrigin.x + end.x, mOrigin.y + end.y);
        // A looped offset of (10, 0) therefore goes on to 20 and then 30 instead of jumping back.
        mOrigin = mPosition;
        mPaths.erase(mPaths.begin());
        if (mLooping)
            mPaths.push_back(current);
    }
}

template <class Archive>
void PathWalker::save(Archive& ar, const unsigned int) const
{
    ar& mPaths;
    ar& mOrigin;
    ar& mPosition;
    ar& mTime;
    ar& mTarget;
    ar& mLooping;
}

template <class Archive>
void PathWalker::load(Archive& ar, const unsigned int)
{
    // The fields must be read in the order save writes them.
    ar& mPaths;
    // A path read as null would be called on every update.
    std::erase(mPaths, nullptr);
    ar& mOrigin;
    ar& mPosition;
    ar& mTime;
    Lume::LoadStoredWPtr(ar, mTarget);
    ar& mLooping;
}

template void PathWalker::save(Lume::BinaryOArchive&, const unsigned int) const;
template void PathWalker::load(Lume::BinaryIArchive&, const unsigned int);
