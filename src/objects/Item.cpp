/*
 * Carries one item through its four states and keeps picture, sounds, cursor and hit test in step
 * with them. SetState is the hub: it stores the number, lets ShowStateImage pick the renderable
 * and size, compares the old state with the new for pick and drop effects, then sets filtering,
 * drawing owner and hit mask. DrawObject later draws whatever renderable was left in
 * mCurrentImage. Mouse enter and leave go to the container, if one is still alive, before the base
 * class hears of them. Sounds and the use animation need an owner and are skipped without one.
 */
#include "objects/Item.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "graphics/Image.h"
#include "graphics/Matrix.h"
#include "objects/GameObjectOwner.h"
#include "objects/ItemContainer.h"
#include "registry/Binders.h"
#include "scene/ImageExRenderable.h"
#include "scene/ParticleSystem.h"
#include "scene/TransformTree.h"
#include "widgets/CursorTooltip.h"

namespace {

// The item's tooltip stays this long, whatever the object's tooltip time says.
constexpr double kItemTooltipSeconds = 4.0;
constexpr float kItemMessageFade = 0.2f;

bool IsItemState(int state)
{
    // The number also indexes mHitMasks, which has kStateCount entries, so -1 or 4 must be stopped
    // here before a lookup.
    return state >= 0 && state < Item::kStateCount;
}

// A renderable of the image that draws with the colour it is given.
std::shared_ptr<Lume::TImageExRenderable> MakeTintedItemImage(Lume::Image* image)
{
    // A missing image gives an empty renderable, and DrawObject then skips its image step for that
    // state.
    if (image == nullptr)
        return nullptr;
    auto renderable = std::make_shared<Lume::TImageExRenderable>(image);
    renderable->SetUseBaseColor(true);
    return renderable;
}

void SetCursorOverrideIfRunning(bool shown)
{
    if (Lume::gApplication != nullptr)
        Lume::gApplication->SetCursorOverride(shown);
}

} // namespace

Item::Item()
{
    SetState(kStateInScene);
}

Item::Item(const char* name, const char* clipPath, const std::shared_ptr<Scene>& scene, Lume::Image* layerImage,
           Lume::Image* iconImage, Lume::Image* itemImage, const std::string& pickSound,
           const std::string& dropSound)
    : BaseObject(name, clipPath, scene),
      mItemImage(MakeTintedItemImage(itemImage)),
      mIconImage(MakeTintedItemImage(iconImage)),
      mLayerImage(MakeTintedItemImage(layerImage)),
      msPickSound(pickSound),
      msDropSound(dropSound)
{
    // The member initialisers have run, so the layer image can be shown. The old state is already
    // 0, so no sound plays and the cursor is left alone.
    SetState(kStateInScene);
}

Item::~Item()
{
    // Done whatever the state, so that an item destroyed while held does not leave the override
    // switched off.
    SetCursorOverrideIfRunning(true);
    RemoveButton();
}

std::shared_ptr<Item> Item::Create(const char* name, const char* clipPath, const std::shared_ptr<Scene>& scene,
                                   Lume::Image* layerImage, Lume::Image* iconImage, Lume::Image* itemImage,
                                   const std::string& pickSound, const std::string& dropSound)
{
    auto item = std::make_shared<Item>(name, clipPath, scene, layerImage, iconImage, itemImage, pickSound, dropSound);
    // The self link needs the finished shared pointer, so a constructor cannot set it.
    item->SetSelf(item);
    return item;
}

const std::shared_ptr<Lume::TImageExRenderable>& Item::StateImage(int state) const
{
    // The method returns a reference, so the empty answer must be an object that outlives the
    // call.
    static const std::shared_ptr<Lume::TImageExRenderable> none;
    switch (state) {
    case kStateInScene:
        return mLayerImage;
    case kStateInInventory:
    case kStateHeld:
        return mIconImage;
    case kStatePlaced:
        return mItemImage;
    default:
        return none;
    }
}

