/*
 * Decides whether a render device can be used, by drawing known colours into a small offscreen
 * target, reading them back and comparing. TestD3D drives a run: Setup gathers the device's
 * identity, consults the cached verdict and creates the surfaces, then the blend tests run in a
 * chain that stops at the first failure. Device errors travel as TestException and end up in
 * failureReason, which blocks, while warning only informs. The order matters at the end of a run:
 * the verdict is written while mHasKey still holds, then the handles are destroyed, and only then
 * is the device pointer dropped.
 */
#include "graphics/D3DTester.h"

#include "graphics/D3DInterface.h"
#include "platform/SettingsStore.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace Lume {

using Platform::BlendFactor;
using Platform::DeviceResult;

namespace {

constexpr const char* kCacheKey = "Test3D\\";
constexpr int kTextureSize = 64;
constexpr int kSurfaceSize = 100;

std::string Lower(std::string text)
{
    // The cast matters because std::tolower is undefined for negative values, which a plain char
    // above 127 can be.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Case-insensitive substring search. An empty pattern matches everything, so callers that read
// patterns from outside must skip empty ones.
bool Contains(const std::string& text, const std::string& pattern)
{
    return Lower(text).find(Lower(pattern)) != std::string::npos;
}

// Squared RGB distance with alpha ignored. Two colours that differ by 16 in all three channels
// give 3 * 256 = 768, which the callers' "> 768" test still accepts.
int Distance(uint32_t a, uint32_t b)
{
    const int dr = int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF);
    const int dg = int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF);
    const int db = int(a & 0xFF) - int(b & 0xFF);
    return dr * dr + dg * dg + db * db;
}

// Turns a failed device call into a TestException, so callers can list device steps one after
// another without testing each result.
void Check(DeviceResult result, const std::string& operation)
{
    DXError(DeviceResultToHResult(result), operation);
}

std::string Trim(const std::string& line)
{
    const auto first = line.find_first_not_of(" \t\r\n\v\f");
    // A line made only of whitespace becomes empty, and MatchCardList then skips it.
    if (first == std::string::npos)
        return {};
    const auto last = line.find_last_not_of(" \t\r\n\v\f");
    return line.substr(first, last - first + 1);
}

// 1: a pattern of the list matches; 0: none does; -1: no list.
int MatchCardList(const std::string& path, const std::string& description)
{
    // Binary mode leaves any carriage return at the end of a line; Trim removes it before the
    // comparison.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return -1;
    std::string line;
    while (std::getline(file, line)) {
        // Lines are read in pieces of up to 3,999 characters.
        for (size_t at = 0; at < line.size() || at == 0; at += 3999) {
            // Each piece is a pattern of its own. A line of 5,000 characters is tried as 3,999 and
            // then 1,001 characters, and a match in either one counts.
            const std::string pattern = Trim(line.substr(at, 3999));
            if (!pattern.empty() && Contains(description, pattern))
                return 1;
            if (line.empty())
                break;
        }
    }
    return 0;
}

// Where a channel mask's highest bit must land: bit 23, 15 or 7.
uint32_t ConvertChannel(uint32_t pixel, uint32_t mask, int topBit)
{
    // Without a set bit the search below would run past bit 0.
    if (mask == 0)
        return 0;
    int high = 31;
    while (!(mask & (1u << high)))
        --high;
    const uint32_t value = pixel & mask;
    // Shifts the channel so that its top bit lands on topBit. Blue mask 0x001F has its top bit at
    // 4, so with topBit 7 the value 0x1F moves left by 3 and becomes 0xF8. The low bits stay zero,
    // so full 16-bit white comes back as 0xF8FCF8.
    return high >= topBit ? value >> (high - topBit) : value << (topBit - high);
}

} // namespace

// ---- D3DTestImage ------------------------------------------------------------

D3DTestImage::D3DTestImage(int width, int height)
{
    Resize(width, height);
}

void D3DTestImage::Resize(int width, int height)
{
    // Clearing first makes the following resize zero the whole image instead of keeping old
    // pixels. A width or height of zero or less leaves an empty 0 by 0 image.
    mBits.clear();
    mWidth = mHeight = 0;
    if (width > 0 && height > 0) {
        mBits.resize(size_t(width) * size_t(height));
        mWidth = width;
        mHeight = height;
    }
}

