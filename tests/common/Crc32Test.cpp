/*
 * Checks a CRC-32 that takes the highest bit first and returns its register without a final
 * inversion. That makes a result usable as the initial value for the bytes that follow, which the
 * split test relies on. Fixed values pin the polynomial and the bit order, and a plain bit-by-bit
 * version serves as the reference for random data of many lengths and alignments.
 */
#include "common/Crc32.h"
#include "common/Buffer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace Lume {
namespace {

TEST(CRC32Update, TableEntryForOneIsThePolynomial)
{
    // From 0 a single byte b yields the table entry for b.
    const uint8_t one = 1;
    // The byte enters at bit 24. Seven shifts bring its one bit to the top and the eighth pushes
    // it out, leaving just the polynomial.
    EXPECT_EQ(CRC32Update(1, 0, &one), 0x04C11DB7u);
}

TEST(CRC32Update, CheckValues)
{
    struct Case {
        uint32_t initial;
        uint32_t expected;
    };
    const Case cases[] = {{0xFFFFFFFFu, 0x0376E6E7u}, {0u, 0x89A1897Fu}};
    for (const Case& c : cases) {
        EXPECT_EQ(CRC32Update(9, c.initial, "123456789"), c.expected) << std::hex << c.initial;
        EXPECT_EQ(CRC32Update(0, c.initial, "123456789"), c.initial) << "no bytes, no change";
    }
}

TEST(CRC32Update, SplitUpdateEqualsWholeAndBufferAgrees)
{
    std::mt19937 random(7);
    std::vector<uint8_t> bytes(1000);
    for (uint8_t& byte : bytes)
        byte = uint8_t(random());
    const uint32_t whole = CRC32Update(bytes.size(), 0xFFFFFFFFu, bytes.data());
    // Splits 0 and 1000 leave one part empty, and 333 cuts inside a sixteen-byte group.
    for (const size_t split : {size_t(0), size_t(1), size_t(333), size_t(999), size_t(1000)}) {
        const uint32_t head = CRC32Update(split, 0xFFFFFFFFu, bytes.data());
        EXPECT_EQ(CRC32Update(bytes.size() - split, head, bytes.data() + split), whole) << split;
    }

    Buffer buffer;
    buffer.WriteBytes(bytes.data(), bytes.size());
    EXPECT_EQ(buffer.Crc32(0xFFFFFFFFu), whole);
    // An empty Buffer has no data to hash, so the initial value comes back unchanged.
    EXPECT_EQ(Buffer().Crc32(0x1234u), 0x1234u);
}

// The checksum from its definition, one bit at a time.
uint32_t BitwiseCrc(const uint8_t* bytes, size_t count, uint32_t crc)
{
    for (size_t i = 0; i < count; ++i) {
        // The byte is mixed into the top eight bits, since the loop below tests bit 31 and shifts
        // left.
        crc ^= uint32_t(bytes[i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

TEST(CRC32Update, AgreesWithBitwiseDefinitionAtEveryLengthAndAlignment)
{
    std::mt19937 random(11);
    std::vector<uint8_t> bytes(300);
    for (uint8_t& byte : bytes)
        byte = uint8_t(random());
    // Every length around the sixteen-byte groups, from every start offset within one.
    for (size_t offset = 0; offset < 16; ++offset) {
        // Counts rise by one up to 40, then go 77, 114 and so on in steps of 37. The limit
        // includes the offset, so no read passes the end of the 300 bytes.
        for (size_t count = 0; count + offset <= bytes.size(); count += (count < 40 ? 1 : 37)) {
            const uint32_t initial = random();
            EXPECT_EQ(CRC32Update(count, initial, bytes.data() + offset), BitwiseCrc(bytes.data() + offset, count, initial))
                << "offset " << offset << " count " << count;
        }
    }
}

} // namespace
} // namespace Lume
