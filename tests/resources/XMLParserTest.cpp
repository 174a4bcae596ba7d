/*
 * Pins down what the XML parser and its attribute map give for small inputs with written-out
 * results. Describe turns an element into one line and DescribeAll joins these lines until
 * NextElement answers false, so a table case is just an input next to the expected text. False
 * stands for both the end and a failure, which is why the tests ask HasFailed or GetErrorText
 * separately. The attribute map is also tested on its own, with a std::map as the model for
 * refills. File tests write their bytes to a temporary folder first, since encoding detection
 * happens when a file is opened.
 */
#include "resources/XMLParser.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "resources/ParserTestFiles.h"

namespace Lume {
namespace {

// One line per element: kind, section in brackets, value, then attributes or instruction.
std::wstring Describe(const XMLElement& element)
{
    // Indexed by the element's type, so the letters must stay in the order of the TYPE values:
    // start, end, text and instruction are 1 to 4.
    static const wchar_t* const kKinds[] = {L"?", L"S", L"E", L"T", L"I", L"C"};
    std::wstring line = std::wstring(kKinds[element.type]) + L"[" + element.section + L"]" + element.value;
    // Attributes come out in the map's name order, not in the order of the document.
    for (const auto& [name, value] : element.attributes)
        line += L" " + name + L"=" + value;
    // The bar is written even for an instruction without content, so <?go?> gives "I[]go|".
    if (element.type == XMLElement::TYPE_INSTRUCTION)
        line += L"|" + element.instruction;
    return line + L"\n";
}

// Collects elements up to the first false answer. One element is used for all calls, so a value or
// attribute left over from an earlier call would show in the text.
std::wstring DescribeAll(XMLParser& parser)
{
    std::wstring all;
    XMLElement element;
    while (parser.NextElement(element))
        all += Describe(element);
    return all;
}

// For input that should read cleanly to its end: a parser failure is reported here as a test
// failure, and the text read so far is still returned for the caller's comparison.
std::wstring DescribeText(const std::wstring& text)
{
    XMLParser parser;
    parser.SetSourceText(text);
    std::wstring all = DescribeAll(parser);
    EXPECT_FALSE(parser.HasFailed()) << parser.GetErrorText();
    return all;
}

// An input and the lines Describe should give for it. A start tag's section names its parents
// only, while an end tag's includes the element itself: <a/> inside r gives S[r]a and then
// E[r/a]a.
struct StreamCase {
    const wchar_t* input;
    const wchar_t* elements;
};

class XMLElementStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(XMLElementStream, ReadsExpectedElements)
{
    EXPECT_EQ(DescribeText(GetParam().input), GetParam().elements);
}

// In the expected text, "b='x y'=" is two attributes: b with the value 'x, and y' with an empty
// one, because a single quote doesn't hold the space together. A repeated attribute keeps its last
// value, and a run of whitespace in text shrinks to one space and vanishes at the ends.
INSTANTIATE_TEST_SUITE_P(
    Tags, XMLElementStream,
    ::testing::Values(
        // An empty element is a start tag and a generated end tag; the section is as before.
        StreamCase{L"<r><a/><b /></r>", L"S[]r\nS[r]a\nE[r/a]a\nS[r]b\nE[r/b]b\nE[r]r\n"},
        StreamCase{L"<r><a x=\"1\" /></r>", L"S[]r\nS[r]a x=1\nE[r/a]a\nE[r]r\n"},
        // A last attribute value ending in '/' makes the element empty and loses the '/'.
        StreamCase{L"<a b=\"x/\">", L"S[]a b=x\nE[a]a\n"},
        StreamCase{L"<a b=x/>", L"S[]a b=x\nE[a]a\n"},
        StreamCase{L"<a b = \"x y\" c=\"\" d=\"2\"></a>", L"S[]a b=x y c= d=2\nE[a]a\n"},
        // Only double quotes group.
        StreamCase{L"<a b='x y'></a>", L"S[]a b='x y'=\nE[a]a\n"},
        StreamCase{L"<a b=\"1\" b=\"2\"></a>", L"S[]a b=2\nE[a]a\n"},
        // Markup inside double quotes is data, in attribute values and in text.
        StreamCase{L"<a b=\"<x>/=\"></a>", L"S[]a b=<x>/=\nE[a]a\n"},
        StreamCase{L"<a>5 \" < 6 \"</a>", L"S[]a\nT[a]5 \" < 6 \"\nE[a]a\n"},
        StreamCase{L"<r>\n  a   b \t\n c  </r>", L"S[]r\nT[r]a b c\nE[r]r\n"},
        StreamCase{L"<r><!-- c -- x --><a/></r>", L"S[]r\nS[r]a\nE[r/a]a\nE[r]r\n"},
        StreamCase{L"<?xml version=\"1.0\"?><r/>", L"I[]xml| version=\"1.0\"\nS[]r\nE[r]r\n"},
        StreamCase{L"<?go?>", L"I[]go|\n"},
        StreamCase{L"<a x=\"&lt;&amp;\">&gt;&quot;&apos;</a>", L"S[]a x=<&\nT[a]>\"'\nE[a]a\n"},
        StreamCase{L"", L""}, StreamCase{L" \t\r\n ", L""}));

struct EntityCase {
    const wchar_t* text;
    const wchar_t* decoded;
};

class XMLEntities : public ::testing::TestWithParam<EntityCase> {};

TEST_P(XMLEntities, DecodeInText)
{
    // The first call gives the start tag and the second the text, whose value is compared. Both
    // must answer true, or the value would be that of another element.
    XMLParser parser;
    parser.SetSourceText(std::wstring(L"<a>") + GetParam().text + L"</a>");
    XMLElement element;
    ASSERT_TRUE(parser.NextElement(element));
    ASSERT_TRUE(parser.NextElement(element));
    EXPECT_EQ(element.value, GetParam().decoded);
}

// An unknown name between '&' and ';' is replaced by a single '&', and that goes for &#65; too. In
// "a & b; c" the parser takes "& b;" as such a name and drops the b; without a semicolon, as in "a
// & b", the text stays as it is.
INSTANTIATE_TEST_SUITE_P(Entities, XMLEntities,
                         ::testing::Values(EntityCase{L"x&amp;y", L"x&y"}, EntityCase{L"x&nbsp;&nbsp;y", L"x  y"},
                                           EntityCase{L"x&cr;y", L"x\ny"}, EntityCase{L"x&foo;y", L"x&y"},
                                           EntityCase{L"&#65;", L"&"}, EntityCase{L"a & b", L"a & b"},
                                           EntityCase{L"a & b; c", L"a & c"}));

struct ErrorCase {
    const wchar_t* input;
    const wchar_t* error;
    // The parser's current line when it gave up, counted from 1.
    int line;
};

class XMLErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(XMLErrors, FailWithTextAndLine)
{
    XMLParser parser;
    parser.SetSourceText(GetParam().input);
    // Only the reading matters here: it drives the parser to its first false answer, and the
    // elements before the error are not checked.
    DescribeAll(parser);
    EXPECT_TRUE(parser.HasFailed());
    EXPECT_EQ(parser.GetErrorText(), GetParam().error);
    EXPECT_EQ(parser.GetCurrentLineNum(), GetParam().line);
}

// An end tag is compared with the innermost open element, so <a><b></a> complains about b. In the
// first case the comment has no space after its dashes and opens an element named !--c--, which
// </r> then meets.
INSTANTIATE_TEST_SUITE_P(
    Errors, XMLErrors,
    ::testing::Values(ErrorCase{L"<r>\n<!--c--></r>", L"End 'r' Doesn't Match Start '!--c--'", 2},
                      ErrorCase{L"<a>\x01</a>", L"Illegal Character", 1},
                      ErrorCase{L"<a b=\x7</a>", L"Illegal Character", 1},
                      ErrorCase{L"<a></a>\ntail", L"Unexpected End of File", 2},
                      // After an unmatched '"' a '<' is text, so the text runs to the end.
                      ErrorCase{L"<a>say \"hi\n<b></b></a>", L"Unexpected End of File", 2},
                      ErrorCase{L"<a", L"Unexpected End of File", 1},
                      ErrorCase{L"<a\n<b>", L"Unexpected '<'", 2}, ErrorCase{L"text>", L"Unexpected '>'", 1},
                      ErrorCase{L"\n</a>", L"Unexpected End", 2},
                      ErrorCase{L"<a>\n\n</b>", L"End 'b' Doesn't Match Start 'a'", 3},
                      ErrorCase{L"<a><b></a>", L"End 'a' Doesn't Match Start 'b'", 1}));

// Writes the entries in the order the map iterates them, each closed by a semicolon, so an empty
// name or value stays visible: "=!;" is an empty name with the value "!".
std::wstring Listed(const XMLAttributeMap& attributes)
{
    std::wstring listed;
    for (const auto& [name, value] : attributes)
        listed += name + L"=" + value + L";";
    return listed;
}

TEST(XMLAttributeMap, KeepsNameOrderAndOneValueAName)
{
    XMLAttributeMap attributes;
    // Names sharing their first characters, and an empty one, in no order.
    for (const wchar_t* name : {L"names", L"x", L"name", L"", L"nam", L"Name", L"name"})
        attributes[name] += std::wstring(name) + L"!";
    // Order goes by character value: the empty name first, capitals before small letters, and a
    // shorter name before a longer one that begins with it. "name" came twice; the second time
    // operator[] found the existing value and appended to it, so seven names make six entries.
    EXPECT_EQ(Listed(attributes), L"=!;Name=Name!;nam=nam!;name=name!name!;names=names!;x=x!;");
    EXPECT_EQ(attributes.size(), 6u);
    EXPECT_EQ(attributes.find(L"name")->second, L"name!name!");
    // "na" and "namex" differ from stored names only in length, so a lookup that compared just the
    // shared part would wrongly find them.
    EXPECT_EQ(attributes.find(L"na"), attributes.end());
    EXPECT_EQ(attributes.find(L"namex"), attributes.end());
    EXPECT_EQ(attributes.count(L"nam"), 1u);

    // Cleared and refilled, the spare entries of the first fill show nowhere.
    const XMLAttributeMap before = attributes;
    attributes.clear();
    EXPECT_TRUE(attributes.empty());
    EXPECT_EQ(attributes.begin(), attributes.end());
    attributes.insert_or_assign(L"b", L"1");
    attributes.insert_or_assign(L"a", L"2");
    attributes.insert_or_assign(L"b", L"3");
    const XMLAttributeMap copy = attributes;
    EXPECT_EQ(Listed(copy), L"a=2;b=3;");
    // Equality depends on the content and not on the order of insertion: the list names b first,
    // the copy was filled b, a, b.
    EXPECT_EQ(copy, (XMLAttributeMap{{L"b", L"3"}, {L"a", L"2"}}));
    EXPECT_NE(copy, before);
    // Two entries are assigned over six; none of the four that are too many may remain.
    XMLAttributeMap assigned = before;
    assigned = copy;
    EXPECT_EQ(Listed(assigned), L"a=2;b=3;");

    // Built from a list as a map is: the first value of a name stays.
    attributes = {{L"k", L"first"}, {L"k", L"second"}};
    // This differs from insert_or_assign, where the last value of a name stays.
    EXPECT_EQ(Listed(attributes), L"k=first;");
    // A value taken from the map itself is copied whole.
    attributes.insert_or_assign(L"k", std::wstring_view(attributes.find(L"k")->second).substr(1));
    EXPECT_EQ(Listed(attributes), L"k=irst;");
    // Also when the new name makes the map grow, and for names taken from it.
    XMLAttributeMap small{{L"a", L"xy"}};
    // The value is a reference into the map that is about to grow. It has to survive the
    // insertion, even if the entries move to other storage.
    small.insert_or_assign(L"b", small.find(L"a")->second);
    // The new name is b's value, "xy", read from the map while that name is being added.
    small[small.find(L"b")->second] = L"z";
    EXPECT_EQ(Listed(small), L"a=xy;b=xy;xy=z;");
}

// Tags refilled into one map, as the parser does: the names of earlier tags are
// remembered, and each fill must still give exactly what a fresh map gives.
TEST(XMLAttributeMap, RefillsGiveWhatAFreshMapGives)
{
    using Names = std::vector<std::wstring>;
    // The order of the tags is part of the test: equal neighbours repeat the previous names, and
    // the ones after them leave out, add, swap or repeat names. Moving an entry changes what the
    // map remembers when the next fill starts.
    const std::vector<Names> tags = {
        {L"name", L"x", L"y", L"image"}, {L"time", L"from", L"to", L"to"}, {L"font"},
        {L"name", L"x", L"y", L"image"}, {L"name", L"x", L"y", L"image"},
        // Fewer, more, or other names than last time, and names given twice.
        {L"name", L"x"}, {L"name", L"x", L"y", L"image", L"z"}, {L"name", L"font"}, {L"name", L"y", L"x"},
        {L"name", L"x", L"name"}, {L"name", L"x", L"y", L"x"}, {}, {L"a"}, {L"b", L"a"}, {L"c"}, {L"d"},
        {L"time", L"from", L"to"}, {L"name", L"x", L"y", L"image"}, {L""}, {L"", L"name"}};
    XMLAttributeMap reused;
    // The second round begins with a map that was moved from and filled once more, so it also
    // covers what the first round left behind.
    for (int round = 0; round < 2; ++round) {
        for (size_t tag = 0; tag < tags.size(); ++tag) {
            reused.clear();
            // A std::map filled with the same names and values is the model: sorted by name, with
            // the last value of a name kept.
            std::map<std::wstring, std::wstring> expected;
            for (size_t i = 0; i < tags[tag].size(); ++i) {
                // Round, tag and position make each value unique, as in "1.3.0", so a value left
                // over from an earlier fill can't pass for the right one.
                const std::wstring value = std::to_wstring(round) + L"." + std::to_wstring(tag) + L"." + std::to_wstring(i);
                // Every third name goes through operator[] and the others through
                // insert_or_assign, so both ways of adding are mixed within one fill.
                if (i % 3 == 2)
                    reused[tags[tag][i]] = value;
                else
                    reused.insert_or_assign(tags[tag][i], value);
                expected[tags[tag][i]] = value;
            }
            std::wstring listed;
            for (const auto& [name, value] : expected)
                listed += name + L"=" + value + L";";
            EXPECT_EQ(Listed(reused), listed) << "tag " << tag;
            EXPECT_EQ(reused.size(), expected.size());
            for (const auto& [name, value] : expected)
                EXPECT_EQ(reused.find(name)->second, value);
            EXPECT_EQ(reused.find(L"absent"), reused.end());
        }
        // What a move leaves behind is an empty map that can be filled again.
        XMLAttributeMap moved = std::move(reused);
        // The last tag has index 19 and holds the empty name and "name", so the moved map must
        // list "=0.19.0;name=0.19.1;" in the first round. A tag added to the list makes this index
        // wrong.
        const std::wstring last = std::to_wstring(round) + L".19.";
        EXPECT_EQ(Listed(moved), L"=" + last + L"0;name=" + last + L"1;");
        reused.clear();
        reused.insert_or_assign(L"name", L"again");
        EXPECT_EQ(Listed(reused), L"name=again;");
    }
}

TEST(XMLParser, WithoutInputAnswersFalseWithoutFailing)
{
    XMLParser parser;
    XMLElement element;
    // A parser that was given nothing answers false as at the end of a document, and this doesn't
    // count as an error.
    EXPECT_FALSE(parser.NextElement(element));
    EXPECT_FALSE(parser.HasFailed());
}

TEST(XMLParser, SkipToEndTagStopsAtFirstEndTagOfThatName)
{
    XMLParser parser;
    parser.SetSourceText(std::wstring(L"<a><b><c/></b><d/></a>"));
    XMLElement element;
    ASSERT_TRUE(parser.NextElement(element));
    ASSERT_TRUE(parser.NextElement(element));
    // At the call the element holds the start tag of b, whose name tells the parser where to stop.
    // The empty element c is read over on the way, so reading goes on at d.
    EXPECT_TRUE(parser.SkipToEndTag(element));
    EXPECT_EQ(DescribeAll(parser), L"S[a]d\nE[a/d]d\nE[a]a\n");

    XMLElement missing;
    missing.value = L"zz";
    // No end tag of that name follows, so the search ends with the document and answers false.
    EXPECT_FALSE(parser.SkipToEndTag(missing));
}

TEST(XMLParser, NarrowSourceTextWidensEachByte)
{
    XMLParser parser;
    // The byte E9 becomes the character U+00E9 directly; a lone E9 would not be valid UTF-8.
    parser.SetSourceText(std::string("<a>\xE9</a>"));
    EXPECT_EQ(DescribeAll(parser), L"S[]a\nT[a]\u00E9\nE[a]a\n");
}

// Files: encodings, BOMs and opening.
struct EncodingCase {
    const char* name;
    std::string bytes;
    const wchar_t* elements;
};

class XMLFileEncodings : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(XMLFileEncodings, DecodeFile)
{
    Testing::TempFolder folder("parsers");
    XMLParser parser;
    ASSERT_TRUE(parser.OpenFile(ParserTesting::WriteFile(folder, "in.xml", GetParam().bytes)));
    EXPECT_EQ(DescribeAll(parser), GetParam().elements);
    EXPECT_FALSE(parser.HasFailed()) << parser.GetErrorText();
}

// With a BOM, E2 82 AC is the one character U+20AC; without one, each byte becomes a character of
// its own. Only the BOM at the start is dropped, a later one is text. A five-byte sequence gives
// one replacement character and no error, unlike the sequences of the invalid UTF-8 test below.
INSTANTIATE_TEST_SUITE_P(
    Encodings, XMLFileEncodings,
    ::testing::Values(
        EncodingCase{"Utf8Bom", "\xEF\xBB\xBF<a>\xC3\xA9\xE2\x82\xAC</a>", L"S[]a\nT[a]\u00E9\u20AC\nE[a]a\n"},
        EncodingCase{"Utf8BomOnlyFirstDropped", "\xEF\xBB\xBF<a>\xEF\xBB\xBFx</a>", L"S[]a\nT[a]\uFEFFx\nE[a]a\n"},
        EncodingCase{"SameBytesWithoutBomAreSingleBytes", "<a>\xEF\xBB\xBF</a>", L"S[]a\nT[a]\u00EF\u00BB\u00BF\nE[a]a\n"},
        EncodingCase{"Utf8FourBytesIsOneCodePoint", "\xEF\xBB\xBF<a>\xF0\x9F\x98\x80</a>", L"S[]a\nT[a]\U0001F600\nE[a]a\n"},
        EncodingCase{"Utf8FiveBytesIsReplacement", "\xEF\xBB\xBF<a>\xF8\x88\x80\x80\x80</a>", L"S[]a\nT[a]\uFFFD\nE[a]a\n"},
        EncodingCase{"Utf16LittleEndian", ParserTesting::Utf16Bytes(u"<a>\u00E9\u4E2D</a>", false), L"S[]a\nT[a]\u00E9\u4E2D\nE[a]a\n"},
        EncodingCase{"Utf16BigEndian", ParserTesting::Utf16Bytes(u"<a>\u00E9\u4E2D</a>", true), L"S[]a\nT[a]\u00E9\u4E2D\nE[a]a\n"},
        EncodingCase{"Utf16SurrogatePair", ParserTesting::Utf16Bytes(u"<a>\U0001F600</a>", true), L"S[]a\nT[a]\U0001F600\nE[a]a\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XMLParserFile, ShortFileEndsInsideElement)
{
    Testing::TempFolder folder("parsers");
    XMLParser parser;
    ASSERT_TRUE(parser.OpenFile(ParserTesting::WriteFile(folder, "short.xml", "<a")));
    XMLElement element;
    // The input stops inside the start tag, so no element is given and already the first call
    // answers false.
    EXPECT_FALSE(parser.NextElement(element));
    EXPECT_EQ(parser.GetErrorText(), L"Unexpected End of File");
}

TEST(XMLParserFile, InvalidUtf8IsIllegalCharacterOnItsLine)
{
    Testing::TempFolder folder("parsers");
    // In turn: zero written in two bytes, a continuation byte alone, the surrogate D800, the
    // noncharacter U+FFFF, zero written in three bytes, and a lead byte followed by '<' instead of
    // its second byte.
    for (const char* bad : {"\xC0\x80", "\x80", "\xED\xA0\x80", "\xEF\xBF\xBF", "\xE0\x80\x80", "\xC3"}) {
        // Each sequence gets a new parser, so the error and line of one can't be taken for those
        // of the next.
        XMLParser parser;
        ASSERT_TRUE(parser.OpenFile(ParserTesting::WriteFile(folder, "bad.xml", std::string("\xEF\xBB\xBF<a>\nx") + bad + "</a>")));
        DescribeAll(parser);
        EXPECT_EQ(parser.GetErrorText(), L"Illegal Character") << bad;
        EXPECT_EQ(parser.GetCurrentLineNum(), 2) << bad;
    }
}

TEST(XMLParserFile, MissingFileFailsOnLineZero)
{
    XMLParser parser;
    EXPECT_FALSE(parser.OpenFile("no\\such\\file.xml"));
    EXPECT_TRUE(parser.HasFailed());
    EXPECT_EQ(parser.GetErrorText(), L"Unable to open file no\\such\\file.xml");
    // Nothing was read, so the count has not reached the first line.
    EXPECT_EQ(parser.GetCurrentLineNum(), 0);
    EXPECT_EQ(parser.GetFileName(), "");
}

TEST(XMLParserFile, EncodingIsDetectedOncePerParser)
{
    Testing::TempFolder folder("parsers");
    XMLParser parser;
    ASSERT_TRUE(parser.OpenFile(ParserTesting::WriteFile(folder, "first.xml", "\xEF\xBB\xBF<a/>")));
    EXPECT_EQ(DescribeAll(parser), L"S[]a\nE[a]a\n");
    // No BOM here, yet the first file's UTF-8 reader is kept.
    ASSERT_TRUE(parser.OpenFile(ParserTesting::WriteFile(folder, "second.xml", "<b>\xC3\xA9</b>")));
    // Read as single bytes, C3 A9 would have given two characters instead of one.
    EXPECT_EQ(DescribeAll(parser), L"S[]b\nT[b]\u00E9\nE[b]b\n");
    EXPECT_EQ(parser.GetFileName(), ParserTesting::WriteFile(folder, "second.xml", "<b>\xC3\xA9</b>"));
}

TEST(XMLParserFile, ForcedEncodingSkipsDetection)
{
    Testing::TempFolder folder("parsers");
    XMLParser parser;
    parser.SetEncoding(XMLParser::ENCODING_UTF16_BE);
    // A value that names no encoding must leave the earlier choice alone: the file below is still
    // read as big-endian.
    parser.SetEncoding(7);
    ASSERT_TRUE(parser.OpenFile(ParserTesting::WriteFile(folder, "be.xml", ParserTesting::Utf16Bytes(u"<a>\u00E9</a>", true, false))));
    EXPECT_EQ(DescribeAll(parser), L"S[]a\nT[a]\u00E9\nE[a]a\n");
}

TEST(XMLParserFile, LowerCaseAttributeNames)
{
    Testing::TempFolder folder("parsers");
    XMLParser parser;
    ASSERT_TRUE(parser.OpenFile(ParserTesting::WriteFile(folder, "case.xml", "<A Id=\"X\"/>"), true));
    // Only the attribute's name is lowered; the tag name A and the value X keep their case.
    EXPECT_EQ(DescribeAll(parser), L"S[]A id=X\nE[A]A\n");
}

TEST(XMLParserFile, LargeFileCrossesReadBlocks)
{
    Testing::TempFolder folder("parsers");
    std::string bytes = "\xEF\xBB\xBF<r>";
    // Each round adds 16 bytes, about 320000 in all, with a two-byte character in each element, so
    // the file can't be taken in by one small read.
    for (int i = 0; i < 20000; ++i)
        bytes += "<e v=\"\xC3\xA9\">t</e>\n";
    bytes += "</r>";
    XMLParser parser;
    ASSERT_TRUE(parser.OpenFile(ParserTesting::WriteFile(folder, "big.xml", bytes)));
    XMLElement element;
    int texts = 0;
    while (parser.NextElement(element))
        texts += element.type == XMLElement::TYPE_TEXT && element.value == L"t";
    EXPECT_FALSE(parser.HasFailed()) << parser.GetErrorText();
    EXPECT_EQ(texts, 20000);
    // The 20000 line feeds end 20000 lines, and </r> stands on the one after them.
    EXPECT_EQ(parser.GetCurrentLineNum(), 20001);
}

} // namespace
} // namespace Lume
