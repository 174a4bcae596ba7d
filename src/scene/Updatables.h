// Updatables that attach things outside the scene tree to a node: a particle
// system moved with the node (TParticleUpdatable) or also drawn, advanced and
// coloured by it (TParticleControler), and a widget kept centred on the node
// (TWidgetUpdatable) or also drawn by it (TWidgetControler). Only the particle
// controller saves what it holds; the others are read back empty and then do
// nothing until given an object.
#pragma once

#include "scene/ClipContent.h"

#include <boost/serialization/export.hpp>

#include <memory>

namespace Pfx {
class pfxParticleSystem;
}

namespace Lume {

class Widget;

class TParticleUpdatable : public TUpdatable {
public:
    TParticleUpdatable() = default;
    TParticleUpdatable(std::shared_ptr<Pfx::pfxParticleSystem> system, bool moveParticles);
    ~TParticleUpdatable() override;

    // Cannot be copied: empty.
    std::shared_ptr<TClipContent> Clone() const override;
    // Moves the emitter; live particles follow when move particles is on.
    void SetTransform(const LumeTransform2D& m) override;

    std::shared_ptr<Pfx::pfxParticleSystem> mParticleSystem;
    bool mbMoveParticles = true;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class TParticleControler : public TUpdatable {
public:
    TParticleControler() = default;
    TParticleControler(std::shared_ptr<Pfx::pfxParticleSystem> mParticleSystem, bool mbMoveParticles);
    ~TParticleControler() override;

    std::shared_ptr<Pfx::pfxParticleSystem> GetParticleSystem() const { return mParticleSystem; }

    // A new controller with a copy of the system and the same flag.
    std::shared_ptr<TClipContent> Clone() const override;
    void ShowDebugInfo() override;
    // Renders the system with the transform it was last given; m is not used.
    void Draw(Graphics* g, const LumeTransform2D& m) override;
    // Passes the colour to the system as its parent tint.
    void SetColor(const Color& color) override;
    void Update(float dt) override;
    void SetTransform(const LumeTransform2D& m) override;

    std::shared_ptr<Pfx::pfxParticleSystem> mParticleSystem;
    bool mbMoveParticles = false;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class TWidgetUpdatable : public TUpdatable {
public:
    TWidgetUpdatable() = default;
    explicit TWidgetUpdatable(std::shared_ptr<Widget> widget);
    ~TWidgetUpdatable() override;

    std::shared_ptr<Widget> GetWidget() const { return mWidget; }

    // A new updatable sharing the widget.
    std::shared_ptr<TClipContent> Clone() const override;
    // Centres the widget on the translation and hands it the matrix.
    void SetTransform(const LumeTransform2D& m) override;

    std::shared_ptr<Widget> mWidget;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class TWidgetControler : public TUpdatable {
public:
    TWidgetControler() = default;
    explicit TWidgetControler(std::shared_ptr<Widget> widget);
    ~TWidgetControler() override;

    std::shared_ptr<Widget> GetWidget() const { return mWidget; }
    void SetVisible(bool visible) { mbVisible = visible; }
    // Absolute: drawn at the widget's own position whatever the context's translation.
    void SetAbsolute(bool absolute) { mbAbsolute = absolute; }

    // Cannot be copied: empty.
    std::shared_ptr<TClipContent> Clone() const override;
    // Draws the widget at its position; m is not used.
    void Draw(Graphics* g, const LumeTransform2D& m) override;
    void SetTransform(const LumeTransform2D& m) override;

    std::shared_ptr<Widget> mWidget;
    bool mbVisible = true;
    bool mbAbsolute = false;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace Lume

BOOST_CLASS_EXPORT_KEY2(Lume::TParticleUpdatable, "Lume::TParticleUpdatable")
BOOST_CLASS_EXPORT_KEY2(Lume::TParticleControler, "Lume::TParticleControler")
BOOST_CLASS_EXPORT_KEY2(Lume::TWidgetUpdatable, "Lume::TWidgetUpdatable")
BOOST_CLASS_EXPORT_KEY2(Lume::TWidgetControler, "Lume::TWidgetControler")
