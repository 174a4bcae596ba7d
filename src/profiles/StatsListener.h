// The statistics events that game screens raise, the record of one screen
// visit they are raised about, and what the collector needs of a screen.
#pragma once

#include <cstdint>
#include <string>

// What the statistics need of a game screen. The game framework's screens
// implement it; the collector keeps the pointer but never calls through it
// after the screen's own level operations, so records outlive their screens.
class StatsScreen {
public:
    virtual ~StatsScreen() = default;
    // The screen's class name, such as "TLocationA".
    virtual const char* GetStatsTypeName() const = 0;
    // The screen's number, unique within the run.
    virtual std::int32_t GetStatsInstanceId() const = 0;
};

// One visit of one screen instance. The class name is copied so that the
// record stays readable after its screen is gone.
struct sLevelInfo {
    std::string className;
    StatsScreen* screen = nullptr;
    std::int32_t id = 0;
    std::int32_t resetCount = 0;
    std::int32_t observablesFound = 0;
    std::int32_t observablesTotal = 0;
    std::int32_t tracesFound = 0;
    std::int32_t tracesTotal = 0;
    float listTime = 0.0f;
    float totalTime = 0.0f;
    bool endedUnsuccessfully = false;
};

// Receives the statistics events; every body is empty so that a listener
// overrides only what it counts.
class StatsListener {
public:
    virtual ~StatsListener() = default;

    virtual void OnObservableFound(sLevelInfo*) {}
    virtual void OnTraceFound(sLevelInfo*) {}
    virtual void OnLevelReset(sLevelInfo*) {}
    virtual void OnLevelEnd(sLevelInfo*) {}
    virtual void OnLevelStart(sLevelInfo*) {}
    virtual void OnMoveIncorrect(sLevelInfo*) {}
    virtual void OnMoveCorrect(sLevelInfo*) {}
    virtual void OnItemActionCorrect(sLevelInfo*) {}
    virtual void OnItemActionIncorrect(sLevelInfo*) {}
    virtual void OnStageStart(sLevelInfo*) {}
    virtual void OnStageFailed(sLevelInfo*) {}
    virtual void OnStageSolved(sLevelInfo*) {}
    virtual void OnMinigameLeft(sLevelInfo*) {}
    virtual void OnMinigameWon(sLevelInfo*) {}
    virtual void OnHOListCompleted(sLevelInfo*) {}
    virtual void OnHOListAborted(sLevelInfo*) {}
};
