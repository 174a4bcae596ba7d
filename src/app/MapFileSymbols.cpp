/*
 * Turns raw section:offset addresses in a report into symbol names and source lines, using a
 * linker map file. ApplyMapFileSymbols first reads the whole map into two tables, one of symbols
 * and one of source lines, both ordered by section and offset. It then walks through the report
 * and replaces each address by the nearest entry at or below it. FindMapFile supplies the path; a
 * map that cannot be opened leaves the report unchanged.
 */
#include "app/MapFileSymbols.h"

#include "common/Format.h"
#include "common/StringUtils.h"
#include "platform/DirectoryListing.h"
#include "platform/ElfModule.h"

#include <cstdint>
#include <fstream>
#include <map>
#include <utility>

namespace Lume {

namespace {

using MapKey = std::pair<uint32_t, uint32_t>;

struct SourceLine {
    std::string file;
    int line;
};

// Longer lines are cut to this length before they are examined.
constexpr size_t MaxMapLine = 4096;

// At least one character, every one a hexadecimal digit.
bool ParseHex(const std::string& text, uint32_t& value)
{
    return !text.empty() && HexStringToInt(text, value);
}

// Skips leading spaces and stops at the first other character, so blank text gives 0. The limit
// allows nine significant digits at most: 99999999 can still grow to 999999999, which fits an int.
int ParseDecimal(const std::string& text)
{
    size_t at = text.find_first_not_of(' ');
    int value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && value < 100000000; ++at)
        value = value * 10 + (text[at] - '0');
    return value;
}

// The entry with the greatest key not above (section, offset), in the same section.
template <typename Value>
const std::pair<const MapKey, Value>* FindNearest(const std::map<MapKey, Value>& table, uint32_t section, uint32_t offset)
{
    // With keys 1:100 and 1:200, a search for 1:180 finds 1:200 as the first greater key and steps
    // back to 1:100. A search for 2:10 steps back to 1:200, which the section check then rejects.
    auto after = table.upper_bound({section, offset});
    if (after == table.begin())
        return nullptr;
    const auto& entry = *std::prev(after);
    return entry.first.first == section ? &entry : nullptr;
}

} // namespace

// Returns the first regular file that the listing gives, or an empty string if there is none. An
// empty folder yields the bare name, since a leading slash would point to the root.
std::string FindMapFile(const std::string& folder)
{
    for (const Platform::DirectoryEntry& entry : Platform::ListDirectory(folder, "*.map")) {
        if (entry.isRegularFile)
            return folder.empty() ? entry.name : folder + "/" + entry.name;
    }
    return "";
}

void ApplyMapFileSymbols(std::string& report, const std::string& mapPath)
{
    std::ifstream file(mapPath, std::ios::binary);
    if (!file)
        return;
    std::map<MapKey, std::string> symbols;
    std::map<MapKey, SourceLine> lines;
    std::string sourceFile;
    std::string line;
    while (std::getline(file, line)) {
        if (line.size() > MaxMapLine)
            line.resize(MaxMapLine);
        // The file is read as binary, so lines may still end in a carriage return. It must go, or
        // a row of 80 characters would count 81 and miss the length test below.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        uint32_t section = 0;
        uint32_t offset = 0;
        // A symbol row has the section in columns 1 to 4, a colon in 5, the offset in 6 to 13 and
        // the name from 21 up to the next space.
        if (line.size() > 22 && line[5] == ':') {
            if (ParseHex(line.substr(1, 4), section) && ParseHex(line.substr(6, 8), offset) && line[20] == ' ') {
                const size_t nameEnd = line.find(' ', 21);
                if (nameEnd != std::string::npos)
                    symbols[{section, offset}] = line.substr(21, nameEnd - 21);
            }
        } else if (line.compare(0, 12, "Line numbers") == 0) {
            // Takes the text between the first opening and the last closing bracket: "Line numbers
            // a(b.cpp) c" gives b.cpp. Without an opening bracket the name becomes empty, and the
            // number rows that follow are skipped.
            const size_t open = line.find('(');
            const size_t close = line.rfind(')');
            const size_t start = open == std::string::npos ? line.size() : open + 1;
            sourceFile = line.substr(start, close == std::string::npos || close < start ? std::string::npos : close - start);
        } else if (!sourceFile.empty() && line.size() == 80) {
            // Four entries of 20 columns each: the line number in 0 to 5, the section in 7 to 10
            // and the offset in 12 to 19. The second entry therefore has its section at 27.
            for (size_t k = 0; k < 4; ++k) {
                if (ParseHex(line.substr(20 * k + 7, 4), section) && ParseHex(line.substr(20 * k + 12, 8), offset))
                    lines[{section, offset}] = {sourceFile, ParseDecimal(line.substr(20 * k, 6))};
            }
        }
    }

    // Looks for the colon of an address, which has four digits before it and eight after. Starting
    // at 4 keeps p - 4 inside the text.
    for (size_t p = 4; p < report.size(); ++p) {
        uint32_t section = 0;
        uint32_t offset = 0;
        if (report[p] != ':' || !ParseHex(report.substr(p - 4, 4), section) || !ParseHex(report.substr(p + 1, 8), offset))
            continue;
        const auto* symbol = FindNearest(symbols, section, offset);
        if (symbol == nullptr)
            continue;
        std::string text = Platform::DemangleSymbol(symbol->second);
        if (offset != symbol->first.second)
            text += FormatString("+0x%X", offset - symbol->first.second);
        if (const auto* source = FindNearest(lines, section, offset))
            text += FormatString("\r\n    %s line %d +0x%X", source->second.file.c_str(), source->second.line, offset - source->first.second);
        // The 13 characters are four digits, the colon and eight digits.
        report.replace(p - 4, 13, text);
        // The next address may start right after the inserted text, never inside
        // it: a name that looks like an address must not be replaced again and again.
        p = p + text.size() - 1;
    }
}

} // namespace Lume
