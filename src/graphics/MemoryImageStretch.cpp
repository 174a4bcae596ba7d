// The stretched blit of a memory image: a fast nearest-pixel form and a filtered
// form that resamples by area in two separable passes with integer accumulators.
#include "graphics/BlitKernels.h"
#include "graphics/BlitRules.h"
#include "graphics/MemoryImage.h"
#include "graphics/PixelBlend.h"
#include "graphics/SourcePixels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace Lume {

namespace {

// The source rectangle as a caller gave it must lie inside the image, as the
// drawing context requires of unscaled blits.
bool InsideImage(const TRect<float>& rect, const Image& image)
{
    return rect.mX >= 0 && rect.mY >= 0 && rect.mWidth >= 0 && rect.mHeight >= 0 &&
           rect.mX + rect.mWidth <= float(image.mWidth) && rect.mY + rect.mHeight <= float(image.mHeight);
}

// For each of count destination steps, the source index trunc(origin + i * step),
// kept below limit against rounding, into indices[0, count).
template <typename Index>
void NearestIndices(Index* indices, int count, double origin, double step, int limit)
{
    for (int i = 0; i < count; ++i)
        indices[i] = Index(std::clamp(int64_t(origin + i * step), int64_t(0), int64_t(limit - 1)));
}

// The column or row indices of nearest stretches. A frame draws thousands of small ones
// (particles) at a few sizes, from the same whole textures: the indices of each length up to
// kMostKept are kept and made again only when the stretch differs. Of longer ones (a screen
// reduced every frame) the last is kept likewise, in memory that only grows.
template <typename Index> class NearestIndexTables {
public:
    const Index* Of(int count, double origin, double step, int limit)
    {
        if (count > kMostKept) {
            if (size_t(count) > mLongRoom) {
                mLongRoom = std::max(size_t(count), 2 * mLongRoom);
                mLong.reset(new Index[mLongRoom]);
                mLongMade = Made{};
            }
            if (!mLongMade.Same(count, origin, step, limit)) {
                NearestIndices(mLong.get(), count, origin, step, limit);
                mLongMade = Made{true, count, origin, step, limit};
            }
            return mLong.get();
        }
        Kept& kept = mKept[size_t(count) - 1];
        if (!kept.made.Same(count, origin, step, limit)) {
            NearestIndices(kept.indices.data(), count, origin, step, limit);
            kept.made = Made{true, count, origin, step, limit};
        }
        return kept.indices.data();
    }

private:
    static constexpr int kMostKept = 64;
    // The stretch that a table was made for.
    struct Made {
        bool made = false;
        int count = 0;
        double origin = 0;
        double step = 0;
        int limit = 0;

        bool Same(int otherCount, double otherOrigin, double otherStep, int otherLimit) const
        {
            return made && count == otherCount && origin == otherOrigin && step == otherStep &&
                   limit == otherLimit;
        }
    };
    struct Kept {
        Made made;
        std::array<Index, kMostKept> indices;
    };
    std::array<Kept, kMostKept> mKept;
    std::unique_ptr<Index[]> mLong;
    size_t mLongRoom = 0;
    Made mLongMade;
};

// Blue, green, red and alpha sums of one destination pixel.
struct Cell {
    int32_t channels[4];

