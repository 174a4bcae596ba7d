// The item-use animations on a bare transform tree and command queue: the
// pivot's angle at the steps' ends, the rig's removal, and the registered
// names surviving a save.
#include "objects/ItemsUseAnimations.h"

#include "registry/BinaryArchive.h"
#include "registry/BoundCalls.h"
#include "registry/FunctionInfo.h"
#include "registry/SavedState.h"
#include "registry/StoredPointers.h"
#include "scene/CommandControllers.h"
#include "scene/CommandManager.h"
#include "scene/Transform.h"
#include "scene/TransformTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Lume::LumeTransform2D;
using Lume::TTransform;
using Lume::TTransformTree;
using UseAnimFunction = std::function<void(std::shared_ptr<TTransformTree>, TCommandManager&)>;

// The pivot's local transform after turning by degrees from rest.
LumeTransform2D UseAnimPivotAt(float degrees)
{
    TTransform expected;
    expected.SetTranslation(40.0f, 40.0f);
    expected.Rotate(degrees);
    return expected.GetLocalTransform();
}

void ExpectUseAnimMatrixNear(const LumeTransform2D& actual, const LumeTransform2D& expected, const char* what)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_NEAR(actual.m[row][column], expected.m[row][column], 1e-4)
                << what << ": element " << row << "," << column;
}

struct UseAnimCheck {
    int steps;     // 10 ms update steps from the start
    float degrees; // the pivot's angle then
};

struct UseAnimCase {
    const char* name;
    void (*animation)(std::shared_ptr<TTransformTree>, TCommandManager&);
    std::vector<UseAnimCheck> checks;
    int removalStep;
};

TEST(ItemsUseAnimationsTest, ThePivotTurnsInStepsAndLeavesWhenTheLastStepEnds)
{
    const std::vector<UseAnimCase> cases = {
        {"hammer", &ItemsUseAnimations::mHammerAnim, {{20, -24.0f}, {40, -48.0f}, {50, 0.0f}, {60, 48.0f}, {80, 24.0f}},
         100},
        {"machete", &ItemsUseAnimations::mMacheteAnim, {{20, 24.0f}, {40, 0.0f}, {60, 24.0f}, {70, 12.0f}}, 80},
    };
    for (const UseAnimCase& test : cases) {
        SCOPED_TRACE(test.name);
        auto node = std::make_shared<TTransformTree>();
        node->SetTranslation(100.0f, 200.0f);
        TCommandManager commands;
        test.animation(node, commands);

        ASSERT_EQ(node->GetChildCount(), 1);
        const std::shared_ptr<TTransformTree> pivot = node->GetChild(0);
        ASSERT_EQ(pivot->GetChildCount(), 1);
        const std::shared_ptr<TTransformTree> back = pivot->GetChild(0);
        // At rest the image drawn at the back node stays where the item is.
        ExpectUseAnimMatrixNear(back->GetWorldTransform(), node->GetWorldTransform(), "back node at rest");

        int step = 0;
        for (const UseAnimCheck& check : test.checks) {
            for (; step < check.steps; ++step)
                commands.Update(0.01f);
            SCOPED_TRACE(check.steps);
            ASSERT_EQ(node->GetChildCount(), 1);
            ExpectUseAnimMatrixNear(pivot->GetLocalTransform(), UseAnimPivotAt(check.degrees), "pivot");
        }
        for (; step < test.removalStep; ++step)
            commands.Update(0.01f);
        ExpectUseAnimMatrixNear(pivot->GetLocalTransform(), UseAnimPivotAt(0.0f), "pivot at the end");
        // The queue counts its delays and durations down in float steps of
        // 0.01, which leave a hair of the last turn for the next pass: the turn
        // ends there, and the rig goes in the same pass, after it.
        EXPECT_EQ(node->GetChildCount(), 1) << "removed before the last turn ended";
        commands.Update(0.01f);
        EXPECT_EQ(node->GetChildCount(), 0);
        EXPECT_EQ(pivot->GetChildCount(), 1);
        ExpectUseAnimMatrixNear(pivot->GetLocalTransform(), UseAnimPivotAt(0.0f), "pivot removed");
        EXPECT_TRUE(commands.GetCommands().empty());
    }
}

