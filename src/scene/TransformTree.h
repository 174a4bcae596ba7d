// The scene-graph node: a transform carrying one renderable, one updatable and
// child nodes in drawing order. World transforms are pushed down at once on
// every change, never recomputed at draw time.
#pragma once

#include "scene/Transform.h"

#include <memory>
#include <vector>

namespace Lume {

class TTransformTree : public TTransform {
public:
    TTransformTree() = default;
    explicit TTransformTree(std::shared_ptr<TRenderable> renderable);
    TTransformTree(const TTransformTree&) = default;
    ~TTransformTree() override;

    // Setting neither notifies nor hands the world transform to the new content.
    void SetRenderable(std::shared_ptr<TRenderable> renderable) { mRenderable = std::move(renderable); }
    std::shared_ptr<TRenderable> GetRenderable() const { return mRenderable; }
    void SetUpdatable(std::shared_ptr<TUpdatable> updatable) { mUpdatable = std::move(updatable); }
    std::shared_ptr<TUpdatable> GetUpdatable() const { return mUpdatable; }

    // Appends the child and gives it (and its subtree) this node's world transform.
    void AddChild(std::shared_ptr<TTransformTree> child);
    // Removes the first occurrence only; the removed node keeps its last parent transform.
    void RemoveChild(const std::shared_ptr<TTransformTree>& child);
    // RemoveChild under a registered name, for saved steps.
    void mRemoveChild(std::shared_ptr<TTransformTree> child) { RemoveChild(child); }
    void ClearChildren();
    // Drops the children and resets the local transform without notifying.
    void Reset();
    int GetChildCount() const;
    // Empty outside 0 .. count - 1.
    std::shared_ptr<TTransformTree> GetChild(int index) const;

    // A new node with the same matrices sharing this node's contents and children.
    std::shared_ptr<TClipContent> Clone() const override;
    // Draws the renderable with m x local x parent (not the world transform:
    // the order is the caller's matrix first), then the children with the same m.
    void Draw(Graphics* g, const LumeTransform2D& m) override;
    // Draws the renderable with the world transform, then each child's tree.
    void DrawTree(Graphics* g);

    void OnTransformChanged() override;

private:
    std::shared_ptr<TRenderable> mRenderable;
    std::shared_ptr<TUpdatable> mUpdatable;
    std::vector<std::shared_ptr<TTransformTree>> mChildren;

    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace Lume

BOOST_CLASS_EXPORT_KEY2(Lume::TTransformTree, "Lume::TTransformTree")
