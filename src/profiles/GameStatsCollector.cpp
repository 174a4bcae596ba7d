/*
 * Keeps one record per screen instance id and turns the screens' reports into record updates and
 * notifications. LevelStart makes a record current, and the reports that name no screen act on
 * that record, or do nothing when there is none. LevelEnd leaves the current record in place;
 * LevelRemove passes the role to the latest started record that remains. Removed records stay in
 * the id map, so a screen that comes back under the same id goes on with its old totals.
 */
#include "profiles/GameStatsCollector.h"

#include "common/Log.h"

#include <algorithm>
#include <utility>

namespace {

const char* ScreenTypeName(const StatsScreen* screen)
{
    return screen ? screen->GetStatsTypeName() : "NULL";
}

} // namespace

sLevelInfo* GameStatsCollector::FindLevel(std::int32_t id) const
{
    const auto found = m_levels.find(id);
    return found == m_levels.end() ? nullptr : found->second.get();
}

void GameStatsCollector::LogLevelEvent(const char* event, const sLevelInfo& level) const
{
    Lume::LogFormat("LevelEvent : %s on '%s' '%d'", event, level.className.c_str(), level.id);
}

// The copied shared pointers also keep the listeners alive until the walk ends, even if a handler
// clears the list. The owner is read once too, so an owner set by a handler first hears the next
// event.
void GameStatsCollector::Notify(Handler handler, sLevelInfo* level) const
{
    StatsListener* const owner = m_owner;
    const std::vector<std::shared_ptr<StatsListener>> listeners = m_listeners;
    if (owner)
        (owner->*handler)(level);
    for (const std::shared_ptr<StatsListener>& listener : listeners)
        ((*listener).*handler)(level);
}

void GameStatsCollector::LevelStart(StatsScreen* screen)
{
    if (!screen)
        return;
    // A screen counts as started until LevelRemove takes its record off the list; LevelEnd alone
    // does not permit a second start.
    const bool alreadyStarted = std::any_of(m_started.begin(), m_started.end(), [screen](const auto& level) {
        return level->screen == screen;
    });
    if (alreadyStarted) {
        Lume::LogFormat("Error : Second call of LevelStart !");
        return;
    }
    const std::int32_t id = screen->GetStatsInstanceId();
    // Indexing the map inserts an empty pointer for a new id, which is how a first visit is told
    // from a return. On a return the stored name, counts and times are kept.
    std::shared_ptr<sLevelInfo>& entry = m_levels[id];
    if (!entry) {
        entry = std::make_shared<sLevelInfo>();
        entry->className = screen->GetStatsTypeName();
        entry->screen = screen;
        entry->id = id;
    }
    m_current = entry;
    m_started.push_back(m_current);
    // The local copy fixes which record this call is about: a handler may make another one current
    // before the log line is written.
    const std::shared_ptr<sLevelInfo> level = m_current;
    Notify(&StatsListener::OnLevelStart, level.get());
    LogLevelEvent("LevelStart", *level);
}

namespace {

// A time in whole seconds for the log: a statistics file read back may hold
// one past what an int holds.
int WholeSeconds(float seconds)
{
    // Converting a float outside int's range is undefined behaviour, so the limits are tested
    // before the cast.
    constexpr float kMost = 2147483520.0f; // the largest float below 2^31
    // The negated comparison also catches NaN, which then fails the test for negative and gives 0;
    // minus infinity gives -2147483520.
    if (!(seconds > -kMost))
        return seconds < 0 ? -int(kMost) : 0;
    // The fraction is cut off, so 12.9 gives 12, while 3e9 is held at 2147483520.
    return seconds < kMost ? static_cast<int>(seconds) : int(kMost);
}

} // namespace

void GameStatsCollector::LevelEnd(StatsScreen* screen, bool success)
{
    // The record is looked up by the screen's id, so the level that ends need not be the current
    // one.
    sLevelInfo* const level = screen ? FindLevel(screen->GetStatsInstanceId()) : nullptr;
    if (!level) {
        Lume::LogFormat("Error : LevelEnd called on non-indexed level '%s' !", ScreenTypeName(screen));
        return;
    }
    Lume::LogFormat("LevelEvent : LevelEnd on '%s' '%d' after %d sec ", level->className.c_str(), level->id,
                    WholeSeconds(level->totalTime));
    if (success)
        ++level->resetCount;
    level->endedUnsuccessfully = !success;
    Notify(&StatsListener::OnLevelEnd, level);
}

