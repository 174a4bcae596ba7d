/*
 * Ties a game object to three things: an entry in a fixed table, a clip of its scene that draws
 * it, and an invisible button that reports the mouse. The table index is the link between them,
 * since handles and the render delegate find the object through it and the button's id is built
 * from it. The delegate sits in the clip found by path and name, so whatever changes either must
 * detach first and attach again. The owner is given the button by raw pointer while the object
 * keeps it alive. Saving writes what is needed to rebuild the button, and loading puts the object
 * back at its old index.
 */
#include "objects/BaseObject.h"

#include "common/Log.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "graphics/Image.h"
#include "objects/GameObjectOwner.h"
#include "objects/ObjectArchive.h"
#include "registry/BinaryArchive.h"
#include "registry/BoundCalls.h"
#include "scene/SavedReferences.h"
#include "scene/TransformTree.h"
#include "scene/ValueSerialization.h"
#include "widgets/ButtonEx.h"
#include "widgets/CursorTooltip.h"

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/weak_ptr.hpp>

#include <cstdio>

// The entries own nothing. An object enters itself through TakeTableEntry and must leave before it
// is destroyed; a null entry is free.
std::array<BaseObject*, kClicableMapSize> ClicableMap{};

namespace {

// Empties the table entry at index when it is the object's.
void FreeTableEntry(const BaseObject* object, int index)
{
    // The pointer test matters because an object can carry an index whose entry is not its own: a
    // copy has the original's, and a failed load may have set one it never took. Destroying either
    // must leave the holder in place.
    if (index >= 0 && index < kClicableMapSize && ClicableMap[index] == object)
        ClicableMap[index] = nullptr;
}

} // namespace

// --- Handles -------------------------------------------------------------

bool BaseObjectRef::IsValid() const
{
    // The handle names an entry, not an object: once the entry is reused, the handle answers its
    // new holder.
    return mIndex >= 0 && BaseObject::FromIndex(static_cast<unsigned>(mIndex)) != nullptr;
}

BaseObject* BaseObjectRef::Get() const
{
    // An index of -1 becomes the largest unsigned value, which FromIndex answers with null.
    return BaseObject::FromIndex(static_cast<unsigned>(mIndex));
}

BaseObjectRef& BaseObjectRef::FindNextByName(int after, const char* name)
{
    // Cleared first, so a search without a match leaves the handle invalid.
    mIndex = -1;
    // Nothing lies after the last entry: a walk that skips an object at 127
    // must end rather than look at 127 again.
    if (name == nullptr || after >= kClicableMapSize - 1)
        return *this;
    // Starts just after the given index, so passing a found index back in walks through objects of
    // the same name: after 4 the search begins at 5. The max makes anything below -1 start at 0 as
    // well.
    for (int index = std::max(after + 1, 0); index < kClicableMapSize; ++index) {
        const BaseObject* object = ClicableMap[index];
        if (object != nullptr && object->GetName() == name) {
            mIndex = index;
            break;
        }
    }
    return *this;
}

BaseObjectRef& BaseObjectRef::FindByName(const char* name)
{
    return FindNextByName(-1, name);
}

// --- The render delegate -------------------------------------------------

std::shared_ptr<Lume::TClipContent> BaseObject::BaseRenderDelegate::Clone() const
{
    // The copy names the same object by index, so both delegates draw that one object.
    auto copy = std::make_shared<BaseRenderDelegate>(mObjectIndex);
    copy->mFollow = mFollow;
    return copy;
}

void BaseObject::BaseRenderDelegate::Draw(Lume::Graphics* g, const Lume::LumeTransform2D& m)
{
    // Going through the table instead of keeping a pointer lets a delegate outlive its object: the
    // emptied entry gives null and nothing is drawn.
    if (BaseObject* object = BaseObject::FromIndex(static_cast<unsigned>(mObjectIndex)))
        object->Draw(g, m);
}

void BaseObject::BaseRenderDelegate::SetTransform(const Lume::LumeTransform2D& m)
{
    if (!mFollow)
        return;
    if (BaseObject* object = BaseObject::FromIndex(static_cast<unsigned>(mObjectIndex))) {
        // Only the translation is handed over; a rotation or scale in the clip's matrix does not
        // reach the object.
        const Lume::LumeVector2 translation = m.GetTranslation();
        object->SetPosition(translation.x, translation.y);
    }
}

// --- Construction --------------------------------------------------------

