/*
 * Catches fatal signals, dumps the facts of the crash into an in-memory file and starts the same
 * executable again to report them. InstallCrashFilter and the Publish functions prepare what the
 * handler needs in static storage, because a signal handler must not allocate or wait for locks.
 * CrashHandler writes the chunks, forks and passes the descriptor's number as an argument.
 * CrashReportDescriptor parses that argument and ReadCrashFacts rebuilds the facts, so writer and
 * reader must agree on tags, layouts and field order.
 */
#include "platform/CrashCapture.h"

#include "platform/Folders.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <iterator>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

extern char** environ;

namespace Lume::Platform {

namespace {

// The facts file is a run of chunks: 32-bit tag, 32-bit length, the bytes.
enum ChunkTag : uint32_t {
    ChunkRecord = 1,
    ChunkStackPage = 2,
    ChunkMaps = 3,
    ChunkApplication = 4,
    ChunkDemoState = 5,
    ChunkDemoStream = 6,
    ChunkDemoMarkers = 7,
};

constexpr uint32_t FactsMagic = 0x4C435246; // "FRCL"
// How far WriteStack copies upwards from sp; ExceptionCodeForSignal uses the same distance below
// sp to recognise a stack that ran out.
constexpr size_t StackCopyBytes = 64 * 1024;
constexpr size_t AlternateStackBytes = 64 * 1024;
constexpr size_t ApplicationBlockBytes = 64 * 1024;
constexpr size_t MaxFactsFileBytes = 64 * 1024 * 1024;
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// Written and read back as raw bytes, which works because the report process runs the same
// executable. The fields leave no padding: four 32-bit values fill 16 bytes before faultAddress,
// and reserved completes the last eight after crashTick.
struct RecordRaw {
    uint32_t magic;
    int32_t signal;
    int32_t code;
    uint32_t hasRegisters;
    uint64_t faultAddress;
    uint64_t pc;
    uint64_t sp;
    uint64_t registers[CrashRegisterCount];
    uint64_t threadId;
    uint32_t crashTick;
    uint32_t reserved;
};

struct DemoStateRaw {
    int32_t bitLength;
    uint32_t seed;
    int32_t updateCount;
    int32_t lastRecordUpdate;
};

struct ChunkHeader {
    uint32_t tag;
    uint32_t length;
};

int gFactsFd = -1;
// Read at installation: sysconf is not safe inside a signal handler.
uint64_t gPageSize = 4096;
bool gInstalled = false;
bool gAtExitRegistered = false;
char gExecutable[4096];
char gFdText[16];
char gReportSwitch[] = "--crash-report";
// Executable, switch, descriptor number and a closing null, built ahead so that the handler can
// pass them to execve as they stand.
char* gReportArgv[4];
void* gAlternateStack = nullptr;
struct sigaction gPreviousActions[std::size(CrashSignals)];
// Becomes 1 at the first crash and is not reset, so a process writes its facts once.
std::atomic<int> gHandling{0};

uint8_t gApplicationBlock[ApplicationBlockBytes];
std::atomic<uint32_t> gApplicationBlockLength{0};

// A copy of the view, but not of the stream and marker bytes it points to: those are read at crash
// time and must stay in place while gDemoPublished is true.
CrashDemoView gDemoView;
std::atomic<bool> gDemoPublished{false};

// Goes on after short writes and interrupted calls, and gives up silently on other errors.
void WriteAll(int fd, const void* bytes, size_t count)
{
    const char* next = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t written = write(fd, next, count);
        if (written <= 0) {
            if (written < 0 && errno == EINTR)
                continue;
            return;
        }
        next += written;
        count -= size_t(written);
    }
}

void WriteChunk(uint32_t tag, const void* bytes, size_t count)
{
    const ChunkHeader header{tag, uint32_t(count)};
    WriteAll(gFactsFd, &header, sizeof(header));
    WriteAll(gFactsFd, bytes, count);
}

// Writes memory that may not be readable: write fails with EFAULT instead of
// faulting, and the chunk is then cut to what was written (or dropped).
// Returns the bytes written.
size_t WriteMemoryChunk(uint32_t tag, const void* prefix, size_t prefixCount, const void* memory, size_t count)
{
    const off_t start = lseek(gFactsFd, 0, SEEK_CUR);
    ChunkHeader header{tag, uint32_t(prefixCount + count)};
    WriteAll(gFactsFd, &header, sizeof(header));
    WriteAll(gFactsFd, prefix, prefixCount);
    size_t copied = 0;
    while (copied < count) {
        const ssize_t written = write(gFactsFd, static_cast<const char*>(memory) + copied, count - copied);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        copied += size_t(written);
    }
    if (copied == count)
        return copied;
    if (copied == 0 && count > 0) {
        lseek(gFactsFd, start, SEEK_SET);
        return 0;
    }
    // With an 8-byte prefix and 4096 bytes asked for, a copy that stops after 1000 gets the length
    // 8 + 1000 = 1008. The position then moves past the body again, so that the next chunk follows
    // it.
    header.length = uint32_t(prefixCount + copied);
    lseek(gFactsFd, start, SEEK_SET);
    WriteAll(gFactsFd, &header, sizeof(header));
    lseek(gFactsFd, off_t(start + sizeof(header) + prefixCount + copied), SEEK_SET);
    return copied;
}

// Takes the registers from the interrupted context on x86-64. Elsewhere hasRegisters, pc and sp
// keep the zeros of the handler's static record, and the stack copy is skipped.
void FillRegisters(RecordRaw& record, const void* context)
{
#if defined(__x86_64__)
    const auto* machine = &static_cast<const ucontext_t*>(context)->uc_mcontext;
    const greg_t* g = machine->gregs;
    // The position in this list is the slot in registers, from 0 for RAX to 17 for EFL, so
    // reordering it changes the dump.
    const int order[] = {REG_RAX, REG_RBX, REG_RCX, REG_RDX, REG_RSI, REG_RDI, REG_RBP, REG_RSP,
                         REG_R8,  REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15, REG_RIP, REG_EFL};
    for (int i = 0; i < int(std::size(order)); ++i)
        record.registers[i] = uint64_t(g[order[i]]);
    // cs, gs and fs are packed 16 bits apiece.
    const uint64_t segments = uint64_t(g[REG_CSGSFS]);
    record.registers[CrashCs] = segments & 0xFFFF;
    record.registers[CrashGs] = (segments >> 16) & 0xFFFF;
    record.registers[CrashFs] = (segments >> 32) & 0xFFFF;
    record.hasRegisters = 1;
    record.pc = uint64_t(g[REG_RIP]);
    record.sp = uint64_t(g[REG_RSP]);
#else
    (void)record;
    (void)context;
#endif
}

// Copies up to 64 KiB from sp towards higher addresses, one chunk per page, each led by its
// address, so an unreadable page ends the copy without losing those before it. With 4096-byte
// pages and sp at 0x7ffe1010, the first chunk takes 4080 bytes up to 0x7ffe2000, then come fifteen
// whole pages and a last chunk of 16.
void WriteStack(uint64_t sp)
{
    const uint64_t page = gPageSize;
    uint64_t address = sp;
    const uint64_t end = sp + StackCopyBytes;
    while (address < end) {
        const uint64_t pageEnd = std::min(end, (address / page + 1) * page);
        const size_t count = size_t(pageEnd - address);
        if (WriteMemoryChunk(ChunkStackPage, &address, sizeof(address), reinterpret_cast<const void*>(address), count) != count)
            return;
        address = pageEnd;
    }
}

void WriteMaps()
{
    const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0)
        return;
    // Static, so it takes no room on the 64 KiB alternate stack.
    static char piece[4096];
    for (;;) {
        const ssize_t count = read(maps, piece, sizeof(piece));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        WriteChunk(ChunkMaps, piece, size_t(count));
    }
    close(maps);
}

