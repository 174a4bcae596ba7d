/*
 * Writes and checks a four-byte mark byte by byte in a fixed order, so its stored form does not
 * depend on the machine's byte order.
 */
#include "objects/ObjectArchive.h"

#include "registry/BinaryArchive.h"

#include <array>

namespace {

constexpr std::array<std::uint8_t, 4> kGuardBytes = {0x78, 0x56, 0x34, 0x12};

} // namespace

void WriteArchiveGuard(Lume::BinaryOArchive& ar)
{
    ar.save_binary(kGuardBytes.data(), kGuardBytes.size());
}

void ReadArchiveGuard(Lume::BinaryIArchive& ar)
{
    const std::size_t at = ar.GetOffset();
    std::array<std::uint8_t, 4> bytes{};
    // Running out of data becomes the same error, placed at the word's start.
    try {
        for (std::uint8_t& byte : bytes)
            ar >> byte;
    } catch (const Lume::SavedStateError&) {
        throw Lume::SavedStateError("bad guard word", at);
    }
    if (bytes != kGuardBytes)
        throw Lume::SavedStateError("bad guard word", at);
}
