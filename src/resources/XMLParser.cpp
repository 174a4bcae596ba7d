#include "resources/XMLParser.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <functional>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/QuotedText.h"
#include "common/StringUtils.h"
#include "common/TextEncoding.h"
#include "resources/PakFile.h"
#include "resources/XMLStrings.h"

namespace Lume {

using XMLStrings::SetText;

namespace {

constexpr wchar_t kByteOrderMark = 0xFEFF;
constexpr uint32_t kReplacementChar = 0xFFFD;
// Characters decoded from the file at a time: small enough to stay in cache.
constexpr size_t kChunkChars = 16 * 1024;
constexpr size_t kReadBlock = 64 * 1024;
constexpr size_t kDecodedWindowChars = 512;
// Attributes a tag read from the bytes may have; a tag with more is left to the character rules.
constexpr size_t kMostByteAttributes = 32;

bool IsXMLSpace(wchar_t ch)
{
    return (ch >= 0x09 && ch <= 0x0D) || ch == 0x20;
}

bool EndsWith(const std::wstring& text, const wchar_t* tail, size_t tailLength)
{
    return text.size() >= tailLength && text.compare(text.size() - tailLength, tailLength, tail) == 0;
}

wchar_t AsciiToLower(wchar_t ch)
{
    return (ch >= L'A' && ch <= L'Z') ? wchar_t(ch - L'A' + L'a') : ch;
}

// Outside quotes, a character that needs no decision of its own: not a space or
// control character, not a quote and not tag punctuation.
bool IsPlainChar(wchar_t ch)
{
    return ch > 0x20 && ch != L'"' && ch != L'<' && ch != L'>';
}

bool IsPlainAttributeChar(wchar_t ch)
{
    return IsPlainChar(ch) && ch != L'=';
}

#if defined(__SSE2__)
static_assert(sizeof(wchar_t) == 4, "the scans below take four characters at a time");

__m128i LoadFour(const wchar_t* cursor)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(cursor));
}

int MaskOf(__m128i lanes)
{
    return _mm_movemask_ps(_mm_castsi128_ps(lanes));
}

int CountBits4(int mask)
{
    static constexpr int8_t kCounts[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    return kCounts[mask & 15];
}

int LowestBit(int mask)
{
    return __builtin_ctz(unsigned(mask));
}
#endif

// Names and values are short: an inline scan beats a library call here.
bool HasAmpersand(std::wstring_view text)
{
    const wchar_t* cursor = text.data();
    const wchar_t* const end = cursor + text.size();
#if defined(__SSE2__)
    const __m128i ampersand = _mm_set1_epi32(L'&');
    if (end - cursor >= 4) {
        for (; end - cursor > 4; cursor += 4) {
            if (MaskOf(_mm_cmpeq_epi32(LoadFour(cursor), ampersand)) != 0)
                return true;
        }
        // The last four, overlapping those already seen.
        return MaskOf(_mm_cmpeq_epi32(LoadFour(end - 4), ampersand)) != 0;
    }
#endif
    for (; cursor != end; ++cursor) {
        if (*cursor == L'&')
            return true;
    }
    return false;
}

// The end of the run of plain characters (IsPlainChar, or IsPlainAttributeChar
// when stopAtEquals is set) that starts at cursor.
template <bool stopAtEquals>
const wchar_t* SkipPlain(const wchar_t* cursor, const wchar_t* end)
{
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi32(0x20);
    const __m128i quote = _mm_set1_epi32(L'"');
    const __m128i less = _mm_set1_epi32(L'<');
    const __m128i greater = _mm_set1_epi32(L'>');
    const __m128i equals = _mm_set1_epi32(L'=');
    while (end - cursor >= 4) {
        const __m128i chars = LoadFour(cursor);
        __m128i stops = _mm_or_si128(_mm_cmpeq_epi32(chars, quote),
                                     _mm_or_si128(_mm_cmpeq_epi32(chars, less), _mm_cmpeq_epi32(chars, greater)));
        if (stopAtEquals)
            stops = _mm_or_si128(stops, _mm_cmpeq_epi32(chars, equals));
        const int plain = MaskOf(_mm_andnot_si128(stops, _mm_cmpgt_epi32(chars, space)));
        if (plain != 15)
            return cursor + LowestBit(~plain);
        cursor += 4;
    }
#endif
    while (cursor != end && (stopAtEquals ? IsPlainAttributeChar(*cursor) : IsPlainChar(*cursor)))
        ++cursor;
    return cursor;
}

// The end of the run that starts at cursor of plain characters and single ' 's
// that have a plain character after them.
const wchar_t* SkipTextRun(const wchar_t* cursor, const wchar_t* end)
{
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi32(0x20);
    const __m128i quote = _mm_set1_epi32(L'"');
    const __m128i less = _mm_set1_epi32(L'<');
    const __m128i greater = _mm_set1_epi32(L'>');
    auto plainOf = [&](__m128i chars) {
        const __m128i stops = _mm_or_si128(_mm_cmpeq_epi32(chars, quote),
                                           _mm_or_si128(_mm_cmpeq_epi32(chars, less), _mm_cmpeq_epi32(chars, greater)));
        return _mm_andnot_si128(stops, _mm_cmpgt_epi32(chars, space));
    };
    // Each character is looked at with the one after it, so one more must be there.
    while (end - cursor >= 5) {
        const __m128i chars = LoadFour(cursor);
        const __m128i single = _mm_and_si128(_mm_cmpeq_epi32(chars, space), plainOf(LoadFour(cursor + 1)));
        const int going = MaskOf(_mm_or_si128(plainOf(chars), single));
        if (going != 15)
            return cursor + LowestBit(~going);
        cursor += 4;
    }
#endif
    while (cursor != end) {
        if (IsPlainChar(*cursor)) {
            ++cursor;
        } else if (*cursor == L' ' && end - cursor >= 2 && IsPlainChar(cursor[1])) {
            cursor += 2;
        } else {
            break;
        }
    }
    return cursor;
}

// The first double quote or alsoStop at or after cursor (end when there is none),
// adding the line feeds before it to lineBreaks.
const wchar_t* FindQuote(const wchar_t* cursor, const wchar_t* end, wchar_t alsoStop, int& lineBreaks)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi32(L'"');
    const __m128i stop = _mm_set1_epi32(alsoStop);
    const __m128i lineFeed = _mm_set1_epi32(L'\n');
    while (end - cursor >= 4) {
        const __m128i chars = LoadFour(cursor);
        const int stops = MaskOf(_mm_or_si128(_mm_cmpeq_epi32(chars, quote), _mm_cmpeq_epi32(chars, stop)));
        const int feeds = MaskOf(_mm_cmpeq_epi32(chars, lineFeed));
        if (stops != 0) {
            const int at = LowestBit(stops);
            lineBreaks += CountBits4(feeds & ((1 << at) - 1));
            return cursor + at;
        }
        lineBreaks += CountBits4(feeds);
        cursor += 4;
    }
#endif
    while (cursor != end && *cursor != L'"' && *cursor != alsoStop) {
        lineBreaks += *cursor == L'\n';
        ++cursor;
    }
    return cursor;
}

// The same scans over UTF-8 bytes, whose markup characters are all ASCII: a byte
// of a multi-byte sequence is a plain character here.
bool IsSpaceByte(uint8_t byte)
{
    return (byte >= 0x09 && byte <= 0x0D) || byte == 0x20;
}

bool IsPlainByte(uint8_t byte)
{
    return byte > 0x20 && byte != '"' && byte != '<' && byte != '>';
}

#if defined(__SSE2__)
__m128i LoadSixteen(const uint8_t* cursor)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(cursor));
}

