// printf-style formatting into narrow and wide strings.
#pragma once

#include <cstdarg>
#include <string>

namespace Lume {

// Texts longer than this many characters are not supported: the narrow forms
// return the first MaxFormattedLength characters, the wide forms return "".
inline constexpr size_t MaxFormattedLength = 1310720;

std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFormatString(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
std::wstring WFormatString(const wchar_t* format, ...);
std::wstring WVFormatString(const wchar_t* format, va_list args);

} // namespace Lume
