/*
 * Translates keys, text and mouse input into window messages, keeping no state between calls. A
 * key is first resolved to a virtual-key code, by its layout character or else by its physical
 * position, and then yields a key message and sometimes a WM_CHAR. Text is decoded from UTF-8 and
 * sent as UTF-16 units. The append functions add to the caller's vector without clearing it, and
 * the mouse functions report the button state they are given, so callers must update that state
 * first.
 */
#include "platform/InputTranslation.h"

#include "platform/KeyCodes.h"

#include <algorithm>
#include <cmath>

namespace Lume::Platform {

namespace {

// Both cases of a letter give one code, since the code names a key and not a character. The 0 for
// other characters lets VirtualKeyFor fall back to the key's position.
uint32_t VirtualKeyForCharacter(char32_t c)
{
    if (c >= 'a' && c <= 'z')
        return VK_A + uint32_t(c - 'a');
    if (c >= 'A' && c <= 'Z')
        return VK_A + uint32_t(c - 'A');
    if (c >= '0' && c <= '9')
        return VK_0 + uint32_t(c - '0');
    switch (c) {
    case ';': return VK_OEM_1;
    case '=': return VK_OEM_PLUS;
    case ',': return VK_OEM_COMMA;
    case '-': return VK_OEM_MINUS;
    case '.': return VK_OEM_PERIOD;
    case '/': return VK_OEM_2;
    case '`': return VK_OEM_3;
    case '[': return VK_OEM_4;
    case '\\': return VK_OEM_5;
    case ']': return VK_OEM_6;
    case '\'': return VK_OEM_7;
    default: return 0;
    }
}

uint32_t VirtualKeyForUsage(uint16_t usage)
{
    if (usage >= Hid::A && usage <= Hid::Z)
        return VK_A + (usage - Hid::A);
    // Usages run from 1 to 9 and then 0, while the virtual keys start at 0. Digit3 (0x20) is two
    // past Digit1, giving VK_0 + 3; Digit0 is left to the switch.
    if (usage >= Hid::Digit1 && usage < Hid::Digit0)
        return VK_0 + 1 + (usage - Hid::Digit1);
    if (usage >= Hid::F1 && usage <= Hid::F12)
        return VK_F1 + (usage - Hid::F1);
    // F13 does not follow F12 in the usages (0x68 after 0x45), but the virtual keys run on: F14
    // gives VK_F1 + 13.
    if (usage >= Hid::F13 && usage <= Hid::F24)
        return VK_F1 + 12 + (usage - Hid::F13);
    // The keypad has the same order as the digit row, with Keypad0 last and handled in the switch.
    if (usage >= Hid::Keypad1 && usage < Hid::Keypad0)
        return VK_NUMPAD0 + 1 + (usage - Hid::Keypad1);
    switch (usage) {
    case Hid::Digit0: return VK_0;
    case Hid::Return: case Hid::KeypadEnter: return VK_RETURN;
    case Hid::Escape: return VK_ESCAPE;
    case Hid::Backspace: return VK_BACK;
    case Hid::Tab: return VK_TAB;
    case Hid::Space: return VK_SPACE;
    case Hid::Minus: return VK_OEM_MINUS;
    case Hid::Equals: return VK_OEM_PLUS;
    case Hid::LeftBracket: return VK_OEM_4;
    case Hid::RightBracket: return VK_OEM_6;
    case Hid::Backslash: case Hid::NonUsHash: return VK_OEM_5;
    case Hid::Semicolon: return VK_OEM_1;
    case Hid::Apostrophe: return VK_OEM_7;
    case Hid::Grave: return VK_OEM_3;
    case Hid::Comma: return VK_OEM_COMMA;
    case Hid::Period: return VK_OEM_PERIOD;
    case Hid::Slash: return VK_OEM_2;
    case Hid::NonUsBackslash: return VK_OEM_102;
    case Hid::CapsLock: return VK_CAPITAL;
    case Hid::PrintScreen: return VK_SNAPSHOT;
    case Hid::ScrollLock: return VK_SCROLL;
    case Hid::Pause: return VK_PAUSE;
    case Hid::Insert: return VK_INSERT;
    case Hid::Home: return VK_HOME;
    case Hid::PageUp: return VK_PRIOR;
    case Hid::Delete: return VK_DELETE;
    case Hid::End: return VK_END;
    case Hid::PageDown: return VK_NEXT;
    case Hid::Right: return VK_RIGHT;
    case Hid::Left: return VK_LEFT;
    case Hid::Down: return VK_DOWN;
    case Hid::Up: return VK_UP;
    case Hid::NumLock: return VK_NUMLOCK;
    case Hid::KeypadDivide: return VK_DIVIDE;
    case Hid::KeypadMultiply: return VK_MULTIPLY;
    case Hid::KeypadMinus: return VK_SUBTRACT;
    case Hid::KeypadPlus: return VK_ADD;
    case Hid::Keypad0: return VK_NUMPAD0;
    case Hid::KeypadPeriod: return VK_DECIMAL;
    case Hid::Application: return VK_APPS;
    // The framework sees one code for both keys of a pair.
    case Hid::LeftControl: case Hid::RightControl: return VK_CONTROL;
    case Hid::LeftShift: case Hid::RightShift: return VK_SHIFT;
    case Hid::LeftAlt: case Hid::RightAlt: return VK_MENU;
    case Hid::LeftGui: return VK_LWIN;
    case Hid::RightGui: return VK_RWIN;
    default: return 0;
    }
}

bool IsLayoutKey(uint16_t usage)
{
    // The first range covers letters and digits, the second punctuation from 0x2D to 0x38; Return
    // to Space lie between them and are left out. Keypad keys are excluded too, so they keep their
    // numpad codes even when layoutChar is a digit.
    return (usage >= Hid::A && usage <= Hid::Digit0) || (usage >= Hid::Minus && usage <= Hid::Slash) ||
           usage == Hid::NonUsBackslash;
}

// Bits 0-15 repeat count, 29 Alt held, 30 key was already down, 31 released.
int32_t KeyLParam(const KeyInput& key, bool system)
{
    // The repeat count is 1 in every message, auto-repeated presses included.
    uint32_t value = 1;
    // F10 counts as a system key without Alt, so the Alt bit needs its own test.
    if (system && key.altHeld)
        value |= 1u << 29;
    // A release implies that the key was down before. A first press gives 0x00000001, a repeat
    // 0x40000001 and a release 0xC0000001, when Alt plays no part.
    if (key.repeat || !key.down)
        value |= 1u << 30;
    if (!key.down)
        value |= 1u << 31;
    return int32_t(value);
}

void AppendUtf16Char(char32_t c, uint32_t id, std::vector<Message>& out)
{
    if (c >= 0x10000) {
        // The 20 bits left after the subtraction are split in two halves: U+1F600 becomes 0xF600,
        // then 0xD83D and 0xDE00.
        c -= 0x10000;
        out.push_back({id, uint32_t(0xD800 + (c >> 10)), 1});
        out.push_back({id, uint32_t(0xDC00 + (c & 0x3FF)), 1});
    } else {
        out.push_back({id, uint32_t(c), 1});
    }
}

} // namespace

uint32_t VirtualKeyFor(uint16_t usage, char32_t layoutChar)
{
    if (IsLayoutKey(usage)) {
        // On a French layout the key in the Q position types 'a' and so gives VK_A. A character
        // without a code, or none at all, falls through to the position.
        if (const uint32_t vk = VirtualKeyForCharacter(layoutChar))
            return vk;
    }
    return VirtualKeyForUsage(usage);
}

void AppendKeyMessages(const KeyInput& key, std::vector<Message>& out)
{
    const uint32_t vk = VirtualKeyFor(key.usage, key.layoutChar);
    if (vk == 0)
        return;
    // Alt together with Control is not a system key, because Windows reports AltGr as that pair;
    // F10 is one whatever is held.
    const bool system = (key.altHeld && !key.controlHeld) || vk == VK_F10;
    const uint32_t id = key.down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    out.push_back({id, vk, KeyLParam(key, system)});
    // Only an ordinary press types a character; releases and system keys end here.
    if (!key.down || system)
        return;
    // The codes of Return, Backspace, Escape and Tab equal their control characters, so the code
    // is sent as it is. Control+C gives VK_C - VK_A + 1 = 3.
    uint32_t typed = 0;
    if (vk == VK_RETURN || vk == VK_BACK || vk == VK_ESCAPE || vk == VK_TAB)
        typed = vk;
    else if (key.controlHeld && vk >= VK_A && vk < VK_A + 26)
        typed = vk - VK_A + 1;
    if (typed)
        out.push_back({WM_CHAR, typed, 1});
}

void AppendTextMessages(std::string_view utf8, bool altHeld, std::vector<Message>& out)
{
    const uint32_t id = altHeld ? WM_SYSCHAR : WM_CHAR;
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = uint8_t(utf8[i]);
        // The top bits of the lead byte give the sequence length; 0 marks a stray continuation
        // byte or an impossible lead.
        int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        char32_t c = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
        // The length is checked against the remaining text before the loop reads on, so a sequence
        // cut off at the end is never read past it.
        bool valid = length > 0 && i + size_t(length) <= utf8.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = uint8_t(utf8[i + size_t(k)]);
            valid = (next & 0xC0) == 0x80;
            // Each continuation byte adds six bits: C3 A9 starts with 3 and becomes (3 << 6) |
            // 0x29 = 0xE9.
            c = (c << 6) | (next & 0x3F);
        }
        // Surrogate values and values above U+10FFFF are not characters, even when the bytes are
        // well formed.
        if (valid && (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            valid = false;
        if (!valid) {
            // Broken input becomes one replacement character per bad byte.
            AppendUtf16Char(0xFFFD, id, out);
            // Only the lead byte is skipped, so decoding resumes at the next one: E2 followed by
            // 'A' gives a replacement character and then 'A'.
            ++i;
            continue;
        }
        AppendUtf16Char(c, id, out);
        i += size_t(length);
    }
}

uint32_t MouseState::Flags() const
{
    return (left ? MK_LBUTTON : 0) | (right ? MK_RBUTTON : 0) | (middle ? MK_MBUTTON : 0) | (shift ? MK_SHIFT : 0) |
           (control ? MK_CONTROL : 0);
}

Message MouseMoveMessage(int x, int y, const MouseState& state)
{
    return {WM_MOUSEMOVE, state.Flags(), MakeLParam(x, y)};
}

Message MouseButtonMessage(MouseButton button, bool down, int clicks, int x, int y, const MouseState& state)
{
    static constexpr uint32_t kIds[3][3] = {
        {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK},
        {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK},
        {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK},
    };
    // The enum value picks the row, so the rows must stay in the order Left, Right, Middle.
    const auto& ids = kIds[int(button)];
    // Presses counted 1, 2, 3, 4 give down, double, down, double. The lower bound keeps a count of
    // 0 from passing as even, and a release ignores the count.
    const bool doubleClick = down && clicks >= 2 && clicks % 2 == 0;
    return {down ? (doubleClick ? ids[2] : ids[0]) : ids[1], state.Flags(), MakeLParam(x, y)};
}

Message MouseWheelMessage(float notches, int x, int y, const MouseState& state)
{
    // Clamping precedes the narrowing to 16 bits, or 300 notches (36000) would turn negative. One
    // notch towards the user is -120, stored as 0xFF88 in the high word above the flags; a quarter
    // notch is 30.
    const long delta = std::clamp(std::lround(double(notches) * WHEEL_DELTA), -32768L, 32767L);
    return {WM_MOUSEWHEEL, (uint32_t(uint16_t(int16_t(delta))) << 16) | state.Flags(), MakeLParam(x, y)};
}

} // namespace Lume::Platform
