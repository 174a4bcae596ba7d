// Two- and three-component float vectors of the transform code.
#pragma once

namespace Lume {

// Square root in single precision, so results match wherever lengths are taken.
float FloatSqrt(float value);

class LumeVector2 {
public:
    LumeVector2() = default;
    LumeVector2(float xValue, float yValue) : x(xValue), y(yValue) {}

    // A zero-length vector comes back unchanged.
    LumeVector2 Normalize() const;

    friend bool operator==(const LumeVector2&, const LumeVector2&) = default;

    float x = 0.0f;
    float y = 0.0f;
};

class LumeVector3 {
public:
    LumeVector3() = default;
    LumeVector3(float xValue, float yValue, float zValue) : x(xValue), y(yValue), z(zValue) {}

    friend bool operator==(const LumeVector3&, const LumeVector3&) = default;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

} // namespace Lume
