/*
 * Feeds short font descriptors to ImageFont and checks the layers, character data, defines and
 * error boxes that come out. The fixture writes the text to a temporary folder, registers an image
 * beside it with a recording host and constructs the font, which loads during construction. Errors
 * arrive as messages at that host, and the tests compare the reason cut out of them. Loading again
 * replaces both font and messages, so the cases of a table do not affect one another.
 */
#include "widgets/FontData.h"
#include "widgets/ImageFont.h"

#include "FontTestSupport.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Lume {
namespace {

using Testing::FontHost;
using Testing::SolidImage;
using Testing::TempFolder;
using Testing::WriteTextFile;

// The reason of an error box: the text between the header line and " on Line".
std::string Reason(const std::string& message)
{
    const size_t start = message.find("\r\n");
    const size_t end = message.find(" on Line ");
    // A message without a header line is returned whole, so a failing comparison shows it.
    if (start == std::string::npos)
        return message;
    return message.substr(start + 2, end == std::string::npos ? std::string::npos : end - start - 2);
}

class FontDescriptorTest : public ::testing::Test {
protected:
    // Loads the descriptor; "a.png" next to it is a 10 x 10 image.
    ImageFont& Load(const std::string& descriptor)
    {
        const std::string path = (mFolder.Path() / "f.txt").string();
        WriteTextFile(path, descriptor);
        mHost.AddImage((mFolder.Path() / "a.png").string(), *mImage);
        // Leaves just the messages of the load that follows, which Reasons then reports.
        mHost.mMessages.clear();
        // The former font is released by this assignment, so a reference kept from an earlier Load
        // must not be used afterwards.
        mFont = std::make_unique<ImageFont>(&mHost, path);
        return *mFont;
    }

    std::vector<std::string> Reasons()
    {
        std::vector<std::string> reasons;
        for (const std::string& message : mHost.Messages())
            reasons.push_back(Reason(message));
        return reasons;
    }

    // Layers are kept under their upper-case name, however the descriptor spells it. A name that
    // is missing makes at() throw, which ends the test.
    FontLayer& Layer(const std::string& name) { return *mFont->mFontData->mFontLayerMap.at(name); }