Lume::Image* Item::GetIconImage() const
{
    return mIconImage ? mIconImage->GetImage() : nullptr;
}

void Item::SetState(int state)
{
    if (!IsItemState(state)) {
        Lume::LogFormat("Item '%s': state %d refused, the states are 0 to 3", GetName().c_str(), state);
        return;
    }
    // Sounds and cursor depend on the change, not on the new state alone: 0 to 2 plays the pick
    // sound, 2 to 3 the drop sound, and 2 to 2 neither.
    const int oldState = miState;
    miState = state;
    ShowStateImage(state);

    // The application shows its held-item cursor while the item follows the mouse.
    if (oldState == kStateHeld && state != kStateHeld) {
        PlayDropSound();
        SetCursorOverrideIfRunning(true);
    } else if (oldState != kStateHeld && state == kStateHeld) {
        PlayPickSound();
        SetCursorOverrideIfRunning(false);
    }

    // Filtering is applied to mCurrentImage, so it has to follow ShowStateImage; earlier it would
    // reach the old state's renderable.
    SetFiltering(state == kStateHeld || state == kStatePlaced);
    SetOwnerDrawn(state == kStateInInventory || state == kStatePlaced);
    // Comes last, so the mask stored for this state replaces the image that ShowStateImage gave
    // the button.
    UpdateHitTest(state == kStateInScene || state == kStatePlaced, false);
}

void Item::ShowStateImage(int state)
{
    if (!IsItemState(state)) {
        Lume::LogFormat("Item '%s': state image %d refused, the states are 0 to 3", GetName().c_str(), state);
        return;
    }
    // This width of 1 remains when the state has no image; otherwise SetSize puts in the image's
    // own size, say 64 by 48.
    mWidth = 1;
    mCurrentImage = StateImage(state);
    Lume::Image* image = mCurrentImage ? mCurrentImage->GetImage() : nullptr;
    if (image != nullptr)
        SetSize(image->GetWidth(), image->GetHeight());
    UpdateButtonRect();
    if (image != nullptr && GetButton())
        SetHitMaskImage(image);
}

void Item::SetHitMask(int state, Lume::Image* mask)
{
    if (!IsItemState(state))
        return;
    mHitMasks[state] = mask;
    // A mask for another state is only stored; SetState applies it through UpdateHitTest when the
    // item gets there.
    if (state == miState)
        SetHitMaskImage(mask);
}

void Item::UpdateHitTest(bool alpha, bool allMasks)
{
    if (allMasks) {
        // Every mask is selected in turn to receive the alpha setting, which leaves the last one
        // selected. The code after the loop therefore selects the current state's mask again.
        for (Lume::Image* mask : mHitMasks) {
            SetHitMaskImage(mask);
            SetAlphaHitTest(alpha);
        }
    }
    SetAlphaHitTest(alpha);
    if (IsItemState(miState))
        SetHitMaskImage(mHitMasks[miState]);
}

void Item::MoveTo(float x, float y)
{
    SetPosition(x, y);
    const Lume::LumeTransform2D emitter = Lume::MakeTranslationTransform(x, y);
    if (mExtraParticle)
        mExtraParticle->SetTransform(emitter, true);
    if (mFloatingParticle)
        mFloatingParticle->SetTransform(emitter, true);
}

void Item::SetFiltering(bool filtering)
{
    if (mCurrentImage)
        mCurrentImage->SetFiltering(filtering);
}

void Item::PlayItemSound(const std::string& id)
{
    if (id.empty())
        return;
    if (GameObjectOwner* owner = mOwner)
        owner->PlaySound(id, 0, 1.0, false, 0.0f, false);
}

void Item::PlayPickSound()
{
    PlayItemSound(msPickSound);
}

void Item::PlayDropSound()
{
    PlayItemSound(msDropSound);
}

void Item::PlayGatherSound()
{
    PlayItemSound(msGatherSound);
}

