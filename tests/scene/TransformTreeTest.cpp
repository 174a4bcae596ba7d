/*
 * Checks a tree of transform nodes that may each carry a renderable and an updatable. A change to
 * a node is passed down at once, so children always hold their parent's current world transform
 * and an updatable receives its node's new one. Drawing visits a node's renderable first and then
 * its children. Recorded draws go into the shared gDraws list, which has to be emptied before each
 * pass that is checked.
 */
#include "SceneTestContents.h"
#include "scene/TransformTree.h"

#include <gtest/gtest.h>

namespace Lume {
namespace {

using SceneTest::gDraws;
using SceneTest::RecordingRenderable;
using SceneTest::RecordingUpdatable;

// Counts the notifications and then passes the call on, so that the tree's own handling of a
// change still runs.
class CountingTree : public TTransformTree {
public:
    void OnTransformChanged() override
    {
        ++mChanges;
        TTransformTree::OnTransformChanged();
    }
    int mChanges = 0;
};

// Stores the product as a LumeTransform2D, which can be compared with a recorded matrix or
// multiplied again. The order of the arguments matters.
LumeTransform2D Product(const LumeTransform2D& a, const LumeTransform2D& b)
{
    LumeTransform2D result;
    result = a * b;
    return result;
}

TEST(TransformTreeTest, AFreshNodeIsEmpty)
{
    TTransformTree node;
    EXPECT_EQ(node.GetWorldTransform(), LumeTransform2D());
    EXPECT_EQ(node.GetChildCount(), 0);
    // An index out of range, negative or too large, gives null.
    EXPECT_EQ(node.GetChild(0), nullptr);
    EXPECT_EQ(node.GetChild(-1), nullptr);
    EXPECT_EQ(node.GetRenderable(), nullptr);
    EXPECT_EQ(node.GetUpdatable(), nullptr);
}

TEST(TransformTreeTest, ChangesReachChildrenGrandchildrenAndTheUpdatableAtOnce)
{
    auto grandchild = std::make_shared<TTransformTree>();
    auto child = std::make_shared<TTransformTree>();
    child->AddChild(grandchild);
    TTransformTree root;
    root.SetLocalTransform(MakeTranslationTransform(5, 5));
    // The grandchild was attached before its parent joined the root, so adding a child has to
    // update the whole branch below it.
    root.AddChild(child);
    EXPECT_EQ(child->GetParentTransform(), MakeTranslationTransform(5, 5));
    EXPECT_EQ(grandchild->GetParentTransform(), MakeTranslationTransform(5, 5));

    auto updatable = std::make_shared<RecordingUpdatable>();
    child->SetUpdatable(updatable);
    EXPECT_TRUE(updatable->mTransforms.empty()) << "setting hands nothing over";
    // Each of the two changes hands over one world transform: (5 + 1, 5 + 2) = (6, 7), then (10 +
    // 1, 0 + 2) = (11, 2) when only the root moves.
    child->SetTranslation(1, 2);
    root.SetTranslation(10, 0);
    ASSERT_EQ(updatable->mTransforms.size(), 2u);
    EXPECT_EQ(updatable->mTransforms[0], MakeTranslationTransform(6, 7));
    EXPECT_EQ(updatable->mTransforms[1], MakeTranslationTransform(11, 2));
    EXPECT_EQ(grandchild->GetWorldTransform(), MakeTranslationTransform(11, 2));
    EXPECT_EQ(child->GetUpdatable(), updatable);
}

TEST(TransformTreeTest, DrawTakesCallerLocalParentAndDrawTreeTheWorldTransform)
{
    auto node = std::make_shared<TTransformTree>(std::make_shared<RecordingRenderable>("node"));
    auto child = std::make_shared<TTransformTree>(std::make_shared<RecordingRenderable>("child"));
    child->SetLocalTransform(MakeTranslationTransform(0, 3));
    node->AddChild(child);
    // A rotation and a translation do not commute, so a wrong order of factors shows up in the
    // matrices.
    const LumeTransform2D parent = MakeRotationTransform(DegreesToRadians(90));
    const LumeTransform2D local = MakeTranslationTransform(10, 0);
    const LumeTransform2D m = MakeScaleTransform(2, 1);
    node->SetParentTransform(parent);
    node->SetLocalTransform(local);

    gDraws.clear();
    node->Draw(nullptr, m);
    ASSERT_EQ(gDraws.size(), 2u);
    EXPECT_EQ(gDraws[0].name, "node") << "the renderable draws before the children";
    EXPECT_EQ(gDraws[0].matrix, Product(Product(m, local), parent));
    EXPECT_EQ(gDraws[1].name, "child");
    // The child gets the caller's matrix as it came, not the node's product. Its own parent
    // transform already contains the node's world transform, which would otherwise be applied
    // twice.
    EXPECT_EQ(gDraws[1].matrix,
              Product(Product(m, child->GetLocalTransform()), child->GetParentTransform()));
    EXPECT_NE(gDraws[0].matrix, Product(parent, local)) << "the two products differ here";

    gDraws.clear();
    node->DrawTree(nullptr);
    ASSERT_EQ(gDraws.size(), 2u);
    EXPECT_EQ(gDraws[0].matrix, Product(parent, local));
    EXPECT_EQ(gDraws[1].matrix, child->GetWorldTransform());
    // The list outlives this test, so nothing is left in it.
    gDraws.clear();
}

TEST(TransformTreeTest, CloneSharesContentsAndChildren)
{
    auto renderable = std::make_shared<RecordingRenderable>("r");
    TTransformTree node(renderable);
    node.SetTranslation(3, 4);
    node.AddChild(std::make_shared<TTransformTree>());
    node.AddChild(std::make_shared<TTransformTree>());

    const auto clone = std::dynamic_pointer_cast<TTransformTree>(node.Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetLocalTransform(), node.GetLocalTransform());
    EXPECT_EQ(clone->GetRenderable(), renderable);
    ASSERT_EQ(clone->GetChildCount(), 2);
    // Only the node itself is new; the child list holds the same objects. Moving a child through
    // the clone therefore moves it in the original too.
    clone->GetChild(1)->SetTranslation(9, 9);
    EXPECT_EQ(node.GetChild(1)->GetPosition(), LumeVector2(9, 9));
    EXPECT_EQ(clone->GetChild(0), node.GetChild(0));
}

TEST(TransformTreeTest, RemoveChildDropsOnlyTheFirstOccurrence)
{
    TTransformTree node;
    auto twice = std::make_shared<TTransformTree>();
    auto other = std::make_shared<TTransformTree>();
    // The same child may be added more than once. Removing it takes out the first entry and keeps
    // the order of the rest: twice, other, twice becomes other, twice.
    node.AddChild(twice);
    node.AddChild(other);
    node.AddChild(twice);
    node.SetTranslation(1, 1);
    node.RemoveChild(twice);
    ASSERT_EQ(node.GetChildCount(), 2);
    EXPECT_EQ(node.GetChild(0), other);
    EXPECT_EQ(node.GetChild(1), twice);

    node.RemoveChild(std::make_shared<TTransformTree>());
    EXPECT_EQ(node.GetChildCount(), 2) << "an absent child changes nothing";
    node.RemoveChild(other);
    // The removed node is no longer told about changes, so this move must not reach it.
    node.SetTranslation(7, 7);
    EXPECT_EQ(other->GetParentTransform(), MakeTranslationTransform(1, 1)) << "a removed node keeps its last parent";
}

TEST(TransformTreeTest, ResetAndClearChildren)
{
    CountingTree node;
    node.AddChild(std::make_shared<TTransformTree>());
    node.SetTranslation(4, 4);
    // Taken after the setup, because the calls above may notify as well.
    const int changes = node.mChanges;
    node.Reset();
    EXPECT_EQ(node.mChanges, changes) << "Reset does not notify";
    EXPECT_EQ(node.GetLocalTransform(), LumeTransform2D());
    EXPECT_EQ(node.GetChildCount(), 0);

    // Reset has already emptied the list, so a child is added again to give ClearChildren
    // something to remove.
    node.AddChild(std::make_shared<TTransformTree>());
    node.ClearChildren();
    EXPECT_EQ(node.GetChildCount(), 0);
}

} // namespace
} // namespace Lume
