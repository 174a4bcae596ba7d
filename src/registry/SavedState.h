// Loading and saving one archive held in memory, with every failure caught and
// logged once. A loader fills fresh objects; the caller swaps them in only when
// the load answers true, so a bad file never leaves half-read live state.
#pragma once

#include "registry/BinaryArchive.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace Lume {

class XmlIArchive;
class XmlWIArchive;

// Larger inputs are refused before reading: no saved state comes near it.
inline constexpr std::size_t kMaxSavedStateBytes = 16 * 1024 * 1024;

// Runs loadFn on an archive over bytes, as a read of its own for the pointer
// fix-ups (PendingFixupsScope): whatever loadFn leaves pending is settled when
// it returns, unless the read runs inside a scope its caller holds. Any failure
// is logged as "<source>: <what> at byte <offset>", discards the pending
// pointer fix-ups of the read (with the objects kept for them) and answers
// false.
bool LoadFromBytes(std::span<const std::uint8_t> bytes, const std::string& source,
                   const std::function<void(BinaryIArchive&)>& loadFn);

// The same for the XML readers of the player's files: bytes are a whole XML
// document (UTF-8 for the wide reader), and a failure names the byte as well.
bool LoadXmlFromBytes(std::span<const std::uint8_t> bytes, const std::string& source,
                      const std::function<void(XmlIArchive&)>& loadFn);
bool LoadWideXmlFromBytes(std::span<const std::uint8_t> bytes, const std::string& source,
                          const std::function<void(XmlWIArchive&)>& loadFn);

// Runs saveFn on an archive that writes into bytes (replacing what they held).
// Any failure is logged as LoadFromBytes does, answers false and leaves bytes empty.
bool SaveToBytes(std::vector<std::uint8_t>& bytes, const std::string& source,
                 const std::function<void(BinaryOArchive&)>& saveFn);

} // namespace Lume
