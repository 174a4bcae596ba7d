/*
 * Checks the 3-D interface from its texture sets up to whole presented frames. The first tests
 * attach it to a recording device and inspect the textures made, the vertices sent and the blend
 * and filter state of each draw. Stretches and turns are also held against the software drawing's
 * arithmetic or its actual pixels. A short group then repeats the coverage check with real pixels
 * on SDL's software renderer. The last group runs a complete display in 3-D mode, with device
 * calls counted and failures scripted.
 */
#include "graphics/RecordingDevice.h"

#include "graphics/D3DInterface.h"
#include "graphics/DisplayFixture.h"
#include "graphics/MemoryImage.h"
#include "graphics/StandaloneDisplayHost.h"
#include "platform/SdlRenderDevice.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Lume {
namespace {

using Platform::BlendFactor;
using Platform::PrimitiveType;
using Test::RecordingDevice;

// A bit mask of texel formats; the format tests put a single TextureFormat value in the same place
// to offer just that one.
constexpr int kFormatsAll = 1 | 2 | 4;

// The application's side for the device: settings written, 3-D on, textures read back.
class D3DHost : public StandaloneDisplayHost {
public:
    bool Is3DAccelerated() const override { return true; }
    void WriteSetting(const std::string& name, const std::string& text) override { settings[name] = text; }
    void Remove3DData(MemoryImage* image) override
    {
        // The pointer is null once a fixture's destructor has started, so a late clean-up request
        // finds nothing to do.
        if (d3d)
            d3d->RemoveImage(image);
    }
    bool ReadTextureBits(MemoryImage* image, uint32_t* bits) override { return d3d && d3d->RecoverBits(image, bits); }

    CriticalSection& GetDisplayCritSect() override { return critSect; }

    std::map<std::string, std::string> settings;
    // Not owned: it points at the interface that is a member of the same fixture.
    D3DInterface* d3d = nullptr;
    CriticalSection critSect;
};

class D3DTest : public ::testing::Test {
protected:
    D3DTest()
    {
        host.d3d = &d3d;
        Attach();
    }
    // The interface is destroyed before the host, so the host's pointer is cleared first and
    // cannot dangle in between.
    ~D3DTest() override { host.d3d = nullptr; }

    // A separate function because ASSERT_ macros return and cannot be used in a constructor. A
    // failure here ends only this function, not the calling test. Tests that change device.caps
    // call it again before they make an image.
    void Attach() { ASSERT_TRUE(d3d.Attach(&device, 0, 1024, 768)); }

    // Makes an image of one colour. Nothing reaches the device yet: the texture set is made on the
    // first CreateImageTexture or draw, and by then the flags set here are in place.
    std::unique_ptr<MemoryImage> Image(int width, int height, uint32_t pixel = 0xFF808080, uint32_t flags = 0)
    {
        auto image = std::make_unique<MemoryImage>(&host);
        std::vector<uint32_t> pixels(size_t(width) * size_t(height), pixel);
        image->SetBits(pixels.data(), width, height, true);
        image->mTextureFlags = flags;
        return image;
    }

    // The result refers to the image's own set, so it must not be used after the image is gone or
    // its set has been made anew.
    ImageTextureSet& Textures(MemoryImage& image)
    {
        EXPECT_TRUE(d3d.CreateImageTexture(&image));
        return *image.mTextureData;
    }

