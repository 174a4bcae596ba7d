// The sample font that tools/fontsheet makes, loaded as the game loads fonts.
#include "widgets/ImageFont.h"
#include "widgets/SysFont.h"

#include "FontTestSupport.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>
#include <string>

namespace Lume {
namespace {

// Returns the tool's exit code, or -1 when it did not exit normally, for instance when a signal
// ended it. The arguments go to a shell as they stand, so callers put quotes around paths and face
// names themselves.
int RunFontSheet(const std::string& arguments)
{
    const std::string command = std::string("\"") + LUME_FONTSHEET_PATH + "\" " + arguments + " 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FontSheet, TheSampleFontLoadsAndMeasuresTheWidthsItWrote)
{
    Testing::TempFolder folder("fontsheet");
    ASSERT_EQ(RunFontSheet("\"" + folder.Path().string() + "\""), 0);
    Testing::FontHost host;
    ImageFont font(&host, (folder.Path() / "Fonts" / "Sample.txt").string());
    // The streamed message is evaluated on failure alone, so front() is not called on an empty
    // list when the font loads.
    ASSERT_TRUE(font.IsLoaded()) << host.Messages().front();
    EXPECT_TRUE(host.Messages().empty());
    EXPECT_EQ(font.GetDefaultPointSize(), 16);

    // The tool was given no face name, so these comparisons hold as long as its default is this
    // face at 16 points.
    SysFont system("DejaVu Sans", 16);
    int sum = 0;
    // Iterating over a wstring leaves out the terminating null, which a range over the bare
    // literal would include.
    for (const wchar_t c : std::wstring(L"Hello"))
        sum += system.CharWidth(c);
    EXPECT_EQ(font.StringWidth(L"Hello"), sum);
    EXPECT_EQ(font.GetAscent(), system.GetAscent());
    EXPECT_EQ(font.GetHeight(), system.GetHeight());
    EXPECT_EQ(font.CharWidth(L'\u0142'), system.CharWidth(L'\u0142'));

    const auto& layers = font.mFontData->mFontLayerMap;
    const FontLayer& main = *layers.at("MAIN");
    const FontLayer& shadow = *layers.at("SHADOW");
    EXPECT_EQ(main.mCharData.size(), shadow.mCharData.size());
    EXPECT_EQ(shadow.mColorMult, Color(0, 0, 0, 255));
    EXPECT_EQ(shadow.mOffsetX, 1);
    EXPECT_EQ(shadow.mOffsetY, 1);
    EXPECT_EQ(shadow.mBaseOrder, -1);
    font.Prepare();
    EXPECT_EQ(font.mActiveLayerList.size(), 2u);
    font.AddTag("glow");
    font.Prepare();
    ASSERT_EQ(font.mActiveLayerList.size(), 2u);
    // The count stays at two with the tag set, so the glow layer takes another layer's place
    // instead of joining both.
    EXPECT_EQ(font.mActiveLayerList.back().mBaseFontLayer, layers.at("GLOW"));
}

TEST(FontSheet, AMissingSystemFontFails)
{
    Testing::TempFolder folder("fontsheet-missing");
    // An unknown face and a call without a folder both end in exit code 1, which also proves that
    // the tool exited by itself.
    EXPECT_EQ(RunFontSheet("\"" + folder.Path().string() + "\" \"No Such Face At All\""), 1);
    EXPECT_EQ(RunFontSheet(""), 1);
}

} // namespace
} // namespace Lume
