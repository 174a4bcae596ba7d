// How the value types of the drawing code are saved: their fields in order,
// with no object tracking (values are never shared), class version 0.
// Matrices are their floats row by row.
#pragma once

#include "graphics/Color.h"
#include "graphics/Matrix.h"
#include "graphics/Matrix4x4.h"
#include "graphics/Point.h"
#include "graphics/Rect.h"
#include "graphics/Vector.h"

#include <boost/serialization/serialization.hpp>
#include <boost/serialization/tracking.hpp>

namespace boost::serialization {

// Free overloads in this namespace let Boost serialize the type without a member function. One
// body serves both directions, because & writes when saving and reads when loading; the loops
// therefore need references, as copies would leave the matrix unfilled on loading.
template <class Archive>
void serialize(Archive& ar, Lume::LumeMatrix3& matrix, const unsigned int)
{
    for (auto& row : matrix.m)
        for (float& value : row)
            ar& value;
}

template <class Archive>
void serialize(Archive& ar, Lume::LumeTransform2D& matrix, const unsigned int)
{
    // No dimensions are written, so the array's size in the type is part of the saved format.
    for (auto& row : matrix.m)
        for (float& value : row)
            ar& value;
}

template <class Archive>
void serialize(Archive& ar, Lume::cMatrix4x4& matrix, const unsigned int)
{
    // This matrix is one flat array, saved in index order.
    for (float& value : matrix.m)
        ar& value;
}

template <class Archive>
void serialize(Archive& ar, Lume::Color& color, const unsigned int)
{
    // Channels go in index order, 0 to 3.
    for (int channel = 0; channel < 4; ++channel)
        ar& color[channel];
}

// Covers int points; another element type needs its own overload.
template <class Archive>
void serialize(Archive& ar, Lume::TPoint<int>& point, const unsigned int)
{
    ar& point.mX;
    ar& point.mY;
}

template <class Archive>
void serialize(Archive& ar, Lume::LumeVector2& vector, const unsigned int)
{
    ar& vector.x;
    ar& vector.y;
}

template <class Archive>
void serialize(Archive& ar, Lume::LumeVector3& vector, const unsigned int)
{
    ar& vector.x;
    ar& vector.y;
    ar& vector.z;
}

template <class Archive>
void serialize(Archive& ar, Lume::TRect<float>& rect, const unsigned int)
{
    // Position comes before size: a 30 x 40 rectangle at (10, 20) is stored as 10, 20, 30, 40.
    ar& rect.mX;
    ar& rect.mY;
    ar& rect.mWidth;
    ar& rect.mHeight;
}

} // namespace boost::serialization

// These macros specialise a Boost template, so they stand at global scope and must be seen before
// an archive first uses the type.
BOOST_CLASS_TRACKING(Lume::LumeMatrix3, boost::serialization::track_never)
BOOST_CLASS_TRACKING(Lume::LumeTransform2D, boost::serialization::track_never)
BOOST_CLASS_TRACKING(Lume::cMatrix4x4, boost::serialization::track_never)
BOOST_CLASS_TRACKING(Lume::Color, boost::serialization::track_never)
BOOST_CLASS_TRACKING(Lume::TPoint<int>, boost::serialization::track_never)
BOOST_CLASS_TRACKING(Lume::LumeVector2, boost::serialization::track_never)
BOOST_CLASS_TRACKING(Lume::LumeVector3, boost::serialization::track_never)
BOOST_CLASS_TRACKING(Lume::TRect<float>, boost::serialization::track_never)
