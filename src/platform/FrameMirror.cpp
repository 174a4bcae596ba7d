/*
 * Finds which pixels of a frame differ from a kept copy, and brings the copy and an optional
 * output up to date with them. Update takes the whole area when the copy is invalid or the
 * geometry or format changed. Otherwise it goes row by row: memcmp passes over equal rows,
 * DifferingSpan narrows a changed one, and AddChangedSpan gathers the spans into bands. The
 * returned list is a member that the next Update clears, so callers must be done with it by then.
 * Pixels outside the changed spans are not written to dest, which must still hold the earlier
 * output.
 */
#include "platform/FrameMirror.h"

#include <algorithm>
#include <cstring>

namespace Lume::Platform {

namespace {

// The first and one past the last pixel where two rows of `count` pixels differ;
// first == end when they are equal.
template <typename Pixel>
void DifferingSpan(const uint8_t* now, const uint8_t* before, int count, int& first, int& end)
{
    const auto at = [](const uint8_t* row, int i) {
        Pixel value;
        // memcpy reads a pixel from any address, so the rows need not be aligned to the pixel
        // size.
        std::memcpy(&value, row + size_t(i) * sizeof(Pixel), sizeof(Pixel));
        return value;
    };
    first = 0;
    while (first < count && at(now, first) == at(before, first))
        ++first;
    end = count;
    while (end > first && at(now, end - 1) == at(before, end - 1))
        --end;
}

} // namespace

void FrameMirror::Reset()
{
    mValid = false;
}

void FrameMirror::AddChangedSpan(int y, int firstX, int endX)
{
    if (!mChanged.empty()) {
        PresentRect& last = mChanged.back();
        // A row right below the last band joins it; so does any row once the bands are
        // at their limit, the band then covering the unchanged rows between as well.
        if (last.y + last.height == y || int(mChanged.size()) >= kMaxBands) {
            const int left = std::min(last.x, firstX);
            // The right edge must be taken before last.x is overwritten. A band at x 10 with width
            // 20, joined by a span from 25 to 40, becomes x 10 with width 30.
            const int right = std::max(last.x + last.width, endX);
            last.x = left;
            last.width = right - left;
            // Counted from the band's top, so skipped rows are included: top 5 and y 20 give
            // height 16.
            last.height = y + 1 - last.y;
            return;
        }
    }
    mChanged.push_back({firstX, y, endX - firstX, 1});
}

const std::vector<PresentRect>& FrameMirror::Update(const FrameView& frame, const PresentRect& area,
                                                    uint32_t* dest, int destPitch)
{
    mChanged.clear();
    if (!frame.pixels || area.width <= 0 || area.height <= 0)
        return mChanged;
    const int bytes = BytesPerPixel(frame.format);
    const size_t rowBytes = size_t(area.width) * size_t(bytes);
    const auto* source = static_cast<const uint8_t*>(frame.pixels) + size_t(area.y) * size_t(frame.pitch) +
                         size_t(area.x) * size_t(bytes);
    const auto destRow = [&](int y) {
        return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dest) + ptrdiff_t(y) * destPitch);
    };

    const bool whole = !mValid || frame.width != mFrameWidth || frame.height != mFrameHeight ||
                       frame.format != mFormat || !(area == mArea);
    if (whole) {
        mPixels.resize(rowBytes * size_t(area.height));
        for (int y = 0; y < area.height; ++y) {
            const uint8_t* row = source + size_t(y) * size_t(frame.pitch);
            std::memcpy(mPixels.data() + rowBytes * size_t(y), row, rowBytes);
            if (dest)
                ConvertRowToArgb(row, frame.format, destRow(y), area.width);
        }
        mChanged.push_back(area);
        mArea = area;
        mFrameWidth = frame.width;
        mFrameHeight = frame.height;
        mFormat = frame.format;
        mValid = true;
        return mChanged;
    }

    for (int y = 0; y < area.height; ++y) {
        const uint8_t* row = source + size_t(y) * size_t(frame.pitch);
        uint8_t* kept = mPixels.data() + rowBytes * size_t(y);
        if (std::memcmp(row, kept, rowBytes) == 0)
            continue;
        int first = 0;
        int end = 0;
        if (bytes == 4)
            DifferingSpan<uint32_t>(row, kept, area.width, first, end);
        else
            DifferingSpan<uint16_t>(row, kept, area.width, first, end);
        const size_t offset = size_t(first) * size_t(bytes);
        // Pixels outside the span equal the copy already, so copying the span alone makes the kept
        // row match the frame again.
        std::memcpy(kept + offset, row + offset, size_t(end - first) * size_t(bytes));
        if (dest)
            ConvertRowToArgb(row + offset, frame.format, destRow(y) + first, end - first);
        // Spans are relative to the area until here: with the area at (8, 4), row 2 and first 3
        // become frame position (11, 6).
        AddChangedSpan(area.y + y, area.x + first, area.x + end);
    }
    return mChanged;
}

} // namespace Lume::Platform