bool D3DTestImage::operator==(const D3DTestImage& other) const
{
    // The sizes are compared too, since a 2 by 3 and a 3 by 2 image can hold the same run of
    // pixels.
    return mWidth == other.mWidth && mHeight == other.mHeight && mBits == other.mBits;
}

// The rectangle is not clipped here, so it must lie inside the image.
void D3DTestImage::FillRect(int x, int y, int w, int h, uint32_t color)
{
    for (int row = y; row < y + h; ++row)
        for (int column = x; column < x + w; ++column)
            At(column, row) = color;
}

// Even columns are opaque black and odd ones opaque white, the same parity that CountStripeErrors
// expects.
void D3DTestImage::FillStripes()
{
    for (int y = 0; y < mHeight; ++y)
        for (int x = 0; x < mWidth; ++x)
            At(x, y) = (x & 1) ? 0xFFFFFFFFu : 0xFF000000u;
}

// Answers two separate questions about the top-left w by h pixels: the return value counts those
// too far from color, while allEqual tells whether they match pixel (0, 0) exactly. A slightly
// wrong but even area therefore gives 0 and true. The area must fit in the image.
int D3DTestImage::CheckUniform(uint32_t color, int w, int h, bool& allEqual) const
{
    int distant = 0;
    allEqual = true;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (Distance(At(x, y), color) > 768)
                ++distant;
            if (At(x, y) != At(0, 0))
                allEqual = false;
        }
    return distant;
}

int D3DTestImage::CountStripeErrors(int w, int h) const
{
    int errors = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (Distance(At(x, y), (x & 1) ? 0xFFFFFFu : 0u) > 768)
                ++errors;
    return errors;
}

// ---- Helpers -------------------------------------------------------------------

void DXError(HResult result, const std::string& operation)
{
    if (Failed(result))
        throw D3DTester::TestException("DXError - " + operation + ": " + DirectXErrorName(result));
}

// Later rules override earlier ones, so their order is part of the result. A description with
// "nvidia" and "mx" ends as false, one with "mxr" as true again, and any of the listed model
// strings forces false whatever came before.
bool WantD3DScaling(const std::string& description)
{
    bool scaling = false;
    if (Contains(description, "ati"))
        scaling = true;
    if (Contains(description, "radeon"))
        scaling = true;
    if (Contains(description, "nvidia"))
        scaling = true;
    if (Contains(description, "MX")) {
        scaling = false;
        if (Contains(description, "MXR"))
            scaling = true;
    }
    for (const char* model : {"6200", "6100", "6150", "TNT"})
        if (Contains(description, model))
            scaling = false;
    return scaling;
}

// ---- D3DTester -----------------------------------------------------------------

D3DTester::~D3DTester()
{
    // After a completed TestD3D the device pointer is already null, so this call then destroys
    // nothing.
    Release();
}

// The minimum is in units of 2^20 bytes, as Setup computes them. Both values are stored with the
// cached verdict, so changing either one makes the next run test again.
void D3DTester::SetVidMemoryThresholds(uint32_t minimum, uint32_t recommended)
{
    mMinVidMemory = minimum;
    mRecVidMemory = recommended;
}

// Returns false so that a test can record the failure and end the chain in one return statement.
bool D3DTester::SetFailureReason(const std::string& text)
{
    failureReason = text;
    return false;
}

// Returns true, unlike SetFailureReason, so the chain goes on. Only one text is kept, and a later
// warning replaces it.
bool D3DTester::SetWarning(const std::string& text)
{
    warning = text;
    return true;
}

// When a demo is playing, the device is left alone and the callbacks receive the result fields as
// they stand.
void D3DTester::TestD3D(const D3DTestContext& context)
{
    mContext = context;
    if (!context.playingDemo) {
        mSaveResults = false;
        const bool ready = Setup();
        if (ready)
            RunBlendTests();
        // Setup stopped before it asked for saving: either a cached pass made the tests needless,
        // or it failed early, for instance for lack of memory. The result counts as new only if no
        // earlier verdict is stored. Checking mHasKey first also guards the settings pointer.
        if (!ready && useRegistryCache && !mSaveResults) {
            Platform::SettingValue ignored;
            resultIsNew = !(mHasKey && context.settings->Read(std::string(kCacheKey) + "FailureReason", ignored));
            mSaveResults = true;
        }
        if (mSaveResults)
            WriteRegistry();
        // Must follow WriteRegistry, because Release clears mHasKey, and must precede the reset of
        // the device pointer, which it needs to destroy the handles.
        Release();
    }
    // The device and the settings are the caller's and may go once the run is over.
    mContext.device = nullptr;
    mContext.settings = nullptr;
    if (context.syncString) {
        context.syncString(failureReason);
        context.syncString(warning);
    }
    if (context.syncBool)
        context.syncBool(resultIsNew);
}

