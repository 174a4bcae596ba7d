/*
 * Keeps a parent and a local matrix and moves, turns and scales a node by changing the local one.
 * The world transform is the parent times the local, worked out on each request, so it is as
 * current as the last SetParentTransform. Changes go through OnTransformChanged, apart from
 * ResetLocalTransform and loading, which do not call it.
 */
#include "scene/Transform.h"

#include "registry/BinaryArchive.h"
#include "registry/BoundCalls.h"
#include "scene/ValueSerialization.h"

#include <cmath>

BOOST_CLASS_EXPORT_IMPLEMENT(Lume::TTransform)

namespace {

// The template argument spells out the method's signature, so a change to its parameters has to be
// made here too.
Lume::nsFunctionInfo::cFunctionInfo<void (Lume::TTransform::*)(float, float)> gSetTranslationAbsoluteInfo(
    "TTransform::mTTransformSetTranslationAbsolute", &Lume::TTransform::mTTransformSetTranslationAbsolute);

} // namespace

namespace Lume {

namespace {

// The order matters: b acts on a point first, then a.
LumeTransform2D Product(const LumeMatrix3& a, const LumeMatrix3& b)
{
    LumeTransform2D result(false);
    result = a * b;
    return result;
}

} // namespace

float DegreesToRadians(float degrees)
{
    // The second factor is 1 / 180, so 90 degrees gives about 1.5708.
    return degrees * 3.1415927f * 0.0055555557f;
}

void TTransform::SetParentTransform(const LumeTransform2D& m)
{
    mParent = m;
    OnTransformChanged();
}

void TTransform::SetLocalTransform(const LumeTransform2D& m)
{
    mLocal = m;
    OnTransformChanged();
}

void TTransform::ResetLocalTransform()
{
    mLocal.LoadIdentity();
}

void TTransform::SetTranslation(float x, float y)
{
    mLocal.SetTranslation(x, y);
    OnTransformChanged();
}

void TTransform::mTTransformSetTranslationAbsolute(float x, float y)
{
    // Only the parent's translation is taken off: with the parent at (100, 50), a target of (130,
    // 70) gives a local (30, 20). This lands on the target when the parent neither turns nor
    // scales.
    mLocal.SetTranslation(x - mParent.m[0][2], y - mParent.m[1][2]);
    OnTransformChanged();
}

void TTransform::Translate(float dx, float dy)
{
    mLocal.Translate(dx, dy);
    OnTransformChanged();
}

void TTransform::Translate(const LumeVector2& d)
{
    Translate(d.x, d.y);
}

void TTransform::Scale(const LumeVector2& v)
{
    // Multiplied on the right, the scale leaves the local translation alone: a node at (40, 10)
    // stays there.
    mLocal = Product(mLocal, MakeScaleTransform(v.x, v.y));
    OnTransformChanged();
}

void TTransform::Scale(float s)
{
    Scale(LumeVector2(s, s));
    OnTransformChanged();
}

void TTransform::SetScale(float sx, float sy)
{
    mLocal.SetScale(LumeVector2(sx, sy));
    OnTransformChanged();
}

void TTransform::SetScale(float s)
{
    SetScale(s, s);
}

void TTransform::ChangeScale(const LumeVector2& d)
{
    const LumeVector2 scale = GetScale();
    // The change is added, not multiplied: 1.5 changed by 0.5 gives 2.
    SetScale(scale.x + d.x, scale.y + d.y);
}

void TTransform::ChangeScale(float d)
{
    ChangeScale(LumeVector2(d, d));
}

void TTransform::ChangeSignedScale(const LumeVector2& d)
{
    const LumeVector2 scale = GetSignedScale();
    SetScale(scale.x + d.x, scale.y + d.y);
}

void TTransform::RotateRad(float a)
{
    mLocal = Product(mLocal, MakeRotationTransform(a));
    OnTransformChanged();
}

void TTransform::Rotate(float degrees)
{
    RotateRad(DegreesToRadians(degrees));
}

void TTransform::SetRotationRad(float a)
{
    // The local matrix is replaced by a pure rotation, so the translation is kept aside and put
    // back. A scale is lost and has to be set after the rotation.
    const LumeVector2 translation = mLocal.GetTranslation();
    mLocal = MakeRotationTransform(a);
    mLocal.SetTranslation(translation);
    OnTransformChanged();
}

void TTransform::SetRotation(float degrees)
{
    SetRotationRad(DegreesToRadians(degrees));
}

LumeTransform2D TTransform::GetWorldTransform() const
{
    return Product(mParent, mLocal);
}

LumeVector2 TTransform::GetPosition() const
{
    return mLocal.GetTranslation();
}

LumeVector2 TTransform::GetWorldPosition() const
{
    return GetWorldTransform().GetTranslation();
}

float TTransform::GetRotationRad() const
{
    return mLocal.GetRotation();
}

float TTransform::GetRotation() const
{
    return GetRotationRad() * 180.0f / 3.1415927f;
}

float TTransform::GetWorldRotationRad() const
{
    return GetWorldTransform().GetRotation();
}

LumeVector2 TTransform::GetScale() const
{
    return mLocal.GetScale();
}

LumeVector2 TTransform::GetSignedScale() const
{
    return mLocal.GetSignedScale();
}

// The parent matrix is saved as well, so a loaded node has its world position before any parent
// passes its own transform down.
template <class Archive>
void TTransform::serialize(Archive& ar, const unsigned int)
{
    ar& boost::serialization::base_object<TRenderable>(*this);
    ar& mParent;
    ar& mLocal;
}

template void TTransform::serialize(BinaryOArchive&, const unsigned int);
template void TTransform::serialize(BinaryIArchive&, const unsigned int);

} // namespace Lume
