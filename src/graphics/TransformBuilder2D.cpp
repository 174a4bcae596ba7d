/*
 * Gathers translation, rotation and scale as plain numbers and writes the matrix when it is read.
 * A call the numbers can't express goes through Bake, after which mComplex stays set and changes
 * go straight to the matrix until Reset.
 */
#include "graphics/TransformBuilder2D.h"

namespace Lume {

void TransformBuilder2D::Reset()
{
    *this = TransformBuilder2D();
}

void TransformBuilder2D::Translate(float dx, float dy)
{
    if (mComplex) {
        mMatrix.Translate(dx, dy);
        return;
    }
    mDirty = true;
    // Translate(5, 0), a rotation, then Translate(3, 0) leaves 5 in the first pair and 3 in the
    // second.
    if (mHasRotation || mHasScale) {
        mTranslation2X += dx;
        mTranslation2Y += dy;
    } else {
        mTranslation1X += dx;
        mTranslation1Y += dy;
    }
}

void TransformBuilder2D::RotateRadians(float angle)
{
    if (!mComplex && !mHasScale) {
        mRotation += angle;
        mDirty = true;
        mHasRotation = true;
        return;
    }
    // The pending parts must be in the matrix before it is turned, or they would be lost.
    Bake();
    mMatrix.RotateRadians(angle);
}

void TransformBuilder2D::RotateDegrees(float angle)
{
    RotateRadians(angle * kFloatPi / 180.0f);
}

void TransformBuilder2D::Scale(float sx, float sy)
{
    // A pending scale can only absorb scales that keep the simple form
    // p -> s * p + t2: no rotation, no earlier translation, and at most a mirror
    // that exactly undoes or makes a -1 in x.
    const bool staysSimple = !mComplex && !mHasRotation && mTranslation1X == 0.0f && mTranslation1Y == 0.0f &&
                             sy >= 0.0f && (sx >= 0.0f || sx * mScaleX == -1.0f);
    if (staysSimple) {
        mScaleX *= sx;
        mScaleY *= sy;
        mDirty = true;
        mHasScale = true;
        return;
    }
    Bake();
    mMatrix.Scale(sx, sy);
}

void TransformBuilder2D::Bake()
{
    if (mComplex)
        return;
    mComplex = true;
    Rebuild();
}

void TransformBuilder2D::Rebuild()
{
    if (!mDirty)
        return;
    mDirty = false;
    mMatrix.LoadIdentity();
    mMatrix.m[0][2] = mTranslation1X;
    mMatrix.m[1][2] = mTranslation1Y;
    mMatrix.m[2][2] = 1.0f;
    // At most one flag is set, because each of RotateRadians and Scale bakes when the other's is.
    // A pending scale also means the first translation is zero.
    if (mHasScale) {
        mMatrix.m[0][0] = mScaleX;
        mMatrix.m[1][1] = mScaleY;
    } else if (mHasRotation) {
        mMatrix.RotateRadians(mRotation);
    }
    if (mTranslation2X != 0.0f || mTranslation2Y != 0.0f)
        mMatrix.Translate(mTranslation2X, mTranslation2Y);
}

const LumeTransform2D& TransformBuilder2D::GetMatrix()
{
    // Once baked, mDirty stays false, so this leaves the matrix alone.
    Rebuild();
    return mMatrix;
}

} // namespace Lume
