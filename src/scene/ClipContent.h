// The root of everything that can hang in a scene, and the empty role classes
// under it. Contents are held by shared pointer and saved through the binary
// archives; the role classes add nothing but a type.
#pragma once

#include "graphics/Matrix.h"

#include <boost/serialization/access.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/tracking.hpp>

#include <memory>

namespace Lume {

class Color;
class Graphics;

// Contents reach their own owner through weak_from_this, so that one whose
// callback may drop the last other owner (a self-running fader that finishes
// while drawn) can hold itself for the rest of the call.
class TClipContent : public std::enable_shared_from_this<TClipContent> {
public:
    TClipContent() = default;
    TClipContent(const TClipContent&) = default;
    TClipContent& operator=(const TClipContent&) = default;
    virtual ~TClipContent() = default;

    // Byte distance from the start of this object (its most derived part) to p,
    // whatever bases the object has.
    virtual int PointerShift(const void* p) const;
    // A new object of the same kind; empty for kinds that cannot be copied.
    virtual std::shared_ptr<TClipContent> Clone() const;
    virtual void ShowDebugInfo() {}
    virtual void Draw(Graphics* g, const LumeTransform2D& m) {}
    virtual void SetColor(const Color& color) {}
    virtual void Update(float dt) {}
    virtual void SetTransform(const LumeTransform2D& m) {}

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive&, const unsigned int) {}
};

class TTimeUpdatable : public TClipContent {
private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& ar, const unsigned int)
    {
        ar& boost::serialization::make_nvp("TClipContent",
                                           boost::serialization::base_object<TClipContent>(*this));
    }
};

// Every drawable class derives from this.
class TRenderable : public TTimeUpdatable {
private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& ar, const unsigned int)
    {
        ar& boost::serialization::make_nvp("TTimeUpdatable",
                                           boost::serialization::base_object<TTimeUpdatable>(*this));
    }
};

// What a tree node accepts as its updatable: it receives the node's world
// transform through SetTransform whenever that changes.
class TUpdatable : public TRenderable {
private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& ar, const unsigned int)
    {
        ar& boost::serialization::make_nvp("TRenderable",
                                           boost::serialization::base_object<TRenderable>(*this));
    }
};

} // namespace Lume

// Each base is an element named after its class in the XML archives; the
// binary archives write the same bytes as without the names.

// Tree nodes save their drawable through a shared_ptr<TRenderable>, so a
// drawable's TRenderable part is tracked. Declared here rather than left to Boost's
// default (tracked only if the linked program happens to save such a pointer), which
// made a saved file's bytes depend on which object files a program linked.
BOOST_CLASS_TRACKING(Lume::TRenderable, boost::serialization::track_always)
