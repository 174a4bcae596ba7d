// Row routines of the transformed blits in vector code for the widest instruction set the
// processor has. The filtered stretch's routines compute the same whole-number sums as its scalar
// form, only in a different order (separable sums of products are exact in any order); the
// rotated row draws what the scalar samples and blend draw. The scalar code stays the reference.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Lume {

// One input's share of one output: the input's index (a column, counted in pixels) and its weight.
struct StretchTap {
    uint32_t index;
    int32_t weight;
};

// How a blit draws a source pixel over a destination pixel: normal (source-over) or additive,
// white or tinted by a colour (its channels' low bytes and its alpha, 0 to 255). Additive drawing
// weighs the source by its alpha only when the source image has alpha.
struct BlitLook {
    bool additive = false;
    bool white = true;
    bool sourceHasAlpha = false;
    uint32_t colorAlpha = 255;
    uint32_t red = 255;
    uint32_t green = 255;
    uint32_t blue = 255;
};

struct BlitKernels {
    // The horizontal pass on one row of width 8-bit pixels into 16-bit channels: output k (four
    // channels) sums, over tap slots t below tapSlots, the pixel at columns[t * stride + k] times
    // weights[(t * stride + k) * 4] (the weight repeated in the 4 lanes from there; 0 where an
    // output has fewer taps). Every sum must fit 16 bits. Whole vectors of outputs are drawn, so
    // the tables and out hold stride outputs, a multiple of kPadStep at least outputs, and the
    // columns past outputs are valid ones.
    void (*columns8)(const uint32_t* pixels, size_t width, const int32_t* columns, const uint16_t* weights,
                     size_t tapSlots, size_t stride, size_t outputs, uint16_t* out);
    // One destination row of a reduction from rowCount source rows of 8-bit pixels: per channel,
    // the upper half of the sum over output k's 2 x pairs columns from start[k] on, of the column's
    // sum over the rows (rows[r][column] times rowWeights[r], adding up to 16 bits at most) times
    // the column's weight (up to 257 for all of an output's columns together). Column
    // start[k] + 2p + h has weight weights[(p * stride + k) * 8 + 4h], repeated in the 4 lanes
    // from there. run[k] counts the outputs from k on whose start is 2 past the one before. The
    // filtered pixels go to samples, or with dest given are composited over dest by the filtered
    // stretch's rule in white. Outputs are worked in whole vectors: the tables and samples hold
    // stride outputs, a multiple of kPadStep at least outputs, those past outputs with a start
    // that reads inside the rows and weights of 0 (they draw nothing into dest).
    void (*reduceRow)(const uint32_t* const* rows, const uint16_t* rowWeights, size_t rowCount,
                      const int32_t* start, const int32_t* run, const uint16_t* weights, size_t pairs,
                      size_t outputs, size_t stride, uint32_t* samples, uint32_t* dest);
    // One destination row from count rows of 16-bit channels: per channel, the upper half of the
    // sum of rows[r][i] times weights[r] (below 2^32). The filtered pixels go to samples, or with
    // dest given are composited over dest as reduceRow does. The rows are read, and samples
    // written, in whole vectors: they hold outputs rounded up to a multiple of kPadStep pixels.
    void (*sumRows)(const uint16_t* const* rows, const uint16_t* weights, size_t count, size_t outputs,
                    uint32_t* samples, uint32_t* dest);
    // The unscaled blit's rule for look: dest[j] takes pixels[j] drawn over it. Draws the whole
    // vectors of count pixels, and the tail too where the target masks loads and stores without
    // touching memory past it, and returns how many pixels that was.
    size_t (*blendRow)(uint32_t* dest, const uint32_t* pixels, size_t count, const BlitLook& look);
    // The nearest-pixel stretch's rule on rows destination rows from dest on, destStride pixels
    // apart, that take the same source row: pixel j of each takes source[columns[j]] (of a row
    // width pixels long) blended over it by the source's alpha, where that is not 0. Draws the
    // whole vectors of count pixels and returns how many pixels that was.
    size_t (*nearestRow)(uint32_t* dest, size_t destStride, size_t rows, const uint32_t* source, size_t width,
                         const int32_t* columns, size_t count);
    // The rotated blit's normal white rule from dest[0] on: pixel j takes the bilinear sample at
    // 16.16 position (u + j * su, v + j * sv) of the source whose row r starts at
    // pixels + r * stride, where every footprint lies inside and every index fits 31 bits. Draws
    // the whole vectors of count pixels and returns how many pixels that was.
    size_t (*rotatedRow)(uint32_t* dest, size_t count, const uint32_t* pixels, int32_t stride, int32_t u,
                         int32_t v, int32_t su, int32_t sv);
    // One destination row of a reduction by exactly 2 across and down whose four pixels of each
    // block weigh alike: per channel, the upper half of weight times the sum of the 2 x 2 block at
    // columns 2k and 2k + 1 of row0 and row1 (the sum is below 2^10), as reduceRow gives for such
    // weights. The filtered pixels go to samples, or with dest given are composited over dest as
    // reduceRow does.
    void (*halveRow)(const uint32_t* row0, const uint32_t* row1, uint16_t weight, size_t outputs,
                     uint32_t* samples, uint32_t* dest);
    // rotatedRow where the source moves one whole pixel a column along its row: pixel j takes the
    // bilinear sample of row0[j], row0[j + 1], row1[j] and row1[j + 1] with the 16.16 fractions
    // fu and fv (odd, below 0x10000) that every pixel of the row has. Reads count + 1 texels of
    // each row at most. Draws the whole vectors of count pixels, and the tail too where the target
    // masks loads and stores, and returns how many pixels that was.
    size_t (*uprightRow)(uint32_t* dest, size_t count, const uint32_t* row0, const uint32_t* row1, uint32_t fu,
                         uint32_t fv);
    // The nearest-pixel stretch in look's rule: pixel j of destination row i (rowCount rows from
    // dest on, destStride pixels apart) takes texel columns[j] of source row rows[i] (rows width
    // pixels long, one after another from source) drawn over it as blendRow draws. Draws all count
    // pixels of every row, touching none past them.
    void (*nearestBlendRows)(uint32_t* dest, size_t destStride, size_t rowCount, const uint32_t* source,
                             size_t width, const uint32_t* rows, const int32_t* columns, size_t count,
                             const BlitLook& look);
    // nearestRow for one destination row whose pixel j takes source[2 j] (a reduction by two
    // across), reading no texel at or past texels. Each cache line of the bytes from ahead on
    // (aheadBytes of them: the next row's texels) is prefetched as the matching line of source is
    // read. Draws the whole vectors of count pixels and returns how many pixels that was.
    size_t (*nearestHalfRow)(uint32_t* dest, const uint32_t* source, size_t texels, size_t count,
                             const void* ahead, size_t aheadBytes);
    // A palettized picture's row in 32 bits: dest[j] = table[indices[j]] | set, for the whole
    // vectors of count pixels; returns how many pixels that was.
    size_t (*paletteRow)(uint32_t* dest, const uint8_t* indices, const uint32_t* table, size_t count,
                         uint32_t set);
    // A fill's row: the colour source (its RGB; the top byte is ignored) at weight alpha (1 to
    // 255) over count pixels from dest on by the fill's rule, OverM1. Draws the whole vectors of
    // count pixels and returns how many pixels that was.
    size_t (*overFill)(uint32_t* dest, size_t count, uint32_t source, uint32_t alpha);
    // sumRows with dest for rowCount destination rows, from dest on and destStride pixels apart,
    // that all take the same two rows of 16-bit channels: row r takes, per channel, the upper half
    // of row0[i] times weights0[r] plus row1[i] times weights1[r] (below 2^32), composited over it.
    // The two rows are read in whole vectors, as sumRows reads them. Draws all outputs of every row.
    void (*sumRowPairs)(const uint16_t* row0, const uint16_t* row1, const uint16_t* weights0,
                        const uint16_t* weights1, size_t rowCount, size_t outputs, uint32_t* dest,
                        size_t destStride);
};

