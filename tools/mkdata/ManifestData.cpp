#include "ManifestData.h"

#include "PlaceholderImage.h"
#include "SoundWriter.h"
#include "common/StringUtils.h"
#include "platform/PngWriter.h"
#include "resources/ImageLib.h"
#include "resources/ResourceManager.h"
#include "scene/ParticleInfo.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace fs = std::filesystem;

namespace Lume::Tools {

namespace {

// Reads manifests only: no host, so nothing is loaded.
class ManifestReader : public ResourceManager {
public:
    using ResourceManager::mImageMap;
    using ResourceManager::mParticleMap;
    using ResourceManager::mSoundMap;
};

// Drawings for images whose shape matters to the code that uses them.
enum class Shape {
    Cels,     // flat cels with a border (the default)
    Opaque,   // the same cels without their falling alpha: a backdrop that repaints the whole frame
    Whole,    // the image drawn as one cel across its columns and rows, for a strip that is drawn whole
    SoftDisc, // black, opaque over the inner half, fading softly to clear at the rim
    Glow,     // the same disc in the colour
    Panel,    // a translucent panel in the colour with a light frame
    SolidPanel, // the same panel filled opaque: a box that hides what lies under it
    Arrow,    // an arrow pointing up, in the colour with a dark outline
    MouseLeft,
    MouseRight,
    MouseNone, // a mouse with its left, right or no button lit
    // Cursors: the display centres a cursor image on the mouse, so each is drawn
    // round the image's centre (the arrow's and the finger's tip, the fist's and
    // the lens's middle), filled with the colour, outlined in black, clear around.
    CursorArrow,
    CursorHand,
    CursorGrab,
    CursorMagnify,
    Numbered, // a card shading from the colour to a darker one, showing the number the id ends in
    // A column of round stones, each with a light marker that walks a quarter
    // turn clockwise from position k - 1 to position k (k quarter turns from
    // the top: 1 right, 2 bottom, 3 left, 4 top) down the strip: a ring's
    // turn seen frame by frame.
    Marker1,
    Marker2,
    Marker3,
    Marker4,
    PipeElbow,
    PipeStraight,
    // A grid of cels, one per wall pattern of a labyrinth cell: its four
    // quarters (top left, top right, bottom left, bottom right) dark where
    // the pattern has a wall, in the colour where it is free.
    LabWalls,
    // A row of cels of a square plate in the colour with a light frame that
    // splits down the middle, its halves sliding apart (out of the cel) cel by
    // cel until the last cel is clear: a plate seen opening.
    PlateOpen,
    // A strip of cels of oil pouring down: cel k of n fills the middle third
    // of the cel from the top down to (k + 1) / n of its height, clear elsewhere.
    OilPour,
};

struct CelLook {
    int width = 64;
    int height = 64;
    bool hasColor = false;
    uint32_t color = 0;
    Shape shape = Shape::Cels;
};

bool ParseShape(const std::string& text, Shape& shape)
{
    static const std::map<std::string, Shape> kShapes = {
        {"opaque", Shape::Opaque},
        {"whole", Shape::Whole},
        {"softdisc", Shape::SoftDisc},
        {"glow", Shape::Glow},
        {"panel", Shape::Panel},
        {"solid-panel", Shape::SolidPanel},
        {"arrow", Shape::Arrow},
        {"mouse-left", Shape::MouseLeft},
        {"mouse-right", Shape::MouseRight},
        {"mouse-none", Shape::MouseNone},
        {"cursor-arrow", Shape::CursorArrow},
        {"cursor-hand", Shape::CursorHand},
        {"cursor-grab", Shape::CursorGrab},
        {"cursor-magnify", Shape::CursorMagnify},
        {"numbered", Shape::Numbered},
        {"marker-1", Shape::Marker1},
        {"marker-2", Shape::Marker2},
        {"marker-3", Shape::Marker3},
        {"marker-4", Shape::Marker4},
        {"pipe-elbow", Shape::PipeElbow},
        {"pipe-straight", Shape::PipeStraight},
        {"lab-walls", Shape::LabWalls},
        {"plate-open", Shape::PlateOpen},
        {"oil-pour", Shape::OilPour},
    };
    const auto found = kShapes.find(text);
    if (found == kShapes.end())
        return false;
    shape = found->second;
    return true;
}

uint32_t HashId(const std::string& id)
{
    uint32_t hash = 2166136261u;
    for (const char c : id)
        hash = (hash ^ uint8_t(c)) * 16777619u;
    return hash;
}

std::map<std::string, CelLook> ReadSizeList(const std::string& path)
{
    std::map<std::string, CelLook> looks;
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot open \"" + path + "\"");
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        std::istringstream fields(line);
        std::string id, size, color, shape;
        fields >> id >> size >> color >> shape;
        // The colour may be left out before a shape.
        if (!color.empty() && color[0] != '#' && shape.empty())
            std::swap(color, shape);
        CelLook look;
        const size_t cross = size.find('x');
        const auto number_ = [&](std::string_view text, int& value) {
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            return error == std::errc() && end == text.data() + text.size() && value >= 1 && value <= 2048;
        };
        if (cross == std::string::npos || !number_(std::string_view(size).substr(0, cross), look.width) ||
            !number_(std::string_view(size).substr(cross + 1), look.height))
            throw std::runtime_error(path + ":" + std::to_string(number) +
                                     ": expected: id WIDTHxHEIGHT [#RRGGBB]");
        if (!color.empty()) {
            if (color.size() != 7 || color[0] != '#' || !HexStringToInt(color.substr(1), look.color))
                throw std::runtime_error(path + ":" + std::to_string(number) + ": \"" + color +
                                         "\" is not a colour #RRGGBB");
            look.hasColor = true;
        }
        if (!shape.empty() && !ParseShape(shape, look.shape))
            throw std::runtime_error(
                path + ":" + std::to_string(number) + ": \"" + shape +
                "\" is not a shape (opaque, whole, softdisc, glow, panel, solid-panel, arrow, mouse-left, mouse-right, mouse-none, "
                "cursor-arrow, cursor-hand, cursor-grab, cursor-magnify, numbered, "
                "marker-1 .. marker-4, pipe-elbow, pipe-straight, lab-walls, plate-open, oil-pour)");
        looks[id] = look;
    }
    return looks;
}

