// The test framework uses M as a name; it comes before the macro.
#include <gtest/gtest.h>

#include "common/ModVal.h"
#include "common/ModValParser.h"
#include "common/ModValReparse.h"

#include "common/TempFolder.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <utility>
#include <vector>

namespace Lume {
namespace {

namespace fs = std::filesystem;

struct ShownMessage {
    std::string text;
    std::string caption;
};

// A source file standing in for __FILE__, with sites made on it by hand.
class ModValTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Sites and files known from an earlier test would otherwise be reparsed here too and show
        // up in the messages.
        ResetModValsForTesting();
        SetModValMessageHandler(
            [this](const std::string& text, const std::string& caption) { mMessages.push_back({text, caption}); });
        mPath = (mFolder.Path() / "Tweaks.cpp").string();
    }
    void TearDown() override
    {
        ResetModValsForTesting();
        // The handler captures this fixture, so it has to be gone before the fixture is destroyed.
        SetModValMessageHandler(nullptr);
    }

    // Writes the source and dates it a minute after the previous version, so
    // that the change shows in whole seconds.
    void WriteSource(const std::string& text)
    {
        {
            std::ofstream out(mPath, std::ios::binary);
            out << text;
        }
        // The stamp starts at the present and moves on by a minute per write, so the first version
        // is already dated later than the test program and each rewrite is later than the one
        // before.
        mStamp += std::chrono::minutes(1);
        fs::last_write_time(mPath, mStamp);
    }

    ModValSite Site(int ordinal, int line) { return ModValSite{mPath.c_str(), ordinal, line}; }

    Testing::TempFolder mFolder{"modval"};
    std::string mPath;
    fs::file_time_type mStamp = fs::file_time_type::clock::now();
    std::vector<ShownMessage> mMessages;
};

TEST_F(ModValTest, SiteGivesItsDefaultUntilAReparseReadsTheEditedValue)
{
    WriteSource("int a = M(40);\n");
    ModValSite site = Site(0, 1);
    // The first read binds the site, which makes its file known to the next reparse. The value in
    // the source, also 40 here, is not needed for it.
    EXPECT_EQ(ModValInt(site, 40), 40);
    EXPECT_TRUE(site.bound);

    WriteSource("int a = M(7);\n");
    EXPECT_TRUE(ReparseModVals());
    EXPECT_EQ(ModValInt(site, 40), 7);
    EXPECT_TRUE(mMessages.empty());
}

