/*
 * Reads a descriptor file, cuts it into commands at semicolons, parses each into a tree of tokens
 * and nested lists, and hands the tree to HandleCommand. CollectCommand fills mCurrentCommand and
 * the line counters, and LoadDescriptor passes the text on and stops at the first command that
 * fails. The DataTo functions turn elements into strings, numbers and lists, looking names up in
 * mDefineMap, which Define fills. Tokens keep their quotes through parsing, because the quotes
 * decide later whether a word is a literal or a name.
 */
#include "resources/DescParser.h"

#include <algorithm>
#include <cstdint>

#include "common/StringUtils.h"

namespace Lume {

namespace {

bool IsQuote(wchar_t ch)
{
    return ch == L'\'' || ch == L'"';
}

// How many list levels an element adds below the list that holds it.
int ListHeight(const DataElement& element)
{
    if (!element.mIsList)
        return 0;
    int deepest = 0;
    for (const auto& member : static_cast<const ListDataElement&>(element).mElements)
        deepest = std::max(deepest, ListHeight(*member));
    // An empty list counts 1. For (a (b c)) the token gives 0 and the inner list 1, so the result
    // is 2.
    return deepest + 1;
}

std::string DereferenceError(const std::wstring& name)
{
    return "Unable to Dereference \"" + WStringToString(name) + "\"";
}

} // namespace

DescParser::DescParser() = default;

DescParser::~DescParser() = default;

// The result is false in every case, so that callers can write `return Error(...)`. A later
// message replaces an earlier one.
bool DescParser::Error(const std::string& message)
{
    mErrorText = message;
    return false;
}

// Names are compared in upper case, as Define stores them, so Font and FONT are one name. The
// element stays owned by the map: defining the same name again destroys it, so the pointer must
// not be kept across a Define.
const DataElement* DescParser::FindDefine(const std::wstring& name)
{
    const auto found = mDefineMap.find(WStringToUpper(name));
    return found == mDefineMap.end() ? nullptr : found->second.get();
}

// A file that cannot be opened gives false with an empty error text. Defines from an earlier load
// are not cleared here and stay visible.
bool DescParser::LoadDescriptor(const std::string& fileName)
{
    mCurrentLine = 0;
    mErrorText.clear();
    if (!mFile.Open(fileName, "rb"))
        return false;

    uint8_t head[2];
    // A file shorter than two bytes fails the first test and is read as narrow; the bytes of head
    // are then not looked at.
    mWideFile = mFile.Peek(head, 2) == 2 &&
                ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF));
    // The archive layer's wide read takes the byte-order mark itself and keeps that order.
    if (mWideFile)
        mFile.Rewind();
    mInputEnded = false;
    mLineCount = 0;

    bool succeeded = true;
    // The end of input may arrive with a command already collected, so the last one needs no
    // semicolon: "a;b" runs both a and b. Empty commands, as in ";;", are passed over.
    while (succeeded && !mInputEnded) {
        CollectCommand();
        if (!mCurrentCommand.empty()) {
            succeeded = ParseCommand(mCurrentCommand);
            mCurrentCommand.clear();
        }
    }
    mCurrentCommand.clear();
    // From here on the line number is gone, so whoever reports an error with its line must read
    // mCurrentLine while the command is being handled.
    mCurrentLine = 0;
    mFile.Close();
    return succeeded;
}

bool DescParser::ReadChar(wchar_t& ch)
{
    if (mWideFile) {
        if (!mFile.ReadWideChar(ch))
            mInputEnded = true;
    } else {
        // In a narrow file each byte becomes one character; there is no multi-byte decoding.
        const int byte = mFile.ReadByte();
        if (byte < 0)
            mInputEnded = true;
        ch = wchar_t(byte);
    }
    return !mInputEnded;
}

