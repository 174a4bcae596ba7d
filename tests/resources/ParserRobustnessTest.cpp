// Random bytes and cut-off files must give an answer, never a crash or a hang
// (run under AddressSanitizer and UndefinedBehaviorSanitizer).
#include <random>

#include <gtest/gtest.h>

#include "common/Buffer.h"
#include "resources/DescParser.h"
#include "resources/ParserTestFiles.h"
#include "resources/PropertiesParser.h"
#include "resources/XMLParser.h"

namespace Lume {
namespace {

// Every value is thrown away, as these tests ask how the parser ends and not what it delivers.
class NullHost : public PropertiesHost {
public:
    void SetString(const std::string&, const std::wstring&) override {}
    void SetBoolean(const std::string&, bool) override {}
    void SetInteger(const std::string&, int) override {}
    void SetDouble(const std::string&, double) override {}
    void InsertStringArray(const std::string&, const std::vector<std::string>&) override {}
};

// Carries out "Define" and runs every conversion on every parameter of other commands.
class ConvertingDescParser : public DescParser {
public:
    bool HandleCommand(const ListDataElement& command) override
    {
        const auto& params = command.mElements;
        const std::wstring& name = static_cast<const SingleDataElement&>(*params[0]).mValue;
        // The size is tested before params[1] is touched, and mIsList before the cast below, which
        // is only valid for a single value. A Define of any other shape goes through the
        // conversions like an ordinary command.
        if (name == L"Define" && params.size() == 3 && !params[1]->mIsList)
            return Define(static_cast<const SingleDataElement&>(*params[1]).mValue, *params[2]);
        for (const auto& param : params) {
            std::wstring text;
            int number = 0;
            ListDataElement list;
            std::vector<std::wstring> strings;
            std::vector<int> ints;
            std::vector<double> doubles;
            DataToString(*param, text);
            DataToInt(*param, number);
            DataToList(*param, list);
            DataToStringVector(*param, strings);
            DataToIntVector(*param, ints);
            DataToDoubleVector(*param, doubles);
        }
        return true;
    }
};

// Reads up to the first false, whether that means the end or an error. A parser that stopped
// moving forward would hang here.
void ReadAllElements(XMLParser& parser)
{
    XMLElement element;
    while (parser.NextElement(element)) {
    }
}

// Sends the same bytes to XMLParser and PropertiesParser, each from a file and from memory, and to
// the descriptor parser from the file. The answers are dropped, since broken input may be accepted
// or refused. Each call overwrites the one input file.
void ParseEveryWay(const Testing::TempFolder& folder, const std::string& bytes)
{
    const std::string path = ParserTesting::WriteFile(folder, "input", bytes);
    {
        XMLParser parser;
        if (parser.OpenFile(path))
            ReadAllElements(parser);
    }
    {
        XMLParser parser;
        parser.SetSourceText(bytes);
        ReadAllElements(parser);
    }
    NullHost host;
    PropertiesParser(&host).ParseFile(path);
    Buffer buffer;
    // The size is passed along because random and UTF-16 inputs can hold zero bytes in the middle.
    buffer.Assign(bytes.data(), bytes.size());
    PropertiesParser(&host).ParseBuffer(buffer);
    ConvertingDescParser().LoadDescriptor(path);
}

TEST(ParserRobustness, RandomBytes)
{
    Testing::TempFolder folder("parser-fuzz");
    // With a fixed seed and no distribution object, whose results differ between standard
    // libraries, a failing round comes back the same on every run.
    std::mt19937 random(20240611);
    // Mostly markup and the characters the parsers treat specially, with some raw bytes.
    const std::string alphabet = "<>/?!-=\"' &;#()\n\t,\\abcPropertiesStringRowCellDataDefine0x1.";
    const char* const prefixes[] = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
    for (int round = 0; round < 300; ++round) {
        // The prefixes take turns, 75 rounds each: no mark, UTF-8, UTF-16 little-endian and UTF-16
        // big-endian.
        std::string bytes = prefixes[round % 4];
        const int length = int(random() % 300);
        for (int i = 0; i < length; ++i) {
            // One draw decides both the source and the byte. The low three bits are zero one time
            // in eight and then give a raw byte; otherwise the bits from 8 up index the alphabet.
            // 0x4108 gives the raw byte 0x41, and 0x0209 gives alphabet[2], a slash.
            const uint32_t pick = random();
            bytes += (pick & 7) == 0 ? char(pick >> 8) : alphabet[(pick >> 8) % alphabet.size()];
        }
        ParseEveryWay(folder, bytes);
    }
}

TEST(ParserRobustness, TruncatedValidFiles)
{
    Testing::TempFolder folder("parser-cut");
    const std::string documents[] = {
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<Properties>\n <String id=\"a\">x &amp; \xC3\xA9</String>\n"
        " <StringArray id=\"b\"><String>1</String></StringArray>\n <Boolean id=\"c\">on</Boolean>\n"
        "</Properties>\n<Workbook><Worksheet><Table><Row><Cell><Data>K</Data></Cell><Cell><Data>v</Data>"
        "</Cell></Row></Table></Worksheet></Workbook>\n<Dataroot><Row><Id>i</Id><String>s</String></Row></Dataroot>",
        ParserTesting::Utf16Bytes(u"<Properties><String id=\"\U0001F600\">\u4E2D</String></Properties>", true),
        "# font\nDefine Sizes (1 2 (3 4));\nDefine Name 'It''s';\nLayerSetImage Main \"img\\\\a.png\" Sizes;\n"
        "Define Nested ((Sizes) Name);\n",
    };
    for (const std::string& document : documents) {
        // Both ends count: the empty file and the whole document. In between, cuts fall inside
        // marks, entities, quotes and multi-byte characters, and each odd length of the UTF-16
        // text leaves half a unit.
        for (size_t length = 0; length <= document.size(); ++length)
            ParseEveryWay(folder, document.substr(0, length));
    }
}

TEST(ParserRobustness, DeepNestingFailsCleanly)
{
    ConvertingDescParser parser;
    EXPECT_FALSE(parser.ParseCommand(L"A " + std::wstring(100000, L'(')));
    EXPECT_EQ(parser.GetErrorText(), "List Nesting Too Deep");

    // Defines that wrap each other cannot build a list deeper than the limit either.
    ConvertingDescParser chained;
    ASSERT_TRUE(chained.ParseCommand(L"Define L0 (1)"));
    bool refused = false;
    // Each command text nests only two lists itself; the depth comes from wrapping the value
    // stored one level before. The round count is enough to pass the limit even if a level adds a
    // single list.
    for (int level = 1; level <= DescParser::kMaxListDepth + 1 && !refused; ++level) {
        chained.ParseCommand(L"Define L" + std::to_wstring(level) + L" ((L" + std::to_wstring(level - 1) + L"))");
        refused = chained.GetErrorText() == "List Nesting Too Deep";
    }
    EXPECT_TRUE(refused);
}

// Depth alone is no error for XMLParser, which hands out one element at a time. PropertiesParser
// has to answer false for the same text instead of running out of stack.
TEST(ParserRobustness, DeepXMLNesting)
{
    std::string text;
    for (int i = 0; i < 50000; ++i)
        text += "<a>";
    for (int i = 0; i < 50000; ++i)
        text += "</a>";
    XMLParser parser;
    parser.SetSourceText(text);
    ReadAllElements(parser);
    EXPECT_FALSE(parser.HasFailed());
    NullHost host;
    Buffer buffer;
    buffer.Assign(text.data(), text.size());
    EXPECT_FALSE(PropertiesParser(&host).ParseBuffer(buffer));
}

} // namespace
} // namespace Lume
