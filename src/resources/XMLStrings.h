// Small string helpers shared by the XML reader and its attribute map: names and
// values are short, and these keep a string's storage when it is overwritten.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Lume::XMLStrings {

// Names are short: a plain loop beats a library call here.
inline int CompareNames(std::wstring_view left, std::wstring_view right)
{
    const size_t common = std::min(left.size(), right.size());
    for (size_t i = 0; i < common; ++i) {
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    }
    return left.size() < right.size() ? -1 : (left.size() > right.size() ? 1 : 0);
}

inline bool SameText(std::wstring_view left, std::wstring_view right)
{
    const size_t count = left.size();
    if (count != right.size())
        return false;
#if defined(__SSE2__)
    static_assert(sizeof(wchar_t) == 4, "four characters to a 16-byte block");
    if (count >= 4) {
        auto same = [&](size_t at) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left.data() + at));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(right.data() + at));
            return _mm_movemask_epi8(_mm_cmpeq_epi32(a, b)) == 0xFFFF;
        };
        for (size_t i = 0; i + 4 < count; i += 4) {
            if (!same(i))
                return false;
        }
        // The last four, overlapping those already compared.
        return same(count - 4);
    }
#endif
    for (size_t i = 0; i < count; ++i) {
        if (left[i] != right[i])
            return false;
    }
    return true;
}

// Copies count characters between buffers that do not overlap: names and values
// are short, and a library call costs more than the copy.
inline void CopyChars(wchar_t* to, const wchar_t* from, size_t count)
{
#if defined(__SSE2__)
    static_assert(sizeof(wchar_t) == 4, "four characters to a 16-byte block");
    if (count >= 4) {
        size_t i = 0;
        for (; i + 4 < count; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
        // The last four, overlapping those already copied.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + count - 4),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + count - 4)));
        return;
    }
#endif
    for (size_t i = 0; i < count; ++i)
        to[i] = from[i];
}

// SetText where the text lies inside target or is longer than it.
inline void SetTextSlow(std::wstring& target, std::wstring_view text)
{
    if (std::less_equal<>()(target.data(), text.data()) &&
        std::less_equal<>()(text.data(), target.data() + target.size())) {
        target.assign(text);
        return;
    }
    target.clear();
    target.append(text.data(), text.size());
}

// Replaces target's characters, keeping its storage: cheaper than assign, which
// must allow for text that lies inside target. Over characters already there,
// the copy needs no library call.
[[gnu::always_inline]] inline void SetText(std::wstring& target, std::wstring_view text)
{
    const bool inside = std::less_equal<>()(target.data(), text.data()) &&
                        std::less_equal<>()(text.data(), target.data() + target.size());
    if (inside || text.size() > target.size()) {
        SetTextSlow(target, text);
        return;
    }
    CopyChars(target.data(), text.data(), text.size());
    target.resize(text.size());
}

#if defined(__SSE2__)
// Four ASCII bytes as four wide characters.
inline __m128i WidenFour(const uint8_t* bytes)
{
    uint32_t four;
    std::memcpy(&four, bytes, sizeof(four));
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(four)), zero), zero);
}
#endif

// Whether text holds the count bytes, all ASCII, a character for each byte.
[[gnu::always_inline]] inline bool SameAscii(std::wstring_view text, const uint8_t* bytes, size_t count)
{
    if (text.size() != count)
        return false;
#if defined(__SSE2__)
    static_assert(sizeof(wchar_t) == 4, "four characters to a 16-byte block");
    if (count >= 4) {
        auto same = [&](size_t at) {
            const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
            return _mm_movemask_epi8(_mm_cmpeq_epi32(chars, WidenFour(bytes + at))) == 0xFFFF;
        };
        for (size_t i = 0; i + 4 < count; i += 4) {
            if (!same(i))
                return false;
        }
        // The last four, overlapping those already compared.
        return same(count - 4);
    }
#endif
    for (size_t i = 0; i < count; ++i) {
        if (text[i] != wchar_t(bytes[i]))
            return false;
    }
    return true;
}

// Replaces target's characters with the count bytes, all ASCII, a character for
// each byte, keeping its storage.
[[gnu::always_inline]] inline void SetAscii(std::wstring& target, const uint8_t* bytes, size_t count)
{
    target.resize(count);
    wchar_t* const to = target.data();
#if defined(__SSE2__)
    if (count >= 4) {
        for (size_t i = 0; i + 4 < count; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), WidenFour(bytes + i));
        // The last four, overlapping those already stored.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + count - 4), WidenFour(bytes + count - 4));
        return;
    }
#endif
    for (size_t i = 0; i < count; ++i)
        to[i] = wchar_t(bytes[i]);
}

} // namespace Lume::XMLStrings