void WriteDemo()
{
    if (!gDemoPublished.load())
        return;
    const CrashDemoView view = gDemoView;
    const DemoStateRaw state{view.bitLength, view.seed, view.updateCount, view.lastRecordUpdate};
    WriteChunk(ChunkDemoState, &state, sizeof(state));
    // Bits are rounded up to whole bytes: 13 bits give (13 + 7) / 8 = 2.
    if (view.stream && view.bitLength > 0)
        WriteMemoryChunk(ChunkDemoStream, nullptr, 0, view.stream, size_t(view.bitLength + 7) / 8);
    if (view.markerBlock && view.markerBytes > 0)
        WriteMemoryChunk(ChunkDemoMarkers, nullptr, 0, view.markerBlock, view.markerBytes);
}

// Works with system calls and static data while the crash signals are blocked on this thread. It
// saves the facts, hands the file to a child process and lets the parent die of the original
// signal.
void CrashHandler(int signal, siginfo_t* info, void* context)
{
    // A fault while handling one, or on a second thread, takes the default way out.
    if (gHandling.exchange(1) != 0) {
        ::signal(signal, SIG_DFL);
        raise(signal);
        return;
    }
    static RecordRaw record;
    record.magic = FactsMagic;
    record.signal = signal;
    record.code = info ? info->si_code : 0;
    record.faultAddress = info ? uint64_t(reinterpret_cast<uintptr_t>(info->si_addr)) : 0;
    FillRegisters(record, context);
    record.threadId = uint64_t(syscall(SYS_gettid));
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The same arithmetic as SystemClock::Ticks: 12 s and 345678901 ns give 12345.
    record.crashTick = uint32_t(uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000);

    lseek(gFactsFd, 0, SEEK_SET);
    WriteChunk(ChunkRecord, &record, sizeof(record));
    if (record.sp != 0)
        WriteStack(record.sp);
    WriteMaps();
    WriteChunk(ChunkApplication, gApplicationBlock, gApplicationBlockLength.load());
    WriteDemo();

    // _Fork is async-signal-safe: unlike fork it runs no pthread_atfork handlers, which might wait
    // for a lock the crashed thread holds.
    const pid_t child = _Fork();
    if (child == 0) {
        // The descriptor was opened close-on-exec; clearing the flag lets it survive execve under
        // the number already in gReportArgv.
        fcntl(gFactsFd, F_SETFD, 0);
        execve("/proc/self/exe", gReportArgv, environ);
        // Reached only when execve fails; _exit skips the atexit handlers of the copied process.
        _exit(127);
    }
    // SA_RESETHAND has restored the default action and the signal is blocked while the handler
    // runs, so it is delivered on return and ends the process with its true cause, even when the
    // fork failed.
    raise(signal);
}