// Handles are zeroed once destroyed, so repeated calls do no harm.
void D3DTester::Release()
{
    if (mContext.device) {
        for (Platform::DeviceHandle* handle : {&mTestSurface, &mTexture1, &mTexture2})
            if (*handle) {
                mContext.device->DestroyTexture(*handle);
                *handle = 0;
            }
    }
    mHasKey = false;
}

// True means that the blend tests should run. False does not always mean failure: a cached pass
// also returns false, with failureReason empty.
bool D3DTester::Setup()
{
    try {
        // Has to come before mHasKey is set below, since it resets that flag.
        Release();
        driverYear = 0;
        Platform::RenderDevice* device = mContext.device;
        // mHasKey implies a non-null settings pointer, and ReadRegistry and WriteRegistry rely on
        // that.
        if (useRegistryCache && mContext.settings && mContext.settings->IsEnabled())
            mHasKey = true;
        if (!device)
            return SetFailureReason("No DirectDrawCreateEx");

        const Platform::DeviceIdentity identity = device->Identity();
        displayGuid = identity.id;
        driverName = identity.driverPath;
        description = identity.description;
        wantD3DScaling = WantD3DScaling(description);

        desktopMatchesApp =
            mContext.desktopWidth == mContext.appWidth && mContext.desktopHeight == mContext.appHeight;

        uint64_t total = 0;
        if (device->VideoMemory(total)) {
            // Adds the desktop's own size to the reported total and converts to units of 2^20
            // bytes. A 1024 by 768 desktop at 32 bits adds 3 to a total of 61, giving 64. The
            // 64-bit casts keep the product from overflowing. A device that cannot report its
            // memory skips this check.
            const uint64_t memory = (uint64_t(mContext.desktopBits / 8) * uint64_t(mContext.desktopHeight) *
                                         uint64_t(mContext.desktopWidth) +
                                     total) >>
                                    20;
            if (memory < mMinVidMemory)
                return SetFailureReason("Not enough video memory.");
        }

        if (useRegistryCache && mHasKey) {
            // Only a cached pass ends the work here. A cached failure or a mismatch falls through
            // to a full test, whose result is then saved.
            if (ReadRegistry())
                return false;
            mSaveResults = true;
        }

        // Drops texts left by an earlier run or just loaded by ReadRegistry from a cached failure.
        failureReason.clear();
        warning.clear();

        if (!driverName.empty()) {
            std::error_code error;
            const auto written = std::filesystem::last_write_time(driverName, error);
            // If the file time cannot be read, driverYear stays 0, which CheckCardList treats as
            // older than 2002.
            if (!error) {
                const auto days = std::chrono::floor<std::chrono::days>(
                    std::chrono::file_clock::to_sys(written));
                driverYear = int(std::chrono::year_month_day(days).year());
            }
        }

        if (!CheckCardList())
            warning = "Unsupported video card: " + description;

        Check(device->CreateTarget(kSurfaceSize, kSurfaceSize, mTestSurface), "CreateSurface (Primary)");
        captureImage.Resize(kSurfaceSize, kSurfaceSize);
        Check(device->SetTarget(mTestSurface), "CreateDevice");

        const int formats = device->Caps().formats;
        const bool has8888 = formats & int(Platform::TextureFormat::Argb8888);
        if (!has8888) {
            warning = "A8R8G8B8 texture format not supported.";
            if (!(formats & int(Platform::TextureFormat::Argb4444)))
                return SetFailureReason("A4R4G4B4 and A8R8G8B8 texture formats not supported.");
        }
        // Also selects the texel size and packing in DrawImage, so it must agree with the format
        // the textures are created in.
        mUse32BitTextures = has8888;

        const auto format = mUse32BitTextures ? Platform::TextureFormat::Argb8888 : Platform::TextureFormat::Argb4444;
        Check(device->CreateTexture(kTextureSize, kTextureSize, format, mTexture1), "CreateSurface (TextureSurface1)");
        Check(device->CreateTexture(kTextureSize, kTextureSize, format, mTexture2), "CreateSurface (TextureSurfacd2)");
        return true;
    } catch (const TestException& exception) {
        failureReason = exception.message;
        return false;
    }
}

