// The display: the screen image the widget tree is drawn into, shown in the
// main window through the platform presenter, windowed or full screen.
#pragma once

#include "graphics/MemoryImage.h"
#include "graphics/NativeDisplay.h"
#include "platform/Threads.h"

#include <memory>
#include <string>

namespace Lume {

namespace Platform {
class Window;
}

class Image;
class ImageHost;

class DDInterface : public NativeDisplay {
public:
    enum Result {
        RESULT_OK = 0,
        RESULT_FAIL = 1,
        RESULT_DD_CREATE_FAIL = 2,
        RESULT_SURFACE_FAIL = 3,
        RESULT_EXCLUSIVE_FAIL = 4,
        RESULT_DISPCHANGE_FAIL = 5,
        RESULT_INVALID_COLORDEPTH = 6,
        RESULT_3D_FAIL = 7, // has no name of its own
    };

    explicit DDInterface(ImageHost* host);
    DDInterface(const DDInterface&) = delete;
    DDInterface& operator=(const DDInterface&) = delete;
    ~DDInterface() override;

    // Makes the screen image width x height for the window and puts the window
    // in the asked mode. Answers a Result; the reason of a failure is in mErrorText.
    virtual int Init(Platform::Window* window, bool windowed, int width, int height, int refreshRate);
    // Shows the screen image; false when the frame could not be shown.
    virtual bool Present();

    // The name of a result code; "RESULT_UNKNOWN" for codes without one.
    static std::string ResultToString(int result);

    MemoryImage* GetScreenImage() const { return mScreenImage.get(); }

    // The software cursor: null or an image a resource holds; true when it changed.
    bool SetCursorImage(Image* image);
    // From the cursor thread, in client coordinates.
    void MoveCursor(int x, int y);
    bool Is3D() const { return mIs3D; }
    void Set3D(bool is3D) { mIs3D = is3D; }

    ImageHost* mHost;
    Platform::Window* mWindow = nullptr;
    std::unique_ptr<MemoryImage> mScreenImage;
    int mWidth = 0;
    int mHeight = 0;
    int mRefreshRate = 60;
    bool mIsWindowed = true;
    // Software drawing only: there is no hardware-drawing path yet.
    bool mIs3D = false;
    std::string mErrorText;
    uint32_t mMillisecondsPerFrame = 16;
    Image* mCursorImage = nullptr;
    int32_t mNextCursorX = 0;
    int32_t mNextCursorY = 0;
    int32_t mCursorX = 0;
    int32_t mCursorY = 0;
};

} // namespace Lume
