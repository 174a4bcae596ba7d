// The results of a profiling run and their text report, as shown in the
// "Perf Results" message box.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Lume {

struct PerfSection {
    std::string name;
    int32_t calls = 0;
    double totalMs = 0.0;
    double longestMs = 0.0;
};

struct PerfResults {
    double totalMs = 0.0;
    // In report order.
    std::vector<PerfSection> sections;
};

// "Total Time: ..." then one line per section with its calls, share of the
// total, time, average and longest call.
std::string GetPerfResults(const PerfResults& results);

} // namespace Lume