    void Add(const Cell& other, int32_t weight)
    {
        for (int c = 0; c < 4; ++c)
            channels[c] += other.channels[c] * weight;
    }
    void AddPixel(uint32_t pixel, int32_t weight)
    {
        for (int c = 0; c < 4; ++c)
            channels[c] += int32_t((pixel >> (8 * c)) & 0xFF) * weight;
    }
};

// Rows of cells, zeroed; cell k + 1 of a row belongs to destination column k, and
// two spare cells at each end take the weights that rounding pushes past the edges.
class CellGrid {
public:
    CellGrid(int rows, int destWidth)
        : mRowCells(size_t(destWidth) + 4), mCells(size_t(rows) * mRowCells, Cell{{0, 0, 0, 0}})
    {
    }
    Cell* Row(int row) { return mCells.data() + size_t(row) * mRowCells; }
    const Cell* Row(int row) const { return mCells.data() + size_t(row) * mRowCells; }
    size_t RowCells() const { return mRowCells; }

private:
    size_t mRowCells;
    std::vector<Cell> mCells;
};

struct StretchWindow {
    int left;   // m: first source column read
    int top;    // o: first source row read
    int width;  // SW
    int height; // SH
};

// One source column's share of one cell, the same on every row.
struct Tap {
    int column;
    int cell;
    int32_t weight;
};

std::vector<Tap> HorizontalTaps(const StretchWindow& window, const TRect<double>& source, int destWidth)
{
    // At most two shares per window column or per destination column: one allocation rather
    // than one per doubling (each is costly under the sanitizers, and particles stretch often).
    std::vector<Tap> taps;
    taps.reserve(2 * size_t(std::max(window.width, destWidth)));
    const double sx = source.mX;
    const double sw = source.mWidth;
    if (destWidth <= sw) {
        const double u = destWidth / sw;
        const int32_t whole = int32_t(u * 257);
        for (int i = 0; i < window.width; ++i) {
            const double v = u * (window.left - sx) + 1 + u * i;
            const int r = int(v);
            const int s = int(u + v);
            const int column = window.left + i;
            if (r == s) {
                taps.push_back({column, r, whole});
            } else {
                taps.push_back({column, r, int32_t((s - v) * 257)});
                taps.push_back({column, r + 1, int32_t((u + v - s) * 257)});
            }
        }
        return taps;
    }

    // Both neighbours are read inside the window: one past its last column reads the last, as
    // the vertical pass does with rows. A source narrower than a pixel steps backwards (its step
    // is negative) and may point left of the window and give the left neighbour a weight above
    // the whole; the column is then held to the window and the weight to the whole, so that
    // no weight is negative.
    const int lastColumn = window.left + window.width - 1;
    const double q = destWidth == 1 ? sw : (sw - 1) / (destWidth - 1);
    for (int k = 0; k < destWidth; ++k) {
        const double b = sx + k * q;
        const int32_t wl = std::clamp(int32_t((1 - (b - int(b))) * 257), 0, 257);
        taps.push_back({std::clamp(int(b), window.left, lastColumn), k + 1, wl});
        if (wl != 257)
            taps.push_back({std::clamp(int(b) + 1, window.left, lastColumn), k + 1, 257 - wl});
    }
    return taps;
}

template <typename Pixels>
void StretchRows(CellGrid& out, const Pixels& pixels, size_t stride, const StretchWindow& window,
                 const std::vector<Tap>& taps)
{
    for (int j = 0; j < window.height; ++j) {
        const size_t rowStart = size_t(window.top + j) * stride;
        Cell* const row = out.Row(j);
        for (const Tap& tap : taps)
            row[tap.cell].AddPixel(pixels[rowStart + size_t(tap.column)], tap.weight);
    }
}

// One source row's share of one destination row of cells.
struct RowTap {
    int cell;
    int from;
    int32_t weight;
};

// The vertical pass's shares, grouped by the destination row they go to: the shares of row
// cell r are taps[first[r]] up to taps[first[r + 1]]. Shares land on rows 0 to destHeight + 3;
// only rows 1 to destHeight are drawn.
struct RowTaps {
    std::vector<RowTap> taps;
    std::vector<size_t> first;
};

RowTaps VerticalTaps(const StretchWindow& window, const TRect<double>& source, int destHeight)
{
    std::vector<RowTap> shares;
    shares.reserve(2 * size_t(std::max(window.height, destHeight)));
    const double sy = source.mY;
    const double sh = source.mHeight;
    if (destHeight <= sh) {
        const double g = destHeight / sh;
        for (int j = 0; j < window.height; ++j) {
            const double a = g * (window.top - sy) + 1 + g * j;
            const int v0 = int(std::floor(a));
            const int v1 = int(std::floor(g + a));
            if (v0 == v1) {
                shares.push_back({v0, j, int32_t(g * 256)});
            } else {
                shares.push_back({v0, j, int32_t((v1 - a) * 256)});
                shares.push_back({v1, j, int32_t((g + a - v1) * 256)});
            }
        }
    } else {
        // Rows held to the window and weights to 0..256, as the horizontal pass does.
        const double q = destHeight == 1 ? sh : (sh - 1) / (destHeight - 1);
        for (int k = 0; k < destHeight; ++k) {
            const double b = (sy - std::trunc(sy)) + k * q;
            const int32_t wt = std::clamp(int32_t((1 - (b - int(b))) * 256), 0, 256);
            shares.push_back({k + 1, std::clamp(int(b), 0, window.height - 1), wt});
            shares.push_back({k + 1, std::clamp(int(b) + 1, 0, window.height - 1), 256 - wt});
        }
    }

    // Grouped by row, in the order made: the sums are whole numbers, so the order of adding
    // changes nothing.
    RowTaps grouped;
    grouped.first.assign(size_t(destHeight) + 2, 0);
    const auto drawn = [&](const RowTap& tap) { return tap.cell >= 1 && tap.cell <= destHeight; };
    for (const RowTap& tap : shares) {
        if (drawn(tap))
            ++grouped.first[size_t(tap.cell) + 1];
    }
    for (size_t r = 1; r < grouped.first.size(); ++r)
        grouped.first[r] += grouped.first[r - 1];
    grouped.taps.resize(grouped.first.back());
    std::vector<size_t> next(grouped.first.begin(), grouped.first.end() - 1);
    for (const RowTap& tap : shares) {
        if (drawn(tap))
            grouped.taps[next[size_t(tap.cell)]++] = tap;
    }
    return grouped;
}

// Sums the row sums' shares in one row of cells, count cells from the first.
void SumRow(Cell* out, const CellGrid& rows, const RowTap* taps, size_t tapCount, size_t first, size_t count)
{
    std::fill(out, out + count, Cell{{0, 0, 0, 0}});
    for (size_t t = 0; t < tapCount; ++t) {
        const Cell* const row = rows.Row(taps[t].from) + first;
        const int32_t weight = taps[t].weight;
        for (size_t i = 0; i < count; ++i)
            out[i].Add(row[i], weight);
    }
}

// The filtered pixel of a cell: the accumulators hold each channel times 257 x 256 at full weight.
uint32_t SamplePixel(const Cell& cell)
{
    const auto high = [&](int c) { return uint32_t(cell.channels[c]) >> 16; };
    return PackPixel(high(3), high(2), high(1), high(0));
}

// The accumulators hold each channel times 257 x 256 at full weight.
uint32_t CompositeCell(uint32_t dest, const Cell& cell)
{
    const auto high = [&](int c) { return uint32_t(cell.channels[c]) >> 16; };
    const uint32_t alpha = high(3);
    if (alpha == 0)
        return dest;
    const uint32_t destAlpha = AlphaOf(dest);
    const auto mix = [&](uint32_t sourceChannel, uint32_t destChannel) {
        return ((sourceChannel * alpha) >> 8) + ((destChannel * (256 - alpha)) >> 8);
    };
    return PackPixel(destAlpha + Div255((255 - destAlpha) * alpha), mix(high(2), RedOf(dest)),
                     mix(high(1), GreenOf(dest)), mix(high(0), BlueOf(dest)));
}

// The vector form of the filtered stretch, for a source of 32-bit pixels. Both passes keep whole
// numbers, so it sums in whichever order does less work: down the columns first when the
// destination has fewer rows than the source window (each destination row then sums its source
// rows and across them in one routine), else across each source row once, kept while destination
// rows need it. Draws nothing and answers false when some weights add up to more than the 16-bit
// channels between the passes hold, or when the window is too narrow for the column-first form.
//
// Everything but the pixels depends only on the geometry (the window, the source rectangle and
// the destination's size), so a plan is made once per geometry and kept: particles draw the same
// few sizes many times a frame, and making the tables cost more than drawing their pixels.
struct StretchGeometry {
    StretchWindow window;
    double x, y, width, height; // the source rectangle
    int destWidth;
    int destHeight;

