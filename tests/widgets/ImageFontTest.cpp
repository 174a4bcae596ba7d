/*
 * Builds fonts from short descriptors and checks which layers take part, how metrics and glyphs
 * scale, and where, in what order and in what colour glyphs are drawn. The fixture writes the
 * descriptor to a temporary folder, puts an in-memory picture under the path it names and loads
 * the font through a shared host. Drawing goes to a target that logs blits, except in the last
 * test, which renders pixels and compares them with a stored picture. Size, scale and tag changes
 * take effect when the font is next prepared, which measuring and drawing do by themselves and the
 * metric getters do not.
 */
#include "widgets/ImageFont.h"

#include "FontTestSupport.h"
#include "common/TempFolder.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "platform/PngWriter.h"
#include "resources/ImageLib.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace Lume {
namespace {

using Testing::FontHost;
using Testing::SolidImage;
using Testing::TempFolder;
using Testing::WriteTextFile;

// A destination that records every glyph blit instead of drawing it.
class BltLog : public Image {
public:
    // Wide enough for the 10240 pixels of the longest string drawn here, so no glyph is lost at
    // the edge of the target.
    BltLog()
    {
        mWidth = 100000;
        mHeight = 1000;
    }
    void Blt(Image* image, int x, int y, const TRect<float>& srcRect, const Color& color, int drawMode) override
    {
        mBlts.push_back({x, y, srcRect, color, drawMode});
    }
    struct Call {
        int x;
        int y;
        TRect<float> src;
        Color color;
        int drawMode;
    };
    // In drawing order, which is what the ordering tests compare. Tests that draw more than once
    // clear it in between.
    std::vector<Call> mBlts;
};

class ImageFontTest : public ::testing::Test {
protected:
    // A font from the descriptor text, whose "a.png" is a 64 x 32 white image.
    std::unique_ptr<ImageFont> Font(const std::string& descriptor)
    {
        // A second call in the same test overwrites this file. The earlier font is not affected,
        // since it read its descriptor while it was constructed.
        const std::string path = (mFolder.Path() / "f.txt").string();
        WriteTextFile(path, descriptor);
        // The font looks for 'a.png' beside its descriptor, so the picture is registered under
        // that full path, and before the constructor asks for it.
        mHost.AddImage((mFolder.Path() / "a.png").string(), *mImage);
        return std::make_unique<ImageFont>(&mHost, path);
    }

    // Prepares the font first, because the active list may still reflect an earlier size or tag
    // set. The pointers lead into the font's own data, so they compare equal to those in its layer
    // map and are valid as long as the font.
    std::vector<const FontLayer*> ActiveLayers(ImageFont& font)
    {
        font.Prepare();
        std::vector<const FontLayer*> layers;
        for (const ActiveFontLayer& active : font.mActiveLayerList)
            layers.push_back(active.mBaseFontLayer);
        return layers;
    }

