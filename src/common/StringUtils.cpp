/*
 * Converts, trims, searches and parses text by fixed ASCII rules. Small templates in the unnamed
 * namespace do the case and space work for narrow and wide strings alike, so characters above 0x7F
 * keep their value through case changes and are not trimmed. The two parsers, StringToDouble and
 * HexStringToInt, report bad input by returning false with the output set to 0. No function keeps
 * state, so calls need no particular order.
 */
#include "common/StringUtils.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace Lume {

namespace {

template <typename Char>
Char ToUpperAscii(Char c)
{
    return c >= 'a' && c <= 'z' ? Char(c - 'a' + 'A') : c;
}

template <typename Char>
Char ToLowerAscii(Char c)
{
    return c >= 'A' && c <= 'Z' ? Char(c - 'A' + 'a') : c;
}

template <typename Char>
bool IsSpaceAscii(Char c)
{
    // The range from '\t' to '\r' is codes 9 to 13: tab, line feed, vertical tab, form feed and
    // carriage return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

template <typename String>
String TrimAscii(const String& text)
{
    size_t first = 0;
    size_t last = text.size();
    // On blank text first runs up to last, the second loop then does not start, and substr(size,
    // 0) gives an empty string.
    while (first < last && IsSpaceAscii(text[first]))
        ++first;
    while (last > first && IsSpaceAscii(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

template <typename String, typename Map>
String MapChars(const String& text, Map map)
{
    String result = text;
    for (auto& c : result)
        c = map(c);
    return result;
}

} // namespace

std::string StringToUpper(const std::string& text)
{
    return MapChars(text, ToUpperAscii<char>);
}

std::string StringToLower(const std::string& text)
{
    return MapChars(text, ToLowerAscii<char>);
}

std::wstring WStringToUpper(const std::wstring& text)
{
    return MapChars(text, ToUpperAscii<wchar_t>);
}

std::wstring WidenString(const std::string& text)
{
    std::wstring result(text.size(), L'\0');
    // The cast to unsigned char has to come first, since plain char may be signed: byte 0xE9 must
    // become U+00E9, not a sign-extended value.
    for (size_t i = 0; i < text.size(); ++i)
        result[i] = wchar_t(static_cast<unsigned char>(text[i]));
    return result;
}

std::string WStringToString(const std::wstring& text)
{
    std::string result(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        // As an unsigned value, a negative wchar_t turns into a large number, so the single
        // comparison below refuses it too.
        const auto code = static_cast<uint32_t>(text[i]);
        if (code > 0xFF)
            return "";
        result[i] = char(code);
    }
    return result;
}

std::string Trim(const std::string& text)
{
    return TrimAscii(text);
}

std::wstring WTrim(const std::wstring& text)
{
    return TrimAscii(text);
}

int FindNoCase(const char* text, const char* pattern)
{
    const size_t textLength = std::strlen(text);
    const size_t patternLength = std::strlen(pattern);
    if (textLength == 0 || patternLength > textLength)
        return -1;
    // The bound admits each start at which the whole pattern still fits: 5 characters and a
    // pattern of 2 allow starts 0 to 3. "LL" in "Hello" gives 2.
    for (size_t start = 0; start + patternLength <= textLength; ++start) {
        size_t matched = 0;
        while (matched < patternLength && ToLowerAscii(text[start + matched]) == ToLowerAscii(pattern[matched]))
            ++matched;
        if (matched == patternLength)
            return int(start);
    }
    return -1;
}

bool StrPrefixNoCase(const char* text, const char* prefix, int count)
{
    for (int i = 0; i < count; ++i) {
        // Testing the prefix's end first keeps both reads in bounds: if text is the shorter one,
        // its terminator differs from the prefix character and the comparison below returns.
        if (prefix[i] == '\0')
            return true;
        if (ToLowerAscii(text[i]) != ToLowerAscii(prefix[i]))
            return false;
    }
    return true;
}

std::wstring GroupThousands(int64_t value)
{
    // The magnitude in unsigned arithmetic, so that the most negative value works too.
    uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    std::wstring digits;
    int position = 0;
    // Digits are produced from the right, with a comma before the fourth, the seventh and so on:
    // 1234567 builds "765,432,1", which the last line reverses. The do-while makes 0 give "0".
    do {
        if (position != 0 && position % 3 == 0)
            digits += L',';
        digits += wchar_t(L'0' + magnitude % 10);
        magnitude /= 10;
        ++position;
    } while (magnitude != 0);
    // The sign is added last because the reversal brings it to the front.
    if (value < 0)
        digits += L'-';
    return std::wstring(digits.rbegin(), digits.rend());
}

std::string IntToString(int value)
{
    return std::to_string(value);
}

bool StringToDouble(const std::string& text, double& value)
{
    value = 0;
    if (text.empty())
        return false;
    size_t pos = text[0] == '-' ? 1 : 0;
    const bool negative = pos == 1;
    // Leading zeros add nothing; without them a whole part is never too small.
    while (pos + 1 < text.size() && text[pos] == '0' && text[pos + 1] >= '0' && text[pos + 1] <= '9')
        ++pos;
    const size_t wholeStart = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
        ++pos;
    const size_t wholeEnd = pos;
    // Stays equal to pos when there is no point, which marks the fraction as empty.
    size_t fractionStart = pos;
    if (pos < text.size() && text[pos] == '.') {
        fractionStart = ++pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
            ++pos;
    }
    // Whatever the digit loops did not consume, such as an exponent, a second point or a space,
    // refuses the whole text.
    if (pos != text.size())
        return false;
    // The digits are converted together, so the result is the double nearest to
    // the decimal value ("0.01" is exactly the double 0.01).
    std::string digits = wholeEnd > wholeStart ? text.substr(wholeStart, wholeEnd - wholeStart) : "0";
    // "5." has a point but no fraction digits and is converted as "5", while ".5" gets its whole
    // part from the "0" above.
    if (pos > fractionStart) {
        digits += '.';
        digits.append(text, fractionStart, pos - fractionStart);
    }
    double result = 0;
    // from_chars takes '.' as the decimal point in every locale.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), result,
                                              std::chars_format::fixed);
    // An out-of-range result is not written by from_chars, so the first digit decides: leading
    // zeros are gone, so anything but '0' there means the number was too large, and '0' means it
    // was too small.
    if (error == std::errc::result_out_of_range)
        result = digits[0] != '0' ? HUGE_VAL : 0.0;
    else if (error != std::errc() || end != digits.data() + digits.size())
        return false;
    // "-" and "-0" give plain 0, not a negative zero.
    value = negative && result != 0 ? -result : result;
    return true;
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool HexStringToInt(const std::string& text, uint32_t& value)
{
    uint32_t result = 0;
    for (const char c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            value = 0;
            return false;
        }
        // Unsigned arithmetic keeps the low 32 bits, so "123456789" leaves 0x23456789. Empty text
        // skips the loop and gives 0 with true.
        result = result * 16 + uint32_t(digit);
    }
    value = result;
    return true;
}

std::string ExpandPercentNames(const std::string& text, const std::map<std::string, std::string>& values)
{
    std::string result = text;
    // The scan resumes after each inserted value: text before the first '%' has
    // no '%', so this equals rescanning from the start, and a value that names
    // itself cannot loop forever.
    size_t searchFrom = 0;
    for (;;) {
        const size_t open = result.find('%', searchFrom);
        if (open == std::string::npos)
            break;
        const size_t close = result.find('%', open + 1);
        if (close == std::string::npos)
            break;
        const auto found = values.find(result.substr(open + 1, close - open - 1));
        const std::string replacement = found != values.end() ? found->second : std::string();
        // Both '%' signs go with the name. For "A%X%B" with X set to "12", open is 1 and close is
        // 3, the result becomes "A12B" and the scan resumes at 3.
        result.replace(open, close - open + 1, replacement);
        searchFrom = open + replacement.size();
    }
    return result;
}

void NoOp(const std::string&) {}

} // namespace Lume
