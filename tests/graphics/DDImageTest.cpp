/*
 * Exercises images that can keep their picture in a native surface, in memory pixels, or in both,
 * and checks which of these holds it after each kind of call. Most tests bring up a windowed
 * display in one pixel format through the fixture, make images from given ARGB words, draw on
 * them, and then compare raw surface words or read-back pixels with exact values. They also look
 * straight at members such as the surface pointer, the bits, the lock count and the transparency
 * flags, because where a picture lives is part of what is tested. Images are declared after the
 * fixture, so they are destroyed before the display they belong to. The larger tests draw the same
 * thing twice by different ways and demand equal results.
 */
#include "DisplayFixture.h"

#include "graphics/Matrix.h"
#include "graphics/StandaloneDisplayHost.h"
#include "raster/TriangleFillTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace Lume::Test {
namespace {

// Widens a 16-bit 5-6-5 value to an opaque ARGB word by shifting alone, so the low bits of each
// channel stay zero: 0xFFFF becomes 0xFFF8FCF8, not 0xFFFFFFFF. Going back to 5-6-5 by dropping
// those low bits gives the same value again.
uint32_t Argb565(uint32_t value)
{
    return 0xFF000000 | ((value >> 11) << 19) | (((value >> 5) & 63) << 10) | ((value & 31) << 3);
}

// The key is the surface value that stands for clear pixels, so no opaque pixel may convert to it.
// The first clear pixel's own colour serves when it is free; otherwise another value is searched
// for near the top of the 16-bit range.
TEST(DDImageColorKey, Key16BitAvoidsColoursInUse)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> pixels;
        uint32_t key;
    };
    std::vector<uint32_t> topRange = {0x00000000, 0xFF000000};
    // 65504 is 0xFFE0, so the loop adds the 32 values with full red, full green and blue from 0 to
    // 31. With that whole group taken, the expected key lies one group lower, at 0xFFC0.
    for (uint32_t value = 65504; value <= 65535; ++value)
        topRange.push_back(Argb565(value));
    // In the first case the clear pixel converts to 0, which opaque black also uses; yellow takes
    // 0xFFE0, so 0xFFE1 is the next free value. In the last case the first clear pixel is red, and
    // no opaque pixel is 0xF800, so that becomes the key.
    const Case cases[] = {
        {"clash", {0x00000000, 0xFF000000, 0xFFFFFF00}, 0xFFE1},
        {"top group used", topRange, 0xFFC0},
        {"no clash", {0x00FF0000, 0xFF00FF00, 0x00000000}, 0xF800},
    };
    for (const Case& c : cases) {
        DisplayFixture fixture;
        ASSERT_EQ(fixture.InitWindowed(Format::F565), DDInterface::RESULT_OK);
        auto image = fixture.MakeImage(int(c.pixels.size()), 1, c.pixels);
        ASSERT_TRUE(image->EnsureSurface()) << c.name;
        const NativeSurface& surface = *image->mSurface;
        ASSERT_TRUE(surface.HasColorKey()) << c.name;
        EXPECT_EQ(surface.ColorKeyLow(), c.key) << c.name;
        // Low and high ends are equal because the key is a single value; a wider range would also
        // hide the neighbouring colours.
        EXPECT_EQ(surface.ColorKeyHigh(), c.key) << c.name;
        for (size_t i = 0; i < c.pixels.size(); ++i) {
            // The pixels here have alpha 0 or 255. Opaque ones must convert as usual, while clear
            // ones are stored as the key whatever colour they carried.
            const uint32_t expected = c.pixels[i] >> 24 == 255
                                          ? DDImage::ToSurfaceValue(c.pixels[i], *fixture.display, kFormat565)
                                          : c.key;
            ASSERT_EQ(DisplayFixture::SurfacePixel(surface, int(i), 0), expected) << c.name << " pixel " << i;
        }
    }
}

// In 32 bits the key may use the top byte too. Opaque pixels are stored with that byte zero, so a
// clear pixel whose word has a nonzero top byte differs from an opaque pixel of the same colour.
TEST(DDImageColorKey, Key32BitKeepsTheWholeFirstWord)
{
    DisplayFixture fixture;
    ASSERT_EQ(fixture.InitWindowed(Format::F8888), DDInterface::RESULT_OK);
    auto image = fixture.MakeImage(3, 1, {0xFF000000, 0x80123456, 0xFF123456});
    // Alpha 0x80 would otherwise count as partial alpha, which keeps a picture off a surface. With
    // the mode set by hand, the pixel is treated as a clear one and supplies the key.
    image->SetImageMode(true, false);
    ASSERT_TRUE(image->EnsureSurface());
    EXPECT_EQ(image->mSurface->ColorKeyLow(), 0x80123456u);
    EXPECT_EQ(DisplayFixture::SurfacePixel(*image->mSurface, 1, 0), 0x80123456u);
    // Same colour as the key pixel, but the alpha byte is gone from the stored word, so it does
    // not match 0x80123456 and stays visible.
    EXPECT_EQ(DisplayFixture::SurfacePixel(*image->mSurface, 2, 0), 0x00123456u);

    // A transparent black clashes with opaque black: the lowest free value is taken.
    auto clashing = fixture.MakeImage(3, 1, {0x00000000, 0xFF000000, 0xFF000001});
    ASSERT_TRUE(clashing->EnsureSurface());
    // Opaque black is stored as 0 and 0xFF000001 as 1, which leaves 2 as the lowest value that no
    // opaque pixel uses.
    EXPECT_EQ(clashing->mSurface->ColorKeyLow(), 2u);
    EXPECT_EQ(DisplayFixture::SurfacePixel(*clashing->mSurface, 0, 0), 2u);
}

// A surface with a colour key can say only clear or opaque, so a picture with partial alpha gets
// none. Building and locking report false, and drawing has to work on the memory pixels without
// creating a surface on the way.
TEST(DDImage, PartialAlphaStaysInMemory)
{
    DisplayFixture fixture;
    ASSERT_EQ(fixture.InitWindowed(Format::F565), DDInterface::RESULT_OK);
    auto image = fixture.MakeFilledImage(4, 4, 0x80FFFFFF);
    auto source = fixture.MakeFilledImage(2, 2, 0xFF0000FF);
    EXPECT_FALSE(image->BuildSurface());
    EXPECT_FALSE(image->LockSurface());

    image->FillRect(TRect<float>(0, 0, 1, 1), Color(255, 0, 0), DrawMode_Normal);
    image->DrawLine(0, 1, 3, 3, Color(0, 255, 0), DrawMode_Normal);
    // The blit lands at x 2, y 0, so index 2 of the first row is its first pixel. The fill covers
    // index 0 alone, and the two checks below therefore look at different drawing calls.
    image->Blt(source.get(), 2, 0, TRect<float>(0, 0, 2, 2), Color::White, DrawMode_Normal);
    EXPECT_EQ(image->mSurface, nullptr);
    const uint32_t* bits = image->GetBits();
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits[0], 0xFFFF0000u);
    EXPECT_NE(bits[2], 0x80FFFFFFu);
}

// Nested locks share one lock of the surface: the surface is released when the count falls back to
// zero, not at the first unlock. Callers must pair each successful LockSurface with one
// UnlockSurface.
TEST(DDImage, LocksAreCounted)
{
    DisplayFixture fixture;
    ASSERT_EQ(fixture.InitWindowed(Format::F8888), DDInterface::RESULT_OK);
    auto image = fixture.MakeFilledImage(2, 2, 0xFF102030);
    ASSERT_TRUE(image->LockSurface());
    ASSERT_TRUE(image->LockSurface());
    EXPECT_TRUE(image->UnlockSurface());
    EXPECT_TRUE(image->mSurface->IsLocked());
    EXPECT_EQ(image->mLockCount, 1);
    EXPECT_TRUE(image->UnlockSurface());
    EXPECT_FALSE(image->mSurface->IsLocked());
    // An unlock with the count at zero returns false, which lets a caller tell an unpaired release
    // from a real one.
    EXPECT_FALSE(image->UnlockSurface()) << "no lock left to release";
}

