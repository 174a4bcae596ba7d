/*
 * Feeds XML, as in-memory text and as files, to PropertiesParser and checks what it hands to its
 * PropertiesHost. RecordingHost turns the typed calls into lines of text, so a test can compare
 * values, their types and their order in one list. The parameterized suites each pair one test
 * body with a table of inputs: accepted forms, boolean words and error messages. The single tests
 * below them cover what needs files or more than one parse: line numbers in a file, errors that
 * persist, repeated ids, UTF-16 and the sample archives. In these tests the host is created before
 * the parser that receives its address, and so outlives it.
 */
#include "resources/PropertiesParser.h"

#include <filesystem>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "common/Buffer.h"
#include "resources/PakFile.h"
#include "resources/PakInterface.h"
#include "resources/ParserTestFiles.h"

namespace Lume {
namespace {

// Keeps the tables the way the application does and logs every call in order.
class RecordingHost : public PropertiesHost {
public:
    void SetString(const std::string& id, const std::wstring& value) override
    {
        // Assignment replaces an earlier value, so for a repeated id the last string stands in the
        // map, while the log keeps both calls.
        mStrings[id] = value;
        mCalls.push_back(L"String " + Widen(id) + L"=" + value);
    }
    void SetBoolean(const std::string& id, bool value) override
    {
        mCalls.push_back(L"Boolean " + Widen(id) + (value ? L"=true" : L"=false"));
    }
    void SetInteger(const std::string& id, int value) override
    {
        mCalls.push_back(L"Integer " + Widen(id) + L"=" + std::to_wstring(value));
    }
    void SetDouble(const std::string& id, double value) override
    {
        // std::to_wstring prints six decimals, so 2.5 is logged as 2.500000; expected lists have
        // to spell doubles that way.
        mCalls.push_back(L"Double " + Widen(id) + L"=" + std::to_wstring(value));
    }
    void InsertStringArray(const std::string& id, const std::vector<std::string>& value) override
    {
        // emplace does nothing when the id is already present, so the first array stands, the
        // opposite of SetString. The log line is added either way.
        mArrays.emplace(id, value);
        std::wstring joined;
        // The brackets keep item borders visible: {"x", "y"} becomes [x][y], which a single item
        // "xy" could not produce. An empty array leaves nothing after the equals sign.
        for (const std::string& item : value)
            joined += L"[" + Widen(item) + L"]";
        mCalls.push_back(L"StringArray " + Widen(id) + L"=" + joined);
    }

    // Copies char by char without decoding, which is enough for the ASCII ids and items used here.
    // A UTF-8 sequence would come out as several wrong characters, so string values arrive as
    // std::wstring and do not pass through here.
    static std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

