// The one XML reader: a pull tokenizer that hands out one element record at a time
// (start tag, end tag, text, instruction), decoding single-byte, UTF-8 and UTF-16 input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "resources/XMLAttributeMap.h"

namespace Lume {

class XMLElement {
public:
    enum Type {
        TYPE_NONE = 0,
        TYPE_START = 1,
        TYPE_END = 2,
        TYPE_TEXT = 3,
        TYPE_INSTRUCTION = 4,
        TYPE_COMMENT = 5, // consumed inside the parser, never returned
    };

    int type = TYPE_NONE;
    // Open elements when this one began, joined with '/'; an end tag's own name is part of it.
    std::wstring section;
    std::wstring value;
    std::wstring instruction;
    XMLAttributeMap attributes;
};

class XMLParser {
public:
    enum Encoding {
        ENCODING_SINGLE_BYTE = 0,
        ENCODING_UTF8 = 1,
        ENCODING_UTF16 = 2, // byte order taken from the BOM, little-endian without one
        ENCODING_UTF16_LE = 3,
        ENCODING_UTF16_BE = 4,
    };

    XMLParser();
    virtual ~XMLParser();
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    bool OpenFile(const std::string& fileName, bool lowerCaseAttributeNames = false);
    void SetSourceText(const std::wstring& text);
    void SetSourceText(const std::string& text);
    void SetEncoding(int encoding);

    bool NextElement(XMLElement& element);
    bool SkipToEndTag(const XMLElement& startTag);

    bool HasFailed() const { return mHasFailed; }
    std::wstring GetErrorText() const { return mErrorText; }
    int GetCurrentLineNum() const { return mLineNum; }
    std::string GetFileName() const { return mFileName; }

    void Fail(const std::wstring& errorText);
    void Init();

private:
    // Where the characters come from, in this order: text pushed back by the
    // parser itself (the end tag of an empty element), then the source text, then
    // the file, decoded a chunk at a time.
    enum MainSource { SOURCE_TEXT, SOURCE_FILE };

    // NextElement, but with the attributes left for it to settle.
    bool ReadElement(XMLElement& element);
    // UTF-8 files are read straight from their bytes, an element at a time, where
    // the element has one of the common shapes; anything else is left to the
    // character rules over a decoded window.
    enum ByteStep { BYTES_DECLINED, BYTES_ELEMENT, BYTES_COMMENT, BYTES_FAILED };
    bool CanReadBytes() const;
    ByteStep ReadFromBytes(XMLElement& element);
    ByteStep ReadTextFromBytes(XMLElement& element, const uint8_t* start);
    ByteStep ReadTagFromBytes(XMLElement& element, const uint8_t* start);
    void MakeWideRoom(size_t count);
    bool Widen(const uint8_t* start, const uint8_t* end, size_t& at);
    void StartElement(XMLElement& element, int type);
    void DecodeValue(XMLElement& element);
    bool Fill();
    size_t DecodeChunk(size_t& bytePos, bool& firstChar, bool& byteSwap, wchar_t* out, size_t limit,
                       size_t& malformedLength) const;
    void SettleFile();
    void ReleaseHeldBack();
    void LeavePushBack();
    void PushBackText(const wchar_t* text, size_t length);
    void SkipSpaces();
    template <bool stopAtEquals>
    void AppendRun(std::wstring& target);
    void AppendTextRun(std::wstring& target);
    enum Taken { TAKEN_NONE, TAKEN_SOME, TAKEN_TAG_CLOSED };
    Taken TakeQuotedAttributes(XMLElement& element, bool& inAttribute);
    void AppendQuotedRun(std::wstring& target, wchar_t alsoStop);
    void ResetElement(XMLElement& element);
    std::wstring_view Decoded(std::wstring_view text, std::wstring& scratch) const;
    void StoreAttribute(XMLElement& element, std::wstring_view name, std::wstring_view value);
    // With entities false, the name and value hold no '&' and are not decoded.
    void FinishStartTag(XMLElement& element, std::wstring_view pendingName, std::wstring_view pendingValue,
                        bool entities = true);
    // The end of FinishStartTag, once the attributes are stored: an empty element's
    // end tag pushed back, and the section path.
    void EndStartTag(XMLElement& element, bool isEmpty);
    bool FinishEndTag(const XMLElement& element);
    // A start tag of ASCII bytes without '&', stored from the bytes as they stand.
    void StoreAsciiTag(XMLElement& element, const uint8_t* nameStart, const uint8_t* nameEnd,
                       const uint8_t* const* pieces, size_t count, bool slashAfterValue, bool spacedSlash);
    void StoreAsciiAttribute(XMLElement& element, const uint8_t* name, const uint8_t* nameEnd, const uint8_t* value,
                             const uint8_t* valueEnd);

    std::string mFileName;
    std::wstring mErrorText;
    int mLineNum = 0;
    bool mHasFailed = false;
    std::wstring mSection;
    int mEncoding = ENCODING_UTF8;
    bool mEncodingForced = false;
    bool mFirstChar = false;
    bool mByteSwap = false;
    bool mLowerCaseNames = false;
    bool mInvalidSequence = false;

    // The window being read.
    const wchar_t* mCur = nullptr;
    const wchar_t* mEnd = nullptr;
    // Set while the window is mPushBack; the main window waits in mMainCur/mMainEnd.
    bool mInPushBack = false;
    std::wstring mPushBack;
    const wchar_t* mMainCur = nullptr;
    const wchar_t* mMainEnd = nullptr;
    MainSource mMainSource = SOURCE_FILE;
    std::wstring mSourceText;
    // A '<' that ended a text element, left in the window for the next call
    // (or at the file position, when the text was read from the bytes).
    bool mLtHeldBack = false;
    bool mLtInBytes = false;

    // The whole file, the read position in it, and the decoded chunk with the
    // decoder's state at its start (to find the byte position of any character).
    bool mHaveFile = false;
    std::unique_ptr<uint8_t[]> mBytes;
    size_t mByteCount = 0;
    size_t mBytePos = 0;
    std::vector<wchar_t> mChunk;
    size_t mChunkChars = 0;
    size_t mChunkStartByte = 0;
    bool mChunkStartFirstChar = false;
    bool mChunkStartByteSwap = false;

    // Kept between calls so that their storage is reused.
    std::wstring mAttrName;
    std::wstring mAttrValue;
    std::wstring mNameScratch;
    std::wstring mValueScratch;
    std::wstring mTrimmedValue;
    std::wstring mTrimmedScratch;
    std::wstring mLowerName;
    std::wstring mDecodedValue;
    std::wstring mEndTag;
    // Names, values and text read from the bytes, decoded.
    std::vector<wchar_t> mWide;
    // Whether the bytes decoded to mWide since it was last cleared held an '&'.
    bool mWideAmpersand = false;
};

} // namespace Lume
