/*
 * Stands in for a host window: injected keys, text, mouse moves, buttons and wheel steps become
 * messages in mQueue, which PollMessage hands out in order. Mouse positions go through MapToFrame
 * first, so the stored position, the published one and the messages all use frame pixels. Requests
 * made of the window, such as raising it or confining the mouse, are only recorded for later
 * inspection.
 */
#include "platform/HeadlessWindow.h"

#include "platform/KeyCodes.h"

#include <cmath>

namespace Lume::Platform {

HeadlessWindow::HeadlessWindow(const WindowOptions& options)
    : mTitle(options.title), mWidth(options.width), mHeight(options.height), mFullscreen(options.fullscreen)
{
    mPresenter.SetVSync(options.vsync);
}

bool HeadlessWindow::PollMessage(Message& message)
{
    // The file is consulted only once the queue is empty, so messages already waiting are
    // delivered before further commands run. Poll is given this window and may fill the queue,
    // hence the second test.
    if (mQueue.empty() && mInputFile)
        mInputFile->Poll(*this);
    if (mQueue.empty())
        return false;
    message = mQueue.front();
    mQueue.pop_front();
    return true;
}

void HeadlessWindow::SetIcon(const uint32_t* pixels, int width, int height)
{
    // Null pixels record an icon of 0 x 0; only the size is kept, not the picture.
    mIconWidth = pixels ? width : 0;
    mIconHeight = pixels ? height : 0;
}

bool HeadlessWindow::SetFullscreen(bool fullscreen)
{
    // Only a request for full screen can be refused; a return to windowed mode succeeds
    // regardless.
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

void HeadlessWindow::MapToFrame(int x, int y, int& frameX, int& frameY) const
{
    frameX = x;
    frameY = y;
    if (!mFullscreen)
        return;
    // Before the first placed frame there is no letterbox to go by, so the whole window area
    // serves as source, destination and target.
    Placement placement;
    if (mPresenter.PlacedCount() > 0) {
        placement = mPresenter.LastPlacement();
    } else {
        placement.source = placement.dest = {0, 0, mWidth, mHeight};
        placement.targetWidth = mWidth;
        placement.targetHeight = mHeight;
    }
    const DesktopMode desktop = mPresenter.Desktop();
    OutputToFrame(placement, desktop.width, desktop.height, x, y, frameX, frameY);
}

void HeadlessWindow::FrameToHost(int frameX, int frameY, int& x, int& y) const
{
    x = frameX;
    y = frameY;
    // Without a placed frame the pixel itself is the answer, in full screen as well.
    if (!mFullscreen || mPresenter.PlacedCount() == 0)
        return;
    const DesktopMode desktop = mPresenter.Desktop();
    // The output pixel that shows the frame pixel's centre.
    double hostX = 0.0;
    double hostY = 0.0;
    FrameToOutput(mPresenter.LastPlacement(), desktop.width, desktop.height, frameX + 0.5, frameY + 0.5, hostX,
                  hostY);
    // Floor picks the output pixel containing the point. With plain doubling and no borders, frame
    // pixel 10 has its centre 10.5 at 21.0, giving output pixel 21.
    x = int(std::floor(hostX));
    y = int(std::floor(hostY));
}

void HeadlessWindow::SetMouse(int x, int y, bool inside)
{
    MapToFrame(x, y, mMouseX, mMouseY);
    mMouseInside = inside;
    // Publishing after the mapping makes MousePosition report the same frame pixels that the next
    // message carries.
    mPublished.Publish(mMouseX, mMouseY, mMouseInside);
}

void HeadlessWindow::PlaceMouse(int x, int y, bool inside)
{
    SetMouse(x, y, inside);
}

void HeadlessWindow::InjectMouseLeave()
{
    // The last position stays, and no message is queued.
    mMouseInside = false;
    mPublished.Publish(mMouseX, mMouseY, false);
}

bool HeadlessWindow::MousePosition(int& x, int& y) const
{
    return mPublished.Read(x, y);
}

bool HeadlessWindow::ClientSize(int& width, int& height) const
{
    // Each side falls back to the window's own size separately when its override is 0 or negative.
    width = mClientWidth > 0 ? mClientWidth : mWidth;
    height = mClientHeight > 0 ? mClientHeight : mHeight;
    return true;
}

void HeadlessWindow::ConfineMouse(const WindowPoint* point)
{
    // Releasing the confinement with a null point counts as a call too.
    ++mConfineCalls;
    if (point != nullptr)
        mConfinement = *point;
    else
        mConfinement.reset();
}

void HeadlessWindow::InjectKey(const KeyInput& key)
{
    // Shift and Control are remembered here because later mouse messages carry them as flags.
    const uint32_t vk = VirtualKeyFor(key.usage, key.layoutChar);
    if (vk == VK_SHIFT)
        mMouse.shift = key.down;
    else if (vk == VK_CONTROL)
        mMouse.control = key.down;
    // The buffer is reused between calls and the translation only appends, so leftovers would be
    // queued twice without the clear.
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
    const DesktopMode desktop = mPresenter.Desktop();
    const int outputWidth = mFullscreen ? desktop.width : mWidth;
    const int outputHeight = mFullscreen ? desktop.height : mHeight;
    // Inside is judged on the host position, before mapping: in full screen the letterbox borders
    // count as inside. In a window 640 wide, x = 639 is inside and 640 is not.
    SetMouse(x, y, x >= 0 && y >= 0 && x < outputWidth && y < outputHeight);
    mQueue.push_back(MouseMoveMessage(mMouseX, mMouseY, mMouse));
}

void HeadlessWindow::InjectMouseButton(MouseButton button, bool down, int x, int y, int clicks)
{
    SetMouse(x, y, mMouseInside);
    bool& held = button == MouseButton::Left ? mMouse.left : button == MouseButton::Right ? mMouse.right : mMouse.middle;
    // The state changes before the message is built, so a press carries its own button flag and a
    // release no longer does.
    held = down;
    mQueue.push_back(MouseButtonMessage(button, down, clicks, mMouseX, mMouseY, mMouse));
}

void HeadlessWindow::InjectWheel(float notches)
{
    mQueue.push_back(MouseWheelMessage(notches, mMouseX, mMouseY, mMouse));
}

} // namespace Lume::Platform
