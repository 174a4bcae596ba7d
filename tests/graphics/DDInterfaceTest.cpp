/*
 * Drives DDInterface through DisplayFixture, which supplies the window, host and scripted
 * presenter, and checks the state, pixels and error text that come out. The usual path is to
 * script the desktop, refresh rate or a failure, call Init, draw into the image from
 * GetScreenImage, call Redraw, then read back the presented frame or the surfaces. Scripting comes
 * before Init wherever Init's own result depends on it. Fixtures are built anew for each case, so
 * no display state leaks between cases. The last two tests need no display and check the functions
 * that turn result codes and DirectX error values into text.
 */
#include "DisplayFixture.h"

#include "graphics/DirectXErrors.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Lume::Test {
namespace {

TEST(DDInterface, PixelTablesFollowTheScreenFormat)
{
    struct Case {
        Format format;
        int shifts[3];
        int bits[3];
        // An add table has one entry for each possible sum of two channel values, 2 * maximum + 1
        // in all: 5 bits give 2 * 31 + 1 = 63, 6 bits give 127 and 8 bits give 511.
        size_t addSizes[3];
        uint32_t red255;
        uint32_t white;
    };
    const Case cases[] = {
        {Format::F565, {11, 5, 0}, {5, 6, 5}, {63, 127, 63}, 0xF800, 0xFFFF},
        {Format::F555, {10, 5, 0}, {5, 5, 5}, {63, 63, 63}, 0x7C00, 0x7FFF},
        {Format::F8888, {16, 8, 0}, {8, 8, 8}, {511, 511, 511}, 0xFF0000, 0x00FFFFFF},
    };
    for (const Case& c : cases) {
        DisplayFixture fixture;
        ASSERT_EQ(fixture.InitWindowed(c.format), DDInterface::RESULT_OK) << FormatName(c.format);
        const DDInterface& d = *fixture.display;
        EXPECT_EQ((std::vector<int>{d.mRedShift, d.mGreenShift, d.mBlueShift}),
                  (std::vector<int>{c.shifts[0], c.shifts[1], c.shifts[2]}))
            << FormatName(c.format);
        EXPECT_EQ((std::vector<int>{d.mRedBits, d.mGreenBits, d.mBlueBits}),
                  (std::vector<int>{c.bits[0], c.bits[1], c.bits[2]}))
            << FormatName(c.format);
        const std::vector<int32_t>* tables[3] = {&d.mRedAddTable, &d.mGreenAddTable, &d.mBlueAddTable};
        // Entry i must be i clamped to the channel's maximum, so adding two channels saturates
        // instead of spilling into the neighbouring bits. With 5 bits, 20 + 20 looks up entry 40
        // and yields 31.
        for (int channel = 0; channel < 3; ++channel) {
            const std::vector<int32_t>& table = *tables[channel];
            ASSERT_EQ(table.size(), c.addSizes[channel]) << FormatName(c.format) << " channel " << channel;
            const int32_t maximum = (1 << c.bits[channel]) - 1;
            for (size_t i = 0; i < table.size(); ++i)
                ASSERT_EQ(table[i], std::min(int32_t(i), maximum)) << FormatName(c.format) << " entry " << i;
        }
        // The convert table takes an 8-bit level and gives bits already shifted into place: for
        // F565, 255 becomes 31 << 11 = 0xF800.
        EXPECT_EQ(d.mRedConvert[255], c.red255) << FormatName(c.format);
        EXPECT_EQ(d.mRedConvert[0], 0u) << FormatName(c.format);
        EXPECT_EQ(d.RGBToNative(0xFFFFFF), c.white) << FormatName(c.format);
        EXPECT_EQ(d.RGBToNative(0), 0u) << FormatName(c.format);
    }
}

// A reported rate outside 60 to 100 is clamped to the nearer bound and marks vsync as broken on
// the host; both bounds themselves are accepted. A failed query is handled like a rate that is too
// low. The frame time is 1000 / rate in whole milliseconds, rounded down, so 60 gives 16 and 75
// gives 13.
TEST(DDInterface, RefreshRateIsKeptBetween60And100)
{
    struct Case {
        int reported; // negative: the query fails
        uint32_t rate;
        uint32_t ms;
        bool broken;
    };
    const Case cases[] = {{-1, 60, 16, true},  {0, 60, 16, true},     {59, 60, 16, true},
                          {75, 75, 13, false}, {100, 100, 10, false}, {120, 100, 10, true}};
    for (const Case& c : cases) {
        DisplayFixture fixture;
        fixture.Presenter().ScriptRefreshRate(c.reported);
        ASSERT_EQ(fixture.InitWindowed(Format::F8888), DDInterface::RESULT_OK);
        EXPECT_EQ(fixture.display->mRefreshRate, c.rate) << c.reported;
        EXPECT_EQ(fixture.display->mMillisecondsPerFrame, c.ms) << c.reported;
        EXPECT_EQ(fixture.host.mbVSyncBroken, c.broken) << c.reported;
    }
}

// Full screen fits the 1024x768 draw buffer into the desktop at its own 4:3 shape and centres it.
// At 1920x1080 the height limits: 1080 * 4 / 3 = 1440 wide, leaving (1920 - 1440) / 2 = 240 on the
// left. At 1280x1024 the width limits: 960 high, with 32 above.
TEST(DDInterface, FullScreenKeepsTheDrawBufferAspect)
{
    struct Case {
        int desktopWidth;
        int desktopHeight;
        bool windowed;
        TRect<int> rect;
        // True when full screen leaves bars on any side, so the 5:4 desktop 1280x1024 counts too,
        // although it is narrower than 4:3. A window never sets it here, even on a 1920x1080
        // desktop.
        bool widescreen;
    };
    const Case cases[] = {
        {1920, 1080, false, {240, 0, 1440, 1080}, true},
        {1280, 1024, false, {0, 32, 1280, 960}, true},
        {1600, 1200, false, {0, 0, 1600, 1200}, false},
        {1920, 1080, true, {0, 0, 1024, 768}, false},
    };
    for (const Case& c : cases) {
        DisplayFixture fixture;
        fixture.Presenter().ScriptDesktop(Desktop(Format::F8888, c.desktopWidth, c.desktopHeight));
        ASSERT_EQ(fixture.display->Init(&fixture.window, c.windowed), DDInterface::RESULT_OK);
        EXPECT_EQ(fixture.display->mPresentationRect, c.rect) << c.desktopWidth << "x" << c.desktopHeight;
        // The host keeps its own copy of the rectangle, and it has to agree with the display's.
        EXPECT_EQ(fixture.host.mScreenRect, c.rect) << c.desktopWidth << "x" << c.desktopHeight;
        EXPECT_EQ(fixture.display->mIsWidescreen, c.widescreen) << c.desktopWidth << "x" << c.desktopHeight;
        EXPECT_EQ(fixture.window.IsFullscreen(), !c.windowed);
    }
}

TEST(DDInterface, WindowToAppMapsThePresentationRectangle)
{
    DisplayFixture fixture;
    int x = 240, y = 0;
    fixture.display->WindowToApp(x, y);
    EXPECT_EQ(x, 240) << "unchanged before Init";
    ASSERT_EQ(fixture.display->Init(&fixture.window, false), DDInterface::RESULT_OK);
    // Window point, then expected application point, for a presentation rectangle of 240, 0,
    // 1440x1080. The offset is removed first, then the result is scaled and rounded down: (1679 -
    // 240) * 1024 / 1440 = 1023.3 gives 1023, so the last visible pixel stays inside the buffer.
    const int points[][4] = {{240, 0, 0, 0}, {1679, 1079, 1023, 767}, {960, 540, 512, 384}};
    for (const auto& p : points) {
        x = p[0];
        y = p[1];
        fixture.display->WindowToApp(x, y);
        EXPECT_EQ(x, p[2]);
        EXPECT_EQ(y, p[3]);
    }
}

TEST(DDInterface, InitOutcomes)
{
    {
        // Only the bit count is unsuitable here; the pixel format stays Argb8888. A windowed Init
        // has to live with the desktop's depth, so it reports the depth as invalid.
        for (const int bits : {24, 8}) {
            DisplayFixture fixture;
            fixture.Presenter().ScriptDesktop({1920, 1080, Platform::PixelFormat::Argb8888, bits});
            EXPECT_EQ(fixture.display->Init(&fixture.window, true), DDInterface::RESULT_INVALID_COLORDEPTH)
                << bits;
        }
    }
    {
        DisplayFixture fixture;
        // The first mode request is refused and the second granted, so Init falls back to 16 bits
        // and still succeeds. The masks must follow the fallback: a green mask of 0x07E0 means the
        // 5-6-5 layout.
        fixture.Presenter().RefuseDisplayModes(true, false);
        EXPECT_EQ(fixture.display->Init(&fixture.window, false), DDInterface::RESULT_OK);
        EXPECT_EQ(fixture.display->mFullscreenBits, 16);
        EXPECT_EQ(fixture.display->mRGBBitCount, 16);
        EXPECT_EQ(fixture.display->mGreenMask, 0x07E0u);
        EXPECT_EQ(fixture.Presenter().ModeBits(), 16);
    }
    {
        DisplayFixture fixture;
        // With the 16-bit fallback refused as well, Init has nothing left to try and reports the
        // failed mode change.
        fixture.Presenter().RefuseDisplayModes(true, true);
        EXPECT_EQ(fixture.display->Init(&fixture.window, false), DDInterface::RESULT_DISPCHANGE_FAIL);
        EXPECT_EQ(fixture.display->mErrorString, "SetDisplayMode FullScreen: DDERR_UNSUPPORTEDMODE");
    }
    {
        DisplayFixture fixture;
        fixture.window.RefuseFullscreen(true);
        EXPECT_EQ(fixture.display->Init(&fixture.window, false), DDInterface::RESULT_EXCLUSIVE_FAIL);
        EXPECT_EQ(fixture.display->mErrorString, "SetCooperativeLevel FullScreen: DDERR_NOEXCLUSIVEMODE");
    }
    {
        DisplayFixture fixture;
        fixture.display->mSurfaceFactory.mFaults->mFailCreationAt = 2; // the primary surface is the first
        EXPECT_EQ(fixture.display->Init(&fixture.window, true), DDInterface::RESULT_SURFACE_FAIL);
        EXPECT_EQ(fixture.display->mErrorString, "CreateSurface Windowed DrawSurface: E_OUTOFMEMORY");
        // A failed Init is not counted, and Redraw must refuse to run afterwards even though the
        // primary surface had already been created.
        EXPECT_EQ(fixture.display->mInitCount, 0u);
        EXPECT_FALSE(fixture.display->Redraw());
    }
}

TEST(DDInterface, RedrawNeedsASuccessfulInit)
{
    DisplayFixture fixture;
    EXPECT_FALSE(fixture.display->Redraw());
    ASSERT_EQ(fixture.display->Init(&fixture.window, true), DDInterface::RESULT_OK);
    EXPECT_TRUE(fixture.display->Redraw());
    // The failure is switched on only after one good Redraw, so the false result comes from the
    // present itself and not from a missing Init.
    fixture.Presenter().FailPresents(true);
    EXPECT_FALSE(fixture.display->Redraw());
    EXPECT_EQ(fixture.display->mErrorString, "Redraw Windowed: DDERR_SURFACELOST");
}

TEST(DDInterface, EachInitMakesANewScreenImage)
{
    DisplayFixture fixture;
    ASSERT_EQ(fixture.display->Init(&fixture.window, true), DDInterface::RESULT_OK);
    // Held weakly so that the test does not keep the surface alive itself; otherwise the expiry
    // check below could not show that the display let go of it.
    std::weak_ptr<NativeSurface> firstSurface = fixture.display->GetScreenImage()->mSurface;
    EXPECT_EQ(fixture.display->mInitCount, 1u);

    // Creations are counted across Init calls, so the next one is the current count plus one: the
    // primary surface of the second Init.
    fixture.display->mSurfaceFactory.mFaults->mFailCreationAt =
        fixture.display->mSurfaceFactory.mFaults->mCreations + 1;
    EXPECT_EQ(fixture.display->Init(&fixture.window, true), DDInterface::RESULT_SURFACE_FAIL);
    // A failed repeat Init drops the earlier screen image instead of leaving one on an old
    // surface. Callers must therefore fetch the image again after every Init, while the count
    // stays at the last success.
    EXPECT_EQ(fixture.display->GetScreenImage(), nullptr);
    EXPECT_EQ(fixture.display->mInitCount, 1u);

    // The fault setting is not cleared, but it concerns a single creation that has already passed,
    // so this Init succeeds.
    ASSERT_EQ(fixture.display->Init(&fixture.window, true), DDInterface::RESULT_OK);
    EXPECT_EQ(fixture.display->mInitCount, 2u);
    EXPECT_TRUE(firstSurface.expired());
    ASSERT_NE(fixture.display->GetScreenImage(), nullptr);
    EXPECT_EQ(fixture.display->GetScreenImage()->mSurface, fixture.display->mDrawSurface);
}

TEST(DDInterface, HeadlessFrameIsTheDrawBuffer)
{
    for (const bool windowed : {true, false}) {
        for (const Format format : {Format::F8888, Format::F565}) {
            DisplayFixture fixture(64, 48);
            fixture.Presenter().ScriptDesktop(Desktop(format, 160, 90));
            // Set before Init because the surfaces are created there. The padding makes the pitch
            // differ from the bytes of visible pixels in a row, which exposes any copy that
            // confuses the two.
            fixture.display->mSurfaceFactory.mPadBytes = 8;
            ASSERT_EQ(fixture.display->Init(&fixture.window, windowed), DDInterface::RESULT_OK);
            DDImage* screen = fixture.display->GetScreenImage();
            screen->FillRect(TRect<float>(3, 4, 20, 10), Color(255, 0, 0), DrawMode_Normal);
            screen->DrawLine(0, 0, 40, 30, Color(0, 255, 0), DrawMode_Normal);
            ASSERT_TRUE(fixture.display->Redraw());

            const NativeSurface& draw = *fixture.display->mDrawSurface;
            // Taken from the draw surface and not from the desktop format, since full screen keeps
            // 32 bits on a 16-bit desktop. A row is 256 bytes at 32 bits and 128 at 16.
            const size_t rowBytes = size_t(64) * size_t(draw.Format().bitCount / 8);
            const std::vector<uint8_t>& placed = fixture.Presenter().PlacedPixels();
            // The presented pixels are packed without padding. The size is asserted first so that
            // the row comparisons cannot read past the end.
            ASSERT_EQ(placed.size(), rowBytes * 48);
            // Rows are compared one at a time because the two sides step differently: rowBytes in
            // the presented copy, Pitch() in the draw surface.
            for (int y = 0; y < 48; ++y)
                ASSERT_EQ(std::memcmp(placed.data() + rowBytes * size_t(y),
                                      draw.Pixels() + size_t(y) * draw.Pitch(), rowBytes),
                          0)
                    << "row " << y;
            const Platform::Placement& placement = fixture.Presenter().LastPlacement();
            const TRect<int>& rect = fixture.display->mPresentationRect;
            EXPECT_EQ(placement.dest, (Platform::PresentRect{rect.mX, rect.mY, rect.mWidth, rect.mHeight}));
            EXPECT_EQ(placement.source, (Platform::PresentRect{0, 0, 64, 48}));
            if (!windowed) {
                // The 64x48 buffer on a 160x90 desktop is limited by height: 90 * 4 / 3 = 120
                // wide, with (160 - 120) / 2 = 20 on the left.
                EXPECT_EQ(placement.dest, (Platform::PresentRect{20, 0, 120, 90}));
                EXPECT_EQ(placement.targetWidth, 160);
                EXPECT_TRUE(placement.linear);
            }
            // One Redraw gives exactly one placement, so Init must not present anything by itself.
            EXPECT_EQ(fixture.Presenter().PlacedCount(), 1u);
        }
    }
}

TEST(DDInterface, RedrawRoutes)
{
    // Video-only drawing: the screen image lies on the secondary surface, which is presented.
    {
        DisplayFixture fixture(8, 4);
        ASSERT_EQ(fixture.InitWindowed(Format::F8888), DDInterface::RESULT_OK);
        fixture.display->SetVideoOnlyDraw(true);
        // The image is fetched after the switch to video-only drawing, because that switch decides
        // which surface it lies on.
        DDImage* screen = fixture.display->GetScreenImage();
        ASSERT_EQ(screen->mSurface, fixture.display->mSecondarySurface);
        screen->mSurface->Clear();
        // The top byte is left at zero on purpose: the presented pixel is expected as 0xFFFF0000,
        // so presenting has to make it opaque.
        const uint32_t red = 0x00FF0000;
        std::memcpy(screen->mSurface->Pixels(), &red, 4);
        ASSERT_TRUE(fixture.display->Redraw());
        EXPECT_EQ(fixture.Presenter().Frame()[0], 0xFFFF0000u);
    }
    // A system dialog over the full screen: the frame is blitted straight to the primary.
    {
        DisplayFixture fixture(8, 4);
        // 16x8 has the same 2:1 shape as the 8x4 buffer, so the picture fills the whole desktop
        // without bars.
        fixture.Presenter().ScriptDesktop(Desktop(Format::F565, 16, 8));
        fixture.host.mbGdiSurfaceShown = true;
        ASSERT_EQ(fixture.display->Init(&fixture.window, false), DDInterface::RESULT_OK);
        fixture.display->GetScreenImage()->FillRect(TRect<float>(0, 0, 1, 1), Color::White, DrawMode_Normal);
        ASSERT_TRUE(fixture.display->Redraw());
        // Full screen takes the depth asked for, 32 bits, whatever the desktop's.
        EXPECT_EQ(DisplayFixture::SurfacePixel(*fixture.display->mPrimarySurface, 0, 0), 0x00FEFEFEu);
        EXPECT_EQ(fixture.Presenter().LastPlacement().dest, (Platform::PresentRect{0, 0, 16, 8}));
    }
    // Only the changed rectangle reaches the primary surface.
    {
        DisplayFixture fixture(8, 4);
        ASSERT_EQ(fixture.InitWindowed(Format::F8888), DDInterface::RESULT_OK);
        fixture.display->GetScreenImage()->FillRect(TRect<float>(0, 0, 8, 4), Color::White, DrawMode_Normal);
        // Covers x 2 to 4 and y 1 to 2. The whole draw buffer is white, so the primary shows what
        // was copied: (2, 1) and (4, 2) are the first and last pixels inside, while (5, 2) is just
        // past the right edge and stays 0. White filled this way reads back as 0xFE per channel,
        // not 0xFF.
        const TRect<int> changed(2, 1, 3, 2);
        ASSERT_TRUE(fixture.display->Redraw(&changed));
        EXPECT_EQ(DisplayFixture::SurfacePixel(*fixture.display->mPrimarySurface, 0, 0), 0u);
        EXPECT_EQ(DisplayFixture::SurfacePixel(*fixture.display->mPrimarySurface, 2, 1), 0x00FEFEFEu);
        EXPECT_EQ(DisplayFixture::SurfacePixel(*fixture.display->mPrimarySurface, 4, 2), 0x00FEFEFEu);
        EXPECT_EQ(DisplayFixture::SurfacePixel(*fixture.display->mPrimarySurface, 5, 2), 0u);
    }
}

TEST(DDInterface, CopyBitmapToSurface)
{
    DisplayFixture fixture;
    ASSERT_EQ(fixture.InitWindowed(Format::F565, 4), DDInterface::RESULT_OK);
    MemoryImage bitmap(&fixture.host);
    const uint32_t pixels[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    bitmap.SetBits(pixels, 2, 2, true);
    std::shared_ptr<NativeSurface> same;
    ASSERT_EQ(fixture.display->CreateSurface(2, 2, SurfaceMemory::System, same), DD_OK);
    // A source width and height of zero select the whole bitmap. The 32-bit pixels are converted
    // to the surface's 5-6-5 layout on the way, so green becomes 0x07E0.
    ASSERT_TRUE(fixture.display->CopyBitmapToSurface(same.get(), &bitmap, 0, 0, 0, 0));
    EXPECT_EQ(DisplayFixture::SurfacePixel(*same, 1, 0), 0x07E0u);
    EXPECT_EQ(DisplayFixture::SurfacePixel(*same, 1, 1), 0xFFFFu);

    std::shared_ptr<NativeSurface> wide;
    ASSERT_EQ(fixture.display->CreateSurface(4, 1, SurfaceMemory::System, wide), DD_OK);
    // Takes only the second row, blue then white, and stretches its two pixels over four. Each
    // source pixel covers two: x = 1 is still pure blue and x = 2 already pure white, so nothing
    // is blended at the seam.
    ASSERT_TRUE(fixture.display->CopyBitmapToSurface(wide.get(), &bitmap, 0, 1, 2, 1));
    EXPECT_EQ(DisplayFixture::SurfacePixel(*wide, 1, 0), 0x001Fu);
    EXPECT_EQ(DisplayFixture::SurfacePixel(*wide, 2, 0), 0xFFFFu);

    EXPECT_FALSE(fixture.display->CopyBitmapToSurface(nullptr, &bitmap, 0, 0, 0, 0));
    // A 2x2 source starting at (1, 1) would reach to 3 in a picture only 2 wide and high; it is
    // refused, not clipped.
    EXPECT_FALSE(fixture.display->CopyBitmapToSurface(same.get(), &bitmap, 1, 1, 2, 2)) << "outside the picture";
}

TEST(DisplayResults, NamesOfCodes)
{
    // The position in this list is the numeric code, so the order must match the values of the
    // result constants, 0 to 6.
    const char* names[] = {"RESULT_OK",
                           "RESULT_FAIL",
                           "RESULT_DD_CREATE_FAIL",
                           "RESULT_SURFACE_FAIL",
                           "RESULT_EXCLUSIVE_FAIL",
                           "RESULT_DISPCHANGE_FAIL",
                           "RESULT_INVALID_COLORDEPTH"};
    for (int code = 0; code < 7; ++code)
        EXPECT_EQ(DDInterface::ResultToString(code), names[code]);
    EXPECT_EQ(DDInterface::ResultToString(7), "RESULT_UNKNOWN");
    EXPECT_EQ(DDInterface::ResultToString(-1), "RESULT_UNKNOWN");
}

// Each value maps to a single name even where several DirectX names share it: 0x80004005 is also
// E_FAIL, yet the DirectSound name is expected. Values without a name, zero included, come back as
// lower-case hexadecimal with no prefix or padding.
TEST(DisplayResults, DirectXErrorNames)
{
    const std::pair<HResult, const char*> cases[] = {
        {0x88760091, "DDERR_INVALIDPIXELFORMAT"},
        {0x80004005, "DSERR_GENERIC"},
        {0x80070057, "DDERR_INVALIDPARAMS"},
        {0x8007000E, "E_OUTOFMEMORY"},
        {0x88760005, "DDERR_ALREADYINITIALIZED"},
        {0x887602BB, "DDERR_DEVICEDOESNTOWNSURFACE"},
        {0x887602BC, "D3DERR_BADMAJORVERSION"},
        {0x88760836, "D3DERR_NOTINBEGINSTATEBLOCK"},
        {0x8878000A, "DSERR_ALLOCATED"},
        {0x887800AA, "DSERR_UNINITIALIZED"},
        {0x12345, "12345"},
        {0, "0"},
        {0xFFFFFFFF, "ffffffff"},
    };
    for (const auto& [value, name] : cases)
        EXPECT_EQ(DirectXErrorName(value), name) << std::hex << value;
    // Pins the size of the name table, so an entry added or lost shows up even if its value is not
    // among the cases above.
    EXPECT_EQ(DirectXErrorNameCount(), 193);
}

} // namespace
} // namespace Lume::Test
