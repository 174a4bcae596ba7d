/*
 * Checks a text that is rendered once into an image and then drawn as that image. The setters
 * change layout values such as offsets and height; the image follows only when their last argument
 * asks for it or Render is called. Draw then places the image by the offsets and tints it, through
 * a fader once GetFader has made one. The fake font records the glyph draws and the matrix
 * destination the image draws, so both stages can be checked apart.
 */
#include "MatrixDestination.h"
#include "SavedCallsFixture.h"
#include "support/FakeFont.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "registry/SavedState.h"
#include "scene/Fader.h"
#include "scene/TextRenderables.h"

#include <boost/serialization/shared_ptr.hpp>

#include <gtest/gtest.h>

namespace Lume {
namespace {

using SceneTest::MatrixDestination;
using TestSupport::FakeFont;

TEST(TextRenderablesTest, JustificationAndWrapWidthPlaceTheImage)
{
    FakeFont font;
    TRenderableString text(L"hello", &font, false);
    EXPECT_EQ(text.miXOffset, 512);
    // The offset is half the wrap width, here 1024 / 2 = 512, with its sign chosen by the
    // justification. A value other than 1 or 0, such as 7, is handled like -1.
    const std::pair<int, int> justified[] = {{1, -512}, {0, 0}, {-1, 512}, {7, 512}};
    for (const auto& [justification, offset] : justified) {
        text.SetJustification(justification, true);
        EXPECT_EQ(text.miXOffset, offset) << justification;
    }
    // SetWrapWidth puts the offset back to half the new width, 300 / 2 = 150, whatever the
    // justification is. A caller who needs a justified offset must therefore set the justification
    // after the width.
    for (const int justification : {-1, 0, 1}) {
        text.SetJustification(justification, false);
        text.SetWrapWidth(300, false);
        EXPECT_EQ(text.miXOffset, 150) << justification;
    }
    text.SetVerticalAlignment(1);
    EXPECT_EQ(text.miYOffset, -(text.miHeight / 2));
    text.SetVerticalAlignment(0);
    EXPECT_EQ(text.miYOffset, 0);
}

TEST(TextRenderablesTest, StoredTextIsUnescapedAndMeasured)
{
    FakeFont font;
    // The literal holds a backslash and an n as two characters, which become one line break, and
    // the two spaces shrink to one. The height is measured from this converted text, with -1 as
    // the line spacing until one is set.
    TRenderableString text(L"a\\nb  c", &font, false);
    EXPECT_EQ(text.GetText(), L"a\nb c");
    EXPECT_EQ(text.miHeight, GetWordWrappedHeight(&font, 1024, L"a\nb c", -1));
    EXPECT_GT(text.miHeight, font.GetHeight()) << "two lines";
    EXPECT_EQ(text.miYOffset, text.miHeight / 2);
    EXPECT_FALSE(text.GetImage()) << "not rendered";

    const int height = text.miHeight;
    text.SetLineSpacing(40, false);
    EXPECT_EQ(text.miHeight, height) << "not measured again";
    // Storing a new text measures again, and only now does the spacing of 40 count.
    text.SetText(L"a\\nb");
    EXPECT_EQ(text.miHeight, GetWordWrappedHeight(&font, 1024, L"a\nb", 40));
}

TEST(TextRenderablesTest, RenderWritesWhiteWordWrappedText)
{
    FakeFont font;
    TRenderableString text(L"one two three", &font, false);
    text.SetJustification(0, false);
    text.SetWrapWidth(60, false);
    font.mDrawn.clear(); // measuring draws on no destination
    text.Render();
    ASSERT_TRUE(text.GetImage());
    EXPECT_EQ(text.GetImage()->GetWidth(), 60);
    EXPECT_EQ(text.GetImage()->GetHeight(), text.miHeight);

    // A second font records what a direct word-wrapped write into an image of the same size draws.
    // Comparing the two records checks the layout without looking at pixels.
    FakeFont reference;
    MemoryImage image;
    image.Create(60, text.miHeight);
    Graphics g(&image);
    g.SetFont(&reference);
    g.SetColor(Color::White);
    g.WriteWordWrappedAt(L"one two three", 0, 8, 60, -1, 0);
    // The sizes must agree before the loop indexes both records, and more than one draw shows that
    // the text really was wrapped.
    ASSERT_EQ(font.mDrawn.size(), reference.mDrawn.size());
    ASSERT_GT(font.mDrawn.size(), 1u);
    for (size_t i = 0; i < font.mDrawn.size(); ++i) {
        EXPECT_EQ(font.mDrawn[i].x, reference.mDrawn[i].x);
        EXPECT_EQ(font.mDrawn[i].y, reference.mDrawn[i].y);
        EXPECT_EQ(font.mDrawn[i].text, reference.mDrawn[i].text);
        EXPECT_EQ(font.mDrawn[i].color, Color::White);
    }
}

TEST(TextRenderablesTest, AFixedAdvanceCentresEachCharacterInItsCell)
{
    FakeFont font;
    TRenderableString text(L"ABCDE", &font, false);
    text.SetWrapWidth(200, false);
    text.SetJustification(0, false);
    font.mDrawn.clear(); // measuring draws on no destination
    // The true renders at once, so the draws are there without a call to Render. Five cells of 20
    // make 100, centred in 200 from x = 50; the first cell's middle is 60, and a glyph 10 wide
    // starts at 55. The fifth starts at 55 + 4 * 20 = 135.
    text.SetCharAdvance(20, true);
    EXPECT_EQ(text.miHeight, 12);
    ASSERT_EQ(font.mDrawn.size(), 5u);
    EXPECT_EQ(font.mDrawn[0].text, L"A");
    EXPECT_EQ(font.mDrawn[0].x, 55) << "centred at 60";
    EXPECT_EQ(font.mDrawn[4].x, 135);
    EXPECT_EQ(font.mDrawn[0].y, 8);
}

TEST(TextRenderablesTest, DrawPlacesTheImageAtTheOffsets)
{
    FakeFont font;
    MatrixDestination destination;
    Graphics g(&destination);
    TRenderableString text(L"hi", &font, true);
    text.SetColor(Color(255, 0, 0, 255));
    text.SetBaseColor(Color(255, 255, 255, 128));
    const LumeTransform2D m = MakeTranslationTransform(100, 50);
    text.Draw(&g, m);
    ASSERT_EQ(destination.mBlits.size(), 1u);
    // The offsets stand on the right of the product, so they are applied in the text's own frame.
    // The draw colour is the product of both colours: alpha 255 * 128 / 255 = 128. Draw must also
    // put back the colour and colorize state of the Graphics.
    EXPECT_EQ(destination.mBlits[0].matrix, m * MakeTranslationTransform(512.0f, float(text.miHeight / 2)));
    EXPECT_EQ(destination.mBlits[0].color, Color(255, 0, 0, 128));
    EXPECT_EQ(g.GetColor(), Color());
    EXPECT_FALSE(g.GetColorizeImages());

    // From here on the text has a fader, and Draw has to hand it the current draw colour as its
    // base colour.
    const auto& fader = text.GetFader();
    fader->SetAlpha(0.5f);
    text.Render();
    text.Draw(&g, m);
    EXPECT_EQ(fader->GetBaseColor(), text.mDrawColor);
    EXPECT_EQ(destination.mBlits.size(), 2u);

    text.StoreText(L"");
    text.Draw(&g, m);
    EXPECT_EQ(destination.mBlits.size(), 2u) << "an empty text draws nothing";
}

TEST(TextRenderablesTest, ACloneSharesTheImageButNotTheFader)
{
    FakeFont font;
    TRenderableString text(L"hi", &font, true);
    // The fader must exist before cloning, or there would be nothing for the clone to copy.
    text.GetFader()->SetAlpha(0.5f);
    const auto clone = std::dynamic_pointer_cast<TRenderableString>(text.Clone());
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->GetImage(), text.GetImage());
    ASSERT_TRUE(clone->mFader);
    EXPECT_NE(clone->mFader, text.mFader);
    clone->mFader->SetAlpha(1.0f);
    EXPECT_EQ(text.mFader->GetAlpha(), 0.5f);
}

TEST(TextRenderablesTest, ARoundTripRendersAgainAtTheSameSize)
{
    SavedCallsGolden::Environment environment;
    auto text = std::make_shared<TRenderableString>(L"saved text", environment.GetFont(), false);
    // Width before justification, because setting the width resets the offset. Here it ends at
    // -(120 / 2) = -60.
    text->SetWrapWidth(120, false);
    text->SetJustification(1, false);
    text->SetColor(Color(1, 2, 3, 4));
    text->GetFader()->SetAlpha(0.75f);
    text->Render();
    // Saved and loaded through the base class pointer, so the archive has to restore the concrete
    // type as well.
    const std::shared_ptr<TClipContent> content = text;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(SaveToBytes(bytes, "text", [&](BinaryOArchive& ar) { ar << content; }));
    std::shared_ptr<TClipContent> fresh;
    ASSERT_TRUE(LoadFromBytes(bytes, "text.sav", [&](BinaryIArchive& ar) { ar >> fresh; }));
    const auto loaded = std::dynamic_pointer_cast<TRenderableString>(fresh);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetText(), L"saved text");
    EXPECT_EQ(loaded->GetFont(), environment.GetFont());
    EXPECT_EQ(loaded->miJustification, 1);
    EXPECT_EQ(loaded->miXOffset, -60);
    EXPECT_EQ(loaded->mColor, Color(1, 2, 3, 4));
    ASSERT_TRUE(loaded->GetImage());
    EXPECT_EQ(loaded->GetImage()->GetWidth(), 120);
    EXPECT_EQ(loaded->GetImage()->GetHeight(), text->GetImage()->GetHeight());
    ASSERT_TRUE(loaded->mFader);
    EXPECT_EQ(loaded->mFader->GetAlpha(), 0.75f);
    // The fader must point at the image made after loading.
    EXPECT_EQ(loaded->mFader->GetImage(), loaded->GetImage().get());
}

TEST(TextRenderablesTest, AnUnusableSizeGivesNoImageAndNoDraw)
{
    FakeFont font;
    MatrixDestination destination;
    Graphics g(&destination);
    // Zero, negative and enormous widths all have to leave the text without an image. Each is
    // drawn twice, since GetFader in between switches Draw to its path with a fader.
    for (const int width : {0, -5, 1 << 30}) {
        TRenderableString text(L"x", &font, false);
        text.SetWrapWidth(width, true);
        EXPECT_FALSE(text.GetImage()) << width;
        text.Draw(&g, LumeTransform2D());
        text.GetFader();
        text.Draw(&g, LumeTransform2D());
    }
    TRenderableString text(L"", &font, false);
    text.SetCharAdvance(0, false);
    text.Render();
    EXPECT_FALSE(text.GetImage()) << "no lines: no height";
    EXPECT_TRUE(destination.mBlits.empty());
}

} // namespace
} // namespace Lume
