// The SDL2 window: creates the window and its presenter and turns SDL events
// into the framework's messages.
#pragma once

#include "platform/InputTranslation.h"
#include "platform/Window.h"

#include <deque>
#include <memory>
#include <vector>

// Declares a window that feeds a message queue from SDL and owns the presenter drawing into it.
// PollMessage fills the queue through the private translators, which share the mouse state kept
// here. SDL's types are only declared ahead, so users of the header need not include SDL.
struct SDL_Window;
union SDL_Event;

namespace Lume::Platform {

class SdlPresenter;

class SdlWindow final : public Window {
public:
    // Throws std::runtime_error when the window cannot be created.
    explicit SdlWindow(const WindowOptions& options);
    // Defined in the source file because the unique_ptr needs the complete SdlPresenter to delete
    // it.
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    bool PollMessage(Message& message) override;
    int Width() const override { return mWidth; }
    int Height() const override { return mHeight; }
    void SetTitle(const std::string& title) override;
    void SetIcon(const uint32_t* pixels, int width, int height) override;
    bool SetFullscreen(bool fullscreen) override;
    bool IsFullscreen() const override { return mFullscreen; }
    void Raise() override;
    void MoveTo(int x, int y) override;
    bool NormalPosition(int& x, int& y) const override;
    void Hide() override;
    void AllowScreenSaver(bool allowed) override;
    Presenter& GetPresenter() override;
    void SetCursor(const Cursor* cursor) override;
    void ShowCursor(bool shown) override;
    void CaptureMouse(bool captured) override;
    void ReleaseCursorClip() override;
    bool MousePosition(int& x, int& y) const override;
    bool ClientSize(int& width, int& height) const override;
    void WarpMouse(int x, int y) override;
    void ConfineMouse(const WindowPoint* point) override;

private:
    void Translate(const SDL_Event& event);
    void TranslateWindowEvent(const SDL_Event& event);
    void RestoreWindowed();
    void Push(const Message& message) { mQueue.push_back(message); }
    // An event's window position as frame pixels, kept for the wheel.
    void TakeMousePosition(int windowX, int windowY);
    void PublishMouse();

    // Owned; created in the constructor and destroyed after the presenter.
    SDL_Window* mWindow = nullptr;
    std::unique_ptr<SdlPresenter> mPresenter;
    std::deque<Message> mQueue;
    // Working space for the messages of one key or text event, cleared before each use and kept to
    // spare an allocation per event.
    std::vector<Message> mScratch;
    // The windowed size, unchanged by full screen.
    int mWidth;
    int mHeight;
    bool mFullscreen;
    // Compared with an event's window id, so window events of other windows are ignored.
    uint32_t mWindowId = 0;
    // Last event position in frame pixels.
    int mMouseX = 0;
    int mMouseY = 0;
    MouseState mMouse;
    // The mouse position as other threads may read it; mMouseX and mMouseY belong to event
    // translation.
    PublishedMouse mPublished;
};

} // namespace Lume::Platform
