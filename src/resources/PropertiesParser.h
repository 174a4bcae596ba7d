// Reads a properties or localized-text XML file (the "Properties", "Dataroot" and
// spreadsheet forms) and hands every value to the tables of a PropertiesHost.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Lume {

class Buffer;
class XMLElement;
class XMLParser;

// The five table operations the parser stores through; the application implements them.
class PropertiesHost {
public:
    virtual ~PropertiesHost() = default;
    virtual void SetString(const std::string& id, const std::wstring& value) = 0;
    virtual void SetBoolean(const std::string& id, bool value) = 0;
    virtual void SetInteger(const std::string& id, int value) = 0;
    virtual void SetDouble(const std::string& id, double value) = 0;
    // Keeps an array already stored under the id.
    virtual void InsertStringArray(const std::string& id, const std::vector<std::string>& value) = 0;
};

class PropertiesParser {
public:
    explicit PropertiesParser(PropertiesHost* host);
    virtual ~PropertiesParser();
    PropertiesParser(const PropertiesParser&) = delete;
    PropertiesParser& operator=(const PropertiesParser&) = delete;

    bool ParseFile(const std::string& fileName);
    // The buffer's bytes are UTF-8; a leading U+FEFF is dropped.
    bool ParseBuffer(const Buffer& buffer);
    std::wstring GetErrorText() const { return mErrorText; }

private:
    using ChildReader = std::function<bool(const XMLElement&)>;

    bool ReadDocument();
    bool NextElement(XMLElement& element);
    // Reads up to the end tag of the element just opened, handing each child start tag
    // to `readChild`; a text there is an error with the given message.
    bool ReadChildren(const wchar_t* textMessage, const ChildReader& readChild);
    bool ReadPropertiesSection();
    bool ReadElementText(std::wstring& out);
    bool ReadStringArray(std::vector<std::string>& out);
    bool ReadDataroot();
    bool ReadDatarootRow(std::wstring& id, std::wstring& text);
    bool ReadWorkbook();
    bool ReadWorksheet();
    bool ReadTable();
    bool ReadTableRow(std::wstring& id, std::wstring& text);
    bool ReadCell(std::wstring& out);
    bool SkipElement(const XMLElement& startTag);
    bool ReadValue(const XMLElement& startTag);
    void ReportError(const std::wstring& message);
    bool Fail(const std::wstring& message);

    PropertiesHost* mHost;
    std::unique_ptr<XMLParser> mXMLParser;
    std::wstring mErrorText;
    bool mHasErrors = false;
};

} // namespace Lume