BaseObject::BaseObject() : mTransform(std::make_shared<Lume::TTransformTree>())
{
    // This form takes no table entry and attaches to no clip. When a record is loaded, load
    // replaces the name and takes the saved entry as its last step.
    char name[32];
    std::snprintf(name, sizeof(name), "BaseObject%02d", mIndex);
    mName = name;
}

BaseObject::BaseObject(const char* name, const char* clipPath, const std::shared_ptr<Scene>& scene)
    : mTransform(std::make_shared<Lume::TTransformTree>()), mOwnerScene(scene)
{
    // The first free entry of the table; with none free the object keeps no index.
    for (int index = 0; index < kClicableMapSize && !TakeTableEntry(index); ++index) {
    }
    if (name != nullptr && name[0] != '\0') {
        mName = name;
    } else {
        char generated[32];
        // The index is padded to at least two digits: 7 gives "BaseObject07" and 100 gives
        // "BaseObject100".
        std::snprintf(generated, sizeof(generated), "BaseObject%02d", mIndex);
        mName = generated;
    }
    if (clipPath != nullptr && clipPath[0] != '\0')
        mClipPath = clipPath;
    // Must come last: the clip is found through the path and name set above, and the delegate made
    // here stores the index.
    Attach();
}

// A copy shares the transform, so moving one moves both, and it has the original's index without
// holding the table entry, so FromIndex still answers the original. Button and render delegate are
// not copied; the copy draws through no clip until it is attached.
BaseObject::BaseObject(const BaseObject& other)
    : Lume::TRenderable(other),
      mOwner(other.mOwner),
      mWidth(other.mWidth),
      mHeight(other.mHeight),
      mMessageTime(other.mMessageTime),
      mMessageText(other.mMessageText),
      mTooltipText(other.mTooltipText),
      mTooltipTime(other.mTooltipTime),
      mSecondTime(other.mSecondTime),
      mTransform(other.mTransform),
      mOwnerDrawn(other.mOwnerDrawn),
      mSpareFlag(other.mSpareFlag),
      mSelf(other.mSelf),
      mDrawable(other.mDrawable),
      mPressed(other.mPressed),
      mMouseOver(other.mMouseOver),
      mEnabled(other.mEnabled),
      mVisible(other.mVisible),
      mActive(other.mActive),
      mAlphaHit(other.mAlphaHit),
      mGlimmering(other.mGlimmering),
      mName(other.mName),
      mClipPath(other.mClipPath),
      mHitMaskImage(other.mHitMaskImage),
      mIndex(other.mIndex),
      mOwnerScene(other.mOwnerScene)
{
}

BaseObject::~BaseObject()
{
    // The entry goes first, so handles and delegates can no longer reach an object that is being
    // taken apart. The button must go too, since its callbacks hold a plain this pointer.
    FreeTableEntry(this, mIndex);
    Detach();
    RemoveButton();
}

// Gives up the index while the object lives on, which frees that number for another object, such
// as a loaded one that needs exactly this entry. A delegate still sitting in a clip keeps the old
// number and finds nothing there until the entry is taken again.
void BaseObject::ReleaseTableEntry()
{
    FreeTableEntry(this, mIndex);
    mIndex = -1;
    RemoveButton();
}

// A refusal changes nothing, which is what lets the constructor try one index after another. An
// entry the object already holds is not given up here; release it first.
bool BaseObject::TakeTableEntry(int index)
{
    if (index < 0 || index >= kClicableMapSize || ClicableMap[index] != nullptr)
        return false;
    ClicableMap[index] = this;
    mIndex = index;
    return true;
}

BaseObject* BaseObject::FromIndex(unsigned index)
{
    // As unsigned, negative values turn into very large ones, so one comparison guards both ends
    // of the table.
    return index < static_cast<unsigned>(kClicableMapSize) ? ClicableMap[index] : nullptr;
}

// --- Drawing -------------------------------------------------------------

void BaseObject::Draw(Lume::Graphics* g, const Lume::LumeTransform2D&)
{
    if (!mOwnerDrawn)
        DrawObject(g);
}

void BaseObject::DrawOwned(Lume::Graphics* g)
{
    // The opposite test to Draw: whichever way mOwnerDrawn is set, just one of the two paths
    // reaches DrawObject, so an object drawn by its owner is not drawn again by its clip.
    if (mOwnerDrawn)
        DrawObject(g);
}

