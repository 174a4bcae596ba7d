#include "platform/HeadlessWindow.h"

#include "platform/KeyCodes.h"

namespace Lume::Platform {

HeadlessWindow::HeadlessWindow(const WindowOptions& options)
    : mTitle(options.title), mWidth(options.width), mHeight(options.height), mFullscreen(options.fullscreen)
{
    mPresenter.SetVSync(options.vsync);
}

bool HeadlessWindow::PollMessage(Message& message)
{
    if (mQueue.empty())
        return false;
    message = mQueue.front();
    mQueue.pop_front();
    return true;
}

void HeadlessWindow::SetIcon(const uint32_t* pixels, int width, int height)
{
    mIconWidth = pixels ? width : 0;
    mIconHeight = pixels ? height : 0;
}

bool HeadlessWindow::SetFullscreen(bool fullscreen)
{
    if (fullscreen && mRefuseFullscreen)
        return false;
    mFullscreen = fullscreen;
    return true;
}

void HeadlessWindow::Raise()
{
    ++mRaiseCount;
}

bool HeadlessWindow::NormalPosition(int& x, int& y) const
{
    if (mFullscreen || !mShownNormally || mHidden)
        return false;
    x = mPositionX;
    y = mPositionY;
    return true;
}

void HeadlessWindow::PlaceMouse(int x, int y, bool inside)
{
    mMouseX = x;
    mMouseY = y;
    mMouseInside = inside;
}

bool HeadlessWindow::MousePosition(int& x, int& y) const
{
    x = mMouseX;
    y = mMouseY;
    return mMouseInside;
}

void HeadlessWindow::InjectKey(const KeyInput& key)
{
    const uint32_t vk = VirtualKeyFor(key.usage, key.layoutChar);
    if (vk == VK_SHIFT)
        mMouse.shift = key.down;
    else if (vk == VK_CONTROL)
        mMouse.control = key.down;
    mScratch.clear();
    AppendKeyMessages(key, mScratch);
    mQueue.insert(mQueue.end(), mScratch.begin(), mScratch.end());
}

void HeadlessWindow::InjectText(std::string_view utf8, bool altHeld)
{
    mScratch.clear();
    AppendTextMessages(utf8, altHeld, mScratch);
    mQueue.insert(mQueue.end(), mScratch.begin(), mScratch.end());
}

void HeadlessWindow::InjectMouseMove(int x, int y)
{
    mMouseX = x;
    mMouseY = y;
    mMouseInside = x >= 0 && y >= 0 && x < mWidth && y < mHeight;
    mQueue.push_back(MouseMoveMessage(x, y, mMouse));
}

void HeadlessWindow::InjectMouseButton(MouseButton button, bool down, int x, int y, int clicks)
{
    mMouseX = x;
    mMouseY = y;
    bool& held = button == MouseButton::Left ? mMouse.left : button == MouseButton::Right ? mMouse.right : mMouse.middle;
    held = down;
    mQueue.push_back(MouseButtonMessage(button, down, clicks, x, y, mMouse));
}

void HeadlessWindow::InjectWheel(float notches)
{
    mQueue.push_back(MouseWheelMessage(notches, mMouseX, mMouseY, mMouse));
}

} // namespace Lume::Platform
