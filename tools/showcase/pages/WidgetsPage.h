// The showcase's "widgets" page: three overlapping panels of boxes in mixed
// z-orders that paint their state, a modal panel and a deferred overlay, all
// routed and drawn by a widget manager.
#pragma once

#include "graphics/MemoryImage.h"
#include "graphics/Point.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Lume {
class Widget;
class WidgetManager;
} // namespace Lume

namespace Lume::Showcase {

inline constexpr int kWidgetsPageWidth = 1024;
inline constexpr int kWidgetsPageHeight = 768;

// What a box paints for each state; its own colour when none holds.
inline constexpr uint32_t kBoxOverColor = 0xFFF0D040;
inline constexpr uint32_t kBoxDownColor = 0xFFD03030;
inline constexpr uint32_t kBoxDisabledColor = 0xFF707070;
inline constexpr uint32_t kBoxFocusBorderColor = 0xFFFFFFFF;
inline constexpr uint32_t kOverlayColor = 0xFF30E0E0;

// The panels and boxes of the page; the same scene serves the picture and the window.
class WidgetsScene {
public:
    WidgetsScene();
    ~WidgetsScene();
    WidgetsScene(const WidgetsScene&) = delete;
    WidgetsScene& operator=(const WidgetsScene&) = delete;

    void AddTo(WidgetManager& manager);
    void RemoveFrom(WidgetManager& manager);

    // The box pressed and dragged off, the box that takes the focus by Tab, the
    // box below the modal panel, a disabled box, and the modal panel.
    Widget* mPressedBox = nullptr;
    Widget* mTabbedBox = nullptr;
    Widget* mBoxBelowModal = nullptr;
    Widget* mDisabledBox = nullptr;
    Widget* mModalPanel = nullptr;
    // A point of the deferred overlay where it lies over the top-most panel.
    TPoint<int> mOverlayPoint;

private:
    std::vector<std::unique_ptr<Widget>> mPanels;
    std::vector<std::unique_ptr<Widget>> mBoxes;
};

// Replays the script (hover a box, press it and drag off, Tab, push the modal
// panel, move over a box below it) and answers the screen image at the end.
std::unique_ptr<MemoryImage> RenderWidgetsPage();

} // namespace Lume::Showcase