    TempFolder mFolder{"image-font"};
    FontHost mHost;
    // The host keeps a bare pointer to this image, so both live for the whole test. Fonts are
    // locals of the tests and are gone before either.
    std::unique_ptr<MemoryImage> mImage = SolidImage(64, 32, 0xFFFFFFFF);
};

TEST_F(ImageFontTest, LayersTakePartByPointSizeAndTags)
{
    auto font = Font("CreateLayer Any; CreateLayer Ranged; LayerPointRange Ranged 10 20;"
                     "CreateLayer Bold; LayerRequireTags Bold ('bold');"
                     "CreateLayer Plain; LayerExcludeTags Plain ('Small');");
    ASSERT_TRUE(font->IsLoaded()) << mHost.Messages().front();
    // The map's keys are the layer names in upper case, whatever the descriptor wrote.
    const auto& names = font->mFontData->mFontLayerMap;
    const FontLayer* any = names.at("ANY");
    const FontLayer* ranged = names.at("RANGED");
    const FontLayer* bold = names.at("BOLD");
    const FontLayer* plain = names.at("PLAIN");

    struct Case {
        int pointSize;
        std::vector<const FontLayer*> active;
    };
    // The range 10 to 20 includes both ends: 9 and 21 leave the ranged layer out, 10 and 20 take
    // it in. Layers without a range take part even at sizes 0 and 1000. Bold is missing
    // throughout, since its required tag is not set yet.
    for (const Case& c : {Case{9, {any, plain}}, Case{10, {any, ranged, plain}}, Case{20, {any, ranged, plain}},
                          Case{21, {any, plain}}, Case{0, {any, plain}}, Case{1000, {any, plain}}}) {
        font->SetPointSize(c.pointSize);
        EXPECT_EQ(ActiveLayers(*font), c.active) << c.pointSize;
    }

    // 15 lies inside the range, so from here on tags alone change the list.
    font->SetPointSize(15);
    EXPECT_TRUE(font->AddTag("bold"));
    // Measuring rebuilds the active list too, so the Prepare that follows finds it already up to
    // date and must leave it unchanged.
    font->StringWidth(L"x");
    EXPECT_EQ(ActiveLayers(*font), (std::vector<const FontLayer*>{any, ranged, bold, plain}));
    // Tags ignore case, and adding one that is already set returns false.
    EXPECT_FALSE(font->AddTag("BOLD"));
    EXPECT_FALSE(font->AddTag("Bold"));
    // The descriptor excludes 'Small', and the tag in lower case still takes the plain layer out.
    EXPECT_TRUE(font->AddTag("small"));
    EXPECT_EQ(ActiveLayers(*font), (std::vector<const FontLayer*>{any, ranged, bold}));
    // Returns whether the tag was set, again without regard to case. Removing one tag leaves the
    // others in place.
    EXPECT_FALSE(font->RemoveTag("absent"));
    EXPECT_TRUE(font->RemoveTag("SMALL"));
    EXPECT_TRUE(font->HasTag("Bold"));
    EXPECT_FALSE(font->HasTag("small"));
}

TEST_F(ImageFontTest, MetricsFollowASizeChangeOnlyAfterPreparing)
{
    auto font = Font("SetDefaultPointSize 10; CreateLayer A; LayerSetPointSize A 10; LayerSetHeight A 20;"
                     "LayerSetAscent A 15;");
    ASSERT_TRUE(font->IsLoaded());
    // Loading a descriptor leaves the metrics ready, so the getters answer here without a Prepare.
    EXPECT_EQ(font->GetPointSize(), 10);
    EXPECT_EQ(font->GetHeight(), 20);
    font->SetPointSize(20);
    // The getters return stored values. Until something prepares the font they still describe size
    // 10, although the point size is already 20.
    EXPECT_EQ(font->GetHeight(), 20);
    EXPECT_EQ(font->GetAscent(), 15);
    font->StringWidth(L"a");
    // The scale is the font's size over the layer's: 20 / 10 = 2, so height 20 becomes 40 and
    // ascent 15 becomes 30.
    EXPECT_EQ(font->GetHeight(), 40);
    EXPECT_EQ(font->GetAscent(), 30);
    font->SetPointSize(5);
    font->Prepare();
    // 5 / 10 = 0.5 gives 20 * 0.5 = 10. The scale applies to the descriptor's values, not to the
    // 40 from the step before.
    EXPECT_EQ(font->GetHeight(), 10);
}

// Checks the scaled picture's layout, the rounding of its glyphs and who owns it. The descriptor
// lists 'c' before 'a' and 'b', and its rectangles are x, y, width and height, so packing by code
// gives an order that differs from both the list and the source picture.
TEST_F(ImageFontTest, RescaledGlyphsArePackedInCodeOrder)
{
    auto font = Font("CreateLayer A; LayerSetImage A 'a.png'; LayerSetPointSize A 20;"
                     "LayerSetImageMap A ('c' 'a' 'b') ((0 0 10 9) (10 0 7 20) (20 0 5 31));"
                     "LayerSetCharWidths A ('a' 'b' 'c') (10 7 4);");
    ASSERT_TRUE(font->IsLoaded()) << mHost.Messages().front();
    font->SetPointSize(10); // s = 0.5
    font->Prepare();
    ASSERT_EQ(font->mActiveLayerList.size(), 1u);
    const ActiveFontLayer& active = font->mActiveLayerList.front();
    EXPECT_TRUE(active.mOwnsImage);
    // Sizes are cut to whole pixels: 'a' goes from 7 x 20 to 3 x 10, 'b' from 5 x 31 to 2 x 15 and
    // 'c' from 10 x 9 to 5 x 4. Each glyph begins where the one before it ends, at x = 0, 3 and 5.
    EXPECT_EQ(active.mGlyphRects.at(L'a'), TRect<int>(0, 0, 3, 10));
    EXPECT_EQ(active.mGlyphRects.at(L'b'), TRect<int>(3, 0, 2, 15));
    EXPECT_EQ(active.mGlyphRects.at(L'c'), TRect<int>(5, 0, 5, 4));
    ASSERT_NE(active.mImage, nullptr);
    // The packed picture is as wide as the glyphs together, 3 + 2 + 5 = 10, and as high as the
    // tallest one, 15.
    EXPECT_EQ(active.mImage->GetWidth(), 10);
    EXPECT_EQ(active.mImage->GetHeight(), 15);
    EXPECT_NE(static_cast<MemoryImage*>(active.mImage)->mColorTable, nullptr);
    EXPECT_EQ(font->CharWidth(L'a'), 5);
    // Advance widths are cut in the same way: 7 * 0.5 = 3.5 becomes 3.
    EXPECT_EQ(font->CharWidth(L'b'), 3);

    // A layer point size of 0 scales by the font's scale alone.
    auto unsized = Font("CreateLayer A; LayerSetImage A 'a.png'; LayerSetImageMap A ('a') ((0 0 10 8));"
                        "LayerSetCharWidths A ('a') (10);");
    unsized->SetPointSize(33);
    EXPECT_EQ(unsized->CharWidth(L'a'), 10);
    unsized->Prepare();
    // At scale 1 the glyphs need no resampling, so the layer draws from the source picture and
    // owns no image.
    EXPECT_FALSE(unsized->mActiveLayerList.front().mOwnsImage);
    unsized->SetScale(1.5);
    EXPECT_EQ(unsized->CharWidth(L'a'), 15);
    // Size 33 plays no part; the 10 x 8 glyph grows by 1.5 to 15 x 12.
    EXPECT_EQ(unsized->mActiveLayerList.front().mGlyphRects.at(L'a'), TRect<int>(0, 0, 15, 12));

    // The duplicate has its own copy of the rescaled image.
    std::unique_ptr<Lume::Font> copy(font->Duplicate());
    auto& copied = static_cast<ImageFont&>(*copy);
    // The active layers come along with the duplicate, so they are there before it has been
    // prepared. The reference taken from the first font also still holds, because nothing has
    // rebuilt that font's list since.
    ASSERT_EQ(copied.mActiveLayerList.size(), 1u);
    EXPECT_NE(copied.mActiveLayerList.front().mImage, active.mImage);
    EXPECT_EQ(copied.CharWidth(L'b'), 3);
    EXPECT_EQ(copied.mFontData, font->mFontData);
    // The parsed descriptor is shared and counted, one reference for the font and one for its
    // duplicate. The unsized font loaded its own data and does not count here.
    EXPECT_EQ(font->mFontData->mRefCount, 2);
}

// Layer A has no point size and keeps its values, while B is halved with fractions cut off. The
// results match the largest ascent, max(10, 13), the largest height, max(12, 7), the smallest
// ascent padding, min(3, 0), and the largest line spacing, max(1, 2), so a single result may come
// from either layer.
TEST_F(ImageFontTest, MetricsCombineTheActiveLayers)
{
    auto font = Font("SetDefaultPointSize 10; CreateLayer A; LayerSetAscent A 10; LayerSetAscentPadding A 3;"
                     "LayerSetLineSpacingOffset A 1; LayerSetHeight A 12;"
                     "CreateLayer B; LayerSetPointSize B 20; LayerSetAscent B 27; LayerSetAscentPadding B 1;"
                     "LayerSetLineSpacingOffset B 5; LayerSetHeight B 15;");
    ASSERT_TRUE(font->IsLoaded());
    // B at s = 0.5: ascent 13, padding 0, line spacing 2, height 7.
    EXPECT_EQ(font->GetAscent(), 13);
    EXPECT_EQ(font->GetHeight(), 12);
    EXPECT_EQ(font->GetAscentPadding(), 0);
    EXPECT_EQ(font->GetLineSpacingOffset(), 2);
}

TEST_F(ImageFontTest, WidthsKernBetweenCharactersOnly)
{
    auto font = Font("CreateLayer A; LayerSetImage A 'a.png'; LayerSetImageMap A ('A' 'V') ((0 0 10 10) (10 0 8 10));"
                     "LayerSetCharWidths A ('A' 'V') (10 8); LayerSetKerningPairs A ('AV') (-2);"
                     "LayerSetSpacing A 1;");
    ASSERT_TRUE(font->IsLoaded()) << mHost.Messages().front();
    // Spacing and kerning belong to a pair of characters, so one character alone measures its bare
    // width.
    EXPECT_EQ(font->StringWidth(L"A"), 10);
    EXPECT_EQ(font->StringWidth(L""), 0);
    EXPECT_EQ(font->CharWidth(L'V'), 8);
    // 10 + 1 - 2 + 8 = 17. The reverse pair has no kerning entry and gives 8 + 1 + 10 = 19.
    EXPECT_EQ(font->StringWidth(L"AV"), 17);
    EXPECT_EQ(font->StringWidth(L"VA"), 19);
    // The '?' has no glyph and adds no width, but spacing still falls on both sides of it: 10 + 1
    // + 0 + 1 + 8 = 20. The kerning of 'AV' does not reach across it.
    EXPECT_EQ(font->StringWidth(L"A?V"), 10 + 1 + 9);

    BltLog target;
    Graphics graphics(&target);
    // Drawing works out its width while it places glyphs, so it has to agree with measuring for
    // single, kerned and unknown characters alike. Starting at -1 shows that the value was really
    // written.
    for (const std::wstring text : {L"A", L"AV", L"VAVA", L"A?V"}) {
        int width = -1;
        font->DrawStringEx(&graphics, 0, 20, text, Color(255, 255, 255), TRect<int>(), nullptr, &width);
        EXPECT_EQ(width, font->StringWidth(text)) << std::string(text.begin(), text.end());
    }

    // A glyph whose width plus kerning is negative leaves the pen where it was.
    auto tight = Font("CreateLayer A; LayerSetCharWidths A ('A' 'V') (2 8); LayerSetKerningPairs A ('AV') (-5);");
    std::vector<TRect<int>> rects;
    int width = 0;
    tight->DrawStringEx(&graphics, 100, 20, L"AV", Color(255, 255, 255), TRect<int>(), &rects, &width);
    ASSERT_EQ(rects.size(), 2u);
    // 2 - 5 = -3 would pull the 'V' back to 97. The advance is held at 0 instead, so it starts at
    // 100 and the whole string is 0 + 8 wide.
    EXPECT_EQ(rects[1].mX, 100);
    EXPECT_EQ(width, 8);
}

TEST_F(ImageFontTest, GlyphsDrawByOrderBucketThenStringThenLayer)
{
    auto font = Font("CreateLayer A; LayerSetImage A 'a.png';"
                     "LayerSetImageMap A ('a' 'b' 'c' 'd' 'e') ((0 0 1 1) (1 0 1 1) (2 0 1 1) (3 0 1 1) (4 0 1 1));"
                     "LayerSetCharWidths A ('a' 'b' 'c' 'd' 'e') (1 1 1 1 1);"
                     "LayerSetCharOrders A ('a' 'b' 'c' 'd' 'e') (300 -200 127 -128 0);");
    ASSERT_TRUE(font->IsLoaded()) << mHost.Messages().front();
    BltLog target;
    Graphics graphics(&target);
    font->DrawString(&graphics, 0, 10, L"abcde", Color(255, 255, 255), TRect<int>());
    std::vector<int> xs;
    for (const BltLog::Call& call : target.mBlts)
        xs.push_back(call.x);
    // Orders are held to -128..127, so 300 joins 127 and -200 joins -128. With widths of 1 the x
    // is the index in the string: 'b' and 'd' share the lowest bucket, 'e' follows at 0, then 'a'
    // and 'c' share the highest. Within a bucket the string order decides, which puts 'b' before
    // 'd' although its order was the lower one by far.
    EXPECT_EQ(xs, (std::vector<int>{1, 3, 4, 0, 2}));

    // Two layers of equal order: string order first, then layer order; a layer's
    // draw mode of -1 keeps the context's.
    auto layered = Font("CreateLayer A; LayerSetImage A 'a.png'; LayerSetImageMap A ('a' 'b') ((0 0 1 1) (1 0 1 1));"
                        "LayerSetCharWidths A ('a' 'b') (1 1);"
                        "CreateLayerFrom B A; LayerSetDrawMode B 1; LayerSetOffset B (0 5);");
    target.mBlts.clear();
    // Values that differ from what drawing sets, so the checks at the end can tell whether the
    // context got its own state back.
    graphics.SetDrawMode(0);
    graphics.SetColorizeImages(false);
    graphics.SetColor(Color(1, 2, 3, 4));
    layered->DrawString(&graphics, 0, 10, L"ab", Color(255, 255, 255), TRect<int>());
    ASSERT_EQ(target.mBlts.size(), 4u);
    // The second layer is a copy of the first with draw mode 1 and moved down by 5, so a blit's y
    // and mode tell which layer it came from. Both glyphs of one character come before the next
    // character's.
    const int expected[4][3] = {{0, 10, 0}, {0, 15, 1}, {1, 10, 0}, {1, 15, 1}}; // x, y, mode
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(target.mBlts[i].x, expected[i][0]) << i;
        EXPECT_EQ(target.mBlts[i].y, expected[i][1]) << i;
        EXPECT_EQ(target.mBlts[i].drawMode, expected[i][2]) << i;
    }
    // Layers change the draw mode and colour while they draw, and the caller's settings have to
    // survive that.
    EXPECT_EQ(graphics.GetDrawMode(), 0);
    EXPECT_EQ(graphics.GetColor(), Color(1, 2, 3, 4));
    EXPECT_FALSE(graphics.GetColorizeImages());
}

