/*
 * Checks that ReadLevelFile hands a level's root and parser to a callback and turns what goes
 * wrong into a false result and log lines. A small test level is read through a callback that
 * converts the root's scale with LevelFloat and then collects the Cell sections. The fixture swaps
 * in its own log handler, so a test can compare the messages gathered in mLog with the expected
 * text. Most inputs are written to a temporary folder and read back by their game path. The last
 * test calls the number conversions directly, without a file.
 */
#include "minigames/LevelFileReader.h"

#include "common/Format.h"
#include "common/Log.h"
#include "common/QuotedText.h"
#include "common/TempFolder.h"
#include "common/TextEncoding.h"
#include "minigames/support/TestLevelCells.h"
#include "resources/XMLParser.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdarg>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Lume::XMLElement;

// The test minigame's level: a scale on the root and "Cell" sections on a 10 x 10 board.
struct ReaderTestLevel {
    float scale = 1.0f;
    std::vector<std::pair<int, int>> cells;
};

// The array's at() throws std::out_of_range for row or column 10, and a negative index becomes a
// huge size_t and throws too. That exception is the "other exception" case, which must end in the
// general error message rather than leave the reader.
void ReadReaderTestCells(Lume::XMLParser& parser, ReaderTestLevel& level)
{
    std::array<std::array<bool, 10>, 10> board{};
    // A cell off the board fails as a container's bounds check does.
    Lume::Testing::ReadTestLevelCells(
        parser, level.cells, [&board](int row, int col) { board.at(size_t(row)).at(size_t(col)) = true; });
}

// The callback fills the caller's level by reference while the file is being read, so cells stored
// before a failure are still there after a false return.
bool ReadReaderTestLevel(const std::string& path, ReaderTestLevel& level)
{
    return ReadLevelFile(path, "TestLevelDefinition",
                         [&level](Lume::XMLParser& parser, const XMLElement& root) {
                             const auto scale = root.attributes.find(L"scale");
                             if (scale != root.attributes.end())
                                 level.scale = LevelFloat(scale->second);
                             ReadReaderTestCells(parser, level);
                         });
}

class LevelReaderTest : public ::testing::Test {
protected:
    // The handler captures this, so it must be taken out again before the fixture and its mLog are
    // gone; the destructor does that.
    LevelReaderTest()
    {
        Lume::SetLogHandler(
            [this](const char* format, va_list args) { mLog.push_back(Lume::VFormatString(format, args)); });
    }
    ~LevelReaderTest() override { Lume::SetLogHandler(nullptr); }

    // Binary mode keeps "\n" as one byte on every platform. The stream is a temporary that closes
    // at the end of its statement, so the file is complete before a caller opens the returned
    // path.
    std::string Write(const std::string& name, const std::string& text) const
    {
        std::ofstream(mFolder.Path() / name, std::ios::binary) << text;
        return mFolder.GamePath(name);
    }

    Lume::Testing::TempFolder mFolder{"levelreader"};
    std::vector<std::string> mLog;
};

std::string LevelReaderText(const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n<TestLevelDefinition>\n" + body + "</TestLevelDefinition>\n";
}

TEST_F(LevelReaderTest, ReadsTheRootAndSectionsSkippingInstructionsAndComments)
{
    ReaderTestLevel level;
    EXPECT_TRUE(ReadReaderTestLevel(std::string(LUME_MINIGAME_FIXTURES_DIR) + "/TestLevel.xml", level));
    EXPECT_FLOAT_EQ(level.scale, 0.5f);
    const std::vector<std::pair<int, int>> expected = {{1, 2}, {3, 4}};
    EXPECT_EQ(level.cells, expected);
    EXPECT_TRUE(mLog.empty()) << mLog.front();
}

