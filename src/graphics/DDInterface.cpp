/*
 * Sets up the surfaces and the optional render device behind the draw buffer, and brings finished
 * frames to the window. Init clears the old state, settles whether 3-D is used, builds the
 * surfaces for a window or full screen, then derives pixel tables and the screen image from the
 * primary's format. Redraw moves the draw surface to the primary, by blit or swap, and hands it to
 * the presenter; with a device target it draws the target into the window's frame instead. Setup,
 * redraw and image registration share one lock, which is taken again in nested calls. Most later
 * work depends on mInitialized, set only when Init has fully succeeded.
 */
#include "graphics/DDInterface.h"

#include "common/Log.h"
#include "graphics/D3DInterface.h"
#include "graphics/D3DTester.h"
#include "graphics/DDImage.h"
#include "graphics/DisplayHost.h"
#include "platform/Presenter.h"
#include "platform/Window.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace Lume {

namespace {

// The two 16-bit layouts are told apart by the green mask alone, and a mask other than the 555 one
// counts as 565.
Platform::PixelFormat PresenterFormat(const SurfaceFormat& format)
{
    if (format.bitCount == 32)
        return Platform::PixelFormat::Xrgb8888;
    return format.greenMask == kFormat555.greenMask ? Platform::PixelFormat::Rgb555
                                                    : Platform::PixelFormat::Rgb565;
}

SurfaceFormat DesktopSurfaceFormat(const Platform::DesktopMode& desktop)
{
    if (desktop.bitsPerPixel == 16)
        return desktop.format == Platform::PixelFormat::Rgb555 ? kFormat555 : kFormat565;
    if (desktop.bitsPerPixel == 32)
        return kFormat8888;
    // Kept as it is, so that creating the primary surface refuses it.
    return SurfaceFormat{desktop.bitsPerPixel, 0, 0, 0};
}

Platform::PresentRect ToPresentRect(const TRect<int>& rect)
{
    return {rect.mX, rect.mY, rect.mWidth, rect.mHeight};
}

// Index it with the sum of two channel values to get the saturated result. For 5 bits the largest
// sum is 31 + 31 = 62, hence 63 entries, and entry 40 holds 31.
std::vector<int32_t> AddTable(int32_t bits)
{
    const int32_t maximum = (int32_t(1) << bits) - 1;
    std::vector<int32_t> table(size_t(2 * maximum + 1));
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = std::min(int32_t(i), maximum);
    return table;
}

} // namespace

// For positive ratios this is true when a is narrower than b, and false when they are equal. With
// 4:3 against 16:9 the first test is 9 * 4 / 3 = 12 < 16, so true; the other way round, 3 * 16 / 9
// = 5 is not below 4. A zero denominator gives false.
bool IsAspectOutside(const Ratio& a, const Ratio& b)
{
    const int64_t p = a.mNumerator;
    const int64_t q = a.mDenominator;
    const int64_t r = b.mNumerator;
    const int64_t s = b.mDenominator;
    if (q == 0 || s == 0)
        return false;
    return s * p / q < r || p < r * q / s;
}

// The cursor buffer size is read once here; Init uses it later for the two cursor area surfaces.
DDInterface::DDInterface(DisplayHost* app) : mApp(app), mD3DInterface(std::make_unique<D3DInterface>(app))
{
    if (mApp) {
        mCursorWidth = mApp->CursorBufferWidth();
        mCursorHeight = mApp->CursorBufferHeight();
    }
}

// Cleanup still calls into the 3-D interface, so it has to run before that object goes.
DDInterface::~DDInterface()
{
    Cleanup();
    mD3DInterface.reset();
    mD3DTester.reset();
}

