// The set-up and scanline walk that every drawing fill routine shares, written once over the
// routine's pixel operation and the run of vertex fields it interpolates.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "raster/FillTypes.h"
#include "raster/FixedPoint.h"

namespace Lume {

// Field numbers of FillVertex as the walk addresses them.
enum FillField : int { kFieldX, kFieldY, kFieldA, kFieldR, kFieldG, kFieldB, kFieldU, kFieldV };

inline constexpr int32_t FillVertex::*kFillVertexFields[] = {&FillVertex::x, &FillVertex::y, &FillVertex::a,
                                                             &FillVertex::r, &FillVertex::g, &FillVertex::b,
                                                             &FillVertex::u, &FillVertex::v};

// Orders the three records by y; among equal y the one earlier in memory comes first.
struct OrderedTriangle {
    const FillVertex* top;
    const FillVertex* middle;
    const FillVertex* bottom;
};

inline OrderedTriangle OrderByHeight(const FillVertex* vertices)
{
    OrderedTriangle t{&vertices[0], &vertices[1], &vertices[2]};
    if (t.top->y > t.middle->y)
        std::swap(t.top, t.middle);
    if (t.middle->y > t.bottom->y)
        std::swap(t.middle, t.bottom);
    if (t.top->y > t.middle->y)
        std::swap(t.top, t.middle);
    return t;
}

// A row number as a 16.16 value: the row's sample point.
inline int32_t RowToFixed(int32_t row)
{
    return static_cast<int32_t>(static_cast<uint32_t>(row) << 16);
}

// An edge's x at a part's first row and its step a row.
struct EdgeStart {
    int32_t x;
    int32_t step;
};

// What every walk of a triangle works out before its first row: the rows it covers, its long
// edge (top to bottom) at the first row's sample point, on which side that edge lies, and the
// columns its spans are kept within. Set() is false where the walk draws nothing (no row's sample
// point lies inside, or the three corners lie on one line).
struct TriangleSetUp {
    const FillVertex* top = nullptr;
    const FillVertex* middle = nullptr;
    const FillVertex* bottom = nullptr;
    int32_t firstRow = 0;
    int32_t middleRow = 0;
    int32_t endRow = 0;
    int64_t longReciprocal = 0;
    int32_t longStep = 0;
    int32_t middleDy = 0;
    int32_t longAtMiddle = 0;
    int32_t rowPreStep = 0;
    int32_t longX = 0;
    bool longIsLeft = false;
    // Wrapped gradients of slivers must not carry a span past the triangle: every span is kept
    // within half a pixel around the vertices, which well-formed triangles never reach.
    int64_t minColumn = 0;
    int64_t endColumn = 0;

    bool Set(const FillVertex* vertices)
    {
        using namespace Fixed;
        const OrderedTriangle ordered = OrderByHeight(vertices);
        top = ordered.top;
        middle = ordered.middle;
        bottom = ordered.bottom;
        firstRow = RoundUp(top->y);
        endRow = RoundUp(bottom->y);
        if (firstRow == endRow)
            return false;
        middleRow = RoundUp(middle->y);

        longReciprocal = Reciprocal(Sub(bottom->y, top->y));
        longStep = MulShift(Sub(bottom->x, top->x), longReciprocal, 32);
        middleDy = Sub(middle->y, top->y);
        longAtMiddle = Add(top->x, MulShift(longStep, middleDy, 16));
        if (middle->x == longAtMiddle)
            return false;
        rowPreStep = Sub(RowToFixed(firstRow), top->y);
        longX = Add(top->x, MulShift(longStep, rowPreStep, 16));
        longIsLeft = longAtMiddle < middle->x;

        const int64_t minX = std::min({top->x, middle->x, bottom->x});
        const int64_t maxX = std::max({top->x, middle->x, bottom->x});
        minColumn = (minX - 0x8000 + 0xFFFF) >> 16;
        endColumn = (maxX + 0x8000 + 0xFFFF) >> 16;
        return true;
    }

