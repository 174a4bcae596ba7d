#include "TreePage.h"

#include "graphics/Graphics.h"
#include "scene/TransformTree.h"

#include <algorithm>
#include <cmath>

namespace Lume::Showcase {

namespace {

constexpr uint32_t kBackground = 0xFF1C2430;
constexpr uint32_t kPanel = 0xFF2A3442;
constexpr float kSquare = 48.0f;

// Outlines the square (0, 0) - (kSquare, kSquare) of its own frame as the
// matrix places it, with a dot on its origin corner so turns and mirrors show.
class SquareOutline final : public TRenderable {
public:
    explicit SquareOutline(const Color& color) : mColor(color) {}

    void Draw(Graphics* g, const LumeTransform2D& m) override
    {
        const LumeVector2 corners[4] = {m.TransformPoint({0, 0}), m.TransformPoint({kSquare, 0}),
                                        m.TransformPoint({kSquare, kSquare}), m.TransformPoint({0, kSquare})};
        g->SetColor(mColor);
        for (int i = 0; i < 4; ++i) {
            const LumeVector2& from = corners[i];
            const LumeVector2& to = corners[(i + 1) % 4];
            g->DrawLine(int(std::lround(from.x)), int(std::lround(from.y)), int(std::lround(to.x)),
                        int(std::lround(to.y)));
        }
        g->FillRect(int(std::lround(corners[0].x)) - 2, int(std::lround(corners[0].y)) - 2, 5, 5);
    }

private:
    Color mColor;
};

std::shared_ptr<TTransformTree> Node(const Color& color)
{
    return std::make_shared<TTransformTree>(std::make_shared<SquareOutline>(color));
}

// The root's parent transform turns it; the page places the tree through the
// drawing context (DrawTree) or the caller's matrix (Draw), not through the tree.
std::shared_ptr<TTransformTree> BuildTree()
{
    auto root = Node(Color(240, 96, 96));
    root->SetParentTransform(MakeRotationTransform(DegreesToRadians(25)));
    root->SetScale(1.25f);

    auto grown = Node(Color(96, 220, 120));
    grown->SetScale(1.5f, 1.0f);
    grown->SetTranslation(30, -100);
    auto shrunk = Node(Color(96, 150, 255));
    shrunk->SetScale(0.75f, 0.5f);
    shrunk->SetTranslation(-100, 60);

    auto shared = Node(Color(250, 220, 80));
    shared->SetScale(0.5f);
    shared->SetTranslation(20, 70);
    grown->AddChild(shared);
    shrunk->AddChild(shared);

    root->AddChild(grown);
    root->AddChild(shrunk);
    return root;
}

} // namespace

std::unique_ptr<MemoryImage> RenderTreePage()
{
    auto page = std::make_unique<MemoryImage>(nullptr);
    page->Create(kTreePageWidth, kTreePageHeight);
    std::fill_n(page->GetBits(), size_t(kTreePageWidth) * size_t(kTreePageHeight), kBackground);
    page->BitsChanged();

    Graphics g(page.get());
    g.SetColor(Color(kPanel >> 16 & 0xFF, kPanel >> 8 & 0xFF, kPanel & 0xFF));
    g.FillRect(8, 8, 308, 464);
    g.FillRect(324, 8, 308, 464);

    const std::shared_ptr<TTransformTree> tree = BuildTree();
    // Left: caller x local x parent, the caller's matrix placing the tree.
    tree->Draw(&g, MakeTranslationTransform(150, 240));
    // Right: parent x local, placed by the context's translation.
    g.Translate(478, 240);
    tree->DrawTree(&g);
    page->CommitBits();
    return page;
}

} // namespace Lume::Showcase
