// Message box types and answers, with the numbers the framework passes around.
#pragma once

#include <cstdint>

namespace Lume {

// Buttons (low four bits of the type).
constexpr uint32_t MB_OK = 0x00;
constexpr uint32_t MB_OKCANCEL = 0x01;
constexpr uint32_t MB_YESNO = 0x04;
constexpr uint32_t MB_RETRYCANCEL = 0x05;
// Icons.
constexpr uint32_t MB_ICONERROR = 0x10;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONWARNING = 0x30;
constexpr uint32_t MB_ICONINFORMATION = 0x40;
// The second button answers Return instead of the first.
constexpr uint32_t MB_DEFBUTTON2 = 0x100;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDRETRY = 4;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

} // namespace Lume

namespace Lume::Platform {

struct MessageBoxButton {
    int answer;
    const char* label;
};

// The buttons of a type; unknown types show OK. The last button is also the
// answer to Escape or closing the box.
int MessageBoxButtons(uint32_t type, MessageBoxButton (&buttons)[2]);
// Which of count buttons answers Return: the first unless MB_DEFBUTTON2 asks for the second.
int MessageBoxDefaultButton(uint32_t type, int count);

} // namespace Lume::Platform
