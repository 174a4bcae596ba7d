// The 3x3 matrix and its 2-D affine form. Points are column vectors, so
// m[0][2] and m[1][2] hold the translation, and A * B applies B first.
#pragma once

#include "graphics/Vector.h"

namespace Lume {

// Single-precision pi: degree conversions have always used this value.
inline constexpr float kFloatPi = 3.1415927410125732f;

class LumeMatrix3 {
public:
    LumeMatrix3() = default;

    void LoadIdentity();

    LumeMatrix3 operator*(const LumeMatrix3& other) const;
    LumeMatrix3& operator*=(const LumeMatrix3& other);
    LumeVector3 operator*(const LumeVector3& vector) const;
    bool operator==(const LumeMatrix3& other) const;

    // Row by row: m[row][column].
    float m[3][3];
};

class LumeTransform2D : public LumeMatrix3 {
public:
    LumeTransform2D();
    // With false the nine floats are left unset, for callers that fill them all.
    explicit LumeTransform2D(bool loadIdentity);
    // The identity turned by the angle in radians (see RotateRadians). Both this and
    // the flag form are explicit: an int argument would be ambiguous between them.
    explicit LumeTransform2D(float angle);

    // Each of these applies after everything already in the matrix, translation included.
    void Translate(float tx, float ty);
    void Scale(float sx, float sy);
    // A positive angle turns the picture counter-clockwise on a y-down screen; the
    // 2x2 part is then rebuilt as a pure rotation, dropping any scale or shear.
    void RotateRadians(float angle);
    void RotateDegrees(float angle);

    void SetTranslation(float x, float y);
    void SetTranslation(const LumeVector2& translation);
    LumeVector2 GetTranslation() const;
    LumeVector2 TransformPoint(const LumeVector2& point) const;
    // atan2(m10, m00): reads back the negative of the angle given to RotateRadians.
    float GetRotation() const;
    LumeVector2 GetScale() const;
    // GetScale with the x part negated when m00 < 0 and the y part when m11 < 0.
    LumeVector2 GetSignedScale() const;
    // Drops rotation and shear; the translation stays.
    void SetScale(const LumeVector2& scale);

    LumeTransform2D& operator=(const LumeMatrix3& other);
};

LumeTransform2D MakeScaleTransform(float sx, float sy);
LumeTransform2D MakeTranslationTransform(float tx, float ty);
LumeTransform2D MakeRotationTransform(float angle);

} // namespace Lume
