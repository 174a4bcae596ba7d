/*
 * Converts text from data files into strings, paths, tokens, numbers and bools. Narrow and wide
 * overloads mostly share one template for each job, so a change there affects both. An attribute
 * reader first finds a non-empty attribute with FindAttribute, then hands its text to the matching
 * conversion, which sets the default when the text cannot be used. The integer conversion tries
 * hexadecimal before decimal.
 */
#include "scene/SceneText.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "common/StringUtils.h"
#include "resources/XMLParser.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <limits>

namespace Lume {

namespace {

template <typename Text>
void SplitText(const Text& text, std::vector<Text>& out, const Text& delimiters)
{
    // Leading delimiters are skipped here. For text that is empty or all delimiters both positions
    // are npos, and the loop does not run.
    auto start = text.find_first_not_of(delimiters);
    auto end = text.find_first_of(delimiters, start);
    while (start != Text::npos || end != Text::npos) {
        // For "a,,b" split at "," this adds "a" (0 to 1), then "b" from 3 on. At the last piece
        // end is npos, and substr stops at the end of the text.
        out.push_back(text.substr(start, end - start));
        start = text.find_first_not_of(delimiters, end);
        end = text.find_first_of(delimiters, start);
    }
}

template <typename Text>
bool ParseHexText(const Text& value, int& out)
{
    // Only a lowercase x counts. "0x" with no digits after it passes and gives 0.
    if (value.size() < 2 || value[0] != '0' || value[1] != 'x')
        return false;
    // Unsigned, so that more than eight digits wrap instead of overflowing.
    std::uint32_t result = 0;
    for (std::size_t i = 2; i < value.size(); ++i) {
        // A negative char turns into a very large number here, so it matches none of the digit
        // ranges.
        const auto c = static_cast<std::uint32_t>(value[i]);
        std::uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            break;
        // "0x1Fg" gives 1, then 1 * 16 + 15 = 31, and stops at g.
        result = result * 16 + digit;
    }
    // Eight digits can set the sign bit: "0xFFFFFFFF" becomes -1.
    out = static_cast<int>(result);
    return true;
}

template <typename Text>
bool ParseDecimalText(const Text& value, float& out)
{
    // Checks the bounds itself, so it may be asked about positions past the end.
    const auto isDigit = [&](std::size_t i) { return i < value.size() && value[i] >= '0' && value[i] <= '9'; };
    std::size_t i = 0;
    float sign = 1.0f;
    // A sign needs a digit right behind it: "-5" passes but "-.5" is refused, while ".5" without a
    // sign is accepted.
    if (!value.empty() && (value[0] == '+' || value[0] == '-') && isDigit(1)) {
        sign = value[0] == '-' ? -1.0f : 1.0f;
        i = 1;
    } else if (!isDigit(0) && (value.empty() || value[0] != '.')) {
        return false;
    }
    float sum = 0.0f;
    for (; isDigit(i); ++i)
        sum = sum * 10.0f + static_cast<float>(value[i] - '0');
    // "-2.25" adds 2 * 0.1 and 5 * 0.01 to 2, and the sign is applied last. Reading ends at the
    // first character that does not fit, so "2.5px" gives 2.5.
    if (i < value.size() && value[i] == '.') {
        float factor = 0.1f;
        for (++i; isDigit(i); ++i) {
            sum += static_cast<float>(value[i] - '0') * factor;
            factor *= 0.1f;
        }
    }
    out = sign * sum;
    return true;
}

template <typename Text>
bool TextToBool(const Text& value, bool& out, bool defaultValue)
{
    // Spelled as character lists so that the same lines build both narrow and wide strings.
    const Text yes[] = {Text{'t', 'r', 'u', 'e'}, Text{'1'}};
    const Text no[] = {Text{'f', 'a', 'l', 's', 'e'}, Text{'0'}};
    if (value == yes[0] || value == yes[1]) {
        out = true;
        return true;
    }
    if (value == no[0] || value == no[1]) {
        out = false;
        return true;
    }
    out = defaultValue;
    return false;
}

bool LongToInt(long value, int& out, int defaultValue)
{
    // The caller must clear errno before parsing, as the C functions set it on overflow but never
    // reset it. Where long is as small as int, ERANGE is the only sign of overflow; where it is
    // wider, the comparisons catch values such as 3000000000.
    if (errno == ERANGE || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        out = defaultValue;
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

// The result points into the element, so it is valid only while that attribute stays unchanged. An
// empty value is treated like a missing one.
const std::wstring* FindAttribute(const XMLElement& element, const std::wstring& name)
{
    const auto found = element.attributes.find(name);
    if (found == element.attributes.end() || found->second.empty())
        return nullptr;
    return &found->second;
}

} // namespace

std::string FormatToStdString(const char* format, ...)
{
    // One character more than the limit, for the terminating zero.
    std::string text(kMaxFormattedSceneText + 1, '\0');
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    if (written < 0)
        return std::string();
    // vsnprintf returns the length the full text would have had: 3000 is cut to 2047 here, and a
    // shorter text loses the unused rest of the buffer.
    text.resize(std::min<std::size_t>(static_cast<std::size_t>(written), kMaxFormattedSceneText));
    return text;
}

void UnescapeText(std::wstring& text)
{
    // One pass giving what erasing in place, pair by pair, gives.
    std::wstring result;
    result.reserve(text.size());
    std::size_t read = 0;
    // Pairs are taken from the input and the output is not examined again, so four spaces give
    // two. Three give one for the first pair, and the last is copied after the loop.
    while (read + 1 < text.size()) {
        const wchar_t c = text[read];
        const wchar_t next = text[read + 1];
        if (c == L'\\' && next == L'n') {
            result.push_back(L'\n');
            read += 2;
        } else if (c == L' ' && next == L' ') {
            result.push_back(L' ');
            read += 2;
        } else {
            result.push_back(c);
            read += 1;
        }
    }
    // Copies the last character if no pair consumed it; read is never beyond the size, so this
    // also works for empty text.
    result.append(text, read, std::wstring::npos);
    text.swap(result);
}

void SplitString(const std::string& text, std::vector<std::string>& out, const std::string& delimiters)
{
    SplitText(text, out, delimiters);
}

void SplitWideString(const std::wstring& text, std::vector<std::wstring>& out, const std::wstring& delimiters)
{
    SplitText(text, out, delimiters);
}

std::string NormalizePath(const std::string& path)
{
    if (path.find("./") == std::string::npos && path.find(".\\") == std::string::npos)
        return path;
    std::vector<std::string> pieces;
    SplitString(path, pieces, "\\/");
    std::size_t i = 0;
    while (i < pieces.size()) {
        // "a/b/../c" loses "b" and ".." at i = 2, leaving "a" and "c". A ".." with nothing before
        // it, or only another "..", is kept, so "../../x" still climbs two levels.
        if (pieces[i] == ".") {
            pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (pieces[i] == ".." && i > 0 && pieces[i - 1] != "..") {
            pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i - 1),
                         pieces.begin() + static_cast<std::ptrdiff_t>(i + 1));
            // After the two pieces are gone, the next unexamined one stands at i - 1.
            --i;
        } else {
            ++i;
        }
    }
    std::string result;
    for (std::size_t j = 0; j < pieces.size(); ++j) {
        if (j > 0)
            result += '\\';
        result += pieces[j];
    }
    return result;
}

// The cursor stops on the delimiter without passing it. The caller must step over a visible
// delimiter, or the next call returns true with an empty token and does not move.
bool ReadToken(std::string& out, const char*& cursor, char delimiter)
{
    if (cursor == nullptr)
        return false;
    // Bytes compare as signed: 128-255 fall below 32.
    const auto code = [](char c) { return static_cast<int>(static_cast<signed char>(c)); };
    while (code(*cursor) <= 32) {
        if (*cursor == '\0')
            return false;
        ++cursor;
    }
    // Cleared only once a token is certain, so a false result leaves out as it was.
    out.clear();
    // Spaces inside a token are kept: " ab c,d" read up to ',' gives "ab c".
    while (*cursor != '\0' && code(*cursor) >= 32 && *cursor != delimiter)
        out.push_back(*cursor++);
    return true;
}

bool ReadToken(std::wstring& out, const wchar_t*& cursor, wchar_t delimiter)
{
    if (cursor == nullptr)
        return false;
    // Compared as unsigned, so wide characters beyond ASCII count as text, unlike in the narrow
    // form.
    const auto code = [](wchar_t c) { return static_cast<std::uint32_t>(c); };
    while (code(*cursor) <= 32) {
        if (*cursor == L'\0')
            return false;
        ++cursor;
    }
    out.clear();
    while (*cursor != L'\0' && code(*cursor) >= 32 && *cursor != delimiter)
        out.push_back(*cursor++);
    return true;
}

bool StringToBool(const std::string& value, bool& out, bool defaultValue)
{
    return TextToBool(value, out, defaultValue);
}

bool StringToBool(const std::wstring& value, bool& out, bool defaultValue)
{
    return TextToBool(value, out, defaultValue);
}

bool StringToInt(const std::string& value, int& out, int defaultValue)
{
    // Hexadecimal must come first, since strtol in base 10 would read "0x10" as 0. This path wraps
    // and skips the range check below.
    if (ParseHexInt(value, out))
        return true;
    errno = 0;
    const long parsed = std::strtol(value.c_str(), nullptr, 10);
    return LongToInt(parsed, out, defaultValue);
}

bool StringToInt(const std::wstring& value, int& out, int defaultValue)
{
    if (ParseHexInt(value, out))
        return true;
    errno = 0;
    const long parsed = std::wcstol(value.c_str(), nullptr, 10);
    return LongToInt(parsed, out, defaultValue);
}

bool StringToFloat(const std::string& value, float& out, float defaultValue)
{
    if (ParseDecimal(value, out))
        return true;
    out = defaultValue;
    return false;
}

bool StringToFloat(const std::wstring& value, float& out, float defaultValue)
{
    if (ParseDecimal(value, out))
        return true;
    out = defaultValue;
    return false;
}

bool ParseHexInt(const std::string& value, int& out)
{
    return ParseHexText(value, out);
}

bool ParseHexInt(const std::wstring& value, int& out)
{
    return ParseHexText(value, out);
}

bool ParseDecimal(const std::string& value, float& out)
{
    return ParseDecimalText(value, out);
}

bool ParseDecimal(const std::wstring& value, float& out)
{
    return ParseDecimalText(value, out);
}

std::wstring LocalizeText(const std::wstring& text)
{
    // A bare "L#" has no id and is returned as it is, as is every text when there is no
    // application.
    if (text.size() <= 2 || text[0] != L'L' || text[1] != L'#' || gApplication == nullptr)
        return text;
    return gApplication->GetStringDefault(WStringToString(text.substr(2)), text);
}

bool GetAttrWString(const XMLElement& element, const std::wstring& name, std::wstring& out)
{
    const std::wstring* value = FindAttribute(element, name);
    if (value == nullptr)
        return false;
    out = *value;
    return true;
}

bool GetAttrString(const XMLElement& element, const std::wstring& name, std::string& out, const char* defaultValue)
{
    const std::wstring* value = FindAttribute(element, name);
    if (value == nullptr) {
        // A null default stands for an empty string, as a std::string must not be built from null.
        out = defaultValue != nullptr ? defaultValue : "";
        return false;
    }
    out = WStringToString(*value);
    return true;
}

bool GetAttrBool(const XMLElement& element, const std::wstring& name, bool& out, bool defaultValue)
{
    const std::wstring* value = FindAttribute(element, name);
    if (value == nullptr) {
        out = defaultValue;
        return false;
    }
    // False can mean absent or unreadable; out holds the default in both cases.
    return StringToBool(*value, out, defaultValue);
}

bool GetAttrInt(const XMLElement& element, const std::wstring& name, int& out, int defaultValue)
{
    const std::wstring* value = FindAttribute(element, name);
    if (value == nullptr) {
        out = defaultValue;
        return false;
    }
    return StringToInt(*value, out, defaultValue);
}

bool GetAttrFloat(const XMLElement& element, const std::wstring& name, float& out, float defaultValue)
{
    const std::wstring* value = FindAttribute(element, name);
    if (value == nullptr) {
        out = defaultValue;
        return false;
    }
    return StringToFloat(*value, out, defaultValue);
}

} // namespace Lume
