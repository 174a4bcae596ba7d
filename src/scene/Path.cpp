/*
 * Turns a time in seconds into a displacement from the origin, along a straight line or round an
 * arc. The constructors reduce a speed, a time or an end point to a few stored numbers, over which
 * position and duration are short formulas. GetPosition does not clamp its time, so a caller that
 * wants to stop at the end limits it to the duration first. A circle's angles count y upwards
 * while positions count it downwards, hence the negated sines.
 */
#include "scene/Path.h"

#include "common/Log.h"
#include "registry/BinaryArchive.h"
#include "scene/ValueSerialization.h"

#include <cmath>

// Pairs with the export keys in the header, so a path held through a base pointer is stored under
// its class name and read back as that class.
BOOST_CLASS_EXPORT_IMPLEMENT(LinePath)
BOOST_CLASS_EXPORT_IMPLEMENT(CirclePath)

using Lume::LumeVector2;

namespace {

constexpr float kShortestTime = 0.001f;

// A time of 0 or less (or NaN) would divide by zero: the path then ends at once.
float UsableTime(float time, const char* kind)
{
    if (time > 0.0f)
        return time;
    Lume::LogFormat("%s: time %g is not above 0, taken as %g s", kind, static_cast<double>(time),
                    static_cast<double>(kShortestTime));
    return kShortestTime;
}

float Length(const LumeVector2& v)
{
    return Lume::FloatSqrt(v.x * v.x + v.y * v.y);
}

} // namespace

LinePath::LinePath(float vx, float vy, float length) : mVelocity(vx, vy), mLength(length)
{
    if (vx == 0.0f && vy == 0.0f)
        Lume::LogFormat("LinePath: velocity (0, 0) with length %g does not move; duration 0",
                        static_cast<double>(length));
}

// An offset of (30, 40) in 2 s gives length 50, speed 25 and velocity (15, 20), so GetDuration
// finds 50 / 25 = 2 again.
LinePath::LinePath(float time, const LumeVector2& offset)
{
    const float usableTime = UsableTime(time, "LinePath");
    mLength = Length(offset);
    const LumeVector2 unit = offset.Normalize();
    const float speed = mLength / usableTime;
    mVelocity = LumeVector2(unit.x * speed, unit.y * speed);
    if (mLength == 0.0f)
        Lume::LogFormat("LinePath: offset (0, 0) in %g s does not move; duration 0", static_cast<double>(time));
}

LinePath LinePath::FromAngle(float angle, float speed, float length)
{
    // Taking the angle from 360 flips the sine for the downward y axis: 90 becomes 270 degrees,
    // and speed 200 gives about (0, -200).
    const float a = (360.0f - angle) * 3.1415927f / 180.0f;
    LinePath path;
    path.mVelocity = LumeVector2(std::cos(a) * speed, speed * std::sin(a));
    path.mLength = length;
    if (speed == 0.0f)
        Lume::LogFormat("LinePath: speed 0 at angle %g does not move; duration 0", static_cast<double>(angle));
    return path;
}

LumeVector2 LinePath::GetPosition(float t) const
{
    return LumeVector2(mVelocity.x * t, mVelocity.y * t);
}

float LinePath::GetDuration() const
{
    const float speed = Length(mVelocity);
    // The negated test also catches a NaN speed.
    if (!(speed > 0.0f))
        return 0.0f;
    return mLength / speed;
}

std::shared_ptr<Path> LinePath::ClonePath() const
{
    return std::make_shared<LinePath>(*this);
}

template <class Archive>
void LinePath::serialize(Archive& ar, const unsigned int)
{
    ar& boost::serialization::base_object<Path>(*this);
    ar& mVelocity;
    ar& mLength;
}

template void LinePath::serialize(Lume::BinaryOArchive&, const unsigned int);
template void LinePath::serialize(Lume::BinaryIArchive&, const unsigned int);

CirclePath::CirclePath(float radius, float startAngle, float arc, float speed)
{
    if (!(radius > 0.0f)) {
        Lume::LogFormat("CirclePath: radius %g is not above 0; the path stays at the origin",
                        static_cast<double>(radius));
        // The members keep their zero defaults, so duration and position both come out as zero.
        return;
    }
    mRadius = radius;
    // The sign of speed is kept, so a negative one turns clockwise. Radius 50 and speed 100 give 2
    // radians per second, and an arc of 180 degrees then lasts about 1.57 s.
    mAngularSpeed = speed / radius;
    mArc = arc * 3.1415927f / 180.0f;
    const float f = startAngle * 0.017453292f;
    mCentre = LumeVector2(radius * std::cos(f), -radius * std::sin(f));
    // Seen from the centre, the origin lies half a turn from f; this makes GetPosition(0) come out
    // at the origin.
    mStartAngle = f - 3.1415927f;
    if (speed == 0.0f)
        Lume::LogFormat("CirclePath: speed 0 on radius %g does not move; duration 0", static_cast<double>(radius));
}

