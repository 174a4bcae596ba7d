// Exact 16.16 fixed-point helpers of the rasterizer: wrapping 32-bit sums, 64-bit reciprocals
// and shifted products, and the one float-to-integer conversion every caller goes through.
#pragma once

#include <cmath>
#include <cstdint>

namespace Lume::Fixed {

// Sums and differences wrap modulo 2^32, as the fill arithmetic is defined; never signed overflow.
inline int32_t Add(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t Sub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// The smallest whole pixel not below v (arithmetic shift of the wrapped sum).
inline int32_t RoundUp(int32_t v)
{
    return Add(v, 0xFFFF) >> 16;
}

// 2^48 / d, truncated toward zero: 1/d in 32.32 for a 16.16 distance d. d is never 0 here.
inline int64_t Reciprocal(int32_t d)
{
    return (int64_t{1} << 48) / d;
}

// (p * q) >> k with the product reduced to its low 64 bits, kept whole.
inline int64_t MulShift64(int64_t p, int64_t q, int k)
{
    return static_cast<int64_t>(static_cast<uint64_t>(p) * static_cast<uint64_t>(q)) >> k;
}

// (p * q) >> k, low 32 bits as a signed value.
inline int32_t MulShift(int64_t p, int64_t q, int k)
{
    return static_cast<int32_t>(static_cast<uint32_t>(MulShift64(p, q, k)));
}

// Truncates toward zero and saturates to the int32 range; NaN gives 0. Every float-to-integer
// conversion of the rasterizer goes through here, so no input can make one undefined.
inline int32_t ToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

} // namespace Lume::Fixed
