/*
 * Turns SDL events into window messages and carries out window requests on the SDL window.
 * PollMessage pumps SDL through Translate into a queue and hands messages out one at a time; once
 * both the queue and SDL are empty it publishes the mouse position, which MousePosition then
 * reads. Mouse positions pass through the presenter, which maps window coordinates to frame
 * pixels, so the presenter has to exist before events are polled or the full-screen state changes.
 * Changes that can spoil what the window shows also invalidate the presenter.
 */
#include "platform/SdlWindow.h"

#include "platform/SdlCursor.h"
#include "platform/SdlPresenter.h"

#include <SDL.h>

#include <algorithm>
#include <stdexcept>

namespace Lume::Platform {

// The width and height stay the windowed size for the object's life. RestoreWindowed returns to
// them, and size messages report them whatever size the real window has.
SdlWindow::SdlWindow(const WindowOptions& options)
    : mWidth(options.width), mHeight(options.height), mFullscreen(options.fullscreen)
{
    // Created hidden, so the presenter and a full-screen change are in place before the window
    // first appears.
    mWindow = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                               options.height, SDL_WINDOW_HIDDEN);
    if (!mWindow)
        throw std::runtime_error(std::string("Cannot create the window: ") + SDL_GetError());
    mWindowId = SDL_GetWindowID(mWindow);
    try {
        mPresenter = std::make_unique<SdlPresenter>(mWindow, options.width, options.height, options.vsync);
    } catch (...) {
        // A constructor that throws never gets its destructor run, so the window has to be
        // destroyed here or it would leak.
        SDL_DestroyWindow(mWindow);
        throw;
    }
    // SetFullscreen records the state only when it succeeds. The flag already holds the requested
    // value, so a refusal has to clear it here, and the program goes on in a window.
    if (mFullscreen && !SetFullscreen(true))
        mFullscreen = false;
    SDL_ShowWindow(mWindow);
    // SDL sends SDL_TEXTINPUT events only while text input is on; without this call Translate
    // would see keys but no typed characters.
    SDL_StartTextInput();
}

SdlWindow::~SdlWindow()
{
    // The presenter was built on the window, so it goes first.
    mPresenter.reset();
    SDL_DestroyWindow(mWindow);
}

Presenter& SdlWindow::GetPresenter()
{
    return *mPresenter;
}

bool SdlWindow::PollMessage(Message& message)
{
    // An SDL event can yield no message or several. The loop therefore runs until something is
    // queued, and messages left over are returned by later calls before SDL is asked again.
    SDL_Event event;
    while (mQueue.empty() && SDL_PollEvent(&event))
        Translate(event);
    if (mQueue.empty()) {
        // Read all there was: what the mouse is over now is published for the cursor thread.
        PublishMouse();
        return false;
    }
    message = mQueue.front();
    mQueue.pop_front();
    return true;
}

