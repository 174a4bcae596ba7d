/*
 * Produces 31-bit Mersenne Twister numbers. Seed fills the state and puts mIndex at its end, so
 * the following Next calls Regenerate, which renews all words; Next then tempers and hands out one
 * word per call. The free functions share one generator, so each draw moves the sequence on for
 * every caller.
 */
#include "common/MersenneTwister.h"

namespace Lume {

namespace {
constexpr int kShift = 397;
constexpr uint32_t kMatrix = 0x9908B0DFu;
constexpr uint32_t kUpperBit = 0x80000000u;
constexpr uint32_t kLowerBits = 0x7FFFFFFFu;

uint32_t Twist(uint32_t current, uint32_t next, uint32_t shifted)
{
    const uint32_t y = (current & kUpperBit) | (next & kLowerBits);
    return shifted ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
}

// Main thread only, so no lock.
MersenneTwister& SharedRandom()
{
    static MersenneTwister shared;
    return shared;
}
} // namespace

void MersenneTwister::Seed(uint32_t seed)
{
    mState[0] = seed ? seed : kDefaultSeed;
    for (int i = 1; i < kStateSize; ++i) {
        const uint32_t previous = mState[i - 1];
        mState[i] = 1812433253u * (previous ^ (previous >> 30)) + uint32_t(i);
    }
    mIndex = kStateSize;
}

void MersenneTwister::Regenerate()
{
    // Split into the three ranges so no word needs a modulo.
    int i = 0;
    for (; i < kStateSize - kShift; ++i)
        mState[i] = Twist(mState[i], mState[i + 1], mState[i + kShift]);
    // The shifted word now lies in the part already renewed, so the loops must run in this order.
    for (; i < kStateSize - 1; ++i)
        mState[i] = Twist(mState[i], mState[i + 1], mState[i + kShift - kStateSize]);
    mState[kStateSize - 1] = Twist(mState[kStateSize - 1], mState[0], mState[kShift - 1]);
    mIndex = 0;
}

uint32_t MersenneTwister::Next()
{
    if (mIndex >= kStateSize)
        Regenerate();
    uint32_t y = mState[mIndex++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    // Leaves 0 to 2147483647, the range NextFloat divides by.
    return y & kLowerBits;
}

uint32_t MersenneTwister::NextBelow(uint32_t n)
{
    // n must not be 0; RandomInt checks that before it calls.
    return Next() % n;
}

float MersenneTwister::NextFloat(float x)
{
    // Both ends can occur: a draw of 2147483647 gives x itself.
    return float(double(x) * (double(Next()) / 2147483647.0));
}

std::string MersenneTwister::Serialize() const
{
    std::string bytes;
    bytes.reserve(kStateSize * 4);
    for (const uint32_t word : mState) {
        // Low byte first on any host: 0x01020304 is stored as 04 03 02 01.
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(char((word >> shift) & 0xFFu));
    }
    return bytes;
}

void SeedRandom(uint32_t seed)
{
    SharedRandom().Seed(seed);
}

uint32_t RandomNext()
{
    return SharedRandom().Next();
}

int RandomInt(int n)
{
    if (n == 0)
        return 0;
    return int(SharedRandom().NextBelow(uint32_t(n)));
}

float RandomFloat(float x)
{
    // Returning early draws nothing, so the shared sequence stays where it was.
    if (x == 0.0f)
        return 0.0f;
    return SharedRandom().NextFloat(x);
}

} // namespace Lume