    // Members are destroyed in reverse order, so the interface goes first, while the device and
    // the host it uses still exist.
    RecordingDevice device;
    D3DHost host;
    D3DInterface d3d{&host};
};

// ---- Texture sets ----------------------------------------------------------------

TEST(D3DTextureSizes, GoodSizeTableCutsLargeWaste)
{
    // The chosen size may be smaller than the length asked for: 200 takes 256 and wastes 56, but
    // 300 also takes 256 and leaves 44 for a further piece, where 512 would waste 212.
    const std::pair<int, int> cases[] = {{200, 256}, {300, 256}, {400, 128}, {600, 64},
                                         {768, 512}, {800, 256}, {1000, 1024}};
    for (const auto& [size, good] : cases)
        EXPECT_EQ(D3DInterface::GoodTextureSize(size), good) << size;
}

TEST_F(D3DTest, PiecesFollowTheDeviceLimits)
{
    struct Case {
        const char* name;
        int width, height, maxSize, minSize, aspect;
        uint32_t flags;
        int columns, rows;
        std::vector<std::pair<int, int>> pieces; // regular, right column, bottom row, corner
        // The image size divided by the size of a regular piece: 800 / 256 = 3.125 columns and 600
        // / 64 = 9.375 rows.
        float coverageU, coverageV;
    };
    // In the 800 by 600 case three columns of 256 cover 768 and the last 32 get a piece of their
    // own; nine rows of 64 cover 576 and the last 24 go into a piece 32 high.
    const Case cases[] = {
        {"1024x768", 1024, 768, 1024, 1, 8, 0, 1, 2, {{1024, 512}, {1024, 512}, {1024, 256}, {1024, 256}}, 1.0f,
         1.5f},
        {"800x600", 800, 600, 1024, 1, 8, 0, 4, 10, {{256, 64}, {32, 64}, {256, 32}, {32, 32}}, 3.125f, 9.375f},
        {"flag 2", 100, 30, 1024, 1, 8, 2, 2, 1, {{64, 64}, {64, 64}, {64, 64}, {64, 64}}, 100.0f / 64, 30.0f / 64},
        {"no limits", 100, 30, 0, 1, 8, 0, 2, 1, {{64, 64}, {64, 64}, {64, 64}, {64, 64}}, 100.0f / 64, 30.0f / 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A maximum of 0 stands for a device that names no limit. That case has to stay last,
        // because the two checks after the loop read the limits it leaves in the interface.
        device.caps.maxTextureWidth = device.caps.maxTextureHeight = c.maxSize;
        device.caps.minTextureWidth = device.caps.minTextureHeight = c.minSize;
        device.caps.maxAspect = c.aspect;
        Attach();
        auto image = Image(c.width, c.height, 0xFF808080, c.flags);
        const ImageTextureSet& set = Textures(*image);
        ASSERT_EQ(set.mColumns, c.columns);
        ASSERT_EQ(set.mRows, c.rows);
        auto size = [&](int column, int row) {
            // Pieces are stored row after row, so piece (column, row) sits at row * mColumns +
            // column.
            const TexturePiece& piece = set.mPieces[size_t(row * set.mColumns + column)];
            return std::make_pair(piece.width, piece.height);
        };
        // A regular piece exists only when there is more than one column and more than one row;
        // otherwise the first piece already belongs to the right column or the bottom row.
        if (c.columns > 1 && c.rows > 1)
            EXPECT_EQ(size(0, 0), c.pieces[0]);
        // In a single row the last piece is also the bottom one, so it has the corner's size.
        EXPECT_EQ(size(c.columns - 1, 0), c.rows > 1 ? c.pieces[1] : c.pieces[3]);
        if (c.columns > 1)
            EXPECT_EQ(size(0, c.rows - 1), c.pieces[2]);
        EXPECT_EQ(size(c.columns - 1, c.rows - 1), c.pieces[3]);
        EXPECT_FLOAT_EQ(set.mCoverageU, c.coverageU);
        EXPECT_FLOAT_EQ(set.mCoverageV, c.coverageV);
    }
    EXPECT_EQ(d3d.mMaxTextureAspect, 1); // the last device named no limits
    EXPECT_EQ(d3d.mMaxTextureWidth, 64);
}

TEST_F(D3DTest, FormatFollowsImageFlagsAndDevice)
{
    struct Case {
        const char* name;
        uint32_t pixel;
        uint32_t flags;
        int offered;
        int format;
    };
    // An opaque picture gets the 16-bit format without alpha and one with alpha gets 32 bits,
    // unless a flag asks for another format or the device does not offer the preferred one.
    const Case cases[] = {
        {"opaque", 0xFF102030, 0, kFormatsAll, TextureFormat_R5G6B5},
        {"opaque, flag 8", 0xFF102030, TextureFlag_A8R8G8B8, kFormatsAll, TextureFormat_A8R8G8B8},
        {"alpha", 0x80102030, 0, kFormatsAll, TextureFormat_A8R8G8B8},
        {"alpha, flag 4", 0x80102030, TextureFlag_A4R4G4B4, kFormatsAll, TextureFormat_A4R4G4B4},
        {"alpha, only 4444", 0x80102030, 0, TextureFormat_A4R4G4B4, TextureFormat_A4R4G4B4},
        {"opaque, no 565", 0xFF102030, 0, TextureFormat_A8R8G8B8, TextureFormat_A8R8G8B8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.caps.formats = c.offered;
        Attach();
        auto image = Image(8, 8, c.pixel, c.flags);
        EXPECT_EQ(Textures(*image).mFormat, c.format);
    }
}

TEST(D3DTexelConversion, ChannelsKeepTheirHighBits)
{
    // The high nibbles F, 1, 3 and 5 are kept.
    EXPECT_EQ(ArgbToTexel(0xFF123456, TextureFormat_A4R4G4B4), 0xF135u);
    // Red 0x12 >> 3 is 2, green 0x34 >> 2 is 13 and blue 0x56 >> 3 is 10; packed, that is 0x1000 +
    // 0x1A0 + 0xA = 0x11AA.
    EXPECT_EQ(ArgbToTexel(0xFF123456, TextureFormat_R5G6B5), 0x11AAu);
    EXPECT_EQ(ArgbToTexel(0xFF123456, TextureFormat_A8R8G8B8), 0xFF123456u);
    // The five red bits return to the top of the byte with the low three clear, F8 and not FF, and
    // alpha is opaque because the format stores none.
    EXPECT_EQ(TexelToArgb(0xF800, TextureFormat_R5G6B5), 0xFFF80000u);
    // The alpha nibble comes back, so purged images keep their transparency.
    EXPECT_EQ(TexelToArgb(0x8F00, TextureFormat_A4R4G4B4), 0x88F00000u);
}

TEST_F(D3DTest, EdgeTexelsRepeatTheLastColumnAndRow)
{
    // With only the 32-bit format on offer, each texel can be compared as one whole value.
    device.caps.formats = TextureFormat_A8R8G8B8;
    Attach();
    auto image = std::make_unique<MemoryImage>(&host);
    const uint32_t pixels[9] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005,
                                0xFF000006, 0xFF000007, 0xFF000008, 0xFF000009};
    image->SetBits(pixels, 3, 3, true);
    const ImageTextureSet& set = Textures(*image);
    ASSERT_EQ(set.mPieces.size(), 1u);
    ASSERT_EQ(set.mPieces[0].width, 4);
    ASSERT_EQ(set.mPieces[0].height, 4);
    const auto* texels = reinterpret_cast<const uint32_t*>(device.textures[set.mPieces[0].texture].texels.data());
    // The 3 by 3 image sits in a 4 by 4 texture whose spare column and row repeat the last ones,
    // so a filtered read just past the edge meets the same colour and not an empty texel.
    const std::vector<uint32_t> expected = {1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 7, 8, 9, 9};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(texels[i] & 0xFF, expected[i]) << i;
}

TEST_F(D3DTest, ChangedPixelsUploadAgainAndResizingRecreates)
{
    auto image = Image(300, 100);
    Textures(*image);
    const int created = device.texturesCreated;
    // Kept to tell a repeated upload into the same texture from a newly made one.
    const Platform::DeviceHandle first = image->mTextureData->mPieces[0].texture;
    EXPECT_EQ(device.textures[first].uploads, 1);

    EXPECT_TRUE(d3d.CreateImageTexture(image.get()));
    EXPECT_EQ(device.textures[first].uploads, 1) << "nothing changed";

    // Pixels written in place keep the size and the format, so after BitsChanged the existing
    // textures are filled again: the upload count rises and the creation count does not.
    image->GetBits()[5] = 0xFF00FF00;
    image->BitsChanged();
    EXPECT_TRUE(d3d.CreateImageTexture(image.get()));
    EXPECT_EQ(device.texturesCreated, created);
    EXPECT_EQ(device.textures[first].uploads, 2);

    // The opaque image was held in a 16-bit format; the flag now asks for 32 bits, so the old
    // textures cannot be reused.
    image->mTextureFlags = TextureFlag_A8R8G8B8;
    EXPECT_TRUE(d3d.CreateImageTexture(image.get()));
    EXPECT_GT(device.texturesCreated, created);
    // Looked up with count, since operator[] would insert an entry for the missing handle.
    EXPECT_EQ(device.textures.count(first), 0u) << "the old pieces are given back";

    const int beforeResize = device.texturesCreated;
    image->Create(50, 50);
    EXPECT_TRUE(d3d.CreateImageTexture(image.get()));
    EXPECT_GT(device.texturesCreated, beforeResize);
}

TEST_F(D3DTest, TextureThatCannotBeMadeLeavesTheImageWithout)
{
    device.failTextureCreation = true;
    auto image = Image(16, 16);
    EXPECT_FALSE(d3d.CreateImageTexture(image.get()));
    // A texture that cannot be made is not recorded as a device error; the draw after it is simply
    // left out.
    EXPECT_TRUE(d3d.mLastError.empty());
    d3d.Blt(image.get(), 0, 0, TRect<float>(0, 0, 16, 16), Color::White, 0, false);
    EXPECT_TRUE(device.draws.empty());
}

TEST_F(D3DTest, RecoverBitsReadsTexturesBack)
{
    struct Case {
        const char* name;
        uint32_t pixel;
        uint32_t flags;
        uint32_t recovered;
    };
    const Case cases[] = {
        {"R5G6B5", 0xFFFF0000, 0, 0xFFF80000},
        {"A4R4G4B4", 0x88F00000, TextureFlag_A4R4G4B4, 0x88F00000},
        {"A8R8G8B8", 0x12345678, 0, 0x12345678},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 300 pixels need two columns, 256 and the rest, so the last pixel checked comes from the
        // second piece and shows that the pieces are joined at the right place.
        auto image = Image(300, 5, c.pixel, c.flags);
        ASSERT_EQ(Textures(*image).mColumns, 2);
        std::vector<uint32_t> bits(300 * 5, 0);
        ASSERT_TRUE(d3d.RecoverBits(image.get(), bits.data()));
        EXPECT_EQ(bits.front(), c.recovered);
        EXPECT_EQ(bits.back(), c.recovered);

        // After a change the texture is older than the pixels, and reading it back would overwrite
        // them with the old picture.
        image->BitsChanged();
        EXPECT_FALSE(d3d.RecoverBits(image.get(), bits.data())) << "a stale texture is not read";
    }
}

TEST_F(D3DTest, PurgedImageKeepsItsPictureAcrossReinitialisation)
{
    // The colour has alpha and so gets the 32-bit format, which lets the exact value be expected
    // after the round trip.
    auto image = Image(40, 20, 0x80FF0000);
    image->mPurgeBits = true;
    EXPECT_TRUE(d3d.CreateImageTexture(image.get()));
    EXPECT_EQ(image->mBits, nullptr) << "held by its texture";

    // At this point the texture holds the only copy, so Cleanup has to fetch the pixels through
    // the host before it gives the texture up.
    d3d.Cleanup();
    EXPECT_EQ(image->mTextureData, nullptr);
    Attach();
    ASSERT_NE(image->mBits, nullptr);
    EXPECT_EQ(image->GetBits()[0], 0x80FF0000u);
    EXPECT_EQ(image->GetBits()[40 * 20 - 1], 0x80FF0000u);
}

// With a host the image goes through the host's 3-D clean-up; without one
// (made while no host was installed) only its texture set knows the device.
TEST_F(D3DTest, DestroyedImageLeavesTheImageSet)
{
    // The casts give both list entries one type, which the braced list needs in order to be
    // deduced.
    for (ImageHost* imageHost : {static_cast<ImageHost*>(&host), static_cast<ImageHost*>(nullptr)}) {
        SCOPED_TRACE(imageHost ? "hosted" : "hostless");
        auto image = std::make_unique<MemoryImage>(imageHost);
        std::vector<uint32_t> pixels(16 * 16, 0xFF808080);
        image->SetBits(pixels.data(), 16, 16, true);
        device.draws.clear();
        d3d.Blt(image.get(), 0, 0, TRect<float>(0, 0, 16, 16), Color::White, 0, false);
        EXPECT_EQ(device.draws.size(), 1u);
        EXPECT_EQ(d3d.mImageSet.count(image.get()), 1u);
        const int destroyed = device.texturesDestroyed;
        // The interface outlives the image here, so its set must drop the pointer now or keep one
        // to freed memory. A 16 by 16 image is one piece, hence exactly one texture destroyed.
        image.reset();
        EXPECT_TRUE(d3d.mImageSet.empty());
        EXPECT_EQ(device.texturesDestroyed, destroyed + 1);
    }
}

// ---- Primitives -------------------------------------------------------------------

std::pair<float, float> Corner(const RecordingDevice::DrawCall& draw, size_t index)
{
    return {draw.vertices[index].x, draw.vertices[index].y};
}

TEST_F(D3DTest, BltDrawsOneStripPerPiece)
{
    auto small = Image(4, 4);
    // The position keeps its fraction and moves back by half a pixel, 10.7 to 10.2, which puts the
    // quad's corners on pixel edges. Vertex 0 is the top-left corner and vertex 3 the
    // bottom-right.
    d3d.Blt(small.get(), 10.7f, 5.0f, TRect<float>(0, 0, 4, 4), Color::White, 0, false);
    ASSERT_EQ(device.draws.size(), 1u);
    const auto& strip = device.draws[0];
    EXPECT_EQ(strip.type, PrimitiveType::TriangleStrip);
    ASSERT_EQ(strip.vertices.size(), 4u);
    EXPECT_FLOAT_EQ(Corner(strip, 0).first, 10.2f);
    EXPECT_FLOAT_EQ(Corner(strip, 0).second, 4.5f);
    EXPECT_FLOAT_EQ(Corner(strip, 3).first, 14.2f);
    EXPECT_FLOAT_EQ(Corner(strip, 3).second, 8.5f);
    EXPECT_EQ(strip.vertices[0].color, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(strip.vertices[3].u, 1.0f);
    EXPECT_FLOAT_EQ(strip.vertices[3].v, 1.0f);

    device.draws.clear();
    d3d.Blt(small.get(), 0, 0, TRect<float>(0, 0, 0.5f, 10), Color::White, 0, false);
    EXPECT_TRUE(device.draws.empty()) << "less than a pixel wide";

    auto screen = Image(1024, 768);
    d3d.Blt(screen.get(), 0, 0, TRect<float>(0, 0, 1024, 768), Color::White, 0, false);
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_NE(device.draws[0].texture, device.draws[1].texture);
    // The second piece starts at image row 512, half a pixel earlier on the device.
    EXPECT_FLOAT_EQ(Corner(device.draws[1], 0).second, 511.5f);
    EXPECT_FLOAT_EQ(device.draws[1].vertices[1].v, 1.0f) << "the 256-high bottom piece is filled";

    device.draws.clear();
    // Source row 520 lies in the lower piece, 8 rows below its start at 512, so v begins at 8 /
    // 256. The upper piece is not touched and gets no draw.
    d3d.Blt(screen.get(), 0, 0, TRect<float>(100, 520, 50, 50), Color::White, 0, false);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_FLOAT_EQ(device.draws[0].vertices[0].v, 8.0f / 256);
}

TEST_F(D3DTest, DrawModeChoosesTheBlendPairAndFilterChangesAreCached)
{
    auto image = Image(8, 8);
    d3d.Blt(image.get(), 0, 0, TRect<float>(0, 0, 8, 8), Color::White, 0, false);
    d3d.Blt(image.get(), 0, 0, TRect<float>(0, 0, 8, 8), Color::White, 1, false);
    // Draw mode 0 mixes by alpha and mode 1 adds the alpha-weighted source to what is there.
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[0].source, BlendFactor::SrcAlpha);
    EXPECT_EQ(device.draws[0].dest, BlendFactor::InvSrcAlpha);
    EXPECT_EQ(device.draws[1].source, BlendFactor::SrcAlpha);
    EXPECT_EQ(device.draws[1].dest, BlendFactor::One);

    // Two filtered draws in a row may switch the filter only once, as the interface remembers the
    // state it last set.
    const int changes = device.filterChanges;
    d3d.Blt(image.get(), 0, 0, TRect<float>(0, 0, 8, 8), Color::White, 0, true);
    d3d.Blt(image.get(), 0, 0, TRect<float>(0, 0, 8, 8), Color::White, 0, true);
    EXPECT_EQ(device.filterChanges, changes + 1);
    EXPECT_TRUE(device.draws.back().linear);

    // The clip is larger than the target rectangle on every side, so the quad stays whole and its
    // last corner can be checked as 16 - 0.5 = 15.5.
    d3d.StretchBlt(image.get(), TRect<float>(0, 0, 16, 16), TRect<float>(0, 0, 8, 8), TRect<float>(-1, -1, 100, 100),
                   Color::White, 0, true, false);
    EXPECT_FALSE(device.draws.back().linear) << "fast stretching is point-sampled";
    d3d.StretchBlt(image.get(), TRect<float>(0, 0, 16, 16), TRect<float>(0, 0, 8, 8), TRect<float>(-1, -1, 100, 100),
                   Color::White, 0, false, false);
    EXPECT_TRUE(device.draws.back().linear);
    EXPECT_FLOAT_EQ(device.draws.back().vertices[3].x, 15.5f);
}

// Where a stretch's upright quad reads its texture for the pixel at dest offset j
// along x: the texel-centre position (texel i's centre at i), from the quad's corners.
double ReadAt(const RecordingDevice::DrawCall& draw, int textureWidth, double pixel)
{
    const auto& left = draw.vertices[0];
    const auto& right = draw.vertices[2];
    // Interpolates between the top-left and top-right corners, as the device does for an upright
    // quad. In a texture 16 wide a u of 1/32 is half a texel, so the result is 0, the first
    // texel's centre.
    const double u = left.u + (pixel - left.x) / (right.x - left.x) * (right.u - left.u);
    return u * textureWidth - 0.5;
}

// The device reads each stretched pixel where the software stretches read: a fast
// stretch the texel under the pixel's leading edge, stepping by a 16.16 step cut
// short (mirrored: counted from the right); a filtered enlargement from the first
// texel's centre to the last one's; a filtered reduction, which averages boxes in
// software, the texel under each pixel's centre. A fast stretch of whole steps, as
// between surfaces, reads texel floor(j * source / dest).
TEST_F(D3DTest, StretchesReadWhereTheSoftwareStretchesRead)
{
    struct Case {
        const char* name;
        int source;
        int dest;
        bool fast;
        bool mirror;
        // Defaults to false so that the rows that leave it out describe ordinary stretches.
        bool wholeSteps = false;
    };
    const Case cases[] = {
        {"fast 12 to 70", 12, 70, true, false},      {"fast 48 to 300", 48, 300, true, false},
        {"fast mirrored", 48, 280, true, true},      {"fast reduction", 48, 20, true, false},
        {"filtered 12 to 70", 12, 70, false, false}, {"filtered reduction", 48, 20, false, false},
        {"whole steps 12 to 70", 12, 70, true, false, true},
        {"whole steps 12 to 100", 12, 100, true, false, true},
        {"whole steps reduction", 48, 20, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = Image(c.source, c.source);
        device.draws.clear();
        d3d.StretchBlt(image.get(), TRect<float>(100, 10, float(c.dest), 40),
                       TRect<float>(0, 0, float(c.source), float(c.source)), TRect<float>(0, 0, 1024, 768),
                       Color::White, 0, c.fast, c.mirror, c.wholeSteps);
        ASSERT_EQ(device.draws.size(), 1u);
        const RecordingDevice::DrawCall& draw = device.draws[0];
        const int textureWidth = device.textures[draw.texture].width;
        // For 12 to 70 the exact step 11234.74 is cut to 11234. At pixel 35 that gives 393190 >>
        // 16 = 5, where the whole-step rule gives 35 * 12 / 70 = 6; the two rules therefore need
        // separate checks.
        const int64_t step = int64_t(c.source) * 65536 / c.dest;
        for (int j = 0; j < c.dest; ++j) {
            // Counted from the quad's leading edge: the right one when mirrored.
            const int pixel = c.mirror ? 100 + c.dest - 1 - j : 100 + j;
            const double read = ReadAt(draw, textureWidth, pixel);
            if (c.wholeSteps) {
                // Adding a half and rounding down turns a position measured from texel centres
                // into the index of the texel that point sampling picks.
                ASSERT_EQ(int(std::floor(read + 0.5)), j * c.source / c.dest) << "pixel " << j << " reads " << read;
            } else if (c.fast) {
                ASSERT_EQ(int(std::floor(read + 0.5)), int((j * step) >> 16)) << "pixel " << j << " reads " << read;
            } else if (c.dest > c.source) {
                // From 12 to 70 the last pixel, 69, reads 69 * 11 / 69 = 11, exactly the last
                // texel's centre, so the picture's edges are not blended with what lies beyond
                // them.
                ASSERT_NEAR(read, j * double(c.source - 1) / (c.dest - 1), 1e-3) << "pixel " << j;
            } else {
                // From 48 to 20 each pixel spans 2.4 texels, and pixel 0 reads 0.5 * 2.4 - 0.5 =
                // 0.7.
                ASSERT_NEAR(read, (j + 0.5) * c.source / c.dest - 0.5, 1e-3) << "pixel " << j;
            }
        }
        d3d.RemoveImage(image.get());
    }
}

// A turn reads, for each pixel, the spot the software turn reads: the pixel's offset
// from the pivot's texel turned back, from the pivot's texel centre.
TEST_F(D3DTest, TurnsReadWhereTheSoftwareTurnReads)
{
    auto image = Image(48, 48);
    const float x = 338;
    const float y = 184;
    const float pivot = 24;
    const double angle = 0.5;
    d3d.BltRotated(image.get(), x, y, TRect<float>(0, 0, 48, 48), TRect<float>(0, 0, 1024, 768), Color::White, 0,
                   angle, pivot, pivot);
    ASSERT_EQ(device.draws.size(), 1u);
    const auto& v = device.draws[0].vertices;
    ASSERT_EQ(v.size(), 4u);
    const int textureWidth = device.textures[device.draws[0].texture].width;
    const int textureHeight = device.textures[device.draws[0].texture].height;
    // The strip's corners: top-left, bottom-left, top-right; the texture position of
    // a point from its coordinates along the quad's two edges.
    const double ex[2] = {v[2].x - v[0].x, v[2].y - v[0].y};
    const double ey[2] = {v[1].x - v[0].x, v[1].y - v[0].y};
    // Each point is written as the first corner plus a times one edge plus b times the other. This
    // determinant solves the pair of equations, and a and b then interpolate u and v.
    const double determinant = ex[0] * ey[1] - ex[1] * ey[0];
    // The pivot lands on (338 + 24, 184 + 24) = (362, 208); the points lie around it inside the
    // turned image.
    for (const auto& [px, py] : {std::pair{370, 177}, std::pair{360, 190}, std::pair{380, 210}, std::pair{352, 215}}) {
        SCOPED_TRACE(::testing::Message() << px << ", " << py);
        const double dx = px - v[0].x;
        const double dy = py - v[0].y;
        const double a = (dx * ey[1] - dy * ey[0]) / determinant;
        const double b = (ex[0] * dy - ex[1] * dx) / determinant;
        const double u = (v[0].u + a * (v[2].u - v[0].u)) * textureWidth - 0.5;
        const double w = (v[0].v + b * (v[1].v - v[0].v)) * textureHeight - 0.5;
        // The offset from the pivot's place on the target. At the pivot it is 0 and both expected
        // values below reduce to 24.
        const double fx = px - pivot - x;
        const double fy = py - pivot - y;
        EXPECT_NEAR(u, pivot + fx * std::cos(angle) - fy * std::sin(angle), 1e-3);
        EXPECT_NEAR(w, pivot + fx * std::sin(angle) + fy * std::cos(angle), 1e-3);
    }
    d3d.RemoveImage(image.get());
}

// A turn covers the pixels the software turn draws, in every quarter of the circle, but
// for a few on the outline, and darkens its colour as the software turn's coverage of
// an opaque footprint does.
TEST_F(D3DTest, TurnsCoverThePixelsTheSoftwareTurnDraws)
{
    // The software turn's coverage of an opaque footprint, white and tinted (its 16-bit
    // weights cut short once, and again where the colour's alpha scales them).
    EXPECT_EQ(D3DInterface::TurnCoverage(255, false), 253);
    EXPECT_EQ(D3DInterface::TurnCoverage(255, true), 249);
    constexpr int kSize = 20;
    constexpr int kArea = 100;
    auto image = Image(kSize, kSize, 0xFFFFFFFF);
    for (const double angle : {0.0, 0.5, 2.0, -0.4, 3.5, -2.8, 1.5707963267948966}) {
        SCOPED_TRACE(::testing::Message() << "angle " << angle);
        const float x = 40.25f;
        const float y = 30.5f;
        MemoryImage software(&host);
        software.Create(kArea, kArea);
        // Cleared to 0 so that a non-zero value marks a pixel the software turn has drawn.
        std::fill(software.GetBits(), software.GetBits() + kArea * kArea, 0u);
        software.BltRotated(image.get(), x, y, TRect<float>(0, 0, kSize, kSize), TRect<float>(0, 0, kArea, kArea),
                            Color::White, 0, angle, 10, 10);
        device.draws.clear();
        d3d.BltRotated(image.get(), x, y, TRect<float>(0, 0, kSize, kSize), TRect<float>(0, 0, kArea, kArea),
                       Color::White, 0, angle, 10, 10);
        ASSERT_EQ(device.draws.size(), 1u);
        const auto& v = device.draws[0].vertices;
        ASSERT_EQ(v.size(), 4u);
        // 255 * 253 / 256 truncates to 252, which is the alpha 0xFC.
        EXPECT_EQ(v[0].color, 0xFCFFFFFFu) << "white covering 253 / 256 of a pixel";
        // The strip's corners in order around the quad; a pixel's centre lies at its
        // coordinates on the device.
        const Platform::DeviceVertex* ring[4] = {&v[0], &v[1], &v[3], &v[2]};
        // A point is inside when it lies on the same side of all four edges, whichever way round
        // the corners run; a cross product of exactly 0 is counted with the negative side.
        const auto inside = [&](double px, double py) {
            int sign = 0;
            for (int i = 0; i < 4; ++i) {
                const auto& a = *ring[i];
                const auto& b = *ring[(i + 1) % 4];
                const double cross = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
                const int side = cross > 0 ? 1 : -1;
                if (sign != 0 && side != sign)
                    return false;
                sign = side;
            }
            return true;
        };
        // The software turn also cuts its rows at its whole-pixel bounding box and lets a
        // row's first pixel through when it lies within one step past the source: those
        // pixels lie on the outline, next to one drawn the other way, and are few.
        const auto bySoftware = [&](int px, int py) {
            // The range test comes before the lookup because the neighbour checks below ask for
            // coordinates of -1 and kArea.
            return px >= 0 && py >= 0 && px < kArea && py < kArea && software.GetBits()[py * kArea + px] != 0;
        };
        int drawn = 0;
        int outlineMisses = 0;
        for (int py = 0; py < kArea; ++py)
            for (int px = 0; px < kArea; ++px) {
                const bool byDevice = inside(px, py);
                drawn += bySoftware(px, py);
                if (byDevice == bySoftware(px, py))
                    continue;
                ++outlineMisses;
                // A disagreement is accepted only beside a pixel that the software turn treated as
                // the device treats this one, so a hole or a stray pixel away from the outline
                // fails.
                EXPECT_TRUE(bySoftware(px - 1, py) == byDevice || bySoftware(px + 1, py) == byDevice ||
                            bySoftware(px, py - 1) == byDevice || bySoftware(px, py + 1) == byDevice)
                    << "pixel " << px << ", " << py << " lies off the outline";
            }
        // The footprint has an area of 400 pixels; this bound makes sure that the comparison is
        // not between two empty pictures.
        EXPECT_GT(drawn, 250);
        EXPECT_LE(outlineMisses, kSize) << "of " << drawn << " pixels";
    }
    d3d.RemoveImage(image.get());
}

TEST_F(D3DTest, RotatedBlitIsClippedOnlyWhenItLeavesTheClip)
{
    auto image = Image(20, 20);
    const TRect<float> source(0, 0, 20, 20);
    // The turn is about (60, 60) and the picture reaches some 14 pixels from there, well within
    // the 200 by 200 clip, so the plain strip is sent.
    d3d.BltRotated(image.get(), 50, 50, source, TRect<float>(0, 0, 200, 200), Color::White, 0, 0.5, 10, 10);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].type, PrimitiveType::TriangleStrip);

    device.draws.clear();
    // Now the clip's corner lies on the pivot and cuts through the picture, and the remaining
    // polygon goes out as a fan.
    d3d.BltRotated(image.get(), 50, 50, source, TRect<float>(0, 0, 60, 60), Color::White, 0, 0.5, 10, 10);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].type, PrimitiveType::TriangleFan);
    for (const auto& vertex : device.draws[0].vertices) {
        EXPECT_LE(vertex.x, 60.0f);
        EXPECT_LE(vertex.y, 60.0f);
        EXPECT_GE(vertex.u, -1e-6f);
        // The 20-pixel image sits in a texture 32 wide, so u may reach 20 / 32 at most; clipped
        // corners must not read the unused part.
        EXPECT_LE(vertex.u, 20.0f / 32 + 1e-6f);
    }
}

