/*
 * Pulls elements one at a time from an XMLParser and descends through the nesting, one Read method
 * per level. Each reader is entered just after its start tag was consumed and returns true once
 * the matching end tag has been consumed too. ParseFile and ParseBuffer differ only in the source;
 * ReadDocument then picks a reader by the top-level tag. A false result travels back up to
 * ReadDocument, which stops and adds a message if none was recorded. Values go to the host as they
 * are read, so those before an error stay stored.
 */
#include "resources/PropertiesParser.h"

#include "common/Buffer.h"
#include "common/QuotedText.h"
#include "common/StringUtils.h"
#include "resources/DescParser.h"
#include "resources/XMLParser.h"

namespace Lume {

namespace {

// A missing attribute reads as an empty string, the same as an empty one.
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

// The prefixes passed in end with the opening quote, so only the closing one is added here.
std::wstring Quoted(const wchar_t* what, const std::wstring& text)
{
    return what + QuotedText(text) + L"'";
}

} // namespace

PropertiesParser::PropertiesParser(PropertiesHost* host) : mHost(host) {}

// Defined here, where XMLParser is a complete type; the unique_ptr member can't delete it from the
// header's forward declaration.
PropertiesParser::~PropertiesParser() = default;

bool PropertiesParser::ParseFile(const std::string& fileName)
{
    mXMLParser = std::make_unique<XMLParser>();
    // A source that can't be read shows up as HasFailed, which ReadDocument checks before reading
    // anything.
    mXMLParser->OpenFile(fileName, false);
    return ReadDocument();
}

bool PropertiesParser::ParseBuffer(const Buffer& buffer)
{
    mXMLParser = std::make_unique<XMLParser>();
    mXMLParser->SetSourceText(buffer.Utf8ToWide());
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
        mErrorText += L" in File '" + WidenString(fileName) + L"'";
}

// Always false, so a reader can record the error and leave in one return statement.
bool PropertiesParser::Fail(const std::wstring& message)
{
    ReportError(message);
    return false;
}

// Instructions are dropped here, so no reader has to expect them. False means either the end of
// the input or a parser failure; HasFailed tells the two apart.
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
        // The loop goes on after a section that was read well, so one document may hold several,
        // even of different forms.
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
                if (!readOk) {
                    // A section cut off by the end of the input would otherwise pass as read.
                    if (!mXMLParser->HasFailed())
                        ReportError(L"Unexpected End of File");
                    break;
                }
            } else if (element.type == XMLElement::TYPE_TEXT) {
                ReportError(Quoted(kNotExpected, element.value));
                break;
            }
        }
    }
    if (mXMLParser->HasFailed())
        ReportError(mXMLParser->GetErrorText());
    // Released only after the last ReportError, which takes the line and file name from it.
    mXMLParser.reset();
    return !mHasErrors;
}

// The callback must consume its child through the child's end tag. Otherwise that end tag would be
// taken for the parent's, and the level would finish too early.
bool PropertiesParser::ReadChildren(const wchar_t* textMessage, const ChildReader& readChild)
{
    // Each level has its own element, so the start tag handed to the callback stays valid while
    // deeper levels read on.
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
    // The input ended before the end tag. No message is set here; ReadDocument supplies it.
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
        // Inserted only once the whole array was read, so an array that fails halfway is not
        // stored.
        mHost->InsertStringArray(IdOf(startTag), array);
        return true;
    }
    // Checked before the text is read, so an unknown tag is reported by its own name and not by an
    // error in its content.
    if (name != L"String" && name != L"Boolean" && name != L"Integer" && name != L"Double")
        return Fail(Quoted(L"Invalid Section '", name));

    std::wstring text;
    if (!ReadElementText(text))
        return false;
    if (name == L"String") {
        mHost->SetString(IdOf(startTag), text);
    } else if (name == L"Boolean") {
        // Folding the case lets "yes" and "Yes" both match; the error message shows the folded
        // word. An empty element matches neither list and is an error, not false.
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

// Reads a leaf element through its end tag. An element without text gives an empty string, and if
// several texts arrive the last one stays. A nested start tag is an error.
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
        // An empty String element still adds an entry, so the positions in the array match the
        // file.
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

// Id and String may come in either order because each is chosen by its tag. One that is missing
// stays empty from the clearing above the loop.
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

// Passes over everything inside the element up to its end tag, which satisfies what ReadChildren
// asks of a callback.
bool PropertiesParser::SkipElement(const XMLElement& startTag)
{
    return mXMLParser->SkipToEndTag(startTag);
}

// The spreadsheet readers skip tags they don't know, such as styles, where the other two forms
// reject them. Stray text between tags is still an error.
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
    // Kept outside the callback because that runs once per child. For cells "HELLO", "Good day"
    // and "note", the first fills the id, the second the text and the third is skipped.
    int cellCount = 0;
    return ReadChildren(kNotExpected, [&](const XMLElement& child) {
        // Children other than cells are skipped before the count, so they don't shift the
        // positions.
        if (child.value != L"Cell")
            return SkipElement(child);
        // Cells count by position: the id, the text, then anything else is ignored.
        ++cellCount;
        if (cellCount > 2)
            return SkipElement(child);
        return ReadCell(cellCount == 1 ? id : text);
    });
}

// A cell without Data leaves the output as the caller cleared it, yet it has been counted, so an
// empty first cell gives an empty id and not the next cell's text.
bool PropertiesParser::ReadCell(std::wstring& out)
{
    return ReadChildren(kNotExpected, [this, &out](const XMLElement& child) {
        return child.value == L"Data" ? ReadElementText(out) : SkipElement(child);
    });
}

} // namespace Lume
