/*
 * Checks how the 128 entries of the fill table are laid out, shared, replaced and reached by a
 * draw. An index adds up flags (bilinear 1, global colour 2, vertex colour 4, alpha 8, texture 16)
 * and a block of 32 for each format in the order 0x8888, 0x888, 0x565, 0x555. The tests compare
 * copies of the global table before and after a registration, or draw and look at the call count
 * or the pixels. The fixture refills the table around each test, since a registered routine would
 * otherwise stay in place for the next one.
 */
#include "raster/TriangleFillTable.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace Lume {
namespace {

int gCalls = 0;
void CountingFill(FillVertex*, void*, int, const FillTexture*, const FillColor*)
{
    ++gCalls;
}

std::vector<TriangleFillFunc> Snapshot()
{
    std::vector<TriangleFillFunc> entries;
    // Each entry is loaded on its own into a plain pointer, which lets whole snapshots be compared
    // with ==.
    for (const auto& entry : gTriangleFillTable)
        entries.push_back(entry.load());
    return entries;
}

class TriangleFillTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitSoftwareTriangleTable();
        gCalls = 0;
    }
    void TearDown() override { InitSoftwareTriangleTable(); }
};

TEST_F(TriangleFillTableTest, StartUpFillSharesRoutinesAsTabled)
{
    const std::vector<TriangleFillFunc> entries = Snapshot();
    std::set<TriangleFillFunc> gouraud;
    for (int block = 0; block < 128; block += 32) {
        for (int e = 0; e < 32; ++e)
            ASSERT_NE(entries[block + e], nullptr) << block + e;
        for (const int e : {0, 1, 2, 3, 8, 9, 10, 11})
            EXPECT_EQ(entries[block + e], &EmptyTriangleFill) << block + e;
        // Entries 5, 12 and 13 add only the bilinear and alpha bits to 4, and without a texture
        // those bits pick no other routine. The global colour bit does, so 4 and 6 differ.
        for (const int e : {5, 12, 13})
            EXPECT_EQ(entries[block + e], entries[block + 4]) << block + e;
        for (const int e : {7, 14, 15})
            EXPECT_EQ(entries[block + e], entries[block + 6]) << block + e;
        gouraud.insert(entries[block + 4]);
        gouraud.insert(entries[block + 6]);
    }
    EXPECT_EQ(gouraud.size(), 8u) << "two distinct Gouraud routines per format";
    EXPECT_EQ(gouraud.count(&EmptyTriangleFill), 0u);
}

TEST_F(TriangleFillTableTest, RegistrationReplacesOneEntryAndReturnsItsIndex)
{
    std::vector<TriangleFillFunc> expected = Snapshot();
    // 90 is 64 for the 0x565 block plus 16 + 8 + 2 for the three flags set.
    EXPECT_EQ(SetSoftwareTriangleFunc(true, true, false, true, 0x565, false, &CountingFill), 90);
    expected[90] = &CountingFill;
    EXPECT_EQ(Snapshot(), expected);
}

TEST_F(TriangleFillTableTest, ReRegisteringEntry26OfEveryBlockChangesNothing)
{
    const std::vector<TriangleFillFunc> before = Snapshot();
    const int formats[] = {0x8888, 0x888, 0x565, 0x555};
    const int indices[] = {26, 58, 90, 122};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(SetSoftwareTriangleFunc(true, true, false, true, formats[i], false, before[indices[i]]),
                  indices[i]);
    }
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(TriangleFillTableTest, UnknownFormatCodesUseTheFirstBlock)
{
    EXPECT_EQ(TriangleFillIndex(false, false, true, false, 0, false), 4);
    EXPECT_EQ(TriangleFillIndex(true, true, true, true, 0x8888, true), 31);
    EXPECT_EQ(TriangleFillIndex(false, false, false, false, 0x888, false), 32);
    EXPECT_EQ(SetSoftwareTriangleFunc(true, true, true, true, 12345, true, &CountingFill), 31);
    EXPECT_EQ(SetSoftwareTriangleFunc(false, false, false, false, -1, false, &CountingFill), 0);

    // The 0x888 call reaches a real routine: it gets real records and an empty triangle.
    FillVertex vertices[3] = {};
    const FillTexture texture;
    const FillColor color;
    // Codes 0 and 0x8888 both reach entry 31, where CountingFill was registered above, while 0x888
    // reaches entry 63. That gives two counted calls from three draws.
    SoftwareDrawTriangle(true, true, true, true, vertices, nullptr, 0, &texture, &color, 0, true);
    SoftwareDrawTriangle(true, true, true, true, vertices, nullptr, 0, &texture, &color, 0x8888, true);
    SoftwareDrawTriangle(true, true, true, true, vertices, nullptr, 0, &texture, &color, 0x888, true);
    EXPECT_EQ(gCalls, 2);
}

TEST_F(TriangleFillTableTest, EmptyAndNullEntriesDrawNothing)
{
    uint32_t pixels[16] = {};
    FillVertex vertices[3] = {};
    // Positions are 16.16 fixed point, so this is 4.0. The triangle has a real area, and blank
    // pixels must come from the entry and not from the shape.
    vertices[1].x = 4 << 16;
    vertices[2].y = 4 << 16;
    for (auto& v : vertices)
        v.a = 0xFF0000;
    const FillColor color{255, 255, 0, 0};
    for (const bool global : {false, true}) {
        SoftwareDrawTriangle(false, false, false, global, vertices, pixels, 16, nullptr, &color, 0x8888,
                             false);
        SoftwareDrawTriangle(false, true, false, global, vertices, pixels, 16, nullptr, &color, 0x8888,
                             false);
    }
    SetSoftwareTriangleFunc(false, false, true, false, 0x8888, false, nullptr);
    SoftwareDrawTriangle(false, false, true, false, vertices, pixels, 16, nullptr, &color, 0x8888, false);
    for (const uint32_t pixel : pixels)
        EXPECT_EQ(pixel, 0u);
}

} // namespace
} // namespace Lume
