#include "graphics/MemoryImage.h"

#include "graphics/BlitKernels.h"
#include "graphics/ImageHost.h"
#include "graphics/NativeDisplay.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Lume {

namespace {

// Buffers are addressed with 32-bit sizes: a negative size, or one whose
// (w * h + 1) words pass 4 GB, fails as an impossible allocation instead of wrapping.
size_t CheckedPixelCount(int width, int height)
{
    if (width < 0 || height < 0)
        throw std::bad_alloc();
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    if ((pixels + 1) * sizeof(uint32_t) > UINT32_MAX)
        throw std::bad_alloc();
    return size_t(pixels);
}

template <typename T>
std::unique_ptr<T[]> CopyBuffer(const std::unique_ptr<T[]>& source, size_t count)
{
    if (!source)
        return nullptr;
    std::unique_ptr<T[]> copy(new T[count]);
    std::memcpy(copy.get(), source.get(), count * sizeof(T));
    return copy;
}

PixelArray CopyBuffer(const PixelArray& source, size_t count)
{
    if (!source)
        return nullptr;
    PixelArray copy = NewPixelArray(count);
    std::memcpy(copy.get(), source.get(), count * sizeof(uint32_t));
    return copy;
}

const NativeDisplay& HostlessDisplay()
{
    static const NativeDisplay display = [] {
        NativeDisplay format;
        format.SetPixelFormat(32, 0x00FF0000, 0x0000FF00, 0x000000FF);
        return format;
    }();
    return display;
}

// Premultiplies by (alpha + 1) / 256 and narrows each channel to the display's width.
class NativeConverter {
public:
    explicit NativeConverter(const NativeDisplay& display) : mDisplay(display) {}

    uint32_t ToNative(uint32_t argb) const
    {
        const uint32_t factor = (argb >> 24) + 1;
        const NativeDisplay& d = mDisplay;
        return ((((argb & 0xFF) * factor) >> 8 >> (8 - d.mBlueBits) << d.mBlueShift) & d.mBlueMask) |
               ((((argb & 0xFF0000) * factor) >> 8 >> (24 - d.mRedBits) << d.mRedShift) & d.mRedMask) |
               ((((argb & 0xFF00) * factor) >> 8 >> (16 - d.mGreenBits) << d.mGreenShift) & d.mGreenMask) |
               (argb & 0xFF000000);
    }

    // Undoes the premultiplication approximately: exact for opaque pixels in 8888.
    uint32_t ToARGB(uint32_t native) const
    {
        const uint32_t alpha = native >> 24;
        const NativeDisplay& d = mDisplay;
        return (alpha << 24) | (Channel(native, alpha, d.mRedMask, d.mRedBits, d.mRedShift) << 16) |
               (Channel(native, alpha, d.mGreenMask, d.mGreenBits, d.mGreenShift) << 8) |
               Channel(native, alpha, d.mBlueMask, d.mBlueBits, d.mBlueShift);
    }

private:
    static uint32_t Channel(uint32_t native, uint32_t alpha, uint32_t mask, int32_t bits, int32_t shift)
    {
        return (((((native & mask) << 8) / (alpha + 1)) & mask) << 8) >> (shift + bits);
    }

