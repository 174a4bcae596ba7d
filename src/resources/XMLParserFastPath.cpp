// The XML reader's one-pass path: the shapes nearly every element of a game file
// has, read in a few scans from the decoded window or straight from the file's
// bytes, widening only the names, values and text that end up in the element.
// Each shape gives exactly what the character-by-character rules in ReadSlow
// give for it; whatever else comes (quotes outside values, a broken sequence, a
// byte-order mark still to be dropped, an element running past what is loaded)
// is left untouched for ReadSlow.
#include "resources/XMLParser.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "app/common/TextEncoding.h"
#include "resources/XMLScan.h"

namespace Lume {

namespace {

using XMLScan::IsPlainChar;
using XMLScan::IsXMLSpace;
using XMLScan::SkipPlain;

constexpr uint32_t kByteOrderMark = 0xFEFF;
constexpr uint32_t kReplacementChar = 0xFFFD;

template <typename Unit>
const Unit* SkipSpaceRun(const Unit* cursor, const Unit* end, int& lineBreaks)
{
    while (cursor != end && IsXMLSpace(*cursor)) {
        lineBreaks += *cursor == '\n';
        ++cursor;
    }
    return cursor;
}

const wchar_t* FindClosingQuote(const wchar_t* cursor, const wchar_t* end, int& lineBreaks)
{
    return XMLScan::FindQuote(cursor, end, L'"', lineBreaks);
}

const uint8_t* FindClosingQuote(const uint8_t* cursor, const uint8_t* end, int& lineBreaks)
{
    return XMLScan::FindQuote(cursor, end, lineBreaks);
}

const wchar_t* FindGreater(const wchar_t* cursor, const wchar_t* end)
{
    return std::wmemchr(cursor, L'>', size_t(end - cursor));
}

const uint8_t* FindGreater(const uint8_t* cursor, const uint8_t* end)
{
    return static_cast<const uint8_t*>(std::memchr(cursor, '>', size_t(end - cursor)));
}

// The '>' that ends a comment whose text starts at body: the first one with "--"
// in the text before it. Null when the comment runs past end.
template <typename Unit>
const Unit* FindCommentEnd(const Unit* body, const Unit* end, int& lineBreaks)
{
    for (const Unit* cursor = body; cursor != end;) {
        const Unit* const close = FindGreater(cursor, end);
        if (close == nullptr)
            return nullptr;
        if (close - body >= 2 && close[-1] == '-' && close[-2] == '-') {
            lineBreaks += int(std::count(body, close, Unit('\n')));
            return close;
        }
        cursor = close + 1;
    }
    return nullptr;
}

template <typename Unit>
bool StartsComment(const Unit* name, const Unit* nameEnd)
{
    return nameEnd - name == 3 && name[0] == '!' && name[1] == '-' && name[2] == '-';
}

void DecodeEntities(std::wstring& text, std::wstring& scratch)
{
    if (XMLScan::HasAmpersand(text.data(), text.data() + text.size())) {
        WXMLDecodeString(text, scratch);
        text.swap(scratch);
    }
}

} // namespace

template <int units, typename Unit>
bool XMLParser::AppendUnits(const Unit* first, const Unit* last, std::wstring& target) const
{
    const size_t count = size_t(last - first);
    if constexpr (units == UNITS_WIDE) {
        target.append(first, count);
        return true;
    } else {
        const size_t start = target.size();
        target.resize(start + count);
        wchar_t* const out = target.data() + start;
        if constexpr (units == UNITS_SINGLE_BYTE) {
            for (size_t i = 0; i < count; ++i)
                out[i] = wchar_t(first[i]);
            return true;
        } else {
            size_t written = 0;
            for (size_t pos = 0; pos < count;) {
                if (first[pos] < 0x80) {
                    const size_t widened = XMLScan::WidenAscii(first + pos, count - pos, out + written);
                    pos += widened;
                    written += widened;
                    continue;
                }
                // As the file decoder reads it; what it would stop at or drop is not taken here.
                uint32_t value = 0;
                const int length = DecodeUTF8Sequence(first + pos, count - pos, value);
                if (length == 0 || (value == kByteOrderMark && mFirstChar))
                    return false;
                out[written++] = wchar_t(value > 0x10FFFF ? kReplacementChar : value);
                pos += size_t(length);
            }
            target.resize(start + written);
            return true;
        }
    }
}

template <int units, typename Unit>
bool XMLParser::CheckUnits(const Unit* first, const Unit* last) const
{
    if constexpr (units != UNITS_UTF8) {
        return true;
    } else {
        for (const Unit* cursor = first; cursor != last;) {
            if (*cursor < 0x80) {
                ++cursor;
                continue;
            }
            uint32_t value = 0;
            const int length = DecodeUTF8Sequence(cursor, size_t(last - cursor), value);
            if (length == 0 || (value == kByteOrderMark && mFirstChar))
                return false;
            cursor += length;
        }
        return true;
    }
}

template <int units, typename Unit>
void XMLParser::Commit(const Unit* begin, const Unit* cursor, int lineBreaks)
{
    if constexpr (units == UNITS_WIDE) {
        mCur += cursor - begin;
    } else {
        mBytePos += size_t(cursor - begin);
        // Characters were read, as a decoded chunk would have had them.
        if (units == UNITS_UTF8)
            mInvalidSequence = false;
    }
    mLineNum += lineBreaks;
}

template <int units, typename Unit>
XMLParser::FastOutcome XMLParser::FinishFastStartTag(const Unit* begin, const Unit* cursor, int lineBreaks,
                                                     XMLElement& element, std::wstring_view pendingName,
                                                     std::wstring_view pendingValue)
{
    // The window moves on first: an empty element pushes its end tag in front of it.
    Commit<units>(begin, cursor, lineBreaks);
    FinishStartTag(element, pendingName, pendingValue);
    DecodeEntities(element.value, mDecodedValue);
    return FAST_ELEMENT;
}

template <int units, typename Unit>
XMLParser::FastOutcome XMLParser::ReadFastFrom(const Unit* const begin, const Unit* const end, XMLElement& element)
{
    int lineBreaks = 0;
    const Unit* cursor = SkipSpaceRun(begin, end, lineBreaks);
    if (cursor == end)
        return FAST_NONE;

    if (*cursor != '<') {
        // Text: words, each run of spaces between two of them read as one ' ',
        // spaces before the '<' that ends it dropped; the '<' stays for the next call.
        if (!IsPlainChar(*cursor))
            return FAST_NONE;
        ResetElement(element);
        element.type = XMLElement::TYPE_TEXT;
        const Unit* runStart = cursor;
        const Unit* runEnd = nullptr;
        for (;;) {
            cursor = SkipPlain<false>(cursor, end);
            if (cursor == end)
                return FAST_NONE;
            if (*cursor == '<') {
                runEnd = cursor;
                break;
            }
            if (!IsXMLSpace(*cursor))
                return FAST_NONE;
            int spaceBreaks = 0;
            const Unit* const word = SkipSpaceRun(cursor, end, spaceBreaks);
            if (word == end)
                return FAST_NONE;
            lineBreaks += spaceBreaks;
            if (*word == '<') {
                runEnd = cursor;
                cursor = word;
                break;
            }
            if (!IsPlainChar(*word))
                return FAST_NONE;
            // A single ' ' stands for itself: the run goes on.
            if (word == cursor + 1 && *cursor == ' ') {
                cursor = word;
                continue;
            }
            if (!AppendUnits<units>(runStart, cursor, element.value))
                return FAST_NONE;
            element.value += L' ';
            runStart = cursor = word;
        }
        if (!AppendUnits<units>(runStart, runEnd, element.value))
            return FAST_NONE;
        Commit<units>(begin, cursor, lineBreaks);
        mLtHeldBack = true;
        DecodeEntities(element.value, mDecodedValue);
        return FAST_ELEMENT;
    }

    ++cursor;
    if (cursor == end)
        return FAST_NONE;

    if (*cursor == '/') {
        // An end tag: its name, spaces, '>'.
        const Unit* const nameStart = ++cursor;
        cursor = SkipPlain<false>(cursor, end);
        const Unit* const nameEnd = cursor;
        if (nameEnd == nameStart)
            return FAST_NONE;
        cursor = SkipSpaceRun(cursor, end, lineBreaks);
        if (cursor == end || *cursor != '>')
            return FAST_NONE;
        ++cursor;
        ResetElement(element);
        element.type = XMLElement::TYPE_END;
        if (!AppendUnits<units>(nameStart, nameEnd, element.value))
            return FAST_NONE;
        Commit<units>(begin, cursor, lineBreaks);
        // The name is matched as it stands and decoded after.
        if (!FinishEndTag(element))
            return FAST_FAILED;
        DecodeEntities(element.value, mDecodedValue);
        return FAST_ELEMENT;
    }

    if (!IsPlainChar(*cursor) || *cursor == '?')
        return FAST_NONE;
    const Unit* const nameStart = cursor;
    cursor = SkipPlain<false>(cursor, end);
    const Unit* const nameEnd = cursor;
    if (cursor == end)
        return FAST_NONE;

    if (StartsComment(nameStart, nameEnd)) {
        // "<!--" and a space open a comment; its text, up to the first "-->" after
        // that space, is dropped.
        if (!IsXMLSpace(*cursor))
            return FAST_NONE;
        lineBreaks += *cursor == '\n';
        const Unit* const body = cursor + 1;
        const Unit* const close = FindCommentEnd(body, end, lineBreaks);
        if (close == nullptr || !CheckUnits<units>(body, close))
            return FAST_NONE;
        Commit<units>(begin, close + 1, lineBreaks);
        return FAST_SKIPPED;
    }

    // A start tag: its name, then name="value" pairs each after spaces, closed by
    // '>' or "/>". An attribute is stored once the next one has been read, the last
    // one by the tag's close, as the character rules store them.
    ResetElement(element);
    element.type = XMLElement::TYPE_START;
    if (!AppendUnits<units>(nameStart, nameEnd, element.value))
        return FAST_NONE;
    if (*cursor == '>')
        return FinishFastStartTag<units>(begin, cursor + 1, lineBreaks, element, {}, {});
    if (!IsXMLSpace(*cursor))
        return FAST_NONE;

    const Unit* pendingNameStart = nullptr;
    const Unit* pendingNameEnd = nullptr;
    const Unit* pendingValueStart = nullptr;
    const Unit* pendingValueEnd = nullptr;
    // The pending pair as wide text, the value with a '/' behind it when asked.
    auto widenPending = [&](bool withSlash, std::wstring_view& name, std::wstring_view& value) {
        if constexpr (units == UNITS_WIDE) {
            name = std::wstring_view(pendingNameStart, size_t(pendingNameEnd - pendingNameStart));
            value = std::wstring_view(pendingValueStart, size_t(pendingValueEnd - pendingValueStart));
            if (withSlash) {
                mAttrValue.assign(value);
                mAttrValue += L'/';
                value = mAttrValue;
            }
        } else {
            mAttrName.clear();
            mAttrValue.clear();
            if (!AppendUnits<units>(pendingNameStart, pendingNameEnd, mAttrName) ||
                !AppendUnits<units>(pendingValueStart, pendingValueEnd, mAttrValue))
                return false;
            if (withSlash)
                mAttrValue += L'/';
            name = mAttrName;
            value = mAttrValue;
        }
        return true;
    };
    auto storePending = [&]() {
        if (pendingNameStart == nullptr)
            return true;
        std::wstring_view name;
        std::wstring_view value;
        if (!widenPending(false, name, value))
            return false;
        StoreAttribute(element, Decoded(name, mNameScratch), Decoded(value, mValueScratch));
        return true;
    };
    auto finishWithPending = [&](const Unit* after, bool withSlash) {
        if (pendingNameStart == nullptr)
            return FinishFastStartTag<units>(begin, after, lineBreaks, element, {}, {});
        std::wstring_view name;
        std::wstring_view value;
        if (!widenPending(withSlash, name, value))
            return FAST_NONE;
        return FinishFastStartTag<units>(begin, after, lineBreaks, element, name, value);
    };

    for (;;) {
        cursor = SkipSpaceRun(cursor, end, lineBreaks);
        if (cursor == end)
            return FAST_NONE;
        if (*cursor == '>')
            return finishWithPending(cursor + 1, false);
        if (*cursor == '/') {
            // " />": the last pair is stored, and a lone '/' closes the tag.
            if (end - cursor < 2 || cursor[1] != '>' || !storePending())
                return FAST_NONE;
            return FinishFastStartTag<units>(begin, cursor + 2, lineBreaks, element, L"/", {});
        }
        const Unit* const attributeStart = cursor;
        cursor = SkipPlain<true>(cursor, end);
        if (cursor == attributeStart || end - cursor < 2 || cursor[0] != '=' || cursor[1] != '"')
            return FAST_NONE;
        const Unit* const attributeEnd = cursor;
        const Unit* const valueStart = cursor + 2;
        cursor = FindClosingQuote(valueStart, end, lineBreaks);
        if (cursor == end)
            return FAST_NONE;
        const Unit* const valueEnd = cursor++;
        if (!storePending())
            return FAST_NONE;
        pendingNameStart = attributeStart;
        pendingNameEnd = attributeEnd;
        pendingValueStart = valueStart;
        pendingValueEnd = valueEnd;
        if (cursor == end)
            return FAST_NONE;
        if (*cursor == '>')
            return finishWithPending(cursor + 1, false);
        // "/>" straight after the quote: the '/' joins the value, which the close
        // then takes off again.
        if (*cursor == '/' && end - cursor >= 2 && cursor[1] == '>')
            return finishWithPending(cursor + 2, true);
        if (!IsXMLSpace(*cursor))
            return FAST_NONE;
    }
}

XMLParser::FastOutcome XMLParser::ReadFast(XMLElement& element)
{
    LeaveEmptyWindows();
    if (mCur != mEnd)
        return ReadFastFrom<UNITS_WIDE>(static_cast<const wchar_t*>(mCur), mEnd, element);
    if (!mHaveFile || mMainSource != SOURCE_FILE || mBytePos >= mByteCount)
        return FAST_NONE;
    if (mEncoding != ENCODING_UTF8 && mEncoding != ENCODING_SINGLE_BYTE)
        return FAST_NONE;
    // Any decoded chunk has been read to its end, where the bytes go on.
    mChunkChars = 0;
    mCur = mEnd = nullptr;
    const uint8_t* const bytes = mBytes.get();
    if (mEncoding == ENCODING_UTF8)
        return ReadFastFrom<UNITS_UTF8>(bytes + mBytePos, bytes + mByteCount, element);
    return ReadFastFrom<UNITS_SINGLE_BYTE>(bytes + mBytePos, bytes + mByteCount, element);
}

} // namespace Lume