// Every character queues one glyph per layer, so 2050 characters in two layers ask for 4100. The
// queue is full after 2048 characters, and the rest are neither drawn nor given rectangles.
TEST_F(ImageFontTest, TheGlyphQueueHolds4096Glyphs)
{
    auto font = Font("CreateLayer A; LayerSetImage A 'a.png'; LayerSetImageMap A ('x') ((0 0 5 5));"
                     "LayerSetCharWidths A ('x') (5); CreateLayerFrom B A;");
    ASSERT_TRUE(font->IsLoaded());
    BltLog target;
    Graphics graphics(&target);
    const std::wstring text(2050, L'x');
    std::vector<TRect<int>> rects;
    int width = 0;
    font->DrawStringEx(&graphics, 0, 10, text, Color(255, 255, 255), TRect<int>(), &rects, &width);
    EXPECT_EQ(rects.size(), 4096u);
    EXPECT_EQ(target.mBlts.size(), 4096u);
    // The reported width stops with the queue at 2048 * 5 = 10240, whereas measuring has no such
    // limit and gives 2050 * 5 = 10250.
    EXPECT_EQ(width, 10240);
    EXPECT_EQ(font->StringWidth(text), 10250);
}

TEST_F(ImageFontTest, GlyphColourIsMultipliedAddedAndHeldToAByte)
{
    struct Case {
        const char* add;
        Color expected;
    };
    // The red product is 200 * 0.503 = 100.6, cut to 100. Adding 0.04 means about 10 of 255 and
    // gives 110, the same as the packed value. Adding 0.79 is about 201 and stops at 255; adding
    // -1.18 is about -301 and stops at 0. Green is multiplied by 1 with nothing added, so it has
    // to stay at 100.
    const Case cases[] = {
        {"(0 0 0 0)", Color(100, 100, 50, 255)},
        {"0x0A0A0000", Color(110, 100, 50, 255)}, // packed: alpha 10, red 10
        {"(0.04 0 0 0)", Color(110, 100, 50, 255)},
        {"(0.79 0 0 0)", Color(255, 100, 50, 255)},
        {"(-1.18 0 0 0)", Color(0, 100, 50, 255)},
    };
    BltLog target;
    Graphics graphics(&target);
    for (const Case& c : cases) {
        auto font = Font(std::string("CreateLayer A; LayerSetImage A 'a.png'; LayerSetImageMap A ('x') ((0 0 1 1));"
                                     "LayerSetColorMult A (0.503 1 1 1); LayerSetColorAdd A ") +
                         c.add + ";");
        ASSERT_TRUE(font->IsLoaded()) << c.add;
        target.mBlts.clear();
        font->DrawString(&graphics, 0, 10, L"x", Color(200, 100, 50, 255), TRect<int>());
        ASSERT_EQ(target.mBlts.size(), 1u);
        EXPECT_EQ(target.mBlts[0].color.mRed, c.expected.mRed) << c.add;
        EXPECT_EQ(target.mBlts[0].color.mGreen, c.expected.mGreen) << c.add;
    }
}

