// A stopwatch on the platform clock's high-resolution counter, reporting
// milliseconds.
#pragma once

#include <cstdint>

namespace Lume {

class StopWatch {
public:
    void Start();
    // Records the time since Start as the duration.
    void Measure();
    // Measures once more and stops; does nothing when not running.
    void Stop();
    // The running time so far, or the last measured duration once stopped.
    double GetDuration();

private:
    int64_t mStart = 0;
    double mDuration = 0.0;
    bool mRunning = false;
};

} // namespace Lume
