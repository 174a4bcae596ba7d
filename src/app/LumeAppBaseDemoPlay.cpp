// Replaying recorded input: each record does what the input dispatch does
// with the live message it was recorded from.
#include "app/LumeAppBase.h"

#include "app/DemoCommands.h"
#include "common/Format.h"
#include "widgets/WidgetManager.h"

namespace Lume {

// The demo's mouse position in the application's coordinates, mapped as live
// mouse input is; the software cursor is drawn there.
void LumeAppBase::MapDemoMousePoint(int& x, int& y)
{
    x = miDemoMouseX;
    y = miDemoMouseY;
    mpWidgetManager->MapMousePoint(x, y);
    miLastMouseX = x;
    miLastMouseY = y;
}

void LumeAppBase::ExecuteDemoRecord()
{
    WidgetManager& widgets = *mpWidgetManager;
    int32_t a = 0;
    int32_t b = 0;
    int x = 0;
    int y = 0;
    // The live dispatch moves the mouse to a button message's position before the
    // press or release. When the message moved it, the position record just
    // replayed did that; otherwise the button record does it here.
    const bool positionJustReplayed = mbDemoPositionReplayed;
    mbDemoPositionReplayed = false;
    if (mbDemoShortCommand) {
        if (miDemoCommandId == DemoShortMouseMove) {
            if (!ReadDemoBits(6, true, a) || !ReadDemoBits(6, true, b))
                return;
            miDemoMouseX += a;
            miDemoMouseY += b;
            MapDemoMousePoint(x, y);
            widgets.MouseMove(x, y);
            mbDemoPositionReplayed = true;
        } else {
            if (!ReadDemoBits(1, false, a) || !ReadDemoBits(3, true, b))
                return;
            MapDemoMousePoint(x, y);
            if (!positionJustReplayed)
                widgets.MouseMove(x, y);
            if (mbMouseButtonsLocked)
                return;
            if (a != 0)
                widgets.MouseDown(x, y, b);
            else
                widgets.MouseUp(x, y, b);
        }
        return;
    }

    switch (miDemoCommandId) {
    case DemoCommandMousePosition:
        if (!ReadDemoBits(12, false, a) || !ReadDemoBits(12, false, b))
            return;
        miDemoMouseX = a;
        miDemoMouseY = b;
        MapDemoMousePoint(x, y);
        widgets.MouseMove(x, y);
        mbDemoPositionReplayed = true;
        break;
    case DemoCommandActivate:
        if (!ReadDemoBits(1, false, a))
            return;
        mbActive = a != 0;
        UpdateFocus();
        if (mbActive && !mbWindowed)
            widgets.MarkAllDirty();
        if (mbOpeningUrl && !mbActive)
            OnBrowserOpened(msLastUrl);
        break;
    case DemoCommandSize:
        if (!ReadDemoBits(8, false, a))
            return;
        if ((a != 0) != mbMinimized) {
            mbMinimized = a != 0;
            if (mbMuteOnLostFocus) {
                if (mbMinimized)
                    Mute(true);
                else
                    Unmute(true);
            }
            if (!mbMinimized)
                widgets.MarkAllDirty();
        }
        UpdateFocus();
        break;
    case DemoCommandKeyDown:
    case DemoCommandKeyUp:
        if (!ReadDemoBits(8, false, a))
            return;
        if (miDemoCommandId == DemoCommandKeyDown)
            widgets.KeyDown(a);
        else
            widgets.KeyUp(a);
        break;
    case DemoCommandCharacter:
        if (!ReadDemoBits(1, false, a) || !ReadDemoBits(a != 0 ? 16 : 8, false, b))
            return;
        widgets.KeyChar(char16_t(b));
        break;
    case DemoCommandClose:
        BeginShutdown();
        break;
    case DemoCommandMouseEnter:
        mbMouseInWindow = true;
        ApplyCursor();
        break;
    case DemoCommandMouseLeave:
        MapDemoMousePoint(x, y);
        widgets.MouseExit(x, y);
        mbMouseInWindow = false;
        ApplyCursor();
        break;
    case DemoCommandLoadingComplete:
        mbDemoLoadingComplete = true;
        break;
    case DemoCommandMouseWheel:
        if (!ReadDemoBits(8, true, a))
            return;
        widgets.MouseWheel(a);
        break;
    case DemoCommandVideoData:
        if (!ReadDemoBits(8, false, a) || !ReadDemoBits(8, false, b))
            return;
        mbWindowed = a != 0;
        miRefreshRate = b;
        break;
    case DemoCommandIdle:
        break;
    case DemoCommandLoadingScreenDropped:
        // Read here only when no loading screen was up to take it at its step:
        // there is nothing to drop.
        break;
    default:
        // A result record here has lost its reader: what follows cannot be read in step.
        StopDemoPlayback(FormatString("record %d met where input was expected", miDemoCommandId));
        break;
    }
}

} // namespace Lume
