// One frame of the widget tree, UpdateFrame + DrawScreen over 1000 widgets in
// 100 overlapping top-level panels with 10 widgets changed per frame, beside a
// flat loop calling the same Update and Draw on a vector of the same widgets.
#include "graphics/Color.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace Lume;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kPanels = 100;
constexpr int kChildrenPerPanel = 9;
constexpr int kDirtyPerFrame = 10;

class BenchWidget final : public Widget {
public:
    explicit BenchWidget(uint32_t color) : mColor(color) {}
    void Update() override { ++mUpdates; }
    void Draw(Graphics* g) override
    {
        ++sDraws;
        g->SetColor(Color(mColor));
        g->FillRect(0, 0, mWidth, mHeight);
    }

    static inline int64_t sDraws = 0;
    uint32_t mColor;
    int mUpdates = 0;
};

// 100 panels of 120 x 90 on a 10 x 10 grid 100 x 70 apart, so each overlaps its
// right and lower neighbours; each holds a 3 x 3 grid of 36 x 26 boxes.
struct Scene {
    Scene()
    {
        screen.Create(kWidth, kHeight);
        screen.GetBits();
        manager.mImage = &screen;
        const TRect<int> area(0, 0, kWidth, kHeight);
        manager.Resize(area, area);
        for (int panel = 0; panel < kPanels; ++panel) {
            auto top = std::make_unique<BenchWidget>(0xFF203040u + uint32_t(panel));
            top->Resize(float(10 + (panel % 10) * 100), float(10 + (panel / 10) * 70), 120, 90);
            for (int box = 0; box < kChildrenPerPanel; ++box) {
                auto child = std::make_unique<BenchWidget>(0xFF80A0C0u + uint32_t(box));
                child->Resize(float(4 + (box % 3) * 38), float(4 + (box / 3) * 28), 36, 26);
                top->AddWidget(child.get());
                flat.push_back(child.get());
                children.push_back(std::move(child));
            }
            manager.AddWidget(top.get());
            flat.push_back(top.get());
            panels.push_back(std::move(top));
        }
        manager.DrawScreen();
    }
    ~Scene()
    {
        for (const auto& panel : panels)
            manager.RemoveWidget(panel.get());
        for (const auto& panel : panels)
            panel->RemoveAllWidgets();
        manager.mImage = nullptr;
    }

    // Spread over the panels, a different set every frame.
    Widget* DirtyWidget(int frame, int index) const
    {
        return children[size_t((frame * 7 + index * 89) % int(children.size()))].get();
    }

    MemoryImage screen{nullptr};
    WidgetManager manager{nullptr};
    std::vector<std::unique_ptr<BenchWidget>> panels;
    std::vector<std::unique_ptr<BenchWidget>> children;
    std::vector<Widget*> flat;
};

void BM_TreeFrame(benchmark::State& state)
{
    Scene scene;
    int frame = 0;
    const int64_t drawsBefore = BenchWidget::sDraws;
    for (auto _ : state) {
        for (int index = 0; index < kDirtyPerFrame; ++index)
            scene.DirtyWidget(frame, index)->MarkDirty();
        scene.manager.UpdateFrame();
        benchmark::DoNotOptimize(scene.manager.DrawScreen());
        ++frame;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * (kPanels * (kChildrenPerPanel + 1)));
    state.counters["draws/frame"] = double(BenchWidget::sDraws - drawsBefore) / double(state.iterations());
}
BENCHMARK(BM_TreeFrame);

// The same updates and draws of the panels holding the changed widgets, without
// the tree: no flags, no dirty spreading to overlapping panels, no hit bookkeeping.
void BM_FlatLoop(benchmark::State& state)
{
    Scene scene;
    int frame = 0;
    Graphics screen(&scene.screen);
    const int64_t drawsBefore = BenchWidget::sDraws;
    for (auto _ : state) {
        for (Widget* widget : scene.flat)
            widget->Update();
        for (int index = 0; index < kDirtyPerFrame; ++index) {
            auto* panel = static_cast<Widget*>(scene.DirtyWidget(frame, index)->mParent);
            Graphics panelGraphics(screen);
            panelGraphics.Translate(int(panel->mX), int(panel->mY));
            panel->Draw(&panelGraphics);
            for (Widget* child : panel->mWidgets) {
                Graphics childGraphics(panelGraphics);
                childGraphics.Translate(int(child->mX), int(child->mY));
                child->Draw(&childGraphics);
            }
        }
        benchmark::ClobberMemory();
        ++frame;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * (kPanels * (kChildrenPerPanel + 1)));
    state.counters["draws/frame"] = double(BenchWidget::sDraws - drawsBefore) / double(state.iterations());
}
BENCHMARK(BM_FlatLoop);

} // namespace

BENCHMARK_MAIN();
