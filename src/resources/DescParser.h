// The descriptor language: ';'-separated commands of words, quoted strings and
// parenthesized lists, with "Define"d names; derived classes handle the commands.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "resources/DataElement.h"
#include "resources/FileBlockReader.h"

namespace Lume {

class DescParser {
public:
    DescParser();
    virtual ~DescParser();
    DescParser(const DescParser&) = delete;
    DescParser& operator=(const DescParser&) = delete;

    bool LoadDescriptor(const std::string& fileName);
    bool ParseCommand(const std::wstring& command);
    bool ParseToList(const std::wstring& text, ListDataElement& target, bool insideList, size_t& pos);
    bool ResolveList(const ListDataElement& list, ListDataElement& out);

    static bool IsImmediate(const std::wstring& text);
    static std::wstring Unquote(const std::wstring& text);

    bool DataToString(const DataElement& element, std::wstring& out);
    bool DataToInt(const DataElement& element, int& out);
    bool DataToList(const DataElement& element, ListDataElement& out);
    bool DataToStringVector(const DataElement& element, std::vector<std::wstring>& out);
    bool DataToIntVector(const DataElement& element, std::vector<int>& out);
    bool DataToDoubleVector(const DataElement& element, std::vector<double>& out);

    const std::string& GetErrorText() const { return mErrorText; }
    int GetCurrentLine() const { return mCurrentLine; }

    // Stores the message and answers false, so callers can return its result.
    virtual bool Error(const std::string& message);
    virtual const DataElement* FindDefine(const std::wstring& name);
    virtual bool HandleCommand(const ListDataElement& command) = 0;

    // Deepest list nesting accepted; deeper input would exhaust the stack.
    static constexpr int kMaxListDepth = 256;

protected:
    // What the "Define" command does to the define table: false for a name that is an
    // immediate value, or when a list value does not resolve.
    bool Define(const std::wstring& name, const DataElement& value);

    std::string mErrorText;
    int mCurrentLine = 0;
    std::wstring mCurrentCommand;
    std::map<std::wstring, std::unique_ptr<DataElement>> mDefineMap;

private:
    bool ReadChar(wchar_t& ch);
    void CollectCommand();
    bool ResolveListAt(const ListDataElement& list, ListDataElement& out, int depth);

    FileBlockReader mFile;
    bool mWideFile = false;
    bool mInputEnded = false;
    int mLineCount = 0;
    int mListDepth = 0;
};

// Decimal, or hexadecimal after "0x"; an optional leading '-'; wraps in 32 bits.
bool StringToInt(std::wstring text, int& out);
// Digits with an optional '.' and fraction and an optional leading '-'; no exponent.
bool StringToDouble(std::wstring text, double& out);

} // namespace Lume
