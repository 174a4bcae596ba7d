/*
 * Finds tweakable expressions in C++ source and turns the text inside their parentheses into
 * values. ScanLine works through one line, hands the callback the index after each matching
 * parenthesis, and carries an open string or comment to the next line in mState. ParseModValText
 * reads the text at such an index, trying string, integer and decimal in that order. A scanner
 * must get the lines of a single file in order, since that state is its only memory.
 */
#include "common/ModValParser.h"

#if LUME_DEVELOPER_TOOLS

#include "common/StringUtils.h"

#include <cstdint>
#include <map>

namespace Lume {

namespace {

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Identifiers the integer parser knows by name. Nothing adds any yet.
const std::map<std::string, int>& NamedConstants()
{
    static const std::map<std::string, int> constants;
    return constants;
}

// Copies characters up to the closing quote and decodes four escapes; another escape, or a text
// that ends first, makes it fail. A backslash as the last character meets the terminator in
// text[1] and fails too, so reading never passes the end.
bool ParseStringLiteral(const char* text, std::string& value)
{
    if (*text != '"')
        return false;
    ++text;
    value.clear();
    for (;;) {
        const char c = *text;
        if (c == '\0')
            return false;
        if (c == '"')
            break;
        if (c == '\\') {
            switch (text[1]) {
            case '"': value += '"'; break;
            case '\\': value += '\\'; break;
            case 'n': value += '\n'; break;
            case 't': value += '\t'; break;
            default: return false;
            }
            text += 2;
            continue;
        }
        value += c;
        ++text;
    }
    return true;
}

bool ParseInteger(const char* text, int& value)
{
    // A word is looked up rather than read as digits. While the table is empty, a value such as
    // kWidth fails here and in ParseDecimal, so the scan reports a value error.
    if (IsLetter(*text) || *text == '_') {
        const char* end = text;
        while (IsLetter(*end) || IsDigit(*end) || *end == '_')
            ++end;
        const auto found = NamedConstants().find(std::string(text, end));
        if (found == NamedConstants().end())
            return false;
        value = found->second;
        return true;
    }
    const bool negative = *text == '-';
    if (negative)
        ++text;
    // Unsigned arithmetic: an oversized number wraps instead of overflowing.
    uint32_t magnitude = 0;
    const char* digits = text;
    if (!negative && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // The start of the digits moves past the prefix as well, so "0x" with nothing after it is
        // refused below.
        digits = text += 2;
        while (HexDigitValue(*text) >= 0)
            magnitude = magnitude * 16 + uint32_t(HexDigitValue(*text++));
    } else {
        while (IsDigit(*text))
            magnitude = magnitude * 10 + uint32_t(*text++ - '0');
    }
    // At least one digit is needed, with ')' directly after the last. "2.5)" stops at the dot and
    // is left to ParseDecimal; "40 + 2)" is refused by both.
    if (text == digits || *text != ')')
        return false;
    // Negation is done modulo 2^32: for "-5" the unsigned result 4294967291 becomes -5. A literal
    // of 4294967297 has already wrapped to 1.
    value = int(negative ? 0u - magnitude : magnitude);
    return true;
}

// Reads digits, an optional fraction and an optional 'f', and then requires ')'. "2.5f)" gives 2 +
// 5 * 0.1 = 2.5. Exponents are not known, so "1e3)" stops at the 'e' and fails.
bool ParseDecimal(const char* text, double& value)
{
    const bool negative = *text == '-';
    if (negative)
        ++text;
    const char* start = text;
    double number = 0.0;
    while (IsDigit(*text))
        number = number * 10.0 + (*text++ - '0');
    if (*text == '.') {
        ++text;
        double scale = 0.1;
        while (IsDigit(*text)) {
            number += (*text++ - '0') * scale;
            scale *= 0.1;
        }
    }
    // ".5" and "5." both pass; an empty number or a lone dot does not.
    if (text == start || (text - start == 1 && *start == '.'))
        return false;
    if (*text == 'f')
        ++text;
    if (*text != ')')
        return false;
    value = negative ? -number : number;
    return true;
}

// The parenthesis at index open follows M or M1..M9, and the M neither starts
// the line nor ends a longer word.
bool IsTweakableExpression(const std::string& line, size_t open)
{
    size_t letter;
    // For "x = M3(" the digit precedes the parenthesis and the M stands two places before it.
    // "M0(" and "M12(" match neither form.
    if (open >= 2 && line[open - 1] >= '1' && line[open - 1] <= '9' && line[open - 2] == 'M')
        letter = open - 2;
    else if (open >= 1 && line[open - 1] == 'M')
        letter = open - 1;
    else
        return false;
    return letter > 0 && !IsLetter(line[letter - 1]);
}

// Length of a character literal starting at index start ('x' or '\x'), or 0.
size_t CharLiteralLength(const std::string& line, size_t start)
{
    if (start + 2 < line.size() && line[start + 1] != '\\' && line[start + 2] == '\'')
        return 3;
    if (start + 3 < line.size() && line[start + 1] == '\\' && line[start + 3] == '\'')
        return 4;
    return 0;
}

} // namespace

bool ParseModValText(const char* text, ModValRecord& record)
{
    record = ModValRecord();
    if (ParseStringLiteral(text, record.stringValue))
        return true;
    // A literal that broke off may have left characters here, and a form that was not read must
    // stay empty.
    record.stringValue.clear();
    if (ParseInteger(text, record.intValue))
        return true;
    record.intValue = 0;
    return ParseDecimal(text, record.doubleValue);
}

SourceScanner::LineResult SourceScanner::ScanLine(const std::string& line, const ValueCallback& onValue)
{
    const size_t length = line.size();
    const bool endsInBackslash = length > 0 && line[length - 1] == '\\';
    // The whole line belongs to the comment; only a backslash at its end carries the comment
    // further.
    if (mState == State::LineComment) {
        mState = endsInBackslash ? State::LineComment : State::Code;
        return LineResult::Ok;
    }
    size_t i = 0;
    for (;;) {
        if (mState == State::String) {
            while (i < length && line[i] != '"')
                i += line[i] == '\\' ? 2 : 1;
            if (i < length) {
                mState = State::Code;
                ++i;
                continue;
            }
            // Only an escape that swallowed the line's end carries the literal on.
            return i > length ? LineResult::Ok : LineResult::QuoteError;
        }
        if (mState == State::BlockComment) {
            const size_t close = line.find("*/", i);
            if (close == std::string::npos)
                return LineResult::Ok;
            mState = State::Code;
            i = close + 2;
            continue;
        }
        if (i >= length)
            return LineResult::Ok;
        const char c = line[i];
        if (c == '"') {
            mState = State::String;
            ++i;
        } else if (c == '\'') {
            // Skipping the literal whole keeps a quote inside it, as in '"', from opening a
            // string. An apostrophe that starts no literal, as in 1'000, is stepped over alone.
            const size_t literal = CharLiteralLength(line, i);
            i += literal ? literal : 1;
        } else if (c == '/' && i + 1 < length && line[i + 1] == '/') {
            mState = endsInBackslash ? State::LineComment : State::Code;
            return LineResult::Ok;
        } else if (c == '/' && i + 1 < length && line[i + 1] == '*') {
            mState = State::BlockComment;
            i += 2;
        } else {
            // Only the parenthesis is stepped over afterwards, so a quoted value is scanned again
            // as ordinary text and a parenthesis inside it is not taken for an expression.
            if (c == '(' && IsTweakableExpression(line, i) && !onValue(i + 1))
                return LineResult::ValueError;
            ++i;
        }
    }
}

} // namespace Lume

#endif
