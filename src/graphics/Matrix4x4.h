// The 4x4 matrix of the Bezier paths. Unlike LumeMatrix3 it uses row vectors:
// the translation sits in elements 12-14 and a * b applies a first.
#pragma once

namespace Lume {

class cMatrix4x4 {
public:
    cMatrix4x4();
    ~cMatrix4x4() = default;
    cMatrix4x4(const cMatrix4x4&) = default;
    cMatrix4x4& operator=(const cMatrix4x4&) = default;

    void LoadTranslation(float x, float y, float z);
    static cMatrix4x4 MakeTranslation(float x, float y, float z);

    cMatrix4x4 operator*(const cMatrix4x4& other) const;
    cMatrix4x4& operator*=(const cMatrix4x4& other);
    void Transpose();

    // Row by row: element [row][column] is m[row * 4 + column].
    float m[16];
};

} // namespace Lume
