/*
 * Checks the text and title of crash reports built from hand-filled CrashFacts, so no fault has to
 * happen. FactsAt supplies the basic facts and each test changes what it needs. They go to
 * BuildCrashReport or a stack trace function together with a CrashSymbolizer, which gets an empty
 * memory map for invented addresses and the process's own map for real ones. Report lines end in
 * "\r\n", and two helpers use that to cut single lines out for comparison.
 */
#include "app/CrashReport.h"

#include "app/CrashSymbols.h"
#include "common/SystemInfo.h"
#include "platform/FileContent.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace Lume {
namespace {

using Platform::CrashFacts;

std::string FirstLine(const std::string& text)
{
    // Without a line end find returns npos, and the whole text is returned.
    return text.substr(0, text.find("\r\n"));
}

std::string LineStartingWith(const std::string& text, const std::string& prefix)
{
    // This finds the first occurrence anywhere, not only at the start of a line, so a prefix must
    // not appear earlier in the text than the line that is meant.
    const size_t at = text.find(prefix);
    if (at == std::string::npos)
        return "";
    // On a last line with no line end, npos - at is more than what is left, and substr stops at
    // the end of the text.
    return text.substr(at, text.find("\r\n", at) - at);
}

// Gives the tests a real function in this program to look up. It must not be inlined, because they
// need its address and its name; the empty asm statement keeps the compiler from treating the body
// as free of side effects.
__attribute__((noinline)) int ReportMarkerFunction(int value)
{
    asm volatile("" ::: "memory");
    return value * 3 + 1;
}

CrashFacts FactsAt(uint64_t pc, int signal = SIGSEGV, int code = SEGV_MAPERR, uint64_t fault = 0)
{
    CrashFacts facts;
    facts.signal = signal;
    facts.code = code;
    facts.faultAddress = fault;
    facts.pc = pc;
    facts.sp = 0x7FFF0000;
    facts.hasRegisters = true;
    // The program counter and stack pointer are stored both as fields and as registers. The report
    // prints from both, the exception line from one and the RIP line from the other, so they have
    // to agree.
    facts.registers[Platform::CrashRip] = pc;
    facts.registers[Platform::CrashRsp] = facts.sp;
    facts.threadId = 0x1A2B;
    return facts;
}

TEST(CrashReport, ExceptionLinePerSignal)
{
    // Must equal the stack pointer set in FactsAt, since the fault addresses in the table are
    // measured from it.
    const uint64_t sp = 0x7FFF0000;
    // For SIGSEGV the distance from the stack pointer decides: a fault from 65536 bytes below it
    // to 4095 above it is a stack overflow, and one byte beyond either end is an access violation.
    // For SIGFPE, SIGILL and SIGBUS the signal's code picks the line. SIGABRT has no entry of its
    // own and shows its signal number, 6, as the code.
    const struct {
        int signal;
        int code;
        uint64_t fault;
        const char* line;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0, "Exception: Access Violation (code 0xc0000005) at address 00401000 in thread 1A2B"},
        {SIGSEGV, SEGV_ACCERR, sp + 4096, "Exception: Access Violation (code 0xc0000005) at address 00401000 in thread 1A2B"},
        {SIGSEGV, SEGV_MAPERR, sp + 4095, "Exception: Stack Overflow (code 0xc00000fd) at address 00401000 in thread 1A2B"},
        {SIGSEGV, SEGV_MAPERR, sp - 65536, "Exception: Stack Overflow (code 0xc00000fd) at address 00401000 in thread 1A2B"},
        {SIGSEGV, SEGV_MAPERR, sp - 65537, "Exception: Access Violation (code 0xc0000005) at address 00401000 in thread 1A2B"},
        {SIGFPE, FPE_INTDIV, 0, "Exception: Integer Divide by Zero (code 0xc0000094) at address 00401000 in thread 1A2B"},
        {SIGFPE, FPE_INTOVF, 0, "Exception: Integer Overflow (code 0xc0000095) at address 00401000 in thread 1A2B"},
        {SIGFPE, FPE_FLTDIV, 0, "Exception: Divide by Zero (code 0xc000008e) at address 00401000 in thread 1A2B"},
        {SIGFPE, FPE_FLTOVF, 0, "Exception: Float Overflow (code 0xc0000091) at address 00401000 in thread 1A2B"},
        {SIGFPE, FPE_FLTUND, 0, "Exception: Float Underflow (code 0xc0000093) at address 00401000 in thread 1A2B"},
        {SIGFPE, FPE_FLTRES, 0, "Exception: Float Inexact Result (code 0xc000008f) at address 00401000 in thread 1A2B"},
        {SIGFPE, FPE_FLTINV, 0, "Exception: Float Invalid Operation (code 0xc0000090) at address 00401000 in thread 1A2B"},
        {SIGFPE, FPE_FLTSUB, 0, "Exception: Array Bounds Exceeded (code 0xc000008c) at address 00401000 in thread 1A2B"},
        {SIGILL, ILL_ILLOPC, 0, "Exception: Illegal Instruction (code 0xc000001d) at address 00401000 in thread 1A2B"},
        {SIGILL, ILL_PRVOPC, 0, "Exception: Privileged Instruction (code 0xc0000096) at address 00401000 in thread 1A2B"},
        {SIGBUS, BUS_ADRALN, 0, "Exception: Data Type Misalignment (code 0x80000002) at address 00401000 in thread 1A2B"},
        {SIGBUS, BUS_ADRERR, 0, "Exception: In Page Error (code 0xc0000006) at address 00401000 in thread 1A2B"},
        {SIGABRT, 0, 0, "Unknown exception: (code 0x6) at address 00401000 in thread 1A2B"},
    };
    for (const auto& c : cases) {
        CrashSymbolizer symbols("");
        const CrashReportText report = BuildCrashReport(FactsAt(0x401000, c.signal, c.code, c.fault), symbols);
        EXPECT_EQ(FirstLine(report.text), c.line) << c.signal << "/" << c.code;
    }
}

