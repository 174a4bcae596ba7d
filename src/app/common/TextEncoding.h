// XML entity and URL encodings, and UTF-8 to and from wide text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Lume {

// Escapes markup characters as entities; a line feed becomes "&cr;" and every
// space after the first of a run becomes "&nbsp;".
std::string XMLEncodeString(const std::string& text);
std::wstring WXMLEncodeString(const std::wstring& text);

// Replaces the entities written by the encoders; an unknown entity, up to its
// ';', becomes a lone '&', and an '&' with no later ';' stays.
std::string XMLDecodeString(const std::string& text);
std::wstring WXMLDecodeString(const std::wstring& text);

// For a URL query: ' ' becomes '+', and tab, line feed, carriage return, '%',
// '&', '+' and '?' become %XX; every other byte is kept.
std::string URLEncode(const std::string& text);

// Decodes one UTF-8 sequence of 1 to 5 bytes at cursor, of which bytesLeft are
// readable. Returns the bytes consumed and moves the cursor past them, keeping
// only the low 16 bits of the value; returns 0 and leaves the cursor alone for
// a malformed, overlong, truncated or surrogate sequence, U+FFFE and U+FFFF.
int DecodeUTF8Char(const uint8_t*& cursor, size_t bytesLeft, wchar_t& character);

// Wide text as UTF-8, one sequence per character.
std::string WideToUtf8(const std::wstring& text);
// UTF-8 as wide text, character by character as DecodeUTF8Char reads them; a
// byte that starts no valid sequence becomes U+FFFD.
std::wstring Utf8ToWide(const std::string& text);

} // namespace Lume