// The first list rejects and takes precedence. If the second list exists, it alone decides; only
// without it do the driver year and the vendor strings count.
bool D3DTester::CheckCardList()
{
    const std::string folder = mContext.cardListFolder.empty() ? std::string() : mContext.cardListFolder + "/";
    if (MatchCardList(folder + "vhwb.dat", description) == 1)
        return false;
    const int accepted = MatchCardList(folder + "vhw.dat", description);
    if (accepted >= 0)
        return accepted == 1;
    if (driverYear < 2002 && !Contains(description, "nvidia") && !Contains(description, "radeon"))
        return Contains(description, "ati ");
    return true;
}

bool D3DTester::ReadRegistry()
{
    // Stays true on each early return below, so it says that no matching entry was found, not that
    // tests were run.
    resultIsNew = true;
    if (!mHasKey)
        return false;
    const Platform::SettingsStore& store = *mContext.settings;
    const std::string key = kCacheKey;
    int32_t number = 0;
    if (!store.ReadInteger(key + "Version", number) || number != 2)
        return false;
    if (!store.ReadInteger(key + "MinVidMemory", number) || uint32_t(number) != mMinVidMemory)
        return false;
    if (!store.ReadInteger(key + "RecVidMemory", number) || uint32_t(number) != mRecVidMemory)
        return false;
    std::vector<uint8_t> guid;
    // The length is checked first because std::equal takes its range from guid alone.
    if (!store.ReadData(key + "DisplayGUID", guid) || guid.size() != 16 ||
        !std::equal(guid.begin(), guid.end(), displayGuid.begin()))
        return false;
    std::string cachedFailure;
    std::string cachedWarning;
    if (!store.ReadText(key + "FailureReason", cachedFailure) || !store.ReadText(key + "Warning", cachedWarning))
        return false;
    // The members change only after both texts have been read, so a partial entry leaves them
    // untouched.
    failureReason = cachedFailure;
    warning = cachedWarning;
    resultIsNew = false;
    return failureReason.empty();
}

// Names, types and the version number must stay in step with ReadRegistry, or the stored entry
// will never match again.
void D3DTester::WriteRegistry()
{
    if (!mHasKey)
        return;
    Platform::SettingsStore& store = *mContext.settings;
    const std::string key = kCacheKey;
    store.WriteInteger(key + "Version", 2);
    store.WriteInteger(key + "MinVidMemory", int32_t(mMinVidMemory));
    store.WriteInteger(key + "RecVidMemory", int32_t(mRecVidMemory));
    store.WriteData(key + "DisplayGUID", std::vector<uint8_t>(displayGuid.begin(), displayGuid.end()));
    store.WriteText(key + "FailureReason", failureReason);
    store.WriteText(key + "Warning", warning);
}

// ---- Blend tests -----------------------------------------------------------------

struct D3DTester::BlendTest {
    // The tests fill this struct by position, so reordering the fields changes their meaning.
    BlendFactor source;
    BlendFactor dest;
    const char* sourceText;
    const char* destText;
    // Fill values are texel colours and the Color values are vertex colours, both as ARGB; the
    // device multiplies them when drawing.
    uint32_t firstFill;
    uint32_t firstColor;
    uint32_t secondFill;
    uint32_t secondColor;
    uint32_t expected;
    // A null value selects the stripe pattern of the clipping test in place of two solid layers.
    const char* failure;
    const char* notUniform;
};

namespace {
constexpr const char* kSrcAlpha = "D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA";
constexpr const char* kInvSrcAlpha = "D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA";
constexpr const char* kDestOne = "D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE";
} // namespace

void D3DTester::RunBlendTests()
{
    (void)(TestAlphaBlend() && TestAdditiveBlend() && TestAlphaAddBlend() && TestAlphaModulatedBlend() &&
           TestClipping());
}

// Half-transparent red over opaque blue: alpha 0x80 gives red 128 and blue 255 * 127 / 255 = 127,
// so about 0x80007F, at distance 1 from the expected colour.
bool D3DTester::TestAlphaBlend()
{
    return RunBlendTest({BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, kSrcAlpha, kInvSrcAlpha, 0xFF0000FF,
                         0xFFFFFFFF, 0x80FF0000, 0xFFFFFFFF, 0x7F007F, "Alpha blend Not Supported",
                         "Alpha blend test not uniform."});
}

