// Turns host input (USB HID key usages, UTF-8 text, mouse buttons and wheel
// steps) into the framework's window messages. Pure functions, so the
// translation is the same for every backend and testable without a display.
#pragma once

#include "platform/Message.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Lume::Platform {

// Keyboard usage ids of the USB HID usage tables (page 7), which is what host
// scancodes are.
namespace Hid {
constexpr uint16_t A = 0x04;
constexpr uint16_t Z = 0x1D;
constexpr uint16_t Digit1 = 0x1E;
constexpr uint16_t Digit0 = 0x27;
constexpr uint16_t Return = 0x28;
constexpr uint16_t Escape = 0x29;
constexpr uint16_t Backspace = 0x2A;
constexpr uint16_t Tab = 0x2B;
constexpr uint16_t Space = 0x2C;
constexpr uint16_t Minus = 0x2D;
constexpr uint16_t Equals = 0x2E;
constexpr uint16_t LeftBracket = 0x2F;
constexpr uint16_t RightBracket = 0x30;
constexpr uint16_t Backslash = 0x31;
constexpr uint16_t NonUsHash = 0x32;
constexpr uint16_t Semicolon = 0x33;
constexpr uint16_t Apostrophe = 0x34;
constexpr uint16_t Grave = 0x35;
constexpr uint16_t Comma = 0x36;
constexpr uint16_t Period = 0x37;
constexpr uint16_t Slash = 0x38;
constexpr uint16_t CapsLock = 0x39;
constexpr uint16_t F1 = 0x3A;
constexpr uint16_t F12 = 0x45;
constexpr uint16_t PrintScreen = 0x46;
constexpr uint16_t ScrollLock = 0x47;
constexpr uint16_t Pause = 0x48;
constexpr uint16_t Insert = 0x49;
constexpr uint16_t Home = 0x4A;
constexpr uint16_t PageUp = 0x4B;
constexpr uint16_t Delete = 0x4C;
constexpr uint16_t End = 0x4D;
constexpr uint16_t PageDown = 0x4E;
constexpr uint16_t Right = 0x4F;
constexpr uint16_t Left = 0x50;
constexpr uint16_t Down = 0x51;
constexpr uint16_t Up = 0x52;
constexpr uint16_t NumLock = 0x53;
constexpr uint16_t KeypadDivide = 0x54;
constexpr uint16_t KeypadMultiply = 0x55;
constexpr uint16_t KeypadMinus = 0x56;
constexpr uint16_t KeypadPlus = 0x57;
constexpr uint16_t KeypadEnter = 0x58;
constexpr uint16_t Keypad1 = 0x59;
constexpr uint16_t Keypad0 = 0x62;
constexpr uint16_t KeypadPeriod = 0x63;
constexpr uint16_t NonUsBackslash = 0x64;
constexpr uint16_t Application = 0x65;
constexpr uint16_t F13 = 0x68;
constexpr uint16_t F24 = 0x73;
constexpr uint16_t LeftControl = 0xE0;
constexpr uint16_t LeftShift = 0xE1;
constexpr uint16_t LeftAlt = 0xE2;
constexpr uint16_t LeftGui = 0xE3;
constexpr uint16_t RightControl = 0xE4;
constexpr uint16_t RightShift = 0xE5;
constexpr uint16_t RightAlt = 0xE6;
constexpr uint16_t RightGui = 0xE7;
} // namespace Hid

// One key press or release as the host reports it.
struct KeyInput {
    uint16_t usage = 0;       // Hid:: usage id of the physical key
    char32_t layoutChar = 0;  // the unshifted character the key types in the current layout, 0 if none
    bool down = true;
    bool repeat = false;      // an auto-repeated press
    bool altHeld = false;     // Alt is down (including this key when it is Alt)
    bool controlHeld = false; // Control is down
};

// The virtual-key code of a key, 0 when the framework has no code for it.
// Letters, digits and punctuation follow the layout when layoutChar names them.
uint32_t VirtualKeyFor(uint16_t usage, char32_t layoutChar);

// Appends the messages one key event produces: WM_KEYDOWN/WM_KEYUP, or the
// WM_SYSKEY variants while Alt is held without Control (and for F10), plus the
// WM_CHAR of the keys that type a control character (Return, Backspace,
// Escape, Tab, Control+letter), which host text input does not report.
void AppendKeyMessages(const KeyInput& key, std::vector<Message>& out);

// Appends one WM_CHAR (WM_SYSCHAR while Alt is held) per UTF-16 unit of the
// text; characters beyond the basic plane become surrogate pairs.
void AppendTextMessages(std::string_view utf8, bool altHeld, std::vector<Message>& out);

enum class MouseButton { Left, Right, Middle };

// Buttons and modifier keys held, as the MK_ flags of mouse messages.
struct MouseState {
    bool left = false, right = false, middle = false, shift = false, control = false;
    uint32_t Flags() const;
};

Message MouseMoveMessage(int x, int y, const MouseState& state);
// clicks is the host's click count for a press: every second one in a row is a double click.
Message MouseButtonMessage(MouseButton button, bool down, int clicks, int x, int y, const MouseState& state);
// notches > 0 turns the wheel away from the user. The delta is 120 per notch,
// fractions of a notch from smooth wheels included, clamped to 16 bits.
Message MouseWheelMessage(float notches, int x, int y, const MouseState& state);

} // namespace Lume::Platform