template <bool stopAtEquals>
__m128i PlainBytesOf(__m128i bytes)
{
    const __m128i above = _mm_cmpeq_epi8(_mm_max_epu8(bytes, _mm_set1_epi8(0x21)), bytes);
    __m128i stops = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                 _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('<')),
                                              _mm_cmpeq_epi8(bytes, _mm_set1_epi8('>'))));
    if (stopAtEquals)
        stops = _mm_or_si128(stops, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('=')));
    return _mm_andnot_si128(stops, above);
}

int CountBits16(unsigned mask)
{
    // Most blocks hold no line feed.
    if (mask == 0)
        return 0;
    mask = mask - ((mask >> 1) & 0x5555u);
    mask = (mask & 0x3333u) + ((mask >> 2) & 0x3333u);
    mask = (mask + (mask >> 4)) & 0x0F0Fu;
    return int((mask + (mask >> 8)) & 0x1Fu);
}
#endif

template <bool stopAtEquals>
const uint8_t* SkipPlainBytes(const uint8_t* cursor, const uint8_t* end)
{
#if defined(__SSE2__)
    while (end - cursor >= 16) {
        const int plain = _mm_movemask_epi8(PlainBytesOf<stopAtEquals>(LoadSixteen(cursor)));
        if (plain != 0xFFFF)
            return cursor + __builtin_ctz(~unsigned(plain));
        cursor += 16;
    }
#endif
    while (cursor != end && IsPlainByte(*cursor) && (!stopAtEquals || *cursor != '='))
        ++cursor;
    return cursor;
}

const uint8_t* SkipTextRunBytes(const uint8_t* cursor, const uint8_t* end)
{
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    while (end - cursor >= 17) {
        const __m128i bytes = LoadSixteen(cursor);
        const __m128i single = _mm_and_si128(_mm_cmpeq_epi8(bytes, space), PlainBytesOf<false>(LoadSixteen(cursor + 1)));
        const int going = _mm_movemask_epi8(_mm_or_si128(PlainBytesOf<false>(bytes), single));
        if (going != 0xFFFF)
            return cursor + __builtin_ctz(~unsigned(going));
        cursor += 16;
    }
#endif
    while (cursor != end) {
        if (IsPlainByte(*cursor)) {
            ++cursor;
        } else if (*cursor == ' ' && end - cursor >= 2 && IsPlainByte(cursor[1])) {
            cursor += 2;
        } else {
            break;
        }
    }
    return cursor;
}

// The end of the spaces that start at cursor, adding their line feeds to lineBreaks.
const uint8_t* SkipSpaceBytes(const uint8_t* cursor, const uint8_t* end, int& lineBreaks)
{
#if defined(__SSE2__)
    while (end - cursor >= 16) {
        const __m128i bytes = LoadSixteen(cursor);
        // Tab to carriage return as 0-4 once nine is taken off; the rest wrap above.
        const __m128i shifted = _mm_sub_epi8(bytes, _mm_set1_epi8(9));
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(shifted, _mm_set1_epi8(4)), shifted);
        const __m128i spaces = _mm_or_si128(control, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')));
        const unsigned others = ~unsigned(_mm_movemask_epi8(spaces)) & 0xFFFFu;
        const unsigned feeds = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
        if (others != 0) {
            const int at = __builtin_ctz(others);
            lineBreaks += CountBits16(feeds & ((1u << at) - 1));
            return cursor + at;
        }
        lineBreaks += CountBits16(feeds);
        cursor += 16;
    }
#endif
    while (cursor != end && IsSpaceByte(*cursor)) {
        lineBreaks += *cursor == '\n';
        ++cursor;
    }
    return cursor;
}

// The first double quote at or after cursor (end when there is none), adding the
// line feeds before it to lineBreaks.
const uint8_t* FindQuoteByte(const uint8_t* cursor, const uint8_t* end, int& lineBreaks)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    while (end - cursor >= 16) {
        const __m128i bytes = LoadSixteen(cursor);
        const unsigned stops = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, quote)));
        const unsigned feeds = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeed)));
        if (stops != 0) {
            const int at = __builtin_ctz(stops);
            lineBreaks += CountBits16(feeds & ((1u << at) - 1));
            return cursor + at;
        }
        lineBreaks += CountBits16(feeds);
        cursor += 16;
    }
#endif
    while (cursor != end && *cursor != '"') {
        lineBreaks += *cursor == '\n';
        ++cursor;
    }
    return cursor;
}

// Whether the bytes are all ASCII and none is '&': a tag of such bytes is its own
// text. The file buffer has room for a sixteen-byte load at any byte before its end.
bool IsAsciiWithoutAmpersand(const uint8_t* cursor, const uint8_t* end)
{
#if defined(__SSE2__)
    const __m128i ampersand = _mm_set1_epi8('&');
    auto stops = [&](const uint8_t* at) {
        const __m128i block = LoadSixteen(at);
        return unsigned(_mm_movemask_epi8(_mm_or_si128(block, _mm_cmpeq_epi8(block, ampersand))));
    };
    for (; end - cursor >= 16; cursor += 16) {
        if (stops(cursor) != 0)
            return false;
    }
    return cursor == end || (stops(cursor) & ((1u << (end - cursor)) - 1)) == 0;
#else
    for (; cursor != end; ++cursor) {
        if (*cursor >= 0x80 || *cursor == '&')
            return false;
    }
    return true;
#endif
}

// How many bytes a malformed UTF-8 sequence takes up when read a byte at a time:
// the lead alone when it leads nothing, otherwise up to the first byte that is no
// continuation, or the whole sequence when it is only overlong or excluded.
size_t MalformedUtf8Length(const uint8_t* bytes, size_t bytesLeft)
{
    const uint8_t lead = bytes[0];
    if ((lead & 0xC0) != 0xC0 || lead >= 0xFC)
        return 1;
    size_t continuations = 1;
    for (uint8_t pattern = 0x20; (lead & pattern) != 0; pattern >>= 1)
        ++continuations;
    for (size_t i = 1; i <= continuations; ++i) {
        if (i >= bytesLeft)
            return bytesLeft;
        if ((bytes[i] & 0xC0) != 0x80)
            return i + 1;
    }
    return continuations + 1;
}

// The buffer is not cleared first: only the bytes read are ever looked at.
bool ReadWholeFile(const std::string& fileName, std::unique_ptr<uint8_t[]>& bytes, size_t& size)
{
    PakFile* file = pak_fopen(fileName, "r");
    if (file == nullptr)
        return false;
    // The size, where the file tells it, saves growing the buffer as it fills.
    size_t expected = 0;
    if (pak_fseek(file, 0, SEEK_END) == 0) {
        const int32_t end = pak_ftell(file);
        expected = end > 0 ? size_t(end) : 0;
    }
    pak_fseek(file, 0, SEEK_SET);
    size_t capacity = expected + kReadBlock;
    bytes.reset(new uint8_t[capacity]);
    size = 0;
    for (;;) {
        if (capacity - size < kReadBlock / 2) {
            const size_t grown = capacity * 2;
            std::unique_ptr<uint8_t[]> larger(new uint8_t[grown]);
            std::memcpy(larger.get(), bytes.get(), size);
            bytes = std::move(larger);
            capacity = grown;
        }
        const size_t got = pak_fread(bytes.get() + size, 1, capacity - size, file);
        size += got;
        if (got == 0)
            break;
    }
    pak_fclose(file);
    // Scans load sixteen bytes at a time and may look past the end.
    std::memset(bytes.get() + size, 0, 16);
    return true;
}

} // namespace

XMLParser::XMLParser() = default;

XMLParser::~XMLParser() = default;

