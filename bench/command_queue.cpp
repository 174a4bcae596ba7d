// The command queue: one update over about 10,000 move-controller commands,
// a tenth of them finishing and 100 removed through the deferred list in each
// update, beside a plain vector of std::function entries that does the same
// work with std::erase_if. Adding the new commands and queueing the removals
// happen outside the timed part; "per_command" is the time of one update per
// command held.
#include "registry/Binders.h"
#include "scene/CommandControllers.h"
#include "scene/CommandManager.h"
#include "scene/Transform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

namespace {

using namespace Lume;

// Each update adds one batch; a batch lives kLifetime updates, and kRemovals of
// the batch added kRemoveAge updates earlier are removed before they finish, so
// a tenth of the ~10,500 commands held finish in every update.
constexpr int kBatch = 1100;
constexpr int kLifetime = 10;
constexpr int kRemovals = 100;
constexpr int kRemoveAge = 5;
constexpr float kStep = 0.01f;
// Half a step short of the lifetime, so float sums never add an update.
constexpr float kDuration = (kLifetime - 0.5f) * kStep;

class Movers {
public:
    Movers() : mTransforms(100)
    {
        for (auto& transform : mTransforms)
            transform = std::make_shared<TTransform>();
    }

    std::function<void(float)> Next()
    {
        auto controller = std::make_shared<cMoveControler>();
        controller->velocity = LumeVector2(1, 2);
        controller->transform = mTransforms[mNext++ % mTransforms.size()];
        return BindMember(&cMoveControler::mUpdate, std::move(controller));
    }

private:
    std::vector<std::shared_ptr<TTransform>> mTransforms;
    std::size_t mNext = 0;
};

void BM_CommandManagerUpdate(benchmark::State& state)
{
    Movers movers;
    TCommandManager manager;
    std::deque<std::vector<std::shared_ptr<TCommand>>> batches;
    const auto prepare = [&] {
        batches.emplace_back();
        for (int i = 0; i < kBatch; ++i)
            batches.back().push_back(manager.AddProgressCall(movers.Next(), kDuration, 0));
        if (batches.size() > kRemoveAge) {
            const auto& old = batches[batches.size() - 1 - kRemoveAge];
            for (int i = 0; i < kRemovals; ++i)
                manager.Remove(old[static_cast<std::size_t>(i) * (kBatch / kRemovals)]);
        }
        if (batches.size() > kLifetime)
            batches.pop_front();
    };
    for (int i = 0; i < 2 * kLifetime; ++i) {
        prepare();
        manager.Update(kStep);
    }
    std::int64_t held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        held += static_cast<std::int64_t>(manager.GetCommands().size());
        state.ResumeTiming();
        manager.Update(kStep);
    }
    state.counters["held"] = benchmark::Counter(static_cast<double>(held), benchmark::Counter::kAvgIterations);
    state.counters["per_command"] =
        benchmark::Counter(static_cast<double>(held), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CommandManagerUpdate)->Unit(benchmark::kMicrosecond);

// The baseline: the same functions and durations in a vector of plain entries.
struct PlainCommand {
    std::function<void(float)> progress;
    float remaining = 0;
    std::uint64_t id = 0;
};

void BM_FunctionVectorEraseIf(benchmark::State& state)
{
    Movers movers;
    std::vector<PlainCommand> commands;
    std::vector<std::uint64_t> pendingRemoval;
    std::deque<std::vector<std::uint64_t>> batches;
    std::uint64_t nextId = 0;
    const auto prepare = [&] {
        batches.emplace_back();
        for (int i = 0; i < kBatch; ++i) {
            commands.push_back({movers.Next(), kDuration, nextId});
            batches.back().push_back(nextId++);
        }
        if (batches.size() > kRemoveAge) {
            const auto& old = batches[batches.size() - 1 - kRemoveAge];
            for (int i = 0; i < kRemovals; ++i)
                pendingRemoval.push_back(old[static_cast<std::size_t>(i) * (kBatch / kRemovals)]);
        }
        if (batches.size() > kLifetime)
            batches.pop_front();
    };
    const auto update = [&](float dt) {
        for (PlainCommand& command : commands) {
            command.remaining -= dt;
            command.progress(command.remaining < 0 ? dt + command.remaining : dt);
        }
        const std::unordered_set<std::uint64_t> removed(pendingRemoval.begin(), pendingRemoval.end());
        pendingRemoval.clear();
        std::erase_if(commands, [&](const PlainCommand& command) {
            return command.remaining <= 0 || (!removed.empty() && removed.count(command.id) != 0);
        });
    };
    for (int i = 0; i < 2 * kLifetime; ++i) {
        prepare();
        update(kStep);
    }
    std::int64_t held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        held += static_cast<std::int64_t>(commands.size());
        state.ResumeTiming();
        update(kStep);
    }
    state.counters["held"] = benchmark::Counter(static_cast<double>(held), benchmark::Counter::kAvgIterations);
    state.counters["per_command"] =
        benchmark::Counter(static_cast<double>(held), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FunctionVectorEraseIf)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
