/*
 * Pins the results of the text helpers: formatting, unescaping, splitting, path clean-up, token
 * reading, number and bool parsing, string lookup and attribute reading. Most tests run a table of
 * inputs and expected outputs through one helper, and the parsers are tried with narrow and wide
 * strings. Output variables are often given a value that differs from the expected one, so that a
 * helper that writes nothing is noticed. The lookup test also depends on a live application
 * object, which it creates and destroys itself.
 */
#include "scene/SceneText.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "resources/XMLParser.h"

#include <gtest/gtest.h>

#include <random>

namespace Lume {
namespace {

TEST(SceneTextTest, FormatToStdStringFormatsAndCuts)
{
    EXPECT_EQ(FormatToStdString("%d-%s", 5, "x"), "5-x");
    // The results are collected before they are compared, so a later call must not change an
    // earlier result.
    std::vector<std::string> results;
    for (int i = 0; i < 5; ++i)
        results.push_back(FormatToStdString("%d", i));
    EXPECT_EQ(results, (std::vector<std::string>{"0", "1", "2", "3", "4"}));
    // 3000 characters come back as the first 2047; longer output is cut, not refused.
    const std::string long_text(3000, 'q');
    EXPECT_EQ(FormatToStdString("%s", long_text.c_str()), long_text.substr(0, 2047));
}

// The in-place scan, written out literally: compare i + 1 with the current length.
std::wstring ReferenceUnescape(std::wstring text)
{
    // The size is read anew on each pass because erase shortens the text, and i + 1 avoids the
    // wrap-around that size() - 1 would give on empty text. Four spaces shrink to three at i = 0
    // and to two at i = 1, where the scan ends; three spaces also end as two.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == L'\\' && text[i + 1] == L'n') {
            text[i] = L'\n';
            text.erase(i + 1, 1);
        } else if (text[i] == L' ' && text[i + 1] == L' ') {
            text.erase(i + 1, 1);
        }
    }
    return text;
}

TEST(SceneTextTest, UnescapeTextTurnsBackslashNAndHalvesSpaces)
{
    // In the case of two backslashes and an n, the first backslash is followed by another and
    // stays; the second pairs with the n and becomes a line break.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"a\\nb", L"a\nb"}, {L"    ", L"  "}, {L"   ", L"  "},     {L"\\t", L"\\t"},
        {L"\\", L"\\"},      {L"n", L"n"},     {L"", L""},          {L"\\\\n", L"\\\n"},
        {L"x  \\n  y", L"x \n y"},
    };
    for (const auto& [input, expected] : cases) {
        std::wstring text = input;
        UnescapeText(text);
        EXPECT_EQ(text, expected) << testing::PrintToString(input);
    }

    // The fixed seed makes a failure repeatable. Drawing from just these four characters, in
    // lengths 0 to 11, makes escapes and runs of spaces frequent.
    std::mt19937 random(31);
    const wchar_t alphabet[] = {L'a', L'\\', L'n', L' '};
    for (int i = 0; i < 10000; ++i) {
        std::wstring text(random() % 12, L'a');
        for (wchar_t& c : text)
            c = alphabet[random() % 4];
        std::wstring unescaped = text;
        UnescapeText(unescaped);
        ASSERT_EQ(unescaped, ReferenceUnescape(text)) << testing::PrintToString(text);
    }
}

TEST(SceneTextTest, SplittingAppendsOnlyNonEmptyPieces)
{
    // The vector starts with an element to show that splitting appends and does not clear.
    std::vector<std::wstring> wide{L"kept"};
    SplitWideString(L",a,,b,", wide, L",");
    EXPECT_EQ(wide, (std::vector<std::wstring>{L"kept", L"a", L"b"}));
    // Empty text and text made only of separators add nothing, so the size stays 3.
    SplitWideString(L"", wide, L",");
    SplitWideString(L",,,", wide, L",");
    EXPECT_EQ(wide.size(), 3u);

    std::vector<std::string> narrow;
    // Each character of the last argument is a separator by itself, here the space and the
    // semicolon.
    SplitString("one two;three", narrow, " ;");
    EXPECT_EQ(narrow, (std::vector<std::string>{"one", "two", "three"}));
}