CelLook LookFor(const std::string& id, const std::map<std::string, CelLook>& listed)
{
    const auto found = listed.find(id);
    if (found != listed.end())
        return found->second;
    CelLook look;
    for (const char* small : {"_ICO", "CURSOR", "SIGN", "ARROW", "BUTT"})
        if (id.find(small) != std::string::npos)
            look.width = look.height = 48;
    return look;
}

// The caption a placeholder carries: its id without the "IMAGE_" prefix, words
// parted by spaces.
std::string CaptionFor(const std::string& id)
{
    std::string caption = id.rfind("IMAGE_", 0) == 0 ? id.substr(6) : id;
    std::replace(caption.begin(), caption.end(), '_', ' ');
    return caption;
}

// Cels of the id's colour with a darker 1-pixel border, alpha falling from the
// top of each cel to its bottom (opaque when the record asks for no alpha or the
// list says "opaque"), each captioned with the id in small text at its top left.
std::vector<uint32_t> DrawCels(const std::string& id, CelLook look, int rows, int cols, bool opaque)
{
    if (look.shape == Shape::Opaque)
        opaque = true;
    if (look.shape == Shape::Whole) {
        look.width *= cols;
        look.height *= rows;
        rows = cols = 1;
    }
    const uint32_t hash = HashId(id);
    const uint32_t color = look.hasColor ? look.color : (hash & 0x00FFFFFF) | 0x00404040;
    const uint32_t border = (color >> 1) & 0x007F7F7F;
    const int width = look.width * cols;
    const int height = look.height * rows;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const int celY = y % look.height;
        const uint32_t alpha = opaque ? 255u : uint32_t(255 - (127 * celY) / std::max(1, look.height - 1));
        for (int x = 0; x < width; ++x) {
            const int celX = x % look.width;
            const bool edge = celX == 0 || celY == 0 || celX == look.width - 1 || celY == look.height - 1;
            pixels[size_t(y) * size_t(width) + size_t(x)] = alpha << 24 | (edge ? border : color);
        }
    }
    const std::string caption = CaptionFor(id);
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < cols; ++col)
            DrawCaption(pixels, width, col * look.width + 2, row * look.height + 2, look.width - 4,
                        look.height - 4, caption);
    return pixels;
}

// The wall patterns of a labyrinth cell in the order of the board's tile
// codes: top left, top right, bottom left, bottom right; 1 is a wall.
constexpr std::array<std::array<uint8_t, 4>, 16> kMkdataLabPatterns = {{
    {1, 1, 0, 0},
    {0, 0, 1, 1},
    {1, 0, 1, 0},
    {0, 1, 0, 1},
    {1, 0, 0, 0},
    {0, 0, 1, 0},
    {0, 1, 0, 0},
    {0, 0, 0, 1},
    {1, 1, 0, 1},
    {1, 1, 1, 0},
    {1, 0, 1, 1},
    {0, 1, 1, 1},
    {1, 1, 1, 1},
    {0, 1, 1, 0},
    {1, 0, 0, 1},
    {0, 0, 0, 0},
}};

// Rows x cols opaque cels; cel k (row by row) shows pattern k, cels past the
// patterns are free.
std::vector<uint32_t> DrawLabWalls(const CelLook& look, int rows, int cols)
{
    const uint32_t floor = 0xFF000000u | (look.hasColor ? look.color : 0x8A7A60u);
    const uint32_t wall = 0xFF000000u | ((floor >> 2) & 0x003F3F3Fu);
    const int width = look.width * cols;
    const int height = look.height * rows;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t cel = size_t((y / look.height) * cols + x / look.width);
            const int quarter =
                (2 * (y % look.height) >= look.height ? 2 : 0) + (2 * (x % look.width) >= look.width ? 1 : 0);
            const bool isWall =
                cel < kMkdataLabPatterns.size() && kMkdataLabPatterns[cel][size_t(quarter)] != 0;
            pixels[size_t(y) * size_t(width) + size_t(x)] = isWall ? wall : floor;
        }
    }
    return pixels;
}

