// The labyrinth's level maps: a text map with one character per sub-tile,
// read here and written as the binary level file the board loads. The tool
// and the tests that play the designed solution share this reader.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace Lume::LabTool {

// A map that could not be read: the message names the file and the line.
class LabMapError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LabArrowMark {
    int x;
    int y;
    // 0 up, 1 right, 2 down, 3 left.
    int dir;
};

struct LabMap {
    // Size in cells; the grids are 2 * height rows of 2 * width sub-tiles.
    int width = 0;
    int height = 0;
    int startX = 0;
    int startY = 0;
    int exitX = 0;
    int exitY = 0;
    // Row by row, 1 = wall.
    std::vector<uint8_t> walls;
    // Row by row, 1 = key.
    std::vector<uint8_t> objects;
    // Where the designed solution lays its arrows, in reading order.
    std::vector<LabArrowMark> arrows;
};

// Characters: '#' wall, '.' free, 'k' key, 'S' start, 'E' exit, and '^', '>',
// 'v', '<' an arrow of the solution; all but '#' are free sub-tiles. Every
// line has the same even length, the line count is even, the size is 1..64
// cells, and there is exactly one start and one exit.
LabMap ParseLabMap(const std::string& text, const std::string& name);
LabMap ReadLabMap(const std::filesystem::path& path);
// The level file: six little-endian int32 (width, height, start x, start y,
// exit x, exit y), then the wall grid, then the object grid.
std::vector<uint8_t> LabLevelBytes(const LabMap& map);

} // namespace Lume::LabTool
