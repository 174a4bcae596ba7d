/*
 * Presents small hand-made frames and checks what the headless presenter keeps of them: the
 * picture as 32-bit ARGB, the placed pixels in their own format, and the counts. A later
 * successful Present replaces the earlier picture, whether it is read through Frame or written by
 * WritePng. The rest covers functions that need no presenter: row conversion by vector and by
 * scalar code, mapping points between frame and output, and telling GL drivers apart by name. The
 * tests that narrow the vector targets must lift this again, since the choice holds for the whole
 * process.
 */
#include "platform/HeadlessPresenter.h"

#include "common/TempFolder.h"
#include "platform/ReadPng.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <numeric>
#include <stdexcept>
#include <thread>

namespace Lume::Platform {
namespace {

TEST(HeadlessPresenter, KeepsThe32BitFrameUnchanged)
{
    // A pitch wider than the row, to check that rows are taken from the right place.
    const uint32_t pixels[2][3] = {{0x80FF0000, 0x0000FF00, 0xFFFFFFFF}, {0x12345678, 0xDEADBEEF, 0}};
    HeadlessPresenter presenter;
    // Width and height are 2, but a row takes 12 bytes, which is three pixels. The third column is
    // padding and must not turn up in the frame.
    presenter.Present({pixels, 2, 2, 12, PixelFormat::Argb8888});
    ASSERT_EQ(presenter.Width(), 2);
    ASSERT_EQ(presenter.Height(), 2);
    // The top byte stays as given, even 0x00: this format carries an alpha value, and presenting
    // does not make it opaque.
    EXPECT_EQ(presenter.Frame(), (std::vector<uint32_t>{0x80FF0000, 0x0000FF00, 0x12345678, 0xDEADBEEF}));
    EXPECT_EQ(presenter.FrameCount(), 1u);
}

TEST(HeadlessPresenter, Widens16BitFrames)
{
    struct Case {
        const char* name;
        PixelFormat format;
        std::vector<uint16_t> pixels;
        std::vector<uint32_t> expected;
    };
    // Each channel is widened by repeating its top bits below it, so that full stays full and zero
    // stays zero. In 0x8410 red is 16 of 31, which becomes 16 x 8 + 4 = 0x84, while the six-bit
    // green is 32 of 63 and becomes 32 x 4 + 2 = 0x82. In 555 the top bit carries nothing: 0x8000
    // is opaque black.
    const Case cases[] = {
        {"565",
         PixelFormat::Rgb565,
         {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x8410, 0x0020},
         {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF848284, 0xFF000400}},
        {"555",
         PixelFormat::Rgb555,
         {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x8000, 0x4210, 0x0021},
         {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF848484, 0xFF000808}},
    };
    for (const Case& c : cases) {
        HeadlessPresenter presenter;
        const int width = int(c.pixels.size());
        // The pitch is in bytes, twice the width for 16-bit pixels.
        presenter.Present({c.pixels.data(), width, 1, width * 2, c.format});
        EXPECT_EQ(presenter.Frame(), c.expected) << c.name;
    }
}

// The vector widening of every instruction set against the scalar one: every 16-bit value, in
// rows of every length up to 67 so that each vector tail is met.
TEST(HeadlessPresenter, VectorWideningMatchesTheScalarOne)
{
    // Every value equals its own index, so a place in the reference row is also the pixel value
    // converted there.
    std::vector<uint16_t> values(65536);
    std::iota(values.begin(), values.end(), uint16_t{0});
    for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
        // Limits the dispatch to one instruction set, so that the next ConvertRowToArgb runs that
        // version and not simply the best one of this processor.
        hwy::SetSupportedTargetsForTest(target);
        for (const PixelFormat format : {PixelFormat::Rgb565, PixelFormat::Rgb555}) {
            std::vector<uint32_t> fast(values.size()), reference(values.size());
            ConvertRowToArgb(values.data(), format, fast.data(), int(values.size()));
            // The scalar code is the measure; the table of known colours above checks the
            // conversion itself.
            ConvertRowToArgbScalar(values.data(), format, reference.data(), int(values.size()));
            ASSERT_EQ(fast, reference) << hwy::TargetName(target);
            for (int length = 1; length <= 67; ++length) {
                // A different start for each length, odd ones among them, so that rows also begin
                // off the vector alignment. The last one is 977 x 67 = 65459, which leaves room
                // for 67 values before the end at 65536.
                const size_t start = size_t(977 * length);
                // One element more than the row needs; its known value shows whether a vector
                // store ran past the end.
                std::vector<uint32_t> row(size_t(length) + 1, 0x12345678u);
                ConvertRowToArgb(values.data() + start, format, row.data(), length);
                // Pixels are converted independently of each other, so part of the long reference
                // row serves for the short row. The extra element is left out here and checked
                // below.
                ASSERT_TRUE(std::equal(row.begin(), row.end() - 1, reference.begin() + ptrdiff_t(start)))
                    << hwy::TargetName(target) << ", row of " << length;
                ASSERT_EQ(row.back(), 0x12345678u) << "written past the row of " << length;
            }
        }
    }
    // Zero lifts the limit, and later tests choose their instruction set in the normal way again.
    hwy::SetSupportedTargetsForTest(0);
}

// The same for 32-bit pixels whose top byte the format ignores: words of every top byte, in rows
// of every length up to 67.
TEST(HeadlessPresenter, VectorOpaqueRowsMatchTheScalarOnes)
{
    std::vector<uint32_t> words(4096);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = uint32_t(i * 2654435761u);
    std::vector<uint32_t> reference(words.size());
    ConvertRowToArgbScalar(words.data(), PixelFormat::Xrgb8888, reference.data(), int(words.size()));
    for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        for (int length = 1; length <= 67; ++length) {
            // The last row starts at 53 x 67 = 3551 and ends at 3618, inside the 4096 words.
            const size_t start = size_t(53 * length);
            std::vector<uint32_t> row(size_t(length) + 1, 0x12345678u);
            ConvertRowToArgb(words.data() + start, PixelFormat::Xrgb8888, row.data(), length);
            ASSERT_TRUE(std::equal(row.begin(), row.end() - 1, reference.begin() + ptrdiff_t(start)))
                << hwy::TargetName(target) << ", row of " << length;
            ASSERT_EQ(row.back(), 0x12345678u) << "written past the row of " << length;
        }
    }
    hwy::SetSupportedTargetsForTest(0);
    // Checks the scalar result against the plain rule, as the comparisons above would pass if both
    // versions had the same mistake. Word 1 is 0x9E3779B1 and becomes 0xFF3779B1.
    EXPECT_EQ(reference[1], words[1] | 0xFF000000u);
}