// The unknown command comes after a layer and a width that were read without trouble. The font
// still measures 0, so what was parsed before an error is not used, and the host hears of the
// failure once.
TEST_F(ImageFontTest, AFailedFontMeasuresAndDrawsNothing)
{
    auto font = Font("CreateLayer A; LayerSetCharWidths A ('x') (5);\nBogus;");
    EXPECT_FALSE(font->IsLoaded());
    EXPECT_EQ(mHost.Messages().size(), 1u);
    EXPECT_EQ(font->StringWidth(L"xx"), 0);
    BltLog target;
    Graphics graphics(&target);
    int width = -1;
    font->DrawStringEx(&graphics, 0, 0, L"xx", Color(255, 255, 255), TRect<int>(), nullptr, &width);
    // The width is set even though nothing is drawn, so a caller does not go on with an old value.
    EXPECT_EQ(width, 0);
    EXPECT_TRUE(target.mBlts.empty());
}

TEST_F(ImageFontTest, LoadTriesThePathWithoutItsParentPrefixFirst)
{
    WriteTextFile(mFolder.Path() / "inner" / "f.txt", "CreateLayer Near;");
    WriteTextFile(mFolder.Path() / "f.txt", "CreateLayer Far;");
    WriteTextFile(mFolder.Path() / "g.txt", "CreateLayer Far;");
    // The working folder belongs to the whole process, so it is put back before the checks, where
    // a failure could no longer leave it changed for later tests.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(mFolder.Path() / "inner");
    // Run from the inner folder, '..\\f.txt' is first tried as 'f.txt', which exists there and
    // holds the near layer. 'g.txt' is not in that folder, so the second font falls back to the
    // parent's file. The backslash has to work as a path separator for this.
    ImageFont near(&mHost, "..\\f.txt");
    ImageFont far(&mHost, "..\\g.txt");
    std::filesystem::current_path(before);
    EXPECT_EQ(near.mFontData->mFontLayerMap.count("NEAR"), 1u);
    EXPECT_EQ(far.mFontData->mFontLayerMap.count("FAR"), 1u);
    // Data that is already loaded refuses a second descriptor, even a valid one.
    EXPECT_FALSE(near.mFontData->Load(&mHost, (mFolder.Path() / "f.txt").string()));
}