    bool operator==(const StretchGeometry& other) const
    {
        return window.left == other.window.left && window.top == other.window.top &&
               window.width == other.window.width && window.height == other.window.height && x == other.x &&
               y == other.y && width == other.width && height == other.height && destWidth == other.destWidth &&
               destHeight == other.destHeight;
    }
};

// The rows and samples one stretch works in, kept from one stretch to the next on each thread.
struct StretchScratch {
    std::vector<uint16_t> slots;
    std::vector<int> slotRow;
    std::vector<int> slotOfRow;
    std::vector<int> takenBy;
    std::vector<const uint16_t*> slotRows;
    std::vector<const uint32_t*> rows;
    std::vector<uint16_t> rowWeights;
    std::vector<uint32_t> samples;
};

class StretchPlan {
public:
    explicit StretchPlan(const StretchGeometry& geometry)
        : mGeometry(geometry), mWindow(geometry.window), mDestWidth(size_t(geometry.destWidth)),
          mDestHeight(geometry.destHeight), mStride(PaddedWidth(size_t(geometry.destWidth)))
    {
        const TRect<double> source(geometry.x, geometry.y, geometry.width, geometry.height);
        // The shares of the drawn cells 1 to destWidth, grouped by cell; shares of weight 0 add
        // nothing and are left out.
        std::vector<Tap> taps = HorizontalTaps(mWindow, source, geometry.destWidth);
        std::erase_if(taps, [](const Tap& tap) { return tap.weight == 0; });
        const RowTaps all = VerticalTaps(mWindow, source, geometry.destHeight);
        mVertical.first.assign(all.first.size(), 0);
        mVertical.taps.reserve(all.taps.size());
        for (size_t r = 0; r + 1 < all.first.size(); ++r) {
            for (size_t t = all.first[r]; t < all.first[r + 1]; ++t) {
                if (all.taps[t].weight != 0)
                    mVertical.taps.push_back(all.taps[t]);
            }
            mVertical.first[r + 1] = mVertical.taps.size();
        }
        mFirst.assign(mDestWidth + 1, 0);
        for (const Tap& tap : taps) {
            if (tap.cell >= 1 && size_t(tap.cell) <= mDestWidth)
                ++mFirst[size_t(tap.cell)];
        }
        for (size_t k = 1; k <= mDestWidth; ++k)
            mFirst[k] += mFirst[k - 1];
        mTaps.resize(mFirst.back());
        std::vector<uint32_t> next(mFirst.begin(), mFirst.end() - 1);
        std::vector<int32_t> total(mDestWidth, 0);
        mFits = true;
        for (const Tap& tap : taps) {
            if (tap.cell < 1 || size_t(tap.cell) > mDestWidth)
                continue;
            const size_t k = size_t(tap.cell) - 1;
            mTaps[next[k]++] = StretchTap{uint32_t(tap.column), tap.weight};
            total[k] += tap.weight;
            mFits = mFits && tap.weight >= 0 && total[k] <= 257;
        }
        for (int i = 0; i < mDestHeight && mFits; ++i) {
            int32_t sum = 0;
            for (size_t t = mVertical.first[size_t(i) + 1]; t < mVertical.first[size_t(i) + 2]; ++t) {
                mFits = mFits && mVertical.taps[t].weight >= 0;
                sum += mVertical.taps[t].weight;
            }
            mFits = mFits && sum <= 256;
        }
        for (int i = 0; i < mDestHeight; ++i)
            mMostRowTaps = std::max(mMostRowTaps, RowTapCount(i));
        if (!mFits)
            return;
        if (mDestHeight < mWindow.height)
            PlanColumnsFirst();
        else
            PlanRowsFirst();
    }

    const StretchGeometry& Geometry() const { return mGeometry; }

    // The memory its tables hold.
    size_t Bytes() const
    {
        const auto of = [](const auto& table) { return table.capacity() * sizeof(table[0]); };
        return sizeof(*this) + of(mVertical.taps) + of(mVertical.first) + of(mTaps) + of(mFirst) +
               of(mSlotColumns) + of(mSlotWeights) + of(mStart) + of(mRun) + of(mPairWeights);
    }

    // finish(samples, line) draws one destination row from its filtered pixels, unless told to
    // composite them, which the row routines do themselves.
    template <typename Finish>
    bool Draw(const BlitKernels& kernels, const uint32_t* pixels, size_t stride, uint32_t* line, size_t destStride,
              bool composite, const Finish& finish, StretchScratch& scratch) const
    {
        if (!mFits)
            return false;
        if (mDestHeight < mWindow.height) {
            if (!mColumnsFirstFits)
                return false;
            DrawColumnsFirst(kernels, pixels, stride, line, destStride, composite, finish, scratch);
        } else {
            DrawRowsFirst(kernels, pixels, stride, line, destStride, composite, finish, scratch);
        }
        return true;
    }

private:
    // Row routines work on whole vectors: their rows of outputs are kept this long.
    static size_t PaddedWidth(size_t width) { return (width + kPadStep - 1) / kPadStep * kPadStep; }

