// The minigame pointer: its initialisation, enabling, slide and record.
#include "game/MinigamePointer.h"

#include "clips/ClipBase.h"
#include "clips/ClipVar.h"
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

#include <algorithm>
#include <utility>

namespace {

const Lume::nsFunctionInfo::cFunctionInfo<void (MinigamePointer::*)(bool)>
    gMinigamePointerEnableInfo("MinigamePointer::mMinigamePointerEnable",
                               &MinigamePointer::mMinigamePointerEnable);

constexpr const char* kMinigamePointerSound = "SND_COMMON_MINIGAME_PTR";
constexpr int kMinigamePointerLongSide = 104;
constexpr int kMinigamePointerShortSide = 64;

// Both values sit in one record so that ResetClassValues can restore the defaults with a single
// assignment.
struct MinigamePointerClassValues {
    int cursor = MinigamePointer::kNoCursor;
    std::wstring tooltip;
};

MinigamePointerClassValues& MinigamePointerValues()
{
    static MinigamePointerClassValues values;
    return values;
}

// Null both for an empty pointer and for an object of another type, so callers test the result,
// not the argument.
ActiveObject* MinigamePointerActive(const std::shared_ptr<BaseObject>& object)
{
    return dynamic_cast<ActiveObject*>(object.get());
}

} // namespace

MinigamePointer::MinigamePointer() = default;

MinigamePointer::MinigamePointer(std::weak_ptr<TakeUseGamesBase> owner, const char* name)
    : mOwner(std::move(owner)), msName(name != nullptr ? name : "")
{
    Reset();
}

void MinigamePointer::SetCursorId(int cursor)
{
    MinigamePointerValues().cursor = cursor < 0 ? kNoCursor : cursor;
}

int MinigamePointer::GetCursorId()
{
    return MinigamePointerValues().cursor;
}

void MinigamePointer::SetTooltipText(const std::wstring& text)
{
    MinigamePointerValues().tooltip = text;
}

const std::wstring& MinigamePointer::GetTooltipText()
{
    return MinigamePointerValues().tooltip;
}

void MinigamePointer::ResetClassValues()
{
    MinigamePointerValues() = MinigamePointerClassValues();
}

// Each refusal comes before the first field is written, which is what lets a false result leave
// the fields as they were. Once mPointerObject is set, further calls are refused until Reset drops
// it.
bool MinigamePointer::Init(std::shared_ptr<BaseObject> target, bool enable)
{
    const std::shared_ptr<TakeUseGamesBase> owner = mOwner.lock();
    if (!owner || mPointerObject)
        return false;
    Scene* scene = owner->GetCurrentScene();
    TakeUseGamesBase::sSubGame* sub = owner->GetCurrentSubGame();
    // The pointer object joins the current sub-scene: without one there is no pointer.
    if (scene == nullptr || sub == nullptr)
        return false;
    const std::string clipPath = "_root." + msName;
    const std::shared_ptr<ClipBase> placeholder = scene->FindObject(clipPath);
    if (!placeholder)
        return false;
    // A missing variable counts as direction 0 and other values are clamped: 7 becomes 3 and
    // selects "_libray.Minigame3".
    const std::shared_ptr<TClipVar> direction = scene->GetClipVar(clipPath + ".Dir");
    const int d = std::clamp(direction ? direction->GetInt() : 0, 0, 3);
    const std::shared_ptr<ClipBase> library = scene->FindObject("_libray.Minigame" + std::to_string(d));
    if (!library)
        return false;
    const std::shared_ptr<ClipBase> placed =
        LocationPointers::PlaceLibraryCopy(*scene, clipPath, placeholder, library);
    if (!placed)
        return false;
    msClipPath = clipPath;
    mPlacedClip = placed;
    // The resting place is taken before any slide moves the clip; StartSlide puts the clip back
    // here when it cuts a slide short.
    mPosition = placed->GetPosition();

    // Directions 1 and 3 give an object 104 wide and 64 high, 0 and 2 one 64 wide and 104 high.
    const bool across = d == 1 || d == 3;
    const int width = across ? kMinigamePointerLongSide : kMinigamePointerShortSide;
    const int height = across ? kMinigamePointerShortSide : kMinigamePointerLongSide;
    const std::shared_ptr<ActiveObject> object =
        owner->CreateActiveObject("_root", msName.c_str(), 0.0f, 0.0f, width, height, L"", {});
    object->CreateButton(width, height);
    object->SetRenderFlags(true);
    object->SetGlimmering(false);
    mPointerObject = object;

    mTarget = std::move(target);
    owner->BindArrowHighlight(object.get(), msClipPath, scene);
    mPlacedClip->SetTranslation(mPosition.x, mPosition.y);
    mScene = sub->mScene;
    // Saved even when the pointer starts disabled: the disabling branch writes the saved values to
    // the target, which would otherwise get cursor 0 and an empty tooltip.
    if (mTarget && mTarget->GetButton())
        miSavedCursor = mTarget->GetButton()->mOverCursor;
    if (mTarget)
        msSavedTooltip = mTarget->GetTooltipText();
    // Comes last because enabling reads the target, the pointer object, the clip path, the scene
    // and the saved values set above.
    mMinigamePointerEnable(enable);
    return true;
}

bool MinigamePointer::InitWithHandler(Handler handler, bool enable)
{
    // Enabling reads the handler, so it is in place before Init; a refusal keeps nothing.
    Handler previous = std::exchange(mHandler, std::move(handler));
    if (Init(nullptr, enable))
        return true;
    // A refused call, for example on a pointer that is already initialised, must not replace the
    // handler that a later enabling would bind.
    mHandler = std::move(previous);
    return false;
}

