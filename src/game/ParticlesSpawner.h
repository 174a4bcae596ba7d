// What a board inside a game screen asks of the screen to start a particle
// effect: the screen spawns it in its own particle manager.
#pragma once

#include <memory>
#include <string>

namespace Pfx {
class pfxParticleSystem;
}

class ParticlesSpawner {
public:
    virtual ~ParticlesSpawner() = default;

    // The named effect started at (x, y); empty when none could be made.
    virtual std::shared_ptr<Pfx::pfxParticleSystem> SpawnParticleAt(const std::string& name, float x,
                                                                    float y) = 0;
};
