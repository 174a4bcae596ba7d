/*
 * Keeps the latest frame in memory along three paths: a plain present widens it at once, a placed
 * present copies its rows and leaves the widening to Frame(), and a device present reads the
 * picture back from the device. All three share the size and the frame count, and mFrameFromPlaced
 * tells whether mFrame still has to be rebuilt from mPlacedPixels. Scripted flags make placed and
 * device presents, display modes and device creation fail on demand.
 */
#include "platform/HeadlessPresenter.h"

#include "platform/PngWriter.h"
#include "platform/SdlRenderDevice.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace Lume::Platform {

const std::vector<uint32_t>& HeadlessPresenter::Frame() const
{
    // Clearing the flag makes later calls return the same buffer without converting again, until
    // the next placed present sets it. The method is const, which is why the buffer and the flag
    // are mutable.
    if (mFrameFromPlaced) {
        mFrameFromPlaced = false;
        const size_t width = size_t(mWidth);
        // The placed copy has no padding, so its row stride is just the pixel bytes: at 2 bytes
        // per pixel and a width of 640, row 3 starts at byte 3840.
        const size_t rowBytes = width * size_t(BytesPerPixel(mPlacedFormat));
        mFrame.resize(width * size_t(mHeight));
        for (size_t y = 0; y < size_t(mHeight); ++y)
            ConvertRowToArgb(mPlacedPixels.data() + rowBytes * y, mPlacedFormat, mFrame.data() + width * y, mWidth);
    }
    return mFrame;
}

void HeadlessPresenter::Present(const FrameView& frame)
{
    if (!frame.pixels || frame.width <= 0 || frame.height <= 0)
        return;
    // A conversion still pending from an earlier placed present must be dropped, or Frame() would
    // overwrite this picture with the older one.
    mFrameFromPlaced = false;
    mWidth = frame.width;
    mHeight = frame.height;
    mFrame.resize(size_t(frame.width) * size_t(frame.height));
    const auto* row = static_cast<const uint8_t*>(frame.pixels);
    for (int y = 0; y < frame.height; ++y, row += frame.pitch)
        ConvertRowToArgb(row, frame.format, mFrame.data() + size_t(y) * size_t(frame.width), frame.width);
    ++mFrameCount;
}

bool HeadlessPresenter::Present(const FrameView& frame, const Placement& placement)
{
    // Both refusals come before any member changes, so a failed present leaves the last frame, its
    // placement and the counts as they were.
    if (mFailPresents)
        return false;
    if (!frame.pixels || frame.width <= 0 || frame.height <= 0)
        return false;
    // The placed copy is kept; its 32-bit form is made only when someone looks at it, so
    // that a headless game idling at 70 frames a second does not widen each one.
    mWidth = frame.width;
    mHeight = frame.height;
    ++mFrameCount;
    const size_t rowBytes = size_t(frame.width) * size_t(BytesPerPixel(frame.format));
    mPlacedPixels.resize(rowBytes * size_t(frame.height));
    // The source advances by its pitch and the copy by rowBytes: with a pitch of 1312 and 1280
    // bytes of pixels, 32 bytes of padding are skipped per row.
    const auto* row = static_cast<const uint8_t*>(frame.pixels);
    for (int y = 0; y < frame.height; ++y, row += frame.pitch)
        std::memcpy(mPlacedPixels.data() + rowBytes * size_t(y), row, rowBytes);
    mPlacedFormat = frame.format;
    // Set on every successful placed present, so several in a row cost one conversion at most,
    // made from the newest copy.
    mFrameFromPlaced = true;
    mPlacement = placement;
    ++mPlacedCount;
    return true;
}

bool HeadlessPresenter::RefreshRate(int& hertz) const
{
    // On failure hertz keeps the caller's value; a scripted rate of 0 still counts as an answer.
    if (mRefreshRate < 0)
        return false;
    hertz = mRefreshRate;
    return true;
}

