/*
 * Writes a map of settings keys as text and reads such text back, so that a written map survives
 * the round trip. Writing walks the keys and their values and escapes whatever the line structure
 * could mistake; reading goes line by line, with each key line choosing the map that the following
 * value lines fill. The two directions mirror each other, so an escape or value type added to one
 * has to be added to the other. The first bad line ends reading with an exception that carries its
 * number.
 */
#include "platform/SettingsFormat.h"

#include <charconv>
#include <cstdint>
#include <set>
#include <stdexcept>

namespace Lume::Platform {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
// Each line of it starts with '#', so the parser skips it when the file is read back.
constexpr std::string_view kHeader =
    "# Settings written by the program and rewritten whole on every change.\n"
    "# [key\\sub-key] starts a key; values follow as name = type value, where the type is\n"
    "# int32 (decimal), text (quoted, with \\\\ \\\" \\n \\r \\t \\xHH escapes) or binary (hex).\n"
    "# Names escape unusual bytes as %HH.\n";

// High digit first: 0x4F gives "4f".
void AppendHexByte(std::string& out, unsigned char byte)
{
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 15];
}

// Returns -1 for a character that is no hex digit, so callers can test for a negative result.
// Capitals are accepted although only small letters are written.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Names and key levels stay readable; only bytes that would confuse the line
// structure or are not printable ASCII are escaped.
std::string EncodeName(std::string_view name)
{
    // A space is escaped too, because the parser trims names: "My Name" becomes "My%20Name". With
    // '#', '[' and '=' escaped, a name can neither look like a comment or key line nor end early
    // at the equals sign.
    std::string out;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = byte > 0x20 && byte < 0x7F && std::string_view("%=[]\"#\\").find(c) == std::string_view::npos;
        if (plain) {
            out += c;
        } else {
            out += '%';
            AppendHexByte(out, byte);
        }
    }
    return out;
}

// Splits at the backslashes before encoding, since EncodeName would turn the separators themselves
// into %5c. The path "a b\c" becomes "a%20b\c", and the empty path stays empty.
std::string EncodeKey(std::string_view key)
{
    std::string out;
    size_t start = 0;
    for (;;) {
        const size_t end = key.find('\\', start);
        // For the last level end is npos, and substr cuts the oversized count to what is left.
        out += EncodeName(key.substr(start, end - start));
        if (end == std::string_view::npos)
            return out;
        out += '\\';
        start = end + 1;
    }
}

// Works on bytes and assumes no encoding: the bytes 41 0A 80 become "A\n\x80" in quotes, so the
// value stays on one line of plain ASCII.
std::string EncodeText(const std::vector<uint8_t>& bytes)
{
    std::string out = "\"";
    for (const uint8_t byte : bytes) {
        switch (byte) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20 || byte >= 0x7F) {
                out += "\\x";
                AppendHexByte(out, byte);
            } else {
                out += char(byte);
            }
        }
    }
    return out + "\"";
}

std::string FormatValue(const SettingValue& value)
{
    switch (value.type) {
    case SettingType::Integer: {
        // The four bytes are stored lowest first, and an integer value must have all four. FF FF
        // FF FF is written as -1.
        const uint32_t bits = uint32_t(value.bytes[0]) | uint32_t(value.bytes[1]) << 8 |
                              uint32_t(value.bytes[2]) << 16 | uint32_t(value.bytes[3]) << 24;
        return "int32 " + std::to_string(int32_t(bits));
    }
    case SettingType::Text:
        return "text " + EncodeText(value.bytes);
    case SettingType::Binary:
        break;
    }
    // An empty value leaves just the type and a space; the parser trims the space and reads no
    // digits as no bytes.
    std::string out = "binary ";
    for (const uint8_t byte : value.bytes)
        AppendHexByte(out, byte);
    return out;
}

// Reads one text in a single Run. ParseLine sends key lines to ParseKey, which sets mCurrent, and
// stores value lines in the map mCurrent points to; the Decode and Parse helpers undo the encoders
// above.
class Parser {
public:
    Parser(std::string_view text, const std::string& fileName) : mText(text), mFileName(fileName) {}

