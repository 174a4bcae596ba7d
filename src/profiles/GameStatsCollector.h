// Collects what game screens report, one record per screen instance, and
// passes each event to the owning profile first and then to the listeners.
#pragma once

#include "profiles/StatsListener.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class GameStatsCollector {
public:
    void LevelStart(StatsScreen* screen);
    void LevelEnd(StatsScreen* screen, bool success);
    void LevelRemove(StatsScreen* screen);

    void AddTime(float seconds);
    void SetObservablesNum(std::int32_t count);
    void SetTracesNum(std::int32_t count);

    void OnObservableFound();
    void OnTraceFound();
    void OnLevelReset();
    void OnMove(bool correct);
    void OnItemAction(bool correct);
    void OnStageStart();
    void OnStageEnd(bool solved);
    void OnMinigameEnd(bool won);
    void OnHOListEnd(bool completed, float seconds);
    void OnProgressEnded() {}

    void AddListener(std::shared_ptr<StatsListener> listener);
    void ClearListeners();
    void SetOwner(StatsListener* owner);

    StatsListener* GetOwner() const { return m_owner; }
    const std::vector<std::shared_ptr<StatsListener>>& GetListeners() const { return m_listeners; }
    sLevelInfo* GetCurrent() const { return m_current.get(); }
    // The record of a screen id, or null.
    sLevelInfo* FindLevel(std::int32_t id) const;
    std::size_t GetStartedCount() const { return m_started.size(); }

    void LogLevelEvent(const char* event, const sLevelInfo& level) const;

private:
    using Handler = void (StatsListener::*)(sLevelInfo*);
    // Walks a copy of the listener list: a handler may re-wire the list.
    void Notify(Handler handler, sLevelInfo* level) const;

    std::map<std::int32_t, std::shared_ptr<sLevelInfo>> m_levels;
    std::shared_ptr<sLevelInfo> m_current;
    std::vector<std::shared_ptr<sLevelInfo>> m_started;
    std::vector<std::shared_ptr<StatsListener>> m_listeners;
    StatsListener* m_owner = nullptr;
};