TEST_F(D3DTest, FillPolyDrawsOneFanClippedOrNot)
{
    const TPoint<int> square[4] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
    // Two points enclose no area, so no draw is sent.
    d3d.FillPoly(square, 2, nullptr, Color::White, 0, 0, 0);
    EXPECT_TRUE(device.draws.empty());

    d3d.FillPoly(square, 4, nullptr, Color(255, 0, 0, 128), 0, 5, 1);
    const TRect<float> containing(0, 0, 100, 100);
    // A clip that contains the whole polygon must give the same corners as no clip at all.
    d3d.FillPoly(square, 4, &containing, Color(255, 0, 0, 128), 0, 5, 1);
    ASSERT_EQ(device.draws.size(), 2u);
    for (const auto& draw : device.draws) {
        EXPECT_EQ(draw.type, PrimitiveType::TriangleFan);
        EXPECT_EQ(draw.texture, 0u);
    }
    ASSERT_EQ(device.draws[0].vertices.size(), device.draws[1].vertices.size());
    for (size_t i = 0; i < device.draws[0].vertices.size(); ++i) {
        EXPECT_EQ(Corner(device.draws[0], i), Corner(device.draws[1], i));
        EXPECT_EQ(device.draws[1].vertices[i].color, 0x80FF0000u);
    }
    // The offset (5, 1) is added to (10, 10) with no half-pixel shift, unlike for rectangles.
    EXPECT_EQ(Corner(device.draws[0], 0), std::make_pair(15.0f, 11.0f));

    device.draws.clear();
    // The clip's right edge at 20 runs through the middle of the square, which spans 10 to 30.
    const TRect<float> half(0, 0, 20, 100);
    d3d.FillPoly(square, 4, &half, Color::White, 0, 0, 0);
    ASSERT_EQ(device.draws.size(), 1u);
    for (const auto& vertex : device.draws[0].vertices)
        EXPECT_LE(vertex.x, 20.0f);
}