    SettingKeys Run()
    {
        size_t start = 0;
        while (start < mText.size()) {
            size_t end = mText.find('\n', start);
            // The last line may lack its newline.
            if (end == std::string_view::npos)
                end = mText.size();
            // Counted before the line is parsed, so messages number lines from 1.
            ++mLine;
            ParseLine(mText.substr(start, end - start));
            start = end + 1;
        }
        // Moves the result out, so a parser is good for one run.
        return std::move(mKeys);
    }

private:
    [[noreturn]] void Fail(const std::string& what) const
    {
        throw std::runtime_error("settings file \"" + mFileName + "\" line " + std::to_string(mLine) + ": " +
                                 what);
    }

    static std::string_view Trim(std::string_view text)
    {
        // The carriage return is trimmed as well, so files with CRLF line ends are read.
        const size_t first = text.find_first_not_of(" \t\r");
        if (first == std::string_view::npos)
            return {};
        return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
    }

    void ParseLine(std::string_view line)
    {
        line = Trim(line);
        if (line.empty() || line.front() == '#')
            return;
        if (line.front() == '[') {
            // A lone '[' is caught here too, because its last character is not ']'.
            if (line.back() != ']')
                Fail("a key line must end with ']'");
            ParseKey(line.substr(1, line.size() - 2));
            return;
        }
        if (!mCurrent)
            Fail("a value before the first [key] line");
        // The first '=' ends the name, as an equals sign within a name is written as %3d. Later
        // ones belong to the value.
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            Fail("expected name = type value");
        const std::string name = DecodeName(Trim(line.substr(0, equals)));
        const std::string_view rest = Trim(line.substr(equals + 1));
        // A type without data, as in an empty binary value, has no space after the trim and gets
        // empty data.
        const size_t space = rest.find(' ');
        const std::string_view type = rest.substr(0, space);
        const std::string_view data = space == std::string_view::npos ? std::string_view() : Trim(rest.substr(space));
        // The value is parsed before the insertion, so a malformed duplicate is reported as
        // malformed.
        if (!mCurrent->try_emplace(name, ParseValue(type, data)).second)
            Fail("the value \"" + name + "\" appears twice in this key");
    }

    void ParseKey(std::string_view encoded)
    {
        // Rebuilds the path from decoded levels. The line [a\b\c] creates "a" and "a\b" on the way
        // and then "a\b\c"; the line [] leaves the path empty and names the root key.
        std::string path;
        size_t start = 0;
        for (;;) {
            const size_t end = encoded.find('\\', start);
            const std::string level = DecodeName(encoded.substr(start, end - start));
            if (level.empty() && !encoded.empty())
                Fail("a key path has an empty level");
            if (!level.empty()) {
                if (!path.empty())
                    path += '\\';
                path += level;
                // Parents exist whenever a sub-key does.
                if (end != std::string_view::npos)
                    mKeys.try_emplace(path);
            }
            if (end == std::string_view::npos)
                break;
            start = end + 1;
        }
        // The root key exists as soon as one key line has been read.
        mKeys.try_emplace("");
        const auto [where, inserted] = mKeys.try_emplace(path);
        // A key may already be present because a sub-key came first, which is allowed. Only mSeen
        // tells whether it had a line of its own, so [a\b] followed by [a] passes and a second [a]
        // fails.
        if (!inserted && mSeen.count(where->first))
            Fail("the key [" + path + "] appears twice");
        mSeen.insert(where->first);
        mCurrent = &where->second;
    }

    std::string DecodeName(std::string_view encoded) const
    {
        std::string out;
        for (size_t i = 0; i < encoded.size(); ++i) {
            if (encoded[i] != '%') {
                out += encoded[i];
                continue;
            }
            // Both digits must lie inside the name, so i + 2 has to be a valid index. The low
            // digit is looked at only when the high one was good.
            const int high = i + 2 < encoded.size() ? HexValue(encoded[i + 1]) : -1;
            const int low = high >= 0 ? HexValue(encoded[i + 2]) : -1;
            if (low < 0)
                Fail("a '%' in a name is not followed by two hex digits");
            out += char(high * 16 + low);
            i += 2;
        }
        return out;
    }

