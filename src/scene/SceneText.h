// Small text helpers of the scene layer and its loaders: formatting, the
// unescaping of texts from data files, splitting and tokens, relative paths,
// numbers and bools from attribute text, "L#" text ids, and typed readers for
// the attributes of an XML element. None keeps state.
#pragma once

#include <string>
#include <vector>

namespace Lume {

class XMLElement;

// Texts longer than this are cut to their first kMaxFormattedSceneText characters.
inline constexpr std::size_t kMaxFormattedSceneText = 2047;

std::string FormatToStdString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Each backslash followed by n becomes a line feed; a run of spaces is halved,
// rounding up. Nothing else is an escape.
void UnescapeText(std::wstring& text);

// Appends the pieces between runs of delimiters; never clears out and never
// appends an empty piece.
void SplitString(const std::string& text, std::vector<std::string>& out, const std::string& delimiters);
void SplitWideString(const std::wstring& text, std::vector<std::wstring>& out, const std::wstring& delimiters);

// Removes "." pieces and ".." pieces with the piece before them, joining with
// '\\'. A path without "./" or ".\\" comes back unchanged.
std::string NormalizePath(const std::string& path);

// Skips blanks and control characters, then reads up to the delimiter, the end
// or the next control character, leaving cursor there. False when only blanks
// remain. The narrow form takes bytes 128-255 as control characters.
bool ReadToken(std::string& out, const char*& cursor, char delimiter);
bool ReadToken(std::wstring& out, const wchar_t*& cursor, wchar_t delimiter);

// Exactly "true", "1", "false" or "0"; anything else gives the default and false.
bool StringToBool(const std::string& value, bool& out, bool defaultValue);
bool StringToBool(const std::wstring& value, bool& out, bool defaultValue);
// "0x" and hexadecimal digits, or a decimal int with leading blanks and
// trailing text ignored (text without digits is 0). Outside the int range:
// the default and false.
bool StringToInt(const std::string& value, int& out, int defaultValue);
bool StringToInt(const std::wstring& value, int& out, int defaultValue);
// A plain decimal (sign, digits, point, digits); anything else gives the default and false.
bool StringToFloat(const std::string& value, float& out, float defaultValue);
bool StringToFloat(const std::wstring& value, float& out, float defaultValue);
// "0x" then hexadecimal digits up to the first other character, wrapping at 32 bits.
bool ParseHexInt(const std::string& value, int& out);
bool ParseHexInt(const std::wstring& value, int& out);
// Sign only before a digit; digits, optionally "." and digits; no exponent.
bool ParseDecimal(const std::string& value, float& out);
bool ParseDecimal(const std::wstring& value, float& out);

// "L#ID" becomes the application's text of ID, or stays as it is when there is
// none; any other text is returned unchanged.
std::wstring LocalizeText(const std::wstring& text);

// A missing or empty attribute is absent: GetAttrWString then leaves out alone,
// the others set the default. All answer whether a usable value was found.
bool GetAttrWString(const XMLElement& element, const std::wstring& name, std::wstring& out);
bool GetAttrString(const XMLElement& element, const std::wstring& name, std::string& out, const char* defaultValue);
bool GetAttrBool(const XMLElement& element, const std::wstring& name, bool& out, bool defaultValue);
bool GetAttrInt(const XMLElement& element, const std::wstring& name, int& out, int defaultValue);
bool GetAttrFloat(const XMLElement& element, const std::wstring& name, float& out, float defaultValue);

} // namespace Lume