TEST(CrashReport, ModuleLogicalAddressAndTitleAgree)
{
    // Four bytes past the entry, so the address lies inside the function and the offset in the
    // trace is not zero.
    const uint64_t pc = reinterpret_cast<uint64_t>(&ReportMarkerFunction) + 4;
    CrashSymbolizer symbols(Testing::FileContent("/proc/self/maps"));
    const CrashReportText report = BuildCrashReport(FactsAt(pc), symbols);

    std::string module;
    uint32_t section = 0;
    uintptr_t offset = 0;
    // GetLogicalAddress works out section and offset without the symbolizer, so the report is
    // compared with a second source and not with its own result.
    ASSERT_TRUE(GetLogicalAddress(reinterpret_cast<const void*>(pc), module, section, offset));
    char logical[32];
    // The offset is narrowed to 32 bits to fit the eight digits that the report prints.
    std::snprintf(logical, sizeof(logical), "%04X:%08X", section, unsigned(offset));
    // This is the name of the test executable, so renaming that target breaks the check.
    EXPECT_EQ(LineStartingWith(report.text, "Module: "), "Module: app_tests");
    EXPECT_EQ(LineStartingWith(report.text, "Logical Address: "), std::string("Logical Address: ") + logical);
    EXPECT_EQ(report.title, std::string("Exception at ") + logical);
}

TEST(CrashReport, AddressInNoModule)
{
    CrashSymbolizer symbols(Testing::FileContent("/proc/self/maps"));
    // No module is mapped at so low an address: the module name stays empty, the section is 0 and
    // the offset is the address itself.
    const CrashReportText report = BuildCrashReport(FactsAt(0x10), symbols);
    EXPECT_NE(report.text.find("\r\nModule: \r\n"), std::string::npos);
    EXPECT_EQ(LineStartingWith(report.text, "Logical Address: "), "Logical Address: 0000:00000010");
    EXPECT_EQ(report.title, "Exception at 0000:00000010");
}

TEST(CrashReport, SymbolicTraceNamesTheFunction)
{
    const uint64_t pc = reinterpret_cast<uint64_t>(&ReportMarkerFunction) + 4;
    CrashFacts facts = FactsAt(pc);
    facts.stackStart = 0x10000;
    // The frame pointer refers to the start of this zeroed copy. The saved link read there is 0,
    // which leaves no further frame to follow, and the four parameters print as zeros.
    facts.stack.assign(64, 0);
    facts.registers[Platform::CrashRbp] = 0x10000;
    CrashSymbolizer symbols(Testing::FileContent("/proc/self/maps"));
    const std::string trace = DebugHelpStackTrace(facts, symbols);
    EXPECT_NE(trace.find("ReportMarkerFunction(int)+4"), std::string::npos) << trace;
    EXPECT_NE(trace.find("\r\nParams: 00000000 00000000 00000000 00000000\r\n\r\n"), std::string::npos) << trace;
}

// A copy of 256 bytes at 0x20000 holding three linked frames; the third
// frame's saved link is the case's value.
CrashFacts ChainFacts(uint64_t thirdLink)
{
    CrashFacts facts = FactsAt(0x1111);
    facts.stackStart = 0x20000;
    facts.stack.assign(256, 0);
    // Writes one 8-byte value into the copied stack by its address. There is no range check, so an
    // address has to lie between 0x20000 and 0x200F8.
    const auto put = [&](uint64_t address, uint64_t value) { std::memcpy(&facts.stack[address - 0x20000], &value, 8); };
    facts.registers[Platform::CrashRbp] = 0x20010;
    // In each frame the link to the next frame comes first and the return address follows 8 bytes
    // above it. The chain runs 0x20010, 0x20040, 0x20080, and 0x4444 can be reported only if the
    // third link is followed.
    put(0x20010, 0x20040);
    put(0x20018, 0x2222);
    put(0x20040, 0x20080);
    put(0x20048, 0x3333);
    put(0x20080, thirdLink);
    put(0x20088, 0x4444);
    return facts;
}