// Enabling lends the minigame cursor and tooltip to the target, gives the pointer object its click
// action and starts the slide; disabling gives the target its saved values back. Both end by
// switching the pointer object and the clip's visibility. Without a live owner nothing happens at
// all.
void MinigamePointer::mMinigamePointerEnable(bool enable)
{
    const std::shared_ptr<TakeUseGamesBase> owner = mOwner.lock();
    if (!owner)
        return;
    const std::wstring& tooltip = GetTooltipText();
    ActiveObject* target = MinigamePointerActive(mTarget);
    if (enable) {
        // The target's own cursor and tooltip are kept only when they are its
        // own: an enabled pointer has replaced them already.
        const bool wasEnabled = IsEnabled();
        if (target != nullptr)
            owner->BindArrowHighlight(target, msClipPath, owner->GetCurrentScene());
        if (mPointerObject) {
            // An empty class-wide text means that no minigame tooltip was set, and the object
            // keeps the one it has.
            if (!tooltip.empty())
                mPointerObject->SetTooltipText(tooltip);
            if (mPointerObject->GetButton())
                mPointerObject->GetButton()->SetOverCursor(GetCursorId());
            if (ActiveObject* pointer = MinigamePointerActive(mPointerObject)) {
                // A target takes precedence over the handler. Its click handler is copied at this
                // moment, so a later change to it reaches the pointer only with the next enabling;
                // a target that is no ActiveObject gives an empty click handler.
                if (mTarget) {
                    pointer->mOnClick = target != nullptr ? target->mOnClick : ActiveObject::ClickHandler();
                } else if (mHandler) {
                    // The lambda owns a copy of the handler and does not refer to this pointer, so
                    // the click action does not depend on the pointer's lifetime.
                    pointer->mOnClick = [handler = mHandler](ActiveObject&) { handler(); };
                } else {
                    pointer->mOnClick = nullptr;
                }
            }
        }
        if (mTarget && mTarget->GetButton()) {
            // With an own cursor of 5 and a minigame cursor of 9, the first enabling keeps 5; a
            // second one in a row would find 9 and save that, and disabling could no longer bring
            // 5 back.
            if (!wasEnabled)
                miSavedCursor = mTarget->GetButton()->mOverCursor;
            mTarget->GetButton()->SetOverCursor(GetCursorId());
        }
        if (!tooltip.empty() && mTarget) {
            if (!wasEnabled)
                msSavedTooltip = mTarget->GetTooltipText();
            mTarget->SetTooltipText(tooltip);
        }
        owner->PlaySound(kMinigamePointerSound, 0, 1.0, false, 0.0f, false);
        // A repeated enabling also plays the sound and slides again; StartSlide cancels the
        // command passed in before it makes the new one.
        mSlideCommand = LocationPointers::StartSlide(*owner, mSlideCommand, mPlacedClip, mPosition);
    } else if (mTarget) {
        mTarget->SetTooltipText(msSavedTooltip);
        // The hover handlers are cleared rather than saved, so enabling has to bind the highlight
        // to the target anew each time.
        if (target != nullptr) {
            target->mOnMouseEnter = nullptr;
            target->mOnMouseLeave = nullptr;
        }
        if (mTarget->GetButton())
            mTarget->GetButton()->SetOverCursor(miSavedCursor);
    }
    // Switched only after the branches above, because wasEnabled must see the state from before
    // this call.
    if (mPointerObject)
        mPointerObject->mSetActive(enable);
    // The temporary shared pointer lives until the call returns, so the raw scene pointer stays
    // valid during it; it is null once the scene is gone.
    owner->SetVisibleIn(msClipPath, mScene.lock().get(), enable);
}

bool MinigamePointer::IsEnabled() const
{
    return mPointerObject && mPointerObject->IsActive();
}

// Disabling must come first, since it needs the target and the pointer object to undo its changes.
// The clip path, scene and last slide command are kept, and Init is possible again afterwards.
void MinigamePointer::Reset()
{
    mMinigamePointerEnable(false);
    mTarget.reset();
    mPlacedClip.reset();
    mPointerObject.reset();
}

std::shared_ptr<Lume::TTransform> MinigamePointer::GetClipTransform() const
{
    return mPlacedClip ? mPlacedClip->GetTransform() : nullptr;
}

// --- Record ---------------------------------------------------------------------------

template <class Archive> void MinigamePointer::save(Archive& ar, const unsigned int) const
{
    // The fields are written in exactly the order in which load reads them; a new field has to go
    // into both at the same place.
    ar << mOwner;
    ar << msName << msClipPath << msSavedTooltip << miSavedCursor;
    ar << mPointerObject << mTarget;
    ar << mPlacedClip;
    ar << mPosition;
    ar << mSlideCommand;
    ar << mScene;
}

template <class Archive> void MinigamePointer::load(Archive& ar, const unsigned int)
{
    Lume::LoadWeakPtr(ar, mOwner);
    // The screen read back stands for the live one until the fix-ups re-link it.
    Lume::sStoredPtrBase::AddPending(std::make_shared<Lume::sStoredWPtr<TakeUseGamesBase>>(&mOwner));
    ar >> msName >> msClipPath >> msSavedTooltip >> miSavedCursor;
    ar >> mPointerObject >> mTarget;
    ar >> mPlacedClip;
    ar >> mPosition;
    ar >> mSlideCommand;
    Lume::LoadWeakPtr(ar, mScene);
}

// The template bodies are visible only in this source file, so an archive type needs its
// instantiation here to link.
template void MinigamePointer::save(Lume::BinaryOArchive& ar, const unsigned int) const;
template void MinigamePointer::load(Lume::BinaryIArchive& ar, const unsigned int);
