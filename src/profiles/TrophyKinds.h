// The trophy classes of the game: which statistics events each one counts and
// what ends it. The values of an instance (counts, time limits, the minigame it
// watches) come from the trophy table. Each is saved under its class name.
#pragma once

#include "profiles/TrophyBase.h"

#include <boost/serialization/export.hpp>

#include <cstdint>
#include <string>

// Observables found; a level left with some unfound starts the count again.
class ArchTrophy : public ProgressTrophy {
public:
    ArchTrophy() = default;
    using ProgressTrophy::ProgressTrophy;
    void OnObservableFound(sLevelInfo* level) override;
    void OnLevelEnd(sLevelInfo* level) override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// Correct item uses in a row.
class MayaTrophy : public ProgressTrophy {
public:
    MayaTrophy() = default;
    using ProgressTrophy::ProgressTrophy;
    void OnItemActionCorrect(sLevelInfo* level) override;
    void OnItemActionIncorrect(sLevelInfo* level) override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// Traces found; a level left with some unfound fails it.
class TracesTrophy : public ProgressTrophy {
public:
    TracesTrophy() = default;
    using ProgressTrophy::ProgressTrophy;
    void OnTraceFound(sLevelInfo* level) override;
    void OnLevelEnd(sLevelInfo* level) override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// Wins of the sliding-block minigame without a restart or a leave.
class SlidersTrophy : public ProgressTrophy {
public:
    static constexpr const char* kMinigame = "SlidersMinigame";

    SlidersTrophy() = default;
    using ProgressTrophy::ProgressTrophy;
    void OnLevelReset(sLevelInfo* level) override;
    void OnMinigameLeft(sLevelInfo* level) override;
    void OnMinigameWon(sLevelInfo* level) override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// Stages of the matching minigame solved without a wrong move or a restart,
// within a limited number of solved stages of any minigame.
class FishTrophy : public ProgressTrophy {
public:
    static constexpr const char* kMinigame = "TwoMatchingMinigame";

    FishTrophy() = default;
    FishTrophy(std::int32_t points, const std::string& name, std::int32_t required, std::int32_t occurs);
    void OnStageStart(sLevelInfo* level) override;
    void OnMoveIncorrect(sLevelInfo* level) override;
    void OnStageSolved(sLevelInfo* level) override;

    bool m_stageFailed = false;
    std::int32_t m_occurs = 0;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// Correct moves in one minigame; any mistake, restart or leave there fails it.
class NoMistakeTrophy : public ProgressTrophy {
public:
    NoMistakeTrophy() = default;
    NoMistakeTrophy(std::int32_t points, const std::string& name, std::int32_t required, std::string minigame);
    void OnLevelReset(sLevelInfo* level) override;
    void OnMoveIncorrect(sLevelInfo* level) override;
    void OnMinigameLeft(sLevelInfo* level) override;
    void OnMoveCorrect(sLevelInfo* level) override;

    std::string sMinigame;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// Wins of one minigame at the first attempt: a restart or a leave fails it.
class AAFATrophy : public ProgressTrophy {
public:
    AAFATrophy() = default;
    AAFATrophy(std::int32_t points, const std::string& name, std::int32_t required, std::string minigame);
    void OnLevelReset(sLevelInfo* level) override;
    void OnMinigameLeft(sLevelInfo* level) override;
    void OnMinigameWon(sLevelInfo* level) override;

    std::string sMinigame;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// Location visits that end well and add up to less than the time limit.
class SpeedTrophy : public TimeSumTrophy {
public:
    SpeedTrophy() = default;
    using TimeSumTrophy::TimeSumTrophy;
    void OnLevelEnd(sLevelInfo* level) override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// Wins of one minigame whose times add up to less than the limit.
class AMUTTrophy : public TimeSumTrophy {
public:
    AMUTTrophy() = default;
    AMUTTrophy(std::int32_t points, const std::string& name, float required, std::int32_t requiredCount,
               std::string minigame);
    void OnMinigameLeft(sLevelInfo* level) override;
    void OnMinigameWon(sLevelInfo* level) override;

    std::string sMinigame;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// Wins of one minigame, each under the limit, within a limited number of visits.
class EMUTTrophy : public TimeEachTrophy {
public:
    EMUTTrophy() = default;
    EMUTTrophy(std::int32_t points, const std::string& name, float required, std::int32_t requiredCount,
               std::int32_t occurs, std::string minigame);
    void OnMinigameLeft(sLevelInfo* level) override;
    void OnMinigameWon(sLevelInfo* level) override;

    std::string sMinigame;
    std::int32_t m_occurs = 0;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// Stages of one minigame solved, each under the limit, within a limited number
// of stages.
class ELUTTrophy : public TimeEachTrophy {
public:
    ELUTTrophy() = default;
    ELUTTrophy(std::int32_t points, const std::string& name, float required, std::int32_t requiredCount,
               std::int32_t occurs, std::string minigame);
    void OnStageFailed(sLevelInfo* level) override;
    void OnStageSolved(sLevelInfo* level) override;

    std::string sMinigame;
    std::int32_t m_occurs = 0;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// Hidden-object lists finished under the limit; a slow one starts the count again.
class HoUnderTimeTrophy : public TimeEachTrophy {
public:
    HoUnderTimeTrophy() = default;
    using TimeEachTrophy::TimeEachTrophy;
    void OnHOListCompleted(sLevelInfo* level) override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// Every hidden-object list finished under the limit; a slow or aborted one fails it.
class AllHoUnderTimeTrophy : public TimeEachTrophy {
public:
    AllHoUnderTimeTrophy() = default;
    using TimeEachTrophy::TimeEachTrophy;
    void OnHOListCompleted(sLevelInfo* level) override;
    void OnHOListAborted(sLevelInfo* level) override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

BOOST_CLASS_EXPORT_KEY(ArchTrophy)
BOOST_CLASS_EXPORT_KEY(MayaTrophy)
BOOST_CLASS_EXPORT_KEY(TracesTrophy)
BOOST_CLASS_EXPORT_KEY(SlidersTrophy)
BOOST_CLASS_EXPORT_KEY(FishTrophy)
BOOST_CLASS_EXPORT_KEY(NoMistakeTrophy)
BOOST_CLASS_EXPORT_KEY(AAFATrophy)
BOOST_CLASS_EXPORT_KEY(SpeedTrophy)
BOOST_CLASS_EXPORT_KEY(AMUTTrophy)
BOOST_CLASS_EXPORT_KEY(EMUTTrophy)
BOOST_CLASS_EXPORT_KEY(ELUTTrophy)
BOOST_CLASS_EXPORT_KEY(HoUnderTimeTrophy)
BOOST_CLASS_EXPORT_KEY(AllHoUnderTimeTrophy)