TEST(CrashReport, FrameChainStopsAtABadLink)
{
    const struct {
        const char* name;
        uint64_t link;
    } cases[] = {{"outside the copy", 0x30000}, {"misaligned", 0x200C4}, {"not above", 0x20040}, {"zero", 0}};
    // The copy ends at 0x20100, so 0x30000 is outside it. 0x200C4 is not a multiple of 8, and
    // 0x20040 lies below the current frame, where following it would go round in a circle. In each
    // case the third frame is still printed and the walk ends there.
    for (const auto& c : cases) {
        const CrashFacts facts = ChainFacts(c.link);
        CrashSymbolizer symbols("");
        const std::string trace = FramePointerStackTrace(facts, symbols);
        EXPECT_EQ(trace, "00001111  00020010  0000:00001111 \r\n"
                         "00002222  00020040  0000:00002222 \r\n"
                         "00003333  00020080  0000:00003333 \r\n")
            << c.name;
    }
    // A link inside the copy is followed.
    const CrashFacts facts = ChainFacts(0x200C0);
    CrashSymbolizer symbols("");
    // 0x200C0 is aligned, higher than 0x20080 and inside the copy, so the frame with 0x4444
    // becomes the fourth. The memory there is zero, which ends the walk.
    EXPECT_EQ(WalkStackFrames(facts).size(), 4u);
}

TEST(CrashReport, RegistersAndSystemLines)
{
    CrashFacts facts = FactsAt(0x401000);
    // General registers are padded to eight digits but not cut, so this value must appear with all
    // sixteen, while segment registers use four.
    facts.registers[Platform::CrashRax] = 0x123456789ABCDEF0;
    facts.registers[Platform::CrashCs] = 0x33;
    facts.registers[Platform::CrashFlags] = 0x10246;
    CrashSymbolizer symbols("");
    std::string text = BuildCrashReport(facts, symbols).text;
    EXPECT_EQ(LineStartingWith(text, "RAX:"), "RAX:123456789ABCDEF0 RBX:00000000 RCX:00000000 RDX:00000000");
    EXPECT_EQ(LineStartingWith(text, "RSI:"), "RSI:00000000 RDI:00000000 RBP:00000000 RSP:7FFF0000");
    EXPECT_EQ(LineStartingWith(text, "RIP:"), "RIP:00401000");
    EXPECT_EQ(LineStartingWith(text, "CS:"), "CS:0033 FS:0000 GS:0000");
    EXPECT_NE(text.find("Flags:00010246\r\n\r\n"), std::string::npos);
    EXPECT_NE(text.find(" Ver: "), std::string::npos);
    // SDL's version and the application lines need a registered application.
    EXPECT_EQ(text.find("SDL Ver: "), std::string::npos);
    EXPECT_EQ(text.find("Product: "), std::string::npos);

    // The same facts are used again: without registers a single line takes the place of the
    // register block, even though the values are still filled in.
    facts.hasRegisters = false;
    facts.hasApplication = true;
    text = BuildCrashReport(facts, symbols).text;
    EXPECT_NE(text.find("\r\nRegisters: not available\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nSDL Ver: "), std::string::npos);
    EXPECT_NE(text.find("\r\n\r\nProduct: "), std::string::npos);
}

TEST(CrashReport, CrashInfoHasFiveLines)
{
    Platform::CrashApplicationFacts application;
    application.productName = "Lume Game";
    application.productVersion = "1.0.2";
    // The tick counter wraps 4096 ms after this start.
    application.startTick = 0xFFFFF000;
    application.windowed = true;
    application.mainThreadId = 0xBEEF;
    // 3,725 s after the start, across the tick counter's wrap.
    const uint32_t now = 0xFFFFF000u + 3725000u;
    // Unsigned subtraction gives the right time across the wrap: 3,725,000 ms are 3600 + 120 + 5
    // seconds, hence 01:02:05.
    EXPECT_EQ(GetCrashInfo(application, now), "Product: Lume Game\r\n"
                                              "Version: 1.0.2\r\n"
                                              "Time Loaded: 01:02:05\r\n"
                                              "Fullscreen: No\r\n"
                                              "Primary ThreadId: BEEF\r\n");
    // The report states the opposite of the stored flag, so false must read as "Yes".
    application.windowed = false;
    EXPECT_NE(GetCrashInfo(application, now).find("Fullscreen: Yes\r\n"), std::string::npos);
}

} // namespace
} // namespace Lume
