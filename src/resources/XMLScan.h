// The XML reader's character scans, over decoded wide text and over the file's
// own bytes (single-byte or UTF-8): the runs of characters that need no decision
// of their own, quoted values with their line feeds, and ASCII widening.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Lume::XMLScan {

template <typename Unit>
inline bool IsXMLSpace(Unit ch)
{
    return (ch >= 0x09 && ch <= 0x0D) || ch == 0x20;
}

// Outside quotes, a character that needs no decision of its own: not a space or
// control character, not a quote and not tag punctuation. Wide characters are
// signed, so a negative one counts as a control character; in the file's bytes
// everything from 0x80 up belongs to a character beyond ASCII.
inline bool IsPlainChar(wchar_t ch)
{
    return ch > 0x20 && ch != L'"' && ch != L'<' && ch != L'>';
}

inline bool IsPlainChar(uint8_t byte)
{
    return byte > 0x20 && byte != '"' && byte != '<' && byte != '>';
}

template <typename Unit>
inline bool IsPlainAttributeChar(Unit ch)
{
    return IsPlainChar(ch) && ch != '=';
}

#if defined(__SSE2__)
static_assert(sizeof(wchar_t) == 4, "the wide scans take four characters at a time");

inline __m128i Load(const void* at)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(at));
}

inline int MaskOf4(__m128i lanes)
{
    return _mm_movemask_ps(_mm_castsi128_ps(lanes));
}

inline int LowestBit(unsigned mask)
{
    return __builtin_ctz(mask);
}
#endif

// The end of the run of plain characters (IsPlainChar, or IsPlainAttributeChar
// when stopAtEquals is set) that starts at cursor.
template <bool stopAtEquals>
inline const wchar_t* SkipPlain(const wchar_t* cursor, const wchar_t* end)
{
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi32(0x20);
    const __m128i quote = _mm_set1_epi32(L'"');
    const __m128i less = _mm_set1_epi32(L'<');
    const __m128i greater = _mm_set1_epi32(L'>');
    const __m128i equals = _mm_set1_epi32(L'=');
    while (end - cursor >= 4) {
        const __m128i chars = Load(cursor);
        __m128i stops = _mm_or_si128(_mm_cmpeq_epi32(chars, quote),
                                     _mm_or_si128(_mm_cmpeq_epi32(chars, less), _mm_cmpeq_epi32(chars, greater)));
        if (stopAtEquals)
            stops = _mm_or_si128(stops, _mm_cmpeq_epi32(chars, equals));
        const int plain = MaskOf4(_mm_andnot_si128(stops, _mm_cmpgt_epi32(chars, space)));
        if (plain != 15)
            return cursor + LowestBit(unsigned(~plain));
        cursor += 4;
    }
#endif
    while (cursor != end && (stopAtEquals ? IsPlainAttributeChar(*cursor) : IsPlainChar(*cursor)))
        ++cursor;
    return cursor;
}

template <bool stopAtEquals>
inline const uint8_t* SkipPlain(const uint8_t* cursor, const uint8_t* end)
{
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i less = _mm_set1_epi8('<');
    const __m128i greater = _mm_set1_epi8('>');
    const __m128i equals = _mm_set1_epi8('=');
    while (end - cursor >= 16) {
        const __m128i bytes = Load(cursor);
        // A byte is at most 0x20 when the unsigned minimum with 0x20 is itself.
        __m128i stops = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(bytes, space), bytes),
                                     _mm_or_si128(_mm_cmpeq_epi8(bytes, quote),
                                                  _mm_or_si128(_mm_cmpeq_epi8(bytes, less),
                                                               _mm_cmpeq_epi8(bytes, greater))));
        if (stopAtEquals)
            stops = _mm_or_si128(stops, _mm_cmpeq_epi8(bytes, equals));
        const int mask = _mm_movemask_epi8(stops);
        if (mask != 0)
            return cursor + LowestBit(unsigned(mask));
        cursor += 16;
    }
#endif
    while (cursor != end && (stopAtEquals ? IsPlainAttributeChar(*cursor) : IsPlainChar(*cursor)))
        ++cursor;
    return cursor;
}