// Appends characters up to the next semicolon, which is dropped, or to the end of input. The
// states are local, so each command starts outside quotes and at a line start; in "a; # note" the
// # therefore opens a comment, while in "a # note" it is ordinary text.
void DescParser::CollectCommand()
{
    bool inSingleQuotes = false;
    bool inDoubleQuotes = false;
    bool escapePending = false;
    bool commentLine = false;
    bool atLineStart = true;

    wchar_t ch = 0;
    while (ReadChar(ch)) {
        if (ch == L'\r')
            continue;
        if (ch == L'\n')
            ++mLineCount;
        if (commentLine) {
            // The line feed after a comment ends it, so the next line may be a comment too.
            if (ch == L'\n') {
                commentLine = false;
                atLineStart = true;
            }
            continue;
        }
        // Leading blanks and blank lines are dropped here, before quotes are considered, so this
        // also holds for the later lines of a command that spans several.
        if (atLineStart) {
            if (ch == L' ' || ch == L'\t' || ch == L'\n')
                continue;
            atLineStart = false;
            if (ch == L'#') {
                commentLine = true;
                continue;
            }
        }
        // This line feed is still appended below, which keeps the last word of one line apart from
        // the first word of the next.
        if (ch == L'\n')
            atLineStart = true;

        // The backslash is held back until the next character is known and then stored along with
        // it, since ParseToList interprets it. This way \' inside quotes does not close them and a
        // following semicolon stays text. Outside quotes a backslash is plain text here and does
        // not protect a semicolon.
        if (escapePending) {
            escapePending = false;
            mCurrentCommand += L'\\';
        } else if (ch == L'\\' && (inSingleQuotes || inDoubleQuotes)) {
            escapePending = true;
            continue;
        } else if (ch == L'\'' && !inDoubleQuotes) {
            inSingleQuotes = !inSingleQuotes;
        } else if (ch == L'"' && !inSingleQuotes) {
            inDoubleQuotes = !inDoubleQuotes;
        } else if (ch == L';' && !inSingleQuotes && !inDoubleQuotes) {
            return;
        }
        if (mCurrentCommand.empty())
            mCurrentLine = mLineCount + 1;
        mCurrentCommand += ch;
    }
}

bool DescParser::ParseCommand(const std::wstring& command)
{
    ListDataElement list;
    size_t pos = 0;
    mListDepth = 0;
    if (!ParseToList(command, list, false, pos))
        return false;
    // A command of nothing but separators, such as a lone comma, is accepted and does nothing.
    if (list.mElements.empty())
        return true;
    if (list.mElements.front()->mIsList)
        return Error("Missing Command");
    return HandleCommand(list);
}

// Parses until the text ends or, inside a list, until its closing parenthesis. `pos` is shared
// with the nested calls, so the outer call goes on right after the list. The text f (1, 2) 'a b'
// gives the token f, a list of two tokens, and one token with its quotes and its blank. On failure
// target may be partly filled.
bool DescParser::ParseToList(const std::wstring& text, ListDataElement& target, bool insideList, size_t& pos)
{
    bool inSingleQuotes = false;
    bool inDoubleQuotes = false;
    bool escape = false;
    SingleDataElement* current = nullptr;

    auto append = [&](wchar_t ch) {
        if (current == nullptr) {
            auto element = std::make_unique<SingleDataElement>();
            current = element.get();
            target.mElements.push_back(std::move(element));
        }
        current->mValue += ch;
    };

    while (pos < text.size()) {
        const wchar_t ch = text[pos++];
        if (escape) {
            escape = false;
            // The escaped character loses its meaning as a separator, quote or bracket, and the
            // backslash is dropped: a\,b is the single token a,b.
            append(ch);
        } else if (ch == L'\\') {
            escape = true;
        } else if (ch == L'\'' && !inDoubleQuotes) {
            inSingleQuotes = !inSingleQuotes;
            append(ch);
        } else if (ch == L'"' && !inSingleQuotes) {
            inDoubleQuotes = !inDoubleQuotes;
            append(ch);
        } else if (inSingleQuotes || inDoubleQuotes) {
            append(ch);
        } else if (ch == L')') {
            return insideList ? true : Error("Unexpected List End");
        } else if (ch == L'(') {
            // A list must be set off from the token before it: f (1) is accepted, f(1) is an
            // error.
            if (current != nullptr)
                return Error("Unexpected List Start");
            // mListDepth counts the lists open at this moment, not all lists of the command, and
            // so bounds the recursion below.
            if (mListDepth >= kMaxListDepth)
                return Error("List Nesting Too Deep");
            auto list = std::make_unique<ListDataElement>();
            ListDataElement& nested = *list;
            target.mElements.push_back(std::move(list));
            ++mListDepth;
            const bool parsed = ParseToList(text, nested, true, pos);
            --mListDepth;
            if (!parsed)
                return false;
        } else if (ch == L' ' || ch == L'\t' || ch == L'\n' || ch == L',') {
            current = nullptr;
        } else {
            append(ch);
        }
    }
    // Quotes are tested before the list, because an unclosed quote swallows the closing
    // parenthesis and is then the real cause.
    if (inSingleQuotes)
        return Error("Unterminated Single Quotes");
    if (inDoubleQuotes)
        return Error("Unterminated Double Quotes");
    if (insideList)
        return Error("Unterminated List");
    return true;
}