TEST_F(D3DTest, UntexturedPrimitivesPutCornersOnPixelEdges)
{
    d3d.FillRect(TRect<float>(10, 10, 4, 4), Color::White, 0);
    d3d.DrawLine(1, 2, 5, 6, Color::White, 1);
    ASSERT_EQ(device.draws.size(), 2u);
    // The rectangle from 10 to 14 goes out as 9.5 to 13.5, which encloses the pixel centres 10 to
    // 13.
    EXPECT_EQ(Corner(device.draws[0], 0), std::make_pair(9.5f, 9.5f));
    EXPECT_EQ(Corner(device.draws[0], 3), std::make_pair(13.5f, 13.5f));
    EXPECT_EQ(device.draws[1].type, PrimitiveType::LineStrip);
    // A third vertex lies half a pixel beyond the line's end at (5, 6).
    EXPECT_EQ(Corner(device.draws[1], 2), std::make_pair(5.5f, 6.5f));
    EXPECT_EQ(device.draws[1].dest, BlendFactor::One);
}

TEST(D3DTexturedQuad, DrawsTheWholeTextureWithoutAScene)
{
    RecordingDevice device;
    // Texture 5 was not created here; the recording device just notes the handle it is given.
    EXPECT_EQ(D3DDrawTexturedQuad(&device, 5, 0, 0, 640, 480, 0xFFFFFFFF), DD_OK);
    ASSERT_EQ(device.draws.size(), 1u);
    const auto& quad = device.draws[0];
    EXPECT_EQ(quad.texture, 5u);
    EXPECT_EQ(Corner(quad, 0), std::make_pair(-0.5f, -0.5f));
    EXPECT_EQ(Corner(quad, 3), std::make_pair(639.5f, 479.5f));
    EXPECT_EQ(std::make_pair(quad.vertices[3].u, quad.vertices[3].v), std::make_pair(1.0f, 1.0f));
    // Draws are counted from the device's start, so the second call is the one that fails, and the
    // function reports it as E_FAIL.
    device.failDrawAt = 2;
    EXPECT_EQ(D3DDrawTexturedQuad(&device, 5, 0, 0, 640, 480, 0xFFFFFFFF), E_FAIL);
}