// Rows x cols cels (row by row) of a stream growing down, in the colour.
std::vector<uint32_t> DrawOilPour(const CelLook& look, int rows, int cols)
{
    const uint32_t oil = 0xFF000000u | (look.hasColor ? look.color : 0xB4E632u);
    const int cels = rows * cols;
    const int width = look.width * cols;
    const int height = look.height * rows;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0u);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int cel = (y / look.height) * cols + x / look.width;
            const int cx = x % look.width;
            const int cy = y % look.height;
            const bool inStream = 3 * cx >= look.width && 3 * cx < 2 * look.width;
            if (inStream && cy * cels < (cel + 1) * look.height)
                pixels[size_t(y) * size_t(width) + size_t(x)] = oil;
        }
    }
    return pixels;
}

bool IsMarker(Shape shape)
{
    return shape == Shape::Marker1 || shape == Shape::Marker2 || shape == Shape::Marker3 ||
           shape == Shape::Marker4;
}

// The marker strip: rows x cols cels of a stone disc in the colour with a dark
// rim; the marker of cel i (of n) stands at (k - 1 + i / (n - 1)) quarter turns
// clockwise from the top, so the last cel shows it at position k.
std::vector<uint32_t> DrawMarkerStrip(const CelLook& look, int rows, int cols)
{
    const int k = 1 + int(look.shape) - int(Shape::Marker1);
    const uint32_t color = look.hasColor ? look.color : 0x908878u;
    const uint32_t rim = (color >> 1) & 0x007F7F7F;
    const int width = look.width * cols;
    const int height = look.height * rows;
    const int cels = rows * cols;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0u);
    for (int cel = 0; cel < cels; ++cel) {
        const int left = (cel % cols) * look.width;
        const int top = (cel / cols) * look.height;
        const double cx = look.width / 2.0, cy = look.height / 2.0;
        const double radius = std::min(look.width, look.height) / 2.0 - 1.0;
        const double quarter = double(k - 1) + (cels > 1 ? double(cel) / double(cels - 1) : 1.0);
        const double angle = quarter * 1.5707963267948966;
        const double mx = cx + 0.6 * radius * std::sin(angle);
        const double my = cy - 0.6 * radius * std::cos(angle);
        const double markerRadius = std::max(2.0, radius * 0.18);
        for (int y = 0; y < look.height; ++y) {
            for (int x = 0; x < look.width; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                const double distance = std::hypot(px - cx, py - cy);
                if (distance > radius)
                    continue;
                uint32_t pixel = 0xFF000000u | (distance > radius - 3.0 ? rim : color);
                if (std::hypot(px - mx, py - my) <= markerRadius)
                    pixel = 0xFFF8F0C0u;
                pixels[size_t(top + y) * size_t(width) + size_t(left + x)] = pixel;
            }
        }
    }
    return pixels;
}

// The opening plate: cel i of n has its halves pushed i / (n - 1) of their
// width out, so the first cel is closed and the last clear.
std::vector<uint32_t> DrawPlateStrip(const CelLook& look, int rows, int cols)
{
    const uint32_t color = look.hasColor ? look.color : 0xD8B040u;
    const uint32_t shade = (color >> 1) & 0x007F7F7F;
    const int width = look.width * cols;
    const int height = look.height * rows;
    const int cels = rows * cols;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0u);
    for (int cel = 0; cel < cels; ++cel) {
        const int left = (cel % cols) * look.width;
        const int top = (cel / cols) * look.height;
        const int half = look.width / 2;
        const int shift = cels > 1 ? half * cel / (cels - 1) : 0;
        for (int y = 0; y < look.height; ++y) {
            for (int x = 0; x < look.width; ++x) {
                // Where the pixel's half of the plate came from before it slid.
                const int source = x < half ? x + shift : x - shift;
                if (x < half ? source >= half : source < half)
                    continue;
                const int edge = std::min({source, y, look.width - 1 - source, look.height - 1 - y});
                const bool seam = std::abs(2 * source + 1 - look.width) <= 2;
                const uint32_t pixel = edge < 3 ? 0xFFF0E0B0u
                                       : seam   ? 0xFF000000u | shade
                                                : 0xFF000000u | color;
                pixels[size_t(top + y) * size_t(width) + size_t(left + x)] = pixel;
            }
        }
    }
    return pixels;
}

