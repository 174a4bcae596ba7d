// Polygon fills of the drawing context: an even-odd scan-line sweep with an
// active edge list, turning the polygon into spans and, for the anti-aliased
// fill, a grid of per-pixel coverage.
#include "graphics/Graphics.h"

#include "graphics/Image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numeric>

namespace Lume {

namespace {

// Spans past this many in one call are dropped.
constexpr int kMaxSpans = 8192;
// Grids up to this size in each direction share one buffer.
constexpr int kSharedGridSize = 256;

// An edge is in the list only while it crosses row centre lines. Its x is computed once on
// insertion and then stepped by dx after each row, so it holds good just for the row being swept.
struct ActiveEdge {
    // Where the edge crosses the current row's centre line.
    double x = 0;
    // Change of x per row.
    double dx = 0;
    // Edge i joins vertex i to vertex i + 1, the last one closing back to vertex 0. Removal
    // searches by this number because the sort by x moves entries about.
    int index = 0;
    // The edge's line is y = x / dx + b; the coverage of shallow edges reads it.
    double b = 0;
};

// Per-pixel coverage bytes over the part of the polygon's bounding box that lies in
// the clip; writes outside it are ignored.
class CoverageGrid {
public:
    // Both ends are inclusive, so 3 to 7 makes five columns and (0, 0, -1, -1) an empty grid that
    // ignores writes. A small grid borrows one static buffer, which the next small Place clears,
    // so two small grids must not be in use together.
    void Place(int left, int top, int right, int bottom)
    {
        mLeft = left;
        mTop = top;
        const int width = std::max(0, right - left + 1);
        const int height = std::max(0, bottom - top + 1);
        if (width <= kSharedGridSize && height <= kSharedGridSize) {
            static std::array<uint8_t, kSharedGridSize * kSharedGridSize> sharedCells;
            sharedCells.fill(0);
            mCells = sharedCells.data();
            // The stride is the full buffer width however narrow the box is, so rows must be
            // stepped by Stride() and not by the box's width.
            mStride = kSharedGridSize;
            mRows = kSharedGridSize;
            mUsedWidth = width;
            mUsedHeight = height;
            return;
        }
        mOwnCells = std::make_unique<uint8_t[]>(size_t(width) * size_t(height));
        mCells = mOwnCells.get();
        mStride = width;
        mRows = height;
        mUsedWidth = width;
        mUsedHeight = height;
    }

    // Adds with saturation at 255.
    void Add(int x, int y, int value)
    {
        if (uint8_t* cell = Cell(x, y))
            *cell = uint8_t(std::min(255, *cell + value));
    }

    void Cover(int x, int y)
    {
        if (uint8_t* cell = Cell(x, y))
            *cell = 255;
    }

    const uint8_t* Cells() const { return mCells; }
    int Left() const { return mLeft; }
    int Top() const { return mTop; }
    int Stride() const { return mStride; }
    int Rows() const { return mRows; }

private:
    uint8_t* Cell(int x, int y)
    {
        const int column = x - mLeft;
        const int row = y - mTop;
        // The test uses the box size rather than the stride, since in the shared buffer a column
        // beyond the box would still be a valid cell and take a stray write.
        if (column < 0 || row < 0 || column >= mUsedWidth || row >= mUsedHeight)
            return nullptr;
        return mCells + size_t(row) * size_t(mStride) + size_t(column);
    }

