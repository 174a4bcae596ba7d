// The surfaces page drawn through the 3-D device against the same page drawn in
// software, item by item: on flat areas each pixel within the quantisation of the
// texture format the item's images get, on at least 99 % of them, and every edge
// within one pixel of where software puts it. Headless the device is SDL's software
// renderer, which cannot filter, so the filtered items are left out; where xvfb-run
// is installed the page is also drawn in a window on Mesa's software OpenGL driver.
#include "pages/SurfacesPage.h"

#include "common/TempFolder.h"
#include "platform/ReadPng.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace Lume::Showcase {
namespace {

namespace fs = std::filesystem;

struct Tolerance {
    int red;
    int green;
    int blue;
};

// What a channel may lose on its way through a texture of the format and back; 8-bit
// colours (untextured drawing, surfaces, A8R8G8B8) only the blend's rounding.
Tolerance ToleranceOf(int textureFormat)
{
    switch (textureFormat) {
    case 4: // R5G6B5
        return {8, 4, 8};
    case 2: // A4R4G4B4
        return {17, 17, 17};
    default:
        return {2, 2, 2};
    }
}

bool Within(uint32_t a, uint32_t b, const Tolerance& tolerance)
{
    const auto channel = [&](int shift) { return std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)); };
    return channel(16) <= tolerance.red && channel(8) <= tolerance.green && channel(0) <= tolerance.blue;
}

struct ItemComparison {
    int flatPixels = 0;
    int flatMisses = 0;
    int edgePixels = 0;
    int edgeMisses = 0; // edge pixels with no match within one pixel
    std::string firstEdgeMiss;
};

class PagePair {
public:
    PagePair(Testing::PngPixels software, Testing::PngPixels device)
        : mSoftware(std::move(software)), mDevice(std::move(device))
    {
    }

    bool SameSize() const
    {
        return mSoftware.width == kSurfacesPageWidth && mSoftware.height == kSurfacesPageHeight &&
               mDevice.width == mSoftware.width && mDevice.height == mSoftware.height;
    }

    ItemComparison Compare(const SurfacesPageItem& item) const
    {
        const Tolerance tolerance = ToleranceOf(item.textureFormat);
        ItemComparison result;
        for (int y = item.y; y < item.y + item.height; ++y) {
            for (int x = item.x; x < item.x + item.width; ++x) {
                const bool flat = !IsEdge(mSoftware, x, y) && !IsEdge(mDevice, x, y);
                if (flat) {
                    ++result.flatPixels;
                    if (!Within(At(mSoftware, x, y), At(mDevice, x, y), tolerance))
                        ++result.flatMisses;
                    continue;
                }
                // An edge may lie one pixel off, in either picture.
                ++result.edgePixels;
                if (!MatchesNear(mDevice, x, y, At(mSoftware, x, y), tolerance) ||
                    !MatchesNear(mSoftware, x, y, At(mDevice, x, y), tolerance)) {
                    if (result.edgeMisses++ == 0) {
                        char text[96];
                        std::snprintf(text, sizeof text, "(%d, %d): software %08X, device %08X", x, y,
                                      At(mSoftware, x, y), At(mDevice, x, y));
                        result.firstEdgeMiss = text;
                    }
                }
            }
        }
        return result;
    }

private:
    static uint32_t At(const Testing::PngPixels& picture, int x, int y)
    {
        return picture.pixels[size_t(y) * size_t(picture.width) + size_t(x)] | 0xFF000000;
    }

    // A channel jumps by more than kEdgeStep to a neighbour: gradients and the
    // steps of 16-bit textures are flat areas, outlines and corners are edges.
    static constexpr int kEdgeStep = 24;

    static bool IsEdge(const Testing::PngPixels& picture, int x, int y)
    {
        const uint32_t centre = At(picture, x, y);
        const Tolerance step{kEdgeStep, kEdgeStep, kEdgeStep};
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx;
                const int ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < picture.width && ny < picture.height &&
                    !Within(At(picture, nx, ny), centre, step))
                    return true;
            }
        return false;
    }

    static bool MatchesNear(const Testing::PngPixels& picture, int x, int y, uint32_t value,
                            const Tolerance& tolerance)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx;
                const int ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < picture.width && ny < picture.height &&
                    Within(At(picture, nx, ny), value, tolerance))
                    return true;
            }
        return false;
    }

    Testing::PngPixels mSoftware;
    Testing::PngPixels mDevice;
};

