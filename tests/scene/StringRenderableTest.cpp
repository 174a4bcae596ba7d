/*
 * Draws a string renderable through Graphics and checks what reaches the fake font. The draws
 * share one font, whose record is cleared between them so that each count starts at zero.
 */
#include "MatrixDestination.h"
#include "support/FakeFont.h"
#include "graphics/Graphics.h"
#include "scene/StringRenderable.h"

#include <gtest/gtest.h>

namespace Lume {
namespace {

using SceneTest::MatrixDestination;
using TestSupport::FakeFont;

// The simple string renderable, made concrete for the test.
class DirectString : public TStringRenderable {
public:
    using TStringRenderable::TStringRenderable;
    std::shared_ptr<TClipContent> Clone() const override { return nullptr; }
};

TEST(StringRenderableTest, DrawsStraightOntoTheContext)
{
    FakeFont font;
    MatrixDestination destination;
    Graphics g(&destination);
    DirectString plain(L"AB", &font);
    plain.Draw(&g, MakeTranslationTransform(100, 50));
    ASSERT_EQ(font.mDrawn.size(), 1u);
    EXPECT_EQ(font.mDrawn[0].text, L"AB");
    EXPECT_EQ(font.mDrawn[0].x, 100);
    EXPECT_EQ(font.mDrawn[0].y, 50);

    // With an advance of 20 each character is drawn on its own and centred on its position: for
    // glyphs 10 wide, 100 - 5 = 95 and 120 - 5 = 115. The renderable's colour must not stay behind
    // on the Graphics.
    font.mDrawn.clear();
    DirectString spaced(L"AB", &font, 20);
    spaced.SetColor(Color(1, 2, 3, 4));
    spaced.Draw(&g, MakeTranslationTransform(100, 50));
    ASSERT_EQ(font.mDrawn.size(), 2u);
    EXPECT_EQ(font.mDrawn[0].x, 95);
    EXPECT_EQ(font.mDrawn[1].x, 115);
    EXPECT_EQ(font.mDrawn[1].color, Color(1, 2, 3, 4));
    EXPECT_EQ(g.GetColor(), Color());

    font.mDrawn.clear();
    // Under a rotation the font no longer receives the translation's 50 as its y.
    LumeTransform2D turned;
    turned.RotateDegrees(30);
    turned.SetTranslation(100, 50);
    plain.Draw(&g, turned);
    ASSERT_EQ(font.mDrawn.size(), 1u);
    EXPECT_EQ(font.mDrawn[0].y, font.GetAscent()) << "drawn into the scratch image";
    ASSERT_EQ(destination.mBlits.size(), 0u);
}

} // namespace
} // namespace Lume