double Clamp01(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

bool InsideRect(double x, double y, double left, double top, double right, double bottom)
{
    return x >= left && x <= right && y >= top && y <= bottom;
}

bool InsideCircle(double x, double y, double centreX, double centreY, double radius)
{
    return std::hypot(x - centreX, y - centreY) <= radius;
}

// Even-odd rule over a closed polygon.
bool InsidePolygon(double x, double y, std::initializer_list<std::pair<double, double>> corners)
{
    bool inside = false;
    auto previous = corners.end() - 1;
    for (auto corner = corners.begin(); corner != corners.end(); previous = corner++) {
        const auto [x1, y1] = *corner;
        const auto [x0, y0] = *previous;
        if ((y1 > y) != (y0 > y) && x < x0 + (y - y0) * (x1 - x0) / (y1 - y0))
            inside = !inside;
    }
    return inside;
}

// Whether a point, relative to the image's centre, lies on the cursor's body.
bool OnCursor(Shape shape, double x, double y)
{
    switch (shape) {
    case Shape::CursorArrow:
        // The tip at the centre, the tail down and to the right.
        return InsidePolygon(x, y, {{0, 0}, {0, 21}, {5, 16}, {9, 24}, {12, 23}, {8, 15}, {15, 15}});
    case Shape::CursorHand:
        // The index finger's tip at the centre, three fingers folded beside it, the thumb to the left.
        return InsideCircle(x, y, 0, 2.5, 2.5) || InsideRect(x, y, -2.5, 2.5, 2.5, 15) ||
               InsideCircle(x, y, 4.5, 8.5, 2) || InsideRect(x, y, 2.5, 8.5, 6.5, 16) ||
               InsideCircle(x, y, 8.5, 9.5, 2) || InsideRect(x, y, 6.5, 9.5, 10.5, 16) ||
               InsideCircle(x, y, 12, 11, 1.5) || InsideRect(x, y, 10.5, 11, 13.5, 16) ||
               InsidePolygon(x, y, {{-2.5, 12}, {-8, 9}, {-9, 11}, {-3, 17}}) ||
               InsideRect(x, y, -4, 15, 13.5, 24);
    case Shape::CursorGrab:
        // A closed hand round the centre: the knuckles on top, the thumb folded across.
        return InsideRect(x, y, -9, -4, 9, 9) || InsideCircle(x, y, -6.5, -4, 2.5) ||
               InsideCircle(x, y, -2, -5, 2.5) || InsideCircle(x, y, 2.5, -5, 2.5) ||
               InsideCircle(x, y, 7, -4, 2.2) || InsideRect(x, y, -12, 0, -9, 6);
    case Shape::CursorMagnify: {
        // The lens round the centre and the handle down and to the right.
        const double along = (x + y) / std::sqrt(2.0);
        const double across = (x - y) / std::sqrt(2.0);
        return InsideCircle(x, y, 0, 0, 10) || (along >= 9 && along <= 22 && std::abs(across) <= 2.5);
    }
    default:
        return false;
    }
}

// The dark lines between the fingers.
bool OnFingerSeam(Shape shape, double x, double y)
{
    const auto seam = [&](double seamX, double top, double bottom) {
        return std::abs(x - seamX) < 0.5 && y >= top && y <= bottom;
    };
    if (shape == Shape::CursorHand)
        return seam(2.5, 6, 15) || seam(6.5, 8, 15) || seam(10.5, 10, 15);
    if (shape == Shape::CursorGrab)
        return seam(-4.5, -7, 0) || seam(-0.5, -7, 0) || seam(4.5, -7, 0);
    return false;
}

std::vector<uint32_t> DrawCursor(const CelLook& look)
{
    const int width = look.width;
    const int height = look.height;
    const uint32_t fill = 0xFF000000u | (look.hasColor ? look.color : 0xFFFFFFu);
    const double centreX = width / 2.0, centreY = height / 2.0;
    const auto on = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height &&
               OnCursor(look.shape, x + 0.5 - centreX, y + 0.5 - centreY);
    };
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0u);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!on(x, y))
                continue;
            bool edge = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    edge = edge || !on(x + dx, y + dy);
            // The lens is see-through inside its rim.
            const bool glass =
                look.shape == Shape::CursorMagnify && std::hypot(x + 0.5 - centreX, y + 0.5 - centreY) < 7;
            edge = edge || OnFingerSeam(look.shape, x + 0.5 - centreX, y + 0.5 - centreY);
            pixels[size_t(y) * size_t(width) + size_t(x)] = edge ? 0xFF000000u : glass ? 0x60FFFFFFu : fill;
        }
    }
    return pixels;
}

// The card of Shape::Numbered: the digits at the end of the id are its label,
// so that pictures of one colour tell their variants apart.
std::vector<uint32_t> DrawNumbered(const std::string& id, const CelLook& look)
{
    const uint32_t color = look.hasColor ? look.color : 0xE0C040u;
    const Rgba first{uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color), 255};
    const Rgba second{uint8_t(first.r / 2), uint8_t(first.g / 2), uint8_t(first.b / 2), 255};
    const size_t digits = id.find_last_not_of("0123456789");
    Placeholder card;
    card.width = look.width;
    card.height = look.height;
    card.pattern = Pattern::Gradient;
    card.first = first;
    card.second = second;
    card.label = digits == std::string::npos ? id : id.substr(digits + 1);
    const RgbaImage image = DrawPlaceholder(card);
    std::vector<uint32_t> pixels;
    pixels.reserve(image.pixels.size());
    for (const Rgba& pixel : image.pixels)
        pixels.push_back(uint32_t(pixel.a) << 24 | uint32_t(pixel.r) << 16 | uint32_t(pixel.g) << 8 |
                         pixel.b);
    return pixels;
}

