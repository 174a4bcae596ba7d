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

} // namespace Lume::Tools