// The first double quote or alsoStop at or after cursor (end when there is none),
// adding the line feeds before it to lineBreaks.
inline const wchar_t* FindQuote(const wchar_t* cursor, const wchar_t* end, wchar_t alsoStop, int& lineBreaks)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi32(L'"');
    const __m128i stop = _mm_set1_epi32(alsoStop);
    const __m128i lineFeed = _mm_set1_epi32(L'\n');
    while (end - cursor >= 4) {
        const __m128i chars = Load(cursor);
        const int stops = MaskOf4(_mm_or_si128(_mm_cmpeq_epi32(chars, quote), _mm_cmpeq_epi32(chars, stop)));
        const int feeds = MaskOf4(_mm_cmpeq_epi32(chars, lineFeed));
        if (stops != 0) {
            const int at = LowestBit(unsigned(stops));
            lineBreaks += __builtin_popcount(unsigned(feeds & ((1 << at) - 1)));
            return cursor + at;
        }
        lineBreaks += __builtin_popcount(unsigned(feeds));
        cursor += 4;
    }
#endif
    while (cursor != end && *cursor != L'"' && *cursor != alsoStop) {
        lineBreaks += *cursor == L'\n';
        ++cursor;
    }
    return cursor;
}

// The first double quote at or after cursor in the file's bytes, as above.
inline const uint8_t* FindQuote(const uint8_t* cursor, const uint8_t* end, int& lineBreaks)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    while (end - cursor >= 16) {
        const __m128i bytes = Load(cursor);
        const unsigned stops = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, quote)));
        const unsigned feeds = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeed)));
        if (stops != 0) {
            const int at = LowestBit(stops);
            lineBreaks += __builtin_popcount(feeds & ((1u << at) - 1));
            return cursor + at;
        }
        lineBreaks += __builtin_popcount(feeds);
        cursor += 16;
    }
#endif
    while (cursor != end && *cursor != '"') {
        lineBreaks += *cursor == '\n';
        ++cursor;
    }
    return cursor;
}

// Names and values are short: an inline scan beats a library call here.
inline bool HasAmpersand(const wchar_t* cursor, const wchar_t* end)
{
#if defined(__SSE2__)
    const __m128i ampersand = _mm_set1_epi32(L'&');
    for (; end - cursor >= 4; cursor += 4) {
        if (MaskOf4(_mm_cmpeq_epi32(Load(cursor), ampersand)) != 0)
            return true;
    }
#endif
    for (; cursor != end; ++cursor) {
        if (*cursor == L'&')
            return true;
    }
    return false;
}

// The length of the run of ASCII bytes at the start of [bytes, bytes + count),
// each widened into out.
inline size_t WidenAscii(const uint8_t* bytes, size_t count, wchar_t* out)
{
    size_t done = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (count - done >= 16) {
        const __m128i block = Load(bytes + done);
        if (_mm_movemask_epi8(block) != 0)
            break;
        const __m128i low = _mm_unpacklo_epi8(block, zero);
        const __m128i high = _mm_unpackhi_epi8(block, zero);
        __m128i* const target = reinterpret_cast<__m128i*>(out + done);
        _mm_storeu_si128(target, _mm_unpacklo_epi16(low, zero));
        _mm_storeu_si128(target + 1, _mm_unpackhi_epi16(low, zero));
        _mm_storeu_si128(target + 2, _mm_unpacklo_epi16(high, zero));
        _mm_storeu_si128(target + 3, _mm_unpackhi_epi16(high, zero));
        done += 16;
    }
#endif
    // Eight bytes at a time while none has its top bit set.
    while (count - done >= 8) {
        uint64_t word;
        std::memcpy(&word, bytes + done, sizeof(word));
        if ((word & 0x8080808080808080u) != 0)
            break;
        for (size_t i = 0; i < 8; ++i)
            out[done + i] = wchar_t(bytes[done + i]);
        done += 8;
    }
    while (done < count && bytes[done] < 0x80) {
        out[done] = wchar_t(bytes[done]);
        ++done;
    }
    return done;
}

} // namespace Lume::XMLScan
