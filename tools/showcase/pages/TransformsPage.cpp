/*
 * Draws one sprite in many transformed ways onto a page in memory: turned, placed between pixels,
 * stretched, sent through matrices and mapped onto a bent mesh. Each helper paints its own panel
 * and then draws over it through one shared Graphics, so a helper that changes the stretch or
 * blend setting puts it back before the next one runs. The panel's Draw renders the page on first
 * use, keeps it, keeps a copy fitted to the last size asked for, and copies that to the canvas
 * pixel by pixel.
 */
#include "TransformsPage.h"

#include "graphics/Graphics.h"
#include "graphics/Matrix.h"
#include "raster/TriangleFillTable.h"

#include <algorithm>
#include <cmath>

namespace Lume::Showcase {

namespace {

constexpr uint32_t kBackground = 0xFF1C2430;
constexpr uint32_t kPanel = 0xFF2A3442;
constexpr int kSpriteSize = 32;
constexpr double kPi = 3.14159265358979323846;

// Gives an image filled with one colour, where 0 is fully transparent. Code that writes to the
// bits afterwards must call BitsChanged and CommitBits again, as MakeArrowSprite does.
std::unique_ptr<MemoryImage> MakeImage(int width, int height, uint32_t fill)
{
    auto image = std::make_unique<MemoryImage>(nullptr);
    image->Create(width, height);
    std::fill_n(image->GetBits(), size_t(width) * size_t(height), fill);
    image->BitsChanged();
    image->CommitBits();
    return image;
}

// Leaves the panel colour set on g, so later fills must choose their own.
void FillPanel(Graphics& g, int x, int y, int width, int height)
{
    g.SetColor(Color(kPanel >> 16 & 0xFF, kPanel >> 8 & 0xFF, kPanel & 0xFF));
    g.FillRect(x, y, width, height);
}

// Rotated about its centre in 15 degree steps, on a grid of 12 x 2.
void DrawTurns(Graphics& g, Image* sprite)
{
    FillPanel(g, 8, 8, 624, 104);
    for (int step = 0; step < 24; ++step) {
        // A turned 32 pixel sprite is at most about 45.3 wide, so steps of 51 and 50 keep
        // neighbours apart. Step 13 lands at 65, 64, turned by 195 degrees.
        const float x = float(14 + (step % 12) * 51);
        const float y = float(14 + (step / 12) * 50);
        g.DrawImageRotatedF(sprite, x, y, step * 15 * kPi / 180.0);
    }
}

// Quarter-pixel positions, drawn small beside whole-pixel guide lines and then
// blown up seven times with the nearest-pixel stretch so that the filtering shows.
void DrawQuarterPixels(Graphics& g, Image* sprite)
{
    FillPanel(g, 8, 120, 624, 112);
    constexpr int kCell = 18;
    const std::unique_ptr<MemoryImage> small = MakeImage(12, 12, 0);
    Graphics(small.get()).DrawImageStretch(sprite, 0, 0, 12, 12);

    // Already filled with the panel colour, so the soft edges blend as they would on the page.
    const std::unique_ptr<MemoryImage> strip = MakeImage(4 * kCell, 14, kPanel);
    Graphics stripGraphics(strip.get());
    stripGraphics.SetColor(Color(70, 84, 104));
    for (int i = 0; i < 4; ++i) {
        stripGraphics.FillRect(i * kCell + 2, 0, 1, 14);
        // Cell i is shifted by i quarters both ways: the last starts at 57.75, 1.75 and its 12
        // pixels still end inside the 72 x 14 strip.
        stripGraphics.DrawImageF(small.get(), float(i * kCell + 3) + i * 0.25f, 1.0f + i * 0.25f);
    }
    g.SetFastStretch(true);
    // 72 x 14 becomes 504 x 98, centred with 68 pixels either side and 7 above and below within
    // the panel.
    g.DrawImageStretch(strip.get(), 68, 127, 4 * kCell * 7, 14 * 7);
    g.SetFastStretch(false);
}

// Up and down, each nearest-pixel and then filtered.
void DrawStretches(Graphics& g, Image* sprite)
{
    FillPanel(g, 8, 240, 312, 232);
    struct Stretch {
        int x, y, width, height;
        bool fast;
    };
    // Entries come in pairs of equal size, nearest first. Against the 32 pixel sprite they cover 3
    // times larger, half size, and 20 x 56, which shrinks one way while growing the other.
    const Stretch stretches[] = {
        {16, 248, 96, 96, true},   {120, 248, 96, 96, false}, {224, 248, 16, 16, true},
        {248, 248, 16, 16, false}, {224, 272, 24, 12, true},  {256, 272, 24, 12, false},
        {16, 352, 120, 48, true},  {144, 352, 120, 48, false}, {16, 408, 20, 56, true},
        {44, 408, 20, 56, false},
    };
    for (const Stretch& s : stretches) {
        g.SetFastStretch(s.fast);
        g.DrawImageStretch(sprite, s.x, s.y, s.width, s.height);
    }
    // Restored whatever the table's last entry was, since g is shared with the next helper.
    g.SetFastStretch(false);
}

// Only three entries are set, so the identity must supply the rest. Shear is multiplied by the
// vertical scale: 0.5 with a scale of 2 stores 1. The stretch stands on the right of the product,
// and swapping the two would give another shape.
LumeMatrix3 MatrixOf(float degrees, float scaleX, float scaleY, float shear)
{
    LumeMatrix3 stretch;
    stretch.LoadIdentity();
    stretch.m[0][0] = scaleX;
    stretch.m[0][1] = shear * scaleY;
    stretch.m[1][1] = scaleY;
    LumeTransform2D turn;
    turn.RotateDegrees(degrees);
    return turn * stretch;
}

// Through 3 x 3 matrices (turned, scaled, sheared) and as a wavy mesh of
// textured triangles, one plain and one with vertex colours.
void DrawRasterized(Graphics& g, Image* sprite)
{
    FillPanel(g, 328, 240, 304, 232);
    const LumeMatrix3 matrices[] = {MatrixOf(0, 1, 1, 0), MatrixOf(30, 2, 2, 0), MatrixOf(-20, 1.2f, 2, 0.5f)};
    const float positions[3][2] = {{360, 292}, {436, 292}, {526, 292}};
    for (int i = 0; i < 3; ++i)
        g.DrawImageMatrix(sprite, matrices[i], positions[i][0], positions[i][1]);
    // Only the fourth matrix draw is blended linearly; the mesh below runs with the setting off
    // again.
    g.SetLinearBlend(true);
    g.DrawImageMatrix(sprite, MatrixOf(45, 1.8f, 1.0f, 0), 596, 292);
    g.SetLinearBlend(false);

    // A 4 x 2 grid of cells bent into a wave; the second copy tints each corner.
    constexpr int kColumns = 4;
    // Two triangles for each of 4 x 2 cells make 16.
    TriVertex triangles[2 * kColumns * 2][3];
    for (int copy = 0; copy < 2; ++copy) {
        const float left = copy == 0 ? 350.0f : 470.0f;
        int count = 0;
        // Cells that meet ask for the same corner and get the same values, so no gaps open in the
        // mesh. Columns 0 to 4 are raised by 0, 10, 0, -10 and 0, just enough points to hit both
        // peaks of the wave.
        const auto corner = [&](int column, int row) {
            const float u = float(column) / kColumns;
            const float v = float(row) / 2;
            const float wave = 10.0f * float(std::sin(u * kPi * 2));
            const uint32_t tint = copy == 0 ? 0u : row == 0 ? 0xFFFF8080u : column % 2 ? 0xFF80FF80u : 0xFF8080FFu;
            return TriVertex{left + u * 120, 364 + v * 80 + wave, u, v, tint};
        };
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                // Both triangles of a cell share the diagonal from upper right to lower left.
                triangles[count][0] = corner(column, row);
                triangles[count][1] = corner(column + 1, row);
                triangles[count][2] = corner(column, row + 1);
                ++count;
                triangles[count][0] = corner(column + 1, row);
                triangles[count][1] = corner(column + 1, row + 1);
                triangles[count][2] = corner(column, row + 1);
                ++count;
            }
        }
        g.DrawTrianglesTex(sprite, triangles, count);
    }
}

} // namespace

