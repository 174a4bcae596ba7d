// Fakes for the profile tests: screens, a trophy and a listener that record
// into one shared event log, a host that counts calls, and a captured log.
#pragma once

#include "profiles/PlayerProfile.h"
#include "profiles/ProfileHost.h"
#include "support/CapturedLog.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ProfileTesting {

// A screen reduced to the type name and instance id that the statistics ask for. The returned name
// points into the object, so it is valid only while the screen lives.
class FakeScreen : public StatsScreen {
public:
    FakeScreen(std::string typeName, std::int32_t id) : mTypeName(std::move(typeName)), mId(id) {}
    const char* GetStatsTypeName() const override { return mTypeName.c_str(); }
    std::int32_t GetStatsInstanceId() const override { return mId; }

private:
    std::string mTypeName;
    std::int32_t mId;
};

struct Event {
    std::string who;
    std::string what;
    // Compared by address, so two events are equal only if they carry the very same level record,
    // not one with equal contents.
    sLevelInfo* level;
    bool operator==(const Event&) const = default;
};
using EventLog = std::vector<Event>;

// Records every event it receives as (its name, the event, the record).
template <class Base> class Recorder : public Base {
public:
    // The log is kept by reference and must outlive the recorder. Several recorders can share one
    // log, which then shows the order in which they were called.
    Recorder(std::string name, EventLog& log) : mName(std::move(name)), mLog(log) {}

    // Each override only records; the base class's own handling is not called.
    void OnObservableFound(sLevelInfo* l) override { Add("ObservableFound", l); }
    void OnTraceFound(sLevelInfo* l) override { Add("TraceFound", l); }
    void OnLevelReset(sLevelInfo* l) override { Add("LevelReset", l); }
    void OnLevelEnd(sLevelInfo* l) override { Add("LevelEnd", l); }
    void OnLevelStart(sLevelInfo* l) override { Add("LevelStart", l); }
    void OnMoveIncorrect(sLevelInfo* l) override { Add("MoveIncorrect", l); }
    void OnMoveCorrect(sLevelInfo* l) override { Add("MoveCorrect", l); }
    void OnItemActionCorrect(sLevelInfo* l) override { Add("ItemActionCorrect", l); }
    void OnItemActionIncorrect(sLevelInfo* l) override { Add("ItemActionIncorrect", l); }
    void OnStageStart(sLevelInfo* l) override { Add("StageStart", l); }
    void OnStageFailed(sLevelInfo* l) override { Add("StageFailed", l); }
    void OnStageSolved(sLevelInfo* l) override { Add("StageSolved", l); }
    void OnMinigameLeft(sLevelInfo* l) override { Add("MinigameLeft", l); }
    void OnMinigameWon(sLevelInfo* l) override { Add("MinigameWon", l); }
    void OnHOListCompleted(sLevelInfo* l) override { Add("HOListCompleted", l); }
    void OnHOListAborted(sLevelInfo* l) override { Add("HOListAborted", l); }

    // Optional. Lets a test act in the middle of an event, while the sender is still delivering
    // it.
    std::function<void()> onEvent;

private:
    void Add(const char* what, sLevelInfo* level)
    {
        // Recorded before the callback runs, so events set off by the callback come after the one
        // that caused them.
        mLog.push_back({mName, what, level});
        if (onEvent)
            onEvent();
    }

    std::string mName;
    EventLog& mLog;
};

using RecordingListener = Recorder<StatsListener>;

// Fills in the rest of the trophy interface with empty actions, so that only the recorded events
// matter.
class TestTrophyBase : public Trophy {
public:
    void Draw(std::int32_t, std::int32_t, Lume::Graphics*) override {}
    void Announce() override {}
    std::wstring GetDisplayName() const override { return L"Test"; }
    std::int32_t GetId() const override { return mId; }
    void Fail() override {}
    void Complete() override {}
    void ResetProgress() override {}
    std::int32_t mId = 0;
};

class TestTrophy : public Recorder<TestTrophyBase> {
public:
    // The id becomes part of the name in the log, so trophy 3 records as "trophy3".
    TestTrophy(std::int32_t id, EventLog& log) : Recorder<TestTrophyBase>("trophy" + std::to_string(id), log)
    {
        // Assigned in the body because mId belongs to an indirect base, which a constructor's
        // initializer list cannot set.
        mId = id;
    }
};

// Stands in for the application without writing files: a save is counted and reported as
// successful, and notices are kept in the order they were queued. The settings are constant and
// their setters do nothing. Like FileHost it is registered from construction to destruction, so
// only one host should be alive at a time.
class RecordingHost : public ProfileHost {
public:
    RecordingHost() { SetProfileHost(this); }
    ~RecordingHost() override { SetProfileHost(nullptr); }

    bool SaveActiveProfile() override
    {
        ++saves;
        return true;
    }
    void QueueTrophyNotice(const std::wstring& name, std::int32_t id) override
    {
        notices.emplace_back(name, id);
    }
    void ClearNoticeQueue() override {}
    void ReloadNotebook() override {}
    float GetMusicVolume() const override { return 1.0f; }
    void SetMusicVolume(float) override {}
    float GetEffectsVolume() const override { return 1.0f; }
    void SetEffectsVolume(float) override {}
    bool GetWindowed() const override { return false; }
    void SetWindowed(bool) override {}
    bool GetCustomCursors() const override { return false; }
    void SetCustomCursors(bool) override {}

    int saves = 0;
    std::vector<std::pair<std::wstring, std::int32_t>> notices;
};

using Lume::Testing::CapturedLog;

// Twelve names closed by a null pointer, so a loop can run to the end without knowing the count.
// Being inline, the array is one object however many sources include this header.
inline const char* const kLocationNames[] = {
    "TLocationA", "TLocationB", "TMemoBoard", "TLocationD", "TLocationE", "TLocationF", "TLocationG",
    "TLocationH", "TLocationI", "TLocationJ", "TLocationK", "TLocationL", nullptr};

} // namespace ProfileTesting
