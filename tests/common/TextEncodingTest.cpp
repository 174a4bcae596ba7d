/*
 * Checks the text conversions through tables of input and expected output. The XML entity tests
 * run each row through the narrow function and again, widened, through its wide twin, so the two
 * versions have to agree. The UTF-8 tests build on one another: one character with its moving
 * cursor, the rejected sequences, the full value before it is cut to 16 bits, and last the
 * whole-string conversion that puts a replacement character in for a bad byte. The tests share no
 * state and can run in any order.
 */
#include "common/StringUtils.h"
#include "common/TextEncoding.h"

#include <gtest/gtest.h>

#include <vector>

namespace Lume {
namespace {

TEST(XmlEntities, EncodeNarrowAndWide)
{
    // In a run of spaces the first stays plain and those after it become entities: three spaces
    // give one space and two "&nbsp;". The byte 0xE9 passes through unchanged.
    const struct {
        const char* text;
        const char* encoded;
    } cases[] = {
        {"a  b", "a &nbsp;b"},
        {"a   b c", "a &nbsp;&nbsp;b c"},
        {"<&>", "&lt;&amp;&gt;"},
        {"\n", "&cr;"},
        {"\"'", "&quot;&apos;"},
        {"\xe9t\xe9", "\xe9t\xe9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XMLEncodeString(c.text), c.encoded) << c.text;
        EXPECT_EQ(WXMLEncodeString(WidenString(c.text)), WidenString(c.encoded)) << c.text;
    }
    // U+0142 does not fit in one narrow byte, so this check has to be separate from the table.
    EXPECT_EQ(WXMLEncodeString(L"\u0142<"), L"\u0142&lt;");
}

TEST(XmlEntities, DecodeNarrowAndWide)
{
    // An ampersand and the text up to the next semicolon count as one entity, and an unknown one
    // leaves a bare "&": in "a & b; c" the " b;" is swallowed. With no semicolon the text stays as
    // it is. Names are case-sensitive, and the result is not decoded again, so "&amp;lt;" stops at
    // "&lt;".
    const struct {
        const char* text;
        const char* decoded;
    } cases[] = {
        {"&lt;b&gt;", "<b>"},
        {"&x;", "&"},
        {"a & b; c", "a & c"},
        {"a & b", "a & b"},
        {"&quot;&apos;&amp;&nbsp;&cr;", "\"'& \n"},
        {"&LT;", "&"},
        {"&amp;lt;", "&lt;"},
        {"&;", "&"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XMLDecodeString(c.text), c.decoded) << c.text;
        EXPECT_EQ(WXMLDecodeString(WidenString(c.text)), WidenString(c.decoded)) << c.text;
    }
}

TEST(XmlEntities, DecodeUndoesEncode)
{
    // Holds all seven entities of the tables, with runs of two and three spaces, so a change to
    // one direction alone shows here.
    const std::string text = "if a < b && c > \"d\" then\n  'e'   f";
    EXPECT_EQ(XMLDecodeString(XMLEncodeString(text)), text);
}

TEST(UrlEncoding, EscapesOnlyTheQuerySpecials)
{
    EXPECT_EQ(URLEncode("a b&c"), "a+b%26c");
    EXPECT_EQ(URLEncode("\t\n\r%+?"), "%09%0A%0D%25%2B%3F");
    // The equals sign, slash, hash and a byte above 0x7F are left alone.
    EXPECT_EQ(URLEncode("x=y/\xe9#"), "x=y/\xe9#");
}

TEST(Utf8Decoding, DecodesOneCharacter)
{
    // The last two rows show the cut to 16 bits: 0x1F600 becomes 0xF600 and 0x200001 becomes
    // 0x0001. C2 80 and DF BF are the two ends of the two-byte range.
    const struct {
        std::vector<uint8_t> bytes;
        int consumed;
        wchar_t character;
    } cases[] = {
        {{0x41, 0x42}, 1, L'A'},
        {{0xC3, 0xA9}, 2, 0xE9},
        {{0xC5, 0xBC, 0x41}, 2, 0x17C},
        {{0xC2, 0x80}, 2, 0x80},
        {{0xDF, 0xBF}, 2, 0x7FF},
        {{0xE2, 0x82, 0xAC}, 3, 0x20AC},
        {{0xEF, 0xBF, 0xBD}, 3, 0xFFFD},
        {{0xF0, 0x9F, 0x98, 0x80}, 4, 0xF600},
        {{0xF8, 0x88, 0x80, 0x80, 0x81}, 5, 0x0001},
    };
    for (const auto& c : cases) {
        // The decoder moves this pointer itself; rows with a spare 0x41 or 0x42 show that it stops
        // after one character.
        const uint8_t* cursor = c.bytes.data();
        wchar_t character = 0;
        EXPECT_EQ(DecodeUTF8Char(cursor, c.bytes.size(), character), c.consumed);
        EXPECT_EQ(character, c.character);
        EXPECT_EQ(cursor, c.bytes.data() + c.consumed);
    }
}

TEST(Utf8Decoding, RejectsBadSequencesWithoutMoving)
{
    const struct {
        std::vector<uint8_t> bytes;
        // Kept apart from the vector's size so that a row can announce fewer bytes than it holds,
        // as C3 A9 with a count of 1 does.
        size_t bytesLeft;
    } cases[] = {
        {{0xC0, 0x80}, 2},             // overlong 2-byte
        {{0xE0, 0x80, 0x80}, 3},       // overlong 3-byte
        {{0xF0, 0x80, 0x80, 0x80}, 4}, // overlong 4-byte
        {{0xF8, 0x80, 0x80, 0x80, 0x80}, 5},
        {{0xEF, 0xBF, 0xBF}, 3},       // U+FFFF
        {{0xEF, 0xBF, 0xBE}, 3},       // U+FFFE
        {{0xED, 0xA0, 0x80}, 3},       // a surrogate
        {{0x80}, 1},                   // a continuation byte first
        {{0xFC, 0x80, 0x80, 0x80, 0x80, 0x80}, 6},
        {{0xC3, 0xA9}, 1},             // truncated by the count
        {{0xE2, 0x82, 0x41}, 3},       // a bad continuation byte
        {{0xC3, 0x41}, 2},             // the same after a two-byte lead
        {{0xC1, 0xBF}, 2},             // overlong, just below the two-byte range
        {{0x41}, 0},
    };
    for (const auto& c : cases) {
        const uint8_t* cursor = c.bytes.data();
        // A marker value: a rejected sequence must leave the output untouched. As the cursor stays
        // too, a caller has to step over the bad byte itself.
        wchar_t character = L'?';
        EXPECT_EQ(DecodeUTF8Char(cursor, c.bytesLeft, character), 0) << int(c.bytes[0]);
        EXPECT_EQ(cursor, c.bytes.data());
        EXPECT_EQ(character, L'?');
    }
}

TEST(Utf8Decoding, SequenceValueIsWhole)
{
    // The value before DecodeUTF8Char keeps its low 16 bits.
    const struct {
        std::vector<uint8_t> bytes;
        uint32_t value;
    } cases[] = {{{0xF0, 0x9F, 0x98, 0x80}, 0x1F600}, {{0xF8, 0x88, 0x80, 0x80, 0x80}, 0x200000}, {{0xC3, 0xA9}, 0xE9}};
    for (const auto& c : cases) {
        uint32_t value = 0;
        EXPECT_EQ(DecodeUTF8Sequence(c.bytes.data(), c.bytes.size(), value), int(c.bytes.size()));
        EXPECT_EQ(value, c.value);
    }
}

TEST(Utf8Decoding, Utf8ToWideReplacesEachBadByte)
{
    EXPECT_EQ(Utf8ToWide("a\xC3\xA9 \xE2\x82\xAC"), L"a\u00E9 \u20AC");
    // E2 82 lacks its third byte. E2 is replaced first, then 82, now a continuation byte without a
    // lead, gets a replacement of its own, and "x" survives.
    EXPECT_EQ(Utf8ToWide("\xE2\x82x"), L"\uFFFD\uFFFDx");
    EXPECT_EQ(Utf8ToWide("a\xC3"), L"a\uFFFD");
    // A byte order mark is kept as a character, not dropped.
    EXPECT_EQ(Utf8ToWide("\xEF\xBB\xBFx"), L"\uFEFFx");
    EXPECT_EQ(Utf8ToWide("\xF0\x9F\x98\x80"), std::wstring(1, wchar_t(0xF600)));
    EXPECT_EQ(Utf8ToWide(""), L"");
}

} // namespace
} // namespace Lume
