// The menu bar of the test location on the sample menu scene, in mode 2 with
// its timer draining: one update tick and one drawing of the bar per
// iteration (the tick cuts the timer bar's picture, one clip look-up), beside
// the same number of look-ups of that clip in the menu scene alone.
#include "clips/Scene.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "screens/MenuBarSampleFixture.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

// The menu bar tests' set-up, kept for one benchmark run.
class MenuBarBenchSetUp : public Lume::Testing::MenuBarSampleTest {
public:
    void TestBody() override {}
    TMenuWidget& DrainingBar()
    {
        TMenuWidget& bar = PushLocationWithBar();
        bar.SetMode(2);
        // Long enough that no run of the benchmark sees it run out.
        bar.StartTimer(nullptr, 100000.0f);
        while (bar.IsFilling())
            bar.UpdateTick();
        return bar;
    }
};

void BM_MenuBarTickAndDraw(benchmark::State& state)
{
    MenuBarBenchSetUp setUp;
    TMenuWidget& bar = setUp.DrainingBar();
    Lume::MemoryImage target;
    target.Create(1024, 768);
    std::fill_n(target.GetBits(), 1024 * 768, 0xFF202020u);
    target.BitsChanged();
    Lume::Graphics g(&target);
    for (auto _ : state) {
        bar.UpdateTick();
        bar.Draw(&g, Lume::LumeTransform2D());
    }
    if (!bar.IsDraining())
        state.SkipWithError("the timer stopped draining");
}
BENCHMARK(BM_MenuBarTickAndDraw)->Unit(benchmark::kMicrosecond);

void BM_MenuSceneFindObject(benchmark::State& state)
{
    MenuBarBenchSetUp setUp;
    const std::shared_ptr<Scene> scene = setUp.DrainingBar().GetScene();
    for (auto _ : state)
        benchmark::DoNotOptimize(scene->FindObject("_root.Progress"));
}
BENCHMARK(BM_MenuSceneFindObject)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