std::string DDInterface::ResultToString(int result)
{
    // The result code is the index, so the order of the names must follow the values of the codes.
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

// Returns true on failure, so callers read it as "did this go wrong". On success the earlier error
// text is left in place.
bool DDInterface::CheckDDError(HResult result, const char* description)
{
    if (!Failed(result))
        return false;
    mErrorString = std::string(description) + ": " + DirectXErrorName(result);
    return true;
}

// Creates a surface in the current mSurfaceFormat and refreshes mRGBOrder on the way. The depth is
// judged by the primary surface when there is one, otherwise by the new surface itself.
HResult DDInterface::CreateSurface(int width, int height, SurfaceMemory memory,
                                   std::shared_ptr<NativeSurface>& surface)
{
    const ScopedLock lock(mCritSect);
    const HResult result = mSurfaceFactory.Create(width, height, mSurfaceFormat, memory, surface);
    if (Failed(result))
        return result;
    const SurfaceFormat& primary = mPrimarySurface ? mPrimarySurface->Format() : surface->Format();
    // Compares the masks as numbers: 0x1F < 0x7E0 < 0xF800 counts as RGB order. Zero masks, as
    // kept for an unsupported depth, do not.
    mRGBOrder = primary.blueMask < primary.greenMask && primary.greenMask < primary.redMask;
    if (primary.bitCount != 16 && primary.bitCount != 32) {
        // A surface of unsupported depth is given back at once, so the caller's pointer is empty
        // on this failure.
        surface.reset();
        return DDERR_INVALIDPIXELFORMAT;
    }
    return DD_OK;
}

// Releases users before what they use: the 3-D interface's data and the images first, then the
// surfaces, and the render device last, because the draw surface may hold a plain pointer to it.
// Init calls this with the lock already held, so mCritSect must allow the same thread in again.
void DDInterface::Cleanup()
{
    const ScopedLock lock(mCritSect);
    mInitialized = false;
    if (mD3DInterface)
        mD3DInterface->Cleanup();
    mOldCursorAreaImage.reset();
    mNewCursorAreaImage.reset();
    mOldCursorArea.reset();
    mNewCursorArea.reset();
    mScreenImage.reset();
    mDrawSurface.reset();
    mSecondarySurface.reset();
    mPrimarySurface.reset();
    mRenderDevice.reset();
}

// May be called again to rebuild the display. A failure returns early with mInitialized still
// false, and whatever was built by then stays until the next Cleanup.
int DDInterface::Init(Platform::Window* window, bool windowed)
{
    const ScopedLock lock(mCritSect);
    mInitialized = false;
    Cleanup();

    // Making the display objects cannot fail here; without a window there is nothing to make them for.
    mWindow = window;
    if (!mWindow || !mApp) {
        CheckDDError(DDERR_NOHWND, "DirectDrawCreate");
        return RESULT_DD_CREATE_FAIL;
    }
    // The test has to come before the surfaces are made, because mIs3D decides whether the draw
    // surface becomes a device target.
    if (RunD3DTest() && mD3DTester->resultIsNew)
        mApp->Test3DChangedHook();
    // Whatever the test found or the stored choice said; the test, the settings
    // and a demo's records go on as in any run. Once: a device that fails, or
    // the player's switch, takes the display back to software as in any run.
    if (mApp->ForcesDevicePath() && !mDeviceForced) {
        mDeviceForced = true;
        mIs3D = true;
    }
    Platform::Presenter& presenter = mWindow->GetPresenter();
    mWidth = mApp->DrawWidth();
    mHeight = mApp->DrawHeight();
    mAspect.Set(mWidth, mHeight);
    const Platform::DesktopMode desktop = presenter.Desktop();
    mDesktopWidth = desktop.width;
    mDesktopHeight = desktop.height;
    mDesktopAspect.Set(mDesktopWidth, mDesktopHeight);
    // These are the values for a window, where display and draw buffer are the same size;
    // InitFullscreen replaces them with the desktop's.
    mDisplayWidth = mWidth;
    mDisplayHeight = mHeight;
    mDisplayAspect = mAspect;
    mPresentationRect = TRect<int>(0, 0, mWidth, mHeight);
    mApp->SetScreenRect(mPresentationRect);
    mFullscreenBits = mApp->ColorDepth();
    mIsWindowed = windowed;
    mIsWidescreen = false;
    mHaveSavedArea = false;
    LogFormat("Application requests %4lu x %4lu [%2d:%2d]", (unsigned long)mWidth, (unsigned long)mHeight,
              mAspect.mNumerator, mAspect.mDenominator);

    const int result = windowed ? InitWindowed() : InitFullscreen();
    if (result != RESULT_OK)
        return result;
    LogFormat("Draw buffer is       %4lu x %4lu [%2d:%2d]", (unsigned long)mWidth, (unsigned long)mHeight,
              mAspect.mNumerator, mAspect.mDenominator);

    ReadRefreshRate();

    if (CheckDDError(CreateSurface(mCursorWidth, mCursorHeight, SurfaceMemory::System, mOldCursorArea),
                     "CreateSurface OldCursorArea"))
        return RESULT_SURFACE_FAIL;
    if (CheckDDError(CreateSurface(mCursorWidth, mCursorHeight, SurfaceMemory::System, mNewCursorArea),
                     "CreateSurface NewCursorArea"))
        return RESULT_SURFACE_FAIL;
    mOldCursorAreaImage = std::make_unique<DDImage>(this);
    mOldCursorAreaImage->SetSurface(mOldCursorArea);
    mOldCursorAreaImage->SetImageMode(false, false);
    mNewCursorAreaImage = std::make_unique<DDImage>(this);
    mNewCursorAreaImage->SetSurface(mNewCursorArea);
    mNewCursorAreaImage->SetImageMode(false, false);

    const SurfaceFormat& format = mPrimarySurface->Format();
    if (format.bitCount != 16 && format.bitCount != 32)
        return RESULT_INVALID_COLORDEPTH;
    // BuildPixelTables reads the masks and bit counts, so the format has to be set first.
    SetPixelFormat(format.bitCount, format.redMask, format.greenMask, format.blueMask);
    BuildPixelTables();

    // Passing the flag back in builds the screen image on the new surfaces; Cleanup threw the old
    // one away.
    SetVideoOnlyDraw(mVideoOnlyDraw);
    // Attaching comes last because it needs the finished draw surface. The tables and screen image
    // exist by now, but a failure still leaves the display uninitialised.
    if (mIs3D && !mD3DInterface->AttachToDisplay(this)) {
        mErrorString = "3D init error: " + mD3DInterface->mLastError;
        return RESULT_3D_FAIL;
    }

    ++mInitCount;
    mInitialized = true;
    return RESULT_OK;
}

std::unique_ptr<Platform::RenderDevice> DDInterface::CreateTestDevice()
{
    return mWindow ? mWindow->GetPresenter().CreateRenderDevice() : nullptr;
}

// Runs at most once for this object, since the tester is kept, and returns true only when it ran.
// Its outcome can switch mIs3D either way.
bool DDInterface::RunD3DTest()
{
    if (mD3DTester || !mApp || (!mApp->Wants3DTest() && !mApp->Auto3D()))
        return false;
    mD3DTester = std::make_unique<D3DTester>();
    // Negative settings are raised to zero before the cast; -1 would otherwise turn into a
    // threshold of 4294967295.
    mD3DTester->SetVidMemoryThresholds(uint32_t(std::max(mApp->MinVideoMemory(), 0)),
                                       uint32_t(std::max(mApp->RecommendedVideoMemory(), 0)));

    D3DTestContext context;
    context.playingDemo = mApp->IsPlayingDemo();
    // Playback takes the recorded outcome and draws nothing.
    std::unique_ptr<Platform::RenderDevice> device;
    // When a demo plays back, the context's device pointer stays null.
    if (!context.playingDemo)
        device = CreateTestDevice();
    context.device = device.get();
    context.settings = mApp->GetSettingsStore();
    if (mWindow) {
        const Platform::DesktopMode desktop = mWindow->GetPresenter().Desktop();
        context.desktopWidth = desktop.width;
        context.desktopHeight = desktop.height;
        context.desktopBits = desktop.bitsPerPixel;
    }
    context.appWidth = mApp->DrawWidth();
    context.appHeight = mApp->DrawHeight();
    DisplayHost* app = mApp;
    context.syncString = [app](std::string& value) { app->DemoSyncString(value); };
    context.syncBool = [app](bool& value) { app->DemoSyncBool(value); };
    mD3DTester->TestD3D(context);
    // The context holds only a plain pointer to this device, so it must not be used for testing
    // beyond this point.
    device.reset();

    const D3DTester& tester = *mD3DTester;
    LogFormat("3-D test on \"%s\": failure reason \"%s\", warning \"%s\"%s", tester.description.c_str(),
              tester.failureReason.c_str(), tester.warning.c_str(), tester.resultIsNew ? "" : " (cached)");
    // A result with neither failure nor warning turns 3-D on if the choice is automatic. A failure
    // turns it off even when cached, but a warning does so only when new: a cached warning leaves
    // an earlier mIs3D = true standing.
    if (mApp->Auto3D() && tester.failureReason.empty() && tester.warning.empty())
        mIs3D = true;
    if (!tester.failureReason.empty())
        mIs3D = false;
    if (tester.resultIsNew && (!tester.failureReason.empty() || !tester.warning.empty()))
        mIs3D = false;
    return true;
}

// Makes the primary and draw surfaces at the draw buffer's size, whatever the window's size; the
// presenter places the picture.
int DDInterface::InitWindowed()
{
    LogFormat("Window is            %4lu x %4lu [%2d:%2d]", (unsigned long)mDisplayWidth,
              (unsigned long)mDisplayHeight, mDisplayAspect.mNumerator, mDisplayAspect.mDenominator);
    // Leaving full screen is the normal cooperative level; its result is ignored.
    if (mWindow->IsFullscreen())
        mWindow->SetFullscreen(false);
    // Read after full screen has been left, so that the format is that of the desktop the window
    // now stands on.
    mSurfaceFormat = DesktopSurfaceFormat(mWindow->GetPresenter().Desktop());

    const HResult primary = CreateSurface(mWidth, mHeight, SurfaceMemory::Video, mPrimarySurface);
    // CreateSurface reports an unsupported depth with this code, which is passed on as its own
    // result instead of a general surface failure.
    if (primary == DDERR_INVALIDPIXELFORMAT)
        return RESULT_INVALID_COLORDEPTH;
    if (CheckDDError(primary, "CreateSurface Windowed Primary"))
        return RESULT_SURFACE_FAIL;
    if (CheckDDError(CreateSurface(mWidth, mHeight, SurfaceMemory::System, mDrawSurface),
                     "CreateSurface Windowed DrawSurface"))
        return RESULT_SURFACE_FAIL;
    MakeDrawTarget();
    // The presenter draws inside the window, so there is no clipper to make.
    return RESULT_OK;
}

void DDInterface::PlacePresentation()
{
    // The draw buffer keeps its aspect on every desktop, bars filling the rest.
    if (IsAspectOutside(mAspect, mDesktopAspect)) {
        mIsWidescreen = true;
        const int width = int(int64_t(mWidth) * mDesktopHeight / mHeight);
        mPresentationRect = TRect<int>((mDesktopWidth - width) / 2, 0, width, mDesktopHeight);
    } else if (IsAspectOutside(mDesktopAspect, mAspect)) {
        mIsWidescreen = true;
        const int height = int(int64_t(mHeight) * mDesktopWidth / mWidth);
        mPresentationRect = TRect<int>(0, (mDesktopHeight - height) / 2, mDesktopWidth, height);
    }
}

// Keeps the desktop's resolution and leaves the draw buffer at its own size, so only the
// presentation rectangle is fitted to the screen.
int DDInterface::InitFullscreen()
{
    LogFormat("Desktop is           %4lu x %4lu [%2d:%2d]", (unsigned long)mDesktopWidth,
              (unsigned long)mDesktopHeight, mDesktopAspect.mNumerator, mDesktopAspect.mDenominator);
    mDisplayWidth = mDesktopWidth;
    mDisplayHeight = mDesktopHeight;
    mDisplayAspect = mDesktopAspect;
    mPresentationRect = TRect<int>(0, 0, mDesktopWidth, mDesktopHeight);
    PlacePresentation();
    mApp->SetScreenRect(mPresentationRect);
    LogFormat("Display is           %4lu x %4lu [%2d:%2d]", (unsigned long)mDesktopWidth,
              (unsigned long)mDesktopHeight, mDisplayAspect.mNumerator, mDisplayAspect.mDenominator);

    if (!mWindow->IsFullscreen() && !mWindow->SetFullscreen(true)) {
        CheckDDError(DDERR_NOEXCLUSIVEMODE, "SetCooperativeLevel FullScreen");
        return RESULT_EXCLUSIVE_FAIL;
    }
    Platform::Presenter& presenter = mWindow->GetPresenter();
    bool modeSet = presenter.SetDisplayMode(mDisplayWidth, mDisplayHeight, mFullscreenBits);
    // A refused 32-bit mode is tried once more at 16 bits. mFullscreenBits keeps the depth that
    // worked, and the surface format below is chosen from it.
    if (!modeSet && mFullscreenBits == 32) {
        mFullscreenBits = 16;
        modeSet = presenter.SetDisplayMode(mDisplayWidth, mDisplayHeight, mFullscreenBits);
    }
    if (!modeSet) {
        CheckDDError(DDERR_UNSUPPORTEDMODE, "SetDisplayMode FullScreen");
        return RESULT_DISPCHANGE_FAIL;
    }
    if (mFullscreenBits == 32)
        mSurfaceFormat = kFormat8888;
    else if (mFullscreenBits == 16)
        mSurfaceFormat =
            presenter.Desktop().format == Platform::PixelFormat::Rgb555 ? kFormat555 : kFormat565;
    else
        mSurfaceFormat = SurfaceFormat{mFullscreenBits, 0, 0, 0};

    if (CheckDDError(CreateSurface(mWidth, mHeight, SurfaceMemory::Video, mPrimarySurface),
                     "CreateSurface FullScreen Primary"))
        return RESULT_SURFACE_FAIL;
    if (CheckDDError(CreateSurface(mWidth, mHeight, SurfaceMemory::Video, mSecondarySurface),
                     "GetAttachedSurface"))
        return RESULT_SURFACE_FAIL;
    // Both are cleared because full-screen redraws swap their pixels, so either one can come to
    // the front.
    if (mIsWidescreen) {
        mPrimarySurface->Clear();
        mSecondarySurface->Clear();
    }
    if (CheckDDError(CreateSurface(mWidth, mHeight, SurfaceMemory::System, mDrawSurface),
                     "CreateSurface FullScreen DrawSurface"))
        return RESULT_SURFACE_FAIL;
    MakeDrawTarget();
    return RESULT_OK;
}

void DDInterface::MakeDrawTarget()
{
    // In 3-D mode the draw surface is a render target of the device; a failure here
    // leaves it in memory, and attaching the device then fails.
    if (!mIs3D)
        return;
    mRenderDevice = mWindow->GetPresenter().CreateRenderDevice();
    Platform::DeviceHandle target = 0;
    // The target has the draw buffer's size. The surface receives only a plain pointer to the
    // device, so mRenderDevice has to outlive mDrawSurface's use of it.
    if (mRenderDevice && mRenderDevice->CreateTarget(mWidth, mHeight, target) == Platform::DeviceResult::Ok)
        mDrawSurface->MakeTarget(mRenderDevice.get(), target);
}

// Holds the rate between 60 and 100 and reports vertical sync as broken when the real rate is
// unknown or outside that range. So 59 becomes 60 and 144 becomes 100, both reported, while 75 is
// taken as it is.
void DDInterface::ReadRefreshRate()
{
    int hertz = 0;
    const bool known = mWindow->GetPresenter().RefreshRate(hertz);
    if (!known || hertz < 60) {
        mRefreshRate = 60;
        mApp->SetVSyncBroken(true);
    } else if (hertz > 100) {
        mRefreshRate = 100;
        mApp->SetVSyncBroken(true);
    } else {
        mRefreshRate = uint32_t(hertz);
    }
    // Whole milliseconds, rounded down: 60 gives 16 and 100 gives 10. The limits above also rule
    // out a division by zero.
    mMillisecondsPerFrame = 1000 / mRefreshRate;
}

void DDInterface::BuildPixelTables()
{
    mRedAddTable = AddTable(mRedBits);
    mGreenAddTable = AddTable(mGreenBits);
    mBlueAddTable = AddTable(mBlueBits);
    for (uint32_t v = 0; v < 256; ++v) {
        // Scales the whole mask and cuts off what falls below the channel. For red mask 0xF800 and
        // v = 128, 63488 * 128 / 255 = 31868, or 0x7C7C, which the mask turns into 0x7800.
        mRedConvert[v] = (mRedMask * v / 255) & mRedMask;
        mGreenConvert[v] = (mGreenMask * v / 255) & mGreenMask;
        mBlueConvert[v] = (mBlueMask * v / 255) & mBlueMask;
    }
}

// Chooses the surface the screen image draws on and rebuilds that image, so pointers to the old
// mScreenImage end here.
void DDInterface::SetVideoOnlyDraw(bool videoOnly)
{
    const ScopedLock lock(mCritSect);
    mVideoOnlyDraw = videoOnly;
    // Full screen already has a secondary surface; a window gets one on demand. If it cannot be
    // made, drawing quietly falls back to the draw surface.
    if (!mSecondarySurface && mVideoOnlyDraw &&
        Failed(CreateSurface(mWidth, mHeight, SurfaceMemory::Video, mSecondarySurface)))
        mVideoOnlyDraw = false;
    mScreenImage.reset();
    mScreenImage = std::make_unique<DDImage>(this);
    mScreenImage->SetSurface(mVideoOnlyDraw ? mSecondarySurface : mDrawSurface);
    // A video-only screen image is marked as not lockable, so software routes that test mNoLock
    // skip it.
    mScreenImage->mNoLock = mVideoOnlyDraw;
    mScreenImage->mVideoMemory = mVideoOnlyDraw;
    mScreenImage->SetImageMode(false, false);
}

// A window shows the draw buffer 1:1 and leaves the filter setting unused; full screen scales it
// into the presentation rectangle inside the display size.
Platform::Placement DDInterface::MakePlacement() const
{
    Platform::Placement placement;
    placement.source = {0, 0, mWidth, mHeight};
    if (mIsWindowed) {
        placement.dest = placement.source;
        placement.targetWidth = mWidth;
        placement.targetHeight = mHeight;
    } else {
        placement.dest = ToPresentRect(mPresentationRect);
        placement.targetWidth = mDisplayWidth;
        placement.targetHeight = mDisplayHeight;
        placement.linear = mScalingFilter;
    }
    return placement;
}

HResult DDInterface::PresentPrimary()
{
    if (PresentsFromDevice())
        return PresentDevice(true);
    // The presenter draws with the device's renderer: give the window frame back to it.
    if (mRenderDevice) {
        // The open scene has to be ended while its own target is still set; only then does the
        // device go back to the window's frame.
        mD3DInterface->FinishScene();
        mRenderDevice->SetTarget(0);
    }
    const Platform::Placement placement = MakePlacement();
    Platform::FrameView frame;
    frame.pixels = mPrimarySurface->Pixels();
    frame.width = mWidth;
    frame.height = mHeight;
    frame.pitch = mPrimarySurface->Pitch();
    frame.format = PresenterFormat(mPrimarySurface->Format());
    return mWindow->GetPresenter().Present(frame, placement) ? DD_OK : DDERR_SURFACELOST;
}

// Each condition can change while running, for instance when Redraw drops mIs3D after a device
// error, so this is asked for each frame and not stored.
bool DDInterface::PresentsFromDevice() const
{
    return mIs3D && mRenderDevice && mDrawSurface && mDrawSurface->IsTarget() && !mVideoOnlyDraw;
}

HResult DDInterface::PresentDevice(bool withCursor)
{
    Platform::Presenter& presenter = mWindow->GetPresenter();
    const Platform::Placement placement = MakePlacement();
    int outputWidth = 0;
    int outputHeight = 0;
    if (placement.targetWidth <= 0 || placement.targetHeight <= 0 ||
        !presenter.DeviceOutputSize(*mRenderDevice, placement, outputWidth, outputHeight))
        return DDERR_SURFACELOST;
    // The draw buffer goes into the presentation rectangle of the target, which is
    // fitted to the window's frame as the presenter fits memory frames.
    const Platform::PresentRect fit =
        Platform::FitTarget(placement.targetWidth, placement.targetHeight, outputWidth, outputHeight);
    // Placement values are in target pixels and are scaled to output pixels. If a 1920x1080 target
    // is fitted to 960x540, the scale is 0.5 and a rectangle at 240 with width 1440 lands at 120
    // with width 720.
    const float scaleX = float(fit.width) / float(placement.targetWidth);
    const float scaleY = float(fit.height) / float(placement.targetHeight);
    const TRect<float> dest(float(fit.x) + float(placement.dest.x) * scaleX,
                            float(fit.y) + float(placement.dest.y) * scaleY, float(placement.dest.width) * scaleX,
                            float(placement.dest.height) * scaleY);
    // Filtered only where the picture is scaled.
    const bool linear = placement.linear && (dest.mWidth != float(mWidth) || dest.mHeight != float(mHeight));

    Image* cursor = withCursor ? mCursorImage : nullptr;
    TRect<float> cel;
    float cursorX = 0.0f;
    float cursorY = 0.0f;
    if (cursor) {
        GetCursorCelRect(cel);
        // Centres the cel in the cursor buffer, and the buffer on the cursor position. With
        // position 100, buffer 64 and cel 32, the left edge is 100 - 32 + 16 = 84, which puts the
        // middle back at 100.
        cursorX = float(mCursorX - mCursorWidth / 2 + (mCursorWidth - int(cel.mWidth)) / 2);
        cursorY = float(mCursorY - mCursorHeight / 2 + (mCursorHeight - int(cel.mHeight)) / 2);
    }
    if (!mD3DInterface->DrawTargetToFrame(dest, linear, cursor, cel, cursorX, cursorY))
        return DDERR_SURFACELOST;
    return presenter.PresentDevice(*mRenderDevice, placement) ? DD_OK : DDERR_SURFACELOST;
}

// Shows the current frame by one of four routes: device, window blit, full-screen swap or
// full-screen blit. Returns false when the display is not initialised, when the device has failed,
// or when a blit or present fails.
bool DDInterface::Redraw(const TRect<int>* changedRect)
{
    const ScopedLock lock(mCritSect);
    if (!mInitialized)
        return false;
    mInRedraw = true;
    if (mIs3D) {
        // A device error ends 3-D mode here. This frame is not shown, and the false result is the
        // caller's sign to set the display up again or carry on without the device.
        if (!mD3DInterface->mLastError.empty()) {
            mInRedraw = false;
            mIs3D = false;
            return false;
        }
        mD3DInterface->FinishScene();
    }

    // On the device the frame goes from the render target to the window without
    // leaving it: drawn into the window's frame with the cursor on top, and shown.
    if (PresentsFromDevice()) {
        // The cursor is drawn in a window and in the swap case; while the GDI surface is shown it
        // is left out, as in the memory routes below.
        const bool fullscreenFlip = !mIsWindowed && !mApp->GdiSurfaceShown();
        mCursorX = mNextCursorX;
        mCursorY = mNextCursorY;
        const HResult result = PresentDevice(mIsWindowed || fullscreenFlip);
        mInRedraw = false;
        return !CheckDDError(result, mIsWindowed    ? "Redraw Windowed"
                                     : fullscreenFlip ? "Redraw FullScreen Flip"
                                                      : "Redraw FullScreen Blt");
    }

    // The secondary and draw surfaces are the draw buffer's size, so the frame
    // reaches them 1:1; the presenter does the scaling.
    SurfaceRect rect{0, 0, mWidth, mHeight};
    // With bars on the screen the changed rectangle is ignored and the whole buffer is sent.
    if (changedRect && !mIsWidescreen)
        rect = {changedRect->mX, changedRect->mY, changedRect->mX + changedRect->mWidth,
                changedRect->mY + changedRect->mHeight};

    // Waits for drawing still under way; on the device's target the read-back of the blit below does.
    SurfaceDesc desc;
    if (!mDrawSurface->IsTarget() && !Failed(mDrawSurface->Lock(desc)))
        mDrawSurface->Unlock();

    HResult result = DD_OK;
    const char* description = "Redraw Windowed";
    if (mIsWindowed) {
        mCursorX = mNextCursorX;
        mCursorY = mNextCursorY;
        NativeSurface& source = mVideoOnlyDraw ? *mSecondarySurface : *mDrawSurface;
        // The cursor goes into the very surface that is drawn on, so it is copied with the frame
        // and then taken out again below; otherwise it would stay in the picture.
        DrawCursorTo(source);
        result = mPrimarySurface->Blt(rect, source, rect, false);
        if (!mVideoOnlyDraw && mHaveSavedArea) {
            RestoreCursorArea(source);
            // Set again so that the flag is true after the restore, whatever the restore did to
            // it.
            mHaveSavedArea = true;
        }
        if (!Failed(result))
            result = PresentPrimary();
    } else if (!mApp->GdiSurfaceShown()) {
        description = "Redraw FullScreen Flip";
        if (!mVideoOnlyDraw)
            result = mSecondarySurface->Blt(rect, *mDrawSurface, rect, false);
        mCursorX = mNextCursorX;
        mCursorY = mNextCursorY;
        // Here the cursor goes onto the secondary surface, so the draw surface never carries it
        // and needs no restoring. In video-only mode the frame is already there and the blit is
        // left out.
        DrawCursorTo(*mSecondarySurface);
        if (!Failed(result)) {
            // The swap is made only after a good blit, so a failed one leaves the shown frame in
            // the primary.
            mPrimarySurface->SwapPixels(*mSecondarySurface);
            result = PresentPrimary();
        }
    } else {
        description = "Redraw FullScreen Blt";
        result = mPrimarySurface->Blt(rect, *mDrawSurface, rect, false);
        if (!Failed(result))
            result = PresentPrimary();
    }
    mInRedraw = false;
    return !CheckDDError(result, description);
}

// Turns a display position into a draw buffer position; before Init has succeeded the values stay
// unchanged. With a rectangle at 240 of width 1440 and a buffer 800 wide, x = 960 gives 720 * 800
// / 1440 = 400. Nothing is clamped: x = 100, on the left bar, gives -77.
void DDInterface::WindowToApp(int& x, int& y) const
{
    if (!mInitialized || mPresentationRect.mWidth == 0 || mPresentationRect.mHeight == 0)
        return;
    x = int(int64_t(x - mPresentationRect.mX) * mWidth / mPresentationRect.mWidth);
    y = int(int64_t(y - mPresentationRect.mY) * mHeight / mPresentationRect.mHeight);
}

uint32_t DDInterface::RGBToNative(uint32_t rgb) const
{
    // The product is made in 64 bits, so a mask in the top byte cannot overflow. The top byte of
    // the input is ignored.
    const auto channel = [](uint64_t c, uint64_t mask) { return uint32_t((c * mask / 255) & mask); };
    return channel((rgb >> 16) & 0xFF, mRedMask) | channel((rgb >> 8) & 0xFF, mGreenMask) |
           channel(rgb & 0xFF, mBlueMask);
}

void DDInterface::Remove3DData(MemoryImage* image)
{
    // The destructor resets the 3-D interface, so an image let go during teardown can arrive when
    // there is none.
    if (mD3DInterface)
        mD3DInterface->RemoveImage(image);
}

void DisplayHost::Remove3DData(MemoryImage* image)
{
    if (DDInterface* display = GetDDInterface())
        display->Remove3DData(image);
}

bool DisplayHost::ReadTextureBits(MemoryImage* image, uint32_t* bits)
{
    DDInterface* display = GetDDInterface();
    // False when there is no display or no 3-D interface, and bits is then left untouched.
    return display && display->mD3DInterface && display->mD3DInterface->RecoverBits(image, bits);
}

void DDInterface::AddDDImage(DDImage* image)
{
    const ScopedLock lock(mCritSect);
    // The set holds plain pointers and owns nothing, so an image must be removed before it is
    // destroyed.
    mDDImageSet.insert(image);
}

void DDInterface::RemoveDDImage(DDImage* image)
{
    const ScopedLock lock(mCritSect);
    mDDImageSet.erase(image);
}

// Copies part of a bitmap onto the whole surface, stretching by nearest pixel if the sizes differ.
// Each pixel is overwritten without blending. Returns false for a null argument, a rectangle
// outside the bitmap or a failed lock.
bool DDInterface::CopyBitmapToSurface(NativeSurface* surface, MemoryImage* bitmap, int sourceX, int sourceY,
                                      int width, int height)
{
    const ScopedLock lock(mCritSect);
    if (!surface || !bitmap)
        return false;
    // Zero stands for the full width, not for the rest of the row: with a bitmap 100 wide and
    // sourceX 10, the check below sees 110 > 100 and refuses.
    if (width == 0)
        width = bitmap->GetWidth();
    if (height == 0)
        height = bitmap->GetHeight();
    if (sourceX < 0 || sourceY < 0 || width <= 0 || height <= 0 || sourceX + width > bitmap->GetWidth() ||
        sourceY + height > bitmap->GetHeight())
        return false;
    SurfaceDesc desc;
    if (Failed(surface->Lock(desc)))
        return false;
    const uint32_t* bits = bitmap->GetBits();
    const bool sameSize = width == desc.width && height == desc.height;
    const int copyWidth = sameSize ? width : desc.width;
    const int copyHeight = sameSize ? height : desc.height;
    for (int y = 0; y < copyHeight; ++y) {
        // Scaling rounds down, so the last row stays inside the source: 50 rows onto 100 map y =
        // 99 to 49. The product is made in 64 bits to avoid overflow.
        const int sy = sourceY + (sameSize ? y : int(int64_t(y) * height / desc.height));
        uint8_t* row = desc.pixels + size_t(y) * size_t(desc.pitch);
        for (int x = 0; x < copyWidth; ++x) {
            const int sx = sourceX + (sameSize ? x : int(int64_t(x) * width / desc.width));
            const uint32_t value = DDImage::ToSurfaceValue(
                bits[size_t(sy) * size_t(bitmap->GetWidth()) + size_t(sx)], *this, desc.format);
            if (desc.format.bitCount == 16) {
                // A 16-bit surface takes only the low half of the converted value; memcpy avoids
                // any demand on the row's alignment.
                const uint16_t narrow = uint16_t(value);
                std::memcpy(row + size_t(x) * 2, &narrow, 2);
            } else if (desc.format.bitCount == 32) {
                std::memcpy(row + size_t(x) * 4, &value, 4);
            }
        }
    }
    surface->Unlock();
    return true;
}

} // namespace Lume
