// The font descriptor commands: each reads its parameters in a fixed order and
// form, changes the font being loaded, and answers false after reporting what
// was wrong.
#include "widgets/FontData.h"

#include "common/PathUtils.h"
#include "common/StringUtils.h"
#include "graphics/MemoryImage.h"
#include "widgets/WidgetHost.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace Lume {

namespace {

constexpr const char* kInvalidType = "Invalid Paramater Type";
constexpr const char* kListSizeMismatch = "List Size Mismatch";

// Lets HandleCommand check the parameter count in one place, so the handlers can index their
// parameters without testing the size.
struct CommandShape {
    std::string_view name; // upper case
    int parameters;        // -1: any number, unchecked
};

// Counts leave out the command name itself. The array size must match the rows, as a larger one
// would add entries with an empty name. A new layer command also needs a branch in its handler, or
// it may be accepted without doing anything.
constexpr std::array<CommandShape, 27> kCommands{{
    {"DEFINE", 2},
    {"CREATEHORZSPANRECTLIST", 3},
    {"SETDEFAULTPOINTSIZE", 1},
    {"SETCHARMAP", -1},
    {"CREATELAYER", 1},
    {"CREATELAYERFROM", 2},
    {"LAYERREQUIRETAGS", 2},
    {"LAYEREXCLUDETAGS", 2},
    {"LAYERPOINTRANGE", 3},
    {"LAYERSETPOINTSIZE", 2},
    {"LAYERSETHEIGHT", 2},
    {"LAYERSETIMAGE", 2},
    {"LAYERSETDRAWMODE", 2},
    {"LAYERSETCOLORMULT", 2},
    {"LAYERSETCOLORADD", 2},
    {"LAYERSETASCENT", 2},
    {"LAYERSETASCENTPADDING", 2},
    {"LAYERSETLINESPACINGOFFSET", 2},
    {"LAYERSETOFFSET", 2},
    {"LAYERSETCHARWIDTHS", 3},
    {"LAYERSETCHARWIDTHSFACTOR", 2},
    {"LAYERSETSPACING", 2},
    {"LAYERSETIMAGEMAP", 3},
    {"LAYERSETCHAROFFSETS", 3},
    {"LAYERSETKERNINGPAIRS", 3},
    {"LAYERSETBASEORDER", 2},
    {"LAYERSETCHARORDERS", 3},
}};

// The cast is unchecked, so callers must have ruled out a list through mIsList first.
const std::wstring& TextOf(const DataElement& element)
{
    return static_cast<const SingleDataElement&>(element).mValue;
}

} // namespace

// Upper case here is what makes layer names match however the descriptor writes them. Failure is
// left for the caller to report.
bool FontData::ReadName(const DataElement& element, std::wstring& name)
{
    if (element.mIsList)
        return false;
    name = WStringToUpper(TextOf(element));
    return true;
}

bool FontData::ReadSingleInt(const DataElement& element, int& value)
{
    value = 0;
    return !element.mIsList && StringToInt(TextOf(element), value);
}

bool FontData::ReadCharList(const DataElement& element, std::vector<std::wstring>& chars)
{
    return DataToStringVector(element, chars);
}

bool FontData::ReadColor(const DataElement& element, Color& color)
{
    // Four fractions become channels by truncation, so (1, 0.5, 0, 1) gives 255, 127, 0, 255. On
    // failure the colour is not touched.
    if (element.mIsList) {
        std::vector<double> channels;
        if (!DataToDoubleVector(element, channels) || channels.size() != 4)
            return false;
        color = Color(TruncateToInt(channels[0] * 255.0), TruncateToInt(channels[1] * 255.0),
                      TruncateToInt(channels[2] * 255.0), TruncateToInt(channels[3] * 255.0));
        return true;
    }
    int packed = 0;
    if (!StringToInt(TextOf(element), packed))
        return false;
    color = Color(uint32_t(packed));
    return true;
}