TEST(HeadlessPresenter, WritesTheLastFrameAsPng)
{
    const Testing::TempFolder folder("presenter");
    const auto path = folder.Path() / "frame.png";
    HeadlessPresenter presenter;
    // Nothing has been presented yet, so there is no picture to write, and this is an error and
    // not an empty file.
    EXPECT_THROW(presenter.WritePng(path.string()), std::runtime_error);

    // The two frames differ in size and format, so a picture of 3 x 1 can only be the second one.
    const uint16_t first[2] = {0xFFFF, 0xFFFF};
    presenter.Present({first, 2, 1, 4, PixelFormat::Rgb565});
    const uint32_t second[3] = {0x7FFF0000, 0xFF00FF00, 0x000000FF};
    presenter.Present({second, 3, 1, 12, PixelFormat::Argb8888});
    presenter.WritePng(path.string());

    const Testing::PngPixels png = Testing::ReadPng(path.string());
    EXPECT_EQ(png.width, 3);
    EXPECT_EQ(png.height, 1);
    // Written opaque: the frame's alpha is not part of the picture.
    EXPECT_EQ(png.pixels, (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF}));
}

TEST(HeadlessPresenter, UnwritablePathNamesTheFile)
{
    HeadlessPresenter presenter;
    const uint32_t pixel = 0;
    presenter.Present({&pixel, 1, 1, 4, PixelFormat::Argb8888});
    try {
        presenter.WritePng("/nonexistent-folder/frame.png");
        // Reached only when WritePng returned without throwing.
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        // The message must contain the whole path, so that a user can tell which file could not be
        // written.
        EXPECT_NE(std::string(error.what()).find("/nonexistent-folder/frame.png"), std::string::npos);
    }
}