// Reads one site through all four typed getters after a reparse. A getter whose type does not fit
// the written form gives 0 or an empty string, not the default passed in: M(5.0) read as an
// integer is 0, not 99.
TEST_F(ModValTest, ValuesAreReadAsTheirFormsAllow)
{
    struct Case {
        const char* source;
        int intValue;
        double doubleValue;
        const char* stringValue;
    };
    const Case cases[] = {
        {"x = M(5);", 5, 0.0, ""}, // written as an integer, a double read gives 0
        {"x = M(5.0);", 0, 5.0, ""},
        {"x = M(5.0f);", 0, 5.0, ""},
        {"x = M(-2.25);", 0, -2.25, ""},
        {"x = M(0x1F);", 31, 0.0, ""},
        {"x = M(0Xff);", 255, 0.0, ""},
        {"x = M(-3);", -3, 0.0, ""},
        {"x = M(\"a\\tb\");", 0, 0.0, "a\tb"},
        {"x = M(\"q\\\"\\\\\\n\"  );", 0, 0.0, "q\"\\\n"},
        {"x = M3(12);", 12, 0.0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ResetModValsForTesting();
        WriteSource(c.source);
        ModValSite site = Site(0, 1);
        // Binds the site before the reparse; the result is the default and of no interest.
        ModValInt(site, 99);
        ASSERT_TRUE(ReparseModVals());
        EXPECT_EQ(ModValInt(site, 99), c.intValue);
        EXPECT_EQ(ModValDouble(site, 99.0), c.doubleValue);
        EXPECT_EQ(ModValFloat(site, 99.0f), float(c.doubleValue));
        EXPECT_STREQ(ModValString(site, "default"), c.stringValue);
    }
}

TEST_F(ModValTest, ExpressionsOfOneLineTakeThatLinesSitesInOrdinalOrder)
{
    WriteSource("// M(1) in a comment and \"M(2)\" in a string are passed over\n"
                "/* M(3)\n"
                "   M(4) */ int a = M(10), b = M(20);\n"
                "char q = '\"'; int c = M(30); SUM(5); aM(6);\n"
                "M(7);\n");
    ModValSite a = Site(4, 3);
    ModValSite b = Site(9, 3);
    ModValSite c = Site(12, 4);
    for (ModValSite* site : {&a, &b, &c})
        ModValInt(*site, -1);
    ASSERT_TRUE(ReparseModVals()) << (mMessages.empty() ? "" : mMessages[0].text);
    EXPECT_EQ(ModValInt(a, -1), 10);
    EXPECT_EQ(ModValInt(b, -1), 20);
    EXPECT_EQ(ModValInt(c, -1), 30);
}

TEST_F(ModValTest, ErrorsNameFileAndLineAndKeepValuesSetBeforeThem)
{
    struct Case {
        const char* source;
        const char* error;
    };
    const Case cases[] = {
        {"int a = M(1);\nconst char* s = \"open;\n", "on line 2: Error parsing quotes"},
        {"int a = M(1);\nconst char* s = \"open \\\n", "on line 2: Error parsing quotes"},
        {"int a = M(1);\n/* never closed\n\n", "on line 3: Error parsing c comment"},
        {"int a = M(1);\n// continued \\\n", "on line 2: Error parsing c++ comment"},
        {"int a = M(1);\nint b = M(oops);\n", "on line 2.  Parsing Error."},
        {"int a = M(1);\nint b = M(3 );\n", "on line 2.  Parsing Error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ResetModValsForTesting();
        mMessages.clear();
        WriteSource(c.source);
        ModValSite first = Site(0, 1);
        ModValSite second = Site(1, 2);
        ModValInt(first, 0);
        ModValInt(second, 0);
        EXPECT_FALSE(ReparseModVals());
        ASSERT_EQ(mMessages.size(), 1u);
        EXPECT_EQ(mMessages[0].caption, "MODVAL ERROR");
        // rfind with position 0 tests for a prefix, so the message may go on with further detail
        // after the expected text.
        EXPECT_EQ(mMessages[0].text.rfind("ERROR in " + mPath + " " + c.error, 0), 0u) << mMessages[0].text;
        EXPECT_EQ(ModValInt(first, 0), 1);
    }
}

TEST_F(ModValTest, UnopenableFileIsAnError)
{
    WriteSource("int a = M(1);\n");
    ModValSite site = Site(0, 1);
    ModValInt(site, 0);
    // The site is already bound, so the reparse still tries to open the file that is now gone.
    fs::remove(mPath);
    EXPECT_FALSE(ReparseModVals());
    ASSERT_EQ(mMessages.size(), 1u);
    EXPECT_EQ(mMessages[0].caption, "MODVAL ERROR!");
    EXPECT_EQ(mMessages[0].text, "ERROR: Unable to open " + mPath + " for reparsing.");
}

TEST_F(ModValTest, UnchangedFilesGiveTheWarningWithTheirList)
{
    // With no site bound there is no file to list, and the message says "none" in place of the
    // paths.
    EXPECT_FALSE(ReparseModVals());
    ASSERT_EQ(mMessages.size(), 1u);
    EXPECT_EQ(mMessages[0].caption, "MODVAL WARNING!");
    EXPECT_EQ(mMessages[0].text, "WARNING: No file changes detected.  Files parsed: \r\n  none");

    WriteSource("int a = M(1);\n");
    const std::string otherPath = (mFolder.Path() / "Other.cpp").string();
    std::ofstream(otherPath) << "int b = M(2);\n";
    ModValSite site = Site(0, 1);
    ModValSite other{otherPath.c_str(), 0, 1};
    ModValInt(site, 0);
    ModValInt(other, 0);
    // The first reparse takes note of both files' dates, so the second one, with nothing written
    // in between, reports no change.
    EXPECT_TRUE(ReparseModVals());
    mMessages.clear();
    EXPECT_FALSE(ReparseModVals());
    ASSERT_EQ(mMessages.size(), 1u);
    // Other.cpp is listed before Tweaks.cpp although its site was bound second.
    EXPECT_EQ(mMessages[0].text,
              "WARNING: No file changes detected.  Files parsed: \r\n  " + otherPath + "\r\n  " + mPath);
    EXPECT_EQ(ModValInt(other, 0), 2);
}

TEST_F(ModValTest, MacroSitesReadTheirOwnSourceFile)
{
    // The lambda runs the same three expressions before and after the reparse; writing them out
    // twice would make six separate sites. The text is copied into a std::string so that the
    // tuples compare characters and not pointers.
    const auto readSites = [] {
        const int first = M(11);
        const double second = M2(2.5);
        const char* third = M("text");
        return std::make_tuple(first, second, std::string(third));
    };
    EXPECT_EQ(readSites(), std::make_tuple(11, 2.5, std::string("text")));
    // The built program is newer than this file, so the reparse finds no change
    // but still reads the values written here.
    EXPECT_FALSE(ReparseModVals());
    ASSERT_EQ(mMessages.size(), 1u);
    // Three sites lie in this source, yet its path is listed once.
    EXPECT_EQ(mMessages[0].text, std::string("WARNING: No file changes detected.  Files parsed: \r\n  ") + __FILE__);
    EXPECT_EQ(readSites(), std::make_tuple(11, 2.5, std::string("text")));
}

TEST(ModValParserTest, ScannerStateCarriesAcrossLines)
{
    SourceScanner scanner;
    std::vector<size_t> found;
    const auto collect = [&](size_t start) {
        found.push_back(start);
        return true;
    };
    // The backslash at the end of the line continues the string, so the open quote is no error and
    // the state stays String.
    EXPECT_EQ(scanner.ScanLine("a = \"x\\", collect), SourceScanner::LineResult::Ok);
    EXPECT_EQ(scanner.GetState(), SourceScanner::State::String);
    // M(1) still belongs to the string begun on the previous line. The quote at index 4 closes it,
    // and M(2) starts at index 8, so the reported position 10 is that of its argument, just after
    // the parenthesis.
    EXPECT_EQ(scanner.ScanLine("M(1)\" + M(2);", collect), SourceScanner::LineResult::Ok);
    EXPECT_EQ(scanner.GetState(), SourceScanner::State::Code);
    EXPECT_EQ(found, std::vector<size_t>{10});
    // The two backslashes are one escaped backslash, so the next quote closes the first string.
    // The last quote opens another that the line neither closes nor continues.
    EXPECT_EQ(scanner.ScanLine("s = \"\\\\\"; t = \"", collect), SourceScanner::LineResult::QuoteError);
}

} // namespace
} // namespace Lume
