// The location arrow: its initialisation, enabling, slide and record.
#include "game/ChangeLocationPtr.h"

#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/LocationPointers.h"
#include "game/TakeUseGamesBase.h"
#include "objects/ActiveObject.h"
#include "registry/BinaryArchive.h"
#include "registry/BoundCalls.h"
#include "registry/StoredPointers.h"
#include "scene/Command.h"
#include "scene/ValueSerialization.h"
#include "widgets/ButtonEx.h"

#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/weak_ptr.hpp>

namespace {

// One value shared by all arrows, -1 until it is set. It is returned by reference so that the
// setter and the reset write to the same static.
int& ChangeLocationCursor()
{
    static int cursor = -1;
    return cursor;
}

// Building a std::string from a null pointer is undefined, so a null name becomes an empty one.
const char* ChangeLocationText(const char* text)
{
    return text != nullptr ? text : "";
}

} // namespace

ChangeLocationPtr::ChangeLocationPtr() = default;

ChangeLocationPtr::ChangeLocationPtr(std::weak_ptr<TakeUseGamesBase> owner, const char* name,
                                     const char* libraryClip, const char* sound)
    : mOwner(std::move(owner)), msName(ChangeLocationText(name)),
      msLibraryClip(ChangeLocationText(libraryClip)), msSound(ChangeLocationText(sound))
{
    Reset();
}

void ChangeLocationPtr::SetCursorId(int cursor)
{
    ChangeLocationCursor() = cursor < 0 ? -1 : cursor;
}

int ChangeLocationPtr::GetCursorId()
{
    return ChangeLocationCursor();
}

void ChangeLocationPtr::ResetClassValues()
{
    ChangeLocationCursor() = -1;
}

// Every lookup comes before the first member is written, so a failed Init leaves the fields as
// they were. With the name "exit" the placeholder is sought at "_root.exit", and the copy takes
// over that path.
bool ChangeLocationPtr::Init(std::shared_ptr<BaseObject> arrowObject, bool enable)
{
    const std::shared_ptr<TakeUseGamesBase> owner = mOwner.lock();
    if (!owner)
        return false;
    Scene* scene = owner->GetCurrentScene();
    if (scene == nullptr)
        return false;
    const std::string clipPath = "_root." + msName;
    const std::shared_ptr<ClipBase> placeholder = scene->FindObject(clipPath);
    if (!placeholder)
        return false;
    const std::shared_ptr<ClipBase> library = scene->FindObject("_libray." + msLibraryClip);
    if (!library)
        return false;
    const std::shared_ptr<ClipBase> placed =
        LocationPointers::PlaceLibraryCopy(*scene, clipPath, placeholder, library);
    if (!placed)
        return false;
    msClipPath = clipPath;
    mPlacedClip = placed;
    // The resting place is read before any slide starts; each later slide is given this same
    // position.
    mPosition = placed->GetPosition();
    mArrowObject = std::move(arrowObject);
    if (mArrowObject && mArrowObject->GetButton())
        mArrowObject->GetButton()->SetShowHandCursor(true);
    mPlacedClip->SetTranslation(mPosition.x, mPosition.y);
    // Comes last because SetEnabled works on the arrow object, clip path, placed clip and position
    // stored above.
    SetEnabled(enable);
    return true;
}

void ChangeLocationPtr::SetEnabled(bool enable)
{
    const std::shared_ptr<TakeUseGamesBase> owner = mOwner.lock();
    if (!owner)
        return;
    // Null both for a missing arrow object and for one that is not an ActiveObject; the disabling
    // branch then has no handlers to clear.
    auto* arrow = dynamic_cast<ActiveObject*>(mArrowObject.get());
    if (enable) {
        owner->BindArrowHighlight(arrow, msClipPath, owner->GetCurrentScene());
        if (!msSound.empty())
            owner->PlaySound(msSound, 0, 1.0, false, 0.0f, false);
        // The shared id is read at each enabling, so a later SetCursorId reaches this arrow only
        // when it is enabled again.
        if (mArrowObject && mArrowObject->GetButton())
            mArrowObject->GetButton()->SetOverCursor(GetCursorId());
        mSlideCommand = LocationPointers::StartSlide(*owner, mSlideCommand, mPlacedClip, mPosition);
    } else if (arrow != nullptr) {
        arrow->mOnMouseEnter = nullptr;
        arrow->mOnMouseLeave = nullptr;
    }
    owner->SetVisible(msClipPath, enable);
}

void ChangeLocationPtr::Reset()
{
    // Disabling needs the arrow object to clear its mouse handlers, so it runs before the pointers
    // are dropped. The clip path, position and last slide command are kept.
    SetEnabled(false);
    mArrowObject.reset();
    mPlacedClip.reset();
}

std::shared_ptr<Lume::TTransform> ChangeLocationPtr::GetClipTransform() const
{
    return mPlacedClip ? mPlacedClip->GetTransform() : nullptr;
}

// --- Record ---------------------------------------------------------------------------

template <class Archive> void ChangeLocationPtr::save(Archive& ar, const unsigned int) const
{
    // The order of these fields is the record format, and load must read them in the same order.
    // The slide command is not written.
    ar << mOwner;
    ar << msName << msClipPath << msLibraryClip << msSound;
    ar << mArrowObject << mPlacedClip;
    ar << mPosition;
}

template <class Archive> void ChangeLocationPtr::load(Archive& ar, const unsigned int)
{
    // The pending entry registered below holds the address of mOwner, so this object must stay in
    // place until the fix-ups have run.
    Lume::LoadWeakPtr(ar, mOwner);
    // The screen read back stands for the live one until the fix-ups re-link it.
    Lume::sStoredPtrBase::AddPending(std::make_shared<Lume::sStoredWPtr<TakeUseGamesBase>>(&mOwner));
    ar >> msName >> msClipPath >> msLibraryClip >> msSound;
    ar >> mArrowObject >> mPlacedClip;
    ar >> mPosition;
}

// The template bodies live in this source file, so each archive type needs its instantiation here
// to link.
template void ChangeLocationPtr::save(Lume::BinaryOArchive& ar, const unsigned int) const;
template void ChangeLocationPtr::load(Lume::BinaryIArchive& ar, const unsigned int);