TEST(D3DClipping, EdgeColourIsInterpolatedAndTruncated)
{
    D3DVertex from;
    from.diffuse = 0xFF000000;
    from.x = 0;
    D3DVertex to;
    to.diffuse = 0x00000000;
    to.x = 10;
    // Halfway from 255 to 0 is 127.5, and the fraction is cut off.
    EXPECT_EQ(LerpVertex(from, to, 0.5f).diffuse >> 24, 127u);

    // The left corners are opaque and the right ones transparent. One vertex is reused, so each
    // step sets only the fields that differ from the corner before.
    VertexList square;
    D3DVertex v;
    v.diffuse = 0xFF000000;
    square.Append(v);
    v.x = 10;
    v.diffuse = 0x00000000;
    square.Append(v);
    v.y = 10;
    square.Append(v);
    v.x = 0;
    v.diffuse = 0xFF000000;
    square.Append(v);
    VertexList clipped;
    // Keeps the part up to x = 5: the two right corners go and two new ones appear on the cut, so
    // the count is four again. The one at (5, 0) takes the half alpha.
    ClipPolygonHigh(square, clipped, Coord_X, 5.0f);
    ASSERT_EQ(clipped.Size(), 4);
    bool sawHalf = false;
    for (int i = 0; i < clipped.Size(); ++i)
        if (clipped[i].x == 5.0f && clipped[i].y == 0.0f)
            sawHalf = (clipped[i].diffuse >> 24) == 127;
    EXPECT_TRUE(sawHalf);

    VertexList one;
    one.Append(v);
    // A single vertex is no polygon. The output list still holds four vertices from the cut above,
    // so this also checks that old contents are dropped.
    ClipPolygonLow(one, clipped, Coord_X, 0.0f);
    EXPECT_EQ(clipped.Size(), 0);
}

