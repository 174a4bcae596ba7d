// The splash screen on the fake clock with a recording game host: the
// timeline of two splashes, the pictures at the fades' ends, the colours,
// bad files (each logged and still handing over) and ignored input; the
// splash-file reader over text in memory.
#include "screens/SplashScreen.h"

#include "common/Format.h"
#include "common/Log.h"
#include "game/GameTestSupport.h"
#include "graphics/MemoryImage.h"
#include "platform/Folders.h"
#include "platform/PngWriter.h"
#include "resources/PakInterface.h"
#include "resources/XMLParser.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

// Drives TSplashScreen and ReadSplashFile through a splash file and checks what comes out on a
// clock of 0.01 s a step. SplashScreenTest writes that file and its images to a scratch folder,
// pushes the screen, steps the application and reads back single pixels, while SplashHost notes
// the step of the hand-over. The file has to be written before the screen is added, because the
// timeline is already known before the first step. SplashFileTest leaves out screen and clock and
// hands XML text to the reader. Both fixtures collect log lines through a handler that they must
// take out again, since it captures the fixture.
constexpr uint32_t kSplashRed = 0xFFFF0000;
constexpr uint32_t kSplashGreen = 0xFF00FF00;
constexpr uint32_t kSplashBlack = 0xFF000000;
constexpr uint32_t kImageBlue = 0xFF0000FF;
constexpr uint32_t kImageYellow = 0xFFFFFF00;

// Two splashes of 1 + 2 + 1 s: a blue image at (100, 50) on red, a yellow one
// at (0, 0) on green.
const char* const kTwoSplashes = R"(<?xml version="1.0"?>
<Splashscreens>
  <Splashscreen path="blue.png" FadeIn="1" Stay="2" FadeOut="1" PosX="100" PosY="50" R="255" G="0" B="0"/>
  <Splashscreen path="yellow.png" FadeIn="1" Stay="2" FadeOut="1" PosX="0" PosY="0" R="0" G="255" B=""/>
</Splashscreens>
)";

// Images go through the blending path, which may round a full channel down by one.
bool NearColour(uint32_t actual, uint32_t expected)
{
    // Compares all four bytes, alpha included. Against 0xFF0000FF, 0xFF0000FE passes, while
    // 0xFF0000FD is two off in blue and fails.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = int((actual >> shift) & 0xFF);
        const int e = int((expected >> shift) & 0xFF);
        if (std::abs(a - e) > 1)
            return false;
    }
    return true;
}

// Records, at the hand-over, whether the removal was asked for first.
class SplashHost : public RecordingGameHost {
public:
    explicit SplashHost(GameTestApp& app) : mApp(app) {}
    void AfterSplash() override
    {
        // Taken at the moment of the call: a removal asked for after the hand-over would leave
        // this false, and so would a second request before it.
        mRemovedFirst = std::count(mApp.mScreenLog.begin(), mApp.mScreenLog.end(), "remove later") == 1;
        mAfterSplashStep = mApp.mSteps;
        RecordingGameHost::AfterSplash();
    }
    GameTestApp& mApp;
    bool mRemovedFirst = false;
    // Negative means no hand-over yet; StepToHandOver loops on that sign, so a test that expects
    // another hand-over must set it back to -1.
    long mAfterSplashStep = -1;
};

class SplashScreenTest : public GameTest {
protected:
    SplashScreenTest()
    {
        mPreviousFolder = Platform::CurrentFolder();
        // The splash file names its images by bare relative paths, so the working folder must be
        // the one they are written to.
        EXPECT_TRUE(Platform::ChangeFolder(mEnvironment.Path().string()));
        LoadSolidImages("Splash", {{"IMAGE_BLACK_PIXEL", 1, 1, kSplashBlack}});
        WriteImage("blue.png", 64, 32, kImageBlue);
        WriteImage("yellow.png", 16, 16, kImageYellow);
        SetGameHost(&mHost);
        // The line is formatted inside the call because a va_list cannot be kept for later.
        SetLogHandler(
            [this](const char* format, va_list args) { mLog.push_back(VFormatString(format, args)); });
    }
    ~SplashScreenTest() override
    {
        // The handler writes to mLog through this, so it has to go before the members are
        // destroyed.
        SetLogHandler(nullptr);
        Platform::ChangeFolder(mPreviousFolder);
    }