TEST(ItemsUseAnimationsTest, AnAnimationSavedMidwayGoesOnAfterALoad)
{
    auto node = std::make_shared<TTransformTree>();
    TCommandManager commands;
    ItemsUseAnimations::mHammerAnim(node, commands);
    for (int step = 0; step < 20; ++step)
        commands.Update(0.01f);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(Lume::SaveToBytes(bytes, "animation", [&](Lume::BinaryOArchive& ar) { ar << commands; }));
    TCommandManager loaded;
    ASSERT_TRUE(Lume::LoadFromBytes(bytes, "animation.sav", [&](Lume::BinaryIArchive& ar) { ar >> loaded; }));
    Lume::ClearPendingFixups();
    ASSERT_EQ(loaded.GetCommands().size(), 4u);
    // The turns come back with their controller and the pivot they turn; the
    // removal, not registered, comes back as a command without a call.
    using RotationBinder = Lume::SharedMemberBinder<void (cRotationControler::*)(float)>;
    const auto* binder = loaded.GetCommands()[0]->GetProgressFunction().target<RotationBinder>();
    ASSERT_NE(binder, nullptr);
    const std::shared_ptr<TTransform> pivot = binder->target->transform;
    ASSERT_NE(pivot, nullptr);
    ExpectUseAnimMatrixNear(pivot->GetLocalTransform(), UseAnimPivotAt(-24.0f), "loaded pivot");
    for (int step = 20; step < 40; ++step)
        loaded.Update(0.01f);
    ExpectUseAnimMatrixNear(pivot->GetLocalTransform(), UseAnimPivotAt(-48.0f), "loaded pivot at 0.4 s");
    for (int step = 40; step < 101; ++step)
        loaded.Update(0.01f);
    ExpectUseAnimMatrixNear(pivot->GetLocalTransform(), UseAnimPivotAt(0.0f), "loaded pivot at the end");
    EXPECT_TRUE(loaded.GetCommands().empty());
    // The live rig is not the loaded one: it stays where the save left it.
    ExpectUseAnimMatrixNear(node->GetChild(0)->GetLocalTransform(), UseAnimPivotAt(-24.0f), "live pivot");
}

TEST(ItemsUseAnimationsTest, AnEmptyNodeQueuesNothing)
{
    TCommandManager commands;
    ItemsUseAnimations::mHammerAnim(nullptr, commands);
    ItemsUseAnimations::mMacheteAnim(nullptr, commands);
    EXPECT_TRUE(commands.GetCommands().empty());
}

TEST(ItemsUseAnimationsTest, TheAnimationsAreSavedByTheirNames)
{
    for (const char* name : {"ItemsUseAnimations::mHammerAnim", "ItemsUseAnimations::mMacheteAnim"})
        EXPECT_NE(Lume::nsFunctionInfo::FindFunctionInfoByName(name), nullptr) << name;

    const UseAnimFunction saved = Lume::BindFree(&ItemsUseAnimations::mHammerAnim);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(Lume::SaveToBytes(bytes, "animation",
                                  [&](Lume::BinaryOArchive& ar) { Lume::SaveBoostFunction(ar, saved); }));
    UseAnimFunction loaded;
    ASSERT_TRUE(Lume::LoadFromBytes(bytes, "animation.sav",
                                    [&](Lume::BinaryIArchive& ar) { Lume::LoadBoostFunction(ar, loaded); }));
    Lume::ClearPendingFixups();
    ASSERT_TRUE(loaded);

    auto node = std::make_shared<TTransformTree>();
    TCommandManager commands;
    loaded(node, commands);
    EXPECT_EQ(node->GetChildCount(), 1);
    // Three rotations and the removal.
    EXPECT_EQ(commands.GetCommands().size(), 4u);
}

} // namespace