std::unique_ptr<MemoryImage> MakeArrowSprite()
{
    auto sprite = MakeImage(kSpriteSize, kSpriteSize, 0);
    uint32_t* const bits = sprite->GetBits();
    const double radius = kSpriteSize / 2.0;
    for (int y = 0; y < kSpriteSize; ++y) {
        for (int x = 0; x < kSpriteSize; ++x) {
            const double dx = x + 0.5 - radius;
            const double dy = y + 0.5 - radius;
            const double d = std::hypot(dx, dy) / radius;
            // Opaque out to three quarters of the radius, then fading to nothing at the rim: d =
            // 0.875 gives 127. The arrow lies wholly inside the opaque part.
            const uint32_t alpha = uint32_t(255 * std::clamp((1 - d) * 4, 0.0, 1.0));
            // The arrow: a shaft along the middle and a head on the right.
            const bool shaft = dx > -10 && dx < 2 && std::abs(dy) < 2.5;
            // The head narrows from about 7 pixels either side of the middle to a point at dx =
            // 11.
            const bool head = dx >= 2 && dx < 11 && std::abs(dy) < (11 - dx) * 0.8;
            // The largest addition to green is 124 on top of 112, which stays below 256 and does
            // not carry into red.
            const uint32_t colour = shaft || head ? 0xFFF0C8 : 0x3070D0 + (uint32_t(y * 4) << 8);
            bits[y * kSpriteSize + x] = alpha << 24 | colour;
        }
    }
    sprite->BitsChanged();
    sprite->CommitBits();
    return sprite;
}

