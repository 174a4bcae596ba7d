/*
 * Pins down how a tree of clips behaves: draw and update order, the way colours, modifiers and
 * offsets travel down the tree, and the rules for adding, moving, replacing, removing, finding and
 * cloning children. The cases build small trees under the fixture's root, attach contents that log
 * what is done to them, drive the root with Draw or Update, then compare the shared log gCalls or
 * the tree itself with the expected result. Because the log keeps growing, a test that looks at
 * one particular pass clears it just before that pass.
 */
#include "ClipsTestContents.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "scene/Fader.h"
#include "scene/PathWalker.h"
#include "scene/SimplePhysic.h"

#include <gtest/gtest.h>

namespace {

using namespace ClipsTest;
using Lume::Color;
using Lume::LumeVector2;

std::shared_ptr<LoggingContent> Logging(const std::string& name)
{
    return std::make_shared<LoggingContent>(name);
}

// The log is global and outlives a fixture, so it is emptied on both sides of a test. mScene must
// stay declared before mRoot, since members are initialised in declaration order and mRoot's
// initialiser passes mScene on.
class ClipTest : public ::testing::Test {
protected:
    void SetUp() override { gCalls.clear(); }
    void TearDown() override { gCalls.clear(); }

    std::shared_ptr<Scene> mScene = Scene::Create();
    std::shared_ptr<Clip> mRoot = Clip::Create("_root", mScene);
};

TEST_F(ClipTest, ChildrenDrawInOrderBeforeTheParentsContent)
{
    const auto parent = mRoot->AddChild(Logging("P"), "P");
    parent->AddChild(Logging("A"), "A");
    parent->AddChild(Logging("B"), "B");
    mRoot->Draw(nullptr);
    EXPECT_EQ(Calls("draw"), (std::vector<std::string>{"A", "B", "P"}));

    // GetChild(1) is B. The bottom is the front of the child list, so B moves to index 0 and is
    // drawn first, under A.
    parent->MoveChildToBottom(parent->GetChild(1));
    gCalls.clear();
    mRoot->Draw(nullptr);
    EXPECT_EQ(Calls("draw"), (std::vector<std::string>{"B", "A", "P"}));
}

// Hiding a clip stops the drawing of its whole subtree and leaves its modifier unstepped, while
// contents go on receiving updates.
TEST_F(ClipTest, AnInvisibleClipDrawsNothingButStillUpdates)
{
    const auto parent = mRoot->AddChild(Logging("P"), "P");
    parent->AddChild(Logging("A"), "A");
    auto modifier = std::make_shared<FixedModifier>(Lume::MakeTranslationTransform(1, 0));
    parent->SetModifier(modifier);
    parent->SetVisible(false);
    mRoot->Draw(nullptr);
    EXPECT_TRUE(Calls("draw").empty());
    EXPECT_EQ(modifier->mUpdates, 0);
    mRoot->Update(0.01f);
    // Updates run parent first, the reverse of the draw order, in which P comes after A.
    EXPECT_EQ(Calls("update"), (std::vector<std::string>{"P", "A"}));
    parent->Show(true);
    mRoot->Draw(nullptr);
    // The hidden draw left the count at 0; one Update and one visible Draw together bring it to 1.
    EXPECT_EQ(modifier->mUpdates, 1);
    EXPECT_EQ(Calls("draw").size(), 2u);
}

TEST_F(ClipTest, AFaderAtHalfAlphaReachesTheWholeSubtree)
{
    auto fader = std::make_shared<Lume::TFader>();
    fader->SetAlpha(0.5f);
    const auto parent = mRoot->AddChild(Logging("P"), "P");
    parent->SetFader(fader);
    const auto child = parent->AddChild(Logging("C"), "C");
    child->SetOwnColor(Color(128, 128, 128, 255));
    gCalls.clear();
    mRoot->Draw(nullptr);
    const auto content = std::dynamic_pointer_cast<LoggingContent>(child->GetContent());
    // The fader's 0.5 gives 255 * 0.5 = 127.5, cut to 127. The child's own grey of 128 is
    // multiplied by the parent's white and stays 128, while its alpha becomes 127.
    EXPECT_EQ(content->mColor, Color(128, 128, 128, 127));
    EXPECT_EQ(std::dynamic_pointer_cast<LoggingContent>(parent->GetContent())->mColor, Color(255, 255, 255, 127));
    EXPECT_EQ(std::static_pointer_cast<Clip>(parent)->GetInheritedColor().mAlpha, 127);

    // 127/255 is not 0.5, so the colours are pushed again on every draw.
    gCalls.clear();
    mRoot->Draw(nullptr);
    EXPECT_EQ(Calls("color").size(), 2u);

    // This drops the last strong reference, as the clip holds its fader weakly. With the fader
    // gone, the next draw has no alpha to apply and pushes no colours.
    fader.reset();
    gCalls.clear();
    mRoot->Draw(nullptr);
    EXPECT_TRUE(Calls("color").empty());
}

TEST_F(ClipTest, ColoursMultiplyDownFromSetColor)
{
    const auto parent = mRoot->AddChild(Logging("P"), "P");
    const auto child = parent->AddChild(Logging("C"), "C");
    // The integer is packed as alpha, red, green, blue: 0x80 is alpha 128 and 0xFF is red 255. The
    // literal does not fit a signed int, hence the cast. The child's content has the new colour at
    // once, without a Draw in between.
    parent->SetColor(static_cast<int>(0x80FF0000u));
    EXPECT_EQ(std::dynamic_pointer_cast<LoggingContent>(child->GetContent())->mColor, Color(255, 0, 0, 128));
    child->SetOwnColor(Color(128, 255, 255, 255));
    // Channel by channel, the own colour times the inherited one: red 128 * 255 / 255 = 128, green
    // and blue 255 * 0 = 0, alpha 255 * 128 / 255 = 128.
    EXPECT_EQ(std::dynamic_pointer_cast<LoggingContent>(child->GetContent())->mColor, Color(128, 0, 0, 128));
}

TEST_F(ClipTest, ModifiersAndOffsetsMoveTheDrawButNotThePosition)
{
    const auto parent = mRoot->AddChild(Logging("P"), "P");
    parent->SetTranslation(100, 0);
    parent->SetModifier(std::make_shared<FixedModifier>(Lume::MakeTranslationTransform(10, 0)));
    const auto child = parent->AddChild(Logging("C"), "C");
    child->SetTranslation(5, 0);

    gCalls.clear();
    mRoot->Draw(nullptr);
    std::vector<LumeVector2> draws;
    for (const Call& call : gCalls)
        if (call.what == "draw")
            draws.push_back(Translation(call.matrix));
    ASSERT_EQ(draws.size(), 2u);
    // Children draw first, so draws[0] is the child: 100 from the parent, 10 from the parent's
    // modifier and 5 of its own. The parent's content follows at 100 + 10.
    EXPECT_EQ(draws[0].x, 115.0f);
    EXPECT_EQ(draws[1].x, 110.0f);
    // GetPosition reports the local translation without the modifier, whereas the child's world
    // position does include its parent's modifier.
    EXPECT_EQ(parent->GetPosition().x, 100.0f);
    EXPECT_EQ(child->GetWorldPosition().x, 115.0f);

    gCalls.clear();
    // The draw offset is added once for the whole tree, not once per level: 115 + 3 = 118 and 110
    // + 3 = 113, with y at 4 for both.
    mRoot->Draw(nullptr, 3, 4);
    draws.clear();
    for (const Call& call : gCalls)
        if (call.what == "draw")
            draws.push_back(Translation(call.matrix));
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].x, 118.0f);
    EXPECT_EQ(draws[0].y, 4.0f);
    EXPECT_EQ(draws[1].x, 113.0f);
    EXPECT_EQ(draws[1].y, 4.0f);
}