TEST_F(ImageFontTest, ImageConstructorMakesOneEmptyLayer)
{
    auto image = SolidImage(30, 14, 0xFFFFFFFF);
    ImageFont font(image.get());
    EXPECT_TRUE(font.IsLoaded());
    ASSERT_EQ(font.mFontData->mFontLayerList.size(), 1u);
    FontLayer& layer = font.mFontData->mFontLayerList.front();
    EXPECT_EQ(font.mFontData->mFontLayerMap.at(""), &layer);
    // A bare picture gives no metrics of its own, so its height of 14 serves as both ascent and
    // height.
    EXPECT_EQ(layer.mAscent, 14);
    EXPECT_EQ(layer.mDefaultHeight, 14);
    // The list is left unbuilt after this constructor, so a caller can fill in the layer first.
    // The width set below is picked up when CharWidth prepares the font.
    EXPECT_FALSE(font.mActiveListValid);
    layer.GetCharData(L'q').mWidth = 6;
    EXPECT_EQ(font.CharWidth(L'q'), 6);
    EXPECT_EQ(font.GetHeight(), 14);
}

TEST_F(ImageFontTest, LegacyDescriptors)
{
    auto strip = SolidImage(40, 20, 0xFFFFFFFF);
    struct Case {
        const char* name;
        std::string body;
        std::map<wchar_t, TRect<int>> rects;
    };
    // The body holds the width of the space, the ascent and then pairs of a character and its
    // width. The glyphs lie side by side in the strip at its full height: 'A' takes x 0 to 7 and
    // 'B' starts at 7. The space has a width but no rectangle. Bytes are read as Latin-1, so 0xE9
    // alone is one character, and a body without pairs is valid.
    const Case cases[] = {
        {"two", "5 12\nA 7 B 8\n", {{L' ', {}}, {L'A', {0, 0, 7, 20}}, {L'B', {7, 0, 8, 20}}}},
        {"empty", "5 12", {{L' ', {}}}},
        {"latin1", "5 12 \xE9 9", {{L' ', {}}, {L'\u00E9', {0, 0, 9, 20}}}},
    };
    for (const Case& c : cases) {
        const auto path = mFolder.Path() / (std::string(c.name) + ".txt");
        WriteTextFile(path, c.body);
        ImageFont font(strip.get(), path.string());
        ASSERT_TRUE(font.IsLoaded()) << c.name;
        const FontLayer& layer = font.mFontData->mFontLayerList.front();
        EXPECT_EQ(layer.mAscent, 12) << c.name;
        EXPECT_EQ(layer.mDefaultHeight, 20) << c.name;
        EXPECT_EQ(layer.mCharData.at(L' ').mWidth, 5) << c.name;
        std::map<wchar_t, TRect<int>> rects;
        for (const auto& [character, data] : layer.mCharData) {
            rects[character] = data.mImageRect;
            if (character != L' ') {
                // A glyph advances by exactly the width of its rectangle; the space is left out
                // because its rectangle is empty.
                EXPECT_EQ(data.mWidth, data.mImageRect.mWidth) << c.name;
            }
        }
        EXPECT_EQ(rects, c.rects) << c.name;
    }
    // The strip alone is not enough: without a readable descriptor the font stays unloaded.
    ImageFont missing(strip.get(), (mFolder.Path() / "none.txt").string());
    EXPECT_FALSE(missing.IsLoaded());
}

