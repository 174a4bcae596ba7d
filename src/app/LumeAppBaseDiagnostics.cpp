// The application's diagnostic tools: screenshots, the image report, the video
// statistics, the developer overlays, product versions and the screen-saver filter.
#include "app/DebugOverlays.h"
#include "app/Diagnostics.h"
#include "app/ImageReport.h"
#include "app/LumeAppBase.h"
#include "app/ScreenSaverFilter.h"
#include "common/FileUtils.h"
#include "common/HostPath.h"
#include "common/Log.h"
#include "common/PathUtils.h"
#include "common/SystemInfo.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/NativeSurface.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/Message.h"
#include "platform/MessageBox.h"
#include "sound/SoundManager.h"
#include "widgets/SysFont.h"
#include "widgets/WidgetManager.h"

#include <filesystem>
#include <vector>

namespace Lume {

namespace {

// Lets the screen-saver filter ask about the application without knowing its type. It holds only a
// reference and reads the members at each call, so the answers follow the current state. The
// application owns this object and therefore outlives the reference.
class AppScreenSaverHost : public ScreenSaverHost {
public:
    explicit AppScreenSaverHost(LumeAppBase& app) : mApp(app) {}

    bool IsMainWindow(const Platform::Window* window) override { return window == mApp.mpWindow.get(); }
    bool CursorScreenPosition(int& x, int& y) override
    {
        // Without a desktop object the answer is false and x and y are not written.
        return mApp.mpDesktop && mApp.mpDesktop->CursorScreenPosition(x, y);
    }
    // The close is queued as a message and not carried out here, so the filter can finish the
    // message it is handling. The window argument is ignored.
    void PostClose(const Platform::Window*) override { mApp.PostWindowMessage(Message{WM_CLOSE, 0, 0}); }
    uint32_t LastMonitorPowerTick() override { return mApp.muMonitorPowerTick; }

private:
    LumeAppBase& mApp;
};

} // namespace

std::string LumeAppBase::GetFileProductVersion(const std::string& path)
{
    return ProductVersionOf(path, LUME_VERSION);
}

void LumeAppBase::TakeScreenshot()
{
    if (!mpDisplay || !mpDisplay->mDrawSurface)
        return;
    const std::string folder = GetAppDataFolder() + "_screenshots";
    MakeDirs(folder);
    // Numbering continues after the value found: a largest number of 7 gives image8.png, and gaps
    // below it are not filled.
    const int number = LargestScreenshotNumber(ToHostPath(folder)) + 1;
    const std::string path = ToHostPath(folder + "/image" + std::to_string(number) + ".png");

    // The draw surface is lent to a temporary image for one read, so the pixels
    // come back through the surface image's own read-back rule.
    std::shared_ptr<NativeSurface> surface = std::move(mpDisplay->mDrawSurface);
    DDImage image(mpDisplay.get());
    image.SetSurface(surface);
    uint32_t* pixels = image.GetBits();
    image.DeleteDDSurface();
    // The display gets its surface back before the pixels are checked, so a failed read does not
    // leave it without one.
    mpDisplay->mDrawSurface = std::move(surface);
    if (!pixels)
        return;
    WritePixelsAsPNG(path, image.mWidth, image.mHeight, pixels);
    // Reading back and encoding take time; clearing the backlog keeps the application from
    // catching up on the updates missed meanwhile.
    ClearUpdateBacklog(false);
}

void LumeAppBase::WriteImageReport()
{
    const std::string folder = GetAppDataFolder() + "_dump";
    const std::string hostFolder = ToHostPath(folder);
    std::error_code error;
    // This must come before DeleteTree, which would otherwise be pointed at a link's path.
    // symlink_status looks at the link itself and not at its target, and the error_code form
    // reports a failure without throwing. A folder that does not exist yet is no link, so the
    // report goes on.
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(hostFolder, error))) {
        LogFormat("Image report: %s is a link; nothing was written", hostFolder.c_str());
        return;
    }
    DeleteTree(folder);
    MakeDirs(folder);

    // Held throughout, so that the loading thread cannot destroy a listed image
    // meanwhile; the lock is re-entrant for the copies the report makes.
    ScopedLock lock(GetDisplayCritSect());
    std::vector<ImageReportEntry> images;
    for (MemoryImage* image : mImageSet) {
        const DDImage* surfaceImage = dynamic_cast<const DDImage*>(image);
        const bool hasSurface = surfaceImage && surfaceImage->mSurface;
        // Surface memory is counted at four bytes a pixel: 640 by 480 gives 1228800. Widening
        // before the multiplication keeps large images from overflowing an int. Plain memory
        // images and those without a surface count as 0.
        images.push_back({image, hasSurface ? 4 * int64_t(image->mWidth) * image->mHeight : 0});
    }
    WriteImageReportFiles(hostFolder, images, AscTimeText(Time64()));
}

