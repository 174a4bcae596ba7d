/*
 * Draws a shared particle system when its node is drawn; its class export sits after the archive
 * header, which Boost needs to generate the saving and loading code.
 */
#include "scene/ParticleRenderable.h"

#include "registry/BinaryArchive.h"
#include "scene/ParticleSystem.h"

BOOST_CLASS_EXPORT_IMPLEMENT(Lume::TParticleRenderable)

namespace Lume {

TParticleRenderable::TParticleRenderable() = default;

TParticleRenderable::TParticleRenderable(std::shared_ptr<Pfx::pfxParticleSystem> system) : mSystem(std::move(system))
{
}

TParticleRenderable::~TParticleRenderable() = default;

std::shared_ptr<TClipContent> TParticleRenderable::Clone() const
{
    // Copying is not supported: callers get null and must allow for it.
    return nullptr;
}

void TParticleRenderable::Draw(Graphics* g, const LumeTransform2D&)
{
    if (mSystem)
        mSystem->Render(g);
}

TRenderableParticleSystem::TRenderableParticleSystem(std::shared_ptr<Pfx::pfxParticleSystem> system)
    : mSystem(std::move(system))
{
}

TRenderableParticleSystem::~TRenderableParticleSystem() = default;

} // namespace Lume
