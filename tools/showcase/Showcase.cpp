/*
 * Keeps the panels in the order they were added, passes messages to them in that order and draws
 * them into one canvas. A panel's index alone decides its tile, and the layout is worked out anew
 * from the panel count on each call, so adding a panel can shrink the tiles of the others.
 */
#include "Showcase.h"

#include "EventLogPanel.h"
#include "GouraudPage.h"
#include "TexturePage.h"
#include "TestPatternPanel.h"
#include "pages/TransformsPage.h"

#include <algorithm>

namespace Lume::Showcase {

namespace {
constexpr int kColumns = 2;
constexpr int kMinimumRows = 2;
} // namespace

Showcase::Showcase(int width, int height, std::string subtitle) : mCanvas(width, height), mSubtitle(std::move(subtitle))
{
}

void Showcase::AddPanel(std::unique_ptr<Panel> panel)
{
    mPanels.push_back(std::move(panel));
}

void Showcase::HandleMessage(const Message& message)
{
    for (const auto& panel : mPanels)
        panel->OnMessage(message);
}

Rect Showcase::TileRect(size_t index) const
{
    // Rounds up, so five panels give (5 + 1) / 2 = 3 rows; the minimum keeps a lone panel from
    // filling the whole height.
    const int rows = std::max(kMinimumRows, int((mPanels.size() + kColumns - 1) / kColumns));
    const int tileWidth = (mCanvas.Width() - (kColumns + 1) * kMargin) / kColumns;
    // There is one margin more than there are rows: a canvas 600 high with three rows gives (600 -
    // 28 - 32) / 3 = 180.
    const int tileHeight = (mCanvas.Height() - kHeaderHeight - (rows + 1) * kMargin) / rows;
    const int column = int(index % kColumns);
    const int row = int(index / kColumns);
    return {kMargin + column * (tileWidth + kMargin), kHeaderHeight + kMargin + row * (tileHeight + kMargin),
            tileWidth, tileHeight};
}

Rect Showcase::ContentRect(size_t index) const
{
    const Rect tile = TileRect(index);
    return {tile.x, tile.y + kTitleHeight, tile.width, tile.height - kTitleHeight};
}

const Canvas& Showcase::Render()
{
    // The whole frame is repainted on each call, so nothing of the previous one shows through
    // where a panel leaves its tile bare.
    mCanvas.FillRect({0, 0, mCanvas.Width(), mCanvas.Height()}, 0xFF181818);
    mCanvas.FillRect({0, 0, mCanvas.Width(), kHeaderHeight}, 0xFF283850);
    const int x = mCanvas.DrawText(kMargin, 7, "LUME SHOWCASE", 0xFFFFFFFF, 2);
    mCanvas.DrawText(x + 16, 11, mSubtitle, 0xFFB0C8E0);
    for (size_t i = 0; i < mPanels.size(); ++i) {
        const Rect tile = TileRect(i);
        mCanvas.FillRect({tile.x, tile.y, tile.width, kTitleHeight}, 0xFF303C4C);
        mCanvas.DrawText(tile.x + 4, tile.y + 4, mPanels[i]->Title(), 0xFFFFFFFF);
        mPanels[i]->Draw(mCanvas, ContentRect(i));
    }
    return mCanvas;
}

void AddStandardPanels(Showcase& showcase)
{
    // Tiles fill row by row, so the first two panels share the top row.
    showcase.AddPanel(std::make_unique<TestPatternPanel>());
    showcase.AddPanel(std::make_unique<EventLogPanel>());
    showcase.AddPanel(std::make_unique<GouraudPanel>());
    showcase.AddPanel(std::make_unique<TexturePanel>());
    showcase.AddPanel(std::make_unique<TransformsPanel>());
}

} // namespace Lume::Showcase
