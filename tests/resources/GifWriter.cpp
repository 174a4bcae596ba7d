/*
 * Turns colour indices into the bytes of a GIF. BuildGif lays down the header, the palettes and
 * one image block per frame, taking the compressed data from EncodeLzw once InterlaceOrder has
 * rearranged the rows of interlaced frames. LzwEncoder picks the codes and their widths, and
 * CodePacker turns them into bytes and sub-blocks. PackCodes feeds the same packer with the
 * caller's own codes, so it can write streams the encoder would not choose.
 */
#include "resources/GifWriter.h"

#include <algorithm>
#include <unordered_map>

namespace LumeTest {

namespace {

constexpr int kMaxCodes = 4096;

class CodePacker {
public:
    // Fewer than 8 bits wait between calls, so a 12-bit code has ample room in mBits. The code
    // must fit in width bits, or its high bits would be ORed into the next code.
    void Put(int code, int width)
    {
        mBits |= uint64_t(code) << mBitCount;
        mBitCount += width;
        while (mBitCount >= 8) {
            mBytes.push_back(uint8_t(mBits));
            mBits >>= 8;
            mBitCount -= 8;
        }
    }

    // Call once, after the last Put. The last partial byte is padded with zero bits, and 300 bytes
    // become blocks of 255 and 45 before the closing zero. Encoding the single index 1 with
    // minCodeSize 2 packs 4, 1, 5 at 3 bits each and gives 02 4C 01 00.
    std::vector<uint8_t> Finish()
    {
        if (mBitCount > 0)
            mBytes.push_back(uint8_t(mBits));
        std::vector<uint8_t> blocks;
        for (size_t pos = 0; pos < mBytes.size(); pos += 255) {
            const size_t length = std::min<size_t>(255, mBytes.size() - pos);
            blocks.push_back(uint8_t(length));
            blocks.insert(blocks.end(), mBytes.begin() + long(pos), mBytes.begin() + long(pos + length));
        }
        blocks.push_back(0);
        return blocks;
    }

private:
    std::vector<uint8_t> mBytes;
    uint64_t mBits = 0;
    int mBitCount = 0;
};

// Tracks the code width the decoder will use, which lags the encoder's table by one entry.
class LzwEncoder {
public:
    LzwEncoder(int minCodeSize, bool deferClear)
        : mClear(1 << minCodeSize), mInitialWidth(minCodeSize + 1), mDeferClear(deferClear),
          mWidth(mInitialWidth)
    {
    }

    std::vector<uint8_t> Encode(const std::vector<uint8_t>& indices)
    {
        Emit(mClear);
        if (!indices.empty()) {
            int prefix = indices[0];
            for (size_t i = 1; i < indices.size(); ++i) {
                // A prefix stays below 4096 and an index fills one byte, so each pair has its own
                // key.
                const int key = prefix << 8 | indices[i];
                const auto found = mTable.find(key);
                if (found != mTable.end()) {
                    prefix = found->second;
                    continue;
                }
                Emit(prefix);
                if (mNext < kMaxCodes)
                    mTable[key] = mNext++;
                // This clear still goes out at 12 bits, then coding restarts from indices[i] with
                // an empty table. With mDeferClear set, mNext stays at 4096 and the existing
                // entries serve to the end.
                if (mNext == kMaxCodes && !mDeferClear)
                    Emit(mClear);
                prefix = indices[i];
            }
            Emit(prefix);
        }
        Emit(mClear + 1);
        return mPacker.Finish();
    }

private:
    // Writes at the current width, then counts as a decoder would. The first code after a clear
    // adds no decoder entry, hence mFirst. With minCodeSize 2 the count starts at 6 and reaches 8
    // after the third code, so the fourth is written in 4 bits.
    void Emit(int code)
    {
        mPacker.Put(code, mWidth);
        if (code == mClear) {
            mTable.clear();
            mNext = mClear + 2;
            mDecoderNext = mClear + 2;
            mWidth = mInitialWidth;
            mFirst = true;
            return;
        }
        if (mFirst) {
            mFirst = false;
            return;
        }
        if (mDecoderNext < kMaxCodes) {
            ++mDecoderNext;
            // The second condition keeps the width at 12 bits when the count reaches 4096.
            if (mDecoderNext == (1 << mWidth) && mDecoderNext < kMaxCodes)
                ++mWidth;
        }
    }

