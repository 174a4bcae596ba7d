/*
 * Tests the two random generators and the helpers built on them. MersenneTwister is compared with
 * std::mt19937, and the shared helpers with a twin instance given the same seed. The twin has to
 * draw exactly when the shared instance does, or all later comparisons fail. The runtime generator
 * and its shuffle are held to fixed sequences, so a change in the number or order of draws shows
 * up.
 */
#include "common/MersenneTwister.h"
#include "common/RuntimeRand.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

namespace Lume {
namespace {

TEST(MersenneTwister, MatchesReferenceWithTopBitClearedAcrossRegeneration)
{
    for (const uint32_t seed : {1u, 4357u, 5489u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(seed);
        MersenneTwister twister(seed);
        std::mt19937 reference(seed);
        // 2,000 values cross the regeneration at every 624th draw three times.
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(twister.Next(), reference() & 0x7FFFFFFFu) << "value " << i;
    }
}

TEST(MersenneTwister, KnownStartAndDefaultSeed)
{
    MersenneTwister twister(5489);
    EXPECT_EQ(twister.Next(), 1351727964u);
    EXPECT_EQ(twister.Next(), 581869302u);

    // A seed of 0 is replaced by 4357, which is also the default, so all three instances give the
    // same sequence.
    MersenneTwister zero(0);
    MersenneTwister byDefault;
    MersenneTwister explicitDefault(4357);
    for (int i = 0; i < 10; ++i) {
        const uint32_t expected = explicitDefault.Next();
        EXPECT_EQ(zero.Next(), expected);
        EXPECT_EQ(byDefault.Next(), expected);
    }
}

TEST(MersenneTwister, ReseedingRestartsTheSequence)
{
    MersenneTwister twister(99);
    const uint32_t first = twister.Next();
    // Together with the first draw this passes the 624 values of one state, so reseeding has to
    // rebuild words that were already regenerated.
    for (int i = 0; i < 700; ++i)
        twister.Next();
    twister.Seed(99);
    EXPECT_EQ(twister.Next(), first);
}

TEST(MersenneTwister, SerializeHoldsTheStateWordsLittleEndian)
{
    const uint32_t seed = 0x12345678u;
    MersenneTwister twister(seed);
    const std::string bytes = twister.Serialize();
    ASSERT_EQ(bytes.size(), 2496u);
    // The first state word is the seed itself, lowest byte first: 0x12345678 is stored as 78 56 34
    // 12.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x78\x56\x34\x12", 4));
    // The standard MT19937 seeding step for word 1; uint32_t arithmetic wraps as the algorithm
    // requires.
    const uint32_t second = 1812433253u * (seed ^ (seed >> 30)) + 1u;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(uint8_t(bytes[size_t(4 + i)]), (second >> (8 * i)) & 0xFFu);

    // The read position is not part of it, but a regeneration changes the words.
    twister.Next();
    const std::string afterDraw = twister.Serialize();
    EXPECT_EQ(afterDraw.size(), 2496u);
    EXPECT_NE(afterDraw, bytes);
}

TEST(SharedRandom, DrawsFromTheSharedInstanceOnlyWhenAsked)
{
    SeedRandom(77);
    MersenneTwister twin(77);

    EXPECT_EQ(RandomInt(0), 0);
    EXPECT_EQ(RandomFloat(0.0f), 0.0f);
    EXPECT_EQ(RandomNext(), twin.Next()) << "a zero bound must not draw";

    // Any number modulo 1 is 0, but a draw is still used up, so the twin has to discard one to
    // stay in step.
    EXPECT_EQ(RandomInt(1), 0);
    twin.Next();
    EXPECT_EQ(RandomNext(), twin.Next()) << "a bound of 1 still draws";

    // As unsigned, -1 is 0xFFFFFFFF. Draws have their top bit cleared and are always smaller, so
    // the modulo leaves them unchanged and they fit an int.
    EXPECT_EQ(RandomInt(-1), int(twin.Next())) << "a negative bound is taken as unsigned";
    EXPECT_EQ(RandomInt(10), int(twin.Next() % 10));

    const uint32_t drawn = twin.Next();
    // The divisor is the largest possible draw, 0x7FFFFFFF, so the result can reach the bound
    // itself, unlike RandomInt. The division is done in double and narrowed once at the end.
    EXPECT_EQ(RandomFloat(1.0f), float(drawn / 2147483647.0));
    const uint32_t scaled = twin.Next();
    EXPECT_EQ(RandomFloat(50.0f), float(50.0 * (scaled / 2147483647.0)));
}

TEST(SharedRandom, RandomIntStaysBelowItsBound)
{
    SeedRandom(123);
    for (int i = 0; i < 1000; ++i) {
        const int value = RandomInt(7);
        ASSERT_GE(value, 0);
        ASSERT_LT(value, 7);
    }
}

TEST(RuntimeRand, ReproducesTheClassicGenerator)
{
    RuntimeSrand(1);
    for (const int expected : {41, 18467, 6334, 26500, 19169})
        EXPECT_EQ(RuntimeRand(), expected);
    RuntimeSrand(1);
    EXPECT_EQ(RuntimeRand(), 41);
}

TEST(RuntimeShuffle, GivesTheClassicOrderAfterASeed)
{
    struct Case {
        int first;
        int count;
        std::vector<int> expected;
    };
    // The exact order depends on the shuffle's way of choosing positions as well as on the
    // generator, so neither can change without breaking these rows.
    const Case cases[] = {
        {1, 7, {5, 2, 7, 3, 1, 6, 4}},
        {0, 17, {12, 1, 9, 2, 0, 11, 7, 3, 4, 15, 8, 5, 14, 13, 10, 16, 6}},
    };
    for (const Case& c : cases) {
        std::vector<int> values(size_t(c.count));
        std::iota(values.begin(), values.end(), c.first);
        RuntimeSrand(1);
        RuntimeShuffle(values.begin(), values.end());
        EXPECT_EQ(values, c.expected) << c.count << " values";
    }
}

TEST(RuntimeShuffle, LeavesShortRangesAloneAndDrawsOnceAMove)
{
    // Nothing to swap: no number is drawn.
    RuntimeSrand(1);
    std::vector<int> empty;
    RuntimeShuffle(empty.begin(), empty.end());
    int single[] = {9};
    RuntimeShuffle(single, single + 1);
    EXPECT_EQ(single[0], 9);
    EXPECT_EQ(RuntimeRand(), 41);
    // n - 1 draws for n elements.
    RuntimeSrand(1);
    int three[] = {1, 2, 3};
    RuntimeShuffle(three, three + 3);
    // With seed 1 the numbers run 41, 18467, 6334. Shuffling three elements uses the first two,
    // which leaves the third for this call.
    EXPECT_EQ(RuntimeRand(), 6334);
}

} // namespace
} // namespace Lume