bool XMLParser::OpenFile(const std::string& fileName, bool lowerCaseAttributeNames)
{
    // What is still pending of the old file's window (a held-back '<', pushed-back
    // text) is read before the new file, as the characters were already taken.
    ReleaseHeldBack();
    if (mMainSource == SOURCE_FILE) {
        if (mInPushBack)
            mMainCur = mMainEnd = nullptr;
        else
            mCur = mEnd = nullptr;
    }
    mChunkChars = 0;
    mBytePos = 0;
    if (!ReadWholeFile(fileName, mBytes, mByteCount)) {
        mHaveFile = false;
        mBytes.reset();
        mByteCount = 0;
        mLineNum = 0;
        Fail(L"Unable to open file " + WidenString(fileName));
        return false;
    }
    mHaveFile = true;
    if (!mEncodingForced) {
        // Only a BOM tells the encoding: UTF-8 without one is read as single bytes.
        int encoding = ENCODING_SINGLE_BYTE;
        if (mByteCount >= 3) {
            const uint8_t* start = mBytes.get();
            if (start[0] == 0xEF && start[1] == 0xBB && start[2] == 0xBF)
                encoding = ENCODING_UTF8;
            else if ((start[0] == 0xFE && start[1] == 0xFF) || (start[0] == 0xFF && start[1] == 0xFE))
                encoding = ENCODING_UTF16;
        }
        SetEncoding(encoding);
    }
    mFileName = fileName;
    mLowerCaseNames = lowerCaseAttributeNames;
    Init();
    return true;
}

void XMLParser::SetSourceText(const std::wstring& text)
{
    Init();
    // The text replaces whatever was pushed back; the file, if any, follows it.
    mInPushBack = false;
    mPushBack.clear();
    mSourceText = text;
    mMainSource = SOURCE_TEXT;
    mCur = mSourceText.data();
    mEnd = mCur + mSourceText.size();
}

void XMLParser::SetSourceText(const std::string& text)
{
    SetSourceText(WidenString(text));
}

void XMLParser::SetEncoding(int encoding)
{
    if (encoding < ENCODING_SINGLE_BYTE || encoding > ENCODING_UTF16_BE)
        return;
    ReleaseHeldBack();
    SettleFile();
    mEncoding = encoding;
    mEncodingForced = true;
}

void XMLParser::Fail(const std::wstring& errorText)
{
    mHasFailed = true;
    mErrorText = errorText;
}

void XMLParser::Init()
{
    ReleaseHeldBack();
    SettleFile();
    mSection.clear();
    mErrorText.clear();
    mLineNum = 1;
    mHasFailed = false;
    mFirstChar = true;
    mByteSwap = false;
}

void XMLParser::ReleaseHeldBack()
{
    if (!mLtHeldBack)
        return;
    mLtHeldBack = false;
    // Inside pushed-back text the '<' already sits where it belongs.
    if (mInPushBack)
        return;
    if (mLtInBytes) {
        mLtInBytes = false;
        ++mBytePos;
    } else {
        ++mCur;
    }
    static const wchar_t kLessThan = L'<';
    PushBackText(&kLessThan, 1);
}

void XMLParser::SettleFile()
{
    // Decoding runs ahead of the parser; bring the file position and the decoder's
    // state back to just after the last character taken, as a change of encoding
    // or a new start must apply from there.
    if (mMainSource != SOURCE_FILE || mChunkChars == 0)
        return;
    const wchar_t* const mainCur = mInPushBack ? mMainCur : mCur;
    const size_t taken = size_t(mainCur - mChunk.data());
    size_t bytePos = mChunkStartByte;
    bool firstChar = mChunkStartFirstChar;
    bool byteSwap = mChunkStartByteSwap;
    size_t malformedLength = 0;
    DecodeChunk(bytePos, firstChar, byteSwap, mChunk.data(), taken, malformedLength);
    mBytePos = bytePos;
    mFirstChar = firstChar;
    mByteSwap = byteSwap;
    mChunkChars = 0;
    if (mInPushBack)
        mMainCur = mMainEnd = nullptr;
    else
        mCur = mEnd = nullptr;
}

size_t XMLParser::DecodeChunk(size_t& bytePos, bool& firstChar, bool& byteSwap, wchar_t* out, size_t limit,
                              size_t& malformedLength) const
{
    malformedLength = 0;
    if (limit == 0)
        return 0;
    const uint8_t* const bytes = mBytes.get();
    const size_t size = mByteCount;
    size_t pos = bytePos;
    size_t count = 0;
    switch (mEncoding) {
    case ENCODING_SINGLE_BYTE: {
        const size_t take = std::min(limit, size - pos);
        for (size_t i = 0; i < take; ++i)
            out[i] = wchar_t(bytes[pos + i]);
        pos += take;
        count = take;
        break;
    }
    case ENCODING_UTF8:
        while (count < limit && pos < size) {
            if (bytes[pos] < 0x80) {
                const size_t runEnd = pos + std::min(limit - count, size - pos);
#if defined(__SSE2__)
                // Sixteen bytes at a time while none has its top bit set.
                const __m128i zero = _mm_setzero_si128();
                bool runEnded = false;
                while (runEnd - pos >= 16) {
                    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + pos));
                    const int highBits = _mm_movemask_epi8(block);
                    if (highBits != 0) {
                        // The run ends inside the block: its bytes up to the first with its top bit set.
                        const int ascii = __builtin_ctz(unsigned(highBits));
                        for (int i = 0; i < ascii; ++i)
                            out[count + size_t(i)] = wchar_t(bytes[pos + size_t(i)]);
                        pos += size_t(ascii);
                        count += size_t(ascii);
                        runEnded = true;
                        break;
                    }
                    const __m128i low = _mm_unpacklo_epi8(block, zero);
                    const __m128i high = _mm_unpackhi_epi8(block, zero);
                    __m128i* const target = reinterpret_cast<__m128i*>(out + count);
                    _mm_storeu_si128(target, _mm_unpacklo_epi16(low, zero));
                    _mm_storeu_si128(target + 1, _mm_unpackhi_epi16(low, zero));
                    _mm_storeu_si128(target + 2, _mm_unpacklo_epi16(high, zero));
                    _mm_storeu_si128(target + 3, _mm_unpackhi_epi16(high, zero));
                    pos += 16;
                    count += 16;
                }
                if (runEnded)
                    continue;
#endif
                // Eight bytes at a time while none has its top bit set.
                while (runEnd - pos >= 8) {
                    uint64_t word;
                    std::memcpy(&word, bytes + pos, sizeof(word));
                    if ((word & 0x8080808080808080u) != 0)
                        break;
                    for (size_t i = 0; i < 8; ++i)
                        out[count + i] = wchar_t(bytes[pos + i]);
                    pos += 8;
                    count += 8;
                }
                while (pos < runEnd && bytes[pos] < 0x80)
                    out[count++] = wchar_t(bytes[pos++]);
                continue;
            }
            uint32_t value = 0;
            const int length = DecodeUTF8Sequence(bytes + pos, size - pos, value);
            if (length == 0) {
                malformedLength = MalformedUtf8Length(bytes + pos, size - pos);
                break;
            }
            pos += size_t(length);
#if LUME_FUZZ_PLANTED_FAULT
            // Test only: a deliberate read one byte past a buffer holding a four-byte
            // sequence, so that a run of the fuzzers can show it finds such a fault.
            if (length == 4) {
                const std::unique_ptr<uint8_t[]> sequence(new uint8_t[4]{bytes[pos - 4]});
                volatile uint8_t past = sequence[4];
                (void)past;
            }
#endif
            // wchar_t holds any code point here; what lies beyond Unicode is not one.
            if (value > 0x10FFFF)
                value = kReplacementChar;
            // Until one has been seen, the first byte-order mark anywhere is dropped.
            if (value == kByteOrderMark && firstChar) {
                firstChar = false;
                continue;
            }
            out[count++] = wchar_t(value);
        }
        break;
    default: {
        if (mEncoding == ENCODING_UTF16 && firstChar) {
            firstChar = false;
            if (size - pos >= 2 && ((bytes[pos] == 0xFF && bytes[pos + 1] == 0xFE) ||
                                    (bytes[pos] == 0xFE && bytes[pos + 1] == 0xFF))) {
                byteSwap = bytes[pos] == 0xFE;
                pos += 2;
            }
        }
        const bool bigEndian = mEncoding == ENCODING_UTF16 ? byteSwap : mEncoding == ENCODING_UTF16_BE;
        auto unitAt = [bytes, bigEndian](size_t at) {
            return bigEndian ? uint32_t(bytes[at] << 8 | bytes[at + 1]) : uint32_t(bytes[at + 1] << 8 | bytes[at]);
        };
        while (count < limit) {
            if (size - pos < 2) {
                malformedLength = size - pos;
                break;
            }
            uint32_t unit = unitAt(pos);
            if (unit >= 0xD800 && unit <= 0xDFFF) {
                if (size - pos < 4) {
                    malformedLength = size - pos;
                    break;
                }
                const uint32_t trail = unitAt(pos + 2);
                if (trail < 0xDC00 || trail > 0xDFFF) {
                    malformedLength = 4;
                    break;
                }
                // A pair led by a trail surrogate names no character.
                unit = unit < 0xDC00 ? 0x10000 + ((unit - 0xD800) << 10) + (trail - 0xDC00) : kReplacementChar;
                pos += 2;
            }
            pos += 2;
            out[count++] = wchar_t(unit);
        }
        break;
    }
    }
    bytePos = pos;
    return count;
}