    void WriteImage(const std::string& name, int width, int height, uint32_t colour)
    {
        // Rows are packed with no padding. Both factors are widened before multiplying, so the
        // product is not computed in int.
        const std::vector<uint32_t> pixels(size_t(width) * size_t(height), colour);
        Platform::WritePng((mEnvironment.Path() / name).string(), pixels.data(), width, height,
                           Platform::PngAlpha::Keep);
    }
    void WriteSplashFile(const std::string& text)
    {
        // The temporary stream is closed at the end of the statement, so the text is complete on
        // disk before a screen reads it. Binary mode keeps the line ends as given, and an earlier
        // file is replaced.
        std::ofstream(mEnvironment.Path() / kSplashFileName, std::ios::binary) << text;
    }
    std::shared_ptr<TSplashScreen> AddSplashScreen()
    {
        auto screen = std::make_shared<TSplashScreen>(&mApp);
        screen->Resize(0, 0, 1024, 768);
        mApp.PushScreen(screen, false);
        return screen;
    }
    // Steps until the hand-over, at most limit steps; the step it came at.
    long StepToHandOver(long limit = 2000)
    {
        // The limit is compared with the application's total step count, not with steps taken
        // here. If the hand-over does not come, the loop still ends and -1 is returned, which
        // fails the callers' lower bounds instead of hanging.
        while (mHost.mAfterSplashStep < 0 && mApp.mSteps < limit)
            mApp.Step();
        return mHost.mAfterSplashStep;
    }
    uint32_t PixelAt(int x, int y, const char* pictureName = nullptr)
    {
        // Draws the current state into a fresh image without stepping, so several calls in a row
        // look at the same moment.
        MemoryImage image;
        image.Create(1024, 768);
        mApp.DrawWidgets(image);
        if (pictureName != nullptr)
            Platform::WritePng(std::string(LUME_SCREENS_TEST_OUTPUT_DIR) + "/" + pictureName, image.GetBits(),
                               1024, 768);
        return image.GetBits()[y * 1024 + x];
    }
    bool Logged(const std::string& part) const
    {
        return std::any_of(mLog.begin(), mLog.end(),
                           [&part](const std::string& line) { return line.find(part) != std::string::npos; });
    }

    std::string mPreviousFolder;
    SplashHost mHost{mApp};
    std::vector<std::string> mLog;
};

TEST_F(SplashScreenTest, TwoSplashesRunOnTheirTimelineAndHandOverOnce)
{
    WriteSplashFile(kTwoSplashes);
    auto screen = AddSplashScreen();
    // Each splash takes 1 + 2 + 1 = 4 s plus a gap of 0.02 s, so two of them end at 2 x 4.02 =
    // 8.04 s.
    EXPECT_FLOAT_EQ(screen->GetNextStartTime(), 8.04f);

    mApp.Step();
    EXPECT_EQ(screen->GetBackgroundColor(), Color(255, 0, 0, 255));
    EXPECT_EQ(PixelAt(500, 500), kSplashBlack);
    EXPECT_EQ(PixelAt(120, 60), kSplashBlack);

    // 1 + 199 = 200 steps, inside the first stay, which runs from 1 s to 3 s.
    mApp.Step(199); // 2 s: the first splash fully shown
    EXPECT_EQ(PixelAt(500, 500), kSplashRed);
    EXPECT_PRED2(NearColour, PixelAt(120, 60), kImageBlue);
    // One column left of the image's edge at x = 100, which pins down its position.
    EXPECT_EQ(PixelAt(99, 60), kSplashRed);

    // Step 401 falls in the gap between the first splash's end at 4 s and the second's start at
    // 4.02 s, so the old background colour still stands.
    mApp.Step(201); // 4.01 s: covered, the second not yet started
    EXPECT_EQ(screen->GetBackgroundColor(), Color(255, 0, 0, 255));
    EXPECT_EQ(PixelAt(500, 500), kSplashBlack);
    mApp.Step(2); // 4.03 s
    EXPECT_EQ(screen->GetBackgroundColor(), Color(0, 255, 0, 255));
    EXPECT_EQ(PixelAt(500, 500), kSplashBlack);

    // Step 600 lies in the second stay, from 5.02 s to 7.02 s. The yellow image covers just 16 x
    // 16 pixels, so at (120, 60) a leftover blue image would show.
    mApp.Step(197); // 6 s: the second fully shown, nothing left of the first's overlays
    EXPECT_EQ(PixelAt(500, 500), kSplashGreen);
    EXPECT_PRED2(NearColour, PixelAt(8, 8), kImageYellow);
    EXPECT_EQ(PixelAt(120, 60), kSplashGreen);

    const long handOver = StepToHandOver();
    // 8.04 s is step 804; one step more is accepted because sums of float times may round to
    // either side.
    EXPECT_GE(handOver, 804);
    EXPECT_LE(handOver, 805);
    EXPECT_TRUE(mHost.mRemovedFirst);
    // Runs on past the end so that a repeated hand-over or removal would show up in the counts
    // below.
    mApp.Step(50);
    EXPECT_EQ(std::count(mHost.mCalls.begin(), mHost.mCalls.end(), "AfterSplash"), 1);
    EXPECT_EQ(std::count(mApp.mScreenLog.begin(), mApp.mScreenLog.end(), "remove later"), 1);
    EXPECT_TRUE(mApp.mScreens.empty());
}

