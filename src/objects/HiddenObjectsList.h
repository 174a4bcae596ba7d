// The search task of a hidden-object scene. This is its first, minimal form:
// what a game screen needs to register its live lists, advance them every frame,
// tell them about mouse-button releases and keep them in its saved state. The
// lists' names, counts, flying items and drawing come with the full list.
#pragma once

#include "scene/ClipContent.h"

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

class HiddenObjectsList : public Lume::TRenderable {
public:
    HiddenObjectsList() = default;
    ~HiddenObjectsList() override = default;

    // The clip tree does not advance a list: its owner calls Update() instead.
    void Update(float) override {}

    // Called by the owning screen on every update.
    virtual void Update();
    // Called by the owning screen on every mouse-button release over it.
    virtual void OnMouseUp();

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

BOOST_CLASS_EXPORT_KEY2(HiddenObjectsList, "HiddenObjectsList")
