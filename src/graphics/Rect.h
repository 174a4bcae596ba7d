// The rectangle of the drawing code: top-left corner and extent. Float
// rectangles carry clip, source and destination areas; int ones serve widgets.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace Lume {

// a + b, held at the type's limits instead of overflowing. Floats need no help:
// they go to infinity.
template <typename T>
T SaturatingAdd(T a, T b)
{
    if constexpr (std::is_integral_v<T>) {
        const int64_t sum = int64_t(a) + int64_t(b);
        return T(std::clamp<int64_t>(sum, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    } else {
        return a + b;
    }
}

template <typename T>
T SaturatingSub(T a, T b)
{
    if constexpr (std::is_integral_v<T>) {
        const int64_t difference = int64_t(a) - int64_t(b);
        return T(std::clamp<int64_t>(difference, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    } else {
        return a - b;
    }
}

template <typename T>
class TRect {
public:
    TRect() = default;
    TRect(T x, T y, T width, T height) : mX(x), mY(y), mWidth(width), mHeight(height) {}

    // Rectangles that only touch give a zero-width or zero-height rectangle at the
    // shared edge; only a real gap gives the all-zero rectangle, and so does a
    // rectangle with a NaN anywhere. Edges beyond the type's range are held at its limits.
    TRect Intersection(const TRect& other) const
    {
        if (HasNaN() || other.HasNaN())
            return TRect();
        const T left = std::max(mX, other.mX);
        const T right = std::min(SaturatingAdd(mX, mWidth), SaturatingAdd(other.mX, other.mWidth));
        const T top = std::max(mY, other.mY);
        const T bottom = std::min(SaturatingAdd(mY, mHeight), SaturatingAdd(other.mY, other.mHeight));
        if (!(right >= left) || !(bottom >= top))
            return TRect();
        const T width = SaturatingSub(right, left);
        const T height = SaturatingSub(bottom, top);
        if (!(width >= 0) || !(height >= 0))
            return TRect();
        return TRect(left, top, width, height);
    }

    bool HasNaN() const
    {
        // A NaN is the one value unequal to itself; integers never are.
        return !(mX == mX && mY == mY && mWidth == mWidth && mHeight == mHeight);
    }

    friend bool operator==(const TRect&, const TRect&) = default;

    T mX = 0;
    T mY = 0;
    T mWidth = 0;
    T mHeight = 0;
};

// Truncates toward zero; values beyond int are held at its limits and NaN is 0.
inline int SaturatingFloatToInt(float value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483648.0f)
        return std::numeric_limits<int>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    return int(value);
}

// Truncates each field toward zero on its own.
inline TRect<int> FloatRectToIntRect(const TRect<float>& rect)
{
    return TRect<int>(SaturatingFloatToInt(rect.mX), SaturatingFloatToInt(rect.mY),
                      SaturatingFloatToInt(rect.mWidth), SaturatingFloatToInt(rect.mHeight));
}

} // namespace Lume
