// A button that also runs callbacks of its own, shows its cursor while the
// mouse is over it and fills its owner's cursor tooltip. It draws like a button.
#pragma once

#include "widgets/ButtonWidget.h"

#include <functional>
#include <memory>
#include <string>

namespace Lume {

class CursorTooltip;
class CursorTooltipOwner;
class WidgetHost;

class ButtonEx : public ButtonWidget {
public:
    using Callback = std::function<void()>;

    ButtonEx(int id, ButtonListener* listener);
    ~ButtonEx() override;

    // Each callback runs before the button's own handling and its listener.
    void SetOnLeftDown(const Callback& callback) { mOnLeftDown = callback; }
    void SetOnRightDown(const Callback& callback) { mOnRightDown = callback; }
    // Runs on every left release that reaches the button, over it or not.
    void SetOnClick(const Callback& callback) { mOnClick = callback; }
    void SetOnMouseEnter(const Callback& callback) { mOnMouseEnter = callback; }
    void SetOnMouseLeave(const Callback& callback) { mOnMouseLeave = callback; }
    // A negative id means none. With custom cursors the manager's hand cursor is turned off.
    void SetOverCursor(int cursor);
    void SetOwnerScene(CursorTooltipOwner* owner) { mOwnerScene = owner; }
    void SetTooltipText(const std::wstring& text) { mTooltipText = text; }

    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDown(int x, int y, int button, int clicks) override;
    void MouseUp(int x, int y, int button, int clicks) override;

    Callback mOnLeftDown;
    Callback mOnRightDown;
    Callback mOnClick;
    Callback mOnMouseEnter;
    Callback mOnMouseLeave;
    int mOverCursor = -1;
    // The cursor before the over cursor was applied; -1 when none is saved.
    int mSavedCursor = -1;
    CursorTooltipOwner* mOwnerScene = nullptr;
    std::wstring mTooltipText;
    // The tooltip this button last filled: weak, so that a new tooltip made at
    // a freed one's address is never taken for it.
    std::weak_ptr<CursorTooltip> mShownTooltip;

private:
    // The manager's application, else the process-wide one.
    WidgetHost* Host() const;
};

} // namespace Lume