std::vector<uint32_t> DrawShape(const CelLook& look)
{
    if (look.shape == Shape::CursorArrow || look.shape == Shape::CursorHand ||
        look.shape == Shape::CursorGrab || look.shape == Shape::CursorMagnify)
        return DrawCursor(look);

    const int width = look.width;
    const int height = look.height;
    const uint32_t color = look.hasColor ? look.color : 0xE0C040u;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0u);
    const auto put = [&](int x, int y, uint32_t pixel) {
        pixels[size_t(y) * size_t(width) + size_t(x)] = pixel;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            switch (look.shape) {
            case Shape::Cels:
            case Shape::Opaque:
            case Shape::Whole:
            case Shape::CursorArrow:
            case Shape::CursorHand:
            case Shape::CursorGrab:
            case Shape::CursorMagnify:
            case Shape::Numbered:
            case Shape::Marker1:
            case Shape::Marker2:
            case Shape::Marker3:
            case Shape::Marker4:
            case Shape::LabWalls:
            case Shape::PlateOpen:
            case Shape::OilPour:
                break;
            case Shape::SoftDisc:
            case Shape::Glow: {
                // Clear along the outermost pixels.
                const double distance =
                    std::hypot(px - width / 2.0, py - height / 2.0) / (std::min(width, height) / 2.0 - 1.0);
                const double ramp = Clamp01(2.0 * (1.0 - distance));
                const double soft = ramp * ramp * (3.0 - 2.0 * ramp);
                const uint32_t rgb = look.shape == Shape::Glow ? (color & 0xFFFFFFu) : 0u;
                put(x, y, uint32_t(std::lround(255.0 * soft)) << 24 | rgb);
                break;
            }
            case Shape::Panel:
            case Shape::SolidPanel: {
                const int edge = std::min({x, y, width - 1 - x, height - 1 - y});
                const uint32_t fill = look.shape == Shape::SolidPanel ? 0xFF000000u : 0xD0000000u;
                put(x, y, edge < 2 ? 0xFFF0E0B0u : edge < 4 ? 0xFF604020u : fill | color);
                break;
            }
            case Shape::Arrow: {
                // Head: the top half's triangle; shaft: the middle third of the bottom half.
                const double cx = width / 2.0;
                const bool head =
                    py <= height / 2.0 && std::abs(px - cx) <= (py / (height / 2.0)) * (width / 2.0);
                const bool shaft = py > height / 2.0 && std::abs(px - cx) <= width / 6.0;
                const bool inner =
                    (py > 3.0 && py <= height / 2.0 &&
                     std::abs(px - cx) <= ((py - 3.0) / (height / 2.0)) * (width / 2.0) - 1.5) ||
                    (py > height / 2.0 && py < height - 2.0 && std::abs(px - cx) <= width / 6.0 - 2.0);
                if (head || shaft)
                    put(x, y, inner ? 0xFF000000u | color : 0xFF302010u);
                break;
            }
            case Shape::PipeElbow:
            case Shape::PipeStraight: {
                // A band a third of the cel wide: up to down, or from the left
                // edge and the top edge to the middle (the openings a piece
                // has as built).
                const double cx = width / 2.0, cy = height / 2.0;
                const double halfX = width / 6.0, halfY = height / 6.0;
                const bool vertical =
                    std::abs(px - cx) <= halfX && (look.shape == Shape::PipeStraight || py <= cy + halfY);
                const bool horizontal =
                    look.shape == Shape::PipeElbow && std::abs(py - cy) <= halfY && px <= cx + halfX;
                if (vertical || horizontal)
                    put(x, y, 0xFF000000u | color);
                break;
            }
            case Shape::MouseLeft:
            case Shape::MouseRight:
            case Shape::MouseNone: {
                // A rounded body; the top third split into two buttons.
                const double rx = width / 2.0 - 1.0, ry = height / 2.0 - 1.0;
                const double nx = (px - width / 2.0) / rx, ny = (py - height / 2.0) / ry;
                const double body = nx * nx * nx * nx + ny * ny * ny * ny;
                if (body > 1.0)
                    break;
                const bool outline = body > 0.8 || (py < height / 3.0 && std::abs(px - width / 2.0) < 1.0) ||
                                     std::abs(py - height / 3.0) < 1.0;
                const bool leftButton = py < height / 3.0 && px < width / 2.0;
                const bool rightButton = py < height / 3.0 && px > width / 2.0;
                const bool lit = (look.shape == Shape::MouseLeft && leftButton) ||
                                 (look.shape == Shape::MouseRight && rightButton);
                put(x, y, outline ? 0xFF202020u : lit ? 0xFF000000u | color : 0xFFD8D8D8u);
                break;
            }
            }
        }
    }
    return pixels;
}

// An alpha file: the blue channel carries the alpha, as a ramp from left to right.
std::vector<uint32_t> DrawAlphaRamp(int width, int height)
{
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[size_t(y) * size_t(width) + size_t(x)] =
                0xFF000000u | uint32_t(64 + (191 * x) / std::max(1, width - 1));
    return pixels;
}

// A white dot whose alpha falls softly from its centre to its rim.
std::vector<uint32_t> DrawSoftDot(int size)
{
    std::vector<uint32_t> pixels(size_t(size) * size_t(size));
    const double centre = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double distance = std::hypot(x - centre, y - centre) / (size / 2.0);
            const double falloff = std::max(0.0, 1.0 - distance);
            const auto alpha = uint32_t(std::lround(255.0 * falloff * falloff));
            pixels[size_t(y) * size_t(size) + size_t(x)] = alpha << 24 | 0x00FFFFFF;
        }
    }
    return pixels;
}

