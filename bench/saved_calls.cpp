// Saved bound calls: saving and loading a state of 300 mixed callables and a
// transform tree of 2,000 nodes, then resolving 10 (loaded, live) pairs and
// clearing the pending list, beside Boost's stock binary archive saving and
// loading a float vector of the same size (the cost of the records and their
// pointer fix-ups over plain data).
#include "registry/BoundCalls.h"
#include "registry/SavedState.h"
#include "scene/TransformTree.h"

#include <benchmark/benchmark.h>
#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/vector.hpp>

#include <sstream>

namespace {

// Target object of the saved calls. Its three methods differ in signature, taking a float,
// nothing, or a bool and an int, so the calls carry different argument records.
class BenchWalker {
public:
    virtual ~BenchWalker() = default;
    void mUpdate(float dt) { last = dt; }
    void mReset() { last = 0; }
    void mStep(bool on, int count) { last = on ? float(count) : 0; }

    float last = 0;
    int id = 0;

    // Only id is archived, so a loaded walker has last at 0. The id is what later pairs a loaded
    // walker with its live one.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar& id;
    }
};

} // namespace

// The macro opens Boost's own namespaces, so it must stand at global scope; the unnamed namespace
// is closed before it and reopened after.
BOOST_CLASS_EXPORT_GUID(BenchWalker, "BenchWalker")

namespace {

using namespace Lume;

constexpr int kCalls = 300;
constexpr int kNodes = 2000;
constexpr int kTargets = 10;

// Each object pairs a member's name with its pointer, and there is one for each member that
// MakeState binds. At namespace scope they are constructed before main runs.
nsFunctionInfo::cFunctionInfo<void (BenchWalker::*)(float)> gUpdateInfo("BenchWalker::mUpdate",
                                                                        &BenchWalker::mUpdate);
nsFunctionInfo::cFunctionInfo<void (BenchWalker::*)()> gResetInfo("BenchWalker::mReset", &BenchWalker::mReset);
nsFunctionInfo::cFunctionInfo<void (BenchWalker::*)(bool, int)> gStepInfo("BenchWalker::mStep", &BenchWalker::mStep);

// Save and Load must visit the tree, the open calls and the bound calls in the same order. The
// vector lengths are not written, so the reader has to size both vectors before calling Load; an
// empty vector would read no calls.
struct State {
    std::vector<std::shared_ptr<BenchWalker>> walkers;
    std::shared_ptr<TTransformTree> tree;
    std::vector<std::function<void(float)>> open;
    std::vector<std::function<void()>> bound;

