// The game objects of one sub-scene, kept together so that their game screen
// can draw, hide and hand them out as one (items picked from the scene leave
// it here).
#pragma once

#include "scene/ClipContent.h"

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include <memory>
#include <vector>

namespace Lume {
class Graphics;
}

class BaseObject;
class Item;

class ObjectsContainer : public Lume::TRenderable {
public:
    ObjectsContainer() = default;
    ~ObjectsContainer() override = default;

    std::shared_ptr<Lume::TClipContent> Clone() const override { return nullptr; }
    void ShowDebugInfo() override {}
    void Draw(Lume::Graphics* g, const Lume::LumeTransform2D&) override { DrawAll(g); }
    void SetColor(const Lume::Color&) override {}
    void Update(float) override {}
    void SetTransform(const Lume::LumeTransform2D&) override {}
    virtual void SetHidden(bool hidden);

    // Appends a non-empty pointer; an empty one answers false.
    bool AddObject(std::shared_ptr<BaseObject> object);
    // Owner-drawn objects draw themselves, in order.
    void DrawAll(Lume::Graphics* g);
    // Takes out the first active object with that object-table index; inactive
    // ones with the index are skipped.
    std::shared_ptr<BaseObject> TakeObject(int objectIndex);
    // TakeObject, when what it takes is an item; anything else goes back, at the end.
    std::shared_ptr<Item> TakeItem(int objectIndex);
    // A copy: safe to walk while what is called on the objects adds or takes some.
    std::vector<std::shared_ptr<BaseObject>> GetObjects() const { return mObjects; }
    // The list itself, for readers that change nothing in it while they walk it.
    const std::vector<std::shared_ptr<BaseObject>>& Objects() const { return mObjects; }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);

    std::vector<std::shared_ptr<BaseObject>> mObjects;
};

BOOST_CLASS_EXPORT_KEY2(ObjectsContainer, "ObjectsContainer")
