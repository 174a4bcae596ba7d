#include "objects/ItemsUseAnimations.h"

#include "registry/Binders.h"
#include "registry/BoundCalls.h"
#include "scene/Command.h"
#include "scene/CommandControllers.h"
#include "scene/CommandManager.h"
#include "scene/TransformTree.h"

#include <functional>
#include <initializer_list>

namespace {

using AnimationFunction = void (*)(std::shared_ptr<Lume::TTransformTree>, TCommandManager&);

Lume::nsFunctionInfo::cFunctionInfo<AnimationFunction> gHammerAnimInfo("ItemsUseAnimations::mHammerAnim",
                                                                        &ItemsUseAnimations::mHammerAnim);
Lume::nsFunctionInfo::cFunctionInfo<AnimationFunction> gMacheteAnimInfo("ItemsUseAnimations::mMacheteAnim",
                                                                         &ItemsUseAnimations::mMacheteAnim);
Lume::nsFunctionInfo::cFunctionInfo<void (Lume::TTransformTree::*)(std::shared_ptr<Lume::TTransformTree>)>
    gRemoveChildInfo("TTransformTree::mRemoveChild", &Lume::TTransformTree::mRemoveChild);

// The pivot's offset from the item: the image turns about this point.
constexpr float kUseAnimPivotOffset = 40.0f;

struct UseAnimRotation {
    float rate;     // degrees per second
    float duration; // seconds
    float delay;    // seconds
};

// Builds the rig under node, queues the rotations of its pivot as saved
// controller commands and, after the last one, the pivot's removal.
void PlayUseAnimRig(const std::shared_ptr<Lume::TTransformTree>& node, TCommandManager& commands,
                    std::initializer_list<UseAnimRotation> rotations, float removalDelay)
{
    if (!node)
        return;
    auto pivot = std::make_shared<Lume::TTransformTree>();
    auto back = std::make_shared<Lume::TTransformTree>();
    node->AddChild(pivot);
    pivot->AddChild(back);
    pivot->SetTranslation(kUseAnimPivotOffset, kUseAnimPivotOffset);
    back->SetTranslation(-kUseAnimPivotOffset, -kUseAnimPivotOffset);

    for (const UseAnimRotation& rotation : rotations) {
        auto controller = std::make_shared<cRotationControler>();
        controller->speed = rotation.rate;
        controller->transform = pivot;
        commands.Add(std::make_shared<TCommand>(
            std::function<void(float)>(Lume::BindMember(&cRotationControler::mUpdate, std::move(controller))),
            rotation.duration, rotation.delay, true));
    }
    // The pivot's removal, saved with the rotations so that a load mid-swing
    // still takes it away.
    commands.AddCall(Lume::BindMember(&Lume::TTransformTree::mRemoveChild, node, pivot), 0.0f, removalDelay);
}

} // namespace

namespace ItemsUseAnimations {

void mHammerAnim(std::shared_ptr<Lume::TTransformTree> node, TCommandManager& commands)
{
    PlayUseAnimRig(node, commands, {{-120.0f, 0.4f, 0.0f}, {480.0f, 0.2f, 0.4f}, {-120.0f, 0.4f, 0.6f}}, 1.0f);
}

void mMacheteAnim(std::shared_ptr<Lume::TTransformTree> node, TCommandManager& commands)
{
    PlayUseAnimRig(node, commands,
                   {{120.0f, 0.2f, 0.0f}, {-120.0f, 0.2f, 0.2f}, {120.0f, 0.2f, 0.4f}, {-120.0f, 0.2f, 0.6f}}, 0.8f);
}

} // namespace ItemsUseAnimations