constexpr int kDotSize = 16;
constexpr const char* kDotName = "dot.png";

// The fountain: gravity, three colours, drawn additively.
void FountainLook(Pfx::TPfxParticleSystemInfo& info)
{
    info.mfEmissionRate = 90.0f;
    info.mfLifeMin = 2.2f;
    info.mfLifeMax = 2.8f;
    info.mfDirection = 0.0f;
    info.mfSpread = 0.45f;
    info.mfSpeedMin = 5.0f;
    info.mfSpeedMax = 6.0f;
    info.mfGravityMin = 3.5f;
    info.mfGravityMax = 4.0f;
    info.mfSizeFrom = 1.2f;
    info.mfSizeTo = 0.4f;
    info.mfSizeVar = 0.3f;
    info.mColors[0] = {0.6f, 0.8f, 1.0f, 0.8f};
    info.mColors[1] = {0.2f, 0.6f, 1.0f, 0.6f};
    info.mColors[2] = {0.1f, 0.1f, 0.8f, 0.0f};
    info.miColorCount = 3;
    info.mfColorKeyPos[0] = 0.3f;
    info.mfColorVar = 0.1f;
    info.mbAdditive = true;
}

// The spark trail of an emitter that walks a three-point path.
void TrailLook(Pfx::TPfxParticleSystemInfo& info)
{
    info.mfEmissionRate = 60.0f;
    info.mfLifeMin = 0.8f;
    info.mfLifeMax = 1.2f;
    info.mfSpread = 6.2831855f;
    info.mfSpeedMin = 0.5f;
    info.mfSpeedMax = 1.5f;
    info.mfSizeFrom = 0.9f;
    info.mfSizeTo = 0.2f;
    info.mfSpinFrom = 0.0f;
    info.mfSpinTo = 3.0f;
    info.mColors[0] = {1.0f, 0.85f, 0.3f, 1.0f};
    info.mColors[1] = {0.9f, 0.2f, 0.1f, 0.0f};
    info.miColorCount = 2;
    info.mfAlphaVar = 0.2f;
    info.mPath = {{0, 0}, {120, -90}, {240, 0}};
    info.mfPathTime = 3.0f;
}

// A small red-orange flame, drawn additively.
void FlameLook(Pfx::TPfxParticleSystemInfo& info)
{
    info.mfEmissionRate = 80.0f;
    info.mfLifeMin = 0.3f;
    info.mfLifeMax = 0.5f;
    info.mfSpread = 6.2831855f;
    info.mfSpeedMin = 0.3f;
    info.mfSpeedMax = 0.8f;
    info.mfSizeFrom = 2.5f;
    info.mfSizeTo = 0.8f;
    info.mfSizeVar = 0.2f;
    info.mColors[0] = {1.0f, 0.6f, 0.1f, 0.9f};
    info.mColors[1] = {0.9f, 0.2f, 0.0f, 0.6f};
    info.mColors[2] = {0.4f, 0.0f, 0.0f, 0.0f};
    info.miColorCount = 3;
    info.mfColorKeyPos[0] = 0.4f;
    info.mbAdditive = true;
}

