// A window that exists only in memory: tests and headless runs inject input,
// which is translated exactly as a real window's would be.
#pragma once

#include "platform/HeadlessInputFile.h"
#include "platform/HeadlessPresenter.h"
#include "platform/InputTranslation.h"
#include "platform/Window.h"

#include <deque>
#include <optional>

namespace Lume::Platform {

class HeadlessWindow final : public Window {
public:
    explicit HeadlessWindow(const WindowOptions& options);

    bool PollMessage(Message& message) override;
    int Width() const override { return mWidth; }
    int Height() const override { return mHeight; }
    void SetTitle(const std::string& title) override { mTitle = title; }
    void SetIcon(const uint32_t* pixels, int width, int height) override;
    bool SetFullscreen(bool fullscreen) override;
    bool IsFullscreen() const override { return mFullscreen; }
    void Raise() override;
    void MoveTo(int x, int y) override
    {
        mPositionX = x;
        mPositionY = y;
    }
    bool NormalPosition(int& x, int& y) const override;
    void Hide() override { mHidden = true; }
    void AllowScreenSaver(bool allowed) override { mScreenSaverAllowed = allowed; }
    Presenter& GetPresenter() override { return mPresenter; }
    void SetCursor(const Cursor* cursor) override { mCursor = cursor; }
    void ShowCursor(bool shown) override { mCursorShown = shown; }
    void CaptureMouse(bool captured) override
    {
        mMouseCaptured = captured;
        ++mCaptureCalls;
    }
    void ReleaseCursorClip() override { ++mClipReleases; }
    bool MousePosition(int& x, int& y) const override;
    bool ClientSize(int& width, int& height) const override;
    void WarpMouse(int x, int y) override { mWarps.push_back({x, y}); }
    void ConfineMouse(const WindowPoint* point) override;

    // Input as a host would report it. Mouse positions are the host's: window
    // pixels, which in full screen are desktop pixels around the letterboxed
    // frame; the window turns them into frame pixels as a real one does.
    void InjectMessage(const Message& message) { mQueue.push_back(message); }
    void InjectKey(const KeyInput& key);
    void InjectText(std::string_view utf8, bool altHeld = false);
    void InjectMouseMove(int x, int y);
    void InjectMouseButton(MouseButton button, bool down, int x, int y, int clicks = 1);
    void InjectWheel(float notches);
    void InjectMouseLeave();
    // The host position over a frame pixel's centre: the pixel itself when
    // windowed, through the letterbox of the last placed frame in full screen.
    void FrameToHost(int frameX, int frameY, int& x, int& y) const;
    // Moves the mouse without a message, as when it crosses another window.
    void PlaceMouse(int x, int y, bool inside);
    // A window that is not shown normally has no normal position.
    void SetShownNormally(bool normal) { mShownNormally = normal; }
    // Makes every later switch to full screen fail.
    void RefuseFullscreen(bool refuse) { mRefuseFullscreen = refuse; }
    // Takes commands from a file that another program appends to, read
    // whenever the queue runs dry (see HeadlessInputFile).
    void FollowInputFile(const std::string& path) { mInputFile.emplace(path); }

    // What the program did to the window.
    HeadlessPresenter& Headless() { return mPresenter; }
    const std::string& Title() const { return mTitle; }
    int IconWidth() const { return mIconWidth; }
    int IconHeight() const { return mIconHeight; }
    int RaiseCount() const { return mRaiseCount; }
    int PositionX() const { return mPositionX; }
    int PositionY() const { return mPositionY; }
    const Cursor* CurrentCursor() const { return mCursor; }
    bool CursorShown() const { return mCursorShown; }
    bool MouseCaptured() const { return mMouseCaptured; }
    int CaptureCalls() const { return mCaptureCalls; }
    int ClipReleases() const { return mClipReleases; }
    // The client size the window reports; its own size until one is set.
    void SetClientSize(int width, int height)
    {
        mClientWidth = width;
        mClientHeight = height;
    }
    // Every warp, in order, and the confinement in force (none: empty).
    const std::vector<WindowPoint>& Warps() const { return mWarps; }
    const std::optional<WindowPoint>& Confinement() const { return mConfinement; }
    int ConfineCalls() const { return mConfineCalls; }
    bool Hidden() const { return mHidden; }
    bool ScreenSaverAllowed() const { return mScreenSaverAllowed; }

private:
    // Host position to frame pixels, through the last placed frame in full screen.
    void MapToFrame(int x, int y, int& frameX, int& frameY) const;
    void SetMouse(int x, int y, bool inside);

    HeadlessPresenter mPresenter;
    PublishedMouse mPublished;
    std::deque<Message> mQueue;
    std::optional<HeadlessInputFile> mInputFile;
    std::vector<Message> mScratch;
    std::string mTitle;
    int mWidth;
    int mHeight;
    bool mFullscreen;
    bool mRefuseFullscreen = false;
    int mIconWidth = 0;
    int mIconHeight = 0;
    int mRaiseCount = 0;
    int mPositionX = 0;
    int mPositionY = 0;
    const Cursor* mCursor = nullptr;
    bool mCursorShown = true;
    bool mMouseCaptured = false;
    int mCaptureCalls = 0;
    int mClipReleases = 0;
    int mClientWidth = 0;
    int mClientHeight = 0;
    std::vector<WindowPoint> mWarps;
    std::optional<WindowPoint> mConfinement;
    int mConfineCalls = 0;
    bool mHidden = false;
    bool mShownNormally = true;
    bool mScreenSaverAllowed = true;
    bool mMouseInside = false;
    int mMouseX = 0;
    int mMouseY = 0;
    MouseState mMouse;
};

} // namespace Lume::Platform
