/*
 * Sorts a window's messages while the screen saver runs: some are swallowed, others pass, and
 * signs of user activity go to EndCheck, which may post a close. WM_CREATE takes the cursor
 * position that later mouse moves are compared with. Once mbClosing is set, everything passes.
 */
#include "app/ScreenSaverFilter.h"

#include "platform/Clock.h"
#include "platform/Message.h"

namespace Lume {

void ScreenSaverFilter::RememberCursor()
{
    int x = 0;
    int y = 0;
    if (mHost.CursorScreenPosition(x, y)) {
        miLastMouseX = x;
        miLastMouseY = y;
    }
}

bool ScreenSaverFilter::Filter(uint32_t message, uint32_t wParam, int32_t lParam, int32_t& result,
                               const Platform::Window* window)
{
    // Without this, the WM_CLOSE posted by EndCheck would come back here and be posted again.
    if (mbClosing)
        return false;
    switch (message) {
    case WM_CREATE:
        if (!mbStarted) {
            mbStarted = true;
            RememberCursor();
        }
        return false;
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
        if (wParam != 0)
            return false;
        return EndCheck(message, window);
    case WM_SYSCOMMAND:
        if (wParam == SC_SCREENSAVE || wParam == SC_CLOSE || wParam == SC_NEXTWINDOW || wParam == SC_PREVWINDOW) {
            result = 0;
            return true;
        }
        return false;
    case WM_MOUSEMOVE: {
        const int x = int(uint32_t(lParam) & 0xFFFF);
        const int y = int(uint32_t(lParam) >> 16);
        // A repeated report of the same position is not counted. With kSwallowedMoves at 3, the
        // fourth change of position is the first to reach EndCheck.
        if (x != miLastMouseX || y != miLastMouseY) {
            ++miMouseMoves;
            miLastMouseX = x;
            miLastMouseY = y;
        }
        if (miMouseMoves <= kSwallowedMoves) {
            result = 0;
            return true;
        }
        return EndCheck(message, window);
    }
    case WM_CLOSE:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        return EndCheck(message, window);
    default:
        return false;
    }
}

bool ScreenSaverFilter::EndCheck(uint32_t message, const Platform::Window* window)
{
    if (!mHost.IsMainWindow(window))
        return false;
    // Unsigned subtraction stays right when the tick count wraps: 0x10 - 0xFFFFFFF0 is 0x20, or 32
    // ticks.
    const uint32_t sincePowerCommand = Platform::GetClock().Ticks() - mHost.LastMonitorPowerTick();
    // Keys and mouse buttons are not listed, so they end the saver even within the grace period.
    if (sincePowerCommand < kMonitorPowerGraceMs &&
        (message == WM_ACTIVATEAPP || message == WM_ACTIVATE || message == WM_CLOSE || message == WM_NCACTIVATE ||
         message == WM_MOUSEMOVE))
        return false;
    mbClosing = true;
    mHost.PostClose(window);
    return false;
}

} // namespace Lume
