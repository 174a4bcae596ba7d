// The queue of timed commands that every game screen advances once per frame.
// Commands run in the order added; finished ones, those queued for removal and,
// on request, all of them are dropped at the end of the update pass.
#pragma once

#include "scene/Command.h"

#include <boost/serialization/access.hpp>
#include <boost/serialization/split_member.hpp>

#include <functional>
#include <memory>
#include <vector>

using TCommandVector = std::vector<std::shared_ptr<TCommand>>;

class TCommandManager {
public:
    std::shared_ptr<TCommand> Add(std::shared_ptr<TCommand> command);
    // A saveable command running function on every update of duration (once
    // for duration 0), after delay.
    std::shared_ptr<TCommand> AddCall(std::function<void()> function, float duration, float delay);
    std::shared_ptr<TCommand> AddProgressCall(std::function<void(float)> progress, float duration, float delay);
    // The command goes at the end of the next update; one not queued is ignored.
    void Remove(std::shared_ptr<TCommand> command);

    void Update(float dt);

    // Every command is dropped at the end of the next update.
    void SetClearRequested(bool requested) { mClearRequested = requested; }
    // Every command dropped now; during an update pass, those held at the
    // call go at the pass's end and those added after it stay.
    void Clear();
    bool IsClearRequested() const { return mClearRequested; }

    bool IsUpdating() const { return mUpdating; }
    const TCommandVector& GetCommands() const { return mCommands; }
    const TCommandVector& GetPendingRemovals() const { return mPendingRemoval; }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    void ErasePendingRemovals();

    TCommandVector mCommands;
    TCommandVector mPendingRemoval;
    bool mUpdating = false;
    bool mClearRequested = false;
};

// A vector of commands, each through the archive's polymorphic shared pointer.
void SaveCommandVector(Lume::BinaryOArchive& ar, const TCommandVector& commands);
// Reads into commands (replacing what they held); throws SavedStateError on bad data.
void LoadCommandVector(Lume::BinaryIArchive& ar, TCommandVector& commands);
