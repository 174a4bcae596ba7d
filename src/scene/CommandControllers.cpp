/*
 * Each controller multiplies its stored rate by the time step and passes the product to its fader
 * or transform. The update members are registered under fixed names during static initialisation,
 * so that a saved command can name the one it calls. Saving writes the rate and then the target,
 * and loading reads them in the same order. A loaded target goes through the stored-reference
 * helpers, because a live object may take its place afterwards.
 */
#include "scene/CommandControllers.h"

#include "registry/BinaryArchive.h"
#include "registry/BoundCalls.h"
#include "scene/Fader.h"
#include "scene/SavedReferences.h"
#include "scene/Transform.h"
#include "scene/ValueSerialization.h"

#include <boost/serialization/weak_ptr.hpp>

namespace {

using Lume::nsFunctionInfo::cFunctionInfo;

// Nothing refers to these objects by name; constructing them is what registers the members. The
// strings end up in saved commands, so changing one breaks the link to saves that already contain
// it.
cFunctionInfo<void (cFaderControler::*)(float)> gFaderUpdateInfo("cFaderControler::mUpdate",
                                                                 &cFaderControler::mUpdate);
cFunctionInfo<void (cFaderControler2::*)(float)> gFader2UpdateInfo("cFaderControler2::mUpdate",
                                                                   &cFaderControler2::mUpdate);

cFunctionInfo<void (cMoveControler::*)(float)> gMoveUpdateInfo("cMoveControler::mUpdate", &cMoveControler::mUpdate);
cFunctionInfo<void (cRotationControler::*)(float)> gRotationUpdateInfo("cRotationControler::mUpdate",
                                                                       &cRotationControler::mUpdate);
cFunctionInfo<void (cScaleControler::*)(float)> gScaleUpdateInfo("cScaleControler::mUpdate",
                                                                 &cScaleControler::mUpdate);
// A name of its own, so a restored command returns to the update it was bound to and not to
// mUpdate.
cFunctionInfo<void (cScaleControler::*)(float)> gScaleUpdate2Info("cScaleControler::mUpdate2",
                                                                  &cScaleControler::mUpdate2);

} // namespace

using Lume::BinaryIArchive;
using Lume::BinaryOArchive;
using Lume::LumeVector2;

// --- cFaderControler ------------------------------------------------------

void cFaderControler::mUpdate(float dt)
{
    if (fader)
        fader->AddAlpha(speed * dt);
}

template <class Archive>
void cFaderControler::save(Archive& ar, const unsigned int) const
{
    ar << speed;
    // The rate goes first and the target second; load must keep this order, as the binary data
    // carries no field names.
    Lume::SaveContentPtr(ar, fader);
}

template <class Archive>
void cFaderControler::load(Archive& ar, const unsigned int)
{
    ar >> speed;
    // The member itself is passed, not a local copy, so that a later fix-up reaches the pointer
    // mUpdate uses.
    Lume::LoadStoredSPtr(ar, fader);
}

// The templates are only declared in the header, so the two binary archives are instantiated here
// for other units to link against.
template void cFaderControler::save(BinaryOArchive&, const unsigned int) const;
template void cFaderControler::load(BinaryIArchive&, const unsigned int);

// --- cFaderControler2 -----------------------------------------------------

void cFaderControler2::mUpdate(float dt)
{
    // The locked pointer keeps the fader alive until AddAlpha has returned, even if its last other
    // owner lets go meanwhile.
    if (const std::shared_ptr<Lume::TFader> target = fader.lock())
        target->AddAlpha(speed * dt);
}

template <class Archive>
void cFaderControler2::save(Archive& ar, const unsigned int) const
{
    ar << speed;
    // Boost writes a weak pointer as the shared pointer it locks to, so a fader that is already
    // gone is saved as empty.
    ar << fader;
}

// Queued for fix-up too, so that the controller follows the live fader that
// replaces a loaded one.
template <class Archive>
void cFaderControler2::load(Archive& ar, const unsigned int)
{
    ar >> speed;
    Lume::LoadStoredWPtr(ar, fader);
}

template void cFaderControler2::save(BinaryOArchive&, const unsigned int) const;
template void cFaderControler2::load(BinaryIArchive&, const unsigned int);

// --- cMoveControler ---------------------------------------------------------

void cMoveControler::mUpdate(float dt)
{
    // Velocity (100, -50) with a step of 0.02 moves the transform by (2, -1).
    if (transform)
        transform->Translate(LumeVector2(velocity.x * dt, velocity.y * dt));
}

template <class Archive>
void cMoveControler::save(Archive& ar, const unsigned int) const
{
    ar << velocity;
    Lume::SaveContentPtr(ar, transform);
}

template <class Archive>
void cMoveControler::load(Archive& ar, const unsigned int)
{
    ar >> velocity;
    Lume::LoadStoredSPtr(ar, transform);
}

template void cMoveControler::save(BinaryOArchive&, const unsigned int) const;
template void cMoveControler::load(BinaryIArchive&, const unsigned int);

// --- cRotationControler -----------------------------------------------------

void cRotationControler::mUpdate(float dt)
{
    if (transform)
        transform->Rotate(speed * dt);
}

template <class Archive>
void cRotationControler::save(Archive& ar, const unsigned int) const
{
    ar << speed;
    Lume::SaveContentPtr(ar, transform);
}

template <class Archive>
void cRotationControler::load(Archive& ar, const unsigned int)
{
    ar >> speed;
    Lume::LoadStoredSPtr(ar, transform);
}

template void cRotationControler::save(BinaryOArchive&, const unsigned int) const;
template void cRotationControler::load(BinaryIArchive&, const unsigned int);

// --- cScaleControler --------------------------------------------------------

void cScaleControler::mUpdate(float dt)
{
    // The axes have separate rates: (0.5, 0) with a step of 0.2 passes (0.1, 0) and leaves y
    // alone.
    if (transform)
        transform->ChangeScale(LumeVector2(rate.x * dt, rate.y * dt));
}

void cScaleControler::mUpdate2(float dt)
{
    if (transform)
        transform->ChangeSignedScale(LumeVector2(rate.x * dt, rate.y * dt));
}

template <class Archive>
void cScaleControler::save(Archive& ar, const unsigned int) const
{
    // Which of the two updates runs is not stored here; it is known only from the function name
    // saved with the command.
    ar << rate;
    Lume::SaveContentPtr(ar, transform);
}

template <class Archive>
void cScaleControler::load(Archive& ar, const unsigned int)
{
    ar >> rate;
    Lume::LoadStoredSPtr(ar, transform);
}

template void cScaleControler::save(BinaryOArchive&, const unsigned int) const;
template void cScaleControler::load(BinaryIArchive&, const unsigned int);