bool XMLParser::Fill()
{
    for (;;) {
        if (mCur != mEnd)
            return true;
        if (mInPushBack) {
            LeavePushBack();
            continue;
        }
        if (mMainSource == SOURCE_TEXT) {
            mMainSource = SOURCE_FILE;
            mSourceText.clear();
            mCur = mEnd = nullptr;
            mChunkChars = 0;
        }
        if (!mHaveFile)
            return false;
        if (mChunk.size() < kChunkChars)
            mChunk.resize(kChunkChars);
        mChunkStartByte = mBytePos;
        mChunkStartFirstChar = mFirstChar;
        mChunkStartByteSwap = mByteSwap;
        size_t malformedLength = 0;
        const bool utf8 = mEncoding == ENCODING_UTF8;
        // A UTF-8 file is decoded only where its bytes are not read directly, a little at a time.
        const size_t limit = utf8 ? kDecodedWindowChars : kChunkChars;
        mChunkChars = DecodeChunk(mBytePos, mFirstChar, mByteSwap, mChunk.data(), limit, malformedLength);
        if (mChunkChars > 0) {
            if (utf8)
                mInvalidSequence = false;
            mCur = mChunk.data();
            mEnd = mCur + mChunkChars;
            return true;
        }
        // Nothing readable: the end of the file, or a sequence that is taken up
        // and reported. Only UTF-8 calls a bad sequence an illegal character; a
        // broken UTF-16 file simply ends there.
        mBytePos += malformedLength;
        if (utf8)
            mInvalidSequence = malformedLength > 0;
        return false;
    }
}

void XMLParser::LeavePushBack()
{
    mInPushBack = false;
    mPushBack.clear();
    mCur = mMainCur;
    mEnd = mMainEnd;
    mMainCur = mMainEnd = nullptr;
}

void XMLParser::PushBackText(const wchar_t* text, size_t length)
{
    if (mInPushBack) {
        // In front of what is left of the pushed-back text.
        std::wstring combined(text, length);
        combined.append(mCur, size_t(mEnd - mCur));
        mPushBack.swap(combined);
    } else {
        mMainCur = mCur;
        mMainEnd = mEnd;
        SetText(mPushBack, std::wstring_view(text, length));
        mInPushBack = true;
    }
    mCur = mPushBack.data();
    mEnd = mCur + mPushBack.size();
}

void XMLParser::SkipSpaces()
{
    const wchar_t* cursor = mCur;
    while (cursor != mEnd && IsXMLSpace(*cursor)) {
        if (*cursor == L'\n')
            ++mLineNum;
        ++cursor;
    }
    mCur = cursor;
}

template <bool stopAtEquals>
void XMLParser::AppendRun(std::wstring& target)
{
    const wchar_t* const cursor = SkipPlain<stopAtEquals>(mCur, mEnd);
    target.append(mCur, size_t(cursor - mCur));
    mCur = cursor;
}

void XMLParser::AppendTextRun(std::wstring& target)
{
    // Words and the spaces between them: a run of spaces followed by a plain
    // character stands for one ' ', as the character-by-character rules give.
    const wchar_t* runStart = mCur;
    const wchar_t* cursor = mCur;
    for (;;) {
        cursor = SkipTextRun(cursor, mEnd);
        if (cursor == mEnd || !IsXMLSpace(*cursor))
            break;
        const wchar_t* word = cursor;
        int lineBreaks = 0;
        while (word != mEnd && IsXMLSpace(*word)) {
            lineBreaks += *word == L'\n';
            ++word;
        }
        // A single ' ' before a plain character is part of the run already.
        if (word == mEnd || !IsPlainChar(*word))
            break;
        target.append(runStart, size_t(cursor - runStart));
        target += L' ';
        mLineNum += lineBreaks;
        runStart = cursor = word;
    }
    target.append(runStart, size_t(cursor - runStart));
    mCur = cursor;
}

XMLParser::Taken XMLParser::TakeQuotedAttributes(XMLElement& element, bool& inAttribute)
{
    // The common shape of a tag, spaces then name="value", taken whole while the
    // window holds it. Each such attribute leaves the state the character rules
    // leave after its closing quote, and stores the one before it as they do.
    // Those before the last are stored straight from the window.
    bool took = false;
    std::wstring_view pendingName;
    std::wstring_view pendingValue;
    for (;;) {
        const wchar_t* cursor = mCur;
        if (cursor == mEnd || !IsXMLSpace(*cursor))
            break;
        int lineBreaks = 0;
        while (cursor != mEnd && IsXMLSpace(*cursor)) {
            lineBreaks += *cursor == L'\n';
            ++cursor;
        }
        const wchar_t* const nameStart = cursor;
        cursor = SkipPlain<true>(cursor, mEnd);
        if (cursor == nameStart || cursor == mEnd || *cursor != L'=')
            break;
        const wchar_t* const nameEnd = cursor++;
        if (cursor == mEnd || *cursor != L'"')
            break;
        const wchar_t* const valueStart = ++cursor;
        cursor = FindQuote(cursor, mEnd, L'"', lineBreaks);
        if (cursor == mEnd)
            break;
        const wchar_t* const valueEnd = cursor++;
        if (took)
            StoreAttribute(element, Decoded(pendingName, mNameScratch), Decoded(pendingValue, mValueScratch));
        else if (inAttribute)
            StoreAttribute(element, Decoded(mAttrName, mNameScratch), Decoded(mAttrValue, mValueScratch));
        inAttribute = true;
        pendingName = std::wstring_view(nameStart, size_t(nameEnd - nameStart));
        pendingValue = std::wstring_view(valueStart, size_t(valueEnd - valueStart));
        mLineNum += lineBreaks;
        mCur = cursor;
        took = true;
    }
    if (!took)
        return TAKEN_NONE;
    // A '>' straight after the last one closes the tag, which stores it as it stands.
    if (mCur != mEnd && *mCur == L'>') {
        ++mCur;
        FinishStartTag(element, pendingName, pendingValue);
        return TAKEN_TAG_CLOSED;
    }
    // Otherwise it stays pending, as characters after it may still extend it.
    SetText(mAttrName, pendingName);
    SetText(mAttrValue, pendingValue);
    return TAKEN_SOME;
}

