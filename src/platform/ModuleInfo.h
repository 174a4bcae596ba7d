// Which loaded module, and which loadable segment of it, holds a code address;
// crash reports print addresses in this form.
#pragma once

#include <cstdint>
#include <string>

namespace Lume::Platform {

struct CodeLocation {
    std::string modulePath;
    // 1-based index among the module's loadable segments.
    uint32_t segment = 0;
    // Distance from the start of that segment.
    uintptr_t offset = 0;
};

// False when the address lies in no loaded object. Not async-signal-safe.
bool LocateCodeAddress(const void* address, CodeLocation& location);

} // namespace Lume::Platform
