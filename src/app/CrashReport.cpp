/*
 * Turns the facts saved from a crashed process into the report's title and text. BuildCrashReport
 * names the exception, locates the crashed instruction, and adds the stack trace, registers,
 * system lines and, when known, the application's lines. Both trace functions take their frames
 * from WalkStackFrames, which reads the saved stack copy and never live memory. Addresses become
 * names through the symbolizer the caller passes in.
 */
#include "app/CrashReport.h"

#include "app/CrashExceptionNames.h"
#include "app/CrashSymbols.h"
#include "common/Format.h"
#include "common/PathUtils.h"
#include "platform/SystemDescription.h"

#include <cstring>

namespace Lume {

namespace {

using Platform::CrashFacts;
using ull = unsigned long long;

constexpr const char* CRLF = "\r\n";
// Deeper chains are damaged, not real.
constexpr size_t MaxFrames = 1024;

// Compares offsets instead of adding count to the address, which could wrap around. With a 64-byte
// copy, a word at offset 56 leaves 8 bytes and fits; at offset 60 just 4 are left and it is
// refused.
bool InStackCopy(const CrashFacts& facts, uint64_t address, size_t count)
{
    return address >= facts.stackStart && address - facts.stackStart <= facts.stack.size() &&
           facts.stack.size() - (address - facts.stackStart) >= count;
}

bool ReadStackWord(const CrashFacts& facts, uint64_t address, uint64_t& value)
{
    if (!InStackCopy(facts, address, sizeof(value)))
        return false;
    // memcpy because the copy is a plain byte buffer with no promised alignment. On failure value
    // is left untouched, so callers set it to 0 beforehand.
    std::memcpy(&value, facts.stack.data() + (address - facts.stackStart), sizeof(value));
    return true;
}

uint64_t StartPc(const CrashFacts& facts)
{
    return facts.hasRegisters ? facts.registers[Platform::CrashRip] : facts.pc;
}

std::string RegisterLines(const CrashFacts& facts)
{
    if (!facts.hasRegisters)
        return std::string("Registers: not available") + CRLF + CRLF;
    const uint64_t* r = facts.registers;
    using namespace Platform;
    std::string text;
    // Eight digits is the least width; larger 64-bit values print in full. The ull casts make the
    // arguments match %llX where uint64_t is another type.
    text += FormatString("RAX:%08llX RBX:%08llX RCX:%08llX RDX:%08llX\r\n", ull(r[CrashRax]), ull(r[CrashRbx]), ull(r[CrashRcx]), ull(r[CrashRdx]));
    text += FormatString("RSI:%08llX RDI:%08llX RBP:%08llX RSP:%08llX\r\n", ull(r[CrashRsi]), ull(r[CrashRdi]), ull(r[CrashRbp]), ull(r[CrashRsp]));
    text += FormatString("R8:%08llX R9:%08llX R10:%08llX R11:%08llX\r\n", ull(r[CrashR8]), ull(r[CrashR9]), ull(r[CrashR10]), ull(r[CrashR11]));
    text += FormatString("R12:%08llX R13:%08llX R14:%08llX R15:%08llX\r\n", ull(r[CrashR12]), ull(r[CrashR13]), ull(r[CrashR14]), ull(r[CrashR15]));
    text += FormatString("RIP:%08llX\r\n", ull(r[CrashRip]));
    text += FormatString("CS:%04X FS:%04X GS:%04X\r\n", unsigned(r[CrashCs]), unsigned(r[CrashFs]), unsigned(r[CrashGs]));
    text += FormatString("Flags:%08llX\r\n", ull(r[CrashFlags]));
    return text + CRLF;
}

} // namespace

std::vector<StackFrame> WalkStackFrames(const CrashFacts& facts)
{
    std::vector<StackFrame> frames;
    // Without registers the chain starts at frame 0, which a stack copy starting higher does not
    // cover, so the walk yields just the crash address.
    StackFrame current{StartPc(facts), facts.hasRegisters ? facts.registers[Platform::CrashRbp] : 0};
    while (frames.size() < MaxFrames) {
        // Stored before the reads, so even a broken chain gives at least one frame.
        frames.push_back(current);
        uint64_t nextFrame = 0;
        uint64_t nextPc = 0;
        // The word at the frame pointer is the caller's saved frame pointer, and the next one is
        // the return address. With frame 0x7000, the word there might be 0x7040, and the caller's
        // pc comes from 0x7008.
        if (!ReadStackWord(facts, current.frame, nextFrame) || !ReadStackWord(facts, current.frame + 8, nextPc))
            break;
        // A saved frame lies above its callee's, aligned, with its two words in the copy.
        if (nextFrame % 8 != 0 || nextFrame <= current.frame || !InStackCopy(facts, nextFrame, 16))
            break;
        current = {nextPc, nextFrame};
    }
    return frames;
}

std::string DebugHelpStackTrace(const CrashFacts& facts, CrashSymbolizer& symbols)
{
    std::string trace;
    for (const StackFrame& frame : WalkStackFrames(facts)) {
        // With no registers the first frame is already 0, so the trace comes back empty and
        // BuildCrashReport turns to the other one.
        if (frame.frame == 0 || frame.pc == 0)
            break;
        std::string name;
        uint64_t displacement = 0;
        if (symbols.FindFunction(frame.pc, name, displacement)) {
            trace += FormatString("%08llX %08llX %s+%llX\r\n", ull(frame.frame), ull(frame.pc), name.c_str(), ull(displacement));
        } else {
            const CodeAddress location = symbols.Locate(frame.pc);
            trace += FormatString("%08llX %08llX %s %s\r\n", ull(frame.frame), ull(frame.pc),
                                  LogicalAddressText(location, frame.pc).c_str(), GetPathFileName(location.modulePath).c_str());
        }
        uint64_t params[4] = {};
        // Reads the four words above the saved frame pointer and return address, at frame + 16,
        // 24, 32 and 40. Any that lie outside the copy print as 0.
        for (int i = 0; i < 4; ++i)
            ReadStackWord(facts, frame.frame + 16 + 8 * uint64_t(i), params[i]);
        trace += FormatString("Params: %08llX %08llX %08llX %08llX\r\n", ull(params[0]), ull(params[1]), ull(params[2]), ull(params[3]));
        trace += CRLF;
    }
    return trace;
}

std::string FramePointerStackTrace(const CrashFacts& facts, CrashSymbolizer& symbols)
{
    std::string trace;
    // Unlike the trace above, frames with a zero address are printed too, so this always gives at
    // least one line.
    for (const StackFrame& frame : WalkStackFrames(facts)) {
        const CodeAddress location = symbols.Locate(frame.pc);
        trace += FormatString("%08llX  %08llX  %s %s\r\n", ull(frame.pc), ull(frame.frame),
                              LogicalAddressText(location, frame.pc).c_str(), GetPathFileName(location.modulePath).c_str());
    }
    return trace;
}

std::string GetSystemInfoText(bool withApplication)
{
    std::string text = Platform::OperatingSystemLine() + CRLF;
    if (withApplication)
        text += "SDL Ver: " + Platform::SdlVersionText() + CRLF;
    return text;
}

std::string GetCrashInfo(const Platform::CrashApplicationFacts& application, uint32_t nowTick)
{
    const int elapsed = int((nowTick - application.startTick) / 1000);
    const int minutes = elapsed / 60;
    // 3,725,000 ms is 3725 seconds and 62 minutes, printed as 01:02:05.
    const std::string time = FormatString("%02d:%02d:%02d", minutes / 60, minutes % 60, elapsed - minutes * 60);
    std::string text;
    text += "Product: " + application.productName + CRLF;
    text += "Version: " + application.productVersion + CRLF;
    text += "Time Loaded: " + time + CRLF;
    text += std::string("Fullscreen: ") + (application.windowed ? "No" : "Yes") + CRLF;
    text += FormatString("Primary ThreadId: %llX", ull(application.mainThreadId)) + CRLF;
    return text;
}

CrashReportText BuildCrashReport(const CrashFacts& facts, CrashSymbolizer& symbols)
{
    CrashReportText report;
    const uint64_t pc = StartPc(facts);
    // The stack pointer goes along with the fault address, from the saved registers when there are
    // any, otherwise from the separately stored sp.
    const uint32_t code = Platform::ExceptionCodeForSignal(facts.signal, facts.code, facts.faultAddress,
                                                           facts.hasRegisters ? facts.registers[Platform::CrashRsp] : facts.sp);
    std::string& text = report.text;
    if (const char* name = GetExceptionName(code))
        text = FormatString("Exception: %s (code 0x%x) at address %08llX in thread %llX\r\n", name, code, ull(pc), ull(facts.threadId));
    else
        text = FormatString("Unknown exception: (code 0x%x) at address %08llX in thread %llX\r\n", code, ull(pc), ull(facts.threadId));

    const CodeAddress location = symbols.Locate(pc);
    const std::string logical = LogicalAddressText(location, pc);
    text += "Module: " + GetPathFileName(location.modulePath) + CRLF;
    text += "Logical Address: " + logical + CRLF + CRLF;
    report.title = "Exception at " + logical;

    std::string trace = DebugHelpStackTrace(facts, symbols);
    // An empty trace means the first frame had no address or no frame pointer; the simpler listing
    // still shows where the crash happened.
    if (trace.empty())
        trace = FramePointerStackTrace(facts, symbols);
    text += trace + CRLF;
    text += RegisterLines(facts);
    text += GetSystemInfoText(facts.hasApplication);
    if (facts.hasApplication) {
        const std::string info = GetCrashInfo(facts.application, facts.crashTick);
        if (!info.empty())
            text += CRLF + info;
    }
    return report;
}

} // namespace Lume