void XMLParser::AppendQuotedRun(std::wstring& target, wchar_t alsoStop)
{
    int lineBreaks = 0;
    const wchar_t* const cursor = FindQuote(mCur, mEnd, alsoStop, lineBreaks);
    mLineNum += lineBreaks;
    target.append(mCur, size_t(cursor - mCur));
    mCur = cursor;
}

void XMLParser::ResetElement(XMLElement& element)
{
    element.type = XMLElement::TYPE_NONE;
    SetText(element.section, mSection);
    element.value.clear();
    element.instruction.clear();
    element.attributes.clear();
}

// Most names and texts hold no entity; they are used as they stand rather than copied.
[[gnu::always_inline]] inline std::wstring_view XMLParser::Decoded(std::wstring_view text, std::wstring& scratch) const
{
    if (!HasAmpersand(text))
        return text;
    WXMLDecodeString(text, scratch);
    return scratch;
}

void XMLParser::StoreAttribute(XMLElement& element, std::wstring_view name, std::wstring_view value)
{
    if (mLowerCaseNames) {
        SetText(mLowerName, name);
        std::transform(mLowerName.begin(), mLowerName.end(), mLowerName.begin(), AsciiToLower);
        name = mLowerName;
    }
    // A later attribute of the same name replaces the earlier value.
    element.attributes.StoreNext(name, value);
}

void XMLParser::FinishStartTag(XMLElement& element, std::wstring_view pendingName, std::wstring_view pendingValue,
                               bool entities)
{
    bool isEmpty = false;
    if (pendingName.size() == 1 && pendingName[0] == L'/') {
        isEmpty = true;
    } else if (!entities && !pendingName.empty()) {
        // Nothing to decode: the value without its '/' is stored as it stands.
        StoreAttribute(element, pendingName, pendingValue);
        if (!pendingValue.empty() && pendingValue.back() == L'/') {
            StoreAttribute(element, pendingName, pendingValue.substr(0, pendingValue.size() - 1));
            isEmpty = true;
        }
    } else if (!pendingName.empty()) {
        const std::wstring_view name = Decoded(pendingName, mNameScratch);
        const std::wstring_view value = Decoded(pendingValue, mValueScratch);
        StoreAttribute(element, name, value);
        if (!value.empty() && value.back() == L'/') {
            // The value loses its '/' and is decoded once more.
            SetText(mTrimmedValue, value.substr(0, value.size() - 1));
            StoreAttribute(element, name, Decoded(mTrimmedValue, mTrimmedScratch));
            isEmpty = true;
        }
    } else if (!element.value.empty() && element.value.back() == L'/') {
        element.value.pop_back();
        isEmpty = true;
    }
    EndStartTag(element, isEmpty);
}

void XMLParser::EndStartTag(XMLElement& element, bool isEmpty)
{
    if (isEmpty) {
        // The end tag is read back as if the file held it, name undecoded.
        mEndTag.assign(L"</", 2);
        mEndTag += element.value;
        mEndTag += L'>';
        PushBackText(mEndTag.data(), mEndTag.size());
    }
    mAttrName.clear();
    mAttrValue.clear();
    if (!mSection.empty())
        mSection += L'/';
    mSection += element.value;
}

bool XMLParser::FinishEndTag(const XMLElement& element)
{
    // Names are found by the last '/', even one that came inside quotes. Most end
    // tags close the last name whole: the section ends in it, after a '/' or
    // nothing, and it holds no '/' of its own.
    const size_t nameLength = element.value.size();
    if (nameLength > 0 && nameLength <= mSection.size()) {
        const size_t nameStart = mSection.size() - nameLength;
        if (nameStart == 0 || mSection[nameStart - 1] == L'/') {
            const wchar_t* const open = mSection.data() + nameStart;
            const wchar_t* const close = element.value.data();
            size_t i = 0;
            while (i < nameLength && open[i] == close[i] && close[i] != L'/')
                ++i;
            if (i == nameLength) {
                const size_t kept = nameStart == 0 ? 0 : nameStart - 1;
                mSection.resize(kept);
                return true;
            }
        }
    }
    const size_t slash = mSection.rfind(L'/');
    if (slash == std::wstring::npos && mSection.empty()) {
        Fail(L"Unexpected End");
        return false;
    }
    const size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
    if (mSection.compare(nameStart, std::wstring::npos, element.value) != 0) {
        Fail(L"End '" + QuotedText(element.value) + L"' Doesn't Match Start '" +
             QuotedText(mSection.substr(nameStart)) + L"'");
        return false;
    }
    mSection.resize(slash == std::wstring::npos ? 0 : slash);
    return true;
}

bool XMLParser::CanReadBytes() const
{
    return mEncoding == ENCODING_UTF8 && mMainSource == SOURCE_FILE && mHaveFile && !mInPushBack && mCur == mEnd &&
           mBytePos < mByteCount;
}

void XMLParser::MakeWideRoom(size_t count)
{
    // Room for sixteen more, as the ASCII copy stores that many at a time.
    if (mWide.size() < count + 16)
        mWide.resize(count + 16);
}

// Decodes the bytes to mWide from at on. False for bytes the decoder would read
// otherwise than as characters taken one by one: a bad sequence, a byte-order
// mark (which may be dropped), or a character beyond the first 65,536.
bool XMLParser::Widen(const uint8_t* cursor, const uint8_t* const end, size_t& at)
{
    wchar_t* out = mWide.data() + at;
#if defined(__SSE2__)
    // Whole blocks of sixteen ASCII bytes, none of them '&', as long as they last.
    const __m128i zero = _mm_setzero_si128();
    const __m128i ampersand = _mm_set1_epi8('&');
    auto store = [&](__m128i block) {
        const __m128i low = _mm_unpacklo_epi8(block, zero);
        const __m128i high = _mm_unpackhi_epi8(block, zero);
        __m128i* const target = reinterpret_cast<__m128i*>(out);
        _mm_storeu_si128(target, _mm_unpacklo_epi16(low, zero));
        _mm_storeu_si128(target + 1, _mm_unpackhi_epi16(low, zero));
        _mm_storeu_si128(target + 2, _mm_unpacklo_epi16(high, zero));
        _mm_storeu_si128(target + 3, _mm_unpackhi_epi16(high, zero));
    };
    while (end - cursor >= 16) {
        const __m128i block = LoadSixteen(cursor);
        if (_mm_movemask_epi8(_mm_or_si128(block, _mm_cmpeq_epi8(block, ampersand))) != 0)
            break;
        store(block);
        out += 16;
        cursor += 16;
    }
#endif
    while (cursor != end) {
        const uint8_t byte = *cursor;
        if (byte >= 0x80) {
            // Two-byte sequences (most accented letters) first.
            if (byte >= 0xC2 && byte < 0xE0 && end - cursor >= 2 && (cursor[1] & 0xC0) == 0x80) {
                *out++ = wchar_t((uint32_t(byte & 0x1F) << 6) | (cursor[1] & 0x3F));
                cursor += 2;
                continue;
            }
            uint32_t value = 0;
            const int length = DecodeUTF8Sequence(cursor, size_t(end - cursor), value);
            if (length == 0 || length > 3 || value == kByteOrderMark)
                return false;
            *out++ = wchar_t(value);
            cursor += length;
            continue;
        }
        if (byte == '&')
            mWideAmpersand = true;
#if defined(__SSE2__)
        // A run of ASCII sixteen bytes at a time, up to the next non-ASCII byte,
        // '&' or the end; the file buffer has room after its last byte.
        const __m128i block = LoadSixteen(cursor);
        unsigned stops = unsigned(_mm_movemask_epi8(_mm_or_si128(block, _mm_cmpeq_epi8(block, ampersand)))) | 0x10000u;
        const size_t left = size_t(end - cursor);
        if (left < 16)
            stops |= 1u << left;
        // The byte at the cursor is taken whatever it is.
        stops &= ~1u;
        store(block);
        const unsigned ascii = unsigned(__builtin_ctz(stops));
        out += ascii;
        cursor += ascii;
#else
        *out++ = wchar_t(byte);
        ++cursor;
#endif
    }
    at = size_t(out - mWide.data());
    return true;
}

