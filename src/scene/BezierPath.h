// A chain of cubic Bezier segments sharing their end points (P0..P3, P3..P6,
// ...), every segment taking the same share of the duration.
#pragma once

#include "graphics/Matrix4x4.h"
#include "scene/Path.h"

#include <vector>

class cBezierPath : public Path {
public:
    cBezierPath() = default;

    // Appends a control point; every third point after the first completes a segment.
    void AddPoint(const Lume::LumeVector2& point);

    // The point at t: u = t / duration limited to [0, 0.999], so the last
    // control point itself is never reached. A duration of 0 or less (or
    // NaN) evaluates at u = 0.999. Offset included; (0, 0) plus offset
    // without a complete segment.
    Lume::LumeVector2 GetPosition(float t) const override;
    // The duration set; 0 when that is not above 0.
    float GetDuration() const override;
    std::shared_ptr<Path> ClonePath() const override;
    std::shared_ptr<Lume::TClipContent> Clone() const override;

    // What the path's creator made it from; not used in evaluation.
    void SetMode(int mode) { mMode = mode; }
    int GetMode() const { return mMode; }
    void SetDuration(float duration);
    // Added to every evaluated point.
    void SetOffset(const Lume::LumeVector2& offset) { mOffset = offset; }
    Lume::LumeVector2 GetOffset() const { return mOffset; }
    int GetSegmentCount() const { return mSegmentCount; }
    int GetPointCount() const { return static_cast<int>(mPoints.size()); }
    // A control point as added; (0, 0) outside the points.
    Lume::LumeVector2 GetPoint(int index) const
    {
        if (index < 0 || index >= GetPointCount())
            return {};
        return {mPoints[std::size_t(index)].x, mPoints[std::size_t(index)].y};
    }

private:
    std::vector<Lume::LumeVector3> mPoints;
    std::vector<Lume::cMatrix4x4> mSegments;
    int mMode = -1;
    float mDuration = 1.0f;
    int mSegmentCount = 0;
    Lume::LumeVector2 mOffset;

    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

BOOST_CLASS_EXPORT_KEY2(cBezierPath, "cBezierPath")