    const NativeDisplay& mDisplay;
};

// Each pixel gets the length of the rest of its run of one class, capped at 255;
// runs end at the row's end. A row's classes are written first, in its own bytes;
// each run is then found by scanning them back from its end eight at a time, and
// its lengths are written over it in one loop the compiler vectorises: a branch
// mispredicted a run rather than one a pixel.
template <typename ClassOf>
void EncodeRuns(uint8_t* out, int width, int height, ClassOf classOf)
{
    for (int y = 0; y < height; ++y) {
        const size_t rowStart = size_t(y) * size_t(width);
        uint8_t* const row = out + rowStart;
        for (int x = 0; x < width; ++x)
            row[x] = uint8_t(classOf(rowStart + size_t(x)));
        for (int end = width; end > 0;) {
            const uint8_t runClass = row[end - 1];
            int start = end - 1;
            // Eight classes at a time: the bytes above the highest that differs are the run's.
            const uint64_t same = 0x0101010101010101u * runClass;
            for (; start >= 8; start -= 8) {
                uint64_t eight;
                std::memcpy(&eight, row + start - 8, sizeof(eight));
                if (const uint64_t differ = eight ^ same; differ != 0) {
                    start -= __builtin_clzll(differ) / 8;
                    break;
                }
            }
            if (start < 8) {
                while (start > 0 && row[start - 1] == runClass)
                    --start;
            }
            for (int x = start; x < end; ++x)
                row[x] = uint8_t(std::min(end - x, 255));
            end = start;
        }
    }
}

int AlphaClass(uint32_t pixel)
{
    const uint32_t alpha = pixel >> 24;
    return alpha == 0 ? 0 : alpha == 255 ? 1 : 2;
}

// The display's layout is the common 8-bit one, red, green and blue from bit 16 down.
bool IsLayout8888(const NativeDisplay& display)
{
    return display.mRedBits == 8 && display.mGreenBits == 8 && display.mBlueBits == 8 && display.mRedShift == 16 &&
           display.mGreenShift == 8 && display.mBlueShift == 0 && display.mRedMask == 0xFF0000 &&
           display.mGreenMask == 0xFF00 && display.mBlueMask == 0xFF;
}

// NativeConverter::ToARGB of every word. In the 8888 layout an opaque word is its own pixel (each
// channel times 256, over 256), as a word of 0 is in any: the words are copied in one block, and
// only the others converted one by one.
void ConvertFromNative(const NativeDisplay& display, const uint32_t* native, uint32_t* argb, size_t count)
{
    const NativeConverter converter(display);
    if (!IsLayout8888(display)) {
        for (size_t i = 0; i < count; ++i)
            argb[i] = converter.ToARGB(native[i]);
        return;
    }
    std::memcpy(argb, native, count * sizeof(uint32_t));
    for (size_t i = 0; i < count; ++i) {
        const uint32_t word = argb[i];
        if (word != 0 && word < 0xFF000000u)
            argb[i] = converter.ToARGB(word);
    }
}

constexpr std::align_val_t kPixelAlignment{64};

} // namespace

void PixelArrayDelete::operator()(uint32_t* pixels) const
{
    ::operator delete[](pixels, kPixelAlignment);
}

PixelArray NewPixelArray(size_t count)
{
    return PixelArray(new (kPixelAlignment) uint32_t[count]);
}

MemoryImage::MemoryImage() : MemoryImage(GetImageHost()) {}

MemoryImage::MemoryImage(ImageHost* host) : mApp(host)
{
    if (mApp)
        mApp->AddMemoryImage(this);
}

MemoryImage::MemoryImage(const MemoryImage& other)
    : Image(other),
      mBitsChangedCount(other.mBitsChangedCount),
      mTextureFlags(other.mTextureFlags),
      mForcedMode(other.mForcedMode),
      mHasTrans(other.mHasTrans),
      mHasAlpha(other.mHasAlpha),
      mIsVolatile(other.mIsVolatile),
      mPurgeBits(other.mPurgeBits),
      mWantPal(other.mWantPal),
      mBitsChanged(other.mBitsChanged),
      mApp(other.mApp)
{
    // A source held only by its native copy or texture lends its pixels for the
    // copy and goes back to that form afterwards.
    MemoryImage& source = const_cast<MemoryImage&>(other);
    const bool borrowBits = !source.mBits && !source.mColorTable;
    if (borrowBits)
        source.GetBits();
    // What the flags are known from, as the lent pixels left it.
    mFlagsFromBits = source.mFlagsFromBits;
    mFlagsFromZeros = source.mFlagsFromZeros;
    mChangedArea = source.mChangedArea;
    mClearPixel = source.mClearPixel;
    mPartialPixel = source.mPartialPixel;

    const size_t pixels = PixelCount();
    mBits = CopyBuffer(source.mBits, pixels + 1);
    mColorTable = CopyBuffer(source.mColorTable, 256);
    mColorIndices = CopyBuffer(source.mColorIndices, pixels);
    mNativeAlphaData = CopyBuffer(source.mNativeAlphaData, source.mColorTable ? 256 : pixels);
    mRLAlphaData = CopyBuffer(source.mRLAlphaData, pixels);
    mRLAdditiveData = CopyBuffer(source.mRLAdditiveData, pixels);

    if (borrowBits)
        source.mBits.reset();
    if (mApp)
        mApp->AddMemoryImage(this);
}

