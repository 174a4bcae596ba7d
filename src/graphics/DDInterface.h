// The display: it chooses the mode and pixel format, keeps the surfaces the
// frame is drawn into and presents each finished frame through the platform
// presenter, windowed 1:1 or full screen scaled into the presentation rectangle.
#pragma once

#include "graphics/DDImage.h"
#include "graphics/DirectXErrors.h"
#include "graphics/NativeDisplay.h"
#include "graphics/NativeSurface.h"
#include "graphics/Ratio.h"
#include "graphics/Rect.h"
#include "platform/Threads.h"

#include <array>
#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Lume {

namespace Platform {
class RenderDevice;
class Window;
struct Placement;
} // namespace Platform

class D3DInterface;
class D3DTester;
class DisplayHost;
class Image;
class MemoryImage;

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

    explicit DDInterface(DisplayHost* app);
    DDInterface(const DDInterface&) = delete;
    DDInterface& operator=(const DDInterface&) = delete;
    ~DDInterface() override;

    // (Re)builds every surface for the window, windowed or full screen; answers a
    // Result, with the failing step and its error name in mErrorString.
    // Virtual so that application tests can script outcomes.
    virtual int Init(Platform::Window* window, bool windowed);
    void Cleanup();
    // Presents the frame; changedRect, when given, is the only part that changed.
    // False when not initialised or the frame could not be shown.
    virtual bool Redraw(const TRect<int>* changedRect = nullptr);
    // Where frames go on the window's frame: the whole frame when windowed, the
    // presentation rectangle of the desktop in full screen.
    Platform::Placement MakePlacement() const;
    // Made again by every Init: take it again afterwards.
    DDImage* GetScreenImage() const { return mScreenImage.get(); }
    void SetVideoOnlyDraw(bool videoOnly);

    // The software cursor: null or an image one of the application's resources
    // holds. True when the cursor image changed.
    bool SetCursorImage(Image* image);
    // The cursor image's current cel.
    void GetCursorCelRect(TRect<float>& rect);
    // Saves the background under the cursor and draws the cursor there.
    void DrawCursorTo(NativeSurface& surface);
    // Moves a drawn cursor without showing the background alone anywhere.
    void MoveCursorTo(NativeSurface& surface, int x, int y);
    // Puts the saved background back.
    void RestoreCursorArea(NativeSurface& surface);
    // From the cursor thread: moves the cursor on the primary surface unless a
    // presentation is under way, which draws it at the new place itself.
    void MoveCursor(int x, int y);
    // Shows the primary surface again when the cursor thread moved the cursor on
    // it; the presenter may only be used from the main thread. True when it did.
    bool PresentCursorMove();

    void Remove3DData(MemoryImage* image);
    void AddDDImage(DDImage* image);
    void RemoveDDImage(DDImage* image);
    // True on failure, after storing "<description>: <error name>".
    bool CheckDDError(HResult result, const char* description);
    // A surface in the display's format; DDERR_INVALIDPIXELFORMAT when that is neither 16 nor 32 bits.
    HResult CreateSurface(int width, int height, SurfaceMemory memory,
                          std::shared_ptr<NativeSurface>& surface);
    void WindowToApp(int& x, int& y) const;
    uint32_t RGBToNative(uint32_t rgb) const;
    // Copies the picture into the surface at (0, 0): as it is when the sizes match,
    // stretched to the whole surface otherwise. width or height 0 means the picture's own.
    bool CopyBitmapToSurface(NativeSurface* surface, MemoryImage* bitmap, int sourceX, int sourceY, int width,
                             int height);
    bool GetScalingFilter() const { return mScalingFilter; }
    void SetScalingFilter(bool linear) { mScalingFilter = linear; }

    bool Is3D() const { return mIs3D; }
    void Set3D(bool is3D) { mIs3D = is3D; }

    static std::string ResultToString(int result);

    // The 3-D capability test of the first initialisation that wants it: creates
    // the tester and runs it on a device of the window, then sets the 3-D flag
    // from its outcome. Does nothing once a tester exists. True when it ran.
    bool RunD3DTest();
    // The device the capability test draws on; virtual so that tests can give another.
    virtual std::unique_ptr<Platform::RenderDevice> CreateTestDevice();

    bool mScalingFilter = true;
    Image* mCursorImage = nullptr;
    DisplayHost* mApp;
    // Draws on the draw surface in 3-D mode.
    std::unique_ptr<D3DInterface> mD3DInterface;
    // The 3-D capability test; none until an initialisation wanted it. Kept for
    // the display's life: the application reads its outcome.
    std::unique_ptr<D3DTester> mD3DTester;
    // The platform's drawing device while 3-D mode is initialised.
    std::unique_ptr<Platform::RenderDevice> mRenderDevice;
    bool mIs3D = false;
    // The host's ForcesDevicePath was applied (at the first initialisation).
    bool mDeviceForced = false;
    CriticalSection mCritSect;
    std::atomic<bool> mInRedraw{false};
    // The cursor thread drew on the primary surface since it was last shown.
    std::atomic<bool> mCursorMovedOnScreen{false};
    SurfaceFactory mSurfaceFactory;
    std::shared_ptr<NativeSurface> mPrimarySurface;
    std::shared_ptr<NativeSurface> mSecondarySurface;
    std::shared_ptr<NativeSurface> mDrawSurface;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    Ratio mAspect;
    int32_t mDesktopWidth = 0;
    int32_t mDesktopHeight = 0;
    Ratio mDesktopAspect;
    bool mIsWidescreen = false;
    int32_t mDisplayWidth = 0;
    int32_t mDisplayHeight = 0;
    Ratio mDisplayAspect;
    TRect<int> mPresentationRect;
    int32_t mFullscreenBits = 0;
    uint32_t mRefreshRate = 60;
    uint32_t mMillisecondsPerFrame = 16;
    std::vector<int32_t> mRedAddTable;
    std::vector<int32_t> mGreenAddTable;
    std::vector<int32_t> mBlueAddTable;
    std::array<uint32_t, 256> mRedConvert{};
    std::array<uint32_t, 256> mGreenConvert{};
    std::array<uint32_t, 256> mBlueConvert{};
    bool mInitialized = false;
    Platform::Window* mWindow = nullptr;
    bool mIsWindowed = true;
    std::unique_ptr<DDImage> mScreenImage;
    std::set<DDImage*> mDDImageSet;
    bool mVideoOnlyDraw = false;
    uint32_t mInitCount = 0;
    int32_t mCursorWidth = 0;
    int32_t mCursorHeight = 0;
    int32_t mNextCursorX = 0;
    int32_t mNextCursorY = 0;
    int32_t mCursorX = 0;
    int32_t mCursorY = 0;
    bool mHaveSavedArea = false;
    std::shared_ptr<NativeSurface> mOldCursorArea;
    std::shared_ptr<NativeSurface> mNewCursorArea;
    std::unique_ptr<DDImage> mOldCursorAreaImage;
    std::unique_ptr<DDImage> mNewCursorAreaImage;
    std::string mErrorString;
    // Set by every surface creation: blue below green below red, as in 565, 555 and 8888.
    bool mRGBOrder = true;
    // The format surfaces are made in; a 24- or 8-bit desktop is refused at creation.
    SurfaceFormat mSurfaceFormat = kFormat8888;

private:
    int InitWindowed();
    int InitFullscreen();
    void PlacePresentation();
    void ReadRefreshRate();
    void MakeDrawTarget();
    void BuildPixelTables();
    HResult PresentPrimary();
    // 3-D mode with the screen image on the render target: frames are shown from the device.
    bool PresentsFromDevice() const;
    HResult PresentDevice(bool withCursor);
    struct CursorBox;
    // The visible part of the save box centred at the point.
    CursorBox CursorBoxAt(int x, int y) const;
    bool SaveCursorBackground(NativeSurface& surface, const CursorBox& box, NativeSurface& area);
    void DrawCursorCel(DDImage& target, int x, int y);
};

// a = p:q is narrower than b = r:s, in integer arithmetic.
bool IsAspectOutside(const Ratio& a, const Ratio& b);

} // namespace Lume
