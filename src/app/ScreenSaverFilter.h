// Screen-saver mode ("-screensaver"): the first real user activity ends the
// run. The main window's messages pass through this filter first; it swallows
// the first few mouse movements and the window-switching commands and posts a
// close when activity goes on. No password is asked: the desktop's locker
// locks the screen.
#pragma once

#include <cstdint>

namespace Lume {

namespace Platform {
class Window;
}

// What the filter needs of the application.
class ScreenSaverHost {
public:
    virtual ~ScreenSaverHost() = default;
    // False when there is an application and the window is not its main window.
    virtual bool IsMainWindow(const Platform::Window* window) = 0;
    // The mouse position on the desktop; false when unknown.
    virtual bool CursorScreenPosition(int& x, int& y) = 0;
    // Queues a WM_CLOSE for the window, to reach it unfiltered.
    virtual void PostClose(const Platform::Window* window) = 0;
    // Clock ticks of the last monitor-power command the window procedure saw.
    virtual uint32_t LastMonitorPowerTick() = 0;
};

class ScreenSaverFilter {
public:
    // Movements to new positions swallowed before one ends the saver.
    static constexpr int kSwallowedMoves = 3;
    // After a monitor-power command, activations and movements for this long are the system's own.
    static constexpr uint32_t kMonitorPowerGraceMs = 1000;

    explicit ScreenSaverFilter(ScreenSaverHost& host) : mHost(host) {}

    // True when the message is handled here, with its result.
    bool Filter(uint32_t message, uint32_t wParam, int32_t lParam, int32_t& result, const Platform::Window* window);

    bool mbStarted = false;
    // Set once the close was posted: from then on every message passes.
    bool mbClosing = false;
    int miMouseMoves = 0;
    int miLastMouseX = 0;
    int miLastMouseY = 0;

private:
    // Answers whether the message is handled (it never is: it passes or ends the saver).
    bool EndCheck(uint32_t message, const Platform::Window* window);
    void RememberCursor();

    ScreenSaverHost& mHost;
};

} // namespace Lume