    SettingValue ParseValue(std::string_view type, std::string_view data) const
    {
        // Types are matched exactly, in small letters.
        if (type == "int32")
            return ParseInteger(data);
        if (type == "text")
            return {SettingType::Text, ParseText(data)};
        if (type == "binary")
            return {SettingType::Binary, ParseHex(data)};
        Fail("unknown value type \"" + std::string(type) + "\"");
    }

    SettingValue ParseInteger(std::string_view data) const
    {
        // Parsed in 64 bits so the range check can see values beyond 32 bits. Since -1 and
        // 4294967295 have the same low 32 bits, both are stored as FF FF FF FF, and the next write
        // shows -1.
        int64_t number = 0;
        const auto [end, error] = std::from_chars(data.data(), data.data() + data.size(), number);
        // Unsigned 32-bit values are accepted too: the registry's numbers are unsigned.
        if (data.empty() || error != std::errc() || end != data.data() + data.size() || number < INT32_MIN ||
            number > int64_t(UINT32_MAX))
            Fail(std::string(1, '"').append(data).append("\" is not a 32-bit number"));
        const auto bits = uint32_t(number);
        return {SettingType::Integer, {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)}};
    }

    std::vector<uint8_t> ParseText(std::string_view data) const
    {
        // The size check keeps a single quote character from counting as both the opening and the
        // closing one.
        if (data.size() < 2 || data.front() != '"' || data.back() != '"')
            Fail("a text value must be in double quotes");
        std::vector<uint8_t> out;
        const std::string_view inner = data.substr(1, data.size() - 2);
        for (size_t i = 0; i < inner.size(); ++i) {
            const char c = inner[i];
            if (c == '"')
                Fail("a double quote inside a text must be escaped");
            if (c != '\\') {
                out.push_back(uint8_t(c));
                continue;
            }
            // Steps onto the character after the backslash. In "abc\" the closing quote has been
            // cut off already, so the backslash is the last character and the text is refused.
            if (++i == inner.size())
                Fail("a text ends in the middle of an escape");
            switch (inner[i]) {
            case '\\': out.push_back('\\'); break;
            case '"': out.push_back('"'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'x': {
                const int high = i + 1 < inner.size() ? HexValue(inner[i + 1]) : -1;
                const int low = high >= 0 && i + 2 < inner.size() ? HexValue(inner[i + 2]) : -1;
                if (low < 0)
                    Fail("\\x in a text is not followed by two hex digits");
                out.push_back(uint8_t(high * 16 + low));
                // Skips the two digits; the loop's own step moves on to the next character.
                i += 2;
                break;
            }
            default:
                Fail(std::string("unknown escape \\") + inner[i] + " in a text");
            }
        }
        return out;
    }

    std::vector<uint8_t> ParseHex(std::string_view data) const
    {
        if (data.size() % 2 != 0)
            Fail("binary data has an odd number of hex digits");
        std::vector<uint8_t> out;
        out.reserve(data.size() / 2);
        for (size_t i = 0; i < data.size(); i += 2) {
            const int high = HexValue(data[i]);
            const int low = HexValue(data[i + 1]);
            if (high < 0 || low < 0)
                Fail("binary data holds a character that is not a hex digit");
            out.push_back(uint8_t(high * 16 + low));
        }
        return out;
    }

    std::string_view mText;
    // A reference, so the name must outlive the parser, as it does within the single expression in
    // ParseSettings.
    const std::string& mFileName;
    int mLine = 0;
    SettingKeys mKeys;
    // Keys that had their own line, compared without regard to ASCII case.
    std::set<std::string, SettingNameLess> mSeen;
    // Null until the first key line.
    SettingValues* mCurrent = nullptr;
};

} // namespace

// A key without values still gets its line, so empty keys are kept. The order is that of the maps.
std::string FormatSettings(const SettingKeys& keys)
{
    std::string out(kHeader);
    for (const auto& [key, values] : keys) {
        out += "\n[" + EncodeKey(key) + "]\n";
        for (const auto& [name, value] : values)
            out += EncodeName(name) + " = " + FormatValue(value) + "\n";
    }
    return out;
}

// The caller gets either the whole map or an exception, never a part of it.
SettingKeys ParseSettings(std::string_view text, const std::string& fileName)
{
    return Parser(text, fileName).Run();
}

} // namespace Lume::Platform