// ResetElement for an element read from the bytes, whose value is then set
// over the old one rather than after clearing it.
void XMLParser::StartElement(XMLElement& element, int type)
{
    element.type = type;
    SetText(element.section, mSection);
    element.instruction.clear();
    element.attributes.clear();
}

void XMLParser::DecodeValue(XMLElement& element)
{
    if (HasAmpersand(element.value)) {
        WXMLDecodeString(element.value, mDecodedValue);
        element.value.swap(mDecodedValue);
    }
}

XMLParser::ByteStep XMLParser::ReadFromBytes(XMLElement& element)
{
    // The decoded window is used up: the file position is just after its last character.
    mChunkChars = 0;
    const uint8_t* const begin = mBytes.get();
    const uint8_t* const end = begin + mByteCount;
    const uint8_t* cursor = begin + mBytePos;
    // Spaces before an element count their lines whatever follows them.
    if (IsSpaceByte(*cursor)) {
        int lineBreaks = 0;
        cursor = SkipSpaceBytes(cursor, end, lineBreaks);
        mLineNum += lineBreaks;
        mBytePos = size_t(cursor - begin);
        mInvalidSequence = false;
        if (cursor == end)
            return BYTES_DECLINED;
    }
    if (*cursor != '<')
        return ReadTextFromBytes(element, cursor);
    return ReadTagFromBytes(element, cursor);
}

XMLParser::ByteStep XMLParser::ReadTextFromBytes(XMLElement& element, const uint8_t* const start)
{
    // Words and the spaces between them, up to the '<' that ends the text: spaces
    // between words stand for one ' ', those before the '<' for none.
    const uint8_t* const begin = mBytes.get();
    const uint8_t* const end = begin + mByteCount;
    const uint8_t* cursor = start;
    size_t at = 0;
    int lineBreaks = 0;
    mWideAmpersand = false;
    for (;;) {
        const uint8_t* const runStart = cursor;
        cursor = SkipTextRunBytes(cursor, end);
        if (cursor == runStart || cursor == end)
            return BYTES_DECLINED;
        MakeWideRoom(at + size_t(cursor - runStart) + 1);
        if (!Widen(runStart, cursor, at))
            return BYTES_DECLINED;
        if (*cursor == '<')
            break;
        if (!IsSpaceByte(*cursor))
            return BYTES_DECLINED;
        while (cursor != end && IsSpaceByte(*cursor)) {
            lineBreaks += *cursor == '\n';
            ++cursor;
        }
        if (cursor == end)
            return BYTES_DECLINED;
        if (*cursor == '<')
            break;
        if (!IsPlainByte(*cursor))
            return BYTES_DECLINED;
        mWide[at++] = L' ';
    }
    StartElement(element, XMLElement::TYPE_TEXT);
    // With an '&' among them, the characters are decoded into the value as they are copied.
    if (mWideAmpersand)
        WXMLDecodeString(std::wstring_view(mWide.data(), at), element.value);
    else
        SetText(element.value, std::wstring_view(mWide.data(), at));
    mLineNum += lineBreaks;
    mBytePos = size_t(cursor - begin);
    mInvalidSequence = false;
    mLtHeldBack = true;
    mLtInBytes = true;
    return BYTES_ELEMENT;
}

