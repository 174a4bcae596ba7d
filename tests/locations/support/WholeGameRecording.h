// The committed whole-game recording's pieces that its replay test and the
// game-frames benchmark both use: the checksum file's reader and the
// locations' own hand-overs that the replay repeats.
#pragma once

#include "locations/support/Playthrough.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class GamesBase;

namespace Lume::Testing {

// The top location's own departure to the named class; the memory board's
// is its exit's way to D.
bool WholeGameHandOver(GamesBase& top, const std::string& next);

// One line of whole-game.crc: its event, the class named by a marker frame
// ("" for the others) and its line number in the file.
struct WholeGameCrcLine {
    PlaythroughEvent event;
    std::string marker;
    int fileLine = 0;
};

// Whether a text is a CRC32 in decimal; its value into crc.
bool ReadWholeGameCrcValue(const std::string& text, uint32_t& crc);

// The lines of a checksum file and its font sheet's CRC; false with
// "FILE:LINE: what" in error for a line that is none of the kinds, events
// whose updates go backwards or a file without its font line.
bool ReadWholeGameCrc(const std::filesystem::path& file, uint32_t& fontSheet, std::vector<WholeGameCrcLine>& lines,
                      std::string& error);

} // namespace Lume::Testing
