#include "resources/XMLParser.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>

#include "app/common/StringUtils.h"
#include "app/common/TextEncoding.h"
#include "resources/PakFile.h"

namespace Lume {

namespace {

constexpr wchar_t kByteOrderMark = 0xFEFF;
constexpr uint32_t kReplacementChar = 0xFFFD;
// Characters decoded from the file at a time: small enough to stay in cache.
constexpr size_t kChunkChars = 16 * 1024;
constexpr size_t kReadBlock = 64 * 1024;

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

// Names and values are short: a plain loop beats a library call here.
bool HasAmpersand(const std::wstring& text)
{
    for (const wchar_t ch : text) {
        if (ch == L'&')
            return true;
    }
    return false;
}

bool IsPlainAttributeChar(wchar_t ch)
{
    return IsPlainChar(ch) && ch != L'=';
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

bool ReadWholeFile(const std::string& fileName, std::vector<uint8_t>& bytes)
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
    bytes.resize(expected);
    size_t size = 0;
    for (;;) {
        if (bytes.size() - size < kReadBlock / 2)
            bytes.resize(size + kReadBlock);
        const size_t got = pak_fread(bytes.data() + size, 1, bytes.size() - size, file);
        size += got;
        if (got == 0)
            break;
    }
    bytes.resize(size);
    pak_fclose(file);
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
    if (!ReadWholeFile(fileName, mBytes)) {
        mHaveFile = false;
        mBytes.clear();
        mLineNum = 0;
        Fail(L"Unable to open file " + WidenString(fileName));
        return false;
    }
    mHaveFile = true;
    if (!mEncodingForced) {
        // Only a BOM tells the encoding: UTF-8 without one is read as single bytes.
        int encoding = ENCODING_SINGLE_BYTE;
        if (mBytes.size() >= 3) {
            const uint8_t* start = mBytes.data();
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
    ++mCur;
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
    const uint8_t* const bytes = mBytes.data();
    const size_t size = mBytes.size();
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
            mInPushBack = false;
            mPushBack.clear();
            mCur = mMainCur;
            mEnd = mMainEnd;
            mMainCur = mMainEnd = nullptr;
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
        mChunkChars = DecodeChunk(mBytePos, mFirstChar, mByteSwap, mChunk.data(), kChunkChars, malformedLength);
        const bool utf8 = mEncoding == ENCODING_UTF8;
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
        mPushBack.assign(text, length);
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

template <typename IsPlain>
void XMLParser::AppendRun(std::wstring& target, IsPlain isPlain)
{
    const wchar_t* cursor = mCur;
    while (cursor != mEnd && isPlain(*cursor))
        ++cursor;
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
        while (cursor != mEnd && IsPlainChar(*cursor))
            ++cursor;
        if (cursor == mEnd || !IsXMLSpace(*cursor))
            break;
        const wchar_t* word = cursor;
        int lineBreaks = 0;
        while (word != mEnd && IsXMLSpace(*word)) {
            lineBreaks += *word == L'\n';
            ++word;
        }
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

bool XMLParser::TakeQuotedAttributes(XMLElement& element, bool& inAttribute)
{
    // The common shape of a tag, spaces then name="value", taken whole while the
    // window holds it. Each such attribute leaves the state the character rules
    // leave after its closing quote, and stores the one before it as they do.
    bool took = false;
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
        while (cursor != mEnd && IsPlainAttributeChar(*cursor))
            ++cursor;
        if (cursor == nameStart || cursor == mEnd || *cursor != L'=')
            break;
        const wchar_t* const nameEnd = cursor++;
        if (cursor == mEnd || *cursor != L'"')
            break;
        const wchar_t* const valueStart = ++cursor;
        while (cursor != mEnd && *cursor != L'"') {
            lineBreaks += *cursor == L'\n';
            ++cursor;
        }
        if (cursor == mEnd)
            break;
        const wchar_t* const valueEnd = cursor++;
        if (inAttribute)
            StoreAttribute(element, Decoded(mAttrName, mNameScratch), Decoded(mAttrValue, mValueScratch));
        inAttribute = true;
        mAttrName.assign(nameStart, size_t(nameEnd - nameStart));
        mAttrValue.assign(valueStart, size_t(valueEnd - valueStart));
        mLineNum += lineBreaks;
        mCur = cursor;
        took = true;
    }
    return took;
}

void XMLParser::AppendQuotedRun(std::wstring& target, wchar_t alsoStop)
{
    const wchar_t* cursor = mCur;
    while (cursor != mEnd && *cursor != L'"' && *cursor != alsoStop) {
        if (*cursor == L'\n')
            ++mLineNum;
        ++cursor;
    }
    target.append(mCur, size_t(cursor - mCur));
    mCur = cursor;
}

void XMLParser::ResetElement(XMLElement& element)
{
    element.type = XMLElement::TYPE_NONE;
    element.section = mSection;
    element.value.clear();
    element.instruction.clear();
    // The nodes, with their strings' storage, serve the next attributes.
    while (!element.attributes.empty())
        mSpareAttributes.push_back(element.attributes.extract(element.attributes.begin()));
}

// Most names and texts hold no entity; they are used as they stand rather than copied.
const std::wstring& XMLParser::Decoded(const std::wstring& text, std::wstring& scratch) const
{
    if (!HasAmpersand(text))
        return text;
    scratch = WXMLDecodeString(text);
    return scratch;
}

void XMLParser::StoreAttribute(XMLElement& element, const std::wstring& name, const std::wstring& value)
{
    const std::wstring* key = &name;
    if (mLowerCaseNames) {
        mLowerName = name;
        std::transform(mLowerName.begin(), mLowerName.end(), mLowerName.begin(), AsciiToLower);
        key = &mLowerName;
    }
    std::map<std::wstring, std::wstring>& attributes = element.attributes;
    if (mSpareAttributes.empty()) {
        attributes.insert_or_assign(*key, value);
        return;
    }
    // A later attribute of the same name replaces the earlier value.
    AttributeNode node = std::move(mSpareAttributes.back());
    mSpareAttributes.pop_back();
    node.key() = *key;
    node.mapped() = value;
    auto inserted = attributes.insert(std::move(node));
    if (!inserted.inserted) {
        inserted.position->second.swap(inserted.node.mapped());
        mSpareAttributes.push_back(std::move(inserted.node));
    }
}

void XMLParser::FinishStartTag(XMLElement& element)
{
    bool isEmpty = false;
    if (mAttrName.size() == 1 && mAttrName[0] == L'/') {
        isEmpty = true;
    } else if (!mAttrName.empty()) {
        const std::wstring& name = Decoded(mAttrName, mNameScratch);
        const std::wstring& value = Decoded(mAttrValue, mValueScratch);
        StoreAttribute(element, name, value);
        if (!value.empty() && value.back() == L'/') {
            // The value loses its '/' and is decoded once more.
            mTrimmedValue.assign(value, 0, value.size() - 1);
            StoreAttribute(element, name, Decoded(mTrimmedValue, mTrimmedScratch));
            isEmpty = true;
        }
        mAttrValue.clear();
    } else if (!element.value.empty() && element.value.back() == L'/') {
        element.value.pop_back();
        isEmpty = true;
    }
    if (isEmpty) {
        // The end tag is read back as if the file held it, name undecoded.
        std::wstring endTag;
        endTag.reserve(element.value.size() + 3);
        endTag += L"</";
        endTag += element.value;
        endTag += L'>';
        PushBackText(endTag.data(), endTag.size());
    }
    mAttrName.clear();
    if (!mSection.empty())
        mSection += L'/';
    mSection += element.value;
}

bool XMLParser::FinishEndTag(const XMLElement& element)
{
    // Names are found by the last '/', even one that came inside quotes.
    const size_t slash = mSection.rfind(L'/');
    if (slash == std::wstring::npos && mSection.empty()) {
        Fail(L"Unexpected End");
        return false;
    }
    const size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
    if (mSection.compare(nameStart, std::wstring::npos, element.value) != 0) {
        Fail(L"End '" + element.value + L"' Doesn't Match Start '" + mSection.substr(nameStart) + L"'");
        return false;
    }
    mSection.resize(slash == std::wstring::npos ? 0 : slash);
    return true;
}

bool XMLParser::NextElement(XMLElement& element)
{
    // A '<' left in the window is simply read again.
    mLtHeldBack = false;
    for (;;) {
        ResetElement(element);
        mAttrName.clear();
        mAttrValue.clear();
        bool spaceSeen = false;
        bool inQuotes = false;
        bool quoteClosed = false;
        bool inAttribute = false;
        bool afterEquals = false;

        for (bool finished = false; !finished;) {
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
                        !spaceSeen)
                        TakeQuotedAttributes(element, inAttribute);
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
                    FinishStartTag(element);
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
                    AppendRun(element.value, IsPlainChar);
                    // Behind "!--" a space makes a comment.
                    const bool commentOpening = element.value.size() == 3 && element.value.compare(0, 3, L"!--", 3) == 0;
                    if (!commentOpening && TakeQuotedAttributes(element, inAttribute)) {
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
                    AppendRun(mAttrValue, IsPlainAttributeChar);
            } else {
                mAttrName += ch;
                if (inQuotes)
                    AppendQuotedRun(mAttrName, L'=');
                else
                    AppendRun(mAttrName, IsPlainAttributeChar);
            }
        }

        if (!mAttrName.empty())
            StoreAttribute(element, Decoded(mAttrName, mNameScratch), Decoded(mAttrValue, mValueScratch));
        if (HasAmpersand(element.value))
            element.value = WXMLDecodeString(element.value);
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
