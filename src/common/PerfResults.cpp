#include "common/PerfResults.h"

#include "common/Format.h"

namespace Lume {

namespace {
// An empty run or a section never entered gives 0.00 rather than NaN or inf.
double SafeRatio(double numerator, double denominator)
{
    return denominator != 0.0 ? numerator / denominator : 0.0;
}
} // namespace

std::string GetPerfResults(const PerfResults& results)
{
    std::string text = FormatString("Total Time: %.2f\n", results.totalMs);
    for (const PerfSection& section : results.sections) {
        text += FormatString("%s (%d calls, %%%.2f time): %.2f (%.2f avg, %.2f longest)\n",
                             section.name.c_str(), int(section.calls),
                             SafeRatio(section.totalMs, results.totalMs) * 100.0, section.totalMs,
                             SafeRatio(section.totalMs, double(section.calls)), section.longestMs);
    }
    return text;
}

} // namespace Lume
