// The objects of one sub-scene: handing out objects and items by table index,
// hiding and drawing them together.
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "objects/ActiveObject.h"
#include "objects/Item.h"
#include "objects/ObjectsContainer.h"
#include "support/RecordingImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class ObjectsContainerTest : public ::testing::Test {
protected:
    ObjectsContainerTest()
    {
        mImage.Create(10, 10);
        mLever = ActiveObject::Create("Lever", "_root", nullptr);
        mStone = Item::Create("Stone", "_root", nullptr, &mImage, &mImage, &mImage, "", "");
        mDoor = ActiveObject::Create("Door", "_root", nullptr);
        for (const std::shared_ptr<BaseObject>& object : {std::shared_ptr<BaseObject>(mLever),
                                                          std::shared_ptr<BaseObject>(mStone),
                                                          std::shared_ptr<BaseObject>(mDoor)})
            EXPECT_TRUE(mContainer.AddObject(object));
    }

    std::vector<BaseObject*> Order() const
    {
        std::vector<BaseObject*> order;
        for (const auto& object : mContainer.GetObjects())
            order.push_back(object.get());
        return order;
    }

    Lume::MemoryImage mImage;
    std::shared_ptr<ActiveObject> mLever;
    std::shared_ptr<Item> mStone;
    std::shared_ptr<ActiveObject> mDoor;
    ObjectsContainer mContainer;
};

TEST_F(ObjectsContainerTest, AnEmptyPointerIsNotAdded)
{
    EXPECT_FALSE(mContainer.AddObject(nullptr));
    EXPECT_EQ(mContainer.GetObjects().size(), 3u);
}

TEST_F(ObjectsContainerTest, TakeItemHandsOutItemsOnly)
{
    EXPECT_EQ(mContainer.TakeItem(mStone->GetIndex()), mStone);
    EXPECT_EQ(Order(), (std::vector<BaseObject*>{mLever.get(), mDoor.get()}));
    // A non-item goes back, at the end.
    EXPECT_EQ(mContainer.TakeItem(mLever->GetIndex()), nullptr);
    EXPECT_EQ(Order(), (std::vector<BaseObject*>{mDoor.get(), mLever.get()}));
    EXPECT_EQ(mContainer.TakeItem(-1), nullptr);
    EXPECT_EQ(mContainer.GetObjects().size(), 2u);
}

TEST_F(ObjectsContainerTest, TakeObjectSkipsInactiveObjects)
{
    // A copy keeps its original's table index: switched off and put first, it
    // is passed over for the active original behind it.
    auto copy = std::make_shared<ActiveObject>(*mLever);
    copy->mSetActive(false);
    ObjectsContainer shared;
    shared.AddObject(copy);
    shared.AddObject(mDoor);
    shared.AddObject(mLever);
    EXPECT_EQ(shared.TakeObject(mLever->GetIndex()), mLever);
    EXPECT_EQ(shared.GetObjects().size(), 2u);
    EXPECT_EQ(shared.TakeObject(mLever->GetIndex()), nullptr);
    EXPECT_EQ(shared.GetObjects().front(), copy);
}

TEST_F(ObjectsContainerTest, HidingAndDrawingReachEveryObject)
{
    mContainer.SetHidden(true);
    for (const auto& object : mContainer.GetObjects())
        EXPECT_FALSE(object->IsVisible()) << object->GetName();
    mContainer.SetHidden(false);
    // Only owner-drawn objects draw through their container: the item in the
    // inventory's state does, the item lying in the scene does not.
    Lume::TestSupport::RecordingImage target(100, 100);
    Lume::Graphics g(&target);
    mStone->SetState(0);
    mContainer.Draw(&g, Lume::LumeTransform2D());
    const std::size_t lying = target.mCalls.size();
    mStone->SetState(3);
    mContainer.Draw(&g, Lume::LumeTransform2D());
    EXPECT_GT(target.mCalls.size(), 2 * lying);
}

} // namespace
