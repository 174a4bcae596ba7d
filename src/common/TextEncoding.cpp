/*
 * Escapes and restores XML entities, percent-encodes query text, and converts between UTF-8 and
 * wide text. Narrow and wide XML calls share templates and one entity table; the wide decoder that
 * fills a caller's string applies the same rules through raw pointers. Both UTF-8 readers rely on
 * DecodeUTF8Sequence for validation and keep the low 16 bits of its value. No call leaves state
 * behind for another.
 */
#include "common/TextEncoding.h"

#include <cwchar>

namespace Lume {

namespace {

// The entity names are ASCII, so one table serves narrow and wide text.
struct Entity {
    const char* name;
    char character;
};

// Has to cover the names EncodeXML writes: one missing here would come back from decoding as a
// lone '&'. "nbsp" gives an ordinary space, because the encoder uses it for repeated ordinary
// spaces.
constexpr Entity Entities[] = {
    {"lt", '<'}, {"amp", '&'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", ' '}, {"cr", '\n'},
};

template <typename String>
void AppendAscii(String& out, const char* text)
{
    while (*text)
        out += typename String::value_type(*text++);
}

template <typename String>
String EncodeXML(const String& text)
{
    String result;
    // Enough for text without escapes; each escape is longer than its character, so the string may
    // still grow.
    result.reserve(text.size());
    bool afterSpace = false;
    for (const auto c : text) {
        // The flag stays set through a run, so three spaces become one plain space and two
        // "&nbsp;". Any other character clears it.
        if (c == ' ' && afterSpace) {
            AppendAscii(result, "&nbsp;");
            continue;
        }
        afterSpace = c == ' ';
        switch (c) {
        case '\n': AppendAscii(result, "&cr;"); break;
        case '"': AppendAscii(result, "&quot;"); break;
        case '&': AppendAscii(result, "&amp;"); break;
        case '\'': AppendAscii(result, "&apos;"); break;
        case '<': AppendAscii(result, "&lt;"); break;
        case '>': AppendAscii(result, "&gt;"); break;
        default: result += c; break;
        }
    }
    return result;
}

// Compares a span of text with a name in place, without building a substring. The terminator test
// inside the loop stops a long span from reading past the name, and the final test refuses a span
// that is only its beginning: "am" against "amp" stops with name[2] at 'p'.
template <typename String>
bool NameEquals(const String& text, size_t start, size_t length, const char* name)
{
    size_t i = 0;
    for (; i < length; ++i) {
        if (name[i] == '\0' || text[start + i] != typename String::value_type(name[i]))
            return false;
    }
    return name[i] == '\0';
}

template <typename Text, typename String>
void DecodeXMLInto(const Text& text, String& result)
{
    result.clear();
    result.reserve(text.size());
    // Kept between ampersands, so a text full of them is not rescanned each time.
    size_t semicolon = text.find(';');
    size_t runStart = 0;
    // The ampersands are found by the library's character search, as most of a
    // text lies between them.
    for (size_t pos = text.find('&'); pos != Text::npos; pos = text.find('&', pos + 1)) {
        // The remembered semicolon is looked up again only when this ampersand has passed it. In
        // "a;b&lt;" the one at 1 lies before the '&' at 3, so the search moves on to 6.
        if (semicolon != Text::npos && semicolon <= pos)
            semicolon = text.find(';', pos + 1);
        // With no semicolon left, no later ampersand can be an entity either; the append after the
        // loop copies the rest from runStart.
        if (semicolon == Text::npos)
            break;
        result.append(text.data() + runStart, pos - runStart);
        // Stays '&' when no name matches. The name runs to the first semicolon even across another
        // ampersand: "&a&lt;" looks up "a&lt", finds nothing and yields a single '&'.
        char decoded = '&';
        for (const Entity& entity : Entities) {
            if (NameEquals(text, pos + 1, semicolon - pos - 1, entity.name)) {
                decoded = entity.character;
                break;
            }
        }
        result += typename String::value_type(decoded);
        // The loop's own pos + 1 then continues just after the semicolon, so decoded output is not
        // decoded a second time.
        pos = semicolon;
        runStart = semicolon + 1;
    }
    result.append(text.data() + runStart, text.size() - runStart);
}

template <typename String>
String DecodeXML(const String& text)
{
    String result;
    DecodeXMLInto(text, result);
    return result;
}

} // namespace

std::string XMLEncodeString(const std::string& text)
{
    return EncodeXML(text);
}

std::wstring WXMLEncodeString(const std::wstring& text)
{
    return EncodeXML(text);
}

std::string XMLDecodeString(const std::string& text)
{
    return DecodeXML(text);
}

std::wstring WXMLDecodeString(const std::wstring& text)
{
    return DecodeXML(text);
}

void WXMLDecodeString(std::wstring_view text, std::wstring& result)
{
    // The same rules in one pass: each '&' with a ';' after it stands, with what
    // lies up to the first such ';', for one character; from an '&' without one
    // on, the text is kept as it stands. Nothing grows, so the result is written
    // in place of as many characters as the text has.
    result.resize(text.size());
    // This pointer holds until the final resize, as nothing changes the size of result in between.
    wchar_t* out = result.data();
    const wchar_t* cursor = text.data();
    const wchar_t* const end = cursor + text.size();
    for (;;) {
        const wchar_t* const ampersand = std::wmemchr(cursor, L'&', size_t(end - cursor));
        if (ampersand == nullptr)
            break;
        const wchar_t* const semicolon = std::wmemchr(ampersand + 1, L';', size_t(end - ampersand - 1));
        if (semicolon == nullptr)
            break;
        std::wmemcpy(out, cursor, size_t(ampersand - cursor));
        out += ampersand - cursor;
        wchar_t decoded = L'&';
        const size_t start = size_t(ampersand + 1 - text.data());
        const size_t length = size_t(semicolon - ampersand - 1);
        for (const Entity& entity : Entities) {
            if (NameEquals(text, start, length, entity.name)) {
                decoded = wchar_t(entity.character);
                break;
            }
        }
        *out++ = decoded;
        cursor = semicolon + 1;
    }
    std::wmemcpy(out, cursor, size_t(end - cursor));
    out += end - cursor;
    // Cuts off the unused tail: "a&lt;b" starts with room for 6 characters and ends with 3.
    result.resize(size_t(out - result.data()));
}

std::string URLEncode(const std::string& text)
{
    static const char HexDigits[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case ' ':
            result += '+';
            break;
        case '\t': case '\n': case '\r': case '%': case '&': case '+': case '?':
            result += '%';
            // High half first, then the low half: '&' is 0x26 and becomes "%26".
            result += HexDigits[(c >> 4) & 0xF];
            result += HexDigits[c & 0xF];
            break;
        default:
            result += c;
            break;
        }
    }
    return result;
}

// On a refused sequence neither the cursor nor character changes, so the caller has to step over
// the bad byte itself, as Utf8ToWide does in its own loop.
int DecodeUTF8Char(const uint8_t*& cursor, size_t bytesLeft, wchar_t& character)
{
    uint32_t value = 0;
    const int length = DecodeUTF8Sequence(cursor, bytesLeft, value);
    if (length == 0)
        return 0;
    character = wchar_t(value & 0xFFFF);
    cursor += length;
    return length;
}

std::string WideToUtf8(const std::wstring& text)
{
    std::string utf8;
    for (const wchar_t wide : text) {
        const uint32_t c = uint32_t(wide);
        if (c < 0x80) {
            utf8 += char(c);
        } else if (c < 0x800) {
            utf8 += char(0xC0 | (c >> 6));
            utf8 += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // The lead byte carries the top 4 bits and each following byte 6 more: U+20AC becomes
            // E2 82 AC.
            utf8 += char(0xE0 | (c >> 12));
            utf8 += char(0x80 | ((c >> 6) & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        } else {
            utf8 += char(0xF0 | (c >> 18));
            utf8 += char(0x80 | ((c >> 12) & 0x3F));
            utf8 += char(0x80 | ((c >> 6) & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

std::wstring Utf8ToWide(const std::string& text)
{
    // At most one character a byte: fill a string of that length, then trim it.
    std::wstring wide(text.size(), L'\0');
    wchar_t* out = wide.data();
    const uint8_t* cursor = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t* const end = cursor + text.size();
    while (cursor != end) {
        // ASCII bytes are copied without calling the decoder.
        if (*cursor < 0x80) {
            *out++ = wchar_t(*cursor++);
            continue;
        }
        uint32_t value = 0;
        const int length = DecodeUTF8Sequence(cursor, size_t(end - cursor), value);
        // Only one byte is given up, so a valid character right behind it survives: C3 41 gives
        // U+FFFD and then 'A'.
        if (length == 0) {
            *out++ = wchar_t(0xFFFD);
            ++cursor;
            continue;
        }
        *out++ = wchar_t(value & 0xFFFF);
        cursor += length;
    }
    wide.resize(size_t(out - wide.data()));
    return wide;
}

} // namespace Lume
