// The window procedure and the dispatch of queued input: input is never
// handled inside the window procedure; it is queued there and turned into
// widget-manager calls by the main loop, one message per pass.
#include "app/LumeAppBase.h"

#include "common/DeveloperTools.h"
#include "common/Log.h"
#include "common/TextEncoding.h"
#include "graphics/DDInterface.h"
#include "platform/Backend.h"
#include "platform/Clock.h"
#include "platform/KeyCodes.h"
#include "platform/Message.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignal.h"
#include "platform/Window.h"
#include "widgets/WidgetManager.h"

namespace Lume {

namespace {
// Input passes through two stages. PumpWindowMessages feeds posted messages, window messages and a
// timer message made from the clock to WindowProc, which answers some at once and puts others into
// mDeferredMessages. DispatchQueuedMessages later takes them from the front, and DispatchMessage
// records each one and calls the handler for its kind. Some state, such as the Ctrl and Alt flags,
// mbActive and mbSizeMinimized, changes already in the first stage and can run ahead of the
// messages still waiting. While a demo plays, the second stage acts on nothing but a close.
uint32_t Now()
{
    return Platform::GetClock().Ticks();
}

bool IsMouseMessage(uint32_t id)
{
    // Relies on the button and move ids being consecutive; the wheel lies outside this range and
    // is listed on its own below.
    return id >= WM_MOUSEMOVE && id <= WM_MBUTTONDBLCLK;
}

bool IsQueuedMessage(uint32_t id)
{
    switch (id) {
    case WM_MOVE:
    case WM_SIZE:
    case WM_CLOSE:
    case WM_SYSCOLORCHANGE:
    case WM_DISPLAYCHANGE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_TIMER:
    case WM_MOUSEWHEEL:
        return true;
    default:
        return IsMouseMessage(id);
    }
}

bool IsColorOrDisplayChange(uint32_t id)
{
    return id == WM_SYSCOLORCHANGE || id == WM_DISPLAYCHANGE;
}
} // namespace

void LumeAppBase::PumpWindowMessages()
{
    if (!mpWindow)
        return;
    // A termination request takes the same path as the end of a session, so progress is saved
    // before shutdown begins.
    if (Platform::TakeTerminationRequest())
        WindowProc(Message{WM_ENDSESSION, 1, 0});
    // The message is copied and popped before it is handled, so a handler may post more; those are
    // still handled in this pass. Shutdown is tested each time round because any message may begin
    // it.
    while (!mbShutdown && !mPostedMessages.empty()) {
        const Message posted = mPostedMessages.front();
        mPostedMessages.pop_front();
        WindowProc(posted);
    }
    Message message;
    while (!mbShutdown && mpWindow->PollMessage(message)) {
        // The cursor is chosen anew whenever the mouse moves over the client area.
        if (message.id == WM_MOUSEMOVE) {
            // The words are read as signed: a captured mouse just left of the window gives -5, not
            // 65531, and fails the test below.
            const int x = LowWordSigned(uint32_t(message.lParam));
            const int y = HighWordSigned(uint32_t(message.lParam));
            if (x >= 0 && y >= 0 && x < mpWindow->Width() && y < mpWindow->Height())
                WindowProc(Message{WM_SETCURSOR, 0, 0});
        }
        WindowProc(message);
    }
    const uint32_t now = Now();
    // Unsigned subtraction survives the tick counter wrapping: from 0xFFFFFFFB to 5 is 10 ms. A
    // late pass sends one timer message, not one for each interval missed.
    if (now - muLastTimerMessage >= uint32_t(miFrameTime)) {
        muLastTimerMessage = now;
        WindowProc(Message{WM_TIMER, kTimerId, 0});
    }
    if (mpSingleInstance && mpSingleInstance->TakeRaiseRequest() && muNotifyMessage != 0)
        WindowProc(Message{muNotifyMessage, 0, 0});
}

int32_t LumeAppBase::WindowProc(const Message& message)
{
    // The screen saver filter sees every message first; when it claims one, its result is the
    // answer and nothing below runs.
    if (mbScreenSaver) {
        int32_t result = 0;
        if (ScreenSaverFilter(message.id, message.wParam, message.lParam, result, mpWindow.get()))
            return result;
    }
    switch (message.id) {
    case WM_DESTROY:
        DebugOutputW(L"DESTROYED HWND: %d\r\n", 1);
        return DefaultWindowProc(message);
    case WM_ENABLE:
        mbDisabled = message.wParam == 0;
        return DefaultWindowProc(message);
    case WM_PAINT:
        if (!mbInitialized || mbHidden)
            return DefaultWindowProc(message);
        if (mbRunning)
            PresentFrame(nullptr);
        return 0;
    // Nonzero tells the system the background is taken care of, so it is not painted over before
    // the next frame.
    case WM_ERASEBKGND:
        return 1;
    case WM_SETCURSOR:
        if (!mbHidden)
            ApplyCursor();
        return 1;
    case WM_QUERYOPEN:
        return HandlesWindowMessages() ? DefaultWindowProc(message) : 0;
    case WM_ENDSESSION:
        // A logout or shutdown keeps the player's progress as closing the window does.
        if (!mbShutdown)
            SaveForQuit();
        BeginShutdown();
        return DefaultWindowProc(message);
    case WM_NCLBUTTONDOWN: {
        const int32_t result = DefaultWindowProc(message);
        // Time spent dragging the caption is not caught up.
        ClearUpdateBacklog(false);
        return result;
    }
    case WM_SYSCHAR:
        if (IsRepeatKey(message.wParam))
            return 0;
        return DefaultWindowProc(message);
    case WM_SYSCOMMAND:
        // Zero refuses the request. DefaultWindowProc answers 1 for these two commands, which lets
        // the system go ahead.
        if (message.wParam == SC_MONITORPOWER) {
            muMonitorPowerTick = Now();
            return MonitorPowerSaveAllowed() ? DefaultWindowProc(message) : 0;
        }
        if (message.wParam == SC_SCREENSAVE)
            return ScreenSaverAllowed() ? DefaultWindowProc(message) : 0;
        return DefaultWindowProc(message);
    case WM_ACTIVATEAPP:
        // The flag changes now, the focus only at dispatch. If the program is left and re-entered
        // before the queue is read, both queued messages see it as active and UpdateFocus finds no
        // change.
        if (!mbPlayingDemo)
            mbActive = message.wParam != 0;
        return QueueMessage(message);
    default:
        if (IsQueuedMessage(message.id))
            return QueueMessage(message);
        return DefaultWindowProc(message);
    }
}

// The result is the window procedure's answer and does not tell whether the message was queued.
// The minimized flag and the close hook below are served even when the message was kept out of the
// queue.
int32_t LumeAppBase::QueueMessage(const Message& message)
{
    // While the GDI surface is shown nothing is queued and no key state is tracked; messages go
    // straight to the default handling.
    if (!mbGdiSurfaceShown) {
        const uint32_t id = message.id;
        const bool press = id == WM_KEYDOWN || id == WM_SYSKEYDOWN;
        const bool release = id == WM_KEYUP || id == WM_SYSKEYUP;
        if (press || release) {
            if (message.wParam == VK_CONTROL)
                mbCtrlDown = press;
            else if (message.wParam == VK_MENU)
                mbAltDown = press;
            // An intercepted press is not queued, but its release is, so widgets can get a key-up
            // with no key-down before it.
            if (press && InterceptKeyDown(message.wParam, mbCtrlDown, mbAltDown))
                return 0;
        }
        // Playback keys must be served here, since DispatchMessage ignores keys while a demo
        // plays.
        if (mbPlayingDemo) {
            if (id == WM_CHAR)
                HandleDemoPlaybackKey(message.wParam);
            else if (id == WM_KEYDOWN)
                DebugKeyDown(message.wParam);
        }

        bool append = true;
        // Nothing is queued behind a waiting close. A timer is dropped only when directly behind
        // another: timer, key, timer stays three messages. Colour and display changes share one
        // handler that redraws everything, so one of them anywhere in the queue is enough.
        if (!mDeferredMessages.empty()) {
            const uint32_t last = mDeferredMessages.back().id;
            if (last == WM_CLOSE) {
                append = false;
            } else if (id == WM_TIMER && last == WM_TIMER) {
                return DefaultWindowProc(message);
            } else if (IsColorOrDisplayChange(id)) {
                for (const Message& queued : mDeferredMessages)
                    if (IsColorOrDisplayChange(queued.id))
                        append = false;
            }
        }
        if (append)
            mDeferredMessages.push_back(message);

        switch (id) {
        // Tick sleeps on this flag as well as on mbMinimized, which follows only when the message
        // is dispatched.
        case WM_SIZE:
            mbSizeMinimized = message.wParam == SIZE_MINIMIZED;
            break;
        // The key is already queued at this point, so Alt+Enter still reaches DispatchKeyDown
        // although the system gets no further say in it.
        case WM_SYSKEYDOWN:
            // Alt+F4 reaches the default handling, which turns it into a close.
            if (message.wParam != VK_F4)
                return 0;
            break;
        case WM_CLOSE:
            CloseRequestedHook();
            return -1;
        default:
            break;
        }
    }
    if (message.id == muNotifyMessage && muNotifyMessage != 0) {
        HandleNotifyMessage(message.wParam, message.lParam);
        return 0;
    }
    return DefaultWindowProc(message);
}

// What the system does with a message nobody handled, as far as it matters here.
int32_t LumeAppBase::DefaultWindowProc(const Message& message)
{
    if (muNotifyMessage != 0 && message.id == muNotifyMessage) {
        HandleNotifyMessage(message.wParam, message.lParam);
        return 0;
    }
    switch (message.id) {
    case WM_SYSKEYDOWN:
        // The close goes back through WindowProc and so is queued behind the key press like one
        // from the window itself.
        if (message.wParam == VK_F4)
            return WindowProc(Message{WM_CLOSE, 0, 0});
        return 0;
    case WM_SYSCOMMAND:
        if (message.wParam == SC_SCREENSAVE || message.wParam == SC_MONITORPOWER)
            return 1;
        return 0;
    case WM_QUERYOPEN:
        return 1;
    default:
        return 0;
    }
}

void LumeAppBase::HandleNotifyMessage(uint32_t type, int32_t)
{
    // Another copy of the program found this one running.
    if (type == 0 && mpWindow)
        mpWindow->Raise();
}

// Returns whether messages are left. With justOne, three waiting messages take three calls, giving
// true, true and false, and TickStep starts updating only after the false.
bool LumeAppBase::DispatchQueuedMessages(bool justOne)
{
    while (!mDeferredMessages.empty()) {
        const Message message = mDeferredMessages.front();
        mDeferredMessages.pop_front();
        DispatchMessage(message);
        if (justOne)
            break;
    }
    UpdateScreenSaverPermission();
    return !mDeferredMessages.empty();
}

void LumeAppBase::DispatchMessage(const Message& message)
{
    // Recorded before it is handled, so that it stands ahead of whatever its handler records, such
    // as the mouse entering the window.
    RecordDemoMessage(message);
    if (!mbPlayingDemo) {
        switch (message.id) {
        case WM_MOVE:
            DispatchMove(message);
            break;
        case WM_SIZE:
            DispatchSize(message);
            break;
        case WM_SYSCOLORCHANGE:
        case WM_DISPLAYCHANGE:
            DispatchColorChange(message);
            break;
        case WM_ACTIVATEAPP:
            DispatchActivate(message);
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            DispatchKeyDown(message);
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            DispatchKeyUp(message);
            break;
        case WM_CHAR:
            DispatchChar(message);
            break;
        case WM_TIMER:
            DispatchTimer(message);
            break;
        case WM_MOUSEWHEEL:
            DispatchWheel(message);
            break;
        default:
            if (IsMouseMessage(message.id))
                DispatchMouse(message);
            break;
        }
    }
    // A close is heard even while a demo plays.
    if (message.id == WM_CLOSE)
        DispatchClose(message);
}

void LumeAppBase::DispatchMove(const Message&)
{
    int x = 0;
    int y = 0;
    // Only a windowed position is remembered; a move in full screen leaves the preferred one as it
    // was.
    if (mbWindowed && mpWindow && mpWindow->NormalPosition(x, y)) {
        miPreferredX = x;
        miPreferredY = y;
    }
}

void LumeAppBase::DispatchSize(const Message& message)
{
    const bool minimized = message.wParam == SIZE_MINIMIZED;
    // Acts on a change only, so repeated size messages do not mute again. Minimizing a focused
    // window mutes here and once more in UpdateFocus; restoring it while active unmutes in both
    // places too.
    if (!mbShutdown && minimized != mbMinimized) {
        mbMinimized = minimized;
        if (minimized) {
            if (mbMuteOnLostFocus)
                Mute(true);
        } else {
            if (mbMuteOnLostFocus)
                Unmute(true);
            mpWidgetManager->MarkAllDirty();
        }
    }
    UpdateFocus();
    // Maximizing the window is taken as a wish for full screen.
    if (message.wParam == SIZE_MAXIMIZED)
        SetWindowedMode(false);
}

void LumeAppBase::DispatchColorChange(const Message&)
{
    mpWidgetManager->SysColorChangedAll();
    mpWidgetManager->MarkAllDirty();
}

void LumeAppBase::DispatchActivate(const Message&)
{
    if (mbHidden || mbShutdown)
        return;
    UpdateFocus();
    if (mbActive && !mbWindowed)
        mpWidgetManager->MarkAllDirty();
    // Leaving for the browser counts as the page having opened.
    if (mbOpeningUrl && !mbActive)
        OnBrowserOpened(msLastUrl);
}

void LumeAppBase::DispatchKeyDown(const Message& message)
{
    // The stamp is the tick of the last timer message handled, not of the key itself, so it can
    // lag a little.
    muLastUserInputTick = muLastTimerTick;
    const uint32_t key = message.wParam;
    // Alt+Enter is kept from the widgets. The keys are let go because a release lost during the
    // switch would leave Alt held.
    if (message.id == WM_SYSKEYDOWN && key == VK_RETURN && !mbForceFullscreen && !mbForceWindowed) {
        SetWindowedMode(!mbWindowed);
        ReleaseAllKeys();
        return;
    }
#if LUME_DEVELOPER_TOOLS
    // Ctrl+Alt+D flips the debug keys and then goes on to the widgets like any other key.
    if (key == VK_A + ('D' - 'A') && ModifierDown(VK_CONTROL) && ModifierDown(VK_MENU) && DeveloperToolsOn())
        mbDebugKeys = !mbDebugKeys;
#endif
    if (mbDebugKeys && DebugKeyDown(key))
        return;
    mpWidgetManager->KeyDown(int(key));
}

void LumeAppBase::DispatchKeyUp(const Message& message)
{
    muLastUserInputTick = muLastTimerTick;
    mpWidgetManager->KeyUp(int(message.wParam));
}

void LumeAppBase::DispatchChar(const Message& message)
{
    muLastUserInputTick = muLastTimerTick;
    mpWidgetManager->KeyChar(char16_t(message.wParam & 0xFFFF));
}

void LumeAppBase::DispatchTimer(const Message&)
{
    if (mbHidden || !mbRunning)
        return;
    const uint32_t now = Now();
    // A gap over half a second between timers marks a stall. The browser is judged only once five
    // seconds have passed since the last one, so that a hang is not mistaken for an answer.
    if (now - muLastTimerTick > 500)
        muLastBigDelayTick = now;
    muLastTimerTick = now;
    if (mbOpeningUrl && now - muLastBigDelayTick > 5000) {
        // After 9 seconds an inactive program counts the page as opened; an active one keeps
        // waiting and counts it as failed only past 12.
        const uint32_t waited = now - muUrlTick;
        if (waited > 8000 && !mbActive)
            OnBrowserOpened(msLastUrl);
        else if (waited > 12000 && mbActive)
            OnBrowserOpenFailed(msLastUrl);
    }

    int x = 0;
    int y = 0;
    // The position is polled because a mouse that has left the window need not send a message to
    // say so.
    bool inside = ClientMousePosition(x, y);
    if (inside && mpDisplay)
        inside = x >= 0 && y >= 0 && x < mpDisplay->mWidth && y < mpDisplay->mHeight;
    if (inside == mbMouseInWindow)
        return;
    RecordDemoMouseInWindow(inside);
    if (!inside) {
        mpWidgetManager->MapMousePoint(x, y);
        mpWidgetManager->MouseExit(x, y);
    }
    mbMouseInWindow = inside;
    ApplyCursor();
}

void LumeAppBase::DispatchMouse(const Message& message)
{
    if (mbHidden)
        return;
    int x = LowWordSigned(uint32_t(message.lParam));
    int y = HighWordSigned(uint32_t(message.lParam));
    mpWidgetManager->MapMousePoint(x, y);
    muLastUserInputTick = muLastTimerTick;
    // Every mouse message moves the mouse first, so a click lands on the widget under its own
    // position. With the buttons locked, moves still get through.
    mpWidgetManager->MouseMove(x, y);
    miLastMouseX = x;
    miLastMouseY = y;
    if (mbMouseButtonsLocked)
        return;
    if (!mbMouseInWindow) {
        RecordDemoMouseInWindow(true);
        mbMouseInWindow = true;
        ApplyCursor();
    }

    // Codes are negative for the right button, and 2 or -2 means a double click. The release bits
    // match those in mDownButtons.
    int pressCode = 0;
    int releaseCode = 0;
    int releaseBit = 0;
    switch (message.id) {
    case WM_LBUTTONDOWN:
        pressCode = 1;
        break;
    case WM_LBUTTONDBLCLK:
        pressCode = 2;
        break;
    case WM_RBUTTONDOWN:
        pressCode = -1;
        break;
    case WM_RBUTTONDBLCLK:
        pressCode = -2;
        break;
    case WM_MBUTTONDOWN:
        pressCode = 3;
        break;
    case WM_LBUTTONUP:
        releaseCode = 1, releaseBit = 1;
        break;
    case WM_RBUTTONUP:
        releaseCode = -1, releaseBit = 2;
        break;
    case WM_MBUTTONUP:
        releaseCode = 3, releaseBit = 4;
        break;
    default:
        return;
    }
    if (pressCode != 0) {
        if (mpWindow)
            mpWindow->CaptureMouse(true);
        mpWidgetManager->MouseDown(x, y, pressCode);
        return;
    }
    // The capture stays while another button is still held.
    if ((mpWidgetManager->mDownButtons & ~releaseBit) == 0 && mpWindow)
        mpWindow->CaptureMouse(false);
    mpWidgetManager->MouseUp(x, y, releaseCode);
}

void LumeAppBase::DispatchWheel(const Message& message)
{
    // Division drops part notches: a delta of 240 gives 2, -120 gives -1 and 60 gives 0. The cast
    // below brings the sign back after masking to a byte.
    const int notches = HighWordSigned(message.wParam) / WHEEL_DELTA;
    mpWidgetManager->MouseWheel(int(int8_t(uint8_t(notches & 0xFF))));
}

void LumeAppBase::DispatchClose(const Message&)
{
    // The loading thread is using the managers a close would take down: the
    // close waits for the load to end (TickStep acts on it then).
    if (mbGroupLoadInProgress) {
        mbCloseDeferred = true;
        return;
    }
    // TickStep repeats the close at each step while this is set, so it is cleared before the
    // request goes out.
    mbCloseDeferred = false;
    if (mpWindow)
        mpWindow->ReleaseCursorClip();
    mbMouseButtonsLocked = false;
    CloseRequest();
}

void LumeAppBase::UpdateScreenSaverPermission()
{
    if (mpWindow)
        mpWindow->AllowScreenSaver(ScreenSaverAllowed() && MonitorPowerSaveAllowed());
}

void LumeAppBase::UpdateFocus()
{
    // Focus needs both an active program and a window that is not minimized. Only a change goes
    // further, so the hooks and the muting run once per switch.
    const bool focus = mbActive && !mbMinimized;
    if (focus == mbHasFocus)
        return;
    mbHasFocus = focus;
    if (focus) {
        if (mbMuteOnLostFocus)
            Unmute(true);
        mpWidgetManager->GotFocus();
        GotFocusHook();
        return;
    }
    if (mbMuteOnLostFocus)
        Mute(true);
    mpWidgetManager->LostFocus();
    LostFocusHook();
    if (mpWindow)
        mpWindow->CaptureMouse(false);
    // Button releases made over another window may not arrive here, so held buttons are let go
    // now.
    mpWidgetManager->ReleaseMouseButtons();
}

// Both records are cleared together: InterceptKeyDown is given the two flags, while ModifierDown
// reads the widget manager's table.
void LumeAppBase::ReleaseAllKeys()
{
    mpWidgetManager->ClearKeysDown();
    mbCtrlDown = false;
    mbAltDown = false;
}

std::wstring LumeAppBase::GetClipboard()
{
    // Playback gets an empty string whatever the clipboard holds, so a replay does not depend on
    // it.
    if (mbPlayingDemo)
        return {};
    return Utf8ToWide(GetBackend().GetClipboardText());
}

bool LumeAppBase::ClientMousePosition(int& x, int& y) const
{
    // Zeroed first so that the values are defined without a window; DispatchTimer passes them on
    // to MouseExit even when this returns false.
    x = 0;
    y = 0;
    return mpWindow && mpWindow->MousePosition(x, y);
}

} // namespace Lume
