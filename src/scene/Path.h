// Paths: curves over time that start at the origin. GetPosition(t) is the
// displacement after t seconds, GetDuration the time the path takes. A path
// walker queues them one after another (PathWalker.h).
//
// Degenerate input never yields NaN: a time of 0 or less counts as 0.001 s,
// zero speed gives duration 0, and a circle that cannot reach its end point is
// replaced by the smallest one that does. Each such case is logged once, when
// the path is made.
#pragma once

#include "graphics/Vector.h"
#include "scene/ClipContent.h"

#include <boost/serialization/export.hpp>

#include <memory>

class Path : public Lume::TRenderable {
public:
    virtual Lume::LumeVector2 GetPosition(float t) const = 0;
    virtual float GetDuration() const = 0;
    // A heap copy of the whole path.
    virtual std::shared_ptr<Path> ClonePath() const = 0;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar& boost::serialization::base_object<Lume::TRenderable>(*this);
    }
};

// A straight move at constant velocity.
class LinePath : public Path {
public:
    LinePath() = default;
    // Stored as given.
    LinePath(float vx, float vy, float length);
    // Ends at offset after time seconds.
    LinePath(float time, const Lume::LumeVector2& offset);
    // The angle is in degrees, counted counter-clockwise on screen (y grows
    // downwards): 90 moves straight up. A named constructor, because the plain
    // one already takes three floats.
    static LinePath FromAngle(float angle, float speed, float length);

    // velocity x t, not limited to the duration.
    Lume::LumeVector2 GetPosition(float t) const override;
    // length / |velocity|; 0 for a path that does not move.
    float GetDuration() const override;
    std::shared_ptr<Path> ClonePath() const override;

    Lume::LumeVector2 GetVelocity() const { return mVelocity; }
    float GetLength() const { return mLength; }

private:
    Lume::LumeVector2 mVelocity;
    float mLength = 0.0f;

    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// An arc of a circle, starting at the origin.
class CirclePath : public Path {
public:
    CirclePath() = default;
    // An arc of arc degrees walked at speed units per second; the circle's
    // centre lies at startAngle degrees from the origin.
    CirclePath(float radius, float startAngle, float arc, float speed);
    // An arc through the origin and end, walked at speed units per second;
    // clockwise on screen when clockwise, the shorter of the two arcs when shortArc.
    CirclePath(const Lume::LumeVector2& end, float radius, float speed, bool clockwise, bool shortArc);
    // The same arc, walked in time seconds.
    CirclePath(float time, const Lume::LumeVector2& end, float radius, bool clockwise, bool shortArc);

    Lume::LumeVector2 GetPosition(float t) const override;
    // |arc / angular speed|; 0 for a path that does not turn.
    float GetDuration() const override;
    std::shared_ptr<Path> ClonePath() const override;

    float GetRadius() const { return mRadius; }
    float GetArc() const { return mArc; }
    // Radians per second; negative is clockwise on screen.
    float GetAngularSpeed() const { return mAngularSpeed; }
    float GetStartAngle() const { return mStartAngle; }
    Lume::LumeVector2 GetCentre() const { return mCentre; }

private:
    // Sets radius, centre, start angle and arc of the circle through the
    // origin and end; false (nothing set) when end is the origin.
    bool SetThroughPoint(const Lume::LumeVector2& end, float radius, bool clockwise, bool shortArc,
                         const char* form);

    float mRadius = 0.0f;
    float mArc = 0.0f;
    float mAngularSpeed = 0.0f;
    float mStartAngle = 0.0f;
    Lume::LumeVector2 mCentre;

    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

BOOST_SERIALIZATION_ASSUME_ABSTRACT(Path)
BOOST_CLASS_EXPORT_KEY2(LinePath, "LinePath")
BOOST_CLASS_EXPORT_KEY2(CirclePath, "CirclePath")