// The first layer adds 0x40 to the black background and the second another 0x40, giving 0x80 per
// channel.
bool D3DTester::TestAdditiveBlend()
{
    return RunBlendTest({BlendFactor::One, BlendFactor::One, "D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE", kDestOne,
                         0xFF404040, 0xFFFFFFFF, 0xFF404040, 0xFFFFFFFF, 0x808080, "Additive blend not supported.",
                         "Additive blend test not uniform."});
}

// The second layer's 0x80 is scaled by its alpha, 128 * 128 / 255 = 64, and added to the first
// layer's 0x40, giving 0x80.
bool D3DTester::TestAlphaAddBlend()
{
    return RunBlendTest({BlendFactor::SrcAlpha, BlendFactor::One, kSrcAlpha, kDestOne, 0xFF404040, 0xFFFFFFFF,
                         0x80808080, 0xFFFFFFFF, 0x808080, "AlphaAdd blend not supported.",
                         "AlphaAdd blend test not uniform."});
}

// Expects the same colour as TestAlphaBlend, but the 0x80 alpha comes from the vertex colour while
// the texels are opaque.
bool D3DTester::TestAlphaModulatedBlend()
{
    // The device always modulates the texel's alpha with the vertex colour's.
    return RunBlendTest({BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, kSrcAlpha, kInvSrcAlpha, 0xFF0000FF,
                         0xFFFFFFFF, 0xFFFF0000, 0x80FFFFFF, 0x7F007F, "AlphaModulated blend not supported.",
                         "AlphaModulated blend test not uniform."});
}

// The fills and the second colour are not used on this path. Wrong stripes lead to a warning, so
// this test fails only when a device step throws.
bool D3DTester::TestClipping()
{
    return RunBlendTest({BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, kSrcAlpha, kInvSrcAlpha, 0, 0xFFFFFFFF, 0,
                         0, 0, nullptr, "Clip problem detected."});
}

// Draws the test's layers, reads the surface back into captureImage and judges it. True lets the
// next test run, even if a warning was set.
bool D3DTester::RunBlendTest(const BlendTest& test)
{
    Platform::RenderDevice& device = *mContext.device;
    bool inScene = false;
    try {
        // A scene is drawing into the test surface.
        Check(device.SetTarget(mTestSurface), "");
        inScene = true;
        // Blending reads what is already in the target, so the expected colours hold only over
        // this black background.
        Check(device.Clear(0xFF000000), "Clear");
        Check(device.SetBlend(test.source, test.dest), test.sourceText);

        D3DTestImage image(kTextureSize, kTextureSize);
        if (!test.failure) {
            image.FillStripes();
            // Starting two pixels outside the surface exercises clipping. The even offset keeps
            // the stripe parity, as surface column 0 shows texel column 2, and 64 - 2 = 62 columns
            // and rows stay visible.
            DrawImage(image, -2, -2, test.firstColor);
        } else {
            image.FillRect(0, 0, kTextureSize, kTextureSize, test.firstFill);
            DrawImage(image, 0, 0, test.firstColor);
            image.FillRect(0, 0, kTextureSize, kTextureSize, test.secondFill);
            DrawImage(image, 0, 0, test.secondColor);
        }
        device.SetTarget(0);
        // CopyPrimary can throw as well; by then the target is already released and the handler
        // must not do it again.
        inScene = false;
        CopyPrimary();
    } catch (const TestException& exception) {
        if (inScene)
            device.SetTarget(0);
        failureReason = exception.message;
        return false;
    }

    if (!test.failure)
        return captureImage.CountStripeErrors(62, 62) == 0 || SetWarning(test.notUniform);
    bool allEqual = false;
    // A wrong colour is a failure and is checked first; a correct colour with small differences
    // between pixels is only a warning.
    if (captureImage.CheckUniform(test.expected, 10, 10, allEqual) > 0)
        return SetFailureReason(test.failure);
    return allEqual || SetWarning(test.notUniform);
}

