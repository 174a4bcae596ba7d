// The manifest half of the resource manager: reading the XML into records.

#include "resources/ResourceManager.h"

#include "common/Format.h"
#include "common/Log.h"
#include "common/PathUtils.h"
#include "common/QuotedText.h"
#include "common/StringUtils.h"
#include "common/TextEncoding.h"
#include "resources/ResourceHost.h"
#include "resources/XMLParser.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <cwctype>
#include <memory>

namespace Lume {

namespace {

// Tests the codes directly (space and 0x09 to 0x0D), so the answer does not change with the
// locale.
bool IsBlank(wchar_t c)
{
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

// The pointer leads into the element's own map, so it is good only until the element is changed or
// read into again. Null means that the attribute is absent; an empty value gives a pointer to an
// empty string, and callers rely on the difference.
const std::wstring* FindAttribute(const XMLElement& element, const wchar_t* name)
{
    const auto found = element.attributes.find(name);
    return found == element.attributes.end() ? nullptr : &found->second;
}

// Only presence counts: nopal="0" sets the flag just as nopal="" does.
bool HasAttribute(const XMLElement& element, const wchar_t* name)
{
    return FindAttribute(element, name) != nullptr;
}

// An absent attribute and an empty one both come back as the empty string here; use FindAttribute
// where the two must be told apart.
std::string NarrowAttribute(const XMLElement& element, const wchar_t* name)
{
    const std::wstring* value = FindAttribute(element, name);
    return value ? WStringToString(*value) : std::string();
}

// Text of the file inside a message: UTF-8, cut short when it is long.
std::string Quoted(const std::wstring& text)
{
    return WideToUtf8(QuotedText(text));
}

// Names (paths, ids, prefixes) are narrow texts of one byte a character, as the
// archives and folders hold them: the name of an attribute holding a character
// beyond that range, or nullptr when every name can be held.
const wchar_t* AttributeBeyondLatin1(const XMLElement& element)
{
    // Only attributes kept as narrow strings are listed. The rest are read as numbers, flags or
    // keywords, so a wide character there cannot damage a name. An attribute that ends up in a
    // std::string path or id belongs in this table.
    static constexpr const wchar_t* kNames[] = {L"path",    L"id",    L"alphaimage", L"alphagrid",
                                                L"variant", L"image", L"tags",       L"idprefix"};
    for (const wchar_t* name : kNames) {
        const std::wstring* value = FindAttribute(element, name);
        if (value != nullptr)
            for (const wchar_t c : *value)
                if (uint32_t(c) > 0xFF)
                    return name;
    }
    return nullptr;
}

// Leading blanks, an optional sign, decimal digits up to the first other
// character; no digits give 0 and values beyond the int range are clamped.
int ReadInteger(const wchar_t* text, const wchar_t* end)
{
    while (text != end && IsBlank(*text))
        ++text;
    // One sign at most is taken: "  -12px" gives -12, while "--5" stops at the second sign and
    // gives 0.
    bool negative = false;
    if (text != end && (*text == L'-' || *text == L'+'))
        negative = *text++ == L'-';
    int64_t value = 0;
    for (; text != end && *text >= L'0' && *text <= L'9'; ++text) {
        // Clamping after every digit keeps the 64-bit value from overflowing however long the text
        // is. The ceiling is INT_MAX + 1, not INT_MAX, so that "-2147483648" can still reach
        // INT_MIN; the positive case is cut back to INT_MAX at the end.
        value = value * 10 + (*text - L'0');
        if (value > int64_t(INT_MAX) + 1)
            value = int64_t(INT_MAX) + 1;
    }
    if (negative)
        return int(-value);
    return value > INT_MAX ? INT_MAX : int(value);
}

int ReadInteger(const std::wstring& text)
{
    return ReadInteger(text.data(), text.data() + text.size());
}

// Each number starts just after the previous comma; an empty text is one 0.
std::vector<int> ReadIntegerList(const std::wstring& text)
{
    // Empty pieces count as 0 and keep their place, so positions in the list still match frame
    // numbers: "10,,5" gives 10, 0, 5 and "3," gives 3, 0.
    std::vector<int> values;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(L',', start);
        const size_t stop = comma == std::wstring::npos ? text.size() : comma;
        values.push_back(ReadInteger(text.data() + start, text.data() + stop));
        if (comma == std::wstring::npos)
            return values;
        start = comma + 1;
    }
}

// Leading blanks and a decimal or exponent form; false when no number starts there.
bool ReadReal(const std::wstring& text, double& value)
{
    // On failure value is left alone, so a caller can pass a field that already holds its default.
    const std::string narrow = WStringToString(text);
    const char* at = narrow.c_str();
    const char* end = at + narrow.size();
    while (at != end && IsBlank(wchar_t(*at)))
        ++at;
    bool negative = false;
    if (at != end && (*at == '+' || *at == '-'))
        negative = *at++ == '-';
    // std::from_chars takes a leading minus but no plus, so the sign is read by hand above. A
    // second sign must be refused here, or "+-1" would pass as -1.
    if (at == end || *at == '+' || *at == '-')
        return false;
    double parsed = 0.0;
    if (std::from_chars(at, end, parsed).ec != std::errc())
        return false;
    value = negative ? -parsed : parsed;
    return true;
}

// Leading blanks, an optional sign and "0x", hexadecimal digits; false when none.
bool ReadHex(const std::wstring& text, uint32_t& value)
{
    size_t at = 0;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == L'+' || text[at] == L'-'))
        negative = text[at++] == L'-';
    // The mask keeps the character within range for HexDigitValue, but it also folds wide
    // characters onto ASCII ones: U+0131 would become '1'. The test against 0x80 rejects those.
    const auto hexDigit = [&](size_t i) { return i < text.size() && HexDigitValue(char(text[i] & 0x7F)) >= 0 &&
                                                 text[i] < 0x80; };
    // The "0x" is skipped only when a hexadecimal digit follows it. In "0xg" the 0 is itself the
    // number, and the result is 0 rather than a failure.
    if (at + 1 < text.size() && text[at] == L'0' && (text[at + 1] == L'x' || text[at + 1] == L'X') &&
        hexDigit(at + 2))
        at += 2;
    if (!hexDigit(at))
        return false;
    uint64_t parsed = 0;
    // The value saturates instead of wrapping: "1FFFFFFFF" gives 0xFFFFFFFF. It never exceeds 32
    // bits before the shift, so the shifted value fits easily in 64.
    for (; hexDigit(at); ++at)
        parsed = std::min<uint64_t>((parsed << 4) | uint64_t(HexDigitValue(char(text[at]))), UINT32_MAX);
    // A minus sign wraps modulo 2^32, so "-1" gives 0xFFFFFFFF.
    value = negative ? uint32_t(0u - uint32_t(parsed)) : uint32_t(parsed);
    return true;
}

