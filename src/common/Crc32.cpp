#include "common/Crc32.h"

#include <cstring>

namespace Lume {

namespace {
constexpr uint32_t kPolynomial = 0x04C11DB7u;
constexpr int kSlices = 16;

// Plain arrays rather than std::array: the look-ups below run for every byte
// of every checked frame, and a build with little inlining would otherwise
// make each one a call.
struct CrcTables {
    uint32_t values[kSlices][256];
};

// tables[0][b] is the CRC of the byte b; tables[k][b] that of b followed by k
// zero bytes, so sixteen bytes fold in with sixteen look-ups and no dependency
// between them (slice-by-16).
constexpr CrcTables MakeTables()
{
    CrcTables tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 0x80000000u) ? (value << 1) ^ kPolynomial : value << 1;
        tables.values[0][i] = value;
    }
    for (int slice = 1; slice < kSlices; ++slice) {
        for (uint32_t i = 0; i < 256; ++i) {
            const uint32_t previous = tables.values[slice - 1][i];
            tables.values[slice][i] = (previous << 8) ^ tables.values[0][previous >> 24];
        }
    }
    return tables;
}

// Built by the compiler, so first use from any thread is safe.
constexpr CrcTables kTables = MakeTables();

uint32_t CrcBigEndianWord(const uint8_t* bytes)
{
    uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return __builtin_bswap32(word);
}

} // namespace

// Nothing in the loop branches on the bytes, so the fuzzers learn nothing from
// its coverage, which in a fuzzing build made the checksum of a frame several
// times slower (a fifth of a playthrough step that checks its frame).
#if defined(__clang__)
__attribute__((no_sanitize("coverage")))
#endif
uint32_t CRC32Update(size_t count, uint32_t crc, const void* bytes)
{
    const auto* cursor = static_cast<const uint8_t*>(bytes);
    const auto& table = kTables.values;
    const uint8_t* const end = cursor + count;
    // The checksum runs most significant bit first, so each group's bytes are
    // read as four big-endian words, the first of which meets the running
    // value. Four reads rather than sixteen: under the sanitizers each read of
    // the caller's bytes is checked.
    while (end - cursor >= kSlices) {
        const uint32_t a = crc ^ CrcBigEndianWord(cursor);
        const uint32_t b = CrcBigEndianWord(cursor + 4);
        const uint32_t c = CrcBigEndianWord(cursor + 8);
        const uint32_t d = CrcBigEndianWord(cursor + 12);
        crc = table[15][a >> 24] ^ table[14][(a >> 16) & 0xFF] ^ table[13][(a >> 8) & 0xFF] ^
              table[12][a & 0xFF] ^ table[11][b >> 24] ^ table[10][(b >> 16) & 0xFF] ^
              table[9][(b >> 8) & 0xFF] ^ table[8][b & 0xFF] ^ table[7][c >> 24] ^
              table[6][(c >> 16) & 0xFF] ^ table[5][(c >> 8) & 0xFF] ^ table[4][c & 0xFF] ^
              table[3][d >> 24] ^ table[2][(d >> 16) & 0xFF] ^ table[1][(d >> 8) & 0xFF] ^ table[0][d & 0xFF];
        cursor += kSlices;
    }
    while (cursor != end)
        crc = (crc << 8) ^ table[0][(crc >> 24) ^ *cursor++];
    return crc;
}

} // namespace Lume
