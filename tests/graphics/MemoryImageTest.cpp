/*
 * Exercises in-memory pictures through the public calls and then looks straight at their members,
 * so the checks cover which buffers exist as well as what the pixels are. A picture is loaded
 * uncommitted through Fill, put through a step such as CommitBits, Palletize, PurgeBits or a copy,
 * and read back with GetBits, which makes the 32-bit words again from whatever still holds the
 * picture: colour table, native copy or texture. That is why several tests check mBits for null
 * before calling GetBits, since the call itself changes the state. Conversions that need a display
 * take it as an argument or from a FakeImageHost, whose lists also record registration and dropped
 * 3-D data.
 */
#include "graphics/FakeImageHost.h"

#include "graphics/MemoryImage.h"
#include "graphics/NativeDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <set>
#include <utility>
#include <vector>

namespace Lume {
namespace {

using Test::FakeImageHost;
using Test::ScopedImageHost;

// Copies count words out of a raw pixel pointer so that gtest can compare and print them. Nothing
// checks the length: callers that pass one more than the pixel count do so to include the sentinel
// word stored behind the last pixel.
std::vector<uint32_t> Words(const uint32_t* bits, size_t count)
{
    return std::vector<uint32_t>(bits, bits + count);
}

// The last argument of SetBits is false, so the picture is stored without a commit and its
// transparency flags are still unread. Tests that look at mHasTrans or mHasAlpha must call
// something that reads them first. The vector has to hold at least width * height words, as only
// its pointer is passed on.
void Fill(MemoryImage& image, int width, int height, const std::vector<uint32_t>& pixels)
{
    image.SetBits(pixels.data(), width, height, false);
}

// The bit count comes last here but first in SetPixelFormat.
NativeDisplay MakeDisplay(uint32_t red, uint32_t green, uint32_t blue, int bitCount)
{
    NativeDisplay display;
    display.SetPixelFormat(bitCount, red, green, blue);
    return display;
}

// A channel's width is the number of bits set in its mask and its shift is the position of the
// lowest one: 0x07E0 has six bits starting at bit 5, giving 6 and 5. An empty mask has to give 0
// and 0.
TEST(NativeDisplay, MasksGiveWidthsAndShifts)
{
    struct Case {
        uint32_t red, green, blue;
        int redBits, greenBits, blueBits, redShift, greenShift, blueShift;
    };
    const Case cases[] = {
        {0xFF0000, 0xFF00, 0xFF, 8, 8, 8, 16, 8, 0},
        {0xF800, 0x07E0, 0x1F, 5, 6, 5, 11, 5, 0},
        {0x7C00, 0x03E0, 0x1F, 5, 5, 5, 10, 5, 0},
        {0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The depth is 16 even for the masks of an 8-bit layout, so the widths and shifts can only
        // have come from the masks.
        const NativeDisplay d = MakeDisplay(c.red, c.green, c.blue, 16);
        EXPECT_EQ(d.mRedBits, c.redBits);
        EXPECT_EQ(d.mGreenBits, c.greenBits);
        EXPECT_EQ(d.mBlueBits, c.blueBits);
        EXPECT_EQ(d.mRedShift, c.redShift);
        EXPECT_EQ(d.mGreenShift, c.greenShift);
        EXPECT_EQ(d.mBlueShift, c.blueShift);
    }
}

// Native words premultiply each channel by (alpha + 1) / 256 and narrow it to the
// display's width at its place; the alpha byte stays. Every alpha with every
// channel value, in the 8-bit layout (which has a shortcut of its own) and in 565.
TEST(NativeDisplay, NativeWordsArePremultipliedAndNarrowedForEveryAlpha)
{
    // For a fixed alpha, c runs through 0 to 255, and so do 255 - c and c ^ 0x5A in another order.
    // These 65536 pixels therefore show red, green and blue each value under each alpha, while the
    // three channels mostly differ, so that swapped channels are noticed.
    std::vector<uint32_t> pixels;
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t c = 0; c < 256; ++c)
            pixels.push_back(a << 24 | c << 16 | (255 - c) << 8 | (c ^ 0x5A));
    const struct {
        uint32_t red, green, blue;
        int bits[3], shifts[3];
    } layouts[] = {{0xFF0000, 0xFF00, 0xFF, {8, 8, 8}, {16, 8, 0}}, {0xF800, 0x07E0, 0x1F, {5, 6, 5}, {11, 5, 0}}};
    for (const auto& layout : layouts) {
        NativeDisplay display;
        display.SetPixelFormat(layout.bits[0] == 8 ? 32 : 16, layout.red, layout.green, layout.blue);
        std::vector<uint32_t> native(pixels.size());
        ConvertToNative(display, pixels.data(), native.data(), pixels.size());
        for (size_t i = 0; i < pixels.size(); ++i) {
            const uint32_t p = pixels[i];
            // Worked by hand for alpha 0x80 and channel 0xFF: 255 * 129 >> 8 is 128. An 8-bit
            // channel keeps 128, a 5-bit one narrows it by 3 more bits to 16, and the result then
            // moves to the channel's shift. Channel c is read from bit 16, 8 or 0 of the source
            // word.
            uint32_t expected = p & 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                const uint32_t channel = (p >> (16 - 8 * c)) & 0xFF;
                expected |= ((channel * ((p >> 24) + 1)) >> 8 >> (8 - layout.bits[c])) << layout.shifts[c];
            }
            // ASSERT ends the test at the first wrong word; a broken formula would otherwise
            // report thousands of them.
            ASSERT_EQ(native[i], expected) << std::hex << p << " in a layout of " << layout.bits[1] << "-bit green";
        }
    }
}

// A created picture that has not been committed reports both transparency flags as true, although
// no pixel has been looked at. The thirteenth word read here is the sentinel that follows the 4 *
// 3 pixels.
TEST(MemoryImage, CreateGivesZeroPixelsAndTheSentinel)
{
    MemoryImage image(nullptr);
    image.Create(4, 3);
    std::vector<uint32_t> expected(12, 0u);
    expected.push_back(kBitsSentinel);
    EXPECT_EQ(Words(image.GetBits(), 13), expected);
    EXPECT_TRUE(image.mHasTrans);
    EXPECT_TRUE(image.mHasAlpha);
}

// The vector row routines count on pixel arrays that start on a cache line, however they are made.
TEST(MemoryImage, PixelsStartOnACacheLine)
{
    // The address is taken as a number and has to be a multiple of 64 bytes. The pictures tried
    // have odd widths, and the three arrays come from Create, SetBits and the copy constructor.
    const auto onALine = [](const uint32_t* bits) { return reinterpret_cast<uintptr_t>(bits) % 64 == 0; };
    MemoryImage created(nullptr);
    created.Create(3, 5);
    EXPECT_TRUE(onALine(created.GetBits()));
    MemoryImage set(nullptr);
    const std::vector<uint32_t> pixels(7 * 3, 0xFF00FF00);
    set.SetBits(pixels.data(), 7, 3, true);
    EXPECT_TRUE(onALine(set.GetBits()));
    MemoryImage copy(set);
    EXPECT_TRUE(onALine(copy.GetBits()));
}

// Create has to forget the old pixels and the old flags both when the buffer's size still fits and
// when it does not. 4 x 3 and 6 x 2 are both 12 pixels, 5 x 3 needs 15 and 2 x 2 only 4, which
// also moves the sentinel to another place.
TEST(MemoryImage, CreateOverADrawnPictureStartsEmpty)
{
    // The same pixel count (kept buffer), another shape of it, more and fewer pixels.
    const std::pair<int, int> sizes[] = {{4, 3}, {6, 2}, {5, 3}, {2, 2}};
    for (const auto& [width, height] : sizes) {
        MemoryImage image(nullptr);
        Fill(image, 4, 3, std::vector<uint32_t>(12, 0xFF123456));
        // The commit turns mHasTrans off for the opaque picture; without it the flag could still
        // be true from construction, and the check after Create would prove nothing.
        image.CommitBits();
        ASSERT_FALSE(image.mHasTrans);
        image.Create(width, height);
        const std::size_t pixels = std::size_t(width) * std::size_t(height);
        std::vector<uint32_t> expected(pixels, 0u);
        expected.push_back(kBitsSentinel);
        EXPECT_EQ(Words(image.GetBits(), pixels + 1), expected) << width << " x " << height;
        EXPECT_TRUE(image.mHasTrans);
        EXPECT_TRUE(image.mHasAlpha);
    }
}

// The sizes break the arithmetic in different ways. 100000 * 100000 does not fit in 32 bits, and
// 65536 * 16384 is 2^30 pixels, which does fit, but times four bytes is 2^32 and would wrap to 0.
// The other two have one negative side each.
TEST(MemoryImage, BadSizesThrowInsteadOfWrapping)
{
    const std::pair<int, int> sizes[] = {{100000, 100000}, {-1, 5}, {5, -1}, {65536, 16384}};
    for (const auto& [width, height] : sizes) {
        MemoryImage image(nullptr);
        // Create takes the bad size without throwing; the error is expected only when GetBits has
        // to provide the array.
        image.Create(width, height);
        EXPECT_THROW(image.GetBits(), std::bad_alloc) << width << " x " << height;
        // The source is a single word, so SetBits must refuse the size before it reads any pixels.
        const uint32_t pixel = 0;
        EXPECT_THROW(MemoryImage(nullptr).SetBits(&pixel, width, height, false), std::bad_alloc);
    }
}

// The host sees each picture once when it is made and once when it is destroyed, and its 3-D data
// is dropped at the same moments. The copy outlives the scope in which the host was installed and
// must still sign off from that host, so a picture keeps its own host pointer and does not look up
// the installed one later. The host has to outlive its pictures.
TEST(MemoryImage, RegistersWithItsHostForItsWholeLife)
{
    FakeImageHost host;
    MemoryImage* copy = nullptr;
    {
        const ScopedImageHost installed(&host);
        MemoryImage image;
        EXPECT_EQ(image.mApp, &host);
        copy = new MemoryImage(image);
        EXPECT_EQ(host.mImageSet.size(), 2u);
    }
    ASSERT_EQ(host.mAdded.size(), 2u);
    EXPECT_EQ(host.mAdded[1], copy);
    EXPECT_EQ(host.mImageSet, std::set<MemoryImage*>{copy});
    // The first picture is already destroyed here; its address is compared as a value and is not
    // followed.
    EXPECT_EQ(host.mRemoved, std::vector<MemoryImage*>{host.mAdded[0]});
    delete copy;
    EXPECT_TRUE(host.mImageSet.empty());
    EXPECT_EQ(host.mRemoved, (std::vector<MemoryImage*>{host.mAdded[0], copy}));
    EXPECT_EQ(host.m3DDropped, host.mRemoved);

    MemoryImage hostless;
    EXPECT_EQ(hostless.mApp, nullptr);
}

// An alpha of 0 sets mHasTrans and an alpha strictly between 0 and 255 sets mHasAlpha,
// independently of each other, so {0, 0x80} sets both and {0xFF, 0xFF} neither. The commit also
// clears mBitsChanged.
TEST(MemoryImage, CommitBitsReadsTheAlphas)
{
    struct Case {
        std::vector<uint32_t> pixels;
        bool hasTrans, hasAlpha;
    };
    const Case cases[] = {
        {{0xFF000000, 0xFFFFFFFF}, false, false},
        {{0x00000000, 0xFF123456}, true, false},
        {{0xFF000000, 0x80FFFFFF}, false, true},
        {{0x00000000, 0x80FFFFFF}, true, true},
    };
    for (const Case& c : cases) {
        MemoryImage image(nullptr);
        Fill(image, 2, 1, c.pixels);
        image.CommitBits();
        EXPECT_EQ(image.mHasTrans, c.hasTrans);
        EXPECT_EQ(image.mHasAlpha, c.hasAlpha);
        EXPECT_FALSE(image.mBitsChanged);
    }

    // The pixels alone would give the opposite answer, transparent without partial alpha, so this
    // shows that a forced mode wins over what the commit reads.
    MemoryImage forced(nullptr);
    forced.SetImageMode(false, true);
    Fill(forced, 2, 1, {0x00000000, 0xFFFFFFFF});
    forced.CommitBits();
    EXPECT_FALSE(forced.mHasTrans);
    EXPECT_TRUE(forced.mHasAlpha);

    // This picture was never given any bits. The mark is set by hand so that the commit has
    // something to do, and it ends as transparent without partial alpha. A 0 x 0 picture given
    // through SetBits ends differently, with neither flag, as PalletizeLeavesTheFlagsOfThePixels
    // expects.
    MemoryImage empty(nullptr);
    empty.mBitsChanged = true;
    empty.CommitBits();
    EXPECT_TRUE(empty.mHasTrans);
    EXPECT_FALSE(empty.mHasAlpha);
}

TEST(MemoryImage, BitsChangedDropsTheCaches)
{
    MemoryImage image(nullptr);
    Fill(image, 2, 1, {0xFF000000, 0x80FFFFFF});
    const NativeDisplay display = MakeDisplay(0xFF0000, 0xFF00, 0xFF, 32);
    // These three calls build the three caches that have to be gone after BitsChanged. The change
    // count is taken after them, so the step of one checked below belongs to BitsChanged alone.
    image.GetNativeBits(display);
    image.GetRLAlphaData();
    image.GetRLAdditiveData(display);
    const int count = image.mBitsChangedCount;

    image.BitsChanged();
    EXPECT_EQ(image.mBitsChangedCount, count + 1);
    EXPECT_TRUE(image.mBitsChanged);
    EXPECT_EQ(image.mNativeAlphaData, nullptr);
    EXPECT_EQ(image.mRLAlphaData, nullptr);
    EXPECT_EQ(image.mRLAdditiveData, nullptr);
    EXPECT_NE(image.mBits, nullptr);
}

// Returns the run bytes, one per pixel, of a picture that has these alphas over one fixed colour.
// The number of alphas must be a multiple of width: the height is a whole-number division, and the
// copy reads as many bytes as there are alphas. The bytes are copied out because the picture that
// owns them ends with the function.
std::vector<uint8_t> RLAlpha(const std::vector<uint32_t>& alphas, int width)
{
    std::vector<uint32_t> pixels;
    for (const uint32_t alpha : alphas)
        pixels.push_back(alpha << 24 | 0x123456);
    MemoryImage image(nullptr);
    const int height = int(pixels.size()) / width;
    Fill(image, width, height, pixels);
    const uint8_t* runs = image.GetRLAlphaData();
    return std::vector<uint8_t>(runs, runs + pixels.size());
}

// Each byte counts the pixels from its own to the end of the run, within the row, that share its
// class: clear, opaque or partial. Two clear, three opaque and one partial pixel in a row of six
// give 2 1, 3 2 1, 1. Cut into rows of three, the first opaque pixel stands at a row's end and
// gets 1.
TEST(MemoryImage, RunLengthAlpha)
{
    EXPECT_EQ(RLAlpha({0, 0, 255, 255, 255, 128}, 6), (std::vector<uint8_t>{2, 1, 3, 2, 1, 1}));
    EXPECT_EQ(RLAlpha({0, 0, 255, 255, 255, 128}, 3), (std::vector<uint8_t>{2, 1, 1, 2, 1, 1}))
        << "runs end at the row's end";
    EXPECT_EQ(RLAlpha({0, 0, 255, 7, 9, 128}, 1), std::vector<uint8_t>(6, 1));
    EXPECT_EQ(RLAlpha({7, 9, 128, 1}, 4), (std::vector<uint8_t>{4, 3, 2, 1})) << "all partial alphas are one class";

    // A count has to fit a byte, so it stops at 255. With 300 equal pixels the first 46 have 300
    // down to 255 pixels ahead of them and all read 255; the other 254 count down to 1.
    std::vector<uint8_t> expected(46, 255);
    for (int remaining = 254; remaining >= 1; --remaining)
        expected.push_back(uint8_t(remaining));
    EXPECT_EQ(RLAlpha(std::vector<uint32_t>(300, 255), 300), expected);
}

// Runs of every length from one to past two words of classes, cut by the rows' ends at every
// place, against the lengths counted pixel by pixel.
TEST(MemoryImage, RunLengthAlphaMatchesRunsCountedPixelByPixel)
{
    // One value stands for each class. That is what lets the reference below compare alphas
    // directly, where two different partial alphas would have to count as equal.
    static constexpr uint32_t kAlphas[] = {0, 255, 128};
    for (const int width : {1, 7, 8, 9, 16, 17, 23, 64, 300}) {
        const int height = 4;
        std::vector<uint32_t> alphas;
        // Run lengths cycle through 1 to 19 while the class changes with each run, so neighbouring
        // runs never merge. The last run may overshoot the picture and is cut off by the resize.
        for (int run = 0; int(alphas.size()) < width * height; ++run)
            alphas.insert(alphas.end(), size_t(run % 19 + 1), kAlphas[run % 3]);
        alphas.resize(size_t(width * height));
        std::vector<uint8_t> expected(alphas.size());
        for (int y = 0; y < height; ++y) {
            int length = 0;
            // Going from right to left, each length is one more than its right neighbour's when
            // the alphas match, and starts again at 1 in the last column or where the alpha
            // changes.
            for (int x = width - 1; x >= 0; --x) {
                const size_t i = size_t(y * width + x);
                length = x + 1 < width && alphas[i] == alphas[i + 1] ? length + 1 : 1;
                expected[i] = uint8_t(std::min(length, 255));
            }
        }
        EXPECT_EQ(RLAlpha(alphas, width), expected) << "rows of " << width;
    }
}

// The alphas come from the palette of a palettized image and from the native copy where there
// is one: the runs are those of its bits either way.
TEST(MemoryImage, RunLengthAlphaOfPaletteAndNativeCopyIsThatOfTheBits)
{
    std::vector<uint32_t> pixels;
    // The colour is computed from the alpha alone, so equal alphas share one table entry once the
    // picture is palettized.
    for (const uint32_t alpha : {0u, 0u, 255u, 255u, 128u, 1u, 0u, 255u, 254u, 0u, 255u, 255u})
        pixels.push_back(alpha << 24 | (alpha * 0x010203u & 0xFFFFFF));
    // The twelve alphas form two rows of six. In the first, 128 and 1 are one partial run (2, 1);
    // the second starts afresh, and its closing pair of opaque pixels gives 2, 1.
    const std::vector<uint8_t> expected = {2, 1, 2, 1, 2, 1, 1, 1, 1, 1, 2, 1};
    enum class Source { kBits, kPalette, kNativeCopy };
    for (const Source source : {Source::kBits, Source::kPalette, Source::kNativeCopy}) {
        MemoryImage image(nullptr);
        Fill(image, 6, 2, pixels);
        if (source == Source::kPalette)
            ASSERT_TRUE(image.Palletize());
        else if (source == Source::kNativeCopy)
            image.GetNativeBits(MakeDisplay(0xFF0000, 0xFF00, 0xFF, 32));
        const uint8_t* runs = image.GetRLAlphaData();
        EXPECT_EQ(std::vector<uint8_t>(runs, runs + pixels.size()), expected) << "source " << int(source);
    }
}

// Additive runs know two classes, black and not black, judged on the premultiplied native word.
// 0x80010000 has red 1 * 129 >> 8 = 0 and is black; 0x01808080 has 128 * 2 >> 8 = 1 and is not.
// The classes are therefore black, colour, black, black, colour.
TEST(MemoryImage, RunLengthAdditiveClassesByNativeColour)
{
    MemoryImage image(nullptr);
    // The third and fourth pixels are black only once premultiplied by their alphas.
    Fill(image, 5, 1, {0xFF000000, 0xFF000001, 0x80010000, 0x00FFFFFF, 0x01808080});
    const NativeDisplay display = MakeDisplay(0xFF0000, 0xFF00, 0xFF, 32);
    const uint8_t* runs = image.GetRLAdditiveData(display);
    EXPECT_EQ(std::vector<uint8_t>(runs, runs + 5), (std::vector<uint8_t>{1, 1, 2, 1, 1}));
}

// Each case goes to native words and back through a purge. In 0x80FF8040 red becomes 255 * 129 >>
// 8 = 0x80; undoing it, 128 * 256 / 129 is just over 254, so 0xFE returns in place of 0xFF. In 565
// and 555 the bits lost by narrowing come back as zeros, so white returns as F8FCF8 or F8F8F8. A
// clear pixel loses its colour entirely.
TEST(MemoryImage, NativeConversion)
{
    struct Case {
        NativeDisplay display;
        uint32_t argb, native, back;
    };
    const NativeDisplay d8888 = MakeDisplay(0xFF0000, 0xFF00, 0xFF, 32);
    const NativeDisplay d565 = MakeDisplay(0xF800, 0x07E0, 0x1F, 16);
    const NativeDisplay d555 = MakeDisplay(0x7C00, 0x03E0, 0x1F, 16);
    const Case cases[] = {
        {d8888, 0x80FF8040, 0x80804020, 0x80FE7F3F},
        {d8888, 0xFF123456, 0xFF123456, 0xFF123456},
        {d8888, 0x00FFFFFF, 0x00000000, 0x00000000},
        {d565, 0xFF123456, 0xFF0011AA, 0xFF103450},
        {d565, 0xFFFFFFFF, 0xFF00FFFF, 0xFFF8FCF8},
        {d555, 0xFFFFFFFF, 0xFF007FFF, 0xFFF8F8F8},
    };
    for (const Case& c : cases) {
        MemoryImage image(nullptr);
        Fill(image, 1, 1, {c.argb});
        EXPECT_EQ(image.GetNativeBits(c.display)[0], c.native) << std::hex << c.argb;

        FakeImageHost host;
        host.mDisplay = c.display;
        MemoryImage held(&host);
        Fill(held, 1, 1, {c.argb});
        // After the purge the native copy is the only holder of the picture, so the GetBits below
        // has to convert back through the host's display.
        held.PurgeBits();
        EXPECT_EQ(held.mBits, nullptr);
        EXPECT_EQ(held.GetBits()[0], c.back) << std::hex << c.argb;
    }
    // The same pixels side by side in one picture of each display come back as they do alone.
    for (const NativeDisplay* display : {&d8888, &d565}) {
        std::vector<uint32_t> pixels, back;
        for (const Case& c : cases) {
            // The red mask is enough to tell the three layouts apart. This picks three pixels for
            // the 8888 display and two for 565.
            if (c.display.mRedMask == display->mRedMask) {
                pixels.push_back(c.argb);
                back.push_back(c.back);
            }
        }
        FakeImageHost host;
        host.mDisplay = *display;
        MemoryImage held(&host);
        Fill(held, int(pixels.size()), 1, pixels);
        held.PurgeBits();
        EXPECT_EQ(Words(held.GetBits(), pixels.size()), back);
    }
}

// With alpha 255 the factor is 256 / 256, so 8-bit channels lose nothing in either direction. Each
// channel runs through all its 256 values. The test sets no display of its own and relies on the
// host's default having 8-bit channels.
TEST(MemoryImage, OpaquePixelsRoundTripThroughNative8888)
{
    std::vector<uint32_t> pixels;
    for (uint32_t v = 0; v < 256; ++v)
        pixels.push_back(0xFF000000 | v << 16 | (255 - v) << 8 | (v * 7 & 0xFF));
    FakeImageHost host;
    MemoryImage image(&host);
    Fill(image, 16, 16, pixels);
    image.PurgeBits();
    EXPECT_NE(image.mNativeAlphaData, nullptr);
    EXPECT_EQ(Words(image.GetBits(), 256), pixels);
}

// Since 7919 shares no factor with the counts used here, the first count pixels are all different,
// in a scrambled order, and then the sequence repeats: with 256 colours the second pixel is number
// 7919 % 256 = 239, or 0x80EFEFEF. Numbers from 256 on carry into the alpha byte and stay
// distinct. total must be at least count to see them all.
std::vector<uint32_t> DistinctColours(int count, int total)
{
    std::vector<uint32_t> pixels;
    for (int i = 0; i < total; ++i)
        pixels.push_back(0x80000000u + uint32_t((i * 7919) % count) * 0x010101u);
    return pixels;
}

// Exactly 256 colours still fit. Palettizing replaces the 32-bit words by the table and indices,
// and a second call succeeds without words to read. GetBits goes the other way: it restores the
// words with their sentinel and drops the table.
TEST(MemoryImage, PalletizeKeepsColoursInFirstAppearanceOrder)
{
    const std::vector<uint32_t> pixels = DistinctColours(256, 1024);
    MemoryImage image(nullptr);
    Fill(image, 32, 32, pixels);
    ASSERT_TRUE(image.Palletize());
    EXPECT_EQ(image.mBits, nullptr);
    EXPECT_TRUE(image.mWantPal);

    std::vector<uint32_t> firstSeen;
    for (const uint32_t pixel : pixels)
        if (std::find(firstSeen.begin(), firstSeen.end(), pixel) == firstSeen.end())
            firstSeen.push_back(pixel);
    EXPECT_EQ(Words(image.mColorTable.get(), 256), firstSeen);
    EXPECT_TRUE(image.Palletize()) << "already palettized";

    EXPECT_EQ(Words(image.GetBits(), 1024), pixels);
    EXPECT_EQ(image.GetBits()[1024], kBitsSentinel);
    EXPECT_EQ(image.mColorTable, nullptr);
}

// The 257th colour shows up at pixel index 256, when a full table has already been gathered.
// Giving up must leave no half-made table or indices behind and must not touch the words.
TEST(MemoryImage, PalletizeGivesUpAtThe257thColour)
{
    const std::vector<uint32_t> pixels = DistinctColours(257, 1028);
    MemoryImage image(nullptr);
    Fill(image, 4, 257, pixels);
    EXPECT_FALSE(image.Palletize());
    EXPECT_FALSE(image.mWantPal);
    EXPECT_EQ(image.mColorTable, nullptr);
    EXPECT_EQ(image.mColorIndices, nullptr);
    ASSERT_NE(image.mBits, nullptr);
    EXPECT_EQ(Words(image.mBits.get(), pixels.size()), pixels);
}

// Pictures whose rows repeat, or nearly, and whose colours come in late: the table and the
// indices are those of a plain search through the colours in order of first appearance.
TEST(MemoryImage, BuildPaletteGivesEachColourItsFirstAppearance)
{
    const auto picture = [](int width, int height, const std::function<uint32_t(int, int)>& pixel) {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back(pixel(x, y));
        return pixels;
    };
    struct Case {
        const char* name;
        int width, height;
        std::vector<uint32_t> pixels;
    };
    const Case cases[] = {
        {"a shaded box with a label", 40, 12,
         picture(40, 12,
                 [](int x, int y) {
                     return y >= 5 && y < 7 && x > 10 && x < 20 ? 0xFFFFFFFFu : 0xFF000000u + uint32_t(x / 3);
                 })},
        {"rows that differ in their last pixel", 9, 6,
         picture(9, 6, [](int x, int y) { return x == 8 ? 0xFF000000u + uint32_t(y % 2) : 0xFF102030u; })},
        {"a new colour in the first pixel of a row after repeats", 5, 8,
         picture(5, 8,
                 [](int x, int y) { return x == 0 && y == 6 ? 0x80FFFFFFu : 0xFF000000u + uint32_t(x); })},
        {"one column", 1, 7, picture(1, 7, [](int, int y) { return y < 3 ? 0xFF0000FFu : 0x00000000u; })},
        {"rows shaded from top to bottom, a mark moving along", 100, 6,
         picture(100, 6, [](int x, int y) { return x == 30 + y ? 0xFFFFFFFFu : 0xFF000000u + uint32_t(y / 2); })},
        {"chunks that repeat the row above after new colours", 96, 4, picture(96, 4, [](int x, int y) {
             // Rows are split into three chunks of 32 pixels. Row 0 holds A0 B0 C0, row 1 D0 B0
             // C0, rows 2 and 3 D0 E0 C0, so a chunk equal to the one above often follows a chunk
             // that brought in a new colour. The very last pixel adds a sixth colour.
             const uint32_t first[] = {0xFF0000A0u, 0xFF0000B0u, 0xFF0000C0u};
             const uint32_t later[] = {0xFF0000D0u, 0xFF0000E0u, 0xFF0000C0u};
             if (y == 3 && x == 95)
                 return 0x400000F0u;
             if (y == 0)
                 return first[x / 32];
             return y == 1 && x >= 32 ? first[x / 32] : later[std::min(x / 32, y == 1 ? 0 : 2)];
         })},
        {"256 colours, the last at the last pixel", 64, 6,
         picture(64, 6, [](int x, int y) { return 0xFF000000u + uint32_t(x * 4 + std::max(0, y - 2)); })},
        {"a 257th colour at the last pixel", 64, 7,
         picture(64, 7,
                 [](int x, int y) {
                     // Rows 0 to 5 use up all 256 colours, and row 6 repeats row 5 except for this
                     // pixel, so the failure can only be found at the very end.
                     return y == 6 && x == 63 ? 0xFF100000u
                                              : 0xFF000000u + uint32_t(x * 4 + std::clamp(y - 2, 0, 3));
                 })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> colours;
        std::vector<uint8_t> expectedIndices;
        for (const uint32_t pixel : c.pixels) {
            const auto found = std::find(colours.begin(), colours.end(), pixel);
            // The position is taken before the colour is added: for a new colour it equals the
            // current size, which is the index the colour gets just below. The 257th would wrap to
            // 0 in a byte, but the indices of such a picture are not compared.
            expectedIndices.push_back(uint8_t(found - colours.begin()));
            if (found == colours.end())
                colours.push_back(pixel);
        }
        std::vector<uint8_t> indices(c.pixels.size());
        std::vector<uint32_t> table(256);
        const bool fits = colours.size() <= 256;
        ASSERT_EQ(BuildPalette(c.pixels.data(), c.width, c.height, indices.data(), table.data()), fits);
        if (!fits)
            continue;
        // Unused entries of the table are expected to repeat the first colour.
        colours.resize(256, colours[0]);
        EXPECT_EQ(table, colours);
        EXPECT_EQ(indices, expectedIndices);
    }
}

// Three colours leave 253 spare entries. Were these zero, a commit that reads the table would take
// them for clear pixels. BitsChanged is needed because Palletize has already read the flags, and
// the commit has to read them anew.
TEST(MemoryImage, UnusedTableEntriesDoNotAddTransparency)
{
    MemoryImage image(nullptr);
    Fill(image, 3, 1, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF});
    ASSERT_TRUE(image.Palletize());
    image.BitsChanged();
    image.CommitBits();
    EXPECT_FALSE(image.mHasTrans);
    EXPECT_FALSE(image.mHasAlpha);
}

// A picture palettized before its flags were read has them as its pixels give them, whether
// the table was made or not.
TEST(MemoryImage, PalletizeLeavesTheFlagsOfThePixels)
{
    const auto withOne = [](uint32_t pixel) {
        std::vector<uint32_t> pixels(16, 0xFF204060);
        pixels[9] = pixel;
        return pixels;
    };
    // Setting the alpha to 255 does not merge any of the 300 colours: numbers below 256 are greys,
    // while those above carry from byte to byte, as 256 does to 0x010100, and are not.
    std::vector<uint32_t> manyOpaque = DistinctColours(300, 300);
    for (uint32_t& pixel : manyOpaque)
        pixel |= 0xFF000000;
    std::vector<uint32_t> manyWithAClearOne = manyOpaque;
    // The table overflows at pixel index 256, long before this clear pixel, so the flags come out
    // right only if the pixels behind that point are read too.
    manyWithAClearOne[299] = 0;
    struct Case {
        const char* name;
        int width, height;
        std::vector<uint32_t> pixels;
        bool palettized, hasTrans, hasAlpha;
    };
    // The 0 x 0 case carries one word only so that there is a valid pointer to hand over; the
    // picture counts as palettized and has neither flag.
    const Case cases[] = {
        {"opaque", 4, 4, withOne(0xFF000000), true, false, false},
        {"a clear pixel", 4, 4, withOne(0x00000000), true, true, false},
        {"a partly clear pixel", 4, 4, withOne(0x80FFFFFF), true, false, true},
        {"more colours than a table holds, opaque", 20, 15, manyOpaque, false, false, false},
        {"more colours than a table holds, the last clear", 20, 15, manyWithAClearOne, false, true, false},
        {"no pixels", 0, 0, {0xFF000000}, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryImage image(nullptr);
        Fill(image, c.width, c.height, c.pixels);
        EXPECT_EQ(image.Palletize(), c.palettized);
        EXPECT_FALSE(image.mBitsChanged);
        EXPECT_EQ(image.mHasTrans, c.hasTrans);
        EXPECT_EQ(image.mHasAlpha, c.hasAlpha);
        const size_t count = size_t(c.width) * size_t(c.height);
        EXPECT_EQ(Words(image.GetBits(), count), Words(c.pixels.data(), count));
    }
}

// Follows a palettized picture through copy, purge, read and ReInit. A copy takes the table and
// indices but not the texture set, and a purge keeps the table beside the native copy.
TEST(MemoryImage, PalettizedImagesKeepTheirTableThroughPurgeAndCopy)
{
    const std::vector<uint32_t> pixels = {0x80FF8040, 0x00000000, 0xFF102030, 0x80FF8040};
    FakeImageHost host;
    MemoryImage image(&host);
    Fill(image, 2, 2, pixels);
    ASSERT_TRUE(image.Palletize());

    image.mTextureData = std::make_unique<ImageTextureSet>();
    const MemoryImage copy(image);
    EXPECT_NE(copy.mColorTable, nullptr);
    EXPECT_NE(copy.mColorIndices, nullptr);
    EXPECT_EQ(copy.mTextureData, nullptr);
    EXPECT_TRUE(copy.mWantPal);
    image.DeleteTextureData();
    EXPECT_EQ(image.mTextureData, nullptr);

    image.PurgeBits();
    EXPECT_TRUE(image.mPurgeBits);
    EXPECT_NE(image.mColorTable, nullptr);
    EXPECT_NE(image.mNativeAlphaData, nullptr);
    const uint8_t* additive = image.GetRLAdditiveData(host.mDisplay);
    EXPECT_EQ(std::vector<uint8_t>(additive, additive + 4), (std::vector<uint8_t>{1, 1, 2, 1}));
    // The equality is exact, which shows that the words come from the table: made from 8-bit
    // native words, 0x80FF8040 would return as 0x80FE7F3F, as in NativeConversion.
    EXPECT_EQ(Words(image.GetBits(), 4), pixels);
    EXPECT_EQ(image.mColorTable, nullptr);

    // The read just above dropped the table, yet ReInit palettizes again and leaves no 32-bit
    // words.
    image.ReInit();
    EXPECT_NE(image.mColorTable, nullptr) << "palettized again";
    EXPECT_EQ(image.mBits, nullptr);
}

// On a 3-D host the purge relies on the texture in place of a native copy. Without texture data
// the words are the only holder, so the purge has to leave them and makes no native copy either.
TEST(MemoryImage, PurgeWith3DNeedsATexture)
{
    FakeImageHost host;
    host.mIs3D = true;
    MemoryImage image(&host);
    Fill(image, 1, 1, {0xFF123456});
    image.PurgeBits();
    EXPECT_NE(image.mBits, nullptr) << "nothing else holds the picture";
    EXPECT_EQ(image.mNativeAlphaData, nullptr);

    image.mTextureData = std::make_unique<ImageTextureSet>();
    image.PurgeBits();
    EXPECT_EQ(image.mBits, nullptr);
    // The fake 3-D side cannot read textures back, so the picture comes back empty.
    EXPECT_EQ(image.GetBits()[0], 0u);
}

// A 3-D side that reads a texture back as a four-bit-alpha texture holds it, or reads nothing.
class TextureReadingHost : public FakeImageHost {
public:
    // Each word passes through a 4-4-4-4 texel and back, so alpha 5 returns as 0 and alpha 250 as
    // 255. With nothing uploaded it writes nothing and reports failure. The caller's array must
    // have room for as many pixels as were uploaded.
    bool ReadTextureBits(MemoryImage*, uint32_t* bits) override
    {
        for (size_t i = 0; i < mUploaded.size(); ++i)
            bits[i] = TexelToArgb(ArgbToTexel(mUploaded[i], TextureFormat_A4R4G4B4), TextureFormat_A4R4G4B4);
        return !mUploaded.empty();
    }

    std::vector<uint32_t> mUploaded;
};

// Pixels made again from a texture (or cleared, when it cannot be read) need not have the alpha
// classes the flags were read from: after a blit elsewhere the commit reads them whole.
TEST(MemoryImage, PixelsMadeAgainFromATextureAreReadWholeAtTheNextCommit)
{
    constexpr uint32_t O = 0xFF336699;
    struct Case {
        const char* name;
        std::vector<uint32_t> picture;
        bool readable;
        bool hasTrans, hasAlpha;
    };
    const Case cases[] = {
        {"an alpha of 5 read back as 0", {0x05336699, O, O, O}, true, true, false},
        {"an alpha of 250 read back as 255", {0xFA336699, O, O, O}, true, false, false},
        {"a texture that cannot be read", {O, O, O, O}, false, true, false},
    };
    for (const Case& c : cases) {
        TextureReadingHost host;
        host.mIs3D = true;
        MemoryImage image(&host);
        // Committing here reads the flags from the original alphas, so for the first two cases
        // they say partial alpha, which is no longer true once the texture is read back.
        image.SetBits(c.picture.data(), 4, 1, true);
        if (c.readable)
            host.mUploaded = c.picture;
        image.mTextureData = std::make_unique<ImageTextureSet>();
        image.PurgeBits();
        ASSERT_EQ(image.mBits, nullptr) << c.name;
        MemoryImage opaque(&host);
        Fill(opaque, 1, 1, {O});
        // Draws one opaque pixel at the far end of the row. The pixel whose alpha class changed
        // lies at the other end, so a commit that looked only at the drawn part would keep the
        // stale flags.
        image.Blt(&opaque, 3, 0, TRect<float>(0, 0, 1, 1), Color::White, DrawMode_Normal);
        image.CommitBits();
        EXPECT_EQ(image.mHasTrans, c.hasTrans) << c.name;
        EXPECT_EQ(image.mHasAlpha, c.hasAlpha) << c.name;
    }
}

// Copying has to make the 32-bit words for the copy without putting them back into the source. The
// pixels are opaque, so they can pass through native words unchanged.
TEST(MemoryImage, CopyOfAPurgedImageLeavesTheSourcePurged)
{
    MemoryImage image(nullptr);
    Fill(image, 2, 1, {0xFF123456, 0xFF654321});
    image.PurgeBits();
    const MemoryImage copy(image);
    EXPECT_EQ(image.mBits, nullptr);
    EXPECT_NE(image.mNativeAlphaData, nullptr);
    ASSERT_NE(copy.mBits, nullptr);
    EXPECT_EQ(Words(copy.mBits.get(), 3), (std::vector<uint32_t>{0xFF123456, 0xFF654321, kBitsSentinel}));
    EXPECT_NE(copy.mNativeAlphaData, nullptr);
}

// After a purge the native copy is all there is, so both delete calls must make the words again
// before dropping it. DeleteNativeData keeps the alpha runs; DeleteExtraBuffers drops them too and
// is the only one of the two that has the host drop its 3-D data, hence the single entry.
TEST(MemoryImage, DeleteOperationsKeepThePicture)
{
    FakeImageHost host;
    MemoryImage image(&host);
    Fill(image, 2, 1, {0xFF123456, 0x00000000});
    image.PurgeBits();
    image.GetRLAlphaData();
    image.DeleteNativeData();
    EXPECT_NE(image.mBits, nullptr);
    EXPECT_NE(image.mRLAlphaData, nullptr);
    EXPECT_EQ(image.mNativeAlphaData, nullptr);
    EXPECT_EQ(image.mBits[0], 0xFF123456u);

    image.PurgeBits();
    image.DeleteExtraBuffers();
    EXPECT_EQ(image.mBits[0], 0xFF123456u);
    EXPECT_EQ(image.mRLAlphaData, nullptr);
    EXPECT_EQ(host.m3DDropped, std::vector<MemoryImage*>{&image});
}

TEST(MemoryImage, SetBitsAndClear)
{
    MemoryImage image(nullptr);
    Fill(image, 2, 1, {1, 2});
    const int count = image.mBitsChangedCount;
    // Handing a picture its own array is ignored altogether, size included. Taking the 5 x 5 at
    // its word would read 25 pixels from an array of two.
    image.SetBits(image.mBits.get(), 5, 5, true);
    EXPECT_EQ(image.mBitsChangedCount, count);
    EXPECT_EQ(image.mWidth, 2);

    const std::vector<uint32_t> bigger = {1, 2, 3, 4, 5, 6};
    image.SetBits(bigger.data(), 3, 2, true);
    EXPECT_EQ(image.mBitsChangedCount, count + 1);
    EXPECT_EQ(Words(image.mBits.get(), 7), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, kBitsSentinel}));
    EXPECT_FALSE(image.mBitsChanged) << "committed";
    // The words 1 to 6 have an alpha byte of 0, so the commit finds clear pixels only.
    EXPECT_TRUE(image.mHasTrans);

