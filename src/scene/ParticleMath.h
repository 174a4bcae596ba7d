// The one float-to-int conversion of the particle engine: truncation toward
// zero, saturating at the int range, NaN giving 0.
#pragma once

#include <climits>
#include <cmath>

namespace Pfx {

inline int SaturatingInt(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace Pfx
