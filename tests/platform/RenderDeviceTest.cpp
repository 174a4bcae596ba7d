/*
 * Drives the SDL render device through small off-screen drawings and checks the pixels, result
 * codes and call counters that come back. A shared fixture makes, binds and clears a 32 by 32
 * target, so a drawing test picks its blend and texture, draws a quad as a triangle strip and
 * reads pixels from that target. Textures are filled between a lock and an unlock before they are
 * drawn. The device's script object replaces caps, makes a chosen call fail and holds the
 * counters, while MarkLost stands in for a lost device. Colours that went through blending or
 * format conversion are compared by distance, since rounding may shift a channel slightly.
 */
#include "platform/SdlRenderDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace Lume::Platform {
namespace {

// A square of uniform colour from (x, y) to (x + size, y + size), pixel centres on whole numbers.
std::vector<DeviceVertex> Square(float x, float y, float size, uint32_t color)
{
    // The half-pixel shift puts the edges between pixel centres, so coverage is never a matter of
    // rounding: x = 0 with size 8 spans -0.5 to 7.5 and covers pixels 0 to 7. The corners go top
    // left, bottom left, top right, bottom right, the order a strip needs for its two triangles to
    // fill the square.
    return {{x - 0.5f, y - 0.5f, color, 0, 0},
            {x - 0.5f, y + size - 0.5f, color, 0, 1},
            {x + size - 0.5f, y - 0.5f, color, 1, 0},
            {x + size - 0.5f, y + size - 0.5f, color, 1, 1}};
}

// Starts each test with a fresh device whose bound target is opaque black, so a pixel that no draw
// touched reads 0xFF000000.
class SoftwareDevice : public ::testing::Test {
protected:
    SoftwareDevice() : device(64, 64)
    {
        EXPECT_EQ(device.CreateTarget(32, 32, target), DeviceResult::Ok);
        EXPECT_EQ(device.SetTarget(target), DeviceResult::Ok);
        EXPECT_EQ(device.Clear(0xFF000000), DeviceResult::Ok);
    }

    // Reads a one-pixel rectangle, so the pitch is the 4 bytes of a single pixel. A failed read is
    // recorded and the pixel stays 0 unless the device wrote to it.
    uint32_t PixelAt(int x, int y)
    {
        uint32_t pixel = 0;
        EXPECT_EQ(device.ReadTarget(target, DeviceRect{x, y, 1, 1}, &pixel, 4), DeviceResult::Ok);
        return pixel;
    }

    void DrawSquare(float x, float y, float size, uint32_t color)
    {
        const auto square = Square(x, y, size, color);
        // ASSERT leaves only this helper, not the test that called it; the test goes on and its
        // pixel checks run on whatever the target holds.
        ASSERT_EQ(device.Draw(PrimitiveType::TriangleStrip, square.data(), 4), DeviceResult::Ok);
    }

