#include "platform/FrameScaler.h"

#include <algorithm>

namespace Lume::Platform {

namespace {

// p + (q - p) * weight / 256 in each channel, rounded; the two channel pairs are
// worked on at once, each sum staying within its 16 bits.
inline uint32_t Lerp(uint32_t p, uint32_t q, uint32_t weight)
{
    const uint32_t keep = 256 - weight;
    constexpr uint32_t kHalf = 0x00800080u;
    const uint32_t redBlue =
        (((p & 0x00FF00FFu) * keep + (q & 0x00FF00FFu) * weight + kHalf) >> 8) & 0x00FF00FFu;
    const uint32_t alphaGreen =
        (((p >> 8) & 0x00FF00FFu) * keep + ((q >> 8) & 0x00FF00FFu) * weight + kHalf) & 0xFF00FF00u;
    return redBlue | alphaGreen;
}

} // namespace

FrameScaler::FrameScaler(int sourceWidth, int sourceHeight, int outputWidth, int outputHeight, bool linear)
    : mColumns(Taps(sourceWidth, outputWidth, linear)), mRows(Taps(sourceHeight, outputHeight, linear)),
      mSourceWidth(sourceWidth), mSourceHeight(sourceHeight), mLinear(linear)
{
}

std::vector<FrameScaler::Tap> FrameScaler::Taps(int sourceLength, int outputLength, bool linear)
{
    std::vector<Tap> taps(size_t(std::max(outputLength, 0)));
    if (sourceLength <= 0)
        return {};
    const int64_t last = sourceLength - 1;
    for (int i = 0; i < outputLength; ++i) {
        Tap& tap = taps[size_t(i)];
        // The output pixel's centre in source pixels, 16 fraction bits.
        const int64_t centre = (int64_t(2 * i + 1) * sourceLength << 16) / (2 * int64_t(outputLength));
        if (!linear) {
            tap.first = tap.second = int(std::min(centre >> 16, last));
            continue;
        }
        // Between the centres of the source pixels left and right of it.
        const int64_t position = centre - 0x8000;
        if (position < 0) {
            tap.first = tap.second = 0;
        } else if ((position >> 16) >= last) {
            tap.first = tap.second = int(last);
        } else {
            tap.first = int(position >> 16);
            tap.second = tap.first + 1;
            tap.weight = uint32_t(position & 0xFFFF) >> 8;
        }
    }
    return taps;
}

// The output pixels along one axis whose taps read a source pixel in [changedFirst, changedEnd).
void FrameScaler::Span(const std::vector<Tap>& taps, int changedFirst, int changedEnd, int& first, int& end)
{
    // Both taps grow along the axis, so the pixels that read the span are consecutive.
    const auto begin = std::partition_point(taps.begin(), taps.end(),
                                            [&](const Tap& tap) { return tap.second < changedFirst; });
    const auto stop = std::partition_point(begin, taps.end(),
                                           [&](const Tap& tap) { return tap.first < changedEnd; });
    first = int(begin - taps.begin());
    end = int(stop - taps.begin());
}

PresentRect FrameScaler::Reach(const PresentRect& changed) const
{
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    Span(mColumns, changed.x, changed.x + changed.width, left, right);
    Span(mRows, changed.y, changed.y + changed.height, top, bottom);
    if (left >= right || top >= bottom)
        return {};
    return {left, top, right - left, bottom - top};
}

void FrameScaler::FilterRow(const uint32_t* sourceRow, int first, int end, uint32_t* out) const
{
    for (int x = first; x < end; ++x) {
        const Tap& column = mColumns[size_t(x)];
        out[x - first] = Lerp(sourceRow[column.first], sourceRow[column.second], column.weight);
    }
}

void FrameScaler::Draw(const uint32_t* source, int sourcePitch, uint32_t* dest, int destPitch, const PresentRect& part)
{
    if (part.width <= 0 || part.height <= 0)
        return;
    const auto sourceRow = [&](int y) {
        return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(source) + ptrdiff_t(y) * sourcePitch);
    };
    // Each source row is filtered across once and kept while the output rows below
    // still blend it: the two kept rows slide down the source as the output does.
    const size_t width = size_t(part.width);
    mUpper.resize(width);
    mLower.resize(width);
    int upperRow = -1;
    int lowerRow = -1;
    for (int y = part.y; y < part.y + part.height; ++y) {
        const Tap& rowTap = mRows[size_t(y)];
        if (upperRow != rowTap.first) {
            if (lowerRow == rowTap.first) {
                std::swap(mUpper, mLower);
                lowerRow = -1;
            } else {
                FilterRow(sourceRow(rowTap.first), part.x, part.x + part.width, mUpper.data());
            }
            upperRow = rowTap.first;
        }
        auto* out = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dest) + ptrdiff_t(y) * destPitch) + part.x;
        if (rowTap.weight == 0) {
            std::copy(mUpper.begin(), mUpper.end(), out);
            continue;
        }
        if (lowerRow != rowTap.second) {
            FilterRow(sourceRow(rowTap.second), part.x, part.x + part.width, mLower.data());
            lowerRow = rowTap.second;
        }
        const uint32_t* upper = mUpper.data();
        const uint32_t* lower = mLower.data();
        const uint32_t weight = rowTap.weight;
        for (size_t x = 0; x < width; ++x)
            out[x] = Lerp(upper[x], lower[x], weight);
    }
}

} // namespace Lume::Platform
