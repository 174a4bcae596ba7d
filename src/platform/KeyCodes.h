// Virtual-key codes of the framework's key messages. Keyboard input arrives
// with these numbers whatever the host system calls its keys.
#pragma once

#include <cstdint>

namespace Lume {

constexpr uint32_t VK_LBUTTON = 0x01;
constexpr uint32_t VK_RBUTTON = 0x02;
constexpr uint32_t VK_MBUTTON = 0x04;
constexpr uint32_t VK_BACK = 0x08;
constexpr uint32_t VK_TAB = 0x09;
constexpr uint32_t VK_RETURN = 0x0D;
constexpr uint32_t VK_SHIFT = 0x10;
constexpr uint32_t VK_CONTROL = 0x11;
constexpr uint32_t VK_MENU = 0x12; // Alt
constexpr uint32_t VK_PAUSE = 0x13;
constexpr uint32_t VK_CAPITAL = 0x14;
constexpr uint32_t VK_ESCAPE = 0x1B;
constexpr uint32_t VK_SPACE = 0x20;
constexpr uint32_t VK_PRIOR = 0x21; // Page Up
constexpr uint32_t VK_NEXT = 0x22;  // Page Down
constexpr uint32_t VK_END = 0x23;
constexpr uint32_t VK_HOME = 0x24;
constexpr uint32_t VK_LEFT = 0x25;
constexpr uint32_t VK_UP = 0x26;
constexpr uint32_t VK_RIGHT = 0x27;
constexpr uint32_t VK_DOWN = 0x28;
constexpr uint32_t VK_SNAPSHOT = 0x2C; // Print Screen
constexpr uint32_t VK_INSERT = 0x2D;
constexpr uint32_t VK_DELETE = 0x2E;
// '0'..'9' and 'A'..'Z' are their own ASCII codes.
constexpr uint32_t VK_0 = 0x30;
constexpr uint32_t VK_A = 0x41;
constexpr uint32_t VK_LWIN = 0x5B;
constexpr uint32_t VK_RWIN = 0x5C;
constexpr uint32_t VK_APPS = 0x5D;
constexpr uint32_t VK_NUMPAD0 = 0x60;
constexpr uint32_t VK_MULTIPLY = 0x6A;
constexpr uint32_t VK_ADD = 0x6B;
constexpr uint32_t VK_SUBTRACT = 0x6D;
constexpr uint32_t VK_DECIMAL = 0x6E;
constexpr uint32_t VK_DIVIDE = 0x6F;
constexpr uint32_t VK_F1 = 0x70;
constexpr uint32_t VK_F4 = 0x73;
constexpr uint32_t VK_F10 = 0x79;
constexpr uint32_t VK_F24 = 0x87;
constexpr uint32_t VK_NUMLOCK = 0x90;
constexpr uint32_t VK_SCROLL = 0x91;
constexpr uint32_t VK_OEM_1 = 0xBA;      // ; :
constexpr uint32_t VK_OEM_PLUS = 0xBB;   // = +
constexpr uint32_t VK_OEM_COMMA = 0xBC;  // , <
constexpr uint32_t VK_OEM_MINUS = 0xBD;  // - _
constexpr uint32_t VK_OEM_PERIOD = 0xBE; // . >
constexpr uint32_t VK_OEM_2 = 0xBF;      // / ?
constexpr uint32_t VK_OEM_3 = 0xC0;      // ` ~
constexpr uint32_t VK_OEM_4 = 0xDB;      // [ {
constexpr uint32_t VK_OEM_5 = 0xDC;      // \ |
constexpr uint32_t VK_OEM_6 = 0xDD;      // ] }
constexpr uint32_t VK_OEM_7 = 0xDE;      // ' "
constexpr uint32_t VK_OEM_102 = 0xE2;    // the extra key beside left Shift on ISO keyboards

} // namespace Lume
