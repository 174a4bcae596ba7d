#include "app/common/Crc32.h"

#include <array>

namespace Lume {

namespace {
constexpr uint32_t kPolynomial = 0x04C11DB7u;
constexpr int kSlices = 16;

using CrcTables = std::array<std::array<uint32_t, 256>, kSlices>;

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
        tables[0][i] = value;
    }
    for (int slice = 1; slice < kSlices; ++slice) {
        for (uint32_t i = 0; i < 256; ++i) {
            const uint32_t previous = tables[slice - 1][i];
            tables[slice][i] = (previous << 8) ^ tables[0][previous >> 24];
        }
    }
    return tables;
}

// Built by the compiler, so first use from any thread is safe.
constexpr CrcTables kTables = MakeTables();

uint32_t BigEndian32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}
} // namespace

uint32_t CRC32Update(size_t count, uint32_t crc, const void* bytes)
{
    const auto* cursor = static_cast<const uint8_t*>(bytes);
    const uint8_t* const end = cursor + count;
    // The checksum runs most significant bit first, so the first four bytes of
    // each group meet the running value as one big-endian word.
    while (end - cursor >= kSlices) {
        const uint32_t high = crc ^ BigEndian32(cursor);
        uint32_t folded = kTables[15][high >> 24] ^ kTables[14][(high >> 16) & 0xFF] ^
                          kTables[13][(high >> 8) & 0xFF] ^ kTables[12][high & 0xFF];
        for (int i = 4; i < kSlices; ++i)
            folded ^= kTables[kSlices - 1 - i][cursor[i]];
        crc = folded;
        cursor += kSlices;
    }
    while (cursor != end)
        crc = (crc << 8) ^ kTables[0][(crc >> 24) ^ *cursor++];
    return crc;
}

} // namespace Lume