    const int mClear;
    const int mInitialWidth;
    const bool mDeferClear;
    std::unordered_map<int, int> mTable;
    CodePacker mPacker;
    int mNext = 0;
    int mDecoderNext = 0;
    int mWidth = 0;
    bool mFirst = true;
};

void PutLE16(std::vector<uint8_t>& out, int value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// Writes the table padded to a power of two; returns the size bits of the packed byte.
int PutPalette(std::vector<uint8_t>& out, const std::vector<uint32_t>& palette)
{
    int bits = 0;
    // Five colours give bits = 2, so 8 entries with the last three black. The packed byte has
    // three bits for this value, which limits a palette to 256 colours.
    while ((2u << bits) < palette.size())
        ++bits;
    for (size_t i = 0; i < (2u << bits); ++i) {
        const uint32_t rgb = i < palette.size() ? palette[i] : 0;
        out.push_back(uint8_t(rgb >> 16));
        out.push_back(uint8_t(rgb >> 8));
        out.push_back(uint8_t(rgb));
    }
    return bits;
}

// Twelve rows come out as 0 8, then 4, then 2 6 10, then 1 3 5 7 9 11. The frame must hold width *
// height indices.
std::vector<uint8_t> InterlaceOrder(const GifFrame& frame)
{
    static constexpr int kStarts[] = {0, 4, 2, 1};
    static constexpr int kSteps[] = {8, 8, 4, 2};
    std::vector<uint8_t> out;
    for (int pass = 0; pass < 4; ++pass)
        for (int y = kStarts[pass]; y < frame.height; y += kSteps[pass])
            out.insert(out.end(), frame.indices.begin() + long(y) * frame.width,
                       frame.indices.begin() + long(y + 1) * frame.width);
    return out;
}

} // namespace

std::vector<uint8_t> EncodeLzw(const std::vector<uint8_t>& indices, int minCodeSize, bool deferClear)
{
    return LzwEncoder(minCodeSize, deferClear).Encode(indices);
}

std::vector<uint8_t> PackCodes(const std::vector<std::pair<int, int>>& codes)
{
    CodePacker packer;
    for (const auto& [code, width] : codes)
        packer.Put(code, width);
    return packer.Finish();
}

std::vector<uint8_t> BuildGif(const GifFile& file)
{
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    PutLE16(out, file.screenWidth);
    PutLE16(out, file.screenHeight);
    std::vector<uint8_t> table;
    const bool global = !file.globalPalette.empty();
    // The table is built aside because its size bits go out before it.
    const int globalBits = global ? PutPalette(table, file.globalPalette) : 0;
    out.push_back(uint8_t(global ? 0x80 | globalBits : 0));
    out.push_back(0);
    out.push_back(0);
    out.insert(out.end(), table.begin(), table.end());

    // Index 0 is a valid transparent colour, so only negative values switch this off. A GIF
    // control extension governs just the next image, so it applies to the first frame.
    if (file.transparentIndex >= 0)
        out.insert(out.end(), {0x21, 0xF9, 4, 1, 0, 0, uint8_t(file.transparentIndex), 0});

    for (const GifFrame& frame : file.frames) {
        out.push_back(0x2C);
        PutLE16(out, 0);
        PutLE16(out, 0);
        PutLE16(out, frame.width);
        PutLE16(out, frame.height);
        table.clear();
        const bool local = !frame.localPalette.empty();
        const int localBits = local ? PutPalette(table, frame.localPalette) : 0;
        out.push_back(uint8_t((local ? 0x80 | localBits : 0) | (frame.interlaced ? 0x40 : 0)));
        out.insert(out.end(), table.begin(), table.end());
        out.push_back(uint8_t(file.minCodeSize));
        const std::vector<uint8_t> data = EncodeLzw(frame.interlaced ? InterlaceOrder(frame) : frame.indices,
                                                    file.minCodeSize, file.deferClear);
        out.insert(out.end(), data.begin(), data.end());
    }
    out.push_back(0x3B);
    return out;
}

} // namespace LumeTest
