/*
 * Checks a bit stream that is written at one end and read from a separate read position. Fields
 * are packed from the lowest bit of a byte upwards, so most tests write a few leading bits first
 * to push later fields off byte boundaries. A typical test writes fields, reads them back in the
 * same order and then asks AtEnd or PastEnd where the read position stands. Other tests compare
 * the stored bytes or the text form directly, and feed in damaged data to pin down where reading
 * stops.
 */
#include "common/Buffer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace Lume {
namespace {

// Data() is null for an empty buffer, so that case gives an empty vector instead of building one
// from a null pointer.
std::vector<uint8_t> BytesOf(const Buffer& buffer)
{
    const uint8_t* data = buffer.Data();
    return data ? std::vector<uint8_t>(data, data + buffer.ByteLength()) : std::vector<uint8_t>{};
}

Buffer BufferOfBytes(const std::vector<uint8_t>& bytes)
{
    Buffer buffer;
    buffer.Assign(bytes.data(), bytes.size());
    return buffer;
}

// Writes count bits of a known pattern so that later fields are misaligned.
void WriteLeadingBits(Buffer& buffer, int count)
{
    // The low count bits of 01010101 are stored, so 3 leading bits hold 101, which reads back as
    // 5. A count of 0 writes nothing and leaves the buffer aligned.
    if (count > 0)
        buffer.WriteBits(0x55u, count);
}

TEST(Buffer, FieldsStraddleBytesLeastSignificantBitFirst)
{
    Buffer buffer;
    buffer.WriteBits(5, 3);
    buffer.WriteByte(0xAB);
    // 0xAB shifted up by 3 with 5 below it is 0x55D, stored low byte first as 0x5D, 0x05.
    EXPECT_EQ(BytesOf(buffer), (std::vector<uint8_t>{0x5D, 0x05}));
    EXPECT_EQ(buffer.BitLength(), 11);
    EXPECT_EQ(buffer.ByteLength(), 2);
    // The text is the bit count in eight hex digits, here B for 11, followed by one character for
    // each six bits, lowest first. 0x55D splits into 29 and 21, written as R and J.
    EXPECT_EQ(buffer.ToText(), "0000000BRJ");

    EXPECT_EQ(buffer.ReadBits(3, false), 5);
    EXPECT_EQ(buffer.ReadByte(), 0xAB);
    EXPECT_TRUE(buffer.AtEnd());
}

TEST(Buffer, IntegersAreLittleEndianAndRoundTripAtAnyAlignment)
{
    Buffer aligned;
    aligned.WriteInt16(int16_t(0x1234));
    aligned.WriteInt32(0x11223344);
    aligned.WriteBool(true);
    // The bool takes a single bit, so it appears as 0x01 in a seventh byte whose other bits are
    // zero.
    EXPECT_EQ(BytesOf(aligned), (std::vector<uint8_t>{0x34, 0x12, 0x44, 0x33, 0x22, 0x11, 0x01}));

    // Leads 0 to 7 cover all positions a field can start at within a byte.
    for (int lead = 0; lead < 8; ++lead) {
        SCOPED_TRACE(lead);
        Buffer buffer;
        WriteLeadingBits(buffer, lead);
        buffer.WriteInt16(-2);
        buffer.WriteInt32(-123456789);
        buffer.WriteBool(false);
        buffer.WriteBool(true);
        const uint8_t bytes[] = {0, 0xFF, 0x80};
        buffer.WriteBytes(bytes, sizeof bytes);
        buffer.WriteBits(0x2A, 6);

        // The leading bits must be read first to bring the read position to the first field. For
        // lead 3 the mask is 7 and 0x55 & 7 is 5.
        EXPECT_EQ(buffer.ReadBits(lead, false), lead ? int(0x55u & ((1u << lead) - 1)) : 0);
        EXPECT_EQ(buffer.ReadInt16(), -2);
        EXPECT_EQ(buffer.ReadInt32(), -123456789);
        EXPECT_FALSE(buffer.ReadBool());
        EXPECT_TRUE(buffer.ReadBool());
        uint8_t readBack[3] = {};
        buffer.ReadBytes(readBack, sizeof readBack);
        EXPECT_EQ(std::vector<uint8_t>(readBack, readBack + 3), std::vector<uint8_t>(bytes, bytes + 3));
        EXPECT_EQ(buffer.ReadBits(6, false), 0x2A);
        EXPECT_TRUE(buffer.AtEnd());
        EXPECT_FALSE(buffer.PastEnd());
    }
}

// A signed read copies the field's top bit into the bits above it: 100 in three bits is -4 signed
// and 4 unsigned. At 32 bits nothing is left to extend, so both kinds of read return INT32_MIN.
TEST(Buffer, SignedReadsExtendTheLastBit)
{
    struct Case {
        uint32_t stored;
        int count;
        int32_t asSigned;
        int32_t asUnsigned;
    };
    const Case cases[] = {
        {0b111, 3, -1, 7},
        {0b011, 3, 3, 3},
        {0b100, 3, -4, 4},
        {0x80000000u, 32, INT32_MIN, INT32_MIN},
    };
    for (const Case& c : cases) {
        Buffer buffer;
        buffer.WriteBits(c.stored, c.count);
        EXPECT_EQ(buffer.ReadBits(c.count, true), c.asSigned) << c.stored;
        // Goes back to bit 0 so the same stored bits are read again, this time unsigned.
        buffer.Rewind();
        EXPECT_EQ(buffer.ReadBits(c.count, false), c.asUnsigned) << c.stored;
    }
}

TEST(Buffer, ReadsAtTheEndGiveZeroWithoutMoving)
{
    Buffer buffer;
    buffer.WriteByte(0x7F);
    EXPECT_EQ(buffer.ReadByte(), 0x7F);
    // The failed reads return 0 and leave the position at bit 8, which is why AtEnd holds while
    // PastEnd does not.
    EXPECT_EQ(buffer.ReadByte(), 0);
    EXPECT_EQ(buffer.ReadInt32(), 0);
    EXPECT_TRUE(buffer.AtEnd());
    EXPECT_FALSE(buffer.PastEnd());

    // A byte that would need bits beyond the last stored byte is not read either.
    Buffer partial;
    // Ten bits occupy two stored bytes. After 3 bits are read, a byte covers bits 3 to 10, where
    // seven ones and one spare zero give 0x7F. The next byte would need bits 11 to 18, but storage
    // ends at bit 15.
    partial.WriteBits(0x3FF, 10);
    EXPECT_EQ(partial.ReadBits(3, false), 7);
    EXPECT_EQ(partial.ReadByte(), 0x7F);
    EXPECT_EQ(partial.ReadByte(), 0);
    // The spare bits of the last byte can still be read, as zeros.
    EXPECT_EQ(partial.ReadBits(5, false), 0);
    // The position is now 16 while the length is 10, so reading spare bits does move past the end.
    EXPECT_TRUE(partial.PastEnd());
}

TEST(Buffer, StringsRoundTripAfterAnyLeadingBits)
{
    const std::string narrow = "Zażółć gęślą\x01";
    const std::wstring wide = L"zażółć";
    for (int lead = 0; lead < 8; ++lead) {
        SCOPED_TRACE(lead);
        Buffer buffer;
        WriteLeadingBits(buffer, lead);
        buffer.WriteString(narrow);
        // A second run of leading bits gives the wide string a misalignment of its own. The same
        // bits must be skipped again before it is read.
        WriteLeadingBits(buffer, lead);
        buffer.WriteUtf8String(wide);
        buffer.WriteString("");
        buffer.ReadBits(lead, false);
        EXPECT_EQ(buffer.ReadString(), narrow);
        buffer.ReadBits(lead, false);
        EXPECT_EQ(buffer.ReadUtf8String(), wide);
        EXPECT_EQ(buffer.ReadString(), "");
        EXPECT_TRUE(buffer.AtEnd());
    }
}

// The count in front of the text is 5 for four characters, because U+1F600 is written as the
// surrogate pair D83D, DE00 and each half is encoded in three bytes of its own.
TEST(Buffer, Utf8StringIsCountedInUtf16Units)
{
    Buffer buffer;
    buffer.WriteBits(1, 1);
    buffer.WriteUtf8String(L"A\u00E9\u20AC\U0001F600");
    // The single leading bit fills the whole first byte: the string's count starts at the next
    // byte boundary, as 5, 0.
    const std::vector<uint8_t> expected = {0x01, 5,    0,    0x41, 0xC3, 0xA9, 0xE2, 0x82,
                                           0xAC, 0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80};
    EXPECT_EQ(BytesOf(buffer), expected);

    // Surrogate units do not decode, so reading stops in front of them.
    buffer.ReadBits(1, false);
    // The stored count promises five units, but the text ends after three.
    EXPECT_EQ(buffer.ReadUtf8String(), L"A\u00E9\u20AC");
    EXPECT_EQ(buffer.ReadByte(), 0xED);
}

TEST(Buffer, ReadUtf8StringStopsAtTheDataOrABadSequence)
{
    // The count says 3, but 0xFF cannot begin a sequence. Reading keeps what came before it and
    // leaves the position on the bad byte, so the next ReadByte returns it.
    Buffer bad = BufferOfBytes({3, 0, 'a', 0xFF, 'b'});
    EXPECT_EQ(bad.ReadUtf8String(), L"a");
    EXPECT_EQ(bad.ReadByte(), 0xFF);

    // A count of 9 with two bytes left gives those two characters and stops at the end.
    Buffer shortData = BufferOfBytes({9, 0, 'x', 'y'});
    EXPECT_EQ(shortData.ReadUtf8String(), L"xy");
    EXPECT_TRUE(shortData.AtEnd());
}

TEST(Buffer, Utf8ToWideDecodesTheWholeData)
{
    struct Case {
        std::vector<uint8_t> bytes;
        std::wstring expected;
    };
    // F0 9F BB BF decodes to U+1FEFF, whose low 16 bits are FEFF, so as the first character it is
    // dropped like a byte-order mark. The five-byte form F8 88 80 80 80 is 0x200000 and is cut to
    // 0 in the same way.
    const Case cases[] = {
        {{0xEF, 0xBB, 0xBF, 0x41}, L"A"},
        // Only the first character is dropped as a byte-order mark.
        {{0xEF, 0xBB, 0xBF, 0xEF, 0xBB, 0xBF, 0x41}, L"\uFEFFA"},
        {{0xF0, 0x9F, 0xBB, 0xBF, 0x41}, L"A"},
        // Long ASCII runs on either side of a sequence.
        {{'0', '1', '2', '3', '4', '5', '6', '7', '8', 0xC3, 0xA9, '9', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'},
         L"012345678\u00E99abcdefgh"},
        {{'0', '1', '2', '3', '4', '5', '6', '7', '8', 0xC3}, L"012345678"},
        {{0x41, 0xEF, 0xBB, 0xBF}, L"A\uFEFF"},
        {{0xC3, 0xA9, 'Z'}, L"\u00E9Z"},
        // Above U+FFFF only the low 16 bits are kept.
        {{0xF0, 0x9F, 0x98, 0x80, 'Z'}, std::wstring{wchar_t(0xF600), L'Z'}},
        {{0xF8, 0x88, 0x80, 0x80, 0x80, 'Z'}, std::wstring{wchar_t(0x0000), L'Z'}},
        // Malformed, overlong, excluded or truncated: decoding stops.
        {{'a', 0xC0, 0x80}, L"a"},
        {{'a', 0xE0, 0x80, 0x80}, L"a"},
        {{'a', 0xEF, 0xBF, 0xBF}, L"a"},
        {{'a', 0xED, 0xA0, 0x80}, L"a"},
        {{'a', 0x80}, L"a"},
        {{'a', 0xFC, 0x80, 0x80, 0x80, 0x80, 0x80}, L"a"},
        {{'a', 0xC3}, L"a"},
        {{'a', 0xC3, 'b'}, L"a"},
        {{}, L""},
    };
    for (const Case& c : cases) {
        const Buffer buffer = BufferOfBytes(c.bytes);
        EXPECT_EQ(buffer.Utf8ToWide(), c.expected) << ::testing::PrintToString(c.bytes);
    }
}

// Signed values count the sign bit: 127 needs 8 bits, while -1 fits in 1. Unsigned 0 needs no bits
// at all.
TEST(Buffer, BitsRequired)
{
    struct Case {
        int value;
        bool isSigned;
        int expected;
    };
    const Case cases[] = {{0, false, 0},          {1, false, 1},        {255, false, 8}, {256, false, 9},
                          {-1, true, 1},          {-128, true, 8},      {-129, true, 9}, {127, true, 8},
                          {INT32_MAX, false, 31}, {INT32_MIN, true, 32}};
    for (const Case& c : cases)
        EXPECT_EQ(Buffer::BitsRequired(c.value, c.isSigned), c.expected) << c.value << " " << c.isSigned;
}

TEST(Buffer, TextFormReproducesRandomStreams)
{
    // The fixed seed gives the same streams on each run, so a failure can be repeated.
    std::mt19937 random(2024);
    for (int totalBits = 0; totalBits <= 200; ++totalBits) {
        Buffer original;
        int written = 0;
        while (written < totalBits) {
            // Field widths run from 1 to 32 and are clamped so that the sum lands exactly on
            // totalBits.
            const int count = std::min(int(random() % 32) + 1, totalBits - written);
            // The random value is not masked, so WriteBits has to ignore the bits above count.
            original.WriteBits(uint32_t(random()), count);
            written += count;
        }
        // Moves the read position off bit 0. Otherwise a ToText that rewound the buffer would go
        // unnoticed.
        original.ReadBits(5, false);
        Buffer beforeText = original;
        const std::string text = original.ToText();
        // Eight digits for the count, then one character for each started group of six bits: 11
        // bits give 8 + 16 / 6 = 10 characters.
        ASSERT_EQ(text.size(), size_t(8 + (totalBits + 5) / 6));
        EXPECT_EQ(original.ReadBits(8, false), beforeText.ReadBits(8, false)) << "read position is restored";

        Buffer copy;
        // Leaves old content in the target, which FromText has to replace rather than append to.
        copy.WriteByte(0xEE);
        copy.FromText(text);
        ASSERT_EQ(copy.BitLength(), totalBits) << text;
        ASSERT_EQ(BytesOf(copy), BytesOf(original)) << text;
        // The first bit read must be the lowest bit of byte 0. With no bits Data() is null, so the
        // condition also keeps it from being dereferenced.
        EXPECT_EQ(copy.ReadBits(1, false), totalBits ? original.Data()[0] & 1 : 0) << "rewound";
    }
}

TEST(Buffer, FromTextToleratesOddText)
{
    struct Case {
        const char* label;
        std::string text;
        std::vector<uint8_t> bytes;
        int bitLength;
    };
    // The count limits what is kept and the text limits what is there. In the second case three
    // characters hold 18 bits, but a count of c keeps 12. In the last the count is far too large
    // and two characters supply 12 bits. A character outside the alphabet gives 63, so after a
    // zero group the value is 0xFC0, stored as C0, 0F.
    const Case cases[] = {
        {"too short", "0000000", {}, 0},
        {"lower-case count", "0000000cRJ+", {0x5D, 0x05}, 12},
        {"'+' is zero, unknown is all ones", "0000000C+*", {0xC0, 0x0F}, 12},
        {"bad count digits count as zero", "0000000x", {}, 0},
        {"text ends before the count", "FFFFFFFFRJ", {0x5D, 0x05}, 12},
    };
    for (const Case& c : cases) {
        Buffer buffer;
        buffer.FromText(c.text);
        EXPECT_EQ(BytesOf(buffer), c.bytes) << c.label;
        EXPECT_EQ(buffer.BitLength(), c.bitLength) << c.label;
    }
}

TEST(Buffer, ByteVectorsRoundTripAndBadLengthsAreRefused)
{
    Buffer buffer;
    buffer.WriteBits(1, 3);
    const std::vector<uint8_t> bytes = {1, 2, 3, 250};
    buffer.WriteByteVector(bytes);
    buffer.WriteByteVector({});
    buffer.ReadBits(3, false);
    // The old element shows that ReadByteVector replaces the contents of its target instead of
    // adding to them.
    std::vector<uint8_t> out = {9};
    buffer.ReadByteVector(out);
    EXPECT_EQ(out, bytes);
    buffer.ReadByteVector(out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(buffer.AtEnd());

    struct Case {
        const char* label;
        std::vector<uint8_t> stream;
    };
    // The length is a 32-bit little-endian number in front of the bytes. The second stream claims
    // 3 with two bytes left, and the read must not return those two.
    const Case cases[] = {
        {"negative length", {0xFF, 0xFF, 0xFF, 0xFF, 1, 2}},
        {"longer than what is left", {3, 0, 0, 0, 1, 2}},
        {"huge length", {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const Case& c : cases) {
        Buffer hostile = BufferOfBytes(c.stream);
        out = {9};
        hostile.ReadByteVector(out);
        EXPECT_TRUE(out.empty()) << c.label;
        // A refused length also moves the read position to the end, so the leftover bytes are not
        // taken for later fields.
        EXPECT_TRUE(hostile.AtEnd()) << c.label;
    }
}

TEST(Buffer, LinesEndAtNewlineOrZeroWithoutCarriageReturns)
{
    Buffer buffer;
    buffer.WriteLine("first");
    buffer.WriteLine("");
    const char rest[] = "a\rb\0c\nd";
    // The array holds a zero byte in the middle, so its size comes from sizeof, less the closing
    // terminator.
    buffer.WriteBytes(rest, sizeof rest - 1);
    EXPECT_EQ(buffer.ReadLine(), "first");
    EXPECT_EQ(buffer.ReadLine(), "");
    // The carriage return is dropped and the zero byte ends the line. The newline after c ends the
    // next one, and d ends with the data.
    EXPECT_EQ(buffer.ReadLine(), "ab");
    EXPECT_EQ(buffer.ReadLine(), "c");
    EXPECT_EQ(buffer.ReadLine(), "d");
    EXPECT_EQ(buffer.ReadLine(), "");
}

TEST(Buffer, AssignClearAndRewind)
{
    Buffer buffer;
    EXPECT_EQ(buffer.Data(), nullptr);
    buffer.WriteByte(1);
    buffer.ReadBits(4, false);
    const uint8_t bytes[] = {0xA1, 0xB2, 0xC3};
    buffer.Assign(bytes, sizeof bytes);
    EXPECT_EQ(buffer.BitLength(), 24);
    EXPECT_EQ(BytesOf(buffer), (std::vector<uint8_t>{0xA1, 0xB2, 0xC3}));
    // Reading had stopped at bit 4 before Assign, so this returns the upper half of 0xA1.
    EXPECT_EQ(buffer.ReadBits(4, false), 0xA) << "the read position is kept";
    buffer.Rewind();
    EXPECT_EQ(buffer.ReadByte(), 0xA1);

    buffer.Clear();
    EXPECT_EQ(buffer.Data(), nullptr);
    EXPECT_EQ(buffer.BitLength(), 0);
    EXPECT_TRUE(buffer.AtEnd());
    buffer.WriteByte(0x42);
    EXPECT_EQ(BytesOf(buffer), std::vector<uint8_t>{0x42}) << "writing starts again at bit 0";
}

} // namespace
} // namespace Lume