    TempFolder mFolder{"font-descriptor"};
    FontHost mHost;
    // The size matters to the tests of image rectangles: one that reaches past 10 is out of
    // bounds.
    std::unique_ptr<MemoryImage> mImage = SolidImage(10, 10, 0xFF808080);
    std::unique_ptr<ImageFont> mFont;
};

TEST_F(FontDescriptorTest, NamesIgnoreCase)
{
    // Commands, layers and defines are each written in differing case. The width comes from the
    // define: "big" in the list is looked up and gives the 3 of "Big".
    ImageFont& font = Load("createlayer Main; LAYERSETASCENT MAIN 7; LayerSetHeight main 9;\n"
                           "define Big 3; LayerSetCharWidths mAiN ('x') (big);");
    ASSERT_TRUE(font.IsLoaded()) << mHost.Messages().front();
    ASSERT_EQ(font.mFontData->mFontLayerList.size(), 1u);
    EXPECT_EQ(Layer("MAIN").mAscent, 7);
    EXPECT_EQ(Layer("MAIN").mHeight, 9);
    EXPECT_EQ(Layer("MAIN").mCharData.at(L'x').mWidth, 3);
    EXPECT_EQ(font.GetDefine(L"bIg"), L"3");
}

TEST_F(FontDescriptorTest, CommandErrors)
{
    struct Case {
        const char* descriptor;
        std::vector<std::string> reasons;
    };
    // The reasons are compared letter for letter and in order. Two appear when a failed lookup is
    // followed by the command's own check, as for a layer that does not exist. LayerSetSpacing
    // refuses S although it is defined as 3, whereas a name inside a list is looked up, as the
    // message about "Missing" shows.
    const Case cases[] = {
        {"Bogus 1;", {"Unknown Command"}},
        {"CreateLayer;", {"Invalid Number of Parameters"}},
        {"CreateLayer A B;", {"Invalid Number of Parameters"}},
        {"CreateLayer (A);", {"Invalid Paramater Type"}},
        {"CreateLayer A; Define S 3; LayerSetSpacing A S;", {"Invalid Paramater Type"}},
        {"Define 12 (1 2);", {"Invalid Paramater Type"}},
        {"Define '12' 3;", {"Invalid Paramater Type"}},
        {"Define L (1 Missing);", {"Unable to Dereference \"Missing\""}},
        {"CreateLayer A; LayerSetDrawMode A 2;", {"Invalid Paramater Type"}},
        {"CreateLayer A; LayerSetDrawMode A -1;", {"Invalid Paramater Type"}},
        {"CreateLayer A; LayerSetColorMult A (1 1 1);", {"Invalid Paramater Type"}},
        {"CreateLayer A; LayerSetColorAdd A red;", {"Invalid Paramater Type"}},
        {"CreateLayer A; LayerSetOffset A (1);", {"Invalid Paramater Type"}},
        {"CreateLayer A; LayerSetCharWidthsFactor A 1e2;", {"Invalid Paramater Type"}},
        {"CreateHorzSpanRectList R (1 2 3) (4);", {"Invalid Paramater Type"}},
        {"LayerSetAscent Nope 3;", {"Undefined Layer", "Invalid Paramater Type"}},
        {"CreateLayer A; LayerSetAscent (A) 3;", {"Invalid Paramater Type"}},
        {"CreateLayer A; LayerSetImageMap A ('x') ((0 0 1 1));", {"Layer image not set"}},
        {"CreateLayer A; LayerSetImage A 'missing.png';", {"Failed to Load Image"}},
        {"CreateLayer A; LayerSetCharWidths A (Undef) (1);",
         {"Unable to Dereference \"Undef\"", "Invalid Paramater Type"}},
        {"CreateLayer A; LayerSetCharOffsets A ('x') ((1 2 3));", {"Invalid Paramater Type"}},
    };
    for (const Case& c : cases) {
        ImageFont& font = Load(c.descriptor);
        EXPECT_FALSE(font.IsLoaded()) << c.descriptor;
        EXPECT_EQ(Reasons(), c.reasons) << c.descriptor;
    }
}

TEST_F(FontDescriptorTest, TheMessageNamesFileLineAndCommand)
{
    WriteTextFile(mFolder.Path() / "fonts" / "f.txt", "# a comment\nCreateLayer A;\nBogus 1;\nCreateLayer B;");
    const std::filesystem::path before = std::filesystem::current_path();
    // The font gets a relative path, so the message can be compared in full; a path into the
    // temporary folder would differ from run to run.
    std::filesystem::current_path(mFolder.Path());
    ImageFont font(&mHost, "fonts\\f.txt");
    // Restored before the checks. The working directory belongs to the whole process and would
    // affect later tests, and Windows does not delete a folder that is in use as one.
    std::filesystem::current_path(before);
    EXPECT_FALSE(font.IsLoaded());
    EXPECT_EQ(mHost.Messages(),
              std::vector<std::string>{"Font Descriptor Error in fonts\\f.txt\r\nUnknown Command on Line 3:\r\n\r\nBogus 1"});
    // Reading stops at the first error, so the command after it never creates B.
    EXPECT_EQ(font.mFontData->mFontLayerMap.count("B"), 0u);
}

TEST_F(FontDescriptorTest, SpanRectListsDefineSideBySideRectangles)
{
    ImageFont& font = Load("CreateHorzSpanRectList R (10 20 0 30) (5 7 9);\n"
                           "CreateHorzSpanRectList Two (1 2 0 4) (3 5);\n"
                           "CreateLayer A; LayerSetImage A a.png; LayerSetImageMap A ('p' \"q\") Two;");
    ASSERT_TRUE(font.IsLoaded()) << mHost.Messages().front();
    // Left, top and height come from the first list, and its third number gives way to the widths.
    // Each rectangle starts where the last ended: 10, then 10 + 5 = 15, then 15 + 7 = 22.
    EXPECT_EQ(font.GetDefine(L"r"), L"((10, 20, 5, 30), (15, 20, 7, 30), (22, 20, 9, 30))");
    EXPECT_EQ(font.GetDefine(L"none"), L"");
    EXPECT_EQ(Layer("A").mCharData.at(L'p').mImageRect, TRect<int>(1, 2, 3, 4));
    EXPECT_EQ(Layer("A").mCharData.at(L'q').mImageRect, TRect<int>(4, 2, 5, 4));
    // The height of the rectangles, 4, becomes the layer's default height, as no character offset
    // adds to it here.
    EXPECT_EQ(Layer("A").mDefaultHeight, 4);
}

TEST_F(FontDescriptorTest, Colours)
{
    struct Case {
        const char* value;
        Color color;
    };
    // Fractions are scaled by 255 and cut off, not rounded: 0.5 gives 127 and 0.1 gives 25. Values
    // above 1 are not limited, so 2 gives 510. In the hexadecimal form the top byte is alpha, 0x80
    // being 128, and without that byte alpha is 255.
    const Case cases[] = {
        {"(1 0.5 0 1)", Color(255, 127, 0, 255)},
        {"0x80FF0000", Color(255, 0, 0, 128)},
        {"0xFF0000", Color(255, 0, 0, 255)},
        {"(2 1 1 0.1)", Color(510, 255, 255, 25)},
    };
    for (const Case& c : cases) {
        ImageFont& font = Load(std::string("CreateLayer A; LayerSetColorMult A ") + c.value +
                               "; LayerSetColorAdd A " + c.value + ";");
        ASSERT_TRUE(font.IsLoaded()) << c.value;
        EXPECT_EQ(Layer("A").mColorMult, c.color) << c.value;
        EXPECT_EQ(Layer("A").mColorAdd, c.color) << c.value;
    }
}

TEST_F(FontDescriptorTest, KerningIsAByteAndTheFactorScalesWidthsAndKerning)
{
    // 200 does not fit in a signed byte and becomes 200 - 256 = -56. The factor of 1.5 then gives
    // -84, and fractions are cut towards zero: -4.5 gives -4 and 10.5 gives 10.
    ImageFont& font = Load("CreateLayer A; LayerSetKerningPairs A ('ab' 'ba') (200 -3);"
                           "LayerSetCharWidths A ('a' 'b') (10 7); LayerSetCharWidthsFactor A 1.5;");
    ASSERT_TRUE(font.IsLoaded()) << mHost.Messages().front();
    const FontLayer& layer = Layer("A");
    EXPECT_EQ(layer.mCharData.at(L'a').mKerningOffsets.at(L'b'), -84); // -56 x 1.5
    EXPECT_EQ(layer.mCharData.at(L'b').mKerningOffsets.at(L'a'), -4);
    EXPECT_EQ(layer.mCharData.at(L'a').mWidth, 15);
    EXPECT_EQ(layer.mCharData.at(L'b').mWidth, 10);

    // The same value without a factor, which shows the -56 by itself.
    Load("CreateLayer A; LayerSetKerningPairs A ('xy') (200);");
    EXPECT_EQ(Layer("A").mCharData.at(L'x').mKerningOffsets.at(L'y'), -56);
}

TEST_F(FontDescriptorTest, ASecondLayerOfOneNameIsReportedAndStillMade)
{
    // A repeated name is reported but does not fail the load. All three layers end up in the list,
    // while the name goes on meaning the first, so the height set at the end lands there.
    ImageFont& font = Load("CreateLayer A; LayerSetAscent A 5; CreateLayer a; CreateLayerFrom A A;"
                           "LayerSetHeight A 6;");
    EXPECT_TRUE(font.IsLoaded());
    EXPECT_EQ(Reasons(), (std::vector<std::string>{"Layer Already Exists", "Layer Already Exists"}));
    ASSERT_EQ(font.mFontData->mFontLayerList.size(), 3u);
    // The map refers to the list's own element and not to a copy.
    EXPECT_EQ(&Layer("A"), &font.mFontData->mFontLayerList.front());
    EXPECT_EQ(Layer("A").mHeight, 6);
    // The third layer was copied from A after its ascent was set and before its height was, so it
    // has 5 and 0.
    EXPECT_EQ(font.mFontData->mFontLayerList.back().mAscent, 5);
    EXPECT_EQ(font.mFontData->mFontLayerList.back().mHeight, 0);
}

TEST_F(FontDescriptorTest, CharacterListCommandsApplyTheGoodEntries)
{
    struct Case {
        const char* command;
        const char* reason; // "" when the command succeeds
        std::vector<std::pair<wchar_t, int>> widths;
    };
    // Lists of unequal length apply nothing, and neither does a number that cannot be read. A bad
    // character in the middle drops its own entry alone, so the ones before and after it keep
    // their widths. Setting an order creates the character too, with a width of 0.
    const Case cases[] = {
        {"LayerSetCharWidths A ('a' 'b') (1 2 3);", "List Size Mismatch", {}},
        {"LayerSetCharWidths A ('a' 'bc' 'd') (1 2 3);", "Invalid Paramater Type", {{L'a', 1}, {L'd', 3}}},
        // Four apostrophes unquote to three: no single character.
        {"LayerSetCharWidths A ('a' '''' 'd') (1 2 3);", "Invalid Paramater Type", {{L'a', 1}, {L'd', 3}}},
        {"LayerSetCharWidths A ('a' \"'\" 'd') (1 2 3);", "", {{L'\'', 2}, {L'a', 1}, {L'd', 3}}},
        {"LayerSetCharWidths A ('a' 'b') (1 2x);", "Invalid Paramater Type", {}},
        {"LayerSetCharOrders A ('a' 'b') (4 5);", "", {{L'a', 0}, {L'b', 0}}},
    };
    for (const Case& c : cases) {
        Load(std::string("CreateLayer A;") + c.command);
        std::vector<std::pair<wchar_t, int>> widths;
        for (const auto& [character, data] : Layer("A").mCharData)
            widths.emplace_back(character, data.mWidth);
        EXPECT_EQ(widths, c.widths) << c.command;
        EXPECT_EQ(Reasons(), c.reason[0] ? std::vector<std::string>{c.reason} : std::vector<std::string>{})
            << c.command;
    }

    // The second rectangle would reach x = 8 + 5 = 13 in an image 10 wide. Unlike a bad character
    // this ends the command: 'a' stays, and 'c' is not made although its own rectangle fits.
    Load("CreateLayer A; LayerSetImage A a.png;"
         "LayerSetImageMap A ('a' 'b' 'c') ((0 0 5 5) (8 0 5 5) (0 0 1 1));");
    EXPECT_EQ(Reasons(), std::vector<std::string>{"Image rectangle out of bounds"});
    EXPECT_EQ(Layer("A").mCharData.at(L'a').mImageRect, TRect<int>(0, 0, 5, 5));
    EXPECT_EQ(Layer("A").mCharData.count(L'c'), 0u);

    // Two entries are wrong, one by its character and one by its five numbers, yet one reason is
    // reported.
    Load("CreateLayer A; LayerSetImage A a.png; LayerSetCharOffsets A ('a') ((0 3));"
         "LayerSetImageMap A ('a' 'bb' 'c') ((0 0 5 5) (0 0 1 1) (1 1 2 2 2));");
    EXPECT_EQ(Reasons(), std::vector<std::string>{"Invalid Paramater Type"});
    EXPECT_EQ(Layer("A").mCharData.at(L'a').mImageRect, TRect<int>(0, 0, 5, 5));
    // The offset of 3 down plus the rectangle's height of 5.
    EXPECT_EQ(Layer("A").mDefaultHeight, 8);
}

TEST_F(FontDescriptorTest, SettersReachTheirLayer)
{
    // Two layers are made and the layer commands go to B, so A can show that nothing spills over.
    // SetCharMap accepts these mixed arguments without an error.
    ImageFont& font = Load("SetDefaultPointSize 12; SetCharMap whatever (1 2) 'x';"
                           "CreateLayer A; CreateLayer B; LayerSetPointSize B 9; LayerPointRange B 3 30;"
                           "LayerSetAscentPadding B 2; LayerSetLineSpacingOffset B 4; LayerSetSpacing B -1;"
                           "LayerSetBaseOrder B 7; LayerSetDrawMode B 1; LayerSetOffset B (-2 3);"
                           "LayerSetCharOffsets B ('z') ((5 6)); LayerRequireTags B ('one' \"Two\");"
                           "LayerExcludeTags B ('three');");
    ASSERT_TRUE(font.IsLoaded()) << mHost.Messages().front();
    EXPECT_EQ(font.GetDefaultPointSize(), 12);
    EXPECT_EQ(font.GetPointSize(), 12);
    const FontLayer& b = Layer("B");
    EXPECT_EQ(b.mPointSize, 9);
    EXPECT_EQ(b.mMinPointSize, 3);
    EXPECT_EQ(b.mMaxPointSize, 30);
    EXPECT_EQ(b.mAscentPadding, 2);
    EXPECT_EQ(b.mLineSpacingOffset, 4);
    EXPECT_EQ(b.mSpacing, -1);
    EXPECT_EQ(b.mBaseOrder, 7);
    EXPECT_EQ(b.mDrawMode, 1);
    EXPECT_EQ(b.mOffsetX, -2);
    EXPECT_EQ(b.mOffsetY, 3);
    EXPECT_EQ(b.mCharData.at(L'z').mOffsetX, 5);
    EXPECT_EQ(b.mCharData.at(L'z').mOffsetY, 6);
    // Tags are stored in upper case, whichever kind of quote they were written with.
    EXPECT_EQ(b.mRequiredTags, (std::vector<std::string>{"ONE", "TWO"}));
    EXPECT_EQ(b.mExcludedTags, (std::vector<std::string>{"THREE"}));
    EXPECT_EQ(Layer("A").mPointSize, 0);
    // The value of a layer whose draw mode was not set. A descriptor cannot ask for it, as
    // CommandErrors shows that -1 is refused.
    EXPECT_EQ(Layer("A").mDrawMode, -1);
}

TEST_F(FontDescriptorTest, LayerImagesResolveBesideTheDescriptorAndLoadOnce)
{
    auto image = SolidImage(4, 4, 0xFF102030);
    // Registered under the path the descriptors have to arrive at: from data\fonts, one folder up
    // and into img.
    mHost.AddImage("data\\img\\a.png", *image);
    // Four backslashes in this literal are two in the file, which the descriptor reads as one. The
    // second file writes the same path in quotes, and both forms must resolve alike.
    WriteTextFile(mFolder.Path() / "data" / "fonts" / "f.txt", "CreateLayer A; LayerSetImage A ..\\\\img\\\\a.png;");
    WriteTextFile(mFolder.Path() / "data" / "fonts" / "g.txt", "CreateLayer A; LayerSetImage A '..\\\\img\\\\a.png';");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(mFolder.Path());
    ImageFont first(&mHost, "data\\fonts\\f.txt");
    ImageFont second(&mHost, "data\\fonts\\g.txt");
    std::filesystem::current_path(before);
    ASSERT_TRUE(first.IsLoaded()) << mHost.Messages().front();
    ASSERT_TRUE(second.IsLoaded()) << mHost.Messages().front();
    // Both fonts ask for the image by the same resolved name, but it is loaded once and the two
    // layers share one object.
    EXPECT_EQ(mHost.mRequests, (std::vector<std::string>{"data\\img\\a.png", "data\\img\\a.png"}));
    EXPECT_EQ(mHost.mLoads, 1);
    Image* shared = first.mFontData->mFontLayerList.front().mImage.GetImage();
    EXPECT_EQ(second.mFontData->mFontLayerList.front().mImage.GetImage(), shared);
    EXPECT_NE(static_cast<MemoryImage*>(shared)->mColorTable, nullptr);
}

} // namespace
} // namespace Lume
