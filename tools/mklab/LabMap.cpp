/*
 * Turns a labyrinth drawn as text into a checked LabMap and then into the bytes of a level file.
 * ReadLabMap loads the file and hands its text to ParseLabMap, which fixes the grid size from the
 * first row before it reads any character. Every rejected map leaves through Fail as a
 * LabMapError, so a LabMap that is returned has passed all the checks. LabLevelBytes does no
 * checking and relies on that.
 */
#include "LabMap.h"

#include <fstream>
#include <sstream>

namespace Lume::LabTool {

namespace {

// Counted in cells; a cell is two sub-tiles wide and high, so the text may be up to 128 characters
// each way.
constexpr int kLabMapMaxCells = 64;

[[noreturn]] void Fail(const std::string& name, int line, const std::string& what)
{
    throw LabMapError(name + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + what);
}

void PutInt32(std::vector<uint8_t>& bytes, int32_t value)
{
    // Shifting the unsigned form gives the same low-byte-first order on any host; 258 becomes 02
    // 01 00 00.
    const uint32_t bits = uint32_t(value);
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(uint8_t(bits >> shift));
}

} // namespace

LabMap ParseLabMap(const std::string& text, const std::string& name)
{
    std::vector<std::string> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // getline splits at '\n' only, so a CRLF file leaves a '\r' that would count as a
        // sub-tile.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        rows.push_back(line);
    }
    // Only blank lines at the end are forgiven; one inside the map fails the row length check
    // below.
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    if (rows.empty())
        Fail(name, 0, "the map is empty");

    const size_t columns = rows.front().size();
    if (columns == 0 || columns % 2 != 0 || columns > 2 * kLabMapMaxCells)
        Fail(name, 1,
             "a row must have an even number of sub-tiles, 2 to 128, not " + std::to_string(columns));
    if (rows.size() % 2 != 0 || rows.size() > 2 * kLabMapMaxCells)
        Fail(name, int(rows.size()),
             "the map must have an even number of rows, 2 to 128, not " + std::to_string(rows.size()));

    LabMap map;
    map.width = int(columns / 2);
    map.height = int(rows.size() / 2);
    // A text of 10 columns and 6 rows gives width 5, height 3 and two grids of 60 entries. Start,
    // exit and arrows stay in sub-tile coordinates.
    map.walls.assign(columns * rows.size(), 0);
    map.objects.assign(columns * rows.size(), 0);
    int starts = 0;
    int exits = 0;
    for (size_t y = 0; y < rows.size(); ++y) {
        const int lineNumber = int(y) + 1;
        // Checked before the row is read, because the index below assumes that every row has the
        // first row's length.
        if (rows[y].size() != columns)
            Fail(name, lineNumber,
                 "the row has " + std::to_string(rows[y].size()) + " sub-tiles, the first has " +
                     std::to_string(columns));
        for (size_t x = 0; x < columns; ++x) {
            const size_t index = y * columns + x;
            switch (rows[y][x]) {
            case '#':
                map.walls[index] = 1;
                break;
            case '.':
                break;
            case 'k':
                map.objects[index] = 1;
                break;
            case 'S':
                map.startX = int(x);
                map.startY = int(y);
                // A second 'S' overwrites the position, so the count checked after the loop is
                // what rejects it.
                ++starts;
                break;
            case 'E':
                map.exitX = int(x);
                map.exitY = int(y);
                ++exits;
                break;
            case '^':
                map.arrows.push_back({int(x), int(y), 0});
                break;
            case '>':
                map.arrows.push_back({int(x), int(y), 1});
                break;
            case 'v':
                map.arrows.push_back({int(x), int(y), 2});
                break;
            case '<':
                map.arrows.push_back({int(x), int(y), 3});
                break;
            default:
                Fail(name, lineNumber,
                     std::string("unknown character '") + rows[y][x] + "' in column " +
                         std::to_string(x + 1));
            }
        }
    }
    if (starts != 1)
        Fail(name, 0, "the map needs exactly one start 'S', it has " + std::to_string(starts));
    if (exits != 1)
        Fail(name, 0, "the map needs exactly one exit 'E', it has " + std::to_string(exits));
    return map;
}

LabMap ReadLabMap(const std::filesystem::path& path)
{
    // Binary mode leaves line ends to ParseLabMap. An empty file yields empty text, which is
    // reported there as an empty map.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail(path.string(), 0, "cannot open the map");
    std::ostringstream text;
    text << in.rdbuf();
    return ParseLabMap(text.str(), path.string());
}

// The arrows are left out, since they belong to the solution and not to the level.
std::vector<uint8_t> LabLevelBytes(const LabMap& map)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(24 + map.walls.size() + map.objects.size());
    for (const int value : {map.width, map.height, map.startX, map.startY, map.exitX, map.exitY})
        PutInt32(bytes, value);
    bytes.insert(bytes.end(), map.walls.begin(), map.walls.end());
    bytes.insert(bytes.end(), map.objects.begin(), map.objects.end());
    return bytes;
}

} // namespace Lume::LabTool
