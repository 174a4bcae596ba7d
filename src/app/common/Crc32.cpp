#include "app/common/Crc32.h"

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

} // namespace

uint32_t CRC32Update(size_t count, uint32_t crc, const void* bytes)
{
    const auto* cursor = static_cast<const uint8_t*>(bytes);
    const auto& table = kTables.values;
    const uint8_t* const end = cursor + count;
    // The checksum runs most significant bit first, so the first four bytes of
    // each group meet the running value as one big-endian word.
    while (end - cursor >= kSlices) {
        const uint32_t high = crc ^ (uint32_t(cursor[0]) << 24 | uint32_t(cursor[1]) << 16 |
                                     uint32_t(cursor[2]) << 8 | uint32_t(cursor[3]));
        uint32_t folded = table[15][high >> 24] ^ table[14][(high >> 16) & 0xFF] ^
                          table[13][(high >> 8) & 0xFF] ^ table[12][high & 0xFF];
        for (int i = 4; i < kSlices; ++i)
            folded ^= table[kSlices - 1 - i][cursor[i]];
        crc = folded;
        cursor += kSlices;
    }
    while (cursor != end)
        crc = (crc << 8) ^ table[0][(crc >> 24) ^ *cursor++];
    return crc;
}

} // namespace Lume