    void Save(BinaryOArchive& ar) const
    {
        ar << tree;
        for (const auto& call : open)
            SaveBoostFunction(ar, call);
        for (const auto& call : bound)
            SaveBoostFunction(ar, call);
    }
    void Load(BinaryIArchive& ar)
    {
        LoadStoredSPtr(ar, tree);
        for (auto& call : open)
            LoadBoostFunction(ar, call);
        for (auto& call : bound)
            LoadBoostFunction(ar, call);
    }
};

// A third open calls on raw and shared targets, the rest fully bound: a float,
// a bool and an int, or nothing.
State MakeState()
{
    State state;
    for (int i = 0; i < kTargets; ++i) {
        state.walkers.push_back(std::make_shared<BenchWalker>());
        state.walkers.back()->id = i;
    }
    for (int i = 0; i < kCalls; ++i) {
        // The remainders by 6 and by 10 both keep the parity of i, so even walkers are reached
        // only through raw pointers and odd ones only through shared pointers. Raw calls do not
        // keep a walker alive; the walkers vector does.
        const auto& walker = state.walkers[i % kTargets];
        // Each of the six cases occurs 50 times in 300 calls, which gives 100 open and 200 bound.
        switch (i % 6) {
        case 0: state.open.emplace_back(BindMember(&BenchWalker::mUpdate, walker.get())); break;
        case 1: state.open.emplace_back(BindMember(&BenchWalker::mUpdate, walker)); break;
        case 2: state.bound.emplace_back(BindMember(&BenchWalker::mUpdate, walker.get(), 0.5f)); break;
        case 3: state.bound.emplace_back(BindMember(&BenchWalker::mStep, walker, true, i)); break;
        case 4: state.bound.emplace_back(BindMember(&BenchWalker::mReset, walker.get())); break;
        default: state.bound.emplace_back(BindMember(&BenchWalker::mReset, walker)); break;
        }
    }
    state.tree = std::make_shared<TTransformTree>();
    std::shared_ptr<TTransformTree> parent = state.tree;
    // Starts at 1 because the root is the first of the 2,000 nodes. Every eighth node becomes the
    // next parent: nodes 1 to 8 hang under the root, 9 to 16 under node 8, and the last seven
    // under node 1992, 250 levels below the root.
    for (int i = 1; i < kNodes; ++i) {
        auto child = std::make_shared<TTransformTree>();
        child->SetTranslation(float(i % 17), float(i % 13));
        parent->AddChild(child);
        if (i % 8 == 0)
            parent = child;
    }
    return state;
}

std::vector<std::uint8_t> SavedBytes(const State& state)
{
    std::vector<std::uint8_t> bytes;
    SaveToBytes(bytes, "bench", [&](BinaryOArchive& ar) { state.Save(ar); });
    return bytes;
}

void BM_SaveCallsAndTree(benchmark::State& state)
{
    // Built once outside the loop, so the timing covers saving alone.
    const State saved = MakeState();
    std::size_t size = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> bytes = SavedBytes(saved);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_SaveCallsAndTree)->Unit(benchmark::kMillisecond);

void BM_LoadResolveAndClear(benchmark::State& state)
{
    const State saved = MakeState();
    const std::vector<std::uint8_t> bytes = SavedBytes(saved);
    for (auto _ : state) {
        State loaded;
        // Load fills existing elements, so the lengths are taken from the saved state first.
        loaded.open.resize(saved.open.size());
        loaded.bound.resize(saved.bound.size());
        if (!LoadFromBytes(bytes, "bench", [&](BinaryIArchive& ar) { loaded.Load(ar); })) {
            state.SkipWithError("load failed");
            break;
        }
        // The first ten open calls reach the ten loaded walkers.
        for (int i = 0; i < kTargets; ++i) {
            // These ten come from i = 0, 1, 6, 7, 12, 13, 18, 19, 24 and 25, which select walkers
            // 0, 1, 6, 7, 2, 3, 8, 9, 4 and 5.
            const auto& call = loaded.open[std::size_t(i)];
            const BenchWalker* old = nullptr;
            // target returns null unless the stored type matches exactly, so the raw and the
            // shared binder are tried in turn.
            if (const auto* raw = call.target<MemberBinder<void (BenchWalker::*)(float)>>())
                old = raw->target;
            else if (const auto* shared = call.target<SharedMemberBinder<void (BenchWalker::*)(float)>>())
                old = shared->target.get();
            if (old == nullptr || old->id < 0 || old->id >= kTargets)
                continue;
            // MakeState sets each id to the walker's position, so the loaded id, once
            // range-checked, indexes its live counterpart.
            const auto& live = saved.walkers[std::size_t(old->id)];
            ResolveSharedFixups(old, live);
            ResolveRawFixups(old, live.get());
        }
        // Part of every timed pass, so fix-ups left pending by one load do not carry over into the
        // next.
        ClearPendingFixups();
        benchmark::DoNotOptimize(loaded.open.data());
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_LoadResolveAndClear)->Unit(benchmark::kMillisecond);

// Boost's stock archive saving and loading as many bytes of floats.
void BM_StockFloatVector(benchmark::State& state)
{
    const std::size_t size = SavedBytes(MakeState()).size();
    // Division rounds down, so the floats may fall up to three bytes short: 100,002 bytes give
    // 25,000 floats.
    const std::vector<float> values(size / sizeof(float), 0.5f);
    for (auto _ : state) {
        std::stringstream stream;
        {
            // The inner scope destroys the output archive before reading begins, so everything it
            // holds has reached the stream.
            boost::archive::binary_oarchive ar(stream);
            ar << values;
        }
        std::vector<float> loaded;
        boost::archive::binary_iarchive ar(stream);
        ar >> loaded;
        benchmark::DoNotOptimize(loaded.data());
    }
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_StockFloatVector)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