    SdlRenderDevice device;
    DeviceHandle target = 0;
};

// Sums the squared differences of the three low bytes; the loop stops before bit 24, so alpha
// plays no part. A limit of 48 lets each channel be off by 4 (3 * 16), a limit of 768 by 16 (3 *
// 256).
int Distance(uint32_t a, uint32_t b)
{
    int sum = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

TEST_F(SoftwareDevice, ReportsItsCapsAndFormats)
{
    const DeviceCaps caps = device.Caps();
    EXPECT_EQ(caps.formats, int(TextureFormat::Argb8888) | int(TextureFormat::Argb4444) | int(TextureFormat::Rgb565));
    // From here Caps() answers with the scripted values instead of the device's own, which is why
    // the real formats are checked first.
    device.Script().scriptCaps = true;
    device.Script().caps.maxTextureWidth = 512;
    EXPECT_EQ(device.Caps().maxTextureWidth, 512);
}

TEST_F(SoftwareDevice, BlendPairsComposeToWhatTheRendererTakes)
{
    device.SetTexture(0);
    device.SetBlend(BlendFactor::SrcAlpha, BlendFactor::One);
    // Source alpha is 0xFF, so each draw adds the full colour: 0 + 0x40 + 0x40 gives 0x80 in each
    // channel.
    DrawSquare(0, 0, 8, 0xFF404040);
    DrawSquare(0, 0, 8, 0xFF404040);
    EXPECT_EQ(PixelAt(4, 4) & 0xFFFFFF, 0x808080u);

    device.SetBlend(BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
    DrawSquare(10, 10, 8, 0xFF0000FF);
    // Alpha 0x80 is 128/255, about 0.502: red comes to about 128 and the blue below keeps about
    // 127, close to the expected 0x7F007F.
    DrawSquare(10, 10, 8, 0x80FF0000);
    EXPECT_LE(Distance(PixelAt(12, 12), 0x7F007F), 768) << std::hex << PixelAt(12, 12);

    device.SetBlend(BlendFactor::One, BlendFactor::One);
    const auto square = Square(0, 0, 4, 0xFFFFFFFF);
    // The refusal of a blend pair the device cannot express is checked at the draw that uses it,
    // so a caller must look at the result of Draw.
    EXPECT_EQ(device.Draw(PrimitiveType::TriangleStrip, square.data(), 4), DeviceResult::Unsupported);
}

TEST_F(SoftwareDevice, TexturesOfEachFormatUploadLockAndReadBack)
{
    struct Case {
        TextureFormat format;
        uint32_t texel;
        uint32_t shown;
    };
    // The shown colours are the texels widened to 8 bits by repeating their high bits. Argb4444
    // 0xF135 has the nibbles 1, 3, 5, giving 0x11, 0x33, 0x55. Rgb565 0x11AA splits into 2, 13,
    // 10, giving 0x10, 0x34, 0x52.
    const Case cases[] = {
        {TextureFormat::Argb8888, 0xFF123456, 0xFF123456},
        {TextureFormat::Argb4444, 0xF135, 0xFF113355},
        {TextureFormat::Rgb565, 0x11AA, 0xFF103452},
    };
    device.SetBlend(BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.format));
        DeviceHandle texture = 0;
        ASSERT_EQ(device.CreateTexture(4, 4, c.format, texture), DeviceResult::Ok);
        uint8_t* texels = nullptr;
        int pitch = 0;
        ASSERT_EQ(device.LockTexture(texture, false, texels, pitch), DeviceResult::Ok);
        const int bytes = TexelBytes(c.format);
        EXPECT_EQ(pitch, 4 * bytes);
        // Copying the first bytes of the 32-bit texel takes its low bytes on a little-endian
        // machine, which is what the two-byte formats need. Running through all 16 texels without
        // row steps relies on the pitch just checked: rows without padding.
        for (int i = 0; i < 16; ++i)
            std::memcpy(texels + i * bytes, &c.texel, size_t(bytes));
        ASSERT_EQ(device.UnlockTexture(texture), DeviceResult::Ok);

        ASSERT_EQ(device.LockTexture(texture, true, texels, pitch), DeviceResult::Ok);
        // Starts at zero because a two-byte format fills only half of it; leftover high bytes
        // would spoil the comparison with the texel.
        uint32_t back = 0;
        // Texel 15 is the last one, row 3 and column 3, so this also shows that the upload reached
        // the end of the texture.
        std::memcpy(&back, texels + 15 * bytes, size_t(bytes));
        EXPECT_EQ(back, c.texel);
        ASSERT_EQ(device.UnlockTexture(texture), DeviceResult::Ok);

        device.Clear(0xFF000000);
        device.SetTexture(texture);
        // White vertices leave the texel colour as it is, and the alpha in the test texels is full
        // or absent, so blending shows the texture alone. The square covers pixels 20 to 23, with
        // (21, 22) inside it.
        DrawSquare(20, 20, 4, 0xFFFFFFFF);
        const uint32_t shown = PixelAt(21, 22);
        EXPECT_LE(Distance(shown, c.shown), 48) << std::hex << shown;
        device.DestroyTexture(texture);
    }
}

// Coordinates past the texture read its edge texels, as a device clamping to the edge
// does; SDL's renderer refuses them, so the device cuts the quad at the texture's edges.
TEST_F(SoftwareDevice, CoordinatesPastTheTextureReadItsEdges)
{
    DeviceHandle texture = 0;
    ASSERT_EQ(device.CreateTexture(2, 1, TextureFormat::Argb8888, texture), DeviceResult::Ok);
    uint8_t* texels = nullptr;
    int pitch = 0;
    ASSERT_EQ(device.LockTexture(texture, false, texels, pitch), DeviceResult::Ok);
    const uint32_t colors[2] = {0xFFFF0000, 0xFF0000FF};
    std::memcpy(texels, colors, sizeof colors);
    ASSERT_EQ(device.UnlockTexture(texture), DeviceResult::Ok);
    // One and Zero replace the target's colour, so what is read back is the texel and nothing of
    // the background.
    device.SetBlend(BlendFactor::One, BlendFactor::Zero);
    device.SetTexture(texture);
    // Eight pixels wide reading u from -1 to 2: two pixels before the texture, two after
    // (v within the one row, off the texels' edges: not a copy of whole texels).
    const std::vector<DeviceVertex> quad = {{3.5f, 3.5f, 0xFFFFFFFF, -1, 0.25f},
                                            {3.5f, 7.5f, 0xFFFFFFFF, -1, 0.75f},
                                            {11.5f, 3.5f, 0xFFFFFFFF, 2, 0.25f},
                                            {11.5f, 7.5f, 0xFFFFFFFF, 2, 0.75f}};
    ASSERT_EQ(device.Draw(PrimitiveType::TriangleStrip, quad.data(), 4), DeviceResult::Ok);
    // The software renderer puts the pieces' corners on whole pixels: the pixels next to
    // the cuts may show either texel, never anything else.
    for (int x = 4; x < 12; ++x) {
        SCOPED_TRACE(x);
        const uint32_t shown = PixelAt(x, 5);
        // u grows by 3/8 a pixel and passes 0.5 at x = 7.5, so pixels up to 7 lie nearer the red
        // texel and pixels from 8 the blue one. Only the outer pixels 4, 5, 10 and 11 are held to
        // that.
        const int nearest = x < 8 ? 0 : 1;
        if (x < 6 || x >= 10)
            EXPECT_LE(Distance(shown, colors[nearest]), 48) << std::hex << shown;
        else
            EXPECT_LE(std::min(Distance(shown, colors[0]), Distance(shown, colors[1])), 48) << std::hex << shown;
    }
    // The pixels just outside the quad must keep the clear colour: cutting the quad into pieces
    // may not widen it.
    EXPECT_EQ(PixelAt(3, 5), 0xFF000000u);
    EXPECT_EQ(PixelAt(12, 5), 0xFF000000u);
    device.DestroyTexture(texture);
}

TEST_F(SoftwareDevice, ScriptedFailuresAndCounts)
{
    // failAt holds the number of the call that fails, counted from 1. Only the second draw fails
    // and the third works again, yet the counter reaches 3 because the failed call counts too.
    device.Script().failAt[int(DeviceCall::Draw)] = 2;
    device.Script().failure = DeviceResult::Lost;
    const auto square = Square(0, 0, 4, 0xFFFFFFFF);
    EXPECT_EQ(device.Draw(PrimitiveType::TriangleStrip, square.data(), 4), DeviceResult::Ok);
    EXPECT_EQ(device.Draw(PrimitiveType::TriangleStrip, square.data(), 4), DeviceResult::Lost);
    EXPECT_EQ(device.Draw(PrimitiveType::TriangleStrip, square.data(), 4), DeviceResult::Ok);
    EXPECT_EQ(device.Script().calls[int(DeviceCall::Draw)], 3);

    device.Script().failAt[int(DeviceCall::CreateTexture)] = 1;
    // Starts non-zero so the check below shows that a failed creation resets the handle. The
    // result is OutOfMemory although the scripted failure is still Lost: the creation does not
    // report that value here.
    DeviceHandle texture = 7;
    EXPECT_EQ(device.CreateTexture(4, 4, TextureFormat::Argb8888, texture), DeviceResult::OutOfMemory);
    EXPECT_EQ(texture, 0u);
}

// Each read and write of the device counts under its kind: a read of a picture's texels
// is no upload, the window frame's read no read of a target.
TEST_F(SoftwareDevice, ReadsAndWritesCountByKind)
{
    DeviceHandle texture = 0;
    DeviceHandle streaming = 0;
    ASSERT_EQ(device.CreateTexture(4, 4, TextureFormat::Argb8888, texture), DeviceResult::Ok);
    ASSERT_EQ(device.CreateStreamingTexture(4, 4, streaming), DeviceResult::Ok);
    uint8_t* texels = nullptr;
    int pitch = 0;
    uint32_t pixels[4] = {};
    const auto lockAndUnlock = [&](DeviceHandle handle, bool readOnly) {
        ASSERT_EQ(device.LockTexture(handle, readOnly, texels, pitch), DeviceResult::Ok);
        ASSERT_EQ(device.UnlockTexture(handle), DeviceResult::Ok);
    };
    struct Case {
        const char* what;
        std::function<void()> act;
        DeviceCall counted;
    };
    const Case cases[] = {
        {"a picture's texels written", [&] { lockAndUnlock(texture, false); }, DeviceCall::UploadTexture},
        {"a picture's texels read", [&] { lockAndUnlock(texture, true); }, DeviceCall::ReadTexture},
        {"a streaming texture written", [&] { lockAndUnlock(streaming, false); }, DeviceCall::UploadTexture},
        {"a target read", [&] { device.ReadTarget(target, DeviceRect{0, 0, 2, 2}, pixels, 8); },
         DeviceCall::ReadTarget},
        {"the window frame read", [&] { device.ReadTarget(0, DeviceRect{0, 0, 2, 2}, pixels, 8); },
         DeviceCall::ReadFrame},
        {"a target written", [&] { device.WriteTarget(target, DeviceRect{0, 0, 2, 2}, pixels, 8); },
         DeviceCall::WriteTarget},
    };
    const DeviceCall kinds[] = {DeviceCall::ReadTexture, DeviceCall::UploadTexture, DeviceCall::ReadTarget,
                                DeviceCall::ReadFrame, DeviceCall::WriteTarget};
    // Points at the live counters, so it shows new values after each act, while the vector in the
    // loop keeps a copy from before.
    const int* calls = device.Script().calls;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> before(calls, calls + int(DeviceCall::Count));
        c.act();
        // Looks at all five kinds, not just the expected one, so an access counted twice or under
        // a second kind fails as well.
        for (const DeviceCall kind : kinds)
            EXPECT_EQ(calls[int(kind)] - before[size_t(kind)], kind == c.counted ? 1 : 0) << int(kind);
    }

