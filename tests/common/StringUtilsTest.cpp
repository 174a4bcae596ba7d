/*
 * Tests the text helpers: letter case, narrow and wide conversion, trimming, searching, number
 * formatting and parsing, and the expansion of %names%. The helpers keep no state between calls,
 * so the tests are tables of inputs with their expected results. The parsers are given a variable
 * preset to 99, which shows that they write a result even when they fail.
 */
#include "common/StringUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace Lume {
namespace {

TEST(StringCase, FollowsAsciiRulesOnly)
{
    // Bytes above 0x7F are left alone whatever the locale, so an accented letter keeps its case.
    EXPECT_EQ(StringToUpper("abc XYZ 09 \xe9"), "ABC XYZ 09 \xe9");
    EXPECT_EQ(StringToLower("ABC xyz 09 \xc9"), "abc xyz 09 \xc9");
    EXPECT_EQ(WStringToUpper(L"abc \u00e9\u0142"), L"ABC \u00e9\u0142");
}

TEST(StringWidth, NarrowAndWideAreExactInverses)
{
    std::string allBytes;
    // Starts at 1 to leave out the zero byte. Byte c therefore sits at index c - 1, which is why
    // 0xE9 is looked up at 0xE8 below.
    for (int c = 1; c < 256; ++c)
        allBytes += char(c);
    const std::wstring wide = WidenString(allBytes);
    ASSERT_EQ(wide.size(), allBytes.size());
    EXPECT_EQ(wide[0xE8], L'\u00e9');
    EXPECT_EQ(WStringToString(wide), allBytes);
    // One character above 0xFF empties the whole result; the "za" before it is not kept.
    EXPECT_EQ(WStringToString(L"za\u017c"), "");
}

TEST(StringTrim, RemovesAsciiSpaceAtBothEnds)
{
    const struct {
        const char* text;
        const char* trimmed;
    } cases[] = {
        {" \t a b \t", "a b"},
        {"   ", ""},
        {"", ""},
        {"\r\n\v\fx\n", "x"},
        {"\xa0x\xa0", "\xa0x\xa0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Trim(c.text), c.trimmed) << c.text;
        EXPECT_EQ(WTrim(WidenString(c.text)), WidenString(c.trimmed)) << c.text;
    }
}

TEST(StringSearch, FindNoCase)
{
    // An empty pattern is found at 0, but not in an empty text, where the result is -1. In "aaab"
    // the match begun at index 0 fails on its third letter and the search has to start again at
    // index 1.
    const struct {
        const char* text;
        const char* pattern;
        int index;
    } cases[] = {
        {"abc MX", "mx", 4},
        {"abc", "", 0},
        {"", "", -1},
        {"", "a", -1},
        {"abc", "abcd", -1},
        {"aaab", "AAB", 1},
        {"abc", "C", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindNoCase(c.text, c.pattern), c.index) << c.text << " / " << c.pattern;
}

TEST(StringSearch, StrPrefixNoCase)
{
    // Count limits how much of the prefix is compared: "HELP" differs from "Hello" in its fourth
    // letter, so 3 matches and 4 does not. A count of 0 or less compares nothing and matches. A
    // count beyond the prefix stops at its end, but a text shorter than the prefix fails.
    const struct {
        const char* text;
        const char* prefix;
        int count;
        bool matches;
    } cases[] = {
        {"Hello world", "HELLO", 5, true},
        {"Hello world", "HELP", 4, false},
        {"Hello world", "HELP", 3, true},
        {"abc", "xyz", 0, true},
        {"abc", "xyz", -1, true},
        {"abcdef", "ab", 10, true},
        {"ab", "abc", 10, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrPrefixNoCase(c.text, c.prefix, c.count), c.matches) << c.text << " / " << c.prefix << " / " << c.count;
}

TEST(StringNumbers, GroupThousands)
{
    // INT64_MIN has no positive counterpart in int64_t, so the digits can't be had by negating the
    // value in that type. The sign is not counted as a digit when commas are placed.
    const struct {
        int64_t value;
        const wchar_t* text;
    } cases[] = {
        {0, L"0"},
        {999, L"999"},
        {1000, L"1,000"},
        {1234567, L"1,234,567"},
        {-1234567, L"-1,234,567"},
        {-5, L"-5"},
        {INT_MIN, L"-2,147,483,648"},
        {INT64_MIN, L"-9,223,372,036,854,775,808"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GroupThousands(c.value), c.text) << c.value;
}

TEST(StringNumbers, IntToString)
{
    EXPECT_EQ(IntToString(0), "0");
    EXPECT_EQ(IntToString(-42), "-42");
    EXPECT_EQ(IntToString(INT_MIN), "-2147483648");
}

TEST(StringNumbers, StringToDouble)
{
    // Digits with at most one dot and an optional leading minus are accepted; exponents, a plus
    // sign and spaces are not. A lone "-" is valid and means 0, while an empty text fails. Every
    // failing row stores 0.
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"-", true, 0},
        {"", false, 0},
        {"1e5", false, 0},
        {"12.5", true, 12.5},
        {"-0.25", true, -0.25},
        {".5", true, 0.5},
        {"3.", true, 3},
        {"1.2.3", false, 0},
        {"+1", false, 0},
        {" 1", false, 0},
        {"1-", false, 0},
    };
    for (const auto& c : cases) {
        double value = 99;
        EXPECT_EQ(StringToDouble(c.text, value), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
    double value = 99;
    StringToDouble("-", value);
    // EXPECT_DOUBLE_EQ takes -0.0 and 0.0 as equal, so the sign of the zero needs its own check.
    EXPECT_FALSE(std::signbit(value));
}

// Each value is the double nearest to its decimal text, as the compiler reads it.
TEST(StringNumbers, StringToDoubleGivesTheNearestDouble)
{
    // 9007199254740993 is 2^53 + 1, halfway between two doubles, and rounds to the even one,
    // 9007199254740992. The long form of 0.3 has more digits than a 64-bit integer can hold, so
    // digits can't just be gathered in one.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"0.01", 0.01}, {"0.3", 0.3}, {"0.1", 0.1}, {"-0.05", -0.05}, {"123.456", 123.456},
        {"0.0001", 0.0001}, {"2.675", 2.675}, {"9007199254740993", 9007199254740993.0},
        {"0.30000000000000000000000001", 0.3}, {"000012.50", 12.5},
    };
    for (const auto& c : cases) {
        double value = 99;
        EXPECT_TRUE(StringToDouble(c.text, value)) << c.text;
        // Compared exactly, since EXPECT_DOUBLE_EQ would let a result pass that is off by a few
        // units in the last place.
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(StringNumbers, HexStringToInt)
{
    // Unlike StringToDouble, an empty text succeeds and gives 0. A "0x" prefix is refused because
    // x is no hex digit, and failure stores 0 even after valid digits, as in "12g".
    const struct {
        const char* text;
        bool ok;
        uint32_t value;
    } cases[] = {
        {"", true, 0},
        {"ff", true, 0xFF},
        {"DeadBeef", true, 0xDEADBEEF},
        {"0012", true, 0x12},
        {"12g", false, 0},
        {"0x12", false, 0},
    };
    for (const auto& c : cases) {
        uint32_t value = 99;
        EXPECT_EQ(HexStringToInt(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(StringExpand, ExpandPercentNames)
{
    const std::map<std::string, std::string> values = {{"A", "x"}, {"SELF", "<%SELF%>"}, {"EMPTY", ""}};
    // Unknown names expand to nothing, and names are case-sensitive, so "%a%" does not find "A".
    // Two adjacent percent signs enclose an empty name and vanish, while a percent sign without a
    // partner stays as it is.
    const struct {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"%A%-%B%", "x-"},
        {"50%", "50%"},
        {"%A%%A%", "xx"},
        {"%EMPTY%%A%", "x"},
        {"a%%b", "ab"},
        {"%a%", ""},
        // A value naming itself is inserted once instead of growing forever.
        {"[%SELF%]", "[<%SELF%>]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandPercentNames(c.text, values), c.expanded) << c.text;
}

} // namespace
} // namespace Lume
