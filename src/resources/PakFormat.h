// The layout of game-data archives: a header and a directory of named entries
// followed by the entries' bytes, all scrambled. Shared by the archive layer
// and the pak tool so that both read and write exactly the same thing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Lume {

constexpr uint32_t PakMagic = 0xBAC04AC0;
constexpr uint32_t PakVersion = 0;
// Every byte of an archive is XORed with one key byte. This is obfuscation, not
// protection: the key is derived from the first byte of any archive.
constexpr uint8_t PakObfuscationKey = 0xF7;
constexpr uint8_t PakEndOfDirectoryFlag = 0x80;
constexpr size_t PakMaxNameLength = 255;
// Sizes and offsets are stored as signed 32-bit values.
constexpr uint64_t PakMaxArchiveSize = 0x7FFFFFFF;

// A Windows FILETIME: 100-nanosecond steps since 1601, low word first.
struct PakFileTime {
    uint32_t low = 0;
    uint32_t high = 0;
};

PakFileTime PakFileTimeFromUnix(int64_t seconds, uint32_t nanoseconds);

struct PakDirectoryRecord {
    std::string name;
    int32_t size = 0;
    PakFileTime time;
    // Offset of the first byte in the archive file; filled in by the reader.
    uint64_t start = 0;
};

struct PakDirectory {
    uint8_t key = 0;
    // Offset just past the end-of-directory flags, where the data begins.
    uint64_t dataStart = 0;
    std::vector<PakDirectoryRecord> records;
};

// Reads and checks the header and directory of an archive held in memory. Every
// record is checked against the archive's size before anything is returned; on
// failure the directory is left empty and error says what was wrong and where.
bool ReadPakDirectory(const uint8_t* bytes, uint64_t size, PakDirectory& directory, std::string& error);

// The scrambled header and directory for records whose data follows back to back
// in the same order. Throws std::invalid_argument for a name over 255 bytes or a
// negative size.
std::vector<uint8_t> EncodePakDirectory(const std::vector<PakDirectoryRecord>& records,
                                        uint8_t key = PakObfuscationKey);

// XORs bytes with the key; scrambling and unscrambling are the same operation.
void ScramblePakBytes(uint8_t* bytes, size_t count, uint8_t key);

} // namespace Lume
