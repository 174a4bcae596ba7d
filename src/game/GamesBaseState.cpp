// The game screen's part of a saved location, in its order: the widget part,
// observable and trace points, save requested, the hidden-object lists,
// closing, the tracked commands, the timers, the exit callback and the
// process-wide trophy pop-up queue.
#include "game/GamesBase.h"

#include "objects/HiddenObjectsList.h"
#include "registry/BinaryArchive.h"
#include "registry/BoundCalls.h"
#include "scene/Command.h"
#include "scene/CommandManager.h"

#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/weak_ptr.hpp>


namespace {

// Each timer: its value (4 bytes), then its name (a 32-bit length and the bytes).
void SaveTimers(Lume::BinaryOArchive& ar, const std::vector<GamesBase::sSimpleTimer>& timers)
{
    const boost::serialization::collection_size_type count(timers.size());
    ar << count;
    for (const GamesBase::sSimpleTimer& timer : timers) {
        ar << timer.value;
        ar << timer.name;
    }
}

void LoadTimers(Lume::BinaryIArchive& ar, std::vector<GamesBase::sSimpleTimer>& timers)
{
    // The archive refuses a count larger than the bytes left.
    boost::serialization::collection_size_type count;
    ar >> count;
    timers.clear();
    timers.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        GamesBase::sSimpleTimer timer;
        ar >> timer.value;
        ar >> timer.name;
        timers.push_back(std::move(timer));
    }
}

} // namespace

void GamesBase::SaveGamesBaseState(Lume::BinaryOArchive& ar) const
{
    SaveWidgetState(ar);
    ar << mObservablePoints;
    ar << mTracePoints;
    ar << mSaveRequested;
    ar << mHiddenObjectsLists;
    ar << mIsClosing;
    SaveCommandVector(ar, mTrackedCommands);
    SaveTimers(ar, mTimers);
    Lume::SaveBoostFunction(ar, mOnRemoved);
    ar << GetNoticeQueue();
}

void GamesBase::LoadGamesBaseState(Lume::BinaryIArchive& ar)
{
    LoadWidgetState(ar);
    std::int32_t observablePoints = 0;
    std::int32_t tracePoints = 0;
    bool saveRequested = false;
    std::vector<std::weak_ptr<HiddenObjectsList>> lists;
    bool closing = false;
    TCommandVector tracked;
    std::vector<sSimpleTimer> timers;
    NoticeQueue notices;
    ar >> observablePoints;
    ar >> tracePoints;
    ar >> saveRequested;
    ar >> lists;
    ar >> closing;
    LoadCommandVector(ar, tracked);
    LoadTimers(ar, timers);
    // Read in place: the pointer fix-ups of its target point into it.
    Lume::LoadBoostFunction(ar, mOnRemoved);
    ar >> notices;
    mObservablePoints = observablePoints;
    mTracePoints = tracePoints;
    mSaveRequested = saveRequested;
    mHiddenObjectsLists = std::move(lists);
    mIsClosing = closing;
    mTrackedCommands = std::move(tracked);
    mTimers = std::move(timers);
    mLoadedNotices = std::move(notices);
}

void GamesBase::AdoptLoadedState()
{
    NoticeQueue& queue = GetNoticeQueue();
    queue = std::move(mLoadedNotices);
    mLoadedNotices.clear();
    std::erase_if(queue, [](const std::shared_ptr<sNewTrophyInfo>& notice) { return !notice; });
    // A pop-up shown when the state was saved shows again: its pause menu
    // and pop-up were not saved.
    for (const std::shared_ptr<sNewTrophyInfo>& notice : queue) {
        if (notice->delay <= 0.0f)
            notice->delay = kNoticeRestoredDelay;
    }
    Lume::SetParticleHost(this);
    SetPaused(false);
    DropLoadedScreenPushes();
}

void GamesBase::DropLoadedScreenPushes()
{
    // A screen waiting for a fade is no part of a saved state: a loaded step
    // that would put one on the stack has none to push, and would push the
    // next screen the player asks for before that one's own fade has covered
    // this screen. Whatever waited before the load lost its step to the load.
    mWaitingScreens.clear();
    using Lume::nsFunctionInfo::FindFunctionInfo;
    const Lume::nsFunctionInfo::cFunctionInfoBase* const push =
        Lume::nsFunctionInfo::FindFunctionInfoByName("GamesBase::mPushWaitingScreen");
    if (push == nullptr)
        return;
    const TCommandVector commands = GetCommandManager().GetCommands();
    for (const std::shared_ptr<TCommand>& command : commands) {
        if (!command || !command->GetFunction())
            continue;
        const std::function<void()>& call = command->GetFunction();
        const Lume::nsFunctionInfo::sFunWrapperImpl<void()> wrapper(const_cast<std::function<void()>*>(&call));
        if (FindFunctionInfo(wrapper, call.target_type()) != push)
            continue;
        UntrackCommand(command);
        command->SetAlive(false);
        GetCommandManager().Remove(command);
    }
}