// An unknown word returns the same value as "none"; only valid tells them apart. Letter case is
// folded for A to Z alone, so "PingPong" is accepted.
int ReadAnimationKind(const std::wstring& text, bool& valid)
{
    const std::wstring lower = [&] {
        std::wstring folded = text;
        for (wchar_t& c : folded)
            if (c >= L'A' && c <= L'Z')
                c = wchar_t(c - L'A' + L'a');
        return folded;
    }();
    valid = true;
    if (lower == L"none")
        return ImageAnimInfo::AnimType_None;
    if (lower == L"once")
        return ImageAnimInfo::AnimType_Once;
    if (lower == L"loop")
        return ImageAnimInfo::AnimType_Loop;
    if (lower == L"pingpong")
        return ImageAnimInfo::AnimType_PingPong;
    valid = false;
    return ImageAnimInfo::AnimType_None;
}

// Rows and columns divide the image into cels; below 1 they would divide by zero.
// The most cels (rows x cols) an image's grid may have.
constexpr int64_t kMostCels = 65536;

// Text without digits reads as 0 and so also ends up as 1, with a line in the log; the manifest
// does not fail over it.
int AtLeastOne(int value, const char* what, const std::string& id)
{
    if (value >= 1)
        return value;
    LogFormat("Image resource %s: %s %d is taken as 1", id.c_str(), what, value);
    return 1;
}

// An element built in code for the on-demand definitions.
XMLElement PathElement(const std::string& key)
{
    // With path and id both given, the usual parse operations can take this element as if it came
    // from a manifest. They look only at the attributes, so the element's name is not filled in.
    XMLElement element;
    element.type = XMLElement::TYPE_START;
    element.attributes[L"path"] = WidenString(key);
    element.attributes[L"id"] = WidenString(key);
    return element;
}

} // namespace

