// Typing into a long edit field: one character at the end of a 1000-character
// text, with the scrolling that keeps the cursor in view, beside one width
// measurement of the whole text in the same font.
#include "widgets/EditWidget.h"
#include "widgets/SysFont.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kTextLength = 1000;

std::wstring LongText()
{
    std::wstring text;
    for (int i = 0; i < kTextLength; ++i)
        text += wchar_t(i % 7 == 6 ? L' ' : L'a' + i % 26);
    return text;
}

void BM_TypeAtTheEnd(benchmark::State& state)
{
    Lume::SysFont font(nullptr, "DejaVu Sans", 10, 0, false, false, false);
    Lume::EditWidget edit(1, nullptr);
    edit.SetFont(&font);
    edit.Resize(0.0f, 0.0f, 360, 50);
    edit.SetText(LongText(), false);
    edit.mHilitePos = -1;
    for (auto _ : state) {
        edit.ProcessKey(0, u'x');
        state.PauseTiming();
        edit.mString.pop_back();
        edit.mCursorPos = kTextLength;
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(edit.mLeftPos);
}
BENCHMARK(BM_TypeAtTheEnd);

void BM_StringWidthOfTheText(benchmark::State& state)
{
    Lume::SysFont font(nullptr, "DejaVu Sans", 10, 0, false, false, false);
    const std::wstring text = LongText();
    for (auto _ : state)
        benchmark::DoNotOptimize(font.StringWidth(text));
}
BENCHMARK(BM_StringWidthOfTheText);

} // namespace

BENCHMARK_MAIN();
