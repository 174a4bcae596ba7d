// The table with which additive drawing clamps the sum of two channels:
// entry i is i below 256 and 255 from there on.
#pragma once

#include <array>
#include <cstdint>

namespace Lume {

inline constexpr std::array<uint8_t, 512> kSaturationTable = [] {
    std::array<uint8_t, 512> table{};
    for (int i = 0; i < 512; ++i)
        table[size_t(i)] = uint8_t(i < 256 ? i : 255);
    return table;
}();

} // namespace Lume
