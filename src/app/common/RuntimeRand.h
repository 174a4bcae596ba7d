// The C runtime's classic rand()/srand() generator, reproduced so scrambles
// and shuffles that relied on it come out the same on every machine.
#pragma once

#include <cstdint>

namespace Lume {

// 0 to 32767; the state starts at 1.
int RuntimeRand();
void RuntimeSrand(uint32_t seed);

} // namespace Lume