    const RowTap* RowTapsOf(int i) const { return mVertical.taps.data() + mVertical.first[size_t(i) + 1]; }
    size_t RowTapCount(int i) const
    {
        return mVertical.first[size_t(i) + 2] - mVertical.first[size_t(i) + 1];
    }

    // The horizontal shares as tables of tap slots: slot t of output k is its t-th share, or
    // a share of weight 0 of its first column where it has fewer.
    void PlanRowsFirst()
    {
        for (size_t k = 0; k < mDestWidth; ++k)
            mTapSlots = std::max(mTapSlots, size_t(mFirst[k + 1] - mFirst[k]));
        const int32_t anyColumn = mTaps.empty() ? mWindow.left : int32_t(mTaps.front().index);
        mSlotColumns.assign(mTapSlots * mStride, anyColumn);
        mSlotWeights.assign(mTapSlots * mStride * 4, 0);
        for (size_t k = 0; k < mDestWidth; ++k) {
            for (uint32_t t = mFirst[k]; t < mFirst[k + 1]; ++t) {
                const size_t at = (t - mFirst[k]) * mStride + k;
                mSlotColumns[at] = int32_t(mTaps[t].index);
                std::fill_n(mSlotWeights.begin() + ptrdiff_t(at * 4), 4, uint16_t(mTaps[t].weight));
            }
            for (size_t at = (mFirst[k + 1] - mFirst[k]) * mStride + k; at < mTapSlots * mStride; at += mStride)
                mSlotColumns[at] = mFirst[k + 1] > mFirst[k] ? int32_t(mTaps[mFirst[k]].index) : anyColumn;
        }
    }

    // Each cell's shares read neighbouring columns: as a run of weights from its first column,
    // padded with weights of 0 to an even length that every cell shares, and moved left where it
    // would pass the last column. Too narrow a window leaves the column-first form out.
    void PlanColumnsFirst()
    {
        uint32_t left = uint32_t(mWindow.left);
        uint32_t right = left;
        for (const StretchTap& tap : mTaps) {
            left = std::min(left, tap.index);
            right = std::max(right, tap.index);
        }
        mLeft = left;
        const size_t width = size_t(right - left) + 1;
        mStart.assign(mStride, 0);
        size_t span = 2;
        for (size_t k = 0; k < mDestWidth; ++k) {
            uint32_t first = right;
            uint32_t last = left;
            for (uint32_t t = mFirst[k]; t < mFirst[k + 1]; ++t) {
                first = std::min(first, mTaps[t].index);
                last = std::max(last, mTaps[t].index);
            }
            mStart[k] = int32_t(std::min(first, last) - left);
            span = std::max(span, size_t(last - std::min(first, last)) + 1);
        }
        span += span % 2;
        mColumnsFirstFits = span <= width;
        if (!mColumnsFirstFits)
            return;
        mPairs = span / 2;
        mPairWeights.assign(mPairs * mStride * 8, 0);
        for (size_t k = 0; k < mDestWidth; ++k) {
            mStart[k] = std::min(mStart[k], int32_t(width - span));
            for (uint32_t t = mFirst[k]; t < mFirst[k + 1]; ++t) {
                const uint32_t offset = mTaps[t].index - left - uint32_t(mStart[k]);
                uint16_t* const lanes =
                    mPairWeights.data() + ((offset / 2) * mStride + k) * 8 + 4 * (offset % 2);
                for (int lane = 0; lane < 4; ++lane)
                    lanes[lane] = uint16_t(lanes[lane] + mTaps[t].weight);
            }
        }
        // Outputs past the last read its columns at weights of 0.
        std::fill(mStart.begin() + ptrdiff_t(mDestWidth), mStart.end(), mStart[mDestWidth - 1]);
        mRun.assign(mStride, 1);
        for (size_t k = mDestWidth - 1; k-- > 0;) {
            if (mStart[k + 1] == mStart[k] + 2)
                mRun[k] = mRun[k + 1] + 1;
        }
    }

    template <typename Finish>
    void DrawColumnsFirst(const BlitKernels& kernels, const uint32_t* pixels, size_t stride, uint32_t* line,
                          size_t destStride, bool composite, const Finish& finish, StretchScratch& scratch) const
    {
        scratch.samples.resize(std::max(scratch.samples.size(), mStride));
        scratch.rows.resize(std::max(scratch.rows.size(), mMostRowTaps));
        scratch.rowWeights.resize(std::max(scratch.rowWeights.size(), mMostRowTaps));
        for (int i = 0; i < mDestHeight; ++i, line += destStride) {
            const RowTap* const rowTaps = RowTapsOf(i);
            const size_t count = RowTapCount(i);
            for (size_t t = 0; t < count; ++t) {
                scratch.rows[t] = pixels + size_t(mWindow.top + rowTaps[t].from) * stride + mLeft;
                scratch.rowWeights[t] = uint16_t(rowTaps[t].weight);
            }
            kernels.reduceRow(scratch.rows.data(), scratch.rowWeights.data(), count, mStart.data(), mRun.data(),
                              mPairWeights.data(), mPairs, mDestWidth, mStride, scratch.samples.data(),
                              composite ? line : nullptr);
            if (!composite)
                finish(scratch.samples.data(), line);
        }
    }

