/*
 * Builds the images, particle effects and object screen that item tests run on, and makes items
 * and slots already owned by that screen. The constructor loads the resources before it pushes the
 * screen, so both are in place when a test starts. Objects from MakeItem and MakeSlot are also
 * held in mItems and mSlots, so they outlive the test's own pointers until TearDown drops them,
 * before the base class tears down the screen.
 */
#include "objects/ItemTestSupport.h"

#include "clips/Scene.h"
#include "objects/Item.h"
#include "objects/ItemSlot.h"
#include "resources/ResourceManager.h"

namespace Lume::Testing {

ItemScreenTest::ItemScreenTest()
{
    mLayerImage = MakeImage(kItemImageSize, kItemImageSize, 0xFFC04040u);
    mIconImage = MakeImage(kItemImageSize, kItemImageSize, 0xFF40C040u);
    // A disc of radius 12 around (16, 16): at (28, 16) the sum is 144, which is still opaque,
    // while (28, 17) gives 145 and is transparent. The image corners are therefore transparent.
    mItemImage = MakeAlphaImage(kItemImageSize, kItemImageSize, [](int x, int y) {
        const int dx = x - 16;
        const int dy = y - 16;
        return dx * dx + dy * dy <= 12 * 12 ? 255 : 0;
    });
    // The effects items and slots start, as copies of the test effect.
    const std::string effect = (mEnvironment.Path() / "test.ppf").string();
    ResourceManager& resources = *mApp.mpResourceManager;
    EXPECT_TRUE(resources.ParseResourcesText("<ResourceManifest>\n<Resources id=\"ItemTest\">\n"
                                             "<Particle id=\"PARTICLE_ITEM_FLOATING\" path=\"" + effect + "\"/>\n"
                                             "<Particle id=\"PARTICLE_COMMON_ITEM_PICK_UP\" path=\"" + effect + "\"/>\n"
                                             "</Resources>\n</ResourceManifest>\n",
                                             "item_test_res.xml"))
        << resources.GetErrorText();
    // Parsing has to come first, as it is what makes the group "ItemTest" known by name.
    EXPECT_TRUE(resources.LoadResources("ItemTest")) << resources.GetErrorText();
    PushObjectScreen();
}

void ItemScreenTest::TearDown()
{
    mSlots.clear();
    mItems.clear();
    ObjectScreenTest::TearDown();
}

std::shared_ptr<Item> ItemScreenTest::MakeItem(const char* name, const char* clipPath, float x, float y)
{
    // The scene is passed only together with a clip path, so an item made with a null path gets
    // neither.
    auto item = Item::Create(name, clipPath, clipPath != nullptr ? mScene : nullptr, mLayerImage, mIconImage,
                             mItemImage, kItemPickSound, kItemDropSound);
    item->SetOwner(mScreen.get());
    item->CreateButton();
    item->SetState(Item::kStateInScene);
    item->SetPosition(x, y);
    mItems.push_back(item);
    return item;
}

std::shared_ptr<ItemSlot> ItemScreenTest::MakeSlot(const char* name, const char* clipPath, float x, float y)
{
    auto slot = ItemSlot::Create(name, clipPath, mScene);
    slot->SetOwner(mScreen.get());
    slot->CreateButton(40, 40);
    slot->SetPosition(x, y);
    mSlots.push_back(slot);
    return slot;
}

std::vector<std::string> ItemScreenTest::TakeSounds()
{
    std::vector<std::string> names;
    for (const TestObjectScreen::Sound& sound : mScreen->mSounds)
        names.push_back(sound.name);
    mScreen->mSounds.clear();
    return names;
}

} // namespace Lume::Testing
