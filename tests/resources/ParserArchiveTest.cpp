// The parsers read archive entries exactly as loose files, in every encoding.
#include <gtest/gtest.h>

#include "resources/DescParser.h"
#include "resources/PakInterface.h"
#include "resources/ParserTestFiles.h"
#include "resources/PakTestFiles.h"
#include "resources/PropertiesParser.h"
#include "resources/XMLParser.h"

namespace Lume {
namespace {

// Each command becomes one line with a bar after every parameter, so Size 12 is kept as "Size|12|"
// and a test can compare plain strings. The cast does not ask mIsList first, so descriptors read
// with this class must hold no lists.
class CommandList : public DescParser {
public:
    bool HandleCommand(const ListDataElement& command) override
    {
        std::wstring line;
        for (const auto& param : command.mElements)
            line += static_cast<const SingleDataElement&>(*param).mValue + L"|";
        mCommands.push_back(line);
        return true;
    }
    std::vector<std::wstring> mCommands;
};

// Strings are kept by id, a repeated id replacing the earlier value; values of the other kinds are
// dropped.
class StringTable : public PropertiesHost {
public:
    void SetString(const std::string& id, const std::wstring& value) override { mStrings[id] = value; }
    void SetBoolean(const std::string&, bool) override {}
    void SetInteger(const std::string&, int) override {}
    void SetDouble(const std::string&, double) override {}
    void InsertStringArray(const std::string&, const std::vector<std::string>&) override {}
    std::map<std::string, std::wstring> mStrings;
};

class ParserArchiveTest : public Testing::TempFolderTest {
protected:
    void SetUp() override
    {
        // The base comes first because it makes the temporary folder the current one, and
        // AddPakFile below is given the bare name Data.pak.
        Testing::TempFolderTest::SetUp();
        // The mark, the root tags and 30000 elements of 9 bytes come to 270010 bytes. The letter
        // takes two bytes, so a block edge can fall inside a character.
        std::string bigXML = "\xEF\xBB\xBF<r>";
        for (int i = 0; i < 30000; ++i)
            bigXML += "<e>\xC3\xA9</e>";
        bigXML += "</r>";
        WriteArchive("Data.pak",
                     {{"wide-le.xml", ParserTesting::Utf16Bytes(u"<a>\u4E2D</a>", false)},
                      {"big.xml", bigXML},
                      {"font-be.txt", ParserTesting::Utf16Bytes(u"Name '\u4E2D\U0001F600';\nSize 12", true)},
                      {"font.txt", "Name x;Size 12"},
                      {"Texts.xml", "<Dataroot><Row><Id>T</Id><String>t&amp;</String></Row></Dataroot>"}});
        ASSERT_TRUE(mPak.AddPakFile("Data.pak", "data\\"));
    }

    PakInterface mPak;
};

TEST_F(ParserArchiveTest, XMLEntries)
{
    XMLParser wide;
    ASSERT_TRUE(wide.OpenFile("data\\wide-le.xml"));
    XMLElement element;
    ASSERT_TRUE(wide.NextElement(element));
    ASSERT_TRUE(wide.NextElement(element));
    EXPECT_EQ(element.value, L"\u4E2D");

    // Larger than one read block.
    XMLParser big;
    // The entry is stored as big.xml under the prefix data\, so other case and a forward slash
    // must find it too.
    ASSERT_TRUE(big.OpenFile("DATA/BIG.XML"));
    int texts = 0;
    while (big.NextElement(element))
        texts += element.type == XMLElement::TYPE_TEXT && element.value == L"\u00E9";
    // The loop ends at the first false without saying why; this tells a finished document from a
    // broken one.
    EXPECT_FALSE(big.HasFailed()) << big.GetErrorText();
    EXPECT_EQ(texts, 30000);
}

TEST_F(ParserArchiveTest, DescriptorEntries)
{
    CommandList wide;
    EXPECT_TRUE(wide.LoadDescriptor("data\\font-be.txt"));
    // The quotes stay part of the value, while the line break after the semicolon does not reach
    // the next command.
    EXPECT_EQ(wide.mCommands, (std::vector<std::wstring>{L"Name|'\u4E2D\U0001F600'|", L"Size|12|"}));
    CommandList bytes;
    EXPECT_TRUE(bytes.LoadDescriptor("data\\font.txt"));
    EXPECT_EQ(bytes.mCommands, (std::vector<std::wstring>{L"Name|x|", L"Size|12|"}));
}

TEST_F(ParserArchiveTest, PropertiesEntry)
{
    StringTable table;
    PropertiesParser parser(&table);
    EXPECT_TRUE(parser.ParseFile("data\\texts.xml")) << parser.GetErrorText();
    EXPECT_EQ(table.mStrings, (std::map<std::string, std::wstring>{{"T", L"t&"}}));
}

} // namespace
} // namespace Lume
