// The names crash reports give to exception codes.
#pragma once

#include <cstdint>

namespace Lume {

// Null when the code has no name.
const char* GetExceptionName(uint32_t code);

} // namespace Lume
