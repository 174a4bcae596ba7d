/*
 * Checks a descriptor parser together with its number converters and element tree. The load tests
 * write text to a temporary folder, let the parser split it into commands, and compare what a
 * recording subclass was handed, flattened to text with the line number. The conversion tests skip
 * the file: they feed definitions straight to the parser, then parse a parameter list and convert
 * its members. Definitions live in the parser object, so they must be entered before a conversion
 * that looks them up. Tables drive the cases where only input and expected result differ.
 */
#include "resources/DescParser.h"
#include "common/StringUtils.h"

#include <cstring>

#include <gtest/gtest.h>

#include "resources/ParserTestFiles.h"

namespace Lume {
namespace {

// Flattens an element tree by recursion so that a whole command compares as one string. A token is
// printed exactly as stored, so quotes still on it show up in the expected text; an empty list
// gives "()".
std::wstring Describe(const DataElement& element)
{
    if (!element.mIsList)
        return static_cast<const SingleDataElement&>(element).mValue;
    std::wstring text = L"(";
    // A size above 1 means something already follows the opening parenthesis, so a separating
    // space is due.
    for (const auto& member : static_cast<const ListDataElement&>(element).mElements)
        text += (text.size() > 1 ? L" " : L"") + Describe(*member);
    return text + L")";
}

// Records every command with its line; "Define" defines, "Strings" converts its
// parameter to a string vector and "Reject" fails.
class RecordingDescParser : public DescParser {
public:
    // The first member is read without a check, so a command must arrive with at least one; the
    // ";;" case expects that empty commands are not handed over.
    bool HandleCommand(const ListDataElement& command) override
    {
        const std::wstring name = Describe(*command.mElements[0]);
        if (name == L"Define") {
            if (command.mElements.size() != 3)
                return Error("Define takes a name and a value");
            // Returns before the recording step, so definitions do not appear in mCommands.
            return Define(Describe(*command.mElements[1]), *command.mElements[2]);
        }
        if (name == L"Strings") {
            std::vector<std::wstring> strings;
            // No Error call here: the message the tests expect, such as Unable to Dereference
            // "nope", has to come from the conversion itself.
            if (!DataToStringVector(*command.mElements[1], strings))
                return false;
        }
        if (name == L"Reject")
            return Error("Rejected");
        // Reached only when nothing above refused the command, so the size of mCommands is the
        // number of accepted commands other than Define.
        mCommands.push_back(Describe(command) + L"@" + std::to_wstring(GetCurrentLine()));
        return true;
    }

    // Gives a missing definition a visible text instead of a null pointer, so one string
    // comparison covers both outcomes.
    std::wstring DefineText(const std::wstring& name)
    {
        const DataElement* defined = FindDefine(name);
        return defined == nullptr ? L"<none>" : Describe(*defined);
    }