// Items the device draws another way by design: the surface image hands smooth lines
// to the device's plain line, so their coverage shades have no counterpart there.
bool DrawnAnotherWay(const SurfacesPageItem& item)
{
    return std::string(item.name) == "smooth lines";
}

// Compares every item and prints its figures; the items named are held to the
// tolerances, the others (sampled another way, see the callers) only reported.
void ExpectPagesAgree(const PagePair& pages, bool deviceFilters, const std::set<std::string>& held)
{
    ASSERT_TRUE(pages.SameSize());
    for (const SurfacesPageItem& item : SurfacesPageItems()) {
        if ((item.filtered && !deviceFilters) || DrawnAnotherWay(item))
            continue;
        SCOPED_TRACE(item.name);
        const ItemComparison result = pages.Compare(item);
        const bool isHeld = held.count(item.name) != 0;
        std::printf("%-28s flat %6d, outside the tolerance %5d (%5.2f %%); edges %5d, unmatched %4d%s\n",
                    item.name, result.flatPixels, result.flatMisses,
                    100.0 * result.flatMisses / std::max(result.flatPixels, 1), result.edgePixels,
                    result.edgeMisses, isHeld ? "" : " (reported only)");
        if (!isHeld)
            continue;
        ASSERT_GT(result.flatPixels, 0);
        EXPECT_LE(result.flatMisses * 100, result.flatPixels)
            << result.flatMisses << " of " << result.flatPixels << " flat pixels differ";
        EXPECT_EQ(result.edgeMisses, 0) << "of " << result.edgePixels << " edge pixels; first "
                                        << result.firstEdgeMiss;
    }
}

class DevicePage : public ::testing::Test {
protected:
    // Runs the tool in the test's folder after a command prefix; its output lands in mOutput.
    int Run(const std::string& prefix, const std::string& arguments)
    {
        const fs::path out = mFolder.Path() / "output.txt";
        const std::string command = "cd \"" + mFolder.Path().string() + "\" && " + prefix + " \"" +
                                    LUME_SHOWCASE_PATH "\" " + arguments + " > \"" + out.string() + "\" 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream file(out);
        std::stringstream text;
        text << file.rdbuf();
        mOutput = text.str();
        return status;
    }

    PagePair Pages(const std::string& stem) const
    {
        return PagePair(Testing::ReadPng((mFolder.Path() / (stem + "-software.png")).string()),
                        Testing::ReadPng((mFolder.Path() / (stem + "-device.png")).string()));
    }

    Testing::TempFolder mFolder{"device-page"};
    std::string mOutput;
};

TEST_F(DevicePage, SdlSoftwareRendererAgreesWithSoftwareDrawing)
{
    ASSERT_EQ(Run("env LUME_HEADLESS=1", "--page device --png page.png"), 0) << mOutput;
    // The software renderer puts triangle corners on whole pixels and texture coordinates
    // on whole texels: the stretches are reported, the others held.
    ExpectPagesAgree(Pages("page"), false,
                     {"fills", "lines", "coverage disc", "blits", "coloured and additive blits"});
}

TEST_F(DevicePage, MesaSoftwareOpenGlAgreesWithSoftwareDrawing)
{
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    // The X and GL libraries keep allocations until exit: the leak check would count theirs.
    ASSERT_EQ(Run("xvfb-run -a -s \"-screen 0 800x600x24\" env -u LUME_HEADLESS LIBGL_ALWAYS_SOFTWARE=1 "
                  "SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=opengl ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\"",
                  "--page device --png mesa.png"),
              0)
        << mOutput;
    ASSERT_NE(mOutput.find("-device.png (drawn by llvmpipe"), std::string::npos)
        << "the page was not drawn by Mesa's llvmpipe driver: " << mOutput;
    // Every item compared is held: stretches and turns read where the software ones read,
    // turns cover the pixels the software turn draws and weigh their texels by coverage as
    // it does.
    ExpectPagesAgree(Pages("mesa"), true,
                     {"fills", "lines", "coverage disc", "blits", "coloured and additive blits", "mirrors and turns",
                      "stretches", "wide stretches", "row of turns"});
}

} // namespace
} // namespace Lume::Showcase
