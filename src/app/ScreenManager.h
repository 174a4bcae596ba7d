// The stack of screens the application shows; the game application keeps the
// stack, the framework only forwards to these operations.
#pragma once

#include <memory>

namespace Lume {

class Widget;

// A counted handle to a screen.
using ScreenRef = std::shared_ptr<Widget>;

class ScreenManager {
public:
    virtual ~ScreenManager() = default;
    virtual void ShowTopScreen() {}
    // Takes over the handle; without a stack the screen is simply let go.
    virtual void PushScreen(ScreenRef screen, bool removeCurrent)
    {
        screen.reset();
        (void)removeCurrent;
    }
    virtual void RemoveScreen(Widget* screen) { (void)screen; }
    virtual void PopScreen() {}
    virtual void RemoveScreenLater(Widget* screen) { (void)screen; }
    virtual void PopScreenLater() {}
    virtual void PopToFirstScreen() {}
};

} // namespace Lume
