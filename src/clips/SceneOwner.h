// What a scene asks of the game screen that owns it. The game screen (a layer
// above) implements this; the one installed as the particle host is the
// current owner.
#pragma once

#include "scene/ParticleHost.h"

#include <array>
#include <memory>
#include <string>

struct ItemCreateParams;

// What the item elements of a scene file ask of a screen that takes and uses
// items. Each answers whether the object was made.
class TakeUseSceneOwner {
public:
    virtual ~TakeUseSceneOwner() = default;

    // A hidden-object item in the placeholder clip at clipPath, on the list
    // listName, shown to the player as displayName.
    virtual bool CreateHOItem(const ItemCreateParams& params, const std::string& clipPath, const std::string& listName,
                              const std::wstring& displayName) = 0;
    // An item from names (its name, its type, the struct variable holding its
    // definition) in the placeholder clip at clipPath: made active or not, its
    // mask flags cleared when clearMask, and put on the screen.
    virtual bool CreateSceneItem(const std::array<std::string, 3>& names, const std::string& clipPath, bool active,
                                 bool clearMask) = 0;
};

class SceneOwner {
public:
    virtual ~SceneOwner() = default;

    // A system of the effect at (x, y), not started; empty when none is made.
    virtual std::shared_ptr<Pfx::pfxParticleSystem> CreateParticleSystem(const std::string& id, float x,
                                                                         float y) = 0;
    // The owner as a screen that takes and uses items; null for the others.
    virtual TakeUseSceneOwner* AsTakeUse() { return nullptr; }

    // The current game screen as an owner; null when there is none or it is
    // no scene owner.
    static SceneOwner* GetCurrent();
};
