/*
 * Draws the texture page in four pixel formats and checks each picture by region and then as a
 * whole. The region checks tell where a picture went wrong; the checksum over all its pixels
 * notices other changes, so a wanted change to the drawing needs new checksums here.
 */
#include "TexturePage.h"

#include <gtest/gtest.h>

namespace Lume::Showcase {
namespace {

// 32-bit FNV-1a over the four bytes of each pixel, lowest first. Shifting instead of reading
// memory keeps the result the same on any byte order, and unsigned overflow wraps as the hash
// needs.
uint32_t Fnv(const std::vector<uint32_t>& pixels)
{
    uint32_t hash = 2166136261u;
    for (const uint32_t p : pixels)
        for (int shift = 0; shift < 32; shift += 8)
            hash = (hash ^ ((p >> shift) & 0xFF)) * 16777619u;
    return hash;
}

TEST(TexturePage, DrawsEveryFormatAndKeepsToTheClip)
{
    const struct {
        int format;
        uint32_t checksum;
    } pages[] = {{0x8888, 1658584749u}, {0x888, 1939764021u}, {0x565, 662560878u}, {0x555, 4206659908u}};
    for (const auto& page : pages) {
        const std::vector<uint32_t> pixels = DrawTexturePage(page.format);
        ASSERT_EQ(pixels.size(), size_t(kTexturePageWidth) * kTexturePageHeight);
        const auto at = [&](int x, int y) { return pixels[size_t(y) * kTexturePageWidth + size_t(x)]; };
        // The bottom right corner must stay undrawn, as it stands for the background in the checks
        // below.
        const uint32_t background = at(kTexturePageWidth - 1, kTexturePageHeight - 1);
        // The disc covers the centre of both top quarters; the particles light much of theirs.
        EXPECT_NE(at(160, 120), background) << page.format;
        EXPECT_NE(at(480, 120), background) << page.format;
        int lit = 0;
        for (int y = 240; y < 480; ++y)
            for (int x = 0; x < 320; ++x)
                lit += at(x, y) != background;
        EXPECT_GT(lit, 5000) << page.format;
        // The straddling quad is cut at the clip's last column, which spans never reach, and
        // writes no pixel beyond the frame.
        const Rect& c = kTexturePageClip;
        EXPECT_NE(at(c.x + c.width - 2, c.y + c.height / 2), background) << page.format;
        EXPECT_EQ(at(c.x + c.width - 1, c.y + c.height / 2), background) << page.format;
        for (int y = 240; y < 480; ++y) {
            for (int x = 320; x < 640; ++x) {
                // The frame lies one pixel outside the clip on each side, so columns c.x - 1 and
                // c.x + c.width are still allowed.
                const bool insideFrame =
                    x >= c.x - 1 && x <= c.x + c.width && y >= c.y - 1 && y <= c.y + c.height;
                if (!insideFrame) {
                    ASSERT_EQ(at(x, y), background) << page.format << " at " << x << ", " << y;
                }
            }
        }
        EXPECT_EQ(Fnv(pixels), page.checksum) << page.format;
    }
}

} // namespace
} // namespace Lume::Showcase
