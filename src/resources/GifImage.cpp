#include "resources/ImageFiles.h"
#include "resources/ImageLib.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace ImageLib {

namespace {

constexpr int kMaxCodes = 4096;
constexpr int kMaxCodeWidth = 12;
constexpr unsigned char kExtensionIntroducer = 0x21;
constexpr unsigned char kImageSeparator = 0x2C;
constexpr unsigned char kTrailer = 0x3B;
constexpr unsigned char kGraphicControlLabel = 0xF9;

// Byte-at-a-time reading of the file through a block buffer.
class GifInput {
public:
    explicit GifInput(PakFile* file) : mFile(file) {}

    // -1 at the end of the file.
    int ReadByte()
    {
        if (mPos == mEnd && !Refill())
            return -1;
        return mBuffer[mPos++];
    }

    bool Read(unsigned char* dest, size_t count)
    {
        while (count > 0) {
            if (mPos == mEnd && !Refill())
                return false;
            const size_t take = std::min(count, mEnd - mPos);
            std::memcpy(dest, mBuffer + mPos, take);
            mPos += take;
            dest += take;
            count -= take;
        }
        return true;
    }

    // Bytes not yet taken, buffered or still in the file.
    size_t Remaining() const { return mEnd - mPos + RemainingBytes(mFile); }

    // A data sub-block: its length byte (0 when it cannot be read) after reading that many bytes.
    int ReadSubBlock(unsigned char* dest)
    {
        const int length = ReadByte();
        if (length <= 0 || !Read(dest, size_t(length)))
            return 0;
        return length;
    }

private:
    bool Refill()
    {
        mPos = 0;
        mEnd = ReadBytes(mFile, mBuffer, sizeof(mBuffer));
        return mEnd > 0;
    }

    PakFile* mFile;
    unsigned char mBuffer[4096];
    size_t mPos = 0;
    size_t mEnd = 0;
};

struct ColorTable {
    uint32_t pixels[256] = {};
    int count = 0;
};

bool ReadColorTable(GifInput& input, int packed, ColorTable& table)
{
    table.count = 1 << ((packed & 7) + 1);
    unsigned char rgb[256 * 3];
    if (!input.Read(rgb, size_t(table.count) * 3))
        return false;
    for (int i = 0; i < table.count; ++i)
        table.pixels[i] =
            0xFF000000u | uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
    return true;
}

// Skips an extension's sub-blocks; a graphic control block may name the transparent index.
void ReadExtension(GifInput& input, int& transparentIndex)
{
    const int label = input.ReadByte();
    unsigned char block[256];
    int lastLength = 0;
    unsigned char last[256];
    while (const int length = input.ReadSubBlock(block)) {
        lastLength = length;
        std::memcpy(last, block, size_t(length));
    }
    if (label == kGraphicControlLabel && lastLength >= 4 && (last[0] & 1) != 0)
        transparentIndex = last[3];
}

// The GIF variant of LZW: codes grow from minCodeSize + 1 bits up to 12, least
// significant bit first, carried in data sub-blocks.
class LzwDecoder {
public:
    LzwDecoder(GifInput& input, int minCodeSize)
        : mInput(input), mClear(1 << minCodeSize), mEnd(mClear + 1), mMinCodeSize(minCodeSize)
    {
        for (int i = 0; i < mClear; ++i)
            mSuffix[i] = uint8_t(i);
        Reset();
    }

    // The next pixel index, or -1 once decoding has stopped.
    int NextIndex()
    {
        if (mStackSize == 0 && !Fill())
            return -1;
        return mStack[--mStackSize];
    }

private:
    void Reset()
    {
        mCodeWidth = mMinCodeSize + 1;
        mCodeMask = (1 << mCodeWidth) - 1;
        mNextCode = mClear + 2;
        mPrevious = -1;
    }

    int ReadCode()
    {
        while (mBitCount < mCodeWidth) {
            if (mBlockPos == mBlockLength) {
                if (mDataEnded)
                    return -1;
                mBlockLength = mInput.ReadSubBlock(mBlock);
                mBlockPos = 0;
                if (mBlockLength == 0) {
                    mDataEnded = true;
                    return -1;
                }
            }
            mBits |= uint32_t(mBlock[mBlockPos++]) << mBitCount;
            mBitCount += 8;
        }
        const int code = int(mBits & uint32_t(mCodeMask));
        mBits >>= mCodeWidth;
        mBitCount -= mCodeWidth;
        return code;
    }

    // Decodes codes until the stack holds pixels; false when decoding stops.
    bool Fill()
    {
        while (mStackSize == 0) {
            const int code = ReadCode();
            if (code < 0 || code > mNextCode || code == mEnd)
                return false;
            if (code == mClear) {
                Reset();
                continue;
            }
            if (mPrevious < 0) {
                mStack[mStackSize++] = mSuffix[code];
                mPrevious = code;
                mFirst = mSuffix[code];
                continue;
            }
            int walk = code;
            if (code == mNextCode) {
                // Only reachable while the table still grows: a full table caps codes at 4095.
                mStack[mStackSize++] = mFirst;
                walk = mPrevious;
            }
            while (walk >= mClear) {
                // No string is as long as the table; a longer walk is an entry chained to
                // itself (damaged data naming the next free code straight after a clear).
                if (mStackSize == kMaxCodes) {
                    mStackSize = 0;
                    return false;
                }
                mStack[mStackSize++] = mSuffix[walk];
                walk = mPrefix[walk];
            }
            mFirst = mSuffix[walk];
            mStack[mStackSize++] = mFirst;
            // A full table keeps decoding without new entries until a clear code,
            // as encoders that defer the clear expect.
            if (mNextCode < kMaxCodes) {
                mPrefix[mNextCode] = int16_t(mPrevious);
                mSuffix[mNextCode] = mFirst;
                ++mNextCode;
                if ((mNextCode & mCodeMask) == 0 && mNextCode < kMaxCodes && mCodeWidth < kMaxCodeWidth) {
                    ++mCodeWidth;
                    mCodeMask = (1 << mCodeWidth) - 1;
                }
            }
            mPrevious = code;
        }
        return true;
    }

