#include "app/common/PerfResults.h"

#include <cstdarg>
#include <cstdio>

namespace Lume {

namespace {
// Appends one formatted line whatever its length (section names are not cut).
void AppendFormatted(std::string& text, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list measureArgs;
    va_copy(measureArgs, args);
    const int length = std::vsnprintf(nullptr, 0, format, measureArgs);
    va_end(measureArgs);
    if (length > 0) {
        const size_t oldSize = text.size();
        text.resize(oldSize + size_t(length) + 1);
        std::vsnprintf(text.data() + oldSize, size_t(length) + 1, format, args);
        text.resize(oldSize + size_t(length));
    }
    va_end(args);
}

// An empty run or a section never entered gives 0.00 rather than NaN or inf.
double SafeRatio(double numerator, double denominator)
{
    return denominator != 0.0 ? numerator / denominator : 0.0;
}
} // namespace

std::string GetPerfResults(const PerfResults& results)
{
    std::string text;
    AppendFormatted(text, "Total Time: %.2f\n", results.totalMs);
    for (const PerfSection& section : results.sections) {
        AppendFormatted(text, "%s (%d calls, %%%.2f time): %.2f (%.2f avg, %.2f longest)\n",
                        section.name.c_str(), int(section.calls),
                        SafeRatio(section.totalMs, results.totalMs) * 100.0, section.totalMs,
                        SafeRatio(section.totalMs, double(section.calls)), section.longestMs);
    }
    return text;
}

} // namespace Lume