MemoryImage::~MemoryImage()
{
    if (mApp)
        mApp->RemoveMemoryImage(this);
}

const NativeDisplay& MemoryImage::GetHostDisplay() const
{
    return mApp ? mApp->GetNativeDisplay() : HostlessDisplay();
}

size_t MemoryImage::PixelCount() const
{
    return CheckedPixelCount(mWidth, mHeight);
}

void MemoryImage::AllocateBits()
{
    const size_t pixels = PixelCount();
    mBits = NewPixelArray(pixels + 1);
    mBits[pixels] = kBitsSentinel;
}

uint32_t* MemoryImage::GetBits()
{
    if (mBits)
        return mBits.get();

    AllocateBits();
    const size_t pixels = PixelCount();
    uint32_t* bits = mBits.get();
    bool clear = false;
    if (mColorTable) {
        WidenPaletteRow(BlitKernelsInUse(), bits, mColorIndices.get(), mColorTable.get(), pixels, 0);
        mColorIndices.reset();
        mColorTable.reset();
        mNativeAlphaData.reset();
    } else if (mNativeAlphaData) {
        ConvertFromNative(GetHostDisplay(), mNativeAlphaData.get(), bits, pixels);
    } else if (!(mTextureData && mApp && mApp->ReadTextureBits(this, bits))) {
        // One block clear: a fresh frame of a large picture is cleared here on
        // every draw, and a per-pixel loop is much slower in checked builds.
        std::memset(bits, 0, pixels * sizeof(*bits));
        clear = true;
    }
    // Only the clear pixels that the last commit counted on are pixels whose flags are known.
    if (!(clear && mFlagsFromZeros))
        ForgetPixelsRead();
    mFlagsFromZeros = false;
    return bits;
}

void ConvertToNative(const NativeDisplay& display, const uint32_t* argb, uint32_t* native, size_t count)
{
    // The layout is read once into locals (the output could otherwise alias the
    // display's fields and be re-read every pixel); the common 8-bit channels at
    // 16, 8 and 0 take constant shifts, which vectorise. Both give ToNative's words.
    const uint32_t redMask = display.mRedMask, greenMask = display.mGreenMask, blueMask = display.mBlueMask;
    const int32_t redBits = display.mRedBits, greenBits = display.mGreenBits, blueBits = display.mBlueBits;
    const int32_t redShift = display.mRedShift, greenShift = display.mGreenShift, blueShift = display.mBlueShift;
    if (IsLayout8888(display)) {
        // An opaque pixel is its own native word (each channel times 256, over 256); red and
        // blue share one product, blue's part staying below bit 16.
        for (size_t i = 0; i < count; ++i) {
            const uint32_t p = argb[i];
            if (p >= 0xFF000000u) {
                native[i] = p;
                continue;
            }
            const uint32_t factor = (p >> 24) + 1;
            native[i] = ((((p & 0xFF00FF) * factor) >> 8) & 0xFF00FF) | ((((p & 0xFF00) * factor) >> 8) & 0xFF00) |
                        (p & 0xFF000000);
        }
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = argb[i];
        const uint32_t factor = (p >> 24) + 1;
        native[i] = ((((p & 0xFF) * factor) >> 8 >> (8 - blueBits) << blueShift) & blueMask) |
                    ((((p & 0xFF0000) * factor) >> 8 >> (24 - redBits) << redShift) & redMask) |
                    ((((p & 0xFF00) * factor) >> 8 >> (16 - greenBits) << greenShift) & greenMask) |
                    (p & 0xFF000000);
    }
}

uint32_t* MemoryImage::GetNativeBits(const NativeDisplay& display)
{
    if (mNativeAlphaData)
        return mNativeAlphaData.get();
    CommitBits();

    const NativeConverter converter(display);
    if (mColorTable) {
        mNativeAlphaData.reset(new uint32_t[256]);
        for (size_t i = 0; i < 256; ++i)
            mNativeAlphaData[i] = converter.ToNative(mColorTable[i]);
    } else {
        const uint32_t* bits = GetBits();
        const size_t pixels = PixelCount();
        std::unique_ptr<uint32_t[]> native(new uint32_t[pixels]);
        ConvertToNative(display, bits, native.get(), pixels);
        mNativeAlphaData = std::move(native);
    }
    return mNativeAlphaData.get();
}

