// The one float-to-int conversion of the particle engine: truncation toward
// zero, saturating at the int range, NaN giving 0.
#pragma once

#include <climits>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// SaturatingInt of four values at once, into out[0] to out[3]: a particle drawn takes three such
// fours (its colour's bytes, its tinted colour and its rectangle).
inline void SaturatingInts(float v0, float v1, float v2, float v3, int* out)
{
#if defined(__SSE2__)
    const __m128 values = _mm_setr_ps(v0, v1, v2, v3);
    // The truncation answers INT_MIN for NaN and for whatever lies outside the int range.
    const __m128i truncated = _mm_cvttps_epi32(values);
    const __m128i high = _mm_castps_si128(_mm_cmpge_ps(values, _mm_set1_ps(2147483648.0f)));
    const __m128i number = _mm_castps_si128(_mm_cmpord_ps(values, values));
    const __m128i saturated =
        _mm_or_si128(_mm_andnot_si128(high, truncated), _mm_and_si128(high, _mm_set1_epi32(INT_MAX)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_and_si128(saturated, number));
#else
    out[0] = SaturatingInt(v0);
    out[1] = SaturatingInt(v1);
    out[2] = SaturatingInt(v2);
    out[3] = SaturatingInt(v3);
#endif
}

} // namespace Pfx
