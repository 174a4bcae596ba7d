/*
 * Builds a piecewise cubic Bezier curve from points added one at a time and evaluates it at a
 * given time. Each completed group of control points is turned once into a matrix of polynomial
 * coefficients, so evaluation only picks a segment and sums powers. Points, matrices and segment
 * count are saved together and must stay in step.
 */
#include "scene/BezierPath.h"

#include "common/Log.h"
#include "registry/BinaryArchive.h"
#include "scene/ValueSerialization.h"

#include <boost/serialization/vector.hpp>

#include <algorithm>

BOOST_CLASS_EXPORT_IMPLEMENT(cBezierPath)

using Lume::cMatrix4x4;
using Lume::LumeVector2;
using Lume::LumeVector3;

namespace {

// Kept below 1 so that time at or past the duration still falls inside the last segment: with 2
// segments, b is 1.998, giving k = 1 and f = 0.998.
constexpr float kLastU = 0.999f;

// The cubic Bezier basis, row by row.
cMatrix4x4 BezierBasis()
{
    static const float rows[16] = {-1, 3, -3, 1, 3, -6, 3, 0, -3, 3, 0, 0, 1, 0, 0, 0};
    cMatrix4x4 basis;
    std::copy(std::begin(rows), std::end(rows), basis.m);
    return basis;
}

} // namespace

void cBezierPath::AddPoint(const LumeVector2& point)
{
    mPoints.emplace_back(point.x, point.y, 0.0f);
    // Neighbouring segments share an end point, so 4 points complete one segment and 7 complete
    // two.
    const int complete = (static_cast<int>(mPoints.size()) - 1) / 3;
    if (mSegmentCount >= complete)
        return;
    const int first = 3 * mSegmentCount;
    cMatrix4x4 g;
    for (int row = 0; row < 4; ++row) {
        const LumeVector3& p = mPoints[first + row];
        g.m[row * 4 + 0] = p.x;
        g.m[row * 4 + 1] = p.y;
        g.m[row * 4 + 2] = p.z;
        g.m[row * 4 + 3] = row == 3 ? 1.0f : 0.0f;
    }
    // The product's rows hold the coefficients of f cubed, f squared, f and 1, which GetPosition
    // reads column by column.
    mSegments.push_back(BezierBasis() * g);
    mSegmentCount = complete;
}

void cBezierPath::SetDuration(float duration)
{
    // The negated test also catches NaN; the value is stored regardless, and the getters handle
    // it.
    if (!(duration > 0.0f))
        Lume::LogFormat("cBezierPath: duration %g is not above 0; the path ends at once at its last point",
                        static_cast<double>(duration));
    mDuration = duration;
}

LumeVector2 cBezierPath::GetPosition(float t) const
{
    float u = kLastU;
    if (mDuration > 0.0f) {
        u = t / mDuration;
        // Written so that NaN lands on 0, inside the segments.
        if (!(u >= 0.0f))
            u = 0.0f;
        else if (u > kLastU)
            u = kLastU;
    }
    // A loaded path may hold fewer matrices than its count says.
    const int segments = std::min(mSegmentCount, static_cast<int>(mSegments.size()));
    if (segments <= 0)
        return mOffset;
    const float b = static_cast<float>(segments) * u;
    const int k = std::min(static_cast<int>(b), segments - 1);
    const float f = b - static_cast<float>(k);
    const float* m = mSegments[k].m;
    const float f2 = f * f;
    const float f3 = f2 * f;
    const float x = f3 * m[0] + f2 * m[4] + f * m[8] + m[12];
    const float y = f3 * m[1] + f2 * m[5] + f * m[9] + m[13];
    return LumeVector2(mOffset.x + x, mOffset.y + y);
}

float cBezierPath::GetDuration() const
{
    return mDuration > 0.0f ? mDuration : 0.0f;
}

std::shared_ptr<Path> cBezierPath::ClonePath() const
{
    return std::make_shared<cBezierPath>(*this);
}

std::shared_ptr<Lume::TClipContent> cBezierPath::Clone() const
{
    return std::make_shared<cBezierPath>(*this);
}

template <class Archive>
void cBezierPath::serialize(Archive& ar, const unsigned int)
{
    // Saving and loading share this order, so changing it makes existing data unreadable.
    ar& boost::serialization::base_object<Path>(*this);
    ar& mPoints;
    ar& mSegments;
    ar& mMode;
    ar& mDuration;
    ar& mSegmentCount;
    ar& mOffset;
}

template void cBezierPath::serialize(Lume::BinaryOArchive&, const unsigned int);
template void cBezierPath::serialize(Lume::BinaryIArchive&, const unsigned int);
