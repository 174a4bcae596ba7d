/*
 * Carries out a recorded change of location and reads a checksum file into a list of events. The
 * reader takes the file line by line, skips blank and '#' lines, and tells the kinds apart by
 * their words, with every CRC going through one strict decimal parser. It stops at the first bad
 * line, and the events before it stay in the caller's vector, which is added to and not cleared.
 */
#include "locations/support/WholeGameRecording.h"

#include "game/GamesBase.h"
#include "locations/LocationBase.h"
#include "minigames/MemoBoard.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

namespace Lume::Testing {

namespace fs = std::filesystem;

bool WholeGameHandOver(GamesBase& top, const std::string& next)
{
    // The memory board is tried first and accepts a single target class; for any other name it
    // returns false and does not move.
    if (auto* board = dynamic_cast<TMemoBoard*>(&top)) {
        if (next != TMemoBoard::kNextLocationClass)
            return false;
        board->GoToLocationD();
        return true;
    }
    auto* location = dynamic_cast<LocationBase*>(&top);
    return location != nullptr && location->GoToNextLocation(next);
}

bool ReadWholeGameCrcValue(const std::string& text, uint32_t& crc)
{
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    // strtoull reads empty text as 0 and wraps negative numbers round, so both are refused by
    // hand. An overflow comes back as its largest value and fails the range test: 4294967295
    // passes, 4294967296 does not.
    if (text.empty() || *end != '\0' || text[0] == '-' || value > UINT32_MAX)
        return false;
    crc = uint32_t(value);
    return true;
}

bool ReadWholeGameCrc(const fs::path& file, uint32_t& fontSheet, std::vector<WholeGameCrcLine>& lines,
                      std::string& error)
{
    bool font = false;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read";
        return false;
    }
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        if (text.empty() || text[0] == '#')
            continue;
        const auto fail = [&](const std::string& what) {
            error = file.string() + ":" + std::to_string(number) + ": " + what + ": '" + text + "'";
            return false;
        };
        std::istringstream words(text);
        if (text.rfind("font ", 0) == 0) {
            std::string value;
            std::string extra;
            // The first read takes the word "font" and the second overwrites it with the CRC. If
            // the CRC is absent, "font" is left and fails as a number.
            words >> value >> value;
            if (font || (words >> extra) || !ReadWholeGameCrcValue(value, fontSheet))
                return fail("not one 'font CRC'");
            font = true;
            continue;
        }
        long long update = -1;
        std::string what;
        std::string value;
        std::string extra;
        // "12 ~" ends here without a value, while "12 - 345", "12 save 345" and "12 > Name" need a
        // third word. A fourth is refused.
        const bool unchecked = (words >> update >> what) && what == "~";
        if ((!unchecked && !(words >> value)) || (words >> extra) || update < 0 || update > INT32_MAX)
            return fail("not 'UPDATE WHAT VALUE' nor 'UPDATE ~'");
        WholeGameCrcLine line;
        line.event.update = int(update);
        line.fileLine = number;
        if (unchecked) {
            line.event.kind = PlaythroughEvent::Kind::UncheckedFrame;
        } else if (what == ">") {
            line.event.kind = PlaythroughEvent::Kind::HandOver;
            line.event.next = value;
        } else {
            if (!ReadWholeGameCrcValue(value, line.event.crc))
                return fail("not a CRC32 '" + value + "'");
            line.event.kind = what == "save" ? PlaythroughEvent::Kind::Save : PlaythroughEvent::Kind::Frame;
            // Any other word is a marker's class name, and its line still counts as a frame with a
            // CRC.
            if (what != "save" && what != "-")
                line.marker = what;
        }
        // Equal updates are allowed, so several events can share one update.
        if (!lines.empty() && line.event.update < lines.back().event.update)
            return fail("update before the line above");
        lines.push_back(std::move(line));
    }
    // Checked only after the loop, so the font line may stand anywhere in the file.
    if (!font) {
        error = file.string() + ": no 'font CRC' line";
        return false;
    }
    return true;
}

} // namespace Lume::Testing