// Serialising and reading back the application block and the other chunks.
class ByteWriter {
public:
    void U32(uint32_t value) { Raw(&value, sizeof(value)); }
    void U64(uint64_t value) { Raw(&value, sizeof(value)); }
    // The length goes first and no terminator follows: "abc" takes 4 + 3 = 7 bytes.
    void Text(const std::string& text)
    {
        U32(uint32_t(text.size()));
        Raw(text.data(), text.size());
    }
    void Raw(const void* bytes, size_t count) { mBytes.append(static_cast<const char*>(bytes), count); }
    const std::string& Bytes() const { return mBytes; }

private:
    std::string mBytes;
};

// Takes values back in the order ByteWriter stored them, without reading past the given bytes. The
// first short read clears mOk for good, so a caller can read a run of fields and test Ok at the
// end. The bytes are not copied and must outlive the reader.
class ByteReader {
public:
    ByteReader(const uint8_t* bytes, size_t count) : mNext(bytes), mLeft(count) {}
    bool Raw(void* out, size_t count)
    {
        if (count > mLeft) {
            mOk = false;
            return false;
        }
        std::memcpy(out, mNext, count);
        mNext += count;
        mLeft -= count;
        return true;
    }
    uint32_t U32()
    {
        uint32_t value = 0;
        Raw(&value, sizeof(value));
        return value;
    }
    uint64_t U64()
    {
        uint64_t value = 0;
        Raw(&value, sizeof(value));
        return value;
    }
    std::string Text()
    {
        const uint32_t count = U32();
        // mOk is tested too because a failed U32 yields 0, which would pass for an empty text.
        if (!mOk || count > mLeft) {
            mOk = false;
            return "";
        }
        std::string text(reinterpret_cast<const char*>(mNext), count);
        mNext += count;
        mLeft -= count;
        return text;
    }
    bool Ok() const { return mOk; }

private:
    const uint8_t* mNext;
    size_t mLeft;
    bool mOk = true;
};