TEST(DDImage, NoSurfaceMeansNoLock)
{
    DisplayFixture fixture;
    ASSERT_EQ(fixture.InitWindowed(Format::F8888), DDInterface::RESULT_OK);
    // The counters belong to the display's surface factory and run on across images, so a failure
    // is aimed at the next operation by adding one to the current count rather than by giving a
    // fixed number.
    SurfaceFaults& faults = *fixture.display->mSurfaceFactory.mFaults;

    auto refused = fixture.MakeFilledImage(2, 2, 0xFF102030);
    faults.mFailCreationAt = faults.mCreations + 1;
    EXPECT_FALSE(refused->LockSurface());
    // With no surface created there is nothing to lock, and the image must not be left pointing at
    // a half-made one.
    EXPECT_EQ(refused->mSurface, nullptr);

    // A surface whose first lock fails was never filled: it is dropped, not kept as the picture.
    auto unfilled = fixture.MakeFilledImage(2, 2, 0xFF102030);
    faults.mFailLockAt = faults.mLocks + 1;
    EXPECT_FALSE(unfilled->BuildSurface());
    EXPECT_EQ(unfilled->mSurface, nullptr);
    // The failed attempt does not cancel the wish for a surface, and the memory pixels are still
    // there as the picture, as the next check shows.
    EXPECT_TRUE(unfilled->mSurfaceWanted);
    EXPECT_EQ(unfilled->GetBits()[0], 0xFF102030u);

    // Drawing falls back to the memory copy when there is no surface to be had.
    faults.mFailCreationAt = faults.mCreations + 1;
    // The failure was set again just above because the creation counter has moved on since the
    // first refusal. The fill asks for a surface, is refused, and must still reach the pixels:
    // opaque blue is 0xFF0000FF.
    refused->FillRect(TRect<float>(0, 0, 1, 1), Color(0, 0, 255), DrawMode_Normal);
    EXPECT_EQ(refused->GetBits()[0], 0xFF0000FFu);
}

// Once the memory copies are dropped, the surface is the only holder of the picture, so GetBits
// has to convert its words back. What 16 bits cannot hold is lost for good, including the colour
// of clear pixels.
TEST(DDImage, ReadBack)
{
    DisplayFixture fixture;
    ASSERT_EQ(fixture.InitWindowed(Format::F565), DDInterface::RESULT_OK);
    auto white = fixture.MakeFilledImage(2, 1, 0xFFFFFFFF);
    ASSERT_TRUE(white->EnsureSurface());
    white->DropMemoryCopies();
    ASSERT_NE(white->GetBits(), nullptr);
    // White is stored as 0xFFFF and comes back with zero low bits: 31 << 3 is 0xF8 and 63 << 2 is
    // 0xFC.
    EXPECT_EQ(white->GetBits()[0], 0xFFF8FCF8u);
    // The picture has 2 x 1 pixels, so index 2 is the word just past the end. The read-back has to
    // allocate that extra word and set the sentinel again, as for any other pixel buffer.
    EXPECT_EQ(white->GetBits()[2], kBitsSentinel);

    auto keyed = fixture.MakeImage(3, 1, {0x00000000, 0xFFFF0000, 0x00FFFFFF});
    ASSERT_TRUE(keyed->EnsureSurface());
    keyed->DropMemoryCopies();
    // Both clear pixels were stored as the one key value, so they come back as 0, and the white
    // that the third one carried is gone. The extra parentheses keep the commas inside the braces
    // from splitting the macro's arguments.
    EXPECT_EQ((std::vector<uint32_t>(keyed->GetBits(), keyed->GetBits() + 3)),
              (std::vector<uint32_t>{0x00000000, 0xFFF80000, 0x00000000}));

    fixture.display->SetVideoOnlyDraw(true);
    DDImage* screen = fixture.display->GetScreenImage();
    // With drawing limited to video memory, the screen image refuses locks. Reading it back needs
    // a lock, so GetBits returns null, and callers must be ready for that.
    EXPECT_TRUE(screen->mNoLock);
    EXPECT_EQ(screen->GetBits(), nullptr);
}

// Records which surface routine a drawing call reached; none means software.
class RecordingDDImage : public DDImage {
public:
    using DDImage::DDImage;
    // The one override that also keeps its rectangle, so that a test can see how a horizontal line
    // was turned into a fill. Like the others it then runs the base routine, so the drawing really
    // takes place.
    void NormalFillRect(const TRect<float>& rect, const Color& color) override
    {
        mRan += "NormalFillRect";
        mRect = rect;
        DDImage::NormalFillRect(rect, color);
    }
    void AdditiveFillRect(const TRect<float>& rect, const Color& color) override
    {
        mRan += "AdditiveFillRect";
        DDImage::AdditiveFillRect(rect, color);
    }
    void NormalDrawLine(double x1, double y1, double x2, double y2, const Color& color) override
    {
        mRan += "NormalDrawLine";
        DDImage::NormalDrawLine(x1, y1, x2, y2, color);
    }
    void NormalDrawLineAA(double x1, double y1, double x2, double y2, const Color& color) override
    {
        mRan += "NormalDrawLineAA";
        DDImage::NormalDrawLineAA(x1, y1, x2, y2, color);
    }
    void NormalBlt(Image* image, int x, int y, const TRect<float>& srcRect, const Color& color) override
    {
        mRan += "NormalBlt";
        DDImage::NormalBlt(image, x, y, srcRect, color);
    }
    void AdditiveBlt(Image* image, int x, int y, const TRect<float>& srcRect, const Color& color) override
    {
        mRan += "AdditiveBlt";
        DDImage::AdditiveBlt(image, x, y, srcRect, color);
    }
    void NormalBltMirror(Image* image, int x, int y, const TRect<float>& srcRect, const Color& color) override
    {
        mRan += "NormalBltMirror";
        DDImage::NormalBltMirror(image, x, y, srcRect, color);
    }

    // Names are appended, not assigned. A call that reached two surface routines would leave both
    // names here and fail an exact comparison.
    std::string mRan;
    TRect<float> mRect;
};

