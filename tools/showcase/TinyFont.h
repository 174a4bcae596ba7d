// The showcase's built-in 5x7 font.
#pragma once

#include <cstdint>

namespace Lume::Showcase {

// Seven rows of five bits (bit 4 leftmost) for a printable ASCII character;
// lower case maps to upper case, anything else to '?'.
const uint8_t* GlyphRows(char c);

} // namespace Lume::Showcase