    template <typename Finish>
    void DrawRowsFirst(const BlitKernels& kernels, const uint32_t* pixels, size_t stride, uint32_t* line,
                       size_t destStride, bool composite, const Finish& finish, StretchScratch& scratch) const
    {
        // Row sums kept in slots, each remembering its window row and each window row its slot;
        // a slot that a destination row reads is not reused for another of its rows.
        const size_t slotCount = std::max(size_t(4), mMostRowTaps);
        const size_t slotSize = mStride * 4;
        if (scratch.slots.size() < slotCount * slotSize)
            scratch.slots.resize(slotCount * slotSize);
        scratch.slotRow.assign(slotCount, -1);
        scratch.slotOfRow.assign(size_t(mWindow.height), -1);
        scratch.takenBy.assign(slotCount, -1);
        scratch.slotRows.resize(std::max(scratch.slotRows.size(), slotCount));
        scratch.rowWeights.resize(std::max(scratch.rowWeights.size(), slotCount));
        scratch.samples.resize(std::max(scratch.samples.size(), mStride));
        uint16_t* const slots = scratch.slots.data();
        size_t nextSlot = 0;
        for (int i = 0; i < mDestHeight; ++i, line += destStride) {
            const RowTap* const rowTaps = RowTapsOf(i);
            const size_t count = RowTapCount(i);
            for (size_t t = 0; t < count; ++t) {
                const int from = rowTaps[t].from;
                int slot = scratch.slotOfRow[size_t(from)];
                if (slot < 0) {
                    while (scratch.takenBy[nextSlot] == i)
                        nextSlot = nextSlot + 1 == slotCount ? 0 : nextSlot + 1;
                    slot = int(nextSlot);
                    nextSlot = nextSlot + 1 == slotCount ? 0 : nextSlot + 1;
                    if (scratch.slotRow[size_t(slot)] >= 0)
                        scratch.slotOfRow[size_t(scratch.slotRow[size_t(slot)])] = -1;
                    scratch.slotRow[size_t(slot)] = from;
                    scratch.slotOfRow[size_t(from)] = slot;
                    kernels.columns8(pixels + size_t(mWindow.top + from) * stride, stride, mSlotColumns.data(),
                                     mSlotWeights.data(), mTapSlots, mStride, mDestWidth,
                                     slots + size_t(slot) * slotSize);
                }
                scratch.takenBy[size_t(slot)] = i;
                scratch.slotRows[t] = slots + size_t(slot) * slotSize;
                scratch.rowWeights[t] = uint16_t(rowTaps[t].weight);
            }
            // The next rows of an enlargement that lie between the same two source rows are
            // drawn with this one, from one read of the two rows' sums.
            const int sharing = composite && count == 2 ? RowsSharingTaps(i) : 1;
            if (sharing > 1) {
                std::array<uint16_t, kMostSharingRows> weights0;
                std::array<uint16_t, kMostSharingRows> weights1;
                for (int r = 0; r < sharing; ++r) {
                    weights0[size_t(r)] = uint16_t(RowTapsOf(i + r)[0].weight);
                    weights1[size_t(r)] = uint16_t(RowTapsOf(i + r)[1].weight);
                }
                kernels.sumRowPairs(scratch.slotRows[0], scratch.slotRows[1], weights0.data(),
                                    weights1.data(), size_t(sharing), mDestWidth, line, destStride);
                i += sharing - 1;
                line += size_t(sharing - 1) * destStride;
                continue;
            }
            kernels.sumRows(scratch.slotRows.data(), scratch.rowWeights.data(), count, mDestWidth,
                            scratch.samples.data(), composite ? line : nullptr);
            if (!composite)
                finish(scratch.samples.data(), line);
        }
    }

    // How many destination rows from row i on (up to kMostSharingRows) take two shares of the
    // same two source rows, in the same order.
    static constexpr int kMostSharingRows = 16;
    int RowsSharingTaps(int i) const
    {
        const RowTap* const taps = RowTapsOf(i);
        int rows = 1;
        while (i + rows < mDestHeight && rows < kMostSharingRows && RowTapCount(i + rows) == 2 &&
               RowTapsOf(i + rows)[0].from == taps[0].from && RowTapsOf(i + rows)[1].from == taps[1].from)
            ++rows;
        return rows;
    }