void BaseObject::DrawObject(Lume::Graphics*)
{
}

// --- The clip ------------------------------------------------------------

std::shared_ptr<ClipBase> BaseObject::GetClip() const
{
    const std::shared_ptr<Scene> scene = mOwnerScene.lock();
    if (!scene)
        return nullptr;
    // The object's name is the last part of the clip's path: path "_root.Wheels" and name "Door"
    // look for "_root.Wheels.Door". The clip is searched for anew each time and never kept.
    return scene->FindObject(mClipPath + "." + mName);
}

bool BaseObject::Attach()
{
    if (mOwnerScene.expired())
        return false;
    // Made once and reused, so it keeps the index the object had at its first attach.
    if (!mRenderDelegate)
        mRenderDelegate = std::make_shared<BaseRenderDelegate>(mIndex);
    // Without this, attaching twice would find the object's own delegate in the clip and take the
    // clip for occupied.
    Detach();
    const std::shared_ptr<ClipBase> clip = GetClip();
    // A clip that already has content keeps it; the attach then fails with a log line, and the
    // object is not drawn through that clip.
    if (clip && !clip->GetContent()) {
        clip->SetContent(std::static_pointer_cast<Lume::TRenderable>(mRenderDelegate));
        return true;
    }
    Lume::LogFormat("Nie mogłem dodać delegata '%s.%s' ", mClipPath.c_str(), mName.c_str());
    return false;
}

void BaseObject::Detach()
{
    if (!mRenderDelegate)
        return;
    const std::shared_ptr<ClipBase> clip = GetClip();
    // Clears the clip only while it holds this very delegate, so content set by someone else
    // stays. The cast brings both pointers to the same base type before they are compared.
    if (clip && clip->GetContent().get() == static_cast<Lume::TClipContent*>(mRenderDelegate.get()))
        clip->SetContent(std::shared_ptr<Lume::TRenderable>());
}

void BaseObject::SetName(const std::string& name)
{
    // Has to run under the old name: GetClip builds its path from the current one, so after the
    // change the delegate would be left behind in the old clip. SetClipPath keeps the same order.
    Detach();
    mName = name;
    Attach();
}

void BaseObject::SetClipPath(const std::string& path)
{
    Detach();
    mClipPath = path;
    Attach();
}

Lume::LumeVector2 BaseObject::GetPosition() const
{
    return mTransform->GetWorldPosition();
}

void BaseObject::SetPosition(float x, float y)
{
    mTransform->SetTranslation(x, y);
    // The position is the object's centre while the button is placed by its corner. The halves are
    // whole numbers: at x = 100 a width of 33 puts the left edge at 84.
    if (mButton)
        mButton->Move(x - float(mWidth / 2), y - float(mHeight / 2));
}

void BaseObject::SetRotation(float degrees)
{
    mTransform->SetRotation(degrees);
}

void BaseObject::Rotate(float degrees)
{
    mTransform->Rotate(degrees);
}

// False has two meanings: following was switched off, or there is no delegate to set.
bool BaseObject::SetRenderFlags(bool follow)
{
    if (!mRenderDelegate)
        return false;
    mRenderDelegate->SetFollow(follow);
    return follow;
}

std::shared_ptr<Pfx::pfxParticleSystem> BaseObject::SpawnParticles(const char* id, bool flag)
{
    if (id == nullptr || mOwner == nullptr)
        return nullptr;
    const Lume::LumeVector2 position = GetPosition();
    return mOwner->SpawnParticles(id, position.x, position.y, flag);
}

// --- The button ----------------------------------------------------------

bool BaseObject::CreateButton()
{
    // Clears away an earlier button, so the owner never holds two for one object. It also forgets
    // the hit mask, which is why callers set the mask after this call.
    RemoveButton();
    if (mOwner == nullptr)
        return false;
    mButton = std::make_shared<Lume::ButtonEx>(kButtonIdBase + mIndex, mOwner->GetButtonListener());
    mButton->SetFont(mOwner->GetButtonFont());
    // The clip shows the object, so the button stays invisible and is told to take hits all the
    // same.
    mButton->SetVisible(false);
    mButton->SetHitWhenHidden(true);
    mButton->SetAlphaHitTest(mAlphaHit);
    mButton->SetShowHandCursor(false);
    // A 1 x 1 placeholder until one of the sized forms sets the real size.
    mWidth = 1;
    mHeight = 1;
    mOwner->AddObjectButton(mButton.get());
    // The release is wired to the button's click and the press to its left-down. The hooks are
    // virtual, so a derived class's versions run. The captured this is valid because the
    // destructor removes the button.
    mButton->SetOnClick([this] { OnLeftUp(); });
    mButton->SetOnLeftDown([this] { OnLeftDown(); });
    mButton->SetOnRightDown([this] { OnRightDown(); });
    mButton->SetOnMouseEnter([this] { OnMouseEnter(); });
    mButton->SetOnMouseLeave([this] { OnMouseLeave(); });
    return true;
}