TEST_F(ClipTest, ApplyModifierBakesTheModifierIntoTheLocalTransform)
{
    mRoot->SetTranslation(1, 2);
    // Without a modifier the call must leave the transform as it is.
    mRoot->ApplyModifier();
    EXPECT_EQ(mRoot->GetPosition().x, 1.0f);
    auto modifier = std::make_shared<FixedModifier>(Lume::MakeTranslationTransform(10, 0));
    mRoot->SetModifier(modifier);
    mRoot->ApplyModifier();
    // The local 1 plus the modifier's 10. Baking takes the modifier's transform as it stands and
    // does not step it, so its update count remains 0.
    EXPECT_EQ(mRoot->GetPosition().x, 11.0f);
    EXPECT_EQ(modifier->mUpdates, 0);
}

// Either refused call would close a cycle in the tree. A refusal is silent and keeps the old
// parent; a null parent, by contrast, is accepted and detaches the clip.
TEST_F(ClipTest, SetParentRefusesItselfAndItsDescendants)
{
    const auto a = mRoot->AddChild(nullptr, "A");
    const auto b = a->AddChild(nullptr, "B");
    a->SetParent(a);
    a->SetParent(b);
    EXPECT_EQ(a->GetParent(), mRoot);
    EXPECT_TRUE(b->IsWithin(mRoot.get()));
    EXPECT_FALSE(mRoot->IsWithin(b.get()));
    b->SetParent(nullptr);
    EXPECT_EQ(b->GetParent(), nullptr);
}

