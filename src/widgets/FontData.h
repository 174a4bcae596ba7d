// The parsed form of a bitmap-font descriptor: layers of glyphs with their
// colours, metrics and the conditions under which each takes part. Shared, with a
// count, by every ImageFont built from it.
#pragma once

#include "graphics/Color.h"
#include "graphics/ImageRef.h"
#include "graphics/Rect.h"
#include "resources/DescParser.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace Lume {

class FontData;
class Image;

// The value truncated toward zero, held at the int range (NaN gives 0), so that
// numbers from a descriptor can never overflow a conversion.
int TruncateToInt(double value);
class WidgetHost;

// One glyph of a layer. A character a layer does not define behaves as these
// defaults: it advances by 0 and draws nothing.
struct CharData {
    TRect<int> mImageRect;
    int mOffsetX = 0;
    int mOffsetY = 0;
    // Added to the advance when the key character follows.
    std::map<wchar_t, int8_t> mKerningOffsets;
    int mWidth = 0;
    int mOrder = 0;
};

class FontLayer {
public:
    explicit FontLayer(FontData* fontData) : mFontData(fontData) {}
    // Copies everything, the characters included, and shares the image.
    FontLayer(const FontLayer&) = default;
    FontLayer& operator=(const FontLayer&) = delete;

    // The character's record, made with the defaults when the layer has none yet.
    CharData& GetCharData(wchar_t character) { return mCharData[character]; }
    // Null when the layer does not define the character.
    const CharData* FindCharData(wchar_t character) const;

    FontData* mFontData = nullptr;
    // Upper case. Every required tag must be among the font's, none of the excluded.
    std::vector<std::string> mRequiredTags;
    std::vector<std::string> mExcludedTags;
    std::map<wchar_t, CharData> mCharData;
    Color mColorMult{255, 255, 255, 255};
    Color mColorAdd{0, 0, 0, 0};
    ImageRef mImage;
    // -1 keeps the drawing context's mode; 0 normal, 1 additive.
    int mDrawMode = -1;
    int mOffsetX = 0;
    int mOffsetY = 0;
    int mSpacing = 0;
    int mMinPointSize = -1;
    // -1: no upper limit.
    int mMaxPointSize = -1;
    // The size the glyphs were drawn for; 0 fits every size.
    int mPointSize = 0;
    int mAscent = 0;
    int mAscentPadding = 0;
    // 0: use mDefaultHeight.
    int mHeight = 0;
    int mDefaultHeight = 0;
    int mLineSpacingOffset = 0;
    int mBaseOrder = 0;
};

class FontData : public DescParser {
public:
    FontData();
    ~FontData() override;

    void Retain() { ++mRefCount; }
    // Destroys this when the last holder lets go.
    void Release();

    // Reads a descriptor file; false at once when already loaded. Tries the path
    // without a leading "..\\" first. Whether it loaded shows in mInitialized.
    bool Load(WidgetHost* application, const std::string& path);
    // Reads an older descriptor: the space width and ascent, then character and
    // width pairs whose glyphs lie side by side in the one strip image (not owned).
    // Read from the plain file system, not the archives.
    bool LoadLegacy(Image* image, const std::string& path);

    // Builds the full message (file, text, line number and line) and shows it
    // through the application; always false.
    bool Error(const std::string& message) override;
    bool HandleCommand(const ListDataElement& command) override;

    // False without a message for a list; "Undefined Layer" for an unknown name.
    bool GetLayer(const DataElement& element, FontLayer*& layer);
    // A Define's value written as text: a list as "(a, b, ...)"; "" when undefined.
    std::wstring GetDefineText(const std::wstring& name);

    bool mInitialized = false;
    int mRefCount = 0;
    WidgetHost* mApp = nullptr;
    int mDefaultPointSize = 0;
    // Creation order: the drawing and selection order.
    std::list<FontLayer> mFontLayerList;
    std::map<std::string, FontLayer*> mFontLayerMap;
    std::string mSourceFile;
    std::string mFontErrorHeader;

private:
    FontLayer& AddLayer(const std::string& name, const FontLayer* copyOf);
    bool ReadName(const DataElement& element, std::wstring& name);
    bool ReadCharList(const DataElement& element, std::vector<std::wstring>& chars);
    bool ReadColor(const DataElement& element, Color& color);
    bool ReadSingleInt(const DataElement& element, int& value);
    bool LayerSetImage(FontLayer& layer, const DataElement& pathElement);
    bool LayerSetImageMap(FontLayer& layer, const DataElement& charsElement, const DataElement& rectsElement);
    bool HandleLayerCommand(const std::string& name, const ListDataElement& command);
    bool HandleCharListCommand(const std::string& name, const ListDataElement& command);
};

} // namespace Lume
