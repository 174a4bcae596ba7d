// A 2-D transform collected from a translation, a rotation and a scale and
// turned into a matrix only when asked for; the particle renderer builds one per particle.
#pragma once

#include "graphics/Matrix.h"

namespace Lume {

class TransformBuilder2D {
public:
    TransformBuilder2D() = default;

    // Back to the state of a new record: nothing pending, identity once built.
    void Reset();

    void Translate(float dx, float dy);
    void RotateRadians(float angle);
    void RotateDegrees(float angle);
    void Scale(float sx, float sy);

    // Builds the matrix from the parts once and from then on sends every change
    // straight to the matrix. Later calls do nothing.
    void Bake();
    void Rebuild();
    const LumeTransform2D& GetMatrix();

    bool IsComplex() const { return mComplex; }
    bool HasRotation() const { return mHasRotation; }
    bool HasScale() const { return mHasScale; }
    LumeVector2 GetTranslation1() const { return LumeVector2(mTranslation1X, mTranslation1Y); }
    LumeVector2 GetTranslation2() const { return LumeVector2(mTranslation2X, mTranslation2Y); }
    LumeVector2 GetPendingScale() const { return LumeVector2(mScaleX, mScaleY); }
    // Radians, as collected before any matrix is built.
    float GetPendingRotation() const { return mRotation; }

private:
    LumeTransform2D mMatrix;
    bool mDirty = true;
    bool mComplex = false;
    bool mHasRotation = false;
    bool mHasScale = false;
    // Translation gathered before any rotation or scale, then after one.
    float mTranslation1X = 0.0f;
    float mTranslation1Y = 0.0f;
    float mTranslation2X = 0.0f;
    float mTranslation2Y = 0.0f;
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    float mRotation = 0.0f;
};

} // namespace Lume