TEST_F(ClipTest, NamedDuplicatesAreRefusedByEveryAddForm)
{
    const auto a = mRoot->AddChild(nullptr, "A");
    // A copy takes its source's name, so copying this clip under the root collides with the
    // existing A.
    const auto source = Clip::Create("A");
    EXPECT_EQ(mRoot->AddChild(nullptr, "A"), nullptr);
    EXPECT_EQ(mRoot->AddChild(Logging("x"), "A"), nullptr);
    EXPECT_EQ(mRoot->AddChildAfter(a, nullptr, "A"), nullptr);
    EXPECT_EQ(mRoot->AddChildCopy(source), nullptr);
    EXPECT_EQ(mRoot->AddChildCopyAfter(a, source), nullptr);
    EXPECT_EQ(mRoot->AddChildCopy(nullptr), nullptr);
    EXPECT_EQ(mRoot->GetChildCount(), 1);

    // Unnamed clips are exempt from the duplicate check, so several can sit side by side: 1 + 3 =
    // 4 children.
    EXPECT_NE(mRoot->AddChild(nullptr, ""), nullptr);
    EXPECT_NE(mRoot->AddChild(nullptr, ""), nullptr);
    EXPECT_NE(mRoot->AddChildCopy(Clip::Create("")), nullptr);
    EXPECT_EQ(mRoot->GetChildCount(), 4);
}

TEST_F(ClipTest, AfterFormsInsertAfterTheReferenceOrLast)
{
    const auto a = mRoot->AddChild(nullptr, "A");
    const auto b = mRoot->AddChild(nullptr, "B");
    const auto c = mRoot->AddChildAfter(a, nullptr, "C");
    // The reference clip is not a child of the root, so the copy of D goes to the end: A, C, B,
    // then D.
    const auto d = mRoot->AddChildCopyAfter(Clip::Create("other"), Clip::Create("D"));
    const auto names = [&] {
        std::string text;
        for (int i = 0; i < mRoot->GetChildCount(); ++i)
            text += mRoot->GetChild(i)->GetName();
        return text;
    };
    EXPECT_EQ(names(), "ACBD");
    // An unknown reference still moves the child, here to the end. An unknown child is different:
    // moving the stranger to the top below changes nothing and does not adopt it.
    mRoot->MoveChildAfter(a, Clip::Create("stranger"));
    EXPECT_EQ(names(), "CBDA");
    mRoot->MoveChildAfter(a, c);
    EXPECT_EQ(names(), "CABD");
    mRoot->MoveChildToTop(c);
    EXPECT_EQ(names(), "ABDC");
    mRoot->MoveChildToTop(Clip::Create("stranger"));
    EXPECT_EQ(names(), "ABDC");
    EXPECT_EQ(mRoot->GetChild(-1), nullptr);
    EXPECT_EQ(mRoot->GetChild(mRoot->GetChildCount()), nullptr);
}

