/*
 * Finds the owner by casting the installed particle host across to SceneOwner.
 */
#include "clips/SceneOwner.h"

SceneOwner* SceneOwner::GetCurrent()
{
    return dynamic_cast<SceneOwner*>(Lume::GetParticleHost());
}
