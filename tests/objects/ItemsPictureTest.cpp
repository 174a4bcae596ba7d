// The items picture: the object screen with a lying item during a hammer
// animation, a held item and a slot holding a snapped item, drawn through the
// screen's scene as a frame is, checked call by call and written as items.png
// under the build tree.
#include "objects/ItemTestSupport.h"

#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "objects/Item.h"
#include "objects/ItemSlot.h"
#include "objects/ItemsUseAnimations.h"
#include "platform/PngWriter.h"
#include "scene/TransformTree.h"
#include "support/RecordingImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

// The first matrix blit drawn with a translation of (x, y): its index among
// the calls and among the matrices.
struct PictureBlit {
    size_t call;
    size_t matrix;
};

PictureBlit PictureBlitAt(const TestSupport::RecordingImage& target, float x, float y)
{
    size_t matrix = 0;
    for (size_t call = 0; call < target.mCalls.size(); ++call) {
        if (target.mCalls[call].rfind("BltMatrix(", 0) != 0)
            continue;
        const LumeMatrix3& m = target.mMatrices[matrix];
        if (std::abs(m.m[0][2] - x) < 1e-3f && std::abs(m.m[1][2] - y) < 1e-3f)
            return {call, matrix};
        ++matrix;
    }
    return {target.mCalls.size(), target.mMatrices.size()};
}

TEST_F(ItemScreenTest, ItemsPictureShowsLyingHeldAndPlacedItemsAndAHammerBlow)
{
    const std::shared_ptr<Item> lying = MakeItem("Obj", "_root", 100.0f, 100.0f);
    const std::shared_ptr<Item> held = MakeItem("Other", "_root", 300.0f, 200.0f);
    held->SetState(Item::kStateHeld);
    held->mColor = Color(255, 255, 255, 160);
    const std::shared_ptr<ItemSlot> slot = MakeSlot("Box", "_root.Shelf", 500.0f, 400.0f);
    slot->SetOwnerDrawn(false);
    slot->mbSnapItem = true;
    slot->mItemShift = LumeVector2(10.0f, 0.0f);
    std::shared_ptr<Item> placed = MakeItem("Key", nullptr, 0.0f, 0.0f);
    placed->mColor = Color(160, 160, 255, 255);
    placed->mfScale = 2.0f;
    ASSERT_TRUE(slot->PutItem(placed));

    lying->SetUseAnimation(&ItemsUseAnimations::mHammerAnim);
    lying->PlayUseAnimation();
    mApp.Step(50);
    // Halfway the hammer is back at its starting angle, its rig still in place.
    ASSERT_EQ(lying->GetTransform()->GetChildCount(), 1);

    TestSupport::RecordingImage target(1024, 768);
    {
        Graphics g(&target);
        mScreen->Draw(&g);
    }
    const PictureBlit lyingAt = PictureBlitAt(target, 100.0f, 100.0f);
    const PictureBlit heldAt = PictureBlitAt(target, 300.0f, 200.0f);
    const PictureBlit placedAt = PictureBlitAt(target, 510.0f, 400.0f);
    ASSERT_LT(lyingAt.call, target.mCalls.size());
    ASSERT_LT(heldAt.call, target.mCalls.size());
    ASSERT_LT(placedAt.call, target.mCalls.size());
    struct DrawnItem {
        PictureBlit at;
        float scale;
        const char* colour;
        bool filtered;
    };
    for (const DrawnItem& drawn : {DrawnItem{lyingAt, 1.0f, "255,255,255,255", false},
                                   DrawnItem{heldAt, 1.0f, "255,255,255,160", true},
                                   DrawnItem{placedAt, 2.0f, "160,160,255,255", true}}) {
        SCOPED_TRACE(target.mCalls[drawn.at.call]);
        const LumeMatrix3& m = target.mMatrices[drawn.at.matrix];
        EXPECT_NEAR(m.m[0][0], drawn.scale, 1e-4);
        EXPECT_NEAR(m.m[1][1], drawn.scale, 1e-4);
        EXPECT_NEAR(m.m[0][1], 0.0f, 1e-4);
        EXPECT_NEAR(m.m[1][0], 0.0f, 1e-4);
        const std::string& call = target.mCalls[drawn.at.call];
        EXPECT_NE(call.find(" " + std::string(drawn.colour) + " "), std::string::npos);
        EXPECT_EQ(call.substr(call.size() - 3), drawn.filtered ? " 1)" : " 0)");
    }
    // In the scene's order: the lying item, the held one, then the slot's.
    EXPECT_LT(lyingAt.call, heldAt.call);
    EXPECT_LT(heldAt.call, placedAt.call);

    MemoryImage picture;
    picture.Create(1024, 768);
    std::fill_n(picture.GetBits(), 1024 * 768, 0xFF506070u);
    picture.BitsChanged();
    {
        Graphics g(&picture);
        mScreen->Draw(&g);
    }
    const std::string path = std::string(LUME_OBJECTS_TEST_OUTPUT_DIR) + "/items.png";
    Platform::WritePng(path, picture.GetBits(), 1024, 768, Platform::PngAlpha::Keep);
    EXPECT_TRUE(std::filesystem::exists(path));
    // The lying item's red layer image covers its place; the backdrop is left beside it.
    EXPECT_EQ(picture.GetBits()[100 * 1024 + 100], 0xFFC04040u);
    EXPECT_EQ(picture.GetBits()[100 * 1024 + 130], 0xFF506070u);
}

} // namespace
} // namespace Lume::Testing