    // The short edges of the upper part (top to middle) and the lower part (middle to bottom),
    // each at its part's first row.
    EdgeStart Upper() const
    {
        using namespace Fixed;
        const int32_t step = MulShift(Sub(middle->x, top->x), Reciprocal(middleDy), 32);
        return {Add(top->x, MulShift(step, rowPreStep, 16)), step};
    }
    EdgeStart Lower() const
    {
        using namespace Fixed;
        const int32_t step = MulShift(Sub(bottom->x, middle->x), Reciprocal(Sub(bottom->y, middle->y)), 32);
        return {Add(middle->x, MulShift(step, Sub(RowToFixed(middleRow), middle->y), 16)), step};
    }
};

// Walks the triangle row by row from the top, each row one span from left to right, and hands
// every covered pixel to op(pixel, fields), fields holding the kFieldCount interpolated values
// starting at kFirstField. Pixel (c, r) is sampled at (c, r) itself; a pixel is covered when its
// row lies in [top row, bottom row) and its column in [left edge, right edge), both rounded up.
// All sums wrap in 32 bits; gradients come from one 2^48/d reciprocal per edge and one for the
// width. The caller guarantees the triangle lies inside the destination.
template <typename Pixel, int kFirstField, int kFieldCount, typename PixelOp>
void WalkTriangle(const FillVertex* vertices, void* pixels, int pitch, PixelOp&& op)
{
    using namespace Fixed;
    TriangleSetUp t;
    if (!t.Set(vertices))
        return;
    const FillVertex* const top = t.top;
    const FillVertex* const middle = t.middle;
    const FillVertex* const bottom = t.bottom;
    const int32_t firstRow = t.firstRow;
    const int32_t middleRow = t.middleRow;
    const int32_t endRow = t.endRow;
    const int64_t longReciprocal = t.longReciprocal;
    const int32_t longStep = t.longStep;
    const int32_t middleDy = t.middleDy;
    const int32_t longAtMiddle = t.longAtMiddle;
    const int32_t rowPreStep = t.rowPreStep;
    int32_t longX = t.longX;

    const int64_t widthReciprocal = Reciprocal(Sub(middle->x, longAtMiddle));
    constexpr int kSlots = kFieldCount > 0 ? kFieldCount : 1; // no zero-length arrays
    uint32_t longValue[kSlots];
    uint32_t rowStep[kSlots];
    uint32_t columnStep[kSlots];
    for (int f = 0; f < kFieldCount; ++f) {
        const auto member = kFillVertexFields[kFirstField + f];
        const int32_t topValue = top->*member;
        const int32_t gradient = MulShift(Sub(bottom->*member, topValue), longReciprocal, 32);
        rowStep[f] = static_cast<uint32_t>(gradient);
        longValue[f] = static_cast<uint32_t>(Add(topValue, MulShift(gradient, rowPreStep, 16)));
        // The field's distance from the long edge at the middle vertex, kept in 64 bits.
        const int64_t across =
            int64_t{middle->*member} - MulShift64(gradient, middleDy, 16) - int64_t{topValue};
        columnStep[f] = static_cast<uint32_t>(MulShift(across, widthReciprocal, 32));
    }
    const bool longIsLeft = t.longIsLeft;
    // An operation may take whole spans: op.Span(first pixel, count, values, steps), where field f
    // of pixel i is values[f] + i * steps[f], wrapping, exactly as the per-pixel walk sums it.
    constexpr bool kDrawsSpans = requires(const uint32_t* fields) {
        op.Span(static_cast<Pixel*>(nullptr), int64_t{0}, fields, fields);
    };

    const int64_t minColumn = t.minColumn;
    const int64_t endColumn = t.endColumn;

    constexpr int kPixelShift = sizeof(Pixel) == 4 ? 2 : 1;
    const std::ptrdiff_t stride = static_cast<uint32_t>(pitch) >> kPixelShift;
    Pixel* row = static_cast<Pixel*>(pixels) + std::ptrdiff_t{firstRow} * stride;

    // The rows of a small triangle are seldom in cache, and a row's pixels are not asked for
    // before the row before it is drawn: ask for every line of the triangle's box up front, so
    // that the rows arrive together.
    constexpr int64_t kLinePixels = 64 / static_cast<int64_t>(sizeof(Pixel));
    if (endRow - firstRow <= 64 && endColumn - minColumn <= 4 * kLinePixels) {
        const Pixel* ahead = row;
        for (int32_t r = firstRow; r < endRow; ++r, ahead += stride) {
            for (int64_t c = minColumn; c < endColumn; c += kLinePixels)
                __builtin_prefetch(ahead + c, 1);
            __builtin_prefetch(ahead + endColumn - 1, 1);
        }
    }

    const auto walkRows = [&](int32_t rows, int32_t shortX, int32_t shortStep) {
        for (; rows > 0; --rows) {
            const int32_t left = longIsLeft ? longX : shortX;
            const int32_t right = longIsLeft ? shortX : longX;
            const int64_t spanStart = std::max<int64_t>(RoundUp(left), minColumn);
            const int64_t spanEnd = std::min<int64_t>(RoundUp(right), endColumn);
            if (spanEnd > spanStart) {
                // Fields always start from the long edge, also when the span starts at a short edge.
                const int32_t columnPreStep = Sub(RowToFixed(static_cast<int32_t>(spanStart)), longX);
                uint32_t value[kSlots];
                for (int f = 0; f < kFieldCount; ++f) {
                    value[f] = longValue[f] + static_cast<uint32_t>(MulShift(
                                                  static_cast<int32_t>(columnStep[f]), columnPreStep, 16));
                }
                Pixel* pixel = row + spanStart;
                if constexpr (kDrawsSpans) {
                    op.Span(pixel, spanEnd - spanStart, static_cast<const uint32_t*>(value),
                            static_cast<const uint32_t*>(columnStep));
                } else {
                    for (int64_t n = spanEnd - spanStart; n > 0; --n, ++pixel) {
                        op(pixel, static_cast<const uint32_t*>(value));
                        for (int f = 0; f < kFieldCount; ++f)
                            value[f] += columnStep[f];
                    }
                }
            }
            longX = Add(longX, longStep);
            shortX = Add(shortX, shortStep);
            for (int f = 0; f < kFieldCount; ++f)
                longValue[f] += rowStep[f];
            row += stride;
        }
    };

    if (middleRow != firstRow) {
        const EdgeStart upper = t.Upper();
        walkRows(Sub(middleRow, firstRow), upper.x, upper.step);
    }
    if (endRow != middleRow) {
        const EdgeStart lower = t.Lower();
        walkRows(Sub(endRow, middleRow), lower.x, lower.step);
    }
}

// One part of a walk that carries no fields: row by row, the span [RoundUp(left), RoundUp(right))
// cut to [minColumn, endColumn), both edges then stepped.
struct SpanEdges {
    int32_t left;
    int32_t leftStep;
    int32_t right;
    int32_t rightStep;
    int64_t minColumn;
    int64_t endColumn;
};

// The columns WalkTriangle covers in each row, for walks that carry no fields: the same set-up
// and edge sums, so that every row's span is the one the walk draws, handed out a part at a time
// (the rows over which the same two edges bound the spans). A triangle the walk draws nothing
// of has no rows.
class TriangleRows {
public:
    TriangleRows() = default;
    explicit TriangleRows(const FillVertex* vertices)
    {
        using namespace Fixed;
        TriangleSetUp t;
        const bool drawn = t.Set(vertices);
        mRow = t.firstRow;
        if (!drawn)
            return;
        mLongStep = t.longStep;
        mLongX = t.longX;
        mLongIsLeft = t.longIsLeft;
        mMinColumn = t.minColumn;
        mEndColumn = t.endColumn;

        // The walk's two parts, either of which may be empty (or, wrapped, of a negative count:
        // drawn as none, the rows after it moving up).
        int64_t upperRows = 0;
        if (t.middleRow != t.firstRow) {
            upperRows = std::max(Sub(t.middleRow, t.firstRow), 0);
            const EdgeStart upper = t.Upper();
            mShortX = upper.x;
            mShortStep = upper.step;
        }
        int64_t lowerRows = 0;
        if (t.endRow != t.middleRow) {
            lowerRows = std::max(Sub(t.endRow, t.middleRow), 0);
            const EdgeStart lower = t.Lower();
            mLowerX = lower.x;
            mLowerStep = lower.step;
        }
        mRowsLeft = upperRows + lowerRows;
        mPartRows = upperRows;
        if (mPartRows == 0)
            EnterLowerPart();
    }

