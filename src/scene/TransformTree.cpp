/*
 * Keeps a tree of transform nodes current by pushing rather than pulling. A change to one node
 * reaches OnTransformChanged, which hands its world transform to the children through
 * SetParentTransform and so runs on down to the leaves. Drawing relies on this: DrawTree and Draw
 * use the stored parent matrix as it stands.
 */
#include "scene/TransformTree.h"

#include "registry/BinaryArchive.h"
#include "scene/ValueSerialization.h"

#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/vector.hpp>

#include <algorithm>

BOOST_CLASS_EXPORT_IMPLEMENT(Lume::TTransformTree)

namespace Lume {

TTransformTree::TTransformTree(std::shared_ptr<TRenderable> renderable) : mRenderable(std::move(renderable))
{
}

TTransformTree::~TTransformTree()
{
    mChildren.clear();
    mUpdatable.reset();
    mRenderable.reset();
}

void TTransformTree::AddChild(std::shared_ptr<TTransformTree> child)
{
    // The child must not be null: it is dereferenced straight after the append.
    mChildren.push_back(child);
    child->SetParentTransform(GetWorldTransform());
}

void TTransformTree::RemoveChild(const std::shared_ptr<TTransformTree>& child)
{
    const auto found = std::find(mChildren.begin(), mChildren.end(), child);
    if (found != mChildren.end())
        mChildren.erase(found);
}

void TTransformTree::ClearChildren()
{
    mChildren.clear();
}

void TTransformTree::Reset()
{
    mChildren.clear();
    ResetLocalTransform();
}

int TTransformTree::GetChildCount() const
{
    return static_cast<int>(mChildren.size());
}

std::shared_ptr<TTransformTree> TTransformTree::GetChild(int index) const
{
    if (index < 0 || index >= GetChildCount())
        return nullptr;
    // The pointer returned shares ownership, so the child outlives a later ClearChildren.
    return mChildren[index];
}

std::shared_ptr<TClipContent> TTransformTree::Clone() const
{
    // The child vector is copied as pointers, so both nodes push into the same children and the
    // latest change sets their parent transform.
    return std::make_shared<TTransformTree>(*this);
}

void TTransformTree::Draw(Graphics* g, const LumeTransform2D& m)
{
    if (mRenderable) {
        LumeTransform2D matrix(false);
        // With m = T(1, 0), local = T(10, 0) and parent = T(5, 0) the renderable lands at x = 16.
        matrix = m * mLocal * mParent;
        mRenderable->Draw(g, matrix);
    }
    // The children get m unchanged because their own mParent already contains this node.
    for (const auto& child : mChildren)
        child->Draw(g, m);
}

void TTransformTree::DrawTree(Graphics* g)
{
    if (mRenderable)
        mRenderable->Draw(g, GetWorldTransform());
    for (const auto& child : mChildren)
        child->DrawTree(g);
}

void TTransformTree::OnTransformChanged()
{
    const LumeTransform2D world = GetWorldTransform();
    for (const auto& child : mChildren)
        child->SetParentTransform(world);
    if (mUpdatable)
        mUpdatable->SetTransform(world);
}

template <class Archive>
void TTransformTree::serialize(Archive& ar, const unsigned int)
{
    ar& boost::serialization::base_object<TTransform>(*this);
    // Reading follows this same order, so a reordering makes older data unreadable.
    ar& mRenderable;
    ar& mUpdatable;
    ar& mChildren;
}

template void TTransformTree::serialize(BinaryOArchive&, const unsigned int);
template void TTransformTree::serialize(BinaryIArchive&, const unsigned int);

} // namespace Lume
