// The rectangle of the drawing code: top-left corner and extent. Float
// rectangles carry clip, source and destination areas; int ones serve widgets.
#pragma once

#include <algorithm>

namespace Lume {

template <typename T>
class TRect {
public:
    TRect() = default;
    TRect(T x, T y, T width, T height) : mX(x), mY(y), mWidth(width), mHeight(height) {}

    // Rectangles that only touch give a zero-width or zero-height rectangle at the
    // shared edge; only a real gap gives the all-zero rectangle.
    TRect Intersection(const TRect& other) const
    {
        const T left = std::max(mX, other.mX);
        const T right = std::min(T(mX + mWidth), T(other.mX + other.mWidth));
        const T top = std::max(mY, other.mY);
        const T bottom = std::min(T(mY + mHeight), T(other.mY + other.mHeight));
        const T width = right - left;
        if (width < 0)
            return TRect();
        const T height = bottom - top;
        if (height < 0)
            return TRect();
        return TRect(left, top, width, height);
    }

    friend bool operator==(const TRect&, const TRect&) = default;

    T mX = 0;
    T mY = 0;
    T mWidth = 0;
    T mHeight = 0;
};

// Truncates each field toward zero on its own.
inline TRect<int> FloatRectToIntRect(const TRect<float>& rect)
{
    return TRect<int>(int(rect.mX), int(rect.mY), int(rect.mWidth), int(rect.mHeight));
}

} // namespace Lume
