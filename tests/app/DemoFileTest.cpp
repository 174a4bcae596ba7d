/*
 * Pins down the demo file format byte by byte, then the round trip through encoder and decoder,
 * and last the refusal of damaged files. The tests start from one set of sample contents and patch
 * the encoded bytes in place, at offsets computed from the version's length and the marker block's
 * size. A change of the field order therefore has to be followed in those offsets too.
 */
#include "app/DemoFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace Lume {
namespace {

// The refusal test replaces the first character and expects '2.0.7' in the message, so a new value
// here needs a new text there.
const std::string kVersion = "1.0.7";

// The stream holds a zero byte and 0xFF, which would show up handling that stops at a terminator
// or extends a sign.
DemoFileContents SampleContents()
{
    DemoFileContents contents;
    contents.seed = 0xC0FFEE12;
    contents.productVersion = kVersion;
    contents.markers = {{"Intro", 120}, {"Bridge", 4500}};
    contents.demoLength = 30000;
    contents.stream = {0x3A, 0x00, 0xFF, 0x11};
    return contents;
}

// The cast to uint8_t comes before the widening: where char is signed, a byte 0xFF would otherwise
// set the upper bits too. Count is at most 4, and the bytes must exist, since the index is not
// checked.
uint32_t ReadLE(const std::string& bytes, size_t offset, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value |= uint32_t(uint8_t(bytes[offset + size_t(i)])) << (8 * i);
    return value;
}

// Overwrites bytes that are already there and never changes the file's size.
void PutLE(std::string& bytes, size_t offset, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes[offset + size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

TEST(DemoFile, LayoutIsLittleEndianInFieldOrder)
{
    const DemoFileContents contents = SampleContents();
    const std::string bytes = EncodeDemoFile(contents);
    const std::vector<uint8_t> markers = EncodeDemoMarkers(contents.markers);
    // The version has 5 bytes and the marker block 27: 4 for the count, 11 for "Intro" and 12 for
    // "Bridge". That puts the block's length at 19, the demo length at 50 and the stream at 54, in
    // a file of 58 bytes.
    const size_t n = kVersion.size();
    const size_t m = markers.size();

    EXPECT_EQ(ReadLE(bytes, 0, 4), 0x42BEEF78u);
    EXPECT_EQ(ReadLE(bytes, 4, 4), 3u);
    EXPECT_EQ(ReadLE(bytes, 8, 4), 0xC0FFEE12u);
    EXPECT_EQ(ReadLE(bytes, 12, 2), n);
    EXPECT_EQ(bytes.substr(14, n), kVersion);
    EXPECT_EQ(ReadLE(bytes, 14 + n, 4), m);
    EXPECT_EQ(ReadLE(bytes, 18 + n + m, 4), 30000u);
    EXPECT_EQ(bytes.substr(22 + n + m), std::string("\x3A\x00\xFF\x11", 4));
    ASSERT_EQ(bytes.size(), 22 + n + m + 4);

    // The marker block: count, then name (16-bit length, bytes) and update of each.
    EXPECT_EQ(ReadLE(bytes, 18 + n, 4), 2u);
    EXPECT_EQ(ReadLE(bytes, 22 + n, 2), 5u);
    EXPECT_EQ(bytes.substr(24 + n, 5), "Intro");
    EXPECT_EQ(ReadLE(bytes, 29 + n, 4), 120u);
}

TEST(DemoFile, ReadsBackWhatWasWritten)
{
    // 255 is the largest length that fits one byte; 300 needs both bytes of the 16-bit length. The
    // decoder is given the same version, as another one is refused.
    for (const size_t versionLength : {size_t(0), size_t(5), size_t(255), size_t(300)}) {
        DemoFileContents written = SampleContents();
        written.productVersion = std::string(versionLength, 'v');
        DemoFileContents read;
        std::string error;
        ASSERT_TRUE(DecodeDemoFile(EncodeDemoFile(written), written.productVersion, read, error))
            << versionLength << ": " << error;
        EXPECT_EQ(error, "");
        EXPECT_EQ(read.version, 3u);
        EXPECT_EQ(read.seed, written.seed);
        EXPECT_EQ(read.productVersion, written.productVersion);
        EXPECT_EQ(read.markers, written.markers);
        EXPECT_EQ(read.demoLength, written.demoLength);
        EXPECT_EQ(read.stream, written.stream);
    }
}

TEST(DemoFile, EmptyMarkerBlockAndVersionOneFiles)
{
    DemoFileContents written = SampleContents();
    std::string bytes =
        EncodeDemoFile(written.seed, kVersion, {}, 77, written.stream.data(), written.stream.size());
    DemoFileContents read;
    std::string error;
    ASSERT_TRUE(DecodeDemoFile(bytes, kVersion, read, error)) << error;
    EXPECT_TRUE(read.markers.empty());
    EXPECT_EQ(read.demoLength, 77);

    // Version 1 has no marker block at all.
    PutLE(bytes, 4, 1, 4);
    // An empty marker list is stored as a block of length zero, without even a count. Taking out
    // these four bytes leaves the demo length right behind the product version.
    bytes.erase(14 + kVersion.size(), 4);
    ASSERT_TRUE(DecodeDemoFile(bytes, kVersion, read, error)) << error;
    EXPECT_EQ(read.demoLength, 77);
    EXPECT_EQ(read.stream, written.stream);
}

TEST(DemoFile, BrokenFilesAreRefused)
{
    const DemoFileContents contents = SampleContents();
    const size_t n = kVersion.size();
    const size_t m = EncodeDemoMarkers(contents.markers).size();
    const size_t markerLengthAt = 14 + n;
    const size_t demoLengthAt = 18 + n + m;
    const std::string invalid = "Invalid demo file.";

    struct Case {
        const char* name;
        std::function<void(std::string&)> breakIt;
        std::string error;
    };
    // Offset markerLengthAt + 4 is the marker count and + 8 the first name's length. The block "as
    // long as the rest" is set to 58 - 19 - 4 = 35 bytes, which swallows the demo length and the
    // stream. A file that ends right after the demo length is refused as well, so a stream may not
    // be empty.
    const std::vector<Case> cases = {
        {"empty file", [](std::string& b) { b.clear(); }, invalid},
        {"bad magic", [](std::string& b) { b[0] = 0x79; }, invalid},
        {"cut inside the seed", [](std::string& b) { b.resize(10); }, invalid},
        {"version longer than the file", [](std::string& b) { PutLE(b, 12, 0xFFFF, 2); }, invalid},
        {"another product version", [](std::string& b) { b[14] = '2'; },
         "This demo file appears to be for '2.0.7'"},
        {"marker block as long as the rest",
         [&](std::string& b) { PutLE(b, markerLengthAt, uint32_t(b.size() - markerLengthAt - 4), 4); },
         invalid},
        {"marker block longer than the rest",
         [&](std::string& b) { PutLE(b, markerLengthAt, 0x7FFFFFF0, 4); }, invalid},
        {"negative marker block length", [&](std::string& b) { PutLE(b, markerLengthAt, 0xFFFFFFFF, 4); },
         invalid},
        {"more markers than the block holds", [&](std::string& b) { PutLE(b, markerLengthAt + 4, 3, 4); },
         invalid},
        {"negative marker count", [&](std::string& b) { PutLE(b, markerLengthAt + 4, 0x80000000, 4); },
         invalid},
        {"marker name past the block", [&](std::string& b) { PutLE(b, markerLengthAt + 8, 200, 2); },
         invalid},
        {"nothing after the demo length", [&](std::string& b) { b.resize(demoLengthAt + 4); }, invalid},
        {"demo length cut short", [&](std::string& b) { b.resize(demoLengthAt + 2); }, invalid},
        {"negative demo length", [&](std::string& b) { PutLE(b, demoLengthAt, 0xFFFFFFFE, 4); }, invalid},
        {"stream longer than its bit positions reach",
         [&](std::string& b) { b.resize(demoLengthAt + 4 + MaxDemoStreamBytes + 1); }, invalid},
    };
    // Each case damages a freshly encoded file, so no damage carries over to the next.
    for (const Case& c : cases) {
        std::string bytes = EncodeDemoFile(contents);
        c.breakIt(bytes);
        DemoFileContents read;
        std::string error;
        EXPECT_FALSE(DecodeDemoFile(bytes, kVersion, read, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
}

} // namespace
} // namespace Lume
