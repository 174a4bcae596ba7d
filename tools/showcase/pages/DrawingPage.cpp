/*
 * Paints a fixed test picture in software, one group of shapes after another, through a single
 * drawing context on one image. Small helpers generate the sprite, the box and the star outlines
 * from formulas, so no data files are read. The drawing functions share the context and pass its
 * colour, tint and draw mode along, so each sets what it needs before it draws. The order matters
 * only where shapes overlap, as with the translucent bars, the checkerboard under the layer and
 * the text on its box.
 */
#include "DrawingPage.h"

#include "graphics/Font.h"
#include "graphics/Graphics.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Lume::Showcase {

namespace {

constexpr uint32_t kBackground = 0xFF202830;
constexpr double kPi = 3.14159265358979323846;

// A font whose glyphs are solid boxes: enough to show layout, wrapping and colour
// codes before any real font exists.
class BoxFont : public Font {
public:
    void DrawString(Graphics* graphics, int x, int y, const std::wstring& text, const Color& color,
                    const TRect<int>& clipRect) override
    {
        // Works on a copy of the context, so the clip and colour set here do not reach the
        // caller's. The given rectangle replaces the copied clip and is not intersected with it.
        Graphics glyphs(*graphics);
        glyphs.mClipRect = TRect<float>(float(clipRect.mX), float(clipRect.mY), float(clipRect.mWidth),
                                        float(clipRect.mHeight));
        glyphs.SetColor(color);
        // y is the baseline: a box fills the 7 rows above it and 5 of the 6 columns of its cell.
        // With x = 10, the character at index 2 starts at 22. A space draws nothing but still
        // takes its cell.
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] != L' ')
                glyphs.FillRect(x + int(i) * kAdvance, y - kAscent, kAdvance - 1, kAscent);
    }
    BoxFont()
    {
        mAscent = kAscent;
        mAscentPadding = 1;
        mHeight = kAscent + 2;
        mLineSpacingOffset = 2;
    }

    // Answers a new heap object, which the caller has to delete.
    Font* Duplicate() override { return new BoxFont(*this); }
    // Must use the same advance as DrawString, or text would be wrapped at other widths than it is
    // drawn.
    int StringWidth(const std::wstring& text) override { return kAdvance * int(text.size()); }

private:
    static constexpr int kAdvance = 6;
    static constexpr int kAscent = 7;
};

std::unique_ptr<MemoryImage> MakeImage(int width, int height)
{
    auto image = std::make_unique<MemoryImage>(nullptr);
    image->Create(width, height);
    image->GetBits();
    return image;
}

// A round sprite whose alpha falls off softly from the centre.
std::unique_ptr<MemoryImage> MakeSoftSprite(int size)
{
    auto sprite = MakeImage(size, size);
    uint32_t* const bits = sprite->GetBits();
    const double radius = size / 2.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Distance from the sprite's centre to the pixel's centre, as a share of the radius;
            // the halves keep the sprite symmetric. At d = 0.5 the falloff is 0.75, which gives
            // alpha 191, green 175 and blue 105.
            const double d = std::hypot(x + 0.5 - radius, y + 0.5 - radius) / radius;
            const double falloff = d < 1 ? 1 - d * d : 0;
            const uint32_t alpha = uint32_t(255 * falloff);
            // The clamp matters in the corners, where d reaches about 1.39: green stops at 120
            // there instead of falling further, though alpha is already 0.
            const uint32_t green = uint32_t(230 - 110 * std::min(d, 1.0));
            const uint32_t blue = uint32_t(140 * falloff);
            bits[y * size + x] = alpha << 24 | 0xFF0000 | green << 8 | blue;
        }
    }
    sprite->BitsChanged();
    sprite->CommitBits();
    return sprite;
}

