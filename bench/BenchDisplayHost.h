// The application as a display sees it, for benchmarks: a 1024 x 768 32-bit
// draw buffer whose every image counts as a resource.
#pragma once

#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/DisplayHost.h"

#include <string>

namespace Lume::Bench {

class BenchDisplayHost : public DisplayHost {
public:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;

    int DrawWidth() const override { return kWidth; }
    int DrawHeight() const override { return kHeight; }
    int ColorDepth() const override { return 32; }
    void SetVSyncBroken(bool) override {}
    void SetScreenRect(const TRect<int>&) override {}
    bool GdiSurfaceShown() const override { return false; }
    int CursorBufferWidth() const override { return mCursorArea; }
    int CursorBufferHeight() const override { return mCursorArea; }
    DDInterface* GetDDInterface() override { return mDisplay; }
    const NativeDisplay& GetNativeDisplay() const override { return *mDisplay; }
    CriticalSection& GetDisplayCritSect() override { return mDisplay->mCritSect; }
    MemoryImage* CreateEmptySurfaceImage() override { return new DDImage(mDisplay); }
    MemoryImage* LoadImageFile(const std::string&, bool) override { return nullptr; }
    bool IsResourceImage(const Image*) const override { return true; }

    // The side of the cursor's save areas.
    int mCursorArea = 64;
    DDInterface* mDisplay = nullptr;
};

} // namespace Lume::Bench
