/*
 * Answers the installed particle host as an object owner, or null.
 */
#include "objects/GameObjectOwner.h"

#include "scene/ParticleHost.h"

GameObjectOwner* GameObjectOwner::GetCurrent()
{
    return dynamic_cast<GameObjectOwner*>(Lume::GetParticleHost());
}
