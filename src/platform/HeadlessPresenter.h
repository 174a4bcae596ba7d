// A presenter without a screen: it keeps the last frame, widened to 32 bits,
// for tests and screenshots of headless runs.
#pragma once

#include "platform/Presenter.h"

#include <string>
#include <vector>

namespace Lume::Platform {

class HeadlessPresenter final : public Presenter {
public:
    void Present(const FrameView& frame) override;
    bool SetVSync(bool on) override;
    bool VSync() const override { return mVSync; }

    // The last frame as packed 0xAARRGGBB rows; empty before the first.
    const std::vector<uint32_t>& Frame() const { return mFrame; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    uint64_t FrameCount() const { return mFrameCount; }
    // Throws std::runtime_error naming the file, or when no frame was presented.
    void WritePng(const std::string& path) const;

private:
    std::vector<uint32_t> mFrame;
    int mWidth = 0;
    int mHeight = 0;
    uint64_t mFrameCount = 0;
    bool mVSync = false;
};

} // namespace Lume::Platform