// 30 x 30: a light rim, a darker band and a plain centre, so that the nine parts show.
std::unique_ptr<MemoryImage> MakeBoxImage()
{
    auto box = MakeImage(30, 30);
    uint32_t* const bits = box->GetBits();
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            // Steps to the nearest border, from 0 at the edge to 14 in the middle. Pixel (26, 9)
            // gives 3 and falls into the dark band. The frame is 5 pixels deep, so it stays within
            // the outer thirds of 10 and leaves the middle one plain.
            const int edge = std::min(std::min(x, y), std::min(29 - x, 29 - y));
            bits[y * 30 + x] = edge < 2 ? 0xFFC8D8E8 : edge < 5 ? 0xFF587088 : 0xFF2C3C4C;
        }
    }
    box->BitsChanged();
    box->CommitBits();
    return box;
}

std::vector<TPoint<int>> MakeStar(int cx, int cy, int outer, int inner, int points)
{
    std::vector<TPoint<int>> star;
    for (int i = 0; i < 2 * points; ++i) {
        // Starts at -90 degrees, which points up because y grows downwards, and then alternates
        // between tip and notch. The star at (480, 80) with radii 55 and 22 begins with (480, 25)
        // and (493, 62).
        const double angle = i * kPi / points - kPi / 2;
        const int radius = i % 2 == 0 ? outer : inner;
        // Rounded to the nearest pixel; a plain cast would pull the points towards the centre,
        // turning 12.93 into 12.
        star.emplace_back(cx + int(std::lround(radius * std::cos(angle))),
                          cy + int(std::lround(radius * std::sin(angle))));
    }
    return star;
}

void DrawRectangles(Graphics& g)
{
    g.SetColor(Color(220, 60, 60));
    g.FillRect(20, 20, 80, 60);
    g.SetColor(Color(60, 200, 90));
    g.FillRect(70, 50, 80, 60);
    g.SetColor(Color(70, 110, 230));
    g.FillRect(120, 80, 80, 60);
    // The translucent bars come after the solid blocks, since they can only blend with what is
    // already there.
    g.SetColor(Color(255, 255, 255, 128));
    g.FillRect(40, 35, 140, 20);
    g.SetColor(Color(255, 220, 0, 96));
    g.FillRect(95, 25, 30, 110);
    g.SetColor(Color(255, 255, 255));
    g.DrawRect(14, 14, 192, 132);
}

void DrawLineFans(Graphics& g)
{
    const int centres[2] = {275, 370};
    for (int fan = 0; fan < 2; ++fan) {
        for (int i = 0; i < 16; ++i) {
            // Sixteen spokes 22.5 degrees apart. The extra 0.1 radian tilts the fan, so that no
            // spoke is exactly level or upright.
            const double angle = i * kPi / 8 + 0.1;
            const int x2 = centres[fan] + int(45 * std::cos(angle));
            const int y2 = 80 + int(45 * std::sin(angle));
            // Red climbs from 120 to 240 and green drops from 255 to 135, both within a byte. Odd
            // spokes are opaque, even ones translucent.
            g.SetColor(Color(120 + 8 * i, 255 - 8 * i, 200, i % 2 ? 255 : 160));
            // Both fans use the same angles and colours and differ only in the line routine, which
            // makes them comparable side by side.
            if (fan == 0)
                g.DrawLine(centres[fan], 80, x2, y2);
            else
                g.DrawLineAA(centres[fan], 80, x2, y2);
        }
    }
}

void DrawPolygons(Graphics& g)
{
    g.SetColor(Color(255, 200, 40));
    const std::vector<TPoint<int>> star = MakeStar(480, 80, 55, 22, 5);
    g.PolyFill(star.data(), int(star.size()), false);
    g.SetColor(Color(255, 120, 200, 220));
    const std::vector<TPoint<int>> starAA = MakeStar(580, 80, 55, 22, 5);
    g.PolyFillAA(starAA.data(), int(starAA.size()), false);

    // The outline crosses itself at (60, 365), so the fill has to cope with two triangles that
    // meet in one point.
    const std::vector<TPoint<int>> bowTie = {{20, 330}, {100, 400}, {100, 330}, {20, 400}};
    g.SetColor(Color(90, 220, 255));
    g.PolyFill(bowTie.data(), 4, false);
    const std::vector<TPoint<int>> bowTieAA = {{110, 380}, {200, 460}, {200, 380}, {110, 460}};
    g.SetColor(Color(150, 255, 120));
    g.PolyFillAA(bowTieAA.data(), 4, false);
}