// The routines for the best instruction set the processor has, or nullptr when that is plain
// scalar code.
const BlitKernels* FastestBlitKernels();

// Which code the transformed blits draw with: the vector routines (where there are any) or the
// scalar reference, which draws the same.
enum class BlitPath { kFastest, kScalar };

void SetBlitPath(BlitPath path);

// The routines in use, or nullptr for the scalar reference.
const BlitKernels* BlitKernelsInUse();

// blendRow and nearestRow over all count pixels: a tail shorter than a vector
// that the routine left (blendRow draws it itself where the target has masked
// loads and stores) goes through the same routine on a padded copy (the
// padding's results are dropped), so a short row (a small sprite's) is not left
// to scalar code. They
// return how many pixels were drawn, all of them unless vectors are wider than
// the padding. The copy is padded only to the next multiple of kPadStep
// pixels (the widest vector of 32-bit lanes): every pixel is drawn on its own,
// and a particle's rows are mostly tail, where padding to the whole copy
// drew many times the pixels asked for.
constexpr size_t kPadStep = 16;

inline size_t PaddedCount(size_t n, size_t pad)
{
    return std::min(pad, (n + kPadStep - 1) / kPadStep * kPadStep);
}

// Sets the last step of the padded copy (from the step holding pixel n on) to
// value, before the n pixels are copied in: one store of a fixed size, which a
// fill of the few pixels past n (a string instruction) costs several times.
template <typename T>
inline void ClearLastStep(T* copy, size_t n, T value)
{
    if (n % kPadStep == 0)
        return;
    T* const step = copy + n / kPadStep * kPadStep;
    for (size_t i = 0; i < kPadStep; ++i)
        step[i] = value;
}

