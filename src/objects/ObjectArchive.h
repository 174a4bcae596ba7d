// The guard word the object records carry around their parts, so that a
// damaged or mismatched state file stops at the first record it breaks.
#pragma once

#include <cstdint>

namespace Lume {
class BinaryIArchive;
class BinaryOArchive;
} // namespace Lume

// Written as the four bytes 78 56 34 12.
inline constexpr std::uint32_t kObjectGuardWord = 0x12345678u;

void WriteArchiveGuard(Lume::BinaryOArchive& ar);
// Reads four bytes; anything but the guard word, or fewer than four bytes
// left, throws Lume::SavedStateError("bad guard word", where the word starts).
void ReadArchiveGuard(Lume::BinaryIArchive& ar);

// Either of the two, as the archive goes: for serialize functions.
template <class Archive>
void SerializeArchiveGuard(Archive& ar)
{
    if constexpr (Archive::is_saving::value)
        WriteArchiveGuard(ar);
    else
        ReadArchiveGuard(ar);
}
