#include "platform/FrameMirror.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace Lume::Platform {
namespace {

// A frame of 37 x 41 pixels in rows of 41 pixels' room, so that the pitch is wider than a row.
struct TestFrame {
    static constexpr int kWidth = 37;
    static constexpr int kHeight = 41;
    static constexpr int kRoom = 41;
    PixelFormat format;
    std::vector<uint8_t> bytes;

    explicit TestFrame(PixelFormat f, uint32_t seed) : format(f), bytes(size_t(Pitch()) * kHeight)
    {
        std::mt19937 random(seed);
        for (uint8_t& byte : bytes)
            byte = uint8_t(random());
    }
    int Pitch() const { return kRoom * BytesPerPixel(format); }
    FrameView View() const { return {bytes.data(), kWidth, kHeight, Pitch(), format}; }
    // Changes the pixel at (x, y) to a value it did not have.
    void Touch(int x, int y)
    {
        uint8_t* pixel = bytes.data() + size_t(y) * size_t(Pitch()) + size_t(x) * size_t(BytesPerPixel(format));
        pixel[0] ^= 0x5A;
    }
};

// What a full conversion of the area gives, as the output keeps it: area-sized rows.
std::vector<uint32_t> Converted(const TestFrame& frame, const PresentRect& area)
{
    std::vector<uint32_t> out(size_t(area.width) * size_t(area.height));
    const int bytes = BytesPerPixel(frame.format);
    for (int y = 0; y < area.height; ++y)
        ConvertRowToArgbScalar(frame.bytes.data() + size_t(area.y + y) * size_t(frame.Pitch()) +
                                   size_t(area.x) * size_t(bytes),
                               frame.format, out.data() + size_t(y) * size_t(area.width), area.width);
    return out;
}

bool Covered(const std::vector<PresentRect>& rects, int x, int y)
{
    for (const PresentRect& r : rects)
        if (x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height)
            return true;
    return false;
}

// Each case touches some pixels of a frame shown once already, then shows it again: the
// output must match a full conversion, every touched pixel must lie in a reported part,
// the parts in the area and no more than the limit. The output keeps what the first
// update wrote, so a changed pixel left unwritten shows as a mismatch.
TEST(FrameMirror, SendsOnExactlyWhatChanged)
{
    struct Point {
        int x;
        int y;
    };
    struct Case {
        std::string name;
        std::vector<Point> touched;
        size_t expectedParts;
    };
    std::vector<Case> cases = {
        {"nothing", {}, 0},
        {"top-left corner", {{0, 0}}, 1},
        {"bottom-right corner", {{36, 40}}, 1},
        {"a row's two ends", {{0, 5}, {36, 5}}, 1},
        {"a block of rows", {{10, 7}, {12, 8}, {3, 9}}, 1},
        {"two bands", {{4, 2}, {30, 15}}, 2},
    };
    Case manyBands{"more bands than the limit", {}, size_t(FrameMirror::kMaxBands)};
    for (int y = 0; y < TestFrame::kHeight; y += 2)
        manyBands.touched.push_back({y % TestFrame::kWidth, y});
    cases.push_back(manyBands);

    const PixelFormat formats[] = {PixelFormat::Argb8888, PixelFormat::Xrgb8888, PixelFormat::Rgb565,
                                   PixelFormat::Rgb555};
    for (const PixelFormat format : formats) {
        for (const Case& c : cases) {
            TestFrame frame(format, 7);
            const PresentRect area{0, 0, TestFrame::kWidth, TestFrame::kHeight};
            std::vector<uint32_t> output(size_t(area.width) * size_t(area.height), 0xDEADBEEF);
            const int outputPitch = area.width * 4;
            FrameMirror mirror;
            const std::string label = c.name + " in format " + std::to_string(int(format));
            EXPECT_EQ(mirror.Update(frame.View(), area, output.data(), outputPitch),
                      (std::vector<PresentRect>{area}))
                << label;
            for (const Point& p : c.touched)
                frame.Touch(p.x, p.y);
            const std::vector<PresentRect> parts = mirror.Update(frame.View(), area, output.data(), outputPitch);
            EXPECT_EQ(output, Converted(frame, area)) << label;
            EXPECT_EQ(parts.size(), c.expectedParts) << label;
            for (const Point& p : c.touched)
                EXPECT_TRUE(Covered(parts, p.x, p.y)) << label << " at " << p.x << "," << p.y;
            for (const PresentRect& r : parts)
                EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.x + r.width <= area.width &&
                            r.y + r.height <= area.height)
                    << label;
            // Shown once more unchanged: nothing to send.
            EXPECT_TRUE(mirror.Update(frame.View(), area, output.data(), outputPitch).empty()) << label;
        }
    }
}

// A part of the frame goes to a part of the output: the output pointer is the area's
// top-left, the parts are in frame coordinates, and pixels outside the area are not looked at.
TEST(FrameMirror, KeepsToItsArea)
{
    const PresentRect area{5, 3, 20, 11};
    TestFrame frame(PixelFormat::Rgb565, 11);
    const int outputPitch = 64 * 4;
    std::vector<uint32_t> output(size_t(64) * 32, 0);
    uint32_t* corner = output.data() + 2 * 64 + 7;
    FrameMirror mirror;
    mirror.Update(frame.View(), area, corner, outputPitch);
    frame.Touch(0, 0);   // outside the area
    frame.Touch(24, 13); // its bottom-right pixel
    const std::vector<PresentRect> parts = mirror.Update(frame.View(), area, corner, outputPitch);
    EXPECT_EQ(parts, (std::vector<PresentRect>{{24, 13, 1, 1}}));
    const std::vector<uint32_t> expected = Converted(frame, area);
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
            ASSERT_EQ(corner[y * 64 + x], expected[size_t(y) * size_t(area.width) + size_t(x)]) << x << "," << y;
    // Nothing around the area was written.
    EXPECT_EQ(output[0], 0u);
    EXPECT_EQ(output[size_t(2) * 64 + 6], 0u);
    EXPECT_EQ(output[size_t(2 + area.height) * 64 + 7], 0u);
}

// Whatever makes the kept copy meaningless sends the whole area again.
TEST(FrameMirror, TakesANewShapeOrAResetAsAWholeChange)
{
    const PresentRect full{0, 0, TestFrame::kWidth, TestFrame::kHeight};
    const PresentRect part{1, 1, 10, 10};
    TestFrame frame(PixelFormat::Argb8888, 3);
    TestFrame other(PixelFormat::Xrgb8888, 3); // the same bytes, another format
    struct Step {
        const char* name;
        const TestFrame* frame;
        PresentRect area;
        bool reset;
        bool whole;
    };
    const Step steps[] = {
        {"first", &frame, full, false, true},    {"same", &frame, full, false, false},
        {"reset", &frame, full, true, true},     {"another area", &frame, part, false, true},
        {"same area", &frame, part, false, false}, {"another format", &other, part, false, true},
    };
    FrameMirror mirror;
    for (const Step& step : steps) {
        if (step.reset)
            mirror.Reset();
        const std::vector<PresentRect> parts = mirror.Update(step.frame->View(), step.area, nullptr, 0);
        EXPECT_EQ(parts, step.whole ? std::vector<PresentRect>{step.area} : std::vector<PresentRect>{})
            << step.name;
    }
    // A frame of another size.
    const FrameView smaller{frame.bytes.data(), 10, 11, frame.Pitch(), PixelFormat::Argb8888};
    EXPECT_EQ(mirror.Update(smaller, part, nullptr, 0), (std::vector<PresentRect>{part}));
}

} // namespace
} // namespace Lume::Platform
