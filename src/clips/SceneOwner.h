// What a scene asks of the game screen that owns it. The game screen (a layer
// above) implements this; the one installed as the particle host is the
// current owner.
#pragma once

#include "scene/ParticleHost.h"

#include <memory>
#include <string>

class TakeUseGamesBase;

class SceneOwner {
public:
    virtual ~SceneOwner() = default;

    // A system of the effect at (x, y), not started; empty when none is made.
    virtual std::shared_ptr<Pfx::pfxParticleSystem> CreateParticleSystem(const std::string& id, float x,
                                                                         float y) = 0;
    // The owner as a screen that takes and uses items; null for the others.
    virtual TakeUseGamesBase* AsTakeUse() { return nullptr; }

    // The current game screen as an owner; null when there is none or it is
    // no scene owner.
    static SceneOwner* GetCurrent();
};