bool ResourceManager::ParseResourcesFile(const std::string& fileName)
{
    // The parser belongs to this call and mXMLParser merely borrows it while the manifest is read.
    // Fail takes line and file from that pointer, so it must be null again before the parser is
    // destroyed.
    auto parser = std::make_unique<XMLParser>();
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        mXMLParser = parser.get();
        mParseName.clear();
    }
    // Parsing still goes on to DoParse, which gives the result. The first failure of a thread is
    // the one kept, so this message is not replaced by the complaints about missing content that
    // may follow.
    if (!parser->OpenFile(fileName, false))
        Fail("Resource file not found: " + fileName);
    const bool result = DoParse();
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mXMLParser = nullptr;
    return result;
}

bool ResourceManager::ParseResourcesText(const std::string& text, const std::string& name)
{
    auto parser = std::make_unique<XMLParser>();
    parser->SetSourceText(text);
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        mXMLParser = parser.get();
        // Text in memory has no file name of its own; while this is set, Fail puts it into
        // messages in place of the parser's file name.
        mParseName = name;
    }
    const bool result = DoParse();
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mXMLParser = nullptr;
    mParseName.clear();
    return result;
}

bool ResourceManager::ReparseResourcesFile(const std::string& fileName)
{
    // The earlier setting is put back, not simply false, so a caller that had already allowed
    // redefinitions keeps them. The switch acts through ParseOrRedefine, which images, sounds and
    // fonts use; a music or particle id defined twice fails even here.
    const bool previous = mAllowAlreadyDefinedResources;
    mAllowAlreadyDefinedResources = true;
    const bool result = ParseResourcesFile(fileName);
    mAllowAlreadyDefinedResources = previous;
    return result;
}

// False means either the end of the input or a parser error; callers ask HasFailed to learn which.
// mXMLParser must be set, so this can be called only during a parse.
bool ResourceManager::NextElement(XMLElement& element)
{
    return mXMLParser->NextElement(element);
}

bool ResourceManager::DoParse()
{
    if (!mXMLParser->HasFailed()) {
        XMLElement element;
        // Whatever precedes the first start tag is skipped; that tag has to be ResourceManifest.
        for (;;) {
            if (!NextElement(element)) {
                Fail(WideToUtf8(mXMLParser->GetErrorText()));
                break;
            }
            if (element.type == XMLElement::TYPE_START) {
                if (element.value == L"ResourceManifest")
                    return DoParseResources();
                break;
            }
        }
    }
    Fail("Expecting ResourceManifest tag");
    return DoParseResources();
}

bool ResourceManager::DoParseResources()
{
    // A manifest cut short between two records reads as well-formed up to its
    // end: only the missing end tag tells it from a whole one.
    bool closed = false;
    if (!mXMLParser->HasFailed()) {
        XMLElement element;
        // ParseResources consumes the end tag of its own section, so an end tag seen in this loop
        // is that of the manifest itself.
        while (NextElement(element)) {
            if (element.type == XMLElement::TYPE_END) {
                closed = true;
            } else if (element.type == XMLElement::TYPE_START) {
                if (element.value != L"Resources") {
                    Fail("Invalid Section '" + Quoted(element.value) + "'");
                    break;
                }
                const std::string group = NarrowAttribute(element, L"id");
                {
                    std::lock_guard<std::recursive_mutex> lock(mMutex);
                    mCurResGroup = group;
                    mCurResGroupAttributes = XMLAttributes(element.attributes.begin(), element.attributes.end());
                    // The pointer stays good while other groups are added, because std::map does
                    // not move its elements. A group named again in a later section gets its
                    // existing list back and is extended.
                    mCurResGroupList = &mResGroupMap[group];
                }
                if (group.empty()) {
                    Fail("No id specified.");
                    break;
                }
                if (!ParseResources())
                    break;
            } else if (element.type == XMLElement::TYPE_TEXT) {
                Fail("Element Not Expected '" + Quoted(element.value) + "'");
                break;
            }
        }
    }
    // A section may stop with false without recording anything when the parser itself failed, so
    // the parser's text is recorded here. The missing end tag is reported only if nothing else
    // went wrong: after an early break closed is false too, but that is not the cause.
    if (mXMLParser->HasFailed())
        Fail(WideToUtf8(mXMLParser->GetErrorText()));
    else if (!closed && !HadError())
        Fail("Unexpected end of file: ResourceManifest not closed");
    return !HadError();
}

