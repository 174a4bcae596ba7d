// What a crashed process leaves for its report process: the fault, the
// registers, a copy of the stack, the memory map and the application's facts.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Lume::Platform {

// Register slots of the captured context (x86-64 names).
enum CrashRegister : int {
    CrashRax, CrashRbx, CrashRcx, CrashRdx, CrashRsi, CrashRdi, CrashRbp, CrashRsp,
    CrashR8, CrashR9, CrashR10, CrashR11, CrashR12, CrashR13, CrashR14, CrashR15,
    CrashRip, CrashFlags, CrashCs, CrashFs, CrashGs,
    CrashRegisterCount
};

// The demo recorder's state at the moment of the crash, enough to finish and
// save the recording.
struct CrashDemoState {
    bool valid = false;
    std::vector<uint8_t> stream;
    int32_t bitLength = 0;
    uint32_t seed = 0;
    std::vector<uint8_t> markerBlock;
    int32_t updateCount = 0;
    int32_t lastRecordUpdate = 0;
};

// Facts the application publishes ahead of any crash.
struct CrashApplicationFacts {
    std::string productName;
    std::string productVersion;
    // Where "crash.txt" goes.
    std::string dataFolder;
    uint32_t startTick = 0;
    bool windowed = false;
    uint64_t mainThreadId = 0;
    std::map<std::string, std::string> reportFields;
    std::string extraDemoPath;
    std::string demoPath;
    bool recordingDemo = false;
    bool playingDemo = false;
};

struct CrashFacts {
    int signal = 0;
    int code = 0;
    uint64_t faultAddress = 0;
    uint64_t pc = 0;
    uint64_t sp = 0;
    bool hasRegisters = false;
    uint64_t registers[CrashRegisterCount] = {};
    uint64_t threadId = 0;
    uint32_t crashTick = 0;
    // The readable part of the stack from sp upwards.
    uint64_t stackStart = 0;
    std::vector<uint8_t> stack;
    // The text of /proc/self/maps.
    std::string maps;
    bool hasApplication = false;
    CrashApplicationFacts application;
    CrashDemoState demo;
};

// The Windows-style exception code the report names for a signal: access
// violation, stack overflow, divide by zero and so on; the signal number itself
// when no code fits.
uint32_t ExceptionCodeForSignal(int signal, int code, uint64_t faultAddress, uint64_t sp);

} // namespace Lume::Platform