// Only the first character decides, so 3abc counts as immediate too. Such text is taken literally
// in lists, and Define refuses it as a name.
bool DescParser::IsImmediate(const std::wstring& text)
{
    if (text.empty())
        return false;
    const wchar_t first = text.front();
    return (first >= L'0' && first <= L'9') || first == L'-' || first == L'+' || IsQuote(first);
}

std::wstring DescParser::Unquote(const std::wstring& text)
{
    if (text.empty() || !IsQuote(text.front()))
        return text;
    const wchar_t quote = text.front();
    // With 'it''s' the outer quotes are dropped, the second of the inner pair is kept, and the
    // result is it's. The other kind of quote is copied like any character, so "it's" gives the
    // same.
    std::wstring result;
    bool afterQuote = false;
    for (const wchar_t ch : text) {
        // In a run of quote characters all but the first are kept, so '' gives '.
        if (ch != quote || afterQuote)
            result += ch;
        afterQuote = ch == quote;
    }
    return result;
}

bool DescParser::ResolveList(const ListDataElement& list, ListDataElement& out)
{
    return ResolveListAt(list, out, 1);
}

// Replaces each name in the list by a copy of its definition; `out` is left as it was on failure.
// A list must be resolved only once: 'abc' comes out as abc, which a second pass would take for a
// name.
bool DescParser::ResolveListAt(const ListDataElement& list, ListDataElement& out, int depth)
{
    // Built aside and moved in at the end, so `out` may be `list` itself.
    std::vector<std::unique_ptr<DataElement>> resolved;
    for (const auto& member : list.mElements) {
        if (member->mIsList) {
            if (depth >= kMaxListDepth)
                return Error("List Nesting Too Deep");
            auto nested = std::make_unique<ListDataElement>();
            if (!ResolveListAt(static_cast<const ListDataElement&>(*member), *nested, depth + 1))
                return false;
            resolved.push_back(std::move(nested));
            continue;
        }
        const std::wstring& value = static_cast<const SingleDataElement&>(*member).mValue;
        if (value.empty())
            continue;
        if (IsQuote(value.front())) {
            resolved.push_back(std::make_unique<SingleDataElement>(Unquote(value)));
        } else if (IsImmediate(value)) {
            resolved.push_back(member->Duplicate());
        } else {
            const DataElement* defined = FindDefine(value);
            if (defined == nullptr)
                return Error(DereferenceError(value));
            // A definition of height h placed in a list at this depth reaches level depth + h, so
            // depth 2 and height 2 make 4. Without this test, definitions built on each other
            // could exceed the limit the parser keeps.
            if (depth + ListHeight(*defined) > kMaxListDepth)
                return Error("List Nesting Too Deep");
            resolved.push_back(defined->Duplicate());
        }
    }
    out.mElements = std::move(resolved);
    return true;
}

// Values are fixed at the time of definition: lists are resolved now and a known name is replaced
// by a copy, so redefining that name later changes nothing here. An unknown single word is stored
// as it stands, whereas inside a list it is an error.
bool DescParser::Define(const std::wstring& name, const DataElement& value)
{
    if (IsImmediate(name))
        return false;
    std::unique_ptr<DataElement> stored;
    if (value.mIsList) {
        auto list = std::make_unique<ListDataElement>();
        if (!ResolveList(static_cast<const ListDataElement&>(value), *list))
            return false;
        stored = std::move(list);
    } else if (const DataElement* defined = FindDefine(static_cast<const SingleDataElement&>(value).mValue)) {
        stored = defined->Duplicate();
    } else {
        stored = value.Duplicate();
    }
    // The new value is complete before the old one is replaced, so a name may be defined from its
    // own earlier value.
    mDefineMap[WStringToUpper(name)] = std::move(stored);
    return true;
}

bool DescParser::DataToString(const DataElement& element, std::wstring& out)
{
    out.clear();
    if (element.mIsList)
        return false;
    const SingleDataElement* single = &static_cast<const SingleDataElement&>(element);
    // One lookup is enough, since Define has already followed names. A word with no definition is
    // not an error; it stands for itself.
    if (const DataElement* defined = FindDefine(single->mValue)) {
        if (defined->mIsList)
            return false;
        single = &static_cast<const SingleDataElement&>(*defined);
    }
    out = Unquote(single->mValue);
    return true;
}