void GameStatsCollector::LevelRemove(StatsScreen* screen)
{
    sLevelInfo* const level = screen ? FindLevel(screen->GetStatsInstanceId()) : nullptr;
    if (!level) {
        Lume::LogFormat("Error : LevelRemove called on non-indexed level '%s' !", ScreenTypeName(screen));
        return;
    }
    Lume::LogFormat("LevelEvent : LevelRemove on '%s' '%d' after %d sec ", level->className.c_str(), level->id,
                    WholeSeconds(level->totalTime));
    // The id map still owns the record, so this erases only its place in the start order. With A,
    // B and C started, removing B leaves C current, and removing C makes B current.
    std::erase_if(m_started, [level](const auto& started) { return started.get() == level; });
    m_current = m_started.empty() ? nullptr : m_started.back();
}

void GameStatsCollector::AddTime(float seconds)
{
    // Only the current record gains time; other started screens stand still meanwhile.
    if (m_current)
        m_current->totalTime += seconds;
}

void GameStatsCollector::SetObservablesNum(std::int32_t count)
{
    if (!m_current)
        return;
    Lume::LogFormat("SetObservablesNum : %d in '%s'", count, m_current->className.c_str());
    // The total is replaced, not added to, so a repeated report does no harm.
    m_current->observablesTotal = count;
}

void GameStatsCollector::SetTracesNum(std::int32_t count)
{
    if (!m_current)
        return;
    Lume::LogFormat("SetTracesNum : %d in '%s'", count, m_current->className.c_str());
    m_current->tracesTotal = count;
}

void GameStatsCollector::OnLevelReset()
{
    if (!m_current)
        return;
    const std::shared_ptr<sLevelInfo> level = m_current;
    // Counted before the notification, so listeners already see this reset included.
    ++level->resetCount;
    LogLevelEvent("Reset", *level);
    Notify(&StatsListener::OnLevelReset, level.get());
}

void GameStatsCollector::OnObservableFound()
{
    if (!m_current)
        return;
    const std::shared_ptr<sLevelInfo> level = m_current;
    LogLevelEvent("Observable", *level);
    // The count is raised after the log line but before the listeners run, so they see the new
    // find included.
    ++level->observablesFound;
    Notify(&StatsListener::OnObservableFound, level.get());
}

void GameStatsCollector::OnTraceFound()
{
    if (!m_current)
        return;
    const std::shared_ptr<sLevelInfo> level = m_current;
    ++level->tracesFound;
    LogLevelEvent("Trace", *level);
    Notify(&StatsListener::OnTraceFound, level.get());
}

void GameStatsCollector::OnMove(bool correct)
{
    if (!m_current)
        return;
    const std::shared_ptr<sLevelInfo> level = m_current;
    LogLevelEvent(correct ? "Correct move" : "Incorrect move", *level);
    Notify(correct ? &StatsListener::OnMoveCorrect : &StatsListener::OnMoveIncorrect, level.get());
}

void GameStatsCollector::OnItemAction(bool correct)
{
    if (!m_current)
        return;
    const std::shared_ptr<sLevelInfo> level = m_current;
    LogLevelEvent(correct ? "Correct item action" : "Incorrect item action", *level);
    Notify(correct ? &StatsListener::OnItemActionCorrect : &StatsListener::OnItemActionIncorrect, level.get());
}

void GameStatsCollector::OnStageStart()
{
    // Without an owner this event is dropped altogether, so the listeners do not hear it either.
    if (!m_current || !m_owner)
        return;
    const std::shared_ptr<sLevelInfo> level = m_current;
    Notify(&StatsListener::OnStageStart, level.get());
}

void GameStatsCollector::OnStageEnd(bool solved)
{
    if (!m_current)
        return;
    const std::shared_ptr<sLevelInfo> level = m_current;
    Notify(solved ? &StatsListener::OnStageSolved : &StatsListener::OnStageFailed, level.get());
}

void GameStatsCollector::OnMinigameEnd(bool won)
{
    if (!m_current)
        return;
    const std::shared_ptr<sLevelInfo> level = m_current;
    Notify(won ? &StatsListener::OnMinigameWon : &StatsListener::OnMinigameLeft, level.get());
}

void GameStatsCollector::OnHOListEnd(bool completed, float seconds)
{
    if (!m_current)
        return;
    const std::shared_ptr<sLevelInfo> level = m_current;
    // Stored for completed and aborted lists alike, and before the notification, so a handler can
    // read this list's time from the record.
    level->listTime = seconds;
    Notify(completed ? &StatsListener::OnHOListCompleted : &StatsListener::OnHOListAborted, level.get());
}

void GameStatsCollector::AddListener(std::shared_ptr<StatsListener> listener)
{
    // Notify calls through the entries without a null check, so null must be kept out here.
    // Duplicates are not filtered: a listener added twice is called twice per event.
    if (listener)
        m_listeners.push_back(std::move(listener));
}

void GameStatsCollector::ClearListeners()
{
    m_listeners.clear();
}

void GameStatsCollector::SetOwner(StatsListener* owner)
{
    // The pointer is not owned. An owner has to be unset before it is destroyed, as PlayerProfile
    // does in its destructor.
    m_owner = owner;
}
