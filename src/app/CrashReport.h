// The text of a crash report, built from the facts a crashed process left:
// exception, module and logical address, stack trace, registers, system and
// application information.
#pragma once

#include "platform/CrashFacts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Lume {

class CrashSymbolizer;

struct CrashReportText {
    // "Exception at %04X:%08X".
    std::string title;
    std::string text;
};

CrashReportText BuildCrashReport(const Platform::CrashFacts& facts, CrashSymbolizer& symbols);

struct StackFrame {
    uint64_t pc;
    uint64_t frame;
};
// Follows the saved frame-pointer chain inside the stack copy, starting at the
// crashed instruction.
std::vector<StackFrame> WalkStackFrames(const Platform::CrashFacts& facts);
// Function names with their parameter words, one block per frame.
std::string DebugHelpStackTrace(const Platform::CrashFacts& facts, CrashSymbolizer& symbols);
// One line per frame with logical addresses.
std::string FramePointerStackTrace(const Platform::CrashFacts& facts, CrashSymbolizer& symbols);

std::string GetSystemInfoText(bool withApplication);
// The application's five lines: product, version, time since start, full
// screen and the main thread.
std::string GetCrashInfo(const Platform::CrashApplicationFacts& application, uint32_t nowTick);

} // namespace Lume
