// What the display needs of the application: the size, depth and state it
// reads at initialisation and the fields it sets. The application derives from it.
#pragma once

#include "graphics/ImageHost.h"
#include "graphics/Rect.h"

#include <string>

namespace Lume {

namespace Platform {
class SettingsStore;
}

class DDInterface;

class DisplayHost : public ImageHost {
public:
    // The draw buffer's size and the full-screen depth asked for.
    virtual int DrawWidth() const = 0;
    virtual int DrawHeight() const = 0;
    virtual int ColorDepth() const = 0;
    virtual void SetVSyncBroken(bool broken) = 0;
    // Where the draw buffer lies on the display.
    virtual void SetScreenRect(const TRect<int>& rect) = 0;
    virtual bool GdiSurfaceShown() const = 0;
    virtual int CursorBufferWidth() const = 0;
    virtual int CursorBufferHeight() const = 0;
    // The application's display, for surface images made without one.
    virtual DDInterface* GetDDInterface() = 0;
    // The time an animated cursor image picks its cel by.
    virtual int CursorAnimationTime() const { return 0; }
    // The window is minimised as last reported; nothing is drawn through the device then.
    virtual bool WindowMinimized() const { return false; }
    // Stores a text value under the application's settings key.
    virtual void WriteSetting(const std::string& name, const std::string& text)
    {
        (void)name;
        (void)text;
    }
    // What the 3-D capability test asks of the application: its settings (the
    // test's cache is their "Test3D" sub-key; none: no cache), the demo
    // recorder's synchronisation of the outcome, whether the test is wanted and
    // whether it may switch 3-D on, the video-memory thresholds in megabytes, and
    // the hook told of an outcome that was not cached.
    virtual Platform::SettingsStore* GetSettingsStore() { return nullptr; }
    virtual bool IsPlayingDemo() const { return false; }
    virtual void DemoSyncString(std::string& value) { (void)value; }
    virtual void DemoSyncBool(bool& value) { (void)value; }
    virtual bool Wants3DTest() const { return false; }
    virtual bool Auto3D() const { return false; }
    // A developer's switch: the display's first initialisation is on the 3-D
    // device, whatever the capability test found or the player chose.
    virtual bool ForcesDevicePath() const { return false; }
    virtual int MinVideoMemory() const { return 6; }
    virtual int RecommendedVideoMemory() const { return 14; }
    virtual void Test3DChangedHook() {}
    // The display's 3-D device keeps textures of images and reads them back.
    void Remove3DData(MemoryImage* image) override;
    bool ReadTextureBits(MemoryImage* image, uint32_t* bits) override;
};

} // namespace Lume