TEST_F(SplashScreenTest, KeysAndClicksChangeNothing)
{
    WriteSplashFile(kTwoSplashes);
    auto screen = AddSplashScreen();
    // Input comes at 1.5 s, during the first stay, with one click on the blue image and one on the
    // background. A skip would change the picture at 2 s or bring the hand-over before step 804.
    mApp.Step(150);
    for (uint32_t key : {27u, 13u, 32u, 65u})
        mApp.Key(key);
    mApp.Click(120, 60);
    mApp.Click(900, 700);
    mApp.Step(50);
    EXPECT_EQ(PixelAt(500, 500), kSplashRed);
    EXPECT_TRUE(mHost.mCalls.empty());
    const long handOver = StepToHandOver();
    EXPECT_GE(handOver, 804);
    EXPECT_LE(handOver, 805);
}

TEST_F(SplashScreenTest, FilesWithoutSplashesHandOverAtTheFirstStep)
{
    const char* const files[] = {
        nullptr,
        "<Other><Splashscreen path=\"blue.png\" FadeIn=\"1\" Stay=\"1\" FadeOut=\"1\" PosX=\"0\" "
        "PosY=\"0\"/></Other>",
        "<Splashscreens>\n</Splashscreens>\n",
        "",
    };
    for (const char* text : files) {
        SCOPED_TRACE(text != nullptr ? text : "(no file)");
        ResetGameProcessState();
        SetGameHost(&mHost);
        // Without this the step recorded for the previous case would be returned at once.
        mHost.mAfterSplashStep = -1;
        // Clears what the previous case wrote, so that the null case really has no file. Removing
        // a file that does not exist is not an error.
        std::filesystem::remove(mEnvironment.Path() / kSplashFileName);
        if (text != nullptr)
            WriteSplashFile(text);
        // The step count runs on from case to case, so the expected step is relative to it.
        const long before = mApp.mSteps;
        AddSplashScreen();
        EXPECT_EQ(StepToHandOver(before + 10), before + 1);
    }
}

TEST_F(SplashScreenTest, AMissingImageShowsTheBackgroundWithTheSameTiming)
{
    WriteSplashFile(
        "<Splashscreens><Splashscreen path=\"absent.png\" FadeIn=\"0.5\" Stay=\"1\" FadeOut=\"0.5\" "
        "PosX=\"0\" PosY=\"0\" R=\"255\"/></Splashscreens>");
    auto screen = AddSplashScreen();
    // 1 s is inside the stay, from 0.5 s to 1.5 s. The whole splash takes 2 s plus the 0.02 s gap,
    // hence step 202 below.
    mApp.Step(100);
    EXPECT_EQ(screen->GetCurrentImage(), nullptr);
    EXPECT_EQ(PixelAt(10, 10), kSplashRed);
    const long handOver = StepToHandOver();
    EXPECT_GE(handOver, 202);
    EXPECT_LE(handOver, 203);
}

TEST_F(SplashScreenTest, MalformedXmlPartwayKeepsTheEarlierSplashesAndIsLogged)
{
    WriteSplashFile(
        "<Splashscreens>\n"
        "<Splashscreen path=\"blue.png\" FadeIn=\"1\" Stay=\"1\" FadeOut=\"1\" PosX=\"0\" PosY=\"0\"/>\n"
        "<Splashscreen path=\"yellow.png\" FadeIn=\"1\" <<< \n");
    AddSplashScreen();
    const long handOver = StepToHandOver();
    // The first splash alone gives 3 + 0.02 = 3.02 s; had the broken second one been kept, the end
    // would come later.
    EXPECT_GE(handOver, 302);
    EXPECT_LE(handOver, 303);
    EXPECT_TRUE(Logged(kSplashFileName)) << mLog.size();
    // The broken tag stands on the third line of the text.
    EXPECT_TRUE(Logged("linii 3"));
}