TEST_F(ClipTest, ReplaceChildKeepsTheSlotAndOptionallyTheTransforms)
{
    mRoot->SetTranslation(7, 0);
    mRoot->AddChild(nullptr, "A");
    const auto menu = mRoot->AddChild(nullptr, "Menu");
    mRoot->AddChild(nullptr, "B");
    menu->SetTranslation(30, 40);

    // With false the newcomer starts at its own origin, not at the old clip's 30, 40. Its world x
    // of 7 comes from the root alone.
    const auto fresh = mRoot->ReplaceChild(Logging("new"), "Menu", false);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(mRoot->GetChild(1), fresh);
    EXPECT_EQ(fresh->GetPosition().x, 0.0f);
    EXPECT_EQ(fresh->GetWorldPosition().x, 7.0f);
    EXPECT_EQ(menu->GetParent(), nullptr);
    EXPECT_EQ(fresh->GetParent(), mRoot);
    EXPECT_EQ(fresh->GetScene().lock(), mScene);

    // The transform kept is that of the clip being replaced now, which is the fresh one at 0, not
    // the first Menu at 30.
    const auto kept = mRoot->ReplaceChild(Logging("kept"), "Menu", true);
    EXPECT_EQ(mRoot->GetChild(1), kept);
    EXPECT_EQ(kept->GetPosition().x, 0.0f);
    mRoot->GetChild(1)->SetTranslation(30, 40);
    const auto copy = mRoot->ReplaceChildWithCopy(Clip::Create("source"), "Menu", true);
    ASSERT_NE(copy, nullptr);
    // The copy takes over the name of the slot, not that of its source, so later lookups by "Menu"
    // still find it.
    EXPECT_EQ(copy->GetName(), "Menu");
    EXPECT_EQ(copy->GetPosition().y, 40.0f);

    // Refused replacements return null and leave the list at three: an empty or unknown target
    // name, an unnamed source, and a null source.
    EXPECT_EQ(mRoot->ReplaceChild(Logging("x"), "", false), nullptr);
    EXPECT_EQ(mRoot->ReplaceChild(Logging("x"), "Missing", false), nullptr);
    EXPECT_EQ(mRoot->ReplaceChildWithCopy(Clip::Create(""), "Menu", false), nullptr);
    EXPECT_EQ(mRoot->ReplaceChildWithCopy(nullptr, "Menu", false), nullptr);
    EXPECT_EQ(mRoot->GetChildCount(), 3);
}

TEST_F(ClipTest, RemovingChildren)
{
    const auto content = Logging("x");
    const auto a = mRoot->AddChild(content, "A");
    const auto a2 = mRoot->AddChild(nullptr, "");
    // An unnamed child exists at this point, yet an empty name must not match it; such a child is
    // removed by pointer instead.
    EXPECT_FALSE(mRoot->RemoveChild(std::string()));
    EXPECT_FALSE(mRoot->RemoveChild("Missing"));
    EXPECT_TRUE(mRoot->RemoveChildByContent(content));
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_FALSE(mRoot->RemoveChildByContent(content));
    EXPECT_FALSE(mRoot->RemoveChild(a));
    EXPECT_TRUE(mRoot->RemoveChild(a2));
    EXPECT_EQ(mRoot->GetChildCount(), 0);
}

TEST_F(ClipTest, PathsAndTransformsOfClips)
{
    const auto a = mRoot->AddChild(nullptr, "A");
    const auto b = a->AddChild(nullptr, "B");
    // A path starts with the topmost clip's own name, but FindChild takes a path relative to the
    // clip it is called on, and matches case.
    EXPECT_EQ(b->GetPath(), "_root.A.B");
    EXPECT_EQ(mRoot->GetPath(), "_root");
    EXPECT_EQ(mRoot->FindChild("A.B"), b);
    EXPECT_EQ(mRoot->FindChild("A.b"), nullptr);
    EXPECT_EQ(mRoot->FindChild(""), nullptr);

    // The transform of a clip under shared ownership is the clip itself seen as its base class, so
    // changes made through it move the clip.
    EXPECT_EQ(b->GetTransform().get(), static_cast<Lume::TTransform*>(static_cast<Clip*>(b.get())));
    // This clip lives on the stack with no shared owner, so it cannot hand out a shared pointer to
    // itself. GetTransform gives a separate, non-null transform instead, and moving that leaves
    // the clip at 0.
    Clip unowned("loose", nullptr);
    const auto detached = unowned.GetTransform();
    ASSERT_NE(detached, nullptr);
    detached->SetTranslation(5, 5);
    EXPECT_EQ(unowned.GetPosition().x, 0.0f);
}

TEST_F(ClipTest, ClearDetachesChildrenAndDropsTheContentRemoveAllChildrenKeepsIt)
{
    mRoot->SetContent(Logging("root"));
    const auto a = mRoot->AddChild(nullptr, "A");
    mRoot->RemoveAllChildren();
    EXPECT_EQ(mRoot->GetChildCount(), 0);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_NE(mRoot->GetContent(), nullptr);
    const auto b = mRoot->AddChild(nullptr, "B");
    mRoot->Clear();
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_EQ(mRoot->GetContent(), nullptr);
}