    GifInput& mInput;
    const int mClear;
    const int mEnd;
    const int mMinCodeSize;
    // Zeroed, so that a code read before its entry exists (after a clear) decodes the same every time.
    int16_t mPrefix[kMaxCodes] = {};
    uint8_t mSuffix[kMaxCodes] = {};
    // Every code's string is shorter than the table, plus the first character of a KwKwK code.
    uint8_t mStack[kMaxCodes + 1];
    int mStackSize = 0;
    unsigned char mBlock[256];
    int mBlockLength = 0;
    int mBlockPos = 0;
    bool mDataEnded = false;
    uint32_t mBits = 0;
    int mBitCount = 0;
    int mCodeWidth = 0;
    int mCodeMask = 0;
    int mNextCode = 0;
    int mPrevious = -1;
    uint8_t mFirst = 0;
};

// The most pixels `bytes` of code data can stand for, the table growing as the
// decoder grows it: the k-th code after a clear stands for at most k pixels and
// is as wide as the table then needs; once the table is full every 12-bit code
// stands for at most a table's length. Real image data encodes hundreds of times
// fewer pixels, so an image larger than this cannot be a file cut short.
uint64_t MostPixelsEncodable(size_t bytes, int minCodeSize)
{
    uint64_t bits = uint64_t(bytes) * 8;
    int codeWidth = minCodeSize + 1;
    int nextCode = (1 << minCodeSize) + 2;
    uint64_t pixels = 0;
    for (uint64_t k = 1; nextCode < kMaxCodes; ++k) {
        if (bits < uint64_t(codeWidth))
            return pixels;
        bits -= uint64_t(codeWidth);
        pixels += k;
        // The first code after a clear adds no entry.
        if (k >= 2) {
            ++nextCode;
            if ((nextCode & ((1 << codeWidth) - 1)) == 0 && nextCode < kMaxCodes && codeWidth < kMaxCodeWidth)
                ++codeWidth;
        }
    }
    return pixels + bits / uint64_t(codeWidth) * kMaxCodes;
}

struct InterlacePass {
    int start;
    int step;
};
constexpr InterlacePass kPlainPass[] = {{0, 1}};
constexpr InterlacePass kInterlacePasses[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

// Pixels the decoder never reaches stay 0.
void DecodePixels(LzwDecoder& decoder, const ColorTable& table, int transparentIndex, bool interlaced,
                  Image& image)
{
    const InterlacePass* passes = interlaced ? kInterlacePasses : kPlainPass;
    const int passCount = interlaced ? 4 : 1;
    for (int pass = 0; pass < passCount; ++pass) {
        for (int y = passes[pass].start; y < image.mHeight; y += passes[pass].step) {
            uint32_t* row = image.mBits + size_t(y) * size_t(image.mWidth);
            for (int x = 0; x < image.mWidth; ++x) {
                const int index = decoder.NextIndex();
                if (index < 0)
                    return;
                row[x] = index == transparentIndex || index >= table.count ? 0 : table.pixels[index];
            }
        }
    }
}

} // namespace

Image* ReadGIF(const std::string& name)
{
    PakFilePtr file = OpenImageFile(name);
    if (!file)
        return nullptr;
    GifInput input(file.get());

    unsigned char header[13];
    if (!input.Read(header, sizeof(header)) ||
        (std::memcmp(header, "GIF87", 5) != 0 && std::memcmp(header, "GIF89", 5) != 0))
        return nullptr;
    ColorTable globalTable;
    if ((header[10] & 0x80) != 0 && !ReadColorTable(input, header[10], globalTable))
        return nullptr;

    int transparentIndex = -1;
    for (;;) {
        const int byte = input.ReadByte();
        if (byte < 0 || byte == kTrailer)
            return nullptr;
        if (byte == kExtensionIntroducer)
            ReadExtension(input, transparentIndex);
        else if (byte == kImageSeparator)
            break;
    }

    unsigned char descriptor[9];
    if (!input.Read(descriptor, sizeof(descriptor)))
        return nullptr;
    const int width = ReadLE16(descriptor + 4);
    const int height = ReadLE16(descriptor + 6);
    const int packed = descriptor[8];
    auto localTable = std::make_unique<ColorTable>();
    if ((packed & 0x80) != 0 && !ReadColorTable(input, packed, *localTable))
        return nullptr;
    const ColorTable& table = (packed & 0x80) != 0 ? *localTable : globalTable;

    // Code sizes above 11 leave no room in the table; such data decodes to nothing.
    const int minCodeSize = input.ReadByte();
    // Missing pixels of a short file stay 0, but an image larger than the rest of
    // the file could encode means the header's size is not to be believed: it is
    // refused before anything is allocated.
    if (MostPixelsEncodable(input.Remaining(), std::clamp(minCodeSize, 0, kMaxCodeWidth - 1)) <
        uint64_t(width) * uint64_t(height))
        return nullptr;

    std::unique_ptr<Image> image(AllocateImage(width, height));
    if (!image)
        return nullptr;

    if (minCodeSize >= 0 && minCodeSize < kMaxCodeWidth) {
        auto decoder = std::make_unique<LzwDecoder>(input, minCodeSize);
        DecodePixels(*decoder, table, transparentIndex, (packed & 0x40) != 0, *image);
    }
    return image.release();
}

} // namespace ImageLib
