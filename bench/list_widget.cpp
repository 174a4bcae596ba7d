// Sorting a two-column list of 1000 rows with the list's own stable bubble
// sort, beside std::stable_sort of the same keys.
#include "widgets/ListWidget.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Times sorting two linked list columns against sorting plain string keys taken from the same
// rows. Fill adds lines to the first widget only and just sets them on the second, so the two must
// be linked before it runs. The comparison builds its keys with GetSortKey inside the timed loop,
// so that cost is part of its time.
constexpr int kRows = 1000;

std::wstring RowText(int row, int salt)
{
    // 1009 is prime and larger than kRows, so no value repeats within a column; with salt 1, row 0
    // gives 802 and row 1 gives 649.
    return std::to_wstring((row * 7919 + salt * 104729) % 1009);
}

void Fill(Lume::ListWidget& first, Lume::ListWidget& second)
{
    first.RemoveAll();
    for (int row = 0; row < kRows; ++row) {
        first.AddLine(RowText(row, 1), false);
        second.SetLine(row, RowText(row, 2));
    }
}

void BM_ListSort(benchmark::State& state)
{
    Lume::ListWidget first(1, nullptr, nullptr);
    Lume::ListWidget second(2, nullptr, nullptr);
    first.mNext = &second;
    second.mPrev = &first;
    first.mMaxNumericPlaces = 4;
    second.mMaxNumericPlaces = 4;
    for (auto _ : state) {
        // Without a refill, later passes would sort rows already in order; the pause keeps its
        // cost out of the time.
        state.PauseTiming();
        Fill(first, second);
        state.ResumeTiming();
        first.Sort(true);
    }
    benchmark::DoNotOptimize(first.mLines.data());
}
BENCHMARK(BM_ListSort)->Unit(benchmark::kMillisecond);

void BM_StableSortOfTheKeys(benchmark::State& state)
{
    Lume::ListWidget first(1, nullptr, nullptr);
    Lume::ListWidget second(2, nullptr, nullptr);
    first.mNext = &second;
    second.mPrev = &first;
    first.mMaxNumericPlaces = 4;
    second.mMaxNumericPlaces = 4;
    Fill(first, second);
    for (auto _ : state) {
        std::vector<std::wstring> keys;
        keys.reserve(kRows);
        for (int row = 0; row < kRows; ++row)
            keys.push_back(first.GetSortKey(row));
        std::stable_sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
}
BENCHMARK(BM_StableSortOfTheKeys)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
