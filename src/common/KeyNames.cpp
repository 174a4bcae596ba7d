/*
 * Translates between key names and virtual key codes. Single characters are computed
 * arithmetically, and other names come from one constant table that both directions scan from the
 * front. Compile-time checks tie a sample of its entries to the platform's codes. The lookups
 * change no state, and unknown input gives 0 or "UNKNOWN" instead of an error.
 */
#include "common/KeyNames.h"

#include "common/StringUtils.h"
#include "platform/KeyCodes.h"

#include <iterator>

namespace Lume {

namespace {

struct KeyName {
    const char* name;
    int code;
};

// The order matters: for a shared code, the first name is the one reported.
constexpr KeyName KeyTable[] = {
    {"UNKNOWN", 0}, {"LBUTTON", 1}, {"RBUTTON", 2}, {"CANCEL", 3}, {"MBUTTON", 4},
    {"BACK", 8}, {"TAB", 9}, {"CLEAR", 12}, {"RETURN", 13}, {"SHIFT", 16},
    {"CONTROL", 17}, {"MENU", 18}, {"PAUSE", 19}, {"CAPITAL", 20}, {"KANA", 21},
    {"HANGEUL", 21}, {"HANGUL", 21}, {"JUNJA", 23}, {"FINAL", 24}, {"HANJA", 25},
    {"KANJI", 25}, {"ESCAPE", 27}, {"CONVERT", 28}, {"NONCONVERT", 29}, {"ACCEPT", 30},
    {"MODECHANGE", 31}, {"SPACE", 32}, {"PRIOR", 33}, {"NEXT", 34}, {"END", 35},
    {"HOME", 36}, {"LEFT", 37}, {"UP", 38}, {"RIGHT", 39}, {"DOWN", 40},
    {"SELECT", 41}, {"PRINT", 42}, {"EXECUTE", 43}, {"SNAPSHOT", 44}, {"INSERT", 45},
    {"DELETE", 46}, {"HELP", 47}, {"LWIN", 91}, {"RWIN", 92}, {"APPS", 93},
    {"NUMPAD0", 96}, {"NUMPAD1", 97}, {"NUMPAD2", 98}, {"NUMPAD3", 99}, {"NUMPAD4", 100},
    {"NUMPAD5", 101}, {"NUMPAD6", 102}, {"NUMPAD7", 103}, {"NUMPAD8", 104}, {"NUMPAD9", 105},
    {"MULTIPLY", 106}, {"ADD", 107}, {"SEPARATOR", 108}, {"SUBTRACT", 109}, {"DECIMAL", 110},
    {"DIVIDE", 111}, {"F1", 112}, {"F2", 113}, {"F3", 114}, {"F4", 115},
    {"F5", 116}, {"F6", 117}, {"F7", 118}, {"F8", 119}, {"F9", 120},
    {"F10", 121}, {"F11", 122}, {"F12", 123}, {"F13", 124}, {"F14", 125},
    {"F15", 126}, {"F16", 127}, {"F17", 128}, {"F18", 129}, {"F19", 130},
    {"F20", 131}, {"F21", 132}, {"F22", 133}, {"F23", 134}, {"F24", 135},
    {"NUMLOCK", 144}, {"SCROLL", 145},
};
static_assert(std::size(KeyTable) == 87);

// Gives -1 for a missing name because 0 is the code of "UNKNOWN"; a misspelled name thus fails the
// assertions below.
constexpr int CodeOf(std::string_view name)
{
    for (const KeyName& key : KeyTable)
        if (name == key.name)
            return key.code;
    return -1;
}
// The names must agree with the codes the input layer delivers.
static_assert(CodeOf("RETURN") == int(VK_RETURN) && CodeOf("CONTROL") == int(VK_CONTROL));
static_assert(CodeOf("MENU") == int(VK_MENU) && CodeOf("ESCAPE") == int(VK_ESCAPE));
static_assert(CodeOf("NUMPAD0") == int(VK_NUMPAD0) && CodeOf("F1") == int(VK_F1));
static_assert(CodeOf("F24") == int(VK_F24) && CodeOf("SCROLL") == int(VK_SCROLL));

// The longest table names, NONCONVERT and MODECHANGE, have exactly 10 characters; a longer entry
// would never be found by name unless this grows too.
constexpr size_t MaxKeyNameLength = 10;
// Codes of the OEM punctuation keys sit this far above the characters '[' to '`'.
constexpr int OemKeyOffset = 128;

} // namespace

int KeyCodeFromName(const std::string& name)
{
    if (name.size() > MaxKeyNameLength)
        return 0;
    const std::string upper = StringToUpper(name);
    if (upper.size() == 1) {
        const char c = upper[0];
        if (c >= '0' && c <= 'Z')
            return c;
        // '[' is 91 and becomes 219. Without the offset it would collide with LWIN, whose code is
        // 91.
        if (c >= '[' && c <= '`')
            return c + OemKeyOffset;
    }
    for (const KeyName& key : KeyTable) {
        if (upper == key.name)
            return key.code;
    }
    // "UNKNOWN" itself also gives 0, so callers cannot tell it from a failed lookup.
    return 0;
}

std::string KeyNameFromCode(int code)
{
    // No table entry has a code from 48 to 90, so this shortcut hides no name.
    if (code >= '0' && code <= 'Z')
        return std::string(1, char(code));
    if (code >= 179 && code <= 224)
        return std::string(1, char(code - OemKeyOffset));
    // Code 21 gives "KANA", so "HANGUL" does not survive a round trip through its code.
    for (const KeyName& key : KeyTable) {
        if (key.code == code)
            return key.name;
    }
    return "UNKNOWN";
}

} // namespace Lume