// The field order mirrors PublishCrashApplication, so a new field must go to the same place in
// both. False means the block ended early; facts may then be half filled, and ReadCrashFacts
// resets them.
bool ReadApplicationBlock(const uint8_t* bytes, size_t count, CrashApplicationFacts& facts)
{
    ByteReader reader(bytes, count);
    facts.productName = reader.Text();
    facts.productVersion = reader.Text();
    facts.dataFolder = reader.Text();
    facts.startTick = reader.U32();
    facts.windowed = reader.U32() != 0;
    facts.mainThreadId = reader.U64();
    const uint32_t fieldCount = reader.U32();
    // Testing Ok here stops a damaged count from running through billions of empty rounds.
    for (uint32_t i = 0; i < fieldCount && reader.Ok(); ++i) {
        // Read on its own line because an assignment evaluates its right side first; in a single
        // statement name and value would be swapped.
        std::string name = reader.Text();
        facts.reportFields[name] = reader.Text();
    }
    facts.extraDemoPath = reader.Text();
    facts.demoPath = reader.Text();
    facts.recordingDemo = reader.U32() != 0;
    facts.playingDemo = reader.U32() != 0;
    return reader.Ok();
}

} // namespace

// Turns a signal and its si_code into one 32-bit exception code. Signals without an entry return
// their own number, so SIGABRT gives 6.
uint32_t ExceptionCodeForSignal(int signal, int code, uint64_t faultAddress, uint64_t sp)
{
    switch (signal) {
    case SIGSEGV: {
        // A fault just around the stack pointer is the stack running out.
        const uint64_t page = 4096;
        // With sp at 0x7fff0000 the window runs from 0x7ffe0000 up to, but not including,
        // 0x7fff1000. The distance is added to the fault address because subtracting it from a
        // small sp would wrap. An sp of 0 means that no registers were captured.
        if (sp != 0 && faultAddress + StackCopyBytes >= sp && faultAddress < sp + page)
            return 0xC00000FD;
        return 0xC0000005;
    }
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV: return 0xC0000094;
        case FPE_INTOVF: return 0xC0000095;
        case FPE_FLTDIV: return 0xC000008E;
        case FPE_FLTOVF: return 0xC0000091;
        case FPE_FLTUND: return 0xC0000093;
        case FPE_FLTRES: return 0xC000008F;
        case FPE_FLTINV: return 0xC0000090;
        case FPE_FLTSUB: return 0xC000008C;
        default: return uint32_t(signal);
        }
    case SIGILL:
        return code == ILL_PRVOPC ? 0xC0000096 : 0xC000001D;
    case SIGBUS:
        return code == BUS_ADRALN ? 0x80000002 : 0xC0000006;
    default:
        return uint32_t(signal);
    }
}

// A repeated call answers true at once. False means the memory file could not be made, and no
// signal action has been changed by then.
bool InstallCrashFilter()
{
    if (gInstalled)
        return true;
    gFactsFd = memfd_create("lume-crash-facts", MFD_CLOEXEC);
    if (gFactsFd < 0)
        return false;
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize > 0)
        gPageSize = uint64_t(pageSize);
    const std::string executable = ExecutablePath();
    std::snprintf(gExecutable, sizeof(gExecutable), "%s", executable.empty() ? "lume" : executable.c_str());
    std::snprintf(gFdText, sizeof(gFdText), "%d", gFactsFd);
    gReportArgv[0] = gExecutable;
    gReportArgv[1] = gReportSwitch;
    gReportArgv[2] = gFdText;
    gReportArgv[3] = nullptr;

    // A handler for an overflowed stack cannot run on that same stack. The setting applies to the
    // calling thread alone, and the memory is kept for a later installation.
    if (gAlternateStack == nullptr)
        gAlternateStack = std::malloc(AlternateStackBytes);
    if (gAlternateStack) {
        stack_t stack{};
        stack.ss_sp = gAlternateStack;
        stack.ss_size = AlternateStackBytes;
        sigaltstack(&stack, nullptr);
    }

    struct sigaction action {};
    action.sa_sigaction = CrashHandler;
    // SA_SIGINFO supplies the fault address and registers, SA_ONSTACK selects the alternate stack,
    // and SA_RESETHAND is what the final raise in CrashHandler relies on.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : CrashSignals)
        sigaddset(&action.sa_mask, signal);
    for (size_t i = 0; i < std::size(CrashSignals); ++i)
        sigaction(CrashSignals[i], &action, &gPreviousActions[i]);
    // An uncaught exception thus ends in SIGABRT, which reaches CrashHandler.
    std::set_terminate([] { std::abort(); });
    gInstalled = true;
    if (!gAtExitRegistered) {
        gAtExitRegistered = true;
        std::atexit(RestoreCrashFilter);
    }
    return true;
}

