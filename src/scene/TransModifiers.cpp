/*
 * Computes small animated transforms from the game clock: waves on position and rotation, a steady
 * spin, and waves on scale. Each Update rebuilds mResult from the identity and GetTransform
 * returns it until the next one. The waver and the scaler derive their phase from a start time,
 * while the rotator adds up an angle from the time between updates. Damping in the first two
 * counts calls, so their decay depends on how often Update runs; the rotator's is scaled by clock
 * time.
 */
#include "scene/TransModifiers.h"

#include "app/AppGlobals.h"
#include "registry/BinaryArchive.h"
#include "scene/ValueSerialization.h"

#include <boost/serialization/base_object.hpp>

#include <cmath>

BOOST_CLASS_EXPORT_IMPLEMENT(TWaver)
BOOST_CLASS_EXPORT_IMPLEMENT(TRotator)
BOOST_CLASS_EXPORT_IMPLEMENT(TScaler)

using Lume::gGameTimeSeconds;
using Lume::LumeTransform2D;

namespace {

// One damping step: the amplitude shrinks by the factor and snaps to 0 below half a unit.
void Damp(float& amplitude, float damping)
{
    // With damping 0.1, an amplitude of 10 becomes 9, and 0.55 becomes 0.495 and so 0. Without the
    // snap the shrinking would go on for many steps and the waver's finish would come late.
    amplitude = amplitude * (1.0f - damping);
    if (std::fabs(amplitude) < 0.5f)
        amplitude = 0.0f;
}

LumeTransform2D RotationDegrees(float degrees)
{
    LumeTransform2D rotation;
    rotation.RotateDegrees(degrees);
    return rotation;
}

} // namespace

TWaver::TWaver()
{
    Restart();
}

void TWaver::Restart()
{
    mfStartTime = gGameTimeSeconds;
}

std::shared_ptr<TTransModifer> TWaver::Clone() const
{
    // The copy takes the start time and the finish callback along, so it moves in phase with the
    // original and runs the callback on its own account.
    return std::make_shared<TWaver>(*this);
}

void TWaver::Update()
{
    if (!mbEnabled) {
        // Moving the start time along keeps the phase at 0. mResult is not touched, so
        // GetTransform goes on returning the last computed transform.
        mfStartTime = gGameTimeSeconds;
        return;
    }
    mResult.LoadIdentity();
    float x = 0.0f;
    float y = 0.0f;
    if (mfDampingX != 0.0f && mfAmplitudeX != 0.0f)
        Damp(mfAmplitudeX, mfDampingX);
    if (mfDampingY != 0.0f && mfAmplitudeY != 0.0f)
        Damp(mfAmplitudeY, mfDampingY);
    if (mfRotationDamping != 0.0f && mfRotationAmplitude != 0.0f)
        Damp(mfRotationAmplitude, mfRotationDamping);

    const float t = gGameTimeSeconds - mfStartTime;
    if (mfSpeedX != 0.0f && mfAmplitudeX != 0.0f)
        x = std::sin(mfSpeedX * t) * mfAmplitudeX;
    if (mfSpeedY != 0.0f && mfAmplitudeY != 0.0f)
        y = std::sin(mfSpeedY * t) * mfAmplitudeY;
    if (mfRotationSpeed != 0.0f && mfRotationAmplitude != 0.0f)
        mResult = RotationDegrees(std::sin(mfRotationSpeed * t) * mfRotationAmplitude);
    // The shift is multiplied on the right of the rotation, so its direction turns with the
    // rotation.
    if (x != 0.0f || y != 0.0f)
        mResult = mResult * Lume::MakeTranslationTransform(x, y);

    // The amplitudes decide, not the speeds: an undamped amplitude other than 0 holds the callback
    // back, and a waver whose amplitudes are all 0 runs it on its next enabled update.
    if (mOnFinished && mfAmplitudeX == 0.0f && mfAmplitudeY == 0.0f && mfRotationAmplitude == 0.0f) {
        // Cleared before the call: the callback may set a new one.
        const std::function<void()> onFinished = std::move(mOnFinished);
        mOnFinished = nullptr;
        onFinished();
    }
}

// The order of the fields is the saved format. The finish callback is not saved and has to be set
// again after loading.
template <class Archive>
void TWaver::serialize(Archive& ar, const unsigned int)
{
    ar& boost::serialization::base_object<TTransModifer>(*this);
    ar& mfAmplitudeX;
    ar& mfSpeedX;
    ar& mfAmplitudeY;
    ar& mfSpeedY;
    ar& mfRotationAmplitude;
    ar& mfRotationSpeed;
    ar& mfDampingX;
    ar& mfDampingY;
    ar& mfRotationDamping;
    ar& mfStartTime;
    ar& mbEnabled;
    ar& mResult;
}

