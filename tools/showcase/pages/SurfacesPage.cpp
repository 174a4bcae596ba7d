/*
 * Draws a fixed page of fills, lines, sprite blits, turns and stretches into a display's screen
 * image, and presents it in three ways: to a headless window saved as PNG, once to a given window
 * and read back, or repeatedly in an interactive loop. The three share the same drawing code and
 * the same start: build the triangle table, join host and display, choose 2-D or 3-D, then Init
 * before drawing. Drawing changes just the screen image; Redraw presents it, and a false answer
 * means the frame was not shown. The drawing and the list of page items take their positions from
 * one grid function, so the list describes the page only while both follow the same layout.
 */
#include "SurfacesPage.h"

#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/StandaloneDisplayHost.h"
#include "platform/Clock.h"
#include "platform/HeadlessWindow.h"
#include "platform/KeyCodes.h"
#include "platform/Message.h"
#include "platform/PngWriter.h"
#include "platform/RenderDevice.h"
#include "platform/Window.h"
#include "raster/TriangleFillTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace Lume::Showcase {

namespace {

constexpr int kCell = 150;
constexpr int kCellHeight = 110;

// The grid steps by cell size plus an 8 pixel gap from a 10 pixel margin: column 3, row 1 starts
// at 484, 128. Rows 2 and 3 use just the cell's top, as their panels span the page.
TRect<float> Cell(int column, int row)
{
    return TRect<float>(float(10 + column * (kCell + 8)), float(10 + row * (kCellHeight + 8)), float(kCell),
                        float(kCellHeight));
}

// A sprite of size x size from a pixel function, registered on the display.
template <typename PixelAt>
std::unique_ptr<DDImage> MakeSprite(DDInterface& display, int size, PixelAt pixelAt)
{
    auto sprite = std::make_unique<DDImage>(&display);
    std::vector<uint32_t> pixels(size_t(size) * size_t(size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels[size_t(y) * size_t(size) + size_t(x)] = pixelAt(x, y);
    sprite->SetBits(pixels.data(), size, size, true);
    return sprite;
}

// Red rises from left to right and green from top to bottom, each reaching 255 on the last pixel:
// for size 48, x = 24 gives 130 and x = 47 gives 255. The size must be above 1, or the division is
// by zero.
uint32_t Gradient(int x, int y, int size)
{
    return 0xFF000000 | uint32_t(x * 255 / (size - 1)) << 16 | uint32_t(y * 255 / (size - 1)) << 8 | 0x60;
}

// Fills the four cells of the top row. The shapes overlap on purpose-made colours, so the order of
// the calls is part of the picture: translucent and additive fills combine with what is already
// there.
void DrawFillsAndLines(DDImage& screen)
{
    const TRect<float> fills = Cell(0, 0);
    const Color colors[] = {Color(230, 60, 60), Color(60, 200, 90), Color(70, 110, 240)};
    // Each bar is 40 wide but starts 30 after the one before, so neighbours overlap by 10 and the
    // later one covers.
    for (int i = 0; i < 3; ++i)
        screen.FillRect(TRect<float>(fills.mX + 8 + float(i) * 30, fills.mY + 8, 40, 60), colors[i],
                        DrawMode_Normal);
    screen.FillRect(TRect<float>(fills.mX + 20, fills.mY + 40, 100, 30), Color(255, 255, 255, 128),
                    DrawMode_Normal);
    screen.FillRect(TRect<float>(fills.mX + 60, fills.mY + 20, 70, 70), Color(90, 90, 40), DrawMode_Additive);

    const TRect<float> lines = Cell(1, 0);
    // The lean shrinks from 30 pixels to 2 across the eight lines, so a range of steep slopes is
    // covered.
    for (int i = 0; i < 8; ++i) {
        const double x = lines.mX + 6 + i * 17;
        screen.DrawLine(x, lines.mY + 6, x + 30 - i * 4, lines.mY + 100,
                        Color(255, 200 - i * 20, 40 + i * 25), DrawMode_Normal);
    }
    // A translucent, nearly level line across the others, which shows both blending and a mostly
    // horizontal slope.
    screen.DrawLine(lines.mX + 4, lines.mY + 60, lines.mX + 146, lines.mY + 80, Color(255, 255, 255, 100),
                    DrawMode_Normal);

    // A fan from a half-pixel start point. The extra 1.3 on the end's y keeps even the first line,
    // at angle 0, from being exactly level.
    const TRect<float> smooth = Cell(2, 0);
    for (int i = 0; i < 8; ++i) {
        const double angle = i * 0.2;
        const double cx = smooth.mX + 10.5;
        const double cy = smooth.mY + 8.5;
        screen.DrawLineAA(cx, cy, cx + 130 * std::cos(angle), cy + 95 * std::sin(angle) + 1.3,
                          Color(120 + i * 15, 220, 255), DrawMode_Normal);
    }

    // A disc by its coverage bytes, one span per row.
    const TRect<float> disc = Cell(3, 0);
    constexpr int kSize = 90;
    std::vector<uint8_t> coverage(kSize * kSize);
    std::vector<Span> spans;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const double d = std::hypot(x - 44.5, y - 44.5);
            // Full coverage up to 43 pixels from the centre, falling to nothing at 44, so the edge
            // is one pixel soft: a distance of 43.5 gives 127. The clamp comes before the cast, as
            // a byte cannot hold the values outside the range.
            coverage[size_t(y) * kSize + size_t(x)] = uint8_t(std::clamp((44.0 - d) * 255.0, 0.0, 255.0));
        }
        // Every span covers the whole 90 pixel row; the coverage bytes alone make the shape round.
        // The offsets 30 and 10 must match those passed with the coverage below, or the disc would
        // be read out of place.
        spans.push_back(Span{int(disc.mY) + 10 + y, int(disc.mX) + 30, kSize});
    }
    screen.FillScanLinesWithCoverage(spans.data(), int(spans.size()), Color(250, 170, 40), DrawMode_Normal,
                                     coverage.data(), int(disc.mX) + 30, int(disc.mY) + 10, kSize, kSize);
}

// Makes one sprite for each kind of transparency (none, on or off, and graded), then draws them
// plain, coloured, additive, mirrored, turned and stretched. The sprites live only for this call
// and are built again for each page drawn.
void DrawBlits(DDInterface& display, DDImage& screen)
{
    constexpr int kSize = 48;
    auto opaque = MakeSprite(display, kSize, [](int x, int y) { return Gradient(x, y, kSize); });
    auto keyed = MakeSprite(display, kSize, [](int x, int y) {
        // A checkerboard of 8 pixel squares with alpha either 0 or 255: x = 8, y = 0 gives an odd
        // sum and is clear.
        return (x / 8 + y / 8) % 2 ? 0x00000000 : Gradient(x, y, kSize);
    });
    auto alpha = MakeSprite(display, kSize, [](int x, int y) {
        const double d = std::hypot(x - 23.5, y - 23.5) / 24.0;
        // Alpha falls evenly from the middle to zero 24 pixels out; the pixel at 23, 23 gets 247.
        // The clamp keeps the corners, which lie further out, from going negative.
        const uint32_t a = uint32_t(std::clamp(1.0 - d, 0.0, 1.0) * 255.0);
        return a << 24 | 0xFFE080;
    });
    auto volatileSprite = MakeSprite(display, kSize, [](int x, int y) {
        // Alpha runs from 0 at the left to 255 at the right. The largest y * 4 is 188, so the
        // shifted value stays within red and cannot reach alpha.
        return uint32_t(x * 255 / (kSize - 1)) << 24 | 0x40C0FF | uint32_t(y * 4) << 16;
    });
    volatileSprite->SetVolatile(true);

    const TRect<float> all(0, 0, kSize, kSize);
    // Four slots to a cell, two by two: slot 3 lies 80 right and 58 down, so a 48 pixel sprite
    // ends at 106, inside the cell's 110.
    const auto at = [](int column, int row, int slot) {
        const TRect<float> cell = Cell(column, row);
        return TPoint<int>(int(cell.mX) + 10 + (slot % 2) * 70, int(cell.mY) + 4 + (slot / 2) * 54);
    };
    TPoint<int> p = at(0, 1, 0);
    screen.Blt(opaque.get(), p.mX, p.mY, all, Color::White, DrawMode_Normal);
    p = at(0, 1, 1);
    screen.Blt(keyed.get(), p.mX, p.mY, all, Color::White, DrawMode_Normal);
    p = at(0, 1, 2);
    screen.Blt(alpha.get(), p.mX, p.mY, all, Color::White, DrawMode_Normal);
    p = at(0, 1, 3);
    screen.Blt(volatileSprite.get(), p.mX, p.mY, all, Color::White, DrawMode_Normal);

    // The same sprites with a colour: grey at half strength, a translucent blue, then two additive
    // draws whose result depends on the panel already painted beneath.
    p = at(1, 1, 0);
    screen.Blt(opaque.get(), p.mX, p.mY, all, Color(128, 128, 128), DrawMode_Normal);
    p = at(1, 1, 1);
    screen.Blt(alpha.get(), p.mX, p.mY, all, Color(80, 160, 255, 200), DrawMode_Normal);
    p = at(1, 1, 2);
    screen.Blt(alpha.get(), p.mX, p.mY, all, Color::White, DrawMode_Additive);
    p = at(1, 1, 3);
    screen.Blt(opaque.get(), p.mX, p.mY, all, Color(255, 120, 60), DrawMode_Additive);

    p = at(2, 1, 0);
    screen.BltMirror(opaque.get(), p.mX, p.mY, all, Color::White, DrawMode_Normal);
    p = at(2, 1, 1);
    screen.BltMirror(keyed.get(), p.mX, p.mY, all, Color::White, DrawMode_Normal);
    const TRect<float> turns = Cell(2, 1);
    // Turned about 24, 24, the sprite's middle. At 0.5 radians a corner reaches about 32.6 pixels
    // from there, just past the cell's lower edge, so the cell is passed as the clip.
    screen.BltRotated(opaque.get(), turns.mX + 12, turns.mY + 56, all, turns, Color::White, DrawMode_Normal,
                      0.5, 24, 24);
    screen.BltRotated(keyed.get(), turns.mX + 84, turns.mY + 56, all, turns, Color(120, 200, 255),
                      DrawMode_Normal, -0.4, 24, 24);

    // A row of turns in both modes, at quarter-pixel positions.
    const TRect<float> row(10, 10 + 3 * float(kCellHeight + 8), 620, float(kCellHeight - 10));
    for (int i = 0; i < 10; ++i) {
        // Odd steps take the graded sprite and even ones the opaque. Every third step is additive,
        // and since 2 and 5 differ in parity, both sprites are drawn in both modes.
        Image* sprite = i % 2 ? alpha.get() : opaque.get();
        screen.BltRotated(sprite, row.mX + 6 + float(i) * 61.25f, row.mY + 22, all, row, Color::White,
                          i % 3 == 2 ? DrawMode_Additive : DrawMode_Normal, i * 0.3, 24, 24);
    }

    // Kept to 12 pixels so that the enlargements below show clearly how pixels between the source
    // pixels are made.
    auto small = MakeSprite(display, 12, [](int x, int y) { return Gradient(x, y, 12); });
    small->EnsureSurface();
    const TRect<float> stretches = Cell(3, 1);
    const TRect<float> clip(0, 0, float(kSurfacesPageWidth), float(kSurfacesPageHeight));
    // The pair differs just in the last argument: true takes the nearest pixel and false filters.
    // That is why SurfacesPageItems marks this cell as filtered and the wide stretches, which both
    // pass true, as not.
    screen.StretchBlt(small.get(), TRect<float>(stretches.mX + 4, stretches.mY + 4, 70, 100),
                      TRect<float>(0, 0, 12, 12), clip, Color::White, DrawMode_Normal, true);
    screen.StretchBlt(small.get(), TRect<float>(stretches.mX + 78, stretches.mY + 4, 70, 100),
                      TRect<float>(0, 0, 12, 12), clip, Color::White, DrawMode_Normal, false);

    const TRect<float> big = Cell(0, 2);
    screen.StretchBlt(opaque.get(), TRect<float>(big.mX + 4, big.mY + 4, 300, 100), all, clip,
                      Color(255, 255, 255, 160), DrawMode_Normal, true);
    screen.StretchBltMirror(keyed.get(), TRect<float>(big.mX + 320, big.mY + 4, 280, 100), all, clip,
                            Color::White, DrawMode_Normal, true);
}

} // namespace

