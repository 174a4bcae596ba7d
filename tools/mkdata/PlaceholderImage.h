// Placeholder art for the sample data set, drawn from a one-line description:
// a gradient, a checker board, a disc or a sheet of numbered cells, with an
// optional label.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Lume::Tools {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

enum class Pattern {
    Gradient, // left to right, from the first colour to the second
    Checker,  // cells of kCheckerCell pixels, the first colour at the top left
    Disc,     // a disc of the first colour on the second
    Cells,    // columns x rows cells, alternately of the two colours, each showing its index
};

constexpr int kCheckerCell = 8;

struct Placeholder {
    std::string path; // below the output folder, with '/'
    int width = 0;
    int height = 0;
    Pattern pattern = Pattern::Checker;
    Rgba first;
    Rgba second;
    std::string label; // drawn upper-case in the middle; may be empty
    int columns = 1;   // of the cell sheet
    int rows = 1;
};

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels; // rows top to bottom
};

RgbaImage DrawPlaceholder(const Placeholder& placeholder);

// A caption in the 5 x 7 glyphs at their own size, white over a black shadow,
// written into the box (left, top, width, height) of an image of 0xAARRGGBB
// pixels `stride` wide: the text is cut into lines at spaces (a word longer
// than a line at the line's end), lines that do not fit the box are left out,
// and characters without a glyph stay blank.
void DrawCaption(std::vector<uint32_t>& pixels, int stride, int left, int top, int width, int height,
                 const std::string& text);

} // namespace Lume::Tools
