// Case, width, trimming, searching and number helpers for narrow (Latin-1 byte)
// and wide strings. Case and space rules are the ASCII "C" ones everywhere.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Lume {

std::string StringToUpper(const std::string& text);
std::string StringToLower(const std::string& text);
std::wstring WStringToUpper(const std::wstring& text);

// Each byte becomes the character of the same value (Latin-1).
std::wstring WidenString(const std::string& text);
// The inverse of WidenString; "" when a character is above U+00FF.
std::string WStringToString(const std::wstring& text);

std::string Trim(const std::string& text);
std::wstring WTrim(const std::wstring& text);

// Index of the first occurrence of pattern in text ignoring case, else -1. An
// empty pattern is found at 0, except in an empty text.
int FindNoCase(const char* text, const char* pattern);
// True when prefix matches the start of text, ignoring case, within the first
// count characters (a prefix that ends early has matched).
bool StrPrefixNoCase(const char* text, const char* prefix, int count);

// Decimal digits with a comma between every group of three: 1234567 → "1,234,567".
std::wstring GroupThousands(int64_t value);

// Decimal text of the value, with '-' for negatives.
std::string IntToString(int value);

// Accepts an optional '-', digits, and optionally '.' and more digits; anything
// else (exponents included) gives false and 0. A lone '-' is 0.
bool StringToDouble(const std::string& text, double& value);

// The value of one hexadecimal digit of either case, or -1.
int HexDigitValue(char c);

// Hexadecimal digits to a value; false (and 0) at the first other character.
bool HexStringToInt(const std::string& text, uint32_t& value);

// Replaces every %NAME% by its value in the map, or by nothing when the name is
// unknown. A '%' without a closing one stays.
std::string ExpandPercentNames(const std::string& text, const std::map<std::string, std::string>& values);

// Takes a text and does nothing: the sink for traces that are switched off.
void NoOp(const std::string& text);

} // namespace Lume
