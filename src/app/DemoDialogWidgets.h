// The demo playback dialogs on the screen: the marker list and the
// jump-to-time box drawn with the widgets over the last frame. Each call runs
// a modal loop of its own on the window's messages, so the application's
// update loop, widget tree and demo stream stay as they were while it is open.
#pragma once

#include "app/DemoDialogs.h"
#include "graphics/Rect.h"

#include <memory>

namespace Lume {

class Font;
class LumeAppBase;

class WidgetDemoDialogHost final : public DemoDialogHost {
public:
    // Where the parts of a dialog go, in screen coordinates.
    struct Layout {
        TRect<int> dialog;
        // The list box with its bars, or the edit box.
        TRect<int> field;
        // The marker list's visible part, and the bar that slides it sideways.
        TRect<int> view;
        TRect<int> sideBar;
        TRect<int> ok;
        TRect<int> cancel;
    };

    // The application keeps the window and the widget manager whose screen
    // image the dialogs draw over.
    explicit WidgetDemoDialogHost(LumeAppBase& app);
    ~WidgetDemoDialogHost() override;

    int ShowMarkerList(const DemoMarkerListModel& model) override;
    bool ShowJumpTime(const DemoJumpTimeModel& model, std::string& text) override;

    Layout MarkerListLayout();
    Layout JumpTimeLayout();

private:
    // Pixels of a dialog unit: a quarter of the font's average character
    // width across, an eighth of its height down.
    int UnitsX(int units);
    int UnitsY(int units);
    int ClientTop();
    TRect<int> DialogRect(int unitsWide, int unitsHigh);

    LumeAppBase& mApp;
    std::unique_ptr<Font> mFont;
    int mAverageCharWidth = 0;
};

} // namespace Lume
