// The loaders: a defined record's files become its image, font or sound.

#include "resources/ResourceManager.h"

#include "common/Format.h"
#include "common/Log.h"
#include "graphics/DDImage.h"
#include "graphics/Font.h"
#include "graphics/MemoryImage.h"
#include "resources/ImageLib.h"
#include "resources/ResourceHost.h"

#include <memory>

namespace Lume {

namespace {

// Sound ids are claimed from the store in two steps (find a free one, load into
// it), which must not interleave between two loading threads.
std::mutex gSoundClaimMutex;

// Splits at commas and white space, with runs of them counting as one: "a, b" gives "a" and "b",
// and a string of separators alone gives nothing. After the last piece `stop` is npos, so substr
// takes the rest and the next search ends the loop.
std::vector<std::string> SplitTags(const std::string& tags)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while ((start = tags.find_first_not_of(", \r\n\t", start)) != std::string::npos) {
        const size_t stop = tags.find_first_of(", \r\n\t", start);
        pieces.push_back(tags.substr(start, stop - start));
        start = stop;
    }
    return pieces;
}

} // namespace

// Writes the log line only; callers follow it with Fail, which records the error.
void ResourceManager::LogLoadFailure(const BaseRes* res, const char* kind, const std::string& path)
{
    LogFormat("Resource %s in group '%s' (%s) failed to load: %s", res->mId.c_str(), res->mResGroup.c_str(), kind,
              path.c_str());
}

// Replaces the image's alpha with the lowest byte of each pixel in a second picture of the same
// size. Colour 0xFF112233 with mask pixel 0xFF808080 becomes 0x80112233. The size is checked first
// because both pixel arrays are walked with one index.
bool ResourceManager::ApplyAlphaImage(ImageRes* res, MemoryImage* image, const std::string& alphaPath)
{
    const std::unique_ptr<ImageLib::Image> alpha(ImageLib::GetImage(alphaPath, true));
    if (!alpha) {
        LogLoadFailure(res, "alpha image", alphaPath);
        return Fail(FormatString("Failed to load image: %s", alphaPath.c_str()));
    }
    if (alpha->GetWidth() != image->GetWidth() || alpha->GetHeight() != image->GetHeight()) {
        LogLoadFailure(res, "alpha image", alphaPath);
        return Fail(FormatString("AlphaImage size mismatch between %s and %s", res->mPath.c_str(),
                                 alphaPath.c_str()));
    }
    uint32_t* bits = image->GetBits();
    const uint32_t* alphaBits = alpha->GetBits();
    const size_t count = size_t(image->GetWidth()) * size_t(image->GetHeight());
    for (size_t i = 0; i < count; ++i)
        bits[i] = (bits[i] & 0x00FFFFFF) | (alphaBits[i] & 0xFF) << 24;
    // The pixels were written directly through the pointer, so the image has to be told that they
    // changed.
    image->BitsChanged();
    return true;
}

// Stamps one cel-sized mask onto every cel of the grid, taking alpha from the mask's lowest byte.
// The divisions need mRows and mCols to be nonzero.
bool ResourceManager::ApplyAlphaGrid(ImageRes* res, MemoryImage* image, const std::string& gridPath)
{
    const std::unique_ptr<ImageLib::Image> grid(ImageLib::GetImage(gridPath, true));
    if (!grid) {
        LogLoadFailure(res, "alpha grid", gridPath);
        return Fail(FormatString("Failed to load image: %s", gridPath.c_str()));
    }
    // The division rounds down: an image 102 wide with 4 columns has cels 25 wide, and the 2
    // columns of pixels left over at the right keep the alpha they had.
    const int celWidth = image->GetWidth() / res->mCols;
    const int celHeight = image->GetHeight() / res->mRows;
    if (grid->GetWidth() != celWidth || grid->GetHeight() != celHeight) {
        LogLoadFailure(res, "alpha grid", gridPath);
        return Fail(FormatString("GridAlphaImage size mismatch between %s and %s", res->mPath.c_str(),
                                 gridPath.c_str()));
    }
    uint32_t* bits = image->GetBits();
    const uint32_t* gridBits = grid->GetBits();
    const size_t pitch = size_t(image->GetWidth());
    for (int row = 0; row < res->mRows; ++row) {
        for (int col = 0; col < res->mCols; ++col) {
            for (int y = 0; y < celHeight; ++y) {
                uint32_t* dest = bits + (size_t(row) * celHeight + y) * pitch + size_t(col) * celWidth;
                const uint32_t* source = gridBits + size_t(y) * celWidth;
                for (int x = 0; x < celWidth; ++x)
                    dest[x] = (dest[x] & 0x00FFFFFF) | (source[x] & 0xFF) << 24;
            }
        }
    }
    image->BitsChanged();
    return true;
}

