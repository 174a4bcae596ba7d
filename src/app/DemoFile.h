// The ".dmo" demo file: a little-endian header (magic, version, random seed,
// product version, marker block, demo length) followed by the command stream.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Lume {

inline constexpr uint32_t DemoFileMagic = 0x42BEEF78;
// Version 3 records the step at which a background load's loading screen left;
// a version 2 stream does not, and its loading screens leave when the load ends.
inline constexpr uint32_t DemoFileVersion = 3;
// The stream is read bit by bit with 32-bit positions, so it can hold no more.
inline constexpr size_t MaxDemoStreamBytes = 0x7FFFFFFF / 8;

// A named point of a recording, kept with the update number it was set at.
struct DemoMarker {
    std::string name;
    int32_t update = 0;

    bool operator==(const DemoMarker&) const = default;
};

struct DemoFileContents {
    uint32_t version = DemoFileVersion;
    uint32_t seed = 0;
    std::string productVersion;
    std::vector<DemoMarker> markers;
    // Update steps of the recorded run.
    int32_t demoLength = 0;
    std::vector<uint8_t> stream;
};

// The marker block: a 32-bit count, then each marker's name (16-bit length and
// bytes) and update number.
std::vector<uint8_t> EncodeDemoMarkers(const std::vector<DemoMarker>& markers);

// The whole file, written as the current version with the marker block given as bytes.
std::string EncodeDemoFile(uint32_t seed, std::string_view productVersion,
                           const std::vector<uint8_t>& markerBlock, int32_t demoLength, const uint8_t* stream,
                           size_t streamBytes);
std::string EncodeDemoFile(const DemoFileContents& contents);

// Reads a whole file. False with the text to show the player when it is not a
// demo, is damaged, or was made by another product version than `productVersion`.
// Every length in the file is checked against the bytes that follow it.
bool DecodeDemoFile(std::string_view bytes, const std::string& productVersion, DemoFileContents& contents,
                    std::string& error);

} // namespace Lume
