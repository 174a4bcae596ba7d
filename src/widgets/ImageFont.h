// A bitmap font: text drawn from the glyphs of a font descriptor's layers. Each
// font picks its active layers by point size and tags, and keeps rescaled glyph
// images for layers drawn at another size than they were made for.
#pragma once

#include "graphics/Font.h"
#include "graphics/Rect.h"
#include "widgets/FontData.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace Lume {

class Image;
class MemoryImage;
class WidgetHost;

// A layer taking part at the font's current settings.
class ActiveFontLayer {
public:
    explicit ActiveFontLayer(FontLayer* baseLayer) : mBaseFontLayer(baseLayer) {}
    // An owned image is copied through the application; a shared one stays shared.
    ActiveFontLayer(const ActiveFontLayer& other);
    ActiveFontLayer& operator=(const ActiveFontLayer&) = delete;
    virtual ~ActiveFontLayer();

    FontLayer* mBaseFontLayer = nullptr;
    // The layer image itself, or a rescaled copy owned here.
    Image* mImage = nullptr;
    bool mOwnsImage = false;
    // Each character's rectangle in mImage.
    std::map<wchar_t, TRect<int>> mGlyphRects;
};

class ImageFont : public Font {
public:
    // Loads the descriptor; a font whose descriptor failed has no layers, measures
    // 0 and draws nothing (see IsLoaded).
    ImageFont(WidgetHost* application, const std::string& descriptorPath);
    // An older single-strip descriptor over a strip image that the caller keeps.
    ImageFont(Image* stripImage, const std::string& legacyDescriptorPath);
    // One unnamed layer over the image, without characters, for the caller to fill.
    explicit ImageFont(MemoryImage* image);
    ImageFont(const ImageFont& other);
    ImageFont& operator=(const ImageFont&) = delete;
    ~ImageFont() override;

    int StringWidth(const std::wstring& text) override;
    int CharWidth(wchar_t character) override;
    void DrawString(Graphics* graphics, int x, int y, const std::wstring& text, const Color& color,
                    const TRect<int>& clipRect) override;
    Font* Duplicate() override;

    virtual void RebuildActiveLayers();
    // Draws the text with its baseline at y. The clip rectangle is not used: the
    // context's own clip applies. Fills the list, when given, with every queued
    // glyph's destination rectangle and the width, when given, with the advance.
    virtual void DrawStringEx(Graphics* graphics, int x, int y, const std::wstring& text, const Color& color,
                              const TRect<int>& clipRect, std::vector<TRect<int>>* rects, int* width);
    // The width the character adds after the previous one (0: none).
    virtual int KernedCharWidth(wchar_t character, wchar_t previous);
    virtual void SetPointSize(int pointSize);
    virtual int GetPointSize() const { return mPointSize; }
    virtual void SetScale(double scale);
    virtual int GetDefaultPointSize() const;
    virtual bool AddTag(const std::string& tag);
    virtual bool RemoveTag(const std::string& tag);
    virtual bool HasTag(const std::string& tag) const;
    virtual std::wstring GetDefine(const std::wstring& name);
    // Rebuilds the active layers when a setting changed since the last time.
    virtual void Prepare();

    // Whether the descriptor loaded completely.
    bool IsLoaded() const { return mFontData->mInitialized; }

    // The glyph queue of DrawStringEx: one fixed pool for every font.
    static constexpr int kMaxQueuedGlyphs = 4096;
    static constexpr int kOrderBuckets = 256;
    // The largest rescaled glyph strip made, in pixels.
    static constexpr int64_t kMaxRescaledPixels = 16 * 1024 * 1024;

    double mScale = 1.0;
    FontData* mFontData = nullptr;
    int mPointSize = 0;
    std::vector<std::string> mTags;
    bool mActiveListValid = false;
    std::list<ActiveFontLayer> mActiveLayerList;

private:
    // The layer's scale at this font's size: the extra scale times the ratio of
    // point sizes when the layer names one.
    double LayerScale(const FontLayer& layer) const;
    bool IsLayerActive(const FontLayer& layer) const;
    void RescaleLayer(ActiveFontLayer& active, const FontLayer& layer, double scale);
};

} // namespace Lume
