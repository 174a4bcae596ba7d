// The main window: a fixed-size frame shown windowed or full screen on the
// desktop (scaled and letterboxed), and the queue of messages it produces.
#pragma once

#include "platform/Message.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace Lume::Platform {

class Cursor;
class Presenter;

struct WindowOptions {
    std::string title;
    int width = 1024; // size of the frame, in pixels
    int height = 768;
    bool fullscreen = false;
    bool vsync = false;
};

// The mouse position as the main thread last saw it, in frame pixels, for
// readers on other threads (the cursor thread), which never ask the host.
// A point of a window's client area, in window pixels.
struct WindowPoint {
    int x = 0;
    int y = 0;
    bool operator==(const WindowPoint&) const = default;
};

class PublishedMouse {
public:
    void Publish(int x, int y, bool overWindow)
    {
        const std::lock_guard<std::mutex> guard(mLock);
        mX = x;
        mY = y;
        mOverWindow = overWindow;
    }
    bool Read(int& x, int& y) const
    {
        const std::lock_guard<std::mutex> guard(mLock);
        x = mX;
        y = mY;
        return mOverWindow;
    }

private:
    mutable std::mutex mLock;
    int mX = 0;
    int mY = 0;
    bool mOverWindow = false;
};

class Window {
public:
    virtual ~Window() = default;

    // Takes the next message; false when none is waiting. Mouse positions are
    // in frame pixels wherever the frame is shown.
    virtual bool PollMessage(Message& message) = 0;

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetTitle(const std::string& title) = 0;
    // width x height 0xAARRGGBB pixels.
    virtual void SetIcon(const uint32_t* pixels, int width, int height) = 0;
    // False when the mode could not be changed; the window stays as it was.
    virtual bool SetFullscreen(bool fullscreen) = 0;
    virtual bool IsFullscreen() const = 0;
    // Restores the window when minimised and brings it to the front.
    virtual void Raise() = 0;
    // Puts the client area's top-left corner at a desktop position.
    virtual void MoveTo(int x, int y) = 0;
    // The client area's top-left corner on the desktop while the window is
    // shown normally (neither minimised, maximised nor full screen); false otherwise.
    virtual bool NormalPosition(int& x, int& y) const = 0;
    virtual void Hide() = 0;
    // Whether the desktop may start its screen saver or power the monitor down.
    virtual void AllowScreenSaver(bool allowed) = 0;

    virtual Presenter& GetPresenter() = 0;

    // Shows a cursor while the mouse is over the window; null means the arrow.
    // The cursor must outlive its use.
    virtual void SetCursor(const Cursor* cursor) = 0;
    virtual void ShowCursor(bool shown) = 0;
    // While captured, the window keeps getting mouse messages outside itself.
    virtual void CaptureMouse(bool captured) = 0;
    // Lets the mouse leave the window again if anything confined it.
    virtual void ReleaseCursorClip() = 0;
    // The mouse position in frame pixels (the letterbox and scaling of full
    // screen taken out); false when it is not over the window. It is what the
    // main thread last saw while reading messages, so any thread may ask.
    virtual bool MousePosition(int& x, int& y) const = 0;
    // The size of the window's client area in window pixels (in full screen,
    // the desktop's); false when it is not known.
    virtual bool ClientSize(int& width, int& height) const = 0;
    // Moves the system cursor to a point of the client area, in window pixels.
    virtual void WarpMouse(int x, int y) = 0;
    // Keeps the system cursor on one point of the client area (window
    // pixels) while the window has the focus; null lets it move freely again.
    virtual void ConfineMouse(const WindowPoint* point) = 0;
};

} // namespace Lume::Platform
