/*
 * Events carry raw clock ticks from BeginSection and EndSection through QueueEvent into one static
 * state, and ProcessEvents later replays them in order through ApplyEvent. Section figures stay in
 * ticks until Stop converts them, so Sections, TotalMs and ResultsText are meant to be read after
 * Stop. The shared state has no lock, so callers must not use it from two threads at once.
 */
#include "resources/Profiler.h"

#include "common/PerfResults.h"
#include "platform/Clock.h"

#include <algorithm>
#include <vector>

namespace Lume {

namespace {

struct ProfilerState {
    bool active = false;
    ProfilerSections sections;
    // Storage is kept from batch to batch; only the first eventCount are pending.
    std::vector<ProfilerEvent> events;
    int32_t eventCount = 0;
    // Begins minus ends over all names together; each section keeps its own depth for recursion.
    int32_t openDepth = 0;
    uint64_t startTick = 0;
    // Ticks spent in ProcessEvents since Start, which Stop takes off the whole run.
    uint64_t overheadTicks = 0;
    double totalMs = 0;
};

ProfilerState& State()
{
    static ProfilerState state;
    return state;
}

uint64_t Now()
{
    return Platform::GetClock().HighResCounter();
}

} // namespace

bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const
{
    // ASCII folding, the same whatever locale the program runs in.
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    // Bytes are compared unsigned so the order doesn't depend on whether char is signed. "Draw"
    // and "DRAW" compare as equal and share one map entry, under the spelling that came first.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return uint8_t(fold(x)) < uint8_t(fold(y)); });
}

void Profiler::Start(bool keepInactive)
{
    ProfilerState& state = State();
    state.sections.clear();
    state.eventCount = 0;
    state.openDepth = 0;
    state.overheadTicks = 0;
    if (!keepInactive)
        state.active = true;
    // Read last, so the clearing above is not measured.
    state.startTick = Now();
}

void Profiler::Stop()
{
    ProfilerState& state = State();
    const uint64_t endTick = Now();
    // Totalling these events happens after the end tick, so its cost is not part
    // of the measured time.
    const uint64_t overheadTicks = state.overheadTicks;
    // Sections still open here have their calls counted, but get no time for the run that never
    // ended.
    ProcessEvents();
    state.active = false;
    // Ticks come from the installed clock, so its rate converts them.
    const double ticksPerSecond = double(Platform::GetClock().HighResFrequency());
    // With 1,000,000 ticks per second, 5,000 elapsed ticks and 1,000 of overhead give 4 ms.
    state.totalMs = double(endTick - state.startTick - overheadTicks) * 1000.0 / ticksPerSecond;
    for (auto& [name, section] : state.sections) {
        section.totalMs = double(section.totalTicks) * 1000.0 / ticksPerSecond;
        // Converted in place, so Stop has to run once per Start.
        section.longest = section.longest * 1000.0 / ticksPerSecond;
    }
}

bool Profiler::IsActive()
{
    return State().active;
}

void Profiler::BeginSection(const char* name)
{
    ProfilerState& state = State();
    if (!state.active)
        return;
    ++state.openDepth;
    QueueEvent({name, Now(), true});
}

void Profiler::EndSection(const char* name)
{
    ProfilerState& state = State();
    if (!state.active)
        return;
    QueueEvent({name, Now(), false});
    // Begin A, begin B, end B, end A take the depth through 1, 2, 1, 0, so all four events are
    // applied at the last end, when no section is open to absorb the cost.
    if (--state.openDepth == 0)
        ProcessEvents();
}

double Profiler::TotalMs()
{
    return State().totalMs;
}

const ProfilerSections& Profiler::Sections()
{
    return State().sections;
}

std::string Profiler::ResultsText()
{
    const ProfilerState& state = State();
    PerfResults results;
    results.totalMs = state.totalMs;
    for (const auto& [name, section] : state.sections)
        results.sections.push_back({name, section.calls, section.totalMs, section.longest});
    return GetPerfResults(results);
}

void Profiler::QueueEvent(const ProfilerEvent& event)
{
    ProfilerState& state = State();
    if (state.events.size() > size_t(state.eventCount))
        state.events[size_t(state.eventCount)] = event;
    else
        state.events.push_back(event);
    ++state.eventCount;
}

void Profiler::ProcessEvents()
{
    ProfilerState& state = State();
    const uint64_t processingStart = Now();
    for (int32_t i = 0; i < state.eventCount; ++i)
        ApplyEvent(state.events[size_t(i)]);
    state.eventCount = 0;
    state.overheadTicks += Now() - processingStart;
}

void Profiler::ApplyEvent(const ProfilerEvent& event)
{
    ProfilerSections& sections = State().sections;
    if (event.isBegin) {
        // The first begin of a name creates its entry; an end only looks one up.
        ProfilerSection& section = sections[event.name];
        ++section.calls;
        // Only the outermost begin sets the start. Begins at 10 and 20 with ends at 30 and 50 make
        // two calls but one run of 40 ticks, so recursion is not counted twice.
        if (section.depth++ == 0)
            section.startTick = event.tick;
        return;
    }
    const auto found = sections.find(event.name);
    if (found == sections.end())
        return;
    ProfilerSection& section = found->second;
    // An end without an open run would leave the section unable to close later runs.
    if (section.depth <= 0 || --section.depth != 0)
        return;
    const uint64_t run = event.tick - section.startTick;
    section.totalTicks += run;
    if (double(run) > section.longest)
        section.longest = double(run);
}

} // namespace Lume
