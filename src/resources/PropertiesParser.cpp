#include "resources/PropertiesParser.h"

#include <cstdint>

#include "resources/DescParser.h"
#include "resources/XMLParser.h"

// TEMPORARY stand-ins for the common helpers until app/common lands.
namespace {
std::wstring WStringToUpper(const std::wstring& text)
{
    std::wstring result(text);
    for (wchar_t& ch : result)
        if (ch >= L'a' && ch <= L'z')
            ch = wchar_t(ch - L'a' + L'A');
    return result;
}

std::string WStringToString(const std::wstring& text)
{
    std::string result;
    for (const wchar_t ch : text) {
        if (uint32_t(ch) > 0xFF)
            return std::string();
        result += char(ch);
    }
    return result;
}

std::wstring Utf8ToWide(const std::string& bytes)
{
    std::wstring result;
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
        if (extra < 0 || i + extra >= bytes.size() + (extra == 0 ? 1 : 0))
            break;
        uint32_t value = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k)
            value = (value << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        result += wchar_t(value & 0xFFFF);
        i += size_t(extra) + 1;
    }
    if (!result.empty() && result.front() == 0xFEFF)
        result.erase(0, 1);
    return result;
}
} // namespace

namespace Lume {

namespace {

std::wstring AttributeOf(const XMLElement& element, const wchar_t* name)
{
    const auto found = element.attributes.find(name);
    return found == element.attributes.end() ? std::wstring() : found->second;
}

std::string IdOf(const XMLElement& element)
{
    return WStringToString(AttributeOf(element, L"id"));
}

constexpr const wchar_t* kNotExpected = L"Element Not Expected '";

std::wstring Quoted(const wchar_t* what, const std::wstring& text)
{
    return what + text + L"'";
}

} // namespace

PropertiesParser::PropertiesParser(PropertiesHost* host) : mHost(host) {}

PropertiesParser::~PropertiesParser() = default;

bool PropertiesParser::ParseFile(const std::string& fileName)
{
    mXMLParser = std::make_unique<XMLParser>();
    mXMLParser->OpenFile(fileName, false);
    return ReadDocument();
}

bool PropertiesParser::ParseBuffer(const std::string& utf8Bytes)
{
    mXMLParser = std::make_unique<XMLParser>();
    mXMLParser->SetSourceText(Utf8ToWide(utf8Bytes));
    return ReadDocument();
}

void PropertiesParser::ReportError(const std::wstring& message)
{
    // The first error is the one worth showing; later ones are its consequences.
    if (mHasErrors)
        return;
    mHasErrors = true;
    mErrorText = message;
    if (mXMLParser == nullptr)
        return;
    if (mXMLParser->GetCurrentLineNum() > 0)
        mErrorText += L" on Line " + std::to_wstring(mXMLParser->GetCurrentLineNum());
    const std::string fileName = mXMLParser->GetFileName();
    if (!fileName.empty())
        mErrorText += L" in File '" + std::wstring(fileName.begin(), fileName.end()) + L"'";
}

bool PropertiesParser::Fail(const std::wstring& message)
{
    ReportError(message);
    return false;
}

bool PropertiesParser::NextElement(XMLElement& element)
{
    while (mXMLParser->NextElement(element)) {
        if (element.type != XMLElement::TYPE_INSTRUCTION)
            return true;
    }
    return false;
}

bool PropertiesParser::ReadDocument()
{
    if (!mXMLParser->HasFailed()) {
        XMLElement element;
        while (NextElement(element)) {
            if (element.type == XMLElement::TYPE_START) {
                bool readOk = false;
                if (element.value == L"Properties")
                    readOk = ReadPropertiesSection();
                else if (element.value == L"Dataroot")
                    readOk = ReadDataroot();
                else if (element.value == L"Workbook")
                    readOk = ReadWorkbook();
                else
                    ReportError(Quoted(L"Invalid Section '", element.value));
                if (!readOk)
                    break;
            } else if (element.type == XMLElement::TYPE_TEXT) {
                ReportError(Quoted(kNotExpected, element.value));
                break;
            }
        }
    }
    if (mXMLParser->HasFailed())
        ReportError(mXMLParser->GetErrorText());
    mXMLParser.reset();
    return !mHasErrors;
}

bool PropertiesParser::ReadChildren(const wchar_t* textMessage, const ChildReader& readChild)
{
    XMLElement element;
    while (NextElement(element)) {
        if (element.type == XMLElement::TYPE_START) {
            if (!readChild(element))
                return false;
        } else if (element.type == XMLElement::TYPE_TEXT) {
            return Fail(Quoted(textMessage, element.value));
        } else if (element.type == XMLElement::TYPE_END) {
            return true;
        }
    }
    return false;
}

bool PropertiesParser::ReadPropertiesSection()
{
    return ReadChildren(kNotExpected, [this](const XMLElement& child) { return ReadValue(child); });
}

bool PropertiesParser::ReadValue(const XMLElement& startTag)
{
    const std::wstring& name = startTag.value;
    if (name == L"StringArray") {
        std::vector<std::string> array;
        if (!ReadStringArray(array))
            return false;
        mHost->InsertStringArray(IdOf(startTag), array);
        return true;
    }
    if (name != L"String" && name != L"Boolean" && name != L"Integer" && name != L"Double")
        return Fail(Quoted(L"Invalid Section '", name));

    std::wstring text;
    if (!ReadElementText(text))
        return false;
    if (name == L"String") {
        mHost->SetString(IdOf(startTag), text);
    } else if (name == L"Boolean") {
        const std::wstring word = WStringToUpper(text);
        bool value = false;
        if (word == L"1" || word == L"YES" || word == L"ON" || word == L"TRUE")
            value = true;
        else if (word != L"0" && word != L"NO" && word != L"OFF" && word != L"FALSE")
            return Fail(Quoted(L"Invalid Boolean Value: '", word));
        mHost->SetBoolean(IdOf(startTag), value);
    } else if (name == L"Integer") {
        int value = 0;
        if (!StringToInt(text, value))
            return Fail(Quoted(L"Invalid Integer Value: '", text));
        mHost->SetInteger(IdOf(startTag), value);
    } else {
        double value = 0.0;
        if (!StringToDouble(text, value))
            return Fail(Quoted(L"Invalid Double Value: '", text));
        mHost->SetDouble(IdOf(startTag), value);
    }
    return true;
}

bool PropertiesParser::ReadElementText(std::wstring& out)
{
    out.clear();
    XMLElement element;
    while (NextElement(element)) {
        if (element.type == XMLElement::TYPE_TEXT)
            out = element.value;
        else if (element.type == XMLElement::TYPE_END)
            return true;
        else if (element.type == XMLElement::TYPE_START)
            return Fail(Quoted(L"Unexpected Section: '", element.value));
    }
    return false;
}

bool PropertiesParser::ReadStringArray(std::vector<std::string>& out)
{
    out.clear();
    return ReadChildren(kNotExpected, [this, &out](const XMLElement& child) {
        if (child.value != L"String")
            return Fail(Quoted(L"Invalid Section '", child.value));
        std::wstring text;
        if (!ReadElementText(text))
            return false;
        out.push_back(WStringToString(text));
        return true;
    });
}

bool PropertiesParser::ReadDataroot()
{
    return ReadChildren(kNotExpected, [this](const XMLElement& child) {
        if (child.value != L"Row")
            return Fail(Quoted(L"Invalid Section '", child.value));
        std::wstring id;
        std::wstring text;
        if (!ReadDatarootRow(id, text))
            return false;
        mHost->SetString(WStringToString(id), text);
        return true;
    });
}

bool PropertiesParser::ReadDatarootRow(std::wstring& id, std::wstring& text)
{
    id.clear();
    text.clear();
    return ReadChildren(L"Unexpected Element: '", [&](const XMLElement& child) {
        std::wstring* target = child.value == L"Id" ? &id : child.value == L"String" ? &text : nullptr;
        if (target == nullptr)
            return Fail(Quoted(L"Invalid Section '", child.value));
        return ReadElementText(*target);
    });
}

bool PropertiesParser::SkipElement(const XMLElement& startTag)
{
    return mXMLParser->SkipToEndTag(startTag);
}

bool PropertiesParser::ReadWorkbook()
{
    return ReadChildren(kNotExpected, [this](const XMLElement& child) {
        return child.value == L"Worksheet" ? ReadWorksheet() : SkipElement(child);
    });
}

bool PropertiesParser::ReadWorksheet()
{
    return ReadChildren(kNotExpected, [this](const XMLElement& child) {
        return child.value == L"Table" ? ReadTable() : SkipElement(child);
    });
}

bool PropertiesParser::ReadTable()
{
    return ReadChildren(kNotExpected, [this](const XMLElement& child) {
        if (child.value != L"Row")
            return SkipElement(child);
        std::wstring id;
        std::wstring text;
        if (!ReadTableRow(id, text))
            return false;
        // A row whose first cell is empty is a heading or a gap, not a text.
        if (!id.empty())
            mHost->SetString(WStringToString(id), text);
        return true;
    });
}

bool PropertiesParser::ReadTableRow(std::wstring& id, std::wstring& text)
{
    id.clear();
    text.clear();
    int cellCount = 0;
    return ReadChildren(kNotExpected, [&](const XMLElement& child) {
        if (child.value != L"Cell")
            return SkipElement(child);
        // Cells count by position: the id, the text, then anything else is ignored.
        ++cellCount;
        if (cellCount > 2)
            return SkipElement(child);
        return ReadCell(cellCount == 1 ? id : text);
    });
}

bool PropertiesParser::ReadCell(std::wstring& out)
{
    return ReadChildren(kNotExpected, [this, &out](const XMLElement& child) {
        return child.value == L"Data" ? ReadElementText(out) : SkipElement(child);
    });
}

} // namespace Lume
