// A process-wide profiler of named code sections. While active, beginning and
// ending a section only queues a time-stamped event; the events are totalled per
// name when the outermost open section ends, or when the profiler stops.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Lume {

struct ProfilerEvent {
    // Not owned: it must outlive the event (string literals are used).
    const char* name = nullptr;
    uint64_t tick = 0;
    bool isBegin = false;
};

struct ProfilerSection {
    // Tick of the begin event that opened the outermost open run.
    uint64_t startTick = 0;
    // Sum of the completed outermost runs.
    uint64_t totalTicks = 0;
    // Set by Stop.
    double totalMs = 0;
    // Longest completed outermost run: ticks while running, milliseconds after Stop.
    double longest = 0;
    int32_t depth = 0;
    int32_t calls = 0;
};

struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

using ProfilerSections = std::map<std::string, ProfilerSection, CaseInsensitiveLess>;

class Profiler {
public:
    // Clears the totals and starts timing; with keepInactive the active flag is
    // left as it was.
    static void Start(bool keepInactive);
    // Totals the pending events and converts everything to milliseconds.
    static void Stop();
    static bool IsActive();
    static void BeginSection(const char* name);
    static void EndSection(const char* name);

    // Milliseconds from Start to Stop, without the time spent totalling events.
    static double TotalMs();
    static const ProfilerSections& Sections();
    // The report of the last run, as the "Perf Results" box shows it.
    static std::string ResultsText();

private:
    static void QueueEvent(const ProfilerEvent& event);
    static void ProcessEvents();
    static void ApplyEvent(const ProfilerEvent& event);
};

} // namespace Lume
