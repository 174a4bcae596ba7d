/*
 * Runs the showcase tool as a separate process and compares the files and text it leaves with what
 * the same drawing code gives when called in the test. The fixture supplies a temporary working
 * folder and keeps the tool's combined output in one string. Another run replaces that string, so
 * output has to be checked before the tool is started again. The event log tests need no process:
 * they hand messages straight to the describing function and the panel.
 */
#include "EventLogPanel.h"
#include "GouraudPage.h"
#include "Pages.h"
#include "Showcase.h"
#include "TestPatternPanel.h"
#include "TexturePage.h"

#include "common/TempFolder.h"
#include "platform/ReadPng.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace Lume::Showcase {
namespace {

namespace fs = std::filesystem;

// Googletest builds a new fixture object for each test, so no test sees the output text of
// another.
class ShowcaseRun : public ::testing::Test {
protected:
    // Runs the tool in the test's folder, after an optional env(1) prefix; its
    // output lands in mOutput.
    int Run(const std::string& arguments, const std::string& environment = "")
    {
        const fs::path out = mFolder.Path() / "output.txt";
        // The tool starts in the test's folder, where relative picture names land, and not at all
        // if cd fails. Stdout is sent to the file before stderr is joined to it; in the other
        // order stderr would miss the file.
        const std::string command = "cd \"" + mFolder.Path().string() + "\" && " + environment + " \"" +
                                    LUME_SHOWCASE_PATH "\" " + arguments + " > \"" + out.string() + "\" 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream file(out);
        std::stringstream text;
        text << file.rdbuf();
        mOutput = text.str();
        // This is the raw status of std::system, not an exit code; callers just compare it with 0.
        return status;
    }

    Testing::TempFolder mFolder{"showcase"};
    std::string mOutput;
};

TEST_F(ShowcaseRun, HeadlessRunWritesTheTestPattern)
{
    const fs::path png = mFolder.Path() / "shot.png";
    ASSERT_EQ(Run("--frames 2 --png \"" + png.string() + "\""), 0) << mOutput;
    EXPECT_NE(mOutput.find(png.string()), std::string::npos) << "names the file it wrote: " << mOutput;

    const Testing::PngPixels image = Testing::ReadPng(png.string());
    ASSERT_EQ(image.width, 1024);
    ASSERT_EQ(image.height, 768);

    // The expected picture is drawn here at the tool's size and with the standard panels, so that
    // ContentRect gives the area where the tool put its first panel.
    Showcase layout(1024, 768, "");
    AddStandardPanels(layout);
    const Rect area = layout.ContentRect(0);
    Canvas expected(1024, 768);
    DrawTestPattern(expected, area);
    int mismatches = 0;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            // The increment runs only for a wrong pixel, so mismatches counts them all while the
            // first four alone are reported one by one.
            if (image.pixels[size_t(y) * 1024 + size_t(x)] != expected.Pixel(x, y) && ++mismatches < 5)
                ADD_FAILURE() << "pixel " << x << "," << y;
        }
    }
    EXPECT_EQ(mismatches, 0);
    // The pattern is what it claims: white and blue bars, a grey ramp from black to white.
    EXPECT_EQ(expected.Pixel(area.x + 10, area.y + 10), 0xFFFFFFFFu);
    // 13/16 of the width is the middle of the seventh of eight equal bars.
    EXPECT_EQ(expected.Pixel(area.x + area.width * 13 / 16, area.y + 10), 0xFF0000FFu);
    const int rampY = area.y + area.height * 2 / 5 + 2;
    // Halfway along, the ramp is at 0x7F, 127 of 255; in the last column but one it is at 0xFE.
    EXPECT_EQ(expected.Pixel(area.x + area.width / 2, rampY), 0xFF7F7F7Fu);
    EXPECT_EQ(expected.Pixel(area.x + area.width - 2, rampY), 0xFFFEFEFEu);
}

