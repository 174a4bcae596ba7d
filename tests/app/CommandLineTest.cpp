/*
 * Checks how a command line turns into application settings. The free functions come first and
 * work on plain strings: argv is joined into one text, the program name is skipped, the rest is
 * split into pairs of switch and value, and file names are completed with a folder. Next, numbered
 * .dmo files in a temporary folder show which demo number is the latest and which file is deleted.
 * The last fixture passes whole lines to a TestApp and reads the outcome from its members, from
 * globals and from the message box log.
 */
#include "app/CommandLine.h"
#include "app/DemoFiles.h"

#include "support/AppTestSupport.h"

#include <fstream>

#include <gtest/gtest.h>

namespace Lume {
namespace {

using Switches = std::vector<std::pair<std::string, std::string>>;

TEST(CommandLineSplit, SwitchesAndValues)
{
    struct Case {
        const char* arguments;
        Switches expected;
    };
    // Quotes only keep blanks together and are dropped from the result, whether they enclose the
    // value or the whole switch. An '=' with no name before it yields no pair, so "=x" gives an
    // empty list. A second '=' is dropped while the value goes on: "-a=b=c" gives "bc".
    const Case cases[] = {
        {"-play", {{"-play", ""}}},
        {"-recnum=3 -screensaver", {{"-recnum", "3"}, {"-screensaver", ""}}},
        // The value always follows '='; a blank ends the switch.
        {"-recnum 3", {{"-recnum", ""}, {"3", ""}}},
        {"-demofile=\"my run.dmo\" -play", {{"-demofile", "my run.dmo"}, {"-play", ""}}},
        {"\"-changedir=a b\"", {{"-changedir", "a b"}}},
        {"  -play   -record ", {{"-play", ""}, {"-record", ""}}},
        {"=x", {}},
        {"", {}},
        {"-a=b=c", {{"-a", "bc"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCommandLine(c.arguments), c.expected) << c.arguments;
}

TEST(CommandLineSplit, ProgramNameIsSkipped)
{
    EXPECT_EQ(SkipProgramName("game -play"), "-play");
    EXPECT_EQ(SkipProgramName("\"/opt/my game/lume\" -play -record"), "-play -record");
    // With no closing quote the name runs to the end of the text, so the switch after it is lost
    // with it.
    EXPECT_EQ(SkipProgramName("\"/opt/unterminated -play"), "");
    EXPECT_EQ(SkipProgramName("game"), "");
}

TEST(CommandLineSplit, ArgvIsQuotedWhereItHasBlanks)
{
    // An argument with a blank is quoted as a whole, not just its value; "-play" has none and
    // stays bare.
    const char* const argv[] = {"/opt/my game/lume", "-changedir=/data/my data", "-play"};
    const std::string text = BuildCommandLine(3, argv);
    EXPECT_EQ(text, "\"/opt/my game/lume\" \"-changedir=/data/my data\" -play");
    // Joining and splitting must undo each other. The program name has to go first, because a word
    // without a dash counts as a switch too, as "3" does above.
    EXPECT_EQ(SplitCommandLine(SkipProgramName(text)),
              (Switches{{"-changedir", "/data/my data"}, {"-play", ""}}));
}

TEST(CommandLineSplit, AbsoluteFileNames)
{
    // The folder brings its own trailing separator: the name is appended to it directly, so an
    // empty name gives back the folder itself. A drive letter or a leading slash makes a name
    // absolute and leaves the folder out.
    const std::string folder = "/home/p/.local/share/c/p\\";
    EXPECT_EQ(MakeAbsoluteFileName("run.dmo", folder), folder + "run.dmo");
    EXPECT_EQ(MakeAbsoluteFileName("d:\\x.dmo", folder), "d:\\x.dmo");
    EXPECT_EQ(MakeAbsoluteFileName("/tmp/x.dmo", folder), "/tmp/x.dmo");
    EXPECT_EQ(MakeAbsoluteFileName("x", folder), folder + "x");
    EXPECT_EQ(MakeAbsoluteFileName("", folder), folder);
}

class DemoNumberTest : public ::testing::Test {
protected:
    void MakeDemos(std::initializer_list<int> numbers)
    {
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete on disk before the folder is searched.
        for (int n : numbers)
            std::ofstream(mFolder.Path() / ("lumeapp" + std::to_string(n) + ".dmo")) << "demo";
    }
    bool Exists(int n) const
    {
        return std::filesystem::exists(mFolder.Path() / ("lumeapp" + std::to_string(n) + ".dmo"));
    }

    Testing::TempFolder mFolder{"demonumbers"};
};

TEST_F(DemoNumberTest, LatestNumberAndOldestDeleted)
{
    // An empty folder gives 0, so that the number after it, 1, is the first one recorded.
    EXPECT_EQ(FindLatestDemoNumber(mFolder.Path().string(), "lumeapp", 5, true), 0);
    MakeDemos({1, 2, 3, 4, 5, 12});
    std::ofstream(mFolder.Path() / "lumeappX.dmo") << "not numbered";
    std::ofstream(mFolder.Path() / "LUMEAPP7.DMO") << "other case";
    EXPECT_EQ(FindLatestDemoNumber(mFolder.Path().string(), "lumeapp", 10, true), 12);
    EXPECT_TRUE(Exists(1)) << "fewer than keep files: nothing is deleted";
    // The six lower-case numbered files and LUMEAPP7.DMO make seven, which reaches the limit of 7.
    // One file, the one with the lowest number, goes to leave room for the next recording.
    EXPECT_EQ(FindLatestDemoNumber(mFolder.Path().string(), "lumeapp", 7, true), 12);
    EXPECT_FALSE(Exists(1));
    EXPECT_TRUE(Exists(2));
}

class CommandLineAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Demo names are appended to this string as it is, so it must end in a slash. It has to be
        // set before a test calls ReadCommandLine, which builds msDemoFile from it.
        mDataFolder = (mEnvironment.Path() / "appdata").string() + "/";
        std::filesystem::create_directories(mDataFolder);
        SetAppDataFolder(mDataFolder);
    }
    void MakeDemos(std::initializer_list<int> numbers)
    {
        for (int n : numbers)
            std::ofstream(mDataFolder + "lumeapp" + std::to_string(n) + ".dmo") << "demo";
    }

    // Declared before mApp so that the environment exists when the application is constructed and
    // is still there when it is destroyed.
    Testing::AppTestEnvironment mEnvironment{"cmdline"};
    Testing::TestApp mApp;
    std::string mDataFolder;
};

TEST_F(CommandLineAppTest, UnknownSwitchIsFatalWithExitOne)
{
    // In the test application the end of the process arrives as a ProcessExit exception. The blank
    // after -recnum makes "3" a switch of its own, and that is the unknown one.
    try {
        mApp.ReadCommandLine("lume -recnum 3");
        FAIL() << "the process should have ended";
    } catch (const Testing::ProcessExit& exit) {
        EXPECT_EQ(exit.code, 1);
    }
    ASSERT_EQ(mApp.mBackend->MessageBoxLog().size(), 1u);
    EXPECT_EQ(mApp.mBackend->MessageBoxLog()[0].text, "Invalid command line parameter: 3");
    EXPECT_EQ(mApp.mBackend->MessageBoxLog()[0].caption, "FATAL ERROR");
    // "-recnum" came first, with no value: five demos are kept and recording is on.
    EXPECT_TRUE(mApp.mbRecordingDemo);
    EXPECT_EQ(mApp.msDemoFile, mDataFolder + "lumeapp1.dmo");
}

TEST_F(CommandLineAppTest, CutsceneAndHiddenObjectTakeTheWholeLine)
{
    // Everything after /cutscene is the name, with blanks trimmed at both ends and kept inside.
    // "-bogus" therefore becomes part of the name and does not end the process as an unknown
    // switch.
    mApp.ReadCommandLine("lume /cutscene  name  -bogus");
    EXPECT_TRUE(gStartCutscene);
    EXPECT_EQ(gCutsceneName, "name  -bogus");
    EXPECT_TRUE(mApp.mbCommandLineParsed);

    gStartCutscene = false;
    // mbCommandLineParsed is already set here, yet the line is read again and its name replaces
    // the old one.
    mApp.ReadCommandLine("lume /cutscene  name  ");
    EXPECT_EQ(gCutsceneName, "name");
    EXPECT_FALSE(gHiddenObjectTest);

    mApp.ReadCommandLine("lume /cutscene x /HO y");
    EXPECT_FALSE(gHiddenObjectTest) << "/HO only counts without /cutscene";
    mApp.ReadCommandLine("lume /HO x");
    EXPECT_TRUE(gHiddenObjectTest);
    EXPECT_EQ(gHiddenObjectName, "x");
}

TEST_F(CommandLineAppTest, DemoFilesAndFolders)
{
    mApp.ReadCommandLine("lume -demofile=run.dmo");
    EXPECT_EQ(mApp.msDemoFile, mDataFolder + "run.dmo");
    mApp.ReadCommandLine("lume -demofile=d:\\x.dmo");
    EXPECT_EQ(mApp.msDemoFile, "d:\\x.dmo");
    mApp.ReadCommandLine("lume -demofile=/tmp/x.dmo");
    EXPECT_EQ(mApp.msDemoFile, "/tmp/x.dmo");
    mApp.ReadCommandLine("lume \"-demofile=my run.dmo\" -play");
    EXPECT_EQ(mApp.msDemoFile, mDataFolder + "my run.dmo");
    EXPECT_TRUE(mApp.mbPlayingDemo);
    // Given both switches, the application records and does not play. The line before left
    // mbPlayingDemo true, so this also shows that the flag is cleared.
    mApp.ReadCommandLine("lume -play -record -changedir=/data -screensaver -debug_console");
    EXPECT_TRUE(mApp.mbRecordingDemo);
    EXPECT_FALSE(mApp.mbPlayingDemo);
    EXPECT_EQ(mApp.msWorkingFolder, "/data");
    EXPECT_TRUE(mApp.mbScreenSaver);
}

TEST_F(CommandLineAppTest, RecnumDeletesTheOldestAndRecordsTheNext)
{
    MakeDemos({1, 2, 3, 4, 5});
    // Five files reach the limit of 5: lumeapp1 is deleted, four stay, and the new lumeapp6 makes
    // five again.
    mApp.ReadCommandLine("lume -recnum=5");
    EXPECT_EQ(mApp.msDemoFile, mDataFolder + "lumeapp6.dmo");
    EXPECT_FALSE(std::filesystem::exists(mDataFolder + "lumeapp1.dmo"));
    EXPECT_TRUE(std::filesystem::exists(mDataFolder + "lumeapp2.dmo"));
    EXPECT_TRUE(mApp.mbRecordingDemo);
}

TEST_F(CommandLineAppTest, PlaynumCountsBackFromTheNewest)
{
    MakeDemos({3, 4, 7});
    // The number is computed from the newest one, not looked up among the files: 7 - (2 - 1) = 6,
    // although there is no lumeapp6.dmo. Zero and text that is not a number act like 1.
    const std::pair<const char*, const char*> cases[] = {
        {"lume -playnum=1", "lumeapp7.dmo"},
        {"lume -playnum=2", "lumeapp6.dmo"},
        {"lume -playnum=0", "lumeapp7.dmo"},
        {"lume -playnum=abc", "lumeapp7.dmo"},
    };
    for (const auto& [line, file] : cases) {
        mApp.ReadCommandLine(line);
        EXPECT_EQ(mApp.msDemoFile, mDataFolder + file) << line;
        EXPECT_TRUE(mApp.mbPlayingDemo);
    }
    // Unlike -recnum, playing back deletes no demo.
    EXPECT_TRUE(std::filesystem::exists(mDataFolder + "lumeapp3.dmo"));
}

} // namespace
} // namespace Lume