TEST(D3DClipping, VertexListGrowsPastItsInlineRoom)
{
    VertexList list;
    for (int i = 0; i < 250; ++i) {
        D3DVertex v;
        v.x = float(i);
        list.Append(v);
    }
    EXPECT_EQ(list.Size(), 250);
    // The room grows in larger steps than one vertex: 250 entries end with space for 400. The copy
    // has to carry the entries beyond the inline part as well.
    EXPECT_EQ(list.Capacity(), 400);
    const VertexList copy = list;
    EXPECT_EQ(copy[249].x, 249.0f);
    EXPECT_EQ(copy[0].x, 0.0f);
}

TEST_F(D3DTest, TriangleOverTwoPiecesIsTwoFansMeetingAtTheBorder)
{
    auto image = Image(1024, 768);
    // v from 0.5 to 0.8 of the image: rows 256..614, across the 512 border.
    const TriVertex triangle[1][3] = {{{0, 0, 0.1f, 0.5f, 0}, {100, 0, 0.3f, 0.5f, 0}, {0, 100, 0.1f, 0.8f, 0}}};
    d3d.DrawTrianglesTex(triangle, 1, Color::White, 0, image.get(), 0, 0, false);
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[0].type, PrimitiveType::TriangleFan);
    EXPECT_EQ(device.draws[1].type, PrimitiveType::TriangleFan);
    EXPECT_NE(device.draws[0].texture, device.draws[1].texture);
    // The border lies at image v = 512/768: y = (2/3 - 0.5) / 0.3 * 100.
    const float borderY = (512.0f / 768 - 0.5f) / 0.3f * 100;
    // The upper piece ends at the border with v = 1 and the lower one starts there with v = 0, at
    // y of about 55.6; matching both shows that the fans meet without a gap.
    auto touchesBorder = [&](const RecordingDevice::DrawCall& draw, float v) {
        for (const auto& vertex : draw.vertices)
            if (std::fabs(vertex.y - borderY) < 1e-3f && std::fabs(vertex.v - v) < 1e-4f)
                return true;
        return false;
    };
    EXPECT_TRUE(touchesBorder(device.draws[0], 1.0f));
    EXPECT_TRUE(touchesBorder(device.draws[1], 0.0f));
}

TEST_F(D3DTest, TrianglesAndSpritesGoInBatches)
{
    auto image = Image(64, 64);
    // The triangles are all zero, which is enough to count them: 250 go out as batches of 100, 100
    // and 50, or 300, 300 and 150 vertices.
    std::vector<std::array<TriVertex, 3>> storage(250);
    d3d.DrawTrianglesTex(reinterpret_cast<const TriVertex(*)[3]>(storage.data()), 250, Color::White, 0,
                         image.get(), 0, 0, false);
    ASSERT_EQ(device.draws.size(), 3u);
    EXPECT_EQ(device.draws[0].type, PrimitiveType::TriangleList);
    EXPECT_EQ(device.draws[0].vertices.size(), 300u);
    EXPECT_EQ(device.draws[2].vertices.size(), 150u);
    EXPECT_EQ(device.draws[0].vertices[0].color, 0xFFFFFFFFu) << "colour 0 stands for the draw colour";

    device.draws.clear();
    std::vector<SpriteRecord> sprites(600);
    for (auto& sprite : sprites) {
        sprite.matrix.LoadIdentity();
        sprite.color = Color::White;
        sprite.x = 100;
        sprite.y = 50;
    }
    d3d.DrawSprites(image.get(), 0, false, sprites.data(), int(sprites.size()));
    ASSERT_EQ(device.draws.size(), 2u);
    // A batch takes 512 sprites of two triangles each, which leaves 600 - 512 = 88 for the second.
    EXPECT_EQ(device.draws[0].vertices.size(), 512u * 6);
    EXPECT_EQ(device.draws[1].vertices.size(), 88u * 6);
    // A sprite's position is its centre: half of 64 is 32, so the corner lies at 100 - 32 and 50 -
    // 32.
    EXPECT_EQ(Corner(device.draws[0], 0), std::make_pair(68.0f, 18.0f));
}

TEST_F(D3DTest, FailedDrawIsRecordedAndWrittenToTheSettings)
{
    auto image = Image(8, 8);
    // Makes the first draw fail. The text kept in the interface must also reach the host's
    // settings word for word.
    device.failDrawAt = 1;
    d3d.Blt(image.get(), 0, 0, TRect<float>(0, 0, 8, 8), Color::White, 0, false);
    EXPECT_EQ(d3d.mLastError, "DrawPrimitive (Tri) 1: DSERR_GENERIC");
    EXPECT_EQ(host.settings["Test3D\\RuntimeError"], "DrawPrimitive (Tri) 1: DSERR_GENERIC");
}

TEST_F(D3DTest, LostTargetDrawsNothing)
{
    device.failSetTarget = true;
    d3d.FillRect(TRect<float>(0, 0, 4, 4), Color::White, 0);
    EXPECT_TRUE(device.draws.empty());
    // The flag is not final: the next draw tries to set the target again and clears it on success,
    // without a new Attach.
    EXPECT_TRUE(d3d.mRenderTargetFailed);
    device.failSetTarget = false;
    d3d.FillRect(TRect<float>(0, 0, 4, 4), Color::White, 0);
    EXPECT_EQ(device.draws.size(), 1u);
    EXPECT_FALSE(d3d.mRenderTargetFailed);
}

// ---- On SDL's software renderer --------------------------------------------------

class SoftwareD3DTest : public ::testing::Test {
protected:
    SoftwareD3DTest()
    {
        host.d3d = &d3d;
        // The target has to exist before Attach, which is given its handle to draw into.
        EXPECT_EQ(device.CreateTarget(32, 32, target), Platform::DeviceResult::Ok);
        EXPECT_TRUE(d3d.Attach(&device, target, 32, 32));
    }
    ~SoftwareD3DTest() override { host.d3d = nullptr; }