TEST_F(ShowcaseRun, HeadlessRunWritesTheTrianglePageInEveryFormat)
{
    // The page pictures are written beside the one named by --png, under their own file names.
    ASSERT_EQ(Run("--frames 1 --png \"" + (mFolder.Path() / "shot.png").string() + "\""), 0) << mOutput;
    std::vector<uint32_t> opaquePage;
    for (const int format : kGouraudFormats) {
        const fs::path png = mFolder.Path() / GouraudPageFileName(format);
        EXPECT_NE(mOutput.find(png.string()), std::string::npos) << mOutput;
        const Testing::PngPixels image = Testing::ReadPng(png.string());
        ASSERT_EQ(image.width, kGouraudPageWidth) << png;
        ASSERT_EQ(image.height, kGouraudPageHeight) << png;
        std::vector<uint32_t> expected = DrawGouraudPage(format, kGouraudPageWidth, kGouraudPageHeight);
        // The file is expected fully opaque, so alpha is forced to FF before whole pixels are
        // compared.
        for (uint32_t& pixel : expected)
            pixel |= 0xFF000000;
        EXPECT_TRUE(image.pixels == expected) << png;
        // 0x8888 has to come first in the list: until it is drawn opaquePage is empty, and any
        // other picture would count as different.
        if (format == 0x8888)
            opaquePage = expected;
        else
            EXPECT_FALSE(image.pixels == opaquePage) << "each format blends its own way: " << png;
    }
    // The opaque triangle without draw colour covers the pattern at its centre with its own colour.
    const uint32_t centre = opaquePage[size_t(kGouraudPageHeight / 4) * kGouraudPageWidth + kGouraudPageWidth / 6];
    EXPECT_NE(centre, 0xFF404040u);
    EXPECT_NE(centre, 0xFFC0C0C0u);
}

TEST_F(ShowcaseRun, HeadlessRunWritesTheTexturePageInEveryFormat)
{
    ASSERT_EQ(Run("--frames 1 --png \"" + (mFolder.Path() / "shot.png").string() + "\""), 0) << mOutput;
    for (const int format : kTextureFormats) {
        const fs::path png = mFolder.Path() / TexturePageFileName(format);
        EXPECT_NE(mOutput.find(png.string()), std::string::npos) << mOutput;
        const Testing::PngPixels image = Testing::ReadPng(png.string());
        ASSERT_EQ(image.width, kTexturePageWidth) << png;
        ASSERT_EQ(image.height, kTexturePageHeight) << png;
        std::vector<uint32_t> expected = DrawTexturePage(format);
        for (uint32_t& pixel : expected)
            pixel |= 0xFF000000;
        EXPECT_TRUE(image.pixels == expected) << png;
    }
}

TEST_F(ShowcaseRun, HeadlessDefaultsToShowcasePngInTheCurrentFolder)
{
    ASSERT_EQ(Run("--headless"), 0) << mOutput;
    EXPECT_TRUE(fs::exists(mFolder.Path() / "showcase.png"));
    // A relative name with a space has to arrive as one argument and resolve against the folder
    // Run changed to.
    ASSERT_EQ(Run("--frames 1 --png \"a b.png\""), 0) << mOutput;
    EXPECT_TRUE(fs::exists(mFolder.Path() / "a b.png"));
}

TEST_F(ShowcaseRun, WithoutADisplayFallsBackToHeadlessWithOneMessage)
{
    // Whatever the machine has, the run sees no display and is not told to be headless.
    const std::string noDisplay = "env -u LUME_HEADLESS -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER";
    ASSERT_EQ(Run("--frames 1", noDisplay), 0) << mOutput;
    const std::string message = "No display available";
    const size_t first = mOutput.find(message);
    ASSERT_NE(first, std::string::npos) << mOutput;
    // The search goes on one character after the first hit, so npos means that there is no second
    // message.
    EXPECT_EQ(mOutput.find(message, first + 1), std::string::npos) << "said once: " << mOutput;
    EXPECT_NE(mOutput.find("running headless"), std::string::npos) << mOutput;
    EXPECT_TRUE(fs::exists(mFolder.Path() / "showcase.png"));
    EXPECT_NE(mOutput.find((mFolder.Path() / "showcase.png").string()), std::string::npos)
        << "names the picture it wrote: " << mOutput;
}

TEST_F(ShowcaseRun, BadArgumentsAndUnwritableFilesFail)
{
    EXPECT_NE(Run("--frames 0"), 0);
    EXPECT_NE(mOutput.find("--frames"), std::string::npos) << mOutput;
    EXPECT_NE(Run("--png \"" + (mFolder.Path() / "missing" / "x.png").string() + "\""), 0);
    EXPECT_NE(mOutput.find("missing"), std::string::npos) << "names the file it could not write: " << mOutput;
}

