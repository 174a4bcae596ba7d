// The transform tree: pushing a change down 10,000 nodes and drawing them,
// beside a plain loop of as many 3 x 3 products; and reading the saved tree
// through the guarded archive beside Boost's stock binary archive reading the
// same structure (the cost of the guards).
#include "registry/SavedState.h"
#include "scene/TransformTree.h"
#include "scene/ValueSerialization.h"

#include <benchmark/benchmark.h>
#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/vector.hpp>

#include <deque>
#include <sstream>

namespace {

using namespace Lume;

// Times moving the root of a 10,000-node transform tree, drawing that tree and loading a saved
// one, each set against a simpler loop. One breadth-first builder makes both the real tree and a
// mirror of plain nodes, so their shape and node count agree. Trees and saved bytes are made
// before the timed loops. Each pass counts as kNodes items, so items per second can be compared
// across the benchmarks.
constexpr int kNodes = 10000;

class NoOpRenderable final : public TRenderable {
public:
    // Reads one matrix element so that the compiler has to produce it. The Graphics pointer is
    // never touched, so a null one will do.
    void Draw(Graphics*, const LumeTransform2D& m) override { benchmark::DoNotOptimize(m.m[0][2]); }
};

// Breadth first, fan-out cycling 4, 5, 6, until kNodes: depth 6.
template <typename NodeType, typename AddChild>
std::shared_ptr<NodeType> BuildTree(AddChild addChild)
{
    auto root = std::make_shared<NodeType>();
    std::deque<std::shared_ptr<NodeType>> open{root};
    int count = 1;
    int parentIndex = 0;
    while (count < kNodes) {
        std::shared_ptr<NodeType> parent = open.front();
        open.pop_front();
        // The root gets 4 children, the next node 5, then 6, then 4 again. The test on count in
        // the loop below cuts the last parent short, so the tree ends at exactly kNodes, root
        // included.
        const int fanOut = 4 + parentIndex++ % 3;
        for (int i = 0; i < fanOut && count < kNodes; ++i, ++count) {
            auto child = std::make_shared<NodeType>();
            // Both callbacks take child by value and move only their own copy, so this pointer is
            // still good for the queue. The child is a leaf until it reaches the front.
            addChild(*parent, child, count);
            open.push_back(child);
        }
    }
    return root;
}

// The saved tree has no renderables: the no-op one has no saved form.
std::shared_ptr<TTransformTree> SceneTree(bool withRenderables = true)
{
    return BuildTree<TTransformTree>([=](TTransformTree& parent, std::shared_ptr<TTransformTree> child, int index) {
        if (withRenderables)
            child->SetRenderable(std::make_shared<NoOpRenderable>());
        // The values come from the index alone, so each build is the same: node 20 gets
        // translation (3, 7) and rotation 20.
        child->SetTranslation(float(index % 17), float(index % 13));
        child->SetRotation(float(index % 30));
        parent.AddChild(std::move(child));
    });
}

void BM_SetTranslationOnRoot(benchmark::State& state)
{
    const auto tree = SceneTree();
    float x = 0;
    // x grows on each pass, so the root gets a new translation instead of the one it has.
    for (auto _ : state)
        tree->SetTranslation(x += 1, 2);
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_SetTranslationOnRoot);

void BM_DrawTree(benchmark::State& state)
{
    const auto tree = SceneTree();
    const LumeTransform2D m = MakeScaleTransform(2, 1);
    for (auto _ : state)
        tree->Draw(nullptr, m);
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_DrawTree);

void BM_PlainMatrixProducts(benchmark::State& state)
{
    std::vector<LumeTransform2D> locals(kNodes);
    for (int i = 0; i < kNodes; ++i)
        locals[i] = MakeTranslationTransform(float(i % 17), float(i % 13));
    std::vector<LumeTransform2D> worlds(kNodes);
    const LumeTransform2D parent = MakeRotationTransform(0.3f);
    for (auto _ : state) {
        // Each product is independent under one fixed parent, with no pointers to follow: the
        // arithmetic alone.
        for (int i = 0; i < kNodes; ++i)
            worlds[i] = parent * locals[i];
        benchmark::DoNotOptimize(worlds.data());
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_PlainMatrixProducts);

// The same fields as a tree node, serializable by any archive, so that both
// readers read one structure.
struct MirrorNode {
    LumeTransform2D parent;
    LumeTransform2D local;
    std::vector<std::shared_ptr<MirrorNode>> children;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        // Saving and loading both run through this line, which keeps their field order the same.
        // The children lead back here, node by node, down to the leaves.
        ar& parent& local& children;
    }
};

std::shared_ptr<MirrorNode> Mirror()
{
    return BuildTree<MirrorNode>([](MirrorNode& parent, std::shared_ptr<MirrorNode> child, int index) {
        child->local = MakeTranslationTransform(float(index % 17), float(index % 13));
        parent.children.push_back(std::move(child));
    });
}

void BM_LoadTreeGuarded(benchmark::State& state)
{
    std::vector<std::uint8_t> bytes;
    const auto tree = SceneTree(false);
    SaveToBytes(bytes, "bench", [&](BinaryOArchive& ar) { ar << tree; });
    for (auto _ : state) {
        // Declared inside the loop, so each pass starts empty and the time includes freeing the
        // loaded tree.
        std::shared_ptr<TTransformTree> loaded;
        const bool ok = LoadFromBytes(bytes, "bench", [&](BinaryIArchive& ar) { ar >> loaded; });
        if (!ok)
            state.SkipWithError("load failed");
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
BENCHMARK(BM_LoadTreeGuarded)->Unit(benchmark::kMillisecond);

void BM_LoadMirrorGuarded(benchmark::State& state)
{
    std::vector<std::uint8_t> bytes;
    const auto tree = Mirror();
    SaveToBytes(bytes, "bench", [&](BinaryOArchive& ar) { ar << tree; });
    for (auto _ : state) {
        std::shared_ptr<MirrorNode> loaded;
        if (!LoadFromBytes(bytes, "bench", [&](BinaryIArchive& ar) { ar >> loaded; }))
            state.SkipWithError("load failed");
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_LoadMirrorGuarded)->Unit(benchmark::kMillisecond);

void BM_LoadMirrorStock(benchmark::State& state)
{
    std::stringstream stream;
    {
        const auto tree = Mirror();
        // The inner scope destroys the archive before the stream's bytes are taken, so whatever it
        // flushes at its end is included.
        boost::archive::binary_oarchive ar(stream);
        ar << tree;
    }
    const std::string bytes = stream.str();
    for (auto _ : state) {
        // Copying the bytes into the stream is part of the measured time. The stream must outlive
        // the archive reading from it.
        std::istringstream input(bytes);
        boost::archive::binary_iarchive ar(input);
        std::shared_ptr<MirrorNode> loaded;
        ar >> loaded;
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_LoadMirrorStock)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
