// What the scene layer asks of the current game screen when it re-creates
// particle systems: the screen implements this and installs itself while it
// is the current one.
#pragma once

#include <memory>
#include <string>

namespace Pfx {
class pfxParticleSystem;
}

namespace Lume {

class ParticleHost {
public:
    virtual ~ParticleHost() = default;

    // Starts the effect in the screen's particle manager at (x, y); the flag
    // is the screen's own (saved references pass false). Empty when none is made.
    virtual std::shared_ptr<Pfx::pfxParticleSystem> SpawnParticles(const std::string& id, float x, float y,
                                                                   bool flag) = 0;
    // A system of the effect at (x, y), not started. Empty when none is made.
    virtual std::shared_ptr<Pfx::pfxParticleSystem> CreateParticleSystem(const std::string& id, float x,
                                                                         float y) = 0;
};

// The current game screen's host; null while there is none.
void SetParticleHost(ParticleHost* host);
ParticleHost* GetParticleHost();

} // namespace Lume