// The triangle table is built first, before DrawRasterized draws its triangles. The sprite is
// needed only while drawing; the page returned does not refer to it.
std::unique_ptr<MemoryImage> RenderTransformsPage()
{
    InitSoftwareTriangleTable();
    std::unique_ptr<MemoryImage> page = MakeImage(kTransformsPageWidth, kTransformsPageHeight, kBackground);
    const std::unique_ptr<MemoryImage> sprite = MakeArrowSprite();
    Graphics g(page.get());
    DrawTurns(g, sprite.get());
    DrawQuarterPixels(g, sprite.get());
    DrawStretches(g, sprite.get());
    DrawRasterized(g, sprite.get());
    return page;
}

// An empty area returns early, before a size that is zero or negative could reach MakeImage. The
// page itself is rendered once, however often the area changes.
void TransformsPanel::Draw(Canvas& canvas, const Rect& area)
{
    if (area.width <= 0 || area.height <= 0)
        return;
    if (!mPage)
        mPage = RenderTransformsPage();
    // Fitted again only when the size differs; moving the area reuses the copy. Proportions are
    // not kept, as the page is stretched to fill the area.
    if (!mFitted || mFitted->mWidth != area.width || mFitted->mHeight != area.height) {
        mFitted = MakeImage(area.width, area.height, 0xFF000000);
        Graphics g(mFitted.get());
        g.SetFastStretch(true);
        g.DrawImageStretch(mPage.get(), 0, 0, area.width, area.height);
    }
    const uint32_t* const pixels = mFitted->GetBits();
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
            canvas.SetPixel(area.x + x, area.y + y, pixels[size_t(y) * size_t(area.width) + size_t(x)]);
}

} // namespace Lume::Showcase
