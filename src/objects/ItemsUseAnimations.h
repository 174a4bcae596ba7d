// The animations an item plays when it has been used: registered free
// functions, so that an item's use animation is saved by name. Both hang a
// pivot node P under the item's node, 40 px right and down of the item, with
// a node B under it that puts the image back in its place, rock P in timed
// rotations that sum to zero, and remove P again after the last rotation.
#pragma once

#include <memory>

class TCommandManager;

namespace Lume {
class TTransformTree;
} // namespace Lume

namespace ItemsUseAnimations {

// -48, +96, -48 degrees over 0.4, 0.2 and 0.4 s; P goes at 1.0 s.
void mHammerAnim(std::shared_ptr<Lume::TTransformTree> node, TCommandManager& commands);
// +24, -24, +24, -24 degrees in steps of 0.2 s; P goes at 0.8 s.
void mMacheteAnim(std::shared_ptr<Lume::TTransformTree> node, TCommandManager& commands);

} // namespace ItemsUseAnimations