    image.Clear();
    EXPECT_EQ(Words(image.mBits.get(), 7), (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, kBitsSentinel}));
    EXPECT_EQ(image.mBitsChangedCount, count + 2);
}

// The table and indices of the old picture must go with Create; otherwise GetBits would widen the
// old 2 x 1 picture and not give nine zero pixels.
TEST(MemoryImage, CreateAfterPalletizeStartsEmpty)
{
    MemoryImage image(nullptr);
    Fill(image, 2, 1, {0xFF0000FF, 0xFF00FF00});
    ASSERT_TRUE(image.Palletize());
    image.Create(3, 3);
    EXPECT_EQ(Words(image.GetBits(), 10), (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, kBitsSentinel}));
}

TEST(MemoryImage, CopyTakesFlagsButNotTheTexture)
{
    MemoryImage image(nullptr);
    Fill(image, 1, 1, {0xFF000000});
    // The forced mode contradicts the opaque pixel, so mHasTrans in the copy can only have been
    // carried over with the mode, not read from the pixels.
    image.SetImageMode(true, false);
    image.SetVolatile(true);
    image.mTextureFlags = 8;
    image.mTextureData = std::make_unique<ImageTextureSet>();
    image.mNumCols = 2;
    const MemoryImage copy(image);
    EXPECT_TRUE(copy.mForcedMode);
    EXPECT_TRUE(copy.mHasTrans);
    EXPECT_TRUE(copy.mIsVolatile);
    EXPECT_EQ(copy.mTextureFlags, 8u);
    EXPECT_EQ(copy.mBitsChangedCount, image.mBitsChangedCount);
    EXPECT_EQ(copy.mTextureData, nullptr);
    EXPECT_EQ(copy.mNumCols, 2);
    EXPECT_NE(copy.mBits.get(), image.mBits.get());
}

} // namespace
} // namespace Lume
