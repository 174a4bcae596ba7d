// The showcase screen: a header and a grid of panels drawn into one frame.
// Later parts of the framework show themselves by adding a panel in
// AddStandardPanels.
#pragma once

#include "Canvas.h"
#include "Panel.h"

#include <memory>
#include <string>
#include <vector>

namespace Lume::Showcase {

class Showcase {
public:
    Showcase(int width, int height, std::string subtitle);

    void AddPanel(std::unique_ptr<Panel> panel);
    void HandleMessage(const Message& message);
    const Canvas& Render();

    size_t PanelCount() const { return mPanels.size(); }
    // Where a panel's tile lies and where its content goes, below the title.
    Rect TileRect(size_t index) const;
    Rect ContentRect(size_t index) const;

    static constexpr int kHeaderHeight = 28;
    static constexpr int kMargin = 8;
    static constexpr int kTitleHeight = 14;

private:
    Canvas mCanvas;
    std::string mSubtitle;
    std::vector<std::unique_ptr<Panel>> mPanels;
};

// The panels of everything built so far.
void AddStandardPanels(Showcase& showcase);

} // namespace Lume::Showcase
