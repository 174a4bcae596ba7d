#include "graphics/Ratio.h"

namespace Lume {

void Ratio::Set(int32_t numerator, int32_t denominator)
{
    int32_t divisor = numerator;
    int32_t remainder = denominator;
    while (remainder != 0) {
        const int32_t next = divisor % remainder;
        divisor = remainder;
        remainder = next;
    }
    // Two zeros have no divisor; keep them as given rather than divide by zero.
    if (divisor == 0) {
        mNumerator = numerator;
        mDenominator = denominator;
        return;
    }
    mNumerator = numerator / divisor;
    mDenominator = denominator / divisor;
}

} // namespace Lume