XMLParser::ByteStep XMLParser::ReadTagFromBytes(XMLElement& element, const uint8_t* const start)
{
    const uint8_t* const begin = mBytes.get();
    const uint8_t* const end = begin + mByteCount;
    const uint8_t* const nameStart = start + 1;
    if (nameStart == end)
        return BYTES_DECLINED;

    if (*nameStart == '/') {
        // "</name>", as the end tag is taken whole from a decoded window.
        const uint8_t* const nameEnd = SkipPlainBytes<false>(nameStart + 1, end);
        if (nameEnd == nameStart + 1 || nameEnd == end || *nameEnd != '>')
            return BYTES_DECLINED;
        if (IsAsciiWithoutAmpersand(nameStart + 1, nameEnd)) {
            StartElement(element, XMLElement::TYPE_END);
            XMLStrings::SetAscii(element.value, nameStart + 1, size_t(nameEnd - (nameStart + 1)));
            mBytePos = size_t(nameEnd + 1 - begin);
            mInvalidSequence = false;
            return FinishEndTag(element) ? BYTES_ELEMENT : BYTES_FAILED;
        }
        size_t at = 0;
        MakeWideRoom(size_t(nameEnd - nameStart));
        mWideAmpersand = false;
        if (!Widen(nameStart + 1, nameEnd, at))
            return BYTES_DECLINED;
        StartElement(element, XMLElement::TYPE_END);
        SetText(element.value, std::wstring_view(mWide.data(), at));
        mBytePos = size_t(nameEnd + 1 - begin);
        mInvalidSequence = false;
        if (!FinishEndTag(element))
            return BYTES_FAILED;
        if (mWideAmpersand)
            DecodeValue(element);
        return BYTES_ELEMENT;
    }

    if (*nameStart == '!') {
        // "<!--" and a space open a comment, which ends at the first "-->" after the space.
        if (end - nameStart < 4 || nameStart[1] != '-' || nameStart[2] != '-' || !IsSpaceByte(nameStart[3]))
            return BYTES_DECLINED;
        const uint8_t* const body = nameStart + 4;
        const uint8_t* close = body;
        for (;;) {
            close = static_cast<const uint8_t*>(std::memchr(close, '>', size_t(end - close)));
            if (close == nullptr)
                return BYTES_DECLINED;
            if (close - body >= 2 && close[-1] == '-' && close[-2] == '-')
                break;
            ++close;
        }
        int lineBreaks = 0;
        bool ascii = true;
        const uint8_t* at = nameStart + 3;
#if defined(__SSE2__)
        for (; close - at >= 16; at += 16) {
            const __m128i bytes = LoadSixteen(at);
            lineBreaks += CountBits16(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')))));
            ascii = ascii && _mm_movemask_epi8(bytes) == 0;
        }
#endif
        for (; at != close; ++at) {
            lineBreaks += *at == '\n';
            ascii = ascii && *at < 0x80;
        }
        if (!ascii) {
            size_t at = 0;
            MakeWideRoom(size_t(close - body));
            if (!Widen(body, close, at))
                return BYTES_DECLINED;
        }
        mLineNum += lineBreaks;
        mBytePos = size_t(close + 1 - begin);
        mInvalidSequence = false;
        return BYTES_COMMENT;
    }
    if (*nameStart == '?')
        return BYTES_DECLINED;

    // A start tag: its name, then name="value" pairs each after spaces, closed by
    // '>', "/>" straight after the last value, or spaces and then '>' or "/>".
    const uint8_t* const nameEnd = SkipPlainBytes<false>(nameStart, end);
    if (nameEnd == nameStart || nameEnd == end)
        return BYTES_DECLINED;
    const uint8_t* pieces[4 * kMostByteAttributes];
    size_t count = 0;
    int lineBreaks = 0;
    const uint8_t* cursor = nameEnd;
    while (cursor != end && IsSpaceByte(*cursor)) {
        const uint8_t* at = cursor;
        int breaks = 0;
        while (at != end && IsSpaceByte(*at)) {
            breaks += *at == '\n';
            ++at;
        }
        const uint8_t* const attributeName = at;
        at = SkipPlainBytes<true>(at, end);
        if (at == attributeName || at == end || *at != '=')
            break;
        const uint8_t* const attributeNameEnd = at++;
        if (at == end || *at != '"')
            break;
        const uint8_t* const value = ++at;
        at = FindQuoteByte(at, end, breaks);
        if (at == end)
            break;
        if (count == kMostByteAttributes)
            return BYTES_DECLINED;
        pieces[4 * count] = attributeName;
        pieces[4 * count + 1] = attributeNameEnd;
        pieces[4 * count + 2] = value;
        pieces[4 * count + 3] = at;
        ++count;
        lineBreaks += breaks;
        cursor = at + 1;
    }
    bool slashAfterValue = false;
    bool spacedSlash = false;
    if (cursor == end)
        return BYTES_DECLINED;
    if (*cursor == '/' && count > 0 && end - cursor >= 2 && cursor[1] == '>') {
        slashAfterValue = true;
        ++cursor;
    } else if (IsSpaceByte(*cursor)) {
        while (cursor != end && IsSpaceByte(*cursor)) {
            lineBreaks += *cursor == '\n';
            ++cursor;
        }
        if (cursor == end)
            return BYTES_DECLINED;
        if (*cursor == '/' && end - cursor >= 2 && cursor[1] == '>') {
            spacedSlash = true;
            ++cursor;
        }
    }
    if (*cursor != '>')
        return BYTES_DECLINED;

    // Most tags are ASCII without entities: their names and values are their bytes.
    if (!mLowerCaseNames && IsAsciiWithoutAmpersand(nameStart, cursor)) {
        mLineNum += lineBreaks;
        mBytePos = size_t(cursor + 1 - begin);
        mInvalidSequence = false;
        StoreAsciiTag(element, nameStart, nameEnd, pieces, count, slashAfterValue, spacedSlash);
        return BYTES_ELEMENT;
    }

    // Everything decoded before anything changes, so that a tag that turns out
    // not to be plain characters is left whole to the character rules. A tag of
    // ASCII alone is decoded in one piece, its characters where its bytes are.
    const size_t tagLength = size_t(cursor - nameStart);
    MakeWideRoom(tagLength + 1);
    size_t at = 0;
    mWideAmpersand = false;
    if (!Widen(nameStart, cursor, at))
        return BYTES_DECLINED;
    size_t starts[2 * kMostByteAttributes];
    size_t ends[2 * kMostByteAttributes];
    size_t nameLength = size_t(nameEnd - nameStart);
    if (at == tagLength) {
        for (size_t i = 0; i < 2 * count; ++i) {
            starts[i] = size_t(pieces[2 * i] - nameStart);
            ends[i] = size_t(pieces[2 * i + 1] - nameStart);
        }
        // The last value's closing quote makes way for its '/'.
        if (slashAfterValue)
            mWide[ends[2 * count - 1]++] = L'/';
    } else {
        at = 0;
        Widen(nameStart, nameEnd, at);
        nameLength = at;
        for (size_t i = 0; i < 2 * count; ++i) {
            starts[i] = at;
            if (!Widen(pieces[2 * i], pieces[2 * i + 1], at))
                return BYTES_DECLINED;
            ends[i] = at;
        }
        if (slashAfterValue)
            mWide[ends[2 * count - 1]++] = L'/';
    }

    StartElement(element, XMLElement::TYPE_START);
    SetText(element.value, std::wstring_view(mWide.data(), nameLength));
    mLineNum += lineBreaks;
    mBytePos = size_t(cursor + 1 - begin);
    mInvalidSequence = false;
    auto piece = [&](size_t index) {
        return std::wstring_view(mWide.data() + starts[index], ends[index] - starts[index]);
    };
    // All but the last pair are stored as they stand; the last is left to the
    // tag's end, unless spaces came after it.
    // An '&' anywhere in the tag may start an entity; most tags have none.
    const bool entities = mWideAmpersand;
    const size_t stored = spacedSlash ? count : (count > 0 ? count - 1 : 0);
    for (size_t i = 0; i < stored; ++i) {
        if (entities)
            StoreAttribute(element, Decoded(piece(2 * i), mNameScratch), Decoded(piece(2 * i + 1), mValueScratch));
        else
            StoreAttribute(element, piece(2 * i), piece(2 * i + 1));
    }
    if (spacedSlash)
        FinishStartTag(element, std::wstring_view(L"/", 1), std::wstring_view(), entities);
    else if (count > 0)
        FinishStartTag(element, piece(2 * count - 2), piece(2 * count - 1), entities);
    else
        FinishStartTag(element, std::wstring_view(), std::wstring_view(), entities);
    if (entities)
        DecodeValue(element);
    return BYTES_ELEMENT;
}

[[gnu::always_inline]] inline void XMLParser::StoreAsciiAttribute(XMLElement& element, const uint8_t* const name, const uint8_t* const nameEnd,
                                    const uint8_t* const value, const uint8_t* const valueEnd)
{
    const size_t nameLength = size_t(nameEnd - name);
    const size_t valueLength = size_t(valueEnd - value);
    if (element.attributes.StoreNextAscii(name, nameLength, value, valueLength))
        return;
    MakeWideRoom(nameLength + valueLength);
    for (size_t i = 0; i < nameLength; ++i)
        mWide[i] = wchar_t(name[i]);
    for (size_t i = 0; i < valueLength; ++i)
        mWide[nameLength + i] = wchar_t(value[i]);
    element.attributes.Store(std::wstring_view(mWide.data(), nameLength),
                             std::wstring_view(mWide.data() + nameLength, valueLength));
}

void XMLParser::StoreAsciiTag(XMLElement& element, const uint8_t* const nameStart, const uint8_t* const nameEnd,
                              const uint8_t* const* const pieces, const size_t count, const bool slashAfterValue,
                              const bool spacedSlash)
{
    StartElement(element, XMLElement::TYPE_START);
    XMLStrings::SetAscii(element.value, nameStart, size_t(nameEnd - nameStart));
    // As FinishStartTag has it: the pairs before the last stored as they stand,
    // and the last without the '/' that closes the tag or ends its value.
    const size_t stored = spacedSlash ? count : (count > 0 ? count - 1 : 0);
    for (size_t i = 0; i < stored; ++i)
        StoreAsciiAttribute(element, pieces[4 * i], pieces[4 * i + 1], pieces[4 * i + 2], pieces[4 * i + 3]);
    bool isEmpty = spacedSlash;
    if (!spacedSlash && count > 0) {
        const uint8_t* const* const last = pieces + 4 * (count - 1);
        const uint8_t* valueEnd = last[3];
        isEmpty = true;
        // A last pair named "/" only closes the tag.
        if (last[1] - last[0] != 1 || *last[0] != '/') {
            if (!slashAfterValue && (valueEnd == last[2] || valueEnd[-1] != '/'))
                isEmpty = false;
            else if (!slashAfterValue)
                --valueEnd;
            StoreAsciiAttribute(element, last[0], last[1], last[2], valueEnd);
        }
    } else if (count == 0 && !spacedSlash && !element.value.empty() && element.value.back() == L'/') {
        element.value.pop_back();
        isEmpty = true;
    }
    EndStartTag(element, isEmpty);
}

bool XMLParser::NextElement(XMLElement& element)
{
    const bool more = ReadElement(element);
    element.attributes.Settle();
    return more;
}

bool XMLParser::ReadElement(XMLElement& element)
{
    // A '<' left in the window is simply read again.
    mLtHeldBack = false;
    mLtInBytes = false;
    for (;;) {
        if (mCur == mEnd) {
            if (mInPushBack)
                LeavePushBack();
            if (CanReadBytes()) {
                const ByteStep step = ReadFromBytes(element);
                if (step == BYTES_ELEMENT)
                    return true;
                if (step == BYTES_COMMENT)
                    continue;
                if (step == BYTES_FAILED)
                    return false;
            }
        }
        ResetElement(element);
        mAttrName.clear();
        mAttrValue.clear();
        bool spaceSeen = false;
        bool inQuotes = false;
        bool quoteClosed = false;
        bool inAttribute = false;
        bool afterEquals = false;

        // The common shape of an end tag, "</name>" with a name of plain characters,
        // taken whole while the window holds it, as the character rules take it.
        bool finished = false;
        if (mEnd - mCur >= 4 && mCur[0] == L'<' && mCur[1] == L'/') {
            const wchar_t* const nameEnd = SkipPlain<false>(mCur + 2, mEnd);
            if (nameEnd != mCur + 2 && nameEnd != mEnd && *nameEnd == L'>') {
                element.type = XMLElement::TYPE_END;
                element.value.append(mCur + 2, size_t(nameEnd - (mCur + 2)));
                mCur = nameEnd + 1;
                if (!FinishEndTag(element))
                    return false;
                finished = true;
            }
        }

        while (!finished) {
            if (mCur == mEnd && !Fill()) {
                if (mInvalidSequence)
                    Fail(L"Illegal Character");
                else if (element.type != XMLElement::TYPE_NONE)
                    Fail(L"Unexpected End of File");
                return false;
            }
            const wchar_t ch = *mCur++;
            if (ch == L'\n')
                ++mLineNum;

            if (element.type == XMLElement::TYPE_COMMENT) {
                element.instruction += ch;
                if (ch == L'>') {
                    if (EndsWith(element.instruction, L"-->", 3)) {
                        element.instruction.resize(element.instruction.size() - 3);
                        finished = true;
                    }
                    continue;
                }
                const wchar_t* const close = std::wmemchr(mCur, L'>', size_t(mEnd - mCur));
                const wchar_t* const runEnd = close != nullptr ? close : mEnd;
                mLineNum += int(std::count(mCur, runEnd, L'\n'));
                element.instruction.append(mCur, size_t(runEnd - mCur));
                mCur = runEnd;
                continue;
            }
            if (element.type == XMLElement::TYPE_INSTRUCTION) {
                std::wstring& target =
                    (!element.instruction.empty() || IsXMLSpace(ch)) ? element.instruction : element.value;
                target += ch;
                if (ch == L'>' && EndsWith(target, L"?>", 2)) {
                    target.resize(target.size() - 2);
                    finished = true;
                }
                continue;
            }

            const bool inTag = element.type != XMLElement::TYPE_NONE && element.type != XMLElement::TYPE_TEXT;
            if (ch == L'"') {
                inQuotes = !inQuotes;
                if (!inQuotes)
                    quoteClosed = true;
                if (inTag) {
                    if (!inQuotes && element.type == XMLElement::TYPE_START && inAttribute && afterEquals &&
                        !spaceSeen && TakeQuotedAttributes(element, inAttribute) == TAKEN_TAG_CLOSED)
                        break;
                    continue;
                }
            } else if (inQuotes) {
                // Kept literally: markup characters and whitespace inside quotes are data.
            } else if (ch == L'<') {
                if (element.type == XMLElement::TYPE_TEXT) {
                    --mCur;
                    mLtHeldBack = true;
                    break;
                }
                if (element.type != XMLElement::TYPE_NONE) {
                    Fail(L"Unexpected '<'");
                    return false;
                }
                element.type = XMLElement::TYPE_START;
                continue;
            } else if (ch == L'>') {
                quoteClosed = false;
                if (element.type == XMLElement::TYPE_START) {
                    FinishStartTag(element, mAttrName, mAttrValue);
                    break;
                }
                if (element.type == XMLElement::TYPE_END) {
                    if (!FinishEndTag(element))
                        return false;
                    break;
                }
                Fail(L"Unexpected '>'");
                return false;
            } else if (ch == L'/' && element.type == XMLElement::TYPE_START && element.value.empty()) {
                element.type = XMLElement::TYPE_END;
                continue;
            } else if (ch == L'?' && element.type == XMLElement::TYPE_START && element.value.empty()) {
                element.type = XMLElement::TYPE_INSTRUCTION;
                continue;
            } else if (IsXMLSpace(ch)) {
                if (!element.value.empty()) {
                    spaceSeen = true;
                    if (element.type == XMLElement::TYPE_START && element.value.size() == 3 &&
                        element.value.compare(0, 3, L"!--", 3) == 0)
                        element.type = XMLElement::TYPE_COMMENT;
                }
                // Further spaces would change nothing more.
                if (element.type != XMLElement::TYPE_COMMENT)
                    SkipSpaces();
                continue;
            } else if (ch <= 0x20) {
                Fail(L"Illegal Character");
                return false;
            }

            // An ordinary character, and after it the run of characters that would
            // take the same path.
            if (element.type == XMLElement::TYPE_NONE)
                element.type = XMLElement::TYPE_TEXT;
            if (element.type != XMLElement::TYPE_START) {
                if (spaceSeen) {
                    element.value += L' ';
                    spaceSeen = false;
                }
                element.value += ch;
                if (inQuotes)
                    AppendQuotedRun(element.value, L'"');
                else
                    AppendTextRun(element.value);
                continue;
            }
            if (spaceSeen) {
                if (!inAttribute) {
                    inAttribute = true;
                    afterEquals = false;
                } else if ((!afterEquals && ch != L'=') || (afterEquals && (!mAttrValue.empty() || quoteClosed))) {
                    StoreAttribute(element, Decoded(mAttrName, mNameScratch), Decoded(mAttrValue, mValueScratch));
                    mAttrName.clear();
                    mAttrValue.clear();
                    afterEquals = false;
                }
                spaceSeen = false;
            }
            if (!inAttribute) {
                element.value += ch;
                if (inQuotes) {
                    AppendQuotedRun(element.value, L'"');
                } else {
                    AppendRun<false>(element.value);
                    // Behind "!--" a space makes a comment.
                    const bool commentOpening = element.value.size() == 3 && element.value.compare(0, 3, L"!--", 3) == 0;
                    const Taken taken = commentOpening ? TAKEN_NONE : TakeQuotedAttributes(element, inAttribute);
                    if (taken == TAKEN_TAG_CLOSED)
                        break;
                    if (taken == TAKEN_SOME) {
                        afterEquals = true;
                        quoteClosed = true;
                    }
                }
            } else if (ch == L'=' && !(afterEquals && inQuotes)) {
                afterEquals = true;
                quoteClosed = false;
            } else if (afterEquals) {
                mAttrValue += ch;
                if (inQuotes)
                    AppendQuotedRun(mAttrValue, L'"');
                else
                    AppendRun<true>(mAttrValue);
            } else {
                mAttrName += ch;
                if (inQuotes)
                    AppendQuotedRun(mAttrName, L'=');
                else
                    AppendRun<true>(mAttrName);
            }
        }

        if (!mAttrName.empty())
            StoreAttribute(element, Decoded(mAttrName, mNameScratch), Decoded(mAttrValue, mValueScratch));
        if (HasAmpersand(element.value)) {
            WXMLDecodeString(element.value, mDecodedValue);
            element.value.swap(mDecodedValue);
        }
        if (element.type != XMLElement::TYPE_COMMENT)
            return true;
    }
}

bool XMLParser::SkipToEndTag(const XMLElement& startTag)
{
    XMLElement element;
    while (NextElement(element)) {
        if (element.type == XMLElement::TYPE_END && element.value == startTag.value)
            return true;
    }
    return false;
}

} // namespace Lume
