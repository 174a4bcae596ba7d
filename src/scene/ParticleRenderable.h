// Scene contents that put a particle system into a transform tree. Neither
// advances nor places its system: the particle manager or a particle
// controller does that.
#pragma once

#include "scene/ClipContent.h"

#include <boost/serialization/assume_abstract.hpp>
#include <boost/serialization/export.hpp>

#include <memory>

namespace Pfx {
class pfxParticleSystem;
}

namespace Lume {

// Draws its system as a node's renderable, with the system's own emitter
// transform and offset (the node's transform is not used). The system is not
// saved: a renderable read back holds none and draws nothing.
class TParticleRenderable : public TRenderable {
public:
    TParticleRenderable();
    explicit TParticleRenderable(std::shared_ptr<Pfx::pfxParticleSystem> system);
    ~TParticleRenderable() override;

    std::shared_ptr<TClipContent> Clone() const override;
    void Draw(Graphics* g, const LumeTransform2D& m) override;

    const std::shared_ptr<Pfx::pfxParticleSystem>& GetSystem() const { return mSystem; }

private:
    std::shared_ptr<Pfx::pfxParticleSystem> mSystem;

    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar& boost::serialization::base_object<TRenderable>(*this);
    }
};

// A renderable holding a system for derived drawing classes.
class TRenderableParticleSystem : public TRenderable {
public:
    explicit TRenderableParticleSystem(std::shared_ptr<Pfx::pfxParticleSystem> system);
    ~TRenderableParticleSystem() override;

    std::shared_ptr<TClipContent> Clone() const override = 0;
    void Draw(Graphics* g, const LumeTransform2D& m) override = 0;

protected:
    std::shared_ptr<Pfx::pfxParticleSystem> mSystem;
};

} // namespace Lume

BOOST_SERIALIZATION_ASSUME_ABSTRACT(Lume::TRenderableParticleSystem)
BOOST_CLASS_EXPORT_KEY2(Lume::TParticleRenderable, "Lume::TParticleRenderable")
BOOST_CLASS_EXPORT_KEY2(Lume::TRenderableParticleSystem, "Lume::TRenderableParticleSystem")
