// The hardware drawing path of the display: in 3-D mode the display's draw
// surface is a render target of a RenderDevice, and drawing on the screen image
// goes through the primitives here. Images are drawn from their texture sets,
// piece by piece; a small polygon clipper cuts geometry to clip rectangles and
// to texture pieces. Every call comes from the main thread.
#pragma once

#include "graphics/Color.h"
#include "graphics/DirectXErrors.h"
#include "graphics/ImageTextureSet.h"
#include "graphics/Matrix.h"
#include "graphics/Point.h"
#include "graphics/Rect.h"
#include "graphics/TriVertex.h"
#include "platform/RenderDevice.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Lume {

class DDInterface;
class DisplayHost;
class Image;
class MemoryImage;
class NativeSurface;
struct SurfaceRect;

inline constexpr HResult E_NOTIMPL = 0x80004001;
inline constexpr HResult E_FAIL = 0x80004005;

// The device's vertex: position, colours and texture coordinates.
struct D3DVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float rhw = 1.0f;
    uint32_t diffuse = 0;
    uint32_t specular = 0;
    float u = 0.0f;
    float v = 0.0f;
};

// The coordinate a clipping pass looks at.
enum VertexCoord { Coord_X = 0, Coord_Y = 1, Coord_Z = 2, Coord_U = 3, Coord_V = 4 };

// A growable vertex array with room for 100 vertices inside the object.
class VertexList {
public:
    VertexList() = default;
    VertexList(const VertexList& other);
    VertexList& operator=(const VertexList& other);

    void Append(const D3DVertex& vertex);
    void Clear() { mSize = 0; }
    int Size() const { return mSize; }
    int Capacity() const { return mCapacity; }
    D3DVertex* Data() { return mHeap.empty() ? mInline : mHeap.data(); }
    const D3DVertex* Data() const { return mHeap.empty() ? mInline : mHeap.data(); }
    D3DVertex& operator[](int index) { return Data()[index]; }
    const D3DVertex& operator[](int index) const { return Data()[index]; }

private:
    D3DVertex mInline[100];
    std::vector<D3DVertex> mHeap;
    int mSize = 0;
    int mCapacity = 100;
};

// One Sutherland-Hodgman pass: keeps coordinate >= bound (Low) or < bound (High).
void ClipPolygonLow(const VertexList& in, VertexList& out, int coord, float bound);
void ClipPolygonHigh(const VertexList& in, VertexList& out, int coord, float bound);
// p moved by t towards c; colours channel by channel, truncated toward zero.
D3DVertex LerpVertex(const D3DVertex& p, const D3DVertex& c, float t);
// Keeps u and v within 0..1.
void ClipTexCoords(VertexList& list);

// A sprite of DrawSprites: the image centred on the position through the matrix.
struct SpriteRecord {
    LumeMatrix3 matrix;
    Color color;
    float x = 0.0f;
    float y = 0.0f;
};

// A corner of DrawTriangle; the two middle floats are not used.
struct ColoredVertex {
    float x = 0.0f;
    float y = 0.0f;
    float unused1 = 0.0f;
    float unused2 = 0.0f;
    uint32_t color = 0; // 0 stands for the draw colour
};

// Where a transformed blit samples its source along one axis: the source position
// p (in pixels, from the source rectangle's edge) is read at offset + p * scale.
// The identity reads each texel under the spot it covers.
struct DeviceSampleAxis {
    float offset = 0.0f;
    float scale = 1.0f;
};
struct DeviceSampleMap {
    DeviceSampleAxis x;
    DeviceSampleAxis y;
};

class D3DInterface {
public:
    // host may be null (tools and tests): no settings are written then.
    explicit D3DInterface(DisplayHost* host = nullptr);
    D3DInterface(const D3DInterface&) = delete;
    D3DInterface& operator=(const D3DInterface&) = delete;
    virtual ~D3DInterface();

    // Takes the display's device and draw target, then InitD3D.
    bool AttachToDisplay(DDInterface* display);
    // The same on a device and target given directly.
    bool Attach(Platform::RenderDevice* device, Platform::DeviceHandle renderTarget, int width, int height);
    bool InitD3D();
    bool PrepareScene();
    void FinishScene();
    // True on failure, after recording "<description>: <error name>".
    bool CheckD3DError(HResult result, const char* description);
    bool CheckD3DError(Platform::DeviceResult result, const char* description);

    bool CreateImageTexture(MemoryImage* image);
    void SelectImageTexture(MemoryImage* image);
    // Reads the image's textures back into its width x height pixels.
    bool RecoverBits(MemoryImage* image, uint32_t* bits);
    void RemoveImage(MemoryImage* image);
    // Takes the image out of the image set; its texture set does this when it
    // goes, so that an image without a host leaves the set too.
    void ForgetImage(MemoryImage* image);
    void Cleanup();

