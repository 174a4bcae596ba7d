// The XML reader as it was before it was rewritten for speed, kept unchanged
// (apart from its name) as the reference the differential test compares with.
#pragma once

#include <string>
#include <vector>

#include "resources/FileBlockReader.h"
#include "resources/XMLParser.h"

namespace Lume::Testing {

class ReferenceXMLParser {
public:
    enum Encoding {
        ENCODING_SINGLE_BYTE = 0,
        ENCODING_UTF8 = 1,
        ENCODING_UTF16 = 2, // byte order taken from the BOM, little-endian without one
        ENCODING_UTF16_LE = 3,
        ENCODING_UTF16_BE = 4,
    };

    ReferenceXMLParser();
    virtual ~ReferenceXMLParser();
    ReferenceXMLParser(const ReferenceXMLParser&) = delete;
    ReferenceXMLParser& operator=(const ReferenceXMLParser&) = delete;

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

} // namespace Lume::Testing