uint8_t* MemoryImage::GetRLAlphaData()
{
    if (mRLAlphaData)
        return mRLAlphaData.get();
    CommitBits();
    if (!mColorTable && !mNativeAlphaData)
        GetBits();

    std::unique_ptr<uint8_t[]> runs(new uint8_t[PixelCount()]);
    // The pixels the alphas come from: the palette's, the native copy's, or the bits.
    if (mColorTable) {
        const uint32_t* table = mColorTable.get();
        const uint8_t* indices = mColorIndices.get();
        EncodeRuns(runs.get(), mWidth, mHeight, [table, indices](size_t i) { return AlphaClass(table[indices[i]]); });
    } else {
        const uint32_t* pixels = mNativeAlphaData ? mNativeAlphaData.get() : mBits.get();
        EncodeRuns(runs.get(), mWidth, mHeight, [pixels](size_t i) { return AlphaClass(pixels[i]); });
    }
    mRLAlphaData = std::move(runs);
    return mRLAlphaData.get();
}

bool MemoryImage::VisibleBounds(TRect<int>& bounds)
{
    if (mBoundsChangeCount != mBitsChangedCount) {
        mBoundsChangeCount = mBitsChangedCount;
        mBoundsKnown = false;
        return false;
    }
    if (!mBoundsKnown) {
        const uint32_t* bits = GetBits();
        // GetBits may rebuild the pixels, which counts as no change.
        mBoundsChangeCount = mBitsChangedCount;
        int left = mWidth, right = -1, top = -1, bottom = -1;
        for (int y = 0; y < mHeight; ++y) {
            const uint32_t* row = bits + size_t(y) * size_t(mWidth);
            int first = 0;
            while (first < mWidth && (row[first] >> 24) == 0)
                ++first;
            if (first == mWidth)
                continue;
            int last = mWidth - 1;
            while ((row[last] >> 24) == 0)
                --last;
            left = std::min(left, first);
            right = std::max(right, last);
            if (top < 0)
                top = y;
            bottom = y;
        }
        mVisibleBounds =
            top < 0 ? TRect<int>(0, 0, 0, 0) : TRect<int>(left, top, right - left + 1, bottom - top + 1);
        mBoundsKnown = true;
    }
    bounds = mVisibleBounds;
    return true;
}

uint8_t* MemoryImage::GetRLAdditiveData(const NativeDisplay& display)
{
    if (mRLAdditiveData)
        return mRLAdditiveData.get();
    const uint32_t* native = GetNativeBits(display);

    std::unique_ptr<uint8_t[]> runs(new uint8_t[PixelCount()]);
    if (mColorTable) {
        const uint8_t* indices = mColorIndices.get();
        EncodeRuns(runs.get(), mWidth, mHeight,
                   [native, indices](size_t i) { return (native[indices[i]] & 0xFFFFFF) != 0 ? 1 : 0; });
    } else {
        EncodeRuns(runs.get(), mWidth, mHeight, [native](size_t i) { return (native[i] & 0xFFFFFF) != 0 ? 1 : 0; });
    }
    mRLAdditiveData = std::move(runs);
    return mRLAdditiveData.get();
}