// Paints background and panels before any shape, because the blended draws combine with them. The
// screen image is asked for on each call, so nothing is held over when ShowSurfacesPage starts the
// display again. Presenting is left to the caller.
void DrawSurfacesPage(DDInterface& display)
{
    DDImage& screen = *display.GetScreenImage();
    screen.FillRect(TRect<float>(0, 0, float(kSurfacesPageWidth), float(kSurfacesPageHeight)),
                    Color(28, 36, 48), DrawMode_Normal);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 4; ++column)
            screen.FillRect(Cell(column, row), Color(42, 52, 66), DrawMode_Normal);
    screen.FillRect(TRect<float>(10, Cell(0, 2).mY, 620, float(kCellHeight)), Color(42, 52, 66),
                    DrawMode_Normal);
    screen.FillRect(TRect<float>(10, Cell(0, 3).mY, 620, float(kCellHeight - 10)), Color(42, 52, 66),
                    DrawMode_Normal);
    DrawFillsAndLines(screen);
    DrawBlits(display, screen);
}

std::vector<SurfacesPageFormat> SurfacesPageFormats()
{
    return {{"8888", {kSurfacesPageWidth, kSurfacesPageHeight, Platform::PixelFormat::Argb8888, 32}},
            {"565", {kSurfacesPageWidth, kSurfacesPageHeight, Platform::PixelFormat::Rgb565, 16}},
            {"555", {kSurfacesPageWidth, kSurfacesPageHeight, Platform::PixelFormat::Rgb555, 16}}};
}

