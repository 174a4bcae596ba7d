// A transform node: a local transform under a parent transform (the world
// transform of the node above). Every change ends in OnTransformChanged, where
// subclasses push the new world transform on at once.
#pragma once

#include "graphics/Matrix.h"
#include "graphics/Vector.h"
#include "scene/ClipContent.h"

#include <boost/serialization/export.hpp>

namespace Lume {

class TTransform : public TRenderable {
public:
    TTransform() = default;

    virtual void OnTransformChanged() {}

    void SetParentTransform(const LumeTransform2D& m);
    void SetLocalTransform(const LumeTransform2D& m);
    // Does not notify.
    void ResetLocalTransform();

    void SetTranslation(float x, float y);
    // Places the node at (x, y) in the parent's parent frame: only the parent's
    // translation is taken off.
    void mTTransformSetTranslationAbsolute(float x, float y);
    // Moves in the parent's frame: local = T(dx, dy) x local.
    void Translate(float dx, float dy);
    void Translate(const LumeVector2& d);
    // Scales about the node's own origin: local = local x S(v.x, v.y).
    void Scale(const LumeVector2& v);
    // Notifies twice.
    void Scale(float s);
    // S(sx, sy) with the translation kept: any rotation is dropped.
    void SetScale(float sx, float sy);
    void SetScale(float s);
    void ChangeScale(const LumeVector2& d);
    void ChangeScale(float d);
    void ChangeSignedScale(const LumeVector2& d);
    // local = local x R(a).
    void RotateRad(float a);
    void Rotate(float degrees);
    // R(a) with the translation kept: any scale is dropped.
    void SetRotationRad(float a);
    void SetRotation(float degrees);

    LumeTransform2D GetParentTransform() const { return mParent; }
    LumeTransform2D GetLocalTransform() const { return mLocal; }
    // parent x local.
    LumeTransform2D GetWorldTransform() const;
    LumeVector2 GetPosition() const;
    LumeVector2 GetWorldPosition() const;
    // atan2(m10, m00): the negative of the angle given to SetRotationRad.
    float GetRotationRad() const;
    float GetRotation() const;
    float GetWorldRotationRad() const;
    LumeVector2 GetScale() const;
    LumeVector2 GetSignedScale() const;

protected:
    LumeTransform2D mParent;
    LumeTransform2D mLocal;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// degrees x 3.1415927 x 0.0055555557, in this order, as every angle in degrees is taken.
float DegreesToRadians(float degrees);

} // namespace Lume

BOOST_CLASS_EXPORT_KEY2(Lume::TTransform, "Lume::TTransform")
