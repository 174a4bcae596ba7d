// The one source of time for the whole program: 32-bit millisecond ticks that
// wrap, a high-resolution counter and sleeping. Tests install a FakeClock.
#pragma once

#include <atomic>
#include <cstdint>

namespace Lume::Platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start; wraps at 2^32.
    virtual uint32_t Ticks() = 0;
    virtual uint64_t HighResCounter() = 0;
    // Counts of HighResCounter per second.
    virtual uint64_t HighResFrequency() = 0;
    virtual void Sleep(uint32_t ms) = 0;
    // Calendar time in seconds since 1970-01-01 00:00 UTC, for time stamps people read.
    virtual int64_t UnixTime();
};

// Monotonic wall time.
class SystemClock final : public Clock {
public:
    uint32_t Ticks() override;
    uint64_t HighResCounter() override;
    uint64_t HighResFrequency() override;
    void Sleep(uint32_t ms) override;
};

// Time that moves only when told to, or when the code sleeps. The
// high-resolution counter runs at 1 MHz and follows the ticks.
class FakeClock final : public Clock {
public:
    explicit FakeClock(uint32_t startTicks = 0) : mMicros(uint64_t(startTicks) * 1000) {}

    uint32_t Ticks() override { return uint32_t(mMicros.load() / 1000); }
    uint64_t HighResCounter() override { return mMicros.load(); }
    uint64_t HighResFrequency() override { return 1000000; }
    void Sleep(uint32_t ms) override { Advance(ms); }
    // A fixed calendar moment that moves on with the ticks.
    int64_t UnixTime() override { return mUnixStart + int64_t(mMicros.load() / 1000000); }
    void SetUnixTime(int64_t seconds) { mUnixStart = seconds - int64_t(mMicros.load() / 1000000); }

    void Advance(uint32_t ms) { mMicros += uint64_t(ms) * 1000; }
    void AdvanceMicros(uint64_t us) { mMicros += us; }

private:
    std::atomic<uint64_t> mMicros;
    std::atomic<int64_t> mUnixStart{1000000000};
};

// The clock every caller uses; the system clock unless one was installed.
Clock& GetClock();
// Installs a clock (nullptr restores the system clock). The caller keeps ownership.
void SetClock(Clock* clock);

// Installs a clock for the lifetime of the object, then restores the previous one.
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* mPrevious;
};

} // namespace Lume::Platform