// The frame saved is the one the window received from Redraw, not the screen image itself, so the
// conversion to the desktop format is part of the picture.
void WriteSurfacesPage(const Platform::DesktopMode& desktop, const std::string& path, bool is3D)
{
    InitSoftwareTriangleTable();
    Platform::WindowOptions options;
    options.width = kSurfacesPageWidth;
    options.height = kSurfacesPageHeight;
    Platform::HeadlessWindow window(options);
    // The desktop must be set before Init, which starts the display on this window.
    window.Headless().ScriptDesktop(desktop);
    StandaloneDisplayHost host(kSurfacesPageWidth, kSurfacesPageHeight);
    DDInterface display(&host);
    // Host and display refer to each other; the display needs the host to be built, so the link
    // back is made here, before Init.
    host.mDisplay = &display;
    display.Set3D(is3D);
    if (display.Init(&window, true) != DDInterface::RESULT_OK)
        throw std::runtime_error("The display did not start: " + display.mErrorString);
    DrawSurfacesPage(display);
    if (!display.Redraw())
        throw std::runtime_error("The page was not presented: " + display.mErrorString);
    window.Headless().WritePng(path);
}

std::string CaptureSurfacesPage(Platform::Window& window, bool is3D, const std::string& path)
{
    InitSoftwareTriangleTable();
    StandaloneDisplayHost host(kSurfacesPageWidth, kSurfacesPageHeight);
    DDInterface display(&host);
    host.mDisplay = &display;
    display.Set3D(is3D);
    if (display.Init(&window, true) != DDInterface::RESULT_OK)
        throw std::runtime_error("The display did not start: " + display.mErrorString);
    // Without this check a request for 3-D could end in a picture drawn by software and pass for
    // the device's own.
    if (is3D && !display.GetScreenImage()->IsDirect3DTarget())
        throw std::runtime_error("The display has no 3-D device");
    DrawSurfacesPage(display);
    if (!display.Redraw())
        throw std::runtime_error("The page was not presented: " + display.mErrorString);

    // The draw surface is lent to an image of its own for one read, as a screenshot reads it.
    std::shared_ptr<NativeSurface> surface = std::move(display.mDrawSurface);
    DDImage image(&display);
    image.SetSurface(surface);
    // The pixels are read through the image, so it must stay alive until the PNG is written.
    const uint32_t* pixels = image.GetBits();
    image.DeleteDDSurface();
    // Handed back before the null check, so that the display has its draw surface again even when
    // the throw follows.
    display.mDrawSurface = std::move(surface);
    if (!pixels)
        throw std::runtime_error("The page could not be read back");
    Platform::WritePng(path, pixels, image.mWidth, image.mHeight);
    return display.mRenderDevice ? display.mRenderDevice->Identity().description : "software";
}