void MemoryImage::CommitBits()
{
    if (!mBitsChanged || mForcedMode)
        return;
    mBitsChanged = false;
    // While every change since the pixels were last read lies in the changed area, it may tell alone.
    const TRect<int> changed = mChangedArea;
    mChangedArea = TRect<int>();
    if (mFlagsFromBits && mBits && UpdateFlagsIn(changed))
        return;
    mHasAlpha = false;
    ForgetPixelsRead();

    const uint32_t* pixels = nullptr;
    size_t count = 0;
    if (mBits) {
        pixels = mBits.get();
        count = PixelCount();
        mFlagsFromBits = true;
    } else if (mColorTable) {
        pixels = mColorTable.get();
        count = 256;
    } else {
        mHasTrans = true;
        // With nothing to make them from, the pixels come clear when first asked for.
        if (!mNativeAlphaData && !mTextureData && mWidth > 0 && mHeight > 0) {
            mFlagsFromBits = true;
            mFlagsFromZeros = true;
            mClearPixel = 0;
        }
        return;
    }

    mHasTrans = false;
    // Branch-free blocks, so the scan vectorises; it stops once both flags are set. The first
    // block to show a class is looked through again for its first pixel of that class.
    constexpr size_t kBlock = 4096;
    const auto firstOfClass = [pixels](size_t start, int alphaClass) {
        while (AlphaClass(pixels[start]) != alphaClass)
            ++start;
        return start;
    };
    for (size_t start = 0; start < count && !(mHasTrans && mHasAlpha); start += kBlock) {
        const size_t end = std::min(count, start + kBlock);
        uint32_t clear = 0;
        uint32_t partial = 0;
        for (size_t i = start; i < end; ++i) {
            const uint32_t alpha = pixels[i] >> 24;
            clear |= uint32_t(alpha == 0);
            partial |= uint32_t(alpha - 1 < 254);
        }
        if (clear != 0 && !mHasTrans) {
            mHasTrans = true;
            mClearPixel = firstOfClass(start, 0);
        }
        if (partial != 0 && !mHasAlpha) {
            mHasAlpha = true;
            mPartialPixel = firstOfClass(start, 2);
        }
    }
}

void MemoryImage::BitsChangedIn(const TRect<int>& area)
{
    const bool recorded = mFlagsFromBits && !mForcedMode && mBits;
    const TRect<int> changed = mChangedArea;
    BitsChanged();
    if (!recorded)
        return;
    mFlagsFromBits = true;
    const TRect<int> drawn = area.Intersection(TRect<int>(0, 0, mWidth, mHeight));
    if (drawn.mWidth <= 0 || drawn.mHeight <= 0) {
        mChangedArea = changed;
    } else if (changed.mWidth <= 0 || changed.mHeight <= 0) {
        mChangedArea = drawn;
    } else {
        const int left = std::min(changed.mX, drawn.mX);
        const int top = std::min(changed.mY, drawn.mY);
        const int right = std::max(changed.mX + changed.mWidth, drawn.mX + drawn.mWidth);
        const int bottom = std::max(changed.mY + changed.mHeight, drawn.mY + drawn.mHeight);
        mChangedArea = TRect<int>(left, top, right - left, bottom - top);
    }
}

void MemoryImage::ForgetPixelsRead()
{
    mFlagsFromBits = false;
    mFlagsFromZeros = false;
    mChangedArea = TRect<int>();
}

bool MemoryImage::UpdateFlagsIn(const TRect<int>& area)
{
    const int left = area.mX;
    const int top = area.mY;
    const int right = area.mX + area.mWidth;
    const int bottom = area.mY + area.mHeight;
    if (left >= right || top >= bottom)
        return true;
    const uint32_t* pixels = mBits.get();
    const auto inArea = [&](size_t index) {
        const int x = int(index % size_t(mWidth));
        const int y = int(index / size_t(mWidth));
        return x >= left && x < right && y >= top && y < bottom;
    };
    // A set flag stands while its pixel lies outside the area or kept its class; the area's
    // pixels can set a flag, and give a set one a new pixel.
    bool clear = mHasTrans && (!inArea(mClearPixel) || AlphaClass(pixels[mClearPixel]) == 0);
    bool partial = mHasAlpha && (!inArea(mPartialPixel) || AlphaClass(pixels[mPartialPixel]) == 2);
    for (int y = top; y < bottom && !(clear && partial); ++y) {
        const size_t row = size_t(y) * size_t(mWidth);
        for (size_t i = row + size_t(left); i < row + size_t(right); ++i) {
            const int alphaClass = AlphaClass(pixels[i]);
            if (alphaClass == 0 && !clear) {
                clear = true;
                mClearPixel = i;
            } else if (alphaClass == 2 && !partial) {
                partial = true;
                mPartialPixel = i;
            }
        }
    }
    if ((mHasTrans && !clear) || (mHasAlpha && !partial))
        return false;
    mHasTrans = clear;
    mHasAlpha = partial;
    return true;
}