    StretchGeometry mGeometry;
    StretchWindow mWindow;
    size_t mDestWidth;
    int mDestHeight;
    size_t mStride;
    RowTaps mVertical;
    size_t mMostRowTaps = 0;
    std::vector<StretchTap> mTaps;
    std::vector<uint32_t> mFirst;
    bool mFits = false;
    // Rows first.
    size_t mTapSlots = 0;
    std::vector<int32_t> mSlotColumns;
    std::vector<uint16_t> mSlotWeights;
    // Columns first.
    bool mColumnsFirstFits = false;
    uint32_t mLeft = 0;
    size_t mPairs = 0;
    std::vector<int32_t> mStart;
    std::vector<int32_t> mRun;
    std::vector<uint16_t> mPairWeights;
};

// Where a geometry's plan is kept: a hash of all its fields.
size_t PlanPlace(const StretchGeometry& geometry, size_t places)
{
    uint64_t hash = 14695981039346656037ull;
    const auto mix = [&](uint64_t value) { hash = (hash ^ value) * 1099511628211ull; };
    for (const int value : {geometry.window.left, geometry.window.top, geometry.window.width, geometry.window.height,
                            geometry.destWidth, geometry.destHeight})
        mix(uint32_t(value));
    for (const double value : {geometry.x, geometry.y, geometry.width, geometry.height})
        mix(std::bit_cast<uint64_t>(value));
    return size_t(hash ^ (hash >> 32)) % places;
}

// The plans of the geometries drawn on this thread, one to a place: a busy scene draws its
// particles at dozens of sizes a frame, and a plan missed is made again with all its tables.
// What they hold is bounded: past a few megabytes (a few hundred large stretches) all are
// dropped.
const StretchPlan& PlanOf(const StretchGeometry& geometry)
{
    constexpr size_t kPlaces = 256;
    constexpr size_t kMostBytes = size_t(4) << 20;
    thread_local std::array<std::unique_ptr<StretchPlan>, kPlaces> plans;
    thread_local size_t keptBytes = 0;
    std::unique_ptr<StretchPlan>& place = plans[PlanPlace(geometry, kPlaces)];
    if (place && place->Geometry() == geometry)
        return *place;
    auto plan = std::make_unique<StretchPlan>(geometry);
    if (place)
        keptBytes -= place->Bytes();
    if (keptBytes + plan->Bytes() > kMostBytes) {
        for (auto& kept : plans)
            kept.reset();
        keptBytes = 0;
    }
    keptBytes += plan->Bytes();
    place = std::move(plan);
    return *place;
}

// A reduction by exactly 2 both ways from a whole-pixel origin: the taps of the passes then
// give destination pixel (k, i) columns 2k and 2k + 1 and rows 2i and 2i + 1 of the window, each
// at half the whole weight (128 of 257 across, 128 of 256 down), and nothing else, so the row
// routine for 2 x 2 blocks draws it with the product of the two.
bool IsHalving(const StretchWindow& window, const TRect<double>& source, int destWidth, int destHeight)
{
    return source.mWidth == 2.0 * destWidth && source.mHeight == 2.0 * destHeight && source.mX == window.left &&
           source.mY == window.top && window.width == 2 * destWidth && window.height == 2 * destHeight;
}

constexpr uint16_t kHalvingWeight = 128 * 128;

template <typename Finish>
void DrawHalved(const BlitKernels& kernels, const uint32_t* pixels, size_t stride, const StretchWindow& window,
                uint32_t* line, size_t destStride, size_t destWidth, int destHeight, bool composite,
                const Finish& finish)
{
    thread_local std::vector<uint32_t> samples;
    samples.resize(std::max(samples.size(), composite ? 0 : destWidth));
    const uint32_t* row = pixels + size_t(window.top) * stride + size_t(window.left);
    for (int i = 0; i < destHeight; ++i, line += destStride, row += 2 * stride) {
        kernels.halveRow(row, row + stride, kHalvingWeight, destWidth, samples.data(), composite ? line : nullptr);
        if (!composite)
            finish(samples.data(), line);
    }
}

// ClipStretchRects, inlined where a run of sprites clips one after another: called, each
// rectangle would go through memory, and reading one back whole just after its four fields were
// written waits for the writes to land.
[[gnu::always_inline]] inline bool ClipStretch(const TRect<float>& srcRect, const TRect<float>& clipRect,
                                               const TRect<float>& destRect, TRect<double>& outSource,
                                               TRect<float>& outDest)
{
    outDest = destRect.Intersection(clipRect);
    const double kx = double(srcRect.mWidth) / double(destRect.mWidth);
    const double ky = double(srcRect.mHeight) / double(destRect.mHeight);
    outSource = TRect<double>(kx * (outDest.mX - destRect.mX) + srcRect.mX,
                              ky * (outDest.mY - destRect.mY) + srcRect.mY, kx * outDest.mWidth,
                              ky * outDest.mHeight);
    return outSource.mWidth > 0 && outSource.mHeight > 0;
}

// The nearest-pixel stretch from one source into one destination, as many times as asked: the
// pixels of both are fetched at the first stretch that draws any, as each stretch would fetch them.
class NearestStretcher {
public:
    NearestStretcher(MemoryImage& dest, MemoryImage& source)
        : mDest(dest), mSource(source), mKernels(BlitKernelsInUse())
    {
    }

    void Draw(const TRect<float>& destRect, const TRect<double>& srcRect, const Color& color, int drawMode)
    {
        const TRect<int> d = FloatRectToIntRect(destRect);
        if (d.mWidth <= 0 || d.mHeight <= 0)
            return;
        DrawSteps(d, srcRect.mX, srcRect.mY, srcRect.mWidth / d.mWidth, srcRect.mHeight / d.mHeight, color,
                  drawMode);
    }