bool BaseObject::CreateButton(int width, int height)
{
    // Qualified on purpose: a derived no-argument form may itself call this sized one, as
    // ActiveObject's does, and a virtual call would then never end.
    if (!BaseObject::CreateButton())
        return false;
    mButton->ResizeButton(0, 0, width, height);
    mWidth = static_cast<std::int16_t>(width);
    mHeight = static_cast<std::int16_t>(height);
    const Lume::LumeVector2 position = GetPosition();
    mButton->Move(position.x - float(width / 2), position.y - float(height / 2));
    return true;
}

bool BaseObject::CreateButton(Lume::Image* image)
{
    if (!BaseObject::CreateButton())
        return false;
    mButton->SetImages(image, nullptr, nullptr);
    mHitMaskImage = image;
    // A null image still leaves a working button and answers true, but its size stays at the 1 x 1
    // placeholder.
    if (image != nullptr) {
        mButton->ResizeButton(0, 0, image->GetWidth(), image->GetHeight());
        mWidth = static_cast<std::int16_t>(image->GetCelWidth());
        mHeight = static_cast<std::int16_t>(image->GetCelHeight());
    }
    const Lume::LumeVector2 position = GetPosition();
    mButton->Move(position.x - float(mWidth / 2), position.y - float(mHeight / 2));
    return true;
}

void BaseObject::RemoveButton()
{
    if (mButton) {
        // The button must leave its container before the reset below destroys it, since the owner
        // was given only a raw pointer. Without an owner, the button's parent widget is asked
        // instead.
        if (mOwner != nullptr)
            mOwner->RemoveObjectButton(mButton.get());
        else if (mButton->mParent != nullptr)
            mButton->mParent->RemoveWidget(mButton.get());
    }
    mHitMaskImage = nullptr;
    mButton.reset();
}

// For use after mWidth or mHeight was changed directly: the button takes the new size and is
// centred on the object again.
void BaseObject::UpdateButtonRect()
{
    if (!mButton)
        return;
    mButton->ResizeButton(0, 0, mWidth, mHeight);
    const Lume::LumeVector2 position = GetPosition();
    mButton->Move(position.x - float(mWidth / 2), position.y - float(mHeight / 2));
}

void BaseObject::SetHitMaskImage(Lume::Image* image)
{
    // Null is ignored rather than clearing the mask; the mask is dropped by RemoveButton.
    if (image == nullptr || !mButton)
        return;
    mHitMaskImage = image;
    mButton->SetHitMaskImage(image);
}

void BaseObject::SetAlphaHitTest(bool on)
{
    mAlphaHit = on;
    // The flag is remembered even without a button, and CreateButton applies it later. Switching
    // on needs a normal image, as there is no alpha to test without one; switching off goes
    // through in either case.
    if (mButton && (!on || mButton->mNormalImage != nullptr))
        mButton->SetAlphaHitTest(on);
}

void BaseObject::BringButtonToFront()
{
    if (mButton && mButton->mParent != nullptr)
        mButton->mParent->BringToFront(mButton.get());
}

void BaseObject::SendButtonToBack()
{
    if (mButton && mButton->mParent != nullptr)
        mButton->mParent->BringToBack(mButton.get());
}

void BaseObject::PutButtonInFront(Lume::Widget* other)
{
    if (mButton && mButton->mParent != nullptr && other != nullptr)
        mButton->mParent->PlaceInFront(mButton.get(), other);
}

// --- Flags ---------------------------------------------------------------

void BaseObject::ApplyEnablingRule()
{
    // The button is enabled only while all three flags hold: a visible, active object whose
    // mEnabled is false still gets a disabled button.
    if (mButton)
        mButton->SetDisabled(!(mVisible && mEnabled && mActive));
}

void BaseObject::SetHidden(bool hidden)
{
    mVisible = !hidden;
    ApplyEnablingRule();
}

