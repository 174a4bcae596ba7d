/*
 * Loads bitmap fonts, either from a descriptor whose commands run one after another or from an
 * older list of character widths over a strip image. Load records the host, the error header and
 * the source path first, because the commands run inside LoadDescriptor and both Error and the
 * image lookup read them. Layers live in a list that fixes their order, while a map of names
 * points into it for the commands that address a layer. The object counts its holders and deletes
 * itself, so it must come from new.
 */
#include "widgets/FontData.h"

#include "common/Format.h"
#include "common/HostPath.h"
#include "common/PathUtils.h"
#include "common/StringUtils.h"
#include "graphics/Image.h"
#include "widgets/WidgetHost.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace Lume {

int TruncateToInt(double value)
{
    // NaN must go first: it is unequal even to itself, clamp would pass it on, and converting it
    // to int is undefined.
    if (!(value == value))
        return 0;
    return int(std::clamp(std::trunc(value), double(INT32_MIN), double(INT32_MAX)));
}

const CharData* FontLayer::FindCharData(wchar_t character) const
{
    const auto found = mCharData.find(character);
    return found == mCharData.end() ? nullptr : &found->second;
}

FontData::FontData() = default;

FontData::~FontData() = default;

// The count starts at 0, so a Release without a Retain also deletes; nothing may touch the object
// after the call that ends it.
void FontData::Release()
{
    if (--mRefCount <= 0)
        delete this;
}

bool FontData::Load(WidgetHost* application, const std::string& path)
{
    if (mInitialized)
        return false;
    mApp = application;
    mFontErrorHeader = "Font Descriptor Error in " + path + "\r\n";
    mSourceFile = path;
    const std::string stripped = SkipParentDirPrefix(path.c_str());
    mInitialized = LoadDescriptor(stripped);
    // The path as given is tried only when the first file could not be opened at
    // all: a file that opened and failed would otherwise run its commands twice.
    if (!mInitialized && stripped != path && mErrorText.empty() && mFontLayerList.empty())
        mInitialized = LoadDescriptor(path);
    return true;
}

FontLayer& FontData::AddLayer(const std::string& name, const FontLayer* copyOf)
{
    // A list never moves its elements, so the pointers in the map stay valid as layers are added.
    FontLayer& layer = copyOf ? mFontLayerList.emplace_back(*copyOf) : mFontLayerList.emplace_back(this);
    layer.mFontData = this;
    mFontLayerMap.emplace(name, &layer);
    return layer;
}

bool FontData::LoadLegacy(Image* image, const std::string& path)
{
    if (mInitialized)
        return false;
    // The layer exists before the file is opened, so a failed open still leaves one layer with the
    // image and no glyphs.
    FontLayer& layer = AddLayer("", nullptr);
    const int imageHeight = image ? image->GetHeight() : 0;
    layer.mImage = image;
    layer.mDefaultHeight = imageHeight;
    layer.mAscent = imageHeight;

    std::FILE* file = std::fopen(ToHostPath(path).c_str(), "r");
    if (file == nullptr)
        return false;
    mSourceFile = path;

    int spaceWidth = 0;
    int ascent = 0;
    if (std::fscanf(file, "%d%d", &spaceWidth, &ascent) == 2) {
        CharData& space = layer.GetCharData(L' ');
        space.mWidth = spaceWidth;
        layer.mAscent = ascent;
        // Each glyph starts where the previous one ended: widths 5 and 7 give x of 0 and 5. The
        // sum is 64-bit so that a long list cannot overflow it before the clamp.
        int64_t x = 0;
        for (;;) {
            char text[2] = {};
            int width = 0;
            // A character without its width ends the list as the end of the file does.
            if (std::fscanf(file, "%1s%d", text, &width) != 2)
                break;
            // Latin-1: the byte is the character.
            const wchar_t character = wchar_t(static_cast<unsigned char>(text[0]));
            CharData& glyph = layer.GetCharData(character);
            glyph.mImageRect = TRect<int>(int(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)), 0, width, imageHeight);
            glyph.mWidth = width;
            x += width;
        }
    }
    mInitialized = true;
    std::fclose(file);
    return true;
}

bool FontData::Error(const std::string& message)
{
    std::string text = mFontErrorHeader + message;
    if (!mCurrentCommand.empty())
        text += FormatString(" on Line %d:\r\n\r\n", mCurrentLine) + WStringToString(mCurrentCommand);
    mErrorText = text;
    if (mApp != nullptr)
        mApp->FatalMessageNarrow(text);
    return false;
}

bool FontData::GetLayer(const DataElement& element, FontLayer*& layer)
{
    layer = nullptr;
    if (element.mIsList)
        return false;
    const std::string name =
        WStringToString(WStringToUpper(static_cast<const SingleDataElement&>(element).mValue));
    const auto found = mFontLayerMap.find(name);
    if (found == mFontLayerMap.end())
        return Error("Undefined Layer");
    layer = found->second;
    return true;
}

namespace {

// Recurses into nested lists: a followed by a list of b and c gives (a, (b, c)).
void AppendDefineText(const DataElement& element, std::wstring& out)
{
    if (!element.mIsList) {
        out += static_cast<const SingleDataElement&>(element).mValue;
        return;
    }
    const auto& list = static_cast<const ListDataElement&>(element);
    out += L'(';
    for (size_t i = 0; i < list.mElements.size(); ++i) {
        if (i > 0)
            out += L", ";
        AppendDefineText(*list.mElements[i], out);
    }
    out += L')';
}

} // namespace

std::wstring FontData::GetDefineText(const std::wstring& name)
{
    const DataElement* element = FindDefine(name);
    std::wstring text;
    if (element != nullptr)
        AppendDefineText(*element, text);
    return text;
}

} // namespace Lume