// Positions follow Cell, but formats, filter flags and the two wide rectangles are entered by
// hand, so a change to what DrawBlits draws must be repeated here.
std::vector<SurfacesPageItem> SurfacesPageItems()
{
    const auto item = [](const char* name, const TRect<float>& rect, Platform::TextureFormat format,
                         bool filtered) {
        return SurfacesPageItem{name,           int(rect.mX), int(rect.mY), int(rect.mWidth), int(rect.mHeight),
                                int(format),    filtered};
    };
    const auto none = Platform::TextureFormat(0);
    // Opaque pictures get R5G6B5 textures (in 3-D mode they keep no surface), pictures
    // with transparency or alpha A8R8G8B8; untextured drawing is 8-bit exact.
    return {
        item("fills", Cell(0, 0), none, false),
        item("lines", Cell(1, 0), none, false),
        item("smooth lines", Cell(2, 0), none, false),
        item("coverage disc", Cell(3, 0), Platform::TextureFormat::Argb8888, false),
        item("blits", Cell(0, 1), Platform::TextureFormat::Rgb565, false),
        item("coloured and additive blits", Cell(1, 1), Platform::TextureFormat::Rgb565, false),
        item("mirrors and turns", Cell(2, 1), Platform::TextureFormat::Rgb565, true),
        item("stretches", Cell(3, 1), Platform::TextureFormat::Rgb565, true),
        item("wide stretches", TRect<float>(10, Cell(0, 2).mY, 620, float(kCellHeight)),
             Platform::TextureFormat::Rgb565, false),
        item("row of turns", TRect<float>(10, Cell(0, 3).mY, 620, float(kCellHeight - 10)),
             Platform::TextureFormat::Rgb565, true),
    };
}

