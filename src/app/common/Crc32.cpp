#include "app/common/Crc32.h"

#include <array>

namespace Lume {

namespace {
constexpr uint32_t kPolynomial = 0x04C11DB7u;

constexpr std::array<uint32_t, 256> MakeTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 0x80000000u) ? (value << 1) ^ kPolynomial : value << 1;
        table[i] = value;
    }
    return table;
}

// Built by the compiler, so first use from any thread is safe.
constexpr std::array<uint32_t, 256> kTable = MakeTable();
} // namespace

uint32_t CRC32Update(size_t count, uint32_t crc, const void* bytes)
{
    const auto* cursor = static_cast<const uint8_t*>(bytes);
    const uint8_t* const end = cursor + count;
    while (cursor != end)
        crc = (crc << 8) ^ kTable[(crc >> 24) ^ *cursor++];
    return crc;
}

} // namespace Lume
