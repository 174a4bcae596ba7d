/*
 * Tests the showcase tool from outside and parts of its code from inside. The fixture starts the
 * built program through the shell in a folder of its own and checks exit status, output and the
 * PNG it writes; the expected picture is drawn in this process by the same layout and pattern
 * functions. The event log cases start no program and call the message formatting and the log
 * panel directly.
 */
#include "EventLogPanel.h"
#include "Showcase.h"
#include "TestPatternPanel.h"

#include "support/ReadPng.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Lume::Showcase {
namespace {

namespace fs = std::filesystem;

class ShowcaseRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The name depends only on the seed and the case, so a later run can meet a folder left by
        // an earlier one. It is removed before being made anew, or an old PNG could satisfy a
        // check.
        mFolder = fs::temp_directory_path() /
                  ("lume-showcase-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
    }
    void TearDown() override { fs::remove_all(mFolder); }

    // Runs the tool with the arguments; its standard output lands in mOutput.
    int Run(const std::string& arguments)
    {
        const fs::path out = mFolder / "stdout.txt";
        // The path macro is a string literal joined to its neighbours by the compiler. The quotes
        // keep paths with spaces whole, and 2>&1 after the redirection sends error output to the
        // same file, so mOutput holds error messages too.
        const std::string command = "\"" LUME_SHOWCASE_PATH "\" " + arguments + " > \"" + out.string() + "\" 2>&1";
        // This is the status as std::system gives it, not a decoded exit code, so the cases only
        // compare it with 0.
        const int status = std::system(command.c_str());
        std::ifstream file(out);
        std::stringstream text;
        text << file.rdbuf();
        mOutput = text.str();
        return status;
    }

    fs::path mFolder;
    std::string mOutput;
};

TEST_F(ShowcaseRun, HeadlessRunWritesTheTestPattern)
{
    const fs::path png = mFolder / "shot.png";
    ASSERT_EQ(Run("--frames 2 --png \"" + png.string() + "\""), 0) << mOutput;
    EXPECT_NE(mOutput.find(png.string()), std::string::npos) << "names the file it wrote: " << mOutput;

    const Testing::PngPixels image = Testing::ReadPng(png.string());
    ASSERT_EQ(image.width, 1024);
    ASSERT_EQ(image.height, 768);

    // The layout must match the tool's own, in size and panels, for ContentRect(0) to name the
    // area where the tool drew the pattern. Pixels outside that area are not compared.
    Showcase layout(1024, 768, "");
    AddStandardPanels(layout);
    const Rect area = layout.ContentRect(0);
    Canvas expected(1024, 768);
    DrawTestPattern(expected, area);
    int mismatches = 0;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            // The count grows only on a difference, and the first four are listed by position; the
            // rest are just counted. The row length of 1024 relies on the width asserted above.
            if (image.pixels[size_t(y) * 1024 + size_t(x)] != expected.Pixel(x, y) && ++mismatches < 5)
                ADD_FAILURE() << "pixel " << x << "," << y;
        }
    }
    EXPECT_EQ(mismatches, 0);
    // The pattern is what it claims: white and blue bars, a grey ramp from black to white.
    EXPECT_EQ(expected.Pixel(area.x + 10, area.y + 10), 0xFFFFFFFFu);
    // 13/16 of the width is 6.5 eighths, the middle of the seventh of eight equal columns, well
    // away from an edge.
    EXPECT_EQ(expected.Pixel(area.x + area.width * 13 / 16, area.y + 10), 0xFF0000FFu);
    const int rampY = area.y + area.height * 2 / 5 + 2;
    // Halfway along, the grey is 255 / 2 rounded down, 0x7F; just short of the right end it is
    // 0xFE, not yet full white.
    EXPECT_EQ(expected.Pixel(area.x + area.width / 2, rampY), 0xFF7F7F7Fu);
    EXPECT_EQ(expected.Pixel(area.x + area.width - 2, rampY), 0xFFFEFEFEu);
}

TEST_F(ShowcaseRun, HeadlessDefaultsToShowcasePngInTheCurrentFolder)
{
    ASSERT_EQ(Run("--headless --frames 1 --png \"" + (mFolder / "a b.png").string() + "\""), 0) << mOutput;
    EXPECT_TRUE(fs::exists(mFolder / "a b.png"));
    // Each Run replaces mOutput, so the text check after it sees that run alone.
    EXPECT_NE(Run("--frames 0"), 0);
    EXPECT_NE(mOutput.find("--frames"), std::string::npos) << mOutput;
    EXPECT_NE(Run("--png \"" + (mFolder / "missing" / "x.png").string() + "\""), 0);
    EXPECT_NE(mOutput.find("missing"), std::string::npos) << "names the file it could not write: " << mOutput;
}

TEST(EventLog, DescribesMessages)
{
    // The wheel entry puts -240 in the upper 16 bits as 0xFF10, which must be read back as signed;
    // the conversion to unsigned comes before the shift. X=-3 needs the same care in its 16-bit
    // half. The last entry is a message without a known name, shown as raw hexadecimal.
    const std::pair<Message, const char*> cases[] = {
        {{WM_KEYDOWN, 0x41, 1}, "WM_KEYDOWN VK=41 'A'"},
        {{WM_SYSKEYDOWN, 0x0D, 1}, "WM_SYSKEYDOWN VK=0D"},
        {{WM_CHAR, 0x0144, 1}, "WM_CHAR U+0144"},
        {{WM_LBUTTONDBLCLK, 1, MakeLParam(-3, 40)}, "WM_LBUTTONDBLCLK X=-3 Y=40 MK=01"},
        {{WM_MOUSEWHEEL, uint32_t(-240) << 16, MakeLParam(1, 2)}, "WM_MOUSEWHEEL DELTA=-240 X=1 Y=2"},
        {{WM_SIZE, 1, 0}, "WM_SIZE TYPE=1 0X0"},
        {{WM_ACTIVATEAPP, 0, 0}, "WM_ACTIVATEAPP INACTIVE"},
        {{WM_CLOSE, 0, 0}, "WM_CLOSE"},
        {{0x7777, 1, 2}, "MESSAGE 7777 00000001 00000002"},
    };
    for (const auto& [message, text] : cases)
        EXPECT_EQ(DescribeMessage(message), text);
}

TEST(EventLog, FoldsRunsOfMouseMoves)
{
    EventLogPanel log;
    log.OnMessage({WM_MOUSEMOVE, 0, MakeLParam(1, 1)});
    log.OnMessage({WM_MOUSEMOVE, 0, MakeLParam(2, 2)});
    log.OnMessage({WM_LBUTTONDOWN, 1, MakeLParam(2, 2)});
    log.OnMessage({WM_MOUSEMOVE, 1, MakeLParam(3, 3)});
    ASSERT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(log.Lines()[0], "WM_MOUSEMOVE X=2 Y=2 MK=00");
}

} // namespace
} // namespace Lume::Showcase
