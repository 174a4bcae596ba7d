// A collectable object: it lies in a scene, follows the cursor, waits in the
// inventory or sits in an item slot. One object carries the item through all
// of these; its state number says where it is, and each state has its own
// image, drawing owner and hit rules:
//   0 lying in the scene    layer image  drawn with its clip  alpha hit on
//   1 in the inventory      icon         drawn by its holder  alpha hit off
//   2 held by the cursor    icon         drawn with its clip  alpha hit off
//   3 in a slot or a list   item image   drawn by its holder  alpha hit on
#pragma once

#include "graphics/Color.h"
#include "objects/BaseObject.h"

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include <array>
#include <functional>
#include <memory>
#include <string>

class ItemContainer;
class Scene;
class TCommandManager;

namespace Lume {
class Image;
class TImageExRenderable;
class TTransformTree;
} // namespace Lume

namespace Pfx {
class pfxParticleSystem;
}

// The floating sparkle over an item that can be taken.
inline constexpr const char* kItemFloatingParticle = "PARTICLE_ITEM_FLOATING";

class Item : public BaseObject {
public:
    using UseAnimation = std::function<void(std::shared_ptr<Lume::TTransformTree>, TCommandManager&)>;

    static constexpr int kStateCount = 4;
    static constexpr int kStateInScene = 0;
    static constexpr int kStateInInventory = 1;
    static constexpr int kStateHeld = 2;
    static constexpr int kStatePlaced = 3;

    // Loading only: no images; ends in state 0.
    Item();
    // The images are not owned; each gets a tinted renderable. Ends in state 0.
    Item(const char* name, const char* clipPath, const std::shared_ptr<Scene>& scene, Lume::Image* layerImage,
         Lume::Image* iconImage, Lume::Image* itemImage, const std::string& pickSound,
         const std::string& dropSound);
    // Turns the application's cursor override back on before anything else goes.
    ~Item() override;

    static std::shared_ptr<Item> Create(const char* name, const char* clipPath, const std::shared_ptr<Scene>& scene,
                                        Lume::Image* layerImage, Lume::Image* iconImage, Lume::Image* itemImage,
                                        const std::string& pickSound, const std::string& dropSound);

    // --- BaseObject operations ---
    std::shared_ptr<Lume::TClipContent> Clone() const override { return nullptr; }
    void ShowDebugInfo() override {}
    using BaseObject::CreateButton;
    // The button on the item image.
    bool CreateButton() override;
    // Nothing unless drawable, visible and active.
    void DrawObject(Lume::Graphics* g) override;
    void OnLeftDown() override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    virtual void UpdateHitTest(bool alpha, bool allMasks);
    // The emitters follow; particles already out stay where they are.
    virtual void MoveTo(float x, float y);

    // --- States ---
    int GetState() const { return miState; }
    // 0 to 3; anything else is refused with a log line and changes nothing.
    void SetState(int state);
    // The state's image, size and button mask, without the state's other effects.
    void ShowStateImage(int state);
    // Ignored outside 0 to 3.
    void SetHitMask(int state, Lume::Image* mask);
    void SetFiltering(bool filtering);

    // --- Sounds, particles, use animation ---
    void PlayPickSound();
    void PlayDropSound();
    void PlayGatherSound();
    void SetFloatingParticle(const char* id);
    // Only while visible.
    void StartFloatingParticle();
    // Ends the emission; the particles out fly on and the system ends after them.
    void StopFloatingParticle();
    void SetExtraParticle(const char* id);
    void SetUseAnimation(UseAnimation animation) { mUseAnimation = std::move(animation); }
    // A plain function is held through its free binder: the item's state
    // saves the animation by its registered name only in that form.
    void SetUseAnimation(void (*animation)(std::shared_ptr<Lume::TTransformTree>, TCommandManager&));
    // Needs an owner and an animation.
    void PlayUseAnimation();

    // --- The holder ---
    std::shared_ptr<ItemContainer> GetContainer() const { return mContainer.lock(); }
    // An empty pointer clears the link.
    void SetContainer(std::weak_ptr<ItemContainer> container) { mContainer = std::move(container); }
    void SetJustTaken(bool justTaken) { mbJustTaken = justTaken; }
    Lume::Image* GetIconImage() const;

    std::shared_ptr<Lume::TImageExRenderable> mItemImage;
    std::shared_ptr<Lume::TImageExRenderable> mIconImage;
    std::shared_ptr<Lume::TImageExRenderable> mLayerImage;
    std::shared_ptr<Pfx::pfxParticleSystem> mExtraParticle;
    std::shared_ptr<Pfx::pfxParticleSystem> mFloatingParticle;
    std::shared_ptr<Lume::TImageExRenderable> mCurrentImage;
    std::string msType;
    std::weak_ptr<ItemContainer> mContainer;
    bool mbJustTaken = false;
    bool mbTakeable = true;
    int32_t miState = 0;
    std::array<Lume::Image*, kStateCount> mHitMasks{};
    std::string msPickSound;
    std::string msDropSound;
    std::string msGatherSound;
    float mfScale = 1.0f;
    float mfScale2 = 1.0f;
    Lume::Color mColor = Lume::Color(255, 255, 255, 255);
    UseAnimation mUseAnimation;

private:
    const std::shared_ptr<Lume::TImageExRenderable>& StateImage(int state) const;
    void PlayItemSound(const std::string& id);

    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

BOOST_CLASS_EXPORT_KEY2(Item, "Item")