// The sample data set's splashes, as the game mounts them; the pictures go to
// splash-*.png in the build tree.
TEST_F(SplashScreenTest, SampleSplashesFadeInAndShow)
{
    // Replaces the scratch folder set by the fixture; the destructor still returns to the folder
    // that was current before both changes.
    ASSERT_TRUE(Platform::ChangeFolder(LUME_SAMPLE_DATA_DIR));
    PakInterface archives;
    // Mounted before the screen is added, as the screen reads its splash list at that point.
    archives.AddPakFile("2dGame\\data\\Game.pak", "..\\2DGAME\\DATA\\GAME\\");
    auto screen = AddSplashScreen();
    // Each splash fades in for 0.1 s, stays 0.3 s and fades out for 0.1 s.
    mApp.Step(5);
    // 0.05 s is halfway through the fade-in, so the pixel is already lit but must still be darker
    // than when fully shown.
    const uint32_t midFade = PixelAt(512, 100, "splash-mid-fade.png");
    EXPECT_NE(midFade, kSplashBlack);
    mApp.Step(15); // 0.2 s
    const uint32_t shown = PixelAt(512, 100, "splash-shown.png");
    EXPECT_NE(screen->GetCurrentImage(), nullptr);
    // Compares the three colour bytes and leaves out alpha, which is not expected to grow.
    for (int shift : {0, 8, 16})
        EXPECT_GT((shown >> shift) & 0xFF, (midFade >> shift) & 0xFF) << shift;
    // Step 75 is 0.75 s. The second splash starts at 0.5 + 0.02 = 0.52 s and stays from 0.62 s to
    // 0.92 s.
    mApp.Step(55); // the second splash at 0.25 s
    EXPECT_NE(screen->GetCurrentImage(), nullptr);
    EXPECT_EQ(PixelAt(10, 10, "splash-logo.png"), 0xFF203060u);
    EXPECT_TRUE(mLog.empty()) << mLog.front();
    const long handOver = StepToHandOver();
    // Two splashes of 0.5 s, each with its 0.02 s gap, end at 1.04 s.
    EXPECT_GE(handOver, 104);
    EXPECT_LE(handOver, 105);
}

// The reader over text in memory: what it keeps, what it skips and logs.
struct SplashReadCase {
    const char* name;
    const char* text;
    int splashes;
    const char* logged; // part of a log line, or null when nothing may be logged
};

class SplashFileTest : public ::testing::Test {
protected:
    // Log lines add up in mLog over several calls, so a test that checks them per text has to
    // clear it first. The name given to the reader is there to be found in those lines; the XML
    // comes from memory.
    std::vector<SplashEntry> Read(const std::string& text)
    {
        SetLogHandler(
            [this](const char* format, va_list args) { mLog.push_back(VFormatString(format, args)); });
        XMLParser parser;
        parser.SetSourceText(text);
        std::vector<SplashEntry> splashes = ReadSplashFile(parser, "Fixture.xml");
        SetLogHandler(nullptr);
        return splashes;
    }
    std::vector<std::string> mLog;
};

#define SPLASH_LINE(attrs) "<Splashscreens>\n<Splashscreen " attrs "/>\n</Splashscreens>"
#define SPLASH_GOOD R"(path="a.png" FadeIn="1" Stay="2" FadeOut="1" PosX="3" PosY="4")"