    void PushTransform(const LumeMatrix3& transform, bool concatenate);
    void PopTransform();
    bool TransformStackEmpty() const { return mTransformStack.empty(); }

    // Texture sets: the size of pieces for an image side, and where sets are made.
    void GetBestTextureDimensions(int& width, int& height, bool edge, uint32_t textureFlags) const;
    static int GoodTextureSize(int size);
    Platform::DeviceHandle CreateTextureSurface(int width, int height, int32_t format);
    void CopyImageToTexture(MemoryImage* image, Platform::DeviceHandle texture, int x, int y, int textureWidth,
                            int textureHeight, int32_t format);
    // Gives a texture back to the device; from another thread at the next scene.
    void ReleaseTexture(Platform::DeviceHandle texture);

    // Drawing; the draw mode is 0 normal, 1 additive.
    void Blt(Image* image, float x, float y, const TRect<float>& srcRect, const Color& color, int drawMode,
             bool linearFilter);
    void BltClipF(Image* image, float x, float y, const TRect<float>& srcRect, const TRect<float>& clipRect,
                  const Color& color, int drawMode);
    // How a stretch of source extent to dest extent samples along one axis, as the
    // software stretches do: a fast stretch reads the texel under each pixel's leading
    // edge, a filtered enlargement puts the first and last pixels on the first and last
    // texel centres. A filtered reduction averages boxes, which the device cannot: it keeps
    // the identity.
    static DeviceSampleAxis StretchSampleAxis(float source, float dest, bool fastStretch);
    // The fast stretch between surfaces: pixel k reads texel floor(k * source / dest).
    static DeviceSampleAxis WholeStepSampleAxis(float source, float dest);
    // What the software turn's bilinear weights, cut short, sum to over an opaque footprint,
    // of 256 (253 for a white or additive turn); with scaledByColor, as in a tinted normal
    // turn, each weight is also scaled by the colour's alpha and cut short again.
    static int TurnCoverage(int colorAlpha, bool scaledByColor);
    // The source positions (texel i's centre at i) between which the software turn draws
    // along one axis of a source extent texels long, walking its rows by a 16.16 step
    // along that axis (cosine for x, sine for y).
    struct TurnSpan {
        float first;
        float last;
    };
    static TurnSpan TurnSpanAlong(int64_t step, float extent, bool isV);

