#include "platform/FrameScaler.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace Lume::Platform {
namespace {

std::vector<uint32_t> RandomPicture(int width, int height, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (uint32_t& pixel : pixels)
        pixel = uint32_t(random());
    return pixels;
}

std::vector<uint32_t> DrawWhole(FrameScaler scaler, const std::vector<uint32_t>& picture, int width)
{
    std::vector<uint32_t> out(size_t(scaler.OutputWidth()) * size_t(scaler.OutputHeight()));
    scaler.Draw(picture.data(), width * 4, out.data(), scaler.OutputWidth() * 4,
                {0, 0, scaler.OutputWidth(), scaler.OutputHeight()});
    return out;
}

TEST(FrameScaler, SameSizeCopiesThePicture)
{
    const std::vector<uint32_t> picture = RandomPicture(13, 7, 1);
    for (const bool linear : {true, false})
        EXPECT_EQ(DrawWhole(FrameScaler(13, 7, 13, 7, linear), picture, 13), picture) << linear;
}

TEST(FrameScaler, FiltersBetweenPixelCentresAndClampsAtTheEdges)
{
    // Two pixels, opaque black and clear white, to four: the
    // outer output pixels sit beyond the outer centres, the inner ones a quarter
    // and three quarters of the way.
    const std::vector<uint32_t> picture = {0xFF000000, 0x00FFFFFF};
    EXPECT_EQ(DrawWhole(FrameScaler(2, 1, 4, 1, true), picture, 2),
              (std::vector<uint32_t>{0xFF000000, 0xBF404040, 0x40BFBFBF, 0x00FFFFFF}));
    EXPECT_EQ(DrawWhole(FrameScaler(2, 1, 4, 1, false), picture, 2),
              (std::vector<uint32_t>{0xFF000000, 0xFF000000, 0x00FFFFFF, 0x00FFFFFF}));
    // Down to one pixel: its centre lies between the two.
    EXPECT_EQ(DrawWhole(FrameScaler(2, 1, 1, 1, true), picture, 2), (std::vector<uint32_t>{0x80808080}));
}

// A change of the picture redrawn only where Reach says must give the output a whole
// redraw gives, for up- and downscaling, filtered and nearest, changes at every edge.
TEST(FrameScaler, RedrawingWhatAChangeReachesEqualsARedrawOfAll)
{
    struct Scale {
        int sourceWidth;
        int sourceHeight;
        int outputWidth;
        int outputHeight;
    };
    const Scale scales[] = {{32, 24, 40, 30}, {32, 24, 64, 48}, {32, 24, 16, 12}, {32, 24, 45, 17}, {5, 3, 1280, 7}};
    struct Change {
        const char* name;
        PresentRect rect; // clipped to the picture
    };
    const Change changes[] = {
        {"a pixel at the top left", {0, 0, 1, 1}},       {"a pixel at the bottom right", {31, 23, 1, 1}},
        {"a pixel inside", {13, 9, 1, 1}},               {"a block", {3, 4, 9, 6}},
        {"the right column", {31, 0, 1, 24}},            {"everything", {0, 0, 32, 24}},
    };
    for (const Scale& scale : scales) {
        for (const bool linear : {true, false}) {
            FrameScaler scaler(scale.sourceWidth, scale.sourceHeight, scale.outputWidth, scale.outputHeight, linear);
            const std::vector<uint32_t> before = RandomPicture(scale.sourceWidth, scale.sourceHeight, 5);
            // A whole draw reuses each source row filtered across for the output rows
            // below it; drawn a row at a time, nothing is reused.
            std::vector<uint32_t> rowByRow(size_t(scale.outputWidth) * size_t(scale.outputHeight));
            for (int y = 0; y < scale.outputHeight; ++y)
                scaler.Draw(before.data(), scale.sourceWidth * 4, rowByRow.data(), scale.outputWidth * 4,
                            {0, y, scale.outputWidth, 1});
            EXPECT_EQ(DrawWhole(scaler, before, scale.sourceWidth), rowByRow)
                << scale.outputWidth << "x" << scale.outputHeight << (linear ? " filtered" : "");
            for (const Change& change : changes) {
                const PresentRect rect{std::min(change.rect.x, scale.sourceWidth - 1),
                                       std::min(change.rect.y, scale.sourceHeight - 1),
                                       std::min(change.rect.width, scale.sourceWidth),
                                       std::min(change.rect.height, scale.sourceHeight)};
                const std::string label = std::string(change.name) + " at " + std::to_string(scale.outputWidth) +
                                          "x" + std::to_string(scale.outputHeight) + (linear ? " filtered" : "");
                std::vector<uint32_t> after = before;
                std::mt19937 random(9);
                for (int y = rect.y; y < std::min(rect.y + rect.height, scale.sourceHeight); ++y)
                    for (int x = rect.x; x < std::min(rect.x + rect.width, scale.sourceWidth); ++x)
                        after[size_t(y) * size_t(scale.sourceWidth) + size_t(x)] ^= uint32_t(random()) | 0x01010101u;
                std::vector<uint32_t> output = DrawWhole(scaler, before, scale.sourceWidth);
                const PresentRect reach = scaler.Reach(rect);
                scaler.Draw(after.data(), scale.sourceWidth * 4, output.data(), scale.outputWidth * 4, reach);
                EXPECT_EQ(output, DrawWhole(scaler, after, scale.sourceWidth)) << label;
                EXPECT_TRUE(reach.x >= 0 && reach.y >= 0 && reach.x + reach.width <= scale.outputWidth &&
                            reach.y + reach.height <= scale.outputHeight)
                    << label;
            }
        }
    }
}

} // namespace
} // namespace Lume::Platform