// Puts back the actions saved at installation and does nothing when none are installed. It also
// runs at exit, registered once however often the filter is installed.
void RestoreCrashFilter()
{
    if (!gInstalled)
        return;
    for (size_t i = 0; i < std::size(CrashSignals); ++i)
        sigaction(CrashSignals[i], &gPreviousActions[i], nullptr);
    gInstalled = false;
}

// Serialises in normal code, so that the handler merely writes bytes out. The block is a snapshot:
// publish again after a change.
void PublishCrashApplication(const CrashApplicationFacts& facts)
{
    ByteWriter writer;
    writer.Text(facts.productName);
    writer.Text(facts.productVersion);
    writer.Text(facts.dataFolder);
    writer.U32(facts.startTick);
    writer.U32(facts.windowed ? 1 : 0);
    writer.U64(facts.mainThreadId);
    writer.U32(uint32_t(facts.reportFields.size()));
    for (const auto& [name, value] : facts.reportFields) {
        writer.Text(name);
        writer.Text(value);
    }
    writer.Text(facts.extraDemoPath);
    writer.Text(facts.demoPath);
    writer.U32(facts.recordingDemo ? 1 : 0);
    writer.U32(facts.playingDemo ? 1 : 0);
    // Too much to keep is published as nothing rather than cut in the middle.
    const std::string& bytes = writer.Bytes();
    // Zero before the bytes change and set once they are complete, so a crash during the copy
    // finds an empty block, which the reader takes as no application facts.
    gApplicationBlockLength = 0;
    if (bytes.size() > ApplicationBlockBytes)
        return;
    std::memcpy(gApplicationBlock, bytes.data(), bytes.size());
    gApplicationBlockLength = uint32_t(bytes.size());
}

void PublishCrashDemoState(const CrashDemoView& view)
{
    // The flag is down while the view is replaced, so a crash in between leaves the demo out.
    gDemoPublished = false;
    gDemoView = view;
    gDemoPublished = true;
}

// Call it before the stream or marker memory of the published view is released.
void ClearCrashDemoState()
{
    gDemoPublished = false;
}

uint64_t CurrentThreadId()
{
    return uint64_t(syscall(SYS_gettid));
}