TEST_F(ShowcaseRun, ReadsTheSampleProperties)
{
    ASSERT_EQ(Run("--headless --frames 1"), 0) << mOutput;
    EXPECT_NE(mOutput.find("read 5 values from properties\\default.xml"), std::string::npos) << mOutput;
    // The sample texts grow with the game; any number of them will do.
    EXPECT_NE(mOutput.find(" values from properties\\localized\\Common.xml"), std::string::npos) << mOutput;
    // The check before this one would also match a count of 0, which is ruled out here.
    EXPECT_EQ(mOutput.find("read 0 values from properties\\localized\\Common.xml"), std::string::npos) << mOutput;

    // A broken file is reported with its line and name, and the run goes on.
    const fs::path data = mFolder.Path() / "data";
    fs::create_directories(data / "properties");
    std::ofstream(data / "properties" / "default.xml") << "<Properties>\n<Boolean id=\"b\">maybe</Boolean>\n";
    ::setenv("LUME_DATA_DIR", data.c_str(), 1);
    // The status is kept and checked after unsetenv, so that the changed data folder does not
    // reach a later test.
    const int status = Run("--headless --frames 1");
    ::unsetenv("LUME_DATA_DIR");
    EXPECT_EQ(status, 0) << mOutput;
    EXPECT_NE(mOutput.find("Invalid Boolean Value: 'MAYBE' on Line 2 in File 'properties\\default.xml'"),
              std::string::npos)
        << mOutput;
    EXPECT_NE(mOutput.find("Unable to open file properties\\localized\\Common.xml"), std::string::npos) << mOutput;
}

TEST_F(ShowcaseRun, CrashSwitchLeavesACrashReport)
{
    const fs::path data = mFolder.Path() / "xdg";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    const int status = Run("-crash");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_NE(status, 0);
    // The report process outlives the crashed one; it writes the file in one step.
    const fs::path report = data / "Lume" / "Showcase" / "crash.txt";
    // 3000 waits of 10 ms allow the report about 30 seconds. Since the file appears complete, its
    // existence is enough to start reading.
    for (int wait = 0; wait < 3000 && !fs::exists(report); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream file(report);
    std::stringstream text;
    text << file.rdbuf();
    // Searching with rfind from position 0 can match at the start alone, so this asks that the
    // text begins with the exception.
    EXPECT_EQ(text.str().rfind("Exception: Access Violation (code 0xc0000005)", 0), 0u) << text.str();
    EXPECT_NE(text.str().find("\r\nProduct: Lume showcase\r\n"), std::string::npos) << text.str();
}

TEST_F(ShowcaseRun, PageIsWrittenAsItsPicture)
{
    // Pages that read the sample data (the fonts page) find it here in both processes.
    ::setenv("LUME_DATA_DIR", LUME_SAMPLE_DATA_DIR, 1);
    for (const std::string& name : PageNames()) {
        const fs::path png = mFolder.Path() / (name + ".png");
        ASSERT_EQ(Run("--page " + name + " --png \"" + png.string() + "\""), 0) << mOutput;
        const Testing::PngPixels image = Testing::ReadPng(png.string());
        const std::unique_ptr<MemoryImage> expected = RenderPage(name);
        // The sizes are settled first, because GetBits is a bare pointer and std::equal reads as
        // many pixels from it as the file has.
        ASSERT_EQ(image.width, expected->GetWidth()) << name;
        ASSERT_EQ(image.height, expected->GetHeight()) << name;
        EXPECT_TRUE(std::equal(image.pixels.begin(), image.pixels.end(), expected->GetBits())) << name;
    }
    ::unsetenv("LUME_DATA_DIR");

    EXPECT_NE(Run("--page nothing"), 0);
    EXPECT_NE(mOutput.find("drawing"), std::string::npos) << "lists the pages: " << mOutput;
    EXPECT_NE(mOutput.find("transforms"), std::string::npos) << "lists the pages: " << mOutput;
    EXPECT_NE(mOutput.find("widgets"), std::string::npos) << "lists the pages: " << mOutput;
}

TEST(EventLog, DescribesMessages)
{
    // Key messages show a character for 41 but none for 74, which is a key code and not the letter
    // t. The wheel's distance is the signed high word: -240 shifted up by 16 is 0xFF100000, and
    // 0xFF10 reads back as -240. An unknown message falls back to its raw numbers.
    const std::pair<Message, const char*> cases[] = {
        {{WM_KEYDOWN, 0x41, 1}, "WM_KEYDOWN VK=41 'A'"},
        {{WM_SYSKEYDOWN, 0x0D, 1}, "WM_SYSKEYDOWN VK=0D"},
        {{WM_KEYUP, 0x74, 1}, "WM_KEYUP VK=74"},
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
    // Four messages give three lines: the second move replaces the first, and the button press
    // ends the run, so the last move starts a new line.
    ASSERT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(log.Lines()[0], "WM_MOUSEMOVE X=2 Y=2 MK=00");
}

} // namespace
} // namespace Lume::Showcase