// A picture written again while another process reads it (two tests writing
// pictures of the same name at once): the reader gets a whole picture every
// time, and no temporary file is left beside it.
TEST(HeadlessPresenter, APictureWrittenAgainIsNeverReadHalfWritten)
{
    const Testing::TempFolder folder("presenter-rewrite");
    const std::string path = (folder.Path() / "frame.png").string();
    // Noise hardly compresses, which keeps the file large and gives the reader a better chance to
    // meet a write in progress.
    std::vector<uint32_t> pixels(128 * 128);
    uint32_t noise = 12345;
    for (uint32_t& pixel : pixels)
        pixel = noise = noise * 1103515245u + 12345u;
    HeadlessPresenter presenter;
    presenter.Present({pixels.data(), 128, 128, 128 * 4, PixelFormat::Argb8888});
    // Written once before the reader starts, so that there is a picture from its first read on.
    presenter.WritePng(path);

    std::atomic<bool> done{false};
    // Plain integers are enough: only the reader thread touches them until the join, and they are
    // looked at after it.
    int reads = 0;
    int torn = 0;
    std::thread reader([&] {
        while (!done) {
            ++reads;
            // A read that does not give the full width counts as torn.
            if (Testing::ReadPng(path).width != 128)
                ++torn;
        }
    });
    for (int i = 0; i < 20; ++i)
        presenter.WritePng(path);
    done = true;
    // The join must come before the counts are read and before the folder is removed at the end of
    // the test.
    reader.join();
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    // Counts the entries of the folder; the picture itself is the one expected.
    const auto entries = std::distance(std::filesystem::directory_iterator(folder.Path()),
                                       std::filesystem::directory_iterator());
    EXPECT_EQ(entries, 1);
}

TEST(HeadlessPresenter, KeepsThePlacedFrameInItsOwnFormat)
{
    // Rows 6 bytes apart for 2 pixels of 2 bytes: the padding must not be kept.
    const uint16_t rows[2][3] = {{0xF800, 0x07E0, 0xDEAD}, {0x001F, 0xFFFF, 0xBEEF}};
    Placement placement;
    placement.source = {0, 0, 2, 2};
    // The frame is scaled up to 20 x 20 and centred on a target 40 wide, with a border of 10 on
    // both sides.
    placement.dest = {10, 0, 20, 20};
    placement.targetWidth = 40;
    placement.targetHeight = 20;
    placement.linear = true;
    HeadlessPresenter presenter;
    ASSERT_TRUE(presenter.Present({rows, 2, 2, 6, PixelFormat::Rgb565}, placement));
    const std::vector<uint8_t>& placed = presenter.PlacedPixels();
    // The kept pixels are those of the source, neither scaled nor widened: 2 x 2 pixels of 2
    // bytes.
    ASSERT_EQ(placed.size(), 8u);
    const uint16_t* words = reinterpret_cast<const uint16_t*>(placed.data());
    EXPECT_EQ((std::vector<uint16_t>(words, words + 4)),
              (std::vector<uint16_t>{0xF800, 0x07E0, 0x001F, 0xFFFF}));
    EXPECT_EQ(presenter.PlacedFormat(), PixelFormat::Rgb565);
    EXPECT_EQ(presenter.LastPlacement().dest, (PresentRect{10, 0, 20, 20}));
    EXPECT_TRUE(presenter.LastPlacement().linear);
    EXPECT_EQ(presenter.PlacedCount(), 1u);
    EXPECT_EQ(presenter.Frame()[0], 0xFFFF0000u) << "widened for screenshots too";

    // A failed present returns false and leaves the counts as they were.
    presenter.FailPresents(true);
    EXPECT_FALSE(presenter.Present({rows, 2, 2, 6, PixelFormat::Rgb565}, placement));
    EXPECT_EQ(presenter.PlacedCount(), 1u);

    // The widened frame follows each later present, placed or not, once looked at or never.
    presenter.FailPresents(false);
    const uint16_t blue[2][3] = {{0x001F, 0x001F, 0}, {0x001F, 0x001F, 0}};
    ASSERT_TRUE(presenter.Present({blue, 2, 2, 6, PixelFormat::Rgb565}, placement));
    // Two presents with no look at Frame in between: the widened picture must come from the
    // second, not from the blue one.
    ASSERT_TRUE(presenter.Present({rows, 2, 2, 6, PixelFormat::Rgb565}, placement));
    EXPECT_EQ(presenter.Frame(), (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}));
    // This time Frame was read just before, so a picture kept from that read must be given up.
    ASSERT_TRUE(presenter.Present({blue, 2, 2, 6, PixelFormat::Rgb565}, placement));
    EXPECT_EQ(presenter.Frame(), std::vector<uint32_t>(4, 0xFF0000FF));
    const uint32_t red[2] = {0xFFFF0000, 0xFFFF0000};
    presenter.Present({red, 2, 1, 8, PixelFormat::Argb8888});
    EXPECT_EQ(presenter.Frame(), (std::vector<uint32_t>{0xFFFF0000, 0xFFFF0000}));
    // The five successful presents, four placed and one plain; the failed one is not among them.
    EXPECT_EQ(presenter.FrameCount(), 5u);
}

