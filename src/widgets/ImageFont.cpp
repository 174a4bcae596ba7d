/*
 * Turns the layers of a shared, counted FontData into text at one point size, scale and tag set.
 * Settings only mark the active list stale; Prepare rebuilds it before measuring or drawing,
 * borrowing a layer's image at its natural size and making a rescaled strip otherwise. Drawing
 * takes two passes: the first walks the text, moves the pen and queues a glyph per character and
 * active layer, and the second draws the queue by order bucket. The queue is shared by all fonts,
 * so its lock is held across both passes. Copies of a font share the FontData but own separate
 * rescaled images.
 */
#include "widgets/ImageFont.h"

#include "common/StringUtils.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "widgets/WidgetHost.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <mutex>

namespace Lume {

namespace {

// Positions and widths are summed in 64 bits and pass through here on the way back to int, so very
// long text or extreme offsets saturate instead of overflowing.
int ClampToInt(int64_t value)
{
    return int(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

// The caller owns the result. Without an application only a MemoryImage can be copied; another
// kind gives null, and the copied layer then still measures but draws nothing.
MemoryImage* CopyOwnedImage(WidgetHost* application, Image* image)
{
    if (image == nullptr)
        return nullptr;
    if (application != nullptr)
        return application->CopyImage(image);
    auto* memoryImage = dynamic_cast<MemoryImage*>(image);
    return memoryImage != nullptr ? new MemoryImage(*memoryImage) : nullptr;
}

// Colour times multiplier over 255 plus the add, held to 0..255: a negative add
// must not reach the drawing code's per-channel tables.
int GlyphChannel(int colour, int multiplier, int add)
{
    // The product is taken in 64 bits so that a large multiplier cannot overflow. Colour 200 with
    // multiplier 128 and add 20 gives 25600 / 255 = 100, then 120; a multiplier of 255 leaves the
    // colour as it was.
    const int64_t value = int64_t(colour) * multiplier / 255 + add;
    return int(std::clamp<int64_t>(value, 0, 255));
}

// One glyph waiting to be drawn. It holds resolved values, so the drawing pass needs neither the
// layer nor the text; next is the index of the following glyph in the same bucket, -1 at the end.
struct QueuedGlyph {
    Image* image;
    int x;
    int y;
    TRect<int> rect;
    int drawMode;
    Color color;
    int next;
};

// The glyph queue shared by every image font, used under its lock for the whole
// of one DrawStringEx.
struct GlyphQueue {
    std::mutex lock;
    QueuedGlyph glyphs[ImageFont::kMaxQueuedGlyphs];
    // First and last glyph index of each bucket's chain, -1 when the bucket is empty. The tail
    // lets a glyph be appended without walking the chain.
    int heads[ImageFont::kOrderBuckets];
    int tails[ImageFont::kOrderBuckets];
    int count = 0;
};

GlyphQueue& SharedGlyphQueue()
{
    // Built on first use and kept for the life of the program, which keeps the large pool off the
    // stack.
    static GlyphQueue queue;
    return queue;
}

} // namespace

ActiveFontLayer::ActiveFontLayer(const ActiveFontLayer& other)
    : mBaseFontLayer(other.mBaseFontLayer),
      mImage(other.mImage),
      mOwnsImage(other.mOwnsImage),
      mGlyphRects(other.mGlyphRects)
{
    // The initialiser has copied the other layer's pointer; an owned image must be replaced by a
    // copy here, or both destructors would delete the same one.
    if (mOwnsImage)
        mImage = CopyOwnedImage(mBaseFontLayer->mFontData->mApp, other.mImage);
}

ActiveFontLayer::~ActiveFontLayer()
{
    if (mOwnsImage)
        delete mImage;
}

ImageFont::ImageFont(WidgetHost* application, const std::string& descriptorPath) : mFontData(new FontData())
{
    mFontData->Retain();
    mFontData->Load(application, descriptorPath);
    mPointSize = mFontData->mDefaultPointSize;
    // Called from a constructor, this runs ImageFont's own version even when a derived class
    // overrides it. After a failed load it returns at once and the list stays empty.
    RebuildActiveLayers();
    mActiveListValid = true;
}

ImageFont::ImageFont(Image* stripImage, const std::string& legacyDescriptorPath) : mFontData(new FontData())
{
    mFontData->Retain();
    mFontData->LoadLegacy(stripImage, legacyDescriptorPath);
    mPointSize = mFontData->mDefaultPointSize;
    RebuildActiveLayers();
    mActiveListValid = true;
}

ImageFont::ImageFont(MemoryImage* image) : mFontData(new FontData())
{
    mFontData->Retain();
    // No descriptor is loaded, so the data is marked usable by hand. The active list is left
    // invalid, so characters the caller adds before the first measuring or drawing are picked up
    // by Prepare.
    mFontData->mInitialized = true;
    FontLayer& layer = mFontData->mFontLayerList.emplace_back(mFontData);
    mFontData->mFontLayerMap.emplace("", &layer);
    layer.mImage = static_cast<Image*>(image);
    const int height = image != nullptr ? image->GetHeight() : 0;
    // The whole image height serves as ascent, so without offsets a glyph's top lies that far
    // above the baseline. A null image gives 0.
    layer.mAscent = height;
    layer.mDefaultHeight = height;
}

ImageFont::ImageFont(const ImageFont& other)
    : Font(other),
      mScale(other.mScale),
      mFontData(other.mFontData),
      mPointSize(other.mPointSize),
      mTags(other.mTags),
      mActiveListValid(other.mActiveListValid)
{
    mFontData->Retain();
    // A stale list is not worth copying, since its rescaled images would be thrown away; the copy
    // starts empty and rebuilds in Prepare.
    if (mActiveListValid) {
        for (const ActiveFontLayer& active : other.mActiveLayerList)
            mActiveLayerList.emplace_back(active);
    }
}

ImageFont::~ImageFont()
{
    // The entries point at layers inside the shared data, so they go before this font gives up its
    // reference.
    mActiveLayerList.clear();
    mFontData->Release();
}

Font* ImageFont::Duplicate()
{
    return new ImageFont(*this);
}

// A layer made for size 20 in a font set to 10 with mScale 1 gives 0.5. A layer with point size 0
// fits any size, and the test also avoids dividing by zero.
double ImageFont::LayerScale(const FontLayer& layer) const
{
    if (layer.mPointSize == 0)
        return mScale;
    return mScale * (double(mPointSize) / double(layer.mPointSize));
}

// Both size limits are inclusive, and a maximum of -1 means no upper limit. The layer needs all of
// its required tags and is ruled out by a single excluded one. Tags are compared exactly, and
// AddTag stores them in upper case.
bool ImageFont::IsLayerActive(const FontLayer& layer) const
{
    if (mPointSize < layer.mMinPointSize)
        return false;
    if (layer.mMaxPointSize != -1 && mPointSize > layer.mMaxPointSize)
        return false;
    for (const std::string& tag : layer.mRequiredTags) {
        if (std::find(mTags.begin(), mTags.end(), tag) == mTags.end())
            return false;
    }
    for (const std::string& tag : mTags) {
        if (std::find(layer.mExcludedTags.begin(), layer.mExcludedTags.end(), tag) != layer.mExcludedTags.end())
            return false;
    }
    return true;
}

// Packs the scaled glyphs side by side into one new strip as high as the tallest. Glyphs 10 and 6
// wide at scale 0.5 become 5 and 3, placed at x 0 and 5 in a strip 8 wide. The first pass fixes
// the rectangles, because the strip's size must be known before the second can draw.
void ImageFont::RescaleLayer(ActiveFontLayer& active, const FontLayer& layer, double scale)
{
    int64_t x = 0;
    int height = 0;
    for (const auto& [character, data] : layer.mCharData) {
        // A descriptor may give a negative extent; it packs as an empty glyph.
        const int scaledWidth = std::max(0, TruncateToInt(data.mImageRect.mWidth * scale));
        const int scaledHeight = std::max(0, TruncateToInt(data.mImageRect.mHeight * scale));
        active.mGlyphRects[character] = TRect<int>(ClampToInt(x), 0, scaledWidth, scaledHeight);
        x += scaledWidth;
        height = std::max(height, scaledHeight);
    }

    auto* image = new MemoryImage();
    // Handed over before the size check, so the early return below leaves an image that the layer
    // will still delete.
    active.mImage = image;
    active.mOwnsImage = true;
    // A descriptor could ask for a strip of any size; one beyond the bound stays
    // empty, so its glyphs measure as usual and draw nothing.
    if (x * int64_t(height) > kMaxRescaledPixels)
        return;
    image->Create(int(x), height);
    if (Image* source = layer.mImage.GetImage()) {
        // The drawing context ends with this block, so Palletize runs on the finished pixels.
        Graphics graphics(image);
        for (const auto& [character, data] : layer.mCharData) {
            const TRect<int>& glyph = active.mGlyphRects[character];
            if (glyph.mWidth <= 0 || glyph.mHeight <= 0)
                continue;
            graphics.DrawImageStretchSrc(
                source, TRect<float>(float(glyph.mX), float(glyph.mY), float(glyph.mWidth), float(glyph.mHeight)),
                TRect<float>(float(data.mImageRect.mX), float(data.mImageRect.mY), float(data.mImageRect.mWidth),
                             float(data.mImageRect.mHeight)));
        }
    }
    image->Palletize();
}

// Derives the active layers and the font's metrics afresh from the settings. Uninitialised data
// leaves both untouched. Clearing the list deletes the rescaled images of the old settings, so
// pointers to them must not be kept across a rebuild.
void ImageFont::RebuildActiveLayers()
{
    if (!mFontData->mInitialized)
        return;
    mActiveLayerList.clear();
    mAscent = 0;
    mAscentPadding = 0;
    mHeight = 0;
    mLineSpacingOffset = 0;

    bool first = true;
    for (FontLayer& layer : mFontData->mFontLayerList) {
        if (!IsLayerActive(layer))
            continue;
        ActiveFontLayer& active = mActiveLayerList.emplace_back(&layer);
        const bool rescale = mScale != 1.0 || (layer.mPointSize != 0 && layer.mPointSize != mPointSize);
        double scale = 1.0;
        if (rescale) {
            scale = LayerScale(layer);
            RescaleLayer(active, layer, scale);
        } else {
            // Borrowed from the layer: mOwnsImage stays false, so the destructor leaves it alone.
            active.mImage = layer.mImage.GetImage();
            for (const auto& [character, data] : layer.mCharData)
                active.mGlyphRects[character] = data.mImageRect;
        }

        // A height of 0 counts as not given and falls back on the default height.
        const int layerHeight = layer.mHeight != 0 ? layer.mHeight : layer.mDefaultHeight;
        mAscent = std::max(mAscent, TruncateToInt(layer.mAscent * scale));
        mHeight = std::max(mHeight, TruncateToInt(layerHeight * scale));
        const int padding = TruncateToInt(layer.mAscentPadding * scale);
        const int lineSpacing = TruncateToInt(layer.mLineSpacingOffset * scale);
        // The smallest padding and the largest line spacing win. The first active layer seeds
        // both, because a starting 0 would beat any positive padding and any negative spacing.
        mAscentPadding = first ? padding : std::min(mAscentPadding, padding);
        mLineSpacingOffset = first ? lineSpacing : std::max(mLineSpacingOffset, lineSpacing);
        first = false;
    }
}

// Several setting changes in a row cost one rebuild. Until this runs, mAscent, mHeight and the
// other metrics still belong to the previous settings.
void ImageFont::Prepare()
{
    if (!mActiveListValid) {
        RebuildActiveLayers();
        mActiveListValid = true;
    }
}

void ImageFont::SetPointSize(int pointSize)
{
    mPointSize = pointSize;
    mActiveListValid = false;
}

void ImageFont::SetScale(double scale)
{
    mScale = scale;
    mActiveListValid = false;
}

int ImageFont::GetDefaultPointSize() const
{
    return mFontData->mDefaultPointSize;
}

bool ImageFont::AddTag(const std::string& tag)
{
    if (HasTag(tag))
        return false;
    // Stored in upper case, which makes HasTag and RemoveTag indifferent to the caller's case. A
    // tag already present is refused above and leaves the active list valid.
    mTags.push_back(StringToUpper(tag));
    mActiveListValid = false;
    return true;
}

bool ImageFont::RemoveTag(const std::string& tag)
{
    const auto found = std::find(mTags.begin(), mTags.end(), StringToUpper(tag));
    if (found == mTags.end())
        return false;
    // AddTag admits no duplicates, so erasing one entry is enough.
    mTags.erase(found);
    mActiveListValid = false;
    return true;
}

bool ImageFont::HasTag(const std::string& tag) const
{
    return std::find(mTags.begin(), mTags.end(), StringToUpper(tag)) != mTags.end();
}

std::wstring ImageFont::GetDefine(const std::wstring& name)
{
    return mFontData->GetDefineText(name);
}

// Takes the widest result among the active layers, never below 0, so strong negative kerning
// cannot make a string shrink. A character that a layer lacks has width 0 there but still receives
// the layer's spacing after a previous character.
int ImageFont::KernedCharWidth(wchar_t character, wchar_t previous)
{
    Prepare();
    int64_t widest = 0;
    for (const ActiveFontLayer& active : mActiveLayerList) {
        const FontLayer& layer = *active.mBaseFontLayer;
        const CharData* data = layer.FindCharData(character);
        int64_t width = data ? data->mWidth : 0;
        int64_t kerning = 0;
        if (previous != 0) {
            if (const CharData* before = layer.FindCharData(previous)) {
                const auto found = before->mKerningOffsets.find(character);
                if (found != before->mKerningOffsets.end())
                    kerning = found->second;
            }
            kerning += layer.mSpacing;
        }
        // Width and kerning are scaled separately: width 12 and kerning -2 at 0.5 give 6 - 1 = 5.
        const double scale = LayerScale(layer);
        if (scale != 1.0) {
            width = TruncateToInt(double(width) * scale);
            kerning = TruncateToInt(double(kerning) * scale);
        }
        widest = std::max(widest, width + kerning);
    }
    return ClampToInt(widest);
}

int ImageFont::CharWidth(wchar_t character)
{
    return KernedCharWidth(character, 0);
}

int ImageFont::StringWidth(const std::wstring& text)
{
    int64_t width = 0;
    wchar_t previous = 0;
    for (const wchar_t character : text) {
        // The first character has no previous one, so spacing is added between characters and not
        // before the text.
        width += KernedCharWidth(character, previous);
        previous = character;
    }
    return ClampToInt(width);
}

void ImageFont::DrawString(Graphics* graphics, int x, int y, const std::wstring& text, const Color& color,
                           const TRect<int>& clipRect)
{
    DrawStringEx(graphics, x, y, text, color, clipRect, nullptr, nullptr);
}

// The queue's mutex is not recursive, so nothing called from here, a rebuild through Prepare
// included, may draw text with an image font on the same thread.
void ImageFont::DrawStringEx(Graphics* graphics, int x, int y, const std::wstring& text, const Color& color,
                             const TRect<int>& clipRect, std::vector<TRect<int>>* rects, int* width)
{
    (void)clipRect;
    GlyphQueue& queue = SharedGlyphQueue();
    std::lock_guard guard(queue.lock);
    // Index 0 is a real glyph, so an empty chain has to be marked with -1.
    std::fill(std::begin(queue.heads), std::end(queue.heads), -1);
    std::fill(std::begin(queue.tails), std::end(queue.tails), -1);
    queue.count = 0;
    if (rects != nullptr)
        rects->clear();
    // Returns before the graphics state is touched, with the list already cleared and the width
    // set to 0.
    if (!mFontData->mInitialized) {
        if (width != nullptr)
            *width = 0;
        return;
    }

    Prepare();
    const bool colorizeBefore = graphics->GetColorizeImages();
    graphics->SetColorizeImages(true);

    int64_t pen = x;
    // A full pool cuts the text off: characters not reached are neither drawn nor counted in the
    // width. With three active layers, 4096 slots hold about 1365 characters.
    for (size_t i = 0; i < text.size() && queue.count < kMaxQueuedGlyphs; ++i) {
        const wchar_t character = text[i];
        const wchar_t next = i + 1 < text.size() ? text[i + 1] : 0;
        int64_t advance = pen;
        for (const ActiveFontLayer& active : mActiveLayerList) {
            if (queue.count >= kMaxQueuedGlyphs)
                break;
            const FontLayer& layer = *active.mBaseFontLayer;
            // Stands in for a character the layer lacks, so it follows the same path; it still
            // takes a queue slot, with an empty rectangle unless the layer has one for it.
            static const CharData kUndefined;
            const CharData* found = layer.FindCharData(character);
            const CharData& data = found ? *found : kUndefined;
            int64_t kerningOffset = 0;
            // Kerning is looked up towards the next character here, while KernedCharWidth looks
            // back to the previous one; both read the table of the pair's first character.
            if (next != 0) {
                const auto kerning = data.mKerningOffsets.find(next);
                if (kerning != data.mKerningOffsets.end())
                    kerningOffset = kerning->second;
            }

            const double scale = LayerScale(layer);
            int64_t glyphX = 0;
            int64_t glyphY = 0;
            int64_t glyphWidth = 0;
            int64_t kerning = 0;
            if (scale == 1.0) {
                glyphX = pen + data.mOffsetX + layer.mOffsetX;
                // y is the baseline, and subtracting the ascent gives the glyph's top. With y 50,
                // ascent 12 and offsets adding up to 2, the top is 40; the scaled branch at 0.5
                // gives 50 - 5 = 45.
                glyphY = int64_t(y) + data.mOffsetY + layer.mOffsetY - layer.mAscent;
                glyphWidth = data.mWidth;
                if (next != 0)
                    kerning = kerningOffset + layer.mSpacing;
            } else {
                glyphX = pen + TruncateToInt((double(data.mOffsetX) + layer.mOffsetX) * scale);
                glyphY = y - int64_t(TruncateToInt((double(layer.mAscent) - layer.mOffsetY - data.mOffsetY) * scale));
                glyphWidth = TruncateToInt(data.mWidth * scale);
                if (next != 0)
                    kerning = TruncateToInt((double(kerningOffset) + layer.mSpacing) * scale);
            }

            const int64_t order = int64_t(data.mOrder) + layer.mBaseOrder;
            // Orders from -128 to 127 get a bucket of their own: order 0 goes to 128. Anything
            // beyond shares the end buckets, so -200 goes to 0 and 300 to 255.
            const int bucket = int(std::clamp<int64_t>(order + 128, 0, kOrderBuckets - 1));
            const auto glyphRect = active.mGlyphRects.find(character);
            QueuedGlyph& glyph = queue.glyphs[queue.count];
            glyph.image = active.mImage;
            glyph.x = ClampToInt(glyphX);
            glyph.y = ClampToInt(glyphY);
            glyph.rect = glyphRect != active.mGlyphRects.end() ? glyphRect->second : TRect<int>();
            glyph.drawMode = layer.mDrawMode;
            glyph.color = Color(GlyphChannel(color.mRed, layer.mColorMult.mRed, layer.mColorAdd.mRed),
                                GlyphChannel(color.mGreen, layer.mColorMult.mGreen, layer.mColorAdd.mGreen),
                                GlyphChannel(color.mBlue, layer.mColorMult.mBlue, layer.mColorAdd.mBlue),
                                GlyphChannel(color.mAlpha, layer.mColorMult.mAlpha, layer.mColorAdd.mAlpha));
            glyph.next = -1;
            // Appending at the tail keeps glyphs of equal order in the sequence they were queued.
            if (queue.tails[bucket] < 0)
                queue.heads[bucket] = queue.count;
            else
                queue.glyphs[queue.tails[bucket]].next = queue.count;
            queue.tails[bucket] = queue.count;
            ++queue.count;
            if (rects != nullptr)
                rects->emplace_back(glyph.x, glyph.y, glyph.rect.mWidth, glyph.rect.mHeight);

            // The layers of one character all start at the same pen, which then moves by the
            // widest of them. Starting from pen itself, it never moves back.
            advance = std::max(advance, pen + glyphWidth + kerning);
        }
        pen = advance;
    }
    if (width != nullptr)
        *width = ClampToInt(pen - x);

    const Color colorBefore = graphics->GetColor();
    // Low orders are drawn first across the whole string, so a low-order layer such as a shadow
    // stays beneath the higher layers of neighbouring characters too.
    for (int bucket = 0; bucket < kOrderBuckets; ++bucket) {
        for (int index = queue.heads[bucket]; index >= 0; index = queue.glyphs[index].next) {
            const QueuedGlyph& glyph = queue.glyphs[index];
            const int modeBefore = graphics->GetDrawMode();
            // -1 keeps the context's own mode. The mode is restored after each glyph, so one
            // layer's setting does not reach the next.
            if (glyph.drawMode != -1)
                graphics->SetDrawMode(glyph.drawMode);
            graphics->SetColor(glyph.color);
            if (glyph.image != nullptr && glyph.rect.mWidth > 0 && glyph.rect.mHeight > 0)
                graphics->DrawImageSrc(glyph.image, glyph.x, glyph.y,
                                       TRect<float>(float(glyph.rect.mX), float(glyph.rect.mY),
                                                    float(glyph.rect.mWidth), float(glyph.rect.mHeight)));
            graphics->SetDrawMode(modeBefore);
        }
    }
    graphics->SetColor(colorBefore);
    graphics->SetColorizeImages(colorizeBefore);
}

} // namespace Lume
