#include "common/RuntimeRand.h"

namespace Lume {

namespace {
// Main thread only, like the shared Mersenne twister.
uint32_t gRuntimeRandState = 1;
} // namespace

int RuntimeRand()
{
    gRuntimeRandState = gRuntimeRandState * 214013u + 2531011u;
    return int((gRuntimeRandState >> 16) & 0x7FFFu);
}

void RuntimeSrand(uint32_t seed)
{
    gRuntimeRandState = seed;
}

} // namespace Lume