// Ten glyphs of 5 x 7 pixels, '#' set, with "Hello, World!" among them.
constexpr const char* kGlyphs = "Helo, Wrd!";
// Indexed by glyph, row and column. The glyphs must stay in the order of the character list above,
// because the descriptor below pairs characters and cells by position.
constexpr const char* kGlyphRows[10][7] = {
    {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}, // H
    {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}, // e
    {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}, // l
    {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}, // o
    {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."}, // ,
    {".....", ".....", ".....", ".....", ".....", ".....", "....."}, // space
    {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}, // W
    {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."}, // r
    {"....#", "....#", ".##.#", "#..##", "#...#", "#...#", ".####"}, // d
    {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}, // !
};

// Draws the glyphs in white on transparent, so that a layer's colour shows unchanged, in cells 5
// pixels wide without gaps. Glyph 2, row 1, column 2 lands at 1 * 50 + 2 * 5 + 2 = 62.
std::unique_ptr<MemoryImage> GlyphSheet()
{
    auto sheet = SolidImage(50, 7, 0x00000000);
    uint32_t* bits = sheet->GetBits();
    for (int glyph = 0; glyph < 10; ++glyph) {
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 5; ++x) {
                if (kGlyphRows[glyph][y][x] == '#')
                    bits[y * 50 + glyph * 5 + x] = 0xFFFFFFFF;
            }
        }
    }
    sheet->BitsChanged();
    return sheet;
}