void SdlWindow::Translate(const SDL_Event& event)
{
    // Shift and Control are refreshed on each event, not just on key events, so the mouse messages
    // built below carry the modifiers held at the time of translation.
    const SDL_Keymod mods = SDL_GetModState();
    mMouse.shift = (mods & KMOD_SHIFT) != 0;
    mMouse.control = (mods & KMOD_CTRL) != 0;
    switch (event.type) {
    case SDL_QUIT:
        Push({WM_CLOSE, 0, 0});
        break;
    case SDL_WINDOWEVENT:
        if (event.window.windowID == mWindowId)
            TranslateWindowEvent(event);
        break;
    case SDL_DISPLAYEVENT: {
        SDL_DisplayMode mode{};
        SDL_GetDesktopDisplayMode(0, &mode);
        // The first parameter of WM_DISPLAYCHANGE is the colour depth in bits per pixel; the
        // second packs the width and height.
        Push({WM_DISPLAYCHANGE, 32, MakeLParam(mode.w, mode.h)});
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const SDL_Keysym& sym = event.key.keysym;
        KeyInput key;
        // SDL scancodes below 0x100 follow the USB HID keyboard usages, so they pass through
        // unchanged; larger ones are SDL's own and become 0.
        key.usage = sym.scancode < 0x100 ? uint16_t(sym.scancode) : 0;
        // Only visible ASCII counts, 0x21 to 0x7E: the A key gives 0x61, while space and keys such
        // as the arrows, whose codes lie far above, give 0.
        key.layoutChar = sym.sym > 0x20 && sym.sym < 0x7F ? char32_t(sym.sym) : 0;
        key.down = event.type == SDL_KEYDOWN;
        key.repeat = event.key.repeat != 0;
        // Alt's own release still counts as a key of the Alt combination. AltGr
        // (reported as the mode key) types characters and is no Alt at all.
        const bool altGr = sym.sym == SDLK_MODE;
        key.altHeld = !altGr && ((sym.mod & KMOD_ALT) != 0 || key.usage == Hid::LeftAlt || key.usage == Hid::RightAlt);
        key.controlHeld = (sym.mod & KMOD_CTRL) != 0;
        mScratch.clear();
        AppendKeyMessages(key, mScratch);
        mQueue.insert(mQueue.end(), mScratch.begin(), mScratch.end());
        break;
    }
    case SDL_TEXTINPUT:
        mScratch.clear();
        // Control together with Alt is how AltGr often shows up, so that pair counts as plain
        // typing and only Alt without Control marks the text as an Alt combination.
        AppendTextMessages(event.text.text, (mods & KMOD_ALT) != 0 && (mods & KMOD_CTRL) == 0, mScratch);
        mQueue.insert(mQueue.end(), mScratch.begin(), mScratch.end());
        break;
    case SDL_MOUSEMOTION:
        TakeMousePosition(event.motion.x, event.motion.y);
        Push(MouseMoveMessage(mMouseX, mMouseY, mMouse));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        MouseButton button;
        bool* held;
        switch (event.button.button) {
        case SDL_BUTTON_LEFT: button = MouseButton::Left; held = &mMouse.left; break;
        case SDL_BUTTON_RIGHT: button = MouseButton::Right; held = &mMouse.right; break;
        case SDL_BUTTON_MIDDLE: button = MouseButton::Middle; held = &mMouse.middle; break;
        // Other buttons have no message here. Leaving at once also keeps the unset button and held
        // pointer from being used below.
        default: return;
        }
        // The held flag changes before the message is built, so a press reports its own button as
        // down and a release reports it as up.
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        *held = down;
        TakeMousePosition(event.button.x, event.button.y);
        Push(MouseButtonMessage(button, down, event.button.clicks, mMouseX, mMouseY, mMouse));
        break;
    }
    case SDL_MOUSEWHEEL: {
        // The message uses the position kept from the last motion or button event. A flipped wheel
        // has its sign turned back, so -1.5 becomes 1.5, and a purely horizontal scroll has no
        // vertical notches and sends nothing.
        float notches = event.wheel.preciseY;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            notches = -notches;
        if (notches != 0)
            Push(MouseWheelMessage(notches, mMouseX, mMouseY, mMouse));
        break;
    }
    default:
        break;
    }
}

void SdlWindow::TranslateWindowEvent(const SDL_Event& event)
{
    switch (event.window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED: Push({WM_ACTIVATEAPP, 1, 0}); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: Push({WM_ACTIVATEAPP, 0, 0}); break;
    case SDL_WINDOWEVENT_MINIMIZED: Push({WM_SIZE, SIZE_MINIMIZED, 0}); break;
    case SDL_WINDOWEVENT_MAXIMIZED: Push({WM_SIZE, SIZE_MAXIMIZED, MakeLParam(mWidth, mHeight)}); break;
    case SDL_WINDOWEVENT_RESTORED: Push({WM_SIZE, SIZE_RESTORED, MakeLParam(mWidth, mHeight)}); break;
    case SDL_WINDOWEVENT_MOVED: Push({WM_MOVE, 0, MakeLParam(event.window.data1, event.window.data2)}); break;
    case SDL_WINDOWEVENT_EXPOSED:
        // What the window showed is gone; the frame the paint presents goes whole.
        mPresenter->Invalidate();
        Push({WM_PAINT, 0, 0});
        break;
    // No message goes out for a new size; only the presenter has to know that its next frame must
    // be drawn whole.
    case SDL_WINDOWEVENT_SIZE_CHANGED: mPresenter->Invalidate(); break;
    case SDL_WINDOWEVENT_CLOSE: Push({WM_CLOSE, 0, 0}); break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: {
        SDL_DisplayMode mode{};
        // For this event data1 is the index of the display the window is now on.
        SDL_GetDesktopDisplayMode(event.window.data1, &mode);
        Push({WM_DISPLAYCHANGE, 32, MakeLParam(mode.w, mode.h)});
        break;
    }
    default: break;
    }
}

void SdlWindow::SetTitle(const std::string& title)
{
    SDL_SetWindowTitle(mWindow, title.c_str());
}

void SdlWindow::SetIcon(const uint32_t* pixels, int width, int height)
{
    if (!pixels || width <= 0 || height <= 0)
        return;
    // The surface only borrows the caller's pixels, with rows packed at four bytes per pixel. SDL
    // makes its own copy for the icon, so the surface can be freed straight after.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32,
                                                           width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!icon)
        return;
    SDL_SetWindowIcon(mWindow, icon);
    SDL_FreeSurface(icon);
}