void MemoryImage::BitsChanged()
{
    ++mBitsChangedCount;
    mBitsChanged = true;
    ForgetPixelsRead();
    mNativeAlphaData.reset();
    mRLAlphaData.reset();
    mRLAdditiveData.reset();
}

bool MemoryImage::Palletize()
{
    // The flags of pixels in memory are read once the table is made: from the table, whose
    // colours are the picture's own, rather than from every pixel. An empty picture's table
    // holds one clear colour, which no pixel has.
    const bool flagsFromTable = mBits && !mColorTable && PixelCount() > 0;
    if (!flagsFromTable)
        CommitBits();
    if (mColorTable)
        return true;
    const uint32_t* bits = GetBits();
    const size_t pixels = PixelCount();
    mColorIndices.reset(new uint8_t[pixels]);
    mColorTable.reset(new uint32_t[256]);
    if (!BuildPalette(bits, mWidth, mHeight, mColorIndices.get(), mColorTable.get())) {
        mColorIndices.reset();
        mColorTable.reset();
        mWantPal = false;
        CommitBits();
        return false;
    }
    mBits.reset();
    mNativeAlphaData.reset();
    mWantPal = true;
    CommitBits();
    return true;
}

bool BuildPalette(const uint32_t* pixels, int width, int height, uint8_t* indices, uint32_t* table)
{
    const size_t count = size_t(width) * size_t(height);
    if (count == 0) {
        std::fill_n(table, 256, 0u);
        return true;
    }

    // The colours seen so far by hash, each slot a colour and its index (-1 for a free slot):
    // twice the slots that 256 colours need keep the probes short.
    constexpr size_t kSlots = 512;
    uint32_t slotColors[kSlots];
    int16_t slotIndices[kSlots];
    std::fill_n(slotIndices, kSlots, int16_t(-1));
    int numColors = 0;
    // The colour's index, a new one at its first appearance; -1 for a 257th colour.
    const auto indexOf = [&](uint32_t color) {
        size_t slot = (color * 0x9E3779B1u) >> 23;
        for (; slotIndices[slot] >= 0; slot = (slot + 1) % kSlots) {
            if (slotColors[slot] == color)
                return int(slotIndices[slot]);
        }
        if (numColors == 256)
            return -1;
        slotColors[slot] = color;
        slotIndices[slot] = int16_t(numColors);
        table[numColors] = color;
        return numColors++;
    };

    uint32_t lastColor = pixels[0];
    int lastIndex = indexOf(lastColor);
    // Whole chunks of a row that repeat the row above, or hold the last colour only (a flat
    // area, a run of a shaded strip), take their indices at once: compared and copied by the
    // library's block routines, not a pixel at a time.
    constexpr size_t kChunk = 32;
    uint32_t run[kChunk];
    bool runIsLastColor = false;
    const size_t rowLength = size_t(width);
    for (size_t rowStart = 0; rowStart < count; rowStart += rowLength) {
        const uint32_t* const row = pixels + rowStart;
        uint8_t* const rowIndices = indices + rowStart;
        const bool hasAbove = rowStart > 0;
        // A row that repeats the one above whole (a shaded box's rows) takes its indices; its last
        // colour is the one above's, as the last index is.
        if (hasAbove && std::memcmp(row, row - rowLength, rowLength * sizeof(uint32_t)) == 0) {
            std::memcpy(rowIndices, rowIndices - rowLength, rowLength);
            continue;
        }
        for (size_t x = 0; x < rowLength;) {
            if (x + kChunk <= rowLength) {
                if (hasAbove && std::memcmp(row + x, row + x - rowLength, sizeof(run)) == 0) {
                    std::memcpy(rowIndices + x, rowIndices + x - rowLength, kChunk);
                    x += kChunk;
                    lastColor = row[x - 1];
                    lastIndex = rowIndices[x - 1];
                    runIsLastColor = false;
                    continue;
                }
                if (row[x] == lastColor) {
                    if (!runIsLastColor) {
                        std::fill_n(run, kChunk, lastColor);
                        runIsLastColor = true;
                    }
                    if (std::memcmp(row + x, run, sizeof(run)) == 0) {
                        std::memset(rowIndices + x, lastIndex, kChunk);
                        x += kChunk;
                        continue;
                    }
                }
            }
            // The chunk, or the row's tail, a pixel at a time; neighbouring pixels mostly share a
            // colour, and the look-up is skipped for them.
            for (const size_t end = std::min(rowLength, x + kChunk); x < end; ++x) {
                const uint32_t color = row[x];
                if (color != lastColor) {
                    lastIndex = indexOf(color);
                    if (lastIndex < 0)
                        return false;
                    lastColor = color;
                    runIsLastColor = false;
                }
                rowIndices[x] = uint8_t(lastIndex);
            }
        }
    }
    // Unused entries repeat a colour that occurs, so the alpha flags of a table
    // describe only the image's own colours.
    std::fill(table + numColors, table + 256, table[0]);
    return true;
}