// Matches the name without regard to case, checks the count against the table, then carries out
// font-wide commands here and passes the layer commands on. The order matters, because the
// branches below rely on the count already being right.
bool FontData::HandleCommand(const ListDataElement& command)
{
    const auto& params = command.mElements;
    if (params.empty() || params[0]->mIsList)
        return Error("Unknown Command");
    const std::string name = WStringToString(WStringToUpper(TextOf(*params[0])));
    const auto shape = std::find_if(kCommands.begin(), kCommands.end(),
                                    [&](const CommandShape& entry) { return entry.name == name; });
    if (shape == kCommands.end())
        return Error("Unknown Command");
    // Accepted before the count is checked and without any effect, whatever its parameters.
    if (shape->parameters < 0)
        return true;
    if (int(params.size()) - 1 != shape->parameters)
        return Error("Invalid Number of Parameters");

    if (name == "DEFINE") {
        std::wstring defineName;
        if (!ReadName(*params[1], defineName) || IsImmediate(defineName))
            return Error(kInvalidType);
        // An unresolvable list has been reported by the list resolution already.
        return Define(defineName, *params[2]);
    }
    if (name == "CREATEHORZSPANRECTLIST") {
        std::wstring defineName;
        std::vector<int> rect;
        std::vector<int> widths;
        if (!ReadName(*params[1], defineName) || !DataToIntVector(*params[2], rect) || rect.size() != 4 ||
            !DataToIntVector(*params[3], widths))
            return Error(kInvalidType);
        // Cuts a row into adjoining rectangles in the x, y, width, height form that
        // LayerSetImageMap reads. A rectangle of (10, 0, 100, 16) with widths (5, 7) gives (10, 0,
        // 5, 16) and (15, 0, 7, 16); its own width, 100, is not used.
        auto spans = std::make_unique<ListDataElement>();
        // Kept in 64 bits so that adding many widths cannot overflow an int.
        int64_t x = rect[0];
        for (const int width : widths) {
            auto span = std::make_unique<ListDataElement>();
            for (const int64_t value : {x, int64_t(rect[1]), int64_t(width), int64_t(rect[3])})
                span->mElements.push_back(std::make_unique<SingleDataElement>(std::to_wstring(value)));
            spans->mElements.push_back(std::move(span));
            x += width;
        }
        mDefineMap[defineName] = std::move(spans);
        return true;
    }
    if (name == "SETDEFAULTPOINTSIZE") {
        if (!ReadSingleInt(*params[1], mDefaultPointSize))
            return Error(kInvalidType);
        return true;
    }
    if (name == "CREATELAYER" || name == "CREATELAYERFROM") {
        std::wstring layerName;
        if (!ReadName(*params[1], layerName))
            return Error(kInvalidType);
        FontLayer* source = nullptr;
        // The name is tested first because CREATELAYER has no second parameter to read.
        if (name == "CREATELAYERFROM" && !GetLayer(*params[2], source))
            return Error(kInvalidType);
        const std::string narrowName = WStringToString(layerName);
        if (mFontLayerMap.count(narrowName) != 0) {
            // Reported, yet the layer is still made, without a name.
            Error("Layer Already Exists");
            FontLayer& layer = source ? mFontLayerList.emplace_back(*source) : mFontLayerList.emplace_back(this);
            layer.mFontData = this;
            return true;
        }
        AddLayer(narrowName, source);
        return true;
    }
    if (name == "LAYERSETCHARWIDTHS" || name == "LAYERSETIMAGEMAP" || name == "LAYERSETCHAROFFSETS" ||
        name == "LAYERSETKERNINGPAIRS" || name == "LAYERSETCHARORDERS")
        return HandleCharListCommand(name, command);
    // Each name left takes a layer and at least one value, which HandleLayerCommand relies on when
    // it reads params[2].
    return HandleLayerCommand(name, command);
}

