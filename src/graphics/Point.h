// A point of the drawing and widget code, saved by value with the game state.
#pragma once

namespace Lume {

template <typename T>
class TPoint {
public:
    TPoint() = default;
    TPoint(T x, T y) : mX(x), mY(y) {}

    friend bool operator==(const TPoint&, const TPoint&) = default;

    T mX = 0;
    T mY = 0;
};

} // namespace Lume