CirclePath::CirclePath(const LumeVector2& end, float radius, float speed, bool clockwise, bool shortArc)
{
    if (!SetThroughPoint(end, radius, clockwise, shortArc, "speed"))
        return;
    // Divides by mRadius, not the argument, because SetThroughPoint may have enlarged it: end
    // (100, 0), radius 20 and speed 50 use radius 50, so 1 radian per second. The sign of speed is
    // dropped; clockwise alone sets the direction.
    mAngularSpeed = std::fabs(speed / mRadius);
    if (clockwise)
        mAngularSpeed = -mAngularSpeed;
    if (speed == 0.0f)
        Lume::LogFormat("CirclePath: speed 0 towards (%g, %g) does not move; duration 0", static_cast<double>(end.x),
                        static_cast<double>(end.y));
}

CirclePath::CirclePath(float time, const LumeVector2& end, float radius, bool clockwise, bool shortArc)
{
    const float usableTime = UsableTime(time, "CirclePath");
    if (!SetThroughPoint(end, radius, clockwise, shortArc, "time"))
        return;
    mAngularSpeed = std::fabs(mArc / usableTime);
    if (clockwise)
        mAngularSpeed = -mAngularSpeed;
}

// The circle is found in double and stored as float: in float an end 600 units
// away would be missed by a twentieth of a unit.
bool CirclePath::SetThroughPoint(const LumeVector2& end, float radius, bool clockwise, bool shortArc,
                                 const char* form)
{
    const double ex = end.x;
    const double ey = end.y;
    const double l = ex * ex + ey * ey;
    if (l == 0.0) {
        Lume::LogFormat("CirclePath: end (0, 0) of the %s form is the start; the path stays at the origin", form);
        return false;
    }
    // Two circles of one radius can pass through both points, with centres on either side of the
    // chord. For end (100, 0), radius 100, clockwise and short, e is true, u is -1 and the centre
    // is (50, 86.6), below the chord on screen.
    const bool e = (ey > 0.0 || (ey == 0.0 && ex >= 0.0)) ? clockwise : !clockwise;
    const double m = -4.0 * ex * l;
    const double u = e == shortArc ? -1.0 : 1.0;

    double r = radius;
    double cx = 0.0;
    double cy = 0.0;
    bool found = false;
    if (r > 0.0) {
        // The discriminant of the quadratic for cx. It equals 16 * l * ey^2 * (4r^2 - l), so off
        // the x axis it is negative just when the end is further away than 2r.
        double d = m * m - 16.0 * l * (l * l - 4.0 * ey * ey * r * r);
        // With the end on the x axis d is exactly 0; only rounding makes it negative.
        if (ey == 0.0 && d < 0.0)
            d = 0.0;
        if (d >= 0.0) {
            cx = (u * std::sqrt(d) - m) / (8.0 * l);
            // Finding cy from cx divides by ey. On the x axis cx is simply ex / 2, and the sign of
            // cy picks the side instead.
            if (ey != 0.0) {
                cy = (l - 2.0 * ex * cx) / (2.0 * ey);
                found = true;
            } else if (r * r >= cx * cx) {
                cy = -u * std::sqrt(r * r - cx * cx);
                found = true;
            }
        }
    }
    if (!found) {
        // No circle of that radius reaches the end: take the smallest one that does.
        Lume::LogFormat("CirclePath: radius %g cannot reach (%g, %g) in the %s form; radius %g is used",
                        static_cast<double>(radius), ex, ey, form, std::sqrt(l) * 0.5);
        r = std::sqrt(l) * 0.5;
        cx = ex * 0.5;
        cy = ey * 0.5;
    }

    const double ax = -cx;
    const double ay = -cy;
    const double bx = ex - cx;
    const double by = ey - cy;
    double cosine = (ax * bx + ay * by) / (std::sqrt(ax * ax + ay * ay) * std::sqrt(bx * bx + by * by));
    // Rounding pushes the cosine of a half circle past -1, where acos gives NaN.
    cosine = std::fmax(-1.0, std::fmin(1.0, cosine));
    double arc = std::acos(cosine);
    if (!shortArc)
        arc = 6.2831855 - arc;

    mRadius = static_cast<float>(r);
    mCentre = LumeVector2(static_cast<float>(cx), static_cast<float>(cy));
    // For centre (50, 86.6) this is 120 degrees, and a clockwise arc of 60 degrees ends at 60.
    mStartAngle = static_cast<float>(std::atan2(cy, -cx));
    mArc = static_cast<float>(arc);
    return true;
}

LumeVector2 CirclePath::GetPosition(float t) const
{
    const float q = mAngularSpeed * t + mStartAngle;
    return LumeVector2(mCentre.x + std::cos(q) * mRadius, mCentre.y - std::sin(q) * mRadius);
}

float CirclePath::GetDuration() const
{
    if (mAngularSpeed == 0.0f)
        return 0.0f;
    return std::fabs(mArc / mAngularSpeed);
}

std::shared_ptr<Path> CirclePath::ClonePath() const
{
    return std::make_shared<CirclePath>(*this);
}

template <class Archive>
void CirclePath::serialize(Archive& ar, const unsigned int)
{
    // This order is the archive layout for writing and reading alike; moving a field makes
    // archives already written read wrongly.
    ar& boost::serialization::base_object<Path>(*this);
    ar& mRadius;
    ar& mArc;
    ar& mAngularSpeed;
    ar& mStartAngle;
    ar& mCentre;
}

template void CirclePath::serialize(Lume::BinaryOArchive&, const unsigned int);
template void CirclePath::serialize(Lume::BinaryIArchive&, const unsigned int);