    // The complete log, compared as a whole in the table tests, so an extra call fails a test just
    // as a missing one does.
    std::vector<std::wstring> mCalls;
    std::map<std::string, std::wstring> mStrings;
    std::map<std::string, std::vector<std::string>> mArrays;
};

// Passes the bytes with an explicit length, so the parser gets the text without its terminating
// null. The buffer is local and lasts for this one parse.
bool ParseText(PropertiesParser& parser, const std::string& utf8)
{
    Buffer buffer;
    buffer.Assign(utf8.data(), utf8.size());
    return parser.ParseBuffer(buffer);
}

// One row of the forms table. The name becomes part of the test name, so it has to be unique in
// the table and made of letters, digits or underscores, as GoogleTest demands.
struct ParseCase {
    const char* name;
    const char* xml;
    std::vector<std::wstring> calls;
};

class PropertiesForms : public ::testing::TestWithParam<ParseCase> {};

TEST_P(PropertiesForms, StoreValues)
{
    RecordingHost host;
    PropertiesParser parser(&host);
    // A failed expectation does not stop the test, so the calls made before an unexpected error
    // are still compared and printed along with the error text.
    EXPECT_TRUE(ParseText(parser, GetParam().xml)) << parser.GetErrorText();
    EXPECT_EQ(host.mCalls, GetParam().calls);
}

// Expected values worth tracing: "  Hello \n  world " loses its outer blanks and keeps one inner
// space; 0x1F is 16 + 15 = 31; a String without an id is stored under the empty id. In a worksheet
// row the first cell gives the id and the second the text. A row whose first cell is empty makes
// no call, a row with one cell stores an empty text, and ss:Index="5" does not stop that cell from
// being the second. A Dataroot row goes by element names, so Id and String may swap places, and an
// empty row still makes a call.
INSTANTIATE_TEST_SUITE_P(
    Forms, PropertiesForms,
    ::testing::Values(
        ParseCase{"TypedValues",
                  "<Properties><String id=\"s\">  Hello \n  world </String><String id=\"e\"/>"
                  "<StringArray id=\"a\"><String>x</String><String> y </String></StringArray>"
                  "<Boolean id=\"b\">On</Boolean><Integer id=\"i\">0x1F</Integer><Integer id=\"n\">-7</Integer>"
                  "<Double id=\"d\">2.5</Double><String>no id</String></Properties>",
                  {L"String s=Hello world", L"String e=", L"StringArray a=[x][y]", L"Boolean b=true",
                   L"Integer i=31", L"Integer n=-7", L"Double d=2.500000", L"String =no id"}},
        ParseCase{"RootsInAnyOrder",
                  "<?xml version=\"1.0\"?><Dataroot><Row><String>t1</String><Id>D1</Id></Row></Dataroot>"
                  "<Properties><String id=\"p\">t2</String></Properties>"
                  "<Workbook><Worksheet><Table><Row><Cell><Data>W1</Data></Cell><Cell><Data>t3</Data></Cell>"
                  "</Row></Table></Worksheet></Workbook><Properties/>",
                  {L"String D1=t1", L"String p=t2", L"String W1=t3"}},
        ParseCase{"Spreadsheet",
                  "<Workbook><Styles><Style/></Styles><Worksheet><Table>"
                  "<Column/><Row><Cell><Data>A</Data></Cell><Cell><Data>a</Data></Cell>"
                  "<Cell><Data>ignored</Data></Cell></Row>"
                  "<Row><Cell/><Cell><Data>no id</Data></Cell></Row>"
                  "<Row><Cell><Data>B</Data></Cell></Row>"
                  "<Row><Cell><Data>C</Data><Comment><Data>x</Data></Comment></Cell>"
                  "<Cell ss:Index=\"5\"><Data>c</Data></Cell></Row>"
                  "</Table><WorksheetOptions><Selected/></WorksheetOptions></Worksheet></Workbook>",
                  {L"String A=a", L"String B=", L"String C=c"}},
        ParseCase{"Dataroot", "<Dataroot><Row><Id>X</Id><String>x</String></Row><Row></Row></Dataroot>",
                  {L"String X=x", L"String ="}},
        ParseCase{"OnlyDeclaration", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n", {}},
        ParseCase{"Empty", "", {}},
        ParseCase{"LeadingByteOrderMarkDropped", "\xEF\xBB\xBF<Properties><String id=\"u\">\xC3\xA9</String></Properties>",
                  {L"String u=\u00E9"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BooleanCase {
    const char* text;
    bool value;
};

class PropertiesBooleans : public ::testing::TestWithParam<BooleanCase> {};

TEST_P(PropertiesBooleans, AcceptWordsInAnyCase)
{
    RecordingHost host;
    PropertiesParser parser(&host);
    EXPECT_TRUE(ParseText(parser, std::string("<Properties><Boolean id=\"b\">") + GetParam().text +
                                      "</Boolean></Properties>"));
    // The braces build a list with exactly one entry, so a second call or a call of another type
    // fails as well.
    EXPECT_EQ(host.mCalls, std::vector<std::wstring>{GetParam().value ? L"Boolean b=true" : L"Boolean b=false"});
}

// No name generator is given, so GoogleTest numbers these tests by position; inserting a row in
// the middle renames the ones after it. The mixed spellings such as tRUE show that case is
// ignored.
INSTANTIATE_TEST_SUITE_P(Booleans, PropertiesBooleans,
                         ::testing::Values(BooleanCase{"yes", true}, BooleanCase{"On", true}, BooleanCase{"1", true},
                                           BooleanCase{"tRUE", true}, BooleanCase{"off", false},
                                           BooleanCase{"FALSE", false}, BooleanCase{"0", false},
                                           BooleanCase{"No", false}));

// One row of the error table. callsBefore counts the values already delivered when the error stops
// the parse, as nothing is taken back from the host.
struct ErrorCase {
    const char* name;
    const char* xml;
    const wchar_t* error;
    int callsBefore;
};

class PropertiesErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(PropertiesErrors, ReportFirstErrorWithLine)
{
    RecordingHost host;
    PropertiesParser parser(&host);
    EXPECT_FALSE(ParseText(parser, GetParam().xml));
    // The text ends with the line number here; a file name follows it only when the input came
    // through ParseFile, as ErrorNamesLineAndFileAndSticks shows.
    EXPECT_EQ(parser.GetErrorText(), GetParam().error);
    EXPECT_EQ(int(host.mCalls.size()), GetParam().callsBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, PropertiesErrors,
    ::testing::Values(
        ErrorCase{"LowerCaseRoot", "<properties></properties>", L"Invalid Section 'properties' on Line 1", 0},
        ErrorCase{"TopLevelText", "\n\nstray<Properties/>", L"Element Not Expected 'stray' on Line 3", 0},
        ErrorCase{"BadBoolean", "<Properties>\n<Boolean id=\"b\">maybe</Boolean></Properties>",
                  L"Invalid Boolean Value: 'MAYBE' on Line 2", 0},
        ErrorCase{"BooleanTwo", "<Properties><Boolean id=\"b\">2</Boolean></Properties>",
                  L"Invalid Boolean Value: '2' on Line 1", 0},
        ErrorCase{"PlusInteger", "<Properties><Integer id=\"i\">+5</Integer></Properties>",
                  L"Invalid Integer Value: '+5' on Line 1", 0},
        ErrorCase{"FractionInteger", "<Properties><Integer id=\"i\">1.5</Integer></Properties>",
                  L"Invalid Integer Value: '1.5' on Line 1", 0},
        ErrorCase{"ExponentDouble", "<Properties><Double id=\"d\">1e5</Double></Properties>",
                  L"Invalid Double Value: '1e5' on Line 1", 0},
        ErrorCase{"UnknownValueElement", "<Properties><String id=\"a\">x</String><Text/></Properties>",
                  L"Invalid Section 'Text' on Line 1", 1},
        ErrorCase{"TextInProperties", "<Properties>loose</Properties>", L"Element Not Expected 'loose' on Line 1", 0},
        ErrorCase{"TagInsideValue", "<Properties><String id=\"a\">x<b/></String></Properties>",
                  L"Unexpected Section: 'b' on Line 1", 0},
        ErrorCase{"ArrayChild", "<Properties><StringArray id=\"a\"><Item/></StringArray></Properties>",
                  L"Invalid Section 'Item' on Line 1", 0},
        ErrorCase{"DatarootRowText", "<Dataroot><Row>words</Row></Dataroot>", L"Unexpected Element: 'words' on Line 1", 0},
        ErrorCase{"DatarootChild", "<Dataroot><Col/></Dataroot>", L"Invalid Section 'Col' on Line 1", 0},
        ErrorCase{"SpreadsheetText", "<Workbook><Worksheet>text</Worksheet></Workbook>",
                  L"Element Not Expected 'text' on Line 1", 0},
        ErrorCase{"XmlSyntax", "<Properties>\n<String id=\"a\">x</Strin></Properties>",
                  L"End 'Strin' Doesn't Match Start 'String' on Line 2", 0},
        // The reader's own message wins over the XML error its early stop leaves behind.
        ErrorCase{"ReaderErrorWins", "<Properties><Integer id=\"i\">x</Integer>\n</Oops>",
                  L"Invalid Integer Value: 'x' on Line 1", 0},
        ErrorCase{"Truncated", "<Properties><String id=\"a\">x</String>", L"Unexpected End of File on Line 1", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PropertiesParser, ErrorNamesLineAndFileAndSticks)
{
    Testing::TempFolder folder("parsers");
    std::string xml = "<Properties>\n";
    for (int line = 2; line < 12; ++line)
        xml += "  <String id=\"S" + std::to_string(line) + "\">text</String>\n";
    xml += "  <Integer id=\"bad\">twelve</Integer>\n</Properties>\n";
    const std::string path = ParserTesting::WriteFile(folder, "properties/default.xml", xml);
    // Two steps up from properties/default.xml, so that the relative name used below starts at the
    // temporary folder.
    const std::filesystem::path folderPath = std::filesystem::path(path).parent_path().parent_path();

    const ParserTesting::ScopedCurrentPath inFolder(folderPath);
    RecordingHost host;
    PropertiesParser parser(&host);
    // The error text is expected to repeat the file name exactly as passed, backslash included, so
    // the test uses a short relative name instead of the full temporary path.
    const bool parsed = parser.ParseFile("properties\\default.xml");
    const bool parsedAgain = parser.ParseFile("properties\\default.xml");

    EXPECT_FALSE(parsed);
    EXPECT_EQ(parser.GetErrorText(),
              L"Invalid Integer Value: 'twelve' on Line 12 in File 'properties\\default.xml'");
    // Values before the error stay stored.
    EXPECT_EQ(host.mStrings.size(), 10u);
    // The error flag is never cleared: a second parse fails and keeps the first message.
    EXPECT_FALSE(parsedAgain);
    EXPECT_EQ(parser.GetErrorText(),
              L"Invalid Integer Value: 'twelve' on Line 12 in File 'properties\\default.xml'");
}

TEST(PropertiesParser, MissingFileIsAnError)
{
    RecordingHost host;
    PropertiesParser parser(&host);
    EXPECT_FALSE(parser.ParseFile("no\\such\\props.xml"));
    // A file that cannot be opened has no position, so this message carries no line number.
    EXPECT_EQ(parser.GetErrorText(), L"Unable to open file no\\such\\props.xml");
}

TEST(PropertiesParser, DuplicateIds)
{
    RecordingHost host;
    PropertiesParser parser(&host);
    // Repeated ids are no error to the parser. Which value survives is decided by the host:
    // SetString assigns, InsertStringArray keeps what is there.
    EXPECT_TRUE(ParseText(parser, "<Properties><String id=\"s\">one</String><String id=\"s\">two</String>"
                                  "<StringArray id=\"a\"><String>1</String></StringArray>"
                                  "<StringArray id=\"a\"><String>2</String></StringArray></Properties>"));
    EXPECT_EQ(host.mStrings.at("s"), L"two");
    EXPECT_EQ(host.mArrays.at("a"), std::vector<std::string>{"1"});
}

TEST(PropertiesParser, Utf16File)
{
    Testing::TempFolder folder("parsers");
    RecordingHost host;
    PropertiesParser parser(&host);
    // U+4E2D does not fit in one byte, so reading the file as single bytes could not produce this
    // one character.
    EXPECT_TRUE(parser.ParseFile(ParserTesting::WriteFile(folder, 
        "wide.xml", ParserTesting::Utf16Bytes(u"<Properties><String id=\"w\">\u4E2D</String></Properties>", true))));
    EXPECT_EQ(host.mStrings.at("w"), L"\u4E2D");
}

TEST(PropertiesParser, SampleDataFilesParse)
{
    // Has to come first, because the archive names and the property names below are relative to
    // the sample folder.
    const ParserTesting::ScopedCurrentPath inDataFolder(LUME_SAMPLE_DATA_DIR);
    // Mounted as the game mounts them, so the texts come out of the archive.
    PakInterface archives;
    archives.AddPakFile("2dGame\\data\\Game.pak", "..\\2DGAME\\DATA\\GAME\\");
    ASSERT_TRUE(archives.AddPakFile("Properties.pak", "properties\\"));
    for (const char* name : {"properties\\default.xml", "properties\\localized\\Common.xml"}) {
        PakFile* file = pak_fopen(name, "r");
        // Stops the test here on null, since the next line reads through the pointer.
        ASSERT_NE(file, nullptr) << name;
        // A successful open alone would not show where the data came from; a non-null entry marks
        // a file found in an archive.
        EXPECT_NE(file->entry, nullptr) << name;
        pak_fclose(file);
    }
    RecordingHost host;
    PropertiesParser settings(&host);
    const bool settingsParsed = settings.ParseFile("properties\\default.xml");
    // Copied before the log is cleared, so that each file is compared with its own calls. The
    // second file also gets its own parser, because an error in the first would stick and fail the
    // second parse too.
    const std::vector<std::wstring> settingsCalls = host.mCalls;
    host.mCalls.clear();
    PropertiesParser texts(&host);
    const bool textsParsed = texts.ParseFile("properties\\localized\\Common.xml");

    EXPECT_TRUE(settingsParsed) << settings.GetErrorText();
    EXPECT_EQ(settingsCalls, (std::vector<std::wstring>{
                                 L"String SAMPLE_DATA_NAME=Lume sample data", L"Integer SAMPLE_DATA_VERSION=1",
                                 L"StringArray SAMPLE_DATA_ARCHIVES=[Game.pak][Properties.pak]",
                                 L"Boolean SAMPLE_DATA_PLACEHOLDERS=true", L"Double SAMPLE_DATA_SCALE=1.000000"}));
    EXPECT_TRUE(textsParsed) << texts.GetErrorText();
    // The sample texts grow with the game: the first ones, which carry the
    // escaped characters, are pinned, and every text is a string of its own id.
    const std::vector<std::wstring> first{L"String COMMON_NOTE=Note",
                                          L"String COMMON_CREATE_PROFILE=Enter your name\u2026",
                                          L"String COMMON_MINIGAME_POINTER_CONTEXT=Solve the puzzle",
                                          L"String COMMON_LOADING=Loading & unpacking\u2026"};
    // Guards the next line: with fewer calls than pinned texts, begin() + first.size() would run
    // past the end.
    ASSERT_GE(host.mCalls.size(), first.size());
    EXPECT_EQ(std::vector<std::wstring>(host.mCalls.begin(), host.mCalls.begin() + first.size()), first);
    std::set<std::wstring> ids;
    for (const std::wstring& call : host.mCalls) {
        // rfind with position 0 can match at the very start only, which makes it a prefix test.
        EXPECT_EQ(call.rfind(L"String ", 0), 0u) << call;
        // The key is the part before the first equals sign, such as "String COMMON_NOTE", so an
        // equals sign inside a text does no harm. insert reports false in second when the id was
        // seen before.
        EXPECT_TRUE(ids.insert(call.substr(0, call.find(L'='))).second) << "twice: " << call;
    }
}

} // namespace
} // namespace Lume
