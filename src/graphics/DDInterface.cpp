#include "graphics/DDInterface.h"

#include "graphics/ImageHost.h"
#include "platform/Presenter.h"
#include "platform/Window.h"

namespace Lume {

DDInterface::DDInterface(ImageHost* host) : mHost(host)
{
    SetPixelFormat(32, 0x00FF0000, 0x0000FF00, 0x000000FF);
}

DDInterface::~DDInterface() = default;

int DDInterface::Init(Platform::Window* window, bool windowed, int width, int height, int refreshRate)
{
    mWindow = window;
    mErrorText.clear();
    if (window == nullptr) {
        mErrorText = "No window to show the display in";
        return RESULT_DD_CREATE_FAIL;
    }
    if (window->IsFullscreen() == windowed && !window->SetFullscreen(!windowed)) {
        mErrorText = windowed ? "Leaving full screen failed" : "Entering full screen failed";
        return windowed ? RESULT_DISPCHANGE_FAIL : RESULT_EXCLUSIVE_FAIL;
    }
    mIsWindowed = windowed;
    if (refreshRate > 0) {
        mRefreshRate = refreshRate;
        mMillisecondsPerFrame = uint32_t(1000 / refreshRate);
    }
    if (!mScreenImage || mWidth != width || mHeight != height) {
        mScreenImage = std::make_unique<MemoryImage>(mHost);
        mScreenImage->Create(width, height);
    }
    mWidth = width;
    mHeight = height;
    return RESULT_OK;
}

bool DDInterface::Present()
{
    if (mWindow == nullptr || !mScreenImage)
        return false;
    Platform::FrameView frame;
    frame.pixels = mScreenImage->GetBits();
    frame.width = mWidth;
    frame.height = mHeight;
    frame.pitch = mWidth * 4;
    frame.format = Platform::PixelFormat::Argb8888;
    mWindow->GetPresenter().Present(frame);
    return true;
}

bool DDInterface::SetCursorImage(Image* image)
{
    ScopedLock lock(mHost->GetDisplayCritSect());
    if (image == mCursorImage || (image != nullptr && !mHost->IsResourceImage(image)))
        return false;
    mCursorImage = image;
    return true;
}

void DDInterface::MoveCursor(int x, int y)
{
    ScopedLock lock(mHost->GetDisplayCritSect());
    mNextCursorX = x;
    mNextCursorY = y;
    mCursorX = x;
    mCursorY = y;
}

std::string DDInterface::ResultToString(int result)
{
    static const char* const kNames[] = {
        "RESULT_OK",
        "RESULT_FAIL",
        "RESULT_DD_CREATE_FAIL",
        "RESULT_SURFACE_FAIL",
        "RESULT_EXCLUSIVE_FAIL",
        "RESULT_DISPCHANGE_FAIL",
        "RESULT_INVALID_COLORDEPTH",
    };
    if (result < 0 || result >= int(std::size(kNames)))
        return "RESULT_UNKNOWN";
    return kNames[result];
}

} // namespace Lume