bool ResourceManager::ParseResources()
{
    XMLElement element;
    // Reads one section up to its end tag, which is the only way to answer true. Each record is a
    // start tag followed directly by its end tag; nested elements or text inside a record are
    // refused.
    while (NextElement(element)) {
        if (element.type == XMLElement::TYPE_START) {
            bool parsed = false;
            // This refers into element, so it must not be used once the next element has been read
            // into it.
            const std::wstring& name = element.value;
            if (name == L"Image")
                parsed = ParseImageResource(element);
            else if (name == L"Sound")
                parsed = ParseSoundResource(element);
            else if (name == L"Font")
                parsed = ParseFontResource(element);
            else if (name == L"SetDefaults")
                parsed = ParseSetDefaults(element);
            else if (name == L"Music")
                parsed = ParseMusicResource(element);
            else if (name == L"Particle")
                parsed = ParseParticleResource(element);
            else
                return Fail("Invalid Section '" + Quoted(name) + "'");
            if (!parsed)
                return false;
            // No Fail is needed here: DoParseResources records the parser's error or, if the input
            // merely ended, the unclosed manifest.
            if (!NextElement(element))
                return false;
            if (element.type != XMLElement::TYPE_END)
                return Fail("Unexpected element found.");
        } else if (element.type == XMLElement::TYPE_TEXT) {
            return Fail("Element Not Expected '" + Quoted(element.value) + "'");
        } else if (element.type == XMLElement::TYPE_END) {
            return true;
        }
    }
    if (!mXMLParser->HasFailed())
        return Fail("Unexpected end of file in section '" + QuotedText(mCurResGroup) + "'");
    return false;
}

// On success the map and the current group's list both point to res, and the caller must give up
// its ownership. On failure neither does. A duplicate id fails only after path, attributes and id
// are filled in, because ParseOrRedefine copies them from there.
bool ResourceManager::ParseCommonResource(XMLElement& element, BaseRes* res, ResMap& map)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // Cleared first, so that afterwards it tells a duplicate id from the other reasons to fail.
    mHadAlreadyDefinedError = false;
    if (const wchar_t* name = AttributeBeyondLatin1(element))
        return Fail("Name beyond Latin-1 in " + WideToUtf8(name) + " '" +
                    Quoted(*FindAttribute(element, name)) + "'");
    const std::wstring* pathValue = FindAttribute(element, L"path");
    if (pathValue == nullptr || pathValue->empty())
        return Fail("No path specified.");

    res->mXMLAttributes = XMLAttributes(element.attributes.begin(), element.attributes.end());
    res->mFromProgram = false;
    const std::string path = WStringToString(*pathValue);
    // A path starting with "!" is a marker, not a file, and stays without the default path;
    // ParseFontResource depends on finding "!sys:" at its very start. Any other path is appended:
    // default "images/" and "logo" give "images/logo".
    if ((*pathValue)[0] == L'!') {
        res->mPath = path;
        res->mFromProgram = path == "!program";
    } else {
        res->mPath = mDefaultPath + path;
    }

    // Without an id attribute the name comes from the path. The default prefix goes in front
    // either way, so prefix "IMAGE_" and id "LOGO" define "IMAGE_LOGO".
    const std::wstring* idValue = FindAttribute(element, L"id");
    const std::string id =
        mDefaultIdPrefix + (idValue ? WStringToString(*idValue) : GetFileName(res->mPath, true));
    res->mResGroup = mCurResGroup;
    res->mId = id;

    // emplace leaves an existing record untouched, and the list is extended only after it
    // succeeds, so a refused record does not enter the group.
    if (!map.emplace(id, res).second) {
        mHadAlreadyDefinedError = true;
        return Fail("Resource already defined.");
    }
    CurrentGroupList().push_back(res);
    return true;
}

ResourceManager::BaseRes* ResourceManager::ParseOrRedefine(XMLElement& element, BaseRes* fresh, ResMap& map)
{
    if (ParseCommonResource(element, fresh, map))
        return fresh;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // Only a duplicate id can be turned into a redefinition; a missing path, for instance, stays a
    // failure even while redefinitions are allowed.
    if (!mHadAlreadyDefinedError || !mAllowAlreadyDefinedResources)
        return nullptr;
    // Redefinition: the existing record takes the new path and attributes.
    ClearThreadError();
    // The id is known to be in the map, so this finds the old record and does not insert one. Its
    // group and anything already loaded stay as they are; fresh remains the caller's and is
    // dropped there.
    BaseRes* res = map[fresh->mId];
    res->mPath = fresh->mPath;
    res->mXMLAttributes = fresh->mXMLAttributes;
    return res;
}