bool FontData::HandleLayerCommand(const std::string& name, const ListDataElement& command)
{
    const auto& params = command.mElements;
    FontLayer* layer = nullptr;
    if (!GetLayer(*params[1], layer))
        return Error(kInvalidType);
    const DataElement& value = *params[2];

    if (name == "LAYERREQUIRETAGS" || name == "LAYEREXCLUDETAGS") {
        std::vector<std::wstring> tags;
        if (!DataToStringVector(value, tags))
            return Error(kInvalidType);
        // Tags add to those already there, including ones copied from a source layer; no command
        // removes them.
        auto& target = name == "LAYERREQUIRETAGS" ? layer->mRequiredTags : layer->mExcludedTags;
        for (const std::wstring& tag : tags)
            target.push_back(WStringToString(WStringToUpper(tag)));
        return true;
    }
    if (name == "LAYERPOINTRANGE") {
        // Both limits are parsed before either is stored, so a bad second one leaves the layer's
        // range as it was.
        int minimum = 0;
        int maximum = 0;
        if (!ReadSingleInt(value, minimum) || !ReadSingleInt(*params[3], maximum))
            return Error(kInvalidType);
        layer->mMinPointSize = minimum;
        layer->mMaxPointSize = maximum;
        return true;
    }
    if (name == "LAYERSETIMAGE")
        return LayerSetImage(*layer, value);
    if (name == "LAYERSETCOLORMULT" || name == "LAYERSETCOLORADD") {
        Color color;
        if (!ReadColor(value, color))
            return Error(kInvalidType);
        (name == "LAYERSETCOLORMULT" ? layer->mColorMult : layer->mColorAdd) = color;
        return true;
    }
    if (name == "LAYERSETOFFSET") {
        std::vector<int> offset;
        if (!DataToIntVector(value, offset) || offset.size() != 2)
            return Error(kInvalidType);
        layer->mOffsetX = offset[0];
        layer->mOffsetY = offset[1];
        return true;
    }
    if (name == "LAYERSETCHARWIDTHSFACTOR") {
        double factor = 0.0;
        if (value.mIsList || !StringToDouble(TextOf(value), factor))
            return Error(kInvalidType);
        // Scales only the characters defined so far, so it has to follow the commands that set
        // widths and kerning. Results are cut toward zero: a width of 7 by 0.5 gives 3, and a
        // further factor of 2 gives 6, not 7.
        for (auto& [character, data] : layer->mCharData) {
            data.mWidth = TruncateToInt(data.mWidth * factor);
            // Kerning holds 8 bits and wraps: 100 by 1.5 gives 150, stored as -106.
            for (auto& [next, offset] : data.mKerningOffsets)
                offset = int8_t(uint8_t(TruncateToInt(offset * factor) & 0xFF));
        }
        return true;
    }

    int number = 0;
    if (!ReadSingleInt(value, number))
        return Error(kInvalidType);
    if (name == "LAYERSETDRAWMODE") {
        // The default of -1, which keeps the context's mode, cannot be set again by this command.
        if (number != 0 && number != 1)
            return Error(kInvalidType);
        layer->mDrawMode = number;
    } else if (name == "LAYERSETPOINTSIZE") {
        layer->mPointSize = number;
    } else if (name == "LAYERSETHEIGHT") {
        layer->mHeight = number;
    } else if (name == "LAYERSETASCENT") {
        layer->mAscent = number;
    } else if (name == "LAYERSETASCENTPADDING") {
        layer->mAscentPadding = number;
    } else if (name == "LAYERSETLINESPACINGOFFSET") {
        layer->mLineSpacingOffset = number;
    } else if (name == "LAYERSETSPACING") {
        layer->mSpacing = number;
    } else if (name == "LAYERSETBASEORDER") {
        layer->mBaseOrder = number;
    }
    return true;
}

// Pairs each entry of a character list with the entry at the same place in a value list. List
// types and sizes are checked before the layer changes, but a bad entry is only skipped, so the
// good ones around it still take effect.
bool FontData::HandleCharListCommand(const std::string& name, const ListDataElement& command)
{
    const auto& params = command.mElements;
    FontLayer* layer = nullptr;
    std::vector<std::wstring> chars;
    // Widths read their characters before the layer; the others the layer first.
    if (name == "LAYERSETCHARWIDTHS") {
        if (!ReadCharList(*params[2], chars) || !GetLayer(*params[1], layer))
            return Error(kInvalidType);
    } else {
        if (!GetLayer(*params[1], layer) || !ReadCharList(*params[2], chars))
            return Error(kInvalidType);
    }
    if (name == "LAYERSETIMAGEMAP")
        return LayerSetImageMap(*layer, *params[2], *params[3]);

    // A kerning entry is a pair: AV with -2 stores -2 under V in the record of A. Only the low 8
    // bits are kept, so 200 is stored as -56.
    const size_t keyLength = name == "LAYERSETKERNINGPAIRS" ? 2 : 1;
    bool skipped = false;
    if (name == "LAYERSETCHAROFFSETS") {
        ListDataElement offsets;
        if (!DataToList(*params[3], offsets))
            return Error(kInvalidType);
        if (offsets.mElements.size() != chars.size())
            return Error(kListSizeMismatch);
        for (size_t i = 0; i < chars.size(); ++i) {
            std::vector<int> offset;
            if (chars[i].size() != 1 || !DataToIntVector(*offsets.mElements[i], offset) || offset.size() != 2) {
                skipped = true;
                continue;
            }
            CharData& data = layer->GetCharData(chars[i][0]);
            data.mOffsetX = offset[0];
            data.mOffsetY = offset[1];
        }
    } else {
        std::vector<int> values;
        if (!DataToIntVector(*params[3], values))
            return Error(kInvalidType);
        if (values.size() != chars.size())
            return Error(kListSizeMismatch);
        for (size_t i = 0; i < chars.size(); ++i) {
            if (chars[i].size() != keyLength) {
                skipped = true;
                continue;
            }
            // Makes the record when the layer has none, so a width may be set before the image
            // map.
            CharData& data = layer->GetCharData(chars[i][0]);
            if (name == "LAYERSETCHARWIDTHS")
                data.mWidth = values[i];
            else if (name == "LAYERSETCHARORDERS")
                data.mOrder = values[i];
            else
                data.mKerningOffsets[chars[i][1]] = int8_t(uint8_t(values[i] & 0xFF));
        }
    }
    // Reported once, after the loop, however many entries were skipped; the command then counts as
    // failed.
    return skipped ? Error(kInvalidType) : true;
}

