#include "scene/Command.h"

#include "registry/BinaryArchive.h"
#include "registry/BoundCalls.h"

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/collection_size_type.hpp>

#include <cstdint>
#include <utility>

BOOST_CLASS_EXPORT_IMPLEMENT(TCommand)
BOOST_CLASS_EXPORT_IMPLEMENT(TCommandWithStops)
BOOST_CLASS_EXPORT_IMPLEMENT(TCommandUpdateCounter)

using Lume::BinaryIArchive;
using Lume::BinaryOArchive;

// --- TCommand ---------------------------------------------------------------

TCommand::TCommand(std::function<void()> function, float duration, float delay, bool saveable)
    : mFunction(std::move(function)), mRemaining(duration), mDelay(delay), mSaveable(saveable)
{
}

TCommand::TCommand(std::function<void(float)> progress, float duration, float delay, bool saveable)
    : mProgress(std::move(progress)), mRemaining(duration), mDelay(delay), mSaveable(saveable)
{
}

void TCommand::Update(float dt)
{
    if (mDelay > 0) {
        mDelay -= dt;
        if (mDelay > 0)
            return;
        dt = -mDelay;
    }
    mRemaining -= dt;
    {
        // A function may stop its own command: the functions are then cleared
        // once no call of them is running, never under a running one.
        const CallGuard guard(*this);
        if (mProgress && !mStopPending)
            mProgress(mRemaining < 0 ? dt + mRemaining : dt);
        if (mFunction && !mStopPending)
            mFunction();
    }
    if (mRemaining > 0)
        return;
    CallCompletions();
}

TCommand::CallGuard::~CallGuard()
{
    if (--mCommand.mCallDepth == 0 && mCommand.mStopPending) {
        mCommand.mStopPending = false;
        mCommand.mFunction = nullptr;
        mCommand.mProgress = nullptr;
    }
}

bool TCommand::IsFinished() const
{
    return (mRemaining <= 0 && mDelay <= 0) || !mAlive;
}

void TCommand::AddFinishCallback(std::function<void()> completion)
{
    mCompletions.push_back(std::move(completion));
}

void TCommand::Stop()
{
    mRemaining = 0;
    if (mCallDepth > 0) {
        mStopPending = true;
        return;
    }
    mFunction = nullptr;
    mProgress = nullptr;
}

void TCommand::RunCompletions()
{
    CallCompletions();
    mCompletions.clear();
}

// Each completion runs through a local copy: one that appends a completion
// may move the vector's elements while it runs.
void TCommand::CallCompletions()
{
    for (std::size_t i = 0; i < mCompletions.size(); ++i) {
        const std::function<void()> completion = mCompletions[i];
        if (completion)
            completion();
    }
}

template <class Archive>
void TCommand::save(Archive& ar, const unsigned int) const
{
    ar << mSaveable;
    if (!mSaveable)
        return;
    // A command stopped from inside its own call is saved as already cleared.
    Lume::SaveBoostFunction(ar, mStopPending ? std::function<void()>() : mFunction);
    Lume::SaveBoostFunction(ar, mStopPending ? std::function<void(float)>() : mProgress);
    ar << mRemaining;
    const auto count = static_cast<std::int32_t>(mCompletions.size());
    ar << count;
    for (const auto& completion : mCompletions)
        Lume::SaveBoostFunction(ar, completion);
    ar << mDelay;
    ar << mAlive;
}

template <class Archive>
void TCommand::load(Archive& ar, const unsigned int)
{
    ar >> mSaveable;
    if (!mSaveable)
        return;
    Lume::LoadBoostFunction(ar, mFunction);
    Lume::LoadBoostFunction(ar, mProgress);
    ar >> mRemaining;
    // The 4-byte count, read as a collection size: the archive refuses one
    // larger than the bytes left (each record takes at least one).
    boost::serialization::collection_size_type count;
    ar >> count;
    // Every record is read straight into its final place and never moved: the
    // pointer fix-ups queued while reading point into the loaded functors. A
    // record that comes back empty (a callable that was not registered) is
    // overwritten by the next one, so the others keep their order.
    mCompletions.clear();
    mCompletions.resize(count);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        Lume::LoadBoostFunction(ar, mCompletions[kept]);
        if (mCompletions[kept])
            ++kept;
    }
    mCompletions.resize(kept);
    ar >> mDelay;
    ar >> mAlive;
}

template void TCommand::save(BinaryOArchive&, const unsigned int) const;
template void TCommand::load(BinaryIArchive&, const unsigned int);

// --- TCommandWithStops ------------------------------------------------------

TCommandWithStops::TCommandWithStops(std::function<void(float)> progress, float duration, float delay, float period,
                                     float pause, bool saveable)
    : TCommand(std::move(progress), duration, delay, saveable),
      mPeriod(period),
      mPeriodRemaining(period),
      mPause(pause),
      mPauseRemaining(pause)
{
}

void TCommandWithStops::Update(float dt)
{
    if (GetDelay() > 0) {
        TCommand::Update(dt);
        // The part of the step after the wait counts as running time.
        if (GetDelay() < 0)
            mPeriodRemaining += GetDelay();
        return;
    }
    if (mPeriodRemaining > 0) {
        mPeriodRemaining -= dt;
        if (mPeriodRemaining < 0) {
            // Only the part of the step inside the period runs; the rest is pause.
            const float excess = mPeriodRemaining;
            mPauseRemaining += excess;
            dt += excess;
        }
        TCommand::Update(dt);
        return;
    }
    mPauseRemaining -= dt;
    if (mPauseRemaining > 0)
        return;
    const float excess = -mPauseRemaining;
    mPeriodRemaining = mPeriod;
    mPauseRemaining = mPause;
    TCommand::Update(excess);
}

template <class Archive>
void TCommandWithStops::serialize(Archive& ar, const unsigned int)
{
    ar& boost::serialization::base_object<TCommand>(*this);
    if (!IsSaveable())
        return;
    ar& mPeriod;
    ar& mPeriodRemaining;
    ar& mPause;
    ar& mPauseRemaining;
}

template void TCommandWithStops::serialize(BinaryOArchive&, const unsigned int);
template void TCommandWithStops::serialize(BinaryIArchive&, const unsigned int);

// --- TCommandUpdateCounter --------------------------------------------------

TCommandUpdateCounter::TCommandUpdateCounter(std::function<void()> function, int count, float delay, bool saveable)
    : TCommand(std::move(function), 0, delay, saveable), mCount(count)
{
}

void TCommandUpdateCounter::Update(float dt)
{
    if (mCount > 0) {
        --mCount;
        return;
    }
    TCommand::Update(dt);
    mCount = -1;
}

bool TCommandUpdateCounter::IsFinished() const
{
    return TCommand::IsFinished() && mCount < 0;
}

template <class Archive>
void TCommandUpdateCounter::serialize(Archive& ar, const unsigned int)
{
    ar& boost::serialization::base_object<TCommand>(*this);
    if (!IsSaveable()) {
        // Loaded unsaveable: finished, like every command that was not saved.
        if constexpr (Archive::is_loading::value)
            mCount = -1;
        return;
    }
    std::int32_t count = mCount;
    ar& count;
    mCount = count;
}

template void TCommandUpdateCounter::serialize(BinaryOArchive&, const unsigned int);
template void TCommandUpdateCounter::serialize(BinaryIArchive&, const unsigned int);
