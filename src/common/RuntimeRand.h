// The C runtime's classic rand()/srand() generator, reproduced so scrambles
// and shuffles that relied on it come out the same on every machine.
#pragma once

#include <cstdint>
#include <iterator>

namespace Lume {

// 0 to 32767; the state starts at 1.
int RuntimeRand();
void RuntimeSrand(uint32_t seed);

// The classic random shuffle on RuntimeRand: element k (k = 1 .. n - 1) swaps
// with element RuntimeRand() % (k + 1), so a seed gives the same order everywhere.
template <class RandomIt> void RuntimeShuffle(RandomIt first, RandomIt last)
{
    using Distance = typename std::iterator_traits<RandomIt>::difference_type;
    const Distance count = last - first;
    for (Distance k = 1; k < count; ++k)
        std::iter_swap(first + k, first + RuntimeRand() % (k + 1));
}

} // namespace Lume
