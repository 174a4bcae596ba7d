// Command controllers: tiny records that turn the progress calls of a timed
// command into a change of one scene object at a constant rate. A builder
// fills one, binds its registered mUpdate to the controller's shared pointer
// with the step left open and makes that the command's progress function, so
// a running command is saved and restored together with its controller.
//
// The rate is applied as rate x dt on every call; nothing is clamped here. A
// controller without a target (as a damaged save may give) does nothing.
#pragma once

#include "graphics/Vector.h"

#include <boost/serialization/access.hpp>
#include <boost/serialization/split_member.hpp>

#include <memory>

namespace Lume {
class TFader;
class TTransform;
} // namespace Lume

// Fades a fader: speed in alpha per second; the fader keeps alpha in its limits.
class cFaderControler {
public:
    void mUpdate(float dt);

    float speed = 0;
    std::shared_ptr<Lume::TFader> fader;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

// The same for a fader it only follows: does nothing once the fader is gone.
class cFaderControler2 {
public:
    void mUpdate(float dt);

    float speed = 0;
    std::weak_ptr<Lume::TFader> fader;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

// Moves a transform: velocity in pixels per second.
class cMoveControler {
public:
    void mUpdate(float dt);

    Lume::LumeVector2 velocity;
    std::shared_ptr<Lume::TTransform> transform;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

// Turns a transform: speed in degrees per second.
class cRotationControler {
public:
    void mUpdate(float dt);

    float speed = 0;
    std::shared_ptr<Lume::TTransform> transform;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

// Scales a transform: rate in scale per second.
class cScaleControler {
public:
    // The unsigned scale grows: a mirrored transform loses its mirroring.
    void mUpdate(float dt);
    // The signed scale grows: a mirrored transform stays mirrored.
    void mUpdate2(float dt);

    Lume::LumeVector2 rate;
    std::shared_ptr<Lume::TTransform> transform;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};