void LumeAppBase::ShowVideoStats()
{
    VideoStats stats;
    stats.is3D = Is3DAccelerated();
    stats.verdict = Is3DRecommended() ? "Recommended" : Is3DSupported() ? "Supported" : "Unsupported";
    {
        // The lock covers only the counting. It is released before the message box opens, so other
        // threads that need it are not held up while the box is on screen.
        ScopedLock lock(GetDisplayCritSect());
        stats.numImages = int(mImageSet.size());
        for (const MemoryImage* image : mImageSet) {
            if (!image->mTextureData)
                continue;
            const int64_t bytes = image->mTextureData->mTextureBytes;
            stats.textureBytes += bytes;
            const int code = image->mTextureData->mFormat;
            // Codes 1, 2, 4 and 8 go to slots 0 to 3, so code 4 is counted in slot 2. Another code
            // still adds to the total bytes, but to no slot.
            const int slot = code == 1 ? 0 : code == 2 ? 1 : code == 4 ? 2 : code == 8 ? 3 : -1;
            if (slot >= 0) {
                ++stats.formatImages[slot];
                stats.formatBytes[slot] += bytes;
            }
        }
    }
    stats.numSounds = mpSoundManager ? mpSoundManager->CountLoadedSounds() : 0;
    // No video-memory query exists here: the video-memory line reads 0.
    MessageBoxNarrow(VideoStatsText(stats), "Video Stats", MB_OK);
    // The tick is read after the message box call has returned, so the time spent there is not
    // counted as time since the last display change.
    miLastDisplayChange = Platform::GetClock().Ticks();
}

std::unique_ptr<Font> LumeAppBase::CreateOverlayFont()
{
    return std::make_unique<SysFont>(this, "Tahoma", 8, 0, false, false, false);
}

// The overlays are built on first use. Both callbacks capture this, which holds because the
// application owns the object that keeps them.
DebugOverlays& LumeAppBase::GetDebugOverlays()
{
    if (!mpDebugOverlays) {
        mpDebugOverlays = std::make_unique<DebugOverlays>(
            [this] { return CreateOverlayFont(); },
            [this](int width, int height) -> std::unique_ptr<MemoryImage> {
                // The display is looked up each time an image is wanted, not when the overlays are
                // built. Without one, a plain memory image serves.
                if (!mpDisplay) {
                    auto image = std::make_unique<MemoryImage>(this);
                    image->Create(width, height);
                    return image;
                }
                // In 2-D the image lives in a display surface.
                auto image = std::make_unique<DDImage>(mpDisplay.get());
                image->Create(width, height);
                image->SetImageMode(false, false);
                image->SetVolatile(true);
                image->mPurgeBits = false;
                // The flags are set before PurgeBits is called, so they are already in force when
                // it runs.
                image->mSurfaceWanted = true;
                image->PurgeBits();
                return image;
            });
    }
    return *mpDebugOverlays;
}

void LumeAppBase::UpdateDebugOverlays()
{
    DebugOverlays& overlays = GetDebugOverlays();
    // Mode 0 shows the frame rate and any other mode the mouse position, which needs the widget
    // manager. The demo time below is independent of the mode.
    if (miFpsMode == 0)
        overlays.DrawFrameRate();
    else if (mpWidgetManager)
        overlays.DrawMousePosition(mpWidgetManager->mLastMouseX, mpWidgetManager->mLastMouseY);
    if (mbPlayingDemo)
        overlays.DrawDemoTime(miDemoLength, miUpdateCount, miFrameTime, mdUpdateMultiplier);
}

void LumeAppBase::DrawDebugOverlays()
{
    // Tests the pointer and does not call GetDebugOverlays, so drawing does not create the
    // overlays; there is nothing to show until they have been requested elsewhere.
    if (!mpDebugOverlays || !mpDisplay || !mpDisplay->GetScreenImage())
        return;
    Graphics graphics(mpDisplay->GetScreenImage());
    int x = 0;
    int y = 0;
    if (MemoryImage* overlay = mpDebugOverlays->GetOverlayImage()) {
        mpDebugOverlays->OverlayPosition(miWidth, miHeight, x, y);
        graphics.DrawImage(overlay, x, y);
    }
    MemoryImage* demoTime = mpDebugOverlays->GetDemoTimeImage();
    // An image from an earlier playback may still exist, so the playing flag is tested as well.
    if (mbPlayingDemo && demoTime) {
        mpDebugOverlays->DemoTimePosition(miWidth, miHeight, x, y);
        graphics.DrawImage(demoTime, x, y);
    }
}

bool LumeAppBase::ScreenSaverFilter(uint32_t message, uint32_t wParam, int32_t lParam, int32_t& result,
                                    const Platform::Window* window)
{
    if (!mpScreenSaverFilter) {
        // The host is created first because the filter is built on a reference to it. Both are
        // kept, so the same filter sees all later messages.
        mpScreenSaverHost = std::make_unique<AppScreenSaverHost>(*this);
        // The qualifier is needed: inside this class the plain name means the member function, not
        // the type.
        mpScreenSaverFilter = std::make_unique<Lume::ScreenSaverFilter>(*mpScreenSaverHost);
    }
    return mpScreenSaverFilter->Filter(message, wParam, lParam, result, window);
}

void LumeAppBase::PostWindowMessage(const Message& message)
{
    // The message is only queued, in order of arrival; nothing is dispatched here.
    mPostedMessages.push_back(message);
}

} // namespace Lume
