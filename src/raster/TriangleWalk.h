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
    const auto [top, middle, bottom] = OrderByHeight(vertices);

    const int32_t firstRow = RoundUp(top->y);
    const int32_t endRow = RoundUp(bottom->y);
    if (firstRow == endRow)
        return;
    const int32_t middleRow = RoundUp(middle->y);

    const int64_t longReciprocal = Reciprocal(Sub(bottom->y, top->y));
    const int32_t longStep = MulShift(Sub(bottom->x, top->x), longReciprocal, 32);
    const int32_t middleDy = Sub(middle->y, top->y);
    const int32_t longAtMiddle = Add(top->x, MulShift(longStep, middleDy, 16));
    if (middle->x == longAtMiddle)
        return;

    const auto rowToFixed = [](int32_t row) {
        return static_cast<int32_t>(static_cast<uint32_t>(row) << 16);
    };
    const int32_t rowPreStep = Sub(rowToFixed(firstRow), top->y);
    int32_t longX = Add(top->x, MulShift(longStep, rowPreStep, 16));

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
    const bool longIsLeft = longAtMiddle < middle->x;
    // An operation may take whole spans: op.Span(first pixel, count, values, steps), where field f
    // of pixel i is values[f] + i * steps[f], wrapping, exactly as the per-pixel walk sums it.
    constexpr bool kDrawsSpans = requires(const uint32_t* fields) {
        op.Span(static_cast<Pixel*>(nullptr), int64_t{0}, fields, fields);
    };

    // Wrapped gradients of slivers must not carry a span past the triangle: clamp every span to
    // half a pixel around the vertices, which well-formed triangles never reach.
    const int64_t minX = std::min({top->x, middle->x, bottom->x});
    const int64_t maxX = std::max({top->x, middle->x, bottom->x});
    const int64_t minColumn = (minX - 0x8000 + 0xFFFF) >> 16;
    const int64_t endColumn = (maxX + 0x8000 + 0xFFFF) >> 16;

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
                const int32_t columnPreStep = Sub(rowToFixed(static_cast<int32_t>(spanStart)), longX);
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
        const int32_t upperStep = MulShift(Sub(middle->x, top->x), Reciprocal(middleDy), 32);
        walkRows(Sub(middleRow, firstRow), Add(top->x, MulShift(upperStep, rowPreStep, 16)), upperStep);
    }
    if (endRow != middleRow) {
        const int32_t lowerStep =
            MulShift(Sub(bottom->x, middle->x), Reciprocal(Sub(bottom->y, middle->y)), 32);
        const int32_t middlePreStep = Sub(rowToFixed(middleRow), middle->y);
        walkRows(Sub(endRow, middleRow), Add(middle->x, MulShift(lowerStep, middlePreStep, 16)), lowerStep);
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
        const auto [top, middle, bottom] = OrderByHeight(vertices);
        const int32_t firstRow = RoundUp(top->y);
        mRow = firstRow;
        const int32_t endRow = RoundUp(bottom->y);
        if (firstRow == endRow)
            return;
        const int32_t middleRow = RoundUp(middle->y);

        const int64_t longReciprocal = Reciprocal(Sub(bottom->y, top->y));
        mLongStep = MulShift(Sub(bottom->x, top->x), longReciprocal, 32);
        const int32_t middleDy = Sub(middle->y, top->y);
        const int32_t longAtMiddle = Add(top->x, MulShift(mLongStep, middleDy, 16));
        if (middle->x == longAtMiddle)
            return;
        const auto rowToFixed = [](int32_t row) {
            return static_cast<int32_t>(static_cast<uint32_t>(row) << 16);
        };
        const int32_t rowPreStep = Sub(rowToFixed(firstRow), top->y);
        mLongX = Add(top->x, MulShift(mLongStep, rowPreStep, 16));
        mLongIsLeft = longAtMiddle < middle->x;

        const int64_t minX = std::min({top->x, middle->x, bottom->x});
        const int64_t maxX = std::max({top->x, middle->x, bottom->x});
        mMinColumn = (minX - 0x8000 + 0xFFFF) >> 16;
        mEndColumn = (maxX + 0x8000 + 0xFFFF) >> 16;

        // The walk's two parts, either of which may be empty (or, wrapped, of a negative count:
        // drawn as none, the rows after it moving up).
        int64_t upperRows = 0;
        if (middleRow != firstRow) {
            upperRows = std::max(Sub(middleRow, firstRow), 0);
            mShortStep = MulShift(Sub(middle->x, top->x), Reciprocal(middleDy), 32);
            mShortX = Add(top->x, MulShift(mShortStep, rowPreStep, 16));
        }
        int64_t lowerRows = 0;
        if (endRow != middleRow) {
            lowerRows = std::max(Sub(endRow, middleRow), 0);
            mLowerStep = MulShift(Sub(bottom->x, middle->x), Reciprocal(Sub(bottom->y, middle->y)), 32);
            mLowerX = Add(middle->x, MulShift(mLowerStep, Sub(rowToFixed(middleRow), middle->y), 16));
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