    void BltMirror(Image* image, float x, float y, const TRect<float>& srcRect, const Color& color, int drawMode,
                   bool linearFilter = false);
    // With wholeSteps a fast stretch reads texel floor(k * source / dest) for pixel k, as a
    // stretch between surfaces does (WholeStepSampleAxis).
    void StretchBlt(Image* image, const TRect<float>& destRect, const TRect<float>& srcRect,
                    const TRect<float>& clipRect, const Color& color, int drawMode, bool fastStretch,
                    bool mirror, bool wholeSteps = false);
    void BltRotated(Image* image, float x, float y, const TRect<float>& srcRect, const TRect<float>& clipRect,
                    const Color& color, int drawMode, double angle, float centerX, float centerY);
    // clipRect may be null.
    void BltTransformed(Image* image, const TRect<float>* clipRect, const Color& color, int drawMode,
                        const TRect<float>& srcRect, const LumeMatrix3& matrix, bool linearFilter, float x,
                        float y, bool center, const DeviceSampleMap& sampling);
    void BltTransformed(Image* image, const TRect<float>* clipRect, const Color& color, int drawMode,
                        const TRect<float>& srcRect, const LumeMatrix3& matrix, bool linearFilter, float x,
                        float y, bool center)
    {
        BltTransformed(image, clipRect, color, drawMode, srcRect, matrix, linearFilter, x, y, center, {});
    }
    // The surface image's matrix blit: centred on (x, y), filtered when blending.
    void BltTransformed(Image* image, float x, float y, const LumeMatrix3& matrix, const TRect<float>& clipRect,
                        const Color& color, int drawMode, const TRect<float>& srcRect, bool blend);
    void DrawTrianglesTex(const TriVertex (*triangles)[3], int numTriangles, const Color& color, int drawMode,
                          Image* image, float offsetX, float offsetY, bool linearFilter);
    void DrawTrianglesTexBatched(const TriVertex (*triangles)[3], int numTriangles, const Color& color,
                                 int drawMode, Image* image, float offsetX, float offsetY, bool linearFilter);
    // The surface image's triangle blit.
    void DrawTrianglesTex(Image* texture, const TriVertex (*triangles)[3], int numTriangles,
                          const TRect<float>& clipRect, const Color& color, int drawMode, float tx, float ty,
                          bool blend);
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode);
    void FillRect(const TRect<float>& rect, const Color& color, int drawMode);
    void DrawTriangle(const ColoredVertex vertices[3], const Color& color, int drawMode);
    // clipRect may be null.
    void FillPoly(const TPoint<int>* points, int numPoints, const TRect<float>* clipRect, const Color& color,
                  int drawMode, int offsetX, int offsetY);
    void FillPoly(const TPoint<int>* points, int numPoints, const TRect<float>& clipRect, const Color& color,
                  int drawMode, int offsetX, int offsetY)
    {
        FillPoly(points, numPoints, &clipRect, color, drawMode, offsetX, offsetY);
    }
    void DrawSprites(Image* image, int drawMode, bool linearFilter, const SpriteRecord* sprites, int count);

    // Presentation: ends the scene and draws the render target whole into dest of the
    // window frame (frame pixels), filtered when linear; then, when an overlay is given,
    // its source rectangle at (overlayX, overlayY) of the target, scaled with it. False
    // when the frame could not be selected or the target not drawn.
    bool DrawTargetToFrame(const TRect<float>& dest, bool linear, Image* overlay, const TRect<float>& overlayRect,
                           float overlayX, float overlayY);
    // A 1:1 blit of a surface's rectangle onto the render target, opaque or leaving out
    // colour-keyed pixels. The surface reaches the device as a streaming texture that
    // is uploaded again only when the surface changed. False when the device cannot
    // hold the surface as a texture (nothing is drawn then).
    bool BltSurface(const std::shared_ptr<NativeSurface>& source, const SurfaceRect& from, int x, int y,
                    bool keyed);
    // Streaming uploads of surfaces so far (tests and benchmarks read it).
    uint64_t SurfaceUploads() const { return mSurfaceUploads; }

    // Draws a fan cut to the clip rectangle.
    void D3DDrawPolyClipped(const TRect<float>& clipRect, const VertexList& list);
    // Draws the list as a primitive; the result goes through CheckD3DError with the text.
    void DrawPrimitive(Platform::PrimitiveType type, const D3DVertex* vertices, int count, const char* text);
    void SetTextureChecked(Platform::DeviceHandle texture, const char* text);
    void SetBlendMode(int drawMode);
    void SetLinearFilter(bool linear);

    static uint32_t PackColor(const Color& color);

    DisplayHost* mHost;
    DDInterface* mDisplay = nullptr;
    Platform::RenderDevice* mDevice = nullptr;
    Platform::DeviceHandle mRenderTarget = 0;
    int mViewportWidth = 0;
    int mViewportHeight = 0;
    bool mSceneOpen = false;
    std::set<MemoryImage*> mImageSet;
    std::vector<LumeMatrix3> mTransformStack;

    // Device limits and state.
    int32_t mMinTextureWidth = 64;
    int32_t mMinTextureHeight = 64;
    int32_t mMaxTextureWidth = 64;
    int32_t mMaxTextureHeight = 64;
    int32_t mMaxTextureAspect = 1;
    int32_t mSupportedFormats = 0;
    bool mLinearFilter = false;
    bool mRenderTargetFailed = false;
    // While not empty the display's next presentation turns 3-D off.
    std::string mLastError;

private:
    void ImageBlt(MemoryImage* image, ImageTextureSet& set, float x, float y, const TRect<float>& srcRect,
                  uint32_t color);
    void TransformedPieces(ImageTextureSet& set, const TRect<float>* clipRect, uint32_t color,
                           const TRect<float>& srcRect, const LumeMatrix3& matrix, float x, float y, bool center,
                           const DeviceSampleMap& sampling = {});
    // The image's texture set after the common steps; null when nothing is to be drawn.
    ImageTextureSet* BeginImageDraw(Image* image, int drawMode, bool linearFilter);
    void FlushPendingReleases();
    // Gives back the textures of surfaces that are gone, or of all surfaces.
    void ReleaseSurfaceTextures(bool all);

    struct SurfaceTexture {
        std::weak_ptr<NativeSurface> surface;
        Platform::DeviceHandle texture = 0;
        uint64_t changeCount = 0;
        bool keyed = false;
    };
    std::map<const NativeSurface*, SurfaceTexture> mSurfaceTextures;
    uint64_t mSurfaceUploads = 0;
    // The device's own texture limits (0: none named); surfaces are one texture each.
    int mDeviceMaxWidth = 0;
    int mDeviceMaxHeight = 0;

    std::thread::id mMainThread;
    std::mutex mPendingMutex;
    std::vector<Platform::DeviceHandle> mPendingReleases;
};

// Draws a whole texture as one quad; answers the draw's result unchecked.
HResult D3DDrawTexturedQuad(Platform::RenderDevice* device, Platform::DeviceHandle texture, float x, float y,
                            float width, float height, uint32_t color);

HResult DeviceResultToHResult(Platform::DeviceResult result);

} // namespace Lume