    std::vector<std::wstring> mCommands;
};

struct LoadCase {
    // Becomes the suffix of the generated test name, so it has to be unique in its table and made
    // of characters valid in an identifier.
    const char* name;
    std::string text;
    std::vector<std::wstring> commands;
};

class DescCommands : public ::testing::TestWithParam<LoadCase> {};

TEST_P(DescCommands, CollectAndSplitCommands)
{
    Testing::TempFolder folder("parsers");
    RecordingDescParser parser;
    EXPECT_TRUE(parser.LoadDescriptor(ParserTesting::WriteFile(folder, "desc.txt", GetParam().text))) << parser.GetErrorText();
    EXPECT_EQ(parser.mCommands, GetParam().commands);
    // The line number applies only while a command is being handled; after a successful load it is
    // back to 0.
    EXPECT_EQ(parser.GetCurrentLine(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, DescCommands,
    ::testing::Values(
        LoadCase{"SemicolonInQuotesBelongsToToken", "A 1;B 'x;y' \"p;q\"", {L"(A 1)@1", L"(B 'x;y' \"p;q\")@1"}},
        LoadCase{"HashOnlyAtLineStartIsComment", "# one\n  # two\nA #b;", {L"(A #b)@3"}},
        LoadCase{"CommandSpanningLinesReportsFirstLine", "\n\n  A\n 1,\r\n2 ;B", {L"(A 1 2)@3", L"(B)@5"}},
        LoadCase{"CommasSeparateTokens", "A x,y,,z", {L"(A x y z)@1"}},
        LoadCase{"NothingToRun", "# only comments\n\n;;\r\n  ; # more\n\n", {}},
        LoadCase{"ListsNest", "A (1 (2 3)) ,(4) 5", {L"(A (1 (2 3)) (4) 5)@1"}},
        LoadCase{"EscapesInsideQuotes", "A \"q\\\"x\" 'a\\;b' c\\d", {L"(A \"q\"x\" 'a;b' cd)@1"}},
        LoadCase{"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ErrorCase {
    const char* name;
    std::string text;
    const char* error;
    // Commands recorded before the failure. They are handled as the text is read, so an error
    // further down does not undo them.
    int commandsRun;
};

class DescErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(DescErrors, FailWithMessage)
{
    Testing::TempFolder folder("parsers");
    RecordingDescParser parser;
    EXPECT_FALSE(parser.LoadDescriptor(ParserTesting::WriteFile(folder, "bad.txt", GetParam().text)));
    EXPECT_EQ(parser.GetErrorText(), GetParam().error);
    EXPECT_EQ(int(parser.mCommands.size()), GetParam().commandsRun);
}

// "A;Reject;B" records only A, because loading stops at the refusal and B is not handled. "A (b
// (c)" closes just the inner list, which leaves the outer one open. The 257 parentheses are one
// level more than the parser accepts.
INSTANTIATE_TEST_SUITE_P(
    Errors, DescErrors,
    ::testing::Values(ErrorCase{"ListGluedToToken", "Ok;A b(c)", "Unexpected List Start", 1},
                      ErrorCase{"StrayListEnd", "A b)", "Unexpected List End", 0},
                      ErrorCase{"UnterminatedList", "A (b (c)", "Unterminated List", 0},
                      ErrorCase{"UnterminatedSingle", "A 'b;", "Unterminated Single Quotes", 0},
                      ErrorCase{"UnterminatedDouble", "A \"b;", "Unterminated Double Quotes", 0},
                      ErrorCase{"LeadingList", "(a) b", "Missing Command", 0},
                      ErrorCase{"UndefinedName", "Strings (1 nope)", "Unable to Dereference \"nope\"", 0},
                      ErrorCase{"UndefinedSingle", "Strings nope", "Unable to Dereference \"nope\"", 0},
                      ErrorCase{"HandlerRefuses", "A;Reject;B", "Rejected", 1},
                      ErrorCase{"TooDeep", "A " + std::string(257, '(') + std::string(257, ')'),
                                "List Nesting Too Deep", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The other side of the TooDeep case: 256 nested lists pass and 257 fail, so a change to the limit
// must move both tests.
TEST(DescParser, NestingUpToTheLimitIsAccepted)
{
    RecordingDescParser parser;
    EXPECT_TRUE(parser.ParseCommand(L"A " + std::wstring(256, L'(') + std::wstring(256, L')')));
}

TEST(DescParser, ErrorReportsLineOfTheFailingCommand)
{
    struct LineRecorder : RecordingDescParser {
        // Samples the line at the moment of failure, then passes the message on so that the base
        // class still stores it and supplies the result. This works because the parser reports its
        // own errors through this virtual method.
        bool Error(const std::string& message) override
        {
            mErrorLine = GetCurrentLine();
            return DescParser::Error(message);
        }
        // Stays -1 if Error is not called, which no real line number can match.
        int mErrorLine = -1;
    };
    Testing::TempFolder folder("parsers");
    LineRecorder parser;
    EXPECT_FALSE(parser.LoadDescriptor(ParserTesting::WriteFile(folder, "line.txt", "A 1;\n\n# x\n  B\n )")));
    EXPECT_EQ(parser.mErrorLine, 4);
}

TEST(DescParser, MissingFileFailsWithoutMessage)
{
    RecordingDescParser parser;
    // Callers get false with an empty text here, so an empty message does not mean success.
    EXPECT_FALSE(parser.LoadDescriptor("no\\such\\descriptor.txt"));
    EXPECT_EQ(parser.GetErrorText(), "");
}

TEST(DescParser, Utf16FilesReadAsWideCharacters)
{
    Testing::TempFolder folder("parsers");
    for (const bool bigEndian : {false, true}) {
        RecordingDescParser parser;
        // The last character lies outside the basic plane and takes a surrogate pair in UTF-16, so
        // pairs are covered in both byte orders.
        const std::string bytes = ParserTesting::Utf16Bytes(u"A \u00E9\u4E2D;\nB '\U0001F600'", bigEndian);
        EXPECT_TRUE(parser.LoadDescriptor(ParserTesting::WriteFile(folder, "wide.txt", bytes)));
        EXPECT_EQ(parser.mCommands, (std::vector<std::wstring>{L"(A \u00E9\u4E2D)@1", L"(B '\U0001F600')@2"}));
    }
    // Without a byte-order mark every byte is a character.
    RecordingDescParser parser;
    // These two bytes are the UTF-8 form of one accented letter, but they are expected as two
    // characters with the values C3 and A9: there is no UTF-8 decoding.
    EXPECT_TRUE(parser.LoadDescriptor(ParserTesting::WriteFile(folder, "bytes.txt", "A \xC3\xA9")));
    EXPECT_EQ(parser.mCommands, std::vector<std::wstring>{L"(A \u00C3\u00A9)@1"});
}

TEST(DescParser, DefineCopiesValuesAndIgnoresCase)
{
    RecordingDescParser parser;
    // The order matters. Copy takes 1 before One changes to 2, and List is built afterwards, so it
    // holds 2 for one and 1 for the nested Copy. Alias copies List before List is replaced by 0
    // and keeps the old members. Names inside a list are resolved and its quotes removed, whereas
    // the single value Word keeps its quotes.
    for (const wchar_t* command :
         {L"Define One 1", L"Define Copy one", L"Define ONE 2", L"Define Word 'it''s'",
          L"Define List (one 'a b' (Copy) 3)", L"Define Alias List", L"Define List 0"})
        ASSERT_TRUE(parser.ParseCommand(command)) << command;

    EXPECT_EQ(parser.DefineText(L"one"), L"2");
    EXPECT_EQ(parser.DefineText(L"copy"), L"1");
    EXPECT_EQ(parser.DefineText(L"word"), L"'it''s'");
    EXPECT_EQ(parser.DefineText(L"alias"), L"(2 a b (1) 3)");
    EXPECT_EQ(parser.DefineText(L"list"), L"0");
    // A literal cannot be a name.
    EXPECT_FALSE(parser.ParseCommand(L"Define 5 x"));
    EXPECT_EQ(parser.DefineText(L"5"), L"<none>");
    EXPECT_FALSE(parser.ParseCommand(L"Define Bad (nope)"));
    // A value that cannot be resolved leaves no partial entry behind.
    EXPECT_EQ(parser.DefineText(L"bad"), L"<none>");
}

struct UnquoteCase {
    const wchar_t* text;
    const wchar_t* unquoted;
};

class DescUnquote : public ::testing::TestWithParam<UnquoteCase> {};

TEST_P(DescUnquote, Unquotes)
{
    EXPECT_EQ(DescParser::Unquote(GetParam().text), GetParam().unquoted);
}

// Only a leading quote triggers the removal: "plain'" keeps its last character, while "'open"
// loses its first although no closing quote follows. Quotes of the other kind inside the text
// stay.
INSTANTIATE_TEST_SUITE_P(Unquote, DescUnquote,
                         ::testing::Values(UnquoteCase{L"'It''s'", L"It's"}, UnquoteCase{L"\"a 'b'\"", L"a 'b'"},
                                           UnquoteCase{L"''''", L"'''"}, UnquoteCase{L"'open", L"open"},
                                           UnquoteCase{L"plain'", L"plain'"}, UnquoteCase{L"", L""}));

struct IntCase {
    const wchar_t* text;
    bool converts;
    int value;
};

class DescStringToInt : public ::testing::TestWithParam<IntCase> {};

TEST_P(DescStringToInt, Converts)
{
    // A start value that no case expects shows that the output is written even when the conversion
    // fails, where it must become 0.
    int value = 77;
    EXPECT_EQ(StringToInt(GetParam().text, value), GetParam().converts);
    EXPECT_EQ(value, GetParam().value);
}

// Values beyond 32 bits wrap instead of failing: 4294967297 is 2^32 + 1 and gives 1, and
// 2147483648 is 2^31 and gives INT32_MIN. A minus sign goes with decimal digits only, and a lone
// minus counts as 0.
INSTANTIATE_TEST_SUITE_P(
    Numbers, DescStringToInt,
    ::testing::Values(IntCase{L"0x1f", true, 31}, IntCase{L"0X1F", true, 31}, IntCase{L"-42", true, -42},
                      IntCase{L"-", true, 0}, IntCase{L"4294967297", true, 1}, IntCase{L"2147483648", true, INT32_MIN},
                      IntCase{L"-0x1", false, 0}, IntCase{L"+1", false, 0}, IntCase{L"1e5", false, 0},
                      IntCase{L"12a", false, 0}, IntCase{L"1x2", false, 0}, IntCase{L"", false, 0},
                      IntCase{L" 1", false, 0}));

struct DoubleCase {
    const wchar_t* text;
    bool converts;
    double value;
};

class DescStringToDouble : public ::testing::TestWithParam<DoubleCase> {};

TEST_P(DescStringToDouble, Converts)
{
    double value = 77.0;
    EXPECT_EQ(StringToDouble(GetParam().text, value), GetParam().converts);
    // Exact: each fraction digit is added at its own weight, a tenth of the one before.
    EXPECT_EQ(value, GetParam().value);
}

// A lone point or minus converts to zero, but an exponent, a plus sign, a second point or an empty
// text fails and leaves 0.
INSTANTIATE_TEST_SUITE_P(Numbers, DescStringToDouble,
                         ::testing::Values(DoubleCase{L"1.5", true, 1.5}, DoubleCase{L"-0.25", true, -0.25},
                                           DoubleCase{L"0.01", true, 0.01}, DoubleCase{L"0.0001", true, 0.0001},
                                           DoubleCase{L"-0.05", true, -0.05}, DoubleCase{L"1.", true, 1.0},
                                           DoubleCase{L"12", true, 12.0}, DoubleCase{L".", true, 0.0},
                                           DoubleCase{L"-", true, 0.0}, DoubleCase{L"1.2.3", false, 0.0},
                                           DoubleCase{L"1e5", false, 0.0}, DoubleCase{L"+1", false, 0.0},
                                           DoubleCase{L"", false, 0.0}));

// The description files and the narrow helpers read decimals through one converter.
TEST(DescStringToDoubleAgreement, WideAndNarrowGiveTheSameBits)
{
    for (const char* text : {"0.01", "0.3", "-0.05", "123.456", "0.0001", "2.675", "1.", ".", "-", "7",
                             "0.123456789012345678", "1e5", "1.2.3", ""}) {
        SCOPED_TRACE(text);
        const std::string narrow = text;
        // The two start values differ, so a converter that left its output untouched on failure
        // would break the comparison below.
        double narrowValue = 1;
        double wideValue = 2;
        const bool narrowOk = Lume::StringToDouble(narrow, narrowValue);
        EXPECT_EQ(StringToDouble(std::wstring(narrow.begin(), narrow.end()), wideValue), narrowOk);
        // Comparing bytes also tells 0.0 from -0.0, which == treats as equal.
        EXPECT_EQ(std::memcmp(&narrowValue, &wideValue, sizeof(double)), 0) << narrowValue << " " << wideValue;
    }
    double value = 5;
    EXPECT_FALSE(StringToDouble(std::wstring(L"1\u00B2"), value)) << "a character beyond ASCII is no digit";
}

class DescConversions : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on all five
    // definitions.
    void SetUp() override
    {
        for (const wchar_t* command : {L"Define Name 'Big Font'", L"Define Size 0x10", L"Define Nums (1 2.5 'x')",
                                       L"Define Nested (1 (2))", L"Define X 7"})
            ASSERT_TRUE(mParser.ParseCommand(command));
    }

    // The parameters of one command, as the handler would see them.
    ListDataElement Params(const std::wstring& text)
    {
        ListDataElement list;
        size_t pos = 0;
        // Parsing leaves names unresolved, so the lookup happens in the conversion under test.
        // EXPECT is used because ASSERT cannot appear in a function that returns a value.
        EXPECT_TRUE(mParser.ParseToList(text, list, false, pos));
        return list;
    }

    RecordingDescParser mParser;
};

TEST_F(DescConversions, ScalarConversions)
{
    // Members by index: 0 Name, 1 the quoted text, 2 undefined, 3 Size, 4 a literal list, 5 the
    // number, 6 Nums, a name that stands for a list.
    const ListDataElement params = Params(L"Name 'a''b' undefined Size (1) -3 Nums");
    std::wstring text;
    EXPECT_TRUE(mParser.DataToString(*params.mElements[0], text));
    EXPECT_EQ(text, L"Big Font");
    EXPECT_TRUE(mParser.DataToString(*params.mElements[1], text));
    EXPECT_EQ(text, L"a'b");
    EXPECT_TRUE(mParser.DataToString(*params.mElements[2], text));
    // A name without a definition falls back to its own text, unlike in a list conversion, where
    // it is an error.
    EXPECT_EQ(text, L"undefined");
    EXPECT_FALSE(mParser.DataToString(*params.mElements[4], text));
    EXPECT_FALSE(mParser.DataToString(*params.mElements[6], text));

    int number = 5;
    EXPECT_TRUE(mParser.DataToInt(*params.mElements[3], number));
    EXPECT_EQ(number, 16);
    EXPECT_TRUE(mParser.DataToInt(*params.mElements[5], number));
    EXPECT_EQ(number, -3);
    EXPECT_FALSE(mParser.DataToInt(*params.mElements[2], number));
    // The failed conversion replaced the earlier -3 with 0, so a default stored beforehand does
    // not survive.
    EXPECT_EQ(number, 0);
}

TEST_F(DescConversions, ListConversions)
{
    const ListDataElement params = Params(L"(X 'q' 3 (X)) Nums X undefined Nested");
    ListDataElement list;
    EXPECT_TRUE(mParser.DataToList(*params.mElements[0], list));
    // X is replaced by 7 at both depths and the quotes around q are gone.
    EXPECT_EQ(Describe(list), L"(7 q 3 (7))");
    EXPECT_TRUE(mParser.DataToList(*params.mElements[1], list));
    EXPECT_EQ(Describe(list), L"(1 2.5 x)");
    EXPECT_FALSE(mParser.DataToList(*params.mElements[2], list));
    EXPECT_FALSE(mParser.DataToList(*params.mElements[3], list));

    std::vector<std::wstring> strings;
    EXPECT_TRUE(mParser.DataToStringVector(*params.mElements[1], strings));
    EXPECT_EQ(strings, (std::vector<std::wstring>{L"1", L"2.5", L"x"}));
    EXPECT_FALSE(mParser.DataToStringVector(*params.mElements[2], strings));
    // Nested is (1 (2)), and its inner list cannot become a string. The result is emptied, without
    // even the 1, whereas the number vectors below keep what was converted.
    EXPECT_FALSE(mParser.DataToStringVector(*params.mElements[4], strings));
    EXPECT_TRUE(strings.empty());

    // Conversion stops at the first bad number and keeps those before it.
    std::vector<double> doubles;
    EXPECT_FALSE(mParser.DataToDoubleVector(*params.mElements[1], doubles));
    EXPECT_EQ(doubles, (std::vector<double>{1.0, 2.5}));
    std::vector<int> ints;
    EXPECT_FALSE(mParser.DataToIntVector(*params.mElements[1], ints));
    EXPECT_EQ(ints, std::vector<int>{1});
    // ints still holds 1 from the failed call, so the result 1, 2, 7 shows that the vector is
    // cleared first. The temporary list lives until the end of this statement, which keeps the
    // element reference valid.
    EXPECT_TRUE(mParser.DataToIntVector(*Params(L"(1 0x2 X)").mElements[0], ints));
    EXPECT_EQ(ints, (std::vector<int>{1, 2, 7}));
}

TEST(DataElement, CopiesAreDeep)
{
    ListDataElement original;
    original.mElements.push_back(std::make_unique<SingleDataElement>(L"a"));
    auto inner = std::make_unique<ListDataElement>();
    inner->mElements.push_back(std::make_unique<SingleDataElement>(L"b"));
    original.mElements.push_back(std::move(inner));

    const std::unique_ptr<DataElement> copy = original.Duplicate();
    // Changes the nested b in the original only; a copy that shared inner elements would now read
    // (a (z)).
    static_cast<SingleDataElement&>(*static_cast<ListDataElement&>(*original.mElements[1]).mElements[0]).mValue = L"z";
    EXPECT_EQ(Describe(*copy), L"(a (b))");
    ListDataElement assigned;
    assigned = static_cast<const ListDataElement&>(*copy);
    // Assigned to itself (through a reference, which the compiler does not warn about): unchanged.
    const ListDataElement& same = assigned;
    // An assignment that cleared its own members before copying would end up with an empty list
    // here.
    assigned = same;
    EXPECT_EQ(Describe(assigned), L"(a (b))");
}

} // namespace
} // namespace Lume