// White, grey-tinted, colour-tinted and additive, left to right.
void DrawSpriteRow(Graphics& g, Image* sprite, int x, int y)
{
    // The tint switch is set outright because the row is drawn on two different contexts. On
    // return tinting is off and the mode is normal, but the last tint colour stays set.
    g.SetColorizeImages(false);
    g.DrawImage(sprite, x, y);
    g.SetColorizeImages(true);
    g.SetColor(Color(140, 140, 140, 255));
    g.DrawImage(sprite, x + 70, y);
    g.SetColor(Color(80, 160, 255, 200));
    g.DrawImage(sprite, x + 140, y);
    g.SetColorizeImages(false);
    g.SetDrawMode(DrawMode_Additive);
    g.DrawImage(sprite, x + 210, y);
    // Overlaps the sprite before it by 44 pixels each way, so that the additive sum shows.
    g.DrawImage(sprite, x + 230, y + 20);
    g.SetDrawMode(DrawMode_Normal);
}

void DrawSprites(Graphics& g)
{
    const std::unique_ptr<MemoryImage> sprite = MakeSoftSprite(64);
    g.SetColor(Color(40, 50, 70));
    g.FillRect(10, 160, 305, 150);
    DrawSpriteRow(g, sprite.get(), 15, 185);

    // The same draws into a clear layer, shown over a checkerboard.
    for (int y = 160; y < 310; y += 10) {
        for (int x = 325; x < 630; x += 10) {
            // Neighbouring cells differ by one in this quotient: (325 + 160) / 10 is 48 and light,
            // (335 + 160) / 10 is 49 and dark.
            g.SetColor(((x + y) / 10) % 2 ? Color(70, 70, 70) : Color(110, 110, 110));
            g.FillRect(x, y, 10, 10);
        }
    }
    const std::unique_ptr<MemoryImage> layer = MakeImage(305, 150);
    Graphics layerGraphics(layer.get());
    // (5, 25) within the layer matches (15, 185) within the panel at (10, 160), so both rows sit
    // alike on their backgrounds.
    DrawSpriteRow(layerGraphics, sprite.get(), 5, 25);
    g.SetColorizeImages(false);
    g.DrawImage(layer.get(), 325, 160);
}

void DrawTextBox(Graphics& g)
{
    const std::unique_ptr<MemoryImage> box = MakeBoxImage();
    const TRect<float> area(220, 320, 410, 150);
    g.DrawImageBox(area, box.get());

    BoxFont font;
    g.SetFont(&font);
    g.SetColor(Color(230, 235, 240));
    const std::wstring text =
        L"The ^FFD040^drawing^oldclr^ page: software ^60FF90^fills^oldclr^, "
        L"^FF7070^lines^oldclr^, sprites and ^80C0FF^polygons^oldclr^, with this text "
        L"wrapped inside a nine-part box.\nA line feed starts a new line; ^^ is a caret.";
    // A margin of 12 on each side leaves 386 pixels, enough for 64 glyphs of 6 pixels on a line.
    g.WriteWordWrapped(TRect<float>(area.mX + 12, area.mY + 12, area.mWidth - 24, 0), text);
    // The font is a local and the context outlives it, so the pointer must be cleared before
    // returning.
    g.SetFont(nullptr);
}

} // namespace

std::unique_ptr<MemoryImage> RenderDrawingPage()
{
    std::unique_ptr<MemoryImage> page = MakeImage(kDrawingPageWidth, kDrawingPageHeight);
    std::fill_n(page->GetBits(), kDrawingPageWidth * kDrawingPageHeight, kBackground);
    page->BitsChanged();
    // Opaque from here on, so that untinted sprites take the run-length path.
    page->CommitBits();

    Graphics g(page.get());
    DrawRectangles(g);
    DrawLineFans(g);
    DrawPolygons(g);
    DrawSprites(g);
    DrawTextBox(g);
    return page;
}

} // namespace Lume::Showcase