    // The next row, the rows left from it and how many of them the current part has.
    int64_t Row() const { return mRow; }
    int64_t RowsLeft() const { return mRowsLeft; }
    int64_t PartRows() const { return mPartRows; }

    SpanEdges Edges() const
    {
        return mLongIsLeft ? SpanEdges{mLongX, mLongStep, mShortX, mShortStep, mMinColumn, mEndColumn}
                           : SpanEdges{mShortX, mShortStep, mLongX, mLongStep, mMinColumn, mEndColumn};
    }

    // Steps past rows of the current part, at most PartRows(): the edges as rows single steps
    // would leave them, wrapping.
    void Skip(int64_t rows)
    {
        const auto step = [rows](int32_t x, int32_t by) {
            return static_cast<int32_t>(static_cast<uint32_t>(x) +
                                        static_cast<uint32_t>(rows) * static_cast<uint32_t>(by));
        };
        mLongX = step(mLongX, mLongStep);
        mShortX = step(mShortX, mShortStep);
        mRow += rows;
        mRowsLeft -= rows;
        mPartRows -= rows;
        if (mPartRows == 0)
            EnterLowerPart();
    }

private:
    void EnterLowerPart()
    {
        mShortX = mLowerX;
        mShortStep = mLowerStep;
        mPartRows = mRowsLeft;
    }

    int64_t mRow = 0;
    int64_t mRowsLeft = 0;
    int64_t mPartRows = 0;
    int32_t mLongX = 0;
    int32_t mLongStep = 0;
    int32_t mShortX = 0;
    int32_t mShortStep = 0;
    int32_t mLowerX = 0;
    int32_t mLowerStep = 0;
    bool mLongIsLeft = false;
    int64_t mMinColumn = 0;
    int64_t mEndColumn = 0;
};

} // namespace Lume
