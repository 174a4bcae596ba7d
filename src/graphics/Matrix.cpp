/*
 * Multiplies 3x3 matrices and builds 2-D transforms from them. Translate, Scale and RotateRadians
 * each make a small matrix and multiply it on the left, so the new step acts on the result of the
 * earlier ones. The 2-D methods rely on a bottom row of 0, 0, 1, which LoadIdentity sets and they
 * never check.
 */
#include "graphics/Matrix.h"

#include <cmath>

namespace Lume {

void LumeMatrix3::LoadIdentity()
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            m[row][column] = row == column ? 1.0f : 0.0f;
}

LumeMatrix3 LumeMatrix3::operator*(const LumeMatrix3& other) const
{
    // The product is built apart from both operands, so operator*= can write back over its own
    // left side, even for a *= a.
    LumeMatrix3 result;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            result.m[row][column] =
                m[row][0] * other.m[0][column] + m[row][1] * other.m[1][column] + m[row][2] * other.m[2][column];
    return result;
}

LumeMatrix3& LumeMatrix3::operator*=(const LumeMatrix3& other)
{
    *this = *this * other;
    return *this;
}

// The z part weights the translation column: 1 moves the vector as a point, 0 leaves the
// translation out.
LumeVector3 LumeMatrix3::operator*(const LumeVector3& v) const
{
    return LumeVector3(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                       m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
}

bool LumeMatrix3::operator==(const LumeMatrix3& other) const
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            if (m[row][column] != other.m[row][column])
                return false;
    return true;
}

LumeTransform2D::LumeTransform2D()
{
    LoadIdentity();
}

LumeTransform2D::LumeTransform2D(bool loadIdentity)
{
    if (loadIdentity)
        LoadIdentity();
}

LumeTransform2D::LumeTransform2D(float angle)
{
    LoadIdentity();
    RotateRadians(angle);
}

// Products come back as LumeMatrix3, and this is what lets the transform methods assign them to
// *this.
LumeTransform2D& LumeTransform2D::operator=(const LumeMatrix3& other)
{
    LumeMatrix3::operator=(other);
    return *this;
}

void LumeTransform2D::Translate(float tx, float ty)
{
    LumeMatrix3 translation = MakeTranslationTransform(tx, ty);
    *this = translation * *this;
}

// The translation is scaled too: an x offset of 10 becomes 20 after Scale(2, 1).
void LumeTransform2D::Scale(float sx, float sy)
{
    LumeTransform2D scale;
    scale.m[0][0] = sx;
    scale.m[1][1] = sy;
    *this = scale * *this;
}

void LumeTransform2D::RotateRadians(float angle)
{
    LumeTransform2D rotation;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    rotation.m[0][0] = c;
    rotation.m[0][1] = s;
    rotation.m[1][0] = -s;
    rotation.m[1][1] = c;
    *this = rotation * *this;

    // Only the first column is read, and its length must not be 0 because it is the divisor. After
    // Scale(2, 2) and a turn the column is (2c, -2s), its length 2, and the rebuilt part holds c
    // and -s again. The translation keeps its scaled and turned value.
    const float length = FloatSqrt(m[0][0] * m[0][0] + m[1][0] * m[1][0]);
    const float cosine = m[0][0] / length;
    const float sine = m[1][0] / length;
    m[0][0] = cosine;
    m[1][1] = cosine;
    m[1][0] = sine;
    m[0][1] = -sine;
}

void LumeTransform2D::RotateDegrees(float angle)
{
    RotateRadians(angle * kFloatPi / 180.0f);
}

void LumeTransform2D::SetTranslation(float x, float y)
{
    m[0][2] = x;
    m[1][2] = y;
}

void LumeTransform2D::SetTranslation(const LumeVector2& translation)
{
    SetTranslation(translation.x, translation.y);
}

LumeVector2 LumeTransform2D::GetTranslation() const
{
    return LumeVector2(m[0][2], m[1][2]);
}

LumeVector2 LumeTransform2D::TransformPoint(const LumeVector2& p) const
{
    return LumeVector2(m[0][0] * p.x + m[0][1] * p.y + m[0][2], m[1][0] * p.x + m[1][1] * p.y + m[1][2]);
}

float LumeTransform2D::GetRotation() const
{
    return std::atan2(m[1][0], m[0][0]);
}

// Row lengths are measured because Scale multiplies whole rows, so a scale applied after a
// rotation reads back correctly.
LumeVector2 LumeTransform2D::GetScale() const
{
    return LumeVector2(FloatSqrt(m[0][0] * m[0][0] + m[0][1] * m[0][1]),
                       FloatSqrt(m[1][0] * m[1][0] + m[1][1] * m[1][1]));
}

// Signs come from the diagonal alone, so an unscaled half turn also reads as (-1, -1).
LumeVector2 LumeTransform2D::GetSignedScale() const
{
    LumeVector2 scale = GetScale();
    if (m[0][0] < 0.0f)
        scale.x = -scale.x;
    if (m[1][1] < 0.0f)
        scale.y = -scale.y;
    return scale;
}

void LumeTransform2D::SetScale(const LumeVector2& scale)
{
    // Saved first, since LoadIdentity clears it.
    const LumeVector2 translation = GetTranslation();
    LoadIdentity();
    m[0][0] = scale.x;
    m[1][1] = scale.y;
    SetTranslation(translation);
}

LumeTransform2D MakeScaleTransform(float sx, float sy)
{
    LumeTransform2D transform;
    transform.Scale(sx, sy);
    return transform;
}

LumeTransform2D MakeTranslationTransform(float tx, float ty)
{
    LumeTransform2D transform;
    transform.SetTranslation(tx, ty);
    return transform;
}

LumeTransform2D MakeRotationTransform(float angle)
{
    return LumeTransform2D(angle);
}

} // namespace Lume
