// Transform modifiers: small animators that a clip applies on top of its local
// transform at each draw (local x modifier). All read the game clock
// (gGameTimeSeconds); angles are degrees, sine arguments speed x seconds.
#pragma once

#include "graphics/Matrix.h"

#include <boost/serialization/access.hpp>
#include <boost/serialization/assume_abstract.hpp>
#include <boost/serialization/export.hpp>

#include <functional>
#include <memory>

class TTransModifer {
public:
    TTransModifer() = default;
    TTransModifer(const TTransModifer&) = default;
    TTransModifer& operator=(const TTransModifer&) = default;
    virtual ~TTransModifer() = default;

    // The transform computed by the last Update.
    virtual const Lume::LumeTransform2D& GetTransform() const = 0;
    // Recomputes the transform from the clock.
    virtual void Update() = 0;
    // Starts the motion again at the current clock.
    virtual void Restart() = 0;
    virtual std::shared_ptr<TTransModifer> Clone() const = 0;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive&, const unsigned int)
    {
    }
};

// Damped sine waves on x, y and rotation. The dampings apply once per Update
// call; an amplitude that falls below 0.5 becomes 0.
class TWaver : public TTransModifer {
public:
    TWaver();

    const Lume::LumeTransform2D& GetTransform() const override { return mResult; }
    void Update() override;
    void Restart() override;
    std::shared_ptr<TTransModifer> Clone() const override;

    // Runs once, on the update where every amplitude has reached 0, and is then dropped.
    void SetOnFinished(std::function<void()> onFinished) { mOnFinished = std::move(onFinished); }

    float mfAmplitudeX = 0.0f;
    float mfSpeedX = 0.0f;
    float mfAmplitudeY = 0.0f;
    float mfSpeedY = 0.0f;
    float mfRotationAmplitude = 0.0f;
    float mfRotationSpeed = 0.0f;
    float mfDampingY = 0.0f;
    float mfDampingX = 0.0f;
    float mfRotationDamping = 0.0f;
    float mfStartTime = 0.0f;
    // A disabled waver holds its phase at 0: re-enabled, it starts from there.
    bool mbEnabled = true;

private:
    Lume::LumeTransform2D mResult;
    std::function<void()> mOnFinished;

    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// Continuous rotation whose speed changes by speed x damping per second of clock
// time until it reaches the minimum or the maximum speed; the damping is then dropped.
class TRotator : public TTransModifer {
public:
    TRotator();

    const Lume::LumeTransform2D& GetTransform() const override { return mResult; }
    void Update() override;
    void Restart() override;
    std::shared_ptr<TTransModifer> Clone() const override;

    // In [-1000, 1]; a negative damping makes the speed grow.
    float mfDamping = 0.0f;
    float mfSpeed = 0.0f;
    float mfMinSpeed = 0.0f;
    float mfMaxSpeed = 3.4028235e38f;
    float mfAngle = 0.0f;
    float mfLastTime = 0.0f;
    bool mbEnabled = true;

private:
    Lume::LumeTransform2D mResult;

    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// Damped sine waves on the scale: S(1 + sin(speed x t) x amplitude) on each axis.
class TScaler : public TTransModifer {
public:
    TScaler();

    const Lume::LumeTransform2D& GetTransform() const override { return mResult; }
    void Update() override;
    // Also zeroes both amplitudes: the scaler stays the identity until they are set again.
    void Restart() override;
    std::shared_ptr<TTransModifer> Clone() const override;

    float mfDampingX = 0.0f;
    float mfSpeedX = 0.0f;
    float mfAmplitudeX = 0.0f;
    float mfDampingY = 0.0f;
    float mfSpeedY = 0.0f;
    float mfAmplitudeY = 0.0f;
    // Not saved: a loaded scaler keeps the time it was constructed at.
    float mfStartTime = 0.0f;
    bool mbEnabled = true;

private:
    Lume::LumeTransform2D mResult;

    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

BOOST_SERIALIZATION_ASSUME_ABSTRACT(TTransModifer)
BOOST_CLASS_EXPORT_KEY2(TWaver, "TWaver")
BOOST_CLASS_EXPORT_KEY2(TRotator, "TRotator")
BOOST_CLASS_EXPORT_KEY2(TScaler, "TScaler")
