#include "platform/HeadlessPresenter.h"

#include "platform/PngWriter.h"

#include <stdexcept>

namespace Lume::Platform {

void HeadlessPresenter::Present(const FrameView& frame)
{
    if (!frame.pixels || frame.width <= 0 || frame.height <= 0)
        return;
    mWidth = frame.width;
    mHeight = frame.height;
    mFrame.resize(size_t(frame.width) * size_t(frame.height));
    const auto* row = static_cast<const uint8_t*>(frame.pixels);
    for (int y = 0; y < frame.height; ++y, row += frame.pitch)
        ConvertRowToArgb(row, frame.format, mFrame.data() + size_t(y) * size_t(frame.width), frame.width);
    ++mFrameCount;
}

bool HeadlessPresenter::SetVSync(bool on)
{
    mVSync = on;
    return true;
}

void HeadlessPresenter::WritePng(const std::string& path) const
{
    if (mFrame.empty())
        throw std::runtime_error("Cannot write \"" + path + "\": no frame was presented");
    Platform::WritePng(path, mFrame.data(), mWidth, mHeight);
}

} // namespace Lume::Platform
