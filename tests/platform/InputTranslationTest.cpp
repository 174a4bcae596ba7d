/*
 * Checks the functions that turn keys, text and mouse input into messages in the Windows style. A
 * key gives its press or release and, for a few keys, a control character after it; ordinary typed
 * text takes a separate way, as one message for each UTF-16 unit. Mouse messages pack the position
 * into lParam and the held buttons into wParam. What the functions need to know, such as Alt or
 * the held buttons, is passed in, so the tests are tables of input and expected messages without a
 * window.
 */
#include "platform/InputTranslation.h"

#include "platform/KeyCodes.h"

#include <gtest/gtest.h>

namespace Lume::Platform {
namespace {

// usage tells where the key sits on the keyboard, and layoutChar what it types in the current
// layout, with 0 for nothing. An expected vk of 0 means that the key has no code.
struct KeyCase {
    uint16_t usage;
    char32_t layoutChar;
    uint32_t vk;
};

TEST(InputTranslation, KeysBecomeVirtualKeyCodes)
{
    // Letters give their upper-case code whatever the layout character's case. The left and right
    // Control share one code, as do both Alt keys, and the keypad's Enter counts as Return. The
    // function keys run on without a gap: F24 is 0x70 + 23 = 0x87.
    const KeyCase cases[] = {
        {Hid::A, 'a', 'A'},
        {Hid::Z, 'z', 'Z'},
        {Hid::Digit1, '1', '1'},
        {Hid::Digit0, '0', '0'},
        {Hid::Return, 0, 0x0D},
        {Hid::KeypadEnter, 0, 0x0D},
        {Hid::Escape, 0, 0x1B},
        {Hid::Backspace, 0, 0x08},
        {Hid::Tab, 0, 0x09},
        {Hid::Space, ' ', 0x20},
        {Hid::LeftControl, 0, 0x11},
        {Hid::RightControl, 0, 0x11},
        {Hid::LeftAlt, 0, 0x12},
        {Hid::RightAlt, 0, 0x12},
        {Hid::LeftShift, 0, 0x10},
        {Hid::F1, 0, 0x70},
        {Hid::F12, 0, 0x7B},
        {Hid::F13, 0, 0x7C},
        {Hid::F24, 0, 0x87},
        {Hid::Semicolon, ';', 186},
        {Hid::Equals, '=', 187},
        {Hid::Comma, ',', 188},
        {Hid::Minus, '-', 189},
        {Hid::Period, '.', 190},
        {Hid::Slash, '/', 191},
        {Hid::Grave, '`', 192},
        {Hid::LeftBracket, '[', 219},
        {Hid::Backslash, '\\', 220},
        {Hid::RightBracket, ']', 221},
        {Hid::Apostrophe, '\'', 222},
        {Hid::Left, 0, 0x25},
        {Hid::Up, 0, 0x26},
        {Hid::Right, 0, 0x27},
        {Hid::Down, 0, 0x28},
        {Hid::PageUp, 0, 0x21},
        {Hid::PageDown, 0, 0x22},
        {Hid::Home, 0, 0x24},
        {Hid::End, 0, 0x23},
        {Hid::Insert, 0, 0x2D},
        {Hid::Delete, 0, 0x2E},
        {Hid::Keypad0, 0, 0x60},
        {Hid::Keypad1, 0, 0x61},
        {Hid::KeypadPlus, 0, 0x6B},
        {Hid::Pause, 0, 0x13},
        // The layout decides letters and punctuation: the key in the place of
        // Q types 'a' on a French keyboard, ';' types 'm'.
        {uint16_t(Hid::A + ('q' - 'a')), 'a', 'A'},
        {Hid::Semicolon, 'm', 'M'},
        // Without a layout character the key's place decides.
        {Hid::Semicolon, 0, 186},
        // A layout character the framework has no code for falls back too.
        {Hid::LeftBracket, U'\u00E8', 219},
        {0x00, 0, 0},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(VirtualKeyFor(c.usage, c.layoutChar), c.vk) << "usage " << c.usage;
}

std::vector<Message> KeyMessages(KeyInput key)
{
    // AppendKeyMessages adds to the end of its vector, so a new one is used to get the messages of
    // this key alone.
    std::vector<Message> out;
    AppendKeyMessages(key, out);
    return out;
}

TEST(InputTranslation, KeyMessagesAndSystemVariants)
{
    struct Case {
        const char* name;
        KeyInput key;
        std::vector<Message> expected;
    };
    // The bits of lParam: the low part is the repeat count, here 1, bit 29 says that Alt is held,
    // bit 30 that the key was down before, and bit 31 that it is being released.
    const int32_t press = 1;
    const int32_t repeat = 1 | (1 << 30);
    // A released key was down before, so bits 30 and 31 go together and give 0xC0000001. The sum
    // is done unsigned because bit 31 is the sign of an int.
    const int32_t release = int32_t(1u | (1u << 30) | (1u << 31));
    const int32_t altPress = press | (1 << 29);
    const int32_t altRelease = int32_t(uint32_t(release) | (1u << 29));
    // The flags after the character are down, repeat, Alt and Control. A plain letter has no
    // WM_CHAR here, since its text comes separately and would otherwise be typed twice. Control
    // with a letter types the letter's place in the alphabet: C gives 3 and D gives 4. Control
    // together with Alt is not a system key, as many layouts use that pair to type characters. F10
    // is one even alone, but without the Alt bit.
    const Case cases[] = {
        {"plain letter", {Hid::A, 'a', true}, {{WM_KEYDOWN, 'A', press}}},
        {"letter released", {Hid::A, 'a', false}, {{WM_KEYUP, 'A', release}}},
        {"repeat", {Hid::A, 'a', true, true}, {{WM_KEYDOWN, 'A', repeat}}},
        {"Alt+letter", {Hid::A, 'a', true, false, true}, {{WM_SYSKEYDOWN, 'A', altPress}}},
        {"Alt+letter released", {Hid::A, 'a', false, false, true}, {{WM_SYSKEYUP, 'A', altRelease}}},
        {"Alt itself", {Hid::LeftAlt, 0, true, false, true}, {{WM_SYSKEYDOWN, VK_MENU, altPress}}},
        {"Alt+F4", {uint16_t(Hid::F1 + 3), 0, true, false, true}, {{WM_SYSKEYDOWN, VK_F4, altPress}}},
        {"Alt+Return", {Hid::Return, 0, true, false, true}, {{WM_SYSKEYDOWN, VK_RETURN, altPress}}},
        {"Ctrl+Alt is not a system key", {Hid::A + 3, 'd', true, false, true, true}, {{WM_KEYDOWN, 'D', press}, {WM_CHAR, 4, 1}}},
        {"F10 alone", {uint16_t(Hid::F1 + 9), 0, true}, {{WM_SYSKEYDOWN, VK_F10, press}}},
        {"Return types CR", {Hid::Return, 0, true}, {{WM_KEYDOWN, VK_RETURN, press}, {WM_CHAR, 0x0D, 1}}},
        {"Backspace types BS", {Hid::Backspace, 0, true}, {{WM_KEYDOWN, VK_BACK, press}, {WM_CHAR, 0x08, 1}}},
        {"Escape types ESC", {Hid::Escape, 0, true}, {{WM_KEYDOWN, VK_ESCAPE, press}, {WM_CHAR, 0x1B, 1}}},
        {"Ctrl+C types ETX", {Hid::A + 2, 'c', true, false, false, true}, {{WM_KEYDOWN, 'C', press}, {WM_CHAR, 3, 1}}},
        {"Control itself", {Hid::LeftControl, 0, true, false, false, true}, {{WM_KEYDOWN, VK_CONTROL, press}}},
        {"unknown key", {0x00, 0, true}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyMessages(c.key), c.expected) << c.name;
}

TEST(InputTranslation, TextBecomesUtf16Units)
{
    struct Case {
        const char* name;
        std::string utf8;
        bool alt;
        std::vector<uint32_t> units;
        uint32_t id;
    };
    // A character above 0xFFFF takes two messages: U+1F600 less 0x10000 is 0xF600, whose upper ten
    // bits give 0xD83D and lower ten 0xDE00. Broken bytes become the replacement character 0xFFFD
    // and do not swallow the good text beside them.
    const Case cases[] = {
        {"ascii", "Ab", false, {'A', 'b'}, WM_CHAR},
        {"two-byte", "\xC5\x84", false, {0x0144}, WM_CHAR},           // ń
        {"three-byte", "\xE2\x82\xAC", false, {0x20AC}, WM_CHAR},     // €
        {"surrogate pair", "\xF0\x9F\x98\x80", false, {0xD83D, 0xDE00}, WM_CHAR},
        {"with Alt", "x", true, {'x'}, WM_SYSCHAR},
        {"broken bytes", "a\xC5", false, {'a', 0xFFFD}, WM_CHAR},
        {"stray continuation", "\x84z", false, {0xFFFD, 'z'}, WM_CHAR},
    };
    for (const Case& c : cases) {
        std::vector<Message> out;
        AppendTextMessages(c.utf8, c.alt, out);
        // Stops at a wrong count, because the loop below indexes both lists by the same number.
        ASSERT_EQ(out.size(), c.units.size()) << c.name;
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].id, c.id) << c.name;
            EXPECT_EQ(out[i].wParam, c.units[i]) << c.name << " unit " << i;
        }
    }
}

TEST(InputTranslation, MouseButtonsAndDoubleClicks)
{
    struct Case {
        MouseButton button;
        bool down;
        int clicks;
        uint32_t id;
    };
    // Clicks pair up: the second and fourth press are double clicks, while the third is a plain
    // press again. A release ignores the count.
    const Case cases[] = {
        {MouseButton::Left, true, 1, WM_LBUTTONDOWN},   {MouseButton::Left, true, 2, WM_LBUTTONDBLCLK},
        {MouseButton::Left, true, 3, WM_LBUTTONDOWN},   {MouseButton::Left, true, 4, WM_LBUTTONDBLCLK},
        {MouseButton::Left, false, 2, WM_LBUTTONUP},    {MouseButton::Right, true, 1, WM_RBUTTONDOWN},
        {MouseButton::Right, true, 2, WM_RBUTTONDBLCLK}, {MouseButton::Right, false, 1, WM_RBUTTONUP},
        {MouseButton::Middle, true, 1, WM_MBUTTONDOWN}, {MouseButton::Middle, true, 2, WM_MBUTTONDBLCLK},
        {MouseButton::Middle, false, 1, WM_MBUTTONUP},
    };
    for (const Case& c : cases) {
        const Message m = MouseButtonMessage(c.button, c.down, c.clicks, 10, 20, {});
        EXPECT_EQ(m.id, c.id) << int(c.button) << " down " << c.down << " clicks " << c.clicks;
    }
}

TEST(InputTranslation, MousePositionAndHeldButtonsArePacked)
{
    MouseState state;
    state.left = true;
    state.control = true;
    // A pointer left of the window has a negative x. It is stored as the 16-bit word 0xFFFB and
    // must be read back as signed, or it would become 65531.
    const Message move = MouseMoveMessage(-5, 700, state);
    EXPECT_EQ(move.id, WM_MOUSEMOVE);
    EXPECT_EQ(move.wParam, MK_LBUTTON | MK_CONTROL);
    EXPECT_EQ(LowWordSigned(uint32_t(move.lParam)), -5);
    EXPECT_EQ(HighWordSigned(uint32_t(move.lParam)), 700);
}

TEST(InputTranslation, WheelIs120PerNotch)
{
    struct Case {
        float notches;
        int delta;
    };
    // The delta has to fit a signed 16-bit word, so large turns stop at its limits. 1000 notches
    // would be 120000; cut to 16 bits this would read as -11072 and scroll the wrong way. Parts of
    // a notch count too: 0.5 gives 60.
    const Case cases[] = {{1, 120}, {-1, -120}, {2, 240}, {-3, -360}, {0.5f, 60}, {1000, 32767}, {-1000, -32768}};
    MouseState state;
    state.right = true;
    for (const Case& c : cases) {
        const Message m = MouseWheelMessage(c.notches, 3, 4, state);
        EXPECT_EQ(m.id, WM_MOUSEWHEEL);
        EXPECT_EQ(HighWordSigned(m.wParam), c.delta) << c.notches;
        // The low word holds the buttons and must stay clear of the delta above it, even when the
        // delta is negative.
        EXPECT_EQ(m.wParam & 0xFFFF, MK_RBUTTON);
        EXPECT_EQ(m.lParam, MakeLParam(3, 4));
    }
}

} // namespace
} // namespace Lume::Platform
