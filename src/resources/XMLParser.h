// The one XML reader: a pull tokenizer that hands out one element record at a time
// (start tag, end tag, text, instruction), decoding single-byte, UTF-8 and UTF-16 input.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "resources/FileBlockReader.h"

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
    std::map<std::wstring, std::wstring> attributes;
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
    bool NextChar(wchar_t& ch);
    bool ReadChar(wchar_t& ch);
    bool ReadUTF8(int lead, wchar_t& ch);
    bool ReadUTF16(wchar_t& ch, bool bigEndian);
    void PushBackText(const std::wstring& text);
    void StoreAttribute(XMLElement& element, const std::wstring& name, const std::wstring& value) const;
    bool FinishStartTag(XMLElement& element, std::wstring& attrName, std::wstring& attrValue);
    bool FinishEndTag(const XMLElement& element);

    std::string mFileName;
    std::wstring mErrorText;
    int mLineNum = 0;
    FileBlockReader mFile;
    bool mHasFailed = false;
    std::vector<wchar_t> mPushBack; // the last character is delivered first
    std::wstring mSection;
    int mEncoding = ENCODING_UTF8;
    bool mEncodingForced = false;
    bool mFirstChar = false;
    bool mByteSwap = false;
    bool mLowerCaseNames = false;
    bool mInvalidSequence = false;
};

} // namespace Lume
