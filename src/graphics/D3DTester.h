// Decides whether the drawing device can be trusted with hardware drawing: it
// identifies the device, checks its memory and its description against card
// lists, then renders a few blended quads into a small target, reads them back
// and compares them with the colours expected. The outcome is a failure reason
// (no hardware drawing) and a warning (works, with reservations). A pass is
// cached in the settings per device and thresholds.
#pragma once

#include "graphics/DirectXErrors.h"
#include "platform/RenderDevice.h"

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace Lume {

namespace Platform {
class SettingsStore;
}

class D3DTestImage {
public:
    D3DTestImage() = default;
    D3DTestImage(int width, int height);
    virtual ~D3DTestImage() = default;
    D3DTestImage(const D3DTestImage& other) = default;
    D3DTestImage& operator=(const D3DTestImage& other) = default;

    void Resize(int width, int height);
    bool operator==(const D3DTestImage& other) const;

    void FillRect(int x, int y, int w, int h, uint32_t color);
    // One-pixel columns: even ones opaque black, odd ones opaque white.
    void FillStripes();
    // Over the w x h pixels at the top-left: how many lie further than 768 (squared
    // RGB distance) from color, and whether all equal the first one exactly.
    int CheckUniform(uint32_t color, int w, int h, bool& allEqual) const;
    // Over the w x h pixels at the top-left: how many lie further than 768 from
    // the stripe colour of their column.
    int CountStripeErrors(int w, int h) const;

    uint32_t* Bits() { return mBits.empty() ? nullptr : mBits.data(); }
    const uint32_t* Bits() const { return mBits.empty() ? nullptr : mBits.data(); }
    uint32_t& At(int x, int y) { return mBits[size_t(y) * size_t(mWidth) + size_t(x)]; }
    uint32_t At(int x, int y) const { return mBits[size_t(y) * size_t(mWidth) + size_t(x)]; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

private:
    std::vector<uint32_t> mBits;
    int mWidth = 0;
    int mHeight = 0;
};

// What the test needs from the program around it.
struct D3DTestContext {
    Platform::RenderDevice* device = nullptr;
    // The application's settings; the cache is its "Test3D" sub-key. None: no cache.
    Platform::SettingsStore* settings = nullptr;
    int desktopWidth = 0;
    int desktopHeight = 0;
    int desktopBits = 32;
    int appWidth = 0;
    int appHeight = 0;
    bool playingDemo = false;
    // The demo recorder's synchronisation; none when there is no recorder.
    std::function<void(std::string&)> syncString;
    std::function<void(bool&)> syncBool;
    // Folder holding "vhwb.dat" and "vhw.dat"; empty for the current directory.
    std::string cardListFolder;
};

class D3DTester {
public:
    class TestException : public std::exception {
    public:
        explicit TestException(std::string text) : message(std::move(text)) {}
        std::string message;
    };

    D3DTester() = default;
    virtual ~D3DTester();
    D3DTester(const D3DTester&) = delete;
    D3DTester& operator=(const D3DTester&) = delete;

    void SetVidMemoryThresholds(uint32_t minimum, uint32_t recommended);
    void TestD3D(const D3DTestContext& context);

    // Bits per pixel the capture reads the target as (tests: 24 and others fail).
    void SetCaptureDepth(int bits) { mCaptureDepth = bits; }

    std::string failureReason;
    std::string warning;
    bool wantD3DScaling = false;
    bool desktopMatchesApp = false;
    bool resultIsNew = false;
    bool useRegistryCache = true;
    int driverYear = 0;
    std::array<uint8_t, 16> displayGuid = {};
    std::string driverName;
    std::string description;
    D3DTestImage captureImage;

private:
    bool Setup();
    void RunBlendTests();
    bool TestAlphaBlend();
    bool TestAdditiveBlend();
    bool TestAlphaAddBlend();
    bool TestAlphaModulatedBlend();
    bool TestClipping();
    void CopyPrimary();
    bool ReadRegistry();
    void WriteRegistry();
    bool CheckCardList();
    void Release();
    bool SetFailureReason(const std::string& text);
    bool SetWarning(const std::string& text);

    struct BlendTest;
    bool RunBlendTest(const BlendTest& test);
    void DrawImage(const D3DTestImage& image, int left, int top, uint32_t color);

    D3DTestContext mContext;
    Platform::DeviceHandle mTestSurface = 0;
    Platform::DeviceHandle mTexture1 = 0;
    Platform::DeviceHandle mTexture2 = 0;
    bool mHasKey = false;
    bool mSaveResults = false;
    bool mUse32BitTextures = true;
    uint32_t mMinVidMemory = 0;
    uint32_t mRecVidMemory = 0;
    int mCaptureDepth = 32;
};

// Throws a D3DTester::TestException "DXError - <operation>: <error name>" when
// the result is a failure.
void DXError(HResult result, const std::string& operation);

// Whether the full-screen picture would want scaling by the device, from the
// device description.
bool WantD3DScaling(const std::string& description);

} // namespace Lume