TRotator::TRotator()
{
    Restart();
}

void TRotator::Restart()
{
    mfLastTime = gGameTimeSeconds;
    mfAngle = 0.0f;
}

std::shared_ptr<TTransModifer> TRotator::Clone() const
{
    return std::make_shared<TRotator>(*this);
}

void TRotator::Update()
{
    if (!mbEnabled) {
        // Following the clock while disabled keeps dt small on re-enabling, so the spin resumes
        // from the held angle without a jump.
        mfLastTime = gGameTimeSeconds;
        return;
    }
    mResult.LoadIdentity();
    const float dt = gGameTimeSeconds - mfLastTime;
    mfLastTime = gGameTimeSeconds;
    if (mfDamping != 0.0f && mfSpeed != 0.0f) {
        // Speed 100 with damping 0.2 and dt 0.5 becomes 100 * (1 - 0.1) = 90; damping -0.2 gives
        // 110.
        mfSpeed = mfSpeed * (1.0f - mfDamping * dt);
        // The limit is at least 0.1, so that with a minimum of 0 the decaying speed still reaches
        // an end: below 0.1 it is set to 0 and the damping is switched off.
        const float floor = std::fabs(mfMinSpeed) < 0.1f ? 0.1f : std::fabs(mfMinSpeed);
        if (std::fabs(mfSpeed) < floor) {
            mfSpeed = mfMinSpeed;
            mfDamping = 0.0f;
        }
        if (std::fabs(mfMaxSpeed) < std::fabs(mfSpeed)) {
            mfSpeed = mfMaxSpeed;
            mfDamping = 0.0f;
        }
    }
    // The step uses the speed as already damped above.
    mfAngle = mfAngle + dt * mfSpeed;
    if (mfAngle != 0.0f)
        mResult = mResult * RotationDegrees(mfAngle);
}

template <class Archive>
void TRotator::serialize(Archive& ar, const unsigned int)
{
    ar& boost::serialization::base_object<TTransModifer>(*this);
    ar& mfDamping;
    ar& mfSpeed;
    ar& mfMinSpeed;
    ar& mfMaxSpeed;
    ar& mfAngle;
    ar& mfLastTime;
    ar& mbEnabled;
    ar& mResult;
}

TScaler::TScaler()
{
    Restart();
}

void TScaler::Restart()
{
    mfStartTime = gGameTimeSeconds;
    mfAmplitudeX = 0.0f;
    mfAmplitudeY = 0.0f;
}

std::shared_ptr<TTransModifer> TScaler::Clone() const
{
    return std::make_shared<TScaler>(*this);
}

void TScaler::Update()
{
    if (!mbEnabled) {
        mfStartTime = gGameTimeSeconds;
        return;
    }
    mResult.LoadIdentity();
    float sx = 1.0f;
    float sy = 1.0f;
    if (mfDampingX != 0.0f)
        Damp(mfAmplitudeX, mfDampingX);
    if (mfDampingY != 0.0f)
        Damp(mfAmplitudeY, mfDampingY);
    const float t = gGameTimeSeconds - mfStartTime;
    // The wave swings around 1, the unscaled size: an undamped amplitude of 0.5 runs between 0.5
    // and 1.5.
    if (mfAmplitudeX != 0.0f && mfSpeedX != 0.0f)
        sx = std::sin(mfSpeedX * t) * mfAmplitudeX + 1.0f;
    if (mfAmplitudeY != 0.0f && mfSpeedY != 0.0f)
        sy = std::sin(mfSpeedY * t) * mfAmplitudeY + 1.0f;
    if (sx != 1.0f || sy != 1.0f)
        mResult = mResult * Lume::MakeScaleTransform(sx, sy);
}

template <class Archive>
void TScaler::serialize(Archive& ar, const unsigned int)
{
    ar& boost::serialization::base_object<TTransModifer>(*this);
    ar& mfDampingX;
    ar& mfSpeedX;
    ar& mfAmplitudeX;
    ar& mfDampingY;
    ar& mfSpeedY;
    ar& mfAmplitudeY;
    ar& mbEnabled;
    ar& mResult;
}

template void TWaver::serialize(Lume::BinaryOArchive&, const unsigned int);
template void TWaver::serialize(Lume::BinaryIArchive&, const unsigned int);
template void TRotator::serialize(Lume::BinaryOArchive&, const unsigned int);
template void TRotator::serialize(Lume::BinaryIArchive&, const unsigned int);
template void TScaler::serialize(Lume::BinaryOArchive&, const unsigned int);
template void TScaler::serialize(Lume::BinaryIArchive&, const unsigned int);
