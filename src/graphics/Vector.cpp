/*
 * Takes lengths in float and scales a vector to length one, testing for zero before dividing.
 */
#include "graphics/Vector.h"

#include <cmath>

namespace Lume {

float FloatSqrt(float value)
{
    return std::sqrt(value);
}

LumeVector2 LumeVector2::Normalize() const
{
    const float length = FloatSqrt(x * x + y * y);
    if (length == 0.0f)
        return *this;
    return LumeVector2(x / length, y / length);
}

} // namespace Lume