bool ResourceManager::ParseSoundResource(XMLElement& element)
{
    auto fresh = std::make_unique<SoundRes>(mHost);
    auto* res = static_cast<SoundRes*>(ParseOrRedefine(element, fresh.get(), mSoundMap));
    if (res == nullptr)
        return false;
    // Ownership passes to the map only if the new record went into it. On a redefinition res is
    // the old record, and the unused new one is freed when this function returns.
    if (res == fresh.get())
        fresh.release();

    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // A volume that is no number leaves the field as it was, which is -1.0 for a new record. A pan
    // without digits, in contrast, sets 0.
    if (const std::wstring* volume = FindAttribute(element, L"volume"))
        ReadReal(*volume, res->mVolume);
    if (const std::wstring* pan = FindAttribute(element, L"pan"))
        res->mPanning = ReadInteger(*pan);
    return true;
}

bool ResourceManager::ParseMusicResource(XMLElement& element)
{
    auto res = std::make_unique<BaseRes>();
    if (!ParseCommonResource(element, res.get(), mMusicMap))
        return false;
    // A plain BaseRes starts with type 0, which is ResType_Image, so the type has to be set here.
    res.release()->mType = ResType_Music;
    return true;
}

bool ResourceManager::ParseImageResource(XMLElement& element)
{
    auto fresh = std::make_unique<ImageRes>();
    auto* res = static_cast<ImageRes*>(ParseOrRedefine(element, fresh.get(), mImageMap));
    if (res == nullptr)
        return false;
    if (res == fresh.get())
        fresh.release();

    // Asked before the lock is taken, so that the host is not called under mMutex. Without a host
    // the image counts as not 3D.
    const bool is3D = mHost != nullptr && mHost->Is3DAccelerated();
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // The flags are assigned whether or not their attribute is present, so a redefinition resets
    // them. The valued attributes further down are different: when absent, they keep what the
    // record already had.
    res->mPalletize = !HasAttribute(element, L"nopal");
    res->mA4R4G4B4 = HasAttribute(element, L"a4r4g4b4");
    res->mDDSurface = HasAttribute(element, L"ddsurface");
    res->mPurgeBits = HasAttribute(element, L"nobits") || (is3D && HasAttribute(element, L"nobits3d")) ||
                      (!is3D && HasAttribute(element, L"nobits2d"));
    res->mA8R8G8B8 = HasAttribute(element, L"a8r8g8b8");
    res->mMinimizeSubdivisions = HasAttribute(element, L"minsubdivide");
    res->mAutoFindAlpha = !HasAttribute(element, L"noalpha");

    if (const std::wstring* alphaImage = FindAttribute(element, L"alphaimage"))
        res->mAlphaImage = mDefaultPath + WStringToString(*alphaImage);
    if (const std::wstring* alphaColor = FindAttribute(element, L"alphacolor"))
        ReadHex(*alphaColor, res->mAlphaColor);
    if (const std::wstring* variant = FindAttribute(element, L"variant"))
        res->mVariant = WStringToString(*variant);
    if (const std::wstring* alphaGrid = FindAttribute(element, L"alphagrid"))
        res->mAlphaGridImage = mDefaultPath + WStringToString(*alphaGrid);
    if (const std::wstring* rows = FindAttribute(element, L"rows"))
        res->mRows = AtLeastOne(ReadInteger(*rows), "rows", res->mId);
    if (const std::wstring* cols = FindAttribute(element, L"cols"))
        res->mCols = AtLeastOne(ReadInteger(*cols), "cols", res->mId);
    if (const std::wstring* cell = FindAttribute(element, L"cell"))
        res->mCell = ReadInteger(*cell);
    // Every cel has its frame tables and its piece of the image: a grid past
    // this many is a mistake, not an animation.
    if (int64_t(res->mRows) * int64_t(res->mCols) > kMostCels)
        return Fail(FormatString("Too many cels: rows %d x cols %d is more than %d.", res->mRows, res->mCols,
                                 int(kMostCels)));

    int animType = ImageAnimInfo::AnimType_None;
    if (const std::wstring* anim = FindAttribute(element, L"anim")) {
        bool valid = false;
        animType = ReadAnimationKind(*anim, valid);
        if (!valid)
            return Fail("Invalid animation type.");
    }
    res->mAnimInfo.mAnimType = animType;
    if (animType == ImageAnimInfo::AnimType_None)
        return true;

    ImageAnimInfo& info = res->mAnimInfo;
    int beginDelay = 0;
    int endDelay = 0;
    int pongDelay = 0;
    if (const std::wstring* value = FindAttribute(element, L"framedelay"))
        info.mFrameDelay = ReadInteger(*value);
    if (const std::wstring* value = FindAttribute(element, L"begindelay"))
        beginDelay = ReadInteger(*value);
    if (const std::wstring* value = FindAttribute(element, L"enddelay"))
        endDelay = ReadInteger(*value);
    if (const std::wstring* value = FindAttribute(element, L"pongdelay"))
        pongDelay = ReadInteger(*value);
    // Both lists are emptied first, so that a redefinition without the attribute does not keep the
    // old frames.
    info.mPerFrameDelay.clear();
    if (const std::wstring* value = FindAttribute(element, L"perframedelay"))
        info.mPerFrameDelay = ReadIntegerList(*value);
    info.mFrameMap.clear();
    if (const std::wstring* value = FindAttribute(element, L"framemap"))
        info.mFrameMap = ReadIntegerList(*value);
    // The first argument is the number of cels: 3 rows and 4 columns give 12. The call comes last
    // because the grid and the lists must have been read by then.
    info.Compute(res->mRows * res->mCols, beginDelay, endDelay, pongDelay);
    return true;
}

