// The game's random generator (MT19937 with 31-bit outputs) and the one
// process-wide instance that scenes, minigames and effects draw from.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace Lume {

class MersenneTwister {
public:
    static constexpr int kStateSize = 624;
    static constexpr uint32_t kDefaultSeed = 4357;

    MersenneTwister() : MersenneTwister(kDefaultSeed) {}
    explicit MersenneTwister(uint32_t seed) { Seed(seed); }

    // A seed of 0 is replaced by the default seed.
    void Seed(uint32_t seed);
    // 0 to 2,147,483,647: the standard output with its top bit cleared.
    uint32_t Next();
    // Next() % n; n must not be 0.
    uint32_t NextBelow(uint32_t n);
    // 0 to x, both ends included.
    float NextFloat(float x);
    // The 624 state words as 2,496 little-endian bytes; the read position is not included.
    std::string Serialize() const;

private:
    void Regenerate();

    std::array<uint32_t, kStateSize> mState;
    int32_t mIndex = kStateSize;
};

// The shared instance starts with the default seed.
void SeedRandom(uint32_t seed);
uint32_t RandomNext();
// 0 for n == 0 without drawing; otherwise NextBelow(n), with a negative n taken as unsigned.
int RandomInt(int n);
// 0 for x == 0 without drawing; otherwise NextFloat(x).
float RandomFloat(float x);

} // namespace Lume