// Copies n words (n below 128) in pieces of fixed sizes, one for each bit of n: the tails
// of a particle's rows are short and many, and a call to memcpy of a varying size costs
// more than their pixels.
template <typename T>
inline void CopyFew(T* to, const T* from, size_t n)
{
    static_assert(sizeof(T) == 4);
    size_t at = 0;
    const auto piece = [&]<size_t kCount>() {
        if ((n & kCount) != 0) {
            __builtin_memcpy(to + at, from + at, kCount * sizeof(T));
            at += kCount;
        }
    };
    piece.template operator()<64>();
    piece.template operator()<32>();
    piece.template operator()<16>();
    piece.template operator()<8>();
    piece.template operator()<4>();
    piece.template operator()<2>();
    piece.template operator()<1>();
}

inline size_t BlendWholeRow(const BlitKernels& kernels, uint32_t* dest, const uint32_t* pixels, size_t count,
                            const BlitLook& look)
{
    constexpr size_t kPad = 64;
    size_t done = kernels.blendRow(dest, pixels, count, look);
    while (done < count) {
        const size_t n = std::min(kPad, count - done);
        const size_t padded = PaddedCount(n, kPad);
        uint32_t destCopy[kPad];
        uint32_t pixelCopy[kPad];
        ClearLastStep(destCopy, n, 0u);
        ClearLastStep(pixelCopy, n, 0u);
        CopyFew(destCopy, dest + done, n);
        CopyFew(pixelCopy, pixels + done, n);
        const size_t drawn = std::min(n, kernels.blendRow(destCopy, pixelCopy, padded, look));
        CopyFew(dest + done, destCopy, drawn);
        done += drawn;
        if (drawn < n)
            break;
    }
    return done;
}

inline size_t NearestWholeRow(const BlitKernels& kernels, uint32_t* dest, size_t destStride, size_t rows,
                              const uint32_t* source, size_t width, const int32_t* columns, size_t count)
{
    constexpr size_t kPad = 64;
    const size_t whole = kernels.nearestRow(dest, destStride, rows, source, width, columns, count);
    size_t least = count;
    for (size_t r = 0; r < rows; ++r) {
        uint32_t* const line = dest + r * destStride;
        size_t done = whole;
        while (done < count) {
            const size_t n = std::min(kPad, count - done);
            const size_t padded = PaddedCount(n, kPad);
            uint32_t destCopy[kPad];
            int32_t columnCopy[kPad];
            ClearLastStep(destCopy, n, 0u);
            ClearLastStep(columnCopy, n, columns[done]);
            CopyFew(destCopy, line + done, n);
            CopyFew(columnCopy, columns + done, n);
            const size_t drawn =
                std::min(n, kernels.nearestRow(destCopy, kPad, 1, source, width, columnCopy, padded));
            CopyFew(line + done, destCopy, drawn);
            done += drawn;
            if (drawn < n)
                break;
        }
        least = std::min(least, done);
    }
    return least;
}

// A palettized picture's row of count pixels in 32 bits, each word table[indices[j]] | set: the
// vectors through kernels (nullptr for none), the rest here.
inline void WidenPaletteRow(const BlitKernels* kernels, uint32_t* dest, const uint8_t* indices,
                            const uint32_t* table, size_t count, uint32_t set)
{
    for (size_t j = kernels ? kernels->paletteRow(dest, indices, table, count, set) : 0; j < count; ++j)
        dest[j] = table[indices[j]] | set;
}

// uprightRow over all count pixels: the tail goes through it on padded copies of the
// destination and of the count + 1 texels it reads from each row (clear ones after them).
inline size_t UprightWholeRow(const BlitKernels& kernels, uint32_t* dest, size_t count, const uint32_t* row0,
                              const uint32_t* row1, uint32_t fu, uint32_t fv)
{
    constexpr size_t kPad = 64;
    size_t done = kernels.uprightRow(dest, count, row0, row1, fu, fv);
    while (done < count) {
        const size_t n = std::min(kPad, count - done);
        const size_t padded = PaddedCount(n, kPad);
        uint32_t destCopy[kPad];
        uint32_t topCopy[kPad + kPadStep];
        uint32_t bottomCopy[kPad + kPadStep];
        ClearLastStep(destCopy, n, 0u);
        ClearLastStep(topCopy, n + 1, 0u);
        ClearLastStep(bottomCopy, n + 1, 0u);
        topCopy[padded] = bottomCopy[padded] = 0;
        CopyFew(destCopy, dest + done, n);
        CopyFew(topCopy, row0 + done, n + 1);
        CopyFew(bottomCopy, row1 + done, n + 1);
        const size_t drawn = std::min(n, kernels.uprightRow(destCopy, padded, topCopy, bottomCopy, fu, fv));
        CopyFew(dest + done, destCopy, drawn);
        done += drawn;
        if (drawn < n)
            break;
    }
    return done;
}

} // namespace Lume