bool ResourceManager::ParseFontResource(XMLElement& element)
{
    auto fresh = std::make_unique<FontRes>();
    auto* res = static_cast<FontRes*>(ParseOrRedefine(element, fresh.get(), mFontMap));
    if (res == nullptr)
        return false;
    if (res == fresh.get())
        fresh.release();

    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // Taken as written: unlike alphaimage and alphagrid, this path does not get the default path
    // in front.
    if (const std::wstring* image = FindAttribute(element, L"image"))
        res->mImagePath = WStringToString(*image);
    if (const std::wstring* tags = FindAttribute(element, L"tags"))
        res->mTags = WStringToString(*tags);

    // A path shorter than the prefix simply compares unequal. For a system font the prefix is cut
    // off below, so "!sys:Name" is stored as "Name" and mSysFont alone remembers the kind.
    if (res->mPath.compare(0, 5, "!sys:") != 0) {
        res->mSysFont = false;
        return true;
    }
    res->mSysFont = true;
    res->mPath = res->mPath.substr(5);
    const std::wstring* size = FindAttribute(element, L"size");
    // A size without digits reads as 0 and is refused like a missing one.
    if (size == nullptr || ReadInteger(*size) < 1)
        return Fail("SysFont needs point size");
    res->mSize = ReadInteger(*size);
    res->mBold = HasAttribute(element, L"bold");
    res->mItalic = HasAttribute(element, L"italic");
    res->mShadow = HasAttribute(element, L"shadow");
    res->mUnderline = HasAttribute(element, L"underline");
    return true;
}

bool ResourceManager::ParseParticleResource(XMLElement& element)
{
    auto fresh = std::make_unique<ParticleRes>();
    ParticleRes* res = fresh.get();
    if (!ParseCommonResource(element, res, mParticleMap))
        return false;
    // The map owns the record from here on; res stays usable through it.
    fresh.release();

    // Unlike the other kinds, an effect is read while the manifest is parsed, not when its group
    // is loaded. Without a host or a maker there is no system, and the record takes the same way
    // as one whose file could not be read.
    ParticleMaker* maker = mHost ? mHost->GetParticleMaker() : nullptr;
    std::shared_ptr<ParticleSystemBase> system = maker ? maker->MakeParticleSystem() : nullptr;
    std::string path;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        res->mParticleSystem = system;
        // Copied under the lock so that the effect's file can be read without holding it.
        path = res->mPath;
        if (system)
            system->mName = res->mId;
    }
    if (system && system->LoadFromFile(path))
        return true;

    // An unreadable effect leaves the record with its empty system; the manifest
    // goes on, and the error text tells without counting as a failure.
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    std::string where;
    if (mXMLParser != nullptr && mXMLParser->GetCurrentLineNum() > 0)
        where += " on Line " + std::to_string(mXMLParser->GetCurrentLineNum());
    const std::string file = mParseName.empty() && mXMLParser ? mXMLParser->GetFileName() : mParseName;
    if (!file.empty())
        where += " in File '" + file + "'";
    LogFormat("Particle file not founded%s: %s", where.c_str(), path.c_str());
    ErrorState& error = ThreadError();
    error.text = "Particle file not founded";
    error.failed = false;
    return true;
}