    // Draw, given the whole-pixel destination (not empty) and the source's origin and steps that
    // Draw works out from the rectangles.
    void DrawSteps(const TRect<int>& d, double originX, double originY, double columnStep, double rowStep,
                   const Color& color, int drawMode)
    {
        const size_t width = size_t(d.mWidth);
        thread_local NearestIndexTables<int32_t> columnTables;
        thread_local NearestIndexTables<uint32_t> rowTables;
        const int32_t* const columns = columnTables.Of(d.mWidth, originX, columnStep, mSource.mWidth);
        const uint32_t* const rows = rowTables.Of(d.mHeight, originY, rowStep, mSource.mHeight);
        if (!mPixels) {
            mPixels = mSource.GetBits();
            mBits = mDest.GetBits();
        }
        const uint32_t* const pixels = mPixels;
        const size_t sourceWidth = size_t(mSource.mWidth);
        const size_t stride = size_t(mDest.mWidth);
        uint32_t* const firstLine = mBits + size_t(d.mY) * stride + size_t(d.mX);
        const BlitKernels* const kernels = mKernels;
        const BlitLook look = MakeBlitLook(drawMode, color, mSource.mHasAlpha);
        // White and normal has a row routine of its own; the others fetch and blend every row in
        // one call.
        const bool over = !look.additive && look.white;
        if (kernels && !over) {
            kernels->nearestBlendRows(firstLine, stride, size_t(d.mHeight), pixels, sourceWidth, rows,
                                      columns, width, look);
            return;
        }
        // By two across (a reduction to half), a row's texels are every other one from the first.
        // A step of exactly 2 from a whole pixel, the last column inside the row, makes no other
        // table; any other stretch's table is read to see.
        const bool wholeByTwo = columnStep == 2.0 && originX >= 0 && originX == std::floor(originX) &&
                                originX + 2.0 * double(width - 1) < double(sourceWidth);
        bool byTwo = kernels != nullptr;
        for (size_t j = 1; j < width && byTwo && !wholeByTwo; ++j)
            byTwo = columns[j] == columns[0] + 2 * int32_t(j);
        const size_t halfTexels = sourceWidth - size_t(columns[0]);
        WithBlitRule(look, [&](auto rule) {
            for (int i = 0; i < d.mHeight; ++i) {
                uint32_t* const line = firstLine + size_t(i) * stride;
                const uint32_t* const sourceLine = pixels + size_t(rows[i]) * sourceWidth;
                size_t done = 0;
                if (kernels) {
                    // The rows that take the same source row (an enlargement) are drawn
                    // together from one fetch of its texels.
                    int same = 1;
                    while (i + same < d.mHeight && same < 8 && rows[i + same] == rows[i])
                        ++same;
                    if (same == 1 && byTwo) {
                        // The next source row lies a page or more away, past the reach of the
                        // processor's own prefetching: it is asked for while this one is drawn.
                        const bool last = i + 1 == d.mHeight;
                        const uint32_t* const ahead =
                            pixels + size_t(rows[last ? i : i + 1]) * sourceWidth + size_t(columns[0]);
                        const size_t aheadBytes =
                            last ? 0 : std::min(2 * width, halfTexels) * sizeof(uint32_t);
                        done = kernels->nearestHalfRow(line, sourceLine + columns[0], halfTexels, width,
                                                       ahead, aheadBytes);
                        if (done < width)
                            done += NearestWholeRow(*kernels, line + done, stride, 1, sourceLine,
                                                    sourceWidth, columns + done, width - done);
                    } else {
                        done = NearestWholeRow(*kernels, line, stride, size_t(same), sourceLine, sourceWidth,
                                               columns, width);
                    }
                    for (int r = 1; r < same; ++r) {
                        uint32_t* const other = line + size_t(r) * stride;
                        for (size_t j = done; j < width; ++j)
                            other[j] = rule(other[j], sourceLine[columns[j]]);
                    }
                    i += same - 1;
                }
                for (size_t j = done; j < width; ++j)
                    line[j] = rule(line[j], sourceLine[columns[j]]);
            }
        });
    }

private:
    MemoryImage& mDest;
    MemoryImage& mSource;
    const BlitKernels* mKernels;
    const uint32_t* mPixels = nullptr;
    uint32_t* mBits = nullptr;
};

} // namespace

bool MemoryImage::ClipStretchRects(const TRect<float>& srcRect, const TRect<float>& clipRect,
                                   const TRect<float>& destRect, TRect<double>& outSource, TRect<float>& outDest)
{
    return ClipStretch(srcRect, clipRect, destRect, outSource, outDest);
}

void MemoryImage::StretchBlt(Image* image, const TRect<float>& destRect, const TRect<float>& srcRect,
                             const TRect<float>& clipRect, const Color& color, int drawMode, bool fastStretch)
{
    if (!image)
        return;
    image->mDrawn = true;
    TRect<double> source;
    TRect<float> dest;
    if (!ClipStretchRects(srcRect, clipRect, destRect, source, dest) || !InsideImage(srcRect, *image))
        return;
    if (fastStretch)
        FastStretchBlt(image, dest, source, color, drawMode);
    else
        SlowStretchBlt(image, dest, source, color, drawMode);
}

void MemoryImage::FastStretchBlt(Image* image, const TRect<float>& destRect, const TRect<double>& srcRect,
                                 const Color& color, int drawMode)
{
    if (auto* const source = dynamic_cast<MemoryImage*>(image)) {
        NearestStretcher stretcher(*this, *source);
        stretcher.Draw(destRect, srcRect, color, drawMode);
    }
    BitsChanged();
}

