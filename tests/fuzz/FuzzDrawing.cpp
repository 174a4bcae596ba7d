// The drawing context's calls with whatever numbers the input holds: each step
// is an operation byte and the raw ints and floats it takes (so NaN, the
// infinities and sizes near the ends of int all come up), played on a small
// canvas with a source image of nine cels. Every call must return soon and
// touch only the canvas.
#include "FuzzSupport.h"
#include "graphics/Graphics.h"
#include "graphics/Matrix.h"
#include "graphics/MemoryImage.h"
#include "graphics/TransformBuilder2D.h"
#include "graphics/TriVertex.h"

#include <algorithm>
#include <cstring>

namespace {

using Lume::TRect;

// Turns the input bytes into a sequence of drawing calls on a small canvas. The entry point makes
// the two images once and a new context for each input, then runs up to 64 steps; each step takes
// an operation byte from the reader and then the raw arguments of that call. No result is
// compared, so a fault shows only as a crash, a hang or a sanitizer report. Input layout follows
// the order of the reads, so changing that order changes what stored inputs do.
struct DrawingImages {
    DrawingImages()
    {
        source.Create(12, 9);
        // Three columns and three rows over 12 by 9 pixels make cels of 4 by 3.
        source.mNumCols = 3;
        source.mNumRows = 3;
        for (int i = 0; i < 12 * 9; ++i)
            source.GetBits()[i] = 0x80000000u | uint32_t(i * 0x020406);
        canvas.Create(64, 48);
    }
    Lume::MemoryImage source;
    Lume::MemoryImage canvas;
};

// The input read in order; past its end every value is 0.
class DrawingInput {
public:
    // Keeps the pointer without copying, so the bytes must outlive the reader.
    DrawingInput(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    bool AtEnd() const { return mAt >= mSize; }
    uint8_t Byte() { return mAt < mSize ? mData[mAt++] : 0; }
    int Int()
    {
        // Starts at 0 because Take may fill only some of the bytes. On a little-endian machine a
        // tail of 34 12 (hex) reads as 0x1234.
        uint32_t bits = 0;
        Take(&bits, sizeof bits);
        return int(bits);
    }
    float Float()
    {
        float value = 0.0f;
        // The bits are copied as they are, so NaN, infinities and denormals come through. Copying
        // also avoids the alignment and aliasing trouble of a pointer cast.
        Take(&value, sizeof value);
        return value;
    }
    // Takes four bytes, not eight, so the value is one a float can hold.
    double Double() { return double(Float()); }
    // Width and height are as raw as the position: negative, huge or NaN sizes reach the drawing
    // calls.
    TRect<float> Rect()
    {
        const float x = Float();
        const float y = Float();
        const float width = Float();
        return TRect<float>(x, y, width, Float());
    }
    Lume::TriVertex Vertex()
    {
        Lume::TriVertex vertex;
        vertex.x = Float();
        vertex.y = Float();
        vertex.u = Float();
        vertex.v = Float();
        vertex.color = uint32_t(Int());
        return vertex;
    }

private:
    void Take(void* value, size_t size)
    {
        // The inner min keeps the unsigned subtraction from wrapping if the position were past the
        // end. With 10 bytes, position 8 and a request for 4, two bytes are copied and the
        // position becomes 10; later requests copy none.
        const size_t count = std::min(size, mSize - std::min(mAt, mSize));
        std::memcpy(value, mData + mAt, count);
        mAt += count;
    }
    const uint8_t* mData;
    size_t mSize;
    size_t mAt = 0;
};

void DrawingStep(Lume::Graphics& g, Lume::Image* image, DrawingInput& in)
{
    // The modulus must match the number of operations, with 33 going to the default branch. Byte
    // 34 is operation 0 again. Changing it gives existing inputs other meanings.
    switch (in.Byte() % 34) {
    case 0: {
        // Read into a local first because C++ does not fix the order in which arguments are
        // evaluated; two reads in one call could swap values between compilers.
        const int dx = in.Int();
        g.Translate(dx, in.Int());
        break;
    }
    case 1: {
        const float dx = in.Float();
        g.TranslateF(dx, in.Float());
        break;
    }
    case 2: {
        const float sx = in.Float();
        const float sy = in.Float();
        const float ox = in.Float();
        g.SetScale(sx, sy, ox, in.Float());
        break;
    }
    case 3: {
        const int x = in.Int();
        const int y = in.Int();
        const int w = in.Int();
        g.ClipRect(x, y, w, in.Int());
        break;
    }
    case 4:
        g.SetClipRect(in.Rect());
        break;
    case 5:
        g.ClearClipRect();
        break;
    case 6:
        g.FillRect(in.Rect());
        break;
    case 7:
        g.DrawRect(in.Rect());
        break;
    case 8: {
        const int x1 = in.Int();
        const int y1 = in.Int();
        const int x2 = in.Int();
        const int y2 = in.Int();
        if (in.Byte() & 1)
            g.DrawLineAA(x1, y1, x2, y2);
        else
            g.DrawLine(x1, y1, x2, y2);
        break;
    }
    case 9: {
        // All four points are read even when three are used, so the flag byte always follows 32
        // bytes of coordinates.
        Lume::TPoint<int> points[4];
        for (auto& point : points) {
            point.mX = in.Int();
            point.mY = in.Int();
        }
        const uint8_t how = in.Byte();
        // Bit 0 chooses three or four points, never more than the array holds; bit 1 chooses the
        // antialiased fill; bit 2 is the last argument. A value of 6 gives an antialiased fill of
        // three points with that argument true.
        if (how & 2)
            g.PolyFillAA(points, 3 + (how & 1), (how & 4) != 0);
        else
            g.PolyFill(points, 3 + (how & 1), (how & 4) != 0);
        break;
    }
    case 10: {
        const int x = in.Int();
        g.DrawImage(image, x, in.Int());
        break;
    }
    case 11: {
        const int x = in.Int();
        const int y = in.Int();
        g.DrawImageSrc(image, x, y, in.Rect());
        break;
    }
    case 12: {
        const float x = in.Float();
        const float y = in.Float();
        g.DrawImageF(image, x, y, in.Rect());
        break;
    }
    case 13: {
        const int x = in.Int();
        const int y = in.Int();
        const int w = in.Int();
        g.DrawImageStretch(image, x, y, w, in.Int());
        break;
    }
    case 14: {
        const TRect<float> dest = in.Rect();
        g.DrawImageStretchSrc(image, dest, in.Rect());
        break;
    }
    case 15: {
        const int x = in.Int();
        const int y = in.Int();
        g.DrawImageMirror(image, x, y, in.Rect(), (in.Byte() & 1) != 0);
        break;
    }
    case 16: {
        const TRect<float> dest = in.Rect();
        g.DrawImageMirror(image, dest, in.Rect(), (in.Byte() & 1) != 0);
        break;
    }
    case 17: {
        const float x = in.Float();
        const float y = in.Float();
        const double angle = in.Double();
        const float cx = in.Float();
        const float cy = in.Float();
        g.DrawImageRotatedF(image, x, y, angle, cx, cy, in.Rect());
        break;
    }
    case 18: {
        const int x = in.Int();
        const int y = in.Int();
        const double angle = in.Double();
        g.DrawImageRotated(image, x, y, angle, in.Rect());
        break;
    }
    case 19: {
        Lume::LumeMatrix3 matrix;
        // All cells are raw, so the matrix may be singular, hold NaN or have a last row that no
        // affine transform would have.
        for (auto& row : matrix.m)
            for (float& cell : row)
                cell = in.Float();
        const TRect<float> src = in.Rect();
        const float x = in.Float();
        g.DrawImageMatrixRect(image, matrix, src, x, in.Float());
        break;
    }
    case 20: {
        // The order of these steps matters, since transforms do not commute. The second
        // translation comes after turning and scaling, so the two cannot be merged into one.
        Lume::TransformBuilder2D transform;
        const float tx = in.Float();
        transform.Translate(tx, in.Float());
        transform.RotateRadians(in.Float());
        const float sx = in.Float();
        transform.Scale(sx, in.Float());
        const float ux = in.Float();
        transform.Translate(ux, in.Float());
        const TRect<float> src = in.Rect();
        const float x = in.Float();
        const float y = in.Float();
        if (in.Byte() & 1)
            g.DrawImageTransformF(image, transform, src, x, y);
        else
            g.DrawImageTransform(image, transform, src, x, y);
        break;
    }
    case 21: {
        const Lume::TriVertex a = in.Vertex();
        const Lume::TriVertex b = in.Vertex();
        g.DrawTriangleTex(image, a, b, in.Vertex());
        break;
    }
    case 22: {
        const int x = in.Int();
        const int y = in.Int();
        // Column and row are not limited to the three by three grid, so cels outside the image are
        // asked for too.
        const int column = in.Int();
        g.DrawImageCel(image, x, y, column, in.Int());
        break;
    }
    case 23: {
        const TRect<float> dest = in.Rect();
        g.DrawImageCel(image, dest, in.Int());
        break;
    }
    case 24: {
        const int x = in.Int();
        const int y = in.Int();
        g.DrawImageAnim(image, x, y, in.Int());
        break;
    }
    case 25:
        g.DrawImageBox(in.Rect(), image);
        break;
    case 26: {
        const TRect<float> src = in.Rect();
        g.DrawImageBoxSrc(src, in.Rect(), image);
        break;
    }
    case 27:
        g.ClearRect(in.Rect());
        break;
    case 28:
        g.PushState();
        break;
    case 29:
        // Nothing pairs pops with pushes, so a pop may come with no state saved, and pushed states
        // may be left over when the input ends.
        g.PopState();
        break;
    case 30:
        g.SetDrawMode(in.Byte() & 1);
        break;
    case 31: {
        const uint32_t argb = uint32_t(in.Int());
        g.SetColor(Lume::Color(argb));
        break;
    }
    case 32:
        g.SetColorizeImages((in.Byte() & 1) != 0);
        break;
    default: {
        // One byte carries both switches, so they change together in any of four combinations.
        const uint8_t flags = in.Byte();
        g.SetFastStretch((flags & 1) != 0);
        g.SetLinearBlend((flags & 2) != 0);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Made on the first call and kept for the whole run. The static pointer still reaches the
    // images at exit, so a leak checker does not report them.
    static DrawingImages* images = [] {
        Lume::Fuzz::SilenceLogs();
        return new DrawingImages();
    }();
    DrawingInput in(data, size);
    // A new context per input keeps clips, translation and pushed states from carrying over. The
    // canvas is shared, so its pixels do carry over.
    Lume::Graphics g(&images->canvas);
    // The limit keeps long inputs short in time. An empty input draws nothing, while an operation
    // cut off by the end still runs, with 0 for what it lacks.
    for (int step = 0; step < 64 && !in.AtEnd(); ++step)
        DrawingStep(g, &images->source, in);
    return 0;
}