    uint8_t* mCells = nullptr;
    std::unique_ptr<uint8_t[]> mOwnCells;
    int mLeft = 0;
    int mTop = 0;
    int mStride = 0;
    int mRows = 0;
    int mUsedWidth = 0;
    int mUsedHeight = 0;
};

// Vertical distance from the row's centre line to the edge at column x, scaled to 255 and capped
// there. With dx = 2 and b = 0, row 1 gives 0 at x = 3 and 127 at x = 4. It divides by dx, so
// callers use it only where |dx| is above 1.
int ShallowEdgeCoverage(const ActiveEdge& edge, int x, int y)
{
    return int(std::min(255.0, std::fabs(double(x) / edge.dx + edge.b - double(y) - 0.5) * 255));
}

// Coverage of one span's pixels: the ends get the fraction of the pixel inside the
// edge, an edge flatter than 45 degrees a run of pixels along it, the rest full.
void WriteSpanCoverage(CoverageGrid& grid, const ActiveEdge& left, const ActiveEdge& right, int y, int xl,
                       int xr, int coverLeft, int coverRight)
{
    // Both edges end in this one pixel, so their shares are multiplied: 128 and 128 give 64, 255
    // and 255 give 254.
    if (xl == xr) {
        grid.Add(xl, y, (coverLeft * coverRight) >> 8);
        return;
    }
    if (std::fabs(left.dx) <= 1) {
        grid.Add(xl, y, coverLeft);
        ++xl;
    } else {
        int x = xl;
        // The run is |dx| pixels rounded up, the distance the edge travels in one row, but stops
        // at the span's end: dx = 2.5 touches three pixels.
        for (double remaining = std::fabs(left.dx);;) {
            grid.Add(x, y, ShallowEdgeCoverage(left, x, y));
            ++x;
            remaining -= 1;
            if (remaining <= 0 || x > xr)
                break;
        }
        // A run that fills the span leaves xl at xr + 1. The right edge still adds to at least one
        // pixel, on top of the left edge's share, which is why Add saturates.
        xl = x;
    }
    if (std::fabs(right.dx) <= 1) {
        grid.Add(xr, y, coverRight);
        --xr;
    } else {
        int x = xr;
        for (double remaining = std::fabs(right.dx);;) {
            grid.Add(x, y, ShallowEdgeCoverage(right, x, y));
            --x;
            remaining -= 1;
            if (remaining <= 0 || x < xl)
                break;
        }
        xr = x;
    }
    for (int x = xl; x <= xr; ++x)
        grid.Cover(x, y);
}

} // namespace

void Graphics::PolyFill(const TPoint<int>* vertices, int numVertices, bool convex)
{
    FillPolygon(vertices, numVertices, convex, false);
}

void Graphics::PolyFillAA(const TPoint<int>* vertices, int numVertices, bool convex)
{
    FillPolygon(vertices, numVertices, convex, true);
}

void Graphics::FillPolygon(const TPoint<int>* vertices, int numVertices, bool convex, bool antiAlias)
{
    // The bounds below read the first vertex, so an empty polygon has to leave here.
    if (numVertices < 1 || !HasUsableTransform())
        return;
    // True means the destination has done the fill; otherwise the sweep below handles convex
    // polygons as well.
    if (convex && mDestImage->PolyFill(vertices, numVertices, mClipRect, mColor, mDrawMode, int(mTransX),
                                       int(mTransY), true))
        return;

    const int n = numVertices;
    const double tx = mTransX;
    const double ty = mTransY;
    const int clipLeft = int(mClipRect.mX);
    // The right and bottom limits are inclusive here: a clip at 0 of width 640 ends at column 639,
    // and an empty clip ends before it starts.
    const int clipRight = int(mClipRect.mX + mClipRect.mWidth - 1);
    const int clipTop = int(mClipRect.mY);
    const int clipBottom = int(mClipRect.mY + mClipRect.mHeight - 1);
    const auto vertexY = [&](int i) { return double(vertices[i].mY) + ty; };

    // Indices are sorted instead of the vertices, because the edges depend on the original
    // neighbour order. The translation shifts every y equally, so it can be left out of the
    // comparison.
    std::unique_ptr<int[]> order(new int[size_t(n)]);
    std::iota(order.get(), order.get() + n, 0);
    std::sort(order.get(), order.get() + n,
              [vertices](int a, int b) { return vertices[a].mY < vertices[b].mY; });

    // Only rows whose centre lies within the polygon's height count: y from 2 to 6 gives rows 2 to
    // 5. The values stay double until cut to the clip, so extreme coordinates cannot overflow an
    // int.
    const double firstRow = std::max(double(clipTop), std::ceil(vertexY(order[0]) - 0.5));
    const double lastRow = std::min(double(clipBottom), std::floor(vertexY(order[size_t(n) - 1]) - 0.5));

    CoverageGrid grid;
    if (antiAlias) {
        int minX = vertices[0].mX;
        int maxX = vertices[0].mX;
        for (int i = 1; i < n; ++i) {
            minX = std::min(minX, vertices[i].mX);
            maxX = std::max(maxX, vertices[i].mX);
        }
        // Whole pixels around the translated box, never more than the clip.
        const double left = std::max(double(clipLeft), std::floor(double(minX) + tx));
        const double right = std::min(double(clipRight), std::ceil(double(maxX) + tx));
        const double top = std::max(double(clipTop), std::floor(vertexY(order[0])));
        const double bottom = std::min(double(clipBottom), std::ceil(vertexY(order[size_t(n) - 1])));
        if (left <= right && top <= bottom)
            grid.Place(int(left), int(top), int(right), int(bottom));
        else
            grid.Place(0, 0, -1, -1);
    }

    std::unique_ptr<ActiveEdge[]> edges(new ActiveEdge[size_t(n)]);
    int numEdges = 0;
    // Finds the crossing at the given row's centre, even if the edge began far above the clip.
    // From (2, 0) to (6, 8) without translation, row 0 gives dx = 0.5, x = 2.25 and b = -4. The
    // ends must differ in y, which the tests in the sweep guarantee.
    const auto insertEdge = [&](int index, int row) {
        const TPoint<int>& a = vertices[index];
        const TPoint<int>& b = vertices[index + 1 < n ? index + 1 : 0];
        const TPoint<int>& upper = a.mY < b.mY ? a : b;
        const TPoint<int>& lower = a.mY < b.mY ? b : a;
        ActiveEdge& edge = edges[size_t(numEdges++)];
        edge.index = index;
        edge.dx = (double(lower.mX) - double(upper.mX)) / (double(lower.mY) - double(upper.mY));
        edge.x = edge.dx * (double(row) + 0.5 - double(upper.mY) - ty) + double(upper.mX) + tx;
        edge.b = edge.dx != 0 ? (double(upper.mY) + ty) - (double(upper.mX) + tx) / edge.dx : 0;
    };
    // An edge that ended above the first swept row was never inserted, so a missing index is
    // normal.
    const auto removeEdge = [&](int index) {
        ActiveEdge* const end = edges.get() + numEdges;
        ActiveEdge* const found =
            std::find_if(edges.get(), end, [index](const ActiveEdge& edge) { return edge.index == index; });
        if (found != end) {
            std::copy(found + 1, end, found);
            --numEdges;
        }
    };

    std::array<Span, kMaxSpans> spans;
    int numSpans = 0;
    int nextVertex = 0;
    for (double rowValue = firstRow; rowValue <= lastRow; rowValue += 1) {
        const int y = int(rowValue);
        const double centre = double(y);
        // Takes the vertices reached since the previous row's centre. A neighbour at or above that
        // centre ends the shared edge, one below the current centre starts it, and one in between
        // means the edge, perhaps horizontal, crosses no centre and is skipped.
        while (nextVertex < n && vertexY(order[size_t(nextVertex)]) <= centre + 0.5) {
            const int i = order[size_t(nextVertex)];
            const int previous = i == 0 ? n - 1 : i - 1;
            const int next = i == n - 1 ? 0 : i + 1;
            if (vertexY(previous) <= centre - 0.5)
                removeEdge(previous);
            else if (vertexY(previous) > centre + 0.5)
                insertEdge(previous, y);
            if (vertexY(next) <= centre - 0.5)
                removeEdge(i);
            else if (vertexY(next) > centre + 0.5)
                insertEdge(i, y);
            ++nextVertex;
        }

        // Edges may cross between rows, so they are sorted anew each time; pairing neighbours then
        // gives the even-odd rule.
        std::sort(edges.get(), edges.get() + numEdges,
                  [](const ActiveEdge& a, const ActiveEdge& b) { return a.x < b.x; });
        // An unpaired last edge (an odd count is outside the contract) takes no part.
        for (int k = 0; k + 1 < numEdges; k += 2) {
            ActiveEdge& left = edges[size_t(k)];
            ActiveEdge& right = edges[size_t(k) + 1];
            // Keeps the pixels whose centres lie between the edges: 2.25 to 6.5 gives pixels 2 to
            // 6.
            const double spanLeft = std::ceil(left.x - 0.5);
            const double spanRight = std::floor(right.x - 0.5);
            const bool leftClipped = spanLeft < clipLeft;
            const bool rightClipped = spanRight > clipRight;
            const double clampedLeft = leftClipped ? clipLeft : spanLeft;
            const double clampedRight = rightClipped ? clipRight : spanRight;
            if (clampedLeft <= clampedRight && numSpans < kMaxSpans) {
                const int xl = int(clampedLeft);
                const int xr = int(clampedRight);
                spans[size_t(numSpans++)] = Span{y, xl, xr - xl + 1};
                if (antiAlias) {
                    // Distance from the end pixel's centre to the edge, scaled to 255: an edge at
                    // 2.25 with pixel 2 gives 63. An end cut by the clip is not on the edge and
                    // counts as full.
                    const int coverLeft = leftClipped ? 255 : int(std::fabs(left.x - 0.5 - spanLeft) * 255);
                    const int coverRight =
                        rightClipped ? 255 : int(std::fabs(right.x - 0.5 - spanRight) * 255);
                    WriteSpanCoverage(grid, left, right, y, xl, xr, coverLeft, coverRight);
                }
            }
            // Stepped even when the span was empty or clipped away, or the next row would use a
            // stale crossing.
            left.x += left.dx;
            right.x += right.dx;
        }
    }

    if (antiAlias)
        mDestImage->FillScanLinesWithCoverage(spans.data(), numSpans, mColor, mDrawMode, grid.Cells(),
                                              grid.Left(), grid.Top(), grid.Stride(), grid.Rows());
    else
        mDestImage->FillScanLines(spans.data(), numSpans, mColor, mDrawMode);
}

} // namespace Lume