    // The lit pixels' bounding box as left, top, right, bottom (inclusive).
    std::array<int, 4> LitBox()
    {
        std::vector<uint32_t> pixels(32 * 32);
        EXPECT_EQ(device.ReadTarget(target, Platform::DeviceRect{0, 0, 32, 32}, pixels.data(), 32 * 4),
                  Platform::DeviceResult::Ok);
        // Starts inside out, so a picture without a lit pixel returns 99, 99, -1, -1 and cannot
        // match an expected box.
        std::array<int, 4> box{99, 99, -1, -1};
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (pixels[size_t(y * 32 + x)] & 0xFFFFFF) {
                    // A lit pixel must be full white; a grey one would mean that an edge was
                    // blended or filtered.
                    EXPECT_EQ(pixels[size_t(y * 32 + x)], 0xFFFFFFFFu) << x << "," << y;
                    box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
                }
        return box;
    }

    // Declared first so that it is destroyed last, after the interface drawing on it.
    Platform::SdlRenderDevice device{64, 64};
    Platform::DeviceHandle target = 0;
    D3DHost host;
    D3DInterface d3d{&host};
};

TEST_F(SoftwareD3DTest, BltAndFillCoverExactlyTheirPixels)
{
    auto image = std::make_unique<MemoryImage>(&host);
    const std::vector<uint32_t> grey(16, 0xFFFFFFFF);
    image->SetBits(grey.data(), 4, 4, true);
    d3d.Blt(image.get(), 10, 10, TRect<float>(0, 0, 4, 4), Color::White, 0, false);
    EXPECT_EQ(LitBox(), (std::array<int, 4>{10, 10, 13, 13}));

    // Clear acts on the current target, so that is set first. Wiping the first square ensures that
    // the second box comes from FillRect alone.
    device.SetTarget(target);
    device.Clear(0xFF000000);
    d3d.FillRect(TRect<float>(10, 10, 4, 4), Color::White, 0);
    EXPECT_EQ(LitBox(), (std::array<int, 4>{10, 10, 13, 13}));
}

// ---- The display in 3-D mode, headless --------------------------------------------

TEST(D3DDisplay, ScreenImageDrawsThroughTheDeviceAndIsPresented)
{
    for (const Lume::Test::Format format : {Lume::Test::Format::F8888, Lume::Test::Format::F565}) {
        SCOPED_TRACE(Lume::Test::FormatName(format));
        Lume::Test::DisplayFixture fixture(64, 48);
        // The mode is chosen before the window is set up, since that is when the device gets
        // attached.
        fixture.display->Set3D(true);
        ASSERT_EQ(fixture.InitWindowed(format), DDInterface::RESULT_OK) << fixture.display->mErrorString;
        DDImage* screen = fixture.display->GetScreenImage();
        ASSERT_TRUE(screen->IsDirect3DTarget());
        EXPECT_FALSE(screen->LockSurface()) << "the device owns the target";

        screen->FillRect(TRect<float>(10, 10, 4, 4), Color(255, 0, 0), 0);
        ASSERT_TRUE(fixture.display->Redraw());
        const auto& frame = fixture.Presenter().Frame();
        ASSERT_EQ(frame.size(), 64u * 48u);
        // Pixels (10, 10) and (13, 13) are the first and last covered; (10, 9) and (14, 13) lie
        // just outside.
        EXPECT_EQ(frame[10 * 64 + 10], 0xFFFF0000u);
        EXPECT_EQ(frame[13 * 64 + 13], 0xFFFF0000u);
        EXPECT_EQ(frame[9 * 64 + 10] & 0xFFFFFF, 0u);
        EXPECT_EQ(frame[13 * 64 + 14] & 0xFFFFFF, 0u);

        // Locking the draw surface (screenshots, saved cursor areas) reads the target back.
        NativeSurface& surface = *fixture.display->mDrawSurface;
        SurfaceDesc desc;
        ASSERT_EQ(surface.Lock(desc), DD_OK);
        // The draw surface keeps the window's native format, so the expected red is converted too;
        // in the 16-bit case it is a different number.
        EXPECT_EQ(Lume::Test::DisplayFixture::SurfacePixel(surface, 11, 11) & 0xFFFFFF,
                  fixture.display->RGBToNative(0xFF0000));
        surface.Unlock();
    }
}

// Every frame goes from the render target to the window on the device: nothing is read
// back while drawing and presenting, surface images reach the device as textures that
// are uploaded again only when their surface changed, and only a lock reads the target.
TEST(D3DDisplay, FramesAreShownFromTheDeviceWithoutReadingBack)
{
    Lume::Test::DisplayFixture fixture(64, 48);
    fixture.display->Set3D(true);
    ASSERT_EQ(fixture.InitWindowed(Lume::Test::Format::F8888), DDInterface::RESULT_OK);
    DDInterface& display = *fixture.display;
    // Points at the live counters, so later reads see new calls. The calls made during set-up are
    // noted below and compared against.
    const int* calls = fixture.Presenter().RenderDeviceScript().calls;
    const int readsBefore = calls[int(Platform::DeviceCall::ReadTarget)];
    const int writesBefore = calls[int(Platform::DeviceCall::WriteTarget)];

    auto opaque = fixture.MakeFilledImage(8, 8, 0xFF20C040);
    std::vector<uint32_t> keyedPixels(64, 0xFF4080FF);
    // The one transparent pixel gives this image a colour-keyed surface.
    keyedPixels[0] = 0;
    auto keyed = fixture.MakeImage(8, 8, keyedPixels);
    ASSERT_TRUE(opaque->EnsureSurface() && keyed->EnsureSurface());
    const auto drawFrame = [&] {
        DDImage& screen = *display.GetScreenImage();
        screen.FillRect(TRect<float>(0, 0, 64, 48), Color(0, 0, 255), 0);
        screen.Blt(opaque.get(), 4, 4, TRect<float>(0, 0, 8, 8), Color::White, 0);
        screen.Blt(keyed.get(), 20, 4, TRect<float>(0, 0, 8, 8), Color::White, 0);
        ASSERT_TRUE(display.Redraw());
    };
    for (int frame = 0; frame < 3; ++frame)
        drawFrame();
    EXPECT_EQ(calls[int(Platform::DeviceCall::ReadTarget)], readsBefore);
    EXPECT_EQ(calls[int(Platform::DeviceCall::WriteTarget)], writesBefore);
    EXPECT_EQ(display.mD3DInterface->SurfaceUploads(), 2u) << "each surface once";
    const auto& frame = fixture.Presenter().Frame();
    ASSERT_EQ(frame.size(), 64u * 48u);
    // The opaque image covers (4, 4) to (11, 11), so (12, 12) further down must show the blue
    // fill.
    EXPECT_EQ(frame[4 * 64 + 4], 0xFF20C040u);
    EXPECT_EQ(frame[11 * 64 + 11], 0xFF20C040u);
    EXPECT_EQ(frame[4 * 64 + 20], 0xFF0000FFu) << "the colour key leaves the fill";
    EXPECT_EQ(frame[5 * 64 + 21], 0xFF4080FFu);
    EXPECT_EQ(frame[12 * 64 + 12], 0xFF0000FFu);

    // Drawing on the surface makes its texture stale.
    NativeSurface& surface = *opaque->mSurface;
    SurfaceDesc desc;
    ASSERT_EQ(surface.Lock(desc), DD_OK);
    const uint32_t red = display.RGBToNative(0xFF0000);
    // Changes the surface's first pixel only, in the native form; that pixel appears at (4, 4) of
    // the frame.
    std::memcpy(desc.pixels, &red, 4);
    surface.Unlock();
    drawFrame();
    // One upload more, not two: the keyed surface has not changed and keeps its texture.
    EXPECT_EQ(display.mD3DInterface->SurfaceUploads(), 3u);
    EXPECT_EQ(fixture.Presenter().Frame()[4 * 64 + 4], 0xFFFF0000u);
    EXPECT_EQ(calls[int(Platform::DeviceCall::ReadTarget)], readsBefore);

    // A screenshot asks for the pixels: that reads the target once.
    ASSERT_EQ(display.mDrawSurface->Lock(desc), DD_OK);
    display.mDrawSurface->Unlock();
    EXPECT_EQ(calls[int(Platform::DeviceCall::ReadTarget)], readsBefore + 1);
}