// Applies a record's options to its image, whether this load made the image or found it already
// shared. Rows, columns and mPurgeBits are overwritten by the latest record, while the texture
// flags are only added to. DoLoadImage holds mConfigureMutex around the call, so two records that
// share an image cannot configure it at once.
void ResourceManager::ConfigureImage(const ImageRes& options, MemoryImage* image)
{
    auto* surfaceImage = dynamic_cast<DDImage*>(image);
    // Palettized before the flags are read: a picture of few colours has them read from its
    // colour table, not from every pixel. Neither step looks at what the other sets.
    if (options.mPalletize) {
        if (surfaceImage && surfaceImage->mSurface)
            image->mWantPal = true;
        else
            image->Palletize();
    }
    image->CommitBits();
    image->mPurgeBits = options.mPurgeBits;
    // mHasAlpha is tested after CommitBits, which reads the flags from the pixels. An image with
    // alpha does not get the surface request, nor the purging that comes with it.
    if (options.mDDSurface && !image->mHasAlpha) {
        if (surfaceImage)
            surfaceImage->mSurfaceWanted = true;
        image->mPurgeBits = true;
    }
    if (options.mA4R4G4B4)
        image->mTextureFlags |= 4;
    if (options.mA8R8G8B8)
        image->mTextureFlags |= 8;
    if (options.mMinimizeSubdivisions)
        image->mTextureFlags |= 1;
    if (options.mAnimInfo.mAnimType != ImageAnimInfo::AnimType_None)
        image->mAnimInfo = std::make_unique<ImageAnimInfo>(options.mAnimInfo);
    image->mNumRows = options.mRows;
    image->mNumCols = options.mCols;
    // Purging comes last, after the steps above that work on the pixels.
    if (image->mPurgeBits)
        image->PurgeBits();
}

// Loads in stages: copy the options under mMutex, get the shared image without that lock, merge
// alpha files, configure, then store the reference under the lock again. Reading a file therefore
// does not block lookups from other threads.
bool ResourceManager::DoLoadImage(ImageRes* res)
{
    // The options are read once; the record's fields change only under the lock.
    ImageRes options;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        options.mId = res->mId;
        options.mResGroup = res->mResGroup;
        options.mPath = res->mPath;
        options.mAlphaImage = res->mAlphaImage;
        options.mAlphaGridImage = res->mAlphaGridImage;
        options.mVariant = res->mVariant;
        options.mPalletize = res->mPalletize;
        options.mA4R4G4B4 = res->mA4R4G4B4;
        options.mA8R8G8B8 = res->mA8R8G8B8;
        options.mDDSurface = res->mDDSurface;
        options.mPurgeBits = res->mPurgeBits;
        options.mMinimizeSubdivisions = res->mMinimizeSubdivisions;
        options.mRows = res->mRows;
        options.mCols = res->mCols;
        options.mAlphaColor = res->mAlphaColor;
        options.mAnimInfo = res->mAnimInfo;
    }

    bool created = false;
    ImageRef ref;
    if (mHost)
        ref = mHost->GetSharedImage(options.mPath, options.mVariant, &created, options.mAlphaColor);
    // Null when there is no host, when the host supplied no image, or when the image is of another
    // class than MemoryImage; the test below treats these alike.
    auto* image = dynamic_cast<MemoryImage*>(ref.GetSharedImage());
    // A grid of more cels than the image has pixels has cels of no size: the
    // image is refused as one that cannot be read. A single cel is the whole
    // image, also the empty one that the program draws into later.
    const int64_t cels = int64_t(options.mRows) * int64_t(options.mCols);
    // A grid of 4 by 4 on an image of 3 by 5 pixels asks for 16 cels from 15 pixels and is
    // refused, while 1 by 1 on an empty image passes.
    if (image == nullptr || (cels > 1 && cels > int64_t(image->GetWidth()) * int64_t(image->GetHeight()))) {
        LogLoadFailure(&options, "image", options.mPath);
        return Fail(FormatString("Failed to load image: %s", options.mPath.c_str()));
    }
    // Alpha files are merged by the request that made the image; a later record sharing the same
    // path and variant uses the pixels as they are.
    if (created) {
        if (!options.mAlphaImage.empty() && !ApplyAlphaImage(&options, image, options.mAlphaImage))
            return false;
        if (!options.mAlphaGridImage.empty() && !ApplyAlphaGrid(&options, image, options.mAlphaGridImage))
            return false;
    }
    {
        std::lock_guard<std::mutex> lock(mConfigureMutex);
        ConfigureImage(options, image);
    }

    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        // Another thread may have loaded the same record in the meantime; the reference stored
        // first stays, and this one is dropped on return.
        if (res->mImage.GetSharedImage() == nullptr)
            res->mImage = ref;
        // Despite the field's name, this stores the resource id and not a path.
        image->mFilePath = options.mId;
    }
    // Called after the record holds its image and with mMutex released by this function.
    ResourceLoadedHook(res);
    return true;
}