TEST_F(ClipTest, CloneCopiesThreeLevels)
{
    auto fader = std::make_shared<Lume::TFader>();
    const auto a = mRoot->AddChild(Logging("a"), "A");
    a->SetFader(fader);
    a->SetModifier(std::make_shared<FixedModifier>(Lume::MakeTranslationTransform(2, 0)));
    a->SetTranslation(3, 4);
    // The flag makes this content one that yields no copy. The cloned B then has a null content,
    // but the clip and its child C are still cloned.
    const auto b = a->AddChild(std::make_shared<LoggingContent>("b", false), "B");
    const auto c = b->AddChild(Logging("c"), "C");

    const auto copy = std::static_pointer_cast<Clip>(a->CloneClip());
    EXPECT_EQ(copy->GetParent(), nullptr);
    EXPECT_EQ(copy->GetName(), "A");
    EXPECT_EQ(copy->GetPosition().x, 3.0f);
    // The clone refers to the same fader and scene as its source, but gets its own modifier and
    // its own content.
    EXPECT_EQ(copy->GetFader().lock(), fader);
    EXPECT_EQ(copy->GetScene().lock(), mScene);
    ASSERT_NE(copy->GetModifier(), nullptr);
    EXPECT_NE(copy->GetModifier(), a->GetModifier());
    EXPECT_EQ(std::dynamic_pointer_cast<LoggingContent>(copy->GetContent())->mName, "a'");

    const auto copyB = copy->GetChild(0);
    ASSERT_NE(copyB, nullptr);
    EXPECT_NE(copyB, b);
    EXPECT_EQ(copyB->GetParent(), copy);
    EXPECT_EQ(copyB->GetContent(), nullptr);
    const auto copyC = copyB->GetChild(0);
    ASSERT_NE(copyC, nullptr);
    EXPECT_NE(copyC, c);
    EXPECT_EQ(copyC->GetParent(), copyB);
    EXPECT_EQ(copyC->GetPath(), "A.B.C");
    EXPECT_EQ(c->GetPath(), "_root.A.B.C");
    // The copy's root hands itself to new children.
    EXPECT_EQ(copy->AddChild(nullptr, "D")->GetParent(), copy);
}

TEST_F(ClipTest, AContentRemovingItsOwnClipDuringUpdate)
{
    const auto remover = std::make_shared<SelfRemovingContent>();
    remover->mParent = mRoot;
    remover->mClipName = "Doomed";
    // Held weakly so that the test does not keep the clip alive itself; otherwise expired() could
    // not show that the removal released it.
    std::weak_ptr<ClipBase> doomed = mRoot->AddChild(remover, "Doomed");
    doomed.lock()->AddChild(Logging("under"), "Under");
    mRoot->AddChild(Logging("after"), "After");
    mRoot->Update(0.01f);
    EXPECT_TRUE(doomed.expired());
    EXPECT_EQ(mRoot->GetChildCount(), 1);
    // The removed clip survives until its own update is done, so its child is still updated. The
    // sibling After stays in the tree but misses this pass.
    EXPECT_EQ(Calls("update"), (std::vector<std::string>{"under"}));
}

TEST_F(ClipTest, APathWalkerAndAFallingBodyMoveAClipWithItsChildren)
{
    const auto walked = Clip::Create("Walked", mScene);
    walked->SetTranslation(10, 10);
    const auto rider = walked->AddChild(nullptr, "Rider");
    rider->SetTranslation(1, 0);
    PathWalker walker(walked);
    walker.Add(LinePath(1.0f, LumeVector2(100, 0)));
    walker.mUpdate(0.5f);
    // The path is relative to where the clip stands: half of the one-second line adds 50 to the
    // starting 10. The rider keeps its local 1 and ends at 61.
    EXPECT_FLOAT_EQ(walked->GetPosition().x, 60.0f);
    EXPECT_FLOAT_EQ(rider->GetWorldPosition().x, 61.0f);
    EXPECT_EQ(walker.GetTarget(), std::static_pointer_cast<Lume::TTransform>(walked));

    const auto falling = Clip::Create("Falling", mScene);
    falling->SetTranslation(50, 100);
    const auto passenger = falling->AddChild(nullptr, "Passenger");
    passenger->SetTranslation(0, 5);
    Lume::TSimplePhysic body(LumeVector2(10, 10), falling);
    // The body takes its starting position from the clip rather than resetting it.
    EXPECT_EQ(body.GetPosition().y, 100.0f);
    body.Update(0.1f);
    EXPECT_GT(falling->GetPosition().y, 100.0f);
    EXPECT_FLOAT_EQ(passenger->GetWorldPosition().y, falling->GetPosition().y + 5.0f);
}

} // namespace