// Cuts the image into tiles of at most 64 by 64 and sends them one by one through mTexture1. An
// image 100 pixels wide would give tiles of 64 and 36.
void D3DTester::DrawImage(const D3DTestImage& image, int left, int top, uint32_t color)
{
    Platform::RenderDevice& device = *mContext.device;
    for (int y = 0; y < image.Height(); y += kTextureSize)
        for (int x = 0; x < image.Width(); x += kTextureSize) {
            const int w = std::min(kTextureSize, image.Width() - x);
            const int h = std::min(kTextureSize, image.Height() - y);
            uint8_t* texels = nullptr;
            int pitch = 0;
            Check(device.LockTexture(mTexture1, false, texels, pitch), "Lock Texture");
            // The texture is reused, so a partial tile would otherwise leave texels of the
            // previous upload around it.
            if (w < kTextureSize || h < kTextureSize)
                for (int row = 0; row < kTextureSize; ++row)
                    std::memset(texels + size_t(row) * size_t(pitch), 0,
                                size_t(kTextureSize) * (mUse32BitTextures ? 4 : 2));
            for (int row = 0; row < h; ++row) {
                // Rows are stepped by the pitch from the lock, which may be larger than the row's
                // texel bytes.
                uint8_t* out = texels + size_t(row) * size_t(pitch);
                for (int column = 0; column < w; ++column) {
                    const uint32_t p = image.At(x + column, y + row);
                    if (mUse32BitTextures) {
                        std::memcpy(out + size_t(column) * 4, &p, 4);
                    } else {
                        // Keeps the top four bits of each channel: 0x80FF0000 becomes 0x8F00.
                        const uint16_t q = uint16_t(((p >> 16) & 0xF000) | ((p >> 12) & 0x0F00) |
                                                    ((p >> 8) & 0x00F0) | ((p >> 4) & 0x000F));
                        std::memcpy(out + size_t(column) * 2, &q, 2);
                    }
                }
            }
            Check(device.UnlockTexture(mTexture1), "Texture Unlock");

            Check(device.SetTexture(mTexture1), "SetTexture theTexture");
            // Under the older Direct3D rule, pixel centres lie on whole coordinates, so the
            // half-pixel shift puts texel centres on pixel centres. The stripes need this, being
            // one texel wide.
            const float l = float(left + x) - 0.5f;
            const float t = float(top + y) - 0.5f;
            const float u = float(w) / kTextureSize;
            const float v = float(h) / kTextureSize;
            const auto quad = Platform::UprightQuad(l, t, kTextureSize, kTextureSize, color, 0.0f, 0.0f, u, v);
            Check(device.Draw(Platform::PrimitiveType::TriangleStrip, quad.data(), 4), "DrawPrimitive");
            Check(device.SetTexture(0), "SetTexture NULL");
        }
}

void D3DTester::CopyPrimary()
{
    Platform::RenderDevice& device = *mContext.device;
    std::vector<uint32_t> pixels(size_t(kSurfaceSize) * kSurfaceSize);
    Check(device.ReadTarget(mTestSurface, {0, 0, kSurfaceSize, kSurfaceSize}, pixels.data(), kSurfaceSize * 4),
          "CopyPrimary Lock");
    // These exceptions are caught in RunBlendTest and become the failure reason.
    if (mCaptureDepth == 24)
        throw TestException("Can't test 24-bit mode.");
    if (mCaptureDepth != 32 && mCaptureDepth != 16)
        throw TestException("Invalid Color Depth");
    // The read-back is ARGB8888; a 16-bit capture sees it through 5-6-5 masks.
    const bool wide = mCaptureDepth == 32;
    const uint32_t red = wide ? 0x00FF0000 : 0xF800;
    const uint32_t green = wide ? 0x0000FF00 : 0x07E0;
    const uint32_t blue = wide ? 0x000000FF : 0x001F;
    captureImage.Resize(kSurfaceSize, kSurfaceSize);
    for (int y = 0; y < kSurfaceSize; ++y)
        for (int x = 0; x < kSurfaceSize; ++x) {
            uint32_t p = pixels[size_t(y) * kSurfaceSize + size_t(x)];
            // Packs to 5-6-5 as a 16-bit screen would. 0x80007F becomes 0x800F and expands below
            // to 0x800078, whose distance to 0x7F007F is 1 + 49 = 50, well within tolerance.
            if (!wide)
                p = ((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F);
            // Alpha is forced to opaque, so the exact pixel comparison in CheckUniform depends on
            // colour alone.
            captureImage.At(x, y) = 0xFF000000u | ConvertChannel(p, red, 23) | ConvertChannel(p, green, 15) |
                                    ConvertChannel(p, blue, 7);
        }
}

} // namespace Lume