void BaseObject::mSetActive(bool active)
{
    // With the mouse over the object the leave is played out first, while mActive has its old
    // value, so its own tooltip comes down and the derived class's leave hook runs.
    if (mMouseOver)
        OnMouseLeave();
    mActive = active;
    ApplyEnablingRule();
}

void BaseObject::SetDisabled(bool disabled)
{
    // An unchanged state returns early and leaves the button as it is.
    if (mEnabled == !disabled)
        return;
    mEnabled = !disabled;
    if (mButton) {
        mButton->SetDisabled(disabled);
        // CreateButton let the invisible button take hits; disabling withdraws that, and enabling
        // gives it back.
        mButton->SetHitWhenHidden(!disabled);
    }
}

// --- Mouse hooks ---------------------------------------------------------

void BaseObject::OnLeftDown()
{
    mPressed = true;
}

void BaseObject::OnRightDown()
{
}

void BaseObject::OnLeftUp()
{
    mPressed = false;
}

void BaseObject::ShowTooltip(double seconds)
{
    if (mTooltipText.empty() || mOwner == nullptr)
        return;
    if (const std::shared_ptr<Lume::CursorTooltip> box = mOwner->GetCursorTooltip()) {
        box->SetText(mTooltipText);
        box->Show(seconds);
        mTooltipBox = box;
        // Read after Show and compared again in HideOwnTooltip: if 5 is stored here and the
        // owner's count has reached 6 by then, the box belongs to a later show and stays up.
        mTooltipShowCount = mOwner->GetCursorTooltipShowCount();
    }
}

void BaseObject::HideOwnTooltip()
{
    if (const std::shared_ptr<Lume::CursorTooltip> box = mTooltipBox.lock()) {
        // The screen has one box: another object that showed it since owns it now.
        if (mOwner != nullptr && box == mOwner->GetCursorTooltip() &&
            mOwner->GetCursorTooltipShowCount() == mTooltipShowCount) {
            box->Hide(false);
            mTooltipBox.reset();
        }
    }
}

void BaseObject::OnMouseEnter()
{
    mMouseOver = true;
}

void BaseObject::OnMouseLeave()
{
    mMouseOver = false;
}

// --- The saved record --------------------------------------------------------
//
// Reading checks the guard words and the table index before anything outside
// the object changes: the button is rebuilt and the table entry taken only
// once the whole record was read.

BOOST_CLASS_EXPORT_IMPLEMENT(BaseObject)
BOOST_CLASS_EXPORT_IMPLEMENT(BaseObject::BaseRenderDelegate)

namespace {

// Registers mSetActive under a fixed name, so that a handler bound to it can be written to a save
// by name and found again. Changing the text would leave existing saves without a match.
Lume::nsFunctionInfo::cFunctionInfo<void (BaseObject::*)(bool)> gBaseObjectSetActiveInfo("BaseObject::mSetActive",
                                                                                        &BaseObject::mSetActive);

} // namespace

template <class Archive>
void BaseObject::BaseRenderDelegate::serialize(Archive& ar, const unsigned int)
{
    ar& boost::serialization::base_object<Lume::TUpdatable>(*this);
    ar& mObjectIndex;
    ar& mFollow;
}

// The template's body is only in this source file, so it must be instantiated here for both
// archive types. The same holds for save and load at the end.
template void BaseObject::BaseRenderDelegate::serialize(Lume::BinaryOArchive&, const unsigned int);
template void BaseObject::BaseRenderDelegate::serialize(Lume::BinaryIArchive&, const unsigned int);

template <class Archive>
void BaseObject::save(Archive& ar, const unsigned int) const
{
    // The order of the writes is the format, and load must read the same sequence. The guard words
    // between the parts let it notice a record that has gone out of step; two in a row are part of
    // the format too.
    WriteArchiveGuard(ar);
    ar << boost::serialization::base_object<Lume::TRenderable>(*this);
    WriteArchiveGuard(ar);
    WriteArchiveGuard(ar);
    ar << mWidth << mHeight << mMessageTime;
    ar << mMessageText << mTooltipText;
    ar << mTooltipTime << mSecondTime;
    // The transform itself is not written, only the world position, so a rotation is not kept by
    // this record.
    const Lume::LumeVector2 position = GetPosition();
    ar << position;
    ar << mOwnerDrawn << mSpareFlag << mDrawable << mPressed << mMouseOver << mEnabled << mVisible << mActive
       << mAlphaHit << mGlimmering;
    ar << mName << mClipPath;
    ar << mRenderDelegate;
    ar << mIndex;
    ar << mOwnerScene;
    ar << mSelf;
    Lume::SaveImageRef(ar, mHitMaskImage);
    // The button is stored as a few settings rather than as an object. The flag comes first
    // because load can read the settings only once it knows they are there.
    const bool hasButton = mButton != nullptr;
    ar << hasButton;
    if (hasButton) {
        const bool disabled = mButton->mDisabled;
        const std::int32_t overCursor = mButton->mOverCursor;
        ar << disabled << overCursor;
        Lume::SaveImageRef(ar, mButton->mNormalImage);
    }
    WriteArchiveGuard(ar);
}

