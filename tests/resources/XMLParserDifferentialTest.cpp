// The XML parser against the reader it replaced (kept in ReferenceXMLParser): the
// same calls on the same files must give the same elements, errors and line
// numbers, including the calls made after a failure. A few hand-checked files pin
// the odd cases; a generated corpus covers the rest.
#include "resources/XMLParser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "resources/ParserTestFiles.h"
#include "resources/ReferenceXMLParser.h"

namespace Lume {
namespace {

// Every field of every call, on one line each; failures and the calls after them included.
template <typename Parser>
std::wstring Transcript(Parser& parser, bool reuseElement, int callsAfterEnd = 2)
{
    // One output line is added for each NextElement call, so the first differing line of two
    // transcripts names the call where the parsers part.
    std::wstring out;
    XMLElement reused;
    int endsSeen = 0;
    // The loop ends after callsAfterEnd + 1 false answers in total, not in a row: with 1, the
    // answers -, +, +, - give four lines. The cap of 200000 calls ends the loop for a parser that
    // keeps answering true.
    for (int call = 0; call < 200000 && endsSeen <= callsAfterEnd; ++call) {
        XMLElement fresh;
        // With one reused element, whatever a call fails to reset shows up in the next line; with
        // a fresh one, each call starts from a default element. The two can give different text,
        // so both ways are compared.
        XMLElement& element = reuseElement ? reused : fresh;
        const bool more = parser.NextElement(element);
        endsSeen += more ? 0 : 1;
        // The element is written out after a false answer too, so what a parser leaves in it at
        // the end or on failure has to agree as well.
        out += (more ? L"+" : L"-") + std::to_wstring(element.type) + L"[" + element.section + L"]" + element.value;
        for (const auto& [name, value] : element.attributes)
            out += L" {" + name + L"}={" + value + L"}";
        out += L" |" + element.instruction + L"| line " + std::to_wstring(parser.GetCurrentLineNum());
        if (parser.HasFailed())
            out += L" FAILED " + parser.GetErrorText();
        out += L"\n";
    }
    return out;
}

// How a document reaches the parser.
enum class Feed {
    Utf8Bom,        // detected from the BOM
    Utf8NoBom,      // read as single bytes
    Utf16LeBom,
    Utf16BeBom,
    ForcedUtf8,     // SetEncoding, no BOM
    ForcedUtf16Le,
    ForcedUtf16Be,
    ForcedUtf16,    // byte order from a BOM that is absent
    WideText,       // SetSourceText(std::wstring)
    NarrowText,     // SetSourceText(std::string)
};
// A feed added to the enum is tested only once it is listed here as well. The order matters too:
// the generated corpus draws options and damage from one random sequence while walking this list,
// so moving an entry changes the cases behind a seed.
constexpr Feed kFeeds[] = {Feed::Utf8Bom,       Feed::Utf8NoBom,     Feed::Utf16LeBom,  Feed::Utf16BeBom,
                           Feed::ForcedUtf8,    Feed::ForcedUtf16Le, Feed::ForcedUtf16Be, Feed::ForcedUtf16,
                           Feed::WideText,      Feed::NarrowText};

// Encodes each code point by its size into one to four bytes. U+00E9 is below 0x800 and gives 0xC0
// | 3 = C3 and 0x80 | 0x29 = A9. Surrogate values are not checked for, so the text must hold whole
// code points.
std::string Utf8Bytes(const std::u32string& text)
{
    std::string bytes;
    for (const char32_t c : text) {
        if (c < 0x80) {
            bytes += char(c);
        } else if (c < 0x800) {
            bytes += char(0xC0 | (c >> 6));
            bytes += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes += char(0xE0 | (c >> 12));
            bytes += char(0x80 | ((c >> 6) & 0x3F));
            bytes += char(0x80 | (c & 0x3F));
        } else {
            // U+1F600 comes here: the shifts by 18, 12, 6 and 0 leave 0, 1F, 18 and 0, which gives
            // the bytes F0 9F 98 80.
            bytes += char(0xF0 | (c >> 18));
            bytes += char(0x80 | ((c >> 12) & 0x3F));
            bytes += char(0x80 | ((c >> 6) & 0x3F));
            bytes += char(0x80 | (c & 0x3F));
        }
    }
    return bytes;
}

// Code points below 0x10000 become one unit and the others a surrogate pair, high half first. The
// result has no byte order yet; FileBytes picks that when it turns the units into bytes.
std::u16string Utf16Units(const std::u32string& text)
{
    std::u16string units;
    for (const char32_t c : text) {
        if (c < 0x10000) {
            units += char16_t(c);
        } else {
            // For U+1F600 the offset is 0xF600: its upper bits give 0xD800 + 0x3D = D83D, its
            // lower ten bits 0xDC00 + 0x200 = DE00.
            units += char16_t(0xD800 + ((c - 0x10000) >> 10));
            units += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return units;
}

std::string FileBytes(Feed feed, const std::u32string& text)
{
    switch (feed) {
    case Feed::Utf8Bom:
        return "\xEF\xBB\xBF" + Utf8Bytes(text);
    case Feed::Utf16LeBom:
        return ParserTesting::Utf16Bytes(Utf16Units(text), false);
    case Feed::Utf16BeBom:
        return ParserTesting::Utf16Bytes(Utf16Units(text), true);
    // Both feeds get the same little-endian bytes without a BOM; they differ only in the encoding
    // that ForcedEncoding names for them.
    case Feed::ForcedUtf16Le:
    case Feed::ForcedUtf16:
        return ParserTesting::Utf16Bytes(Utf16Units(text), false, false);
    case Feed::ForcedUtf16Be:
        return ParserTesting::Utf16Bytes(Utf16Units(text), true, false);
    // Utf8NoBom, ForcedUtf8 and NarrowText share these bytes and differ in how the parser is told
    // to read them. The tests fill wideText for WideText instead of calling this.
    default:
        return Utf8Bytes(text);
    }
}

// Gives the value for SetEncoding, or -1 for a feed that leaves the encoding alone;
// ParseRunTranscript tests for >= 0 before it makes the call.
int ForcedEncoding(Feed feed)
{
    switch (feed) {
    case Feed::ForcedUtf8:
        return XMLParser::ENCODING_UTF8;
    case Feed::ForcedUtf16Le:
        return XMLParser::ENCODING_UTF16_LE;
    case Feed::ForcedUtf16Be:
        return XMLParser::ENCODING_UTF16_BE;
    case Feed::ForcedUtf16:
        return XMLParser::ENCODING_UTF16;
    default:
        return -1;
    }
}

// A call made between two NextElement calls, to both parsers alike.
enum class Interruption { None, SetEncoding, Init, SetSourceText, OpenOtherFile };

// One complete script of calls. Both parsers are driven from the same constant ParseRun, so a
// difference in their transcripts can't come from a difference in input.
struct ParseRun {
    Feed feed = Feed::Utf8Bom;
    std::string bytes; // the file, or the narrow source text
    std::wstring wideText;
    // Handed to OpenFile for the main document; the other file of an interruption is opened
    // without it.
    bool lowerCaseNames = false;
    bool reuseElement = true;
    Interruption interruption = Interruption::None;
    // NextElement calls made before the interruption; 0 interrupts before the first element is
    // read.
    int interruptAfter = 0;
    // Read only when the interruption is SetEncoding.
    int interruptEncoding = 0;
};

// Runs the script on a new parser of the given type: encoding first, then the input, then the
// interruption if there is one, then everything that remains. The template keeps the order of
// calls identical for both parsers, so a step belongs here and not in a test that calls just one
// of them.
template <typename Parser>
std::wstring ParseRunTranscript(const ParseRun& run, const std::string& path, const std::string& otherPath)
{
    Parser parser;
    const int forced = ForcedEncoding(run.feed);
    // A forced encoding has to be in place before OpenFile, which otherwise looks for a BOM to
    // choose a reader.
    if (forced >= 0)
        parser.SetEncoding(forced);
    std::wstring out;
    if (run.feed == Feed::WideText)
        parser.SetSourceText(run.wideText);
    else if (run.feed == Feed::NarrowText)
        parser.SetSourceText(run.bytes);
    else
        out += parser.OpenFile(path, run.lowerCaseNames) ? L"opened\n" : L"not opened\n";
    if (run.interruption != Interruption::None) {
        // This element serves only the calls before the interruption. Transcript starts with its
        // own, so nothing read earlier is carried over through the element.
        XMLElement element;
        // Only the answers are noted here. A document that ends early simply adds more minus
        // signs, so the interruption may also fall after the end or after a failure.
        for (int i = 0; i < run.interruptAfter; ++i)
            out += parser.NextElement(element) ? L"+" : L"-";
        switch (run.interruption) {
        case Interruption::SetEncoding:
            parser.SetEncoding(run.interruptEncoding);
            break;
        case Interruption::Init:
            parser.Init();
            break;
        case Interruption::SetSourceText:
            parser.SetSourceText(std::wstring(L"<i a=\"1\"/>\n"));
            break;
        // Only OpenOtherFile gets here, as None is ruled out above. A new kind of interruption
        // needs its own case or it would open the other file.
        default:
            out += parser.OpenFile(otherPath) ? L" reopened\n" : L" not reopened\n";
            break;
        }
    }
    // The text after the interruption shows from which character reading went on, and with which
    // line number, section and error state.
    return out + Transcript(parser, run.reuseElement);
}

// Random documents built from the pieces scene files are made of, and from the
// pieces that break them.
class DocumentMaker {
public:
    // The engine's numbers are fixed by the standard and Pick reduces them with a plain modulo, so
    // a seed gives the same sequence of numbers with each standard library.
    explicit DocumentMaker(uint32_t seed) : mRandom(seed) {}

    // Adds random pieces until the text has at least targetLength characters; the last piece and
    // the closing tags may go beyond it. Names of open elements are kept on a stack, so that
    // enough end tags match for the parsers to get deep into a document.
    std::u32string Make(size_t targetLength)
    {
        std::u32string text;
        std::vector<std::u32string> open;
        if (Chance(30))
            text += U"<?xml version=\"1.0\" encoding=\"utf-8\"?>" + LineBreak();
        while (text.size() < targetLength) {
            // Out of 100 draws, 25 give a start tag, 20 an end tag, 25 text, 10 whitespace, 8 a
            // comment and 3 each an instruction, a stray piece and a wrong end tag. With nothing
            // open, the draws for an end tag fall through to text. Draws that fit no branch add
            // nothing, and the loop draws again.
            const int pick = Pick(100);
            if (pick < 25) {
                const std::u32string name = Name();
                text += U"<" + name + Attributes();
                if (Chance(25)) {
                    text += Pick(2) ? U"/>" : U" />";
                } else {
                    text += U">";
                    // The name is kept as it was spelled, with its entities and quotes, so the end
                    // tag repeats the same characters. The name "n/" without attributes writes
                    // <n/>, an empty element, and is still put on the stack, so its later end tag
                    // comes as a surplus one.
                    open.push_back(name);
                }
            } else if (pick < 45 && !open.empty()) {
                text += U"</" + open.back() + (Chance(5) ? U" >" : U">");
                open.pop_back();
            } else if (pick < 70) {
                text += Text();
            } else if (pick < 80) {
                text += Whitespace();
            } else if (pick < 88) {
                text += Comment();
            } else if (pick < 91) {
                text += U"<?" + Name() + (Pick(2) ? U" a=\"b\"" : U"") + U"?>";
            } else if (pick < 94) {
                text += Stray();
            } else if (pick < 97 && !open.empty()) {
                text += U"</" + Name() + U">"; // most likely a mismatch
            }
        }
        // There is a 10 in 100 chance of stopping before each end tag, so some documents finish
        // with elements still open. Three open elements are all closed in about 73 of 100 cases.
        while (!open.empty() && !Chance(10)) {
            text += U"</" + open.back() + U">" + LineBreak();
            open.pop_back();
        }
        return text;
    }

    // Gives 0 to count - 1. The count must be above zero, as a modulo by zero is undefined;
    // callers with a size that may be zero have to check first or add one.
    int Pick(int count) { return int(mRandom() % uint32_t(count)); }
    bool Chance(int percent) { return Pick(100) < percent; }

private:
    template <size_t N>
    std::u32string OneOf(const char32_t* const (&choices)[N])
    {
        // N is deduced from the braced list, so the index stays in range when choices are added or
        // removed.
        return choices[Pick(int(N))];
    }

    std::u32string LineBreak() { return OneOf({U"\n", U"\r\n", U"\r"}); }

    std::u32string Whitespace()
    {
        // One to four pieces, some of them two characters long. Carriage returns, line feeds and
        // pairs of both get mixed, which puts the line count to the test.
        std::u32string space;
        for (int count = 1 + Pick(4); count > 0; --count)
            space += OneOf({U" ", U"\t", U"\n", U"\r\n", U"\r", U"  "});
        return space;
    }

    std::u32string Name()
    {
        // Besides plain names there are letters outside ASCII, one beyond 16 bits, an entity,
        // quotes around a space, and a slash at the end that can turn a start tag into an empty
        // element.
        return OneOf({U"a", U"b", U"Object", U"Fader", U"x-y", U"ns:tag", U"\u00C4rger", U"\u540D", U"A&amp;B",
                      U"e\U0001F600", U"a\"b c\"", U"n/"});
    }

    std::u32string AttributeName()
    {
        // "name" and "Name", like "x" and "X", become one attribute when names are lowered, and
        // "nam" and "names" share their first letters with "name". Both press on the lookup and
        // ordering of names.
        return OneOf({U"name", U"Name", U"x", U"X", U"image", U"v&lt;", U"/", U"\u00E9t\u00E9", U"nam", U"names"});
    }

    std::u32string AttributeValue()
    {
        // The single-quoted value splits at its space because only double quotes group, and a
        // value ending in a slash makes the element empty when it comes last. The others hold
        // markup, entities, a tab or a line break inside quotes.
        return OneOf({U"\"1\"", U"\"obj_12\"", U"\"x y\"", U"\"\"", U"\"&amp;&lt;&gt;&quot;&apos;\"", U"\"a/\"",
                      U"\"&amp;lt;/\"", U"\"<x>/=\"", U"plain", U"'single quoted'", U"\"line\nbreak\"",
                      U"\"\u00E9\u4E2D\U0001F600\"", U"\"&unknown;&\"", U"\"tab\there\""});
    }

    std::u32string Attributes()
    {
        std::u32string attributes;
        // Up to three attributes are drawn independently of each other, so the same name can turn
        // up twice in one tag.
        for (int count = Pick(4); count > 0; --count) {
            attributes += Pick(6) ? U" " : Whitespace();
            attributes += AttributeName();
            // One form in ten is a bare name, one has spaces around the equals sign, and the other
            // eight are written closed up.
            const int form = Pick(10);
            if (form == 0)
                continue; // no value
            attributes += form == 1 ? U" = " : U"=";
            attributes += AttributeValue();
        }
        return attributes;
    }

    std::u32string Text()
    {
        std::u32string text;
        for (int count = 1 + Pick(6); count > 0; --count) {
            text += OneOf({U"word", U"Za\u017C\u00F3\u0142\u0107", U"caf\u00E9's", U"&amp;", U"&lt;b&gt;", U"&nbsp;",
                           U"&bad;", U"&", U"\"quoted < text\"", U"\u4E2D\u6587", U"\U0001F600", U"\uFEFF", U"1.5",
                           U"a=b", U"?", U"/"});
            text += Pick(3) ? U" " : Whitespace();
        }
        // A control character makes the parser report an illegal character. At 3 in 100 texts,
        // many calls are still compared before such a failure.
        if (Chance(3))
            text += U"\x01"; // a control character
        return text;
    }

    std::u32string Comment()
    {
        // "<!--x-->" has no space after its dashes and so opens an element that the generator
        // knows nothing of; the end tags after it then stop matching. The last choice holds dash
        // and bracket sequences that come close to ending the comment.
        return OneOf({U"<!-- object 12 -->", U"<!--x-->", U"<!-- a -- b -->", U"<!-- <tag a=\"1\"> -->",
                      U"<!--\tmulti\nline\r\ncomment -->", U"<!-- - -> --->"});
    }

    std::u32string Stray() { return OneOf({U"<", U">", U"\"", U"/", U"?", U"=", U"<>", U"</>", U"<<", U"<a<b>"}); }

    // Make, Damaged and the tests all draw from this one engine. One draw more or less anywhere
    // changes everything that follows for the same seed.
    std::mt19937 mRandom;
};

// Breaks a file the way damaged or cut-off files are broken.
std::string Damaged(std::string bytes, DocumentMaker& maker)
{
    // Kinds 0 to 4 damage the file and 5 to 9 leave it as it is, so about half of the byte inputs
    // stay whole. An empty file is returned before a position is picked, because Pick needs a
    // count above zero.
    const int kind = maker.Pick(10);
    if (bytes.empty() || kind >= 5)
        return bytes;
    const size_t at = size_t(maker.Pick(int(bytes.size())));
    switch (kind) {
    case 0:
        bytes.resize(at); // cut off
        break;
    case 1:
        bytes[at] = char(maker.Pick(256)); // one byte changed
        break;
    case 2: {
        static const char* const kBad[] = {"\xC0\x80", "\x80", "\xED\xA0\x80", "\xEF\xBF\xBF", "\xE0\x80\x80",
                                           "\xC3", "\xFE", "\xF8\x88\x80\x80\x80", "\x00\xD8", "\xD8\x00\x00"};
        bytes.insert(at, kBad[maker.Pick(10)]);
        break;
    }
    case 3:
        bytes.erase(at, 1); // one byte lost: odd UTF-16 lengths, split sequences
        break;
    default:
        bytes.insert(at, "\x01");
        break;
    }
    return bytes;
}

// Holds the folder for the documents and the second file that an interruption opens, and compares
// the two parsers' transcripts for one run.
class XMLParserDifferential : public ::testing::Test {
protected:
    void ExpectSame(const ParseRun& run, const std::string& label)
    {
        // The two source-text feeds never touch the disk; their path stays empty and
        // ParseRunTranscript doesn't use it.
        const bool isFile = run.feed != Feed::WideText && run.feed != Feed::NarrowText;
        const std::string path = isFile ? ParserTesting::WriteFile(mFolder, "doc.xml", run.bytes) : std::string();
        const std::wstring expected = ParseRunTranscript<Testing::ReferenceXMLParser>(run, path, mOtherPath);
        const std::wstring actual = ParseRunTranscript<XMLParser>(run, path, mOtherPath);
        if (expected == actual)
            return;
        size_t line = 0;
        size_t differsAt = 0;
        // Walks to the first differing character and counts the line feeds passed on the way. If
        // one transcript is the beginning of the other, the walk stops at the end of the shorter
        // one.
        while (differsAt < expected.size() && differsAt < actual.size() && expected[differsAt] == actual[differsAt])
            line += expected[differsAt++] == L'\n';
        // When the difference is in the first line, rfind finds nothing and npos + 1 wraps to 0,
        // so the excerpt starts at the beginning. The excerpts are cut to 300 characters and the
        // file to 2000 to keep the report readable for long documents.
        ADD_FAILURE() << label << ": transcripts differ from line " << line + 1 << "\nreference: "
                      << ::testing::PrintToString(expected.substr(expected.rfind(L'\n', differsAt) + 1, 300))
                      << "\nnew:       "
                      << ::testing::PrintToString(actual.substr(actual.rfind(L'\n', differsAt) + 1, 300))
                      << "\nfile: " << ::testing::PrintToString(run.bytes.substr(0, 2000));
    }

    // The folder must stay declared before mOtherPath: members are initialized in this order, and
    // the file is written into the folder.
    Testing::TempFolder mFolder{"xml-differential"};
    const std::string mOtherPath =
        ParserTesting::WriteFile(mFolder, "other.xml", "\xEF\xBB\xBF<o p=\"q\">\xC3\xA9</o>\n");
};

TEST_F(XMLParserDifferential, GeneratedDocumentsInEveryFeed)
{
    // Each of the 400 seeds is run through ten feeds, which makes 4000 comparisons. Seeds
    // divisible by 40 ask for 60000 characters, the others for 20 to 419.
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        DocumentMaker maker(seed);
        // Mostly small documents; some long enough to span many decoded chunks.
        const size_t length = seed % 40 == 0 ? 60000 : size_t(20 + maker.Pick(400));
        // All feeds of a seed share this text, but each draws its own options and its own damage.
        const std::u32string text = maker.Make(length);
        for (const Feed feed : kFeeds) {
            ParseRun run;
            run.feed = feed;
            run.lowerCaseNames = maker.Chance(20);
            run.reuseElement = maker.Chance(70);
            if (feed == Feed::WideText) {
                // Each code point is cast to one wchar_t; no surrogate pairs are made here.
                for (const char32_t c : text)
                    run.wideText += wchar_t(c);
                // The + 1 lets the value land behind the last character too, and keeps the count
                // above zero for an empty text.
                if (maker.Chance(20))
                    run.wideText.insert(size_t(maker.Pick(int(run.wideText.size() + 1))), 1, wchar_t(-5));
            } else {
                run.bytes = Damaged(FileBytes(feed, text), maker);
            }
            ExpectSame(run, "seed " + std::to_string(seed) + " feed " + std::to_string(int(feed)));
        }
    }
}

TEST_F(XMLParserDifferential, CallsBetweenElements)
{
    // A change of encoding, a restart, new source text or another file between two
    // elements takes effect from exactly the character the old reader had reached.
    const Interruption kinds[] = {Interruption::SetEncoding, Interruption::Init, Interruption::SetSourceText,
                                  Interruption::OpenOtherFile};
    // The factor gives start values above those of the generated corpus, so these documents come
    // from other sequences.
    for (uint32_t seed = 1; seed <= 120; ++seed) {
        DocumentMaker maker(seed * 7919);
        const std::u32string text = maker.Make(seed % 20 == 0 ? 40000 : size_t(50 + maker.Pick(300)));
        for (const Feed feed : {Feed::Utf8Bom, Feed::Utf16LeBom, Feed::Utf16BeBom, Feed::ForcedUtf16, Feed::WideText}) {
            ParseRun run;
            run.feed = feed;
            run.interruption = kinds[maker.Pick(4)];
            // Short documents are interrupted after 0 to 11 calls, long ones after up to 2999,
            // which lets the interruption fall far into the input.
            run.interruptAfter = maker.Pick(seed % 20 == 0 ? 3000 : 12);
            // Drawn for each kind of interruption, although only SetEncoding uses it, so the
            // number of draws doesn't depend on the kind.
            run.interruptEncoding = maker.Pick(6);
            if (feed == Feed::WideText) {
                for (const char32_t c : text)
                    run.wideText += wchar_t(c);
            } else {
                // The bytes are not damaged here; broken markup still comes from the generator
                // itself.
                run.bytes = FileBytes(feed, text);
            }
            ExpectSame(run, "seed " + std::to_string(seed) + " feed " + std::to_string(int(feed)) + " interruption " +
                                std::to_string(int(run.interruption)));
        }
    }
}

TEST_F(XMLParserDifferential, TagsRepeatingTheirAttributeNames)
{
    // The reader remembers the names of recent tags: tags that give them again, fewer
    // of them, more, in another order, twice, or cut off inside, and more kinds of tag
    // than it remembers, must read as any other tags.
    const std::vector<std::wstring> tags = {
        L"<o name=\"a\" x=\"1\" y=\"2\">", L"<f time=\"1\" to=\"2/\"/>", L"<t font=\"F\">",
        L"<o name=\"b\" x=\"3\" y=\"4\">", L"<o name=\"c\" x=\"5\">", L"<o name=\"d\" x=\"6\" y=\"7\" z=\"8\">",
        L"<o name=\"e\" y=\"9\" x=\"10\">", L"<o name=\"f\" x=\"11\" name=\"g\">",
        L"<o name=\"h\" x=\"12\" x=\"13\" y=\"14\">", L"<o Name=\"i\" x=\"15\">", L"<o name=\"j&amp;\" x&lt;=\"16\">",
        L"<o name=\"k\" x=\"17\"/>", L"<o name=\"l\" x=18 y=\"19\">", L"<o name=\"m\" x = \"20\" y=\"21\">",
        L"<a p=\"1\">", L"<b q=\"2\">", L"<c r=\"3\">", L"<d s=\"4\">", L"<e u=\"5\">", L"<o>", L"<o name=\"n\">"};
    // A fixed seed, so the 60 documents are the same on each run.
    std::mt19937 random(41);
    for (int document = 0; document < 60; ++document) {
        std::wstring text;
        for (int count = 0; count < 40; ++count)
            text += tags[random() % tags.size()] + L"\n";
        // Documents 1, 4, 7 and so on are cut at a random character, often in the middle of a tag.
        // The text holds 40 tags at this point, so the modulo never sees a size of zero.
        if (document % 3 == 1)
            text.resize(random() % text.size());
        // Reusing the element refills one attribute map tag after tag, while a fresh element
        // starts with an empty map; the result must match the reference either way.
        for (const bool reuse : {true, false}) {
            ParseRun run;
            run.feed = Feed::WideText;
            run.wideText = text;
            run.reuseElement = reuse;
            run.lowerCaseNames = document % 4 == 3;
            ExpectSame(run, "document " + std::to_string(document));
        }
    }
}

// Hand-checked: what the reader gives for the cases that look wrong but are its rules.
struct KnownCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    std::string bytes;
    // In the form Transcript writes when asked for one call after the end, hence two lines with a
    // minus in each case.
    const wchar_t* transcript;
};

class XMLParserKnownFiles : public ::testing::TestWithParam<KnownCase> {};

TEST_P(XMLParserKnownFiles, GiveTheirTranscript)
{
    Testing::TempFolder folder("xml-known");
    const std::string path = ParserTesting::WriteFile(folder, "known.xml", GetParam().bytes);
    XMLParser parser;
    ASSERT_TRUE(parser.OpenFile(path));
    // Both parsers are held to the written text, so a case can't pass just because they share the
    // same mistake.
    EXPECT_EQ(Transcript(parser, true, 1), GetParam().transcript);
    Testing::ReferenceXMLParser reference;
    ASSERT_TRUE(reference.OpenFile(path));
    EXPECT_EQ(Transcript(reference, true, 1), GetParam().transcript);
}

INSTANTIATE_TEST_SUITE_P(
    Odd, XMLParserKnownFiles,
    ::testing::Values(
        // Without a space after "<!--" a comment is an element of that name.
        KnownCase{"CommentWithoutSpace", "<!--x-->",
                  L"+1[]!--x-- || line 1\n-0[!--x--] || line 1\n-0[!--x--] || line 1\n"},
        // Quotes in a name are dropped and what they held is kept; a tab in it comes
        // back as a space in the generated end tag, which then does not match.
        KnownCase{"QuotedTabInEmptyElementName", "<a\"\tb\"/>",
                  L"+1[]a\tb || line 1\n-2[a\tb]a b || line 1 FAILED End 'a b' Doesn't Match Start 'a\tb'\n"
                  L"-0[a\tb] || line 1 FAILED End 'a b' Doesn't Match Start 'a\tb'\n"},
        // Only line feeds count: a lone carriage return starts no line.
        KnownCase{"LineBreakKinds", "<a>\r\r\n\n\rx\r</b>",
                  L"+1[]a || line 1\n+3[a]x || line 3\n-2[a]b || line 3 FAILED End 'b' Doesn't Match Start 'a'\n"
                  L"-0[a] || line 3 FAILED End 'b' Doesn't Match Start 'a'\n"},
        // A broken UTF-16 surrogate pair ends the file quietly; the next call reads on.
        KnownCase{"BrokenSurrogateEndsQuietly", ParserTesting::Utf16Bytes(u"<a/>\xD800x<b/>", false),
                  L"+1[]a || line 1\n+2[a]a || line 1\n-0[] || line 1\n+1[]b || line 1\n+2[b]b || line 1\n"
                  L"-0[] || line 1\n"},
        // After an illegal character, reading goes on behind the bad sequence.
        KnownCase{"ReadingGoesOnAfterIllegalCharacter", "\xEF\xBB\xBF<a>\n\xC3(</a>",
                  L"+1[]a || line 1\n-0[a] || line 2 FAILED Illegal Character\n"
                  L"+2[a]a || line 2 FAILED Illegal Character\n-0[] || line 2 FAILED Illegal Character\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace Lume