bool HeadlessPresenter::SetDisplayMode(int width, int height, int bitsPerPixel)
{
    // Just 16 and 32 bits can be accepted, and 16 bits is turned down only when all modes are
    // refused. A refusal keeps the last accepted mode.
    if (mRefuseAllModes || (bitsPerPixel == 32 && mRefuse32Bits) ||
        (bitsPerPixel != 32 && bitsPerPixel != 16))
        return false;
    mModeWidth = width;
    mModeHeight = height;
    mModeBits = bitsPerPixel;
    return true;
}

void HeadlessPresenter::RefuseDisplayModes(bool refuse32Bits, bool refuseAll)
{
    mRefuse32Bits = refuse32Bits;
    mRefuseAllModes = refuseAll;
}

bool HeadlessPresenter::SetVSync(bool on)
{
    mVSync = on;
    return true;
}

void HeadlessPresenter::WritePng(const std::string& path) const
{
    // Going through Frame() rather than mFrame runs any conversion still pending.
    const std::vector<uint32_t>& frame = Frame();
    if (frame.empty())
        throw std::runtime_error("Cannot write \"" + path + "\": no frame was presented");
    // The namespace is spelled out because the member of the same name hides the free function
    // here.
    Platform::WritePng(path, frame.data(), mWidth, mHeight);
}

bool HeadlessPresenter::DeviceOutputSize(RenderDevice& device, const Placement& placement, int& width,
                                         int& height)
{
    int deviceWidth = 0;
    int deviceHeight = 0;
    if (!device.OutputSize(deviceWidth, deviceHeight))
        return false;
    // Each side is limited on its own, so the read stays within the device's output: a 1920 x 1080
    // target on a 1280 x 1024 device gives 1280 x 1024.
    width = std::min(placement.targetWidth, deviceWidth);
    height = std::min(placement.targetHeight, deviceHeight);
    return width > 0 && height > 0;
}

bool HeadlessPresenter::PresentDevice(RenderDevice& device, const Placement& placement)
{
    int width = 0;
    int height = 0;
    if (mFailPresents || !DeviceOutputSize(device, placement, width, height))
        return false;
    // Reading into a local buffer keeps the previous frame intact if the read or the device's
    // present fails. The read comes first, and its failure skips the present.
    std::vector<uint32_t> frame(size_t(width) * size_t(height));
    if (device.ReadTarget(0, DeviceRect{0, 0, width, height}, frame.data(), width * 4) != DeviceResult::Ok ||
        device.Present() != DeviceResult::Ok)
        return false;
    mFrame = std::move(frame);
    mFrameFromPlaced = false;
    mWidth = width;
    mHeight = height;
    ++mFrameCount;
    // The picture is also stored as the placed copy, already at 4 bytes per pixel, so
    // PlacedPixels() and PlacedFormat() describe this frame too.
    mPlacedPixels.resize(mFrame.size() * 4);
    std::memcpy(mPlacedPixels.data(), mFrame.data(), mPlacedPixels.size());
    mPlacedFormat = PixelFormat::Argb8888;
    mPlacement = placement;
    ++mPlacedCount;
    return true;
}

std::unique_ptr<RenderDevice> HeadlessPresenter::CreateRenderDevice()
{
    if (mRefuseRenderDevices)
        return nullptr;
    // A std::runtime_error while the device is set up gives the same null result as a scripted
    // refusal; other exceptions pass through.
    try {
        // A scripted desktop with a zero or negative side still asks for a device of at least 1 x
        // 1.
        const int width = std::max(mDesktop.width, 1);
        const int height = std::max(mDesktop.height, 1);
        // LUME_HEADLESS_DEVICE=window: the device on a hidden window of the desktop's
        // renderer (a real driver), else SDL's software renderer in memory.
        const char* where = std::getenv("LUME_HEADLESS_DEVICE");
        auto device = where != nullptr && std::strcmp(where, "window") == 0
                          ? std::make_unique<SdlRenderDevice>(width, height, SdlRenderDevice::HiddenWindow{})
                          : std::make_unique<SdlRenderDevice>(width, height);
        device->SetScript(mDeviceScript);
        return device;
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

} // namespace Lume::Platform
