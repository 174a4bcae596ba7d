#include "platform/HeadlessPresenter.h"

#include "app/common/TempFolder.h"
#include "platform/ReadPng.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Lume::Platform {
namespace {

TEST(HeadlessPresenter, KeepsThe32BitFrameUnchanged)
{
    // A pitch wider than the row, to check that rows are taken from the right place.
    const uint32_t pixels[2][3] = {{0x80FF0000, 0x0000FF00, 0xFFFFFFFF}, {0x12345678, 0xDEADBEEF, 0}};
    HeadlessPresenter presenter;
    presenter.Present({pixels, 2, 2, 12, PixelFormat::Argb8888});
    ASSERT_EQ(presenter.Width(), 2);
    ASSERT_EQ(presenter.Height(), 2);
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
        presenter.Present({c.pixels.data(), width, 1, width * 2, c.format});
        EXPECT_EQ(presenter.Frame(), c.expected) << c.name;
    }
}

TEST(HeadlessPresenter, WritesTheLastFrameAsPng)
{
    const Testing::TempFolder folder("presenter");
    const auto path = folder.Path() / "frame.png";
    HeadlessPresenter presenter;
    EXPECT_THROW(presenter.WritePng(path.string()), std::runtime_error);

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
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("/nonexistent-folder/frame.png"), std::string::npos);
    }
}

} // namespace
} // namespace Lume::Platform