void MemoryImage::StretchBltSprites(Image* image, const StretchSprite* sprites, size_t count, float offsetX,
                                    float offsetY, const TRect<float>& clipRect, int drawMode,
                                    bool fastStretch)
{
    if (!image || count == 0)
        return;
    if (!fastStretch) {
        Image::StretchBltSprites(image, sprites, count, offsetX, offsetY, clipRect, drawMode, fastStretch);
        return;
    }
    // StretchBlt and FastStretchBlt for each sprite; what they work out on every call (the
    // source's type, the pixels of both pictures, the routines in use) is worked out once a run.
    image->mDrawn = true;
    const TRect<float> whole(0, 0, float(image->mWidth), float(image->mHeight));
    if (!InsideImage(whole, *image))
        return;
    auto* const source = dynamic_cast<MemoryImage*>(image);
    std::optional<NearestStretcher> stretcher;
    // A sprite moved by whole pixels that lies wholly inside the clip is its own destination, and
    // the whole source is its source: the steps ClipStretch and Draw work out for it (the same
    // divisions, in the same order) depend on its size alone, and are kept a size at a time.
    // Within this reach the sums below are whole floats, as exact as the ints.
    constexpr int kWholeReach = 1 << 22;
    const bool wholeOffsets = source != nullptr && whole.mWidth > 0 && whole.mHeight > 0 &&
                              offsetX == std::floor(offsetX) && offsetY == std::floor(offsetY) &&
                              std::fabs(offsetX) < float(kWholeReach) && std::fabs(offsetY) < float(kWholeReach);
    const auto within = [](int value) { return value > -kWholeReach && value < kWholeReach; };
    const float clipRight = clipRect.mX + clipRect.mWidth;
    const float clipBottom = clipRect.mY + clipRect.mHeight;
    constexpr int kKeptSizes = 64;
    std::array<double, kKeptSizes + 1> columnSteps;
    std::array<double, kKeptSizes + 1> rowSteps;
    columnSteps.fill(0.0);
    rowSteps.fill(0.0);
    const auto stepOf = [](float sourceSize, int size) {
        const double k = double(sourceSize) / double(float(size));
        return k * double(float(size)) / size;
    };
    const auto keptStep = [&](std::array<double, kKeptSizes + 1>& steps, float sourceSize, int size) {
        if (size > kKeptSizes)
            return stepOf(sourceSize, size);
        if (steps[size] == 0.0)
            steps[size] = stepOf(sourceSize, size);
        return steps[size];
    };
    for (size_t i = 0; i < count; ++i) {
        const StretchSprite& sprite = sprites[i];
        if (wholeOffsets && sprite.width > 0 && sprite.height > 0 && within(sprite.x) && within(sprite.y) &&
            within(sprite.width) && within(sprite.height)) {
            const int x = int(offsetX) + sprite.x;
            const int y = int(offsetY) + sprite.y;
            if (float(x) >= clipRect.mX && float(y) >= clipRect.mY && float(x + sprite.width) <= clipRight &&
                float(y + sprite.height) <= clipBottom) {
                if (!stretcher)
                    stretcher.emplace(*this, *source);
                stretcher->DrawSteps(TRect<int>(x, y, sprite.width, sprite.height), 0.0, 0.0,
                                     keptStep(columnSteps, whole.mWidth, sprite.width),
                                     keptStep(rowSteps, whole.mHeight, sprite.height), sprite.color, drawMode);
                BitsChanged();
                continue;
            }
        }
        const TRect<float> destRect(offsetX + float(sprite.x), offsetY + float(sprite.y), float(sprite.width),
                                    float(sprite.height));
        TRect<double> sourceRect;
        TRect<float> dest;
        if (!ClipStretch(whole, clipRect, destRect, sourceRect, dest))
            continue;
        if (source) {
            if (!stretcher)
                stretcher.emplace(*this, *source);
            stretcher->Draw(dest, sourceRect, sprite.color, drawMode);
        }
        BitsChanged();
    }
}

void MemoryImage::SlowStretchBlt(Image* image, const TRect<float>& destRect, const TRect<double>& srcRect,
                                 const Color& color, int drawMode)
{
    auto* const source = dynamic_cast<MemoryImage*>(image);
    if (!source)
        return;
    const TRect<int> d = FloatRectToIntRect(destRect);
    StretchWindow window;
    window.left = std::max(int(std::floor(srcRect.mX)), 0);
    window.top = std::max(int(std::floor(srcRect.mY)), 0);
    window.width = std::min(int(std::ceil(srcRect.mX - window.left + srcRect.mWidth)), source->mWidth - window.left);
    window.height =
        std::min(int(std::ceil(srcRect.mY - window.top + srcRect.mHeight)), source->mHeight - window.top);
    if (window.width < 1 || window.height < 1)
        return;
    if (d.mWidth < 1 || d.mHeight < 1) {
        BitsChanged();
        return;
    }

    // White in normal mode composites the sums by their own rule; any other look draws the
    // filtered pixels as the unscaled blit draws source pixels.
    const BlitLook look = MakeBlitLook(drawMode, color, source->mHasAlpha);
    const bool composite = !look.additive && look.white;
    const size_t width = size_t(d.mWidth);
    uint32_t* const bits = GetBits();
    uint32_t* const firstLine = bits + size_t(d.mY) * size_t(mWidth) + size_t(d.mX);
    const BlitKernels* const kernels = source->mColorTable ? nullptr : BlitKernelsInUse();
    bool drawn = false;
    WithBlitRule(look, [&](auto rule) {
        const auto finish = [&](const uint32_t* samples, uint32_t* line) {
            for (size_t j = BlendWholeRow(*kernels, line, samples, width, look); j < width; ++j)
                line[j] = rule(line[j], samples[j]);
        };
        if (kernels && IsHalving(window, srcRect, d.mWidth, d.mHeight)) {
            DrawHalved(*kernels, source->GetBits(), size_t(source->mWidth), window, firstLine, size_t(mWidth), width,
                       d.mHeight, composite, finish);
            drawn = true;
        } else if (kernels) {
            thread_local StretchScratch scratch;
            const StretchGeometry geometry{window,  srcRect.mX, srcRect.mY, srcRect.mWidth, srcRect.mHeight,
                                           d.mWidth, d.mHeight};
            drawn = PlanOf(geometry).Draw(*kernels, source->GetBits(), size_t(source->mWidth), firstLine,
                                          size_t(mWidth), composite, finish, scratch);
        }
        if (drawn)
            return;

        CellGrid rows(window.height, d.mWidth);
        const std::vector<Tap> taps = HorizontalTaps(window, srcRect, d.mWidth);
        WithSourcePixels(*source, [&](const auto& pixels) {
            StretchRows(rows, pixels, size_t(source->mWidth), window, taps);
        });
        // The vertical pass sums one destination row at a time and draws it at once.
        const RowTaps vertical = VerticalTaps(window, srcRect, d.mHeight);
        std::vector<Cell> sums(width);
        for (int i = 0; i < d.mHeight; ++i) {
            const size_t first = vertical.first[size_t(i) + 1];
            SumRow(sums.data(), rows, vertical.taps.data() + first, vertical.first[size_t(i) + 2] - first, 1,
                   width);
            uint32_t* const line = firstLine + size_t(i) * size_t(mWidth);
            for (size_t j = 0; j < width; ++j)
                line[j] = composite ? CompositeCell(line[j], sums[j]) : rule(line[j], SamplePixel(sums[j]));
        }
    });
    BitsChanged();
}

} // namespace Lume
