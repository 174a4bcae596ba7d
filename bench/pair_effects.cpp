// The pair-matching screen drawn at the dust's peak: the sample set opened
// through the minigame test host with a profile that has done the tutorial,
// one pair found and the screen run 3.2 s on, when the seven dust clouds and
// the pair's two paused trails are all alive; one software drawing of the
// whole 1024 x 768 screen per iteration, beside a copy of a 3 MB frame.
#include "clips/SceneFileServices.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "minigames/TwoMatching.h"
#include "minigames/support/MinigameTestSupport.h"
#include "minigames/support/PairsSolver.h"
#include "resources/ResourceManager.h"
#include "scene/Fader.h"
#include "scene/ParticleSystem.h"
#include "widgets/ButtonWidget.h"

#include "FrameCopyBench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// The pair-matching screen tests' set-up, kept for one benchmark run.
class PairEffectsBenchSetUp : public Lume::Testing::MinigameHostTest {
public:
    void TestBody() override {}
    using MinigameHostTest::TearDown;

    // The screen 3.2 s after the first board's pair.
    TwoMatchingMinigame& AtTheDustsPeak()
    {
        if (!mApp.mpResourceManager->LoadResources("TwoMatchingMinigame"))
            throw std::runtime_error("the pair-matching group does not load");
        Lume::InstallSceneFileServices();
        mApp.LoadVariables("PointsMap");
        UseProfile({"TwoMatchingMinigame"});
        mOpener = std::make_shared<Lume::Testing::MinigameOpener>(
            &mApp.App(), [this](Lume::Testing::MinigameOpener&) {
                auto screen = std::make_shared<TwoMatchingMinigame>(&mApp.App(), "First");
                screen->SetImage(mApp.FadeImage());
                return screen;
            });
        mOpener->mWeakSelf = mOpener;
        mOpener->SetImage(mApp.FadeImage());
        mApp.PushScreen(mOpener, false);
        if (!StepUntil([&] { return mOpener->mSetUps > 0; }, 300))
            throw std::runtime_error("the opener was not set up");
        PressLaunch();
        const auto screenOf = [this] {
            return dynamic_cast<TwoMatchingMinigame*>(mOpener->GetMinigame().get());
        };
        const bool playing = StepUntil([&] {
            TwoMatchingMinigame* screen = screenOf();
            if (screen == nullptr || mApp.mScreens.empty() || mApp.mScreens.back().get() != screen)
                return false;
            const std::shared_ptr<Lume::TWidgetFader>& fader = screen->GetScreenFader();
            return screen->GetGame() && !(fader && fader->mVisible);
        });
        if (!playing)
            throw std::runtime_error("the pair-matching screen did not start");
        TwoMatchingMinigame* screen = screenOf();
        Lume::ButtonWidget* first = nullptr;
        Lume::ButtonWidget* second = nullptr;
        if (screen == nullptr || !Lume::Testing::NextPairButtons(*screen, first, second))
            throw std::runtime_error("the board has no pair");
        PressButton(*first);
        PressButton(*second);
        Run(3.25f);
        return *screen;
    }
};

void BM_DrawPairScreenAtTheDustsPeak(benchmark::State& state)
{
    PairEffectsBenchSetUp setUp;
    TwoMatchingMinigame* screen = nullptr;
    try {
        screen = &setUp.AtTheDustsPeak();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        setUp.TearDown();
        return;
    }
    Lume::MemoryImage target;
    target.Create(kWidth, kHeight);
    std::fill_n(target.GetBits(), kWidth * kHeight, 0xFF000000u);
    target.BitsChanged();
    Lume::Graphics g(&target);
    for (auto _ : state)
        screen->Draw(&g);
    benchmark::DoNotOptimize(target.GetBits()[kWidth * kHeight / 2]);
    state.counters["managed_systems"] = double(screen->GetParticleManager()->GetCount());
    // As a test would: the screens go before the fixture's members.
    setUp.TearDown();
}
BENCHMARK(BM_DrawPairScreenAtTheDustsPeak)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_MemcpyOfTheFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
