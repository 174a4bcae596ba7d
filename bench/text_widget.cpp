// Rewrapping a full log pane: Resize of 2048 lines of 200 characters, beside
// one width measurement of every line in the same font.
#include "widgets/ScrollbarWidget.h"
#include "widgets/SysFont.h"
#include "widgets/TextWidget.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kLines = 2048;
constexpr int kLineLength = 200;

std::vector<std::wstring> LongLines()
{
    std::vector<std::wstring> lines;
    for (int line = 0; line < kLines; ++line) {
        std::wstring text;
        for (int i = 0; i < kLineLength; ++i)
            text += wchar_t((i + line) % 7 == 6 ? L' ' : L'a' + (i + line) % 26);
        lines.push_back(text);
    }
    return lines;
}

void BM_ResizeRewrapsEveryLine(benchmark::State& state)
{
    // Declared before the text widget that points to it, so the font outlives the widget.
    Lume::SysFont font(nullptr, "DejaVu Sans", 10, 0, false, false, false);
    Lume::TextWidget text;
    Lume::ScrollbarWidget bar(1, &text);
    // The font and scrollbar are attached before SetLines, so they are in place for the first
    // wrapping too.
    text.mFont = &font;
    text.mScrollbar = &bar;
    text.SetLines(LongLines());
    int width = 400;
    for (auto _ : state) {
        // Alternating widths, so every pass wraps differently.
        width = width == 400 ? 401 : 400;
        text.Resize(0, 0, width, 300);
    }
    benchmark::DoNotOptimize(text.mPhysicalLines.size());
}
BENCHMARK(BM_ResizeRewrapsEveryLine)->Unit(benchmark::kMillisecond);

void BM_StringWidthOfEveryLine(benchmark::State& state)
{
    Lume::SysFont font(nullptr, "DejaVu Sans", 10, 0, false, false, false);
    const std::vector<std::wstring> lines = LongLines();
    for (auto _ : state) {
        // One pass measures 2048 * 200 = 409,600 characters, with the same font settings and lines
        // as the rewrap.
        int total = 0;
        for (const std::wstring& line : lines)
            total += font.StringWidth(line);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_StringWidthOfEveryLine)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