// Runs until closed, with stale meaning that the display must be started, or started again, before
// the next drawing. It is set at first, after a switch of mode and after a failed Redraw. Returns
// 0 on closing and 1 when a start fails.
int ShowSurfacesPage(Platform::Window& window, bool is3D)
{
    InitSoftwareTriangleTable();
    StandaloneDisplayHost host(kSurfacesPageWidth, kSurfacesPageHeight);
    DDInterface display(&host);
    host.mDisplay = &display;
    display.Set3D(is3D);
    bool windowed = !window.IsFullscreen();
    bool stale = true;
    for (;;) {
        if (stale) {
            const int result = display.Init(&window, windowed);
            if (result != DDInterface::RESULT_OK) {
                std::fprintf(stderr, "showcase: the display did not start (%s): %s\n",
                             DDInterface::ResultToString(result).c_str(), display.mErrorString.c_str());
                return 1;
            }
            stale = false;
        }
        Message message;
        // The whole queue is emptied before drawing, so two switches in one pass cancel out and
        // cost a single restart.
        while (window.PollMessage(message)) {
            if (message.id == WM_CLOSE || (message.id == WM_KEYDOWN && message.wParam == VK_ESCAPE))
                return 0;
            if (message.id == WM_SYSKEYDOWN && message.wParam == VK_RETURN) {
                windowed = !windowed;
                stale = true;
            }
        }
        // Goes back to Init first, so that nothing is drawn on a display still in the old mode.
        if (stale)
            continue;
        DrawSurfacesPage(display);
        // A frame that could not be presented restarts the display in the same mode on the next
        // pass.
        stale = !display.Redraw();
        Platform::GetClock().Sleep(16);
    }
}

} // namespace Lume::Showcase
