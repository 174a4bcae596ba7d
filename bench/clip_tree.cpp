// Clip trees: one frame (Update and Draw with a graphics that draws nothing)
// of 10,000 clips, a tenth of them modified or faded; and object lookup by
// four-component paths through 50 children per level, beside the same
// lookups in a std::unordered_map of the whole paths.
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "scene/Fader.h"
#include "scene/TransModifiers.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace Lume;

// Builds clip trees and times two kinds of work on them: whole frames and lookups by path. Each
// benchmark function builds its own tree before its timing loop, so construction stays out of the
// result. The frame run sets the fader alphas, then updates and draws from the root. The two
// lookup runs share one builder and step through the same sampled paths in the same order, so they
// differ only in how a path is resolved.
constexpr int kClips = 10000;
constexpr int kLookupFanOut = 50;

class NoOpRenderable final : public TRenderable {
public:
    // Leaves the Graphics pointer untouched, which is what lets BM_ClipTreeFrame draw with null.
    void Draw(Graphics*, const LumeTransform2D& m) override { benchmark::DoNotOptimize(m.m[0][2]); }
    void Update(float dt) override { benchmark::DoNotOptimize(dt); }
};

struct FrameTree {
    std::shared_ptr<Scene> scene = Scene::Create();
    // Also handed to the clips; kept here so that a frame can change the alphas without walking
    // the tree.
    std::vector<std::shared_ptr<TFader>> faders;
};

// Breadth first, fan-out cycling 4, 5, 6, until kClips: depth 6. Every tenth
// clip gets a waver or follows a fader.
void BuildFrameTree(FrameTree& tree)
{
    tree.scene->ResetRoot();
    std::deque<std::shared_ptr<ClipBase>> open{tree.scene->GetRoot()};
    // The root counts as the first clip, so 9,999 children are added.
    int count = 1;
    int parentIndex = 0;
    while (count < kClips) {
        const std::shared_ptr<ClipBase> parent = open.front();
        open.pop_front();
        const int fanOut = 4 + parentIndex++ % 3;
        for (int i = 0; i < fanOut && count < kClips; ++i, ++count) {
            const auto child = parent->AddChild(std::make_shared<NoOpRenderable>(), "");
            child->SetTranslation(float(count % 17), float(count % 13));
            // Counts 20, 40 to 9,980 get a waver and 10, 30 to 9,990 a fader: 499 and 500 clips.
            if (count % 20 == 0) {
                auto waver = std::make_shared<TWaver>();
                waver->mfAmplitudeX = 4;
                waver->mfSpeedX = 2;
                child->SetModifier(waver);
            } else if (count % 20 == 10) {
                auto fader = std::make_shared<TFader>();
                fader->SetAlpha(0.5f + float(count % 7) * 0.05f);
                tree.faders.push_back(fader);
                child->SetFader(fader);
            }
            open.push_back(child);
        }
    }
}

void BM_ClipTreeFrame(benchmark::State& state)
{
    FrameTree tree;
    BuildFrameTree(tree);
    std::shared_ptr<ClipBase> root = tree.scene->GetRoot();
    // Its parity sets the alpha, 0.5 on even frames and 0.75 on odd ones, so the value differs
    // from the previous frame's.
    int frame = 0;
    for (auto _ : state) {
        // The faders move every frame, as they do while a fade runs.
        for (const auto& fader : tree.faders)
            fader->SetAlpha(float(frame % 2) * 0.25f + 0.5f);
        ++frame;
        UpdateClipPtr(root, 0.01f);
        DrawClipPtr(root, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * kClips);
}
BENCHMARK(BM_ClipTreeFrame)->Unit(benchmark::kMicrosecond);

struct LookupTree {
    std::shared_ptr<Scene> scene = Scene::Create();
    std::vector<std::string> paths;
    std::unordered_map<std::string, std::shared_ptr<ClipBase>> byPath;
};

// "_root.cA.cB.cC": three levels of 50 named children under the root.
void BuildLookupTree(LookupTree& tree)
{
    tree.scene->ResetRoot();
    const std::shared_ptr<ClipBase> root = tree.scene->GetRoot();
    for (int a = 0; a < kLookupFanOut; ++a) {
        const auto first = root->AddChild(nullptr, "c" + std::to_string(a));
        for (int b = 0; b < kLookupFanOut; ++b) {
            const auto second = first->AddChild(nullptr, "c" + std::to_string(b));
            for (int c = 0; c < kLookupFanOut; ++c) {
                const auto third = second->AddChild(nullptr, "c" + std::to_string(c));
                const std::string path = third->GetPath();
                tree.byPath.emplace(path, third);
                // For a given a and b at most one c below 50 can match, so about one path in 97 is
                // kept: a = 0, b = 20 gives 60 + c, which matches at c = 37. The very first path
                // matches too, so the list is never empty and the lookups can take an index modulo
                // its size.
                if ((a * 7 + b * 3 + c) % 97 == 0)
                    tree.paths.push_back(path);
            }
        }
    }
}

constexpr int kLookups = 100000;

void BM_FindObject(benchmark::State& state)
{
    LookupTree tree;
    BuildLookupTree(tree);
    for (auto _ : state) {
        for (int i = 0; i < kLookups; ++i)
            benchmark::DoNotOptimize(tree.scene->FindObject(tree.paths[std::size_t(i) % tree.paths.size()]));
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_FindObject)->Unit(benchmark::kMillisecond);

void BM_UnorderedMapLookup(benchmark::State& state)
{
    LookupTree tree;
    BuildLookupTree(tree);
    for (auto _ : state) {
        // Each find hashes the whole path string.
        for (int i = 0; i < kLookups; ++i)
            benchmark::DoNotOptimize(tree.byPath.find(tree.paths[std::size_t(i) % tree.paths.size()]));
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_UnorderedMapLookup)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