// A 1024 x 768 frame shown whole on a target of its own size.
Placement WholeFrame()
{
    Placement placement;
    placement.source = placement.dest = {0, 0, 1024, 768};
    placement.targetWidth = 1024;
    placement.targetHeight = 768;
    return placement;
}

// The same frame in full screen on a 1920 x 1080 desktop: its presentation rectangle.
Placement OnWideDesktop(PresentRect dest)
{
    // The source stays the 1024 x 768 frame; only the place it is shown at and the target around
    // it change.
    Placement placement = WholeFrame();
    placement.dest = dest;
    placement.targetWidth = 1920;
    placement.targetHeight = 1080;
    return placement;
}

TEST(Presenting, FramePointsLandWhereThePlacedFrameShowsThem)
{
    // A point goes from the frame to the target through the placement, and from the target to the
    // output, which may have another size. The last two fields are the expected place in the
    // output.
    struct Case {
        const char* name;
        Placement placement;
        int outputWidth;
        int outputHeight;
        double frameX;
        double frameY;
        double x;
        double y;
    };
    // When the shapes differ, the smaller of the two scales is used and the rest becomes borders.
    // On 1920 x 1080 the scales are 1.875 and 1.40625, so the picture is 1440 wide with 240 on
    // either side, and frame x 512 lands at 240 + 720 = 960. In the smaller window, frame x 1024
    // is at 240 + 1440 = 1680 on the desktop and, at half the size, at 840.
    const Case cases[] = {
        {"same aspect, twice the size", WholeFrame(), 2048, 1536, 512, 384, 1024, 768},
        {"same aspect, a corner", WholeFrame(), 2048, 1536, 1000, 10, 2000, 20},
        {"wider: centred horizontally", WholeFrame(), 1920, 1080, 512, 384, 960, 540},
        {"wider: the left edge lies after the border", WholeFrame(), 1920, 1080, 0, 0, 240, 0},
        {"taller: centred vertically", WholeFrame(), 1024, 1024, 512, 384, 512, 512},
        {"taller: the top edge lies below the border", WholeFrame(), 1024, 1024, 0, 0, 0, 128},
        {"full screen: the presentation rectangle", OnWideDesktop({240, 0, 1440, 1080}), 1920, 1080, 0, 384,
         240, 540},
        {"full screen: a rectangle filling the desktop", OnWideDesktop({0, 0, 1920, 1080}), 1920, 1080, 512,
         384, 960, 540},
        {"full screen: the desktop shown in a smaller window", OnWideDesktop({240, 0, 1440, 1080}), 960, 540,
         1024, 768, 840, 540},
        {"no output area: left as it is", WholeFrame(), 0, 0, 30, 40, 30, 40},
        {"no target: left as it is", Placement{}, 1920, 1080, 30, 40, 30, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Neither value is an expected result, so a function that leaves its outputs untouched
        // fails.
        double x = -1.0;
        double y = -1.0;
        FrameToOutput(c.placement, c.outputWidth, c.outputHeight, c.frameX, c.frameY, x, y);
        EXPECT_DOUBLE_EQ(x, c.x);
        EXPECT_DOUBLE_EQ(y, c.y);
        // Without an output or a target there is no scale, and so no way back to check.
        if (c.outputWidth == 0 || c.placement.targetWidth == 0)
            continue;
        // OutputToFrame takes the point back.
        int frameX = -1;
        int frameY = -1;
        // The expected points are whole numbers, so the conversion to int loses nothing. The point
        // 1024, 768 lies just past the last pixel and still comes back unchanged: the result is
        // not clamped to the frame.
        OutputToFrame(c.placement, c.outputWidth, c.outputHeight, int(x), int(y), frameX, frameY);
        EXPECT_EQ(frameX, int(c.frameX));
        EXPECT_EQ(frameY, int(c.frameY));
    }
}

// Frames go around GL only where GL itself runs on the processor; hardware drivers that
// name LLVM (their shader compiler) keep presenting through GL.
TEST(Presenting, TellsProcessorGlDriversFromHardware)
{
    struct Case {
        const char* renderer;
        bool software;
    };
    // LLVM in the name does not decide it, as the first row and the AMD row both have it. An empty
    // name counts as hardware.
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa DRI swrast", true},
        {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"virgl", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSoftwareGlRenderer(c.renderer), c.software) << c.renderer;
}

TEST(HeadlessPresenter, XrgbFramesAreShownOpaque)
{
    // Two different top bytes, 0x00 and 0x7F: both are ignored and come out as 0xFF.
    const uint32_t pixels[2] = {0x00123456, 0x7F654321};
    HeadlessPresenter presenter;
    presenter.Present({pixels, 2, 1, 8, PixelFormat::Xrgb8888});
    EXPECT_EQ(presenter.Frame(), (std::vector<uint32_t>{0xFF123456, 0xFF654321}));
}

TEST(HeadlessPresenter, ScriptedDesktop)
{
    HeadlessPresenter presenter;
    int hertz = 0;
    EXPECT_TRUE(presenter.RefreshRate(hertz));
    EXPECT_EQ(hertz, 60);
    // A negative rate makes the query fail, like a display that cannot tell its rate.
    presenter.ScriptRefreshRate(-1);
    EXPECT_FALSE(presenter.RefreshRate(hertz));

    presenter.ScriptDesktop({800, 600, PixelFormat::Rgb555, 16});
    EXPECT_EQ(presenter.Desktop().width, 800);
    EXPECT_EQ(presenter.Desktop().format, PixelFormat::Rgb555);

    EXPECT_TRUE(presenter.SetDisplayMode(800, 600, 32));
    EXPECT_EQ(presenter.ModeBits(), 32);
    // Only 32 and 16 bits were accepted here; 24 is refused with no script asking for it.
    EXPECT_FALSE(presenter.SetDisplayMode(800, 600, 24));
    // The first flag refuses 32-bit modes and the second 16-bit ones, and each call sets both
    // anew.
    presenter.RefuseDisplayModes(true, false);
    EXPECT_FALSE(presenter.SetDisplayMode(800, 600, 32));
    EXPECT_TRUE(presenter.SetDisplayMode(800, 600, 16));
    presenter.RefuseDisplayModes(false, true);
    EXPECT_FALSE(presenter.SetDisplayMode(800, 600, 16));
    // Still the mode of the last call that succeeded.
    EXPECT_EQ(presenter.ModeBits(), 16) << "a refused mode changes nothing";
}

} // namespace
} // namespace Lume::Platform