// The way is chosen from three things: the display's 3-D flag, the target's transparency flags and
// the call itself. An opaque target without the 3-D flag is drawn by a surface routine; clear or
// partly clear pixels, or the 3-D flag, send the call to the memory copy.
TEST(DDImage, PathChoice)
{
    enum class Picture { Opaque, Keyed, Alpha };
    enum class Call { Fill, Line, HorizontalLine, LineAA, Blt, BltMirror };
    struct Case {
        Picture picture;
        bool display3D;
        Call call;
        int mode;
        const char* ran; // empty: the memory copy, in software
    };
    const Case cases[] = {
        {Picture::Opaque, false, Call::Fill, 0, "NormalFillRect"},
        {Picture::Opaque, false, Call::Fill, 1, "AdditiveFillRect"},
        {Picture::Keyed, false, Call::Fill, 0, ""},
        {Picture::Alpha, false, Call::Fill, 0, ""},
        {Picture::Opaque, true, Call::Fill, 0, ""},
        {Picture::Opaque, false, Call::Line, 0, "NormalDrawLine"},
        {Picture::Opaque, false, Call::HorizontalLine, 0, "NormalFillRect"},
        {Picture::Keyed, false, Call::Line, 0, ""},
        {Picture::Opaque, false, Call::LineAA, 0, "NormalDrawLineAA"},
        {Picture::Opaque, true, Call::LineAA, 0, ""},
        {Picture::Opaque, false, Call::Blt, 0, "NormalBlt"},
        {Picture::Opaque, false, Call::Blt, 1, "AdditiveBlt"},
        {Picture::Keyed, false, Call::Blt, 0, ""},
        {Picture::Opaque, true, Call::Blt, 0, ""},
        {Picture::Opaque, false, Call::BltMirror, 0, "NormalBltMirror"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        DisplayFixture fixture;
        ASSERT_EQ(fixture.InitWindowed(Format::F8888), DDInterface::RESULT_OK);
        // Set after the start-up, so the display is still an ordinary windowed one and the flag
        // alone changes the choice.
        fixture.display->mIs3D = c.display3D;
        RecordingDDImage image(fixture.display.get());
        std::vector<uint32_t> pixels(64, 0xFF202020);
        // One pixel decides what kind of picture this is: alpha 0 makes it keyed, alpha 0x80 gives
        // it partial alpha. It sits at (0, 0), outside what the calls below draw.
        pixels[0] = c.picture == Picture::Keyed   ? 0x00000000
                    : c.picture == Picture::Alpha ? 0x80000000
                                                  : 0xFF000000;
        // The last argument commits the pixels, so the flags are known before the drawing call
        // looks at them.
        image.SetBits(pixels.data(), 8, 8, true);
        auto source = fixture.MakeFilledImage(2, 2, 0xFF00FF00);
        const Color red(255, 0, 0);
        switch (c.call) {
        case Call::Fill:
            image.FillRect(TRect<float>(1, 1, 2, 2), red, c.mode);
            break;
        case Call::Line:
            image.DrawLine(1, 1, 5, 3, red, c.mode);
            break;
        case Call::HorizontalLine:
            // Drawn from right to left on purpose: the line becomes a one-pixel-high fill, which
            // needs its left end first.
            image.DrawLine(6, 2, 1, 2, red, c.mode);
            break;
        case Call::LineAA:
            image.DrawLineAA(1.5, 1.5, 5.5, 3.5, red, c.mode);
            break;
        case Call::Blt:
            image.Blt(source.get(), 1, 1, TRect<float>(0, 0, 2, 2), Color::White, c.mode);
            break;
        case Call::BltMirror:
            image.BltMirror(source.get(), 1, 1, TRect<float>(0, 0, 2, 2), Color::White, c.mode);
            break;
        }
        EXPECT_EQ(image.mRan, c.ran) << "case " << i;
        if (*c.ran) {
            EXPECT_NE(image.mSurface, nullptr) << "case " << i;
            // After a surface write a memory copy would hold the old picture, so it has to go. The
            // next GetBits then reads the surface.
            EXPECT_EQ(image.mBits, nullptr)
                << "case " << i << ": memory copies dropped after a surface write";
        } else {
            EXPECT_EQ(image.mSurface, nullptr) << "case " << i;
            // Index 9 is (1, 1) in a picture 8 wide, since 1 * 8 + 1 = 9. The calls in the
            // software cases all touch that pixel, and it started as 0xFF202020.
            EXPECT_NE(image.GetBits()[9], 0xFF202020u) << "case " << i << ": drawn in the memory copy";
        }
        if (c.call == Call::HorizontalLine) {
            // The ends at x 1 and x 6 are both drawn, so the width is 6 - 1 + 1 = 6 and not 5.
            EXPECT_EQ(image.mRect, TRect<float>(1, 2, 6, 1));
        }
    }
}

// Text is drawn into a picture a glyph at a time, each blit choosing its way by the
// picture's alpha flags. After every blit the flags, and the pixels drawn so far, are
// those of a picture whose flags are read whole before each blit.
TEST(DDImage, BlitsOneByOneDrawAsAPictureReadWholeBeforeEach)
{
    // Alpha 0, 255 and 128. One-letter names keep the 8 x 2 pictures below readable as rows.
    constexpr uint32_t C = 0x00000000, O = 0xFF336699, P = 0x80336699;
    // A glyph with clear, opaque and partly transparent pixels, and an opaque patch.
    const std::vector<uint32_t> glyph = {0x00FFFFFF, 0xFFFFFFFF, 0x80FFFFFF,
                                         0xFFFFFFFF, 0x40FFFFFF, 0x00FFFFFF};
    const std::vector<uint32_t> patch = {0xFF00FF00};
    // The flag picks the 3 x 2 glyph when true and the single-pixel opaque patch when false;
    // position and colour are passed to the blit as they stand.
    struct Blit {
        bool glyph;
        int x, y;
        int mode;
        Color color;
    };
    const Color white = Color::White, tint(255, 200, 100, 180);
    struct Case {
        const char* name;
        std::vector<uint32_t> picture; // 8 x 2; none for a new picture, whose pixels are still to be made
        std::vector<Blit> blits;
    };
    // Pictures are listed row by row, so index 15 is (7, 1) and index 9 is (1, 1). In the case of
    // the later clear pixel, the patch at (0, 0) covers one and leaves the one at index 15, so the
    // has-transparency flag must survive the first blit and fall after the second. Updating the
    // flag from the drawn area alone would get this wrong.
    const Case cases[] = {
        {"glyphs on a new picture",
         {},
         {{true, 0, 0, DrawMode_Normal, white},
          {true, 4, 0, DrawMode_Normal, tint},
          {false, 0, 0, DrawMode_Normal, white}}},
        {"glyphs on a clear picture",
         std::vector<uint32_t>(16, C),
         {{true, 0, 0, DrawMode_Normal, white},
          {true, 3, 0, DrawMode_Normal, tint},
          {true, 5, 0, DrawMode_Normal, white}}},
        {"the only clear pixel covered",
         {O, O, O, C, O, O, O, O, O, O, O, O, O, O, O, O},
         {{false, 3, 0, DrawMode_Normal, white}, {true, 1, 0, DrawMode_Normal, white}}},
        {"the first clear pixel covered, a later one left",
         {C, O, O, O, O, O, O, O, O, O, O, O, O, O, O, C},
         {{false, 0, 0, DrawMode_Normal, white}, {false, 7, 1, DrawMode_Normal, white}}},
        {"the only partly clear pixel covered",
         {O, O, P, O, O, O, O, O, O, C, O, O, O, O, O, O},
         {{false, 2, 0, DrawMode_Normal, white}, {true, 5, 0, DrawMode_Normal, tint}}},
        {"the first partly clear pixel covered, a later one left",
         {C, P, O, O, O, O, O, O, O, O, O, O, O, O, P, O},
         {{false, 1, 0, DrawMode_Normal, white}, {false, 6, 1, DrawMode_Normal, white}}},
        {"a clear pixel under the glyph's clear corner",
         {O, O, O, O, C, O, O, O, O, O, O, O, O, O, O, O},
         {{true, 4, 0, DrawMode_Normal, white}, {false, 4, 0, DrawMode_Normal, white}}},
        {"additive glyphs over partly clear pixels",
         std::vector<uint32_t>(16, P),
         {{true, 0, 0, DrawMode_Additive, tint},
          {true, 2, 0, DrawMode_Additive, white},
          {false, 7, 1, DrawMode_Normal, white}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayFixture fixture;
        ASSERT_EQ(fixture.InitWindowed(Format::F8888), DDInterface::RESULT_OK);
        // Two equal targets: the first takes the blits as a program would, the second is made to
        // read its pixels in full around each blit and so serves as the reference.
        auto image = fixture.MakeImage(8, 2, c.picture);
        auto whole = fixture.MakeImage(8, 2, c.picture);
        if (c.picture.empty()) {
            // Create gives a size without supplying pixels, so the first blit also has to cope
            // with a picture whose pixels are still to be made.
            image->Create(8, 2);
            whole->Create(8, 2);
        }
        auto glyphImage = fixture.MakeImage(3, 2, glyph);
        auto patchImage = fixture.MakeImage(1, 1, patch);
        for (size_t i = 0; i < c.blits.size(); ++i) {
            const Blit& blit = c.blits[i];
            DDImage* source = blit.glyph ? glyphImage.get() : patchImage.get();
            const TRect<float> rect(0, 0, float(source->GetWidth()), float(source->GetHeight()));
            image->Blt(source, blit.x, blit.y, rect, blit.color, blit.mode);
            // Marking the bits as changed and the flags as not taken from them makes the
            // reference's next commit look at the whole picture instead of carrying flags over.
            whole->mBitsChanged = true;
            whole->mFlagsFromBits = false;
            whole->Blt(source, blit.x, blit.y, rect, blit.color, blit.mode);
            image->CommitBits();
            // The blit may have updated both members itself, so they are set again before the
            // commit that follows it.
            whole->mBitsChanged = true;
            whole->mFlagsFromBits = false;
            whole->CommitBits();
            EXPECT_EQ(image->mHasTrans, whole->mHasTrans) << "blit " << i;
            EXPECT_EQ(image->mHasAlpha, whole->mHasAlpha) << "blit " << i;
            // Comparing pixels as well as flags catches a wrong flag that sent the blit down
            // another way, even if the flags agree again afterwards. 16 is the full 8 x 2 picture.
            EXPECT_EQ(std::vector<uint32_t>(image->GetBits(), image->GetBits() + 16),
                      std::vector<uint32_t>(whole->GetBits(), whole->GetBits() + 16))
                << "blit " << i;
        }
    }
}

// A new picture's flags are committed before its pixels are made, as clear; its surface is built
// and read back instead (opaque black in 8888, the key in 565). The commit after a blit reads the
// read-back pixels, and the next drawing takes its way by what they hold.
TEST(DDImage, PixelsReadBackFromTheSurfaceAreReadAtTheNextCommit)
{
    struct Case {
        Format format;
        std::vector<uint32_t> blitted;
        bool hasTrans;
        std::vector<uint32_t> filled;
    };
    // Blitting turns 0x20, 0xC0 and 0x40 into 0x1F, 0xBF and 0x3F, as value * 255 >> 8 gives: 0x20
    // * 255 is 8160, and 8160 >> 8 is 31. In the filled rows, the clear pixels of the 565 case end
    // with alpha 0x4D, the fill's own 77, while the black ones of the 8888 case were opaque and
    // stay so.
    const Case cases[] = {
        {Format::F8888,
         {0xFF000000, 0xFF000000, 0xFF1FBF3F, 0xFF7F0000},
         false,
         {0xFF3C1E0F, 0xFF3C1E0F, 0xFF51A33B, 0xFF941E0F}},
        {Format::F565,
         {0x00000000, 0x00000000, 0xFF1FBF3F, 0xFF7F0000},
         true,
         {0x4DC86232, 0x4DC86232, 0xFF52A33B, 0xFF951D0F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FormatName(c.format));
        DisplayFixture fixture;
        ASSERT_EQ(fixture.InitWindowed(c.format), DDInterface::RESULT_OK);
        DDImage image(fixture.display.get());
        image.Create(4, 1);
        // This commit comes before any pixels exist, and what it concludes about the picture is
        // out of date once the surface has been built and read back.
        image.CommitBits();
        ASSERT_TRUE(image.EnsureSurface());
        // GetBits makes the memory pixels from the surface here, which sets up the state under
        // test: pixels present, but not yet looked at by a commit.
        ASSERT_NE(image.GetBits(), nullptr);
        auto source = fixture.MakeImage(2, 1, {0xFF20C040, 0xFF800000});
        image.Blt(source.get(), 2, 0, TRect<float>(0, 0, 2, 1), Color::White, DrawMode_Normal);
        // The blit touched columns 2 and 3 only. The flags must also take in columns 0 and 1,
        // which came from the surface.
        image.CommitBits();
        EXPECT_EQ(std::vector<uint32_t>(image.GetBits(), image.GetBits() + 4), c.blitted);
        EXPECT_EQ(image.mHasTrans, c.hasTrans);
        EXPECT_FALSE(image.mHasAlpha);

        // An opaque picture is filled on its surface, one with clear pixels in memory.
        image.FillRect(TRect<float>(0, 0, 4, 1), Color(201, 99, 51, 77), DrawMode_Normal);
        EXPECT_EQ(image.mSurface != nullptr, !c.hasTrans);
        EXPECT_EQ(std::vector<uint32_t>(image.GetBits(), image.GetBits() + 4), c.filled);
    }
}

// The has-transparency and has-alpha flags that a read of every pixel gives.
std::pair<bool, bool> FlagsOfPixels(const uint32_t* pixels, size_t count)
{
    // The two flags are independent, so a picture may have both. Alpha 0 counts as clear only, 1
    // to 254 as partial only, and 255 as neither; an empty run gives false for both.
    bool clear = false, partial = false;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t alpha = pixels[i] >> 24;
        clear = clear || alpha == 0;
        partial = partial || (alpha != 0 && alpha != 255);
    }
    return {clear, partial};
}

// What holds an image's picture, looked at without making anything: its pixels, else its colour
// table's colours, else its surface's words, else its native words; none while nothing does.
std::vector<uint32_t> HeldPicture(const MemoryImage& image)
{
    const size_t count = size_t(image.mWidth) * size_t(image.mHeight);
    std::vector<uint32_t> words;
    // Null for a plain memory image, which then skips the surface branch.
    const auto* surfaceImage = dynamic_cast<const DDImage*>(&image);
    // Members are read directly because GetBits would make a memory copy and so change the very
    // state being compared. The words are left in their holder's own format, so two results
    // compare sensibly when both images keep the picture in the same place.
    if (image.mBits) {
        words.assign(image.mBits.get(), image.mBits.get() + count);
    } else if (image.mColorTable) {
        for (size_t i = 0; i < count; ++i)
            words.push_back(image.mColorTable[image.mColorIndices[i]]);
    } else if (surfaceImage && surfaceImage->mSurface) {
        for (int y = 0; y < image.mHeight; ++y)
            for (int x = 0; x < image.mWidth; ++x)
                words.push_back(DisplayFixture::SurfacePixel(*surfaceImage->mSurface, x, y));
    } else if (image.mNativeAlphaData) {
        words.assign(image.mNativeAlphaData.get(), image.mNativeAlphaData.get() + count);
    }
    return words;
}

// Blits, fills, commits and the other calls that make or drop the pixels, drawn at random on
// memory and surface images in every display format, beside a reference that keeps its flags
// from one commit to the next and reads every pixel at each commit that reads (a blit sees the
// flags of the last commit, as the reference's do). After every call the image holds the
// reference's picture and flags, and after each commit that reads, the flags of its pixels.
TEST(ImageFlags, RandomDrawingMatchesAReferenceThatReadsEveryPixelAtEachCommit)
{
    constexpr int kWidth = 8, kHeight = 4;
    const Color blitColors[] = {Color::White, Color(255, 255, 255, 128), Color(200, 100, 50),
                                Color(30, 200, 90, 77)};
    const Color fillColors[] = {Color(10, 120, 240), Color(250, 60, 5, 100), Color(0, 0, 0, 200)};
    // Counts the full flag checks that really ran. The calls are random, so without this the
    // strongest check could quietly be skipped throughout.
    int wholeReads = 0;
    for (const Format format : {Format::F8888, Format::F565, Format::F555}) {
        DisplayFixture fixture;
        ASSERT_EQ(fixture.InitWindowed(format), DDInterface::RESULT_OK);
        for (const bool surfaceImages : {false, true}) {
            for (const uint32_t seed : {1u, 2u, 3u, 4u}) {
                // Fixed seeds, so a failing sequence comes up again when the test is rerun.
                std::mt19937 random(seed);
                // Opaque pixels (mix 0), some of them clear (1) or partly clear (2), or a third
                // of each (3): a flag's only pixels are often drawn over.
                const auto randomPixels = [&random](int count, int mix) {
                    std::vector<uint32_t> pixels(static_cast<size_t>(count));
                    for (uint32_t& pixel : pixels) {
                        // Both numbers are drawn for every pixel whether used or not. The partial
                        // value lies between 1 and 254, so it can be mistaken neither for clear
                        // nor for opaque. With mix 1 or 2, 3 rolls of 24 give the special alpha,
                        // one pixel in eight on average.
                        const uint32_t roll = random() % 24, partial = 1 + random() % 254;
                        uint32_t alpha = 255;
                        if (mix == 1 || mix == 2)
                            alpha = roll >= 3 ? 255 : mix == 1 ? 0 : partial;
                        else if (mix == 3)
                            alpha = roll < 8 ? 0 : roll < 16 ? 255 : partial;
                        pixel = alpha << 24 | (random() & 0xFFFFFF);
                    }
                    return pixels;
                };
                // Seeds 1 to 4 give mixes 1, 2, 3 and 0, so each kind of starting picture is used
                // once per format and image type.
                const std::vector<uint32_t> start = randomPixels(kWidth * kHeight, int(seed % 4));
                // Sizes match the sources built below: 3 x 2 for the mixed one, 4 x 3 for the one
                // with clear pixels and 5 x 1 for the opaque one.
                const std::vector<uint32_t> mixed = randomPixels(6, 3), keyed = randomPixels(12, 1),
                                            opaque = randomPixels(5, 0);
                // Each image draws from sources of its own, so that neither changes the other's.
                struct Drawn {
                    std::unique_ptr<MemoryImage> image;
                    std::vector<std::unique_ptr<MemoryImage>> sources;
                };
                // Called twice with the same pixel arrays, so the tested image and the reference
                // start out equal. Sources are kept in a fixed order because a blit picks them by
                // index.
                const auto makeDrawn = [&] {
                    Drawn drawn;
                    if (surfaceImages)
                        drawn.image = std::make_unique<DDImage>(fixture.display.get());
                    else
                        drawn.image = std::make_unique<MemoryImage>(&fixture.host);
                    drawn.image->SetBits(start.data(), kWidth, kHeight, true);
                    auto memorySource = std::make_unique<MemoryImage>(&fixture.host);
                    memorySource->SetBits(mixed.data(), 3, 2, true);
                    auto surfaceSource = fixture.MakeImage(4, 3, keyed);
                    // This source starts with a surface and the opaque one without, so blits read
                    // from both kinds of holder.
                    surfaceSource->EnsureSurface();
                    auto opaqueSource = fixture.MakeImage(5, 1, opaque);
                    drawn.sources.push_back(std::move(memorySource));
                    drawn.sources.push_back(std::move(surfaceSource));
                    drawn.sources.push_back(std::move(opaqueSource));
                    return drawn;
                };
                Drawn tested = makeDrawn(), reference = makeDrawn();
                MemoryImage& image = *tested.image;
                MemoryImage& model = *reference.image;
                std::string calls;
                // The loop ends at the first failing step, since later steps would merely repeat
                // the difference. HasFailure stays true for the whole test, so the runs after it
                // take no steps either.
                for (int step = 0; step < 60 && !HasFailure(); ++step) {
                    // The reference reads every pixel whenever it commits.
                    model.mFlagsFromBits = false;
                    const auto rect = [&random](int width, int height) {
                        // The corner lies inside the given size and the extents reach from 1 to
                        // what is left of it: with width 8 and x 5, the width is 1, 2 or 3. The
                        // rectangle is therefore neither empty nor out of bounds.
                        const int x = int(random() % uint32_t(width)), y = int(random() % uint32_t(height));
                        return TRect<int>(x, y, 1 + int(random() % uint32_t(width - x)),
                                          1 + int(random() % uint32_t(height - y)));
                    };
                    // The limits below are running totals out of 100: 36 blits, 10 fills, 3
                    // clears, 18 commits, 7 reads, 9 surface or native builds, 4 purges, 2 palette
                    // conversions, 6 creates and 5 pixel sets.
                    const uint32_t call = random() % 100;
                    // The call is put together once, with its random choices captured by value,
                    // and then run on both images. Drawing a random number inside the lambda would
                    // give the two images different calls.
                    std::function<void(Drawn&)> draw;
                    bool commit = false;
                    if (call < 36) {
                        // A blit of part of a source, or, on a memory image, of the image itself.
                        const size_t index = random() % (tested.sources.size() + (surfaceImages ? 0 : 1));
                        const MemoryImage& size =
                            index < tested.sources.size() ? *tested.sources[index] : image;
                        const TRect<int> from = rect(size.mWidth, size.mHeight);
                        // The +1 admits the last position that fits. Sources are at most as large
                        // as the target, so the modulus is at least 1 and the blit stays inside.
                        const int x = int(random() % uint32_t(kWidth - from.mWidth + 1));
                        const int y = int(random() % uint32_t(kHeight - from.mHeight + 1));
                        const Color color = blitColors[random() % 4];
                        const int mode = random() % 4 == 0 ? DrawMode_Additive : DrawMode_Normal;
                        calls += "blit ";
                        draw = [=](Drawn& d) {
                            // The source is looked up in the image set passed in, so a self-blit
                            // reads the tested image in one run and the reference in the other.
                            MemoryImage* source =
                                index < d.sources.size() ? d.sources[index].get() : d.image.get();
                            d.image->Blt(source, x, y,
                                         TRect<float>(float(from.mX), float(from.mY), float(from.mWidth),
                                                      float(from.mHeight)),
                                         color, mode);
                        };
                    } else if (call < 46) {
                        const TRect<int> area = rect(kWidth, kHeight);
                        const Color color = fillColors[random() % 3];
                        const int mode = random() % 3 == 0 ? DrawMode_Additive : DrawMode_Normal;
                        calls += "fill ";
                        draw = [=](Drawn& d) {
                            d.image->FillRect(TRect<float>(float(area.mX), float(area.mY), float(area.mWidth),
                                                           float(area.mHeight)),
                                              color, mode);
                        };
                    } else if (call < 49) {
                        const TRect<int> area = rect(kWidth, kHeight);
                        calls += "clear ";
                        draw = [=](Drawn& d) {
                            d.image->ClearRect(TRect<float>(float(area.mX), float(area.mY),
                                                            float(area.mWidth), float(area.mHeight)));
                        };
                    } else if (call < 67) {
                        calls += "commit ";
                        commit = true;
                        draw = [](Drawn& d) { d.image->CommitBits(); };
                    } else if (call < 74) {
                        calls += "get ";
                        draw = [](Drawn& d) { d.image->GetBits(); };
                    } else if (call < 83) {
                        calls += surfaceImages ? "surface " : "native ";
                        draw = [surfaceImages](Drawn& d) {
                            // Surfaces exist on DDImage alone, and the cast is valid because
                            // surfaceImages decided which type was made. A memory image converts
                            // to the host display's native words instead.
                            if (surfaceImages)
                                static_cast<DDImage&>(*d.image).EnsureSurface();
                            else
                                d.image->GetNativeBits(d.image->GetHostDisplay());
                        };
                    } else if (call < 87) {
                        calls += "purge ";
                        draw = [](Drawn& d) { d.image->PurgeBits(); };
                    } else if (call < 89) {
                        calls += "palettize ";
                        draw = [](Drawn& d) { d.image->Palletize(); };
                    } else if (call < 95) {
                        calls += "create ";
                        draw = [](Drawn& d) { d.image->Create(kWidth, kHeight); };
                    } else {
                        const std::vector<uint32_t> pixels =
                            randomPixels(kWidth * kHeight, int(random() % 4));
                        // Half of these calls leave the new pixels uncommitted, so the following
                        // calls work with flags that belong to the previous picture.
                        const bool commitToo = random() % 2 == 0;
                        calls += "set ";
                        draw = [=](Drawn& d) { d.image->SetBits(pixels.data(), kWidth, kHeight, commitToo); };
                    }
                    const auto* modelSurface = dynamic_cast<const DDImage*>(&model);
                    // Must be worked out before the calls run, because they may change the members
                    // it looks at. A commit has no pixels to read unless the bits changed, and a
                    // forced mode or an existing surface also rules the full check out.
                    const bool readsWhole = commit && model.mBitsChanged && !model.mForcedMode &&
                                            !(modelSurface && modelSurface->mSurface);
                    draw(tested);
                    draw(reference);
                    const std::string where = std::string(FormatName(format)) +
                                              (surfaceImages ? " surface image" : " memory image") +
                                              ", seed " + std::to_string(seed) + ": " + calls;
                    // Checked after every call, not just after commits: between commits the flags
                    // may be out of date, but both images must then be out of date in the same
                    // way.
                    EXPECT_EQ(image.mHasTrans, model.mHasTrans) << where;
                    EXPECT_EQ(image.mHasAlpha, model.mHasAlpha) << where;
                    EXPECT_EQ(HeldPicture(image), HeldPicture(model)) << where;
                    // A picture that is not held as pixels has nothing to count here, so such a
                    // commit is left out of the total.
                    if (readsWhole && image.mBits) {
                        ++wholeReads;
                        const auto [hasTrans, hasAlpha] =
                            FlagsOfPixels(image.mBits.get(), size_t(kWidth) * size_t(kHeight));
                        EXPECT_EQ(image.mHasTrans, hasTrans) << where;
                        EXPECT_EQ(image.mHasAlpha, hasAlpha) << where;
                    }
                }
            }
        }
    }
    EXPECT_GT(wholeReads, 50);
}

// Follows one picture as it moves between surface and memory. The holder that was written last is
// the true one, and the other has to be dropped or made anew.
TEST(DDImage, BitsChangedAndPurgeDecideWhatHoldsThePicture)
{
    DisplayFixture fixture;
    ASSERT_EQ(fixture.InitWindowed(Format::F8888), DDInterface::RESULT_OK);
    auto image = fixture.MakeFilledImage(4, 4, 0xFF336699);
    image->FillRect(TRect<float>(0, 0, 1, 1), Color(255, 0, 0), DrawMode_Normal);
    ASSERT_NE(image->mSurface, nullptr);
    // The fill went to the surface, so the pixels from before it are out of date and no longer
    // kept.
    EXPECT_EQ(image->mBits, nullptr);
    uint32_t* bits = image->GetBits();
    ASSERT_NE(bits, nullptr);
    // Read back from the surface, the red is 0xFE and not 0xFF: the surface fill loses one step,
    // as 255 * 255 >> 8 = 254 gives.
    EXPECT_EQ(bits[0], 0xFFFE0000u);
    bits[1] = 0xFF00FF00;
    // The image cannot notice a write through the pointer, so the caller has to report it. The
    // surface lacks the green pixel and is dropped; without this call it would still hold the old
    // picture.
    image->BitsChanged();
    EXPECT_EQ(image->mSurface, nullptr);

    image->PurgeBits();
    // Purging moves the picture to a surface built from the current pixels, which is why the green
    // pixel written by hand is still there when it is read back below.
    EXPECT_NE(image->mSurface, nullptr);
    EXPECT_EQ(image->mBits, nullptr);
    EXPECT_EQ(image->mColorTable, nullptr);
    EXPECT_EQ(image->GetBits()[1], 0xFF00FF00u);

    // With the 3-D flag the memory image's purge runs and the surface goes.
    fixture.display->mIs3D = true;
    image->PurgeBits();
    EXPECT_EQ(image->mSurface, nullptr);
}

// A blit between surfaces has to work while the caller holds a lock on the target, and must leave
// the count and the surface's state as it found them. The caller's own unlock at the end then
// still has a lock to release.
TEST(DDImage, SurfaceBlitUnderAHeldLockKeepsTheLock)
{
    DisplayFixture fixture;
    ASSERT_EQ(fixture.InitWindowed(Format::F565), DDInterface::RESULT_OK);
    auto dest = fixture.MakeFilledImage(4, 2, 0xFF0000FF);
    auto source = fixture.MakeImage(2, 1, {0x00000000, 0xFFFF0000});
    ASSERT_TRUE(source->EnsureSurface());
    ASSERT_TRUE(dest->LockSurface());
    dest->Blt(source.get(), 1, 1, TRect<float>(0, 0, 2, 1), Color::White, DrawMode_Normal);
    EXPECT_EQ(dest->mLockCount, 1);
    EXPECT_TRUE(dest->mSurface->IsLocked());
    // The clear pixel went to (1, 1) and left the blue of the target in place. The opaque red
    // beside it was copied, so the colour key was honoured.
    EXPECT_EQ(DisplayFixture::SurfacePixel(*dest->mSurface, 1, 1), 0x001Fu) << "key pixel left out";
    EXPECT_EQ(DisplayFixture::SurfacePixel(*dest->mSurface, 2, 1), 0xF800u);
    dest->UnlockSurface();
}

// First, a rotated blit of a fully clear picture must not alter the target, even by rounding.
// Second, a target with partial alpha must be drawn in memory and end up without a surface.
TEST(DDImageTransforms, RotatedBlitKeepsUncoveredPixelsAndAlphaImagesInMemory)
{
    for (const Format format : {Format::F565, Format::F555}) {
        DisplayFixture fixture;
        ASSERT_EQ(fixture.InitWindowed(format), DDInterface::RESULT_OK);
        auto image = fixture.MakeImage(3, 1, {0xFF123456, 0xFFABCDEF, 0xFF000000});
        ASSERT_TRUE(image->EnsureSurface());
        // Leaves the surface as the one copy, so any trip through memory during the blit has to
        // give back the same 16-bit words.
        image->DropMemoryCopies();
        std::vector<uint32_t> before;
        // The comparison is with the surface words rather than the source colours, since a colour
        // such as 0x123456 has already lost its low bits in a 16-bit format.
        for (int x = 0; x < 3; ++x)
            before.push_back(DisplayFixture::SurfacePixel(*image->mSurface, x, 0));
        auto clear = fixture.MakeFilledImage(4, 4, 0x00FFFFFF);
        image->BltRotated(clear.get(), 0, 0, TRect<float>(0, 0, 4, 4), TRect<float>(0, 0, 3, 1), Color::White,
                          DrawMode_Normal, 0.5, 2, 2);
        // The blit may have moved the picture to memory, so a surface is made sure of before its
        // words are read.
        ASSERT_TRUE(image->EnsureSurface());
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(DisplayFixture::SurfacePixel(*image->mSurface, x, 0), before[size_t(x)])
                << FormatName(format);
    }
    DisplayFixture fixture;
    ASSERT_EQ(fixture.InitWindowed(Format::F8888), DDInterface::RESULT_OK);
    auto alpha = fixture.MakeFilledImage(8, 8, 0x80000000);
    auto source = fixture.MakeFilledImage(8, 8, 0xFFFFFFFF);
    alpha->BltRotated(source.get(), 0, 0, TRect<float>(0, 0, 8, 8), TRect<float>(0, 0, 8, 8), Color::White,
                      DrawMode_Normal, 0.0, 0, 0);
    EXPECT_EQ(alpha->mSurface, nullptr);
    // Index 9 is (1, 1), one pixel in from the corner of the 8 x 8 source, so its edge cannot be
    // the reason for a change.
    EXPECT_NE(alpha->GetBits()[9], 0x80000000u);
}

// The lock counter shows which way was taken: a blit between surfaces locks nothing, while the
// software stretch locks the target once.
TEST(DDImageTransforms, FastStretchOfASurfaceImageIsOneSurfaceBlit)
{
    DisplayFixture fixture;
    ASSERT_EQ(fixture.InitWindowed(Format::F565, 4), DDInterface::RESULT_OK);
    SurfaceFaults& faults = *fixture.display->mSurfaceFactory.mFaults;
    auto dest = fixture.MakeFilledImage(8, 8, 0xFF000000);
    auto source = fixture.MakeImage(2, 1, {0xFFFF0000, 0xFF0000FF});
    ASSERT_TRUE(dest->EnsureSurface());
    ASSERT_TRUE(source->EnsureSurface());

    // Noted after both surfaces are built, since building them takes locks as well.
    const int locks = faults.mLocks;
    dest->StretchBlt(source.get(), TRect<float>(0, 0, 4, 2), TRect<float>(0, 0, 2, 1),
                     TRect<float>(0, 0, 8, 8), Color::White, DrawMode_Normal, true);
    EXPECT_EQ(faults.mLocks, locks) << "no lock: the surfaces were blitted";
    // From 2 x 1 to 4 x 2, each source pixel covers a 2 x 2 block: x 0 and 1 are red, x 2 and 3
    // blue.
    EXPECT_EQ(DisplayFixture::SurfacePixel(*dest->mSurface, 1, 1), 0xF800u);
    EXPECT_EQ(DisplayFixture::SurfacePixel(*dest->mSurface, 2, 0), 0x001Fu);

    dest->StretchBlt(source.get(), TRect<float>(0, 2, 4, 2), TRect<float>(0, 0, 2, 1),
                     TRect<float>(0, 0, 8, 8), Color(128, 128, 128), DrawMode_Normal, true);
    EXPECT_EQ(faults.mLocks, locks + 1) << "a tint takes the software stretch on the locked surface";
    // Tinted by 128, the red drops to about half, 15 of 31, and 15 << 11 is 0x7800.
    EXPECT_EQ(DisplayFixture::SurfacePixel(*dest->mSurface, 0, 2), 0x7800u);
    EXPECT_EQ(dest->mBits, nullptr);
}

// The filtered stretch makes its picture first and hands it to the blit routine for the mode. Tint
// and additive mixing are therefore the blit's work, and just one routine shows up in the record.
TEST(DDImageTransforms, FilteredStretchComesInThroughABlit)
{
    DisplayFixture fixture;
    ASSERT_EQ(fixture.InitWindowed(Format::F8888), DDInterface::RESULT_OK);
    RecordingDDImage dest(fixture.display.get());
    const std::vector<uint32_t> black(64, 0xFF000000);
    dest.SetBits(black.data(), 8, 8, true);
    auto source = fixture.MakeFilledImage(2, 2, 0xFF404040);
    dest.StretchBlt(source.get(), TRect<float>(0, 0, 4, 4), TRect<float>(0, 0, 2, 2),
                    TRect<float>(0, 0, 8, 8), Color(255, 0, 0), DrawMode_Additive, false);
    EXPECT_EQ(dest.mRan, "AdditiveBlt");
    const uint32_t added = DisplayFixture::SurfacePixel(*dest.mSurface, 1, 1);
    // Black plus a grey tinted with pure red changes the red channel alone. The red should come
    // near 0x40, and the limit of 0x30 leaves room for filtering and rounding.
    EXPECT_EQ(added & 0xFFFF, 0u) << "only red is added";
    EXPECT_GT(added >> 16, 0x30u);
}

// A filtered stretch onto a surface draws what the blit of its filtered picture
// draws, in every surface format, for an opaque source, one with clear pixels
// and one with partial alpha, reduced, enlarged and clipped, twice in a row
// (the second stretch reuses the first one's picture).
TEST(DDImageTransforms, FilteredStretchOntoASurfaceIsTheBlitOfItsFilteredPicture)
{
    std::vector<uint32_t> opaque(24 * 18);
    // The multiplication spreads the colours so that neighbours differ and a wrong filter position
    // shows up. The alpha byte is forced to 255 whatever the product holds there.
    for (size_t i = 0; i < opaque.size(); ++i)
        opaque[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    std::vector<uint32_t> keyed = opaque;
    // Steps of 5 in rows of 24 move the clear pixels sideways from row to row: x 0, 5, 10 in the
    // first row, x 1, 6, 11 in the second. They lie alone among opaque pixels, so filtering mixes
    // them into partial alpha.
    for (size_t i = 0; i < keyed.size(); i += 5)
        keyed[i] = 0;
    // Clear only in whole 4 x 4 blocks, so the halved picture has clear pixels and no partial ones.
    std::vector<uint32_t> blocks = opaque;
    for (size_t i = 0; i < blocks.size(); ++i)
        if ((i % 24) / 4 % 2 == 0 && (i / 24) / 4 % 2 == 1)
            blocks[i] = 0;
    const struct {
        const char* what;
        const std::vector<uint32_t>* pixels;
    } sources[] = {{"opaque", &opaque}, {"clear pixels", &keyed}, {"clear blocks", &blocks}};
    // The first stretch halves 24 x 18 to 12 x 9 and the second enlarges it. The third runs from x
    // -5 to 25 and y 4 to 24; the clip ends at x 21 and y 22, so the left, right and bottom are
    // cut and x 1 to 21, y 4 to 22 remain.
    const struct {
        TRect<float> dest;
        TRect<float> clip;
    } stretches[] = {
        {TRect<float>(2, 3, 12, 9), TRect<float>(0, 0, 32, 32)},
        {TRect<float>(0, 0, 31, 27), TRect<float>(0, 0, 32, 32)},
        {TRect<float>(-5, 4, 30, 20), TRect<float>(1, 2, 20, 20)},
    };
    for (const Format format : {Format::F8888, Format::F565, Format::F555}) {
        DisplayFixture fixture;
        ASSERT_EQ(fixture.InitWindowed(format, 4), DDInterface::RESULT_OK);
        for (const auto& source : sources) {
            for (const auto& stretch : stretches) {
                SCOPED_TRACE(std::string(FormatName(format)) + ", " + source.what + ", dest x " +
                             std::to_string(stretch.dest.mX) + " width " + std::to_string(stretch.dest.mWidth));
                auto image = fixture.MakeImage(24, 18, *source.pixels);
                auto direct = fixture.MakeFilledImage(32, 32, 0xFF336699);
                auto blitted = fixture.MakeFilledImage(32, 32, 0xFF336699);
                ASSERT_TRUE(direct->EnsureSurface());
                ASSERT_TRUE(blitted->EnsureSurface());
                TRect<double> from;
                TRect<float> to;
                // Gives the visible part of the target and the matching part of the source. The
                // source rectangle is in doubles because clipping can start it inside a pixel:
                // cutting 6 target columns at 24 / 30 source pixels each moves it by 4.8.
                ASSERT_TRUE(MemoryImage::ClipStretchRects(TRect<float>(0, 0, 24, 18), stretch.clip, stretch.dest,
                                                          from, to));
                const TRect<int> area = FloatRectToIntRect(to);
                MemoryImage filtered;
                filtered.Create(area.mWidth, area.mHeight);
                // The reference picture is made at its own origin and then blitted to the visible
                // area, which is the two-step drawing that the direct stretch has to equal.
                filtered.SlowStretchBlt(image.get(), TRect<float>(0, 0, float(area.mWidth), float(area.mHeight)),
                                        from);
                blitted->Blt(&filtered, area.mX, area.mY,
                             TRect<float>(0, 0, float(area.mWidth), float(area.mHeight)), Color::White,
                             DrawMode_Normal);
                // Drawing over itself with partly clear pixels changes the target a second time,
                // so the number of passes matters to the result.
                for (int pass = 0; pass < 2; ++pass)
                    direct->StretchBlt(image.get(), stretch.dest, TRect<float>(0, 0, 24, 18), stretch.clip,
                                       Color::White, DrawMode_Normal, false);
                // Twice over the same place: the blit is made twice too.
                blitted->Blt(&filtered, area.mX, area.mY,
                             TRect<float>(0, 0, float(area.mWidth), float(area.mHeight)), Color::White,
                             DrawMode_Normal);
                for (int y = 0; y < 32; ++y)
                    for (int x = 0; x < 32; ++x)
                        ASSERT_EQ(DisplayFixture::SurfacePixel(*direct->mSurface, x, y),
                                  DisplayFixture::SurfacePixel(*blitted->mSurface, x, y))
                            << x << "," << y;
            }
        }
    }
}

// In a mirrored stretch the rightmost target column reads the first source column. A target one
// column wide is also its own rightmost column, so it must show red, the first colour, and not
// blue, the last.
TEST(DDImageTransforms, MirroredStretchOfOneColumnReadsTheFirstSourceColumn)
{
    DisplayFixture fixture;
    ASSERT_EQ(fixture.InitWindowed(Format::F8888, 4), DDInterface::RESULT_OK);
    auto dest = fixture.MakeFilledImage(4, 1, 0xFF000000);
    auto source = fixture.MakeImage(3, 1, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF});
    dest->StretchBltMirror(source.get(), TRect<float>(1, 0, 1, 1), TRect<float>(0, 0, 3, 1),
                           TRect<float>(0, 0, 4, 1), Color::White, DrawMode_Normal, true);
    // The target was given no surface beforehand, so the stretch had to make one. The word still
    // has its top byte because this stretch writes the source word whole.
    EXPECT_EQ(DisplayFixture::SurfacePixel(*dest->mSurface, 1, 0), 0xFFFF0000u);

    // Mirrored across two columns: the right one reads the source's first column.
    dest->StretchBltMirror(source.get(), TRect<float>(2, 0, 2, 1), TRect<float>(0, 0, 2, 1),
                           TRect<float>(0, 0, 4, 1), Color::White, DrawMode_Normal, true);
    EXPECT_EQ(DisplayFixture::SurfacePixel(*dest->mSurface, 3, 0), 0xFFFF0000u);
    EXPECT_EQ(DisplayFixture::SurfacePixel(*dest->mSurface, 2, 0), 0xFF00FF00u);
}

// The drawing must stay on the surface that was there before the call, with no memory copy left
// behind, and opaque white must arrive with all 16 bits set. The triangle table is set up before
// the blit.
TEST(DDImageTransforms, MatrixBlitDrawsOnTheSurface)
{
    InitSoftwareTriangleTable();
    DisplayFixture fixture;
    ASSERT_EQ(fixture.InitWindowed(Format::F565, 4), DDInterface::RESULT_OK);
    auto dest = fixture.MakeFilledImage(8, 8, 0xFF000000);
    ASSERT_TRUE(dest->EnsureSurface());
    auto source = fixture.MakeFilledImage(4, 4, 0xFFFFFFFF);
    LumeMatrix3 identity;
    identity.LoadIdentity();
    dest->BltMatrix(source.get(), 4, 4, identity, TRect<float>(0, 0, 8, 8), Color::White, DrawMode_Normal,
                    TRect<float>(0, 0, 4, 4), false);
    ASSERT_NE(dest->mSurface, nullptr) << "the surface drawn on is kept";
    EXPECT_EQ(dest->mBits, nullptr);
    EXPECT_EQ(DisplayFixture::SurfacePixel(*dest->mSurface, 4, 4), 0xFFFFu);
}

// The 565 and 555 layouts are not the only 16-bit ones a surface may have. For another layout,
// colours must be mixed channel by channel by its masks, both in a blit with alpha and in a
// smoothed line.
TEST(DDImageTransforms, OtherSixteenBitLayoutsUseThePerChannelRule)
{
    DisplayFixture fixture;
    ASSERT_EQ(fixture.InitWindowed(Format::F565), DDInterface::RESULT_OK);
    // A 4-4-4 layout in RGB order, which no desktop offers.
    const SurfaceFormat format444{16, 0x0F00, 0x00F0, 0x000F};
    // The format for new surfaces and the display's pixel masks are set together, since surfaces
    // would otherwise be made in one layout and filled in another.
    fixture.display->mSurfaceFormat = format444;
    fixture.display->SetPixelFormat(16, 0x0F00, 0x00F0, 0x000F);
    auto dest = fixture.MakeFilledImage(2, 1, 0xFF808080);
    ASSERT_TRUE(dest->EnsureSurface());
    ASSERT_EQ(dest->mSurface->Format(), format444);
    EXPECT_EQ(DisplayFixture::SurfacePixel(*dest->mSurface, 0, 0), 0x0888u);
    MemoryImage source(&fixture.host);
    const uint32_t pixel = 0x80FFFFFF;
    source.SetBits(&pixel, 1, 1, true);
    dest->Blt(&source, 0, 0, TRect<float>(0, 0, 1, 1), Color::White, DrawMode_Normal);
    // White at alpha 0x80 lifts each 4-bit channel from 8 to 12, about halfway to 15. The check on
    // the starting value, 0x0888, comes from keeping the top 4 bits of 0x80.
    EXPECT_EQ(DisplayFixture::SurfacePixel(*dest->mSurface, 0, 0), 0x0CCCu);
    dest->DrawLineAA(0.5, 0.5, 1.5, 0.9, Color::White, DrawMode_Normal);
    // The one-pixel blit did not reach column 1, which therefore still held 0x0888 until the line
    // was drawn.
    EXPECT_NE(DisplayFixture::SurfacePixel(*dest->mSurface, 1, 0), 0x0888u);
}

TEST(DDImageTransforms, RotatedBlitRulesPerFormat)
{
    // An interior pixel of an opaque white source at angle 0 has coverage 254 and channel sums 254 x 255.
    struct Case {
        Format format;
        int mode;
        uint32_t expected;
    };
    // For 8888 in normal mode, 254 * 255 is 64770, and 64770 >> 8 is 253, or 0xFD, over black.
    // Additive mode ends one lower, at 0xFC. In 565 the additive result 0xF7FF has red at 30 of
    // 31, with green and blue full.
    const Case cases[] = {{Format::F8888, DrawMode_Normal, 0x00FDFDFD},
                          {Format::F565, DrawMode_Normal, 0xFFFF},
                          {Format::F555, DrawMode_Normal, 0x7FFF},
                          {Format::F8888, DrawMode_Additive, 0x00FCFCFC},
                          {Format::F565, DrawMode_Additive, 0xF7FF}};
    for (const Case& c : cases) {
        DisplayFixture fixture;
        ASSERT_EQ(fixture.InitWindowed(c.format, 2), DDInterface::RESULT_OK);
        auto dest = fixture.MakeFilledImage(8, 8, 0xFF000000);
        ASSERT_TRUE(dest->EnsureSurface());
        auto source = fixture.MakeFilledImage(6, 6, 0xFFFFFFFF);
        // The 6 x 6 source covers x and y from 1 to 6, so (3, 3) is away from its edges and (0, 0)
        // is outside it.
        dest->BltRotated(source.get(), 1, 1, TRect<float>(0, 0, 6, 6), TRect<float>(0, 0, 8, 8), Color::White,
                         c.mode, 0.0, 0, 0);
        ASSERT_NE(dest->mSurface, nullptr);
        EXPECT_EQ(dest->mBits, nullptr);
        EXPECT_EQ(DisplayFixture::SurfacePixel(*dest->mSurface, 3, 3), c.expected)
            << FormatName(c.format) << " mode " << c.mode;
        EXPECT_EQ(DisplayFixture::SurfacePixel(*dest->mSurface, 0, 0), 0u) << "outside the source";
    }
}

// With no display started, the host falls back to plain memory images, which the failed cast to
// DDImage shows. The caller owns the returned pointer, so it goes straight into a unique_ptr.
TEST(StandaloneDisplayHostTest, WithoutADisplayItMakesMemoryImagesUnderItsOwnLock)
{
    StandaloneDisplayHost host;
    std::unique_ptr<MemoryImage> image(host.CreateEmptySurfaceImage());
    ASSERT_TRUE(image);
    EXPECT_EQ(dynamic_cast<DDImage*>(image.get()), nullptr);
    image->Create(4, 3);
    EXPECT_EQ(image->GetWidth(), 4);
    // An image is entered in its host's set and takes itself out when destroyed, as the reset
    // below shows. The host must therefore outlive its images, which its earlier declaration
    // ensures here.
    EXPECT_EQ(host.mImageSet.count(image.get()), 1u);
    image.reset();
    EXPECT_TRUE(host.mImageSet.empty());
}

} // namespace
} // namespace Lume::Test
