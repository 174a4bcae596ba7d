/*
 * Reads XML as a sequence of elements: each successful NextElement call delivers one start tag,
 * end tag, piece of text or instruction, while comments are skipped. Characters come first from a
 * push-back stack and then from the file, where ReadChar decodes them by the chosen encoding. The
 * names of the open elements are kept in mSection as a path joined by slashes, which end tags are
 * checked against. OpenFile or SetSourceText comes before the first NextElement. A false result
 * means either the end of the input or an error, and HasFailed tells the two apart.
 */
#include "resources/ReferenceXMLParser.h"

#include <algorithm>

#include "common/StringUtils.h"
#include "common/TextEncoding.h"

namespace Lume::Testing {

namespace {

constexpr wchar_t kByteOrderMark = 0xFEFF;
// Stands in for values above U+10FFFF in UTF-8 and for UTF-16 pairs that begin with a trail
// surrogate.
constexpr wchar_t kReplacementChar = 0xFFFD;

// The range 0x09 to 0x0D also takes in vertical tab and form feed, which the XML standard does not
// count as white space.
bool IsXMLSpace(wchar_t ch)
{
    return (ch >= 0x09 && ch <= 0x0D) || ch == 0x20;
}

bool EndsWith(const std::wstring& text, const wchar_t* tail, size_t tailLength)
{
    // The length test has to come first: the sizes are unsigned, so for a text shorter than the
    // tail the subtraction would wrap round to a huge position.
    return text.size() >= tailLength && text.compare(text.size() - tailLength, tailLength, tail) == 0;
}

// Most names and texts hold no entity; they are left alone rather than copied.
std::wstring Decoded(const std::wstring& text)
{
    return text.find(L'&') == std::wstring::npos ? text : WXMLDecodeString(text);
}

// Changes A to Z alone and leaves accented and other letters as they are, so the result does not
// depend on the locale.
wchar_t AsciiToLower(wchar_t ch)
{
    return (ch >= L'A' && ch <= L'Z') ? wchar_t(ch - L'A' + L'a') : ch;
}

} // namespace

ReferenceXMLParser::ReferenceXMLParser() = default;

ReferenceXMLParser::~ReferenceXMLParser() = default;

bool ReferenceXMLParser::OpenFile(const std::string& fileName, bool lowerCaseAttributeNames)
{
    if (!mFile.Open(fileName, "r")) {
        // No line has been read, so the line number is 0. Init is not reached on this path; it
        // would erase the error.
        mLineNum = 0;
        Fail(L"Unable to open file " + WidenString(fileName));
        return false;
    }
    // An encoding set by the caller before opening wins over whatever the file starts with.
    if (!mEncodingForced) {
        // Only a BOM tells the encoding: UTF-8 without one is read as single bytes.
        uint8_t start[3];
        int encoding = ENCODING_SINGLE_BYTE;
        // Peek leaves the bytes in place, and the readers drop the byte order mark later. If three
        // bytes cannot be had, the file is read as single bytes.
        if (mFile.Peek(start, 3) == 3) {
            if (start[0] == 0xEF && start[1] == 0xBB && start[2] == 0xBF)
                encoding = ENCODING_UTF8;
            else if ((start[0] == 0xFE && start[1] == 0xFF) || (start[0] == 0xFF && start[1] == 0xFE))
                encoding = ENCODING_UTF16;
        }
        SetEncoding(encoding);
    }
    mFileName = fileName;
    mLowerCaseNames = lowerCaseAttributeNames;
    // Sets mFirstChar again, which the readers need in order to recognise a byte order mark and
    // not deliver it as text.
    Init();
    return true;
}

void ReferenceXMLParser::SetSourceText(const std::wstring& text)
{
    Init();
    // Stored backwards because NextChar takes from the end: "ab" is kept as b, a. The text is
    // already decoded, so the encoding plays no part.
    mPushBack.assign(text.rbegin(), text.rend());
}

void ReferenceXMLParser::SetSourceText(const std::string& text)
{
    SetSourceText(WidenString(text));
}

void ReferenceXMLParser::SetEncoding(int encoding)
{
    // An unknown value is ignored and leaves the current encoding, and whether it is forced, as
    // they were.
    if (encoding < ENCODING_SINGLE_BYTE || encoding > ENCODING_UTF16_BE)
        return;
    mEncoding = encoding;
    mEncodingForced = true;
}

// Stores the bare message, without the line; a later call replaces the text of an earlier one.
void ReferenceXMLParser::Fail(const std::wstring& errorText)
{
    mHasFailed = true;
    mErrorText = errorText;
}

// Resets the reading state but not the file, its name or the encoding, which OpenFile has set by
// the time it calls this.
void ReferenceXMLParser::Init()
{
    mSection.clear();
    mErrorText.clear();
    mLineNum = 1;
    mHasFailed = false;
    mFirstChar = true;
    mByteSwap = false;
}

bool ReferenceXMLParser::ReadUTF8(int lead, wchar_t& ch)
{
    // Assumes the worst, so that each early return below reports an illegal character. The mark is
    // taken back at a plain end of input and when a character is complete.
    mInvalidSequence = true;
    if (lead < 0) {
        mInvalidSequence = false;
        return false;
    }
    uint32_t value = uint32_t(lead);
    if (lead >= 0x80) {
        // Rejects 0x80 to 0xBF, which can only continue a sequence, and leads from 0xFC up.
        if ((lead & 0xC0) != 0xC0 || lead >= 0xFC)
            return false;
        int continuations = 1;
        uint32_t payloadMask = 0x1F;
        // Each further set bit after the top two means one more byte to follow and one bit less of
        // payload in the lead. For E2 82 AC the lead gives two continuations and mask 0x0F, so the
        // value goes 0x02, 0x82, 0x20AC.
        for (uint32_t pattern = 0x20; (lead & pattern) != 0; pattern >>= 1) {
            ++continuations;
            payloadMask >>= 1;
        }
        value = uint32_t(lead) & payloadMask;
        int firstContinuation = 0;
        for (int i = 0; i < continuations; ++i) {
            const int next = mFile.ReadByte();
            // Input that ends inside a sequence counts as an illegal character, not as a normal
            // end.
            if (next < 0 || (next & 0xC0) != 0x80)
                return false;
            if (i == 0)
                firstContinuation = next;
            value = (value << 6) | uint32_t(next & 0x3F);
        }
        // Refuses values written with more bytes than they need. E0 9F BF, for example, would give
        // 0x7FF, which fits in two bytes. Beyond two-byte leads, the first continuation is enough
        // to tell.
        const bool overLong = (continuations == 1 && lead <= 0xC1) ||
                              (continuations == 2 && lead == 0xE0 && firstContinuation < 0xA0) ||
                              (continuations == 3 && lead == 0xF0 && firstContinuation < 0x90) ||
                              (continuations == 4 && lead == 0xF8 && firstContinuation < 0x88);
        if (overLong)
            return false;
        // wchar_t holds any code point here; what lies beyond Unicode is not one.
        if (value > 0x10FFFF)
            value = kReplacementChar;
    }
    // Surrogates belong to UTF-16 and are no characters by themselves; U+FFFE and U+FFFF are
    // refused with them.
    if ((value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF)
        return false;
    if (value == kByteOrderMark && mFirstChar) {
        // Cleared before the call below, so the function calls itself at most once for a mark, and
        // the caller gets the character after it.
        mFirstChar = false;
        return ReadUTF8(mFile.ReadByte(), ch);
    }
    ch = wchar_t(value);
    mInvalidSequence = false;
    return true;
}

bool ReferenceXMLParser::ReadUTF16(wchar_t& ch, bool bigEndian)
{
    auto readUnit = [this, bigEndian](uint32_t& unit) {
        const int first = mFile.ReadByte();
        const int second = first < 0 ? -1 : mFile.ReadByte();
        if (second < 0)
            return false;
        // The bytes 4E 2D give 0x4E2D in big-endian order and 0x2D4E in little-endian order.
        unit = bigEndian ? uint32_t(first << 8 | second) : uint32_t(second << 8 | first);
        return true;
    };
    uint32_t unit = 0;
    if (!readUnit(unit))
        return false;
    // Two units form one character beyond U+FFFF: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600.
    if (unit >= 0xD800 && unit <= 0xDFFF) {
        uint32_t trail = 0;
        if (!readUnit(trail) || trail < 0xDC00 || trail > 0xDFFF)
            return false;
        // A pair led by a trail surrogate names no character.
        unit = unit < 0xDC00 ? 0x10000 + ((unit - 0xD800) << 10) + (trail - 0xDC00) : kReplacementChar;
    }
    ch = wchar_t(unit);
    return true;
}

bool ReferenceXMLParser::ReadChar(wchar_t& ch)
{
    switch (mEncoding) {
    case ENCODING_SINGLE_BYTE: {
        const int byte = mFile.ReadByte();
        if (byte < 0)
            return false;
        ch = wchar_t(byte);
        return true;
    }
    case ENCODING_UTF8: {
        const int lead = mFile.ReadByte();
        // Markup is mostly ASCII, which needs none of the sequence checks.
        if (lead >= 0 && lead < 0x80) {
            mInvalidSequence = false;
            ch = wchar_t(lead);
            return true;
        }
        return ReadUTF8(lead, ch);
    }
    case ENCODING_UTF16:
        // The mark is looked for once, before the first unit, and consumed only if present.
        // Without one mByteSwap keeps the false from Init, which means little-endian.
        if (mFirstChar) {
            mFirstChar = false;
            uint8_t bom[2];
            if (mFile.Peek(bom, 2) == 2 && ((bom[0] == 0xFF && bom[1] == 0xFE) || (bom[0] == 0xFE && bom[1] == 0xFF))) {
                mByteSwap = bom[0] == 0xFE;
                mFile.ReadByte();
                mFile.ReadByte();
            }
        }
        return ReadUTF16(ch, mByteSwap);
    case ENCODING_UTF16_LE:
        return ReadUTF16(ch, false);
    default:
        return ReadUTF16(ch, true);
    }
}

bool ReferenceXMLParser::NextChar(wchar_t& ch)
{
    if (!mPushBack.empty()) {
        ch = mPushBack.back();
        mPushBack.pop_back();
    } else if (!mFile.IsOpen() || !ReadChar(ch)) {
        return false;
    }
    // Counted on delivery, so an error names the line of the last character read.
    if (ch == L'\n')
        ++mLineNum;
    return true;
}

void ReferenceXMLParser::PushBackText(const std::wstring& text)
{
    // Appended in reverse, so the first character of the text is delivered next, ahead of anything
    // already waiting.
    mPushBack.insert(mPushBack.end(), text.rbegin(), text.rend());
}

void ReferenceXMLParser::StoreAttribute(XMLElement& element, const std::wstring& name, const std::wstring& value) const
{
    if (!mLowerCaseNames) {
        element.attributes[name] = value;
        return;
    }
    std::wstring lowerName(name);
    std::transform(lowerName.begin(), lowerName.end(), lowerName.begin(), AsciiToLower);
    // Names that differ only in case meet here, and the later value replaces the earlier one.
    element.attributes[lowerName] = value;
}

// Runs at the closing '>'. The slash of an empty element may have ended up in one of three places:
// as an attribute name of its own in <a b="1" />, at the end of the last value in <a b="1"/>, or
// at the end of the element name in <a/>.
bool ReferenceXMLParser::FinishStartTag(XMLElement& element, std::wstring& attrName, std::wstring& attrValue)
{
    bool isEmpty = false;
    if (attrName == L"/") {
        isEmpty = true;
    } else if (!attrName.empty()) {
        const std::wstring name = Decoded(attrName);
        std::wstring value = Decoded(attrValue);
        StoreAttribute(element, name, value);
        attrValue.clear();
        if (!value.empty() && value.back() == L'/') {
            value.pop_back();
            // Overwrites the value stored just above: for <a b="1"/> that was "1/", and now it is
            // "1".
            StoreAttribute(element, name, Decoded(value));
            isEmpty = true;
        }
    } else if (!element.value.empty() && element.value.back() == L'/') {
        element.value.pop_back();
        isEmpty = true;
    }
    if (isEmpty)
        PushBackText(L"</" + element.value + L">");
    attrName.clear();
    if (!mSection.empty())
        mSection += L'/';
    mSection += element.value;
    return true;
}

bool ReferenceXMLParser::FinishEndTag(const XMLElement& element)
{
    const size_t slash = mSection.rfind(L'/');
    if (slash == std::wstring::npos && mSection.empty()) {
        Fail(L"Unexpected End");
        return false;
    }
    // The innermost open element is what follows the last slash. With mSection at
    // "Properties/String", the tag </Strin> is compared with "String" and fails; a correct tag
    // cuts the path back to "Properties".
    const std::wstring openName = slash == std::wstring::npos ? mSection : mSection.substr(slash + 1);
    if (openName != element.value) {
        Fail(L"End '" + element.value + L"' Doesn't Match Start '" + openName + L"'");
        return false;
    }
    mSection.resize(slash == std::wstring::npos ? 0 : slash);
    return true;
}

bool ReferenceXMLParser::NextElement(XMLElement& element)
{
    for (;;) {
        element.type = XMLElement::TYPE_NONE;
        // Taken before the tag changes the path, so a start tag carries the path of its parents,
        // while an end tag carries one that includes itself.
        element.section = mSection;
        element.value.clear();
        element.attributes.clear();
        element.instruction.clear();

        std::wstring attrName;
        std::wstring attrValue;
        bool spaceSeen = false;
        bool inQuotes = false;
        // Remembers that a quoted value is complete even if it is empty. Without it, in a="" b="1"
        // the empty attrValue would look as if the value were still to come.
        bool quoteClosed = false;
        bool inAttribute = false;
        bool afterEquals = false;

        for (bool finished = false; !finished;) {
            wchar_t ch = 0;
            if (!NextChar(ch)) {
                // With no element begun this is the normal end and no error is set; trailing white
                // space does not begin one. A half-read tag or a text that no '<' follows is an
                // error.
                if (mInvalidSequence)
                    Fail(L"Illegal Character");
                else if (element.type != XMLElement::TYPE_NONE)
                    Fail(L"Unexpected End of File");
                return false;
            }

            // Checked ahead of the markup rules below, so quotes and angle brackets inside a
            // comment mean nothing.
            if (element.type == XMLElement::TYPE_COMMENT) {
                element.instruction += ch;
                if (ch == L'>' && EndsWith(element.instruction, L"-->", 3)) {
                    element.instruction.resize(element.instruction.size() - 3);
                    finished = true;
                }
                continue;
            }
            if (element.type == XMLElement::TYPE_INSTRUCTION) {
                // The name goes to value up to the first white space, and all that follows goes to
                // instruction. <?xml version="1.0"?> gives the value "xml" and an instruction that
                // begins with the space.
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
                // Quotes around attribute values are dropped. In text the quote goes on to the
                // ordinary characters below and is kept.
                if (inTag)
                    continue;
            } else if (inQuotes) {
                // Kept literally: markup characters and whitespace inside quotes are data.
            } else if (ch == L'<') {
                if (element.type == XMLElement::TYPE_TEXT) {
                    // The '<' ends the text but belongs to the next tag, so it is put back for the
                    // next call.
                    mPushBack.push_back(ch);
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
                    FinishStartTag(element, attrName, attrValue);
                    break;
                }
                if (element.type == XMLElement::TYPE_END) {
                    if (!FinishEndTag(element))
                        return false;
                    break;
                }
                Fail(L"Unexpected '>'");
                // A slash directly after '<' makes an end tag. Elsewhere in a start tag it is
                // collected like an ordinary character, and FinishStartTag sorts it out.
                return false;
            } else if (ch == L'/' && element.type == XMLElement::TYPE_START && element.value.empty()) {
                element.type = XMLElement::TYPE_END;
                continue;
            } else if (ch == L'?' && element.type == XMLElement::TYPE_START && element.value.empty()) {
                element.type = XMLElement::TYPE_INSTRUCTION;
                continue;
            } else if (IsXMLSpace(ch)) {
                // White space is only noted here. It takes effect when another character follows,
                // so leading and trailing blanks vanish and an inner run turns into one space.
                if (!element.value.empty()) {
                    spaceSeen = true;
                    if (element.type == XMLElement::TYPE_START && element.value == L"!--")
                        element.type = XMLElement::TYPE_COMMENT;
                }
                continue;
            } else if (ch <= 0x20) {
                Fail(L"Illegal Character");
                return false;
            }

            // An ordinary character.
            if (element.type == XMLElement::TYPE_NONE)
                element.type = XMLElement::TYPE_TEXT;
            if (element.type != XMLElement::TYPE_START) {
                if (spaceSeen) {
                    element.value += L' ';
                    spaceSeen = false;
                }
                element.value += ch;
                continue;
            }
            if (spaceSeen) {
                if (!inAttribute) {
                    inAttribute = true;
                    // A space ends an attribute if a new name begins without '=' or if the value
                    // is complete. So a = "1" stays one attribute, while in <a b c="1"> the b is
                    // stored with an empty value.
                    afterEquals = false;
                } else if ((!afterEquals && ch != L'=') || (afterEquals && (!attrValue.empty() || quoteClosed))) {
                    StoreAttribute(element, Decoded(attrName), Decoded(attrValue));
                    attrName.clear();
                    attrValue.clear();
                    afterEquals = false;
                }
                spaceSeen = false;
            }
            if (!inAttribute) {
                element.value += ch;
            } else if (ch == L'=' && !(afterEquals && inQuotes)) {
                afterEquals = true;
                quoteClosed = false;
            } else if (afterEquals) {
                attrValue += ch;
            } else {
                attrName += ch;
            }
        }

        if (!attrName.empty())
            StoreAttribute(element, Decoded(attrName), Decoded(attrValue));
        // Decoded last, when tags have been recognised and matched by their raw names, so a
        // decoded character cannot act as markup.
        if (element.value.find(L'&') != std::wstring::npos)
            element.value = WXMLDecodeString(element.value);
        if (element.type != XMLElement::TYPE_COMMENT)
            return true;
    }
}

// Reads and discards what lies between, errors included in the checks as usual. For an empty
// element the queued end tag is found at once. False means that the input ended or failed first.
bool ReferenceXMLParser::SkipToEndTag(const XMLElement& startTag)
{
    XMLElement element;
    while (NextElement(element)) {
        if (element.type == XMLElement::TYPE_END && element.value == startTag.value)
            return true;
    }
    return false;
}

} // namespace Lume::Testing