void MemoryImage::PurgeBits()
{
    mPurgeBits = true;
    if (mApp && mApp->Is3DAccelerated()) {
        if (!mTextureData)
            return;
        mBits.reset();
        mColorIndices.reset();
        mColorTable.reset();
        return;
    }
    if (!mBits && !mColorIndices)
        return;
    GetNativeBits(GetHostDisplay());
    mBits.reset();
    if (mTextureData) {
        mColorIndices.reset();
        mColorTable.reset();
    }
}

void MemoryImage::DeleteSWBuffers()
{
    if (!mBits && !mColorIndices)
        GetBits();
    mNativeAlphaData.reset();
    mRLAlphaData.reset();
    mRLAdditiveData.reset();
}

void MemoryImage::DeleteNativeData()
{
    if (!mBits && !mColorIndices)
        GetBits();
    mNativeAlphaData.reset();
    mRLAdditiveData.reset();
}

void MemoryImage::Delete3DBuffers()
{
    if (mApp)
        mApp->Remove3DData(this);
}

void MemoryImage::DeleteExtraBuffers()
{
    DeleteSWBuffers();
    Delete3DBuffers();
}

void MemoryImage::DeleteTextureData()
{
    mTextureData.reset();
}

void MemoryImage::ReInit()
{
    if (mWantPal)
        Palletize();
    if (mPurgeBits)
        PurgeBits();
}

void MemoryImage::SetBits(const uint32_t* bits, int width, int height, bool commitBits)
{
    if (bits == mBits.get())
        return;
    mColorIndices.reset();
    mColorTable.reset();
    if (width != mWidth || height != mHeight || !mBits) {
        const size_t pixels = CheckedPixelCount(width, height);
        mBits.reset();
        mWidth = width;
        mHeight = height;
        mBits = NewPixelArray(pixels + 1);
    }
    const size_t pixels = PixelCount();
    std::memcpy(mBits.get(), bits, pixels * sizeof(uint32_t));
    mBits[pixels] = kBitsSentinel;
    BitsChanged();
    if (commitBits)
        CommitBits();
}

void MemoryImage::Create(int width, int height)
{
    // A picture made again at its pixel count (a frame drawn anew each time)
    // keeps its buffer, cleared, rather than taking fresh memory each time.
    const bool keepBits = mBits && !mTextureData && width > 0 && height > 0 &&
                          size_t(width) * size_t(height) == PixelCount();
    if (keepBits)
        std::memset(mBits.get(), 0, size_t(width) * size_t(height) * sizeof(uint32_t));
    else
        mBits.reset();
    // A colour table of the old size would otherwise be read back at the new one.
    mColorIndices.reset();
    mColorTable.reset();
    mHasTrans = true;
    mHasAlpha = true;
    mWidth = width;
    mHeight = height;
    BitsChanged();
}

void MemoryImage::Clear()
{
    std::memset(GetBits(), 0, PixelCount() * sizeof(uint32_t));
    BitsChanged();
}

void MemoryImage::SetImageMode(bool hasTransparency, bool hasAlpha)
{
    mForcedMode = true;
    ForgetPixelsRead();
    mHasTrans = hasTransparency;
    mHasAlpha = hasAlpha;
}

void MemoryImage::SetVolatile(bool isVolatile)
{
    mIsVolatile = isVolatile;
}

} // namespace Lume