TEST_F(SplashFileTest, SplashesAreKeptOrSkippedByTheirAttributes)
{
    // A missing or unusable path, time or position drops the whole splash, while a bad colour is
    // logged and the splash kept. A foreign tag or loose text ends the list without a log line,
    // and what was read before it remains.
    const SplashReadCase cases[] = {
        {"good", SPLASH_LINE(SPLASH_GOOD), 1, nullptr},
        {"no path", SPLASH_LINE(R"(FadeIn="1" Stay="2" FadeOut="1" PosX="3" PosY="4")"), 0, "'path'"},
        {"no PosY", SPLASH_LINE(R"(path="a.png" FadeIn="1" Stay="2" FadeOut="1" PosX="3")"), 0, "'PosY'"},
        {"FadeIn abc", SPLASH_LINE(R"(path="a.png" FadeIn="abc" Stay="2" FadeOut="1" PosX="3" PosY="4")"), 0,
         "'FadeIn' = 'abc'"},
        {"Stay -1", SPLASH_LINE(R"(path="a.png" FadeIn="1" Stay="-1" FadeOut="1" PosX="3" PosY="4")"), 0,
         "'Stay' = '-1'"},
        {"Stay nan", SPLASH_LINE(R"(path="a.png" FadeIn="1" Stay="nan" FadeOut="1" PosX="3" PosY="4")"), 0,
         "'Stay' = 'nan'"},
        {"PosX 1.5", SPLASH_LINE(R"(path="a.png" FadeIn="1" Stay="2" FadeOut="1" PosX="1.5" PosY="4")"), 0,
         "'PosX'"},
        {"R 300", SPLASH_LINE(SPLASH_GOOD R"( R="300")"), 1, "'R' = '300'"},
        {"foreign tag ends the list",
         "<Splashscreens><Splashscreen " SPLASH_GOOD "/><Other/><Splashscreen " SPLASH_GOOD
         "/></Splashscreens>",
         1, nullptr},
        {"text ends the list",
         "<Splashscreens><Splashscreen " SPLASH_GOOD "/>words<Splashscreen " SPLASH_GOOD "/></Splashscreens>",
         1, nullptr},
        {"comments and end tags passed over",
         "<Splashscreens><!-- a --><Splashscreen " SPLASH_GOOD "></Splashscreen><Splashscreen " SPLASH_GOOD
         "/></Splashscreens>",
         2, nullptr},
        {"other first tag", "<List><Splashscreen " SPLASH_GOOD "/></List>", 0, nullptr},
    };
    for (const SplashReadCase& test : cases) {
        SCOPED_TRACE(test.name);
        mLog.clear();
        const std::vector<SplashEntry> splashes = Read(test.text);
        EXPECT_EQ(int(splashes.size()), test.splashes);
        if (test.logged == nullptr) {
            EXPECT_TRUE(mLog.empty()) << mLog.front();
        } else {
            // One bad attribute gives exactly one line. The assertion also guards mLog[0] below,
            // and its failure ends the test with the remaining cases not run.
            ASSERT_EQ(mLog.size(), 1u);
            EXPECT_NE(mLog[0].find("Fixture.xml"), std::string::npos) << mLog[0];
            EXPECT_NE(mLog[0].find("linia 2"), std::string::npos) << mLog[0];
            EXPECT_NE(mLog[0].find(test.logged), std::string::npos) << mLog[0];
        }
    }
}

TEST_F(SplashFileTest, ColoursAndTimeline)
{
    const std::vector<SplashEntry> splashes = Read("<Splashscreens>"
                                                   "<Splashscreen " SPLASH_GOOD "/>"
                                                   "<Splashscreen " SPLASH_GOOD R"( R="" G="" B="")"
                                                   "/>"
                                                   "<Splashscreen " SPLASH_GOOD R"( R="255")"
                                                   "/>"
                                                   "<Splashscreen " SPLASH_GOOD R"( R="300" G="-4" B="7")"
                                                   "/>"
                                                   "</Splashscreens>");
    ASSERT_EQ(splashes.size(), 4u);
    // Absent and empty colours count as 0, and out-of-range ones are clamped: 300 becomes 255, -4
    // becomes 0, and 7 stays.
    const int expected[4][3] = {{0, 0, 0}, {0, 0, 0}, {255, 0, 0}, {255, 0, 7}};
    for (size_t i = 0; i < splashes.size(); ++i) {
        EXPECT_EQ(splashes[i].red, expected[i][0]) << i;
        EXPECT_EQ(splashes[i].green, expected[i][1]) << i;
        EXPECT_EQ(splashes[i].blue, expected[i][2]) << i;
    }
    EXPECT_EQ(splashes[0].path, "a.png");
    EXPECT_EQ(splashes[0].x, 3);
    EXPECT_EQ(splashes[0].y, 4);
    const std::vector<float> starts = SplashStartTimes({splashes[0], splashes[1]});
    // One entry more than there are splashes: the last is the time at which the whole list is
    // over, here 4.02 + 4.02 = 8.04 s.
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_FLOAT_EQ(starts[1], 4.02f);
    EXPECT_FLOAT_EQ(starts[2], 8.04f);
}

} // namespace
} // namespace Lume::Testing