// The sample effects, by file name. Three run until they are stopped, for the
// systems a screen keeps and stops and for a scene's own looping particles: a
// fountain, a spark trail for an emitter that walks a path over and over, and
// a flame. The others end by themselves, for the effects spawned once and left
// to the particle manager: a short burst of the fountain, the trail walked
// once, a flame that burns out, the burst shown where the player noticed
// something, the sparkles of a hint marker, a two-second sparkle and a cloud
// of dust.
Pfx::TPfxParticleSystemInfo SampleEffect(const std::string& fileName, const std::string& id)
{
    Pfx::TPfxParticleSystemInfo info;
    info.msTexture = kDotName;
    info.mfSystemLife = -1.0f;
    if (fileName == "fountain.psi") {
        FountainLook(info);
        return info;
    }
    if (fileName == "burst.psi") {
        // A third of a second of the fountain: some thirty drops that rise
        // and fall within two seconds.
        FountainLook(info);
        info.mfSystemLife = 0.35f;
        info.mfLifeMin = 1.2f;
        info.mfLifeMax = 1.6f;
        return info;
    }
    if (fileName == "path.psi") {
        TrailLook(info);
        info.miPathMode = 1;
        return info;
    }
    if (fileName == "trail.psi") {
        // The path walked once (two legs of a third of the path time each),
        // the emission ending as the emitter arrives.
        TrailLook(info);
        info.miPathMode = 0;
        info.mfSystemLife = 2.0f;
        return info;
    }
    if (fileName == "observable.psi") {
        // A short burst of golden sparkles around a point that was noticed.
        info.mfSystemLife = 1.0f;
        info.mfEmissionRate = 40.0f;
        info.mfLifeMin = 0.6f;
        info.mfLifeMax = 1.0f;
        info.mfSpread = 6.2831855f;
        info.mfSpeedMin = 0.5f;
        info.mfSpeedMax = 1.2f;
        info.mfSizeFrom = 0.8f;
        info.mfSizeTo = 0.1f;
        info.mColors[0] = {1.0f, 0.95f, 0.6f, 1.0f};
        info.mColors[1] = {1.0f, 0.7f, 0.2f, 0.0f};
        info.miColorCount = 2;
        info.mbAdditive = true;
        return info;
    }
    if (fileName == "hint.psi") {
        // The sparkles that a hint marker carries along its path for a little
        // longer than the path's 6.3 s, so the marker goes once it has ended.
        info.mfSystemLife = 6.6f;
        info.mfEmissionRate = 50.0f;
        info.mfLifeMin = 0.4f;
        info.mfLifeMax = 0.7f;
        info.mfSpread = 6.2831855f;
        info.mfSpeedMin = 0.2f;
        info.mfSpeedMax = 0.6f;
        info.mfSizeFrom = 1.0f;
        info.mfSizeTo = 0.2f;
        info.mColors[0] = {0.8f, 0.95f, 1.0f, 1.0f};
        info.mColors[1] = {0.4f, 0.7f, 1.0f, 0.0f};
        info.miColorCount = 2;
        info.mbAdditive = true;
        return info;
    }
    if (fileName == "sparkle.psi") {
        // Lives two seconds, the length of one circling of a picked picture.
        info.mfSystemLife = 2.0f;
        info.mfEmissionRate = 45.0f;
        info.mfLifeMin = 0.3f;
        info.mfLifeMax = 0.6f;
        info.mfSpread = 6.2831855f;
        info.mfSpeedMin = 0.2f;
        info.mfSpeedMax = 0.5f;
        info.mfSizeFrom = 0.9f;
        info.mfSizeTo = 0.1f;
        info.mColors[0] = {1.0f, 1.0f, 0.8f, 1.0f};
        info.mColors[1] = {1.0f, 0.8f, 0.3f, 0.0f};
        info.miColorCount = 2;
        info.mbAdditive = true;
        return info;
    }
    if (fileName == "dust.psi") {
        // A slow brown cloud of large, soft particles for 2.5 s.
        info.mfSystemLife = 2.5f;
        info.mfEmissionRate = 40.0f;
        info.mfLifeMin = 1.0f;
        info.mfLifeMax = 1.5f;
        info.mfSpread = 6.2831855f;
        info.mfSpeedMin = 1.0f;
        info.mfSpeedMax = 2.5f;
        info.mfSizeFrom = 5.0f;
        info.mfSizeTo = 10.0f;
        info.mfSizeVar = 0.5f;
        info.mColors[0] = {0.75f, 0.65f, 0.5f, 0.7f};
        info.mColors[1] = {0.6f, 0.5f, 0.4f, 0.0f};
        info.miColorCount = 2;
        return info;
    }
    if (fileName == "fire.psi") {
        // A flame that burns until it is stopped, for a mouth's fire or a
        // ball of fire carried across.
        FlameLook(info);
        return info;
    }
    if (fileName == "flare.psi") {
        // The flame burning for a second and a half.
        FlameLook(info);
        info.mfSystemLife = 1.5f;
        return info;
    }
    throw std::runtime_error("no sample effect for \"" + fileName + "\" of " + id +
                             " (fountain.psi, burst.psi, path.psi, trail.psi, observable.psi, hint.psi,"
                             " sparkle.psi, dust.psi, fire.psi or flare.psi)");
}

class Writer {
public:
    Writer(const ManifestDataOptions& options) : mOptions(options)
    {
        mPrefix = Normalized(options.archivePrefix);
        if (!mPrefix.empty() && mPrefix.back() != '/')
            mPrefix += '/';
    }

    // The record path below the output folder, with '/'.
    std::string Relative(const std::string& recordPath, const std::string& id) const
    {
        const std::string path = Normalized(recordPath);
        if (StringToUpper(path.substr(0, mPrefix.size())) != StringToUpper(mPrefix))
            throw std::runtime_error("the path \"" + recordPath + "\" of " + id + " is not below \"" +
                                     mOptions.archivePrefix + "\"");
        const std::string relative = path.substr(mPrefix.size());
        for (const fs::path& level : fs::path(relative))
            if (level == "..")
                throw std::runtime_error("the path \"" + recordPath + "\" of " + id + " leaves the archive");
        return relative;
    }

    void WriteImage(const std::string& relative, const std::vector<uint32_t>& pixels, int width, int height)
    {
        std::string name = relative;
        const std::string extension = StringToLower(fs::path(relative).extension().string());
        if (extension.empty())
            name += ".png";
        if (!mWritten.insert(name).second)
            return;
        const fs::path target = fs::path(mOptions.outputFolder) / name;
        fs::create_directories(target.parent_path());
        if (extension == ".jpg") {
            ImageLib::Image image(width, height, const_cast<uint32_t*>(pixels.data()));
            const bool written = ImageLib::WriteJPEGImage(target.string(), &image);
            image.mBits = nullptr;
            if (!written)
                throw std::runtime_error("cannot write \"" + target.string() + "\"");
        } else {
            Platform::WritePng(target.string(), pixels.data(), width, height, Platform::PngAlpha::Keep);
        }
    }