TEST(SceneTextTest, NormalizePathResolvesDotPieces)
{
    // A path without dot pieces keeps its forward slashes, while one that is resolved is joined
    // with backslashes. A ".." with nothing left to remove is kept: in a/../../b the first one
    // cancels a, the second stays, giving ..\b.
    const std::pair<std::string, std::string> cases[] = {
        {"a/./b/../c", "a\\c"},       {"a/b/c", "a/b/c"},       {"../x/./y", "..\\x\\y"},
        {"a/b/../../c", "c"},         {"..\\..\\a", "..\\..\\a"}, {".\\a", "a"},
        {"a/../../b", "..\\b"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(NormalizePath(path), expected) << path;
}

TEST(SceneTextTest, ReadTokenSkipsBlanksAndStopsAtTheDelimiter)
{
    const char* cursor = "  ab,cd";
    std::string token;
    ASSERT_TRUE(ReadToken(token, cursor, ','));
    EXPECT_EQ(token, "ab");
    // The cursor is left on the delimiter, not after it, so a caller reading a list has to step
    // over it before the next call.
    EXPECT_EQ(*cursor, ',');

    // A failed read still moves the cursor, here to the end of the text.
    const char* blanks = "   \t ";
    EXPECT_FALSE(ReadToken(token, blanks, ','));
    EXPECT_EQ(*blanks, '\0');
    const char* none = nullptr;
    EXPECT_FALSE(ReadToken(token, none, ','));

    // The literal is split because a hex escape takes in all hex digits that follow, and a, b and
    // c are such digits. The first high byte is skipped like a blank and the second ends the
    // token.
    const char* high = "\xE9" "ab\xE9" "cd";
    ASSERT_TRUE(ReadToken(token, high, ','));
    EXPECT_EQ(token, "ab") << "bytes from 128 count as control characters";

    // In wide text the accented letters belong to the token, unlike the high bytes in the narrow
    // case above.
    const wchar_t* wide = L" \u00e9t\u00e9;x";
    std::wstring wideToken;
    ASSERT_TRUE(ReadToken(wideToken, wide, L';'));
    EXPECT_EQ(wideToken, L"\u00e9t\u00e9");
    EXPECT_EQ(*wide, L';');
}

TEST(SceneTextTest, StringToIntReadsHexDecimalAndRefusesOverflow)
{
    struct Case {
        const char* text;
        int value;
        bool ok;
    };
    // Parsing stops at the first unusable character, so "12abc" gives 12 and "abc" gives 0, both
    // accepted. Only a lower-case 0x selects hex: "0X1F" is read as the decimal 0. Decimal
    // overflow yields the default -7 and false, whereas too large a hex number is accepted as -1.
    const Case cases[] = {
        {"0x1F", 31, true},        {"42", 42, true},      {" 42", 42, true},
        {"12abc", 12, true},       {"abc", 0, true},      {"0X1F", 0, true},
        {"2147483648", -7, false}, {"-2147483648", std::numeric_limits<int>::min(), true},
        {"0x", 0, true},           {"0x1FFFFFFFF", -1, true},
    };
    for (const Case& c : cases) {
        // 99 is not an expected value in the table, so an output left unwritten fails the check.
        int value = 99;
        EXPECT_EQ(StringToInt(std::string(c.text), value, -7), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        int wideValue = 99;
        const std::string narrow(c.text);
        EXPECT_EQ(StringToInt(std::wstring(narrow.begin(), narrow.end()), wideValue, -7), c.ok) << c.text;
        EXPECT_EQ(wideValue, c.value) << c.text;
    }
    int value = 0;
    EXPECT_FALSE(ParseHexInt(std::string("1F"), value));
    // The C conversion functions set errno on overflow but do not clear it on success, so an old
    // ERANGE must not be taken for a new one.
    errno = ERANGE;
    EXPECT_TRUE(StringToInt(std::string("5"), value, -1)) << "a stale error changes nothing";
    EXPECT_EQ(value, 5);
}

TEST(SceneTextTest, StringToFloatAndBoolTakeOnlyTheirForms)
{
    struct Case {
        const char* text;
        float value;
        bool ok;
    };
    // A sign must be followed by a digit, so "-.5" is refused although ".5" is accepted. Exponents
    // are not read: "1e3" stops at the e and gives 1. Refused text yields the default 9.
    const Case cases[] = {
        {"-.5", 9, false}, {"+.5", 9, false}, {"", 9, false},   {".5", 0.5f, true},  {"+3", 3, true},
        {"1e3", 1, true},  {"3.", 3, true},   {"-2.5", -2.5f, true}, {"x1", 9, false},
    };
    for (const Case& c : cases) {
        float value = 0;
        EXPECT_EQ(StringToFloat(std::string(c.text), value, 9), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        const std::string narrow(c.text);
        float wideValue = 0;
        EXPECT_EQ(StringToFloat(std::wstring(narrow.begin(), narrow.end()), wideValue, 9), c.ok) << c.text;
        EXPECT_EQ(wideValue, c.value) << c.text;
    }

    // The number is 1 or 0 for accepted text and -1 for refused text.
    const std::pair<const char*, int> bools[] = {{"true", 1}, {"1", 1}, {"false", 0}, {"0", 0}, {"True", -1},
                                                 {"yes", -1}, {"", -1}};
    for (const auto& [text, expected] : bools) {
        bool value = false;
        const bool ok = StringToBool(std::string(text), value, true);
        EXPECT_EQ(ok, expected >= 0) << text;
        // Refused text must yield the default, which is true here, so -1 counts as true as well.
        EXPECT_EQ(value, expected != 0) << text;
    }
}

TEST(SceneTextTest, LocalizeTextLooksUpTheIdAfterTheCapitalPrefix)
{
    EXPECT_EQ(LocalizeText(L"L#TITLE"), L"L#TITLE") << "no application";
    {
        // The block ends the application's life before the last check, which expects the global
        // pointer to be null again.
        LumeAppBase app;
        app.SetString("TITLE", L"Title text");
        // Text comes back unchanged when the id is empty or unknown, or when the prefix has a
        // small l.
        const std::pair<std::wstring, std::wstring> cases[] = {
            {L"L#TITLE", L"Title text"}, {L"L#", L"L#"},       {L"L#X", L"L#X"},
            {L"l#TITLE", L"l#TITLE"},     {L"ab", L"ab"},       {L"plain", L"plain"},
        };
        for (const auto& [text, expected] : cases)
            EXPECT_EQ(LocalizeText(text), expected) << testing::PrintToString(text);
    }
    EXPECT_EQ(gApplication, nullptr);
}

TEST(SceneTextTest, AttributeReadersTreatEmptyAsMissing)
{
    XMLElement element;
    element.attributes = {{L"name", L"value"}, {L"empty", L""}, {L"count", L"0x10"}, {L"scale", L"1.5"},
                          {L"on", L"true"},     {L"bad", L"maybe"}};
    // This reader takes no default and leaves the output alone on failure; the readers below write
    // their default instead.
    std::wstring wide = L"old";
    EXPECT_FALSE(GetAttrWString(element, L"empty", wide));
    EXPECT_FALSE(GetAttrWString(element, L"missing", wide));
    EXPECT_EQ(wide, L"old");
    EXPECT_TRUE(GetAttrWString(element, L"name", wide));
    EXPECT_EQ(wide, L"value");

    std::string narrow;
    EXPECT_FALSE(GetAttrString(element, L"empty", narrow, "default"));
    EXPECT_EQ(narrow, "default");
    EXPECT_TRUE(GetAttrString(element, L"name", narrow, "default"));
    EXPECT_EQ(narrow, "value");

    int count = 0;
    EXPECT_TRUE(GetAttrInt(element, L"count", count, 3));
    EXPECT_EQ(count, 16);
    EXPECT_FALSE(GetAttrInt(element, L"missing", count, 3));
    EXPECT_EQ(count, 3);
    float scale = 0;
    EXPECT_TRUE(GetAttrFloat(element, L"scale", scale, 2));
    EXPECT_EQ(scale, 1.5f);
    EXPECT_FALSE(GetAttrFloat(element, L"empty", scale, 2));
    EXPECT_EQ(scale, 2.0f);
    bool on = false;
    EXPECT_TRUE(GetAttrBool(element, L"on", on, false));
    EXPECT_TRUE(on);
    // Text that is present but cannot be parsed is treated like a missing attribute: the default
    // replaces the earlier true.
    EXPECT_FALSE(GetAttrBool(element, L"bad", on, false));
    EXPECT_FALSE(on);
}

} // namespace
} // namespace Lume