bool SdlWindow::SetFullscreen(bool fullscreen)
{
    // The window is also made borderless and moved over the whole display by
    // hand: without a window manager (a bare X server) the full-screen request
    // alone leaves the window where it was.
    if (fullscreen) {
        // A window whose display SDL cannot tell yields a negative index, which becomes display 0.
        // Nothing has been changed yet if the bounds cannot be read.
        SDL_Rect display{};
        if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(mWindow), 0), &display) != 0)
            return false;
        SDL_SetWindowBordered(mWindow, SDL_FALSE);
        SDL_SetWindowSize(mWindow, display.w, display.h);
        SDL_SetWindowPosition(mWindow, display.x, display.y);
        if (SDL_SetWindowFullscreen(mWindow, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            // The border, size and position were already changed, so a refused request has to undo
            // them.
            RestoreWindowed();
            return false;
        }
    } else {
        // Full screen is left before the windowed size is set, so that the size and position apply
        // to an ordinary window.
        if (SDL_SetWindowFullscreen(mWindow, 0) != 0)
            return false;
        RestoreWindowed();
    }
    mFullscreen = fullscreen;
    mPresenter->Invalidate();
    return true;
}

void SdlWindow::RestoreWindowed()
{
    // The window comes back centred; where it stood before full screen is not remembered.
    SDL_SetWindowBordered(mWindow, SDL_TRUE);
    SDL_SetWindowSize(mWindow, mWidth, mHeight);
    SDL_SetWindowPosition(mWindow, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void SdlWindow::Raise()
{
    SDL_RestoreWindow(mWindow);
    SDL_RaiseWindow(mWindow);
}

void SdlWindow::MoveTo(int x, int y)
{
    SDL_SetWindowPosition(mWindow, x, y);
}

bool SdlWindow::NormalPosition(int& x, int& y) const
{
    // A minimized, maximized, hidden or full-screen window has no position worth keeping, so the
    // outputs stay untouched and the caller gets false.
    const uint32_t flags = SDL_GetWindowFlags(mWindow);
    if (mFullscreen || (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_HIDDEN)) != 0)
        return false;
    SDL_GetWindowPosition(mWindow, &x, &y);
    return true;
}

void SdlWindow::Hide()
{
    SDL_HideWindow(mWindow);
}

void SdlWindow::AllowScreenSaver(bool allowed)
{
    if (allowed)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

void SdlWindow::SetCursor(const Cursor* cursor)
{
    // A null cursor, or one that is not an SdlCursor, fails the cast and selects SDL's default
    // cursor.
    const auto* sdlCursor = dynamic_cast<const SdlCursor*>(cursor);
    SDL_SetCursor(sdlCursor ? sdlCursor->Handle() : SDL_GetDefaultCursor());
}

void SdlWindow::ShowCursor(bool shown)
{
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

void SdlWindow::CaptureMouse(bool captured)
{
    SDL_CaptureMouse(captured ? SDL_TRUE : SDL_FALSE);
}

void SdlWindow::ReleaseCursorClip()
{
    SDL_SetWindowGrab(mWindow, SDL_FALSE);
}

void SdlWindow::TakeMousePosition(int windowX, int windowY)
{
    mPresenter->WindowToFrame(windowX, windowY, mMouseX, mMouseY);
}

// Main thread only: it asks SDL, which belongs to the main thread.
void SdlWindow::PublishMouse()
{
    // Asks for the current position instead of using the last event's. It is published even when
    // the pointer is outside, with the flag telling whether this window has the mouse focus.
    int windowX = 0;
    int windowY = 0;
    SDL_GetMouseState(&windowX, &windowY);
    int x = 0;
    int y = 0;
    mPresenter->WindowToFrame(windowX, windowY, x, y);
    mPublished.Publish(x, y, SDL_GetMouseFocus() == mWindow);
}

bool SdlWindow::MousePosition(int& x, int& y) const
{
    // Returns what PollMessage last published without calling SDL, so the answer is only as fresh
    // as the last time the main thread emptied its events.
    return mPublished.Read(x, y);
}

bool SdlWindow::ClientSize(int& width, int& height) const
{
    width = 0;
    height = 0;
    SDL_GetWindowSize(mWindow, &width, &height);
    return width > 0 && height > 0;
}

void SdlWindow::WarpMouse(int x, int y)
{
    SDL_WarpMouseInWindow(mWindow, x, y);
}

void SdlWindow::ConfineMouse(const WindowPoint* point)
{
    // SDL keeps the rectangle but confines only while the window has the focus.
    if (point == nullptr) {
        SDL_SetWindowMouseRect(mWindow, nullptr);
        return;
    }
    // A rectangle of one pixel pins the pointer: the point (40, 30) gives {40, 30, 1, 1}. Passing
    // null lifts the limit again.
    const SDL_Rect rect{point->x, point->y, 1, 1};
    SDL_SetWindowMouseRect(mWindow, &rect);
}

} // namespace Lume::Platform
