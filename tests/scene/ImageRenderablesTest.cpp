/*
 * Draws the simpler image renderables into the recording destination and checks the matrix, source
 * rectangle and colour that reach it. The fixture fixes the frame time at 10 ms, and the cell test
 * raises it to 20 to land on a chosen cell. The tinted renderable is also saved, loaded and
 * cloned, to pin down that its colour survives neither the archive nor the clone.
 */
#include "MatrixDestination.h"
#include "SavedCallsFixture.h"
#include "app/AppGlobals.h"
#include "graphics/Graphics.h"
#include "registry/SavedState.h"
#include "support/CapturedLog.h"
#include "scene/ImageRenderables.h"

#include <boost/serialization/shared_ptr.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace Lume {
namespace {

using SceneTest::SameRect;
using SceneTest::SheetImage;

class ImageRenderablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gFrameElapsedMs = 10;
        gStepMs = 10.0f;
    }
    void TearDown() override
    {
        gFrameElapsedMs = 0;
        gStepMs = 10.0f;
    }

    SceneTest::MatrixDestination mDestination;
    // Takes the address of mDestination, so it has to stay declared after it.
    Graphics mGraphics{&mDestination};
};

TEST_F(ImageRenderablesTest, PlainImageUsesOnlyTheTranslationWhenAsked)
{
    SheetImage image(64, 64, 1, 1);
    LumeTransform2D m;
    // A rotation together with a translation tells the two modes apart: without the full transform
    // the 45 degrees must vanish and (100, 50) remain.
    m.RotateDegrees(45);
    m.SetTranslation(100, 50);
    TImageRenderable partial(&image, false);
    partial.Draw(&mGraphics, m);
    TImageRenderable full(&image, true);
    full.Draw(&mGraphics, m);
    // The hidden draw must add nothing, which the count of two blits below confirms.
    full.SetVisible(false);
    full.Draw(&mGraphics, m);
    ASSERT_EQ(mDestination.mBlits.size(), 2u);
    EXPECT_EQ(mDestination.mBlits[0].matrix, MakeTranslationTransform(100, 50));
    EXPECT_EQ(mDestination.mBlits[1].matrix, m);
    EXPECT_TRUE(SameRect(mDestination.mBlits[0].source, TRect<float>(0, 0, 64, 64)));
}

TEST_F(ImageRenderablesTest, CellRectangles)
{
    SheetImage image(40, 120, 1, 4, 4);
    struct Case {
        bool horizontal;
        bool reverse;
        TRect<float> expected;
    };
    // At 20 ms the animation shows cell 2 of 10 x 30 cells (one column of four).
    const Case cases[] = {
        {true, false, TRect<float>(80, 0, 40, 30)},
        {false, false, TRect<float>(0, 60, 40, 30)},
        {false, true, TRect<float>(0, 30, 40, 30)},
    };
    gFrameElapsedMs = 20;
    for (const Case& c : cases) {
        mDestination.mBlits.clear();
        TImageCellRenderable renderable(&image, c.horizontal, c.reverse);
        // A single draw already shows cell 2, so this renderable adds the frame time before it
        // picks the cell.
        renderable.Draw(&mGraphics, LumeTransform2D());
        ASSERT_EQ(mDestination.mBlits.size(), 1u);
        EXPECT_TRUE(SameRect(mDestination.mBlits[0].source, c.expected)) << c.horizontal << c.reverse;
        EXPECT_EQ(renderable.miElapsed, 20);
    }
}

TEST_F(ImageRenderablesTest, ColorizedImageTintsRestoresAndLoadsBlack)
{
    SavedCallsGolden::Environment environment;
    auto tinted = std::make_shared<TColorizedImageRenderable>();
    tinted->mImage = environment.GetImage();
    tinted->mColor = Color(10, 20, 30, 40);
    mGraphics.SetColor(Color(1, 1, 1, 1));
    tinted->Draw(&mGraphics, LumeTransform2D());
    ASSERT_EQ(mDestination.mBlits.size(), 1u);
    EXPECT_EQ(mDestination.mBlits[0].color, Color(10, 20, 30, 40));
    EXPECT_EQ(mGraphics.GetColor(), Color(1, 1, 1, 1));
    EXPECT_FALSE(mGraphics.GetColorizeImages());

    const std::shared_ptr<TClipContent> content = tinted;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(SaveToBytes(bytes, "tinted", [&](BinaryOArchive& ar) { ar << content; }));
    std::shared_ptr<TClipContent> fresh;
    ASSERT_TRUE(LoadFromBytes(bytes, "tinted.sav", [&](BinaryIArchive& ar) { ar >> fresh; }));
    const auto loaded = std::dynamic_pointer_cast<TColorizedImageRenderable>(fresh);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->mImage, environment.GetImage());
    loaded->Draw(&mGraphics, LumeTransform2D());
    ASSERT_EQ(mDestination.mBlits.size(), 2u);
    // The colour is not part of the saved data, so a loaded object tints with opaque black until
    // someone sets it.
    EXPECT_EQ(mDestination.mBlits[1].color, Color(0, 0, 0, 255));

    const std::shared_ptr<TClipContent> clone = tinted->Clone();
    ASSERT_TRUE(clone);
    const TClipContent& cloned = *clone;
    // On a reference to a polymorphic object typeid gives the dynamic type. A cast to the base
    // class would also succeed for the tinted class and prove nothing.
    EXPECT_EQ(typeid(cloned), typeid(TImageRenderable)) << "a plain image renderable, without the tint";
}

} // namespace
} // namespace Lume