bool ResourceManager::ParseSetDefaults(XMLElement& element)
{
    if (const wchar_t* name = AttributeBeyondLatin1(element))
        return Fail("Name beyond Latin-1 in " + WideToUtf8(name) + " '" +
                    Quoted(*FindAttribute(element, name)) + "'");
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // Removing the slash before adding one makes "images" and "images/" equal. An attribute that
    // is absent leaves its default alone, and a default lasts beyond the end of its section until
    // another SetDefaults replaces it.
    if (const std::wstring* path = FindAttribute(element, L"path"))
        mDefaultPath = RemoveTrailingSlash(WStringToString(*path)) + "/";
    if (const std::wstring* prefix = FindAttribute(element, L"idprefix"))
        mDefaultIdPrefix = RemoveTrailingSlash(WStringToString(*prefix));
    return true;
}

bool ResourceManager::Fail(const std::string& message)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    std::string text = message;
    if (mXMLParser != nullptr) {
        if (mXMLParser->GetCurrentLineNum() > 0)
            text += " on Line " + std::to_string(mXMLParser->GetCurrentLineNum());
        const std::string file = mParseName.empty() ? mXMLParser->GetFileName() : mParseName;
        if (!file.empty())
            text += " in File '" + file + "'";
    }
    // Tested apart from the thread's own state: a stepping thread that already has an older
    // failure must still mark the group load as failed.
    if (mStepperThread == std::this_thread::get_id() && !mLoadError.failed)
        mLoadError = ErrorState{text, true};
    ErrorState& error = ThreadError();
    // A later failure is only logged; the stored text stays that of the first, which is usually
    // the cause of the rest.
    if (error.failed) {
        LogFormat("%s", message.c_str());
        return false;
    }
    error = ErrorState{text, true};
    if (mXMLParser != nullptr)
        LogFormat("%s", text.c_str());
    return false;
}

// The reference points into mThreadErrors and outlives the lock taken here, so callers must hold
// mMutex themselves for as long as they use it. The mutex is recursive, which makes the second
// lock possible.
ResourceManager::ErrorState& ResourceManager::ThreadError()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mThreadErrors[std::this_thread::get_id()];
}

void ResourceManager::ClearThreadError()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // Erasing the entry, rather than blanking it, keeps the map from holding states for threads
    // that have nothing to report.
    mThreadErrors.erase(std::this_thread::get_id());
}

std::string ResourceManager::GetErrorText()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // Looked up with find, so that asking creates no entry. The text may be present while HadError
    // is false, as after an effect that could not be read.
    const auto found = mThreadErrors.find(std::this_thread::get_id());
    return found == mThreadErrors.end() ? std::string() : found->second.text;
}

bool ResourceManager::HadError()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const auto found = mThreadErrors.find(std::this_thread::get_id());
    return found != mThreadErrors.end() && found->second.failed;
}

bool ResourceManager::HadLoadError()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mLoadError.failed;
}

std::string ResourceManager::GetLoadErrorText()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mLoadError.text;
}

bool ResourceManager::DefineOnDemand(const std::string& key, bool image)
{
    // Defined as by a manifest, but without the current group, path and prefix.
    std::string group, path, prefix;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        std::swap(group, mCurResGroup);
        std::swap(path, mDefaultPath);
        std::swap(prefix, mDefaultIdPrefix);
    }
    // With the defaults empty, path and id both become exactly the key, so a later look-up by the
    // same key finds this record. The lock is not held across the parse, which asks the host about
    // 3D for an image.
    XMLElement element = PathElement(key);
    const bool defined = image ? ParseImageResource(element) : ParseSoundResource(element);
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // Put back whether or not the definition succeeded, so that a manifest being read goes on with
    // its own group and defaults.
    mCurResGroup = group;
    mDefaultPath = path;
    mDefaultIdPrefix = prefix;
    return defined;
}

} // namespace Lume