// Recognises the command line built for the report process and answers -1 for other starts. The
// number must fill the whole argument: "7" gives 7, while "7x" gives -1.
int CrashReportDescriptor(int argc, char** argv)
{
    if (argc < 3 || std::strcmp(argv[1], gReportSwitch) != 0)
        return -1;
    char* end = nullptr;
    const long fd = std::strtol(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0' || fd < 0 || fd > 65535)
        return -1;
    return int(fd);
}

// Loads the whole file, then walks its chunks in one pass. Broken framing, a damaged record or a
// missing one fails with a text in error, and facts may then be partly filled; an unusable stack,
// application or demo state chunk only leaves its part unset.
bool ReadCrashFacts(int fd, CrashFacts& facts, std::string& error)
{
    std::vector<uint8_t> file;
    if (lseek(fd, 0, SEEK_SET) < 0) {
        error = std::string("cannot rewind the crash facts: ") + std::strerror(errno);
        return false;
    }
    uint8_t piece[65536];
    for (;;) {
        const ssize_t count = read(fd, piece, sizeof(piece));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            error = std::string("cannot read the crash facts: ") + std::strerror(errno);
            return false;
        }
        if (count == 0)
            break;
        file.insert(file.end(), piece, piece + count);
        if (file.size() > MaxFactsFileBytes) {
            error = "the crash facts are too large";
            return false;
        }
    }

    facts = CrashFacts();
    bool haveRecord = false;
    size_t at = 0;
    while (at < file.size()) {
        ChunkHeader header{};
        if (file.size() - at < sizeof(header)) {
            error = "the crash facts end inside a chunk header at byte " + std::to_string(at);
            return false;
        }
        std::memcpy(&header, file.data() + at, sizeof(header));
        at += sizeof(header);
        // Compared with what is left, since adding the length to at first could overflow.
        if (header.length > file.size() - at) {
            error = "chunk " + std::to_string(header.tag) + " at byte " + std::to_string(at) + " runs past the end";
            return false;
        }
        const uint8_t* body = file.data() + at;
        // Moved on before the switch, so unknown tags and bodies left early by a break are stepped
        // over.
        at += header.length;
        switch (header.tag) {
        case ChunkRecord: {
            RecordRaw record{};
            // The length is checked before the copy, and the comma operator makes the copy before
            // the magic is compared.
            if (header.length != sizeof(record) || (std::memcpy(&record, body, sizeof(record)), record.magic != FactsMagic)) {
                error = "the crash record is damaged";
                return false;
            }
            facts.signal = record.signal;
            facts.code = record.code;
            facts.faultAddress = record.faultAddress;
            facts.pc = record.pc;
            facts.sp = record.sp;
            facts.hasRegisters = record.hasRegisters != 0;
            std::memcpy(facts.registers, record.registers, sizeof(facts.registers));
            facts.threadId = record.threadId;
            facts.crashTick = record.crashTick;
            haveRecord = true;
            break;
        }
        case ChunkStackPage: {
            uint64_t address = 0;
            if (header.length < sizeof(address))
                break;
            std::memcpy(&address, body, sizeof(address));
            // Only pages that continue the copy without a gap are kept.
            if (facts.stack.empty())
                facts.stackStart = address;
            // After a first chunk of 4080 bytes at 0x7ffe1010 the next must start at 0x7ffe2000.
            // This keeps stack[i] the byte at stackStart + i.
            if (address == facts.stackStart + facts.stack.size())
                facts.stack.insert(facts.stack.end(), body + sizeof(address), body + header.length);
            break;
        }
        case ChunkMaps:
            facts.maps.append(reinterpret_cast<const char*>(body), header.length);
            break;
        case ChunkApplication:
            if (header.length > 0) {
                facts.hasApplication = ReadApplicationBlock(body, header.length, facts.application);
                if (!facts.hasApplication)
                    facts.application = CrashApplicationFacts();
            }
            break;
        case ChunkDemoState: {
            DemoStateRaw state{};
            if (header.length != sizeof(state))
                break;
            std::memcpy(&state, body, sizeof(state));
            // Provisional: after the walk the stream must also hold the bytes that bitLength asks
            // for.
            facts.demo.valid = state.bitLength >= 0;
            facts.demo.bitLength = state.bitLength;
            facts.demo.seed = state.seed;
            facts.demo.updateCount = state.updateCount;
            facts.demo.lastRecordUpdate = state.lastRecordUpdate;
            break;
        }
        case ChunkDemoStream:
            facts.demo.stream.assign(body, body + header.length);
            break;
        case ChunkDemoMarkers:
            facts.demo.markerBlock.assign(body, body + header.length);
            break;
        default:
            break;
        }
    }
    if (!haveRecord) {
        error = "the crash facts hold no crash record";
        return false;
    }
    // A stream cut short by an unreadable page cannot be finished safely.
    if (facts.demo.valid && facts.demo.stream.size() < size_t(facts.demo.bitLength + 7) / 8)
        facts.demo.valid = false;
    return true;
}

} // namespace Lume::Platform
