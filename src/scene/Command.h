// Timed commands: a function run on every update for a duration after a start
// delay, with completion functions at the end. Time passes only through the dt
// given to Update. The functions are saved by their registered names, so a
// command that is still running survives a save and load when they were made
// with the registry's binders.
#pragma once

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/split_member.hpp>

#include <functional>
#include <vector>

namespace Lume {
class BinaryIArchive;
class BinaryOArchive;
} // namespace Lume

class TCommand {
public:
    // Loading state: no functions, nothing left to run, alive and saveable.
    TCommand() = default;
    TCommand(std::function<void()> function, float duration, float delay, bool saveable);
    TCommand(std::function<void(float)> progress, float duration, float delay, bool saveable);
    TCommand(const TCommand&) = delete;
    TCommand& operator=(const TCommand&) = delete;
    // Saved commands are deleted through base pointers.
    virtual ~TCommand() = default;

    virtual void Update(float dt);
    virtual bool IsFinished() const;

    void AddFinishCallback(std::function<void()> completion);
    // Nothing more to run; the completions still run at the next update.
    // Called from a function of this command, the functions are cleared when
    // that call returns, and neither runs again.
    void Stop();
    // Runs every completion in order and forgets them (completion outside an update).
    void RunCompletions();

    // Cancelling: a command that is not alive is neither updated nor completed.
    void SetAlive(bool alive) { mAlive = alive; }
    bool IsAlive() const { return mAlive; }
    bool IsSaveable() const { return mSaveable; }
    float GetRemaining() const { return mRemaining; }
    float GetDelay() const { return mDelay; }
    std::size_t GetCompletionCount() const { return mCompletions.size(); }
    const std::function<void()>& GetFunction() const { return mFunction; }
    const std::function<void(float)>& GetProgressFunction() const { return mProgress; }

protected:
    // Calls the completions by index, reading the count before each call, so a
    // completion appended by a completion runs in the same pass.
    void CallCompletions();

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    // Counts the calls of the functions running on this command.
    class CallGuard {
    public:
        explicit CallGuard(TCommand& command) : mCommand(command) { ++mCommand.mCallDepth; }
        CallGuard(const CallGuard&) = delete;
        CallGuard& operator=(const CallGuard&) = delete;
        ~CallGuard();

    private:
        TCommand& mCommand;
    };

    std::function<void()> mFunction;
    std::function<void(float)> mProgress;
    float mRemaining = 0;
    std::vector<std::function<void()>> mCompletions;
    // After the start: 0, or the negative excess of the step that ended the wait.
    float mDelay = 0;
    bool mAlive = true;
    bool mSaveable = true;
    // Not saved: only set while a function of this command runs.
    int mCallDepth = 0;
    bool mStopPending = false;
};

// Runs in periods of a given length separated by pauses.
class TCommandWithStops : public TCommand {
public:
    TCommandWithStops() = default;
    TCommandWithStops(std::function<void(float)> progress, float duration, float delay, float period, float pause,
                      bool saveable);

    void Update(float dt) override;

    float GetPeriodRemaining() const { return mPeriodRemaining; }
    float GetPauseRemaining() const { return mPauseRemaining; }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);

    float mPeriod = 0;
    float mPeriodRemaining = 0;
    float mPause = 0;
    float mPauseRemaining = 0;
};

// Lets a number of updates pass, then runs once.
class TCommandUpdateCounter : public TCommand {
public:
    TCommandUpdateCounter() = default;
    TCommandUpdateCounter(std::function<void()> function, int count, float delay, bool saveable);

    void Update(float dt) override;
    // A cancelled counter that has not run yet never finishes: it stays queued
    // (and saved) without acting.
    bool IsFinished() const override;

    int GetCount() const { return mCount; }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);

    int mCount = 0;
};

BOOST_CLASS_EXPORT_KEY2(TCommand, "TCommand")
BOOST_CLASS_EXPORT_KEY2(TCommandWithStops, "TCommandWithStops")
BOOST_CLASS_EXPORT_KEY2(TCommandUpdateCounter, "TCommandUpdateCounter")
