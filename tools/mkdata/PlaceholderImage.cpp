/*
 * Turns a placeholder description into RGBA pixels, and writes small captions into an existing
 * image of packed pixels. DrawPlaceholder colours each pixel from its coordinates alone, then
 * stamps text on top: the cell numbers of a sheet first, the label last, so that it covers what
 * lies below. Both kinds of text take their letters from one glyph table. A label is scaled to its
 * box and clipped only at the image edges, while a caption keeps the glyphs' own size, is broken
 * into lines and is clipped to its box too.
 */
#include "PlaceholderImage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace Lume::Tools {

namespace {

// A row reads like a binary picture: the first row of 'A', 0x0e, is 01110, so the three middle
// columns are set. The drawing loops test column c with 0x10 >> c.
struct Glyph {
    char character;
    // Seven rows of five columns; bit 4 is the leftmost column.
    std::array<uint8_t, 7> rows;
};

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
// One blank column separates characters, so n characters cover n * 6 - 1 columns.
constexpr int kGlyphAdvance = kGlyphWidth + 1;

constexpr Glyph kGlyphs[] = {
    {'A', {0x0e, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11}},
    {'B', {0x1e, 0x11, 0x11, 0x1e, 0x11, 0x11, 0x1e}},
    {'C', {0x0e, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0e}},
    {'D', {0x1e, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1e}},
    {'E', {0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x1f}},
    {'F', {0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x10}},
    {'G', {0x0e, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0f}},
    {'H', {0x11, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11}},
    {'I', {0x0e, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0e}},
    {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0c}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1f}},
    {'M', {0x11, 0x1b, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0e, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0e}},
    {'P', {0x1e, 0x11, 0x11, 0x1e, 0x10, 0x10, 0x10}},
    {'Q', {0x0e, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0d}},
    {'R', {0x1e, 0x11, 0x11, 0x1e, 0x14, 0x12, 0x11}},
    {'S', {0x0f, 0x10, 0x10, 0x0e, 0x01, 0x01, 0x1e}},
    {'T', {0x1f, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0e}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0a, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0a}},
    {'X', {0x11, 0x11, 0x0a, 0x04, 0x0a, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0a, 0x04, 0x04, 0x04, 0x04}},
    {'Z', {0x1f, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1f}},
    {'0', {0x0e, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0e}},
    {'1', {0x04, 0x0c, 0x04, 0x04, 0x04, 0x04, 0x0e}},
    {'2', {0x0e, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1f}},
    {'3', {0x1f, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0e}},
    {'4', {0x02, 0x06, 0x0a, 0x12, 0x1f, 0x02, 0x02}},
    {'5', {0x1f, 0x10, 0x1e, 0x01, 0x01, 0x11, 0x0e}},
    {'6', {0x06, 0x08, 0x10, 0x1e, 0x11, 0x11, 0x0e}},
    {'7', {0x1f, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0e, 0x11, 0x11, 0x0e, 0x11, 0x11, 0x0e}},
    {'9', {0x0e, 0x11, 0x11, 0x0f, 0x01, 0x02, 0x0c}},
    {'-', {0x00, 0x00, 0x00, 0x1f, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0c, 0x0c}},
    {':', {0x00, 0x0c, 0x0c, 0x00, 0x0c, 0x0c, 0x00}},
    {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1f}},
    {'x', {0x00, 0x00, 0x11, 0x0a, 0x04, 0x0a, 0x11}},
};

// Answers a pointer into the static table, or nullptr for a character without a glyph, such as a
// space. Callers skip drawing then but still advance, which leaves a gap.
const Glyph* FindGlyph(char c)
{
    // 'x' keeps its own small shape for sizes such as "64x64"; other letters are upper case.
    const char wanted = c == 'x' ? c : char(std::toupper(static_cast<unsigned char>(c)));
    for (const Glyph& glyph : kGlyphs)
        if (glyph.character == wanted)
            return &glyph;
    return nullptr;
}

// Linear blend in int, so a falling channel works too: from 200 to 100, step 1 of 4 gives 175.
// `steps` must not be zero, and `step` must lie in 0..steps for the result to stay between the two
// ends.
uint8_t Mix(uint8_t from, uint8_t to, int step, int steps)
{
    return uint8_t(from + (int(to) - int(from)) * step / steps);
}