bool DescParser::DataToInt(const DataElement& element, int& out)
{
    out = 0;
    std::wstring text;
    // Quotes are removed before the conversion, so '12' gives 12. On failure `out` is 0.
    return DataToString(element, text) && StringToInt(text, out);
}

bool DescParser::DataToList(const DataElement& element, ListDataElement& out)
{
    if (element.mIsList)
        return ResolveList(static_cast<const ListDataElement&>(element), out);
    const DataElement* defined = FindDefine(static_cast<const SingleDataElement&>(element).mValue);
    if (defined == nullptr || !defined->mIsList)
        return false;
    // Copied without resolving, because Define stored the list already resolved.
    out = static_cast<const ListDataElement&>(*defined);
    return true;
}

bool DescParser::DataToStringVector(const DataElement& element, std::vector<std::wstring>& out)
{
    out.clear();
    ListDataElement resolved;
    // Points at the local list or straight at the stored definition, which saves copying the
    // latter. `out` is empty on every failure.
    const ListDataElement* list = &resolved;
    if (!element.mIsList) {
        const std::wstring& name = static_cast<const SingleDataElement&>(element).mValue;
        const DataElement* defined = FindDefine(name);
        if (defined == nullptr)
            return Error(DereferenceError(name));
        if (!defined->mIsList)
            return false;
        list = static_cast<const ListDataElement*>(defined);
    } else if (!ResolveList(static_cast<const ListDataElement&>(element), resolved)) {
        return false;
    }
    for (const auto& member : list->mElements) {
        if (member->mIsList) {
            out.clear();
            return false;
        }
        out.push_back(static_cast<const SingleDataElement&>(*member).mValue);
    }
    return true;
}

namespace {

template <typename Number, typename Convert>
bool ConvertStrings(const std::vector<std::wstring>& texts, std::vector<Number>& out, Convert convert)
{
    for (const std::wstring& text : texts) {
        Number number{};
        // Stops at the first text that does not convert and keeps the numbers before it: 1, x, 3
        // leaves only 1 in `out`. Callers must not use `out` after false.
        if (!convert(text, number))
            return false;
        out.push_back(number);
    }
    return true;
}

} // namespace

bool DescParser::DataToIntVector(const DataElement& element, std::vector<int>& out)
{
    out.clear();
    std::vector<std::wstring> texts;
    return DataToStringVector(element, texts) &&
           ConvertStrings(texts, out, [](const std::wstring& text, int& n) { return StringToInt(text, n); });
}

bool DescParser::DataToDoubleVector(const DataElement& element, std::vector<double>& out)
{
    out.clear();
    std::vector<std::wstring> texts;
    return DataToStringVector(element, texts) &&
           ConvertStrings(texts, out, [](const std::wstring& text, double& n) { return StringToDouble(text, n); });
}

bool StringToInt(std::wstring text, int& out)
{
    out = 0;
    if (text.empty())
        return false;
    const bool negative = text.front() == L'-';
    // Unsigned arithmetic wraps in 32 bits as the format expects, without overflow.
    uint32_t value = 0;
    uint32_t base = 10;
    for (size_t i = negative ? 1 : 0; i < text.size(); ++i) {
        const wchar_t ch = text[i];
        uint32_t digit = 0;
        if (ch >= L'0' && ch <= L'9') {
            digit = uint32_t(ch - L'0');
        } else if (base == 16 && ch >= L'a' && ch <= L'f') {
            digit = uint32_t(ch - L'a' + 10);
        } else if (base == 16 && ch >= L'A' && ch <= L'F') {
            digit = uint32_t(ch - L'A' + 10);
        } else if ((ch == L'x' || ch == L'X') && i == 1 && value == 0) {
            // The prefix is accepted only as the second character after a zero: 0x1F sets base 16
            // at the x, then goes 1, 1 * 16 + 15 = 31.
            base = 16;
            continue;
        } else {
            return false;
        }
        value = value * base + digit;
    }
    // Values past the signed range wrap, so 4294967295 gives -1; negation is done unsigned for the
    // same reason.
    out = static_cast<int>(negative ? 0u - value : value);
    return true;
}

bool StringToDouble(std::wstring text, double& out)
{
    // The narrow converter is the one rule for decimals; a character it could
    // not see after narrowing is no digit anyway.
    out = 0.0;
    std::string narrow;
    narrow.reserve(text.size());
    for (const wchar_t c : text) {
        if (c <= 0 || c > 0x7F)
            return false;
        narrow += char(c);
    }
    // The std::string argument selects the narrow overload, not this function again.
    return StringToDouble(narrow, out);
}

} // namespace Lume
