// A reduced integer ratio, used for display aspect ratios.
#pragma once

#include <cstdint>

namespace Lume {

class Ratio {
public:
    Ratio() = default;

    // Stores a / b reduced by their greatest common divisor (7 / 0 becomes 1 / 0).
    void Set(int32_t numerator, int32_t denominator);

    friend bool operator==(const Ratio&, const Ratio&) = default;

    int32_t mNumerator = 1;
    int32_t mDenominator = 1;
};

} // namespace Lume