Rgba PatternPixel(const Placeholder& p, int x, int y)
{
    switch (p.pattern) {
    case Pattern::Gradient: {
        // Dividing by width - 1 gives the last column exactly the second colour; the minimum of 1
        // avoids a division by zero for an image one pixel wide.
        const int steps = std::max(1, p.width - 1);
        return {Mix(p.first.r, p.second.r, x, steps), Mix(p.first.g, p.second.g, x, steps),
                Mix(p.first.b, p.second.b, x, steps), Mix(p.first.a, p.second.a, x, steps)};
    }
    case Pattern::Checker:
        return ((x / kCheckerCell + y / kCheckerCell) % 2) == 0 ? p.first : p.second;
    case Pattern::Cells: {
        // Multiplying before dividing spreads a remainder over the columns: 10 pixels in 3 columns
        // become cells 4, 3 and 3 wide.
        const int column = x * p.columns / std::max(1, p.width);
        const int row = y * p.rows / std::max(1, p.height);
        return (column + row) % 2 == 0 ? p.first : p.second;
    }
    case Pattern::Disc: {
        // Doubled coordinates keep the centre exact for even and odd sizes.
        const int dx = 2 * x + 1 - p.width;
        const int dy = 2 * y + 1 - p.height;
        // The radius is doubled like the coordinates, so subtracting 4 leaves two pixels of margin
        // on the shorter side. For 64x64 it is 60: in row 32, x = 2 gives dx = -59 and is inside,
        // x = 1 gives -61 and is outside.
        const int radius = std::max(0, std::min(p.width, p.height) - 4);
        return dx * dx + dy * dy <= radius * radius ? p.first : p.second;
    }
    }
    return p.first;
}

// Clips the square to the image, so callers may pass blocks that lie partly or wholly outside.
void FillBlock(RgbaImage& image, int left, int top, int size, Rgba colour)
{
    for (int y = std::max(0, top); y < std::min(image.height, top + size); ++y)
        for (int x = std::max(0, left); x < std::min(image.width, left + size); ++x)
            image.pixels[size_t(y) * size_t(image.width) + size_t(x)] = colour;
}

// The label as large as fits, centred in the box (left, top, width, height).
void DrawLabelIn(RgbaImage& image, const std::string& label, int boxLeft, int boxTop, int boxWidth, int boxHeight)
{
    // An empty label would make the text width below -1.
    if (label.empty())
        return;
    const int textWidth = int(label.size()) * kGlyphAdvance - 1;
    // The largest whole scale that leaves a margin of 4 pixels and one glyph row for the shadow.
    // "12" in a 64x64 box is 11 columns wide: min(60 / 11, 60 / 8) = 5. Text too long for its box
    // still gets scale 1; its left edge then turns negative relative to the box and the text
    // overhangs on both sides.
    const int scale = std::max(1, std::min((boxWidth - 4) / textWidth, (boxHeight - 4) / (kGlyphHeight + 1)));
    const int left = boxLeft + (boxWidth - textWidth * scale) / 2;
    const int top = boxTop + (boxHeight - kGlyphHeight * scale) / 2;
    // A shadow one cell down and right keeps the text readable on any pattern.
    for (const auto& [offset, colour] : {std::pair{scale, Rgba{0, 0, 0, 255}}, std::pair{0, Rgba{255, 255, 255, 255}}}) {
        // The whole label is drawn in black before any of it is drawn in white, so no shadow
        // covers a white cell.
        for (size_t i = 0; i < label.size(); ++i) {
            const Glyph* glyph = FindGlyph(label[i]);
            if (!glyph)
                continue;
            for (int row = 0; row < kGlyphHeight; ++row)
                for (int column = 0; column < kGlyphWidth; ++column)
                    if (glyph->rows[size_t(row)] & (0x10 >> column))
                        FillBlock(image, left + (int(i) * kGlyphAdvance + column) * scale + offset,
                                  top + row * scale + offset, scale, colour);
        }
    }
}