    // An upload fails on its own: the unlock of a read before it is none.
    device.Script().failAt[int(DeviceCall::UploadTexture)] = calls[int(DeviceCall::UploadTexture)] + 1;
    lockAndUnlock(texture, true);
    // The lock still succeeds and the failure comes from the unlock, so code that writes texels
    // has to check the result of UnlockTexture.
    ASSERT_EQ(device.LockTexture(texture, false, texels, pitch), DeviceResult::Ok);
    EXPECT_EQ(device.UnlockTexture(texture), DeviceResult::Failed);
}

TEST_F(SoftwareDevice, LostTargetsAndTexturesAnswerLostUntilMadeAgain)
{
    DeviceHandle texture = 0;
    ASSERT_EQ(device.CreateTexture(4, 4, TextureFormat::Argb8888, texture), DeviceResult::Ok);
    // With false the target is lost but the texture survives, as the draw to the window frame
    // below shows; with true the texture's content is lost as well.
    device.MarkLost(false);
    EXPECT_EQ(device.SetTarget(target), DeviceResult::Lost);
    uint32_t pixel = 0;
    EXPECT_EQ(device.ReadTarget(target, DeviceRect{0, 0, 1, 1}, &pixel, 4), DeviceResult::Lost);

    ASSERT_EQ(device.SetTarget(0), DeviceResult::Ok);
    device.SetTexture(texture);
    const auto square = Square(0, 0, 4, 0xFFFFFFFF);
    EXPECT_EQ(device.Draw(PrimitiveType::TriangleStrip, square.data(), 4), DeviceResult::Ok);
    device.MarkLost(true);
    EXPECT_EQ(device.Draw(PrimitiveType::TriangleStrip, square.data(), 4), DeviceResult::Lost);
    uint8_t* texels = nullptr;
    int pitch = 0;
    // A lost texture can still be locked for writing, and filling it again under the same handle
    // is enough for draws to work.
    ASSERT_EQ(device.LockTexture(texture, false, texels, pitch), DeviceResult::Ok);
    ASSERT_EQ(device.UnlockTexture(texture), DeviceResult::Ok);
    EXPECT_EQ(device.Draw(PrimitiveType::TriangleStrip, square.data(), 4), DeviceResult::Ok);
}

TEST_F(SoftwareDevice, TargetsTakeWrittenPixels)
{
    // Each pixel has another alpha, so any blending or forced opacity on the way would change the
    // values read back. Rows are 8 bytes apart, and checking the first and last pixel covers both
    // rows.
    const uint32_t pixels[4] = {0x11223344, 0x55667788, 0x99AABBCC, 0xFFEEDDCC};
    ASSERT_EQ(device.WriteTarget(target, DeviceRect{3, 4, 2, 2}, pixels, 8), DeviceResult::Ok);
    uint32_t back[4] = {};
    ASSERT_EQ(device.ReadTarget(target, DeviceRect{3, 4, 2, 2}, back, 8), DeviceResult::Ok);
    EXPECT_EQ(back[0], pixels[0]);
    EXPECT_EQ(back[3], pixels[3]);
}

} // namespace
} // namespace Lume::Platform
