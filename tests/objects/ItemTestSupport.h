// The item fixtures: an object screen with three 32 x 32 item images (the
// layer image, the icon and the item image, which has a round alpha shape),
// the particle effects items start, and items made on the scene's clips.
#pragma once

#include "objects/TestObjectScreen.h"

#include <memory>
#include <string>
#include <vector>

class Item;
class ItemSlot;

namespace Lume::Testing {

inline constexpr int kItemImageSize = 32;
inline constexpr const char* kItemPickSound = "SND_TEST_PICK";
inline constexpr const char* kItemDropSound = "SND_TEST_DROP";

// The object screen is pushed and its scene loaded before each test.
class ItemScreenTest : public ObjectScreenTest {
protected:
    ItemScreenTest();
    // Releases the items and slots made here before the table is checked.
    void TearDown() override;

    // An item owned by the screen, on the clip "<clip path>.<name>" of the
    // object scene (on no clip with a null clip path), its button made, in
    // state 0 at (x, y). "Obj" and "Other" have clips under "_root".
    std::shared_ptr<Item> MakeItem(const char* name, const char* clipPath, float x, float y);
    // A slot owned by the screen with a 40 x 40 button, at (x, y); "Box" has
    // a clip under "_root.Shelf".
    std::shared_ptr<ItemSlot> MakeSlot(const char* name, const char* clipPath, float x, float y);
    // The names of the sounds played since the last call.
    std::vector<std::string> TakeSounds();

    MemoryImage* mLayerImage = nullptr;
    MemoryImage* mIconImage = nullptr;
    MemoryImage* mItemImage = nullptr;
    std::vector<std::shared_ptr<Item>> mItems;
    std::vector<std::shared_ptr<ItemSlot>> mSlots;
};

} // namespace Lume::Testing