// The caption's lines: words joined by spaces while they fit `columns`
// characters, a longer word split at the line's end.
std::vector<std::string> CaptionLines(const std::string& text, int columns)
{
    std::vector<std::string> lines;
    // With no columns the split below would cut off nothing and never end.
    if (columns <= 0)
        return lines;
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        // The last word has no space after it; find then answers npos, which min turns into the
        // end of the text. Repeated spaces give empty words, which the inner loop skips, so they
        // collapse into one.
        const size_t end = std::min(text.find(' ', at), text.size());
        std::string word = text.substr(at, end - at);
        at = end + 1;
        while (!word.empty()) {
            // Room left after the joining space. The inner min keeps the unsigned subtraction from
            // wrapping when the line is already full. With 10 columns and "hello" on the line, 4
            // characters remain.
            const size_t room = line.empty() ? size_t(columns) : size_t(columns) - std::min(size_t(columns), line.size() + 1);
            if (word.size() <= room) {
                line += (line.empty() ? "" : " ") + word;
                word.clear();
            } else if (line.empty()) {
                // Only a word longer than a full line gets here: with 4 columns "abcdefghij" gives
                // "abcd" and "efgh", and "ij" starts a line that later words may join.
                lines.push_back(word.substr(0, room));
                word.erase(0, room);
            } else {
                // The word stays as it is and is tried again on the empty line, so a long word is
                // never split to fill up a line already begun.
                lines.push_back(line);
                line.clear();
            }
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

} // namespace

void DrawCaption(std::vector<uint32_t>& pixels, int stride, int left, int top, int width, int height,
                 const std::string& text)
{
    if (stride <= 0)
        return;
    // The image height follows from the buffer size; an incomplete last row does not count.
    const int rowsInImage = int(pixels.size() / size_t(stride));
    // One pixel of shadow right and below each glyph, one of space between lines.
    const int lineHeight = kGlyphHeight + 2;
    // The last line needs no space below it, hence height + 1: 17 pixels hold two lines, 7 + 1 + 1
    // + 7 + 1.
    const int lineCount = (height + 1) / lineHeight;
    // One column is kept for the last glyph's shadow: a width of 64 gives 63 / 6 = 10 characters,
    // and a width below 7 gives none.
    const std::vector<std::string> lines = CaptionLines(text, (width - 1) / kGlyphAdvance);
    // Tests both the box and the image, since the box may reach beyond the image's edges.
    const auto plot = [&](int x, int y, uint32_t colour) {
        if (x >= left && x < left + width && y >= top && y < top + height && x >= 0 && x < stride && y >= 0 &&
            y < rowsInImage)
            pixels[size_t(y) * size_t(stride) + size_t(x)] = colour;
    };
    for (int line = 0; line < std::min(lineCount, int(lines.size())); ++line) {
        const std::string& words = lines[size_t(line)];
        for (const auto& [offset, colour] : {std::pair{1, 0xFF000000u}, std::pair{0, 0xFFFFFFFFu}})
            for (size_t i = 0; i < words.size(); ++i) {
                const Glyph* glyph = FindGlyph(words[i]);
                if (!glyph)
                    continue;
                for (int row = 0; row < kGlyphHeight; ++row)
                    for (int column = 0; column < kGlyphWidth; ++column)
                        if (glyph->rows[size_t(row)] & (0x10 >> column))
                            plot(left + int(i) * kGlyphAdvance + column + offset,
                                 top + line * lineHeight + row + offset, colour);
            }
    }
}

// Width and height must not be negative, because their product sizes the pixel buffer.
RgbaImage DrawPlaceholder(const Placeholder& placeholder)
{
    RgbaImage image;
    image.width = placeholder.width;
    image.height = placeholder.height;
    image.pixels.resize(size_t(image.width) * size_t(image.height));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.pixels[size_t(y) * size_t(image.width) + size_t(x)] = PatternPixel(placeholder, x, y);
    if (placeholder.pattern == Pattern::Cells && placeholder.columns > 0 && placeholder.rows > 0) {
        // Labels are placed on whole-pixel cells and numbered row by row: with 4 columns, row 1
        // column 2 shows 6.
        const int cellWidth = image.width / placeholder.columns;
        const int cellHeight = image.height / placeholder.rows;
        for (int row = 0; row < placeholder.rows; ++row)
            for (int column = 0; column < placeholder.columns; ++column)
                DrawLabelIn(image, std::to_string(row * placeholder.columns + column), column * cellWidth,
                            row * cellHeight, cellWidth, cellHeight);
    }
    DrawLabelIn(image, placeholder.label, 0, 0, image.width, image.height);
    return image;
}

} // namespace Lume::Tools
