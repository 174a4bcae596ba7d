/*
 * Builds, multiplies and transposes 4x4 matrices stored as 16 floats in rows, with each product
 * computed in a separate result so that an operand can be overwritten by it.
 */
#include "graphics/Matrix4x4.h"

#include <utility>

namespace Lume {

cMatrix4x4::cMatrix4x4()
{
    // The diagonal lies at 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i)
        m[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

void cMatrix4x4::LoadTranslation(float x, float y, float z)
{
    *this = cMatrix4x4();
    m[12] = x;
    m[13] = y;
    m[14] = z;
}

cMatrix4x4 cMatrix4x4::MakeTranslation(float x, float y, float z)
{
    cMatrix4x4 result;
    result.LoadTranslation(x, y, z);
    return result;
}

cMatrix4x4 cMatrix4x4::operator*(const cMatrix4x4& other) const
{
    cMatrix4x4 result;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += m[row * 4 + k] * other.m[k * 4 + column];
            result.m[row * 4 + column] = sum;
        }
    return result;
}

cMatrix4x4& cMatrix4x4::operator*=(const cMatrix4x4& other)
{
    *this = *this * other;
    return *this;
}

void cMatrix4x4::Transpose()
{
    // Columns start past the diagonal so each pair is swapped once; a second swap would undo the
    // first.
    for (int row = 0; row < 4; ++row)
        for (int column = row + 1; column < 4; ++column)
            std::swap(m[row * 4 + column], m[column * 4 + row]);
}

} // namespace Lume