    void WriteTone(const std::string& relative, const std::string& id)
    {
        const std::string name = relative + ".wav";
        if (!mWritten.insert(name).second)
            return;
        const fs::path target = fs::path(mOptions.outputFolder) / name;
        fs::create_directories(target.parent_path());
        const double frequency = 220.0 + double(HashId(id) % 660);
        const SoundMaking::Bytes bytes = SoundMaking::WaveFile(
            SoundMaking::Pcm16Bytes(SoundMaking::Tone(0.1, 22050, 1, frequency)), 1, 22050, 16);
        std::ofstream out(target, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out)
            throw std::runtime_error("cannot write \"" + target.string() + "\"");
    }

    void WriteEffect(const std::string& relative, const std::string& id)
    {
        const fs::path path(relative);
        const Pfx::TPfxParticleSystemInfo info = SampleEffect(path.filename().string(), id);
        if (mWritten.insert(relative).second) {
            const fs::path target = fs::path(mOptions.outputFolder) / relative;
            fs::create_directories(target.parent_path());
            if (!Pfx::SaveParticleInfo(info, target.string()))
                throw std::runtime_error("cannot write \"" + target.string() + "\"");
        }
        WriteImage((path.parent_path() / kDotName).generic_string(), DrawSoftDot(kDotSize), kDotSize,
                   kDotSize);
    }

    std::vector<std::string> Written() const { return {mWritten.begin(), mWritten.end()}; }

private:
    static std::string Normalized(std::string path)
    {
        std::replace(path.begin(), path.end(), '\\', '/');
        return path;
    }

    const ManifestDataOptions& mOptions;
    std::string mPrefix;
    std::set<std::string> mWritten;
};

} // namespace

std::vector<std::string> WriteManifestData(const ManifestDataOptions& options)
{
    const std::map<std::string, CelLook> listed = ReadSizeList(options.sizeList);
    ManifestReader reader;
    for (const std::string& manifest : options.manifests)
        if (!reader.ParseResourcesFile(manifest))
            throw std::runtime_error(reader.GetErrorText());

    Writer writer(options);
    for (const auto& [id, base] : reader.mImageMap) {
        const auto* res = static_cast<const ResourceManager::ImageRes*>(base);
        if (res->mFromProgram || res->mPath.empty() || res->mPath[0] == '!')
            continue;
        const CelLook look = LookFor(id, listed);
        const int width = look.width * res->mCols;
        const int height = look.height * res->mRows;
        const std::string relative = writer.Relative(res->mPath, id);
        if (res->mAlphaColor != 0x00FFFFFF) {
            // An image that exists only as its alpha companion, coloured by the record.
            const fs::path path(relative);
            // The name appended to "_": g++ 12 warns of a false overlap in Release
            // when a literal is put in front of a temporary string.
            std::string name = "_";
            name += path.filename().string();
            const std::string companion = (path.parent_path() / name).string();
            writer.WriteImage(companion, DrawAlphaRamp(width, height), width, height);
            continue;
        }
        if (look.shape == Shape::Numbered && res->mRows == 1 && res->mCols == 1) {
            writer.WriteImage(relative, DrawNumbered(id, look), width, height);
            continue;
        }
        if (IsMarker(look.shape)) {
            writer.WriteImage(relative, DrawMarkerStrip(look, res->mRows, res->mCols), width, height);
            continue;
        }
        if (look.shape == Shape::PlateOpen) {
            writer.WriteImage(relative, DrawPlateStrip(look, res->mRows, res->mCols), width, height);
            continue;
        }
        if (look.shape == Shape::LabWalls) {
            writer.WriteImage(relative, DrawLabWalls(look, res->mRows, res->mCols), width, height);
            continue;
        }
        if (look.shape == Shape::OilPour) {
            writer.WriteImage(relative, DrawOilPour(look, res->mRows, res->mCols), width, height);
            continue;
        }
        if (look.shape != Shape::Cels && look.shape != Shape::Opaque && look.shape != Shape::Whole &&
            res->mRows == 1 && res->mCols == 1) {
            writer.WriteImage(relative, DrawShape(look), width, height);
            continue;
        }
        writer.WriteImage(relative, DrawCels(id, look, res->mRows, res->mCols, !res->mAutoFindAlpha), width,
                          height);
        if (!res->mAlphaImage.empty())
            writer.WriteImage(writer.Relative(res->mAlphaImage, id), DrawAlphaRamp(width, height), width,
                              height);
        if (!res->mAlphaGridImage.empty())
            writer.WriteImage(writer.Relative(res->mAlphaGridImage, id),
                              DrawAlphaRamp(look.width, look.height), look.width, look.height);
    }
    for (const auto& [id, res] : reader.mSoundMap) {
        if (res->mFromProgram || res->mPath.empty() || res->mPath[0] == '!')
            continue;
        writer.WriteTone(writer.Relative(res->mPath, id), id);
    }
    for (const auto& [id, res] : reader.mParticleMap)
        writer.WriteEffect(writer.Relative(res->mPath, id), id);
    return writer.Written();
}

} // namespace Lume::Tools