// On the device the software cursor is drawn over the frame as it is shown, never into
// the render target, so a move between frames needs no save areas and no read-back.
TEST(D3DDisplay, CursorIsDrawnOverTheShownFrame)
{
    Lume::Test::DisplayFixture fixture(64, 48);
    fixture.display->Set3D(true);
    ASSERT_EQ(fixture.InitWindowed(Lume::Test::Format::F8888), DDInterface::RESULT_OK);
    DDInterface& display = *fixture.display;
    auto cursor = fixture.MakeFilledImage(8, 8, 0xFFFF00FF);
    fixture.host.mResourceImages.insert(cursor.get());
    ASSERT_TRUE(display.SetCursorImage(cursor.get()));
    const int* calls = fixture.Presenter().RenderDeviceScript().calls;
    const int readsBefore = calls[int(Platform::DeviceCall::ReadTarget)];

    display.GetScreenImage()->FillRect(TRect<float>(0, 0, 64, 48), Color(0, 0, 255), 0);
    display.MoveCursor(20, 20);
    ASSERT_TRUE(display.Redraw());
    const auto& frame = fixture.Presenter().Frame();
    // The 8 by 8 cursor is centred on its position, so at (20, 20) it covers 16 to 23 both ways
    // and (24, 24) shows the fill.
    EXPECT_EQ(frame[16 * 64 + 16], 0xFFFF00FFu) << "the cel's top-left corner";
    EXPECT_EQ(frame[23 * 64 + 23], 0xFFFF00FFu);
    EXPECT_EQ(frame[24 * 64 + 24], 0xFF0000FFu);

    display.MoveCursor(40, 30);
    // Shows the frame again without a Redraw; the target still holds the picture, so the old place
    // needs no repair. The cursor's corner is now at (40 - 4, 30 - 4) = (36, 26).
    EXPECT_TRUE(display.PresentCursorMove());
    EXPECT_EQ(fixture.Presenter().Frame()[16 * 64 + 16], 0xFF0000FFu) << "the old place shows the picture again";
    EXPECT_EQ(fixture.Presenter().Frame()[26 * 64 + 36], 0xFFFF00FFu);
    EXPECT_FALSE(display.PresentCursorMove()) << "nothing moved since";
    // Checked before the lock below, which itself reads the target.
    EXPECT_EQ(calls[int(Platform::DeviceCall::ReadTarget)], readsBefore);

    // The target itself never held the cursor.
    SurfaceDesc desc;
    ASSERT_EQ(display.mDrawSurface->Lock(desc), DD_OK);
    EXPECT_EQ(Lume::Test::DisplayFixture::SurfacePixel(*display.mDrawSurface, 36, 26) & 0xFFFFFF, 0x0000FFu);
    display.mDrawSurface->Unlock();
}

// Full screen on a wider desktop: the draw buffer is scaled into the presentation
// rectangle on the device, bars beside it.
TEST(D3DDisplay, FullScreenFrameIsScaledIntoThePresentationRectangle)
{
    Lume::Test::DisplayFixture fixture(64, 48);
    fixture.display->Set3D(true);
    // A desktop 128 wide and 48 high leaves the 64 by 48 picture at its own size, with bars of
    // (128 - 64) / 2 = 32 on each side; it fills columns 32 to 95.
    fixture.Presenter().ScriptDesktop(Lume::Test::Desktop(Lume::Test::Format::F8888, 128, 48));
    ASSERT_EQ(fixture.display->Init(&fixture.window, false), DDInterface::RESULT_OK)
        << fixture.display->mErrorString;
    // Without the filter the picture's edge columns keep their exact colour and do not mix with
    // the bars.
    fixture.display->SetScalingFilter(false);
    fixture.display->GetScreenImage()->FillRect(TRect<float>(0, 0, 64, 48), Color(255, 255, 255), 0);
    ASSERT_TRUE(fixture.display->Redraw());
    const auto& frame = fixture.Presenter().Frame();
    ASSERT_EQ(frame.size(), 128u * 48u);
    EXPECT_EQ(frame[10 * 128 + 31] & 0xFFFFFF, 0u);
    EXPECT_EQ(frame[10 * 128 + 32], 0xFFFFFFFFu);
    EXPECT_EQ(frame[10 * 128 + 95], 0xFFFFFFFFu);
    EXPECT_EQ(frame[10 * 128 + 96] & 0xFFFFFF, 0u);
}

TEST(D3DDisplay, FailedAttachmentGivesResult7WithTheDeviceText)
{
    Lume::Test::DisplayFixture fixture(64, 48);
    Platform::DeviceScript& script = fixture.Presenter().RenderDeviceScript();
    // The script fails a call by its running number, so one more than the count so far makes the
    // next SetTarget fail, which happens during the 3-D set-up.
    script.failAt[int(Platform::DeviceCall::SetTarget)] = script.calls[int(Platform::DeviceCall::SetTarget)] + 1;
    fixture.display->Set3D(true);
    EXPECT_EQ(fixture.InitWindowed(Lume::Test::Format::F8888), DDInterface::RESULT_3D_FAIL);
    EXPECT_EQ(fixture.display->mErrorString, "3D init error: SetRenderTarget: DSERR_GENERIC");

    // The same display object is used again, so the failed attempt must leave nothing that stops a
    // start in 2-D.
    fixture.display->Set3D(false);
    ASSERT_EQ(fixture.InitWindowed(Lume::Test::Format::F8888), DDInterface::RESULT_OK);
    EXPECT_FALSE(fixture.display->GetScreenImage()->IsDirect3DTarget());
}

TEST(D3DDisplay, DeviceErrorTurns3DOffAtTheNextRedraw)
{
    Lume::Test::DisplayFixture fixture(64, 48);
    fixture.display->Set3D(true);
    ASSERT_EQ(fixture.InitWindowed(Lume::Test::Format::F8888), DDInterface::RESULT_OK);
    Platform::DeviceScript& script = fixture.Presenter().RenderDeviceScript();
    script.failAt[int(Platform::DeviceCall::Draw)] = script.calls[int(Platform::DeviceCall::Draw)] + 1;
    // The failing draw itself reports nothing to the caller; the error comes out at the following
    // Redraw, which returns false and switches 3-D off.
    fixture.display->GetScreenImage()->FillRect(TRect<float>(0, 0, 4, 4), Color::White, 0);
    EXPECT_FALSE(fixture.display->Redraw());
    EXPECT_FALSE(fixture.display->Is3D());
    // A new set-up is needed after the switch, and it then runs without the device drawing.
    ASSERT_EQ(fixture.InitWindowed(Lume::Test::Format::F8888), DDInterface::RESULT_OK);
    EXPECT_TRUE(fixture.display->Redraw());
}

} // namespace
} // namespace Lume
