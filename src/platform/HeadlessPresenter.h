// A presenter without a screen: it keeps the last frame, widened to 32 bits,
// for tests and screenshots of headless runs, and plays a desktop that tests script.
#pragma once

#include "platform/Presenter.h"
#include "platform/RenderDevice.h"

#include <string>
#include <vector>

namespace Lume::Platform {

class HeadlessPresenter final : public Presenter {
public:
    void Present(const FrameView& frame) override;
    bool Present(const FrameView& frame, const Placement& placement) override;
    bool SetVSync(bool on) override;
    bool VSync() const override { return mVSync; }
    DesktopMode Desktop() const override { return mDesktop; }
    bool RefreshRate(int& hertz) const override;
    bool SetDisplayMode(int width, int height, int bitsPerPixel) override;
    // SDL's software renderer on a surface of the desktop's size.
    std::unique_ptr<RenderDevice> CreateRenderDevice() override;
    // The window is exactly the placement's target; the frame the device drew there is
    // kept as the last frame, read out of the device once per frame shown (the device
    // counts the read as DeviceCall::ReadFrame).
    bool DeviceOutputSize(RenderDevice& device, const Placement& placement, int& width, int& height) override;
    bool PresentDevice(RenderDevice& device, const Placement& placement) override;

    // The test hooks every device made here shares: call counts, failures, caps.
    DeviceScript& RenderDeviceScript() { return *mDeviceScript; }
    // The next creations give no device.
    void RefuseRenderDevices(bool refuse) { mRefuseRenderDevices = refuse; }

    // The last frame as packed 0xAARRGGBB rows; empty before the first. Not to be called
    // while another thread presents.
    const std::vector<uint32_t>& Frame() const;
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    uint64_t FrameCount() const { return mFrameCount; }
    // Throws std::runtime_error naming the file, or when no frame was presented.
    void WritePng(const std::string& path) const;

    // The desktop the display sees; 1920 x 1080 at 32 bits and 60 Hz unless scripted.
    void ScriptDesktop(const DesktopMode& desktop) { mDesktop = desktop; }
    // A negative rate makes the query fail.
    void ScriptRefreshRate(int hertz) { mRefreshRate = hertz; }
    void RefuseDisplayModes(bool refuse32Bits, bool refuseAll);
    void FailPresents(bool fail) { mFailPresents = fail; }

    // The last placed frame: its rows in their own format, packed without padding.
    const std::vector<uint8_t>& PlacedPixels() const { return mPlacedPixels; }
    PixelFormat PlacedFormat() const { return mPlacedFormat; }
    const Placement& LastPlacement() const { return mPlacement; }
    uint64_t PlacedCount() const { return mPlacedCount; }
    // Width, height and bits of the last accepted display mode; 0 before one.
    int ModeWidth() const { return mModeWidth; }
    int ModeHeight() const { return mModeHeight; }
    int ModeBits() const { return mModeBits; }

private:
    // Made from the placed copy on the first look after a placed present.
    mutable std::vector<uint32_t> mFrame;
    mutable bool mFrameFromPlaced = false;
    int mWidth = 0;
    int mHeight = 0;
    uint64_t mFrameCount = 0;
    bool mVSync = false;
    DesktopMode mDesktop{1920, 1080, PixelFormat::Argb8888, 32};
    int mRefreshRate = 60;
    bool mRefuse32Bits = false;
    bool mRefuseAllModes = false;
    bool mFailPresents = false;
    std::vector<uint8_t> mPlacedPixels;
    PixelFormat mPlacedFormat = PixelFormat::Argb8888;
    Placement mPlacement;
    uint64_t mPlacedCount = 0;
    int mModeWidth = 0;
    int mModeHeight = 0;
    int mModeBits = 0;
    std::shared_ptr<DeviceScript> mDeviceScript = std::make_shared<DeviceScript>();
    bool mRefuseRenderDevices = false;
};

} // namespace Lume::Platform
