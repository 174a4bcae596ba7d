// The root of the widget tree: the top-level widgets, the screen image they
// are drawn into, and the keyboard and mouse state the application reads.
#pragma once

#include "graphics/Rect.h"

#include <array>
#include <vector>

namespace Lume {

class ImageHost;
class MemoryImage;
class Widget;

class WidgetManager {
public:
    static constexpr int kKeyCount = 255;

    // The host answers whether drawing goes through the 3-D side.
    explicit WidgetManager(ImageHost* host);
    WidgetManager(const WidgetManager&) = delete;
    WidgetManager& operator=(const WidgetManager&) = delete;
    ~WidgetManager();

    // Widgets are drawn first to last; the manager does not own them.
    void AddWidget(Widget* widget);
    void RemoveWidget(Widget* widget);
    const std::vector<Widget*>& Widgets() const { return mWidgets; }

    // The screen rectangle sits centred in the application area, so the area is
    // the rectangle's size plus twice its offset.
    void Resize(const TRect<int>& screenRect, const TRect<int>& mouseSourceRect);
    void MarkAllDirty();
    // One whole step of every widget; answers whether any widget asked for a redraw.
    bool UpdateFrame();
    bool UpdateFrameFraction(float fraction);
    // Draws the dirty visible widgets into the screen image; answers whether
    // anything was drawn.
    bool DrawScreen();

    void ClearKeysDown() { mKeyDown.fill(false); }

    ImageHost* mHost;
    MemoryImage* mImage = nullptr;
    std::array<bool, kKeyCount> mKeyDown{};
    // Bit 0 left, bit 1 right, bit 2 middle.
    int mDownButtons = 0;
    TRect<int> mScreenRect;
    TRect<int> mMouseSourceRect;
    int mWidth = 0;
    int mHeight = 0;
    int mUpdateCnt = 0;
    // Some top-level widget was marked dirty; nothing here clears it.
    bool mDirty = false;

private:
    std::vector<Widget*> mWidgets;
};

} // namespace Lume
