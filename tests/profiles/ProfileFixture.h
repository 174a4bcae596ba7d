// The profile of the golden files and of the fuzzing seeds: all nineteen
// trophies (won, failed and part-way), completed games, three variables, two
// wide texts (one beyond 16 bits) and a name that is not ASCII.
#pragma once

#include "profiles/PlayerProfile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ProfileFixture {

std::shared_ptr<PlayerProfile> MakeProfile();

// The fuzzing input of a profile: the record, the wide file, then the record's
// length as four bytes, least significant first (read from the end).
std::vector<std::uint8_t> FuzzInput(const std::string& record, const std::string& wideStrings);

} // namespace ProfileFixture
