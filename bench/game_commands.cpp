// A game screen's tracked commands: UpdateFrames over about 10,000 commands
// added through GamesBase::AddCommand, a tenth of them finishing and 100
// cancelled through GamesBase::CancelCommand in each pass, beside a bare
// command manager doing the same with AddCall and Remove. Adding the new
// commands and the cancelling happen outside the timed part (cancelling is
// timed on its own); "per_command" is the time of one pass per command held.
#include "game/GamesBase.h"
#include "scene/Command.h"
#include "scene/CommandManager.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace {

// Each pass adds one batch; a batch lives kLifetime passes, and kCancels of the
// batch added kCancelAge passes earlier are cancelled before they finish, so a
// tenth of the ~10,000 commands held finish in every pass.
constexpr int kBatch = 1000;
constexpr int kLifetime = 10;
constexpr int kCancels = 100;
constexpr int kCancelAge = 5;
constexpr float kStep = 0.01f;
// Half a step short of the lifetime, so float sums never add a pass.
constexpr float kDuration = (kLifetime - 0.5f) * kStep;

class BenchScreen : public GamesBase {
public:
    BenchScreen() : GamesBase(nullptr) {}
    void Start() override {}
    void Leave() override {}
};

// What every command does: a little work that cannot be optimized away.
struct Counter {
    std::int64_t count = 0;
};

// The batches in flight and which of them to cancel, for either queue.
template <class AddFn, class CancelFn>
class Batches {
public:
    Batches(AddFn add, CancelFn cancel) : mAdd(add), mCancel(cancel) {}

    void Add()
    {
        mBatches.emplace_back();
        for (int i = 0; i < kBatch; ++i)
            mBatches.back().push_back(mAdd());
        if (mBatches.size() > kLifetime)
            mBatches.pop_front();
    }
    void Cancel()
    {
        if (mBatches.size() <= kCancelAge)
            return;
        const auto& old = mBatches[mBatches.size() - 1 - kCancelAge];
        for (int i = 0; i < kCancels; ++i)
            mCancel(old[static_cast<std::size_t>(i) * (kBatch / kCancels)]);
    }

private:
    AddFn mAdd;
    CancelFn mCancel;
    std::deque<std::vector<std::shared_ptr<TCommand>>> mBatches;
};

template <class Queue>
void Run(benchmark::State& state, Queue& queue, bool timeCancels)
{
    for (int i = 0; i < 2 * kLifetime; ++i) {
        queue.Add();
        queue.Cancel();
        queue.Pass();
    }
    std::int64_t held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        queue.Add();
        held += queue.Held();
        if (!timeCancels)
            queue.Cancel();
        state.ResumeTiming();
        if (timeCancels)
            queue.Cancel();
        queue.Pass();
    }
    state.counters["held"] = benchmark::Counter(static_cast<double>(held), benchmark::Counter::kAvgIterations);
    state.counters["per_command"] =
        benchmark::Counter(static_cast<double>(held), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

struct ScreenQueue {
    ScreenQueue()
        : batches([this] { return screen.AddCommand([this] { ++counter.count; }, kDuration, 0.0f); },
                  [this](const std::shared_ptr<TCommand>& command) { screen.CancelCommand(command); })
    {
    }
    void Add() { batches.Add(); }
    void Cancel() { batches.Cancel(); }
    void Pass() { screen.UpdateFrames(1.0f); }
    std::int64_t Held() { return static_cast<std::int64_t>(screen.GetCommandManager().GetCommands().size()); }

    BenchScreen screen;
    Counter counter;
    Batches<std::function<std::shared_ptr<TCommand>()>, std::function<void(const std::shared_ptr<TCommand>&)>>
        batches;
};

struct BareQueue {
    BareQueue()
        : batches([this] { return manager.AddCall([this] { ++counter.count; }, kDuration, 0.0f); },
                  [this](const std::shared_ptr<TCommand>& command) { manager.Remove(command); })
    {
    }
    void Add() { batches.Add(); }
    void Cancel() { batches.Cancel(); }
    void Pass() { manager.Update(kStep); }
    std::int64_t Held() { return static_cast<std::int64_t>(manager.GetCommands().size()); }

    TCommandManager manager;
    Counter counter;
    Batches<std::function<std::shared_ptr<TCommand>()>, std::function<void(const std::shared_ptr<TCommand>&)>>
        batches;
};

void BM_GamesBaseUpdateFrames(benchmark::State& state)
{
    ScreenQueue queue;
    Run(state, queue, false);
}
BENCHMARK(BM_GamesBaseUpdateFrames)->Unit(benchmark::kMicrosecond);

void BM_GamesBaseUpdateFramesWithCancels(benchmark::State& state)
{
    ScreenQueue queue;
    Run(state, queue, true);
}
BENCHMARK(BM_GamesBaseUpdateFramesWithCancels)->Unit(benchmark::kMicrosecond);

void BM_BareCommandManagerUpdate(benchmark::State& state)
{
    BareQueue queue;
    Run(state, queue, false);
}
BENCHMARK(BM_BareCommandManagerUpdate)->Unit(benchmark::kMicrosecond);

void BM_BareCommandManagerUpdateWithRemovals(benchmark::State& state)
{
    BareQueue queue;
    Run(state, queue, true);
}
BENCHMARK(BM_BareCommandManagerUpdateWithRemovals)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
