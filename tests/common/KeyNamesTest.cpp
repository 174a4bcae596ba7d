/*
 * Checks the two directions between key names and numeric key codes. Names are matched whole and
 * in any case, and what is not known becomes 0 or UNKNOWN.
 */
#include "common/KeyNames.h"

#include <gtest/gtest.h>

namespace Lume {
namespace {

TEST(KeyNames, CodeFromName)
{
    // Two names can share a code: HANGUL gives 21 and kanji 25, though those codes are named KANA
    // and HANJA in the other direction. NUMPAD7XXXX shows that a known beginning is not enough.
    const struct {
        const char* name;
        int code;
    } cases[] = {
        {"f5", 116},
        {"a", 65},
        {"7", 55},
        {"[", 219},
        {"`", 224},
        {"HANGUL", 21},
        {"kanji", 25},
        {"NUMPAD7", 103},
        {"MODECHANGE", 31},
        {"UNKNOWN", 0},
        {"SCROLL", 145},
        {"NUMPAD7XXXX", 0},
        {"!", 0},
        {"{", 0},
        {"", 0},
        {"F25", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyCodeFromName(c.name), c.code) << c.name;
}

TEST(KeyNames, NameFromCode)
{
    const struct {
        int code;
        const char* name;
    } cases[] = {
        {21, "KANA"},
        {25, "HANJA"},
        {219, "["},
        {186, ":"},
        {179, "3"},
        {65, "A"},
        {48, "0"},
        {13, "RETURN"},
        {135, "F24"},
        {0, "UNKNOWN"},
        {255, "UNKNOWN"},
        {-1, "UNKNOWN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyNameFromCode(c.code), c.name) << c.code;
}

TEST(KeyNames, TableNamesRoundTrip)
{
    for (int code = 0; code < 256; ++code) {
        const std::string name = KeyNameFromCode(code);
        // Codes in this range take the name of the character 128 below, as 179 gives "3", which is
        // 51. Such a name leads back to the lower code, so these cannot round-trip.
        if (name == "UNKNOWN" || (code >= 179 && code <= 218))
            continue;
        EXPECT_EQ(KeyCodeFromName(name), code) << name;
    }
}

} // namespace
} // namespace Lume