TEST_F(ImageFontTest, TwoLayerFontMatchesTheGoldenPicture)
{
    const auto sheet = GlyphSheet();
    mHost.AddImage((mFolder.Path() / "sheet.png").string(), *sheet);
    std::string chars;
    for (const char* c = kGlyphs; *c; ++c)
        chars += std::string(" '") + *c + "'";
    // The span list turns one start rectangle and ten widths into cells at x = 0, 5, 10 and so on.
    // An advance of 6 leaves a column between the 5-pixel glyphs. The shadow copies the finished
    // main layer, so it comes last; its order of -1 puts it underneath and its offset moves it one
    // pixel right and down.
    const std::string descriptor = "CreateHorzSpanRectList Cells (0 0 0 7) (5 5 5 5 5 5 5 5 5 5);\n"
                                   "CreateLayer Main; LayerSetImage Main sheet.png; LayerSetAscent Main 7;\n"
                                   "LayerSetImageMap Main (" + chars + ") Cells;\n"
                                   "LayerSetCharWidths Main (" + chars + ") (6 6 6 6 6 4 6 6 6 6);\n"
                                   "LayerSetColorMult Main (0.2 0.6 1 1);\n"
                                   "CreateLayerFrom Shadow Main; LayerSetColorMult Shadow 0xFF000000;\n"
                                   "LayerSetOffset Shadow (1 1); LayerSetBaseOrder Shadow -1;\n";
    const std::string path = (mFolder.Path() / "golden.txt").string();
    WriteTextFile(path, descriptor);
    ImageFont font(&mHost, path);
    ASSERT_TRUE(font.IsLoaded()) << mHost.Messages().front();

    MemoryImage canvas(nullptr);
    // The text fits with its shadow: the last glyph starts at 3 + 6 * 6 + 4 + 5 * 6 = 73 and its
    // shadow ends before 79, while the rows run from 10 - 7 = 3 to below 11.
    canvas.Create(80, 14);
    std::fill_n(canvas.GetBits(), 80 * 14, 0xFFE0E0C0);
    canvas.BitsChanged();
    Graphics graphics(&canvas);
    font.DrawString(&graphics, 3, 10, L"Hello, World!", Color(255, 255, 255), TRect<int>());
    const uint32_t* drawn = canvas.GetBits();

    // Written before any comparison, so the picture is there to look at when the stored one is
    // missing or differs.
    const std::string actual = std::string(LUME_TEST_OUTPUT_DIR) + "/image-font-hello-world.png";
    Platform::WritePng(actual, drawn, 80, 14, Platform::PngAlpha::Keep);
    std::unique_ptr<ImageLib::Image> golden(
        ImageLib::GetImage(std::string(LUME_FIXTURES_DIR) + "/fonts/image-font-hello-world.png", false));
    ASSERT_NE(golden, nullptr) << "missing golden picture; this run drew " << actual;
    // The loop below reads 80 * 14 pixels from the stored picture, so its size has to be settled
    // first.
    ASSERT_EQ(golden->GetWidth(), 80);
    ASSERT_EQ(golden->GetHeight(), 14);
    int differing = 0;
    // Whole pixels are compared without tolerance, alpha included. Counting the differences gives
    // one failure with a number instead of one per pixel.
    for (int i = 0; i < 80 * 14; ++i)
        differing += golden->GetBits()[i] != drawn[i];
    EXPECT_EQ(differing, 0) << "this run drew " << actual;
}

} // namespace
} // namespace Lume