// Makes the font from the first source that applies: a system font, with the path as its face
// name; a strip image with a descriptor; a copy of another font for a path starting with "!ref:";
// otherwise a descriptor file. Like DoLoadImage, it copies the record's fields first and does the
// work without mMutex.
bool ResourceManager::DoLoadFont(FontRes* res)
{
    std::string id, group, path, imagePath, tags;
    bool sysFont, bold, italic, underline, shadow;
    int size;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        id = res->mId;
        group = res->mResGroup;
        path = res->mPath;
        imagePath = res->mImagePath;
        tags = res->mTags;
        sysFont = res->mSysFont;
        bold = res->mBold;
        italic = res->mItalic;
        underline = res->mUnderline;
        shadow = res->mShadow;
        size = res->mSize;
    }
    FontMaker* maker = mHost ? mHost->GetFontMaker() : nullptr;
    // Pairs the log line with the recorded error, so that each failure exit below does both.
    const auto failFont = [&](const char* kind, const std::string& file, const std::string& message) {
        LogLoadFailure(res, kind, file);
        return Fail(message);
    };
    if (maker == nullptr)
        return failFont("font", path, FormatString("Failed to load font: %s", path.c_str()));

    std::unique_ptr<Font> font;
    std::unique_ptr<Image> fontImage;
    if (sysFont) {
        font.reset(maker->MakeSystemFont(path, size, bold, italic, underline, shadow));
    } else if (!imagePath.empty()) {
        // The strip font draws on this image without owning it, so the image must be kept for as
        // long as the font; the record takes both below.
        fontImage.reset(mHost->LoadImageFile(imagePath, true));
        if (!fontImage)
            return failFont("font image", imagePath, FormatString("Failed to load image: %s", imagePath.c_str()));
        font.reset(maker->MakeStripImageFont(fontImage.get(), path));
    } else if (path.compare(0, 5, "!ref:") == 0) {
        // The prefix is 5 characters long: "!ref:Title" names the font "Title". GetFont does not
        // load, so the referenced font must have been loaded before this one, for example by
        // standing earlier in the group.
        const std::string refId = path.substr(5);
        Font* original = GetFont(refId);
        if (original == nullptr)
            return failFont("font", path, "Ref font not found: " + refId);
        font.reset(original->Duplicate());
    } else {
        font.reset(maker->MakeImageFont(path));
    }

    if (font && maker->IsImageFont(font.get())) {
        // An image font can come back as an object without data. Dropping it here turns that into
        // the ordinary load failure below.
        if (!maker->HasFontData(font.get()))
            font.reset();
        else {
            for (const std::string& tag : SplitTags(tags))
                maker->AddTag(font.get(), tag);
            // Tags are added first and the font is prepared once after them; a record with an
            // empty tag string skips this step.
            if (!tags.empty())
                maker->Prepare(font.get());
        }
    }
    if (!font)
        return failFont("font", path, FormatString("Failed to load font: %s", path.c_str()));

    font->mName = id;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        // The record takes ownership of font and image together. If another thread has filled it
        // already, the pair made here is destroyed with the local pointers.
        if (res->mFont == nullptr) {
            res->mFont = font.release();
            res->mImage = fontImage.release();
        }
    }
    ResourceLoadedHook(res);
    return true;
}

// Claims a free sound id, loads the file into it and stores the id in the record. The claim lock
// is held from the search to the end, so a second thread cannot be given the same free id.
bool ResourceManager::DoLoadSound(SoundRes* res)
{
    std::string path;
    double volume;
    int pan;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        path = res->mPath;
        volume = res->mVolume;
        pan = res->mPanning;
    }
    SoundStore* store = mHost ? mHost->GetSoundStore() : nullptr;

    std::lock_guard<std::mutex> claim(gSoundClaimMutex);
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        // A thread that waited for the claim may find that the other one has loaded this very
        // sound; loading again would use up a second id.
        if (res->mSoundId != -1)
            return true;
    }
    // A missing store takes the same exit as a store whose ids are all taken.
    const int id = store ? store->FindFreeId() : -1;
    if (id < 0) {
        LogLoadFailure(res, "sound", path);
        return Fail("Out of free sound ids");
    }
    if (!store->LoadSound(unsigned(id), path)) {
        // Unloads even though the load failed, so that nothing of the attempt stays under the id.
        store->UnloadSound(unsigned(id));
        LogLoadFailure(res, "sound", path);
        return Fail(FormatString("Failed to load sound: %s", path.c_str()));
    }
    // A negative volume leaves the store's base volume untouched; 0.0 is a real setting and is
    // applied.
    if (volume >= 0.0)
        store->SetSoundBaseVolume(unsigned(id), volume);
    if (pan != 0)
        store->SetSoundBasePan(unsigned(id), pan);
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        res->mSoundId = id;
    }
    // gSoundClaimMutex is still held here and is not recursive, so a hook must not load another
    // sound on this thread.
    ResourceLoadedHook(res);
    return true;
}

} // namespace Lume
