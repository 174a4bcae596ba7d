// XML entity and URL encodings, and UTF-8 to and from wide text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Lume {

// Escapes markup characters as entities; a line feed becomes "&cr;" and every
// space after the first of a run becomes "&nbsp;".
std::string XMLEncodeString(const std::string& text);
std::wstring WXMLEncodeString(const std::wstring& text);

// Replaces the entities written by the encoders; an unknown entity, up to its
// ';', becomes a lone '&', and an '&' with no later ';' stays.
std::string XMLDecodeString(const std::string& text);
std::wstring WXMLDecodeString(const std::wstring& text);
// The same into result, whose storage is reused; text must not lie in result.
void WXMLDecodeString(std::wstring_view text, std::wstring& result);

// For a URL query: ' ' becomes '+', and tab, line feed, carriage return, '%',
// '&', '+' and '?' become %XX; every other byte is kept.
std::string URLEncode(const std::string& text);

// The one UTF-8 decoder: one sequence of 1 to 5 bytes at bytes, of which
// bytesLeft are readable, whole (up to 26 bits). Returns the length of the
// sequence, or 0 for a malformed, overlong, truncated or surrogate sequence,
// U+FFFE and U+FFFF (checked on the whole value). Inline, because the text
// readers call it for every character outside ASCII.
inline int DecodeUTF8Sequence(const uint8_t* bytes, size_t bytesLeft, uint32_t& value)
{
    if (bytesLeft == 0)
        return 0;
    const uint8_t lead = bytes[0];
    if (lead < 0x80) {
        value = lead;
        return 1;
    }
    // Two-byte sequences (most accented letters) need none of the checks below.
    if (lead >= 0xC2 && lead < 0xE0) {
        if (bytesLeft < 2 || (bytes[1] & 0xC0) != 0x80)
            return 0;
        value = uint32_t(lead & 0x1F) << 6 | (bytes[1] & 0x3F);
        return 2;
    }
    if ((lead & 0xC0) == 0x80 || lead >= 0xFC)
        return 0;

    int continuations;
    uint32_t decoded;
    if ((lead & 0xE0) == 0xC0) {
        continuations = 1;
        decoded = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        continuations = 2;
        decoded = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        continuations = 3;
        decoded = lead & 0x07;
    } else {
        continuations = 4;
        decoded = lead & 0x03;
    }
    if (size_t(continuations) >= bytesLeft)
        return 0;
    for (int i = 1; i <= continuations; ++i) {
        if ((bytes[i] & 0xC0) != 0x80)
            return 0;
        decoded = (decoded << 6) | (bytes[i] & 0x3F);
    }

    const uint8_t second = bytes[1];
    const bool overlong = (continuations == 1 && (lead & 0x3E) == 0)
        || (continuations == 2 && (lead & 0x0F) == 0 && (second & 0x20) == 0)
        || (continuations == 3 && (lead & 0x07) == 0 && (second & 0x30) == 0)
        || (continuations == 4 && (lead & 0x03) == 0 && (second & 0x38) == 0);
    if (overlong)
        return 0;
    if ((decoded >= 0xD800 && decoded <= 0xDFFF) || decoded == 0xFFFE || decoded == 0xFFFF)
        return 0;
    value = decoded;
    return continuations + 1;
}

// DecodeUTF8Sequence keeping only the low 16 bits of the value. Returns the bytes
// consumed and moves the cursor past them; returns 0 and leaves the cursor alone
// for a sequence DecodeUTF8Sequence refuses.
int DecodeUTF8Char(const uint8_t*& cursor, size_t bytesLeft, wchar_t& character);

// Wide text as UTF-8, one sequence per character.
std::string WideToUtf8(const std::wstring& text);
// UTF-8 as wide text, character by character as DecodeUTF8Char reads them; a
// byte that starts no valid sequence becomes U+FFFD.
std::wstring Utf8ToWide(const std::string& text);

} // namespace Lume
