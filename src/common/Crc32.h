// CRC-32 over byte ranges: polynomial 0x04C11DB7, most significant bit first,
// nothing inverted (CRC-32/MPEG-2 when started from 0xFFFFFFFF).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Lume {

// Folds count bytes into the running value crc and returns the new value.
uint32_t CRC32Update(size_t count, uint32_t crc, const void* bytes);

} // namespace Lume
