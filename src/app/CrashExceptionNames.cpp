/*
 * Maps a numeric exception code to the readable name a crash report prints, by a linear search
 * through a fixed table.
 */
#include "app/CrashExceptionNames.h"

namespace Lume {

namespace {

// A null name marks the closing entry; the other entries point to string literals, so a returned
// name stays valid and must not be freed.
struct ExceptionName {
    uint32_t code;
    const char* name;
};

// Looked up first match first; the list ends at 0xFFFFFFFF.
const ExceptionName gExceptionNames[] = {
    {0x40000005, "Segment Notification"},
    {0x80000003, "Breakpoint"},
    {0x80000004, "Single step"},
    {0x00000000, "Wait 0"},
    {0x00000080, "Abandoned Wait 0"},
    {0x000000C0, "User APC"},
    {0x00000102, "Timeout"},
    {0x00000103, "Pending"},
    {0x80000001, "Guard Page Violation"},
    {0x80000002, "Data Type Misalignment"},
    {0xC0000005, "Access Violation"},
    {0xC0000006, "In Page Error"},
    {0xC0000017, "No Memory"},
    {0xC000001D, "Illegal Instruction"},
    {0xC0000025, "Noncontinuable Exception"},
    {0xC0000026, "Invalid Disposition"},
    {0xC000008C, "Array Bounds Exceeded"},
    {0xC000008D, "Float Denormal Operand"},
    {0xC000008E, "Divide by Zero"},
    {0xC000008F, "Float Inexact Result"},
    {0xC0000090, "Float Invalid Operation"},
    {0xC0000091, "Float Overflow"},
    {0xC0000092, "Float Stack Check"},
    {0xC0000093, "Float Underflow"},
    {0xC0000094, "Integer Divide by Zero"},
    {0xC0000095, "Integer Overflow"},
    {0xC0000096, "Privileged Instruction"},
    {0xC00000FD, "Stack Overflow"},
    {0xC000013A, "Ctrl+C Exit"},
    {0xFFFFFFFF, nullptr},
};

} // namespace

const char* GetExceptionName(uint32_t code)
{
    for (const ExceptionName& entry : gExceptionNames) {
        // Tested before the comparison, so looking up 0xFFFFFFFF itself ends here and gives null
        // like any unlisted code. Code 0 is a listed entry and does have a name.
        if (entry.code == 0xFFFFFFFF)
            break;
        if (entry.code == code)
            return entry.name;
    }
    return nullptr;
}

} // namespace Lume
