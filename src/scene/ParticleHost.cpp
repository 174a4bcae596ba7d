/*
 * Keeps the current particle host as a bare pointer, without owning it.
 */
#include "scene/ParticleHost.h"

namespace Lume {

namespace {

ParticleHost* gParticleHost = nullptr;

} // namespace

void SetParticleHost(ParticleHost* host)
{
    gParticleHost = host;
}

ParticleHost* GetParticleHost()
{
    return gParticleHost;
}

} // namespace Lume
