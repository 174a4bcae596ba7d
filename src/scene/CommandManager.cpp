#include "scene/CommandManager.h"

#include "registry/BinaryArchive.h"

#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/vector.hpp>

#include <algorithm>
#include <unordered_map>
#include <utility>

std::shared_ptr<TCommand> TCommandManager::Add(std::shared_ptr<TCommand> command)
{
    if (command)
        mCommands.push_back(command);
    return command;
}

std::shared_ptr<TCommand> TCommandManager::AddCall(std::function<void()> function, float duration, float delay)
{
    return Add(std::make_shared<TCommand>(std::move(function), duration, delay, true));
}

std::shared_ptr<TCommand> TCommandManager::AddProgressCall(std::function<void(float)> progress, float duration,
                                                           float delay)
{
    return Add(std::make_shared<TCommand>(std::move(progress), duration, delay, true));
}

void TCommandManager::Remove(std::shared_ptr<TCommand> command)
{
    mPendingRemoval.push_back(std::move(command));
}

void TCommandManager::Clear()
{
    if (mUpdating) {
        // The commands held now go when the pass ends; one added later in the
        // pass (a set-up queued right after the clear) stays.
        mPendingRemoval.insert(mPendingRemoval.end(), mCommands.begin(), mCommands.end());
        return;
    }
    mCommands.clear();
    mPendingRemoval.clear();
    mClearRequested = false;
}

void TCommandManager::Update(float dt)
{
    mUpdating = true;
    // Commands appended during the pass are neither updated nor examined in it.
    // The vector is indexed afresh on every turn, as a command may append to it.
    const std::size_t count = mCommands.size();
    for (std::size_t i = 0; i < count && i < mCommands.size(); ++i) {
        // Held here so that the command outlives its own update whatever it does.
        const std::shared_ptr<TCommand> command = mCommands[i];
        if (command->IsAlive())
            command->Update(dt);
    }
    // One sweep over the commands of the pass; the survivors keep their order.
    const auto examinedEnd = mCommands.begin() + static_cast<std::ptrdiff_t>(std::min(count, mCommands.size()));
    mCommands.erase(std::remove_if(mCommands.begin(), examinedEnd,
                                   [](const std::shared_ptr<TCommand>& command) { return command->IsFinished(); }),
                    examinedEnd);
    mUpdating = false;

    ErasePendingRemovals();

    if (mClearRequested) {
        mCommands.clear();
        mClearRequested = false;
    }
}

// Each queued removal erases the first command holding its object, so an object
// queued k times takes out its first k occurrences: one sweep does them all.
void TCommandManager::ErasePendingRemovals()
{
    if (mPendingRemoval.empty())
        return;
    std::unordered_map<const TCommand*, int> removals;
    for (const auto& command : mPendingRemoval)
        ++removals[command.get()];
    mCommands.erase(std::remove_if(mCommands.begin(), mCommands.end(),
                                   [&](const std::shared_ptr<TCommand>& command) {
                                       const auto found = removals.find(command.get());
                                       if (found == removals.end() || found->second == 0)
                                           return false;
                                       --found->second;
                                       return true;
                                   }),
                    mCommands.end());
    mPendingRemoval.clear();
}

template <class Archive>
void TCommandManager::save(Archive& ar, const unsigned int) const
{
    SaveCommandVector(ar, mCommands);
    SaveCommandVector(ar, mPendingRemoval);
}

template <class Archive>
void TCommandManager::load(Archive& ar, const unsigned int)
{
    LoadCommandVector(ar, mCommands);
    LoadCommandVector(ar, mPendingRemoval);
    mUpdating = false;
}

template void TCommandManager::save(Lume::BinaryOArchive&, const unsigned int) const;
template void TCommandManager::load(Lume::BinaryIArchive&, const unsigned int);

void SaveCommandVector(Lume::BinaryOArchive& ar, const TCommandVector& commands)
{
    ar << commands;
}

void LoadCommandVector(Lume::BinaryIArchive& ar, TCommandVector& commands)
{
    TCommandVector loaded;
    ar >> loaded;
    // A null entry is no command: nothing could update it.
    std::erase(loaded, nullptr);
    commands = std::move(loaded);
}