bool FontData::LayerSetImage(FontLayer& layer, const DataElement& pathElement)
{
    std::wstring text;
    if (!DataToString(pathElement, text))
        return Error(kInvalidType);
    // Relative paths start from the descriptor's folder, which is why mSourceFile must be set
    // before commands run.
    const std::string path = ResolveRelativePath(WStringToString(text), GetFileDir(mSourceFile, false));
    bool created = false;
    ImageRef image;
    if (mApp != nullptr)
        image = mApp->GetSharedImage(path, "", &created);
    if (image.GetImage() == nullptr)
        return Error("Failed to Load Image");
    // An image that was already shared is left as it is, since other holders may be using it.
    if (created) {
        if (auto* memoryImage = dynamic_cast<MemoryImage*>(image.GetImage()))
            memoryImage->Palletize();
    }
    layer.mImage = image;
    return true;
}

// Needs the layer's image first, because the rectangles are checked against its size. A malformed
// entry is skipped and reported at the end, whereas a rectangle outside the image ends the command
// at once; entries stored before it stay.
bool FontData::LayerSetImageMap(FontLayer& layer, const DataElement& charsElement, const DataElement& rectsElement)
{
    std::vector<std::wstring> chars;
    ListDataElement rects;
    if (!ReadCharList(charsElement, chars) || !DataToList(rectsElement, rects))
        return Error(kInvalidType);
    if (rects.mElements.size() != chars.size())
        return Error(kListSizeMismatch);
    Image* image = layer.mImage.GetImage();
    if (image == nullptr)
        return Error("Layer image not set");

    bool skipped = false;
    for (size_t i = 0; i < chars.size(); ++i) {
        std::vector<int> rect;
        if (chars[i].size() != 1 || !DataToIntVector(*rects.mElements[i], rect) || rect.size() != 4) {
            skipped = true;
            continue;
        }
        // The sums are 64-bit so that 2147483647 plus a width cannot wrap to a negative number and
        // pass the test. A rectangle may touch the edge: x 60 and width 4 fit a 64-pixel image.
        const int64_t right = int64_t(rect[0]) + rect[2];
        const int64_t bottom = int64_t(rect[1]) + rect[3];
        if (rect[0] < 0 || rect[1] < 0 || right > image->GetWidth() || bottom > image->GetHeight())
            return Error("Image rectangle out of bounds");
        layer.GetCharData(chars[i][0]).mImageRect = TRect<int>(rect[0], rect[1], rect[2], rect[3]);
    }

    // Taken over every character in the layer, not just those mapped now, starting at 0: heights
    // 12 with offset 3 and 14 with offset 0 give 15. Offsets set by a later command do not change
    // it until the next image map.
    int defaultHeight = 0;
    for (const auto& [character, data] : layer.mCharData)
        defaultHeight = std::max<int>(defaultHeight, SaturatingAdd(data.mImageRect.mHeight, data.mOffsetY));
    layer.mDefaultHeight = defaultHeight;
    return skipped ? Error(kInvalidType) : true;
}

} // namespace Lume