template <class Archive>
void BaseObject::load(Archive& ar, const unsigned int)
{
    ReadArchiveGuard(ar);
    ar >> boost::serialization::base_object<Lume::TRenderable>(*this);
    ReadArchiveGuard(ar);
    ReadArchiveGuard(ar);
    ar >> mWidth >> mHeight >> mMessageTime;
    ar >> mMessageText >> mTooltipText;
    ar >> mTooltipTime >> mSecondTime;
    Lume::LumeVector2 position;
    ar >> position;
    ar >> mOwnerDrawn >> mSpareFlag >> mDrawable >> mPressed >> mMouseOver >> mEnabled >> mVisible >> mActive >>
        mAlphaHit >> mGlimmering;
    ar >> mName >> mClipPath;
    ar >> mRenderDelegate;
    // Remembered before the index is read, so an error points at the index itself and not at what
    // follows it.
    const std::size_t indexAt = ar.GetOffset();
    std::int32_t index = -1;
    ar >> index;
    // Has to precede the table lookup below, which uses the index unchecked.
    if (index < 0 || index >= kClicableMapSize)
        throw Lume::SavedStateError("object table index " + std::to_string(index) + " outside 0.." +
                                        std::to_string(kClicableMapSize - 1),
                                    indexAt);
    // A taken index fails the load instead of moving the object elsewhere, because the saved
    // delegate refers to it by this same number.
    if (ClicableMap[index] != nullptr)
        throw Lume::SavedStateError("object table index " + std::to_string(index) + " is taken", indexAt);
    // Set before the entry is taken, since the button's id is built from it. If a later step
    // throws, the destructor's pointer test protects whoever holds that entry.
    mIndex = index;
    Lume::LoadWeakPtr(ar, mOwnerScene);
    Lume::LoadWeakPtr(ar, mSelf);
    // Kept in a local as well, because CreateButton goes through RemoveButton and that clears the
    // member.
    Lume::Image* hitMask = nullptr;
    Lume::LoadImageRef(ar, hitMask);
    mHitMaskImage = hitMask;
    bool hasButton = false;
    ar >> hasButton;
    bool disabled = false;
    std::int32_t overCursor = -1;
    Lume::Image* buttonImage = nullptr;
    if (hasButton) {
        ar >> disabled >> overCursor;
        Lume::LoadImageRef(ar, buttonImage);
    }
    ReadArchiveGuard(ar);

    // The owner is not part of the record. It has to be known before the button is rebuilt, as
    // CreateButton refuses without one.
    mOwner = GameObjectOwner::GetCurrent();
    if (hasButton) {
        // A virtual call, so a derived class's image form runs with its own additions. Without an
        // image the saved size is used; it is passed by value, so the reset to 1 x 1 inside cannot
        // lose it.
        const bool made = buttonImage != nullptr ? CreateButton(buttonImage) : CreateButton(mWidth, mHeight);
        if (made) {
            mButton->SetDisabled(disabled);
            mButton->SetOverCursor(overCursor);
            // Rebuilding the button forgets the mask; the saved one stays the object's.
            SetHitMaskImage(hitMask != nullptr ? hitMask : mHitMaskImage);
        }
    }
    // After the rebuild, so that the new button moves to the saved place together with the object.
    SetPosition(position.x, position.y);
    // The answer is checked although the entry was free above: objects loaded in between may have
    // taken entries of their own.
    if (!TakeTableEntry(index))
        throw Lume::SavedStateError("object table index " + std::to_string(index) + " is taken", indexAt);
}

template void BaseObject::save(Lume::BinaryOArchive&, const unsigned int) const;
template void BaseObject::load(Lume::BinaryIArchive&, const unsigned int);
