// The application's part of a display for programs that have no application
// object (tools, benchmarks, tests): plain fields for what the display reads and sets.
#pragma once

#include "graphics/DisplayHost.h"

namespace Lume {

class StandaloneDisplayHost : public DisplayHost {
public:
    StandaloneDisplayHost() = default;
    StandaloneDisplayHost(int width, int height) : miWidth(width), miHeight(height) {}

    int DrawWidth() const override { return miWidth; }
    int DrawHeight() const override { return miHeight; }
    int ColorDepth() const override { return miColorDepth; }
    void SetVSyncBroken(bool broken) override { mbVSyncBroken = broken; }
    void SetScreenRect(const TRect<int>& rect) override { mScreenRect = rect; }
    bool GdiSurfaceShown() const override { return mbGdiSurfaceShown; }
    int CursorBufferWidth() const override { return miCursorBufferWidth; }
    int CursorBufferHeight() const override { return miCursorBufferHeight; }
    DDInterface* GetDDInterface() override { return mDisplay; }
    // The display's format once one is attached, 32-bit 8888 before.
    const NativeDisplay& GetNativeDisplay() const override;
    // The attached display's lock, or the host's own before one is attached.
    CriticalSection& GetDisplayCritSect() override;
    // Surface images of the attached display; memory images before one is attached.
    MemoryImage* CreateEmptySurfaceImage() override;
    // There are no image files to load without an application.
    MemoryImage* LoadImageFile(const std::string&, bool, uint32_t = 0x00FFFFFF) override { return nullptr; }

    int miWidth = 1024;
    int miHeight = 768;
    int miColorDepth = 32;
    bool mbVSyncBroken = false;
    TRect<int> mScreenRect;
    bool mbGdiSurfaceShown = false;
    int miCursorBufferWidth = 64;
    int miCursorBufferHeight = 64;
    // Set by the owner once the display exists.
    DDInterface* mDisplay = nullptr;

private:
    CriticalSection mStandaloneCritSect;
};

} // namespace Lume