TEST_F(LevelReaderTest, LogsOneProblemAndKeepsWhatWasRead)
{
    const std::string longName(5000, 'x');
    const std::string path = mFolder.GamePath("level.xml");
    struct Case {
        const char* what;
        std::string text;
        std::string logged; // then the file and line, unless this line names them
        size_t cellsKept;
    };
    // Cells count as kept when they come before the fault. In "missing row" the first cell is
    // stored, the second stops the reading and the third is never reached, so one cell remains.
    const Case cases[] = {
        {"wrong root", "<!-- c -->\n<Other/>\n",
         "Błąd parsowania xml 'Oczekiwałem sekcji 'TestLevelDefinition' a dostałem 'Other''", 0},
        {"text before the root", "stray text\n<TestLevelDefinition/>\n",
         "Błąd parsowania xml 'Nieoczekiwana sekcja 'stray text''", 0},
        {"missing row",
         LevelReaderText("<Cell row=\"1\" col=\"1\"/><Cell col=\"2\"/><Cell row=\"3\" col=\"3\"/>"),
         "Błąd parsowania xml 'Brak atrybtu 'row''", 1},
        {"missing col", LevelReaderText("<Cell row=\"2\"/>"), "Błąd parsowania xml 'Brak atrybtu 'col''", 0},
        {"word for a number", LevelReaderText("<Cell row=\"1\" col=\"1\"/><Cell row=\"six\" col=\"1\"/>"),
         "Błąd parsowania wartości liczbowej", 1},
        {"space before a number", LevelReaderText("<Cell row=\" 5\" col=\"1\"/>"),
         "Błąd parsowania wartości liczbowej", 0},
        {"fraction for a whole number", LevelReaderText("<Cell row=\"1.5\" col=\"1\"/>"),
         "Błąd parsowania wartości liczbowej", 0},
        {"number out of range", LevelReaderText("<Cell row=\"99999999999\" col=\"1\"/>"),
         "Błąd parsowania wartości liczbowej", 0},
        {"infinite float", "<TestLevelDefinition scale=\"inf\"/>", "Błąd parsowania wartości liczbowej", 0},
        {"not a number float", "<TestLevelDefinition scale=\"nan\"/>", "Błąd parsowania wartości liczbowej",
         0},
        {"other exception", LevelReaderText("<Cell row=\"2\" col=\"2\"/><Cell row=\"10\" col=\"1\"/>"),
         "Nieznany błąd parsowania xml", 1},
        {"unexpected section", LevelReaderText("<Cell row=\"2\" col=\"2\"/><Wall/>"),
         "Błąd parsowania xml 'Nieoczekiwana sekcja 'Wall''", 1},
        {"format directives in a name", LevelReaderText("<%s%n/>"),
         "Błąd parsowania xml 'Nieoczekiwana sekcja '%s%n''", 0},
        {"long name", LevelReaderText("<" + longName + "/>"),
         "Błąd parsowania xml 'Nieoczekiwana sekcja '" + Lume::QuotedText(longName) + "''", 0},
        {"syntax error", LevelReaderText("<Cell row=\"4\" col=\"4\"/><Cell row=\"5\" <"),
         "Błąd składni xml w pliku '" + path + "' w linii 3: 'Unexpected '<''", 1},
        {"end tag before the root", "</TestLevelDefinition>\n",
         "Błąd składni xml w pliku '" + path + "' w linii 1: 'Unexpected End'", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mLog.clear();
        // Each case overwrites the same file, which is why the table can build its expected
        // messages from path before any text is written.
        Write("level.xml", c.text);
        ReaderTestLevel level;
        EXPECT_FALSE(ReadReaderTestLevel(path, level));
        EXPECT_EQ(level.cells.size(), c.cellsKept);
        ASSERT_FALSE(mLog.empty());
        EXPECT_EQ(mLog[0], c.logged);
        // Syntax errors carry the path and line in their own message and log one entry. The other
        // failures log a second entry that must begin with the path; rfind from position 0 matches
        // at the start of the text only.
        if (c.logged.find(path) == std::string::npos) {
            ASSERT_EQ(mLog.size(), 2u) << mLog[0];
            EXPECT_EQ(mLog[1].rfind("Plik '" + path + "', linia ", 0), 0u) << mLog[1];
        } else {
            EXPECT_EQ(mLog.size(), 1u);
        }
    }
}

TEST_F(LevelReaderTest, MissingFileNamesThePathAndEmptyFileSaysNothing)
{
    ReaderTestLevel level;
    const std::string missing = mFolder.GamePath("no such level.xml");
    EXPECT_FALSE(ReadReaderTestLevel(missing, level));
    const std::vector<std::string> expected = {"Błąd parsowania xml 'Nie mozna otworzyc pliku '" + missing +
                                               "''"};
    EXPECT_EQ(mLog, expected);

    // Without any element there is no root to complain about.
    mLog.clear();
    EXPECT_FALSE(ReadReaderTestLevel(Write("empty.xml", "<!-- nothing -->\n"), level));
    EXPECT_TRUE(mLog.empty());
}

TEST(LevelFileNumbers, FollowWholeTextConversionRules)
{
    EXPECT_EQ(LevelInt(L"42"), 42);
    EXPECT_EQ(LevelInt(L"-7"), -7);
    EXPECT_EQ(LevelInt(L"+3"), 3);
    EXPECT_FLOAT_EQ(LevelFloat(L"2.25"), 2.25f);
    EXPECT_FLOAT_EQ(LevelFloat(L"-1e2"), -100.0f);
    // The whole text has to be a plain decimal number: empty text, a trailing space, a hexadecimal
    // prefix, a decimal comma and a non-ASCII digit all have to throw.
    for (const wchar_t* bad : {L"", L"5 ", L"0x10", L"1,5", L"\u0665"})
        EXPECT_ANY_THROW(LevelInt(bad)) << Lume::WideToUtf8(bad);
}

} // namespace