void Item::SetFloatingParticle(const char* id)
{
    // The old system is told to end before its pointer is overwritten, because afterwards this
    // item can no longer reach it.
    StopFloatingParticle();
    mFloatingParticle = SpawnParticles(id, false);
}

void Item::StartFloatingParticle()
{
    if (IsVisible())
        SetFloatingParticle(kItemFloatingParticle);
}

void Item::StopFloatingParticle()
{
    if (!mFloatingParticle)
        return;
    // The pointer is kept, so DrawObject goes on rendering the particles that are still out.
    mFloatingParticle->Stop(false);
    mFloatingParticle->SetInfinite(false);
}

void Item::SetExtraParticle(const char* id)
{
    // Without an owner the call changes nothing, and an earlier extra particle stays in place.
    if (mOwner == nullptr)
        return;
    mExtraParticle = SpawnParticles(id, false);
}

void Item::SetUseAnimation(void (*animation)(std::shared_ptr<Lume::TTransformTree>, TCommandManager&))
{
    // A null pointer empties mUseAnimation, which PlayUseAnimation tests before it calls.
    if (animation != nullptr)
        mUseAnimation = Lume::BindFree(animation);
    else
        mUseAnimation = nullptr;
}

void Item::PlayUseAnimation()
{
    GameObjectOwner* owner = mOwner;
    if (!mUseAnimation || owner == nullptr)
        return;
    mUseAnimation(GetTransform(), owner->GetCommandManager());
}

bool Item::CreateButton()
{
    // The button is built from the item image in any state; ShowStateImage and UpdateHitTest
    // exchange its mask later.
    return BaseObject::CreateButton(mItemImage ? mItemImage->GetImage() : nullptr);
}

void Item::DrawObject(Lume::Graphics* g)
{
    if (!IsDrawable() || !IsVisible() || !IsActive())
        return;
    BaseObject::DrawObject(g);
    // Drawing order sets the layers: the extra particle lies behind the image and the floating one
    // in front of it.
    if (mExtraParticle)
        mExtraParticle->Render(g);
    if (mCurrentImage) {
        // Each state has its own renderable, so the colour is handed over at every draw instead of
        // once.
        mCurrentImage->SetColor(mColor);
        // A use animation hangs its pivot nodes under the item: draw at the deepest.
        std::shared_ptr<Lume::TTransformTree> node = GetTransform();
        while (node->GetChildCount() > 0)
            node = node->GetChild(0);
        // The two factors multiply, so 1.5 and 0.5 draw at 0.75. The scale stands right of the
        // node's transform and so works around the item's own origin, without moving it.
        const float scale = mfScale * mfScale2;
        Lume::LumeTransform2D m;
        m = node->GetWorldTransform() * Lume::MakeScaleTransform(scale, scale);
        mCurrentImage->Draw(g, m);
    }
    if (mFloatingParticle)
        mFloatingParticle->Render(g);
}

void Item::OnLeftDown()
{
    if (!mMessageText.empty()) {
        mMessageTime = -1;
        if (mOwner != nullptr)
            mOwner->ShowMessage(mMessageText, kItemMessageFade);
    }
    BaseObject::OnLeftDown();
}

void Item::OnMouseEnter()
{
    if (!IsActive())
        return;
    // The lock yields a shared pointer that keeps the container alive during the call; an expired
    // link is skipped.
    if (const std::shared_ptr<ItemContainer> container = GetContainer())
        container->OnItemEnter(*this);
    // An item on the cursor, or one just taken, would otherwise show a tooltip as soon as the
    // mouse met it.
    if (miState != kStateHeld && !mbJustTaken)
        ShowTooltip(kItemTooltipSeconds);
    BaseObject::OnMouseEnter();
}

void Item::OnMouseLeave()
{
    if (!IsActive())
        return;
    if (const std::shared_ptr<ItemContainer> container = GetContainer())
        container->OnItemLeave(*this);
    // Not tied to the state, so a tooltip shown before the item was picked up is still hidden.
    HideOwnTooltip();
    BaseObject::OnMouseLeave();
}
